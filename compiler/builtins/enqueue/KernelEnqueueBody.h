//===- KernelEnqueueBody.h - The body of "::VEM:KernelEnqueue" ------------===//
//
// Every enqueue_kernel becomes a call of a generated "::VEM:KernelEnqueue"
// function. Its body reserves data-segment, shared-register and
// control-stream space for the child in three circular buffers, copies the
// child's pre-generated images, patches in the child's arguments,
// local-memory sizes and work-group constants, and writes the child's
// control-stream record. It returns the enqueue status.
//
// Parameters: "queue", "flags" (neither read), "NDRange" (the sizes and
// offsets given, completed in place), "kernelID", one "childArg" per child
// argument, then one "localMemorySize" per local-memory argument.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/enqueue/ControlBufferBodies.h"
#include "target/Analysis/TypeSizeInfo.h"

namespace pxc {

class KernelEnqueueBuiltin : public BuiltinGenerator {
public:
  KernelEnqueueBuiltin(const BuiltinContext &Context, const EnqueueRuntime &RT,
                       unsigned FirstLocalSize);
  void generate() override;

  AddressHalfHandles Halves;
  RuntimeCallHandle GetArgSharedOffset, GetWGConstSharedOffset, CBUF_GetBufferSpace;
  TypeSizeInfo Sizes;
  EnqueueRuntime RT;
  // The index of the first "localMemorySize" parameter.
  unsigned FirstLocalSize;
};

void emitKernelEnqueue(KernelEnqueueBuiltin &G);

// The words of the range record the body uses, as they stand once the
// record is complete.
struct RangeWords {
  llvm::Value *GlobalSize[3], *LocalSize[3], *GlobalOffset[3];
  llvm::Value *NonUniformLocalSize[3], *NumWGs[3], *NonUniform;
};

// Completes the record NDRange points to from its global and local sizes:
// the group counts, the partial group sizes (1 where a dimension divides
// evenly) and nonUniform, set when any dimension has a partial group.
// Returns the words, read or computed once.
RangeWords completeRange(KernelEnqueueBuiltin &G, const BuiltinValue &NDRange);

// Word J of V as an i32.
BuiltinValue argumentDword(KernelEnqueueBuiltin &G, const BuiltinValue &V, unsigned J);

// Stores the child's work-group constants, taken from the completed range's
// words, into its shared registers.
void writeWorkGroupConstants(KernelEnqueueBuiltin &G, const BuiltinValue &KernelID,
                             const RangeWords &Range, const BuiltinValue &ChildSharedRegs);

// childSharedRegs[off] = Value when the child keeps constant Which at off.
void storeWorkGroupConstant(KernelEnqueueBuiltin &G, const BuiltinValue &KernelID, unsigned Which,
                            const BuiltinValue &ChildSharedRegs, const BuiltinValue &Value);

} // namespace pxc
