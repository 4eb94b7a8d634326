// The public functions of tessarion/events.h.
#include "tessarion/events.h"

namespace tessarion {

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
