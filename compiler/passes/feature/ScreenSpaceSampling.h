//===- ScreenSpaceSampling.h - Sampling at the fragment's own position ----===//
//
// Two shapes shared by the fragment set-up of the GLSL road and the module
// update before serialisation: the integer pixel position a shader builds
// from the window position, and the nearest-neighbour level-0 twin of a
// sample call.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Transforms/PrecisionInserter.h"

#include "llvm/IR/IRBuilder.h"

namespace llvm {
class CallInst;
class Function;
class GlobalVariable;
class Module;
class Value;
} // namespace llvm

namespace pxc {

// Whether V is ivec2(int(F.x), int(F.y)) as insertelement(insertelement(
// undef, fptosi(extractelement(F, 0)), 0), fptosi(extractelement(F, 1)), 1)
// with one instruction F that is a load through FragCoord or a call of
// GetFragCoord (either may be null). Then Found is set and Source is F;
// otherwise both are left alone.
bool isIntegerPixelPosition(llvm::Value *V, llvm::GlobalVariable *FragCoord,
                            llvm::Function *GetFragCoord, bool &Found, llvm::Value *&Source);

// A call, made at Builder's position before Call, of a new declaration
// named after Call's callee with ".NN.LOD." appended: Call's arguments with
// argument 1 replaced by Coordinate and argument 3 (when there is one) by
// 0.0. Call stays in place. With a floating-point Coordinate the new call
// takes Call's precision. Null when Call has no callee or fewer than two
// arguments.
llvm::CallInst *rewriteNNLODCall(llvm::Module &M,
                                 llvm::IRBuilder<llvm::ConstantFolder, PrecisionInserter> &Builder,
                                 llvm::CallInst *Call, llvm::Value *Coordinate);

} // namespace pxc
