// The search threads that solves share.
//
// Every solve holds one of them (SolveThreadHold); an iteration takes
// helpers only from those that no solve holds, so that solves side by side
// do not crowd the cores, and a long one still gets the cores that others
// left idle. The threads are an object that the solves' owner keeps: solves
// given the same one share it, a solve given none has threads of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "tessarion/solve.h"

namespace tessarion {

class SearchThreads {
 public:
  // `count` threads; 0: one per core.
  explicit SearchThreads(int count = 0);
  SearchThreads(const SearchThreads&) = delete;
  SearchThreads& operator=(const SearchThreads&) = delete;

  // Threads that the solves may use together.
  int Count() const { return count_.load(); }
  // At least 1; 1 makes every iteration run on its solve's thread.
  void SetCount(int count);

  // An iteration is shared out among the threads once the previous one has
  // shown that the tree is big enough to pay for it: at least this many
  // nodes (20000). Tests lower it to split small searches too; results are
  // the same either way.
  std::uint64_t SplitNodes() const { return splitNodes_.load(); }
  void SetSplitNodes(std::uint64_t nodes) { splitNodes_.store(nodes); }

  // Up to `wanted` threads that no solve holds, of `threads` in all (at
  // least Count()), taken until returned.
  int TakeHelpers(int wanted, int threads);
  void ReturnHelpers(int count);
  // Starts `count` threads (taken with TakeHelpers) running `work`; returns
  // those that started and gives back the others.
  std::vector<std::thread> StartHelpers(int count, const std::function<void()>& work);

  // The next `count` thread starts of shared iterations fail, as when the
  // system refuses a thread; the iterations go on with the threads that
  // started.
  void FailStartsForTesting(int count) { failingStarts_.store(count); }

 private:
  friend class SolveThreadHold;
  std::atomic<int> count_;
  // Threads held by solves and by their iterations' helpers.
  std::atomic<int> held_{0};
  std::atomic<int> failingStarts_{0};
  std::atomic<std::uint64_t> splitNodes_{20'000};
};

// The threads of a public share (tessarion/solve.h); none for none.
struct SearchThreadShareAccess {
  static SearchThreads* Of(SearchThreadShare* share) {
    return share ? share->threads_.get() : nullptr;
  }
};

// A solve's hold on one search thread, for its lifetime: of `shared`, or,
// when that is null, of threads of the solve's own (one per core), which
// `shared` points at while the hold lasts.
class SolveThreadHold {
 public:
  explicit SolveThreadHold(SearchThreads*& shared);
  ~SolveThreadHold();
  SolveThreadHold(const SolveThreadHold&) = delete;
  SolveThreadHold& operator=(const SolveThreadHold&) = delete;

 private:
  SearchThreads*& shared_;
  std::optional<SearchThreads> own_;
  SearchThreads* threads_;
};

}  // namespace tessarion
