//===- SpvCleanUpSteps.h - General clean-up steps ---------------*- C++ -*-===//
//
// Steps that bring a module into the translator's shape independently of
// buffers, interfaces and images. Each answers whether it changed the module.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

class SpvModule;

// Gives every entry point SignedZeroInfNanPreserve for 16, 32 and 64 bits
// when the request asks for it.
bool forceSignedZeroInfNanPreserve(SpvModule &Module);
// Deletes the instructions of non-semantic instruction sets.
bool removeNonSemanticInsts(SpvModule &Module);
// Names the push-constant block as the hardware's loader expects it.
bool renamePushConstant(SpvModule &Module);
// Names the tessellation-control invocation id for the control-point loop.
bool renameTessControlInvocationId(SpvModule &Module);
// Variables initialised with another variable's address get a store at the
// start instead.
bool rewriteVariableAdconInitialisers(SpvModule &Module);
// Outputs with an initialiser are also stored at the start.
bool rewriteOutputInitialisers(SpvModule &Module);
// OpCopyMemory becomes a load and a store.
bool rewriteCopyMemoryAsLoadStore(SpvModule &Module);
// Modf and Frexp become their struct-returning forms.
bool rewriteStructIntrinsics(SpvModule &Module);
// Marks the read-only small by-pointer parameters ByVal.
bool markByValParameters(SpvModule &Module);

} // namespace pxc
