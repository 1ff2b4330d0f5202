/*
 * Checks the pool that hands out preprocessor token nodes, and the functions that copy, splice,
 * search and unlink the lists built from them. Pools come either from a token count, with lists
 * then copied in from ScannerToken arrays, or straight from a scanner array that becomes the
 * pool's own memory. The tests look inside the pool at its chunk bounds, bump pointer and free
 * list, so they pin where a node lives as well as what it holds. Lists are released before their
 * pool is destroyed, or go with it; an array made by compaction is freed on its own.
 */
#include "glsl/frontend/lex/TokenPool.h"
#include "glsl/frontend/support/InfoLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pxc;

namespace {

constexpr uint32_t kIdentifier = 440, kLineBreak = 443, kBlank = 445, kPlus = 397;

// Keeps the text pointer without copying, so the string must outlive the token. textSize counts
// the terminating zero: "b1" gives 3, while a null text gives 0.
ScannerToken Token(uint32_t Code, const char *Text, uint32_t Line = 1, uint32_t Column = 0) {
  ScannerToken T{};
  T.code = Code;
  T.text = Text;
  T.textSize = Text ? static_cast<uint32_t>(strlen(Text) + 1) : 0;
  T.line = T.nodeLine = Line;
  T.column = Column;
  return T;
}

std::vector<uint32_t> Codes(PPToken *First) {
  std::vector<uint32_t> Codes;
  for (PPToken *N = First; N; N = N->next)
    Codes.push_back(N->code);
  return Codes;
}

struct PoolFixture : ::testing::Test {
  TokenPool *pool = nullptr;
  // A count of 4 makes a chunk of 5 nodes, which the allocation test relies on.
  void SetUp() override { pool = TokenPoolCreate(4); }
  void TearDown() override { TokenPoolDestroy(pool); }
};

TEST_F(PoolFixture, ChunkHoldsCountPlusAQuarterThenAllocatesSingly) {
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->chunkEnd - pool->chunkStart, 5);
  std::vector<PPToken *> Nodes;
  // Eight requests against five chunk nodes force the last three out of the chunk.
  for (int I = 0; I < 8; ++I)
    Nodes.push_back(TokenPoolAllocNode(pool));
  for (int I = 0; I < 5; ++I)
    EXPECT_TRUE(Nodes[I] >= pool->chunkStart && Nodes[I] < pool->chunkEnd);
  for (int I = 5; I < 8; ++I)
    EXPECT_FALSE(Nodes[I] >= pool->chunkStart && Nodes[I] < pool->chunkEnd);
  // Released nodes come back before anything new; destroy frees the
  // individually allocated ones (checked under AddressSanitizer).
  for (PPToken *N : Nodes)
    TokenPoolReleaseNode(pool, N);
  // Nodes[7] was released last, so the free list gives it back first.
  EXPECT_EQ(TokenPoolAllocNode(pool), Nodes[7]);
  TokenPoolReleaseNode(pool, Nodes[7]);
}

TEST(TokenPoolTest, EmptyUnitStillGetsOneNode) {
  TokenPool *Pool = TokenPoolCreate(0);
  ASSERT_NE(Pool, nullptr);
  // Zero plus a quarter of zero would be an empty chunk; the pool keeps at least one node.
  EXPECT_EQ(Pool->chunkEnd - Pool->chunkStart, 1);
  TokenPoolDestroy(Pool);
}

TEST_F(PoolFixture, CopiedListTakesTemplatePosition) {
  ScannerToken Tokens[] = {Token(kIdentifier, "a", 7, 1), Token(kPlus, "+", 7, 2),
                           Token(kBlank, nullptr, 7, 3)};
  Tokens[2].textSize = 0;
  PPToken Templ{};
  Templ.line = 42;
  Templ.column = 9;
  Templ.sourceString = 2;
  Templ.lineStart = "use";
  Templ.removed = 1;
  PPToken *First = CopyTokensToList(pool, Tokens, 3, &Templ);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(Codes(First), (std::vector<uint32_t>{kIdentifier, kPlus, kBlank}));
  for (PPToken *N = First; N; N = N->next) {
    EXPECT_EQ(N->line, 42u);
    EXPECT_EQ(N->column, 9u);
    EXPECT_EQ(N->sourceString, 2u);
    EXPECT_EQ(N->removed, 1);
  }
  EXPECT_EQ(First->next->next->text, nullptr);
  // Without a template the token's own line stays and the copy is not marked removed.
  PPToken *Plain = CopyTokensToList(pool, Tokens, 1, nullptr);
  EXPECT_EQ(Plain->line, 7u);
  EXPECT_EQ(Plain->removed, 0);
  EXPECT_EQ(CopyTokensToList(pool, Tokens, 0, nullptr), nullptr);
  ReleaseTokenList(pool, First->next);
  ReleaseTokenList(pool, Plain);
}

TEST_F(PoolFixture, InsertCopiesSplicesAndSetsLine) {
  ScannerToken List[] = {Token(kIdentifier, "x"), Token(kIdentifier, "y")};
  PPToken *Head = CopyTokensToList(pool, List, 2, nullptr);
  ScannerToken Body[] = {Token(kIdentifier, "b1", 1), Token(kPlus, "+", 1),
                         Token(kIdentifier, "b2", 1)};
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  PPToken *Last = InsertTokenCopies(&Log, pool, Head, Body, 3, nullptr, 9);
  EXPECT_STREQ(Last->text, "b2");
  EXPECT_EQ(Codes(Head),
            (std::vector<uint32_t>{kIdentifier, kIdentifier, kPlus, kIdentifier, kIdentifier}));
  EXPECT_EQ(Head->next->line, 9u);
  EXPECT_EQ(Head->next->next->line, 9u);
  EXPECT_EQ(Last->line, 1u) << "the last copy keeps its line";
  EXPECT_STREQ(Last->next->text, "y");
  EXPECT_EQ(Last->next->previous, Last);
  // With nothing to insert, the position node itself comes back, so the result is still a node of
  // the list.
  EXPECT_EQ(InsertTokenCopies(&Log, pool, Head, Body, 0, nullptr, -1), Head);
  EXPECT_EQ(Log.internalErrors, 0u) << "nothing to insert is no failure";
  ReleaseTokenList(pool, Head);
}

TEST_F(PoolFixture, NextSignificantSkipsLayout) {
  ScannerToken List[] = {Token(kIdentifier, "a"), Token(kBlank, nullptr),
                         Token(kLineBreak, nullptr), Token(kIdentifier, "b"),
                         Token(kBlank, nullptr)};
  PPToken *A = CopyTokensToList(pool, List, 5, nullptr);
  PPToken *Blank = A->next, *B = A->next->next->next, *Tail = B->next;
  // The search begins after the first argument and includes the stop node. It passes the blank and
  // the line break and finds "b" before reaching the stop.
  EXPECT_EQ(NextSignificantPPToken(A, Tail), B);
  EXPECT_EQ(NextSignificantPPToken(A, B), B) << "stop is returned when significant";
  EXPECT_EQ(NextSignificantPPToken(A, Blank), nullptr) << "stop is a layout token";
  // Start and stop are the same node, and the start is never a candidate.
  EXPECT_EQ(NextSignificantPPToken(B, B), nullptr);
  EXPECT_EQ(NextSignificantPPToken(B, nullptr), nullptr) << "list ends";
  ReleaseTokenList(pool, Tail);
}

TEST_F(PoolFixture, CopyRangeCopiesSignificantTokens) {
  ScannerToken List[] = {Token(kIdentifier, "a"), Token(kBlank, nullptr), Token(kIdentifier, "b"),
                         Token(kIdentifier, "c")};
  PPToken *Src = CopyTokensToList(pool, List, 4, nullptr);
  ScannerToken AnchorToken = Token(kIdentifier, "anchor");
  PPToken *Anchor = CopyTokensToList(pool, &AnchorToken, 1, nullptr);
  PPToken *Stop = Src->next->next; // "b"
  // The range includes Stop: a, blank and "b" are read, the blank is dropped, and "c" lies beyond.
  // The copies are separate nodes, so both lists are released below.
  PPToken *Last = CopyTokenRangeAfter(nullptr, pool, Anchor, Src, Stop);
  ASSERT_NE(Last, nullptr);
  EXPECT_STREQ(Anchor->next->text, "a");
  EXPECT_STREQ(Anchor->next->next->text, "b");
  EXPECT_EQ(Anchor->next->next, Last);
  EXPECT_EQ(Last->next, nullptr);
  ReleaseTokenList(pool, Anchor);
  ReleaseTokenList(pool, Src);
}

TEST(TokenPoolTest, VersionMarkerCarriesItsVersion) {
  ScannerToken Marker = Token(447, nullptr);
  // One marker is reused, so each version must replace the one before. Merging bits would show:
  // 100 | 310 is 374.
  for (uint32_t Version : {0u, 100u, 310u, 0xffffu}) {
    SetVersionMarkerVersion(Marker, Version);
    EXPECT_EQ(VersionMarkerVersion(Marker), Version);
  }
}

TEST_F(PoolFixture, UnlinkReturnsNeighbour) {
  ScannerToken List[] = {Token(kIdentifier, "a"), Token(kIdentifier, "b"), Token(kIdentifier, "c")};
  PPToken *A = CopyTokensToList(pool, List, 3, nullptr);
  // Both neighbours are read before any unlinking, because an unlinked node goes to the free list
  // and its links can no longer be relied on.
  PPToken *B = A->next, *C = B->next;
  EXPECT_EQ(UnlinkToken(pool, A), B) << "first node: its successor";
  EXPECT_EQ(B->previous, nullptr);
  // Any node but the first yields its predecessor.
  EXPECT_EQ(UnlinkToken(pool, C), B);
  EXPECT_EQ(B->next, nullptr);
  EXPECT_EQ(pool->freeList, C);
  ReleaseTokenList(pool, B);
}

} // namespace

namespace {

// A scanner array of Count identifiers "t0", "t1", ... on line I + 1.
ScannerToken *ScannerArray(uint32_t Count, std::vector<std::string> &Texts) {
  Texts.clear();
  for (uint32_t I = 0; I < Count; ++I)
    Texts.push_back("t" + std::to_string(I));
  // Allocated with malloc because the pool takes the array over; the tests never free it
  // themselves.
  auto *Tokens = static_cast<ScannerToken *>(malloc(sizeof(ScannerToken) * Count));
  // A second loop, because growing the vector can move the strings and leave earlier c_str()
  // pointers dangling. Texts must stay unchanged while the tokens are in use.
  for (uint32_t I = 0; I < Count; ++I)
    Tokens[I] = Token(kIdentifier, Texts[I].c_str(), I + 1, I);
  return Tokens;
}

std::vector<std::string> Texts(const ScannerToken *Tokens, uint32_t Count) {
  std::vector<std::string> Out;
  for (uint32_t I = 0; I < Count; ++I)
    Out.push_back(Tokens[I].text ? Tokens[I].text : "");
  return Out;
}

// Moves T to the end of its list (it is then read last).
void MoveToEnd(PPToken *T) {
  PPToken *Last = T;
  while (Last->next)
    Last = Last->next;
  // A node already at the end has no successor, and the relinking below would dereference null.
  if (Last == T)
    return;
  // Needs a predecessor, which the sentinel at the head guarantees for every real token.
  T->previous->next = T->next;
  T->next->previous = T->previous;
  T->next = nullptr;
  T->previous = Last;
  Last->next = T;
}

} // namespace

// The scanner's array becomes the pool's chunk: node I + 1 holds token I,
// behind a removed sentinel at node 0, with room for a quarter more.
TEST(TokenPoolTest, ListIsMadeOverTheScannerArray) {
  std::vector<std::string> Strings;
  PPToken *Head = nullptr;
  TokenPool *Pool = TokenPoolCreateFromTokens(ScannerArray(7, Strings), 7, &Head);
  ASSERT_NE(Pool, nullptr);
  ASSERT_EQ(Head, Pool->chunkStart);
  EXPECT_EQ(Head->removed, 1);
  EXPECT_TRUE(IsLayoutTokenCode(Head->code));
  // Seven tokens and the sentinel make 8 nodes, plus 2 spare, so 10.
  EXPECT_EQ(Pool->chunkEnd - Pool->chunkStart, 8 + 8 / 4);
  EXPECT_EQ(Pool->bump, Pool->chunkStart + 8);
  uint32_t I = 0;
  for (PPToken *T = Head->next; T; T = T->next, ++I) {
    EXPECT_EQ(T, Pool->chunkStart + I + 1);
    EXPECT_EQ(T->previous, Pool->chunkStart + I);
    EXPECT_STREQ(T->text, Strings[I].c_str());
    EXPECT_EQ(T->line, I + 1);
    EXPECT_EQ(T->nodeLine, I + 1);
    EXPECT_EQ(T->column, I);
    EXPECT_EQ(T->removed, 0);
  }
  // Without this count an empty or shortened list would pass the loop unnoticed.
  EXPECT_EQ(I, 7u);
  TokenPoolDestroy(Pool);

  // No tokens still gives a sentinel, with nothing behind it.
  Pool = TokenPoolCreateFromTokens(nullptr, 0, &Head);
  ASSERT_NE(Pool, nullptr);
  EXPECT_EQ(Head->next, nullptr);
  TokenPoolDestroy(Pool);
}

// The kept tokens are written over the chunk in list order, whatever
// order their nodes have in memory: removed tokens are left out, nodes
// taken from the free list or made outside the chunk are read in their
// place, and nodes the writing would cover are moved first. Asked for its
// size, the array keeps the whole chunk, all of it writable.
TEST(TokenPoolTest, CompactedListIsWrittenOverTheChunk) {
  const struct {
    const char *Name;
    uint32_t Count;
    std::vector<uint32_t> Removed;   // tokens dropped
    std::vector<uint32_t> MovedLast; // tokens moved to the end, in order
    // In the last case 3 tokens make a chunk of 5 nodes with one spare, so 9 more cannot all fit;
    // 3 - 1 + 9 = 11 tokens are kept.
    uint32_t Extra;                  // tokens added at the end from new nodes
  } Cases[] = {
      {"in order", 12, {}, {}, 0},
      {"some removed", 12, {0, 5, 11}, {}, 0},
      {"early nodes read last", 12, {}, {0, 1, 2, 3}, 0},
      {"removed and moved", 12, {4}, {1, 6}, 2},
      {"more tokens than the chunk holds", 3, {1}, {0}, 9},
  };
  for (bool WholeChunk : {false, true})
    for (const auto &C : Cases) {
      std::vector<std::string> Strings;
      PPToken *Head = nullptr;
      TokenPool *Pool = TokenPoolCreateFromTokens(ScannerArray(C.Count, Strings), C.Count, &Head);
      ASSERT_NE(Pool, nullptr) << C.Name;
      std::vector<PPToken *> Nodes;
      for (PPToken *T = Head->next; T; T = T->next)
        Nodes.push_back(T);
      // Only the flag is set; the nodes stay linked, so compaction itself has to skip them.
      for (uint32_t R : C.Removed)
        Nodes[R]->removed = 1;
      // Moving 0, 1, 2, 3 in turn gives the order 4 to 11, then 0 to 3, so the first writes land
      // on nodes still to be read.
      for (uint32_t M : C.MovedLast)
        MoveToEnd(Nodes[M]);
      std::vector<std::string> ExtraTexts;
      // All texts are made before any pointer to them is taken, as in ScannerArray.
      for (uint32_t E = 0; E < C.Extra; ++E)
        ExtraTexts.push_back("x" + std::to_string(E));
      for (uint32_t E = 0; E < C.Extra; ++E) {
        PPToken *Last = Head;
        while (Last->next)
          Last = Last->next;
        PPToken *Node = TokenPoolAllocNode(Pool);
        ASSERT_NE(Node, nullptr);
        AssignScannerFields(*Node, Token(kIdentifier, ExtraTexts[E].c_str()));
        Node->removed = 0;
        LinkAfter(Last, Node, Node);
      }
      // Gathered before compaction, which writes over the nodes being walked here.
      std::vector<std::string> Expected;
      for (PPToken *T = Head->next; T; T = T->next)
        if (!T->removed)
          Expected.push_back(T->text);
      uint32_t Count = 0;
      // Starts as true so that the call has to clear it.
      bool Failed = true;
      size_t Bytes = 0;
      size_t ChunkBytes = Pool->chunkBytes;
      ScannerToken *Tokens =
          TokenPoolCompactList(Pool, Head, &Count, &Failed, WholeChunk ? &Bytes : nullptr);
      EXPECT_FALSE(Failed) << C.Name;
      ASSERT_EQ(Count, Expected.size()) << C.Name;
      EXPECT_EQ(Texts(Tokens, Count), Expected) << C.Name;
      for (uint32_t I = 0; I < Count; ++I)
        EXPECT_EQ(Tokens[I].unitIndex, 0u) << C.Name;
      if (WholeChunk) {
        EXPECT_GE(Bytes, sizeof(ScannerToken) * Count) << C.Name;
        // The size must equal the chunk's only when the kept tokens fit in it; a longer list needs
        // a larger array.
        if (sizeof(ScannerToken) * Count <= ChunkBytes) {
          EXPECT_EQ(Bytes, ChunkBytes) << C.Name;
        }
        // Writes every byte past the tokens, so a reported size larger than the allocation shows
        // up under AddressSanitizer.
        memset(reinterpret_cast<char *>(Tokens) + sizeof(ScannerToken) * Count, 0,
               Bytes - sizeof(ScannerToken) * Count);
      }
      // The array now belongs to the caller, and the pool is still destroyed separately.
      free(Tokens);
      TokenPoolDestroy(Pool);
    }
}
