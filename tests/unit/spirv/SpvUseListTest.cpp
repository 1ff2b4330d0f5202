/*
 * Checks the use records that link an object to whatever refers to it: instruction operands and
 * result types, type members, array lengths, initialisers, decorations and execution modes. The
 * tests build a small module, take a list with usesOf, re-point the references and then compare
 * both the list and the owners' own fields. New and moved records go to the tail, so the order in
 * which a test creates its objects is part of what it expects. Each test ends with checkSpvModel
 * over the whole module, which catches a list and a field that no longer agree.
 */
#include "SpvModelFixture.h"

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvUseListTest : public SpvModelTest {};

TEST_F(SpvUseListTest, LinksAtTheTailAndUnlinksFromAnyPlace) {
  SpvObject *C = Int32->getIntConstant(7);
  // A uses C in both slots, and each slot has its own record, so two instructions give three uses.
  SpvInstruction *A = instruction(OpIAdd, Int32, {SpvOperand(C), SpvOperand(C)});
  SpvInstruction *B = instruction(OpIAdd, Int32, {SpvOperand(C)});
  std::vector<const SpvUse *> Uses = usesOf(C);
  ASSERT_EQ(Uses.size(), 3u);
  EXPECT_EQ(Uses[0], &A->getSlotUse(0));
  EXPECT_EQ(Uses[1], &A->getSlotUse(1));
  EXPECT_EQ(Uses[2], &B->getSlotUse(0));
  // Unlink the middle, then the head, then the tail.
  for (uint32_t Slot : {1u, 0u}) {
    A->setOperand(Slot, SpvOperand::literal(1));
    EXPECT_FALSE(A->getSlotUse(Slot).isLinked());
    EXPECT_EQ(A->getSlotUse(Slot).getNext(), nullptr);
    EXPECT_EQ(A->getSlotUse(Slot).getPrevious(), nullptr);
    ASSERT_TRUE(checkSpvModel(M));
  }
  EXPECT_EQ(usesOf(C), std::vector<const SpvUse *>{&B->getSlotUse(0)});
  B->setOperand(0, SpvOperand::literal(2));
  EXPECT_EQ(C->getFirstUse(), nullptr);
  EXPECT_EQ(C->getLastUse(), nullptr);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvUseListTest, ReplaceAllUsesWithAppendsTheRecordsInOrder) {
  SpvConstant *X = Int32->getIntConstant(1);
  SpvConstant *Y = Int32->getIntConstant(2);
  // Gives Y a use of its own beforehand, so the test can tell appending from prepending.
  SpvInstruction *OnY = instruction(OpIAdd, Int32, {SpvOperand(Y)});
  SpvInstruction *First = instruction(OpIAdd, Int32, {SpvOperand(X)});
  SpvType *Array = SpvType::getArrayOfLength(X, Float32, {});
  SpvVariable *Var = globalVariable(Int32);
  Var->setInitialiser(X);
  auto *Spec = adopt(new SpvSpecConstantOp(Int32, OpIAdd));
  // Only the first operand counts as a use of X; with the instruction, the array length, the
  // initialiser and the decoration that makes five.
  Spec->setOperands({SpvOperand(X), SpvOperand(Int32)});
  Var->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(X)});
  ASSERT_TRUE(checkSpvModel(M));

  // Both lists hold record addresses taken before the replacement. Comparing them afterwards
  // proves that the same records moved, Y's one first and then X's five in their old order.
  std::vector<const SpvUse *> Expected = usesOf(Y);
  std::vector<const SpvUse *> Moved = usesOf(X);
  ASSERT_EQ(Moved.size(), 5u);
  Expected.insert(Expected.end(), Moved.begin(), Moved.end());
  X->replaceAllUsesWith(Y);

  EXPECT_EQ(X->getFirstUse(), nullptr);
  EXPECT_EQ(usesOf(Y), Expected);
  EXPECT_EQ(First->getOperand(0).getObject(), Y);
  EXPECT_EQ(static_cast<SpvTypeArray *>(Array)->getLength(), Y);
  EXPECT_EQ(Var->getInitialiser(), Y);
  EXPECT_EQ(Spec->getOperands()[0].getObject(), Y);
  EXPECT_EQ(Var->getDecorations().findOperands(SpvDecoration::CounterBuffer)->front().getObject(),
            Y);
  (void)OnY;
  // The array now equals nothing new: uniqueness still holds.
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvUseListTest, ReplaceWithItselfOrOnlyInstructionUses) {
  SpvConstant *X = Int32->getIntConstant(1);
  SpvConstant *Y = Int32->getIntConstant(2);
  SpvInstruction *Inst = instruction(OpIAdd, Int32, {SpvOperand(X), SpvOperand::literal(3)});
  SpvType *Array = SpvType::getArrayOfLength(X, Float32, {});
  SpvVariable *Var = globalVariable(Int32);
  Var->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(X)});

  std::vector<const SpvUse *> Before = usesOf(X);
  // Replacing an object with itself must leave the list as it was, order included, for both calls.
  X->replaceAllUsesWith(X);
  X->replaceInstructionUsesWith(X);
  EXPECT_EQ(usesOf(X), Before);

  EXPECT_TRUE(X->hasInstructionUse());
  // Of X's three uses only the instruction operand moves.
  X->replaceInstructionUsesWith(Y);
  EXPECT_FALSE(X->hasInstructionUse());
  EXPECT_EQ(Inst->getOperand(0).getObject(), Y);
  EXPECT_EQ(static_cast<SpvTypeArray *>(Array)->getLength(), X);
  EXPECT_EQ(useCount(X), 2u); // the array length and the decoration stay
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvUseListTest, ResultTypeIsAnInstructionUseToo) {
  // The load has no operands, so its result type is the only thing that can count as an
  // instruction use of Int32.
  SpvInstruction *Load = instruction(OpLoad, Int32, {});
  EXPECT_TRUE(Int32->hasInstructionUse());
  Int32->replaceInstructionUsesWith(Uint32);
  EXPECT_EQ(Load->getType(), Uint32);
  EXPECT_FALSE(Int32->hasInstructionUse());
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvUseListTest, CollectsInstructionUsersOfListedFunctionsOnly) {
  SpvConstant *C = Int32->getIntConstant(4);
  SpvFunction *F = function();
  SpvFunction *G = function();
  SpvBlock *BlockF = adopt(new SpvBlock(F));
  SpvBlock *BlockG = adopt(new SpvBlock(G));
  // The literal in slot 0 puts C in slot 1, so the index in the result is seen to be the operand's
  // position and not simply 0.
  SpvInstruction *InF = instruction(OpIAdd, Int32, {SpvOperand::literal(0), SpvOperand(C)}, BlockF);
  instruction(OpIAdd, Int32, {SpvOperand(C)}, BlockG);
  instruction(OpIAdd, Int32, {SpvOperand(C)}); // in no block

  auto Users = C->collectInstructionUsers({F});
  ASSERT_EQ(Users.size(), 1u);
  EXPECT_EQ(Users[0].first, InF);
  EXPECT_EQ(Users[0].second, 1);
  // An empty list of functions selects nothing; it does not stand for the whole module.
  EXPECT_TRUE(C->collectInstructionUsers({}).empty());

  // The result type counts with index -1.
  auto TypeUsers = Int32->collectInstructionUsers({F});
  ASSERT_EQ(TypeUsers.size(), 1u);
  EXPECT_EQ(TypeUsers[0].second, -1);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvUseListTest, RecordsAreReusedAndEndAtTheTailWhenRepointed) {
  SpvConstant *A = Int32->getIntConstant(1);
  SpvConstant *B = Int32->getIntConstant(2);
  SpvConstant *C = Int32->getIntConstant(3);
  SpvVariable *Var = globalVariable(Int32);
  Var->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(A)});
  // C needs a use of its own, otherwise the moved record would be last in the list wherever it was
  // inserted.
  instruction(OpIAdd, Int32, {SpvOperand(C)});
  const SpvUse *Record = A->getFirstUse();
  // The decoration's record travels twice, from A to B and from B to C, and must remain the same
  // object both times.
  A->replaceAllUsesWith(B);
  B->replaceAllUsesWith(C);
  EXPECT_EQ(C->getLastUse(), Record) << "the decoration record was reused and is C's last";
  EXPECT_EQ(Var->getDecorations().findOperands(SpvDecoration::CounterBuffer)->front().getRecord(),
            Record);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvUseListTest, DecorationOperandRepointedToNullLosesItsRecord) {
  SpvConstant *A = Int32->getIntConstant(1);
  SpvVariable *Var = globalVariable(Int32);
  Var->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(A), SpvOperand::literal(9)});
  // With no target there is no list to link into, so the record goes, yet the operand stays an
  // object operand that holds null. The literal beside it must not be disturbed.
  A->replaceAllUsesWith(nullptr);
  const SpvOperandList *Ops = Var->getDecorations().findOperands(SpvDecoration::CounterBuffer);
  ASSERT_NE(Ops, nullptr);
  EXPECT_TRUE((*Ops)[0].isObject());
  EXPECT_EQ((*Ops)[0].getObject(), nullptr);
  EXPECT_EQ((*Ops)[0].getRecord(), nullptr);
  EXPECT_EQ((*Ops)[1].getLiteral(), 9u);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvUseListTest, SpecConstantOperandRepointedToATypeLosesItsRecord) {
  SpvConstant *A = Int32->getIntConstant(1);
  auto *Spec = adopt(new SpvSpecConstantOp(Int32, OpIAdd));
  Spec->setOperands({SpvOperand(A), SpvOperand::literal(5)});
  // Shows that the operand is tracked while it names a constant; after the change to a type the
  // field still follows, but without a record.
  ASSERT_EQ(useCount(A), 1u);
  A->replaceAllUsesWith(Float32);
  EXPECT_EQ(Spec->getOperands()[0].getObject(), Float32);
  EXPECT_EQ(Spec->getOperands()[0].getRecord(), nullptr);
  // Types are not tracked there: Float32 gained nothing from the operand.
  for (const SpvUse *U : usesOf(Float32))
    EXPECT_NE(U->getOwner(), Spec);
  ASSERT_TRUE(checkSpvModel(M));
}

// Re-pointing through each class's replaceUse: the owner's field follows
// and the record moves to the new target's tail.
TEST_F(SpvUseListTest, EveryOwnerClassRepointsItsReferences) {
  // Int64 is the replacement target. Everything built from here to the check refers to Int32,
  // directly or through another object, so that one replacement has to reach many classes of
  // owner.
  SpvType *Int64 = M.getIntType(64, true);
  SpvConstant *Four = Int32->getIntConstant(4);
  SpvConstant *Five = Int32->getIntConstant(5);
  SpvType *Vec = SpvType::getVectorOf(4, Int32);
  SpvType *Mat = SpvType::getMatrixOf(2, Vec, {});
  SpvType *Arr = SpvType::getArrayOfLength(Four, Int32, {});
  SpvType *Struct = M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Int32, Vec}));
  SpvType *Image = SpvType::getImageTypeFor(Int32, 1, 0, false, false, 1, 0, 2);
  SpvType *Sampled = SpvType::getSampledImageType(*Int32, Image);
  SpvType *Ptr = SpvType::getPointerTo(Int32, StorageClassPrivate);
  auto *FnType = static_cast<SpvTypeFunction *>(
      M.findOrAddType(SpvTypeFunction(Int32, std::vector<SpvObject *>{Int32})));
  // The four elements are all the constant 1, so the last step below must change four references
  // held by one owner.
  auto *Composite = static_cast<SpvConstantComposite *>(Vec->getConstantOfValue(1));
  SpvVariable *Var = globalVariable(Int32);
  Var->setInitialiser(Four);
  auto *Fn = adopt(new SpvFunction(FnType, 0));
  auto *Param = adopt(new SpvFunctionParameter(Int32, Fn));
  auto *EP = adopt(new SpvEntryPoint(5, FnType, 0));
  EP->addInterface(Var);
  EP->setExecutionMode(17, {SpvOperand(Four)});
  ASSERT_TRUE(checkSpvModel(M));

  Int32->replaceAllUsesWith(Int64);
  EXPECT_EQ(Int32->getFirstUse(), nullptr);
  EXPECT_EQ(Vec->getSubType(0), Int64);
  EXPECT_EQ(Arr->getElementType(0), Int64);
  EXPECT_EQ(Struct->getSubType(0), Int64);
  EXPECT_EQ(Image->getSubType(0), Int64);
  EXPECT_EQ(Ptr->getSubType(0), Int64);
  EXPECT_EQ(FnType->getSubType(0), Int64);
  EXPECT_EQ(FnType->getSubType(1), Int64);
  EXPECT_EQ(Four->getType(), Int64);
  EXPECT_EQ(Param->getType(), Int64);

  // The targets are chosen without regard to valid SPIR-V: Vec is also a member of Struct, so
  // Struct now refers to itself.
  Vec->replaceAllUsesWith(Struct);
  EXPECT_EQ(Mat->getSubType(0), Struct);
  EXPECT_EQ(Composite->getType(), Struct);
  Image->replaceAllUsesWith(Struct);
  EXPECT_EQ(Sampled->getSubType(0), Struct);
  // Four is held in three places: the array length, the initialiser and an operand of the
  // execution mode.
  Four->replaceAllUsesWith(Five);
  EXPECT_EQ(static_cast<SpvTypeArray *>(Arr)->getLength(), Five);
  EXPECT_EQ(Var->getInitialiser(), Five);
  EXPECT_EQ(EP->findExecutionMode(17)->front().getObject(), Five);
  Ptr->replaceAllUsesWith(Int64);
  EXPECT_EQ(Var->getType(), Int64);
  FnType->replaceAllUsesWith(Int64);
  EXPECT_EQ(Fn->getType(), Int64);
  EXPECT_EQ(EP->getType(), Int64);
  SpvVariable *Other = globalVariable(Float32);
  Var->replaceAllUsesWith(Other);
  EXPECT_EQ(EP->getInterface()[0], Other);
  SpvObject *One = Composite->getElements()[0];
  One->replaceAllUsesWith(Five);
  for (SpvObject *Element : Composite->getElements())
    EXPECT_EQ(Element, Five);
  // Types and constants re-pointed by hand may now repeat each other.
  SpvCheckOptions Options;
  Options.RequireUniqueTypesAndConstants = false;
  ASSERT_TRUE(checkSpvModel(M, Options));
}

} // namespace
