// Register programs of the two TIDE6 encoder cores. TIDE677 extends several
// TIDE627 programs; the shared parts are spelled once here.
#pragma once

#include "register_table.h"

namespace cmd_layer::tide6 {

// Register 0x318 is written twice, from words 7 and 8.
#define TIDE6_SET_PARAM_COMMON                                                                     \
  W(0x204), W(0x300, 0x318), W(0x318, 0x364), W(0x36C, 0x370), WP(0x374, 0x378), W(0x380, 0x3AC),  \
      W(0x3D0, 0x4BC), W(0x4C4, 0x4D0), W(0x4D8, 0x4E0)
// Words 0 to 7 of both cores' programs. The list ends without a comma, so a core can append rows
// after it and the shared words keep their places.
#define TIDE6_INIT_SEQ_COMMON                                                                      \
  W(0x204), WP(0x300, 0x304), W(0x308), W(0x314), WP(0x320), W(0x324, 0x328)
// Nine words: of the run from 0x310 to 0x498 in the full TIDE627 program only 0x310 to 0x320
// remain, 0x4A0 is added, and nothing is read back.
#define TIDE6_SET_FB_SHORT_COMMON W(0x204), W(0x300, 0x304), W(0x310, 0x320), W(0x4A0)

// A range includes both ends and takes one word per four bytes, so W(0x330, 0x334) is two words.
// Here 14 written words and three read ones make 17.
inline constexpr RegisterRange kCreateInstance627[] = {
    WP(0x300), W(0x304),  W(0x310), WP(0x318), W(0x31C), W(0x330, 0x334), WP(0x348), W(0x34C),
    WP(0x358), WP(0x364), W(0x368), WP(0x36C), W(0x370), R(0x208, 0x20C), R(0x220)};
inline constexpr RegisterRange kSetParam627[] = {TIDE6_SET_PARAM_COMMON};
inline constexpr RegisterRange kInitSeq627[] = {TIDE6_INIT_SEQ_COMMON};
// Word 0 goes to 0x204, words 1 to 4 to 0x300 up to 0x30C, and words 5 to 103 to 0x310 up to
// 0x498. Then 0x4DC is word 104 and the two reads are words 105 and 106.
inline constexpr RegisterRange kSetFb627[] = {W(0x204), W(0x300, 0x30C), WP(0x310, 0x498),
                                              WP(0x4DC), R(0x208, 0x20C)};
inline constexpr RegisterRange kSetFbShort627[] = {TIDE6_SET_FB_SHORT_COMMON};
inline constexpr RegisterRange kEncPic627[] = {
    W(0x300, 0x310), W(0x318, 0x320), WP(0x324), W(0x32C),  WP(0x330, 0x338), W(0x33C, 0x340),
    W(0x348, 0x354), WP(0x358),       W(0x35C),  WP(0x360), W(0x364, 0x394),  W(0x3F8)};
// Rows stand in word order, not address order: 0x448 is word 50 and 0x23C follows as word 51.
// Sorting them would change which word holds which register.
inline constexpr RegisterRange kQueryEncGetResult627[] = {
    R(0x300, 0x358), R(0x360, 0x380), R(0x3A8, 0x3D4), R(0x3E8, 0x3F4), R(0x400, 0x404),
    R(0x448),        R(0x23C, 0x260), R(0x288),        R(0x208, 0x20C)};
inline constexpr RegisterRange kQueryWrite[] = {WP(0x300, 0x57C)};
inline constexpr RegisterRange kQueryRead627[] = {R(0x300, 0x328)};
inline constexpr RegisterRange kInitVpu627[] = {WP(0x210), W(0x214, 0x218), WP(0x21C),
                                                W(0x220),  WP(0x224),       W(0x228, 0x22C)};
inline constexpr RegisterRange kDestroyInstance[] = {R(0x208, 0x20C)};

// As long as the TIDE627 program but not laid out alike: without 0x318, the words for 0x31C to
// 0x370 sit one place earlier, and 0x3A0 takes word 13.
inline constexpr RegisterRange kCreateInstance677[] = {
    WP(0x300), W(0x304), W(0x310),  W(0x31C), W(0x330, 0x334), WP(0x348),       W(0x34C), WP(0x358),
    WP(0x364), W(0x368), WP(0x36C), W(0x370), W(0x3A0),        R(0x208, 0x20C), R(0x220)};
// 0x4F8 is word 111 and 0x4E8 word 112, so the descending order must stay.
inline constexpr RegisterRange kSetParam677[] = {TIDE6_SET_PARAM_COMMON, W(0x4F8), W(0x4E8)};
inline constexpr RegisterRange kInitSeq677[] = {TIDE6_INIT_SEQ_COMMON, WP(0x334)};
inline constexpr RegisterRange kSetFb677[] = {W(0x204),        W(0x300, 0x48C), WP(0x490),
                                              W(0x494, 0x498), W(0x4DC),        WP(0x4F0, 0x56C),
                                              R(0x208, 0x20C)};
inline constexpr RegisterRange kSetFbShort677[] = {TIDE6_SET_FB_SHORT_COMMON, WP(0x4F0, 0x4F4)};
// Without 0x308, register 0x30C is word 2 here but word 3 on TIDE627, so picture words cannot be
// copied between the cores by index.
inline constexpr RegisterRange kEncPic677[] = {
    W(0x300, 0x304),  W(0x30C, 0x310), W(0x318, 0x320), WP(0x324), W(0x32C),
    WP(0x330, 0x338), W(0x33C, 0x340), W(0x348, 0x354), WP(0x358), W(0x35C),
    WP(0x360),        W(0x364, 0x3A8), W(0x448, 0x44C)};
inline constexpr RegisterRange kQueryEncGetResult677[] = {
    W(0x204),         R(0x300, 0x358), R(0x360, 0x380), R(0x3A8, 0x3D4), R(0x3E8),
    WP(0x3EC, 0x3F4), R(0x3F8, 0x3FC), R(0x404),        R(0x420),        R(0x448, 0x450)};

#undef TIDE6_SET_PARAM_COMMON
#undef TIDE6_INIT_SEQ_COMMON
#undef TIDE6_SET_FB_SHORT_COMMON

// The counts for set-param, picture, encode-result and full frame-buffer programs must equal the
// array sizes in tide6_registers.h. A changed range needs both updated, and a changed shared macro
// alters the TIDE677 counts too.
static_assert(WordCount(kCreateInstance627) == 17 && WordCount(kSetParam627) == 111 &&
              WordCount(kInitSeq627) == 8 && WordCount(kSetFb627) == 107 &&
              WordCount(kSetFbShort627) == 9 && WordCount(kEncPic627) == 36 &&
              WordCount(kQueryEncGetResult627) == 64 && WordCount(kQueryWrite) == 160 &&
              WordCount(kQueryRead627) == 11 && WordCount(kInitVpu627) == 8 &&
              WordCount(kDestroyInstance) == 2);
static_assert(WordCount(kCreateInstance677) == 17 && WordCount(kSetParam677) == 113 &&
              WordCount(kInitSeq677) == 9 && WordCount(kSetFb677) == 139 &&
              WordCount(kSetFbShort677) == 11 && WordCount(kEncPic677) == 41 &&
              WordCount(kQueryEncGetResult677) == 56);

} // namespace cmd_layer::tide6
