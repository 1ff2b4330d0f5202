//===- ReplaceMatmulByBuiltinPass.h - Interleaved dot products ------------===//
//
// The unrolled inner loop of a matrix multiply over local memory computes
// two interleaved dot products as chains of fma calls:
//   x0 + sum a[k] * B[2k]   and   x1 + sum a[k] * B[2k + 1]
// Each such pair of chains (2 to 16 steps) becomes one call of
// "__builtin_VEM_interleavedDotF<N>", which the writer turns into one
// instruction of the shader core.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {
class CallBase;
class DataLayout;
class GetElementPtrInst;
class Value;
} // namespace llvm

namespace pxc {

// Where a multiplicand of an fma call was read from.
struct DotOperandInfo {
  // The element address of the load, pointer casts stripped; null when the
  // value was not loaded through one.
  llvm::GetElementPtrInst *elementAddress = nullptr;
  // The sum of the constant lanes the value was extracted through.
  int32_t laneOffset = 0;
  bool notLocal = false;
};

// The callee is "_Z3fmafff".
bool isFmaCall(const llvm::CallBase &Call);
// False only when V's one use is the addend of an fma call.
bool isFmaChainEnd(const llvm::Value *V);
// Fills Info for a load or a constant-lane extraction; false for others.
bool analyseDotOperand(llvm::Value *V, DotOperandInfo &Info);
// Whether X's element lies Words 32-bit words after Base's.
bool getOperandDistance(const DotOperandInfo &Base, const DotOperandInfo &X, int64_t Words,
                        const llvm::DataLayout &DL);

class ReplaceMatmulByBuiltinPass : public llvm::PassInfoMixin<ReplaceMatmulByBuiltinPass> {
public:
  static llvm::StringRef name() { return "ReplaceMatmulByBuiltinPass"; }
  // Everything preserved when nothing was replaced; otherwise the CFG
  // analyses, APIInfo and the dominator tree.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
