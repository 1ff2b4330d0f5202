/*
 * Checks what a target machine looks like when made by triple and feature string: its data layout,
 * relocation and code model, default options, subtarget and library information. Other tests look
 * the two targets up in LLVM's registry, and register them from several threads. Tests that use
 * the registry directly call registerZYTTargets() first, while the rest go through the creating
 * helpers.
 */
#include "Support/IR.h"
#include "Support/Machine.h"

#include "target/ZYTDataLayouts.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/MC/TargetRegistry.h"

#include <thread>
#include <vector>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

struct LayoutCase {
  const char *Triple;
  const char *Features;
  StringRef Expected;
};

TEST(ZYTTargetMachine, DataLayoutFollowsFeaturesAndArchitecture) {
  // Only the exact string "VK" selects the graphics layout, on either architecture. "VKX" and
  // "VK,CL" fall back to the layout of the architecture, so the string is neither matched by
  // prefix nor split at commas.
  const LayoutCase Cases[] = {
      {"zyt64", "VK", GraphicsDataLayout}, {"zyt", "VK", GraphicsDataLayout},
      {"zyt64", "CL", DataLayout64},       {"zyt", "CL", DataLayout32},
      {"zyt64", "", DataLayout64},         {"zyt", "", DataLayout32},
      {"zyt64", "VKX", DataLayout64},      {"zyt", "VK,CL", DataLayout32},
  };
  for (const LayoutCase &C : Cases) {
    SCOPED_TRACE(std::string(C.Triple) + " \"" + C.Features + "\"");
    std::unique_ptr<ZYTTargetMachine> TM = makeMachine(C.Triple, C.Features);
    ASSERT_TRUE(TM);
    EXPECT_EQ(TM->createDataLayout().getStringRepresentation(), C.Expected.str());
    EXPECT_EQ(TM->getTargetTriple().str(), C.Triple);
    EXPECT_EQ(TM->getTargetFeatureString(), C.Features);
  }
}

TEST(ZYTTargetMachine, LayoutsReadAsDescribed) {
  DataLayout Graphics(GraphicsDataLayout), Wide(DataLayout64), Narrow(DataLayout32);
  EXPECT_TRUE(Graphics.isLittleEndian());
  EXPECT_EQ(Wide.getPointerSizeInBits(0), 64u);
  // Pointers are 64 bits wide here but indexed with 32, so address offsets are computed in 32
  // bits.
  EXPECT_EQ(Wide.getIndexSizeInBits(0), 32u);
  EXPECT_EQ(Narrow.getPointerSizeInBits(0), 32u);
  EXPECT_EQ(Graphics.getPointerSizeInBits(31), 32u);
  // Address space 33 has 160-bit pointers of which only 32 bits take part in indexing.
  EXPECT_EQ(Graphics.getPointerSizeInBits(33), 160u);
  EXPECT_EQ(Graphics.getIndexSizeInBits(33), 32u);
  EXPECT_TRUE(Wide.isLegalInteger(64));
  EXPECT_FALSE(Narrow.isLegalInteger(64));
  LLVMContext Ctx;
  auto *V4F32 = FixedVectorType::get(Type::getFloatTy(Ctx), 4);
  // The vector is 16 bytes long. The graphics layout aligns it to 4 bytes only, the 64-bit one to
  // its full size.
  EXPECT_EQ(Graphics.getABITypeAlignment(V4F32), 4u);
  EXPECT_EQ(Wide.getABITypeAlignment(V4F32), 16u);
}

TEST(ZYTTargetMachine, RelocationAndCodeModelAreForced) {
  registerZYTTargets();
  std::string Error;
  Triple TT("zyt64");
  const Target *T = TargetRegistry::lookupTarget("zyt64", TT, Error);
  ASSERT_TRUE(T) << Error;
  // Asks for PIC and the large code model on purpose: the machine must come out static and small
  // whatever the caller requests.
  std::unique_ptr<TargetMachine> TM(T->createTargetMachine("zyt64", "", "CL", TargetOptions(),
                                                           Reloc::PIC_, CodeModel::Large,
                                                           CodeGenOpt::Default, true));
  ASSERT_TRUE(TM);
  EXPECT_EQ(TM->getRelocationModel(), Reloc::Static);
  EXPECT_EQ(TM->getCodeModel(), CodeModel::Small);
}

TEST(ZYTTargetMachine, TargetsAreLookedUpByName) {
  registerZYTTargets();
  for (const char *Name : {"zyt", "zyt64"}) {
    std::string Error;
    Triple TT(Name);
    // LLVM's Triple does not know these names, so the lookup has to go by the name passed in
    // rather than by architecture. The triple's text must survive the lookup unchanged.
    EXPECT_EQ(TT.getArch(), Triple::UnknownArch);
    const Target *T = TargetRegistry::lookupTarget(Name, TT, Error);
    ASSERT_TRUE(T) << Error;
    EXPECT_STREQ(T->getName(), Name);
    EXPECT_FALSE(T->hasJIT());
    EXPECT_EQ(TT.str(), Name);
  }
  EXPECT_STREQ(getTheZYTTarget().getBackendName(), "PXWriter");
  EXPECT_STREQ(getTheZYT64Target().getBackendName(), "PXWriter 64bit");

  std::string Error;
  // A foreign triple gives a null machine and an error text, not an abort.
  auto Missing = createZYTTargetMachineFor("x86_64-unknown-linux", "CL", TargetOptions(), Error);
  EXPECT_FALSE(Missing);
  EXPECT_FALSE(Error.empty());
}

TEST(ZYTTargetMachine, RegistrationIsSafeFromManyThreads) {
  std::vector<std::thread> Threads;
  // No thread registers the targets beforehand, so the creating calls may race to do it.
  for (int I = 0; I < 8; ++I)
    Threads.emplace_back([] {
      std::string Error;
      auto TM = createZYTTargetMachineFor("zyt64", "VK", TargetOptions(), Error);
      EXPECT_TRUE(TM) << Error;
    });
  for (std::thread &T : Threads)
    T.join();
  // Counts registry entries by target address, expecting two in total after eight creations.
  unsigned Count = 0;
  for (const Target &T : TargetRegistry::targets())
    if (&T == &getTheZYTTarget() || &T == &getTheZYT64Target())
      ++Count;
  EXPECT_EQ(Count, 2u);
}

TEST(ZYTTargetMachine, FreshMachineHasDefaultOptions) {
  std::unique_ptr<ZYTTargetMachine> TM = makeMachine();
  ASSERT_TRUE(TM);
  const ZYTCompileOptions &O = TM->getCompileOptions();
  // The pool test sets 575 and 100 for the unroll and inline thresholds; they must stay different
  // from these defaults for its reset checks to mean anything.
  EXPECT_EQ(O.unrollThreshold, 500u);
  EXPECT_EQ(O.partialUnrollThreshold, 350u);
  EXPECT_EQ(O.inlineThreshold, 45u);
  EXPECT_EQ(O.localMemoryAlignmentDwords, 1u);
  for (bool Flag :
       {O.disableOptimisations, O.coefficientOptimisation, O.localMemoryTailFlag, O.kernelSetupFlag,
        O.coefficientUpdate, O.emitDebugInfo, O.pointers32, O.forceFragmentMediumPrecision,
        O.filterEmulation, O.emulateDoublePrecision, O.sizeAwareCosts})
    EXPECT_FALSE(Flag);
  EXPECT_EQ(TM->outputProgram, nullptr);
  EXPECT_EQ(TM->programGlobalNames, nullptr);
  EXPECT_EQ(TM->programGlobalNameCount, 0u);
}

TEST(ZYTTargetMachine, OneSubtargetForEveryFunctionAndNoLibraryFunctions) {
  LLVMContext Ctx;
  auto M = parseIR(Ctx,
                   "target triple = \"zyt64\"\n"
                   "define void @a() { ret void }\n"
                   "define void @b() \"target-cpu\"=\"other\" { ret void }\n",
                   DataLayout64);
  std::unique_ptr<ZYTTargetMachine> TM = makeMachine();
  ASSERT_TRUE(M && TM);
  // Comparing addresses shows that the "target-cpu" attribute on @b does not give it a subtarget
  // of its own.
  EXPECT_EQ(TM->getSubtargetImpl(*M->getFunction("a")), TM->getSubtargetImpl(*M->getFunction("b")));
  TargetLibraryInfo TLI(TM->getLibraryInfo());
  LibFunc F;
  // getLibFunc only turns a name into its LibFunc number, so it succeeds even for functions the
  // target lacks. has() then tells whether the function is available, and for this target it is
  // not.
  ASSERT_TRUE(TLI.getLibFunc("memcpy", F));
  EXPECT_FALSE(TLI.has(F));
  ASSERT_TRUE(TLI.getLibFunc("sqrtf", F));
  EXPECT_FALSE(TLI.has(F));
}

} // namespace
