//===- ZYTTargetMachine.h - The zyt and zyt64 target machine --------------===//
//
// The compiler's own target generates no machine code. It exists so that
// LLVM's IR passes get a data layout and a cost model of the shader core, and
// so that one object carries the settings of one compile from the road that
// creates it to the pipelines, the cost model and the Polyvex writer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvmcompat/MinimalTargetLowering.h"
#include "target/ZYTCompileOptions.h"
#include "target/ZYTSubtarget.h"

#include "llvm/ADT/Triple.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Target/TargetMachine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The program record the writer fills and the 24-byte records that name
// program-scope globals (compute_program.h).
struct ComputeProgram;
struct ProgramGlobal;

namespace pxc {

using ::ComputeProgram;
using ::ProgramGlobal;

class ZYTTargetMachine final : public llvm::LLVMTargetMachine {
public:
  ZYTTargetMachine(const llvm::Target &T, const llvm::Triple &TT, llvm::StringRef CPU,
                   llvm::StringRef FS, const llvm::TargetOptions &Options,
                   llvm::CodeGenOpt::Level OL);
  ~ZYTTargetMachine() override;

  const llvm::TargetSubtargetInfo *getSubtargetImpl(const llvm::Function &) const override {
    return &Subtarget;
  }
  llvm::TargetTransformInfo getTargetTransformInfo(const llvm::Function &F) override;

  // Library information of the triple with every library function disabled:
  // the shader core has no C library.
  const llvm::TargetLibraryInfoImpl &getLibraryInfo() const { return LibraryInfo; }
  const llvm::Triple &getZYTTriple() const { return TripleCopy; }
  const MinimalTargetLowering *getTargetLowering() const { return &Lowering; }

  ZYTCompileOptions &getCompileOptions() { return CompileOptions; }
  const ZYTCompileOptions &getCompileOptions() const { return CompileOptions; }

  // Puts back what a new machine holds in everything a road sets for one
  // compile: the target options, the compile options and the fields below.
  // A field added below joins it.
  void resetCompileSettings();

  // Where the Polyvex writer puts what it writes; set by the road.
  ComputeProgram *outputProgram = nullptr;
  // Compiles record Index of outputProgram with the back end; the writer
  // calls it for an enqueued kernel whose record has no code yet. The
  // OpenCL road sets it; null elsewhere. Returns 0 on success.
  int (*finaliseKernel)(ComputeProgram *Program, uint32_t Index) = nullptr;
  // The program-scope globals the writer lays out, in this order (a
  // recompile keeps these); only each record's name is read. When empty the
  // writer takes every used global of the global address space.
  const ProgramGlobal *programGlobalNames = nullptr;
  uint32_t programGlobalNameCount = 0;
  // When set, the writer appends one line per kernel it leaves unwritten
  // ("Kernel k was not written: <reason>."), for a caller that does not hold
  // the writer pass itself (a textual pipeline).
  std::vector<std::string> *unwrittenKernelLines = nullptr;

private:
  ZYTSubtarget Subtarget;
  llvm::TargetLibraryInfoImpl LibraryInfo;
  llvm::Triple TripleCopy;
  ZYTCompileOptions CompileOptions;
  // Options as the constructor left them (LLVM's constructor adjusts some).
  llvm::TargetOptions InitialOptions;
  MinimalTargetLowering Lowering;
};

// The two targets, "zyt" (32-bit pointers) and "zyt64".
llvm::Target &getTheZYTTarget();
llvm::Target &getTheZYT64Target();

// Registers both targets and LLVM's analysis passes, once per process and
// thread-safely; every road calls it before its first target lookup.
void registerZYTTargets();

// Looks the target up by the triple's architecture name and creates a
// machine for one compile (relocation model Static, code model Small).
// Returns null and sets Error when there is no target for the triple.
std::unique_ptr<ZYTTargetMachine> createZYTTargetMachineFor(llvm::StringRef TripleName,
                                                            llvm::StringRef Features,
                                                            const llvm::TargetOptions &Options,
                                                            std::string &Error);

} // namespace pxc
