// The timing rule of the throughput benches: the best of five runs, in
// nanoseconds per call, so one disturbed run does not count.
#pragma once

#include <algorithm>
#include <chrono>

template <typename F> double bestNsPerCall(unsigned N, F &&Run) {
  double Best = 1e300;
  for (int Round = 0; Round < 5; ++Round) {
    auto Start = std::chrono::steady_clock::now();
    Run();
    std::chrono::duration<double, std::nano> D = std::chrono::steady_clock::now() - Start;
    Best = std::min(Best, D.count() / N);
  }
  return Best;
}
