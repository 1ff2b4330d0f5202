// Turns a prepared zyt module into one the host JIT compiles: host triple,
// data layout and C calling convention; target operations, stubs and
// unserved built-ins routed to host functions; a memory wrapper per
// defined function.
#pragma once

#include "HostCalls.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/IR/DataLayout.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace llvm {
class Module;
} // namespace llvm

namespace pxc::jit {

struct RecordedCall;

// A recording stub's binding and what it saw.
struct StubState {
  std::string callee;
  std::vector<uint8_t> result;
  std::mutex lock;
  std::vector<std::vector<std::vector<uint8_t>>> calls;
};

// The memory wrapper of one defined function: void(i8** args, i8* result).
struct WrapperInfo {
  std::string symbol;
  // Store and allocation size of each parameter.
  std::vector<uint64_t> argSizes, argAllocSizes;
  uint64_t resultSize = 0;
};

struct HostCopyState {
  // Call shapes the rewritten call sites point at; stable addresses.
  std::deque<CallShape> shapes;
  std::deque<StubState> stubs;
  llvm::StringMap<WrapperInfo> wrappers;
  // JitOptions::perturbFloatRoots.
  bool perturbFloatRoots = false;
};

// Rewrites M in place as the host copy. Returns false, with Error set, when
// the result does not verify.
bool makeHostCopy(llvm::Module &M, const llvm::DataLayout &HostLayout, llvm::StringRef HostTriple,
                  HostCopyState &State, std::string &Error);

// The stub implementation: records the operands, returns the bound value.
void stubImpl(const CallShape &Shape, void *Result, void *const *Operands);

} // namespace pxc::jit
