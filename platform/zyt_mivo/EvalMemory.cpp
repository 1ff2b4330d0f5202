//===- EvalMemory.cpp - Stand-in back end: memory of a work-group ---------===//
#include "PolyvexEvaluator.h"

namespace zyt_standin {

// Ranges are half-open, so with 0x1000..0x10FF mapped, a range starting at 0x1100 is accepted and
// one starting at 0x10FF is refused. Only the pointer is kept, so the bytes must outlive their use
// here.
bool EvalMemory::mapGlobal(uint64_t Address, void *Bytes, size_t Size) {
  if (!Bytes || Size == 0 || Address + Size < Address)
    return false;
  for (const Mapping &M : Mappings)
    if (Address < M.Address + M.Size && M.Address < Address + Size)
      return false;
  Mappings.push_back({Address, static_cast<uint8_t *>(Bytes), Size});
  return true;
}

uint8_t *EvalMemory::global(uint64_t Address, size_t Size) {
  // Comparing by subtraction keeps a huge Size from wrapping past the end of a mapping.
  for (const Mapping &M : Mappings)
    if (Address >= M.Address && Address - M.Address <= M.Size &&
        Size <= M.Size - (Address - M.Address))
      return M.Bytes + (Address - M.Address);
  return nullptr;
}

uint8_t *EvalMemory::local(uint32_t Bank, uint64_t Offset, size_t Size) {
  if (Offset > LocalLimit || Size > LocalLimit - Offset)
    return nullptr;
  std::vector<uint8_t> &Buffer = Local[Bank];
  // Growth can move the buffer, so a pointer returned earlier for this bank may dangle after a
  // later call.
  if (Buffer.size() < Offset + Size)
    Buffer.resize(Offset + Size, 0);
  return Buffer.data() + Offset;
}

bool EvalMemory::localHalf(uint32_t Bank, uint64_t Offset) const {
  return LocalHalfWords.count({Bank, Offset}) != 0;
}

void EvalMemory::setLocalForm(uint32_t Bank, uint64_t Offset, bool HalfEncoding) {
  clearLocalForms(Bank, Offset, 4);
  if (HalfEncoding)
    LocalHalfWords.insert({Bank, Offset});
}

// Marks are keyed by a word's first byte: Offset 8 with Size 4 erases those at 5 through 11.
void EvalMemory::clearLocalForms(uint32_t Bank, uint64_t Offset, size_t Size) {
  // A word from up to three bytes before Offset on overlaps the bytes.
  auto First = LocalHalfWords.lower_bound({Bank, Offset < 3 ? 0 : Offset - 3});
  auto Last = LocalHalfWords.lower_bound({Bank, Offset + Size});
  LocalHalfWords.erase(First, Last);
}

uint32_t EvalMemory::reserve(uint64_t Address, uint32_t Size) {
  uint32_t &Offset = Reserved[Address];
  const uint32_t Old = Offset;
  Offset += Size;
  return Old;
}

// Returns the offset after subtracting, whereas reserve returns the one before adding, so a
// matching pair yields the same number.
uint32_t EvalMemory::unreserve(uint64_t Address, uint32_t Size) {
  uint32_t &Offset = Reserved[Address];
  Offset -= Size;
  return Offset;
}

} // namespace zyt_standin
