// The search threads that solves share.
//
// Every solve holds one of them (SolveThreadHold); an iteration takes
// helpers only from those that no solve holds, so that solves side by side
// do not crowd the cores, and a long one still gets the cores that others
// left idle.
#pragma once

namespace tessarion {

// Threads that solves may use together (by default the machine's cores).
int SearchThreads();
// 1 makes every iteration run on its solve's thread.
void SetSearchThreads(int threads);

// A solve's hold on one search thread, for its lifetime.
class SolveThreadHold {
 public:
  SolveThreadHold();
  ~SolveThreadHold();
  SolveThreadHold(const SolveThreadHold&) = delete;
  SolveThreadHold& operator=(const SolveThreadHold&) = delete;
};

// The next `count` thread starts of shared iterations fail, as when the
// system refuses a thread; the iterations go on with the threads that
// started.
void FailThreadStartsForTesting(int count);

}  // namespace tessarion
