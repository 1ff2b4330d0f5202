//===- FinishedBodyFilter.cpp - LLVM's passes skip finished bodies --------===//
#include "target/Pipeline/FinishedBodyFilter.h"

#include "target/Pipeline/PassTable.h"
#include "target/Utils/FinishedBodies.h"

#include "llvm/ADT/Any.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/LazyCallGraph.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/PassInstrumentation.h"

using namespace llvm;

namespace pxc {
namespace {

// The finished function a pass would run on, if any. A call-graph pass runs
// on a group of functions that call each other: the group counts as
// finished only when each of its functions is.
const Function *functionOf(const Any &IR) {
  if (any_isa<const Function *>(IR))
    return any_cast<const Function *>(IR);
  if (any_isa<const Loop *>(IR))
    return any_cast<const Loop *>(IR)->getHeader()->getParent();
  if (any_isa<const LazyCallGraph::SCC *>(IR)) {
    const LazyCallGraph::SCC &C = *any_cast<const LazyCallGraph::SCC *>(IR);
    if (C.size() != 0 &&
        all_of(C, [](const LazyCallGraph::Node &N) { return hasFinishedBody(N.getFunction()); }))
      return &C.begin()->getFunction();
  }
  return nullptr;
}

// What a finished body still gets: its stack slots promoted, the loop form
// the program's loop passes expect, and the program's own passes but the
// memory-access merging, which finds nothing to merge in the enqueue code.
bool runsOnFinishedBodies(StringRef PassID) {
  if (PassID == "PromotePass" || PassID == "LoopSimplifyPass" || PassID == "LCSSAPass")
    return true;
  const OwnPassInfo *Own = findOwnPassByClassName(PassID);
  return Own && StringRef(Own->Name) != "mem-opt";
}

} // namespace

void registerFinishedBodyFilter(PassInstrumentationCallbacks &PIC) {
  PIC.registerShouldRunOptionalPassCallback([](StringRef PassID, Any IR) {
    const Function *F = functionOf(IR);
    return !F || !hasFinishedBody(*F) || runsOnFinishedBodies(PassID);
  });
}

} // namespace pxc
