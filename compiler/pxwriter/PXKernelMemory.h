//===- PXKernelMemory.h - Kernel memory as translators see it --*- C++ -*-===//
//
// What the function writer's translators ask of the memory of the kernel
// being written. The kernel-record writer (PXKernelRecordWriter.h) places
// that memory before the kernel is translated and answers these; the
// translators never see its state (PXMemoryState.h) itself.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace llvm {
class GlobalVariable;
class Value;
} // namespace llvm

namespace pxc {

struct PXOperand;

class PXKernelMemory {
public:
  // The local-buffer operand of a local-memory base, or null.
  virtual const PXOperand *findLocalBuffer(const llvm::Value *Base) = 0;
  // The operand that holds module variable (or pointer root) G, or null.
  virtual const PXOperand *findGlobalOperand(const llvm::Value *G) = 0;
  // The private block number of V, or 0 when V has none.
  virtual uint32_t findPrivateBlock(const llvm::Value *V) = 0;
  // Gives V the next private block number, its own, and returns it; a
  // kernel with too many blocks cannot be written.
  virtual uint32_t addPrivateBlock(const llvm::Value *V) = 0;
  // Reserves Words words of private memory outside the frame and sets
  // Start to the first; false, reserving nothing, past 4 GiB.
  virtual bool reservePrivateWords(uint32_t Words, uint32_t &Start) = 0;
  // The kernel accesses memory other than local memory.
  virtual void noteGlobalMemoryUse() = 0;
  // The next number of a load, or of a store, through a descriptor.
  virtual uint32_t nextDescriptorLoad() = 0;
  virtual uint32_t nextDescriptorStore() = 0;
  // The module's shader stage (ShaderStage).
  virtual int getShaderStage() = 0;
  // Every access derived from P lands on a 32-bit word boundary.
  virtual bool isDwordAddressable(llvm::Value *P) = 0;
  // printf format text -> its number.
  virtual const std::map<std::string, uint32_t> &getPrintfStrings() = 0;
  // False once the kernel cannot get a record.
  virtual bool isKernelWritable() = 0;
  // Gives the barrier counter a local buffer of its own unless it has one;
  // false when no buffer number is free.
  virtual bool placeBarrierCounter(llvm::GlobalVariable &Counter) = 0;

protected:
  ~PXKernelMemory() = default;
};

} // namespace pxc
