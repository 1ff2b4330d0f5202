// The built-in blocks gl_PerVertex declared again by a shader: which
// declarations are taken, what the block keeps afterwards, and the rules
// across the shaders of one program.
#include "SourceCompile.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <string>
#include <vector>

namespace pxc {
namespace {

class PerVertexRedeclarationTest : public SourceCompileTest {
protected:
  void SetUp() override {
    SourceCompileTest::SetUp();
    Data.builtInLimits[94] = 3; // the geometry input vertex count: gl_in[3]
  }
  // The built-in block of the last compile with the storage word.
  const StructDefinition *block(const char *Word) {
    SymbolTable *Table = Data.state->builtInTable;
    std::string Name = std::string("gl_PerVertex@") + Word + "@struct_def";
    SymbolId Id = 0;
    auto *Block = static_cast<const StructDefinition *>(
        Table ? SymTabFindByName(Table, Name.c_str(), &Id, false) : nullptr);
    return Block && Block->kind == SK_StructDefinition ? Block : nullptr;
  }
  static std::vector<std::string> names(const StructDefinition *Block) {
    std::vector<std::string> Out;
    for (uint32_t I = 0; Block && I < Block->memberCount; ++I)
      Out.push_back(Block->members[I].name ? Block->members[I].name : "");
    return Out;
  }
  const FullySpecifiedType *builtInVariable(const char *Name) {
    SymbolId Id = 0;
    auto *Record = static_cast<const FullySpecifiedType *>(
        SymTabFindByName(Data.state->builtInTable, Name, &Id, false));
    return Record && Record->kind == SK_Variable ? Record : nullptr;
  }
};

const char *const Subset = "'gl_PerVertex' : redeclare gl_PerVertex must be a subset of "
                           "intrinsically declared definition\n";
const char *const BeforeUse = "'gl_PerVertex' : can only be redeclared before being used\n";
const char *const Twice = "'gl_PerVertex' : can only be redeclared in different shaders\n";

std::string at(int Line, const char *Message) {
  return "ERROR: 0:" + std::to_string(Line) + ": " + Message;
}

TEST_F(PerVertexRedeclarationTest, FromSource) {
  const std::string V = "#version 430\n";
  const std::string GeometryHead =
      "#version 430\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n";
  const std::string ControlHead = "#version 430\nlayout(vertices = 3) out;\n";
  const std::string EvaluationHead = "#version 430\nlayout(triangles) in;\n";
  check({
      // A subset in any order; arrays up to the built-in size.
      {Vertex,
       V + "out gl_PerVertex { vec4 gl_Position; };\n"
           "void main() { gl_Position = vec4(1.0); }\n",
       ""},
      {Vertex, V + "out gl_PerVertex { float gl_PointSize; vec4 gl_Position; };\n", ""},
      {Vertex, V + "out gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[]; };\n", ""},
      {Vertex, V + "out gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[8]; };\n", ""},
      {Vertex, V + "out gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[9]; };\n",
       at(2, Subset)},
      {Vertex, V + "out gl_PerVertex { vec4 gl_Position; float foo; };\n", at(2, Subset)},
      {Vertex, V + "out gl_PerVertex { vec3 gl_Position; };\n", at(2, Subset)},
      {Vertex, V + "out gl_PerVertex { vec4 gl_Position[2]; };\n", at(2, Subset)},
      {Vertex, V + "out gl_PerVertex { vec4 gl_Position; vec4 gl_Position; };\n",
       at(2, "'gl_PerVertex' : duplicate field name in interface block: gl_Position\n") +
           at(2, Subset)},
      // Members left out are gone.
      {Vertex,
       V + "out gl_PerVertex { vec4 gl_Position; };\n"
           "void main() { gl_PointSize = 1.0; }\n",
       at(3, "'gl_PointSize' : undeclared identifier\n")},
      // Before any use: a write or a read of a member.
      {Vertex,
       V + "void f() { gl_Position = vec4(0.0); }\n"
           "out gl_PerVertex { vec4 gl_Position; };\n",
       at(3, BeforeUse)},
      {Vertex,
       V + "float f() { float p = gl_PointSize; return p; }\n"
           "out gl_PerVertex { vec4 gl_Position; };\n",
       at(3, BeforeUse)},
      // Once per shader and storage.
      {Vertex,
       V + "out gl_PerVertex { vec4 gl_Position; };\n"
           "out gl_PerVertex { vec4 gl_Position; };\n",
       at(3, Twice)},
      {Vertex, V + "out gl_PerVertex { vec4 gl_Position; } v;\n",
       at(2, "redeclare out gl_PerVertex in vertex shader must be uninstanced.\n")},
      // Other "gl_" blocks, and a stage without the block.
      {Vertex, V + "uniform gl_Lights { vec4 colour; };\n",
       at(2, "'gl_' : reserved built-in name\n")},
      {Fragment, V + "in gl_PerVertex { vec4 gl_Position; };\n",
       at(2, "'gl_' : reserved built-in name\n")},
      // Geometry: the input array and the output block.
      {Geometry,
       GeometryHead + "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n"
                      "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n"
                      "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n",
       ""},
      {Geometry,
       GeometryHead + "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n"
                      "void main() { gl_Position = vec4(gl_in[0].gl_PointSize); }\n",
       at(5, "'gl_PointSize' : no such field in structure\n")},
      {Geometry,
       GeometryHead + "vec4 f() { return gl_in[0].gl_Position; }\n"
                      "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n",
       at(5, BeforeUse)},
      {Geometry, GeometryHead + "in gl_PerVertex { vec4 gl_Position; float gl_Foo; } gl_in[];\n",
       at(4, Subset)},
      // Tessellation: gl_in and gl_out.
      {TessControl,
       ControlHead + "in gl_PerVertex { vec4 gl_Position; } gl_in[gl_MaxPatchVertices];\n"
                     "out gl_PerVertex { vec4 gl_Position; } gl_out[];\n"
                     "void main() { gl_out[gl_InvocationID].gl_Position = "
                     "gl_in[gl_InvocationID].gl_Position; }\n",
       ""},
      {TessControl,
       ControlHead + "out gl_PerVertex { vec4 gl_Position; } gl_out[];\n"
                     "void main() { gl_out[gl_InvocationID].gl_PointSize = 1.0; }\n",
       at(4, "'gl_PointSize' : no such field in structure\n")},
      {TessEvaluation,
       EvaluationHead + "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n"
                        "out gl_PerVertex { vec4 gl_Position; };\n"
                        "void main() { gl_Position = gl_in[0].gl_Position; }\n",
       ""},
      {TessEvaluation,
       EvaluationHead + "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n"
                        "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n",
       at(4, Twice)},
      // GLSL 4.30 section 7.1: the block is declared again "in the same
      // way", a subset of its members; gl_in stays an array.
      {TessControl, ControlHead + "in gl_PerVertex { vec4 gl_Position; } gl_in;\n",
       at(3, "redeclare in gl_PerVertex in tessellation shader must have instance name "
             "gl_in[gl_MaxPatchVertices].\n")},
      {TessEvaluation, EvaluationHead + "in gl_PerVertex { vec4 gl_Position; } gl_in;\n",
       at(3, "redeclare in gl_PerVertex in tessellation shader must have instance name "
             "gl_in[gl_MaxPatchVertices].\n")},
      // GLSL 4.40 section 7.1: "Other layout qualifiers, like location,
      // cannot be added to such a redeclaration"; only xfb placement may.
      {Vertex,
       V + "#extension GL_ARB_enhanced_layouts : require\n"
           "out gl_PerVertex { vec4 gl_Position; layout(location = 1) float gl_PointSize; };\n",
       at(3, "Redeclaring gl_PerVertex does not allow layout qualifier.\n")},
      {Geometry,
       "#version 320 es\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "out gl_PerVertex { highp vec4 gl_Position; layout(location = 0) float gl_PointSize; };\n",
       // The point size of the geometry language needs its extension too.
       at(4, "Redeclaring gl_PerVertex does not allow layout qualifier.\n") +
           at(4, "'gl_PointSize' : requires extension GL_EXT_geometry_point_size in this "
                 "stage\n")},
  });
}

// A value returned reads what it names: the built-ins a function returns
// are used before a redeclaration that follows it, wherever the return
// stands and whether or not the value is converted.
TEST_F(PerVertexRedeclarationTest, ReadsThroughReturn) {
  const std::string V = "#version 430\n";
  const std::string Block = "out gl_PerVertex { vec4 gl_Position; };\n";
  check({
      {Vertex, V + "float f() { return gl_PointSize; }\n" + Block, at(3, BeforeUse)},
      {Vertex, V + "vec4 f() { return gl_Position; }\n" + Block, at(3, BeforeUse)},
      {Vertex, V + "float f() { return gl_Position.x; }\n" + Block, at(3, BeforeUse)},
      {Vertex,
       V + "uniform bool b;\nfloat f() { if (b) return gl_PointSize; return 0.0; }\n" + Block,
       at(4, BeforeUse)},
      {Vertex, V + "float f() { for (;;) { return gl_PointSize; } }\n" + Block, at(3, BeforeUse)},
      {Vertex, V + "vec4 f(); vec4 g() { return f(); }\nvec4 f() { return gl_Position; }\n" + Block,
       at(4, BeforeUse)},
      // Read through an implicit conversion.
      {Vertex, V + "double f() { return gl_PointSize; }\n" + Block, at(3, BeforeUse)},
      // A function returning something else leaves the block free.
      {Vertex,
       V + "float f() { return 1.0; }\n" + Block +
           "void main() { gl_Position = "
           "vec4(f()); }\n",
       ""},
  });
}

// Where gl_Position and gl_PointSize are members of the block, they are
// declared again only through it; elsewhere as variables, before any use.
TEST_F(PerVertexRedeclarationTest, MembersAsVariables) {
  const std::string Separate = "#extension GL_EXT_separate_shader_objects : require\n";
  check({
      {Vertex, "#version 320 es\n" + Separate + "out highp vec4 gl_Position;\n",
       at(3, "'gl_Position' : cannot be redeclared as gl_Position is a member of "
             "gl_PerVertex\n")},
      {Vertex, "#version 320 es\n" + Separate + "out gl_PerVertex { highp vec4 gl_Position; };\n",
       ""},
      {Vertex, "#version 300 es\n" + Separate + "out highp vec4 gl_Position;\n", ""},
      {Vertex,
       "#version 300 es\n" + Separate +
           "void f() { gl_Position = vec4(0.0); }\n"
           "out highp vec4 gl_Position;\n",
       at(4, "'gl_Position' : can only be redeclared before being used\n")},
  });
}

// The block keeps the members named, in the order written, laid out
// anew; the variables of the others leave the built-in table.
TEST_F(PerVertexRedeclarationTest, WhatTheBlockKeeps) {
  ASSERT_EQ(
      compile("#version 430\nout gl_PerVertex { lowp float gl_PointSize; vec4 gl_Position; };\n"
              "void main() { gl_Position = vec4(gl_PointSize); }\n",
              Vertex),
      "");
  const StructDefinition *Out = block("out");
  ASSERT_NE(Out, nullptr);
  EXPECT_EQ(names(Out), (std::vector<std::string>{"gl_PointSize", "gl_Position"}));
  EXPECT_TRUE(Out->flags & kStructRedeclared);
  EXPECT_EQ(Out->declaringShader, 0);
  EXPECT_EQ(Out->members[0].byteOffset, 0u);
  EXPECT_EQ(Out->members[1].byteOffset, 4u);
  EXPECT_EQ(Out->sizeInBytes, 20u);
  EXPECT_EQ(Out->elementCount, 2u);
  // A written precision goes to the member and to its variable; the
  // built-in's own stays where none is written.
  EXPECT_EQ(Out->members[0].type.type.precision, uint32_t(GP_Low));
  EXPECT_EQ(Out->members[1].type.type.precision, uint32_t(GP_High));
  ASSERT_NE(builtInVariable("gl_PointSize"), nullptr);
  EXPECT_EQ(builtInVariable("gl_PointSize")->type.precision, uint32_t(GP_Low));
  EXPECT_EQ(builtInVariable("gl_ClipDistance"), nullptr);
  EXPECT_NE(Data.state->positionSymbolId, 0u);

  // Without gl_Position the tracked output goes with it.
  ASSERT_EQ(compile("#version 430\nout gl_PerVertex { float gl_PointSize; };\n", Vertex), "");
  EXPECT_EQ(names(block("out")), (std::vector<std::string>{"gl_PointSize"}));
  EXPECT_EQ(builtInVariable("gl_Position"), nullptr);
  EXPECT_EQ(Data.state->positionSymbolId, 0u);

  // An instanced block keeps its instance.
  ASSERT_EQ(compile("#version 430\nlayout(triangles) in;\n"
                    "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n",
                    TessEvaluation),
            "");
  EXPECT_EQ(names(block("in")), (std::vector<std::string>{"gl_Position"}));
  EXPECT_NE(builtInVariable("gl_in"), nullptr);
  // The next compile declares the built-ins anew.
  ASSERT_EQ(compile("#version 430\nlayout(triangles) in;\nvoid main() { }\n", TessEvaluation), "");
  EXPECT_EQ(names(block("in")),
            (std::vector<std::string>{"gl_Position", "gl_PointSize", "gl_ClipDistance"}));
}

// GLSL 4.30 section 7.1: gl_ClipDistance "can be sized" by a redeclaration
// (the block's or, in the vertex stage, the variable's own); the size
// written then holds for whole-array values and for constant indices, in
// the input and output blocks of every stage. A redeclared [] keeps the
// built-in size.
TEST_F(PerVertexRedeclarationTest, RedeclaredArraySizesHold) {
  const std::string V = "#version 430\n";
  const std::string Pair = "float[2](1.0, 2.0)";
  const std::string OutBlock =
      "out gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[2]; };\n";
  const std::string InBlock =
      "in gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[2]; } gl_in";
  const std::string ControlHead = "#version 430\nlayout(vertices = 3) out;\n";
  const std::string EvaluationHead = "#version 430\nlayout(triangles) in;\n";
  const std::string GeometryHead =
      "#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n";
  const std::string ControlOut =
      "out gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[2]; } gl_out[];\n";
  const std::string OutOfBounds = "Array index '2' out of bounds. Array size is 2\n";
  check({
      {Vertex, V + OutBlock + "void main() { gl_ClipDistance = " + Pair + "; }\n", ""},
      {Vertex, V + OutBlock + "void main() { gl_ClipDistance[2] = 1.0; }\n",
       at(3, OutOfBounds.c_str())},
      {Vertex,
       V + "out float gl_ClipDistance[2];\nvoid main() { gl_ClipDistance = " + Pair + "; }\n", ""},
      {TessControl,
       ControlHead + ControlOut +
           "void main() { gl_out[gl_InvocationID].gl_ClipDistance = " + Pair + "; }\n",
       ""},
      {TessControl,
       ControlHead + InBlock + "[];\n" + ControlOut +
           "void main() { gl_out[gl_InvocationID].gl_ClipDistance = "
           "gl_in[gl_InvocationID].gl_ClipDistance; }\n",
       ""},
      {TessControl,
       ControlHead + ControlOut +
           "void main() { gl_out[gl_InvocationID].gl_ClipDistance[2] = 1.0; }\n",
       at(4, OutOfBounds.c_str())},
      {TessEvaluation,
       EvaluationHead + InBlock + "[gl_MaxPatchVertices];\n" + OutBlock +
           "void main() { gl_ClipDistance = gl_in[0].gl_ClipDistance; }\n",
       ""},
      {TessEvaluation,
       EvaluationHead + InBlock + "[];\nvoid main() { float f = gl_in[0].gl_ClipDistance[2]; }\n",
       at(4, OutOfBounds.c_str())},
      {Geometry,
       GeometryHead + InBlock + "[];\n" + OutBlock +
           "void main() { gl_ClipDistance = gl_in[0].gl_ClipDistance; EmitVertex(); }\n",
       ""},
  });
  ASSERT_EQ(compile(ControlHead + ControlOut, TessControl), "");
  const StructDefinition *Out = block("out");
  ASSERT_NE(Out, nullptr);
  ASSERT_EQ(names(Out), (std::vector<std::string>{"gl_Position", "gl_ClipDistance"}));
  EXPECT_EQ(Out->members[1].type.type.arraySizes[0], 2);
  EXPECT_EQ(Out->elementCount, 3u);
  // A size written again by a later shader of the program must be the same.
  const std::string Clip = V + OutBlock;
  const char *NotSame = "'gl_PerVertex' : redeclare gl_PerVertx must be same in multiple shaders\n";
  EXPECT_EQ(compileUnits({Clip, Clip}, Vertex), "");
  EXPECT_EQ(compileUnits(
                {Clip, V + "out gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[4]; };\n"},
                Vertex),
            at(2, NotSame));
}

TEST_F(PerVertexRedeclarationTest, PrecisionsTheDriverForces) {
  Data.driverWords[GLSL_DRIVER_REDECLARED_PRECISION_POSITION] = GP_Medium;
  Data.driverWords[GLSL_DRIVER_REDECLARED_PRECISION_POINT_SIZE] = GP_Low;
  ASSERT_EQ(compile("#version 430\nout gl_PerVertex { highp vec4 gl_Position; "
                    "highp float gl_PointSize; float gl_ClipDistance[]; };\n",
                    Vertex),
            "");
  const StructDefinition *Out = block("out");
  ASSERT_NE(Out, nullptr);
  ASSERT_EQ(Out->memberCount, 3u);
  EXPECT_EQ(Out->members[0].type.type.precision, uint32_t(GP_Medium));
  EXPECT_EQ(Out->members[1].type.type.precision, uint32_t(GP_Low));
  // The built-in size of gl_ClipDistance stays.
  ASSERT_EQ(Out->members[2].type.type.arrayDimensionCount, 1u);
  EXPECT_EQ(Out->members[2].type.type.arraySizes[0], 8);
}

TEST_F(PerVertexRedeclarationTest, AcrossTheShadersOfAProgram) {
  const std::string Position = "#version 430\nout gl_PerVertex { vec4 gl_Position; };\n";
  const std::string Clip =
      "#version 430\nout gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[]; };\n";
  const char *NotSame = "'gl_PerVertex' : redeclare gl_PerVertx must be same in multiple shaders\n";
  struct Case {
    std::vector<std::string> Units;
    std::string Messages;
  } Cases[] = {
      {{Position, Position + "void main() { gl_Position = vec4(0.0); }\n"}, ""},
      // A first shader's [] leaves the built-in size: repeating [] is the
      // same list.
      {{Clip, Clip}, ""},
      {{Position, "#version 430\nout gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n"},
       at(2, NotSame)},
      {{Position, "#version 430\nout gl_PerVertex { vec3 gl_Position; };\n"}, at(2, NotSame)},
      {{Position, "#version 430\nvoid main() { gl_PointSize = 1.0; }\n"},
       at(2, "'gl_PointSize' : undeclared identifier\n")},
      {{Position, Position + "out gl_PerVertex { vec4 gl_Position; };\n"}, at(3, Twice)},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(compileUnits(C.Units, Vertex), C.Messages) << C.Units[1];
}

// The instance rule on records made by hand: a built-in block with an
// instance (gl_in, gl_out) and one without.
TEST_F(PerVertexRedeclarationTest, InstanceNamesAgree) {
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLCompilerState *State = Data.state;
  State->infoLog = &Log;
  SymbolTable *BuiltIns = SymTabCreate(State->tables, "Built-in state", 16, nullptr);
  ASSERT_NE(BuiltIns, nullptr);
  SymbolTable *Program = SymTabCreate(State->tables, "Program", 16, BuiltIns);
  ASSERT_NE(Program, nullptr);
  char PositionName[] = "gl_Position";
  auto Definition = [&](uint32_t Storage, bool Instance, StructMember &Member) {
    Member = {};
    Member.name = PositionName;
    Member.type.type.typeSpecifier = GTS_Float + 3;
    Member.type.type.storageQualifier = Storage;
    StructDefinition D = {};
    D.kind = SK_StructDefinition;
    D.memberCount = 1;
    D.members = &Member;
    D.flags = Instance ? uint32_t(SF_HasInstanceName) : 0u;
    D.blockQualifiers.typeSpecifier = GTS_Struct;
    D.blockQualifiers.storageQualifier = Storage;
    D.blockQualifiers.blockFlags = 1;
    return D;
  };
  StructMember Members[4];
  StructDefinition In = Definition(GSQ_TessEvalIn, true, Members[0]);
  StructDefinition Out = Definition(GSQ_VertexOut, false, Members[1]);
  SymbolId Id = 0;
  ASSERT_TRUE(DeclareStructOrBlock(State, BuiltIns, nullptr, "gl_PerVertex", &In, &Id));
  ASSERT_TRUE(DeclareStructOrBlock(State, BuiltIns, nullptr, "gl_PerVertex", &Out, &Id));
  ScannerToken Token = {};
  Token.text = "gl_PerVertex";
  Token.line = 4;
  struct Case {
    StructDefinition New;
    const char *Message;
  } Cases[] = {
      {Definition(GSQ_TessEvalIn, false, Members[2]),
       "ERROR: 0:4: 'gl_PerVertex' : redeclaring requires instance name\n"},
      {Definition(GSQ_VertexOut, true, Members[3]),
       "ERROR: 0:4: 'gl_PerVertex' : redeclaring does not allow instance name\n"},
  };
  for (Case &C : Cases) {
    InfoLogFree(&Log);
    InfoLogInit(&Log);
    EXPECT_FALSE(DeclareStructOrBlock(State, Program, &Token, "gl_PerVertex", &C.New, &Id));
    EXPECT_EQ(Id, 0u);
    ASSERT_EQ(Log.stored, 1u);
    EXPECT_EQ(std::string(InfoLogGetMessage(&Log, 0)->text.text), C.Message);
  }
  EXPECT_EQ(Log.internalErrors, 0u);
  SymTabListRemove(State->tables, Program);
  SymTabDestroy(Program);
  SymTabListRemove(State->tables, BuiltIns);
  SymTabDestroy(BuiltIns);
  State->infoLog = nullptr;
  InfoLogFree(&Log);
}

} // namespace
} // namespace pxc
