// Structs and interface blocks: declared from source with their messages,
// and the member records a block gets (locations, array kinds).
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "SourceCompile.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdlib>
#include <pthread.h>
#include <string>
#include <vector>

namespace pxc {
namespace {

// Tests structs and interface blocks at three depths. Sources with expected logs cover the
// declaration rules, ProgramRecordsTest keeps a finished compile so that its symbol table can be
// read, and BlockRecordTest builds member lists by hand and passes them to BuildStructType. The
// records belong to a table, so they are read before the compile result or the table is released.
// Table names carry the storage, as in "Lit@out@struct_def", and a plain struct has nothing
// between the two signs. The last test compiles very deep and very wide declarations on a thread
// with a small stack.
class StructsAndBlocksTest : public SourceCompileTest {};

// Many rows have no main: a unit of declarations alone compiles without a message, so the log
// holds nothing but the rule under test.
TEST_F(StructsAndBlocksTest, FromSource) {
  // The duplicate member a gives one message in a struct and two in the block, because a block
  // without an instance name also declares its members as names of the enclosing scope. Binding
  // ranges start at 0, so 24 and 8 are the first values refused. When the block has no location,
  // its first member decides: if that one has a location the later ones need one, and if it has
  // none a later one may not have it. A location on the block lifts both rules.
  check({
      {Fragment, std::string(Es310) + "struct S { float a; vec2 b; float a; };\n",
       "ERROR: 0:3: 'S' : duplicate field name in struct: a\n"},
      {Fragment, std::string(Es310) + "struct S { flat float a; };\n",
       "ERROR: 0:3: struct member is not allowed to have type qualifier\n"},
      {Fragment, std::string(Es310) + "struct S { atomic_uint c; };\n",
       "ERROR: 0:3: atomic_uint types are not allowed in struct.\n"},
      {Fragment, std::string(Es310) + "struct S { struct T { float x; } t; };\n",
       "ERROR: 0:3: embedded struct definition is not allowed\n"},
      {Fragment, std::string(Es310) + "struct S { float x; };\nstruct S { int y; };\n",
       "ERROR: 0:4: 'S' : redeclaring name\n"},
      {Fragment, std::string(Es310) + "struct gl_S { float x; };\n",
       "ERROR: 0:3: 'gl_' : reserved built-in name\n"},
      // Structs of structs and arrays, a nameless one, a local one.
      {Fragment,
       std::string(Es310) + "struct L { vec3 d; float k[2]; };\nstruct Sc { L l[3]; int n; };\n"
                            "struct { vec2 o; } nameless;\nuniform Sc scene;\n"
                            "void main() { L local; }\n",
       ""},
      // Blocks.
      {Fragment, std::string(Es310) + "uniform B { float a; float a; };\n",
       "ERROR: 0:3: 'B' : duplicate field name in interface block: a\n"
       "ERROR: 0:3: 'a' : redefinition\n"},
      {Fragment, std::string(Es310) + "uniform B { mediump sampler2D s; };\n",
       "ERROR: 0:3: sampler types are not allowed in interface block.\n"},
      {Fragment, std::string(Es310) + "layout(std430) uniform B { vec4 a; };\n",
       "ERROR: 0:3: std430: can only be used for buffer block or buffer block interface.\n"},
      {Fragment, std::string(Es310) + "layout(std430, binding = 7) buffer B { vec4 a[]; };\n", ""},
      {Fragment, std::string(Es310) + "layout(binding = 24) uniform B { vec4 a; };\n",
       "ERROR: 0:3: uniform block binding gets value 24, out of range [0 - 23]\n"},
      {Fragment, std::string(Es310) + "layout(binding = 8) buffer B { vec4 a; };\n",
       "ERROR: 0:3: shader storage block binding gets value 8, out of range [0 - 7]\n"},
      // Run-time sized members: only a buffer block's last member below 430.
      {Fragment, std::string(Es310) + "buffer B { vec4 a[]; vec4 b; };\n",
       "ERROR: 0:3: '[]' : array size must be declared\n"},
      {Fragment, "#version 430\nbuffer B { vec4 a[]; vec4 b; };\n", ""},
      {Fragment, "#version 430\nuniform B { vec4 a[]; };\n", ""},
      {Vertex, "#version 320 es\nout V { layout(location = 2) vec4 a; vec4 b; } v;\n",
       "ERROR: 0:2: 'V': location layout qualifier for this member must  be specified as block "
       "does not have location.\n"},
      {Vertex, "#version 320 es\nout V { vec4 a; layout(location = 3) vec4 b; } v;\n",
       "ERROR: 0:2: 'V': location layout qualifier for this member must not be specified as "
       "block does not have location.\n"},
      {Vertex,
       "#version 320 es\nlayout(location = 1) out V { vec4 a; layout(location = 3) vec4 b; } v;\n",
       ""},
      {Vertex, "#version 320 es\nuniform B { vec4 a; } b[2][2];\n",
       "ERROR: 0:2: arrays of arrays instanced interface block is not supported\n"},
      {Vertex, "#version 300 es\nout V { vec4 a; } v;\n", "ERROR: 0:2: out block not supported.\n"},
      {Vertex, "#version 320 es\nuniform B { vec4 a; } b[];\n",
       "ERROR: 0:2: unfixed interface block instance array size not supports for this input "
       "interface\n"},
      {Fragment, std::string(Es310) + "uniform B { vec4 a; } b;\nvoid main() { }\n", ""},
  });
}

// Sizes are summed without wrapping: a struct or block of more than
// 4 GiB is refused at its name, one just below is taken.
TEST_F(StructsAndBlocksTest, SizesBeyond32BitsAreRefused) {
  // One line, so a struct or block declared straight after it reports at 0:2.
  const std::string Head = "#version 430\n";
  // A vec4 takes 16 bytes. Fits has 3,200,000,000 + 960,000,000 = 4,160,000,000 bytes, under the
  // limit of 4,294,967,296. Big has 4,800,000,000, which would wrap to 505,032,704 and look like
  // an ordinary size. Each array fits by itself, so the sum has to be checked and not just the
  // members. In the third row A is accepted alone and fails when B holds two of it.
  check({
      {Fragment, Head + "struct Fits { vec4 a[200000000]; vec4 b[60000000]; };\n", ""},
      {Fragment, Head + "struct Big { vec4 a[200000000]; vec4 b[100000000]; };\n",
       "ERROR: 0:2: 'Big' : struct or block size does not fit in 32 bits\n"},
      {Fragment, Head + "struct A { vec4 a[200000000]; };\nstruct B { float f; A x[2]; };\n",
       "ERROR: 0:3: 'B' : struct or block size does not fit in 32 bits\n"},
      {Fragment, Head + "uniform U { vec4 a[200000000]; vec4 b[100000000]; } u;\n",
       "ERROR: 0:2: 'U' : struct or block size does not fit in 32 bits\n"},
      {Fragment, Head + "buffer U { vec4 a[200000000]; vec4 b[100000000]; vec4 c[]; };\n",
       "ERROR: 0:2: 'U' : struct or block size does not fit in 32 bits\n"},
  });
}

// A shader redeclares the built-in block of each storage once; its input
// and output blocks are separate.
TEST_F(StructsAndBlocksTest, PerVertexRedeclaredOncePerStorage) {
  const std::string Out = "out gl_PerVertex { vec4 gl_Position; };\n";
  const std::string Twice = "ERROR: 0:3: 'gl_PerVertex' : can only be redeclared in different "
                            "shaders\n";
  check({
      {Vertex, "#version 430\n" + Out, ""},
      {Vertex, "#version 430\n" + Out + Out, Twice},
      {Geometry, "#version 430\nin gl_PerVertex { vec4 gl_Position; } gl_in[];\n" + Out, ""},
      {Geometry,
       "#version 430\nin gl_PerVertex { vec4 gl_Position; } gl_in[];\n"
       "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n",
       Twice},
      {TessControl,
       "#version 430\nlayout(vertices = 3) out;\n"
       "out gl_PerVertex { vec4 gl_Position; } gl_out[];\n"
       "out gl_PerVertex { vec4 gl_Position; } gl_out[];\n",
       "ERROR: 0:4: 'gl_PerVertex' : can only be redeclared in different shaders\n"},
  });
}

// A block declared in several units of one shader must match in its members; it is then one block
// and not a redeclaration.
TEST_F(StructsAndBlocksTest, UniformBlocksSharedBetweenShaders) {
  // The same text serves as both units in the accepted case, version line included.
  const std::string Block = "#version 430\nuniform Light { vec4 colour; };\n";
  EXPECT_EQ(compileUnits({Block, Block}, Fragment), "");
  EXPECT_EQ(compileUnits({Block, "#version 430\nuniform Light { vec3 colour; };\n"}, Fragment),
            "ERROR: 0:2: 'Light' : redeclaring name\n");
  // Buffer blocks too, with their run-time sized last member, each member
  // a variable of its own.
  const std::string Buffer = "#version 430\nbuffer Data { vec4 count; vec4 v[]; };\n";
  // The second unit also uses v and count, which shows that the members can still be reached by
  // name after the block has been met twice.
  EXPECT_EQ(
      compileUnits({Buffer, Buffer + "out vec4 o;\nvoid main() { o = v[0] + count; }\n"}, Fragment),
      "");
  // With an instance name the members are not names of the outer scope, so this pair checks that
  // the instance itself may be declared twice.
  const std::string Named = "#version 430\nbuffer Data { vec4 v[]; } data;\n";
  EXPECT_EQ(compileUnits({Named, Named}, Fragment), "");
}

// A compile that keeps its program table, to read the records it made.
class ProgramRecordsTest : public SourceCompileTest {
protected:
  // A test that frees Result early sets it back to null, so this never frees one result twice. The
  // base fixture is torn down last, after the result compiled with its state has gone.
  void TearDown() override {
    FreeGLSLModuleResult(Result);
    SourceCompileTest::TearDown();
  }
  // Compiles one unit, expects success without messages, and returns the program table, or null
  // when there is no result. The table belongs to Result and is valid until that is freed. The
  // call overwrites Result, so a test that compiles again must free the old one first.
  SymbolTable *compileKeeping(const std::string &Source, uint32_t Kind) {
    ShaderUnits Sources({Source});
    GLSLShaderRequest Request = {};
    Data.languageProfile = 0;
    Request.compilerData = &Data;
    Sources.fill(Request);
    Request.shaderKind = Kind;
    InfoLogInit(&Log);
    // Expectations and not assertions, because a gtest assertion returns without a value and
    // cannot stand in a function that returns a pointer. Callers assert on the returned table.
    EXPECT_TRUE(GLSLCompileSource(&Request, &Result, nullptr, &Log, 0));
    // The text of message 0 is asked for only when at least one message is stored; it is then
    // shown as the reason for the failure.
    EXPECT_EQ(Log.stored, 0u) << (Log.stored ? InfoLogGetMessage(&Log, 0)->text.text : "");
    InfoLogFree(&Log);
    // The log has just been freed, so the state may not go on pointing to it. The table does not
    // depend on the log and stays readable.
    Data.state->infoLog = nullptr;
    return Result ? FrontEndResultProgramTable(Result) : nullptr;
  }
  // Finds a struct or block by its table name in the kept result. It gives null when the name is
  // missing or belongs to another kind of record. IdOut, when given, is written in those cases
  // too, so the id is meaningful only after the returned pointer has been checked.
  StructDefinition *definition(const char *Name, SymbolId *IdOut = nullptr) {
    SymbolId Id = 0;
    auto *D = static_cast<StructDefinition *>(
        SymTabFindByName(FrontEndResultProgramTable(Result), Name, &Id, false));
    if (IdOut)
      *IdOut = Id;
    return D && D->kind == SK_StructDefinition ? D : nullptr;
  }
  // A missing name becomes an empty string, since a std::string may not be built from a null
  // pointer. Comparisons then fail with readable output.
  std::string nameOf(SymbolId Id) {
    const char *Name = SymTabGetSymbolName(FrontEndResultProgramTable(Result), Id);
    return Name ? Name : "";
  }

  GLSLInfoLog Log;
  // Null whenever no result is held; compileKeeping fills it and TearDown releases it.
  GLSLModuleResult *Result = nullptr;
};

// A struct member of a block is the struct's definition for the block's
// storage: in/out and buffer blocks take a variant, uniform blocks the
// struct itself.
TEST_F(ProgramRecordsTest, StructMembersOfBlocksTakeTheirStorage) {
  // One struct is used under three storages, and lit.light = sun assigns from the uniform block's
  // struct to the output block's variant. The clean log shows that the variants still count as the
  // same type for an assignment.
  ASSERT_NE(compileKeeping("#version 430\n"
                           "struct Light { mediump vec4 colour; float range; };\n"
                           "out Lit { Light light; flat int index; } lit;\n"
                           "buffer Lights { Light lights[4]; };\n"
                           "uniform Scene { Light sun; };\n"
                           "void main() { lit.light = sun; lit.index = 0; }\n",
                           Vertex),
            nullptr);
  // Pairs a block with the table name its first member's struct must have, and the storage that
  // the members of this struct must carry. The uniform block points to the plain definition, whose
  // members have no storage.
  struct Row {
    const char *Block;
    const char *Struct;
    uint32_t Storage;
  } Rows[] = {
      {"Lit@out@struct_def", "Light@0@struct_def", GSQ_VertexOut},
      {"Lights@buffer@struct_def", "Light@1@struct_def", GSQ_Buffer},
      {"Scene@uniform@struct_def", "Light@@struct_def", GSQ_None},
  };
  for (const Row &R : Rows) {
    StructDefinition *Block = definition(R.Block);
    ASSERT_NE(Block, nullptr) << R.Block;
    // Follows the id stored in the block's member and not a lookup by name, so the test sees which
    // definition the block really refers to. The name is then used to fetch the same definition
    // and look at its own members.
    SymbolId Struct = Block->members[0].type.type.structId;
    EXPECT_EQ(nameOf(Struct), R.Struct) << R.Block;
    const StructDefinition *Variant = definition(R.Struct);
    ASSERT_NE(Variant, nullptr);
    EXPECT_EQ(Variant->members[0].type.type.storageQualifier, R.Storage) << R.Block;
  }
  // Buffer members keep their precision aside and become highp (a
  // desktop mediump is highp already).
  const StructMember &Colour = definition("Light@1@struct_def")->members[0];
  EXPECT_EQ(Colour.type.type.precision, uint32_t(GP_High));
  EXPECT_EQ(Colour.type.type.memberPrecision, uint32_t(GP_High));
}

// The copy of a split output block, made once, with its struct members'
// vertex-output definitions.
TEST_F(ProgramRecordsTest, SplitOutputBlockCopy) {
  // Calls DeclareSplitOutputBlock directly on a compiled block, to see the copy it makes and what
  // it does when called again or with the wrong kind of symbol.
  ASSERT_NE(compileKeeping("#version 430\n"
                           "struct Light { vec4 colour; float range; };\n"
                           "out Lit { Light light; flat int index; } lit;\n"
                           "out Plain { vec4 a; vec4 b; } plain;\n",
                           Vertex),
            nullptr);
  SymbolId LitId = 0, PlainId = 0;
  const StructDefinition *Lit = definition("Lit@out@struct_def", &LitId);
  ASSERT_NE(Lit, nullptr);
  ASSERT_NE(definition("Plain@out@struct_def", &PlainId), nullptr);
  // One member interpolated, one flat: two classes.
  EXPECT_TRUE(Lit->flags & SF_MixedInterpolation);
  EXPECT_FALSE(definition("Plain@out@struct_def")->flags & SF_MixedInterpolation);

  // A log of its own, because compileKeeping has already freed the one used for the compile. It
  // must still hold no errors at the end.
  GLSLInfoLog Messages;
  InfoLogInit(&Messages);
  // Zeroed apart from the compiler data, the log and the program table. The table is the one from
  // the compile, so the copy is added beside the original and can be found by name.
  ParseContext Context = {};
  Context.compilerData = &Data;
  Context.log = &Messages;
  Context.programTable = FrontEndResultProgramTable(Result);
  SymbolId Copy = 0, Again = 0;
  ASSERT_TRUE(DeclareSplitOutputBlock(&Context, LitId, &Copy));
  EXPECT_EQ(nameOf(Copy), "Lit@out@struct_def_vertex_out_block");
  // The second call must succeed with the id of the first copy and not make another one under the
  // same name.
  ASSERT_TRUE(DeclareSplitOutputBlock(&Context, LitId, &Again));
  EXPECT_EQ(Again, Copy);
  // The copy's name is the block's whole table name with a suffix. Its size and member count equal
  // the original's, and the member light refers to the output variant of Light, not to the plain
  // struct.
  const StructDefinition *Split = definition("Lit@out@struct_def_vertex_out_block");
  ASSERT_NE(Split, nullptr);
  ASSERT_EQ(Split->memberCount, 2u);
  EXPECT_STREQ(Split->members[1].name, "index");
  EXPECT_EQ(nameOf(Split->members[0].type.type.structId), "Light@0@struct_def");
  EXPECT_TRUE(Split->blockQualifiers.blockFlags & 1);
  EXPECT_EQ(Split->sizeInBytes, Lit->sizeInBytes);
  // A struct is no block to copy.
  SymbolId StructId = 0;
  ASSERT_NE(definition("Light@@struct_def", &StructId), nullptr);
  // Copy still holds the id from the first call, so the check that follows proves that a refusal
  // sets it to 0. The refusal is silent, and the error count below stays at 0.
  EXPECT_FALSE(DeclareSplitOutputBlock(&Context, StructId, &Copy));
  EXPECT_EQ(Copy, 0u);
  EXPECT_EQ(Messages.errors, 0u);
  InfoLogFree(&Messages);
}

// An output block instance of mixed classes gets its second variable, of
// the copied block's type; a block of one class and a kept-whole driver
// get none.
TEST_F(ProgramRecordsTest, SplitOutputBlockInstance) {
  // Compiled twice from the same text, so the setting changed in between is the one thing that can
  // make the second variable disappear.
  const char *Source = "#version 430\n"
                       "struct Light { vec4 colour; float range; };\n"
                       "out Lit { Light light; flat int index; } lit;\n"
                       "out Plain { vec4 a; vec4 b; } plain;\n"
                       "void main() {}\n";
  ASSERT_NE(compileKeeping(Source, Vertex), nullptr);
  SymbolId Split = 0;
  // The second variable is named after the instance, lit, while its type is named after the block,
  // Lit. Only lit mixes an interpolated and a flat member; plain has one class and must not get
  // such a variable.
  auto *Second = static_cast<FullySpecifiedType *>(
      SymTabFindByName(FrontEndResultProgramTable(Result), "lit@vertex_out_var", &Split, false));
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(nameOf(Second->type.structId), "Lit@out@struct_def_vertex_out_block");
  EXPECT_EQ(
      SymTabFindByName(FrontEndResultProgramTable(Result), "plain@vertex_out_var", &Split, false),
      nullptr);
  // The next compileKeeping overwrites Result, so the first one is released here. The null keeps
  // TearDown from freeing it again should the second compile yield nothing.
  FreeGLSLModuleResult(Result);
  Result = nullptr;
  Data.state->keepVertexOutputsWhole = 1;
  ASSERT_NE(compileKeeping(Source, Vertex), nullptr);
  EXPECT_EQ(
      SymTabFindByName(FrontEndResultProgramTable(Result), "lit@vertex_out_var", &Split, false),
      nullptr);
  Data.state->keepVertexOutputsWhole = 0;
}

// Each member stands at the size before it; flags, sizes and element
// counts take nested structs' totals and every array dimension. Blocks do
// not carry the opaque flag (they refuse opaque members) but their
// instance name.
TEST_F(ProgramRecordsTest, StructSizesOffsetsAndFlags) {
  // B holds an array of structs, a matrix and an array of two dimensions, so every way of
  // multiplying a size occurs. U wraps B in a block to see the totals carried up one more level.
  ASSERT_NE(compileKeeping("#version 430\n"
                           "struct A { float f; ivec2 i; };\n"
                           "struct B { A a[2]; mat4 m; float k[3][2]; };\n"
                           "struct C { vec4 v; sampler2D s; };\n"
                           "struct D { C c; };\n"
                           "uniform U { B b; } u;\n"
                           "void main() { }\n",
                           Fragment),
            nullptr);
  // Members are packed without padding: in A the ivec2 stands at 4, right after the float, and the
  // size is 12. In B, a takes 2 * 12 = 24, m takes 64 from offset 24, and k takes 3 * 2 * 4 = 24
  // from 88, which makes 112. Elements count a matrix or vector as one: 2 * 2 + 1 + 6 = 11. U has
  // one B, so both totals are the same.
  struct Row {
    const char *Name;
    uint32_t Flags, Size, Elements;
    std::vector<uint32_t> Offsets;
  } Rows[] = {
      {"A@@struct_def", SF_HasInteger, 12, 2, {0, 4}},
      {"B@@struct_def",
       SF_HasInteger | SF_HasStructMember | SF_HasArrayMember,
       24 + 64 + 24,
       4 + 1 + 6,
       {0, 24, 88}},
      {"U@uniform@struct_def",
       SF_HasInteger | SF_HasStructMember | SF_HasArrayMember | SF_HasInstanceName,
       112,
       11,
       {0}},
  };
  for (const Row &R : Rows) {
    const StructDefinition *D = definition(R.Name);
    ASSERT_NE(D, nullptr) << R.Name;
    // The interpolation flag is masked out, since this test makes no claim about it. All other
    // flags must match exactly, so an extra one fails as well.
    EXPECT_EQ(D->flags & ~uint32_t(SF_MixedInterpolation), R.Flags) << R.Name;
    EXPECT_EQ(D->sizeInBytes, R.Size) << R.Name;
    EXPECT_EQ(D->elementCount, R.Elements) << R.Name;
    // Must stop the test on a mismatch, because the loop below indexes Offsets by the record's own
    // member count.
    ASSERT_EQ(D->memberCount, R.Offsets.size()) << R.Name;
    for (uint32_t I = 0; I < D->memberCount; ++I)
      EXPECT_EQ(D->members[I].byteOffset, R.Offsets[I]) << R.Name << " member " << I;
  }
  // C holds the sampler itself and D holds it through C, so the flag has to pass from a nested
  // struct to the outer one.
  EXPECT_TRUE(definition("C@@struct_def")->flags & SF_HasOpaque);
  EXPECT_TRUE(definition("D@@struct_def")->flags & SF_HasOpaque);
}

// Nameless structs are numbered in the order they stand, from 0 in every
// compile.
TEST_F(ProgramRecordsTest, NamelessStructsNumberedPerCompile) {
  // The members x and y differ in name, so the test can tell which struct received which number.
  const char *Source = "#version 430\nstruct { float x; } a;\nstruct { int y; } b;\n"
                       "void main() { a.x = float(b.y); }\n";
  // The second pass would find UnnamedStruct2 and UnnamedStruct3 if the numbering ran on from the
  // first compile. Asking for number 2 and getting nothing also shows that no third struct was
  // made.
  for (int Compile = 0; Compile < 2; ++Compile) {
    ASSERT_NE(compileKeeping(Source, Fragment), nullptr);
    const StructDefinition *First = definition("UnnamedStruct0@@struct_def");
    const StructDefinition *Second = definition("UnnamedStruct1@@struct_def");
    ASSERT_TRUE(First && Second) << "compile " << Compile;
    EXPECT_STREQ(First->members[0].name, "x");
    EXPECT_STREQ(Second->members[0].name, "y");
    EXPECT_EQ(definition("UnnamedStruct2@@struct_def"), nullptr);
    FreeGLSLModuleResult(Result);
    Result = nullptr;
  }
}

// A struct gets its constructor: a function of kind 3 returning the struct,
// one "in" parameter per member with the member's outermost size; a block
// gets none.
TEST_F(ProgramRecordsTest, StructConstructorRecords) {
  // Light has one plain member and one array, to show both forms of the recorded size. The shader
  // also calls the constructor, so the record is checked in a program that uses it.
  ASSERT_NE(compileKeeping("#version 310 es\nprecision mediump float;\n"
                           "struct Light { vec3 colour; float k[2]; };\n"
                           "uniform Block { vec4 a; };\n"
                           "out vec4 o;\n"
                           "void main() { Light l = Light(vec3(1.0), float[2](0.5, 1.0)); "
                           "o = vec4(l.colour, l.k[1]); }\n",
                           Fragment),
            nullptr);
  SymbolId LightId = 0, Id = 0;
  ASSERT_NE(definition("Light@@struct_def", &LightId), nullptr);
  // The constructor is an ordinary symbol whose name is built from the source name of the struct,
  // not from its "@@struct_def" table name. Its kind is asserted before the other fields are read,
  // since the cast alone does not show that the record is a function.
  auto *F = static_cast<FunctionRecord *>(
      SymTabFindByName(FrontEndResultProgramTable(Result), "@constructor@Light", &Id, false));
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->kind, uint32_t(SK_Function));
  EXPECT_EQ(F->functionKind, 3u);
  EXPECT_EQ(F->returnType.typeSpecifier, uint32_t(GTS_Struct));
  EXPECT_EQ(F->returnType.structId, LightId);
  EXPECT_EQ(nameOf(F->returnValueId), "@constructor_returnval@Light");
  ASSERT_EQ(F->parameterCount, 2u);
  const char *Names[] = {"@constructor_param0@Light", "@constructor_param1@Light"};
  // For a member that is no array the size is -1, as for colour; k gives its 2.
  const int32_t Sizes[] = {-1, 2};
  for (uint32_t I = 0; I < 2; ++I) {
    EXPECT_EQ(nameOf(F->parameterIds[I]), Names[I]);
    EXPECT_EQ(F->parameterTypes[I].parameterQualifier, uint32_t(GPQ_In));
    auto *P = static_cast<FullySpecifiedType *>(
        SymTabGetData(FrontEndResultProgramTable(Result), F->parameterIds[I]));
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->arraySize, Sizes[I]) << Names[I];
  }
  // Block has a definition in the table like a struct, but the lookup of a constructor under its
  // name must find nothing.
  EXPECT_EQ(SymTabFindByName(FrontEndResultProgramTable(Result), "@constructor@Block", &Id, false),
            nullptr);
}

// On GLSL ES lowp and mediump members interpolate in another class than
// highp ones; the driver's full-precision option puts them all in one.
TEST_F(ProgramRecordsTest, FullPrecisionOptionJoinsInterpolationClasses) {
  // The two members differ in precision alone, so the flag can come from nothing else. The source
  // is ES, where mediump and highp stay apart.
  const char *Source = "#version 320 es\n"
                       "out Mixed { mediump vec4 a; highp vec4 b; } mixed;\n"
                       "void main() { gl_Position = vec4(0.0); }\n";
  ASSERT_NE(compileKeeping(Source, Vertex), nullptr);
  ASSERT_NE(definition("Mixed@out@struct_def"), nullptr);
  EXPECT_TRUE(definition("Mixed@out@struct_def")->flags & SF_MixedInterpolation);
  FreeGLSLModuleResult(Result);
  Result = nullptr;
  Data.state->fullPrecisionInterpolation = 1;
  ASSERT_NE(compileKeeping(Source, Vertex), nullptr);
  // Cleared straight after the compile and before the assertions, because a failed assertion
  // leaves the test at once and would skip a reset placed further down.
  Data.state->fullPrecisionInterpolation = 0;
  ASSERT_NE(definition("Mixed@out@struct_def"), nullptr);
  EXPECT_FALSE(definition("Mixed@out@struct_def")->flags & SF_MixedInterpolation);
}

// Builds a block from member groups by hand and reads its members.
class BlockRecordTest : public SourceCompileTest {
protected:
  // Sets up by hand what a compile would provide: a log, a program table on the state's list, and
  // a parse context that refers to both. The tests can then call BuildStructType without any
  // source text.
  void SetUp() override {
    SourceCompileTest::SetUp();
    InfoLogInit(&Log);
    Data.state->infoLog = &Log;
    Table = SymTabCreate(Data.state->tables, "Program", 16, nullptr);
    ASSERT_NE(Table, nullptr);
    Context.compilerData = &Data;
    Context.log = &Log;
    Context.tokenStream = &Stream;
    Context.programTable = Table;
    Context.languageVersion = 320;
    Data.languageProfile = 1;
  }
  // The table is taken off the state's list before it is destroyed, and the state's log pointer is
  // cleared before the log is freed, so the state never refers to something already released. The
  // base fixture comes last because Data.state is still needed here.
  void TearDown() override {
    SymTabListRemove(Data.state->tables, Table);
    SymTabDestroy(Table);
    ArenaFree(&Stream.arena);
    Data.state->infoLog = nullptr;
    InfoLogFree(&Log);
    SourceCompileTest::TearDown();
  }
  // One group per member: a vec4 with a location entry, set to Location
  // (its own) when it is 0 or more, set to the block's (as the member's
  // entries start with the block's) when it is kInherited.
  static constexpr int32_t kInherited = -2;
  // Makes a block with one member per entry of Locations and returns its definition, or null if
  // none was built. All the vectors are resized before any address is taken, so the links between
  // groups, tokens and types stay valid. Names grows by push_back, so the caller must reserve room
  // for it. The next call overwrites the shared vectors, so a definition is read before another is
  // built.
  StructDefinition *build(uint32_t Storage, int32_t BlockLocation, std::vector<int32_t> Locations) {
    Tokens.resize(Locations.size());
    Groups.resize(Locations.size());
    Declarators.resize(Locations.size());
    Types.resize(Locations.size());
    Entries.resize(Locations.size());
    StructMemberGroupList List = {};
    for (size_t I = 0; I < Locations.size(); ++I) {
      Names.push_back("m" + std::to_string(I));
      Tokens[I] = {};
      Tokens[I].text = Names.back().c_str();
      const bool Inherited = Locations[I] == kInherited;
      // The entry is marked as set for a location of the member's own and for an inherited one.
      // For -1 it is left unset, though the -1 still stands in the value field.
      Entries[I] = {uint8_t(Locations[I] >= 0 || Inherited), 7,
                    Inherited ? BlockLocation : Locations[I]};
      Types[I] = {};
      Types[I].type.typeSpecifier = GTS_Float + 3; // vec4
      Types[I].type.storageQualifier = Storage;
      Types[I].type.layoutEntryCount = 1;
      Types[I].type.layoutEntries = &Entries[I];
      Declarators[I] = {&Tokens[I], nullptr, nullptr};
      // The last field is true only for a location written on the member itself. An inherited
      // entry is set but has false here, and this is how the two cases can be told apart.
      Groups[I] = {&Types[I],       &Tokens[I],      nullptr, nullptr,
                   &Declarators[I], &Declarators[I], nullptr, uint8_t(Locations[I] >= 0)};
      // Appends at the end, so the members keep the order of Locations, on which the running count
      // of locations depends.
      if (List.last)
        List.last->next = &Groups[I];
      else
        List.first = &Groups[I];
      List.last = &Groups[I];
    }
    LayoutEntry BlockEntry = {uint8_t(BlockLocation >= 0), 7, BlockLocation};
    QualifiedType Block = {};
    Block.storageQualifier = Storage;
    Block.layoutEntryCount = 1;
    Block.layoutEntries = &BlockEntry;
    // Every build in a test goes into the same table, so the blocks are numbered Block0, Block1
    // and so on to keep their names from meeting.
    BlockNames.push_back("Block" + std::to_string(BlockNames.size()));
    ScannerToken Name = {};
    Name.text = BlockNames.back().c_str();
    SymbolId Id = BuildStructType(&Context, true, true, Name.text, &Block, &List, &Name, nullptr);
    return Id ? static_cast<StructDefinition *>(SymTabGetData(Table, Id)) : nullptr;
  }
  // Reads the first layout entry of each member, the one build gave it. An unset entry is reported
  // as -100, so it cannot be mistaken for an entry that is set with the value -1. The wider result
  // type holds every location value unchanged.
  static std::vector<int64_t> locations(const StructDefinition *D) {
    std::vector<int64_t> Out;
    for (uint32_t I = 0; I < D->memberCount; ++I) {
      const LayoutEntry &E = D->members[I].type.type.layoutEntries[0];
      Out.push_back(E.set ? E.value : -100);
    }
    return Out;
  }

  GLSLInfoLog Log;
  SymbolTable *Table = nullptr;
  TokenStream Stream = {};
  ParseContext Context = {};
  // Own the text that the tokens point to. They may not reallocate while tokens are in use, since
  // a short string can keep its characters inside the string object and they would move with it.
  std::vector<std::string> Names;
  std::vector<std::string> BlockNames;
  std::vector<ScannerToken> Tokens;
  // Storage for the linked list handed to BuildStructType. The groups point into each other and
  // into the vectors beside them, so all of these have to outlive the call.
  std::vector<StructMemberGroup> Groups;
  std::vector<StructDeclaratorValue> Declarators;
  std::vector<DeclaredType> Types;
  std::vector<LayoutEntry> Entries;
};

TEST_F(BlockRecordTest, MemberLocationsRunOnFromTheBlockOrMember) {
  // The four builds add 2 + 2 + 4 + 2 = 10 member names and four block names, so neither vector
  // grows past its reserve and no text pointer is lost.
  Names.reserve(16);
  BlockNames.reserve(4);
  // The block's location 2: members at 2 and 3.
  StructDefinition *D = build(GSQ_VertexOut, 2, {-1, -1});
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(locations(D), (std::vector<int64_t>{2, 3}));
  // A member's own location restarts the count.
  D = build(GSQ_FragmentIn, -1, {5, -1});
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(locations(D), (std::vector<int64_t>{5, 6}));
  // Members that carry the block's location in their entries still run
  // on from the member before.
  D = build(GSQ_VertexOut, 2, {kInherited, kInherited, 7, kInherited});
  // The inherited entries all say 2, yet the second member must get 3: it counts on from the
  // first. The 7 restarts the count, and the member after it gets 8, not the block's 2.
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(locations(D), (std::vector<int64_t>{2, 3, 7, 8}));
  // Neither: the locations stay unset, not -1 marked as set.
  D = build(GSQ_TessCtrlIn, -1, {-1, -1});
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(locations(D), (std::vector<int64_t>{-100, -100}));
  // Wrong locations could also come from a build that failed in part, so the log must be free of
  // both ordinary and internal errors.
  EXPECT_EQ(Log.errors + Log.internalErrors, 0u);
}

// Chains of nested structs and a block of many members are checked
// without recursion as deep as the chain, on a small stack.
struct LargeSource {
  // One job for the thread: the fixture to compile with, the source, and the place for the
  // messages. The main thread waits in pthread_join while the job runs, so the fixture is used by
  // one thread at a time.
  SourceCompileTest *Test;
  std::string Source;
  std::string Log;
};

// Thread entry with the signature pthread_create needs. The result goes back through the job and
// not through the return value, and it is read after the join.
void *compileOnSmallStack(void *Argument) {
  auto *Job = static_cast<LargeSource *>(Argument);
  Job->Log = Job->Test->compile(Job->Source, Fragment);
  return nullptr;
}

TEST_F(StructsAndBlocksTest, DeepChainsAndLargeBlocksOnASmallStack) {
  auto ChainOf = [](int Count) {
    std::string Chain = std::string(Es310) + "struct S0 { float x; };\n";
    for (int I = 1; I < Count; ++I)
      Chain +=
          "struct S" + std::to_string(I) + " { S" + std::to_string(I - 1) + " s; float f; };\n";
    // Two storages: a variant of the whole chain each.
    std::string Last = "S" + std::to_string(Count - 1);
    return Chain + "uniform " + Last + " deep;\nvoid main() { " + Last + " local; }\n";
  };
  // As many members as fit in the source limit.
  std::string Wide = std::string(Es310) + "uniform Wide {\n";
  for (int I = 0; I < 60000; ++I)
    Wide += "  float m" + std::to_string(I) + ";\n";
  Wide += "  float m7;\n} wide;\n";
  LargeSource Jobs[] = {{this, ChainOf(64), ""}, {this, ChainOf(10000), ""}, {this, Wide, ""}};
  for (LargeSource &Job : Jobs) {
    pthread_attr_t Attributes;
    pthread_attr_init(&Attributes);
    // With 256 KiB of stack, 10,000 nested calls would have about 26 bytes each, so a check that
    // went down the whole chain by recursion would overflow and end the test run.
    pthread_attr_setstacksize(&Attributes, 256 * 1024);
    pthread_t Thread;
    ASSERT_EQ(pthread_create(&Thread, &Attributes, compileOnSmallStack, &Job), 0);
    // Waits before the next job starts, which keeps the jobs in sequence and makes Job.Log
    // complete when it is read below.
    pthread_join(Thread, nullptr);
    pthread_attr_destroy(&Attributes);
  }
  EXPECT_EQ(Jobs[0].Log, "");
  // S64 would be the 65th level.
  EXPECT_EQ(Jobs[1].Log, "ERROR: 0:67: 'S64' : structs nested more than 64 levels deep\n");
  EXPECT_EQ(Jobs[2].Log, "ERROR: 0:3: 'Wide' : duplicate field name in interface block: m7\n");
}

} // namespace
} // namespace pxc
