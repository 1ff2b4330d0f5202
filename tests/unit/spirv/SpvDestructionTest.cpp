/*
 * Deletes model objects and checks that each one leaves the use lists, the opcode index and the
 * container it was in. Most fixture tests note a count or a list, delete something, compare, and
 * then have the whole model checked. Blocks and parameters keep their order when one goes, while
 * variable lists fill the gap with their last entry. The two tests outside the fixture tear down
 * whole graphs, one of objects marked as dying and one owned by a module, and depend on
 * AddressSanitizer to notice a read of freed memory.
 */
#include "SpvModelFixture.h"

#include <algorithm>

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvDestructionTest : public SpvModelTest {};

TEST_F(SpvDestructionTest, InstructionLeavesItsTargetsAndIndex) {
  SpvConstant *C = Int32->getIntConstant(3);
  SpvInstruction *Keep = instruction(OpIAdd, Int32, {SpvOperand(C)});
  // The string operand refers to no object, so deleting this instruction has to take exactly one
  // use off C.
  SpvInstruction *Gone = instruction(OpIAdd, Int32, {SpvOperand(C), SpvOperand::string("s")});
  SpvInstruction *Store = instruction(OpStore, nullptr, {SpvOperand(C)});
  EXPECT_EQ(Store->getId(), 0u) << "an instruction without a result takes no id";
  // Having no id also keeps the store out of M's contains lookup, though the opcode index does
  // list it. Its deletion must therefore clear the index without going by id.
  EXPECT_FALSE(M.contains(Store));
  size_t Before = useCount(C);
  delete Gone;
  EXPECT_EQ(useCount(C), Before - 1);
  // The ArrayRef is a one-element view of the variable Keep, so this compares the index with a
  // list holding just that instruction.
  EXPECT_EQ(M.instructionsWithOpcode(OpIAdd), llvm::ArrayRef<SpvInstruction *>(Keep));
  delete Store;
  EXPECT_TRUE(M.instructionsWithOpcode(OpStore).empty());
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvDestructionTest, BlockDestroysItsInstructionsAndKeepsTheBlockOrder) {
  SpvConstant *C = Int32->getIntConstant(3);
  SpvFunction *Fn = function();
  std::vector<SpvBlock *> Blocks;
  for (int I = 0; I < 4; ++I)
    Blocks.push_back(adopt(new SpvBlock(Fn)));
  for (int I = 0; I < 3; ++I)
    instruction(OpIAdd, Int32, {SpvOperand(C)}, Blocks[1]);
  // The fourth use of C in this block, after the three adds. Deleting the block must take away all
  // four.
  instruction(OpStore, nullptr, {SpvOperand(C)}, Blocks[1]);
  size_t Before = useCount(C);
  delete Blocks[1];
  EXPECT_EQ(useCount(C), Before - 4);
  // The later blocks close up in order instead of the last one filling the gap, since the first
  // block is the function's entry.
  EXPECT_EQ(Fn->getBlocks(), (std::vector<SpvBlock *>{Blocks[0], Blocks[2], Blocks[3]}));
  // Nothing deleted the adds directly: the block owns its instructions and destroys them, which
  // also clears them from the opcode index.
  EXPECT_TRUE(M.instructionsWithOpcode(OpIAdd).empty());
  delete Blocks[0];
  EXPECT_EQ(Fn->getBlocks().front(), Blocks[2]) << "the next block becomes the entry";
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvDestructionTest, ParameterLeavesItsOwnPlace) {
  SpvFunction *Fn = function();
  std::vector<SpvFunctionParameter *> Params;
  for (SpvType *T : {Int32, Float32, Bool})
    Params.push_back(adopt(new SpvFunctionParameter(T, Fn)));
  // Positions follow the list: with the first parameter gone, the other two move from 1 and 2 to 0
  // and 1.
  delete Params[0];
  EXPECT_EQ(Fn->getParameters(), (std::vector<SpvFunctionParameter *>{Params[1], Params[2]}));
  EXPECT_EQ(Params[1]->getPosition(), 0u);
  EXPECT_EQ(Params[2]->getPosition(), 1u);
  delete Params[2];
  EXPECT_EQ(Fn->getParameters(), std::vector<SpvFunctionParameter *>{Params[1]});
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvDestructionTest, GlobalListsMoveTheLastIntoTheHole) {
  SpvVariable *First = globalVariable(Int32);
  SpvVariable *Middle = globalVariable(Int32);
  SpvVariable *Third = globalVariable(Int32);
  SpvVariable *Fourth = globalVariable(Int32);
  M.getAlwaysKept().push_back(Middle);
  // Middle sits at index 1, so the last variable, Fourth, moves there and the list reads First,
  // Fourth, Third. Deleting Fourth next pulls Third into the same place. Code that walks this list
  // while deleting must expect the reordering.
  delete Middle;
  EXPECT_EQ(M.getGlobalVariables(), (std::vector<SpvVariable *>{First, Fourth, Third}));
  EXPECT_TRUE(M.getAlwaysKept().empty());
  delete Fourth;
  EXPECT_EQ(M.getGlobalVariables(), (std::vector<SpvVariable *>{First, Third}));

  SpvFunction *Fn = function();
  SpvType *LocalPtr = SpvType::getPointerTo(Int32, SpvStorageClassFunction);
  std::vector<SpvVariable *> Locals;
  // Passing Fn to the constructor is what makes these locals; the null argument is the absent
  // initialiser.
  for (int I = 0; I < 3; ++I)
    Locals.push_back(adopt(new SpvVariable(LocalPtr, SpvStorageClassFunction, Fn, nullptr)));
  EXPECT_EQ(M.getGlobalVariables().size(), 2u) << "locals are listed by their function only";
  // Same rule as for globals: the last local, Locals[2], fills index 0, which leaves 2 before 1.
  delete Locals[0];
  EXPECT_EQ(Fn->getLocalVariables(), (std::vector<SpvVariable *>{Locals[2], Locals[1]}));
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvDestructionTest, EveryKindLeavesItsContainer) {
  SpvFunction *Fn = function();
  // One object of each listed kind. Fn is left out and stays alive, so the function list must
  // still hold it at the end.
  std::vector<SpvObject *> Objects = {
      adopt(new SpvString("s")),       adopt(new SpvExtInstImport("GLSL.std.450")),
      adopt(new SpvDecorationGroup()), adopt(new SpvEntryPoint(0, Fn->getType(), 0)),
      adopt(new SpvForwardRef()),      M.getSamplerType(),
      Int32->getIntConstant(1),        SpvType::getVectorOf(2, Int32)};
  for (SpvObject *O : Objects) {
    // Read afresh for each object, because every deletion must remove exactly one: none of these
    // may take another object along.
    size_t Count = M.getObjectCount();
    // The trace message reads the name, so it has to be built before O is deleted.
    SCOPED_TRACE(O->getName());
    delete O;
    EXPECT_EQ(M.getObjectCount(), Count - 1);
    ASSERT_TRUE(checkSpvModel(M));
  }
  EXPECT_TRUE(M.getStrings().empty());
  EXPECT_TRUE(M.getExtInstImports().empty());
  EXPECT_TRUE(M.getDecorationGroups().empty());
  EXPECT_TRUE(M.getEntryPoints().empty());
  EXPECT_EQ(M.getFunctions(), std::vector<SpvFunction *>{Fn});
  EXPECT_TRUE(M.getConstants().empty());
}

TEST_F(SpvDestructionTest, StackTemplatesLeaveTheirTargetsAsBefore) {
  SpvConstant *One = Int32->getIntConstant(1);
  SpvType *Vec = SpvType::getVectorOf(2, Int32);
  // The use records themselves are noted, in order, so the comparison at the end also notices a
  // record that was replaced or moved, which a plain count would miss.
  std::vector<const SpvUse *> IntUses = usesOf(Int32), OneUses = usesOf(One);
  {
    SpvConstantComposite Composite(Vec);
    Composite.setElements({One, One});
    Composite.setElements({One}); // the second record stays unlinked
    SpvTypeStruct Struct(std::vector<SpvObject *>{Int32, Int32, Vec});
    SpvTypeFunction FnType(Int32, std::vector<SpvObject *>{Int32, Vec});
    SpvSpecConstantOp Op(Int32, OpIAdd);
    Op.setOperands({SpvOperand(One)});
    // Asking for the pointer type can add a type to M that uses Int32 and outlives this scope,
    // which makes the list noted earlier out of date.
    SpvVariable Var(SpvType::getPointerTo(Int32, StorageClassPrivate), StorageClassPrivate, nullptr,
                    One);
    IntUses = usesOf(Int32); // the pointer type was added meanwhile
    // Drops the uses that must vanish with the scope. Struct, FnType and Op refer to Int32
    // directly, whereas Composite and Var reach it only through their own types and need no entry
    // here. It has to run while the owners are still alive, as it reads each use's owner.
    IntUses.erase(std::remove_if(IntUses.begin(), IntUses.end(),
                                 [&](const SpvUse *U) {
                                   return U->getOwner() == &Struct || U->getOwner() == &FnType ||
                                          U->getOwner() == &Op;
                                 }),
                  IntUses.end());
  }
  EXPECT_EQ(usesOf(Int32), IntUses);
  EXPECT_EQ(usesOf(One), OneUses);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST(SpvDyingDestructionTest, DyingObjectsTouchNothingElse) {
  // The targets go first; destroying the owners afterwards must not read
  // them (AddressSanitizer reports it when they do).
  auto *Int = new SpvTypeInt(32, true);
  auto *C = new SpvConstantInt(Int, 1);
  auto *Vec = new SpvTypeVector(2, Int);
  auto *Struct = new SpvTypeStruct(std::vector<SpvObject *>{Int, Vec});
  auto *Spec = new SpvSpecConstantOp(Int, OpIAdd);
  Spec->setOperands({SpvOperand(C)});
  auto *Composite = new SpvConstantComposite(Vec);
  Composite->setElements({C, C});
  auto *FnType = new SpvTypeFunction(Int, std::vector<SpvObject *>{Vec});
  auto *Fn = new SpvFunction(FnType, 0);
  auto *Param = new SpvFunctionParameter(Int, Fn);
  auto *Block = new SpvBlock(Fn);
  auto *Inst = new SpvInstruction(OpIAdd, Int, 1);
  Inst->appendOperand(SpvOperand(C));
  // Gives the instruction a second path to C, through a decoration as well as an operand, so both
  // kinds of reference are covered when C goes first.
  Inst->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(C)});
  Block->append(Inst);
  auto *Var = new SpvVariable(Int, SpvStorageClassFunction, Fn, C);
  // Listed with targets ahead of their users, so deleting in this order leaves every later object
  // holding pointers to freed ones.
  std::vector<SpvObject *> All = {Int,    C,  Vec,   Struct, Spec, Composite,
                                  FnType, Fn, Param, Block,  Inst, Var};
  // All objects are marked before the first is deleted. An unmarked owner would try to unlink
  // itself from a target that is already gone.
  for (SpvObject *O : All)
    O->setDying();
  // Targets before owners; the block takes its instruction along.
  for (SpvObject *O : All)
    if (O != Inst)
      delete O;
}

// A whole module with every kind, references in every direction and
// objects outside blocks; AddressSanitizer checks the teardown.
TEST(SpvModuleDestructionTest, DestroysEverythingWithoutTouchingFreedObjects) {
  auto M = std::make_unique<SpvModule>();
  SpvType *Int32 = M->getIntType(32, true);
  SpvType *Vec = SpvType::getVectorOf(4, Int32);
  SpvConstant *C = Vec->getConstantOfValue(2);
  auto *FnType = M->findOrAddType(SpvTypeFunction(Int32, std::vector<SpvObject *>{Vec}));
  auto *Fn = new SpvFunction(FnType, 0);
  M->addEntity(Fn, 0);
  auto *EP = new SpvEntryPoint(0, FnType, 0);
  M->addEntity(EP, 0);
  auto *Param = new SpvFunctionParameter(Vec, Fn);
  M->addEntity(Param, 0);
  auto *Var = new SpvVariable(SpvType::getPointerTo(Vec, 6), 6, nullptr, C);
  M->addEntity(Var, 0);
  EP->addInterface(Var);
  // A reference from the entry point to a function's parameter, so teardown meets links between
  // objects in different lists.
  EP->setExecutionMode(3, {SpvOperand(Param)});
  for (int B = 0; B < 3; ++B) {
    auto *Block = new SpvBlock(Fn);
    M->addEntity(Block, 0);
    auto *Inst = new SpvInstruction(OpIAdd, Vec, 2);
    Inst->appendOperand(SpvOperand(Param));
    Inst->appendOperand(SpvOperand(C));
    M->addEntity(Inst, 0);
    Block->append(Inst);
    auto *Store = new SpvInstruction(OpStore, nullptr, 2);
    Store->appendOperand(SpvOperand(Var));
    Store->appendOperand(SpvOperand(Inst));
    M->addEntity(Store, 0);
    Block->append(Store);
    // Points from a global variable into a block, against the direction of the store, which uses
    // the variable. No order of deletion by kind could put every user before its target.
    Var->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(Inst)});
  }
  // Belongs to no block, so no block's destructor can release it and the module has to.
  auto *Loose = new SpvInstruction(OpStore, nullptr, 1);
  Loose->appendOperand(SpvOperand(Var));
  M->addEntity(Loose, 0);
  auto *Forward = new SpvForwardRef();
  M->addEntity(Forward, 0);
  Var->setDecoration(SpvDecoration::Location, {SpvOperand(Forward)});
  // Shows the graph is well formed first, so that a report during the reset below points at the
  // teardown.
  ASSERT_TRUE(checkSpvModel(*M));
  M.reset();
}

} // namespace
