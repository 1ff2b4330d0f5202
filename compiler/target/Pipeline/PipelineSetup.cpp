//===- PipelineSetup.cpp - Pass builder and analysis managers of a build --===//
#include "target/Pipeline/PipelineSetup.h"

#include "target/Pipeline/AnalysisRegistration.h"
#include "target/Pipeline/PassTable.h"
#include "target/Pipeline/Pipelines.h"
#include "target/ZYTTargetMachine.h"

using namespace llvm;

namespace pxc {

static PassInstrumentationCallbacks *
chooseCallbacks(PassInstrumentationCallbacks &Own, PassInstrumentationCallbacks *Given) {
  return Given ? Given : &Own;
}

PipelineSetup::PipelineSetup(ZYTTargetMachine &TM, bool DebugLogging,
                             PassInstrumentationCallbacks *Instrumentation)
    : PrecisionKeeper([](StringRef Pass) { return findOwnPass(Pass) == nullptr; }),
      PB(&TM, PipelineTuningOptions(), None, chooseCallbacks(OwnCallbacks, Instrumentation)) {
  initPipelineOptions();
  PrecisionKeeper.registerCallbacks(*chooseCallbacks(OwnCallbacks, Instrumentation));
  if (DebugLogging) {
    // The pass managers' log goes to LLVM's debug stream.
    PrintPassOptions Options;
    Options.Indent = true;
    PassPrinter = std::make_unique<PrintPassInstrumentation>(true, Options);
    PassPrinter->registerCallbacks(*chooseCallbacks(OwnCallbacks, Instrumentation));
  }
  registerAnalyses(TM, MAM, FAM);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
}

} // namespace pxc
