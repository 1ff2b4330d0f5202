//===- BodyVariable.h - Variables and element references of bodies --------===//
//
// A BuiltinVariable is a named stack slot (always in the entry block, so a
// later promotion to registers removes it) with a one-block store-to-load
// cache: a read right after a store in the same block gives the stored value
// without a load. A BuiltinElementRef is an assignable reference to an
// element of a vector, an aggregate or pointed-to memory, rooted in a value,
// a variable or a pointer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinValue.h"

#include "llvm/ADT/StringRef.h"

namespace llvm {
class AllocaInst;
class BasicBlock;
} // namespace llvm

namespace pxc {

class BuiltinVariable {
public:
  BuiltinVariable(BuiltinGenerator &G, llvm::StringRef Name, llvm::Type *T, bool IsSigned);
  // Ends the slot's lifetime (before the block's terminator, if any).
  ~BuiltinVariable();
  BuiltinVariable(const BuiltinVariable &) = delete;
  BuiltinVariable &operator=(const BuiltinVariable &) = delete;

  // A read: the cached value in the block of the last store, else a load.
  llvm::Value *getValue() const;
  BuiltinValue read() const { return BuiltinValue(Gen, Signed, getValue()); }
  operator BuiltinValue() const { return read(); }
  llvm::Type *getType() const;
  bool isSigned() const { return Signed; }
  BuiltinGenerator *getGenerator() const { return Gen; }
  llvm::AllocaInst *getSlot() const { return Slot; }
  // Every read loads.
  void setNoCache(bool On) { NoCache = On; }

  BuiltinVariable &operator=(const BuiltinOperand &X);
  BuiltinVariable &assign(const BuiltinVariable &Other);
  BuiltinVariable &assignInt(int32_t I);
  BuiltinVariable &assignUInt(uint32_t U);
  BuiltinVariable &operator+=(const BuiltinOperand &X);
  BuiltinVariable &operator-=(const BuiltinOperand &X);
  BuiltinVariable &operator*=(const BuiltinOperand &X);
  BuiltinVariable &operator&=(const BuiltinOperand &X);
  BuiltinVariable &operator|=(const BuiltinOperand &X);
  BuiltinVariable &operator<<=(const BuiltinOperand &X);
  // Arithmetic for a signed variable, logical for an unsigned one.
  BuiltinVariable &operator>>=(const BuiltinOperand &X);
  // Stores v - 1 (v holding 32-bit integers) and returns v.
  BuiltinValue postDecrement();

  // References rooted in the variable: reading reads the whole variable,
  // writing writes it back.
  BuiltinElementRef operator[](const BuiltinOperand &Index);
  BuiltinElementRef element(unsigned Column);
  BuiltinElementRef element2(unsigned Column, unsigned Row);
  // References rooted in the slot: they read and write memory.
  BuiltinElementRef column(unsigned Column);
  BuiltinElementRef matrixElement(unsigned Column, unsigned Row);

private:
  friend class BuiltinGenerator;
  void storeAndCache(llvm::Value *V);

  BuiltinGenerator *Gen;
  bool Signed;
  llvm::AllocaInst *Slot;
  mutable llvm::Value *CachedValue = nullptr;
  mutable llvm::BasicBlock *CachedBlock = nullptr;
  bool NoCache = false;
};

class BuiltinElementRef {
public:
  BuiltinElementRef(BuiltinGenerator *Gen, bool IsSigned, BuiltinVariable *Var, llvm::Value *Base,
                    llvm::ArrayRef<BuiltinOperand> Indices)
      : Gen(Gen), Signed(IsSigned), Var(Var), Base(Base), Indices(Indices.begin(), Indices.end()) {}

  llvm::Value *getValue() const;
  BuiltinValue read() const { return BuiltinValue(Gen, Signed, getValue()); }
  operator BuiltinValue() const { return read(); }
  llvm::Type *getType() const;
  bool isSigned() const { return Signed; }

  BuiltinElementRef &operator=(const BuiltinOperand &X);
  BuiltinElementRef &operator=(const BuiltinElementRef &Other) { return assign(Other); }
  BuiltinElementRef &assign(const BuiltinElementRef &Other);
  BuiltinElementRef(const BuiltinElementRef &) = default;
  // The element's address (an inbounds getelementptr on the root).
  BuiltinValue address() const;

  // A longer path.
  BuiltinElementRef operator[](const BuiltinOperand &Index) const;

private:
  llvm::Value *root() const;
  llvm::Value *innerVector(llvm::Value *Root) const;
  void writeBack(llvm::Value *Aggregate);

  BuiltinGenerator *Gen;
  bool Signed;
  BuiltinVariable *Var;
  llvm::Value *Base;
  llvm::SmallVector<BuiltinOperand, 4> Indices;
};

struct MatrixShape {
  unsigned Columns = 0;
  unsigned Rows = 0;
  llvm::Type *ElementType = nullptr;
};

// Of an array of column vectors (or of one-member structs around them),
// or of a type whose first member is such an array.
MatrixShape matrixShape(llvm::Type *T);

} // namespace pxc
