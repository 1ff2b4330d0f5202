//===- BuiltinsWriterPass.h - Give called built-ins their bodies ----------===//
//
// Front ends leave built-ins (OpenCL library functions, GLSL and Vulkan
// built-ins, the compiler's own "VEM::" and "::VEM::" functions) declared.
// This module pass looks each called declaration up in the handler list of
// the module's API and lets the first matching entry's handler write its
// body; the function then gets private linkage. Handlers may declare further
// built-ins, so the pass goes round again until a round defines nothing.
//
// A declaration that no entry matches stays declared and is not looked at
// again in the run; later stages translate or reject its calls. One that
// resolves to a pending handler (its body has not landed) stays declared too
// and is listed in pendingBuiltins(). A handler that leaves its function
// without a body fails the compile with an internal error.
//
// Runs on different modules may go on in several threads at once: they
// share only the read-only registry.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinHandlerRegistry.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Support/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pxc {

// The identifier inside a built-in's name. For a name that begins with "_Z":
// after "_Z" (or "_ZL") a decimal length n and then the identifier, the n
// characters that follow the digits, cut at the end of the name; a length
// past the end of the name counts as the rest of the name. A name with no
// text after the prefix, or only digits there, is its own identifier; no
// digits give an empty identifier ("_Zfoo"). Any other name is its own
// identifier. The result is a view into Name.
llvm::StringRef getBuiltinIdentifier(llvm::StringRef Name);

// A built-in that resolved to a pending entry.
struct PendingBuiltin {
  std::string FunctionName;
  std::string GroupName;
  // The entry's position in its group, and its name as listed.
  unsigned Position;
  std::string EntryName;
  BuiltinHandlerId Handler;
};

// The settings a pipeline gives the pass.
struct BuiltinsWriterOptions {
  // LLVM's fast-math bits handed to every handler; all set: every flag.
  uint32_t fastMathFlags = 0;
  // The handlers' relaxed-precision default.
  bool relaxedPrecision = false;
  // Work-groups may be non-uniform (the target machine's byte).
  bool nonUniformWorkGroups = false;
  // Copied into the option byte of the generators that have one.
  bool generatorOption = false;
};

// Reads a textual parameter list "fast-math=N;relaxed-precision;
// non-uniform-work-groups;generator-option" (any subset, any order; a flag
// may be written "flag=0" or "flag=1"); N is decimal or 0x-hexadecimal.
llvm::Expected<BuiltinsWriterOptions> parseBuiltinsWriterOptions(llvm::StringRef Params);

class BuiltinsWriterPass : public llvm::PassInfoMixin<BuiltinsWriterPass> {
public:
  BuiltinsWriterPass(uint32_t FastMathFlags, bool RelaxedPrecision, bool NonUniformWorkGroups,
                     bool GeneratorOption);
  explicit BuiltinsWriterPass(const BuiltinsWriterOptions &Options,
                              const BuiltinHandlerTables *Tables = nullptr);

  static llvm::StringRef name() { return "BuiltinsWriterPass"; }

  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &MAM);
  // The name and the settings, as parseBuiltinsWriterOptions reads them.
  void printPipeline(llvm::raw_ostream &OS,
                     llvm::function_ref<llvm::StringRef(llvm::StringRef)> MapClassName2PassName);

  // Searches Tables instead of the program's registry (tests).
  void setTables(const BuiltinHandlerTables *Tables) { this->Tables = Tables; }
  // Also appends every pending built-in of each run to Sink (tools).
  void setPendingSink(std::vector<PendingBuiltin> *Sink) { PendingSink = Sink; }

  uint32_t fastMathFlags() const { return Options.fastMathFlags; }
  bool relaxedPrecision() const { return Options.relaxedPrecision; }
  bool nonUniformWorkGroups() const { return Options.nonUniformWorkGroups; }
  bool generatorOption() const { return Options.generatorOption; }
  // Set by run: 1 for GLSL and Vulkan modules.
  bool isGraphics() const { return IsGraphics; }
  const BuiltinsWriterOptions &options() const { return Options; }

  // The pending built-ins the last run met, in the order it met them.
  const std::vector<PendingBuiltin> &pendingBuiltins() const { return Pending; }

private:
  BuiltinsWriterOptions Options;
  bool IsGraphics = false;
  const BuiltinHandlerTables *Tables = nullptr;
  std::vector<PendingBuiltin> Pending;
  std::vector<PendingBuiltin> *PendingSink = nullptr;
};

} // namespace pxc
