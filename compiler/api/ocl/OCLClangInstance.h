//===- OCLClangInstance.h - One clang compiler instance, in memory -*- C++ -*-===//
//
// A clang compiler instance whose files live in memory: the program, the
// caller's embedded headers, the built-in declarations and the precompiled
// header are files of an in-memory file system. A compile may also read
// headers from disk, as clang does (beside the program, then the -iquote
// and -I folders), through a layer under the in-memory one, so our own
// files always win. Diagnostics are printed into a string without caret
// lines or colours; a header that is not found gets a note listing the
// folders searched.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "clang/Frontend/CompilerInstance.h"
#include "llvm/ADT/IntrusiveRefCntPtr.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/VirtualFileSystem.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

namespace pxc {
namespace ocl {

class OCLOptions;

class OCLClangInstance {
public:
  // ReadsDisk: whether headers may come from the file system too. The
  // precompiled-header generator keeps to memory, so its output does not
  // depend on the folder it runs in.
  explicit OCLClangInstance(bool ReadsDisk = true);
  ~OCLClangInstance();
  OCLClangInstance(const OCLClangInstance &) = delete;
  OCLClangInstance &operator=(const OCLClangInstance &) = delete;

  // Builds the invocation for OpenCL C on Triple from the option text that
  // OCLOptions left. A word that is not an option is accepted only after
  // "-D", "-I" or "-iquote"; every other one is reported as clang's "unsupported
  // option", as are the words that would make clang load plug-ins, set
  // process-wide LLVM options or write files. False on any error.
  bool createInvocation(const OCLOptions &Options, llvm::StringRef Triple);

  // Creates our target for the invocation's triple and installs it: the
  // extension words (optionally "+"/"-" prefixed, or "all") mark extensions
  // supported and define their macros; the feature words (OpenCL C 3.0) are
  // marked supported and defined; then the target adjusts to the language.
  bool setTarget(llvm::StringRef Triple, llvm::StringRef Extensions, llvm::StringRef Features,
                 const OCLOptions &Options);

  // The language settings of an OpenCL C compile for Options.
  void applyLanguageOptions(const OCLOptions &Options);

  // Makes a copy of Data a file of the in-memory file system, with a NUL
  // after it that the size does not count.
  void addFile(llvm::StringRef Name, llvm::StringRef Data);
  // The same for data that outlives the instance (the library's own), which
  // is not copied.
  void addStaticFile(llvm::StringRef Name, llvm::StringRef Data);
  // Adds the program text as the compile's one input, named Name.
  void addSource(llvm::StringRef Data, llvm::StringRef Name);

  void defineMacro(llvm::StringRef Name);

  clang::CompilerInstance &compiler() { return CI; }
  // Where clang prints; our own notes go there too, in order.
  llvm::raw_ostream &diagnosticStream() { return DiagStream; }
  // What clang printed so far.
  const std::string &diagnostics();

private:
  clang::CompilerInstance CI;
  llvm::IntrusiveRefCntPtr<llvm::vfs::InMemoryFileSystem> FS;
  llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem> Files;
  std::string DiagText;
  llvm::raw_string_ostream DiagStream;
};

} // namespace ocl
} // namespace pxc
