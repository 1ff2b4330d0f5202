//===- IRQueries.h - Small stateless questions about LLVM IR --------------===//
//
// Shared by the lowering passes' support code (offset splitting, cache-hint
// rewriting, coefficient optimisation). None of them changes the IR.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class CallBase;
class Instruction;
class Value;
} // namespace llvm

namespace pxc {

// An index split into a variable part and a constant addend.
struct IndexParts {
  llvm::Value *base = nullptr; // null when the index is a plain constant
  int32_t offset = 0;
};

// Splits V into base + constant: constants give (null, c); zext/sext are
// looked through; `add x, c` and `or x, c` (an `or` taken as an addition)
// add c to what x gives, or give (x, c) when x has no base itself. Anything
// else is (null, 0). Constants are taken as their low 32 bits after sign
// extension and added in 32 bits.
IndexParts evaluateIndex(llvm::Value *V);

// The operand of a zext or sext (instruction or constant expression), with
// IsZExt telling which; null for anything else (IsZExt cleared).
llvm::Value *getExtendSource(llvm::Value *V, bool &IsZExt);

// Whether a write to global memory (address space 1, or llvm.zyt.burststore)
// may have happened in I's function before I. Only the entry block is looked
// at; anything outside it answers true.
bool mayFollowGlobalWrite(const llvm::Instruction *I);

// A cache hint read from two constant call operands.
struct CacheHint {
  bool ok = false;
  unsigned flags = 0;
};

// Level 1..4 selects 0x4000, 0x8000, 0x10000, 0x20000 (others 0); a non-zero
// flag adds 0x2. Not ok when either operand is missing or not a ConstantInt.
CacheHint decodeCacheHintOperands(const llvm::CallBase &Call, unsigned FlagOperand,
                                  unsigned LevelOperand);

} // namespace pxc
