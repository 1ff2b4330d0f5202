//===- FunctionTidying.h - Last steps of every translated function --------===//
//
// Once a function's body is translated its entry block is put in order:
// the allocas, then the other instructions marked "prologue" in their order,
// then the "VEM::AnchorPtr" keep-alive calls among them in reverse order,
// then the rest of the block.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class BasicBlock;
} // namespace llvm

namespace pxc {

void orderEntryBlock(llvm::BasicBlock &Entry);

} // namespace pxc
