// The public functions of tessarion/events.h.
#include "tessarion/events.h"

#include "tessarion/log_text.h"

namespace tessarion {

void EventSink::Note(const LogNote& note) {
  // Each line goes through Log, so a sink that overrides Log receives notes too.
  for (const std::string& line : LogLines(note)) Log(line);
}

// The names are string literals, so data() is zero-terminated, as StreamEvents::TableWork needs
// for %s.
std::string_view TablePhaseName(TablePhase phase) {
  switch (phase) {
    case TablePhase::kReading: return "reading";
    case TablePhase::kGenerating: return "generating";
    case TablePhase::kSaving: return "saving";
    case TablePhase::kVerifying: return "verifying";
  }
  return "";
}

}  // namespace tessarion
