//===- PXInstListTest.cpp - Instructions, lists and the ordered map -------===//

#include "pxwriter/PXInstList.h"
#include "pxwriter/PXOperand.h"
#include "pxwriter/PXOperandMap.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// The channel and the list meet only through the context, yet an error raised while appending
// shows up in Errors, so a test can check both the instruction it got back and whether the compile
// was failed. Ctx stays the first member, because members are constructed in declaration order and
// the other two are built from it.
class PXInstListTest : public ::testing::Test {
protected:
  LLVMContext Ctx;
  CompileErrorChannel Errors{Ctx};
  PXInstList List{Ctx};
  // Distinct operands to put in source slots.
  std::array<PXOperand, 20> Ops = [] {
    // Twenty operands are one more than the 19 source slots of an instruction, enough for the test
    // that overfills them.
    std::array<PXOperand, 20> A{};
    for (unsigned I = 0; I < A.size(); ++I)
      A[I].registerNumber = I;
    return A;
  }();
  // Hands out the addresses of the first N operands, so checks can compare pointers. N must not
  // exceed 20, the size of Ops.
  std::vector<const PXOperand *> sources(unsigned N) {
    std::vector<const PXOperand *> S;
    for (unsigned I = 0; I < N; ++I)
      S.push_back(&Ops[I]);
    return S;
  }
};

TEST_F(PXInstListTest, SourcesFillTheFirstSlotsAndTheRestStayNull) {
  PXInst *None = List.appendInst(7, {}, 0, PXMO_NotAtomic, PXMS_System);
  EXPECT_EQ(None->sourceCount(), 0u);
  for (const PXOperand *S : None->sources)
    EXPECT_EQ(S, nullptr);

  PXInst *Three = List.appendInst(7, sources(3), 1, PXMO_NotAtomic, PXMS_System);
  EXPECT_EQ(Three->sourceCount(), 3u);
  EXPECT_EQ(Three->sources[2], &Ops[2]);
  EXPECT_EQ(Three->sources[3], nullptr);
  EXPECT_EQ(Three->firstSourceFlagA, 1);

  PXInst *Full = List.appendInst(7, sources(19), 0, PXMO_NotAtomic, PXMS_System);
  EXPECT_EQ(Full->sourceCount(), 19u) << "every slot used, no terminating null";
  EXPECT_EQ(Full->sources[18], &Ops[18]);
  EXPECT_FALSE(Errors.hasErrors());

  // The twentieth source is dropped and reported, but the instruction is still appended with the
  // first 19, which is why the list ends up with four entries.
  PXInst *TooMany = List.appendInst(7, sources(20), 0, PXMO_NotAtomic, PXMS_System);
  EXPECT_EQ(TooMany->sourceCount(), 19u);
  EXPECT_NE(Errors.firstError().find("more than 19"), StringRef::npos) << Errors.text();
  EXPECT_EQ(List.size(), 4u);
}

// The two codes choose their bits independently: order 0 to 4 gives 0x10 shifted left by the
// order, scope 0 to 4 gives 0x200 shifted left by the scope, and scope 5 shares the bit of scope
// 4. Order 3 with scope 2 is thus 0x80 | 0x800.
TEST_F(PXInstListTest, MemoryOrderAndScopeBits) {
  struct Row {
    unsigned Order, Scope;
    uint32_t Bits;
    bool Fails;
  };
  const Row Rows[] = {
      {0, 0, 0x10 | 0x200, false},
      {1, 1, 0x20 | 0x400, false},
      {2, 2, 0x40 | 0x800, false},
      {3, 2, 0x80 | 0x800, false},
      {4, 3, 0x100 | 0x1000, false},
      {4, 4, 0x100 | 0x2000, false},
      {0, 5, 0x10 | 0x2000, false},
      // Not atomic: no bit at all, whatever the scope.
      {5, 3, 0, false},
      {5, 0, 0, false},
      {5, 77, 0, false},
      // An order code from a user constant past the table: the "any
      // other" row.
      {6, 2, 0x80 | 0x800, false},
      {0xFFFFFFFF, 0, 0x80 | 0x200, false},
      // A scope past the table fails the compile and sets no scope bit.
      {0, 6, 0x10, true},
      {2, 0xFFFFFFFF, 0x40, true},
  };
  for (const Row &R : Rows) {
    // A fresh context for each row keeps the error of a failing scope from being counted against
    // the rows after it.
    LLVMContext RowCtx;
    CompileErrorChannel RowErrors(RowCtx);
    PXInstList RowList(RowCtx);
    PXInst *I = RowList.appendInst(232, {}, 0, R.Order, R.Scope);
    EXPECT_EQ(I->memorySemantics, R.Bits) << "order " << R.Order << " scope " << R.Scope;
    EXPECT_EQ(I->flags, 0u);
    EXPECT_EQ(RowErrors.hasErrors(), R.Fails) << "order " << R.Order << " scope " << R.Scope;
    if (R.Fails) {
      EXPECT_NE(RowErrors.firstError().find("memory scope code"), StringRef::npos);
    }
    EXPECT_EQ(RowList.appendOp(233, R.Order, R.Scope)->memorySemantics, R.Bits);
  }
}

TEST_F(PXInstListTest, FixedShapeAppenders) {
  const PXOperand *A = &Ops[0], *B = &Ops[1], *C = &Ops[2], *D = &Ops[3];
  struct Row {
    PXInst *I;
    uint32_t Opcode;
    std::vector<const PXOperand *> Sources;
  };
  // The appenders run while this table is being initialized. Elements of a braced list are
  // evaluated left to right, so the row order is also the append order that the final loop
  // compares with.
  const Row Rows[] = {
      {List.appendPlain(63, {A, B, C}), 63, {A, B, C}},
      {List.appendMove(A), 190, {A}},
      {List.appendOp29(A), 29, {A}},
      {List.appendOp161(A), 161, {A}},
      {List.appendOp162(B), 162, {B}},
      {List.appendOp4(A, B), 4, {A, B}},
      {List.appendOp200(A, B, C, D), 200, {A, B, C, D}},
      {List.appendBranchTarget(C), 154, {C}},
      {List.appendOp(137, PXMO_NotAtomic, PXMS_System), 137, {}},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(R.I->opcode, R.Opcode);
    ASSERT_EQ(R.I->sourceCount(), R.Sources.size()) << "opcode " << R.Opcode;
    for (unsigned S = 0; S < R.Sources.size(); ++S)
      EXPECT_EQ(R.I->sources[S], R.Sources[S]);
    EXPECT_EQ(R.I->memorySemantics, 0u);
    EXPECT_EQ(R.I->firstSourceFlagA, 0);
    EXPECT_EQ(R.I->destination, nullptr);
    EXPECT_EQ(R.I->secondDestination, nullptr);
    EXPECT_EQ(R.I->destinationModifiers | R.I->auxiliaryWord | R.I->flags | R.I->flags2, 0u);
    EXPECT_EQ(R.I->precise | R.I->firstSourceFlagB, 0);
  }
  ASSERT_EQ(List.size(), std::size(Rows));
  for (unsigned I = 0; I < List.size(); ++I)
    EXPECT_EQ(List.instructions()[I], Rows[I].I) << "instructions keep append order";
}

TEST_F(PXInstListTest, EveryAppendCopiesTheCurrentLocation) {
  MDNode *Scope = MDNode::get(Ctx, {});
  // Metadata nodes with equal operands are one and the same node within a context, so this one
  // gets a string operand to keep the two pointers apart.
  MDNode *InlinedAt = MDNode::get(Ctx, {MDString::get(Ctx, "site")});
  PXInst *Before = List.appendMove(&Ops[0]);
  List.setSourceLocation({12, Scope, InlinedAt});
  PXInst *After = List.appendInst(1, {&Ops[0]}, 0, PXMO_Acquire, PXMS_WorkGroup);
  PXInst *Plain = List.appendOp4(&Ops[0], &Ops[1]);
  EXPECT_EQ(Before->line, 0u);
  EXPECT_EQ(Before->scope, nullptr);
  for (PXInst *I : {After, Plain}) {
    EXPECT_EQ(I->line, 12u);
    EXPECT_EQ(I->scope, Scope);
    EXPECT_EQ(I->inlinedAt, InlinedAt);
  }
}

// A destination takes one record for each started group of four components and never fewer than
// one: 5 components give 2 records, 12 give 3, 13 give 4. A missing destination also counts as one
// record. The one-record opcodes ignore the span, while neighbours such as 98, 102, 113 and 329
// follow the rule with 2 records for 8 components.
TEST(PXInst, BackEndRecordCount) {
  struct Row {
    uint32_t Opcode;
    int Components; // -1: no destination
    uint32_t Records;
  };
  const Row Rows[] = {
      {190, -1, 1},
      {190, 1, 1},
      {190, 4, 1},
      {190, 5, 2},
      {190, 8, 2},
      {190, 9, 3},
      {190, 12, 3},
      {190, 13, 4},
      {190, 4096, 1024},
      {190, 0, 1}, // a label destination still writes its record
      // Opcodes that write one record whatever the destination spans.
      {93, 8, 1},
      {97, 12, 1},
      {98, 8, 2},
      {99, 8, 1},
      {101, 8, 1},
      {102, 8, 2},
      {103, 8, 1},
      {112, 8, 1},
      {113, 8, 2},
      {217, 16, 1},
      {281, 9, 1},
      {327, 8, 1},
      {328, 8, 1},
      {329, 8, 2},
  };
  for (const Row &R : Rows) {
    PXOperand Dest;
    Dest.componentCount = R.Components < 0 ? 0 : R.Components;
    PXInst I;
    I.opcode = R.Opcode;
    I.destination = R.Components < 0 ? nullptr : &Dest;
    EXPECT_EQ(I.backEndRecordCount(), R.Records)
        << "opcode " << R.Opcode << ", " << R.Components << " components";
  }
}

// Address order would visit the keys as 0 to 4, but the map has to give them back as 4, 0, 3, 1,
// 2, so a map sorted by pointer fails here.
TEST(PXOperandMap, IteratesInInsertionOrderAndAddsOnFirstUse) {
  PXOperandMap<const void *, unsigned> Map;
  // Keys whose addresses run against their insertion order.
  int Keys[5];
  const unsigned Order[] = {4, 0, 3, 1, 2};
  for (unsigned I : Order)
    Map[&Keys[I]] = I + 10;
  EXPECT_EQ(Map.size(), 5u);
  unsigned Pos = 0;
  for (auto &[Key, Value] : Map) {
    EXPECT_EQ(Key, &Keys[Order[Pos]]);
    EXPECT_EQ(Value, Order[Pos] + 10);
    ++Pos;
  }
  int Other;
  // Runs before operator[] touches the key, as that call adds it and would hide an insertion made
  // by lookup.
  EXPECT_EQ(Map.lookup(&Other), 0u);
  EXPECT_FALSE(Map.count(&Other)) << "lookup adds nothing";
  EXPECT_EQ(Map[&Other], 0u) << "operator[] adds the key with a null value";
  EXPECT_EQ(Map.size(), 6u);
  EXPECT_EQ(std::prev(Map.end())->first, &Other);
}

} // namespace
