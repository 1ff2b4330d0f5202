// yuv_2_rgb and rgb_2_yuv run on the host: the translated product of the
// standard's coefficients and vec4(c, 1.0), lowered by the built-in writer,
// gives what the coefficient table gives, and the black points of the
// narrow and full ranges come out black.
#include "GLSLRoadFixture.h"
#include "JitHarness.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <array>
#include <cmath>

using namespace llvm;

namespace pxc {
namespace {

const char *const Conversions = R"(#version 300 es
#extension GL_EXT_YUV_target : require
precision highp float;
uniform vec3 c;
layout(location = 0) out vec4 o;
vec4 toRgb601(vec3 v) { return vec4(yuv_2_rgb(v, itu_601), 0.0); }
vec4 toRgb601Full(vec3 v) { return vec4(yuv_2_rgb(v, itu_601_full_range), 0.0); }
vec4 toRgb709(vec3 v) { return vec4(yuv_2_rgb(v, itu_709), 0.0); }
vec4 toYuv601(vec3 v) { return vec4(rgb_2_yuv(v, itu_601), 0.0); }
vec4 toYuv601Full(vec3 v) { return vec4(rgb_2_yuv(v, itu_601_full_range), 0.0); }
vec4 toYuv709(vec3 v) { return vec4(rgb_2_yuv(v, itu_709), 0.0); }
void main() {
  o = toRgb601(c) + toRgb601Full(c) + toRgb709(c) + toYuv601(c) + toYuv601Full(c) + toYuv709(c);
}
)";

// A vec3 argument: the host stores <3 x float> in 16 bytes.
struct Vec3Arg {
  float v[4];
};
struct Vec4 {
  float v[4];
};

// One row of the conversion table: columns 0, 1, 2 and the offset.
struct Conversion {
  const char *function;
  float column[4][3];
};

const Conversion Table[] = {
    {"toRgb601",
     {{1.16780818f, 1.16780818f, 1.16780818f},
      {0.0f, -0.392914534f, 2.02316523f},
      {1.600721f, -0.815358758f, 0.0f},
      {-0.874202192f, 0.531667829f, -1.08563077f}}},
    {"toRgb601Full",
     {{1.0f, 1.0f, 1.0f},
      {0.0f, -0.344136298f, 1.77199996f},
      {1.40199995f, -0.714136302f, 0.0f},
      {-0.70168525f, 0.529653549f, -0.886866093f}}},
    {"toRgb709",
     {{1.16780818f, 1.16780818f, 1.16780818f},
      {0.0f, -0.213875815f, 2.11861467f},
      {1.79801381f, -0.534476697f, 0.0f},
      {-0.972945094f, 0.301482677f, -1.13340223f}}},
    {"toYuv601",
     {{0.256035179f, -0.147788227f, 0.437927663f},
      {0.502651036f, -0.290139437f, -0.366709769f},
      {0.0976187661f, 0.437927663f, -0.0712179095f},
      {0.0625610948f, 0.500488758f, 0.500488758f}}},
    {"toYuv601Full",
     {{0.298999995f, -0.168735892f, 0.5f},
      {0.587000012f, -0.331264108f, -0.418687582f},
      {0.114f, 0.5f, -0.0813124105f},
      {-0.0f, 0.500488758f, 0.500488758f}}},
    {"toYuv709",
     {{0.182050437f, -0.100348592f, 0.437927663f},
      {0.612429321f, -0.337579072f, -0.397772253f},
      {0.0618252195f, 0.437927663f, -0.0401554182f},
      {0.0625610948f, 0.500488758f, 0.500488758f}}},
};

class ColourConversionExecution : public GLSLRoadFixture {
protected:
  // The translated module's conversion functions, callable on the host
  // with the built-in writer giving the matrix product its body.
  void SetUp() override {
    GLSLRoadFixture::SetUp();
    RoadOutcome Out = compile(Conversions, 1, true);
    ASSERT_EQ(Out.Errors, 0u) << Out.Log;
    ASSERT_EQ(Out.InternalErrors, 0u);
    ASSERT_TRUE(Out.BrokenAt.empty());
    SMDiagnostic Diagnostic;
    M = parseAssemblyString(Out.Text[GLSLObservePoint::AfterTranslation], Diagnostic, Ctx);
    ASSERT_TRUE(M) << Diagnostic.getMessage().str();
    // main only keeps the functions alive; the stage's globals have no
    // host storage.
    if (Function *Main = M->getFunction("glsl_main"))
      Main->eraseFromParent();
    for (GlobalVariable &G : make_early_inc_range(M->globals()))
      if (G.use_empty())
        G.eraseFromParent();
    for (Function &F : *M)
      if (!F.isDeclaration())
        F.setLinkage(GlobalValue::ExternalLinkage);
    J = std::make_unique<jit::JitModule>(*M);
    ASSERT_TRUE(J->ok());
  }
  void TearDown() override {
    J.reset();
    M.reset();
    GLSLRoadFixture::TearDown();
  }
  Vec4 convert(const char *Function, float A, float B, float C) {
    return J->call<Vec4>(Function, Vec3Arg{{A, B, C, 0.0f}});
  }
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<jit::JitModule> J;
};

TEST_F(ColourConversionExecution, EveryStandardFollowsTheTable) {
  const std::array<float, 3> Inputs[] = {
      {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.25f, 0.5f, 0.75f}, {0.9f, 0.1f, 0.6f}};
  for (const Conversion &Row : Table) {
    SCOPED_TRACE(Row.function);
    for (const std::array<float, 3> &In : Inputs) {
      Vec4 Out = convert(Row.function, In[0], In[1], In[2]);
      for (unsigned K = 0; K < 3; ++K) {
        double Expected = double(Row.column[0][K]) * In[0] + double(Row.column[1][K]) * In[1] +
                          double(Row.column[2][K]) * In[2] + double(Row.column[3][K]);
        EXPECT_NEAR(Out.v[K], Expected, 2e-6)
            << "component " << K << " of (" << In[0] << ", " << In[1] << ", " << In[2] << ")";
      }
      EXPECT_EQ(Out.v[3], 0.0f);
    }
  }
}

TEST_F(ColourConversionExecution, BlackPointsComeOutBlack) {
  // Narrow range: luma 64/1023 and chroma 512/1023 are black.
  Vec4 Narrow = convert("toRgb601", 64.0f / 1023, 512.0f / 1023, 512.0f / 1023);
  Vec4 Narrow709 = convert("toRgb709", 64.0f / 1023, 512.0f / 1023, 512.0f / 1023);
  // Full range: luma 0 with the same chroma offset.
  Vec4 Full = convert("toRgb601Full", 0.0f, 0.5004888f, 0.5004888f);
  for (unsigned K = 0; K < 3; ++K) {
    EXPECT_NEAR(Narrow.v[K], 0.0f, 1e-6) << K;
    EXPECT_NEAR(Narrow709.v[K], 0.0f, 1e-6) << K;
    EXPECT_NEAR(Full.v[K], 0.0f, 1e-6) << K;
  }
  // And black goes back to those points.
  Vec4 Yuv = convert("toYuv601", 0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(Yuv.v[0], 64.0f / 1023, 1e-6);
  EXPECT_NEAR(Yuv.v[1], 512.0f / 1023, 1e-6);
  EXPECT_NEAR(Yuv.v[2], 512.0f / 1023, 1e-6);
}

} // namespace
} // namespace pxc
