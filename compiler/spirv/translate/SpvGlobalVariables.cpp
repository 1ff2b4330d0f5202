//===- SpvGlobalVariables.cpp - Global variables and their metadata -------===//
//
// Module-level variables become LLVM globals in the address space of their
// storage class; their decorations and the execution modes that concern
// them travel as a per-variable information node (writeModuleMetadata).
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/translate/SpvRayTracingBuiltIns.h"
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

// Built-ins held in private globals, which the built-in input set-up fills
// (ascending).
constexpr uint32_t PrivateBuiltIns[] = {
    7,    8,    13,   14,   15,   16,   17,   18,   19,   20,   22,   23,   26,   27,   28,
    29,   31,   36,   38,   40,   41,   4416, 4417, 4418, 4419, 4420, 4438, 5319, 5320, 5321,
    5322, 5323, 5324, 5325, 5327, 5330, 5331, 5333, 5351, 5352, 5592, 5598, 6021,
};

// The binary search relies on the table staying in ascending order; a value inserted out of place
// could be missed. Built-ins 6 and 9 are not in the table because their answer depends on the
// execution model.
bool isPrivateBuiltIn(uint32_t BuiltIn, uint32_t Model) {
  if (std::binary_search(std::begin(PrivateBuiltIns), std::end(PrivateBuiltIns), BuiltIn))
    return true;
  // In the other models this built-in is not private, and translateGlobalVariable goes on to
  // choose by its storage class. A plain vertex shader input, for example, ends in address space
  // 12.
  if (BuiltIn == 6) // InstanceId
    return Model == spvtr::ModelIntersection || Model == spvtr::ModelAnyHit ||
           Model == spvtr::ModelClosestHit;
  if (BuiltIn == 9) // Layer
    return Model == spvtr::ModelFragment;
  return false;
}

// Built-ins read from the driver's constant block (address space 38).
bool isConstantBlockBuiltIn(uint32_t BuiltIn) {
  return BuiltIn == 24 || BuiltIn == 4444 || BuiltIn == 5589 || BuiltIn == 5599 || BuiltIn == 5600;
}

} // namespace

// Inputs, outputs and uniform constants depend on the execution model as well as the storage
// class. The result 0 has two meanings, the private classes and an unknown class that was reported
// through fail, so a caller has to test Failed before it trusts a 0.
uint32_t SpvToLlvmTranslator::getAddressSpace(uint32_t StorageClass) {
  const uint32_t Model = Module.getExecutionModel();
  switch (StorageClass) {
  case spvtr::ScUniformConstant:
    return Model == SpvExecutionModelKernel ? 2 : 10;
  case spvtr::ScInput:
    switch (Model) {
    case spvtr::ModelVertex:
      return 12;
    case spvtr::ModelTessControl:
      return 34;
    case spvtr::ModelTessEval:
      return 35;
    case spvtr::ModelGeometry:
      return 36;
    case spvtr::ModelFragment:
      return 14;
    case spvtr::ModelGLCompute:
      return 23;
    default:
      return 39;
    }
  case spvtr::ScOutput:
    switch (Model) {
    case spvtr::ModelVertex:
      return 13;
    case spvtr::ModelTessControl:
      // The same number as the input space of the tessellation evaluation stage, which reads what
      // this stage writes.
      return 35;
    case spvtr::ModelTessEval:
      return 13;
    case spvtr::ModelGeometry:
      return 13;
    case spvtr::ModelFragment:
      return 15;
    default:
      return 39;
    }
  case spvtr::ScUniform:
  case spvtr::ScPushConstant:
  case spvtr::ScShaderRecordBuffer:
    return 10;
  case spvtr::ScWorkgroup:
    return 3;
  case spvtr::ScPrivate:
  case spvtr::ScFunction:
  case spvtr::ScCallableData:
  case spvtr::ScIncomingCallableData:
  case spvtr::ScRayPayload:
  case spvtr::ScIncomingRayPayload:
    return 0;
  case spvtr::ScStorageBuffer:
    // Without bounded pointers a storage buffer shares space 1 with the cross-workgroup, image and
    // physical storage buffer classes; with them it has space 33 to itself.
    return Module.usesBoundedStorageBufferPointers() ? 33 : 1;
  case spvtr::ScCrossWorkgroup:
  case spvtr::ScImage:
  case spvtr::ScPhysicalStorageBuffer:
    return 1;
  case spvtr::ScTileImage:
    return 8;
  case spvtr::ScHitAttribute:
    return 37;
  default:
    fail("The SPIR-V translator cannot translate storage class " + Twine(StorageClass) + ".");
    return 0;
  }
}

namespace {

// Storage that the shader's own invocations (or work group) hold, rather
// than memory the application binds.
bool isShaderOwnedStorage(uint32_t Storage) {
  return Storage == spvtr::ScPrivate || Storage == spvtr::ScFunction || Storage == spvtr::ScInput ||
         Storage == spvtr::ScOutput || Storage == spvtr::ScWorkgroup;
}

} // namespace

// Checks the allocation size, which includes padding. A type of exactly MaxVariableBytes passes,
// and so does a type without a size, which the caller has to deal with. translateFunction uses the
// same limit for function variables.
bool SpvToLlvmTranslator::fitsShaderOwnedStorage(Type *T) {
  // A malformed array length would otherwise reach the pipeline, whose
  // passes split the variable element by element.
  if (T->isSized() && SizeInfo->getDataLayout().getTypeAllocSize(T) > MaxVariableBytes) {
    fail("The SPIR-V module declares a variable of " +
         Twine(SizeInfo->getDataLayout().getTypeAllocSize(T).getFixedSize()) + " bytes; at most " +
         Twine(MaxVariableBytes) + " are supported.");
    return false;
  }
  return true;
}

// Returns the global already made for V, or settles in turn the type, the refusals, the
// initialiser, the address space, linkage and constness, and the alignment. Values is filled only
// at the end, so a variable that failed leaves no entry behind.
GlobalVariable *SpvToLlvmTranslator::translateGlobalVariable(SpvVariable *V) {
  if (auto It = Values.find(V); It != Values.end())
    return cast_or_null<GlobalVariable>(It->second);
  SpvType *Pointee = V->getDataType();
  Type *T = translateType(Pointee);
  if (!T)
    return nullptr;
  const uint32_t Storage = V->getStorageClass();
  if (isShaderOwnedStorage(Storage) && !fitsShaderOwnedStorage(T))
    return nullptr;
  const uint32_t Model = Module.getExecutionModel();
  // An input that cannot be provided is an error only if some instruction uses the variable. A
  // module that merely declares it still translates.
  if (const uint32_t *BuiltIn = V->findDecorationLiteral(SpvDecoration::BuiltIn))
    if (const char *Name = getUnprovidedRayTracingInput(*BuiltIn, Model))
      if (V->hasInstructionUse()) {
        fail(Twine("The SPIR-V translator cannot give a value to the ray-tracing input ") + Name +
             " (built-in " + Twine(*BuiltIn) + "): it is not supported.");
        return nullptr;
      }
  // Nothing hands a hit shader the attributes of its hit: read as a private
  // variable they would be undefined.
  if (Storage == spvtr::ScHitAttribute &&
      (Model == spvtr::ModelAnyHit || Model == spvtr::ModelClosestHit) && V->hasInstructionUse()) {
    fail("The SPIR-V translator cannot give a value to the hit attributes '" + Twine(V->getName()) +
         "' of a hit shader: it is not supported.");
    return nullptr;
  }

  Constant *Initialiser = nullptr;
  if (SpvObject *Init = V->getInitialiser()) {
    // A Workgroup variable takes over only a null initialiser; with any other kind Initialiser
    // stays null here. The other storage classes must have an initialiser that translates.
    if (Storage != spvtr::ScWorkgroup || Init->getKind() == SpvObjectKind::ConstantNull) {
      Initialiser = translateConstant(Init);
      if (!Initialiser)
        return nullptr;
    }
  }

  // Array levels are peeled off only to learn the element kind. The initialiser is built for the
  // full type, so an array of ray queries gets one entry per element.
  if (!Initialiser) {
    SpvType *Stripped = Pointee;
    while (Stripped && Stripped->getKind() == SpvObjectKind::TypeArray)
      Stripped = Stripped->getSubType(0);
    if (Stripped && Stripped->getKind() == SpvObjectKind::TypeRayQuery) {
      const uint32_t *Location = V->findDecorationLiteral(SpvDecoration::Location);
      uint32_t Counter = 0;
      // 0xFFFFFFFF stands for a variable without a Location. Counter starts at 0 for each
      // variable, so the numbers tell apart the queries within one variable, not across the
      // module.
      Initialiser = buildRayQueryInitializer(Pointee, Location ? *Location : 0xFFFFFFFFu, Counter);
      if (!Initialiser)
        return nullptr;
    }
  }

  // Decided stops the later rules once a built-in has fixed the placement. A variable ends up
  // either private, in address space 0 with internal linkage, or shared, in a numbered space with
  // external linkage.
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
  // The built-in rules come before the storage-class rules. A built-in that is in neither group
  // leaves Decided false and is placed like an ordinary variable below.
  if (const uint32_t *BuiltIn = V->findDecorationLiteral(SpvDecoration::BuiltIn)) {
    if (isPrivateBuiltIn(*BuiltIn, Model))
      makePrivate();
    else if (isConstantBlockBuiltIn(*BuiltIn))
      sharedIn(38);
  }
  bool Constness = false;
  bool ConstnessDecided = false;
  if (!Decided) {
    // The order of these tests decides overlaps: a variable arrayed per vertex is private even if
    // it is also a patch variable, and a patch output goes to space 20 without being tested for
    // activity.
    if (V->isPerVertexArrayed()) {
      makePrivate();
    } else if (V->isPatch()) {
      sharedIn(Storage == spvtr::ScInput ? 21 : 20);
      // Patch inputs are constant whatever the switch below would say, so ConstnessDecided makes
      // it skip them. Patch outputs still pass through the switch.
      if (Storage == spvtr::ScInput) {
        Constness = true;
        ConstnessDecided = true;
      }
    } else if (Storage == spvtr::ScOutput && !isActiveInterfaceOutput(*V)) {
      // An output that is not active still needs memory for the shader's writes, so it gets a
      // private global. buildVariableInfo applies the same activity test before it assigns an
      // output slot.
      makePrivate();
    } else if (Storage == spvtr::ScRayPayload || Storage == spvtr::ScHitAttribute ||
               Storage == spvtr::ScCallableData) {
      // For ray payloads and callable data getAddressSpace would lead to the same result, as it
      // gives 0. For hit attributes this test makes the difference, since their class maps to
      // space 37.
      makePrivate();
    } else {
      const uint32_t Space = getAddressSpace(Storage);
      // Has to come before the test for 0, because a storage class that was refused also returns 0
      // and would otherwise become a private variable.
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
    // LLVM takes a global without an initialiser for a declaration, and a declaration may not have
    // internal linkage. The undef value turns it into a definition without promising any contents.
    // Shared variables may stay declarations.
    if (!Initialiser)
      Initialiser = UndefValue::get(T);
  } else if (!ConstnessDecided) {
    switch (Storage) {
    case spvtr::ScUniformConstant:
    case spvtr::ScInput:
    case spvtr::ScPushConstant:
    case spvtr::ScShaderRecordBuffer:
      Constness = true;
      break;
    case spvtr::ScUniform:
      // The Uniform class covers both read-only uniform blocks and writable storage buffers in the
      // older SPIR-V style. Marking the latter constant would let LLVM assume that their contents
      // do not change.
      Constness = !V->isStorageBuffer();
      break;
    default:
      Constness = V->getDecorations().count(spvtr::DecorationConstant) != 0;
      break;
    }
  }

  // Passing the module to the constructor inserts the global and gives the module ownership, so
  // the plain new needs no matching delete.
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
    46, 0, 1, 2,  12, 20, 23, 24, 25, 21, 11, 37, 38, 39, 40, 22, 19, 41, 42, 43, 44,
    7,  8, 9, 10, 32, 33, 34, 35, 36, 3,  4,  5,  6,  26, 27, 28, 29, 30, 31, 27, 32,
};
// Keeps the table in step with the format numbers, which index it directly. The bound check in
// buildVariableInfo uses the table's size, so both change together.
static_assert(sizeof(ImageFormatCodes) / sizeof(ImageFormatCodes[0]) == 42,
              "one code per image format 0-41");

// Maps a SPIR-V decoration to the entry kind it produces. With HasValue the first operand becomes
// the value, so the row {33, 9, true} turns decoration 33 with operand 2 into entry 9 = 2. Without
// it the entry's presence is the information and its value is 0.
struct DecorationRow {
  int32_t Decoration;
  uint32_t Kind;
  bool HasValue;
};
constexpr DecorationRow DecorationRows[] = {
    {8, 1, false}, {9, 2, false},  {4, 5, false},  {5, 6, false},  {30, 7, true},   {32, 8, true},
    {33, 9, true}, {35, 10, true}, {34, 12, true}, {29, 35, true}, {18, 59, false},
};

// Modes carry no value here; a match gives an entry of 0. Modes 19 and 27 share kind 22 without
// clashing, because one row applies to inputs and the other to outputs.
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

// Collects kind-to-value entries in an ordered map, in which a later write to a kind replaces an
// earlier one. The steps below rely on this: slots assigned through the compile context override
// raw decoration values. Null means either that there is nothing to record or that an image format
// was refused; only the latter calls fail.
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
  // The type is read before the variable, so when both carry a decoration the variable's own value
  // wins.
  if (Pointee)
    readDecorations(Pointee->getDecorations());
  readDecorations(V->getDecorations());

  const uint32_t Storage = V->getStorageClass();
  // A mode counts if any entry point of the module has it. The Output flag of the row must agree
  // with the storage class, so one variable does not receive entries meant for the other
  // direction.
  if (Storage == spvtr::ScInput || Storage == spvtr::ScOutput)
    for (SpvEntryPoint *Entry : Module.getEntryPoints())
      for (const ModeRow &Row : ModeRows) {
        if (Row.Output != (Storage == spvtr::ScOutput))
          continue;
        if (Entry->findExecutionMode(Row.Mode))
          Entries[Row.Kind] = 0;
      }
  // The sizes go to kinds 29, 30 and 31: 8, 4, 1 becomes 29 = 8, 30 = 4, 31 = 1. Missing operands
  // leave their kind unset. Mode 38 is read after mode 17 and replaces its values if an entry
  // point has both.
  if (Storage == spvtr::ScInput)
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
    // Tested before the table is indexed, since the format comes straight from the module. Format
    // 0 gives code 46 and format 1 gives code 0.
    if (Format >= std::size(ImageFormatCodes)) {
      fail("The SPIR-V translator cannot translate image format " + Twine(Format) + " of " +
           V->getName() + ".");
      return nullptr;
    }
    Entries[36] = ImageFormatCodes[Format];
  }

  const uint32_t *SetDecoration = V->findDecorationLiteral(SpvDecoration::DescriptorSet);
  const uint32_t *BindingDecoration = V->findDecorationLiteral(SpvDecoration::Binding);
  // 0xFFFFFFFF marks a missing decoration and is passed to the slot lookups as it is, so absent
  // stays distinct from set or binding 0.
  const uint32_t Set = SetDecoration ? *SetDecoration : 0xFFFFFFFFu;
  const uint32_t Binding = BindingDecoration ? *BindingDecoration : 0xFFFFFFFFu;
  // Replaces what the decoration rows put under kinds 9 and 12: the raw binding gives way to the
  // slot from the compile context. Samplers have a slot lookup of their own.
  if (CompileContext && Storage == spvtr::ScUniformConstant && Stripped && Stripped->isOpaque()) {
    Entries[12] = static_cast<int32_t>(Set);
    Entries[9] = static_cast<int32_t>(Stripped->getKind() == SpvObjectKind::TypeSampler
                                          ? CompileContext->getSamplerSlot(Set, Binding)
                                          : CompileContext->getDescriptorSlot(Set, Binding));
  }
  if (CompileContext && Storage == spvtr::ScOutput &&
      Module.getExecutionModel() == spvtr::ModelFragment &&
      !V->getDecorations().count(SpvDecoration::BuiltIn) && isActiveInterfaceOutput(*V)) {
    const uint32_t *Location = V->findDecorationLiteral(SpvDecoration::Location);
    const uint32_t *Index = V->findDecorationLiteral(SpvDecoration::Index);
    const uint32_t *Component = V->findDecorationLiteral(SpvDecoration::Component);
    // The entry is four components per slot plus the component: Location 2 with Component 1 gives
    // 4 * 2 + 1 = 9. A nonzero Index first moves the slot by the dual-source offset. Without a
    // Location the unsigned arithmetic wraps, and component 0 gives -4.
    uint32_t Slot = Location ? *Location : 0xFFFFFFFFu;
    if (Index && *Index)
      Slot += CompileContext->getDualSourceOffset();
    Entries[63] = static_cast<int32_t>((Component ? *Component : 0) + 4 * Slot);
  }
  // Before a tessellation or geometry stage, a located output's slot is its
  // place among the components that stage reads. Locations past the table
  // count as its end, so a wild Location does not walk four billion rows.
  if (CompileContext && Storage == spvtr::ScOutput) {
    // These models exclude the fragment model tested above, so an output gets its kind 63 from at
    // most one of the two branches.
    const uint32_t Model = Module.getExecutionModel();
    const bool Packed = (Model == spvtr::ModelVertex && (CompileContext->isFeatureEnabled(1) ||
                                                         CompileContext->isFeatureEnabled(3))) ||
                        (Model == spvtr::ModelTessEval && CompileContext->isFeatureEnabled(3));
    const uint32_t *Location = V->findDecorationLiteral(SpvDecoration::Location);
    const uint32_t *Component = V->findDecorationLiteral(SpvDecoration::Component);
    // The location walk of the activity test comes last: most outputs are
    // settled by the cheaper tests.
    if (Packed && Location && isActiveInterfaceOutput(*V))
      Entries[63] = static_cast<int32_t>(Module.countEnabledComponents(
          Module.nextPipelineStage(Model),
          std::min(*Location, CompileContext->getInterfaceLocationCount()),
          Component ? *Component : 0));
  }
  if (CompileContext && Storage == spvtr::ScUniform && Stripped &&
      Stripped->getKind() == SpvObjectKind::TypeStruct &&
      Stripped->getDecorations().count(SpvDecoration::Block)) {
    // For a variable that stands for one element of a split array, the element index is added to
    // the base: base 5 and element 2 give 7.
    const uint32_t Element = V->getSplitElementIndex();
    // A dynamic binding is numbered by getDescriptorSlot and marked by the presence of kind 64,
    // whose value is 0. Other bindings are numbered by getDescriptorIndex and get no kind 64, so
    // the two numberings can be told apart.
    if (CompileContext->isDynamicBinding(Set, Binding)) {
      Entries[64] = 0;
      Entries[63] = static_cast<int32_t>(CompileContext->getDescriptorSlot(Set, Binding) + Element);
    } else {
      Entries[63] =
          static_cast<int32_t>(CompileContext->getDescriptorIndex(Set, Binding) + Element);
    }
  }

  if (Entries.empty())
    return nullptr;
  std::vector<Metadata *> Nodes;
  // The map yields the kinds in ascending order, so the same entries give the same node. Each
  // entry becomes three strings: the kind, the value in signed decimal and "1". A missing
  // descriptor set recorded under kind 12 therefore reads "-1".
  for (const auto &[Kind, Value] : Entries)
    Nodes.push_back(
        MDNode::get(Ctx, {getMDStringForUint(Ctx, Kind), MDString::get(Ctx, std::to_string(Value)),
                          MDString::get(Ctx, "1")}));
  return MDNode::get(Ctx, Nodes);
}

// Recurses through the array levels and builds one struct for each ray query. Counter is a
// reference shared by the whole recursion, so a 2 by 3 array is numbered 0 to 2 in its first row
// and 3 to 5 in its second.
Constant *SpvToLlvmTranslator::buildRayQueryInitializer(SpvType *Type, uint32_t Location,
                                                        uint32_t &Counter) {
  llvm::Type *LlvmType = translateType(Type);
  if (!LlvmType)
    return nullptr;
  if (auto *Array = dyn_cast<ArrayType>(LlvmType)) {
    std::vector<Constant *> Elements;
    for (uint64_t I = 0; I < Array->getNumElements(); ++I) {
      Constant *Element = buildRayQueryInitializer(Type->getSubType(0), Location, Counter);
      if (!Element)
        return nullptr;
      Elements.push_back(Element);
    }
    return ConstantArray::get(Array, Elements);
  }
  // The cast asserts a struct, which holds because translateGlobalVariable calls this only when
  // the type under all arrays is a ray query. The first field is the same Location for each
  // element, the second the running number, and the third is left undefined.
  auto *RayQuery = cast<StructType>(LlvmType);
  return ConstantStruct::get(RayQuery, {Builder.getInt32(Location), Builder.getInt32(Counter++),
                                        UndefValue::get(RayQuery->getElementType(2))});
}

} // namespace pxc
