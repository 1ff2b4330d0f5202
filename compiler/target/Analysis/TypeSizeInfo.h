//===- TypeSizeInfo.h - Sizes of types in 32-bit slots --------------------===//
//
// The back end addresses data in 32-bit registers and memory slots, so the
// writer and the memory passes measure types in slots ("dwords"): slots of a
// value, slot offsets of members and index paths, slot size of a pointer per
// address space. Alongside, the byte measures of the data layout and the
// writer of a constant's bytes. A small value object: embed it or build it
// on the stack; it remembers only which structs LLVM has measured already.
// Types may nest to any depth: no query recurses per nesting level.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {
class raw_ostream;
class Constant;
class DataLayout;
class LLVMContext;
class Module;
class StructType;
class Type;
} // namespace llvm

namespace pxc {

class TypeSizeInfo {
public:
  TypeSizeInfo() = default;
  explicit TypeSizeInfo(const llvm::Module &M) { init(M); }

  // Binds M's data layout; must run before any query.
  void init(const llvm::Module &M);

  const llvm::DataLayout &getDataLayout() const { return *DL; }
  // True when <3 x i32> is aligned like i32 (graphics layout): a
  // three-element vector then takes three slots, else four.
  bool keepsThreeElementVectors() const { return keepThreeElementVectors; }

  // Slots of a value of type T. A size past 2^32 - 1 slots fails the compile
  // and gives 0.
  unsigned getNumDwords(llvm::Type *T) const;
  // Slots of a pointer in an address space; an address space the target does
  // not know fails the compile ("Unknown address space.") and gives 1.
  unsigned getPointerSizeInDwords(unsigned AddrSpace) const;
  // Slot offset of element Index of a struct, array or vector.
  unsigned getElementOffsetInDwords(llvm::Type *T, unsigned Index) const;
  // Slot offset of an index path; the first index selects inside T (as for
  // an extractvalue).
  unsigned getIndicesOffsetInDwords(llvm::Type *T, llvm::ArrayRef<unsigned> Indices) const;
  // Offset of the member a selector maps to (0: the image or texture member,
  // member 0; 1: the sampler member, member 1). MemberType receives its type,
  // or null for a selector or member that does not exist.
  unsigned getMappedMemberOffset(llvm::StructType *T, unsigned Selector) const;
  unsigned getMappedMemberOffsetAndType(llvm::StructType *T, unsigned Selector,
                                        llvm::Type *&MemberType) const;

  // Byte measures of the data layout; 0 (alignment 1) for unsized types.
  uint64_t getStoreSize(llvm::Type *T) const;
  uint64_t getAllocSize(llvm::Type *T) const;
  uint64_t getABIAlignment(llvm::Type *T) const;

private:
  unsigned narrowOrReport(uint64_t Value, bool Overflow) const;
  void measureInnerStructsFirst(llvm::Type *T) const;

  const llvm::DataLayout *DL = nullptr;
  llvm::LLVMContext *Ctx = nullptr;
  bool keepThreeElementVectors = false;
  mutable llvm::SmallPtrSet<llvm::StructType *, 8> MeasuredStructs;
};

// Writes the bytes of K, laid out as the data layout lays it out in memory
// (struct members at their layout offsets, padding left as found), to Dst,
// which the caller sized (TypeSizeInfo::getAllocSize of K's type) and
// cleared. Nothing is written at or past End. Pointers to globals and
// functions, and constant expressions that do not fold, are addresses this
// writer cannot know: they keep the cleared bytes. Returns Dst advanced by
// the allocation size of K's type, at most End.
uint8_t *writeConstantBytes(const llvm::Constant *K, uint8_t *Dst, uint8_t *End,
                            const TypeSizeInfo &TSI);

// Prints, for every global and every alloca, the slots and bytes of its
// type, then the pointer slots of the known address spaces.
class TypeSizePrinterPass : public llvm::PassInfoMixin<TypeSizePrinterPass> {
public:
  explicit TypeSizePrinterPass(llvm::raw_ostream &OS) : OS(OS) {}
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

private:
  llvm::raw_ostream &OS;
};

} // namespace pxc
