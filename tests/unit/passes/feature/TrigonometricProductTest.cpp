// sin(x)·cos(x) products rewritten as sin(2x)/2: which shapes are rewritten,
// and that the rewritten functions compute the same on the host within a
// small tolerance.
#include "passes/feature/TrigonometricProduct.h"

#include "JitHarness.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace llvm;
using namespace pxc;

namespace {

// The native functions have bodies that call the LLVM intrinsics, so the module can run on the
// host. In every shape the product is named %g, which is how findProduct picks it out; a new shape
// must keep that name and needs a row in Shapes.
const char *const ProductModule = R"(
target triple = "zyt64"
declare float @llvm.sin.f32(float)
declare float @llvm.cos.f32(float)
declare <4 x float> @llvm.sin.v4f32(<4 x float>)
declare <4 x float> @llvm.cos.v4f32(<4 x float>)
define float @_Z10native_sinf(float %x) {
  %r = call float @llvm.sin.f32(float %x)
  ret float %r
}
define float @_Z10native_cosf(float %x) {
  %r = call float @llvm.cos.f32(float %x)
  ret float %r
}
define <4 x float> @_Z10native_sinDv4_f(<4 x float> %x) {
  %r = call <4 x float> @llvm.sin.v4f32(<4 x float> %x)
  ret <4 x float> %r
}
define <4 x float> @_Z10native_cosDv4_f(<4 x float> %x) {
  %r = call <4 x float> @llvm.cos.v4f32(<4 x float> %x)
  ret <4 x float> %r
}

define float @sin_cos(float %a, float %b) {
  %x = fadd float %a, 0.25
  %s = call float @_Z10native_sinf(float %x)
  %c = call float @_Z10native_cosf(float %x)
  %g = fmul fast float %s, %c
  ret float %g
}
define float @cos_sin(float %a, float %b) {
  %x = fadd float %a, 0.25
  %c = call float @_Z10native_cosf(float %x)
  %s = call float @_Z10native_sinf(float %x)
  %g = fmul fast float %c, %s
  ret float %g
}
define float @cos_b_sin(float %a, float %b) {
  %x = fadd float %a, 0.25
  %c = call float @_Z10native_cosf(float %x)
  %cb = fmul float %c, %b
  %s = call float @_Z10native_sinf(float %x)
  %g = fmul fast float %cb, %s
  ret float %g
}
define float @a_sin_cos_b(float %a, float %b) {
  %x = fadd float %a, 0.25
  %s = call float @_Z10native_sinf(float %x)
  %as = fmul float %b, %s
  %c = call float @_Z10native_cosf(float %x)
  %cb = fmul float %c, %a
  %g = fmul fast float %as, %cb
  ret float %g
}
define float @sin_a_cos(float %a, float %b) {
  %x = fadd float %a, 0.25
  %s = call float @_Z10native_sinf(float %x)
  %sa = fmul float %s, %b
  %c = call float @_Z10native_cosf(float %x)
  %g = fmul fast float %sa, %c
  ret float %g
}
define float @not_fast(float %a, float %b) {
  %x = fadd float %a, 0.25
  %s = call float @_Z10native_sinf(float %x)
  %c = call float @_Z10native_cosf(float %x)
  %g = fmul nnan ninf nsz arcp contract afn float %s, %c
  ret float %g
}
define float @second_use(float %a, float %b) {
  %x = fadd float %a, 0.25
  %s = call float @_Z10native_sinf(float %x)
  %c = call float @_Z10native_cosf(float %x)
  %g = fmul fast float %s, %c
  %r = fadd float %g, %s
  ret float %r
}
define float @argument(float %a, float %b) {
  %s = call float @_Z10native_sinf(float %a)
  %c = call float @_Z10native_cosf(float %a)
  %g = fmul fast float %s, %c
  ret float %g
}
define float @different(float %a, float %b) {
  %x = fadd float %a, 0.25
  %y = fadd float %b, 0.25
  %s = call float @_Z10native_sinf(float %x)
  %c = call float @_Z10native_cosf(float %y)
  %g = fmul fast float %s, %c
  ret float %g
}
define <4 x float> @sin_cos4(<4 x float> %a) {
  %x = fadd <4 x float> %a, <float 0.25, float 0.5, float 1.0, float 2.0>
  %s = call <4 x float> @_Z10native_sinDv4_f(<4 x float> %x)
  %c = call <4 x float> @_Z10native_cosDv4_f(<4 x float> %x)
  %g = fmul fast <4 x float> %s, %c
  ret <4 x float> %g
}
)";

// Whether each shape is rewritten. not_fast has every fast-math flag except reassoc, second_use
// reads the sine again after the product, argument takes its angle straight from a parameter
// instead of an instruction, and different uses two angles.
const std::pair<const char *, bool> Shapes[] = {
    {"sin_cos", true},    {"cos_sin", true},   {"cos_b_sin", true},   {"a_sin_cos_b", true},
    {"sin_a_cos", true},  {"not_fast", false}, {"second_use", false}, {"argument", false},
    {"different", false}, {"sin_cos4", true},
};

// Finds the product by its IR name and returns null when the function has no %g.
Instruction *findProduct(Function &F) {
  for (Instruction &I : instructions(F))
    if (I.getName() == "g")
      return &I;
  return nullptr;
}

// Collects the functions whose names start with _Z and contain Prefix, ordered by the key of their
// return type. The _Z test keeps out the llvm.sin and llvm.cos declarations. For the sines, the
// float version with key 0x8020 comes before the four-lane one with key 0x48020.
SmallVector<Function *, 4> sortedByKey(Module &M, StringRef Prefix) {
  SmallVector<Function *, 4> List;
  for (Function &F : M)
    if (F.getName().startswith("_Z") && F.getName().contains(Prefix))
      List.push_back(&F);
  std::sort(List.begin(), List.end(), [](Function *A, Function *B) {
    return trigTypeKey(A->getReturnType()) < trigTypeKey(B->getReturnType());
  });
  return List;
}

// Runs the rewrite as the pass does: (sine, cosine), then (cosine, sine).
bool rewrite(Module &M, Instruction *G) {
  SmallVector<Function *, 4> Sines = sortedByKey(M, "native_sin");
  SmallVector<Function *, 4> Cosines = sortedByKey(M, "native_cos");
  // The sine and cosine must both return exactly the product's type; if either is missing, G is
  // left alone.
  Function *Sin = findByReturnType(Sines, G->getType());
  Function *Cos = findByReturnType(Cosines, G->getType());
  if (!Sin || !Cos)
    return false;
  // The second order is tried only if the first one refused, so G is not used again after a
  // successful rewrite.
  return rewriteSinCosProduct(G, Sin, Cos) || rewriteSinCosProduct(G, Cos, Sin);
}

TEST(TrigonometricProduct, TypeKeysOrderAndFindExactTypes) {
  LLVMContext Ctx;
  Type *F32 = Type::getFloatTy(Ctx), *F16 = Type::getHalfTy(Ctx), *I32 = Type::getInt32Ty(Ctx);
  // The low bits hold the scalar's width, 0x8000 marks floating point and the lane count sits from
  // bit 16 up: <4 x float> is 4 * 0x10000 + 0x8000 + 32 = 0x48020.
  EXPECT_EQ(trigTypeKey(I32), 32u);
  EXPECT_EQ(trigTypeKey(F32), 0x8020u);
  EXPECT_EQ(trigTypeKey(F16), 0x8010u);
  EXPECT_EQ(trigTypeKey(FixedVectorType::get(F32, 4)), 0x48020u);

  std::unique_ptr<Module> M = jit::parseModule(Ctx, ProductModule);
  ASSERT_TRUE(M);
  SmallVector<Function *, 4> Sines = sortedByKey(*M, "native_sin");
  EXPECT_EQ(findByReturnType(Sines, F32), M->getFunction("_Z10native_sinf"));
  EXPECT_EQ(findByReturnType(Sines, FixedVectorType::get(F32, 4)),
            M->getFunction("_Z10native_sinDv4_f"));
  // The module has float and <4 x float> only, so half and <2 x float> must give null and not the
  // nearest key.
  EXPECT_EQ(findByReturnType(Sines, F16), nullptr);
  EXPECT_EQ(findByReturnType(Sines, FixedVectorType::get(F32, 2)), nullptr);
}

TEST(TrigonometricProduct, RewritesTheFastShapesOnly) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = jit::parseModule(Ctx, ProductModule);
  ASSERT_TRUE(M);
  for (const auto &[Name, Expected] : Shapes) {
    Function &F = *M->getFunction(Name);
    EXPECT_EQ(rewrite(*M, findProduct(F)), Expected) << Name;
    // A refused shape keeps its original calls, so the checks on the rewritten form do not apply
    // to it.
    if (!Expected)
      continue;
    // Nothing live reads the cosine call any more; the sine takes 2x.
    for (Instruction &I : instructions(F))
      if (auto *Call = dyn_cast<CallInst>(&I)) {
        // The cosine call may stay in the function, but whatever reads it must have no users. In
        // cos_b_sin, for example, %cb may remain as long as nothing reads it.
        if (Call->getCalledFunction()->getName().contains("native_cos"))
          for (User *U : Call->users())
            EXPECT_TRUE(U->use_empty()) << Name;
        else
          EXPECT_EQ(cast<Instruction>(Call->getArgOperand(0))->getOpcode(), Instruction::FMul)
              << Name;
      }
  }
  std::string Msg;
  raw_string_ostream OS(Msg);
  // Verified once after all the rewrites, so the refused functions are covered too.
  EXPECT_FALSE(verifyModule(*M, &OS)) << OS.str();
}

// An absolute part for results near zero plus a part relative to B, the value before the rewrite.
// For B = 0.5 the limit is 2e-6 + 1e-5 = 1.2e-5. A NaN on either side makes the comparison false.
bool close(float A, float B) { return std::fabs(A - B) <= 2e-6f + 2e-5f * std::fabs(B); }

TEST(TrigonometricProduct, RewrittenProductsComputeTheSame) {
  LLVMContext Ctx;
  // The same text is parsed twice so that one copy stays untouched as the reference.
  std::unique_ptr<Module> Before = jit::parseModule(Ctx, ProductModule);
  std::unique_ptr<Module> After = jit::parseModule(Ctx, ProductModule);
  ASSERT_TRUE(Before && After);
  // The refused shapes go through the rewrite as well and must then compute the same. The result
  // is ignored here because the test above checks it.
  for (const auto &Shape : Shapes)
    rewrite(*After, findProduct(*After->getFunction(Shape.first)));
  // Built only after the rewrites are finished, so the code that runs is the rewritten form.
  jit::JitModule B(*Before), A(*After);
  ASSERT_TRUE(B.ok() && A.ok());
  const float Inputs[] = {0.0f, 0.3f, -1.2f, 2.5f, 3.0f, -7.75f};
  for (const auto &Shape : Shapes) {
    // This shape takes and returns a vector, so calling it as a scalar function would not match
    // its signature; it is run separately below.
    if (std::string(Shape.first) == "sin_cos4")
      continue;
    // The second argument, 1.5, is %b, so a lost or doubled factor changes the result. For sin_cos
    // at 0 the angle is 0.25, and both forms give sin(0.5) / 2, about 0.2397.
    for (float X : Inputs)
      EXPECT_PRED2(close, A.call<float>(Shape.first, X, 1.5f), B.call<float>(Shape.first, X, 1.5f))
          << Shape.first << "(" << X << ")";
  }
  for (float X : Inputs) {
    // The lanes get different inputs, and %a is further shifted by a different constant in each,
    // so mixed-up lanes would show.
    std::array<float, 4> In{X, -X, X * 0.5f, X + 1.0f};
    auto RA = A.call<std::array<float, 4>>("sin_cos4", In);
    auto RB = B.call<std::array<float, 4>>("sin_cos4", In);
    for (unsigned L = 0; L < 4; ++L)
      EXPECT_PRED2(close, RA[L], RB[L]) << "sin_cos4 lane " << L << " (" << X << ")";
  }
}

} // namespace
