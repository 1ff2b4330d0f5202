//===- WorkGroupSizeQueries.h - Queries bounded by the required size ------===//
//
// A kernel's required work-group size bounds the local ids its code sees and
// fixes the enqueued local size: the queries get "range" metadata or become
// constants. Code reached from several kernels takes what all of them allow.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {
class Instruction;
class Module;
} // namespace llvm

namespace pxc {

class APIInfo;
class CallGraphInfo;

// Attaches "range" [Low, High) of I's integer type, replacing an earlier one.
void setRangeMetadata(llvm::Instruction *I, uint64_t Low, uint64_t High);

// Both answer whether M has a function named Name with at least one use.
bool boundLocalIdQueries(llvm::Module &M, const APIInfo &Info, const CallGraphInfo &CallGraph,
                         llvm::StringRef Name);
bool expandEnqueuedLocalSizeQueries(llvm::Module &M, const APIInfo &Info,
                                    const CallGraphInfo &CallGraph, llvm::StringRef Name);

} // namespace pxc
