// The wait before a read or write: a copy of the VPU driver's memory asks
// the driver about its fences only when the library has queued work since it
// last saw the memory idle, or when the last wait or copy failed; a copy of
// DRM memory, which others can reach, asks every time.
#include <poll.h>

#include <map>
#include <string>

#include "device_interaction.h"
#include "drm_fixture.h"
#include "render_command.h"
#include "resource_drm_abi.h"

namespace {

using resource_test::CreateArgs;
using resource_test::Pattern;

struct Backing {
  const char *name;
  uint32_t flags;
};
constexpr uint32_t kVpuMemory = 0x20;
const Backing kBackings[] = {{"VPU", kVpuMemory}, {"DRM", 0x01}};

class ResourceFenceWaitTest : public resource_test::DrmTest {
protected:
  _VPUResource *Create(ChipDevice &device, uint32_t flags, uint32_t size, uint64_t external = 0) {
    _VPUResource *out = nullptr;
    _CREATE_VPU_RESOURCE_ARGS args = CreateArgs(&out, 0, 0, 0, flags, size);
    args.external = external;
    EXPECT_EQ(device.CreateVPUResource(args), 0);
    return out;
  }
  // Polls of fd that reached the driver since the last call for fd (its
  // first call for a resource only starts the count).
  size_t PollsSinceLast(int fd) {
    const std::string prefix = "poll fd " + std::to_string(fd) + " ";
    size_t total = 0;
    for (const std::string &line : driver().Trace())
      total += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    size_t &seen = polls_seen_[fd];
    const size_t since = total >= seen ? total - seen : total; // a new driver
    seen = total;
    return since;
  }
  std::map<int, size_t> polls_seen_;
  int Write(ChipDevice &device, _VPUResource *resource, int size = 2048) {
    std::vector<uint8_t> content = Pattern(static_cast<size_t>(size), 9);
    return device.WriteResource(resource, content.data(), size);
  }
  int Read(ChipDevice &device, _VPUResource *resource, int size = 2048) {
    std::vector<uint8_t> seen(static_cast<size_t>(size));
    return device.ReadResource(seen.data(), resource, size);
  }
  // A fence on the memory from outside the library: another process or
  // device with the same dma-buf.
  void OutsideFence(VpuDeviceInteraction &node, int dma_fd, unsigned long request) {
    vpudrv_fence_t fence{};
    fence.dma_fd = dma_fd;
    ASSERT_EQ(OsSeam().ioctl(node.GetVpuFd(), request, &fence), 0);
  }
};

TEST_F(ResourceFenceWaitTest, CopiesWaitAgainOnlyAfterQueuedWork) {
  for (bool by_command : {false, true}) {
    SCOPED_TRACE(by_command ? "command" : "fence");
    {
      ChipDevice device(drm_fd_, 1);
      VpuDeviceInteraction &node = *ChipDeviceTestPeer::OwnNode(device);
      _VPUResource *resource = Create(device, kVpuMemory, 8192);
      ASSERT_NE(resource, nullptr);
      const int fd = resource->dma_fd;
      PollsSinceLast(fd);
      EXPECT_EQ(Write(device, resource), 0);
      EXPECT_EQ(PollsSinceLast(fd), 1u);
      // Nothing queued since: no copy asks again, by CPU or by DMA.
      EXPECT_EQ(Write(device, resource), 0);
      EXPECT_EQ(Read(device, resource), 0);
      EXPECT_EQ(Read(device, resource, 4096), 0);
      EXPECT_EQ(PollsSinceLast(fd), 0u);

      if (by_command) {
        // A command fencing the memory, completed by the driver once
        // someone waits: the copy after it must be that someone.
        driver().SetCompletion(vpu_standin::Completion::kOnWait);
        uint32_t program[8] = {};
        vpudrv_fence_entry_t fences[1] = {{1, 0, fd, 0}};
        VpuAsyncCmdMsg msg{};
        msg.cmd = program;
        msg.cmd_size = generate_write_register_cmd(program, 0x100, 1);
        msg.fences = fences;
        msg.fence_count = 1;
        msg.extra_fd = -1;
        msg.cmd2_fd = -1;
        ASSERT_TRUE(node.SendAsyncCmd(msg));
        ASSERT_EQ(driver().QueuedCommands(), 1u);
        EXPECT_EQ(Read(device, resource), 0);
        EXPECT_EQ(driver().QueuedCommands(), 0u);
        EXPECT_EQ(PollsSinceLast(fd), 1u);
      } else {
        // A fence the library creates and has not signalled: the copy
        // waits, and the driver says it would wait in vain.
        ASSERT_TRUE(node.DmaFenceCreate(fd, false));
        const std::string log = CaptureLog([&] { EXPECT_EQ(Write(device, resource), -1); });
        EXPECT_NE(log.find("poll timeout"), std::string::npos) << log;
        EXPECT_NE(log.find("sync error"), std::string::npos) << log;
        // A failed wait is not remembered: the next copy asks again.
        const std::string again = CaptureLog([&] { EXPECT_EQ(Read(device, resource), -1); });
        EXPECT_NE(again.find("sync error"), std::string::npos) << again;
        EXPECT_EQ(PollsSinceLast(fd), 2u);
        node.DmaFenceSignal(fd, false);
        EXPECT_EQ(Write(device, resource), 0);
        EXPECT_EQ(PollsSinceLast(fd), 1u);
      }
      EXPECT_EQ(Write(device, resource), 0);
      EXPECT_EQ(PollsSinceLast(fd), 0u);
      EXPECT_EQ(driver().PendingFences(fd), 0);
      EXPECT_GE(device.DestroyVPUResource({resource, 0}), 0);
    }
    TearDown();
    SetUp();
  }
}

// A failed wait or copy leaves nothing known: the next copy asks again (on
// DRM memory, through a new import of the frame).
TEST_F(ResourceFenceWaitTest, FailuresAreReportedAndForgotten) {
  for (const Backing &backing : kBackings) {
    SCOPED_TRACE(backing.name);
    {
      ChipDevice device(drm_fd_, 1);
      _VPUResource *resource = Create(device, backing.flags, 8192);
      ASSERT_NE(resource, nullptr);
      const int fd = resource->dma_fd;
      // DRM memory is asked about on every copy.
      const size_t every = backing.flags == kVpuMemory ? 0u : 1u;
      driver().InjectPollRevents(POLLERR);
      std::string log = CaptureLog([&] { EXPECT_EQ(Write(device, resource), -1); });
      EXPECT_NE(log.find("poll error"), std::string::npos) << log;
      EXPECT_NE(log.find("sync error"), std::string::npos) << log;
      EXPECT_EQ(Write(device, resource), 0);
      EXPECT_EQ(Write(device, resource), 0);
      PollsSinceLast(fd);

      const size_t imports = driver().RequestCount(kVdevNrImportDmaBuffer);
      driver().FailRequest(kVdevNrDmaTransfer);
      log = CaptureLog([&] { EXPECT_EQ(Read(device, resource, 4096), -1); });
      EXPECT_NE(log.find("dma transfer error"), std::string::npos) << log;
      EXPECT_EQ(PollsSinceLast(fd), every);
      EXPECT_EQ(Read(device, resource), 0);
      EXPECT_EQ(PollsSinceLast(fd), 1u);
      EXPECT_EQ(driver().RequestCount(kVdevNrImportDmaBuffer) - imports,
                backing.flags == 0x01 ? 1u : 0u);
      EXPECT_EQ(Read(device, resource), 0);
      EXPECT_EQ(PollsSinceLast(fd), every);
      EXPECT_GE(device.DestroyVPUResource({resource, 0}), 0);
    }
    TearDown();
    SetUp();
  }
}

// DRM memory may carry work the library never sees queued (through its
// handle on the caller's graphics device, or as a dma-buf elsewhere): every
// copy asks the driver, whether the memory was made here, came from outside
// or was handed out.
TEST_F(ResourceFenceWaitTest, DrmMemoryIsAskedEveryCopy) {
  enum class Share { kMadeHere, kAdoptedDmaBuf, kAdoptedByName, kExported, kAdoptedBack };
  for (Share share : {Share::kMadeHere, Share::kAdoptedDmaBuf, Share::kAdoptedByName,
                      Share::kExported, Share::kAdoptedBack}) {
    SCOPED_TRACE(static_cast<int>(share));
    {
      ChipDevice device(drm_fd_, 1);
      VpuDeviceInteraction &node = *ChipDeviceTestPeer::OwnNode(device);
      int outside_fd = -1;
      uint32_t object = 0;
      _VPUResource *resource = nullptr;
      switch (share) {
      case Share::kAdoptedDmaBuf:
        outside_fd = driver().MakeDmaBuf(8192);
        resource = Create(device, 1 | kVPUResourceKindDmaBuf, 8192, uint32_t(outside_fd));
        break;
      case Share::kAdoptedByName: {
        drm_abi::GemCreate create{8192, drm_abi::kGemFlagAlways, 0};
        ASSERT_EQ(drmIoctl(drm_fd_, drm_abi::kIoctlGemCreate, &create), 0);
        object = create.gem_handle;
        drm_abi::GemFlink flink{object, 0};
        ASSERT_EQ(drmIoctl(drm_fd_, drm_abi::kIoctlGemFlink, &flink), 0);
        resource = Create(device, 1 | kVPUResourceKindGemName, 0, flink.name);
        break;
      }
      case Share::kMadeHere:
      case Share::kExported:
      case Share::kAdoptedBack:
        resource = Create(device, 1, 8192);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(Write(device, resource), 0); // seen idle before it is shared
        if (share == Share::kMadeHere) {
          // Kept here; the caller's own work may still reach it.
        } else if (share == Share::kExported) {
          ASSERT_EQ(device.ExportVPUResource({resource, &outside_fd}), 0);
        } else {
          // The caller hands the memory's own descriptor back as a dma-buf.
          _VPUResource *again =
              Create(device, 1 | kVPUResourceKindDmaBuf, 8192, uint32_t(resource->dma_fd));
          EXPECT_EQ(again, resource);
        }
        break;
      }
      ASSERT_NE(resource, nullptr);
      const int fd = resource->dma_fd;
      PollsSinceLast(fd);
      EXPECT_EQ(Write(device, resource), 0);
      EXPECT_EQ(Read(device, resource), 0);
      EXPECT_EQ(PollsSinceLast(fd), 2u);
      // Work queued by someone else is waited for.
      OutsideFence(node, fd, VDEV_IOCTL_DMA_FENCE_CREATE);
      const std::string log = CaptureLog([&] { EXPECT_EQ(Read(device, resource), -1); });
      EXPECT_NE(log.find("sync error"), std::string::npos) << log;
      OutsideFence(node, fd, VDEV_IOCTL_DMA_FENCE_SIGNAL);
      EXPECT_EQ(Read(device, resource), 0);
      if (share == Share::kAdoptedBack) {
        EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0); // the second holder
      }
      EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
      if (object != 0) {
        drm_abi::GemClose close_args{object, 0};
        EXPECT_EQ(drmIoctl(drm_fd_, drm_abi::kIoctlGemClose, &close_args), 0);
      }
      if (outside_fd >= 0)
        OsSeam().close(outside_fd);
    }
    TearDown();
    SetUp();
  }
}

} // namespace
