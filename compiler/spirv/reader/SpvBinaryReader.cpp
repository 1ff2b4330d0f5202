#include "spirv/reader/SpvBinaryReader.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvOpcodeHandlerTable.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvOperandDecoder.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/Support/SwapByteOrder.h"

#include <algorithm>

using namespace llvm;

namespace pxc {
namespace {

enum : uint32_t {
  SpvMagicNumber = 0x07230203,
  SpvHeaderWords = 5,
};

bool isPlaceholder(const SpvObject *Object) {
  return Object->getKind() == SpvObjectKind::ForwardRef ||
         Object->getKind() == SpvObjectKind::TypeForwardPointer;
}

// The bit width of an int or float type; 0 for anything else.
uint32_t getScalarWidth(const SpvObject *Type) {
  if (const auto *Int = spvDynCast<SpvTypeInt>(Type))
    return Int->getWidth();
  if (const auto *Float = spvDynCast<SpvTypeFloat>(Type))
    return Float->getValue();
  return 0;
}

} // namespace

SpvBinaryReader::SpvBinaryReader(SpvModule &Module, ArrayRef<uint32_t> Words, LLVMContext &Ctx)
    : Module(Module), Words(Words), Ctx(Ctx) {}

SpvBinaryReader::~SpvBinaryReader() { releasePlaceholders(false); }

bool SpvBinaryReader::fail(const Twine &Message) {
  // One report per read: later failures follow from the first.
  if (!Failed)
    reportCompileError(Ctx, "Malformed SPIR-V module: " + Message + ".");
  Failed = true;
  return false;
}

// --- Ids ---------------------------------------------------------------------------------

SpvObject *SpvBinaryReader::lookupDefined(uint32_t Id) {
  auto It = Ids.find(Id);
  if (It == Ids.end() || It->second->getKind() == SpvObjectKind::ForwardRef) {
    fail("id " + Twine(Id) + " is used before its definition");
    return nullptr;
  }
  return It->second;
}

SpvObject *SpvBinaryReader::lookupType(uint32_t Id) {
  SpvObject *Object = lookupDefined(Id);
  if (Object && !isTypeKind(Object->getKind())) {
    fail("id " + Twine(Id) + " is not a type");
    return nullptr;
  }
  return Object;
}

SpvObject *SpvBinaryReader::getOrCreateObject(uint32_t Id) {
  SpvObject *&Slot = Ids[Id];
  if (!Slot) {
    Slot = new SpvForwardRef();
    PlaceholderIds.push_back(Id);
  }
  return Slot;
}

bool SpvBinaryReader::registerWithLocation(SpvObject *Object, uint32_t Id) {
  Object->setSourceLocation(CurrentLocation);
  return registerObject(Object, Id);
}

bool SpvBinaryReader::registerObject(SpvObject *Object, uint32_t Id) {
  auto *Inst = spvDynCast<SpvInstruction>(Object);
  if (Inst && !Inst->getType()) {
    Module.addEntity(Object, Id);
    return true;
  }
  if (DroppedIds.count(Id)) {
    delete Object;
    return fail("id " + Twine(Id) + " is defined twice");
  }
  auto It = Ids.find(Id);
  if (It != Ids.end()) {
    SpvObject *Placeholder = It->second;
    if (!isPlaceholder(Placeholder)) {
      delete Object;
      return fail("id " + Twine(Id) + " is defined twice");
    }
    // What was said about the id before its definition moves to it.
    if (!Placeholder->getName().empty())
      Object->setName(Placeholder->getName());
    if (!Placeholder->getLinkName().empty())
      Object->setLinkName(Placeholder->getLinkName());
    if (!Placeholder->getDecorations().empty())
      Object->initCopy(Placeholder->getDecorations());
    if (!Object->getSourceLocation().File)
      Object->setSourceLocation(Placeholder->getSourceLocation());
    auto *Struct = spvDynCast<SpvTypeStruct>(Object);
    auto *Forward = spvDynCast<SpvForwardRef>(Placeholder);
    if (Struct && Forward) {
      uint32_t Members = Struct->getMemberCount();
      std::vector<std::string> &Names = Forward->getMemberNames();
      for (uint32_t I = 0; I < Members && I < Names.size(); ++I)
        Struct->getMemberNames()[I] = Names[I];
      std::vector<SpvDecorationMap> &MemberDecorations = Forward->getMemberDecorations();
      for (uint32_t I = 0; I < Members && I < MemberDecorations.size(); ++I)
        Struct->getMemberDecorations(I) = MemberDecorations[I];
    }
    Placeholder->replaceAllUsesWith(Object);
    auto Kept = std::find(KeptObjects.begin(), KeptObjects.end(), Placeholder);
    if (Kept != KeptObjects.end())
      *Kept = Object;
    // A forward pointer leaves the module's lists with it.
    delete Placeholder;
    It->second = Object;
  } else {
    Ids[Id] = Object;
    // A forward pointer declared before any use stands in for its type too.
    if (isPlaceholder(Object))
      PlaceholderIds.push_back(Id);
  }
  Module.addEntity(Object, Id);
  return true;
}

// --- The stream -------------------------------------------------------------------------

bool SpvBinaryReader::readHeader() {
  if (Words.empty()) {
    Module.NextId = 0;
    return true;
  }
  if (Words[0] != SpvMagicNumber) {
    if (sys::getSwappedBytes(Words[0]) != SpvMagicNumber)
      return fail("the first word is not the SPIR-V magic number");
    Swapped.reserve(Words.size());
    for (uint32_t Word : Words)
      Swapped.push_back(sys::getSwappedBytes(Word));
    Words = Swapped;
  }
  auto HeaderWord = [&](size_t I) { return I < Words.size() ? Words[I] : 0; };
  Module.Version = HeaderWord(1);
  Module.Generator = HeaderWord(2);
  Bound = HeaderWord(3);
  Module.NextId = Bound;
  return true;
}

bool SpvBinaryReader::read() {
  SpvArenaScope Scope(Module.getArena());
  if (!readHeader())
    return false;
  // Every id takes an instruction of two words at least, and the bound
  // caps them too: size the tables once rather than grow them.
  size_t MostIds = std::min<size_t>(Bound, Words.size() / 2);
  Ids.reserve(MostIds);
  Module.reserveObjects(MostIds);
  size_t Position = std::min<size_t>(SpvHeaderWords, Words.size());
  while (Position < Words.size()) {
    uint32_t WordCount = Words[Position] >> 16;
    if (WordCount == 0)
      return fail("an instruction has a word count of 0");
    if (WordCount > Words.size() - Position)
      return fail("an instruction runs past the end of the stream");
    if (!readInstruction(Words.slice(Position, WordCount)))
      return false;
    Position += WordCount;
  }
  return finish();
}

bool SpvBinaryReader::readInstruction(ArrayRef<uint32_t> InstWords) {
  Current.Opcode = InstWords[0] & 0xFFFF;
  Current.ResultTypeId = Current.ResultId = 0;
  Current.Operands.clear();
  size_t Used = 1;
  switch (getSpvResultFields(Current.Opcode)) {
  case SpvResultFields::ResultTypeAndId:
    Used = 3;
    break;
  case SpvResultFields::ResultId:
    Used = 2;
    break;
  case SpvResultFields::None:
    break;
  }
  if (InstWords.size() < Used)
    return fail("opcode " + Twine(Current.Opcode) + " lacks its result fields");
  if (Used == 3)
    Current.ResultTypeId = InstWords[1];
  if (Used >= 2)
    Current.ResultId = InstWords[Used - 1];
  if (Used >= 2 && (Current.ResultId == 0 || Current.ResultId >= Bound))
    return fail("result id " + Twine(Current.ResultId) + " is outside the id bound");
  if (Current.ResultTypeId >= Bound)
    return fail("id " + Twine(Current.ResultTypeId) + " is outside the id bound");

  ArrayRef<uint32_t> OperandWords = InstWords.drop_front(Used);
  if (Current.Opcode == SpvOpSwitch) {
    if (!decodeSwitch(OperandWords))
      return false;
  } else {
    uint32_t ConstantWidth = 0;
    if (Current.Opcode == SpvOpConstant || Current.Opcode == SpvOpSpecConstant) {
      SpvObject *Type = lookupType(Current.ResultTypeId);
      if (!Type)
        return false;
      ConstantWidth = getScalarWidth(Type);
      if (ConstantWidth == 0)
        return fail("a constant's result type is neither an int nor a float type");
    }
    if (!decodeSpvOperands(Current.Opcode, OperandWords, ConstantWidth, Current.Operands))
      return fail("the operands of opcode " + Twine(Current.Opcode) + " do not fit its shape");
  }
  for (const SpvDecodedOperand &Operand : Current.Operands)
    if (Operand.isId() && Operand.Value >= Bound)
      return fail("id " + Twine(Operand.Value) + " is outside the id bound");
  return dispatch();
}

// The case literals are as wide as the selector's type.
bool SpvBinaryReader::decodeSwitch(ArrayRef<uint32_t> OperandWords) {
  if (OperandWords.size() < 2)
    return fail("OpSwitch lacks its selector or default");
  Current.Operands.push_back(SpvDecodedOperand::id(OperandWords[0]));
  Current.Operands.push_back(SpvDecodedOperand::id(OperandWords[1]));
  SpvObject *Selector = lookupDefined(OperandWords[0]);
  if (!Selector)
    return false;
  const auto *Type = spvDynCast<SpvTypeInt>(Selector->getType());
  uint32_t Width = Type ? Type->getWidth() : 0;
  if (Width == 0 || Width > 64)
    return fail("an OpSwitch selector is not an integer of at most 64 bits");
  size_t LiteralWords = (Width + 31) / 32;
  for (size_t I = 2; I < OperandWords.size(); I += LiteralWords + 1) {
    if (OperandWords.size() - I < LiteralWords + 1)
      return fail("an OpSwitch case is incomplete");
    uint64_t Bits = OperandWords[I];
    if (LiteralWords == 2)
      Bits |= static_cast<uint64_t>(OperandWords[I + 1]) << 32;
    Current.Operands.push_back(SpvDecodedOperand::wide(Bits, Width));
    Current.Operands.push_back(SpvDecodedOperand::id(OperandWords[I + LiteralWords]));
  }
  return true;
}

bool SpvBinaryReader::dispatch() {
  const SpvOpcodeHandlerRow *Row = findSpvOpcodeHandler(Current.Opcode);
  if (!Row)
    return createInstruction(Current);
  SpvOpcodeHandler Handler = getBuiltSpvOpcodeHandler(*Row, Ctx);
  if (!Handler) {
    Failed = true;
    return false;
  }
  // A handler that fails reports why; one that does not report is a bug
  // of ours, still a failed read.
  if (!Handler(*this, Current))
    return fail("opcode " + Twine(Current.Opcode) + " cannot be read");
  return !Failed;
}

bool SpvBinaryReader::finish() {
  if (CurrentFunction)
    return fail("the stream ends inside a function");
  for (auto &Entry : PendingInterfaces) {
    if (!CompletedEntryPoints.count(Entry.first))
      return fail("entry point \"" + Entry.first->getName() + "\" has no function");
    for (uint32_t Id : Entry.second) {
      SpvObject *Object = lookupDefined(Id);
      if (!Object)
        return false;
      // Everything that walks an interface takes its members for module
      // variables; a malformed module could list the entry point itself.
      auto *Variable = spvDynCast<SpvVariable>(Object);
      if (!Variable || Variable->getFunction())
        return fail("entry point \"" + Entry.first->getName() + "\" lists %" + Twine(Id) +
                    " in its interface, which is no module-level variable");
      Entry.first->addInterface(Object);
    }
  }
  PendingInterfaces.clear();
  if (!releasePlaceholders(true))
    return false;
  std::vector<SpvObject *> &AlwaysKept = Module.getAlwaysKept();
  AlwaysKept.insert(AlwaysKept.end(), KeptObjects.begin(), KeptObjects.end());
  KeptObjects.clear();
  return true;
}

bool SpvBinaryReader::releasePlaceholders(bool RejectUsed) {
  // Placeholders are walked in id order, so that the first one reported is
  // the same on every run. Only the ids that ever held one are looked at.
  std::sort(PlaceholderIds.begin(), PlaceholderIds.end());
  PlaceholderIds.erase(std::unique(PlaceholderIds.begin(), PlaceholderIds.end()),
                       PlaceholderIds.end());
  std::vector<std::pair<uint32_t, SpvObject *>> Left;
  std::vector<std::pair<uint32_t, SpvObject *>> ForwardPointers;
  for (uint32_t Id : PlaceholderIds) {
    auto It = Ids.find(Id);
    if (It == Ids.end())
      continue;
    if (It->second->getKind() == SpvObjectKind::ForwardRef)
      Left.emplace_back(Id, It->second);
    else if (It->second->getKind() == SpvObjectKind::TypeForwardPointer)
      ForwardPointers.emplace_back(Id, It->second);
  }
  if (RejectUsed) {
    for (auto &Entry : Left)
      if (Entry.second->getFirstUse())
        return fail("id " + Twine(Entry.first) + " is used but never defined");
    // Forward pointers are module types, but one still standing in for its
    // pointer type was never completed.
    for (auto &Entry : ForwardPointers)
      if (Entry.second->getFirstUse())
        return fail("forward pointer " + Twine(Entry.first) + " is never declared");
  }
  // Decorations first, while every object they name is still there; then
  // the placeholders themselves, whatever still points at them being the
  // partial module's, which is destroyed without touching them.
  for (auto &Entry : Left)
    while (!Entry.second->getDecorations().empty())
      Entry.second->removeDecoration(Entry.second->getDecorations().begin()->first);
  for (auto &Entry : Left) {
    Ids.erase(Entry.first);
    KeptObjects.erase(std::remove(KeptObjects.begin(), KeptObjects.end(), Entry.second),
                      KeptObjects.end());
    for (SpvUse *U = Entry.second->getFirstUse(); U;) {
      SpvUse *Next = U->getNext();
      Entry.second->unlinkUse(*U);
      U = Next;
    }
    delete Entry.second;
  }
  // Every placeholder is gone; forward pointers matter only to the check.
  PlaceholderIds.clear();
  return true;
}

} // namespace pxc
