/*
 * Replaces each used global array of uniform blocks by one variable per element and redirects the
 * uses of the array to them. The entry step picks the arrays, gets their length from the type or
 * the pipeline layout, creates the elements, then lets a splitter walk the uses. The splitter
 * collects indices through nested access chains and rewrites the instruction at the end: a
 * constant index selects its element variable, a run-time index turns a load into driver calls.
 * Old chains and loads are only gathered on the way and erased once the walk is over.
 */
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvStepSupport.h"
#include "spirv/transforms/SpvUniformBlockSteps.h"

#include <string>
#include <vector>

namespace pxc {
namespace {

// The Pure bit of SPIR-V's function control mask: the call may read memory but has no side
// effects, so equal calls can be merged and unused ones dropped.
enum : uint32_t { PureFunctionControl = 4 };

// The struct of the Block array that Variable holds, with the array.
SpvTypeStruct *getBlockOfArray(const SpvVariable &Variable, const SpvTypeArray *&Array) {
  // Array is written on every path and is null when the variable holds no array, so callers may
  // rely on it only when a struct comes back.
  Array = spvDynCast<SpvTypeArray>(Variable.getDataType());
  auto *Struct = Array ? spvDynCast<SpvTypeStruct>(Array->getElementType(0)) : nullptr;
  if (!Struct || !Struct->getDecorations().count(SpvDecoration::Block))
    return nullptr;
  return Struct;
}

bool qualifiesForSplit(const SpvVariable &Variable) {
  const SpvTypeArray *Array = nullptr;
  return Variable.hasInstructionUse() && !Variable.superseded() &&
         Variable.getStorageClass() == SpvStorage::Uniform && !Variable.isAbsentFromLayout() &&
         Variable.queryResourceBinding() == 0 && getBlockOfArray(Variable, Array);
}

class ArraySplitter {
public:
  ArraySplitter(SpvModule &Module, SpvVariable &Array, std::vector<SpvVariable *> Elements)
      : Module(Module), Array(Array), Elements(std::move(Elements)) {}

  // Rewrites User, which reaches the array through Path; false, reported,
  // when it cannot be.
  bool rewriteSplitArrayUse(SpvInstruction &User, uint32_t Slot) {
    // Slot 0 is the base of a chain. Its indices join Path while its own users are visited, so a
    // chain on a chain sees the indices of both, outermost first.
    if (isSpvAccessChainOpcode(User.getOpcode()) && Slot == 0) {
      size_t Length = Path.size();
      for (uint32_t I = 1; I < User.getOperandCount(); ++I)
        Path.push_back(User.getOperand(I).getObject());
      if (!rewriteUsesOf(User))
        return false;
      // Path goes back to its former length so that the next user of the same base does not
      // inherit these indices. The chain is queued after its users, which gives the order that
      // erasing needs.
      Path.resize(Length);
      Erase.push_back(&User);
      return true;
    }
    if (Path.empty())
      return failSpvStep(Module, "an array of uniform blocks is used as a whole");
    // The first index picks the array element; the rest lead into the block. For indices {2, 1}
    // the user gets a chain from Elements[2] through member 1.
    SpvObject *Index = Path.front();
    std::vector<SpvObject *> Members(Path.begin() + 1, Path.end());
    const auto *Constant = spvDynCast<SpvConstantInt>(Index->getConstantThroughCopies());
    if (Constant) {
      uint64_t J = Constant->getBits();
      if (J >= Elements.size())
        return failSpvStep(Module, "a uniform block array is indexed beyond its length");
      User.setOperand(Slot, SpvOperand(chainFrom(User, Elements[J], Members)));
      return true;
    }
    // A run-time index has no single variable to point at, so only a load can be served, by
    // producing its value instead of a pointer.
    if (User.getOpcode() != SpvStepOp::Load || Slot != 0)
      return failSpvStep(Module, "a uniform block array element chosen at run time is used by "
                                 "opcode " +
                                     llvm::Twine(User.getOpcode()));
    auto *Type = spvDynCast<SpvType>(User.getType());
    SpvObject *Value = loadThroughConstantBufferIndex(User, Type, Index, Members);
    User.replaceInstructionUsesWith(Value);
    Erase.push_back(&User);
    return true;
  }

  // The uses are copied first because rewriting a user changes the use list being walked. Uses
  // that are not instruction operands are left alone.
  bool rewriteUsesOf(SpvObject &Object) {
    std::vector<std::pair<SpvInstruction *, uint32_t>> Users;
    for (SpvUse *U = Object.getFirstUse(); U; U = U->getNext())
      if (U->getRole() == SpvUseRole::Instruction && U->getIndex() >= 0)
        Users.emplace_back(static_cast<SpvInstruction *>(U->getOwner()),
                           static_cast<uint32_t>(U->getIndex()));
    for (const auto &User : Users)
      if (!rewriteSplitArrayUse(*User.first, User.second))
        return false;
    return true;
  }

  std::vector<SpvInstruction *> Erase;

private:
  // A chain from Base through Members placed before Anchor; Base itself
  // without members.
  SpvObject *chainFrom(SpvInstruction &Anchor, SpvObject *Base,
                       const std::vector<SpvObject *> &Members) {
    if (Members.empty())
      return Base;
    // The new chain starts at the element variable, so its pointer type is found from the block
    // inwards, in the storage class of the array.
    SpvType *Reached = getIndexedType(Base, Members);
    SpvOperandList Operands{SpvOperand(Base)};
    for (SpvObject *Member : Members)
      Operands.emplace_back(Member);
    SpvInstruction *Chain = Module.createInstruction(
        SpvStepOp::AccessChain, SpvType::getPointerTo(Reached, Array.getStorageClass()), Operands);
    return SpvInstruction::insertBefore(&Anchor, Chain);
  }

  // The value of type Type at Members of the element Index selects, read
  // scalar by scalar through the driver's indexed constant-buffer load.
  SpvObject *loadThroughConstantBufferIndex(SpvInstruction &Anchor, SpvType *Type, SpvObject *Index,
                                            std::vector<SpvObject *> &Members) {
    // A composite is built up from undef, one insert per element, with K on the end of Members
    // during the recursion. A four-component vector at member 1 gives four scalar calls, at {1, 0}
    // to {1, 3}.
    if (Type->isComposite()) {
      SpvObject *Value = Module.findOrAddConstant(SpvUndef(Type));
      for (uint32_t K = 0; K < Type->getElementCount(); ++K) {
        Members.push_back(Module.getUintConstant(K));
        SpvObject *Element =
            loadThroughConstantBufferIndex(Anchor, Type->getElementType(K), Index, Members);
        Members.pop_back();
        Value = SpvInstruction::insertBefore(
            &Anchor, Module.createInstruction(
                         SpvStepOp::CompositeInsert, Type,
                         {SpvOperand(Element), SpvOperand(Value), SpvOperand::literal(K)}));
      }
      return Value;
    }
    // The chain always starts at element 0 and only locates the scalar within a block; the
    // run-time index travels as a separate argument.
    SpvVariable *Base = Elements.front();
    SpvObject *Chain = chainFrom(Anchor, Base, Members);
    return insertFunctionCallBefore(&Anchor, "VEM::ConstantBufferIndex", Type, {Base, Chain, Index},
                                    PureFunctionControl);
  }

  SpvModule &Module;
  SpvVariable &Array;
  std::vector<SpvVariable *> Elements;
  // Indices from the array down to the user being rewritten; empty while the array itself is the
  // operand.
  std::vector<SpvObject *> Path;
};

// The element count of Variable's array; 0, reported, when it cannot be
// split.
uint32_t getSplitLength(SpvModule &Module, const SpvVariable &Variable, const SpvTypeArray &Array) {
  uint32_t Length = Array.getElementCount();
  // A runtime-sized array has no length operand, so the descriptor count that the layout gives its
  // set and binding decides.
  if (!Array.getLength()) {
    const uint32_t *Set = Variable.findDecorationLiteral(SpvDecoration::DescriptorSet);
    const uint32_t *Binding = Variable.findDecorationLiteral(SpvDecoration::Binding);
    const SpvCompileContext *Context = Module.getCompileContext();
    if (!Set || !Binding || !Context) {
      failSpvStep(Module, "a runtime-sized uniform block array needs DescriptorSet and Binding");
      return 0;
    }
    Length = Context->getBindingCount(*Set, *Binding);
  }
  if (Length > MaxSplitUniformBlockArrayLength) {
    failSpvStep(Module, "an array of " + llvm::Twine(Length) +
                            " uniform blocks is longer than the " +
                            llvm::Twine(MaxSplitUniformBlockArrayLength) + " that can be split");
    return 0;
  }
  return Length;
}

} // namespace

bool splitUniformBlockArrays(SpvModule &Module) {
  bool Split = false;
  // Element variables join the list: walk the variables there were.
  std::vector<SpvVariable *> Variables = Module.getGlobalVariables();
  for (SpvVariable *Variable : Variables) {
    if (!qualifiesForSplit(*Variable))
      continue;
    const SpvTypeArray *Array = nullptr;
    SpvTypeStruct *Block = getBlockOfArray(*Variable, Array);
    uint32_t Length = getSplitLength(Module, *Variable, *Array);
    if (!Length)
      return Split;
    Module.registerBuiltInsOf(Variable, false);
    std::vector<SpvVariable *> Elements;
    for (uint32_t J = 0; J < Length; ++J) {
      // Each element copies the array's decorations, set and binding included, so the split
      // element index set below is what tells them apart.
      SpvVariable *Element = Module.createVariable(
          Variable->getName() + ".element" + std::to_string(J), Variable->getStorageClass(), Block,
          nullptr, nullptr, Variable->getDecorations());
      Element->setSplitElement(J, Length);
      Elements.push_back(Element);
    }
    ArraySplitter Splitter(Module, *Variable, Elements);
    bool Rewritten = Splitter.rewriteUsesOf(*Variable);
    // Users come before the chains they read, so nothing erased is in use.
    SpvInstruction::eraseAll(Splitter.Erase);
    // Superseded even after a failed rewrite, so qualifiesForSplit turns the array down from here
    // on.
    Variable->setSuperseded(true);
    Split = true;
    if (!Rewritten)
      return Split;
  }
  return Split;
}

} // namespace pxc
