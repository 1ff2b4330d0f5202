//===- PXCallArguments.h - Arguments of graphics pseudo-calls ---*- C++ -*-===//
//
// The built-in bodies pass registers, formats, scopes and offsets to the
// graphics pseudo-calls as integer constants, and name module variables
// whose registers the calls read. These read them: constants at most 64
// bits wide, sign-extended from the constant's width, and a value that does
// not fit in 32 bits read as 0xFFFFFFFF where the call says so.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class CallInst;
class Value;
} // namespace llvm

namespace pxc {

class PXFunctionWriter;
struct PXOperand;

// The 64-bit value of V when it is an integer constant.
bool readConstantValue(const llvm::Value *V, uint64_t &Value);
// The same for argument Index of CI.
bool readConstantArgument(const llvm::CallInst &CI, unsigned Index, uint64_t &Value);

// Value as a 32-bit word: itself when it fits in 32 bits (signed or
// unsigned), else 0xFFFFFFFF.
uint32_t clampToWord(uint64_t Value);

// Argument Index of CI as a word; a non-constant one fails the compile
// naming the call and reads 0.
uint32_t constantWordArgument(PXFunctionWriter &Writer, llvm::CallInst &CI, unsigned Index);

// Whether CI has at least Count arguments; when not, the compile fails
// naming the call.
bool requireArguments(PXFunctionWriter &Writer, llvm::CallInst &CI, unsigned Count);

// The registers that hold the module variable V is based on; null, failing
// the compile naming the call, when it has none.
const PXOperand *callVariableOperand(PXFunctionWriter &Writer, llvm::CallInst &CI, llvm::Value *V);

} // namespace pxc
