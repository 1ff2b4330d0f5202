/*
 * Checks two things: the recogniser for an integer pixel position, and the rewrite of a sampling
 * call into a twin that samples at level zero. The recogniser runs over bodies assembled from a
 * source vector and a fixed extract, convert and insert chain, where each failing case changes one
 * part of the pattern. The rewrite runs on two calls in one function, so that the twins can be
 * compared with each other as well as with the calls they came from.
 */
#include "passes/feature/ScreenSpaceSampling.h"

#include "../../Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

// The names holding "::" are quoted because a bare IR identifier cannot contain a colon. @other
// has the same type and address space as @frag, so only the identity of the global tells them
// apart.
constexpr char Declarations[] = R"(
@frag = external addrspace(14) global <4 x float>
@other = external addrspace(14) global <4 x float>
declare <4 x float> @"VEM::GetFragCoord"()
declare <4 x float> @"VEM::Sample.2D"(i32, <2 x float>, i32, float)
)";

// The pixel position of source S, with the parts a case changes.
std::string pixelPosition(const char *SourceX, const char *SourceY, const char *Undef,
                          const char *YIndex) {
  // Lane 0 and lane YIndex are extracted, converted to i32 and inserted into lanes 0 and 1. With
  // "%f", "%f", "undef" and "1" this is the accepted form: x and y of one vector, built up from
  // undef into %v.
  return std::string("%ex = extractelement <4 x float> ") + SourceX + ", i32 0\n" +
         "%ey = extractelement <4 x float> " + SourceY + ", i32 " + YIndex + "\n" +
         "%ix = fptosi float %ex to i32\n%iy = fptosi float %ey to i32\n" +
         "%v0 = insertelement <2 x i32> " + Undef + ", i32 %ix, i32 0\n" +
         "%v = insertelement <2 x i32> %v0, i32 %iy, i32 1\n";
}

TEST(ScreenSpaceSampling, RecognisesTheIntegerPixelPosition) {
  // x and y name the vector each extract reads. Where %g is an fadd it is only filler; the case
  // "two loads" is the one that reads y from %g, and it is refused although both loads read the
  // same global.
  struct Case {
    const char *name;
    const char *sources; // defines %f and %g
    const char *x;
    const char *y;
    const char *undef;
    const char *yIndex;
    bool withFunction; // the "VEM::GetFragCoord" function is given
    bool found;
  } Cases[] = {
      {"load of the position",
       "%f = load <4 x float>, <4 x float> addrspace(14)* @frag\n%g = "
       "load <4 x float>, <4 x float> addrspace(14)* @frag\n",
       "%f", "%f", "undef", "1", false, true},
      {"call of the query",
       "%f = call <4 x float> @\"VEM::GetFragCoord\"()\n%g = fadd <4 x float> %f, %f\n", "%f", "%f",
       "undef", "1", true, true},
      {"call without the function given",
       "%f = call <4 x float> @\"VEM::GetFragCoord\"()\n%g = fadd <4 x float> %f, %f\n", "%f", "%f",
       "undef", "1", false, false},
      {"two loads",
       "%f = load <4 x float>, <4 x float> addrspace(14)* @frag\n%g = "
       "load <4 x float>, <4 x float> addrspace(14)* @frag\n",
       "%f", "%g", "undef", "1", false, false},
      {"other global",
       "%f = load <4 x float>, <4 x float> addrspace(14)* @other\n%g = fadd <4 x float> %f, %f\n",
       "%f", "%f", "undef", "1", false, false},
      {"y from z",
       "%f = load <4 x float>, <4 x float> addrspace(14)* @frag\n%g = fadd <4 x float> %f, %f\n",
       "%f", "%f", "undef", "2", false, false},
      {"not into undef",
       "%f = load <4 x float>, <4 x float> addrspace(14)* @frag\n%g = fadd <4 x float> %f, %f\n",
       "%f", "%f", "zeroinitializer", "1", false, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    std::string IR = std::string(Declarations) + "define <2 x i32> @f() {\n" + C.sources +
                     pixelPosition(C.x, C.y, C.undef, C.yIndex) + "ret <2 x i32> %v\n}\n";
    test::IRFixture Fx(IR);
    ASSERT_TRUE(Fx.M);
    GlobalVariable *Frag = Fx.M->getGlobalVariable("frag");
    // With a null query function, even a call to the declared "VEM::GetFragCoord" is not accepted;
    // the caller decides which function counts.
    Function *Query = C.withFunction ? Fx.fn("VEM::GetFragCoord") : nullptr;
    bool Found = false;
    Value *Source = nullptr;
    // The return value and Found must agree, and Source must stay null on a refusal. On success it
    // is the whole vector %f, not one of the extracted components.
    EXPECT_EQ(isIntegerPixelPosition(Fx.value("f", "v"), Frag, Query, Found, Source), C.found);
    EXPECT_EQ(Found, C.found);
    EXPECT_EQ(Source, C.found ? Fx.value("f", "f") : nullptr);
  }
}

// The two calls differ in their metadata and in the new coordinate: %c is an fmul and %xy a
// shuffle. That separates the twins when the precision mark is checked.
TEST(ScreenSpaceSampling, NearestLevelZeroTwin) {
  test::IRFixture Fx(std::string(Declarations) + R"(
define <4 x float> @f(i32 %s, <2 x float> %uv, float %lod) {
  %p = call <4 x float> @"VEM::GetFragCoord"()
  %xy = shufflevector <4 x float> %p, <4 x float> undef, <2 x i32> <i32 0, i32 1>
  %c = fmul fast <2 x float> %xy, <float 1.0, float 1.0>
  %t = call <4 x float> @"VEM::Sample.2D"(i32 %s, <2 x float> %uv, i32 0, float %lod), !mediumPrecision !0
  %u = call <4 x float> @"VEM::Sample.2D"(i32 %s, <2 x float> %uv, i32 0, float %lod)
  %sum = fadd <4 x float> %t, %u
  ret <4 x float> %sum
}
!0 = !{}
)");
  ASSERT_TRUE(Fx.M);
  IRBuilder<ConstantFolder, PrecisionInserter> Builder(Fx.M->getContext());
  auto *First = cast<CallInst>(Fx.value("f", "t"));
  auto *Second = cast<CallInst>(Fx.value("f", "u"));
  CallInst *A = rewriteNNLODCall(*Fx.M, Builder, First, Fx.value("f", "c"));
  CallInst *B = rewriteNNLODCall(*Fx.M, Builder, Second, Fx.value("f", "xy"));
  ASSERT_TRUE(A && B);
  // Each twin has a declaration of its own, in front of its call, which
  // stays.
  EXPECT_NE(A->getCalledFunction(), B->getCalledFunction());
  // Only the prefix is compared, since each twin's declaration needs a name of its own and so the
  // endings differ.
  EXPECT_TRUE(A->getCalledFunction()->getName().startswith("VEM::Sample.2D.NN.LOD."));
  EXPECT_TRUE(B->getCalledFunction()->getName().startswith("VEM::Sample.2D.NN.LOD."));
  // The twin directly precedes its call, so it is placed where every operand of that call is
  // already defined.
  EXPECT_EQ(A->getNextNode(), First);
  EXPECT_EQ(B->getNextNode(), Second);
  EXPECT_TRUE(A->getCalledFunction()->hasFnAttribute(Attribute::ReadOnly));
  EXPECT_TRUE(A->getCalledFunction()->hasFnAttribute(Attribute::NoUnwind));
  // The sampler and the third operand are taken over from the call; only the coordinate and the
  // level are replaced.
  EXPECT_EQ(A->getArgOperand(0), First->getArgOperand(0));
  EXPECT_EQ(A->getArgOperand(1), Fx.value("f", "c"));
  EXPECT_EQ(A->getArgOperand(2), First->getArgOperand(2));
  // The original level is the argument %lod, so finding a constant here shows that it was replaced
  // and not copied.
  auto *Lod = dyn_cast<ConstantFP>(A->getArgOperand(3));
  ASSERT_TRUE(Lod);
  EXPECT_TRUE(Lod->isZero());
  // A floating-point coordinate passes the call's precision on; a shuffle
  // is no floating-point operation.
  EXPECT_TRUE(A->getMetadata("mediumPrecision"));
  EXPECT_FALSE(B->getMetadata("mediumPrecision"));
  EXPECT_FALSE(verifyModule(*Fx.M, &errs()));
}

} // namespace
