// Operator folding on hand-made trees of constant operands: integer
// wrap-around and zero divisors, float and matrix arithmetic, comparisons,
// "?:" and "=".
#include "glsl/frontend/sema/ConstantFolding.h"

#include "HandTreeFixture.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace pxc {
namespace {

// Type codes of the square matrices, passed as the second argument of floats() so that the
// components are taken as a matrix in column order.
constexpr uint32_t kMat2 = 31, kMat3 = 35, kMat4 = 39;

// Tests build a node over constant symbols, fold it and read the type and value words from the
// resulting record. A null result means the folder declined, which some tests expect.
class ConstantFoldingTest : public HandTreeFixture {
protected:
  // Folds Kind over the operands; the folded constant's record or null.
  FullySpecifiedType *fold(ParseNodeKind Kind, std::vector<SymbolId> Operands) {
    ParseTreeNode *Node = node(Kind, Operands);
    SymbolId Id = 0;
    // A refusal returns before the node checks, so it raises no test failure by itself; the caller
    // decides whether null is right.
    if (!ASTFoldConstantExpression(&Context, Node, GP_High, &Id))
      return nullptr;
    // Folding rewrites the node in place: the operator becomes a leaf carrying the id of the
    // constant.
    EXPECT_EQ(Node->kind, uint32_t(PNK_Leaf));
    EXPECT_EQ(Node->symbolId, Id);
    return static_cast<FullySpecifiedType *>(SymTabGetData(Program, Id));
  }
};

TEST_F(ConstantFoldingTest, IntegerArithmeticWrapsAndDividesByZero) {
  // The quotient of Min and -1 would be 2147483648, one more than an int holds, so the expected
  // result wraps back to Min, and the remainder is 0.
  const int32_t Min = std::numeric_limits<int32_t>::min();
  struct Case {
    ParseNodeKind Kind;
    // Division truncates toward zero, so -7 / 2 is -3 with remainder -1. A zero divisor gives 0
    // and one warning. Shift counts use their low five bits: 33 acts as 1, 35 as 3, and -1 as 31,
    // which moves the 1 into the sign bit and gives Min.
    int32_t A, B, Expected;
    uint32_t Warnings;
  } Cases[] = {
      {PNK_Divide, Min, -1, Min, 0},
      {PNK_Modulo, 7, -1, 0, 0},
      {PNK_Modulo, Min, -1, 0, 0},
      {PNK_Modulo, -7, 2, -1, 0},
      {PNK_Divide, -7, 2, -3, 0},
      {PNK_Divide, 5, 0, 0, 1},
      {PNK_Modulo, 5, 0, 0, 1},
      {PNK_Add, std::numeric_limits<int32_t>::max(), 1, Min, 0},
      {PNK_Multiply, Min, -1, Min, 0},
      {PNK_Subtract, Min, 1, std::numeric_limits<int32_t>::max(), 0},
      {PNK_ShiftLeft, 1, 33, 2, 0},
      {PNK_ShiftRight, -8, 1, -4, 0},
      {PNK_ShiftRight, -8, 35, -1, 0},
      {PNK_ShiftLeft, 1, -1, Min, 0},
      {PNK_BitwiseXor, 6, 3, 5, 0},
  };
  for (const Case &C : Cases) {
    // The warning count keeps growing across the rows, so each row is judged by the difference.
    uint32_t Before = warnings();
    FullySpecifiedType *R = fold(C.Kind, {ints({C.A}), ints({C.B})});
    ASSERT_NE(R, nullptr) << C.Kind << " " << C.A << " " << C.B;
    EXPECT_EQ(R->type.typeSpecifier, uint32_t(GTS_Int));
    EXPECT_EQ(int32_t(words(R)[0]), C.Expected) << C.Kind << " " << C.A << " " << C.B;
    EXPECT_EQ(warnings() - Before, C.Warnings) << C.Kind << " " << C.A << " " << C.B;
  }
  // No row after 5 % 0 warns, so the message of that row is still the last one.
  EXPECT_EQ(lastMessage(), "WARNING: Warning: Operation mod zero detected!\n");
  // One warning per zero component.
  uint32_t Before = warnings();
  FullySpecifiedType *R = fold(PNK_Divide, {ints({4, 6}), ints({0, 0})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(warnings() - Before, 2u);
  EXPECT_EQ(lastMessage(), "WARNING: Warning: Dividing by Zero detected!\n");
  EXPECT_EQ(Log->internalErrors, 0u);
  EXPECT_EQ(Log->errors, 0u);
}

TEST_F(ConstantFoldingTest, UnsignedAndScalarWithVector) {
  // A uint shifted by 33 shifts by 1; logical shift right.
  FullySpecifiedType *R = fold(PNK_ShiftRight, {uints({0x80000000u}), uints({33})});
  ASSERT_NE(R, nullptr);
  // An arithmetic shift would have copied the top bit and given 0xc0000000.
  EXPECT_EQ(words(R)[0], 0x40000000u);
  // A shift has its left operand's type, whatever the count's signedness.
  struct Shift {
    ParseNodeKind Kind;
    // The left operand also decides whether the sign bit is copied: -8 shifted by a uint 1 gives
    // -4, which is 0xfffffffc, while the uint 0x80000000 shifted by an int 4 fills with zeros.
    SymbolId Value, Count;
    uint32_t Type, Expected;
  } Shifts[] = {
      {PNK_ShiftLeft, ints({1}), uints({2}), GTS_Int, 4},
      {PNK_ShiftRight, ints({-8}), uints({1}), GTS_Int, 0xfffffffcu},
      {PNK_ShiftRight, uints({0x80000000u}), ints({4}), GTS_Uint, 0x08000000u},
      {PNK_ShiftLeft, uints({3}), ints({1}), GTS_Uint, 6},
  };
  for (const Shift &S : Shifts) {
    R = fold(S.Kind, {S.Value, S.Count});
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->type.typeSpecifier, S.Type) << S.Expected;
    EXPECT_EQ(words(R)[0], S.Expected);
  }
  R = fold(PNK_ShiftLeft, {ints({1, 2}), uints({3})});
  ASSERT_NE(R, nullptr);
  // A vector's type code is the scalar's code plus the component count less one, so GTS_Int + 1
  // has two components.
  EXPECT_EQ(R->type.typeSpecifier, uint32_t(GTS_Int + 1));
  EXPECT_EQ(words(R), (std::vector<uint32_t>{8, 16}));
  R = fold(PNK_ShiftRight, {ints({-16, 16}), uints({2})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R), (std::vector<uint32_t>{0xfffffffcu, 4}));
  R = fold(PNK_ShiftRight, {uints({0x80000000u, 16}), ints({4})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->type.typeSpecifier, uint32_t(GTS_Uint + 1));
  EXPECT_EQ(words(R), (std::vector<uint32_t>{0x08000000u, 1}));
  // As signed values this would be -2 / 2 = -1, or 0xffffffff; the unsigned quotient is
  // 0x7fffffff.
  R = fold(PNK_Divide, {uints({0xfffffffeu}), uints({2})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R)[0], 0x7fffffffu);
  // The scalar applies to each component, keeping the order.
  R = fold(PNK_Multiply, {ints({2}), ints({1, 2, 3})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->type.typeSpecifier, uint32_t(GTS_Int + 2));
  EXPECT_EQ(words(R), (std::vector<uint32_t>{2, 4, 6}));
  // Subtraction shows a swapped operand order, which the product above cannot: 10 - 1 is 9, not
  // -9.
  R = fold(PNK_Subtract, {ints({10}), ints({1, 2, 3})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R), (std::vector<uint32_t>{9, 8, 7}));
  R = fold(PNK_Divide, {ints({8, 6}), ints({2})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R), (std::vector<uint32_t>{4, 3}));
  uint32_t Before = warnings();
  // The single zero divisor counts once for each of the two components it is applied to.
  R = fold(PNK_Modulo, {uints({8, 6}), uints({0})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(warnings() - Before, 2u);
  EXPECT_EQ(lastMessage(), "WARNING: Warning: Modulus by Zero detected!\n");
  R = fold(PNK_Multiply, {floats({2.0f}), floats({1, 2, 3, 4}, kMat2)});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{2, 4, 6, 8}));
}

TEST_F(ConstantFoldingTest, FloatsAndComparisons) {
  // No warning for a float zero divisor.
  uint32_t Before = warnings();
  // The quotient follows IEEE rules and becomes infinity, which is still a valid constant.
  FullySpecifiedType *R = fold(PNK_Divide, {floats({1.0f}), floats({0.0f})});
  ASSERT_NE(R, nullptr);
  EXPECT_TRUE(std::isinf(floatsOf(R)[0]));
  EXPECT_EQ(warnings(), Before);
  struct Case {
    ParseNodeKind Kind;
    // Vectors are compared as a whole and give one bool: {1, 2} and {1, 3} are unequal because one
    // component differs.
    std::vector<float> A, B;
    bool Expected;
  } Cases[] = {
      {PNK_Less, {1.0f}, {2.0f}, true},
      {PNK_Equal, {1.0f, 2.0f}, {1.0f, 2.0f}, true},
      {PNK_NotEqual, {1.0f, 2.0f}, {1.0f, 3.0f}, true},
      {PNK_NotEqual, {1.0f, 2.0f}, {1.0f, 2.0f}, false},
      // IEEE: -0 equals 0, NaN equals nothing.
      {PNK_Equal, {-0.0f}, {0.0f}, true},
      {PNK_Equal, {NAN}, {NAN}, false},
      {PNK_NotEqual, {NAN}, {NAN}, true},
  };
  for (const Case &C : Cases) {
    R = fold(C.Kind, {floats(C.A), floats(C.B)});
    ASSERT_NE(R, nullptr) << C.Kind;
    EXPECT_EQ(R->type.typeSpecifier, uint32_t(GTS_Bool));
    EXPECT_EQ(words(R)[0], C.Expected ? 1u : 0u) << C.Kind;
  }
  R = fold(PNK_Negate, {floats({1.5f, -2.0f})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{-1.5f, 2.0f}));
  // "%" of floats is no constant expression here.
  EXPECT_EQ(fold(PNK_Modulo, {floats({1.0f}), floats({2.0f})}), nullptr);
}

TEST_F(ConstantFoldingTest, MatrixProductsColumnMajor) {
  const uint32_t Mat2 = kMat2;
  SymbolId M = floats({1, 2, 3, 4}, Mat2); // columns (1, 2) and (3, 4)
  // The vector weights the columns: 1 * (1, 2) + 1 * (3, 4) = (4, 6).
  FullySpecifiedType *R = fold(PNK_Multiply, {M, floats({1, 1})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->type.typeSpecifier, uint32_t(GTS_Float + 1));
  EXPECT_EQ(floatsOf(R), (std::vector<float>{4, 6}));
  // A vector on the left is a row: dot products with the columns.
  R = fold(PNK_Multiply, {floats({1, 1}), M});
  ASSERT_NE(R, nullptr);
  // The first column gives 1 + 2 = 3 and the second 3 + 4 = 7.
  EXPECT_EQ(floatsOf(R), (std::vector<float>{3, 7}));
  // Each result column is M times a column of the right operand: (1, 2) gives (1 + 6, 2 + 8) = (7,
  // 10), and (3, 4) gives (3 + 12, 6 + 16) = (15, 22).
  R = fold(PNK_Multiply, {M, M});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->type.typeSpecifier, Mat2);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{7, 10, 15, 22}));
  const float Mat2Data[] = {1, 2, 3, 4};
  // With columns (1, 2) and (3, 4) the determinant is 1 * 4 - 3 * 2 = -2.
  EXPECT_EQ(ASTMatrixDeterminant(Mat2Data, Mat2), -2.0f);
  // Both larger matrices are triangular, so the determinant is the product of the diagonal: 2 * 3
  // * 4 here and 1 * 2 * 3 * 4 below. The entry off the diagonal must not change it.
  const float Mat3Data[] = {2, 0, 0, 0, 3, 0, 1, 0, 4};
  EXPECT_EQ(ASTMatrixDeterminant(Mat3Data, kMat3), 24.0f);
  const float Mat4Data[] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 5, 0, 0, 4};
  EXPECT_EQ(ASTMatrixDeterminant(Mat4Data, kMat4), 24.0f);
  // A type code that is no matrix, here a four-component vector, gives 0.
  EXPECT_EQ(ASTMatrixDeterminant(Mat2Data, GTS_Float + 3), 0.0f);
}

TEST_F(ConstantFoldingTest, StructEqualityByMember) {
  // struct { float a; int b; bool c; } with padding words between.
  StructMember Members[3] = {};
  const uint32_t Types[] = {GTS_Float, GTS_Int, GTS_Bool};
  char Names[3][2] = {"a", "b", "c"};
  for (uint32_t M = 0; M < 3; ++M) {
    Members[M].name = Names[M];
    // Members sit at bytes 0, 8 and 16 and take four bytes each, so every second word of the 24
    // bytes is padding.
    Members[M].byteOffset = M * 8;
    ASTInitFullySpecifiedType(&Members[M].type);
    Members[M].type.type.typeSpecifier = Types[M];
  }
  StructDefinition Definition = {};
  Definition.kind = 5;
  Definition.sizeInBytes = 24;
  Definition.memberCount = 3;
  Definition.members = Members;
  SymbolId StructId = 0;
  ASSERT_TRUE(AddStructSymbol(Data.state, Program, "S", &Definition, &StructId));
  auto Value = [&](float A, int32_t B, uint32_t C, uint32_t Padding) {
    SymbolId Id = constant(GTS_Struct, {f(A), Padding, uint32_t(B), Padding, C, Padding});
    // The struct id ties the value to its definition, which tells member words from padding; the
    // type code alone says only that it is a struct.
    static_cast<FullySpecifiedType *>(SymTabGetData(Program, Id))->type.structId = StructId;
    return Id;
  };
  struct Case {
    float A1, A2;
    uint32_t C1, C2, Padding2;
    bool Equal;
  } Cases[] = {
      {1.0f, 1.0f, 1, 1, 7, true},  // padding takes no part
      {0.0f, -0.0f, 1, 1, 0, true}, // IEEE: zero equals minus zero
      {NAN, NAN, 1, 1, 0, false},   // NaN equals nothing
      {1.0f, 1.0f, 1, 5, 0, true},  // bool by truth
      {1.0f, 2.0f, 0, 0, 0, false},
  };
  for (const Case &C : Cases) {
    // The int member is 3 on both sides, so only the float, the bool and the padding vary. The
    // left padding stays 0, and the 7 in the first row makes the padding differ.
    SymbolId L = Value(C.A1, 3, C.C1, 0), R = Value(C.A2, 3, C.C2, C.Padding2);
    FullySpecifiedType *Eq = fold(PNK_Equal, {L, R});
    // Inequality has to be the exact opposite of equality, also for NaN, where it is true.
    FullySpecifiedType *Ne = fold(PNK_NotEqual, {L, R});
    ASSERT_NE(Eq, nullptr);
    ASSERT_NE(Ne, nullptr);
    EXPECT_EQ(words(Eq)[0], C.Equal ? 1u : 0u) << C.A1 << " " << C.A2;
    EXPECT_EQ(words(Ne)[0], C.Equal ? 0u : 1u) << C.A1 << " " << C.A2;
  }
  EXPECT_EQ(Log->internalErrors, 0u);
}

TEST_F(ConstantFoldingTest, IndexesOfConstants) {
  // Indexing has its own entry point, so this helper stands in for fold(); null again means that
  // the index was not folded.
  auto Index = [&](SymbolId Value, int32_t At) -> FullySpecifiedType * {
    ParseTreeNode *Node = node(PNK_Index, {Value, ints({At})});
    SymbolId Id = 0;
    if (!ASTFoldConstantIndex(&Context, Node, &Id))
      return nullptr;
    EXPECT_EQ(Node->symbolId, Id);
    return static_cast<FullySpecifiedType *>(SymTabGetData(Program, Id));
  };
  SymbolId Array = floats({1, 2, 3});
  // The record of a plain three-component constant is edited in place into a float[3]; its value
  // words stay as they are.
  auto *ArrayRecord = static_cast<FullySpecifiedType *>(SymTabGetData(Program, Array));
  int32_t Sizes[1] = {3};
  ArrayRecord->type.typeSpecifier = GTS_Float;
  ArrayRecord->type.arrayDimensionCount = 1;
  ArrayRecord->type.arraySizes = Sizes;
  FullySpecifiedType *R = Index(Array, 1);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->type.typeSpecifier, uint32_t(GTS_Float));
  EXPECT_EQ(R->type.arrayDimensionCount, 0u);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{2}));
  // Valid indexes are 0 to 2. Anything outside is declined with null and, as the last check of the
  // test shows, without an internal error.
  EXPECT_EQ(Index(Array, 9), nullptr);
  EXPECT_EQ(Index(Array, -1), nullptr);
  // The symbol outlives this test body but Sizes does not, so the record must stop pointing at the
  // local array.
  ArrayRecord->type.arrayDimensionCount = 0;
  ArrayRecord->type.arraySizes = nullptr;
  R = Index(floats({1, 2, 3, 4}, kMat2), 1);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->type.typeSpecifier, uint32_t(GTS_Float + 1));
  // Indexing a matrix yields a whole column: index 1 takes the third and fourth components.
  EXPECT_EQ(floatsOf(R), (std::vector<float>{3, 4}));
  R = Index(ints({5, 6, 7}), 2);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R), (std::vector<uint32_t>{7}));
  // A scalar cannot be indexed, not even with 0.
  EXPECT_EQ(Index(ints({5}), 0), nullptr);
  EXPECT_EQ(Log->internalErrors, 0u);
}

TEST_F(ConstantFoldingTest, ConditionalAssignmentAndRefusals) {
  SymbolId A = ints({1}), B = ints({2});
  FullySpecifiedType *R = fold(PNK_Conditional, {constant(GTS_Bool, {1}), A, B});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R)[0], 1u);
  R = fold(PNK_Conditional, {constant(GTS_Bool, {0}), A, B});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R)[0], 2u);
  // "=" gives a const its value once.
  SymbolId Target = constant(GTS_Int, {});
  R = fold(PNK_Assign, {Target, ints({42})});
  ASSERT_NE(R, nullptr);
  // The folded constant is the target's own record, filled in place, rather than a new symbol.
  EXPECT_EQ(R, SymTabGetData(Program, Target));
  EXPECT_EQ(words(R)[0], 42u);
  // The target now holds 42, so a second assignment is refused and logged as an error.
  EXPECT_EQ(fold(PNK_Assign, {Target, ints({43})}), nullptr);
  // The search skips whatever precedes the message text. The constants 42 and 43 were made after
  // the target, so its number is two below the current count.
  EXPECT_EQ(lastMessage().substr(lastMessage().find("Assignment")),
            "Assignment to 'c" + std::to_string(Made - 2) + "' that is a literal constant.\n");
  EXPECT_EQ(Log->errors, 1u);
  // An operand without a value is not folded; a call never.
  EXPECT_EQ(fold(PNK_Add, {constant(GTS_Int, {}), A}), nullptr);
  // The call node is added by hand and the folder called directly, because fold() accepts only
  // symbol ids as operands.
  ParseTreeNode *WithCall = node(PNK_Add, {A});
  ASSERT_TRUE(ASTAddChild(Log.get(), WithCall, ASTCreateNode(&Context, PNK_Call, nullptr)));
  SymbolId Id = 0;
  EXPECT_FALSE(ASTFoldConstantExpression(&Context, WithCall, GP_High, &Id));
  // Declining to fold is an ordinary outcome and must not be logged as an internal error.
  EXPECT_EQ(Log->internalErrors, 0u);
}

} // namespace
} // namespace pxc
