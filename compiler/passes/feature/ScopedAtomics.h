//===- ScopedAtomics.h - Atomics with OpenCL orders -----------------------===//
//
// OpenCL's memory_order and memory_scope arguments arrive as integer
// constants (relaxed 0, acquire 1, release 2, acq_rel 3, seq_cst 4;
// work_item 0, sub_group 1, work_group 2, device 3, all_svm_devices 4,
// all_devices 5), or not at all. These turn them into LLVM orderings and
// synchronisation scopes and build the atomic instructions with them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/Instructions.h"
#include "llvm/Support/AtomicOrdering.h"

namespace llvm {
class ConstantInt;
class LLVMContext;
} // namespace llvm

namespace pxc {

// The ordering of a memory order; an absent or unknown one is sequentially
// consistent.
llvm::AtomicOrdering toAtomicOrdering(const llvm::ConstantInt *Order);

// The kinds of atomic access whose valid orderings differ.
enum class AtomicAccess { Load, Store, ReadModifyWrite, ExchangeFailure };

// Ordering weakened to the nearest one valid for Access: a load takes no
// release, a store no acquire, a failed compare-exchange no release (the
// source may ask for them; the IR may not hold them).
llvm::AtomicOrdering clampOrdering(llvm::AtomicOrdering Ordering, AtomicAccess Access);

// The scope of a memory scope: work_item is the single thread; sub_group
// and work_group "work_group"; "all_svm_devices", "all_devices"; device,
// unknown values and an absent scope the system.
llvm::SyncScope::ID getSyncScopeId(llvm::LLVMContext &Ctx, const llvm::ConstantInt *Scope);

// `atomicrmw Op Ptr, Val` before InsertBefore, aligned to Val's type, with
// the ordering and scope of Order and Scope. Null, creating nothing, when
// Val's type is not Ptr's element type or Op cannot take it.
llvm::AtomicRMWInst *createAtomicRMWScoped(llvm::Instruction *InsertBefore,
                                           llvm::AtomicRMWInst::BinOp Op, llvm::Value *Ptr,
                                           llvm::Value *Val, const llvm::ConstantInt *Order,
                                           const llvm::ConstantInt *Scope);

// An atomic store of Val through Ptr before InsertBefore, built the same
// way. Null, creating nothing, when the types do not fit an atomic store.
llvm::StoreInst *createAtomicStoreScoped(llvm::Instruction *InsertBefore, llvm::Value *Ptr,
                                         llvm::Value *Val, const llvm::ConstantInt *Order,
                                         const llvm::ConstantInt *Scope);

} // namespace pxc
