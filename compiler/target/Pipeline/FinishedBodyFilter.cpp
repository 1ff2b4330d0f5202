//===- FinishedBodyFilter.cpp - LLVM's passes skip finished bodies --------===//
#include "target/Pipeline/FinishedBodyFilter.h"

#include "target/Pipeline/PassTable.h"
#include "target/Utils/FinishedBodies.h"

#include "llvm/ADT/Any.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/PassInstrumentation.h"

using namespace llvm;

namespace pxc {
namespace {

const Function *functionOf(const Any &IR) {
  if (any_isa<const Function *>(IR))
    return any_cast<const Function *>(IR);
  if (any_isa<const Loop *>(IR))
    return any_cast<const Loop *>(IR)->getHeader()->getParent();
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
