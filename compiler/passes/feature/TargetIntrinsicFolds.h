//===- TargetIntrinsicFolds.h - Target intrinsics on constants ------------===//
//
// What ctlzs, flsb, ftb and rsqrt give for constant operands: exactly what
// the shader core gives at run time (ZYTHostSemantics.h), zero operands
// included. Also the offset address of the memory intrinsics' loops.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvmcompat/ZYTIntrinsics.h"

#include <cstdint>

namespace llvm {
class APFloat;
class APInt;
class Constant;
class ConstantInt;
class GetElementPtrInst;
class Instruction;
class Type;
class Value;
} // namespace llvm

namespace pxc {

// The results are constants of T (an integer type, or a pointer type that
// receives the integer).
llvm::Constant *foldCountLeadingSignBits(llvm::Type *T, const llvm::APInt &V);
llvm::Constant *foldFindLowestSetBit(llvm::Type *T, const llvm::APInt &V);
llvm::Constant *foldFindTopBit(const llvm::ConstantInt *C);
// T is half, float or double; null for other types.
llvm::Constant *foldReciprocalSquareRoot(llvm::Type *T, const llvm::APFloat &V);

// The call of one of the four on Operand, folded element by element for
// vectors; null when ID is another intrinsic or an element is no constant
// of the expected kind.
llvm::Constant *foldTargetIntrinsic(ZYTIntrinsic ID, llvm::Type *ResultTy, llvm::Constant *Operand);

// An element pointer "Offset" of Base by the i32 constant Offset, inserted
// before InsertBefore and given its metadata.
llvm::GetElementPtrInst *createOffsetGep(llvm::Value *Base, int32_t Offset,
                                         llvm::Instruction *InsertBefore);

} // namespace pxc
