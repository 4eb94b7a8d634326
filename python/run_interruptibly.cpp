#include "run_interruptibly.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace py = pybind11;

namespace tessarion::python {

namespace {

// Short enough that Ctrl-C ends the work well within a tenth of a second,
// long enough that the waiting costs nothing measurable.
constexpr std::chrono::milliseconds kSlice{20};

// The worker thread and what it hands back.
class Worker {
 public:
  explicit Worker(const std::function<void()>& work) {
    py::gil_scoped_release release;
    thread_ = std::thread([this, &work] {
      try {
        work();
      } catch (...) {
        error_ = std::current_exception();
      }
      std::lock_guard lock(mutex_);
      done_ = true;
      ended_.notify_all();
    });
  }
  // Every way out waits for the thread, which reads the caller's objects.
  ~Worker() { Join(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Waits up to one slice without the GIL; true when the work has ended.
  bool WaitSlice() {
    py::gil_scoped_release release;
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, kSlice, [this] { return done_; });
  }

  void Join() {
    if (!thread_.joinable()) return;
    py::gil_scoped_release release;
    thread_.join();
  }

  std::exception_ptr Error() const { return error_; }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace

void RunInterruptibly(const std::function<void()>& work, std::atomic<bool>& abort,
                      const std::function<void()>& eachSlice) {
  Worker worker(work);
  while (!worker.WaitSlice()) {
    try {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (eachSlice) eachSlice();
    } catch (...) {
      // Stop the work first: the exception goes up only once it has ended.
      abort = true;
      worker.Join();
      throw;
    }
  }
  worker.Join();
  if (eachSlice) eachSlice();
  if (worker.Error()) std::rethrow_exception(worker.Error());
}

}  // namespace tessarion::python
