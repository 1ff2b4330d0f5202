/*
 * Gathers the ray-query variables that reach a function call into one private array, so that
 * functions can take a 32-bit index into it in place of a pointer. The step counts the queries and
 * gives each variable a base, points the variables' users at the array, then retypes the
 * parameters and rewrites the call arguments. The indexer supplies those arguments by walking a
 * pointer back to its root and summing what the chains on the way add. Variables must move into
 * the array before parameters are handled, because the walk counts from the array's first element.
 */
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvRayTracingSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include "llvm/ADT/ArrayRef.h"

#include <utility>

namespace pxc {

namespace {

enum : uint32_t { OpIAddForRayQuery = 128 };

// Sums are 32-bit unsigned: a parameter that carries an index may be
// retyped only after its callers' arguments are computed.

// An index into the merged array: a value computed at run time (or none)
// plus a constant.
struct RayQueryIndex {
  SpvObject *Dynamic = nullptr;
  uint32_t Constant = 0;
};

// Follows access chains from their base operand, so a query passed on through several nested
// chains is found; other instructions end the search. A chain that has Object as an index, in a
// slot above 0, does not count.
bool reachesFunctionCall(const SpvObject &Object) {
  for (auto &[User, Slot] : collectOperandUsers(Object)) {
    if (User->getOpcode() == SpvStepOp::FunctionCall)
      return true;
    if (isSpvAccessChainOpcode(User->getOpcode()) && Slot == 0 && reachesFunctionCall(*User))
      return true;
  }
  return false;
}

// Turns pointers to ray queries into indices, emitting instructions only for parts known at run
// time. Failed stays set once it is set, and the walks then return zero indices, so a caller must
// check failed() before using a result.
class RayQueryIndexer {
public:
  explicit RayQueryIndexer(SpvModule &Module)
      : Module(Module), Uint(Module.getIntType(32, false)) {}

  bool failed() const { return Failed; }

  RayQueryIndex addRayQueryIndex(SpvInstruction *Anchor, RayQueryIndex A, RayQueryIndex B) {
    RayQueryIndex Sum;
    // Constants are summed here and wrap modulo 2^32. An add is emitted only when both sides have
    // a run-time part, so {x, 2} and {null, 3} give {x, 5} without an instruction.
    Sum.Constant = A.Constant + B.Constant;
    if (A.Dynamic && B.Dynamic)
      Sum.Dynamic = SpvInstruction::insertBefore2(Anchor, OpIAddForRayQuery, Uint,
                                                  SpvOperand(A.Dynamic), B.Dynamic);
    else
      Sum.Dynamic = A.Dynamic ? A.Dynamic : B.Dynamic;
    return Sum;
  }

  // What Index times Unit contributes.
  RayQueryIndex scaled(SpvInstruction *Anchor, SpvObject *Index, uint32_t Unit) {
    // A constant index is folded: index 3 with a Unit of 4 gives the constant 12.
    if (const auto *Constant = spvDynCast<SpvConstantInt>(Index))
      return {nullptr, Unit * static_cast<uint32_t>(Constant->getBits())};
    return {SpvInstruction::insertBefore2(Anchor, SpvStepOp::IMul, Uint, SpvOperand(Index),
                                          Module.getUintConstant(Unit)),
            0};
  }

  // Unit is the byte size of one query, so strides and offsets divided by it count queries. With a
  // Unit of 16, an array stride of 64 and index 2 add 2 * 4 = 8, and a struct member at offset 32
  // adds 2. Each recursion uses up one index and one type level, and it ends with zero when the
  // indices run out.
  RayQueryIndex rayQueryIndexOffset(SpvInstruction *Anchor, const SpvType *Type,
                                    llvm::ArrayRef<SpvObject *> Indices, uint32_t Unit) {
    if (Indices.empty() || !Type || Failed)
      return {};
    switch (Type->getKind()) {
    case SpvObjectKind::TypeArray:
    case SpvObjectKind::TypeMatrix: {
      RayQueryIndex Rest =
          rayQueryIndexOffset(Anchor, Type->getElementType(0), Indices.drop_front(), Unit);
      return addRayQueryIndex(Anchor, Rest,
                              scaled(Anchor, Indices.front(), Type->getStride() / Unit));
    }
    case SpvObjectKind::TypeStruct: {
      // The member's type and offset are needed here, so a member index that is not a constant
      // ends in the failure below.
      const auto *Member = spvDynCast<SpvConstantInt>(Indices.front());
      if (!Member)
        break;
      uint32_t I = static_cast<uint32_t>(Member->getBits());
      RayQueryIndex Rest =
          rayQueryIndexOffset(Anchor, Type->getElementType(I), Indices.drop_front(), Unit);
      return addRayQueryIndex(Anchor, Rest, {nullptr, Type->getMemberOffset(I) / Unit});
    }
    case SpvObjectKind::TypeVector: {
      const SpvType *Component = Type->getElementType(0);
      uint32_t Size = Component ? Component->getSizeInBytes() : 0;
      return scaled(Anchor, Indices.front(), Size / Unit);
    }
    default:
      break;
    }
    Failed = true;
    failSpvStep(Module, "A ray query is passed to a function through an access chain that the "
                        "merged ray-query array cannot index.");
    return {};
  }

  // Walks from a pointer to its root. A parameter stands for itself as the run-time part, a
  // variable counts as zero, and an instruction other than a chain, such as a bitcast, is passed
  // through by its first operand.
  RayQueryIndex rayQueryIndexOf(SpvObject *Value) {
    if (!Value || Failed)
      return {};
    if (Value->getKind() == SpvObjectKind::FunctionParameter)
      return {Value, 0};
    auto *Inst = spvDynCast<SpvInstruction>(Value);
    if (!Inst || Inst->getOperandCount() == 0)
      return {};
    if (!isSpvAccessChainOpcode(Inst->getOpcode()))
      return rayQueryIndexOf(Inst->getOperand(0).getObject());
    SpvObject *Base = Inst->getOperand(0).getObject();
    RayQueryIndex BaseIndex = rayQueryIndexOf(Base);
    std::vector<SpvObject *> Indices;
    for (uint32_t Slot = 1; Slot < Inst->getOperandCount(); ++Slot)
      Indices.push_back(Inst->getOperand(Slot).getObject());
    const uint32_t Unit = Module.getRayQueryType()->getSizeInBytes();
    const auto *Pointee = spvDynCast<SpvType>(getSpvPointeeOf(Base));
    // The sum is placed before the chain rather than before the call: the chain's operands are
    // available there, and the result is available wherever the chain's was.
    return addRayQueryIndex(Inst, BaseIndex, rayQueryIndexOffset(Inst, Pointee, Indices, Unit));
  }

private:
  SpvModule &Module;
  SpvType *Uint;
  bool Failed = false;
};

} // namespace

bool mergeAmbiguousRayQueries(SpvModule &Module) {
  // The queries that reach a call, each with its first element's place.
  std::vector<std::pair<SpvVariable *, uint32_t>> Merged;
  uint32_t Count = 0;
  // Bases are running totals: variables with 2 and 3 queries get bases 0 and 2, and the array gets
  // 5 elements. The total must be known before the array type can be made.
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    uint32_t Queries = countSpvRayQueries(Variable->getDataType());
    if (!Queries || Variable->superseded() || !reachesFunctionCall(*Variable))
      continue;
    Merged.emplace_back(Variable, Count);
    Count += Queries;
  }
  if (!Count)
    return false;

  SpvType *RayQuery = Module.getRayQueryType();
  SpvType *Uint = Module.getIntType(32, false);
  SpvVariable *Aliased =
      Module.createVariable("VEM::AliasedRayQuery", SpvStorage::Private,
                            SpvType::getArrayOf(RayQuery, Count, {}), nullptr, nullptr, {});
  SpvType *QueryPointer = SpvType::getPointerTo(RayQuery, SpvStorage::Private);
  for (auto &[Variable, Base] : Merged) {
    for (auto &[User, Slot] : collectOperandUsers(*Variable)) {
      SpvObject *Element =
          SpvInstruction::insertBefore2(User, SpvStepOp::InBoundsAccessChain, QueryPointer,
                                        SpvOperand(Aliased), Module.getUintConstant(Base));
      // A variable whose type is not a pointer to a single query, such as an array of them, keeps
      // its pointer type through a bitcast, so that the indices of its chains still fit.
      if (Variable->getType() != QueryPointer)
        Element = SpvInstruction::insertBefore1(User, SpvStepOp::Bitcast, Variable->getType(),
                                                SpvOperand(Element));
      User->setOperand(Slot, SpvOperand(Element));
    }
    Variable->setSuperseded(true);
  }

  // Functions take the index of their query in the merged array.
  RayQueryIndexer Indexer(Module);
  for (SpvFunction *Function : Module.getFunctions()) {
    for (SpvFunctionParameter *Parameter :
         std::vector<SpvFunctionParameter *>(Function->getParameters())) {
      if (!countSpvRayQueries(spvDynCast<SpvType>(getSpvPointeeOf(Parameter))))
        continue;
      // Checked before the parameter is retyped, because the rewriting below reaches instruction
      // operands only.
      for (const SpvUse *U = Parameter->getFirstUse(); U; U = U->getNext())
        if (U->getRole() != SpvUseRole::Instruction)
          return failSpvStep(Module, "A ray-query parameter of function " + Function->getName() +
                                         " is used other than by an instruction.");
      // Saved before the retyping, since the bitcasts below must restore the pointer type that the
      // body's instructions expect.
      SpvObject *OldType = Parameter->getType();
      uint32_t Position = Parameter->getPosition();
      Function->setParameterType(Position, Uint);
      // Operand 0 of a call is the callee, so the argument for parameter Position is operand
      // Position + 1.
      for (auto &[Call, Slot] : collectOperandUsers(*Function)) {
        if (Call->getOpcode() != SpvStepOp::FunctionCall || Slot != 0 ||
            Position + 1 >= Call->getOperandCount())
          continue;
        RayQueryIndex Index = Indexer.rayQueryIndexOf(Call->getOperand(Position + 1).getObject());
        if (Indexer.failed())
          return false;
        // A base of 2 and a constant index of 1 pass the constant 3; a run-time part i makes that
        // i + 3, and i is passed alone when the constant is 0.
        SpvObject *Argument = Module.getUintConstant(Index.Constant);
        if (Index.Dynamic && Index.Constant)
          Argument = SpvInstruction::insertBefore2(Call, OpIAddForRayQuery, Uint,
                                                   SpvOperand(Index.Dynamic), Argument);
        else if (Index.Dynamic)
          Argument = Index.Dynamic;
        Call->setOperand(Position + 1, SpvOperand(Argument));
      }
      // In the body the parameter is now a number, so a user other than a call gets the element's
      // address built just before it.
      for (auto &[User, Slot] : collectOperandUsers(*Parameter)) {
        if (User->getOpcode() == SpvStepOp::FunctionCall)
          continue; // the index passes on unchanged
        SpvObject *Element = SpvInstruction::insertBefore2(
            User, SpvStepOp::AccessChain, QueryPointer, SpvOperand(Aliased), Parameter);
        if (OldType != QueryPointer)
          Element =
              SpvInstruction::insertBefore1(User, SpvStepOp::Bitcast, OldType, SpvOperand(Element));
        User->setOperand(Slot, SpvOperand(Element));
      }
    }
  }
  return true;
}

} // namespace pxc
