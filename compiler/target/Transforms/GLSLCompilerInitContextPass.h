//===- GLSLCompilerInitContextPass.h - Adapt a GLSL module to its stage ---===//
//
// First pass of the GLSL road's second pipeline: adapts the translated
// module to its shader stage and to the tables of the compile request, and
// fills the pass-request word from which the driver builds the clean-up
// that follows. The adaptation belongs to the GLSL IR generation; the pass
// runs it through GLSLContextSetup, which the road implements. Without one
// (as under pxopt) the pass changes nothing.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"

namespace pxc {

// How a context set-up left the module.
enum class ContextSetupChange {
  None,         // nothing changed
  KeptBlocks,   // instructions or globals changed, every block kept
  ChangedBlocks // blocks were added, split or removed
};

// The stage adaptation of one compile.
class GLSLContextSetup {
public:
  virtual ~GLSLContextSetup();
  virtual ContextSetupChange run(llvm::Module &M) = 0;
};

class glslCompilerInitContextPass : public llvm::PassInfoMixin<glslCompilerInitContextPass> {
public:
  // Setup may be null: the pass then changes nothing. It must outlive the
  // pass.
  explicit glslCompilerInitContextPass(GLSLContextSetup *Setup = nullptr) : Setup(Setup) {}

  static llvm::StringRef name() { return "glslCompilerInitContextPass"; }
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

private:
  GLSLContextSetup *Setup;
};

} // namespace pxc
