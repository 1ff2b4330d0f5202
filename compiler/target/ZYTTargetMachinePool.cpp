//===- ZYTTargetMachinePool.cpp - Target machines kept between compiles ---===//
#include "target/ZYTTargetMachinePool.h"

#include "target/Utils/KeptItems.h"

#include "llvm/Target/TargetOptions.h"

using namespace llvm;

namespace pxc {

namespace {

// More compiles at once than this make machines that are not kept.
constexpr size_t MaxKeptMachines = 4;

using MachinePool =
    KeptItems<ZYTTargetMachine, MaxKeptMachines, std::default_delete<ZYTTargetMachine>>;

// The function-local static is built on first use, and the language makes that construction
// thread-safe.
MachinePool &getPool() {
  static MachinePool Pool;
  return Pool;
}

} // namespace

void ZYTTargetMachineReturn::operator()(ZYTTargetMachine *TM) const {
  std::unique_ptr<ZYTTargetMachine> Owned(TM);
  if (!Owned)
    return;
  // The reset must come before the machine enters the pool, because another thread may take it
  // from there at once.
  Owned->resetCompileSettings();
  getPool().keepOrDrop(Owned.release());
}

PooledZYTTargetMachine takePooledZYTTargetMachine(StringRef TripleName, StringRef Features,
                                                  std::string &Error) {
  // Triple and feature string are enough to match on: pooled machines share the empty CPU name and
  // default target options, and the rest was reset.
  auto Fits = [&](const ZYTTargetMachine *TM) {
    return TM->getTargetTriple().str() == TripleName && TM->getTargetFeatureString() == Features;
  };
  if (ZYTTargetMachine *Kept = getPool().take(Fits))
    return PooledZYTTargetMachine(Kept);
  // release() moves the machine from the plain deleter to the one that returns it to the pool. A
  // failed creation gives null, for which unique_ptr calls no deleter.
  return PooledZYTTargetMachine(
      createZYTTargetMachineFor(TripleName, Features, TargetOptions(), Error).release());
}

size_t countPooledZYTTargetMachines() { return getPool().count(); }

} // namespace pxc
