//===- HwProgramCleanupTest.cpp - Release of compiled programs -----------===//
//
// KLDCleanupPolyvexHw frees the compiled program the back end put into a
// record's hwProgram, once, and nothing it did not make.
//
//===----------------------------------------------------------------------===//
#include "kld_polyvex.h"

#include <gtest/gtest.h>

namespace {

TEST(HwProgramCleanup, ReleasesWhatTheBackEndMadeOnce) {
  unsigned Live = KLDStandInLiveHwPrograms();
  unsigned Rejected = KLDStandInRejectedCleanups();
  PolyvexHwProgram Program{};
  ASSERT_EQ(KLDStandInMakeHwProgram(&Program), 0);
  EXPECT_NE(Program.code, nullptr);
  EXPECT_NE(Program.description, nullptr);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), Live + 1);

  KLDCleanupPolyvexHw(nullptr, &Program);
  EXPECT_EQ(Program.code, nullptr);
  EXPECT_EQ(Program.description, nullptr);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), Live);

  KLDCleanupPolyvexHw(nullptr, &Program);
  EXPECT_EQ(KLDStandInRejectedCleanups(), Rejected + 1) << "a second clean-up frees nothing";
}

TEST(HwProgramCleanup, LeavesProgramsItDidNotMakeAlone) {
  unsigned Rejected = KLDStandInRejectedCleanups();
  int Foreign = 0;
  PolyvexHwProgram Program{};
  Program.code = &Foreign;
  KLDCleanupPolyvexHw(nullptr, &Program);
  EXPECT_EQ(Program.code, &Foreign);
  KLDCleanupPolyvexHw(nullptr, nullptr);
  EXPECT_EQ(KLDStandInRejectedCleanups(), Rejected + 1);
}

} // namespace
