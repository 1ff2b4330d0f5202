//===- WorkItemIndex.h - Index expressions over the local x id ------------===//
//
// An address index "local id x + uniform terms" names consecutive elements
// across the work-items of a group; the same index with the local id
// replaced by 0 is the element of the group's first work-item.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class DivergenceInfo;
class Value;
} // namespace llvm

namespace pxc {

// V is a call of llvm.zyt.ugetlocalid with the constant argument 0.
bool isLocalIdXQuery(const llvm::Value *V);
// For a no-signed-wrap add with exactly one divergent operand, that
// operand's number (0 or 1); -1 for anything else.
int selectDivergentAddend(const llvm::DivergenceInfo &Divergence, const llvm::Value *V);
// V, a local-id-x query or an add chain down to one (selectDivergentAddend
// at every level), rebuilt with the query replaced by 0: one new add per
// level, each inserted right after the add it copies.
llvm::Value *cloneWithLocalIdXZeroed(const llvm::DivergenceInfo &Divergence, llvm::Value *V);

} // namespace pxc
