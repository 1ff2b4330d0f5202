// The call table: each callee the writer translates gets its kind and the
// fields its translation reads from one look-up of its name.

#include "pxwriter/PXCallTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace pxc;

namespace {

// One expected look-up result. What a and b hold depends on the kind: for a work-group collective
// they are the fold and the operation, for an image query a is the property asked for, and a field
// the kind does not use is expected to be 0.
struct CallCase {
  const char *mangled;
  PXCallKind kind;
  uint32_t a, b;
  bool openCLOnly;
};

// A miss inside a known family still gets a kind of that family: reduce_mul keeps PXWGFold_Reduce
// but becomes WorkGroupNoOperation, and get_image_pitch becomes UnknownImageQuery. Only
// get_global_id gives None. native_log10 has to be told from native_log, which is its own prefix.
const CallCase Cases[] = {
    // Work-group functions: fold and operation from the row, whatever the
    // length of the name.
    {"_Z20work_group_broadcastim", PXCallKind::WorkGroupCollective, PXWGFold_Broadcast, 0, true},
    {"_Z14work_group_alli", PXCallKind::WorkGroupCollective, PXWGFold_Vote, PXWGOp_All, true},
    {"_Z14work_group_anyi", PXCallKind::WorkGroupCollective, PXWGFold_Vote, PXWGOp_Any, true},
    {"_Z21work_group_reduce_addi", PXCallKind::WorkGroupCollective, PXWGFold_Reduce, PXWGOp_Add,
     true},
    {"_Z21work_group_reduce_minj", PXCallKind::WorkGroupCollective, PXWGFold_Reduce, PXWGOp_Min,
     true},
    {"_Z29work_group_scan_inclusive_maxf", PXCallKind::WorkGroupCollective, PXWGFold_InclusiveScan,
     PXWGOp_Max, true},
    {"_Z29work_group_scan_exclusive_addl", PXCallKind::WorkGroupCollective, PXWGFold_ExclusiveScan,
     PXWGOp_Add, true},
    {"_Z21work_group_reduce_muli", PXCallKind::WorkGroupNoOperation, PXWGFold_Reduce, 0, true},
    {"_Z18work_group_barrierj", PXCallKind::WorkGroupOther, 0, 0, true},
    // Longer names before their prefixes.
    {"_Z19__builtin_VEM_swapxDv4_f", PXCallKind::Swap, PXCallOp_SwapX, 0, true},
    {"_Z20__builtin_VEM_swapzzf", PXCallKind::SwapOther, 0, 0, true},
    {"_Z37__builtin_VEM_dotF16_m2k4n4_accF32_btDv4_fS_Dv2_iS0_PU3AS3i",
     PXCallKind::HalfMatrixProduct, 1, 0, true},
    {"_Z11read_imagefPU3AS114ocl_image2d_ro11ocl_samplerDv2_f", PXCallKind::ImageRead, 0, 0, false},
    {"_Z12read_imageuiPU3AS114ocl_image2d_ro11ocl_samplerDv2_f", PXCallKind::ImageRead, 1, 0,
     false},
    {"_Z15get_image_width14ocl_image2d_ro", PXCallKind::ImageQuery, PXImageQuery_Width, 0, false},
    {"_Z15get_image_pitch14ocl_image2d_ro", PXCallKind::UnknownImageQuery, 0, 0, false},
    {"_Z12native_log10f", PXCallKind::NativeMath, PXNativeMath_Log10, 0, false},
    {"_Z10native_logf", PXCallKind::NativeMath, PXNativeMath_Log, 0, false},
    {"_Z10native_expf", PXCallKind::UnknownNativeMath, 0, 0, false},
    {"_Z3absi", PXCallKind::Abs, 0, 0, false},
    {"_Z6printfPU3AS2cz", PXCallKind::Printf, 0, 0, false},
    {"_Z7barrierj", PXCallKind::Barrier, 0, 0, true},
    {"_Z17get_default_queuev", PXCallKind::DefaultQueue, 0, 0, true},
    {"_Z13get_global_idj", PXCallKind::None, 0, 0, false},
};

TEST(PXCallTableTest, ClassifiesEachNameByItsFirstRow) {
  for (const CallCase &C : Cases) {
    // All rows run in one test, so the trace is what tells which name a failed check belongs to.
    SCOPED_TRACE(C.mangled);
    PXCallClass Class = PXCallTable::classifyName(C.mangled);
    EXPECT_EQ(Class.kind, C.kind);
    EXPECT_EQ(Class.a(), C.a);
    EXPECT_EQ(Class.b(), C.b);
    EXPECT_EQ(Class.isOpenCLOnly(), C.openCLOnly);
  }
}

// Parameter codes are those of the Itanium mangling: j, m, t and h are unsigned, i is signed. In
// _Z3absDh the code is the two-character Dh, a half, so looking at the final h alone would wrongly
// report an unsigned parameter.
TEST(PXCallTableTest, ReadsSignednessFromTheLastParameterCode) {
  struct {
    const char *mangled;
    bool unsignedLast;
  } Rows[] = {
      {"_Z21work_group_reduce_minj", true},
      {"_Z21work_group_reduce_mini", false},
      {"_Z21work_group_reduce_minm", true},
      {"_Z3abst", true},
      {"_Z3absh", true},
      {"_Z3absDh", false},
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.mangled);
    EXPECT_EQ(PXCallTable::classifyName(R.mangled).unsignedLastParameter, R.unsignedLast);
  }
}

// In the row ending in Orij the first code i gives signed although the last is j, so the
// last-parameter rule of the test above would fail it. A float counts as signed, and for Dv4_m the
// vector prefix is passed over to reach the element code m.
TEST(PXCallTableTest, ReadsSubgroupScanSignednessFromTheFirstParameter) {
  // The clustered forms end in the unsigned cluster size: the value's own
  // code decides.
  struct {
    const char *mangled;
    bool signedFirst;
  } Rows[] = {
      {"_Z24::VEM::subgroupReduceAddi", true},
      {"_Z24::VEM::subgroupReduceAddj", false},
      {"_Z24::VEM::subgroupReduceAddf", true},
      {"_Z27::VEM::subgroupInclusiveMaxDv4_m", false},
      {"_Z32::VEM::subgroupClusteredReduceOrij", true},
      {"_Z32::VEM::subgroupClusteredReduceOrjj", false},
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.mangled);
    PXCallClass Class = PXCallTable::classifyName(R.mangled);
    EXPECT_EQ(Class.kind, PXCallKind::SubgroupScan);
    EXPECT_EQ(Class.signedFirstParameter, R.signedFirst);
  }
}

// Saturation and rounding are separate parts of the name: ushort_sat_rte sets both, int_rtz only
// the rounding, and a name with neither part gives false and PXRound_Default. Signedness is that
// of the destination, as uchar gives true even though the source is a float.
TEST(PXCallTableTest, DecodesConversionSuffixes) {
  struct {
    const char *mangled;
    bool toUnsigned, saturates;
    PXConvertRounding rounding;
  } Rows[] = {
      {"_Z11convert_intf", false, false, PXRound_Default},
      {"_Z17convert_uchar_satf", true, true, PXRound_Default},
      {"_Z22convert_ushort_sat_rtef", true, true, PXRound_NearestEven},
      {"_Z15convert_int_rtzf", false, false, PXRound_TowardZero},
      {"_Z17convert_float_rtpi", false, false, PXRound_Up},
      {"_Z17convert_float_rtni", false, false, PXRound_Down},
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.mangled);
    PXCallClass Class = PXCallTable::classifyName(R.mangled);
    // Ends the test at the first name of another kind, since the fields checked next describe a
    // conversion.
    ASSERT_EQ(Class.kind, PXCallKind::Convert);
    EXPECT_EQ(Class.convertToUnsigned, R.toUnsigned);
    EXPECT_EQ(Class.convertSaturates, R.saturates);
    EXPECT_EQ(Class.convertRounding, R.rounding);
  }
}

} // namespace
