// Memory-access and image operand records, and operand values.
#include "SpvModelFixture.h"

#include "spirv/model/SpvMemoryOperands.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Checks how the optional operands at the end of memory and image instructions are turned into
// records and, for memory, back into operands. Each set starts with a mask whose bits announce the
// operands that follow in bit order, while some bits are plain flags with none. A memory access
// keeps one record for what it writes, Target, and one for what it reads, Source. The instructions
// are built by hand, so the objects in them only need to be distinguishable, not meaningful to a
// shader.
enum : uint32_t {
  OpCopyMemory = 63,
  OpCopyMemorySized = 64,
  OpImageSampleExplicitLod = 88,
  OpImageFetch = 95,
  OpImageSampleDrefImplicitLod = 89,
  ScopeDevice = 1,
  ScopeQueueFamily = 5,
};

class SpvMemoryOperandsTest : public SpvModelTest {
protected:
  // The base class has already built M and its types when these run. The two variables and the two
  // scope values differ, so a mix-up between target and source would show.
  SpvMemoryOperandsTest()
      : Ptr(globalVariable(Int32)), Other(globalVariable(Int32)),
        S1(Uint32->getIntConstant(ScopeDevice)), S2(Uint32->getIntConstant(ScopeQueueFamily)) {}

  static SpvOperand lit(uint32_t Value) { return SpvOperand::literal(Value); }
  static SpvOperand obj(SpvObject *Object) { return SpvOperand(Object); }

  SpvVariable *Ptr;
  SpvVariable *Other;
  SpvConstant *S1;
  SpvConstant *S2;
};

TEST_F(SpvMemoryOperandsTest, DecodeAndReencode) {
  SpvConstant *Size = Uint32->getIntConstant(4);
  struct Case {
    const char *Name;
    uint32_t Opcode;
    SpvObject *ResultType;
    std::vector<SpvOperand> Operands;
    // A load fills only Source and a store only Target; a copy uses both.
    SpvMemoryOperands Target, Source;
    SpvOperandList Encoded; // what encode appends after the fixed operands
  };
  SpvMemoryOperands None;
  SpvMemoryOperands Aligned16;
  Aligned16.Alignment = 16;
  SpvMemoryOperands Volatile;
  Volatile.Volatile = true;
  SpvMemoryOperands Available;
  Available.AvailableScope = S1;
  SpvMemoryOperands VisibleNonPrivate;
  VisibleNonPrivate.VisibleScope = S2;
  VisibleNonPrivate.NonPrivate = true;
  // A copy's single mask applies to both sides and is written back as two masks. With two masks,
  // the first is the target's: 8 takes scope S1, and 48 is 16 + 32, where 16 takes S2 and 32 is
  // the non-private flag. A copy with no mask comes back with an explicit 0, while a load or store
  // with an empty record gets nothing. A mask whose alignment value is absent counts as no mask.
  const Case Cases[] = {
      {"load without a mask", OpLoad, Int32, {obj(Ptr)}, None, None, {}},
      {"store aligned 16",
       OpStore,
       nullptr,
       {obj(Ptr), obj(S1), lit(2), lit(16)},
       Aligned16,
       None,
       {lit(2), lit(16)}},
      {"copy with one mask",
       OpCopyMemory,
       nullptr,
       {obj(Ptr), obj(Other), lit(1)},
       Volatile,
       Volatile,
       {lit(1), lit(1)}},
      {"copy without a mask", OpCopyMemory, nullptr, {obj(Ptr), obj(Other)}, None, None, {lit(0)}},
      {"copy with two masks and scopes",
       OpCopyMemorySized,
       nullptr,
       {obj(Ptr), obj(Other), obj(Size), lit(8), obj(S1), lit(48), obj(S2)},
       Available,
       VisibleNonPrivate,
       {lit(8), obj(S1), lit(48), obj(S2)}},
      {"a mask whose operand is missing",
       OpStore,
       nullptr,
       {obj(Ptr), obj(S1), lit(2)},
       None,
       None,
       {}},
  };
  // Scopes are compared as objects, by pointer.
  auto Same = [](const SpvMemoryOperands &A, const SpvMemoryOperands &B) {
    return A.Volatile == B.Volatile && A.Alignment == B.Alignment &&
           A.Nontemporal == B.Nontemporal && A.AvailableScope == B.AvailableScope &&
           A.VisibleScope == B.VisibleScope && A.NonPrivate == B.NonPrivate;
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    SpvInstruction *Inst = instruction(C.Opcode, C.ResultType, C.Operands);
    SpvMemoryAccess Access(*Inst);
    // Only a store does not read and only a load does not write, so both copy forms must report
    // both.
    EXPECT_EQ(Access.Reads, C.Opcode != OpStore);
    EXPECT_EQ(Access.Writes, C.Opcode != OpLoad);
    EXPECT_TRUE(Same(Access.Target, C.Target));
    EXPECT_TRUE(Same(Access.Source, C.Source));
    SpvOperandList Encoded;
    Access.encode(C.Opcode, Encoded);
    EXPECT_EQ(Encoded, C.Encoded);
  }
}

// One operand set: the mask and what it announces, in mask-bit order; an
// empty set is dropped only on request.
TEST_F(SpvMemoryOperandsTest, OneOperandSet) {
  SpvOperandList Dropped, Kept;
  SpvMemoryOperands().appendOperands(Dropped, true);
  EXPECT_TRUE(Dropped.empty());
  SpvMemoryOperands().appendOperands(Kept, false);
  // An empty set that is kept becomes a single zero mask. In a copy this holds the first position,
  // so that a mask after it is still taken as the source's.
  ASSERT_EQ(Kept.size(), 1u);
  EXPECT_EQ(Kept[0].getLiteral(), 0u);

  SpvMemoryOperands Full;
  Full.Volatile = true;
  Full.Alignment = 16;
  Full.AvailableScope = S1;
  Full.VisibleScope = S2;
  Full.NonPrivate = true;
  // Starting with the pointer puts the mask in slot 1, as in a real load.
  SpvOperandList List{obj(Ptr)};
  Full.appendOperands(List, true);
  ASSERT_EQ(List.size(), 5u);
  // The bits add up to 0x3B. Volatile and NonPrivate bring no operand, so only the alignment and
  // the two scopes follow, giving five entries with the pointer.
  EXPECT_EQ(List[1].getLiteral(), 0x1u | 0x2u | 0x8u | 0x10u | 0x20u);
  EXPECT_EQ(List[2].getLiteral(), 16u);
  EXPECT_EQ(List[3].getObject(), S1);
  EXPECT_EQ(List[4].getObject(), S2);

  SpvInstruction *Load = instruction(OpLoad, Int32, List);
  SpvMemoryOperands Decoded;
  // Decoding starts at the mask's slot and returns the slot after the last one used: 1 + mask +
  // three operands = 5.
  EXPECT_EQ(Decoded.decodeSlots(*Load, 1), 5u);
  EXPECT_TRUE(Decoded.Volatile && Decoded.NonPrivate && !Decoded.Nontemporal);
  EXPECT_EQ(Decoded.Alignment, 16u);
  EXPECT_EQ(Decoded.AvailableScope, S1);
  EXPECT_EQ(Decoded.VisibleScope, S2);
  // A mask announcing more than the instruction has reads nothing past it.
  SpvInstruction *Short = instruction(OpLoad, Int32, {obj(Ptr), lit(0x2)});
  // A truncated set is reported as 0, which cannot be confused with a valid end because that lies
  // beyond the starting slot.
  EXPECT_EQ(SpvMemoryOperands().decodeSlots(*Short, 1), 0u);
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvMemoryOperandsTest, ApplyToRebuildsTheAccess) {
  SpvInstruction *Load = instruction(OpLoad, Int32, {obj(Ptr)});
  Load->setDecoration(SpvDecoration::RelaxedPrecision, {});
  SpvMemoryAccess Access(*Load);
  // Editing the record does not touch Load; the change takes effect in the instruction that
  // applyTo creates.
  Access.Source.Volatile = true;
  SpvInstruction *New = Access.applyTo(*Load);
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(New->getOpcode(), OpLoad);
  EXPECT_EQ(New->getType(), Int32);
  ASSERT_EQ(New->getOperandCount(), 2u);
  EXPECT_EQ(New->getOperand(0).getObject(), Ptr);
  EXPECT_EQ(New->getOperand(1), lit(1));
  EXPECT_TRUE(New->getDecorations().matches(Load->getDecorations()));
  // The new instruction is in no block yet, so placing it is left to the caller.
  EXPECT_EQ(New->getBlock(), nullptr);

  SpvInstruction *Add = instruction(OpIAdd, Int32, {obj(S1), obj(S1)});
  EXPECT_EQ(SpvMemoryAccess(*Add).applyTo(*Add), nullptr) << "not a memory access";
  EXPECT_TRUE(checkSpvModel(M));
}

TEST_F(SpvMemoryOperandsTest, ImageOperandsByMaskAndPosition) {
  SpvConstant *Lod = Float32->getFloatConstant(1.0);
  SpvConstant *Offset = Int32->getIntConstant(3);
  SpvConstant *Dref = Float32->getFloatConstant(0.5);
  // The mask follows the fixed operands: image and coordinate put it at index 2, and a depth
  // reference moves it to 3.
  EXPECT_EQ(getImageOperandsIndex(OpImageSampleExplicitLod), 2u);
  EXPECT_EQ(getImageOperandsIndex(OpImageSampleDrefImplicitLod), 3u);
  EXPECT_EQ(getImageOperandsIndex(OpIAdd), SpvNoImageOperands);

  // The mask bits are Lod, ConstOffset and SignExtend. The first two take the next operands in
  // turn, and SignExtend takes none.
  SpvImageOperands Explicit = getImageOperands(
      *instruction(OpImageSampleExplicitLod, Float32,
                   {obj(Ptr), obj(Other), lit(0x2 | 0x8 | 0x1000), obj(Lod), obj(Offset)}));
  EXPECT_EQ(Explicit.Lod, Lod);
  EXPECT_EQ(Explicit.ConstOffset, Offset);
  EXPECT_EQ(Explicit.Bias, nullptr);
  EXPECT_TRUE(Explicit.SignExtend);

  // The gradient bit 0x4 takes two operands and the sample bit 0x40 one. Dref appears both as the
  // depth reference and as the second gradient, so only its position tells the two uses apart.
  SpvImageOperands Grad = getImageOperands(*instruction(
      OpImageSampleDrefImplicitLod, Float32,
      {obj(Ptr), obj(Other), obj(Dref), lit(0x4 | 0x40), obj(Lod), obj(Dref), obj(Offset)}));
  EXPECT_EQ(Grad.GradientX, Lod);
  EXPECT_EQ(Grad.GradientY, Dref);
  EXPECT_EQ(Grad.Sample, Offset);

  SpvImageOperands Fetch =
      getImageOperands(*instruction(OpImageFetch, Float32, {obj(Ptr), obj(Other)}));
  EXPECT_EQ(Fetch.Lod, nullptr);
  // A mask that announces more than the instruction has reads no further.
  SpvImageOperands Short = getImageOperands(
      *instruction(OpImageFetch, Float32, {obj(Ptr), obj(Other), lit(0x2 | 0x10), obj(Lod)}));
  EXPECT_EQ(Short.Lod, Lod);
  EXPECT_EQ(Short.Offset, nullptr);
}

TEST_F(SpvMemoryOperandsTest, UintValueOfOperands) {
  // The result is the low 32 bits of the value: 0x100000005 gives 5 and the wide literal
  // 0x200000009 gives 9. A float gives its bit pattern, a bool 1 or 0, and a null object 0.
  const std::pair<SpvOperand, uint32_t> Cases[] = {
      {lit(7), 7},
      {obj(Int32->getIntConstant(16)), 16},
      {obj(M.getIntType(64, false)->getIntConstant(0x100000005ull)), 5},
      {obj(Float32->getFloatConstant(1.0)), 0x3F800000u},
      {obj(Bool->getBoolConstant(true)), 1},
      {obj(Bool->getBoolConstant(false)), 0},
      {obj(nullptr), 0},
      {SpvOperand::wide(0x200000009ull, 64), 9},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(C.first.getUintValue(), C.second);
}

} // namespace
