//===- GLSLInterfaceReflectionTest.cpp - Table names against glslang ------===//
//
// The names glslangValidator's reflection gives (uniforms, block members,
// blocks, inputs and outputs; only active ones) must be among the table's
// entries and members, spelled alike and with the same array sizes.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/GLSLInterfaceTable.h"

#include "glsl/frontend/support/InterfaceVariables.h"

#include "ProgramResourcesFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace pxc;

namespace {

#ifdef MIVO_GLSLANG_VALIDATOR

// One line of the validator's listing, as reflect() cuts it up: the text before ": offset", the
// number after ", size " (1 when the line has none), and whether the line stood under a block
// heading. The test looks each name up in a map built from the table.
struct ReflectedName {
  std::string name;
  uint32_t size;
  bool block;
};

// Runs the validator's reflection over Source, saved with the stage's
// extension.
std::vector<ReflectedName> reflect(const std::string &Source, const char *Extension) {
  // The process id keeps test processes that run at once from overwriting each other's source, and
  // the validator picks the stage from the extension.
  std::filesystem::path Path = std::filesystem::temp_directory_path() /
                               ("mivo-reflect-" + std::to_string(getpid()) + Extension);
  {
    // The inner scope closes the stream, so the whole source is on disk before the validator opens
    // it.
    std::ofstream Out(Path);
    Out << Source;
  }
  std::string Command = std::string(MIVO_GLSLANG_VALIDATOR) + " -l -q " + Path.string();
  std::vector<ReflectedName> Names;
  FILE *Pipe = popen(Command.c_str(), "r");
  // An empty list is how a failure shows: the test asserts that the list is not empty.
  if (!Pipe)
    return Names;
  char Line[512];
  bool Listed = false, Blocks = false;
  while (fgets(Line, sizeof(Line), Pipe)) {
    std::string Text(Line);
    if (Text.find("reflection:") != std::string::npos) {
      // A heading decides for the lines up to the next heading. rfind from position 0 matches only
      // at the start of the line, so a heading of another kind turns collecting off.
      Listed = Text.rfind("Uniform reflection", 0) == 0 ||
               Text.rfind("Uniform block reflection", 0) == 0 ||
               Text.rfind("Buffer variable reflection", 0) == 0 ||
               Text.rfind("Buffer block reflection", 0) == 0 ||
               Text.rfind("Pipeline input reflection", 0) == 0 ||
               Text.rfind("Pipeline output reflection", 0) == 0;
      Blocks = Text.find("block reflection") != std::string::npos;
      continue;
    }
    size_t Colon = Text.find(": offset");
    if (!Listed || Colon == std::string::npos)
      continue;
    size_t Size = Text.find(", size ");
    // The 7 is the length of ", size ", so atoi starts at the digits and stops at the first
    // character after them: "weights: offset 0, size 4, ..." gives the name "weights" and 4.
    Names.push_back({Text.substr(0, Colon),
                     Size == std::string::npos ? 1u : uint32_t(atoi(Text.c_str() + Size + 7)),
                     Blocks});
  }
  pclose(Pipe);
  std::filesystem::remove(Path);
  return Names;
}

// Flattens an entry and its members, at any depth, into one map. Member names already spell the
// whole path, as in "ss.t[1].d", so no prefix is added here.
void collect(const GLSLInterfaceEntry &E, std::map<std::string, uint32_t> &Out) {
  Out[E.name] = E.elementCount;
  for (uint32_t M = 0; M < E.memberCount; ++M)
    collect(E.members[M], Out);
}

class GLSLInterfaceReflectionTest : public TranslatedShaderFixture {};

// The check runs one way: each reflected name must be in the table, while a table name the
// validator does not list passes unnoticed.
TEST_F(GLSLInterfaceReflectionTest, ReflectedNamesAreAmongTheEntries) {
  // The kind goes to translate and the extension to the validator, so both must name the same
  // stage: 0 with .vert, 1 with .frag, 2 with .comp.
  struct Case {
    const char *source;
    uint32_t kind;
    const char *extension;
  };
  const Case Cases[] = {
      {"#version 310 es\n"
       "precision mediump float;\n"
       "layout(std140, binding = 2) uniform UB { vec4 x; mat2 y; float z[3]; } ub;\n"
       "layout(std140, binding = 3) uniform Anon { vec4 q; };\n"
       "struct T { vec2 c; vec3 d; }; struct S { float a; T t[2]; }; uniform S ss;\n"
       "uniform lowp sampler2D tex[2];\n"
       "in vec2 v;\n"
       "out vec4 o;\n"
       "void main() { o = ub.x + q + vec4(ss.t[1].d, ss.a) + texture(tex[1], v) + ub.z[2]; }\n",
       1, ".frag"},
      {"#version 310 es\n"
       "precision highp float;\n"
       "in vec4 p; in vec3 n; in vec3 t;\n"
       "uniform mat4 mvp; uniform vec4 weights[4];\n"
       "struct L { vec3 dir; float power; }; uniform L lights[3];\n"
       "out vec3 shade;\n"
       "void main() { gl_Position = mvp * p; shade = n * lights[2].power + lights[1].dir"
       " + weights[3].xyz + t; }\n",
       0, ".vert"},
      {"#version 310 es\n"
       "layout(local_size_x = 4) in;\n"
       "layout(std430, binding = 0) buffer Data { uint count; float values[]; } data;\n"
       "uniform highp uint scale;\n"
       "void main() { data.values[gl_GlobalInvocationID.x] *= float(scale + data.count); }\n",
       2, ".comp"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.extension);
    startAgain();
    ASSERT_TRUE(translate(C.source, C.kind));
    ASSERT_TRUE(build());
    GLSLInterfaceTable *Table = BuildInterfaceTable(Data.state, Module);
    ASSERT_NE(Table, nullptr);
    std::map<std::string, uint32_t> Ours;
    for (uint32_t I = 0; I < Table->entryCount; ++I)
      collect(Table->entries[I], Ours);
    // The map holds its own copies of names and sizes, so the table can go before the assertions
    // below, which may leave the test early.
    FreeInterfaceVariableList(Table);
    std::vector<ReflectedName> Reflected = reflect(C.source, C.extension);
    ASSERT_FALSE(Reflected.empty());
    for (const ReflectedName &R : Reflected) {
      // Runtime-sized buffer members have no size to compare.
      auto It = Ours.find(R.name);
      ASSERT_NE(It, Ours.end()) << R.name;
      // Blocks are matched by name alone: the size on their lines is that of the block's storage,
      // not an element count.
      if (!R.block && R.size > 0) {
        EXPECT_EQ(It->second, R.size) << R.name;
      }
    }
  }
}

#endif

} // namespace
