// Handlers of module information, names and debug lines, annotations,
// entry points and execution modes, and function bodies.
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"

#include <algorithm>

using namespace llvm;

namespace pxc {
namespace {

// These are compared directly with raw words of the stream, so each must stay equal to the number
// SPIR-V assigns.
enum : uint32_t {
  DecorationFuncParamAttr = 38,
  BuiltInWorkgroupSize = 25,
  StorageClassHitAttribute = 5339,
  // Float-control modes, recorded once per floating-point width.
  FirstPerWidthMode = 4459,
  LastPerWidthMode = 4463,
};

// The decorations of member Member of a struct, or of a placeholder that
// will become one; the index has passed checkMemberIndex.
SpvDecorationMap &getMemberDecorationMap(SpvObject *Object, uint32_t Member) {
  if (auto *Struct = spvDynCast<SpvTypeStruct>(Object))
    return Struct->getMemberDecorations(Member);
  // The cast relies on checkMemberIndex having let through nothing but structs and placeholders. A
  // placeholder does not know its member count yet, so its list grows on demand: member 3 on a
  // list of one entry resizes it to four, leaving entries 1 and 2 empty. The returned reference
  // lasts only until that list is resized again.
  std::vector<SpvDecorationMap> &Maps =
      static_cast<SpvForwardRef *>(Object)->getMemberDecorations();
  if (Member >= Maps.size())
    Maps.resize(Member + 1);
  return Maps[Member];
}

} // namespace

// Out is cleared first and is left partly filled on failure, so callers use it only after true.
// Most handlers pass the shared OperandScratch, whose content holds only until the next call that
// fills it.
bool SpvBinaryReader::toOperands(const SpvDecodedInstruction &Inst, size_t First, bool Defined,
                                 std::vector<SpvOperand> &Out) {
  Out.clear();
  for (size_t I = First; I < Inst.size(); ++I) {
    const SpvDecodedOperand &Operand = Inst[I];
    switch (Operand.Kind) {
    case SpvDecodedOperandKind::Id: {
      // Neither case has an object to point at. Id 0 becomes the literal 0 in both modes, while a
      // dropped id does so only in forward mode; there, getOrCreateObject would otherwise leave a
      // used placeholder that no definition ever replaces.
      if (Operand.Value == 0 || (!Defined && DroppedIds.count(Operand.Value))) {
        Out.push_back(SpvOperand::literal(0));
        break;
      }
      // With Defined set, an id that is still a placeholder counts as missing, and lookupDefined
      // has then already reported the error.
      SpvObject *Object = Defined ? lookupDefined(Operand.Value) : getOrCreateObject(Operand.Value);
      if (!Object)
        return false;
      Out.emplace_back(Object);
      break;
    }
    case SpvDecodedOperandKind::Literal:
      Out.push_back(SpvOperand::literal(Operand.Value));
      break;
    case SpvDecodedOperandKind::WideLiteral:
      // Value holds just the low word of a wide literal, so both halves are joined here: High 1
      // and Low 2 give 4294967298. The bit width travels along because the bits alone do not tell
      // it.
      Out.push_back(SpvOperand::wide(Operand.getWideBits(), Operand.Wide.BitWidth));
      break;
    case SpvDecodedOperandKind::String:
      Out.push_back(SpvOperand::string(Operand.Text));
      break;
    }
  }
  return true;
}

// --- Module information ----------------------------------------------------------------

bool SpvBinaryReader::handleSource(SpvBinaryReader &R, Decoded Inst) {
  // The language and version must be present among the operands; only the file and the text are
  // optional and tested by count. The file has to be an object defined earlier, whereas the text
  // is copied into the module.
  R.Module.SourceLanguage = Inst[0].Value;
  R.Module.SourceVersion = Inst[1].Value;
  if (Inst.size() > 2 && !(R.Module.SourceFile = R.lookupDefined(Inst[2].Value)))
    return false;
  if (Inst.size() > 3)
    R.Module.SourceTexts.push_back(Inst[3].Text);
  return true;
}

// The continuation becomes an entry of its own behind the text it continues, so the order of
// SourceTexts matters to whoever joins the pieces.
bool SpvBinaryReader::handleSourceContinued(SpvBinaryReader &R, Decoded Inst) {
  R.Module.SourceTexts.push_back(Inst[0].Text);
  return true;
}

bool SpvBinaryReader::handleSourceExtension(SpvBinaryReader &R, Decoded Inst) {
  R.Module.SourceExtensions.push_back(Inst[0].Text);
  return true;
}

bool SpvBinaryReader::handleExtension(SpvBinaryReader &R, Decoded Inst) {
  R.Module.Extensions.push_back(Inst[0].Text);
  return true;
}

bool SpvBinaryReader::handleCapability(SpvBinaryReader &R, Decoded Inst) {
  // Repeated capabilities collapse into the first one and the declaration order is kept: 1, 22, 1
  // is stored as 1, 22.
  std::vector<uint32_t> &Capabilities = R.Module.Capabilities;
  if (std::find(Capabilities.begin(), Capabilities.end(), Inst[0].Value) == Capabilities.end())
    Capabilities.push_back(Inst[0].Value);
  return true;
}

bool SpvBinaryReader::handleMemoryModel(SpvBinaryReader &R, Decoded Inst) {
  R.Module.AddressingModel = Inst[0].Value;
  R.Module.MemoryModel = Inst[1].Value;
  return true;
}

// Accepted and discarded. Having a handler keeps the opcode off the generic path, where
// createInstruction fails outside a block.
bool SpvBinaryReader::handleModuleProcessed(SpvBinaryReader &, Decoded) { return true; }

// --- Names and debug information -----------------------------------------------------------

bool SpvBinaryReader::handleString(SpvBinaryReader &R, Decoded Inst) {
  return R.registerObject(new SpvString(Inst[0].Text), Inst.ResultId);
}

// An entry point keeps the name OpEntryPoint gave it.
bool SpvBinaryReader::handleName(SpvBinaryReader &R, Decoded Inst) {
  if (Inst[0].Value == 0)
    return R.fail("OpName names id 0");
  // Names normally precede the definitions they belong to, so this often creates the placeholder
  // that holds the name until the real object replaces it.
  SpvObject *Object = R.getOrCreateObject(Inst[0].Value);
  if (Object->getKind() != SpvObjectKind::EntryPoint)
    Object->setName(Inst[1].Text);
  return true;
}

// Callers rely on two results of this check: Object is a struct or a placeholder, which makes
// their static_cast valid, and Index is bounded before they resize a list to Index + 1. Without
// the bound, an index of 0xFFFFFFFF would wrap that sum to 0 and the following access would miss
// the list.
bool SpvBinaryReader::checkMemberIndex(SpvObject *Object, uint32_t Index) {
  if (auto *Struct = spvDynCast<SpvTypeStruct>(Object)) {
    // Indices count from 0, so a struct of 3 members accepts 0 to 2.
    if (Index >= Struct->getMemberCount())
      return fail("member " + Twine(Index) + " of a struct of " + Twine(Struct->getMemberCount()) +
                  " members");
    return true;
  }
  if (Object->getKind() != SpvObjectKind::ForwardRef)
    return fail("a member of something that is not a struct");
  // A struct cannot have more members than the stream has words.
  if (Index >= Words.size())
    return fail("member " + Twine(Index) + " of a struct declared later");
  return true;
}

bool SpvBinaryReader::handleMemberName(SpvBinaryReader &R, Decoded Inst) {
  if (Inst[0].Value == 0)
    return R.fail("OpMemberName names id 0");
  SpvObject *Object = R.getOrCreateObject(Inst[0].Value);
  uint32_t Member = Inst[1].Value;
  if (!R.checkMemberIndex(Object, Member))
    return false;
  if (auto *Struct = spvDynCast<SpvTypeStruct>(Object)) {
    Struct->getMemberNames()[Member] = Inst[2].Text;
    return true;
  }
  // A placeholder's list grows to the highest member named so far: naming member 2 first makes
  // three entries, with 0 and 1 empty until their own names arrive.
  std::vector<std::string> &Names = static_cast<SpvForwardRef *>(Object)->getMemberNames();
  if (Member >= Names.size())
    Names.resize(Member + 1);
  Names[Member] = Inst[2].Text;
  return true;
}

bool SpvBinaryReader::handleLine(SpvBinaryReader &R, Decoded Inst) {
  auto *File = spvDynCast<SpvString>(R.lookupDefined(Inst[0].Value));
  if (!File)
    return R.fail("OpLine names no OpString");
  // The location is sticky: it applies to every object that registerWithLocation or
  // createInstruction handles afterwards, until another OpLine, an OpNoLine or a block terminator
  // changes it.
  R.CurrentLocation = {File, Inst[1].Value, Inst[2].Value};
  return true;
}

bool SpvBinaryReader::handleNoLine(SpvBinaryReader &R, Decoded) {
  R.CurrentLocation = SpvSourceLocation();
  return true;
}

bool SpvBinaryReader::handleExtInstImport(SpvBinaryReader &R, Decoded Inst) {
  return R.registerObject(new SpvExtInstImport(Inst[0].Text), Inst.ResultId);
}

// Outside a block (non-semantic debug information at module level) the
// instruction leaves no trace but its id; its set must still be imported.
bool SpvBinaryReader::handleExtInst(SpvBinaryReader &R, Decoded Inst) {
  if (R.CurrentBlock)
    return R.createInstruction(Inst);
  if (!R.lookupDefined(Inst[0].Value))
    return false;
  auto Known = R.Ids.find(Inst.ResultId);
  // A placeholder under this id only means that something referred to it earlier, which is not a
  // definition. The insertion into DroppedIds then catches a second dropped instruction with the
  // same id, since dropped results are not entered in Ids by this path.
  bool Defined = Known != R.Ids.end() && Known->second->getKind() != SpvObjectKind::ForwardRef;
  if (Defined || !R.DroppedIds.insert(Inst.ResultId).second)
    return R.fail("id " + Twine(Inst.ResultId) + " is defined twice");
  return true;
}

// --- Annotations -----------------------------------------------------------------------

void SpvBinaryReader::applyDecoration(SpvObject *Object, int32_t N, ArrayRef<SpvOperand> Operands) {
  // This decoration may be given several times for one object, with each attribute counting, so
  // new operands are appended to the old ones: an existing list {4} and a new {5} give {4, 5}.
  // Other decorations take the last list given.
  if (N == DecorationFuncParamAttr) {
    std::vector<SpvOperand> Accumulated;
    if (const SpvOperandList *Existing = Object->getDecorations().findOperands(N))
      Accumulated.assign(Existing->begin(), Existing->end());
    Accumulated.insert(Accumulated.end(), Operands.begin(), Operands.end());
    Object->setDecoration(N, Accumulated);
    return;
  }
  // The operands may be another object's list: copy before replacing.
  std::vector<SpvOperand> Copy(Operands.begin(), Operands.end());
  Object->setDecoration(N, Copy);
  // The emptiness test must come first because front() on an empty vector is undefined.
  if (N == SpvDecoration::BuiltIn && !Copy.empty() &&
      Copy.front().getUintValue() == BuiltInWorkgroupSize)
    KeptObjects.push_back(Object);
}

bool SpvBinaryReader::handleDecorate(SpvBinaryReader &R, Decoded Inst) {
  if (Inst[0].Value == 0)
    return R.fail("a decoration of id 0");
  SpvObject *Object = R.getOrCreateObject(Inst[0].Value);
  // Operands 0 and 1 are the target and the decoration number, so the decoration's own operands
  // start at 2. Ids among them may still be undefined and then get placeholders.
  if (!R.toOperands(Inst, 2, false, R.OperandScratch))
    return false;
  R.applyDecoration(Object, static_cast<int32_t>(Inst[1].Value), R.OperandScratch);
  return true;
}

// Member decorations carry no use records, so their ids must be defined.
bool SpvBinaryReader::handleMemberDecorate(SpvBinaryReader &R, Decoded Inst) {
  if (Inst[0].Value == 0)
    return R.fail("a member decoration of id 0");
  SpvObject *Object = R.getOrCreateObject(Inst[0].Value);
  uint32_t Member = Inst[1].Value;
  // The index is checked before getMemberDecorationMap may resize a list by it. Operands start at
  // 3, after the target, the member and the decoration number.
  if (!R.checkMemberIndex(Object, Member) || !R.toOperands(Inst, 3, true, R.OperandScratch))
    return false;
  getMemberDecorationMap(Object, Member).set(static_cast<int32_t>(Inst[2].Value), R.OperandScratch);
  return true;
}

bool SpvBinaryReader::handleDecorationGroup(SpvBinaryReader &R, Decoded Inst) {
  // The decorations of a group come before the group itself in the stream. They gather on the
  // placeholder of this id, and registering the group replaces that placeholder.
  return R.registerObject(new SpvDecorationGroup(), Inst.ResultId);
}

bool SpvBinaryReader::handleGroupDecorate(SpvBinaryReader &R, Decoded Inst) {
  auto *Group = spvDynCast<SpvDecorationGroup>(R.lookupDefined(Inst[0].Value));
  if (!Group)
    return R.fail("OpGroupDecorate names no decoration group");
  for (size_t I = 1; I < Inst.size(); ++I) {
    if (Inst[I].Value == 0)
      return R.fail("a group decoration of id 0");
    // The target may be undefined as yet; the decorations then gather on its placeholder. Going
    // through applyDecoration keeps the accumulation of FuncParamAttr and the tracking of
    // WorkgroupSize the same as for a direct OpDecorate.
    SpvObject *Target = R.getOrCreateObject(Inst[I].Value);
    // Copied first: the target may be the group itself.
    SpvDecorationMap Decorations = Group->getDecorations();
    for (const SpvDecorationEntry &Entry : Decorations)
      R.applyDecoration(Target, Entry.first, Entry.second);
  }
  return true;
}

bool SpvBinaryReader::handleGroupMemberDecorate(SpvBinaryReader &R, Decoded Inst) {
  auto *Group = spvDynCast<SpvDecorationGroup>(R.lookupDefined(Inst[0].Value));
  if (!Group)
    return R.fail("OpGroupMemberDecorate names no decoration group");
  // Targets and member indices alternate after the group id, at operands 1 and 2, 3 and 4, and so
  // on. Testing I + 1 keeps the second of each pair within the operands.
  for (size_t I = 1; I + 1 < Inst.size(); I += 2) {
    if (Inst[I].Value == 0)
      return R.fail("a group member decoration of id 0");
    SpvObject *Target = R.getOrCreateObject(Inst[I].Value);
    uint32_t Member = Inst[I + 1].Value;
    if (!R.checkMemberIndex(Target, Member))
      return false;
    // The group's map can be walked without a copy here: checkMemberIndex refuses a decoration
    // group as target, so Map is never the map being iterated.
    SpvDecorationMap &Map = getMemberDecorationMap(Target, Member);
    for (const SpvDecorationEntry &Entry : Group->getDecorations())
      Map.set(Entry.first, Entry.second);
  }
  return true;
}

// --- Entry points and execution modes ------------------------------------------------------

// Registered under its function's id; OpFunction completes the same object.
bool SpvBinaryReader::handleEntryPoint(SpvBinaryReader &R, Decoded Inst) {
  uint32_t FunctionId = Inst[1].Value;
  if (FunctionId == 0)
    return R.fail("an entry point of id 0");
  std::vector<uint32_t> Interface;
  for (size_t I = 3; I < Inst.size(); ++I) {
    if (Inst[I].Value == 0)
      return R.fail("an entry point interface of id 0");
    Interface.push_back(Inst[I].Value);
  }
  // The function type stays null and the control 0 until handleFunction meets the OpFunction with
  // this id.
  auto *EntryPoint = new SpvEntryPoint(Inst[0].Value, nullptr, 0);
  EntryPoint->setName(Inst[2].Text);
  // A second entry point of one function fails here: the model keeps one
  // entry point per function.
  if (!R.registerObject(EntryPoint, FunctionId))
    return false;
  // Recorded only after registration succeeded, because a failed one destroys the entry point and
  // would leave a dangling pointer here. The interface is kept as plain ids, as its variables are
  // normally defined later in the stream.
  R.PendingInterfaces.emplace_back(EntryPoint, std::move(Interface));
  return true;
}

bool SpvBinaryReader::handleExecutionMode(SpvBinaryReader &R, Decoded Inst) {
  auto *EntryPoint = spvDynCast<SpvEntryPoint>(R.lookupDefined(Inst[0].Value));
  if (!EntryPoint)
    return R.fail("an execution mode of something that is not an entry point");
  // A LocalSizeId constant may be defined later.
  if (!R.toOperands(Inst, 2, false, R.OperandScratch))
    return false;
  uint32_t Mode = Inst[1].Value;
  // Both ends of the range are included. Such a mode can occur once for width 16 and again for
  // width 32, so its operands are added to the earlier ones instead of taking the path of the
  // other modes.
  if (Mode >= FirstPerWidthMode && Mode <= LastPerWidthMode)
    EntryPoint->addExecutionModeOperands(static_cast<int32_t>(Mode), R.OperandScratch);
  else
    EntryPoint->setExecutionMode(static_cast<int32_t>(Mode), R.OperandScratch);
  return true;
}

// --- Functions, parameters, blocks and variables ----------------------------------------

bool SpvBinaryReader::handleFunction(SpvBinaryReader &R, Decoded Inst) {
  if (R.CurrentFunction)
    return R.fail("OpFunction inside a function");
  SpvObject *FunctionType = R.lookupDefined(Inst[1].Value);
  if (!FunctionType)
    return false;
  if (FunctionType->getKind() != SpvObjectKind::TypeFunction)
    return R.fail("OpFunction of something that is not a function type");
  uint32_t Control = Inst[0].Value;
  // A plain find is used because having no entry is normal here: the id may be new, a placeholder
  // from an earlier reference, or an entry point. Only the last is completed in place; the others
  // go through registerObject.
  auto Existing = R.Ids.find(Inst.ResultId);
  auto *EntryPoint =
      Existing == R.Ids.end() ? nullptr : spvDynCast<SpvEntryPoint>(Existing->second);
  if (EntryPoint) {
    // The entry point is already registered, so registerObject does not run on this path and
    // cannot notice a second OpFunction with the same id. This set does that instead.
    if (!R.CompletedEntryPoints.insert(EntryPoint).second)
      return R.fail("two functions of one entry point");
    EntryPoint->setFunctionType(FunctionType);
    EntryPoint->setControl(Control);
    R.CurrentFunction = EntryPoint;
  } else {
    auto *Function = new SpvFunction(FunctionType, Control);
    if (!R.registerObject(Function, Inst.ResultId))
      return false;
    R.CurrentFunction = Function;
  }
  R.CurrentFunction->setSourceLocation(R.CurrentLocation);
  return true;
}

bool SpvBinaryReader::handleFunctionParameter(SpvBinaryReader &R, Decoded Inst) {
  if (!R.CurrentFunction || R.CurrentBlock)
    return R.fail("OpFunctionParameter outside a function's head");
  SpvObject *Type = R.lookupType(Inst.ResultTypeId);
  if (!Type)
    return false;
  return R.registerWithLocation(new SpvFunctionParameter(Type, R.CurrentFunction), Inst.ResultId);
}

bool SpvBinaryReader::handleFunctionEnd(SpvBinaryReader &R, Decoded) {
  if (!R.CurrentFunction)
    return R.fail("OpFunctionEnd outside a function");
  // Every block has to end in a terminator, which is what clears CurrentBlock.
  if (R.CurrentBlock)
    return R.fail("OpFunctionEnd with a block still open");
  R.CurrentFunction = nullptr;
  return true;
}

bool SpvBinaryReader::handleLabel(SpvBinaryReader &R, Decoded Inst) {
  if (!R.CurrentFunction)
    return R.fail("OpLabel outside a function");
  if (R.CurrentBlock)
    return R.fail("OpLabel inside an unterminated block");
  auto *Block = new SpvBlock(nullptr);
  // A branch may have named this label already, in which case registration replaces its
  // placeholder. The block joins the function only afterwards, since a failed registration
  // destroys it.
  if (!R.registerWithLocation(Block, Inst.ResultId))
    return false;
  R.CurrentFunction->appendBlock(Block);
  R.CurrentBlock = Block;
  return true;
}

bool SpvBinaryReader::handleVariable(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *PointerType = R.lookupType(Inst.ResultTypeId);
  if (!PointerType)
    return false;
  if (PointerType->getKind() != SpvObjectKind::TypePointer)
    return R.fail("a variable whose type is not a pointer type");
  SpvObject *Initialiser = nullptr;
  // Unlike the operands of ordinary instructions, the initialiser must already be defined; a
  // forward reference fails the read.
  if (Inst.size() == 2 && !(Initialiser = R.lookupDefined(Inst[1].Value)))
    return false;
  uint32_t StorageClass = Inst[0].Value;
  // CurrentFunction is null for a variable declared at module level.
  auto *Variable = new SpvVariable(PointerType, StorageClass, R.CurrentFunction, Initialiser);
  if (!R.registerWithLocation(Variable, Inst.ResultId))
    return false;
  // Done after registration, so that KeptObjects does not receive a variable that a failed
  // registration destroyed.
  if (StorageClass == StorageClassHitAttribute)
    R.KeptObjects.push_back(Variable);
  return true;
}

// --- Instructions ------------------------------------------------------------------------

bool SpvBinaryReader::createInstruction(const SpvDecodedInstruction &Inst) {
  if (!CurrentBlock)
    return fail("opcode " + Twine(Inst.Opcode) + " outside a block");
  // A result type of 0 means the instruction has none, and ResultType stays null. Any other type
  // must already be defined, whereas operands may refer forward.
  SpvObject *ResultType = nullptr;
  if (Inst.ResultTypeId && !(ResultType = lookupType(Inst.ResultTypeId)))
    return false;
  if (!toOperands(Inst, 0, false, OperandScratch))
    return false;
  auto *Instruction = new SpvInstruction(Inst.Opcode, ResultType, CurrentLocation,
                                         static_cast<uint32_t>(OperandScratch.size()));
  // Operands first: one may be a placeholder of the instruction's own id
  // (a loop phi) that registering replaces. Registered before it joins the
  // block: a failed registration destroys it.
  Instruction->setOperands(OperandScratch);
  // Instructions without a result come through here with id 0 as well, since registration is also
  // what adds the object to the module.
  if (!registerObject(Instruction, Inst.ResultId))
    return false;
  CurrentBlock->append(Instruction);
  return true;
}

bool SpvBinaryReader::handleTerminator(SpvBinaryReader &R, Decoded Inst) {
  if (!R.createInstruction(Inst))
    return false;
  // Cleared only after the terminator has joined the block and taken its location. From here on,
  // OpLabel and OpFunctionEnd are accepted again, and the line information ends with the block, as
  // SPIR-V prescribes.
  R.CurrentBlock = nullptr;
  R.CurrentLocation = SpvSourceLocation();
  return true;
}

bool SpvBinaryReader::handleUndef(SpvBinaryReader &R, Decoded Inst) {
  // Inside a block an undefined value is an instruction with a place in the block's order;
  // elsewhere there is no block to append to, so it becomes a standalone object with only a type.
  if (R.CurrentBlock)
    return R.createInstruction(Inst);
  SpvObject *Type = R.lookupType(Inst.ResultTypeId);
  if (!Type)
    return false;
  return R.registerWithLocation(new SpvUndef(Type), Inst.ResultId);
}

} // namespace pxc
