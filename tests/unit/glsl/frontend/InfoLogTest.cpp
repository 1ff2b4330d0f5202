/*
 * Checks the growing and fixed text buffers, the message log built on formatted text, and the
 * table of diagnostics that messages can be named by. The log tests add messages through the
 * public helpers, then compare three things: the counters, the number stored and the exact text.
 * Counting and storing are separate throughout, since a message past a limit, or an internal one,
 * still raises its counter but leaves no text. InfoLogInit has to run before a log is used, and
 * InfoLogFree ends it.
 */
#include "glsl/frontend/support/InfoLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace pxc;

namespace {

// Gives each test a freshly initialised log. InfoLogFree releases what the log holds, and the
// unique_ptr releases the struct itself afterwards.
struct LogFixture : ::testing::Test {
  std::unique_ptr<GLSLInfoLog> log{new GLSLInfoLog};
  void SetUp() override { InfoLogInit(log.get()); }
  void TearDown() override { InfoLogFree(log.get()); }
  std::string text(uint32_t I) { return InfoLogGetMessage(log.get(), I)->text.text; }
};

// InfoLogAddMessage takes a va_list, so this wrapper builds one. It lets a test pass a kind that
// the error and warning helpers never use; the null argument means no token, hence no position in
// the text.
void AddOfKind(GLSLInfoLog *Log, uint32_t Kind, const char *Format, ...) {
  va_list Args;
  va_start(Args, Format);
  InfoLogAddMessage(Log, Kind, nullptr, Format, Args);
  va_end(Args);
}

ScannerToken TokenAt(uint32_t SourceString, uint32_t Line, uint32_t Column) {
  // Static because the token keeps a pointer to it after the function returns, and a test compares
  // that pointer.
  static const char Source[] = "float x = 1.0;";
  ScannerToken Token{};
  Token.code = 440;
  Token.lineStart = Source;
  Token.sourceString = SourceString;
  Token.line = Line;
  Token.column = Column;
  return Token;
}

TEST(StrBufTest, GrowsToFitAndReportsLength) {
  StrBuf Buf;
  ASSERT_TRUE(StrBufInit(&Buf, 4));
  std::string LongText(300, 'a');
  EXPECT_EQ(StrBufPrintf(&Buf, "%s", LongText.c_str()), 300);
  EXPECT_EQ(Buf.length, 300u);
  EXPECT_EQ(std::string(Buf.text), LongText);
  // The result is the length of this call's text, 2, not the total, while the text itself is
  // appended after the first 300 characters.
  EXPECT_EQ(StrBufPrintf(&Buf, "%d", 42), 2);
  EXPECT_EQ(std::string(Buf.text), LongText + "42");
  StrBufFree(&Buf);
  EXPECT_EQ(Buf.text, nullptr);
  EXPECT_EQ(Buf.capacity, 0u);
}

TEST(StrBufTest, ZeroSizeStartsEmptyAndStillGrows) {
  StrBuf Buf;
  ASSERT_TRUE(StrBufInit(&Buf, 0));
  EXPECT_EQ(Buf.text, nullptr);
  EXPECT_EQ(Buf.growable, 1);
  StrBufPrintf(&Buf, "%s", "hello");
  EXPECT_STREQ(Buf.text, "hello");
  StrBufFree(&Buf);
}

TEST(StrBufTest, FixedBufferKeepsWhatFitsAndReportsFullLength) {
  char Array[1024];
  StrBuf Buf;
  StrBufInitFixed(&Buf, Array, sizeof(Array));
  std::string LongText(2000, 'q');
  // The 1024 bytes hold 1023 characters and the terminator, yet the result is the full 2000, as
  // with snprintf, so a caller can tell that text was cut.
  EXPECT_EQ(StrBufPrintf(&Buf, "%s", LongText.c_str()), 2000);
  EXPECT_EQ(strlen(Array), 1023u);
  EXPECT_EQ(std::string(Array), LongText.substr(0, 1023));
}

// Appending plain text must leave what the "%s" form leaves: the same text,
// length and reported length, cut or grown alike.
TEST(StrBufTest, AppendMatchesPrintfOfTheText) {
  const char *Texts[] = {"", "abc", "abcdefgh", "a longer text than every fixed buffer here"};
  // The sizes sit on both sides of the text lengths: "abcdefgh" needs 9 bytes with its terminator,
  // so it fits at 9 and is cut at 8. No size may exceed the 16 bytes of the two arrays.
  for (uint64_t Size : {1u, 2u, 4u, 8u, 9u, 16u}) {
    for (const char *First : Texts) {
      for (const char *Second : Texts) {
        char Plain[16], Formatted[16];
        StrBuf A, B;
        StrBufInitFixed(&A, Plain, Size);
        StrBufInitFixed(&B, Formatted, Size);
        EXPECT_EQ(StrBufAppend(&A, First), StrBufPrintf(&B, "%s", First));
        // The second append starts from whatever the first left. At size 4, "abc" has already used
        // all the room, which covers adding to a full buffer.
        EXPECT_EQ(StrBufAppend(&A, Second), StrBufPrintf(&B, "%s", Second));
        EXPECT_EQ(A.length, B.length) << Size << " '" << First << "' '" << Second << "'";
        EXPECT_STREQ(Plain, Formatted) << Size << " '" << First << "' '" << Second << "'";
      }
    }
  }
  StrBuf Grown;
  ASSERT_TRUE(StrBufInit(&Grown, 0));
  EXPECT_EQ(StrBufAppend(&Grown, "arrays of "), 10);
  // A null pointer is appended as the six characters "(null)", which brings the length from 10 to
  // 16.
  EXPECT_EQ(StrBufAppend(&Grown, nullptr), 6);
  EXPECT_STREQ(Grown.text, "arrays of (null)");
  EXPECT_EQ(Grown.length, 16u);
  StrBufFree(&Grown);
}

TEST_F(LogFixture, FormatsWithAndWithoutToken) {
  ScannerToken Token = TokenAt(0, 3, 6);
  InfoLogAddErrorAt(log.get(), &Token, "'%s' : syntax error\n", "x");
  InfoLogAddWarning(log.get(), "%s\n", "plain");
  // Kind 7 is neither error nor warning: it is stored under the UNKNOWN prefix and raises neither
  // of the two counters checked below.
  AddOfKind(log.get(), 7, "odd\n");
  ASSERT_EQ(log->stored, 3u);
  EXPECT_EQ(text(0), "ERROR: 0:3: 'x' : syntax error\n");
  EXPECT_EQ(text(1), "WARNING: plain\n");
  EXPECT_EQ(text(2), "UNKNOWN: odd\n");
  EXPECT_EQ(log->errors, 1u);
  EXPECT_EQ(log->warnings, 1u);
  const InfoLogMessage *First = InfoLogGetMessage(log.get(), 0);
  EXPECT_EQ(First->lineStart, Token.lineStart);
  // The column is kept in the message but not printed; the "0:3" in the text is source string and
  // line.
  EXPECT_EQ(First->column, 6u);
  EXPECT_EQ(InfoLogGetMessage(log.get(), 1)->lineStart, nullptr);
}

// Messages named by id take the row's text and kind; internal rows never
// reach the log.
TEST_F(LogFixture, DiagnosticsTakeTextAndKindFromTheTable) {
  ScannerToken Token = TokenAt(1, 4, 2);
  struct {
    DiagId Id;
    const char *Arg;
    const char *Line;
  } Cases[] = {
      {DiagId::PPTooManyArgs, "F", "ERROR: 1:4: 'F' : Too many args for macro\n"},
      {DiagId::UsedUninitialised, "x", "WARNING: 1:4: 'x' : used without being initialised\n"},
      {DiagId::PPExtensionUnsupportedWarning, "GL_x",
       "WARNING: 1:4: Extension GL_x not supported\n"},
      {DiagId::PPExtensionUnsupported, "GL_x", "ERROR: 1:4: Extension GL_x not supported\n"},
  };
  for (const auto &C : Cases)
    InfoLogAddDiagAt(log.get(), &Token, C.Id, C.Arg);
  InfoLogAddDiag(log.get(), DiagId::NoSource);
  // An internal row: it raises internalErrors only, so the log holds the four cases and NoSource,
  // five messages. Three of those are errors and two are warnings.
  InfoLogAddDiag(log.get(), DiagId::PPExprChildWas, "x");
  ASSERT_EQ(log->stored, 5u);
  for (uint32_t I = 0; I < 4; ++I)
    EXPECT_EQ(text(I), Cases[I].Line) << getDiagName(Cases[I].Id);
  EXPECT_EQ(text(4), std::string("ERROR: ") + getDiagText(DiagId::NoSource));
  EXPECT_EQ(log->errors, 3u);
  EXPECT_EQ(log->warnings, 2u);
  EXPECT_EQ(log->internalErrors, 1u);
}

TEST(DiagnosticsTableTest, EveryRowHasANameAKindAndAText) {
  for (uint32_t I = 0; I < NumGLSLDiags; ++I) {
    DiagId Id = static_cast<DiagId>(I);
    // Fatal on null because the checks below stream the name into their failure text.
    ASSERT_NE(getDiagName(Id), nullptr) << I;
    EXPECT_GT(std::strlen(getDiagText(Id)), 0u) << getDiagName(Id);
    DiagKind Kind = getDiagKind(Id);
    EXPECT_TRUE(Kind == DiagKind::Error || Kind == DiagKind::Warning || Kind == DiagKind::Internal);
  }
  EXPECT_STREQ(getDiagName(DiagId::PPTooFewArgs), "PPTooFewArgs");
  EXPECT_EQ(getDiagKind(DiagId::PPPragmaSyntax), DiagKind::Warning);
  // The first id past the table. Lookups outside it must give fixed answers, a null name, an empty
  // text and the internal kind, instead of reading beyond the last row.
  DiagId Outside = static_cast<DiagId>(NumGLSLDiags);
  EXPECT_EQ(getDiagName(Outside), nullptr);
  EXPECT_STREQ(getDiagText(Outside), "");
  EXPECT_EQ(getDiagKind(Outside), DiagKind::Internal);
}

TEST_F(LogFixture, LongMessageIsCutTo399Characters) {
  std::string LongText(1000, 'm');
  InfoLogAddError(log.get(), "%s", LongText.c_str());
  // The limit applies to the formatted text alone. The prefix comes on top, so this message has 7
  // + 399 characters.
  EXPECT_EQ(text(0), "ERROR: " + LongText.substr(0, 399));
}

TEST_F(LogFixture, WarningsBeyondInlineSlotsGoToOverflow) {
  for (int I = 0; I < 150; ++I)
    InfoLogAddWarning(log.get(), "w%d\n", I);
  EXPECT_EQ(log->warnings, 150u);
  EXPECT_EQ(log->stored, 150u);
  EXPECT_NE(log->overflow, nullptr);
  // Reading by index must not show where the inline slots end and the overflow begins, so
  // neighbours 99 and 100 are both read, then the last one.
  EXPECT_EQ(text(99), "WARNING: w99\n");
  EXPECT_EQ(text(100), "WARNING: w100\n");
  EXPECT_EQ(text(149), "WARNING: w149\n");
}

TEST_F(LogFixture, ErrorsAreStoredUpTo100ThenNothingMore) {
  for (int I = 0; I < 120; ++I)
    InfoLogAddError(log.get(), "e%d\n", I);
  InfoLogAddWarning(log.get(), "late\n");
  // All 120 errors are counted although storage stops at 100. The later warning is counted as well
  // but finds no place, so e99 remains the last text.
  EXPECT_EQ(log->errors, 120u);
  EXPECT_EQ(log->warnings, 1u);
  EXPECT_EQ(log->stored, 100u);
  EXPECT_EQ(text(99), "ERROR: e99\n");
}

// A source full of invalid bytes raises one warning per byte: the warnings
// are counted but only a bounded number is stored.
TEST_F(LogFixture, StoredWarningsAreCappedButCounted) {
  const unsigned Total = kInfoLogMaxStoredWarnings * 5;
  for (unsigned I = 0; I < Total; ++I)
    InfoLogAddWarning(log.get(), "w%u\n", I);
  EXPECT_EQ(log->warnings, Total);
  EXPECT_EQ(log->stored, kInfoLogMaxStoredWarnings);
  // The bound keeps memory from growing with the number of bad bytes: five times the cap was
  // added, but room is made for at most twice the cap.
  EXPECT_LE(log->overflowCapacity, 2 * kInfoLogMaxStoredWarnings);
  // Errors are still stored after the warning cap.
  InfoLogAddError(log.get(), "after\n");
  EXPECT_EQ(text(log->stored - 1), "ERROR: after\n");
}

TEST_F(LogFixture, VersionMessageFollowsCheckResult) {
  ScannerToken Token = TokenAt(1, 2, 0);
  // The expected counts are running totals, as one log serves all rows. Result 1 warns and -1 is
  // an error, while 0 and 2 add nothing; the last row's single warning is left over from the row
  // before it.
  struct Row {
    int result;
    const char *format;
    uint32_t errors, warnings;
  } Rows[] = {
      {0, "x\n", 0, 0}, {1, "", 0, 0}, {2, "x\n", 0, 0}, {1, "x\n", 0, 1}, {-1, "x\n", 1, 1}};
  for (const Row &Row : Rows) {
    InfoLogAddVersionMessage(Row.result, log.get(), &Token, Row.format, 0);
    EXPECT_EQ(log->errors, Row.errors) << Row.result;
    EXPECT_EQ(log->warnings, Row.warnings) << Row.result;
  }
  // An empty format is recognised as such (not its expansion).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
  InfoLogAddVersionMessage(1, log.get(), &Token, "");
#pragma GCC diagnostic pop
  EXPECT_EQ(log->warnings, 1u);
  EXPECT_EQ(text(0), "WARNING: 1:2: x\n");
}

TEST_F(LogFixture, InternalErrorsCountWithoutText) {
  EXPECT_EQ(CountInternalError(log.get()), 0);
  // A null log is accepted and counts nowhere, so internalErrors ends at 1 after two calls.
  EXPECT_EQ(CountInternalError(nullptr), 0);
  EXPECT_EQ(log->internalErrors, 1u);
  EXPECT_EQ(log->stored, 0u);
}

// A failed allocation is an internal error that says so, once per log.
TEST_F(LogFixture, OutOfMemoryIsCountedAndSaidOnce) {
  EXPECT_EQ(CountOutOfMemory(log.get()), 0);
  EXPECT_EQ(CountOutOfMemory(log.get()), 0);
  EXPECT_EQ(CountOutOfMemory(nullptr), 0);
  // Three calls, one of them without a log, give a count of 2 but a single message.
  EXPECT_EQ(log->internalErrors, 2u);
  EXPECT_EQ(log->outOfMemory, 2u);
  ASSERT_EQ(log->stored, 1u);
  EXPECT_EQ(text(0), std::string("ERROR: ") + getDiagText(DiagId::OutOfMemory));
  EXPECT_STREQ(getDiagText(DiagId::OutOfMemory), "out of memory\n");
}

TEST_F(LogFixture, SummaryLines) {
  struct Row {
    int warnings, errors;
    const char *expected;
  } Rows[] = {
      {0, 0, ""},
      {2, 0, "2 compilation warnings.\n\n"},
      {0, 3, "3 compilation errors. No code generated.\n\n"},
      {1, 101,
       "1 compilation warnings.\n\n101 compilation errors (only first 100 errors "
       "reported). No code generated.\n\n"},
  };
  for (const Row &Row : Rows) {
    GLSLInfoLog Counts;
    InfoLogInit(&Counts);
    // The counters are set by hand with no message stored, since the summary is made from the
    // counts. 101 is the first error count past the limit of 100 and brings in the extra phrase.
    Counts.warnings = Row.warnings;
    Counts.errors = Row.errors;
    StrBuf Out;
    // One byte is room for the terminator only: the row without messages must still give an empty
    // string, and the others must make the buffer grow.
    ASSERT_TRUE(StrBufInit(&Out, 1));
    EXPECT_TRUE(InfoLogAppendSummary(&Counts, &Out));
    EXPECT_STREQ(Out.text, Row.expected);
    StrBufFree(&Out);
  }
}

TEST(MessageByteTextTest, UnprintableBytesAreEscaped) {
  // Five bytes fit the longest result: backslash, x, two upper-case hex digits and the terminator.
  char Out[5];
  EXPECT_STREQ(MessageByteText('$', Out), "$");
  EXPECT_STREQ(MessageByteText(0x01, Out), "\\x01");
  EXPECT_STREQ(MessageByteText(0x7f, Out), "\\x7F");
  EXPECT_STREQ(MessageByteText(0xff, Out), "\\xFF");
  EXPECT_STREQ(MessageByteText('\n', Out), "\\x0A");
}

} // namespace
