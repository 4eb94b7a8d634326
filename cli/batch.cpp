#include "batch.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "batch_progress.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "status_line.h"

namespace tessarion::cli {

namespace {

// Lines read ahead of the first result not yet printed: enough to keep the
// jobs busy past a long solve, few enough to hold.
constexpr std::size_t kWindow = 1024;

struct Slot {
  enum class State { kWaiting, kRunning, kDone, kAborted, kFailed, kEnds };
  InputItem item;
  State state = State::kWaiting;
  std::string out;  // kFailed: the message
};

class Batch {
 public:
  Batch(const BatchInput& input, int jobs, OutputFormat format, const SolveJob& solve)
      : input_(input), jobs_(jobs), format_(format), solve_(solve), jobsLeft_(jobs) {}

  int Run();
  int JobsRun() const { return jobsRun_; }

 private:
  void Read();
  Slot* NextWaiting();
  void Work(int job);
  // Solves the slot's position as job `job`: its result, or why it failed,
  // in the slot's text; returns the slot's new state.
  Slot::State Solve(int job, Slot& slot);
  // The whole batch on the calling thread, when the system gives no thread
  // for it.
  int RunHere();
  // Prints the slot's result (the calling thread only).
  void Print(const Slot& slot);
  [[noreturn]] void EndInterrupted(std::unique_lock<std::mutex>& lock);

  const BatchInput& input_;
  const int jobs_;
  const OutputFormat format_;
  const SolveJob& solve_;

  std::mutex mutex_;
  std::condition_variable workReady_;   // a slot to solve, or the end
  std::condition_variable spaceReady_;  // room in the window
  std::condition_variable resultReady_;
  std::deque<Slot> window_;  // in input order; the front is printed next
  bool inputEnded_ = false;  // the end, a read failure or an interrupt
  InputItem last_;           // the item that ended the input
  int running_ = 0;
  std::size_t printed_ = 0;  // slots taken off the front so far
  std::size_t taken_ = 0;    // slots before this one are not waiting
  int jobsLeft_;             // jobs from this number on are to end
  int jobsRun_ = 0;
};

void Batch::Read() {
  for (;;) {
    InputItem item = input_.next();
    std::unique_lock lock(mutex_);
    if (item.kind != InputItem::Kind::kPosition && item.kind != InputItem::Kind::kBadLine) {
      inputEnded_ = true;
      last_ = std::move(item);
      workReady_.notify_all();
      resultReady_.notify_all();
      return;
    }
    spaceReady_.wait(lock, [&] { return window_.size() < kWindow || Interrupted(); });
    if (Interrupted()) return;
    Slot& slot = window_.emplace_back();
    slot.item = std::move(item);
    if (slot.item.kind == InputItem::Kind::kBadLine) {
      slot.state = Slot::State::kDone;
      resultReady_.notify_all();
    } else {
      workReady_.notify_one();
    }
  }
}

Slot* Batch::NextWaiting() {
  // Slots are taken in input order: none before the one at `taken_` waits
  // (the bad lines before it may be printed already).
  taken_ = std::max(taken_, printed_);
  for (; taken_ - printed_ < window_.size(); ++taken_) {
    Slot& slot = window_[taken_ - printed_];
    if (slot.state == Slot::State::kWaiting) return &slot;
  }
  return nullptr;
}

void Batch::Work(int job) {
  std::unique_lock lock(mutex_);
  for (;;) {
    workReady_.wait(
        lock, [&] { return job >= jobsLeft_ || Interrupted() || NextWaiting() || inputEnded_; });
    Slot* next = NextWaiting();
    if (job >= jobsLeft_ || Interrupted() || !next) return;
    next->state = Slot::State::kRunning;
    ++running_;
    lock.unlock();
    // A slot stays in place while it runs: only the printed front is taken
    // off, and a running slot is never printed; its item is not changed.
    const Slot::State state = Solve(job, *next);
    lock.lock();
    next->state = state;
    --running_;
    resultReady_.notify_all();
  }
}

Slot::State Batch::Solve(int job, Slot& slot) {
  std::ostringstream out;
  Slot::State state;
  try {
    state = solve_(job, slot.item.board, slot.item.line, out) ? Slot::State::kDone
                                                              : Slot::State::kAborted;
  } catch (const BatchEnd& e) {
    state = Slot::State::kEnds;
    out.str(e.what());
  } catch (const std::exception& e) {
    state = Slot::State::kFailed;
    out.str(e.what());
  }
  slot.out = std::move(out).str();
  return state;
}

void Batch::Print(const Slot& slot) {
  if (slot.item.kind == InputItem::Kind::kBadLine)
    ReportBadLine(slot.item, format_);
  else if (slot.state == Slot::State::kFailed || slot.state == Slot::State::kEnds)
    Error() << "line " << slot.item.line << ": " << slot.out << '\n';
  else
    std::cout << slot.out;
  FlushOutput();
}

void Batch::EndInterrupted(std::unique_lock<std::mutex>& lock) {
  // Every job has its abort flag set; wait for those still solving.
  workReady_.notify_all();
  spaceReady_.notify_all();
  resultReady_.wait(lock, [&] { return running_ == 0; });
  // What one job would have printed: the results of the lines before the
  // first one that is not finished, and what that one printed before it was
  // cut short; nothing of the lines after it, finished or not.
  bool allPrinted = true;
  for (const Slot& slot : window_) {
    if (slot.state == Slot::State::kDone || slot.state == Slot::State::kFailed) {
      Print(slot);
      continue;
    }
    if (slot.state == Slot::State::kAborted) std::cout << slot.out;
    allPrinted = false;
    break;
  }
  // Said once, unless nothing was cut short: every line is out and the
  // input had ended.
  if (!allPrinted || !inputEnded_ || last_.kind != InputItem::Kind::kEnd) SayAborted();
  ExitInterrupted();
}

// Blocks the interrupt signals in the threads started meanwhile, so that
// they go to the calling thread: the one that waits with a timeout and sees
// them, and that writes the output (the tick that interrupts a blocked
// write after an interrupt goes to it too).
class InterruptsForThisThreadOnly {
 public:
  InterruptsForThisThreadOnly() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  }
  ~InterruptsForThisThreadOnly() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  InterruptsForThisThreadOnly(const InterruptsForThisThreadOnly&) = delete;
  InterruptsForThisThreadOnly& operator=(const InterruptsForThisThreadOnly&) = delete;

 private:
  sigset_t previous_;
};

// Starts a thread running `work`; false when the system gives none (too
// many threads or processes, no memory for a stack).
template <class Work>
bool TryStart(std::thread& thread, Work work) {
  try {
    thread = std::thread(std::move(work));
    return true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

int Batch::RunHere() {
  BatchProgress progress(input_.total, input_.progressLines);
  bool anyBad = false, failed = false;
  for (;;) {
    Slot slot;
    slot.item = input_.next();
    switch (slot.item.kind) {
      case InputItem::Kind::kEnd: return failed ? 1 : anyBad ? 2 : 0;
      case InputItem::Kind::kInterrupted: SayAborted(); ExitInterrupted();
      case InputItem::Kind::kReadFailed: Error() << slot.item.error << '\n'; return 1;
      case InputItem::Kind::kBadLine: anyBad = true; break;
      case InputItem::Kind::kPosition: slot.state = Solve(0, slot); break;
    }
    if (slot.state == Slot::State::kAborted) {
      std::cout << slot.out;
      SayAborted();
      ExitInterrupted();
    }
    failed |= slot.state == Slot::State::kFailed;
    Print(slot);
    if (slot.state == Slot::State::kEnds) return 1;
    progress.Advance();
    if (Interrupted()) {
      SayAborted();
      ExitInterrupted();
    }
  }
}

int Batch::Run() {
  std::optional<InterruptsForThisThreadOnly> blocked(std::in_place);
  // A job that cannot be started leaves the batch to those that could; the
  // reader needs a thread too, and the last job gives its own up for it.
  // With no thread at all, the calling thread does the whole batch, as a
  // single solve does its search.
  std::vector<std::thread> workers(static_cast<std::size_t>(jobs_));
  int started = 0;
  while (started < jobs_ && TryStart(workers[started], [this, job = started] { Work(job); }))
    ++started;
  workers.resize(static_cast<std::size_t>(started));
  std::thread reader;
  while (!workers.empty() && !TryStart(reader, [this] { Read(); })) {
    {
      std::lock_guard guard(mutex_);
      jobsLeft_ = static_cast<int>(workers.size()) - 1;
    }
    workReady_.notify_all();
    workers.back().join();
    workers.pop_back();
  }
  blocked.reset();
  jobsRun_ = std::max(1, static_cast<int>(workers.size()));
  if (workers.empty()) return RunHere();

  BatchProgress progress(input_.total, input_.progressLines);
  bool anyBad = false, failed = false;
  std::unique_lock lock(mutex_);
  for (;;) {
    resultReady_.wait_for(lock, std::chrono::milliseconds(20), [&] {
      return Interrupted() ||
             (!window_.empty() && window_.front().state != Slot::State::kWaiting &&
              window_.front().state != Slot::State::kRunning) ||
             (window_.empty() && inputEnded_);
    });
    if (Interrupted() || (!window_.empty() && window_.front().state == Slot::State::kAborted))
      EndInterrupted(lock);
    if (window_.empty() && inputEnded_) break;
    std::vector<Slot> ready;
    while (!window_.empty() && (window_.front().state == Slot::State::kDone ||
                                window_.front().state == Slot::State::kFailed ||
                                window_.front().state == Slot::State::kEnds)) {
      ready.push_back(std::move(window_.front()));
      window_.pop_front();
      ++printed_;
    }
    if (ready.empty()) {
      // A long search: the progress still shows that the batch is alive.
      lock.unlock();
      progress.Tick();
      lock.lock();
      continue;
    }
    spaceReady_.notify_one();
    lock.unlock();
    for (const Slot& slot : ready) {
      anyBad |= slot.item.kind == InputItem::Kind::kBadLine;
      failed |= slot.state == Slot::State::kFailed;
      Print(slot);
      // Nothing after it: the other jobs' work is dropped unseen.
      if (slot.state == Slot::State::kEnds) ExitNow(kExitFailure);
      progress.Advance();
    }
    lock.lock();
  }
  lock.unlock();
  reader.join();
  for (std::thread& w : workers) w.join();
  if (last_.kind == InputItem::Kind::kInterrupted) {
    lock.lock();
    EndInterrupted(lock);
  }
  if (last_.kind == InputItem::Kind::kReadFailed) Error() << last_.error << '\n';
  if (failed || last_.kind == InputItem::Kind::kReadFailed) return 1;
  return anyBad ? 2 : 0;
}

}  // namespace

BatchInput LinesOf(PositionReader& reader) {
  reader.SetOnOtherThread();
  BatchInput input;
  input.next = [&reader] { return reader.Next(); };
  if (StatusLineWanted()) input.total = reader.ItemsAhead();
  return input;
}

int RunBatch(const BatchInput& input, int jobs, OutputFormat format, const SolveJob& solve,
             int* jobsRun) {
  Batch batch(input, jobs, format, solve);
  const int status = batch.Run();
  if (jobsRun) *jobsRun = batch.JobsRun();
  return status;
}

}  // namespace tessarion::cli
