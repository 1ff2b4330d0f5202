//===- SpvOpcodeIterator.h - Instructions of a set of opcodes --*- C++ -*-===//
//
// A walk over the module's instructions of several opcodes: those of the
// first listed opcode in the order of the module's opcode index, then those
// of the next. Erasing instructions of the walked opcodes while walking is
// not supported; collect them first.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace pxc {

class SpvInstruction;
class SpvModule;

class SpvOpcodeIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = SpvInstruction *;
  using difference_type = std::ptrdiff_t;
  using pointer = SpvInstruction *const *;
  using reference = SpvInstruction *;

  // Stands at the first instruction of Opcodes[Start] or of a later opcode;
  // Start at the list's length gives the end.
  SpvOpcodeIterator(const SpvModule &Module, llvm::ArrayRef<uint32_t> Opcodes, size_t Start);

  SpvInstruction *operator*() const;
  SpvOpcodeIterator &operator++();
  SpvOpcodeIterator operator++(int) {
    SpvOpcodeIterator Old = *this;
    ++*this;
    return Old;
  }
  bool operator==(const SpvOpcodeIterator &Other) const {
    return Module == Other.Module && OpcodePosition == Other.OpcodePosition &&
           Position == Other.Position;
  }
  bool operator!=(const SpvOpcodeIterator &Other) const { return !(*this == Other); }

private:
  llvm::ArrayRef<SpvInstruction *> currentList() const;
  void skipEmptyRanges();

  const SpvModule *Module;
  std::vector<uint32_t> Opcodes;
  size_t OpcodePosition;
  size_t Position = 0;
};

struct SpvOpcodeRange {
  SpvOpcodeIterator Begin;
  SpvOpcodeIterator End;
  SpvOpcodeIterator begin() const { return Begin; }
  SpvOpcodeIterator end() const { return End; }
};

} // namespace pxc
