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
#include <tuple>

namespace llvm {
// Forward declarations are enough here because the loop run signature takes both classes by
// reference only; a body that looks inside them needs their full headers.
class LPMUpdater;
class Loop;
} // namespace llvm

namespace pxc {

class ZYTTargetMachine;

// The parameters a placeholder's constructor keeps for the body to come.
template <typename... ParamTs> class PlaceholderParams {
public:
  // The values are copied into the tuple in declaration order. A parameter of reference type stays
  // a reference, so the object behind it must outlive the pass.
  explicit PlaceholderParams(ParamTs... Values) : Kept(Values...) {}
  template <unsigned I> decltype(auto) param() const { return std::get<I>(Kept); }

private:
  std::tuple<ParamTs...> Kept;
};

// One run macro exists per IR unit, picked by token pasting. They expand where a list entry is
// expanded, so they must stay defined until the list has been included. Returning all() is right
// only while the body leaves the IR alone: a body that changes it has to report less, or stale
// analyses stay cached.
#define PX_PLACEHOLDER_RUN_Module                                                                  \
  llvm::PreservedAnalyses run(llvm::Module &, llvm::ModuleAnalysisManager &) {                     \
    return llvm::PreservedAnalyses::all();                                                         \
  }
#define PX_PLACEHOLDER_RUN_Function                                                                \
  llvm::PreservedAnalyses run(llvm::Function &, llvm::FunctionAnalysisManager &) {                 \
    return llvm::PreservedAnalyses::all();                                                         \
  }
// Loop passes are called with two extra arguments, the standard loop analyses and the updater, so
// this signature differs from the other two.
#define PX_PLACEHOLDER_RUN_Loop                                                                    \
  llvm::PreservedAnalyses run(llvm::Loop &, llvm::LoopAnalysisManager &,                           \
                              llvm::LoopStandardAnalysisResults &, llvm::LPMUpdater &) {           \
    return llvm::PreservedAnalyses::all();                                                         \
  }
// Strips the parentheses that let a comma-separated list travel as one macro argument:
// PX_UNPARENTHESISE (bool, unsigned) becomes bool, unsigned.
#define PX_UNPARENTHESISE(...) __VA_ARGS__

// UNIT must be spelled exactly Module, Function or Loop, since it completes the name of a run
// macro. The explicit name() hides the mixin's, which would include the pxc:: qualifier.
#define PLACEHOLDER_PASS(NAME, UNIT)                                                               \
  class NAME : public llvm::PassInfoMixin<NAME> {                                                  \
  public:                                                                                          \
    static llvm::StringRef name() { return #NAME; }                                                \
    PX_PLACEHOLDER_RUN_##UNIT                                                                      \
  };
#define EMPTY_PASS(NAME, UNIT) PLACEHOLDER_PASS(NAME, UNIT)
// TYPES and PARAMS are parenthesised lists that must match in length and order, because the
// enumerators count from 0 and serve as tuple indices. With TYPES (bool, unsigned) and PARAMS (A,
// B), B is 1 and param<B>() reads the unsigned. The constructor is inherited from the parameter
// base.
#define PLACEHOLDER_PASS_WITH_PARAMS(NAME, UNIT, TYPES, PARAMS)                                    \
  class NAME : public llvm::PassInfoMixin<NAME>,                                                   \
               public PlaceholderParams<PX_UNPARENTHESISE TYPES> {                                 \
  public:                                                                                          \
    enum Param : unsigned { PX_UNPARENTHESISE PARAMS };                                            \
    using PlaceholderParams::PlaceholderParams;                                                    \
    static llvm::StringRef name() { return #NAME; }                                                \
    PX_PLACEHOLDER_RUN_##UNIT                                                                      \
  };
#include "target/Pipeline/PlaceholderPasses.def"

#undef PX_PLACEHOLDER_RUN_Module
#undef PX_PLACEHOLDER_RUN_Function
#undef PX_PLACEHOLDER_RUN_Loop
#undef PX_UNPARENTHESISE

} // namespace pxc
