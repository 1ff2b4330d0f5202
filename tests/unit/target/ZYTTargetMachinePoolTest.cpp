/*
 * Checks the life of a pooled target machine: taken through a handle, changed by a compile, given
 * back when the handle goes, and handed out again. The tests compare raw machine addresses to tell
 * reuse from a new machine, and compare settings with a machine made outside the pool. They also
 * cover the match on triple and features, use from several threads at once, and the limit on how
 * many idle machines stay.
 */
#include "Support/Machine.h"

#include "target/ZYTTargetMachinePool.h"

#include "compute_program.h"

#include <set>
#include <thread>
#include <vector>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

// Serves as a non-null value for finaliseKernel, so that the later null check can notice a hook
// left behind.
int finaliseNothing(ComputeProgram *, uint32_t) { return 0; }

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed take
// therefore still returns, with an empty handle for the caller to test.
PooledZYTTargetMachine take(StringRef Triple = "zyt64", StringRef Features = "VK") {
  std::string Error;
  PooledZYTTargetMachine TM = takePooledZYTTargetMachine(Triple, Features, Error);
  EXPECT_TRUE(TM) << Error;
  return TM;
}

TEST(ZYTTargetMachinePool, ReturnedMachineComesBackAsNew) {
  std::unique_ptr<ZYTTargetMachine> Fresh = makeMachine("zyt64", "VK");
  ComputeProgram Program{};
  ProgramGlobal Global{};
  std::vector<std::string> Lines;
  ZYTTargetMachine *Used = nullptr;
  {
    PooledZYTTargetMachine TM = take();
    ASSERT_TRUE(TM && Fresh);
    Used = TM.get();
    // Everything a road sets for one compile.
    TM->Options.NoNaNsFPMath = !Fresh->Options.NoNaNsFPMath;
    // Negating the fresh machine's value makes the setting differ whatever the default is, so a
    // missed reset cannot pass unnoticed.
    TM->Options.NoInfsFPMath = !Fresh->Options.NoInfsFPMath;
    TM->Options.UnsafeFPMath = !Fresh->Options.UnsafeFPMath;
    ZYTCompileOptions &O = TM->getCompileOptions();
    O.emitDebugInfo = O.filterEmulation = O.forceFragmentMediumPrecision = true;
    O.unrollThreshold = 575;
    O.inlineThreshold = 100;
    TM->outputProgram = &Program;
    TM->finaliseKernel = finaliseNothing;
    TM->programGlobalNames = &Global;
    TM->programGlobalNameCount = 1;
    TM->unwrittenKernelLines = &Lines;
  }
  PooledZYTTargetMachine Again = take();
  ASSERT_TRUE(Again);
  // Shows that the checks below look at the used machine. A pool that built a new one for each
  // take would pass them without resetting anything.
  EXPECT_EQ(Again.get(), Used);
  EXPECT_EQ(Again->Options.NoNaNsFPMath, Fresh->Options.NoNaNsFPMath);
  EXPECT_EQ(Again->Options.NoInfsFPMath, Fresh->Options.NoInfsFPMath);
  EXPECT_EQ(Again->Options.UnsafeFPMath, Fresh->Options.UnsafeFPMath);
  EXPECT_EQ(Again->Options.TrapUnreachable, Fresh->Options.TrapUnreachable);
  const ZYTCompileOptions &O = Again->getCompileOptions();
  const ZYTCompileOptions &New = Fresh->getCompileOptions();
  EXPECT_EQ(O.emitDebugInfo, New.emitDebugInfo);
  EXPECT_EQ(O.filterEmulation, New.filterEmulation);
  EXPECT_EQ(O.forceFragmentMediumPrecision, New.forceFragmentMediumPrecision);
  EXPECT_EQ(O.unrollThreshold, New.unrollThreshold);
  EXPECT_EQ(O.inlineThreshold, New.inlineThreshold);
  EXPECT_EQ(Again->outputProgram, nullptr);
  EXPECT_EQ(Again->finaliseKernel, nullptr);
  EXPECT_EQ(Again->programGlobalNames, nullptr);
  EXPECT_EQ(Again->programGlobalNameCount, 0u);
  EXPECT_EQ(Again->unwrittenKernelLines, nullptr);
}

TEST(ZYTTargetMachinePool, MachinesServeOnlyTheirTripleAndFeatures) {
  // Kept only as an address to compare with; the machine belongs to the pool once the block ends.
  ZYTTargetMachine *Kept = nullptr;
  {
    PooledZYTTargetMachine TM = take("zyt64", "VK");
    ASSERT_TRUE(TM);
    Kept = TM.get();
  }
  struct Case {
    const char *Triple;
    const char *Features;
  };
  // Each case differs from the kept machine in one part only: the features, the triple, then empty
  // features.
  for (const Case &C : {Case{"zyt64", "CL"}, Case{"zyt", "VK"}, Case{"zyt64", ""}}) {
    SCOPED_TRACE(std::string(C.Triple) + " \"" + C.Features + "\"");
    PooledZYTTargetMachine Other = take(C.Triple, C.Features);
    ASSERT_TRUE(Other);
    EXPECT_NE(Other.get(), Kept);
    EXPECT_EQ(Other->getTargetTriple().str(), C.Triple);
    EXPECT_EQ(Other->getTargetFeatureString(), C.Features);
  }

  std::string Error;
  EXPECT_FALSE(takePooledZYTTargetMachine("x86_64-unknown-linux", "VK", Error));
  EXPECT_FALSE(Error.empty());
}

TEST(ZYTTargetMachinePool, CompilesAtOnceNeverShareAMachine) {
  constexpr int Compiles = 8;
  // Sized before the threads start, so the element addresses stay fixed. Each thread writes only
  // its own element, which needs no lock.
  std::vector<ZYTTargetMachine *> Held(Compiles, nullptr);
  std::vector<std::thread> Threads;
  for (int I = 0; I < Compiles; ++I)
    Threads.emplace_back([&Held, I] {
      for (int Round = 0; Round < 20; ++Round) {
        PooledZYTTargetMachine TM = take();
        if (!TM)
          return;
        // A machine another compile holds would show its settings here.
        EXPECT_EQ(TM->outputProgram, nullptr);
        // The element's address is a tag unique to this thread and is never followed as a program.
        // It stays set when the handle goes, so the null check in a later round also needs the
        // pool to clear it.
        TM->outputProgram = reinterpret_cast<ComputeProgram *>(&Held[I]);
        Held[I] = TM.get();
        // Gives other threads a chance to overwrite the tag if they hold the same machine.
        std::this_thread::yield();
        EXPECT_EQ(TM->outputProgram, reinterpret_cast<ComputeProgram *>(&Held[I]));
      }
    });
  for (std::thread &T : Threads)
    T.join();

  // With all eight handles alive together, a repeated address makes insert report false.
  std::set<ZYTTargetMachine *> AtOnce;
  std::vector<PooledZYTTargetMachine> Taken;
  for (int I = 0; I < Compiles; ++I) {
    Taken.push_back(take());
    EXPECT_TRUE(AtOnce.insert(Taken.back().get()).second);
  }
  // Given back together, only a few are kept.
  Taken.clear();
  EXPECT_LE(countPooledZYTTargetMachines(), 4u);
}

} // namespace
