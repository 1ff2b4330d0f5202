// A host that initialised glog itself: the library must leave it alone.
#include <glog/logging.h>
#include <gtest/gtest.h>

#include "logger/linux_logger.h"
#include "logger/logger.h"

TEST(LoggerHostGlogTest, HostOwnedGlogIsLeftAlone) {
  FLAGS_alsologtostderr = false;
  FLAGS_colorlogtostderr = false;
  google::InitGoogleLogging("host");
  // Would abort inside glog if the library initialised it a second time.
  CLog(LoggerManager::GetLogger("LOGIC_LAYER"), kLogError, "t.cpp", "f", 1, "%s",
       "through host glog");
  EXPECT_FALSE(MivoLogOwnsGlog());
  EXPECT_FALSE(FLAGS_alsologtostderr);
  EXPECT_FALSE(FLAGS_colorlogtostderr);
  EXPECT_TRUE(google::IsGoogleLoggingInitialized());
  google::ShutdownGoogleLogging();
}
