//===- PXMemoryState.h - Where a kernel's memory lives ----------*- C++ -*-===//
//
// What the kernel-record writer keeps of memory between instructions:
// where the private blocks, local buffers and module globals of the kernel
// being written live, the constants that still need data, the printf
// strings, and a few counters. Kernel state is cleared by resetKernel
// before each kernel; the dword-addressability memo and the printf strings
// live as long as the record writer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXOperandMap.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/SpvDecorations.h"

#include "llvm/ADT/MapVector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace llvm {
class Function;
class GlobalVariable;
class Value;
} // namespace llvm

namespace pxc {

struct PXOperand;

struct PXMemoryState {
  // Read-only allocas and read-only private globals, numbered together from
  // 1 in the order they were met: each number is a private block of its own.
  llvm::MapVector<const llvm::Value *, uint32_t> privateBlocks;
  // Module variable (or its pointer root) -> the operand that holds it in
  // registers or the constant bank.
  PXOperandMap<> globalOperandMap;
  // The first register of each split uniform array laid out so far, by
  // the name of its element 0.
  std::map<std::string, uint32_t> splitArrayStarts;
  // Local-memory base (local variable, local argument, null for the shared
  // static buffer) -> its local-buffer operand (kind 20, bank = buffer).
  PXOperandMap<> localBuffers;
  // Constant-memory globals whose data must be placed by the record writer,
  // with the operand of their slot.
  PXOperandMap<const llvm::GlobalVariable *, const PXOperand *> largeConstants;
  // The kernel's private memory outside the frame, in 32-bit words.
  uint32_t privateDwords = 0;
  // Cleared when the kernel cannot get a record.
  bool kernelWritable = true;
  // Set by every access of memory other than local memory.
  bool usesGlobalAtomics = false;
  // Loads and stores through descriptors (addrspace::Descriptor) so far.
  uint32_t loadCounter = 0;
  uint32_t descriptorStoreCounter = 0;
  // Bytes of the shared static local buffer handed out so far.
  uint32_t staticLocalBytes = 0;
  bool hasLocalArgs = false;
  // The kernel's local variables, most strictly aligned first.
  std::vector<llvm::GlobalVariable *> localVariables;
  // Base of the program's data block, made at its first use.
  const PXOperand *globalBase = nullptr;
  // printf format text -> its number (1, 2, ... by first appearance).
  std::map<std::string, uint32_t> printfStrings;
  // Pointer value -> 2 when every access through it lands on a 32-bit word
  // boundary, 1 when not.
  std::map<const llvm::Value *, uint8_t> dwordAddressable;
  // The module's shader stage (ShaderStage), read at the first need.
  int shaderStage = -1;

  // Module facts the writer pass hands over: the byte offsets of OpenCL's
  // program-scope globals in the program's data block, the call graph and
  // GLSL's buffers grouped by binding. Without them, the call graph and the
  // binding table are built here at their first need.
  std::map<const llvm::GlobalVariable *, uint32_t> globalOffsets;
  const CallGraphInfo *callGraph = nullptr;
  const ResourceBindingTable *resources = nullptr;
  std::unique_ptr<CallGraphInfo> ownCallGraph;
  std::unique_ptr<ResourceBindingTable> ownResources;
  std::unique_ptr<APIInfo> ownAPIInfo;

  // Forgets everything that belongs to one kernel.
  void resetKernel() {
    privateBlocks.clear();
    globalOperandMap = {};
    splitArrayStarts.clear();
    localBuffers = {};
    largeConstants = {};
    privateDwords = 0;
    kernelWritable = true;
    usesGlobalAtomics = false;
    loadCounter = 0;
    descriptorStoreCounter = 0;
    staticLocalBytes = 0;
    hasLocalArgs = false;
    localVariables.clear();
    globalBase = nullptr;
  }
};

} // namespace pxc
