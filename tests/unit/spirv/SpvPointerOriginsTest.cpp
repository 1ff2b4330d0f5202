// The walk from the storage buffers to the values holding their pointers:
// chains, calls into parameters, pointers stored to memory, and a use it
// does not know, which fails with the opcode named.
#include "SpvModelFixture.h"

#include "spirv/model/SpvCompileContext.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Hand-builds a module with one storage buffer, a struct of a single float, and an access chain to
// that float, then runs computePointerOrigins on it. Each test appends its own uses of Chain to
// Body before the walk, then checks which objects land in the set or which error reaches Errors.
class SpvPointerOriginsTest : public SpvModelTest {
protected:
  enum : uint32_t {
    StorageBuffer = 12,
    Function = 7,
    OpAccessChain = 65,
    OpFunctionCall = 57,
    OpImageTexelPointer = 60,
    OpReturn = 253,
  };

  SpvPointerOriginsTest() : Errors(Ctx), Context(nullptr, Ctx) {
    M.setCompileContext(&Context);
    SpvType *Block = M.getStructType({Float32}, {"f"}, {}, {});
    Buffer = globalVariable(Block, StorageBuffer);
    FloatPointer = SpvType::getPointerTo(Float32, StorageBuffer);
    Body = adopt(new SpvBlock(function()));
    Chain = instruction(OpAccessChain, FloatPointer,
                        {SpvOperand(Buffer), SpvOperand(Int32->getIntConstant(0))}, Body);
  }
  // M comes from the base class and outlives Context, so it must let go of the pointer before
  // Context is destroyed.
  ~SpvPointerOriginsTest() override { M.setCompileContext(nullptr); }

  // Declared first because Errors and Context are both constructed from it; it is also destroyed
  // after them.
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  SpvCompileContext Context;
  SpvVariable *Buffer;
  SpvType *FloatPointer;
  SpvBlock *Body;
  SpvInstruction *Chain;
};

TEST_F(SpvPointerOriginsTest, FollowsChainsCallsAndStoredPointers) {
  SpvType *Callee = SpvType::getFunctionType(Void, {FloatPointer});
  auto *Helper = adopt(new SpvFunction(Callee, 0));
  auto *Parameter = adopt(new SpvFunctionParameter(FloatPointer, Helper));
  // Operand 0 is the callee, so Chain in operand 1 reaches Helper's parameter 0.
  instruction(OpFunctionCall, Void, {SpvOperand(Helper), SpvOperand(Chain)}, Body);
  SpvVariable *Holder = globalVariable(FloatPointer, StorageClassPrivate);
  // Chain is the value stored here, not the address written through.
  instruction(OpStore, nullptr, {SpvOperand(Holder), SpvOperand(Chain)}, Body);
  // Loading through Chain gives a float, not a pointer, so the walk must stop here.
  SpvInstruction *Value = instruction(OpLoad, Float32, {SpvOperand(Chain)}, Body);
  instruction(OpReturn, nullptr, {}, Body);

  SpvObjectSerialSet Origins;
  ASSERT_TRUE(M.computePointerOrigins(Origins)) << Errors.text();
  EXPECT_TRUE(Origins.count(Buffer));
  EXPECT_TRUE(Origins.count(Chain));
  EXPECT_TRUE(Origins.count(Parameter));
  EXPECT_FALSE(Origins.count(Holder)) << "a Private pointer to the pointer is no buffer pointer";
  EXPECT_FALSE(Origins.count(Value));
  EXPECT_TRUE(Errors.errors().empty());

  // A superseded buffer is left out.
  Buffer->setSuperseded(true);
  // A fresh set, since entries left from the first walk would hide the result.
  SpvObjectSerialSet None;
  ASSERT_TRUE(M.computePointerOrigins(None));
  EXPECT_TRUE(None.empty());
}

TEST_F(SpvPointerOriginsTest, UnknownUseFailsNamingTheOpcode) {
  // The operand list is not a complete texel pointer; the test needs just the opcode, 60, applied
  // to a buffer pointer.
  instruction(OpImageTexelPointer, FloatPointer, {SpvOperand(Chain)}, Body);
  SpvObjectSerialSet Origins;
  EXPECT_FALSE(M.computePointerOrigins(Origins));
  ASSERT_EQ(Errors.errors().size(), 1u);
  EXPECT_NE(Errors.errors()[0].find("opcode 60"), std::string::npos) << Errors.text();
}

} // namespace
