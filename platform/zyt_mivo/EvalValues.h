//===- EvalValues.h - Stand-in back end: typed register words ----*- C++ -*-===//
//
// How the evaluator reads a 32-bit register word as an operand's data type
// and writes a result back (see EvalOpcodes.def for the rules).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace zyt_standin {

bool isFloatType(uint32_t Type);
bool isSignedType(uint32_t Type);
// Bytes of one element of the type in memory: 1, 2 or 4.
uint32_t elementBytes(uint32_t Type);

// The word as an integer of the type (floats: their bits).
int64_t readInteger(uint32_t Word, uint32_t Type);
// The word as a float of the type (integers: their value converted). A
// half reads the half its low 16 bits encode when the word holds a half's
// encoding (HalfEncoding, known from what wrote it), else the float in the
// word rounded to half.
float readFloat(uint32_t Word, uint32_t Type, bool HalfEncoding);
// The word that holds F in the type: a float's bits, for a half those of F
// rounded to half.
uint32_t floatWord(float F, uint32_t Type);
// The encoding of the half a half operand reads from the word.
uint16_t halfBits(uint32_t Word, bool HalfEncoding);

// A move from a word of type From to type To; an integer becomes a float
// rounded to nearest even (Nearest) or toward zero. HalfEncoding says
// whether Word holds a half's encoding, and on return whether the result
// does: a move within one float type or between integers keeps the form,
// a move to or from a float writes a value.
uint32_t convertWord(uint32_t Word, uint32_t From, uint32_t To, bool Nearest, bool &HalfEncoding);
// The range of an integer type; false for other types.
bool integerRange(uint32_t Type, int64_t &Low, int64_t &High);

float halfToFloat(uint16_t Half);
uint16_t floatToHalf(float F);

} // namespace zyt_standin
