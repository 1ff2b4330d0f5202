//===- TypeLegaliser.h - Integers of odd widths as vectors of legal ones --===//
//
// The writer takes integers of 1, 8, 16, 32, 33 and 64 bits only. A value
// of any other width is rebuilt as a vector of i8, i16 or i32 with the same
// number of bits (element 0 the least significant), and every instruction
// that turns such a value into a legal one is rebuilt on the vector.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/IR/IRBuilder.h"

namespace llvm {
class BinaryOperator;
class BitCastInst;
class CallInst;
class CastInst;
class Function;
class ICmpInst;
class Type;
class Value;
} // namespace llvm

namespace pxc {

// Whether T, with its pointer and vector layers stripped, is no integer of
// an unsupported width.
bool isLegalType(llvm::Type *T);
// Element width times count for a fixed vector, else the scalar width;
// pointers, structs and void count 0.
unsigned getTotalSizeInBits(llvm::Type *T);
// The vector of i32, i16 or i8 with T's total size; for a pointer, the
// pointer to the legal form of its pointee. Only for illegal types whose
// size is a whole number of bytes.
llvm::Type *getLegalType(llvm::Type *T);

// Rebuilds the illegal values that the roots of one function consume. One
// map is shared by all roots, so a computation they share is rebuilt once.
class TypeLegaliser {
public:
  explicit TypeLegaliser(llvm::Function &F);

  // The legal replacement of V; for a root (legal type), the rebuilt
  // instruction that took over its uses. Null when no rule rebuilds V (the
  // compile has then failed, or the writer reports the illegal type).
  llvm::Value *legaliseValue(llvm::Value *V);

  // Queues a root that no longer has uses, with what only it kept alive.
  void eraseLater(llvm::Instruction *Root);
  // Erases the queued roots and the old computations that only they and
  // each other (phi cycles) still use.
  void eraseQueued();

private:
  llvm::Value *rebuild(llvm::Value *V);
  llvm::Value *reinterpretUnruled(llvm::Value *V);
  llvm::Value *legaliseConstantInt(llvm::Constant *C);
  llvm::Value *legaliseLoad(llvm::LoadInst *Load);
  llvm::Value *legaliseStore(llvm::StoreInst *Store);
  llvm::Value *legaliseICmp(llvm::ICmpInst *Cmp);
  llvm::Value *legaliseExtractElement(llvm::ExtractElementInst *Extract);
  llvm::Value *legalisePhi(llvm::PHINode *Phi);

  // Integer arithmetic and shifts.
  llvm::Value *legaliseArithmetic(llvm::BinaryOperator *Op);
  llvm::Value *legaliseAdd(llvm::IRBuilderBase &B, llvm::Value *A, llvm::Value *C);
  llvm::Value *legaliseSub(llvm::IRBuilderBase &B, llvm::Value *A, llvm::Value *C);
  llvm::Value *legaliseShl(llvm::IRBuilderBase &B, llvm::Value *A, llvm::Value *C);
  llvm::Value *legaliseLShr(llvm::IRBuilderBase &B, llvm::Value *A, llvm::Value *C);
  llvm::Value *legaliseElementwise(llvm::IRBuilderBase &B, llvm::BinaryOperator *Op, llvm::Value *A,
                                   llvm::Value *C);
  llvm::Value *legaliseThroughI64(llvm::IRBuilderBase &B, llvm::BinaryOperator *Op, llvm::Value *A,
                                  llvm::Value *C);

  // Casts, bitcasts and calls.
  llvm::Value *legaliseCast(llvm::CastInst *Cast);
  llvm::Value *legaliseBitcastInst(llvm::BitCastInst *Cast);
  llvm::Value *legaliseCall(llvm::CallInst *Call);
  llvm::Value *legaliseBitCount(llvm::CallInst *Call, llvm::Intrinsic::ID ID);

  // The bits of a legal-form value (or legal integer) widened to i64: zero
  // fill, or the sign of bit Bits - 1 when Signed.
  llvm::Value *toI64(llvm::IRBuilderBase &B, llvm::Value *V, unsigned Bits, bool Signed);

  // Reports that V cannot be rebuilt and gives null.
  llvm::Value *fail(llvm::Value *V, const llvm::Twine &Why);

  llvm::Function &F;
  llvm::MapVector<llvm::Value *, llvm::Value *> Map;
  llvm::SmallVector<llvm::Instruction *, 8> ErasedRoots;
  RecursiveValueEraser Eraser;
};

// V (of legal type) reinterpreted as legal type T before InsertBefore: the
// low bits are kept when T is narrower, zero fills when it is wider.
llvm::Value *legaliseReinterpret(llvm::Value *V, llvm::Type *T, llvm::Instruction *InsertBefore);

} // namespace pxc
