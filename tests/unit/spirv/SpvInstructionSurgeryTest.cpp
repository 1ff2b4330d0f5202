// Operand setting and instruction-list surgery of the SPIR-V model.
#include "SpvModelFixture.h"

#include <string>

using namespace pxc;
using namespace pxc::test;

namespace {

// Tests build a small function body from numbered instructions, perform one kind of list or
// operand surgery, and read the result back as text or as use lists. Markers carry their number as
// a literal operand, so block order can be compared as a string such as "312". Blocks come from
// block() and share the function held in Fn. The concluding checkSpvModel call in most tests looks
// at the model as a whole, beyond the links a test compares itself.
class SpvInstructionSurgeryTest : public SpvModelTest {
protected:
  // The base fixture is fully constructed before this initializer runs, so function() can be
  // called here, and each test starts with its own function.
  SpvInstructionSurgeryTest() : Fn(function()) {}

  // Passing Fn to the constructor is enough to enter the block in the function's block list; the
  // split test counts on that when it expects three blocks after two calls and one split.
  SpvBlock *block() { return adopt(new SpvBlock(Fn)); }
  // A result-less instruction marked by its literal operand.
  SpvInstruction *marker(uint32_t Mark, SpvBlock *Block = nullptr) {
    // With a null Block the instruction stays outside any list until a test inserts it.
    return instruction(OpStore, nullptr, {SpvOperand::literal(Mark)}, Block);
  }
  // Reads operand 0 of each instruction as a literal, so it only suits blocks whose remaining
  // instructions are markers. An empty block gives an empty string and runs none of the link
  // checks.
  static std::string marks(const SpvBlock *Block) {
    std::string Text;
    for (const SpvInstruction *I = Block->getFirstInstruction(); I; I = I->getNext()) {
      Text += std::to_string(I->getOperand(0).getLiteral());
      // Both directions and the owner agree.
      EXPECT_EQ(I->getBlock(), Block);
      // An instruction with a successor must be that successor's predecessor; the one without a
      // successor must be the block's last instruction. This catches an operation that fixes the
      // forward links but forgets the tail.
      EXPECT_EQ(I->getNext() ? I->getNext()->getPrevious() : Block->getLastInstruction(), I);
    }
    return Text;
  }

  SpvFunction *Fn;
};

TEST_F(SpvInstructionSurgeryTest, SetOperandKeepsToTheCapacity) {
  SpvConstant *A = Int32->getIntConstant(1);
  SpvConstant *B = Int32->getIntConstant(2);
  SpvInstruction *Inst = adopt(new SpvInstruction(OpIAdd, Int32, 3));
  // Writing slot 2 of an instruction that has no operands yet raises the count to 3, so slots 0
  // and 1 have to be given readable values.
  ASSERT_TRUE(Inst->setOperand(2, SpvOperand(A)));
  EXPECT_EQ(Inst->getOperandCount(), 3u);
  EXPECT_EQ(Inst->getOperand(0), SpvOperand::literal(0)) << "the gap reads as the literal 0";
  // The use record belongs to the slot itself, so the constant's list points straight at slot 2 of
  // Inst.
  EXPECT_EQ(A->getLastUse(), &Inst->getSlotUse(2));

  // Re-pointing moves the slot's own record to the tail of the new list.
  SpvInstruction *Other = instruction(OpIAdd, Int32, {SpvOperand(B)});
  ASSERT_TRUE(Inst->setOperand(2, SpvOperand(B)));
  EXPECT_EQ(useCount(A), 0u);
  // Use lists keep the order of attachment: Other read B first, so the re-pointed slot comes
  // second.
  EXPECT_EQ(usesOf(B), (std::vector<const SpvUse *>{&Other->getSlotUse(0), &Inst->getSlotUse(2)}));

  // Capacity 3 allows slots 0 to 2. A refused call must leave the count and the use list of A as
  // they were.
  EXPECT_FALSE(Inst->setOperand(3, SpvOperand(A))) << "slot beyond the capacity";
  EXPECT_EQ(Inst->getOperandCount(), 3u);
  EXPECT_EQ(useCount(A), 0u);

  // Four operands exceed the capacity of 3. Unlike a refused setOperand, this failure still drops
  // the old operands, so the count falls from 3 to 0 and slot 2 no longer uses B.
  EXPECT_FALSE(Inst->setOperands({SpvOperand(A), SpvOperand(A), SpvOperand(A), SpvOperand(A)}));
  EXPECT_EQ(Inst->getOperandCount(), 0u);
  EXPECT_TRUE(Inst->setOperands({}));
  EXPECT_EQ(useCount(B), 1u) << "only Other still reads B";
  // Its own operands as the new list.
  ASSERT_TRUE(Inst->setOperands({SpvOperand(A), SpvOperand::string("s")}));
  std::vector<SpvOperand> Same{Inst->getOperand(0), Inst->getOperand(1)};
  // Setting the same list again replaces the old use records instead of adding to them, so A still
  // counts one use, and the string has to survive the replacement of its slot.
  ASSERT_TRUE(Inst->setOperands(Same));
  EXPECT_EQ(Inst->getOperand(1).getString(), "s");
  EXPECT_EQ(useCount(A), 1u);
  EXPECT_TRUE(checkSpvModel(M));
}

// The instructions are never unlinked by hand: each operation takes its instruction out of the
// block it is in, which may be the target block itself. The expected strings build on one another,
// so a step can't be moved or dropped alone.
TEST_F(SpvInstructionSurgeryTest, ListOperationsMoveBetweenBlocks) {
  SpvBlock *B1 = block();
  SpvBlock *B2 = block();
  SpvInstruction *I1 = marker(1, B1);
  SpvInstruction *I2 = marker(2, B1);
  SpvInstruction *I3 = marker(3);

  EXPECT_EQ(B2->prependInstruction(I3), I3);
  EXPECT_EQ(marks(B2), "3") << "prepending to an empty block";
  EXPECT_EQ(B2->getFirstInstruction(), B2->getLastInstruction());
  // The first argument is the fixed position and the second the instruction that moves: I3 leaves
  // B2 and lands in front of I1, turning "12" into "312".
  SpvInstruction::insertBefore(I1, I3);
  EXPECT_EQ(marks(B1), "312");
  EXPECT_EQ(marks(B2), "");
  SpvInstruction::insertAfter(I2, I1);
  EXPECT_EQ(marks(B1), "321") << "after the last instruction appends";
  SpvInstruction::insertAfter(I3, I1);
  EXPECT_EQ(marks(B1), "312");
  // I2 is the last instruction of "312", so this move has to update both ends of the block: I2
  // becomes the first and I1 the last.
  B1->prependInstruction(I2);
  EXPECT_EQ(marks(B1), "231");
  B2->append(I3);
  EXPECT_EQ(marks(B1), "21");
  EXPECT_EQ(marks(B2), "3");
  EXPECT_TRUE(checkSpvModel(M));
}

TEST_F(SpvInstructionSurgeryTest, MoveRangeVariants) {
  struct Case {
    const char *Name;
    int First, Last; // positions 0-4 in the source block, -1 for none
    const char *Left, *Moved;
    int Returned; // position of the returned instruction, -1 for null
  };
  // A null first means from the start, a null last means to the end, and both null move nothing.
  // The result is the instruction that followed the range in the source, so a walk can go on
  // there. For 1 to 3, "123" moves, "04" stays and 4 is returned. A last just before the first is
  // an empty range, and the first itself is returned.
  const Case Cases[] = {
      {"from x to the end", 2, -1, "01", "234", -1},
      {"from the start to y", -1, 1, "234", "01", 2},
      {"x to y", 1, 3, "04", "123", 4},
      {"one instruction", 3, 3, "0124", "3", 4},
      {"y just before x", 3, 2, "01234", "", 3},
      {"neither", -1, -1, "01234", "", -1},
  };
  for (const Case &C : Cases) {
    SpvBlock *Source = block();
    SpvBlock *Target = block();
    std::vector<SpvInstruction *> Insts;
    // The mark equals the position, so the strings in the table can be read as positions.
    for (uint32_t I = 0; I < 5; ++I)
      Insts.push_back(marker(I, Source));
    auto At = [&](int Position) { return Position < 0 ? nullptr : Insts[Position]; };
    SpvInstruction *Returned = SpvBlock::moveRange(At(C.First), At(C.Last), Target);
    EXPECT_EQ(marks(Source), C.Left) << C.Name;
    EXPECT_EQ(marks(Target), C.Moved) << C.Name;
    EXPECT_EQ(Returned, At(C.Returned)) << C.Name;
  }
  // Into its own block: the range goes to the end and the walk ends.
  SpvBlock *Own = block();
  SpvInstruction *First = marker(0, Own);
  marker(1, Own);
  marker(2, Own);
  // Returning null matters here: the moved instructions are again in the block being walked, and
  // going on from one of them would visit them twice.
  EXPECT_EQ(SpvBlock::moveRange(First, nullptr, Own), nullptr);
  EXPECT_EQ(marks(Own), "012");
  EXPECT_TRUE(checkSpvModel(M));
}

TEST_F(SpvInstructionSurgeryTest, EraseDropsUsesAndLeavesTheModule) {
  SpvBlock *B = block();
  SpvConstant *C = Int32->getIntConstant(5);
  SpvInstruction *Add = instruction(OpIAdd, Int32, {SpvOperand(C), SpvOperand(C)}, B);
  SpvInstruction *Keep = marker(7, B);
  // This store shares its opcode with the marker Keep, so the opcode lookup below must lose one
  // entry and retain the other.
  SpvInstruction *Store = instruction(OpStore, nullptr, {SpvOperand(C), SpvOperand(C)}, B);
  SpvInstruction::eraseAll({Add, Store});
  // Both erased instructions read C twice, so four use records have to go.
  EXPECT_EQ(useCount(C), 0u);
  EXPECT_EQ(marks(B), "7");
  EXPECT_EQ(B->getFirstInstruction(), Keep);
  EXPECT_TRUE(M.instructionsWithOpcode(OpIAdd).empty());
  EXPECT_EQ(M.instructionsWithOpcode(OpStore).size(), 1u);
  EXPECT_TRUE(checkSpvModel(M));
}

// Users go first: erasing in that order leaves nothing behind.
TEST_F(SpvInstructionSurgeryTest, EraseUsersBeforeWhatTheyUse) {
  SpvBlock *B = block();
  SpvConstant *C = Int32->getIntConstant(5);
  SpvInstruction *Add = instruction(OpIAdd, Int32, {SpvOperand(C), SpvOperand(C)}, B);
  // Use reads the result of Add, so Add has a user until Use is erased.
  SpvInstruction *Use = instruction(OpIAdd, Int32, {SpvOperand(Add), SpvOperand(C)}, B);
  // The list is worked through in the given order, so the reader has to stand before the
  // instruction it reads.
  SpvInstruction::eraseAll({Use, Add});
  EXPECT_EQ(B->getFirstInstruction(), nullptr);
  EXPECT_EQ(useCount(C), 0u);
  EXPECT_TRUE(checkSpvModel(M));
}

#ifdef MIVO_CHECKED_BUILD
// The checked build stops at an erase whose result is still used, here by
// an instruction erased after it.
TEST_F(SpvInstructionSurgeryTest, EraseWithAUseLeftTraps) {
  // The death test runs the statement in a child process, so the blocks and instructions built
  // inside it don't appear in this process's model.
  EXPECT_DEATH(
      {
        SpvBlock *B = block();
        SpvConstant *C = Int32->getIntConstant(5);
        SpvInstruction *Add = instruction(OpIAdd, Int32, {SpvOperand(C), SpvOperand(C)}, B);
        SpvInstruction *Use = instruction(OpIAdd, Int32, {SpvOperand(Add), SpvOperand(C)}, B);
        SpvInstruction::eraseAll({Add, Use});
      },
      "");
}
#endif

// The capacity equals the number of operands passed, so an instruction made this way has no spare
// slot for a later operand. It belongs to no block until it is inserted.
TEST_F(SpvInstructionSurgeryTest, CreateInstructionSizesExactly) {
  SpvConstant *C = Int32->getIntConstant(5);
  SpvInstruction *Inst = M.createInstruction(OpIAdd, Int32, {SpvOperand(C), SpvOperand(C)});
  EXPECT_EQ(Inst->getCapacity(), 2u);
  EXPECT_EQ(Inst->getOperandCount(), 2u);
  EXPECT_NE(Inst->getId(), 0u);
  EXPECT_FALSE(Inst->getName().empty()) << "a result gets its default name";
  EXPECT_EQ(Inst->getBlock(), nullptr);
  SpvInstruction *Store = M.createInstruction(OpStore, nullptr, {});
  // Without a result type there is no result, and the id stays 0.
  EXPECT_EQ(Store->getId(), 0u);
  EXPECT_TRUE(checkSpvModel(M));
}

TEST_F(SpvInstructionSurgeryTest, FunctionCreateFindsAnIdenticalFunction) {
  SpvType *Type = M.findOrAddType(SpvTypeFunction(Void, std::vector<SpvObject *>{Int32, Float32}));
  SpvFunction *F = SpvFunction::create("f", Type, 0, true);
  ASSERT_EQ(F->getParameters().size(), 2u);
  EXPECT_EQ(F->getParameters()[1]->getType(), Float32);
  EXPECT_EQ(F->getName(), "f");
  // Name, type, the third argument and the flag are all the same, so the existing function comes
  // back. Changing the flag or the name alone gives a different one.
  EXPECT_EQ(SpvFunction::create("f", Type, 0, true), F);
  EXPECT_NE(SpvFunction::create("f", Type, 0, false), F);
  EXPECT_NE(SpvFunction::create("g", Type, 0, true), F);
  // The repeated create must not append the parameters to the existing function a second time.
  EXPECT_EQ(F->getParameters().size(), 2u);
  EXPECT_TRUE(checkSpvModel(M));
}

TEST_F(SpvInstructionSurgeryTest, SplitAfterRetargetsTheSuccessorPhis) {
  SpvBlock *Head = block();
  SpvBlock *Exit = block();
  SpvConstant *One = Int32->getIntConstant(1);
  SpvConstant *Two = Int32->getIntConstant(2);
  SpvInstruction *Cut = instruction(OpIAdd, Int32, {SpvOperand(One), SpvOperand(One)}, Head);
  instruction(SpvOpBranch, nullptr, {SpvOperand(Exit)}, Head);
  // Phi operands come in pairs of value and predecessor block, so operands 1 and 3 are the blocks.
  SpvInstruction *Phi =
      instruction(SpvOpPhi, Int32,
                  {SpvOperand(One), SpvOperand(Head), SpvOperand(Two), SpvOperand(Exit)}, Exit);
  // A phi after a non-phi instruction is not a leading phi.
  marker(9, Exit);
  SpvInstruction *Late = instruction(SpvOpPhi, Int32, {SpvOperand(One), SpvOperand(Head)}, Exit);

  // Cut itself moves along with the branch behind it, which leaves Head empty. Exit is now reached
  // from Tail, so its leading phi must name Tail where it named Head.
  SpvBlock *Tail = SpvBlock::splitAfter(Cut);
  ASSERT_EQ(Fn->getBlocks().size(), 3u);
  EXPECT_EQ(Fn->getBlocks()[1], Tail) << "placed right after the split block";
  EXPECT_EQ(Tail->getFunction(), Fn);
  EXPECT_EQ(Head->getFirstInstruction(), nullptr);
  EXPECT_EQ(Tail->getFirstInstruction(), Cut);
  EXPECT_EQ(Phi->getOperand(1).getObject(), Tail);
  EXPECT_EQ(Phi->getOperand(3).getObject(), Exit);
  // The update stops at the first instruction that isn't a phi, here the marker, so Late still
  // names Head.
  EXPECT_EQ(Late->getOperand(1).getObject(), Head);
  EXPECT_TRUE(checkSpvModel(M));
}

TEST_F(SpvInstructionSurgeryTest, SuccessorsFollowTheTerminator) {
  SpvBlock *A = block(), *B = block(), *C = block();
  SpvConstant *Cond = Bool->getBoolConstant(true);
  SpvConstant *Sel = Int32->getIntConstant(0);
  struct Case {
    uint32_t Opcode;
    std::vector<SpvOperand> Operands;
    std::vector<SpvBlock *> Expected;
  };
  // Targets are listed in operand order and repeats are kept. The switch skips its selector, takes
  // the default C, then the block of each literal and block pair, giving C, B, B.
  const Case Cases[] = {
      {SpvOpBranch, {SpvOperand(B)}, {B}},
      {SpvOpBranchConditional, {SpvOperand(Cond), SpvOperand(C), SpvOperand(B)}, {C, B}},
      {SpvOpSwitch,
       {SpvOperand(Sel), SpvOperand(C), SpvOperand::literal(1), SpvOperand(B),
        SpvOperand::literal(2), SpvOperand(B)},
       {C, B, B}},
      {SpvOpReturn, {}, {}},
  };
  for (const Case &Test : Cases) {
    SpvBlock *Block = block();
    instruction(Test.Opcode, nullptr, Test.Operands, Block);
    std::vector<SpvBlock *> Successors;
    Block->getSuccessors(Successors);
    EXPECT_EQ(Successors, Test.Expected) << "opcode " << Test.Opcode;
  }
  std::vector<SpvBlock *> None;
  // Block A was never given an instruction, so there is no terminator to read.
  A->getSuccessors(None);
  EXPECT_TRUE(None.empty()) << "an empty block";
}

TEST_F(SpvInstructionSurgeryTest, ConversionOpcodeByTypes) {
  SpvType *Uint16 = M.getIntType(16, false);
  SpvType *Int64 = M.getIntType(64, true);
  struct Case {
    SpvType *From, *To;
    uint32_t Opcode; // 0: the value itself
  };
  const Case Cases[] = {
      {Int32, Uint32, SpvOpBitcast},
      {Uint16, Int32, SpvOpSConvert},
      {Int32, Int64, SpvOpSConvert},
      {Int64, Uint32, SpvOpUConvert},
      {Float32, Uint32, SpvOpConvertFToU},
      {Float32, Int32, SpvOpConvertFToS},
      {Int32, Int32, 0},
  };
  SpvBlock *B = block();
  SpvInstruction *Anchor = marker(0, B);
  for (const Case &C : Cases) {
    SpvInstruction *Value = instruction(OpIAdd, C.From, {}, B);
    // The result is an object rather than an opcode: Value itself when the types already match,
    // otherwise a new instruction placed directly before Anchor.
    SpvObject *Converted = SpvType::getConversionOpcode(Anchor, C.To, Value);
    if (!C.Opcode) {
      EXPECT_EQ(Converted, Value);
      continue;
    }
    auto *Inst = spvDynCast<SpvInstruction>(Converted);
    ASSERT_NE(Inst, nullptr);
    EXPECT_EQ(Inst->getOpcode(), C.Opcode);
    EXPECT_EQ(Inst->getType(), C.To);
    EXPECT_EQ(Inst->getOperand(0).getObject(), Value);
    EXPECT_EQ(Inst->getNext(), Anchor);
  }
  EXPECT_TRUE(checkSpvModel(M));
}

TEST_F(SpvInstructionSurgeryTest, OpcodeQueries) {
  marker(1, block());
  // An empty list matches nothing; otherwise one opcode present in the module is enough.
  EXPECT_FALSE(M.hasInstructionsWithOpcodes({}));
  EXPECT_FALSE(M.hasInstructionsWithOpcodes({OpIAdd, OpLoad}));
  EXPECT_TRUE(M.hasInstructionsWithOpcodes({OpIAdd, OpStore}));
}

} // namespace
