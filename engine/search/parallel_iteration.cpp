/*
 * Keeps a shared count of held search threads, so that solves take helpers only from what is left,
 * and settles goals and node counts for a split iteration. Helpers are taken, then started, and
 * each is returned once.
 */
#include "search/parallel_iteration.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

namespace tessarion {

namespace {

// One per core; in the page (web/), which starts no threads, one.
int MachineThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return 1;
#else
  // hardware_concurrency may return 0 when the count is unknown.
  static const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return cores;
#endif
}

}  // namespace

SearchThreads::SearchThreads(int count) : count_(count > 0 ? count : MachineThreads()) {}

SearchThreadShare::SearchThreadShare(int threads)
    : threads_(std::make_unique<SearchThreads>(threads)) {}

SearchThreadShare::~SearchThreadShare() = default;

void SearchThreads::SetCount(int count) { count_.store(std::max(1, count)); }

int SearchThreads::TakeHelpers(int wanted, int threads) {
  int held = held_.load();
  for (;;) {
    // With 8 threads, 3 held and 7 wanted, 5 are granted; a failed exchange reloads held, so the
    // grant is worked out again.
    const int granted = std::min(wanted, threads - held);
    if (granted <= 0) return 0;
    if (held_.compare_exchange_weak(held, held + granted)) return granted;
  }
}

void SearchThreads::ReturnHelpers(int count) { held_.fetch_sub(count); }

// If 5 are asked for and the start at t = 2 fails, 3 are returned here; the caller returns only
// the 2 that started.
std::vector<std::thread> SearchThreads::StartHelpers(int count, const std::function<void()>& work) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) {
    try {
      if (failingStarts_.load() > 0 && failingStarts_.fetch_sub(1) > 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      // The system has no thread for us now: the iteration goes on with the
      // threads that started, at worst the calling thread alone.
      ReturnHelpers(count - t);
      break;
    }
  }
  return threads;
}

SolveThreadHold::SolveThreadHold(SearchThreads*& shared) : shared_(shared) {
  if (shared_ == nullptr) {
    own_.emplace();
    shared_ = &*own_;
  }
  threads_ = shared_;
  // Added without a limit, so held_ can pass the thread count; TakeHelpers then grants 0.
  threads_->held_.fetch_add(1);
}

SolveThreadHold::~SolveThreadHold() {
  threads_->held_.fetch_sub(1);
  // own_ dies with this hold, so the shared pointer must not outlive it.
  if (own_) shared_ = nullptr;
}

namespace parallel_detail {

void CommitGoal(SolveSession& session, const PathCells& path, bool stopAtGoal) {
  std::memcpy(session.state.MoveStack, path.data(), sizeof session.state.MoveStack);
  HandleGoal(session, stopAtGoal);
}

// With parent = {-1, 0, 0, -1, 3} and node 1, nodes 2 and 3 count; node 4 does not, as its parent
// is off the path.
std::uint64_t EnteredAfter(const std::vector<int>& parent, int node) {
  std::vector<char> onPath(parent.size(), 0);
  for (int v = node; v >= 0; v = parent[static_cast<std::size_t>(v)])
    onPath[static_cast<std::size_t>(v)] = 1;
  std::uint64_t entered = 0;
  for (std::size_t e = static_cast<std::size_t>(node) + 1; e < parent.size(); ++e)
    if (parent[e] < 0 || onPath[static_cast<std::size_t>(parent[e])]) ++entered;
  return entered;
}

}  // namespace parallel_detail

}  // namespace tessarion
