//===- GLSLProgramResourcesSweepTest.cpp - Resources of the shader corpus -===//
//
// Every shader of the tree's GLSL corpora that the front end and the IR
// generation accept gets its resources, output slots and interface table
// without an internal error.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/GLSLInterfaceTable.h"

#include "glsl/frontend/support/InterfaceVariables.h"

#include "ProgramResourcesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace pxc;

namespace {

class GLSLProgramResourcesSweep : public TranslatedShaderFixture {
protected:
  // Runs the front end quietly: a shader it refuses is not this test's.
  bool translateQuietly(const std::string &Source, uint32_t Kind) {
    // The shader description holds only pointers, through Units and Strings to the characters, so
    // the source is copied into a member first and its address taken afterwards.
    Text = Source;
    Strings[0] = Text.c_str();
    Units[0] = Strings;
    Shader.unitCount = 1;
    Shader.stringCounts = &One;
    Shader.strings = Units;
    Shader.shaderKind = Kind;
    // Profile 1 needs both substrings somewhere in the source: "#version 310 es" selects it, while
    // a plain "#version 430" gives 0.
    Data.languageProfile =
        Source.find("#version 3") != std::string::npos && Source.find(" es") != std::string::npos
            ? 1
            : 0;
    ResetStageLayoutValues(&Data.layout, Kind);
    GLSLCompilerState *State = Data.state;
    State->localSize[0] = State->localSize[1] = State->localSize[2] = 1;
    Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
    uint32_t Flags = 0;
    // Success also needs a module, because the sweep passes it on to the table builder.
    return GLSLCompileSource(&Shader, &Module, &Flags, &Log, 0) && Module;
  }
};

// The position in Extensions is the stage number given to the front end (.vert 0 to .tese 5), so
// the order must not change. Other files give -1 and are left out.
int stageOfPath(const std::filesystem::path &Path) {
  static const char *const Extensions[] = {".vert", ".frag", ".comp", ".geom", ".tesc", ".tese"};
  for (int K = 0; K < 6; ++K)
    if (Path.extension() == Extensions[K])
      return K;
  return -1;
}

TEST_F(GLSLProgramResourcesSweep, EveryTranslatedShaderGetsItsTable) {
  std::vector<std::filesystem::path> Files;
  for (const char *Dir : {"tests/glslpp_oracle/shaders", "tests/glslpp_oracle/syntax",
                          "tests/lit/glsl", "tests/bench/glsl_codegen_shaders"}) {
    std::filesystem::path Root = std::filesystem::path(MIVO_SOURCE_DIR) / Dir;
    if (!std::filesystem::exists(Root))
      continue;
    for (const auto &E : std::filesystem::recursive_directory_iterator(Root))
      if (E.is_regular_file() && stageOfPath(E.path()) >= 0)
        Files.push_back(E.path());
  }
  // Directory iteration has no specified order; sorting makes runs visit the shaders alike.
  std::sort(Files.begin(), Files.end());
  ASSERT_FALSE(Files.empty());
  uint32_t Translated = 0;
  for (const auto &Path : Files) {
    SCOPED_TRACE(Path.string());
    // Clears the previous shader's state, so that the internal error count below belongs to this
    // shader alone.
    startAgain();
    std::ifstream In(Path);
    std::stringstream Source;
    Source << In.rdbuf();
    if (!translateQuietly(Source.str(), uint32_t(stageOfPath(Path))))
      continue;
    ++Translated;
    EXPECT_TRUE(build());
    GLSLInterfaceTable *Table = BuildInterfaceTable(Data.state, Module);
    EXPECT_NE(Table, nullptr);
    EXPECT_EQ(Log.internalErrors, 0u);
    FreeInterfaceVariableList(Table);
  }
  // Refused shaders are skipped silently, so this keeps the sweep from passing on almost nothing:
  // of 10 files, 10 / 4 = 2, and at least 3 must translate.
  EXPECT_GT(Translated, Files.size() / 4);
}

} // namespace
