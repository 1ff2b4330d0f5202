//===- PXInstList.h - Instruction list of one written function --*- C++ -*-===//
//
// The translators append the Polyvex instructions of one function to its
// PXInstList, in order; instructions are never removed or reordered. Every
// append copies the list's current source location into the instruction.
// The list owns its instructions; operands belong to the function writer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXInst.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/Support/Allocator.h"

#include <cstdint>
#include <vector>

namespace llvm {
class Function;
class LLVMContext;
} // namespace llvm

namespace pxc {

struct PXOperand;

// Opcodes the list's own appenders write.
enum PXListOpcode : uint32_t {
  PXOp_Multiply = 4,
  PXOp_RangeTest = 29,
  PXOp_BranchTarget = 154,
  PXOp_SwitchSelector = 161,
  PXOp_SwitchCase = 162,
  PXOp_Move = 190,
  PXOp_Op200 = 200,
};

class PXInstList {
public:
  // Errors of the list (an unknown memory scope) fail the compile running
  // in Ctx; F, when given, is named in their messages.
  explicit PXInstList(llvm::LLVMContext &Ctx, const llvm::Function *F = nullptr);
  PXInstList(const PXInstList &) = delete;
  PXInstList &operator=(const PXInstList &) = delete;

  // Appends an instruction with the sources in order (at most 19; the other
  // slots stay null) and, unless Order is PXMO_NotAtomic, the order bit and
  // the scope bit in memorySemantics. An order outside 0..5 counts as 3
  // (0x80); a scope outside 0..5 fails the compile and sets no scope bit.
  PXInst *appendInst(uint32_t Opcode, llvm::ArrayRef<const PXOperand *> Sources,
                     uint8_t FirstSourceFlagA, unsigned Order, unsigned Scope);

  // Fixed shapes: no source flag and no memory semantics; the caller sets
  // the destination.
  PXInst *appendPlain(uint32_t Opcode, llvm::ArrayRef<const PXOperand *> Sources);
  PXInst *appendMove(const PXOperand *Source);
  PXInst *appendOp29(const PXOperand *Source);
  PXInst *appendOp161(const PXOperand *Selector);
  PXInst *appendOp162(const PXOperand *CaseValue);
  PXInst *appendOp4(const PXOperand *A, const PXOperand *B);
  PXInst *appendOp200(const PXOperand *A, const PXOperand *B, const PXOperand *C,
                      const PXOperand *D);

  // An instruction without sources, with memory semantics as appendInst.
  PXInst *appendOp(uint32_t Opcode, unsigned Order, unsigned Scope);
  // A branch to the block Block stands for (opcode 154).
  PXInst *appendBranchTarget(const PXOperand *Block);
  // Opcode 198 of (A, B, C, D) without flags; the caller sets the
  // destination.
  PXInst *appendUnpack(const PXOperand *A, const PXOperand *B, const PXOperand *C,
                       const PXOperand *D);

  // The location copied into every instruction appended from now on.
  void setSourceLocation(const PXSourceLocation &Loc) { location = Loc; }
  const PXSourceLocation &getSourceLocation() const { return location; }

  llvm::ArrayRef<PXInst *> instructions() const { return insts; }
  size_t size() const { return insts.size(); }
  bool empty() const { return insts.empty(); }

  llvm::LLVMContext &getContext() const { return ctx; }
  const llvm::Function *getFunction() const { return function; }

  // Receives the function's return value; null for void functions.
  const PXOperand *returnOperand = nullptr;
  // The private stack pointer of an OpenCL function; null otherwise.
  const PXOperand *frameOperand = nullptr;

private:
  void reportInternalError(const llvm::Twine &What) const;

  llvm::LLVMContext &ctx;
  const llvm::Function *function;
  llvm::BumpPtrAllocator allocator;
  std::vector<PXInst *> insts;
  PXSourceLocation location;
};

} // namespace pxc
