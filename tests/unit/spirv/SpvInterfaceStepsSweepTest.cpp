// Every bound transformation step, in table order, over the reader's and
// the held-out glslang modules of every stage, within a full pipeline: no
// step may fail on them, and the model stays whole enough to print.
#include "SpvInterfaceStepFixture.h"

#include "spirv/model/SpvModelDump.h"
#include "spirv/transforms/SpvTransformSteps.h"

#include <algorithm>
#include <filesystem>

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvInterfaceStepsSweepTest : public SpvInterfaceStepTest {};

#if defined(SPV_READER_SHADER_DIR) && defined(SPV_HELD_OUT_SHADER_DIR)
TEST_F(SpvInterfaceStepsSweepTest, BoundStepsRunOnEveryStage) {
  std::vector<std::filesystem::path> Paths;
  for (const char *Dir : {SPV_READER_SHADER_DIR, SPV_HELD_OUT_SHADER_DIR})
    for (const auto &Entry : std::filesystem::directory_iterator(Dir))
      if (Entry.path().extension() == ".spv")
        Paths.push_back(Entry.path());
  std::sort(Paths.begin(), Paths.end());
  unsigned Modules = 0, Changed = 0;
  for (const auto &Path : Paths) {
    std::string Name = Path.filename().string();
    SCOPED_TRACE(Name);
    Driver.Request.stageMask =
        StageVertex | StageTessControl | StageTessEval | StageGeometry | StageFragment;
    Driver.Request.sampleCount = 4;
    SpvModule &M = readFile(Path.string());
    for (const SpvTransform &Step : getSpvTransformSteps())
      if (Step.function) {
        Changed += Step.function(M);
        ASSERT_FALSE(Errors.hasErrors()) << Step.name << ": " << Errors.text();
      }
    std::string Text;
    llvm::raw_string_ostream OS(Text);
    dumpSpvModel(M, OS);
    EXPECT_FALSE(OS.str().empty());
    ++Modules;
  }
  EXPECT_GT(Modules, 20u);
  EXPECT_GT(Changed, Modules); // most modules have several steps to take
}
#endif

} // namespace
