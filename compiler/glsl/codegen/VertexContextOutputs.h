//===- VertexContextOutputs.h - Output steps of the vertex pipeline -------===//
//
// What the vertex, geometry and tessellation set-ups share: the output
// metadata the writer reads per stage, the default value of an output
// built-in the shader may leave unwritten, and point size at every place
// a vertex is emitted (the returns of main, or the emission calls of a
// geometry shader).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/ContextSetup.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
class Function;
class Instruction;
} // namespace llvm

namespace pxc {

// The default of gl_Position: (-inf, -inf, 0, 1) as float words.
extern const uint32_t DefaultPositionWords[4];

// The stage metadata and, for a desktop geometry shader, point size at its
// emission calls.
void lowerVertexPipelineBody(ContextUpdate &Update, llvm::Module &M, uint32_t ShaderType);

// Appends every return of F, in block order.
void collectReturns(llvm::Function &F, llvm::SmallVectorImpl<llvm::Instruction *> &Returns);

// Stores the constant of Words into built-in BuiltinId's global where a
// later store of the shader overrides it; nothing when the shader writes it
// on its only path.
void storeDefaultBuiltinValue(ContextUpdate &Update, llvm::Module &M,
                              llvm::ArrayRef<llvm::Instruction *> Returns, uint32_t BuiltinId,
                              llvm::ArrayRef<uint32_t> Words);

// Point size at every collected return of a vertex or tessellation
// evaluation shader.
void fixPointSizeAtReturns(ContextUpdate &Update, llvm::ArrayRef<llvm::Instruction *> Returns,
                           llvm::Module &M, uint32_t ShaderType);

// The point-size state shared by the emission points of one run.
struct PointSizeRun {
  bool firstEmission = true;
  bool sizeWritten = false;
};
void emitPointSizeAt(ContextUpdate &Update, llvm::Module &M, llvm::Instruction *At,
                     uint32_t ShaderType, PointSizeRun &Run);

// Places the builder before the first instruction of BB that is neither a
// phi nor an alloca (its end when there is none), with that instruction's
// debug location.
void setInsertPointAfterPhisAndAllocas(GLSLIRBuilder &Builder, llvm::BasicBlock &BB);

} // namespace pxc
