//===- PipelineSetup.cpp - Pass builder and analysis managers of a run ----===//
#include "target/Pipeline/PipelineSetup.h"

#include "target/Analysis/PXAliasAnalysis.h"
#include "target/Pipeline/AnalysisRegistration.h"
#include "target/Pipeline/FinishedBodyFilter.h"
#include "target/Pipeline/PassTable.h"
#include "target/ZYTTargetMachine.h"

using namespace llvm;

namespace pxc {

static PassInstrumentationCallbacks &chooseCallbacks(PassInstrumentationCallbacks &Own,
                                                     const PipelineSetupOptions &Options) {
  return Options.Instrumentation ? *Options.Instrumentation : Own;
}

PipelineSetup::PipelineSetup(ZYTTargetMachine &TM, PipelineSetupOptions GivenOptions)
    : TM(TM), Options(std::move(GivenOptions)),
      PrecisionKeeper([](StringRef Pass) { return findOwnPassByClassName(Pass) == nullptr; }),
      PB(&TM, PipelineTuningOptions(), None, &chooseCallbacks(OwnCallbacks, Options)) {
  initPipelineOptions();
  PassInstrumentationCallbacks &PIC = chooseCallbacks(OwnCallbacks, Options);
  registerFinishedBodyFilter(PIC);
  if (Options.VerifyEach) {
    Standard = std::make_unique<StandardInstrumentations>(/*DebugLogging=*/false,
                                                          /*VerifyEach=*/true);
    Standard->registerCallbacks(PIC);
  }
  if (Options.KeepMediumPrecision)
    PrecisionKeeper.registerCallbacks(PIC);
  if (Options.DebugLogging) {
    // The pass managers' log goes to LLVM's debug stream.
    PrintPassOptions Print;
    Print.Indent = true;
    PassPrinter = std::make_unique<PrintPassInstrumentation>(true, Print);
    PassPrinter->registerCallbacks(PIC);
  }

  PB.registerParseAACallback([](StringRef Name, AAManager &AA) {
    if (Name != "px-aa")
      return false;
    AA.registerFunctionAnalysis<PXAliasAnalysis>();
    return true;
  });
  registerOwnPassParsers(PB, TM);
  // Only instrumentation reads the names of classes, and a compile's own
  // callbacks read none: it is spared filling the map each time.
  if (Options.Instrumentation || Options.VerifyEach || Options.DebugLogging)
    registerOwnPassClassNames(PIC);
  // The whole pipelines; their passes join the list one by one, as if they
  // had been listed there.
  PB.registerPipelineParsingCallback(
      [this](StringRef Name, ModulePassManager &MPM, ArrayRef<PassBuilder::PipelineElement> Inner) {
        if (!Inner.empty())
          return false;
        if (Name == "graphics-pipeline" && ParsingFor) {
          MPM.addPass(buildGraphicsPipeline(this->TM, *ParsingFor, Options.GraphicsFeatures,
                                            nullptr, Options.GraphicsWriter));
          return true;
        }
        if (Name == "opencl-pipeline" || Name == "opencl-pipeline<no-writer>") {
          MPM.addPass(buildOpenCLPipeline(this->TM, nullptr, /*CallerBuiltinFlag=*/false,
                                          /*AddWriter=*/Name == "opencl-pipeline"));
          return true;
        }
        return false;
      });

  if (Options.RegisterFirst)
    Options.RegisterFirst(PB, MAM, FAM);
  registerAnalyses(TM, MAM, FAM);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
}

PipelineSetup::~PipelineSetup() = default;

Error PipelineSetup::parsePipeline(ModulePassManager &MPM, StringRef Text, const Module &M) {
  ParsingFor = &M;
  Error Err = PB.parsePassPipeline(MPM, Text);
  ParsingFor = nullptr;
  return Err;
}

} // namespace pxc
