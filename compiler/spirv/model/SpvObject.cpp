/*
 * Keeps the links between the objects of a SPIR-V module consistent: who uses whom, which
 * decorations an object carries and in what order objects were made. An object heads a doubly
 * linked list of the use records that point at it, and a decoration operand that names an object
 * owns such a record. Setting or erasing a decoration therefore links, unlinks and frees records
 * along with the operands. Replacing an object walks its list and asks each record's owner to swap
 * the operand, which for decorations moves the record to the new object's list.
 */
#include "spirv/model/SpvObject.h"

#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include "spirv/model/SpvFunction.h"

#include <atomic>
#include <cstdio>

using namespace llvm;

namespace pxc {
namespace {

// 64 bits: every getter call takes a number, and a 32-bit counter would wrap
// in a long-lived driver process, after which serial order no longer follows
// creation order. Compiles run on several threads, so one atomic step.
std::atomic<uint64_t> SerialCounter{0};

} // namespace

// Relaxed ordering is enough because only the number itself must be unique; no other data is
// published through the counter.
uint64_t takeSpvSerialNumber() { return SerialCounter.fetch_add(1, std::memory_order_relaxed); }

uint64_t peekSpvSerialNumber() { return SerialCounter.load(std::memory_order_relaxed); }

SpvObject::SpvObject(SpvObjectKind Kind) : Kind(Kind), Serial(takeSpvSerialNumber()) {}

// The copy gets its own serial number and its own decoration records. Id, module and users are not
// taken over, so nothing that refers to Source refers to the copy.
SpvObject::SpvObject(const SpvObject &Source)
    : Kind(Source.Kind), Serial(takeSpvSerialNumber()), Name(Source.Name),
      LinkName(Source.LinkName), Location(Source.Location) {
  initCopy(Source.Decorations);
}

SpvObject::~SpvObject() {
  if (HasObjectDecorationOperands) {
    while (!Decorations.empty())
      eraseDecorationNode(Decorations.begin());
  }
}

void SpvObject::unregisterFromModule() {
  if (Module)
    Module->unregisterObject(this);
}

void SpvObject::noteUniquingKeyChanged() {
  if (Module && !Dying && (isTypeKind(Kind) || isConstantKind(Kind)))
    Module->noteUniquingKeyChanged(this);
}

// --- Use lists ------------------------------------------------------------------

void SpvObject::linkUse(SpvUse &U) {
  // A record sits on one list at a time; if it is linked already, here or elsewhere, it stays
  // where it is.
  if (U.Linked)
    return;
  U.Next = nullptr;
  U.Previous = LastUse;
  if (LastUse)
    LastUse->Next = &U;
  else
    FirstUse = &U;
  LastUse = &U;
  U.Linked = true;
}

// U must be on this object's own list: the ends are recognised by comparing with FirstUse and
// LastUse, so a record from another list would be taken for a middle one.
void SpvObject::unlinkUse(SpvUse &U) {
  if (!U.Linked)
    return;
  if (&U == FirstUse)
    FirstUse = U.Next;
  else
    U.Previous->Next = U.Next;
  if (&U == LastUse)
    LastUse = U.Previous;
  else
    U.Next->Previous = U.Previous;
  U.Next = U.Previous = nullptr;
  U.Linked = false;
}

// Puts New in the exact place of Old, so the order of users is kept. A null neighbour means an end
// of the list, so FirstUse or LastUse is updated instead.
void SpvObject::replaceLinkedUse(SpvUse &Old, SpvUse &New) {
  if (!Old.Linked || New.Linked)
    return;
  New.Next = Old.Next;
  New.Previous = Old.Previous;
  (New.Previous ? New.Previous->Next : FirstUse) = &New;
  (New.Next ? New.Next->Previous : LastUse) = &New;
  New.Linked = true;
  Old.Next = Old.Previous = nullptr;
  Old.Linked = false;
}

SpvUseIterator SpvObject::instructionUses() const {
  SpvUseIterator It{FirstUse, nullptr};
  It.skipToInstructionUse();
  return It;
}

bool SpvObject::hasInstructionUse() const { return instructionUses().Current != nullptr; }

void SpvObject::replaceInstructionUsesWith(SpvObject *New) {
  if (New == this)
    return;
  for (SpvUse *U = FirstUse; U;) {
    // The next record is fetched before the call, because replaceUse can move U to New's list and
    // overwrite its links.
    SpvUse *Next = U->getNext();
    if (U->getRole() == SpvUseRole::Instruction)
      U->getOwner()->replaceUse(*U, New);
    U = Next;
  }
}

void SpvObject::replaceAllUsesWith(SpvObject *New) {
  if (New == this)
    return;
  while (SpvUse *U = FirstUse) {
    U->getOwner()->replaceUse(*U, New);
    // Every replaceUse takes the record off this list; a record that stays
    // would loop forever, so take it off here.
    if (FirstUse == U)
      unlinkUse(*U);
  }
}

// An instruction that uses this object in two operands appears twice, once with each index.
// Instructions outside any block, and those whose function is not in the set, are left out.
std::vector<std::pair<SpvInstruction *, int32_t>>
SpvObject::collectInstructionUsers(const std::set<SpvObject *> &Functions) const {
  std::vector<std::pair<SpvInstruction *, int32_t>> Users;
  for (SpvUseIterator It = instructionUses(); It.Current;
       It.Current = It.Current->getNext(), It.skipToInstructionUse()) {
    auto *Inst = static_cast<SpvInstruction *>(It.Current->getOwner());
    SpvBlock *Block = Inst->getBlock();
    SpvFunction *Function = Block ? Block->getFunction() : nullptr;
    if (Function && Functions.count(Function))
      Users.emplace_back(Inst, It.Current->getIndex());
  }
  return Users;
}

// --- Virtual operations -------------------------------------------------------------

void SpvObject::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() == SpvUseRole::Decoration)
    replaceDecorationUse(static_cast<SpvIndexedUse &>(U), New);
}

void SpvObject::replaceDecorationUse(SpvIndexedUse &U, SpvObject *New) {
  SpvOperandList *Operands = Decorations.findOperands(static_cast<int32_t>(U.getGroup()));
  if (!Operands || U.getIndex() < 0 || static_cast<size_t>(U.getIndex()) >= Operands->size()) {
    // Every decoration record is made for an existing operand and goes with
    // it; a record without one can only be dropped from its list.
    return;
  }
  SpvOperand &Operand = (*Operands)[U.getIndex()];
  // The old record is unlinked before the operand is overwritten, since the assignment loses the
  // way to both the record and its target. The record is then linked to New's list, or deleted
  // when New is null.
  SpvUse *Record = nullptr;
  if (Operand.isObject() && Operand.getRecord()) {
    Record = Operand.getRecord();
    if (Operand.getObject())
      Operand.getObject()->unlinkUse(*Record);
  }
  Operand = SpvOperand(New);
  if (!New) {
    delete Record;
    return;
  }
  if (!Record)
    Record = new SpvDecorationUse(SpvUseRole::Decoration, this, U.getGroup(), U.getIndex());
  Operand.setRecord(Record);
  New->linkUse(*Record);
  HasObjectDecorationOperands = true;
}

// Links records that exist but are on no list; linkUse skips those already linked, so a repeated
// call changes nothing.
void SpvObject::attachUses() {
  if (!HasObjectDecorationOperands)
    return;
  for (SpvDecorationEntry &Entry : Decorations)
    for (SpvOperand &Operand : Entry.second)
      if (Operand.getObject() && Operand.getRecord())
        Operand.getObject()->linkUse(*Operand.getRecord());
}

bool SpvObject::isEqual(const SpvObject &Other) const {
  return Kind == Other.Kind && Decorations.matches(Other.Decorations);
}

// --- Decorations ----------------------------------------------------------------------

void SpvObject::setDecoration(int32_t N, ArrayRef<SpvOperand> Operands) {
  removeDecoration(N);
  SpvOperandList &List = Decorations[N] = SpvOperandList(Operands.begin(), Operands.end());
  for (size_t I = 0; I < List.size(); ++I) {
    SpvObject *Target = List[I].getObject();
    if (!Target)
      continue;
    auto *Record = new SpvDecorationUse(SpvUseRole::Decoration, this, static_cast<uint32_t>(N),
                                        static_cast<int32_t>(I));
    List[I].setRecord(Record);
    Target->linkUse(*Record);
    HasObjectDecorationOperands = true;
  }
}

void SpvObject::removeDecoration(int32_t N) {
  auto It = Decorations.find(N);
  if (It != Decorations.end())
    eraseDecorationNode(It);
}

// A record must leave its target's list before it is deleted, or the list would keep a dangling
// pointer. While Dying is set the target is not touched, and only the record is freed.
SpvDecorationMap::iterator SpvObject::eraseDecorationNode(SpvDecorationMap::iterator Position) {
  if (HasObjectDecorationOperands) {
    for (SpvOperand &Operand : Position->second) {
      SpvUse *Record = Operand.getRecord();
      if (!Operand.isObject() || !Record)
        continue;
      if (Operand.getObject() && !Dying)
        Operand.getObject()->unlinkUse(*Record);
      delete Record;
      Operand.setRecord(nullptr);
    }
  }
  return Decorations.erase(Position);
}

void SpvObject::initCopy(const SpvDecorationMap &Source) {
  // Source may be this object's own map: copy it before clearing.
  SpvDecorationMap Copy = Source;
  while (!Decorations.empty())
    eraseDecorationNode(Decorations.begin());
  HasObjectDecorationOperands = false;
  for (const SpvDecorationEntry &Entry : Copy)
    setDecoration(Entry.first, Entry.second);
}

const uint32_t *SpvObject::findDecorationLiteral(const SpvDecorationMap &Map, int32_t N) {
  const SpvOperandList *Operands = Map.findOperands(N);
  if (!Operands || Operands->empty())
    return nullptr;
  return Operands->front().getLiteralAddress();
}

// --- Names ---------------------------------------------------------------------------------

const char *getSpvDefaultNamePrefix(SpvObjectKind Kind) {
  if (isTypeKind(Kind))
    return "Type";
  if (isConstantKind(Kind))
    return "Const";
  switch (Kind) {
  case SpvObjectKind::String:
    return "String";
  case SpvObjectKind::ForwardRef:
  case SpvObjectKind::Instruction:
    return "R";
  case SpvObjectKind::Variable:
    return "Var";
  case SpvObjectKind::Function:
    return "Func";
  case SpvObjectKind::EntryPoint:
    return "EntryPoint";
  case SpvObjectKind::FunctionParameter:
    return "Arg";
  case SpvObjectKind::Block:
    return "L";
  case SpvObjectKind::ExtInstImport:
    return "ExtInstSet";
  default:
    return "Unknown";
  }
}

// Fills only names that are empty. A nameless struct with id 7 becomes Type-7, and its third
// member, if nameless, Type-7.2; the member name list is grown to reach each index.
void SpvObject::assignDefaultName() {
  if (Name.empty())
    Name = std::string(getSpvDefaultNamePrefix(Kind)) + "-" + std::to_string(Id);
  auto *Struct = spvDynCast<SpvTypeStruct>(this);
  if (!Struct)
    return;
  std::vector<std::string> &MemberNames = Struct->getMemberNames();
  for (uint32_t I = 0; I < Struct->getMemberCount(); ++I) {
    if (I < MemberNames.size() && !MemberNames[I].empty())
      continue;
    if (MemberNames.size() < I + 1)
      MemberNames.resize(I + 1);
    char Index[16];
    std::snprintf(Index, sizeof(Index), "%u", I);
    MemberNames[I] = Name + "." + Index;
  }
}

// Follows a chain of OpCopyObject instructions to its source. Another instruction, a missing
// operand or a source that is not a constant gives null.
SpvObject *SpvObject::getConstantThroughCopies() {
  SpvObject *X = this;
  while (auto *Inst = spvDynCast<SpvInstruction>(X)) {
    if (Inst->getOpcode() != SpvOpCopyObject || Inst->getOperandCount() == 0)
      return nullptr;
    X = Inst->getOperand(0).getObject();
    if (!X)
      return nullptr;
  }
  return isConstantKind(X->getKind()) ? X : nullptr;
}

} // namespace pxc
