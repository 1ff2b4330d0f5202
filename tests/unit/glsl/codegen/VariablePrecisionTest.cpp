/*
 * Checks which fast-math word, medium-precision flag and !range node a shader variable gets, and
 * how the code generator's builder puts such marks on instructions. The first two tests are
 * tables: a row becomes a type record and a set of inputs, computePrecisionState fills a
 * PrecisionState, and its fields are compared with the row. Range nodes are read back through
 * rangeBounds, which needs a non-null node. The last test drives GLSLIRBuilder directly and
 * changes its inserter's settings between insertions.
 */
#include "glsl/codegen/VariablePrecision.h"
#include "glsl/codegen/GLSLIRBuilder.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using namespace pxc;
using namespace llvm;

namespace {

constexpr uint32_t All = ~0u;
// As the high end of a !range, which is exclusive, this leaves out 2147483647 itself.
constexpr uint32_t MaxSigned = 2147483647u;

// Flags.set() turns everything on first, so reassoc and contract are the only flags that can be
// off.
FastMathFlags builderFlags(bool Reassoc, bool Contract) {
  FastMathFlags Flags;
  Flags.set();
  Flags.setAllowReassoc(Reassoc);
  Flags.setAllowContract(Contract);
  return Flags;
}

// The (low, high) bounds of a !range node of 32-bit integers.
std::pair<uint32_t, uint32_t> rangeBounds(const MDNode *Range) {
  auto Bound = [&](unsigned I) {
    auto *C = mdconst::extract<ConstantInt>(Range->getOperand(I));
    EXPECT_EQ(C->getBitWidth(), 32u);
    return static_cast<uint32_t>(C->getZExtValue());
  };
  // EXPECT rather than ASSERT, because gtest's fatal checks need a function that returns void.
  EXPECT_EQ(Range->getNumOperands(), 2u);
  return {Bound(0), Bound(1)};
}

// An empty range means that no !range node may be produced.
struct Row {
  const char *what;
  uint32_t type, precision, builtinId;
  int scanned, noInfs, noNaNs, builderContract;
  uint32_t word;
  uint8_t medium;
  std::optional<std::pair<uint32_t, uint32_t>> range;
};

// Expected words use LLVM's flag bits: 0x01 reassoc, 0x02 no NaNs, 0x04 no infinities, 0x20
// contract. The first row is marked, which clears 0x21, and lacks noInfs, which clears 0x04, hence
// ~0x25. A builder without contract loses reassoc as well. gl_FragCoord and gl_TessCoord keep 0x06
// even with both options off.
TEST(VariablePrecision, ComputePrecisionState) {
  const auto Unbounded = std::make_pair(0u, MaxSigned);
  const std::optional<std::pair<uint32_t, uint32_t>> None;
  // what, type, precision, built-in, scanned, noInfs, noNaNs, builder has
  // contract -> word, medium, range
  const Row Rows[] = {
      {"marked mediump vec4", ty::Vec4, GP_Medium, 0, 1, 0, 1, 1, All & ~0x25u, 1, None},
      {"builder lacks contract", ty::Vec4, GP_Medium, 0, 0, 0, 1, 0, All & ~0x25u, 1, None},
      {"no options", ty::Vec4, GP_Medium, 0, 0, 0, 0, 1, All & ~0x06u, 1, None},
      {"both options", ty::Vec2, GP_Low, 0, 0, 1, 1, 1, All, 1, None},
      {"marked, noInfs kept", ty::Float, GP_Medium, 0, 1, 1, 1, 1, All & ~0x21u, 1, None},
      {"gl_FragCoord highp", ty::Vec4, GP_High, 4, 1, 0, 0, 1, All & ~0x21u, 0, None},
      {"gl_TessCoord", ty::Vec3, GP_High, 132, 0, 0, 0, 1, All, 0, None},
      {"gl_VertexID", ty::Int, GP_High, 104, 0, 0, 0, 1, All & ~0x06u, 0, Unbounded},
      {"gl_SampleID", ty::Int, GP_Low, 157, 0, 0, 1, 1, All & ~0x04u, 0, Unbounded},
      {"control gl_PatchVerticesIn", ty::Int, GP_High, 127, 0, 0, 1, 1, All & ~0x04u, 0,
       std::make_pair(1u, 33u)},
      {"evaluation gl_PatchVerticesIn", ty::Int, GP_High, 133, 0, 0, 1, 1, All & ~0x04u, 0,
       std::make_pair(1u, 33u)},
      {"control gl_InvocationID", ty::Int, GP_High, 128, 0, 0, 1, 1, All & ~0x04u, 0,
       std::make_pair(0u, 5u)},
      {"gl_QZMTessInCPSize", ty::Int, GP_High, 176, 0, 0, 1, 1, All & ~0x04u, 0,
       std::make_pair(1u, MaxSigned)},
      {"highp float", ty::Float, GP_High, 0, 0, 0, 1, 1, All & ~0x04u, 0, None},
      {"float, no precision", ty::Float, GP_None, 0, 0, 0, 1, 1, All & ~0x04u, 1, None},
      {"float, default", ty::Float, GP_NotRecorded, 0, 0, 0, 1, 1, All & ~0x04u, 1, None},
      {"mediump sampler", ty::Sampler2D, GP_Medium, 0, 0, 0, 1, 1, All & ~0x04u, 1, None},
      {"highp image", ty::Image2D, GP_High, 0, 0, 0, 1, 1, All & ~0x04u, 0, None},
      {"mediump int: preset", ty::Int, GP_Medium, 0, 0, 0, 1, 1, All & ~0x04u, 0, None},
      {"mediump mat4: preset", ty::Mat4x4, GP_Medium, 0, 0, 0, 1, 1, All & ~0x04u, 0, None},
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
    // The set is never empty: 22 stands in for another symbol, so an unmarked row also shows that
    // the lookup goes by id.
    Scanned.insert(R.scanned ? 21 : 22);
    VariablePrecisionInputs Inputs{Scanned,
                                   R.noInfs != 0,
                                   R.noNaNs != 0,
                                   builderFlags(true, R.builderContract != 0),
                                   /*maxPatchVertices=*/32,
                                   /*tessControlOutputVertices=*/4};
    // No row expects 0x1234, so a match proves that the word was written.
    PrecisionState State{0x1234, 0, nullptr};
    computePrecisionState(Ctx, Record, Inputs, State);
    EXPECT_EQ(State.fastMathFlags, R.word);
    EXPECT_EQ(State.mediumPrecision, R.medium);
    if (!R.range) {
      EXPECT_EQ(State.range, nullptr);
      continue;
    }
    // Fatal, since rangeBounds dereferences the node. The limits show up as limit + 1: 32 patch
    // vertices give [1, 33), 4 output vertices give [0, 5).
    ASSERT_NE(State.range, nullptr);
    EXPECT_EQ(rangeBounds(State.range), *R.range);
  }
}

// The limits come from the compiler data; whatever they hold, the range
// stays a valid one.
TEST(VariablePrecision, RangesOfLimitsStayValid) {
  // Limit 0 for 127 would give the empty [1, 1), so the high end is raised to 2. MaxSigned + 1
  // would turn negative as a signed value and ~0u + 1 would wrap to 0; both stop at MaxSigned.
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
    // Both limits get the row's value, so a row need not say which one its built-in reads.
    VariablePrecisionInputs Inputs{Scanned, false,  false, builderFlags(true, true),
                                   R.limit, R.limit};
    PrecisionState State{0, 0, nullptr};
    computePrecisionState(Ctx, Record, Inputs, State);
    ASSERT_NE(State.range, nullptr);
    EXPECT_EQ(rangeBounds(State.range), std::make_pair(R.low, R.high));
  }
}

// The code generator's builder marks calls by their result type, and takes
// the mark off a marked instruction it inserts while its own flag is clear.
TEST(VariablePrecision, TheBuildersMarksOnCallsAndCopies) {
  LLVMContext Ctx;
  Module M("glsl", Ctx);
  Type *Float = Type::getFloatTy(Ctx);
  // The float parameter gives the test an operand that is no constant, so the multiplication below
  // cannot be folded away and the cast to Instruction holds.
  Function *Main = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), {Float}, false),
                                    GlobalValue::ExternalLinkage, "glsl_main", M);
  FunctionCallee Sin = M.getOrInsertFunction("_Z3sinf", Float, Float);
  FunctionCallee Sink = M.getOrInsertFunction("sink", Type::getVoidTy(Ctx), Float);
  // 0x41 is reassoc (0x01) plus approxFunc (0x40), the two flags checked on the float call.
  GLSLIRBuilder B(Ctx, ConstantFolder(), PrecisionInserter(0x41, true));
  B.SetInsertPoint(BasicBlock::Create(Ctx, "entry", Main));
  Value *X = Main->getArg(0);
  CallInst *FloatCall = B.CreateCall(Sin, {X});
  Instruction *Mul = cast<Instruction>(B.CreateFMul(FloatCall, X));
  CallInst *VoidCall = B.CreateCall(Sink, {Mul});
  EXPECT_NE(FloatCall->getMetadata("mediumPrecision"), nullptr);
  EXPECT_TRUE(FloatCall->getFastMathFlags().approxFunc());
  EXPECT_TRUE(FloatCall->getFastMathFlags().allowReassoc());
  EXPECT_EQ(VoidCall->getMetadata("mediumPrecision"), nullptr);

  // Settings apply at insertion, so Mul keeps its mark and can serve as the source of the copy.
  B.getInserter().MediumPrecision = false;
  B.getInserter().FastMathWord = 0;
  Instruction *Copy = Mul->clone();
  // Cloning carries the metadata over; without this check the later absence would not prove that
  // Insert removed it.
  ASSERT_NE(Copy->getMetadata("mediumPrecision"), nullptr);
  B.Insert(Copy);
  EXPECT_EQ(Copy->getMetadata("mediumPrecision"), nullptr);
  EXPECT_FALSE(Copy->getFastMathFlags().any());
  B.CreateRetVoid();
  // verifyModule returns true for a broken module. The block needs the return above, as one
  // without a terminator is rejected.
  EXPECT_FALSE(verifyModule(M, &errs()));
}

} // namespace
