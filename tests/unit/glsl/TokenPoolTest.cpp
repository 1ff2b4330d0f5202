/*
 * Checks the pool that supplies preprocessor token nodes and the doubly linked list operations
 * built on it: copying, inserting, skipping layout, and unlinking. Nodes come from one
 * preallocated chunk, then from single allocations, and released nodes go to a free list that is
 * used first. Most tests turn an array of scanner tokens into a list, change it and compare the
 * codes or texts. Lists are released before the fixture destroys the pool.
 */
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/TokenPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pxc;

namespace {

constexpr uint32_t kIdentifier = 440, kLineBreak = 443, kBlank = 445, kPlus = 397;

// The size includes the terminator, and a null text has size 0, as the layout tokens use it. The
// token only points at the text, so callers pass literals.
ScannerToken Token(uint32_t code, const char *text, uint32_t line = 1, uint32_t column = 0) {
  ScannerToken t{};
  t.code = code;
  t.text = text;
  t.textSize = text ? static_cast<uint32_t>(strlen(text) + 1) : 0;
  t.line = t.nodeLine = line;
  t.column = column;
  return t;
}

std::vector<uint32_t> Codes(PPToken *first) {
  std::vector<uint32_t> codes;
  for (PPToken *n = first; n; n = n->next)
    codes.push_back(n->code);
  return codes;
}

struct PoolFixture : ::testing::Test {
  TokenPool *pool = nullptr;
  void SetUp() override { pool = TokenPoolCreate(4); }
  void TearDown() override { TokenPoolDestroy(pool); }
};

TEST_F(PoolFixture, ChunkHoldsCountPlusAQuarterThenAllocatesSingly) {
  ASSERT_NE(pool, nullptr);
  // A pool for 4 tokens reserves 4 + 4 / 4 = 5 nodes.
  EXPECT_EQ(pool->chunkEnd - pool->chunkStart, 5);
  std::vector<PPToken *> nodes;
  // Eight requests exceed the chunk by three, so indexes 0 to 4 lie inside it and 5 to 7 outside.
  for (int i = 0; i < 8; ++i)
    nodes.push_back(TokenPoolAllocNode(pool));
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(nodes[i] >= pool->chunkStart && nodes[i] < pool->chunkEnd);
  for (int i = 5; i < 8; ++i)
    EXPECT_FALSE(nodes[i] >= pool->chunkStart && nodes[i] < pool->chunkEnd);
  // Released nodes come back before anything new; destroy frees the
  // individually allocated ones (checked under AddressSanitizer).
  for (PPToken *n : nodes)
    TokenPoolReleaseNode(pool, n);
  // The free list hands out the most recently released node first, and nodes[7] went in last.
  EXPECT_EQ(TokenPoolAllocNode(pool), nodes[7]);
  TokenPoolReleaseNode(pool, nodes[7]);
}

TEST(TokenPoolTest, EmptyUnitStillGetsOneNode) {
  TokenPool *pool = TokenPoolCreate(0);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->chunkEnd - pool->chunkStart, 1);
  TokenPoolDestroy(pool);
}

TEST_F(PoolFixture, CopiedListTakesTemplatePosition) {
  ScannerToken tokens[] = {Token(kIdentifier, "a", 7, 1), Token(kPlus, "+", 7, 2),
                           Token(kBlank, nullptr, 7, 3)};
  tokens[2].textSize = 0;
  PPToken templ{};
  templ.line = 42;
  templ.column = 9;
  templ.sourceString = 2;
  templ.lineStart = "use";
  templ.removed = 1;
  PPToken *first = CopyTokensToList(pool, tokens, 3, &templ);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Codes(first), (std::vector<uint32_t>{kIdentifier, kPlus, kBlank}));
  for (PPToken *n = first; n; n = n->next) {
    EXPECT_EQ(n->line, 42u);
    EXPECT_EQ(n->column, 9u);
    EXPECT_EQ(n->sourceString, 2u);
    EXPECT_EQ(n->removed, 1);
  }
  EXPECT_EQ(first->next->next->text, nullptr);
  // Without a template the copy keeps the token's own line and starts with the removed flag clear.
  PPToken *plain = CopyTokensToList(pool, tokens, 1, nullptr);
  EXPECT_EQ(plain->line, 7u);
  EXPECT_EQ(plain->removed, 0);
  // Copying nothing gives a null list, not a failure to be told apart from it.
  EXPECT_EQ(CopyTokensToList(pool, tokens, 0, nullptr), nullptr);
  ReleaseTokenList(pool, first->next);
  ReleaseTokenList(pool, plain);
}

TEST_F(PoolFixture, InsertCopiesSplicesAndSetsLine) {
  ScannerToken list[] = {Token(kIdentifier, "x"), Token(kIdentifier, "y")};
  PPToken *head = CopyTokensToList(pool, list, 2, nullptr);
  ScannerToken body[] = {Token(kIdentifier, "b1", 1), Token(kPlus, "+", 1), Token(kIdentifier, "b2", 1)};
  GLSLInfoLog log;
  InfoLogInit(&log);
  // The three copies go between x and y, giving x b1 + b2 y, and the last copy is returned so that
  // a caller can go on from there. The 9 is the line given to the copies before the last.
  PPToken *last = InsertTokenCopies(&log, pool, head, body, 3, nullptr, 9);
  EXPECT_STREQ(last->text, "b2");
  EXPECT_EQ(Codes(head), (std::vector<uint32_t>{kIdentifier, kIdentifier, kPlus, kIdentifier, kIdentifier}));
  EXPECT_EQ(head->next->line, 9u);
  EXPECT_EQ(head->next->next->line, 9u);
  EXPECT_EQ(last->line, 1u) << "the last copy keeps its line";
  EXPECT_STREQ(last->next->text, "y");
  EXPECT_EQ(last->next->previous, last);
  // With nothing to insert, the anchor itself is returned, so the result is still a valid place to
  // continue from.
  EXPECT_EQ(InsertTokenCopies(&log, pool, head, body, 0, nullptr, -1), head);
  EXPECT_EQ(log.internalErrors, 0u) << "nothing to insert is no failure";
  ReleaseTokenList(pool, head);
}

TEST_F(PoolFixture, NextSignificantSkipsLayout) {
  ScannerToken list[] = {Token(kIdentifier, "a"), Token(kBlank, nullptr), Token(kLineBreak, nullptr),
                         Token(kIdentifier, "b"), Token(kBlank, nullptr)};
  PPToken *a = CopyTokensToList(pool, list, 5, nullptr);
  PPToken *blank = a->next, *b = a->next->next->next, *tail = b->next;
  // The search passes the blank and the line break, which both count as layout, and finds b before
  // reaching the stop node.
  EXPECT_EQ(NextSignificantPPToken(a, tail), b);
  EXPECT_EQ(NextSignificantPPToken(a, b), b) << "stop is returned when significant";
  EXPECT_EQ(NextSignificantPPToken(a, blank), nullptr) << "stop is a layout token";
  // The search begins behind its first argument, so b is not its own result, and only a blank
  // follows it.
  EXPECT_EQ(NextSignificantPPToken(b, b), nullptr);
  EXPECT_EQ(NextSignificantPPToken(b, nullptr), nullptr) << "list ends";
  ReleaseTokenList(pool, tail);
}

TEST_F(PoolFixture, CopyRangeCopiesSignificantTokens) {
  ScannerToken list[] = {Token(kIdentifier, "a"), Token(kBlank, nullptr), Token(kIdentifier, "b"),
                         Token(kIdentifier, "c")};
  PPToken *src = CopyTokensToList(pool, list, 4, nullptr);
  ScannerToken anchorToken = Token(kIdentifier, "anchor");
  PPToken *anchor = CopyTokensToList(pool, &anchorToken, 1, nullptr);
  // The stop node is included in the range: a and b are copied, the blank between them is dropped,
  // and c is not reached.
  PPToken *stop = src->next->next; // "b"
  PPToken *last = CopyTokenRangeAfter(nullptr, pool, anchor, src, stop);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(anchor->next->text, "a");
  EXPECT_STREQ(anchor->next->next->text, "b");
  EXPECT_EQ(anchor->next->next, last);
  // The anchor had no successor, so the last copy must end the list.
  EXPECT_EQ(last->next, nullptr);
  ReleaseTokenList(pool, anchor);
  ReleaseTokenList(pool, src);
}

TEST_F(PoolFixture, UnlinkReturnsNeighbour) {
  ScannerToken list[] = {Token(kIdentifier, "a"), Token(kIdentifier, "b"), Token(kIdentifier, "c")};
  PPToken *a = CopyTokensToList(pool, list, 3, nullptr);
  PPToken *b = a->next, *c = b->next;
  // The result is normally the predecessor; the first node has none, so its successor is returned
  // and becomes the new head.
  EXPECT_EQ(UnlinkToken(pool, a), b) << "first node: its successor";
  EXPECT_EQ(b->previous, nullptr);
  EXPECT_EQ(UnlinkToken(pool, c), b);
  EXPECT_EQ(b->next, nullptr);
  // An unlinked node goes straight back to the pool, so c may only be compared here, not used as a
  // token any more.
  EXPECT_EQ(pool->freeList, c);
  ReleaseTokenList(pool, b);
}

} // namespace
