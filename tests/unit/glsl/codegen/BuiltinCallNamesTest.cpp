// The names and attributes that built-in calls are declared with: the
// canonical texture names, the operand kinds read from parameter names,
// the sub-group function names, the attribute table and the module facts
// of a call.
#include "glsl/codegen/BuiltinCallNames.h"
#include "glsl/codegen/BuiltinCallAttributes.h"
#include "glsl/codegen/BuiltinCalls.h"
#include "glsl/codegen/GLSLModuleRecords.h"

#include "glsl/frontend/sema/YuvCoefficients.h"

#include "llvm/IR/Attributes.h"
#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <tuple>
#include <vector>

using namespace pxc;
using namespace llvm;

namespace {

// The dimension and the ARB or EXT ending are dropped while the operation words stay:
// texture2DProjLodEXT loses 2D and EXT and becomes textureProjLod. The shadow names turn into
// texture names, so shadow2DProj and texture3DProj end up the same. Names without a 1D, 2D or 3D
// part, textureCube among them, come back unchanged.
TEST(BuiltinCallNamesTest, TextureNamesLoseDimensionSuffixAndShadow) {
  const std::pair<const char *, const char *> Cases[] = {
      {"texture2DLod", "textureLod"},
      {"texture1DArray", "textureArray"},
      {"texture2DProjLodEXT", "textureProjLod"},
      {"texture3DProj", "textureProj"},
      {"shadow2DProj", "textureProj"},
      {"shadow2DEXT", "texture"},
      {"shadow1DArrayLod", "textureArrayLod"},
      {"texture2DGradARB", "textureGrad"},
      // Rectangle lookups other than the plain one are the general ones.
      {"texture2DRect", "textureRect"},
      {"shadow2DRect", "textureRect"},
      {"texture2DRectProj", "textureProj"},
      {"shadow2DRectProj", "textureProj"},
      {"texture2DRectGradARB", "textureGrad"},
      {"texture2DRectProjGradARB", "textureProjGrad"},
      {"shadow2DRectProjGradARB", "textureProjGrad"},
      {"textureCube", "textureCube"},
      {"textureLodOffset", "textureLodOffset"},
      {"texture", "texture"},
      {"texelFetch", "texelFetch"},
      {"textureGather", "textureGather"},
  };
  for (const auto &[Name, Expected] : Cases)
    EXPECT_EQ(normaliseTextureName(Name), Expected) << Name;
  EXPECT_EQ(normaliseTextureSizeName("textureSize2D"), "textureSize");
  EXPECT_EQ(normaliseTextureSizeName("textureSize"), "textureSize");
}

// Several of these names begin with another one: offsets with offset, lodClamp with lod, compare
// with comp. Each has its own flag, so a prefix match must try the longer name first. The bare
// name sample yields 0, although sampler and sampleIdx both have a flag.
TEST(BuiltinCallNamesTest, OperandKindsComeFromParameterPrefixes) {
  const std::pair<const char *, uint32_t> Cases[] = {
      {"sampler", texop::Sampler},
      {"image", texop::Image},
      {"P", texop::Coordinate},
      {"coord", texop::Coordinate},
      {"dPdx", texop::Gradients},
      {"dPdy", 0},
      {"offsets", texop::Offsets},
      {"offset", texop::Offset},
      {"lodClamp", texop::LodClamp},
      {"lod", texop::Lod},
      {"bias", texop::Bias},
      {"refZ", texop::DepthReference},
      {"compare", texop::DepthReference},
      {"comp", texop::GatherComponent},
      {"data", texop::Data},
      {"sampleIdx", texop::SampleIndex},
      {"texel", texop::SparseTexel},
      {"sample", 0},
  };
  for (const auto &[Name, Flag] : Cases)
    EXPECT_EQ(textureOperandFlag(Name), Flag) << Name;
}

// The arithmetic cases fit blocks of seven operators, with the blocks starting at 197, 204, 211
// and 218: 201 is 197 + 4, the reduce form of and, and 209 is 204 + 5, the inclusive form of or.
// The logical flag changes the name of and, or and xor, but 200 stays max with it. The numbers 178
// and 229 lie just outside the range and give an empty name.
TEST(BuiltinCallNamesTest, SubgroupNamesByNumber) {
  const std::tuple<uint32_t, bool, const char *> Cases[] = {
      {179, false, "VEM::subgroup_elect"},
      {182, false, "VEM::subgroup_all_equal"},
      {184, false, "VEM::subgroup_broadcast_first"},
      {187, false, "VEM::subgroup_ballot_bitextract"},
      {189, false, "VEM::subgroup_ballot_inclusive_scan"},
      {192, false, "VEM::subgroup_ballot_find_msb"},
      {196, false, "VEM::subgroup_shuffle_down"},
      {197, false, "VEM::subgroup_reduce_add"},
      {201, false, "VEM::subgroup_reduce_and"},
      {201, true, "VEM::subgroup_reduce_logical_and"},
      {200, true, "VEM::subgroup_reduce_max"},
      {209, true, "VEM::subgroup_scan_inclusive_logical_or"},
      {211, false, "VEM::subgroup_scan_exclusive_add"},
      {217, false, "VEM::subgroup_scan_exclusive_xor"},
      {224, true, "VEM::subgroup_clustered_reduce_logical_xor"},
      {225, false, "VEM::subgroup_quad_broadcast"},
      {228, false, "VEM::subgroup_quadswap_diagonal"},
      {229, false, ""},
      {178, false, ""},
  };
  for (const auto &[Number, Logical, Expected] : Cases)
    EXPECT_EQ(subgroupBaseName(Number, Logical), Expected) << Number;
}

TEST(BuiltinCallNamesTest, AttributesFollowTheNumber) {
  LLVMContext Ctx;
  struct Case {
    uint32_t number;
    std::vector<Attribute::AttrKind> present;
    std::vector<Attribute::AttrKind> absent;
  };
  const Case Cases[] = {
      {2, {Attribute::NoUnwind, Attribute::ReadNone}, {Attribute::Convergent}},
      {24, {Attribute::AlwaysInline, Attribute::ReadNone}, {}},
      {48, {Attribute::ReadOnly, Attribute::Convergent}, {Attribute::ReadNone}},
      {50, {Attribute::ReadOnly}, {Attribute::Convergent}},
      {115, {Attribute::NoUnwind}, {Attribute::ReadNone, Attribute::ReadOnly}},
      {134, {}, {Attribute::ReadNone, Attribute::ReadOnly}},
      {133, {Attribute::ReadOnly}, {}},
      {158, {Attribute::ReadOnly, Attribute::Convergent}, {}},
      {232, {Attribute::ArgMemOnly, Attribute::Convergent}, {Attribute::ReadNone}},
      {197, {Attribute::ReadNone}, {Attribute::Convergent}},
  };
  for (const Case &C : Cases) {
    AttrBuilder B(Ctx);
    getBuiltinAttributes(C.number, B);
    // NoUnwind is demanded of each number in the table, so it also holds for 134, whose own list
    // of present attributes is empty.
    EXPECT_TRUE(B.contains(Attribute::NoUnwind)) << C.number;
    for (Attribute::AttrKind K : C.present)
      EXPECT_TRUE(B.contains(K)) << C.number << " lacks "
                                 << Attribute::getNameFromAttrKind(K).str();
    // The absent lists tell near neighbours apart: 48 and 50 are both ReadOnly, but 50 must not be
    // Convergent.
    for (Attribute::AttrKind K : C.absent)
      EXPECT_FALSE(B.contains(K)) << C.number << " has " << Attribute::getNameFromAttrKind(K).str();
  }
}

TEST(BuiltinCallNamesTest, CallsNoteWhatTheShaderWrites) {
  const std::pair<uint32_t, uint32_t> Cases[] = {
      {115, 0x882},  {117, 0x1884}, {124, 0x1884}, {131, 0x1090}, {133, 0x1090},
      {134, 0x1000}, {141, 0x1000}, {116, 0},      {125, 0},      {48, 0},
  };
  for (const auto &[Number, Bits] : Cases) {
    // A fresh record for each number keeps the bits noted by one call out of the next comparison.
    ShaderModuleFlags Flags;
    noteBuiltinCall(Flags, Number);
    // The comparison is exact, so an extra bit fails as well as a missing one; 116, 125 and 48
    // must leave the record at zero.
    EXPECT_EQ(Flags.factFlags, Bits) << Number;
  }
}

// (a, b, c) through a coefficient set, as the generated mat4x3 * vec4(c, 1)
// computes it.
std::array<float, 3> convert(uint32_t Code, std::array<float, 3> In) {
  // The coefficient arrays are columns, so In[0] scales the whole of column0, and the offset is
  // added unscaled because the fourth component of the operand is 1.
  YuvCoefficients C;
  GetYuvToRgbCoefficients(&C, Code);
  std::array<float, 3> Out;
  for (int K = 0; K < 3; ++K)
    Out[K] = C.column0[K] * In[0] + C.column1[K] * In[1] + C.column2[K] * In[2] + C.offset[K];
  return Out;
}

TEST(BuiltinCallNamesTest, ColourConversionCodesAndBlackPoints) {
  // rgb_2_yuv is 172, yuv_2_rgb 173; standards itu_601, itu_601_full_range,
  // itu_709 and an unknown one.
  EXPECT_EQ(yuvCoefficientCode(173, 0), 1u);
  EXPECT_EQ(yuvCoefficientCode(173, 1), 2u);
  EXPECT_EQ(yuvCoefficientCode(173, 2), 3u);
  // An unknown standard falls back to itu_601: 7 gives the same code 1 as standard 0.
  EXPECT_EQ(yuvCoefficientCode(173, 7), 1u);
  EXPECT_EQ(yuvCoefficientCode(172, 0), 7u);
  EXPECT_EQ(yuvCoefficientCode(172, 1), 8u);
  EXPECT_EQ(yuvCoefficientCode(172, 2), 9u);

  // These are 10-bit levels as fractions of 1023: neutral chroma at 512 is about 0.5005 and
  // narrow-range black at 64 about 0.0626.
  const float Chroma = 512.0f / 1023.0f, Luma = 64.0f / 1023.0f;
  for (uint32_t Code : {1u, 3u})
    for (float V : convert(Code, {Luma, Chroma, Chroma}))
      EXPECT_NEAR(V, 0.0f, 1e-5f) << Code;
  // Full-range luma starts at 0, so black enters as 0 here, while neutral chroma keeps the same
  // level as in the narrow-range sets.
  for (float V : convert(2, {0.0f, Chroma, Chroma}))
    EXPECT_NEAR(V, 0.0f, 1e-5f);
  // Black converts back to the black point of each standard.
  std::array<float, 3> Narrow = convert(7, {0.0f, 0.0f, 0.0f});
  // A zero input cancels the three columns, so the result is the offset itself and can be compared
  // with the black point directly.
  EXPECT_NEAR(Narrow[0], Luma, 1e-6f);
  EXPECT_NEAR(Narrow[1], Chroma, 1e-6f);
  std::array<float, 3> Full = convert(8, {0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(std::signbit(Full[0]) || Full[0] == 0.0f);
  EXPECT_NEAR(Full[2], Chroma, 1e-6f);
}

} // namespace
