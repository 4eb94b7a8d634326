// The engine's events inside the window: log lines go to Memo, the bounds
// of the iterations to Searchdepth, table progress to the progress bar and
// its label, and a pump
// tick handles pending events on the window's thread (this is how "Abort"
// and a change of "Compute" reach a running solve).
#pragma once

#include "tessarion/events.h"

namespace tessarion::app {

class TForm1;

class FormEvents : public EventSink {
 public:
  explicit FormEvents(TForm1& form) : form_(form) {}

  void Log(std::string_view line) override;
  void IterationStarted(int bound) override;
  void IterationFinished(int bound, std::uint64_t nodes) override;
  void TableWork(const TableProgress& progress) override;
  void Pump() override;

 private:
  TForm1& form_;
};

}  // namespace tessarion::app
