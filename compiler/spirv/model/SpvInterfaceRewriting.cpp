// The toolkit of the steps that rewrite the stage interface: built-ins the
// hardware provides on request, copies at the exit points, Private copies
// of interface variables and hardware outputs split from their varyings.

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvCapabilityDependencies.h"

#include "llvm/ADT/Twine.h"

namespace pxc {
namespace rewriting {
namespace {

// Creates hardware built-in variables on request and moves the values of stage outputs from one
// variable to another where the stage hands them on. A constant table maps a built-in number to a
// name, a type tag and a storage class, and the module turns a row into a variable when the number
// is first asked for. Splitting an output creates a varying that takes over the shader's uses,
// then fills a separate hardware variable from it. That fill relies on the module's exit points:
// loads and stores go in just before each one, so they see the last values written.
enum : uint32_t {
  ScInput = 1,
  ScOutput = 3,
  ScPrivate = 6,
  ModelTessControl = 1,
  ModelGeometry = 3,
  OpEmitVertex = 218,
  BuiltInTessLevelOuter = 11,
  BuiltInTessLevelInner = 12,
};

// Tags stand in for types because an SpvType is obtained from a particular module, which a
// constexpr table cannot name. buildHardwareType resolves them.
enum class HardwareType { Uint, Bool, Float4, Uint3, Float3, Float4Array, Float2Array };

struct HardwareBuiltIn {
  uint32_t BuiltIn;
  const char *Name;
  HardwareType Type;
  // The default class: ensureBuiltIn replaces it with Output for the tessellation levels in a
  // control stage.
  uint32_t StorageClass;
};

// The built-ins ensureBuiltIn may create. Tessellation levels are outputs
// of the control stage and inputs elsewhere.
constexpr HardwareBuiltIn HardwareBuiltIns[] = {
    {6, "gl_InstanceId", HardwareType::Uint, ScInput},
    {11, "gl_TessLevelOuter", HardwareType::Float4Array, ScInput},
    {12, "gl_TessLevelInner", HardwareType::Float2Array, ScInput},
    {15, "gl_FragCoord", HardwareType::Float4, ScPrivate},
    {18, "gl_SampleId", HardwareType::Uint, ScInput},
    {23, "gl_HelperInvocation", HardwareType::Bool, ScInput},
    {26, "gl_WorkGroupID", HardwareType::Uint3, ScInput},
    {27, "gl_LocalInvocationID", HardwareType::Uint3, ScInput},
    {29, "gl_LocalInvocationIndex", HardwareType::Uint, ScInput},
    {5321, "gl_WorldRayOrigin", HardwareType::Float3, ScInput},
    {5322, "gl_WorldRayDirection", HardwareType::Float3, ScInput},
    {5598, "VEM::InstanceNum", HardwareType::Uint, ScInput},
    {5599, "VEM::SwapFrontFacing", HardwareType::Bool, ScInput},
    {5600, "VEM::TCPatchVerticesIn", HardwareType::Uint, ScInput},
};

SpvType *buildHardwareType(SpvModule &M, HardwareType Type) {
  SpvType *Float = M.getFloatType(32);
  switch (Type) {
  case HardwareType::Uint:
    return M.getIntType(32, false);
  case HardwareType::Bool:
    return M.getBoolType();
  case HardwareType::Float4:
    return SpvType::getVectorOf(4, Float);
  case HardwareType::Uint3:
    return SpvType::getVectorOf(3, M.getIntType(32, false));
  case HardwareType::Float3:
    return SpvType::getVectorOf(3, Float);
  case HardwareType::Float4Array:
    return SpvType::getArrayOf(Float, 4, {});
  case HardwareType::Float2Array:
    return SpvType::getArrayOf(Float, 2, {});
  }
  // Reached only by a value outside the enumerators, since each of them returns from the switch.
  return nullptr;
}

// Loads Source (or its element Element) and stores the value into
// Destination's matching place, before Anchor.
void copyValueBefore(SpvInstruction *Anchor, SpvVariable *Destination, SpvVariable *Source,
                     SpvType *ElementType, int64_t Element) {
  // A negative Element copies the whole variable, and ElementType is then unused and may be null.
  // Otherwise both sides are addressed with the same index: Element 2 builds one access chain to
  // Source[2] and one to Destination[2]. Both pointers use ElementType, so the two arrays must
  // agree on it, but each takes the storage class of its own variable.
  SpvModule &M = *Anchor->getModule();
  SpvObject *From = Source;
  SpvObject *To = Destination;
  if (Element >= 0) {
    SpvConstant *Index = M.getUintConstant(static_cast<uint32_t>(Element));
    From = SpvInstruction::insertBefore2(
        Anchor, SpvOpAccessChain, SpvType::getPointerTo(ElementType, Source->getStorageClass()),
        SpvOperand(Source), Index);
    To = SpvInstruction::insertBefore2(
        Anchor, SpvOpAccessChain,
        SpvType::getPointerTo(ElementType, Destination->getStorageClass()), SpvOperand(Destination),
        Index);
  }
  SpvInstruction *Value = SpvInstruction::insertLoadBefore(Anchor, From);
  SpvInstruction::insertStoreBefore(Anchor, SpvOperand(To), Value);
}

} // namespace
} // namespace rewriting

// Returns the module's object for BuiltIn, creating it from the table if needed. A number without
// a table row is reported through Context, when there is one, and gives null, so callers must
// check the result.
SpvObject *SpvModule::ensureBuiltIn(uint32_t BuiltIn) {
  SpvObject *Existing = findBuiltInObject(BuiltIn);
  if (!Existing) {
    const rewriting::HardwareBuiltIn *Row = nullptr;
    for (const rewriting::HardwareBuiltIn &Candidate : rewriting::HardwareBuiltIns)
      if (Candidate.BuiltIn == BuiltIn)
        Row = &Candidate;
    if (!Row) {
      if (Context)
        Context->fail("internal error: no hardware variable for built-in " + llvm::Twine(BuiltIn));
      return nullptr;
    }
    // Tessellation levels are per patch, so they get the Patch decoration in whichever stage they
    // are created. Built-in 11 becomes a Patch output of type float[4] in a control stage and a
    // Patch input of the same type in other stages.
    bool TessLevel =
        BuiltIn == rewriting::BuiltInTessLevelOuter || BuiltIn == rewriting::BuiltInTessLevelInner;
    uint32_t StorageClass = Row->StorageClass;
    SpvDecorationMap Decorations;
    if (TessLevel) {
      Decorations.set(SpvDecoration::Patch, {});
      if (getExecutionModel() == rewriting::ModelTessControl)
        StorageClass = rewriting::ScOutput;
    }
    Existing =
        createBuiltInVariable(BuiltIn, Row->Name, StorageClass,
                              rewriting::buildHardwareType(*this, Row->Type), nullptr, Decorations);
    if (!Existing)
      return nullptr;
  }
  // Dependencies are ensured even when the built-in already existed, as it may have been declared
  // without them. Nothing records visited numbers, so the recursion ends only if the dependency
  // lists contain no cycle.
  for (uint32_t Dependency : getSpvCapabilityDependencies(BuiltIn))
    ensureBuiltIn(Dependency);
  return Existing;
}

std::vector<SpvInstruction *> SpvModule::collectExitPoints() const {
  std::vector<SpvInstruction *> Exits;
  // A geometry stage hands over its outputs at every OpEmitVertex, not at its return, so a copy
  // placed at the return would miss the emitted vertices. Emits that belong to no block are left
  // out, having no place to insert code.
  if (getExecutionModel() == rewriting::ModelGeometry) {
    for (SpvInstruction *Emit : instructionsWithOpcode(rewriting::OpEmitVertex))
      if (Emit->getBlock())
        Exits.push_back(Emit);
    return Exits;
  }
  // Only the entry points' own blocks are searched: a return in a helper function goes back to its
  // caller and does not end the stage.
  for (const SpvEntryPoint *Entry : EntryPoints)
    for (const SpvBlock *Block : Entry->getBlocks())
      if (Block->endsInReturn())
        Exits.push_back(Block->getLastInstruction());
  return Exits;
}

void SpvVariable::copyFromAtExits(SpvVariable *Source) {
  SpvModule *M = getModule();
  SpvType *Pointee = getDataType();
  if (!M || !Pointee || !Source)
    return;
  const auto *Array = spvDynCast<SpvTypeArray>(Pointee);
  // Length stays 0 for a non-array and for an array without a length object, and both are then
  // copied as a whole. A float[4] is copied element by element instead, so a shader with two
  // returns gets eight load and store pairs.
  uint32_t Length = Array && Array->getLength() ? Array->getElementCount() : 0;
  for (SpvInstruction *Exit : M->collectExitPoints()) {
    if (!Length) {
      rewriting::copyValueBefore(Exit, this, Source, nullptr, -1);
      continue;
    }
    for (uint32_t I = 0; I < Length; ++I)
      rewriting::copyValueBefore(Exit, this, Source, Array->getSubType(0), I);
  }
}

void SpvVariable::makePrivate() {
  SpvModule *M = getModule();
  SpvType *Pointee = getDataType();
  if (!M || !Pointee)
    return;
  // Comes before the decorations are removed, so the module still sees the variable with its
  // BuiltIn decoration.
  M->registerBuiltInsOf(this, false);
  M->addExtraInterfaceObject(this);
  removeDecoration(SpvDecoration::BuiltIn);
  removeDecoration(SpvDecoration::Patch);
  // SPIR-V requires a variable's storage class to match that of its pointer type, so the field and
  // the type must change together.
  StorageClass = rewriting::ScPrivate;
  setType(SpvType::getPointerTo(Pointee, rewriting::ScPrivate));
  forEachReadingInstruction();
}

// Redirects the uses first and then marks this variable as superseded. The object itself is not
// deleted here, so it can still be read afterwards.
void SpvVariable::supersedeBy(SpvVariable *Replacement) {
  replaceInstructionUsesWith(Replacement);
  setSuperseded(true);
}

SpvVariable *SpvVariable::splitHardwareOutput(uint32_t HardwareBuiltIn, uint32_t VaryingBuiltIn,
                                              const std::string &HardwareName, uint32_t Location) {
  SpvModule *M = getModule();
  SpvType *Type = getDataType();
  if (!M || !Type)
    return nullptr;
  // A per-vertex control output is an array over the vertices. Both new variables are requested
  // with the element type, so a float4[3] passes float4.
  if (isTessControlPerVertexOutput() && Type->getKind() == SpvObjectKind::TypeArray)
    Type = Type->getSubType(0);
  SpvVariable *Hardware = M->createBuiltInVariable(HardwareBuiltIn, HardwareName,
                                                   rewriting::ScOutput, Type, nullptr, {});
  SpvDecorationMap Located;
  Located.set(SpvDecoration::Location, {SpvOperand::literal(Location)});
  SpvVariable *Varying = M->createBuiltInVariable(VaryingBuiltIn, getName(), rewriting::ScOutput,
                                                  Type, nullptr, Located);
  // Checked before anything is redirected: on failure this variable keeps its uses and is not
  // marked as superseded.
  if (!Hardware || !Varying)
    return nullptr;
  Varying->copyTransformFeedbackDecorations(*this);
  supersedeBy(Varying);
  M->registerBuiltInsOf(this, false);
  // The shader now writes to Varying alone, so the hardware variable gets its value only through
  // these copies at the exit points.
  Hardware->copyFromAtExits(Varying);
  return Varying;
}

} // namespace pxc
