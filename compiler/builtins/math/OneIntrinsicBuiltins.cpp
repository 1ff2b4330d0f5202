//===- OneIntrinsicBuiltins.cpp - Bodies of one intrinsic call, log, log10 ===//
//
// Fifteen built-ins are one call of an LLVM or target intrinsic on the
// function's own arguments, vectors included; log and log10 multiply log2 by
// a float constant. The OpenCL handlers leave the attributes alone, the GLSL
// and Vulkan handlers mark the function alwaysinline.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathBuiltins.h"

using namespace llvm;

namespace pxc {
namespace {

// Writes bodies that forward the function's arguments to one intrinsic, or scale a log2 by a
// constant. The base class keeps either an LLVM or a target intrinsic ID, and generate picks the
// call by whether the LLVM ID is set. The templates below turn an ID and its arity into a distinct
// type, because runMathBody chooses a body by type and passes it no ID. The handlers at the end
// bind each built-in name to such a type, and OpenCL and graphics names share them.
class OneIntrinsicBuiltin : public MathBody {
public:
  OneIntrinsicBuiltin(const BuiltinContext &C, Intrinsic::ID ID, const char *Shape)
      : MathBody(C, Shape), LLVMID(ID) {}
  // Leaves LLVMID at not_intrinsic, the mark by which generate recognises a target intrinsic.
  OneIntrinsicBuiltin(const BuiltinContext &C, ZYTIntrinsic ID, const char *Shape)
      : MathBody(C, Shape), TargetID(ID) {}
  void generate() override {
    // Arguments are forwarded in declaration order, so a built-in fits here only if its parameters
    // line up with the intrinsic's operands, as in fma(a, b, c).
    BuiltinOperandList Ops(args().begin(), args().end());
    ret(LLVMID != Intrinsic::not_intrinsic ? callIntrinsic(LLVMID, Ops)
                                           : callIntrinsic(TargetID, Ops));
  }

private:
  Intrinsic::ID LLVMID = Intrinsic::not_intrinsic;
  ZYTIntrinsic TargetID{};
};

// Arity floating-point arguments of one element type.
constexpr const char *shapeOfArity(unsigned Arity) {
  // Every arity other than 1 and 2 yields "fff", so an intrinsic with four operands would need a
  // new case here.
  return Arity == 1 ? "f" : Arity == 2 ? "ff" : "fff";
}
template <Intrinsic::ID ID, unsigned Arity> struct LLVMIntrinsicBuiltin : OneIntrinsicBuiltin {
  explicit LLVMIntrinsicBuiltin(const BuiltinContext &C)
      : OneIntrinsicBuiltin(C, ID, shapeOfArity(Arity)) {}
};
// The shape is fixed to one floating-point argument, which suits rsqrt and atan; a target
// intrinsic with two operands would need an arity parameter like the template above.
template <ZYTIntrinsic ID> struct TargetIntrinsicBuiltin : OneIntrinsicBuiltin {
  explicit TargetIntrinsicBuiltin(const BuiltinContext &C) : OneIntrinsicBuiltin(C, ID, "f") {}
};

using Exp2Builtin = LLVMIntrinsicBuiltin<Intrinsic::exp2, 1>;
using RsqrtBuiltin = TargetIntrinsicBuiltin<ZYTIntrinsic::rsqrt>;
using Log2Builtin = LLVMIntrinsicBuiltin<Intrinsic::log2, 1>;
using SqrtBuiltin = LLVMIntrinsicBuiltin<Intrinsic::sqrt, 1>;
using AtanBuiltin = TargetIntrinsicBuiltin<ZYTIntrinsic::atan>;
using CosBuiltin = LLVMIntrinsicBuiltin<Intrinsic::cos, 1>;
using SinBuiltin = LLVMIntrinsicBuiltin<Intrinsic::sin, 1>;
using CeilBuiltin = LLVMIntrinsicBuiltin<Intrinsic::ceil, 1>;
using FloorBuiltin = LLVMIntrinsicBuiltin<Intrinsic::floor, 1>;
// Ties to even: llvm.round rounds them away from zero, and constant folding
// follows that meaning.
using RintBuiltin = LLVMIntrinsicBuiltin<Intrinsic::roundeven, 1>;
using CopysignBuiltin = LLVMIntrinsicBuiltin<Intrinsic::copysign, 2>;
using FabsBuiltin = LLVMIntrinsicBuiltin<Intrinsic::fabs, 1>;
using FminBuiltin = LLVMIntrinsicBuiltin<Intrinsic::minnum, 2>;
using FmaxBuiltin = LLVMIntrinsicBuiltin<Intrinsic::maxnum, 2>;
using FmaBuiltin = LLVMIntrinsicBuiltin<Intrinsic::fma, 3>;

// log2(x) times a float constant (ln 2 or log10 2 rounded to float),
// materialised in x's element type.
class ScaledLog2Builtin : public MathBody {
public:
  // Multiplier is the bit pattern of a float, not a number to convert: 0x3F317218 stands for about
  // 0.693147.
  ScaledLog2Builtin(const BuiltinContext &C, uint32_t Multiplier, bool Inline)
      : MathBody(C, "f"), Multiplier(Multiplier), Inline(Inline) {}
  void generate() override {
    if (Inline)
      makeInline();
    BuiltinValue X = arg(0, "x");
    // Uses log_b(x) = log2(x) * log_b(2): for x = 8, log2 gives 3, so log yields about 2.0794 and
    // log10 about 0.90309. The multiplier is positive, so the -infinity that log2 gives for zero
    // keeps its sign.
    ret(callIntrinsic(Intrinsic::log2, {X}) * BuiltinOperand(Multiplier));
  }

private:
  uint32_t Multiplier;
  bool Inline;
};

struct LogBuiltin : ScaledLog2Builtin {
  explicit LogBuiltin(const BuiltinContext &C) : ScaledLog2Builtin(C, 0x3F317218u, true) {}
};
// 0x3E9A209B is about 0.30103. Unlike log, this body does not ask for makeInline.
struct Log10Builtin : ScaledLog2Builtin {
  explicit Log10Builtin(const BuiltinContext &C) : ScaledLog2Builtin(C, 0x3E9A209Bu, false) {}
};

// The GLSL and Vulkan entries: the OpenCL body, then alwaysinline.
template <class Body> void runGraphicsOneIntrinsic(const BuiltinContext &C) {
  runMathBody<Body>(C, false);
  // A refused declaration still has no body at this point and keeps its attributes as they were,
  // so the test has to follow runMathBody.
  if (!C.function.isDeclaration())
    C.function.addFnAttr(Attribute::AlwaysInline);
}

} // namespace

// Scalarising is false throughout these handlers: the bodies have no branches, so a float4 call
// becomes one float4 intrinsic call instead of four scalar ones.
void writeCL_native_exp2(const BuiltinContext &C) { runMathBody<Exp2Builtin>(C, false); }
void writeCL_native_rsqrt(const BuiltinContext &C) { runMathBody<RsqrtBuiltin>(C, false); }
void writeCL_half_log2(const BuiltinContext &C) { runMathBody<Log2Builtin>(C, false); }
void writeCL_half_sqrt(const BuiltinContext &C) { runMathBody<SqrtBuiltin>(C, false); }
void writeCL_atan(const BuiltinContext &C) { runMathBody<AtanBuiltin>(C, false); }
void writeCL_cos(const BuiltinContext &C) { runMathBody<CosBuiltin>(C, false); }
void writeCL_sin(const BuiltinContext &C) { runMathBody<SinBuiltin>(C, false); }
void writeCL_ceil(const BuiltinContext &C) { runMathBody<CeilBuiltin>(C, false); }
void writeCL_floor(const BuiltinContext &C) { runMathBody<FloorBuiltin>(C, false); }
// Shares its body with GLSL roundEven: 2.5 goes to 2 and 3.5 to 4.
void writeCL_rint(const BuiltinContext &C) { runMathBody<RintBuiltin>(C, false); }
void writeCL_copysign(const BuiltinContext &C) { runMathBody<CopysignBuiltin>(C, false); }
void writeCL_fabs(const BuiltinContext &C) { runMathBody<FabsBuiltin>(C, false); }
// llvm.minnum returns the other operand when one is a quiet NaN, so fmin(NaN, 1) is 1;
// llvm.minimum would propagate the NaN instead.
void writeCL_fmin(const BuiltinContext &C) { runMathBody<FminBuiltin>(C, false); }
void writeCL_fmax(const BuiltinContext &C) { runMathBody<FmaxBuiltin>(C, false); }
// llvm.fma rounds once; llvm.fmuladd would not do here, as it may be split into a rounded multiply
// and an add.
void writeCL_fma(const BuiltinContext &C) { runMathBody<FmaBuiltin>(C, false); }
void writeCL_half_log(const BuiltinContext &C) { runMathBody<LogBuiltin>(C, false); }
void writeCL_half_log10(const BuiltinContext &C) { runMathBody<Log10Builtin>(C, false); }

void writeGL_atan(const BuiltinContext &C) { runGraphicsOneIntrinsic<AtanBuiltin>(C); }
void writeGL_ceil(const BuiltinContext &C) { runGraphicsOneIntrinsic<CeilBuiltin>(C); }
void writeGL_exp2(const BuiltinContext &C) { runGraphicsOneIntrinsic<Exp2Builtin>(C); }
void writeGL_floor(const BuiltinContext &C) { runGraphicsOneIntrinsic<FloorBuiltin>(C); }
void writeGL_fma(const BuiltinContext &C) { runGraphicsOneIntrinsic<FmaBuiltin>(C); }
void writeGL_inversesqrt(const BuiltinContext &C) { runGraphicsOneIntrinsic<RsqrtBuiltin>(C); }
void writeGL_log2(const BuiltinContext &C) { runGraphicsOneIntrinsic<Log2Builtin>(C); }
void writeGL_roundEven(const BuiltinContext &C) { runGraphicsOneIntrinsic<RintBuiltin>(C); }
void writeGL_sqrt(const BuiltinContext &C) { runGraphicsOneIntrinsic<SqrtBuiltin>(C); }

} // namespace pxc
