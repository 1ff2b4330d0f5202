//===- ZYTTargetMachinePool.h - Target machines kept between compiles -----===//
//
// A new target machine fills LLVM's lowering tables, some hundred kilobytes,
// a large share of the time a small shader takes to compile. The pool keeps
// the machines of finished compiles and hands them out again, their compile
// settings reset to those of a new machine, so that a compile sees no
// difference. Each machine serves one compile at a time; any thread may
// take and give back machines.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/ZYTTargetMachine.h"

#include "llvm/ADT/StringRef.h"

#include <memory>
#include <string>

namespace pxc {

// Gives the machine back to the pool when its compile is done.
struct ZYTTargetMachineReturn {
  void operator()(ZYTTargetMachine *TM) const;
};
using PooledZYTTargetMachine = std::unique_ptr<ZYTTargetMachine, ZYTTargetMachineReturn>;

// A machine for the triple and feature string with LLVM's default target
// options, as createZYTTargetMachineFor makes it: a kept one when there is
// one, else a new one. Returns null and sets Error when there is no target.
PooledZYTTargetMachine takePooledZYTTargetMachine(llvm::StringRef TripleName,
                                                  llvm::StringRef Features, std::string &Error);

// Machines kept for reuse (for tests).
size_t countPooledZYTTargetMachines();

} // namespace pxc
