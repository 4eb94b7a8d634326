#include "search/parallel_iteration.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

namespace tessarion {

namespace {

std::atomic<int> searchThreads{static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))};
// Search threads held by solves and by their iterations' helpers.
std::atomic<int> heldThreads{0};
std::atomic<int> failingStarts{0};

}  // namespace

int SearchThreads() { return searchThreads.load(); }

void SetSearchThreads(int threads) { searchThreads.store(std::max(1, threads)); }

SolveThreadHold::SolveThreadHold() { heldThreads.fetch_add(1); }

SolveThreadHold::~SolveThreadHold() { heldThreads.fetch_sub(1); }

void FailThreadStartsForTesting(int count) { failingStarts.store(count); }

namespace parallel_detail {

int TakeHelpers(int wanted, int threads) {
  int held = heldThreads.load();
  for (;;) {
    const int granted = std::min(wanted, threads - held);
    if (granted <= 0) return 0;
    if (heldThreads.compare_exchange_weak(held, held + granted)) return granted;
  }
}

void ReturnHelpers(int count) { heldThreads.fetch_sub(count); }

std::vector<std::thread> StartHelpers(int count, const std::function<void()>& work) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) {
    try {
      if (failingStarts.load() > 0 && failingStarts.fetch_sub(1) > 0)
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

void CommitGoal(SolveSession& session, const PathCells& path, bool stopAtGoal) {
  std::memcpy(session.state.MoveStack, path.data(), sizeof session.state.MoveStack);
  HandleGoal(session, stopAtGoal);
}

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
