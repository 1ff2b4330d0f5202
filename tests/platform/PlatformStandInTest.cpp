/*
 * Checks record sizes, the life of a back end context and the debug output of the services. The
 * layout test compares a size taken in C with the same size in C++. The context tests hand
 * counting or failing allocators to the back end and compare its live and rejected counts before
 * and after. The allocation counters and the failure switch are shared state, so the fixture
 * resets them for each test.
 */
#include "compute_program.h"
#include "kld_polyvex.h"
#include "srv_um.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Defined in a C source and declared by hand here, so both have to be changed together. extern "C"
// makes the names match at link time.
extern "C" size_t recordLayoutCheckKernelSize(void);

namespace {

TEST(RecordLayout, SameSizesInCAndCxx) {
  EXPECT_EQ(recordLayoutCheckKernelSize(), sizeof(ComputeKernel));
  EXPECT_EQ(sizeof(ComputeKernel), 6096u);
  EXPECT_EQ(sizeof(PolyvexInst), 992u);
}

// Globals, because the allocation callbacks receive no user pointer through which they could
// count.
int Allocations = 0;
int Releases = 0;

void *countingAlloc(size_t Size) {
  ++Allocations;
  return calloc(1, Size);
}

void countingFree(void *Block) {
  ++Releases;
  free(Block);
}

void *failingAlloc(size_t) { return nullptr; }

class BackEndContext : public ::testing::Test {
protected:
  void SetUp() override {
    Allocations = Releases = 0;
    KLDStandInSetCreateContextFails(0);
  }
  // Clears the switch even when a test stops at an ASSERT.
  void TearDown() override { KLDStandInSetCreateContextFails(0); }
};

TEST_F(BackEndContext, MemoryComesAndGoesThroughTheCallersCallbacks) {
  unsigned LiveBefore = KLDStandInLiveContexts();
  KLDPolyvexContext *Ctx = KLDPolyvexCreateContext(0, countingAlloc, countingFree, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
  ASSERT_NE(Ctx, nullptr);
  EXPECT_EQ(Allocations, 1);
  EXPECT_EQ(KLDStandInLiveContexts(), LiveBefore + 1);
  EXPECT_EQ(KLDPolyvexDestroyContext(Ctx), 0);
  EXPECT_EQ(Releases, 1);
  EXPECT_EQ(KLDStandInLiveContexts(), LiveBefore);
}

TEST_F(BackEndContext, DoubleAndUnknownDestroysAreRefused) {
  KLDPolyvexContext *Ctx = KLDPolyvexCreateContext(0, countingAlloc, countingFree, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
  ASSERT_NE(Ctx, nullptr);
  unsigned RejectedBefore = KLDStandInRejectedDestroys();
  EXPECT_EQ(KLDPolyvexDestroyContext(Ctx), 0);
  EXPECT_EQ(KLDPolyvexDestroyContext(Ctx), -1);
  EXPECT_EQ(KLDPolyvexDestroyContext(nullptr), -1);
  EXPECT_EQ(Releases, 1) << "a refused destroy frees nothing";
  // The repeated destroy and the null one are each counted as a rejection, hence + 2.
  EXPECT_EQ(KLDStandInRejectedDestroys(), RejectedBefore + 2);
}

TEST_F(BackEndContext, CreationFailsOnRequestOrWithoutMemory) {
  KLDStandInSetCreateContextFails(1);
  EXPECT_EQ(KLDPolyvexCreateContext(0, countingAlloc, countingFree, nullptr, nullptr, nullptr,
                                    nullptr, nullptr),
            nullptr);
  // A requested failure comes before the allocator is called.
  EXPECT_EQ(Allocations, 0);
  KLDStandInSetCreateContextFails(0);
  EXPECT_EQ(KLDPolyvexCreateContext(0, failingAlloc, countingFree, nullptr, nullptr, nullptr,
                                    nullptr, nullptr),
            nullptr);
  EXPECT_EQ(KLDPolyvexCreateContext(0, nullptr, countingFree, nullptr, nullptr, nullptr, nullptr,
                                    nullptr),
            nullptr);
}

TEST(ServicesDebugPrintf, WritesToStandardErrorOnlyWhenAsked) {
  // Drops a value inherited from the shell that runs the tests.
  unsetenv("KLD_SRV_DEBUG");
  ::testing::internal::CaptureStderr();
  KLDSRVDebugPrintf(2, "", 17, "silent %d", 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  setenv("KLD_SRV_DEBUG", "1", 1);
  ::testing::internal::CaptureStderr();
  KLDSRVDebugPrintf(2, "", 17, "corrupt field %s", "magic");
  // A null format prints nothing: the text expected below comes from the call before.
  KLDSRVDebugPrintf(2, nullptr, 3, nullptr);
  std::string Out = ::testing::internal::GetCapturedStderr();
  unsetenv("KLD_SRV_DEBUG");
  EXPECT_EQ(Out, "[srv 2] :17: corrupt field magic\n");
}

} // namespace
