//===- FinishedBodyFilter.h - LLVM's passes skip finished bodies ----------===//
//
// Registers the pass-manager callback that keeps LLVM's optional passes off
// functions marked as finished (target/Utils/FinishedBodies.h), off their
// loops and off call-graph groups of finished functions only (no attribute
// inference, argument promotion or inlining there; finished bodies call
// only runtime functions and other finished bodies). The program's own
// passes still run there (but the memory-access merging), as do the
// promotion of stack slots and the loop canonicalisation the loop passes
// rely on.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class PassInstrumentationCallbacks;
} // namespace llvm

namespace pxc {

void registerFinishedBodyFilter(llvm::PassInstrumentationCallbacks &PIC);

} // namespace pxc
