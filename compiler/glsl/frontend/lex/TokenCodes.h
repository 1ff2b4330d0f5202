//===- TokenCodes.h - GLSL token numbering --------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

enum TokenCode : uint32_t {
#define GLSL_TOKEN(Name, Code, Spelling) TK_##Name = Code,
#include "glsl/frontend/lex/TokenCodes.def"
};

constexpr uint32_t FirstTokenCode = 258;
constexpr uint32_t LastTokenCode = 546;

// The parser's terminal number for a token code.
constexpr uint32_t terminalForTokenCode(uint32_t Code) { return Code - 255; }

// Name of a token code ("Identifier", "KW_Mat2", "AddAssign"...), or null
// for a value outside the numbering.
const char *getTokenCodeName(uint32_t Code);

// Constant written form of an operator or punctuation token, else null.
const char *getTokenSpelling(uint32_t Code);

// The operator or punctuation token written Text ("+=", "<<="), else 0;
// "#", "##" and the backslash are no operators.
uint32_t getOperatorTokenCode(const char *Text);

} // namespace pxc
