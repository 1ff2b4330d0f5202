//===- ConstantRangeCompaction.cpp - Fewer constant ranges ----------------===//
#include "ConstantRangeCompaction.h"

#include <algorithm>
#include <cmath>

namespace pxc {

namespace {

using RangeList = std::vector<ConstantRange>;

int64_t lengthOf(const ConstantRange &R) { return int64_t(R.end) - int64_t(R.first); }

// Signed: ranges of two blocks whose bindings meet may overlap.
int64_t gapAfter(const RangeList &L, size_t K) {
  return int64_t(L[K + 1].first) - int64_t(L[K].end);
}

// Merges the neighbours from range 1 on that touch or overlap, keeping the
// larger end, so that a merged range still covers both.
void mergeTouching(RangeList &L) {
  // Range 0 is the whole buffer and would swallow the others, so merging starts behind it. After a
  // merge K stays put, because the widened range may now reach the next one too. The list must be
  // sorted by first.
  size_t K = 1;
  while (K + 1 < L.size()) {
    if (gapAfter(L, K) <= 0) {
      L[K].end = std::max(L[K].end, L[K + 1].end);
      L.erase(L.begin() + std::ptrdiff_t(K) + 1);
    } else {
      ++K;
    }
  }
}

// The space between ranges index and index + 1 of one list.
struct Gap {
  size_t list, index;
  int64_t size;
};

} // namespace

void compactConstantRanges(std::vector<RangeList> &Lists, uint32_t Limit) {
  for (RangeList &L : Lists) {
    if (L.size() <= 2)
      continue;
    std::stable_sort(L.begin() + 1, L.end(), [](const ConstantRange &A, const ConstantRange &B) {
      return A.first < B.first;
    });
    mergeTouching(L);
  }

  uint64_t Total = 0;
  // Counts the ranges that remain once range 0 is dropped; a list holding only range 0 keeps it
  // and counts as one.
  for (const RangeList &L : Lists)
    Total += L.size() <= 1 ? L.size() : L.size() - 1;

  // With no room for more than one range per list, each becomes the span from its first part to
  // its last. Sorting and merging have left the largest end in the last range.
  if (Lists.size() >= Limit) {
    for (RangeList &L : Lists)
      if (L.size() > 1)
        L = {{L[1].first, L.back().end}};
    return;
  }

  if (Total > Limit) {
    std::vector<Gap> Gaps;
    for (size_t I = 0; I != Lists.size(); ++I)
      for (size_t K = 1; K + 1 < Lists[I].size(); ++K)
        Gaps.push_back({I, K, gapAfter(Lists[I], K)});
    std::stable_sort(Gaps.begin(), Gaps.end(),
                     [](const Gap &A, const Gap &B) { return A.size < B.size; });
    // Each closed gap saves one range, so a total of 10 against a limit of 8 closes the two
    // smallest, which add the fewest unread words. Ranges are only extended here, not erased, so
    // the stored indices stay valid.
    const size_t Close = std::min<uint64_t>(Total - Limit, Gaps.size());
    for (size_t G = 0; G != Close; ++G) {
      RangeList &L = Lists[Gaps[G].list];
      L[Gaps[G].index].end = std::max(L[Gaps[G].index].end, L[Gaps[G].index + 1].first);
    }
  }

  for (RangeList &L : Lists) {
    if (L.size() <= 2)
      continue;
    const int64_t Whole = lengthOf(L[0]);
    int64_t Rest = 0;
    for (size_t K = 1; K != L.size(); ++K)
      Rest += lengthOf(L[K]);
    // When the parts cover more than about four fifths of the buffer, one range replaces them: 81
    // words of 100 do, 80 do not.
    if (Rest > int64_t(std::floor(0.8f * float(Whole)))) {
      L[1].end = std::max(L[1].end, L.back().end);
      L.resize(2);
      continue;
    }
    // A gap of up to a fifth of its two neighbours' combined length is closed: lengths 10 and 20
    // allow a gap of 6.
    for (size_t K = 1; K + 1 < L.size(); ++K)
      if (gapAfter(L, K) <= int64_t(std::floor(0.2f * float(lengthOf(L[K]) + lengthOf(L[K + 1])))))
        L[K].end = std::max(L[K].end, L[K + 1].first);
  }

  for (RangeList &L : Lists) {
    // Joins the ranges whose gaps were closed above, which until now only touch. Range 0 may go
    // only afterwards, since mergeTouching skips the first entry.
    mergeTouching(L);
    if (L.size() > 1)
      L.erase(L.begin());
  }
}

} // namespace pxc
