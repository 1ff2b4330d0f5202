//===- PrologueInsertPoint.h - Placing code at the start of a function ----===//
//
// The entry block of a translated function begins with its allocas and the
// instructions marked "prologue" (initial stores, built-in reads), which the
// function's tidying orders by their "precedence". A PrologueInsertPoint
// moves the builder into that region for as long as it lives: behind the
// allocas and behind the prologue instructions whose precedence is not
// greater than the threshold.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLIRBuilder.h"

#include <cstdint>

namespace llvm {
class Instruction;
} // namespace llvm

namespace pxc {

class AST_Translator;

// Passes every prologue instruction.
constexpr uint32_t AllPrologue = 0xFFFFFFFF;

// Whether I belongs to the alloca and prologue region of an entry block.
bool isEntryRegionInstruction(const llvm::Instruction &I);
// The "precedence" of a prologue instruction (0 when it has none).
uint32_t prologuePrecedence(const llvm::Instruction &I);

class PrologueInsertPoint {
public:
  PrologueInsertPoint(AST_Translator &T, bool InCurrentFunction, uint32_t Threshold);
  PrologueInsertPoint(const PrologueInsertPoint &) = delete;
  PrologueInsertPoint &operator=(const PrologueInsertPoint &) = delete;

private:
  llvm::IRBuilderBase::InsertPointGuard Guard;
};

} // namespace pxc
