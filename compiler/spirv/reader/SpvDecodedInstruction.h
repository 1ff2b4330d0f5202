//===- SpvDecodedInstruction.h - One instruction as words decoded -*- C++ -*-===//
//
// The reader splits each instruction into its opcode, result fields and
// operands before a handler builds model objects from it. Operands never
// include the result-type id or the result id.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvOperand.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pxc {

enum class SpvDecodedOperandKind : uint32_t { Id = 0, Literal = 1, WideLiteral = 2, String = 3 };

struct SpvDecodedOperand {
  static SpvDecodedOperand id(uint32_t Id) { return {SpvDecodedOperandKind::Id, Id, {}, {}}; }
  static SpvDecodedOperand literal(uint32_t Value) {
    return {SpvDecodedOperandKind::Literal, Value, {}, {}};
  }
  static SpvDecodedOperand wide(uint64_t Bits, uint32_t BitWidth) {
    return {SpvDecodedOperandKind::WideLiteral,
            static_cast<uint32_t>(Bits),
            {static_cast<uint32_t>(Bits), static_cast<uint32_t>(Bits >> 32), BitWidth},
            {}};
  }
  static SpvDecodedOperand string(std::string Text) {
    return {SpvDecodedOperandKind::String, 0, {}, std::move(Text)};
  }
  bool isId() const { return Kind == SpvDecodedOperandKind::Id; }
  bool isString() const { return Kind == SpvDecodedOperandKind::String; }
  uint64_t getWideBits() const { return (static_cast<uint64_t>(Wide.High) << 32) | Wide.Low; }

  SpvDecodedOperandKind Kind;
  uint32_t Value; // the id, the literal, or a wide literal's low word
  SpvWideLiteral Wide;
  std::string Text;
};

struct SpvDecodedInstruction {
  uint32_t Opcode = 0;
  uint32_t ResultTypeId = 0; // 0: none
  uint32_t ResultId = 0;     // 0: none
  std::vector<SpvDecodedOperand> Operands;

  size_t size() const { return Operands.size(); }
  const SpvDecodedOperand &operator[](size_t I) const { return Operands[I]; }
};

} // namespace pxc
