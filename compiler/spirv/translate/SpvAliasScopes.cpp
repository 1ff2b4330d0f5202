//===- SpvAliasScopes.cpp - Alias scopes of storage buffers ---------------===//
//
// Each storage buffer not decorated Aliased gets a scope of its own; the
// Aliased ones share one. An access whose pointer derives only from known
// buffers is in their scopes and does not alias the others.
//
// A scope list is a plain tuple of its scopes: the self-referential list
// form is rejected by LLVM 14's verifier ("domain must have one or two
// operands").
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/IR/Instruction.h"
#include "llvm/IR/Metadata.h"

#include <numeric>

using namespace llvm;

namespace pxc {

namespace {

bool isStorageBufferPointer(const SpvObject *Pointer) {
  const auto *Type = spvDynCast<SpvTypePointer>(Pointer ? Pointer->getType() : nullptr);
  return Type && Type->getStorageClass() == spvtr::ScStorageBuffer;
}

bool isAccessChainOpcode(uint32_t Opcode) {
  return Opcode == spvtr::OpAccessChain || Opcode == spvtr::OpInBoundsAccessChain ||
         Opcode == spvtr::OpPtrAccessChain || Opcode == spvtr::OpInBoundsPtrAccessChain;
}

} // namespace

// Hands out the scopes, then computes the root sets of the pointers that memory instructions use.
// It must run before annotateAliasing, which only looks root sets up and leaves a pointer without
// one unannotated. With plain buffers A and B and Aliased buffers C and D, AllScopes ends with
// three entries: A, B and the shared one.
void SpvToLlvmTranslator::setUpAliasScopes() {
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    if (!Variable->isStorageBuffer())
      continue;
    // Made on the first storage buffer, so a module without any gets no alias metadata.
    if (!AliasDomain)
      AliasDomain = MDB.createAliasScopeDomain("AliasDomainGlobal");
    MDNode *Scope;
    if (Variable->getDecorations().count(spvtr::DecorationAliased)) {
      // The shared scope enters AllScopes once, however many Aliased buffers there are; otherwise
      // it would repeat in the noalias lists.
      if (!AliasedScope) {
        AliasedScope = MDB.createAliasScope("AliasScopeAliasedSSBO", AliasDomain);
        AllScopes.push_back(AliasedScope);
      }
      Scope = AliasedScope;
    } else {
      Scope = MDB.createAliasScope("AliasScope" + Variable->getName(), AliasDomain);
      AllScopes.push_back(Scope);
    }
    BufferScopes[Variable] = Scope;
  }
  if (BufferScopes.empty())
    return;
  std::vector<uint32_t> Opcodes = {spvtr::OpLoad, spvtr::OpStore, spvtr::OpCopyMemory,
                                   spvtr::OpCopyMemorySized, spvtr::OpAtomicFAddEXT};
  // The core atomics run without a gap from OpAtomicLoad (227) to OpAtomicXor (242), and take
  // their pointer as operand 0.
  for (uint32_t Opcode = 227; Opcode <= 242; ++Opcode)
    Opcodes.push_back(Opcode);
  for (uint32_t Opcode : Opcodes)
    for (SpvInstruction *Inst : Module.instructionsWithOpcode(Opcode)) {
      // The copies have two pointers, the target in slot 0 and the source in slot 1.
      const uint32_t Pointers =
          Opcode == spvtr::OpCopyMemory || Opcode == spvtr::OpCopyMemorySized ? 2 : 1;
      for (uint32_t Slot = 0; Slot < Pointers && Slot < Inst->getOperandCount(); ++Slot) {
        SpvObject *Pointer = Inst->getOperand(Slot).getObject();
        if (isStorageBufferPointer(Pointer))
          getRootVariables(Pointer);
      }
    }
}

// Walks back from a pointer to the buffers it may come from and caches the answer per object. The
// result is either a set of known buffers or Unknown with an empty set.
const SpvToLlvmTranslator::RootSet &SpvToLlvmTranslator::getRootVariables(SpvObject *P) {
  if (auto It = RootSets.find(P); It != RootSets.end())
    return It->second;
  // The empty entry stands while the set is computed, so a cycle through
  // phis or calls contributes nothing.
  RootSets[P] = RootSet();
  // Built in a local and stored at the end, because the recursive calls add entries of their own
  // to RootSets.
  RootSet Result;
  // Merges the roots of one operand. A missing operand, or one that is no object, makes the whole
  // result Unknown.
  auto addOperand = [&](const SpvInstruction &Inst, uint32_t Slot) {
    if (Slot < Inst.getOperandCount())
      if (SpvObject *Operand = Inst.getOperand(Slot).getObject()) {
        Result.add(getRootVariables(Operand));
        return;
      }
    Result.Unknown = true;
  };
  if (!P || P->getKind() == SpvObjectKind::ConstantNull) {
    // No memory behind it.
  } else if (auto *Variable = spvDynCast<SpvVariable>(P)) {
    // Only variables that were given a scope count as known; a variable of another storage class
    // makes the result Unknown.
    if (BufferScopes.count(Variable))
      Result.Variables.insert(Variable);
    else
      Result.Unknown = true;
  } else if (auto *Function = spvDynCast<SpvFunction>(P)) {
    // A function with a body stands for all the pointers it may return, so the operands of its
    // OpReturnValue terminators are merged.
    if (!Function->getBlocks().empty()) {
      for (SpvBlock *Block : Function->getBlocks())
        if (SpvInstruction *Last = Block->getLastInstruction())
          if (Last->getOpcode() == spvtr::OpReturnValue)
            addOperand(*Last, 0);
    } else if (StringRef(Function->getName()).startswith("VEM::GetSSBOBaseAddress")) {
      uint32_t Id = 0;
      // The prefix is 23 characters long and the buffer's id follows it:
      // "VEM::GetSSBOBaseAddress42" names the variable with id 42.
      StringRef Digits = StringRef(Function->getName()).drop_front(23);
      SpvVariable *Buffer = nullptr;
      // getAsInteger returns true on failure, so a suffix that is no decimal number leaves Buffer
      // null and the result Unknown.
      if (!Digits.getAsInteger(10, Id))
        for (auto &[Candidate, Scope] : BufferScopes)
          if (Candidate->getId() == Id)
            Buffer = static_cast<SpvVariable *>(Candidate);
      if (Buffer)
        Result.Variables.insert(Buffer);
      else
        Result.Unknown = true;
    } else {
      Result.Unknown = true;
    }
  } else if (auto *Parameter = spvDynCast<SpvFunctionParameter>(P)) {
    SpvFunction *Function = Parameter->getFunction();
    bool Called = false;
    // A parameter may hold the argument of any call to its function, so all calls are merged.
    // Operand 0 of a call is the callee, which puts parameter 0 in slot 1.
    for (SpvInstruction *Call : Module.instructionsWithOpcode(spvtr::OpFunctionCall))
      if (Call->getOperandCount() && Call->getOperand(0).getObject() == Function) {
        Called = true;
        addOperand(*Call, Parameter->getPosition() + 1);
      }
    // Without a call there is no argument to trace.
    if (!Called)
      Result.Unknown = true;
  } else if (auto *Inst = spvDynCast<SpvInstruction>(P)) {
    const uint32_t Opcode = Inst->getOpcode();
    // A pointer read from memory or taken out of a composite cannot be followed to a variable.
    if (Opcode == spvtr::OpUndef || Opcode == spvtr::OpLoad ||
        Opcode == spvtr::OpCompositeExtract) {
      Result.Unknown = true;
    } else if (Opcode == spvtr::OpFunctionCall || isAccessChainOpcode(Opcode) ||
               Opcode == spvtr::OpCopyObject || Opcode == spvtr::OpBitcast ||
               Opcode == spvtr::OpReturnValue) {
      // Operand 0 is the callee of a call, the base of an access chain and the source of a copy or
      // cast. A callee leads on to the function case above.
      addOperand(*Inst, 0);
    } else if (Opcode == spvtr::OpSelect) {
      // Slot 0 is the condition; either of the two values may be the pointer.
      addOperand(*Inst, 1);
      addOperand(*Inst, 2);
    } else if (Opcode == spvtr::OpPhi) {
      // Phi operands come in pairs of value and parent block, so only even slots hold pointers.
      for (uint32_t Slot = 0; Slot + 1 < Inst->getOperandCount(); Slot += 2)
        addOperand(*Inst, Slot);
    } else {
      Result.Unknown = true;
    }
  } else {
    Result.Unknown = true;
  }
  // One untraceable source means the pointer may reach any buffer, so the buffers found beside it
  // must not be used as a complete answer.
  if (Result.Unknown)
    Result.Variables.clear();
  return RootSets[P] = std::move(Result);
}

MDNode *SpvToLlvmTranslator::getScopeList(const std::vector<Metadata *> &Scopes) {
  // List is a reference into the map, so the assignment below also fills the cache for later
  // accesses with the same scopes in the same order.
  MDNode *&List = ScopeLists[Scopes];
  if (!List)
    List = MDNode::get(Ctx, Scopes);
  return List;
}

// Writes both sides of the promise: the scopes the access belongs to and those it does not touch.
// With plain buffers A, B and C, a pointer that may be A or B gets alias.scope {A, B} and noalias
// {C}.
void SpvToLlvmTranslator::annotateAliasing(Instruction *Access, SpvObject *SpvPointer) {
  if (!SpvPointer || !isStorageBufferPointer(SpvPointer))
    return;
  auto It = RootSets.find(SpvPointer);
  // An empty set, as for a null pointer, names no buffer, and putting all scopes in noalias would
  // claim too much.
  if (It == RootSets.end() || It->second.Unknown || It->second.Variables.empty())
    return;
  std::vector<Metadata *> Own;
  for (SpvObject *Root : It->second.Variables) {
    MDNode *Scope = BufferScopes[Root];
    // Two Aliased buffers share one scope, which must be listed once.
    if (std::find(Own.begin(), Own.end(), Scope) == Own.end())
      Own.push_back(Scope);
  }
  std::vector<Metadata *> Others;
  for (Metadata *Scope : AllScopes)
    if (std::find(Own.begin(), Own.end(), Scope) == Own.end())
      Others.push_back(Scope);
  Access->setMetadata(LLVMContext::MD_alias_scope, getScopeList(Own));
  if (!Others.empty())
    Access->setMetadata(LLVMContext::MD_noalias, getScopeList(Others));
}

// Returns the byte alignment that can be promised for a pointer, or 0 when the pointee is missing
// or opaque. An access chain starts from its base's alignment and lowers it by the offsets it
// adds. With a base at 16, a member at offset 8 and a dynamic index of stride 12, gcd(16, 12) is 4
// and gcd(4, 8) leaves 4.
uint32_t SpvToLlvmTranslator::getPointerAlignment(SpvObject *P) {
  auto *PointerType = spvDynCast<SpvType>(P ? P->getType() : nullptr);
  SpvType *Pointee = PointerType && PointerType->getKind() == SpvObjectKind::TypePointer
                         ? PointerType->getSubType(0)
                         : nullptr;
  if (!Pointee)
    return 0;
  if (Pointee->isOpaque())
    return 0;
  const uint32_t Natural = Pointee->getAlignment();
  if (spvDynCast<SpvVariable>(P))
    return 4;
  auto *Inst = spvDynCast<SpvInstruction>(P);
  if (!Inst)
    return Natural;
  if (Inst->getOpcode() == spvtr::OpFunctionCall) {
    auto *Callee = spvDynCast<SpvFunction>(Inst->getOperandCount() ? Inst->getOperand(0).getObject()
                                                                   : nullptr);
    if (Callee && StringRef(Callee->getName()).startswith("VEM::GetSSBOBaseAddress"))
      return std::max(Natural, 4u);
    return Natural;
  }
  if (!isAccessChainOpcode(Inst->getOpcode()) || !Inst->getOperandCount())
    return Natural;
  SpvObject *Base = Inst->getOperand(0).getObject();
  uint32_t Guaranteed = getPointerAlignment(Base);
  uint64_t Offset = 0;
  // Operand 0 is the base, so the indices start at 1.
  uint32_t Slot = 1;
  auto *BaseType = spvDynCast<SpvType>(Base ? Base->getType() : nullptr);
  SpvType *Walk = BaseType ? BaseType->getSubType(0) : nullptr;
  auto constantIndex = [&](uint32_t S, uint64_t &Value) {
    auto *Constant = spvDynCast<SpvConstantInt>(Inst->getOperand(S).getObject());
    if (Constant)
      Value = Constant->getBits();
    return Constant != nullptr;
  };
  if (Inst->getOpcode() == spvtr::OpPtrAccessChain ||
      Inst->getOpcode() == spvtr::OpInBoundsPtrAccessChain) {
    const uint32_t *Stride =
        BaseType ? BaseType->findDecorationLiteral(SpvDecoration::ArrayStride) : nullptr;
    // The first index of a pointer chain steps over whole pointees, by the pointer type's
    // ArrayStride or else by the pointee's size. It does not descend into the type, so Walk stays
    // as it is.
    const uint32_t Step = Stride ? *Stride : (Walk ? Walk->getSizeInBytes() : 0);
    uint64_t Index;
    if (Slot < Inst->getOperandCount()) {
      if (constantIndex(Slot, Index))
        Offset += Step * Index;
      else
        Guaranteed = std::gcd(Guaranteed, Step);
    }
    ++Slot;
  }
  for (; Slot < Inst->getOperandCount() && Walk; ++Slot) {
    uint64_t Index;
    const bool Constant = constantIndex(Slot, Index);
    if (auto *Struct = spvDynCast<SpvTypeStruct>(Walk)) {
      if (!Constant || Index >= Struct->getMemberCount())
        break;
      Offset += Struct->getMemberOffset(static_cast<uint32_t>(Index));
      Walk = Struct->getSubType(static_cast<uint32_t>(Index));
      continue;
    }
    SpvType *Element = Walk->getSubType(0);
    uint32_t Step = 0;
    if (Walk->getKind() == SpvObjectKind::TypeVector)
      Step = Element ? Element->getSizeInBytes() : 0;
    else if (Walk->getKind() == SpvObjectKind::TypeMatrix ||
             Walk->getKind() == SpvObjectKind::TypeArray)
      Step = Walk->getStride();
    else
      break;
    // A dynamic index can reach any multiple of Step, so only the common divisor survives.
    // Constant offsets are summed and applied once at the end: 4 and 12 make 16 and keep an
    // alignment of 16, where taking them singly would leave 4.
    if (Constant)
      Offset += Step * Index;
    else
      Guaranteed = std::gcd(Guaranteed, Step);
    Walk = Element;
  }
  if (Offset)
    Guaranteed = static_cast<uint32_t>(std::gcd<uint64_t>(Guaranteed, Offset));
  // The pointee's natural alignment is the lower bound, even where the offsets promise less.
  return std::max(Natural, Guaranteed);
}

} // namespace pxc
