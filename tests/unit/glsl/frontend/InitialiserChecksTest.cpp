// Initialiser bookkeeping of declarations: a second different initialiser,
// constant global initialisers, and unsized arrays sized by their
// initialisers.
#include "glsl/frontend/sema/InitialiserChecks.h"

#include "HandTreeFixture.h"

namespace pxc {
namespace {

// Adds variables to the fixture's constants. Tests pair a variable with an initialiser under a
// PNK_Assign node, run the check, then look at both the result and the records it changed.
class InitialiserChecksTest : public HandTreeFixture {
protected:
  // Returns the record in the table itself, not a copy, so a test can edit a symbol and see what a
  // check wrote to it.
  FullySpecifiedType &record(SymbolId Id) {
    return *static_cast<FullySpecifiedType *>(SymTabGetData(Program, Id));
  }
  // A variable of Type and storage, optionally an array with Sizes.
  SymbolId variable(uint32_t Storage, std::vector<int32_t> Sizes = {}) {
    // Starts as a const float without a value; the storage is then overwritten. As an initialiser
    // it is therefore never a literal, unlike what floats() makes.
    SymbolId Id = constant(GTS_Float, {});
    FullySpecifiedType &R = record(Id);
    R.type.storageQualifier = Storage;
    if (!Sizes.empty()) {
      R.type.arrayDimensionCount = uint32_t(Sizes.size());
      R.type.arraySizes = static_cast<int32_t *>(std::calloc(Sizes.size(), sizeof(int32_t)));
      for (size_t D = 0; D < Sizes.size(); ++D)
        R.type.arraySizes[D] = Sizes[D];
      bool Unsized = false;
      // One negative size is enough to make the whole array unsized: {-1, 2} is AK_Unsized and {4,
      // 2} is AK_Sized.
      for (int32_t S : Sizes)
        Unsized = Unsized || S < 0;
      R.arrayKind = Unsized ? AK_Unsized : AK_Sized;
    }
    return Id;
  }
};

TEST_F(InitialiserChecksTest, GlobalsAndRedefinition) {
  Data.languageProfile = 1; // ES 300: global initialisers must be constant
  Context.languageVersion = 300;
  SymbolId Plain = variable(GSQ_None), Const = variable(GSQ_Const);
  SymbolId Uniform = variable(GSQ_Uniform);
  SymbolId Runtime = variable(GSQ_None), Literal = floats({1.0f});
  EXPECT_TRUE(ASTRecordInitialiser(&Context, node(PNK_Assign, {Plain, Literal})));
  // Runtime has no const qualifier, so it is no constant expression. The next call fails for the
  // same reason with Plain, but a uniform target is accepted.
  EXPECT_FALSE(ASTRecordInitialiser(&Context, node(PNK_Assign, {Const, Runtime})));
  EXPECT_FALSE(ASTRecordInitialiser(&Context, node(PNK_Assign, {Runtime, Plain})));
  EXPECT_TRUE(ASTRecordInitialiser(&Context, node(PNK_Assign, {Uniform, Runtime})));
  EXPECT_EQ(record(Plain).initializerSymbol, Literal);
  // The same initialiser again is no redefinition; another one is.
  EXPECT_TRUE(ASTRecordInitialiser(&Context, node(PNK_Assign, {Plain, Literal})));
  EXPECT_FALSE(ASTRecordInitialiser(&Context, node(PNK_Assign, {Plain, floats({2.0f})})));
  // Desktop GLSL takes any global initialiser.
  Data.languageProfile = 0;
  Context.languageVersion = 410;
  // Uses a new variable, which has no earlier initialiser to conflict with, so only the rule for
  // globals is tried.
  EXPECT_TRUE(ASTRecordInitialiser(&Context, node(PNK_Assign, {variable(GSQ_None), Runtime})));
  EXPECT_EQ(messages(),
            "ERROR: 'assign' : globals declared with the const qualifier must be initialized "
            "with a constant expression\n"
            "ERROR: 'assign' : globals declared with no storage qualifier must be initialized "
            "with a constant expression\n"
            "ERROR: '' : redefinition with different initialisers\n");
}

TEST_F(InitialiserChecksTest, UnsizedArraysTakeTheInitialiserSizes) {
  SymbolId Variable = variable(GSQ_None, {-1, 2});
  SymbolId Value = variable(GSQ_Const, {4, 2});
  // Leaves the global scope, so the rule for global initialisers stays out of this test.
  ASSERT_TRUE(SymTabPushScope(Program));
  EXPECT_TRUE(ASTRecordInitialiser(&Context, node(PNK_Assign, {Variable, Value})));
  EXPECT_EQ(record(Variable).type.arraySizes[0], 4);
  EXPECT_EQ(record(Variable).arrayKind, uint32_t(AK_Sized));
  // Holds the outermost size, 4, not the 8 elements in total. variable() never sets this field, so
  // the 4 in both records comes from the call, which updates the initialiser's record too.
  EXPECT_EQ(record(Variable).arraySize, 4);
  EXPECT_EQ(record(Value).arraySize, 4);
  // One dimension against two is refused for the count alone. The next call has matching counts
  // but an initialiser that offers no size to take.
  EXPECT_FALSE(ASTRecordInitialiser(
      &Context, node(PNK_Assign, {variable(GSQ_None, {-1}), variable(GSQ_Const, {3, 2})})));
  EXPECT_FALSE(ASTRecordInitialiser(
      &Context, node(PNK_Assign, {variable(GSQ_None, {-1}), variable(GSQ_Const, {-1})})));
  EXPECT_EQ(messages(), "ERROR: declaration has array dimension of 1 but initialiser has "
                        "dimension of 2\n"
                        "ERROR: Initialiser has unsized array size at dimension 0\n");
  // The refusals are errors in the shader source and must not be counted as internal ones.
  EXPECT_EQ(Log->internalErrors, 0u);
}

// A dimension the initialiser leaves unsized keeps the variable unsized;
// a constructor's result reported its own error, a variable's is reported
// here.
TEST_F(InitialiserChecksTest, UnsizedInitialisersLeaveTheArrayUnsized) {
  SymbolId Variable = variable(GSQ_None, {-1, 2});
  SymbolId Value = variable(GSQ_Const, {-1, 2});
  ASSERT_TRUE(SymTabPushScope(Program));
  ParseTreeNode *Assign = node(PNK_Assign, {Variable, Value});
  // Calls the sizing step directly. The second dimension agrees, 2 with 2, but the first is -1 on
  // both sides, so there is nothing to copy and the call fails.
  EXPECT_FALSE(ASTSizeFromInitialiser(&Context, Assign, Variable, Value));
  EXPECT_EQ(record(Variable).arrayKind, uint32_t(AK_Unsized));
  EXPECT_EQ(messages(), "ERROR: Initialiser has unsized array size at dimension 0\n");
}

} // namespace
} // namespace pxc
