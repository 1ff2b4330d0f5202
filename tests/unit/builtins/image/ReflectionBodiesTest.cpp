// reflect, refract and faceforward of a GLSL module run on the host against
// the formulas evaluated here, at the edges of refract (k < 0, k = 0) and of
// faceforward (a zero and a NaN dot product).
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cmath>
#include <limits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;

namespace {

using F4 = std::array<float, 4>;

const char *const GeometryModule = R"(
target triple = "zyt64"
define <4 x float> @reflect(<4 x float> %i, <4 x float> %n) {
  %r = call <4 x float> @_Z7reflectDv4_fS_(<4 x float> %i, <4 x float> %n)
  ret <4 x float> %r
}
define <4 x float> @refract(<4 x float> %i, <4 x float> %n, float %eta) {
  %r = call <4 x float> @_Z7refractDv4_fS_f(<4 x float> %i, <4 x float> %n, float %eta)
  ret <4 x float> %r
}
define float @refract1(float %i, float %n, float %eta) {
  %r = call float @_Z7refractfff(float %i, float %n, float %eta)
  ret float %r
}
define <4 x float> @faceforward(<4 x float> %n, <4 x float> %i, <4 x float> %nref) {
  %r = call <4 x float> @_Z11faceforwardDv4_fS_S_(<4 x float> %n, <4 x float> %i, <4 x float> %nref)
  ret <4 x float> %r
}
declare <4 x float> @_Z7reflectDv4_fS_(<4 x float>, <4 x float>)
declare <4 x float> @_Z7refractDv4_fS_f(<4 x float>, <4 x float>, float)
declare float @_Z7refractfff(float, float, float)
declare <4 x float> @_Z11faceforwardDv4_fS_S_(<4 x float>, <4 x float>, <4 x float>)
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

float dot(const F4 &A, const F4 &B) {
  return A[0] * B[0] + A[1] * B[1] + A[2] * B[2] + A[3] * B[3];
}

struct ReflectionBodies : testing::Test {
  static inline LLVMContext Ctx;
  static inline std::unique_ptr<Module> M;
  static inline std::unique_ptr<JitModule> J;
  static void SetUpTestSuite() {
    M = parseModule(Ctx, GeometryModule);
    if (M)
      J = std::make_unique<JitModule>(*M);
  }
  static void TearDownTestSuite() {
    J.reset();
    M.reset();
  }
  void SetUp() override { ASSERT_TRUE(J && J->ok()); }
};

TEST_F(ReflectionBodies, Reflect) {
  const F4 I{1, -1, 0.5f, 0}, N{0, 1, 0, 0};
  const F4 R = J->call<F4>("reflect", I, N);
  const float D = dot(N, I);
  for (int K = 0; K < 4; ++K)
    EXPECT_FLOAT_EQ(R[K], I[K] - N[K] * (2 * D)) << K;
}

TEST_F(ReflectionBodies, RefractAtItsEdges) {
  const F4 N{0, 1, 0, 0};
  struct Row {
    const char *What;
    F4 I;
    float Eta;
  };
  const float S = std::sqrt(0.5f);
  const Row Rows[] = {
      {"k > 0", {0.6f, -0.8f, 0, 0}, 0.75f},
      // Grazing from the dense side: total internal reflection, the zero
      // vector.
      {"k < 0", {0.9f, -std::sqrt(1 - 0.81f), 0, 0}, 1.5f},
      // Grazing at eta 1: k = 0 exactly, eta * I - eta * d * N.
      {"k = 0", {1, 0, 0, 0}, 1.0f},
      {"k > 0 at 45 degrees", {S, -S, 0, 0}, 1.2f},
  };
  for (const Row &R : Rows) {
    const float D = dot(N, R.I);
    const float K = 1 - R.Eta * R.Eta * (1 - D * D);
    const F4 Got = J->call<F4>("refract", R.I, N, R.Eta);
    for (int C = 0; C < 4; ++C) {
      const float Want = K < 0 ? 0.0f : R.Eta * R.I[C] - (R.Eta * D + std::sqrt(K)) * N[C];
      EXPECT_NEAR(Got[C], Want, 1e-6f) << R.What << " component " << C;
    }
  }
  EXPECT_EQ(J->call<float>("refract1", 0.5f, 1.0f, 2.0f), 0.0f); // k = 1 - 4 * 0.75 < 0
  EXPECT_FLOAT_EQ(J->call<float>("refract1", -1.0f, 1.0f, 0.5f), -1.0f);
  // A NaN dot product makes k NaN: the ordered test k < 0 fails, so the
  // result is computed (NaN), not the zero of total internal reflection.
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const F4 Got = J->call<F4>("refract", F4{NaN, -0.8f, 0, 0}, N, 0.75f);
  for (int C = 0; C < 4; ++C)
    EXPECT_TRUE(std::isnan(Got[C])) << "component " << C;
  EXPECT_TRUE(std::isnan(J->call<float>("refract1", NaN, 1.0f, 0.5f)));
}

TEST_F(ReflectionBodies, FaceforwardTurnsNUnlessFacing) {
  const F4 N{1, 2, 3, 4};
  const F4 Minus{-1, -2, -3, -4};
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char *What;
    F4 I, NRef;
    F4 Want;
  };
  const Row Rows[] = {
      {"facing", {1, 0, 0, 0}, {-1, 0, 0, 0}, N},
      {"away", {1, 0, 0, 0}, {1, 0, 0, 0}, Minus},
      {"zero dot product", {1, 0, 0, 0}, {0, 1, 0, 0}, Minus},
      {"NaN dot product", {NaN, 0, 0, 0}, {1, 0, 0, 0}, Minus},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(J->call<F4>("faceforward", N, R.I, R.NRef), R.Want) << R.What;
}

} // namespace
