//===- AnchorCalls.h - Keep-alive calls of variables and values -----------===//
//
// A call of "VEM::AnchorPtr" (of a pointer) or "VEM::AnchorVal" (of a
// value) keeps what it uses in the module until the context set-up has
// looked at it; the set-up then removes the call. Every anchor call has a
// declaration of its own.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLIRBuilder.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace llvm {
class CallInst;
class Module;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class TranslatedSymbolInfo;

// A call of a new declaration of "VEM::AnchorVal" (ValueFlag) or
// "VEM::AnchorPtr" with Args; null when the declaration fails.
llvm::CallInst *emitAnchorCall(llvm::Module &M, GLSLIRBuilder &Builder,
                               llvm::ArrayRef<llvm::Type *> ArgumentTypes,
                               llvm::ArrayRef<llvm::Value *> Args, bool ValueFlag);
// The first user of V, in use-list order, that is an anchor call.
llvm::CallInst *findAnchorCall(llvm::Value *V);
// Erases the anchor call findAnchorCall finds; whether there was one.
bool removeAnchorCall(llvm::Value *V);
// removeAnchorCall on the global of built-in BuiltinId; false when the
// module has no such global.
bool removeBuiltinAnchor(llvm::Module &M, const TranslatedSymbolInfo &Info, uint32_t BuiltinId);

} // namespace pxc
