//===- ControlBufferBodies.h - Bodies of the control-buffer functions -----===//
//
// Of the device-enqueue runtime functions, the two that manage the circular
// control buffers get generated bodies: "::VEM::CBUF_GetBufferSpace"
// reserves words with one atomic add on the buffer's write offset, and
// "::VEM::CBUF_WriteCtrlStream" writes a child kernel's control-stream
// record from its pre-generated stream and the enqueue's ndrange_t.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinGenerator.h"
#include "passes/feature/DeviceEnqueueRuntime.h"

namespace pxc {

// A runtime function as the enqueue generators call it; operands are
// converted to the callee's parameter types.
struct RuntimeCallHandle {
  BuiltinGenerator *Gen = nullptr;
  llvm::FunctionCallee Callee;
  bool IsSigned = false;

  BuiltinValue call(const BuiltinValue &V) const;
  // V followed by the unsigned 32-bit literals A and B.
  BuiltinValue call(const BuiltinValue &V, uint32_t A, uint32_t B) const;
  // Any number of operands, integers taken as unsigned.
  BuiltinValue callWith(llvm::ArrayRef<llvm::Value *> Operands) const;
};

// Word Index of the i32 buffer Base: its address, a load and a store. Word
// offsets are unsigned.
llvm::Value *wordAddress(BuiltinGenerator &G, llvm::Value *Base, const BuiltinOperand &Index);
BuiltinValue loadWord(BuiltinGenerator &G, llvm::Value *Base, const BuiltinOperand &Index);
void storeWord(BuiltinGenerator &G, llvm::Value *Base, const BuiltinOperand &Index,
               const BuiltinOperand &X);

// A loop over I, from the value the caller gave it, below Limit that copies
// a kernel's words, kept rolled: its count is known only when the enqueue runs
// and is small, and unrolling it by that count would add a remainder loop to
// every enqueue body, making the compile slower and the program larger for
// no gain.
struct RolledLoop {
  llvm::BranchInst *BackEdge = nullptr;
};
RolledLoop beginRolledLoop(BuiltinGenerator &G, BuiltinVariable &I, const BuiltinOperand &Limit,
                           llvm::StringRef Name);
void endRolledLoop(BuiltinGenerator &G, const RolledLoop &Loop);

// The low and high 32 bits of addresses of each address space.
struct AddressHalfHandles {
  AddressHalfHandles(BuiltinGenerator &G, const EnqueueRuntime &RT);
  // Address space 2 and 1 have their own pair; any other takes the plain one.
  const RuntimeCallHandle &low(unsigned AddressSpace) const;
  const RuntimeCallHandle &high(unsigned AddressSpace) const;

  RuntimeCallHandle GetHighPart, GetLowPart, GetHighPartG, GetLowPartG, GetHighPartC, GetLowPartC;
};

class CbufGetBufferSpaceBuiltin : public BuiltinGenerator {
public:
  CbufGetBufferSpaceBuiltin(const BuiltinContext &Context, const EnqueueRuntime &RT);
  void generate() override;

  // Kept for a reservation that needs the lock; the lock-free one does not.
  RuntimeCallHandle MutexLock, MutexRelease;
};

class CbufWriteCtrlStreamBuiltin : public BuiltinGenerator {
public:
  CbufWriteCtrlStreamBuiltin(const BuiltinContext &Context, const EnqueueRuntime &RT);
  void generate() override;

  AddressHalfHandles Halves;
};

// Reserves Size words in a circular buffer of NumMaxChildren such records,
// aligned to Align, by compare-exchange on the write offset. A record that
// would pass the end starts again at 0; one that would reach unread words
// (when a read offset is given) or cannot fit at all is refused: the error
// word is set and the offsets stay as they were.
void emitCbufGetBufferSpace(CbufGetBufferSpaceBuiltin &G);
void emitCbufWriteCtrlStream(CbufWriteCtrlStreamBuiltin &G);

// Gives the two control-buffer functions of RT their bodies, each only
// while it is still a declaration.
void defineControlBufferFunctions(const EnqueueRuntime &RT, const APIInfo *API);

} // namespace pxc
