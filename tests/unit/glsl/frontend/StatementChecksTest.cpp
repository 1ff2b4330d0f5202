// discard, conditions, switch labels, barrier placement and return on
// trees made by hand.
#include "glsl/frontend/sema/StatementChecks.h"

#include "HandTreeFixture.h"

#include <cstdlib>

namespace pxc {
namespace {

// Each test builds small syntax trees through the hand-tree fixture, sets the context fields that
// a check reads, and calls one statement check directly, with no source text parsed. The helpers
// make case labels, filler statements, whole switches and a current function to return from. A
// test then compares the check's result, the context state it changed and the logged text. The log
// and context last for the whole test, so messages add up and a field set for one check stays set
// for the next.
class StatementChecksTest : public HandTreeFixture {
protected:
  ParseTreeNode *label(int32_t Value) { return node(PNK_Case, {ints({Value})}); }
  // The sum 1 + 2 is only filler: some statement that is not a label, to stand between labels or
  // after the last one.
  ParseTreeNode *statement() { return node(PNK_Add, {ints({1}), ints({2})}); }
  // The switch node gets two children in this order: the selector, then one statement list holding
  // labels and statements side by side, so a label does not own the statements after it.
  ParseTreeNode *switchOf(SymbolId Selector, std::vector<ParseTreeNode *> Body) {
    ParseTreeNode *Switch = node(PNK_Switch, {Selector});
    ParseTreeNode *List = ASTCreateNode(&Context, PNK_StatementList, nullptr);
    for (ParseTreeNode *N : Body)
      EXPECT_TRUE(ASTAddChild(Log.get(), List, N));
    EXPECT_TRUE(ASTAddChild(Log.get(), Switch, List));
    return Switch;
  }
  // A function of the given return type as the current function.
  void enterFunction(uint32_t ReturnType, uint32_t Dimensions = 0) {
    // Allocated with calloc because the deleter given to the symbol table below calls free; the
    // zeroing also leaves every field not set here at 0.
    auto *Record = static_cast<FunctionRecord *>(std::calloc(1, sizeof(FunctionRecord)));
    Record->kind = SK_Function;
    Record->returnType.typeSpecifier = ReturnType;
    Record->returnType.arrayDimensionCount = Dimensions;
    // Static because the record keeps a pointer to it after this helper returns; the deleter frees
    // only the record, never the sizes.
    static int32_t Sizes[] = {3};
    Record->returnType.arraySizes = Dimensions ? Sizes : nullptr;
    Record->returnValueId = ReturnValue = constant(ReturnType, {});
    SymbolId Id = 0;
    // The counter gives each function its own name, so one test can enter several functions in the
    // same symbol table.
    std::string Name = "f" + std::to_string(++Made);
    ASSERT_TRUE(SymTabAdd(Program, Name.c_str(), Record, sizeof(FunctionRecord), false, &Id,
                          [](void *R) { std::free(R); }));
    Context.currentFunction = Id;
  }
  // Return value symbol of the function entered last; an accepted return of a value must carry
  // this id.
  SymbolId ReturnValue = 0;
};

TEST_F(StatementChecksTest, DiscardAndConditions) {
  ParseTreeNode *Discard = node(PNK_Discard, {});
  Context.stage = 0;
  EXPECT_FALSE(ASTCheckDiscard(&Context, Discard));
  EXPECT_EQ(Context.discardUsed, 0u);
  // Stage 1 is fragment, the one stage where discard passes. The flag must be set only now, as the
  // rejected vertex discard above left it at 0.
  Context.stage = 1;
  EXPECT_TRUE(ASTCheckDiscard(&Context, Discard));
  EXPECT_EQ(Context.discardUsed, 1u);
  EXPECT_TRUE(ASTCheckCondition(&Context, node(PNK_If, {constant(GTS_Bool, {1})})));
  EXPECT_FALSE(ASTCheckCondition(&Context, node(PNK_While, {ints({1})})));
  // The type after GTS_Bool has two components here, so this shows that a condition must be a
  // single boolean, just as the integer 1 above is not converted to one.
  EXPECT_FALSE(ASTCheckCondition(&Context, node(PNK_DoWhile, {constant(GTS_Bool + 1, {1, 0})})));
  EXPECT_EQ(messages(), "ERROR: 'discard' : only supported in fragment programs\n"
                        "ERROR: '' : boolean expression expected.\n"
                        "ERROR: '' : boolean expression expected.\n");
}

TEST_F(StatementChecksTest, SwitchRules) {
  struct Case {
    const char *Name;
    std::vector<ParseTreeNode *> Body;
    SymbolId Selector;
    bool Accepted;
    const char *Messages;
  } Cases[] = {
      {"plain", {label(1), statement(), node(PNK_Default, {}), statement()}, ints({0}), true, ""},
      {"empty", {}, ints({0}), true, ""},
      {"float selector",
       {label(1), statement()},
       floats({0.0f}),
       false,
       "ERROR: 'switch statement' : Only scalar integer expressions may be used\n"},
      {"statement first",
       {statement(), label(1), statement()},
       ints({0}),
       false,
       "ERROR: 'switch statement' : No statements are allowed in a switch statement before "
       "the first case statement\n"},
      // Each repeated label is reported once, not once per earlier equal.
      {"duplicates",
       {label(2), label(2), statement(), label(2), statement()},
       uints({0}),
       false,
       "ERROR: 'switch statement' : duplicated case labels 2\n"
       "ERROR: 'switch statement' : duplicated case labels 2\n"},
      {"two defaults",
       {node(PNK_Default, {}), statement(), node(PNK_Default, {}), statement()},
       ints({0}),
       false,
       "ERROR: 'switch statement' : more than one default\n"},
      {"label last",
       {label(1), statement(), label(2)},
       ints({0}),
       false,
       "ERROR: 'switch statement' : There is no statement between a label and the end of the "
       "switch statement\n"},
  };
  for (const Case &C : Cases) {
    // The log keeps the messages of earlier cases, so each case compares only those stored from
    // this index on.
    uint32_t Before = Log->stored;
    EXPECT_EQ(ASTCheckSwitch(&Context, switchOf(C.Selector, C.Body)), C.Accepted) << C.Name;
    std::string Got;
    for (uint32_t I = Before; I < Log->stored; ++I)
      Got += InfoLogGetMessage(Log.get(), I)->text.text;
    EXPECT_EQ(Got, C.Messages) << C.Name;
  }
  EXPECT_TRUE(ASTCheckCaseLabel(&Context, label(3)));
  SymbolId Variable = constant(GTS_Int, {});
  // Clearing the storage qualifier turns the integer constant into a plain variable, so the label
  // below fails for not being constant, while the float label after it is constant but has the
  // wrong type.
  static_cast<FullySpecifiedType *>(SymTabGetData(Program, Variable))->type.storageQualifier =
      GSQ_None;
  EXPECT_FALSE(ASTCheckCaseLabel(&Context, node(PNK_Case, {Variable})));
  EXPECT_FALSE(ASTCheckCaseLabel(&Context, node(PNK_Case, {floats({1.0f})})));
  // Every rejection above must be an ordinary error in the shader, not a failure inside the
  // compiler.
  EXPECT_EQ(Log->internalErrors, 0u);
}

TEST_F(StatementChecksTest, ManyCaseLabelsAreCheckedOnce) {
  std::vector<ParseTreeNode *> Body;
  for (int32_t I = 0; I < 10000; ++I) {
    Body.push_back(label(I));
    Body.push_back(statement());
  }
  // Labels 0 to 9999 are distinct, so this repeat of the last one is the only error. The statement
  // after it keeps the message about a label at the end of the switch out of the exact comparison.
  Body.push_back(label(9999));
  Body.push_back(statement());
  EXPECT_FALSE(ASTCheckSwitch(&Context, switchOf(ints({0}), Body)));
  EXPECT_EQ(messages(), "ERROR: 'switch statement' : duplicated case labels 9999\n");
}

// 40,000 equal labels once took 800 million log calls: now each label after
// the first adds one error, and the log stores its first hundred only.
TEST_F(StatementChecksTest, ManyEqualCaseLabelsAreReportedOncePerLabel) {
  std::vector<ParseTreeNode *> Body;
  for (int32_t I = 0; I < 40000; ++I) {
    Body.push_back(label(1));
    Body.push_back(statement());
  }
  EXPECT_FALSE(ASTCheckSwitch(&Context, switchOf(ints({0}), Body)));
  EXPECT_EQ(Log->errors, 39999u);
  EXPECT_LE(Log->stored, kInfoLogMaxStoredErrors);
}

TEST_F(StatementChecksTest, BarrierPlacement) {
  ParseTreeNode *Call = node(PNK_Call, {});
  Context.stage = 4;
  // Makes the newest node the function's header, so no return has been created since the function
  // began and the first check passes.
  Context.functionHeaderNode = Context.nodeChain;
  EXPECT_TRUE(ASTCheckBarrierPlacement(&Context, Call));
  Context.conditionalDepth = 1;
  EXPECT_FALSE(ASTCheckBarrierPlacement(&Context, Call));
  // Reset so that the next rejection can come only from the return.
  Context.conditionalDepth = 0;
  // The result is not needed: creating the node puts a return into the context's node chain after
  // the header, which is what the check finds.
  node(PNK_Return, {});
  EXPECT_FALSE(ASTCheckBarrierPlacement(&Context, Call));
  // Other stages place barriers anywhere.
  Context.stage = 2;
  // Stage 2 is compute. The barrier passes although a loop is open and the return is still in the
  // chain.
  Context.loopDepth = 1;
  EXPECT_TRUE(ASTCheckBarrierPlacement(&Context, Call));
  EXPECT_EQ(messages(), "ERROR: '' : barrier must not be inside flow control\n"
                        "ERROR: '' : barrier must not be after return statement\n");
}

TEST_F(StatementChecksTest, ReturnAgainstTheFunction) {
  Context.languageVersion = 410;
  enterFunction(GTS_Void);
  EXPECT_TRUE(ASTCheckReturn(&Context, node(PNK_Return, {})));
  EXPECT_FALSE(ASTCheckReturn(&Context, node(PNK_Return, {ints({1})})));
  enterFunction(GTS_Float);
  // Cleared so that the check below proves the two rejected returns did not set it.
  Context.valueReturned = 0;
  EXPECT_FALSE(ASTCheckReturn(&Context, node(PNK_Return, {})));
  EXPECT_FALSE(ASTCheckReturn(&Context, node(PNK_Return, {ints({1})})));
  EXPECT_EQ(Context.valueReturned, 0u);
  ParseTreeNode *Return = node(PNK_Return, {floats({1.0f})});
  EXPECT_TRUE(ASTCheckReturn(&Context, Return));
  EXPECT_EQ(Return->symbolId, ReturnValue);
  EXPECT_EQ(Context.valueReturned, 1u);
  // The function now returns float[3], so a scalar float matches the base type and fails on
  // dimensions alone.
  enterFunction(GTS_Float, 1);
  EXPECT_FALSE(ASTCheckReturn(&Context, node(PNK_Return, {floats({1.0f})})));
  EXPECT_EQ(messages(), "ERROR: 'return' : void function cannot return a value\n"
                        "ERROR: 'return' : non-void function must return a value\n"
                        "ERROR: 'return' : type does not match function's return type\n"
                        "ERROR: 'return' : function return has wrong array dimensions\n");
  // With no current function the check must fail and count an internal error. This comes after the
  // message comparison, which therefore covers only the four ordinary errors.
  Context.currentFunction = 0;
  EXPECT_FALSE(ASTCheckReturn(&Context, node(PNK_Return, {})));
  EXPECT_EQ(Log->internalErrors, 1u);
}

} // namespace
} // namespace pxc
