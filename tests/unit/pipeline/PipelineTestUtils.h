// Helpers of the pipeline tests: zyt machines, IR parsing, and a recorder
// of the passes a pipeline runs.
#pragma once

#include "target/ZYTTargetMachine.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pxc {
namespace test {

inline std::unique_ptr<ZYTTargetMachine> makeMachine(llvm::StringRef Triple, llvm::StringRef FS,
                                                     const llvm::TargetOptions &Options = {}) {
  // Registration happens on each call, including calls from several threads at once in the
  // concurrent compile test, so it has to tolerate both.
  registerZYTTargets();
  std::string Error;
  std::unique_ptr<ZYTTargetMachine> TM = createZYTTargetMachineFor(Triple, FS, Options, Error);
  EXPECT_TRUE(TM) << Error;
  return TM;
}

inline std::unique_ptr<llvm::Module> parseModule(llvm::LLVMContext &Ctx, llvm::StringRef IR) {
  llvm::SMDiagnostic Diag;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(IR, Diag, Ctx);
  // A parse error is recorded as a test failure with the diagnostic, and the caller still gets
  // null, which it must check before use.
  if (!M) {
    std::string Text;
    llvm::raw_string_ostream OS(Text);
    Diag.print("test", OS);
    ADD_FAILURE() << OS.str();
  }
  return M;
}

inline std::string printModule(const llvm::Module &M) {
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  M.print(OS, nullptr);
  return OS.str();
}

// Records, in order, the passes a pipeline runs: pass managers, adaptors,
// the loop adaptor's own canonicalisation and whatever runs inside a
// recorded pass (the module inliner's internals) are left out.
class PassRecorder {
public:
  // The callbacks capture this, so the recorder must stay in place and outlive any run that uses
  // PIC. LLVM reports a pass that invalidated its own IR unit through the second after-callback
  // instead of the first; without it that pass's frame would stay on the stack.
  explicit PassRecorder(llvm::PassInstrumentationCallbacks &PIC) {
    PIC.registerBeforeNonSkippedPassCallback([this](llvm::StringRef P, llvm::Any) { before(P); });
    PIC.registerAfterPassCallback(
        [this](llvm::StringRef, llvm::Any, const llvm::PreservedAnalyses &) { after(); });
    PIC.registerAfterPassInvalidatedCallback(
        [this](llvm::StringRef, const llvm::PreservedAnalyses &) { after(); });
  }

  std::vector<std::string> Names;

private:
  struct Frame {
    std::string Name;
    bool Recorded;
  };
  std::vector<Frame> Stack;

  static bool isStructural(llvm::StringRef N) {
    return N.startswith("PassManager<") || N.endswith("Adaptor");
  }
  // Matches a pass directly under the loop adaptor, or under a function pass manager that is.
  // Passes inside a loop pass manager have that manager on top and are still recorded.
  bool insideLoopCanonicalisation() const {
    size_t N = Stack.size();
    if (N >= 1 && Stack[N - 1].Name == "FunctionToLoopPassAdaptor")
      return true;
    return N >= 2 && llvm::StringRef(Stack[N - 1].Name).startswith("PassManager<llvm::Function") &&
           Stack[N - 2].Name == "FunctionToLoopPassAdaptor";
  }
  void before(llvm::StringRef P) {
    bool Inside = false;
    for (const Frame &F : Stack)
      Inside |= F.Recorded;
    bool Record = !Inside && !isStructural(P) && !insideLoopCanonicalisation();
    if (Record)
      Names.push_back(P.str());
    // Unrecorded passes are pushed too, so that each after() pops its own frame and later passes
    // can see their real parents.
    Stack.push_back({P.str(), Record});
  }
  void after() {
    if (!Stack.empty())
      Stack.pop_back();
  }
};

} // namespace test
} // namespace pxc
