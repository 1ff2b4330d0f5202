//===- DoubleBitPatterns.cpp - Sign, magnitude, words and fmod of doubles -===//
//
// Bodies that move bits of the 64-bit image and no arithmetic: negation,
// absolute value, sign transfer, the split into and join of two 32-bit
// words; and the remainder, whose exact integer core the math library has.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/DoubleEmulation.h"
#include "builtins/math/MathBuiltins.h"

#include "llvm/IR/Function.h"

using namespace llvm;

namespace pxc {

void preferInlining(Function &F) {
  F.removeFnAttr(Attribute::NoInline);
  F.addFnAttr(Attribute::AlwaysInline);
}

void keepOutOfLine(Function &F) {
  F.removeFnAttr(Attribute::AlwaysInline);
  F.addFnAttr(Attribute::NoInline);
}

namespace {

// Every bit of the image kept but the sign, which is inverted.
class DoubleNegBuiltin : public DoubleBody {
public:
  explicit DoubleNegBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    BuiltinVariable Bits(*this, "bit64Src", int64Type(), false);
    BuiltinVariable Sign(*this, "srcSign", int64Type(), false);
    Bits = image(Src);
    Sign = Bits.read() & u64(SignMask);
    Sign = Sign.read() ^ u64(SignMask);
    Bits = (Bits.read() & u64(MagnitudeMask)) | Sign.read();
    ret(fromImage(Bits.read()));
  }
};

class DoubleFabsBuiltin : public DoubleBody {
public:
  explicit DoubleFabsBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    BuiltinVariable Bits(*this, "bit64Src", int64Type(), false);
    BuiltinVariable Dest(*this, "dest", doubleType(), true);
    Bits = image(Src);
    Bits = Bits.read() & u64(MagnitudeMask);
    Dest = fromImage(Bits.read());
    ret(Dest);
  }
};

// The magnitude of src0 with the sign of src1.
class DoubleCopySignBuiltin : public DoubleBody {
public:
  explicit DoubleCopySignBuiltin(const BuiltinContext &C) : DoubleBody(C, 2) {}
  void generate() override {
    BuiltinValue Magnitude = arg(0, "src0"), SignSource = arg(1, "src1");
    BuiltinVariable Dest(*this, "dest", doubleType(), true);
    Dest = fromImage((image(Magnitude) & u64(MagnitudeMask)) | (image(SignSource) & u64(SignMask)));
    ret(Dest);
  }
};

// The low and the high word of the image, in this order.
class DoubleUnpackBuiltin : public DoubleBody {
public:
  explicit DoubleUnpackBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  bool accepts() override {
    auto *VT = dyn_cast<FixedVectorType>(function().getReturnType());
    return DoubleBody::accepts() && argType(0)->isDoubleTy() && VT && VT->getNumElements() == 2 &&
           VT->getElementType()->isIntegerTy(32);
  }
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    BuiltinVariable Bits(*this, "bit64Src", int64Type(), false);
    BuiltinVariable Words(*this, "vecSrc", function().getReturnType(), false);
    Bits = image(Src);
    Words = 0u;
    Words[BuiltinOperand(0u)] = Bits.read() & u64(0xFFFFFFFFull);
    Words[BuiltinOperand(1u)] = (Bits.read() >> u64(32)) & u64(0xFFFFFFFFull);
    ret(Words);
  }
};

// The inverse of the unpacking: 64 bits (two words, the low one first) as
// a double.
class DoublePackBuiltin : public DoubleBody {
public:
  explicit DoublePackBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  bool accepts() override {
    return DoubleBody::accepts() && function().getReturnType()->isDoubleTy() &&
           !argType(0)->isPointerTy() && argType(0)->getPrimitiveSizeInBits() == 64;
  }
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    BuiltinVariable Bits(*this, "bit64Src", int64Type(), false);
    BuiltinVariable Dest(*this, "doubleSrc", doubleType(), true);
    Bits = BuiltinValue(this, false, Src.getValue()).castTo(int64Type(), false);
    Dest = fromImage(Bits.read());
    ret(Dest);
  }
};

// frem: the exact remainder of the math library's 64-bit fmod.
class DoubleRemBuiltin : public DoubleBody {
public:
  explicit DoubleRemBuiltin(const BuiltinContext &C) : DoubleBody(C, 2) {}
  void generate() override {
    BuiltinValue X = arg(0, "lhs"), Y = arg(1, "rhs");
    emitDoubleRemainder(*this, X, Y, DoubleRemainderKind::Fmod);
  }
};

} // namespace

void emulateDoubleNeg(const BuiltinContext &C) { runMathBody<DoubleNegBuiltin>(C, true); }

void emulateDoubleFNeg(const BuiltinContext &C) {
  runMathBody<DoubleNegBuiltin>(C, true);
  preferInlining(C.function);
}

void emulateDoubleFabs(const BuiltinContext &C) { runMathBody<DoubleFabsBuiltin>(C, true); }
void emulateDoubleCopySign(const BuiltinContext &C) { runMathBody<DoubleCopySignBuiltin>(C, true); }
void emulateDoubleUnpack(const BuiltinContext &C) { runMathBody<DoubleUnpackBuiltin>(C, false); }
void emulateDoublePack(const BuiltinContext &C) { runMathBody<DoublePackBuiltin>(C, false); }
void emulateDoubleRem(const BuiltinContext &C) { runMathBody<DoubleRemBuiltin>(C, true); }

} // namespace pxc
