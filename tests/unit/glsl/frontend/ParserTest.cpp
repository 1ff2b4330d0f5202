// The parser: which sources parse, the one message of a source that does
// not, the stack limit, and the lexer's type-name rules.
#include "PPTestFixture.h"

#include "glsl/frontend/builtins/BuiltInSymbols.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/parse/ParserActions.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <functional>

#include <pthread.h>

namespace pxc {
namespace {

struct ParseOutcome {
  int Result = -1;
  std::string Messages;      // every message, joined
  std::string TypeNameCodes; // code of each token spelled "S", in order
  std::string Tree;          // the tree's dump
};

class ParserTest : public PPTest {
public:
  void SetUp() override {
    PPTest::SetUp();
    // The declarations below bind a uniform block.
    Data.driverWords[GLSL_DRIVER_MAX_UNIFORM_BUFFER_BINDINGS] = 72;
    // The constructors a parse resolves come from the built-ins.
    BuiltIns = SymTabCreate(Data.state->tables, "BuiltIns", 64, nullptr);
    ASSERT_NE(BuiltIns, nullptr);
    // Every fragment built-in of 430 (no source to filter by).
    Data.state->languageVersion = 430;
    ASSERT_TRUE(DeclareBuiltInSymbols(Data.state, BuiltIns, nullptr, 1, &Data));
    Data.state->languageVersion = 0;
    Program = SymTabCreate(Data.state->tables, "Program", 16, BuiltIns);
    ASSERT_NE(Program, nullptr);
  }
  void TearDown() override {
    SymTabListRemove(Data.state->tables, Program);
    SymTabDestroy(Program);
    SymTabListRemove(Data.state->tables, BuiltIns);
    SymTabDestroy(BuiltIns);
    PPTest::TearDown();
  }

  // Adds a plain structure (or, with Block, an interface block) named Name.
  void addStruct(const char *Name, bool Block = false) {
    auto *Definition = static_cast<StructDefinition *>(std::calloc(1, sizeof(StructDefinition)));
    Definition->kind = SK_StructDefinition;
    Definition->blockQualifiers.blockFlags = Block ? 1 : 0;
    std::string Decorated = std::string(Name) + "@@struct_def";
    SymbolId Id = 0;
    ASSERT_TRUE(SymTabAdd(Program, Decorated.c_str(), Definition, sizeof(StructDefinition), false,
                          &Id, std::free));
  }
  // Adds a symbol of the kind named Name in the current scope.
  void addSymbol(const char *Name, uint32_t Kind) {
    auto *Record = static_cast<uint32_t *>(std::calloc(4, sizeof(uint32_t)));
    Record[0] = Kind;
    SymbolId Id = 0;
    ASSERT_TRUE(SymTabAdd(Program, Name, Record, 4 * sizeof(uint32_t), false, &Id, std::free));
  }

  // Preprocesses and classifies Source; with LexOnly the lexer runs over
  // the stream alone, else the parser parses it into a program table of
  // its own, as a compile does (its functions are declared anew).
  ParseOutcome parse(const std::string &Source, uint32_t Api = 0, bool LexOnly = false) {
    ParseOutcome Out;
    if (!LexOnly) {
      SymTabListRemove(Data.state->tables, Program);
      SymTabDestroy(Program);
      Program = SymTabCreate(Data.state->tables, "Program", 16, BuiltIns);
      EXPECT_NE(Program, nullptr);
      if (!Program)
        return Out;
    }
    Data.languageProfile = Api;
    const char *Text = Source.c_str();
    const char *const *Unit = &Text;
    uint32_t Count = 1;
    GLSLShaderRequest Request = {};
    Request.compilerData = &Data;
    Request.unitCount = 1;
    Request.stringCounts = &Count;
    Request.strings = &Unit;
    TokenStream *Stream = nullptr;
    bool Ok = PreprocessCompileRequest(&Request, &Stream);
    if (Ok && Stream) {
      GLSLExtensionSets Sets = {Data.state->enabledExtensions, {}, {}};
      Ok = ClassifyKeywords(Log, Stream->tokens, Stream->tokenCount, Data.languageProfile,
                            Data.state->languageVersion, Sets);
    }
    EXPECT_TRUE(Ok) << Source;
    if (Ok) {
      ParseContext Context = {};
      Context.compilerData = &Data;
      Context.log = Log;
      Context.programTable = Program;
      if (LexOnly) {
        Context.tokenStream = Stream;
        ParserValue Value;
        while (GLSLParserNextToken(&Context, &Value))
          if (Value.token->text && std::string(Value.token->text) == "S")
            Out.TypeNameCodes +=
                (Out.TypeNameCodes.empty() ? "" : " ") + std::to_string(Value.token->code);
      } else {
        Out.Result = ASTParseTokens(Stream, &Context);
        StrBuf Dump;
        StrBufInit(&Dump, 256);
        DumpParseTree(static_cast<ParseTreeNode *>(Context.root), Program, &Dump);
        Out.Tree = Dump.text ? Dump.text : "";
        StrBufFree(&Dump);
      }
      FreeParseTreeNodes(&Context);
    }
    FreeTokenStream(Stream);
    for (const std::string &M : logMessages())
      Out.Messages += M;
    InfoLogFree(Log);
    InfoLogInit(Log);
    return Out;
  }

  SymbolTable *BuiltIns = nullptr;
  SymbolTable *Program = nullptr;
};

const char *const Frag = "void main() {\n";

TEST_F(ParserTest, AcceptsAndRejects) {
  struct Case {
    std::string Source;
    int Result;
    const char *Messages;
  } Cases[] = {
      // Declarations of every shape.
      {"#version 430\nlayout(std140, row_major) uniform; layout(location = -1) out vec4 n;\n"
       "uniform Block { vec4 a[2]; float b; } inst[3];\nbuffer B { int x; };\n"
       "layout(std140, binding = 2) uniform U { mat4 m; };\nin vec4 p, q[2], r = vec4(1);\n"
       "out S2 { int k; } o;\nprecision highp float;\ninvariant gl_Position;\n"
       "struct T { float f[2], g; } t;\nconst int k[2] = int[2](1, 2);\nfloat f(in float x[2]);\n"
       "subroutine void Sub(float);\nsubroutine uniform float u;\n"
       "float e[] = { 1.0, 2.0, };\n",
       PR_Accepted,
       // The parse goes on past declaration errors: a negative layout
       // value, an initialised input, and gl_Position without the
       // built-ins of a stage.
       "ERROR: 0:2: 'location' : layout qualifier must be > 0\n"
       "ERROR: 0:2: 'layout' : there is no valid layout qualifier id\n"
       "ERROR: 0:6: 'vertex in/attribute' : cannot initialize this type of qualifier\n"
       "ERROR: 0:9: 'gl_Position' : undeclared identifier\n"},
      // Statements of every shape; the else belongs to the inner if.
      {std::string("#version 430\nvoid f() { }\n") + Frag +
           "  int i = 0; for (int j = 0; j < 4; ++j) { if (j == 2) continue; i += j; }\n"
           "  while (bool b = i < 10) i++;\n  do { i--; } while (i > 0);\n"
           "  switch (i) { case 1: break; default: break; }\n  switch (i) { }\n"
           "  if (i > 0) if (i > 1) i = 1; else i = 2;\n  { }\n  ;\n"
           "  vec4 v = vec4(1).xyzw; v.x = v[0] > 0.0 ? 1.0 : -v.y;\n  f(void);\n"
           "  i = i << 1 | i >> 2 & 3 ^ 4; bool c = !(true ^^ false) && (i != 1 || i == 2);\n"
           "  float q[2][3]; float w = q[1][2]++;\n  return;\n}\n",
       PR_Accepted, ""},
      // A trailing ")": one message, at the token.
      {std::string(Frag) + "}\n)\n", PR_Aborted, "ERROR: 0:3: Unexpected syntax error\n"},
      // A missing "}".
      {std::string(Frag) + "  float x;\n", PR_Aborted, "ERROR: Unexpected end of source found\n"},
      // An extension line inside a body.
      {std::string(Frag) + "#extension GL_ARB_texture_rectangle : enable\n}\n", PR_Aborted,
       "ERROR: 0:2: Syntax error: Unexpected extension directive\n"},
      // "void" and more arguments.
      {"void f(float a, float b); " + std::string(Frag) + "  f(void, x);\n}\n", PR_Aborted,
       "ERROR: 0:2: Unexpected syntax error\n"},
      // Two names in a row: the first is looked up before the second is read.
      {std::string(Frag) + "  foo bar;\n}\n", PR_Aborted,
       "ERROR: 0:2: 'foo' : undeclared identifier\nERROR: 0:2: 'bar' : syntax error\n"},
      // A colour standard is an assignment's right-hand side only.
      {"#version 300 es\n#extension GL_EXT_YUV_target : require\nprecision mediump float;\n"
       "void main() { yuvCscStandardEXT c = itu_601; c = itu_709; }\n",
       PR_Accepted, ""},
      {"#version 300 es\n#extension GL_EXT_YUV_target : require\nprecision mediump float;\n"
       "void main() { yuvCscStandardEXT c = itu_601 + itu_709; }\n",
       PR_Aborted, "ERROR: 0:4: Unexpected syntax error\n"},
      // Jumps and labels out of place are errors; the parse goes on.
      {"#version 430\nint i; bool b; void main() {\n  break;\n"
       "  switch (i) { case 1: continue; break; }\n"
       "  switch (i) { case 1: if (b) { case 2: default: } }\n  case 3:\n}\n",
       PR_Accepted,
       "ERROR: 0:3: 'break' : statement only allowed in loops or switch statements\n"
       "ERROR: 0:4: 'continue' : statement only allowed in loops\n"
       "ERROR: 0:5: 'case' : cannot be nested inside other control flow nested within their "
       "corresponding switch\n"
       "ERROR: 0:5: 'default' : cannot be nested inside other control flow nested within "
       "their corresponding switch\n"
       "ERROR: 0:6: 'case' : statement only allowed in switch statements\n"},
      {"#version 110\nvoid main() { break; }\n", PR_Accepted,
       "ERROR: 0:2: 'break' : statement only allowed in loops\n"},
      // Integer literals: 4294967295 is an int (-1); one more is refused.
      {std::string(Frag) + "  int x = 4294967295 + 0x7fffffff + 037;\n}\n", PR_Accepted, ""},
      {std::string(Frag) + "  int x; x = 4294967296;\n}\n", PR_Aborted,
       "ERROR: 0:2: Invalid constant"},
  };
  for (const Case &C : Cases) {
    ParseOutcome Out = parse(C.Source);
    EXPECT_EQ(Out.Result, C.Result) << C.Source;
    EXPECT_EQ(Out.Messages, C.Messages) << C.Source;
  }
}

std::string nested(unsigned Depth) {
  // Each level adds one parser stack entry and one tree level.
  return std::string(Frag) + "  float x = " + std::string(Depth, '(') + "1.0" +
         std::string(Depth, ')') + ";\n}\n";
}

TEST_F(ParserTest, NestingLimits) {
  struct Case {
    unsigned Depth;
    int Result;
    std::string Messages;
  } Cases[] = {
      // Deeper than the parser's first stacks: they grow on the heap.
      {kParseTreeMaxDepth - 100, PR_Accepted, ""},
      // Within the parser's stacks but deeper than the tree may grow.
      {kParseTreeMaxDepth + 100, PR_Aborted,
       "ERROR: 0:2: program is nested too deeply (more than " + std::to_string(kParseTreeMaxDepth) +
           " levels)\n"},
      // Past the parser's stacks: the syntax message, result 2.
      {kParserMaxDepth + 1, PR_StackExhausted, "ERROR: 0:2: Unexpected syntax error\n"},
  };
  for (const Case &C : Cases) {
    // On a thread with a 256 KiB stack, the size the tree walks are made to
    // fit: the parser and the tree it builds must fit it too.
    ParseOutcome Out;
    std::string Source = nested(C.Depth);
    struct Job {
      ParserTest *Test;
      const std::string *Source;
      ParseOutcome *Out;
    } Work = {this, &Source, &Out};
    pthread_attr_t Attributes;
    ASSERT_EQ(pthread_attr_init(&Attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&Attributes, 256 * 1024), 0);
    pthread_t Thread;
    ASSERT_EQ(pthread_create(
                  &Thread, &Attributes,
                  [](void *Arg) -> void * {
                    auto *W = static_cast<Job *>(Arg);
                    *W->Out = W->Test->parse(*W->Source);
                    return nullptr;
                  },
                  &Work),
              0);
    pthread_join(Thread, nullptr);
    pthread_attr_destroy(&Attributes);
    EXPECT_EQ(Out.Result, C.Result) << C.Depth;
    EXPECT_EQ(Out.Messages, C.Messages) << C.Depth;
  }
}

TEST_F(ParserTest, TreeShapes) {
  struct Case {
    const char *Declarations; // on the line of main
    const char *Body;
    const char *Tree; // the function body's dump
  } Cases[] = {
      // The else belongs to the inner if.
      {"bool a, b; void x(); void y(); ", "if (a) if (b) x(); else y();",
       "    StatementList 2:2 'if'\n"
       "      If 2:2 'if'\n"
       "        Sequence 2:6 'a' #a\n"
       "          Leaf 2:6 'a' #a\n"
       "        If 2:9 'if'\n"
       "          Sequence 2:13 'b' #b\n"
       "            Leaf 2:13 'b' #b\n"
       "          Sequence 2:16 'x' #@function_call_@@_x_void@0\n"
       "            Call 2:16 'x' #@function_call_@@_x_void@0\n"
       "          Sequence 2:26 'y' #@function_call_@@_y_void@1\n"
       "            Call 2:26 'y' #@function_call_@@_y_void@1\n"
       "        -\n"},
      // Parentheses and index expressions re-kind their sequence; call
      // arguments are wrapped one by one.
      {"struct S { float b; }; float v[2]; int i, j; S a; float f(int n, float m); ",
       "v[(i, j)] = f(1, a.b);",
       "    StatementList 2:2 'v'\n"
       "      Sequence 2:2 'v' #@result_float@4\n"
       "        Assign 2:12 '=' #@result_float@4\n"
       "          Index 2:3 '[' #@result_float@0\n"
       "            Leaf 2:2 'v' #v\n"
       "            Parenthesised 2:4 '(' #j\n"
       "              Parenthesised 2:5 'i' #j\n"
       "                Leaf 2:5 'i' #i\n"
       "                Leaf 2:8 'j' #j\n"
       "          Call 2:14 'f' #@function_call_@@_f_float@2\n"
       "            Sequence 2:16 '1' #1_high\n"
       "              Leaf 2:16 '1' #1_high\n"
       "            Sequence 2:19 'a' #@result_float@1\n"
       "              FieldSelection 2:20 '.' #@result_float@1\n"
       "                Leaf 2:19 'a' #a\n"
       "                Leaf 2:21 'b' #struct_a@b\n"},
  };
  for (const Case &C : Cases) {
    ParseOutcome Out = parse(C.Declarations + std::string(Frag) + "  " + C.Body + "\n}\n");
    ASSERT_EQ(Out.Result, PR_Accepted) << C.Body << Out.Messages;
    size_t Body = Out.Tree.find("    StatementList ");
    ASSERT_NE(Body, std::string::npos) << Out.Tree;
    EXPECT_EQ(Out.Tree.substr(Body), C.Tree) << Out.Tree;
  }
}

TEST_F(ParserTest, LexerTypeNames) {
  enum { Plain, Block, HiddenInScope, Subroutine };
  struct Case {
    const char *Source;
    int Setup;
    const char *Codes; // of each "S", 441 type name, 440 identifier
  } Cases[] = {
      // A constructor after a type is a type name; the declarator is not.
      {"S s = S(1.0);", Plain, "441 441"},
      {"S s[2] = S[2](S(1.0), S(2.0));", Plain, "441 441 441 441"},
      {"S[2] s = S[2][3](x);", Plain, "441 441"},
      // A declarator named like the structure stays an identifier.
      {"float S; vec2 S[2];", Plain, "440 440"},
      {"S;", Plain, "440"},
      // After a dot the name is a field.
      {"x = v.S;", Plain, "440"},
      {"float f(S a, float S);", Plain, "441 440"},
      // An interface block's name is no type name.
      {"S s;", Block, "440"},
      // A variable in a deeper scope hides the structure.
      {"x = S + S(1.0);", HiddenInScope, "440 440"},
      // A subroutine type.
      {"subroutine uniform S s;", Subroutine, "441"},
      {"x = S(1.0);", -1, "440"},
  };
  for (const Case &C : Cases) {
    SymTabListRemove(Data.state->tables, Program);
    SymTabDestroy(Program);
    Program = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
    switch (C.Setup) {
    case Plain:
    case Block:
      addStruct("S", C.Setup == Block);
      break;
    case HiddenInScope:
      addStruct("S");
      ASSERT_TRUE(SymTabPushScope(Program));
      addSymbol("S", SK_Variable);
      break;
    case Subroutine:
      addSymbol("@sub_type@S", SK_Function);
      break;
    default:
      break;
    }
    ParseOutcome Out = parse(std::string("#version 430\n") + C.Source + "\n", 0, true);
    EXPECT_EQ(Out.TypeNameCodes, C.Codes) << C.Source;
  }
}

TEST(SyntaxErrorTest, MessageByLastToken) {
  ScannerToken Tokens[4] = {};
  const uint32_t Codes[4] = {TK_Identifier, TK_ExtensionMarker, TK_Semicolon, TK_EndOfTokens};
  for (unsigned I = 0; I < 4; ++I) {
    Tokens[I].code = Codes[I];
    Tokens[I].line = Tokens[I].nodeLine = 4 + I;
  }
  Tokens[0].text = "name";
  struct Case {
    uint32_t ReadIndex;
    const char *Message;
  } Cases[] = {
      {1, "ERROR: 0:4: 'name' : syntax error\n"},
      {2, "ERROR: 0:5: Syntax error: Unexpected extension directive\n"},
      {3, "ERROR: 0:6: Unexpected syntax error\n"},
      {4, "ERROR: Unexpected end of source found\n"},
      {9, "ERROR: Unexpected end of source found\n"},
  };
  for (const Case &C : Cases) {
    GLSLInfoLog Log;
    InfoLogInit(&Log);
    EXPECT_TRUE(ReportSyntaxError(&Log, Tokens, 4, C.ReadIndex));
    ASSERT_EQ(Log.errors, 1u);
    EXPECT_STREQ(InfoLogGetMessage(&Log, 0)->text.text, C.Message) << C.ReadIndex;
    InfoLogFree(&Log);
  }
}

TEST(NameValuePairTest, PrivateCopy) {
  char Text[] = "message";
  NameValuePair Pair = {nullptr, 7};
  ASSERT_TRUE(InitNameValuePair(&Pair, 1, Text));
  Text[0] = 'X';
  EXPECT_STREQ(Pair.text, "message");
  EXPECT_EQ(Pair.value, 1);
  std::free(Pair.text);
  ASSERT_TRUE(InitNameValuePair(&Pair, 0, ""));
  EXPECT_STREQ(Pair.text, "");
  EXPECT_EQ(Pair.value, 0);
  std::free(Pair.text);
}

TEST(ParserActionsTest, OneActionPerAlternative) {
  unsigned Count = 0;
  const ParserActionInfo *Actions = GetParserActions(&Count);
  EXPECT_EQ(Count, 375u);
  EXPECT_STREQ(Actions[0].name, "VariableIdentifier");
  EXPECT_STREQ(Actions[0].alternative, "VariableIdentifier1");
  EXPECT_STREQ(Actions[Count - 1].name, "FunctionDefinition");
  EXPECT_STREQ(Actions[Count - 1].alternative, "FunctionDefinition1");
}

} // namespace
} // namespace pxc
