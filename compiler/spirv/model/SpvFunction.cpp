/*
 * Keeps functions, entry points, parameters and blocks consistent with the lists that name them
 * and with the use records linked to the objects they refer to. Parameters and blocks join their
 * function's list when constructed with one and leave it when destroyed, while the function holds
 * plain pointers to them. A reference to a type or interface object is paired with a record, and
 * replaceUse finds the field to change from that record's role, group and index. Pointer and
 * record must therefore change together, which is why changes go through the setters.
 */
#include "spirv/model/SpvFunction.h"

#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

// --- Function -------------------------------------------------------------------------

SpvFunction::SpvFunction(SpvObject *FunctionType, uint32_t Control)
    : SpvFunction(SpvObjectKind::Function, FunctionType, Control) {}

SpvFunction::SpvFunction(SpvObjectKind Kind, SpvObject *FunctionType, uint32_t Control)
    : SpvObject(Kind), FunctionType(FunctionType), Control(Control) {
  // While this constructor runs, the call reaches SpvFunction::attachUses even for an entry point.
  // The entry point's own records are linked later, as setExecutionMode and addInterface create
  // them.
  attachUses();
}

// The copy lists the same parameters, variables and blocks.
SpvFunction::SpvFunction(const SpvFunction &Source)
    : SpvObject(Source), FunctionType(Source.FunctionType), Control(Source.Control),
      DeclaredByCompiler(Source.DeclaredByCompiler), Parameters(Source.Parameters),
      LocalVariables(Source.LocalVariables), Blocks(Source.Blocks) {
  // TypeUse is not copied: the copy has a fresh record, linked here. The listed parameters,
  // variables and blocks still name Source as their function.
  attachUses();
}

SpvFunction::~SpvFunction() {
  detachUse(TypeUse, FunctionType);
  unregisterFromModule();
}

void SpvFunction::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() == SpvUseRole::FunctionType)
    setFunctionType(New);
  else
    SpvObject::replaceUse(U, New);
}

void SpvFunction::attachUses() {
  if (FunctionType)
    FunctionType->linkUse(TypeUse);
  SpvObject::attachUses();
}

// FunctionType must be non-null and belong to a module, since the module is taken from it. The
// type is compared by identity, and an existing match is returned with its parameters as they are.
SpvFunction *SpvFunction::create(StringRef Name, SpvObject *FunctionType, uint32_t Control,
                                 bool DeclaredByCompiler) {
  SpvModule *M = FunctionType->getModule();
  for (SpvFunction *Existing : M->getFunctions())
    if (Existing->getName() == Name && Existing->FunctionType == FunctionType &&
        Existing->Control == Control && Existing->DeclaredByCompiler == DeclaredByCompiler)
      return Existing;
  auto *Function = new SpvFunction(FunctionType, Control);
  Function->setName(Name.str());
  Function->DeclaredByCompiler = DeclaredByCompiler;
  M->addEntity(Function, 0);
  if (const auto *Type = spvDynCast<SpvTypeFunction>(FunctionType)) {
    for (SpvObject *ParameterType : Type->getParameterReferences()) {
      // The constructor appends the parameter to Function's list and sets its position, so
      // creation order must follow the order of the parameter types.
      auto *Parameter = new SpvFunctionParameter(ParameterType, Function);
      M->addEntity(Parameter, 0);
      Parameter->assignDefaultName();
    }
  }
  return Function;
}

bool SpvFunction::rebuildFunctionType(SpvObject *ReturnType) {
  const auto *Current = spvDynCast<SpvTypeFunction>(FunctionType);
  if (!Current || !ReturnType)
    return false;
  // This local list holds types and hides the member of the same name, which holds the parameter
  // objects. Those are not retyped here.
  std::vector<SpvObject *> Parameters(Current->getParameterReferences().begin(),
                                      Current->getParameterReferences().end());
  SpvType *NewType = SpvType::getFunctionType(ReturnType, Parameters);
  if (!NewType)
    return false;
  setFunctionType(NewType);
  return true;
}

bool SpvFunction::setParameterType(uint32_t Position, SpvObject *Type) {
  const auto *Current = spvDynCast<SpvTypeFunction>(FunctionType);
  // Both lengths are checked because the list and the type can differ: takeBodyOf, for one, adds
  // parameters without changing the function type.
  if (!Current || !Type || Position >= Parameters.size() ||
      Position >= Current->getParameterCount())
    return false;
  // Types are shared within a module, so the change is made in a copy of the list and the matching
  // type is fetched. The parameter is retyped only after that succeeds, which leaves everything
  // unchanged on failure.
  std::vector<SpvObject *> ParameterTypes(Current->getParameterReferences().begin(),
                                          Current->getParameterReferences().end());
  ParameterTypes[Position] = Type;
  SpvType *NewType = SpvType::getFunctionType(Current->getReturnReference(), ParameterTypes);
  if (!NewType)
    return false;
  Parameters[Position]->setType(Type);
  setFunctionType(NewType);
  return true;
}

void SpvFunction::appendBlock(SpvBlock *Block) {
  Block->Function = this;
  Blocks.push_back(Block);
}

// Source must be a different function, as the loops append to this function's lists while walking
// Source's. Neither function type is changed.
void SpvFunction::takeBodyOf(SpvFunction &Source) {
  for (SpvFunctionParameter *Parameter : Source.Parameters) {
    Parameter->Function = this;
    // Taken before the append, so it is the index the parameter is about to get: with two
    // parameters already here, Source's first becomes number 2.
    Parameter->Position = static_cast<uint32_t>(Parameters.size());
    Parameters.push_back(Parameter);
  }
  for (SpvVariable *Variable : Source.LocalVariables) {
    Variable->Function = this;
    LocalVariables.push_back(Variable);
  }
  for (SpvBlock *Block : Source.Blocks) {
    Block->Function = this;
    Blocks.push_back(Block);
  }
  // Without this both functions would list the same objects, yet a parameter or block being
  // destroyed removes itself only from the function it points to.
  Source.Parameters.clear();
  Source.LocalVariables.clear();
  Source.Blocks.clear();
}

// --- Entry point ------------------------------------------------------------------------

enum : uint32_t { InterfaceGroup = 0, ExecutionModeGroup = 1 };

SpvEntryPoint::SpvEntryPoint(uint32_t ExecutionModel, SpvObject *FunctionType, uint32_t Control)
    : SpvFunction(SpvObjectKind::EntryPoint, FunctionType, Control),
      ExecutionModel(ExecutionModel) {}

// Modes and interface are added again through the setters so that the copy gets records naming it,
// not Source, as their user.
SpvEntryPoint::SpvEntryPoint(const SpvEntryPoint &Source)
    : SpvFunction(Source), ExecutionModel(Source.ExecutionModel) {
  for (const SpvDecorationEntry &Mode : Source.ExecutionModes)
    setExecutionMode(Mode.first, Mode.second);
  for (SpvObject *Object : Source.Interface)
    addInterface(Object);
}

SpvEntryPoint::~SpvEntryPoint() {
  for (size_t I = 0; I < Interface.size(); ++I)
    detachUse(*InterfaceUses[I], Interface[I]);
  for (SpvDecorationEntry &Mode : ExecutionModes)
    releaseExecutionModeRecords(Mode.second);
}

void SpvEntryPoint::releaseExecutionModeRecords(SpvOperandList &Operands) {
  for (SpvOperand &Operand : Operands) {
    SpvUse *Record = Operand.getRecord();
    if (!Record)
      continue;
    // The record must leave the object's use list before it is deleted, or that list would keep a
    // dangling entry.
    detachUse(*Record, Operand.getObject());
    delete Record;
    Operand.setRecord(nullptr);
  }
}

void SpvEntryPoint::setExecutionMode(int32_t Mode, ArrayRef<SpvOperand> Operands) {
  // Copy first: Operands may be the mode's own list.
  SpvOperandList Copy(Operands.begin(), Operands.end());
  SpvOperandList &List = ExecutionModes[Mode];
  // The list holds the owning pointers to its records, so they are released before it is
  // overwritten.
  releaseExecutionModeRecords(List);
  List = std::move(Copy);
  for (size_t I = 0; I < List.size(); ++I) {
    if (!isTrackedListOperand(List[I]))
      continue;
    // The index and mode stored in the record are what replaceUse later uses to find this operand
    // again.
    auto *Record = new SpvListUse(this, ExecutionModeGroup, static_cast<int32_t>(I),
                                  static_cast<uint32_t>(Mode));
    List[I].setRecord(Record);
    List[I].getObject()->linkUse(*Record);
  }
}

void SpvEntryPoint::addExecutionModeOperands(int32_t Mode, ArrayRef<SpvOperand> Operands) {
  SpvOperandList Combined;
  if (const SpvOperandList *Current = findExecutionMode(Mode))
    Combined = *Current;
  Combined.insert(Combined.end(), Operands.begin(), Operands.end());
  // The whole mode is set anew, so records of the operands already there are replaced too, and
  // references to them do not survive the call.
  setExecutionMode(Mode, Combined);
}

// A null object still takes a slot and an unlinked record, which keeps Interface and InterfaceUses
// parallel. Records are allocated singly, so their addresses stay valid in use lists when the
// vector grows.
void SpvEntryPoint::addInterface(SpvObject *Object) {
  auto Record =
      std::make_unique<SpvListUse>(this, InterfaceGroup, static_cast<int32_t>(Interface.size()), 0);
  if (Object)
    Object->linkUse(*Record);
  Interface.push_back(Object);
  InterfaceUses.push_back(std::move(Record));
}

void SpvEntryPoint::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() != SpvUseRole::ListElement) {
    SpvFunction::replaceUse(U, New);
    return;
  }
  auto &Record = static_cast<SpvListUse &>(U);
  size_t I = static_cast<size_t>(Record.getIndex());
  if (Record.getGroup() == InterfaceGroup) {
    if (I < Interface.size())
      repoint(*InterfaceUses[I], Interface[I], New);
    return;
  }
  SpvOperandList *Operands =
      ExecutionModes.findOperands(static_cast<int32_t>(Record.getExecutionMode()));
  if (!Operands || I >= Operands->size())
    return;
  SpvOperand &Operand = (*Operands)[I];
  // Saved before the operand is overwritten below, because the record is reused if New is tracked
  // as well. It is unlinked first, while the operand still names the old object.
  SpvUse *Kept = Operand.getRecord();
  if (Kept && isTrackedListOperand(Operand))
    Operand.getObject()->unlinkUse(*Kept);
  Operand = SpvOperand(New);
  if (isTrackedListOperand(Operand)) {
    if (!Kept)
      Kept = new SpvListUse(this, ExecutionModeGroup, static_cast<int32_t>(I),
                            Record.getExecutionMode());
    Operand.setRecord(Kept);
    New->linkUse(*Kept);
  } else {
    // U can be the very record deleted here, so a caller must not touch it after the call.
    delete Kept;
  }
}

// Links the records that already exist and creates none; null interface slots are skipped.
void SpvEntryPoint::attachUses() {
  for (size_t I = 0; I < Interface.size(); ++I)
    if (Interface[I])
      Interface[I]->linkUse(*InterfaceUses[I]);
  for (SpvDecorationEntry &Mode : ExecutionModes)
    for (SpvOperand &Operand : Mode.second)
      if (Operand.getRecord() && isTrackedListOperand(Operand))
        Operand.getObject()->linkUse(*Operand.getRecord());
  SpvFunction::attachUses();
}

// --- Parameter ----------------------------------------------------------------------------

SpvFunctionParameter::SpvFunctionParameter(SpvObject *Type, SpvFunction *Function)
    : SpvObject(SpvObjectKind::FunctionParameter), Function(Function),
      Position(Function ? static_cast<uint32_t>(Function->Parameters.size()) : 0), Type(Type) {
  if (Function)
    Function->Parameters.push_back(this);
  attachUses();
}

// The copy belongs to no function and joins no list, so its Position is merely the number Source
// had.
SpvFunctionParameter::SpvFunctionParameter(const SpvFunctionParameter &Source)
    : SpvObject(Source), Function(nullptr), Position(Source.Position), Type(Source.Type) {
  attachUses();
}

SpvFunctionParameter::~SpvFunctionParameter() {
  if (!isDying()) {
    detachUse(TypeUse, Type);
    if (Function) {
      // Erase this parameter itself, keeping the order of the others and
      // their positions in step with it.
      std::vector<SpvFunctionParameter *> &Params = Function->Parameters;
      auto It = std::find(Params.begin(), Params.end(), this);
      if (It != Params.end()) {
        It = Params.erase(It);
        // Erasing parameter 1 of four moves the old 2 and 3 down to 1 and 2. The function type is
        // left as it was.
        for (; It != Params.end(); ++It)
          (*It)->Position = static_cast<uint32_t>(It - Params.begin());
      }
    }
  }
  Function = nullptr;
  unregisterFromModule();
}

// This retypes the parameter alone; SpvFunction::setParameterType also changes the function type
// to match.
void SpvFunctionParameter::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() == SpvUseRole::ParameterType)
    setType(New);
  else
    SpvObject::replaceUse(U, New);
}

void SpvFunctionParameter::attachUses() {
  if (Type)
    Type->linkUse(TypeUse);
  SpvObject::attachUses();
}

// --- Block ---------------------------------------------------------------------------------

SpvBlock::SpvBlock(SpvFunction *Function) : SpvObject(SpvObjectKind::Block), Function(Function) {
  if (Function)
    Function->Blocks.push_back(this);
  attachUses();
}

SpvBlock::~SpvBlock() {
  if (!isDying() && Function) {
    // The first block is the entry and dominators come first: keep the
    // order of the blocks that stay.
    std::vector<SpvBlock *> &Blocks = Function->Blocks;
    auto It = std::find(Blocks.begin(), Blocks.end(), this);
    if (It != Blocks.end())
      Blocks.erase(It);
  }
  Function = nullptr;
  unregisterFromModule();
  // Unlike a function, a block owns its contents. First moves on before each delete, and the
  // instruction's links and Block are cleared, so its destructor cannot reach a neighbour or this
  // half-destroyed block through them.
  while (SpvInstruction *Inst = First) {
    First = Inst->Next;
    if (First)
      First->Previous = nullptr;
    Inst->Next = Inst->Previous = nullptr;
    Inst->Block = nullptr;
    delete Inst;
  }
  Last = nullptr;
}

} // namespace pxc
