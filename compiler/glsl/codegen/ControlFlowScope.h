//===- ControlFlowScope.h - Open loops and switches of the statement walk -===//
//
// A scope lives on the stack of the statement walk for the body of one loop
// or switch: its constructor pushes it on the translator's scope stack, its
// destructor pops it, so scopes nest strictly. `break` leaves through the
// innermost scope, `continue` through the innermost loop.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/BasicBlock.h"

#include <cstdint>

namespace pxc {

class AST_Translator; // NOLINT(readability-identifier-naming)

class ControlFlowScope {
public:
  enum Kind : uint32_t { Loop = 0, Switch = 1 };

  virtual ~ControlFlowScope();
  virtual Kind kind() const = 0;

  ControlFlowScope(const ControlFlowScope &) = delete;
  ControlFlowScope &operator=(const ControlFlowScope &) = delete;

  llvm::BasicBlock *exitBlock;
  AST_Translator *owner;
  // A loop's `continue` target block; a switch's `switch` instruction.
  llvm::Value *target;
  // Switch only: a `default` label has been translated.
  uint8_t hasDefault = 0;

protected:
  ControlFlowScope(AST_Translator &Owner, llvm::BasicBlock *Exit, llvm::Value *Target);
};

class LoopScope final : public ControlFlowScope {
public:
  LoopScope(AST_Translator &Owner, llvm::BasicBlock *Exit, llvm::BasicBlock *ContinueTarget)
      : ControlFlowScope(Owner, Exit, ContinueTarget) {}
  Kind kind() const override { return Loop; }
};

class SwitchScope final : public ControlFlowScope {
public:
  SwitchScope(AST_Translator &Owner, llvm::BasicBlock *Exit, llvm::Value *SwitchInst)
      : ControlFlowScope(Owner, Exit, SwitchInst) {}
  Kind kind() const override { return Switch; }
};

} // namespace pxc
