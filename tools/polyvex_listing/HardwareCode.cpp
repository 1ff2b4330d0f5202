//===- HardwareCode.cpp - The records a hardware program was made from ----===//
#include "PolyvexListing.h"

#include <cstring>

namespace pxc::listing {

// Decodes the word stream behind Hw.code back into a doubly linked run of instruction records. Two
// header words, a magic and a record count, come first; each record is then a fixed part followed
// by its operands, destinations before sources. Records is emptied at the start and again when a
// record runs past the end, so it holds entries only on Done.
CodeReadBack readHardwareCode(const PolyvexHwProgram &Hw, std::vector<PolyvexInst> &Records) {
  Records.clear();
  const auto *Description = static_cast<const PolyvexHwDescription *>(Hw.description);
  if (!Hw.code || !Description)
    return CodeReadBack::None;
  const auto *Words = static_cast<const uint32_t *>(Hw.code);
  const size_t Count = Description->codeSize / 4;
  if (Count < 2 || Words[0] != KLD_HW_CODE_MAGIC)
    return CodeReadBack::Unreadable;
  // Each record takes at least its own words: a count beyond that is a lie.
  if (Words[1] > (Count - 2) / KLD_HW_CODE_RECORD_WORDS)
    return CodeReadBack::Truncated;
  Records.resize(Words[1]);
  size_t At = 2;
  for (PolyvexInst &R : Records) {
    std::memset(&R, 0, sizeof(R));
    if (At + KLD_HW_CODE_RECORD_WORDS > Count) {
      Records.clear();
      return CodeReadBack::Truncated;
    }
    R.precise = uint8_t(Words[At + 4]);
    R.opcode = Words[At];
    R.flagWord = Words[At + 1];
    R.flags2 = Words[At + 2];
    R.auxiliaryWord = Words[At + 3];
    const uint32_t Destinations = Words[At + 5], Sources = Words[At + 6];
    At += KLD_HW_CODE_RECORD_WORDS;
    // The count limits are tested before the operand words are read, as the Operands array has no
    // room for more.
    if (Destinations > 2 || Sources > POLYVEX_MAX_SOURCES ||
        At + (Destinations + Sources) * KLD_HW_CODE_OPERAND_WORDS > Count) {
      Records.clear();
      return CodeReadBack::Truncated;
    }
    // Sources take the slots of absent destinations: with one destination and two sources the
    // order is dest, src[0], src[1], and dest2 stays zeroed.
    PolyvexOperand *Operands[2 + POLYVEX_MAX_SOURCES] = {&R.dest, &R.dest2};
    for (uint32_t S = 0; S != Sources; ++S)
      Operands[Destinations + S] = &R.src[S];
    for (uint32_t O = 0; O != Destinations + Sources; ++O, At += KLD_HW_CODE_OPERAND_WORDS) {
      PolyvexOperand &Op = *Operands[O];
      Op.regKind = Words[At];
      Op.bank = Words[At + 1];
      Op.regNumber = Words[At + 2];
      Op.dataType = Words[At + 3];
      // Two fields share this word: 0x000300E4 gives swizzle 0x00E4 and flags 3.
      Op.swizzle = uint16_t(Words[At + 4]);
      Op.flags = uint8_t(Words[At + 4] >> 16);
      Op.indexKind = Words[At + 5];
      Op.indexRegister = Words[At + 6];
      Op.indexScale = Words[At + 7];
    }
  }
  // The links point into the vector's own storage, so growing or copying Records later means
  // relinking.
  for (size_t I = 0; I != Records.size(); ++I) {
    Records[I].next = I + 1 != Records.size() ? &Records[I + 1] : nullptr;
    Records[I].prev = I ? &Records[I - 1] : nullptr;
  }
  return CodeReadBack::Done;
}

} // namespace pxc::listing
