//===- GLSLProgramAssemblyPartsTest.cpp - Parts of the program assembly --===//
//
// The instruction array with the driver's code spliced in, the component
// masks per type and the special-symbol record.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/ComponentMasks.h"
#include "api/glsl/InstructionArrayAssembly.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace pxc;

// Named: unity builds compile the test files of this folder together.
namespace assembly_parts_test {

// Records told apart by their auxiliary word; labels as "op:label".
std::string describe(const PolyvexInst &I) {
  // The cast to int32_t prints high label numbers as small negatives, so main's label 0xFFFFFFFF
  // reads "145:-1".
  if (I.src[0].regKind == 9)
    return std::to_string(I.opcode) + ":" + std::to_string(int32_t(I.src[0].regNumber));
  return std::to_string(I.opcode) + "/" + std::to_string(I.auxiliaryWord);
}

std::vector<PolyvexInst> list(std::initializer_list<std::pair<uint32_t, uint32_t>> Records) {
  std::vector<PolyvexInst> L;
  for (auto [Opcode, Tag] : Records) {
    L.emplace_back();
    L.back().opcode = Opcode;
    L.back().auxiliaryWord = Tag;
  }
  // The links are set only once the vector has stopped growing: emplace_back may move the records
  // and would leave earlier pointers dangling.
  for (size_t I = 0; I != L.size(); ++I) {
    L[I].next = I + 1 != L.size() ? &L[I + 1] : nullptr;
    L[I].prev = I ? &L[I - 1] : nullptr;
  }
  // Returning the local hands over its heap buffer, so the links stay valid. A copy of the vector
  // would still point into the records of the original.
  return L;
}

// The kernel: a helper's record, main's label, two body records, return.
std::vector<PolyvexInst> kernel() {
  std::vector<PolyvexInst> K = list({{190, 1}, {145, 0}, {190, 2}, {190, 3}, {140, 4}});
  // Record 1 becomes main's label. With a record ahead of it, a splice at the array's start gives
  // a different walk from one after the label.
  K[1].src[0].regKind = 9;
  K[1].src[0].regNumber = 0xFFFFFFFFu;
  return K;
}

// Walks from the first record, checking the back links on the way.
std::vector<std::string> walk(const PolyvexInst *First) {
  std::vector<std::string> Seen;
  // The limit of 64 ends the walk if the links form a cycle, so a bad splice fails the comparison
  // instead of hanging.
  for (const PolyvexInst *I = First; I && Seen.size() < 64; I = I->next) {
    if (I->next) {
      EXPECT_EQ(I->next->prev, I) << Seen.size();
    }
    Seen.push_back(describe(*I));
  }
  return Seen;
}

// Each row assembles the same kernel with another driver part and compares the walk, the count and
// the last record. The count covers the kernel, the prologue or first epilogue list, and the added
// call and label, but not the second list: the epilogue row expects 5 + 1 + 1 + 1 = 8 although the
// walk meets 10 records.
TEST(InstructionArrayAssembly, DriverCodeIsSplicedAfterMainsLabel) {
  std::vector<PolyvexInst> Kernel = kernel();
  std::vector<PolyvexInst> Prologue = list({{190, 10}, {190, 11}});
  std::vector<PolyvexInst> First = list({{190, 20}});
  std::vector<PolyvexInst> Second = list({{190, 30}, {140, 31}});
  struct Row {
    const char *Name;
    DriverCode Driver;
    std::vector<std::string> Expected;
    uint32_t Count;
    std::string Last;
  };
  const Row Rows[] = {
      {"no driver code", {}, {"190/1", "145:-1", "190/2", "190/3", "140/4"}, 5, "140/4"},
      {"a vertex prologue",
       {Prologue.data(), false, nullptr, nullptr},
       {"190/1", "145:-1", "190/10", "190/11", "190/2", "190/3", "140/4"},
       7,
       "140/4"},
      {"a fragment epilogue",
       {nullptr, true, First.data(), Second.data()},
       {"190/1", "145:-1", "190/20", "190/2", "190/3", "139:-2", "140/4", "145:-2", "190/30",
        "140/31"},
       8,
       "140/31"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    AssembledInstructions Out;
    ASSERT_EQ(AssembleInstructionArray(Kernel.data(), uint32_t(Kernel.size()), R.Driver, Out),
              AssemblyStatus::Done);
    EXPECT_EQ(Out.count, R.Count);
    EXPECT_EQ(walk(Out.records), R.Expected);
    ASSERT_NE(Out.last, nullptr);
    EXPECT_EQ(describe(*Out.last), R.Last);
    EXPECT_EQ(Out.records[0].prev, nullptr);
    // The caller owns the assembled array and releases it with free, not delete.
    free(Out.records);
  }
  // The rows share this kernel, so the splice has to work on copies. Had it linked driver code
  // into these records, the walk would find more than 5.
  EXPECT_EQ(walk(Kernel.data()).size(), 5u) << "the kernel's records stay as they were";
}

// Functions written after main keep their records; the epilogue's call
// goes before main's return, wherever main stands.
TEST(InstructionArrayAssembly, TheCallGoesBeforeMainsReturnAndLaterFunctionsStay) {
  std::vector<PolyvexInst> Kernel =
      list({{145, 0}, {190, 2}, {140, 3}, {145, 0}, {190, 4}, {140, 5}});
  // Records 0 to 2 are main and 3 to 5 a later function with label 7. Only the label number tells
  // the two apart.
  Kernel[0].src[0].regKind = Kernel[3].src[0].regKind = 9;
  Kernel[0].src[0].regNumber = 0xFFFFFFFFu;
  Kernel[3].src[0].regNumber = 7;
  std::vector<PolyvexInst> First = list({{190, 20}});
  std::vector<PolyvexInst> Second = list({{140, 31}});
  struct Row {
    const char *Name;
    // One past the position of main's return: 3 puts the call before record 2, just as the
    // kernel's size of 5 in the test above puts it before record 4. 0xFFFFFFFF means that there is
    // no such position.
    uint32_t ReturnIndex;
    std::vector<std::string> Expected;
  };
  const Row Rows[] = {
      {"main's return at 2",
       3,
       {"145:-1", "190/20", "190/2", "139:-2", "140/3", "145:7", "190/4", "140/5", "145:-2",
        "140/31"}},
      {"no single return: the call before the last record",
       0xFFFFFFFFu,
       {"145:-1", "190/20", "190/2", "140/3", "145:7", "190/4", "139:-2", "140/5", "145:-2",
        "140/31"}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    AssembledInstructions Out;
    ASSERT_EQ(AssembleInstructionArray(Kernel.data(), R.ReturnIndex,
                                       {nullptr, true, First.data(), Second.data()}, Out),
              AssemblyStatus::Done);
    EXPECT_EQ(walk(Out.records), R.Expected);
    // Six kernel records, one from the first list, the call and the epilogue's label make 9.
    // Moving the call does not change the sum, so both rows share it.
    EXPECT_EQ(Out.count, 9u);
    free(Out.records);
  }
}

// No record here has opcode 145 with a label operand, so there is no place to splice at, even
// without driver code. The output's records stay null and nothing has to be freed.
TEST(InstructionArrayAssembly, AKernelWithoutMainsLabelIsRefused) {
  std::vector<PolyvexInst> Kernel = list({{190, 1}, {190, 2}, {140, 3}});
  AssembledInstructions Out;
  EXPECT_EQ(AssembleInstructionArray(Kernel.data(), 3, DriverCode(), Out),
            AssemblyStatus::NoMainLabel);
  EXPECT_EQ(Out.records, nullptr);
}

// A mask has one bit per 32-bit word, and each column starts on a four-bit boundary. mat2 sets two
// bits in each of two groups, 0x33. A double takes two bits, so a dvec3 column fills six (0x3f)
// and the next column starts eight bits on: dmat2x3 is 0x3f3f. dmat4 uses all 32 bits. Structures
// and opaque types count as one word, void and the invalid type as none.
TEST(ComponentMasks, PerTypeSpecifier) {
  const ComponentMaskTable Table = buildComponentMaskTable();
  struct Row {
    uint32_t Type, Mask;
  };
  const Row Rows[] = {
      {GTS_Invalid, 0},        {GTS_Void, 0},
      {GTS_Float, 0x1},        {GTS_Vec4, 0xf},
      {8 /*vec3*/, 0x7},       {GTS_Int, 0x1},
      {17 /*uvec4*/, 0xf},     {20 /*bvec3*/, 0x7},
      {GTS_Double, 0x3},       {4 /*dvec3*/, 0x3f},
      {31 /*mat2*/, 0x33},     {35 /*mat3*/, 0x777},
      {39 /*mat4*/, 0xffff},   {GTS_Mat2x3, 0x77},
      {33 /*mat2x4*/, 0xff},   {38 /*mat4x3*/, 0x7777},
      {22 /*dmat2*/, 0xff},    {23 /*dmat2x3*/, 0x3f3f},
      {25 /*dmat3x2*/, 0xfff}, {30 /*dmat4*/, 0xffffffff},
      {41 /*sampler2D*/, 0x1}, {GTS_Struct, 0x1},
      {GTS_AtomicUint, 0x1},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Table[R.Type], R.Mask) << TypeKeyword(R.Type);
}

// Word 0 is kept only when it is 1 or 2, and word 2 only along with it. Word 1 is cleared and word
// 3 passes through in every row: {3, 9, 7, 8} becomes {0, 0, 0, 8}.
TEST(SpecialSymbols, RecordIsNormalised) {
  struct Row {
    uint32_t In[4], Out[4];
  };
  const Row Rows[] = {
      {{1, 9, 7, 8}, {1, 0, 7, 8}},
      {{2, 9, 7, 8}, {2, 0, 7, 8}},
      {{0, 9, 7, 8}, {0, 0, 0, 8}},
      {{3, 9, 7, 8}, {0, 0, 0, 8}},
  };
  for (const Row &R : Rows) {
    GLSLSpecialSymbolRecord Record = {};
    for (unsigned W = 0; W != 4; ++W)
      Record.words[W] = R.In[W];
    const GLSLSpecialSymbolRecord Out = normaliseSpecialSymbols(Record);
    for (unsigned W = 0; W != 4; ++W)
      EXPECT_EQ(Out.words[W], R.Out[W]) << R.In[0] << " word " << W;
  }
}

} // namespace assembly_parts_test
