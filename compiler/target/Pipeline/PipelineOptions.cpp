//===- PipelineOptions.cpp - Process-wide LLVM options of the pipelines ---===//
//
// LLVM keeps these options in globals shared by every compile and every
// other LLVM user of the host process. Writing them per pipeline build would
// race with compiles on other threads, so the values that never change are
// written once; per-compile unrolling thresholds reach LoopUnrollPass through
// the target's unrolling preferences instead.
//
//===----------------------------------------------------------------------===//
#include "target/Pipeline/Pipelines.h"

#include "target/ZYTCompileOptions.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/Support/CommandLine.h"

#include <mutex>

using namespace llvm;

namespace pxc {

namespace {

// All three options are cl::opt<unsigned> in LLVM 14.
void setUnsignedOption(StringRef Name, unsigned Value) {
  StringMap<cl::Option *> &Options = cl::getRegisteredOptions();
  auto It = Options.find(Name);
  if (It == Options.end() || It->second->getNumOccurrences() > 0)
    return;
  static_cast<cl::opt<unsigned> *>(It->second)->setValue(Value);
}

} // namespace

void initPipelineOptions() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    // Fold only tiny two-entry phis into selects: branches are cheap on the
    // core and selects cost both sides.
    setUnsignedOption("two-entry-phi-node-folding-threshold", 2);
    // Walk further before MemorySSA gives up on a clobber.
    setUnsignedOption("memssa-check-limit", 1000);
    // Loops with an unroll pragma may grow no further than the default
    // partial-unroll threshold of an OpenCL compile.
    setUnsignedOption("pragma-unroll-threshold", ZYTCompileOptions().partialUnrollThreshold);
  });
}

} // namespace pxc
