// Times a library operation against a baseline doing the same memory work,
// the two taken in turn: each round runs a batch of one and then a batch of
// the other (which goes first alternates), so that both see the same state
// of the machine and of the caches. Reports the median time of each side,
// the median of the per-round ratios and their spread (the 10th and the
// 90th percentile). For the codec benchmarks; not a test.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct PairTimes {
  double ours_ns = 0;     // median per call
  double baseline_ns = 0; // median per call
  double ratio = 0;       // median of the rounds' ours / baseline
  double ratio_low = 0;   // 10th percentile of the rounds' ratios
  double ratio_high = 0;  // 90th percentile
};

inline double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const size_t at = static_cast<size_t>(fraction * (values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// Medians and ratio spread of rounds timed in turn elsewhere: entry i of
// both lists is round i.
inline PairTimes Summarize(const std::vector<double> &ours_ns,
                           const std::vector<double> &baseline_ns) {
  std::vector<double> ratios;
  for (size_t i = 0; i < ours_ns.size() && i < baseline_ns.size(); ++i)
    ratios.push_back(ours_ns[i] / baseline_ns[i]);
  PairTimes t;
  t.ours_ns = Percentile(ours_ns, 0.5);
  t.baseline_ns = Percentile(baseline_ns, 0.5);
  t.ratio = Percentile(ratios, 0.5);
  t.ratio_low = Percentile(ratios, 0.1);
  t.ratio_high = Percentile(ratios, 0.9);
  return t;
}

// Nanoseconds per call of fn over batch calls.
inline double BatchNs(int batch, const std::function<void()> &fn) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < batch; ++i)
    fn();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
             .count() /
         batch;
}

// Runs one round of each side per round, in turn: `first` goes first in
// the even rounds, `second` in the odd ones. Each side times (or counts)
// what it needs itself; for sides whose set-up must stay out of the time.
inline void InTurn(int rounds, const std::function<void()> &first,
                   const std::function<void()> &second) {
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      first();
      second();
    } else {
      second();
      first();
    }
  }
}

inline PairTimes TimePair(int rounds, int batch, const std::function<void()> &ours,
                          const std::function<void()> &baseline) {
  ours();
  baseline();
  std::vector<double> ours_ns, baseline_ns;
  InTurn(
      rounds, [&] { ours_ns.push_back(BatchNs(batch, ours)); },
      [&] { baseline_ns.push_back(BatchNs(batch, baseline)); });
  return Summarize(ours_ns, baseline_ns);
}

// One row of TimeRowsInTurn: a library operation and its baseline.
struct PairRow {
  std::string what;
  int batch = 1;
  std::function<void()> ours;
  std::function<void()> baseline;
  double bytes = 0; // copied per call: printed as throughput; 0: as time
};

// Times every row as TimePair does, but round by round across the rows:
// round r of every row before round r + 1 of any. Each row's rounds are so
// spread over the whole run, and a passing state of the machine (another
// program's burst, a migration) weighs alike on every row and on two runs.
inline std::vector<PairTimes> TimeRowsInTurn(int rounds, const std::vector<PairRow> &rows) {
  for (const PairRow &row : rows) {
    row.ours();
    row.baseline();
  }
  std::vector<std::vector<double>> ours_ns(rows.size()), baseline_ns(rows.size());
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const PairRow &row = rows[i];
      if ((round + i) % 2 == 0) {
        ours_ns[i].push_back(BatchNs(row.batch, row.ours));
        baseline_ns[i].push_back(BatchNs(row.batch, row.baseline));
      } else {
        baseline_ns[i].push_back(BatchNs(row.batch, row.baseline));
        ours_ns[i].push_back(BatchNs(row.batch, row.ours));
      }
    }
  }
  std::vector<PairTimes> times;
  for (size_t i = 0; i < rows.size(); ++i)
    times.push_back(Summarize(ours_ns[i], baseline_ns[i]));
  return times;
}

inline void PrintHeader() {
  std::printf("%-44s %13s %13s %8s %17s\n", "operation", "library", "baseline", "ratio",
              "ratio p10-p90");
}

// A row of times per call; the ratio is the library's time over the
// baseline's.
inline void PrintRow(const std::string &what, const PairTimes &t) {
  std::printf("%-44s %10.0f ns %10.0f ns %7.2fx %8.2f-%-8.2f\n", what.c_str(), t.ours_ns,
              t.baseline_ns, t.ratio, t.ratio_low, t.ratio_high);
}

// A row of copies of bytes each, as throughput; the ratio is still the
// library's time over the baseline's.
inline void PrintRateRow(const std::string &what, double bytes, const PairTimes &t) {
  std::printf("%-44s %8.0f MB/s %8.0f MB/s %7.2fx %8.2f-%-8.2f\n", what.c_str(),
              bytes / t.ours_ns * 1e3, bytes / t.baseline_ns * 1e3, t.ratio, t.ratio_low,
              t.ratio_high);
}

// The rows of TimeRowsInTurn, in their order.
inline void PrintRows(const std::vector<PairRow> &rows, const std::vector<PairTimes> &times) {
  for (size_t i = 0; i < rows.size() && i < times.size(); ++i) {
    if (rows[i].bytes > 0)
      PrintRateRow(rows[i].what, rows[i].bytes, times[i]);
    else
      PrintRow(rows[i].what, times[i]);
  }
}

} // namespace bench
