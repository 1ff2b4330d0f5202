//===- SpvInterfaceQueries.cpp - Interface and resource variable queries ---===//
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

namespace pxc {

namespace {

// Works out what role a variable plays from its storage class, decorations, data type and the
// module's execution model. Nothing is cached, so an answer follows later changes to the variable.
// The queries lean on each other: getDataType gives the pointee, stripping its arrays finds the
// block or image inside, isPatch looks at that block, and the two per-vertex tests need isPatch to
// be false. The location walk relies on those per-vertex tests to know when the outer array level
// is not part of the value. Superseded variables are turned away by the stage-interface and
// per-vertex queries.
enum : uint32_t {
  ScUniformConstant = 0,
  ScInput = 1,
  ScUniform = 2,
  ScOutput = 3,
  ScPushConstant = 9,
  ScStorageBuffer = 12,
  ScShaderRecordBuffer = 5343,
  ExecutionModelTessellationControl = 1,
  ExecutionModeXfb = 11,
  BuiltInTessCoord = 13,
  DimSubpass = 6,
  DimTileImage = 4173,
};

// An object in no module is treated as belonging to a kernel, which makes the arrayed-stage tests
// false.
uint32_t executionModelOf(const SpvObject &Object) {
  return Object.getModule() ? Object.getModule()->getExecutionModel() : SpvExecutionModelKernel;
}

// The data type with every array level removed.
const SpvType *arrayStrippedDataType(const SpvVariable &Variable) {
  const SpvType *T = Variable.getDataType();
  while (T && T->getKind() == SpvObjectKind::TypeArray)
    T = T->getSubType(0);
  return T;
}

// Built-ins that vary per vertex of a tessellation or geometry input: the
// per-vertex block's members and the compiler's private varyings.
bool isPerVertexBuiltIn(uint32_t BuiltIn) {
  switch (BuiltIn) {
  case 0: // Position
  case 1: // PointSize
  case 3: // ClipDistance
  case 4: // CullDistance
  case 5571:
  case 5575:
  case 5579:
  case 5583:
  case 5590:
  case 5595:
    return true;
  default:
    return false;
  }
}

// Either decoration will do; a capture also needs a buffer, which isCapturedOutput checks.
bool hasCaptureOffset(const SpvDecorationMap &Map) {
  return Map.count(SpvDecoration::PrivateXfbOffset) || Map.count(SpvDecoration::Offset);
}

} // namespace

SpvType *SpvVariable::getDataType() const {
  const auto *Pointer = spvDynCast<SpvTypePointer>(getType());
  return Pointer ? Pointer->getSubType(0) : nullptr;
}

// Being superseded outweighs a use. In an arrayed stage an unused variable without a Location
// still counts, while one with a Location needs a use or an entry in the extra interface list.
bool SpvVariable::isStageInterface() const {
  if (superseded())
    return false;
  if (hasInstructionUse())
    return true;
  SpvModule *M = getModule();
  if (M && M->isExtraInterfaceObject(const_cast<SpvVariable *>(this)))
    return true;
  return isArrayedIoModel(executionModelOf(*this)) &&
         !getDecorations().count(SpvDecoration::Location);
}

bool isArrayedIoModel(uint32_t ExecutionModel) {
  return ExecutionModel >= 1 && ExecutionModel <= 3;
}

// Storage buffers come in two forms: their own storage class, or the Uniform class with a struct
// decorated BufferBlock. For the second the struct is found by peeling the pointer and any arrays
// off the variable's type.
bool SpvVariable::isStorageBuffer() const {
  if (getStorageClass() == ScStorageBuffer)
    return true;
  if (getStorageClass() != ScUniform)
    return false;
  const SpvType *T = spvDynCast<SpvType>(getType());
  while (T &&
         (T->getKind() == SpvObjectKind::TypePointer || T->getKind() == SpvObjectKind::TypeArray))
    T = T->getSubType(0);
  return T && T->getKind() == SpvObjectKind::TypeStruct &&
         T->getDecorations().count(SpvDecoration::BufferBlock);
}

bool SpvVariable::isCapturedOutput() const {
  if (getStorageClass() != ScOutput || !getModule() ||
      !getModule()->findExecutionMode(ExecutionModeXfb))
    return false;
  bool VariableHasBuffer = getDecorations().count(SpvDecoration::XfbBuffer) != 0;
  if (VariableHasBuffer && hasCaptureOffset(getDecorations()))
    return true;
  const auto *Struct = spvDynCast<SpvTypeStruct>(arrayStrippedDataType(*this));
  if (!Struct)
    return false;
  for (uint32_t I = 0, E = Struct->getMemberCount(); I < E; ++I) {
    const SpvDecorationMap &Member = Struct->getMemberDecorations(I);
    // The offset must be the member's own, but the buffer may be named once on the variable for
    // the whole block.
    if (hasCaptureOffset(Member) && (VariableHasBuffer || Member.count(SpvDecoration::XfbBuffer)))
      return true;
  }
  return false;
}

bool SpvVariable::isPatch() const {
  // TessCoord is answered first, so a Patch decoration on it has no effect.
  const uint32_t *BuiltIn = findDecorationLiteral(SpvDecoration::BuiltIn);
  if (BuiltIn && *BuiltIn == BuiltInTessCoord)
    return false;
  if (getDecorations().count(SpvDecoration::Patch))
    return true;
  const auto *Struct = spvDynCast<SpvTypeStruct>(arrayStrippedDataType(*this));
  // The first member speaks for the whole block; an empty struct is not a patch.
  return Struct && Struct->getMemberCount() != 0 &&
         Struct->getMemberDecorations(0).count(SpvDecoration::Patch);
}

bool SpvVariable::isTessControlPerVertexOutput() const {
  return getStorageClass() == ScOutput &&
         executionModelOf(*this) == ExecutionModelTessellationControl && !superseded() &&
         !isPatch();
}

bool SpvVariable::isPerVertexArrayed() const {
  if (getStorageClass() != ScInput || !isArrayedIoModel(executionModelOf(*this)) || superseded() ||
      isPatch())
    return false;
  const uint32_t *BuiltIn = findDecorationLiteral(SpvDecoration::BuiltIn);
  // An input without a BuiltIn has a per-vertex array level. PrimitiveId (7) is not in the list,
  // so it is read as a single value.
  return !BuiltIn || isPerVertexBuiltIn(*BuiltIn);
}

// The low 32 bits hold the first attachment index and the high 32 bits the count: index 2 with an
// array of 3 gives 0x0000000300000002. The "none" value has a count of 0.
uint64_t SpvVariable::getInputAttachmentRange() const {
  constexpr uint64_t NoAttachments = 0xFFFFFFFFu;
  const SpvType *Stripped = arrayStrippedDataType(*this);
  const SpvType *Image = Stripped ? Stripped->getImageType() : nullptr;
  if (!Image)
    return NoAttachments;
  uint32_t Dim = static_cast<const SpvTypeImage *>(Image)->getProperties().Dim;
  if (Dim != DimSubpass && Dim != DimTileImage)
    return NoAttachments;
  // InputAttachmentIndex takes precedence; Location is only the fallback.
  const uint32_t *First = findDecorationLiteral(SpvDecoration::InputAttachmentIndex);
  if (!First)
    First = findDecorationLiteral(SpvDecoration::Location);
  if (!First)
    return NoAttachments;
  uint32_t Count = 1;
  if (const auto *Array = spvDynCast<SpvTypeArray>(getDataType())) {
    if (Array->getLength()) {
      Count = Array->getElementCount();
    } else {
      // A runtime array covers the rest of the request's attachments.
      const SpvCompileContext *Context = getModule() ? getModule()->getCompileContext() : nullptr;
      uint32_t Available = Context ? Context->getInputAttachmentCount() : 0;
      // With 8 attachments and a first index of 3 the count is 5. A first index at or past the end
      // gives 0 instead of wrapping.
      Count = Available > *First ? Available - *First : 0;
    }
  }
  return uint64_t(*First) | uint64_t(Count) << 32;
}

// Keys fall into bands: plain built-ins by number, then located variables from 0x10000000,
// variables with neither at 0x20000000, and the listed built-ins from 0x40000001. Outputs have the
// top bit set and so follow everything else.
uint32_t SpvVariable::getInterfaceSortKey() const {
  uint32_t Key;
  if (const uint32_t *BuiltIn = findDecorationLiteral(SpvDecoration::BuiltIn)) {
    switch (*BuiltIn) {
    case 4432: // PrimitiveShadingRate
      Key = 0x40000001;
      break;
    case 5601: // viewport index
      Key = 0x40000003;
      break;
    case 9: // Layer
      Key = 0x40000004;
      break;
    case 5587: // clip distance
      Key = 0x40000005;
      break;
    case 5588: // cull distance
      Key = 0x40000006;
      break;
    default:
      Key = *BuiltIn;
    }
  } else if (const uint32_t *Location = findDecorationLiteral(SpvDecoration::Location)) {
    const uint32_t *Component = findDecorationLiteral(SpvDecoration::Component);
    // Location 2, component 1 is slot 9 and gives 0x10001009; location 256 is slot 0x400 and gives
    // 0x10000400, which is smaller.
    uint32_t Slot = *Location * 4 + (Component ? *Component : 0);
    // Reserved built-in locations sort before the shader's own.
    Key = Slot | (*Location < 256 ? 0x10001000u : 0x10000000u);
  } else {
    Key = 0x20000000;
  }
  if (getStorageClass() == ScOutput)
    Key |= 0x80000000u;
  return Key;
}

// Looks at the decorations of the objects in the set themselves, not at those on struct members;
// null entries are skipped.
bool anyMemberHasDecoration(const SpvObjectSet &Objects, int32_t D) {
  for (const SpvObject *Object : Objects)
    if (Object && Object->getDecorations().count(D))
      return true;
  return false;
}

// The type is tried before the storage class, so an array of samplers is classed as Sampler
// whatever its storage. Without a variable, Class keeps its initial value.
SpvBindingInfo::SpvBindingInfo(void *Pointer, SpvVariable *Variable)
    : Pointer(Pointer), Variable(Variable) {
  const SpvType *Stripped = Variable ? arrayStrippedDataType(*Variable) : nullptr;
  if (!Variable)
    return;
  if (Stripped && Stripped->getKind() == SpvObjectKind::TypeSampledImage) {
    Class = SampledImage;
  } else if (Stripped && Stripped->getKind() == SpvObjectKind::TypeSampler) {
    Class = Sampler;
  } else if (Stripped && Stripped->getKind() == SpvObjectKind::TypeImage) {
    Class = Image;
  } else {
    switch (Variable->getStorageClass()) {
    case ScInput:
      Class = Input;
      break;
    case ScOutput:
      Class = Output;
      break;
    case ScUniformConstant:
    case ScUniform:
    case ScPushConstant:
    case ScShaderRecordBuffer:
      Class = Buffer;
      break;
    default:
      break;
    }
  }
}

} // namespace pxc
