#include "batch.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "batch_progress.h"
#include "interrupt.h"
#include "output.h"
#include "status_line.h"

namespace tessarion::cli {

namespace {

// Lines read ahead of the first result not yet printed: enough to keep the
// jobs busy past a long solve, few enough to hold.
constexpr std::size_t kWindow = 1024;

struct Slot {
  enum class State { kWaiting, kRunning, kDone, kAborted, kFailed };
  InputItem item;
  State state = State::kWaiting;
  std::string out;  // kFailed: the message
};

class Batch {
 public:
  Batch(const BatchInput& input, int jobs, bool json, const SolveJob& solve)
      : input_(input), jobs_(jobs), json_(json), solve_(solve), jobsLeft_(jobs) {}

  int Run();

 private:
  void Read();
  Slot* NextWaiting();
  void Work(int job);
  // Prints the slot's result (the calling thread only).
  void Print(const Slot& slot);
  [[noreturn]] void EndInterrupted(std::unique_lock<std::mutex>& lock);

  const BatchInput& input_;
  const int jobs_;
  const bool json_;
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
    const Board board = next->item.board;
    const std::int64_t line = next->item.line;
    lock.unlock();
    std::ostringstream out;
    Slot::State state;
    try {
      state = solve_(job, board, line, out) ? Slot::State::kDone : Slot::State::kAborted;
    } catch (const std::exception& e) {
      state = Slot::State::kFailed;
      out.str(e.what());
    }
    lock.lock();
    // A slot stays in place while it runs: only the printed front is taken
    // off, and a running slot is never printed.
    next->out = std::move(out).str();
    next->state = state;
    --running_;
    resultReady_.notify_all();
  }
}

void Batch::Print(const Slot& slot) {
  if (slot.item.kind == InputItem::Kind::kBadLine)
    ReportBadLine(slot.item, json_);
  else if (slot.state == Slot::State::kFailed)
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
  bool told = false;
  for (const Slot& slot : window_) {
    if (slot.state == Slot::State::kDone || slot.state == Slot::State::kFailed) Print(slot);
    if (slot.state != Slot::State::kAborted) continue;
    std::cout << slot.out;
    SayAborted();
    told = true;
  }
  // No solve was cut short, but the batch was: it waited for more input.
  if (!told && !(inputEnded_ && last_.kind == InputItem::Kind::kEnd && window_.empty()))
    SayAborted();
  ExitInterrupted();
}

// Blocks the interrupt signals in the threads started meanwhile, so that
// they go to the calling thread: the one that waits with a timeout and sees
// them.
class InterruptsForThisThreadOnly {
 public:
  InterruptsForThisThreadOnly() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  }
  ~InterruptsForThisThreadOnly() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  InterruptsForThisThreadOnly(const InterruptsForThisThreadOnly&) = delete;
  InterruptsForThisThreadOnly& operator=(const InterruptsForThisThreadOnly&) = delete;

 private:
  sigset_t previous_;
};

int Batch::Run() {
  std::optional<InterruptsForThisThreadOnly> blocked(std::in_place);
  // A job that cannot be started leaves the batch to those that could; the
  // reader needs a thread too, and the last job gives its own up for it.
  std::vector<std::thread> workers;
  try {
    for (int job = 0; job < jobs_; ++job) workers.emplace_back([this, job] { Work(job); });
  } catch (const std::system_error&) {
    if (workers.empty()) throw;
  }
  std::thread reader;
  for (;;) {
    try {
      reader = std::thread([this] { Read(); });
      break;
    } catch (const std::system_error&) {
      {
        std::lock_guard guard(mutex_);
        jobsLeft_ = static_cast<int>(workers.size()) - 1;
      }
      workReady_.notify_all();
      workers.back().join();
      workers.pop_back();
      if (workers.empty()) throw;
    }
  }
  blocked.reset();

  BatchProgress progress(input_.total);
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
                                window_.front().state == Slot::State::kFailed)) {
      ready.push_back(std::move(window_.front()));
      window_.pop_front();
      ++printed_;
    }
    if (ready.empty()) continue;
    spaceReady_.notify_one();
    lock.unlock();
    for (const Slot& slot : ready) {
      anyBad |= slot.item.kind == InputItem::Kind::kBadLine;
      failed |= slot.state == Slot::State::kFailed;
      Print(slot);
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

int RunBatch(const BatchInput& input, int jobs, bool json, const SolveJob& solve) {
  Batch batch(input, jobs, json, solve);
  return batch.Run();
}

}  // namespace tessarion::cli
