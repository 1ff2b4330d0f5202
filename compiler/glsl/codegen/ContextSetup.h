//===- ContextSetup.h - Adapting a GLSL module to its stage ---------------===//
//
// The context set-up of the GLSL road: after the first pipeline, one
// ContextUpdate of the module's stage rewrites the module through five
// stage operations in a fixed order (inputs, interface, body, then the
// stage's finish), beside module-wide rewrites of the set-up itself, and
// sets the pass-request bits of the clean-up that must follow. The pass
// (glslCompilerInitContextPass) runs it through GLSLStageContextSetup.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLIRBuilder.h"
#include "glsl/codegen/NamedCompilerObject.h"
#include "target/Transforms/GLSLCompilerInitContextPass.h"

#include <cstdint>
#include <memory>

namespace llvm {
class BasicBlock;
class LLVMContext;
class Module;
class StoreInst;
class Value;
} // namespace llvm

namespace pxc {

class TranslatedSymbolInfo;
class TypeSizeInfo;
struct GLSLModuleResult;
struct ShaderModuleFlags;

// The module-flag fact: the code generator translated texture lookups.
constexpr uint32_t SamplesTexturesFact = 0x400;
// The module-flag fact: the shader stores to global memory.
constexpr uint32_t WritesGlobalMemoryFact = 0x80;

class ContextUpdate : public NamedCompilerObject {
public:
  ContextUpdate(GLSLCompilerState *State, TranslatedSymbolInfo *SymbolInfo,
                GLSLModuleResult *ModuleResult, ShaderModuleFlags *ModuleFlags,
                uint32_t *PassRequests);
  ~ContextUpdate() override;

  // The stage operations, in the order of their slots.
  virtual void defineSamplerQueries(llvm::Module &M);
  virtual void finishStage(llvm::Module &M) = 0;
  virtual void lowerInputs(llvm::Module &M) = 0;
  virtual void lowerStageBody(llvm::Module &M) = 0;
  virtual void recordInterfaceInfo(llvm::Module &M) = 0;

  // The object's builder, made on the first call.
  GLSLIRBuilder &getBuilder(llvm::LLVMContext &Ctx);
  bool hasBuilder() const { return builder != nullptr; }

  // Operations that change the module without the builder say so here, so
  // that the pass reports the analyses it invalidated.
  void noteModuleChanged() { moduleChanged = true; }
  void noteBlocksChanged() { moduleChanged = blocksChanged = true; }
  ContextSetupChange change() const;

  TranslatedSymbolInfo *symbolInfo;
  GLSLModuleResult *moduleResult;
  ShaderModuleFlags *moduleFlags;
  std::unique_ptr<TypeSizeInfo> typeSizeInfo;
  uint32_t *passRequests;
  uint8_t samplesTextures;

private:
  std::unique_ptr<GLSLIRBuilder> builder;
  bool moduleChanged = false;
  bool blocksChanged = false;
};

// The stage object of a shader type (0 vertex, 1 fragment, 2 compute, 3-5
// geometry and tessellation); null for another type.
std::unique_ptr<ContextUpdate> createContextUpdate(uint32_t ShaderType, GLSLCompilerState *State,
                                                   TranslatedSymbolInfo *SymbolInfo,
                                                   GLSLModuleResult *ModuleResult,
                                                   ShaderModuleFlags *ModuleFlags,
                                                   uint32_t *PassRequests);

// The context set-up of one compile, as the driver hands it to the pass.
class GLSLStageContextSetup : public GLSLContextSetup {
public:
  GLSLStageContextSetup(GLSLCompilerState *State, TranslatedSymbolInfo *SymbolInfo,
                        GLSLModuleResult *ModuleResult, ShaderModuleFlags *ModuleFlags,
                        uint32_t *PassRequests)
      : State(State), SymbolInfo(SymbolInfo), ModuleResult(ModuleResult), ModuleFlags(ModuleFlags),
        PassRequests(PassRequests) {}

  ContextSetupChange run(llvm::Module &M) override;

private:
  GLSLCompilerState *State;
  TranslatedSymbolInfo *SymbolInfo;
  GLSLModuleResult *ModuleResult;
  ShaderModuleFlags *ModuleFlags;
  uint32_t *PassRequests;
};

// Filter emulation of the request's samplers: each sample call gets its
// ".FilterEmu." twin, chosen always or, for named samplers, at run time by
// "VEM::HasFilterEmulation".
void emulateTextureFilters(ContextUpdate &Update, llvm::Module &M);

// Gives every "VEM::GetImageFormat" function its body: the format the
// image value carries, or the request's override of that image.
void defineImageFormatQueries(ContextUpdate &Update, llvm::Module &M);

// The first store among the users of V, looking through element pointers
// and bitcasts (instructions only); null when there is none.
llvm::StoreInst *findStoreThroughCasts(llvm::Value *V);

// The i32 sampler id of a sampler value (element 2 holds its index): the
// id a "VEM::GetSamplerIDFromIndex" call was made from when the index came
// from one, else a new such call at the builder's insertion point. Null
// when the declaration cannot be made.
llvm::Value *emitGetSamplerID(ContextUpdate &Update, llvm::Module &M, GLSLIRBuilder &Builder,
                              llvm::Value *Sampler);

// Sets the builder before the first instruction of BB that is neither an
// alloca nor a phi; true (builder untouched) when there is none.
bool skipAllocasAndPhis(llvm::BasicBlock &BB, GLSLIRBuilder &Builder);

} // namespace pxc
