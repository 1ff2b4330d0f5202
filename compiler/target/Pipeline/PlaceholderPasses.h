//===- PlaceholderPasses.h - Passes whose bodies are still to come --------===//
//
// Classes of the passes listed in PlaceholderPasses.def: each has its final
// name and constructor parameters, changes nothing and reports every
// analysis preserved.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {
class LPMUpdater;
class Loop;
} // namespace llvm

namespace pxc {

class ZYTTargetMachine;

#define PX_PLACEHOLDER_RUN_Module                                                              \
  llvm::PreservedAnalyses run(llvm::Module &, llvm::ModuleAnalysisManager &) {                \
    return llvm::PreservedAnalyses::all();                                                     \
  }
#define PX_PLACEHOLDER_RUN_Function                                                            \
  llvm::PreservedAnalyses run(llvm::Function &, llvm::FunctionAnalysisManager &) {            \
    return llvm::PreservedAnalyses::all();                                                     \
  }
#define PX_PLACEHOLDER_RUN_Loop                                                                \
  llvm::PreservedAnalyses run(llvm::Loop &, llvm::LoopAnalysisManager &,                      \
                              llvm::LoopStandardAnalysisResults &, llvm::LPMUpdater &) {       \
    return llvm::PreservedAnalyses::all();                                                     \
  }

#define PLACEHOLDER_PASS(NAME, UNIT)                                                           \
  class NAME : public llvm::PassInfoMixin<NAME> {                                              \
  public:                                                                                      \
    static llvm::StringRef name() { return #NAME; }                                            \
    PX_PLACEHOLDER_RUN_##UNIT                                                                  \
  };
#include "target/Pipeline/PlaceholderPasses.def"

// Generates the bodies of called built-ins. FastMathFlags holds LLVM's
// fast-math bits (all set: every relaxation).
class BuiltinsWriterPass : public llvm::PassInfoMixin<BuiltinsWriterPass> {
public:
  BuiltinsWriterPass(uint32_t FastMathFlags, bool FirstFlag, bool CoefficientUpdate,
                     bool CallerFlag)
      : FastMathFlags(FastMathFlags), FirstFlag(FirstFlag), CoefficientUpdate(CoefficientUpdate),
        CallerFlag(CallerFlag) {}
  static llvm::StringRef name() { return "BuiltinsWriterPass"; }
  PX_PLACEHOLDER_RUN_Module

  uint32_t getFastMathFlags() const { return FastMathFlags; }
  bool getFirstFlag() const { return FirstFlag; }
  bool getCoefficientUpdate() const { return CoefficientUpdate; }
  bool getCallerFlag() const { return CallerFlag; }

private:
  uint32_t FastMathFlags;
  bool FirstFlag;
  bool CoefficientUpdate;
  bool CallerFlag;
};

// Burst merging of memory accesses.
class MemOptPass : public llvm::PassInfoMixin<MemOptPass> {
public:
  explicit MemOptPass(bool Enabled) : Enabled(Enabled) {}
  static llvm::StringRef name() { return "MemOptPass"; }
  PX_PLACEHOLDER_RUN_Function

  bool isEnabled() const { return Enabled; }

private:
  bool Enabled;
};

// Coefficient optimisation.
class CoeffOptPass : public llvm::PassInfoMixin<CoeffOptPass> {
public:
  explicit CoeffOptPass(bool CoefficientUpdate) : CoefficientUpdate(CoefficientUpdate) {}
  static llvm::StringRef name() { return "CoeffOptPass"; }
  PX_PLACEHOLDER_RUN_Module

  bool getCoefficientUpdate() const { return CoefficientUpdate; }

private:
  bool CoefficientUpdate;
};

// Writes the Polyvex program into TM's output program.
class PXWriterPass : public llvm::PassInfoMixin<PXWriterPass> {
public:
  explicit PXWriterPass(ZYTTargetMachine &TM) : TM(&TM) {}
  static llvm::StringRef name() { return "PXWriterPass"; }
  PX_PLACEHOLDER_RUN_Module

  ZYTTargetMachine &getTargetMachine() const { return *TM; }

private:
  ZYTTargetMachine *TM;
};

#undef PX_PLACEHOLDER_RUN_Module
#undef PX_PLACEHOLDER_RUN_Function
#undef PX_PLACEHOLDER_RUN_Loop

} // namespace pxc
