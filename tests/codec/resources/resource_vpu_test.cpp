// VPUResourceManagerVPU on the stand-in driver, through ChipDevice: memory
// exported by the driver, CPU and DMA copies at their thresholds, the shadow
// copy of device-only memory, and refused sizes.
#include <cstring>

#include "resource_fixture.h"
#include "resource_vpu.h"

namespace {

using resource_test::CreateArgs;
using resource_test::Node;
using resource_test::Pattern;

class ResourceVpuTest : public resource_test::ResourceTest {
protected:
  // A raw resource of size bytes in domain.
  _VPUResource *Create(ChipDevice &device, uint32_t size, uint32_t domain) {
    _VPUResource *out = nullptr;
    // Format, width and height are 0, so size alone decides how much is allocated.
    EXPECT_EQ(device.CreateVPUResource(CreateArgs(&out, 0, 0, 0, 0x20, size, domain)), 0);
    return out;
  }
  // A running total, so tests take it before and after a call and compare the difference.
  size_t Transfers() { return driver().RequestCount(kVdevNrDmaTransfer); }
};

TEST_F(ResourceVpuTest, CreateExportsInTheDomain) {
  struct Row {
    uint32_t chip_flags;
    uint32_t domain;
    uint32_t expected_domain;
    bool mapped;
  };
  // Domain 2 is honoured when chip_flags is 1 and then has no CPU address. With chip_flags 0 the
  // same request falls back to domain 1 and is mapped.
  const Row rows[] = {{1, 1, 1, true}, {1, 2, 2, false}, {0, 2, 1, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "chip_flags " << row.chip_flags << " domain " << row.domain);
    Start({Node(7, row.chip_flags)});
    {
      // Lives in its own block, so that it is destroyed while the driver it talks to is still
      // running.
      ChipDevice device(-1, 1);
      _VPUResource *resource = nullptr;
      ASSERT_EQ(device.CreateVPUResource(CreateArgs(&resource, 2, 64, 64, 0x20, 0, row.domain)), 0);
      ASSERT_NE(resource, nullptr);
      ASSERT_NE(resource->codec_buffer, nullptr);
      EXPECT_EQ(resource->size, 6144u);
      EXPECT_EQ(resource->codec_buffer->size, 6144u);
      EXPECT_EQ(resource->codec_buffer->domain, row.expected_domain);
      EXPECT_EQ(resource->codec_buffer->virt_addr != 0, row.mapped);
      EXPECT_GE(resource->dma_fd, 0);
      EXPECT_EQ(resource->dma_fd, resource->codec_buffer->dma_fd);
      EXPECT_EQ(driver().DmaBufSize(resource->dma_fd), 6144u);
      // The result is 1 when memory was released, 0 when there was nothing to release and -1 when
      // the driver refused.
      EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 1);
    }
    // gtest calls these once per test, so each row does it by hand. The closing SetUp leaves the
    // state that gtest's own TearDown expects.
    TearDown();
    SetUp();
  }
}

TEST_F(ResourceVpuTest, CreateFailureLeavesNothing) {
  Start();
  ChipDevice device(-1, 1);
  driver().FailRequest(kVdevNrExportDmaBuffer, 1, ENOMEM);
  // A non-null marker, so the null check below proves that the failure cleared it.
  _VPUResource *resource = reinterpret_cast<_VPUResource *>(0x1);
  const std::string log = CaptureLog(
      [&] { EXPECT_EQ(device.CreateVPUResource(CreateArgs(&resource, 0, 0, 0, 0x20, 4096)), -1); });
  EXPECT_EQ(resource, nullptr);
  EXPECT_NE(log.find("failed to create VPUResource, errno"), std::string::npos) << log;
  EXPECT_NE(log.find("CreateVPUResource failed."), std::string::npos) << log;
}

TEST_F(ResourceVpuTest, CopiesByCpuOrDma) {
  struct Row {
    uint32_t domain;
    bool write; // else read
    int size;
    bool by_dma;
  };
  // In domain 1 a read goes by CPU up to 2048 bytes and by DMA from 2049, while a write stays on
  // the CPU up to 65536 and switches at 65537. Domain 2 has no mapping, so even 16 bytes take a
  // transfer. Size 0 succeeds without one.
  const Row rows[] = {
      {1, false, 2048, false}, {1, false, 2049, true},  {1, true, 65536, false},
      {1, true, 65537, true},  {2, false, 16, true},    {2, true, 16, true},
      {1, false, 0, false},    {1, true, 100000, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message()
                 << "domain " << row.domain << (row.write ? " write " : " read ") << row.size);
    Start();
    {
      ChipDevice device(-1, 1);
      _VPUResource *resource = Create(device, 100000, row.domain);
      ASSERT_NE(resource, nullptr);
      const std::vector<uint8_t> content = Pattern(static_cast<size_t>(row.size), 3);
      // The extra byte is a guard against overruns, and it keeps the host pointer non-null when
      // size is 0.
      std::vector<uint8_t> seen(static_cast<size_t>(row.size) + 1, 0xee);
      const size_t before = Transfers();
      if (row.write) {
        EXPECT_EQ(device.WriteResource(resource, const_cast<uint8_t *>(content.data()), row.size),
                  0);
        ASSERT_TRUE(driver().ReadDmaBuf(resource->dma_fd, 0, seen.data(), content.size()));
      } else {
        ASSERT_TRUE(driver().WriteDmaBuf(resource->dma_fd, 0, content.data(), content.size()));
        EXPECT_EQ(device.ReadResource(seen.data(), resource, row.size), 0);
        EXPECT_EQ(seen.back(), 0xee); // nothing past size
      }
      EXPECT_EQ(std::memcmp(seen.data(), content.data(), content.size()), 0);
      EXPECT_EQ(Transfers() - before, row.by_dma ? 1u : 0u);
      EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 1);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ResourceVpuTest, SizesBeyondTheResourceAreRefused) {
  Start();
  ChipDevice device(-1, 1);
  _VPUResource *small = Create(device, 4096, 1);
  _VPUResource *large = Create(device, 8192, 2);
  ASSERT_TRUE(small && large);
  std::vector<uint8_t> host(8192, 0x5a);
  struct Row {
    const char *what;
    int size;
  };
  // 4097 is one byte more than small holds. The copies go from small to large, so 4097 and 8192
  // would fit the destination and it is the source that refuses them. Negative sizes must be
  // refused too, not turned into huge unsigned ones.
  const Row rows[] = {{"read", 4097}, {"write", 4097}, {"read", -1},  {"write", -1},
                      {"copy", 4097}, {"copy", -5},    {"copy", 8192}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.what << " " << row.size);
    const size_t before = Transfers();
    const std::string log = CaptureLog([&] {
      if (std::string(row.what) == "read")
        EXPECT_EQ(device.ReadResource(host.data(), small, row.size), -1);
      else if (std::string(row.what) == "write")
        EXPECT_EQ(device.WriteResource(small, host.data(), row.size), -1);
      else
        EXPECT_EQ(device.CopyResource(large, small, row.size), -1);
    });
    EXPECT_NE(log.find("does not fit resource"), std::string::npos) << log;
    // The refusal has to come before any DMA request reaches the driver.
    EXPECT_EQ(Transfers(), before);
  }
  EXPECT_EQ(host[0], 0x5a);
  // Resources without memory, and null pointers.
  _VPUResource bare{};
  bare.flags = 0x20;
  CaptureLog([&] {
    EXPECT_EQ(device.ReadResource(host.data(), &bare, 1), -1);
    EXPECT_EQ(device.WriteResource(&bare, host.data(), 1), -1);
    EXPECT_EQ(device.ReadResource(nullptr, small, 1), -1);
    EXPECT_EQ(device.CopyResource(nullptr, small, 1), -1);
    EXPECT_EQ(device.Lock({&bare, nullptr, 0}), -1);
  });
  EXPECT_EQ(device.DestroyVPUResource({small, 0}), 1);
  EXPECT_EQ(device.DestroyVPUResource({large, 0}), 1);
}

TEST_F(ResourceVpuTest, CopyIsAlwaysDma) {
  struct Row {
    uint32_t dst_domain, src_domain;
  };
  const Row rows[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.dst_domain << "<-" << row.src_domain);
    Start();
    {
      ChipDevice device(-1, 1);
      _VPUResource *dst = Create(device, 4096, row.dst_domain);
      // Twice the size of dst: copying 4096 bytes fills dst and takes the first half of src.
      _VPUResource *src = Create(device, 8192, row.src_domain);
      const std::vector<uint8_t> content = Pattern(4096, 9);
      ASSERT_TRUE(driver().WriteDmaBuf(src->dma_fd, 0, content.data(), content.size()));
      const size_t before = Transfers();
      EXPECT_EQ(device.CopyResource(dst, src, 4096), 0);
      EXPECT_EQ(Transfers() - before, 1u);
      std::vector<uint8_t> seen(4096);
      ASSERT_TRUE(driver().ReadDmaBuf(dst->dma_fd, 0, seen.data(), seen.size()));
      EXPECT_EQ(seen, content);
      EXPECT_EQ(device.DestroyVPUResource({dst, 0}), 1);
      EXPECT_EQ(device.DestroyVPUResource({src, 0}), 1);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ResourceVpuTest, LockMapsOrShadows) {
  struct Row {
    uint32_t domain;
    size_t transfers; // by lock and unlock together
  };
  // Domain 1 hands out the mapping itself. Domain 2 needs one transfer to fill the shadow at lock
  // and one to write it back at unlock, even with sync 0.
  const Row rows[] = {{1, 0}, {2, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.domain);
    Start();
    {
      ChipDevice device(-1, 1);
      _VPUResource *resource = Create(device, 8192, row.domain);
      const std::vector<uint8_t> before = Pattern(8192, 1);
      ASSERT_TRUE(driver().WriteDmaBuf(resource->dma_fd, 0, before.data(), before.size()));
      const size_t transfers = Transfers();
      void *data = reinterpret_cast<void *>(0x1);
      ASSERT_EQ(device.Lock({resource, &data, 0}), 0);
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(std::memcmp(data, before.data(), before.size()), 0);
      EXPECT_EQ(resource->p_shadow_resource != nullptr, row.domain == 2);
      // Flipping all bits guarantees a change, and index 8191 is the last byte, so a write-back
      // that stops short is noticed. Byte 100 goes from 0x2d to 0xd2.
      static_cast<uint8_t *>(data)[100] ^= 0xff;
      static_cast<uint8_t *>(data)[8191] ^= 0xff;
      EXPECT_EQ(device.Unlock({resource, 0}), 0);
      EXPECT_EQ(resource->p_shadow_resource, nullptr);
      // Must be counted before the ReadResource below, which at 8192 bytes uses DMA in either
      // domain.
      EXPECT_EQ(Transfers() - transfers, row.transfers);
      std::vector<uint8_t> after(8192);
      EXPECT_EQ(device.ReadResource(after.data(), resource, 8192), 0);
      std::vector<uint8_t> expected = before;
      expected[100] ^= 0xff;
      expected[8191] ^= 0xff;
      EXPECT_EQ(after, expected);
      // A second unlock has nothing to write back.
      const std::string log = CaptureLog([&] { EXPECT_EQ(device.Unlock({resource, 0}), 0); });
      // Domain 2 logs the missing shadow but still succeeds; domain 1 never had one and logs
      // nothing.
      EXPECT_EQ(log.find("p_shadow_resource is nullptr") != std::string::npos, row.domain == 2)
          << log;
      EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 1);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ResourceVpuTest, SecondLockKeepsTheShadow) {
  Start();
  ChipDevice device(-1, 1);
  _VPUResource *resource = Create(device, 4096, 2);
  void *first = nullptr;
  void *second = nullptr;
  ASSERT_EQ(device.Lock({resource, &first, 0}), 0);
  static_cast<uint8_t *>(first)[0] = 0x77;
  ASSERT_EQ(device.Lock({resource, &second, 0}), 0);
  EXPECT_EQ(second, first); // the same copy, not a second one that loses the first
  EXPECT_EQ(static_cast<uint8_t *>(second)[0], 0x77);
  // Locks are not counted: this single unlock writes the shadow back after two locks.
  EXPECT_EQ(device.Unlock({resource, 0}), 0);
  uint8_t byte = 0;
  ASSERT_TRUE(driver().ReadDmaBuf(resource->dma_fd, 0, &byte, 1));
  EXPECT_EQ(byte, 0x77);
  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 1);
}

TEST_F(ResourceVpuTest, FailedWaitsAndTransfers) {
  struct Row {
    const char *what;
    bool fail_poll; // else the transfer fails
    const char *log;
  };
  // Lock and read can fail either while waiting for the buffer or in the transfer itself; write
  // and unlock are tried with a failing transfer.
  const Row rows[] = {
      {"lock", true, "sync error"},           {"lock", false, "dma transfer error"},
      {"read", true, "sync error"},           {"read", false, "dma transfer error"},
      {"write", false, "dma transfer error"}, {"unlock", false, "dma transfer error"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.what << (row.fail_poll ? " poll" : " dma"));
    Start();
    {
      ChipDevice device(-1, 1);
      _VPUResource *resource = Create(device, 70000, 2);
      std::vector<uint8_t> host(70000);
      void *data = nullptr;
      // Unlock needs a shadow to write back, so this lock must succeed before the failure is
      // armed.
      if (std::string(row.what) == "unlock") {
        ASSERT_EQ(device.Lock({resource, &data, 0}), 0);
      }
      if (row.fail_poll)
        driver().InjectPollRevents(POLLERR);
      else
        driver().FailRequest(kVdevNrDmaTransfer);
      int32_t result = 0;
      const std::string log = CaptureLog([&] {
        if (std::string(row.what) == "lock")
          result = device.Lock({resource, &data, 0});
        else if (std::string(row.what) == "read")
          result = device.ReadResource(host.data(), resource, 70000);
        else if (std::string(row.what) == "write")
          result = device.WriteResource(resource, host.data(), 70000);
        else
          result = device.Unlock({resource, 0});
      });
      EXPECT_EQ(result, -1);
      EXPECT_NE(log.find(row.log), std::string::npos) << log;
      // The shadow is gone after a failed unlock as well, so its changes can't be written back by
      // trying again.
      EXPECT_EQ(resource->p_shadow_resource, nullptr);
      if (std::string(row.what) == "lock") {
        EXPECT_EQ(data, nullptr);
      }
      EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 1);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ResourceVpuTest, KeptExportIsAFailure) {
  Start();
  ChipDevice device(-1, 1);
  _VPUResource *resource = Create(device, 4096, 1);
  // Copied first, because the record is needed to end the export after DestroyVPUResource has run.
  vpudrv_buffer_t kept = *resource->codec_buffer;
  driver().FailRequest(kVdevNrDmabufDestroy);
  const std::string log = CaptureLog([&] {
    EXPECT_EQ(device.DestroyVPUResource({resource, 0}), -1);
  });
  EXPECT_NE(log.find("DestroyVPUResource "), std::string::npos) << log;
  EXPECT_NE(log.find("failed."), std::string::npos) << log;
  // End the export the node kept, so the driver is clean again.
  kept.virt_addr = 0;
  EXPECT_TRUE(ChipDeviceTestPeer::OwnNode(device)->DestroyDmaBuffer(kept));
}

TEST_F(ResourceVpuTest, ManagerOnItsOwn) {
  Start();
  // Shared with the manager, so it must be initialised before the manager is used and shut down
  // after the last release.
  auto node = std::make_shared<VpuDeviceInteraction>("/dev/vpu0");
  ASSERT_TRUE(node->VpuDeviceInit());
  VPUResourceManagerVPU manager(10000, node);
  EXPECT_EQ(manager.ExportVPUResource({nullptr, nullptr}), -1);
  EXPECT_EQ(manager.GetDetectChipID(), 17);
  // Without a record of its own, creation allocates one.
  _VPUResource *resource = nullptr;
  // The given 512 bytes win over the 8 by 8 dimensions, which are just recorded.
  EXPECT_EQ(manager.CreateVPUResource(CreateArgs(&resource, 0, 8, 8, 0x20, 512)), 0);
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->size, 512u);
  EXPECT_EQ(resource->width, 8u);
  EXPECT_EQ(manager.DestroyVPUResource({resource, 0}), 1);
  EXPECT_EQ(resource->codec_buffer, nullptr);
  EXPECT_EQ(manager.DestroyVPUResource({resource, 0}), 0); // nothing left to release
  // Destroying released the memory but not the record, which the caller owns here and gives back
  // with free, not delete.
  std::free(resource);
  node->VpuDeviceDeinit();
}

} // namespace
