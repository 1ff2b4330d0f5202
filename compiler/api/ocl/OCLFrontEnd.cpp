//===- OCLFrontEnd.cpp - OpenCL C to an LLVM module through clang ---------===//
#include "api/ocl/OCLFrontEnd.h"

#include "api/OpenCLEmbeddedData.h"
#include "api/ocl/FPContractPragmaWatcher.h"
#include "api/ocl/MissingHeaderNote.h"
#include "api/ocl/OCLASTConsumer.h"
#include "api/ocl/OCLClangInstance.h"
#include "api/ocl/OCLOptions.h"
#include "api/ocl/OCLTargetLists.h"

#include "clang/CodeGen/CodeGenAction.h"
#include "clang/Frontend/FrontendAction.h"
#include "clang/Lex/Preprocessor.h"
#include "clang/Lex/PreprocessorOptions.h"
#include "clang/Serialization/ASTReader.h"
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
  Preprocessor &PP = CI.getPreprocessor();
  PP.addPPCallbacks(std::make_unique<MissingHeaderNote>(
      CI.getSourceManager(), PP.getHeaderSearchInfo(), Instance.diagnosticStream()));
  if (FPContractOff)
    PP.addPPCallbacks(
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
  // The library's own text, NUL-terminated after its size: not copied.
  Instance.addStaticFile(
      HeaderName, StringRef(static_cast<const char *>(Declarations.data), Declarations.size));
  return true;
}

} // namespace

OCLFrontEndResult compileOpenCLC(const OCLBuildRequest &Request, const OCLOptions &Options,
                                 LLVMContext &Context, bool UsePrecompiledHeader) {
  OCLFrontEndResult Result;
  const std::string Features = getOCLFeatureList(Options);
  const StringRef Triple = getOCLTriple(Request.flags1 & OCL_FLAGS1_32BIT_DEVICE);
  const StringRef HeaderName = getOCLBuiltinHeaderName(Options.FP64);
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
    // OpenCL C 1.2 and later declare everything, from the precompiled header
    // of the text when clang takes it for this compile's options (language
    // options can refuse it), else from the text. Either way __ALLB is
    // defined, as it was when the header was made.
    Main.defineMacro("__ALLB");
    const OpenCLEmbeddedData &PCH = getOpenCLPrecompiledHeader(
        Options.FP64, getOpenCLVersionBand(Options.CLVersion.value()),
        Triple == "zyt" ? OpenCLEmbeddedTarget::ZYT : OpenCLEmbeddedTarget::ZYT64);
    bool UsePCH = UsePrecompiledHeader && PCH.data;
    if (UsePCH) {
      Main.addStaticFile(OCLPrecompiledHeaderName,
                         StringRef(static_cast<const char *>(PCH.data), PCH.size));
      CompilerInstance &CI = Main.compiler();
      UsePCH = ASTReader::isAcceptableASTFile(
          OCLPrecompiledHeaderName, CI.getFileManager(), CI.getPCHContainerReader(),
          CI.getLangOpts(), CI.getTargetOpts(), PP, /*ExistingModuleCachePath=*/"");
    }
    if (UsePCH) {
      PP.ImplicitPCHInclude = OCLPrecompiledHeaderName;
      PP.DisablePCHOrModuleValidation = DisableValidationForModuleKind::All;
      PP.AllowPCHWithCompilerErrors = true;
      Result.UsedPrecompiledHeader = true;
    } else {
      PP.Includes.push_back(HeaderName.str());
    }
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
