// What the matrix bodies leave in the IR where running them shows nothing:
// the relaxed-precision marks of an "l:" inverse, the variable of a long
// dot-product chain, refused operand shapes, and makeZeroConstant.
#include "builtins/ToolkitFixture.h"
#include "builtins/general/LoweringFixture.h"

#include "builtins/core/ZeroConstant.h"
#include "builtins/image/ImageBuiltins.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

const char *const Types = R"(
%m2 = type { [2 x <2 x float>] }
%m3 = type { [3 x <3 x float>] }
%m5 = type { [5 x <5 x float>] }
%m2x3 = type { [2 x <3 x float>] }
)";

bool marked(const Instruction &I) { return I.getMetadata("mediumPrecision") != nullptr; }

std::string printValue(const Value &V) {
  std::string S;
  raw_string_ostream OS(S);
  V.print(OS);
  return OS.str();
}

// An "l:" inverse: the determinant is never marked, the reciprocal and the
// cofactor products always are.
TEST(MatrixBodiesIR, RelaxedInverseLeavesTheDeterminantUnmarked) {
  std::string IR = std::string(GLSLModuleHead) + Types +
                   "define void @k(%m3 %a) {\n"
                   "  %r = call %m3 @\"_Z9l:inverse2m3\"(%m3 %a)\n  ret void\n}\n"
                   "declare %m3 @\"_Z9l:inverse2m3\"(%m3)\n";
  Lowering L(IR);
  L.lower();
  Function *F = L.fn("_Z9l:inverse2m3");
  ASSERT_TRUE(F && !F->isDeclaration());
  EXPECT_FALSE(F->hasFnAttribute(Attribute::AlwaysInline));
  // Everything before the store into "det" is the determinant.
  bool InDeterminant = true;
  unsigned Marked = 0, DeterminantOps = 0;
  for (Instruction &I : instructions(*F)) {
    if (auto *S = dyn_cast<StoreInst>(&I))
      if (S->getPointerOperand()->getName() == "det") {
        InDeterminant = false;
        continue;
      }
    const bool Arithmetic =
        isa<BinaryOperator>(I) || isa<UnaryOperator>(I) || isa<IntrinsicInst>(I);
    if (!Arithmetic || I.isLifetimeStartOrEnd())
      continue;
    if (InDeterminant) {
      ++DeterminantOps;
      EXPECT_FALSE(marked(I)) << "determinant: " << printValue(I);
    } else {
      ++Marked;
      EXPECT_TRUE(marked(I)) << "after: " << printValue(I);
    }
  }
  // Three minors of a product, a negation and an fma, then a negation, a
  // product and two fmas.
  EXPECT_EQ(DeterminantOps, 3u * 3u + 4u);
  // The reciprocal, four negations, nine minors and nine scalings.
  EXPECT_EQ(Marked, 1u + 4u + 9u * 3u + 9u);
}

// Inner dimensions 2 to 4 are SSA chains; a fifth term needs "v".
TEST(MatrixBodiesIR, LongChainsUseOneVariablePerElement) {
  IRFixture F(std::string(Types) + "declare <5 x float> @five(%m5, <5 x float>)\n"
                                   "declare <3 x float> @two(%m2x3, <2 x float>)\n");
  auto Count = [&](StringRef Fn, auto Pred) {
    unsigned N = 0;
    for (Instruction &I : instructions(*F.fn(Fn)))
      N += Pred(I);
    return N;
  };
  for (const char *Name : {"five", "two"}) {
    BuiltinContext C{*F.fn(Name), nullptr, 0, 0, 0, 0, 1};
    writeGL_fmul(C);
    ASSERT_FALSE(F.fn(Name)->isDeclaration()) << Name;
  }
  auto IsV = [](Instruction &I) { return isa<AllocaInst>(I) && I.getName().startswith("v"); };
  auto IsFma = [](Instruction &I) {
    auto *II = dyn_cast<IntrinsicInst>(&I);
    return II && II->getIntrinsicID() == Intrinsic::fma;
  };
  EXPECT_EQ(Count("five", IsV), 5u);
  EXPECT_EQ(Count("five", IsFma), 5u * 4u);
  EXPECT_EQ(Count("two", IsV), 0u);
  EXPECT_EQ(Count("two", IsFma), 3u);
}

// Operands whose shapes do not agree fail the compile; nothing reads past
// a column or a vector.
TEST(MatrixBodiesIR, DisagreeingShapesAreRefused) {
  const std::pair<const char *, BuiltinHandlerFn> Rows[] = {
      {"declare %m2 @inner_mismatch(%m2, %m3)", writeGL_fmul},
      {"declare <3 x float> @vector_too_short(%m3, <2 x float>)", writeGL_fmul},
      {"declare <2 x float> @row_vector_mismatch(<3 x float>, %m2)", writeGL_fmul},
      {"declare %m3 @scalar_result_type(float, %m2)", writeGL_fmul},
      {"declare %m2x3 @transpose_same(%m2x3)", writeGL_transpose},
      {"declare %m2x3 @outer_swapped(<2 x float>, <3 x float>)", writeGL_outerProduct},
      {"declare %m2 @div_other(%m2, %m3)", writeGL_fdiv},
      {"declare float @det_rect(%m2x3)", writeGL_determinant},
      {"declare %m5 @inverse_five(%m5)", writeGL_inverse},
  };
  for (auto [Decl, Handler] : Rows) {
    SCOPED_TRACE(Decl);
    IRFixture F(std::string(Types) + Decl + "\n");
    Function &Fn = *F.M->begin();
    BuiltinContext C{Fn, nullptr, 0, 0, 0, 0, 1};
    Handler(C);
    EXPECT_TRUE(Fn.isDeclaration());
  }
}

TEST(MatrixBodiesIR, ZeroConstants) {
  ToolkitFixture F("declare void @f()\n");
  struct Row {
    const char *Type;
    const char *Zero;
    bool Signed;
  };
  const Row Rows[] = {{"<4 x float>", "float 0.000000e+00", true},
                      {"double", "double 0.000000e+00", true},
                      {"<2 x half>", "half 0xH0000", true},
                      {"i32", "i32 0", false},
                      {"<4 x i32>", "<4 x i32> zeroinitializer", false}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Type);
    F.run("f", [&](BuiltinGenerator &G) {
      BuiltinValue V = makeZeroConstant(G, F.type(R.Type));
      EXPECT_EQ(V.isSigned(), R.Signed);
      EXPECT_EQ(printValue(*V.getValue()), R.Zero);
    });
  }
}

} // namespace
