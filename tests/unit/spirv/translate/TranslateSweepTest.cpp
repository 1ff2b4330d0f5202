// Every module glslang makes of the held-out and reader shaders either
// translates into a module that verifies, or ends with a message. Every
// row of the dispatch is built, so no module stops at one; each message is
// listed here with its reason, so that the list is read again when the
// transformation steps land.
#include "SpvShaderModuleFixture.h"

#include "spirv/translate/SpvToLlvmTranslator.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <filesystem>

namespace pxc::test {
namespace {

#ifdef SPV_SWEEP_SHADER_DIRS

// Messages other than "not built" that untransformed modules give today.
const struct {
  const char *Part;   // a part of the message
  const char *Reason; // why the untransformed module gives it
} ExpectedOtherMessages[] = {
    {"GlobalInvocationId needs WorkgroupId and LocalInvocationId",
     "the built-in steps add the two built-ins the global id is computed from"},
    {"cannot translate the specialisation constant operation",
     "specialisation folds the operations of constants the module does not specialise"},
    {"of the extended instruction set \"NonSemantic.",
     "the steps remove the non-semantic instructions before translation"},
    {"met a subpass read without the FragCoord input",
     "the attachment steps add the FragCoord input that subpass reads take their coordinate from"},
};

// The ray-tracing and ray-query instructions are not translated: OpTraceRayKHR,
// OpExecuteCallableKHR, OpIgnoreIntersectionKHR, OpTerminateRayKHR, the
// ray queries and OpReportIntersectionKHR. Nor do the launch, ray, instance
// and hit inputs of the ray-tracing stages have a value.
bool isRayTracingRefusal(const std::string &Message) {
  if (Message.find("cannot give a value to the ray-tracing input ") != std::string::npos ||
      Message.find("cannot give a value to the hit attributes ") != std::string::npos)
    return true;
  static const uint32_t Opcodes[] = {4445, 4446, 4448, 4449, 4472, 4473, 4474, 4475,
                                     4476, 4477, 4478, 4479, 5334, 5335, 5336, 5337};
  for (uint32_t Opcode : Opcodes)
    if (Message.find("cannot translate opcode " + std::to_string(Opcode) +
                     ": it is not supported.") != std::string::npos)
      return true;
  return false;
}

// The fake request has no pipeline layout: a module with resources gets
// its lookups' messages, and these only, beside a translated module.
bool onlyLayoutMessages(const CompileErrorChannel &Errors) {
  for (const auto &Error : Errors.errors())
    if (Error.find("is not in the pipeline layout") == std::string::npos)
      return false;
  return true;
}

class TranslateSweepTest : public SpvShaderModuleTest {};

TEST_F(TranslateSweepTest, ModulesTranslateOrFailWithAMessage) {
  std::vector<std::string> Paths;
  llvm::StringRef Dirs(SPV_SWEEP_SHADER_DIRS);
  while (!Dirs.empty()) {
    auto [Dir, Rest] = Dirs.split(',');
    Dirs = Rest;
    if (!std::filesystem::is_directory(Dir.str()))
      continue;
    for (const auto &Entry : std::filesystem::directory_iterator(Dir.str()))
      if (Entry.path().extension() == ".spv")
        Paths.push_back(Entry.path().string());
  }
  std::sort(Paths.begin(), Paths.end());
  ASSERT_FALSE(Paths.empty());
  size_t Translated = 0;
  for (const std::string &Path : Paths) {
    SCOPED_TRACE(Path);
    llvm::LLVMContext CaseCtx;
    CompileErrorChannel CaseErrors(CaseCtx);
    SpvCompileContext CaseContext(&Driver.Request, CaseCtx);
    {
      std::ifstream In(Path, std::ios::binary);
      std::vector<char> Bytes((std::istreambuf_iterator<char>(In)),
                              std::istreambuf_iterator<char>());
      std::vector<uint32_t> CaseWords(Bytes.size() / 4);
      std::memcpy(CaseWords.data(), Bytes.data(), CaseWords.size() * 4);
      CaseContext.adoptModule(std::make_unique<SpvModule>());
      SpvBinaryReader Reader(*CaseContext.getModule(), CaseWords, CaseCtx);
      if (!Reader.read())
        continue; // the reader's own tests cover what it rejects
    }
    SpvModule &M = *CaseContext.getModule();
    coverBindings(M);
    std::vector<SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
    std::sort(Objects.begin(), Objects.end(), SpvSerialOrder());
    for (SpvObject *Object : Objects)
      Object->assignDefaultName();
    SpvToLlvmTranslator T(M, CaseCtx);
    if (T.translateModule()) {
      ++Translated;
      EXPECT_TRUE(onlyLayoutMessages(CaseErrors)) << CaseErrors.text();
      std::string Problems;
      llvm::raw_string_ostream OS(Problems);
      EXPECT_FALSE(llvm::verifyModule(*T.getLlvmModule(), &OS)) << OS.str();
      continue;
    }
    ASSERT_TRUE(CaseErrors.hasErrors());
    const std::string Message = CaseErrors.firstError().str();
    EXPECT_EQ(Message.find("its handler is not built."), std::string::npos) << Message;
    const bool Listed =
        isRayTracingRefusal(Message) ||
        std::any_of(std::begin(ExpectedOtherMessages), std::end(ExpectedOtherMessages),
                    [&](const auto &E) { return Message.find(E.Part) != std::string::npos; });
    EXPECT_TRUE(Listed) << Message;
  }
  RecordProperty("Modules", static_cast<int>(Paths.size()));
  RecordProperty("Translated", static_cast<int>(Translated));
  EXPECT_GT(Translated, 0u);
}

#endif

} // namespace
} // namespace pxc::test
