/*
 * Checks the operand values of the SPIR-V model, the decoration maps that hold lists of them, and
 * the use records that tie an operand to the object it names. The first tests work on bare
 * operands and maps. The fixture tests then attach decorations and execution modes to real
 * objects, look at the uses from the side of the object referred to, and run checkSpvModel to
 * confirm that both sides agree. The last test frees payloads directly, without an operand around
 * them.
 */
#include "SpvModelFixture.h"

#include <new>
#include <string>

using namespace pxc;
using namespace pxc::test;

namespace {

// Counts are in 32-bit words. A string takes its characters plus a terminating zero, rounded up:
// "abc" fills 4 bytes and one word, "abcd" needs 5 bytes and so two, "abcdefgh" needs 9 and so
// three. A wide literal takes two words as soon as its width passes 32 bits.
TEST(SpvOperandTest, WordCountsOfEveryKind) {
  const struct {
    const char *Name;
    SpvOperand Operand;
    uint32_t Words;
  } Cases[] = {
      {"object", SpvOperand(nullptr), 1},
      {"literal", SpvOperand::literal(7), 1},
      {"wide literal of 64 bits", SpvOperand::wide(1, 64), 2},
      {"wide literal of 33 bits", SpvOperand::wide(1, 33), 2},
      {"wide literal of 16 bits", SpvOperand::wide(1, 16), 1},
      {"empty string", SpvOperand::string(""), 1},
      {"three characters", SpvOperand::string("abc"), 1},
      {"four characters", SpvOperand::string("abcd"), 2},
      {"eight characters", SpvOperand::string("abcdefgh"), 3},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(Case.Operand.wordCount(), Case.Words) << Case.Name;
}

TEST(SpvOperandTest, EqualityComparesKindThenPayload) {
  // Supplies two distinct addresses to pose as objects. No object lives there, so comparing
  // operands must look at the pointers and never follow them.
  int Dummy[2];
  auto *A = reinterpret_cast<SpvObject *>(&Dummy[0]);
  auto *B = reinterpret_cast<SpvObject *>(&Dummy[1]);
  const struct {
    // The less obvious pairs: a null object and literal 0 differ by kind alone, the two large wide
    // values share their high word and differ in the low one, and 5 at 64 bits is not 5 at 48 bits
    // because the width counts.
    SpvOperand L, R;
    bool Equal;
  } Cases[] = {
      {SpvOperand(A), SpvOperand(A), true},
      {SpvOperand(A), SpvOperand(B), false},
      {SpvOperand(nullptr), SpvOperand::literal(0), false},
      {SpvOperand::literal(3), SpvOperand::literal(3), true},
      {SpvOperand::literal(3), SpvOperand::literal(4), false},
      {SpvOperand::wide(0x100000001, 64), SpvOperand::wide(0x100000001, 64), true},
      {SpvOperand::wide(0x100000001, 64), SpvOperand::wide(0x100000002, 64), false},
      {SpvOperand::wide(5, 64), SpvOperand::wide(5, 48), false},
      {SpvOperand::string("ab"), SpvOperand::string("ab"), true},
      {SpvOperand::string("ab"), SpvOperand::string("abc"), false},
  };
  for (size_t I = 0; I < std::size(Cases); ++I)
    EXPECT_EQ(Cases[I].L == Cases[I].R, Cases[I].Equal) << "case " << I;
}

TEST(SpvOperandTest, CopiesOwnTheirPayloadAndNoRecord) {
  SpvOperand Text = SpvOperand::string("main");
  SpvOperand Wide = SpvOperand::wide(0xAABBCCDD11223344, 64);
  SpvOperand TextCopy = Text;
  SpvOperand WideCopy(Wide);
  // Different addresses show that the copy has its own payload; sharing one would free it twice
  // when both operands are destroyed.
  EXPECT_NE(TextCopy.getString().data(), Text.getString().data());
  EXPECT_NE(WideCopy.getWide(), Wide.getWide());
  EXPECT_EQ(TextCopy, Text);
  EXPECT_EQ(WideCopy, Wide);
  // The kind changes here from string to wide literal, so the old payload must be released
  // according to the old kind.
  TextCopy = Wide; // releases the old string
  EXPECT_EQ(TextCopy, Wide);
  // Self-assignment: releasing the payload before copying it would leave nothing to copy from.
  TextCopy = TextCopy;
  EXPECT_EQ(TextCopy, Wide);
  SpvIndexedUse Record(SpvUseRole::Decoration, nullptr, 0, 0);
  SpvOperand Linked(nullptr);
  Linked.setRecord(&Record);
  // A record describes one operand slot of one owner. A copy sits in another slot, so it starts
  // without a record and gets its own when it is attached.
  EXPECT_EQ(SpvOperand(Linked).getRecord(), nullptr);
}

TEST(SpvDecorationMapTest, CountsAndComparesEntries) {
  SpvDecorationMap Offset;
  Offset.set(SpvDecoration::Offset, {SpvOperand::literal(4)});
  EXPECT_EQ(Offset.countNonLayout(), 0u);
  SpvDecorationMap Mixed = Offset;
  Mixed.set(SpvDecoration::ArrayStride, {SpvOperand::literal(16)});
  Mixed.set(SpvDecoration::RelaxedPrecision, {});
  // Offset and ArrayStride count as layout, which leaves RelaxedPrecision as the one entry
  // counted.
  EXPECT_EQ(Mixed.countNonLayout(), 1u);
  EXPECT_EQ(Mixed.eraseKey(SpvDecoration::ArrayStride), 1u);
  EXPECT_EQ(Mixed.eraseKey(SpvDecoration::ArrayStride), 0u);
  EXPECT_EQ(Mixed.findOperands(SpvDecoration::ArrayStride), nullptr);
  // equals walks the first map only: sizes are the caller's to compare.
  SpvDecorationMap Empty;
  // With no entries to walk, nothing can disagree, so equals holds while matches, which also
  // notices the differing sizes, does not.
  EXPECT_TRUE(Empty.equals(Mixed));
  EXPECT_FALSE(Empty.matches(Mixed));
  // Fails in this direction because RelaxedPrecision is in Mixed but not in Offset.
  EXPECT_FALSE(Mixed.equals(Offset));
  SpvDecorationMap Other;
  Other.set(SpvDecoration::Offset, {SpvOperand::literal(8)});
  Other.set(SpvDecoration::RelaxedPrecision, {});
  // Both maps hold the same two keys and differ only in the offset, 4 against 8; leaving layout
  // entries out makes them match.
  EXPECT_FALSE(Mixed.matches(Other));
  EXPECT_TRUE(Mixed.matchesIgnoringLayout(Other));
}

// Adds nothing to the fixture; it gives the tests below a suite name of their own.
class SpvDecorationTest : public SpvModelTest {};

TEST_F(SpvDecorationTest, SettingTwiceReplacesTheRecords) {
  SpvVariable *Var = globalVariable(Int32);
  SpvVariable *Counter = globalVariable(Uint32);
  Var->setDecoration(SpvDecoration::CounterBuffer,
                     {SpvOperand::literal(1), SpvOperand(Counter), SpvOperand(nullptr)});
  // The record's group is the decoration and its index is the operand's position in the list, here
  // 1 because a literal comes first.
  std::vector<const SpvUse *> Uses = usesOf(Counter);
  ASSERT_EQ(Uses.size(), 1u);
  EXPECT_EQ(Uses[0]->getRole(), SpvUseRole::Decoration);
  EXPECT_EQ(Uses[0]->getGroup(), uint32_t(SpvDecoration::CounterBuffer));
  EXPECT_EQ(Uses[0]->getIndex(), 1);
  EXPECT_TRUE(Var->hasObjectDecorationOperands());
  ASSERT_TRUE(checkSpvModel(M));

  // The first list's record must go before the new ones are added: a leftover would make three
  // uses instead of two. An object named twice gets one record per position.
  Var->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(Counter), SpvOperand(Counter)});
  Uses = usesOf(Counter);
  ASSERT_EQ(Uses.size(), 2u);
  EXPECT_EQ(Uses[0]->getIndex(), 0);
  EXPECT_EQ(Uses[1]->getIndex(), 1);
  ASSERT_TRUE(checkSpvModel(M));

  // The second call finds no entry and must change nothing.
  Var->removeDecoration(SpvDecoration::CounterBuffer);
  Var->removeDecoration(SpvDecoration::CounterBuffer);
  EXPECT_EQ(useCount(Counter), 0u);
  EXPECT_EQ(Var->getDecorations().findOperands(SpvDecoration::CounterBuffer), nullptr);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvDecorationTest, EmptyOperandListIsAnEntryNotNull) {
  SpvVariable *Var = globalVariable(Int32);
  Var->setDecoration(SpvDecoration::RelaxedPrecision, {});
  const SpvOperandList *Ops = Var->getDecorations().findOperands(SpvDecoration::RelaxedPrecision);
  // Null means the decoration is absent; an empty list means it is present without operands.
  // Callers must keep the two apart.
  ASSERT_NE(Ops, nullptr);
  EXPECT_TRUE(Ops->empty());
  EXPECT_FALSE(Var->hasObjectDecorationOperands());
}

TEST_F(SpvDecorationTest, FindsLiteralsAndRejectsMalformedEntries) {
  SpvVariable *Var = globalVariable(Int32);
  Var->setDecoration(SpvDecoration::Location, {SpvOperand::literal(3)});
  Var->setDecoration(SpvDecoration::Binding, {});
  Var->setDecoration(SpvDecoration::DescriptorSet, {SpvOperand(Int32)});
  Var->setDecoration(SpvDecoration::Component, {SpvOperand::string("x")});
  // Returns a pointer, so a literal 0 stays distinct from no literal. A missing entry, an empty
  // list and a first operand of another kind all give null.
  const uint32_t *Location = Var->findDecorationLiteral(SpvDecoration::Location);
  ASSERT_NE(Location, nullptr);
  EXPECT_EQ(*Location, 3u);
  EXPECT_EQ(Var->findDecorationLiteral(SpvDecoration::Offset), nullptr) << "absent";
  EXPECT_EQ(Var->findDecorationLiteral(SpvDecoration::Binding), nullptr) << "no operand";
  EXPECT_EQ(Var->findDecorationLiteral(SpvDecoration::DescriptorSet), nullptr) << "an object";
  EXPECT_EQ(Var->findDecorationLiteral(SpvDecoration::Component), nullptr) << "a string";
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvDecorationTest, InitCopyGivesFreshRecordsAndClearsTheFlag) {
  SpvVariable *Source = globalVariable(Int32);
  SpvVariable *Target = globalVariable(Int32);
  SpvVariable *Counter = globalVariable(Uint32);
  Source->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(Counter)});
  Source->setDecoration(SpvDecoration::Location, {SpvOperand::literal(2)});
  Target->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(Source)});
  // Replaces the target's map rather than merging into it. Its use of Source disappears, and the
  // copied operand adds a second use of Counter beside the source's own.
  Target->initCopy(Source->getDecorations());
  EXPECT_EQ(useCount(Source), 0u) << "the target's old record left";
  EXPECT_EQ(useCount(Counter), 2u);
  EXPECT_TRUE(Target->getDecorations().matches(Source->getDecorations()));
  Target->initCopy(SpvDecorationMap());
  EXPECT_FALSE(Target->hasObjectDecorationOperands());
  EXPECT_EQ(useCount(Counter), 1u);
  // A copy of its own map.
  Source->initCopy(Source->getDecorations());
  // The argument is the very map being replaced, so clearing it before reading would lose the
  // entries. The count stays 1: the old record is gone and a fresh one stands in its place.
  EXPECT_EQ(useCount(Counter), 1u);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvDecorationTest, ExecutionModesTrackKinds21To36Only) {
  SpvFunction *Fn = function();
  auto *EP = adopt(new SpvEntryPoint(4, Fn->getType(), 0));
  SpvConstant *C = Int32->getIntConstant(8);
  EP->setExecutionMode(38, {SpvOperand(Int32), SpvOperand(C)});
  EXPECT_EQ(useCount(C), 1u);
  // Int32 may have users besides this entry point, so the owners are checked instead of expecting
  // a count of zero.
  for (const SpvUse *U : usesOf(Int32))
    EXPECT_NE(U->getOwner(), EP) << "a type operand carries no record";
  ASSERT_TRUE(checkSpvModel(M));

  EP->setExecutionMode(39, {SpvOperand(C), SpvOperand::literal(1)});
  // Appends to the two operands already there, so the new one lands at index 2; the literal at
  // index 1 leaves no record, which gives the indices 0 and 2 below.
  EP->addExecutionModeOperands(39, {SpvOperand(C)});
  const SpvOperandList *Mode = EP->findExecutionMode(39);
  ASSERT_NE(Mode, nullptr);
  ASSERT_EQ(Mode->size(), 3u);
  std::vector<int32_t> Indices;
  // C is still used by mode 38 as well, hence the filter. The cast relies on the uses of C coming
  // from execution mode lists alone, as they do in this test.
  for (const SpvUse *U : usesOf(C))
    if (static_cast<const SpvListUse *>(U)->getExecutionMode() == 39)
      Indices.push_back(U->getIndex());
  EXPECT_EQ(Indices, (std::vector<int32_t>{0, 2}));
  // Adding to a mode not yet set creates it.
  EP->addExecutionModeOperands(40, {SpvOperand(C)});
  EXPECT_EQ(EP->findExecutionMode(40)->size(), 1u);
  EXPECT_EQ(EP->findExecutionMode(41), nullptr);
  ASSERT_TRUE(checkSpvModel(M));
}

// Payloads released by hand are freed once and their holders cleared (the
// sanitizer runs report a leak or a double free otherwise).
TEST(SpvOperandPayloadTest, DestroyPayloadReleasesWhatTheKindOwns) {
  // Payloads as operands make them.
  auto *Text = new (allocateSpvMemory(sizeof(std::string))) std::string("text");
  // Takes the address of the holder, not the payload itself, so that it can null the holder after
  // freeing. The kind must match what was built there, since it decides how the payload is
  // destroyed.
  SpvOperand::destroyPayload(SpvOperandKind::String, &Text);
  EXPECT_EQ(Text, nullptr);
  auto *Wide = new (allocateSpvMemory(sizeof(SpvWideLiteral))) SpvWideLiteral{1, 2, 64};
  SpvOperand::destroyPayload(SpvOperandKind::WideLiteral, &Wide);
  EXPECT_EQ(Wide, nullptr);
  uint32_t Literal = 7;
  // A literal is stored in place, so there is nothing to free and the value stays 7.
  SpvOperand::destroyPayload(SpvOperandKind::Literal, &Literal);
  EXPECT_EQ(Literal, 7u);
  // A null holder is accepted and ignored, even for a kind that owns memory.
  SpvOperand::destroyPayload(SpvOperandKind::String, nullptr);
}

} // namespace
