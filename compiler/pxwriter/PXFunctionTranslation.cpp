//===- PXFunctionTranslation.cpp - Translate a function's instructions ----===//
//
// Walks a function's blocks in order and turns each instruction into Polyvex
// instructions of the current list: control flow with the phi copies of
// every edge, calls, integer compares, selects, shuffles, element access,
// division by reciprocal and several casts here; the other kinds go to
// their translators.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXArithmeticTranslator.h"
#include "pxwriter/PXComputeCallTranslator.h"
#include "pxwriter/PXEnqueueCallTranslator.h"
#include "pxwriter/PXIntrinsicTranslator.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXRegisterClasses.h"
#include "pxwriter/PXSwizzles.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/CoefficientUpdateTasks.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

#include <algorithm>
#include <optional>

using namespace llvm;

namespace pxc {

namespace {

// Just the top bit of a 32-bit float is set. The FNeg case passes it to emitArithmeticOp as a
// Float32 register operand next to the value to negate.
constexpr uint32_t FloatSignBits = 0x80000000;

// Register kinds of a graphics kernel's return value.
constexpr uint32_t ReturnKindLinkage = 6;
constexpr uint32_t ReturnKindVertexOutput = 12;
// Kept when the return type is not a struct with a name, or when its name holds neither of the two
// markers that getInstList looks for.
constexpr uint32_t ReturnKindOther = 4;

// LLVM groups a block's phis at its top, so the first instruction decides. The block must not be
// empty, because begin() is dereferenced.
bool startsWithPhi(const BasicBlock *BB) { return isa<PHINode>(BB->begin()); }

// The contiguous run of one operand a mask takes, when it is one: its first
// element is stored in Start (counted within that operand).
bool isContiguousRun(ArrayRef<int> Mask, int Elements, int &Start) {
  if (Mask.empty() || Mask[0] < 0)
    return false;
  int First = Mask[0];
  for (size_t I = 0; I < Mask.size(); ++I)
    if (Mask[I] != First + int(I))
      return false;
  // With 4 elements, mask {5, 6} gives First 5 and Start 1, and 1 + 2 <= 4 accepts it as a run of
  // the second operand. Mask {3, 4} gives Start 3, and 3 + 2 > 4 rejects it because it crosses
  // from one operand into the other. Start is written in both cases, so it means something only
  // when the result is true.
  Start = First >= Elements ? First - Elements : First;
  return Start + int(Mask.size()) <= Elements;
}

// Undefined elements fit either operand, so {4, -1, 6, 7} over 4 elements is the identity of the
// second one, and a wholly undefined mask also passes. The mask's length is not checked here;
// translateShuffle compares it with Elements first.
bool isIdentityOfOneOperand(ArrayRef<int> Mask, int Elements) {
  bool FromFirst = true, FromSecond = true;
  for (size_t I = 0; I < Mask.size(); ++I) {
    if (Mask[I] < 0)
      continue;
    FromFirst &= Mask[I] == int(I);
    FromSecond &= Mask[I] == int(I) + Elements;
  }
  return FromFirst || FromSecond;
}

} // namespace

//===----------------------------------------------------------------------===//
// Lists of the kernel's functions
//===----------------------------------------------------------------------===//

PXInstList *PXFunctionWriter::findInstList(const Function *F) const { return instLists.lookup(F); }

// Returns the list of F and builds it on the first request, with its frame operand, return operand
// and opening record. These are decided once, so currentKernel has to be set before the kernel's
// own list is first asked for; otherwise a graphics entry point would get a temporary instead of
// its output registers.
PXInstList &PXFunctionWriter::getInstList(Function *F) {
  if (PXInstList *Known = instLists.lookup(F))
    return *Known;
  PXInstList &L = addKernelList(F);
  instLists[F] = &L;

  // A frame operand exists only if the current kernel uses private memory. translateDefinedCall
  // hands its value from caller to callee, which is why helpers get one as well.
  if (currentKernel && memoryInfo.getPrivateMemorySize(currentKernel) != 0 &&
      !isCoefficientUpdateTask(F))
    L.frameOperand = operands.newTempOperand(PXDT_Int32, 1);

  Type *RT = F->getReturnType();
  if (!RT->isVoidTy()) {
    uint32_t Dwords = getTypeSizeInfo().getNumDwords(RT);
    if (F == currentKernel && isGraphics()) {
      // A graphics entry point returns straight into its output registers.
      uint32_t Kind = ReturnKindOther;
      // The "_lo" test comes first, so a name that contains both markers counts as linkage.
      if (auto *ST = dyn_cast<StructType>(RT); ST && ST->hasName()) {
        if (ST->getName().contains("_lo"))
          Kind = ReturnKindLinkage;
        else if (ST->getName().contains("_vo"))
          Kind = ReturnKindVertexOutput;
      }
      // The output operand starts at register 0 and spans every dword of the return type as
      // Float32, whatever the members are. translateReturn retypes the returned value to match.
      PXOperand Proto;
      Proto.registerKind = Kind;
      Proto.dataType = PXDT_Float32;
      Proto.componentCount = Dwords;
      Proto.registerNumber = 0;
      Proto.swizzle = PXSwz_XYZW;
      L.returnOperand = operands.makeOperand(Proto);
    } else {
      // A helper leaves its result in this temporary, and each call site copies it out after the
      // call.
      L.returnOperand = operands.newTempOperand(getPXDataType(RT, true), Dwords);
    }
  }
  // This has to stay the first record of the list: translateDefinedCall reads the call target from
  // the first source of the front instruction.
  L.appendPlain(PXOp_FunctionStart, {getOperand(F)});
  return L;
}

// instLists holds plain pointers to what addKernelList returned, so it is emptied together with
// the lists and no lookup finds one from the previous translation. calledFunctions and calledSet
// also go together, since a function left in the set alone would not be queued again.
void PXFunctionWriter::resetKernelTranslation() {
  clearKernelLists();
  instLists.clear();
  calledFunctions.clear();
  calledSet.clear();
}

const PXOperand *PXFunctionWriter::getValueOperand(Value *V, bool IsSigned) {
  return getOperand(V, PXDT_None, IsSigned ? PXSign_Signed : PXSign_Unsigned);
}

void PXFunctionWriter::reportUnsupported(const Twine &Construct, const Instruction &I) const {
  // A helper's name alone does not say which kernel failed.
  const Function *F = I.getFunction();
  const Function *K = getCurrentKernel();
  std::string Where = F ? F->getName().str() : "?";
  // For a helper foo translated under kernel bar the message ends in "(in foo of kernel bar)"; for
  // the kernel itself just its own name appears.
  if (F && K && K != F)
    Where += (" of kernel " + K->getName()).str();
  reportInternalError(Construct + " is not supported (in " + Where + ")");
}

//===----------------------------------------------------------------------===//
// Blocks and dispatch
//===----------------------------------------------------------------------===//

namespace {

// The function's blocks in the order they are written. The graphics back
// end reads a shader's records only up to its first return, so there the
// returning blocks go last (in their own order): a block placed after the
// return would never reach the program. Every branch names its target, so
// the order changes no control flow; the entry block, where the code
// starts, stays first.
SmallVector<BasicBlock *, 16> blocksInWritingOrder(Function &F, bool ReturnsLast) {
  SmallVector<BasicBlock *, 16> Blocks;
  SmallVector<BasicBlock *, 2> Returning;
  for (BasicBlock &BB : F) {
    // A block without a terminator yields null here and keeps its place. With blocks entry, a
    // (returns), b and c (returns), the written order is entry, b, a, c.
    if (ReturnsLast && !BB.isEntryBlock() && isa_and_nonnull<ReturnInst>(BB.getTerminator()))
      Returning.push_back(&BB);
    else
      Blocks.push_back(&BB);
  }
  Blocks.append(Returning.begin(), Returning.end());
  return Blocks;
}

} // namespace

// Appends to the current list and selects none itself, so the list of F must be current when this
// is called.
void PXFunctionWriter::translateFunction(Function &F) {
  // The first construct that fails the compile ends the function: what
  // follows would only add errors that stem from it.
  CompileErrorChannel *Channel = CompileErrorChannel::get(getContext());
  // The count is compared rather than tested for zero, so errors already in the channel do not
  // stop this function. Without a channel the translation runs to the end.
  size_t ErrorsBefore = Channel ? Channel->errors().size() : 0;
  for (BasicBlock *Block : blocksInWritingOrder(F, isGraphics())) {
    BasicBlock &BB = *Block;
    // Branches name their target by this same block operand, which is what makes the writing order
    // free.
    list().appendPlain(PXOp_BlockStart, {getOperand(&BB)});
    for (Instruction &I : BB) {
      if (isa<PHINode>(I))
        continue; // moved on every edge into the block
      // An instruction without a debug location does not reset anything; the location set before
      // it stays in place.
      if (const DebugLoc &DL = I.getDebugLoc())
        list().setSourceLocation({DL.getLine(), DL.getScope(), DL.getInlinedAt()});
      translateInstruction(I);
      // The translators return nothing, so a failure shows only as a longer error list, and it is
      // checked after each instruction.
      if (Channel && Channel->errors().size() != ErrorsBefore)
        return;
    }
  }
}

// Each case builds its translator anew around the shared operand table and the current list, so a
// translator object carries no state from one instruction to the next. What has to last lives in
// the operands, the lists or this writer.
void PXFunctionWriter::translateInstruction(Instruction &I) {
  switch (I.getOpcode()) {
  case Instruction::Ret:
    return translateReturn(cast<ReturnInst>(I));
  case Instruction::Br:
    return translateBranch(cast<BranchInst>(I));
  case Instruction::Switch:
    return translateSwitch(cast<SwitchInst>(I));
  case Instruction::Unreachable:
    list().appendPlain(PXOp_Unreachable, {});
    return;
  case Instruction::Call:
    return translateCall(cast<CallInst>(I));
  case Instruction::PHI:
    return;
  case Instruction::ICmp:
    return PXArithmeticTranslator(*this, operands, list()).translateICmp(cast<ICmpInst>(I));
  case Instruction::FCmp:
    return PXArithmeticTranslator(*this, operands, list()).translateFCmp(cast<FCmpInst>(I));
  case Instruction::Select:
    return translateSelect(cast<SelectInst>(I));
  case Instruction::ShuffleVector:
    return translateShuffle(cast<ShuffleVectorInst>(I));
  case Instruction::ExtractElement:
  case Instruction::InsertElement:
  case Instruction::ExtractValue:
  case Instruction::InsertValue:
    return translateElementAccess(I);
  case Instruction::FNeg:
    return PXArithmeticTranslator(*this, operands, list())
        .emitArithmeticOp(I, operands.getRegisterOperand(FloatSignBits, PXDT_Float32),
                          getOperand(I.getOperand(0)));
  case Instruction::Alloca:
    return PXMemoryTranslator(*this, operands, list()).translateAlloca(cast<AllocaInst>(&I));
  case Instruction::Load:
    return PXMemoryTranslator(*this, operands, list()).translateLoad(cast<LoadInst>(&I));
  case Instruction::Store:
    return PXMemoryTranslator(*this, operands, list()).translateStore(cast<StoreInst>(&I));
  case Instruction::GetElementPtr:
    return PXMemoryTranslator(*this, operands, list()).translateGEP(cast<GetElementPtrInst>(&I));
  case Instruction::AtomicCmpXchg:
    return PXMemoryTranslator(*this, operands, list())
        .translateCmpXchg(cast<AtomicCmpXchgInst>(&I));
  case Instruction::AtomicRMW:
    return PXMemoryTranslator(*this, operands, list()).translateAtomicRMW(cast<AtomicRMWInst>(&I));
  case Instruction::Trunc:
    return translateTrunc(cast<TruncInst>(I));
  case Instruction::FPExt:
    return translateFPExt(cast<FPExtInst>(I));
  case Instruction::FPTrunc:
    return translateFPTrunc(I);
  case Instruction::IntToPtr:
    return translateIntToPtr(cast<IntToPtrInst>(I));
  case Instruction::BitCast:
    return translateBitCast(cast<BitCastInst>(I));
  case Instruction::ZExt:
  case Instruction::SExt:
    return PXArithmeticTranslator(*this, operands, list()).translateIntExtension(cast<CastInst>(I));
  case Instruction::FPToUI:
  case Instruction::FPToSI:
    return PXArithmeticTranslator(*this, operands, list()).translateFPToInt(cast<CastInst>(I));
  case Instruction::UIToFP:
  case Instruction::SIToFP:
    return PXArithmeticTranslator(*this, operands, list()).translateIntToFP(cast<CastInst>(I));
  case Instruction::PtrToInt:
    return PXMemoryTranslator(*this, operands, list()).translatePtrToInt(cast<PtrToIntInst>(&I));
  case Instruction::AddrSpaceCast:
    return PXMemoryTranslator(*this, operands, list())
        .translateAddrSpaceCast(cast<AddrSpaceCastInst>(&I));
  // Binary operators have many opcodes and are recognised here by class instead of by case.
  // Anything else that arrives, such as freeze or invoke, is reported and ends the function in
  // translateFunction.
  default:
    if (auto *B = dyn_cast<BinaryOperator>(&I))
      return PXArithmeticTranslator(*this, operands, list()).translateBinaryOperator(*B);
    return reportUnsupported(Twine("the instruction ") + I.getOpcodeName(), I);
  }
}

//===----------------------------------------------------------------------===//
// Control flow
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateReturn(ReturnInst &I) {
  PXInstList &L = list();
  Value *V = I.getReturnValue();
  if (V && !V->getType()->isVoidTy() && !I.getFunction()->getReturnType()->isVoidTy() &&
      L.returnOperand) {
    // The value is viewed under the return operand's data type, so both sides of the move agree.
    // The move has to come before the return record, since callers read the result from this
    // operand.
    const PXOperand *R = L.returnOperand;
    L.appendMove(operands.withDataType(getOperand(V), R->dataType))->destination = R;
  }
  L.appendPlain(PXOp_Return, {});
}

// Gives the operand to branch on and may swap Taken and NotTaken in the caller, so the two must be
// used only after this call. A condition that is not a compare is used as it stands.
const PXOperand *PXFunctionWriter::branchCondition(BranchInst &I, BasicBlock *&Taken,
                                                   BasicBlock *&NotTaken) {
  Value *C = I.getCondition();
  auto *Cmp = dyn_cast<CmpInst>(C);
  if (!Cmp)
    return getOperand(C);

  Value *First = Cmp->getOperand(0);
  const PXOperand *L = getOperand(First);
  // The compare's result is viewed under the data type of its first operand; the narrow case below
  // depends on that.
  const PXOperand *K = operands.withDataType(getOperand(Cmp), L->dataType);
  const PXOperand *Z = getOperand(Cmp->getOperand(1));
  // This is the storage width of one element in bits, so an i1 counts as 8.
  uint64_t Width = getTypeSizeInfo().getAllocSize(First->getType()->getScalarType()) * 8;
  CmpInst::Predicate P = Cmp->getPredicate();
  // A test against zero of a value of one word branches on the value.
  if (Z->isImmediate() && Z->registerNumber == 0 && Width <= 32 &&
      (P == CmpInst::ICMP_NE || P == CmpInst::ICMP_EQ)) {
    // For "x == 0 ? a : b" the branch is on x itself, and a nonzero x means the compare is false.
    // The successors are therefore exchanged: b becomes the taken block and a the other.
    if (P == CmpInst::ICMP_EQ)
      std::swap(Taken, NotTaken);
    return L;
  }
  // For operands of 8 or 16 bits the result carries that narrow type, so it is moved as unsigned
  // into a 32-bit temporary and the branch tests a whole word.
  if (!First->getType()->isFPOrFPVectorTy() && Width < 32) {
    const PXOperand *N = operands.newTempOperand(PXDT_UInt32, L->componentCount);
    emitMoveWithModifiers(operands.withSignedness(K, false), 0, 0)->destination = N;
    return N;
  }
  return K;
}

void PXFunctionWriter::translateBranch(BranchInst &I) {
  BasicBlock *Current = I.getParent();
  if (I.isUnconditional()) {
    BasicBlock *Target = I.getSuccessor(0);
    // The copies must precede the jump, as nothing behind the jump in this block is executed.
    emitPhiCopies(Target, Current);
    list().appendBranchTarget(getOperand(Target));
    return;
  }
  BasicBlock *Taken = I.getSuccessor(0);
  BasicBlock *NotTaken = I.getSuccessor(1);
  // This may exchange the two blocks, so everything below reads the variables and not
  // I.getSuccessor again.
  const PXOperand *K = branchCondition(I, Taken, NotTaken);
  if (!startsWithPhi(Taken) && !startsWithPhi(NotTaken)) {
    list().appendPlain(PXOp_CondBranch, {K, getOperand(Taken), getOperand(NotTaken)});
    return;
  }
  // Each edge needs its own place for copies. If they were made before the test, the phis of the
  // successor that is not entered would be written too: on a loop's back edge, the exit block
  // would see the next iteration's values. Each arm therefore does its copies and ends in its own
  // jump.
  list().appendPlain(PXOp_If, {K});
  emitPhiCopies(Taken, Current);
  list().appendBranchTarget(getOperand(Taken));
  list().appendPlain(PXOp_Else, {});
  emitPhiCopies(NotTaken, Current);
  list().appendBranchTarget(getOperand(NotTaken));
  list().appendPlain(PXOp_EndIf, {});
}

void PXFunctionWriter::translateSwitch(SwitchInst &I) {
  BasicBlock *Current = I.getParent();
  const PXOperand *Selector = getOperand(I.getCondition());
  // A wide selector occupies two components, with the low word in component 0 and the high word in
  // component 1.
  const bool Wide = I.getCondition()->getType()->getIntegerBitWidth() > 32;
  auto lowWord = [](const APInt &V) {
    return static_cast<uint32_t>(V.getLoBits(32).getZExtValue());
  };
  auto highWord = [](const APInt &V) {
    return static_cast<uint32_t>(V.lshr(32).getLoBits(32).getZExtValue());
  };
  // The switch itself is opened on one word only, for wide selectors too; their high word is
  // tested inside the arms.
  list().appendOp161(operands.componentOrSelf(Selector, 0));
  if (!Wide) {
    for (auto &Case : I.cases()) {
      list().appendOp162(
          operands.getRegisterOperand(lowWord(Case.getCaseValue()->getValue()), PXDT_UInt32));
      // Every arm makes the copies of its own edge before jumping, even if several cases lead to
      // the same block.
      emitPhiCopies(Case.getCaseSuccessor(), Current);
      list().appendBranchTarget(getOperand(Case.getCaseSuccessor()));
      list().appendPlain(PXOp_EndCase, {});
    }
  } else {
    // A 64-bit selector switches on its low word; the arm of a low word
    // tests the high word of each case that has it, and goes to the default
    // destination when none matches.
    const PXOperand *High = operands.componentOrSelf(Selector, 1);
    // Distinct low words in the order they first occur. Cases 0x100000005, 0x200000005 and 7 give
    // {5, 7}, because two arms with the same value 5 could not be told apart.
    SmallVector<uint32_t, 8> Lows;
    for (auto &Case : I.cases()) {
      uint32_t Low = lowWord(Case.getCaseValue()->getValue());
      if (std::find(Lows.begin(), Lows.end(), Low) == Lows.end())
        Lows.push_back(Low);
    }
    // In that example, arm 5 compares the high word with 1 and then with 2, and arm 7 compares it
    // with 0.
    for (uint32_t Low : Lows) {
      list().appendOp162(operands.getRegisterOperand(Low, PXDT_UInt32));
      for (auto &Case : I.cases()) {
        const APInt &Value = Case.getCaseValue()->getValue();
        if (lowWord(Value) != Low)
          continue;
        const PXOperand *Same = operands.newTempOperand(PXDT_UInt32, 1);
        list()
            .appendPlain(PXOp_CompareEQ,
                         {operands.withDataType(High, PXDT_UInt32),
                          operands.getRegisterOperand(highWord(Value), PXDT_UInt32)})
            ->destination = Same;
        // A matching case leaves through the jump inside the If, so control passes the EndIf only
        // when the high word differs.
        list().appendPlain(PXOp_If, {Same});
        emitPhiCopies(Case.getCaseSuccessor(), Current);
        list().appendBranchTarget(getOperand(Case.getCaseSuccessor()));
        list().appendPlain(PXOp_EndIf, {});
      }
      // The default arm below is not entered once a low word has matched, so each arm needs its
      // own way there. For the cases above, selector 0x300000005 enters arm 5, fails both tests
      // and leaves here.
      if (BasicBlock *Default = I.getDefaultDest()) {
        emitPhiCopies(Default, Current);
        list().appendBranchTarget(getOperand(Default));
      }
      list().appendPlain(PXOp_EndCase, {});
    }
  }
  // Serves the selectors whose low word equals no arm's value, for narrow and wide switches alike.
  if (BasicBlock *Default = I.getDefaultDest()) {
    list().appendPlain(PXOp_DefaultCase, {});
    emitPhiCopies(Default, Current);
    list().appendBranchTarget(getOperand(Default));
    list().appendPlain(PXOp_EndCase, {});
  }
  list().appendPlain(PXOp_EndSwitch, {});
}

// Call this before appending the jump of the same edge. It emits nothing if Successor has no phis.
void PXFunctionWriter::emitPhiCopies(BasicBlock *Successor, BasicBlock *Predecessor) {
  // Every incoming value is read into a temporary before any phi register
  // is written, so phis that read each other on this edge see old values.
  SmallVector<std::pair<const PXOperand *, const PXOperand *>, 8> Pending;
  for (PHINode &Phi : Successor->phis()) {
    // The index is negative when the phi has no entry for this predecessor, and there is then
    // nothing to copy.
    int Index = Phi.getBasicBlockIndex(Predecessor);
    if (Index < 0)
      continue;
    const PXOperand *A = getOperand(Phi.getIncomingValue(unsigned(Index)));
    // The phi's register is viewed under the incoming value's type, so both moves below work on
    // one data type.
    const PXOperand *D = operands.withDataType(getOperand(&Phi), A->dataType);
    // When the incoming value already sits in the phi's own register, as for a phi that feeds
    // itself around a loop, the copy would change nothing and is left out.
    bool Same = D->registerKind == A->registerKind && D->registerNumber == A->registerNumber &&
                D->componentCount == A->componentCount && D->pointerClass == A->pointerClass &&
                D->bank == A->bank && D->swizzle == A->swizzle && D->dataType == A->dataType &&
                D->indexOperand == A->indexOperand;
    if (Same)
      continue;
    const PXOperand *T = operands.newTempOperand(D->dataType, A->componentCount);
    list().appendMove(A)->destination = T;
    Pending.push_back({D, T});
  }
  // These moves read only the temporaries. For x = phi(y) and y = phi(x) with x = 1 and y = 2, the
  // temporaries hold 2 and 1, and then y becomes 1 and x becomes 2; direct moves would leave both
  // equal.
  for (auto It = Pending.rbegin(); It != Pending.rend(); ++It)
    list().appendMove(It->second)->destination = It->first;
}

//===----------------------------------------------------------------------===//
// Calls
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateCall(CallInst &CI) {
  auto *Callee = dyn_cast<Function>(CI.getCalledOperand());
  // A function reached through a constant cast is not a Function here either, so such a call is
  // reported as an indirect one.
  if (!Callee) {
    if (CI.isInlineAsm())
      return reportUnsupported("inline assembly", CI);
    return reportUnsupported("an indirect call", CI);
  }
  // Calls of llvm.zyt. functions have no intrinsic id in LLVM 14; the
  // intrinsic translation recognises them by name.
  if (Callee->isIntrinsic()) {
    switch (Callee->getIntrinsicID()) {
    // Debug intrinsics describe variables and labels and compute nothing, so they leave no record.
    case Intrinsic::dbg_declare:
    case Intrinsic::dbg_label:
    case Intrinsic::dbg_value:
      return;
    default:
      return PXIntrinsicTranslator(*this, operands, list()).translate(CI);
    }
  }
  // Tested before the split into declared and defined callees, so the call is dropped in both
  // cases and does not put the task on calledFunctions.
  if (isCoefficientUpdateTask(Callee))
    return;
  if (Callee->isDeclaration()) {
    PXCallClass Call = callTable.classify(*Callee);
    if (Call.kind != PXCallKind::None && !Call.isOpenCLOnly())
      return PXComputeCallTranslator(*this, operands, list()).translate(CI, Call);
    // Calls that the table does not classify arrive here, and so do those it marks as OpenCL only;
    // the API decides who handles them.
    switch (getAPIKind()) {
    case API_OpenCL:
      PXEnqueueCallTranslator(*this, operands, list()).translate(CI, Call);
      return;
    case API_GLSL:
    case API_Vulkan:
      // The input and output translation gets the call only when translateGraphicsCall returns
      // false.
      if (!translateGraphicsCall(CI))
        translateGraphicsIOCall(CI);
      return;
    default:
      return;
    }
  }
  translateDefinedCall(CI, *Callee);
}

void PXFunctionWriter::translateDefinedCall(CallInst &CI, Function &Callee) {
  // The set keeps a callee from being queued twice, while the vector keeps the order of first
  // calls.
  if (calledSet.insert(&Callee).second)
    calledFunctions.push_back(&Callee);
  PXInstList &Caller = list();
  // Creates the callee's list if need be, so its frame, return and start operands exist even
  // though its body may not have been translated yet.
  PXInstList &L = getInstList(&Callee);

  // Arguments and the result travel through the callee's own operands.
  unsigned Count = std::min<unsigned>(CI.arg_size(), Callee.arg_size());
  for (unsigned I = 0; I < Count; ++I)
    Caller.appendMove(getOperand(CI.getArgOperand(I)))->destination = getOperand(Callee.getArg(I));
  // Passes the caller's frame value on, and needs both sides to have a frame operand.
  if (L.frameOperand && Caller.frameOperand)
    Caller.appendMove(Caller.frameOperand)->destination = L.frameOperand;

  // The front record is the function start that getInstList appended, and its first source is the
  // function's operand.
  const PXOperand *Target = L.empty() ? nullptr : L.instructions().front()->sources[0];
  if (!Target)
    Target = getOperand(&Callee);
  Caller.appendPlain(PXOp_Call, {Target});

  // The return operand is shared by all calls of this function, so the result is copied out right
  // after the call, before a later call overwrites it. An unused result needs no copy.
  if (!CI.getType()->isVoidTy() && !CI.use_empty() && L.returnOperand) {
    const PXOperand *D = getOperand(&CI);
    Caller.appendMove(operands.withDataType(L.returnOperand, D->dataType))->destination = D;
  }
}

//===----------------------------------------------------------------------===//
// Compares and selects
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateSelect(SelectInst &I) {
  const PXOperand *D = getOperand(&I);
  const PXOperand *K = getOperand(I.getCondition());
  const PXOperand *A = getOperand(I.getTrueValue());
  const PXOperand *B = getOperand(I.getFalseValue());
  uint64_t Width = getTypeSizeInfo().getAllocSize(I.getType()->getScalarType()) * 8;
  // Elements of any width but 64 bits are handled by a single select over the whole operands.
  if (Width != 64) {
    list().appendPlain(PXOp_Select, {K, A, B})->destination = D;
    return;
  }
  // A 64-bit element is two components that must follow the same condition. For <2 x i64>, K2 = 1
  // selects components 2 and 3 by condition component 1; a one-component condition serves every
  // element.
  for (uint32_t K2 = 0; 2 * K2 < D->componentCount; ++K2) {
    const PXOperand *Cond = operands.componentOrSelf(K, K->componentCount == 1 ? 0 : K2);
    for (uint32_t Half = 0; Half < 2; ++Half) {
      uint32_t C = 2 * K2 + Half;
      list()
          .appendPlain(PXOp_Select,
                       {Cond, operands.componentOrSelf(A, C), operands.componentOrSelf(B, C)})
          ->destination = operands.componentOrSelf(D, C);
    }
  }
}

//===----------------------------------------------------------------------===//
// Shuffles and element access
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateShuffle(ShuffleVectorInst &I) {
  Value *First = I.getOperand(0);
  Value *Second = I.getOperand(1);
  ArrayRef<int> Mask = I.getShuffleMask();
  auto *SourceType = dyn_cast<FixedVectorType>(First->getType());
  if (!SourceType)
    return reportUnsupported("a shufflevector of scalable vectors", I);
  int Elements = int(SourceType->getNumElements());
  // The number of components per element: 2 for 8-byte elements, otherwise 1. Mask entries count
  // elements, so they are scaled by it before they address components.
  uint32_t Pair = getTypeSizeInfo().getAllocSize(I.getType()->getScalarType()) == 8 ? 2 : 1;
  bool FromFirst = llvm::any_of(Mask, [&](int M) { return M >= 0 && M < Elements; });
  Value *Source = FromFirst ? First : Second;
  uint32_t ResultType = getPXDataType(I.getType(), false);

  if (int(Mask.size()) == Elements && isIdentityOfOneOperand(Mask, Elements)) {
    const PXOperand *S = getOperand(Source);
    // A temporary is simply shared: the result is bound to the source's register under its own
    // type, and no instruction is emitted. Any other kind of register is copied into an operand of
    // the result's own.
    if (S->registerKind == PXRK_Temp)
      bindValueToOperand(&I, operands.withDataType(S, ResultType));
    else
      list().appendMove(S)->destination = getOperand(&I);
    return;
  }

  int Start = 0;
  if (Pair * uint32_t(Elements) <= 4 && isContiguousRun(Mask, Elements, Start)) {
    Source = Mask[0] >= Elements ? Second : First;
    uint32_t Dwords = getTypeSizeInfo().getNumDwords(I.getType());
    const PXOperand *S = getOperand(Source);
    // For <4 x float> and mask {2, 3}, Start is 2, From is 2 and Dwords is 2, so the source needs
    // at least 4 components and the result is a view of its last two. For <2 x i64> and mask {1},
    // Pair doubles Start to the same From. A source that fails the test goes on to the moves
    // below.
    uint32_t From = Pair * uint32_t(Start);
    if (S->registerKind == PXRK_Temp && S->componentCount >= Dwords + From) {
      const PXOperand *View = operands.viewWithCount(operands.componentOrSelf(S, From), Dwords, 0);
      bindValueToOperand(&I, operands.withDataType(View, ResultType));
      return;
    }
  }

  const PXOperand *D = getOperand(&I);
  const PXOperand *A = getOperand(First);
  const PXOperand *B = getOperand(Second);
  // Components below Span belong to the first operand. With two <2 x i64> operands, Span is 4 and
  // mask element 3 gives X = 6 and 7, which are components 2 and 3 of the second.
  uint32_t Span = Pair * uint32_t(Elements);
  for (size_t E = 0; E < Mask.size(); ++E) {
    for (uint32_t J = 0; J < Pair; ++J) {
      const PXOperand *Target = operands.componentOrSelf(D, Pair * uint32_t(E) + J);
      const PXOperand *From;
      // An undefined element may hold anything, so zero is written. It must be caught before the
      // scaling below, where -1 would turn into a huge unsigned index.
      if (Mask[E] < 0) {
        From = operands.getRegisterOperand(0, D->dataType);
      } else {
        // The index is held to the operand's last component, so an operand with a single component
        // supplies that one for every element.
        uint32_t X = Pair * uint32_t(Mask[E]) + J;
        From = X < Span ? operands.componentOrSelf(A, std::min(X, A->componentCount - 1))
                        : operands.componentOrSelf(B, std::min(X - Span, B->componentCount - 1));
      }
      list().appendMove(From)->destination = Target;
    }
  }
}

void PXFunctionWriter::translateElementAccess(Instruction &I) {
  const TypeSizeInfo &TSI = getTypeSizeInfo();
  // An index past the last element gives poison: the writer reads or
  // writes no register outside the vector for it.
  auto ElementIndex = [](const ConstantInt *Index, Type *VectorTy) -> std::optional<unsigned> {
    // getLimitedValue saturates, so an index too large for 64 bits becomes the maximum and is
    // rejected by the range test instead of wrapping.
    uint64_t Value = Index->getValue().getLimitedValue();
    if (Value >= cast<FixedVectorType>(VectorTy)->getNumElements())
      return std::nullopt;
    return unsigned(Value);
  };
  if (auto *EE = dyn_cast<ExtractElementInst>(&I)) {
    auto *Index = dyn_cast<ConstantInt>(EE->getIndexOperand());
    if (!Index)
      return reportUnsupported("an extractelement with a variable index", I);
    Value *V = EE->getVectorOperand();
    std::optional<unsigned> Element = ElementIndex(Index, V->getType());
    if (!Element) {
      // No register is read: the result is bound to a constant zero.
      bindValueToOperand(&I, operands.getRegisterOperand(0, PXDT_UInt32));
      return;
    }
    return PXArithmeticTranslator(*this, operands, list())
        .translateExtract(I, V, TSI.getElementOffsetInDwords(V->getType(), *Element));
  }
  if (auto *IE = dyn_cast<InsertElementInst>(&I)) {
    auto *Index = dyn_cast<ConstantInt>(IE->getOperand(2));
    if (!Index)
      return reportUnsupported("an insertelement with a variable index", I);
    std::optional<unsigned> Element = ElementIndex(Index, I.getType());
    if (!Element) {
      // Nothing is inserted, so the result is a plain copy of the incoming vector.
      const PXOperand *A = getOperand(IE->getOperand(0));
      list().appendMove(A)->destination = getOperand(&I);
      return;
    }
    return PXArithmeticTranslator(*this, operands, list())
        .translateInsert(I, IE->getOperand(0), IE->getOperand(1),
                         TSI.getElementOffsetInDwords(I.getType(), *Element));
  }
  if (auto *EV = dyn_cast<ExtractValueInst>(&I)) {
    // The indices of extractvalue are constants by definition, so there is no variable case; a
    // nested path is folded into one offset in dwords.
    Value *V = EV->getAggregateOperand();
    return PXArithmeticTranslator(*this, operands, list())
        .translateExtract(I, V, TSI.getIndicesOffsetInDwords(V->getType(), EV->getIndices()));
  }
  auto *IV = cast<InsertValueInst>(&I);
  if (!IV->getAggregateOperand() || !IV->getInsertedValueOperand())
    return;
  PXArithmeticTranslator(*this, operands, list())
      .translateInsert(I, IV->getAggregateOperand(), IV->getInsertedValueOperand(),
                       TSI.getIndicesOffsetInDwords(I.getType(), IV->getIndices()));
}

//===----------------------------------------------------------------------===//
// Casts
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateTrunc(TruncInst &I) {
  Value *X = I.getOperand(0);
  const PXOperand *S = operands.withSignedness(getOperand(X), false);
  unsigned Bytes = getPXDataTypeSize(getPXDataType(I.getType(), false));
  // Also guards the mask below, whose shift of 32 - 8 * Bytes is valid just for 1 to 4 bytes.
  if (Bytes == 0 || Bytes > 4)
    return reportUnsupported("a trunc to " + Twine(Bytes) + " bytes", I);

  // The high bits shifted down already: the shift's result is the value.
  if (auto *Shift = dyn_cast<BinaryOperator>(X); Shift && Shift->getOpcode() == Instruction::LShr)
    if (auto *Amount = dyn_cast<ConstantInt>(Shift->getOperand(1));
        Amount && Amount->getValue().getLimitedValue() == 32 - 8 * Bytes) {
      bindValueToOperand(&I, S);
      return;
    }
  const PXOperand *D = operands.withSignedness(getOperand(&I), false);

  // One byte gives 0xFFFFFFFF >> 24 = 0xFF, two give 0xFFFF and four keep all bits.
  const PXOperand *Mask = operands.getRegisterOperand(0xFFFFFFFFu >> (32 - 8 * Bytes), PXDT_UInt32);
  // Here a single And covers all components. A wider source has two components per element, so the
  // loop below masks component 2 * C for result component C: <2 x i64> reads components 0 and 2.
  if (X->getType()->getScalarSizeInBits() <= 32) {
    list().appendPlain(PXOp_And, {S, Mask})->destination = D;
    return;
  }
  // 64-bit sources keep their low words.
  for (uint32_t C = 0; C < D->componentCount; ++C)
    list().appendPlain(PXOp_And, {operands.componentOrSelf(S, 2 * C), Mask})->destination =
        operands.componentOrSelf(D, C);
}

void PXFunctionWriter::translateFPExt(FPExtInst &I) {
  if (I.getType()->getScalarType()->isDoubleTy())
    return reportLimitation("the 64-bit floating-point fpext", I);
  const PXOperand *D = getOperand(&I);
  const PXOperand *S = getOperand(I.getOperand(0));
  // One temporary in the source's type serves all components in turn: each is moved into it and
  // converted before the next overwrites it.
  const PXOperand *Q = operands.newTempOperand(S->dataType, 1);
  for (uint32_t C = 0; C < D->componentCount; ++C) {
    list().appendMove(operands.componentOrSelf(S, C))->destination = Q;
    emitHalfToFloat(Q)->destination = operands.componentOrSelf(D, C);
  }
}

void PXFunctionWriter::translateFPTrunc(Instruction &I) {
  // The source is tested here because it is the wider side of a truncation; translateFPExt tests
  // its result for the same reason.
  if (I.getOperand(0)->getType()->getScalarType()->isDoubleTy())
    return reportLimitation("the 64-bit floating-point fptrunc", I);
  const PXOperand *S = getOperand(I.getOperand(0));
  const PXOperand *D = getOperand(&I);
  // OpenCL and the graphics APIs ask for different roundings.
  emitFloatToHalf(S, D, getAPIKind() == API_OpenCL ? 0 : 2);
}

void PXFunctionWriter::translateIntToPtr(IntToPtrInst &I) {
  const PXOperand *D = operands.withSignedness(getOperand(&I), true);
  const PXOperand *S = operands.withSignedness(getOperand(I.getOperand(0)), true);
  unsigned AS = I.getType()->getPointerAddressSpace();
  // Pointers to these two address spaces take two words unless pointers32 is set, so the words are
  // written separately. The other pointers are copied by the single move at the end.
  if ((AS == addrspace::Global || AS == addrspace::Constant) && !pointers32) {
    list().appendMove(operands.componentOrSelf(S, 0))->destination = operands.componentOrSelf(D, 0);
    // A one-word integer leaves the high address word zero.
    const PXOperand *High = S->componentCount >= 2 ? operands.getComponentOperand(S, 1)
                                                   : operands.getRegisterOperand(0, PXDT_Int32);
    list().appendMove(High)->destination = operands.componentOrSelf(D, 1);
    return;
  }
  list().appendMove(S)->destination = D;
}

void PXFunctionWriter::translateBitCast(BitCastInst &I) {
  Type *RT = I.getType();
  // A sampler value gets no instruction here, unless the cast yields a pointer into one of the two
  // operand storage spaces.
  if (isSamplerValue(getAPIKind(), &I) &&
      !(RT->isPointerTy() && (RT->getPointerAddressSpace() == addrspace::OperandStorage ||
                              RT->getPointerAddressSpace() == addrspace::OperandStorageAlt)))
    return;
  Value *X = I.getOperand(0);
  const PXOperand *S = getOperand(X);
  if (RT->isPointerTy()) {
    // A pointer cast changes no bits, so the result shares the source's operand and nothing is
    // emitted.
    bindValueToOperand(&I, S);
    return;
  }

  const TypeSizeInfo &TSI = getTypeSizeInfo();
  uint64_t SrcBytes = TSI.getAllocSize(getBaseScalarType(X->getType()));
  uint64_t DstBytes = TSI.getAllocSize(getBaseScalarType(RT));
  const PXOperand *D = operands.withDataType(getOperand(&I), S->dataType);
  PXInstList &L = list();
  // With equal component counts the words already line up and are copied as they are, for example
  // from i32 to float or from <2 x i32> to i64.
  if (D->componentCount == S->componentCount) {
    L.appendMove(S)->destination = D;
    return;
  }
  // Zero sizes would divide by zero below, and the splitting and joining handle elements of at
  // most 8 bytes.
  if (SrcBytes == 0 || DstBytes == 0 || SrcBytes > 8 || DstBytes > 8)
    return reportUnsupported("a bitcast between elements of " + Twine(SrcBytes) + " and " +
                                 Twine(DstBytes) + " bytes",
                             I);

  if (SrcBytes > DstBytes) {
    // Each source word holds several result elements.
    uint32_t PerWord = uint32_t(std::min<uint64_t>(SrcBytes, 4) / DstBytes);
    // For i32 to <4 x i8>, PerWord is 4, Bits is 8 and the mask is 0xFF; component 2 is source
    // word 0 shifted right by 16. For i64 to <4 x i16>, the source counts as 4-byte words, so
    // PerWord is 2 and component 3 comes from word 1 shifted by 16.
    uint32_t Bits = uint32_t(8 * DstBytes);
    const PXOperand *Mask = operands.getRegisterOperand(0xFFFFFFFFu >> (32 - Bits), PXDT_UInt32);
    for (uint32_t C = 0; C < D->componentCount; ++C) {
      const PXOperand *Di = operands.componentOrSelf(D, C);
      L.appendPlain(PXOp_ShiftRight,
                    {operands.componentOrSelf(S, C / PerWord),
                     operands.getRegisterOperand((C % PerWord) * Bits, PXDT_UInt32)})
          ->destination = Di;
      L.appendPlain(PXOp_And, {Di, Mask})->destination = Di;
    }
    return;
  }

  // Several source elements make one result component.
  uint32_t Pair = RT->getScalarSizeInBits() == 64 ? 2 : 1;
  // For <4 x i8> to i32 this is 4 / 1 / 1 = 4 source elements per component. For <8 x i8> to i64
  // it is 8 / 1 / 2 = 4, so result component 1 is built from bytes 4 to 7.
  uint32_t PerComponent = uint32_t(DstBytes / SrcBytes) / Pair;
  uint32_t Components = D->componentCount;
  // A three-element result fills the components of its three elements only, even if its operand
  // has more, so no source element past them is read.
  if (auto *VT = dyn_cast<FixedVectorType>(RT); VT && VT->getNumElements() == 3)
    Components = std::min(Components, 3 * Pair);
  const PXOperand *Q = operands.newTempOperand(PXDT_UInt32, 1);
  for (uint32_t C = 0; C < Components; ++C) {
    const PXOperand *Di = operands.componentOrSelf(D, C);
    for (uint32_t J = 0; J < PerComponent; ++J) {
      const PXOperand *Sj = operands.componentOrSelf(S, PerComponent * C + J);
      if (J == 0) {
        // The shift by zero acts as a copy that gives Di its first value; the Or steps below add
        // to it.
        L.appendPlain(PXOp_ShiftLeft, {Sj, operands.getRegisterOperand(0, PXDT_UInt32)})
            ->destination = Di;
        continue;
      }
      L.appendPlain(PXOp_ShiftLeft,
                    {Sj, operands.getRegisterOperand(uint32_t(8 * SrcBytes * J), PXDT_UInt32)})
          ->destination = Q;
      // For bytes, J = 3 has been shifted by 24 into Q before it is merged. This relies on the
      // source components having no bits set above their own element.
      L.appendPlain(PXOp_Or, {Di, Q})->destination = Di;
    }
  }
}

} // namespace pxc
