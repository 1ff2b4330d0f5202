//===- MatrixMinors.h - Minors of square matrices for folding -------------===//
#pragma once

#include <cstdint>

namespace pxc {

// The minor of the column-major Size x Size matrix M without column
// Column and row Row, column-major into Minor ((Size - 1)^2 elements).
template <typename T>
void CopyMatrixMinor(const T *M, uint32_t Size, uint32_t Column, uint32_t Row, T *Minor) {
  uint32_t K = 0;
  for (uint32_t C = 0; C < Size; ++C)
    for (uint32_t R = 0; R < Size; ++R)
      if (C != Column && R != Row)
        Minor[K++] = M[C * Size + R];
}

} // namespace pxc
