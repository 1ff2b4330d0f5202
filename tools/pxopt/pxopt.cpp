//===- pxopt.cpp - Run the compiler's passes on an LLVM IR file ----------===//
//
// Our counterpart of opt: stock opt-14 rejects the "zyt64" triple. pxopt
// reads a .ll file, creates the zyt target machine with the options given on
// the command line, runs a new-pass-manager pipeline of our passes and
// LLVM's (verifying the module after every pass) and prints the module or
// the printers' results. Any pass of the program's own runs by its name in
// the pass table (target/Pipeline/PassTable.def); graphics-pipeline and opencl-pipeline in the list
// stand for the whole pipelines as a compile builds them. --demo prints the targets, their data
// layouts and the cost model's answers for the input instead.
//
// builtins-writer<fast-math=N;relaxed-precision;non-uniform-work-groups;generator-option> runs
// the built-in lowering with those settings (any subset; the rest 0); with
// -print-pending-builtins pxopt then lists the built-ins that such passes left declared because
// their handler has not landed yet. -dump-builtin-registry prints the registry and exits.
//
// The target machine writes into a fresh ComputeProgram, as a road's would: PXWriterPass
// (px-writer, or the last pass of either pipeline) fills it, and -polyvex-listing prints its
// listing (tools/polyvex_listing) after the pipeline, structural problems included;
// -check-program-data compares the program-scope data with the module's data layout
// (ProgramDataCheck.h) and exits 1 on a difference. A compile error prints its message, and pxopt
// exits 1; so does a kernel the writer leaves unwritten (after the listing), with the writer's
// reason. --print-passes lists the names -passes= takes.
//
//===----------------------------------------------------------------------===//
#include "PassList.h"
#include "ProgramDataCheck.h"
#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/core/BuiltinsWriterPass.h"
#include "compute_program.h"
#include "glsl/codegen/GLSLModuleDriver.h"
#include "llvmcompat/CompileErrors.h"
#include "polyvex_listing/PolyvexListing.h"
#include "polyvex_listing/WrittenProgram.h"
#include "target/Analysis/APIKind.h"
#include "target/Pipeline/PipelineSetup.h"
#include "target/ZYTDataLayouts.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>

using namespace llvm;
using namespace pxc;

// Maps command-line flags onto a target machine and a pass pipeline and takes one module through
// both. main() answers the listing flags first, then parses and verifies the input, builds the
// machine with makeMachine(), hangs the output program and the list of unwritten kernels on it,
// and calls runPassList(). Reports follow in a fixed order: compile errors, warnings, unwritten
// kernels, verification, module, listing and data check. The option objects are globals the
// helpers read directly, so their values count only after ParseCommandLineOptions().
static cl::OptionCategory PxoptCategory("pxopt options");

static cl::opt<std::string> InputFile(cl::Positional, cl::desc("<input .ll>"), cl::init("-"),
                                      cl::cat(PxoptCategory));
// Names the file for the module that -S prints; the listing and the pending built-ins go to
// standard output whatever is given here.
static cl::opt<std::string> OutputFile("o", cl::desc("Output file"), cl::init("-"),
                                       cl::cat(PxoptCategory));
static cl::opt<std::string> Passes("passes", cl::desc("Pipeline of passes to run"),
                                   cl::cat(PxoptCategory));
static cl::opt<bool> PrintModule("S", cl::desc("Print the module after the pipeline"),
                                 cl::cat(PxoptCategory));
static cl::opt<bool> Demo("demo", cl::desc("Print the targets, data layouts and costs"),
                          cl::cat(PxoptCategory));
// A module whose triple is zyt or zyt64 keeps its own, and this value is then ignored.
static cl::opt<std::string> TripleName("mtriple",
                                       cl::desc("Target triple when the module has no zyt one"),
                                       cl::init("zyt64"), cl::cat(PxoptCategory));
static cl::opt<std::string> Features("features", cl::desc("Target feature string (VK, CL)"),
                                     cl::init("CL"), cl::cat(PxoptCategory));
static cl::opt<std::string> AAPipeline("aa-pipeline",
                                       cl::desc("Alias analyses instead of the program's stack "
                                                "(LLVM's names, and px-aa)"),
                                       cl::cat(PxoptCategory));
static cl::opt<unsigned> GraphicsFeatures("graphics-features",
                                          cl::desc("Feature word of graphics-pipeline"),
                                          cl::init(0), cl::cat(PxoptCategory));
static cl::opt<bool> AddWriter("add-writer", cl::desc("graphics-pipeline ends in the writer"),
                               cl::cat(PxoptCategory));
static cl::opt<bool> PipelineDebugLogging("pipeline-debug-logging", cl::desc("Log the passes run"),
                                          cl::cat(PxoptCategory));
// Turns off the checks between passes; main() still verifies the module before and after the
// pipeline.
static cl::opt<bool> NoVerifyEach("no-verify-each",
                                  cl::desc("Do not run the verifier after every pass"),
                                  cl::cat(PxoptCategory));
static cl::opt<bool> KeepMediumPrecision(
    "keep-medium-precision",
    cl::desc("Follow the mediumPrecision mark through LLVM's passes, as a compile does "
             "(-keep-medium-precision=false shows what stock LLVM keeps)"),
    cl::init(true), cl::cat(PxoptCategory));
static cl::opt<bool>
    PrintPrecisionStats("print-precision-stats",
                        cl::desc("Print what the mediumPrecision keeper did, and the marks "
                                 "each pass lost where it could not follow them"),
                        cl::cat(PxoptCategory));
static cl::opt<bool>
    PrintPendingBuiltins("print-pending-builtins",
                         cl::desc("List the built-ins builtins-writer<...> found pending"),
                         cl::cat(PxoptCategory));
static cl::opt<bool> PolyvexListing("polyvex-listing",
                                    cl::desc("Print the listing of the written program"),
                                    cl::cat(PxoptCategory));
static cl::opt<bool> VerboseListing("verbose-listing",
                                    cl::desc("-polyvex-listing lists long tables whole"),
                                    cl::cat(PxoptCategory));
static cl::opt<bool> PrintPasses("print-passes",
                                 cl::desc("List the passes, printers and pipelines -passes= takes "
                                          "(also -passes=help)"),
                                 cl::cat(PxoptCategory));
static cl::opt<bool>
    CheckProgramData("check-program-data",
                     cl::desc("Check the written program-scope data against the data layout"),
                     cl::cat(PxoptCategory));
static cl::opt<bool> DumpBuiltinRegistry("dump-builtin-registry",
                                         cl::desc("Print the built-in handler registry and exit"),
                                         cl::cat(PxoptCategory));

// ZYTCompileOptions and target options.
static cl::opt<bool>
    SizeAwareCosts("size-aware-costs",
                   cl::desc("Cost model: count GEP indices, loop branches and 32-bit words"),
                   cl::cat(PxoptCategory));
static cl::opt<bool> UnsafeFPMath("unsafe-fp-math",
                                  cl::desc("Target option: allow unsafe floating-point math"),
                                  cl::cat(PxoptCategory));
static cl::opt<bool> NoInfsFPMath("no-infs-fp-math",
                                  cl::desc("Target option: assume no infinities"),
                                  cl::cat(PxoptCategory));
static cl::opt<bool> NoNaNsFPMath("no-nans-fp-math", cl::desc("Target option: assume no NaNs"),
                                  cl::cat(PxoptCategory));
static cl::opt<bool>
    DisableOptimisations("disable-optimisations",
                         cl::desc("Compile option: optimisation off (-cl-opt-disable)"),
                         cl::cat(PxoptCategory));
static cl::opt<bool> CoefficientOptimisation(
    "coefficient-optimisation",
    cl::desc("Compile option: the optimising OpenCL pipeline runs coeff-opt"),
    cl::cat(PxoptCategory));
static cl::opt<bool>
    CoefficientUpdate("coefficient-update",
                      cl::desc("Compile option: the hardware supplies the work-group ids"),
                      cl::cat(PxoptCategory));
static cl::opt<bool>
    EmitDebugInfo("emit-debug-info",
                  cl::desc("Compile option: the writer converts the debug information"),
                  cl::cat(PxoptCategory));
static cl::opt<bool> ForceFragmentMediumPrecision(
    "force-fragment-medium-precision",
    cl::desc("Compile option: fragment shaders run force-medium-precision"),
    cl::cat(PxoptCategory));
static cl::opt<bool>
    FilterEmulation("filter-emulation",
                    cl::desc("Compile option: graphics-pipeline may emulate texture filtering"),
                    cl::cat(PxoptCategory));
static cl::opt<bool>
    EmulateDoublePrecision("emulate-double-precision",
                           cl::desc("Compile option: opencl-pipeline runs double-support"),
                           cl::cat(PxoptCategory));
static cl::opt<bool>
    NonUniformWorkGroups("non-uniform-work-groups",
                         cl::desc("Compile option: work-groups may be non-uniform (OpenCL 2.0)"),
                         cl::cat(PxoptCategory));
// The default is copied into the compile options even when the flag is absent, so 500 applies to
// each machine made here.
static cl::opt<unsigned> UnrollThreshold("zyt-unroll-threshold",
                                         cl::desc("Compile option: full unroll threshold"),
                                         cl::init(500), cl::cat(PxoptCategory));
static cl::opt<unsigned>
    PartialUnrollThreshold("zyt-partial-unroll-threshold",
                           cl::desc("Compile option: partial unroll threshold"), cl::init(350),
                           cl::cat(PxoptCategory));
// LLVM registers an -inline-threshold of its own, and a second option with that name would abort
// at start-up.
static cl::opt<unsigned> InlineThreshold("inline-threshold-zyt",
                                         cl::desc("Compile option: inlining threshold"),
                                         cl::init(45), cl::cat(PxoptCategory));

static TargetOptions targetOptionsFromCommandLine() {
  TargetOptions Options;
  Options.UnsafeFPMath = UnsafeFPMath;
  Options.NoInfsFPMath = NoInfsFPMath;
  Options.NoNaNsFPMath = NoNaNsFPMath;
  return Options;
}

// Overwrites each listed field, so an absent flag writes its default. It needs the triple as well
// as the flags, because the pointer width comes from there.
static void applyCompileOptions(ZYTCompileOptions &O, StringRef Triple) {
  O.disableOptimisations = DisableOptimisations;
  O.coefficientOptimisation = CoefficientOptimisation;
  O.coefficientUpdate = CoefficientUpdate;
  O.emitDebugInfo = EmitDebugInfo;
  // The later data check follows this too: zyt gives 4-byte pointer slots in checkProgramData(),
  // and any other triple gives 8.
  O.pointers32 = Triple == "zyt";
  O.forceFragmentMediumPrecision = ForceFragmentMediumPrecision;
  O.filterEmulation = FilterEmulation;
  O.emulateDoublePrecision = EmulateDoublePrecision;
  O.nonUniformWorkGroups = NonUniformWorkGroups;
  O.sizeAwareCosts = SizeAwareCosts;
  O.unrollThreshold = UnrollThreshold;
  O.partialUnrollThreshold = PartialUnrollThreshold;
  O.inlineThreshold = InlineThreshold;
}

// Returns null after printing the reason, so callers just return 1. The compile options go in once
// the machine exists, since they are reached through it.
static std::unique_ptr<ZYTTargetMachine> makeMachine(StringRef Triple, StringRef FS) {
  std::string Error;
  std::unique_ptr<ZYTTargetMachine> TM =
      createZYTTargetMachineFor(Triple, FS, targetOptionsFromCommandLine(), Error);
  if (!TM) {
    errs() << "pxopt: " << Error << "\n";
    return nullptr;
  }
  applyCompileOptions(TM->getCompileOptions(), Triple);
  return TM;
}

static void printCosts(raw_ostream &OS, Module &M, ZYTTargetMachine &TM) {
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    TargetTransformInfo TTI = TM.getTargetTransformInfo(F);
    OS << "  function " << F.getName() << "\n";
    for (Instruction &I : instructions(F)) {
      SmallVector<const Value *, 4> Operands(I.operand_values());
      InstructionCost Cost = TTI.getUserCost(&I, Operands, TargetTransformInfo::TCK_SizeAndLatency);
      // An invalid cost has no value to read, so it prints as -1.
      OS << "    cost " << (Cost.isValid() ? *Cost.getValue() : -1)
         << (TTI.isSourceOfDivergence(&I) ? "  divergent" : "") << "\t" << I << "\n";
    }
  }
}

static int runDemo(Module &M) {
  raw_ostream &OS = outs();
  // The registry loop below sees just the targets registered so far, so this comes first.
  registerZYTTargets();
  OS << "Targets:\n";
  for (const Target &T : TargetRegistry::targets()) {
    // Target objects are singletons, so comparing addresses picks out these two among whatever
    // other targets are linked in and registered.
    if (&T != &getTheZYTTarget() && &T != &getTheZYT64Target())
      continue;
    OS << "  " << T.getName() << " (" << T.getShortDescription() << "), back end \""
       << T.getBackendName() << "\"\n";
  }
  // The layout is asked for by triple and feature string, so zyt64 appears twice, once for VK and
  // once for CL; the input module plays no part in this section.
  struct Case {
    const char *Triple, *Features, *What;
  } Cases[] = {{"zyt64", "VK", "graphics"}, {"zyt64", "CL", "64-bit"}, {"zyt", "CL", "32-bit"}};
  OS << "Data layouts:\n";
  for (const Case &C : Cases) {
    std::unique_ptr<ZYTTargetMachine> TM = makeMachine(C.Triple, C.Features);
    if (!TM)
      return 1;
    OS << "  " << C.What << " (" << C.Triple << ", \"" << C.Features
       << "\"): " << TM->createDataLayout().getStringRepresentation() << "\n";
  }
  // Prices the same module twice on fresh zyt64 machines with CL, whatever its own triple or
  // -features say, so the two tables can be compared.
  for (bool SizeAware : {false, true}) {
    std::unique_ptr<ZYTTargetMachine> TM = makeMachine("zyt64", "CL");
    if (!TM)
      return 1;
    // Replaces what makeMachine() took from -size-aware-costs; otherwise both rounds would use the
    // same setting.
    TM->getCompileOptions().sizeAwareCosts = SizeAware;
    OS << "Costs of " << M.getModuleIdentifier() << (SizeAware ? " with" : " without")
       << " size-aware costs:\n";
    printCosts(OS, M, *TM);
  }
  return 0;
}

// The builtins-writer<...> passes of the list and what they found pending.
struct BuiltinsWriterRuns {
  // Tells a list without such a pass from passes that found nothing pending. PassBuilder may also
  // try a callback on a scratch manager to classify a name, so read it as zero or not zero.
  unsigned Passes = 0;
  // The passes are given a pointer to this vector, so the object must outlive the pass manager's
  // run.
  std::vector<PendingBuiltin> Pending;
};

// builtins-writer with settings; the bare name is the pass table's.
static void registerBuiltinsWriterWithSettings(PassBuilder &PB, BuiltinsWriterRuns &Runs) {
  // A callback returning false declines the name and leaves it to other parsers, which is how the
  // bare builtins-writer reaches the pass table.
  PB.registerPipelineParsingCallback(
      [&Runs](StringRef Name, ModulePassManager &MPM, ArrayRef<PassBuilder::PipelineElement>) {
        // A copy, because the consume calls trim it: builtins-writer<fast-math=1> leaves
        // fast-math=1 for the settings parser.
        StringRef Params = Name;
        if (!Params.consume_front("builtins-writer<") || !Params.consume_back(">"))
          return false;
        Expected<BuiltinsWriterOptions> Settings = parseBuiltinsWriterOptions(Params);
        if (!Settings) {
          // The callback can answer only yes or no, so the detailed reason is printed here.
          // toString() also consumes the Error, which in builds with checks aborts when destroyed
          // unhandled.
          errs() << "pxopt: " << toString(Settings.takeError()) << "\n";
          return false;
        }
        BuiltinsWriterPass Pass(*Settings);
        Pass.setPendingSink(&Runs.Pending);
        MPM.addPass(std::move(Pass));
        ++Runs.Passes;
        return true;
      });
}

static void printPendingBuiltins(raw_ostream &OS, ArrayRef<PendingBuiltin> Pending) {
  for (const PendingBuiltin &P : Pending) {
    const BuiltinHandlerInfo &Handler = getBuiltinHandlerInfo(P.Handler);
    OS << "pending " << P.FunctionName << ": " << P.GroupName << "[" << P.Position << "] \""
       << P.EntryName << "\" " << Handler.Name << " " << Handler.Owner << "\n";
  }
}

// The keeper's counts, and the floating-point instructions that carry the
// mark after the run.
static void printPrecisionStats(raw_ostream &OS, const Module &M,
                                const MediumPrecisionKeeper &Keeper) {
  unsigned Kind = M.getContext().getMDKindID("mediumPrecision");
  unsigned Marked = 0, FloatingPoint = 0;
  for (const Function &F : M)
    for (const BasicBlock &BB : F)
      for (const Instruction &I : BB)
        if (I.getType()->isFPOrFPVectorTy() || isa<FCmpInst>(I)) {
          // Chosen by result type, with fcmp added because it yields i1. A float store or an
          // fptosi is therefore outside the total, marked or not.
          ++FloatingPoint;
          Marked += I.getMetadata(Kind) != nullptr;
        }
  OS << "mediumPrecision: " << Marked << " of " << FloatingPoint
     << " floating-point instructions marked; " << Keeper.marksAdded() << " marks added, "
     << Keeper.marksRemoved() << " removed\n";
  for (const auto &[Pass, Count] : Keeper.lostMarksByPass())
    OS << "mediumPrecision: " << Count << " lost in " << Pass << "\n";
}

// Runs the -passes list through a PipelineSetup, as a compile would: LLVM's
// passes, the program's passes and printers by their names in the pass
// table and the whole pipelines, with the program's analyses registered
// ahead of LLVM's.
static int runPassList(Module &M, ZYTTargetMachine &TM) {
  PipelineSetupOptions Options;
  Options.VerifyEach = !NoVerifyEach;
  Options.DebugLogging = PipelineDebugLogging;
  Options.KeepMediumPrecision = KeepMediumPrecision;
  Options.GraphicsFeatures = GraphicsFeatures;
  Options.GraphicsWriter = AddWriter;
  // AAError and Runs are declared ahead of Setup, as the hook and the passes refer to them and
  // locals are destroyed in reverse order.
  std::string AAError;
  BuiltinsWriterRuns Runs;
  Options.RegisterFirst = [&AAError, &Runs](PassBuilder &PB, ModuleAnalysisManager &,
                                            FunctionAnalysisManager &FAM) {
    // Placed ahead of the early return, so the parameterised pass parses without -aa-pipeline too.
    registerBuiltinsWriterWithSettings(PB, Runs);
    if (AAPipeline.empty())
      return;
    AAManager AA;
    if (Error Err = PB.parseAAPipeline(AA, AAPipeline)) {
      AAError = toString(std::move(Err));
      return;
    }
    // registerPass() calls the builder at once, so the reference to the local AA is good for that
    // call. It keeps the first registration for an analysis, so this manager takes precedence over
    // one registered later.
    FAM.registerPass([&AA] { return std::move(AA); });
  };
  PipelineSetup Setup(TM, std::move(Options));
  // The hook cannot return an error, so it leaves the text in AAError; testing it here relies on
  // the hook having run while Setup was built.
  if (!AAError.empty()) {
    errs() << "pxopt: " << AAError << "\n";
    return 1;
  }

  ModulePassManager MPM;
  // An empty list still goes on to run an empty manager, so -S alone prints the module and the
  // checks in main() apply.
  if (!Passes.empty()) {
    if (Error Err = Setup.parsePipeline(MPM, Passes, M)) {
      errs() << "pxopt: " << toString(std::move(Err)) << "\n";
      return 1;
    }
  }
  // Counting happens during the run, so it has to be switched on beforehand.
  if (PrintPrecisionStats)
    Setup.precisionKeeper().setCountLostMarks(true);
  Setup.run(MPM, M);
  // Goes to standard error, so it does not mix with a module or listing on standard output.
  if (PrintPrecisionStats)
    printPrecisionStats(errs(), M, Setup.precisionKeeper());
  if (PrintPendingBuiltins && !Runs.Passes)
    errs() << "pxopt: -print-pending-builtins lists what builtins-writer<...> meets, and the "
              "pass list has none (the bare name and the pipelines keep theirs)\n";
  if (PrintPendingBuiltins)
    printPendingBuiltins(outs(), Runs.Pending);
  return 0;
}

int main(int argc, char **argv) {
  InitLLVM X(argc, argv);
  cl::HideUnrelatedOptions(PxoptCategory);
  cl::ParseCommandLineOptions(argc, argv, "pxopt: run the compiler's passes on LLVM IR\n");
  // As the library's start-up does: the process holds the GLSL generator.
  registerGLSLCodeGenerator();
  // This and the next exit come before any input is opened; the default input is standard input,
  // so a later test would wait for it.
  if (DumpBuiltinRegistry) {
    getBuiltinHandlerRegistry().print(outs());
    return 0;
  }
  if (PrintPasses || Passes == "help") {
    tool::printPassNames(outs());
    return 0;
  }

  // The module's types and constants live in the context, so it is declared first and destroyed
  // last.
  LLVMContext Context;
  CompileErrorChannel Errors(Context);
  SMDiagnostic Diag;
  std::unique_ptr<Module> M = parseIRFile(InputFile, Diag, Context);
  if (!M) {
    Diag.print(argv[0], errs());
    return 1;
  }
  // verifyModule() returns true for a broken module. Passes assume valid IR, so this stops before
  // any of them runs.
  if (verifyModule(*M, &errs())) {
    errs() << "pxopt: input module is broken\n";
    return 1;
  }
  // -demo ends here, so -passes, -S and the writer options have no effect with it.
  if (Demo)
    return runDemo(*M);

  // A module marked zyt runs as zyt even with -mtriple=zyt64; one marked otherwise, or not at all,
  // takes the option. The module's triple string is not rewritten here.
  StringRef ModuleTriple = M->getTargetTriple();
  std::string Triple = (ModuleTriple == "zyt" || ModuleTriple == "zyt64") ? ModuleTriple.str()
                                                                          : TripleName.getValue();
  std::unique_ptr<ZYTTargetMachine> TM = makeMachine(Triple, Features);
  if (!TM)
    return 1;
  // A layout already in the module stays, even if it differs from the machine's; the data check
  // later reads the module's.
  if (M->getDataLayoutStr().empty())
    M->setDataLayout(TM->createDataLayout());

  listing::OwnedProgram Output;
  ComputeProgram &Program = Output.Program;
  // The machine gets raw pointers to Program and Unwritten, so both must be set before the
  // pipeline starts and stay alive until it has run.
  TM->outputProgram = &Program;
  std::vector<std::string> Unwritten;
  TM->unwrittenKernelLines = &Unwritten;

  if (int RC = runPassList(*M, *TM))
    return RC;

  // Stops before the module and listing are printed, so a failed compile leaves neither.
  if (Errors.hasErrors()) {
    errs() << Errors.text();
    return 1;
  }
  for (const std::string &W : Errors.warnings())
    errs() << "warning: " << W << "\n";
  // A kernel the writer refused is a failed compile, as on a road.
  // (A limitation's line says "error: " itself.)
  for (const std::string &Line : Unwritten)
    errs() << (StringRef(Line).startswith("error: ") ? "" : "error: ") << Line << "\n";
  // Needed even though passes are verified one by one, since -no-verify-each turns that off.
  if (verifyModule(*M, &errs())) {
    errs() << "pxopt: the pipeline left a broken module\n";
    return 1;
  }

  if (PrintModule) {
    std::error_code EC;
    // ToolOutputFile deletes its file on destruction unless keep() is called, so a run that ends
    // before that leaves no partial output. An -o of "-" writes to standard output.
    ToolOutputFile Out(OutputFile, EC, sys::fs::OF_None);
    if (EC) {
      errs() << "pxopt: " << EC.message() << "\n";
      return 1;
    }
    M->print(Out.os(), nullptr);
    Out.keep();
  }
  if (PolyvexListing) {
    // The kind is read from the module as the pipeline left it; anything but API_OpenCL is listed
    // as graphics.
    listing::RecordFlavour Flavour = getAPIKind(*M) == API_OpenCL
                                         ? listing::RecordFlavour::OpenCL
                                         : listing::RecordFlavour::Graphics;
    outs() << listing::listProgram(Program, Flavour, VerboseListing);
  }
  // Tested this late so that the module and listing can still be seen, yet ahead of the data
  // check, which would otherwise compare the data of a failed compile.
  if (!Unwritten.empty())
    return 1;
  if (CheckProgramData) {
    std::vector<std::string> Problems =
        checkProgramData(*M, Program, TM->getCompileOptions().pointers32);
    for (const std::string &Problem : Problems)
      errs() << "pxopt: program data: " << Problem << "\n";
    if (!Problems.empty())
      return 1;
    // A program without global data also passes and reports zeros.
    outs() << "program data matches the data layout: " << Program.globalCount << " globals, "
           << Program.globalDataSize << " bytes, " << Program.relocationCount << " relocations\n";
  }
  return 0;
}
