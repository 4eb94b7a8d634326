#include "interrupt.h"

#include <csignal>

#include "output.h"
#include "tessarion/tables.h"

namespace tessarion::cli {

namespace {

// Read by every thread of a batch: an atomic, lock-free and so safe in the
// handler.
std::atomic<int> receivedSignal = 0;
std::atomic<std::atomic<bool>*> watched[kMaxWatchedSolves] = {};

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::atomic<bool>*>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the handler stores through lock-free atomics only");

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  receivedSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
  for (auto& slot : watched)
    if (auto* flag = slot.load(std::memory_order_relaxed))
      flag->store(true, std::memory_order_relaxed);
  WatchBlockedOutput();
}

}  // namespace

void InstallInterruptHandler() {
  EndWithMessageOnCutTableFile(
      "tessarion-cli: a table file was cut short while it was read (was it replaced in "
      "place?); the run is stopped\n");
  // A write past the file-size limit then fails with "File too large" and is
  // reported, as any failed write is, instead of ending the tool silently.
  signal(SIGXFSZ, SIG_IGN);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read or write blocked on a terminal or a pipe returns
    // EINTR, so that the interrupt is seen at once.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
  }
}

bool Interrupted() { return receivedSignal.load(std::memory_order_relaxed) != 0; }

int InterruptExitStatus() { return 128 + receivedSignal.load(std::memory_order_relaxed); }

void WatchAbortFlag(int slot, std::atomic<bool>* flag) {
  watched[slot].store(flag, std::memory_order_relaxed);
  // A signal that came before the flag was watched still reaches it.
  if (flag && Interrupted()) flag->store(true, std::memory_order_relaxed);
}

void ExitInterrupted() { ExitNow(InterruptExitStatus()); }

}  // namespace tessarion::cli
