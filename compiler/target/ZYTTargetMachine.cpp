/*
 * Registers the two zyt targets with LLVM's registry and creates their target machines.
 * createZYTTargetMachineFor registers first, looks the target up by name and then calls the
 * registered factory, which constructs a ZYTTargetMachine. The machine passes its own address to
 * the cost model it hands out, so the options a road sets on the machine reach the cost queries.
 */
#include "target/ZYTTargetMachine.h"

#include "target/ZYTDataLayouts.h"
#include "target/ZYTTargetTransformInfo.h"

#include "compute_program.h"

#include "llvm/InitializePasses.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/PassRegistry.h"

#include <cstddef>
#include <mutex>

using namespace llvm;

namespace pxc {

// programGlobalNames is read as 24-byte records whose name pointer comes first.
static_assert(sizeof(ProgramGlobal) == 24 && offsetof(ProgramGlobal, name) == 0,
              "program-global name records");

static TargetLibraryInfoImpl makeLibraryInfoWithoutFunctions(const Triple &TT) {
  TargetLibraryInfoImpl TLII(TT);
  TLII.disableAllFunctions();
  return TLII;
}

// The parameter Options hides the member of the same name, so this->Options is spelled out to copy
// what the base constructor left. Lowering is declared last, so the other members exist when it
// receives *this.
ZYTTargetMachine::ZYTTargetMachine(const Target &T, const Triple &TT, StringRef CPU, StringRef FS,
                                   const TargetOptions &Options, CodeGenOpt::Level OL)
    : LLVMTargetMachine(T, selectZYTDataLayout(TT, FS), TT, CPU, FS, Options, Reloc::Static,
                        CodeModel::Small, OL),
      Subtarget(TT, CPU, FS), LibraryInfo(makeLibraryInfoWithoutFunctions(TT)), TripleCopy(TT),
      InitialOptions(this->Options), Lowering(*this) {}

ZYTTargetMachine::~ZYTTargetMachine() = default;

// The options are assigned in place, so pointers to them, such as those a ZYTTTIImpl keeps, stay
// valid and see the reset values.
void ZYTTargetMachine::resetCompileSettings() {
  Options = InitialOptions;
  CompileOptions = ZYTCompileOptions();
  outputProgram = nullptr;
  finaliseKernel = nullptr;
  programGlobalNames = nullptr;
  programGlobalNameCount = 0;
  unwrittenKernelLines = nullptr;
}

// The result keeps pointers to this machine and to F, so it must not outlive either.
TargetTransformInfo ZYTTargetMachine::getTargetTransformInfo(const Function &F) {
  return TargetTransformInfo(ZYTTTIImpl(this, F));
}

// The address of this static is the target's identity: createZYTTargetMachineFor compares against
// it.
Target &getTheZYTTarget() {
  static Target TheTarget;
  return TheTarget;
}

Target &getTheZYT64Target() {
  static Target TheTarget;
  return TheTarget;
}

// The relocation model, code model and JIT flag of the caller are ignored:
// the target makes no code.
static TargetMachine *createZYTTargetMachine(const Target &T, const Triple &TT, StringRef CPU,
                                             StringRef FS, const TargetOptions &Options,
                                             Optional<Reloc::Model>, Optional<CodeModel::Model>,
                                             CodeGenOpt::Level OL, bool) {
  return new ZYTTargetMachine(T, TT, CPU, FS, Options, OL);
}

// Stock LLVM parses "zyt" and "zyt64" as an unknown architecture, so the
// targets never match by architecture and are always looked up by name.
static bool neverMatchesArch(Triple::ArchType) { return false; }

void registerZYTTargets() {
  static std::once_flag Once;
  // Registration writes to process-wide tables. call_once also makes a second thread wait until
  // the first has finished, so no lookup after this call sees half the entries.
  std::call_once(Once, [] {
    TargetRegistry::RegisterTarget(getTheZYTTarget(), "zyt", "zyt", "PXWriter", neverMatchesArch,
                                   /*HasJIT=*/false);
    TargetRegistry::RegisterTarget(getTheZYT64Target(), "zyt64", "zyt64", "PXWriter 64bit",
                                   neverMatchesArch, /*HasJIT=*/false);
    TargetRegistry::RegisterTargetMachine(getTheZYTTarget(), createZYTTargetMachine);
    TargetRegistry::RegisterTargetMachine(getTheZYT64Target(), createZYTTargetMachine);
    initializeAnalysis(*PassRegistry::getPassRegistry());
  });
}

std::unique_ptr<ZYTTargetMachine> createZYTTargetMachineFor(StringRef TripleName,
                                                            StringRef Features,
                                                            const TargetOptions &Options,
                                                            std::string &Error) {
  registerZYTTargets();
  Triple TT(TripleName);
  const Target *T = TargetRegistry::lookupTarget(TT.getArchName().str(), TT, Error);
  if (!T)
    return nullptr;
  // The registry may hold other LLVM targets whose name matches the triple. They are refused here
  // because the static_cast at the end holds only for machines made by createZYTTargetMachine.
  if (T != &getTheZYTTarget() && T != &getTheZYT64Target()) {
    Error = "no zyt target for triple '" + TripleName.str() + "'";
    return nullptr;
  }
  std::unique_ptr<TargetMachine> TM(
      T->createTargetMachine(TT.str(), "", Features, Options, None, None, CodeGenOpt::Default));
  if (!TM) {
    Error = "the target '" + std::string(T->getName()) + "' made no target machine";
    return nullptr;
  }
  return std::unique_ptr<ZYTTargetMachine>(static_cast<ZYTTargetMachine *>(TM.release()));
}

} // namespace pxc
