//===- KernelIdTable.h - Kernel identifiers and ndrange stores ------------===//
//
// Function addresses that flow through an OpenCL 2.0 program (blocks handed
// to enqueue_kernel, kernels called through pointers) become small integers,
// the kernel identifiers: the n-th function met has identifier n, and 0 is
// never given. The ndrange_1D/2D/3D built-ins become stores into the
// fields of an ndrange_t record.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/SmallVector.h"

#include <utility>

namespace llvm {
class Constant;
class ConstantInt;
class Function;
class Instruction;
class IntegerType;
class Module;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class APIInfo;

// An enqueued-kernel wrapper and everything it was built from: the block's
// kernel function (Invoke), the block function it calls (BlockFunction, or
// Invoke itself), the literal's layout and whether the "_varargs" form made
// it. An enqueue shares the wrapper only when all of these agree.
struct EnqueuedKernelWrapperEntry {
  llvm::Function *BlockFunction;
  llvm::Function *Invoke;
  llvm::Type *LiteralType;
  bool Varargs;
  llvm::Function *Wrapper;
};

// The identifiers of one run of the indirect-call lowering over a module.
struct KernelIdTable {
  KernelIdTable(llvm::Module &M, const APIInfo *API);

  // The function with identifier Id, or null when Id names none.
  llvm::Function *functionWithId(uint64_t Id) const;

  // The identifier of F, given now when F has none yet.
  uint64_t idOf(llvm::Function *F);

  // F's identifier as a constant of type T: an integer of the identifier
  // type, an inttoptr of it for a pointer type, else an integer cast.
  llvm::Constant *idConstant(llvm::Function *F, llvm::Type *T);

  // Replaces every use of Use (a cast of F) by F's identifier, as an
  // integer of the identifier type, or an inttoptr of it when Use's type
  // differs.
  void replaceWithId(llvm::Value *Use, llvm::Function *F);

  // The module's analysis, handed on to every generator.
  const APIInfo *API;
  // The identified functions, in order of first use: identifier = index + 1.
  llvm::SmallVector<llvm::Function *, 8> Ids;
  // An integer as wide as a pointer of address space 0.
  llvm::IntegerType *IdType;
  // The dispatch functions made so far, one per called function type.
  llvm::SmallVector<llvm::Function *, 4> DispatchFunctions;
  // The enqueued-kernel wrappers made so far, with what each was made from.
  llvm::SmallVector<EnqueuedKernelWrapperEntry, 4> Wrappers;
  // The "::VEM:KernelEnqueue" functions with their local-memory size counts.
  llvm::SmallVector<std::pair<llvm::Function *, unsigned>, 4> KernelEnqueuers;
  // The "::VEM:GetKernelID" functions, one per wrapper type, made outside
  // the module.
  llvm::SmallVector<llvm::Function *, 4> GetKernelIdFunctions;
};

// Where storeCallContextArgument writes: the ndrange_t record, the point
// before which the stores go, and the i32 indices.
struct NdrangeFieldWriter {
  NdrangeFieldWriter(llvm::Value *Dest, llvm::Instruction *InsertBefore);

  llvm::Value *Dest;
  llvm::Instruction *InsertBefore;
  llvm::ConstantInt *Zero;
  llvm::ConstantInt *One;
  llvm::ConstantInt *Two;
  llvm::IntegerType *IndexType;
};

// Stores V into the array field Field of the record. With Dims 2 or 3, V
// points to that many sizes, stored highest index first; otherwise V is one
// size, stored into element 0. 64-bit sizes are truncated to 32 bits.
void storeCallContextArgument(NdrangeFieldWriter &W, llvm::Value *V, unsigned Dims, unsigned Field);

// Copies element K of the sizes Src points to into element K of Dst.
void storeNdrangeArrayElement(NdrangeFieldWriter &W, llvm::Value *Src, llvm::Value *Dst,
                              llvm::Constant *K);

// Detaches operand N of each listed instruction: it reads an undefined
// value of its type from now on.
void rewriteCallOperand(llvm::Instruction **List, size_t Count, unsigned N);

} // namespace pxc
