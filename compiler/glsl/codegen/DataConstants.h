//===- DataConstants.h - Constants of translated types from front-end data ===//
//
// The front end keeps the value of a constant symbol as consecutive 32-bit
// data words without layout padding: one word per float, integer or
// boolean component and two per double (its little-endian bytes), in
// declaration order. These build the LLVM constant of a laid-out type from
// those words; padding elements become undef and take no data.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Constant;
class Type;
} // namespace llvm

namespace pxc {

class TypeTranslator;

// The constant of T from the data words starting at word Index. With AsBool
// every non-zero integer becomes all ones. Null for a type kind that GLSL
// data never has (and for a struct, array or vector holding one).
llvm::Constant *constantFromData(llvm::Type *T, const void *Data, uint32_t Index, bool AsBool);
// The same for a value of GLSL struct StructId (0 for none), as Types
// translated it. A struct's elements may stand in another order than its
// members (the translation sorts some structs), while the data keeps
// declaration order: each member reads the words at its place in that
// order, with its own struct id, and boolean members read as booleans.
llvm::Constant *constantFromData(llvm::Type *T, const void *Data, uint32_t Index, bool AsBool,
                                 const TypeTranslator &Types, uint32_t StructId);

// The data words a value of T takes (padding elements count, as members
// of a struct, nothing).
uint32_t dataWordCount(llvm::Type *T);

} // namespace pxc
