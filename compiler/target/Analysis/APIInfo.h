//===- APIInfo.h - Entry points and work-group facts of a module ----------===//
//
// Collected once per module: the client API, the entry points (OpenCL
// kernels sorted by name; GLSL/Vulkan in "SPV.EntryPoints" order), the
// kernels enqueued from the device, required work-group sizes, the shader
// stage and the ordinals of OpenCL global variables. Passes that change any
// of these rely on the analysis manager to drop the result.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/APIKind.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Pass.h"

#include <array>
#include <memory>
#include <utility>

namespace llvm {
class Function;
class GlobalVariable;
class Instruction;
class Module;
class PassRegistry;
class raw_ostream;
} // namespace llvm

namespace pxc {

class CallGraphInfo;

using WorkGroupSize = std::array<unsigned, 3>;

class APIInfo {
public:
  // Computes the facts of M. A module of kind 0 gets empty facts and an
  // internal error on its compile's error channel.
  explicit APIInfo(llvm::Module &M);

  bool isEntryPoint(const llvm::Function *F) const;
  bool isEnqueuedKernel(const llvm::Function *F) const;
  // F's required size, or 0, 0, 0 without one.
  void getWorkGroupSize(const llvm::Function *F, unsigned &X, unsigned &Y, unsigned &Z) const;
  // x*y*z of F's required size; 0 without one. A product that does not fit
  // 32 bits fails the compile and gives 0.
  unsigned getWorkGroupInvocations(const llvm::Function *F) const;
  // The first entry point (in entryPoints order) that is I's function or
  // reaches it through calls; null when none.
  llvm::Function *findEntryPointCalling(const llvm::Instruction *I,
                                        const CallGraphInfo &CallGraph) const;
  // The last global of the module (in module order) whose decoration number
  // is N (see SpvDecorations.h), or null. Answers are cached; F only names
  // the module and does not change the answer.
  llvm::GlobalVariable *findGlobalByDecoration(const llvm::Function *F, unsigned N) const;

  llvm::Module &getModule() const { return *module; }
  APIKind getKind() const { return kind; }
  ShaderStage getStage() const { return stage; }

  void print(llvm::raw_ostream &OS) const;

  llvm::Module *module;
  llvm::SetVector<llvm::Function *> entryPoints;
  llvm::SetVector<llvm::Function *> enqueuedKernels;
  // entryPoints, then enqueuedKernels, each function once.
  llvm::SetVector<llvm::Function *> kernels;
  llvm::MapVector<const llvm::Function *, WorkGroupSize> workGroupSizes;
  // OpenCL: each address-space-1 global's position among them, in module
  // order.
  llvm::MapVector<const llvm::GlobalVariable *, unsigned> globalOrdinals;
  APIKind kind = API_None;
  ShaderStage stage = Stage_None;
  mutable llvm::DenseMap<std::pair<const llvm::Function *, unsigned>, llvm::GlobalVariable *>
      decorationCache;
};

class APIInfoPrinterPass : public llvm::PassInfoMixin<APIInfoPrinterPass> {
public:
  explicit APIInfoPrinterPass(llvm::raw_ostream &OS) : OS(OS) {}
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

private:
  llvm::raw_ostream &OS;
};

// The legacy pass manager's holder of an APIInfo.
class APIInfoWrapperPass : public llvm::ModulePass {
public:
  static char ID;
  APIInfoWrapperPass();
  ~APIInfoWrapperPass() override;

  llvm::StringRef getPassName() const override { return "Wrapper pass for APIInfo"; }
  bool runOnModule(llvm::Module &M) override;
  void releaseMemory() override { Info.reset(); }
  void getAnalysisUsage(llvm::AnalysisUsage &AU) const override;

  // Null before the first run and after releaseMemory.
  const APIInfo *getInfo() const { return Info.get(); }

private:
  std::unique_ptr<APIInfo> Info;
};

class APIInfoAnalysis : public llvm::AnalysisInfoMixin<APIInfoAnalysis> {
  friend llvm::AnalysisInfoMixin<APIInfoAnalysis>;
  static llvm::AnalysisKey Key;

public:
  using Result = APIInfo;
  // The name the pass managers print.
  static llvm::StringRef name() { return "APIInfoAnalysis"; }
  Result run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc

namespace llvm {

// Registers APIInfoWrapperPass under "APIInfo".
void initializeAPIInfoWrapperPassPass(PassRegistry &Registry);

} // namespace llvm
