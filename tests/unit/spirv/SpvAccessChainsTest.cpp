// Access-chain rewrites of the SPIR-V model: redirection of flattened
// interface blocks, storage-class propagation and loads of variables.
#include "SpvModelFixture.h"

using namespace pxc;
using namespace pxc::test;

namespace {

enum : uint32_t { StorageClassWorkgroup = 4 };

// Gives the model fixture one block, Body, in which each chain and load below is placed, so block
// order can be checked with getNext and getPrevious.
class SpvAccessChainsTest : public SpvModelTest {
protected:
  SpvAccessChainsTest() : Body(adopt(new SpvBlock(function()))) {}

  SpvConstant *index(uint64_t Value) { return Int32->getIntConstant(Value); }
  // Operand 0 is the base and the indices follow it. The result type is taken as passed, not
  // derived from the base, so a test can build a chain whose pointer type disagrees with its base.
  SpvInstruction *chain(SpvObject *ResultType, SpvObject *Base, std::vector<SpvObject *> Indices) {
    std::vector<SpvOperand> Operands{SpvOperand(Base)};
    for (SpvObject *Index : Indices)
      Operands.emplace_back(Index);
    return instruction(SpvOpAccessChain, ResultType, Operands, Body);
  }
  // Gives the base and the indices as one list, so a whole chain is compared in a single
  // expectation.
  static std::vector<SpvObject *> operandObjects(const SpvInstruction *Inst) {
    std::vector<SpvObject *> Objects;
    for (uint32_t I = 0; I < Inst->getOperandCount(); ++I)
      Objects.push_back(Inst->getOperand(I).getObject());
    return Objects;
  }
  // The instruction the single user reads in slot 0.
  static SpvObject *readBy(const SpvInstruction *User) { return User->getOperand(0).getObject(); }

  SpvBlock *Body;
};

TEST_F(SpvAccessChainsTest, RedirectsChainsThatSelectTheFlattenedMember) {
  SpvType *Ptr = SpvType::getPointerTo(Int32, StorageClassOutput);
  SpvVariable *Base = globalVariable(Int32, StorageClassOutput);
  SpvVariable *Replacement = globalVariable(Float32, StorageClassOutput);
  // Adds without operands: they serve only as two distinct index objects that are not constants.
  SpvInstruction *I = instruction(OpIAdd, Int32, {}, Body);
  SpvInstruction *J = instruction(OpIAdd, Int32, {}, Body);

  // The pattern below is {0xFFFFFFFF, 2}: its first entry lines up with the non-constant I, and
  // its second asks for the constant 2. Deep has J left over after the match, Member has nothing
  // left over, and Other fails on the 1.
  SpvInstruction *Deep = chain(Ptr, Base, {I, index(2), J});
  SpvInstruction *Member = chain(Ptr, Base, {I, index(2)});
  SpvInstruction *Other = chain(Ptr, Base, {I, index(1)});
  // The same indices as Deep, split over two chains: Outer covers only I, and Inner completes the
  // match with 2 and keeps J.
  SpvInstruction *Outer = chain(Ptr, Base, {I});
  SpvInstruction *Inner = chain(Ptr, Outer, {index(2), J});
  SpvInstruction *DeepUser = instruction(OpLoad, Int32, {SpvOperand(Deep)}, Body);
  SpvInstruction *MemberUser = instruction(OpLoad, Int32, {SpvOperand(Member)}, Body);
  SpvInstruction *InnerUser = instruction(OpLoad, Int32, {SpvOperand(Inner)}, Body);
  SpvInstruction *OtherUser = instruction(OpLoad, Int32, {SpvOperand(Other)}, Body);

  // Path holds the base on entry and must hold just that again on return, whatever the walk
  // through nested chains added to it.
  std::vector<SpvObject *> Path{Base};
  std::vector<SpvInstruction *> Dead;
  M.redirectFlattenedAccessChains(Base, Path, Replacement, {0xFFFFFFFFu, 2}, Dead);

  EXPECT_EQ(Path, std::vector<SpvObject *>{Base}) << "the path is restored";
  // Inner reads Outer, so listing it first lets an erase in this order drop the reader before the
  // chain it reads.
  EXPECT_EQ(Dead, (std::vector<SpvInstruction *>{Deep, Member, Inner, Outer}))
      << "an outer chain follows the chains that read it";
  const std::vector<SpvObject *> ReplacementIJ{Replacement, I, J};
  // The matched 2 drops out and the other indices stay in order: {I, 2, J} on Base becomes {I, J}
  // on Replacement, whether the path came in one chain or two. The result type is still the old
  // chain's Ptr.
  for (SpvInstruction *User : {DeepUser, InnerUser}) {
    auto *New = spvDynCast<SpvInstruction>(readBy(User));
    ASSERT_NE(New, nullptr);
    EXPECT_EQ(New->getOpcode(), SpvOpAccessChain);
    EXPECT_EQ(operandObjects(New), ReplacementIJ);
    EXPECT_EQ(New->getType(), Ptr);
  }
  auto *NewMember = spvDynCast<SpvInstruction>(readBy(MemberUser));
  ASSERT_NE(NewMember, nullptr);
  EXPECT_EQ(operandObjects(NewMember), (std::vector<SpvObject *>{Replacement, I}));
  EXPECT_EQ(NewMember->getNext(), Member) << "inserted before the chain it replaces";
  EXPECT_EQ(readBy(OtherUser), Other) << "member 1 stays with the block";

  SpvInstruction::eraseAll(Dead);
  EXPECT_TRUE(checkSpvModel(M));
}

// With the single index 2 consumed nothing is left to index by, so no new chain is made and the
// load takes the replacement variable itself as its pointer.
TEST_F(SpvAccessChainsTest, ATwoElementPathReadsTheReplacementDirectly) {
  SpvType *Ptr = SpvType::getPointerTo(Int32, StorageClassOutput);
  SpvVariable *Block = globalVariable(Int32, StorageClassOutput);
  SpvVariable *Replacement = globalVariable(Int32, StorageClassOutput);
  SpvInstruction *Member = chain(Ptr, Block, {index(2)});
  SpvInstruction *User = instruction(OpLoad, Int32, {SpvOperand(Member)}, Body);
  std::vector<SpvObject *> Path{Block};
  std::vector<SpvInstruction *> Dead;
  M.redirectFlattenedAccessChains(Block, Path, Replacement, {2}, Dead);
  EXPECT_EQ(readBy(User), Replacement);
  EXPECT_EQ(Dead, std::vector<SpvInstruction *>{Member});
  SpvInstruction::eraseAll(Dead);
  EXPECT_TRUE(checkSpvModel(M));
}

// Outer and Inner are built as Private pointers into a Workgroup variable. Types are compared by
// address, which works because getPointerTo returns the same object for the same pointee and
// storage class.
TEST_F(SpvAccessChainsTest, StorageClassFlowsDownMismatchedChains) {
  SpvType *Array = SpvType::getArrayOfLength(index(4), Int32, {});
  auto *Struct = M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Array, Float32}));
  SpvVariable *Shared = globalVariable(Struct, StorageClassWorkgroup);
  SpvInstruction *Outer =
      chain(SpvType::getPointerTo(Array, StorageClassPrivate), Shared, {index(0)});
  SpvInstruction *Inner =
      chain(SpvType::getPointerTo(Int32, StorageClassPrivate), Outer, {index(3)});
  SpvType *Right = SpvType::getPointerTo(Float32, StorageClassWorkgroup);
  SpvInstruction *Already = chain(Right, Shared, {index(1)});
  SpvType *Stale = SpvType::getPointerTo(Float32, StorageClassPrivate);
  // A chain without indices, typed Private on purpose below a chain that is already Workgroup.
  SpvInstruction *BelowAlready = chain(Stale, Already, {});

  // Called for its effect on the chains: each mismatched result type is replaced by a pointer to
  // the same pointee in the variable's storage class, and Inner is reached through Outer.
  Shared->forEachReadingInstruction();
  EXPECT_EQ(Outer->getType(), SpvType::getPointerTo(Array, StorageClassWorkgroup));
  EXPECT_EQ(Inner->getType(), SpvType::getPointerTo(Int32, StorageClassWorkgroup));
  EXPECT_EQ(Already->getType(), Right);
  EXPECT_EQ(BelowAlready->getType(), Stale) << "the walk stops at a chain that already matches";
  EXPECT_TRUE(checkSpvModel(M));
}

TEST_F(SpvAccessChainsTest, LoadsReadThePointee) {
  SpvVariable *Var = globalVariable(Float32);
  // createLoad appends to the block, while insertLoadBefore places its load ahead of the given
  // instruction, so Appended stays last. Both take the pointee Float32 as result type, not the
  // variable's pointer type.
  SpvInstruction *Appended = Body->createLoad(Var);
  SpvInstruction *Before = SpvInstruction::insertLoadBefore(Appended, Var);
  for (SpvInstruction *Load : {Appended, Before}) {
    EXPECT_EQ(Load->getOpcode(), OpLoad);
    EXPECT_EQ(Load->getType(), Float32);
    EXPECT_EQ(readBy(Load), Var);
  }
  EXPECT_EQ(Body->getLastInstruction(), Appended);
  EXPECT_EQ(Appended->getPrevious(), Before);
  EXPECT_TRUE(checkSpvModel(M));
}

} // namespace
