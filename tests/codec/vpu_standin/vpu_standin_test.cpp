// The stand-in VPU driver, driven through the library's OS seam the way the
// device code drives a kernel node.
#include "vpu_standin_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "render_command.h"

namespace vpu_standin {
namespace {

// 0, or the errno of a failed request.
int Request(int fd, uint32_t nr, void *arg) {
  // Cleared so that an errno left by an earlier call cannot be taken for this request's error.
  errno = 0;
  return OsSeam().ioctl(fd, VdevRequest(nr), arg) == 0 ? 0 : errno;
}

// Goes through whichever table is installed at the time of the call. The caller closes the
// descriptor; on failure it gets -1 and errno.
int OpenNode(const char *path) { return OsSeam().open(path, O_RDWR, 0); }

// A program is a row of four-word records: tag, register, value and a zero word. Programs whose
// length is not a multiple of four are refused further down.
std::vector<uint32_t> Write(uint32_t reg, uint32_t value) {
  return {kRegisterWriteTag, reg, value, 0};
}
// The value word stays 0 because a read brings its value back through the result buffer, not
// through the record.
std::vector<uint32_t> Read(uint32_t reg) { return {kRegisterReadTag, reg, 0, 0}; }
// Joins the records in order. The size of the returned vector is a count of 32-bit words, which is
// the unit cmd_size expects.
std::vector<uint32_t> Program(std::initializer_list<std::vector<uint32_t>> records) {
  std::vector<uint32_t> words;
  for (const auto &record : records)
    words.insert(words.end(), record.begin(), record.end());
  return words;
}

// Fills in what a caller supplies and leaves the addresses 0 for the driver to set. Domain 1 asks
// for memory the CPU can map, domain 2 for device-only memory. Tests pass size and domain 0 where
// the driver provides the buffer's size itself.
vpudrv_buffer_t NewRecord(uint32_t size, uint32_t domain) {
  vpudrv_buffer_t b{};
  b.size = size;
  // 0 would be a valid descriptor, so "no dma-buf" has to be -1.
  b.dma_fd = -1;
  b.domain = domain;
  return b;
}

// With the default bus, nodes sit on one card and share its addresses; a test that needs a second
// card passes another bus number.
NodeConfig Node(int index, uint32_t product, uint32_t bus = 1) {
  NodeConfig cfg;
  cfg.index = index;
  cfg.product_code = product;
  cfg.bus = bus;
  return cfg;
}

// Adds nothing to the fixture; it gives these tests their suite name and AsyncTest a base.
class VpuStandInTest : public StandInTest {};

TEST_F(VpuStandInTest, DevListingShowsNodesThenJunk) {
  // The indices 0 and 3 leave a gap, which shows that the listing follows the declared nodes and
  // does not count upwards.
  StandIn &drv = StartStandIn({Node(0, 0x5170), Node(3, 0x6270)});
  drv.AddDevEntry("vpu");
  drv.AddDevEntry("null");

  DIR *dir = OsSeam().opendir("/dev");
  ASSERT_NE(dir, nullptr);
  // The names are copied out while reading, since the next readdir may reuse the entry it
  // returned.
  std::vector<std::string> names;
  while (struct dirent *entry = OsSeam().readdir(dir))
    names.push_back(entry->d_name);
  EXPECT_EQ(OsSeam().closedir(dir), 0);
  // The order is part of the check: the dot entries, the nodes, then the added entries in the
  // order they were added.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "vpu0", "vpu3", "vpu", "null"}));

  // Other directories are the real ones.
  DIR *proc = OsSeam().opendir("/proc/self");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(OsSeam().closedir(proc), 0);
}

TEST_F(VpuStandInTest, OnlyDeclaredNodesOpen) {
  // Has the same index as the first node, so its path has to come from the name and not from the
  // index.
  NodeConfig named = Node(0, 0x6270);
  named.name = "vpux";
  StandIn &drv = StartStandIn({Node(0, 0x5170), Node(2, 0x5110), named});
  // The argument is the position in the list given to StartStandIn, not the configured index:
  // position 1 is the node with index 2.
  EXPECT_EQ(drv.NodePath(1), "/dev/vpu2");
  EXPECT_EQ(drv.NodePath(2), "/dev/vpux");
  struct Row {
    const char *path;
    // Paths have to match as text. "/dev/vpu02" is not read as the number 2, and
    // "/dev/vpu/../vpu0" is not resolved to "/dev/vpu0".
    int node; // -1: refused with ENOENT
  } rows[] = {{"/dev/vpu0", 0},   {"/dev/vpu2", 1}, {"/dev/vpux", 2},        {"/dev/vpu1", -1},
              {"/dev/vpu02", -1}, {"/dev/vpu", -1}, {"/dev/vpu/../vpu0", -1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    errno = 0;
    int fd = OpenNode(row.path);
    if (row.node < 0) {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, ENOENT);
      // access() has to agree with open(), since a caller may probe for a node before opening it.
      EXPECT_NE(OsSeam().access(row.path, F_OK), 0);
      continue;
    }
    ASSERT_GE(fd, 0);
    EXPECT_EQ(drv.NodeOfDescriptor(fd), row.node);
    EXPECT_EQ(OsSeam().access(row.path, F_OK), 0);
    EXPECT_EQ(OsSeam().close(fd), 0);
    // Closing ends the link between number and node, so a descriptor that later gets the same
    // number is not mistaken for it.
    EXPECT_EQ(drv.NodeOfDescriptor(fd), -1);
  }
  // Only opens that succeeded are recorded; the four refused paths leave no entry.
  EXPECT_EQ(drv.OpenedNodePaths(),
            (std::vector<std::string>{"/dev/vpu0", "/dev/vpu2", "/dev/vpux"}));

  // Paths outside the nodes go to libc.
  int null_fd = OsSeam().open("/dev/null", O_RDONLY | O_CLOEXEC, 0);
  ASSERT_GE(null_fd, 0);
  EXPECT_EQ(drv.NodeOfDescriptor(null_fd), -1);
  EXPECT_EQ(OsSeam().close(null_fd), 0);
}

TEST_F(VpuStandInTest, InformationRequests) {
  // The fields get values that differ from their neighbours in the same record, so an answer with
  // two of them swapped does not pass.
  NodeConfig cfg = Node(1, 0x6770, 7);
  cfg.chip_id = 13;
  cfg.chip_flags = 1;
  cfg.visible_limit = 0x3fffffff;
  cfg.log_id = 42;
  cfg.is_smallbar = 1;
  cfg.visiblemem_free = 50;
  cfg.invisiblemem_free = 200;
  cfg.workload = 9;
  cfg.inst = 2;
  StandIn &drv = StartStandIn({cfg});
  int fd = OpenNode("/dev/vpu1");
  ASSERT_GE(fd, 0);

  vpudrv_chip_info_t chip;
  // Filled with a pattern instead of zeros, so that a field the driver leaves alone shows up as
  // 0xAB bytes.
  std::memset(&chip, 0xAB, sizeof(chip));
  ASSERT_EQ(Request(fd, kVdevNrGetChipInfo, &chip), 0);
  EXPECT_EQ(chip.visible_limit, 0x3fffffffu);
  EXPECT_EQ(chip.chip_id, 13u);
  EXPECT_EQ(chip.chip_flags, 1u);
  EXPECT_EQ(chip.log_id, 42u);
  EXPECT_EQ(chip.product_id, 0x6770u);
  EXPECT_EQ(chip.reserved0, 0u); // the whole record is written

  vpudrv_meminfo_t mem{};
  ASSERT_EQ(Request(fd, kVdevNrGetMeminfo, &mem), 0);
  EXPECT_EQ(mem.is_smallbar, 1);
  EXPECT_EQ(mem.visiblemem_free, 50u);
  EXPECT_EQ(mem.invisiblemem_free, 200u);

  vpudrv_busid_t bus{};
  ASSERT_EQ(Request(fd, kVdevNrGetBusinfo, &bus), 0);
  EXPECT_EQ(bus.busnumber, 7u);

  // Opened before the workload is read because the instances reported are the configured ones plus
  // those opened through requests: 2 + 1 = 3.
  vpudrv_inst_info_t inst{};
  ASSERT_EQ(Request(fd, kVdevNrOpenInstanceId, &inst), 0);
  vpudrv_workload_t load{};
  ASSERT_EQ(Request(fd, kVdevNrGetWorkload, &load), 0);
  EXPECT_EQ(load.inst, 3u); // two configured, one opened
  EXPECT_EQ(load.product_code, 0x6770u);
  EXPECT_EQ(load.workload, 9u);
  // Sets workload 4 and no configured instances for node 0. The instance opened above still
  // counts, so the next answer is 0 + 1 = 1.
  drv.SetWorkload(0, 4, 0);
  ASSERT_EQ(Request(fd, kVdevNrGetWorkload, &load), 0);
  EXPECT_EQ(load.inst, 1u);
  EXPECT_EQ(load.workload, 4u);

  // The fields in order are width, height, frame rate and codec; the driver keeps the record, and
  // Loads returns it for the check below.
  vpudrv_load_info_t increase{1920, 1080, 30, 1};
  ASSERT_EQ(Request(fd, kVdevNrIncreaseLoad, &increase), 0);
  ASSERT_EQ(drv.Loads(0).size(), 1u);
  EXPECT_EQ(drv.Loads(0)[0].height, 1080u);

  ASSERT_EQ(Request(fd, kVdevNrCloseInstanceId, &inst), 0);
  EXPECT_TRUE(drv.TraceHas("vpu1 GET_CHIP_INFO -> {visible_limit=0x3fffffff chip_id=13"));
  // The two GET_WORKLOAD requests above, one on each side of SetWorkload.
  EXPECT_EQ(drv.RequestCount(kVdevNrGetWorkload), 2u);
  EXPECT_EQ(OsSeam().close(fd), 0);
}

// Each record below is wrong in one way, so the errno of a row can be traced to that one cause.
TEST_F(VpuStandInTest, RefusedRequests) {
  StandIn &drv = StartStandIn({Node(0, 0x5170)});
  int fd = OpenNode("/dev/vpu0");
  ASSERT_GE(fd, 0);
  vpudrv_buffer_t common = NewRecord(0, 0);
  vpudrv_inst_info_t not_open{};
  not_open.inst_idx = 5;
  vpudrv_inst_info_t out_of_range{};
  // Ids run from 0 to 31, so 32 is the first one outside the range, whereas 5 is in range but not
  // open.
  out_of_range.inst_idx = 32;
  vpudrv_buffer_t empty = NewRecord(0, 1);
  vpudrv_buffer_t bad_domain = NewRecord(4096, 3);
  vpudrv_buffer_t device_only = NewRecord(4096, 2); // chip_flags bit 0 clear
  vpudrv_buffer_t unknown = NewRecord(4096, 1);
  // No buffer has been allocated in this test, so no address can be a known one.
  unknown.phys_addr = unknown.dev_addr = 0x7000000;
  vpudrv_buffer_t bad_fd = NewRecord(0, 1);
  bad_fd.dma_fd = 12345;
  vpudrv_fence_t fence{12345, 0, {}};
  struct Row {
    const char *what;
    // Holds the full request value instead of its number, because the "size bits" row needs an
    // encoding that VdevRequest would not build. That is also why the loop calls ioctl directly.
    unsigned long request;
    void *arg;
    int error;
  } rows[] = {
      {"common memory", VDEV_IOCTL_GET_COMMON_MEMORY, &common, ENOTTY},
      {"unknown number", VdevRequest(0x30), &common, ENOTTY},
      {"size bits", _IOR('V', kVdevNrGetChipInfo, vpudrv_chip_info_t), &common, ENOTTY},
      {"null argument", VDEV_IOCTL_GET_CHIP_INFO, nullptr, EFAULT},
      {"close not open", VDEV_IOCTL_CLOSE_INSTANCE_ID, &not_open, EINVAL},
      {"close id 32", VDEV_IOCTL_CLOSE_INSTANCE_ID, &out_of_range, EINVAL},
      {"alloc size 0", VDEV_IOCTL_ALLOC_DMA_BUFFER, &empty, EINVAL},
      {"alloc domain 3", VDEV_IOCTL_ALLOC_DMA_BUFFER, &bad_domain, EINVAL},
      {"alloc device-only", VDEV_IOCTL_ALLOC_DMA_BUFFER, &device_only, EINVAL},
      {"export device-only", VDEV_IOCTL_EXPORT_DMA_BUFFER, &device_only, EINVAL},
      {"free unknown", VDEV_IOCTL_FREE_DMA_BUFFER, &unknown, EINVAL},
      {"destroy unknown", VDEV_IOCTL_DMABUF_DESTROY, &unknown, EINVAL},
      {"import unknown fd", VDEV_IOCTL_IMPORT_DMA_BUFFER, &bad_fd, EBADF},
      {"fence unknown fd", VDEV_IOCTL_DMA_FENCE_CREATE, &fence, EBADF},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    errno = 0;
    EXPECT_EQ(OsSeam().ioctl(fd, row.request, row.arg), -1);
    EXPECT_EQ(errno, row.error);
  }
  // A dma-buf is no node.
  int dmabuf = drv.MakeDmaBuf(4096);
  vpudrv_chip_info_t chip{};
  EXPECT_EQ(Request(dmabuf, kVdevNrGetChipInfo, &chip), ENOTTY);
  EXPECT_EQ(OsSeam().close(dmabuf), 0);
  EXPECT_EQ(OsSeam().close(fd), 0);
}

// A node given a common memory answers GET_COMMON_MEMORY with it; it maps
// through the node, reaches device reads, and is never listed as live.
TEST_F(VpuStandInTest, CommonMemoryOfANode) {
  StandIn &drv = StartStandIn({Node(0, 0x9800), Node(1, 0x5170)});
  // Address 0 means that the node has no common memory yet.
  EXPECT_EQ(drv.CommonMemoryAddress(0), 0u);
  ASSERT_TRUE(drv.ProvideCommonMemory(0, 0x20000));
  // A node takes one common memory; a second call is refused and leaves the first in place, as the
  // requests below show.
  EXPECT_FALSE(drv.ProvideCommonMemory(0, 0x20000));
  int fd = OpenNode("/dev/vpu0");
  int other = OpenNode("/dev/vpu1");
  ASSERT_GE(fd, 0);
  ASSERT_GE(other, 0);
  vpudrv_buffer_t common = NewRecord(0, 0);
  // Common memory belongs to one node. The other node answers as one without any, with ENOTTY.
  EXPECT_EQ(Request(other, kVdevNrGetCommonMemory, &common), ENOTTY);
  ASSERT_EQ(Request(fd, kVdevNrGetCommonMemory, &common), 0);
  EXPECT_EQ(common.size, 0x20000u);
  EXPECT_EQ(common.phys_addr, drv.CommonMemoryAddress(0));
  EXPECT_EQ(common.dev_addr, common.phys_addr);
  // The mapping is made on the node's descriptor, and the offset selects the memory: it is the
  // physical address from the record.
  auto *map =
      static_cast<uint8_t *>(OsSeam().mmap(nullptr, common.size, PROT_READ | PROT_WRITE, MAP_SHARED,
                                           fd, static_cast<off_t>(common.phys_addr)));
  ASSERT_NE(map, MAP_FAILED);
  map[0x1000] = 0x5A;
  uint8_t byte = 0;
  // Reading through the device address returns the byte written through the mapping, so both are
  // views of the same memory.
  EXPECT_TRUE(drv.ReadDevice(0, common.phys_addr + 0x1000, &byte, 1));
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(OsSeam().munmap(map, common.size), 0);
  EXPECT_EQ(OsSeam().close(fd), 0);
  EXPECT_EQ(OsSeam().close(other), 0);
  // The common memory still exists here, but nothing releases it by request, so the report must
  // not count it as left over.
  EXPECT_TRUE(drv.Report().empty()) << drv.Report().ToString();
}

// Covers the whole range: 32 opens succeed with rising ids, the next one is refused with EBUSY,
// and an id that was closed is handed out again.
TEST_F(VpuStandInTest, InstanceIdsRunFrom0To31) {
  StandIn &drv = StartStandIn({Node(0, 0x5170), Node(1, 0x5170)});
  int fd0 = OpenNode("/dev/vpu0");
  int fd1 = OpenNode("/dev/vpu1");
  vpudrv_inst_info_t inst{};
  for (int id = 0; id < 32; ++id) {
    ASSERT_EQ(Request(fd0, kVdevNrOpenInstanceId, &inst), 0);
    EXPECT_EQ(inst.inst_idx, id);
  }
  EXPECT_EQ(Request(fd0, kVdevNrOpenInstanceId, &inst), EBUSY);
  ASSERT_EQ(Request(fd1, kVdevNrOpenInstanceId, &inst), 0); // per node
  EXPECT_EQ(inst.inst_idx, 0);
  EXPECT_EQ(Request(fd1, kVdevNrCloseInstanceId, &inst), 0);

  inst.inst_idx = 7;
  ASSERT_EQ(Request(fd0, kVdevNrCloseInstanceId, &inst), 0);
  ASSERT_EQ(Request(fd0, kVdevNrOpenInstanceId, &inst), 0);
  EXPECT_EQ(inst.inst_idx, 7); // the lowest free id

  // A live report lists open instances too. They have to be closed one by one, since opening and
  // closing go by id.
  EXPECT_FALSE(drv.Report().instances.empty());
  for (int id = 0; id < 32; ++id) {
    // Set anew on each turn, because the request closes whatever id the record holds.
    inst.inst_idx = id;
    ASSERT_EQ(Request(fd0, kVdevNrCloseInstanceId, &inst), 0);
  }
  EXPECT_TRUE(drv.OpenInstances(0).empty());
  OsSeam().close(fd0);
  OsSeam().close(fd1);
}

TEST_F(VpuStandInTest, AllocationMapsThroughTheNodeAtPhysAddr) {
  StandIn &drv = StartStandIn({Node(0, 0x5170)});
  int fd = OpenNode("/dev/vpu0");
  // 6000 bytes are more than one page and 100 are less, so the alignment checks below cover sizes
  // that are not multiples of 4096.
  vpudrv_buffer_t a = NewRecord(6000, 1);
  vpudrv_buffer_t b = NewRecord(100, 1);
  ASSERT_EQ(Request(fd, kVdevNrAllocDmaBuffer, &a), 0);
  ASSERT_EQ(Request(fd, kVdevNrAllocDmaBuffer, &b), 0);
  EXPECT_EQ(a.phys_addr, a.dev_addr);
  EXPECT_NE(a.phys_addr, b.phys_addr);
  EXPECT_EQ(a.phys_addr % 4096, 0u);
  EXPECT_EQ(b.phys_addr % 4096, 0u);
  EXPECT_EQ(a.dma_fd, -1);
  // The address of the last byte is checked, not the one after it: the whole buffer has to lie
  // within 32 bits.
  EXPECT_LE(a.phys_addr + a.size - 1, 0xffffffffu);

  auto *map = static_cast<uint8_t *>(OsSeam().mmap(
      nullptr, a.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(a.phys_addr)));
  ASSERT_NE(map, MAP_FAILED);
  EXPECT_EQ(drv.Report().mappings.size(), 1u);
  std::memset(map, 0x5A, a.size);

  // The device sees what the CPU wrote.
  uint8_t seen[16] = {};
  // 5984 + 16 = 6000, so this reads the last 16 bytes that were asked for, on the second page.
  ASSERT_TRUE(drv.ReadDevice(0, a.dev_addr + 5984, seen, sizeof(seen)));
  EXPECT_EQ(seen[15], 0x5A);

  // Lengths beyond the buffer and unknown offsets are refused.
  errno = 0;
  // One byte more than the buffer's size is enough to be refused, even though a mapping is made in
  // whole pages.
  EXPECT_EQ(OsSeam().mmap(nullptr, a.size + 1, PROT_READ, MAP_SHARED, fd,
                          static_cast<off_t>(a.phys_addr)),
            MAP_FAILED);
  EXPECT_EQ(errno, EINVAL);
  // This offset lies inside the buffer, on its second page. It is refused because a mapping has to
  // start at the address of a buffer.
  EXPECT_EQ(OsSeam().mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd,
                          static_cast<off_t>(a.phys_addr + 4096)),
            MAP_FAILED);

  EXPECT_EQ(OsSeam().munmap(map, a.size), 0);
  vpudrv_buffer_t wrong_size = a;
  // Freeing compares the size as well as the address. The refused request must leave the buffer
  // alive, or the correct one after it would fail.
  wrong_size.size = 4096;
  EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &wrong_size), EINVAL);
  EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &a), 0);
  EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &a), EINVAL); // already freed
  // The buffer still listed is b; the refused requests did not touch it.
  EXPECT_EQ(drv.Report().buffers.size(), 1u);
  EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &b), 0);
  EXPECT_TRUE(drv.TraceHas("mmap fd"));
  OsSeam().close(fd);
}

TEST_F(VpuStandInTest, DeviceOnlyMemoryLiesAboveTheVisibleLimit) {
  NodeConfig cfg = Node(0, 0x6270);
  // Bit 0 of the flags is what makes domain 2 available; with it clear the same allocation is
  // refused with EINVAL.
  cfg.chip_flags = 1;
  cfg.visible_limit = 0x7fffffff;
  StandIn &drv = StartStandIn({cfg});
  int fd = OpenNode("/dev/vpu0");
  vpudrv_buffer_t dev = NewRecord(4096, 2);
  vpudrv_buffer_t vis = NewRecord(4096, 1);
  ASSERT_EQ(Request(fd, kVdevNrAllocDmaBuffer, &dev), 0);
  ASSERT_EQ(Request(fd, kVdevNrExportDmaBuffer, &vis), 0);
  // The limit is the last visible address, so visible memory may reach it and device-only memory
  // begins above it.
  EXPECT_GT(dev.phys_addr, cfg.visible_limit);
  EXPECT_LE(vis.phys_addr, cfg.visible_limit);
  EXPECT_GE(vis.dma_fd, 0);

  errno = 0;
  // The CPU cannot map memory above the limit. Its content can be reached by DMA or through the
  // test's ReadDevice and WriteDevice.
  EXPECT_EQ(
      OsSeam().mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(dev.phys_addr)),
      MAP_FAILED);
  EXPECT_EQ(errno, EINVAL);

  // DMA reaches both; the content moves device to device.
  const char text[] = "device only";
  ASSERT_TRUE(drv.WriteDevice(0, vis.dev_addr, text, sizeof(text)));
  vpu_dma_info_t copy{};
  copy.src.dev_addr = vis.dev_addr;
  copy.dst.dev_addr = dev.dev_addr;
  // sizeof counts the terminating zero, 12 bytes in all, so back is a complete string for the
  // comparison.
  copy.size = sizeof(text);
  copy.direction = kVpuDmaDeviceToDevice;
  ASSERT_EQ(Request(fd, kVdevNrDmaTransfer, &copy), 0);
  char back[sizeof(text)] = {};
  ASSERT_TRUE(drv.ReadDevice(0, dev.dev_addr, back, sizeof(back)));
  EXPECT_STREQ(back, text);

  EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &dev), 0);
  // The descriptor and the export are two separate holds and both have to be released. The destroy
  // that follows works with the descriptor already closed.
  EXPECT_EQ(OsSeam().close(vis.dma_fd), 0);
  EXPECT_EQ(Request(fd, kVdevNrDmabufDestroy, &vis), 0);
  OsSeam().close(fd);
}

TEST_F(VpuStandInTest, ExportsAndImportsShareOneAddressPerCard) {
  // vpu0 and vpu1 on card 1, vpu2 on card 2.
  StandIn &drv = StartStandIn({Node(0, 0x6270, 1), Node(1, 0x5170, 1), Node(2, 0x5170, 2)});
  int fd0 = OpenNode("/dev/vpu0");
  int fd1 = OpenNode("/dev/vpu1");
  int fd2 = OpenNode("/dev/vpu2");

  vpudrv_buffer_t exp = NewRecord(8192, 1);
  ASSERT_EQ(Request(fd0, kVdevNrExportDmaBuffer, &exp), 0);
  // Seeking to the end is how a caller learns the size of a dma-buf from its descriptor alone.
  EXPECT_EQ(OsSeam().lseek(exp.dma_fd, 0, SEEK_END), 8192);
  EXPECT_EQ(drv.DmaBufSize(exp.dma_fd), 8192u);

  // An import takes just the descriptor from the record; the driver fills in the address and the
  // size.
  vpudrv_buffer_t same_card = NewRecord(0, 0);
  same_card.dma_fd = exp.dma_fd;
  ASSERT_EQ(Request(fd1, kVdevNrImportDmaBuffer, &same_card), 0);
  EXPECT_EQ(same_card.dev_addr, exp.dev_addr);
  EXPECT_EQ(same_card.size, 8192u);

  // Importing the same buffer again gives the same address, but it counts as an import of its own
  // and needs its own destroy.
  vpudrv_buffer_t twice = same_card;
  ASSERT_EQ(Request(fd1, kVdevNrImportDmaBuffer, &twice), 0);
  EXPECT_EQ(twice.dev_addr, exp.dev_addr);

  // A caller's dma-buf placed on the other card and mapped through its node.
  int caller = drv.MakeDmaBuf(4096);
  ASSERT_GE(caller, 0);
  vpudrv_buffer_t other_card = NewRecord(0, 0);
  other_card.dma_fd = caller;
  ASSERT_EQ(Request(fd2, kVdevNrImportDmaBuffer, &other_card), 0);
  void *map = OsSeam().mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd2,
                            static_cast<off_t>(other_card.phys_addr));
  ASSERT_NE(map, MAP_FAILED);
  // Seven bytes include the terminating zero. ReadDmaBuf then finds them through the caller's
  // descriptor, so the import is a view of the caller's memory and not a copy.
  std::memcpy(map, "caller", 7);
  char back[7] = {};
  ASSERT_TRUE(drv.ReadDmaBuf(caller, 0, back, sizeof(back)));
  EXPECT_STREQ(back, "caller");
  EXPECT_EQ(OsSeam().munmap(map, 4096), 0);

  // Two imports at one address: destroy ends the newest, then the older.
  EXPECT_EQ(drv.Report().imports.size(), 3u);
  ASSERT_EQ(Request(fd1, kVdevNrDmabufDestroy, &twice), 0);
  EXPECT_TRUE(drv.TraceHas("import#2 ended"));
  ASSERT_EQ(Request(fd1, kVdevNrDmabufDestroy, &same_card), 0);
  EXPECT_TRUE(drv.TraceHas("import#1 ended"));
  // Then the same address names the export of the card.
  ASSERT_EQ(Request(fd1, kVdevNrDmabufDestroy, &exp), 0);
  // The imports and the export at this address are gone now, so nothing is left there to destroy.
  EXPECT_EQ(Request(fd0, kVdevNrDmabufDestroy, &exp), EINVAL);
  ASSERT_EQ(Request(fd2, kVdevNrDmabufDestroy, &other_card), 0);

  // The memory lives on while its descriptors do.
  EXPECT_TRUE(drv.WriteDmaBuf(exp.dma_fd, 8191, "x", 1));
  EXPECT_EQ(OsSeam().close(exp.dma_fd), 0);
  EXPECT_EQ(OsSeam().close(caller), 0);
  OsSeam().close(fd0);
  OsSeam().close(fd1);
  OsSeam().close(fd2);
}

TEST_F(VpuStandInTest, PlacementKnobs) {
  NodeConfig cfg = Node(0, 0x5170);
  cfg.visible_limit = 0x3fffffff;
  StandIn &drv = StartStandIn({cfg});
  int fd = OpenNode("/dev/vpu0");

  drv.PlaceNextBuffer(0x20000000);
  vpudrv_buffer_t placed = NewRecord(4096, 1);
  ASSERT_EQ(Request(fd, kVdevNrAllocDmaBuffer, &placed), 0);
  EXPECT_EQ(placed.phys_addr, 0x20000000u);

  // The first buffer covers 0x20000000 to 0x20000fff, so 0x20000800 falls in its middle. An
  // overlap is refused with EEXIST and not moved elsewhere.
  drv.PlaceNextBuffer(0x20000800); // overlaps the buffer above
  vpudrv_buffer_t clash = NewRecord(4096, 1);
  EXPECT_EQ(Request(fd, kVdevNrAllocDmaBuffer, &clash), EEXIST);

  // The third placement from now; the two before it are placed as usual.
  drv.PlaceNextBuffer(0x30000000, 3);
  vpudrv_buffer_t counted[3] = {NewRecord(4096, 1), NewRecord(4096, 1), NewRecord(4096, 1)};
  for (vpudrv_buffer_t &record : counted)
    ASSERT_EQ(Request(fd, kVdevNrAllocDmaBuffer, &record), 0);
  // Usual placements start low, so an address below 0x20000000 shows that the request for the
  // third placement did not reach the first two.
  EXPECT_LT(counted[0].phys_addr, 0x20000000u);
  EXPECT_LT(counted[1].phys_addr, 0x20000000u);
  EXPECT_EQ(counted[2].phys_addr, 0x30000000u);

  drv.PlaceImportsAboveLimit(true);
  int caller = drv.MakeDmaBuf(8192);
  vpudrv_buffer_t high = NewRecord(0, 0);
  high.dma_fd = caller;
  // Makes the import report 4096 bytes for a dma-buf of 8192, which lets a test see how a caller
  // treats a size that is too small.
  drv.ShortImport(4096);
  ASSERT_EQ(Request(fd, kVdevNrImportDmaBuffer, &high), 0);
  EXPECT_GT(high.phys_addr, cfg.visible_limit);
  EXPECT_EQ(high.size, 4096u);
  // Where the buffer lies decides whether it can be mapped: imported memory above the visible
  // limit is refused like device-only memory.
  EXPECT_EQ(
      OsSeam().mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(high.phys_addr)),
      MAP_FAILED);

  EXPECT_EQ(Request(fd, kVdevNrDmabufDestroy, &high), 0);
  EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &placed), 0);
  for (vpudrv_buffer_t &record : counted)
    EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &record), 0);
  OsSeam().close(caller);
  OsSeam().close(fd);
}

TEST_F(VpuStandInTest, DmaTransfersAreRangeChecked) {
  StandIn &drv = StartStandIn({Node(0, 0x6270)});
  int fd = OpenNode("/dev/vpu0");
  vpudrv_buffer_t buf = NewRecord(4096, 1);
  ASSERT_EQ(Request(fd, kVdevNrAllocDmaBuffer, &buf), 0);

  // One byte longer than the device buffer, so the rows that go one byte over still have valid
  // host memory and fail on the device range.
  std::vector<uint8_t> host(4097, 0x11);
  std::vector<uint8_t> back(4097, 0);
  // Sets the host side or the device side of src and dst according to the direction. Direction 3
  // takes the else branch and is left for the driver to refuse.
  auto transfer = [&](uint32_t direction, uint64_t dev, uint32_t size) {
    vpu_dma_info_t t{};
    t.direction = direction;
    t.size = size;
    if (direction == kVpuDmaHostToDevice) {
      t.src.virt_addr = reinterpret_cast<uintptr_t>(host.data());
      t.dst.phys_addr = t.dst.dev_addr = dev;
    } else {
      t.src.phys_addr = t.src.dev_addr = dev;
      t.dst.virt_addr = reinterpret_cast<uintptr_t>(back.data());
    }
    return Request(fd, kVdevNrDmaTransfer, &t);
  };
  struct Row {
    const char *what;
    uint32_t direction;
    // Unsigned, so -4096 wraps around when it is added to the buffer's address and gives the
    // address 4096 bytes below it.
    uint64_t offset;
    uint32_t size;
    int error;
  } rows[] = {
      {"in, whole", kVpuDmaHostToDevice, 0, 4096, 0},
      {"out, tail", kVpuDmaDeviceToHost, 4000, 96, 0},
      {"in, one byte over", kVpuDmaHostToDevice, 1, 4096, EINVAL},
      {"out, one byte over", kVpuDmaDeviceToHost, 0, 4097, EINVAL},
      {"out, before the buffer", kVpuDmaDeviceToHost, static_cast<uint64_t>(-4096), 16, EINVAL},
      {"size 0", kVpuDmaDeviceToHost, 0, 0, 0},
      {"direction 3", 3, 0, 16, EINVAL},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(transfer(row.direction, buf.dev_addr + row.offset, row.size), row.error);
  }
  // The last of the 96 bytes copied by the tail row; it holds the 0x11 that the first row sent in.
  EXPECT_EQ(back[95], 0x11);
  // The two transfers that run over and the one before the buffer. The unknown direction is
  // refused as well but is not recorded as a violation.
  EXPECT_EQ(drv.TakeViolations().size(), 3u);

  // An address 0 in dev_addr falls back to phys_addr.
  vpu_dma_info_t by_phys{};
  by_phys.direction = kVpuDmaDeviceToHost;
  by_phys.size = 8;
  by_phys.src.phys_addr = buf.phys_addr;
  by_phys.dst.virt_addr = reinterpret_cast<uintptr_t>(back.data());
  EXPECT_EQ(Request(fd, kVdevNrDmaTransfer, &by_phys), 0);

  EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &buf), 0);
  OsSeam().close(fd);
}

TEST_F(VpuStandInTest, FencesGatePoll) {
  StandIn &drv = StartStandIn({Node(0, 0x6270)});
  int fd = OpenNode("/dev/vpu0");
  int dmabuf = drv.MakeDmaBuf(4096);
  struct pollfd p = {dmabuf, POLLOUT, 0};
  EXPECT_EQ(OsSeam().poll(&p, 1, 0), 1);
  EXPECT_EQ(p.revents, POLLOUT);

  vpudrv_fence_t fence{dmabuf, 0, {}};
  ASSERT_EQ(Request(fd, kVdevNrDmaFenceCreate, &fence), 0);
  ASSERT_EQ(Request(fd, kVdevNrDmaFenceCreate, &fence), 0);
  // Fences on a dma-buf are counted, not flagged: two creates need two signals before the buffer
  // is ready again.
  EXPECT_EQ(drv.PendingFences(dmabuf), 2);

  auto start = std::chrono::steady_clock::now();
  // A pending fence makes poll answer 0 without waiting out the 10 seconds, so tests of time-outs
  // stay quick; the clock check holds it to under a second.
  EXPECT_EQ(OsSeam().poll(&p, 1, 10000), 0); // the time-out, at once
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(p.revents, 0);

  ASSERT_EQ(Request(fd, kVdevNrDmaFenceSignal, &fence), 0);
  // One of the two fences is still pending after the first signal, so the buffer is not ready yet.
  EXPECT_EQ(OsSeam().poll(&p, 1, 0), 0);
  ASSERT_EQ(Request(fd, kVdevNrDmaFenceSignal, &fence), 0);
  ASSERT_EQ(Request(fd, kVdevNrDmaFenceSignal, &fence), 0); // nothing pending: no change
  EXPECT_EQ(drv.PendingFences(dmabuf), 0);
  // With no fence pending the buffer is ready for reading as well as for writing; the answer
  // repeats the events asked for.
  p.events = POLLIN;
  EXPECT_EQ(OsSeam().poll(&p, 1, 1000), 1);
  EXPECT_EQ(p.revents, POLLIN);
  EXPECT_TRUE(drv.TraceHas("fence buffer#1 1 -> 2 (created)"));

  // Injected answers: POLLERR, then EINTR.
  drv.InjectPollRevents(POLLERR);
  EXPECT_EQ(OsSeam().poll(&p, 1, 1000), 1);
  EXPECT_EQ(p.revents, POLLERR);
  // Fails the next poll and no more than that: the poll after the close below is answered
  // normally.
  drv.FailCall(Call::kPoll, 1, EINTR);
  errno = 0;
  EXPECT_EQ(OsSeam().poll(&p, 1, 1000), -1);
  EXPECT_EQ(errno, EINTR);

  // A closed descriptor is libc's: POLLNVAL.
  EXPECT_EQ(OsSeam().close(dmabuf), 0);
  EXPECT_EQ(OsSeam().poll(&p, 1, 1000), 1);
  EXPECT_EQ(p.revents, POLLNVAL);
  OsSeam().close(fd);
}

// The trace is bounded to its latest lines, and off it keeps nothing while
// the calls still answer and violations are still recorded.
TEST_F(VpuStandInTest, TraceKeepsTheLatestLinesOrNothing) {
  StandIn &drv = StartStandIn({Node(0, 0x6270)});
  int dmabuf = drv.MakeDmaBuf(4096);
  struct pollfd p = {dmabuf, POLLOUT, 0};
  // Each call writes its time-out into the trace, so the different values serve as marks that tell
  // the lines apart.
  const auto poll_with_timeout = [&](int timeout) { EXPECT_EQ(OsSeam().poll(&p, 1, timeout), 1); };

  // Keeps two lines. After the time-outs 11, 12 and 13 the line for 11 has been pushed out, and
  // the order from older to newer stays.
  drv.SetTracing(true, 2);
  for (int timeout : {11, 12, 13})
    poll_with_timeout(timeout);
  std::vector<std::string> trace = drv.Trace();
  ASSERT_EQ(trace.size(), 2u) << drv.TraceText();
  EXPECT_NE(trace[0].find("timeout 12 ="), std::string::npos) << trace[0];
  EXPECT_NE(trace[1].find("timeout 13 ="), std::string::npos) << trace[1];

  drv.SetTracing(false);
  // Removes the lines from before, so the check for an empty trace covers just the calls made with
  // tracing off.
  drv.ClearTrace();
  poll_with_timeout(14);
  int fd = OpenNode("/dev/vpu0");
  vpu_dma_info_t outside{};
  outside.direction = kVpuDmaDeviceToHost;
  outside.size = 8;
  // No buffer has been allocated, so this address is outside any of them. The host side points to
  // real memory, which leaves the device range as the cause of EINVAL.
  outside.src.dev_addr = 0x10;
  uint64_t sink = 0;
  outside.dst.virt_addr = reinterpret_cast<uintptr_t>(&sink);
  EXPECT_EQ(Request(fd, kVdevNrDmaTransfer, &outside), EINVAL);
  EXPECT_TRUE(drv.Trace().empty()) << drv.TraceText();
  EXPECT_EQ(drv.TakeViolations().size(), 1u);
  EXPECT_EQ(drv.RequestCount(kVdevNrDmaTransfer), 1u);

  drv.SetTracing(true);
  poll_with_timeout(15);
  EXPECT_TRUE(drv.TraceHas("timeout 15 ="));
  OsSeam().close(fd);
  OsSeam().close(dmabuf);
}

TEST_F(VpuStandInTest, SyncProgramsReadBackIntoTheResult) {
  StandIn &drv = StartStandIn({Node(0, 0x5170)});
  // The hook runs when the program writes a register and may write others, as hardware does: 41
  // written to 0x100 puts 42 into 0x108, where the next record reads it.
  drv.Executor(0).SetWriteHook([](uint32_t reg, uint32_t value, mivo_test::RegisterFile &regs) {
    if (reg == 0x100)
      regs.Write(0x108, value + 1);
  });
  int fd = OpenNode("/dev/vpu0");
  std::vector<uint32_t> program = Program({Write(0x100, 41), Read(0x108), Read(0x100)});
  // The result is laid out by register number: the value of register 0x108 goes to byte 0x108.
  // 0x110 bytes therefore hold the registers up to 0x10c.
  std::vector<uint8_t> result(0x110, 0xEE);
  vpudrv_sync_cmd_t cmd{};
  cmd.cmd = reinterpret_cast<uintptr_t>(program.data());
  // The two sizes have different units: cmd_size counts 32-bit words, result_size counts bytes.
  cmd.cmd_size = static_cast<uint32_t>(program.size());
  cmd.result = reinterpret_cast<uintptr_t>(result.data());
  cmd.result_size = static_cast<uint32_t>(result.size());
  cmd.cmd_type = 6;
  ASSERT_EQ(Request(fd, kVdevNrExecuteSyncCmd, &cmd), 0);
  uint32_t word = 0;
  std::memcpy(&word, &result[0x108], 4);
  EXPECT_EQ(word, 42u);
  std::memcpy(&word, &result[0x100], 4);
  EXPECT_EQ(word, 41u);
  EXPECT_EQ(result[0], 0xEE); // unread words keep their bytes
  EXPECT_TRUE(drv.TraceHas("vpu0 program W 0x100 = 0x29"));

  struct Row {
    const char *what;
    std::vector<uint32_t> program;
    uint32_t result_size;
    int error;
  } rows[] = {
      {"read past the result", Program({Read(0x110)}), 0x110, EINVAL},
      {"half a record", {kRegisterWriteTag, 0x100}, 0x110, EINVAL},
      {"unknown tag", {0x12345678, 0, 0, 0}, 0x110, EINVAL},
      {"no result buffer", Program({Read(0)}), 0, EINVAL},
      {"empty program", {}, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    vpudrv_sync_cmd_t bad{};
    bad.cmd = reinterpret_cast<uintptr_t>(row.program.data());
    bad.cmd_size = static_cast<uint32_t>(row.program.size());
    bad.result = row.result_size ? reinterpret_cast<uintptr_t>(result.data()) : 0;
    bad.result_size = row.result_size;
    EXPECT_EQ(Request(fd, kVdevNrExecuteSyncCmd, &bad), row.error);
  }
  // The four refused programs; the empty one adds none.
  EXPECT_EQ(drv.TakeViolations().size(), 4u);

  // Caller memory that is not there answers EFAULT, as from the kernel.
  void *hole = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(hole, MAP_FAILED);
  const uint64_t unmapped = reinterpret_cast<uintptr_t>(hole);
  struct FaultRow {
    const char *what;
    uint64_t cmd;
    uint32_t cmd_size;
    uint64_t result;
    uint32_t result_size;
    int error;
  } fault_rows[] = {
      {"null program", 0, 4, 0, 0, EFAULT},
      {"unmapped program", unmapped, 4, 0, 0, EFAULT},
      {"unmapped result", cmd.cmd, 4, unmapped, 0x110, EFAULT},
      {"program too long", cmd.cmd, (1u << 20) + 1, 0, 0, EINVAL},
      {"result too large", cmd.cmd, 4, cmd.result, (16u << 20) + 4, EINVAL},
  };
  for (const FaultRow &row : fault_rows) {
    SCOPED_TRACE(row.what);
    vpudrv_sync_cmd_t bad{};
    bad.cmd = row.cmd;
    bad.cmd_size = row.cmd_size;
    bad.result = row.result;
    bad.result_size = row.result_size;
    EXPECT_EQ(Request(fd, kVdevNrExecuteSyncCmd, &bad), row.error);
  }
  // A valid device buffer, so that in the transfers below the host address is the one thing wrong.
  vpudrv_buffer_t buf = NewRecord(4096, 1);
  ASSERT_EQ(Request(fd, kVdevNrAllocDmaBuffer, &buf), 0);
  vpu_dma_info_t out{};
  out.direction = kVpuDmaDeviceToHost;
  out.size = 16;
  out.src.dev_addr = buf.dev_addr;
  out.dst.virt_addr = unmapped;
  EXPECT_EQ(Request(fd, kVdevNrDmaTransfer, &out), EFAULT);
  vpu_dma_info_t in{};
  in.direction = kVpuDmaHostToDevice;
  in.size = 16;
  in.src.virt_addr = unmapped;
  in.dst.dev_addr = buf.dev_addr;
  EXPECT_EQ(Request(fd, kVdevNrDmaTransfer, &in), EFAULT);
  // A null host address is answered like an unmapped one, in the same way as the null program
  // above.
  in.src.virt_addr = 0;
  EXPECT_EQ(Request(fd, kVdevNrDmaTransfer, &in), EFAULT);
  EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &buf), 0);
  munmap(hole, 4096);
  OsSeam().close(fd);
}

// Sets up one node, two dma-bufs to hang fences on and a short program, so that a test needs
// little more than a command and a completion mode.
class AsyncTest : public VpuStandInTest {
protected:
  void SetUp() override {
    VpuStandInTest::SetUp();
    // The base has to be set up first, and standin() may be used only after this call has started
    // the driver.
    StartStandIn({Node(0, 0x6270)});
    fd_ = OpenNode("/dev/vpu0");
    a_ = standin().MakeDmaBuf(4096);
    b_ = standin().MakeDmaBuf(4096);
    // The write to 0x100 is the mark the tests look for: the register reads 0 until the program
    // has run and 1 afterwards.
    program_ = Program({Write(0x100, 1), Write(0x38, 1)});
  }
  void TearDown() override {
    OsSeam().close(a_);
    OsSeam().close(b_);
    OsSeam().close(fd_);
    VpuStandInTest::TearDown();
  }

  // Builds a command around program_ and up to four fence entries. The command holds the address
  // of program_, a member of the fixture, so it stays valid while a command waits in the queue.
  vpudrv_async_cmd_t Command(std::vector<vpudrv_fence_entry_t> entries, int extra_fd = -1) {
    vpudrv_async_cmd_t cmd{};
    cmd.cmd = reinterpret_cast<uintptr_t>(program_.data());
    cmd.cmd_size = static_cast<uint32_t>(program_.size());
    for (size_t i = 0; i < entries.size() && i < 4; ++i)
      cmd.fences[i] = entries[i];
    // An entry of kind 0 ends a list that is not full: with two entries it goes into fences[2].
    // With four there is no slot left and the driver stops at the end of the array.
    if (entries.size() < 4)
      cmd.fences[entries.size()] = {0, -1, -1, 0};
    // The command starts out zeroed, and 0 would name a real descriptor, so "no second program"
    // has to be set as -1.
    cmd.cmd2_fd = -1;
    cmd.extra_fd = extra_fd;
    return cmd;
  }

  int fd_ = -1;
  int a_ = -1;
  int b_ = -1;
  std::vector<uint32_t> program_;
};

// No completion mode is set here, so the command finishes within the request. The trace still
// shows the fence going up and down again, in that order.
TEST_F(AsyncTest, ImmediateCompletionRunsAndReleasesTheFences) {
  vpudrv_async_cmd_t cmd = Command({{1, 0, a_, 0}, {2, -1, b_, 0}});
  ASSERT_EQ(Request(fd_, kVdevNrSendAsyncCmd, &cmd), 0);
  EXPECT_EQ(standin().PendingFences(a_), 0);
  // Shows that the program ran, and that its fences were not merely released.
  EXPECT_EQ(standin().Executor(0).registers().Read(0x100), 1u);
  EXPECT_TRUE(standin().TraceHas("fence buffer#1 0 -> 1 (command queued)"));
  EXPECT_TRUE(standin().TraceHas("fence buffer#1 1 -> 0 (command done)"));
}

// The modes differ in what poll does with a waiting command: kOnWait completes it during the poll,
// while the other two leave it queued until CompletePending is called.
TEST_F(AsyncTest, CompletionModes) {
  struct Row {
    const char *what;
    Completion mode;
    int poll_result; // poll with a time-out of 10 s
    size_t queued_after_poll;
  } rows[] = {
      {"manual", Completion::kManual, 0, 1},
      {"never", Completion::kNever, 0, 1},
      {"on wait", Completion::kOnWait, 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    standin().SetCompletion(row.mode);
    vpudrv_async_cmd_t cmd = Command({{1, 0, a_, 0}}, b_);
    ASSERT_EQ(Request(fd_, kVdevNrSendAsyncCmd, &cmd), 0);
    EXPECT_EQ(standin().PendingFences(a_), 1);
    EXPECT_EQ(standin().PendingFences(b_), 1);                    // extra_fd is held too
    EXPECT_EQ(standin().Executor(0).registers().Read(0x100), 0u); // not run yet
    struct pollfd p = {a_, POLLOUT, 0};
    // Has to come before the node is polled, since this is the wait that completes the command in
    // the kOnWait row.
    EXPECT_EQ(OsSeam().poll(&p, 1, 10000), row.poll_result);
    struct pollfd node = {fd_, POLLOUT, 0};
    // The node itself can be polled too: it is ready for writing when no command is queued.
    EXPECT_EQ(OsSeam().poll(&node, 1, 0), row.queued_after_poll ? 0 : 1);
    EXPECT_EQ(standin().QueuedCommands(), row.queued_after_poll);
    // Returns how many commands it completed: 0 where the poll already did the work, 1 otherwise,
    // for kNever as well.
    EXPECT_EQ(standin().CompletePending(), row.queued_after_poll);
    EXPECT_EQ(standin().PendingFences(a_), 0);
    EXPECT_EQ(standin().Executor(0).registers().Read(0x100), 1u);
    // The registers outlast the command, so the mark is reset for the next row's "not run yet"
    // check.
    standin().Executor(0).registers().Write(0x100, 0);
  }
}

TEST_F(AsyncTest, SkippedFenceTrackSignalsTheCreatedFence) {
  vpudrv_fence_t fence{a_, 0, {}};
  ASSERT_EQ(Request(fd_, kVdevNrDmaFenceCreate, &fence), 0);
  standin().SetCompletion(Completion::kManual);
  // The last value in the entry is skip_fence_track. The command then adds no fence of its own,
  // and its completion signals the one created above.
  vpudrv_async_cmd_t cmd = Command({{1, 0, a_, 1}});
  ASSERT_EQ(Request(fd_, kVdevNrSendAsyncCmd, &cmd), 0);
  EXPECT_EQ(standin().PendingFences(a_), 1); // no second fence
  EXPECT_EQ(standin().CompletePending(), 1u);
  EXPECT_EQ(standin().PendingFences(a_), 0);
}

TEST_F(AsyncTest, FourEntriesWithoutTerminator) {
  int c = standin().MakeDmaBuf(64);
  int d = standin().MakeDmaBuf(64);
  int e = standin().MakeDmaBuf(64);
  standin().SetCompletion(Completion::kManual);
  vpudrv_async_cmd_t cmd = Command({{1, 0, a_, 0}, {1, 1, b_, 0}, {1, 2, c, 0}, {1, 3, d, 0}});
  ASSERT_EQ(Request(fd_, kVdevNrSendAsyncCmd, &cmd), 0);
  EXPECT_EQ(standin().PendingFences(d), 1);
  // The buffer e is in no entry; it shows that the driver does not go on past the fourth one.
  EXPECT_EQ(standin().PendingFences(e), 0);
  // Run before the descriptors are closed, so that no queued command is left holding fences on
  // them.
  standin().CompletePending();
  for (int fd : {c, d, e})
    OsSeam().close(fd);
}

TEST_F(AsyncTest, SecondProgramReadsBackIntoItsDmaBuf) {
  std::vector<uint32_t> second = Program({Write(0x40, 7), Read(0x40)});
  // The buffer is both the program's source and its result. The two records take 8 words, or 32
  // bytes, so the value read from register 0x40 lands at byte 0x40, behind the program.
  int cmd2 = standin().MakeDmaBuf(0x100);
  ASSERT_TRUE(standin().WriteDmaBuf(cmd2, 0, second.data(), second.size() * 4));
  vpudrv_async_cmd_t cmd = Command({});
  cmd.cmd2_fd = cmd2;
  // Counted in words, like cmd_size, while WriteDmaBuf above takes bytes.
  cmd.cmd2_size = static_cast<uint32_t>(second.size());
  ASSERT_EQ(Request(fd_, kVdevNrSendAsyncCmd, &cmd), 0);
  uint32_t word = 0;
  ASSERT_TRUE(standin().ReadDmaBuf(cmd2, 0x40, &word, 4));
  EXPECT_EQ(word, 7u);
  EXPECT_TRUE(standin().TraceHas("vpu0 program2 R 0x40"));
  OsSeam().close(cmd2);
}

TEST_F(AsyncTest, RefusedCommandsHoldNothing) {
  int small = standin().MakeDmaBuf(16);
  std::vector<uint32_t> reads = Program({Read(0x100)});
  struct Row {
    const char *what;
    // Commands that fail on their program rather than on a fence are built plain here and changed
    // one by one below the table.
    vpudrv_async_cmd_t cmd;
    int error;
    bool violation;
  } rows[] = {
      {"unknown fence fd", Command({{1, 0, a_, 0}, {1, 1, 999, 0}}), EBADF, false},
      {"unknown extra fd", Command({{1, 0, a_, 0}}, 999), EBADF, false},
      {"second program past its buffer", Command({}), EINVAL, true},
      {"reads without a result", Command({}), EINVAL, true},
      {"half a record", Command({}), EINVAL, true},
  };
  rows[2].cmd.cmd2_fd = small;
  // 8 words are 32 bytes, twice what the buffer holds.
  rows[2].cmd.cmd2_size = 8;
  // An asynchronous command has no result buffer for its first program, so a read record there has
  // nowhere to go.
  rows[3].cmd.cmd = reinterpret_cast<uintptr_t>(reads.data());
  rows[3].cmd.cmd_size = 4;
  // The program is a valid one, cut off after three of the four words of its first record.
  rows[4].cmd.cmd_size = 3;
  for (Row &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Request(fd_, kVdevNrSendAsyncCmd, &row.cmd), row.error);
    EXPECT_EQ(standin().PendingFences(a_), 0);
    // Taking the violations also empties the list, so each row is checked for its own.
    EXPECT_EQ(standin().TakeViolations().size(), row.violation ? 1u : 0u);
  }
  OsSeam().close(small);
}

TEST_F(VpuStandInTest, FaultInjection) {
  StandIn &drv = StartStandIn({Node(0, 0x5170), Node(1, 0x5170)});
  int fd0 = OpenNode("/dev/vpu0");
  int fd1 = OpenNode("/dev/vpu1");
  vpudrv_workload_t load{};

  // Counts matching requests on all nodes: the first, on vpu0, passes and the second, on vpu1,
  // gets EIO.
  drv.FailRequest(kVdevNrGetWorkload, 2, EIO);
  EXPECT_EQ(Request(fd0, kVdevNrGetWorkload, &load), 0);
  EXPECT_EQ(Request(fd1, kVdevNrGetWorkload, &load), EIO);
  EXPECT_EQ(Request(fd0, kVdevNrGetWorkload, &load), 0); // fires once

  // With a node given, requests on other nodes are not counted, so the one on vpu0 passes without
  // using up the fault.
  drv.FailRequest(kVdevNrGetWorkload, 1, ENODEV, 1); // only on vpu1
  EXPECT_EQ(Request(fd0, kVdevNrGetWorkload, &load), 0);
  EXPECT_EQ(Request(fd1, kVdevNrGetWorkload, &load), ENODEV);
  EXPECT_TRUE(drv.TraceHas("vpu1 GET_WORKLOAD (injected)"));

  vpudrv_buffer_t buf = NewRecord(4096, 1);
  ASSERT_EQ(Request(fd0, kVdevNrAllocDmaBuffer, &buf), 0);
  // Without further arguments the next call fails, with EIO; the same mapping succeeds right
  // after.
  drv.FailCall(Call::kMmap);
  errno = 0;
  EXPECT_EQ(
      OsSeam().mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd0, static_cast<off_t>(buf.phys_addr)),
      MAP_FAILED);
  EXPECT_EQ(errno, EIO);
  void *map =
      OsSeam().mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd0, static_cast<off_t>(buf.phys_addr));
  EXPECT_NE(map, MAP_FAILED);
  OsSeam().munmap(map, 4096);
  EXPECT_EQ(Request(fd0, kVdevNrFreeDmaBuffer, &buf), 0);

  drv.FailCall(Call::kOpen);
  EXPECT_EQ(OpenNode("/dev/vpu0"), -1);

  std::vector<RequestRecord> requests = drv.Requests();
  ASSERT_FALSE(requests.empty());
  // Entry 1 is the second request, the GET_WORKLOAD on vpu1 that was made to fail. Injected
  // failures are recorded with their errno like any other answer.
  EXPECT_EQ(requests[1].node, 1);
  EXPECT_EQ(requests[1].error, EIO);
  OsSeam().close(fd0);
  OsSeam().close(fd1);
}

TEST_F(VpuStandInTest, ReportListsWhatIsStillLive) {
  StandIn &drv = StartStandIn({Node(0, 0x5170)});
  int fd = OpenNode("/dev/vpu0");
  vpudrv_buffer_t alloc = NewRecord(4096, 1);
  vpudrv_buffer_t exp = NewRecord(4096, 1);
  ASSERT_EQ(Request(fd, kVdevNrAllocDmaBuffer, &alloc), 0);
  ASSERT_EQ(Request(fd, kVdevNrExportDmaBuffer, &exp), 0);
  vpudrv_buffer_t imp = NewRecord(0, 0);
  imp.dma_fd = exp.dma_fd;
  ASSERT_EQ(Request(fd, kVdevNrImportDmaBuffer, &imp), 0);
  vpudrv_inst_info_t inst{};
  ASSERT_EQ(Request(fd, kVdevNrOpenInstanceId, &inst), 0);
  // Mapped on the dma-buf's own descriptor, where offset 0 is the start of the buffer; on the node
  // the offset would be its address.
  void *map = OsSeam().mmap(nullptr, 4096, PROT_READ, MAP_SHARED, exp.dma_fd, 0);
  ASSERT_NE(map, MAP_FAILED);
  DIR *dir = OsSeam().opendir("/dev");

  LiveReport report = drv.Report();
  // The allocation and the export. The import is a second use of the export's memory and has a
  // list of its own.
  EXPECT_EQ(report.buffers.size(), 2u);
  EXPECT_EQ(report.imports.size(), 1u);
  EXPECT_EQ(report.mappings.size(), 1u);
  EXPECT_EQ(report.instances, std::vector<std::string>{"vpu0 instance 0"});
  EXPECT_EQ(report.descriptors.size(), 3u); // node, dma-buf, listing
  // Buffers are numbered in the order they were created: the allocation is 1 and the export 2, the
  // one imported here.
  EXPECT_NE(report.ToString().find("import#1 of buffer#2 on vpu0"), std::string::npos);

  OsSeam().closedir(dir);
  OsSeam().munmap(map, 4096);
  EXPECT_EQ(Request(fd, kVdevNrCloseInstanceId, &inst), 0);
  // The import and the export share one address, and a destroy takes the import first, so the two
  // requests below end both.
  EXPECT_EQ(Request(fd, kVdevNrDmabufDestroy, &imp), 0);
  EXPECT_EQ(Request(fd, kVdevNrDmabufDestroy, &exp), 0);
  EXPECT_EQ(OsSeam().close(exp.dma_fd), 0);
  EXPECT_EQ(Request(fd, kVdevNrFreeDmaBuffer, &alloc), 0);
  EXPECT_EQ(OsSeam().close(fd), 0);
  EXPECT_TRUE(drv.Report().empty()) << drv.Report().ToString();
}

TEST(StandInDescriptorsTest, ChangesAreNamed) {
  std::map<int, std::string> before = {{0, "/dev/pts/0"}, {3, "/memfd:a"}};
  std::map<int, std::string> after = {{0, "/dev/pts/0"},
                                      {4, "/memfd:vpu-standin-node (deleted)"},
                                      {5, "socket:[1]"},
                                      {6, "/tmp/test.host.user.log.ERROR.2026"}};
  // Opened descriptors come first, then closed ones. The socket and the log file are left out,
  // since libraries in the test process may open such files themselves.
  EXPECT_EQ(DescriptorChanges(before, after),
            "opened fd 4 -> /memfd:vpu-standin-node (deleted)\nclosed fd 3 -> /memfd:a\n");
  EXPECT_EQ(DescriptorChanges(before, before), "");
}

// Uses no fixture, because the driver has to end inside the test for its effect on the process's
// descriptors to be seen.
TEST(StandInLifetimeTest, EndingTheDriverClosesWhatItHeld) {
  std::map<int, std::string> before = OpenDescriptors();
  {
    StandIn drv({Node(0, 0x5170)});
    InstallOsSeam(&drv.SeamTable());
    int fd = OpenNode("/dev/vpu0");
    vpudrv_buffer_t exp = NewRecord(4096, 1);
    ASSERT_EQ(Request(fd, kVdevNrExportDmaBuffer, &exp), 0);
    // Neither the mapping nor the two descriptors are released here; that is left to the driver's
    // end.
    EXPECT_NE(OsSeam().mmap(nullptr, 4096, PROT_READ, MAP_SHARED, exp.dma_fd, 0), MAP_FAILED);
    // The installed table belongs to drv, so libc has to be back in place before the scope ends
    // and drv is gone.
    InstallOsSeam(nullptr);
    EXPECT_FALSE(drv.Report().empty());
  }
  // The descriptors from before and after are the same, so the driver's end closed both the node's
  // and the export's.
  EXPECT_EQ(DescriptorChanges(before, OpenDescriptors()), "");
}

} // namespace
} // namespace vpu_standin
