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

// Builds every static table once, in this order (safe to call again):
//   the fixed register operands, the texture suffixes, the legacy analysis
//   registrations, the built-in handler registry, the extended instruction
//   set names, the SPIR-V transformation steps, capability dependencies and
//   reader handlers, the built-ins of the extended instructions, the SPIR-V
//   translator handlers, the embedded OpenCL data, and the built-in variable
//   names, declarations, stage inputs and numbers; then it registers the GLSL
//   IR generation with the front end.
// Unloading the library destroys them in the reverse order.
void StartupRegistration();

} // namespace pxc
