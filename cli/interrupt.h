// Ctrl-C, SIGTERM and SIGHUP. The handler only records the first signal and
// sets the abort flags of the solves in progress; the work notices the
// record at its next check (a read, a line, a pump of the engine) and ends
// with exit status 128 + the signal number.
#pragma once

#include <atomic>
#include <cstdint>

namespace tessarion::cli {

// Installs the handler for the three signals, except for those the tool was
// started with ignored (nohup, a background job of a script), and ignores
// SIGXFSZ, so that a write past the file-size limit fails as writes do.
void InstallInterruptHandler();

bool Interrupted();
// 128 + the number of the signal received (130 for Ctrl-C).
int InterruptExitStatus();

// The most solves that run at once, one per job.
inline constexpr int kMaxWatchedSolves = 256;

// The handler sets *flag when a signal comes; nullptr stops watching the
// slot. Slots are 0 .. kMaxWatchedSolves - 1.
void WatchAbortFlag(int slot, std::atomic<bool>* flag);

// Ends the process with InterruptExitStatus(), after flushing standard
// output. Callable from any thread.
[[noreturn]] void ExitInterrupted();

}  // namespace tessarion::cli
