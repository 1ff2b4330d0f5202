//===- ConversionChains.cpp - Conversions that undo each other ------------===//
#include "passes/feature/ConversionChains.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Bits of the significand, the implicit one included.
unsigned significandBits(const Type *T) {
  // Any type not listed here gives 0, and since no integer width is that small, the width
  // comparisons that use this result reject the type as inexact.
  if (T->isHalfTy())
    return 11;
  if (T->isFloatTy())
    return 24;
  if (T->isDoubleTy())
    return 53;
  return 0;
}

// An indirect call has no callee and yields an empty name, which matches none of the prefixes
// tested by the callers.
StringRef demangledCallee(const CallInst &Call) {
  const Function *Callee = Call.getCalledFunction();
  return Callee ? demangleBuiltinName(Callee->getName()) : StringRef();
}

bool isConvertCall(const Value *V) {
  auto *Call = dyn_cast<CallInst>(V);
  return Call && Call->arg_size() >= 1 && demangledCallee(*Call).startswith("convert_");
}

bool isUnsignedParameterCode(StringRef Parameters) {
  // The code for half is "Dh", whose last letter is also the code for unsigned char, so it has to
  // be ruled out before the last letter is looked at.
  if (Parameters.empty() || Parameters.endswith("Dh"))
    return false;
  return StringRef("hjtm").contains(Parameters.back());
}

// convert_T(x) where x already has the call's type: an identity unless it
// changes signedness (convert_uint of an int stays).
bool isIdentityConversion(const CallInst &Call) {
  // The callee is not tested for null: visitCall gets here only after a "convert_" prefix matched,
  // which an indirect call cannot do.
  StringRef Name = Call.getCalledFunction()->getName();
  StringRef Identifier = demangleBuiltinName(Name);
  // Dropping the identifier from the longer form leaves the parameter codes. For convert_uint of
  // an int they end in "i", so the destination is unsigned, the source is not, and the call stays;
  // with "j" both are unsigned and the call is an identity.
  StringRef Parameters = demangleBuiltinName(Name, true).drop_front(Identifier.size());
  bool DestinationUnsigned = Identifier.drop_front(strlen("convert_")).startswith("u");
  return DestinationUnsigned == isUnsignedParameterCode(Parameters);
}

// The operand of a cast of opposite kind: fptosi <-> sitofp.
bool isOppositeCast(const Instruction *A, const Instruction *B) {
  // Only the signed casts match, so chains built from uitofp and fptoui are left as they are.
  return (isa<FPToSIInst>(A) && isa<SIToFPInst>(B)) || (isa<SIToFPInst>(A) && isa<FPToSIInst>(B));
}

// sitofp of the integer type is exact, so fptosi(sitofp(k)) is k again.
bool isExactAlternation(const CastInst &Cast) {
  // The integer side is the result of fptosi but the source of sitofp. An i16 through float passes
  // (16 <= 24), an i32 through float does not (32 > 24), and an i32 through double does (32 <=
  // 53).
  Type *Int = isa<FPToSIInst>(Cast) ? Cast.getType() : Cast.getSrcTy();
  Type *FP = isa<FPToSIInst>(Cast) ? Cast.getSrcTy() : Cast.getType();
  return Int->getScalarSizeInBits() <= significandBits(FP->getScalarType());
}

// Rewrites uses during one walk over the function and leaves the replaced instructions in their
// blocks until the walk is over. Until then Gone tells them apart from live ones, both in the walk
// and in use lists.
class ConversionCleaner {
public:
  explicit ConversionCleaner(Function &F) : F(F) {}

  bool run() {
    for (Instruction &I : instructions(F)) {
      if (Gone.count(&I))
        continue;
      if (auto *Call = dyn_cast<CallInst>(&I))
        visitCall(*Call);
      else if (isa<FPToSIInst>(I) || isa<SIToFPInst>(I))
        visitAlternation(cast<CastInst>(I));
    }
    // Draining has to wait for the end of the loop, because deleting instructions during the walk
    // could invalidate its iterator.
    Eraser.drain();
    return Changed;
  }

private:
  // Old keeps its own operands until the drain, so it still shows up among their users; each
  // search through users must therefore check Gone.
  void replaceAndQueue(Instruction &Old, Value *New) {
    Old.replaceAllUsesWith(New);
    Gone.insert(&Old);
    Eraser.insert(&Old);
    Changed = true;
  }

  void visitCall(CallInst &Call) {
    if (Call.arg_size() < 1)
      return;
    StringRef Name = demangledCallee(Call);
    Value *Arg = Call.getArgOperand(0);
    if (Name.startswith("::VEM:packToHalf")) {
      auto *Ext = dyn_cast<FPExtInst>(Arg);
      // The pack call itself is not queued and stays in the block, so the test for remaining uses
      // keeps a second run from reporting a change again.
      if (Ext && Ext->getOperand(0)->getType() == Call.getType() && !Call.use_empty()) {
        Call.replaceAllUsesWith(Ext->getOperand(0));
        Changed = true;
      }
      return;
    }
    if (!Name.startswith("convert_"))
      return;
    if (isConvertCall(Arg)) {
      Value *X = cast<CallInst>(Arg)->getArgOperand(0);
      if (X->getType() == Call.getType() &&
          isExactRoundTrip(getBaseScalarType(X->getType()), getBaseScalarType(Arg->getType()))) {
        replaceAndQueue(Call, X);
        return;
      }
    }
    if (Arg->getType() == Call.getType() && isIdentityConversion(Call))
      replaceAndQueue(Call, Arg);
  }

  // First is a cast whose user Back returns to First's source type; later
  // casts of the walk between the same two types repeat one of the pair.
  void visitAlternation(CastInst &First) {
    if (!isExactAlternation(First))
      return;
    SmallVector<CastInst *, 4> Backs;
    // A replaced cast can still be listed as a user here. In a = fptosi x, b = sitofp a, c =
    // fptosi b, the visit to a replaces c, and the later visit to b still finds c among the users
    // of b.
    for (User *U : First.users())
      if (auto *Back = dyn_cast<CastInst>(U); Back && !Gone.count(Back) &&
                                              isOppositeCast(&First, Back) &&
                                              Back->getType() == First.getSrcTy())
        Backs.push_back(Back);
    for (CastInst *Back : Backs) {
      // The whole walk first: replacing moves the users it follows.
      SmallVector<CastInst *, 8> Later;
      SmallVector<Instruction *, 8> Walk{Back};
      while (!Walk.empty()) {
        Instruction *Current = Walk.pop_back_val();
        // A cast continues the walk only if it returns to the type its predecessor started from,
        // so the types keep alternating between the same two.
        for (User *N : Current->users()) {
          auto *Cast = dyn_cast<CastInst>(N);
          if (!Cast || Gone.count(Cast) || !isOppositeCast(Current, Cast) ||
              Cast->getType() != Current->getOperand(0)->getType() || is_contained(Later, Cast))
            continue;
          Walk.push_back(Cast);
          Later.push_back(Cast);
        }
      }
      // With a = fptosi x, b = sitofp a, c = fptosi b and d = sitofp c, First is a and Back is b;
      // c has the opcode of a and becomes a, and d becomes b. Both replacements dominate the casts
      // they replace, since the chain runs through them.
      for (CastInst *Cast : Later)
        replaceAndQueue(*Cast, Cast->getOpcode() == First.getOpcode() ? &First
                                                                      : static_cast<Value *>(Back));
    }
  }

  Function &F;
  RecursiveValueEraser Eraser;
  SmallPtrSet<Instruction *, 16> Gone;
  bool Changed = false;
};

} // namespace

bool isExactRoundTrip(Type *Source, Type *Middle) {
  if (Source == Middle)
    return true;
  if (Source->isIntegerTy()) {
    unsigned Width = Source->getIntegerBitWidth();
    // Equal widths were already accepted above, because LLVM has a single type object for each
    // integer width in a context. What remains must be strictly wider: i16 through i32 passes, i32
    // through i16 does not.
    if (Middle->isIntegerTy())
      return Middle->getIntegerBitWidth() > Width;
    return Width <= significandBits(Middle);
  }
  if (Source->isHalfTy())
    return Middle->isFloatTy() || Middle->isDoubleTy();
  if (Source->isFloatTy())
    return Middle->isDoubleTy();
  // A double source ends up here unless Middle is double too, as no wider type is considered.
  return false;
}

bool removeRedundantConversions(Function &F) { return ConversionCleaner(F).run(); }

} // namespace pxc
