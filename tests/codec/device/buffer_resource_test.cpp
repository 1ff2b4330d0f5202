// BufferResource on a stand-in node: the three memory types and their
// release, the in-use flag, fence waits and the CPU/DMA copy thresholds.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "buffer_manager.h"
#include "chip_device.h"
#include "render_command.h"
#include "standin_fixture.h"

namespace {

using device_test::CloseDmaBuf;
using device_test::Node;
using device_test::StandInTest;

class BufferResourceTest : public StandInTest {
protected:
  // The config has to be complete before Start receives it, and Start has to run before
  // VpuDeviceInit so that there is a node to open. Tests that use attribute 21 or expect DMA
  // transfers pass chip_flags 1; the others keep 0.
  std::shared_ptr<VpuDeviceInteraction> Open(uint32_t chip_flags = 0) {
    vpu_standin::NodeConfig config = Node(0, PRODUCT_CODE_TIDE627);
    config.chip_flags = chip_flags;
    Start({config});
    auto node = std::make_shared<VpuDeviceInteraction>("/dev/vpu0");
    EXPECT_TRUE(node->VpuDeviceInit());
    return node;
  }

  // For buffers whose Init must succeed; tests of a failing Init construct BufferResource
  // directly. The buffer is released when the last returned pointer goes, which the tests use to
  // time a release by scope or reset().
  std::shared_ptr<BufferResource> Make(const std::shared_ptr<VpuDeviceInteraction> &node,
                                       CodecMemTypes type, MemAttribute attr, unsigned size,
                                       _VPUResource *resource = nullptr) {
    // The constructor takes resource before size, the reverse of this helper's own order.
    auto buffer = std::make_shared<BufferResource>(node, type, attr, resource, size);
    EXPECT_TRUE(buffer->BufferResourceInit());
    return buffer;
  }
};

// Byte i is seed + 7i + i/256, modulo 256. Since 7 * 256 is a multiple of 256, the first two terms
// alone would repeat every 256 bytes and hide a copy shifted by that much; the last term moves
// each block on by one. With seed 3, byte 0 is 3, byte 1 is 10 and byte 256 is 4.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

// Walks through the types that bring their own memory, then the ways Init refuses. Attribute 20
// gives memory the CPU can see and 21 gives device-only memory.
TEST_F(BufferResourceTest, OwnMemoryTypes) {
  auto node = Open(1);
  auto alloc = Make(node, kCodecMemAlloc, 20, 8192);
  EXPECT_EQ(alloc->GetBufferSize(), 8192u);
  EXPECT_EQ(alloc->GetBufferDomain(), kVpuDomainVisible);
  EXPECT_NE(alloc->GetBufferResourceVirAddr(), 0u);
  // Plain allocations have no dma-buf, and -1 is how a buffer says so.
  EXPECT_EQ(alloc->GetBufferFd(), -1);
  EXPECT_EQ(alloc->GetBufferResourcePhyAddr(), alloc->GetBufferResourceDevAddr());
  EXPECT_EQ(alloc->GetCodecBuffer().size, 8192u);
  EXPECT_FALSE(alloc->GetBufferStatus());

  auto device_only = Make(node, kCodecMemAlloc, 21, 4096);
  EXPECT_EQ(device_only->GetBufferDomain(), kVpuDomainDevice);
  // Address 0 means there is no CPU mapping, so it must not be dereferenced; copies of such a
  // buffer go by DMA whatever their size.
  EXPECT_EQ(device_only->GetBufferResourceVirAddr(), 0u);

  auto exported = Make(node, kCodecMemExport, 0, 4096);
  EXPECT_GE(exported->GetBufferFd(), 0);
  // Asking the driver for the size through the descriptor shows that it names a dma-buf of the
  // right length, which a non-negative number alone would not.
  EXPECT_EQ(driver().DmaBufSize(exported->GetBufferFd()), 4096u);

  std::string log;
  log = CaptureLog([&] {
    BufferResource other(node, 2, 0, nullptr, 4096);
    EXPECT_FALSE(other.BufferResourceInit());
  });
  EXPECT_NE(log.find("unsupported mem_type:2"), std::string::npos) << log;
  log = CaptureLog([&] {
    // Without a node Init has to fail with a message before it makes any use of the pointer.
    BufferResource orphan(nullptr, kCodecMemAlloc, 0, nullptr, 4096);
    EXPECT_FALSE(orphan.BufferResourceInit());
  });
  EXPECT_NE(log.find("device_interface is nullptr"), std::string::npos) << log;

  // A refused allocation and a refused export leave nothing behind; the
  // failed export never closes a descriptor it does not hold.
  driver().FailRequest(kVdevNrAllocDmaBuffer);
  driver().FailRequest(kVdevNrExportDmaBuffer);
  // The buffers live inside the lambda, so their destructors run after the failed Init while the
  // log is still being captured.
  CaptureLog([&] {
    BufferResource refused(node, kCodecMemAlloc, 20, nullptr, 4096);
    EXPECT_FALSE(refused.BufferResourceInit());
    BufferResource unexported(node, kCodecMemExport, 20, nullptr, 4096);
    EXPECT_FALSE(unexported.BufferResourceInit());
    EXPECT_EQ(unexported.GetBufferFd(), -1);
  });
}

// The wrapper writes codec_buffer and map_addr into the caller's struct on import and clears
// codec_buffer on release, so the struct must outlive it. That is why resource is declared outside
// the inner scope.
TEST_F(BufferResourceTest, WrappedResources) {
  auto node = Open();
  const int caller_fd = driver().MakeDmaBuf(8192);

  // A resource without a driver record is imported here and released again.
  _VPUResource resource{};
  resource.dma_fd = caller_fd;
  resource.size = 8192;
  // Pitch and offset are set on different planes, so that a getter reading the wrong plane or the
  // wrong array would return 0.
  resource.pitch[1] = 64;
  resource.offset[2] = 128;
  resource.width = 32;
  resource.format = 2;
  {
    // The size argument is 0 because a wrapped buffer takes its size from resource.size.
    auto wrapped = Make(node, kCodecMemWrapResource, 0, 0, &resource);
    ASSERT_NE(resource.codec_buffer, nullptr);
    EXPECT_EQ(resource.map_addr, reinterpret_cast<void *>(
                                     static_cast<uintptr_t>(wrapped->GetBufferResourceVirAddr())));
    EXPECT_EQ(wrapped->GetBufferPitch(1), 64u);
    EXPECT_EQ(wrapped->GetBufferOffset(2), 128u);
    EXPECT_EQ(wrapped->GetBufferPitch(3), 0u);
    EXPECT_EQ(wrapped->GetBufferWidth(), 32u);
    EXPECT_EQ(wrapped->GetBufferFormat(), 2u);
    // This is the caller's own descriptor, not a duplicate. The test goes on using it after the
    // wrapper has gone and closes it itself at the end.
    EXPECT_EQ(wrapped->GetBufferFd(), caller_fd);
    EXPECT_EQ(node->ImportCount(), 1u);

    // A resource that already has its record is used as it is.
    const size_t imports = driver().RequestCount(kVdevNrImportDmaBuffer);
    // codec_buffer is already set by the first wrapper, so the second makes no import request.
    auto external = Make(node, kCodecMemWrapResource, 0, 0, &resource);
    EXPECT_EQ(driver().RequestCount(kVdevNrImportDmaBuffer), imports);
    // Only the wrapper that made the import may end it. If this release cleared the record, the
    // first wrapper would be left without the one it still has to destroy.
    external.reset();
    EXPECT_NE(resource.codec_buffer, nullptr);
  }
  EXPECT_EQ(resource.codec_buffer, nullptr);
  EXPECT_EQ(node->ImportCount(), 0u);

  // A refused import fails Init and leaves the caller's fields as given.
  // fail 0: the driver refuses; 1: the dma-buf is too small; 2: no descriptor.
  for (int fail = 0; fail < 3; ++fail) {
    SCOPED_TRACE(fail);
    _VPUResource refused{};
    refused.dma_fd = fail == 2 ? -1 : caller_fd;
    refused.size = 8192;
    // A marker only: the struct's own address is a non-null value that no mapping would return, so
    // any write to the field shows up below.
    refused.map_addr = &refused;
    if (fail == 0)
      driver().FailRequest(kVdevNrImportDmaBuffer);
    // The resource claims 8192 bytes and the import yields 4096, so it has to be refused although
    // the driver answered.
    if (fail == 1)
      driver().ShortImport(4096);
    const std::string log = CaptureLog([&] {
      // The wrapper is destroyed at the end of the lambda, so the checks that follow cover its
      // release as well as its failed Init.
      BufferResource wrapped(node, kCodecMemWrapResource, 0, &refused, 0);
      EXPECT_FALSE(wrapped.BufferResourceInit());
    });
    EXPECT_NE(log.find("import failed"), std::string::npos) << log;
    EXPECT_EQ(refused.codec_buffer, nullptr);
    EXPECT_EQ(refused.size, 8192u);
    EXPECT_EQ(refused.map_addr, &refused);
  }
  const std::string log = CaptureLog([&] {
    BufferResource none(node, kCodecMemWrapResource, 0, nullptr, 0);
    EXPECT_FALSE(none.BufferResourceInit());
  });
  EXPECT_NE(log.find("resource is nullptr"), std::string::npos);
  CloseDmaBuf(caller_fd);
}

// Only the change from busy to idle signals. The request count goes from 0 to 1 over one busy
// period, and the pending fence on the caller's dma-buf goes with it.
TEST_F(BufferResourceTest, InUseFlagSignalsTheCallersFence) {
  auto node = Open();
  const int caller_fd = driver().MakeDmaBuf(4096);
  _VPUResource resource{};
  resource.dma_fd = caller_fd;
  resource.size = 4096;
  {
    auto wrapped = Make(node, kCodecMemWrapResource, 0, 0, &resource);
    wrapped->SetBufferStatus(false); // idle to idle: nothing
    EXPECT_EQ(driver().RequestCount(kVdevNrDmaFenceSignal), 0u);
    // Puts one unsignalled fence on the caller's dma-buf, which the later busy-to-idle change has
    // to end.
    ASSERT_TRUE(wrapped->fence_create(false));
    EXPECT_TRUE(wrapped->GetBufferSkipFenceTrack());
    EXPECT_EQ(driver().PendingFences(caller_fd), 1);
    wrapped->SetBufferStatus(true);
    EXPECT_TRUE(wrapped->GetBufferStatus());
    wrapped->SetBufferStatus(false);
    EXPECT_FALSE(wrapped->GetBufferStatus());
    EXPECT_EQ(driver().RequestCount(kVdevNrDmaFenceSignal), 1u);
    EXPECT_EQ(driver().PendingFences(caller_fd), 0);

    // Own buffers only store the flag.
    auto alloc = Make(node, kCodecMemAlloc, 20, 4096);
    alloc->SetBufferStatus(true);
    alloc->SetBufferStatus(false);
    // Still 1, the signal from the wrapped buffer: the same busy and idle steps on an own buffer
    // add no request.
    EXPECT_EQ(driver().RequestCount(kVdevNrDmaFenceSignal), 1u);
    // A plain allocation has no dma-buf to attach a fence to, so creating one fails with a
    // message.
    const std::string log = CaptureLog([&] { EXPECT_FALSE(alloc->fence_create(false)); });
    EXPECT_NE(log.find("buffer is error"), std::string::npos) << log;
  }
  CloseDmaBuf(caller_fd);
}

TEST_F(BufferResourceTest, FenceWait) {
  auto node = Open();
  auto alloc = Make(node, kCodecMemAlloc, 20, 4096); // no dma-buf: nothing to wait for
  EXPECT_TRUE(alloc->fence_wait(1000, true));

  auto exported = Make(node, kCodecMemExport, 20, 4096);
  // An exported buffer has a dma-buf, but with no fence on it the wait succeeds at once.
  EXPECT_TRUE(exported->fence_wait(1000, true));
  ASSERT_TRUE(exported->fence_create(false));
  // From here the fence stays pending until it is signalled by hand at the end, so each row has
  // something to wait for.
  driver().SetCompletion(vpu_standin::Completion::kNever);

  // One failing wait per row. A time-out gives ETIME, an error from poll itself keeps its own
  // errno, and error bits in revents give EINVAL; EINTR is not an outcome but leads to another
  // poll.
  struct Row {
    int timeout;
    bool for_write;
    int inject_call_errno; // poll itself fails first with this errno, 0 none
    short inject_revents;  // revents answered, 0 none
    int expected_errno;
    const char *message;
  };
  const Row rows[] = {
      {0, true, 0, 0, ETIME, "fence_wait timeout"},
      {1000, false, 0, 0, ETIME, "fence_wait timeout"},
      {1000, true, EINTR, 0, ETIME, "fence_wait timeout"}, // retried, then timed out
      {1000, true, EBADF, 0, EBADF, "fence_wait poll error"},
      {1000, true, 0, POLLNVAL, EINVAL, "fence_wait failed"},
      {1000, true, 0, POLLERR, EINVAL, "fence_wait failed"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.timeout << " " << row.inject_call_errno << " " << row.inject_revents);
    if (row.inject_call_errno)
      driver().FailCall(vpu_standin::Call::kPoll, 1, row.inject_call_errno);
    if (row.inject_revents)
      driver().InjectPollRevents(row.inject_revents);
    driver().ClearTrace();
    // Cleared so that an errno left by the previous row cannot satisfy this one.
    errno = 0;
    bool ready = true;
    int error = 0;
    const std::string log = CaptureLog([&] {
      ready = exported->fence_wait(row.timeout, row.for_write);
      // Copied at once, since the work that ends the log capture may change errno.
      error = errno;
    });
    EXPECT_FALSE(ready);
    EXPECT_EQ(error, row.expected_errno);
    EXPECT_NE(log.find(row.message), std::string::npos) << log;
    // An interrupted wait polls again (OsSeamTest checks the time it gets).
    if (row.inject_call_errno == EINTR) {
      EXPECT_TRUE(driver().TraceHas("(injected)")) << driver().TraceText();
      EXPECT_TRUE(driver().TraceHas("(time-out at once)")) << driver().TraceText();
    }
  }
  node->DmaFenceSignal(exported->GetBufferFd(), false);
  // With the fence signalled the same wait succeeds, although completion is still set to kNever.
  EXPECT_TRUE(exported->fence_wait(1000, true));
}

// Copies: by CPU into a mapped buffer up to 65536 bytes, out of one and
// between two up to 2048; otherwise by DMA. Each is read back the other way.
TEST_F(BufferResourceTest, CopyThresholds) {
  auto node = Open(1);
  // The largest copy puts 65537 bytes at offset 4 and ends at 65541, within these 65545 bytes.
  auto buffer = Make(node, kCodecMemAlloc, 20, 65537 + 8);
  auto other = Make(node, kCodecMemAlloc, 20, 4096);

  struct Row {
    const char *what;
    uint32_t size;
    bool by_dma;
  };
  // Each limit is tried at its last CPU size and one byte above, where DMA takes over.
  const Row rows[] = {
      {"in", 65536, false}, {"in", 65537, true},      {"out", 2048, false},
      {"out", 2049, true},  {"between", 2048, false}, {"between", 2049, true},
  };
  // The side of the buffer the copy did not use: the device for CPU copies,
  // the mapping for DMA copies.
  auto put = [&](const std::shared_ptr<BufferResource> &to, uint32_t offset,
                 const std::vector<uint8_t> &data, bool by_dma) {
    // Data is placed on the side that the copy under test will not read from, so the copy only
    // succeeds if the mapping and the device address name the same memory. An ASSERT in here
    // leaves the lambda, not the test.
    if (by_dma)
      std::memcpy(reinterpret_cast<uint8_t *>(to->GetBufferResourceVirAddr()) + offset, data.data(),
                  data.size());
    else
      ASSERT_TRUE(driver().WriteDevice(0, to->GetBufferResourceDevAddr() + offset, data.data(),
                                       data.size()));
  };
  auto get = [&](const std::shared_ptr<BufferResource> &from, uint32_t offset,
                 std::vector<uint8_t> &back, bool by_dma) {
    // The counterpart of put: after a DMA copy the bytes are read through the mapping, after a CPU
    // copy through the device address.
    if (by_dma)
      std::memcpy(back.data(),
                  reinterpret_cast<uint8_t *>(from->GetBufferResourceVirAddr()) + offset,
                  back.size());
    else
      ASSERT_TRUE(driver().ReadDevice(0, from->GetBufferResourceDevAddr() + offset, back.data(),
                                      back.size()));
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.what << " " << row.size);
    const size_t transfers = driver().RequestCount(kVdevNrDmaTransfer);
    // The seed is the low byte of the size, so 65536 gives 0 and 65537 gives 1. Bytes left by the
    // row before therefore cannot pass for this row's data.
    const std::vector<uint8_t> data = Pattern(row.size, static_cast<uint8_t>(row.size));
    std::vector<uint8_t> back(row.size);
    const std::string what = row.what;
    if (what == "in") {
      ASSERT_TRUE(buffer->CopyResourceFromVirt(4, const_cast<uint8_t *>(data.data()), row.size));
      get(buffer, 4, back, row.by_dma);
    } else if (what == "out") {
      put(buffer, 8, data, row.by_dma);
      ASSERT_TRUE(buffer->CopyResourceToVirt(8, back.data(), row.size));
    } else {
      put(buffer, 0, data, row.by_dma);
      // The two offsets differ, so swapping them would be noticed.
      ASSERT_TRUE(buffer->CopyResourceToResource(0, other, 16, row.size));
      get(other, 16, back, row.by_dma);
    }
    // The driver's count is cumulative, so the difference is taken; a DMA copy has to be one
    // transfer, not several.
    EXPECT_EQ(driver().RequestCount(kVdevNrDmaTransfer) - transfers, row.by_dma ? 1u : 0u);
    EXPECT_EQ(back, data);
  }
}

// At 64 bytes all three copies are far below the CPU limits, yet each goes by DMA because
// device_only has no mapping. For the copy between buffers, one mapped side is not enough.
TEST_F(BufferResourceTest, CopiesOfDeviceOnlyMemoryUseDma) {
  auto node = Open(1);
  auto device_only = Make(node, kCodecMemAlloc, 21, 4096);
  auto visible = Make(node, kCodecMemAlloc, 20, 4096);
  const std::vector<uint8_t> data = Pattern(64, 3);
  std::vector<uint8_t> back(64);
  ASSERT_TRUE(device_only->CopyResourceFromVirt(100, const_cast<uint8_t *>(data.data()), 64));
  ASSERT_TRUE(device_only->CopyResourceToVirt(100, back.data(), 64));
  EXPECT_EQ(back, data);
  ASSERT_TRUE(device_only->CopyResourceToResource(100, visible, 0, 64));
  EXPECT_EQ(
      std::memcmp(reinterpret_cast<void *>(visible->GetBufferResourceVirAddr()), data.data(), 64),
      0);
  // One transfer for each of the three copies, counted before the whole-buffer transfers below.
  EXPECT_EQ(driver().RequestCount(kVdevNrDmaTransfer), 3u);

  // The two-buffer transfer copies no more than the destination holds.
  auto big = Make(node, kCodecMemAlloc, 21, 8192);
  EXPECT_TRUE(node->DmaTransferData(big, visible, kVpuDmaDeviceToDevice));
  EXPECT_TRUE(node->DmaTransferData(visible, big, kVpuDmaDeviceToDevice));
}

// Sizes near UINT_MAX test the bounds check against wrap-around: in 32 bits, 16 + UINT_MAX is 15,
// which would look well inside 4096.
TEST_F(BufferResourceTest, CopyBounds) {
  auto node = Open();
  auto buffer = Make(node, kCodecMemAlloc, 20, 4096);
  auto other = Make(node, kCodecMemAlloc, 20, 1024);
  std::shared_ptr<BufferResource> none;
  // Sixteen bytes are enough, as the only accepted row that moves data moves one byte.
  uint8_t host[16] = {};
  struct Row {
    const char *what;
    unsigned offset;
    unsigned size;
    bool ok;
  };
  // A size of 0 at the very end is refused for "in" but accepted for "out" and "between". The
  // "between" rows use the offset on both sides, so the 1024-byte destination sets the limit: 1020
  // + 8 is 1028 and fails.
  const Row rows[] = {
      {"in", 4096, 0, false},       {"in", 4095, 1, true},           {"in", 4095, 2, false},
      {"in", 1, UINT_MAX, false},   {"out", 4096, 0, true},          {"out", 4096, 1, false},
      {"out", 16, UINT_MAX, false}, {"between", 1024, 0, true},      {"between", 1020, 8, false},
      {"between", 4095, 2, false},  {"between", 2, UINT_MAX, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.what << " " << row.offset << " " << row.size);
    bool ok = false;
    const std::string log = CaptureLog([&] {
      if (std::string(row.what) == "in")
        ok = buffer->CopyResourceFromVirt(row.offset, host, static_cast<int>(row.size));
      else if (std::string(row.what) == "out")
        ok = buffer->CopyResourceToVirt(row.offset, host, row.size);
      else
        ok = buffer->CopyResourceToResource(row.offset, other, row.offset, row.size);
    });
    EXPECT_EQ(ok, row.ok) << log;
    // An accepted copy logs nothing and a refused one logs something.
    EXPECT_EQ(log.empty(), row.ok) << log;
  }
  CaptureLog([&] {
    EXPECT_FALSE(buffer->CopyResourceFromVirt(0, nullptr, 4));
    EXPECT_FALSE(buffer->CopyResourceToVirt(0, nullptr, 4));
    EXPECT_FALSE(buffer->CopyResourceToResource(0, none, 0, 4));
  });
}

// Sync waits on a bare descriptor and answers 0 when it is ready, or -1 with errno set.
TEST_F(BufferResourceTest, SyncOnDescriptors) {
  auto node = Open();
  auto exported = Make(node, kCodecMemExport, 20, 4096);
  const int fd = exported->GetBufferFd();
  EXPECT_EQ(Sync(10000, fd), 0);
  ASSERT_TRUE(exported->fence_create(false));
  driver().SetCompletion(vpu_standin::Completion::kNever);
  // revents has three uses: a positive value is what poll is made to answer, 0 injects nothing,
  // and -1 makes the first poll fail with EINTR.
  struct Row {
    uint64_t timeout;
    short revents;
    int expected_errno;
    const char *message;
  };
  // Cast straight to int, INT_MAX + 1 would come out negative, and poll takes a negative time-out
  // as waiting for ever. The numbers in the messages are the poll bits in decimal, 32 for POLLNVAL
  // and 8 for POLLERR.
  const Row rows[] = {
      {10000, 0, ETIME, "poll timeout revents"},
      {uint64_t(INT_MAX) + 1, 0, ETIME, "poll timeout revents"}, // clamped, not negative
      {UINT64_MAX, 0, ETIME, "poll timeout revents"},
      {10000, POLLNVAL, EINVAL, "poll error revents 32"},
      {10000, -1, ETIME, "poll timeout revents"}, // interrupted first, then timed out
      {10000, POLLERR, EINVAL, "poll error revents 8"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.timeout);
    if (row.revents > 0)
      driver().InjectPollRevents(row.revents);
    if (row.revents < 0)
      driver().FailCall(vpu_standin::Call::kPoll, 1, EINTR);
    driver().ClearTrace();
    int result = 0, error = 0;
    const std::string log = CaptureLog([&] {
      result = Sync(row.timeout, fd);
      error = errno;
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, row.expected_errno);
    EXPECT_NE(log.find(row.message), std::string::npos) << log;
    // Time-outs above INT_MAX are clamped; an interrupted wait polls again.
    EXPECT_FALSE(driver().TraceHas("timeout -")) << driver().TraceText();
    if (row.revents < 0) {
      EXPECT_TRUE(driver().TraceHas("(injected)")) << driver().TraceText();
      EXPECT_TRUE(driver().TraceHas("(time-out at once)")) << driver().TraceText();
    }
  }
  // Ends the fence made above, so the final wait finds the descriptor ready.
  node->DmaFenceSignal(fd, false);
  EXPECT_EQ(Sync(10000, fd), 0);

  // A descriptor that is not open answers POLLNVAL.
  const int closed = 1000;
  // Makes sure that 1000 is really unused in this process; an open descriptor there would make the
  // next check meaningless.
  ASSERT_EQ(fcntl(closed, F_GETFD), -1);
  CaptureLog([&] { EXPECT_EQ(Sync(10, closed), -1); });
  EXPECT_EQ(errno, EINVAL);
  TraceWrite("%d", 1); // does nothing
}

} // namespace
