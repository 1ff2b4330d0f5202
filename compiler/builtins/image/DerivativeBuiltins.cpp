//===- DerivativeBuiltins.cpp - dFdx, dFdy, fwidth, interpolateAt ---------===//
//
// Screen-space derivatives and fragment interpolation. The plain
// derivatives are target intrinsics; the fine and coarse ones and the
// interpolation functions are back-end functions that the writer
// translates. All of them read the other invocations of the quad, so their
// declarations are convergent: no pass may sink them into control flow.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/SampleCall.h"

using namespace llvm;

namespace pxc {
namespace {

AttributeList quadAttributes(LLVMContext &Ctx, bool ReadNone) {
  AttrBuilder Attrs(Ctx);
  Attrs.addAttribute(Attribute::Convergent);
  Attrs.addAttribute(Attribute::NoUnwind);
  if (ReadNone)
    Attrs.addAttribute(Attribute::ReadNone);
  return AttributeList::get(Ctx, AttributeList::FunctionIndex, Attrs);
}

class DerivativeBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 1 && argIsFloat(0) && function().getReturnType() == argType(0);
  }
};

// dFdx or dFdy of x.
class DerivativeBuiltin : public DerivativeBody {
public:
  DerivativeBuiltin(const BuiltinContext &C, ZYTIntrinsic ID) : DerivativeBody(C), ID(ID) {}
  void generate() override {
    makeInline();
    ret(callIntrinsic(ID, {arg(0, "x")}));
  }

private:
  ZYTIntrinsic ID;
};

// |d/dx| + |d/dy|, the y derivative taken first; plain (intrinsics) or
// through the fine or coarse back-end functions.
class WidthBuiltin : public DerivativeBody {
public:
  WidthBuiltin(const BuiltinContext &C, const char *X, const char *Y)
      : DerivativeBody(C), XFunction(X), YFunction(Y) {}
  void generate() override {
    makeInline();
    BuiltinValue V = arg(0, "x");
    BuiltinValue DY = abs(derivative(YFunction, ZYTIntrinsic::dFdy, V));
    BuiltinValue DX = abs(derivative(XFunction, ZYTIntrinsic::dFdx, V));
    ret(DX + DY);
  }

private:
  BuiltinValue derivative(const char *Function, ZYTIntrinsic Plain, const BuiltinValue &V) {
    if (!Function)
      return callIntrinsic(Plain, {V});
    return callBuiltin(Function, {V}, V.getType(), quadAttributes(context(), false));
  }
  const char *XFunction;
  const char *YFunction;
};

class InterpolateAtCentroidBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override { return numArgs() == 1; }
  void generate() override {
    makeInline();
    Type *RetT = function().getReturnType();
    ret(callBuiltin("VEM::InterPolateAtCentroid", {arg(0, "arg")}, RetT,
                    quadAttributes(context(), true)));
  }
};

// The sample index is clamped to the eight samples the hardware has, on
// both sides: a negative index must not reach it.
class InterpolateAtSampleBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override { return numArgs() == 2 && argIsInteger(1); }
  void generate() override {
    makeInline();
    BuiltinValue V = arg(0, "arg0");
    BuiltinValue S = arg(1, "arg1").convertTo(builder().getInt32Ty(), true);
    BuiltinValue Index = max(min(BuiltinValue(this, true, S.getValue()), getInt32(7)), getInt32(0));
    Type *RetT = function().getReturnType();
    ret(callBuiltin("VEM::InterPolateAtSample", {V, Index}, RetT, quadAttributes(context(), true)));
  }
};

class InterpolateAtOffsetBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override { return numArgs() == 2; }
  void generate() override {
    makeInline();
    BuiltinValue V = arg(0, "arg0"), D = arg(1, "arg1");
    Type *RetT = function().getReturnType();
    ret(callBuiltin("VEM::InterPolateAtOffset", {V, D}, RetT, quadAttributes(context(), true)));
  }
};

} // namespace

void writeGL_dFdx(const BuiltinContext &C) {
  runTextureBody<DerivativeBuiltin>(C, ZYTIntrinsic::dFdx);
}
void writeGL_dFdy(const BuiltinContext &C) {
  runTextureBody<DerivativeBuiltin>(C, ZYTIntrinsic::dFdy);
}
void writeGL_fwidth(const BuiltinContext &C) { runTextureBody<WidthBuiltin>(C, nullptr, nullptr); }
void writeGL_fwidthFine(const BuiltinContext &C) {
  runTextureBody<WidthBuiltin>(C, "::VEM:DSXF", "::VEM:DSYF");
}
void writeGL_fwidthCoarse(const BuiltinContext &C) {
  runTextureBody<WidthBuiltin>(C, "::VEM:DSXCOARSE", "::VEM:DSYCOARSE");
}
void writeGL_interpolateAtCentroid(const BuiltinContext &C) {
  runTextureBody<InterpolateAtCentroidBuiltin>(C);
}
void writeGL_interpolateAtSample(const BuiltinContext &C) {
  runTextureBody<InterpolateAtSampleBuiltin>(C);
}
void writeGL_interpolateAtOffset(const BuiltinContext &C) {
  runTextureBody<InterpolateAtOffsetBuiltin>(C);
}

} // namespace pxc
