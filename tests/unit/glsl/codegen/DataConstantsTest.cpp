// Constants of laid-out types from the front end's data words, and the
// words each type takes.
#include "TypeFixture.h"

#include "glsl/codegen/DataConstants.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Gives each test its own LLVMContext with the scalar types and two packed padding structs, from
// which the tests assemble laid-out types by hand. A test passes such a type with a word array and
// a first word index to constantFromData, then compares the printed constant, or an element of it,
// with the expected IR. The fresh context keeps type names free of numeric suffixes, which the
// expected texts rely on.
struct DataConstants : ::testing::Test {
  LLVMContext C;
  // C has to be declared first: members initialise in declaration order, and the type initialisers
  // here and below read it.
  Type *F = Type::getFloatTy(C), *D = Type::getDoubleTy(C), *I32 = Type::getInt32Ty(C);
  // StructType::create makes a distinct type on each call, so the tests share this one pointer
  // wherever a layout needs padding.
  Type *Pd = StructType::create(C, {I32}, "pd", true);
  Type *Dpd = StructType::create(C, {D}, "dpd", true);

  // Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000, not 1.
  static uint32_t bits(float V) {
    uint32_t W;
    std::memcpy(&W, &V, 4);
    return W;
  }
  // The two words the front end keeps a double in.
  static void appendDouble(std::vector<uint32_t> &Words, double V) {
    // The halves keep the host's memory order. On a little-endian host 1.0 (0x3FF0000000000000)
    // gives the words 0 and 0x3FF00000, low half first.
    uint32_t W[2];
    std::memcpy(W, &V, 8);
    Words.push_back(W[0]);
    Words.push_back(W[1]);
  }
  // Prints type and value together, so a comparison also catches a wrong type. A null constant
  // turns into a text of its own and shows up as a mismatch instead of a crash.
  std::string text(Constant *K) {
    if (!K)
      return "<null>";
    std::string S;
    raw_string_ostream OS(S);
    K->print(OS);
    return OS.str();
  }
};

TEST_F(DataConstants, BooleansAndIntegers) {
  std::vector<uint32_t> Words = {0, 5, 1};
  struct Row {
    Type *type;
    // Whether a nonzero word means true: the word 5 then gives i32 -1 or i1 true instead of i32 5.
    bool asBool;
    const char *expected;
  } Rows[] = {
      {FixedVectorType::get(I32, 3), true, "<3 x i32> <i32 0, i32 -1, i32 -1>"},
      {FixedVectorType::get(I32, 3), false, "<3 x i32> <i32 0, i32 5, i32 1>"},
      {FixedVectorType::get(Type::getInt1Ty(C), 3), true, "<3 x i1> <i1 false, i1 true, i1 true>"},
      {Type::getInt64Ty(C), true, "i64 0"},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(text(constantFromData(R.type, Words.data(), 0, R.asBool)), R.expected);
  // A 64-bit integer takes one data word and sign-extends it: 0xFFFFFFFD becomes -3, not
  // 4294967293.
  uint32_t Negative = uint32_t(-3);
  EXPECT_EQ(text(constantFromData(Type::getInt64Ty(C), &Negative, 0, false)), "i64 -3");
}

TEST_F(DataConstants, PaddingTakesNoData) {
  // Each word holds its own index plus one, so an expected value tells which word was read.
  std::vector<uint32_t> Words = {bits(1.0f), bits(2.0f), bits(3.0f),
                                 bits(4.0f), bits(5.0f), bits(6.0f)};
  // std140 float[2]
  Type *Std140Array = ArrayType::get(StructType::get(C, {F, Pd, Pd, Pd}), 2);
  // Each element spans four 32-bit fields but takes one word, so the second element reads word 1
  // (2.0). Were padding counted, it would read word 4 (5.0). The padding itself comes out undef.
  EXPECT_EQ(text(constantFromData(Std140Array, Words.data(), 0, false)),
            "[2 x { float, %pd, %pd, %pd }] [{ float, %pd, %pd, %pd } { float 1.000000e+00, %pd "
            "undef, %pd undef, %pd undef }, { float, %pd, %pd, %pd } { float 2.000000e+00, %pd "
            "undef, %pd undef, %pd undef }]");
  // "m3x2": three columns of vec2, words 0 to 5.
  Type *M3x2 = StructType::create(
      C, {ArrayType::get(StructType::get(C, ArrayRef<Type *>(FixedVectorType::get(F, 2))), 3)},
      "m3x2");
  Constant *M = constantFromData(M3x2, Words.data(), 0, false);
  // Stops here on a null result, because the next check dereferences M.
  ASSERT_NE(M, nullptr);
  // The path goes through the matrix struct to its array, then to the third column's wrapper, then
  // to the vector inside it. Two columns of two words come first, so this one reads words 4 and 5.
  EXPECT_EQ(text(M->getAggregateElement(0u)->getAggregateElement(2u)->getAggregateElement(0u)),
            "<2 x float> <float 5.000000e+00, float 6.000000e+00>");
  // { vec2, pd, pd, float } reads the float right after the vector.
  Type *Mixed = StructType::get(C, {FixedVectorType::get(F, 2), Pd, Pd, F});
  // From word 1 the vector takes words 1 and 2, and the float takes word 3 (4.0). Element index 3
  // does count the two paddings, while the word position does not.
  EXPECT_EQ(text(constantFromData(Mixed, Words.data(), 1, false)->getAggregateElement(3u)),
            "float 4.000000e+00");
  // The word holds a 32-bit float that is converted to half: word 1 is 2.0f, which is 0x4000 as a
  // half. Its low 16 bits alone would give 0.
  EXPECT_EQ(text(constantFromData(Type::getHalfTy(C), Words.data(), 1, false)), "half 0xH4000");
}

TEST_F(DataConstants, DoublesTakeTwoWords) {
  // The leading float puts the doubles at odd word indices, double n at words 2n-1 and 2n, so a
  // reader that rounded up to an even word would fail.
  std::vector<uint32_t> Words = {bits(9.0f)};
  for (double V : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0})
    appendDouble(Words, V);
  // dvec3 at word 3: doubles 2, 3, 4.
  EXPECT_EQ(text(constantFromData(FixedVectorType::get(D, 3), Words.data(), 3, false)),
            "<3 x double> <double 2.000000e+00, double 3.000000e+00, double 4.000000e+00>");
  // dmat2x3: two columns of dvec3 with their padding, from word 1.
  Type *DM2x3 = StructType::create(
      C, {ArrayType::get(StructType::get(C, {FixedVectorType::get(D, 3), Dpd}), 2)}, "dm2x3");
  // The first column takes words 1 to 6 and its padding none, so the second starts at word 7 with
  // 4.0. Two words spent on the padding would make it start at 5.0.
  Constant *M = constantFromData(DM2x3, Words.data(), 1, false);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(text(M->getAggregateElement(0u)->getAggregateElement(1u)->getAggregateElement(0u)),
            "<3 x double> <double 4.000000e+00, double 5.000000e+00, double 6.000000e+00>");
  // A struct mixing float and double members.
  Type *Mixed = StructType::get(C, {F, D, Pd, D});
  // The float takes word 0, the first double words 1 and 2, the padding nothing, and the last
  // double words 3 and 4.
  Constant *K = constantFromData(Mixed, Words.data(), 0, false);
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(text(K->getAggregateElement(0u)), "float 9.000000e+00");
  EXPECT_EQ(text(K->getAggregateElement(1u)), "double 1.000000e+00");
  EXPECT_EQ(text(K->getAggregateElement(3u)), "double 2.000000e+00");
}

TEST_F(DataConstants, WordCounts) {
  Type *M3x3 = StructType::create(
      C, {ArrayType::get(StructType::get(C, {FixedVectorType::get(F, 3), Pd}), 3)}, "m3x3");
  Type *DM2x2 = StructType::create(
      C, {ArrayType::get(StructType::get(C, ArrayRef<Type *>(FixedVectorType::get(D, 2))), 2)},
      "dm2x2");
  struct Row {
    Type *type;
    // Data words, not bytes of the layout: padding inside a struct adds nothing, so m3x3 takes 3 *
    // 3 = 9 and dm2x2 takes 2 * 2 * 2 = 8. A padding type asked about on its own still counts as
    // its scalar, 1 or 2.
    uint32_t words;
  } Rows[] = {
      {F, 1},
      {D, 2},
      {I32, 1},
      {FixedVectorType::get(F, 4), 4},
      {FixedVectorType::get(D, 4), 8},
      {StructType::get(C, {F, Pd, Pd, Pd}), 1},
      {ArrayType::get(StructType::get(C, {F, Pd, Pd, Pd}), 3), 3},
      {M3x3, 9},
      {DM2x2, 8},
      {Pd, 1},
      {Dpd, 2},
      {StructType::get(C), 0},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(dataWordCount(R.type), R.words);
}

TEST_F(DataConstants, KindsGLSLDataNeverHasGiveNull) {
  // One word is enough for the whole test. The pointer case passes first word 7, which would lie
  // past this variable if the index were used.
  uint32_t Word = 0;
  EXPECT_EQ(constantFromData(Type::getVoidTy(C), &Word, 0, false), nullptr);
  // One element of an unsupported kind makes the whole struct null, although the i32 before it
  // could be read.
  EXPECT_EQ(constantFromData(StructType::get(C, {I32, Type::getFP128Ty(C)}), &Word, 0, false),
            nullptr);
  EXPECT_EQ(constantFromData(F, nullptr, 0, false), nullptr);
  // A pointer reads its pointee from word 0.
  EXPECT_EQ(text(constantFromData(I32->getPointerTo(), &Word, 7, false)), "i32 0");
}

// Struct constants through the translation of their GLSL struct, whose
// element order may differ from the members' declaration order that the
// data words keep.
class StructDataConstants : public pxc::test::TypeFixture {
protected:
  static uint32_t bits(float V) {
    uint32_t W;
    std::memcpy(&W, &V, 4);
    return W;
  }
  std::string text(Constant *K) {
    if (!K)
      return "<null>";
    std::string S;
    raw_string_ostream OS(S);
    K->print(OS);
    return OS.str();
  }
  // Member J of the constant K of struct StructId.
  std::string member(Constant *K, SymbolId StructId, uint32_t J) {
    if (!K)
      return "<null>";
    // Maps the declared position to the element position in the translated type. Using J directly
    // would pick another member, or padding, once the struct is reordered.
    uint32_t E = translator->getMemberElementIndex(K->getType(), StructId, J);
    return E == NoStructElement ? "<no element>" : text(K->getAggregateElement(E));
  }
};

TEST_F(StructDataConstants, MembersReadTheirWordsInDeclarationOrder) {
  // struct S { float a; int i; vec3 v; bool b; vec2 w; }: a plain struct,
  // which the translation reorders.
  SymbolId S = structDefinition("S", {record(GTS_Float), record(GTS_Int), record(ty::Vec3),
                                      record(GTS_Bool), record(ty::Vec2)});
  // struct N { vec2 p; S s; int k; }
  SymbolId N = structDefinition(
      "N", {record(ty::Vec2), record(GTS_Struct, GSQ_None, {}, {}, S), record(GTS_Int)});
  // In declaration order a is word 0, i word 1, v words 2 to 4, b word 5 and w words 6 and 7.
  std::vector<uint32_t> SWords = {bits(1.5f), 7, bits(3.0f), bits(4.0f),
                                  bits(5.0f), 1, bits(6.0f), bits(7.0f)};
  FullySpecifiedType Single = record(GTS_Struct, GSQ_Const, {}, {}, S);
  Type *T = translate(Single);
  ASSERT_NE(T, nullptr);
  // The test proves something only if, for at least one member, the lookup that knows S gives a
  // different element than the one that sees just the LLVM type. Otherwise a reader ignoring S
  // could pass too.
  bool Reordered = false;
  for (uint32_t J = 0; J < 5; ++J)
    Reordered |= translator->findStructElement(cast<StructType>(T), J) !=
                 translator->getMemberElementIndex(T, S, J);
  ASSERT_TRUE(Reordered) << body(T) << ": the shape no longer shows the fault";

  // The boolean flag is false here, yet b must still come out as -1: its declared type in S
  // decides, not the flag.
  Constant *K = constantFromData(T, SWords.data(), 0, false, *translator, S);
  const char *Expected[] = {
      "float 1.500000e+00",
      "i32 7",
      "<3 x float> <float 3.000000e+00, float 4.000000e+00, float 5.000000e+00>",
      "i32 -1", // a boolean member reads as a boolean
      "<2 x float> <float 6.000000e+00, float 7.000000e+00>",
  };
  for (uint32_t J = 0; J < 5; ++J)
    EXPECT_EQ(member(K, S, J), Expected[J]) << "member " << J;

  // S[2]: the second element's data follows the first's eight words.
  std::vector<uint32_t> Pair = SWords;
  // These become words 8 to 15, so the second element's i is word 9 and its b is word 13. Their
  // values differ from the first element's, which exposes a reader that starts again at word 0.
  for (uint32_t W :
       {bits(-1.0f), 9u, bits(1.0f), bits(2.0f), bits(3.0f), 0u, bits(8.0f), bits(9.0f)})
    Pair.push_back(W);
  FullySpecifiedType Array = record(GTS_Struct, GSQ_Const, {2}, {}, S);
  Type *AT = translate(Array);
  Constant *KA = constantFromData(AT, Pair.data(), 0, false, *translator, S);
  ASSERT_NE(KA, nullptr);
  Constant *Second = KA->getAggregateElement(1u);
  // member() looks elements up by the constant's own type, so it needs the struct S itself and not
  // a struct around it.
  if (Second && Second->getType() != T)
    Second = Second->getAggregateElement(0u); // the element's wrapper
  EXPECT_EQ(member(Second, S, 0), "float -1.000000e+00");
  EXPECT_EQ(member(Second, S, 1), "i32 9");
  EXPECT_EQ(member(Second, S, 3), "i32 0");
  EXPECT_EQ(member(Second, S, 4), "<2 x float> <float 8.000000e+00, float 9.000000e+00>");

  // N: the nested S reads its own words in its own order after p.
  std::vector<uint32_t> NWords = {bits(0.5f), bits(0.25f)};
  NWords.insert(NWords.end(), SWords.begin(), SWords.end());
  NWords.push_back(42);
  FullySpecifiedType Outer = record(GTS_Struct, GSQ_Const, {}, {}, N);
  Type *NT = translate(Outer);
  Constant *KN = constantFromData(NT, NWords.data(), 0, false, *translator, N);
  EXPECT_EQ(member(KN, N, 0), "<2 x float> <float 5.000000e-01, float 2.500000e-01>");
  // p takes words 0 and 1 and the nested S words 2 to 9, which leaves word 10 for k. A wrong word
  // count for S would show here.
  EXPECT_EQ(member(KN, N, 2), "i32 42");
  uint32_t Inner = translator->getMemberElementIndex(NT, N, 1);
  ASSERT_NE(Inner, NoStructElement);
  // A null KN is passed on as null, so that member() reports it as a mismatch for each nested
  // member.
  Constant *KS = KN ? KN->getAggregateElement(Inner) : nullptr;
  for (uint32_t J = 0; J < 5; ++J)
    EXPECT_EQ(member(KS, S, J), Expected[J]) << "nested member " << J;
}

} // namespace
