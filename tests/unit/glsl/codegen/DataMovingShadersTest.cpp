// Shaders that only move data and branch on it, through the whole GLSL
// road: every module after translation and after the first pipeline
// verifies, has no block without a terminator and no register
// pseudo-pointer (a constant inttoptr of an i32 in address space 0), and
// the compile succeeds. Each shader is accepted by glslangValidator.
#include "GLSLRoadFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Whether V is, or is built from, a register pseudo-pointer.
bool holdsRegisterPointer(const Value *V) {
  // Instructions, arguments and plain constants end the search here; only constant expressions are
  // looked into.
  const auto *Expression = dyn_cast<ConstantExpr>(V);
  if (!Expression)
    return false;
  // All three conditions matter: an inttoptr of a non-literal operand, or one into another address
  // space, is not itself a register pointer.
  if (Expression->getOpcode() == Instruction::IntToPtr &&
      isa<ConstantInt>(Expression->getOperand(0)) &&
      Expression->getType()->getPointerAddressSpace() == 0)
    return true;
  // Catches a register pointer buried under other constant expressions, such as a cast or an
  // address computation on it.
  for (const Value *Operand : Expression->operands())
    if (holdsRegisterPointer(Operand))
      return true;
  return false;
}

// What is wrong with a translated module, or the empty string.
std::string registerAndBlockFaults(const Module &M) {
  // Collects one line per fault instead of stopping at the first, so a failed test lists them all.
  // Declarations have no blocks and add nothing.
  std::string Faults;
  for (const Function &F : M)
    for (const BasicBlock &B : F) {
      // getTerminator gives null both for an empty block and for one whose last instruction is not
      // a terminator.
      if (!B.getTerminator())
        Faults += "a block of " + F.getName().str() + " has no terminator\n";
      for (const Instruction &I : B)
        for (const Value *Operand : I.operands())
          if (holdsRegisterPointer(Operand))
            Faults += "a register pointer remains in " + F.getName().str() + "\n";
    }
  return Faults;
}

struct DataShader {
  const char *name;
  // Handed to compile as the shader stage: 0 for the shader that reads gl_VertexID, 1 for those
  // that write a color.
  uint32_t stage;
  const char *source;
};

// Each shader sets up a different way for a value to cross blocks: assigned in both branches,
// assigned only when a condition holds, or stored by component on either side of an empty branch.
// In the swizzle shader v ends as (w.y, f, w.x, u.w), so color is (u.w, w.x, f, w.y).
const DataShader DataShaders[] = {
    {"registers, materialised in both branches", 1,
     "#version 430\n"
     "uniform float u;\n"
     "uniform float w;\n"
     "uniform bool c;\n"
     "layout(location = 0) out float color;\n"
     "void main() {\n"
     "  float x = u;\n"
     "  x = w;\n"
     "  color = x;\n"
     "  float y = u;\n"
     "  if (c) {\n"
     "    y = w;\n"
     "  } else {\n"
     "    y = x;\n"
     "  }\n"
     "  color = y;\n"
     "}\n"},
    {"short-circuit and conditional with assignments, a loop", 1,
     "#version 430\n"
     "uniform bool a;\n"
     "uniform bool b;\n"
     "uniform float u;\n"
     "uniform float w;\n"
     "layout(location = 0) out float color;\n"
     "void main() {\n"
     "  bool d;\n"
     "  bool written = a && (d = b);\n"
     "  bool kept = a || b;\n"
     "  float x;\n"
     "  float y = written ? (x = u) : w;\n"
     "  for (;;) {\n"
     "    y = kept ? u : y;\n"
     "    break;\n"
     "  }\n"
     "  color = y;\n"
     "}\n"},
    {"swizzle stores around a branch", 1,
     "#version 430\n"
     "uniform vec4 u;\n"
     "uniform vec2 w;\n"
     "uniform float f;\n"
     "uniform bool c;\n"
     "layout(location = 0) out vec4 color;\n"
     "void main() {\n"
     "  vec4 v = u;\n"
     "  v.zx = w;\n"
     "  if (c) {\n"
     "  }\n"
     "  v.y = f;\n"
     "  color = v.wzyx;\n"
     "}\n"},
    {"a vertex built-in through a register", 0,
     "#version 430\n"
     "layout(location = 0) out flat int id;\n"
     "void main() {\n"
     "  int i = gl_VertexID;\n"
     "  id = i;\n"
     "}\n"},
};

class DataMovingShaders : public GLSLRoadFixture {};

TEST_F(DataMovingShaders, LeaveNoRegisterPointerAndNoOpenBlock) {
  for (const DataShader &S : DataShaders) {
    // Adds the shader's name to each failure message from this pass of the loop.
    SCOPED_TRACE(S.name);
    std::map<GLSLObservePoint, std::string> Faults;
    RoadOutcome Out = compile(S.source, S.stage, false,
                              [&](GLSLObservePoint Point, Module &M, ShaderModuleFlags &) {
                                // Indexing creates the entry even when no fault is found, which
                                // records that the point was reached. Appending keeps earlier
                                // faults if a point is observed more than once.
                                Faults[Point] += registerAndBlockFaults(M);
                              });
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_EQ(Out.InternalErrors, 0u);
    EXPECT_TRUE(Out.BrokenAt.empty());
    // Without these two checks a callback that never ran would leave the map empty, and the loop
    // below would pass without testing anything.
    ASSERT_TRUE(Faults.count(GLSLObservePoint::AfterTranslation));
    ASSERT_TRUE(Faults.count(GLSLObservePoint::AfterFirstPipeline));
    for (const auto &Entry : Faults)
      EXPECT_EQ(Entry.second, "") << int(Entry.first);
  }
}

TEST(RegisterPointers, RecognisedInEveryForm) {
  LLVMContext Ctx;
  Type *I32 = Type::getInt32Ty(Ctx);
  // Both pointers use the same number 7, so the address space alone decides the different answers
  // below.
  Constant *Register = ConstantExpr::getIntToPtr(ConstantInt::get(I32, 7), I32->getPointerTo(0));
  Constant *Elsewhere = ConstantExpr::getIntToPtr(ConstantInt::get(I32, 7), I32->getPointerTo(1));
  EXPECT_TRUE(holdsRegisterPointer(Register));
  // Whether the bitcast folds into the inttoptr or wraps it, the register must be found: directly
  // in the first case, through the operand search in the second.
  EXPECT_TRUE(holdsRegisterPointer(
      ConstantExpr::getBitCast(Register, Type::getFloatTy(Ctx)->getPointerTo(0))));
  EXPECT_FALSE(holdsRegisterPointer(Elsewhere));
  EXPECT_FALSE(holdsRegisterPointer(ConstantInt::get(I32, 7)));
}

} // namespace
