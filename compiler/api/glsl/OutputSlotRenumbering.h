//===- OutputSlotRenumbering.h - Output slots after the back end -*- C++ -*-===//
//
// The back end may drop output components the next stage never reads; its
// output table gives, per output register, the hardware register it kept
// (-1 when dropped). The slots are renumbered from it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

#include <algorithm>
#include <cstdint>

namespace pxc {

// The hardware register of output register R, -1 when dropped or past the
// table.
inline int32_t hwOutputRegister(const int32_t *Table, uint64_t R) {
  return R < KLD_HW_OUTPUT_REGISTERS ? Table[R] : -1;
}

// The hardware register of the first component the back end kept among
// the Own components from From of a slot of Count at First (before
// renumbering); -1 when it kept none of them. Components past the own
// belong to other variables sharing the slot.
inline int32_t FirstKeptRegister(uint32_t First, uint32_t Count, uint32_t From, uint32_t Own,
                                 const int32_t *Table) {
  const uint32_t End = Own < Count - std::min(From, Count) ? From + Own : Count;
  for (uint32_t C = From; C < End && C != 16; ++C)
    if (hwOutputRegister(Table, uint64_t(First) + C) != -1)
      return hwOutputRegister(Table, uint64_t(First) + C);
  return -1;
}

// Renumbers one slot (a GLSLOutputSlot): the write mask names its
// components, the used mask those the back end kept; first moves to the
// hardware register of the first kept component and count to the number
// kept (-1 and the old count when none was kept).
template <typename Slot> void renumberOutputSlot(Slot &S, const int32_t *Table) {
  S.writeMask = 0;
  S.usedMask = 0;
  if (S.count == 0) {
    S.firstRegister = UINT32_MAX;
    return;
  }
  uint32_t Kept = 0, Leading = 0;
  for (uint32_t C = 0; C != S.count && C != 16; ++C) {
    S.writeMask |= uint16_t(1u << C);
    if (hwOutputRegister(Table, uint64_t(S.firstRegister) + C) != -1) {
      S.usedMask |= uint16_t(1u << C);
      ++Kept;
    } else if (!Kept) {
      ++Leading;
    }
  }
  S.firstRegister = Leading < S.count
                        ? uint32_t(hwOutputRegister(Table, uint64_t(S.firstRegister) + Leading))
                        : UINT32_MAX;
  if (Kept)
    S.count = Kept;
}

} // namespace pxc
