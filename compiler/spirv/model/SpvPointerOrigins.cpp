// The walk from the storage buffers to every value that may hold one of
// their pointers, through chains, copies, selections, calls, returns and
// pointers stored to memory. The buffer steps rewrite exactly these values,
// so a use the walk does not understand fails the compile instead of
// leaving a pointer behind.

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

namespace pxc {
namespace {

// Runs a worklist from the storage buffer variables that are not superseded and follows the uses
// of each value, pushing whatever may hold the pointer next. Set receives the reached values typed
// as Uniform or StorageBuffer pointers, while Visited covers everything walked, functions
// included. Pointers cross functions both ways: arguments lead to parameters, and a returned
// pointer leads through the function to its calls. The first use outside the known cases ends the
// walk with false.
enum : uint32_t {
  OriginOpExtInst = 12,
  OriginOpFunctionCall = 57,
  OriginOpPtrAccessChain = 67,
  OriginOpArrayLength = 68,
  OriginOpInBoundsPtrAccessChain = 70,
  OriginOpSelect = 169,
  OriginFirstAtomic = 227,
  OriginLastAtomic = 242,
  OriginOpPtrEqual = 401,
  OriginOpPtrDiff = 403,
  OriginOpAtomicFAddEXT = 6035,
  OriginStorageClassUniform = 2,
  OriginStorageClassStorageBuffer = 12,
  OriginStorageClassPhysicalStorageBuffer = 5349,
  OriginExtInstModf = 35,
  OriginExtInstFrexp = 51,
  OriginGLSLStd450SetKind = 1,
};

const SpvTypePointer *pointerTypeOf(const SpvObject *Value) {
  return Value ? spvDynCast<SpvTypePointer>(Value->getType()) : nullptr;
}

} // namespace

bool SpvModule::computePointerOrigins(SpvObjectSerialSet &Set) const {
  std::vector<SpvObject *> Work;
  for (SpvVariable *Variable : GlobalVariables)
    if (Variable->isStorageBuffer() && !Variable->superseded())
      Work.push_back(Variable);
  llvm::DenseSet<SpvObject *> Visited;
  auto Push = [&Work](SpvObject *Value) {
    if (Value)
      Work.push_back(Value);
  };
  while (!Work.empty()) {
    SpvObject *Value = Work.back();
    Work.pop_back();
    // A value can be pushed many times, and a phi in a loop can reach itself through an access
    // chain; walking it once is what ends the loop.
    if (!Visited.insert(Value).second)
      continue;
    if (const SpvTypePointer *Pointer = pointerTypeOf(Value))
      if (Pointer->getStorageClass() == OriginStorageClassUniform ||
          Pointer->getStorageClass() == OriginStorageClassStorageBuffer)
        Set.insert(Value);
    for (SpvUse *U = Value->getFirstUse(); U; U = U->getNext()) {
      if (U->getRole() != SpvUseRole::Instruction || U->getIndex() < 0)
        continue;
      auto *Inst = spvDynCast<SpvInstruction>(U->getOwner());
      if (!Inst)
        continue;
      uint32_t Slot = static_cast<uint32_t>(U->getIndex());
      uint32_t Opcode = Inst->getOpcode();
      // Inside this switch, continue goes on to the next use, while break falls through to the
      // failure below.
      switch (Opcode) {
      case SpvOpAccessChain:
      case SpvOpInBoundsAccessChain:
      case OriginOpPtrAccessChain:
      case OriginOpInBoundsPtrAccessChain:
      case SpvOpCopyObject:
      case SpvOpBitcast:
      case OriginOpSelect:
      case SpvOpPhi:
        Push(Inst);
        continue;
      case OriginOpFunctionCall:
        // Operand 0 is the callee, so this use is met when the walked value is a function that
        // returns a pointer. Arguments start at operand 1: slot 3 leads to parameter 2.
        if (Slot == 0) {
          Push(Inst);
        } else if (auto *Callee = spvDynCast<SpvFunction>(Inst->getOperand(0).getObject())) {
          if (Slot - 1 < Callee->getParameters().size())
            Push(Callee->getParameters()[Slot - 1]);
        }
        continue;
      case SpvOpLoad: {
        const SpvTypePointer *Loaded = pointerTypeOf(Inst);
        if (Loaded && Loaded->getStorageClass() != OriginStorageClassPhysicalStorageBuffer)
          Push(Inst);
        continue;
      }
      case SpvOpStore:
        // Slot 1 is the stored value, so the destination now holds the pointer and its loads must
        // be walked. In slot 0 the pointer is merely written through.
        if (Slot == 1)
          Push(Inst->getOperand(0).getObject());
        continue;
      case SpvOpReturnValue: {
        SpvFunction *Function = Inst->getBlock() ? Inst->getBlock()->getFunction() : nullptr;
        if (!Function)
          continue;
        Push(Function);
        // A caller cannot tell which return ran, so the values of the function's other returns
        // join the walk, even when they come from elsewhere.
        for (SpvBlock *Block : Function->getBlocks()) {
          SpvInstruction *Last = Block->getLastInstruction();
          if (Last && Last->getOpcode() == SpvOpReturnValue && Last->getOperandCount())
            Push(Last->getOperand(0).getObject());
        }
        continue;
      }
      case OriginOpExtInst: {
        const auto *Set = Inst->getOperandCount() > 1
                              ? spvDynCast<SpvExtInstImport>(Inst->getOperand(0).getObject())
                              : nullptr;
        uint32_t Number = Inst->getOperandCount() > 1 ? Inst->getOperand(1).getLiteral() : 0;
        if (Set && Set->getSetKind() == OriginGLSLStd450SetKind &&
            (Number == OriginExtInstModf || Number == OriginExtInstFrexp))
          continue;
        break;
      }
      case SpvOpCopyMemory:
      case OriginOpArrayLength:
      case OriginOpAtomicFAddEXT:
        continue;
      default:
        // These opcodes, 227 to 242 and 401 to 403, consume the pointer and yield plain data, so
        // nothing is pushed.
        if ((Opcode >= OriginFirstAtomic && Opcode <= OriginLastAtomic) ||
            (Opcode >= OriginOpPtrEqual && Opcode <= OriginOpPtrDiff))
          continue;
        break;
      }
      if (Context)
        Context->fail("a buffer pointer is used by instruction opcode " + llvm::Twine(Opcode) +
                      ", which the buffer steps cannot follow");
      // Set keeps what was gathered so far and is incomplete when the result is false.
      return false;
    }
  }
  return true;
}

} // namespace pxc
