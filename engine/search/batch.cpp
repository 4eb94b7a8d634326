// The batch call of tessarion/solve.h: positions read ahead on a thread of
// their own, solved on `jobs` threads, and delivered in input order on the
// calling thread, which also waits in short slices so that its caller can
// tell progress and look for interrupts.
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tessarion/solve.h"

namespace tessarion {

namespace {

// How often the calling thread looks up from waiting for a result.
constexpr auto kSlice = std::chrono::milliseconds(20);
constexpr int kMostJobs = 256;
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

struct Slot {
  enum class State { kWaiting, kRunning, kDone };
  BatchItem item;
  State state = State::kWaiting;
  std::optional<SolveResult> result;
  std::string failure;

  bool Aborted() const { return result && result->outcome == SolveResult::Outcome::kAborted; }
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

class BatchRun {
 public:
  BatchRun(const BatchRequest& request, const TableSet& tables, BatchClient& client, int jobs,
           SearchThreadShare& share)
      : request_(request), tables_(tables), client_(client), share_(share), jobsLeft_(jobs) {
    for (int j = 0; j < jobs; ++j) {
      controls_.push_back(std::make_unique<SolveControl>());
      controls_.back()->alsoAbort = request.abort;
    }
    jobItem_.assign(static_cast<std::size_t>(jobs), kNone);
  }

  BatchSummary Run();

 private:
  bool CallerStopped() const { return request_.abort && request_.abort->load(); }
  void Read();
  void Work(int job);
  // Solves the slot's position as job `job`.
  void Solve(int job, std::uint64_t index, Slot& slot);
  // The first waiting slot, in input order; nullptr when none waits.
  Slot* NextWaiting(std::uint64_t& index);
  // Delivers the slots at the front that are done; returns false once the
  // batch has ended (the changed table delivered).
  bool DeliverReady(std::unique_lock<std::mutex>& lock);
  BatchSummary EndAborted(std::unique_lock<std::mutex>& lock);
  BatchSummary RunHere();

  const BatchRequest& request_;
  const TableSet& tables_;
  BatchClient& client_;
  SearchThreadShare& share_;
  std::vector<std::unique_ptr<SolveControl>> controls_;
  // The item each job solves, kNone between items.
  std::vector<std::uint64_t> jobItem_;

  std::mutex mutex_;
  std::condition_variable workReady_;   // a slot to solve, or the end
  std::condition_variable spaceReady_;  // room in the window
  std::condition_variable resultReady_;
  std::deque<Slot> window_;  // in input order; the front is delivered next
  std::uint64_t delivered_ = 0;
  std::uint64_t taken_ = 0;  // no slot before this index waits
  bool inputEnded_ = false;
  bool stop_ = false;  // no new reads or solves: an abort or a changed table
  std::uint64_t changedAt_ = kNone;
  int running_ = 0;
  int jobsLeft_;  // jobs from this number on are to end
  BatchSummary summary_;
};

void BatchRun::Read() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      spaceReady_.wait(lock, [&] { return window_.size() < request_.window || stop_; });
      if (stop_) return;
    }
    BatchItem item = client_.Next();
    std::unique_lock lock(mutex_);
    if (item.kind == BatchItem::Kind::kEnd) {
      inputEnded_ = true;
      workReady_.notify_all();
      resultReady_.notify_all();
      return;
    }
    Slot& slot = window_.emplace_back();
    slot.item = item;
    if (item.kind == BatchItem::Kind::kPassOn) {
      slot.state = Slot::State::kDone;
      resultReady_.notify_all();
    } else {
      workReady_.notify_one();
    }
  }
}

Slot* BatchRun::NextWaiting(std::uint64_t& index) {
  taken_ = std::max(taken_, delivered_);
  for (; taken_ - delivered_ < window_.size(); ++taken_) {
    Slot& slot = window_[taken_ - delivered_];
    if (slot.state == Slot::State::kWaiting) {
      index = taken_;
      return &slot;
    }
  }
  return nullptr;
}

void BatchRun::Solve(int job, std::uint64_t index, Slot& slot) {
  SolveControl& control = *controls_[static_cast<std::size_t>(job)];
  control.abort = false;
  control.solutions = request_.solutions;
  SolveRequest solve;
  solve.board = slot.item.board;
  solve.goal = request_.goal;
  solve.heuristic = request_.heuristic;
  solve.threads = request_.threads;
  solve.solutions = request_.solutions;
  solve.control = &control;
  solve.threadShare = &share_;
  try {
    EventSink& events = client_.Starting(job, index);
    slot.result = tessarion::Solve(solve, tables_, events);
  } catch (const std::exception& e) {
    slot.failure = e.what();
    if (slot.failure.empty()) slot.failure = "the solve failed";
  }
}

void BatchRun::Work(int job) {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::uint64_t index = 0;
    Slot* next = nullptr;
    workReady_.wait(lock, [&] {
      return job >= jobsLeft_ || stop_ || CallerStopped() || (next = NextWaiting(index)) ||
             inputEnded_;
    });
    if (job >= jobsLeft_ || stop_ || CallerStopped() || !next) return;
    next->state = Slot::State::kRunning;
    ++running_;
    jobItem_[static_cast<std::size_t>(job)] = index;
    lock.unlock();
    // A slot stays in place while it runs: only the delivered front is
    // taken off, and a running slot is never delivered.
    Solve(job, index, *next);
    lock.lock();
    next->state = Slot::State::kDone;
    --running_;
    jobItem_[static_cast<std::size_t>(job)] = kNone;
    if (next->result && next->result->outcome == SolveResult::Outcome::kTablesChanged &&
        index < changedAt_) {
      // Nothing after it is delivered: the jobs on later items stop.
      changedAt_ = index;
      stop_ = true;
      for (std::size_t j = 0; j < jobItem_.size(); ++j)
        if (jobItem_[j] != kNone && jobItem_[j] > index) controls_[j]->abort = true;
      spaceReady_.notify_all();
      workReady_.notify_all();
    }
    resultReady_.notify_all();
  }
}

bool BatchRun::DeliverReady(std::unique_lock<std::mutex>& lock) {
  while (!window_.empty() && window_.front().state == Slot::State::kDone) {
    Slot slot = std::move(window_.front());
    window_.pop_front();
    const std::uint64_t index = delivered_++;
    spaceReady_.notify_one();
    lock.unlock();
    client_.Finished(index, slot.result ? &*slot.result : nullptr, slot.failure);
    lock.lock();
    ++summary_.items;
    if (index == changedAt_) {
      summary_.end = BatchSummary::End::kTablesChanged;
      return false;
    }
  }
  return true;
}

BatchSummary BatchRun::EndAborted(std::unique_lock<std::mutex>& lock) {
  stop_ = true;
  workReady_.notify_all();
  spaceReady_.notify_all();
  resultReady_.wait(lock, [&] { return running_ == 0; });
  // What one job would have delivered: the items before the first one that
  // is not finished, and that one when it was cut short.
  summary_.end = BatchSummary::End::kAborted;
  while (!window_.empty() && window_.front().state == Slot::State::kDone) {
    const bool cut = window_.front().Aborted();
    Slot slot = std::move(window_.front());
    window_.pop_front();
    const std::uint64_t index = delivered_++;
    lock.unlock();
    client_.Finished(index, slot.result ? &*slot.result : nullptr, slot.failure);
    lock.lock();
    ++summary_.items;
    if (index == changedAt_) summary_.end = BatchSummary::End::kTablesChanged;
    if (cut || index == changedAt_) break;
  }
  return summary_;
}

BatchSummary BatchRun::RunHere() {
  summary_.jobsRun = 1;
  for (std::uint64_t index = 0;; ++index) {
    if (CallerStopped()) {
      summary_.end = BatchSummary::End::kAborted;
      return summary_;
    }
    Slot slot;
    slot.item = client_.Next();
    if (slot.item.kind == BatchItem::Kind::kEnd) return summary_;
    if (slot.item.kind == BatchItem::Kind::kPosition) Solve(0, index, slot);
    client_.Finished(index, slot.result ? &*slot.result : nullptr, slot.failure);
    ++summary_.items;
    if (slot.Aborted()) {
      summary_.end = BatchSummary::End::kAborted;
      return summary_;
    }
    if (slot.result && slot.result->outcome == SolveResult::Outcome::kTablesChanged) {
      summary_.end = BatchSummary::End::kTablesChanged;
      return summary_;
    }
    client_.Waiting();
  }
}

BatchSummary BatchRun::Run() {
  const int jobs = jobsLeft_;
  // A job that cannot be started leaves the batch to those that could; the
  // reader needs a thread too, and the last job gives its own up for it.
  // With no thread at all, the calling thread does the whole batch.
  client_.StartingThreads();
  std::vector<std::thread> workers(static_cast<std::size_t>(jobs));
  int started = 0;
  while (started < jobs &&
         TryStart(workers[static_cast<std::size_t>(started)], [this, job = started] { Work(job); }))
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
  client_.StartedThreads();
  if (workers.empty()) return RunHere();
  summary_.jobsRun = static_cast<int>(workers.size());

  const auto joinAll = [&] {
    {
      std::lock_guard guard(mutex_);
      stop_ = true;
    }
    workReady_.notify_all();
    spaceReady_.notify_all();
    for (std::thread& w : workers) w.join();
    reader.join();
  };
  std::unique_lock lock(mutex_);
  for (;;) {
    resultReady_.wait_for(lock, kSlice, [&] {
      return CallerStopped() || (!window_.empty() && window_.front().state == Slot::State::kDone) ||
             (window_.empty() && inputEnded_);
    });
    if (CallerStopped() || (!window_.empty() && window_.front().Aborted())) {
      EndAborted(lock);
      break;
    }
    if (!DeliverReady(lock)) break;
    if (window_.empty() && inputEnded_) break;
    lock.unlock();
    client_.Waiting();
    lock.lock();
  }
  lock.unlock();
  client_.Ending(summary_);
  joinAll();
  return summary_;
}

std::optional<int> CgroupCpuLimit() {
  // cgroup v2: "max 100000" or "<quota> <period>" in microseconds.
  std::ifstream file("/sys/fs/cgroup/cpu.max");
  std::string quota;
  long long period = 0;
  if (!(file >> quota >> period) || quota == "max" || period <= 0) return std::nullopt;
  try {
    const long long q = std::stoll(quota);
    if (q <= 0) return std::nullopt;
    return static_cast<int>(std::max(1LL, (q + period - 1) / period));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

EventSink& BatchClient::Starting(int, std::uint64_t) { return NoEvents(); }

void BatchClient::Ending(const BatchSummary&) {}

BatchSummary SolveBatch(const BatchRequest& request, const TableSet& tables, BatchClient& client) {
  if (!IsHeuristicKind(request.heuristic))
    throw std::invalid_argument("heuristic " + std::to_string(static_cast<int>(request.heuristic)) +
                                " does not exist");
  if (!tables.Ready(request.heuristic))
    throw std::invalid_argument("the tables of " + std::string(Heuristic(request.heuristic).name) +
                                " are not there");
  const int jobs = std::clamp(request.jobs == 0 ? UsableCores() : request.jobs, 1, kMostJobs);
  std::optional<SearchThreadShare> own;
  SearchThreadShare& share = request.threadShare ? *request.threadShare : own.emplace();
  BatchRun run(request, tables, client, jobs, share);
  return run.Run();
}

int UsableCores() {
  int cores = 0;
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
  if (cores <= 0) cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (const std::optional<int> limit = CgroupCpuLimit()) cores = std::min(cores, *limit);
  return std::max(cores, 1);
}

}  // namespace tessarion
