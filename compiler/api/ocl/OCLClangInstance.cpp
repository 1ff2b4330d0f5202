//===- OCLClangInstance.cpp - One clang compiler instance, in memory ------===//
#include "api/ocl/OCLClangInstance.h"

#include "api/ocl/OCLOptions.h"
#include "api/ocl/ZYTTargetInfo.h"

#include "clang/Basic/DiagnosticDriver.h"
#include "clang/Basic/DiagnosticOptions.h"
#include "clang/Frontend/CompilerInvocation.h"
#include "clang/Frontend/TextDiagnosticPrinter.h"
#include "clang/Frontend/Utils.h"
#include "clang/Lex/HeaderSearchOptions.h"
#include "clang/Lex/PreprocessorOptions.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/MemoryBuffer.h"

using namespace clang;
using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

constexpr llvm::StringLiteral Blanks(" \t\n\v\f\r");

bool isAllowedOption(StringRef Word) {
#define OCL_CLANG_PREFIX(Text)                                                                     \
  if (Word.startswith(Text))                                                                       \
    return true;
#define OCL_CLANG_WORD(Text)                                                                       \
  if (Word == Text)                                                                                \
    return true;
#include "api/ocl/OCLClangOptions.def"
  return false;
}

void splitWords(StringRef Text, SmallVectorImpl<StringRef> &Words) {
  SplitString(Text, Words, Blanks);
}

} // namespace

OCLClangInstance::OCLClangInstance(bool ReadsDisk)
    : FS(new vfs::InMemoryFileSystem), DiagStream(DiagText) {
  Files = FS;
  if (ReadsDisk) {
    IntrusiveRefCntPtr<vfs::OverlayFileSystem> Layers(
        new vfs::OverlayFileSystem(vfs::createPhysicalFileSystem()));
    Layers->pushOverlay(FS);
    Files = Layers;
  }
  // Our files and the precompiled headers' references are named under "/"
  // in memory (set after pushOverlay, which hands the layer the process's
  // folder); a name not there is looked up on disk relative to the
  // process's folder, as clang would.
  FS->setCurrentWorkingDirectory("/");
  IntrusiveRefCntPtr<DiagnosticOptions> DiagOpts(new DiagnosticOptions);
  DiagOpts->ShowCarets = false;
  DiagOpts->ShowColors = false;
  DiagOpts->MessageLength = 255;
  auto *Printer = new TextDiagnosticPrinter(DiagStream, DiagOpts.get());
  CI.setDiagnostics(new DiagnosticsEngine(new DiagnosticIDs, DiagOpts, Printer,
                                          /*ShouldOwnClient=*/true));
  CI.createFileManager(Files);
}

OCLClangInstance::~OCLClangInstance() = default;

const std::string &OCLClangInstance::diagnostics() {
  DiagStream.flush();
  return DiagText;
}

bool OCLClangInstance::createInvocation(const OCLOptions &Options, StringRef Triple) {
  DiagnosticsEngine &Diags = CI.getDiagnostics();
  SmallVector<StringRef, 16> Words;
  splitWords(Options.Remaining, Words);
  bool Refused = false;
  StringRef Previous;
  for (StringRef Word : Words) {
    const bool TakesValue = Previous == "-D" || Previous == "-I" || Previous == "-iquote";
    Previous = Word;
    if (TakesValue || isAllowedOption(Word))
      continue;
    Diags.Report(diag::err_drv_unsupported_opt) << Word;
    Refused = true;
  }
  if (Refused)
    return false;

  static const char *const Standards[] = {"-cl-std=CL1.0", "-cl-std=CL1.1", "-cl-std=CL1.2",
                                          "-cl-std=CL2.0", "-cl-std=CL3.0"};
  const uint32_t Version = Options.CLVersion.value();
  const char *Standard = Version >= 300   ? Standards[4]
                         : Version >= 200 ? Standards[3]
                         : Version >= 120 ? Standards[2]
                         : Version >= 110 ? Standards[1]
                                          : Standards[0];
  const std::string TripleText = Triple.str();
  std::vector<std::string> Storage;
  Storage.reserve(Words.size());
  for (StringRef Word : Words)
    Storage.push_back(Word.str());
  SmallVector<const char *, 24> Args = {"-triple", TripleText.c_str(), "-x", "cl", Standard};
  for (const std::string &Word : Storage)
    Args.push_back(Word.c_str());
  Args.push_back("-fno-spell-checking");
  if (!CompilerInvocation::CreateFromArgs(CI.getInvocation(), Args, Diags) ||
      Diags.hasErrorOccurred())
    return false;

  // Nothing outside the compile's memory, whatever a word set.
  CI.getDependencyOutputOpts() = DependencyOutputOptions();
  CodeGenOptions &CodeGen = CI.getCodeGenOpts();
  CodeGen.PassPlugins.clear();
  CodeGen.OptRecordFile.clear();
  CodeGen.DebugPass.clear();
  CodeGen.LimitFloatPrecision.clear();
  FrontendOptions &Frontend = CI.getFrontendOpts();
  Frontend.LLVMArgs.clear();
  Frontend.Plugins.clear();
  Frontend.AddPluginActions.clear();
  HeaderSearchOptions &Search = CI.getHeaderSearchOpts();
  Search.UseBuiltinIncludes = false;
  Search.UseStandardSystemIncludes = false;
  Search.UseStandardCXXIncludes = false;
  Search.ResourceDir.clear();

  ProcessWarningOptions(Diags, CI.getDiagnosticOpts(), /*ReportDiags=*/false);
  // Our language options turn AltiVec on, and clang 14 then warns that its
  // handling of vector comparisons is deprecated in every clean OpenCL C
  // program that compares vectors. Set after the caller's -W words, so none
  // of them (-Weverything, -Werror) brings it back.
  Diags.setSeverityForGroup(diag::Flavor::WarningOrError, "deprecated-altivec-src-compat",
                            diag::Severity::Ignored);
  return true;
}

void OCLClangInstance::applyLanguageOptions(const OCLOptions &Options) {
  const unsigned Version = Options.CLVersion.value();
  LangOptions &Lang = CI.getLangOpts();
  Lang.OpenCL = 1;
  Lang.OpenCLVersion = Version;
  Lang.C99 = 1;
  Lang.Bool = 1;
  Lang.Digraphs = 1;
  Lang.HexFloats = 1;
  Lang.Trigraphs = 0;
  Lang.CXXOperatorNames = 0;
  Lang.GNUKeywords = 1;
  Lang.NoBuiltin = 1;
  Lang.AltiVec = 1;
  Lang.NativeHalfType = 1;
  Lang.setLaxVectorConversions(LangOptions::LaxVectorConversionKind::None);
  Lang.SinglePrecisionConstants = 1;
  Lang.setDefaultFPContractMode(LangOptions::FPM_Fast);
  Lang.Optimize = 1;
  Lang.Blocks = Version > 199;
  // Built-ins that our declaration text does not name come from clang's table.
  Lang.DeclareOpenCLBuiltins = 1;
  if (Options.FiniteMathNoNaNs)
    Lang.NoHonorNaNs = 1;
  if (Options.FiniteMathNoInfs)
    Lang.NoHonorInfs = 1;
  if (Options.UnsafeMath)
    Lang.UnsafeFPMath = 1;

  // Our pipeline optimises; clang runs no LLVM passes and marks nothing
  // optnone or noinline.
  CodeGenOptions &CodeGen = CI.getCodeGenOpts();
  CodeGen.DisableLLVMPasses = 1;
  CodeGen.OptimizationLevel = 2;
  CodeGen.setInlining(CodeGenOptions::NormalInlining);
  CodeGen.DisableO0ImplyOptNone = 1;
  CodeGen.EmitOpenCLArgMetadata = 1;
  if (Options.DebugLinesOnly)
    CodeGen.setDebugInfo(codegenoptions::DebugLineTablesOnly);
  else if (Options.Debug)
    CodeGen.setDebugInfo(codegenoptions::FullDebugInfo);
  else
    CodeGen.setDebugInfo(codegenoptions::NoDebugInfo);
  if (CodeGen.getDebugInfo() != codegenoptions::NoDebugInfo && CodeGen.DwarfVersion == 0)
    CodeGen.DwarfVersion = 4;
  CI.getFrontendOpts().ProgramAction = frontend::EmitLLVMOnly;
}

bool OCLClangInstance::setTarget(StringRef Triple, StringRef Extensions, StringRef Features,
                                 const OCLOptions &Options) {
  CI.getTargetOpts().Triple = Triple.str();
  TargetInfo *Target =
      createZYTTargetInfo(CI.getDiagnostics(), CI.getInvocation().TargetOpts, Options.FP64);
  if (!Target)
    return false;
  CI.setTarget(Target);

  PreprocessorOptions &PP = CI.getPreprocessorOpts();
  llvm::StringMap<bool> &Supported = Target->getSupportedOpenCLOpts();
  SmallVector<StringRef, 32> Words;
  splitWords(Extensions, Words);
  for (StringRef Word : Words) {
    bool Support = true;
    if (Word.consume_front("-"))
      Support = false;
    else
      Word.consume_front("+");
    if (Word == "all") {
      Target->supportAllOpenCLOpts(Support);
      continue;
    }
    Supported[Word] = Support;
    if (!Support)
      continue;
    PP.addMacroDef(Word);
    if (Word == "__opencl_c_integer_dot_product_input_4x8bit" ||
        Word == "__opencl_c_integer_dot_product_input_4x8bit_packed")
      PP.addMacroDef("cl_khr_integer_dot_product");
  }
  // clang 14 derives the generic address space and pipes from the supported
  // features, and takes the feature macros from them too.
  //
  // No extension is marked enabled. clang 14 keeps that mark in Sema, where
  // nothing a program can observe reads it for these words: the sub-group
  // and dot-product built-ins come from the table, which tests the macros
  // only, and the sub-group queries ask whether the extension is supported.
  Words.clear();
  splitWords(Features, Words);
  for (StringRef Word : Words) {
    Supported[Word] = true;
    PP.addMacroDef(Word);
  }

  // Our declaration text declares printf below OpenCL C 1.2 with clang's
  // variadic-functions extension switched on around it.
  Supported["__cl_clang_variadic_functions"] = true;

  Target->adjust(CI.getDiagnostics(), CI.getLangOpts());
  Target->adjustTargetOptions(CI.getCodeGenOpts(), CI.getTargetOpts());
  return Target->validateOpenCLTarget(CI.getLangOpts(), CI.getDiagnostics());
}

void OCLClangInstance::addFile(StringRef Name, StringRef Data) {
  if (Name.empty())
    return;
  FS->addFile(Name, 0, MemoryBuffer::getMemBufferCopy(Data, Name));
}

void OCLClangInstance::addStaticFile(StringRef Name, StringRef Data) {
  if (Name.empty())
    return;
  FS->addFile(Name, 0, MemoryBuffer::getMemBuffer(Data, Name, /*RequiresNullTerminator=*/false));
}

void OCLClangInstance::addSource(StringRef Data, StringRef Name) {
  addFile(Name, Data);
  CI.getFrontendOpts().Inputs.emplace_back(Name, InputKind(Language::OpenCL));
  CI.getCodeGenOpts().MainFileName = Name.str();
}

void OCLClangInstance::defineMacro(StringRef Name) { CI.getPreprocessorOpts().addMacroDef(Name); }

} // namespace ocl
} // namespace pxc
