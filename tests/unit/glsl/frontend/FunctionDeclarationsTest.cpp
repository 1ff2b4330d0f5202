// Function declarations from source: main, overloading and redeclaring user
// and built-in functions, definitions and their parameters, subroutine
// types and their implementations, and the whole-program rows that read
// the functions (main missing, recursion, prototypes without a body, the
// order of the definitions).
#include "PPTestFixture.h"
#include "ShaderUnits.h"
#include "SourceCompile.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/builtins/BuiltInSymbols.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace pxc {
namespace {

const char *const V430 = "#version 430\n";

class FunctionDeclarationsTest : public SourceCompileTest {
public:
  // The log of a compile with the whole-program checks, compile only or
  // not, in the API (1 GLSL ES) until a version line says otherwise.
  std::string compileProgram(const std::string &Source, bool CompileOnly, uint32_t Kind = Fragment,
                             uint32_t Api = 0) {
    ShaderUnits Sources({Source});
    GLSLShaderRequest Request = {};
    Data.languageProfile = Api;
    Request.compilerData = &Data;
    Sources.fill(Request);
    Request.shaderKind = Kind;
    Request.compileOnly = CompileOnly;
    Request.wholeProgramChecks = 1;
    GLSLInfoLog Log;
    InfoLogInit(&Log);
    GLSLModuleResult *Result = nullptr;
    GLSLCompileSource(&Request, &Result, nullptr, &Log, 0);
    FreeGLSLModuleResult(Result);
    std::string Text;
    for (uint32_t I = 0; I < Log.stored; ++I)
      Text += InfoLogGetMessage(&Log, I)->text.text;
    if (Log.internalErrors)
      Text += "internal errors\n";
    InfoLogFree(&Log);
    Data.state->infoLog = nullptr;
    return Text;
  }
};

TEST_F(FunctionDeclarationsTest, MainAndGlobalScope) {
  check({
      // main keeps being defined: no second message follows.
      {Fragment, std::string(V430) + "int main() { return 0; }\n",
       "ERROR: 0:2: 'int' : main function cannot return a value\n"},
      {Fragment, std::string(V430) + "void main(int a, float b) { }\n",
       "ERROR: 0:2: 'main' : function cannot take any parameter(s)\n"},
      {Fragment, std::string(V430) + "void main() { void g(); }\n",
       "ERROR: 0:2: 'g' : function definition must be at global scope\n"},
      {Fragment, std::string(V430) + "float f; void f() { }\nvoid main() { }\n",
       "ERROR: 0:2: 'f' : redeclaring name\n"},
      {Fragment, std::string(V430) + "subroutine void main();\nvoid main() { }\n",
       "ERROR: 0:2: 'main' : cannot be a subroutine type\n"},
  });
}

TEST_F(FunctionDeclarationsTest, PrototypesAndBodies) {
  check({
      {Fragment,
       std::string(V430) + "void f(float a);\nvoid f(float a) { }\n"
                           "void main() { f(1.0); }\n",
       ""},
      // Overloads by parameter types.
      {Fragment,
       std::string(V430) + "float f(float a) { return a; }\nint f(int a) { return a; }\n"
                           "void main() { float x = f(1.0); int i = f(1); }\n",
       ""},
      {Fragment,
       std::string(V430) + "void f(float a);\nint f(float a) { return 1; }\n"
                           "void main() { }\n",
       // The function keeps its first return type.
       "ERROR: 0:3: 'int' : overloaded function must have the same return type\n"
       "ERROR: 0:3: 'return' : void function cannot return a value\n"},
      {Fragment,
       std::string(V430) + "void f(in float a);\nvoid f(out float a) { }\n"
                           "void main() { }\n",
       "ERROR: 0:3: 'out' : overloaded functions must have the same parameter qualifiers\n"},
      {Fragment,
       std::string(V430) + "void f(const float a);\nvoid f(float a) { }\n"
                           "void main() { }\n",
       "ERROR: 0:3: '' : overloaded functions must have the same type qualifiers\n"},
      // A second body is still checked as a definition.
      {Fragment, std::string(V430) + "void f() { }\nvoid f() { return 1; }\nvoid main() { }\n",
       "ERROR: 0:3: 'f' : function already has a body\n"
       "ERROR: 0:3: 'return' : void function cannot return a value\n"},
      // A prototype after the body adds nothing.
      {Fragment, std::string(V430) + "void f() { }\nvoid f();\nvoid main() { f(); }\n", ""},
      {Fragment,
       std::string(V430) + "void f(float);\nvoid f(float a) { a = 2.0; }\n"
                           "void main() { }\n",
       ""},
      {Fragment, std::string(V430) + "void f(float a, int a) { }\nvoid main() { }\n",
       "ERROR: 0:2: 'a' : redeclaring name\n"},
      {Fragment, std::string(V430) + "float f(float x) { x = 1.0; }\nvoid main() { }\n",
       "ERROR: 0:2: 'f' : function does not return a value\n"},
  });
}

// GLSL 1.10-4.30 section 6.1 (ES 1.00-3.20 the same): the return type of
// a function and the qualifiers of its parameters must match in every
// declaration of one signature, in whichever order the prototype and the
// body come.
TEST_F(FunctionDeclarationsTest, PrototypesAfterTheBodyMatchIt) {
  const char *Heads[] = {"#version 110\n",
                         "#version 330\n",
                         "#version 430\n",
                         "#version 100\nprecision mediump float;\n",
                         "#version 300 es\nprecision mediump float;\n",
                         Es310};
  const struct {
    const char *Declarations;
    const char *Error; // null: accepted
  } Forms[] = {
      {"float f(float a) { return a; }\nint f(float b);\n",
       "'int' : overloaded function must have the same return type\n"},
      {"void f(float a) { }\nvoid f(out float b);\n",
       "'out' : overloaded functions must have the same parameter qualifiers\n"},
      {"void f(inout float a) { }\nvoid f(float b);\n",
       "'in' : overloaded functions must have the same parameter qualifiers\n"},
      {"void f(float a) { }\nvoid f(const float b);\n",
       "'const' : overloaded functions must have the same type qualifiers\n"},
      {"float f(out float a) { a = 1.0; return a; }\nfloat f(out float);\n", nullptr},
  };
  for (const char *Head : Heads)
    for (const auto &F : Forms) {
      std::string Text = Head;
      int Line = 2 + int(std::count(Text.begin(), Text.end(), '\n'));
      std::string Expected =
          F.Error ? "ERROR: 0:" + std::to_string(Line) + ": " + F.Error : std::string();
      check({{Fragment, Text + F.Declarations + "void main() { }\n", Expected}});
    }
}

// GLSL 1.10-4.30 and ES 1.00-3.20 section 6.1: "The formal argument names
// ... are optional for both the declaration and definition forms." A
// parameter without a name takes its argument, and nothing can read it;
// a type list without a body is still no definition.
TEST_F(FunctionDeclarationsTest, DefinitionsMayLeaveParametersUnnamed) {
  const char *Versions[] = {"#version 110\n",
                            "#version 150\n",
                            "#version 330\n",
                            V430,
                            "#version 100\nprecision mediump float;\n",
                            "#version 300 es\nprecision mediump float;\n",
                            Es320};
  const char *Accepted[] = {
      "float pick(float, float) { return 1.0; }\nvoid main() { float x = pick(1.0, 2.0); }\n",
      "float pick(float, float b, float) { return b; }\n"
      "void main() { float x = pick(1.0, 2.0, 3.0); }\n",
      // Overloads: each function's unnamed parameters are its own.
      "void f(float, float) { }\nvoid f(int, int) { }\n"
      "void main() { f(1.0, 2.0); f(1, 2); }\n",
      "void f(float);\nvoid f(float) { }\nvoid main() { f(1.0); }\n",
      "void f(out float, inout vec2, mat2) { }\n"
      "void main() { float a; vec2 b; f(a, b, mat2(1.0)); }\n",
      "void f(void) { }\nvoid g() { }\nvoid main() { f(); g(); }\n",
  };
  for (const char *Version : Versions) {
    for (const char *Source : Accepted)
      EXPECT_EQ(compile(std::string(Version) + Source, Fragment), "") << Version << Source;
    // The line after the version's (and the precision's).
    auto Line = 1 + std::count(Version, Version + std::strlen(Version), '\n');
    std::string At = "ERROR: 0:" + std::to_string(Line) + ": ";
    EXPECT_EQ(
        compile(std::string(Version) + "float f(float) { return x; }\nvoid main() { }\n", Fragment),
        At + "'x' : undeclared identifier\n")
        << Version;
    EXPECT_EQ(compile(std::string(Version) + "float f(float, float) return 1.0;\nvoid main() { }\n",
                      Fragment),
              At + "Unexpected syntax error\n")
        << Version;
  }
}

TEST_F(FunctionDeclarationsTest, GlslEs100) {
  struct Case {
    const char *Source;
    const char *Messages;
  } Cases[] = {
      // GLSL ES 1.00 section 6.1: one prototype only, before the body or
      // after it.
      {"void f();\nvoid f();\nvoid f() { }\nvoid main() { f(); }\n",
       "ERROR: 0:3: Only a single function prototype is allowed\n"},
      {"void f(float a) { }\nvoid f(float b);\nvoid f(float c);\nvoid main() { }\n",
       "ERROR: 0:4: Only a single function prototype is allowed\n"},
      {"void f(float b);\nvoid f(float a) { }\nvoid f(float c);\nvoid main() { }\n",
       "ERROR: 0:4: Only a single function prototype is allowed\n"},
      {"void f(float a) { }\nvoid f(float b);\nvoid main() { f(1.0); }\n", ""},
      // Built-ins are overloaded, never redeclared.
      {"float sin(int x) { return 1.0; }\nvoid main() { }\n", ""},
      {"float sin(float x) { return 1.0; }\nvoid main() { }\n",
       "ERROR: 0:2: 'sin' : cannot redeclare built-in function (only overloading is allowed)\n"},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(
        compileProgram(std::string("precision mediump float;\n") + C.Source, true, Fragment, 1),
        C.Messages)
        << C.Source;
  // Later versions take more than one prototype.
  check({{Fragment,
          std::string(Es310) + "void f();\nvoid f();\nvoid f() { }\nvoid main() { f(); }\n", ""}});
}

TEST_F(FunctionDeclarationsTest, BuiltInFunctions) {
  check({
      // Desktop GLSL redeclares and overloads the built-ins.
      {Fragment,
       std::string(V430) + "float sin(float x) { return x; }\n"
                           "float sin(int x) { return 1.0; }\nvoid main() { }\n",
       ""},
      {Fragment, std::string(V430) + "int sin(float x) { return 1; }\nvoid main() { }\n",
       "ERROR: 0:2: 'int' : overloaded functions must have the same return type\n"},
      // Later GLSL ES does neither.
      {Fragment, std::string(Es310) + "float sin(int x) { return 1.0; }\nvoid main() { }\n",
       "ERROR: 0:3: 'sin' : cannot redeclare or overload built-in function\n"},
      {Fragment, std::string(Es310) + "float sin(float x);\nvoid main() { }\n",
       "ERROR: 0:3: 'sin' : cannot redeclare or overload built-in function\n"},
      // A built-in variable's name is no function's.
      {Fragment, std::string(V430) + "void gl_FragDepth() { }\nvoid main() { }\n",
       "ERROR: 0:2: 'gl_FragDepth' : redeclaring name\n"},
  });
}

const char *const Colour = "#version 400\nsubroutine vec4 Colour(vec3 n);\n";

TEST_F(FunctionDeclarationsTest, SubroutineTypesAndImplementations) {
  check({
      // The type's name is a type name from its declaration on.
      {Fragment,
       std::string(Colour) + "subroutine uniform Colour pick;\n"
                             "subroutine(Colour) vec4 red(vec3 n) { return vec4(n, 1.0); }\n"
                             "subroutine(Colour) vec4 blue(vec3 n) { return vec4(n.zyx, 1.0); }\n"
                             "void main() { }\n",
       ""},
      // Unnamed parameters are fine in a subroutine type.
      {Fragment, std::string(Colour) + "subroutine float Weight(float, int);\nvoid main() { }\n",
       ""},
      {Fragment, std::string(Colour) + "subroutine void Colour(float);\nvoid main() { }\n",
       "ERROR: 0:3: 'Colour' : redeclaring name\n"},
      // The implementation must have the type's signature; each mismatch
      // ends the parse.
      {Fragment,
       std::string(Colour) + "subroutine(Colour) vec4 red(vec3 n, float k) { return vec4(k); }\n",
       "ERROR: 0:3: 'red' : parameter count does not match parameter count of subroutine type "
       "'Colour'.\n"},
      {Fragment, std::string(Colour) + "subroutine(Colour) vec3 red(vec3 n) { return n; }\n",
       "ERROR: 0:3: 'red' : return type does not match return type of subroutine type "
       "'Colour'.\n"},
      {Fragment,
       std::string(Colour) + "subroutine(Colour) vec4 red(vec2 n) { return vec4(n, n); }\n",
       "ERROR: 0:3: 'red' : parameter type 1 does not match parameter type 1 of subroutine type "
       "'Colour'.\n"},
      // A structure's name is a type name, but no subroutine type.
      {Fragment,
       std::string(Colour) + "struct S { float f; };\n"
                             "subroutine(S) vec4 red(vec3 n) { return vec4(n, 1.0); }\n",
       "ERROR: 0:4: 'S' : does not name a valid subroutine\n"},
  });
}

TEST_F(FunctionDeclarationsTest, WholeProgramRows) {
  const std::string Recursive = std::string(V430) + "void f();\nvoid g() { f(); }\n"
                                                    "void f() { g(); }\nvoid main() { f(); }\n";
  const std::string Depth = "ERROR: Function call depth > 1024 detected, probable recursion.\n";
  // Chains of distinct functions: main at depth 0 calls f0 at depth 1, so
  // the last of Last + 1 functions sits at depth Last + 1.
  auto ChainTo = [](int Last) {
    std::string Chain = V430;
    for (int I = Last; I >= 0; --I)
      Chain += "void f" + std::to_string(I) + "() { " +
               (I < Last ? "f" + std::to_string(I + 1) + "(); " : std::string()) + "}\n";
    return Chain + "void main() { f0(); }\n";
  };
  const std::string Chain = ChainTo(1100), AtLimit = ChainTo(1023), PastLimit = ChainTo(1024);
  // Forty diamonds in a row: 2^40 paths from main, each function walked
  // once; with a call back to main at the bottom, the recursion is found.
  std::string Diamonds = V430, Looping = V430;
  Diamonds += "void f40() { }\nvoid g40() { }\n";
  Looping += "void main();\nvoid f40() { main(); }\nvoid g40() { }\n";
  for (int I = 39; I >= 0; --I) {
    const std::string Next = std::to_string(I + 1), Here = std::to_string(I);
    const std::string Pair = "void f" + Here + "() { f" + Next + "(); g" + Next + "(); }\n" +
                             "void g" + Here + "() { g" + Next + "(); f" + Next + "(); }\n";
    Diamonds += Pair;
    Looping += Pair;
  }
  Diamonds += "void main() { f0(); }\n";
  Looping += "void main() { g0(); }\n";
  struct Case {
    std::string Source;
    bool CompileOnly;
    const char *Messages;
  } Cases[] = {
      {std::string(V430) + "void f() { }\n", false, "ERROR: main() function is missing.\n"},
      {std::string(V430) + "void f() { }\n", true, ""},
      {std::string(V430) + "float main;\n", false, "ERROR: main() function is missing.\n"},
      {Recursive, true, Depth.c_str()},
      {Recursive, false, Depth.c_str()},
      {std::string(V430) + "void main() { main(); }\n", true, Depth.c_str()},
      {Chain, true, Depth.c_str()},
      {AtLimit, false, ""},
      {PastLimit, false, Depth.c_str()},
      {Diamonds, false, ""},
      {Looping, true, Depth.c_str()},
      // GLSL 4.30 section 6.1.1 (GLSL ES 3.00 alike): a cycle in the static
      // call graph is recursion even where main never reaches it; once per
      // call that closes the cycle, at the function called.
      {std::string(V430) + "void f() { f(); }\nvoid main() { }\n", true,
       "ERROR: 'f' : function recursion is not allowed\n"},
      {std::string(V430) + "float f(float x) { return f(x); }\nvoid main() { }\n", false,
       "ERROR: 'f' : function recursion is not allowed\n"},
      {"#version 300 es\nvoid g();\nvoid f() { g(); }\nvoid g() { f(); }\n"
       "void h() { f(); g(); }\nvoid main() { }\n",
       false, "ERROR: 'g' : function recursion is not allowed\n"},
      {"#version 110\nvoid f();\nvoid g() { f(); g(); }\nvoid f() { g(); }\nvoid main() { }\n",
       false,
       "ERROR: 'f' : function recursion is not allowed\nERROR: 'g' : function recursion is not "
       "allowed\n"},
      // Functions main never calls, calling each other without a cycle.
      {"#version 300 es\nvoid f() { }\nvoid g() { f(); f(); }\nvoid h() { g(); f(); }\n"
       "void main() { f(); }\n",
       false, ""},
      // A prototype main calls but nobody defines.
      {std::string(V430) + "void f();\nvoid main() { f(); }\n", false,
       "ERROR: Function 'f' has no body.\n"},
      {std::string(V430) + "void f();\nvoid main() { f(); }\n", true, ""},
      {std::string(V430) + "void f();\nvoid main() { }\n", false, ""},
      // A call through a subroutine uniform walks every implementation.
      {std::string(Colour) + "subroutine uniform Colour pick;\n"
                             "subroutine(Colour) vec4 red(vec3 n) { return vec4(n, 1.0); }\n"
                             "out vec4 o;\nvoid main() { o = pick(vec3(1.0)); }\n",
       false, ""},
      {std::string(Colour) + "subroutine uniform Colour pick;\nvec4 around(vec3 n);\n"
                             "subroutine(Colour) vec4 red(vec3 n) { return around(n); }\n"
                             "vec4 around(vec3 n) { return pick(n); }\n"
                             "out vec4 o;\nvoid main() { o = pick(vec3(1.0)); }\n",
       true, Depth.c_str()},
      // Through a subroutine uniform main never calls, a cycle is recursion
      // all the same, at the subroutine type called (GLSL 4.00 and 4.30).
      {std::string(Colour) + "subroutine uniform Colour pick;\n"
                             "subroutine(Colour) vec4 red(vec3 n) { return pick(n); }\n"
                             "void main() { }\n",
       false, "ERROR: 'Colour' : function recursion is not allowed\n"},
      {"#version 430\nsubroutine vec4 Colour(vec3 n);\nsubroutine uniform Colour pick;\n"
       "vec4 around(vec3 n);\n"
       "subroutine(Colour) vec4 red(vec3 n) { return around(n); }\n"
       "vec4 around(vec3 n) { return pick(n); }\nvoid main() { }\n",
       true, "ERROR: 'Colour' : function recursion is not allowed\n"},
      {std::string(Colour) + "subroutine float Size();\nsubroutine uniform Colour pick;\n"
                             "subroutine uniform Size size;\n"
                             "subroutine(Size) float one() { return pick(vec3(1.0)).x; }\n"
                             "subroutine(Colour) vec4 red(vec3 n) { return vec4(size()); }\n"
                             "void main() { }\n",
       false, "ERROR: 'Colour' : function recursion is not allowed\n"},
      // Unreached calls through subroutine uniforms without a cycle.
      {std::string(Colour) + "subroutine uniform Colour pick;\n"
                             "subroutine(Colour) vec4 red(vec3 n) { return vec4(n, 1.0); }\n"
                             "subroutine(Colour) vec4 blue(vec3 n) { return vec4(n, 0.0); }\n"
                             "vec4 twice(vec3 n) { return pick(n) + pick(n); }\n"
                             "void main() { }\n",
       false, ""},
      // A subroutine function may not share its name.
      {std::string(Colour) + "subroutine(Colour) vec4 red(vec3 n) { return vec4(n, 1.0); }\n"
                             "vec4 red(float x) { return vec4(x); }\nvoid main() { }\n",
       true, "ERROR: Overloaded function 'red' cannot be made a subroutine.\n"},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(compileProgram(C.Source, C.CompileOnly), C.Messages)
        << C.Source.substr(0, 200) << (C.CompileOnly ? " (compile only)" : "");
}

// Parses a source into a program table of its own and runs the
// whole-program checks on it, leaving the table and tree to be read.
class FunctionRecordsTest : public PPTest {
public:
  void TearDown() override {
    FreeParseTreeNodes(&Context);
    FreeTokenStream(Stream);
    if (Program) {
      SymTabListRemove(Data.state->tables, Program);
      SymTabDestroy(Program);
    }
    if (BuiltIns) {
      SymTabListRemove(Data.state->tables, BuiltIns);
      SymTabDestroy(BuiltIns);
    }
    PPTest::TearDown();
  }

  // Parses Source as the stage and runs the checks; the messages of both.
  std::string parse(const std::string &Source, uint32_t Stage = Fragment) {
    // Every built-in of the stage at 430 (no source to filter by).
    BuiltIns = SymTabCreate(Data.state->tables, "BuiltIns", 64, nullptr);
    Data.state->languageVersion = 430;
    EXPECT_TRUE(BuiltIns && DeclareBuiltInSymbols(Data.state, BuiltIns, nullptr, Stage, &Data));
    Data.state->languageVersion = 0;
    Program = BuiltIns ? SymTabCreate(Data.state->tables, "Program", 16, BuiltIns) : nullptr;
    if (!Program)
      return "no tables";
    const char *Text = Source.c_str();
    const char *const *Unit = &Text;
    uint32_t Count = 1;
    GLSLShaderRequest Request = {};
    Request.compilerData = &Data;
    Request.unitCount = 1;
    Request.stringCounts = &Count;
    Request.strings = &Unit;
    Request.shaderKind = Stage;
    Request.wholeProgramChecks = 1;
    EXPECT_TRUE(PreprocessCompileRequest(&Request, &Stream));
    if (!Stream)
      return "no tokens";
    GLSLExtensionSets Sets = {Data.state->enabledExtensions, {}, {}};
    EXPECT_TRUE(ClassifyKeywords(Log, Stream->tokens, Stream->tokenCount, 0,
                                 Data.state->languageVersion, Sets));
    Context.compilerData = &Data;
    Context.log = Log;
    Context.stage = Stage;
    Context.programTable = Program;
    Context.positionPattern.kind = 3; // not yet decided
    EXPECT_EQ(ASTParseTokens(Stream, &Context), PR_Accepted);
    RunWholeProgramChecks(&Request, &Context, Log);
    std::string Messages;
    for (const std::string &M : logMessages())
      Messages += M;
    return Messages;
  }
  // The function of the signature, or null.
  FunctionRecord *function(const char *Signature, SymbolId *IdOut = nullptr) {
    SymbolId Id = 0;
    auto *Record = static_cast<FunctionRecord *>(SymTabFindByName(Program, Signature, &Id, false));
    if (IdOut)
      *IdOut = Id;
    return Record && Record->kind == SK_Function ? Record : nullptr;
  }
  // The symbols of the top-level definitions, in tree order.
  std::vector<std::string> definitions() {
    std::vector<std::string> Names;
    auto *Root = static_cast<ParseTreeNode *>(Context.root);
    for (uint32_t I = 0; Root && I < Root->childCount; ++I)
      if (Root->children[I]->kind == PNK_FunctionDefinition)
        Names.push_back(SymTabGetSymbolName(Program, Root->children[I]->symbolId));
    return Names;
  }

  SymbolTable *BuiltIns = nullptr;
  SymbolTable *Program = nullptr;
  TokenStream *Stream = nullptr;
  ParseContext Context = {};
};

TEST_F(FunctionRecordsTest, RecordOfADefinition) {
  Data.state->sourceInfoRequested = 1;
  ASSERT_EQ(parse("#version 430\nfloat f(float a, int b);\nfloat f(float a, int b)\n{\n"
                  "  for (int i = 0; i < b; ++i) { a += 1.0; }\n  return a;\n}\n"
                  "void main() { f(1.0, 2); }\n"),
            "");
  SymbolId Id = 0;
  FunctionRecord *F = function("f@fn@floatint", &Id);
  ASSERT_NE(F, nullptr);
  EXPECT_STREQ(F->name, "f");
  EXPECT_EQ(F->functionKind, 1u);
  EXPECT_EQ(F->unnamedWord, 0x7FFFFFFF);
  EXPECT_EQ(F->prototype, 0);
  EXPECT_EQ(F->builtinNumber, GLSL_USER_FUNCTION_NUMBER);
  EXPECT_EQ(F->methodKind, 3u);
  EXPECT_EQ(F->featureWord, 0u);
  // The walk from main visited it once, one call deep.
  EXPECT_EQ(F->visitCount, 1u);
  EXPECT_EQ(F->greatestDepth, 1u);
  EXPECT_STREQ(SymTabGetSymbolName(Program, F->returnValueId), "@returnval_f@fn@floatint");
  ASSERT_EQ(F->parameterCount, 2u);
  EXPECT_EQ(F->parameterTypes[1].typeSpecifier, uint32_t(GTS_Int));
  EXPECT_STREQ(SymTabGetSymbolName(Program, F->parameterIds[0]), "a");
  EXPECT_STREQ(SymTabGetSymbolName(Program, F->parameterIds[1]), "b");
  // The body's braces, not the loop's.
  EXPECT_EQ(F->bodyPositions[0], 4u);
  EXPECT_EQ(F->bodyPositions[1], 0u);
  EXPECT_EQ(F->bodyPositions[2], 7u);
  EXPECT_EQ(F->bodyPositions[3], 0u);
  // main is the entry definition.
  auto *Entry = static_cast<ParseTreeNode *>(Context.entryDefinition);
  ASSERT_NE(Entry, nullptr);
  EXPECT_STREQ(SymTabGetSymbolName(Program, Entry->symbolId), "main@fn@");
}

TEST_F(FunctionRecordsTest, SubroutineImplementationsInDeclarationOrder) {
  ASSERT_EQ(parse("#version 400\nsubroutine vec4 Colour(vec3 n);\nsubroutine float Weight(float);\n"
                  "subroutine(Colour) vec4 red(vec3 n) { return vec4(n, 1.0); }\n"
                  "subroutine(Weight) float halve(float w) { return w * 0.5; }\n"
                  "subroutine(Colour) vec4 blue(vec3 n) { return vec4(n.zyx, 1.0); }\n"
                  "void main() { }\n"),
            "");
  FunctionRecord *Type = function("@sub_type@Colour");
  ASSERT_NE(Type, nullptr);
  EXPECT_EQ(Type->functionKind, 7u);
  SymbolId Red = 0, Blue = 0;
  ASSERT_NE(function("red@fn@vec3", &Red), nullptr);
  ASSERT_NE(function("blue@fn@vec3", &Blue), nullptr);
  EXPECT_EQ(function("red@fn@vec3")->subroutine, 1);
  ASSERT_EQ(Type->implementationCount, 2u);
  EXPECT_EQ(Type->implementations[0], Red);
  EXPECT_EQ(Type->implementations[1], Blue);
  EXPECT_EQ(function("@sub_type@Weight")->implementationCount, 1u);
  // An unnamed parameter of a subroutine type is declared all the same
  // (in the scope its declaration closed).
  bool Unnamed = false;
  for (uint32_t I = 0; I < Program->entryCount; ++I)
    Unnamed |=
        Program->entries[I].name && std::string(Program->entries[I].name) == "@sub_type@Weight@00";
  EXPECT_TRUE(Unnamed);
}

TEST_F(FunctionRecordsTest, DefinitionsOrderedByCallDepthMainLast) {
  // main calls a and c; a calls b; b calls c: c is deepest.
  ASSERT_EQ(parse("#version 430\nvoid a();\nvoid b();\nvoid c();\nvoid main() { a(); c(); }\n"
                  "uniform float u;\nvoid b() { c(); }\nvoid a() { b(); }\nvoid c() { }\n"),
            "");
  EXPECT_EQ(definitions(), (std::vector<std::string>{"c@fn@", "b@fn@", "a@fn@", "main@fn@"}));
  auto *Root = static_cast<ParseTreeNode *>(Context.root);
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->children[0]->kind, uint32_t(PNK_Declaration));
}

// Every call of a built-in is listed in the parse context, in call order;
// each function's flag follows the function it called last: set when that
// was a lookup whose precision comes from its sampler, clear after any
// other built-in, a user function or a constructor.
TEST_F(FunctionRecordsTest, CalledBuiltInsAndTheCallerFlag) {
  ASSERT_EQ(parse("#version 430\nuniform sampler2D s;\nuniform float u;\nin vec2 c;\n"
                  "out vec4 o;\nfloat g = sin(u);\n"
                  "vec4 last() { return texture(s, c); }\n"
                  "vec4 notLast() { vec4 t = texture(s, c); return t * abs(u); }\n"
                  "float slope() { return dFdx(u); }\n"
                  "float plain() { return u; }\n"
                  "vec4 viaUser() { return last(); }\n"
                  "vec4 built() { vec4 t = texture(s, c); return vec4(t.x); }\n"
                  "void main() { o = notLast() + vec4(plain() + slope()) + viaUser() + built() +"
                  " textureLod(s, c, 0.0); }\n"),
            "");
  std::vector<std::string> Called;
  for (uint32_t I = 0; I < Context.calledBuiltIns.count; ++I) {
    auto *Record =
        static_cast<FunctionRecord *>(SymTabGetData(Program, Context.calledBuiltIns.ids[I]));
    ASSERT_TRUE(Record && Record->kind == SK_Function);
    Called.push_back(Record->name ? Record->name : "");
  }
  EXPECT_EQ(Called, (std::vector<std::string>{"sin", "texture", "texture", "abs", "dFdx", "texture",
                                              "textureLod"}));
  struct Row {
    const char *Signature;
    uint8_t Flag;
  } Rows[] = {{"last@fn@", 1},    {"notLast@fn@", 0}, {"slope@fn@", 0}, {"plain@fn@", 0},
              {"viaUser@fn@", 0}, {"built@fn@", 0},   {"main@fn@", 1}};
  for (const Row &R : Rows) {
    FunctionRecord *F = function(R.Signature);
    ASSERT_NE(F, nullptr) << R.Signature;
    EXPECT_EQ(F->builtinPropertyFlag, R.Flag) << R.Signature;
  }
}

TEST_F(FunctionRecordsTest, RecursionThroughMainStillOrdered) {
  ASSERT_EQ(parse("#version 430\nvoid main();\nvoid f() { main(); }\nvoid main() { f(); }\n"
                  "void g() { }\n"),
            "ERROR: Function call depth > 1024 detected, probable recursion.\n");
  std::vector<std::string> Order = definitions();
  ASSERT_EQ(Order.size(), 3u);
  EXPECT_EQ(Order.back(), "main@fn@");
}

// The transform written to gl_Position, as a vertex shader's definitions
// reach it: recognised at the top of main, not inside a branch.
TEST_F(FunctionRecordsTest, PositionTransformOfAVertexShader) {
  const std::string Head = "#version 430\nin vec3 pos;\nuniform mat4 mvp;\nuniform bool b;\n";
  ASSERT_EQ(parse(Head + "void main() { gl_Position = mvp * vec4(pos, 1.0); }\n", Vertex), "");
  EXPECT_EQ(Context.positionPattern.kind, 1u);
}

TEST_F(FunctionRecordsTest, PositionTransformInsideABranch) {
  const std::string Head = "#version 430\nin vec3 pos;\nuniform mat4 mvp;\nuniform bool b;\n";
  ASSERT_EQ(
      parse(Head + "void main() { if (b) { gl_Position = mvp * vec4(pos, 1.0); } }\n", Vertex), "");
  EXPECT_EQ(Context.positionPattern.kind, 0u);
}

} // namespace
} // namespace pxc
