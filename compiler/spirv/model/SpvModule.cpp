/*
 * Keeps the objects of a SPIR-V module: gives them ids, files them in lists and lookup indexes,
 * takes them out again and destroys them. Adoption runs through addEntity, whether the object is a
 * new instruction or the clone made when no equal type or constant exists. Each adopted object
 * points back to its module, and unregisterObject uses that pointer to decide whether there is
 * anything to undo. What addEntity files, unregisterObject must be able to find again, so a new
 * container needs a change in both. The destructor sets a flag that turns this bookkeeping off.
 */
#include "spirv/model/SpvModule.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include <algorithm>

using namespace llvm;

namespace pxc {
// Finds Object in List and moves the last element into its place.
template <typename T, typename Allocator>
void SpvModule::swapRemove(std::vector<T *, Allocator> &List, const SpvObject *Object) {
  // Removing B from [A, B, C, D] leaves [A, D, C]. An object that is not listed changes nothing,
  // so callers need not check first.
  auto It = std::find(List.begin(), List.end(), Object);
  if (It == List.end())
    return;
  *It = List.back();
  List.pop_back();
}

void SpvModule::fileUnderOpcode(SpvInstruction *Inst) {
  auto &List = OpcodeIndex[Inst->getOpcode()];
  // An opcode seldom comes alone: skip the first steps of growth.
  if (List.empty())
    List.reserve(8);
  List.push_back(Inst);
}

// A given Id is stored without moving NextId, so a caller that brings its own ids has to keep
// NextId above them, or a later automatic id would repeat one.
uint32_t SpvModule::addEntity(SpvObject *Object, uint32_t Id) {
  auto *Inst = spvDynCast<SpvInstruction>(Object);
  // These instructions stay out of ObjectSet, so contains() is false for them and OpcodeIndex is
  // the only container that leads to them.
  if (Inst && !Inst->getType()) {
    Object->Module = this;
    Object->Id = Id;
    fileUnderOpcode(Inst);
    return Id;
  }
  // NextId starts at 1, so the first object added with Id 0 gets id 1 and NextId becomes 2.
  if (Id == 0)
    Id = NextId++;
  ObjectSet.insert(Object);
  Object->Module = this;
  Object->Id = Id;
  if (Inst) {
    fileUnderOpcode(Inst);
    return Id;
  }
  SpvObjectKind Kind = Object->getKind();
  if (isTypeKind(Kind)) {
    Types.push_back(Object);
    TypeIndex.insert(Object);
  } else if (isConstantKind(Kind)) {
    Constants.push_back(Object);
    ConstantIndex.insert(Object);
    registerBuiltInsOf(Object, true);
  } else {
    switch (Kind) {
    case SpvObjectKind::String:
      Strings.push_back(Object);
      break;
    case SpvObjectKind::Variable: {
      // A Function variable gets an id and a place in ObjectSet but enters no list and no built-in
      // key.
      auto *Variable = static_cast<SpvVariable *>(Object);
      if (Variable->getStorageClass() != SpvStorageClassFunction) {
        GlobalVariables.push_back(Variable);
        ComponentMaskBuilt = false;
        registerBuiltInsOf(Variable, true);
      }
      break;
    }
    case SpvObjectKind::EntryPoint:
      // An entry point is a function too and goes in both lists, so a walk of Functions meets it
      // as well.
      EntryPoints.push_back(static_cast<SpvEntryPoint *>(Object));
      Functions.push_back(static_cast<SpvFunction *>(Object));
      break;
    case SpvObjectKind::Function:
      Functions.push_back(static_cast<SpvFunction *>(Object));
      break;
    case SpvObjectKind::ExtInstImport:
      ExtInstImports.push_back(static_cast<SpvExtInstImport *>(Object));
      break;
    case SpvObjectKind::DecorationGroup:
      DecorationGroups.push_back(static_cast<SpvDecorationGroup *>(Object));
      break;
    default: // forward references, parameters and blocks enter no list
      break;
    }
  }
  return Id;
}

SpvInstruction *SpvModule::createInstruction(uint32_t Opcode, SpvObject *ResultType,
                                             ArrayRef<SpvOperand> Operands) {
  auto *Inst = new SpvInstruction(Opcode, ResultType, static_cast<uint32_t>(Operands.size()));
  Inst->setOperands(Operands);
  // Without a result type the id stays 0, and no name is assigned.
  addEntity(Inst, 0);
  if (ResultType)
    Inst->assignDefaultName();
  return Inst;
}

SpvObject *SpvModule::findOrAdd(SpvUniquingIndex &Index, const std::vector<SpvObject *> &List,
                                const SpvObject &Template) {
  if (SpvObject *Found = Index.find(Template, List))
    return Found;
  // Only the clone is adopted, so Template may be a temporary of the caller. The clone has its
  // module and id before it is named.
  SpvObject *Clone = Template.clone();
  addEntity(Clone, 0);
  Clone->assignDefaultName();
  return Clone;
}

SpvType *SpvModule::findOrAddType(const SpvType &Template) {
  return static_cast<SpvType *>(findOrAdd(TypeIndex, Types, Template));
}

SpvConstant *SpvModule::findOrAddConstant(const SpvConstant &Template) {
  return static_cast<SpvConstant *>(findOrAdd(ConstantIndex, Constants, Template));
}

void SpvModule::noteUniquingKeyChanged(SpvObject *Object) {
  if (isTypeKind(Object->getKind()))
    TypeIndex.markStale(Object);
  else if (isConstantKind(Object->getKind()))
    ConstantIndex.markStale(Object);
}

// SourceFile is not copied, because it points to an object that belongs to Source. NextId and the
// record sizes also keep their own values.
void SpvModule::copyHeaderFrom(const SpvModule &Source) {
  Context = Source.Context;
  Version = Source.Version;
  Generator = Source.Generator;
  SourceLanguage = Source.SourceLanguage;
  SourceVersion = Source.SourceVersion;
  SourceTexts = Source.SourceTexts;
  Capabilities = Source.Capabilities;
  SourceExtensions = Source.SourceExtensions;
  Extensions = Source.Extensions;
  AddressingModel = Source.AddressingModel;
  MemoryModel = Source.MemoryModel;
  InputAttachmentMask = Source.InputAttachmentMask;
}

ArrayRef<SpvInstruction *> SpvModule::instructionsWithOpcode(uint32_t Opcode) const {
  // A lookup with find leaves the map unchanged for an opcode that has no list. The returned view
  // points into the list itself, so adding or removing an instruction of that opcode while walking
  // it can invalidate the walk.
  auto It = OpcodeIndex.find(Opcode);
  if (It == OpcodeIndex.end())
    return {};
  return It->second;
}

void SpvModule::unregisterObject(SpvObject *Object) {
  // Module is cleared at the end, so a second call for the same object stops here.
  if (Object->Module != this)
    return;
  if (TearingDown) {
    Object->Module = nullptr;
    return;
  }
  ObjectSet.erase(Object);
  SpvObjectKind Kind = Object->getKind();
  if (isTypeKind(Kind))
    TypeIndex.erase(Object);
  else if (isConstantKind(Kind))
    ConstantIndex.erase(Object);
  if (!Object->isDying()) {
    if (Kind == SpvObjectKind::Instruction) {
      // The list is found by the current opcode, which must still be the one the instruction was
      // filed under.
      swapRemove(OpcodeIndex[static_cast<SpvInstruction *>(Object)->getOpcode()], Object);
    } else if (isTypeKind(Kind)) {
      swapRemove(Types, Object);
    } else if (isConstantKind(Kind)) {
      swapRemove(Constants, Object);
    } else if (Kind == SpvObjectKind::Variable) {
      // For a Function variable this finds nothing, as it was never listed.
      swapRemove(GlobalVariables, Object);
      swapRemove(HitAttributeVariables, Object);
      ExtraInterfaceObjects.erase(Object);
    } else if (Kind == SpvObjectKind::Function || Kind == SpvObjectKind::EntryPoint) {
      swapRemove(Functions, Object);
      if (Kind == SpvObjectKind::EntryPoint)
        swapRemove(EntryPoints, Object);
    } else if (Kind == SpvObjectKind::DecorationGroup) {
      swapRemove(DecorationGroups, Object);
    } else if (Kind == SpvObjectKind::String) {
      swapRemove(Strings, Object);
      if (SourceFile == Object)
        SourceFile = nullptr;
    } else if (Kind == SpvObjectKind::ExtInstImport) {
      swapRemove(ExtInstImports, Object);
    }
    AlwaysKept.erase(std::remove(AlwaysKept.begin(), AlwaysKept.end(), Object), AlwaysKept.end());
    // One object can be registered under several keys, for example through the members of a
    // struct, so the whole index is searched by value.
    for (auto It = BuiltInIndex.begin(); It != BuiltInIndex.end();)
      It = It->second == Object ? BuiltInIndex.erase(It) : std::next(It);
  }
  Object->Module = nullptr;
}

SpvModule::~SpvModule() {
  // Every flag first: from here on no destructor touches another object,
  // since any of them may already be gone, and none leaves the containers.
  TearingDown = true;
  // Objects are sorted into these two lists before the first delete, because the test below reads
  // an instruction's block and that block must still exist.
  std::vector<SpvBlock *> Blocks;
  std::vector<SpvObject *> Others;
  Others.reserve(ObjectSet.size());
  for (SpvObject *Object : ObjectSet) {
    Object->setDying();
    if (auto *Block = spvDynCast<SpvBlock>(Object)) {
      Blocks.push_back(Block);
      for (SpvInstruction *Inst = Block->getFirstInstruction(); Inst; Inst = Inst->getNext())
        Inst->setDying();
      continue;
    }
    // An instruction in one of the module's blocks goes with its block.
    auto *Inst = spvDynCast<SpvInstruction>(Object);
    if (!Inst || !Inst->getBlock() || Inst->getBlock()->getModule() != this)
      Others.push_back(Object);
  }
  for (auto &Entry : OpcodeIndex)
    for (SpvInstruction *Inst : Entry.second) {
      Inst->setDying();
      // The others without a result type are in no other container.
      if (!Inst->getBlock() && !Inst->getType())
        Others.push_back(Inst);
    }
  ObjectSet.clear();
  // Blocks destroy their instructions.
  for (SpvBlock *Block : Blocks)
    delete Block;
  // Typed instructions outside a block came from ObjectSet and untyped ones from OpcodeIndex, so
  // none is listed twice. The arena is a member and outlives these deletes.
  for (SpvObject *Object : Others)
    delete Object;
}

} // namespace pxc
