//===- PXInst.cpp - Instructions of the Polyvex writer --------------------===//

#include "pxwriter/PXInst.h"

#include "pxwriter/PXOperand.h"

#include <algorithm>

namespace pxc {

namespace {

// Opcodes that become one record whatever their destination spans.
struct OpcodeRange {
  uint32_t first, last;
};
constexpr OpcodeRange SingleRecordOpcodes[] = {
    {93, 97}, {99, 101}, {103, 112}, {217, 217}, {281, 281}, {327, 328},
};

bool writesOneRecord(uint32_t Opcode) {
  return std::any_of(
      std::begin(SingleRecordOpcodes), std::end(SingleRecordOpcodes),
      [Opcode](const OpcodeRange &R) { return Opcode >= R.first && Opcode <= R.last; });
}

} // namespace

unsigned PXInst::sourceCount() const {
  auto End = std::find(sources.begin(), sources.end(), nullptr);
  return static_cast<unsigned>(End - sources.begin());
}

uint32_t PXInst::backEndRecordCount() const {
  if (!destination || writesOneRecord(opcode))
    return 1;
  // A destination without components (a label) still writes its record.
  uint32_t Registers = destination->componentCount / 4 + (destination->componentCount % 4 != 0);
  return std::max<uint32_t>(Registers, 1);
}

} // namespace pxc
