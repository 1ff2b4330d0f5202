// Constants of laid-out types from the front end's data words, and the
// words each type takes.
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

struct DataConstants : ::testing::Test {
  LLVMContext C;
  Type *F = Type::getFloatTy(C), *D = Type::getDoubleTy(C), *I32 = Type::getInt32Ty(C);
  Type *Pd = StructType::create(C, {I32}, "pd", true);
  Type *Dpd = StructType::create(C, {D}, "dpd", true);

  static uint32_t bits(float V) {
    uint32_t W;
    std::memcpy(&W, &V, 4);
    return W;
  }
  // The two words the front end keeps a double in.
  static void appendDouble(std::vector<uint32_t> &Words, double V) {
    uint32_t W[2];
    std::memcpy(W, &V, 8);
    Words.push_back(W[0]);
    Words.push_back(W[1]);
  }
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
  uint32_t Negative = uint32_t(-3);
  EXPECT_EQ(text(constantFromData(Type::getInt64Ty(C), &Negative, 0, false)), "i64 -3");
}

TEST_F(DataConstants, PaddingTakesNoData) {
  std::vector<uint32_t> Words = {bits(1.0f), bits(2.0f), bits(3.0f),
                                 bits(4.0f), bits(5.0f), bits(6.0f)};
  // std140 float[2]
  Type *Std140Array = ArrayType::get(StructType::get(C, {F, Pd, Pd, Pd}), 2);
  EXPECT_EQ(text(constantFromData(Std140Array, Words.data(), 0, false)),
            "[2 x { float, %pd, %pd, %pd }] [{ float, %pd, %pd, %pd } { float 1.000000e+00, %pd "
            "undef, %pd undef, %pd undef }, { float, %pd, %pd, %pd } { float 2.000000e+00, %pd "
            "undef, %pd undef, %pd undef }]");
  // "m3x2": three columns of vec2, words 0 to 5.
  Type *M3x2 = StructType::create(
      C, {ArrayType::get(StructType::get(C, ArrayRef<Type *>(FixedVectorType::get(F, 2))), 3)},
      "m3x2");
  Constant *M = constantFromData(M3x2, Words.data(), 0, false);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(text(M->getAggregateElement(0u)->getAggregateElement(2u)->getAggregateElement(0u)),
            "<2 x float> <float 5.000000e+00, float 6.000000e+00>");
  // { vec2, pd, pd, float } reads the float right after the vector.
  Type *Mixed = StructType::get(C, {FixedVectorType::get(F, 2), Pd, Pd, F});
  EXPECT_EQ(text(constantFromData(Mixed, Words.data(), 1, false)->getAggregateElement(3u)),
            "float 4.000000e+00");
  EXPECT_EQ(text(constantFromData(Type::getHalfTy(C), Words.data(), 1, false)), "half 0xH4000");
}

TEST_F(DataConstants, DoublesTakeTwoWords) {
  std::vector<uint32_t> Words = {bits(9.0f)};
  for (double V : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0})
    appendDouble(Words, V);
  // dvec3 at word 3: doubles 2, 3, 4.
  EXPECT_EQ(text(constantFromData(FixedVectorType::get(D, 3), Words.data(), 3, false)),
            "<3 x double> <double 2.000000e+00, double 3.000000e+00, double 4.000000e+00>");
  // dmat2x3: two columns of dvec3 with their padding, from word 1.
  Type *DM2x3 = StructType::create(
      C, {ArrayType::get(StructType::get(C, {FixedVectorType::get(D, 3), Dpd}), 2)}, "dm2x3");
  Constant *M = constantFromData(DM2x3, Words.data(), 1, false);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(text(M->getAggregateElement(0u)->getAggregateElement(1u)->getAggregateElement(0u)),
            "<3 x double> <double 4.000000e+00, double 5.000000e+00, double 6.000000e+00>");
  // A struct mixing float and double members.
  Type *Mixed = StructType::get(C, {F, D, Pd, D});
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
  uint32_t Word = 0;
  EXPECT_EQ(constantFromData(Type::getVoidTy(C), &Word, 0, false), nullptr);
  EXPECT_EQ(constantFromData(StructType::get(C, {I32, Type::getFP128Ty(C)}), &Word, 0, false),
            nullptr);
  EXPECT_EQ(constantFromData(F, nullptr, 0, false), nullptr);
  // A pointer reads its pointee from word 0.
  EXPECT_EQ(text(constantFromData(I32->getPointerTo(), &Word, 7, false)), "i32 0");
}

} // namespace
