//===- WrittenProgram.cpp - Own what the writer puts into a program -------===//
#include "WrittenProgram.h"

#include "kld_polyvex.h"

#include <cstdlib>

namespace pxc::listing {

void releaseWrittenProgram(ComputeProgram &P) {
  if (P.kernels)
    for (uint32_t I = 0; I < P.kernelCapacity; ++I) {
      std::free(P.kernels[I].name);
      std::free(P.kernels[I].linkName);
      std::free(P.kernels[I].insts);
    }
  std::free(P.kernels);
  if (P.globals)
    for (uint32_t I = 0; I < P.globalCount; ++I)
      std::free(P.globals[I].name);
  std::free(P.globals);
  std::free(P.globalData);
  std::free(P.relocations);
  P.kernels = nullptr;
  P.kernelCount = P.kernelCapacity = 0;
  P.globals = nullptr;
  P.globalCount = 0;
  P.globalData = nullptr;
  P.globalDataSize = 0;
  P.relocations = nullptr;
  P.relocationCount = 0;
}

} // namespace pxc::listing
