/*
 * Moves ray-tracing payloads through user data as arrays of 32-bit words. rewritePayloads visits
 * the global payload and callable-data variables and gathers the shader's exits and ray calls at
 * the first one. An incoming payload is read at the entry point starts and written back before
 * each exit. A payload passed to a ray call is packed into a function-local temporary that takes
 * its place as operand, then read back after the call. Packing and unpacking both go through
 * UserDataPacker and must walk the type in the same order with the same offsets.
 */
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvRayTracingSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include "llvm/ADT/Twine.h"

#include <algorithm>
#include <optional>
#include <string>

namespace pxc {

namespace {

enum : uint32_t {
  OpCompositeConstructForPayload = 80,
  OpFConvertForPayload = 115,
  OpBitwiseAndForPayload = 199,
  // Zero-based operand index of the payload: the eleventh operand of OpTraceRay, the second of
  // OpExecuteCallable.
  TracePayloadSlot = 10,
  CallablePayloadSlot = 1,
};

// Calls of these functions end the shader's traversal or invocation: the
// incoming payload must be back in user data before them.
constexpr const char *PayloadExitFunctions[] = {
    "VEM::EndTraverseShaderCommittedHit",
    "VEM::EndTraverseShaderTriangleCommittedHit",
    "VEM::EndTraverseShader",
    "VEM::TerminateRayTriangle",
    "VEM::TerminateRay",
    "VEM::IgnoreIntersection",
};

bool isPayloadRelaxed(const SpvObject &Object) {
  return Object.getDecorations().count(SpvDecoration::RelaxedPrecision) != 0;
}

// The array of 32-bit words that a payload of Type travels in.
SpvType *getUserDataArrayType(SpvType *Type, bool Relaxed) {
  // The byte count is rounded up to whole words: 6 bytes give (6 + 3) / 4 = 2 words. A payload of
  // no bytes still gets one word, so the array length is never zero.
  uint32_t Bytes = 0;
  Type->accumulatePackedSize(Relaxed, Bytes);
  SpvType *Word = Type->getModule()->getIntType(32, false);
  return SpvType::getArrayOf(Word, std::max<uint32_t>((Bytes + 3) / 4, 1), {});
}

// Whether an element of Type at Index is relaxed: a struct member by its
// own decoration, any other element as its composite.
bool isElementRelaxed(const SpvType &Type, uint32_t Index, bool Relaxed) {
  if (const auto *Struct = spvDynCast<SpvTypeStruct>(&Type))
    return Struct->getMemberDecorations(Index).count(SpvDecoration::RelaxedPrecision) != 0;
  return Relaxed;
}

// Packs values into, and unpacks them from, an array of user-data words,
// with the new instructions placed before one anchor.
class UserDataPacker {
public:
  UserDataPacker(SpvInstruction *At, SpvType *Array)
      : At(At), Module(*At->getModule()), Array(Array), Word(Module.getIntType(32, false)) {}

  // Walks Type depth first and returns the array value after the last insertion. Each insertion
  // yields a new array value, so the result has to be passed on to the next call. Offset counts
  // bytes, is advanced for the caller and must start at 0 for a whole payload.
  SpvObject *packIntoUserData(SpvObject *Words, SpvObject *Value, SpvType *Type, bool Relaxed,
                              uint32_t &Offset) {
    if (Type->isComposite()) {
      for (uint32_t I = 0; I < Type->getElementCount(); ++I) {
        SpvType *Element = Type->getElementType(I);
        SpvObject *Part = SpvInstruction::insertExtractBefore(At, Element, SpvOperand(Value), I);
        Words = packIntoUserData(Words, Part, Element, isElementRelaxed(*Type, I, Relaxed), Offset);
      }
      return Words;
    }
    uint32_t Bytes = 0;
    SpvObject *Bits = toStoredBits(Value, Type, Relaxed, Bytes);
    SpvType *BitsType = static_cast<SpvType *>(Bits->getType());
    // Values of 4 bytes or more start on a word boundary, so Offset 5 becomes 8; 8-byte values
    // need no more than that. Smaller values follow the previous one without a gap. unpackUserData
    // rounds in the same way, and a change to one side alone would shift the fields that follow.
    if (Bytes >= 4)
      Offset = (Offset + 3) & ~3u;
    // Each turn fills the rest of one word. A 16-bit value at Offset 3 first has Index 0, Shift 24
    // and Taken 8, which puts its low byte on top of word 0. Then Offset is 4, the value is
    // shifted right by 8, and its high byte goes to the bottom of word 1.
    for (uint32_t Remaining = Bytes * 8; Remaining;) {
      uint32_t Index = Offset / 4, Shift = (Offset % 4) * 8;
      uint32_t Taken = std::min(Remaining, 32 - Shift);
      SpvObject *Low = Bits;
      if (BitsType != Word)
        Low = SpvInstruction::insertBefore1(At, SpvStepOp::UConvert, Word, SpvOperand(Bits));
      // A word is first written at Shift 0, which replaces it whole, with zeros above the value.
      // Later parts of the same word can therefore be combined by OR and never read the undefined
      // contents of the starting array.
      if (Shift) {
        Low = SpvInstruction::insertBefore2(At, SpvStepOp::ShiftLeftLogical, Word, SpvOperand(Low),
                                            Module.getUintConstant(Shift));
        SpvObject *Current =
            SpvInstruction::insertExtractBefore(At, Word, SpvOperand(Words), Index);
        Low =
            SpvInstruction::insertBefore2(At, SpvStepOp::BitwiseOr, Word, SpvOperand(Current), Low);
      }
      Words = SpvInstruction::insertInsertBefore(At, Array, SpvOperand(Low), Words, Index);
      Offset += Taken / 8;
      Remaining -= Taken;
      if (Remaining)
        Bits = SpvInstruction::insertBefore2(At, SpvStepOp::ShiftRightLogical, BitsType,
                                             SpvOperand(Bits), Module.getUintConstant(Taken));
    }
    return Words;
  }

  // Reverses packIntoUserData: takes the parts of Type from Words in the same order and rebuilds
  // composites from the inside out. Offset is advanced past what was read, so one variable must
  // serve the whole payload.
  SpvObject *unpackUserData(SpvObject *Words, SpvType *Type, bool Relaxed, uint32_t &Offset) {
    if (Type->isComposite()) {
      std::vector<SpvOperand> Parts;
      for (uint32_t I = 0; I < Type->getElementCount(); ++I)
        Parts.emplace_back(unpackUserData(Words, Type->getElementType(I),
                                          isElementRelaxed(*Type, I, Relaxed), Offset));
      SpvInstruction *Whole = Module.createInstruction(OpCompositeConstructForPayload, Type, Parts);
      return SpvInstruction::insertBefore(At, Whole);
    }
    SpvType *Stored = Type->getRelaxedType(Relaxed);
    bool IsBool = Type->getKind() == SpvObjectKind::TypeBool;
    uint32_t Bytes = IsBool ? 1 : Stored->getSizeInBytes();
    // Parts are joined in a 32-bit integer, or in a 64-bit one when the value spans more than one
    // word's worth of bytes.
    SpvType *Gathered = Bytes > 4 ? Module.getIntType(64, false) : Word;
    if (Bytes >= 4)
      Offset = (Offset + 3) & ~3u;
    SpvObject *Value = nullptr;
    for (uint32_t Remaining = Bytes * 8, Done = 0; Remaining;) {
      uint32_t Index = Offset / 4, Shift = (Offset % 4) * 8;
      uint32_t Taken = std::min(Remaining, 32 - Shift);
      SpvObject *Part = SpvInstruction::insertExtractBefore(At, Word, SpvOperand(Words), Index);
      if (Shift)
        Part = SpvInstruction::insertBefore2(At, SpvStepOp::ShiftRightLogical, Word,
                                             SpvOperand(Part), Module.getUintConstant(Shift));
      // Clears the bits of neighbouring values above this part: Taken 8 gives the mask 255. A full
      // word needs no mask, and shifting 1u by 32 would be undefined in C++.
      if (Taken < 32)
        Part = SpvInstruction::insertBefore2(At, OpBitwiseAndForPayload, Word, SpvOperand(Part),
                                             Module.getUintConstant((1u << Taken) - 1));
      if (Gathered != Word)
        Part = SpvInstruction::insertBefore1(At, SpvStepOp::UConvert, Gathered, SpvOperand(Part));
      // Done is the number of bits already gathered, so this part lands just above them. For the
      // 16-bit value at Offset 3, the second byte is shifted left by 8.
      if (Done)
        Part = SpvInstruction::insertBefore2(At, SpvStepOp::ShiftLeftLogical, Gathered,
                                             SpvOperand(Part), Module.getUintConstant(Done));
      Value = Value ? SpvInstruction::insertBefore2(At, SpvStepOp::BitwiseOr, Gathered,
                                                    SpvOperand(Value), Part)
                    : Part;
      Offset += Taken / 8;
      Done += Taken;
      Remaining -= Taken;
    }
    if (IsBool)
      return SpvInstruction::insertBefore2(At, SpvStepOp::INotEqual, Type, SpvOperand(Value),
                                           Module.getUintConstant(0));
    // Undoes toStoredBits in reverse order: narrow to the stored width, reinterpret the bits as
    // the stored type, then widen a relaxed value to its declared type. A step is left out where
    // the types already agree.
    SpvType *StoredBits = Module.getIntType(Bytes * 8, false);
    if (StoredBits != Gathered)
      Value = SpvInstruction::insertBefore1(At, SpvStepOp::UConvert, StoredBits, SpvOperand(Value));
    if (Stored != StoredBits)
      Value = SpvInstruction::insertBefore1(At, SpvStepOp::Bitcast, Stored, SpvOperand(Value));
    if (Stored != Type)
      Value = SpvInstruction::insertBefore1(At, OpFConvertForPayload, Type, SpvOperand(Value));
    return Value;
  }

private:
  // Value in its stored form, as an unsigned integer of the stored width
  // (a bool as the 32-bit 1 or 0, stored in one byte); Bytes is the
  // stored size.
  SpvObject *toStoredBits(SpvObject *Value, SpvType *Type, bool Relaxed, uint32_t &Bytes) {
    // The select yields a full word holding 1 or 0, yet Bytes is 1, so the packing loop advances
    // by one byte only.
    if (Type->getKind() == SpvObjectKind::TypeBool) {
      Bytes = 1;
      return SpvInstruction::insertBefore3(At, SpvStepOp::Select, Word, SpvOperand(Value),
                                           Module.getUintConstant(1), Module.getUintConstant(0));
    }
    SpvType *Stored = Type->getRelaxedType(Relaxed);
    // The conversion to the relaxed type comes before the bitcast, because the bitcast has to see
    // a value of the stored width.
    if (Stored != Type)
      Value = SpvInstruction::insertBefore1(At, OpFConvertForPayload, Stored, SpvOperand(Value));
    Bytes = Stored->getSizeInBytes();
    SpvType *Bits = Module.getIntType(Bytes * 8, false);
    if (Stored != Bits)
      Value = SpvInstruction::insertBefore1(At, SpvStepOp::Bitcast, Bits, SpvOperand(Value));
    return Value;
  }

  SpvInstruction *At;
  // Must stay declared before Word: members are initialized in declaration order, and Word is
  // obtained through this reference.
  SpvModule &Module;
  SpvType *Array;
  SpvType *Word;
};

// Loads the payload at At and returns it as a word array. Packing starts from an undefined array,
// so padding bytes in a word that is never written stay undefined.
SpvObject *packPayload(SpvInstruction *At, SpvVariable *Payload) {
  SpvModule &Module = *At->getModule();
  SpvType *Type = Payload->getDataType();
  bool Relaxed = isPayloadRelaxed(*Payload);
  SpvType *Array = getUserDataArrayType(Type, Relaxed);
  SpvObject *Value = SpvInstruction::insertLoadBefore(At, Payload);
  SpvObject *Undefined = Module.findOrAddConstant(SpvUndef(Array));
  uint32_t Offset = 0;
  return UserDataPacker(At, Array).packIntoUserData(Undefined, Value, Type, Relaxed, Offset);
}

// Reads the words of Slot at At, unpacks them and overwrites the payload variable. The called
// function's name ends in the array's size in bytes, so a payload of 6 bytes, held in two words,
// reads through the name ending in 8. If no call could be inserted, the variable keeps its value.
void readBackPayload(SpvInstruction *At, SpvVariable *Payload, uint32_t Slot) {
  SpvModule &Module = *At->getModule();
  SpvType *Type = Payload->getDataType();
  bool Relaxed = isPayloadRelaxed(*Payload);
  SpvType *Array = getUserDataArrayType(Type, Relaxed);
  SpvInstruction *Words = insertFunctionCallBefore(
      At, "VEM::ReadUserData" + std::to_string(Array->getSizeInBytes()), Array,
      {Module.getUintConstant(Slot), Module.getUintConstant(0), Module.getUintConstant(0)},
      SpvRay::ControlPure);
  if (!Words)
    return;
  uint32_t Offset = 0;
  SpvObject *Value = UserDataPacker(At, Array).unpackUserData(Words, Type, Relaxed, Offset);
  SpvInstruction::insertStoreBefore(At, SpvOperand(Payload), Value);
}

std::vector<SpvInstruction *> collectRayCalls(const SpvModule &Module) {
  SpvOpcodeRange Range =
      Module.instructionsWithOpcodes({SpvRay::OpTraceRay, SpvRay::OpExecuteCallable});
  return std::vector<SpvInstruction *>(Range.begin(), Range.end());
}

// Where control may leave the shader or another shader may run.
std::vector<SpvInstruction *> collectPayloadExits(const SpvModule &Module,
                                                  const std::vector<SpvInstruction *> &Calls) {
  // Ray calls count as exits too, because the shader they start may look at the incoming payload.
  // Calls of the listed functions are added for every shader model.
  std::vector<SpvInstruction *> Exits;
  uint32_t Model = Module.getExecutionModel();
  // Intersection and any-hit shaders end through the exit functions.
  if (Model != SpvRay::ModelIntersection && Model != SpvRay::ModelAnyHit)
    Exits = Module.collectExitPoints();
  Exits.insert(Exits.end(), Calls.begin(), Calls.end());
  for (const char *Name : PayloadExitFunctions) {
    // Names are compared in full, and a function that the module lacks is passed over.
    auto Found = std::find_if(Module.getFunctions().begin(), Module.getFunctions().end(),
                              [&](const SpvFunction *F) { return F->getName() == Name; });
    if (Found == Module.getFunctions().end())
      continue;
    for (SpvUseIterator It = (*Found)->instructionUses(); It.Current;
         It.Current = It.Current->getNext(), It.skipToInstructionUse())
      if (auto *Call = spvDynCast<SpvInstruction>(It.Current->getOwner()))
        if (Call->getBlock())
          Exits.push_back(Call);
  }
  return Exits;
}

// The exits and the ray-tracing calls, the same for every payload: the
// rewrite of one adds neither.
struct PayloadSites {
  std::vector<SpvInstruction *> Exits;
  std::vector<SpvInstruction *> Calls;
  // The shader ends a ray's traversal (OpTerminateRay, OpIgnoreIntersection).
  bool EndsTraversal = false;
};

// Rewrites one payload variable and reports whether the module changed. A variable without
// instruction uses is skipped, unless the shader ends a ray's traversal.
bool rewritePayloadVariable(SpvModule &Module, SpvVariable *Payload, const PayloadSites &Sites) {
  if (!Sites.EndsTraversal && !Payload->hasInstructionUse())
    return false;
  uint32_t Class = Payload->getStorageClass();
  bool Incoming =
      Class == SpvRay::StorageIncomingCallableData || Class == SpvRay::StorageIncomingRayPayload;
  SpvType *Void = Module.getVoidType();
  if (Incoming) {
    // The shader starts by reading its payload and hands it back before
    // every point where it ends or another shader runs.
    for (SpvInstruction *Start : getEntryPointStarts(Module))
      readBackPayload(Start, Payload, 0);
    // Each exit packs the payload afresh, so the value written is the one current at that point.
    for (SpvInstruction *Exit : Sites.Exits) {
      SpvObject *Packed = packPayload(Exit, Payload);
      SpvObject *Zero = Module.getUintConstant(0);
      insertFunctionCallBefore(Exit, "VEM::WriteUserData", Void, {Zero, Zero, Zero, Packed}, 0);
    }
  }
  bool Changed = Incoming;
  for (SpvInstruction *Call : Sites.Calls) {
    uint32_t Slot =
        Call->getOpcode() == SpvRay::OpTraceRay ? TracePayloadSlot : CallablePayloadSlot;
    // Only calls that name this very variable are handled; the others are met when their own
    // payload is visited.
    if (Slot >= Call->getOperandCount() || Call->getOperand(Slot).getObject() != Payload)
      continue;
    uint32_t ReadSlot = 0;
    if (!Incoming) {
      // An outgoing payload is read back from the slot given by the Location literal on the call
      // itself, not on the variable. An incoming payload keeps slot 0. Without the literal there
      // is no slot to read, so the step reports an error.
      const uint32_t *Number = Call->findDecorationLiteral(SpvDecoration::Location);
      if (!Number)
        return failSpvStep(Module, "Internal error: a ray-tracing call of opcode " +
                                       llvm::Twine(Call->getOpcode()) +
                                       " has no ray number to read its payload back from.");
      ReadSlot = *Number;
    }
    SpvObject *Packed = packPayload(Call, Payload);
    SpvFunction *Function = Call->getBlock()->getFunction();
    // The temporary has the packed array's type, so the call is handed words instead of the
    // payload's own type. It must be stored before the call, which then refers to it in place of
    // the payload.
    SpvVariable *Temporary = Module.createVariable(
        Incoming ? "incomingPayloadTemp" : "payloadTemp", SpvStorage::Function,
        static_cast<SpvType *>(Packed->getType()), Function, nullptr, {});
    SpvInstruction::insertStoreBefore(Call, SpvOperand(Temporary), Packed);
    Call->setOperand(Slot, SpvOperand(Temporary));
    // Inserting before the call's successor places the read after the call, where the payload may
    // have changed.
    if (Call->getNext())
      readBackPayload(Call->getNext(), Payload, ReadSlot);
    Changed = true;
  }
  return Changed;
}

} // namespace

bool rewritePayloads(SpvModule &Module) {
  bool Changed = false;
  std::optional<PayloadSites> Sites;
  const std::vector<SpvVariable *> &Globals = Module.getGlobalVariables();
  // The step adds variables: only those there at the start are visited.
  for (size_t I = 0, Count = Globals.size(); I < Count; ++I) {
    SpvVariable *Variable = Globals[I];
    uint32_t Class = Variable->getStorageClass();
    if (Class != SpvRay::StorageCallableData && Class != SpvRay::StorageIncomingCallableData &&
        Class != SpvRay::StorageRayPayload && Class != SpvRay::StorageIncomingRayPayload)
      continue;
    // Filled at the first payload variable, before anything is rewritten, so a module without
    // payloads is not searched.
    if (!Sites) {
      Sites.emplace();
      Sites->Calls = collectRayCalls(Module);
      Sites->Exits = collectPayloadExits(Module, Sites->Calls);
      Sites->EndsTraversal =
          Module.hasInstructionsWithOpcodes({SpvRay::OpTerminateRay, SpvRay::OpIgnoreIntersection});
    }
    Changed |= rewritePayloadVariable(Module, Variable, *Sites);
    if (Module.getCompileContext() && Module.getCompileContext()->hasFailed())
      break;
  }
  return Changed;
}

} // namespace pxc
