#include "llvmcompat/PassRegistryCompat.h"

#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"

#include <gtest/gtest.h>

#include <memory>

using namespace llvm;

namespace {

char FirstID, SecondID;

std::unique_ptr<PassInfo> makeInfo(const char *Argument, const void *ID) {
  return std::make_unique<PassInfo>("a test pass", Argument, ID, nullptr, false, true);
}

TEST(PassRegistryCompat, RemovesByIDAndArgument) {
  PassRegistry Registry;
  auto First = makeInfo("first", &FirstID);
  auto Second = makeInfo("second", &SecondID);
  Registry.registerPass(*First);
  Registry.registerPass(*Second);

  pxc::unregisterPass(Registry, *First);
  EXPECT_EQ(Registry.getPassInfo(&FirstID), nullptr);
  EXPECT_EQ(Registry.getPassInfo(StringRef("first")), nullptr);
  EXPECT_EQ(Registry.getPassInfo(&SecondID), Second.get());
  EXPECT_EQ(Registry.getPassInfo(StringRef("second")), Second.get());

  // Taking out what is not there changes nothing; registering again works.
  pxc::unregisterPass(Registry, *First);
  EXPECT_EQ(Registry.getPassInfo(&SecondID), Second.get());
  Registry.registerPass(*First);
  EXPECT_EQ(Registry.getPassInfo(StringRef("first")), First.get());
}

TEST(PassRegistryCompat, LeavesOtherRegistrationsOfTheSameKeys) {
  PassRegistry Registry;
  auto Registered = makeInfo("shared", &FirstID);
  auto Stranger = makeInfo("shared", &FirstID); // same keys, never registered
  Registry.registerPass(*Registered);

  pxc::unregisterPass(Registry, *Stranger);
  EXPECT_EQ(Registry.getPassInfo(&FirstID), Registered.get());
  EXPECT_EQ(Registry.getPassInfo(StringRef("shared")), Registered.get());
}

TEST(PassRegistryCompat, DeletesWhatTheRegistryOwns) {
  PassRegistry Registry;
  // Owned by the registry from here on; unregistering must free it (the
  // sanitizer builds report a leak or a double free otherwise).
  PassInfo *Owned = makeInfo("owned", &FirstID).release();
  Registry.registerPass(*Owned, /*ShouldFree=*/true);
  ASSERT_EQ(Registry.getPassInfo(StringRef("owned")), Owned);

  pxc::unregisterPass(Registry, *Owned);
  EXPECT_EQ(Registry.getPassInfo(&FirstID), nullptr);
  EXPECT_EQ(Registry.getPassInfo(StringRef("owned")), nullptr);
}

} // namespace
