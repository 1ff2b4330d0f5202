//===- PXKernelState.h - What the kernel writer keeps per kernel -*- C++ -*-===//
//
// The kernel writer's own state: the facts of the module write it was handed
// (options, module analyses, the output program), and for the kernel being
// written its required size, work-item values, internal local buffers,
// argument descriptors and the operands of its used arguments. Everything
// below "per kernel" is emptied by resetKernelState.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "compute_program.h"
#include "pxwriter/TreeGlobalUses.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace llvm {
class Argument;
class Function;
class GlobalVariable;
class Value;
} // namespace llvm

namespace pxc {

class APIInfo;
class CallGraphInfo;
class PXDebugHooks;
struct PXOperand;
struct ZYTCompileOptions;

// Slots of the 54 work-item values.
enum PXWorkItemSlot : unsigned {
  PXWI_WorkDim = 0,
  PXWI_GlobalSize = 1,    // x, y, z
  PXWI_LocalSize = 4,     // enqueued local size x, y, z
  PXWI_LastLocalSize = 7, // local size of the last group of a dimension
  PXWI_NumGroups = 10,    // x, y, z
  PXWI_GroupIdBase = 13,  // x, y, z
  PXWI_GlobalOffset = 16, // x, y, z
  PXWI_SlotCount = 19,    // 128-invocation slots of the group
  PXWI_LargeGroup = 20,   // the group is larger than 128 invocations
  PXWI_PrintfBuffer = 21, // three words
  PXWI_LocalId = 45,      // x, y, z registers
  PXWI_GroupId = 48,      // x, y, z
  PXWI_Count = 54,
  PXWI_InputCount = 45, // slots 0-44 are input registers of class 18
};

// A kernel left without a record, and why.
struct PXUnwrittenKernel {
  std::string kernel;
  std::string reason;
  // A construct not supported yet (the reason names it and where it is).
  bool limitation = false;

  // The build-log line: "Kernel k was not written: <reason>.", or for a
  // limitation "error: <reason>".
  std::string logLine() const {
    return limitation ? "error: " + reason
                      : "Kernel " + kernel + " was not written: " + reason + ".";
  }
};

// What the writer pass hands the kernel writer.
struct PXKernelWriterInputs {
  const ZYTCompileOptions *options = nullptr;
  const APIInfo *apiInfo = nullptr;
  const CallGraphInfo *callGraph = nullptr;
  ComputeProgram *program = nullptr;
  // Compiles an enqueued kernel's record (0 on success); null when the
  // road has no back end to call.
  int (*finaliseKernel)(ComputeProgram *Program, uint32_t Index) = nullptr;
  // The debug-information builder, when the compile asks for debug
  // information; null otherwise.
  PXDebugHooks *debugHooks = nullptr;
  // The byte offsets of OpenCL's program-scope globals in the program's
  // data block; null when the module has none.
  const std::map<const llvm::GlobalVariable *, uint32_t> *globalOffsets = nullptr;
  // Each kernel's body, and those only it reached, go once it is written
  // (WrittenBodyRelease.cpp); for a caller that destroys the module next.
  bool releaseWrittenBodies = false;
};

struct PXKernelState {
  PXKernelWriterInputs inputs;
  // Kernels of this run left without a record, in the order met.
  std::vector<PXUnwrittenKernel> unwritten;
  // Placeholders of the nine device-enqueue arrays, made at the first need
  // and kept for the whole write.
  std::array<llvm::Value *, 9> enqueuePlaceholders{};
  std::vector<std::unique_ptr<llvm::Argument>> ownedValues;
  // Kernels written (or skipped) in this write: a kernel on both lists is
  // written once.
  std::set<const llvm::Function *> written;

  // ---- per kernel ----
  llvm::Function *kernel = nullptr;
  // The module's globals the call tree of kernel uses.
  TreeGlobals treeGlobals;
  unsigned reqdX = 0, reqdY = 0, reqdZ = 0;
  std::array<const PXOperand *, PXWI_Count> workItemValues{};
  // The writer's internal local buffers (never inserted into the module).
  std::vector<std::unique_ptr<llvm::GlobalVariable>> internalBuffers;
  llvm::GlobalVariable *scratchBuffer = nullptr;
  llvm::GlobalVariable *groupIdBuffer = nullptr;
  const PXOperand *wgFunctionTemp = nullptr;
  uint32_t scratchDwords = 0;
  bool usesLocalMemory = false;
  bool usesSubgroups = false;
  // The first reason the kernel cannot be written, and whether it is a
  // limitation (PXUnwrittenKernel).
  std::string unwritableReason;
  bool unwritableIsLimitation = false;
  // Argument descriptors (heap block handed to the record) and the operands
  // of used arguments in argument order.
  KernelArgInfo *args = nullptr;
  size_t argCount = 0;
  std::vector<std::pair<llvm::Argument *, const PXOperand *>> usedArgs;
  // __local arguments in placement order, with their argument operands.
  std::vector<std::pair<llvm::Argument *, const PXOperand *>> localArgs;
  // Input values (kind 2) of the kernel and their operands, in the order
  // they were entered: used arguments, work-item inputs, enqueue arrays.
  std::vector<std::pair<const llvm::Value *, const PXOperand *>> inputMap;
  // Sampler and auxiliary bindings (value or null, operand).
  std::vector<std::pair<llvm::Value *, const PXOperand *>> samplerBindings;
  std::vector<std::pair<llvm::Value *, const PXOperand *>> auxBindings;
  // Output registers the kernel writes, in the order they were entered.
  std::vector<const PXOperand *> outputs;
  // Input registers the kernel reads through an index register, in the
  // order they were made; laid out with the other inputs.
  std::vector<const PXOperand *> indexedInputs;
  bool enqueueArraysMade = false;
  std::array<const PXOperand *, 9> enqueueArrays{};
};

} // namespace pxc
