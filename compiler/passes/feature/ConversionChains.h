//===- ConversionChains.h - Conversions that undo each other --------------===//
//
// Conversion built-ins and float/integer casts that LLVM's optimisations
// leave in round trips: a conversion through a type that holds every value
// of the source exactly, a conversion to the type the value already has,
// a pack to half of a value just extended from half, and repeated
// fptosi/sitofp alternations between the same two types.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Function;
class Type;
} // namespace llvm

namespace pxc {

// Whether converting a value of scalar type Source to Middle and back gives
// the value again, for every value of Source.
bool isExactRoundTrip(llvm::Type *Source, llvm::Type *Middle);

// True when anything was rewritten.
bool removeRedundantConversions(llvm::Function &F);

} // namespace pxc
