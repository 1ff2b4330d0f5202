//===- CompileErrors.h - Per-compile channel for fatal conditions ---------===//
//
// Stands in for what a patched LLVM would do with report_fatal_error: in
// stock LLVM 14 that call ends the host process, which a driver library must
// never do on any input. Instead, a pass or query that meets a condition fatal
// to the compile ("Out of memory!", "Unknown address space.", "Function
// recursion is not allowed in OpenCL", ...) reports it here and returns a
// safe value; the road checks the channel after its pipeline and fails the
// compile with the message.
//
// The channel is attached to the compile's LLVMContext as its diagnostic
// handler, so anything holding an IR object can reach it, and errors LLVM's
// own passes diagnose through LLVMContext::diagnose land here too instead of
// ending the process.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"

#include <string>
#include <vector>

namespace llvm {
class LLVMContext;
class DiagnosticInfo;
} // namespace llvm

namespace pxc {

class CompileErrorChannel {
public:
  // Attaches the channel to Ctx for its lifetime; the previous handler is
  // restored by the destructor.
  explicit CompileErrorChannel(llvm::LLVMContext &Ctx);
  ~CompileErrorChannel();
  CompileErrorChannel(const CompileErrorChannel &) = delete;
  CompileErrorChannel &operator=(const CompileErrorChannel &) = delete;

  // The channel attached to Ctx, or null when none is.
  static CompileErrorChannel *get(llvm::LLVMContext &Ctx);

  void reportError(const llvm::Twine &Message);
  void reportWarning(const llvm::Twine &Message);

  bool hasErrors() const { return !Errors.empty(); }
  const std::vector<std::string> &errors() const { return Errors; }
  const std::vector<std::string> &warnings() const { return Warnings; }
  // The first error, the one a road puts into its result.
  llvm::StringRef firstError() const {
    return Errors.empty() ? llvm::StringRef() : llvm::StringRef(Errors.front());
  }
  // Every error and warning, one per line, errors first.
  std::string text() const;

private:
  static void handleDiagnostic(const llvm::DiagnosticInfo &Info, void *Channel);

  llvm::LLVMContext &Ctx;
  void *PreviousContext;
  void (*PreviousCallback)(const llvm::DiagnosticInfo &, void *);
  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
};

// Reports a condition fatal to the compile running in Ctx. Without an
// attached channel the message goes to standard error; the process goes on
// either way, and the caller must return a safe value.
void reportCompileError(llvm::LLVMContext &Ctx, const llvm::Twine &Message);

// Whether the channel attached to Ctx holds an error (false without one).
bool hasCompileErrors(llvm::LLVMContext &Ctx);

// Fatal-condition messages shared by several stages.
namespace msg {
constexpr const char OutOfMemory[] = "Out of memory!";
constexpr const char DynamicAllocation[] = "Dynamic allocations are not supported.";
constexpr const char UnknownAddressSpace[] = "Unknown address space.";
constexpr const char OpenCLRecursion[] = "Function recursion is not allowed in OpenCL";
constexpr const char NotImplementedForAPI[] = "Function not implemented for this API";
} // namespace msg

} // namespace pxc
