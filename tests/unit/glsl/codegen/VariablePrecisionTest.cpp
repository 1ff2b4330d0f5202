#include "glsl/codegen/VariablePrecision.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using namespace pxc;
using namespace llvm;

namespace {

constexpr uint32_t All = ~0u;
constexpr uint32_t MaxSigned = 2147483647u;

FastMathFlags builderFlags(bool Reassoc, bool Contract) {
  FastMathFlags Flags;
  Flags.set();
  Flags.setAllowReassoc(Reassoc);
  Flags.setAllowContract(Contract);
  return Flags;
}

struct Row {
  const char *what;
  uint32_t type, precision, builtinId;
  bool scanned, noInfs, noNaNs, builderContract;
  uint32_t word;
  uint8_t medium;
  std::optional<std::pair<uint32_t, uint32_t>> range;
};

TEST(VariablePrecision, ComputePrecisionState) {
  const Row Rows[] = {
      {"marked mediump vec4", ty::Vec4, GP_Medium, 0, true, false, true, true, All & ~0x25u, 1, {}},
      {"unmarked vec4, builder without contract",
       ty::Vec4,
       GP_Medium,
       0,
       false,
       false,
       true,
       false,
       All & ~0x25u,
       1,
       {}},
      {"unmarked vec4, no options",
       ty::Vec4,
       GP_Medium,
       0,
       false,
       false,
       false,
       true,
       All & ~0x06u,
       1,
       {}},
      {"both options", ty::Vec2, GP_Low, 0, false, true, true, true, All, 1, {}},
      {"marked, noInfs kept", ty::Float, GP_Medium, 0, true, true, true, true, All & ~0x21u, 1, {}},
      {"gl_FragCoord highp", ty::Vec4, GP_High, 4, true, false, false, true, All & ~0x21u, 0, {}},
      {"gl_TessCoord", ty::Vec3, GP_High, 132, false, false, false, true, All, 0, {}},
      {"gl_VertexID", ty::Int, GP_High, 104, false, false, false, true, All & ~0x06u, 0,
       std::make_pair(0u, MaxSigned)},
      {"gl_SampleID", ty::Int, GP_Low, 157, false, false, true, true, All & ~0x04u, 0,
       std::make_pair(0u, MaxSigned)},
      {"gl_PatchVerticesIn (control)", ty::Int, GP_High, 127, false, false, true, true,
       All & ~0x04u, 0, std::make_pair(1u, 33u)},
      {"gl_PatchVerticesIn (evaluation)", ty::Int, GP_High, 133, false, false, true, true,
       All & ~0x04u, 0, std::make_pair(1u, 33u)},
      {"gl_InvocationID (control)", ty::Int, GP_High, 128, false, false, true, true, All & ~0x04u,
       0, std::make_pair(0u, 5u)},
      {"gl_QZMTessInCPSize", ty::Int, GP_High, 176, false, false, true, true, All & ~0x04u, 0,
       std::make_pair(1u, MaxSigned)},
      {"highp float", ty::Float, GP_High, 0, false, false, true, true, All & ~0x04u, 0, {}},
      {"float without precision",
       ty::Float,
       GP_None,
       0,
       false,
       false,
       true,
       true,
       All & ~0x04u,
       1,
       {}},
      {"float of default precision",
       ty::Float,
       GP_NotRecorded,
       0,
       false,
       false,
       true,
       true,
       All & ~0x04u,
       1,
       {}},
      {"mediump sampler",
       ty::Sampler2D,
       GP_Medium,
       0,
       false,
       false,
       true,
       true,
       All & ~0x04u,
       1,
       {}},
      {"highp image", ty::Image2D, GP_High, 0, false, false, true, true, All & ~0x04u, 0, {}},
      {"mediump int keeps the preset",
       ty::Int,
       GP_Medium,
       0,
       false,
       false,
       true,
       true,
       All & ~0x04u,
       0,
       {}},
      {"mediump mat4 keeps the preset",
       ty::Mat4x4,
       GP_Medium,
       0,
       false,
       false,
       true,
       true,
       All & ~0x04u,
       0,
       {}},
  };
  LLVMContext Ctx;
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.what);
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.symbolId = 21;
    Record.type.typeSpecifier = R.type;
    Record.type.precision = R.precision;
    Record.builtinId = R.builtinId;
    SmallSet<uint32_t, 8> Scanned;
    Scanned.insert(R.scanned ? 21 : 22);
    VariablePrecisionInputs Inputs{Scanned,
                                   R.noInfs,
                                   R.noNaNs,
                                   builderFlags(true, R.builderContract),
                                   /*maxPatchVertices=*/32,
                                   /*tessControlOutputVertices=*/4};
    PrecisionState State{0x1234, 0, nullptr};
    computePrecisionState(Ctx, Record, Inputs, State);
    EXPECT_EQ(State.fastMathFlags, R.word);
    EXPECT_EQ(State.mediumPrecision, R.medium);
    if (!R.range) {
      EXPECT_EQ(State.range, nullptr);
      continue;
    }
    ASSERT_NE(State.range, nullptr);
    ASSERT_EQ(State.range->getNumOperands(), 2u);
    auto Bound = [&](unsigned I) {
      auto *C = mdconst::extract<ConstantInt>(State.range->getOperand(I));
      EXPECT_EQ(C->getBitWidth(), 32u);
      return static_cast<uint32_t>(C->getZExtValue());
    };
    EXPECT_EQ(Bound(0), R.range->first);
    EXPECT_EQ(Bound(1), R.range->second);
  }
}

// The limits come from the compiler data; whatever they hold, the range
// stays a valid one.
TEST(VariablePrecision, RangesOfLimitsStayValid) {
  const struct {
    uint32_t builtinId, limit, low, high;
  } Rows[] = {
      {127, 0, 1, 2},
      {127, MaxSigned, 1, MaxSigned},
      {128, ~0u, 0, MaxSigned},
      {128, 0, 0, 1},
  };
  LLVMContext Ctx;
  SmallSet<uint32_t, 8> Scanned;
  for (const auto &R : Rows) {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.typeSpecifier = ty::Int;
    Record.builtinId = R.builtinId;
    VariablePrecisionInputs Inputs{Scanned, false,  false, builderFlags(true, true),
                                   R.limit, R.limit};
    PrecisionState State{0, 0, nullptr};
    computePrecisionState(Ctx, Record, Inputs, State);
    ASSERT_NE(State.range, nullptr);
    EXPECT_EQ(mdconst::extract<ConstantInt>(State.range->getOperand(0))->getZExtValue(), R.low);
    EXPECT_EQ(mdconst::extract<ConstantInt>(State.range->getOperand(1))->getZExtValue(), R.high);
  }
}

} // namespace
