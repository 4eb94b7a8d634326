#include "batch.h"

#include <pthread.h>
#include <signal.h>

#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "batch_progress.h"
#include "interrupt.h"
#include "job.h"
#include "options.h"
#include "output.h"
#include "status_line.h"

namespace tessarion::cli {

namespace {

// The watched abort flag of a batch: the slot after those of single jobs.
constexpr int kBatchSlot = kMaxWatchedSolves - 1;

// The tool's side of the library's batch: the lines it reads, the log lines
// each solve writes, and the results printed in input order.
class ToolBatch final : public BatchClient {
 public:
  ToolBatch(const BatchInput& input, int jobs, OutputFormat format, const BatchWriter& writer)
      : input_(input),
        format_(format),
        writer_(writer),
        progress_(input.total, input.progressLines) {
    for (int j = 0; j < jobs; ++j) events_.push_back(std::make_unique<StreamEvents>(nullptr));
  }

  BatchItem Next() override {
    InputItem item = input_.next();
    std::lock_guard lock(mutex_);
    BatchItem next;
    if (item.kind == InputItem::Kind::kPosition || item.kind == InputItem::Kind::kBadLine) {
      next.kind = item.kind == InputItem::Kind::kPosition ? BatchItem::Kind::kPosition
                                                          : BatchItem::Kind::kPassOn;
      next.board = item.board;
      entries_.emplace_back().item = std::move(item);
    } else {
      inputEnded_ = true;
      last_ = std::move(item);
    }
    return next;
  }

  EventSink& Starting(int job, std::uint64_t index) override {
    Entry* entry = nullptr;
    {
      std::lock_guard lock(mutex_);
      entry = &entries_[index - finished_];
    }
    StreamEvents& events = *events_[static_cast<std::size_t>(job)];
    writer_.begin(entry->item, events, entry->log);
    return events;
  }

  void Finished(std::uint64_t, const SolveResult* result, std::string_view failure) override {
    InputItem item;
    std::string log;
    {
      std::lock_guard lock(mutex_);
      item = std::move(entries_.front().item);
      log = entries_.front().log.str();
      entries_.pop_front();
      ++finished_;
    }
    if (item.kind == InputItem::Kind::kBadLine) {
      ReportBadLine(item, format_);
      anyBad_ = true;
    } else if (!result) {
      Error() << "line " << item.line << ": " << failure << '\n';
      failed_ = true;
    } else if (result->outcome == SolveResult::Outcome::kAborted) {
      // Cut short by an interrupt: what it printed before, as one job
      // would have.
      std::cout << log;
      cut_ = true;
      return;
    } else {
      std::ostringstream out;
      try {
        writer_.end(item, *result, log, out);
      } catch (const BatchEnd& e) {
        Error() << "line " << item.line << ": " << e.what() << '\n';
        FlushOutput();
        // Nothing after it: the other jobs' work is dropped unseen.
        ExitNow(kExitFailure);
      }
      std::cout << out.str();
    }
    FlushOutput();
    progress_.Advance();
  }

  void Waiting() override { progress_.Tick(); }

  // The interrupt signals are blocked in the threads the batch starts, so
  // that they go to the calling thread: the one that waits with a timeout
  // and sees them, and that writes the output (the tick that interrupts a
  // blocked write after an interrupt goes to it too).
  void StartingThreads() override {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  }
  void StartedThreads() override { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

  void Ending(const BatchSummary& summary) override {
    bool inputEnded = false;
    InputItem::Kind lastKind = InputItem::Kind::kEnd;
    bool allOut = false;
    {
      std::lock_guard lock(mutex_);
      inputEnded = inputEnded_;
      lastKind = last_.kind;
      allOut = entries_.empty();
    }
    if (summary.end != BatchSummary::End::kAborted && lastKind != InputItem::Kind::kInterrupted)
      return;
    // Said once, unless nothing was cut short: every line is out and the
    // input had ended.
    if (cut_ || !allOut || !inputEnded || lastKind != InputItem::Kind::kEnd) SayAborted();
    ExitInterrupted();
  }

  int Status() const {
    if (last_.kind == InputItem::Kind::kReadFailed) Error() << last_.error << '\n';
    if (failed_ || last_.kind == InputItem::Kind::kReadFailed) return kExitFailure;
    return anyBad_ ? kExitUsage : kExitOk;
  }

 private:
  struct Entry {
    InputItem item;
    std::ostringstream log;
  };

  const BatchInput& input_;
  const OutputFormat format_;
  const BatchWriter& writer_;
  std::vector<std::unique_ptr<StreamEvents>> events_;
  BatchProgress progress_;
  sigset_t previous_{};

  std::mutex mutex_;
  // The items read and not yet finished, in input order; the front is the
  // item of index `finished_`. A deque keeps its elements in place when
  // items come and go at its ends.
  std::deque<Entry> entries_;
  std::uint64_t finished_ = 0;
  bool inputEnded_ = false;
  InputItem last_;  // the item that ended the input

  // The calling thread's own.
  bool anyBad_ = false;
  bool failed_ = false;
  bool cut_ = false;
};

// The batch's abort flag, watched by the interrupt handler while it lives.
class WatchedFlag {
 public:
  WatchedFlag() {
    WatchAbortFlag(kBatchSlot, &flag_);
    if (Interrupted()) flag_ = true;
  }
  ~WatchedFlag() { WatchAbortFlag(kBatchSlot, nullptr); }
  WatchedFlag(const WatchedFlag&) = delete;
  WatchedFlag& operator=(const WatchedFlag&) = delete;
  const std::atomic<bool>* Get() const { return &flag_; }

 private:
  std::atomic<bool> flag_{false};
};

}  // namespace

BatchInput LinesOf(PositionReader& reader) {
  reader.SetOnOtherThread();
  BatchInput input;
  input.next = [&reader] { return reader.Next(); };
  if (StatusLineWanted()) input.total = reader.ItemsAhead();
  return input;
}

int RunBatch(const BatchInput& input, BatchRequest request, const TableSet& tables,
             OutputFormat format, const BatchWriter& writer, int* jobsRun) {
  const WatchedFlag abort;
  request.abort = abort.Get();
  if (request.jobs == 0) request.jobs = UsableCores();
  request.threadShare = &JobThreads();
  ToolBatch batch(input, request.jobs, format, writer);
  const BatchSummary summary = SolveBatch(request, tables, batch);
  if (jobsRun) *jobsRun = summary.jobsRun;
  return batch.Status();
}

}  // namespace tessarion::cli
