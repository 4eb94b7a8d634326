#include "search/parallel_iteration.h"

#include <algorithm>
#include <cstring>

namespace tessarion {

namespace {
int searchThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int SearchThreads() { return searchThreads; }

void SetSearchThreads(int threads) { searchThreads = std::max(1, threads); }

namespace parallel_detail {

void CommitGoal(const PathCells& path, bool stopAtGoal) {
  std::memcpy(SearchState.MoveStack, path.data(), sizeof SearchState.MoveStack);
  HandleGoal(stopAtGoal);
}

std::uint64_t EnteredAfter(const std::vector<int>& parent, int node) {
  std::vector<char> onPath(parent.size(), 0);
  for (int v = node; v >= 0; v = parent[v]) onPath[v] = 1;
  std::uint64_t entered = 0;
  for (std::size_t e = static_cast<std::size_t>(node) + 1; e < parent.size(); ++e)
    if (parent[e] < 0 || onPath[parent[e]]) ++entered;
  return entered;
}

}  // namespace parallel_detail

}  // namespace tessarion
