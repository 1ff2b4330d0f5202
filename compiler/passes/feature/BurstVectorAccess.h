//===- BurstVectorAccess.h - Burst variants of vloadn and vstoren ---------===//
//
// A vloadn or vstoren call at offset 0 reads or writes from the start of
// its pointer; its burst variant ("vload_burst..."/"vstore_burst...", whose
// body the built-in lowering writes later) moves the data in whole words.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class CallInst;
} // namespace llvm

namespace pxc {

// Redirects Call to its burst variant when its offset argument (argument 0
// of vloadn(offset, p), argument 1 of vstoren(data, offset, p)) is the
// integer constant 0. True when the call was redirected.
bool rewriteVectorAccessAtZeroOffset(llvm::CallInst *Call, bool IsLoad);

// Points Call at the declaration of its callee's burst variant (declared on
// first use, shared by later calls); the arguments stay and the old
// declaration stays in the module. False for an indirect call, or when the
// variant's name is already taken by a function of another type.
bool redirectToBurstVariant(llvm::CallInst *Call);

} // namespace pxc
