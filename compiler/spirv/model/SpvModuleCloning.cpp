// The clone operations of the cloner: every object is copied at most once,
// on first request, after asking lookup() for a counterpart. Clones take
// fresh ids of the target in the order they are made.

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleCloner.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

namespace pxc {

std::unique_ptr<SpvModule> SpvModuleCloner::extractEntryPoint(SpvEntryPoint &Entry) {
  auto Target = std::make_unique<SpvModule>();
  // The scope opens before the first clone is made and lasts until the return, so the whole
  // extraction runs inside it.
  SpvArenaScope Scope(Target->getArena());
  SpvModule &Source = *Entry.getModule();
  Target->copyHeaderFrom(Source);
  // This follows the header copy so that numbering starts at 1 whatever the copy left in NextId.
  Target->NextId = 1;
  SpvModuleCloner Cloner(*Target);
  if (Source.SourceFile)
    Target->SourceFile = Cloner.cloneOtherEntity(Source.SourceFile);
  // This one call pulls in the entry point's interface, types, constants and called functions
  // through their operands.
  Cloner.cloneFunction(&Entry);
  // Hit attribute variables are copied even when the entry point does not reach them. Those
  // already copied are found by lookup() and are not made twice.
  for (SpvVariable *HitAttribute : Source.getHitAttributeVariables())
    Cloner.cloneGlobal(HitAttribute);
  for (SpvObject *Kept : Source.getAlwaysKept())
    Target->getAlwaysKept().push_back(Cloner.cloneGlobal(Kept));
  return Target;
}

void SpvModuleCloner::recordClone(SpvObject *Source, SpvObject *Clone) {
  // The counterpart is entered before any decoration operand is cloned, so an operand leading back
  // to Source finds Clone instead of starting a second copy.
  recordCounterpart(Source, Clone);
  Clone->setName(Source->getName());
  Clone->setLinkName(Source->getLinkName());
  // Decoration operands may name objects of the source module, so they are translated one by one
  // instead of being copied as they stand.
  for (const SpvDecorationEntry &Entry : Source->getDecorations())
    Clone->setDecoration(Entry.first, cloneOperands(Entry.second));
  SpvSourceLocation Location = Source->getSourceLocation();
  if (Location.File)
    Location.File = static_cast<SpvString *>(cloneOtherEntity(Location.File));
  Clone->setSourceLocation(Location);
  // Objects first cloned for the decorations or the source line were added above, so they take
  // lower ids than Clone.
  Target.addEntity(Clone, 0);
}

SpvOperand SpvModuleCloner::cloneOperand(const SpvOperand &Operand) {
  // Literals, and object operands holding null, pass through unchanged.
  if (Operand.isObject() && Operand.getObject())
    return SpvOperand(cloneGlobal(Operand.getObject()));
  return Operand;
}

SpvModuleCloner::OperandClones SpvModuleCloner::cloneOperands(llvm::ArrayRef<SpvOperand> Operands) {
  OperandClones Clones;
  for (const SpvOperand &Operand : Operands)
    Clones.push_back(cloneOperand(Operand));
  return Clones;
}

SpvObject *SpvModuleCloner::cloneGlobal(SpvObject *Entity) {
  if (!Entity)
    return nullptr;
  if (isTypeKind(Entity->getKind()))
    return cloneType(Entity);
  // The test depends on the order of SpvObjectKind. A value kind placed outside this range would
  // go to cloneOtherEntity(), which copies strings only and returns null for the rest.
  if (Entity->getKind() >= SpvObjectKind::ForwardRef &&
      Entity->getKind() <= SpvObjectKind::ExtInstImport)
    return cloneValue(Entity);
  return cloneOtherEntity(Entity);
}

SpvType *SpvModuleCloner::cloneType(SpvObject *Object) {
  auto *Type = spvDynCast<SpvType>(Object);
  if (!Type)
    return nullptr;
  if (SpvObject *Known = lookup(Type))
    return static_cast<SpvType *>(Known);
  auto *Clone = static_cast<SpvType *>(Type->clone());
  // Recording comes before the subtypes so that recursive types end: for a struct with a pointer
  // to itself, the pointer's clone finds the struct's clone in the map. It also numbers parents
  // first: a new pointer to a new struct of a new float might get ids 5, 6 and 7.
  recordClone(Type, Clone);
  // Each subtype of the clone is replaced by its counterpart, so none is left pointing into the
  // source module.
  for (uint32_t I = 0, E = Type->getSubTypeCount(); I < E; ++I)
    Clone->setSubType(I, cloneType(Type->getSubType(I)));
  // The length is a constant and not a type, so it is translated separately through
  // cloneConstant().
  if (auto *Array = spvDynCast<SpvTypeArray>(Type))
    static_cast<SpvTypeArray *>(Clone)->setLength(cloneConstant(Array->getLength()));
  if (auto *Struct = spvDynCast<SpvTypeStruct>(Type))
    for (uint32_t I = 0, E = Struct->getMemberCount(); I < E; ++I) {
      // recordClone() handles only the decorations of the struct itself. Those of the members are
      // rebuilt here with translated operands.
      SpvDecorationMap Decorations;
      for (const SpvDecorationEntry &Entry : Struct->getMemberDecorations(I))
        Decorations.set(Entry.first, cloneOperands(Entry.second));
      static_cast<SpvTypeStruct *>(Clone)->getMemberDecorations(I) = std::move(Decorations);
    }
  return Clone;
}

SpvObject *SpvModuleCloner::cloneConstant(SpvObject *Object) {
  auto *Constant = spvDynCast<SpvConstant>(Object);
  if (!Constant)
    return nullptr;
  if (SpvObject *Known = lookup(Constant))
    return Known;
  auto *Clone = static_cast<SpvConstant *>(Constant->clone());
  recordClone(Constant, Clone);
  // The type is set after recording, so a constant whose type is new to the target gets a lower id
  // than that type.
  Clone->setType(cloneType(Constant->getType()));
  if (auto *Composite = spvDynCast<SpvConstantComposite>(Constant)) {
    std::vector<SpvObject *> Elements;
    for (SpvObject *Element : Composite->getElements())
      Elements.push_back(cloneGlobal(Element));
    static_cast<SpvConstantComposite *>(Clone)->setElements(Elements);
  }
  // These operands can mix literals with objects. cloneOperands() keeps the former and translates
  // the latter.
  if (auto *Op = spvDynCast<SpvSpecConstantOp>(Constant))
    static_cast<SpvSpecConstantOp *>(Clone)->setOperands(cloneOperands(Op->getOperands()));
  return Clone;
}

SpvObject *SpvModuleCloner::cloneValue(SpvObject *Value) {
  if (!Value)
    return nullptr;
  if (SpvObject *Known = lookup(Value))
    return Known;
  switch (Value->getKind()) {
  case SpvObjectKind::Variable:
    return cloneVariable(static_cast<SpvVariable *>(Value));
  case SpvObjectKind::Function:
  case SpvObjectKind::EntryPoint:
    return cloneFunction(static_cast<SpvFunction *>(Value));
  // Cloning the function records every parameter, so the second lookup finds the one asked for.
  // Blocks work the same way.
  case SpvObjectKind::FunctionParameter:
    // Parameters and blocks come with their function.
    cloneFunction(static_cast<SpvFunctionParameter *>(Value)->getFunction());
    return lookup(Value);
  case SpvObjectKind::Block:
    cloneFunction(static_cast<SpvBlock *>(Value)->getFunction());
    return lookup(Value);
  // The import is rebuilt from its set name alone, since its constructor derives the other fields
  // from it.
  case SpvObjectKind::ExtInstImport: {
    auto *Clone = new SpvExtInstImport(static_cast<SpvExtInstImport *>(Value)->getSetName());
    recordClone(Value, Clone);
    return Clone;
  }
  // The clone is not placed in a block here; cloneFunction() appends it when it reaches the
  // original in its block.
  case SpvObjectKind::Instruction:
    return cloneInstruction(static_cast<SpvInstruction *>(Value));
  default:
    if (isConstantKind(Value->getKind()))
      return cloneConstant(Value);
    return nullptr;
  }
}

SpvVariable *SpvModuleCloner::cloneVariable(SpvVariable *Variable) {
  if (SpvObject *Known = lookup(Variable))
    return static_cast<SpvVariable *>(Known);
  SpvFunction *Function = nullptr;
  // cloneFunction() records its local variables, so the lookup afterwards returns the clone made
  // there. Past this branch only variables without a function remain, and Function stays null.
  if (Variable->getFunction()) {
    // A local variable comes with its function.
    cloneFunction(Variable->getFunction());
    return static_cast<SpvVariable *>(lookup(Variable));
  }
  auto *Clone = new SpvVariable(cloneType(Variable->getType()), Variable->getStorageClass(),
                                Function, nullptr);
  recordClone(Variable, Clone);
  if (Variable->getInitialiser())
    Clone->setInitialiser(cloneValue(Variable->getInitialiser()));
  Clone->setSuperseded(false);
  // The clone names itself, so this link does not lead back into the source module.
  Clone->setFlattenedFrom(Clone);
  return Clone;
}

SpvObject *SpvModuleCloner::cloneInstruction(SpvInstruction *Instruction) {
  if (SpvObject *Known = lookup(Instruction))
    return Known;
  auto *Clone = new SpvInstruction(Instruction->getOpcode(), cloneType(Instruction->getType()),
                                   Instruction->getOperandCount());
  // Recording before the operands lets loops in the data flow close. If a phi uses an addition
  // that uses the phi, cloning the phi clones the addition, which then finds the recorded phi.
  recordClone(Instruction, Clone);
  for (uint32_t I = 0, E = Instruction->getOperandCount(); I < E; ++I)
    Clone->setOperand(I, cloneOperand(Instruction->getOperand(I)));
  return Clone;
}

SpvFunction *SpvModuleCloner::cloneFunction(SpvFunction *Function) {
  if (!Function)
    return nullptr;
  if (SpvObject *Known = lookup(Function))
    return static_cast<SpvFunction *>(Known);
  SpvFunction *Clone;
  if (auto *Entry = spvDynCast<SpvEntryPoint>(Function)) {
    std::vector<SpvObject *> Interface;
    // The interface variables are cloned before the entry point is recorded, so those new to the
    // target take lower ids than it.
    for (SpvObject *Variable : Entry->getInterface())
      Interface.push_back(cloneGlobal(Variable));
    auto *EntryClone = new SpvEntryPoint(Entry->getExecutionModel(), nullptr, Entry->getControl());
    for (SpvObject *Variable : Interface)
      EntryClone->addInterface(Variable);
    for (const SpvDecorationEntry &Mode : Entry->getExecutionModes())
      EntryClone->setExecutionMode(Mode.first, cloneOperands(Mode.second));
    Clone = EntryClone;
  } else {
    Clone = new SpvFunction(nullptr, Function->getControl());
  }
  Clone->setDeclaredByCompiler(Function->declaredByCompiler());
  // The function is recorded before its body is cloned, so a recursive call finds this clone. The
  // function type was passed as null above and is set next.
  recordClone(Function, Clone);
  Clone->setFunctionType(cloneType(Function->getType()));
  for (SpvFunctionParameter *Parameter : Function->getParameters()) {
    auto *ParameterClone = new SpvFunctionParameter(cloneType(Parameter->getType()), Clone);
    recordClone(Parameter, ParameterClone);
  }
  for (SpvVariable *Local : Function->getLocalVariables()) {
    auto *LocalClone =
        new SpvVariable(cloneType(Local->getType()), Local->getStorageClass(), Clone, nullptr);
    recordClone(Local, LocalClone);
    if (Local->getInitialiser())
      LocalClone->setInitialiser(cloneValue(Local->getInitialiser()));
  }
  std::vector<SpvBlock *> Blocks;
  Blocks.reserve(Function->getBlocks().size());
  // All blocks are recorded before any instruction is cloned, because a branch may name a later
  // block. If block 0 jumps to block 2 and that were not recorded yet, cloneValue() would find the
  // function already known and return null for the block.
  for (SpvBlock *Block : Function->getBlocks()) {
    auto *BlockClone = new SpvBlock(Clone);
    recordClone(Block, BlockClone);
    Blocks.push_back(BlockClone);
  }
  // Blocks[B] is the clone of the source block with the same index. An instruction already made as
  // an operand of an earlier one comes back from lookup() and is appended at its proper place.
  for (size_t B = 0; B < Blocks.size(); ++B)
    for (SpvInstruction *Inst = Function->getBlocks()[B]->getFirstInstruction(); Inst;
         Inst = Inst->getNext())
      Blocks[B]->append(static_cast<SpvInstruction *>(cloneInstruction(Inst)));
  return Clone;
}

SpvObject *SpvModuleCloner::cloneOtherEntity(SpvObject *Entity) {
  if (!Entity)
    return nullptr;
  if (SpvObject *Known = lookup(Entity))
    return Known;
  // Strings are the only entities copied here. Any other kind without a counterpart, such as a
  // decoration group, gives null, which passes on to the caller of cloneGlobal().
  auto *String = spvDynCast<SpvString>(Entity);
  if (!String)
    return nullptr;
  auto *Clone = new SpvString(String->getText());
  recordClone(Entity, Clone);
  return Clone;
}

} // namespace pxc
