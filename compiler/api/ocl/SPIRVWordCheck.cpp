//===- SPIRVWordCheck.cpp - Structural check of SPIR-V words --------------===//
#include "api/ocl/SPIRVWordCheck.h"

#include <cstring>

namespace pxc {
namespace ocl {
namespace {

constexpr uint32_t SPIRVMagic = 0x07230203u;
constexpr uint32_t HighestSPIRVVersion = 0x00010400u; // 1.4
constexpr size_t SPIRVHeaderWords = 5;
constexpr uint32_t OpSourceCode = 3;
constexpr uint32_t SourceLanguageOpenCLC = 3;

uint32_t wordAt(const unsigned char *Bytes, size_t Index) {
  uint32_t W;
  std::memcpy(&W, Bytes + Index * 4, 4); // the caller's bytes need not be aligned
  return W;
}

SPIRVWordCheck refuse(std::string Why) {
  SPIRVWordCheck Result;
  Result.Message = "Invalid SPIR-V module: " + Why;
  return Result;
}

} // namespace

SPIRVWordCheck checkSPIRVWords(const void *Data, size_t Size) {
  const auto *Bytes = static_cast<const unsigned char *>(Data);
  if (Size % 4 != 0)
    return refuse("its size is not a whole number of words.");
  const size_t Words = Size / 4;
  if (!Bytes || Words < SPIRVHeaderWords)
    return refuse("it is shorter than its header.");
  if (wordAt(Bytes, 0) != SPIRVMagic)
    return refuse("wrong magic number.");
  const uint32_t Version = wordAt(Bytes, 1);
  if (Version > HighestSPIRVVersion)
    return refuse("version " + std::to_string((Version >> 16) & 0xFF) + "." +
                  std::to_string((Version >> 8) & 0xFF) + " is not supported.");

  SPIRVWordCheck Result;
  for (size_t At = SPIRVHeaderWords; At < Words;) {
    const uint32_t First = wordAt(Bytes, At);
    const uint32_t Count = First >> 16;
    if (Count == 0)
      return refuse("the instruction at word " + std::to_string(At) + " has no words.");
    if (Count > Words - At)
      return refuse("the instruction at word " + std::to_string(At) +
                    " runs past the end of the module.");
    if ((First & 0xFFFFu) == OpSourceCode && Count >= 3 &&
        wordAt(Bytes, At + 1) == SourceLanguageOpenCLC)
      Result.OpenCLCVersion = wordAt(Bytes, At + 2);
    At += Count;
  }
  Result.Valid = true;
  return Result;
}

} // namespace ocl
} // namespace pxc
