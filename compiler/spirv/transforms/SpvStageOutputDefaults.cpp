//===- SpvStageOutputDefaults.cpp - Output defaults, built-in varyings ----===//
//
// The steps that finish the outputs of the stages before the rasteriser
// and the built-ins passed between stages: default position and point
// size, an invariant vertex position, null initialisers for captured
// outputs nothing writes, located varyings for the per-vertex built-ins of
// tessellation and geometry stages, and hardware clip and cull outputs.
//
//===----------------------------------------------------------------------===//
#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

namespace pxc {
namespace output_defaults {
namespace {

// Storage classes, execution models and modes carry their SPIR-V numbers. The models before the
// fragment stage run from 0 to 3, which lets feedsRasteriser test them with one comparison.
enum : uint32_t {
  ScInput = 1,
  ScOutput = 3,
  ModelVertex = 0,
  ModelTessControl = 1,
  ModelTessEval = 2,
  ModelGeometry = 3,
  ModelFragment = 4,
  ModePointMode = 10,
  ModeOutputPoints = 27,
  BuiltInPosition = 0,
  KeyPositionOutput = 5570,
  KeyPointSizeOutput = 5574,
  KeyClipDistanceOutput = 5578,
  KeyCullDistanceOutput = 5582,
  HardwareClipDistance = 5587,
  HardwareCullDistance = 5588,
  ClipDistanceVaryingOutput = 5580,
  CullDistanceVaryingOutput = 5584,
};

// Key finds the existing variable; BuiltIn is the number its replacement is registered under and
// the one that selects the varying slot.
struct BuiltInVarying {
  uint32_t Key;
  uint32_t BuiltIn;
  const char *Name;
};

// Index key of a built-in input or output -> the varying that replaces it.
// Rows 8 and 9 are the fragment stage's clip and cull inputs.
constexpr BuiltInVarying BuiltInVaryings[] = {
    {5569, 5571, "gl_QZMBuiltInPositionVaryingInput"},
    {5570, 5572, "gl_QZMBuiltInPositionVaryingOutput"},
    {5573, 5575, "gl_QZMBuiltInPointSizeVaryingInput"},
    {5574, 5576, "gl_QZMBuiltInPointSizeVaryingOutput"},
    {5577, 5579, "gl_QZMBuiltInClipDistanceVaryingInput"},
    {5578, 5580, "gl_QZMBuiltInClipDistanceVaryingOutput"},
    {5581, 5583, "gl_QZMBuiltInCullDistanceVaryingInput"},
    {5582, 5584, "gl_QZMBuiltInCullDistanceVaryingOutput"},
    {5577, 5579, "gl_QZMBuiltInClipDistanceVaryingInput"},
    {5581, 5583, "gl_QZMBuiltInCullDistanceVaryingInput"},
};

uint32_t nextStageOf(const SpvModule &M) { return M.nextPipelineStage(M.getExecutionModel()); }

// Having no next stage counts as feeding the rasteriser, so a pipeline without a fragment shader
// still gets its defaults. Models above geometry never qualify.
bool feedsRasteriser(const SpvModule &M) {
  uint32_t Next = nextStageOf(M);
  return M.getExecutionModel() <= ModelGeometry &&
         (Next == ModelFragment || Next == SpvNoNextStage);
}

SpvVariable *builtInVariable(const SpvModule &M, uint32_t Key) {
  return spvDynCast<SpvVariable>(M.findBuiltInObject(Key));
}

// Stores Value into Pointer before the first instruction of every entry
// point.
void storeAtEntries(SpvModule &M, SpvObject *Pointer, SpvObject *Value) {
  // The store goes ahead of all the shader's own code, so whatever the shader writes later
  // overrides the default. Entry points without a body are skipped.
  for (SpvEntryPoint *Entry : M.getEntryPoints()) {
    if (Entry->getBlocks().empty())
      continue;
    if (SpvInstruction *First = Entry->getBlocks().front()->getFirstInstruction())
      SpvInstruction::insertStoreBefore(First, SpvOperand(Pointer), Value);
  }
}

// Replaces V by a new variable of V's storage class and type, with the
// row's BuiltIn value and name, at the row's varying location.
SpvVariable *replaceByVarying(SpvModule &M, SpvVariable &V, const BuiltInVarying &Row) {
  SpvDecorationMap Located;
  uint32_t Location = M.getCompileContext()->getBuiltInVaryingSlot(Row.BuiltIn);
  Located.set(SpvDecoration::Location, {SpvOperand::literal(Location)});
  SpvVariable *Varying = M.createBuiltInVariable(Row.BuiltIn, Row.Name, V.getStorageClass(),
                                                 V.getDataType(), nullptr, Located);
  // V is superseded only once its replacement exists; on null it stays as it was, and callers
  // count no change.
  if (Varying)
    V.supersedeBy(Varying);
  return Varying;
}

} // namespace

// Gives the position a default of (0, 0, 0, 1) in the stage that feeds the rasteriser, creating a
// four-component float output if the shader declares none.
bool initialisePosition(SpvModule &M) {
  if (M.getEntryPoints().empty() || !feedsRasteriser(M))
    return false;
  SpvVariable *Position = builtInVariable(M, KeyPositionOutput);
  SpvType *Float = M.getFloatType(32);
  if (!Position)
    Position = M.createBuiltInVariable(BuiltInPosition, "gl_Position", ScOutput,
                                       SpvType::getVectorOf(4, Float), nullptr, {});
  SpvType *Type = Position ? Position->getDataType() : nullptr;
  // A per-vertex array of positions has no one value to set.
  if (!Type || Type->getKind() != SpvObjectKind::TypeVector || Type->getElementCount() != 4)
    return Position != nullptr;
  SpvType *Component = Type->getElementType(0);
  // The constants come from the component type of the variable found, not from the 32-bit float
  // above, so the stored value matches the declared type. A w of 1 keeps the perspective divide
  // defined.
  SpvObject *Zero = Component->getFloatConstant(0.0);
  SpvObject *One = Component->getFloatConstant(1.0);
  storeAtEntries(M, Position, Type->getConstantComposite({Zero, Zero, Zero, One}));
  return true;
}

// Stores a point size of 1.0 where points can reach the fragment stage. Unlike the position
// default, this needs an actual fragment stage next: a pipeline that ends here gets none.
bool initialisePointSize(SpvModule &M) {
  if (M.getEntryPoints().empty() || nextStageOf(M) != ModelFragment)
    return false;
  SpvCompileContext *Context = M.getCompileContext();
  if (!Context)
    return false;
  switch (M.getExecutionModel()) {
  // Each stage has its own sign that points are drawn: the compile context answers for vertex
  // shaders, an execution mode for tessellation evaluation and geometry.
  case ModelVertex:
    if (!Context->needsVertexPointSize())
      return false;
    break;
  case ModelTessControl:
    // Tessellation control output goes to the evaluation stage, so this pairing is an invalid
    // pipeline and is reported rather than skipped.
    return Context->fail("a tessellation control shader cannot feed the fragment stage");
  case ModelTessEval:
    if (!M.findExecutionMode(ModePointMode))
      return false;
    break;
  case ModelGeometry:
    if (!M.findExecutionMode(ModeOutputPoints))
      return false;
    break;
  default:
    return false;
  }
  SpvType *Float = M.getFloatType(32);
  SpvVariable *PointSize = builtInVariable(M, KeyPointSizeOutput);
  if (!PointSize)
    PointSize =
        M.createBuiltInVariable(KeyPointSizeOutput, "gl_PointSize", ScOutput, Float, nullptr, {});
  SpvType *Type = PointSize ? PointSize->getDataType() : nullptr;
  // Only a plain float can take the scalar default; with any other type nothing is stored.
  if (!Type || Type->getKind() != SpvObjectKind::TypeFloat)
    return PointSize != nullptr;
  storeAtEntries(M, PointSize, Type->getFloatConstant(1.0));
  return true;
}

// Applies to vertex shaders whatever stage follows. Invariant makes the same position computation
// give identical results in different shaders, which multi-pass depth tests depend on. No position
// is created here if the shader has none.
bool markPositionAsInvariant(SpvModule &M) {
  if (M.getEntryPoints().empty() || M.getExecutionModel() != ModelVertex)
    return false;
  SpvObject *Position = M.findBuiltInObject(KeyPositionOutput);
  if (!Position)
    return false;
  Position->setDecoration(SpvDecoration::Invariant, {});
  return true;
}

// A captured output that no instruction touches would be recorded with undefined contents; a null
// initialiser makes it zero. Outputs with an initialiser keep it, and types without a null value
// are passed over.
bool initialiseXfbOutputs(SpvModule &M) {
  if (M.getEntryPoints().empty() || !feedsRasteriser(M))
    return false;
  bool Changed = false;
  std::vector<SpvVariable *> Variables = M.getGlobalVariables();
  for (SpvVariable *Variable : Variables) {
    if (Variable->superseded() || Variable->getStorageClass() != ScOutput ||
        Variable->getInitialiser() || Variable->hasInstructionUse() ||
        !Variable->isCapturedOutput())
      continue;
    SpvType *Type = Variable->getDataType();
    if (SpvConstant *Null = Type ? Type->getNullValue() : nullptr) {
      Variable->setInitialiser(Null);
      Changed = true;
    }
  }
  return Changed;
}

// Both sides of a stage link must reach the same decision, so inputs depend on this stage and
// outputs on the next one. If geometry counts as arrayed, a vertex shader feeding it has its
// outputs replaced, and the geometry shader its inputs.
bool rewriteVertexBuiltinsAsVaryings(SpvModule &M) {
  if (M.getEntryPoints().empty() || !M.getCompileContext())
    return false;
  bool Current = isArrayedIoModel(M.getExecutionModel());
  bool Next = isArrayedIoModel(nextStageOf(M));
  if (!Current && !Next)
    return false;
  bool Changed = false;
  // Stops before rows 8 and 9, which repeat the keys of rows 4 and 6 for addClipCullOutputs.
  for (unsigned Row = 0; Row < 8; ++Row) {
    SpvVariable *V = builtInVariable(M, BuiltInVaryings[Row].Key);
    if (!V)
      continue;
    bool Handled = V->getStorageClass() == ScInput    ? Current
                   : V->getStorageClass() == ScOutput ? Next
                                                      : false;
    if (Handled && replaceByVarying(M, *V, BuiltInVaryings[Row]))
      Changed = true;
  }
  return Changed;
}

// Handles both ends of the clip and cull link: the fragment stage has its inputs replaced by
// varyings, and the last stage before the rasteriser has its outputs split. Other stages are left
// unchanged.
bool addClipCullOutputs(SpvModule &M) {
  if (M.getEntryPoints().empty() || !M.getCompileContext())
    return false;
  uint32_t Model = M.getExecutionModel();
  bool Changed = false;
  if (Model == ModelFragment) {
    for (unsigned Row : {8u, 9u})
      if (SpvVariable *V = builtInVariable(M, BuiltInVaryings[Row].Key))
        Changed |= replaceByVarying(M, *V, BuiltInVaryings[Row]) != nullptr;
    return Changed;
  }
  if (Model != M.lastPreRasterStage())
    return false;
  // One row per output to split. Clip distance, found under 5578, is split into hardware output
  // 5587 and varying 5580, the number that row 5 of BuiltInVaryings also uses.
  const struct {
    uint32_t Key, Hardware, Varying;
    const char *Name;
  } Splits[] = {
      {KeyClipDistanceOutput, HardwareClipDistance, ClipDistanceVaryingOutput,
       "gl_QZMClipDistance"},
      {KeyCullDistanceOutput, HardwareCullDistance, CullDistanceVaryingOutput,
       "gl_QZMCullDistance"},
  };
  for (const auto &Split : Splits) {
    SpvVariable *V = builtInVariable(M, Split.Key);
    // An output that no instruction uses has nothing to pass on, so it is not split.
    if (!V || !V->hasInstructionUse())
      continue;
    // The location belongs to the varying half, so it is looked up by the varying's number and not
    // the hardware one.
    uint32_t Location = M.getCompileContext()->getBuiltInVaryingSlot(Split.Varying);
    Changed |=
        V->splitHardwareOutput(Split.Hardware, Split.Varying, Split.Name, Location) != nullptr;
  }
  return Changed;
}

} // namespace output_defaults

// These wrappers give the inner steps the names the header declares in pxc. The qualifier is
// essential: without it each wrapper would call itself.
bool initialisePosition(SpvModule &Module) { return output_defaults::initialisePosition(Module); }
bool initialisePointSize(SpvModule &Module) { return output_defaults::initialisePointSize(Module); }
bool markPositionAsInvariant(SpvModule &Module) {
  return output_defaults::markPositionAsInvariant(Module);
}
bool initialiseXfbOutputs(SpvModule &Module) {
  return output_defaults::initialiseXfbOutputs(Module);
}
bool rewriteVertexBuiltinsAsVaryings(SpvModule &Module) {
  return output_defaults::rewriteVertexBuiltinsAsVaryings(Module);
}
bool addClipCullOutputs(SpvModule &Module) { return output_defaults::addClipCullOutputs(Module); }

} // namespace pxc
