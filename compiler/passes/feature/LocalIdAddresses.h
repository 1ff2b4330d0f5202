//===- LocalIdAddresses.h - Element addresses indexed by the local x id ---===//
#pragma once

namespace llvm {
class DivergenceInfo;
class GetElementPtrInst;
} // namespace llvm

namespace pxc {

// True when GEP's address differs across the work-items of a group only
// through the local x id in one index (uniform base, uniform indices before
// it, zero indices after it that step over nothing): Position receives that
// index's number, 1 for the first index. Outputs untouched on false. The
// index is the id plus uniform terms through no-signed-wrap adds, `or`s of
// disjoint bits and the extensions that keep such sums exact.
bool matchLocalIdXGep(const llvm::DivergenceInfo &Divergence, llvm::GetElementPtrInst *GEP,
                      llvm::GetElementPtrInst *&Matched, unsigned &Position);
// The address the group's work-item 0 computes with GEP: a copy inserted
// before it, named like it, with the index at Position rebuilt with the
// local x id replaced by 0.
llvm::GetElementPtrInst *buildWorkItemZeroGep(const llvm::DivergenceInfo &Divergence,
                                              llvm::GetElementPtrInst *GEP, unsigned Position);

} // namespace pxc
