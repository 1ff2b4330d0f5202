// Tests of single transformation steps: GLSL written in the test is
// compiled by glslangValidator, read into a module under a fake driver's
// request, run through a step, and checked in the model and, where the
// result is plain SPIR-V, by spirv-val on the encoded module.
#pragma once

#include "SpvAssembler.h"
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModuleWriter.h"
#include "spirv/model/SpvTypes.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/raw_ostream.h"

#include <string>
#include <vector>

namespace pxc::test {

enum : uint32_t {
  StageVertex = 1u << 0,
  StageTessControl = 1u << 1,
  StageTessEval = 1u << 2,
  StageGeometry = 1u << 3,
  StageFragment = 1u << 4,
};

class SpvInterfaceStepTest : public SpvShaderModuleTest {
protected:
  SpvInterfaceStepTest() { Driver.Request.stageMask = StageVertex | StageFragment; }

  // Compiles Source as a shader of Stage ("vert", "frag"...) and reads it.
  // Null, with the test skipped, when glslangValidator is not installed.
  SpvModule *glsl(const std::string &Source, const std::string &Stage,
                  const std::string &TargetEnv = "vulkan1.0") {
    using namespace llvm;
    ErrorOr<std::string> Glslang = sys::findProgramByName("glslangValidator");
    if (!Glslang)
      return nullptr;
    SmallString<64> Input, Output;
    sys::fs::createTemporaryFile("step", Stage, Input);
    sys::fs::createTemporaryFile("step", "spv", Output);
    {
      std::error_code EC;
      raw_fd_ostream OS(Input, EC);
      OS << Source;
    }
    std::vector<StringRef> Args{*Glslang,         "-V", "--target-env",   TargetEnv, "-S", Stage,
                                StringRef(Input), "-o", StringRef(Output)};
    std::string Message;
    int Result = sys::ExecuteAndWait(*Glslang, Args, None, {None, StringRef(""), StringRef("")});
    sys::fs::remove(Input);
    if (Result != 0) {
      ADD_FAILURE() << "glslangValidator refused:\n" << Source;
      sys::fs::remove(Output);
      return nullptr;
    }
    SpvModule &M = readFile(std::string(Output));
    sys::fs::remove(Output);
    return &M;
  }

  // Assembles Text (which spirv-val must accept) and reads it; null, with
  // the test skipped, without the tools.
  SpvModule *assemble(const std::string &Text, const std::string &TargetEnv = "spv1.0") {
    std::string Error;
    std::vector<uint32_t> Assembled = assembleSpirv(Text, true, Error, TargetEnv);
    if (Assembled.empty()) {
      if (Error.find("not installed") == std::string::npos)
        ADD_FAILURE() << Error;
      return nullptr;
    }
    Words = Assembled;
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
    EXPECT_TRUE(Reader.read()) << Errors.text();
    coverBindings(*Context.getModule());
    return Context.getModule();
  }

  // spirv-val's verdict on the encoded module (true without the tool).
  bool validates(const SpvModule &M, const std::string &TargetEnv = "vulkan1.0") {
    using namespace llvm;
    SpvModuleWriter Writer(false);
    if (!Writer.encode(M))
      return false;
    ErrorOr<std::string> Validator = sys::findProgramByName("spirv-val");
    if (!Validator)
      return true;
    SmallString<64> Path;
    sys::fs::createTemporaryFile("step", "spv", Path);
    {
      std::error_code EC;
      raw_fd_ostream OS(Path, EC);
      const std::vector<uint32_t> &Words = Writer.getWords();
      OS.write(reinterpret_cast<const char *>(Words.data()), Words.size() * 4);
    }
    std::vector<StringRef> Args{*Validator, "--target-env", TargetEnv, StringRef(Path)};
    int Result = sys::ExecuteAndWait(*Validator, Args);
    sys::fs::remove(Path);
    return Result == 0;
  }

  // The component table of a stage's inputs, 4 bits per location.
  void setInputComponents(uint32_t Table, uint32_t Location, uint32_t Mask) {
    Driver.Request.componentTables[Table][Location / 8] |= Mask << (Location % 8 * 4);
  }

  static const uint32_t *builtInOf(const SpvObject *Object) {
    return Object ? Object->findDecorationLiteral(SpvDecoration::BuiltIn) : nullptr;
  }
  static uint32_t locationOf(const SpvObject *Object) {
    const uint32_t *Location =
        Object ? Object->findDecorationLiteral(SpvDecoration::Location) : nullptr;
    return Location ? *Location : 0xFFFFFFFFu;
  }
  // The stores into Pointer, in module order.
  static std::vector<SpvInstruction *> storesInto(const SpvModule &M, const SpvObject *Pointer) {
    std::vector<SpvInstruction *> Stores;
    for (SpvInstruction *Store : M.instructionsWithOpcode(SpvOpStore))
      if (Store->getBlock() && Store->getOperand(0).getObject() == Pointer)
        Stores.push_back(Store);
    return Stores;
  }
  static float floatValue(const SpvObject *Constant) {
    const auto *Float = spvDynCast<SpvConstantFloat>(Constant);
    return Float ? getValueAsFloat(*Float) : -1.0f;
  }
};

#define REQUIRE_MODULE(M)                                                                          \
  if (!(M))                                                                                        \
  GTEST_SKIP() << "glslangValidator or spirv-as is not installed"

} // namespace pxc::test
