#include "spirv/reader/SpvWordScan.h"

#include "spirv/model/SpvOpcodeSections.h"

#include <algorithm>

namespace pxc {

namespace {

enum : uint32_t {
  HeaderWords = 5,
  OpEntryPoint = 15,
  OpDecorate = 71,
  DecorationBuiltIn = 11,
  BuiltInViewportIndex = 10,
};

// The instruction at I: its opcode and length, or false when it is
// malformed (length 0, or running past the stream).
bool instructionAt(llvm::ArrayRef<uint32_t> Words, uint32_t I, uint32_t &Opcode, uint32_t &Length) {
  if (I >= Words.size())
    return false;
  Opcode = Words[I] & 0xFFFF;
  Length = Words[I] >> 16;
  return Length != 0 && Length <= Words.size() - I;
}

// The entry point's name: the zero-terminated string of its words from
// word 3, bounded by the instruction. False without the zero.
bool entryPointName(llvm::ArrayRef<uint32_t> Instruction, llvm::StringRef &Name,
                    uint32_t &NameWords) {
  llvm::ArrayRef<uint32_t> Words = Instruction.drop_front(3);
  const char *Bytes = reinterpret_cast<const char *>(Words.data());
  size_t Size = Words.size() * 4;
  const char *Zero = std::find(Bytes, Bytes + Size, '\0');
  if (Zero == Bytes + Size)
    return false;
  Name = llvm::StringRef(Bytes, static_cast<size_t>(Zero - Bytes));
  NameWords = static_cast<uint32_t>(Name.size() / 4 + 1);
  return true;
}

} // namespace

uint32_t executionModelForStage(uint32_t Stage) {
  if (Stage <= 5)
    return Stage;
  if (Stage <= 11)
    return 5313 + (Stage - 6); // ray generation ... callable
  return 0xFFFFFFFF;
}

uint32_t findViewportIndexDecoration(llvm::ArrayRef<uint32_t> Words, uint32_t Start) {
  uint32_t Opcode, Length;
  for (uint32_t I = Start; instructionAt(Words, I, Opcode, Length); I += Length) {
    if (Opcode == OpDecorate && Length >= 4 && Words[I + 2] == DecorationBuiltIn &&
        Words[I + 3] == BuiltInViewportIndex)
      return I;
    if (spvOpcodeSection(Opcode) > SpvSectionAnnotations)
      return 0;
  }
  return 0;
}

bool entryPointUsesViewportIndex(llvm::ArrayRef<uint32_t> Words, llvm::StringRef Name,
                                 uint32_t ExecutionModel) {
  uint32_t Opcode, Length;
  uint32_t I = HeaderWords;
  llvm::ArrayRef<uint32_t> Interface;
  bool Found = false;
  for (; instructionAt(Words, I, Opcode, Length); I += Length) {
    if (Opcode == OpEntryPoint && Length >= 3 && Words[I + 1] == ExecutionModel) {
      llvm::StringRef EntryName;
      uint32_t NameWords;
      llvm::ArrayRef<uint32_t> Instruction = Words.slice(I, Length);
      if (entryPointName(Instruction, EntryName, NameWords) && EntryName == Name) {
        Interface = Instruction.drop_front(3 + NameWords);
        Found = true;
        break;
      }
    } else if (Opcode != OpEntryPoint && spvOpcodeSection(Opcode) > SpvSectionEntryPoints) {
      return false;
    }
  }
  if (!Found)
    return false;
  // A further search starts at the instruction after each decoration found.
  for (uint32_t At = findViewportIndexDecoration(Words, I); At;
       At = findViewportIndexDecoration(Words, At + (Words[At] >> 16))) {
    uint32_t Target = Words[At + 1];
    if (std::find(Interface.begin(), Interface.end(), Target) != Interface.end())
      return true;
  }
  return false;
}

} // namespace pxc
