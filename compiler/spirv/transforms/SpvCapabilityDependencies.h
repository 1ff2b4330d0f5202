//===- SpvCapabilityDependencies.h - Built-ins that bring others ----------===//
//
// Some built-ins are computed from others, which must then exist too. Keys
// and values are BuiltIn values (SPIR-V's and the compiler's private ones),
// not capabilities: SpvModule::ensureBuiltIn follows the table, recursively,
// for every built-in it is asked for.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <map>

namespace pxc {

// Built-in -> the built-ins it needs, in table order.
using SpvCapabilityDependencyMap = std::map<uint32_t, llvm::SmallVector<uint32_t, 2>>;

// Built on the first call (the library builds it at load).
const SpvCapabilityDependencyMap &getSpvCapabilityDependencies();

// The built-ins BuiltIn needs directly; empty for most.
llvm::ArrayRef<uint32_t> getSpvCapabilityDependencies(uint32_t BuiltIn);

} // namespace pxc
