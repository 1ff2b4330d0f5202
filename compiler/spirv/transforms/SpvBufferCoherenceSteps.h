//===- SpvBufferCoherenceSteps.h - Buffer class and coherence steps -*- C++ -*-===//
//
// Steps that normalise how buffer memory is named and how the memory model
// is expressed before translation. Each answers whether it changed the
// module.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

class SpvModule;

// Every pointer that can come from a storage buffer moves to StorageBuffer.
bool changeSSBOStorageClass(SpvModule &Module);
// The Workgroup blocks alias: all are folded into the largest one.
bool rewriteAliasedWorkgroupStorage(SpvModule &Module);
// Coherent and Volatile become memory-model operands of the accesses.
bool rewriteCoherentAndVolatileDecorations(SpvModule &Module);
// Barriers' MakeAvailable and MakeVisible reach the accesses they order.
bool propagateBarrierCoherence(SpvModule &Module);
// Coherent accesses wider than a word are split into 32-bit accesses.
bool expandWideCoherentLoadsAndStores(SpvModule &Module);

} // namespace pxc
