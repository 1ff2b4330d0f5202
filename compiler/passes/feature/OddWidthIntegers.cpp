//===- OddWidthIntegers.cpp - Integers of odd widths on whole bytes -------===//
#include "passes/feature/OddWidthIntegers.h"

#include "passes/feature/TypeLegaliser.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Rebuilds a function's odd-width scalar integer code beside the old code, then deletes the old
// instructions. Widener::run first makes every check that could make it give up, so a false result
// means nothing was touched. It then creates empty wide phis, rewrites the other instructions in
// reverse post-order and fills in the phis last. Map carries the wide form of each odd-width
// instruction from where it is made to the uses that look it up through wide(). Results of
// ordinary type bypass Map and replace the old value directly.
bool isOddWidth(Type *T) {
  auto *Int = dyn_cast<IntegerType>(T);
  return Int && Int->getBitWidth() % 8 != 0 && !isLegalType(Int);
}

// i2 gives 8, i12 gives 16 and i17 gives 24: a multiple of 8, not necessarily a power of two.
unsigned wideBits(Type *T) { return alignTo(T->getIntegerBitWidth(), 8); }

// Finds instructions whose own result is ordinary, such as an icmp, a store or a sext to i32, but
// which still read an odd-width value.
bool hasOddOperand(const Instruction &I) {
  return any_of(I.operands(), [](const Use &U) { return isOddWidth(U->getType()); });
}

// Whether I, which makes or takes an odd-width integer, has a rule below.
bool hasRule(const Instruction &I) {
  // wide() can widen only ConstantInt and UndefValue; another constant would have no entry in Map
  // and trip the assertion there.
  for (const Use &U : I.operands())
    if (isOddWidth(U->getType()) && isa<Constant>(U.get()) && !isa<ConstantInt>(U.get()) &&
        !isa<UndefValue>(U.get()))
      return false; // a constant expression of odd width
  if (isa<TruncInst>(I) || isa<ZExtInst>(I) || isa<SExtInst>(I) || isa<UIToFPInst>(I) ||
      isa<SIToFPInst>(I) || isa<FPToUIInst>(I) || isa<FPToSIInst>(I) || isa<BinaryOperator>(I) ||
      isa<SelectInst>(I) || isa<PHINode>(I) || isa<FreezeInst>(I) || isa<ICmpInst>(I))
    return true;
  // rewrite() emits plain loads and stores, which would lose atomic ordering. Volatile is carried
  // over and needs no refusal.
  if (const auto *Load = dyn_cast<LoadInst>(&I))
    return !Load->isAtomic();
  if (const auto *Store = dyn_cast<StoreInst>(&I))
    return !Store->isAtomic() && isOddWidth(Store->getValueOperand()->getType());
  return false;
}

// Good for a single run(): afterwards Map still holds keys to instructions that run() has erased.
class Widener {
public:
  explicit Widener(Function &F) : F(F) {}

  bool run() {
    for (Argument &A : F.args())
      if (isOddWidth(A.getType()))
        return false;
    SmallVector<Instruction *, 32> Involved;
    for (BasicBlock &B : F)
      for (Instruction &I : B)
        if (isOddWidth(I.getType()) || hasOddOperand(I)) {
          if (!hasRule(I))
            return false;
          Involved.push_back(&I);
        }
    // Nearly every function has no odd widths: the block order is built
    // only when there is something to widen.
    if (Involved.empty())
      return false;
    // Blocks in an order where definitions come before their uses (phis
    // aside); code no path reaches is left for legalisation to report.
    ReversePostOrderTraversal<Function *> Order(&F);
    // rewrite() visits only the blocks in Order, so an involved instruction elsewhere would be
    // deleted without ever getting a wide form.
    SmallPtrSet<const BasicBlock *, 32> Reached;
    for (BasicBlock *B : Order)
      Reached.insert(B);
    for (Instruction *I : Involved)
      if (!Reached.count(I->getParent()))
        return false;

    // A loop phi can take a value defined later in Order. The wide phis therefore start without
    // incoming values, but are in Map before any use is rewritten.
    SmallVector<std::pair<PHINode *, PHINode *>, 4> Phis;
    for (BasicBlock *B : Order)
      for (PHINode &Phi : B->phis())
        if (isOddWidth(Phi.getType())) {
          PHINode *Wide = PHINode::Create(wideType(Phi.getType()), Phi.getNumIncomingValues(),
                                          Phi.getName(), &Phi);
          Wide->setDebugLoc(Phi.getDebugLoc());
          Map[&Phi] = Wide;
          Phis.push_back({&Phi, Wide});
        }
    // New code goes in before I, so this walk does not meet it. The old instructions must stay
    // until the phis are filled, since their operands are still read.
    for (BasicBlock *B : Order)
      for (Instruction &I : *B)
        if (!isa<PHINode>(I) && (isOddWidth(I.getType()) || hasOddOperand(I)))
          rewrite(I);
    // By now every odd-width instruction has its Map entry, whichever block defines it, back edges
    // included.
    for (auto &[Old, Wide] : Phis)
      for (unsigned K = 0, E = Old->getNumIncomingValues(); K != E; ++K)
        Wide->addIncoming(wide(Old->getIncomingValue(K)), Old->getIncomingBlock(K));

    // The old instructions use one another, in cycles through phis, so all of them let go of their
    // operands before the first is erased. The order of erasing then no longer matters.
    for (Instruction *I : Involved)
      I->dropAllReferences();
    for (Instruction *I : Involved) {
      if (!I->use_empty())
        I->replaceAllUsesWith(UndefValue::get(I->getType()));
      I->eraseFromParent();
    }
    return true;
  }

private:
  Function &F;
  DenseMap<Value *, Value *> Map;

  IntegerType *wideType(Type *T) { return IntegerType::get(F.getContext(), wideBits(T)); }

  // The widened value of odd-width V: zero-extended to whole bytes.
  Value *wide(Value *V) {
    if (auto *C = dyn_cast<ConstantInt>(V))
      return ConstantInt::get(wideType(V->getType()), C->getValue().zext(wideBits(V->getType())));
    if (isa<UndefValue>(V))
      return UndefValue::get(wideType(V->getType()));
    Value *W = Map.lookup(V);
    assert(W && "an odd-width value is widened before its uses");
    return W;
  }

  // X with every bit from Width up cleared.
  static Value *masked(IRBuilder<> &B, Value *X, unsigned Width) {
    unsigned Bits = X->getType()->getIntegerBitWidth();
    // For Width 2 in i8 the mask is 0x03: 0 - 1 computed in i8 is 0xFF, and masking gives 3, the
    // i2 result.
    return B.CreateAnd(X, ConstantInt::get(X->getType(), APInt::getLowBitsSet(Bits, Width)));
  }

  // Widened odd-width X with the sign of its Width bits carried up.
  static Value *signExtended(IRBuilder<> &B, Value *X, unsigned Width) {
    // The i2 value 3 means -1: in i8 the shift is 6, 0x03 becomes 0xC0, and the arithmetic shift
    // back gives 0xFF.
    Constant *Shift = ConstantInt::get(X->getType(), X->getType()->getIntegerBitWidth() - Width);
    return B.CreateAShr(B.CreateShl(X, Shift), Shift);
  }

  // Operand K of I, widened when odd, sign-extended when Signed.
  Value *operand(IRBuilder<> &B, Instruction &I, unsigned K, bool Signed) {
    Value *V = I.getOperand(K);
    if (!isOddWidth(V->getType()))
      return V;
    Value *W = wide(V);
    return Signed ? signExtended(B, W, V->getType()->getIntegerBitWidth()) : W;
  }

  void rewrite(Instruction &I) {
    IRBuilder<> B(&I);
    Type *Ty = I.getType();
    bool OddResult = isOddWidth(Ty);
    unsigned Width = OddResult ? Ty->getIntegerBitWidth() : 0;
    Type *ResultTy = OddResult ? wideType(Ty) : Ty;
    Value *R = nullptr;
    if (auto *Cast = dyn_cast<CastInst>(&I)) {
      Instruction::CastOps Code = Cast->getOpcode();
      bool Signed = Code == Instruction::SExt || Code == Instruction::SIToFP;
      Value *X = operand(B, I, 0, Signed);
      // Source and result may share one wide type. A trunc from i5 to i3 goes from i8 to i8, so no
      // cast is emitted and the mask below does the narrowing.
      if (Code == Instruction::Trunc || Code == Instruction::ZExt)
        R = B.CreateZExtOrTrunc(X, ResultTy);
      else if (Code == Instruction::SExt)
        R = B.CreateSExtOrTrunc(X, ResultTy);
      else
        R = B.CreateCast(Code, X, ResultTy);
      // Every cast into an odd width but a zero extension may leave bits
      // above it.
      if (OddResult && Code != Instruction::ZExt)
        R = masked(B, R, Width);
    } else if (auto *Op = dyn_cast<BinaryOperator>(&I)) {
      Instruction::BinaryOps Code = Op->getOpcode();
      bool Signed =
          Code == Instruction::AShr || Code == Instruction::SDiv || Code == Instruction::SRem;
      // The shift amount is never sign-extended.
      Value *A = operand(B, I, 0, Signed);
      Value *C = operand(B, I, 1, Signed && Code != Instruction::AShr);
      R = B.CreateBinOp(Code, A, C, I.getName());
      // Given operands with clear upper bits, these cannot set one. Others can: in i3, 7 + 1 gives
      // 8 in i8, which the mask turns back into 0.
      bool KeepsZeroes = Code == Instruction::And || Code == Instruction::Or ||
                         Code == Instruction::Xor || Code == Instruction::LShr ||
                         Code == Instruction::UDiv || Code == Instruction::URem;
      if (!KeepsZeroes)
        R = masked(B, R, Width);
    } else if (auto *Cmp = dyn_cast<ICmpInst>(&I)) {
      // Zero-extended, the i2 value 3 would compare as greater than 1, while a signed predicate
      // must see it as -1.
      bool Signed = Cmp->isSigned();
      R = B.CreateICmp(Cmp->getPredicate(), operand(B, I, 0, Signed), operand(B, I, 1, Signed),
                       I.getName());
    } else if (isa<SelectInst>(I)) {
      R = B.CreateSelect(I.getOperand(0), operand(B, I, 1, false), operand(B, I, 2, false),
                         I.getName());
    } else if (isa<FreezeInst>(I)) {
      R = B.CreateFreeze(operand(B, I, 0, false), I.getName());
    } else if (auto *Load = dyn_cast<LoadInst>(&I)) {
      // The bits above the width in memory are unspecified.
      Value *P = B.CreateBitCast(Load->getPointerOperand(),
                                 ResultTy->getPointerTo(Load->getPointerAddressSpace()));
      R = masked(B, B.CreateAlignedLoad(ResultTy, P, Load->getAlign(), Load->isVolatile()), Width);
    } else if (auto *Store = dyn_cast<StoreInst>(&I)) {
      Value *V = wide(Store->getValueOperand());
      Value *P = B.CreateBitCast(Store->getPointerOperand(),
                                 V->getType()->getPointerTo(Store->getPointerAddressSpace()));
      B.CreateAlignedStore(V, P, Store->getAlign(), Store->isVolatile());
      return;
    }
    // An odd-width result differs in type from R, so its uses cannot simply be redirected; their
    // own rewrite finds R through Map.
    if (OddResult)
      Map[&I] = R;
    else
      I.replaceAllUsesWith(R);
  }
};

} // namespace

bool widenOddWidthIntegers(Function &F) { return Widener(F).run(); }

} // namespace pxc
