// The toolkit's numeric operations: the IR they emit and, through LLVM's
// interpreter, the values the bit-exact ones compute.

#include "ToolkitFixture.h"

#include "llvm/ExecutionEngine/ExecutionEngine.h"
#include "llvm/ExecutionEngine/GenericValue.h"
#include "llvm/ExecutionEngine/Interpreter.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <gtest/gtest.h>

#include <array>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace pxc::test::numeric_tests {

// Tests parse these declarations into a fresh fixture and give a body to the functions they need
// by running a lambda over a BuiltinGenerator. Checks of instruction shape happen inside that
// lambda, mostly in f, which has one parameter per operand kind. Checks of values need a function
// that returns something, so the other declarations exist for interpret(), which runs a finished
// body. interpret() works on a clone, so a fixture can be evaluated repeatedly and its own IR
// still be counted afterwards.
const char *const NumericModule = R"(
declare void @f(float %x, double %d, half %h, i32 %i, i64 %l, <4 x float> %v, i32* %p)
declare i8 @clz32(i32)
declare i8 @clz64(i64)
declare float @dop(float, float, float, float)
declare float @det2([2 x <2 x float>])
declare float @det3([3 x <3 x float>])
declare float @det4([4 x <4 x float>])
declare float @identity3()
declare float @equalRows3()
declare float @scaled4()
)";

// Enumerators index G.args(), so their order has to match f's parameter list: X is 0, the float,
// and P is 6, the pointer.
enum Arg { X, D, H, I, L, V, P };

// The interpreter has no fma: a float fma becomes a product and a sum in
// double, exact for the small operands these tests use.
void lowerFloatFma(Module &M) {
  // The calls are collected first because erasing an instruction while instructions(F) is being
  // walked would invalidate the iterator.
  SmallVector<IntrinsicInst *, 8> Calls;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (auto *II = dyn_cast<IntrinsicInst>(&I); II && II->getIntrinsicID() == Intrinsic::fma)
        Calls.push_back(II);
  for (IntrinsicInst *II : Calls) {
    IRBuilder<> B(II);
    // Two 24-bit float significands multiply to at most 48 bits, which fit in a double's 53, so
    // the product is exact and only the sum and the final truncation can round. The target type is
    // a scalar double, so the fma calls have to be scalar too.
    auto Wide = [&](unsigned K) { return B.CreateFPExt(II->getArgOperand(K), B.getDoubleTy()); };
    Value *R = B.CreateFAdd(B.CreateFMul(Wide(0), Wide(1)), Wide(2));
    // Truncation restores the call's own type, which replaceAllUsesWith requires. The uses must
    // move before the erase, since an instruction that still has uses cannot be deleted.
    II->replaceAllUsesWith(B.CreateFPTrunc(R, II->getType()));
    II->eraseFromParent();
  }
}

// Promotes slots to registers and folds: the interpreter takes no aggregate
// constants, which the matrix variables start from.
void promote(Module &M) {
  // The managers refer to one another once the proxies exist. Declared from loop to module, they
  // are destroyed in the opposite order, so the outer ones go first.
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  // The module pipeline below contains function passes, which reach their analyses through these
  // proxies, so this has to precede MPM.run.
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  ModulePassManager MPM;
  // sroa splits the matrix slot into scalar values, and instcombine then folds the arithmetic on
  // constants. A pipeline string that fails to parse aborts the program through cantFail.
  cantFail(PB.parsePassPipeline(MPM, "function(sroa,instcombine)"));
  MPM.run(M, MAM);
}

// Runs the defined function Name of Fx's module through the interpreter.
GenericValue interpret(ToolkitFixture &Fx, StringRef Name, ArrayRef<GenericValue> Args,
                       bool Promote = false) {
  // The fixture's module must stay unchanged: lowering removes fma calls that the determinant test
  // counts later, and the engine takes ownership of the module it runs.
  std::unique_ptr<Module> Copy = CloneModule(*Fx.M);
  // Promotion comes before the lowering, so instcombine still sees the llvm.fma calls and can fold
  // those with constant operands.
  if (Promote)
    promote(*Copy);
  lowerFloatFma(*Copy);
  // Looked up before the move below empties Copy. The pointer stays valid because the engine takes
  // over the same Module object. Name has to be a function with a body.
  Function *F = Copy->getFunction(Name);
  std::string Err;
  std::unique_ptr<ExecutionEngine> EE(EngineBuilder(std::move(Copy))
                                          .setEngineKind(EngineKind::Interpreter)
                                          .setErrorStr(&Err)
                                          .create());
  if (!EE) {
    // A non-fatal failure, because gtest's fatal assertions need a function returning void. The
    // caller then compares against a default GenericValue.
    ADD_FAILURE() << Err;
    return GenericValue();
  }
  // The engine and the cloned module die on return, so the result is handed back by value.
  return EE->runFunction(F, Args);
}

// Bits has to equal the width of the parameter it is passed for, because the interpreter combines
// APInts of matching width.
GenericValue intArg(unsigned Bits, uint64_t V) {
  GenericValue G;
  G.IntVal = APInt(Bits, V);
  return G;
}

TEST(BuiltinNumericTest, Constants) {
  ToolkitFixture Fx(NumericModule);
  Fx.run("f", [](BuiltinGenerator &G) {
    auto Print = [](const BuiltinValue &B) {
      std::string S;
      raw_string_ostream OS(S);
      B.getValue()->print(OS);
      return OS.str();
    };
    Type *I32 = G.builder().getInt32Ty();
    // LLVM prints a float in hexadecimal as a double when the short decimal form is not exact.
    // Here 0.1 was rounded to single precision first, hence the low 29 bits are zero.
    EXPECT_EQ(Print(G.getFloatD(0.1)), "float 0x3FB99999A0000000");
    EXPECT_EQ(Print(G.getDouble(0.1)), "double 1.000000e-01");
    EXPECT_EQ(Print(G.getInt32(-2)), "i32 -2");
    EXPECT_FALSE(G.getUInt64(1).isSigned());
    EXPECT_EQ(Print(G.getMaxValue(I32, true)), "i32 2147483647");
    // The unsigned maximum has all 32 bits set, and LLVM prints integers as signed, so 4294967295
    // reads as -1.
    EXPECT_EQ(Print(G.getMaxValue(I32, false)), "i32 -1");
    EXPECT_EQ(Print(G.getMaxValue(G.builder().getFloatTy(), true)), "float 0x47EFFFFFE0000000");
    EXPECT_EQ(Print(G.getMaxValue(G.builder().getHalfTy(), true)), "half 0xH7BFF");
    // Given a vector type, the mask comes back as one scalar of the element type, not as a splat.
    EXPECT_EQ(Print(G.getSignMask(FixedVectorType::get(I32, 4))), "i32 -2147483648");
    G.retVoid();
  });
}

TEST(BuiltinNumericTest, AbsMinMaxAndRecip) {
  ToolkitFixture Fx(NumericModule);
  Fx.run(
      "f",
      [](BuiltinGenerator &G) {
        BuiltinValue Xf = G.args()[X], Si = G.args()[I];
        // Ui wraps the same IR value as Si with the other flag, so any difference in what is
        // emitted comes from the flag alone.
        BuiltinValue Ui(&G, false, Si.getValue());
        // Unsigned: nothing emitted, flagged signed.
        BuiltinValue A = G.abs(Ui);
        EXPECT_EQ(A.getValue(), Ui.getValue());
        EXPECT_TRUE(A.isSigned());
        EXPECT_EQ(cast<CallInst>(G.abs(Si).getValue())->getCalledFunction()->getName(),
                  "_Z9::VEM:absi");
        EXPECT_EQ(cast<CallInst>(G.abs(Xf).getValue())->getCalledFunction()->getName(),
                  "llvm.fabs.f32");
        EXPECT_EQ(cast<CallInst>(G.min(Xf, 0u).getValue())->getCalledFunction()->getName(),
                  "llvm.minnum.f32");
        BuiltinValue M = G.max(Ui, 3u);
        EXPECT_EQ(cast<CallInst>(M.getValue())->getCalledFunction()->getName(), "_Z3maxjj");
        EXPECT_FALSE(M.isSigned());
        // recip allows a reciprocal on its own call only. The word is compared before and after,
        // and the following addition shows that the flag did not leak. The context word of 0
        // matters: had it granted the flag already, a leak would be invisible.
        uint32_t Before = G.fastMathWord();
        auto *R = cast<CallInst>(G.recip(Xf).getValue());
        EXPECT_TRUE(R->hasAllowReciprocal());
        EXPECT_EQ(G.fastMathWord(), Before);
        auto *Sum = cast<Instruction>((Xf + Xf).getValue());
        EXPECT_FALSE(Sum->hasAllowReciprocal());
        G.retVoid();
      },
      false, /*FastMath=*/0);
  Function *Abs = Fx.fn("_Z9::VEM:absi");
  ASSERT_NE(Abs, nullptr);
  EXPECT_TRUE(Abs->hasFnAttribute(Attribute::ReadNone));
  EXPECT_TRUE(Abs->hasFnAttribute(Attribute::NoUnwind));
}

TEST(BuiltinNumericTest, ClassTestsAndTheirFastMathShortcuts) {
  // Bits 2 and 4 are LLVM's no-NaN and no-infinity flags. With both set the class tests have known
  // answers and fold to constants; with 0 each has to emit a comparison.
  for (uint32_t Word : {0u, 2u | 4u}) {
    ToolkitFixture Fx(NumericModule);
    Fx.run(
        "f",
        [&](BuiltinGenerator &G) {
          for (Arg A : {X, D, H}) {
            BuiltinValue V = G.args()[A];
            BuiltinBool Nan = G.isNan(V), Inf = G.isInf(V), Fin = G.isFinite(V);
            if (Word) {
              EXPECT_TRUE(cast<ConstantInt>(Nan.getValue())->isZero());
              EXPECT_TRUE(cast<ConstantInt>(Inf.getValue())->isZero());
              EXPECT_TRUE(cast<ConstantInt>(Fin.getValue())->isOne());
            } else {
              EXPECT_EQ(cast<FCmpInst>(Nan.getValue())->getPredicate(), CmpInst::FCMP_UNO);
              // An ordered predicate is false when an operand is NaN, so a NaN is not reported as
              // infinite.
              EXPECT_EQ(cast<FCmpInst>(Inf.getValue())->getPredicate(), CmpInst::FCMP_OGT);
              // (bits & mask) != mask with the format's own exponent mask.
              auto *Cmp = cast<ICmpInst>(Fin.getValue());
              auto *Mask = cast<ConstantInt>(Cmp->getOperand(1));
              // Each mask is the exponent field in place: 0xFF << 23 for float, 0x7FF << 52 for
              // double and 0x1F << 10 for half.
              uint64_t Want = A == X ? 0x7F800000u : A == D ? 0x7FF0000000000000u : 0x7C00u;
              EXPECT_EQ(Mask->getZExtValue(), Want);
            }
          }
          G.retVoid();
        },
        false, Word);
  }
}

TEST(BuiltinNumericTest, PolynomialAndTables) {
  ToolkitFixture Fx(NumericModule);
  Fx.run("f", [](BuiltinGenerator &G) {
    BuiltinValue Xf = G.args()[X];
    BuiltinOperand C1 = BuiltinOperand::fromDouble(2.0), C2 = BuiltinOperand::fromDouble(3.0);
    // 0x3F800000 is the bit pattern of 1.0f, the leading coefficient. Horner's scheme gives (1 * x
    // + 2) * x + 3, so x = 2 goes through 4 to 11. The running value is the second operand of each
    // fma, which is how Inner is found.
    auto *Outer = cast<CallInst>(G.evalPolynomial(Xf, 0x3F800000u, {C1, C2}).getValue());
    EXPECT_EQ(Outer->getIntrinsicID(), Intrinsic::fma);
    auto *Inner = cast<CallInst>(Outer->getArgOperand(1));
    EXPECT_EQ(Inner->getIntrinsicID(), Intrinsic::fma);
    EXPECT_TRUE(cast<ConstantFP>(Inner->getArgOperand(1))->isExactlyValue(1.0));
    EXPECT_TRUE(cast<ConstantFP>(Outer->getArgOperand(2))->isExactlyValue(3.0));
    // Without further coefficients the leading one is returned as a constant and no fma is
    // emitted.
    EXPECT_TRUE(isa<ConstantFP>(G.evalPolynomial(Xf, 0x40000000u, {}).getValue()));
    GlobalVariable *T1 = BuiltinGenerator::getOrCreateConstantTable(G.module(), "table", {C1, C2});
    // The lookup goes by name: a second request with a shorter list still returns the first table.
    // A name must therefore stand for one set of contents.
    GlobalVariable *T2 = BuiltinGenerator::getOrCreateConstantTable(G.module(), "table", {C1});
    EXPECT_EQ(T1, T2);
    EXPECT_EQ(T1->getAddressSpace(), 2u);
    EXPECT_TRUE(T1->hasInternalLinkage());
    G.retVoid();
  });
}

TEST(BuiltinNumericTest, FieldsAndMasks) {
  ToolkitFixture Fx(NumericModule);
  Fx.run("f", [](BuiltinGenerator &G) {
    IRBuilderBase &B = G.builder();
    // A count equal to the full width is the edge case, since shifting an i128 by 128 yields
    // poison. The casts to ConstantInt work because the builder folds operations on constants.
    auto *All = cast<ConstantInt>(BuiltinGenerator::lowBitsMask128(B, B.getInt32(128)));
    EXPECT_TRUE(All->isMinusOne());
    auto *One = cast<ConstantInt>(BuiltinGenerator::lowBitsMask128(B, B.getInt32(1)));
    EXPECT_TRUE(One->isOne());
    Constant *Lanes = ConstantDataVector::get(B.getContext(), ArrayRef<uint32_t>{1, 2, 3, 4});
    auto *Packed = cast<ConstantInt>(BuiltinGenerator::packElementsToInt128(B, Lanes));
    // Built from the top lane down: 4 ends in bits 96 to 127 and 1 in bits 0 to 31, so element 0
    // is the least significant.
    APInt Want(128, 4);
    Want = (Want.shl(32) | 3).shl(32);
    Want = ((Want | 2).shl(32)) | 1;
    EXPECT_EQ(Packed->getValue(), Want);
    // withExponentBits on a float constant: the mantissa kept, e placed.
    BuiltinValue One1(&G, true, ConstantFP::get(B.getFloatTy(), 1.5));
    // 1.5f is 0x3FC00000 with mantissa 0x400000. The new exponent field is 128 << 23 = 0x40000000,
    // and together they make 0x40400000, which is 3.0f.
    auto *W = cast<ConstantInt>(G.withExponentBits(One1, 128).getValue());
    EXPECT_EQ(W->getZExtValue(), 0x40400000u);
    BuiltinValue HalfTwo(&G, true, ConstantFP::get(B.getHalfTy(), 2.0));
    // Half 2.0 is 0x4000, and 0x4000 >> 10 is 16: the biased exponent, 1 + 15, moved down to bit
    // 0.
    EXPECT_EQ(cast<ConstantInt>(G.exponentBits(HalfTwo).getValue())->getZExtValue(), 16u);
    EXPECT_TRUE(cast<ConstantInt>(
                    G.isZeroExponent(BuiltinValue(&G, true, ConstantFP::get(B.getDoubleTy(), 0.0)))
                        .getValue())
                    ->isOne());
    // -2.0f is 0xC0000000. The sign stays at bit 31 and is not shifted down to 1.
    EXPECT_EQ(
        cast<ConstantInt>(
            G.signBitOf(BuiltinValue(&G, true, ConstantFP::get(B.getFloatTy(), -2.0))).getValue())
            ->getZExtValue(),
        0x80000000u);
    // Atomics: monotonic, system scope, the store size as alignment.
    auto *RMW = cast<AtomicRMWInst>(G.atomicAdd(G.args()[P], 1u).getValue());
    EXPECT_EQ(RMW->getOrdering(), AtomicOrdering::Monotonic);
    EXPECT_EQ(RMW->getAlign().value(), 4u);
    // promoteHalf and divideAsFloat.
    EXPECT_TRUE(G.promoteHalf(G.args()[H]).getType()->isFloatTy());
    EXPECT_EQ(G.promoteHalf(G.args()[I]).getValue(), G.args()[I].getValue());
    // The operands are signed integers, so the quotient computed in floating point returns through
    // a signed conversion, the last instruction emitted.
    BuiltinValue Q = G.divideAsFloat(G.args()[I], G.args()[I]);
    EXPECT_TRUE(isa<FPToSIInst>(Q.getValue()));
    G.retVoid();
  });
}

TEST(BuiltinNumericTest, LeadingZerosForEveryBitPosition) {
  ToolkitFixture Fx(NumericModule);
  Fx.run("clz32", [](BuiltinGenerator &G) { G.ret(G.countLeadingZeros32(G.args()[0])); });
  Fx.run("clz64", [](BuiltinGenerator &G) { G.ret(G.countLeadingZeros64(G.args()[0])); });
  // Zero has no set bit and yields -1, not the width. The functions return i8, so the result is
  // read with sign extension; otherwise -1 would show as 255.
  EXPECT_EQ(interpret(Fx, "clz32", {intArg(32, 0)}).IntVal.getSExtValue(), -1);
  EXPECT_EQ(interpret(Fx, "clz64", {intArg(64, 0)}).IntVal.getSExtValue(), -1);
  for (unsigned Bit = 0; Bit < 32; ++Bit)
    EXPECT_EQ(interpret(Fx, "clz32", {intArg(32, uint64_t(1) << Bit)}).IntVal.getSExtValue(),
              31 - int(Bit));
  // The shift binds tighter than the or, so bit 0 is set as well, and the answer must still follow
  // the highest bit: Bit = 40 gives 23. The range covers both 32-bit halves.
  for (unsigned Bit = 0; Bit < 64; Bit += 1)
    EXPECT_EQ(interpret(Fx, "clz64", {intArg(64, uint64_t(1) << Bit | 1)}).IntVal.getSExtValue(),
              63 - int(Bit));
}

TEST(BuiltinNumericTest, DifferenceOfProductsAndDeterminants) {
  ToolkitFixture Fx(NumericModule);
  Fx.run("dop", [](BuiltinGenerator &G) {
    G.ret(G.diffOfProducts(G.args()[0], G.args()[1], G.args()[2], G.args()[3]));
  });
  for (const char *Name : {"det2", "det3", "det4"})
    Fx.run(Name, [](BuiltinGenerator &G) {
      // The determinant is taken from a variable, so the aggregate argument is stored into one
      // first.
      BuiltinVariable M(G, "m", G.args()[0].getType(), true);
      M = G.args()[0];
      G.ret(G.determinant(M));
    });
  auto F = [](float V) {
    GenericValue G;
    G.FloatVal = V;
    return G;
  };
  // The operands pair as 1 * 4 - 2 * 3 = -2. Pairing them in argument order would give 1 * 2 - 3 *
  // 4 = -10.
  EXPECT_EQ(interpret(Fx, "dop", {F(1), F(2), F(3), F(4)}).FloatVal, -2.0f);
  // Matrices are passed as aggregates, which the interpreter cannot take:
  // wrap each in a function of plain floats.
  // Instead, check the forms: 2 columns is one fma, 3 and 4 fuse their sums.
  auto CountFma = [&](StringRef Name) {
    unsigned N = 0;
    for (Instruction &I : instructions(*Fx.fn(Name)))
      if (auto *II = dyn_cast<IntrinsicInst>(&I))
        N += II->getIntrinsicID() == Intrinsic::fma;
    return N;
  };
  // Values, on constant matrices given column by column.
  auto Constant3 = [](std::array<float, 9> E) {
    // E is captured by value, since the returned body runs after Constant3's parameter is gone.
    return [E](BuiltinGenerator &G) {
      SmallVector<BuiltinValue, 9> Nine;
      for (float X : E)
        Nine.push_back(G.getFloat(X));
      // This overload takes nine scalars and needs no matrix variable, so these functions run
      // without promotion.
      G.ret(G.determinant3x3(Nine));
    };
  };
  Fx.run("identity3", Constant3({1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // The columns are (1, 1, 5), (2, 2, 7) and (3, 3, 9), so the first two rows are both (1, 2, 3)
  // and the determinant is 0.
  Fx.run("equalRows3", Constant3({1, 1, 5, 2, 2, 7, 3, 3, 9}));
  Fx.run("scaled4", [](BuiltinGenerator &G) {
    Type *T = G.function().getParent()->getFunction("det4")->getArg(0)->getType();
    BuiltinVariable M(G, "m", T, true);
    // diag(2, 3, 4, 5) with one off-diagonal element: determinant 120.
    for (unsigned C = 0; C < 4; ++C)
      for (unsigned R = 0; R < 4; ++R)
        M.element2(C, R) = G.getFloat(C == R ? 2.0f + C : (C == 3 && R == 0 ? 7.0f : 0.0f));
    G.ret(G.determinant(M));
  });
  EXPECT_EQ(interpret(Fx, "identity3", {}).FloatVal, 1.0f);
  EXPECT_EQ(interpret(Fx, "equalRows3", {}).FloatVal, 0.0f);
  EXPECT_EQ(interpret(Fx, "scaled4", {}, /*Promote=*/true).FloatVal, 120.0f);
  EXPECT_EQ(CountFma("det2"), 1u);
  EXPECT_EQ(CountFma("det3"), 5u);
  // Four 3x3 determinants of five fma each, plus three that fuse the four terms: 23.
  EXPECT_EQ(CountFma("det4"), 4u * 5u + 3u);
}

} // namespace pxc::test::numeric_tests
