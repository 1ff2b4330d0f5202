// The texture, interpolation and sparse bodies run on the host with their
// back-end calls bound to recording stubs: the values that reach each slot
// of those calls, and what the bodies make of the stubs' answers.
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;

namespace {

using F2 = std::array<float, 2>;
using F3 = std::array<float, 4>; // a <3 x float> operand as the host stores it

// The three components of a <3 x float> operand (its fourth lane is padding).
std::array<float, 3> first3(const F3 &V) { return {V[0], V[1], V[2]}; }
using F4 = std::array<float, 4>;
using I2 = std::array<int32_t, 2>;

// The stubs' answer for a sparse lookup: the texel, then the residency code.
struct alignas(16) SparseAnswer {
  F4 Texel;
  int32_t Code;
};

const char *const Head = R"(
target triple = "zyt64"
%sampler_s2d = type opaque
%sampler_s2dS = type opaque
declare <4 x float> @_Z11textureProjP11sampler_s2dDv3_f(%sampler_s2d*, <3 x float>)
declare float @_Z11textureProjP12sampler_s2dSDv4_f(%sampler_s2dS*, <4 x float>)
declare <4 x float> @_Z19interpolateAtSampleDv4_fi(<4 x float>, i32)
declare i32 @_Z13sparseTextureP11sampler_s2dDv2_fPDv4_f(%sampler_s2d*, <2 x float>, <4 x float>*)
declare i32 @_Z26sparseTextureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iPDv4_f(%sampler_s2d*, <2 x float>, [4 x <2 x i32>], <4 x float>*)
define <4 x float> @proj(%sampler_s2d* %s, <3 x float> %p) {
  %r = call <4 x float> @_Z11textureProjP11sampler_s2dDv3_f(%sampler_s2d* %s, <3 x float> %p)
  ret <4 x float> %r
}
define float @proj_shadow(%sampler_s2dS* %s, <4 x float> %p) {
  %r = call float @_Z11textureProjP12sampler_s2dSDv4_f(%sampler_s2dS* %s, <4 x float> %p)
  ret float %r
}
define <4 x float> @at_sample(<4 x float> %v, i32 %s) {
  %r = call <4 x float> @_Z19interpolateAtSampleDv4_fi(<4 x float> %v, i32 %s)
  ret <4 x float> %r
}
define i32 @sparse(%sampler_s2d* %s, <2 x float> %p, <4 x float>* %t) {
  %r = call i32 @_Z13sparseTextureP11sampler_s2dDv2_fPDv4_f(%sampler_s2d* %s, <2 x float> %p, <4 x float>* %t)
  ret i32 %r
}
define i32 @gather4(%sampler_s2d* %s, <2 x float> %p, [4 x <2 x i32>] %o, <4 x float>* %t) {
  %r = call i32 @_Z26sparseTextureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iPDv4_f(%sampler_s2d* %s, <2 x float> %p, [4 x <2 x i32>] %o, <4 x float>* %t)
  ret i32 %r
}
)";

// The gathers of textureGatherOffsets, defined here so that each answer
// tells its offset (o) apart: component 3 is o.x * 16 + o.y less the
// component and sample operands (both 0 here), the others -1, and the
// residency code has bit (o.x & 31) clear. The body must take component 3
// of each answer in offset order and AND the four codes.
const char *const GatherByOffset = R"(
declare <4 x float> @_Z20textureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_i(%sampler_s2d*, <2 x float>, [4 x <2 x i32>])
define <4 x float> @gather4_plain(%sampler_s2d* %s, <2 x float> %p, [4 x <2 x i32>] %o) {
  %r = call <4 x float> @_Z20textureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_i(%sampler_s2d* %s, <2 x float> %p, [4 x <2 x i32>] %o)
  ret <4 x float> %r
}
define private <4 x float> @texel_of(<2 x i32> %o, i32 %c, i32 %m) {
  %x = extractelement <2 x i32> %o, i32 0
  %y = extractelement <2 x i32> %o, i32 1
  %x16 = mul i32 %x, 16
  %xy = add i32 %x16, %y
  %cm = add i32 %c, %m
  %key = sub i32 %xy, %cm
  %f = sitofp i32 %key to float
  %t = insertelement <4 x float> <float -1.0, float -1.0, float -1.0, float undef>, float %f, i32 3
  ret <4 x float> %t
}
define { <4 x float>, i32 } @"_Z89VEM::Sample.Gather.Offset._Z26sparseTextureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iPDv4_fP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %s, <2 x float> %p, <2 x i32> %o, float %l, <2 x float> %dx, <2 x float> %dy, i32 %c, i32 %m, float %clamp) {
  %t = call <4 x float> @texel_of(<2 x i32> %o, i32 %c, i32 %m)
  %x = extractelement <2 x i32> %o, i32 0
  %b = and i32 %x, 31
  %bit = shl i32 1, %b
  %code = xor i32 %bit, -1
  %r0 = insertvalue { <4 x float>, i32 } undef, <4 x float> %t, 0
  %r1 = insertvalue { <4 x float>, i32 } %r0, i32 %code, 1
  ret { <4 x float>, i32 } %r1
}
define <4 x float> @"_Z77VEM::Sample.Gather.Offset._Z20textureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %s, <2 x float> %p, <2 x i32> %o, float %l, <2 x float> %dx, <2 x float> %dy, i32 %c, i32 %m, float %clamp) {
  %t = call <4 x float> @texel_of(<2 x i32> %o, i32 %c, i32 %m)
  ret <4 x float> %t
}
)";

const SparseAnswer Answer{{1.5f, 2.5f, 3.5f, 4.5f}, 0x2b};

struct Stage {
  const char *Name;
  bool Fragment;
};

std::unique_ptr<JitModule> compile(LLVMContext &Ctx, std::unique_ptr<Module> &M, bool Fragment) {
  std::string IR = Head;
  IR += GatherByOffset;
  IR += std::string("!glsl.shader_type = !{!0}\n!0 = !{!\"") + (Fragment ? "Fragment" : "Vertex") +
        "\"}\n";
  M = parseModule(Ctx, IR);
  if (!M)
    return nullptr;
  const std::string Lod = Fragment ? "" : "LOD.";
  JitOptions Options;
  Options.stub("VEM::Sample.Offset." + std::string(Fragment ? "Proj." : "LOD.") +
                   "_Z11textureProjP11sampler_s2dDv3_f",
               F4{});
  Options.stub("VEM::Sample.PCF.Offset." + Lod + "_Z11textureProjP12sampler_s2dSDv4_f", 0.25f);
  Options.stub("VEM::InterPolateAtSample", F4{});
  Options.stub("VEM::Sample.Offset." + Lod + "_Z13sparseTextureP11sampler_s2dDv2_fPDv4_f", Answer);
  return std::make_unique<JitModule>(*M, std::move(Options));
}

const uint64_t SamplerHandle = 0x5a5a0000;

TEST(TextureCalls, ProjectiveCoordinatesAreDividedWhereTheHardwareCannot) {
  for (const bool Fragment : {false, true}) {
    SCOPED_TRACE(Fragment ? "fragment" : "vertex");
    LLVMContext Ctx;
    std::unique_ptr<Module> M;
    auto J = compile(Ctx, M, Fragment);
    ASSERT_TRUE(J && J->ok());
    J->call<F4>("proj", SamplerHandle, F3{3, 6, 1.5f, 0});
    auto Calls = J->stubCalls(std::string("VEM::Sample.Offset.") + (Fragment ? "Proj." : "LOD.") +
                              "_Z11textureProjP11sampler_s2dDv3_f");
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].operand<uint64_t>(0), SamplerHandle);
    if (Fragment) // the hardware divides: the coordinates pass whole
      EXPECT_EQ(first3(Calls[0].operand<F3>(1)), (std::array<float, 3>{3, 6, 1.5f}));
    else
      EXPECT_EQ(Calls[0].operand<F2>(1), (F2{2, 4}));
    EXPECT_EQ(Calls[0].operand<uint32_t>(2), 0u); // offset

    // A shadow reference is divided with the coordinates in every stage; the
    // vertex stage divides once more, by the 1 left in the last place.
    EXPECT_EQ(J->call<float>("proj_shadow", SamplerHandle, F4{2, 4, 1, 2}), 0.25f);
    const std::string Lod = Fragment ? "" : "LOD.";
    auto Shadow =
        J->stubCalls("VEM::Sample.PCF.Offset." + Lod + "_Z11textureProjP12sampler_s2dSDv4_f");
    ASSERT_EQ(Shadow.size(), 1u);
    if (Fragment)
      EXPECT_EQ(Shadow[0].operand<F4>(1), (F4{1, 2, 0.5f, 1}));
    else
      EXPECT_EQ(first3(Shadow[0].operand<F3>(1)), (std::array<float, 3>{1, 2, 0.5f}));
  }
}

TEST(TextureCalls, InterpolationSampleIsClampedToEightSamples) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  auto J = compile(Ctx, M, true);
  ASSERT_TRUE(J && J->ok());
  const std::pair<int32_t, int32_t> Rows[] = {{3, 3}, {9, 7},  {7, 7},
                                              {0, 0}, {-3, 0}, {INT32_MIN, 0}};
  for (auto [Sample, Want] : Rows) {
    J->call<F4>("at_sample", F4{1, 2, 3, 4}, Sample);
    auto Calls = J->stubCalls("VEM::InterPolateAtSample");
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.back().operand<int32_t>(1), Want) << Sample;
    EXPECT_EQ(Calls.back().operand<F4>(0), (F4{1, 2, 3, 4}));
  }
}

TEST(TextureCalls, SparseFormsStoreTheTexelAndReturnTheCode) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  auto J = compile(Ctx, M, true);
  ASSERT_TRUE(J && J->ok());
  alignas(16) F4 Texel{};
  F4 *TexelPointer = &Texel;
  EXPECT_EQ(J->call<int32_t>("sparse", SamplerHandle, F2{0.5f, 0.25f}, TexelPointer), Answer.Code);
  EXPECT_EQ(Texel, Answer.Texel);

  // Four gathers, one per offset, each giving its component 3 in offset
  // order; the codes are ANDed from all ones.
  using Offsets = std::array<I2, 4>;
  const Offsets Four{I2{1, 2}, I2{-3, 4}, I2{5, -6}, I2{7, 8}};
  const F4 Picked{1 * 16 + 2, -3 * 16 + 4, 5 * 16 - 6, 7 * 16 + 8};
  const int32_t Anded = ~((1 << 1) | (1 << 29) | (1 << 5) | (1 << 7));
  Texel = F4{};
  EXPECT_EQ(J->call<int32_t>("gather4", SamplerHandle, F2{0.5f, 0.25f}, Four, TexelPointer), Anded);
  EXPECT_EQ(Texel, Picked);
  EXPECT_EQ(J->call<F4>("gather4_plain", SamplerHandle, F2{0.5f, 0.25f}, Four), Picked);
}

} // namespace
