//===- PXMemoryTranslator.h - Memory and atomics ----------------*- C++ -*-===//
//
// One family of the translators (PXTranslatorFamily.h): loads, stores,
// allocas, atomicrmw and cmpxchg, getelementptr and the pointer casts, with
// the memory-order and scope codes of an access and the access emitters
// and element operands the other families borrow. Where each kernel's
// memory lives it asks the kernel-record writer (PXKernelMemory.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXTranslatorFamily.h"

#include "llvm/ADT/STLExtras.h"

#include <cstdint>

namespace llvm {
class AddrSpaceCastInst;
class AllocaInst;
class AtomicCmpXchgInst;
class AtomicRMWInst;
class GetElementPtrInst;
class Instruction;
class LoadInst;
class PtrToIntInst;
class StoreInst;
class Twine;
class Type;
class Value;
} // namespace llvm

namespace pxc {

struct PXInst;
struct PXOperand;

class PXMemoryTranslator : public PXTranslatorFamily {
public:
  using PXTranslatorFamily::PXTranslatorFamily;

  //===--------------------------------------------------------------------===//
  // Orders, scopes and sizes
  //===--------------------------------------------------------------------===//

  // Memory-order code of a load, store, atomicrmw or cmpxchg (PXMemoryOrder;
  // PXMO_NotAtomic for anything else).
  unsigned getAtomicOrderingCode(const llvm::Instruction *I) const;
  // Sync-scope code of an atomic instruction (PXMemoryScope).
  unsigned getSyncScopeCode(const llvm::Instruction *I) const;
  // SPIR-V modules: an atomic of system or device scope.
  bool isWideScopeAtomic(const llvm::Instruction *I) const;
  // A scalar reached through arrays, vectors and members is not a whole
  // number of 32-bit words wide.
  static bool typeHasSubDwordScalar(llvm::Type *T);
  static bool hasSubDwordElements(llvm::Type *T);
  // Allocation size, three elements' worth for a three-element vector of
  // whole words.
  uint64_t storeSizeOf(llvm::Type *T) const;
  // Allocation size in bytes, rounded to the alignment's granule.
  uint32_t getAccessSize(llvm::Type *T, uint64_t Alignment) const;

  //===--------------------------------------------------------------------===//
  // Access emitters and element operands
  //===--------------------------------------------------------------------===//

  // A global block load (opcode 217) of Count words Offset words after P.
  PXInst *appendGlobalLoad(const PXOperand *P, uint32_t Offset, uint32_t Count,
                           unsigned AddressSpace, const PXOperand *ExtraA, const PXOperand *ExtraB,
                           uint32_t Last);
  // ORs the cache configuration I carries into Inst (OpenCL only).
  void applyCacheConfig(PXInst *Inst, const llvm::Instruction *I);
  // The local-buffer operand of the memory Pointer addresses.
  const PXOperand *localBufferFor(llvm::Value *Pointer);
  // The kind-20 element Offset words (times Stride) after the local address
  // P; Pointer names the buffer when P stands for no value.
  const PXOperand *getLocalMemoryOperand(const PXOperand *P, uint32_t Offset, uint32_t DataType,
                                         uint32_t Stride, llvm::Value *Pointer = nullptr);
  // The same element for a caller outside any translation (the kernel
  // being prepared or recorded): a copy of the index, when P needs one,
  // goes to Writer's current list.
  static const PXOperand *getLocalMemoryOperand(PXFunctionWriter &Writer, const PXOperand *P,
                                                uint32_t Offset, uint32_t DataType, uint32_t Stride,
                                                llvm::Value *Pointer);
  // The Count components Offset words (times Stride) after base B, indexed
  // by I when I is a register.
  const PXOperand *getBufferElementOperand(const PXOperand *B, const PXOperand *I, uint32_t Offset,
                                           uint32_t DataType, uint32_t Stride, uint32_t Count);
  // The private-array element ByteOffset bytes after Address.
  const PXOperand *privateArrayElement(const PXOperand *Address, uint32_t DataType,
                                       uint32_t ByteOffset);
  // A local-memory access (opcode 327) of Count words at P + Offset.
  PXInst *emitOp327(const PXOperand *Buffer, const PXOperand *P, uint32_t Offset, uint32_t Count,
                    unsigned Order, unsigned Scope);
  // Base + Offset (times Scale); the caller sets the destinations.
  PXInst *emitAddressArithmetic(const PXOperand *Base, const PXOperand *Offset,
                                const PXOperand *Scale = nullptr);
  // A load from address space Kind; a local one (addrspace::Local) reads
  // the buffer LocalBase.
  PXInst *emitMemoryLoad(const PXOperand *Address, unsigned Kind, unsigned Order, unsigned Scope,
                         bool Wide, const PXOperand *LocalBase = nullptr,
                         const PXOperand *ExtraA = nullptr, const PXOperand *ExtraB = nullptr,
                         uint32_t Counter = 0);
  PXInst *emitMemoryStore(const PXOperand *Address, const PXOperand *Data, uint32_t Count,
                          unsigned Order, unsigned Scope, bool Wide,
                          const PXOperand *ExtraA = nullptr, const PXOperand *ExtraB = nullptr,
                          uint32_t Counter = 0);
  PXInst *emitBufferStore(const PXOperand *Address, const PXOperand *Data, uint32_t Count,
                          unsigned AddressSpace, bool Volatile, const PXOperand *ExtraA = nullptr,
                          const PXOperand *ExtraB = nullptr, uint32_t Counter = 0);
  void emitStore(const PXOperand *Data, const PXOperand *Address, uint32_t Count,
                 llvm::StoreInst *S, uint32_t ElementOffset);
  // Packs X's 8- or 16-bit elements into the words of Y; the word count.
  uint32_t packSubDwordElements(const PXOperand *X, const PXOperand *Y, llvm::Type *VecType);
  // Loads a value of alignment 1 or 2 piece by piece; the bytes covered.
  uint32_t loadUnderAligned(const PXOperand *D, const PXOperand *Address, llvm::LoadInst *L);

  //===--------------------------------------------------------------------===//
  // Instruction translators
  //===--------------------------------------------------------------------===//

  void translateLoad(llvm::LoadInst *L);
  void translateAtomicLoad(llvm::LoadInst *L);
  void translateStore(llvm::StoreInst *S);
  void translateAlloca(llvm::AllocaInst *A);
  void translateAtomicRMW(llvm::AtomicRMWInst *I);
  void translateCmpXchg(llvm::AtomicCmpXchgInst *I);
  void translateGEP(llvm::GetElementPtrInst *I);
  void translateAddrSpaceCast(llvm::AddrSpaceCastInst *I);
  void translatePtrToInt(llvm::PtrToIntInst *I);
  void translateSpace37Access(llvm::Instruction *I);
  void translateControlPointAccess(llvm::Instruction *I);
  void translateVulkanSpaceAccess(llvm::Instruction *I);
  // Control-point arrays and output control points: a control-point array
  // is read through the control-point index, one register per group of
  // four components; output control points are written through their
  // address (opcode 290) into the output-control-point register viewed
  // with Count components.
  void loadControlPointArray(llvm::LoadInst *L, const PXOperand *Address);
  void storeOutputControlPoints(llvm::StoreInst *S, const PXOperand *Address);
  void storeOutputControlPoint(const PXOperand *Address, const PXOperand *Value, uint32_t Count);
  // Loads Count elements of D's type, Offset elements after P.
  void loadWords(const PXOperand *D, const PXOperand *P, uint32_t Offset, uint32_t Count,
                 llvm::LoadInst *L);
  void loadThroughOperandPointer(const PXOperand *D, const PXOperand *P, llvm::LoadInst *L);
  // A load of an element of a GLSL array of uniform blocks read a bank an
  // element (B the array's registers, P the words into the element); false
  // for any other base.
  bool loadFromUniformBlockBank(const PXOperand *D, const PXOperand *P, const PXOperand *B,
                                llvm::Value *Base, llvm::Value *Pointer);
  // Copies the packed words X into Y, one element per component.
  void unpackAggregate(const PXOperand *X, const PXOperand *Y, llvm::Type *T);

private:
  static const PXOperand *localBufferOf(PXFunctionWriter &Writer, PXOperandFactory &Factory,
                                        llvm::Value *Pointer);
  // Whether every buffer Pointer may point into is the shared static one.
  static bool allRootsInSharedBuffer(PXFunctionWriter &Writer, llvm::Value *Pointer);
  // Hands Follow every pointer stored into the private array Slot points
  // into; false when the array is not private or its address escapes.
  static bool followStoredPointers(llvm::Value *Slot,
                                   llvm::function_ref<void(llvm::Value *)> Follow);
  // The local element of getLocalMemoryOperand; ListForCopy is the list a
  // copy of the index goes to.
  static const PXOperand *localMemoryElement(PXFunctionWriter &Writer, PXOperandFactory &Factory,
                                             llvm::function_ref<PXInstList &()> ListForCopy,
                                             const PXOperand *P, uint32_t Offset, uint32_t DataType,
                                             uint32_t Stride, llvm::Value *Pointer);
  const PXOperand *addressLow(const PXOperand *P);
  const PXOperand *addressHigh(const PXOperand *P, bool HighIsZero);
  const PXOperand *intoTemporary(const PXOperand *Op);
  void storeThroughOperandPointer(llvm::StoreInst *S, const PXOperand *PO, const PXOperand *VO,
                                  unsigned AS);
  void storeToMemory(llvm::StoreInst *S, const PXOperand *PO, llvm::Value *V, const PXOperand *VO,
                     unsigned AS);
  void storePrivateWord(const PXOperand *Address, const PXOperand *Data, uint32_t Bytes,
                        uint32_t ByteOffset, uint64_t Alignment);
  void unpackScalar(const PXOperand *X, const PXOperand *Y, uint32_t O, uint32_t E, uint32_t Size,
                    uint32_t Count);
  void unpackSequence(const PXOperand *X, const PXOperand *Y, llvm::Type *T, uint32_t &O,
                      uint32_t &E);
  void unpackStruct(const PXOperand *X, const PXOperand *Y, llvm::Type *T, uint32_t &O,
                    uint32_t &E);
};

} // namespace pxc
