/*
 * Checks how the GLSL info log formats, stores and counts diagnostics, and how the text buffer
 * that receives its summary behaves when it grows, starts empty or has a fixed size. The log tests
 * share a fixture that initialises a fresh log before the body and frees it afterwards; they add
 * messages and read them back by index. Counting and storing are separate: the counters go on
 * rising after storage has stopped, so several tests compare the two.
 */
#include "glsl/frontend/InfoLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace pxc;

namespace {

struct LogFixture : ::testing::Test {
  std::unique_ptr<GLSLInfoLog> log{new GLSLInfoLog};
  void SetUp() override { InfoLogInit(log.get()); }
  void TearDown() override { InfoLogFree(log.get()); }
  // The message pointer is dereferenced unchecked, so i must be below log->stored.
  std::string text(uint32_t i) { return InfoLogGetMessage(log.get(), i)->text.text; }
};

// Wraps the va_list entry point so that a test can pass a kind for which there is no named helper,
// and always without a token.
void AddOfKind(GLSLInfoLog *log, uint32_t kind, const char *format, ...) {
  va_list args;
  va_start(args, format);
  InfoLogAddMessage(log, kind, nullptr, format, args);
  va_end(args);
}

// The source text is static because the token only points at it, and a test compares that pointer
// after this function has returned.
ScannerToken TokenAt(uint32_t sourceString, uint32_t line, uint32_t column) {
  static const char source[] = "float x = 1.0;";
  ScannerToken token{};
  token.code = 440;
  token.lineStart = source;
  token.sourceString = sourceString;
  token.line = line;
  token.column = column;
  return token;
}

TEST(StrBufTest, GrowsToFitAndReportsLength) {
  StrBuf buf;
  ASSERT_TRUE(StrBufInit(&buf, 4));
  std::string longText(300, 'a');
  // The return value counts the characters of this call, not the total: 300 here, then 2 for "42",
  // although the buffer holds 302 by then.
  EXPECT_EQ(StrBufPrintf(&buf, "%s", longText.c_str()), 300);
  EXPECT_EQ(buf.length, 300u);
  EXPECT_EQ(std::string(buf.text), longText);
  EXPECT_EQ(StrBufPrintf(&buf, "%d", 42), 2);
  EXPECT_EQ(std::string(buf.text), longText + "42");
  StrBufFree(&buf);
  EXPECT_EQ(buf.text, nullptr);
  EXPECT_EQ(buf.capacity, 0u);
}

TEST(StrBufTest, ZeroSizeStartsEmptyAndStillGrows) {
  StrBuf buf;
  ASSERT_TRUE(StrBufInit(&buf, 0));
  // Size 0 allocates nothing, so the text stays null until the first print; the growable flag
  // tells this state from a fixed buffer.
  EXPECT_EQ(buf.text, nullptr);
  EXPECT_EQ(buf.growable, 1);
  StrBufPrintf(&buf, "%s", "hello");
  EXPECT_STREQ(buf.text, "hello");
  StrBufFree(&buf);
}

TEST(StrBufTest, FixedBufferKeepsWhatFitsAndReportsFullLength) {
  char array[1024];
  StrBuf buf;
  StrBufInitFixed(&buf, array, sizeof(array));
  std::string longText(2000, 'q');
  EXPECT_EQ(StrBufPrintf(&buf, "%s", longText.c_str()), 2000);
  // One byte of the 1024 goes to the terminator, which leaves 1023 characters, while the return
  // value still gives the uncut 2000, as snprintf does.
  EXPECT_EQ(strlen(array), 1023u);
  EXPECT_EQ(std::string(array), longText.substr(0, 1023));
}

TEST_F(LogFixture, FormatsWithAndWithoutToken) {
  ScannerToken token = TokenAt(0, 3, 6);
  InfoLogAddErrorAt(log.get(), &token, "'%s' : syntax error\n", "x");
  InfoLogAddWarning(log.get(), "%s\n", "plain");
  // Kind 7 has no label of its own and raises neither counter: three messages are stored, but only
  // one error and one warning are counted.
  AddOfKind(log.get(), 7, "odd\n");
  ASSERT_EQ(log->stored, 3u);
  EXPECT_EQ(text(0), "ERROR: 0:3: 'x' : syntax error\n");
  EXPECT_EQ(text(1), "WARNING: plain\n");
  EXPECT_EQ(text(2), "UNKNOWN: odd\n");
  EXPECT_EQ(log->errors, 1u);
  EXPECT_EQ(log->warnings, 1u);
  const InfoLogMessage *first = InfoLogGetMessage(log.get(), 0);
  EXPECT_EQ(first->lineStart, token.lineStart);
  EXPECT_EQ(first->column, 6u);
  EXPECT_EQ(InfoLogGetMessage(log.get(), 1)->lineStart, nullptr);
}

TEST_F(LogFixture, LongMessageIsCutTo399Characters) {
  std::string longText(1000, 'm');
  InfoLogAddError(log.get(), "%s", longText.c_str());
  // The limit applies to the formatted part alone. The label comes on top, so the stored text has
  // 7 + 399 = 406 characters.
  EXPECT_EQ(text(0), "ERROR: " + longText.substr(0, 399));
}

TEST_F(LogFixture, WarningsBeyondInlineSlotsGoToOverflow) {
  for (int i = 0; i < 150; ++i)
    InfoLogAddWarning(log.get(), "w%d\n", i);
  EXPECT_EQ(log->warnings, 150u);
  EXPECT_EQ(log->stored, 150u);
  EXPECT_NE(log->overflow, nullptr);
  // Indexes 99, 100 and 149 show that one running index reaches inline and overflow messages
  // alike.
  EXPECT_EQ(text(99), "WARNING: w99\n");
  EXPECT_EQ(text(100), "WARNING: w100\n");
  EXPECT_EQ(text(149), "WARNING: w149\n");
}

TEST_F(LogFixture, ErrorsAreStoredUpTo100ThenNothingMore) {
  // Messages e0 to e99 are stored and the last 20 errors are only counted. With 100 errors
  // reached, even the later warning is counted without being stored.
  for (int i = 0; i < 120; ++i)
    InfoLogAddError(log.get(), "e%d\n", i);
  InfoLogAddWarning(log.get(), "late\n");
  EXPECT_EQ(log->errors, 120u);
  EXPECT_EQ(log->warnings, 1u);
  EXPECT_EQ(log->stored, 100u);
  EXPECT_EQ(text(99), "ERROR: e99\n");
}

// A source full of invalid bytes raises one warning per byte: the warnings
// are counted but only a bounded number is stored.
TEST_F(LogFixture, StoredWarningsAreCappedButCounted) {
  const unsigned total = kInfoLogMaxStoredWarnings * 5;
  for (unsigned i = 0; i < total; ++i)
    InfoLogAddWarning(log.get(), "w%u\n", i);
  EXPECT_EQ(log->warnings, total);
  EXPECT_EQ(log->stored, kInfoLogMaxStoredWarnings);
  // Bounds the memory as well as the count: the overflow array must stop growing at the cap
  // instead of following all the warnings.
  EXPECT_LE(log->overflowCapacity, 2 * kInfoLogMaxStoredWarnings);
  // Errors are still stored after the warning cap.
  InfoLogAddError(log.get(), "after\n");
  EXPECT_EQ(text(log->stored - 1), "ERROR: after\n");
}

TEST_F(LogFixture, VersionMessageFollowsCheckResult) {
  ScannerToken token = TokenAt(1, 2, 0);
  // The expected counts are running totals, because all rows write to the same log. Result 1 warns
  // and -1 is an error, while 0, 2 and an empty format add nothing; the last row therefore expects
  // 1 and 1, its warning coming from the row before.
  struct Row {
    int result;
    const char *format;
    uint32_t errors, warnings;
  } rows[] = {{0, "x\n", 0, 0}, {1, "", 0, 0}, {2, "x\n", 0, 0}, {1, "x\n", 0, 1}, {-1, "x\n", 1, 1}};
  for (const Row &row : rows) {
    InfoLogAddVersionMessage(row.result, log.get(), &token, row.format, 0);
    EXPECT_EQ(log->errors, row.errors) << row.result;
    EXPECT_EQ(log->warnings, row.warnings) << row.result;
  }
  // An empty format is recognised as such (not its expansion).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
  InfoLogAddVersionMessage(1, log.get(), &token, "");
#pragma GCC diagnostic pop
  EXPECT_EQ(log->warnings, 1u);
  EXPECT_EQ(text(0), "WARNING: 1:2: x\n");
}

TEST_F(LogFixture, InternalErrorsCountWithoutText) {
  EXPECT_EQ(CountInternalError(log.get()), 0);
  // A null log is accepted and returns the same 0, but has nowhere to count, so the total below
  // stays at 1.
  EXPECT_EQ(CountInternalError(nullptr), 0);
  EXPECT_EQ(log->internalErrors, 1u);
  EXPECT_EQ(log->stored, 0u);
}

TEST_F(LogFixture, SummaryLines) {
  struct Row {
    int warnings, errors;
    const char *expected;
  } rows[] = {
      {0, 0, ""},
      {2, 0, "2 compilation warnings.\n\n"},
      {0, 3, "3 compilation errors. No code generated.\n\n"},
      {1, 101, "1 compilation warnings.\n\n101 compilation errors (only first 100 errors "
               "reported). No code generated.\n\n"},
  };
  for (const Row &row : rows) {
    GLSLInfoLog counts;
    InfoLogInit(&counts);
    // The counters are set directly, which shows that the summary depends on them and not on
    // stored messages. With 101 errors the note about the first 100 appears; with 3 it does not.
    counts.warnings = row.warnings;
    counts.errors = row.errors;
    StrBuf out;
    // A size of 1 forces growth and still gives a non-null text, which the row expecting "" needs,
    // since EXPECT_STREQ treats null and "" as different.
    ASSERT_TRUE(StrBufInit(&out, 1));
    EXPECT_TRUE(InfoLogAppendSummary(&counts, &out));
    EXPECT_STREQ(out.text, row.expected);
    StrBufFree(&out);
  }
}

TEST(MessageByteTextTest, UnprintableBytesAreEscaped) {
  // Five bytes fit the longest result: a backslash, the x, two hex digits and the terminator.
  char out[5];
  EXPECT_STREQ(MessageByteText('$', out), "$");
  EXPECT_STREQ(MessageByteText(0x01, out), "\\x01");
  EXPECT_STREQ(MessageByteText(0x7f, out), "\\x7F");
  EXPECT_STREQ(MessageByteText(0xff, out), "\\xFF");
  EXPECT_STREQ(MessageByteText('\n', out), "\\x0A");
}

} // namespace
