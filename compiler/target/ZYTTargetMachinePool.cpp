//===- ZYTTargetMachinePool.cpp - Target machines kept between compiles ---===//
#include "target/ZYTTargetMachinePool.h"

#include "llvm/Target/TargetOptions.h"

#include <mutex>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// More compiles at once than this make machines that are not kept.
constexpr size_t MaxKeptMachines = 4;

struct MachinePool {
  std::mutex Lock;
  std::vector<std::unique_ptr<ZYTTargetMachine>> Kept;
};

MachinePool &getPool() {
  static MachinePool Pool;
  return Pool;
}

} // namespace

void ZYTTargetMachineReturn::operator()(ZYTTargetMachine *TM) const {
  std::unique_ptr<ZYTTargetMachine> Owned(TM);
  if (!Owned)
    return;
  Owned->resetCompileSettings();
  MachinePool &Pool = getPool();
  std::lock_guard<std::mutex> Guard(Pool.Lock);
  if (Pool.Kept.size() < MaxKeptMachines)
    Pool.Kept.push_back(std::move(Owned));
}

PooledZYTTargetMachine takePooledZYTTargetMachine(StringRef TripleName, StringRef Features,
                                                  std::string &Error) {
  {
    MachinePool &Pool = getPool();
    std::lock_guard<std::mutex> Guard(Pool.Lock);
    for (auto It = Pool.Kept.begin(); It != Pool.Kept.end(); ++It) {
      ZYTTargetMachine &TM = **It;
      if (TM.getTargetTriple().str() != TripleName || TM.getTargetFeatureString() != Features)
        continue;
      PooledZYTTargetMachine Taken(It->release());
      Pool.Kept.erase(It);
      return Taken;
    }
  }
  return PooledZYTTargetMachine(
      createZYTTargetMachineFor(TripleName, Features, TargetOptions(), Error).release());
}

size_t countPooledZYTTargetMachines() {
  MachinePool &Pool = getPool();
  std::lock_guard<std::mutex> Guard(Pool.Lock);
  return Pool.Kept.size();
}

} // namespace pxc
