//===- SpvCapabilityDependencies.h - Capabilities that bring others -------===//
//
// Some SPIR-V capabilities need others declared with them. A transformation
// step that adds a capability to a module adds, recursively, the ones this
// table lists for it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <map>

namespace pxc {

// Capability -> the capabilities it brings in, in table order.
using SpvCapabilityDependencyMap = std::map<uint32_t, llvm::SmallVector<uint32_t, 2>>;

// Built on the first call (the library builds it at load).
const SpvCapabilityDependencyMap &getSpvCapabilityDependencies();

// The capabilities Capability brings in directly; empty for most.
llvm::ArrayRef<uint32_t> getSpvCapabilityDependencies(uint32_t Capability);

} // namespace pxc
