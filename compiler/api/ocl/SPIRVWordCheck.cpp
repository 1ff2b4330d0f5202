//===- SPIRVWordCheck.cpp - Structural check of SPIR-V words --------------===//
#include "api/ocl/SPIRVWordCheck.h"

#include "api/ocl/SPIRVOperandCheck.h"

#include "llvm/ADT/DenseMap.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace pxc {
namespace ocl {
namespace {

constexpr uint32_t SPIRVMagic = 0x07230203u;
constexpr uint32_t LowestSPIRVVersion = 0x00010000u;  // 1.0
constexpr uint32_t HighestSPIRVVersion = 0x00010400u; // 1.4
constexpr size_t SPIRVHeaderWords = 5;
// SPIR-V's universal limit on result ids is 4,194,303: the bound is at most
// one more. The translator numbers the ids it makes on from the bound.
constexpr uint32_t HighestIdBound = 0x400000u;
constexpr uint32_t OpSourceCode = 3;
constexpr uint32_t SourceLanguageOpenCLC = 3;
constexpr uint32_t FirstOpenCLC20 = 200000; // OpSource's 2.0.0
constexpr uint32_t AlignedMemoryAccess = 0x2;
constexpr uint32_t AlignmentDecoration = 44;
constexpr uint32_t LinkageAttributesDecoration = 41;
constexpr uint32_t SpecIdDecoration = 1;

// Opcodes whose literal operands the reader takes on trust: where the
// literal string operand starts, and where the memory-access mask sits.
enum : uint32_t {
  OpSourceExtension = 4,
  OpName = 5,
  OpMemberName = 6,
  OpString = 7,
  OpExtension = 10,
  OpExtInstImport = 11,
  OpEntryPoint = 15,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpSpecConstant = 50,
  OpDecorate = 71,
  OpMemberDecorate = 72,
  OpLoad = 61,
  OpStore = 62,
  OpCopyMemory = 63,
  OpCopyMemorySized = 64,
  OpModuleProcessed = 330,
};

uint32_t wordAt(const unsigned char *Bytes, size_t Index) {
  uint32_t W;
  std::memcpy(&W, Bytes + Index * 4, 4); // the caller's bytes need not be aligned
  return W;
}

// The reader translates these for OpenCL C 2.0 and later only.
bool isDeviceSideEnqueue(uint32_t Opcode) {
  constexpr uint32_t OpEnqueueMarker = 291, OpBuildNDRange = 304,
                     OpGetKernelLocalSizeForSubgroupCount = 325, OpGetKernelMaxNumSubgroups = 326;
  return (Opcode >= OpEnqueueMarker && Opcode <= OpBuildNDRange) ||
         Opcode == OpGetKernelLocalSizeForSubgroupCount || Opcode == OpGetKernelMaxNumSubgroups;
}

bool isPowerOfTwo(uint32_t V) { return V != 0 && (V & (V - 1)) == 0; }

// The word where an instruction's literal string starts, or 0 for none.
size_t stringOperand(uint32_t Opcode, const unsigned char *Bytes, size_t At, uint32_t Count) {
  switch (Opcode) {
  case OpSourceExtension:
  case OpExtension:
  case OpModuleProcessed:
    return 1;
  case OpName:
  case OpString:
  case OpExtInstImport:
    return 2;
  case OpMemberName:
  case OpEntryPoint:
    return 3;
  case OpDecorate:
    return Count > 2 && wordAt(Bytes, At + 2) == LinkageAttributesDecoration ? 3 : 0;
  default:
    return 0;
  }
}

// The word of an access's memory-operand mask, or 0 for none.
size_t memoryAccessOperand(uint32_t Opcode) {
  switch (Opcode) {
  case OpLoad:
  case OpCopyMemorySized:
    return 4;
  case OpStore:
  case OpCopyMemory:
    return 3;
  default:
    return 0;
  }
}

// What the reader asserts on: strings without
// their terminating NUL, alignments that are no power of two.
bool hasSoundLiterals(const unsigned char *Bytes, size_t At, uint32_t Count) {
  const uint32_t Opcode = wordAt(Bytes, At) & 0xFFFFu;
  if (const size_t First = stringOperand(Opcode, Bytes, At, Count)) {
    if (First >= Count)
      return false;
    const unsigned char *Begin = Bytes + (At + First) * 4;
    const auto *Nul =
        static_cast<const unsigned char *>(std::memchr(Begin, 0, (Count - First) * 4));
    if (!Nul)
      return false;
    // The word that ends the string is padded with NULs.
    for (size_t Byte = size_t(Nul - Begin) + 1; Byte % 4 != 0; ++Byte)
      if (Begin[Byte] != 0)
        return false;
  }
  if (const size_t Mask = memoryAccessOperand(Opcode); Mask && Mask < Count) {
    if ((wordAt(Bytes, At + Mask) & AlignedMemoryAccess) &&
        (Mask + 1 >= Count || !isPowerOfTwo(wordAt(Bytes, At + Mask + 1))))
      return false;
  }
  if (Opcode == OpDecorate && Count > 3 && wordAt(Bytes, At + 2) == AlignmentDecoration &&
      !isPowerOfTwo(wordAt(Bytes, At + 3)))
    return false;
  return true;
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
  // A version word is 0x00MMmm00; anything else, or one below 1.0, is no
  // version the translator reads.
  if (Version & 0xFF0000FFu) {
    char Text[11];
    std::snprintf(Text, sizeof Text, "0x%08x", Version);
    return refuse(std::string("the version word ") + Text + " is malformed.");
  }
  if (Version > HighestSPIRVVersion || Version < LowestSPIRVVersion)
    return refuse("version " + std::to_string((Version >> 16) & 0xFF) + "." +
                  std::to_string((Version >> 8) & 0xFF) + " is not supported.");

  // The header's fifth word is reserved; the translator ends the process on
  // any other value than 0.
  if (wordAt(Bytes, 4) != 0)
    return refuse("the reserved header word is not 0.");

  if (wordAt(Bytes, 3) > HighestIdBound)
    return refuse("the id bound " + std::to_string(wordAt(Bytes, 3)) +
                  " is larger than SPIR-V allows.");

  // The operand check reads whole words; the caller's bytes need not be
  // aligned.
  std::vector<uint32_t> Aligned(Words);
  std::memcpy(Aligned.data(), Bytes, Words * 4);
  SPIRVOperandCheck Operands(Aligned[3]);

  SPIRVWordCheck Result;
  llvm::DenseMap<uint32_t, uint32_t> NumberWidths; // type id → bits
  llvm::DenseMap<uint32_t, uint32_t> SpecIds;      // constant id → SpecId
  for (size_t At = SPIRVHeaderWords; At < Words;) {
    const uint32_t First = wordAt(Bytes, At);
    const uint32_t Count = First >> 16;
    if (Count == 0)
      return refuse("the instruction at word " + std::to_string(At) + " has no words.");
    if (Count > Words - At)
      return refuse("the instruction at word " + std::to_string(At) +
                    " runs past the end of the module.");
    if (!hasSoundLiterals(Bytes, At, Count))
      return refuse("the instruction at word " + std::to_string(At) +
                    " has a malformed literal operand.");
    const uint32_t Opcode = First & 0xFFFFu;
    // Imports and strings are defined before the debug and annotation
    // sections: the reader takes names and decorations of them for its own
    // forward references.
    if ((Opcode == OpName || Opcode == OpMemberName || Opcode == OpDecorate ||
         Opcode == OpMemberDecorate) &&
        Count >= 2 && Operands.isImportOrString(wordAt(Bytes, At + 1)))
      return refuse("the instruction at word " + std::to_string(At) +
                    " names or decorates an import or a string.");
    if (std::string Why = Operands.visit(&Aligned[At], Count); !Why.empty())
      return refuse("the instruction at word " + std::to_string(At) + " " + Why);
    if (isDeviceSideEnqueue(Opcode) && Result.OpenCLCVersion < FirstOpenCLC20)
      return refuse("the instruction at word " + std::to_string(At) +
                    " enqueues work, which OpenCL C before 2.0 cannot.");
    if (Opcode == OpSourceCode && Count >= 3 && wordAt(Bytes, At + 1) == SourceLanguageOpenCLC)
      Result.OpenCLCVersion = wordAt(Bytes, At + 2);
    // Decorations come before constants; the operand check has made sure
    // that a specialisation constant's type is a number.
    if ((Opcode == OpTypeInt || Opcode == OpTypeFloat) && Count >= 3)
      NumberWidths[wordAt(Bytes, At + 1)] = wordAt(Bytes, At + 2);
    if (Opcode == OpDecorate && Count >= 4 && wordAt(Bytes, At + 2) == SpecIdDecoration)
      SpecIds[wordAt(Bytes, At + 1)] = wordAt(Bytes, At + 3);
    if (Opcode == OpSpecConstant && Count >= 3) {
      auto Id = SpecIds.find(wordAt(Bytes, At + 2));
      auto Width = NumberWidths.find(wordAt(Bytes, At + 1));
      if (Id != SpecIds.end() && Width != NumberWidths.end())
        Result.SpecConstantWidths.push_back({Id->second, Width->second});
    }
    At += Count;
  }
  if (std::string Why = Operands.finish(); !Why.empty())
    return refuse(Why);
  Result.Valid = true;
  return Result;
}

} // namespace ocl
} // namespace pxc
