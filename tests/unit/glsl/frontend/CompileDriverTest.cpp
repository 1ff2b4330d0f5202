// The compile driver: requests from source to success or to their exact
// messages, and the whole-program helpers on hand-made facts.
#include "glsl/frontend/driver/CompileDriver.h"
#include "ShaderUnits.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace pxc {
namespace {

// Compiles short shaders through GLSLCompileSource and compares what comes back: success, message
// text, internal error count, result flags and a dump of the parse tree. One compiler context
// serves a whole test, so the built-in table, the intermediate and the recorded built-in ids left
// in Data.state by one compile are there for the next, and many tests depend on that order. A
// second fixture runs no parser; it fills symbol tables, a parse context and a request by hand and
// calls the whole-program checks directly. Two more tests call a helper each without a compiler
// context.
struct CompileOutcome {
  bool Ok = false;
  std::string Messages;
  uint32_t InternalErrors = 0;
  uint32_t Version = 0;
  bool HasResult = false;
  uint32_t Flags = 0;
  std::string Tree;
};

// A tree dump without positions (tokens rebuilt from an intermediate have
// none).
std::string withoutPositions(const std::string &Tree) {
  // A space followed by a digit may begin a position; it is one if a colon comes before the next
  // space or newline. In "Leaf 3:14 x" the space at 4 starts it and End is 9, so the result is
  // "Leaf x". A number without a colon, such as a count, stays in the output.
  std::string Out;
  for (size_t I = 0; I < Tree.size(); ++I) {
    if (Tree[I] == ' ' && I + 1 < Tree.size() && std::isdigit(Tree[I + 1])) {
      size_t End = Tree.find_first_of(" \n", I + 1);
      if (Tree.find(':', I) < End) {
        // The loop's own increment then lands on End, so the separator after the position is
        // looked at next and can itself start another one. If the position runs to the end of the
        // text, End is npos and the increment ends the loop.
        I = End - 1;
        continue;
      }
    }
    Out += Tree[I];
  }
  return Out;
}

// Data is made anew for each test but shared by the compile calls within it. A test that changes a
// limit, the profile or the intermediate in it therefore affects the compiles that follow.
class CompileDriverTest : public ::testing::Test {
protected:
  void SetUp() override {
    Data = GLSLCompilerData();
    ASSERT_EQ(GLSLInitCompiler(&Data), 1u);
  }
  void TearDown() override { GLSLShutDownCompiler(&Data); }

  // Compiles the units (each one string) as a stage.
  CompileOutcome compile(const std::vector<std::string> &Units, uint32_t Kind = 1,
                         bool CompileOnly = true, bool FromIntermediate = false) {
    // With FromIntermediate set the units are normally empty, and the tokens come from
    // Data.state->intermediate. A caller chooses what is compiled by swapping that pointer
    // beforehand.
    ShaderUnits Sources(Units);
    GLSLShaderRequest Request = {};
    Request.compilerData = &Data;
    Sources.fill(Request);
    Request.shaderKind = Kind;
    Request.wholeProgramChecks = 1;
    Request.compileOnly = CompileOnly;
    Request.intermediateSupplied = FromIntermediate;
    GLSLInfoLog Log;
    InfoLogInit(&Log);
    GLSLModuleResult *Result = nullptr;
    uint32_t Flags = 0;
    CompileOutcome Out;
    // The lambda captures nothing, so that it converts to a plain function pointer; the string to
    // fill arrives through User. It assigns rather than appends, so a later dump in the same
    // compile would replace an earlier one.
    Data.state->parseTreeDump = [](void *User, const char *Text) {
      *static_cast<std::string *>(User) = Text;
    };
    // The state outlives this call but the pointer leads to a local, so each compile has to
    // install its own before GLSLCompileSource runs.
    Data.state->parseTreeDumpUser = &Out.Tree;
    Out.Ok = GLSLCompileSource(&Request, &Result, &Flags, &Log, 0);
    // The messages are joined without a separator, since each brings its own newline. They have to
    // be copied here, before InfoLogFree releases the log.
    for (uint32_t I = 0; I < Log.stored; ++I)
      Out.Messages += InfoLogGetMessage(&Log, I)->text.text;
    Out.InternalErrors = Log.internalErrors;
    Out.Version = Data.state->languageVersion;
    // The result is freed below, so the outcome keeps just whether there was one. A caller must
    // not expect to inspect the module.
    Out.HasResult = Result != nullptr;
    Out.Flags = Flags;
    FreeGLSLModuleResult(Result);
    InfoLogFree(&Log);
    // Log is a local of this call; clearing the pointer keeps the state from referring to it after
    // the return.
    Data.state->infoLog = nullptr;
    return Out;
  }

  GLSLCompilerData Data;
};

// It has no #version line, so it compiles as 110. That makes it serve both as the smallest good
// shader and as one too old for the newer stages.
const char *const Main = "void main() { }\n";

// Each row is a check-only compile, and the rows run in turn on one context, so a row also shows
// that the failures before it left nothing behind that changes its messages.
TEST_F(CompileDriverTest, Requests) {
  struct Case {
    std::vector<std::string> Units;
    uint32_t Kind;
    bool Ok;
    const char *Messages;
  } Cases[] = {
      {{}, 1, false, "ERROR: No source code supplied.\n"},
      {{Main}, 1, true, ""},
      // Versions per unit; the highest is in force.
      {{std::string("#version 330\n") + Main, "float f() { return 1.0; }\n"}, 1, true, ""},
      {{"#if 1\nvoid main() { }\n"},
       1,
       false,
       "ERROR: Premature end of source; preprocessor expected #endif\n"},
      {{"#version 123\nvoid main() { }\n"},
       1,
       false,
       "ERROR: 0:1: Syntax error, version 123 not supported\n"},
      {{"void main() { $ }\n"},
       1,
       false,
       "WARNING: 0:1:14 '$' is an invalid character.\n"
       "ERROR: 0:1:14 '$' is an invalid character.\n"},
      // A macro body's invalid character is named as itself at the use.
      {{"#define M @\nvoid main() { M; }\n"},
       1,
       false,
       "WARNING: 0:1:10 '@' is an invalid character.\n"
       "ERROR: 0:2:14 '@' is an invalid character.\n"},
      {{Main},
       2,
       false,
       "ERROR: Compute shader is not present in 110, extension is required.\n"
       "ERROR: Unsupported shader type for this profile.\n"},
      {{Main},
       4,
       false,
       "ERROR: Tessellation control shader is not present in 110, extension is required.\n"
       "ERROR: Unsupported shader type for this profile.\n"},
      {{"void main() { )\n"}, 1, false, "ERROR: 0:1: Unexpected syntax error\n"},
  };
  for (const Case &C : Cases) {
    CompileOutcome Out = compile(C.Units, C.Kind);
    std::string Name = C.Units.empty() ? "(none)" : C.Units[0];
    EXPECT_EQ(Out.Ok, C.Ok) << Name;
    EXPECT_EQ(Out.Messages, C.Messages) << Name;
    // Faults in the source are reported as messages and must not count as internal errors, even in
    // the rows that fail.
    EXPECT_EQ(Out.InternalErrors, 0u) << Name;
  }
  // The second unit has no version of its own and so stands at 110; 330 from the first unit is the
  // higher and must be what the state holds afterwards.
  EXPECT_EQ(compile({std::string("#version 330\n") + Main, "float f() { return 1.0; }\n"}).Version,
            330u);
}

// Looks into the built-in table that a compile leaves in the state. Variables of the stage are
// found without being named in the source, while built-in functions are there just for the names
// the source uses.
TEST_F(CompileDriverTest, BuiltInsOfTheStage) {
  ASSERT_TRUE(compile({"void main() { vec3 v = sin(vec3(1.0)); }\n"}, 0).Ok);
  SymbolTable *Built = Data.state->builtInTable;
  ASSERT_NE(Built, nullptr);
  SymbolId Id = 0;
  // The source does not mention gl_Position, yet the vertex stage's table has it.
  auto *Position =
      static_cast<FullySpecifiedType *>(SymTabFindByName(Built, "gl_Position", &Id, false));
  ASSERT_NE(Position, nullptr);
  EXPECT_EQ(Position->builtinId, 1u);
  EXPECT_EQ(Position->usageFlags, 0x200u);
  EXPECT_EQ(Position->declaringShader, -1);
  EXPECT_EQ(Position->type.storageQualifier, uint32_t(GSQ_VertexOut));
  // The lookup above wrote Id, so this compares the id cached in the state with the one found by
  // name. The next lookup overwrites Id.
  EXPECT_EQ(Data.state->positionSymbolId, Id);
  // Functions are stored under their name and parameter types, so the vec3 overload has an entry
  // of its own, apart from "sin@fn@float".
  auto *Sin = static_cast<FunctionRecord *>(SymTabFindByName(Built, "sin@fn@vec3", &Id, false));
  ASSERT_NE(Sin, nullptr);
  EXPECT_EQ(Sin->functionKind, 4u);
  EXPECT_EQ(Sin->builtinNumber, 2u);
  EXPECT_EQ(Sin->returnType.typeSpecifier, 8u);
  // The return value is a symbol of its own, reached by id from the function record, and its name
  // is built from the function's full name.
  EXPECT_STREQ(SymTabGetSymbolName(Built, Sin->returnValueId), "@returnval_sin@fn@vec3");
  // Constructors sit in the same table under a prefix that no GLSL identifier can have. Kind 2
  // tells them from the built-in functions, which have kind 4.
  auto *Vec4 =
      static_cast<FunctionRecord *>(SymTabFindByName(Built, "@constructor@vec4", &Id, false));
  ASSERT_NE(Vec4, nullptr);
  EXPECT_EQ(Vec4->functionKind, 2u);
  EXPECT_EQ(Vec4->builtinNumber, 106u);
  // A table declared for one shader's names is not handed to the next.
  CompileOutcome Cos = compile({"void main() { gl_Position = vec4(cos(1.0)); }\n"}, 0);
  EXPECT_TRUE(Cos.Ok) << Cos.Messages;
  // The pointer is read again after each compile, because a compile may replace the table and the
  // old pointer would then be of no use.
  Built = Data.state->builtInTable;
  EXPECT_NE(SymTabFindByName(Built, "cos@fn@float", &Id, false), nullptr);
  EXPECT_EQ(SymTabFindByName(Built, "sin@fn@vec3", &Id, false), nullptr);
  // Another stage gets its own set.
  ASSERT_TRUE(compile({"void main() { gl_FragColor = vec4(1.0); }\n"}, 1).Ok);
  Built = Data.state->builtInTable;
  EXPECT_EQ(SymTabFindByName(Built, "gl_Position", &Id, false), nullptr);
  EXPECT_NE(SymTabFindByName(Built, "gl_FragColor", &Id, false), nullptr);
  // The limit has to be set before the compile that declares the built-ins. The shader gives no
  // local size, so the x component of the work group size falls back to this 8.
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_X] = 8;
  ASSERT_TRUE(compile({"#version 430\nvoid main() { }\n"}, 2).Ok);
  // Looked up by the id kept in the state rather than by name; constantValue holds the components
  // as unsigned integers, with x first.
  auto *Size = static_cast<FullySpecifiedType *>(
      SymTabGetData(Data.state->builtInTable, Data.state->workGroupSizeSymbolId));
  ASSERT_NE(Size, nullptr);
  EXPECT_EQ(static_cast<uint32_t *>(Size->constantValue)[0], 8u);
}

// Follows one kept table through three compiles: the first writes an intermediate, the second
// builds the table for its tokens, and the third gets the same table with marks planted in it by
// hand.
TEST_F(CompileDriverTest, RecordedBuiltInsAreReset) {
  // A table is kept for the next compile of its stage and version whose
  // tokens name the same built-ins: here the same intermediate's.
  ASSERT_TRUE(compile({"void main() { gl_FragColor = vec4(1.0); }\n"}, 1, false).Ok);
  ASSERT_NE(Data.state->intermediate, nullptr);
  // No units are given, so the tokens come from the intermediate just made. The table this leaves
  // is the one the next such compile may reuse.
  ASSERT_TRUE(compile({}, 1, false, true).Ok);
  SymbolTable *Kept = Data.state->builtInTable;
  SymbolId Id = 0;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabFindByName(Kept, "gl_FragColor", &Id, false));
  ASSERT_NE(Record, nullptr);
  // The previous compile used gl_FragColor, and an id the table lost. The
  // lost one fails the compile quietly: nothing in the log or on stdout.
  Record->usageFlags |= UF_Written;
  // The id list tells the next compile which records to reset. The real id must lead it to
  // gl_FragColor, while Id + 4000 lies far beyond what the table holds.
  ASSERT_TRUE(SymbolIdListAppend(&Data.state->builtInIds, Id));
  ASSERT_TRUE(SymbolIdListAppend(&Data.state->builtInIds, Id + 4000));
  // Capturing has to begin before the compile, so that text printed by the failing reset would be
  // caught.
  testing::internal::CaptureStdout();
  CompileOutcome Out = compile({}, 1, false, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The same pointer shows that the table was reused and not built again. Record points into it
  // and is read below, which relies on this.
  EXPECT_EQ(Data.state->builtInTable, Kept);
  EXPECT_FALSE(Out.Ok);
  EXPECT_EQ(Out.InternalErrors, 1u);
  EXPECT_EQ(Out.Messages, "");
  // What the earlier compile recorded is gone; this compile's assignment
  // is its own.
  EXPECT_EQ(Record->usageFlags, uint32_t(UF_BuiltIn | UF_Assigned));
  // Both planted entries are gone, and the compile recorded gl_FragColor again once, although it
  // failed.
  ASSERT_EQ(Data.state->builtInIds.count, 1u);
  EXPECT_EQ(Data.state->builtInIds.ids[0], Id);
}

TEST_F(CompileDriverTest, KeptBuiltInsServeOnlyTheirVersion) {
  // Two intermediates of one stage at 110 and 330; the table kept for the
  // first must not serve the second, which reads a built-in of 150.
  ASSERT_TRUE(compile({Main}, 1, false).Ok);
  // Taking the 110 intermediate out and leaving null behind makes this test its owner, so the
  // compile at 330 stores its own without touching the first.
  GLSLIntermediate *Old = Data.state->intermediate;
  Data.state->intermediate = nullptr;
  CompileOutcome New = compile(
      {"#version 330\nout vec4 o;\nvoid main() { o = vec4(float(gl_PrimitiveID)); }\n"}, 1, false);
  ASSERT_TRUE(New.Ok) << New.Messages;
  // After this swap the state holds the 110 intermediate and Old the 330 one. The compile that
  // follows builds the table for 110, and the second swap then supplies the 330 tokens to a state
  // that still has that table.
  std::swap(Data.state->intermediate, Old);
  ASSERT_TRUE(compile({}, 1, false, true).Ok);
  std::swap(Data.state->intermediate, Old);
  CompileOutcome Again = compile({}, 1, false, true);
  EXPECT_TRUE(Again.Ok) << Again.Messages;
  SymbolId Id = 0;
  // Finding gl_PrimitiveID shows that the table was made anew for 330.
  EXPECT_NE(SymTabFindByName(Data.state->builtInTable, "gl_PrimitiveID", &Id, false), nullptr);
  // Old holds the 110 intermediate again after the two swaps; the one for 330 stays with the
  // state.
  GLSLFreeIntermediate(&Old);
}

// A compile from an intermediate's tokens declares the built-ins its tokens
// name, as the compile that wrote it did, so they get the same ids; the
// API comes from the version, since the #version line is not among the
// tokens. The tables left by other shaders in between do not matter.
TEST_F(CompileDriverTest, TokensOfAnIntermediateNumberBuiltInsAlike) {
  // Named built-ins must be in the table with the same ids in both compiles. Unnamed ones must be
  // absent, which shows that the table was made from the shader's names and not from a full set.
  const struct {
    uint32_t Kind;
    uint32_t Api; // the shader's own
    const char *Source;
    std::vector<const char *> Named, Unnamed;
  } Rows[] = {
      {0,
       0,
       "#version 330\nin vec4 p;\nvoid main() { gl_Position = p * sin(p.x); gl_PointSize = 2.0; "
       "}\n",
       {"gl_Position", "gl_PointSize", "sin@fn@float"},
       {"cos@fn@float"}},
      {1,
       1,
       "#version 310 es\nprecision mediump float;\nlayout(location = 0) out vec4 o;\n"
       "void main() { o = gl_FragCoord * cos(1.0); }\n",
       {"gl_FragCoord", "cos@fn@float"},
       {"sin@fn@float"}},
      {1,
       0,
       "#version 330\nlayout(location = 0) out vec4 o;\nvoid main() { o = vec4(gl_FrontFacing); "
       "}\n",
       {"gl_FrontFacing"},
       {"cos@fn@float"}},
  };
  // Differs from each row in the built-ins it names, so the table it leaves cannot pass for the
  // row's own.
  const char *Other = "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                      "uniform lowp sampler2D s;\nvoid main() { c = texture(s, gl_PointCoord); }\n";
  for (const auto &Row : Rows) {
    SCOPED_TRACE(Row.Source);
    Data.languageProfile = 0; // a desktop context; #version may switch it
    CompileOutcome Source = compile({Row.Source}, Row.Kind, false);
    ASSERT_TRUE(Source.Ok) << Source.Messages;
    // The ids are noted now, because the compile in between replaces the table they came from.
    std::vector<SymbolId> Ids;
    for (const char *Name : Row.Named) {
      SymbolId Id = 0;
      EXPECT_NE(SymTabFindByName(Data.state->builtInTable, Name, &Id, false), nullptr) << Name;
      Ids.push_back(Id);
    }
    // Another shader in between leaves its own table, and the context's
    // API is the other one: the intermediate's compile puts back its own.
    GLSLIntermediate *Made = nullptr;
    // Moves the row's intermediate out and leaves null, so the compile in between cannot overwrite
    // it. The second swap puts it back and leaves the other shader's in Made, which is then freed.
    std::swap(Made, Data.state->intermediate);
    CompileOutcome Between = compile({Other}, 1, false);
    EXPECT_TRUE(Between.Ok) << Between.Messages;
    std::swap(Made, Data.state->intermediate);
    GLSLFreeIntermediate(&Made);
    // Sets the opposite of the shader's API: 1 for the rows of a desktop shader, 0 for the ES one.
    // The compile succeeds just if it goes by the intermediate's version instead.
    Data.languageProfile = 1 - Row.Api;
    CompileOutcome Read = compile({}, Row.Kind, false, true);
    ASSERT_TRUE(Read.Ok) << Read.Messages;
    EXPECT_EQ(Read.InternalErrors, 0u);
    for (size_t I = 0; I < Row.Named.size(); ++I) {
      SymbolId Id = 0;
      EXPECT_NE(SymTabFindByName(Data.state->builtInTable, Row.Named[I], &Id, false), nullptr);
      // The ids must match one for one, since the tokens of an intermediate were written against
      // the first numbering.
      EXPECT_EQ(Id, Ids[I]) << Row.Named[I];
    }
    for (const char *Name : Row.Unnamed) {
      SymbolId Id = 0;
      EXPECT_EQ(SymTabFindByName(Data.state->builtInTable, Name, &Id, false), nullptr) << Name;
    }
    // The same tokens once more: the table is kept for them.
    SymbolTable *Kept = Data.state->builtInTable;
    EXPECT_TRUE(compile({}, Row.Kind, false, true).Ok);
    EXPECT_EQ(Data.state->builtInTable, Kept);
    // The row is done with its intermediate; the next row makes its own by compiling from source.
    GLSLFreeIntermediate(&Data.state->intermediate);
  }
}

TEST_F(CompileDriverTest, ErrorsThatCarryOn) {
  // A version outside the driver's range is an error, and the compile goes
  // on to report more.
  Data.desktopVersionRange[0] = 130;
  // The source has no #version, so the default 110 falls below the lower bound of 130. The second
  // message shows that parsing still took place after the first error.
  CompileOutcome Out = compile({"void main() { float x y; }\n"});
  EXPECT_FALSE(Out.Ok);
  EXPECT_EQ(Out.Messages, "ERROR:  (Default) version 110 is not supported in the current context\n"
                          "ERROR: 0:1: 'y' : syntax error\n");
  // Takes the bound away again, so the geometry compile below reports on its layouts alone.
  Data.desktopVersionRange[0] = 0;
  // Undeclared geometry layouts.
  Data.layout.geometryMaxVertices = -1;
  // The version line is a unit of its own and still governs main() in the next unit. At 150 the
  // geometry stage is accepted, which leaves just the two layout errors.
  Out = compile({"#version 150\n", Main}, 3);
  EXPECT_EQ(Out.Messages, "ERROR: At least one geometry shader must declare input layout.\n"
                          "ERROR: At least one geometry shader must declare output layout.\n");
}

// The same entry point ends in two ways: a check-only request succeeds without a result, while a
// full one must also hand back a module.
TEST_F(CompileDriverTest, HandOff) {
  // Check only: no result. Otherwise the hand-off's result.
  CompileOutcome CheckOnly = compile({Main}, 0, true);
  EXPECT_TRUE(CheckOnly.Ok);
  EXPECT_FALSE(CheckOnly.HasResult);
  // A full vertex compile below 130 must write gl_Position.
  CompileOutcome Full = compile({"void main() { gl_Position = vec4(0.0); }\n"}, 0, false);
  EXPECT_TRUE(Full.Ok);
  EXPECT_TRUE(Full.HasResult);
  // A second compile declares its own built-ins.
  EXPECT_TRUE(compile({Main}, 1, false).Ok);
}

// The rows run in order on one context. The third follows two that discard, so it also checks that
// the flag in the state is cleared between compiles.
TEST_F(CompileDriverTest, ResultFlagsFromSource) {
  struct Case {
    const char *Source;
    uint32_t Kind;
    bool CompileOnly;
    uint32_t Flags;
    bool Discard; // the state's discard flag afterwards
  } Cases[] = {
      {"void main() { discard; }\n", 1, false, GPF_UsesDiscard, true},
      {"void main() { if (gl_FragCoord.x > 1.0) discard; }\n", 1, false, GPF_UsesDiscard, true},
      {"void main() { }\n", 1, false, 0, false},
      {"void main() { gl_FragDepth = 0.5; }\n", 1, false, GPF_WritesFragDepth, false},
      {"void main() { gl_Position = vec4(0.0); gl_PointSize = 1.0; }\n", 0, false,
       GPF_WritesPointSize, false},
      // Check only: no flags, no hand-off.
      {"void main() { discard; }\n", 1, true, 0, false},
  };
  for (const Case &C : Cases) {
    CompileOutcome Out = compile({C.Source}, C.Kind, C.CompileOnly);
    EXPECT_TRUE(Out.Ok) << C.Source << Out.Messages;
    // compile() starts Flags at 0, so a check-only request that leaves it alone reads as no flags.
    EXPECT_EQ(Out.Flags, C.Flags) << C.Source;
    EXPECT_EQ(Data.state->discardUsed != 0, C.Discard) << C.Source;
  }
}

// Compiles source, compiles its tokens again and expects the same tree, then damages a copy in
// several ways. The state's own intermediate is not altered; the damage goes to Copy, which is put
// in its place for one compile at a time.
TEST_F(CompileDriverTest, IntermediateRoundTrip) {
  const std::string Source = "#version 330\n#extension GL_ARB_gpu_shader5 : enable\n"
                             "struct S { float f; };\n"
                             "void main() { float x = (1.0 + 2.0) * 3.0; if (x > 1.0) x = -x; }\n";
  CompileOutcome First = compile({Source}, 1, false);
  ASSERT_TRUE(First.Ok) << First.Messages;
  GLSLIntermediate *Intermediate = Data.state->intermediate;
  ASSERT_NE(Intermediate, nullptr);
  EXPECT_EQ(Intermediate->languageVersion, 330u);
  EXPECT_EQ(Intermediate->snapshotCount, 1u);
  // Compiled again from the intermediate's tokens alone.
  GLSLIntermediate *Copy = CopyGLSLIntermediate(Intermediate);
  ASSERT_NE(Copy, nullptr);
  CompileOutcome Second = compile({}, 1, false, true);
  EXPECT_TRUE(Second.Ok) << Second.Messages;
  EXPECT_EQ(withoutPositions(Second.Tree), withoutPositions(First.Tree));
  // Guards the comparison above, which would also hold if both dumps were empty.
  EXPECT_NE(First.Tree.find("TranslationUnit "), std::string::npos);

  // A tampered intermediate fails with an internal error.
  uint32_t Number = 0;
  // The token after an extension marker carries the number to damage. The search looks one token
  // back, so it starts at 1, and 0 is free to mean that no marker was found.
  for (uint32_t I = 1; I < Copy->tokenCount; ++I)
    if (Copy->tokens[I - 1].code == TK_ExtensionMarker)
      Number = I;
  ASSERT_NE(Number, 0u);
  // Kept so that the copy can be made whole before it is freed; the texts put in below are string
  // literals and do not belong to it.
  char *Original = Copy->tokens[Number].text;
  // Among the texts are one that is no number, one that is a number but not the right one, and one
  // far longer than a number needs because of its leading zeros. Each must be refused.
  for (const char *Text : {"x", "1", "", "00000000000000000000001"}) {
    Copy->tokens[Number].text = const_cast<char *>(Text);
    // The swaps go through Supplied, so Copy itself keeps its value. Before the second swap
    // Supplied holds the state's own intermediate, which returns to its place whether the compile
    // succeeded or not.
    GLSLIntermediate *Supplied = Copy;
    std::swap(Data.state->intermediate, Supplied);
    CompileOutcome Tampered = compile({}, 1, false, true);
    std::swap(Data.state->intermediate, Supplied);
    EXPECT_FALSE(Tampered.Ok) << Text;
    // Damaged tokens are not the shader author's error, so one internal error is counted and no
    // message is written.
    EXPECT_EQ(Tampered.InternalErrors, 1u) << Text;
    EXPECT_EQ(Tampered.Messages, "") << Text;
  }
  Copy->tokens[Number].text = Original;
  // Tokens missing for a non-zero count.
  GLSLIntermediateToken *Tokens = Copy->tokens;
  // The token count stays as it was, so the intermediate now claims tokens it does not have.
  Copy->tokens = nullptr;
  std::swap(Data.state->intermediate, Copy);
  CompileOutcome Missing = compile({}, 1, false, true);
  std::swap(Data.state->intermediate, Copy);
  EXPECT_FALSE(Missing.Ok);
  EXPECT_EQ(Missing.InternalErrors, 1u);
  // The array goes back before the free, which would otherwise not find it and leave it allocated.
  Copy->tokens = Tokens;
  GLSLFreeIntermediate(&Copy);
}

// The limit itself is allowed: 32 * 32 * 1 = 1024 passes and 32 * 32 * 2 = 2048 does not. In the
// last row two factors still fit in 64 bits but the third does not, and the product must stop at
// UINT64_MAX instead of wrapping to a small value that would pass.
TEST(WorkGroupSizeTest, ProductIn64Bits) {
  struct Case {
    uint32_t Size[3];
    int32_t Max;
    bool Exceeds;
    uint64_t Product;
  } Cases[] = {
      {{32, 32, 2}, 1024, true, 2048},
      {{32, 32, 1}, 1024, false, 1024},
      {{1, 1, 1}, 1024, false, 1},
      // Would wrap in 32 bits to 0.
      {{65536, 65536, 1}, 1024, true, 4294967296ull},
      {{4294967295u, 4294967295u, 4294967295u}, 1024, true, UINT64_MAX},
  };
  for (const Case &C : Cases) {
    // Reset for each row, so a row whose size is allowed still has to write its product.
    uint64_t Product = 0;
    EXPECT_EQ(WorkGroupSizeExceeds(C.Size, C.Max, &Product), C.Exceeds) << C.Size[0];
    EXPECT_EQ(Product, C.Product) << C.Size[0];
  }
}

TEST(OrderTopLevelTest, DeclarationsFirstMainLast) {
  // Call-order words by node; main's word is the highest, as when
  // recursion runs through main: the order still ends with main.
  ParseContext Context = {};
  ParseTreeNode *Root = ASTCreateNode(&Context, PNK_TranslationUnit, nullptr);
  struct Item {
    ParseNodeKind Kind;
    uint32_t CallOrder;
    bool IsMain;
  } Items[] = {{PNK_FunctionDefinition, 1, false}, {PNK_Declaration, 0, false},
               {PNK_FunctionDefinition, 9, true},  {PNK_StatementList, 0, false},
               {PNK_FunctionDefinition, 3, false}, {PNK_Declaration, 0, false}};
  std::vector<ParseTreeNode *> Nodes;
  for (const Item &I : Items) {
    ParseTreeNode *Node = ASTCreateNode(&Context, I.Kind, nullptr);
    // The index into Items travels in symbolId, which gives the callback its row and the final
    // string its digits.
    Node->symbolId = static_cast<uint32_t>(Nodes.size());
    Nodes.push_back(Node);
    ASSERT_TRUE(ASTAddChild(nullptr, Root, Node));
  }
  OrderTopLevelNodes(
      Root,
      [](const ParseTreeNode *Node, void *User) {
        // The lambda has no captures; the table comes in through User, and the node's symbolId
        // picks the row.
        const Item &I = static_cast<const Item *>(User)[Node->symbolId];
        return TopLevelOrderKey{I.CallOrder, I.IsMain};
      },
      Items);
  std::string Order;
  for (uint32_t I = 0; I < Root->childCount; ++I)
    Order += std::to_string(Root->children[I]->symbolId);
  // Nodes 1, 3 and 5 are not functions and keep their source order. The functions follow with the
  // higher word first: node 4 with 3, then node 0 with 1. By its word of 9 main, node 2, would
  // lead them, but it is put last.
  EXPECT_EQ(Order, "135402");
  FreeParseTreeNodes(&Context);
}

// The whole-program checks on a hand-made program: functions, recorded
// built-ins and write facts that later declarations provide.
class WholeProgramTest : public ::testing::Test {
protected:
  // Sets by hand what a parse would have provided. Built is created first because Program takes it
  // as its parent, and version 110 is one at which a vertex shader must write gl_Position.
  void SetUp() override {
    Data = GLSLCompilerData();
    ASSERT_EQ(GLSLInitCompiler(&Data), 1u);
    InfoLogInit(&Log);
    Data.state->infoLog = &Log;
    Data.state->languageVersion = 110;
    Data.layout.geometryMaxVertices = -1;
    Built = SymTabCreate(Data.state->tables, "Built-in state", 16, nullptr);
    Program = SymTabCreate(Data.state->tables, "Program", 16, Built);
    ASSERT_TRUE(Built && Program);
    Context.compilerData = &Data;
    Context.log = &Log;
    Context.programTable = Program;
    Request.compilerData = &Data;
    Request.wholeProgramChecks = 1;
  }
  // The order matters: each table is taken off the state's list before it is destroyed, so the
  // shutdown does not meet it again, and Program goes before its parent Built. The log is detached
  // before the shutdown as well.
  void TearDown() override {
    FreeOutputNameList(&Request);
    for (SymbolTable *T : {Program, Built}) {
      SymTabListRemove(Data.state->tables, T);
      SymTabDestroy(T);
    }
    InfoLogFree(&Log);
    Data.state->infoLog = nullptr;
    GLSLShutDownCompiler(&Data);
  }
  SymbolId addFunction(const char *Name, std::vector<SymbolId> Callees, bool Prototype = false,
                       bool Subroutine = false) {
    FunctionRecord F = {};
    F.kind = SK_Function;
    F.name = const_cast<char *>(Name);
    F.prototype = Prototype;
    F.subroutine = Subroutine;
    F.calleeCount = uint32_t(Callees.size());
    F.callees = Callees.data();
    SymbolId Id = 0;
    // The symbol name gets a running number, as in "f@fn@0", so two functions called "s" can stand
    // side by side as overloads. Messages quote the plain name in the record.
    EXPECT_TRUE(AddFunctionSymbol(Data.state, Program,
                                  (std::string(Name) + "@fn@" + std::to_string(Serial++)).c_str(),
                                  &F, &Id));
    return Id;
  }
  SymbolId addVariable(SymbolTable *Table, const char *Name, uint32_t Storage,
                       uint32_t BuiltInId = 0) {
    // Each variable is a vec4 whatever its name; the checks here go by storage, built-in id and
    // name. An id of 0 marks an ordinary variable.
    FullySpecifiedType V;
    ASTInitFullySpecifiedType(&V);
    V.type.typeSpecifier = GTS_Vec4;
    V.type.storageQualifier = Storage;
    V.builtinId = BuiltInId;
    SymbolId Id = 0;
    EXPECT_TRUE(ASTAddVariableSymbol(Data.state, Table, Name, &V, &Id));
    return Id;
  }
  std::string run(uint32_t Kind, bool CompileOnly = false) {
    Request.shaderKind = Kind;
    Request.compileOnly = CompileOnly;
    // Starts an empty log, so the returned text belongs to this run alone. The same Log object is
    // reused, which keeps the pointers to it in Context and the state good.
    InfoLogFree(&Log);
    InfoLogInit(&Log);
    RunWholeProgramChecks(&Request, &Context, &Log);
    std::string Text;
    for (uint32_t I = 0; I < Log.stored; ++I)
      Text += InfoLogGetMessage(&Log, I)->text.text;
    return Text;
  }

  GLSLCompilerData Data;
  GLSLInfoLog Log;
  SymbolTable *Built = nullptr, *Program = nullptr;
  ParseContext Context = {};
  GLSLShaderRequest Request = {};
  unsigned Serial = 0;
};

// The steps build on each other: facts, version and functions set for one run stay in force for
// those after it.
TEST_F(WholeProgramTest, FactsOfWritesAndFunctions) {
  // Until the declarations record them, the facts are not read.
  EXPECT_EQ(run(0), "");
  // These two switches say that the write facts and the function list can be believed. With them
  // off, zero would mean unknown, which is why the run above reported nothing.
  Context.tracksBuiltInWrites = 1;
  Context.declaresFunctions = 1;
  EXPECT_EQ(run(0), "ERROR: gl_Position must be written by all paths through a vertex shader.\n"
                    "ERROR: main() function is missing.\n");
  // A check-only run skips both demands, since neither has to hold for a shader that is not handed
  // on.
  EXPECT_EQ(run(0, true), "");
  Context.builtInWrites = BIWB_Position;
  EXPECT_EQ(run(0), "ERROR: main() function is missing.\n");
  // From 130 the write is not required.
  Context.builtInWrites = 0;
  Data.state->languageVersion = 130;
  EXPECT_EQ(run(0), "ERROR: main() function is missing.\n");

  SymbolId F = addFunction("f", {}, true);
  SymbolId G = addFunction("g", {}, true); // never reached: no message
  (void)G;
  // Adding main ends the message about its absence and makes f reachable, so the missing body of f
  // is now an error. The call list is what separates f from g.
  addFunction("main", {F});
  EXPECT_EQ(run(1), "ERROR: Function 'f' has no body.\n");
  EXPECT_EQ(run(1, true), "");
  addFunction("s", {}, false, true);
  addFunction("s", {});
  // The overload rule holds in a check-only run too, and without a call to s. The same setting
  // silences the message about f, so one line remains.
  EXPECT_EQ(run(1, true), "ERROR: Overloaded function 's' cannot be made a subroutine.\n");
}

// declaresFunctions stays 0, so the lack of a main function is not reported among the messages
// here.
TEST_F(WholeProgramTest, EarlyFragmentTestsAndRecordedBuiltIns) {
  Data.languageProfile = 1;
  Data.state->languageVersion = 310;
  Data.state->earlyFragmentTests = 1;
  Context.tracksBuiltInWrites = 1;
  Context.builtInWrites = BIWB_FragDepth;
  SymbolId Depth = addVariable(Built, "gl_LastFragDepthARM", GSQ_FragmentIn, 199);
  // Being declared in the table is not enough; the id list is what tells the checks that the
  // shader refers to a built-in.
  ASSERT_TRUE(SymbolIdListAppend(&Data.state->builtInIds, Depth));
  EXPECT_EQ(run(1), "ERROR: gl_FragDepth cannot be written with early fragment tests enabled.\n"
                    "ERROR: gl_LastFragDepthARM may not be referenced in a shader with "
                    "early_fragment_tests.\n");
  // Result flags: depth and point size writes, per-sample built-ins.
  SymbolId Sample = addVariable(Built, "gl_SampleID", GSQ_FragmentIn, 157);
  Context.builtInWrites = BIWB_FragDepth | BIWB_PointSize;
  // gl_SampleID is declared by now but not yet in the id list, so the per-sample flag must still
  // be absent.
  EXPECT_EQ(WholeProgramResultFlags(&Request, &Context),
            uint32_t(GPF_WritesFragDepth | GPF_WritesPointSize));
  ASSERT_TRUE(SymbolIdListAppend(&Data.state->builtInIds, Sample));
  // The sample shading flag comes from the request, apart from the per-sample flag, which the
  // recorded gl_SampleID brings.
  Request.sampleShadingRequested = 1;
  EXPECT_EQ(
      WholeProgramResultFlags(&Request, &Context),
      uint32_t(GPF_WritesFragDepth | GPF_WritesPointSize | GPF_PerSample | GPF_SampleShading));
  // The ids belong to the table Built, which TearDown destroys before the context shuts down, so
  // none should be left in the state.
  Data.state->builtInIds.count = 0;
}

TEST_F(WholeProgramTest, OutputNamesOfAnEvaluationShader) {
  addVariable(Program, "uv", GSQ_VertexOut);
  addVariable(Program, "colour", GSQ_Uniform); // not an output
  // Names that begin with '@' are internal and are left out, even with output storage.
  addVariable(Program, "@hidden", GSQ_VertexOut);
  addVariable(Built, "gl_in", GSQ_TessEvalIn, 115);
  ASSERT_TRUE(BuildOutputNameList(&Request, Data.state, Program, &Log));
  std::vector<std::string> Names;
  for (uint32_t I = 0; I < Request.outputNameCount; ++I) {
    Names.push_back(Request.outputNames[I].name);
    // Numbers count from 1 in list order, so "uv" is 1, "gl_in" 2 and "gl_out" 3.
    EXPECT_EQ(Request.outputNames[I].number, I + 1);
    EXPECT_EQ(Request.outputNames[I].size, 4u);
  }
  // The program's outputs come first. The list ends with "gl_out" although no such variable was
  // added.
  EXPECT_EQ(Names, (std::vector<std::string>{"uv", "gl_in", "gl_out"}));
  // At most 64 entries.
  FreeOutputNameList(&Request);
  // With "uv" from before there are 71 outputs in the program, more than the list takes. The build
  // still returns true, so the surplus is dropped and is not an error.
  for (int I = 0; I < 70; ++I)
    addVariable(Program, ("o" + std::to_string(I)).c_str(), GSQ_VertexOut);
  ASSERT_TRUE(BuildOutputNameList(&Request, Data.state, Program, &Log));
  EXPECT_EQ(Request.outputNameCount, uint32_t(GLSL_MAX_OUTPUT_NAMES));
}

// Shaders of every stage compiled again and again on one ES compiler context:
// from source (a table of the source's names, declared anew each time) and
// from their intermediates (a kept table, reset between compiles). Each
// compile agrees with the first; a sanitizer build checks that none leaks.
TEST_F(CompileDriverTest, RepeatedCompilesOfEveryStage) {
  SetDefaultBuiltInLimits(Data.builtInLimits); // a driver's usual limits
  const struct {
    uint32_t Kind;
    const char *Source;
  } Shaders[] = {
      {0, "#version 300 es\nprecision highp float; precision highp int;\n"
          "uniform mat4 mvp; uniform mat4 bones[4];\n"
          "in vec4 pos; in vec4 weights; in ivec4 joints; out vec3 n;\n"
          "void main() { mat4 s = bones[joints.x] * weights.x + bones[joints.y] * weights.y;\n"
          "  gl_Position = mvp * (s * pos); n = normalize(mat3(s) * pos.xyz);\n"
          "  gl_PointSize = clamp(length(pos.xyz), 1.0, 8.0); }\n"},
      {1, "#version 300 es\nprecision mediump float;\n"
          "uniform lowp sampler2D albedo; uniform mediump sampler2DShadow shadow;\n"
          "uniform vec3 light; in vec3 n; in vec2 uv; in vec4 lp; out vec4 color;\n"
          "void main() { vec3 l = normalize(light); float d = max(dot(normalize(n), l), 0.0);\n"
          "  float s = textureProj(shadow, lp); vec4 a = texture(albedo, uv);\n"
          "  color = vec4(a.rgb * d * s + pow(d, 16.0), a.a); }\n"},
      {2, "#version 310 es\nprecision highp float; precision highp int;\n"
          "layout(local_size_x = 64) in;\n"
          "layout(std430) buffer P { vec4 p[]; };\n"
          "shared vec4 tile[64];\n"
          "void main() {\n"
          "  uint i = gl_GlobalInvocationID.x; tile[gl_LocalInvocationIndex] = p[i];\n"
          "  barrier(); memoryBarrierShared();\n"
          "  p[i] = tile[(gl_LocalInvocationIndex + 1u) % gl_WorkGroupSize.x]; }\n"},
      {3, "#version 320 es\nprecision highp float; precision highp int;\n"
          "layout(triangles) in; layout(triangle_strip, max_vertices = 3) out;\n"
          "uniform float amount;\n"
          "void main() { vec3 a = gl_in[1].gl_Position.xyz - gl_in[0].gl_Position.xyz;\n"
          "  vec3 b = gl_in[2].gl_Position.xyz - gl_in[0].gl_Position.xyz;\n"
          "  vec3 n = normalize(cross(a, b));\n"
          "  for (int i = 0; i < 3; ++i) {\n"
          "    gl_Position = gl_in[i].gl_Position + vec4(n * amount, 0.0); EmitVertex(); }\n"
          "  EndPrimitive(); }\n"},
      {4, "#version 320 es\nprecision highp int;\n"
          "layout(vertices = 4) out; uniform highp float level;\n"
          "void main() {\n"
          "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
          "  if (gl_InvocationID == 0) {\n"
          "    gl_TessLevelInner[0] = level; gl_TessLevelInner[1] = level;\n"
          "    for (int i = 0; i < 4; ++i) gl_TessLevelOuter[i] = level; } }\n"},
      {5, "#version 320 es\nprecision highp float;\n"
          "layout(quads, fractional_odd_spacing) in; uniform highp sampler2D height;\n"
          "void main() {\n"
          "  vec4 a = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x);\n"
          "  vec4 b = mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);\n"
          "  vec4 p = mix(a, b, gl_TessCoord.y);\n"
          "  p.y += textureLod(height, gl_TessCoord.xy, 0.0).r; gl_Position = p; }\n"},
  };
  for (const auto &Shader : Shaders) {
    SCOPED_TRACE(Shader.Source);
    CompileOutcome First = compile({Shader.Source}, Shader.Kind, false);
    ASSERT_TRUE(First.Ok) << First.Messages;
    // Both trees come from the same source, so they are compared whole, positions included.
    for (int Round = 0; Round < 2; ++Round) {
      CompileOutcome Again = compile({Shader.Source}, Shader.Kind, false);
      EXPECT_TRUE(Again.Ok) << Again.Messages;
      EXPECT_EQ(Again.Tree, First.Tree);
    }
    ASSERT_NE(Data.state->intermediate, nullptr);
    // The first round builds the table for the intermediate's tokens and the next two reuse it, so
    // a reset that forgot something would show as a different tree or an error.
    for (int Round = 0; Round < 3; ++Round) {
      CompileOutcome Kept = compile({}, Shader.Kind, false, true);
      EXPECT_TRUE(Kept.Ok) << Kept.Messages;
      EXPECT_EQ(Kept.InternalErrors, 0u);
      EXPECT_EQ(withoutPositions(Kept.Tree), withoutPositions(First.Tree));
    }
  }
}

// Facts a shader declares for itself (early fragment tests, blend support,
// conservative depth, yuv outputs) do not carry into the next
// compile on the same compiler context.
TEST_F(CompileDriverTest, ShaderFactsDoNotOutliveTheirCompile) {
  const char *Early = "#version 310 es\nprecision mediump float;\n"
                      "layout(early_fragment_tests) in;\nvoid main() { }\n";
  // The depth write is chosen because it is an error together with early fragment tests. If the
  // setting of the first shader lasted, this one would fail to compile.
  const char *Depth = "#version 310 es\nprecision mediump float;\n"
                      "void main() { gl_FragDepth = 0.5; }\n";
  EXPECT_TRUE(compile({Early}, 1, false).Ok);
  // Shows that the first compile did set the fact; otherwise finding it at 0 later would prove
  // nothing.
  EXPECT_NE(Data.state->earlyFragmentTests, 0u);
  CompileOutcome Next = compile({Depth}, 1, false);
  EXPECT_TRUE(Next.Ok) << Next.Messages;
  EXPECT_EQ(Data.state->earlyFragmentTests, 0u);
  EXPECT_EQ(Data.state->blendSupportMask, 0u);
  EXPECT_EQ(Data.state->yuvOutputMask, 0u);
  EXPECT_EQ(Data.state->conservativeDepthMode, 0u);
}

} // namespace
} // namespace pxc
