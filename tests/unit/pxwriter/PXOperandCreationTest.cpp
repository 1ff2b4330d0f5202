//===- PXOperandCreationTest.cpp - Registers, immediates and views --------===//

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXRegisterClasses.h"

#include "kld_polyvex.h"

#include "WriterFixture.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

#include <utility>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::WriterFixture;

namespace {

// Checks how the operand factory hands out registers, immediates and views, and how the function
// writer binds values, emits moves and sets destinations with them. The factory keeps a counter
// per register class; temporaries use class 0, where four components make a register. A swizzle
// packs four lane numbers of three bits, lowest first: 585 is y y y y, 1672 is x y z w. Many
// expectations compare pointers, because views and immediates are cached and a repeated request
// must return the same object. Instructions land in the fixture's list and failures in its error
// channel.
const char EmptyFunction[] = "define spir_kernel void @k() {\n  ret void\n}\n";

// GoogleTest builds a new fixture for each test, so counters, caches and the instruction list
// start empty. F must stay declared before W, since members are initialised in declaration order
// and W refers into F.
struct OperandCreation : ::testing::Test {
  WriterFixture F{EmptyFunction, test::OpenCLModule, "k"};
  PXFunctionWriter &W = F.Writer;
};

TEST_F(OperandCreation, TemporariesStartOnFreshRegisters) {
  const PXOperand *A = W.getOperandFactory().newTempOperand(PXDT_Float32, 1);
  const PXOperand *B = W.getOperandFactory().newTempOperand(PXDT_Int32, 3);
  const PXOperand *C = W.getOperandFactory().newTempOperand(PXDT_UInt32, 5);
  EXPECT_EQ(A->registerNumber, 0u);
  EXPECT_EQ(B->registerNumber, 1u);
  EXPECT_EQ(C->registerNumber, 2u);
  // Temporaries take whole registers: one component moves the counter from 0 to 4, three move it
  // to 8, and five fill registers 2 and 3 and leave it at 16.
  EXPECT_EQ(W.getOperandFactory().getClassCounter(0), 16u);
  EXPECT_EQ(A->swizzle, 0);
  // 1160 is x y z z: the lane past the count repeats the last one. Five components read their
  // first register in full, hence 1672.
  EXPECT_EQ(B->swizzle, 1160);
  EXPECT_EQ(C->swizzle, 1672);
  EXPECT_EQ(W.getOperandFactory().newTempOperand(PXDT_Float32, 2)->swizzle, 520);
  for (const PXOperand *T : {A, B, C}) {
    EXPECT_EQ(T->registerKind, 0u);
    EXPECT_EQ(T->pointerClass, 0u);
    EXPECT_EQ(T->bank, 0);
    EXPECT_EQ(T->indexOperand, nullptr);
    EXPECT_EQ(T->indexScale, 1u);
  }
  // A, B, C and the two-component temporary made inside the swizzle check above.
  EXPECT_EQ(W.getOperandFactory().getOperands().size(), 4u);
}

// The class counter is rounded up before registers are taken: to an even number for two
// components, to a multiple of four for three or more. A value of up to four components therefore
// never straddles two registers. The swizzle replicates the first lane, whatever the count.
TEST_F(OperandCreation, ClassOperandsAlignToTheirCount) {
  struct Row {
    uint32_t Class, CounterBefore, Count;
    uint32_t Number;
    uint16_t Swizzle;
    uint32_t CounterAfter;
  };
  // Count 2 at counter 5 is rounded to 6: register 6 / 4 = 1, lane 6 % 4 = 2 (1170), and the
  // counter ends at 8. Count 5 at counter 6 starts at 8 and ends at 13, because the end is not
  // rounded as it is for temporaries. Class 2 uses the counter itself as the register number.
  const Row Rows[] = {
      {17, 5, 1, 1, 585, 6},  {17, 5, 2, 1, 1170, 8}, {17, 5, 4, 2, 0, 12},
      {17, 5, 3, 2, 0, 11},   {17, 6, 5, 2, 0, 13},   {17, 7, 2, 2, 0, 10},
      {2, 5, 1, 5, 0, 6},     {2, 7, 1, 7, 0, 8}, // labels count one by one
      {15, 3, 1, 0, 1755, 4},
  };
  for (const Row &R : Rows) {
    W.getOperandFactory().setClassCounter(R.Class, R.CounterBefore);
    const PXOperand *Op = W.getOperandFactory().newClassOperand(R.Class, PXDT_UInt32, R.Count);
    EXPECT_EQ(Op->registerNumber, R.Number) << "class " << R.Class << " count " << R.Count;
    EXPECT_EQ(Op->swizzle, R.Swizzle) << "class " << R.Class << " count " << R.Count;
    EXPECT_EQ(W.getOperandFactory().getClassCounter(R.Class), R.CounterAfter);
    EXPECT_EQ(Op->registerKind, getRegisterKind(R.Class));
    EXPECT_EQ(Op->bank, getRegisterBank(R.Class));
  }
  W.getOperandFactory().setClassCounter(19, 5);
  // Aligning allocates nothing; it moves 5 up to the next multiple of four.
  W.getOperandFactory().alignClassCounter(19);
  EXPECT_EQ(W.getOperandFactory().getClassCounter(19), 8u);
  EXPECT_FALSE(F.Errors.hasErrors()) << F.firstError();
}

// Graphics interface variables make classes 17 + (L mod 256), 33 + b and
// 19 + b from decoration values: every class has a counter of its own.
TEST_F(OperandCreation, AnyClassHasItsOwnCounter) {
  // The list runs from the first class past the register table to the largest 32-bit value.
  // Counters indexed by a truncated class would collide here: the low six bits of 0xFFFFFFFF are
  // 63, which is also in the list, and the second of the two would not start at register 0.
  const uint32_t Classes[] = {41, 63, 64, 17 + 255, 33 + 4000, 0xFFFFFFFF};
  for (uint32_t Class : Classes) {
    const PXOperand *A = W.getOperandFactory().newClassOperand(Class, PXDT_Float32, 4);
    // Four components leave the counter at 4, so the next one gets register 4 / 4 = 1 and the
    // counter ends at 5.
    const PXOperand *B = W.getOperandFactory().newClassOperand(Class, PXDT_Float32, 1);
    EXPECT_EQ(A->registerNumber, 0u) << "class " << Class;
    EXPECT_EQ(B->registerNumber, 1u) << "class " << Class;
    EXPECT_EQ(A->registerKind, 23u) << "class " << Class;
    EXPECT_EQ(A->bank, 0) << "class " << Class;
    EXPECT_EQ(W.getOperandFactory().getClassCounter(Class), 5u) << "class " << Class;
  }
  // Nothing was allocated from 40 or 65, so the use of their neighbours 41 and 64 must not show in
  // them.
  EXPECT_EQ(W.getOperandFactory().getClassCounter(40), 0u);
  EXPECT_EQ(W.getOperandFactory().getClassCounter(65), 0u);
  // A new kernel starts every class afresh, small and large alike.
  W.getOperandFactory().forgetValuesAndCounters();
  for (uint32_t Class : Classes)
    EXPECT_EQ(W.getOperandFactory().getClassCounter(Class), 0u) << "class " << Class;
  EXPECT_FALSE(F.Errors.hasErrors()) << F.firstError();
}

TEST_F(OperandCreation, ImmediatesAreUniquePerPatternAndType) {
  // 0x3F800000 is the bit pattern of 1.0f. The type is part of the key and converts nothing: the
  // Int32 request gives another operand with the same bits in registerNumber.
  const PXOperand *A = W.getOperandFactory().getRegisterOperand(0x3F800000, PXDT_Float32);
  EXPECT_EQ(W.getOperandFactory().getRegisterOperand(0x3F800000, PXDT_Float32), A);
  const PXOperand *B = W.getOperandFactory().getRegisterOperand(0x3F800000, PXDT_Int32);
  EXPECT_NE(A, B);
  EXPECT_EQ(B->registerNumber, 0x3F800000u);
  EXPECT_EQ(A->registerKind, 15u);
  EXPECT_EQ(A->componentCount, 1u);
  EXPECT_EQ(A->swizzle, 0);
  EXPECT_EQ(A->value, nullptr);
  EXPECT_TRUE(W.getOperandFactory().getOperands().empty())
      << "immediates are not in the operand list";
}

// Any pattern and type is a key of its own, those with all bits set too.
TEST_F(OperandCreation, ImmediatesOfExtremePatternsAndTypes) {
  // 0xFFFFFFFF and 0xFFFFFFFE are the values LLVM's DenseMapInfo reserves for empty and erased
  // unsigned keys, so a map keyed directly on them could not hold these entries. Both are crossed
  // with 0 in the pattern and in the type.
  const std::pair<uint32_t, uint32_t> Keys[] = {
      {0, 0},          {0xFFFFFFFF, 0},          {0xFFFFFFFE, 0},
      {0, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFE, 0xFFFFFFFF},
      {0, 0xFFFFFFFE}, {0xFFFFFFFF, 0xFFFFFFFE}, {0xFFFFFFFE, 0xFFFFFFFE},
  };
  PXOperandFactory &Factory = W.getOperandFactory();
  std::vector<const PXOperand *> Made;
  for (auto [Pattern, Type] : Keys) {
    const PXOperand *Op = Factory.getRegisterOperand(Pattern, Type);
    EXPECT_EQ(Op->registerNumber, Pattern);
    EXPECT_EQ(Op->dataType, Type);
    // Made holds the operands of the earlier keys, so a hit means that two keys share one operand.
    EXPECT_EQ(llvm::count(Made, Op), 0) << Pattern << "/" << Type << " is someone else's";
    Made.push_back(Op);
  }
  // Asking again after all nine insertions shows that later keys neither replaced nor moved the
  // earlier operands.
  for (size_t I = 0; I < Made.size(); ++I)
    EXPECT_EQ(Factory.getRegisterOperand(Keys[I].first, Keys[I].second), Made[I])
        << Keys[I].first << "/" << Keys[I].second;
}

TEST_F(OperandCreation, ComponentViews) {
  W.getOperandFactory().setClassCounter(0, 40);
  const PXOperand *T = W.getOperandFactory().newTempOperand(PXDT_Float32, 8); // register 10
  // Component 5 lies 5 / 4 = 1 register further on, in lane 5 % 4 = 1: register 11, y y y y.
  const PXOperand *C5 = W.getOperandFactory().getComponentOperand(T, 5);
  EXPECT_EQ(C5->registerNumber, 11u);
  EXPECT_EQ(C5->swizzle, 585);
  EXPECT_EQ(C5->componentCount, 1u);
  EXPECT_EQ(C5->dataType, PXDT_Float32);
  EXPECT_EQ(W.getOperandFactory().getComponentOperand(T, 5), C5)
      << "one view per (operand, component)";
  EXPECT_EQ(W.getOperandFactory().componentOrSelf(T, 5), C5);

  // A two-component register starting at lane 3 continues in the next one.
  W.getOperandFactory().setClassCounter(17, 3);
  const PXOperand *Arg = W.getOperandFactory().newClassOperand(17, PXDT_UInt32, 1); // reg 0, lane 3
  EXPECT_EQ(Arg->swizzle, 1755);
  // newClassOperand would round a pair up to an even lane, so a pair starting in lane 3 has to be
  // built by copying Arg and raising the count. Its component 1 is lane 3 + 1 = 4, which is lane 0
  // of register 1.
  PXOperand Pair = *Arg;
  Pair.componentCount = 2;
  const PXOperand *P = W.getOperandFactory().makeOperand(Pair);
  EXPECT_EQ(W.getOperandFactory().getComponentOperand(P, 1)->registerNumber, 1u);
  EXPECT_EQ(W.getOperandFactory().getComponentOperand(P, 1)->swizzle, 0);

  // Kinds 12 and 23 count registers per component.
  const PXOperand *Out = W.getOperandFactory().newClassOperand(50, PXDT_Float32, 4);
  // Component 2 is two whole registers on and is read from lane 0, where a temporary would stay in
  // its register and use lane z.
  const PXOperand *Out2 = W.getOperandFactory().getComponentOperand(Out, 2);
  EXPECT_EQ(Out2->registerNumber, Out->registerNumber + 2);
  EXPECT_EQ(Out2->swizzle, 0);

  const PXOperand *One = W.getOperandFactory().newTempOperand(PXDT_Float32, 1);
  const PXOperand *Imm = W.getOperandFactory().getRegisterOperand(7, PXDT_UInt32);
  EXPECT_EQ(W.getOperandFactory().componentOrSelf(One, 0), One);
  EXPECT_EQ(W.getOperandFactory().componentOrSelf(Imm, 1), Imm);
  EXPECT_EQ(W.getOperandFactory().getComponentOperand(Imm, 1), Imm)
      << "an immediate is its pattern in every lane";
}

TEST_F(OperandCreation, ViewsWithFewerComponents) {
  const PXOperand *T = W.getOperandFactory().newTempOperand(PXDT_Float32, 4);
  struct Row {
    const PXOperand *Op;
    uint32_t Count;
    uint16_t Swizzle, Expected;
  };
  const PXOperand *Y = W.getOperandFactory().getComponentOperand(T, 1);
  const PXOperand *W3 = W.getOperandFactory().getComponentOperand(T, 3);
  // A swizzle of 0 asks for one derived from the operand's first lane and the count, wrapping past
  // w: Y with 4 gives y z w x (209), W3 with 2 gives w x w x (195). A non-zero one, such as 584,
  // is used as given. T with 3 gives x y z x (136), not the 1160 of a fresh three-component
  // temporary.
  const Row Rows[] = {
      {T, 3, 0, 136}, {T, 2, 0, 520},  {T, 1, 0, 0},    {T, 4, 0, 1672},  {Y, 4, 0, 209},
      {Y, 3, 0, 721}, {Y, 2, 0, 1105}, {W3, 2, 0, 195}, {T, 2, 584, 584},
  };
  for (const Row &R : Rows) {
    const PXOperand *V = W.getOperandFactory().viewWithCount(R.Op, R.Count, R.Swizzle);
    EXPECT_EQ(V->swizzle, R.Expected) << "count " << R.Count;
    EXPECT_EQ(V->componentCount, R.Count);
    EXPECT_EQ(V->registerNumber, R.Op->registerNumber);
  }

  const PXOperand *Eight = W.getOperandFactory().newTempOperand(PXDT_UInt32, 8);
  auto Singles = W.getOperandFactory().splitOperand(Eight, 1);
  ASSERT_EQ(Singles.size(), 8u);
  EXPECT_EQ(Singles[6], W.getOperandFactory().getComponentOperand(Eight, 6));
  // The pairs start at components 0, 2, 4 and 6. Pair 1 is still in the first register, while pair
  // 2 starts at component 4 and so in the next one.
  auto Pairs = W.getOperandFactory().splitOperand(Eight, 2);
  ASSERT_EQ(Pairs.size(), 4u);
  EXPECT_EQ(Pairs[1]->registerNumber, Eight->registerNumber);
  EXPECT_EQ(Pairs[1]->swizzle, 1690) << "z w z w";
  EXPECT_EQ(Pairs[2]->registerNumber, Eight->registerNumber + 1);
  EXPECT_EQ(Pairs[2]->componentCount, 2u);
}

TEST_F(OperandCreation, RetypedViews) {
  const PXOperand *U = W.getOperandFactory().newTempOperand(PXDT_UInt32, 1);
  const PXOperand *S = W.getOperandFactory().withSignedness(U, true);
  EXPECT_EQ(S->dataType, PXDT_Int32);
  EXPECT_EQ(S->registerNumber, U->registerNumber);
  // U is unsigned already, so the operand itself comes back instead of a view.
  EXPECT_EQ(W.getOperandFactory().withSignedness(U, false), U);
  struct Row {
    uint32_t From;
    bool Signed;
    uint32_t To;
  };
  // The 16-bit and 8-bit integers switch to their counterpart of the same width; the float types
  // and UInt8Narrow pass through unchanged.
  const Row Rows[] = {{PXDT_Int16, false, PXDT_UInt16},
                      {PXDT_UInt8, true, PXDT_Int8},
                      {PXDT_Float32, true, PXDT_Float32},
                      {PXDT_Float16, false, PXDT_Float16},
                      {PXDT_UInt8Narrow, true, PXDT_UInt8Narrow}};
  for (const Row &R : Rows)
    EXPECT_EQ(W.getOperandFactory()
                  .withSignedness(W.getOperandFactory().newTempOperand(R.From, 1), R.Signed)
                  ->dataType,
              R.To);

  EXPECT_EQ(W.getOperandFactory().withDataType(U, PXDT_UInt32), U);
  EXPECT_EQ(W.getOperandFactory().withDataType(U, PXDT_Float32)->dataType, PXDT_Float32);

  // This constructor inserts the global into the module, which then owns it; the loads below are
  // likewise owned by the block they are inserted into.
  auto *FloatArg = new GlobalVariable(*F.M, Type::getFloatTy(F.Ctx), false,
                                      GlobalValue::ExternalLinkage, nullptr, "f");
  auto *HalfArg = new GlobalVariable(*F.M, Type::getHalfTy(F.Ctx), false,
                                     GlobalValue::ExternalLinkage, nullptr, "h");
  const PXOperand *Half = W.getOperandFactory().newTempOperand(PXDT_Float16, 1);
  // The value of a global is a pointer; a load's value has the scalar type.
  Value *FloatLoad = new LoadInst(Type::getFloatTy(F.Ctx), FloatArg, "lf", false,
                                  &*F.fn("k")->getEntryBlock().begin());
  Value *HalfLoad = new LoadInst(Type::getHalfTy(F.Ctx), HalfArg, "lh", false,
                                 &*F.fn("k")->getEntryBlock().begin());
  // Only a half operand standing for a float value is widened. A half value, or an operand that is
  // not half, gets its own operand back.
  EXPECT_EQ(W.getOperandFactory().widenHalfView(Half, FloatLoad)->dataType, PXDT_Float32);
  EXPECT_EQ(W.getOperandFactory().widenHalfView(Half, HalfLoad), Half);
  EXPECT_EQ(W.getOperandFactory().widenHalfView(U, FloatLoad), U);
  // verifyModule returns true for a broken module, so false is the passing result.
  EXPECT_FALSE(verifyModule(*F.M, &errs()));
}

// A kernel's operands go with it; what was made before it, and the
// immediates every kernel shares, stay. A constant slot naming one of the
// kernel's operands keeps them all until the slots are taken.
TEST_F(OperandCreation, KernelOperandsGoWithTheirKernel) {
  PXOperandFactory &Ops = W.getOperandFactory();
  Value *Ret = &*F.fn("k")->getEntryBlock().begin();
  const PXOperand *Before = Ops.newTempOperand(PXDT_Float32, 4);
  const PXOperand *BeforeView = Ops.getComponentOperand(Before, 1);

  Ops.startKernelOperands();
  const PXOperand *Own = Ops.newTempOperand(PXDT_Int32, 2);
  // This view is of an older operand but is made during the kernel, so it goes with the kernel.
  // Its cache entry must go too, or the next request for component 2 would find a released
  // operand.
  Ops.getComponentOperand(Before, 2);
  Ops.getComponentOperand(Own, 1);
  const PXOperand *Imm = Ops.getRegisterOperand(0x40400000, PXDT_Float32);
  Ops.mapValue(Ret, Own);
  // Before and Own; views and immediates are not listed.
  EXPECT_EQ(Ops.getOperands().size(), 2u);
  Ops.releaseKernelOperands();

  EXPECT_EQ(Ops.getOperands().size(), 1u);
  EXPECT_EQ(Ops.getOperands()[0], Before);
  // The value map must forget Ret along with Own, or the lookup would lead to a released operand.
  EXPECT_EQ(Ops.lookupValue(Ret), nullptr);
  EXPECT_EQ(Ops.getComponentOperand(Before, 1), BeforeView);
  EXPECT_EQ(Ops.getRegisterOperand(0x40400000, PXDT_Float32), Imm);
  EXPECT_EQ(Imm->registerNumber, 0x40400000u);
  EXPECT_EQ(Imm->registerKind, 15u);

  // The next kernel's views are made afresh, with the right register.
  Ops.startKernelOperands();
  const PXOperand *View2 = Ops.getComponentOperand(Before, 2);
  EXPECT_EQ(View2->registerNumber, Before->registerNumber);
  EXPECT_EQ(View2->swizzle, 1170);
  EXPECT_EQ(View2->componentCount, 1u);
  const PXOperand *Slot = Ops.newTempOperand(PXDT_Float32, 1);
  Ops.addConstantSlot(Slot);
  Ops.releaseKernelOperands();
  ASSERT_EQ(Ops.getOperands().size(), 2u);
  EXPECT_EQ(Ops.getOperands()[1], Slot);
  // Naming Slot kept everything the kernel made, cached views included, so the same pointer comes
  // back.
  EXPECT_EQ(Ops.getComponentOperand(Before, 2), View2);

  // The kernel after it joins; both go once the slots are taken.
  Ops.startKernelOperands();
  Ops.newTempOperand(PXDT_Float32, 1);
  // The slots are cleared before the release; while one still named Slot, the release would keep
  // the operands of both kernels.
  Ops.clearConstantSlots();
  Ops.releaseKernelOperands();
  EXPECT_EQ(Ops.getOperands().size(), 1u);
}

TEST_F(OperandCreation, BindingAValueToAnOperand) {
  Value *Ret = &*F.fn("k")->getEntryBlock().begin();
  const PXOperand *T = W.getOperandFactory().newTempOperand(PXDT_Float32, 2);
  // The first binding records a copy of T with its value field set and emits no instruction.
  const PXOperand *Bound = W.bindValueToOperand(Ret, T);
  EXPECT_NE(Bound, T) << "a copy standing for the value";
  EXPECT_EQ(Bound->value, Ret);
  EXPECT_EQ(Bound->registerNumber, T->registerNumber);
  EXPECT_EQ(Bound->componentCount, 2u);
  EXPECT_EQ(W.getOperand(Ret), Bound);
  EXPECT_TRUE(F.List.empty());

  // Bound again: the new operand is moved into the first, retyped to it.
  const PXOperand *Other = W.getOperandFactory().newTempOperand(PXDT_Int32, 2);
  // Bound stays the operand of the value, so code already holding it remains right. The move
  // writes through a view of Bound with the Int32 type of its source.
  EXPECT_EQ(W.bindValueToOperand(Ret, Other), Bound);
  ASSERT_EQ(F.List.size(), 1u);
  PXInst *Move = F.List.instructions()[0];
  EXPECT_EQ(Move->opcode, 190u);
  EXPECT_EQ(Move->sources[0], Other);
  EXPECT_EQ(Move->destination->registerNumber, Bound->registerNumber);
  EXPECT_EQ(Move->destination->dataType, PXDT_Int32);
}

TEST_F(OperandCreation, DoubleConstantAndMovesWithModifiers) {
  const PXOperand *D = W.makeDoubleConstant(0x3FF0000000000001ull);
  EXPECT_EQ(D->componentCount, 2u);
  EXPECT_EQ(D->dataType, PXDT_UInt32);
  ASSERT_EQ(F.List.size(), 2u);
  // The low word of the 64-bit pattern goes to component 0 and the high word to component 1.
  const uint32_t Halves[] = {1, 0x3FF00000};
  for (unsigned I = 0; I < 2; ++I) {
    PXInst *Move = F.List.instructions()[I];
    EXPECT_EQ(Move->opcode, 190u);
    EXPECT_EQ(Move->sources[0], W.getOperandFactory().getRegisterOperand(Halves[I], PXDT_UInt32));
    EXPECT_EQ(Move->destination, W.getOperandFactory().getComponentOperand(D, I));
  }
  // The second argument selects the opcode, 190 for 0 and 191 for 1; the third ends up in
  // destinationModifiers.
  PXInst *Saturating = W.emitMoveWithModifiers(D, 0, 3);
  EXPECT_EQ(Saturating->opcode, 190u);
  EXPECT_EQ(Saturating->destinationModifiers, 3u);
  EXPECT_EQ(W.emitMoveWithModifiers(D, 1, 0)->opcode, 191u);
  EXPECT_FALSE(F.Errors.hasErrors()) << F.firstError();
}

// With no current list the writer records an internal error instead of appending. F.List still
// exists but is detached, so it must stay empty.
TEST_F(OperandCreation, WritingWithoutAListFailsTheCompile) {
  W.setCurrentList(nullptr);
  W.makeDoubleConstant(0);
  EXPECT_NE(F.Errors.firstError().find("Internal error"), StringRef::npos);
  EXPECT_TRUE(F.List.empty());
}

TEST_F(OperandCreation, DestinationsOfTwoResultOpcodes) {
  // Opcode 1 (a 64-bit address sum) writes two destinations, 0 one.
  ASSERT_EQ(KLDPolyvexGetInputInstDesc(1, 0)->destinations, 2u);
  ASSERT_EQ(KLDPolyvexGetInputInstDesc(0, 0)->destinations, 1u);
  const PXOperand *Pair = W.getOperandFactory().newTempOperand(PXDT_UInt32, 2);
  const PXOperand *Single = W.getOperandFactory().newTempOperand(PXDT_UInt32, 1);
  const PXOperand *Imm = W.getOperandFactory().getRegisterOperand(4, PXDT_UInt32);
  struct Row {
    uint32_t Opcode;
    const PXOperand *Result;
    const PXOperand *First, *Second;
  };
  // A result is split over both destinations when the opcode has two and the result has two
  // components. A single component or an immediate is set whole, with no second destination.
  // Opcode 0 given Pair writes component 0 alone.
  const Row Rows[] = {
      {1, Pair, W.getOperandFactory().getComponentOperand(Pair, 0),
       W.getOperandFactory().getComponentOperand(Pair, 1)},
      {1, Single, Single, nullptr},
      {1, Imm, Imm, nullptr},
      {0, Pair, W.getOperandFactory().getComponentOperand(Pair, 0), nullptr},
  };
  for (const Row &R : Rows) {
    PXInst *I = F.List.appendPlain(R.Opcode, {Single, Single});
    PXDestinationSetter(I, W).set(R.Result);
    EXPECT_EQ(I->destination, R.First) << "opcode " << R.Opcode;
    EXPECT_EQ(I->secondDestination, R.Second) << "opcode " << R.Opcode;
  }
}

} // namespace
