/*
 * Checks how the option string and the flags of an OpenCL build request become compile settings.
 * Each test fills an OCLBuildRequest, has OCLOptions::parse read it, and compares the settings,
 * the options left over for clang and the messages. The request is output as well as input, since
 * parse stores the memory transfer flags back into it. The large table covers one call per row,
 * including malformed options, while the smaller tests cover request defaults, numeric values and
 * the work-group rule.
 */
#include "api/ocl/OCLOptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace pxc::ocl;

namespace {

// One call of parse and its whole expected outcome. The expected Error flag has no field: it is
// derived from Messages, so a row with a message also expects an error.
struct OptionCase {
  const char *Options; // null: no option string
  // Compared exactly, spaces included: the options parse did not take, with a space before and
  // after when there are any.
  const char *Remaining;
  const char *Messages;
  // Major times 100 plus minor times 10, so CL1.1 is 110; 120 stands when the string gives no
  // usable version.
  uint32_t Version;
  InputLanguage Language;
  int HeaderMode;
  // Expected value of the request's memoryTransferFlags after the call. The rows add up bit by
  // bit: "atomic" alone leaves 4 and "atomic,st" gives 20, so "st" adds 16; a persistence of 3 is
  // stored from bit 5 up, as 96.
  uint32_t TransferFlags;
};

constexpr auto CL = InputLanguage::OpenCLC;
constexpr auto SPIR = InputLanguage::SPIR;
constexpr auto SPIRV = InputLanguage::SPIRV;

// A bad value of -cl-std, -spir-std or -x gives a message and the option stays in Remaining,
// whereas the -dma, register, unroll and alignment options are removed even when their value is
// bad. The version also matters for other options: -cl-uniform-work-group-size stays for 1.2 but
// is taken for 2.0. In a list such as "atomic,xx" the good part before the bad one still counts,
// which leaves 4. Changing the wording or spacing of a message breaks rows here, because the text
// is compared whole.
const OptionCase Cases[] = {
    {nullptr, "", "", 120, CL, 2, 0},
    {"", "", "", 120, CL, 2, 0},
    {" \t ", "", "", 120, CL, 2, 0},
    {"-cl-std=CL1.0", "", "", 100, CL, 1, 0},
    {"-cl-std=CL1.1", "", "", 110, CL, 1, 0},
    {"-cl-std=CL1.2 -cl-uniform-work-group-size", " -cl-uniform-work-group-size ", "", 120, CL, 2,
     0},
    {"-cl-std=CL2.0 -cl-uniform-work-group-size", "", "", 200, CL, 2, 0},
    {"-cl-std=CL3.0", "", "", 300, CL, 2, 0},
    {"-cl-std=CL1.3", " -cl-std=CL1.3 ", "Invalid argument for -cl-std: 'CL1.3'.\n", 120, CL, 2, 0},
    {"-cl-std=", " -cl-std= ", "Argument required for -cl-std.\n", 120, CL, 2, 0},
    // First occurrence only.
    {"-cl-std=CL2.0 -cl-std=CL1.1", " -cl-std=CL1.1 ", "", 200, CL, 2, 0},
    {"-create-library -g -cl-kernel-arg-info -cl-arm-non-uniform-work-group-size", "", "", 120, CL,
     2, 0},
    {"-spir-std=1.2 -x spir", "", "", 120, SPIR, 2, 0},
    {"-spir-std=2.0", " -spir-std=2.0 ", "Invalid argument for -spir-std: '2.0'.\n", 120, CL, 2, 0},
    {"-spir-std=", " -spir-std= ", "Argument required for -spir-std.\n", 120, CL, 2, 0},
    {"-cl-denorms-are-zero", "  -fdenormal-fp-math-f32=preserve-sign ", "", 120, CL, 2, 0},
    {"-x spir -foo", " -foo ", "", 120, SPIR, 2, 0},
    {"-x spirv -foo", " -foo ", "", 120, SPIRV, 2, 0},
    {"-x   cl", "", "", 120, CL, 2, 0},
    {"-x", " -x ", "Argument required for -x.\n", 120, CL, 2, 0},
    {"-x c++", " -x c++ ", "Invalid argument for -x: 'c++'.\n", 120, CL, 2, 0},
    {"-dma-coherence=slc -dma-policy=bypass", "", "", 120, CL, 2, 3},
    {"-dma-policy=x", "",
     "Invalid value of -dma-policy='x'. Usage: -dma-policy=<bypass/new_alloc>.\n", 120, CL, 2, 0},
    {"-dma-coherence=", "",
     "Argument required for  -dma-coherence= .\n"
     "Invalid value of -dma-coherence=''. Usage: -dma-coherence=<slc/mcu>.\n",
     120, CL, 2, 0},
    {"-dma-target=atomic,st", "", "", 120, CL, 2, 20},
    {"-dma-target=atomic,xx", "",
     "Invalid value of -dma-target='atomic,xx'. Usage: -dma-target=<atomic,ld,st>.\n", 120, CL, 2,
     4},
    {"-dma-persistence=3", "", "", 120, CL, 2, 3 << 5},
    {"-dma-persistence=x3", "", "Argument required for  -dma-persistence= .\n", 120, CL, 2, 0},
    {"-num-temp-regs", "", "Argument required for  -num-temp-regs  .\n", 120, CL, 2, 0},
    {"-num-temp-regs 99999999999", "", "Argument required for  -num-temp-regs  .\n", 120, CL, 2, 0},
    // Counts, sizes and levels are never negative.
    {"-num-temp-regs -5", "", "Argument required for  -num-temp-regs  .\n", 120, CL, 2, 0},
    {"-num-shared-regs -4 -unroll-threshold -1", "",
     "Argument required for  -num-shared-regs  .\nArgument required for  -unroll-threshold  .\n",
     120, CL, 2, 0},
    {"-dma-persistence=-1", "", "Argument required for  -dma-persistence= .\n", 120, CL, 2, 0},
    {"-lm-alignment-dwords=-4", "", "Argument required for  -lm-alignment-dwords= .\n", 120, CL, 2,
     0},
    // Our own flags, repeated, are all taken: none reaches clang.
    {"-create-library -g -create-library -g -cl-opt-disable -cl-opt-disable", "", "", 120, CL, 2,
     0},
    {"-unroll-threshold 1e3 -lm-alignment-dwords=", "",
     "Argument required for  -unroll-threshold  .\n"
     "Argument required for  -lm-alignment-dwords= .\n",
     120, CL, 2, 0},
    // Several messages in one call.
    {"-cl-std=CL9 -x foo -dma-policy=x", " -cl-std=CL9 -x foo ",
     "Invalid argument for -cl-std: 'CL9'.\n"
     "Invalid argument for -x: 'foo'.\n"
     "Invalid value of -dma-policy='x'. Usage: -dma-policy=<bypass/new_alloc>.\n",
     120, CL, 2, 0},
    // The floating-point options stay for clang in an OpenCL C compile.
    {"-cl-mad-enable -cl-fast-relaxed-math", " -cl-mad-enable -cl-fast-relaxed-math ", "", 120, CL,
     2, 0},
    {"-x spir -cl-mad-enable -cl-fast-relaxed-math", "", "", 120, SPIR, 2, 0},
    {"-cl-opt-disable -debug-lines-only -DN=4", " -DN=4 ", "", 120, CL, 2, 0},
};

TEST(OCLOptions, Table) {
  for (const OptionCase &C : Cases) {
    // A std::string must not be made from a null pointer, and the first row has one.
    const std::string Name = C.Options ? C.Options : "(null)";
    OCLBuildRequest Request = {};
    Request.options = C.Options;
    OCLOptions O;
    // The request is not const for parse: the transfer flags checked at the end of the loop are
    // read back from it.
    O.parse(Request);
    EXPECT_EQ(O.Remaining, C.Remaining) << Name;
    EXPECT_EQ(O.Messages, C.Messages) << Name;
    EXPECT_EQ(O.Error, std::strlen(C.Messages) != 0) << Name;
    EXPECT_EQ(O.CLVersion.value(), C.Version) << Name;
    EXPECT_EQ(O.Language, C.Language) << Name;
    EXPECT_EQ(O.HeaderMode, C.HeaderMode) << Name;
    EXPECT_EQ(Request.memoryTransferFlags, C.TransferFlags) << Name;
  }
}

// The first half gives no option string, so each setting has to come from the request's defaults
// and flags. The second half gives the options and leaves the request otherwise zero.
TEST(OCLOptions, Values) {
  OCLBuildRequest Request = {};
  Request.defaultSharedRegisters = 7;
  Request.defaultTempRegisters = 9;
  Request.flags0 = OCL_FLAGS0_DEBUG_ALT;
  Request.flags1 = OCL_FLAGS1_NON_UNIFORM_WORK_GROUPS | OCL_FLAGS1_OPT_DISABLED;
  Request.flags2 = OCL_FLAGS2_FP64;
  Request.memoryTransferFlags = 0x100;
  OCLOptions O;
  O.parse(Request);
  EXPECT_TRUE(O.Debug);
  // With no version given 1.2 applies, for which work-groups are otherwise uniform; the flag in
  // flags1 is what turns this off.
  EXPECT_FALSE(O.UniformWorkGroupSize);
  EXPECT_TRUE(O.OptDisabled);
  EXPECT_TRUE(O.FP64);
  EXPECT_EQ(O.SharedRegisters, 7u);
  EXPECT_EQ(O.TempRegisters, 9u);
  EXPECT_EQ(O.LocalMemoryAlignment, 1);
  EXPECT_TRUE(O.MadEnabled);
  // No -dma option was given, so the bits the caller had set must survive the call.
  EXPECT_EQ(Request.memoryTransferFlags, 0x100u);

  // Clears the flags and defaults of the first half, so the values below can only come from the
  // string.
  Request = {};
  Request.options = "-num-temp-regs 32 -num-shared-regs 4 -unroll-threshold 8 "
                    "-lm-alignment-dwords=4 -create-library -cl-finite-math-only "
                    "-cl-unsafe-math-optimizations -spir-std=1.1";
  OCLOptions P;
  P.parse(Request);
  // The two math options set fields and also stay for clang; the others are taken out of the
  // string.
  EXPECT_EQ(P.Remaining, " -cl-finite-math-only -cl-unsafe-math-optimizations ");
  EXPECT_EQ(P.TempRegisters, 32u);
  EXPECT_EQ(P.SharedRegisters, 4u);
  EXPECT_EQ(P.UnrollThreshold, 8);
  EXPECT_EQ(P.LocalMemoryAlignment, 4);
  EXPECT_TRUE(P.CreateLibrary);
  EXPECT_TRUE(P.FiniteMathNoInfs && P.FiniteMathNoNaNs && P.UnsafeMath);
  // "1.1" uses the same scale as the OpenCL C versions and becomes 110.
  EXPECT_EQ(P.SPIRVersion.value(), 110u);
  EXPECT_FALSE(P.Error);
}

// For 1.2 work-groups are uniform with or without the option; the 2.0 row without it is not
// uniform, and the 3.0 row is uniform because the option asks for it.
TEST(OCLOptions, UniformWorkGroupSize) {
  const struct {
    const char *Options;
    bool Uniform;
  } Rows[] = {{"-cl-std=CL2.0", false},
              {"-cl-std=CL3.0 -cl-uniform-work-group-size", true},
              {"-cl-std=CL1.2", true},
              {"-cl-std=CL1.2 -cl-uniform-work-group-size", true}};
  for (const auto &R : Rows) {
    OCLBuildRequest Request = {};
    Request.options = R.Options;
    OCLOptions O;
    O.parse(Request);
    EXPECT_EQ(O.UniformWorkGroupSize, R.Uniform) << R.Options;
  }
}

} // namespace
