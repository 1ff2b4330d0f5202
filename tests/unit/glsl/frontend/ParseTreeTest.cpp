// Parse tree nodes: positions, children, the allocation chain, the depth
// limit and symbol record copies.
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/parse/ParserPlaceholders.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace pxc {
namespace {

// Builds parse trees by hand, without running the parser, and checks links, counts, depths and
// stored records. Nodes are made against one ParseContext, which chains them as they are
// allocated, so a test may leave a node without a parent and TearDown still frees it. Refusals are
// checked through the return value and through the counters and messages of the shared Log. The
// symbol record test uses only that log, and the last test needs no fixture.
class ParseTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Log = std::make_unique<GLSLInfoLog>();
    InfoLogInit(Log.get());
    Context.log = Log.get();
    Token.code = 440;
    // The two lines differ so that a test can tell which was used: a node's position takes 7,
    // while log messages print 9.
    Token.nodeLine = 7;
    Token.line = 9;
    Token.column = 3;
  }
  void TearDown() override {
    FreeParseTreeNodes(&Context);
    InfoLogFree(Log.get());
  }
  ParseTreeNode *make(ParseNodeKind Kind = PNK_Leaf) {
    return ASTCreateNode(&Context, Kind, nullptr);
  }

  std::unique_ptr<GLSLInfoLog> Log;
  // Zeroed, so nodeChain starts null. Each test gets a fresh fixture, which lets a test count the
  // chain exactly.
  ParseContext Context = {};
  ScannerToken Token = {};
};

TEST_F(ParseTreeTest, PositionFromToken) {
  ParseTreeNode *WithToken = ASTCreateNode(&Context, PNK_Add, &Token);
  ASSERT_NE(WithToken, nullptr);
  EXPECT_EQ(WithToken->kind, PNK_Add);
  EXPECT_EQ(WithToken->line, 7u); // the line as scanned, not as #line moved it
  EXPECT_EQ(WithToken->column, 3u);
  EXPECT_EQ(WithToken->symbolId, 0u);
  EXPECT_EQ(WithToken->parent, nullptr);
  EXPECT_EQ(WithToken->childCount, 0u);
  ParseTreeNode *Without = make();
  EXPECT_EQ(Without->line, kNodeNoLine);
  EXPECT_EQ(Without->column, 0u);
  EXPECT_EQ(Without->token, nullptr);
}

TEST_F(ParseTreeTest, Children) {
  ParseTreeNode *Node = make(PNK_For);
  ParseTreeNode *Child = make();
  // An empty slot.
  ASSERT_TRUE(ASTAddChild(Log.get(), Node, nullptr));
  ASSERT_TRUE(ASTAddChild(Log.get(), Node, Child));
  EXPECT_EQ(Node->childCount, 2u);
  EXPECT_EQ(Node->children[0], nullptr);
  EXPECT_EQ(Node->children[1], Child);
  EXPECT_EQ(Child->parent, Node);
  // Added to itself: unchanged, one internal error.
  EXPECT_FALSE(ASTAddChild(Log.get(), Node, Node));
  EXPECT_EQ(Node->childCount, 2u);
  EXPECT_EQ(Log->internalErrors, 1u);
  EXPECT_EQ(Log->errors, 0u);
  // Long lists: the count is exact whatever the capacity.
  ParseTreeNode *List = make(PNK_StatementList);
  // The same child may fill many slots, but it has a single parent pointer.
  for (unsigned I = 0; I < 100000; ++I)
    ASSERT_TRUE(ASTAddChild(Log.get(), List, Child));
  EXPECT_EQ(List->childCount, 100000u);
  EXPECT_GE(List->childCapacity, List->childCount);
  EXPECT_EQ(Child->parent, List); // re-parented to the last node added to
}

// A node's first children live in the node; growing past them, emptying
// the node and filling it again keep every child in order (the leak
// checker of the sanitizer build watches the arrays).
TEST_F(ParseTreeTest, ChildrenOutgrowTheNodeAndShrinkBack) {
  ParseTreeNode *Kids[6];
  for (auto *&Kid : Kids)
    Kid = make();
  // Round 0 leaves the node full, so freeing the chain must also release its grown array. Round 1
  // empties the node first and then fills it again.
  for (unsigned Round = 0; Round < 2; ++Round) {
    ParseTreeNode *Node = make(PNK_StatementList);
    for (unsigned Count = 1; Count <= 6; ++Count) {
      ASSERT_TRUE(ASTAddChild(Log.get(), Node, Kids[Count - 1]));
      ASSERT_EQ(Node->childCount, Count);
      EXPECT_GE(Node->childCapacity, Count);
      // The whole prefix is compared after each add, so a child lost while moving to larger
      // storage shows up at the count where it happened.
      for (unsigned I = 0; I < Count; ++I)
        ASSERT_EQ(Node->children[I], Kids[I]) << Count << " children";
    }
    if (Round == 0)
      continue; // freed with the chain
    // Slot 0 is removed until none is left. A failed removal ends the test through ASSERT_TRUE, so
    // the loop cannot spin on it.
    while (Node->childCount)
      ASSERT_TRUE(RemoveChildAt(&Context, Node, 0, true));
    // With children null, the next add has to set up storage again before it can write slot 0.
    EXPECT_EQ(Node->children, nullptr);
    ASSERT_TRUE(ASTAddChild(Log.get(), Node, Kids[5]));
    EXPECT_EQ(Node->children[0], Kids[5]);
  }
}

TEST_F(ParseTreeTest, ExpressionAndListNodes) {
  ParseTreeNode *A = make(), *B = make();
  ParseTreeNode *Sum = CreateExpressionNode(&Context, PNK_Add, &Token, A, B);
  ASSERT_NE(Sum, nullptr);
  ASSERT_EQ(Sum->childCount, 2u);
  EXPECT_EQ(Sum->children[0], A);
  EXPECT_EQ(Sum->children[1], B);
  // Depth is one more than the deepest child: the leaves have 1, this sum 2, and the negation
  // above it 3.
  EXPECT_EQ(Sum->depth, 2u);
  // A null second operand adds no child here, whereas ASTAddChild stores null as an empty slot.
  ParseTreeNode *Negated = CreateExpressionNode(&Context, PNK_Negate, &Token, Sum, nullptr);
  ASSERT_NE(Negated, nullptr);
  EXPECT_EQ(Negated->childCount, 1u);
  EXPECT_EQ(Negated->depth, 3u);

  ParseTreeNode *C = make();
  // Declared from the tail, since each entry holds the address of the one after it.
  ParseNodeList Third = {C, nullptr}, Second = {B, &Third}, First = {A, &Second};
  ParseTreeNode *List = CreateListNode(&Context, &First, &Token);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->kind, PNK_InitializerList);
  ASSERT_EQ(List->childCount, 3u);
  EXPECT_EQ(List->children[0], A);
  EXPECT_EQ(List->children[2], C);
}

TEST_F(ParseTreeTest, ChainHoldsEveryNode) {
  ParseTreeNode *Kept = make(PNK_StatementList);
  ParseTreeNode *Dropped = make();
  ASSERT_TRUE(ASTAddChild(Log.get(), Kept, make()));
  unsigned Count = 0;
  bool SawDropped = false;
  // The walk follows nextAllocated, not children, so it also reaches a node that was never
  // attached.
  for (auto *N = static_cast<ParseTreeNode *>(Context.nodeChain); N; N = N->nextAllocated) {
    ++Count;
    SawDropped |= N == Dropped;
  }
  // Kept, Dropped and the unnamed child; having a parent does not make a node count twice.
  EXPECT_EQ(Count, 3u);
  EXPECT_TRUE(SawDropped);
}

TEST_F(ParseTreeTest, DepthLimit) {
  ParseTreeNode *Top = make();
  // Top starts as a leaf of depth 1 and each pass puts one level above it. With a limit of 4,
  // three passes would give depths 2, 3 and 4, so the loop ends exactly at the limit.
  for (uint32_t Depth = 1; Depth < kParseTreeMaxDepth; ++Depth) {
    ParseTreeNode *Parent = make(PNK_Negate);
    ASSERT_TRUE(ASTAddChild(Log.get(), Parent, Top));
    Top = Parent;
  }
  EXPECT_EQ(Top->depth, kParseTreeMaxDepth);
  ParseTreeNode *TooDeep = ASTCreateNode(&Context, PNK_Negate, &Token);
  EXPECT_FALSE(ASTAddChild(Log.get(), TooDeep, Top));
  // The refusal leaves no partly attached child behind.
  EXPECT_EQ(TooDeep->childCount, 0u);
  ASSERT_EQ(Log->errors, 1u);
  EXPECT_STREQ(InfoLogGetMessage(Log.get(), 0)->text.text,
               ("ERROR: 0:9: program is nested too deeply (more than " +
                std::to_string(kParseTreeMaxDepth) + " levels)\n")
                   .c_str());
}

TEST_F(ParseTreeTest, WarningAtNode) {
  ParseTreeNode *Node = ASTCreateNode(&Context, PNK_Leaf, &Token);
  // The trailing arguments fill the message's own text, "0:9:3 '$'"; the "0:9" prefix before it
  // comes from the node.
  InfoLogAddWarningAtNode(Log.get(), Node, DiagId::InvalidCharacterWarning, 0, 9, 3, "$");
  ASSERT_EQ(Log->warnings, 1u);
  EXPECT_STREQ(InfoLogGetMessage(Log.get(), 0)->text.text,
               "WARNING: 0:9: 0:9:3 '$' is an invalid character.\n");
}

TEST_F(ParseTreeTest, SymbolRecordCopies) {
  SymbolTableList *Tables = SymTabListCreate();
  SymbolTable *Table = SymTabCreate(Tables, "Program", 8, nullptr);
  ASSERT_NE(Table, nullptr);
  // The first word is the record's kind; the others are markers that show whether the whole record
  // was copied.
  uint32_t Record[4] = {SK_Variable, 11, 12, 13};
  SymbolId Id = 0;
  ASSERT_TRUE(
      AddSymbolRecordCopy(Log.get(), Table, "a@sel", Record, sizeof(Record), SK_Variable, &Id));
  EXPECT_NE(Id, 0u);
  auto *Copy = static_cast<uint32_t *>(SymTabGetData(Table, Id));
  ASSERT_NE(Copy, nullptr);
  // The table holds its own copy, so the caller's record may live on the stack.
  EXPECT_NE(Copy, Record);
  EXPECT_EQ(Copy[3], 13u);
  EXPECT_EQ(Log->internalErrors, 0u);
  // A kind that does not match is forced, and counted.
  ASSERT_TRUE(AddSymbolRecordCopy(Log.get(), Table, "b@sel", Record, sizeof(Record),
                                  SK_MemberSelection, &Id));
  EXPECT_EQ(*static_cast<uint32_t *>(SymTabGetData(Table, Id)), SK_MemberSelection);
  EXPECT_EQ(Log->internalErrors, 1u);
  // A refused add: id 0, counted.
  EXPECT_FALSE(
      AddSymbolRecordCopy(Log.get(), Table, "a@sel", Record, sizeof(Record), SK_Variable, &Id));
  // Id was last used by the add of "b@sel", so 0 shows that a failed add clears it.
  EXPECT_EQ(Id, 0u);
  EXPECT_EQ(Log->internalErrors, 2u);
  // The table leaves the list before it is destroyed, so the list never holds a pointer to a freed
  // table.
  SymTabListRemove(Tables, Table);
  SymTabDestroy(Table);
  SymTabListFree(Tables);
}

TEST(ParserPlaceholdersTest, RemainingPlaceholders) {
  // The semantic routines still standing in: every one has landed, and the
  // list only shrinks.
  unsigned Count = 1;
  // Count starts at 1, so reading 0 proves that the call wrote it.
  const char *const *Names = GetParserPlaceholders(&Count);
  EXPECT_EQ(Count, 0u);
  ASSERT_NE(Names, nullptr);
  // Even an empty list is an array ended by a null pointer.
  EXPECT_EQ(Names[0], nullptr);
}

} // namespace
} // namespace pxc
