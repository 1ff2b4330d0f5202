//===- OCLFrontEnd.cpp - OpenCL C to an LLVM module through clang ---------===//
#include "api/ocl/OCLFrontEnd.h"

#include "api/OpenCLEmbeddedData.h"
#include "api/ocl/FPContractPragmaWatcher.h"
#include "api/ocl/OCLASTConsumer.h"
#include "api/ocl/OCLClangInstance.h"
#include "api/ocl/OCLOptions.h"

#include "clang/CodeGen/CodeGenAction.h"
#include "clang/Frontend/FrontendAction.h"
#include "clang/Lex/Preprocessor.h"
#include "clang/Lex/PreprocessorOptions.h"
#include "llvm/IR/Module.h"

using namespace clang;
using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

constexpr char MainSourceName[] = "BuildGroup_0";
constexpr char PrePassSourceName[] = "ParseInput";

// The parse-only action of the pre-pass.
class CollectCalledNamesAction : public ASTFrontendAction {
public:
  explicit CollectCalledNamesAction(std::vector<std::string> &Names) : Names(Names) {}

protected:
  std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance &, StringRef) override {
    return createOCLASTConsumer(&Names);
  }

private:
  std::vector<std::string> &Names;
};

// Runs Action on the instance's one input, with our target already in place.
bool runAction(OCLClangInstance &Instance, FrontendAction &Action, bool *FPContractOff) {
  CompilerInstance &CI = Instance.compiler();
  const FrontendInputFile Input = CI.getFrontendOpts().Inputs.front();
  if (!Action.BeginSourceFile(CI, Input))
    return false;
  if (FPContractOff)
    CI.getPreprocessor().addPPCallbacks(
        std::make_unique<FPContractPragmaWatcher>(CI.getSourceManager(), *FPContractOff));
  const bool Executed = !errorToBool(Action.Execute());
  Action.EndSourceFile();
  return Executed && !CI.getDiagnostics().hasErrorOccurred();
}

// Steps shared by the main instance and the pre-pass: language, target,
// the caller's headers and our declaration text.
bool prepareInstance(OCLClangInstance &Instance, const OCLBuildRequest &Request,
                     const OCLOptions &Options, StringRef Triple, StringRef Features,
                     StringRef HeaderName) {
  Instance.applyLanguageOptions(Options);
  if (!Instance.setTarget(Triple, getOCLExtensionList(), Features, Options))
    return false;
  for (uint32_t I = 0; I != Request.headerCount; ++I) {
    const char *Name = Request.headerNames ? Request.headerNames[I] : nullptr;
    const char *Text = Request.headerTexts ? Request.headerTexts[I] : nullptr;
    const uint32_t Size = Request.headerSizes ? Request.headerSizes[I] : 0;
    if (!Name || (!Text && Size))
      continue;
    Instance.addFile(Name, StringRef(Text, Text ? Size : 0));
  }
  Instance.compiler().getFrontendOpts().Inputs.clear();
  const OpenCLEmbeddedData &Declarations = getOpenCLBuiltinDeclarations(Options.FP64);
  Instance.addFile(HeaderName,
                   StringRef(static_cast<const char *>(Declarations.data), Declarations.size));
  return true;
}

} // namespace

const char *getOCLExtensionList() {
  return " cl_khr_3d_image_writes cl_khr_depth_images cl_khr_fp16 cl_khr_icd cl_khr_mipmap_image "
         "cl_khr_mipmap_image_writes cl_khr_subgroups cl_khr_subgroup_extended_types "
         "cl_khr_subgroup_non_uniform_vote cl_khr_subgroup_ballot "
         "cl_khr_subgroup_non_uniform_arithmetic cl_khr_subgroup_shuffle "
         "cl_khr_subgroup_shuffle_relative cl_khr_subgroup_clustered_reduce "
         "cl_khr_subgroup_rotate __opencl_c_integer_dot_product_input_4x8bit "
         "__opencl_c_integer_dot_product_input_4x8bit_packed";
}

std::string getOCLFeatureList(const OCLOptions &Options) {
  if (Options.CLVersion.Major < 3)
    return std::string();
  std::string Features =
      " __opencl_c_images __opencl_c_int64 __opencl_c_3d_image_writes "
      "__opencl_c_work_group_collective_functions __opencl_c_subgroups "
      "__opencl_c_read_write_images __opencl_c_program_scope_global_variables __opencl_c_pipes "
      "__opencl_c_generic_address_space __opencl_c_device_enqueue "
      "__opencl_c_atomic_scope_all_devices __opencl_c_atomic_scope_device "
      "__opencl_c_atomic_order_seq_cst __opencl_c_atomic_order_acq_rel "
      "__opencl_c_integer_dot_product_input_4x8bit "
      "__opencl_c_integer_dot_product_input_4x8bit_packed";
  if (Options.FP64)
    Features += " __opencl_c_fp64";
  return Features;
}

OCLFrontEndResult compileOpenCLC(const OCLBuildRequest &Request, const OCLOptions &Options,
                                 LLVMContext &Context) {
  OCLFrontEndResult Result;
  const std::string Features = getOCLFeatureList(Options);
  const StringRef Triple = (Request.flags1 & OCL_FLAGS1_32BIT_DEVICE) ? "zyt" : "zyt64";
  const StringRef HeaderName = Options.FP64 ? "OCLBuiltinsHaveFP64.h" : "OCLBuiltins.h";
  const StringRef Source(static_cast<const char *>(Request.source),
                         Request.source ? Request.sourceSize : 0);

  OCLClangInstance Main;
  if (!Main.createInvocation(Options, Triple)) {
    Result.Status = OCL_STATUS_INVALID_OPTIONS;
    Result.Diagnostics = Main.diagnostics();
    return Result;
  }
  if (!prepareInstance(Main, Request, Options, Triple, Features, HeaderName) ||
      (!Request.source && Request.sourceSize)) {
    Result.Diagnostics = Main.diagnostics();
    return Result;
  }
  PreprocessorOptions &PP = Main.compiler().getPreprocessorOpts();
  if (Options.HeaderMode == 1) {
    // OpenCL C 1.0 and 1.1: a parse-only pass finds the functions the
    // program calls; the main compile declares just those from our text.
    OCLClangInstance PrePass;
    if (!PrePass.createInvocation(Options, Triple) ||
        !prepareInstance(PrePass, Request, Options, Triple, Features, HeaderName)) {
      Result.Diagnostics = Main.diagnostics();
      return Result;
    }
    PrePass.addSource(Source, PrePassSourceName);
    PrePass.compiler().getPreprocessorOpts().Includes.push_back(HeaderName.str());
    std::vector<std::string> Names;
    CollectCalledNamesAction Collect(Names);
    (void)runAction(PrePass, Collect, nullptr);
    PP.Includes.push_back(HeaderName.str());
    for (const std::string &Name : Names)
      if (!Name.empty())
        Main.defineMacro("__BI" + Name);
  } else {
    // The precompiled headers are not built yet: the whole text instead.
    PP.Includes.push_back(HeaderName.str());
    Main.defineMacro("__ALLB");
  }

  Main.addSource(Source, MainSourceName);
  EmitLLVMOnlyAction Emit(&Context);
  const bool Compiled = runAction(Main, Emit, &Result.FPContractOff);
  Result.Diagnostics = Main.diagnostics();
  if (!Compiled)
    return Result;
  Result.Module = Emit.takeModule();
  if (Result.Module)
    Result.Status = OCL_STATUS_SUCCESS;
  return Result;
}

} // namespace ocl
} // namespace pxc
