//===- ImplicitConversions.h - Which types convert implicitly here --------===//
//
// The implicit conversions the language version and the enabled
// extensions allow, and whether one type converts to another under them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

struct ParseContext;

// Bits of the implicit conversions allowed at the parse's version and
// extensions.
enum ImplicitConversionFlag : uint32_t {
  ICF_IntToFloat = 1u << 0,
  ICF_UintToFloat = 1u << 1,
  ICF_IntToUint = 1u << 2,
  ICF_FloatToDouble = 1u << 3, // also float and double matrices to double matrices
  ICF_IntToDouble = 1u << 4,
  ICF_UintToDouble = 1u << 5,
};

// Whether doubles exist here (the version, or GL_ARB_gpu_shader_fp64).
bool DoublesAvailable(ParseContext *Context);

// The conversions allowed here (ImplicitConversionFlag bits).
uint32_t GetImplicitConversionFlags(ParseContext *Context);

// Whether a value of type specifier From converts implicitly to To under
// Flags: equal types always; else types of the same component and column
// counts by the bit that covers the pair.
bool IsImplicitlyConvertible(uint32_t From, uint32_t To, uint32_t Flags);

} // namespace pxc
