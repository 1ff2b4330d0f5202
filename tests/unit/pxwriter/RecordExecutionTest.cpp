// The stand-in back end runs hand-built records: the meaning it gives each
// opcode, structured control flow and calls, the three kinds of memory, and
// the messages with which a run stops.
#include "RecordExecution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace pxc::test;

namespace {

constexpr uint64_t StepLimit = 10000;

uint32_t floatBits(float F) {
  uint32_t W;
  std::memcpy(&W, &F, sizeof W);
  return W;
}

// Runs one instruction of two (or three) immediate sources into r0.x of
// type DestType and returns the word written.
uint32_t runOne(uint32_t Opcode, std::initializer_list<PolyvexOperand> Sources, uint32_t DestType) {
  RecordBuilder B;
  B.add(Opcode, tempDest(0, 0, DestType), Sources);
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  EXPECT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED)
      << KLDStandInRunMessage(W.get());
  return KLDStandInGetRegister(W.get(), 0, 0, 0, 0);
}

struct LaneCase {
  const char *What;
  uint32_t Opcode;
  PolyvexOperand A, B;
  uint32_t DestType;
  uint32_t Expected;
};

TEST(RecordExecution, OneLaneOpcodesFollowTheirTypes) {
  const float NaN = std::nanf("");
  const LaneCase Cases[] = {
      {"add wraps", 0, immediate(0xFFFFFFFF), immediate(2), 5, 1},
      {"float add", 0, immediate(floatBits(1.5f), 0), immediate(floatBits(2.0f), 0), 0,
       floatBits(3.5f)},
      {"negation is -0.0 - x", 3, immediate(0x80000000u, 0), immediate(floatBits(2.0f), 0), 0,
       floatBits(-2.0f)},
      {"multiply keeps the low word", 4, immediate(0x10000), immediate(0x10001), 5, 0x10000},
      {"shift left", 72, immediate(0x81), immediate(4), 5, 0x810},
      {"shift amounts wrap at 32", 72, immediate(1), immediate(33), 5, 2},
      {"logical shift of an unsigned byte", 76, immediate(0x80, 10), immediate(1), 10, 0x40},
      {"shifts take the whole word, whatever the type", 76, immediate(0x180, 9), immediate(1), 9,
       0xC0},
      {"arithmetic shift shifts in bit 31", 73, immediate(0x80, 9), immediate(1), 4, 0x40},
      {"arithmetic shift of a sign-extended byte", 73, immediate(0xFFFFFF80u, 4), immediate(1), 4,
       0xFFFFFFC0},
      {"add wraps at 32 bits, not at a byte", 0, immediate(0xFF, 10), immediate(1, 10), 10, 0x100},
      {"arithmetic shift of a 32-bit word keeps its sign", 73, immediate(0x80000000u, 5),
       immediate(4), 5, 0xF8000000u},
      {"and", 71, immediate(0xF0F0), immediate(0xFF00), 5, 0xF000},
      {"or", 75, immediate(0xF0F0), immediate(0x0F0F), 5, 0xFFFF},
      {"xor", 77, immediate(0xFF), immediate(0x0F), 5, 0xF0},
      {"signed less than", 57, immediate(0xFFFFFFFF, 4), immediate(1, 4), 4, 0xFFFFFFFF},
      {"unsigned less than", 57, immediate(0xFFFFFFFF, 5), immediate(1, 5), 5, 0},
      {"signed 16-bit less than", 57, immediate(0x8000, 6), immediate(1, 6), 6, 0xFFFFFFFF},
      {"greater or equal", 56, immediate(3, 4), immediate(3, 4), 4, 0xFFFFFFFF},
      {"float equal with a NaN", 55, immediate(floatBits(NaN), 0), immediate(floatBits(NaN), 0), 0,
       0},
      {"float not equal with a NaN", 58, immediate(floatBits(NaN), 0),
       immediate(floatBits(1.0f), 0), 0, 0xFFFFFFFF},
      {"float greater than", 59, immediate(floatBits(2.0f), 0), immediate(floatBits(1.0f), 0), 0,
       0xFFFFFFFF},
      {"float less or equal", 60, immediate(floatBits(2.0f), 0), immediate(floatBits(1.0f), 0), 0,
       0},
      {"signed divide truncates", 67, immediate(static_cast<uint32_t>(-7), 4), immediate(2, 4), 4,
       static_cast<uint32_t>(-3)},
      {"unsigned divide", 67, immediate(static_cast<uint32_t>(-7), 5), immediate(2, 5), 5,
       0x7FFFFFFC},
      {"float divide", 67, immediate(floatBits(1.0f), 0), immediate(floatBits(4.0f), 0), 0,
       floatBits(0.25f)},
      {"reciprocal", 11, immediate(floatBits(4.0f), 0), noOperand(), 0, floatBits(0.25f)},
      {"is not a number", 62, immediate(floatBits(NaN), 0), noOperand(), 5, 0xFFFFFFFF},
      {"not", 74, immediate(0xF0), noOperand(), 5, 0xFFFFFF0F},
      {"signed minimum", 25, immediate(static_cast<uint32_t>(-3), 4), immediate(2, 4), 4,
       static_cast<uint32_t>(-3)},
      {"unsigned maximum", 26, immediate(static_cast<uint32_t>(-3), 5), immediate(2, 5), 5,
       0xFFFFFFFD},
      {"float minimum", 25, immediate(floatBits(-1.0f), 0), immediate(floatBits(0.5f), 0), 0,
       floatBits(-1.0f)},
      {"integer magnitude", 29, immediate(static_cast<uint32_t>(-5), 4), noOperand(), 4, 5},
      {"float magnitude", 29, immediate(floatBits(-1.5f), 0), noOperand(), 0, floatBits(1.5f)},
      {"floor", 18, immediate(floatBits(-1.5f), 0), noOperand(), 0, floatBits(-2.0f)},
      {"ceiling", 22, immediate(floatBits(-1.5f), 0), noOperand(), 0, floatBits(-1.0f)},
      {"base-2 logarithm", 14, immediate(floatBits(8.0f), 0), noOperand(), 0, floatBits(3.0f)},
      {"lowest set bit of 0", 80, immediate(0), noOperand(), 5, 32},
      {"lowest set bit", 80, immediate(0x50), noOperand(), 5, 4},
      {"leading zeros", 82, immediate(0x00F00000), noOperand(), 5, 8},
      {"leading zeros of 0", 82, immediate(0), noOperand(), 5, 32},
      {"population count", 84, immediate(0xF0F1), noOperand(), 5, 9},
      {"bit reverse", 85, immediate(0x00000003), noOperand(), 5, 0xC0000000},
  };
  for (const LaneCase &C : Cases)
    EXPECT_EQ(runOne(C.Opcode, {C.A, C.B}, C.DestType), C.Expected) << C.What;
}

TEST(RecordExecution, MovesConvertBetweenDataTypes) {
  // Expected is what 190 gives; 191, which rounds to nearest even, gives
  // Nearest when the row names one.
  struct MoveCase {
    const char *What;
    uint32_t Value, From, To, Expected;
    int64_t Nearest = -1;
  } Cases[] = {
      {"signed byte widens with its sign", 0xF0, 9, 4, 0xFFFFFFF0},
      {"unsigned byte widens with zeros", 0xFFFFFFF0, 10, 5, 0xF0},
      {"signed 16-bit widens with its sign", 0x8001, 6, 5, 0xFFFF8001},
      {"signed integer to float", static_cast<uint32_t>(-3), 4, 0, floatBits(-3.0f)},
      {"unsigned integer to float", 0x80000000u, 5, 0, floatBits(2147483648.0f)},
      {"float to signed integer truncates", floatBits(-2.75f), 0, 4, static_cast<uint32_t>(-2),
       static_cast<uint32_t>(-3)},
      {"float to integer halfway", floatBits(2.5f), 0, 4, 2, 2},
      {"integer to float beyond 2^24", 16777219, 4, 0, floatBits(16777218.0f),
       floatBits(16777220.0f)},
      {"float to unsigned integer saturates", floatBits(-1.0f), 0, 5, 0},
      // A half register holds its value as a float rounded to half; a half
      // immediate whose upper half is clear is a half's encoding.
      {"float to half", floatBits(1.5f), 0, 1, floatBits(1.5f)},
      {"float to half rounds", floatBits(0.1f), 0, 1, floatBits(0.0999755859375f)},
      {"float beyond half's range to half", floatBits(70000.0f), 0, 1, floatBits(INFINITY)},
      {"half encoding to float", 0xC000, 1, 0, floatBits(-2.0f)},
      {"half held as a float to float", floatBits(-2.5f), 1, 0, floatBits(-2.5f)},
      {"half held as a float to integer", floatBits(-2.5f), 1, 4, static_cast<uint32_t>(-2),
       static_cast<uint32_t>(-2)},
      {"same type keeps the bits", 0x7FC00001, 0, 0, 0x7FC00001},
  };
  for (const MoveCase &C : Cases) {
    EXPECT_EQ(runOne(190, {immediate(C.Value, C.From)}, C.To), C.Expected) << C.What;
    EXPECT_EQ(runOne(191, {immediate(C.Value, C.From)}, C.To),
              C.Nearest < 0 ? C.Expected : static_cast<uint32_t>(C.Nearest))
        << C.What;
  }
}

// A half operand reads a register word in the form its writer left: a
// half's encoding from a 16-bit load, a half pack or a half argument, the
// value as a float from anything else, a uniform the driver sets
// included, whatever the word's bits look like.
TEST(RecordExecution, HalfOperandsReadTheFormTheirWriterLeft) {
  enum Writer { Uniform, HalfArgument, HalfPack, HalfLoad };
  struct FormCase {
    const char *What;
    Writer By;
    uint32_t Bits;   // r1.x, the pack's source r2.x or the loaded word
    uint32_t Opcode; // read by it as a half into a float in r0.x
    uint32_t Expected;
  } Cases[] = {
      {"a tiny float that looks like the half 1.0", Uniform, 0x00003C00, 190, 0},
      {"the smallest float", Uniform, 0x00000001, 190, 0},
      {"a float", Uniform, floatBits(-2.5f), 190, floatBits(-2.5f)},
      {"a half argument", HalfArgument, 0x3C00, 190, floatBits(1.0f)},
      {"a packed half", HalfPack, floatBits(-2.0f), 190, floatBits(-2.0f)},
      {"a loaded half", HalfLoad, 0x4000C000, 190, floatBits(-2.0f)},
      // The magnitude clears the sign of the form the word holds.
      {"the magnitude of a tiny float", Uniform, 0x80003C00, 29, 0},
      {"the magnitude of a float", Uniform, floatBits(-1.5f), 29, floatBits(1.5f)},
      {"the magnitude of a half argument", HalfArgument, 0xBC00, 29, floatBits(1.0f)},
  };
  for (const FormCase &C : Cases) {
    uint32_t Memory[2] = {C.Bits, 0};
    RecordBuilder B;
    if (C.By == HalfPack)
      B.add(200, tempDest(1, 0, 1),
            {tempSource(2, 0, 0), immediate(9, 0), immediate(0, 0), immediate(0, 0)});
    if (C.By == HalfLoad)
      B.add(217, tempDest(1, 0, 1),
            {immediate(1), immediate(0), immediate(0), immediate(3), immediate(1), immediate(0),
             immediate(0), immediate(0)});
    // Half to half, then half to float: the form survives a move within
    // its type.
    B.add(C.Opcode, tempDest(4, 0, 1), {tempSource(1, 0, 1)});
    B.add(190, tempDest(0, 0, 0), {tempSource(4, 0, 1)});
    B.op(140);
    WorkItem W = makeWorkItem(B.link());
    ASSERT_EQ(KLDStandInMapGlobal(W.get(), 0x100000000ull, Memory, sizeof Memory), 0);
    if (C.By == HalfArgument)
      KLDStandInSetHalfRegister(W.get(), 0, 0, 1, 0, C.Bits);
    else if (C.By == HalfPack)
      KLDStandInSetRegister(W.get(), 0, 0, 2, 0, C.Bits);
    else
      KLDStandInSetRegister(W.get(), 0, 0, 1, 0, C.Bits);
    ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED)
        << C.What << ": " << KLDStandInRunMessage(W.get());
    EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), C.Expected) << C.What;
  }
}

// An immediate holds a half's encoding only when it is typed half (as the
// writer gives a half constant); any other immediate is a value, however
// few of its bits are set: a tiny float or an integer that a half operand
// reads later is its value rounded to half, not a half's encoding.
TEST(RecordExecution, OnlyHalfImmediatesHoldAHalfsEncoding) {
  const uint32_t TinyFloat = floatBits(1e-41f); // 0x00001BE0
  struct ImmediateCase {
    const char *What;
    uint32_t Opcode; // 190 or 63 into r1.x, of the immediate's type
    PolyvexOperand Value;
    uint32_t Expected; // r1.x read as a half, into a float
  } Cases[] = {
      {"a tiny float moved", 190, immediate(TinyFloat, 0), 0},
      {"a tiny float selected", 63, immediate(TinyFloat, 0), 0},
      {"an integer moved", 190, immediate(0x3C00, 5), 0},
      {"an integer selected", 63, immediate(0x3C00, 4), 0},
      {"a half's encoding moved", 190, immediate(0x3C00, 1), floatBits(1.0f)},
      {"a half's encoding selected", 63, immediate(0xC000, 1), floatBits(-2.0f)},
  };
  for (const ImmediateCase &C : Cases) {
    RecordBuilder B;
    if (C.Opcode == 63)
      B.add(63, tempDest(1, 0, C.Value.dataType), {immediate(1), C.Value, immediate(0)});
    else
      B.add(190, tempDest(1, 0, C.Value.dataType), {C.Value});
    B.add(190, tempDest(0, 0, 0), {tempSource(1, 0, 1)});
    B.op(140);
    WorkItem W = makeWorkItem(B.link());
    ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED)
        << C.What << ": " << KLDStandInRunMessage(W.get());
    EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), C.Expected) << C.What;
  }
  // A compare reads both operands as the first one's type: +0 is not below
  // a float constant that rounds to +0 at half, but is below a half's
  // encoding with the same bits.
  EXPECT_EQ(runOne(57, {immediate(0, 1), immediate(TinyFloat, 0)}, 5), 0u);
  EXPECT_EQ(runOne(57, {immediate(0, 1), immediate(TinyFloat, 1)}, 5), 0xFFFFFFFFu);
}

// A half result of a word that holds a value (a medium-precision float)
// is the half's value as a float, so that a float view of the register (a
// store of a medium-precision result) reads that value; recip, rsqrt and
// frac of a half's encoding (a half loaded from memory) leave an encoding.
TEST(RecordExecution, HalfResultsKeepTheFormOfTheirOperand) {
  auto HalfValue = [](float F) { return immediate(floatBits(F), 1); }; // a value
  const LaneCase Cases[] = {
      {"half add", 0, HalfValue(2.0f), HalfValue(3.0f), 1, floatBits(5.0f)},
      {"half multiply", 4, HalfValue(2.0f), HalfValue(3.0f), 1, floatBits(6.0f)},
      {"half reciprocal", 11, HalfValue(2.0f), noOperand(), 1, floatBits(0.5f)},
      {"half reciprocal rounds at half", 11, HalfValue(3.0f), noOperand(), 1,
       floatBits(0.333251953125f)},
      {"half reciprocal square root", 12, HalfValue(4.0f), noOperand(), 1, floatBits(0.5f)},
      {"half fraction", 17, HalfValue(1.5f), noOperand(), 1, floatBits(0.5f)},
      {"half fraction of a negative half", 17, HalfValue(-0.75f), noOperand(), 1, floatBits(0.25f)},
      {"half reciprocal of an encoding", 11, immediate(0x4000, 1), noOperand(), 1, 0x3800},
      {"half reciprocal square root of an encoding", 12, immediate(0x4400, 1), noOperand(), 1,
       0x3800},
      {"half fraction of an encoding", 17, immediate(0x3E00, 1), noOperand(), 1, 0x3800},
  };
  for (const LaneCase &C : Cases)
    EXPECT_EQ(runOne(C.Opcode, {C.A, C.B}, C.DestType), C.Expected) << C.What;
}

// Opcodes that mirror a target intrinsic compute its host meaning.
TEST(RecordExecution, IntrinsicOpcodesFollowTheHostMeaning) {
  const LaneCase Cases[] = {
      {"rotate left", 78, immediate(0x80000001u), immediate(1), 5, 3},
      {"rotate counts modulo 32", 78, immediate(0x12345678u), immediate(36), 5, 0x23456781u},
      {"highest set bit", 79, immediate(0x10), noOperand(), 5, 4},
      {"highest set bit of 0", 79, immediate(0), noOperand(), 5, 0xFFFFFFFF},
  };
  for (const LaneCase &C : Cases)
    EXPECT_EQ(runOne(C.Opcode, {C.A, C.B}, C.DestType), C.Expected) << C.What;

  // Halves: 1 + 2^-11 + 2^-12 rounds up to nearest and down toward zero.
  const uint32_t Between = floatBits(1.0f + 0x1.8p-11f);
  EXPECT_EQ(
      runOne(200, {immediate(Between, 0), immediate(9, 0), immediate(0, 0), immediate(0, 0)}, 5),
      0x3C01u);
  EXPECT_EQ(
      runOne(200, {immediate(Between, 0), immediate(9, 0), immediate(0, 0), immediate(1, 0)}, 5),
      0x3C00u);
  EXPECT_EQ(runOne(198, {immediate(0x3E00), immediate(9, 0), immediate(0, 0), immediate(0, 0)}, 0),
            floatBits(1.5f));
  EXPECT_EQ(runOne(353, {}, 5), 0u);
  // Word fields: unpack reads lane 0's bytes (signed in odd formats), pack
  // saturates each source lane (an immediate fills all four) into its byte.
  EXPECT_EQ(
      runOne(198, {immediate(0x040302FFu), immediate(0, 0), immediate(0, 0), immediate(0, 0)}, 0),
      floatBits(255.0f));
  EXPECT_EQ(
      runOne(198, {immediate(0x040302FFu), immediate(1, 0), immediate(0, 0), immediate(0, 0)}, 0),
      floatBits(-1.0f));
  EXPECT_EQ(
      runOne(200,
             {immediate(floatBits(300.0f), 0), immediate(0, 0), immediate(0, 0), immediate(0, 0)},
             5),
      0xFFFFFFFFu);
  // Any form other than the word fields (0-5) and the half (9) has no
  // stated meaning.
  RecordBuilder B;
  B.add(198, tempDest(0, 0, 0), {immediate(0), immediate(7, 0), immediate(0, 0), immediate(0, 0)});
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  EXPECT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FAULT);

  // Sum and product of double width: low word first, high word second.
  struct WideCase {
    const char *What;
    uint32_t Opcode, Type, A, B, C, Low, High;
  } Wide[] = {
      {"unsigned add with carry", 224, 5, 0xFFFFFFFF, 2, 0, 1, 1},
      {"signed add", 224, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFE, 0xFFFFFFFF},
      {"unsigned multiply-add", 225, 5, 0x10000, 0x10000, 5, 5, 1},
      {"signed multiply-add", 225, 4, 0xFFFFFFFF, 3, 1, 0xFFFFFFFE, 0xFFFFFFFF},
      {"signed multiply", 206, 4, 0xFFFFFFFF, 3, 0, 0xFFFFFFFD, 0xFFFFFFFF},
  };
  for (const WideCase &C : Wide) {
    RecordBuilder R;
    PolyvexInst &I =
        R.add(C.Opcode, tempDest(0, 0, C.Type),
              {immediate(C.A, C.Type), immediate(C.B, C.Type), immediate(C.C, C.Type)});
    I.dest2 = tempDest(1, 0, C.Type);
    R.op(140);
    WorkItem Run = makeWorkItem(R.link());
    ASSERT_EQ(KLDStandInRun(Run.get(), StepLimit, 0), KLD_STANDIN_FINISHED) << C.What;
    EXPECT_EQ(KLDStandInGetRegister(Run.get(), 0, 0, 0, 0), C.Low) << C.What;
    EXPECT_EQ(KLDStandInGetRegister(Run.get(), 0, 0, 1, 0), C.High) << C.What;
  }
}

TEST(RecordExecution, SelectTestsTheConditionsBits) {
  EXPECT_EQ(runOne(63, {immediate(0xFFFFFFFF), immediate(1), immediate(0)}, 5), 1u);
  EXPECT_EQ(runOne(63, {immediate(0), immediate(1), immediate(0)}, 5), 0u);
  // The whole word decides, whatever the condition's type.
  EXPECT_EQ(runOne(63, {immediate(0x100, 9), immediate(7), immediate(9)}, 5), 7u);
}

// 64-bit pair opcodes: a in r1.xy, b in r2.xy, result low in r0.x and high
// in r0.y.
struct PairCase {
  const char *What;
  uint32_t Opcode;
  uint64_t A, B;
  uint32_t Type; // of the high words
  uint64_t Expected;
  bool OneResult; // compares write only the destination
};

TEST(RecordExecution, PairOpcodesCarryBetweenWords) {
  const PairCase Cases[] = {
      {"add carries", 2, 0xFFFFFFFFull, 1, 5, 0x100000000ull, false},
      {"subtract borrows", 292, 0x100000000ull, 1, 5, 0xFFFFFFFFull, false},
      {"multiply", 291, 0x100000001ull, 0x100000001ull, 5, 0x200000001ull, false},
      {"shift left across words", 294, 0x80000001ull, 4, 5, 0x800000010ull, false},
      {"logical shift right", 293, 0x8000000000000000ull, 63, 5, 1, false},
      {"arithmetic shift right", 295, 0x8000000000000000ull, 63, 4, ~0ull, false},
      {"signed divide", 296, static_cast<uint64_t>(-9), 2, 4, static_cast<uint64_t>(-4), false},
      {"unsigned divide", 296, static_cast<uint64_t>(-9), 2, 5, 0x7FFFFFFFFFFFFFFBull, false},
      {"signed remainder", 297, static_cast<uint64_t>(-9), 2, 4, static_cast<uint64_t>(-1), false},
      {"equal", 302, 5, 5, 5, 0xFFFFFFFF, true},
      {"not equal on the high word", 303, 0x100000005ull, 5, 5, 0xFFFFFFFF, true},
      {"signed less than", 304, static_cast<uint64_t>(-1), 0, 4, 0xFFFFFFFF, true},
      {"unsigned less than", 304, static_cast<uint64_t>(-1), 0, 5, 0, true},
      {"greater or equal", 305, 0x100000000ull, 0xFFFFFFFFull, 5, 0xFFFFFFFF, true},
      {"highest set bit", 299, 0x100000000ull, 0, 5, 32, true},
      {"highest set bit of 0", 299, 0, 0, 5, 0xFFFFFFFF, true},
      {"rotate", 300, 0x8000000000000001ull, 65, 5, 3, false},
      {"unsigned multiply high", 301, 0x8000000000000000ull, 4, 5, 2, false},
      {"signed multiply high", 301, static_cast<uint64_t>(-1), 1, 4, ~0ull, false},
      {"unsigned add high", 306, ~0ull, 1, 5, 1, false},
  };
  for (const PairCase &C : Cases) {
    RecordBuilder B;
    PolyvexInst &I = B.add(C.Opcode, tempDest(0, 0, 5),
                           {tempSource(1, 0, 5), tempSource(1, 1, C.Type), tempSource(2, 0, 5),
                            tempSource(2, 1, C.Type)});
    I.dest2 = tempDest(0, 1, 5);
    B.op(140);
    WorkItem W = makeWorkItem(B.link());
    KLDStandInSetRegister(W.get(), 0, 0, 1, 0, static_cast<uint32_t>(C.A));
    KLDStandInSetRegister(W.get(), 0, 0, 1, 1, static_cast<uint32_t>(C.A >> 32));
    KLDStandInSetRegister(W.get(), 0, 0, 2, 0, static_cast<uint32_t>(C.B));
    KLDStandInSetRegister(W.get(), 0, 0, 2, 1, static_cast<uint32_t>(C.B >> 32));
    KLDStandInSetRegister(W.get(), 0, 0, 0, 1, 0xDEAD);
    ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED) << C.What;
    EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), static_cast<uint32_t>(C.Expected))
        << C.What;
    EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 1),
              C.OneResult ? 0xDEADu : static_cast<uint32_t>(C.Expected >> 32))
        << C.What;
  }
}

TEST(RecordExecution, AddressArithmeticExtendsTheOffsetBySign) {
  // r0.xy = (r1.y:r1.x) + offset, opcode 1; then r2.xy = r0 + index * 4,
  // opcode 6.
  RecordBuilder B;
  PolyvexInst &Add =
      B.add(1, tempDest(0, 0, 5), {tempSource(1, 0, 5), tempSource(1, 1, 5), immediate(-8, 4)});
  Add.dest2 = tempDest(0, 1, 5);
  PolyvexInst &MulAdd =
      B.add(6, tempDest(2, 0, 5),
            {tempSource(3, 0, 4), immediate(4, 4), tempSource(0, 0, 5), tempSource(0, 1, 5)});
  MulAdd.dest2 = tempDest(2, 1, 5);
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  KLDStandInSetRegister(W.get(), 0, 0, 1, 0, 4);
  KLDStandInSetRegister(W.get(), 0, 0, 1, 1, 1);
  KLDStandInSetRegister(W.get(), 0, 0, 3, 0, static_cast<uint32_t>(-1));
  ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), 0xFFFFFFFCu);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 1), 0u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 2, 0), 0xFFFFFFF8u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 2, 1), 0u);
}

TEST(RecordExecution, RemainderWritesItsSecondDestination) {
  RecordBuilder B;
  PolyvexInst &I = B.add(207, tempDest(0, 0, 4), {immediate(-7, 4), immediate(2, 4)});
  I.dest2 = tempDest(1, 2, 4);
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), static_cast<uint32_t>(-3));
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 1, 2), static_cast<uint32_t>(-1));
}

TEST(RecordExecution, LanesFollowTheWriteMaskAndSwizzles) {
  // r0.yz = r1.zw + 1 (source swizzle z w selected for lanes y and z).
  RecordBuilder B;
  PolyvexOperand Dest = tempDest(0, 0, 5);
  Dest.swizzle = 0x6; // y, z
  PolyvexOperand Source = tempSource(1, 0, 5);
  Source.swizzle = static_cast<uint16_t>(2 | (2 << 3) | (3 << 6) | (3 << 9)); // z z w w
  B.add(0, Dest, {Source, immediate(1)});
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  for (uint32_t C = 0; C < 4; ++C)
    KLDStandInSetRegister(W.get(), 0, 0, 1, C, 10 * (C + 1));
  ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), 0u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 1), 31u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 2), 41u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 3), 0u);
}

// sum = 0; for (i = 0; i < n; ++i) sum += twice(i); with twice a called
// function whose argument and result are registers of its own.
TEST(RecordExecution, LoopWithACallRunsToTheEntrysReturn) {
  RecordBuilder B;
  B.op(145, {labelOperand(0xFFFFFFFF)});
  B.op(155, {labelOperand(1)});
  B.add(190, tempDest(0, 0, 4), {immediate(0, 4)}); // sum
  B.add(190, tempDest(0, 1, 4), {immediate(0, 4)}); // i
  B.op(154, {labelOperand(2)});
  B.op(155, {labelOperand(2)});
  B.add(57, tempDest(1, 0, 4), {tempSource(0, 1, 4), tempSource(2, 0, 4)}); // i < n
  B.op(153, {tempSource(1, 0, 4), labelOperand(3), labelOperand(4)});
  B.op(155, {labelOperand(3)});
  B.add(190, tempDest(5, 0, 4), {tempSource(0, 1, 4)}); // argument
  B.op(139, {labelOperand(7)});
  B.add(0, tempDest(0, 0, 4), {tempSource(0, 0, 4), tempSource(6, 0, 4)});
  B.add(0, tempDest(0, 1, 4), {tempSource(0, 1, 4), immediate(1, 4)});
  B.op(154, {labelOperand(2)});
  B.op(155, {labelOperand(4)});
  B.op(140);
  // twice: r6.x = r5.x + r5.x
  B.op(145, {labelOperand(7)});
  B.op(155, {labelOperand(1)}); // label numbers are the function's own
  B.add(0, tempDest(6, 0, 4), {tempSource(5, 0, 4), tempSource(5, 0, 4)});
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  KLDStandInSetRegister(W.get(), 0, 0, 2, 0, 5);
  ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED)
      << KLDStandInRunMessage(W.get());
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), 20u);
}

TEST(RecordExecution, ConditionalsAndSwitchesSkipTheArmsNotTaken) {
  struct Case {
    uint32_t Selector, Expected;
  } Cases[] = {{1, 11}, {2, 22}, {7, 99}, {0, 100}};
  for (const Case &C : Cases) {
    // switch (s) { case 1: r = 11; case 2: if (s == 2) r = 22 else r = 5;
    // default: r = 99 }; then if (s == 0) r = 100.
    RecordBuilder B;
    B.op(161, {tempSource(1, 0, 5)});
    B.op(162, {immediate(1)});
    B.add(190, tempDest(0, 0, 5), {immediate(11)});
    B.op(142);
    B.op(162, {immediate(2)});
    B.add(55, tempDest(2, 0, 5), {tempSource(1, 0, 5), immediate(2)});
    B.op(160, {tempSource(2, 0, 5)});
    B.add(190, tempDest(0, 0, 5), {immediate(22)});
    B.op(137);
    B.add(190, tempDest(0, 0, 5), {immediate(5)});
    B.op(138);
    B.op(142);
    B.op(163);
    B.add(190, tempDest(0, 0, 5), {immediate(99)});
    B.op(142);
    B.op(164);
    B.add(55, tempDest(2, 0, 5), {tempSource(1, 0, 5), immediate(0)});
    B.op(160, {tempSource(2, 0, 5)});
    B.add(190, tempDest(0, 0, 5), {immediate(100)});
    B.op(138);
    B.op(140);
    WorkItem W = makeWorkItem(B.link());
    KLDStandInSetRegister(W.get(), 0, 0, 1, 0, C.Selector);
    ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED)
        << KLDStandInRunMessage(W.get());
    EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), C.Expected) << C.Selector;
  }
}

TEST(RecordExecution, GlobalMemoryMovesPackedElements) {
  uint8_t Buffer[16] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint64_t Base = 0x100000000ull;
  RecordBuilder B;
  // r0.xy = two words at Base + 4 (dword offset 1).
  PolyvexOperand Pair = tempDest(0, 0, 5);
  Pair.swizzle = 0x3;
  B.add(217, Pair,
        {immediate(1), immediate(0), immediate(1), immediate(3), immediate(2), immediate(0),
         immediate(0), immediate(0)});
  // r1.x = the 16-bit element at Base + 2.
  B.add(217, tempDest(1, 0, 7),
        {immediate(1), immediate(2), immediate(0), immediate(3), immediate(1), immediate(0),
         immediate(0), immediate(0)});
  // One byte stored at Base + 11, then a word at Base + 12.
  B.op(218, {immediate(1), immediate(11), immediate(1), immediate(3), immediate(0x1AB, 10),
             immediate(0), immediate(0), immediate(0)});
  B.op(218, {immediate(1), immediate(12), immediate(1), immediate(3), tempSource(0, 1, 5),
             immediate(0), immediate(0), immediate(0)});
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  ASSERT_EQ(KLDStandInMapGlobal(W.get(), Base, Buffer, sizeof Buffer), 0);
  ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED)
      << KLDStandInRunMessage(W.get());
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), 0x08070605u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 1), 0u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 1, 0), 0x0403u);
  EXPECT_EQ(Buffer[10], 0);
  EXPECT_EQ(Buffer[11], 0xAB);
  EXPECT_EQ(Buffer[12], 0);
}

TEST(RecordExecution, LocalAndPrivateMemory) {
  RecordBuilder B;
  PolyvexOperand Buffer2{};
  Buffer2.regKind = 20;
  Buffer2.bank = 2;
  Buffer2.dataType = 5;
  Buffer2.swizzle = 1;
  PolyvexOperand Bytes = tempSource(0, 0, 10);
  // Store r0.x's low three bytes at byte 5 of buffer 2, load two 16-bit
  // elements from byte 4 into r1.x (packed).
  B.add(327, Buffer2, {Bytes, immediate(5), immediate(3)});
  PolyvexOperand BufferSource = Buffer2;
  BufferSource.swizzle = 0;
  B.add(327, tempDest(1, 0, 7), {BufferSource, immediate(4), immediate(2)});
  // Private array 0: element r2.x + 4 words (number 1, channel 0) = 77,
  // then read back word 5 through number 1, channel 1 and index 0.
  PolyvexOperand Element{};
  Element.regKind = 14;
  Element.regNumber = 1;
  Element.dataType = 5;
  Element.swizzle = 1;
  Element.indexKind = 6;
  Element.indexRegister = 2;
  Element.indexScale = 1;
  B.add(190, Element, {immediate(77)});
  PolyvexOperand Fixed = Element;
  Fixed.indexKind = 0;
  Fixed.swizzle = replicated(1);
  B.add(190, tempDest(3, 0, 5), {Fixed});
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  KLDStandInSetRegister(W.get(), 0, 0, 0, 0, 0x44332211);
  KLDStandInSetRegister(W.get(), 0, 0, 2, 0, 1);
  ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED)
      << KLDStandInRunMessage(W.get());
  uint8_t Local[8] = {};
  ASSERT_EQ(KLDStandInReadLocal(W.get(), 2, 0, Local, sizeof Local), 0);
  const uint8_t Expected[8] = {0, 0, 0, 0, 0, 0x11, 0x22, 0x33};
  EXPECT_EQ(std::memcmp(Local, Expected, sizeof Local), 0);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 1, 0), 0x33221100u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 3, 0), 77u);
}

// A half's encoding one work-item leaves in local memory, through a whole
// word of a local store or a local element, is one for the work-item that
// reads it after the barrier: the form stays with the word.
TEST(RecordExecution, HalfEncodingsInLocalMemoryReachTheWholeGroup) {
  PolyvexOperand Buffer{}; // local buffer 1, for 327
  Buffer.regKind = 20;
  Buffer.bank = 1;
  Buffer.dataType = 5;
  PolyvexOperand Element{}; // byte r6.x, then r7.x, of local buffer 2
  Element.regKind = 20;
  Element.bank = 2;
  Element.dataType = 1;
  Element.indexKind = 6;
  Element.indexRegister = 6;
  Element.indexScale = 1;
  RecordBuilder B;
  // r1.x = the half of r2.x, stored at byte r6.x of both buffers.
  B.add(200, tempDest(1, 0, 1),
        {tempSource(2, 0, 0), immediate(9, 0), immediate(0, 0), immediate(0, 0)});
  PolyvexOperand Store = Buffer;
  Store.swizzle = 1;
  B.add(327, Store, {tempSource(1, 0, 0), tempSource(6, 0, 5), immediate(1)});
  PolyvexOperand ElementDest = Element;
  ElementDest.swizzle = 1;
  B.add(190, ElementDest, {tempSource(1, 0, 1)});
  B.op(231);
  // The other work-item's words, from byte r7.x, as floats in r0.x and r4.x.
  B.add(327, tempDest(3, 0, 0), {Buffer, tempSource(7, 0, 5), immediate(1)});
  B.add(190, tempDest(0, 0, 0), {tempSource(3, 0, 1)});
  PolyvexOperand ElementSource = Element;
  ElementSource.indexRegister = 7;
  B.add(190, tempDest(4, 0, 0), {ElementSource});
  B.op(140);
  WorkGroup G(KLDStandInCreateGroup(B.link(), 2));
  const float Values[2] = {-2.0f, 0.5f};
  for (uint32_t I = 0; I < 2; ++I) {
    KLDStandInWorkItem *W = KLDStandInGroupWorkItem(G.get(), I);
    KLDStandInSetRegister(W, 0, 0, 2, 0, floatBits(Values[I]));
    KLDStandInSetRegister(W, 0, 0, 6, 0, 4 * I);
    KLDStandInSetRegister(W, 0, 0, 7, 0, 4 * (1 - I));
  }
  ASSERT_EQ(KLDStandInRunGroup(G.get(), StepLimit), KLD_STANDIN_FINISHED)
      << KLDStandInGroupRunMessage(G.get());
  for (uint32_t I = 0; I < 2; ++I) {
    KLDStandInWorkItem *W = KLDStandInGroupWorkItem(G.get(), I);
    EXPECT_EQ(KLDStandInGetRegister(W, 0, 0, 0, 0), floatBits(Values[1 - I]))
        << "store, item " << I;
    EXPECT_EQ(KLDStandInGetRegister(W, 0, 0, 4, 0), floatBits(Values[1 - I]))
        << "element, item " << I;
  }
}

TEST(RecordExecution, GenericPointersRoundTripAGlobalAddress) {
  uint32_t Word = 0;
  const uint64_t Base = 0x200000000ull;
  RecordBuilder B;
  PolyvexInst &ToGeneric = B.add(222, tempDest(0, 0, 5), {immediate(2), immediate(0)});
  ToGeneric.dest2 = tempDest(0, 1, 5);
  B.op(220, {tempSource(0, 1, 5), tempSource(0, 0, 5), immediate(1), immediate(42)});
  B.add(219, tempDest(1, 0, 5), {tempSource(0, 1, 5), tempSource(0, 0, 5), immediate(1)});
  PolyvexInst &Back =
      B.add(223, tempDest(2, 0, 5), {immediate(3), tempSource(0, 1, 5), tempSource(0, 0, 5)});
  Back.dest2 = tempDest(2, 1, 5);
  // A local address made generic does not come back as a global one.
  PolyvexInst &Local = B.add(221, tempDest(3, 0, 5), {immediate(2), immediate(0), immediate(8)});
  Local.dest2 = tempDest(3, 1, 5);
  PolyvexInst &NotGlobal =
      B.add(223, tempDest(4, 0, 5), {immediate(3), tempSource(3, 1, 5), tempSource(3, 0, 5)});
  NotGlobal.dest2 = tempDest(4, 1, 5);
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  ASSERT_EQ(KLDStandInMapGlobal(W.get(), Base, &Word, sizeof Word), 0);
  KLDStandInSetRegister(W.get(), 0, 0, 4, 0, 0xDEAD);
  ASSERT_EQ(KLDStandInRun(W.get(), StepLimit, 0), KLD_STANDIN_FINISHED)
      << KLDStandInRunMessage(W.get());
  EXPECT_EQ(Word, 42u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 1, 0), 42u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 2, 0), 0u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 2, 1), 2u);
  EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 4, 0), 0u);
}

TEST(RecordExecution, ARunStopsWithAMessage) {
  struct Case {
    const char *What;
    void (*Build)(RecordBuilder &);
    int Status;
    const char *Message;
  } Cases[] = {
      {"an opcode without a stated meaning",
       [](RecordBuilder &B) {
         B.add(24, tempDest(0, 0, 0), {immediate(0), immediate(0)});
       },
       KLD_STANDIN_FAULT, "opcode 24"},
      {"a branch to a label the function lacks",
       [](RecordBuilder &B) { B.op(154, {labelOperand(9)}); }, KLD_STANDIN_FAULT, "label 9"},
      {"a call of a function without records",
       [](RecordBuilder &B) { B.op(139, {labelOperand(4)}); }, KLD_STANDIN_FAULT, "function 4"},
      {"an integer division by zero",
       [](RecordBuilder &B) {
         B.add(67, tempDest(0, 0, 4), {immediate(1, 4), immediate(0, 4)});
       },
       KLD_STANDIN_FAULT, "division by zero"},
      {"a global access outside the mapped buffers",
       [](RecordBuilder &B) {
         B.op(218, {immediate(0), immediate(64), immediate(1), immediate(3), immediate(1),
                    immediate(0), immediate(0), immediate(0)});
       },
       KLD_STANDIN_FAULT, "outside the mapped buffers"},
      {"an unreachable point", [](RecordBuilder &B) { B.op(189); }, KLD_STANDIN_FAULT,
       "unreachable"},
      {"a write to an immediate",
       [](RecordBuilder &B) {
         PolyvexOperand Dest = immediate(3);
         Dest.swizzle = 1;
         B.add(190, Dest, {immediate(4)});
       },
       KLD_STANDIN_FAULT, "immediate"},
      {"an endless loop",
       [](RecordBuilder &B) {
         B.op(155, {labelOperand(1)});
         B.op(154, {labelOperand(1)});
       },
       KLD_STANDIN_STEP_LIMIT, "stopped after"},
      {"a conditional never closed", [](RecordBuilder &B) { B.op(160, {immediate(1)}); },
       KLD_STANDIN_BAD_RECORDS, "never closed"},
      {"an arm outside a switch", [](RecordBuilder &B) { B.op(142); }, KLD_STANDIN_BAD_RECORDS,
       "outside its switch"},
  };
  for (const Case &C : Cases) {
    RecordBuilder B;
    C.Build(B);
    B.op(140);
    WorkItem W = makeWorkItem(B.link());
    EXPECT_EQ(KLDStandInRun(W.get(), 100, 0), C.Status) << C.What;
    EXPECT_NE(std::string(KLDStandInRunMessage(W.get())).find(C.Message), std::string::npos)
        << C.What << ": " << KLDStandInRunMessage(W.get());
  }
}

TEST(RecordExecution, ARunCanStopAfterEachBarrier) {
  RecordBuilder B;
  B.add(190, tempDest(0, 0, 5), {immediate(1)});
  B.op(231);
  B.add(190, tempDest(0, 0, 5), {immediate(2)});
  B.op(230, {immediate(0)});
  B.add(190, tempDest(0, 0, 5), {immediate(3)});
  B.op(140);
  WorkItem W = makeWorkItem(B.link());
  const uint32_t Seen[] = {1, 2, 3};
  for (int Phase = 0; Phase < 3; ++Phase) {
    int Status = KLDStandInRun(W.get(), StepLimit, 1);
    EXPECT_EQ(Status, Phase < 2 ? KLD_STANDIN_AT_BARRIER : KLD_STANDIN_FINISHED);
    EXPECT_EQ(KLDStandInGetRegister(W.get(), 0, 0, 0, 0), Seen[Phase]);
  }
}

TEST(RecordExecution, TheRunnableOpcodesAreAllKnownToTheBackEnd) {
  for (uint32_t Opcode = 0; Opcode < 512; ++Opcode)
    if (KLDStandInRunsOpcode(Opcode)) {
      EXPECT_EQ(KLDStandInKnowsOpcode(Opcode), 1) << Opcode;
    }
}

} // namespace
