//===- ContextSetupStages.h - The stage classes of the context set-up -----===//
#pragma once

#include "glsl/codegen/ContextSetup.h"

#include "llvm/ADT/ArrayRef.h"

#include <functional>

struct VupRedirectInfo;

namespace llvm {
class CallInst;
class Constant;
class Function;
class GlobalVariable;
class Instruction;
class Value;
} // namespace llvm

namespace pxc {

struct FragmentInputSubstitution;
struct FullySpecifiedType;
struct TranslatedSymbol;

// The built-in id of gl_Position.
constexpr uint32_t PositionBuiltinId = 1;
// The storage qualifier of vertex outputs ("vertex out/varying").
constexpr uint32_t VaryingOutStorage = 10;
// The requests of a step that generated function bodies: inline them,
// simplify and break their constant expressions.
constexpr uint32_t GeneratedBodyRequests = 0x29;

class VertexContextUpdate : public ContextUpdate {
public:
  using ContextUpdate::ContextUpdate;
  void finishStage(llvm::Module &M) override;
  void lowerInputs(llvm::Module &M) override;
  void lowerStageBody(llvm::Module &M) override;
  void recordInterfaceInfo(llvm::Module &M) override;

  // Replaces every read of built-in BuiltinId by a "VEM::GetVertexID" call
  // of Register at the start of the read's block; with Force, a shader
  // without the built-in gets one such call at the start of main. The last
  // call made, or null.
  llvm::Value *loadBuiltinFromVertexInput(llvm::Module &M, GLSLIRBuilder &Builder,
                                          uint32_t BuiltinId, uint32_t Register, bool Force);

  // Output kind 2 for an output that maps the position to screen space,
  // 1 for a copy of gl_Position.
  void findPositionDerivedOutputs(llvm::Module &M);
  // Output kind 4 for an output written once with a constant (record kind
  // 6) or with a (swizzled) uniform (record kind 7).
  void foldConstantAndUniformOutputs(llvm::Module &M);
  // With outputs written to memory: the built-in outputs of gl_Position's
  // block become members of one block variable "%x_data".
  void gatherPerVertexOutputs(llvm::Module &M);
  // Moves the outputs to the end of the globals in the order of the
  // driver's output locations, unlisted ones last; true on failure.
  bool reorderVertexOutputs(llvm::Module &M);

private:
  const char *declareOutputConstant(const FullySpecifiedType &Output, llvm::Constant *K);
  bool redirectInputs(llvm::Module &M, const VupRedirectInfo &Redirect);
  // The primitive id of the vertex, offset by the base, into the output
  // the next stage reads.
  void forwardPrimitiveId(llvm::Module &M);
};

// Adapts a fragment shader to the draw state of the request: constant
// texels, pixel-local storage and screen-space sampling decided per sampler
// at run time, substituted inputs, the window position's origin, blending
// and packing of the outputs.
class FragmentContextUpdate : public ContextUpdate {
public:
  using ContextUpdate::ContextUpdate;
  void defineSamplerQueries(llvm::Module &M) override;
  void finishStage(llvm::Module &M) override;
  void lowerInputs(llvm::Module &M) override;
  void lowerStageBody(llvm::Module &M) override;
  void recordInterfaceInfo(llvm::Module &M) override;

  // Records on each sampler's symbol how its plain sample calls compute
  // their coordinates. Either argument may be null.
  void classifySampleCoordinates(llvm::Module &M, llvm::GlobalVariable *FragCoord,
                                 llvm::Function *GetFragCoord);
  // True after a failure that stopped the substitutions.
  bool substituteFragmentInputs(llvm::Module &M);
  // Each "VEM::GetFragCoord" call replaced by Rewrite's value, given the
  // builder after a clone of the call (the start position) and the loaded
  // adjustment; false (an internal error counted) for a vector that is not
  // the window position's.
  using FragCoordRewrite =
      std::function<llvm::Value *(GLSLIRBuilder &, llvm::Value *Position, llvm::Value *Adjust)>;
  bool rewriteFragCoordCalls(llvm::Function &GetFragCoord, llvm::GlobalVariable &Adjust,
                             const FragCoordRewrite &Rewrite);
  void rewriteFragCoordDesktop(llvm::Module &M);
  void rewriteFragCoordES(llvm::Module &M);

  // Each wraps the sample call's value into a select of the adapted value,
  // the call staying its third operand.
  void rewriteConstantTexSample(llvm::Module &M, llvm::CallInst *Call);
  void rewritePLSSample(llvm::Module &M, llvm::CallInst *Call);
  void rewriteScreenSpaceSample(llvm::Module &M, llvm::CallInst *Call);

private:
  // Whether some listed sampler (up to the first name the program lacks)
  // is not an array.
  bool constantTexDataApplies();
  // Bodies of the queries the sample-call rewrites declared; whether one
  // was defined that asks for the generated-body clean-up.
  bool defineConstantTexQueries(llvm::Module &M);
  bool definePLSQueries(llvm::Module &M);
  bool defineScreenSpaceQuery(llvm::Module &M);
  // The uniform a substitution by a uniform names, declared when the
  // program has none; 0 when it cannot be.
  uint32_t substituteUniformId(const FragmentInputSubstitution &Entry,
                               const TranslatedSymbol *Input);
  // The uniform's module global, made with its records when the
  // translation left none; null when its type cannot be translated.
  llvm::GlobalVariable *substituteUniformGlobal(llvm::Module &M, uint32_t UniformId);
  // The symbol id of a sampler the request names; 0 after reporting it.
  uint32_t requestedSamplerId(llvm::Module &M, const char *Name, FullySpecifiedType **Record);
  // Packs the outputs; true when gl_FragColor was one of them.
  bool packOutputs(llvm::Module &M, llvm::ArrayRef<llvm::Instruction *> Returns);
  void storeOutputDefaults(llvm::Module &M, llvm::ArrayRef<llvm::Instruction *> Returns);
  // Whether the output gets the zero default of the outputs' defaults.
  bool takesOutputDefault(llvm::GlobalVariable &Output,
                          llvm::ArrayRef<llvm::Instruction *> Returns);
  void placeBlendConstant(llvm::Module &M, llvm::GlobalVariable &BlendConstant);
};

class ComputeContextUpdate : public ContextUpdate {
public:
  using ContextUpdate::ContextUpdate;
  void finishStage(llvm::Module &M) override;
  void lowerInputs(llvm::Module &) override {}
  void lowerStageBody(llvm::Module &M) override;
  void recordInterfaceInfo(llvm::Module &) override {}

private:
  // Each "VEM::GetLocalWorkgroupSize" call becomes the size it asks for.
  void foldLocalSizeQueries(llvm::Module &M, const uint32_t Sizes[3]);
  // Operand 0 of "GLSL.API.work_group_size": the sizes as decimal strings.
  void recordWorkGroupSize(llvm::Module &M, const uint32_t Sizes[3]);
};

class GeometryTessContextUpdate : public ContextUpdate {
public:
  GeometryTessContextUpdate(GLSLCompilerState *State, TranslatedSymbolInfo *SymbolInfo,
                            GLSLModuleResult *ModuleResult, ShaderModuleFlags *ModuleFlags,
                            uint32_t *PassRequests, uint32_t ShaderType)
      : ContextUpdate(State, SymbolInfo, ModuleResult, ModuleFlags, PassRequests),
        shaderType(ShaderType) {}
  void finishStage(llvm::Module &M) override;
  void lowerInputs(llvm::Module &M) override;
  void lowerStageBody(llvm::Module &M) override;
  void recordInterfaceInfo(llvm::Module &) override {}

  uint32_t shaderType; // 3 geometry, 4 tessellation control, 5 evaluation
};

// Reports a request-table entry or a module fact the set-up cannot use:
// the module gets "GLSL.HasCompilerError", which fails the compile, and the
// state's log counts an internal error.
void reportContextSetupError(llvm::Module &M, GLSLCompilerState *State);

} // namespace pxc
