// The value operations the instruction handlers share, on a translator
// whose module is translated, in a scratch function.
#include "SpvShaderModuleFixture.h"

#include "spirv/model/BilSettings.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "target/Transforms/PrecisionInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc::test {
namespace {

#ifdef SPV_TRANSLATE_SHADER_DIR

// Each test gets its own translator, its empty fragment shader already translated, and an open
// block in a scratch function to emit into. A test emits through T's builder, inspects the values
// it gets back, and ends with verify().
class TranslateValueOperationsTest : public SpvShaderModuleTest {
protected:
  void SetUp() override {
    SpvModule &M = readFile(std::string(SPV_TRANSLATE_SHADER_DIR) + "/empty.frag.spv");
    T = std::make_unique<SpvToLlvmTranslator>(M, Ctx);
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs with F
    // still null.
    ASSERT_TRUE(T->translateModule()) << Errors.text();
    Type *I32 = Type::getInt32Ty(Ctx);
    Type *F32 = Type::getFloatTy(Ctx);
    // The tests pick arguments by position: 0 is i32, 1 is i1, 2 and 3 are float, 4 is <2 x
    // float>. Arguments are no constants, so the builder cannot fold what is made from them.
    F = Function::Create(
        FunctionType::get(Type::getVoidTy(Ctx),
                          {I32, Type::getInt1Ty(Ctx), F32, F32, FixedVectorType::get(F32, 2)},
                          false),
        GlobalValue::ExternalLinkage, "scratch", *T->getLlvmModule());
    T->getBuilder().SetInsertPoint(BasicBlock::Create(Ctx, "", F));
  }

  // Ends the scratch function and checks it.
  void verify() {
    // The verifier rejects a block without a terminator, so the return has to come first.
    // verifyFunction gives true for a broken function.
    T->getBuilder().CreateRetVoid();
    std::string Problems;
    raw_string_ostream OS(Problems);
    EXPECT_FALSE(verifyFunction(*F, &OS)) << OS.str();
  }

  std::unique_ptr<SpvToLlvmTranslator> T;
  Function *F = nullptr;
};

TEST_F(TranslateValueOperationsTest, BooleanForms) {
  SpvIRBuilder &B = T->getBuilder();
  Value *Flag = F->getArg(1);
  Value *Wide = B.CreateZExt(Flag, B.getInt32Ty());
  EXPECT_EQ(T->toBool(Wide), Flag); // no compare for a widened i1
  EXPECT_EQ(T->toBool(Flag), Flag);
  // A plain i32 has no i1 behind it to hand back, so a compare must be made, and it must be "not
  // equal".
  auto *Compare = dyn_cast<ICmpInst>(T->toBool(F->getArg(0)));
  ASSERT_NE(Compare, nullptr);
  EXPECT_EQ(Compare->getPredicate(), CmpInst::ICMP_NE);

  Value *Lanes = B.CreateVectorSplat(4, Flag);
  Value *Bytes = T->boolToInt8(Lanes);
  EXPECT_EQ(Bytes->getType(), FixedVectorType::get(B.getInt8Ty(), 4));
  EXPECT_TRUE(isa<ZExtInst>(Bytes));
  // An operand that is not boolean comes back as the same value, with no conversion.
  EXPECT_EQ(T->boolToInt8(F->getArg(0)), F->getArg(0));
  verify();
}

TEST_F(TranslateValueOperationsTest, CompositesAndInsertPaths) {
  SpvIRBuilder &B = T->getBuilder();
  Type *F32 = B.getFloatTy();
  auto *Vec4 = FixedVectorType::get(F32, 4);
  // vec4(vec2 a, float b, float c): lanes a.x, a.y, b, c.
  Value *Built = T->buildComposite(Vec4, {F->getArg(4), F->getArg(2), F->getArg(3)});
  std::vector<Value *> Lanes;
  // Walks from the last insertelement back through its vector operand to the first, putting each
  // scalar in front, so Lanes ends up in order of insertion.
  for (Value *V = Built; auto *Insert = dyn_cast<InsertElementInst>(V); V = Insert->getOperand(0))
    Lanes.insert(Lanes.begin(), Insert->getOperand(1));
  ASSERT_EQ(Lanes.size(), 4u);
  EXPECT_TRUE(isa<ExtractElementInst>(Lanes[0]));
  EXPECT_TRUE(isa<ExtractElementInst>(Lanes[1]));
  EXPECT_EQ(Lanes[2], F->getArg(2));
  EXPECT_EQ(Lanes[3], F->getArg(3));

  // Member 1 of { float, <3 x float> }, lane 2: out, insert, back.
  StructType *S = StructType::get(Ctx, {F32, FixedVectorType::get(F32, 3)});
  // Member 0 is filled from an argument so that the aggregate is an instruction; on a constant the
  // later extractvalue would fold away.
  Value *Aggregate = B.CreateInsertValue(UndefValue::get(S), F->getArg(3), {0});
  auto *Put =
      dyn_cast<InsertValueInst>(T->insertAtPath(F->getArg(2), Aggregate, ArrayRef<uint32_t>{1, 2}));
  ASSERT_NE(Put, nullptr);
  // The path {1, 2} is split: 1 becomes the insertvalue index, 2 the lane of the insertelement.
  EXPECT_EQ(Put->getIndices(), ArrayRef<unsigned>({1}));
  auto *Lane = dyn_cast<InsertElementInst>(Put->getInsertedValueOperand());
  ASSERT_NE(Lane, nullptr);
  EXPECT_EQ(cast<ConstantInt>(Lane->getOperand(2))->getZExtValue(), 2u);
  // The lane goes into the vector taken out of the aggregate, which keeps the other two lanes.
  EXPECT_TRUE(isa<ExtractValueInst>(Lane->getOperand(0)));
  verify();
}

TEST_F(TranslateValueOperationsTest, FloatDecorations) {
  SpvIRBuilder &B = T->getBuilder();
  // Fast math with NoContraction: every flag but reassociation and
  // contraction; an integer add is left alone.
  Value *Sum = B.CreateFAdd(F->getArg(2), F->getArg(3));
  SpvDecorationMap Decorations;
  Decorations.set(SpvDecoration::FPFastMathMode, {SpvOperand::literal(0x10)});
  Decorations.set(42, {}); // NoContraction
  T->applyFloatDecorations(Sum, Decorations);
  // 0x7F is all seven LLVM fast-math flags. Clearing bit 0 (reassociation) and bit 5 (contraction)
  // leaves 0x5E.
  EXPECT_EQ(getPrecisionInfo(Sum).fastMathFlags, 0x7Fu & ~0x21u);

  Value *Quotient = B.CreateFDiv(F->getArg(2), F->getArg(3));
  SpvDecorationMap Relaxed;
  Relaxed.set(SpvDecoration::RelaxedPrecision, {});
  T->applyFloatDecorations(Quotient, Relaxed);
  EXPECT_TRUE(getPrecisionInfo(Quotient).mediumPrecision);
  EXPECT_TRUE(cast<Instruction>(Quotient)->hasAllowReciprocal());

  // Any non-zero high byte of the driver's setting switches the marks off.
  const uint16_t Saved = getBilSettings();
  for (uint16_t Setting : {0x100, 0x200, 0xFF00}) {
    setBilSettings(Setting);
    Value *Relaxed16 = B.CreateFMul(F->getArg(2), F->getArg(3));
    T->applyFloatDecorations(Relaxed16, Relaxed);
    EXPECT_FALSE(getPrecisionInfo(Relaxed16).mediumPrecision) << Setting;
  }
  // The setting outlives this test, so it is put back. The loop uses EXPECT and not ASSERT so that
  // a failure still gets here.
  setBilSettings(Saved);

  Value *IntegerSum = B.CreateAdd(F->getArg(0), F->getArg(0));
  EXPECT_EQ(T->applyFloatDecorations(IntegerSum, Decorations), IntegerSum);
  EXPECT_FALSE(getPrecisionInfo(IntegerSum).mediumPrecision);

  // A texel index as a coordinate in an image 8192 texels wide.
  Value *Split = T->splitLow13(F->getArg(0));
  EXPECT_EQ(Split->getType(), FixedVectorType::get(B.getInt32Ty(), 2));
  verify();
  std::string Text;
  raw_string_ostream OS(Text);
  F->print(OS);
  // 8192 is 2^13, so the mask gives the remainder and the shift the quotient: index 10000 splits
  // into 1808 and 1.
  EXPECT_NE(OS.str().find("and i32 %0, 8191"), std::string::npos) << Text;
  EXPECT_NE(OS.str().find("lshr i32 %0, 13"), std::string::npos) << Text;
}

#endif

} // namespace
} // namespace pxc::test
