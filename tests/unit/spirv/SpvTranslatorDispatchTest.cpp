/*
 * Pins which SPIR-V opcodes the translator handles, the family and handler name of their rows, and
 * how a row without a handler is reported. Expected opcodes are written as inclusive ranges and
 * expanded into sets, which the tests look up one by one with findSpvTranslator(). Totals then tie
 * the sets to the size of the real table, so an extra row is noticed as well as a lost one. The
 * last tests leave the table aside and hand made-up rows to getBuiltSpvTranslator(), whose errors
 * arrive in a CompileErrorChannel through the LLVMContext.
 */
#include "spirv/translate/SpvTranslatorDispatch.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace pxc;

namespace {

// Both ends belong to the range: {126, 139} stands for 14 opcodes and {57, 57} for one.
struct Range {
  uint32_t First, Last;
};

// The order of the ranges does not matter, and an opcode covered twice is kept once. Last must
// stay below the largest uint32_t value, or the inner loop's counter would wrap to 0 and never
// end.
std::set<uint32_t> expand(std::initializer_list<Range> Ranges) {
  std::set<uint32_t> Out;
  for (const Range &R : Ranges)
    for (uint32_t Opcode = R.First; Opcode <= R.Last; ++Opcode)
      Out.insert(Opcode);
  return Out;
}

// The dispatch as the module translation lists it: the opcodes whose
// handlers of each family.
const std::map<SpvTranslatorFamily, std::set<uint32_t>> &expectedByFamily() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. An opcode may stand under one family only: its row has a single family, and the second
  // entry would fail the family check.
  static const std::map<SpvTranslatorFamily, std::set<uint32_t>> Families = {
      {SpvTranslatorFamily::ArithmeticAndLogic, expand({{126, 139},
                                                        {141, 142},
                                                        {148, 152},
                                                        {154, 155},
                                                        {164, 168},
                                                        {170, 191},
                                                        {194, 205},
                                                        {4450, 4455}})},
      {SpvTranslatorFamily::MemoryAndComposites,
       expand({{1, 1}, {61, 63}, {65, 67}, {70, 70}, {77, 83}, {169, 169}, {400, 400}})},
      {SpvTranslatorFamily::ControlFlowAndCalls, expand({{57, 57},
                                                         {245, 245},
                                                         {249, 255},
                                                         {4416, 4416},
                                                         {5380, 5381},
                                                         {5630, 5631},
                                                         {84, 84},
                                                         {101, 102},
                                                         {116, 116},
                                                         {140, 140},
                                                         {143, 147},
                                                         {156, 163},
                                                         {207, 215},
                                                         {218, 221},
                                                         {5056, 5056}})},
      {SpvTranslatorFamily::SubGroup, expand({{333, 366}, {4421, 4422}, {4428, 4432}})},
      {SpvTranslatorFamily::ImageSampling, expand({{86, 97}, {305, 308}, {313, 315}, {100, 100}})},
      {SpvTranslatorFamily::AtomicsAndBarriers,
       expand({{224, 225}, {227, 242}, {256, 257}, {318, 319}, {401, 403}})},
      {SpvTranslatorFamily::ExtendedInstructions, expand({{12, 12}})},
      {SpvTranslatorFamily::Conversions,
       expand({{109, 115}, {117, 117}, {120, 122}, {4447, 4447}, {124, 124}})},
      {SpvTranslatorFamily::ImageReadsWritesAndQueries,
       expand({{60, 60}, {98, 99}, {103, 107}, {316, 316}, {320, 320}})},
      {SpvTranslatorFamily::ModuleTranslation, expand({{0, 0}, {246, 247}})},
  };
  return Families;
}

// Adding an opcode to the translator means adding it to its family's ranges here and raising the
// three totals at the end.
TEST(SpvTranslatorDispatch, OpcodesByFamily) {
  // Every row has its handler.
  size_t Total = 0;
  for (const auto &[Fam, Opcodes] : expectedByFamily()) {
    Total += Opcodes.size();
    for (uint32_t Opcode : Opcodes) {
      const SpvTranslatorRow *Row = findSpvTranslator(Opcode);
      // Stops the test when the row is absent, because the lines below read through the pointer.
      ASSERT_NE(Row, nullptr) << Opcode;
      EXPECT_EQ(Row->opcode, Opcode);
      EXPECT_TRUE(Row->family == Fam) << Opcode;
      EXPECT_NE(Row->handler, nullptr) << Opcode;
    }
  }
  // The three counts work together. The sets hold 244 opcodes, for example 68 for arithmetic and 3
  // for the module translation, and each was found in a row of its own; a table of 244 rows
  // therefore has no room for an opcode that is not listed.
  EXPECT_EQ(Total, 244u);
  EXPECT_EQ(getSpvTranslatorTable().size(), 244u);
  EXPECT_EQ(getSpvTranslatorDispatch().size(), 244u);
}

// Covers only part of the dispatch: opcodes 136 and 168, for instance, have no entry here, and
// only OpcodesByFamily checks their rows.
TEST(SpvTranslatorDispatch, HandlerNames) {
  const struct {
    const char *Handler; // of SpvToLlvmTranslator; empty: the module translation's own
    std::set<uint32_t> Opcodes;
  } ExpectedTranslators[] = {
      {"", {0, 246, 247}},
      {"translateBinaryOp",
       {128, 129, 130, 131, 132, 133, 134, 135, 137, 138, 164, 165, 166, 167, 197, 198, 199}},
      {"translateShift", {194, 195, 196}},
      {"translateCompare", expand({{170, 191}})},
      {"translateNegate", {126, 127}},
      {"translateIntegerDot", expand({{4450, 4455}})},
      {"translateAccessChain", {65, 66, 67, 70}},
      {"translateKill", {252, 4416}},
      {"translateViaBuiltin", expand({{84, 84},
                                      {101, 102},
                                      {116, 116},
                                      {140, 140},
                                      {143, 147},
                                      {156, 163},
                                      {207, 215},
                                      {218, 221},
                                      {5056, 5056}})},
      {"translateVote", {334, 335, 336, 4428, 4429, 4430}},
      {"translateGroupArithmetic", expand({{349, 364}})},
      {"translateRotate", {4431}},
      {"translateImageSample", expand({{87, 97}, {305, 308}, {313, 315}})},
      {"translateAtomic", expand({{227, 242}})},
      {"translatePtrDiff", {403}},
      {"translateExtInst", {12}},
      {"translateConversion", expand({{109, 115}, {117, 117}, {120, 122}, {4447, 4447}})},
      {"translateImageReadWrite", {98, 99, 320}},
      {"translateImageTexelPointer", {60}},
  };
  for (const auto &E : ExpectedTranslators) {
    // The table stores qualified names, so "translateShift" is compared as
    // "SpvToLlvmTranslator::translateShift". An entry without a name gets no class prefix either.
    const std::string Name =
        *E.Handler ? std::string("SpvToLlvmTranslator::") + E.Handler : std::string();
    for (uint32_t Opcode : E.Opcodes) {
      const SpvTranslatorRow *Row = findSpvTranslator(Opcode);
      ASSERT_NE(Row, nullptr) << Opcode;
      EXPECT_EQ(Row->handlerName, Name) << Opcode;
    }
  }
}

// Opcodes without a row must give null. 309 to 312 lie exactly between the ranges 305 to 308 and
// 313 to 315, and 317 between 316 and 318, so a range drawn too wide in the table shows up here.
TEST(SpvTranslatorDispatch, UntranslatableOpcodes) {
  // The sparse projective sampling forms, OpSpecConstantOp, OpNoLine, a
  // reserved number and the largest.
  for (uint32_t Opcode : {309u, 310u, 311u, 312u, 52u, 317u, 9u, 0xFFFFu})
    EXPECT_EQ(findSpvTranslator(Opcode), nullptr) << Opcode;
}

TEST(SpvTranslatorDispatch, UnbuiltHandlerIsAnInternalError) {
  // Every row of the table is bound: rows made here stand for one that is not.
  const struct {
    // Filled in the order opcode, handler name, family, handler; the null handler at the end is
    // what makes the row count as not built.
    SpvTranslatorRow Row;
    // The whole text is compared. The handler name appears in brackets after the opcode, and a row
    // without a name leaves the brackets out.
    const char *Message;
  } Cases[] = {
      {{87, "SpvToLlvmTranslator::translateImageSample", SpvTranslatorFamily::ImageSampling,
        nullptr},
       "Internal error: the SPIR-V translator cannot translate opcode 87 "
       "(SpvToLlvmTranslator::translateImageSample): its handler is not built."},
      {{0, "", SpvTranslatorFamily::ModuleTranslation, nullptr},
       "Internal error: the SPIR-V translator cannot translate opcode 0: its handler is not "
       "built."},
  };
  for (const auto &C : Cases) {
    // A new context and channel for each row, so the count of one error below is not raised by the
    // row before.
    llvm::LLVMContext Ctx;
    CompileErrorChannel Errors(Ctx);
    EXPECT_EQ(getBuiltSpvTranslator(C.Row, Ctx), nullptr);
    ASSERT_EQ(Errors.errors().size(), 1u);
    EXPECT_EQ(Errors.firstError(), C.Message);
  }
}

// Has the signature of a handler; the test compares only its address.
llvm::Value *translateNothing(SpvToLlvmTranslator &, SpvInstruction *) { return nullptr; }

TEST(SpvTranslatorDispatch, BuiltHandlerIsReturned) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  // The same opcode, name and family as the second failing row above, so the handler alone decides
  // between an error and a result.
  const SpvTranslatorRow Row{0, "", SpvTranslatorFamily::ModuleTranslation, &translateNothing};
  EXPECT_EQ(getBuiltSpvTranslator(Row, Ctx), &translateNothing);
  EXPECT_FALSE(Errors.hasErrors());
}

} // namespace
