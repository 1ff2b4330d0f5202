//===- AccurateMathBody.h - Frame of the accurate float math bodies -------===//
//
// The exponential, logarithm, power and hyperbolic bodies compute in float:
// their cores edit the float bit layout (exponent fields, bias 127). A half
// or double argument therefore runs the float body of the same built-in
// and the return converts the result back, so double results have float
// accuracy, as the cores allow.
//
// The shared cores ("::VEM::Exp_common_e", "::VEM::LogLong_2", ...) are
// written by runMathCore: the core sets its tables, then writes its body
// straight into the scalar function, without element splitting and without
// finish (every path of a core ends in a return).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/math/MathBuiltins.h"

namespace pxc {

// Float bit patterns the bodies share.
constexpr uint32_t FloatInfinity = 0x7f800000u;
constexpr uint32_t FloatNaN = 0x7fc00000u;
constexpr uint32_t FloatOne = 0x3f800000u;
constexpr uint32_t FloatMinusOne = 0xbf800000u;
constexpr uint32_t FloatLog2E = 0x3fb8aa3bu;

class AccurateMathBody : public MathBody {
public:
  // Takes the extended-accuracy byte whether or not the call is split.
  AccurateMathBody(const BuiltinContext &C, const char *Shape) : MathBody(C, Shape) {
    Option = C.generatorOption;
  }

  bool extendedAccuracy() const { return Option != 0; }
  bool noNaNs() const { return fastMathWord() & 2; }
  bool noInfinities() const { return fastMathWord() & 4; }
  static bool isFloat(const BuiltinValue &X) { return elementOf(X)->isFloatTy(); }

  // The identifier of the function being defined as a callee name, with
  // the relaxed-precision prefix when the function has it.
  std::string ownName();
  // Element I of a vector value.
  BuiltinValue element(const BuiltinValue &V, unsigned I);
  // "::VEM::LogLong_<Base>"(Hi, Lo): its {hi, lo} vector.
  BuiltinValue callLogLong(llvm::StringRef Base, const BuiltinOperand &Hi,
                           const BuiltinOperand &Lo);
  // Element Index of a float table global.
  BuiltinValue tableEntry(llvm::GlobalVariable *Table, const BuiltinOperand &Index);
  // The Horner polynomial in X (fused multiply-adds) of coefficients given
  // as float bit patterns, leading coefficient first.
  BuiltinValue polynomial(const BuiltinValue &X, llvm::ArrayRef<uint32_t> Coefficients);
  // X is NaN, tested even when the no-NaNs flag is set: for the bodies
  // whose NaN screening another flag switches off.
  BuiltinBool isNanRegardless(const BuiltinValue &X);
  // The float variant of this built-in on the arguments, each converted to
  // float (in a variable of the name beside it), then Rest; its result.
  // Used for half and double arguments.
  BuiltinValue callFloatVariant(llvm::ArrayRef<std::pair<const char *, BuiltinValue>> Narrowed,
                                llvm::ArrayRef<BuiltinOperand> Rest = {}) {
    return callFloatBody(ownName(), Narrowed, Rest);
  }
};

// Runs a shared core: Configure(G) sets its tables and constants, then its
// body is written at once. A declaration of another shape stays declared.
template <class Core, class Configure>
void runMathCore(const BuiltinContext &C, Configure &&Setup) {
  bool Refused;
  {
    Core G(C);
    Refused = G.failed() || !G.accepts();
    if (!Refused) {
      Setup(G);
      G.generate();
    }
  }
  if (Refused)
    C.function.deleteBody();
}

} // namespace pxc
