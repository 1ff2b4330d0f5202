// VpuDeviceInteraction on stand-in nodes: opening and the memory check,
// domains, buffers and their release, the import list, fences and
// asynchronous commands.
#include <sys/mman.h>

#include <cstring>

#include "device_interaction.h"
#include "render_command.h"
#include "standin_fixture.h"

namespace {

using device_test::CloseDmaBuf;
using device_test::Node;
using device_test::StandInTest;

class DeviceInteractionTest : public StandInTest {};

// The free memory is compared with inclusive limits that depend on is_smallbar. The node stays
// open when the check fails, so the result of VpuDeviceInit() and the descriptor have to be looked
// at separately.
TEST_F(DeviceInteractionTest, MemoryCheckOnOpening) {
  struct Row {
    uint8_t smallbar;
    uint64_t visible;
    uint64_t invisible;
    bool usable;
  };
  // Without smallbar, visible memory must reach 250: 249 fails and 250 passes. With it, visible
  // must reach 50 and invisible 200, each by itself: 50 with 199 fails, and so does 49 with 200.
  const Row rows[] = {
      {0, 249, 0, false},  {0, 250, 0, true},   {1, 50, 200, true},
      {1, 50, 199, false}, {1, 49, 200, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message()
                 << int(row.smallbar) << " " << row.visible << " " << row.invisible);
    vpu_standin::NodeConfig config = Node(0, PRODUCT_CODE_TIDE517);
    config.is_smallbar = row.smallbar;
    config.visiblemem_free = row.visible;
    config.invisiblemem_free = row.invisible;
    Start({config});
    bool usable = false;
    const std::string log = CaptureLog([&] {
      // The node lives inside the lambda, so it is destroyed before TearDown() ends the driver
      // state for this row.
      VpuDeviceInteraction node("/dev/vpu0");
      usable = node.VpuDeviceInit();
      EXPECT_GE(node.GetVpuFd(), 0); // open even when the check failed
    });
    EXPECT_EQ(usable, row.usable);
    // The message must appear exactly when the node is unusable, so a row that passes also proves
    // the log stays free of it.
    EXPECT_EQ(log.find("fail: memory is not enough") != std::string::npos, !row.usable) << log;
    TearDown();
    SetUp();
  }
}

TEST_F(DeviceInteractionTest, OpeningFailures) {
  Start({Node(0, PRODUCT_CODE_TIDE517)});
  struct Row {
    const char *path;
    int fail_nr; // request made to fail, -1 none
    const char *message;
  };
  const Row rows[] = {
      {"/dev/vpu9", -1, "open /dev/vpu9 failed"},
      {"/dev/vpu0", kVdevNrGetChipInfo, "fail VDEV_IOCTL_GET_CHIP_INFO"},
      {"/dev/vpu0", kVdevNrGetMeminfo, "fail VDEV_IOCTL_GET_MEMINFO"},
  };
  for (const Row &row : rows) {
    // -1 means that no request is made to fail. A requested failure is used up by one request, so
    // it does not carry over into the next row.
    if (row.fail_nr >= 0)
      driver().FailRequest(row.fail_nr);
    const std::string log = CaptureLog([&] {
      VpuDeviceInteraction node(row.path);
      EXPECT_FALSE(node.VpuDeviceInit());
    });
    EXPECT_NE(log.find(row.message), std::string::npos) << log;
    // The row before made GET_CHIP_INFO fail. Its absence here shows that this failure comes from
    // the memory query alone.
    if (row.fail_nr == kVdevNrGetMeminfo) {
      EXPECT_EQ(log.find("GET_CHIP_INFO"), std::string::npos) << log;
    }
  }
}

TEST_F(DeviceInteractionTest, ChipInformation) {
  vpu_standin::NodeConfig config = Node(0, PRODUCT_CODE_TIDE627);
  config.chip_id = 13;
  config.log_id = 77;
  Start({config});
  VpuDeviceInteraction node("/dev/vpu0");
  // Construction only records the path. The product id is 0 until VpuDeviceInit() has opened the
  // node and read the chip information.
  EXPECT_EQ(node.GetProductId(), 0u);
  ASSERT_TRUE(node.VpuDeviceInit());
  EXPECT_EQ(node.GetProductId(), PRODUCT_CODE_TIDE627);
  EXPECT_EQ(node.GetChipInfo().chip_id, 13u);
  EXPECT_EQ(node.GetChipInfo().log_id, 77u);
  node.VpuDeviceDeinit();
  // Descriptor -1 is the closed state, the same value a node has when it could not be opened.
  EXPECT_EQ(node.GetVpuFd(), -1);
}

// The domain follows from the chip flags and the attribute together, and the domain in turn
// decides whether the CPU gets a mapping.
TEST_F(DeviceInteractionTest, DomainPerAttribute) {
  struct Row {
    uint32_t chip_flags;
    MemAttribute attr;
    uint32_t domain;
  };
  // With flag 1 set, attributes 21 and 0 go to device memory while 20 and 5 stay visible. With the
  // flag clear, 21 becomes visible as well, so the same attribute may or may not yield a mapping.
  const Row rows[] = {
      {1, 20, kVpuDomainVisible}, {1, 21, kVpuDomainDevice},  {1, 5, kVpuDomainVisible},
      {1, 0, kVpuDomainDevice},   {0, 20, kVpuDomainVisible}, {0, 21, kVpuDomainVisible},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "flags " << row.chip_flags << " attr " << row.attr);
    vpu_standin::NodeConfig config = Node(0, PRODUCT_CODE_TIDE627);
    config.chip_flags = row.chip_flags;
    Start({config});
    {
      VpuDeviceInteraction node("/dev/vpu0");
      ASSERT_TRUE(node.VpuDeviceInit());
      vpudrv_buffer_t buf{};
      buf.size = 4096;
      buf.dma_fd = -1;
      ASSERT_TRUE(node.AllocDmaBuffer(buf, row.attr));
      EXPECT_EQ(buf.domain, row.domain);
      // Only CPU-visible memory is mapped.
      EXPECT_EQ(buf.virt_addr != 0, row.domain == kVpuDomainVisible);
      // Device memory has virt_addr 0 and must not be touched. Where a mapping exists, filling all
      // 4096 bytes proves that it covers the whole buffer.
      if (buf.virt_addr) {
        std::memset(reinterpret_cast<void *>(buf.virt_addr), 0x5a, buf.size);
      }
      ASSERT_TRUE(node.FreeDmaBuffer(buf));
      const vpudrv_buffer_t zero{};
      // Release clears the complete structure, which memcmp checks byte by byte. dma_fd therefore
      // ends as 0, not -1, and cannot be used to tell whether the buffer was released.
      EXPECT_EQ(std::memcmp(&buf, &zero, sizeof(buf)), 0);
    }
    TearDown();
    SetUp();
  }
}

// The steps build on each other: buf and the request counts carry over, so moving a step changes
// what later ones expect.
TEST_F(DeviceInteractionTest, RefusedAndFailedBuffers) {
  Start({Node(0, PRODUCT_CODE_TIDE627)});
  // This node is never initialised, so it has a path but no descriptor.
  VpuDeviceInteraction closed("/dev/vpu0");
  VpuDeviceInteraction node("/dev/vpu0");
  ASSERT_TRUE(node.VpuDeviceInit());

  // Closed node.
  vpudrv_buffer_t buf{};
  buf.size = 4096;
  std::string log = CaptureLog([&] { EXPECT_FALSE(closed.AllocDmaBuffer(buf, 20)); });
  EXPECT_NE(log.find("device not be opened"), std::string::npos) << log;

  // A zero-size export sends nothing and says nothing.
  buf = {};
  log = CaptureLog([&] { EXPECT_FALSE(node.ExportDmaBuffer(buf)); });
  EXPECT_EQ(log, "");
  EXPECT_EQ(driver().RequestCount(kVdevNrExportDmaBuffer), 0u);

  // A zero-size release.
  log = CaptureLog([&] { EXPECT_FALSE(node.FreeDmaBuffer(buf)); });
  EXPECT_NE(log.find("invalid buffer to free address = 0x0"), std::string::npos) << log;
  EXPECT_EQ(driver().RequestCount(kVdevNrFreeDmaBuffer), 0u);

  // A refused allocation.
  driver().FailRequest(kVdevNrAllocDmaBuffer);
  buf.size = 4096;
  log = CaptureLog([&] { EXPECT_FALSE(node.AllocDmaBuffer(buf, 20)); });
  EXPECT_NE(log.find("fail to vdev_allocate_dma_memory size=4096"), std::string::npos) << log;

  // A mapping that fails releases the allocation again.
  driver().FailCall(vpu_standin::Call::kMmap);
  // buf still has the size set for the refused allocation, which the message confirms: a failed
  // allocation does not clear the size.
  log = CaptureLog([&] { EXPECT_FALSE(node.AllocDmaBuffer(buf, 20)); });
  EXPECT_NE(log.find("fail to mmap size=4096"), std::string::npos) << log;
  // The zero-size release sent no request, so this single one can only be the clean-up after the
  // failed mapping.
  EXPECT_EQ(driver().RequestCount(kVdevNrFreeDmaBuffer), 1u);

  // A failed release still unmaps and clears virt_addr.
  buf = {};
  buf.size = 4096;
  ASSERT_TRUE(node.AllocDmaBuffer(buf, 20));
  ASSERT_NE(buf.virt_addr, 0u);
  // The failure is injected after the allocation succeeded, so there is a real mapping and a real
  // buffer to release.
  driver().FailRequest(kVdevNrFreeDmaBuffer);
  log = CaptureLog([&] { EXPECT_FALSE(node.FreeDmaBuffer(buf)); });
  EXPECT_NE(log.find("DMABUF_DESTROY failed buf fd:"), std::string::npos) << log;
  EXPECT_EQ(buf.virt_addr, 0u);
  // The size is kept because the driver still holds the buffer and a release with size 0 is
  // refused. That lets the second call below finish the job, while virt_addr 0 keeps it from
  // unmapping twice.
  EXPECT_NE(buf.size, 0u);
  EXPECT_TRUE(node.FreeDmaBuffer(buf));

  // A failed export mapping closes the exported descriptor.
  buf = {};
  buf.size = 4096;
  driver().FailCall(vpu_standin::Call::kMmap);
  log = CaptureLog([&] { EXPECT_FALSE(node.ExportDmaBuffer(buf)); });
  EXPECT_NE(log.find("importDmaBuffer MAP_FAILED"), std::string::npos) << log;
  // After the clean-up the field must not keep the number of a closed descriptor, which the
  // process could soon reuse for something else.
  EXPECT_EQ(buf.dma_fd, -1);
}

// Each successful import adds an entry to the node's list, even for a dma-buf already imported.
// Entries leave through DestroyDmaBuffer() or when the node closes; the expected counts run 2, 1,
// 1, 2.
TEST_F(DeviceInteractionTest, ImportList) {
  Start({Node(0, PRODUCT_CODE_TIDE627)});
  const int caller_fd = driver().MakeDmaBuf(8192);
  ASSERT_GE(caller_fd, 0);
  {
    VpuDeviceInteraction node("/dev/vpu0");
    ASSERT_TRUE(node.VpuDeviceInit());

    vpudrv_buffer_t none{};
    none.dma_fd = -1;
    // A negative descriptor is turned down before the driver is asked, as the request count of 0
    // shows.
    EXPECT_FALSE(node.ImportDmaBuffer(none, 8192));
    EXPECT_EQ(driver().RequestCount(kVdevNrImportDmaBuffer), 0u);

    // The same buffer twice: equal dev_addr; one destroy removes the newer
    // entry, and closing the node releases the older one.
    vpudrv_buffer_t first{}, second{};
    first.dma_fd = second.dma_fd = caller_fd;
    ASSERT_TRUE(node.ImportDmaBuffer(first, 8192));
    ASSERT_TRUE(node.ImportDmaBuffer(second, 8192));
    // Both entries share one device address, so the address alone does not identify an entry.
    EXPECT_EQ(first.dev_addr, second.dev_addr);
    EXPECT_NE(first.virt_addr, 0u);
    EXPECT_EQ(first.size, 8192u);
    EXPECT_EQ(node.ImportCount(), 2u);
    EXPECT_TRUE(node.DestroyDmaBuffer(second));
    EXPECT_EQ(node.ImportCount(), 1u);

    // A dma-buf smaller than needed is not kept, nor left imported.
    vpudrv_buffer_t short_import{};
    short_import.dma_fd = caller_fd;
    // The driver is told to report 4096 bytes for a buffer of which 8192 are needed. The count
    // must stay at 1, so the rejected import has not been added to the list.
    driver().ShortImport(4096);
    const std::string log =
        CaptureLog([&] { EXPECT_FALSE(node.ImportDmaBuffer(short_import, 8192)); });
    EXPECT_NE(log.find("import size 4096 is smaller than 8192"), std::string::npos) << log;
    EXPECT_EQ(node.ImportCount(), 1u);

    // An import above the visible limit is not mapped.
    driver().PlaceImportsAboveLimit(true);
    const int high_fd = driver().MakeDmaBuf(4096);
    vpudrv_buffer_t high{};
    high.dma_fd = high_fd;
    ASSERT_TRUE(node.ImportDmaBuffer(high, 4096));
    // virt_addr 0 is a normal result for a successful import, so callers must test it before using
    // the memory. The entry is counted all the same, taking the list from 1 to 2.
    EXPECT_EQ(high.virt_addr, 0u);
    EXPECT_GT(high.phys_addr, node.GetChipInfo().visible_limit);
    EXPECT_EQ(node.ImportCount(), 2u);
    CloseDmaBuf(high_fd);
  } // closing the node releases the remaining imports
  // The caller's descriptor stays the caller's: it served three imports and is closed here, after
  // the node has gone.
  CloseDmaBuf(caller_fd);
}

TEST_F(DeviceInteractionTest, FencesAndInstances) {
  Start({Node(0, PRODUCT_CODE_TIDE627)});
  VpuDeviceInteraction node("/dev/vpu0");
  ASSERT_TRUE(node.VpuDeviceInit());
  const int fd = driver().MakeDmaBuf(4096);

  // A negative descriptor is refused before a request is sent. The message is shared with the
  // closed-node case, so it prints both descriptors to tell the two apart.
  std::string log = CaptureLog([&] { EXPECT_FALSE(node.DmaFenceCreate(-1, false)); });
  EXPECT_NE(log.find("device not be opened or fd < 0 m_fd:"), std::string::npos) << log;
  EXPECT_NE(log.find("fd:-1"), std::string::npos) << log;
  EXPECT_EQ(driver().RequestCount(kVdevNrDmaFenceCreate), 0u);

  EXPECT_TRUE(node.DmaFenceCreate(fd, false));
  EXPECT_EQ(driver().PendingFences(fd), 1);
  // Signalling with the same descriptor and flag undoes one create, taking the pending count from
  // 1 back to 0.
  node.DmaFenceSignal(fd, false);
  EXPECT_EQ(driver().PendingFences(fd), 0);
  driver().FailRequest(kVdevNrDmaFenceCreate);
  log = CaptureLog([&] { EXPECT_FALSE(node.DmaFenceCreate(fd, false)); });
  EXPECT_NE(log.find("dma buf sync error"), std::string::npos) << log;

  // 99 is a marker: the call must overwrite it with the id from the driver, 0 for the first
  // instance.
  int inst = 99;
  ASSERT_TRUE(node.OpenInstanceId(inst));
  EXPECT_EQ(inst, 0);
  // A copy is closed first because CloseInstanceId() sets its argument to -1 even on failure. inst
  // keeps the id 0, so the instance the driver refused to close can still be closed below.
  int other = inst;
  driver().FailRequest(kVdevNrCloseInstanceId);
  log = CaptureLog([&] { EXPECT_FALSE(node.CloseInstanceId(other)); });
  EXPECT_EQ(other, -1); // also when the driver refused
  EXPECT_NE(log.find("fail to deliver close instance num inst_idx=0"), std::string::npos) << log;
  EXPECT_TRUE(node.CloseInstanceId(inst));
  EXPECT_EQ(inst, -1);

  node.IncreaseInstanceLoad(1920, 1080, 30, CODEC_TYPE_TIDE6_HEVC);
  // The size is asserted before Loads(0)[0] is read, since indexing an empty list would be
  // undefined.
  ASSERT_EQ(driver().Loads(0).size(), 1u);
  EXPECT_EQ(driver().Loads(0)[0].height, 1080u);
  EXPECT_EQ(driver().Loads(0)[0].codec, uint32_t(CODEC_TYPE_TIDE6_HEVC));

  vpudrv_buffer_t common{};
  log = CaptureLog([&] { EXPECT_FALSE(node.GetCommonMemory(common)); });
  EXPECT_NE(log.find("cannot create vpu import buffer"), std::string::npos) << log;
  CloseDmaBuf(fd);
}

// A command can list buffers to be fenced until it completes. The test checks how many are taken,
// what a missing list does, and that completion releases them.
TEST_F(DeviceInteractionTest, AsynchronousCommandFences) {
  Start({Node(0, PRODUCT_CODE_TIDE627)});
  VpuDeviceInteraction node("/dev/vpu0");
  ASSERT_TRUE(node.VpuDeviceInit());
  // Six buffers are two more than a command will fence, so the entries beyond the limit can be
  // observed.
  int bufs[6];
  for (int &fd : bufs)
    fd = driver().MakeDmaBuf(4096);
  uint32_t program[8] = {};
  const uint32_t words = generate_write_register_cmd(program, 0x100, 1);
  vpudrv_fence_entry_t fences[6];
  for (int i = 0; i < 6; ++i)
    fences[i] = {1, i, bufs[i], 0};

  struct Row {
    uint32_t count;
    bool with_pointer;
    bool sent;
  };
  // A null list is accepted when the count is 0 but refused when it is 2. With a count of 6 the
  // command is still sent, yet buffers 4 and 5 get no fence.
  const Row rows[] = {
      {0, false, true}, {2, true, true}, {4, true, true}, {6, true, true}, {2, false, false}};
  size_t sent = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "fence_count " << row.count);
    VpuAsyncCmdMsg msg{};
    msg.cmd = program;
    msg.cmd_size = words;
    msg.fences = row.with_pointer ? fences : nullptr;
    msg.fence_count = row.count;
    // msg{} would leave these fields at 0, which is a valid descriptor number, so -1 marks them as
    // unused.
    msg.extra_fd = -1;
    msg.cmd2_fd = -1;
    // With manual completion the command stays pending until CompletePending(), so its fences can
    // be counted without racing against the release.
    driver().SetCompletion(vpu_standin::Completion::kManual);
    CaptureLog([&] { EXPECT_EQ(node.SendAsyncCmd(msg), row.sent); });
    sent += row.sent ? 1 : 0;
    // A running total over the rows: it reaches 4, and the refused last row must not raise it.
    EXPECT_EQ(driver().RequestCount(kVdevNrSendAsyncCmd), sent);
    // The listed buffers (at most four) are held until the command completes.
    for (uint32_t i = 0; i < 6; ++i)
      EXPECT_EQ(driver().PendingFences(bufs[i]), row.sent && i < std::min(row.count, 4u) ? 1 : 0)
          << i;
    // Completing the command brings the fences back to 0. The next row relies on this, because a
    // leftover fence would make its count 2 instead of 1.
    driver().CompletePending();
  }
  for (int fd : bufs)
    CloseDmaBuf(fd);
}

TEST_F(DeviceInteractionTest, SynchronousCommandAndTransfer) {
  Start({Node(0, PRODUCT_CODE_TIDE627)});
  VpuDeviceInteraction node("/dev/vpu0");
  ASSERT_TRUE(node.VpuDeviceInit());
  uint32_t program[8] = {};
  uint32_t words = generate_write_register_cmd(program, 0x20, 0xabcd);
  // The read is appended behind the write by advancing the pointer by the words already used, and
  // words becomes the length of the whole program. Execution in this order makes the read return
  // 0xabcd.
  words += generate_read_register_cmd(program + words, 0x20);
  uint8_t result[0x40] = {};
  ASSERT_TRUE(node.ExecuteSyncCmd(program, words, result, sizeof(result), 0, 0));
  uint32_t value = 0;
  // Results are placed by register address in bytes, so register 0x20 is found at result + 0x20,
  // within the 0x40 bytes supplied. memcpy avoids reading a byte array through a uint32_t pointer.
  std::memcpy(&value, result + 0x20, 4);
  EXPECT_EQ(value, 0xabcdu);

  // A transfer to an address the card does not know fails.
  vpu_dma_info_t info{};
  uint8_t host[64] = {};
  info.src.virt_addr = reinterpret_cast<uintptr_t>(host);
  // No buffer was allocated on this node, so 0x10 cannot belong to one.
  info.dst.dev_addr = 0x10;
  info.size = sizeof(host);
  info.direction = kVpuDmaHostToDevice;
  const std::string log = CaptureLog([&] { EXPECT_FALSE(node.DmaTransferData(info)); });
  EXPECT_NE(log.find("VDEV_IOCTL_DMA_TRANSFER failed"), std::string::npos) << log;
  // The driver records the bad address as one violation, in addition to failing the request.
  EXPECT_EQ(driver().TakeViolations().size(), 1u);

  vpudrv_buffer_t source{};
  source.size = 4096;
  ASSERT_TRUE(node.AllocDmaBuffer(source, 20));
  EXPECT_TRUE(node.ConfigSourceBuffer(source, 3));
  ASSERT_EQ(driver().SourceBuffers(0).size(), 1u);
  // The list holds a single entry whose index is 3, so the index is stored as data and is not the
  // position in the list.
  EXPECT_EQ(driver().SourceBuffers(0)[0].index, 3);
  EXPECT_EQ(driver().SourceBuffers(0)[0].buf.dev_addr, source.dev_addr);
  EXPECT_TRUE(node.FreeDmaBuffer(source));
}

} // namespace
