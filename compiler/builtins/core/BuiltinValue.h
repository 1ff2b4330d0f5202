//===- BuiltinValue.h - Value handles and operands of built-in bodies -----===//
//
// Built-in bodies are written as expressions over value handles: a + b * 2,
// x < limit, v.asInt(false) & mask. LLVM integers carry no sign, so every
// handle carries a signed flag that picks the signed or unsigned instruction
// forms. Literals carry an integer and a floating-point reading of the same
// bits, so that one literal serves both: 0x3F800000 is 1.0 wherever a float
// is wanted.
//
// The right side of every operator is a BuiltinOperand: a literal, or a
// wrapped handle. It is always converted to the left side's type.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/APInt.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>

namespace llvm {
class Type;
class Value;
} // namespace llvm

namespace pxc {

class BuiltinElementRef;
class BuiltinGenerator;
class BuiltinOperand;
class BuiltinVariable;

class BuiltinValue {
public:
  BuiltinValue() = default;
  BuiltinValue(BuiltinGenerator *Gen, bool IsSigned, llvm::Value *V)
      : Gen(Gen), Signed(IsSigned), V(V) {}

  llvm::Value *getValue() const { return V; }
  llvm::Type *getType() const;
  BuiltinGenerator *getGenerator() const { return Gen; }
  bool isSigned() const { return Signed; }
  // The scalar type, or a vector's element type, is an integer / a
  // floating-point type.
  bool isInteger() const;
  bool isFloat() const;

  // Reinterpretation of the bits as the float type of the same scalar width
  // (32 float, 64 double, any other half), or as integers.
  BuiltinValue asFloat() const;
  BuiltinValue asInt(bool IsSigned) const;
  // Resizing and reinterpretation, never a numeric conversion between
  // integer and floating point; a scalar becomes a splat of a vector type.
  BuiltinValue castTo(llvm::Type *T, bool IsSigned) const;
  // Numeric conversion.
  BuiltinValue convertTo(llvm::Type *T, bool IsSigned) const;
  // Integer widening to twice the scalar width.
  BuiltinValue widen(bool IsSigned) const;

  BuiltinValue negate() const;
  BuiltinValue operator~() const;

  // References to an element of this value (read-only in effect).
  BuiltinElementRef operator[](const BuiltinOperand &Index) const;
  BuiltinElementRef at(llvm::ArrayRef<BuiltinOperand> Indices) const;

protected:
  BuiltinGenerator *Gen = nullptr;
  bool Signed = false;
  llvm::Value *V = nullptr;
};

// An i1 or a vector of i1; always flagged signed.
class BuiltinBool : public BuiltinValue {
public:
  BuiltinBool() = default;
  BuiltinBool(BuiltinGenerator *Gen, llvm::Value *V) : BuiltinValue(Gen, true, V) {}
  // The value itself when it holds i1s, else its comparison with null
  // (fcmp une for floating point, icmp ne otherwise).
  explicit BuiltinBool(const BuiltinValue &H);

  BuiltinBool operator&&(const BuiltinBool &R) const;
  BuiltinBool operator||(const BuiltinBool &R) const;
  BuiltinBool operator!() const;
  // Exclusive or with an integer (or boolean) value of the same shape.
  BuiltinBool operator^(const BuiltinValue &R) const;
};

class BuiltinOperand {
public:
  // The unsigned 32-bit literal; its float reading is the single-precision
  // float of these bits.
  BuiltinOperand(uint32_t U);
  // Wraps a handle; a variable or element reference is read once, here.
  BuiltinOperand(const BuiltinValue &H);
  BuiltinOperand(const BuiltinVariable &Var);
  BuiltinOperand(const BuiltinElementRef &Ref);

  static BuiltinOperand fromInt(int32_t I);
  static BuiltinOperand fromUInt32(uint32_t U) { return BuiltinOperand(U); }
  static BuiltinOperand fromUInt64(uint64_t U);
  static BuiltinOperand fromInt64(int64_t I);
  // No float meaning: the float reading is a quiet NaN.
  static BuiltinOperand fromUInt8(uint8_t U);
  // The value rounded to single precision (ties to even): both readings.
  static BuiltinOperand fromDouble(double D);
  // The float reading is D itself, the bits its 64-bit pattern.
  static BuiltinOperand fromDoubleExact(double D);
  static BuiltinOperand allOnes32();
  static BuiltinOperand fromValue(const BuiltinValue &H) { return BuiltinOperand(H); }

  // This literal with a type of its own (what decides an overload).
  BuiltinOperand withType(llvm::Type *T) const;

  bool isLiteral() const { return !V; }
  llvm::Value *getWrapped() const { return V; }
  llvm::Type *getType() const { return Ty; }
  bool isSigned() const { return Signed; }
  const llvm::APInt &getBits() const { return Bits; }
  // The index of a literal, or of a wrapped integer constant; 0 otherwise.
  uint64_t getIndex() const;

  // Materialises the operand for T (its own type when T is null).
  llvm::Value *get(llvm::Type *T = nullptr, bool IsSigned = false) const;
  // Materialises the operand as the right side of an operation whose left
  // side is Like: the type and, for literals, the signedness come from Like.
  BuiltinValue toValueLike(const BuiltinValue &Like) const;

private:
  BuiltinOperand(llvm::APInt Bits, llvm::APFloat Float, bool IsSigned)
      : Bits(std::move(Bits)), Float(std::move(Float)), Signed(IsSigned) {}

  llvm::APInt Bits;
  llvm::APFloat Float{0.0};
  llvm::Value *V = nullptr;
  llvm::Type *Ty = nullptr;
  bool Signed = false;
  BuiltinGenerator *Gen = nullptr;
};

using BuiltinOperandList = llvm::SmallVector<BuiltinOperand, 4>;

BuiltinValue operator+(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue operator-(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue operator*(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue operator/(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue operator%(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue operator&(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue operator|(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue operator^(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue operator<<(const BuiltinValue &L, const BuiltinOperand &R);
// A logical shift whatever the flag; ashr is the arithmetic one.
BuiltinValue operator>>(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue ashr(BuiltinGenerator &G, const BuiltinValue &L, const BuiltinOperand &R);

// Ordering comparisons treat every non-integer left side as floating point;
// equality treats every non-floating one as integer. Only the left flag
// counts.
BuiltinBool operator==(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinBool operator!=(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinBool operator<(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinBool operator>(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinBool operator<=(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinBool operator>=(const BuiltinValue &L, const BuiltinOperand &R);

// The literal minus the value.
BuiltinValue operatorMinusLiteral(const BuiltinOperand &Literal, const BuiltinValue &H);

} // namespace pxc
