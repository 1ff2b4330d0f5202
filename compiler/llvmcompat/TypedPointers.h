//===- TypedPointers.h - Element types of typed pointers ------------------===//
//
// The compiler works on typed pointers (LLVM 14's default; opaque pointers
// are never enabled on a context of ours). This is the one place that asks a
// pointer type for its element type.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/DerivedTypes.h"

namespace pxc {

// The element type of a typed pointer, or null for an opaque pointer or a
// type that is no pointer.
inline llvm::Type *getPointerElementType(llvm::Type *T) {
  auto *PT = llvm::dyn_cast_or_null<llvm::PointerType>(T);
  if (!PT || PT->isOpaque())
    return nullptr;
  return PT->getNonOpaquePointerElementType();
}

// The address space of a pointer, or of the element of a vector of pointers;
// 0 for anything else.
inline unsigned getPointerAddressSpace(llvm::Type *T) {
  if (auto *VT = llvm::dyn_cast<llvm::VectorType>(T))
    T = VT->getElementType();
  if (auto *PT = llvm::dyn_cast<llvm::PointerType>(T))
    return PT->getAddressSpace();
  return 0;
}

} // namespace pxc
