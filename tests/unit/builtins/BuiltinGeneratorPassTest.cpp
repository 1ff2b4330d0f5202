// Generators run by handlers inside BuiltinsWriterPass: a vector built-in
// scalarised in one round and its scalar variant defined in the next, and a
// broken body that fails the compile while the module stays valid.

#include "Support/Passes.h"

#include "builtins/core/BuiltinGenerator.h"
#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/core/BuiltinsWriterPass.h"
#include "target/Analysis/APIInfo.h"

#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace pxc::test::generator_pass_tests {

// scale(x, k) = x * 2 element-wise, written once for scalars.
class ScaleGenerator : public BuiltinGenerator {
public:
  using BuiltinGenerator::BuiltinGenerator;
  void generate() override { ret(arg(0, "x") * 0x40000000u); }
};

void defineScale(const BuiltinContext &C) {
  ScaleGenerator G(C);
  G.emit();
  G.finish();
}

// A body that forgets its return.
class ForgetfulGenerator : public BuiltinGenerator {
public:
  using BuiltinGenerator::BuiltinGenerator;
  void generate() override { arg(0, "x") + 1u; }
};

void defineForgetful(const BuiltinContext &C) {
  ForgetfulGenerator G(C);
  G.generate();
  G.finish();
}

const BuiltinHandlerRow Rows[] = {{"scale", defineScale}, {"forgetful", defineForgetful}};

struct Tables {
  BuiltinHandlerGroup Group{"ToolkitGroup", Rows};
  BuiltinHandlerTables Lists;
  Tables() {
    for (APIKind Kind : {API_OpenCL, API_GLSL, API_Vulkan})
      Lists.setList(Kind, {&Group});
  }
};

const char *const KernelModule = R"(
target triple = "zyt64"
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
define spir_kernel void @k(<4 x float> %v, i32 %n, float %x) {
  %a = call spir_func <4 x float> @_Z5scaleDv4_fi(<4 x float> %v, i32 %n)
  %b = call spir_func float @_Z9forgetfulf(float %x)
  ret void
}
declare spir_func <4 x float> @_Z5scaleDv4_fi(<4 x float>, i32)
declare spir_func float @_Z9forgetfulf(float)
)";

TEST(BuiltinGeneratorPass, ScalarisedRoundByRoundAndBrokenBodiesReported) {
  PassFixture Fx(KernelModule);
  Tables T;
  BuiltinsWriterPass Pass(BuiltinsWriterOptions{}, &T.Lists);
  Pass.run(*Fx.M, Fx.MAM);
  EXPECT_TRUE(Fx.verifies());
  Function *Vector = Fx.fn("_Z5scaleDv4_fi");
  Function *Scalar = Fx.fn("_Z5scalefi");
  ASSERT_NE(Scalar, nullptr);
  EXPECT_FALSE(Vector->isDeclaration());
  EXPECT_FALSE(Scalar->isDeclaration());
  unsigned Calls = 0;
  for (User *U : Scalar->users())
    Calls += cast<CallInst>(U)->getFunction() == Vector;
  EXPECT_EQ(Calls, 4u);
  // The forgetful body fails the compile with an internal error.
  EXPECT_NE(Fx.firstError().find("does not end in a return"), std::string::npos);
}

} // namespace pxc::test::generator_pass_tests
