//===- EvalValues.cpp - Stand-in back end: typed register words -----------===//
#include "EvalValues.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zyt_standin {

bool isFloatType(uint32_t Type) { return Type == 0 || Type == 1; }

bool isSignedType(uint32_t Type) { return Type == 4 || Type == 6 || Type == 9; }

uint32_t elementBytes(uint32_t Type) {
  switch (Type) {
  case 1:
  case 6:
  case 7:
    return 2;
  case 3:
  case 9:
  case 10:
    return 1;
  default:
    return 4;
  }
}

int64_t readInteger(uint32_t Word, uint32_t Type) {
  switch (Type) {
  case 4:
    return static_cast<int32_t>(Word);
  case 6:
    return static_cast<int16_t>(Word & 0xFFFFu);
  case 7:
    return Word & 0xFFFFu;
  case 9:
    return static_cast<int8_t>(Word & 0xFFu);
  case 3:
  case 10:
    return Word & 0xFFu;
  default:
    return Word;
  }
}

float halfToFloat(uint16_t Half) {
  uint32_t Sign = (Half & 0x8000u) << 16;
  uint32_t Exponent = (Half >> 10) & 0x1Fu;
  uint32_t Mantissa = Half & 0x3FFu;
  uint32_t Bits;
  if (Exponent == 0x1F) {
    Bits = Sign | 0x7F800000u | (Mantissa << 13);
  } else if (Exponent != 0) {
    Bits = Sign | ((Exponent + 112) << 23) | (Mantissa << 13);
  } else {
    float Value = std::ldexp(static_cast<float>(Mantissa), -24);
    return Sign ? -Value : Value;
  }
  float F;
  std::memcpy(&F, &Bits, sizeof F);
  return F;
}

uint16_t floatToHalf(float F) {
  uint32_t Bits;
  std::memcpy(&Bits, &F, sizeof Bits);
  uint16_t Sign = static_cast<uint16_t>((Bits >> 16) & 0x8000u);
  if (std::isnan(F))
    return static_cast<uint16_t>(Sign | 0x7E00u);
  float Magnitude = std::fabs(F);
  if (Magnitude >= 65520.0f)
    return static_cast<uint16_t>(Sign | 0x7C00u);
  if (Magnitude < std::ldexp(1.0f, -14)) {
    // Subnormal: units of 2^-24, rounded to nearest even.
    float Units = std::nearbyint(std::ldexp(Magnitude, 24));
    return static_cast<uint16_t>(Sign | static_cast<uint16_t>(Units));
  }
  int Exponent;
  float Fraction = std::frexp(Magnitude, &Exponent); // [0.5, 1)
  float Mantissa = std::nearbyint(std::ldexp(Fraction, 11)); // 1024 .. 2048
  if (Mantissa >= 2048.0f) {
    Mantissa = 1024.0f;
    ++Exponent;
  }
  uint32_t Biased = static_cast<uint32_t>(Exponent - 1 + 15);
  return static_cast<uint16_t>(Sign | (Biased << 10) |
                               (static_cast<uint32_t>(Mantissa) - 1024u));
}

float readFloat(uint32_t Word, uint32_t Type) {
  if (Type == 1)
    return halfToFloat(static_cast<uint16_t>(Word & 0xFFFFu));
  if (Type == 0) {
    float F;
    std::memcpy(&F, &Word, sizeof F);
    return F;
  }
  return static_cast<float>(readInteger(Word, Type));
}

uint32_t floatWord(float F, uint32_t Type) {
  if (Type == 1)
    return floatToHalf(F);
  uint32_t Word;
  std::memcpy(&Word, &F, sizeof Word);
  return Word;
}

namespace {

// F truncated towards zero into the range of the integer type.
uint32_t floatToInteger(float F, uint32_t Type) {
  if (std::isnan(F))
    return 0;
  double Low, High;
  switch (Type) {
  case 4:
    Low = std::numeric_limits<int32_t>::min(), High = std::numeric_limits<int32_t>::max();
    break;
  case 6:
    Low = -32768, High = 32767;
    break;
  case 7:
    Low = 0, High = 65535;
    break;
  case 9:
    Low = -128, High = 127;
    break;
  case 3:
  case 10:
    Low = 0, High = 255;
    break;
  default:
    Low = 0, High = std::numeric_limits<uint32_t>::max();
    break;
  }
  double Value = std::trunc(static_cast<double>(F));
  if (Value < Low)
    Value = Low;
  if (Value > High)
    Value = High;
  return static_cast<uint32_t>(static_cast<int64_t>(Value));
}

} // namespace

uint32_t convertWord(uint32_t Word, uint32_t From, uint32_t To) {
  if (isFloatType(From)) {
    if (From == To)
      return Word;
    float F = readFloat(Word, From);
    return isFloatType(To) ? floatWord(F, To) : floatToInteger(F, To);
  }
  int64_t Value = readInteger(Word, From);
  if (isFloatType(To))
    return floatWord(static_cast<float>(Value), To);
  return static_cast<uint32_t>(Value);
}

} // namespace zyt_standin
