//===- StartupRegistration.h - Static tables built when the library loads -===//
//
// The compiler library has no main routine. Its static tables are built once
// when the shared library is loaded, before any entry point can run, and are
// destroyed when it is unloaded. Each table is also reachable through its own
// accessor, which builds it on first use, so code linked from the static
// archive (tests, tools) sees the same tables without a load-time hook.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

// Builds every static table in its fixed order; safe to call more than once.
void StartupRegistration();

} // namespace pxc
