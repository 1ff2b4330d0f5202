//===- AtomicBuiltins.cpp - OpenCL atomic_/atom_ and GLSL atomic bodies ---===//
//
// Each body is one atomic instruction on the pointer argument, relaxed
// (monotonic) at system scope, naturally aligned, and inlined into every
// caller.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// The operand of a read-modify-write body.
enum class AtomicOperand { Value, One, Zero };

// One read-modify-write body in four choices: the instruction, the source of its second operand,
// and two exceptions to the plain form.
struct AtomicKind {
  AtomicRMWInst::BinOp Op;
  AtomicOperand Operand;
  // min and max: the value argument's signedness picks the signed form.
  bool BySign;
  // atomicCounterDecrement: the value after the operation.
  bool ReturnNew;
};

// False for a null type, which is what argType gives for an absent argument, and for a null
// pointee.
bool pointsToInteger(Type *T) {
  Type *Pointee = T ? getPointerElementType(T) : nullptr;
  return Pointee && Pointee->isIntegerTy();
}

// Serves every atomic here except compare-and-exchange. AtomicKind decides what accepts asks of
// the signature and what generate emits.
class AtomicRMWBody : public GeneralBody {
public:
  AtomicRMWBody(const BuiltinContext &C, AtomicKind K) : GeneralBody(C), K(K) {}
  bool accepts() override {
    // The One and Zero forms make up their own operand, so the pointer is enough. Further
    // arguments are not refused.
    const unsigned Want = K.Operand == AtomicOperand::Value ? 2 : 1;
    if (numArgs() < Want || !argIsPointer(0))
      return false;
    Type *Pointee = getPointerElementType(argType(0));
    // Exchange only moves bits, so it also takes a 32-bit float. The other operations used here
    // are integer ones.
    if (!Pointee ||
        !(Pointee->isIntegerTy() || (K.Op == AtomicRMWInst::Xchg && Pointee->isFloatTy())))
      return false;
    // The types must match exactly: an i64 value for an i32 pointer is refused. One and Zero do
    // not look at argument 1.
    return K.Operand != AtomicOperand::Value || argType(1) == Pointee;
  }
  void generate() override {
    makeInline();
    BuiltinValue P = arg(0, "pointer");
    Type *Pointee = getPointerElementType(P.getType());
    AtomicRMWInst::BinOp Op = K.Op;
    BuiltinValue V;
    switch (K.Operand) {
    case AtomicOperand::Value: {
      BuiltinValue Src = arg(1, "srcVal");
      // V is marked unsigned whatever the source was, so the test below has to ask Src for the
      // sign.
      V = BuiltinValue(this, false, BuiltinOperand(Src).get(Pointee, false));
      // The kind names the signed form, and an unsigned source switches it. Against 1, the bits
      // 0xffffffff lose a signed max (as -1) but win an unsigned one. Any operation other than Max
      // becomes UMin, so BySign may be set only with Max or Min.
      if (K.BySign && !Src.isSigned())
        Op = Op == AtomicRMWInst::Max ? AtomicRMWInst::UMax : AtomicRMWInst::UMin;
      break;
    }
    case AtomicOperand::One:
      V = BuiltinValue(this, false, BuiltinOperand::fromInt(1).get(Pointee, false));
      break;
    case AtomicOperand::Zero:
      // Adding zero leaves memory as it was and yields the current value, which makes this an
      // atomic read.
      V = BuiltinValue(this, false, getUInt32(0).castTo(Pointee, false).getValue());
      break;
    }
    BuiltinValue Old = atomicRMW(Op, P, V);
    // The instruction yields the value from before the operation. With ReturnNew a counter at 5 is
    // stored as 4, Old is 5 and 4 is returned. The 1 is fixed, so ReturnNew fits only Sub with
    // operand One.
    ret(K.ReturnNew ? Old - 1u : Old);
  }

private:
  AtomicKind K;
};

class AtomicCmpXchgBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    // The value to compare and the new value must both have exactly the pointee's type, since the
    // instruction takes one type for all three.
    return numArgs() == 3 && pointsToInteger(argType(0)) &&
           argType(1) == getPointerElementType(argType(0)) && argType(2) == argType(1);
  }
  void generate() override {
    makeInline();
    BuiltinValue P = arg(0, "pointer"), Cmp = arg(1, "cmp"), New = arg(2, "new");
    Type *Pointee = getPointerElementType(P.getType());
    Value *C = BuiltinOperand(Cmp).get(Pointee, false);
    Value *N = BuiltinOperand(New).get(Pointee, false);
    // The natural alignment is the operand's size in whole bytes: 32 bits give (32 + 7) / 8 = 4.
    // Align requires a power of two.
    const uint64_t Bytes = (New.getType()->getPrimitiveSizeInBits().getFixedSize() + 7) / 8;
    // The two orderings are for success and failure; both are relaxed.
    auto *I = new AtomicCmpXchgInst(P.getValue(), C, N, Align(Bytes), AtomicOrdering::Monotonic,
                                    AtomicOrdering::Monotonic, SyncScope::System);
    builder().Insert(I);
    // The instruction yields a pair of old value and success flag. Field 0 is returned whether or
    // not the exchange took place, so a caller detects success by comparing it with cmp.
    ret(BuiltinValue(this, New.isSigned(), builder().CreateExtractValue(I, 0)));
  }
};

// The defaults describe the common case: operand from the argument, sign ignored, old value
// returned.
constexpr AtomicKind kind(AtomicRMWInst::BinOp Op, AtomicOperand O = AtomicOperand::Value,
                          bool BySign = false, bool ReturnNew = false) {
  return {Op, O, BySign, ReturnNew};
}

// The false runs the body through generate, not the scalarising emit.
void runAtomic(const BuiltinContext &C, AtomicKind K) {
  runGeneralBody<AtomicRMWBody>(C, false, K);
}

} // namespace

void writeCL_atomic_add(const BuiltinContext &C) { runAtomic(C, kind(AtomicRMWInst::Add)); }
void writeCL_atomic_sub(const BuiltinContext &C) { runAtomic(C, kind(AtomicRMWInst::Sub)); }
void writeCL_atomic_and(const BuiltinContext &C) { runAtomic(C, kind(AtomicRMWInst::And)); }
void writeCL_atomic_or(const BuiltinContext &C) { runAtomic(C, kind(AtomicRMWInst::Or)); }
void writeCL_atomic_xor(const BuiltinContext &C) { runAtomic(C, kind(AtomicRMWInst::Xor)); }
void writeCL_atomic_xchg(const BuiltinContext &C) { runAtomic(C, kind(AtomicRMWInst::Xchg)); }
// Max stands for both forms here; the body picks UMax when the argument is unsigned.
void writeCL_atomic_max(const BuiltinContext &C) {
  runAtomic(C, kind(AtomicRMWInst::Max, AtomicOperand::Value, true));
}
void writeCL_atomic_min(const BuiltinContext &C) {
  runAtomic(C, kind(AtomicRMWInst::Min, AtomicOperand::Value, true));
}
// The operation is already the unsigned one, so the argument's sign is not consulted.
void writeGL_atomicUMax(const BuiltinContext &C) { runAtomic(C, kind(AtomicRMWInst::UMax)); }
void writeGL_atomicUMin(const BuiltinContext &C) { runAtomic(C, kind(AtomicRMWInst::UMin)); }
void writeCL_atomic_inc(const BuiltinContext &C) {
  runAtomic(C, kind(AtomicRMWInst::Add, AtomicOperand::One));
}
void writeCL_atomic_dec(const BuiltinContext &C) {
  runAtomic(C, kind(AtomicRMWInst::Sub, AtomicOperand::One));
}
// The last flag makes this the one handler that returns the decremented value.
void writeGL_atomicCounterDecrement(const BuiltinContext &C) {
  runAtomic(C, kind(AtomicRMWInst::Sub, AtomicOperand::One, false, true));
}
void writeGL_atomicCounter(const BuiltinContext &C) {
  runAtomic(C, kind(AtomicRMWInst::Add, AtomicOperand::Zero));
}
void writeCL_atomic_cmpxchg(const BuiltinContext &C) {
  runGeneralBody<AtomicCmpXchgBody>(C, false);
}

} // namespace pxc
