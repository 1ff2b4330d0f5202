//===- ZYTTargetMachinePool.cpp - Target machines kept between compiles ---===//
#include "target/ZYTTargetMachinePool.h"

#include "llvm/Target/TargetOptions.h"

#include <atomic>

using namespace llvm;

namespace pxc {

namespace {

// More compiles at once than this make machines that are not kept.
constexpr size_t MaxKeptMachines = 4;

// Slots taken and filled with atomic exchanges: the library takes no lock.
struct MachinePool {
  std::atomic<ZYTTargetMachine *> Slots[MaxKeptMachines] = {};
  ~MachinePool() {
    for (std::atomic<ZYTTargetMachine *> &Slot : Slots)
      delete Slot.exchange(nullptr);
  }
};

MachinePool &getPool() {
  static MachinePool Pool;
  return Pool;
}

// Puts TM into an empty slot of the pool; false when every slot is full.
bool keep(MachinePool &Pool, ZYTTargetMachine *TM) {
  for (std::atomic<ZYTTargetMachine *> &Slot : Pool.Slots) {
    ZYTTargetMachine *Empty = nullptr;
    if (Slot.compare_exchange_strong(Empty, TM, std::memory_order_acq_rel))
      return true;
  }
  return false;
}

} // namespace

void ZYTTargetMachineReturn::operator()(ZYTTargetMachine *TM) const {
  std::unique_ptr<ZYTTargetMachine> Owned(TM);
  if (!Owned)
    return;
  Owned->resetCompileSettings();
  if (keep(getPool(), Owned.get()))
    Owned.release();
}

PooledZYTTargetMachine takePooledZYTTargetMachine(StringRef TripleName, StringRef Features,
                                                  std::string &Error) {
  MachinePool &Pool = getPool();
  for (std::atomic<ZYTTargetMachine *> &Slot : Pool.Slots) {
    if (!Slot.load(std::memory_order_relaxed))
      continue;
    // A machine is looked at only once it is this thread's own.
    std::unique_ptr<ZYTTargetMachine> TM(Slot.exchange(nullptr, std::memory_order_acq_rel));
    if (!TM)
      continue;
    if (TM->getTargetTriple().str() == TripleName && TM->getTargetFeatureString() == Features)
      return PooledZYTTargetMachine(TM.release());
    if (keep(Pool, TM.get()))
      TM.release();
  }
  return PooledZYTTargetMachine(
      createZYTTargetMachineFor(TripleName, Features, TargetOptions(), Error).release());
}

size_t countPooledZYTTargetMachines() {
  size_t Count = 0;
  for (std::atomic<ZYTTargetMachine *> &Slot : getPool().Slots)
    Count += Slot.load(std::memory_order_acquire) != nullptr;
  return Count;
}

} // namespace pxc
