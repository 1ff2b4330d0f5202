// Timing helpers of the SPIR-V timing programs that scripts/bench-spirv.sh
// runs: the median of rounds, and the mean time of repeated runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace pxc::benchtiming {

using Clock = std::chrono::steady_clock;

inline double median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  size_t N = Values.size();
  return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

// Microseconds per call of Run over Repeats calls; -1 when a call fails.
template <typename F> double microsecondsPerRun(unsigned Repeats, F &&Run) {
  Clock::time_point Start = Clock::now();
  for (unsigned I = 0; I < Repeats; ++I)
    if (!Run())
      return -1;
  std::chrono::duration<double, std::micro> Elapsed = Clock::now() - Start;
  return Elapsed.count() / Repeats;
}

} // namespace pxc::benchtiming
