#include "spirv/model/SpvValueBits.h"

#include "llvm/ADT/APFloat.h"

using namespace llvm;

namespace pxc {

uint32_t halfToFloatBits(uint16_t Half) {
  uint32_t Sign = static_cast<uint32_t>(Half & 0x8000) << 16;
  uint32_t Exponent = (Half >> 10) & 0x1F;
  uint32_t Fraction = Half & 0x3FF;
  if (Exponent == 0x1F) // infinity or NaN: the payload moves up unchanged
    return Sign | 0x7F800000 | (Fraction << 13);
  if (Exponent != 0)
    return Sign | ((Exponent + 127 - 15) << 23) | (Fraction << 13);
  if (Fraction == 0)
    return Sign;
  // Subnormal: shift the leading one into the implicit bit.
  int32_t Shift = 0;
  while (!(Fraction & 0x400)) {
    Fraction <<= 1;
    ++Shift;
  }
  Fraction &= 0x3FF;
  return Sign | (static_cast<uint32_t>(127 - 15 + 1 - Shift) << 23) | (Fraction << 13);
}

uint16_t floatToHalfBits(float F) {
  bool LosesInfo = false;
  APFloat Value(F);
  Value.convert(APFloat::IEEEhalf(), APFloat::rmNearestTiesToEven, &LosesInfo);
  return static_cast<uint16_t>(Value.bitcastToAPInt().getZExtValue());
}

uint32_t encodeStringWord(StringRef Text, uint32_t Index) {
  uint32_t Word = 0;
  for (uint32_t Byte = 0; Byte < 4; ++Byte) {
    size_t Position = static_cast<size_t>(Index) * 4 + Byte;
    if (Position < Text.size())
      Word |= static_cast<uint32_t>(static_cast<unsigned char>(Text[Position])) << (8 * Byte);
  }
  return Word;
}

} // namespace pxc
