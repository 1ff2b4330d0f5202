// The vertex stage's context set-up through the whole road: the driver's
// input redirection and the primitive id forwarded for the next stage.
#include "GLSLRoadFixture.h"

#include "llvm/IR/Instructions.h"

#include <string>
#include <vector>

using namespace pxc;

namespace {

class VertexContextTest : public GLSLRoadFixture {
protected:
  void TearDown() override {
    Data.state->vupRedirect = nullptr;
    Data.state->forwardPrimitiveId = 0;
    GLSLRoadFixture::TearDown();
  }
  // The module as the set-up left it, seen through Inspect.
  RoadOutcome compileVertex(const std::string &Source,
                            std::function<void(llvm::Module &)> Inspect) {
    return compile(Source, 0, false,
                   [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &) {
                     if (Point == GLSLObservePoint::AfterContextSetup)
                       Inspect(M);
                   });
  }
};

// Calls of "VEM::GetVertexID" in main, with their register argument.
std::vector<uint64_t> vertexIdRegisters(llvm::Module &M) {
  std::vector<uint64_t> Registers;
  for (llvm::Instruction &I : llvm::instructions(*M.getFunction("glsl_main")))
    if (auto *Call = llvm::dyn_cast<llvm::CallInst>(&I))
      if (Call->getCalledFunction() &&
          Call->getCalledFunction()->getName().startswith("VEM::GetVertexID"))
        Registers.push_back(
            llvm::cast<llvm::ConstantInt>(Call->getArgOperand(0))->getZExtValue());
  return Registers;
}

const char *const ThreeInputs = R"(#version 430
in vec4 a;
in vec3 b;
in vec2 c;
void main() { gl_Position = a + vec4(b, 1.0) + vec4(c, 0.0, float(gl_VertexID)); }
)";

// Named inputs move to the end of the globals in slot order; the vertex id
// comes from its fixed register; the temporaries cover the registers.
TEST_F(VertexContextTest, RedirectedInputsFollowTheirSlots) {
  const char *Names[] = {"c", "a"};
  const uint32_t Slots[] = {1, 0};
  VupRedirectInfo Redirect = {};
  Redirect.attributeCount = 2;
  Redirect.attributeNames = Names;
  Redirect.attributeSlots = Slots;
  Redirect.registerCount = 3;
  Redirect.vertexIdInput = 7;
  Data.state->vupRedirect = &Redirect;
  // The inputs told apart by their widths: a 4, b 3, c 2 (1: gl_VertexID).
  std::vector<unsigned> InputOrder;
  std::vector<uint64_t> Registers;
  bool Marked = false;
  RoadOutcome Out = compileVertex(ThreeInputs, [&](llvm::Module &M) {
    for (llvm::GlobalVariable &G : M.globals())
      if (G.getAddressSpace() == 12)
        if (auto *Vector = llvm::dyn_cast<llvm::FixedVectorType>(G.getValueType()))
          InputOrder.push_back(Vector->getNumElements());
    Registers = vertexIdRegisters(M);
    Marked = M.getFunction("glsl_main")->getMetadata("GLSL.VUP.RedirectInput") != nullptr;
  });
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_TRUE(Marked);
  EXPECT_EQ(Registers, std::vector<uint64_t>{7});
  // a (slot 0) then c (slot 1) at the end; b stays before them.
  EXPECT_EQ(InputOrder, (std::vector<unsigned>{3, 4, 2}));
  std::string Text = Out.Text[GLSLObservePoint::AfterContextSetup];
  EXPECT_NE(Text.find("!Temporaries.reserved = !{"), std::string::npos);
  EXPECT_NE(Text.find("!{!\"12\"}"), std::string::npos) << Text;
}

// With forwarding and a redirection, the primitive id is one fresh call of
// its register at the start of main, even when gl_VertexID is not read.
TEST_F(VertexContextTest, PrimitiveIdIsForwardedFromItsRegister) {
  VupRedirectInfo Redirect = {};
  Redirect.primitiveIdInput = 5;
  Data.state->vupRedirect = &Redirect;
  Data.state->forwardPrimitiveId = 1;
  std::vector<uint64_t> Registers;
  RoadOutcome Out = compileVertex("#version 430\nin vec4 a;\nvoid main() { gl_Position = a; }\n",
                                  [&](llvm::Module &M) { Registers = vertexIdRegisters(M); });
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  EXPECT_EQ(Registers, std::vector<uint64_t>{5});
}

} // namespace
