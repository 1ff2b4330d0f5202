//===- MetadataUtils.h - Reading and copying metadata ---------------------===//
//
// Module facts come as metadata written by our front ends, but a module can
// also come back from a cached intermediate, so every reader checks shapes
// and treats anything malformed as absent.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {
class Function;
class Instruction;
class MDNode;
class MDString;
class MDTuple;
class Metadata;
} // namespace llvm

namespace pxc {

// Copies every metadata attachment of From (its debug location included)
// onto To and onto each of Further. A "tbaa" attachment goes only onto
// instructions that may carry one (load, store, cmpxchg, atomicrmw, call,
// va_arg). Nothing happens when From has no attachment.
void copyInstructionMetadata(const llvm::Instruction *From, llvm::Instruction *To,
                             llvm::ArrayRef<llvm::Instruction *> Further = {});

// The first operand of Tuple, from operand 1 on, that is a tuple whose
// operand 0 is the string Name; null otherwise (also for a null Tuple).
llvm::MDNode *findMetadataEntry(const llvm::MDNode *Tuple, llvm::StringRef Name);

// The uniqued tuple, in Node's context, of Node's operands 1 to n - 1;
// the empty tuple for a node of fewer than two operands. Node is unchanged.
llvm::MDTuple *dropFirstMDOperand(const llvm::MDNode *Node);

// Operand I of Node when Node exists and has it, else null.
const llvm::Metadata *getOperandOrNull(const llvm::MDNode *Node, unsigned I);
// Operand I of Node as a string / a tuple, or null when absent or of
// another kind.
llvm::MDString *getStringOperand(const llvm::MDNode *Node, unsigned I);
llvm::MDNode *getNodeOperand(const llvm::MDNode *Node, unsigned I);
// Operand I of Node as a function, or null.
llvm::Function *getFunctionOperand(const llvm::MDNode *Node, unsigned I);

// Parses an unsigned base-10 number below 2^32. False (Value untouched)
// for anything else: empty, signs, other characters, too large.
bool parseDecimalU32(llvm::StringRef Text, unsigned &Value);
// The same, giving 0 when the text does not parse.
unsigned parseDecimalU32OrZero(llvm::StringRef Text);

} // namespace pxc
