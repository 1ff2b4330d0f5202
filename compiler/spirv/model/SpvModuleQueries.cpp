// What the steps, the compile driver and the translator ask of a module as
// a whole: execution model and modes, the next stage, the work-group size,
// the built-ins it declares, per-sample shading and the return blocks.
#include "spirv/model/SpvModule.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Metadata.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

enum : uint32_t {
  ModeInputPoints = 19,
  ModeInputLines = 20,
  ModeInputLinesAdjacency = 21,
  ModeTriangles = 22,
  ModeLocalSize = 17,
  ModeLocalSizeId = 38,
  BuiltInSampleId = 18,
  BuiltInSamplePosition = 19,
  WorkgroupSizeBuiltIn = 25,
  BuiltInViewIndex = 4440,
  KeyInputSampleMask = 5585,
  KeyOutputSampleMask = 5586,
  BuiltInDecoration = 11,
  DecorationSample = 17,
  OffsetDecoration = 35,
  DecorationXfbBuffer = 36,
  DecorationXfbStride = 37,
  DecorationXfbOffset = 10000,
  CapabilitySampleRateShading = 35,
  StorageClassInput = 1,
  OpImageRead = 98,
  SubpassDataDim = 6,
};

// Models 0 to 4 count as graphics, as do 5267 and 5268; model 5, for example, does not.
bool isGraphicsModel(uint32_t Model) { return Model <= 4 || Model == 5267 || Model == 5268; }

// The type a variable holds, or an object's result type.
SpvObject *getDataType(const SpvObject *Object) {
  // A variable's own type is a pointer, so the type behind it is taken.
  if (const auto *Variable = spvDynCast<SpvVariable>(Object))
    return getSpvPointeeOf(Variable);
  return Object->getType();
}

SpvObject *stripArrayLevels(SpvObject *Type) {
  while (const auto *Array = spvDynCast<SpvTypeArray>(Type))
    Type = Array->getElementReference();
  return Type;
}

bool anyMemberHas(const SpvObject *Type, int32_t Decoration) {
  const auto *Struct = spvDynCast<SpvTypeStruct>(Type);
  if (!Struct)
    return false;
  for (uint32_t I = 0; I < Struct->getMemberCount(); ++I)
    if (Struct->getMemberDecorations(I).count(Decoration))
      return true;
  return false;
}

} // namespace

uint32_t SpvModule::getExecutionModel() const {
  // A module without entry points counts as a kernel. With several, the first one speaks for the
  // module here and in findExecutionMode().
  return EntryPoints.empty() ? SpvExecutionModelKernel : EntryPoints.front()->getExecutionModel();
}

const SpvOperandList *SpvModule::findExecutionMode(int32_t Mode) const {
  return EntryPoints.empty() ? nullptr : EntryPoints.front()->findExecutionMode(Mode);
}

bool SpvModule::isGraphicsStage() const {
  return !EntryPoints.empty() && isGraphicsModel(EntryPoints.front()->getExecutionModel());
}

uint8_t SpvModule::usesBoundedStorageBufferPointers() const {
  // A nonzero option from the context is returned unchanged, so 2 stays 2. Otherwise the result is
  // 1 for a fragment entry point and 0 for anything else.
  if (Context)
    if (uint8_t Option = Context->isStorageBufferOption())
      return Option;
  return !EntryPoints.empty() &&
         EntryPoints.front()->getExecutionModel() == SpvExecutionModelFragment;
}

bool SpvModule::hasOptionFlag24or25() const {
  return Context && (Context->isStorageBufferOption() || Context->needsImageBoundsChecks());
}

uint32_t SpvModule::nextPipelineStage(uint32_t Stage) const {
  if (Stage > 3 || !Context)
    return SpvNoNextStage;
  // Stage numbers double as feature numbers. From stage 0 with only 3 and 4 enabled, the result is
  // 3. Stage 4 is the last, so nothing follows it.
  for (uint32_t Next = Stage + 1; Next <= 4; ++Next)
    if (Context->isFeatureEnabled(Next))
      return Next;
  return SpvNoNextStage;
}

SpvWorkgroupSize SpvModule::getWorkgroupSize() const {
  // A constant decorated as the work-group size takes precedence over the execution modes,
  // provided it is a vector of three integers.
  if (const auto *Composite =
          spvDynCast<SpvConstantComposite>(findBuiltInObject(WorkgroupSizeBuiltIn))) {
    const auto *Vector = spvDynCast<SpvTypeVector>(Composite->getType());
    ArrayRef<SpvObject *> Elements = Composite->getElements();
    if (Vector && Vector->getElementCount() == 3 && Elements.size() == 3 &&
        spvDynCast<SpvTypeInt>(Vector->getSubTypeReference())) {
      uint32_t Values[3];
      bool AllInts = true;
      for (unsigned I = 0; I < 3; ++I) {
        const auto *Int = spvDynCast<SpvConstantInt>(Elements[I]);
        AllInts = AllInts && Int;
        // The 0 only fills the slot: AllInts is false by then, so the values are not returned.
        Values[I] = Int ? static_cast<uint32_t>(Int->getBits()) : 0;
      }
      // An X of 0xFFFFFFFF drops the constant and falls through to the execution modes. The same X
      // in a mode gives the default size instead.
      if (AllInts && Values[0] != 0xFFFFFFFF)
        return {Values[0], Values[1], Values[2]};
    }
  }
  const SpvOperandList *Mode = findExecutionMode(ModeLocalSize);
  if (!Mode)
    Mode = findExecutionMode(ModeLocalSizeId);
  if (!Mode || Mode->size() < 3)
    return {};
  uint32_t X = (*Mode)[0].getUintValue();
  if (X == 0xFFFFFFFF)
    return {};
  return {X, (*Mode)[1].getUintValue(), (*Mode)[2].getUintValue()};
}

uint32_t SpvModule::getGeometryInputVertexCount() const {
  static const std::pair<int32_t, uint32_t> Counts[] = {
      {ModeInputPoints, 1}, {ModeInputLines, 2}, {ModeInputLinesAdjacency, 4}, {ModeTriangles, 3}};
  // The first mode found decides. When none of the four is set, or the module has no entry point,
  // the result is 6, so the answer means something only for geometry shaders.
  for (const auto &Entry : Counts)
    if (findExecutionMode(Entry.first))
      return Entry.second;
  return 6; // InputTrianglesAdjacency
}

SpvVariable *SpvModule::findVariableWithStorageClass(uint32_t StorageClass) const {
  for (SpvVariable *Variable : GlobalVariables)
    if (Variable->getStorageClass() == StorageClass)
      return Variable;
  return nullptr;
}

bool SpvModule::hasCapability(uint32_t Capability) const {
  return std::find(Capabilities.begin(), Capabilities.end(), Capability) != Capabilities.end();
}

SpvObject *SpvModule::findBuiltInObject(uint32_t Key) const {
  auto It = BuiltInIndex.find(Key);
  return It == BuiltInIndex.end() ? nullptr : It->second;
}

uint32_t SpvModule::getBuiltInKey(uint32_t BuiltIn, const SpvObject *Object) {
  static const uint32_t Split[] = {0, 1, 3, 4, 7, 20};
  static const uint32_t InputKeys[] = {5569, 5573, 5577, 5581, 5593, 5585};
  // Built-ins in Split get one key for input variables and the next key for everything else.
  // Built-in 20 is at index 5, so an input variable gets 5585 and any other object 5586. Built-in
  // 25 is not listed and keeps its number as its key.
  const auto *Found = std::find(std::begin(Split), std::end(Split), BuiltIn);
  if (Found == std::end(Split))
    return BuiltIn;
  const auto *Variable = spvDynCast<SpvVariable>(Object);
  uint32_t InputKey = InputKeys[Found - std::begin(Split)];
  return Variable && Variable->getStorageClass() == StorageClassInput ? InputKey : InputKey + 1;
}

void SpvModule::updateBuiltInIndex(uint32_t BuiltIn, SpvObject *Object, bool Add) {
  // The key depends on the object's storage class. Removal finds the entry only if the class still
  // gives the key it was added under.
  uint32_t Key = getBuiltInKey(BuiltIn, Object);
  if (Add) {
    BuiltInIndex.emplace(Key, Object); // after the key's earlier entries
    return;
  }
  auto Range = BuiltInIndex.equal_range(Key);
  // Several objects can share a key, so only the entries of Object go. erase() returns the
  // following entry, which keeps the walk valid after a removal.
  for (auto It = Range.first; It != Range.second;)
    It = It->second == Object ? BuiltInIndex.erase(It) : std::next(It);
}

void SpvModule::registerBuiltInsOf(SpvObject *Object, bool Add) {
  // A built-in decoration on the object itself settles the matter, and struct members are not
  // examined.
  if (const uint32_t *BuiltIn = Object->findDecorationLiteral(BuiltInDecoration)) {
    updateBuiltInIndex(*BuiltIn, Object, Add);
    return;
  }
  SpvObject *Type = getDataType(Object);
  // Looking through an array level covers arrays of interface blocks, such as one block per
  // vertex.
  if (const auto *Array = spvDynCast<SpvTypeArray>(Type))
    Type = Array->getElementReference();
  const auto *Struct = spvDynCast<SpvTypeStruct>(Type);
  if (!Struct)
    return;
  // The index stores the whole object under each member's built-in, so findBuiltInObject() returns
  // the variable and not the member.
  for (uint32_t I = 0; I < Struct->getMemberCount(); ++I)
    if (const uint32_t *BuiltIn =
            SpvObject::findDecorationLiteral(Struct->getMemberDecorations(I), BuiltInDecoration))
      updateBuiltInIndex(*BuiltIn, Object, Add);
}

bool SpvModule::hasReadOfBuiltIn5585() const {
  const SpvObject *Object = findBuiltInObject(KeyInputSampleMask);
  // Declaring the built-in is not enough; an instruction has to use the object.
  return Object && Object->hasInstructionUse();
}

bool SpvModule::hasReadOfBuiltIn5586() const {
  const SpvObject *Object = findBuiltInObject(KeyOutputSampleMask);
  return Object && Object->hasInstructionUse();
}

bool SpvModule::usesViewIndex() const {
  // A declared built-in counts in every execution model, while the context's request counts only
  // for fragment shaders.
  if (findBuiltInObject(BuiltInViewIndex))
    return true;
  if (!Context || !Context->needsViewIndex())
    return false;
  return getExecutionModel() == SpvExecutionModelFragment && !EntryPoints.empty();
}

bool SpvModule::requiresSampleRateShading() const {
  // With one sample or fewer per pixel, or outside the graphics stages, none of the tests below
  // matters.
  if (!isGraphicsStage() || !Context || Context->getSampleCount() <= 1)
    return false;
  // Here the declaration alone is enough, whether or not anything uses it.
  if (findBuiltInObject(BuiltInSamplePosition) || findBuiltInObject(BuiltInSampleId))
    return true;
  // Reading a subpass input asks for per-sample shading. The dimension comes from the type of the
  // image operand, which is operand 0.
  for (const SpvInstruction *Read : instructionsWithOpcode(OpImageRead)) {
    if (Read->getOperandCount() == 0)
      continue;
    const SpvObject *Image = Read->getOperand(0).getObject();
    const auto *Type = Image ? spvDynCast<SpvTypeImage>(Image->getType()) : nullptr;
    if (Type && Type->getProperties().Dim == SubpassDataDim)
      return true;
  }
  for (const SpvFunction *Function : Functions) {
    // These functions are recognised by the start of their names, so renaming them before this
    // query would change its answer.
    StringRef Name = Function->getName();
    if (Name.startswith("VEM::GetLastFragDepth") || Name.startswith("VEM::SPVtargetRead"))
      return true;
  }
  // The capability only guards the Sample decoration test below; the earlier tests return true
  // without it.
  if (!hasCapability(CapabilitySampleRateShading))
    return false;
  for (const SpvVariable *Variable : GlobalVariables) {
    if (Variable->getStorageClass() != StorageClassInput)
      continue;
    // The decoration can sit on the variable or on a member of its block. All array levels are
    // removed first, so a block inside a two-level array is examined too.
    if (Variable->getDecorations().count(DecorationSample) ||
        anyMemberHas(stripArrayLevels(getSpvPointeeOf(Variable)), DecorationSample))
      return true;
  }
  return false;
}

bool SpvModule::isSampleRateShading() const {
  // A forced setting bypasses the tests, so the answer can be true even with a sample count of 1.
  if (Context)
    if (uint8_t Forced = Context->forcesSampleRateShading())
      return Forced;
  return requiresSampleRateShading();
}

// --- Return blocks ------------------------------------------------------------------------

SpvBlock *SpvReturnBlockIterator::getBlock() const {
  if (atEnd())
    return nullptr;
  const std::vector<SpvBlock *> &Blocks = Module->getEntryPoints()[EntryPoint]->getBlocks();
  // An index past the last block gives null, as does an iterator at its end.
  return BlockIndex < Blocks.size() ? Blocks[BlockIndex] : nullptr;
}

bool SpvReturnBlockIterator::atEnd() const {
  return !Module || EntryPoint >= Module->getEntryPoints().size();
}

void SpvReturnBlockIterator::next() {
  while (!atEnd()) {
    const std::vector<SpvBlock *> &Blocks = Module->getEntryPoints()[EntryPoint]->getBlocks();
    // The search begins at BlockIndex itself without adding one, which returnBlocks() relies on to
    // consider block 0. The clamp keeps an index past the last block from forming an iterator
    // beyond end().
    auto It = Blocks.begin() + std::min<size_t>(BlockIndex, Blocks.size());
    SpvBlock::skipToReturningBlock(It, Blocks.end());
    if (It != Blocks.end()) {
      BlockIndex = static_cast<uint32_t>(It - Blocks.begin());
      return;
    }
    // No returning block is left in this entry point, so the search goes on from block 0 of the
    // next. If that one has no blocks, the loop moves on again.
    ++EntryPoint;
    BlockIndex = 0;
  }
  // A search that runs out leaves EntryPoint at the number of entry points and BlockIndex at 0,
  // the same values returnBlocksEnd() supplies.
  BlockIndex = 0;
}

SpvReturnBlockIterator SpvModule::returnBlocks() const {
  SpvReturnBlockIterator Begin{this, 0, 0};
  Begin.next();
  return Begin;
}

SpvReturnBlockIterator SpvModule::returnBlocksEnd() const { return {this, EntryPoints.size(), 0}; }

// --- Objects --------------------------------------------------------------------------------

void SpvObject::copyTransformFeedbackDecorations(const SpvObject &Source) {
  static const int32_t Order[] = {DecorationXfbBuffer, DecorationXfbStride, OffsetDecoration,
                                  DecorationXfbOffset};
  // Decorations that Source lacks are skipped, so this object keeps any it already has under those
  // numbers. The operands are copied, which leaves Source unchanged.
  for (int32_t Decoration : Order)
    if (const SpvOperandList *Operands = Source.getDecorations().findOperands(Decoration))
      setDecoration(Decoration, SpvOperandList(*Operands));
}

bool SpvVariable::isAbsentFromLayout() const {
  if (StorageClass == 7) // Function
    return false;
  const uint32_t *Set = findDecorationLiteral(SpvDecoration::DescriptorSet);
  const uint32_t *Binding = findDecorationLiteral(SpvDecoration::Binding);
  const SpvCompileContext *Context = getModule() ? getModule()->getCompileContext() : nullptr;
  // Absence can be shown only for a variable with both a set and a binding, in a module with a
  // context. A dynamic binding never counts as absent.
  if (!Set || !Binding || !Context || Context->isDynamicBinding(*Set, *Binding))
    return false;
  return Context->getBindingCount(*Set, *Binding) == 0;
}

MDString *getMDStringForUint(LLVMContext &Ctx, uint32_t Value) {
  // The number is stored as decimal text, so 12 becomes the string "12".
  return MDString::get(Ctx, utostr(Value));
}

} // namespace pxc
