//===- FragmentOutputLocations.h - Places of unlocated fragment outputs ---===//
//
// The interface table gives a fragment output declared without a location
// the one the attribute rule gives it (declaration order, around the
// declared locations), and the driver binds render targets by it. The
// writer places an output at a location only where its layout entries
// name one, so each unlocated output is given that location's entry here.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {

class TranslatedSymbolInfo;

void locateFragmentOutputs(llvm::Module &M, const TranslatedSymbolInfo &Info);

} // namespace pxc
