//===- SpvHardwareBuiltIns.cpp - The hardware's own interface variables ---===//
//
// addExtraHWSymbols gives a shader the interface variables the hardware and
// the driver's pipeline need beyond what SPIR-V spells out: built-ins that
// others are computed from, the sample position table, a private view
// index, the primitive id and viewport index carried as varyings, function
// calls in place of ray hit distances, and a few driver-provided values.
//
//===----------------------------------------------------------------------===//
#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include "spirv/model/ExtInstSetNames.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvCapabilityDependencies.h"
#include "spirv/transforms/SpvInterfaceStepUtils.h"

#include "llvm/ADT/Twine.h"

#include <iterator>

namespace pxc {
namespace hardware_builtins {
namespace {

// Storage classes, execution models, opcodes and built-in keys share one unscoped enum. The order
// of the models matters: addPrimitiveIdVaryings treats values up to ModelGeometry as the stages
// before the rasteriser, and addSymbols tests the range from ModelIntersection to ModelClosestHit.
enum : uint32_t {
  ScInput = 1,
  ScOutput = 3,
  ScPrivate = 6,
  ModelVertex = 0,
  ModelTessControl = 1,
  ModelTessEval = 2,
  ModelGeometry = 3,
  ModelFragment = 4,
  ModelIntersection = 5314,
  ModelClosestHit = 5316,
  OpExtInst = 12,
  OpFunctionCall = 57,
  OpDemoteToHelperInvocation = 5380,
  OpIsHelperInvocation = 5381,
  GlslInterpolateAtSample = 77,
  DimSubpassData = 6,
  FunctionControlPure = 4,
  BuiltInInvocationId = 8,
  BuiltInViewportIndex = 10,
  BuiltInTessLevelOuter = 11,
  BuiltInTessLevelInner = 12,
  BuiltInPatchVertices = 14,
  BuiltInFragCoord = 15,
  BuiltInFrontFacing = 17,
  BuiltInSamplePosition = 19,
  BuiltInHelperInvocation = 23,
  BuiltInViewIndex = 4440,
  BuiltInRayTmax = 5326,
  BuiltInHitT = 5332,
  KeyPrimitiveIdInput = 5593,
  KeyPrimitiveIdOutput = 5594,
  SamplePositionTable = 5568,
  PrivateViewIndex = 5592,
  PrimitiveIdVaryingInput = 5595,
  PrimitiveIdVaryingOutput = 5596,
  PrimitiveIdDriverInput = 5597,
  InstanceNum = 5598,
  SwapFrontFacing = 5599,
  PatchVerticesIn = 5600,
  HardwareViewportIndex = 5601,
  ViewportIndexVaryingInput = 5602,
  ViewportIndexVaryingOutput = 5603,
  // A slot with this value means that the varying gets no Location, see locatedFlat.
  NoVaryingSlot = 0xFFFFFFFFu,
};

// Sample positions for 1, 2, 4 and 8 samples, one run after the other: n
// samples use the n pairs from entry n - 1.
constexpr float SamplePositions[15][2] = {
    {0.5f, 0.5f},       {0.75f, 0.75f},     {0.25f, 0.25f},     {0.375f, 0.125f},
    {0.875f, 0.375f},   {0.125f, 0.625f},   {0.625f, 0.875f},   {0.5625f, 0.3125f},
    {0.4375f, 0.6875f}, {0.8125f, 0.5625f}, {0.3125f, 0.1875f}, {0.1875f, 0.8125f},
    {0.0625f, 0.4375f}, {0.6875f, 0.9375f}, {0.9375f, 0.0625f},
};

SpvVariable *builtInVariable(const SpvModule &M, uint32_t Key) {
  return spvDynCast<SpvVariable>(M.findBuiltInObject(Key));
}

// Flat keeps ids and indexes from being interpolated between vertices, which would turn them into
// meaningless values.
SpvDecorationMap locatedFlat(uint32_t Location) {
  SpvDecorationMap Decorations;
  Decorations.set(SpvDecoration::Flat, {});
  if (Location != NoVaryingSlot)
    Decorations.set(SpvDecoration::Location, {SpvOperand::literal(Location)});
  return Decorations;
}

bool hasSubpassImage(const SpvModule &M) {
  for (const SpvObject *Type : M.getTypes())
    if (const auto *Image = spvDynCast<SpvTypeImage>(Type))
      if (Image->getProperties().Dim == DimSubpassData)
        return true;
  return false;
}

bool callsInterpolateAtSample(const SpvModule &M) {
  for (const SpvInstruction *Inst : M.instructionsWithOpcode(OpExtInst)) {
    if (Inst->getOperandCount() < 2)
      continue;
    const auto *Set = spvDynCast<SpvExtInstImport>(Inst->getOperand(0).getObject());
    // The number 77 means InterpolateAtSample in the GLSL.std.450 set alone; another set can use
    // it for something else.
    if (Set && Set->getSetKind() == static_cast<uint32_t>(ExtInstSetKind::GLSLStd450) &&
        Inst->getOperand(1).getLiteral() == GlslInterpolateAtSample)
      return true;
  }
  return false;
}

// The Private table of the request's sample positions. Only the counts the
// table holds are served: any other would read past it.
bool addSamplePositionTable(SpvModule &M, SpvCompileContext &Context) {
  uint32_t Count = Context.getSampleCount();
  if (Count != 1 && Count != 2 && Count != 4 && Count != 8)
    return Context.fail("no sample positions for a sample count of " + llvm::Twine(Count));
  SpvType *Float = M.getFloatType(32);
  SpvType *Vec2 = SpvType::getVectorOf(2, Float);
  std::vector<SpvObject *> Positions;
  for (uint32_t I = 0; I < Count; ++I) {
    const float *Pair = SamplePositions[Count - 1 + I];
    Positions.push_back(Vec2->getConstantComposite(
        {Float->getFloatConstant(Pair[0]), Float->getFloatConstant(Pair[1])}));
  }
  SpvType *Table = SpvType::getArrayOf(Vec2, Count, {});
  M.createBuiltInVariable(SamplePositionTable, "gl_QZMSamplePositionTable", ScPrivate, Table,
                          Table->getConstantComposite(Positions), {});
  return true;
}

// Gives the shader a Private variable to read the view index from. It takes the built-in's type if
// the shader declares one and a 32-bit integer otherwise, and starts without an initializer.
void addPrivateViewIndex(SpvModule &M) {
  SpvVariable *ViewIndex = builtInVariable(M, BuiltInViewIndex);
  SpvType *Type = ViewIndex ? ViewIndex->getDataType() : M.getIntType(32, false);
  SpvVariable *Private =
      M.createBuiltInVariable(PrivateViewIndex, "gl_ViewIndex", ScPrivate, Type, nullptr, {});
  // The original stays an interface variable: only its readers move.
  if (ViewIndex && Private)
    ViewIndex->replaceInstructionUsesWith(Private);
}

// The InvocationId input of a tessellation control shader, made when the
// shader has none.
SpvVariable *ensureInvocationId(SpvModule &M) {
  if (SpvVariable *Existing = builtInVariable(M, BuiltInInvocationId))
    return Existing;
  return M.createBuiltInVariable(BuiltInInvocationId, "gl_InvocationId", ScInput,
                                 M.getIntType(32, false), nullptr, {});
}

// Writes Source into the primitive id varying output at every exit point
// (a tessellation control shader writes its own control point's element).
void copyPrimitiveIdAtExits(SpvModule &M, SpvVariable *Output, SpvVariable *Source) {
  uint32_t Model = M.getExecutionModel();
  // Fetched before the loop so that the exits share one variable, and fetched for tessellation
  // control alone, where the output has an element per control point.
  SpvVariable *InvocationId = Model == ModelTessControl ? ensureInvocationId(M) : nullptr;
  for (SpvInstruction *Exit : M.collectExitPoints()) {
    // Loaded anew at each exit, because a value loaded at one exit need not dominate another.
    SpvInstruction *Value = SpvInstruction::insertLoadBefore(Exit, Source);
    SpvObject *Target = Output;
    if (InvocationId) {
      SpvInstruction *Index = SpvInstruction::insertLoadBefore(Exit, InvocationId);
      // The pointer is to the element type, which is Source's own type: Source is a plain value,
      // Output an array of them.
      Target = SpvInstruction::insertBefore2(Exit, SpvOpAccessChain,
                                             SpvType::getPointerTo(Source->getDataType(), ScOutput),
                                             SpvOperand(Output), Index);
    }
    SpvInstruction::insertStoreBefore(Exit, SpvOperand(Target), Value);
  }
}

// Works in two halves. The first picks Source, the input that brings the id into this stage; the
// second makes the output varying that carries it on. With just vertex and fragment stages
// enabled, neither gets a varying here and a fragment shader keeps its own built-in input. Once a
// tessellation or geometry stage is enabled and the id is wanted, the vertex shader takes it from
// a driver input and later stages from the varying.
void addPrimitiveIdVaryings(SpvModule &M, SpvCompileContext &Context) {
  uint32_t Model = M.getExecutionModel();
  bool LaterGeometryStages = Context.isFeatureEnabled(ModelTessControl) ||
                             Context.isFeatureEnabled(ModelTessEval) ||
                             Context.isFeatureEnabled(ModelGeometry);
  bool Requested = Context.needsPrimitiveIdVarying() != 0;
  SpvVariable *In = builtInVariable(M, KeyPrimitiveIdInput);
  bool Wanted = In || Requested;
  // A geometry shader goes on even without a wanted input, since it may have a captured id output
  // of its own.
  if (!Wanted && Model != ModelGeometry)
    return;
  auto IdType = [&] { return In ? In->getDataType() : M.getIntType(32, false); };

  SpvVariable *Source = nullptr;
  if (Model == ModelVertex) {
    if (LaterGeometryStages && Wanted)
      Source = M.createInterfaceVariable(PrimitiveIdDriverInput, -1, "gl_QZMPrimitiveIdDriverInput",
                                         IdType());
  } else if (Model != ModelFragment || LaterGeometryStages) {
    if (Wanted) {
      uint32_t Slot = Context.getBuiltInVaryingSlot(PrimitiveIdVaryingInput);
      Source = M.createInterfaceVariable(PrimitiveIdVaryingInput, static_cast<int32_t>(Slot),
                                         "gl_QZMPrimitiveIdVaryingInput", IdType());
      if (In && Source)
        In->supersedeBy(Source);
    }
  }

  // Only the stages before the rasteriser pass the id on.
  if (Model > ModelGeometry)
    return;
  SpvVariable *Out = builtInVariable(M, KeyPrimitiveIdOutput);
  bool CapturedInGeometry = Model == ModelGeometry && Out && Out->isCapturedOutput();
  // The varying is made if the context requests it while a tessellation or geometry stage is
  // enabled, or if a geometry shader's own id output is captured.
  if (!(LaterGeometryStages && Requested) && !CapturedInGeometry)
    return;
  uint32_t Slot = Context.getBuiltInVaryingSlot(PrimitiveIdVaryingOutput);
  // The shader writes the id itself, so the varying takes the output's place and no copy at the
  // exits is needed.
  if (Out) {
    SpvDecorationMap Located;
    Located.set(SpvDecoration::Location, {SpvOperand::literal(Slot)});
    SpvVariable *Varying =
        M.createBuiltInVariable(PrimitiveIdVaryingOutput, "gl_QZMPrimitiveIdVaryingOutput",
                                ScOutput, Out->getDataType(), nullptr, Located);
    if (!Varying)
      return;
    Varying->copyTransformFeedbackDecorations(*Out);
    Out->supersedeBy(Varying);
    return;
  }
  if (!Source)
    return;
  SpvType *OutputType = Source->getDataType();
  // Outputs of a tessellation control shader that are written per control point are arrays;
  // copyPrimitiveIdAtExits picks the element.
  if (Model == ModelTessControl)
    OutputType = SpvType::getArrayOfLength(nullptr, OutputType, {});
  SpvVariable *Varying =
      M.createBuiltInVariable(PrimitiveIdVaryingOutput, "gl_QZMPrimitiveIdVaryingOutput", ScOutput,
                              OutputType, nullptr, locatedFlat(Slot));
  if (Varying)
    copyPrimitiveIdAtExits(M, Varying, Source);
}

// A fragment shader reads the index from a flat varying. On the other side, the last stage before
// the rasteriser needs two outputs, one for the hardware and one as the varying, while earlier
// stages keep theirs unchanged.
void addViewportIndexVaryings(SpvModule &M, SpvCompileContext &Context) {
  uint32_t Model = M.getExecutionModel();
  SpvVariable *ViewportIndex = builtInVariable(M, BuiltInViewportIndex);
  bool FragmentNeedsIt = Model == ModelFragment && Context.needsViewportIndexInput();
  if (!ViewportIndex && !FragmentNeedsIt)
    return;
  SpvType *Type = ViewportIndex ? ViewportIndex->getDataType() : M.getIntType(32, false);

  if (Model == ModelFragment) {
    SpvVariable *Input = M.createBuiltInVariable(
        ViewportIndexVaryingInput, "gl_QZMViewportIndexInput", ScInput, Type, nullptr,
        locatedFlat(Context.getBuiltInVaryingSlot(ViewportIndexVaryingInput)));
    if (!Input)
      return;
    if (ViewportIndex)
      ViewportIndex->supersedeBy(Input);
    if (!FragmentNeedsIt)
      return;
    // Keeps the input alive in every program, read or not.
    for (const SpvEntryPoint *Entry : M.getEntryPoints())
      for (SpvBlock *Block : Entry->getBlocks())
        if (Block->endsInReturn()) {
          SpvInstruction *Exit = Block->getLastInstruction();
          SpvInstruction *Value = SpvInstruction::insertLoadBefore(Exit, Input);
          insertFunctionCallBefore(Exit, "VEM::AnchorVal", M.getVoidType(), {Value}, 0);
        }
    return;
  }

  if (!ViewportIndex || Model != M.lastPreRasterStage())
    return;
  SpvVariable *Hardware = M.createBuiltInVariable(HardwareViewportIndex, "gl_QZMViewportIndex",
                                                  ScOutput, Type, nullptr, {});
  SpvVariable *Varying = M.createBuiltInVariable(
      ViewportIndexVaryingOutput, ViewportIndex->getName(), ScOutput, Type, nullptr,
      locatedFlat(Context.getBuiltInVaryingSlot(ViewportIndexVaryingOutput)));
  if (!Hardware || !Varying)
    return;
  // Capture settings move along, or transform feedback would lose the output once the varying
  // replaces it.
  Varying->copyTransformFeedbackDecorations(*ViewportIndex);
  ViewportIndex->supersedeBy(Varying);
  M.registerBuiltInsOf(ViewportIndex, false);
  // Comes after the varying has taken over, so the value copied at the exits is the one the shader
  // wrote.
  Hardware->copyFromAtExits(Varying);
}

// Ray hit distances are read and written through the ray's committed or
// candidate record.
void rewriteRayHitDistances(SpvModule &M) {
  // An intersection shader reads the committed distance and other models the candidate one; stores
  // go to the committed record in both cases.
  const char *LoadName = M.getExecutionModel() == ModelIntersection ? "VEM::RayLoadCommittedT"
                                                                    : "VEM::RayLoadCandidateT";
  for (uint32_t BuiltIn : {BuiltInRayTmax, BuiltInHitT}) {
    std::vector<SpvVariable *> Variables;
    for (SpvVariable *Variable : M.getGlobalVariables()) {
      const uint32_t *Value = Variable->findDecorationLiteral(SpvDecoration::BuiltIn);
      if (Value && *Value == BuiltIn)
        Variables.push_back(Variable);
    }
    for (SpvVariable *Variable : Variables) {
      SpvConstant *Zero = M.getUintConstant(0);
      std::vector<SpvInstruction *> Users = collectUsingInstructions(*Variable);
      for (SpvInstruction *User : Users) {
        if (User->getOpcode() == SpvOpLoad) {
          SpvInstruction *Call = insertFunctionCallBefore(User, LoadName, Variable->getDataType(),
                                                          {Zero, Zero}, FunctionControlPure);
          if (Call)
            User->replaceInstructionUsesWith(Call);
        } else if (User->getOperandCount() > 1) {
          // For a store, operand 0 is the pointer and operand 1 the value to write.
          insertFunctionCallBefore(User, "VEM::RayStoreCommittedT", M.getVoidType(),
                                   {Zero, Zero, User->getOperand(1).getObject()}, 0);
        }
      }
      // A load's uses went to its call above; the variable itself stays in the module.
      SpvInstruction::eraseAll(Users);
    }
  }
}

} // namespace

bool addSymbols(SpvModule &M) {
  SpvCompileContext *Context = M.getCompileContext();
  uint32_t Model = M.getExecutionModel();
  if (Model == SpvExecutionModelKernel || !Context)
    return false;
  size_t ObjectsBefore = M.getObjectCount();
  size_t CallsBefore = M.instructionsWithOpcode(OpFunctionCall).size();

  // Rows are keyed by built-in; those the module lacks are passed over, so they add nothing.
  for (const auto &Row : getSpvCapabilityDependencies())
    if (M.findBuiltInObject(Row.first))
      M.ensureBuiltIn(Row.first);
  // A subpass read fetches the texel at the fragment's own position, which is why the fragment
  // coordinate is needed.
  if (hasSubpassImage(M))
    M.ensureBuiltIn(BuiltInFragCoord);
  // Interpolating at a sample needs that sample's position even if the shader does not read the
  // built-in.
  if (M.findBuiltInObject(BuiltInSamplePosition) || callsInterpolateAtSample(M))
    addSamplePositionTable(M, *Context);
  if (M.hasInstructionsWithOpcodes({OpDemoteToHelperInvocation, OpIsHelperInvocation}))
    M.ensureBuiltIn(BuiltInHelperInvocation);
  if (M.usesViewIndex())
    addPrivateViewIndex(M);
  // The intersection, any-hit and closest-hit stages are skipped: no rasteriser varyings run
  // between them.
  if (Model < ModelIntersection || Model > ModelClosestHit)
    addPrimitiveIdVaryings(M, *Context);
  addViewportIndexVaryings(M, *Context);
  rewriteRayHitDistances(M);
  if (M.findBuiltInObject(BuiltInFrontFacing) && Context->swapsFrontFacing())
    M.ensureBuiltIn(SwapFrontFacing);
  // Evaluation shaders get it whenever they have the built-in, control shaders only when the
  // context asks as well.
  if (M.findBuiltInObject(BuiltInPatchVertices) &&
      (Model == ModelTessEval || (Model == ModelTessControl && Context->needsPatchVerticesIn())))
    M.ensureBuiltIn(PatchVerticesIn);
  if (Model == ModelTessControl || Model == ModelTessEval) {
    M.ensureBuiltIn(BuiltInTessLevelOuter);
    M.ensureBuiltIn(BuiltInTessLevelInner);
  }
  if (M.usesSubgroupOperations())
    M.ensureBuiltIn(InstanceNum);
  // A ray load or store swapped for a call can leave the object count where it was, so the calls
  // are compared as well.
  return M.getObjectCount() != ObjectsBefore ||
         M.instructionsWithOpcode(OpFunctionCall).size() != CallsBefore;
}

} // namespace hardware_builtins

bool addExtraHWSymbols(SpvModule &Module) { return hardware_builtins::addSymbols(Module); }

} // namespace pxc
