//===- SpvOperandDecoder.h - Operand words to decoded operands --*- C++ -*-===//
//
// Decodes the operand words of one instruction by the shape its opcode has
// in the SPIR-V grammar. Decoding never reads past the words it is given
// and fails, rather than guess, on words that do not fit the shape.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/reader/SpvDecodedInstruction.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace pxc {

// Which result fields an opcode carries after its first word.
enum class SpvResultFields : uint8_t { None, ResultId, ResultTypeAndId };
SpvResultFields getSpvResultFields(uint32_t Opcode);

// Whether the decoder knows the operand shape of Opcode.
bool hasSpvOperandShape(uint32_t Opcode);

// Appends the operands of Opcode decoded from Words. ConstantWidth is the
// bit width of the value of OpConstant and OpSpecConstant (their result
// type's). False when the words do not fit the shape: a required operand
// is missing, a string has no terminating zero, a constant is wider than
// 64 bits, an OpSpecConstantOp is nested, or the opcode is unknown and has
// operand words. Words beyond the shape are ignored.
bool decodeSpvOperands(uint32_t Opcode, llvm::ArrayRef<uint32_t> Words, uint32_t ConstantWidth,
                       std::vector<SpvDecodedOperand> &Out);

// A string starting at Words[0]; Consumed is the words it takes. False when
// no word holds its terminating zero.
bool decodeSpvStringOperand(llvm::ArrayRef<uint32_t> Words, std::string &Text, uint32_t &Consumed);

} // namespace pxc
