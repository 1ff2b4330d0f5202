//===- SpvModelDump.h - The module model as text ----------------*- C++ -*-===//
//
// Prints every object of a module, one line each, in creation order: kind,
// id, names, type, operands, decorations, member decorations and use
// count. Tests read it to check what the reader and the transformation
// steps built, including the compiler's private built-ins and decorations
// that no SPIR-V disassembler knows. The text depends only on the model,
// never on addresses.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace pxc {

class SpvModule;

void dumpSpvModel(const SpvModule &Module, llvm::raw_ostream &OS);

} // namespace pxc
