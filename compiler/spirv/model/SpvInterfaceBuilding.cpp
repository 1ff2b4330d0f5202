// Creation of module variables and stage-interface variables, and the
// interface and memory queries the transformation steps build on.

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/Support/MathExtras.h"

namespace pxc {
namespace {

// Creates module variables and tells which of them the stage interface must keep. The create
// functions build on one another: an interface variable is made as a built-in variable, which is
// made as a plain one, and a null from the innermost passes outward. Built-in variables are also
// listed as extra interface objects, which lets isActiveInterface consider them even when no
// instruction uses them. The counting and stage queries read the compile context and have a fixed
// answer for a module without one.
enum : uint32_t {
  ScInputOf = 1,
  ScOutputOf = 3,
  ScPrivateOf = 6,
  FirstArrayedModel = 1,
  LastArrayedModel = 3,
  PrimitiveShadingRateBuiltIn = 4432,
  RasterFeedVertex = 0,
  RasterFeedTessControl = 1,
  RasterFeedTessEval = 2,
  RasterFeedGeometry = 3,
};

// Models 1 to 3 are tessellation control, tessellation evaluation and geometry, whose inputs
// arrive as one array element per vertex.
bool isArrayedNextStage(uint32_t Stage) {
  return Stage >= FirstArrayedModel && Stage <= LastArrayedModel;
}

} // namespace

// Pointee is the type of the value; the pointer type around it is derived here. If that type
// cannot be had, null comes back before anything is added to the module.
SpvVariable *SpvModule::createVariable(const std::string &Name, uint32_t StorageClass,
                                       SpvType *Pointee, SpvFunction *Function,
                                       SpvObject *Initialiser,
                                       const SpvDecorationMap &Decorations) {
  SpvType *Pointer = SpvType::getPointerTo(Pointee, StorageClass);
  if (!Pointer)
    return nullptr;
  auto *Variable = new SpvVariable(Pointer, StorageClass, Function, Initialiser);
  Variable->setName(Name);
  Variable->initCopy(Decorations);
  addEntity(Variable, 0);
  return Variable;
}

SpvVariable *SpvModule::createBuiltInVariable(uint32_t BuiltIn, const std::string &Name,
                                              uint32_t StorageClass, SpvType *Pointee,
                                              SpvObject *Initialiser,
                                              const SpvDecorationMap &Decorations) {
  SpvDecorationMap WithBuiltIn = Decorations;
  WithBuiltIn.set(SpvDecoration::BuiltIn, {SpvOperand::literal(BuiltIn)});
  SpvVariable *Variable =
      createVariable(Name, StorageClass, Pointee, nullptr, Initialiser, WithBuiltIn);
  if (Variable)
    addExtraInterfaceObject(Variable);
  return Variable;
}

SpvVariable *SpvModule::createInterfaceVariable(uint32_t BuiltIn, int32_t Location,
                                                const std::string &Name, SpvType *Type) {
  bool Arrayed = isArrayedIoModel(getExecutionModel());
  SpvType *InputType = Arrayed ? SpvType::getArrayOfLength(nullptr, Type, {}) : Type;
  SpvVariable *Input = createBuiltInVariable(BuiltIn, Name, ScInputOf, InputType, nullptr, {});
  if (!Input)
    return nullptr;
  if (getExecutionModel() == SpvExecutionModelFragment)
    Input->setDecoration(SpvDecoration::Flat, {});
  if (Location != -1)
    Input->setDecoration(SpvDecoration::Location,
                         {SpvOperand::literal(static_cast<uint32_t>(Location))});
  if (!Arrayed)
    return Input;
  // Callers expect a plain Type, so in arrayed stages they get a private copy that is filled at
  // the entry points.
  SpvVariable *Scalar = createVariable(Name + "_scalar", ScPrivateOf, Type, nullptr, nullptr, {});
  SpvType *ElementPointer = SpvType::getPointerTo(Type, ScInputOf);
  for (SpvEntryPoint *Entry : EntryPoints) {
    if (Entry->getBlocks().empty() || !Entry->getBlocks().front()->getFirstInstruction())
      continue;
    // Chain, load and store go in ahead of First in that order, so the copy holds element 0 before
    // First runs.
    SpvInstruction *First = Entry->getBlocks().front()->getFirstInstruction();
    SpvInstruction *Element = SpvInstruction::insertBefore2(First, SpvOpAccessChain, ElementPointer,
                                                            SpvOperand(Input), getUintConstant(0));
    SpvInstruction *Value = SpvInstruction::insertLoadBefore(First, Element);
    SpvInstruction::insertStoreBefore(First, SpvOperand(Scalar), Value);
  }
  return Scalar;
}

bool SpvVariable::isActiveInterface() const {
  if (superseded())
    return false;
  SpvModule *M = getModule();
  uint32_t Next = M ? M->nextPipelineStage(M->getExecutionModel()) : SpvNoNextStage;
  bool ArrayedNext = isArrayedNextStage(Next);
  // An unused, unlisted variable can still pass here when an arrayed stage follows; the tests
  // below then decide.
  if (!hasInstructionUse() && !(M && M->isExtraInterfaceObject(const_cast<SpvVariable *>(this))) &&
      !ArrayedNext)
    return false;
  const uint32_t *BuiltIn = findDecorationLiteral(SpvDecoration::BuiltIn);
  if (BuiltIn && *BuiltIn == PrimitiveShadingRateBuiltIn && ArrayedNext)
    return false;
  // Outside models 1 to 4 no component mask is compared, so the variable stays.
  if (Next < FirstArrayedModel || Next > SpvExecutionModelFragment)
    return true;
  bool Patch = isPatch();
  bool AnyLeaf = false;
  // A walk longer than the interface has slots finds nothing more.
  uint64_t Budget = uint64_t(M->getCompileContext()->getInterfaceLocationCount()) * 4;
  for (SpvLocationIterator It = SpvLocationIterator::begin(*this); !It.atEnd() && Budget;
       --Budget) {
    int64_t Slot = It.getSlot();
    if (Slot != SpvLocationIterator::NoSlot) {
      AnyLeaf = true;
      // Slot 9 is location 2, component 1, so bit 1 of location 2's mask is tested; one hit is
      // enough.
      uint32_t Mask = M->getLocationComponentMask(static_cast<uint32_t>(Slot / 4), Patch);
      if (Mask >> (Slot % 4) & 1)
        return true;
    }
    It.step();
    It.advance();
  }
  // With no leaf at a known location the masks prove nothing, and the variable counts as active.
  return !AnyLeaf;
}

// Operand 0 is the pointer written through in both opcodes. Its storage class decides: input,
// output, private and function memory belong to one invocation, and a store to another class gives
// true.
bool SpvModule::storesToSharedMemory() const {
  for (SpvInstruction *Inst : instructionsWithOpcodes({SpvOpCopyMemory, SpvOpStore})) {
    SpvObject *Target = Inst->getOperandCount() ? Inst->getOperand(0).getObject() : nullptr;
    const auto *Pointer = Target ? spvDynCast<SpvTypePointer>(Target->getType()) : nullptr;
    if (!Pointer)
      continue;
    switch (Pointer->getStorageClass()) {
    case ScInputOf:
    case ScOutputOf:
    case ScPrivateOf:
    case SpvStorageClassFunction:
      break;
    default:
      return true;
    }
  }
  return false;
}

uint32_t SpvModule::countEnabledComponents(uint32_t Stage, uint32_t Location,
                                           uint32_t Component) const {
  if (!Context)
    return 0;
  // The result is the packed index of the component. With formats 0xF and 0x3 at locations 0 and
  // 1, location 1 component 1 gives 4 + 1 = 5.
  uint32_t Count = 0;
  for (uint32_t L = 0; L < Location; ++L)
    Count += llvm::countPopulation(Context->getStageSlotFormat(Stage, L, false) & 0xF);
  uint32_t Own = Context->getStageSlotFormat(Stage, Location, false) & 0xF;
  uint32_t FirstBits = Component >= 4 ? 0xF : (1u << Component) - 1;
  return Count + llvm::countPopulation(Own & FirstBits);
}

uint32_t SpvModule::countAllEnabledComponents(uint32_t Stage) const {
  // Asking for component 0 just past the last location adds no bits of its own, so the sum covers
  // the whole table.
  return Context ? countEnabledComponents(Stage, Context->getInterfaceLocationCount(), 0) : 0;
}

uint32_t SpvModule::lastPreRasterStage() const {
  if (!Context)
    return SpvNoNextStage;
  // The order runs from the latest stage back, so the first enabled one is the last before
  // rasterisation.
  for (uint32_t Stage :
       {RasterFeedGeometry, RasterFeedTessEval, RasterFeedTessControl, RasterFeedVertex})
    if (Context->isFeatureEnabled(Stage))
      return Stage;
  return SpvNoNextStage;
}

} // namespace pxc
