// Register programs shared by the two TIDE5 decoder cores. TIDE511 takes the
// TIDE517 program of a command unless its own table differs.
#pragma once

#include "register_table.h"

namespace cmd_layer::tide5 {

// Bounds are inclusive and step by 4 bytes, so W(0x120, 0x124) is two words. Row order sets the
// word order in params: 0x110 comes after 0x13C here and is the eighth word, so sorting the rows
// by address would break the layout.
inline constexpr RegisterRange kCreateInstance517[] = {
    WP(0x114), W(0x118), WP(0x11C), W(0x120, 0x124), WP(0x138),
    W(0x13C),  W(0x110), W(0x144),  W(0x194),        R(0x108, 0x10C)};
// Used by both cores. 0x138 precedes 0x12C on purpose of layout, and there is no R row, so this
// program reads nothing back.
inline constexpr RegisterRange kInitSeq[] = {W(0x104), WP(0x118, 0x11C), W(0x120),       WP(0x138),
                                             W(0x12C), WP(0x170),        W(0x174, 0x178)};
inline constexpr RegisterRange kInitVpu517[] = {
    WP(0x110), W(0x114, 0x118), WP(0x11C), W(0x120), WP(0x124), W(0x128, 0x12C), R(0x108, 0x10C)};
inline constexpr RegisterRange kUpdateFb517[] = {W(0x104), W(0x118, 0x120), WP(0x134, 0x150),
                                                 R(0x108, 0x10C)};

// SET_FB: groups of frame-buffer registers overlap by one register at each
// boundary; every appearance is its own word.
#define TIDE5_SET_FB_COMMON                                                                        \
  W(0x104), W(0x118, 0x120), WP(0x134, 0x13C), WP(0x13C, 0x14C), WP(0x14C, 0x15C),                 \
      WP(0x15C, 0x16C), WP(0x16C, 0x17C), WP(0x17C, 0x18C), WP(0x18C, 0x19C), WP(0x19C, 0x1AC),    \
      WP(0x1AC, 0x1D4)
// The common part is 53 words: 4 up to 0x120, then 49 for the 41 registers from 0x134 to 0x1D4,
// because 8 boundary registers appear twice. One more write and two reads make 56. Merging the
// overlapping ranges would shift the words that follow.
inline constexpr RegisterRange kSetFb517[] = {TIDE5_SET_FB_COMMON, W(0x1D8), R(0x108, 0x10C)};
// Writes 0x1D8 to 0x1E4, four words where TIDE517 has one, which gives 59.
inline constexpr RegisterRange kSetFb511[] = {TIDE5_SET_FB_COMMON, W(0x1D8, 0x1E4),
                                              R(0x108, 0x10C)};
#undef TIDE5_SET_FB_COMMON

// Like INIT_SEQ, this has no R row; the outcome of a picture is not read by this program.
inline constexpr RegisterRange kDecPic517[] = {
    W(0x104),  WP(0x118, 0x11C), W(0x120, 0x134),  W(0x150, 0x154), W(0x1C0, 0x1C8), W(0x194),
    WP(0x138), W(0x13C, 0x140),  WP(0x158, 0x160), WP(0x170),       W(0x174, 0x178)};
inline constexpr RegisterRange kQuery7[] = {W(0x104), R(0x118, 0x140)};
// 0x11C is listed twice, first written and then read, and takes a separate word in params each
// time.
inline constexpr RegisterRange kQueryGetResult[] = {
    W(0x104), WP(0x114), W(0x118, 0x11C), R(0x11C, 0x1A0), R(0x1B0, 0x1DC), R(0x108, 0x10C)};
inline constexpr RegisterRange kQuery9[] = {W(0x104), W(0x118, 0x11C), R(0x17C), R(0x108, 0x10C)};
// The write of 0x14C comes after the 13 words read from 0x118 to 0x148, so it is word 14 in
// params, counted from 0.
inline constexpr RegisterRange kQuery10[] = {W(0x104), R(0x118, 0x148), W(0x14C), R(0x108, 0x10C)};
inline constexpr RegisterRange kQuery11[] = {W(0x104), R(0x118, 0x15C), R(0x108, 0x10C)};
inline constexpr RegisterRange kUpdateBs[] = {WP(0x11C), W(0x120), R(0x108, 0x10C)};
inline constexpr RegisterRange kQuery14[] = {W(0x104), R(0x11C), R(0x108, 0x10C)};
inline constexpr RegisterRange kDestroyInstance[] = {R(0x108, 0x10C)};

inline constexpr RegisterRange kCreateInstance511[] = {WP(0x114),       W(0x118),       WP(0x11C),
                                                       W(0x120, 0x124), WP(0x138),      W(0x13C),
                                                       W(0x194),        R(0x108, 0x10C)};
inline constexpr RegisterRange kInitVpu511[] = {WP(0x110), W(0x114, 0x118), WP(0x11C),
                                                W(0x120),  WP(0x124),       W(0x128, 0x130),
                                                W(0x17C),  R(0x108, 0x10C)};
// The INIT_VPU rows of this core without the write of 0x17C, hence 11 words instead of 12.
inline constexpr RegisterRange kWakeupVpu511[] = {
    WP(0x110), W(0x114, 0x118), WP(0x11C), W(0x120), WP(0x124), W(0x128, 0x130), R(0x108, 0x10C)};
inline constexpr RegisterRange kDecPic511[] = {W(0x104),        WP(0x118, 0x11C), W(0x120, 0x134),
                                               W(0x150, 0x154), WP(0x158, 0x160), W(0x164),
                                               WP(0x168),       W(0x180),         W(0x194)};
inline constexpr RegisterRange kQuery51[] = {W(0x104), R(0x118, 0x140), R(0x108, 0x10C)};

// Pins the number of params words per program, so a mistyped bound or a dropped row fails the
// build. The totals do not catch reordered rows or a wrong address in a range of the same length.
static_assert(WordCount(kCreateInstance517) == 12 && WordCount(kInitSeq) == 9 &&
              WordCount(kInitVpu517) == 10 && WordCount(kUpdateFb517) == 14 &&
              WordCount(kSetFb517) == 56 && WordCount(kDecPic517) == 24 &&
              WordCount(kQuery7) == 12 && WordCount(kQueryGetResult) == 52 &&
              WordCount(kQuery9) == 6 && WordCount(kQuery10) == 17 && WordCount(kQuery11) == 21 &&
              WordCount(kUpdateBs) == 4 && WordCount(kQuery14) == 4 &&
              WordCount(kDestroyInstance) == 2);
static_assert(WordCount(kCreateInstance511) == 10 && WordCount(kInitVpu511) == 12 &&
              WordCount(kWakeupVpu511) == 11 && WordCount(kSetFb511) == 59 &&
              WordCount(kDecPic511) == 18 && WordCount(kQuery51) == 14);

} // namespace cmd_layer::tide5
