// Function retyping, the walk to returning blocks, keyed sorts and the walk
// over the instructions of several opcodes.
#include "SpvModelFixture.h"

#include "spirv/model/SpvKeyedObject.h"

#include <algorithm>

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvFunctionOperationsTest : public SpvModelTest {
protected:
  enum : uint32_t { OpReturn = 253, OpReturnValue = 254, OpBranch = 249, OpUnreachable = 255 };

  // Equal signatures yield the same type object, so the tests can compare a function's type by
  // pointer.
  SpvObject *functionType(SpvObject *Return, std::vector<SpvObject *> Parameters) {
    return SpvType::getFunctionType(Return, Parameters);
  }
};

TEST_F(SpvFunctionOperationsTest, SetParameterTypeRetypesParameterAndFunction) {
  // Parameters 0 and 1 start with the same type, so the test can tell that retyping one leaves the
  // other alone.
  SpvObject *OldType = functionType(Void, {Int32, Int32, Float32});
  SpvFunction *F = SpvFunction::create("f", OldType, 0, false);
  ASSERT_EQ(F->getParameters().size(), 3u);

  // The function moves to another shared type instead of having its old one edited, which other
  // functions might also use.
  ASSERT_TRUE(F->setParameterType(1, Uint32));
  EXPECT_EQ(F->getParameters()[1]->getType(), Uint32);
  EXPECT_EQ(F->getParameters()[0]->getType(), Int32);
  EXPECT_EQ(F->getType(), functionType(Void, {Int32, Uint32, Float32}));
  EXPECT_NE(F->getType(), OldType);
  // The old type no longer lists the function among its users.
  for (const SpvUse *U : usesOf(OldType))
    EXPECT_NE(U->getOwner(), F);

  // Index 3 is one past the last parameter. Both refused calls must leave the function's type as
  // it was.
  EXPECT_FALSE(F->setParameterType(3, Uint32)) << "no parameter 3";
  EXPECT_FALSE(F->setParameterType(0, nullptr));
  EXPECT_EQ(F->getType(), functionType(Void, {Int32, Uint32, Float32}));

  // Only the return type is passed in. The parameter types come from the parameters as they are
  // now, so the Uint32 set above is kept.
  ASSERT_TRUE(F->rebuildFunctionType(Float32));
  EXPECT_EQ(F->getType(), functionType(Float32, {Int32, Uint32, Float32}));
  EXPECT_TRUE(checkSpvModel(M));
}

TEST_F(SpvFunctionOperationsTest, SkipToReturningBlockStopsOnlyAtReturns) {
  SpvFunction *F = function();
  // Terminators of blocks 0..6; returns at 2 and 5.
  const uint32_t Terminators[] = {OpBranch, OpUnreachable, OpReturn, OpBranch,
                                  OpBranch, OpReturnValue, OpBranch};
  // Each opcode gets a block of its own, so an index into the array is also the index of the
  // block.
  for (uint32_t Opcode : Terminators)
    instruction(Opcode, nullptr, {}, adopt(new SpvBlock(F)));
  adopt(new SpvBlock(F)); // an empty block never counts as returning

  const std::vector<SpvBlock *> &Blocks = F->getBlocks();
  std::vector<size_t> Found;
  // The header has no end test because the skip itself stops at the end, and the break comes
  // before another increment. From 0 it stops at 2, from 3 at 5, and from 6 it passes the branch
  // and the empty block.
  for (auto It = Blocks.begin();; ++It) {
    SpvBlock::skipToReturningBlock(It, Blocks.end());
    if (It == Blocks.end())
      break;
    Found.push_back(static_cast<size_t>(It - Blocks.begin()));
  }
  EXPECT_EQ(Found, (std::vector<size_t>{2, 5}));
}

TEST_F(SpvFunctionOperationsTest, CompareByKeyOrdersSignedKeys) {
  // Keys compared as unsigned would put -7 and -1 last. Signed order is -7, -1, 0, 5, hence Bool,
  // Uint32, Float32, Int32.
  std::vector<SpvKeyedObject> Records{{Int32, 5}, {Uint32, -1}, {Float32, 0}, {Bool, -7}};
  std::stable_sort(Records.begin(), Records.end(), compareByKey);
  std::vector<SpvObject *> Order;
  for (const SpvKeyedObject &R : Records)
    Order.push_back(R.Object);
  EXPECT_EQ(Order, (std::vector<SpvObject *>{Bool, Uint32, Float32, Int32}));
}

TEST_F(SpvFunctionOperationsTest, InstructionsWithOpcodesWalksListedOpcodesInOrder) {
  SpvBlock *B = adopt(new SpvBlock(function()));
  // The add stands between the stores so that block order differs from opcode order: asking for
  // OpIAdd and OpStore gives Add, Store1, Store2.
  SpvInstruction *Store1 = instruction(OpStore, nullptr, {}, B);
  SpvInstruction *Add = instruction(OpIAdd, Int32, {}, B);
  SpvInstruction *Store2 = instruction(OpStore, nullptr, {}, B);

  // OpLoad has no instructions. It appears first, in the middle and alone, so the walk must pass
  // over empty opcodes anywhere in the list.
  struct Case {
    std::vector<uint32_t> Opcodes;
    std::vector<SpvInstruction *> Expected;
  } Cases[] = {
      {{}, {}},
      {{OpLoad}, {}},
      {{OpStore}, {Store1, Store2}},
      {{OpIAdd, OpStore}, {Add, Store1, Store2}},
      {{OpLoad, OpStore, OpLoad, OpIAdd}, {Store1, Store2, Add}},
  };
  for (const Case &C : Cases) {
    std::vector<SpvInstruction *> Seen;
    for (SpvInstruction *Inst : M.instructionsWithOpcodes(C.Opcodes))
      Seen.push_back(Inst);
    EXPECT_EQ(Seen, C.Expected);
    // With OpLoad listed first, begin must already stand on the first real instruction, or on the
    // end if there is none. Otherwise the range would look non-empty and disagree with
    // hasInstructionsWithOpcodes.
    SpvOpcodeRange Range = M.instructionsWithOpcodes(C.Opcodes);
    EXPECT_EQ(Range.begin() == Range.end(), !M.hasInstructionsWithOpcodes(C.Opcodes));
  }
}

} // namespace
