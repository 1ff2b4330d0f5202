// The builders of new instructions: each creates an instruction of the
// anchor's module with a fresh id and places it before or after the anchor
// or at the end of a block. An anchor in no block has no place for it: the
// builder reports that and builds nothing.

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"

namespace pxc {
namespace {

enum : uint32_t {
  OpFunctionCall = 57,
  OpCompositeExtract = 81,
  OpCompositeInsert = 82,
  OpSelect = 169,
  OpINotEqual = 171,
};

enum class Place { Before, After, End };

// Returns false in every case, so that hasPlace can end its condition with it. Without a module or
// compile context to report to, as with a null anchor, the failure is silent.
bool reportNoPlace(const SpvObject *Anchor) {
  const SpvModule *M = Anchor ? Anchor->getModule() : nullptr;
  if (const SpvCompileContext *Context = M ? M->getCompileContext() : nullptr)
    Context->fail("internal error: a new instruction was to be placed beside one in no block");
  return false;
}

// The module is needed to create the instruction and the block to place it, so both are checked up
// front.
bool hasPlace(const SpvInstruction *Anchor) {
  return (Anchor && Anchor->getModule() && Anchor->getBlock()) || reportNoPlace(Anchor);
}

// A block has to belong to a function as well as a module before anything is appended to it.
bool hasPlace(const SpvBlock *Block) {
  return (Block && Block->getModule() && Block->getFunction()) || reportNoPlace(Block);
}

// Repeated insertions after the same anchor end up in reverse order: placing A and then B after X
// gives X, B, A. To keep the order, pass the instruction just built as the next anchor.
SpvInstruction *place(Place Where, SpvInstruction *Anchor, SpvInstruction *Inst) {
  return Where == Place::Before ? SpvInstruction::insertBefore(Anchor, Inst)
                                : SpvInstruction::insertAfter(Anchor, Inst);
}

// The place is checked before the instruction is created, so a failure leaves no stray instruction
// behind. Operands only borrows the caller's braced list, which lives until the call returns.
SpvInstruction *build(Place Where, SpvInstruction *Anchor, uint32_t Opcode, SpvObject *ResultType,
                      llvm::ArrayRef<SpvOperand> Operands) {
  if (!hasPlace(Anchor))
    return nullptr;
  return place(Where, Anchor, Anchor->getModule()->createInstruction(Opcode, ResultType, Operands));
}

// The counterpart for the end of a block. The caller sees to it that the block has no terminator
// yet, as nothing here checks that.
SpvInstruction *build(SpvBlock *Block, uint32_t Opcode, SpvObject *ResultType,
                      llvm::ArrayRef<SpvOperand> Operands) {
  if (!hasPlace(Block))
    return nullptr;
  return Block->append(Block->getModule()->createInstruction(Opcode, ResultType, Operands));
}

} // namespace

SpvInstruction *SpvInstruction::insertBefore2(SpvInstruction *Anchor, uint32_t Opcode,
                                              SpvObject *ResultType, const SpvOperand &Operand,
                                              SpvObject *Second) {
  return build(Place::Before, Anchor, Opcode, ResultType, {Operand, SpvOperand(Second)});
}

SpvInstruction *SpvInstruction::insertBefore3(SpvInstruction *Anchor, uint32_t Opcode,
                                              SpvObject *ResultType, const SpvOperand &Operand,
                                              SpvObject *Second, SpvObject *Third) {
  return build(Place::Before, Anchor, Opcode, ResultType,
               {Operand, SpvOperand(Second), SpvOperand(Third)});
}

// OpCompositeExtract takes its index as a literal number, not as the id of a constant: component 2
// gives the operands {Composite, literal 2}. One index reaches one level deep.
SpvInstruction *SpvInstruction::insertExtractBefore(SpvInstruction *Anchor, SpvObject *ResultType,
                                                    const SpvOperand &Composite, uint32_t Index) {
  return build(Place::Before, Anchor, OpCompositeExtract, ResultType,
               {Composite, SpvOperand::literal(Index)});
}

// Takes the index as a ready operand and passes it on unchanged, so the caller must supply a
// literal for OpCompositeExtract.
SpvInstruction *SpvInstruction::insertExtractBefore2(SpvInstruction *Anchor, SpvObject *ResultType,
                                                     const SpvOperand &Composite,
                                                     const SpvOperand &Index) {
  return build(Place::Before, Anchor, OpCompositeExtract, ResultType, {Composite, Index});
}

// The object comes before the composite, as the opcode demands. The result is the whole composite
// with one member replaced, so ResultType is the composite's type, not the member's.
SpvInstruction *SpvInstruction::insertInsertBefore(SpvInstruction *Anchor, SpvObject *ResultType,
                                                   const SpvOperand &Object, SpvObject *Composite,
                                                   uint32_t Index) {
  return build(Place::Before, Anchor, OpCompositeInsert, ResultType,
               {Object, SpvOperand(Composite), SpvOperand::literal(Index)});
}

// Builds four operands in every case, the callee and three arguments, so it suits only functions
// with three parameters.
SpvInstruction *SpvInstruction::insertCallBefore(SpvInstruction *Anchor, SpvObject *ResultType,
                                                 const SpvOperand &Function, SpvObject *First,
                                                 SpvObject *Second, SpvObject *Third) {
  return build(Place::Before, Anchor, OpFunctionCall, ResultType,
               {Function, SpvOperand(First), SpvOperand(Second), SpvOperand(Third)});
}

// A store yields no value, hence the null result type.
SpvInstruction *SpvInstruction::insertStoreBefore(SpvInstruction *Anchor, const SpvOperand &Pointer,
                                                  SpvObject *Object) {
  return build(Place::Before, Anchor, SpvOpStore, nullptr, {Pointer, SpvOperand(Object)});
}

// OpINotEqual compares integers; ResultType must be the boolean type, or a boolean vector for
// vector operands.
SpvInstruction *SpvInstruction::insertNotEqualAfter(SpvInstruction *Anchor, SpvObject *ResultType,
                                                    const SpvOperand &Operand, SpvObject *Second) {
  return build(Place::After, Anchor, OpINotEqual, ResultType, {Operand, SpvOperand(Second)});
}

// When Condition is itself built after the same anchor, pass that comparison as Anchor here. With
// the original anchor the select would land in front of the condition it reads.
SpvInstruction *SpvInstruction::insertSelectAfter(SpvInstruction *Anchor, SpvObject *ResultType,
                                                  const SpvOperand &Condition, SpvObject *IfTrue,
                                                  SpvObject *IfFalse) {
  return build(Place::After, Anchor, OpSelect, ResultType,
               {Condition, SpvOperand(IfTrue), SpvOperand(IfFalse)});
}

SpvInstruction *SpvInstruction::insertExtractAfter(SpvInstruction *Anchor, SpvObject *ResultType,
                                                   const SpvOperand &Composite, uint32_t Index) {
  return build(Place::After, Anchor, OpCompositeExtract, ResultType,
               {Composite, SpvOperand::literal(Index)});
}

// Same operand order as insertInsertBefore. In a chain of inserts, each takes the previous result
// as Composite and should also have it as Anchor, so that it follows the value it reads.
SpvInstruction *SpvInstruction::insertInsertAfter(SpvInstruction *Anchor, SpvObject *ResultType,
                                                  const SpvOperand &Object, SpvObject *Composite,
                                                  uint32_t Index) {
  return build(Place::After, Anchor, OpCompositeInsert, ResultType,
               {Object, SpvOperand(Composite), SpvOperand::literal(Index)});
}

// Checks the anchor through build and returns null on failure, whereas insertBefore1 expects a
// valid anchor.
SpvInstruction *SpvInstruction::insertAfter1(SpvInstruction *Anchor, uint32_t Opcode,
                                             SpvObject *ResultType, const SpvOperand &Operand) {
  return build(Place::After, Anchor, Opcode, ResultType, {Operand});
}

SpvInstruction *SpvBlock::append2(uint32_t Opcode, SpvObject *ResultType, const SpvOperand &Operand,
                                  SpvObject *Second) {
  return build(this, Opcode, ResultType, {Operand, SpvOperand(Second)});
}

// The operands are the condition, the target when true and the target when false. This ends the
// block, so it has to be the last instruction appended.
SpvInstruction *SpvBlock::appendBranchConditional(const SpvOperand &Condition, SpvBlock *IfTrue,
                                                  SpvBlock *IfFalse) {
  return build(this, SpvOpBranchConditional, nullptr,
               {Condition, SpvOperand(IfTrue), SpvOperand(IfFalse)});
}

SpvInstruction *SpvBlock::appendStore(const SpvOperand &Pointer, SpvObject *Object) {
  return build(this, SpvOpStore, nullptr, {Pointer, SpvOperand(Object)});
}

// Ends the block with a return. A null or void type gives a plain OpReturn; for any other type an
// OpUndef of that type is appended first and returned, so two instructions are added.
SpvInstruction *SpvBlock::appendReturn(SpvObject *ReturnType) {
  enum : uint32_t { OpUndef = 1 };
  if (!ReturnType || ReturnType->getKind() == SpvObjectKind::TypeVoid)
    return build(this, SpvOpReturn, nullptr, {});
  SpvInstruction *Value = build(this, OpUndef, ReturnType, {});
  // A null Value means the block had no place and that was already handled, so the second build is
  // skipped and the failure is not reported twice.
  return Value ? build(this, SpvOpReturnValue, nullptr, {SpvOperand(Value)}) : nullptr;
}

// Derives the callee's function type from the return type and the arguments' own types, then
// creates the function and a call to it. The module comes from ReturnType, so a null type or one
// outside a module gives null, without a report. The call is not placed in a block here; the two
// functions below do that.
SpvInstruction *createFunctionCall(llvm::StringRef Name, SpvType *ReturnType,
                                   llvm::ArrayRef<SpvObject *> Arguments, uint32_t Control) {
  SpvModule *M = ReturnType ? ReturnType->getModule() : nullptr;
  if (!M)
    return nullptr;
  std::vector<SpvObject *> ParameterTypes;
  // A null argument still adds an entry, a null type, so parameter types keep the same positions
  // as the arguments.
  for (SpvObject *Argument : Arguments)
    ParameterTypes.push_back(Argument ? Argument->getType() : nullptr);
  SpvType *FunctionType = SpvType::getFunctionType(ReturnType, ParameterTypes);
  SpvFunction *Function = SpvFunction::create(Name, FunctionType, Control, true);
  // OpFunctionCall names the callee first; argument 0 therefore becomes operand 1.
  std::vector<SpvOperand> Operands{SpvOperand(Function)};
  for (SpvObject *Argument : Arguments)
    Operands.push_back(SpvOperand(Argument));
  return M->createInstruction(OpFunctionCall, ReturnType, Operands);
}

SpvInstruction *insertFunctionCallBefore(SpvInstruction *Anchor, llvm::StringRef Name,
                                         SpvType *ReturnType, llvm::ArrayRef<SpvObject *> Arguments,
                                         uint32_t Control) {
  // Checked before createFunctionCall, which would otherwise create a function as well as a call
  // that has nowhere to go.
  if (!hasPlace(Anchor))
    return nullptr;
  SpvInstruction *Call = createFunctionCall(Name, ReturnType, Arguments, Control);
  return Call ? SpvInstruction::insertBefore(Anchor, Call) : nullptr;
}

SpvInstruction *appendFunctionCall(SpvBlock *Block, llvm::StringRef Name, SpvType *ReturnType,
                                   llvm::ArrayRef<SpvObject *> Arguments, uint32_t Control) {
  if (!hasPlace(Block))
    return nullptr;
  SpvInstruction *Call = createFunctionCall(Name, ReturnType, Arguments, Control);
  // Call is null when ReturnType is null or has no module; the block then stays unchanged and the
  // caller gets null.
  return Call ? Block->append(Call) : nullptr;
}

} // namespace pxc
