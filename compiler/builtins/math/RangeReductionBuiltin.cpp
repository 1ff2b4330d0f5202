//===- RangeReductionBuiltin.cpp - Reduction of x by pi/2 -----------------===//
//
// "::VEM::RangeReduction"(x) returns {r, q} with x = q * pi/2 + r and
// |r| <= pi/4, for finite float x. Below 2*pi four fused subtractions of a
// split pi/2 suffice. Above, the 24-bit significand is multiplied by 192
// bits of 2/pi in 32-bit integer words; a 96-bit window of the product
// holds the two low integer bits and the fraction, which is scaled by pi/2
// in fixed point and assembled into a float bit by bit.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"
#include "builtins/math/TwoOverPiWords.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {

const uint32_t TwoOverPiWords[6] = {0x3C439041u, 0xDB629599u, 0xF534DDC0u,
                                    0xFC2757D1u, 0x4E441529u, 0xA2F9836Eu};

namespace {

constexpr uint32_t TwoPi = 0x40C90FDBu;
constexpr uint32_t TwoOverPi = 0x3F22F983u;
// pi/2 in four parts, each exact in its product with a small integer.
const uint32_t PiOverTwoParts[] = {0x3FC90000u, 0x39FD8000u, 0x34A88000u, 0x2E85A309u};
// pi/2 * 2^31, rounded.
constexpr uint32_t PiOverTwoFixed = 0xC90FDAA2u;
constexpr uint32_t SignBit = 0x80000000u;

class RangeReductionBuiltin : public AccurateMathBody {
public:
  explicit RangeReductionBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "f") {}

  bool accepts() override {
    auto *ST = dyn_cast<StructType>(function().getReturnType());
    return MathBody::accepts() && argType(0)->isFloatTy() && ST && ST->getNumElements() == 2 &&
           ST->getElementType(0)->isFloatTy() && ST->getElementType(1)->isIntegerTy(32);
  }

  void generate() override {
    Type *Int32 = builder().getInt32Ty();
    BuiltinValue X = argument(0, "src");
    BuiltinVariable Return(*this, "return", function().getReturnType(), false);

    beginIf(abs(X) < TwoPi);
    BuiltinValue K = callBuiltin("rint", {X * TwoOverPi}, X.getType());
    Return[1] = K.convertTo(Int32, true);
    BuiltinValue MinusK = K.negate();
    BuiltinValue R = X;
    for (uint32_t Part : PiOverTwoParts)
      R = fma(MinusK, Part, R);
    Return[0] = R;
    ret(Return);
    endIf();

    BuiltinValue Bits = X.asInt(false);
    BuiltinValue E7 = (Bits >> 23u) & 127u;
    BuiltinValue M = (Bits << 8u) | SignBit;

    // M * T, without its lowest word.
    BuiltinVariable Results(*this, "results", ArrayType::get(Int32, 6), false);
    BuiltinVariable Hi(*this, "Hi", Int32, false);
    Hi = umulh(M, TwoOverPiWords[0]);
    for (unsigned I = 1; I < 6; ++I) {
      BuiltinValue H = umulh(M, TwoOverPiWords[I]);
      BuiltinValue L = umull(M, TwoOverPiWords[I]);
      BuiltinValue S = Hi.read() + L;
      Hi = select(S < L, H + 1u, H);
      Results[I - 1] = S;
    }
    Results[5] = Hi;

    // The 96-bit window that starts two bits above the binary point, less
    // the shift of the step below.
    BuiltinVariable Lo(*this, "Lo", Int32, false);
    BuiltinVariable VeryLo(*this, "VeryLo", Int32, false);
    beginSwitch(E7 >> 5u);
    for (unsigned Window = 3; Window >= 1; --Window) {
      addSwitchCase(Window);
      Hi = Results[5 - Window];
      Lo = Results[4 - Window];
      VeryLo = Results[3 - Window];
      endSwitchCase();
    }
    beginSwitchDefault();
    Hi = Results[5];
    Lo = Results[4];
    VeryLo = Results[3];
    endSwitch();

    BuiltinValue Shift = E7 & 31u;
    beginIf(Shift != 0u);
    BuiltinValue Back = operatorMinusLiteral(32u, Shift);
    Hi = (Hi.read() << Shift) | (Lo.read() >> Back);
    Lo = (Lo.read() << Shift) | (VeryLo.read() >> Back);
    endIf();

    // The quadrant: two integer bits, plus one when the fraction reaches
    // one half.
    BuiltinVariable Quadrant(*this, "qualVal", Int32, false);
    Quadrant = Hi.read() >> 30u;
    Hi = (Hi.read() << 2u) | (Lo.read() >> 30u);
    Lo = Lo.read() << 2u;
    BuiltinVariable Temp(*this, "temp", Int32, false);
    Temp = select(Lo.read() != 0u, Hi.read() + 1u, Hi.read()) & SignBit;
    Temp = select(Temp.read() != 0u, getUInt32(1), getUInt32(0));
    Quadrant = Quadrant.read() + Temp;
    BuiltinVariable Sign(*this, "sign", Int32, false);
    Sign = 0u;
    beginIf(X < 0u);
    Quadrant = Quadrant.read().negate();
    Sign = SignBit;
    endIf();
    Return[1] = Quadrant;
    // In the next quadrant the remainder is the fraction minus one.
    beginIf(Temp.read() != 0u);
    BuiltinValue NotHi = ~Hi.read();
    Hi = select(Lo.read() == 0u, NotHi + 1u, NotHi);
    Lo = Lo.read().negate();
    Sign = select(Sign.read() != 0u, getUInt32(0), getUInt32(SignBit));
    endIf();

    BuiltinVariable HiI32(*this, "HiI32", Int32, true);
    BuiltinVariable ExpPart(*this, "ExpPart", Int32, true);
    HiI32 = Hi.read();
    ExpPart.assignInt(1);
    normalise(HiI32, Lo, ExpPart);
    Lo = umull(HiI32.read().asInt(false), PiOverTwoFixed);
    HiI32 = umulh(HiI32.read().asInt(false), PiOverTwoFixed);
    normalise(HiI32, Lo, ExpPart);
    beginIf(Lo.read() != 0u);
    HiI32 = HiI32.read() + 1u;
    endIf();

    BuiltinVariable RetVal(*this, "retVal", Int32, false);
    BuiltinValue Significand = HiI32.read().asInt(false);
    RetVal = (((ExpPart.read() + 126u) << 23u).asInt(false)) | ((Significand >> 8u) & 0x7FFFFFu);
    beginIf((HiI32.read() & 0x80u) != 0u);
    RetVal = RetVal.read() + 1u;
    endIf();
    RetVal = RetVal.read() | Sign;
    Return[0] = RetVal.read().asFloat();
    ret(Return);
  }

private:
  BuiltinValue umulh(const BuiltinValue &A, uint32_t B) {
    return callIntrinsic(ZYTIntrinsic::umulh, {A, getUInt32(B)}).asInt(false);
  }
  BuiltinValue umull(const BuiltinValue &A, uint32_t B) {
    return callIntrinsic(ZYTIntrinsic::umull, {A, getUInt32(B)}).asInt(false);
  }

  // Shifts HiI32:Lo left until bit 31 of HiI32 is set, counting down
  // ExpPart.
  void normalise(BuiltinVariable &HiI32, BuiltinVariable &Lo, BuiltinVariable &ExpPart) {
    beginWhile([&] { return HiI32.read() > BuiltinOperand::fromInt(0); }, "While");
    HiI32 = (HiI32.read() << 1u) | (Lo.read() >> 31u);
    Lo = Lo.read() << 1u;
    ExpPart.postDecrement();
    endLoop();
  }

  // The switch of this body: a scope whose first block ends in the switch
  // and whose exit is "SwitchExit".
  void beginSwitch(const BuiltinValue &Condition) {
    BasicBlock *Cur = builder().GetInsertBlock();
    BasicBlock *Exit = BasicBlock::Create(context(), "SwitchExit", &function());
    Exit->moveAfter(Cur);
    BasicBlock *Default = BasicBlock::Create(context(), "SwitchDefault", &function(), Exit);
    pushBlockScope({Cur, Exit, false});
    builder().CreateSwitch(Condition.getValue(), Default);
  }
  // Case N of the innermost switch; emission continues in its block.
  void addSwitchCase(uint32_t N) {
    const BlockScope &Scope = blockStack().back();
    auto *Switch = cast<SwitchInst>(Scope.ElseOrHead->getTerminator());
    BasicBlock *Case = BasicBlock::Create(context(), "SwitchCase", &function(), Scope.Exit);
    Switch->addCase(builder().getInt32(N), Case);
    if (!builder().GetInsertBlock()->getTerminator())
      builder().CreateBr(Case);
    builder().SetInsertPoint(Case);
  }
  void endSwitchCase() {
    if (!builder().GetInsertBlock()->getTerminator())
      builder().CreateBr(blockStack().back().Exit);
  }
  void beginSwitchDefault() {
    auto *Switch = cast<SwitchInst>(blockStack().back().ElseOrHead->getTerminator());
    builder().SetInsertPoint(Switch->getDefaultDest());
  }
  void endSwitch() {
    endSwitchCase();
    BlockScope Scope = popBlockScope();
    builder().SetInsertPoint(Scope.Exit);
  }
};

} // namespace

void writeCL_VEM_RangeReduction(const BuiltinContext &C) {
  runMathBody<RangeReductionBuiltin>(C, false);
}

} // namespace pxc
