//===- IntermediateCodecTest.cpp - A GLSL intermediate as bytes -----------===//
#include "CountingAllocator.h"
#include "FrontEndCompile.h"
#include "IntermediateFixtures.h"

#include <gtest/gtest.h>

using namespace pxc::qzmbs;
using namespace pxc::testing;

namespace {

// Puts a fixed 38-byte header before Rest: a big-endian version, where 0x000001C2 is 450, four
// 64-bit extension words and a 16-bit snapshot count. Rest then starts with the string table
// (16-bit count, then a 16-bit length and bytes for each string), followed by a 32-bit token
// count, a positions flag byte and the tokens, each a 16-bit code with its payload.
std::vector<uint8_t> withHeader(std::vector<uint8_t> Rest) {
  std::vector<uint8_t> Bytes = {0x00, 0x00, 0x01, 0xC2}; // version 450
  Bytes.insert(Bytes.end(), 32, 0);                      // extension sets
  Bytes.insert(Bytes.end(), {0x00, 0x00});               // no snapshots
  Bytes.insert(Bytes.end(), Rest.begin(), Rest.end());
  return Bytes;
}

// Frees the record at the end of the scope, which also covers the early return of a failed ASSERT.
// It holds its own copy of the pointer, so a record under a Freer must not be freed by hand as
// well.
struct Freer {
  GLSLIntermediate *Record;
  ~Freer() { GLSLFreeIntermediate(&Record); }
};

TEST(IntermediateCodecTest, LayoutNamesConstantsAndKeywordsHaveTheirPayloads) {
  // T is 12 here, so "c" is written as 11 (0x000B). The token codes appear in the expected bytes
  // as two bytes each: 294 is 0x0126, 440 is 0x01B8.
  GLSLIntermediate *Record = makeIntermediate({{294, "layout"},
                                               {395, "("},
                                               {440, "location"},
                                               {391, "="},
                                               {438, "0x10"},
                                               {402, ")"},
                                               {278, "out"},
                                               {312, "vec4"},
                                               {440, "c"},
                                               {403, ";"},
                                               {437, "false"},
                                               {495, "itu_709"}});
  Freer Keep{Record};
  uint32_t Status;
  std::vector<uint8_t> Bytes = serialise(*Record, {}, Status);
  ASSERT_EQ(Status, 0u);
  // "location" is layout id 7; "c" is the first anonymous name, T - 1.
  EXPECT_EQ(Bytes, withHeader({0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x01, 0x26, 0x01,
                               0x8B, 0x01, 0xB8, 0x00, 0x07, 0x01, 0x87, 0x01, 0xB6, 0x00,
                               0x00, 0x00, 0x10, 0x01, 0x92, 0x01, 0x16, 0x01, 0x38, 0x01,
                               0xB8, 0x00, 0x0B, 0x01, 0x93, 0x01, 0xB5, 0x00, 0x01, 0xEF}));

  // The texts that come back show what the bytes keep. Keywords and punctuation return empty,
  // "0x10" was stored as the value 16 and returns as "16", and reference 11 lies past the empty
  // string table, so it is spelled "_11". "itu_709" has no payload and is recovered from its code,
  // 495.
  GLSLIntermediate *Raw = readRaw(Bytes);
  Freer KeepRaw{Raw};
  ASSERT_EQ(decode(*Raw, {}), 0u);
  EXPECT_EQ(Raw->buffer, nullptr);
  EXPECT_EQ(Raw->bufferLength, 0u);
  EXPECT_EQ(Raw->languageVersion, 450u);
  EXPECT_EQ(tokensOf(*Raw), (TokenList{{294, ""},
                                       {395, ""},
                                       {440, "location"},
                                       {391, ""},
                                       {438, "16"},
                                       {402, ""},
                                       {278, ""},
                                       {312, ""},
                                       {440, "_11"},
                                       {403, ""},
                                       {437, "false"},
                                       {495, "itu_709"}}));
}

// The prefix picks the base and a u or U suffix adds nothing: "017" is octal, 1 * 8 + 7 = 15, and
// "0XffU" is 255. The last two cases sit on either side of the 32-bit limit, where the value wraps
// to 0.
TEST(IntermediateCodecTest, IntegerLiteralsReadInTheirBase) {
  const std::pair<const char *, uint32_t> Cases[] = {
      {"0", 0},
      {"17", 17},
      {"017", 15},
      {"0x1F", 31},
      {"0XffU", 255},
      {"42u", 42},
      {"4294967295", UINT32_MAX},
      {"4294967296", 0}, // modulo 2^32
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(integerLiteralValue(Case.first), Case.second) << Case.first;
}

TEST(IntermediateCodecTest, ExtensionSetsAndSnapshotsTravelAsLowWordFirst) {
  GLSLIntermediate *Record = makeIntermediate({});
  Freer Keep{Record};
  Record->enabledExtensions[0] = 0x0000000100000002ull;
  Record->warnExtensions[1] = 0x8000000000000000ull;
  Record->snapshotCount = 1;
  // One snapshot is two 64-bit words, 16 bytes. It comes from calloc because the record's Freer
  // releases it along with the record.
  Record->snapshots = static_cast<uint64_t(*)[2]>(calloc(1, 16));
  Record->snapshots[0][1] = 0x00000003FFFFFFFFull;
  uint32_t Status;
  std::vector<uint8_t> Bytes = serialise(*Record, {}, Status);
  ASSERT_EQ(Status, 0u);
  // Version, extension sets, snapshot count, one snapshot, string count, token count and positions
  // flag make 61 bytes. With no strings and no tokens, nothing follows the flag.
  ASSERT_EQ(Bytes.size(), 4u + 32 + 2 + 16 + 2 + 4 + 1);
  // The enabled words start at offset 4. 0x0000000100000002 is written as its low word 2 and then
  // its high word 1, each big-endian.
  EXPECT_EQ(std::vector<uint8_t>(Bytes.begin() + 4, Bytes.begin() + 12),
            (std::vector<uint8_t>{0, 0, 0, 2, 0, 0, 0, 1}));
  // The warn words start at 20, so the second is at 28 and its high word at 32, which holds the
  // top bit.
  EXPECT_EQ(std::vector<uint8_t>(Bytes.begin() + 32, Bytes.begin() + 36),
            (std::vector<uint8_t>{0x80, 0, 0, 0}));
  GLSLIntermediate *Raw = readRaw(Bytes);
  Freer KeepRaw{Raw};
  ASSERT_EQ(decode(*Raw, {}), 0u);
  EXPECT_EQ(Raw->enabledExtensions[0], Record->enabledExtensions[0]);
  EXPECT_EQ(Raw->warnExtensions[1], Record->warnExtensions[1]);
  ASSERT_EQ(Raw->snapshotCount, 1u);
  EXPECT_EQ(Raw->snapshots[0][1], Record->snapshots[0][1]);
}

// Five bytes are shorter than the header, so this works only because reading keeps the bytes
// unparsed and writing a raw record copies them out. The interface name has no effect on that
// path.
TEST(IntermediateCodecTest, RawRecordIsWrittenByteForByte) {
  std::vector<uint8_t> Bytes = {1, 2, 3, 4, 5};
  GLSLIntermediate *Raw = readRaw(Bytes);
  Freer Keep{Raw};
  ASSERT_NE(Raw, nullptr);
  ASSERT_EQ(Raw->bufferLength, 5u);
  uint32_t Status;
  EXPECT_EQ(serialise(*Raw, {"ignored"}, Status), Bytes);
  EXPECT_EQ(Status, 0u);
}

TEST(IntermediateCodecTest, InterfaceNamesReferToTheirFirstEntry) {
  // "tint" is in the interface and is written as its index. "t" is not, and its anonymous number
  // follows the interface entries: 3 entries + (T - 1 = 1) = 4, the last two bytes expected below.
  GLSLIntermediate *Record = makeIntermediate({{440, "tint"}, {440, "t"}});
  Freer Keep{Record};
  uint32_t Status;
  // An entry without a name names nothing; "tint" is entry 1, not 2.
  std::vector<uint8_t> Bytes = serialise(*Record, {nullptr, "tint", "tint"}, Status);
  ASSERT_EQ(Status, 0u);
  EXPECT_EQ(std::vector<uint8_t>(Bytes.end() - 8, Bytes.end()),
            (std::vector<uint8_t>{0x01, 0xB8, 0x00, 0x01, 0x01, 0xB8, 0x00, 0x04}));
}

TEST(IntermediateCodecTest, ReadIntermediateRefusesBytesThatAreNotThere) {
  std::vector<uint8_t> Bytes(4);
  QZMBSStream Stream;
  makeReadStream(Stream, Bytes.data(), 4, heapAllocate, heapAllocate, heapReallocate, heapRelease);
  // With position 2 of 4, two bytes are left and three are asked for.
  Stream.position = 2;
  // A non-null start value, never dereferenced, so that the null check below proves that the call
  // itself clears the pointer on failure.
  GLSLIntermediate *Record = reinterpret_cast<GLSLIntermediate *>(8);
  EXPECT_EQ(GLSLReadIntermediate(&Stream, 3, &Record), 2u);
  EXPECT_EQ(Record, nullptr);
  EXPECT_EQ(Stream.overflow, 1);
  releaseTrackingStack(Stream);
}

TEST(IntermediateCodecTest, ReferencesThatDoNotFit16BitsAreStatus3) {
  // The first anonymous name is numbered T - 1 = 65536.
  TokenList Tokens(65537, {403, ";"});
  Tokens[0] = {440, "x"};
  // 65537 tokens put the first anonymous number at 65536, one more than the 65535 that a 16-bit
  // reference can hold.
  GLSLIntermediate *Record = makeIntermediate(Tokens);
  Freer Keep{Record};
  uint32_t Status;
  serialise(*Record, {}, Status);
  EXPECT_EQ(Status, 3u);
}

TEST(IntermediateCodecTest, NamesOutsideTheLayoutTableAreRefused) {
  // Between the parentheses of a layout a name is written as an id from a fixed table, as
  // "location" is above. "kLocation" has no id there, so writing ends with status 3 and does not
  // fall back to an anonymous name.
  GLSLIntermediate *Record =
      makeIntermediate({{294, "layout"}, {395, "("}, {440, "kLocation"}, {402, ")"}});
  Freer Keep{Record};
  uint32_t Status;
  serialise(*Record, {}, Status);
  EXPECT_EQ(Status, 3u);
}

// Crafted token parts after an empty string table (unless given).
struct CorruptCase {
  const char *name;
  std::vector<uint8_t> rest;
  uint32_t status;
};

// Counts the blocks that decoding takes and gives back. SetUp clears the counter and TearDown
// wants it at zero, so a block leaked on a failing path fails the test even when the status is
// right.
class DecodeFailureTest : public ::testing::Test {
protected:
  void SetUp() override { AllocationCounter::reset(); }
  void TearDown() override { EXPECT_EQ(AllocationCounter::live(), 0); }

  // Decodes Bytes with the counting callbacks; the record must stay raw.
  uint32_t decodeCounted(const std::vector<uint8_t> &Bytes,
                         const std::vector<const char *> &Interface = {}) {
    // Reading and decoding use separate streams. The reader's tracking stack is released before
    // the decode starts, so from there on the record and its raw copy are what remains counted
    // from the read.
    QZMBSStream Reader;
    makeReadStream(Reader, Bytes.data(), uint32_t(Bytes.size()), AllocationCounter::allocate,
                   AllocationCounter::allocate, AllocationCounter::reallocate,
                   AllocationCounter::release);
    GLSLIntermediate *Record = nullptr;
    EXPECT_EQ(GLSLReadIntermediate(&Reader, uint32_t(Bytes.size()), &Record), 0u);
    releaseTrackingStack(Reader);
    QZMBSStream Stream;
    makeReadStream(Stream, Record->buffer, Record->bufferLength, nullptr,
                   AllocationCounter::allocate, AllocationCounter::reallocate,
                   AllocationCounter::release);
    InterfaceNames Names = {Interface.data(), uint32_t(Interface.size())};
    uint32_t Status = decodeIntermediate(Stream, Names, *Record);
    // GLSLFreeIntermediate does not go through the counting callbacks, so the record, its tokens
    // and its snapshots are taken off the live count by hand. This has to come first, while the
    // pointers can still be tested.
    if (Status == QZMBS_OK) {
      // Decoded records are the front end's to free.
      AllocationCounter::live() -= (Record->tokens ? 1 : 0) + (Record->snapshots ? 1 : 0) + 1;
      GLSLFreeIntermediate(&Record);
      return Status;
    }
    // After a failure the record must look as it did before the decode: the buffer is kept at its
    // full length and no tokens, texts or snapshots are attached.
    EXPECT_NE(Record->buffer, nullptr);
    EXPECT_EQ(Record->bufferLength, Bytes.size());
    EXPECT_EQ(Record->tokens, nullptr);
    EXPECT_EQ(Record->tokenCount, 0u);
    EXPECT_EQ(Record->textArena, nullptr);
    EXPECT_EQ(Record->snapshots, nullptr);
    // A raw record still belongs to the counting callbacks, so its buffer and the record itself go
    // back through them, the buffer first because it is reached through the record.
    AllocationCounter::release(Record->buffer);
    AllocationCounter::release(Record);
    return Status;
  }
};

// Status 2 means that the bytes end too early for what they claim, status 4 that a reference
// points outside its table. For example, 0x1000 claims a string of 4096 bytes where one follows,
// and 0x01B6 (438) needs a four-byte value but has one byte.
TEST_F(DecodeFailureTest, CorruptAndLyingBytesGiveTheirStatus) {
  const CorruptCase Cases[] = {
      {"constant outside the string table", {0, 0, 0, 0, 0, 1, 0, 0x01, 0xB3, 0x00, 0x00}, 4},
      {"layout id past the table", {0, 0, 0, 0, 0, 2, 0, 0x01, 0x26, 0x01, 0xB8, 0x00, 0x6F}, 4},
      {"token count larger than the bytes", {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}, 2},
      {"string count larger than the bytes", {0xFF, 0xFF, 0, 0}, 2},
      {"string longer than the bytes", {0, 1, 0x10, 0x00, 'a'}, 2},
      {"token count with positions too large", {0, 0, 0, 0, 0, 1, 1, 0x01, 0x93}, 2},
      {"payload cut short", {0, 0, 0, 0, 0, 1, 0, 0x01, 0xB6, 0x00}, 2},
  };
  for (const CorruptCase &Case : Cases) {
    SCOPED_TRACE(Case.name);
    EXPECT_EQ(decodeCounted(withHeader(Case.rest)), Case.status);
  }
  // A snapshot count that the bytes cannot hold.
  std::vector<uint8_t> Bytes = withHeader({0, 0, 0, 0, 0, 0, 0});
  // Offset 36 is the high byte of the snapshot count, after 4 bytes of version and 32 of extension
  // sets. The count becomes 0xFF00, or 65280 snapshots of 16 bytes.
  Bytes[36] = 0xFF;
  EXPECT_EQ(decodeCounted(Bytes), 2u);
}

TEST_F(DecodeFailureTest, NameReferencesResolveThroughTheirTables) {
  // Two strings "ab" and "c"; names 0 (interface), 2 (string 1), 9 (anonymous).
  std::vector<uint8_t> Bytes =
      withHeader({0, 2,    0,    2, 'a', 'b',  0,    1, 'c', 0,    0,    0, 3,
                  0, 0x01, 0xB8, 0, 0,   0x01, 0xB8, 0, 2,   0x01, 0xB9, 0, 9});
  // The one interface name takes reference 0, so the strings start at 1. Reference 2 is string 2 -
  // 1 = 1, "c", and 9 - 1 = 8 is past the two strings and becomes "_8".
  GLSLIntermediate *Raw = readRaw(Bytes);
  Freer Keep{Raw};
  ASSERT_EQ(decode(*Raw, {"tint"}), 0u);
  EXPECT_EQ(tokensOf(*Raw), (TokenList{{440, "tint"}, {440, "c"}, {441, "_8"}}));
}

TEST_F(DecodeFailureTest, EveryTruncationAndEveryFailedAllocationLeavesTheRecordRaw) {
  // The tokens and the snapshot mix payload kinds: a string reference, an anonymous name, a
  // boolean and an integer. The cuts below thus land inside each sort of field.
  GLSLIntermediate *Record = makeIntermediate({{309, "float"},
                                               {440, "x"},
                                               {391, "="},
                                               {435, "1.5"},
                                               {403, ";"},
                                               {437, "true"},
                                               {438, "7"}});
  Record->snapshotCount = 1;
  Record->snapshots = static_cast<uint64_t(*)[2]>(calloc(1, 16));
  Freer Keep{Record};
  uint32_t Status;
  std::vector<uint8_t> Bytes = serialise(*Record, {}, Status);
  ASSERT_EQ(Status, 0u);
  // Length stops one short of the full size, so each prefix lacks at least its last byte. At
  // length 0 the helper still expects a non-null buffer.
  for (size_t Length = 0; Length < Bytes.size(); ++Length) {
    SCOPED_TRACE(Length);
    EXPECT_EQ(decodeCounted(std::vector<uint8_t>(Bytes.begin(), Bytes.begin() + Length)), 2u);
  }
  // The tracking stack, the record and its raw copy first; then the
  // decode's items and tokens.
  for (int Budget = 3; Budget < 5; ++Budget) {
    SCOPED_TRACE(Budget);
    // A budget of 3 covers the read and makes the decode's first allocation fail. A budget of 4
    // lets that one through and fails the second, which then has to be undone.
    AllocationCounter::budget() = Budget;
    EXPECT_EQ(decodeCounted(Bytes), 2u);
    AllocationCounter::budget() = -1;
  }
  // With the limit lifted the same bytes decode, so the failures above came from the cuts and the
  // budget and not from the bytes.
  EXPECT_EQ(decodeCounted(Bytes), 0u);
}

TEST(IntermediateCodecTest, TextsLongerThanAnArenaBlockDecode) {
  // The text is 20002 characters long with its ".5", which still fits the 16-bit length of a
  // string entry.
  std::string Long(20000, '1');
  Long += ".5";
  GLSLIntermediate *Record = makeIntermediate({{435, Long}, {403, ";"}});
  Freer Keep{Record};
  uint32_t Status;
  std::vector<uint8_t> Bytes = serialise(*Record, {}, Status);
  ASSERT_EQ(Status, 0u);
  GLSLIntermediate *Raw = readRaw(Bytes);
  Freer KeepRaw{Raw};
  ASSERT_EQ(decode(*Raw, {}), 0u);
  EXPECT_EQ(tokensOf(*Raw), (TokenList{{435, Long}, {403, ""}}));
}

TEST(IntermediateCodecTest, CopyOfARawRecordDecodesLikeTheOriginal) {
  GLSLIntermediate *Record = makeIntermediate({{440, "main"}, {395, "("}, {402, ")"}});
  Freer Keep{Record};
  uint32_t Status;
  std::vector<uint8_t> Bytes = serialise(*Record, {}, Status);
  GLSLIntermediate *Raw = readRaw(Bytes);
  Freer KeepRaw{Raw};
  // The original is decoded first, and that drops its buffer. The copy can decode afterwards only
  // if it has bytes of its own.
  GLSLIntermediate *Copy = CopyGLSLIntermediate(Raw);
  Freer KeepCopy{Copy};
  ASSERT_EQ(decode(*Raw, {}), 0u);
  ASSERT_EQ(decode(*Copy, {}), 0u);
  EXPECT_EQ(tokensOf(*Copy), tokensOf(*Raw));
  EXPECT_EQ(Copy->languageVersion, Raw->languageVersion);
}

// Real compiles: the classes of the names, and a second compile from the
// decoded tokens.
struct ShaderCase {
  const char *name;
  uint32_t kind;
  const char *source;
  std::vector<const char *> interface;
};

// NamesKeepTheirClasses picks these rows by index, so a new row belongs at the end. The interface
// lists the names that the encoder must write as indices.
const ShaderCase ShaderCases[] = {
    {"local names in two functions",
     1,
     "#version 430\nfloat f(float x) { float t = x * 2.0; return t; }\n"
     "out vec4 colour;\nvoid main() { float t = f(1.0); colour = vec4(t); }\n",
     {"colour"}},
    {"uniform in the interface table",
     1,
     "#version 430\nuniform vec4 tint;\nout vec4 colour;\n"
     "void main() { colour = tint * 0.5; }\n",
     {"tint", "colour"}},
    {"structure members",
     0,
     "#version 430\nstruct S { float a; vec2 b[2]; };\nuniform S s;\n"
     "void main() { gl_Position = vec4(s.a, s.b[1], 1.0); }\n",
     {"s"}},
    {"prototype and definitions",
     0,
     "#version 430\nfloat g(float v);\nfloat h(float v) { return v + 1.0; }\n"
     "float g(float v) { return h(v) * 2.0; }\n"
     "void main() { gl_Position = vec4(g(1.0), h(2.0), 0.0, 1.0); }\n",
     {}},
    {"layouts, blocks and constants",
     1,
     "#version 430\nlayout(location = 0x1) out vec4 colour;\n"
     "layout(std140, row_major) uniform Data { mat4 m; vec4 values[4]; } data;\n"
     "const bool on = false;\nvoid main() { int i = int(gl_FragCoord.x) & 3;\n"
     "  if (!on) colour = data.values[i] * float(3u + 017u); }\n",
     {"data", "colour"}},
    {"extension directive",
     1,
     "#version 300 es\n#extension GL_OES_standard_derivatives : enable\n"
     "precision mediump float;\nin float v;\nout vec4 o;\n"
     "void main() { o = vec4(dFdx(v), 1.5e2, 0.0, 1.0); }\n",
     {"v", "o"}},
};

TEST(IntermediateRoundTripTest, DecodedTokensCompileAgainAndEncodeTheSame) {
  for (const ShaderCase &Case : ShaderCases) {
    SCOPED_TRACE(Case.name);
    FrontEndCompiler Compiler;
    GLSLIntermediate *Original = Compiler.compile(Case.source, Case.kind);
    ASSERT_NE(Original, nullptr) << Compiler.lastLog();
    Freer Keep{Original};
    uint32_t Status;
    std::vector<uint8_t> Bytes = serialise(*Original, Case.interface, Status);
    ASSERT_EQ(Status, 0u);
    GLSLIntermediate *Decoded = readRaw(Bytes);
    ASSERT_EQ(decode(*Decoded, Case.interface), 0u);
    ASSERT_EQ(Decoded->tokenCount, Original->tokenCount);
    // Anonymous names come back as "_N" and are anonymised again in the
    // same order, kept names stay kept, interface names stay indices.
    EXPECT_EQ(serialise(*Decoded, Case.interface, Status), Bytes);
    EXPECT_EQ(Status, 0u);
    // Equal bytes show that the tokens are stable. Compiling them shows that the replaced names
    // and the rewritten constants still form a valid program.
    EXPECT_TRUE(Compiler.compileFrom(Decoded, Case.kind)) << Compiler.lastLog();
  }
}

// The text of the I-th identifier or type name token spelled Name in the
// original, after a round trip.
std::vector<std::string> decodedSpellings(const GLSLIntermediate &Original,
                                          const GLSLIntermediate &Decoded, const char *Name) {
  // Tokens are matched by position, so Decoded must have at least as many tokens as Original. The
  // name is looked up in the original because the decoded text may differ.
  std::vector<std::string> Spellings;
  for (uint32_t I = 0; I < Original.tokenCount; ++I)
    if ((Original.tokens[I].code == 440 || Original.tokens[I].code == 441) &&
        !strcmp(Original.tokens[I].text, Name))
      Spellings.push_back(Decoded.tokens[I].text);
  return Spellings;
}

TEST(IntermediateRoundTripTest, NamesKeepTheirClasses) {
  struct Expectation {
    size_t shader;
    const char *name;
    // null: anonymous, the same number at every use; "_T-1": the first
    // name anonymised, numbered with the token count less one.
    const char *spelling;
  };
  // The first number is the row in ShaderCases. In row 3, g has a prototype and keeps its name,
  // while h has only a definition and becomes anonymous. In row 0, f is the first name to be
  // replaced.
  const Expectation Expectations[] = {
      {0, "t", nullptr}, {0, "f", "_T-1"},        {0, "main", "main"}, {1, "tint", "renamed"},
      {2, "S", "S"},     {2, "a", "a"},           {2, "b", "b"},       {3, "g", "g"},
      {3, "h", nullptr}, {4, "values", "values"}, {4, "Data", "Data"}, {4, "i", nullptr},
  };
  for (const Expectation &E : Expectations) {
    const ShaderCase &Case = ShaderCases[E.shader];
    SCOPED_TRACE(std::string(Case.name) + ": " + E.name);
    FrontEndCompiler Compiler;
    GLSLIntermediate *Original = Compiler.compile(Case.source, Case.kind);
    ASSERT_NE(Original, nullptr) << Compiler.lastLog();
    Freer Keep{Original};
    uint32_t Status;
    std::vector<uint8_t> Bytes = serialise(*Original, Case.interface, Status);
    GLSLIntermediate *Decoded = readRaw(Bytes);
    Freer KeepDecoded{Decoded};
    // Decoded against another interface table: its names come from there.
    std::vector<const char *> Other = Case.interface;
    // The prototype row has no interface, and Other[0] must not be touched on an empty vector.
    // Only row 1 gets a different name.
    if (!Other.empty())
      Other[0] = E.shader == 1 ? "renamed" : Other[0];
    ASSERT_EQ(decode(*Decoded, Other), 0u);
    std::vector<std::string> Spellings = decodedSpellings(*Original, *Decoded, E.name);
    // Stops here when the name was not found, since Spellings[0] is read next.
    ASSERT_FALSE(Spellings.empty());
    // Without a fixed spelling the first use sets the standard for the others. "t" is declared in
    // both functions of row 0, and both must get the same number.
    std::string Wanted = !E.spelling ? Spellings[0] : E.spelling;
    if (Wanted == "_T-1")
      Wanted = "_" + std::to_string(Original->tokenCount - 1);
    for (const std::string &Spelling : Spellings)
      EXPECT_EQ(Spelling, Wanted);
    // Equal spellings alone would also hold for a name that was kept, so the leading underscore is
    // checked too.
    if (!E.spelling) {
      EXPECT_EQ(Spellings[0][0], '_');
    }
  }
}

} // namespace
