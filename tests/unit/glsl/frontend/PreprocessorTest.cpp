// Preprocessor cases: expansion results and directive messages.
#include "PPTestFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pxc {
namespace {

struct PPCase {
  const char *Source;
  const char *Text;    // expected token texts joined by blanks
  const char *Message; // a message expected in the log, or null for none
};

class PreprocessorTest : public PPTest {
protected:
  // Each case's token texts, and its message or no error at all (and, with
  // RequireOk, a successful run).
  template <size_t N> void expectCases(const PPCase (&Cases)[N], bool RequireOk) {
    for (const PPCase &C : Cases) {
      PPResult R = run(C.Source);
      EXPECT_EQ(R.text(), C.Text) << C.Source;
      if (C.Message) {
        EXPECT_TRUE(R.hasMessage(C.Message))
            << C.Source << "\nfirst message: " << (R.Messages.empty() ? "(none)" : R.Messages[0]);
      } else {
        EXPECT_EQ(R.Errors, 0u) << C.Source << " " << (R.Messages.empty() ? "" : R.Messages[0]);
        if (RequireOk) {
          EXPECT_TRUE(R.Ok) << C.Source;
        }
      }
    }
  }
};

TEST_F(PreprocessorTest, ExpansionAndConditionals) {
  const PPCase Cases[] = {
      {"#define F(x) x+1\nF(2)", "2 + 1", nullptr},
      {"#define F (x) x\nF(2)", "( x ) x ( 2 )", nullptr},
      {"#define F(x) x\nF(F(3))", "3", nullptr},
      {"#define F(x, y) x*y\nF((1,2), 3)", "( 1 , 2 ) * 3", nullptr},
      {"#define F(x) x\nF\n(4)", "4", nullptr},
      {"#define F(x) x\nF;", "F ;", nullptr},
      {"#define A A B\nA", "A B", nullptr},
      {"#define A B\n#define B A\nA", "A", nullptr},
      // An expansion stays in progress until the walk passes its end, also
      // when a use of another macro reaches beyond it for its arguments.
      {"#define f(a) a*g\n#define g(a) f(a)\nf(2)(9)", "2 * f ( 9 )", nullptr},
      {"#define A x\n#define B A A\nB", "x x", nullptr},
      {"#define C(x) x C\nC(C(1))", "1 C C", nullptr},
      {"#define E\nE x E", "x", nullptr},
      {"#define A 1\n#define A 1\nA", "1", nullptr},
      // A directive may end the unit without a final newline.
      {"#define A 1", "", nullptr},
      {"int x;\n#define B 2", "int x ;", nullptr},
      {"#define A 1\n#define A 2\n", "", "Syntax error, 'A' macro redefinition\n"},
      {"#version 330\n#define C(a,b) a ## b\nC(x,y)", "xy", nullptr},
      // An integer literal pasted after an identifier extends it.
      {"#version 330\n#define V(n) vec##n\nV(4) V(2u) V(0x1F)", "vec4 vec2u vec0x1F", nullptr},
      {"#version 330\n#define C(n) ch##n##Size\nC(0)", "ch0Size", nullptr},
      {"#version 330\n#define C(a,b) a##b\nC(1,x) C(x,1.5)", "1 x x 1.5", nullptr},
      {"#if 0\n#if 1 +\n#endif\nx\n#else\ny\n#endif", "y", nullptr},
      {"#if 1\na\n#elif 1\nb\n#else\nc\n#endif", "a", nullptr},
      {"#if 0\na\n#elif 1\nb\n#elif 1\nc\n#endif", "b", nullptr},
      {"#ifdef X\na\n#endif\n#define X\n#ifdef X\nb\n#endif\n#ifndef X\nc\n#endif", "b", nullptr},
      {"#if defined(X) || defined Y\na\n#endif\n#define Y\n#if defined Y\nb\n#endif", "b", nullptr},
      {"#if -1 > 0u\na\n#endif", "a", nullptr},
      {"#if 0 && (1/0)\na\n#endif\nb", "b", nullptr},
      {"#if 1/0\n#endif", "", "Syntax error (division by zero in preprocessor expression)\n"},
      {"#if (1\n#endif", "", "Syntax error, expected ')'\n"},
      {"#if 1)\n#endif", "", "Syntax error, unexpected ')'\n"},
      {"#if 1 +\n#endif", "", "Syntax error (3)\n"},
      {"#if\n#endif", "", "invalid integer constant expression\n"},
      {"#if UNKNOWN\na\n#else\nb\n#endif", "b", nullptr},
      {"#if (7 >> 1) == 3 && (-8 >> 1) == -4 && (2 << 33) == 4\na\n#endif", "a", nullptr},
      {"#else\n", "", "'' : syntax error #else mismatch\n"},
      {"#elif 1\n", "", "'' : syntax error #elif mismatch\n"},
      {"#endif\n", "", "Syntax error, #endif mismatch\n"},
      {"#if 1\n#else\n#else\n#endif", "", "'' : syntax error #else after a #else\n"},
      {"#if 1\n#else\n#elif 1\n#endif", "", "'' : syntax error #elif after a #else\n"},
      {"#if 1\n#endif x", "", "Syntax error, invalid text after #endif\n"},
      {"#if 1\nx", "x", "Premature end of source; preprocessor expected #endif\n"},
      // One text serves both directives, "[n]" included.
      {"#ifdef\n#endif", "", "Syntax error, #if[n]def expected an identifier\n"},
      {"#ifndef 1\n#endif", "", "Syntax error, #if[n]def expected an identifier\n"},
      {"#ifndef A B\n#endif", "", "Syntax error, #if[n]def expected newline after identifier\n"},
      {"#define\n", "", "Syntax error, no parameter specified for #define\n"},
      {"#define 1\n", "", "Syntax error, invalid name for #define\n"},
      {"#define GL_X 1\n", "",
       "Syntax error, cannot #define GL_X, as GL_ is reserved for predefined macros\n"},
      {"#define F(a,a) a\n", "", "'a' : not unique parameter name\n"},
      {"#define F(a,) a\n", "", "'F' : Expected macro argument\n"},
      {"#define F(a b) a\n", "", "'F' : Expected comma or bracket\n"},
      {"#define F(a) a\nF(1,2)", "F ( 1 , 2 )", "'F' : Too many args for macro\n"},
      {"#define F(a,b) a\nF(1)", "F ( 1 )", "'F' : Too few args for macro\n"},
      // An argument may be empty, as in C++; the count still has to match.
      {"#define Q(a, b) a b\nQ(, y) Q(x, ) Q(,) [Q( , )]", "y x [ ]", nullptr},
      {"#define F(a) [a]\nF() F( )", "[ ] [ ]", nullptr},
      {"#define Q(a,b) a\nQ(,,)", "Q ( , , )", "'Q' : Too many args for macro\n"},
      {"#define Q(a,b,c) a\nQ(,)", "Q ( , )", "'Q' : Too few args for macro\n"},
      // An empty argument next to "##" pastes nothing onto the other side.
      {"#version 330\n#define P(a,b) x a##b y\nP(,z) P(w,) P(,)", "x z y x w y x y", nullptr},
      {"#version 330\n#define C(a,b,c) a##b##c\nC(,,) C(p,,q) C(,m,)", "pq m", nullptr},
      {"#version 330\n#define P(a) x a##y\nP()", "x y", nullptr},
      // An argument is expanded only for a use apart from "##": a wrong call
      // in one that is only pasted or not used is never looked at.
      {"#version 330\n#define F(a) a\n#define P(a,b) a##b\nP(x,F(1,2))", "xF ( 1 , 2 )", nullptr},
      {"#define F(a) a\n#define U(a) 1\nU(F(1,2)) U(F)", "1 1", nullptr},
      {"#version 330\n#define F(a) a\n#define P(a) a a##_\nP(F(1,2))", "P ( F ( 1 , 2 ) )",
       "'F' : Too many args for macro\n"},
      {"#define F(a) a\nF(1", "F ( 1", "'F' : Expected comma or bracket\n"},
      // After a use whose arguments run up to a directive or the end, the
      // text before that point is left as it is (its unclosed uses are
      // reported); expansion goes on after the directive.
      {"#define F(a) a\nF(\nF(x)\n#define G 1\nG", "F ( F ( x ) 1",
       "'F' : Expected comma or bracket\n"},
      {"#undef GL_ES\n", "", "Syntax error, cannot #undef the predefined macro, GL_ES\n"},
      {"#undef __LINE__\n", "", "Cannot undefine the predefined macro '__LINE__'\n"},
      {"#undef\n", "", "Syntax error, no parameter specified for #undef\n"},
      {"#undef A B\n", "", "Syntax error, extra tokens at end of #undef\n"},
      {"#define A 1\n#undef A\nA", "A", nullptr},
      {"#foo\n", "", "'' : Invalid directive foo\n"},
      {"#1\n", "", "'' : Invalid directive 1\n"},
      {"#\nx", "x", nullptr},
      {"#error  bad thing here\n", "", "bad thing here\n"},
      {"#if 1\n#if 0\n#bogus\n#endif\n#endif\nz", "z", nullptr},
      {"a __LINE__\n\nb __LINE__", "a 1 b 3", nullptr},
      {"#define L __LINE__\n\nL", "3", nullptr},
      {"#pragma optimize(sideways)\nx", "x", "'' : syntax error #pragma (4)\n"},
      {"#pragma debug on\nx", "x", "'' : syntax error #pragma (2)\n"},
      {"#pragma\nx", "x", "'' : syntax error #pragma (1)\n"},
      {"x\n#version 330\n", "x", "#version must occur before any other statement in the program\n"},
      {"#version\n", "", "Syntax error, no version number specified for #version\n"},
      {"#version 123\n", "", "Syntax error, version 123 not supported\n"},
      {"#version 120 core\n", "", "Syntax error, profile is not supported\n"},
      {"#version 330 core extra\n", "", "Unexpected extra #version parameter\n"},
      {"#version 330 fancy\n", "", "Unexpected #version parameter: fancy\n"},
      {"#version 330 compatibility\n#ifdef GL_compatibility_profile\nc\n#endif", "c",
       "Enabling compatibility-profile for tess testing\n"},
      {"#version 330\n#ifdef GL_core_profile\nc\n#endif\n__VERSION__", "c 330", nullptr},
  };
  expectCases(Cases, true);
}

// A backslash before a new-line: where the language has line continuation
// (desktop from 3.30 here, GL_ARB_shading_language_420pack, ES from 3.00)
// the lines are joined before preprocessing, in skipped groups too, so a
// '#' that follows is no directive ("Lines separated by the
// line-continuation character preceding a new-line are concatenated
// together before either comment processing or preprocessing", GLSL 4.20
// and ES 3.00 section 3.2). Before that "there is no line continuation
// character" (GLSL 1.10 to 4.10 and ES 1.00 section 3.1): the backslash is
// an error in a taken group and, like any token of a skipped group, not
// looked at there (section 3.3: the conditionals work as C++'s, which
// ignore the rest of a skipped group); the line ends where it ends.
TEST_F(PreprocessorTest, LineContinuationInSkippedAndTakenGroups) {
  const char *Unsupported = "line continuation is not supported for this shader.\n";
  const char *HashAfterText = "'#' : preprocessor directive cannot be preceded by another token\n";
  const PPCase Cases[] = {
      // No continuation: skipped text and directive lines are not looked at.
      {"#version 150\n#if 0\nfoo \\\nbar\n#endif\nx", "x", nullptr},
      {"#version 150\n#ifdef NOPE\n#define X \\\n#endif\nx", "x", nullptr},
      {"#version 150\n#if 0\n#if 1 \\\n#endif\n#endif\nx", "x", nullptr},
      {"#version 100\n#ifdef NOPE\nfoo \\\n#endif\nx", "x", nullptr},
      {"#version 110\n#if 1\n#else\nfoo \\\n#endif\nx", "x", nullptr},
      // ... and reported where the group is taken.
      {"#version 150\nfoo \\\nbar", "foo \\ bar", Unsupported},
      {"#version 150\n#if 1\nfoo \\\n#endif", "foo \\", Unsupported},
      {"#version 150\n#if 0\n#else\nfoo \\\n#endif", "foo \\", Unsupported},
      {"#version 150\n#define X 1 \\\nX", "", Unsupported},
      {"#version 100\nfoo \\\nbar", "foo \\ bar", Unsupported},
      // Continuation: the joined line is one line, skipped or taken.
      {"#version 330\n#if 0\nfoo \\\n#endif\n#endif\nx", "x", nullptr},
      {"#version 300 es\n#ifdef NOPE\n#define X \\\n#endif\n#endif\nx", "x", nullptr},
      {"#version 420\n#if 1 \\\n&& 0\na\n#endif\nb", "b", nullptr},
      {"#version 300 es\n#define X a \\\nb\nX", "a b", nullptr},
      {"#version 330\nfl\\\noat", "float", nullptr},
      {"#version 330\nfloat f; \\\n#define X 1", "float f ; define X 1", HashAfterText},
      {"#version 330\n#if 0\nx #endif\n#endif\ny", "y", nullptr},
  };
  expectCases(Cases, false);
  // The message keeps the backslash's own place.
  PPResult R = run("#version 150\n#if 1\n  x \\\n#endif");
  EXPECT_TRUE(R.hasMessage("0:3:4 " + std::string(Unsupported)))
      << (R.Messages.empty() ? "(none)" : R.Messages[0]);
  // A source string's first '#' begins a directive after another string's
  // text, as drivers that pass a preamble string expect.
  R = run(std::vector<std::string>{"#version 330\nfloat f;", "#define X 1\nX"});
  EXPECT_EQ(R.text(), "float f ; 1");
  EXPECT_EQ(R.Errors, 0u) << (R.Messages.empty() ? "" : R.Messages[0]);
}

// The evaluation errors are the shader's fault and a broken tree at once:
// each is counted as an error and as an internal error; a parse error only
// as an error.
TEST_F(PreprocessorTest, EvaluationErrorsAlsoCountAnInternalError) {
  const struct {
    const char *Source;
    uint32_t Api;
    const char *Message;
    uint32_t InternalErrors;
  } Cases[] = {
      {"#if ()\n#endif", 0, "Syntax error\n", 1},
      {"#if 1 % 0\n#endif", 0, "Syntax error (division by zero in preprocessor expression)\n", 1},
      {"#if 1 +\n#endif", 0, "Syntax error (3)\n", 1},
      {"#if X\n#endif", 1, "Syntax error : unexpected X\n", 1},
      {"#if (1\n#endif", 0, "Syntax error, expected ')'\n", 0},
  };
  for (const auto &C : Cases) {
    PPResult R = run(C.Source, C.Api);
    EXPECT_FALSE(R.Ok) << C.Source;
    ASSERT_FALSE(R.Messages.empty()) << C.Source;
    const std::string &M = R.Messages[0];
    const std::string Expected = C.Message;
    EXPECT_TRUE(M.size() >= Expected.size() &&
                M.compare(M.size() - Expected.size(), Expected.size(), Expected) == 0)
        << C.Source << ": " << M;
    EXPECT_EQ(R.Errors, 1u) << C.Source;
    EXPECT_EQ(R.InternalErrors, C.InternalErrors) << C.Source;
  }
}

// Regression: the operand of a malformed #if node used to be printed on the
// host's standard output; it now goes to the debug channel only.
TEST_F(PreprocessorTest, MalformedExpressionWritesNothingToStandardOutput) {
  std::fflush(stdout);
  char Path[] = "/tmp/glslpp_stdout_XXXXXX";
  int Capture = mkstemp(Path);
  ASSERT_GE(Capture, 0);
  int Saved = dup(1);
  dup2(Capture, 1);
  // The debug channel is switched on (it writes to standard error, kept
  // out of the test's output).
  std::fflush(stderr);
  int SavedErr = dup(2);
  int Null = open("/dev/null", O_WRONLY);
  dup2(Null, 2);
  const char *Debug = std::getenv("KLD_SRV_DEBUG");
  std::string SavedDebug = Debug ? Debug : "";
  setenv("KLD_SRV_DEBUG", "1", 1);
  PPResult R = run("#if 1 +\n#endif\n#if ~\n#endif");
  if (Debug)
    setenv("KLD_SRV_DEBUG", SavedDebug.c_str(), 1);
  else
    unsetenv("KLD_SRV_DEBUG");
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(Saved, 1);
  close(Saved);
  dup2(SavedErr, 2);
  close(SavedErr);
  close(Null);
  off_t Size = lseek(Capture, 0, SEEK_END);
  close(Capture);
  unlink(Path);
  EXPECT_TRUE(R.hasMessage(getDiagText(DiagId::PPExprIncomplete)));
  EXPECT_EQ(Size, 0);
}

TEST_F(PreprocessorTest, Version100OutsideTheDesktopRangeMeansES) {
  Data.desktopVersionRange[0] = 110;
  PPResult R = run("#version 100\n#ifdef GL_ES\nes\n#endif");
  EXPECT_EQ(R.text(), "es");
  EXPECT_EQ(Data.languageProfile, 1u);
}

// "##" joins the tokens on either side into one as C++ does ("Token
// pasting", GLSL 1.30 to 4.30 section 3.3): an operator written in two
// pieces, an integer literal continued by digits or its suffix, an
// identifier continued by letters and digits, a floating-point literal
// whose text is one C++ pp-number ("1" ## ".5"); tokens that make no one
// token stay apart.
TEST_F(PreprocessorTest, PastedTokensAreTheTokensTheirTextSpells) {
  struct {
    const char *Use;
    const char *Text;
    uint32_t Code; // of the first token
  } Cases[] = {
      {"C(+,=)", "+=", TK_AddAssign},
      {"C(<<,=)", "<<=", TK_LeftAssign},
      {"C(=,=)", "==", TK_EqOp},
      {"C(|,|)", "||", TK_OrOp},
      {"C(1,2)", "12", TK_IntLiteral},
      {"C(3,u)", "3u", TK_UintLiteral},
      {"C(0x1,F)", "0x1F", TK_IntLiteral},
      {"C(x,1)", "x1", TK_Identifier},
      {"C(+,-)", "+ -", TK_Plus},
      {"C(1,x)", "1 x", TK_IntLiteral},
      {"C(07,8)", "07 8", TK_IntLiteral},
      {"C(=,x)", "= x", TK_Equal},
      // A C++ pp-number: the pieces of a floating-point literal join.
      {"C(1,.5)", "1.5", TK_FloatLiteral},
      {"C(1.,5)", "1.5", TK_FloatLiteral},
      {"C(.,5)", ".5", TK_FloatLiteral},
      {"C(.,5.0lf)", ". 5.0lf", TK_Dot},
      {"C(1,.)", "1.", TK_FloatLiteral},
      {"C(2,e3)", "2e3", TK_FloatLiteral},
      {"C(1.5,lf)", "1.5lf", TK_DoubleLiteral},
      {"C(1.5,x)", "1.5 x", TK_FloatLiteral},
      // An operand of "##" is as written: __LINE__ and __FILE__ are pasted
      // as names, on the use's line and later lines alike; the rest of
      // the argument is numbered.
      {"C(__LINE__,x)", "__LINE__x", TK_Identifier},
      {"C(\n__LINE__,x)", "__LINE__x", TK_Identifier},
      {"C(x,\n__FILE__)", "x__FILE__", TK_Identifier},
      {"C(__LINE__ __LINE__,y)", "3 __LINE__y", TK_IntLiteral},
      // Substituted as a value first, it is that number when a later macro
      // pastes it.
      {"#define Q(a) C(x,a)\nQ(__LINE__)", "x4", TK_Identifier},
      {"#define Q(a) C(a,y)\nQ(\n__LINE__)", "5 y", TK_IntLiteral},
      // So is every other argument "##" pastes, all of its tokens; the
      // pasted result is scanned again, and a use not next to "##" takes
      // the expanded argument.
      {"#define Y 1\n#define P(a) a##x\nP(Y)", "Yx", TK_Identifier},
      {"#define x 1\n#define xy 5\nC(x,y)", "5", TK_IntLiteral},
      {"#define Z C\n#define P(a) a##x\nP(Z)", "Zx", TK_Identifier},
      {"#define Y 1\nC(Y Y,Y Y)", "1 YY 1", TK_IntLiteral},
      {"#define Y 1\n#define P(a) a a##x\nP(Y)", "1 Yx", TK_IntLiteral},
      {"#define E\n#define P(a) a##x\nP(E) P()", "Ex x", TK_Identifier},
  };
  for (const auto &C : Cases) {
    std::string Source = std::string("#version 330\n#define C(a,b) a##b\n") + C.Use;
    PPResult R = run(Source);
    EXPECT_EQ(R.Errors, 0u) << C.Use;
    EXPECT_EQ(R.text(), C.Text) << C.Use;
    ASSERT_FALSE(R.Tokens.empty()) << C.Use;
    EXPECT_EQ(R.Tokens[0].code, C.Code) << C.Use;
  }
}

// __LINE__ is the line it is used on, also when a macro's body brings it
// into a #if, and a macro's arguments on later lines keep the numbering of
// the last #line, __FILE__ among them its source string number (GLSL 4.30
// section 3.3, ES 3.00 section 3.4).
TEST_F(PreprocessorTest, LineNumbersReachMacroBodiesAndArguments) {
  const PPCase Cases[] = {
      {"#version 300 es\n#define L __LINE__\n#if L == 3\ny\n#endif", "y", nullptr},
      {"#version 330\n#define L __LINE__\n#if L != 3\n#error wrong\n#endif\nL", "6", nullptr},
      {"#version 330\n#line 20\n#define L __LINE__\n#if L == 21\ny\n#endif", "y", nullptr},
      // A body's __FILE__ is the source string of the use, as its
      // __LINE__ is the use's line: macros defined before "#line".
      {"#version 430\n#define C(x) x ## __FILE__\n#define F __FILE__\n#line 30 2\nC() F", "2 2",
       nullptr},
      {"#version 430\n#define C(x) x ## __FILE__\n#define F __FILE__\n#line 30 2\n"
       "#if C() == 2 && F == 2\ny\n#endif",
       "y", nullptr},
      {"#version 330\n#define F __FILE__\nF\n#line 9 4\nF\n#line 12 5\nF", "0 4 5", nullptr},
  };
  expectCases(Cases, true);
  // Each token's line and source string after "#line 50 7": the use's
  // arguments run onto later lines, through a macro whose body opens the
  // use of another, and past a comma of the inner use.
  struct {
    const char *Source;
    const char *Text;
    std::vector<uint32_t> Lines;
  } Uses[] = {
      {"#define F(a) a\nF(\nw\n)", "w", {52}},
      {"#define F(a) a\n#define G(a) F(a\nG(u\n)v)", "u v", {52, 53}},
      {"#define F(a,b) a b\n#define G(a) F(a,\nG(u\n)v)", "u v", {52, 53}},
      {"#define F(a) a\n#define G(a) F(a\nG(\n__LINE__))", "53", {53}},
      {"#define F(a) a\n#define G(a) F(a\nG(\n__FILE__))", "7", {53}},
      {"#define F(a,b) a b\nF(\n__FILE__,\n__LINE__)", "7 53", {52, 53}},
  };
  for (const auto &U : Uses) {
    PPResult R = run(std::string("#version 330\n#line 50 7\n") + U.Source);
    EXPECT_EQ(R.text(), U.Text) << U.Source;
    ASSERT_EQ(R.Tokens.size(), U.Lines.size()) << U.Source;
    for (size_t I = 0; I < U.Lines.size(); ++I) {
      EXPECT_EQ(R.Tokens[I].line, U.Lines[I]) << U.Source << " token " << I;
      EXPECT_EQ(R.Tokens[I].sourceString, 7u) << U.Source << " token " << I;
    }
  }
}

// Pasting with nothing leaves the other operand, as written; as in C++ the
// rescan then makes a __LINE__ or __FILE__ left alone its number, in the
// text and in a #if alike, unless a further "##" takes it as a name. A
// paste that makes no one token leaves the name to the same numbering.
TEST_F(PreprocessorTest, PositionMacrosPastedWithNothingAreNumbers) {
  struct {
    const char *Use;
    const char *Text;
    uint32_t Code; // of the first token
  } Cases[] = {
      {"P(__FILE__,)", "7", TK_IntLiteral},
      {"P(,__FILE__)", "7", TK_IntLiteral},
      {"P(__LINE__,)", "51", TK_IntLiteral},
      {"P(a __FILE__,)", "a 7", TK_Identifier},
      {"P3(,,__FILE__) P3(,__FILE__,)", "7 7", TK_IntLiteral},
      {"P3(__FILE__,,x) P3(,__LINE__,y)", "__FILE__x __LINE__y", TK_Identifier},
      {"P(__FILE__,+) P(-,__LINE__)", "7 + - 51", TK_IntLiteral},
      // Expanded as an argument, it is a number that a later "##" pastes.
      {"CALL(G, P(__LINE__,)) CALL(G, P(,__FILE__))", "51u 7u", TK_UintLiteral},
      {"#if P(__FILE__,) == 7 && P(,__LINE__) == 51\ny\n#endif", "y", TK_Identifier},
      {"#if P(__FILE__,+) 1 == 8\ny\n#endif", "y", TK_Identifier},
  };
  for (const auto &C : Cases) {
    std::string Source = std::string("#version 330\n#line 47 7\n#define P(a,b) a##b\n"
                                     "#define P3(a,b,c) a##b##c\n#define G(x) x##u\n"
                                     "#define CALL(m,a) m(a)\n") +
                         C.Use;
    PPResult R = run(Source);
    EXPECT_EQ(R.Errors, 0u) << C.Use;
    EXPECT_EQ(R.text(), C.Text) << C.Use;
    if (!R.Tokens.empty()) {
      EXPECT_EQ(R.Tokens[0].code, C.Code) << C.Use;
    }
  }
}

// "__LINE__", "__FILE__" and "__VERSION__" are predefined macros (GLSL 4.30
// section 3.3, ES 3.00 section 3.4), and "GL_ES" one of GLSL ES only, so
// defined and #ifdef see them, in a #if too.
TEST_F(PreprocessorTest, PredefinedMacrosAreDefined) {
  const PPCase Cases[] = {
      {"#version 330\n#if defined(__LINE__) && defined __FILE__\ny\n#endif", "y", nullptr},
      {"#version 330\n#if defined(__VERSION__) && !defined(GL_ES)\ny\n#endif", "y", nullptr},
      {"#version 300 es\n#if defined( __LINE__ ) && defined(GL_ES)\ny\n#endif", "y", nullptr},
      {"#version 330\n#ifdef __LINE__\ny\n#endif\n#ifndef __FILE__\nn\n#endif", "y", nullptr},
      // Elsewhere in the condition they are numbers still.
      {"#version 330\n#if __LINE__ == 2 && __FILE__ == 0\ny\n#endif", "y", nullptr},
  };
  expectCases(Cases, true);
}

TEST_F(PreprocessorTest, MessagesCarryThePositionOfTheDirective) {
  PPResult R = run("\n\n#elif 1\n");
  ASSERT_FALSE(R.Messages.empty());
  EXPECT_EQ(R.Messages[0], std::string("ERROR: 0:3: ") + getDiagText(DiagId::PPElifMismatch));
}

TEST_F(PreprocessorTest, LineDirectiveDependsOnVersion) {
  struct {
    const char *Source;
    uint32_t Line;
    uint32_t String;
  } Cases[] = {
      {"#version 330\n#line 10\nx", 10, 0},
      {"#version 120\n#line 10\nx", 11, 0},
      {"#version 300 es\n#line 10 4\nx", 10, 4},
      {"#version 330\n#line (5+5) (1+1)\nx", 10, 2},
      {"#version 330\n#define N 20\n#line N\nx", 20, 0},
      {"#version 330\n#line 4294967294\nx", 4294967294u, 0},
  };
  for (const auto &C : Cases) {
    PPResult R = run(C.Source);
    ASSERT_EQ(R.Tokens.size(), 1u) << C.Source;
    EXPECT_EQ(R.Tokens[0].line, C.Line) << C.Source;
    EXPECT_EQ(R.Tokens[0].sourceString, C.String) << C.Source;
  }
  const PPCase Errors[] = {
      {"#line\n", "", "'' : syntax error (0) #line\n"},
      {"#line -5\n", "", "'' : syntax error (5) #line does not accept negative line number\n"},
      {"#line - x\n", "", "'' : syntax error (6) #line\n"},
      {"#line 5 6 7\n", "", "'' : syntax error (11) #line\n"},
      {"#line x\n", "", "'' : syntax error (1) #line\n"},
      // The negative check applies to the value of an expression too.
      {"#line (-5)\n", "", "'' : syntax error (5) #line does not accept negative line number\n"},
      {"#line 1 (2-3)\n", "", "'' : syntax error (5) #line does not accept negative line number\n"},
      // No line number may pass 2^32-1, the directive's nor any that follows.
      {"#version 330\n#line 4294967295\n", "", "'' : syntax error (3) #line\n"},
      {"#version 330\n#line 4294967290\n\n\n\n\n\n\n\nx\n", "", "'' : syntax error (3) #line\n"},
      {"#version 120\n#line 4294967294\nx\ny", "", "'' : syntax error (3) #line\n"},
  };
  for (const PPCase &C : Errors)
    EXPECT_TRUE(run(C.Source).hasMessage(C.Message)) << C.Source;
}

TEST_F(PreprocessorTest, ConditionalDepthIsLimited) {
  std::string Ok, TooDeep;
  for (int I = 0; I < 255; ++I)
    Ok += "#if 1\n";
  Ok += "x\n";
  for (int I = 0; I < 255; ++I)
    Ok += "#endif\n";
  PPResult R = run(Ok);
  EXPECT_TRUE(R.Ok);
  EXPECT_EQ(R.text(), "x");
  for (int I = 0; I < 256; ++I)
    TooDeep += "#if 1\n";
  PPResult D = run(TooDeep);
  EXPECT_TRUE(D.hasMessage(getDiagText(DiagId::PPNestedIfLimit)));
}

TEST_F(PreprocessorTest, HostileSourcesAreBounded) {
  // Thirty doubling macros would expand to 2^30 tokens.
  std::string Bomb = "#define M0 x\n";
  for (int I = 1; I <= 30; ++I)
    Bomb += "#define M" + std::to_string(I) + " M" + std::to_string(I - 1) + " M" +
            std::to_string(I - 1) + "\n";
  Bomb += "M30\n";
  PPResult B = run(Bomb);
  EXPECT_FALSE(B.Ok);
  EXPECT_TRUE(B.hasMessage("macro expansion exceeds the limit"));

  // Deeply nested arguments and expressions do not exhaust the stack.
  std::string Nested = "#define F(x) x\n";
  for (int I = 0; I < 5000; ++I)
    Nested += "F(";
  Nested += "1";
  for (int I = 0; I < 5000; ++I)
    Nested += ")";
  PPResult N = run(Nested);
  EXPECT_FALSE(N.Ok);
  // Copying every level's arguments also meets the expansion limit.
  EXPECT_TRUE(N.hasMessage("nested too deeply") || N.hasMessage("exceeds the limit"));

  std::string Expr = "#if ";
  for (int I = 0; I < 100000; ++I)
    Expr += "(-";
  Expr += "1";
  for (int I = 0; I < 100000; ++I)
    Expr += ")";
  Expr += "\na\n#endif";
  PPResult E = run(Expr);
  EXPECT_TRUE(E.Ok);
  EXPECT_EQ(E.text(), "a");
}

// Sources shaped to make the preprocessor's cost grow faster than their
// size keep their answers; scripts/bench-glsl-pp-scaling.sh measures that
// their cost grows linearly.
TEST_F(PreprocessorTest, HostileShapesKeepTheirAnswers) {
  auto Lines = [](const std::string &Format, int Count, int Offset = 0) {
    std::string S;
    char Line[256];
    for (int I = 0; I < Count; ++I) {
      std::snprintf(Line, sizeof(Line), Format.c_str(), I + Offset, I + Offset - 1);
      S += Line;
    }
    return S;
  };
  auto List = [](const char *Prefix, int Count) {
    std::string S;
    for (int I = 0; I < Count; ++I)
      S += (I ? "," : "") + std::string(Prefix) + std::to_string(I);
    return S;
  };
  const struct {
    const char *Name;
    std::string Source;
    bool Ok;
    size_t Tokens;        // tokens kept
    const char *LastText; // text of the last token kept
    const char *Message;  // a message expected in the log, or null for none
    uint32_t Errors;
  } Shapes[] = {
      {"chain of 20000 object-like macros",
       "#define M0 x\n" + Lines("#define M%d M%d\n", 19999, 1) + "M19999\n", true, 1, "x", nullptr,
       0},
      {"chain of 2000 used 100 times",
       "#define M0 x\n" + Lines("#define M%d M%d\n", 1999, 1) + Lines("M1999\n", 100), true, 100,
       "x", nullptr, 0},
      // Each unclosed use is reported; none searches the text after it again.
      {"30000 unclosed uses", "#define F(x) x\n" + Lines("F(\n", 30000) + "#define G 1\nF(G)\n",
       false, 30000 * 2 + 1, "1", "'F' : Expected comma or bracket\n", 30000},
      {"unclosed uses from a macro body", "#define F(x) x\n#define H F(\n" + Lines("H\n", 30000),
       false, 30001, "H", "'F' : Expected comma or bracket\n", 1},
      // Parameter lists are hashed and have a limit.
      {"1024 parameters",
       "#define F(" + List("p", 1024) + ") p1023 p0\nF(" + List("", 1024) + ")\n", true, 2, "0",
       nullptr, 0},
      {"1025 parameters", "#define F(" + List("p", 1025) + ") p0\n", false, 0, nullptr,
       "'F' : Too many macro parameters (at most 1024)\n", 1},
      {"a duplicate among 1000 parameters", "#define F(" + List("p", 1000) + ",p500) p0\n", false,
       0, nullptr, "'p500' : not unique parameter name\n", 1},
  };
  for (const auto &S : Shapes) {
    PPResult R = run(S.Source);
    EXPECT_EQ(R.Ok, S.Ok) << S.Name;
    EXPECT_EQ(R.Tokens.size(), S.Tokens) << S.Name;
    if (!R.Tokens.empty() && S.LastText) {
      EXPECT_STREQ(R.Tokens.back().text, S.LastText) << S.Name;
    }
    if (S.Message) {
      EXPECT_TRUE(R.hasMessage(S.Message))
          << S.Name << "\nfirst message: " << (R.Messages.empty() ? "(none)" : R.Messages[0]);
    }
    EXPECT_EQ(R.Errors, S.Errors) << S.Name << " " << (R.Messages.empty() ? "" : R.Messages[0]);
  }
}

// The strings of all units together may hold GLSL_MAX_SOURCE_BYTES bytes;
// one more is refused before anything is scanned.
TEST_F(PreprocessorTest, SourceSizeIsLimited) {
  std::string Comment = "//" + std::string(GLSL_MAX_SOURCE_BYTES / 2 - 2, 'c');
  std::string Last = Comment.substr(0, Comment.size() - 2) + "\nx";
  PPResult R = run(std::vector<std::string>{Comment, Last});
  EXPECT_TRUE(R.Ok);
  EXPECT_EQ(R.text(), "x");
  R = run(std::vector<std::string>{Comment, Last + " "});
  EXPECT_FALSE(R.Ok);
  EXPECT_TRUE(R.Tokens.empty());
  char Expected[160];
  std::snprintf(Expected, sizeof(Expected), getDiagText(DiagId::SourceTooLarge),
                static_cast<unsigned long long>(GLSL_MAX_SOURCE_BYTES) + 1, GLSL_MAX_SOURCE_BYTES);
  EXPECT_TRUE(R.hasMessage(Expected)) << (R.Messages.empty() ? "(none)" : R.Messages[0]);
}

#if defined(__SANITIZE_ADDRESS__)
#define PXC_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PXC_UNDER_ASAN 1
#endif
#endif

// A compile that runs out of memory says so in its log. A child process
// with a limited address space preprocesses a source whose tokens do not
// fit in it.
TEST_F(PreprocessorTest, RunningOutOfMemorySaysSo) {
#ifdef PXC_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory does not live with an address-space limit";
#else
  std::string Source(GLSL_MAX_SOURCE_BYTES, '(');
  std::fflush(nullptr);
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    long Pages = 0;
    if (FILE *F = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(F, "%ld", &Pages) != 1)
        Pages = 0;
      std::fclose(F);
    }
    rlimit Limit;
    Limit.rlim_cur = Limit.rlim_max = rlim_t(Pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (16u << 20);
    if (!Pages || setrlimit(RLIMIT_AS, &Limit) != 0)
      _exit(2);
    PPResult R = run(Source);
    _exit(!R.Ok && R.InternalErrors && R.hasMessage(getDiagText(DiagId::OutOfMemory)) ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0);
#endif
}

TEST_F(PreprocessorTest, ExtensionDirective) {
  PPResult R = run("#version 310 es\n#extension GL_EXT_geometry_shader : enable\n", 1);
  EXPECT_TRUE(R.Ok);
  EXPECT_TRUE(ExtensionSetHas(Data.state->enabledExtensions, EXT_EXT_shader_io_blocks));
  R = run("#version 300 es\n#extension GL_EXT_geometry_shader : enable\n", 1);
  EXPECT_TRUE(R.hasMessage("Extension GL_EXT_geometry_shader not supported\n"));
  EXPECT_EQ(R.Errors, 0u);
  EXPECT_FALSE(ExtensionSetHas(Data.state->enabledExtensions, EXT_EXT_geometry_shader));
  R = run("#version 330\n#extension GL_ARB_shader_image_size : require\n");
  EXPECT_TRUE(R.hasMessage("'' : extension 'GL_ARB_shader_image_size' requires "
                           "extension 'GL_ARB_shader_image_load_store' to be enabled.\n"));
  R = run("#version 310 es\n#extension GL_EXT_geometry_shader : enable\n"
          "#extension all : disable\n",
          1);
  EXPECT_TRUE(R.Ok);
  EXPECT_FALSE(ExtensionSetHas(Data.state->enabledExtensions, EXT_EXT_shader_io_blocks));
  R = run("#extension all : require\n");
  EXPECT_TRUE(R.hasMessage(getDiagText(DiagId::PPExtensionAllEnabled)));
  R = run("#extension GL_ARB_texture_rectangle : sometimes\n");
  EXPECT_TRUE(R.hasMessage("'' : behaviour 'sometimes' is not supported\n"));
  R = run("#extension GL_ARB_texture_rectangle\n");
  EXPECT_TRUE(R.hasMessage(getDiagText(DiagId::PPExtensionNoColon)));
  R = run("#extension\n");
  EXPECT_TRUE(R.hasMessage(getDiagText(DiagId::PPExtensionNoName)));
}

TEST_F(PreprocessorTest, DumpShowsDirectivesAndTokens) {
  PPResult R = run("#version 330\n#pragma optimize(off)\n#extension "
                   "GL_ARB_texture_rectangle : enable\nvoid main() {\nint a = 1;\n}\n",
                   0, true);
  EXPECT_EQ(R.Dump, "#version 330\n#pragma optimize ( off )\n"
                    "#extension GL_ARB_texture_rectangle : enable\n"
                    "void main(){\n\t int a=1;\n}\n\n");
  // Indentation stops at eight levels: the dump of n open braces is not
  // quadratic in n.
  R = run("{\n{\n{\n{\n{\n{\n{\n{\n{\n{\nx\n}\ny\n", 0, true);
  std::string Eight;
  for (int I = 0; I < 8; ++I)
    Eight += "\t ";
  EXPECT_EQ(R.Dump, "{\n\t {\n\t \t {\n\t \t \t {\n\t \t \t \t {\n\t \t \t \t \t {\n"
                    "\t \t \t \t \t \t {\n\t \t \t \t \t \t \t {\n" +
                        Eight + "{\n" + Eight + "{\n" + Eight + "x\n" + Eight + "}\n" + Eight +
                        "y\n\n");
}

} // namespace
} // namespace pxc
