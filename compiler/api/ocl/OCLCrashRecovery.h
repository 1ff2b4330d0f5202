//===- OCLCrashRecovery.h - Calls into clang and the translator, guarded -*- C++ -*-===//
//
// clang, LLVM's readers and the SPIR-V translator can end the process on
// input they do not expect: report_fatal_error, an abort, a crash signal.
// A driver library must fail that one compile instead. Like clang's own
// in-process compile job, each such call runs inside LLVM's crash-recovery
// context, which is switched on only while at least one guarded call runs:
//
//   - LLVM's crash-recovery signal handlers (SIGABRT, SIGBUS, SIGFPE, SIGILL,
//     SIGSEGV, SIGTRAP) and an LLVM fatal-error handler are installed when
//     the first guarded call starts and the host's previous signal handlers
//     are put back when the last one ends;
//   - a signal that arrives outside a guarded call while they are installed
//     goes to the host's handler (LLVM's handler gives it back and re-raises);
//   - an LLVM fatal error outside a guarded call is reported as LLVM does
//     without a handler.
//
// Whatever a failed call was using (its LLVMContext, half-built modules) may
// be inconsistent: the caller must drop it without destroying or reusing it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/STLFunctionalExtras.h"

#include <string>

namespace pxc {
namespace ocl {

// The first words of the log of a compile that recovery ended.
constexpr char InternalCompilerError[] = "internal compiler error";

// Runs Work under crash recovery. True when Work returned normally; false
// when it met a fatal error, an exit through LLVM or a crash signal, with
// Message set to "internal compiler error: " and what LLVM reported.
bool runRecoverable(llvm::function_ref<void()> Work, std::string &Message);

} // namespace ocl
} // namespace pxc
