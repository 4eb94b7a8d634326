// Running table work (loads and builds, seconds long, with progress) so
// that Ctrl-C stops it. Searches run on the calling thread instead
// (signal_check.h).
//
// Python runs its signal handlers only on the main thread, and only when
// that thread holds the GIL and checks for them. A search checks its abort
// flag every few thousand nodes but tells its caller only every million
// (the pump tick), which with a slow heuristic is a second or more. So the
// work runs on a thread of its own, without the GIL, while the calling
// thread waits in short slices; after each it takes the GIL, runs the
// pending signal handlers and what the caller wants done with the GIL held
// (progress callbacks), and sets the abort flag when one of them raised.
#pragma once

#include <atomic>
#include <functional>

namespace tessarion::python {

// Runs `work` on a new thread and waits for it, checking Python's signals
// every few tens of milliseconds and calling `eachSlice` (when given) after
// each check and once more at the end. The caller holds the GIL; `work` runs
// without it and must not touch Python. When a signal handler or
// `eachSlice` raises, `abort` is set, the work is waited for, and the Python
// exception (KeyboardInterrupt for Ctrl-C) is thrown as
// pybind11::error_already_set. An exception of `work` is thrown again on the
// calling thread.
void RunInterruptibly(const std::function<void()>& work, std::atomic<bool>& abort,
                      const std::function<void()>& eachSlice = {});

}  // namespace tessarion::python
