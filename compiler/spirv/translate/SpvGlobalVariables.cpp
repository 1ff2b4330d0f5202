//===- SpvGlobalVariables.cpp - Global variables and their metadata -------===//
//
// Module-level variables become LLVM globals in the address space of their
// storage class; their decorations and the execution modes that concern
// them travel as a per-variable information node (writeModuleMetadata).
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

enum : uint32_t {
  ScUniformConstant = 0,
  ScInput = 1,
  ScUniform = 2,
  ScOutput = 3,
  ScWorkgroup = 4,
  ScCrossWorkgroup = 5,
  ScPrivate = 6,
  ScFunction = 7,
  ScPushConstant = 9,
  ScImage = 11,
  ScStorageBuffer = 12,
  ScTileImage = 4172,
  ScCallableData = 5328,
  ScIncomingCallableData = 5329,
  ScRayPayload = 5338,
  ScHitAttribute = 5339,
  ScIncomingRayPayload = 5342,
  ScShaderRecordBuffer = 5343,
  ScPhysicalStorageBuffer = 5349,
};

enum : uint32_t {
  ModelVertex = 0,
  ModelTessControl = 1,
  ModelTessEval = 2,
  ModelGeometry = 3,
  ModelFragment = 4,
  ModelGLCompute = 5,
  ModelIntersection = 5314,
  ModelAnyHit = 5315,
  ModelClosestHit = 5316,
};

constexpr int32_t DecorationConstant = 22;

// Built-ins held in private globals, which the built-in input set-up fills.
bool isPrivateBuiltIn(uint32_t BuiltIn, uint32_t Model) {
  switch (BuiltIn) {
  case 7: case 8: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
  case 22: case 23: case 26: case 27: case 28: case 29: case 31: case 36: case 38: case 40:
  case 41: case 4416: case 4417: case 4418: case 4419: case 4420: case 4438: case 5319:
  case 5320: case 5321: case 5322: case 5323: case 5324: case 5325: case 5327: case 5330:
  case 5331: case 5333: case 5351: case 5352: case 5592: case 5598: case 6021:
    return true;
  case 6: // InstanceId
    return Model == ModelIntersection || Model == ModelAnyHit || Model == ModelClosestHit;
  case 9: // Layer
    return Model == ModelFragment;
  default:
    return false;
  }
}

// Built-ins read from the driver's constant block (address space 38).
bool isConstantBlockBuiltIn(uint32_t BuiltIn) {
  return BuiltIn == 24 || BuiltIn == 4444 || BuiltIn == 5589 || BuiltIn == 5599 ||
         BuiltIn == 5600;
}

} // namespace

uint32_t SpvToLlvmTranslator::getAddressSpace(uint32_t StorageClass) {
  const uint32_t Model = Module.getExecutionModel();
  switch (StorageClass) {
  case ScUniformConstant:
    return Model == SpvExecutionModelKernel ? 2 : 10;
  case ScInput:
    switch (Model) {
    case ModelVertex: return 12;
    case ModelTessControl: return 34;
    case ModelTessEval: return 35;
    case ModelGeometry: return 36;
    case ModelFragment: return 14;
    case ModelGLCompute: return 23;
    default: return 39;
    }
  case ScOutput:
    switch (Model) {
    case ModelVertex: return 13;
    case ModelTessControl: return 35;
    case ModelTessEval: return 13;
    case ModelGeometry: return 13;
    case ModelFragment: return 15;
    default: return 39;
    }
  case ScUniform:
  case ScPushConstant:
  case ScShaderRecordBuffer:
    return 10;
  case ScWorkgroup:
    return 3;
  case ScPrivate:
  case ScFunction:
  case ScCallableData:
  case ScIncomingCallableData:
  case ScRayPayload:
  case ScIncomingRayPayload:
    return 0;
  case ScStorageBuffer:
    return Module.usesBoundedStorageBufferPointers() ? 33 : 1;
  case ScCrossWorkgroup:
  case ScImage:
  case ScPhysicalStorageBuffer:
    return 1;
  case ScTileImage:
    return 8;
  case ScHitAttribute:
    return 37;
  default:
    fail("The SPIR-V translator cannot translate storage class " + Twine(StorageClass) + ".");
    return 0;
  }
}

GlobalVariable *SpvToLlvmTranslator::translateGlobalVariable(SpvVariable *V) {
  if (auto It = Values.find(V); It != Values.end())
    return cast_or_null<GlobalVariable>(It->second);
  SpvType *Pointee = V->getDataType();
  Type *T = translateType(Pointee);
  if (!T)
    return nullptr;
  const uint32_t Storage = V->getStorageClass();
  const uint32_t Model = Module.getExecutionModel();

  Constant *Initialiser = nullptr;
  if (SpvObject *Init = V->getInitialiser()) {
    if (Storage != ScWorkgroup || Init->getKind() == SpvObjectKind::ConstantNull) {
      Initialiser = translateConstant(Init);
      if (!Initialiser)
        return nullptr;
    }
  }

  bool Private = false;
  uint32_t AddressSpace = 0;
  bool Decided = false;
  auto sharedIn = [&](uint32_t Space) {
    AddressSpace = Space;
    Decided = true;
  };
  auto makePrivate = [&]() {
    Private = true;
    Decided = true;
  };
  if (const uint32_t *BuiltIn = V->findDecorationLiteral(SpvDecoration::BuiltIn)) {
    if (isPrivateBuiltIn(*BuiltIn, Model))
      makePrivate();
    else if (isConstantBlockBuiltIn(*BuiltIn))
      sharedIn(38);
  }
  bool Constness = false;
  bool ConstnessDecided = false;
  if (!Decided) {
    if (V->isPerVertexArrayed()) {
      makePrivate();
    } else if (V->isPatch()) {
      sharedIn(Storage == ScInput ? 21 : 20);
      if (Storage == ScInput) {
        Constness = true;
        ConstnessDecided = true;
      }
    } else if (Storage == ScOutput && !isActiveInterfaceOutput(*V)) {
      makePrivate();
    } else if (Storage == ScRayPayload || Storage == ScHitAttribute ||
               Storage == ScCallableData) {
      makePrivate();
    } else {
      const uint32_t Space = getAddressSpace(Storage);
      if (Failed)
        return nullptr;
      if (Space == 0)
        makePrivate();
      else
        sharedIn(Space);
    }
  }

  GlobalValue::LinkageTypes Linkage = GlobalValue::ExternalLinkage;
  if (Private) {
    AddressSpace = 0;
    Linkage = GlobalValue::InternalLinkage;
    if (!Initialiser)
      Initialiser = UndefValue::get(T);
  } else if (!ConstnessDecided) {
    switch (Storage) {
    case ScUniformConstant:
    case ScInput:
    case ScPushConstant:
    case ScShaderRecordBuffer:
      Constness = true;
      break;
    case ScUniform:
      Constness = !V->isStorageBuffer();
      break;
    default:
      Constness = V->getDecorations().count(DecorationConstant) != 0;
      break;
    }
  }

  auto *Global = new GlobalVariable(*LlvmModule, T, Constness && !Private, Linkage, Initialiser,
                                    V->getLinkName(), nullptr, GlobalValue::NotThreadLocal,
                                    AddressSpace, /*isExternallyInitialized=*/false);
  if (std::optional<uint32_t> Alignment = getSpvAlignmentDecoration(*V))
    Global->setAlignment(Align(getPowerOfTwoAlignment(*Alignment)));
  else if (T->isSized() && SizeInfo->getDataLayout().getABITypeAlignment(T) <= 3)
    Global->setAlignment(Align(4));
  Values[V] = Global;
  return Global;
}

namespace {

// SPIR-V image format -> the format code of the variable information.
const int32_t ImageFormatCodes[] = {
    46, 0,  1,  2,  12, 20, 23, 24, 25, 21, 11, 37, 38, 39, 40, 22, 19, 41, 42, 43, 44,
    7,  8,  9,  10, 32, 33, 34, 35, 36, 3,  4,  5,  6,  26, 27, 28, 29, 30, 31, 27, 32,
};
static_assert(sizeof(ImageFormatCodes) / sizeof(ImageFormatCodes[0]) == 42,
              "one code per image format 0-41");

struct DecorationRow {
  int32_t Decoration;
  uint32_t Kind;
  bool HasValue;
};
constexpr DecorationRow DecorationRows[] = {
    {8, 1, false},  {9, 2, false},   {4, 5, false},   {5, 6, false},  {30, 7, true},
    {32, 8, true},  {33, 9, true},   {35, 10, true},  {34, 12, true}, {29, 35, true},
    {18, 59, false},
};

struct ModeRow {
  int32_t Mode;
  uint32_t Kind;
  bool Output; // an Output row; the others describe Inputs
};
constexpr ModeRow ModeRows[] = {
    {24, 13, false}, {25, 14, false}, {1, 15, false},  {2, 16, false},  {3, 17, false},
    {4, 18, false},  {5, 19, false},  {10, 20, false}, {26, 21, true},  {19, 22, false},
    {27, 22, true},  {20, 23, false}, {21, 24, false}, {22, 25, false}, {23, 26, false},
    {0, 27, false},  {28, 32, true},  {29, 33, true},  {9, 37, false},
};

} // namespace

MDNode *SpvToLlvmTranslator::buildVariableInfo(SpvVariable *V) {
  std::map<uint32_t, int32_t> Entries;
  auto readDecorations = [&](const SpvDecorationMap &Decorations) {
    for (const DecorationRow &Row : DecorationRows)
      if (const SpvOperandList *Operands = Decorations.findOperands(Row.Decoration)) {
        int32_t Value = 0;
        if (Row.HasValue && !Operands->empty())
          Value = static_cast<int32_t>(Operands->front().getUintValue());
        Entries[Row.Kind] = Value;
      }
  };
  SpvType *Pointee = V->getDataType();
  if (Pointee)
    readDecorations(Pointee->getDecorations());
  readDecorations(V->getDecorations());

  const uint32_t Storage = V->getStorageClass();
  if (Storage == ScInput || Storage == ScOutput)
    for (SpvEntryPoint *Entry : Module.getEntryPoints())
      for (const ModeRow &Row : ModeRows) {
        if (Row.Output != (Storage == ScOutput))
          continue;
        if (Entry->findExecutionMode(Row.Mode))
          Entries[Row.Kind] = 0;
      }
  if (Storage == ScInput)
    for (SpvEntryPoint *Entry : Module.getEntryPoints())
      for (int32_t Mode : {17, 38})
        if (const SpvOperandList *Size = Entry->findExecutionMode(Mode))
          for (uint32_t I = 0; I < 3 && I < Size->size(); ++I)
            Entries[29 + I] = static_cast<int32_t>((*Size)[I].getUintValue());

  SpvType *Stripped = Pointee;
  while (Stripped && Stripped->getKind() == SpvObjectKind::TypeArray)
    Stripped = Stripped->getSubType(0);
  if (SpvType *Image = Stripped ? Stripped->getImageType() : nullptr) {
    const uint32_t Format = static_cast<SpvTypeImage *>(Image)->getProperties().Format;
    if (Format >= std::size(ImageFormatCodes)) {
      fail("The SPIR-V translator cannot translate image format " + Twine(Format) + " of " +
           V->getName() + ".");
      return nullptr;
    }
    Entries[36] = ImageFormatCodes[Format];
  }

  const uint32_t *SetDecoration = V->findDecorationLiteral(SpvDecoration::DescriptorSet);
  const uint32_t *BindingDecoration = V->findDecorationLiteral(SpvDecoration::Binding);
  const uint32_t Set = SetDecoration ? *SetDecoration : 0xFFFFFFFFu;
  const uint32_t Binding = BindingDecoration ? *BindingDecoration : 0xFFFFFFFFu;
  if (CompileContext && Storage == ScUniformConstant && Stripped && Stripped->isOpaque()) {
    Entries[12] = static_cast<int32_t>(Set);
    Entries[9] = static_cast<int32_t>(Stripped->getKind() == SpvObjectKind::TypeSampler
                                          ? CompileContext->getSamplerSlot(Set, Binding)
                                          : CompileContext->getDescriptorSlot(Set, Binding));
  }
  if (CompileContext && Storage == ScOutput && isActiveInterfaceOutput(*V) &&
      Module.getExecutionModel() == ModelFragment &&
      !V->getDecorations().count(SpvDecoration::BuiltIn)) {
    const uint32_t *Location = V->findDecorationLiteral(SpvDecoration::Location);
    const uint32_t *Index = V->findDecorationLiteral(SpvDecoration::Index);
    const uint32_t *Component = V->findDecorationLiteral(SpvDecoration::Component);
    uint32_t Slot = Location ? *Location : 0xFFFFFFFFu;
    if (Index && *Index)
      Slot += CompileContext->getDualSourceOffset();
    Entries[63] = static_cast<int32_t>((Component ? *Component : 0) + 4 * Slot);
  }
  if (CompileContext && Storage == ScUniform && Stripped &&
      Stripped->getKind() == SpvObjectKind::TypeStruct &&
      Stripped->getDecorations().count(SpvDecoration::Block)) {
    const uint32_t Element = V->getSplitElementIndex();
    if (CompileContext->isDynamicBinding(Set, Binding)) {
      Entries[64] = 0;
      Entries[63] = static_cast<int32_t>(CompileContext->getDescriptorSlot(Set, Binding) + Element);
    } else {
      Entries[63] = static_cast<int32_t>(CompileContext->getDescriptorIndex(Set, Binding) + Element);
    }
  }

  if (Entries.empty())
    return nullptr;
  std::vector<Metadata *> Nodes;
  for (const auto &[Kind, Value] : Entries)
    Nodes.push_back(MDNode::get(Ctx, {getMDStringForUint(Ctx, Kind),
                                      MDString::get(Ctx, std::to_string(Value)),
                                      MDString::get(Ctx, "1")}));
  return MDNode::get(Ctx, Nodes);
}

} // namespace pxc
