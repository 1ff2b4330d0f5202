/*
 * Walks the module's per-opcode instruction lists one after another, using an index into the
 * opcode list and an index into the current list. After construction and each increment,
 * skipEmptyRanges moves on until the pair names an instruction or the end.
 */
#include "spirv/model/SpvOpcodeIterator.h"

#include "spirv/model/SpvModule.h"

namespace pxc {

SpvOpcodeIterator::SpvOpcodeIterator(const SpvModule &Module, llvm::ArrayRef<uint32_t> Opcodes,
                                     size_t Start)
    : Module(&Module), Opcodes(Opcodes.begin(), Opcodes.end()),
      OpcodePosition(Start < Opcodes.size() ? Start : Opcodes.size()) {
  skipEmptyRanges();
}

llvm::ArrayRef<SpvInstruction *> SpvOpcodeIterator::currentList() const {
  if (OpcodePosition >= Opcodes.size())
    return {};
  return Module->instructionsWithOpcode(Opcodes[OpcodePosition]);
}

SpvInstruction *SpvOpcodeIterator::operator*() const {
  llvm::ArrayRef<SpvInstruction *> List = currentList();
  return Position < List.size() ? List[Position] : nullptr;
}

void SpvOpcodeIterator::skipEmptyRanges() {
  while (OpcodePosition < Opcodes.size() && Position >= currentList().size()) {
    ++OpcodePosition;
    // The end iterator has position 0, so a finished walk compares equal to it only if the
    // position is reset here. With every list empty, begin equals end at once.
    Position = 0;
  }
}

SpvOpcodeIterator &SpvOpcodeIterator::operator++() {
  if (OpcodePosition < Opcodes.size()) {
    ++Position;
    skipEmptyRanges();
  }
  return *this;
}

SpvOpcodeRange SpvModule::instructionsWithOpcodes(llvm::ArrayRef<uint32_t> Opcodes) const {
  return {SpvOpcodeIterator(*this, Opcodes, 0), SpvOpcodeIterator(*this, Opcodes, Opcodes.size())};
}

} // namespace pxc
