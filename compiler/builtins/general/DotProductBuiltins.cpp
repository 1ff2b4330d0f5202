//===- DotProductBuiltins.cpp - Packed 8-bit integer dot products ---------===//
//
// The operands are either 32-bit integers holding four 8-bit lanes (lane i
// in bits 8i to 8i + 7) or vectors of 8-bit integers. The plain products
// sum the lane products lane by lane; the unsigned packed form with a 32-bit
// result is the shader core's own instruction, "VEM::DotU8" with a zero
// accumulator. The accumulating forms add with saturation.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"

using namespace llvm;

namespace pxc {
namespace {

bool isPackedOrBytes(Type *T) {
  if (!T)
    return false;
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return VT->getElementType()->isIntegerTy(8);
  return T->isIntegerTy(32);
}

class DotBody : public GeneralBody {
public:
  DotBody(const BuiltinContext &C, bool XSigned, bool YSigned)
      : GeneralBody(C), XSigned(XSigned), YSigned(YSigned) {}
  bool accepts() override {
    return numArgs() == 2 && isPackedOrBytes(argType(0)) && argType(1) == argType(0) &&
           function().getReturnType()->isIntegerTy();
  }
  void generate() override {
    makeInline();
    Type *R = function().getReturnType();
    const BuiltinValue &X = args()[0], &Y = args()[1];
    const bool Packed = !X.getType()->isVectorTy();
    if (Packed && !XSigned && !YSigned && R->isIntegerTy(32))
      return ret(callBuiltin("VEM::DotU8", {X, Y, getUInt32(0)}, R));
    const unsigned N = Packed ? 4 : cast<FixedVectorType>(X.getType())->getNumElements();
    BuiltinVariable Res(*this, "res", R, true);
    Res.assignInt(0);
    for (unsigned I = 0; I < N; ++I) {
      BuiltinVariable XVal(*this, "xVal", R, XSigned);
      lane(XVal, X, I, XSigned, "xByte");
      BuiltinVariable YVal(*this, "yVal", R, YSigned);
      lane(YVal, Y, I, YSigned, "yByte");
      Res += XVal.read() * YVal.read();
    }
    ret(Res);
  }

private:
  // Val = lane I of V, extended by Signed.
  void lane(BuiltinVariable &Val, const BuiltinValue &V, unsigned I, bool Signed,
            StringRef ByteName) {
    if (V.getType()->isVectorTy()) {
      Val = V[BuiltinOperand(I)].read().asInt(Signed);
      return;
    }
    BuiltinVariable Byte(*this, ByteName, builder().getInt8Ty(), Signed);
    Byte = V >> BuiltinOperand(8 * I);
    Val = Byte.read();
  }

  bool XSigned, YSigned;
};

struct AccSatKind {
  const char *Dot;
  bool Signed;
};

class DotAccSatBody : public GeneralBody {
public:
  DotAccSatBody(const BuiltinContext &C, AccSatKind K) : GeneralBody(C), K(K) {}
  bool accepts() override {
    return numArgs() == 3 && isPackedOrBytes(argType(0)) && argType(1) == argType(0) &&
           argIsInteger(2) && function().getReturnType()->isIntegerTy();
  }
  void generate() override {
    makeInline();
    const BuiltinValue &Z = args()[2];
    BuiltinValue D = callBuiltin(K.Dot, {args()[0], args()[1]}, Z.getType()).asInt(K.Signed);
    ret(callBuiltin("VEM::AddSat", {Z, D}, function().getReturnType()));
  }

private:
  AccSatKind K;
};

// dot_acc_sat: the accumulating form named by the operands' signedness.
class DotAccSatGenericBody : public DotAccSatBody {
public:
  explicit DotAccSatGenericBody(const BuiltinContext &C) : DotAccSatBody(C, {"", false}) {}
  void generate() override {
    const bool XS = args()[0].isSigned(), YS = args()[1].isSigned();
    const char *Callee = XS ? (YS ? "VEM::SDotAccSat" : "VEM::SUDotAccSat")
                            : (YS ? "VEM::USDotAccSat" : "VEM::UDotAccSat");
    ret(callBuiltin(Callee, {args()[0], args()[1], args()[2]}, function().getReturnType()));
  }
};

} // namespace

void writeCL_VEM_SDot(const BuiltinContext &C) { runGeneralBody<DotBody>(C, false, true, true); }
void writeCL_VEM_UDot(const BuiltinContext &C) { runGeneralBody<DotBody>(C, false, false, false); }
void writeCL_VEM_SUDot(const BuiltinContext &C) { runGeneralBody<DotBody>(C, false, true, false); }
void writeCL_VEM_USDot(const BuiltinContext &C) { runGeneralBody<DotBody>(C, false, false, true); }
void writeCL_VEM_SDotAccSat(const BuiltinContext &C) {
  runGeneralBody<DotAccSatBody>(C, false, AccSatKind{"VEM::SDot", true});
}
void writeCL_VEM_UDotAccSat(const BuiltinContext &C) {
  runGeneralBody<DotAccSatBody>(C, false, AccSatKind{"VEM::UDot", false});
}
void writeCL_VEM_SUDotAccSat(const BuiltinContext &C) {
  runGeneralBody<DotAccSatBody>(C, false, AccSatKind{"VEM::SUDot", true});
}
void writeCL_VEM_USDotAccSat(const BuiltinContext &C) {
  runGeneralBody<DotAccSatBody>(C, false, AccSatKind{"VEM::USDot", false});
}
void writeCL_dot_acc_sat(const BuiltinContext &C) {
  runGeneralBody<DotAccSatGenericBody>(C, false);
}

} // namespace pxc
