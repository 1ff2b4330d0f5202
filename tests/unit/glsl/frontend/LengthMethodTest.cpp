// The length methods of arrays, vectors and matrices folded from calls
// made by hand, keeping an object with side effects.
#include "glsl/frontend/sema/BuiltInFolding.h"

#include "HandTreeFixture.h"

#include <cstdlib>

namespace pxc {
namespace {

class LengthMethodTest : public HandTreeFixture {
protected:
  // obj.length() for a record of method kind Kind and number Number.
  ParseTreeNode *call(ParseTreeNode *Object, uint32_t Number, uint32_t Kind) {
    ParseTreeNode *Call = ASTCreateNode(&Context, PNK_Call, nullptr);
    EXPECT_TRUE(ASTAddChild(Log.get(), Call, Object));
    Call->symbolId = constant(GTS_Int, {});
    Record = FunctionRecord{};
    Record.kind = SK_Function;
    Record.builtinNumber = Number;
    Record.methodKind = Kind;
    return Call;
  }
  int32_t value(ParseTreeNode *Call) {
    return int32_t(
        words(static_cast<FullySpecifiedType *>(SymTabGetData(Program, Call->symbolId)))[0]);
  }
  FunctionRecord Record{};
};

TEST_F(LengthMethodTest, ShapesAndSideEffects) {
  SymbolId Array = floats({1, 2, 3});
  auto *ArrayRecord = static_cast<FullySpecifiedType *>(SymTabGetData(Program, Array));
  int32_t Sizes[1] = {3};
  ArrayRecord->type.typeSpecifier = GTS_Float;
  ArrayRecord->type.arrayDimensionCount = 1;
  ArrayRecord->type.arraySizes = Sizes;
  ParseTreeNode *Call = call(node(PNK_Parenthesised, {Array}), 88, 0);
  Call->children[0]->symbolId = Array;
  ASSERT_TRUE(ASTFoldBuiltInCall(&Context, Call, &Record));
  EXPECT_EQ(value(Call), 3);
  EXPECT_EQ(Call->childCount, 0u);
  // An object that assigns, or calls a function, stays, under a group
  // beside the result.
  ParseTreeNode *Assign = node(PNK_Assign, {Array, Array});
  Assign->symbolId = Array;
  ParseTreeNode *Called = node(PNK_Call, {});
  Called->symbolId = Array;
  for (ParseTreeNode *Effect : {Assign, Called}) {
    uint32_t Operands = Effect->childCount;
    Call = call(Effect, 88, 0);
    ASSERT_TRUE(ASTFoldBuiltInCall(&Context, Call, &Record));
    EXPECT_EQ(value(Call), 3);
    ASSERT_EQ(Call->childCount, 1u);
    EXPECT_EQ(Call->children[0]->kind, uint32_t(PNK_FoldedGroup));
    ASSERT_EQ(Call->children[0]->childCount, 1u);
    EXPECT_EQ(Call->children[0]->children[0], Effect);
    // Kept whole, operands and all.
    EXPECT_EQ(Effect->childCount, Operands);
    EXPECT_EQ(Effect->parent, Call->children[0]);
  }
  ArrayRecord->type.arrayDimensionCount = 0;
  ArrayRecord->type.arraySizes = nullptr;
  // Vectors give their size, matrices their columns.
  SymbolId Vector = floats({1, 2, 3});
  ParseTreeNode *Object = node(PNK_Parenthesised, {Vector});
  Object->symbolId = Vector;
  Call = call(Object, 165, 1);
  ASSERT_TRUE(ASTFoldBuiltInCall(&Context, Call, &Record));
  EXPECT_EQ(value(Call), 3);
  SymbolId Matrix = floats({1, 2, 3, 4, 5, 6}, 34); // mat3x2
  Object = node(PNK_Parenthesised, {Matrix});
  Object->symbolId = Matrix;
  Call = call(Object, 166, 2);
  ASSERT_TRUE(ASTFoldBuiltInCall(&Context, Call, &Record));
  EXPECT_EQ(value(Call), 3);
  EXPECT_EQ(Log->internalErrors, 0u);
}

} // namespace
} // namespace pxc
