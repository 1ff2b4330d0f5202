//===- GlobalSymbols.h - Where the globals of each storage qualifier live --===//
//
// A program symbol's storage is made once, by its storage qualifier
// (AST_Translator::translateGlobalSymbol): an LLVM global named "_I9" + its
// key in the address space of its qualifier, a block global shared by the
// members of an interface block, a stage operation's storage, or the value
// of a constant.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

// The address space of a global of the storage qualifier; Memory is the
// record's memory-qualifier word (a coherent or volatile buffer lives
// apart from the others).
uint32_t addressSpaceForQualifier(uint32_t Storage, uint32_t Memory);

// Whether a variable of the qualifier is a stage interface translated as
// an array over the vertices (geometry and tessellation).
bool isArrayedStageQualifier(uint32_t Storage);

} // namespace pxc
