/*
 * Holds the tables of video core commands, with the register layout belonging to each, and two
 * helpers that build input for sending them. A layout is text: runs of entry indices, the offsets
 * they map to, and R or W for the direction, some with a further P. HardwareCores groups its rows
 * by core together with that core's send function, while IpcModelCommands is a flat list. Info
 * combines a core with a command into a message header, and DistinctParams makes a parameter array
 * of a given length. Layouts that several rows share are macros, so that rows can extend them by
 * literal concatenation.
 */
#include "command_cases.h"

namespace mivo_test {

// Covers entries 0 to 52 only; the rows using it append the rest. Row 5 adds [53] to [55] for a
// count of 56, and row 49 adds [53] to [58] for 59. A new run starts wherever the offset does not
// advance by 4, so entries 6 and 7 both sit at 0x13C but belong to different runs. The literals
// are joined as they stand, so a space at a break is part of the text.
#define TIDE517_SET_FB_UP_TO_52                                                                       \
  "[0] 0x104 W · [1-3] 0x118-0x120 W · [4-6] 0x134-0x13C W P · [7-11] 0x13C-0x14C W P · [12-16] " \
  "0x14C-0x15C W "                                                                                    \
  "P · [17-21] 0x15C-0x16C W P · [22-26] 0x16C-0x17C W P · [27-31] 0x17C-0x18C W P · [32-36] "    \
  "0x18C-0x19C W P "                                                                                  \
  "· [37-41] 0x19C-0x1AC W P · [42-52] 0x1AC-0x1D4 W P"
// Serves both the init and the wakeup row of TIDE517, so an edit changes both. The offsets from
// 0x110 to 0x12C have no gap, yet they form six runs, because a change in the P mark also starts a
// new one.
#define TIDE517_INIT_VPU                                                                            \
  "[0] 0x110 W P · [1-2] 0x114-0x118 W · [3] 0x11C W P · [4] 0x120 W · [5] 0x124 W P · [6-7] " \
  "0x128-0x12C W · "                                                                               \
  "[8-9] 0x108-0x10C R"
// Runs follow the entry index, not the offset: entry 4 is at 0x138 and entry 5 goes back to 0x12C.
// Sorting them by offset would change the meaning.
#define TIDE5_INIT_SEQ                                                                                  \
  "[0] 0x104 W · [1-2] 0x118-0x11C W P · [3] 0x120 W · [4] 0x138 W P · [5] 0x12C W · [6] 0x170 W " \
  "P · [7-8] "                                                                                         \
  "0x174-0x178 W"
// One offset can serve both directions: entry 3 writes 0x11C and entry 4 reads it. The run [4-37]
// has 34 entries, matching 0x11C to 0x1A0 in steps of 4.
#define TIDE5_QUERY_GET_RESULT                                                                     \
  "[0] 0x104 W · [1] 0x114 W P · [2-3] 0x118-0x11C W · [4-37] 0x11C-0x1A0 R · [38-49] "        \
  "0x1B0-0x1DC R · [50-51] "                                                                      \
  "0x108-0x10C R"
// Shared by row 9 of TIDE517 and row 53 of TIDE511.
#define TIDE5_QUERY_9 "[0] 0x104 W · [1-2] 0x118-0x11C W · [3] 0x17C R · [4-5] 0x108-0x10C R"
// Rows 14, 15 and 54 all use this text, so rows 14 and 15 of TIDE517 differ in nothing but their
// number.
#define TIDE5_QUERY_14 "[0] 0x104 W · [1] 0x11C R · [2-3] 0x108-0x10C R"
#define TIDE5_UPDATE_BS "[0] 0x11C W P · [1] 0x120 W · [2-3] 0x108-0x10C R"
// The same two reads close many of the longer TIDE5 layouts; the TIDE6 counterpart is at
// 0x208-0x20C.
#define TIDE5_DESTROY "[0-1] 0x108-0x10C R"

// Entries 0 to 110, so TIDE627 uses it unchanged with a count of 111. TIDE677 appends [111] at
// 0x4F8 and [112] at 0x4E8 for 113. Changing the number of entries here means changing both counts
// and the appended indices.
#define TIDE6_SET_PARAM                                                                             \
  "[0] 0x204 W · [1-7] 0x300-0x318 W · [8-27] 0x318-0x364 W · [28-29] 0x36C-0x370 W · [30-31] " \
  "0x374-0x378 W P "                                                                                \
  "· [32-43] 0x380-0x3AC W · [44-103] 0x3D0-0x4BC W · [104-107] 0x4C4-0x4D0 W · [108-110] "     \
  "0x4D8-0x4E0 W"
// Ends at entry 7, a count of 8 for TIDE627; TIDE677 continues with [8] for a count of 9.
#define TIDE6_INIT_SEQ                                                                             \
  "[0] 0x204 W · [1-2] 0x300-0x304 W P · [3] 0x308 W · [4] 0x314 W · [5] 0x320 W P · [6-7] "  \
  "0x324-0x328 W"
// The smaller of the two VPU_CMD_SET_FB layouts on both TIDE6 cores: 9 entries in row 23, and 11
// in row 64, which appends [9-10].
#define TIDE6_SET_FB_SHORT "[0] 0x204 W · [1-2] 0x300-0x304 W · [3-7] 0x310-0x320 W · [8] 0x4A0 W"
// A single run of 160 entries: the last offset is 0x300 + 159 * 4 = 0x57C.
#define TIDE6_QUERY_WRITE "[0-159] 0x300-0x57C W P"
#define TIDE6_DESTROY "[0-1] 0x208-0x20C R"

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference, and a call during another file's static initialisation still finds it complete.
const std::vector<CoreCase> &HardwareCores() {
  // A command row holds a number, the command, the entry count and the layout. The number is
  // unique across both tables and is needed because a command can recur: TIDE517 has seven
  // VPU_CMD_QUERY rows. The count equals the last index plus one, and a count of 0 goes with the
  // text "none". Several entries may use one offset, as in row 41, where entries 19, 20 and 21 all
  // read 0x1D0.
  static const std::vector<CoreCase> cores = {
      {"TIDE517",
       PRODUCT_CODE_TIDE517,
       2,
       5,
       Tide5Send,
       false,
       {
           {0, VPU_CMD_CREATE_INSTANCE, 12,
            "[0] 0x114 W P · [1] 0x118 W · [2] 0x11C W P · [3-4] 0x120-0x124 W · [5] 0x138 W P · "
            "[6] 0x13C W · [7] "
            "0x110 W · [8] 0x144 W · [9] 0x194 W · [10-11] 0x108-0x10C R"},
           {1, VPU_CMD_INIT_SEQ, 9, TIDE5_INIT_SEQ},
           {2, VPU_CMD_INIT_VPU, 10, TIDE517_INIT_VPU},
           {3, VPU_CMD_WAKEUP_VPU, 10, TIDE517_INIT_VPU},
           {4, VPU_CMD_SET_FB, 14,
            "[0] 0x104 W · [1-3] 0x118-0x120 W · [4-11] 0x134-0x150 W P · [12-13] 0x108-0x10C R"},
           {5, VPU_CMD_SET_FB, 56,
            TIDE517_SET_FB_UP_TO_52 " · [53] 0x1D8 W · [54-55] 0x108-0x10C R"},
           {6, VPU_CMD_PIC, 24,
            "[0] 0x104 W · [1-2] 0x118-0x11C W P · [3-8] 0x120-0x134 W · [9-10] 0x150-0x154 W · "
            "[11-13] "
            "0x1C0-0x1C8 W · [14] 0x194 W · [15] 0x138 W P · [16-17] 0x13C-0x140 W · [18-20] "
            "0x158-0x160 W P · [21] "
            "0x170 W P · [22-23] 0x174-0x178 W"},
           {7, VPU_CMD_QUERY, 12, "[0] 0x104 W · [1-11] 0x118-0x140 R"},
           {8, VPU_CMD_QUERY, 52, TIDE5_QUERY_GET_RESULT},
           {9, VPU_CMD_QUERY, 6, TIDE5_QUERY_9},
           {10, VPU_CMD_QUERY, 17,
            "[0] 0x104 W · [1-13] 0x118-0x148 R · [14] 0x14C W · [15-16] 0x108-0x10C R"},
           {11, VPU_CMD_QUERY, 21, "[0] 0x104 W · [1-18] 0x118-0x15C R · [19-20] 0x108-0x10C R"},
           {12, VPU_CMD_UPDATE_BS, 4, TIDE5_UPDATE_BS},
           {14, VPU_CMD_QUERY, 4, TIDE5_QUERY_14},
           {15, VPU_CMD_QUERY, 4, TIDE5_QUERY_14},
           {16, VPU_CMD_DESTROY_INSTANCE, 2, TIDE5_DESTROY},
           {17, VPU_CMD_FLUSH_INSTANCE, 0, "none"},
           {18, VPU_CMD_SLEEP_VPU, 0, "none"},
       }},
      {"TIDE511",
       PRODUCT_CODE_TIDE511,
       0,
       9,
       Tide5Send,
       false,
       {
           {45, VPU_CMD_CREATE_INSTANCE, 10,
            "[0] 0x114 W P · [1] 0x118 W · [2] 0x11C W P · [3-4] 0x120-0x124 W · [5] 0x138 W P · "
            "[6] 0x13C W · [7] "
            "0x194 W · [8-9] 0x108-0x10C R"},
           {46, VPU_CMD_INIT_SEQ, 9, TIDE5_INIT_SEQ},
           {47, VPU_CMD_INIT_VPU, 12,
            "[0] 0x110 W P · [1-2] 0x114-0x118 W · [3] 0x11C W P · [4] 0x120 W · [5] 0x124 W P · "
            "[6-8] 0x128-0x130 "
            "W · [9] 0x17C W · [10-11] 0x108-0x10C R"},
           {48, VPU_CMD_WAKEUP_VPU, 11,
            "[0] 0x110 W P · [1-2] 0x114-0x118 W · [3] 0x11C W P · [4] 0x120 W · [5] 0x124 W P · "
            "[6-8] 0x128-0x130 "
            "W · [9-10] 0x108-0x10C R"},
           {49, VPU_CMD_SET_FB, 59,
            TIDE517_SET_FB_UP_TO_52 " · [53-56] 0x1D8-0x1E4 W · [57-58] 0x108-0x10C R"},
           {50, VPU_CMD_PIC, 18,
            "[0] 0x104 W · [1-2] 0x118-0x11C W P · [3-8] 0x120-0x134 W · [9-10] 0x150-0x154 W · "
            "[11-13] "
            "0x158-0x160 W P · [14] 0x164 W · [15] 0x168 W P · [16] 0x180 W · [17] 0x194 W"},
           {51, VPU_CMD_QUERY, 14, "[0] 0x104 W · [1-11] 0x118-0x140 R · [12-13] 0x108-0x10C R"},
           {52, VPU_CMD_QUERY, 52, TIDE5_QUERY_GET_RESULT},
           {53, VPU_CMD_QUERY, 6, TIDE5_QUERY_9},
           {54, VPU_CMD_QUERY, 4, TIDE5_QUERY_14},
           {55, VPU_CMD_UPDATE_BS, 4, TIDE5_UPDATE_BS},
           {56, VPU_CMD_DESTROY_INSTANCE, 2, TIDE5_DESTROY},
           {57, VPU_CMD_FLUSH_INSTANCE, 0, "none"},
           {58, VPU_CMD_SLEEP_VPU, 0, "none"},
       }},
      {"TIDE627",
       PRODUCT_CODE_TIDE627,
       3,
       7,
       Tide627Send,
       false,
       {
           {19, VPU_CMD_CREATE_INSTANCE, 17,
            "[0] 0x300 W P · [1] 0x304 W · [2] 0x310 W · [3] 0x318 W P · [4] 0x31C W · [5-6] "
            "0x330-0x334 W · [7] "
            "0x348 W P · [8] 0x34C W · [9] 0x358 W P · [10] 0x364 W P · [11] 0x368 W · [12] 0x36C "
            "W P · [13] 0x370 "
            "W · [14-15] 0x208-0x20C R · [16] 0x220 R"},
           {20, VPU_CMD_SET_PARAM, 111, TIDE6_SET_PARAM},
           {21, VPU_CMD_INIT_SEQ, 8, TIDE6_INIT_SEQ},
           {22, VPU_CMD_SET_FB, 107,
            "[0] 0x204 W · [1-4] 0x300-0x30C W · [5-103] 0x310-0x498 W P · [104] 0x4DC W P · "
            "[105-106] 0x208-0x20C "
            "R"},
           {23, VPU_CMD_SET_FB, 9, TIDE6_SET_FB_SHORT},
           {24, VPU_CMD_PIC, 36,
            "[0-4] 0x300-0x310 W · [5-7] 0x318-0x320 W · [8] 0x324 W P · [9] 0x32C W · [10-12] "
            "0x330-0x338 W P · "
            "[13-14] 0x33C-0x340 W · [15-18] 0x348-0x354 W · [19] 0x358 W P · [20] 0x35C W · [21] "
            "0x360 W P · "
            "[22-34] 0x364-0x394 W · [35] 0x3F8 W"},
           {25, VPU_CMD_NONE, 64,
            "[0-22] 0x300-0x358 R · [23-31] 0x360-0x380 R · [32-43] 0x3A8-0x3D4 R · [44-47] "
            "0x3E8-0x3F4 R · [48-49] "
            "0x400-0x404 R · [50] 0x448 R · [51-60] 0x23C-0x260 R · [61] 0x288 R · [62-63] "
            "0x208-0x20C R"},
           {26, VPU_CMD_QUERY, 160, TIDE6_QUERY_WRITE},
           {27, VPU_CMD_QUERY, 11, "[0-10] 0x300-0x328 R"},
           {28, VPU_CMD_INIT_VPU, 8,
            "[0] 0x210 W P · [1-2] 0x214-0x218 W · [3] 0x21C W P · [4] 0x220 W · [5] 0x224 W P · "
            "[6-7] 0x228-0x22C "
            "W"},
           {29, VPU_CMD_DESTROY_INSTANCE, 2, TIDE6_DESTROY},
       }},
      {"TIDE677",
       PRODUCT_CODE_TIDE677,
       27,
       31,
       Tide677Send,
       false,
       {
           {60, VPU_CMD_CREATE_INSTANCE, 17,
            "[0] 0x300 W P · [1] 0x304 W · [2] 0x310 W · [3] 0x31C W · [4-5] 0x330-0x334 W · [6] "
            "0x348 W P · [7] "
            "0x34C W · [8] 0x358 W P · [9] 0x364 W P · [10] 0x368 W · [11] 0x36C W P · [12] 0x370 "
            "W · [13] 0x3A0 W "
            "· [14-15] 0x208-0x20C R · [16] 0x220 R"},
           {61, VPU_CMD_SET_PARAM, 113, TIDE6_SET_PARAM " · [111] 0x4F8 W · [112] 0x4E8 W"},
           {62, VPU_CMD_INIT_SEQ, 9, TIDE6_INIT_SEQ " · [8] 0x334 W P"},
           {63, VPU_CMD_SET_FB, 139,
            "[0] 0x204 W · [1-100] 0x300-0x48C W · [101] 0x490 W P · [102-103] 0x494-0x498 W · "
            "[104] 0x4DC W · "
            "[105-136] 0x4F0-0x56C W P · [137-138] 0x208-0x20C R"},
           {64, VPU_CMD_SET_FB, 11, TIDE6_SET_FB_SHORT " · [9-10] 0x4F0-0x4F4 W P"},
           {67, VPU_CMD_PIC, 41,
            "[0-1] 0x300-0x304 W · [2-3] 0x30C-0x310 W · [4-6] 0x318-0x320 W · [7] 0x324 W P · [8] "
            "0x32C W · [9-11] "
            "0x330-0x338 W P · [12-13] 0x33C-0x340 W · [14-17] 0x348-0x354 W · [18] 0x358 W P · "
            "[19] 0x35C W · "
            "[20] 0x360 W P · [21-38] 0x364-0x3A8 W · [39-40] 0x448-0x44C W"},
           {69, VPU_CMD_QUERY, 56,
            "[0] 0x204 W · [1-23] 0x300-0x358 R · [24-32] 0x360-0x380 R · [33-44] 0x3A8-0x3D4 R · "
            "[45] 0x3E8 R · "
            "[46-48] 0x3EC-0x3F4 W P · [49-50] 0x3F8-0x3FC R · [51] 0x404 R · [52] 0x420 R · "
            "[53-55] 0x448-0x450 R"},
           {72, VPU_CMD_QUERY, 160, TIDE6_QUERY_WRITE},
           {74, VPU_CMD_DESTROY_INSTANCE, 2, TIDE6_DESTROY},
       }},
      {"CALA955",
       PRODUCT_CODE_CALA955,
       55,
       2,
       Cala955Send,
       true,
       {
           {34, CALA955_CMD_SEQ_INIT, 15,
            "[0] 0x180 W P · [1-2] 0x184-0x188 W · [3] 0x194 W · [4-5] 0x19C-0x1A0 W · [6] 0x1AC W "
            "P · [7] 0x1B0 W "
            "· [8] 0x104 W P · [9-10] 0x120-0x124 W P · [11] 0x10C W · [12] 0x114 W · [13] 0x110 W "
            "· [14] 0x150 W"},
           {35, CALA955_CMD_SEQ_END, 2, "[0] 0x1C0 R · [1] 0x104 W P"},
           {36, CALA955_CMD_SET_FRAME_BUF, 18,
            "[0-1] 0x180-0x184 W · [2] 0x188 W P · [3] 0x18C W · [4-9] 0x190-0x1A4 W P · [10-11] "
            "0x1A8-0x1AC W · "
            "[12] 0x1B0 W P · [13-14] 0x1B8-0x1BC W · [15] 0x1C0 R · [16] 0x104 W P · [17] 0x110 "
            "W"},
           {37, CALA955_CMD_DEC_PARAM_SET, 3, "[0-1] 0x180-0x184 W · [2] 0x104 W P"},
           {38, CALA955_CMD_BUF_FLUSH, 2, "[0] 0x1C0 R · [1] 0x104 W P"},
           {39, CALA955_CMD_GET_INFO, 3, "[0] 0x1C0 WR · [1] 0x1C4 R · [2] 0x104 W P"},
           {40, CALA955_CMD_PIC_RUN, 21,
            "[0-1] 0x180-0x184 W · [2-4] 0x188-0x190 W P · [5-6] 0x194-0x198 W · [7] 0x1AC W P · "
            "[8-10] "
            "0x1B0-0x1B8 W · [11-13] 0x1E8-0x1F0 W P · [14] 0x104 W P · [15-16] 0x120-0x124 W P · "
            "[17] 0x10C W · "
            "[18] 0x114 W · [19] 0x110 W · [20] 0x140 W"},
           {41, CALA955_CMD_NONE, 38,
            "[0-1] 0x180-0x184 R · [2] 0x19C R · [3-4] 0x19C-0x1A0 R · [5-6] 0x1A0-0x1A4 R · "
            "[7-10] 0x1A4-0x1B0 R · "
            "[11-19] 0x1B0-0x1D0 R · [20] 0x1D0 R · [21] 0x1D0 R · [22-24] 0x1D8-0x1E0 R · [25-26] "
            "0x1E0-0x1E4 R · "
            "[27-28] 0x1E4-0x1E8 R · [29] 0x1E8 R · [30-31] 0x1E8-0x1EC R · [32-33] 0x1EC-0x1F0 R "
            "· [34-36] "
            "0x1F0-0x1F8 R · [37] 0x150 R"},
           {42, CALA955_CMD_NONE, 19,
            "[0-1] 0x180-0x184 R · [2] 0x18C R · [3] 0x1A8 R · [4-5] 0x1B4-0x1B8 R · [6-11] "
            "0x1C0-0x1D4 R · [12-18] "
            "0x1D4-0x1EC R"},
           {43, CALA955_CMD_NONE, 1, "[0] 0x018 R"},
           {44, CALA955_CMD_NONE, 1, "[0] 0x150 W"},
       }},
  };
  return cores;
}

// These rows carry no core data, and their offsets begin at 0x100. The 0 or 1 after the command
// goes with the direction of the layout: 1 for the two query rows, which are all R, and 0 for the
// rows that are all W. The entry count follows it, again the last index plus one.
const std::vector<IpcModelCase> &IpcModelCommands() {
  static const std::vector<IpcModelCase> commands = {
      {30, VPU_CMD_CREATE_INSTANCE, 0, 2, "[0-1] 0x100-0x104 W"},
      {31, VPU_CMD_SET_PARAM, 0, 25, "[0-6] 0x100-0x118 W · [7-24] 0x120-0x164 W"},
      {32, VPU_CMD_QUERY, 1, 5, "[0-4] 0x100-0x110 R"},
      {33, VPU_CMD_PIC, 0, 26,
       "[0-11] 0x100-0x12C W · [12-23] 0x158-0x184 W · [24-25] 0x18C-0x190 W"},
      {59, VPU_CMD_QUERY, 1, 7, "[0-6] 0x100-0x118 R"},
  };
  return commands;
}

// Only the command varies between messages for one core; the other three values come from its
// table entry.
cmd_layer_info_msg Info(const CoreCase &core, uint32_t cmd_type) {
  // The values are assigned by position, so their order has to follow the members of
  // cmd_layer_info_msg.
  return {cmd_type, core.codec_type, core.instance_index, core.product_code};
}

// Gives each entry its own value, so that a parameter ending up in the wrong place can be
// recognised by what it holds. A count of 0, as in the flush and sleep rows, gives an empty
// vector.
std::vector<uint32_t> DistinctParams(uint32_t count) {
  std::vector<uint32_t> params(count);
  // The index goes into the two lowest bytes under a fixed top byte, so even entry 0 is non-zero.
  // Entry 1 becomes 0x5A000101, and entry 159, the last of the longest layout, becomes 0x5A009F9F.
  // Up to index 255 the two copies stay in separate bytes.
  for (uint32_t k = 0; k < count; ++k)
    params[k] = 0x5A000000 | (k << 8) | k;
  return params;
}

} // namespace mivo_test
