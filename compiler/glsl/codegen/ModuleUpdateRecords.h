//===- ModuleUpdateRecords.h - The translation seen by the module update --===//
//
// PreSerializationModuleUpdatePass reads the shader type and built-in
// globals of a translation, writes its facts into the compile's flag word
// and notes uniform sample offsets on sampler records, through
// ModuleUpdateRecords; this is that view of a GLSL translation. Built-ins
// are looked up by built-in id, and a sampler's record is the one its index
// names as a variable key.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Transforms/PreSerializationModuleUpdatePass.h"

namespace pxc {

class TranslatedSymbolInfo;
struct GLSLModuleResult;
struct ShaderModuleFlags;

class TranslatedModuleUpdateRecords final : public ModuleUpdateRecords {
public:
  // Every argument must outlive this view.
  TranslatedModuleUpdateRecords(TranslatedSymbolInfo &Info, GLSLModuleResult &Result,
                                ShaderModuleFlags &Flags)
      : Info(Info), Result(Result), Flags(Flags) {}

  unsigned getShaderType() override;
  uint32_t &factFlags() override;
  llvm::GlobalVariable *findBuiltinGlobal(llvm::Module &M, unsigned BuiltinId) override;
  void recordUniformSampleOffset(uint32_t SamplerIndex, llvm::StringRef UniformKey) override;

private:
  TranslatedSymbolInfo &Info;
  GLSLModuleResult &Result;
  ShaderModuleFlags &Flags;
};

} // namespace pxc
