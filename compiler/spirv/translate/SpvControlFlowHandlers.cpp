//===- SpvControlFlowHandlers.cpp - Control flow and calls ----------------===//
#include "spirv/translate/SpvControlFlowHandlers.h"

#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvImageHandlers.h"
#include "spirv/translate/SpvOpcodeBuiltins.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"

#include "target/Transforms/PrecisionInfo.h"
#include "target/ZYTPipelineFeatures.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/MDBuilder.h"

#include <algorithm>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Translates SPIR-V branches, switches, phis, calls and helper-invocation operations into LLVM
// instructions. Handlers fetch their operands as LLVM values or blocks, stop with null when one is
// missing, and emit at the translator's builder. Branches share the translator's block map and
// loop cache, through which a latch gets the metadata node of its loop. Phis are only created here
// and queued, since their incoming values may not exist yet. Calls prepare handle arguments, match
// the callee's parameter types and finally receive aliasing metadata.
constexpr uint32_t LoopControlUnroll = 0x1;
constexpr uint32_t LoopControlDontUnroll = 0x2;
constexpr uint32_t LoopControlPartialCount = 0x100;
// The loop controls with one literal parameter each, in bit order.
constexpr uint32_t LoopControlParameterBits[] = {0x8, 0x10, 0x20, 0x40, 0x80};
// Attribute set for the discard that is followed by a return; DiscardSet is for the demotion,
// after which the block continues.
constexpr unsigned DiscardNoReturnSet = 9;
constexpr unsigned DiscardSet = 1;

// The block in operand Slot of Inst, or null.
SpvBlock *getBlockOperand(const SpvInstruction *Inst, uint32_t Slot) {
  return spvDynCast<SpvBlock>(getOperandObject(Inst, Slot));
}

// The value a handle argument passes: the handle itself, loaded from its
// variable; a handle array is passed through a local copy when handles are
// pointers in arrays.
Value *prepareArgument(SpvToLlvmTranslator &T, SpvObject *Object, Value *V) {
  // Strips pointers and arrays until the underlying type is reached, so a handle is recognised
  // however deeply it is wrapped.
  Type *Base = V->getType();
  while (Base->isPointerTy() || Base->isArrayTy())
    Base = Base->isPointerTy() ? Base->getPointerElementType() : Base->getArrayElementType();
  auto *Struct = dyn_cast<StructType>(Base);
  // Handles are recognised by the name prefix of their struct type alone. Renaming those types
  // elsewhere would make their arguments pass through here unchanged.
  const bool Handle =
      Struct && Struct->hasName() &&
      (Struct->getName().startswith("sampler") || Struct->getName().startswith("image_") ||
       Struct->getName().startswith("sampledImage_"));
  if (!Handle)
    return V;
  // A global or an alloca is the address of the handle, so the handle is loaded. Other values are
  // passed on as they are.
  if (isa<GlobalVariable>(V) || isa<AllocaInst>(V))
    if (auto *Variable = spvDynCast<SpvVariable>(Object))
      V = T.loadHandle(Variable);
  if (!V)
    return nullptr;
  SpvCompileContext *Context = T.getSpvModule().getCompileContext();
  if (Context && Context->useHandlePointerArrays() && V->getType()->isArrayTy()) {
    SpvIRBuilder &B = T.getBuilder();
    Function *F = B.GetInsertBlock()->getParent();
    AllocaInst *Copy;
    {
      IRBuilderBase::InsertPointGuard Guard(B);
      // The alloca goes into the entry block, where LLVM treats it as a fixed stack slot; at a
      // call inside a loop it would take new stack on each pass. The guard then restores the
      // insertion point, so the store is emitted at the call.
      B.SetInsertPoint(&F->getEntryBlock(), F->getEntryBlock().getFirstInsertionPt());
      Copy = B.CreateAlloca(V->getType());
    }
    T.storeWithAccess(V, Copy);
    return Copy;
  }
  return V;
}

} // namespace

// --- Translator members of the branch and call handlers -------------------

BasicBlock *SpvToLlvmTranslator::getBranchTarget(SpvInstruction *Inst, uint32_t Slot) {
  SpvBlock *Block = getBlockOperand(Inst, Slot);
  if (!Block)
    return fail("Internal error: the SPIR-V translator met a branch without its target.");
  if (auto It = Values.find(Block); It != Values.end()) {
    // A target that already has an entry turns on the loop optimisation flag. The test sees only
    // that the entry exists, so the flag does not prove that the branch goes backwards.
    PipelineFlags |= PipelineFeature::OptimiseLoops;
    return cast_or_null<BasicBlock>(It->second);
  }
  return getOrCreateBlock(Block);
}

// The result is the OpLoopMerge that stands for the loop, or null for a block outside loops.
SpvInstruction *SpvToLlvmTranslator::getLoopOf(SpvBlock *Block) const {
  auto It = LoopMembership.find(Block);
  return It == LoopMembership.end() ? nullptr : It->second;
}

// Gives the metadata node with a loop's unroll hints. It is cached by merge instruction, so
// several branches back to one header carry the same node, as LLVM expects of one loop.
MDNode *SpvToLlvmTranslator::getLoopNode(SpvInstruction *LoopMerge) {
  MDNode *&Node = LoopCache[LoopMerge];
  if (Node)
    return Node;
  const uint32_t Control =
      LoopMerge->getOperandCount() > 2 ? LoopMerge->getOperand(2).getLiteral() : 0;
  // Slot 0 is held for the node's reference to itself, which is filled in once the node exists.
  std::vector<Metadata *> Operands{nullptr};
  auto hint = [&](StringRef Name) {
    Operands.push_back(MDNode::get(Ctx, MDString::get(Ctx, Name)));
  };
  if (Control & LoopControlUnroll)
    hint(Control & LoopControlDontUnroll ? "llvm.loop.unroll.disable" : "llvm.loop.unroll.enable");
  else if (Control & LoopControlDontUnroll)
    hint("llvm.loop.unroll.disable");
  if (Control & LoopControlPartialCount) {
    // The loop control's literals follow it from operand 3 on, in the order of their bits. Each
    // parameter bit that is set moves the partial count one slot further: control 0x110 has one
    // such bit, so the count is in operand 4.
    uint32_t Slot = 3;
    for (uint32_t Bit : LoopControlParameterBits)
      Slot += (Control & Bit) ? 1 : 0;
    const uint32_t Count =
        Slot < LoopMerge->getOperandCount() ? LoopMerge->getOperand(Slot).getLiteral() : 0;
    // A count of 0, or one whose operand is absent, adds no hint.
    if (Count)
      Operands.push_back(MDNode::get(
          Ctx, {MDString::get(Ctx, "llvm.loop.unroll.count"),
                ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Ctx), Count))}));
  }
  // LLVM identifies a loop by a distinct node whose first operand is the node itself. Without
  // that, two loops with equal hints would share one uniqued node.
  Node = MDNode::getDistinct(Ctx, Operands);
  Node->replaceOperandWith(0, Node);
  return Node;
}

// Tells LLVM which buffers a call does not touch. With scopes A, B and C and a callee that reaches
// only B, the call is marked noalias for A and C.
void SpvToLlvmTranslator::annotateCallAliasing(CallInst *Call, SpvObject *Callee) {
  auto It = RootSets.find(Callee);
  // If the callee's roots are not recorded or not fully known, nothing can be ruled out and the
  // call stays unmarked.
  if (It == RootSets.end() || It->second.Unknown)
    return;
  std::vector<Metadata *> Own;
  for (SpvObject *Root : It->second.Variables)
    if (auto Scope = BufferScopes.find(Root); Scope != BufferScopes.end())
      Own.push_back(Scope->second);
  std::vector<Metadata *> Others;
  for (Metadata *Scope : AllScopes)
    if (std::find(Own.begin(), Own.end(), Scope) == Own.end())
      Others.push_back(Scope);
  if (!Others.empty())
    Call->setMetadata(LLVMContext::MD_noalias, getScopeList(Others));
}

// --- Handlers ----------------------------------------------------------------

Value *translatePhiInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!Result)
    return nullptr;
  PHINode *Phi = T.getBuilder().CreatePHI(Result, Inst->getOperandCount() / 2);
  T.addPendingPhi(Inst, Phi);
  return Phi;
}

namespace {

// The OpLoopMerge that makes Block a loop header, or null.
SpvInstruction *getHeaderLoopMerge(SpvBlock *Block) {
  // SPIR-V places OpLoopMerge directly before the terminator of the header, so only that one
  // position has to be checked.
  SpvInstruction *Terminator = Block ? Block->getLastInstruction() : nullptr;
  SpvInstruction *Merge = Terminator ? Terminator->getPrevious() : nullptr;
  return Merge && Merge->getOpcode() == spvtr::OpLoopMerge ? Merge : nullptr;
}

// LLVM reads a loop's hints from the branch of its latch: the branch from
// inside the loop back to its header gets the loop's node. A branch into
// the header from outside (the loop's entry) gets none.
void attachLatchLoopNode(SpvToLlvmTranslator &T, SpvInstruction *Inst, BranchInst *Branch) {
  // Labels start at operand 1 for a conditional branch, after the condition, and at operand 0
  // otherwise. A conditional branch thus tests slots 1 and 2.
  for (unsigned Slot = Branch->isConditional() ? 1 : 0, End = Slot + Branch->getNumSuccessors();
       Slot < End; ++Slot) {
    SpvInstruction *Loop = getHeaderLoopMerge(getBlockOperand(Inst, Slot));
    if (!Loop)
      continue;
    // Walk out from the branch's innermost loop; loops nest no deeper than
    // the function has blocks.
    SpvInstruction *Around = T.getLoopOf(Inst->getBlock());
    // Operand 0 of the merge instruction is the merge block, which lies outside its loop; the loop
    // of that block is the next one out. The depth limit ends the walk even if the membership data
    // were circular.
    for (size_t Depth = 0; Around && Around != Loop && Depth < 4096; ++Depth)
      Around = T.getLoopOf(getBlockOperand(Around, 0));
    if (Around == Loop) {
      Branch->setMetadata(LLVMContext::MD_loop, T.getLoopNode(Loop));
      return;
    }
  }
}

} // namespace

// Operand 0 is the target. The loop node can be attached only after the branch exists.
Value *translateBranchInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  BasicBlock *Target = T.getBranchTarget(Inst, 0);
  if (!Target)
    return nullptr;
  BranchInst *Branch = T.getBuilder().CreateBr(Target);
  attachLatchLoopNode(T, Inst, Branch);
  return Branch;
}

Value *translateBranchConditionalInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Condition = getOperandValue(T, Inst, 0);
  if (!Condition)
    return nullptr;
  // The condition may have the stored form of a boolean, while a conditional branch needs an i1.
  Value *Flag = T.toBool(Condition);
  if (!Flag)
    return nullptr;
  BasicBlock *IfTrue = T.getBranchTarget(Inst, 1);
  BasicBlock *IfFalse = T.getBranchTarget(Inst, 2);
  if (!IfTrue || !IfFalse)
    return nullptr;
  BranchInst *Branch = T.getBuilder().CreateCondBr(Flag, IfTrue, IfFalse);
  // Five operands mean condition, two labels and two weights. The weights keep the order of the
  // labels, true first.
  if (Inst->getOperandCount() == 5) {
    MDBuilder MDB(T.getContext());
    Branch->setMetadata(LLVMContext::MD_prof,
                        MDB.createBranchWeights(Inst->getOperand(3).getLiteral(),
                                                Inst->getOperand(4).getLiteral()));
  }
  attachLatchLoopNode(T, Inst, Branch);
  return Branch;
}

// Operands are the selector, the default label, and then the cases, whose length depends on the
// selector's width.
Value *translateSwitchInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Selector = getOperandValue(T, Inst, 0);
  SpvBlock *DefaultBlock = getBlockOperand(Inst, 1);
  BasicBlock *Default = DefaultBlock ? T.getOrCreateBlock(DefaultBlock) : nullptr;
  // The message is given only if the selector is there and nothing has failed before, so an
  // earlier error is not followed by a misleading one.
  if (!Selector || !Default)
    return Selector && !T.hasFailed()
               ? T.fail("Internal error: the SPIR-V translator met OpSwitch without its default.")
               : nullptr;
  auto *SelectorType = dyn_cast<IntegerType>(Selector->getType());
  if (!SelectorType)
    return T.fail("Internal error: the SPIR-V translator met OpSwitch on a value that is not an "
                  "integer.");
  // A literal takes one word for a selector of up to 32 bits and two for wider ones, so a case
  // with its label is two or three operands long.
  const uint32_t Words = std::min(2u, (SelectorType->getBitWidth() + 31) / 32);
  const uint32_t Count = Inst->getOperandCount();
  // The case count is only a reservation. For 64-bit selectors it is too high, which does no harm.
  SwitchInst *Switch = T.getBuilder().CreateSwitch(Selector, Default, (Count - 2) / 2);
  for (uint32_t Slot = 2; Slot < Count;) {
    // A case is its literal's words, low word first, then its label.
    uint64_t Literal = 0;
    for (uint32_t Word = 0; Word < Words && Slot < Count; ++Word, ++Slot) {
      const SpvOperand &Operand = Inst->getOperand(Slot);
      if (const SpvWideLiteral *Wide = Operand.getWide()) {
        // The reader may have kept the words together.
        Literal = uint64_t(Wide->Low) | uint64_t(Wide->High) << 32;
        ++Slot;
        break;
      }
      // The first word fills the low half: words 1 and 2 give 0x200000001.
      Literal |= uint64_t(Operand.getLiteral()) << (32 * Word);
    }
    // The literal has used up the operands, so no label is left to read.
    if (Slot >= Count)
      return T.fail("Internal error: the SPIR-V translator met an OpSwitch case without its "
                    "label.");
    // Stepping past the label leaves Slot at the first literal word of the next case.
    BasicBlock *Target = T.getBranchTarget(Inst, Slot++);
    if (!Target)
      return nullptr;
    Switch->addCase(cast<ConstantInt>(ConstantInt::get(SelectorType, Literal)), Target);
  }
  return Switch;
}

// Calls the discard built-in and then returns, because the call is no terminator and an LLVM block
// must end with one. A function with a result returns undef.
Value *translateKillInstruction(SpvToLlvmTranslator &T, SpvInstruction *) {
  SpvIRBuilder &B = T.getBuilder();
  CallInst *Discard = T.callBuiltin("VEM::Discard", {}, {}, B.getVoidTy(), DiscardNoReturnSet,
                                    /*Mangle=*/true, /*Relaxed=*/false);
  if (!Discard)
    return nullptr;
  Discard->setTailCall();
  Function *F = B.GetInsertBlock()->getParent();
  Type *Return = F->getReturnType();
  return Return->isVoidTy() ? B.CreateRetVoid() : B.CreateRet(UndefValue::get(Return));
}

Value *translateUnreachableInstruction(SpvToLlvmTranslator &T, SpvInstruction *) {
  return T.getBuilder().CreateUnreachable();
}

// Operand 0 is the callee and the rest are arguments. Two kinds of callee never become a call of
// the function: the image-size intrinsic, sorted out by name, and the opaque store, sorted out by
// its linkage name.
Value *translateFunctionCallInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  auto *Callee = spvDynCast<SpvFunction>(getOperandObject(Inst, 0));
  if (!Callee)
    return T.fail("Internal error: the SPIR-V translator met a call without its function.");
  // The image-size intrinsic is a built-in call, not a call of the function.
  if (Callee->getName() == "VEM::SpvSampleDim")
    return emitSampleDimCall(T, Inst);
  Function *Function = T.getFunction(Callee);
  if (!Function)
    return nullptr;
  std::vector<Value *> Arguments;
  for (uint32_t Slot = 1; Slot < Inst->getOperandCount(); ++Slot) {
    Value *V = getOperandValue(T, Inst, Slot);
    if (!V)
      return nullptr;
    Arguments.push_back(V);
  }
  SpvIRBuilder &B = T.getBuilder();
  if (const SpvOperandList *Linkage =
          Callee->getDecorations().findOperands(spvtr::DecorationLinkageAttributes))
    if (!Linkage->empty() && Linkage->front().getString() == "opaque_store") {
      if (Arguments.size() < 2 || !Arguments[0]->getType()->isPointerTy())
        return T.fail("Internal error: the SPIR-V translator met an opaque store without its "
                      "pointer and value.");
      // The pointer is cast to point at the type of the value and keeps its address space, so the
      // store writes the value unconverted.
      Value *Address = B.CreatePointerCast(
          Arguments[0],
          Arguments[1]->getType()->getPointerTo(Arguments[0]->getType()->getPointerAddressSpace()));
      return T.storeWithAccess(Arguments[1], Address);
    }
  T.addPipelineFlags(PipelineFeature::LowerBuiltins);
  for (uint32_t I = 0; I < Arguments.size(); ++I) {
    // Operand I + 1 belongs to argument I, since operand 0 is the callee. Preparation can turn an
    // array into a pointer, so the pointer test has to come after it.
    Arguments[I] = prepareArgument(T, getOperandObject(Inst, I + 1), Arguments[I]);
    if (!Arguments[I])
      return nullptr;
    if (Arguments[I]->getType()->isPointerTy())
      T.addPipelineFlags(PipelineFeature::PromoteArguments);
  }
  FunctionType *Type = Function->getFunctionType();
  // Must come before the loop below, which looks up a parameter type for each argument.
  if (Type->getNumParams() != Arguments.size())
    return T.fail("Internal error: the SPIR-V translator met a call with " +
                  Twine(Arguments.size()) + " arguments of a function with " +
                  Twine(Type->getNumParams()) + ".");
  // Arguments whose type differs from the parameter are reinterpreted with a bit or pointer cast;
  // their numeric value is not converted.
  for (uint32_t I = 0; I < Arguments.size(); ++I)
    if (Arguments[I]->getType() != Type->getParamType(I))
      Arguments[I] = B.CreateBitOrPointerCast(Arguments[I], Type->getParamType(I));
  T.noteReservedTemporaries(Function);
  CallInst *Call = B.CreateCall(Type, Function, Arguments);
  const StringRef Name = Function->getName();
  if (Call->getType()->isFPOrFPVectorTy() &&
      (Name.contains("VEM::MOVVI") || Name.contains("VEM::GETICP") ||
       Name.contains("VEM::GETOCP"))) {
    PrecisionInfo Precision = getPrecisionInfo(Call);
    // The no-NaNs flag is masked out, because with it LLVM would treat a NaN result of these calls
    // as poison.
    PrecisionInserter::applyPrecision(Precision.fastMathFlags & ~spvtr::FmNoNaNs,
                                      Precision.mediumPrecision, Call);
  }
  // argmemonly describes the call, not its result: LLVM takes it only at
  // the function position.
  if (StringRef(Callee->getName()).startswith("VEM::GetSSBOBaseAddress"))
    Call->addFnAttr(Attribute::ArgMemOnly);
  T.annotateCallAliasing(Call, Callee);
  return Call;
}

// Passes all operands, in order, to the built-in that belongs to the opcode. It fits only
// instructions whose operands are all values; an instruction without a result type calls a
// built-in that returns void.
Value *translateViaBuiltinInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  std::vector<Value *> Arguments;
  for (uint32_t Slot = 0; Slot < Inst->getOperandCount(); ++Slot) {
    Value *V = getOperandValue(T, Inst, Slot);
    if (!V)
      return nullptr;
    Arguments.push_back(V);
  }
  SpvType *ResultType = getSpvValueType(Inst);
  Type *Result = ResultType ? T.translateType(ResultType) : T.getBuilder().getVoidTy();
  if (!Result)
    return nullptr;
  return emitOpcodeBuiltinCall(T, Inst->getOpcode(), *Inst, Arguments, Result);
}

// Marks the invocation as a helper and lets it go on: unlike the kill handler it emits no return,
// so the instructions that follow in the block still run.
Value *translateDemoteToHelperInstruction(SpvToLlvmTranslator &T, SpvInstruction *) {
  SpvVariable *Helper = T.findBuiltInVariable(spvtr::BuiltInHelperInvocation);
  if (!Helper)
    return T.fail("Internal error: the SPIR-V translator met a demotion without the "
                  "HelperInvocation variable.");
  Value *Address = T.getValue(Helper);
  Type *Stored = Helper ? T.translateType(Helper->getDataType()) : nullptr;
  if (!Address || !Stored)
    return nullptr;
  // Updating the variable makes a later translateIsHelperInvocationInstruction load see the
  // demotion, not the value from the start of the entry point.
  T.storeWithAccess(ConstantInt::get(Stored, 1), Address);
  T.callBuiltin("VEM::Discard", {}, {}, T.getBuilder().getVoidTy(), DiscardSet,
                /*Mangle=*/true, /*Relaxed=*/false);
  // The instruction has no result, so null here does not signal a failure.
  return nullptr;
}

// Reads the variable at the point of the query, which takes earlier demotions into account. The
// result has the variable's stored type, not i1.
Value *translateIsHelperInvocationInstruction(SpvToLlvmTranslator &T, SpvInstruction *) {
  SpvVariable *Helper = T.findBuiltInVariable(spvtr::BuiltInHelperInvocation);
  if (!Helper)
    return T.fail("Internal error: the SPIR-V translator met a helper query without the "
                  "HelperInvocation variable.");
  Value *Address = T.getValue(Helper);
  Type *Stored = T.translateType(Helper->getDataType());
  return Address && Stored ? T.loadWithAccess(Stored, Address) : nullptr;
}

Value *translateAssumeTrueInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Condition = getOperandValue(T, Inst, 0);
  Value *Flag = Condition ? T.toBool(Condition) : nullptr;
  // llvm.assume accepts only an i1, hence the conversion of the condition before it.
  return Flag ? T.callIntrinsic(Intrinsic::assume, {}, {Flag}) : nullptr;
}

// Returns the value with a hint about what it probably is. Users must take the returned value,
// since llvm.expect attaches the hint to its result and not to its operand.
Value *translateExpectInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 0);
  Value *Expected = getOperandValue(T, Inst, 1);
  if (!V || !Expected)
    return nullptr;
  auto *Vector = dyn_cast<FixedVectorType>(V->getType());
  if (!Vector)
    return T.callIntrinsic(Intrinsic::expect, {V->getType()}, {V, Expected});
  SpvIRBuilder &B = T.getBuilder();
  // llvm.expect works on scalar integers, so a vector is taken apart, hinted lane by lane and put
  // together again. Each lane is written once, so the undefined start value does not remain.
  Value *Result = UndefValue::get(Vector);
  for (uint64_t I = 0; I < Vector->getNumElements(); ++I) {
    Value *Lane = B.CreateExtractElement(V, B.getInt64(I));
    Value *ExpectedLane = B.CreateExtractElement(Expected, B.getInt64(I));
    Value *Hinted =
        T.callIntrinsic(Intrinsic::expect, {Vector->getElementType()}, {Lane, ExpectedLane});
    Result = B.CreateInsertElement(Result, Hinted, B.getInt64(I));
  }
  return Result;
}

} // namespace pxc
