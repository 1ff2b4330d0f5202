//===- PassRegistryCompat.h - Taking a pass out of LLVM's registry --------===//
//
// Stands in for what a patched LLVM would give: a way to take a pass out of
// the process-wide PassRegistry. Stock LLVM 14 can only add. A registration
// holds pointers into the code and data of whoever registered the pass (its
// ID, its argument and name strings, its constructor), so a library that is
// unloaded while LLVM stays must take its passes out first; otherwise the
// next lookup in the registry (a second load of the library, a host that
// uses LLVM itself) reads unloaded memory.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class PassInfo;
class PassRegistry;
} // namespace llvm

namespace pxc {

// Removes Info from Registry: its ID and its argument no longer find it.
// When the registry owned Info (registered with ShouldFree), Info is deleted
// and must not be used afterwards. Entries that Registry holds for the same
// ID or argument but through another PassInfo are left alone, and so is a
// PassInfo the registry does not hold. Listeners that copied the pointer at
// registration are not told. Thread-safe like the registry's own updates.
void unregisterPass(llvm::PassRegistry &Registry, const llvm::PassInfo &Info);

} // namespace pxc
