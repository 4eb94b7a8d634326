// An event sink that keeps the log lines, for the fuzz targets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/search_state.h"

namespace tessarion {

class LogSink : public EventSink {
 public:
  void Log(std::string_view line) override { log.emplace_back(line); }
  std::vector<std::string> log;
};

}  // namespace tessarion
