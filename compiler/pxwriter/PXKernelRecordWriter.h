//===- PXKernelRecordWriter.h - One record per kernel -----------*- C++ -*-===//
//
// The kernel-record writer: for each kernel of a list it resets the
// per-kernel state, prepares the kernel's implicit values (internal local
// buffers, work-item values, argument descriptors, __local argument
// buffers), has the function writer translate the kernel with everything it
// calls, and fills the next record of the output program. It owns what it
// keeps per kernel (PXKernelState.h) and the kernel's memory, which it
// places before translation (PXMemoryState.h): the translators read the
// work-item values through it, ask about memory through PXKernelMemory.h
// and tell it what the kernel uses.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXKernelMemory.h"
#include "pxwriter/PXKernelState.h"
#include "target/Analysis/APIKind.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct ComputeKernel;
struct ComputeProgram;

namespace llvm {
class Function;
class LLVMContext;
class GlobalVariable;
class Module;
class Twine;
class Value;
} // namespace llvm

namespace pxc {

class APIInfo;
class CallGraphInfo;
class PXFunctionWriter;
class PXInstList;
class PXOperandFactory;
struct PXMemoryState;
struct PXOperand;
struct ResourceBindingTable;

class PXKernelRecordWriter final : public PXKernelMemory {
public:
  // Writes the kernels that Writer translates, with the facts of Inputs.
  PXKernelRecordWriter(PXFunctionWriter &Writer, const PXKernelWriterInputs &Inputs);
  ~PXKernelRecordWriter();
  PXKernelRecordWriter(const PXKernelRecordWriter &) = delete;
  PXKernelRecordWriter &operator=(const PXKernelRecordWriter &) = delete;

  // Writes every kernel of List, in order, into the next records of the
  // output program. A kernel that cannot be written leaves its record zero
  // (the count still advances) and its reason in getUnwrittenKernels.
  void writeKernels(llvm::Module &M, llvm::ArrayRef<llvm::Function *> List);
  // Empties the per-kernel state and the translation's.
  void resetKernelState(llvm::Module &M);
  // Kernels of this write that got no record, with their reasons.
  llvm::ArrayRef<PXUnwrittenKernel> getUnwrittenKernels() const;
  // Leaves the kernel being written without a record, for Reason (the
  // first reason given is kept). A limitation is a construct not supported
  // yet, reported as an error of its own rather than as the writer's.
  void markKernelUnwritable(const llvm::Twine &Reason, bool Limitation = false);
  // The facts of this module write.
  const PXKernelWriterInputs &getInputs() const { return state->inputs; }
  // The next record of the output program (PXFunctionWriter::
  // nextKernelRecord); null without an output program.
  ComputeKernel *nextKernelRecord();

  //===--------------------------------------------------------------------===//
  // What the translators read and report
  //===--------------------------------------------------------------------===//

  // Work-item values of the kernel being written. Slot is one of the 54
  // (PXWorkItemSlot); null when the kernel has none there.
  const PXOperand *getWorkItemSlot(unsigned Slot) const;
  void setWorkItemSlot(unsigned Slot, const PXOperand *Op);
  // Work-item value Slot, or (failing the compile) the immediate 0.
  const PXOperand *getWorkItemValue(unsigned Slot);
  // 1 in the last work-group of dimension D, else 0.
  const PXOperand *isLastWorkGroup(uint32_t D);
  // The local size of this work-group in dimension D (1 for D > 2).
  const PXOperand *getLocalSize(uint32_t D);
  // The work-group's number of 128-invocation slots.
  const PXOperand *getSlotCount();
  // Entry KernelIndex of device-enqueue array Which (0-6); the nine arrays
  // are laid out at the first call in a kernel.
  const PXOperand *getEnqueueSupportValue(const PXOperand *KernelIndex, unsigned Which);
  // Placeholder keys of the nine device-enqueue arrays in the input map.
  llvm::Value *getEnqueuePlaceholder(unsigned Which);
  // The operand of an input value (kind 2) of the kernel, or null.
  const PXOperand *getInputOperand(const llvm::Value *V) const;
  // The temporary that picks the half of the work-group functions' buffer,
  // or null when the kernel has none.
  const PXOperand *getWorkGroupFunctionTemp() const { return state->wgFunctionTemp; }
  // The kernel uses sub-group operations.
  void noteSubgroupUse() { state->usesSubgroups = true; }
  // The sampler-bank operand bound to a sampler value, or null; and its
  // binding, for the record's sampler table.
  const PXOperand *findSampler(const llvm::Value *SamplerValue) const;
  void bindSampler(llvm::Value *SamplerValue, const PXOperand *Op);
  // Enters an output register of the graphics kernel being written; the
  // record's output mask covers those of bank 0.
  void addOutputOperand(const PXOperand *Op);
  // Enters the register of an input the driver binds (a resource or a
  // located variable) under V, once.
  void addInputOperand(const llvm::Value *V, const PXOperand *Op);
  // Enters an input register the kernel reads through an index register.
  void addIndexedInput(const PXOperand *Op) { state->indexedInputs.push_back(Op); }
  // The module's graphics resources grouped by binding, built at the first
  // need.
  const ResourceBindingTable &getBindingTable();
  // The module's API facts: those the writer pass handed over, or built at
  // the first need.
  const APIInfo &getAPIInfo();
  // The per-kernel state, for tests that look at what a kernel left.
  const PXKernelState &getKernelState() const { return *state; }

  //===--------------------------------------------------------------------===//
  // Memory: placement before a kernel is translated (PXGlobalPlacement.cpp)
  //===--------------------------------------------------------------------===//

  // Forgets the memory of the last kernel.
  void resetKernelMemoryState();
  // Lays the kernel's local variables (the memory state's list) out in
  // local memory and empties their list.
  void placeLocalVariables();
  // Gives every module global that F's call tree uses its address operand.
  void placeModuleGlobals(llvm::Function *F);
  // Module facts the writer pass hands over: the call graph, and the byte
  // offsets of OpenCL's program-scope globals in the program's data block.
  void setModuleCallGraph(const CallGraphInfo *Graph);
  void setProgramGlobalOffsets(const std::map<const llvm::GlobalVariable *, uint32_t> &Offsets);
  // The kernel's private memory outside the frame, in 32-bit words.
  uint32_t getPrivateDwords();
  // Where the kernel's memory lives (PXMemoryState.h), for the record
  // fillers and for tests of placement.
  PXMemoryState &getMemoryState();

  // What the translators ask of the kernel's memory (PXKernelMemory.h).
  const PXOperand *findLocalBuffer(const llvm::Value *Base) override;
  const PXOperand *findGlobalOperand(const llvm::Value *G) override;
  uint32_t findPrivateBlock(const llvm::Value *V) override;
  uint32_t addPrivateBlock(const llvm::Value *V) override;
  bool reservePrivateWords(uint32_t Words, uint32_t &Start) override;
  void noteGlobalMemoryUse() override;
  uint32_t nextDescriptorLoad() override;
  uint32_t nextDescriptorStore() override;
  int getShaderStage() override;
  bool isDwordAddressable(llvm::Value *P) override;
  const std::map<std::string, uint32_t> &getPrintfStrings() override;
  bool isKernelWritable() override;
  bool placeBarrierCounter(llvm::GlobalVariable &Counter) override;

  //===--------------------------------------------------------------------===//
  // Record fillers: each copies its part of the kernel's state into K
  //===--------------------------------------------------------------------===//

  void fillPrivateBlocks(ComputeKernel &K);
  void fillLocalBlocks(ComputeKernel &K);
  void fillWorkItemSlots(ComputeKernel &K);
  void fillConstantTables(ComputeKernel &K);
  void fillSamplerTable(ComputeKernel &K);
  // Takes the next record and fills it whole for a graphics kernel. Of a
  // binding shared by several globals, only those Bindings lists under it
  // are resource entries.
  void fillGraphicsRecord(const ResourceBindingTable &Bindings);
  // The output slots and their mask from the kernel's bank-0 outputs.
  void fillOutputTable(ComputeKernel &K);
  // Debug-information hooks: List is about to receive F's translation; K
  // is filled and holds its instructions. Nothing without a builder.
  void markFunctionStart(PXInstList &List, llvm::Function &F);
  void finishKernel(ComputeKernel &K);
  // Enters the graphics kernel's built-in inputs before translation.
  void setupGraphicsInputs();

private:
  PXKernelState &kernelState() { return *state; }
  bool writeKernel(llvm::Function &F);
  void prepareKernel(llvm::Function &F);
  void prepareWorkItemValues(llvm::Function &F);
  void describeArguments(llvm::Function &F);
  void placeLocalArguments();
  void translateKernelFunctions(llvm::Function &F);
  void translateCoefficientTask(llvm::Function &F, llvm::Function &Task);
  bool fillOpenCLRecord(ComputeKernel &K, llvm::Function &F);
  void cleanUpKernel();
  // Releases the bodies of Kernel, just written, and of the helpers only
  // it called (WrittenBodyRelease.cpp).
  void releaseWrittenBodies(llvm::Function &Kernel);
  llvm::GlobalVariable *makeInternalBuffer(const char *Name, uint32_t Dwords);
  const PXOperand *scratchValue(uint32_t Dword);

  // Placement of module globals and their initialisers.
  void placePrivateGlobal(llvm::GlobalVariable &G);
  void placeConstantGlobal(llvm::GlobalVariable &G, llvm::Function *F);
  void placeMemoryGlobal(llvm::GlobalVariable &G);
  // A new address slot of the constant bank (class 19) standing for V.
  const PXOperand *newAddressSlot(llvm::Value *V);
  // Stores the memory image of G's initialiser at byte Offset of Buffer.
  void storeLocalInitialiser(llvm::GlobalVariable &G, uint32_t Offset, const PXOperand *Buffer);
  // A temporary holding G's initialiser as memory lays it out, in Words
  // words; null when it holds addresses or nothing.
  const PXOperand *memoryImageOf(llvm::GlobalVariable &G, uint32_t &Words);

  PXFunctionWriter &writer;
  PXOperandFactory &factory;
  std::unique_ptr<PXKernelState> state;
  std::unique_ptr<PXMemoryState> memoryState;
};

} // namespace pxc
