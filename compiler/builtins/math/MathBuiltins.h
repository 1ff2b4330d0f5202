//===- MathBuiltins.h - Handlers and shared helpers of the math bodies ----===//
//
// Every math handler builds its body's generator on the stack and runs it
// through runMathBody: a body class through emit (a vector call becomes
// per-element calls of the element-type variant, defined in a later sweep),
// an emit class through generate on the function's own types.
//
// Before writing, a body checks the declaration against the shape of its
// built-in: argument count, floating-point arguments of one element type,
// integers and pointers where the built-in takes them. A declaration of
// another shape (sqrt(int), fma(float)) is refused and stays declared; the
// lowering pass reports it by name.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/general/GeneralBuiltins.h"

#include <utility>

namespace pxc {

// The base of the math bodies. Shape holds one letter per argument:
//   f  floating point (half, float or double) of argument 0's element type;
//      a scalar may meet a vector argument 0 (fmin(float4, float))
//   i  integer
//   p  pointer to integers
//   P  pointer to floating point
// The result must not be void.
class MathBody : public GeneralBody {
public:
  MathBody(const BuiltinContext &C, const char *Shape) : GeneralBody(C), Shape(Shape) {}
  bool accepts() override;

  // The element type of V's floating-point type.
  static llvm::Type *elementOf(const BuiltinValue &V) { return V.getType()->getScalarType(); }
  static bool isHalf(const BuiltinValue &V) { return elementOf(V)->isHalfTy(); }
  static bool isDouble(const BuiltinValue &V) { return elementOf(V)->isDoubleTy(); }

  // Both the no-NaNs and no-infinities fast-math bits are set.
  bool finiteOnly() const { return (fastMathWord() & 6) == 6; }
  // The quiet NaN 0x7FF8000000000000 in T.
  BuiltinValue quietNaN(llvm::Type *T);
  // The zero with the sign of X.
  BuiltinValue signedZero(const BuiltinValue &X);
  // llvm.copysign(+infinity, X).
  BuiltinValue signedInfinity(const BuiltinValue &X);
  // The integer image of |X| (signed flag clear).
  BuiltinValue magnitudeBits(const BuiltinValue &X);
  // X's integer image as a signed 32-bit integer (truncating wider images).
  BuiltinValue toInt32(const BuiltinValue &X);
  // Argument I, named Name when given; floating-point values are flagged
  // signed, as the toolkit's abs and isInf read them.
  BuiltinValue argument(unsigned I);
  BuiltinValue argument(unsigned I, llvm::StringRef Name);
  // The float body of Callee, called with each half argument widened into a
  // float variable of the name beside it, then Rest; its float result.
  BuiltinValue callFloatBody(llvm::StringRef Callee,
                             llvm::ArrayRef<std::pair<const char *, BuiltinValue>> Halves,
                             llvm::ArrayRef<BuiltinOperand> Rest = {});
  // A variable's address as a value that a call can take.
  BuiltinValue addressOf(BuiltinVariable &Var);

protected:
  bool acceptsArgument(unsigned I, char Kind);

private:
  const char *Shape;
};

// Whether F's result or a parameter is a vector or points to one.
bool holdsVector(const llvm::Function &F);

// Runs Body through runGeneralBody, except that a body class whose function
// holds no vector is written at once: the element-type variant would be the
// function itself, and looking it up by its re-mangled name could declare a
// twin under another address-space spelling.
template <class Body> void runMathBody(const BuiltinContext &C, bool Scalarising) {
  runGeneralBody<Body>(C, Scalarising && holdsVector(C.function));
}

// The remainder of the 64-bit layout (11-bit exponent, 53-bit significand)
// on integer images, exact for every finite operand, subnormals included.
// It writes the returns of the function being defined: fmod(X, Y), the
// IEEE remainder, or the remainder with the low seven bits of the quotient
// stored through Quotient.
enum class DoubleRemainderKind { Fmod, Remainder, Remquo };
void emitDoubleRemainder(BuiltinGenerator &G, const BuiltinValue &X, const BuiltinValue &Y,
                         DoubleRemainderKind Kind, const BuiltinValue *Quotient = nullptr);

#define MATH_BUILTIN_HANDLER(NAME) void NAME(const BuiltinContext &Context);
#include "builtins/math/MathBuiltinHandlers.def"

} // namespace pxc
