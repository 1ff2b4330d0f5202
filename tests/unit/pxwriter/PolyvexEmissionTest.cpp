//===- PolyvexEmissionTest.cpp - Instruction lists to back-end records ----===//
//
// Hand-built instruction lists of hand-made operands, emitted; every array
// the tests make passes the listing's structural check.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PolyvexEmission.h"

#include "kld_polyvex.h"
#include "llvmcompat/CompileErrors.h"
#include "polyvex_listing/PolyvexListing.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXOperand.h"
#include "pxwriter/RecordAllocation.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// The record block is released with std::free, so the default deleter of
// unique_ptr<PolyvexInst[]>, which uses delete[], would not match.
struct FreeRecords {
  void operator()(PolyvexInst *P) const { std::free(P); }
};
using Records = std::unique_ptr<PolyvexInst[], FreeRecords>;

// Tests make operands with the helpers, append instructions to lists from newList, then call emit.
// The fixture owns the operands and lists until the test ends, so instructions can hold plain
// pointers to them.
class Emission : public ::testing::Test {
protected:
  // Both hooks are free functions whose state outlives the fixture object. Resetting them here,
  // which also happens after a failed assertion, keeps a forced allocation failure or a fill
  // pattern from reaching the next test.
  void TearDown() override {
    failRecordAllocationAfter(0);
    stopFillingInstructionRecords();
  }

  // The returned pointer stays valid for the whole test, because push_back on a deque does not
  // move the elements already in it.
  const PXOperand *op(uint32_t Kind, uint32_t Number, uint32_t Count, uint16_t Swizzle,
                      uint32_t Type = PXDT_Float32) {
    PXOperand O;
    O.registerKind = Kind;
    O.registerNumber = Number;
    O.componentCount = Count;
    O.swizzle = Swizzle;
    O.dataType = Type;
    Operands.push_back(O);
    return &Operands.back();
  }
  // Picks the swizzle that starts at the first lane for the given width. The listing tests print
  // 1672 as xyzw and 520 as xyxy, which is three bits per lane: 0 + (1 << 3) + (2 << 6) + (3 << 9)
  // = 1672. Three components give 1160, which repeats the third lane, and one gives 0, the first
  // lane throughout. Wider operands take 1672 for every register they span.
  const PXOperand *temp(uint32_t Number, uint32_t Count) {
    return op(PXRK_Temp, Number, Count,
              Count >= 4   ? 1672
              : Count == 3 ? 1160
              : Count == 2 ? 520
                           : 0);
  }
  // The register number field carries the constant itself, so imm(7) is expected to show up as
  // regNumber 7.
  const PXOperand *imm(uint32_t Pattern) { return op(PXRK_Immediate, Pattern, 1, 0, PXDT_UInt32); }
  // The label of the function being written, and of any other function.
  const PXOperand *entryLabel() { return op(PXRK_Label, PXCurrentFunctionLabel, 0, 1672); }
  // Has swizzle 0, unlike entryLabel, which uses 1672.
  const PXOperand *label(uint32_t Number) { return op(PXRK_Label, Number, 1, 0); }

  // Every list made here starts with opcode 145 naming its function, so a test's own instructions
  // begin at record 1. The reference stays good while further lists are added, since each list
  // sits behind its own unique_ptr, but not past Lists.clear().
  PXInstList &newList(const PXOperand *Function) {
    Lists.push_back(std::make_unique<PXInstList>(Ctx));
    Lists.back()->appendPlain(145, {Function});
    return *Lists.back();
  }

  // Emits every list made so far, and checks the records' structure.
  Records emit(uint32_t *EntryReturnIndex = nullptr) {
    // The lists are emitted in the order they were made, which fixes the record indices the tests
    // expect.
    std::vector<const PXInstList *> All;
    for (auto &L : Lists)
      All.push_back(L.get());
    // A value that is neither null nor usable, so an emitter that never sets its result cannot
    // pass for one that set null.
    PolyvexInst *Out = reinterpret_cast<PolyvexInst *>(1);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(emitPolyvexInsts(Ctx, All, Out, EntryReturnIndex));
    for (const std::string &Problem : listing::checkInsts(Out))
      ADD_FAILURE() << Problem << "\n" << listing::listInsts(Out);
    // The caller owns the block. It has to keep the result while it reads the records, since their
    // links point into the same block.
    return Records(Out);
  }

  // Declared first and so destroyed last, after the error channel and the lists that were built on
  // it.
  LLVMContext Ctx;
  CompileErrorChannel Errors{Ctx};
  // A deque and not a vector: a growing vector would move the operands and leave the instructions
  // pointing at freed memory.
  std::deque<PXOperand> Operands;
  std::vector<std::unique_ptr<PXInstList>> Lists;
};

TEST_F(Emission, NothingToEmit) {
  // Starts non-null, so the null expected below has to have been written by the call.
  PolyvexInst *Out = reinterpret_cast<PolyvexInst *>(1);
  EXPECT_TRUE(emitPolyvexInsts(Ctx, {}, Out, nullptr));
  EXPECT_EQ(Out, nullptr);
  PXInstList Empty(Ctx);
  const PXInstList *Lists[] = {&Empty};
  Out = reinterpret_cast<PolyvexInst *>(1);
  EXPECT_TRUE(emitPolyvexInsts(Ctx, Lists, Out, nullptr));
  EXPECT_EQ(Out, nullptr) << "lists without instructions";
}

// A register holds four components, so eight span two records and twelve span three. With the
// start, the load and the return that makes 1 + 2 + 3 + 1 + 1 = 8 records, and the spare follows
// at index 8.
TEST_F(Emission, DestinationsSplitIntoRegisterSlices) {
  PXInstList &L = newList(entryLabel());
  // An 8-component move from register 12 into register 10.
  L.appendMove(temp(12, 8))->destination = temp(10, 8);
  // Twelve components plus an immediate: the immediate in every record.
  PXInst *Add = L.appendPlain(0, {temp(20, 12), imm(7)});
  Add->destination = temp(30, 12);
  // A load that is one record whatever its destination spans.
  PXInst *Load = L.appendPlain(217, {imm(0), imm(0)});
  // Eight components would make two records for the move above; the expected table has a single
  // 217 record, at register 40.
  Load->destination = temp(40, 8);
  L.appendOp(140, PXMO_NotAtomic, PXMS_System);

  Records R = emit();
  struct Row {
    uint32_t Opcode, Dest, Src0, Src1;
  };
  // Register numbers step by one with each slice, in destination and source alike (10 and 11 from
  // 12 and 13), while the immediate 7 repeats unchanged.
  const Row Expected[] = {
      {145, 0, PXCurrentFunctionLabel, 0},
      {190, 10, 12, 0},
      {190, 11, 13, 0},
      {0, 30, 20, 7},
      {0, 31, 21, 7},
      {0, 32, 22, 7},
      {217, 40, 0, 0},
      {140, 0, 0, 0},
  };
  for (unsigned I = 0; I < std::size(Expected); ++I) {
    EXPECT_EQ(R[I].opcode, Expected[I].Opcode) << "record " << I;
    EXPECT_EQ(R[I].dest.regNumber, Expected[I].Dest) << "record " << I;
    EXPECT_EQ(R[I].src[0].regNumber, Expected[I].Src0) << "record " << I;
    EXPECT_EQ(R[I].src[1].regNumber, Expected[I].Src1) << "record " << I;
  }
  // The two slices of the move. Each covers a full register: 1672 is 0x688, its high byte 0x600
  // stays, and the mask 15 gives 0x60F.
  for (unsigned I : {1, 2}) {
    EXPECT_EQ(R[I].dest.swizzle, (1672 & 0xFF00) | 15) << "swizzle 1672, mask 15";
    EXPECT_EQ(R[I].src[0].swizzle, 1672);
    EXPECT_EQ(R[I].dest.regKind, 0u);
    EXPECT_EQ(R[I].dest.dataType, PXDT_Float32);
    EXPECT_EQ(R[I].dest.indexScale, 1u);
  }
  // Record 4 is the middle slice of the add, where a sliced immediate would show a changed kind or
  // swizzle.
  EXPECT_EQ(R[4].src[1].regKind, 15u);
  EXPECT_EQ(R[4].src[1].swizzle, 0);
  EXPECT_EQ(R[8].opcode, 0u) << "the list's spare record";
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

// Each record's part of an operand reads from the operand's first lane with
// the components left from that register on; a destination's swizzle keeps
// its high byte and carries the write mask in its low byte.
TEST_F(Emission, SliceSwizzlesAndWriteMasks) {
  // Count is the operand's width in components, Record the slice looked at, and Source and Mask
  // what that slice must hold.
  struct Row {
    uint16_t Swizzle;
    uint32_t Count, Record;
    uint16_t Source;
    uint8_t Mask;
  };
  // Seven components from swizzle 1672 leave 7 - 4 = 3 for the second record, so it reads 136 with
  // mask 7. Starting at the third lane with two components, 1170 becomes 1690 with mask 4 + 8 =
  // 12. A start at the last lane has no room for a second component, so 1755 with two still gives
  // mask 8.
  const Row Rows[] = {
      {0, 1, 0, 0, 1},      {585, 1, 0, 585, 2},    {1170, 1, 0, 1170, 4},  {1755, 1, 0, 1755, 8},
      {520, 2, 0, 520, 3},  {1170, 2, 0, 1690, 12}, {585, 2, 0, 1105, 6},   {1755, 2, 0, 1755, 8},
      {1160, 3, 0, 136, 7}, {585, 3, 0, 721, 14},   {1170, 3, 0, 1242, 12}, {1672, 4, 0, 1672, 15},
      {1672, 5, 1, 0, 1},   {1672, 6, 1, 520, 3},   {1672, 7, 1, 136, 7},   {585, 6, 1, 1105, 6},
  };
  for (const Row &Case : Rows) {
    // Drops the list of the previous row; emit would otherwise write it first and shift every
    // index.
    Lists.clear();
    PXInstList &L = newList(label(3));
    // The instruction spans Record + 1 registers.
    const PXOperand *Wide = temp(50, 4 * (Case.Record + 1));
    // The other two sources are whole registers, so only the first source and the destination are
    // narrow in the slice being checked.
    PXInst *I = L.appendPlain(63, {op(PXRK_Temp, 5, Case.Count, Case.Swizzle), Wide, Wide});
    I->destination = op(PXRK_Temp, 9, Case.Count, Case.Swizzle);
    L.appendOp(140, PXMO_NotAtomic, PXMS_System);
    Records R = emit();
    // Record 0 is the function's start, so slice 0 is at index 1.
    const PolyvexInst &Part = R[1 + Case.Record];
    EXPECT_EQ(Part.src[0].swizzle, Case.Source) << Case.Swizzle << "/" << Case.Count;
    EXPECT_EQ(Part.src[0].regNumber, 5 + Case.Record);
    EXPECT_EQ(Part.dest.swizzle, (Case.Source & 0xFF00) | Case.Mask)
        << Case.Swizzle << "/" << Case.Count;
  }

  // Labels keep their own swizzle.
  Lists.clear();
  // The label has one component but swizzle 1672. Slicing it like a register operand would reduce
  // that to 0, so the value below shows that labels are passed over.
  PXInstList &L = newList(label(3));
  L.appendBranchTarget(op(PXRK_Label, 8, 1, 1672));
  L.appendOp(140, PXMO_NotAtomic, PXMS_System);
  Records R = emit();
  EXPECT_EQ(R[1].src[0].swizzle, 1672);
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

// Sets each field to a value of its own, so that a field copied to the wrong place shows up as a
// mismatch.
TEST_F(Emission, FieldsOfTheRecord) {
  PXInstList &L = newList(label(1));
  PXOperand Indexed;
  Indexed.registerKind = PXRK_PrivateElement;
  Indexed.registerNumber = 3;
  Indexed.swizzle = 1170;
  Indexed.bank = 5;
  Indexed.indexScale = 4;
  // The index is an operand of its own; the record flattens it into indexKind and indexRegister of
  // the source that uses it.
  Indexed.indexOperand = temp(17, 1);
  MDNode *Scope = MDNode::get(Ctx, {});
  L.setSourceLocation({77, Scope, nullptr});
  PXInst *I = L.appendInst(5, {&Indexed, imm(2), imm(3)}, 1, PXMO_Release, PXMS_WorkGroup);
  I->destination = temp(4, 1);
  I->firstSourceFlagB = 1;
  // Wider than the byte it ends up in: of 0x103 only 0x03 reaches the record.
  I->destinationModifiers = 0x103;
  // Emission has to merge these bits with others. The record also holds 0x40 and 0x800, which are
  // not set here, so overwriting the word from either side would fail the flagWord check.
  I->flags = 0x2000000 | 0x4;
  I->flags2 = 0x2;
  I->auxiliaryWord = 0xABC;
  I->precise = 1;
  L.appendOp(140, PXMO_NotAtomic, PXMS_System);

  Records R = emit();
  const PolyvexInst &P = R[1];
  EXPECT_EQ(P.opcode, 5u);
  EXPECT_EQ(P.src[0].regKind, 14u);
  EXPECT_EQ(P.src[0].regNumber, 3u);
  EXPECT_EQ(P.src[0].swizzle, 1170);
  EXPECT_EQ(P.src[0].bank, 5u);
  EXPECT_EQ(P.src[0].indexScale, 4u);
  EXPECT_EQ(P.src[0].indexKind, 6u);
  EXPECT_EQ(P.src[0].indexRegister, 17u);
  // Source flags belong to one operand: the first source has two bits set and the second, in the
  // same instruction, has none.
  EXPECT_EQ(P.src[0].flags, 0x08 | 0x20);
  EXPECT_EQ(P.src[1].flags, 0);
  EXPECT_EQ(P.src[1].indexKind, 0u);
  EXPECT_EQ(P.dest.flags, 0x03) << "the low byte of the destination modifiers";
  EXPECT_EQ(P.precise, 1);
  EXPECT_EQ(P.dest.regNumber, 4u) << "the precise flag leaves the destination alone";
  EXPECT_EQ(P.flagWord, 0x40u | 0x800u | 0x2000000u | 0x4u);
  EXPECT_EQ(P.flags2, 0x2u);
  EXPECT_EQ(P.auxiliaryWord, 0xABCu);
  EXPECT_EQ(P.line, 77u);
  EXPECT_EQ(P.scope, Scope);
  EXPECT_EQ(P.inlinedAt, nullptr);
  EXPECT_EQ(P.scopeNumber, 0u);
  EXPECT_EQ(R[2].line, 77u);
}

// The lists hold 3 + 2 + 1 = 6 instructions and each brings one spare record, nine in all. The
// first and third lack a return and use up a spare each, which leaves eight linked records and one
// spare at index 8.
TEST_F(Emission, ReturnsAreAppendedWhereAListLacksOne) {
  PXInstList &A = newList(label(1));
  A.appendOp(232, PXMO_AcquireRelease, PXMS_WorkGroup);
  A.appendBranchTarget(label(9));
  PXInstList &B = newList(label(2));
  B.appendOp(140, PXMO_NotAtomic, PXMS_System);
  PXInstList &C = newList(label(3)); // only its start

  Records R = emit();
  const uint32_t Opcodes[] = {145, 232, 154, 140, 145, 140, 145, 140};
  for (unsigned I = 0; I < std::size(Opcodes); ++I)
    EXPECT_EQ(R[I].opcode, Opcodes[I]) << "record " << I;
  const PolyvexInst Zero{};
  // Works on a copy, clearing the links and the opcode, so that memcmp can show every other field
  // is zero.
  PolyvexInst Appended = R[3];
  Appended.next = Appended.prev = nullptr;
  Appended.opcode = 0;
  EXPECT_EQ(std::memcmp(&Appended, &Zero, sizeof(Zero)), 0) << "an appended return has no fields";
  EXPECT_EQ(R[7].next, nullptr);
  EXPECT_EQ(R[8].opcode, 0u) << "three spare records, one used per list that lacked a return";
  (void)C;
}

// The records are written into a block as the heap hands it out: every
// byte of every record, the spare ones included, must come out the same
// whatever the block held before. Two emissions over blocks filled with
// different bytes agree (links taken as record indices).
TEST_F(Emission, EveryByteIsWrittenWhateverTheBlockHeld) {
  // Seven components make two records, so this list takes five: start, two moves, opcode 5 and the
  // return. The second list takes two, and with two spares the block has nine records. The
  // appended return is at index 7 and the unused spare at 8.
  PXInstList &A = newList(entryLabel());
  A.appendMove(temp(0, 7))->destination = temp(8, 7);
  PXInst *I = A.appendInst(5, {temp(1, 1), imm(2)}, 1, PXMO_Release, PXMS_WorkGroup);
  I->destination = temp(4, 1);
  A.appendOp(140, PXMO_NotAtomic, PXMS_System);
  newList(label(2)).appendBranchTarget(label(9)); // gets an appended return
  const size_t Count = 5 + 2 + 2;                 // the instructions' records and a spare per list

  // Copies the records out before the block is freed on return.
  auto EmitOver = [&](uint8_t Fill) {
    fillInstructionRecordsWith(Fill);
    Records R = emit();
    stopFillingInstructionRecords();
    std::vector<PolyvexInst> Copy(R.get(), R.get() + Count);
    for (PolyvexInst &P : Copy) {
      // Two blocks have different addresses, so each link becomes its record index. Adding 1 keeps
      // a link to record 0 apart from null.
      P.next = P.next ? reinterpret_cast<PolyvexInst *>(P.next - R.get() + 1) : nullptr;
      P.prev = P.prev ? reinterpret_cast<PolyvexInst *>(P.prev - R.get() + 1) : nullptr;
    }
    return Copy;
  };
  const std::vector<PolyvexInst> First = EmitOver(0xAB);
  const std::vector<PolyvexInst> Second = EmitOver(0x5C);
  // Compares raw memory, so a field that emission forgot would differ as 0xAB against 0x5C.
  for (size_t Index = 0; Index < Count; ++Index)
    EXPECT_EQ(std::memcmp(&First[Index], &Second[Index], sizeof(PolyvexInst)), 0)
        << "record " << Index;
  const PolyvexInst Zero{};
  EXPECT_EQ(std::memcmp(&First[Count - 1], &Zero, sizeof(Zero)), 0) << "a spare record";
  EXPECT_EQ(First[7].opcode, 140u) << "the appended return";
}

TEST_F(Emission, TheEntryFunctionsReturnIndex) {
  struct Row {
    unsigned Returns;
    bool HelperFirst;
    // Counted over the whole array and pointing one past the return. Zero or several returns give
    // the two marker values at the top of the range.
    uint32_t Index;
  };
  const Row Rows[] = {
      {1, false, 3},          // 145, 190, 140 | record 3 follows the return
      {1, true, 3 + 3},       // the helper's three records come first
      {0, false, 0xFFFFFFFF}, // no return of its own (one is appended)
      {2, false, 0xFFFFFFFE}, // several
  };
  for (const Row &Case : Rows) {
    Lists.clear();
    if (Case.HelperFirst) {
      PXInstList &H = newList(label(4));
      H.appendMove(imm(1))->destination = temp(0, 1);
      H.appendOp(140, PXMO_NotAtomic, PXMS_System);
    }
    PXInstList &E = newList(entryLabel());
    E.appendMove(imm(2))->destination = temp(1, 1);
    for (unsigned I = 0; I < Case.Returns; ++I)
      E.appendOp(140, PXMO_NotAtomic, PXMS_System);
    // An arbitrary start value that no row expects, so a call that leaves the index alone is
    // noticed.
    uint32_t Index = 12345;
    Records R = emit(&Index);
    EXPECT_EQ(Index, Case.Index) << Case.Returns << " returns";
  }

  // No entry list: the index is left alone.
  Lists.clear();
  // Only a helper function here, with its own return, which must not be taken for the entry's.
  newList(label(5)).appendOp(140, PXMO_NotAtomic, PXMS_System);
  uint32_t Index = 12345;
  Records R = emit(&Index);
  EXPECT_EQ(Index, 12345u);
}

TEST_F(Emission, ASingleRecordLinksToItsSpare) {
  // Not made through newList, whose start instruction would add a second record.
  Lists.push_back(std::make_unique<PXInstList>(Ctx));
  Lists.back()->appendOp(140, PXMO_NotAtomic, PXMS_System);
  Records R = emit();
  // With a single record, next leads to the spare and not to null, and the spare does not link
  // back.
  EXPECT_EQ(R[0].next, &R[1]);
  EXPECT_EQ(R[0].prev, nullptr);
  EXPECT_EQ(R[1].opcode, 0u);
  EXPECT_EQ(R[1].prev, nullptr);
  EXPECT_NE(listing::listInsts(R.get()).find("padding"), std::string::npos);
}

// Slicing must not repeat the lookup: the unknown opcode makes three records but may raise the
// counter only once.
TEST_F(Emission, TheBackEndIsAskedOncePerInstruction) {
  PXInstList &L = newList(label(1));
  // An opcode the back end does not know, spanning three records.
  L.appendMove(temp(0, 12))->destination = temp(4, 12);
  PXInst *Unknown = L.appendPlain(9999, {temp(0, 12)});
  Unknown->destination = temp(8, 12);
  // The counter keeps running across tests, so only the difference is meaningful.
  unsigned Before = KLDStandInUnknownOpcodeQueries();
  // Emitted directly, since the structural check inside emit reports an unknown opcode as a
  // failure.
  std::vector<const PXInstList *> All = {&L};
  PolyvexInst *Out = nullptr;
  EXPECT_TRUE(emitPolyvexInsts(Ctx, All, Out, nullptr));
  Records R(Out);
  EXPECT_EQ(KLDStandInUnknownOpcodeQueries(), Before + 1);
  // Records 1 to 3 are the move and 4 to 6 the unknown opcode. Record 7 is the appended return, as
  // the list has none.
  EXPECT_EQ(R[4].opcode, 9999u);
  EXPECT_EQ(R[6].opcode, 9999u);
  EXPECT_EQ(R[7].opcode, 140u);
}

TEST_F(Emission, AnExhaustedHeapFailsTheCompile) {
  PXInstList &L = newList(label(1));
  L.appendOp(140, PXMO_NotAtomic, PXMS_System);
  std::vector<const PXInstList *> All = {&L};
  // Makes the allocation inside the next emission fail; TearDown switches this off again.
  failRecordAllocationAfter(1);
  PolyvexInst *Out = reinterpret_cast<PolyvexInst *>(1);
  EXPECT_FALSE(emitPolyvexInsts(Ctx, All, Out, nullptr));
  // A failed emission has to overwrite the junk value with null, so a caller cannot free or read a
  // bad pointer.
  EXPECT_EQ(Out, nullptr);
  EXPECT_EQ(Errors.firstError(), "Out of memory!");
}

TEST_F(Emission, AnOperandTooNarrowForARecordFailsTheCompile) {
  PXInstList &L = newList(label(1));
  // A two-component source in the second record of an eight-component move.
  L.appendMove(temp(0, 2))->destination = temp(4, 8);
  L.appendOp(140, PXMO_NotAtomic, PXMS_System);
  // Emission still returns an array that passes the structural check inside emit; the failure
  // shows only in the error channel, so callers have to look there as well.
  Records R = emit();
  EXPECT_NE(Errors.firstError().find("Internal error"), StringRef::npos) << Errors.text();
}

} // namespace
