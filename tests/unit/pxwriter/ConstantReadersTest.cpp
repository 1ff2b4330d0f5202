//===- ConstantReadersTest.cpp - Constants read as words and doubles ------===//

#include "builtins/math/ConstantFPAsDouble.h"
#include "passes/memory/ConstantWordValue.h"
#include "target/ZYTDataLayouts.h"

#include "ConstantFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::ConstantFixture;

namespace {

// Runs tables of constants through getConstantWordValue, which reads a constant as one 32-bit
// word, and getConstantFPAsDouble, which reads a floating-point scalar or splat as a double. Each
// row tells whether the read succeeds and what it gives; the output variable starts with a value
// that must survive a failed read. The second test then builds vectors by hand, because a packed
// splat is accepted while a vector that repeats one expression is refused.
TEST(ConstantWordValue, OneWordOrNone) {
  struct Row {
    const char *Constant;
    bool Ok;
    uint32_t Word;
  };
  // A 64-bit integer reads as a word only when its halves are equal: 21474836485 is 5 * 2^32 + 5
  // and gives 5, while the i64 5 has the halves 5 and 0 and is refused.
  const Row Rows[] = {
      {"i32 7", true, 7},
      {"i64 21474836485", true, 5}, // both halves 5
      {"i64 5", false, 0},
      {"i64 -1", true, 0xFFFFFFFF},
      {"i48 1", false, 0},
      {"i128 0", false, 0},
      {"i16 -1", true, 65535},
      {"i8 -128", true, 0x80},
      {"i1 true", true, 1},
      {"float 1.0", true, 0x3F800000},
      {"half 0xH3C00", true, 0x3C00},
      {"half 0xHFFFF", true, 0xFFFF},
      {"double 0.1", true, 0x3DCCCCCD}, // the float nearest to 0.1
      {"double 1.0", true, 0x3F800000},
      {"float undef", true, 0},
      {"double undef", true, 0},
      {"i32 undef", true, 0},
      {"<4 x i32> zeroinitializer", true, 0},
      {"{ i32, float } zeroinitializer", true, 0},
      {"<4 x i32> <i32 7, i32 undef, i32 7, i32 7>", true, 7},
      {"<4 x i32> <i32 undef, i32 undef, i32 undef, i32 undef>", true, 0},
      {"<2 x float> <float 1.0, float 2.0>", false, 0},
      {"<2 x float> <float 1.0, float undef>", false, 0}, // undef floats count
      {"<4 x i32> <i32 3, i32 3, i32 3, i32 3>", true, 3},
      {"<2 x i64> <i64 8589934594, i64 8589934594>", true, 2},
      {"[3 x i16] [i16 4, i16 4, i16 4]", true, 4},
      {"[2 x i16] [i16 4, i16 5]", false, 0},
      {"[2 x i32] [i32 1, i32 undef]", false, 0}, // an array of kind other than data
      {"{ i32 } { i32 1 }", false, 0},
      {"i32* null", false, 0},
      {"i64 ptrtoint (i32* @k2 to i64)", false, 0},
  };
  ConstantFixture F;
  for (const Row &R : Rows) {
    std::string Text = R.Constant;
    // The row that mentions @k2 needs that global to exist, so its definition is appended after
    // the text of @k.
    Constant *C = Text.find("@k2") == std::string::npos ? F.constant(Text)
                                                        : F.constant(Text + "\n@k2 = global i32 0");
    ASSERT_NE(C, nullptr) << R.Constant;
    uint32_t Word = 0xDEADBEEF;
    EXPECT_EQ(getConstantWordValue(C, Word), R.Ok) << R.Constant;
    EXPECT_EQ(Word, R.Ok ? R.Word : 0xDEADBEEF) << R.Constant;
  }
}

TEST(ConstantFPAsDouble, ScalarsAndElementwiseVectors) {
  struct Row {
    const char *Constant;
    bool Ok;
    double Value;
  };
  const Row Rows[] = {
      {"float 0x3FB99999A0000000", true, 0.10000000149011612}, // the float 0.1
      {"half 0xH3E00", true, 1.5},
      {"double 0.1", true, 0.1},
      {"double -0.0", true, -0.0},
      {"<2 x double> <double 2.0, double undef>", false, 0},
      {"<2 x float> <float 2.0, float 2.0>", true, 2.0}, // a packed splat
      {"<2 x double> <double -0.5, double -0.5>", true, -0.5},
      {"<2 x double> <double 1.0, double 2.0>", false, 0}, // packed, no splat
      {"<2 x double> zeroinitializer", false, 0},
      {"double undef", false, 0},
      {"i32 1", false, 0},
  };
  ConstantFixture F;
  for (const Row &R : Rows) {
    Constant *C = F.constant(R.Constant);
    ASSERT_NE(C, nullptr) << R.Constant;
    // No row expects 42, so a value left over from the start cannot pass for a result.
    double Out = 42;
    EXPECT_EQ(getConstantFPAsDouble(C, Out), R.Ok) << R.Constant;
    EXPECT_EQ(Out, R.Ok ? R.Value : 42) << R.Constant;
  }

  // Vectors of plain scalars are packed data vectors; element-by-element
  // vectors hold something else, here an expression.
  LLVMContext Ctx;
  Type *FloatTy = Type::getFloatTy(Ctx);
  Type *Int32Ty = Type::getInt32Ty(Ctx);
  // Declared after Ctx so that the module is destroyed first; it must not outlive its context. The
  // module also owns G.
  Module M("m", Ctx);
  auto *G = new GlobalVariable(M, Int32Ty, false, GlobalValue::ExternalLinkage, nullptr, "g");
  Constant *Two = ConstantFP::get(FloatTy, 2.0);
  // The address of G is not known here, so the cast stays an expression, and a vector holding it
  // cannot be packed as data.
  Constant *Expr = ConstantExpr::getBitCast(ConstantExpr::getPtrToInt(G, Int32Ty), FloatTy);
  double Out = 0;
  EXPECT_TRUE(isa<ConstantDataVector>(ConstantVector::get({Two, Two, Two})));
  Constant *Mixed = ConstantVector::get({Two, Expr});
  ASSERT_TRUE(isa<ConstantVector>(Mixed));
  EXPECT_FALSE(getConstantFPAsDouble(Mixed, Out)) << "elements differ";
  Constant *Same = ConstantVector::get({Expr, Expr});
  ASSERT_TRUE(isa<ConstantVector>(Same));
  EXPECT_FALSE(getConstantFPAsDouble(Same, Out)) << "an expression is no scalar";
  // Out still holds its first value, so neither refused vector wrote to it.
  EXPECT_EQ(Out, 0);
}

} // namespace
