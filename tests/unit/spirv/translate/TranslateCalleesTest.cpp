// Every function the translated fixtures declare is one the pipeline can
// lower: an LLVM intrinsic, a built-in of the Vulkan list of the built-in
// registry, or a "VEM::" name the writer takes as it stands. Built-ins whose
// handlers are still pending, and the "VEM::" names, are listed, not failed.
#include "SpvShaderModuleFixture.h"

#include "spirv/translate/SpvToLlvmTranslator.h"

#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/core/BuiltinNameMangling.h"
#include "target/Analysis/APIKind.h"

#include "llvm/IR/Module.h"

#include <algorithm>
#include <set>

using namespace llvm;

namespace pxc::test {
namespace {

#if defined(SPV_TRANSLATE_SHADER_DIR) && defined(SPV_TRANSLATE_ASSEMBLED)

// Names of the instruction fixtures that the Vulkan list lacks: later
// passes lower them (the whole road compiles these fixtures), not the
// list's handlers. Listed so that the list is read when the registry
// gains them.
const char *const OutsideTheVulkanList[] = {
    "abs",                   // SAbs
    "convert_half_rte",      // FConvert and half division under RTE
    "convert_int_rte",       // ConvertFToS under the module's RTE
    "convert_int_rtz",       // ConvertFToS with its own RTZ
    "convert_uint4_sat_rte", // a saturated ConvertFToU
    "native_sin",            // a relaxed Sin
};

class TranslateCalleesTest : public SpvShaderModuleTest {};

TEST_F(TranslateCalleesTest, DeclaredCalleesAreKnownToTheRegistry) {
  const char *Fixtures[] = {
      "empty.comp",   "empty.frag",      "epilog.frag",          "functions.frag",
      "locals.frag",  "resources.frag",  "variables.vert",       "fragment_inputs.frag",
      "images.frag",  "images.comp",     "image_queries.frag",   "subpass.frag",
      "memory.comp",  "arithmetic.comp", "control.frag",         "conversions.comp",
      "extinst.comp", "atomics.comp",    "physical_pointer.comp"};
  // Sample-rate shading gives the per-sample names too.
  Driver.Request.forceSampleRateShading = 1;
  Driver.Request.sampleCount = 4;
  const BuiltinHandlerRegistry &Registry = getBuiltinHandlerRegistry();
  std::set<std::string> Pending, WriterNames, Outside, Unknown;
  size_t Declared = 0;
  for (const char *Fixture : Fixtures) {
    SCOPED_TRACE(Fixture);
    SpvModule &M = readFile(std::string(SPV_TRANSLATE_SHADER_DIR) + "/" + Fixture + ".spv");
    std::vector<SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
    std::sort(Objects.begin(), Objects.end(), SpvSerialOrder());
    for (SpvObject *Object : Objects)
      Object->assignDefaultName();
    SpvToLlvmTranslator T(M, Ctx);
    ASSERT_TRUE(T.translateModule()) << Errors.text();
    for (const Function &F : *T.getLlvmModule()) {
      if (!F.isDeclaration() || F.isIntrinsic() || F.getName().startswith("llvm."))
        continue;
      ++Declared;
      const StringRef Identifier = demangleBuiltinName(F.getName());
      BuiltinHandlerMatch Match = Registry.tables().find(API_Vulkan, Identifier);
      if (!Match && (Identifier.startswith("VEM::") || Identifier.startswith("::VEM::")))
        WriterNames.insert(Identifier.str());
      else if (!Match && std::find(std::begin(OutsideTheVulkanList), std::end(OutsideTheVulkanList),
                                   Identifier) != std::end(OutsideTheVulkanList))
        Outside.insert(Identifier.str());
      else if (!Match)
        Unknown.insert(Identifier.str());
      else if (Match.Entry->isPending())
        Pending.insert(Identifier.str());
    }
  }
  EXPECT_GT(Declared, 0u);
  std::string List;
  for (const std::string &Name : Unknown)
    List += " " + Name;
  EXPECT_TRUE(Unknown.empty()) << "not registered for Vulkan:" << List;
  for (const std::string &Name : Pending)
    std::printf("pending built-in: %s\n", Name.c_str());
  for (const std::string &Name : WriterNames)
    std::printf("left to the writer: %s\n", Name.c_str());
  for (const std::string &Name : Outside)
    std::printf("not in the Vulkan list: %s\n", Name.c_str());
}

#endif

} // namespace
} // namespace pxc::test
