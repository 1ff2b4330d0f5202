//===- GLSLModuleContext.h - What one module compile owns -----------------===//
//
// The driver's object of one compile ("Context_Update"): the LLVM context,
// the module and the target machine, destroyed in the reverse order (the
// machine, then the module, then the context), and the records the
// translation shares with the passes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/NamedCompilerObject.h"
#include "target/ZYTTargetMachinePool.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <memory>

namespace pxc {

class GLSLModuleContext : public NamedCompilerObject {
public:
  GLSLModuleContext(GLSLCompilerState *State, SymbolTable *Table, GLSLModuleResult *Result,
                    PooledZYTTargetMachine Machine);
  ~GLSLModuleContext() override;

  GLSLProgramInfo *programInfo;
  GLSLModuleResult *moduleResult;
  TranslatedSymbolInfo *symbolInfo;
  ShaderModuleFlags moduleFlags;
  // Members go in reverse: the machine, then the module, then the context.
  std::unique_ptr<llvm::LLVMContext> context;
  std::unique_ptr<llvm::Module> module;
  PooledZYTTargetMachine targetMachine;
};

} // namespace pxc
