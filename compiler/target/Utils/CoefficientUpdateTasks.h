//===- CoefficientUpdateTasks.h - Companion functions run at kernel start -===//
//
// A function F may own a task "__VEM_CoefficientUpdateTask_<F>" taking F's
// parameters and called at the start of F; code that only computes
// coefficients is moved into it. The pairs are listed in the named metadata
// "__VEM_CoefficientUpdateTasks", one (F, task) tuple each.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

namespace llvm {
class Function;
class Instruction;
} // namespace llvm

namespace pxc {

constexpr llvm::StringLiteral CoefficientUpdateTaskPrefix("__VEM_CoefficientUpdateTask_");
constexpr llvm::StringLiteral CoefficientUpdateTasksMetadata("__VEM_CoefficientUpdateTasks");

bool isCoefficientUpdateTask(const llvm::Function *F);

// The task paired with F, or null (also when the metadata is absent).
llvm::Function *getCoefficientUpdateTask(const llvm::Function *F);

// Makes sure F has a task and returns the instruction before which task
// code goes (the task's return). A new task maps each of F's parameters in
// Map to its own parameter and is called first thing in F.
llvm::Instruction *createCoefficientUpdateTask(llvm::ValueToValueMapTy &Map, llvm::Function *F);

} // namespace pxc
