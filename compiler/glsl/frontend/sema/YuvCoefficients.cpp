//===- YuvCoefficients.cpp - Colour-space conversions of the YUV built-ins ===//
//
// The chroma offset is 512/1023, the narrow-range luma offset 64/1023, the
// narrow-range scales 1023/876 (luma) and 1023/896 (chroma); each value
// below names its float exactly.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/YuvCoefficients.h"

namespace pxc {

namespace {

// Looks a colour conversion up by its code in a constant table and copies the row into storage the
// caller owns, so no caller holds a pointer into the table.
struct YuvRow {
  uint32_t code;
  YuvCoefficients coefficients;
};

// Each offset folds the input and output biases into one constant, so callers subtract nothing
// first: for code 1, output 0 has -(1.16780818 * 64/1023 + 1.600721 * 512/1023) = -0.8742. The
// other way, code 7 takes (1, 1, 1) to luma 0.2560 + 0.5027 + 0.0976 + 0.0626 = 0.9189, which is
// 940/1023.
const YuvRow YuvRows[] = {
    {1,
     {{1.16780818f, 1.16780818f, 1.16780818f},
      {0.0f, -0.392914534f, 2.02316523f},
      {1.600721f, -0.815358758f, 0.0f},
      {-0.874202192f, 0.531667829f, -1.08563077f}}},
    {2,
     {{1.0f, 1.0f, 1.0f},
      {0.0f, -0.344136298f, 1.77199996f},
      {1.40199995f, -0.714136302f, 0.0f},
      {-0.70168525f, 0.529653549f, -0.886866093f}}},
    {3,
     {{1.16780818f, 1.16780818f, 1.16780818f},
      {0.0f, -0.213875815f, 2.11861467f},
      {1.79801381f, -0.534476697f, 0.0f},
      {-0.972945094f, 0.301482677f, -1.13340223f}}},
    {7,
     {{0.256035179f, -0.147788227f, 0.437927663f},
      {0.502651036f, -0.290139437f, -0.366709769f},
      {0.0976187661f, 0.437927663f, -0.0712179095f},
      {0.0625610948f, 0.500488758f, 0.500488758f}}},
    {8,
     {{0.298999995f, -0.168735892f, 0.5f},
      {0.587000012f, -0.331264108f, -0.418687582f},
      {0.114f, 0.5f, -0.0813124105f},
      {-0.0f, 0.500488758f, 0.500488758f}}},
    {9,
     {{0.182050437f, -0.100348592f, 0.437927663f},
      {0.612429321f, -0.337579072f, -0.397772253f},
      {0.0618252195f, 0.437927663f, -0.0401554182f},
      {0.0625610948f, 0.500488758f, 0.500488758f}}},
};

} // namespace

YuvCoefficients *GetYuvToRgbCoefficients(YuvCoefficients *Out, uint32_t Code) {
  if (!Out)
    return nullptr;
  *Out = YuvRows[0].coefficients;
  // Code 4 matches no row, so the copy made above stands; the row of code 1 must stay first in the
  // table.
  for (const YuvRow &Row : YuvRows)
    if (Row.code == Code)
      *Out = Row.coefficients;
  return Out;
}

} // namespace pxc
