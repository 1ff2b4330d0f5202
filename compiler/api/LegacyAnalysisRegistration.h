//===- LegacyAnalysisRegistration.h - Our analyses in LLVM's registry -----===//
//
// The API information and call-graph analyses have legacy wrapper passes,
// registered with LLVM's PassRegistry as "APIInfo" and
// "CallGraphInfoWrapper". The registry is LLVM's, not ours: it outlives the
// library and keeps pointers to the registrations' PassInfo and to our pass
// constructors. So the registrations are taken out again when the library
// is unloaded; otherwise a later user of the registry (a second load of the
// library, a host that uses LLVM itself) would reach unloaded code.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

// Registers both analyses on the first call (thread-safe); they are
// unregistered when the static objects of the library are destroyed.
void registerLegacyAnalyses();

} // namespace pxc
