// OpenCL C kernels made into SPIR-V by clang and llvm-spirv: each kernel of
// a module is cut out on its own, goes through the transformation steps and
// translates into a module that verifies, with the Kernel forms of the
// OpenCL.std instructions, atomics and barriers.
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModuleCloner.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <filesystem>

namespace pxc::test {
namespace {

#ifdef SPV_KERNEL_MODULE_DIR

class TranslateKernelsTest : public SpvShaderModuleTest {
protected:
  // Names of the kernels of the module in Path.
  std::vector<std::string> kernelsOf(const std::string &Path) {
    std::vector<std::string> Names;
    for (const SpvEntryPoint *Entry : readFile(Path).getEntryPoints())
      Names.push_back(Entry->getName());
    return Names;
  }

  // Translates kernel Name of the module in Path after the steps, as the
  // Vulkan road does; the printed module, or "" with the messages in Errors.
  std::string translate(const std::string &Path, const std::string &Name) {
    SpvModule &Read = readFile(Path);
    SpvEntryPoint *Chosen = nullptr;
    for (SpvEntryPoint *Entry : Read.getEntryPoints())
      if (Entry->getName() == Name)
        Chosen = Entry;
    if (!Chosen)
      return "";
    std::unique_ptr<SpvModule> Cut = SpvModuleCloner::extractEntryPoint(*Chosen);
    Cut->setCompileContext(&Context);
    Context.adoptModule(std::move(Cut));
    SpvModule &M = *Context.getModule();
    std::vector<SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
    std::sort(Objects.begin(), Objects.end(), SpvSerialOrder());
    for (SpvObject *Object : Objects)
      Object->assignDefaultName();
    if (!Context.runTransformSteps(0, ~0u))
      return "";
    SpvToLlvmTranslator T(M, Ctx);
    if (!T.translateModule())
      return "";
    std::string Text;
    llvm::raw_string_ostream OS(Text);
    EXPECT_FALSE(verifyModule(*T.getLlvmModule(), &OS)) << Name << ": " << OS.str();
    T.getLlvmModule()->print(OS, nullptr);
    return OS.str();
  }

  static std::string path(const std::string &Module) {
    return std::string(SPV_KERNEL_MODULE_DIR) + "/" + Module + ".spv";
  }
};

TEST_F(TranslateKernelsTest, OpenCLStdAtomicsAndBarriers) {
  const struct {
    const char *Kernel;
    const char *What;
    const char *Expected;
  } Cases[] = {
      {"math", "fmod is the Kernel form", "@_Z4fmodff("},
      {"math", "and copysign follows it", "@_Z8copysignff("},
      {"math", "sqrt", "@_Z4sqrtf("},
      {"math", "mad", "@_Z3madfff("},
      {"math", "native_sin keeps its name", "@_Z10native_sinf("},
      {"integers", "popcount is an intrinsic", "@llvm.ctpop.i32("},
      {"integers", "add_sat of ints is signed", "@_Z7add_satii("},
      {"integers", "mul_hi of ints is signed", "@_Z6mul_hiii("},
      {"integers", "abs records its argument as signed", "@_Z3absi("},
      {"integers", "max of ints is signed", "@_Z3maxii("},
      {"integers", "rotate takes its arguments as declared", "@_Z6rotatejj("},
      {"vectors", "normalize of a float4", "@_Z9normalizeDv4_f("},
      {"vectors", "a saturating conversion with its rounding", "@_Z20convert_int4_sat_rtzDv4_f("},
      {"vectors", "the barrier", "VEM::SPVBarrier"},
      {"counters", "atomic_inc on local memory", "atomicrmw add i32 addrspace(3)*"},
      {"counters", "atomic_add on global memory", "atomicrmw add i32 addrspace(1)*"},
      {"counters", "atomic_cmpxchg", "cmpxchg i32 addrspace(1)*"},
      {"counters", "atomic_max", "atomicrmw max i32 addrspace(1)*"},
  };
  std::map<std::string, std::string> IR;
  for (const std::string &Kernel : kernelsOf(path("opencl_std"))) {
    IR[Kernel] = translate(path("opencl_std"), Kernel);
    EXPECT_FALSE(IR[Kernel].empty()) << Kernel << ": " << Errors.text();
  }
  for (const auto &C : Cases)
    EXPECT_NE(IR[C.Kernel].find(C.Expected), std::string::npos)
        << C.Kernel << ": " << C.What << " / " << C.Expected << "\n"
        << IR[C.Kernel];
}

// A kernel's image parameters keep the OpenCL image types, and a sampler
// constant its word (unnormalised, clamped, nearest: 0x14).
TEST_F(TranslateKernelsTest, ImagesAndSamplerConstants) {
  const std::string IR = translate(path("images"), "copy_scaled");
  ASSERT_FALSE(IR.empty()) << Errors.text();
  for (const char *Expected :
       {"%opencl.image2d_t = type opaque",
        "define spir_kernel void @copy_scaled(%opencl.image2d_t addrspace(1)* %in, "
        "%opencl.image2d_t addrspace(1)* %out, float %scale)",
        "%TempSampledImage = insertvalue { %opencl.image2d_t addrspace(1)*, i32 }",
        ", i32 20, 1\n"})
    EXPECT_NE(IR.find(Expected), std::string::npos) << Expected << "\n" << IR;
}

#endif

} // namespace
} // namespace pxc::test
