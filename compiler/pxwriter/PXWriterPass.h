//===- PXWriterPass.h - Write the module as Polyvex programs ----*- C++ -*-===//
//
// The last writing step of the graphics and OpenCL pipelines: the module
// becomes one ComputeKernel record per kernel or shader entry point, in the
// target machine's output program, and, for OpenCL, the program-scope data
// block with its global table and relocations. Kernels that the device
// enqueues are written first, then the entry points; a kernel that is both
// is written once. Everything the pass builds for itself lives only for
// one run; the records and tables belong to the output program's owner.
//
// A condition fatal to the compile (no output program, a module of no
// client API, an output program that holds records already, an exhausted
// heap) fails it through the compile's error channel; the pass then stops
// and leaves what the program held before as it was.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXKernelState.h"
#include "target/Analysis/SpvDecorations.h"

#include "llvm/IR/PassManager.h"

#include <vector>

struct ComputeProgram;

namespace llvm {
class GlobalVariable;
class Module;
} // namespace llvm

namespace pxc {

class ProgramDataWriter;
class TypeSizeInfo;
class ZYTTargetMachine;

class PXWriterPass : public llvm::PassInfoMixin<PXWriterPass> {
public:
  // Writes into TM.outputProgram.
  explicit PXWriterPass(ZYTTargetMachine &TM) : machine(&TM) {}

  static llvm::StringRef name() { return "PXWriterPass"; }
  ZYTTargetMachine &getTargetMachine() const { return *machine; }

  // Reports every analysis preserved: the module does not change. When the
  // bodies are released as they are written, it reports none preserved.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

  // For a caller that destroys the module right after the run: each
  // OpenCL kernel's body, and those of the helpers only it calls, go once
  // the kernel is written (not with debug information). The module is
  // then fit only for destruction.
  void releaseBodiesAsWritten() { releaseBodies = true; }

  // Groups the globals of address spaces A and B by their first decoration
  // value (ByBinding: their binding, see getResourceGroupKey), in module
  // order: a global without a decoration node or with the key 0 is left
  // out. Then each group none of whose globals is used is emptied (its
  // number stays), and every other group is sorted stably by name, byte by
  // byte.
  static void groupGlobalsByDecoration(llvm::Module &M, unsigned A, unsigned B,
                                       ResourceBindingTable::Map &Groups, bool ByBinding = false);

  // The program-scope globals to lay out, in layout order: those that the
  // machine's programGlobalNames name, in list order (a name of no global,
  // and a repeated one, is skipped); without names, every used global of
  // the global space (addrspace::Global), the most strictly aligned first
  // (the larger of the explicit and the type's alignment), module order
  // among equals.
  static std::vector<llvm::GlobalVariable *>
  selectProgramGlobals(llvm::Module &M, const ZYTTargetMachine &TM, const TypeSizeInfo &TSI);

  // Lays the selected globals out in Data and fills P's global table, data
  // block and relocations. False, with the compile failed and P's global
  // fields untouched, when that cannot be done.
  static bool layoutProgramGlobals(llvm::Module &M, const ZYTTargetMachine &TM,
                                   const TypeSizeInfo &TSI, ProgramDataWriter &Data,
                                   ComputeProgram &P);

  // The kernels of the last run that got no record, with their reasons
  // (a kernel's source name, and what keeps it from being written).
  const std::vector<PXUnwrittenKernel> &getUnwrittenKernels() const { return unwritten; }

private:
  ZYTTargetMachine *machine;
  std::vector<PXUnwrittenKernel> unwritten;
  bool releaseBodies = false;
};

} // namespace pxc
