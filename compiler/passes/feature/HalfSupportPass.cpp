//===- HalfSupportPass.cpp - Exact and medium-precision half values -------===//
#include "passes/feature/HalfSupportPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "passes/feature/HalfValueTracker.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Transforms/PrecisionInfo.h"
#include "target/Transforms/PrecisionInserter.h"

#include "target/Utils/PassReporting.h"
#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// The demangled name of the function a call calls; empty for a call
// through a pointer.
StringRef calleeName(const CallBase &Call) {
  const Function *Callee = Call.getCalledFunction();
  return Callee ? demangleBuiltinName(Callee->getName()) : StringRef();
}

bool startsWithAny(StringRef Name, std::initializer_list<StringRef> Prefixes) {
  return any_of(Prefixes, [&](StringRef Prefix) { return Name.startswith(Prefix); });
}

bool isArithmetic(const Instruction &I) {
  return isa<UnaryOperator>(I) || isa<BinaryOperator>(I) || isa<CmpInst>(I);
}

bool hasHalfOperand(const Instruction &I) {
  return any_of(I.operands(), [](const Use &Op) { return isHalfValue(Op.get()); });
}

void markMediumPrecision(Instruction &I) {
  PrecisionInserter::applyPrecision(getPrecisionInfo(&I).fastMathFlags, /*MediumPrecision=*/true,
                                    &I);
}

// Works on one function in two steps. classify gives a form, true (exact) or fake (medium
// precision), to the values whose opcode or callee settles it, and queues in Work what needs more;
// legalise then converts operands and settles the remaining forms. classify inserts no
// instructions, so the walk over the blocks does not meet conversion calls.
class FunctionLegaliser {
public:
  FunctionLegaliser(Function &F, bool IsEntryPoint, bool IsVulkan, HalfValueTracker &T)
      : F(F), IsEntryPoint(IsEntryPoint), IsVulkan(IsVulkan), T(T) {}

  bool run() {
    T.startFunction(F);
    for (Argument &Arg : F.args())
      if (isHalfValue(&Arg))
        IsEntryPoint ? T.markTrue(&Arg) : T.markFake(&Arg);
    // Reverse post-order visits a definition before its uses except along back edges, and Work
    // keeps that order, so legalise mostly finds its operands already settled.
    ReversePostOrderTraversal<Function *> RPOT(&F);
    for (BasicBlock *BB : RPOT)
      for (Instruction &I : *BB)
        classify(I);
    // Vulkan: arithmetic results are rounded to exact halves for every use
    // but the next arithmetic, which takes the unrounded value.
    for (Instruction *I : Arithmetic) {
      Value *Rounded = T.getTrueHalf(I);
      I->replaceUsesWithIf(Rounded, [&](Use &U) { return U.getUser() != Rounded; });
    }
    for (Instruction *I : Work)
      legalise(*I);
    // Entries of Arithmetic are in Work as well, so an empty Work means that nothing was rounded
    // either.
    return !Work.empty();
  }

private:
  void classify(Instruction &I) {
    if (!isHalfValue(&I)) {
      if (hasHalfOperand(I))
        Work.push_back(&I);
      return;
    }
    if (isa<LoadInst>(I) || isa<BitCastInst>(I) || isa<FPTruncInst>(I)) {
      T.markTrue(&I);
    } else if (isa<SIToFPInst>(I) || isa<UIToFPInst>(I)) {
      T.markFake(&I);
    } else if (isArithmetic(I)) {
      T.markFake(&I);
      Work.push_back(&I);
      if (IsVulkan && !isa<CmpInst>(I))
        Arithmetic.push_back(&I);
    } else if (auto *Call = dyn_cast<CallBase>(&I)) {
      classifyCall(*Call);
    } else {
      // Phis, selects and vector operations take their form from their operands, which a back edge
      // may leave unsettled here, so the choice waits for legalise.
      Work.push_back(&I);
    }
  }

  void classifyCall(CallBase &Call) {
    const Function *Callee = Call.getCalledFunction();
    StringRef Name = calleeName(Call);
    if (Callee && Callee->isIntrinsic()) {
      T.markFake(&Call);
      Work.push_back(&Call);
      if (IsVulkan)
        Arithmetic.push_back(&Call);
      return;
    }
    if (Name.startswith("read_imageh") ||
        startsWithAny(Name, {"as_half", "convert_half", "::VEM:packToHalf", "VEM::LoadWithOffset",
                             "::VEM::subgroupBroadcast"})) {
      Name.startswith("read_imageh") ? T.markFake(&Call) : T.markTrue(&Call);
      // Their half arguments still need the form the call takes.
      if (hasHalfOperand(Call))
        Work.push_back(&Call);
      return;
    }
    // Calls through a pointer end up here too, since their name is empty.
    T.markFake(&Call);
    Work.push_back(&Call);
  }

  void setOperand(Instruction &I, unsigned Index, bool ToTrue) {
    Value *V = I.getOperand(Index);
    if (!isHalfValue(V))
      return;
    Value *Converted = ToTrue ? T.getTrueHalf(V) : T.getFakeHalf(V);
    if (Converted != V)
      I.setOperand(Index, Converted);
  }

  void legalise(Instruction &I) {
    if (isa<BitCastInst>(I)) {
      setOperand(I, 0, /*ToTrue=*/true);
    } else if (auto *Store = dyn_cast<StoreInst>(&I)) {
      (void)Store;
      setOperand(I, 0, /*ToTrue=*/true);
    } else if (isArithmetic(I)) {
      for (unsigned Index = 0; Index < I.getNumOperands(); ++Index)
        setOperand(I, Index, /*ToTrue=*/false);
      markMediumPrecision(I);
    } else if (isa<FPExtInst>(I) || isa<InsertValueInst>(I)) {
      unsigned Index = isa<FPExtInst>(I) ? 0 : 1;
      if (T.isFake(I.getOperand(Index)))
        setOperand(I, Index, /*ToTrue=*/true);
    } else if (isa<CastInst>(I) || isa<ReturnInst>(I)) {
      // Returning the fake form matches classifyCall, which marks the result of an ordinary call
      // fake. The two must change together.
      for (unsigned Index = 0; Index < I.getNumOperands(); ++Index) {
        Value *V = I.getOperand(Index);
        if (isa<Constant>(V) || T.isTrue(V))
          setOperand(I, Index, /*ToTrue=*/false);
      }
    } else if (auto *Call = dyn_cast<CallBase>(&I)) {
      legaliseCall(*Call);
    } else if (isa<ExtractElementInst>(I)) {
      Value *Vec = I.getOperand(0);
      isa<Constant>(Vec) || T.isTrue(Vec) ? T.markTrue(&I) : T.markFake(&I);
    } else if (isa<PHINode>(I) || isa<SelectInst>(I) || isa<InsertElementInst>(I) ||
               isa<ShuffleVectorInst>(I)) {
      // The instruction may have a form already, given by a phi that uses it or by a conversion
      // requested earlier. That form is then binding, and only the operands are adapted to it.
      if (T.matchHalfOperands(&I))
        return;
      if (auto *Phi = dyn_cast<PHINode>(&I))
        legalisePhi(*Phi);
      else if (isa<SelectInst>(I))
        legaliseSelect(I);
      else if (isa<InsertElementInst>(I))
        legaliseInsert(I);
      else
        legaliseShuffle(I);
    } else {
      // An extractvalue ends here: insertvalue stores fake halves in their true form, so what
      // comes out of an aggregate counts as true.
      T.markTrue(&I);
    }
  }

  void legaliseCall(CallBase &Call) {
    StringRef Name = calleeName(Call);
    // Without arguments, operand 0 would be the callee.
    if (Call.arg_empty())
      return;
    // Must be tested before the shorter "convert_" prefix, which also matches it. Widening to
    // float needs the exact value, so convert_float4 gets a true half and convert_int4 a fake one.
    if (Name.size() > 12 && Name.startswith("convert_float"))
      setOperand(Call, 0, /*ToTrue=*/true);
    else if (Name.startswith("convert_"))
      setOperand(Call, 0, /*ToTrue=*/false);
    else if (startsWithAny(Name, {"VEM::StoreWithOffset", "::VEM::subgroupBroadcast"}))
      setOperand(Call, 0, /*ToTrue=*/true);
    else
      for (unsigned Index = 0; Index < Call.arg_size(); ++Index)
        setOperand(Call, Index, /*ToTrue=*/false);
  }

  bool isTrueLike(const Value *V) const { return isa<Constant>(V) || T.isTrue(V); }

  // A phi takes the form of its first incoming value that has exactly one;
  // an incoming value of the other form splits it into a true and a fake
  // phi.
  void legalisePhi(PHINode &Phi) {
    // Stays true when no incoming value has a form yet, which makes the phi fake.
    bool Fake = true;
    for (Value *V : Phi.incoming_values()) {
      bool TrueLike = isTrueLike(V), IsFake = T.isFake(V);
      if (TrueLike != IsFake) {
        Fake = IsFake;
        break;
      }
    }
    bool Conflict =
        any_of(Phi.incoming_values(), [&](Value *V) { return Fake ? isTrueLike(V) : T.isFake(V); });
    if (!Conflict) {
      Fake ? T.markFake(&Phi) : T.markTrue(&Phi);
      // Incoming values without a form, such as those from a loop's back edge, take the phi's form
      // now and are matched to it when their own turn comes.
      for (Value *V : Phi.incoming_values())
        Fake ? T.markFake(V) : T.markTrue(V);
      return;
    }
    unsigned N = Phi.getNumIncomingValues();
    // For incoming values a (fake) and 0.5 (a constant, so true-like), Phi becomes [true(a), 0.5]
    // and FakePhi [a, fake(0.5)]. Existing users keep Phi and find FakePhi through the recorded
    // counterparts. Placing it right after Phi keeps the block's phis together.
    PHINode *FakePhi = PHINode::Create(Phi.getType(), N, "", Phi.getNextNode());
    for (unsigned Index = 0; Index < N; ++Index) {
      Value *V = Phi.getIncomingValue(Index);
      Phi.setIncomingValue(Index, T.getTrueHalf(V));
      FakePhi->addIncoming(T.getFakeHalf(V), Phi.getIncomingBlock(Index));
    }
    T.markTrue(&Phi);
    T.markFake(FakePhi);
    T.recordCounterparts(&Phi, FakePhi);
  }

  void legaliseSelect(Instruction &Select) {
    Value *TrueValue = Select.getOperand(1), *FalseValue = Select.getOperand(2);
    if (T.isFake(TrueValue) && T.isFake(FalseValue)) {
      T.markFake(&Select);
    } else if (isTrueLike(TrueValue) && isTrueLike(FalseValue)) {
      T.markTrue(&Select);
    } else {
      // Mixed or unsettled arms become fake, constants included: with a fake value and 1.0, the
      // 1.0 goes through a conversion call.
      T.markFake(&Select);
      setOperand(Select, 1, /*ToTrue=*/false);
      setOperand(Select, 2, /*ToTrue=*/false);
    }
  }

  void legaliseInsert(Instruction &Insert) {
    Value *Vec = Insert.getOperand(0), *Scalar = Insert.getOperand(1);
    bool VecTrueLike = isTrueLike(Vec), ScalarTrueLike = isTrueLike(Scalar);
    // When the two forms differ, the vector decides and the scalar is converted, unless the vector
    // is a constant. Building a vector from undef with a fake scalar therefore converts the undef,
    // and the result is fake.
    if (VecTrueLike == ScalarTrueLike) {
      VecTrueLike ? T.markTrue(&Insert) : T.markFake(&Insert);
    } else if (!isa<Constant>(Vec) && VecTrueLike) {
      setOperand(Insert, 1, /*ToTrue=*/true);
      T.markTrue(&Insert);
    } else if (!isa<Constant>(Vec)) {
      setOperand(Insert, 1, /*ToTrue=*/false);
      T.markFake(&Insert);
    } else {
      setOperand(Insert, 0, /*ToTrue=*/false);
      T.markFake(&Insert);
    }
  }

  void legaliseShuffle(Instruction &Shuffle) {
    if (isTrueLike(Shuffle.getOperand(0)) && isTrueLike(Shuffle.getOperand(1))) {
      T.markTrue(&Shuffle);
      return;
    }
    // The mark must come first, because matchHalfOperands does nothing for an instruction without
    // a form.
    T.markFake(&Shuffle);
    T.matchHalfOperands(&Shuffle);
  }

  Function &F;
  bool IsEntryPoint;
  bool IsVulkan;
  HalfValueTracker &T;
  SmallVector<Instruction *, 32> Work;
  SmallVector<Instruction *, 32> Arithmetic;
};

} // namespace

bool legaliseHalfValues(Function &F, const APIInfo &Info, HalfValueTracker &Tracker) {
  return FunctionLegaliser(F, Info.isEntryPoint(&F), Info.getKind() == API_Vulkan, Tracker).run();
}

PreservedAnalyses HalfSupportPass::run(Module &M, ModuleAnalysisManager &AM) {
  const APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  // One tracker serves the whole module, so the conversion functions are looked up once per width
  // and direction. Those it declares while the loop runs have no body and are skipped.
  HalfValueTracker Tracker(M);
  bool Changed = false;
  for (Function &F : M)
    if (!F.isDeclaration())
      Changed |= legaliseHalfValues(F, Info, Tracker);
  return preservedCFGAPIInfoAndCallGraphUnlessChanged(Changed);
}

} // namespace pxc
