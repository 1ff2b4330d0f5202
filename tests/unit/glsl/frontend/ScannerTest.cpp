// Token dumps of the scanner over short sources.
#include "PPTestFixture.h"

#include "glsl/frontend/lex/Scanner.h"
#include "glsl/frontend/support/StringArena.h"

#include <cstdlib>
#include <cstring>

namespace pxc {
namespace {

class ScannerTest : public PPTest {
protected:
  // "code:text" of every token but blanks, line breaks and the end marker.
  std::string scan(const std::vector<std::string> &Strings, uint32_t Api, uint32_t Version,
                   bool Positions = false) {
    std::vector<const char *> Ptrs;
    for (const std::string &S : Strings)
      Ptrs.push_back(S.c_str());
    ScannerToken *Tokens = nullptr;
    uint32_t Count = 0;
    ArenaBlock *Arena = nullptr;
    Data.languageProfile = Api;
    EXPECT_TRUE(ScanShaderSource(Data.state, Ptrs.data(), uint32_t(Ptrs.size()), &Tokens, &Count,
                                 &Arena, &Api, &Version));
    std::string Out;
    for (uint32_t I = 0; I < Count; ++I) {
      const ScannerToken &T = Tokens[I];
      if (T.code == TK_Blank || T.code == TK_LineBreak || T.code == TK_EndOfTokens)
        continue;
      if (!Out.empty())
        Out += ' ';
      Out += std::to_string(T.code) + ":" + (T.text ? T.text : "");
      if (Positions)
        Out += "@" + std::to_string(T.line) + "." + std::to_string(T.column);
    }
    LastCount = Count;
    LastApi = Api;
    LastVersion = Version;
    if (Count)
      LastEndCode = Tokens[Count - 1].code;
    std::free(Tokens);
    ArenaFree(&Arena);
    return Out;
  }
  uint32_t LastCount = 0, LastApi = 0, LastVersion = 0, LastEndCode = 0;
};

// The token array doubles as it fills, keeps the tokens written, and hands
// out every slot zero-filled although the array is not cleared when grown.
TEST(GrowTokenArrayTest, DoublesAndClearsEachSlot) {
  ScannerToken *Array = nullptr;
  uint32_t Capacity = 0, Count = 0;
  std::vector<uint32_t> Capacities;
  for (uint32_t I = 0; I < 1000; ++I) {
    ScannerToken *Slot = GrowTokenArray(&Array, &Capacity, &Count);
    ASSERT_NE(Slot, nullptr);
    const auto *Bytes = reinterpret_cast<const unsigned char *>(Slot);
    for (size_t B = 0; B < sizeof(*Slot); ++B)
      ASSERT_EQ(Bytes[B], 0) << "slot " << I;
    std::memset(Slot, 0xff, sizeof(*Slot));
    Slot->line = I;
    if (Capacities.empty() || Capacities.back() != Capacity)
      Capacities.push_back(Capacity);
  }
  EXPECT_EQ(Count, 1000u);
  EXPECT_EQ(Capacities, (std::vector<uint32_t>{32, 64, 128, 256, 512, 1024}));
  for (uint32_t I = 0; I < Count; ++I)
    ASSERT_EQ(Array[I].line, I);
  std::free(Array);
}

TEST_F(ScannerTest, OperatorsAndLiterals) {
  struct Case {
    const char *Source;
    const char *Tokens;
  } Cases[] = {
      {"a+=b", "440:a 414:+= 440:b"},
      {"a+ =b", "440:a 397:+ 391:= 440:b"},
      {"a+/*x*/=b", "440:a 414:+= 440:b"},
      {"x<<=1", "440:x 423:<<= 438:1"},
      {"x<< =1", "440:x 424:<< 391:= 438:1"},
      {"a&&&b", "440:a 416:&& 383:& 440:b"},
      {"a^^b!=c", "440:a 433:^^ 440:b 427:!= 440:c"},
      {"1.0f 1e5F", "435:1.0f 435:1e5F"},
      {"1.0lf 2.5LF", "436:1.0lf 436:2.5LF"},
      {"1.0Lf", "435:1.0 440:Lf"},
      {"0x1Fu 017 09.5 08e1 .5", "439:0x1Fu 438:017 435:09.5 435:08e1 435:.5"},
      {"a.b ## #", "440:a 389:. 440:b 490:## 411:#"},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(scan({C.Source}, 0, 330), C.Tokens) << C.Source;
    EXPECT_EQ(Log->errors, 0u) << C.Source;
  }
}

TEST_F(ScannerTest, InvalidNumbersResumeAfterTheDigits) {
  EXPECT_EQ(scan({"1f 12abc 018 0x"}, 0, 330), "440:bc");
  std::vector<std::string> M = logMessages();
  ASSERT_EQ(M.size(), 4u);
  EXPECT_EQ(M[0], "ERROR: 0:1:0 invalid number literal '1f'.\n");
  EXPECT_EQ(M[1], "ERROR: 0:1:3 invalid number literal '12a'.\n");
  EXPECT_EQ(M[2], "ERROR: 0:1:9 invalid number literal '018'.\n");
  EXPECT_EQ(M[3], "ERROR: 0:1:13 invalid number literal '0x'.\n");
}

TEST_F(ScannerTest, LinesAndPositions) {
  EXPECT_EQ(scan({"a\r\n\r\nb", " c\n"}, 0, 110, true), "440:a@1.0 440:b@3.0 440:c@3.1");
  // A comment open at the end of the first string swallows the second's start.
  EXPECT_EQ(scan({"x /* open", "still */ y"}, 0, 110), "440:x 440:y");
  EXPECT_EQ(Log->errors, 0u);
  scan({"x /* never closed"}, 0, 110);
  EXPECT_EQ(logMessages().back(), std::string("ERROR: ") + getDiagText(DiagId::CommentAtEnd));
}

TEST_F(ScannerTest, LineContinuationByVersionAndExtension) {
  EXPECT_EQ(scan({"ab\\\ncd"}, 0, 330, true), "440:abcd@1.0");
  EXPECT_EQ(scan({"ab\\\ncd"}, 1, 300), "440:abcd");
  EXPECT_EQ(Log->errors, 0u);
  EXPECT_EQ(scan({"#extension GL_ARB_shading_language_420pack : enable\nab\\\ncd"}, 0, 130),
            "411:# 440:extension 440:GL_ARB_shading_language_420pack 387:: "
            "440:enable 440:abcd");
  EXPECT_EQ(Log->errors, 0u);
  // Without continuation the backslash stays; the preprocessor reports it
  // where it is not in a skipped group.
  EXPECT_EQ(scan({"ab\\\ncd"}, 0, 110), "440:ab 409:\\ 440:cd");
  EXPECT_TRUE(logMessages().empty());
  InfoLogFree(Log);
  InfoLogInit(Log);
  EXPECT_EQ(scan({"ab\\  \ncd"}, 0, 330), "440:abcd");
  EXPECT_EQ(logMessages().back(),
            "WARNING: 0:1:0 '\\' backslash and newline separated by space.\n");
}

// GLSL 3.30 section 3.1: "There is no line continuation character", so a
// backslash ending a line comment is comment text and the next line is
// code; GLSL 4.20 section 3.1, and GLSL ES 3.00 likewise, join the lines
// "before either comment processing or preprocessing". Continuations in
// code stay taken from desktop 3.30 on.
TEST_F(ScannerTest, LineCommentsContinueWhereTheLanguageJoinsLines) {
  const std::string Pack = "#extension GL_ARB_shading_language_420pack : enable\n";
  const struct {
    uint32_t Api, Version;
    std::string Source;
    const char *Tokens;
  } Rows[] = {
      {0, 110, "// C:\\dir\\\nab", "440:ab"},
      {0, 330, "// C:\\dir\\\nab", "440:ab"},
      {0, 330, "// C:\\dir\\\r\nab", "440:ab"},
      {0, 410, "// C:\\dir\\\nab", "440:ab"},
      {0, 420, "// C:\\dir\\\nab\ncd", "440:cd"},
      {0, 430, "// C:\\dir\\\r\nab\ncd", "440:cd"},
      {1, 100, "// C:\\dir\\\nab", "440:ab"},
      {1, 300, "// C:\\dir\\\nab\ncd", "440:cd"},
      {1, 310, "// C:\\dir\\\nab\ncd", "440:cd"},
      // A backslash inside the comment's text changes nothing.
      {0, 330, "// a \\ b\nab", "440:ab"},
      // Code keeps its continuations at 3.30.
      {0, 330, "// x\\\nab\\\ncd", "440:abcd"},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(scan({R.Source}, R.Api, R.Version), R.Tokens)
        << R.Api << " " << R.Version << " " << R.Source;
  EXPECT_EQ(Log->errors, 0u);
  EXPECT_EQ(scan({Pack + "// x\\\nab\ncd"}, 0, 330),
            "411:# 440:extension 440:GL_ARB_shading_language_420pack 387:: 440:enable 440:cd");
}

TEST_F(ScannerTest, VersionLineSwitchesTheUnit) {
  scan({"#version 310 es\nfoo"}, 0, 110);
  EXPECT_EQ(LastApi, 1u);
  EXPECT_EQ(LastVersion, 310u);
  EXPECT_EQ(Data.languageProfile, 0u) << "only the driver writes the unit's API";
  scan({"#version 300\nfoo"}, 1, 100);
  EXPECT_EQ(LastApi, 1u);
  EXPECT_EQ(LastVersion, 100u); // a profile-capable version without "es"
  // 100 is a desktop version too unless the driver's range excludes it.
  Data.desktopVersionRange[0] = 110;
  scan({"#version 100\n"}, 0, 110);
  Data.desktopVersionRange[0] = 0;
  EXPECT_EQ(LastApi, 1u);
  EXPECT_EQ(LastVersion, 100u);
  // The version line may be the unit's last, without a line break.
  scan({"#version 310 es"}, 0, 110);
  EXPECT_EQ(LastApi, 1u);
  EXPECT_EQ(LastVersion, 310u);
}

TEST_F(ScannerTest, InvalidCharactersAndEdgeInputs) {
  scan({"a $ \x01"}, 0, 110);
  std::vector<std::string> M = logMessages();
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[0], "WARNING: 0:1:2 '$' is an invalid character.\n");
  EXPECT_EQ(M[1], "WARNING: 0:1:4 '\\x01' is an invalid character.\n");
  InfoLogFree(Log);
  InfoLogInit(Log);
  scan({"#pragma x \xc8\n"}, 0, 110);
  EXPECT_EQ(Log->warnings, 0u);

  scan({}, 0, 110);
  EXPECT_EQ(LastCount, 1u);
  EXPECT_EQ(LastEndCode, uint32_t(TK_EndOfTokens));

  std::string Long(20000, 'q');
  EXPECT_EQ(scan({Long}, 0, 110), "440:" + Long);
}

} // namespace
} // namespace pxc
