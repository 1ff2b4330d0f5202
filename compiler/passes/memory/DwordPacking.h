//===- DwordPacking.h - Vector accesses as whole 32-bit words -------------===//
//
// The writer reads and writes memory in 32-bit words. These operations
// rewrite vector loads and stores of global-like memory as word accesses,
// with the elements taken apart or put together by shifts, or by the
// target's pack and unpack operations where the data comes from or goes to
// a conversion to or from float; and they turn conversions to float of
// bytes or shorts reinterpreted from words into unpack operations.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/IRBuilder.h"

namespace llvm {
class BasicBlock;
class LoadInst;
class StoreInst;
class Value;
} // namespace llvm

namespace pxc {

class ModuleMemoryInfo;

struct ConvertFloatMatch {
  bool accepted = false;
  bool isSigned = false;
};

// Whether a built-in name, demangled with its parameter codes kept, is a
// conversion to float of 8- or 16-bit integers (or of 32-bit integers with
// "_rte"), and whether its argument is signed.
ConvertFloatMatch matchConvertFloatName(llvm::StringRef Text);

// Conversion unpacking of one block: a conversion to float of bytes or
// shorts bitcast from words becomes one unpack per word. True when
// something changed.
bool unpackConversions(llvm::BasicBlock &BB, llvm::IRBuilder<> &Builder);

// Word packing of one block: qualifying vector loads and stores of address
// spaces 1, 3 and 33 (and loads of 2 whose object is used beyond printf)
// become loads and stores of whole words. True when something changed.
bool packVectorAccesses(llvm::BasicBlock &BB, ModuleMemoryInfo &Memory, llvm::IRBuilder<> &Builder);

// Replaces every use of Load by word loads; the caller erases Load.
void unpackVectorLoad(llvm::LoadInst *Load, llvm::IRBuilder<> &Builder);
// Writes Store's value as word stores; the caller erases Store.
void packVectorStore(llvm::StoreInst *Store, llvm::IRBuilder<> &Builder);

// Word Index after Base (an element pointer over Base's element type named
// "Offset"), before At, with At's metadata.
llvm::Value *getDwordPointer(llvm::Value *Base, unsigned Index, llvm::Instruction *At);

} // namespace pxc
