// Member arrays of uniform and buffer blocks declared without a size: only
// a buffer block's last member is sized when the shader runs; any other
// is sized by the constant indices the shader uses, and is laid out at
// that size in declaration order.
#include "SourceCompile.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <string>
#include <vector>

namespace pxc {
namespace {

class UnsizedBlockMembersTest : public SourceCompileTest {
protected:
  void TearDown() override {
    FreeGLSLModuleResult(Result);
    SourceCompileTest::TearDown();
  }
  // The program table of a compile of the units, which must succeed.
  SymbolTable *compileKeeping(const std::vector<std::string> &Units) {
    FreeGLSLModuleResult(Result);
    Result = nullptr;
    ShaderUnits Sources(Units);
    GLSLShaderRequest Request = {};
    Data.languageProfile = 0;
    Request.compilerData = &Data;
    Sources.fill(Request);
    Request.shaderKind = Compute;
    GLSLInfoLog Log;
    InfoLogInit(&Log);
    EXPECT_TRUE(GLSLCompileSource(&Request, &Result, nullptr, &Log, 0));
    EXPECT_EQ(Log.stored, 0u) << (Log.stored ? InfoLogGetMessage(&Log, 0)->text.text : "");
    InfoLogFree(&Log);
    Data.state->infoLog = nullptr;
    return Result ? FrontEndResultProgramTable(Result) : nullptr;
  }

  GLSLModuleResult *Result = nullptr;
};

const std::string Head = "#version 430\nlayout(local_size_x = 1) in;\n";
const std::string Sums = "layout(std430, binding = 0) buffer Sums { float sums[]; uint done; }";

// GLSL 4.30 section 4.1.9: only the last member of a shader storage block
// is sized at run time; any other array declared without a size takes its
// size at compile time, from the constant indices used, and must be given
// a size before it is indexed with a non-constant expression, passed to a
// function or asked its length (section 4.3.9 lets block members be such
// arrays). GLSL ES 3.10 section 4.1.9 sizes every array but that last
// member where it is declared. Section 4.1.8: a structure's member arrays
// have sizes.
TEST_F(UnsizedBlockMembersTest, Verdicts) {
  const char *Variable = "'[' : array must be redeclared with a size before being indexed with a "
                         "variable\n";
  const char *Length = "'length' : length method calling from an unsized array\n";
  const char *SizeMissing = "'[]' : array size must be declared\n";
  const char *Enhanced = "#version 430\n#extension GL_ARB_enhanced_layouts : require\n";
  const char *EnhancedMain = "out vec4 o;\nvoid main() { o = vec4(w[2]) + bias; }\n";
  const struct {
    uint32_t Kind;
    std::string Source;
    int Line;
    const char *Error; // the first message, at Line; null: accepted
  } Cases[] = {
      // GLSL 4.30 sections 4.1.9 and 4.3.9: sized by constant indices,
      // without an instance name, through an instance, an element of an
      // array of instances, a parenthesised name; before a member of a
      // structure type; never indexed; in a uniform block.
      {Compute, Head + Sums + ";\nvoid main() { sums[3] = 1.0; done = 1u; }\n", 0, nullptr},
      {Compute, Head + Sums + " s;\nvoid main() { (s.sums)[3] = 1.0; s.done = 1u; }\n", 0, nullptr},
      {Compute, Head + Sums + " s[2];\nvoid main() { s[1].sums[2] = 1.0; s[0].done = 1u; }\n", 0,
       nullptr},
      {Compute,
       Head + "struct P { vec3 p; float w; };\nbuffer B { P ps[]; uint done; };\n"
              "void main() { ps[2].w = 1.0; }\n",
       0, nullptr},
      {Compute, Head + Sums + ";\nvoid main() { done = 1u; }\n", 0, nullptr},
      {Fragment,
       "#version 430\nlayout(std140) uniform U { float u[]; vec4 v; } un;\nout vec4 o;\n"
       "void main() { o = vec4(un.u[2]) + un.v; }\n",
       0, nullptr},
      // GLSL 4.30 and GLSL ES 3.10 section 4.1.9: the last member of a
      // buffer block is sized at run time, indexed and asked its length.
      {Compute,
       Head +
           "buffer B { uint n; float r[]; } b;\nvoid main() { b.r[b.n] = float(b.r.length()); }\n",
       0, nullptr},
      {Fragment,
       std::string(Es310) + "buffer B { uint n; float r[]; };\nout vec4 o;\n"
                            "void main() { o = vec4(r[n] + float(r.length())); }\n",
       0, nullptr},
      // GLSL 4.30 section 4.1.9: sized at compile time, it is declared with
      // a size before it is indexed with a variable, passed, asked its
      // length.
      {Compute, Head + Sums + ";\nvoid main() { sums[done] = 1.0; }\n", 4, Variable},
      {Compute, Head + Sums + " s;\nvoid main() { s.sums[s.done] = 1.0; }\n", 4, Variable},
      {Compute, Head + Sums + " s[2];\nvoid main() { s[1].sums[s[0].done] = 1.0; }\n", 4, Variable},
      {Fragment,
       "#version 430\nuniform U { vec4 v; float u[]; int k; };\nout vec4 o;\n"
       "void main() { o = vec4(u[k]) + v; }\n",
       4, Variable},
      {Compute, Head + Sums + ";\nvoid main() { done = uint(sums.length()); }\n", 4, Length},
      {Compute, Head + Sums + " s;\nvoid main() { s.done = uint(s.sums.length()); }\n", 4, Length},
      {Compute, Head + Sums + ";\nvoid f(float x[4]) {}\nvoid main() { sums[3] = 1.0; f(sums); }\n",
       5, "'f' : cannot pass array of undeclared size as parameter\n"},
      // GLSL 4.30 section 4.3.9: a block member is declared with its
      // block only, not sized again on its own.
      {Compute, Head + Sums + ";\nfloat sums[5];\nvoid main() { sums[3] = 1.0; }\n", 4,
       "'sums' : redeclaration of array with size\n"},
      // GLSL ES 3.10 section 4.1.9 sizes them where they are declared;
      // GLSL 4.30 section 4.1.8 a structure's member arrays always.
      {Fragment,
       std::string(Es310) + "buffer B { float a[]; uint n; };\nout vec4 o;\n"
                            "void main() { o = vec4(1.0); }\n",
       3, SizeMissing},
      {Fragment,
       std::string(Es310) + "uniform U { vec4 v; float u[]; };\nout vec4 o;\n"
                            "void main() { o = v; }\n",
       3, SizeMissing},
      {Compute, Head + "struct S { float a[]; };\nvoid main() {}\n", 3, SizeMissing},
      // GL_ARB_enhanced_layouts: an offset may not lie inside the members
      // before it, and a block fits in 32 bits, with such a member at the
      // size its indices give it.
      {Fragment,
       std::string(Enhanced) +
           "layout(std140) uniform W { float w[]; layout(offset = 16) vec4 bias; };\n" +
           EnhancedMain,
       3, "'offset = 16' : cannot lie in previous members.\n"},
      {Fragment,
       std::string(Enhanced) +
           "layout(std140) uniform W { float w[]; layout(offset = 48) vec4 bias; };\n" +
           EnhancedMain,
       0, nullptr},
      {Compute,
       Head + "buffer W { float w[]; vec4 bias; };\nvoid main() { w[1073741824] = bias.x; }\n", 3,
       "'W' : struct or block size does not fit in 32 bits\n"},
  };
  for (const auto &C : Cases) {
    std::string Log = compile(C.Source, C.Kind);
    if (!C.Error) {
      EXPECT_EQ(Log, "") << C.Source;
      continue;
    }
    std::string Line = "ERROR: 0:" + std::to_string(C.Line) + ": ";
    EXPECT_EQ(Log.substr(0, Log.find('\n') + 1), Line + C.Error) << C.Source;
  }
}

// The size each such member is laid out at: one past the highest constant
// index used through any of its names, in any shader of the program; one
// element when none is. A block without an instance name gives its
// member's variable the same size.
TEST_F(UnsizedBlockMembersTest, SizedByTheHighestConstantIndex) {
  const std::string Named = "buffer B { float a[]; float b[]; uint n; } s;\n";
  const char *S = "Sums@buffer@struct_def", *B = "B@buffer@struct_def";
  const struct {
    std::vector<std::string> Units;
    const char *Block; // the definition's symbol name
    const char *Member;
    int32_t Size; // -1: sized at run time
  } Rows[] = {
      {{Head + Sums + ";\nvoid main() { sums[3] = 1.0; sums[1] = 0.0; }\n"}, S, "sums", 4},
      {{Head + Sums + ";\nvoid main() { done = 1u; }\n"}, S, "sums", 1},
      {{Head + Sums + " s[2];\nvoid main() { s[1].sums[2] = 1.0; s[0].sums[5] = 2.0; }\n"},
       S,
       "sums",
       6},
      {{Head + Named + "void main() { s.n = uint((s.n > 0u ? s.a : (s.b))[3]); }\n"}, B, "a", 4},
      {{Head + Named + "void main() { s.n = uint((s.n > 0u ? s.a : (s.b))[3]); }\n"}, B, "b", 4},
      {{Head + "uniform U { vec4 v; float u[]; };\nbuffer O { float o; };\n"
               "void main() { o = u[2]; }\n"},
       "U@uniform@struct_def",
       "u",
       3},
      {{Head + Sums + ";\nvoid main() { sums[2] = 1.0; }\n",
        "#version 430\n" + Sums + ";\nvoid g() { sums[6] = 1.0; }\n"},
       S,
       "sums",
       7},
      {{Head + "buffer B { uint n; float r[]; } b;\nvoid main() { b.r[3] = 1.0; }\n"}, B, "r", -1},
      {{Head + "buffer R { float s[]; uint n; float r[]; };\nvoid main() { r[3] = s[2]; }\n"},
       "R@buffer@struct_def",
       "r",
       -1},
      {{Head + "buffer R { float s[]; uint n; float r[]; };\nvoid main() { r[3] = s[2]; }\n"},
       "R@buffer@struct_def",
       "s",
       3},
  };
  for (const auto &R : Rows) {
    SymbolTable *Table = compileKeeping(R.Units);
    ASSERT_NE(Table, nullptr) << R.Units[0];
    auto *Block =
        static_cast<const StructDefinition *>(SymTabFindByName(Table, R.Block, nullptr, false));
    ASSERT_NE(Block, nullptr) << R.Block;
    const StructMember *Member = nullptr;
    for (uint32_t I = 0; I < Block->memberCount; ++I)
      if (!std::string(Block->members[I].name).compare(R.Member))
        Member = &Block->members[I];
    ASSERT_NE(Member, nullptr) << R.Member;
    std::vector<const FullySpecifiedType *> Records = {&Member->type};
    auto *Variable =
        static_cast<const FullySpecifiedType *>(SymTabFindByName(Table, R.Member, nullptr, false));
    if (Variable && Variable->kind == SK_Variable)
      Records.push_back(Variable);
    for (const FullySpecifiedType *Record : Records) {
      ASSERT_EQ(Record->type.arrayDimensionCount, 1u) << R.Units[0];
      EXPECT_EQ(Record->type.arraySizes[0], R.Size) << R.Units[0];
      EXPECT_EQ(Record->arrayKind, R.Size < 0 ? AK_RuntimeSized : AK_Sized) << R.Units[0];
    }
  }
}

} // namespace
} // namespace pxc
