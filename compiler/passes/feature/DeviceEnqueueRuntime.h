//===- DeviceEnqueueRuntime.h - Functions the enqueue code calls ----------===//
//
// Device-side enqueue is lowered to IR that reaches the hardware only
// through a fixed set of runtime functions. The two control-buffer ones get
// bodies generated into the module; the writer translates the others by
// name. The names mix one and two colons after the prefix: they are used
// exactly as spelled here.
//
// Address spaces in the signatures: 0 private, 1 global, 2 constant, 5 the
// 64-bit space of the control buffers, streams and data segments.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/DerivedTypes.h"

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {

// The field positions of "struct.ndrange_t" (26 unsigned 32-bit words) as
// the generated code reads them.
enum NdrangeField : unsigned {
  NdGlobalSize = 0,
  NdLocalSize = 1,
  NdGlobalOffset = 2,
  NdNonUniformLocalSize = 3,
  NdNumWGs = 4,
  NdWorkGroupOffset = 5,
  NdEnqueuedNumWorkGroups = 6,
  NdEnqueuedLocalWorkSize = 7,
  NdCdmSlotSize = 8,
  NdNonUniform = 9,
};

// Whether the generated enqueue code (the enqueue body and the
// control-stream body) reads field Field of the record it is given before
// writing it: the sizes, the offsets and nonUniform. The enqueue body
// completes the group counts and partial sizes itself.
constexpr bool isNdrangeFieldRead(unsigned Field) {
  return Field <= NdGlobalOffset || Field == NdNonUniform;
}

// Handles on the runtime functions of one module: each is the function, or
// a bit-cast of a same-named function of another type. The record owns
// nothing.
struct EnqueueRuntime {
  llvm::FunctionCallee CBUF_GetBufferSpace;
  llvm::FunctionCallee CBUF_WriteCtrlStream;
  llvm::FunctionCallee GetCtrlStreamBase;
  llvm::FunctionCallee GetPreGeneratedStream;
  llvm::FunctionCallee GetDSUDataSegmentBase;
  llvm::FunctionCallee GetDSUDataOffset;
  llvm::FunctionCallee GetDSUDataSize;
  llvm::FunctionCallee GetCtrlStreamSize;
  llvm::FunctionCallee GetOriginalSharedRegsFor;
  llvm::FunctionCallee GetOriginalDSUDataAddress;
  llvm::FunctionCallee GetChildSharedSize;
  llvm::FunctionCallee GetChildDSUSharedOffset;
  llvm::FunctionCallee GetCtrlStreamCBUFReadOffset;
  llvm::FunctionCallee GetCtrlStreamCBUFWriteOffset;
  llvm::FunctionCallee GetMaxNumChildKernels;
  llvm::FunctionCallee GetDSUDataCBUFWriteOffset;
  llvm::FunctionCallee GetSharedRegsCBUFWriteOffset;
  llvm::FunctionCallee GetArgSharedOffset;
  llvm::FunctionCallee GetWGConstSharedOffset;
  llvm::FunctionCallee GetSharedRegsBase;
  llvm::FunctionCallee GetLowPart;
  llvm::FunctionCallee GetHighPart;
  llvm::FunctionCallee GetLowPartG;
  llvm::FunctionCallee GetHighPartG;
  llvm::FunctionCallee GetLowPartC;
  llvm::FunctionCallee GetHighPartC;
  llvm::FunctionCallee MutexLock;
  llvm::FunctionCallee MutexRelease;
  llvm::IntegerType *Int32Ty = nullptr;
};

// Declares the runtime functions in M (or finds them again) and fills RT.
// M must name "struct.ndrange_t": every module that enqueues does.
void declareEnqueueRuntime(EnqueueRuntime &RT, llvm::Module &M);

} // namespace pxc
