//===- EvalValues.cpp - Stand-in back end: typed register words -----------===//
#include "EvalValues.h"
#include "ZYTHostSemantics.h"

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

// Half conversions as the host meaning of the target's operations has them.
float halfToFloat(uint16_t Half) {
  return pxc::zythost::halfToFloat(pxc::zythost::Half::fromBits(Half));
}

uint16_t floatToHalf(float F) { return pxc::zythost::floatToHalf(F).Bits; }

namespace {

float wordAsFloat(uint32_t Word) {
  float F;
  std::memcpy(&F, &Word, sizeof F);
  return F;
}

float roundToHalf(float F) { return halfToFloat(floatToHalf(F)); }

} // namespace

float readFloat(uint32_t Word, uint32_t Type, bool HalfEncoding) {
  if (Type == 1) {
    // A half operand reads a register at medium precision: the register
    // holds the value as a float, unless what wrote it left a half's
    // encoding there (a half loaded from memory or packed).
    if (HalfEncoding)
      return halfToFloat(static_cast<uint16_t>(Word));
    return roundToHalf(wordAsFloat(Word));
  }
  if (Type == 0)
    return wordAsFloat(Word);
  return static_cast<float>(readInteger(Word, Type));
}

uint16_t halfBits(uint32_t Word, bool HalfEncoding) {
  return HalfEncoding ? static_cast<uint16_t>(Word) : floatToHalf(wordAsFloat(Word));
}

uint32_t floatWord(float F, uint32_t Type) {
  // A half result keeps the float form, so that a float operand reads the
  // same register as the value.
  if (Type == 1)
    F = roundToHalf(F);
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

uint32_t convertWord(uint32_t Word, uint32_t From, uint32_t To, bool Nearest, bool &HalfEncoding) {
  if (isFloatType(From)) {
    if (From == To)
      return Word;
    const float F = readFloat(Word, From, HalfEncoding);
    HalfEncoding = false;
    if (isFloatType(To))
      return floatWord(F, To);
    return floatToInteger(Nearest ? std::nearbyint(F) : F, To);
  }
  int64_t Value = readInteger(Word, From);
  if (isFloatType(To)) {
    HalfEncoding = false;
    // Every 32-bit integer is exact as a double.
    const double Exact = static_cast<double>(Value);
    float F = static_cast<float>(Exact);
    if (!Nearest && std::fabs(static_cast<double>(F)) > std::fabs(Exact))
      F = std::nextafter(F, 0.0f);
    return floatWord(F, To);
  }
  return static_cast<uint32_t>(Value);
}

bool integerRange(uint32_t Type, int64_t &Low, int64_t &High) {
  switch (Type) {
  case 4:
    Low = INT32_MIN, High = INT32_MAX;
    return true;
  case 5:
    Low = 0, High = UINT32_MAX;
    return true;
  case 6:
    Low = INT16_MIN, High = INT16_MAX;
    return true;
  case 7:
    Low = 0, High = UINT16_MAX;
    return true;
  case 9:
    Low = INT8_MIN, High = INT8_MAX;
    return true;
  case 3:
  case 10:
    Low = 0, High = UINT8_MAX;
    return true;
  default:
    return false;
  }
}

} // namespace zyt_standin
