// The instructions, flags and result signedness of the toolkit's operators,
// comparisons, conversions and literals.

#include "ToolkitFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace pxc::test::value_tests {

// Most tests walk a table: each row parses this declaration into a fresh fixture, applies one
// operation inside f's body and checks the resulting value on the spot. The operands of the
// operator tests are arguments of f, not constants, because the builder would fold constants and
// leave no instruction to inspect. LLVM integers carry no sign, so signedness lives in the
// BuiltinValue handle, and rows state it apart from the type. The last two tests look at the
// fast-math word, first on emitted instructions and then as the generator derives it from the
// context.
const char *const ValueModule = R"(
declare void @f(float %fl, double %db, i32 %i, i64 %l, <4 x float> %vf, <4 x i32> %vi, i8* %p)
)";

// Passed to getArg as an index, so the order has to follow f's parameters: Fl is 0 and Ptr is 6.
enum Arg { Fl, Db, I32, I64, VF, VI, Ptr };

using BinaryOp = BuiltinValue (*)(const BuiltinValue &, const BuiltinOperand &);

// One operator applied to an argument and itself, so LeftSigned describes both operands.
struct BinaryRow {
  const char *Name;
  BinaryOp Op;
  Arg Left;
  bool LeftSigned;
  unsigned Opcode;
  // Compared only where the instruction can carry the flag, which add, sub, mul and shl can. In
  // the other rows the value is not read.
  bool NSW;
  // The flag expected on the resulting handle. LLVM IR has no place for it, so it is checked apart
  // from the instruction.
  bool ResultSigned;
};

// These wrappers give the overloaded operators one plain signature, so that a table row can hold
// any of them as a function pointer.
BuiltinValue add(const BuiltinValue &L, const BuiltinOperand &R) { return L + R; }
BuiltinValue sub(const BuiltinValue &L, const BuiltinOperand &R) { return L - R; }
BuiltinValue mul(const BuiltinValue &L, const BuiltinOperand &R) { return L * R; }
BuiltinValue div(const BuiltinValue &L, const BuiltinOperand &R) { return L / R; }
BuiltinValue rem(const BuiltinValue &L, const BuiltinOperand &R) { return L % R; }
BuiltinValue band(const BuiltinValue &L, const BuiltinOperand &R) { return L & R; }
BuiltinValue bor(const BuiltinValue &L, const BuiltinOperand &R) { return L | R; }
BuiltinValue bxor(const BuiltinValue &L, const BuiltinOperand &R) { return L ^ R; }
BuiltinValue shl(const BuiltinValue &L, const BuiltinOperand &R) { return L << R; }
BuiltinValue shr(const BuiltinValue &L, const BuiltinOperand &R) { return L >> R; }
// The arithmetic shift has no operator of its own, since >> emits a logical shift even for signed
// values. The free function needs the generator, which the left handle supplies.
BuiltinValue sar(const BuiltinValue &L, const BuiltinOperand &R) {
  return ashr(*L.getGenerator(), L, R);
}

// The rows fix these rules: signed add, sub and mul get nsw, but a signed shl does not.
// Floating-point results are flagged signed even when the operand was not. Integer results keep
// the left flag, including an lshr of a signed value and an ashr of an unsigned one.
const BinaryRow BinaryRows[] = {
    {"fadd", add, Fl, true, Instruction::FAdd, false, true},
    {"fadd unsigned-flagged", add, VF, false, Instruction::FAdd, false, true},
    {"add nsw", add, I32, true, Instruction::Add, true, true},
    {"add", add, VI, false, Instruction::Add, false, false},
    {"fsub", sub, Db, true, Instruction::FSub, false, true},
    {"sub nsw", sub, I64, true, Instruction::Sub, true, true},
    {"sub", sub, I32, false, Instruction::Sub, false, false},
    {"fmul", mul, Fl, true, Instruction::FMul, false, true},
    {"mul nsw", mul, I32, true, Instruction::Mul, true, true},
    {"mul", mul, I32, false, Instruction::Mul, false, false},
    {"fdiv", div, Fl, false, Instruction::FDiv, false, true},
    {"sdiv", div, I32, true, Instruction::SDiv, false, true},
    {"udiv", div, I64, false, Instruction::UDiv, false, false},
    {"frem", rem, Fl, true, Instruction::FRem, false, true},
    {"srem", rem, I32, true, Instruction::SRem, false, true},
    {"urem", rem, VI, false, Instruction::URem, false, false},
    {"and signed", band, I32, true, Instruction::And, false, true},
    {"or unsigned", bor, I32, false, Instruction::Or, false, false},
    {"xor", bxor, VI, true, Instruction::Xor, false, true},
    {"shl signed", shl, I32, true, Instruction::Shl, false, true},
    {"lshr of a signed value", shr, I32, true, Instruction::LShr, false, true},
    {"lshr", shr, I64, false, Instruction::LShr, false, false},
    {"ashr of an unsigned value", sar, I32, false, Instruction::AShr, false, false},
};

TEST(BuiltinValueTest, BinaryOperatorsEmitTheirInstructionFlagsAndSignedness) {
  for (const BinaryRow &Row : BinaryRows) {
    SCOPED_TRACE(Row.Name);
    // A new module for each row, because each row writes f's body anew.
    ToolkitFixture Fx(ValueModule);
    Fx.run("f", [&](BuiltinGenerator &G) {
      BuiltinValue L(&G, Row.LeftSigned, G.function().getArg(Row.Left));
      BuiltinValue R = Row.Op(L, L);
      auto *I = dyn_cast<BinaryOperator>(R.getValue());
      // Null here means the result was not a binary instruction. The fatal assertion leaves only
      // the lambda, not the test, so later rows still run.
      ASSERT_NE(I, nullptr);
      EXPECT_EQ(I->getOpcode(), Row.Opcode);
      // The nsw and nuw queries are valid only on this class; asking an fadd or an sdiv would fail
      // LLVM's own cast assertion.
      if (isa<OverflowingBinaryOperator>(I)) {
        EXPECT_EQ(I->hasNoSignedWrap(), Row.NSW);
        EXPECT_FALSE(I->hasNoUnsignedWrap());
      }
      // The same guard for the exact flag, which divisions and right shifts carry.
      if (isa<PossiblyExactOperator>(I)) {
        EXPECT_FALSE(I->isExact());
      }
      EXPECT_EQ(R.isSigned(), Row.ResultSigned);
      G.retVoid();
    });
  }
}

// There is no column for the result's signedness, because the test expects a signed flag in every
// row.
struct CompareRow {
  const char *Name;
  BuiltinBool (*Op)(const BuiltinValue &, const BuiltinOperand &);
  Arg Left;
  bool LeftSigned;
  CmpInst::Predicate Pred;
};

BuiltinBool lt(const BuiltinValue &L, const BuiltinOperand &R) { return L < R; }
BuiltinBool gt(const BuiltinValue &L, const BuiltinOperand &R) { return L > R; }
BuiltinBool le(const BuiltinValue &L, const BuiltinOperand &R) { return L <= R; }
BuiltinBool ge(const BuiltinValue &L, const BuiltinOperand &R) { return L >= R; }
BuiltinBool eq(const BuiltinValue &L, const BuiltinOperand &R) { return L == R; }
BuiltinBool ne(const BuiltinValue &L, const BuiltinOperand &R) { return L != R; }

// Floating-point rows use ordered predicates, false on NaN, except for inequality: FCMP_UNE makes
// NaN != NaN true. Equality of integers has a single predicate whatever the flag, while orderings
// of integers split into signed and unsigned.
const CompareRow CompareRows[] = {
    {"slt", lt, I32, true, CmpInst::ICMP_SLT},        {"ult", lt, I32, false, CmpInst::ICMP_ULT},
    {"olt", lt, Fl, false, CmpInst::FCMP_OLT},        {"sgt", gt, VI, true, CmpInst::ICMP_SGT},
    {"ugt", gt, I64, false, CmpInst::ICMP_UGT},       {"ogt", gt, VF, true, CmpInst::FCMP_OGT},
    {"sle", le, I32, true, CmpInst::ICMP_SLE},        {"ule", le, I32, false, CmpInst::ICMP_ULE},
    {"ole", le, Db, true, CmpInst::FCMP_OLE},         {"sge", ge, I32, true, CmpInst::ICMP_SGE},
    {"uge", ge, I32, false, CmpInst::ICMP_UGE},       {"oge", ge, Fl, true, CmpInst::FCMP_OGE},
    {"oeq", eq, Fl, true, CmpInst::FCMP_OEQ},         {"eq", eq, I32, false, CmpInst::ICMP_EQ},
    {"une", ne, VF, true, CmpInst::FCMP_UNE},         {"ne", ne, I64, true, CmpInst::ICMP_NE},
    {"pointer ne", ne, Ptr, false, CmpInst::ICMP_NE},
};

TEST(BuiltinValueTest, ComparisonsFollowTheLeftSide) {
  for (const CompareRow &Row : CompareRows) {
    SCOPED_TRACE(Row.Name);
    ToolkitFixture Fx(ValueModule);
    Fx.run("f", [&](BuiltinGenerator &G) {
      BuiltinValue L(&G, Row.LeftSigned, G.function().getArg(Row.Left));
      // A right side of the other signedness does not count.
      BuiltinValue R(&G, !Row.LeftSigned, G.function().getArg(Row.Left));
      // The pointer row compares with the literal 0 to show that it takes the pointer's type and
      // becomes null, which is checked below.
      BuiltinBool C = Row.Op(L, Row.Left == Ptr ? BuiltinOperand(0u) : BuiltinOperand(R));
      auto *I = dyn_cast<CmpInst>(C.getValue());
      ASSERT_NE(I, nullptr);
      EXPECT_EQ(I->getPredicate(), Row.Pred);
      // The flag on the boolean is independent of the operands, so unsigned comparisons give a
      // signed one too.
      EXPECT_TRUE(C.isSigned());
      if (Row.Left == Ptr) {
        EXPECT_TRUE(isa<ConstantPointerNull>(I->getOperand(1)));
      }
      G.retVoid();
    });
  }
}

// A literal materialised against a left side of each type, or with get().
struct LiteralRow {
  const char *Name;
  // Holds no IR constant yet: the table is built at static initialisation, before a module or
  // context exists.
  BuiltinOperand Literal;
  // Kept as text because an LLVM type belongs to a context, and each row creates its own.
  const char *LeftType; // the left side's type ...
  bool LeftSigned;      // ... and signedness, or
  bool UseGet;          // get(LeftType) instead of toValueLike
  const char *Expected; // the constant, printed
};

// The same literal means different things by use. 0x3F800000 is read as the bits of 1.0f against a
// floating type and then converted by value, so double also gets 1.0, yet it is the number
// 1065353216 against i64. A 32-bit -1 is zero-extended to 4294967295 against an unsigned i64 and
// sign-extended against a signed one. A pointer gets null even for the literal 5.
const LiteralRow LiteralRows[] = {
    {"bits of 1.0 against float", BuiltinOperand(0x3F800000u), "float", true, false,
     "float 1.000000e+00"},
    {"bits of 1.0 against double", BuiltinOperand(0x3F800000u), "double", true, false,
     "double 1.000000e+00"},
    {"bits of 1.0 against half", BuiltinOperand(0x3F800000u), "half", true, false, "half 0xH3C00"},
    {"bits of 1.0 against signed i64", BuiltinOperand(0x3F800000u), "i64", true, false,
     "i64 1065353216"},
    {"-1 against unsigned i64", BuiltinOperand::fromInt(-1), "i64", false, false, "i64 4294967295"},
    {"-1 against signed i64", BuiltinOperand::fromInt(-1), "i64", true, false, "i64 -1"},
    {"-1 by get for i64", BuiltinOperand::fromInt(-1), "i64", false, true, "i64 -1"},
    {"0.1 is single precision", BuiltinOperand::fromDouble(0.1), "double", true, true,
     "double 0x3FB99999A0000000"},
    {"0.1 at double precision", BuiltinOperand::fromDoubleExact(0.1), "double", true, true,
     "double 1.000000e-01"},
    {"splat against a vector", BuiltinOperand(7u), "<2 x i32>", false, false,
     "<2 x i32> <i32 7, i32 7>"},
    {"u8 truncated", BuiltinOperand::fromUInt8(0xff), "i8", false, true, "i8 -1"},
    {"all ones as float", BuiltinOperand::allOnes32(), "i32", true, false, "i32 -1"},
    {"null of a pointer", BuiltinOperand(5u), "i8*", false, false, "i8* null"},
};

TEST(BuiltinValueTest, LiteralsMaterialiseByTheirUse) {
  for (const LiteralRow &Row : LiteralRows) {
    SCOPED_TRACE(Row.Name);
    ToolkitFixture Fx(ValueModule);
    Fx.run("f", [&](BuiltinGenerator &G) {
      Type *T = Fx.type(Row.LeftType);
      // get knows only the type, so -1 for i64 is sign-extended there. toValueLike also reads the
      // left side's flag; the left value itself does not affect the result, so undef is enough.
      Value *V = Row.UseGet
                     ? Row.Literal.get(T)
                     : Row.Literal.toValueLike(BuiltinValue(&G, Row.LeftSigned, UndefValue::get(T)))
                           .getValue();
      std::string S;
      raw_string_ostream OS(S);
      V->print(OS);
      EXPECT_EQ(OS.str(), Row.Expected);
      G.retVoid();
    });
  }
}

TEST(BuiltinValueTest, ConversionsEmitTheirInstructions) {
  ToolkitFixture Fx(ValueModule);
  Fx.run("f", [&](BuiltinGenerator &G) {
    Function &F = G.function();
    BuiltinValue X(&G, true, F.getArg(Fl)), I(&G, true, F.getArg(I32)), VI4(&G, true, F.getArg(VI));
    Type *I32T = G.builder().getInt32Ty();
    Type *V4I32 = FixedVectorType::get(I32T, 4);
    Type *V4F = FixedVectorType::get(G.builder().getFloatTy(), 4);

    // i1 scalar to i32 is a zero extension, a vector a sign extension.
    BuiltinBool B1 = I < 0u;
    EXPECT_TRUE(isa<ZExtInst>(B1.castTo(I32T, true).getValue()));
    BuiltinBool B4 = VI4 < 0u;
    EXPECT_TRUE(isa<SExtInst>(B4.castTo(V4I32, true).getValue()));
    // Constant i1s: true becomes 1 as a scalar and -1 in a vector.
    EXPECT_EQ(cast<ConstantInt>(
                  BuiltinValue(&G, true, G.builder().getTrue()).castTo(I32T, true).getValue())
                  ->getSExtValue(),
              1);
    // The operand is constant, so the cast folds and the result is a Constant, not an instruction.
    // All ones in each lane is the usual vector mask for true.
    auto *SplatTrue = cast<Constant>(
        BuiltinValue(&G, true,
                     ConstantInt::getTrue(FixedVectorType::get(G.builder().getInt1Ty(), 4)))
            .castTo(V4I32, true)
            .getValue());
    EXPECT_TRUE(SplatTrue->isAllOnesValue());

    // A non-constant scalar to a vector: four insertelements, no shuffle.
    Value *Splat = X.castTo(V4F, true).getValue();
    unsigned Inserts = 0;
    // Walks from the last insert back through operand 0, the vector being filled, until the value
    // is no longer an insertelement. One insert per lane gives 4.
    for (Value *V = Splat; auto *IE = dyn_cast<InsertElementInst>(V); V = IE->getOperand(0))
      ++Inserts;
    EXPECT_EQ(Inserts, 4u);

    // Integer to float is a bitcast under castTo; float to unsigned is
    // fptoui under convertTo, flagged signed.
    EXPECT_TRUE(isa<BitCastInst>(I.castTo(G.builder().getFloatTy(), true).getValue()));
    BuiltinValue U = X.convertTo(I32T, false);
    EXPECT_TRUE(isa<FPToUIInst>(U.getValue()));
    EXPECT_TRUE(U.isSigned());
    EXPECT_TRUE(isa<SIToFPInst>(I.convertTo(G.builder().getFloatTy(), true).getValue()));
    BuiltinValue UnsignedI(&G, false, F.getArg(I32));
    EXPECT_TRUE(isa<UIToFPInst>(UnsignedI.convertTo(G.builder().getDoubleTy(), true).getValue()));
    EXPECT_TRUE(isa<FPExtInst>(X.convertTo(G.builder().getDoubleTy(), true).getValue()));
    // Between floating types castTo converts the value, unlike the integer to float case above,
    // where it keeps the bits.
    EXPECT_TRUE(isa<FPTruncInst>(
        BuiltinValue(&G, true, F.getArg(Db)).castTo(G.builder().getFloatTy(), true).getValue()));
    // Integer resizing follows the handle's flag, not the target's.
    EXPECT_TRUE(isa<SExtInst>(I.castTo(G.builder().getInt64Ty(), false).getValue()));
    EXPECT_TRUE(isa<ZExtInst>(UnsignedI.castTo(G.builder().getInt64Ty(), true).getValue()));
    // The argument sets only the result's flag. The extension itself follows the source, so an
    // unsigned i32 is zero-extended to i64 and then flagged signed.
    BuiltinValue W = UnsignedI.widen(true);
    EXPECT_TRUE(isa<ZExtInst>(W.getValue()));
    EXPECT_TRUE(W.isSigned());
    EXPECT_TRUE(W.getType()->isIntegerTy(64));
    // Reinterpretation.
    EXPECT_TRUE(I.asFloat().getType()->isFloatTy());
    // The floating type is the one of equal width: i32 becomes float and i64 becomes double.
    EXPECT_TRUE(BuiltinValue(&G, true, F.getArg(I64)).asFloat().getType()->isDoubleTy());
    EXPECT_FALSE(X.asInt(false).isSigned());
    // Unary operators.
    EXPECT_TRUE(isa<UnaryOperator>(X.negate().getValue()));
    EXPECT_EQ(cast<Instruction>(UnsignedI.negate().getValue())->getOpcode(), Instruction::Sub);
    EXPECT_FALSE(UnsignedI.negate().isSigned());
    EXPECT_EQ(cast<Instruction>((~I).getValue())->getOpcode(), Instruction::Xor);
    // Booleans.
    BuiltinBool NZ(X);
    EXPECT_EQ(cast<FCmpInst>(NZ.getValue())->getPredicate(), CmpInst::FCMP_UNE);
    EXPECT_EQ(cast<ICmpInst>(BuiltinBool(I).getValue())->getPredicate(), CmpInst::ICMP_NE);
    EXPECT_EQ(cast<Instruction>((!B1).getValue())->getOpcode(), Instruction::Xor);
    // These operators are overloaded, so there is no short circuit and no branch: both sides are
    // evaluated and joined by a single instruction.
    EXPECT_EQ(cast<Instruction>((B1 && B1).getValue())->getOpcode(), Instruction::And);
    EXPECT_EQ(cast<Instruction>((B1 || B1).getValue())->getOpcode(), Instruction::Or);
    EXPECT_EQ(cast<Instruction>((B1 ^ I).getValue())->getOpcode(), Instruction::Xor);
    // The literal minus the value.
    auto *Sub = cast<Instruction>(operatorMinusLiteral(BuiltinOperand(31u), I).getValue());
    EXPECT_EQ(cast<ConstantInt>(Sub->getOperand(0))->getZExtValue(), 31u);
    G.retVoid();
  });
}

TEST(BuiltinValueTest, FloatingPointInstructionsCarryTheWordAndTheMark) {
  ToolkitFixture Fx(ValueModule);
  // 2 and 8 are LLVM's no-NaN and no-signed-zeros bits. The contract bit is not in the word passed
  // here; the generator adds it.
  BuiltinContext C = Fx.context("f", /*FastMath=*/2 | 8, /*Relaxed=*/1);
  {
    LambdaGenerator G(C, [](BuiltinGenerator &G) {
      BuiltinValue X(&G, true, G.function().getArg(Fl));
      auto *Add = cast<Instruction>((X + X).getValue());
      // nnan, nsz and the contract that the module does not refuse.
      EXPECT_TRUE(Add->hasNoNaNs());
      EXPECT_TRUE(Add->hasNoSignedZeros());
      EXPECT_TRUE(Add->hasAllowContract());
      // Reassociation is in neither the word nor the default, which shows that no further flag is
      // switched on.
      EXPECT_FALSE(Add->hasAllowReassoc());
      EXPECT_NE(Add->getMetadata("mediumPrecision"), nullptr);
      // A comparison yields an i1 but works on floats, so it is marked as well; the integer
      // addition below is not.
      auto *Cmp = cast<Instruction>((X < X).getValue());
      EXPECT_NE(Cmp->getMetadata("mediumPrecision"), nullptr);
      BuiltinValue I(&G, true, G.function().getArg(I32));
      EXPECT_EQ(cast<Instruction>((I + I).getValue())->getMetadata("mediumPrecision"), nullptr);
      G.retVoid();
    });
    // generate() runs the lambda and finish() completes the function. The enclosing braces end the
    // generator's life before the module is verified.
    G.generate();
    G.finish();
  }
  Fx.verify();
}

// Context is the word put in and Word the one read back from the generator.
struct WordRow {
  uint32_t Context;
  bool DisableContract;
  uint32_t Word;
};

TEST(BuiltinValueTest, FastMathWordFromTheContext) {
  // ~0u passes through untouched, with or without the metadata. Other words are cut to the low
  // seven bits, then gain 32, the contract bit, unless the module disables it: 2 | 4 becomes 38.
  // Disabling only stops the addition and clears nothing, so 0x1ff still gives 0x7f, which
  // includes 32.
  const WordRow Rows[] = {
      {~0u, false, ~0u}, {~0u, true, ~0u},    {0, false, 32},
      {0, true, 0},      {0x1ff, true, 0x7f}, {2 | 4, false, 2 | 4 | 32},
  };
  for (const WordRow &Row : Rows) {
    std::string IR = ValueModule;
    // The named metadata has no operands, so its presence alone is the switch.
    if (Row.DisableContract)
      IR += "!vem.disablefpcontract = !{}\n";
    ToolkitFixture Fx(IR);
    BuiltinContext C = Fx.context("f", Row.Context);
    // The word is settled in the constructor, so the body is empty and generate() is not called.
    LambdaGenerator G(C, [](BuiltinGenerator &) {});
    EXPECT_EQ(G.fastMathWord(), Row.Word) << Row.Context << " " << Row.DisableContract;
  }
}

} // namespace pxc::test::value_tests
