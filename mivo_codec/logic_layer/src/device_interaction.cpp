/*
 * Drives one kernel VPU node: requests are packed into a driver record, sent by ioctl on m_fd, and
 * reported as a bool. VpuDeviceInit has to come first, because it opens the descriptor and stores
 * the chip information that later picks memory domains and decides which shared buffers get
 * mapped. Buffers are obtained by allocation, export or import, and all of them end in
 * ReleaseBuffer, which unmaps, tells the driver and clears the record. Imports are also kept in a
 * list under m_mutex, so that VpuDeviceDeinit can release those still open before it closes the
 * node.
 */
#include "device_interaction.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "buffer_manager.h"
#include "logger/logger.h"
#include "os_seam.h"

namespace vpu_device_rules {

// The limits are inclusive once read as whole numbers: with a small BAR, 200 invisible and 50
// visible pass, while 199 and 50 fail.
bool MemoryIsEnough(const vpudrv_meminfo_t &meminfo) {
  if (meminfo.is_smallbar == 0)
    return meminfo.visiblemem_free > 249;
  return meminfo.invisiblemem_free > 199 && meminfo.visiblemem_free > 49;
}

// With bit 0 of chip_flags clear, the attribute is not looked at and the buffer is visible. With
// it set, the listed codes and the range 27 to 32 stay visible and the rest go to device memory:
// 26 gives device, 27 gives visible.
uint32_t DomainForAttribute(uint32_t chip_flags, MemAttribute attr) {
  if ((chip_flags & 1u) == 0)
    return kVpuDomainVisible;
  switch (attr) {
  case 5:
  case 19:
  case 20:
  case 24:
    return kVpuDomainVisible;
  default:
    return attr >= 27 && attr <= 32 ? kVpuDomainVisible : kVpuDomainDevice;
  }
}

// The fence list ends at an entry whose index and dma_fd are -1, unless it fills the array. With
// two fences, entries 0 and 1 are copied, entry 2 is the terminator and later ones stay zero. A
// full array has no terminator, so its reader must also stop at kVpuAsyncFenceEntries.
bool BuildAsyncCmd(const VpuAsyncCmdMsg &msg, vpudrv_async_cmd_t *record) {
  if (msg.fence_count != 0 && msg.fences == nullptr)
    return false;
  // SendAsyncCmd passes an uninitialised record, so this keeps stray stack bytes out of what the
  // driver receives.
  std::memset(record, 0, sizeof(*record));
  record->cmd = reinterpret_cast<uintptr_t>(msg.cmd);
  record->cmd_size = msg.cmd_size;
  const uint32_t copied = std::min(msg.fence_count, kVpuAsyncFenceEntries);
  for (uint32_t i = 0; i < copied; ++i)
    record->fences[i] = msg.fences[i];
  if (copied < kVpuAsyncFenceEntries) {
    record->fences[copied].kind = 0;
    record->fences[copied].index = -1;
    record->fences[copied].dma_fd = -1;
  }
  record->cmd2_size = msg.cmd2_size;
  record->cmd2_fd = msg.cmd2_fd;
  record->cmd_type = msg.cmd_type;
  record->extra_fd = msg.extra_fd;
  return true;
}

} // namespace vpu_device_rules

VpuDeviceInteraction::VpuDeviceInteraction(std::string node_path)
    : m_node_path(std::move(node_path)) {}

VpuDeviceInteraction::~VpuDeviceInteraction() { VpuDeviceDeinit(); }

bool VpuDeviceInteraction::VpuDeviceInit() {
  // A repeated init starts afresh: the old imports are released and the old descriptor is closed
  // before m_fd is overwritten.
  if (m_fd >= 0)
    VpuDeviceDeinit();
  m_fd = OsSeam().open(m_node_path.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (m_fd < 0) {
    LOGIC_LOG(kLogError, "open %s failed\n", m_node_path.c_str());
    return false;
  }
  vpudrv_chip_info_t chip_info{};
  if (OsSeam().ioctl(m_fd, VDEV_IOCTL_GET_CHIP_INFO, &chip_info) < 0) {
    LOGIC_LOG(kLogError, "fail VDEV_IOCTL_GET_CHIP_INFO\n");
    return false;
  }
  // Stored before the memory check, so the chip information can be read even when init then fails
  // for lack of memory.
  m_chip_info = chip_info;
  vpudrv_meminfo_t meminfo{};
  if (OsSeam().ioctl(m_fd, VDEV_IOCTL_GET_MEMINFO, &meminfo) < 0) {
    LOGIC_LOG(kLogError, "fail VDEV_IOCTL_GET_MEMINFO\n");
    return false;
  }
  LOGIC_LOG(kLogDebug, "meminfo: invisiblemem_free: %luM, visiblemem_free: %luM\n",
            static_cast<unsigned long>(meminfo.invisiblemem_free),
            static_cast<unsigned long>(meminfo.visiblemem_free));
  if (!vpu_device_rules::MemoryIsEnough(meminfo)) {
    LOGIC_LOG(kLogError,
              "fail: memory is not enough, is_smallbar:%d, invisiblemem_free: %luM, "
              "visiblemem_free: %luM\n",
              meminfo.is_smallbar, static_cast<unsigned long>(meminfo.invisiblemem_free),
              static_cast<unsigned long>(meminfo.visiblemem_free));
    return false;
  }
  return true;
}

// Imports go first because ReleaseBuffer needs m_fd still open. It takes no lock itself, so
// calling it with m_mutex held does not deadlock.
void VpuDeviceInteraction::VpuDeviceDeinit() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (vpudrv_buffer_t &entry : m_import_list)
    ReleaseBuffer(entry, VDEV_IOCTL_DMABUF_DESTROY);
  m_import_list.clear();
  // The exchange hands the descriptor to one caller only; a second call, such as the destructor's
  // after an explicit deinit, sees -1 and closes nothing.
  const int fd = m_fd.exchange(-1);
  if (fd >= 0)
    OsSeam().close(fd);
}

unsigned VpuDeviceInteraction::GetProductId() { return m_chip_info.product_id; }

int VpuDeviceInteraction::GetVpuFd() { return m_fd; }

vpudrv_chip_info_t VpuDeviceInteraction::GetChipInfo() { return m_chip_info; }

size_t VpuDeviceInteraction::ImportCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_import_list.size();
}

bool VpuDeviceInteraction::OpenInstanceId(int &inst_idx) {
  vpudrv_inst_info_t info{};
  if (OsSeam().ioctl(m_fd, VDEV_IOCTL_OPEN_INSTANCE_ID, &info) < 0) {
    inst_idx = -1;
    LOGIC_LOG(kLogError, "fail to deliver open instance num inst_idx=%d\n", inst_idx);
    return false;
  }
  inst_idx = info.inst_idx;
  LOGIC_LOG(kLogDebug, "open inst_index:%d\n", inst_idx);
  return true;
}

bool VpuDeviceInteraction::CloseInstanceId(int &inst_idx) {
  vpudrv_inst_info_t info{};
  info.inst_idx = inst_idx;
  const int closed = inst_idx;
  // The caller's index is dropped before the request, so it reads -1 even when the driver refuses;
  // the copy in closed serves the log.
  inst_idx = -1;
  if (OsSeam().ioctl(m_fd, VDEV_IOCTL_CLOSE_INSTANCE_ID, &info) < 0) {
    LOGIC_LOG(kLogError, "fail to deliver close instance num inst_idx=%d\n", closed);
    return false;
  }
  LOGIC_LOG(kLogDebug, "close inst_index success\n");
  return true;
}

// The physical address serves as the mmap offset, which is how the driver learns which buffer to
// map. On failure virt_addr becomes 0, the value that makes ReleaseBuffer skip munmap.
bool VpuDeviceInteraction::MapThroughNode(vpudrv_buffer_t &buf) {
  void *addr = OsSeam().mmap(nullptr, buf.size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd,
                             static_cast<off_t>(buf.phys_addr));
  if (addr == MAP_FAILED) {
    buf.virt_addr = 0;
    return false;
  }
  buf.virt_addr = reinterpret_cast<uintptr_t>(addr);
  return true;
}

bool VpuDeviceInteraction::AllocDmaBuffer(vpudrv_buffer_t &buf, MemAttribute attr) {
  if (m_fd < 0) {
    LOGIC_LOG(kLogError, "device not be opened\n");
    return false;
  }
  // The domain is an input of the allocation request, so it has to be set before the ioctl.
  buf.domain = vpu_device_rules::DomainForAttribute(m_chip_info.chip_flags, attr);
  if (OsSeam().ioctl(m_fd, VDEV_IOCTL_ALLOC_DMA_BUFFER, &buf) < 0) {
    LOGIC_LOG(kLogError, "fail to vdev_allocate_dma_memory size=%d, domain\uff1a%d\n", buf.size,
              buf.domain);
    return false;
  }
  // Memory outside the visible domain gets no CPU mapping, and the allocation still counts as a
  // success.
  if (buf.domain != kVpuDomainVisible)
    return true;
  if (!MapThroughNode(buf)) {
    LOGIC_LOG(kLogError, "fail to mmap size=%d, domain\uff1a%d\n", buf.size, buf.domain);
    // Gives the driver memory back; a successful free also zeroes buf, which is why the error is
    // logged first.
    FreeDmaBuffer(buf);
    return false;
  }
  return true;
}

bool VpuDeviceInteraction::FreeDmaBuffer(vpudrv_buffer_t &buf) {
  return ReleaseBuffer(buf, VDEV_IOCTL_FREE_DMA_BUFFER);
}

// Export or import: the driver fills the addresses; the buffer is mapped
// through the node unless it lies above the CPU-visible limit. Called with
// m_mutex held for imports, so a failed mapping releases the share directly.
bool VpuDeviceInteraction::SharedDmaBuffer(vpudrv_buffer_t &buf, unsigned long request) {
  if (m_fd < 0) {
    LOGIC_LOG(kLogError, "device not be opened\n");
    return false;
  }
  if (OsSeam().ioctl(m_fd, request, &buf) < 0) {
    LOGIC_LOG(kLogError, "cannot create vpu import buffer\n");
    return false;
  }
  // A buffer exactly at the limit is still mapped. Above it the call succeeds with virt_addr 0, so
  // callers must test virt_addr before touching the memory from the CPU.
  if (buf.phys_addr > m_chip_info.visible_limit) {
    buf.virt_addr = 0;
    return true;
  }
  if (!MapThroughNode(buf)) {
    LOGIC_LOG(kLogError, "importDmaBuffer MAP_FAILED\n");
    // Saved because a successful ReleaseBuffer zeroes the record, and 0 would look like a valid
    // descriptor.
    const int dma_fd = buf.dma_fd;
    ReleaseBuffer(buf, VDEV_IOCTL_DMABUF_DESTROY);
    // An export's descriptor is ours; an import's stays the caller's.
    if (request == VDEV_IOCTL_EXPORT_DMA_BUFFER && dma_fd >= 0)
      OsSeam().close(dma_fd);
    buf.dma_fd = request == VDEV_IOCTL_EXPORT_DMA_BUFFER ? -1 : dma_fd;
    return false;
  }
  return true;
}

bool VpuDeviceInteraction::ImportDmaBuffer(vpudrv_buffer_t &buf, unsigned size) {
  if (buf.dma_fd < 0)
    return false;
  // Held from the import to the list insertion, so a concurrent deinit sees the import either
  // recorded or not yet made.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!SharedDmaBuffer(buf, VDEV_IOCTL_IMPORT_DMA_BUFFER))
    return false;
  if (buf.size < size) {
    // The dma-buf is smaller than the caller needs: undo the import.
    LOGIC_LOG(kLogError, "import size %u is smaller than %u fd:%d\n", buf.size, size, buf.dma_fd);
    ReleaseBuffer(buf, VDEV_IOCTL_DMABUF_DESTROY);
    return false;
  }
  // The list holds a copy of the record. DestroyDmaBuffer finds it again by dev_addr, so the
  // caller must leave that field unchanged.
  m_import_list.push_front(buf);
  return true;
}

bool VpuDeviceInteraction::ExportDmaBuffer(vpudrv_buffer_t &buf) {
  if (buf.size == 0)
    return false;
  // Same rule as DomainForAttribute for cards with bit 0 clear; on other cards the domain the
  // caller put into buf is kept.
  if ((m_chip_info.chip_flags & 1u) == 0)
    buf.domain = kVpuDomainVisible;
  return SharedDmaBuffer(buf, VDEV_IOCTL_EXPORT_DMA_BUFFER);
}

// The list entry is removed before the release, so that deinit does not release the same share
// again. Exports are never listed; for them the search finds nothing and only the release runs.
bool VpuDeviceInteraction::DestroyDmaBuffer(vpudrv_buffer_t &buf) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = std::find_if(m_import_list.begin(), m_import_list.end(),
                            [&](const vpudrv_buffer_t &e) { return e.dev_addr == buf.dev_addr; });
  if (found != m_import_list.end())
    m_import_list.erase(found);
  return ReleaseBuffer(buf, VDEV_IOCTL_DMABUF_DESTROY);
}

// Unmaps, then sends request, then clears the record. After success size is 0, so releasing the
// same record twice is refused by the size check. After a driver failure the other fields remain,
// and a retry skips the unmapping because virt_addr is already 0.
bool VpuDeviceInteraction::ReleaseBuffer(vpudrv_buffer_t &buf, unsigned long request) {
  if (m_fd < 0) {
    LOGIC_LOG(kLogError, "device not be opened\n");
    return false;
  }
  if (buf.size == 0) {
    LOGIC_LOG(kLogError, "invalid buffer to free address = 0x%llx\n",
              static_cast<unsigned long long>(buf.phys_addr));
    return false;
  }
  if (buf.virt_addr != 0) {
    if (OsSeam().munmap(reinterpret_cast<void *>(static_cast<uintptr_t>(buf.virt_addr)),
                        buf.size) != 0)
      LOGIC_LOG(kLogError, "fail to vdev_free_dma_memory virtial address = 0x%llx\n",
                static_cast<unsigned long long>(buf.virt_addr));
    // The mapping is gone whatever the driver answers below.
    buf.virt_addr = 0;
  }
  if (OsSeam().ioctl(m_fd, request, &buf) < 0) {
    LOGIC_LOG(kLogError, "DMABUF_DESTROY failed buf fd:%d\n", buf.dma_fd);
    return false;
  }
  std::memset(&buf, 0, sizeof(buf));
  return true;
}

bool VpuDeviceInteraction::DmaTransferData(vpu_dma_info_t const &info) {
  // The ioctl takes a writable record, so the caller's const one is copied.
  vpu_dma_info_t record = info;
  if (OsSeam().ioctl(m_fd, VDEV_IOCTL_DMA_TRANSFER, &record) < 0) {
    LOGIC_LOG(kLogError, "VDEV_IOCTL_DMA_TRANSFER failed\n");
    return false;
  }
  return true;
}

// Builds the driver's record from two resources and hands it to the overload above; both need a
// codec buffer.
bool VpuDeviceInteraction::DmaTransferData(std::shared_ptr<BufferResource> &src,
                                           std::shared_ptr<BufferResource> &dst, int direction) {
  if (!src || !dst || !src->HasCodecBuffer() || !dst->HasCodecBuffer()) {
    LOGIC_LOG(kLogError, "buffer is error\n");
    return false;
  }
  vpu_dma_info_t info{};
  info.src.phys_addr = src->GetBufferResourcePhyAddr();
  info.src.virt_addr = src->GetBufferResourceVirAddr();
  info.src.dev_addr = src->GetBufferResourceDevAddr();
  info.src.dma_fd = src->GetBufferFd();
  info.src.domain = src->GetBufferDomain();
  info.dst.phys_addr = dst->GetBufferResourcePhyAddr();
  info.dst.virt_addr = dst->GetBufferResourceVirAddr();
  info.dst.dev_addr = dst->GetBufferResourceDevAddr();
  info.dst.dma_fd = dst->GetBufferFd();
  info.dst.domain = dst->GetBufferDomain();
  // Never more than the destination holds.
  info.size = std::min(src->GetBufferSize(), dst->GetBufferSize());
  info.direction = static_cast<uint32_t>(direction);
  return DmaTransferData(info);
}

// The load report is advisory to the caller: a failure is logged and not returned.
void VpuDeviceInteraction::IncreaseInstanceLoad(unsigned width, unsigned height,
                                                unsigned frame_rate, unsigned codec) {
  vpudrv_load_info_t load{width, height, frame_rate, codec};
  if (OsSeam().ioctl(m_fd, VDEV_IOCTL_INCREASE_LOAD, &load) < 0)
    LOGIC_LOG(kLogError, "fail to VDEV_IOCTL_INCREASE_LOAD \n");
}

bool VpuDeviceInteraction::ExecuteSyncCmd(unsigned *cmd, unsigned cmd_size, unsigned char *result,
                                          unsigned result_size, int cmd_type, unsigned codec) {
  vpudrv_sync_cmd_t record{};
  // Pointers travel as integers in the record, so cmd and result must stay valid for the whole
  // ioctl.
  record.cmd = reinterpret_cast<uintptr_t>(cmd);
  record.result = reinterpret_cast<uintptr_t>(result);
  record.cmd_size = cmd_size;
  record.result_size = result_size;
  record.cmd_type = cmd_type;
  record.codec = codec;
  return OsSeam().ioctl(m_fd, VDEV_IOCTL_EXECUTE_SYNC_CMD, &record) >= 0;
}

bool VpuDeviceInteraction::FenceRequest(unsigned long request, int dma_fd, bool flag) {
  // Read once, so that the check, the log and the ioctl use the same value even if a deinit resets
  // m_fd meanwhile.
  const int fd = m_fd;
  if (fd < 0 || dma_fd < 0) {
    LOGIC_LOG(kLogError, "device not be opened or fd < 0 m_fd:%d fd:%d\n", fd, dma_fd);
    return false;
  }
  vpudrv_fence_t fence{};
  fence.dma_fd = dma_fd;
  fence.flag = flag ? 1 : 0;
  if (OsSeam().ioctl(fd, request, &fence) < 0) {
    LOGIC_LOG(kLogError, "dma buf sync error\n");
    return false;
  }
  return true;
}

// The outcome is dropped here; a failure shows only in the log written by FenceRequest.
void VpuDeviceInteraction::DmaFenceSignal(int dma_fd, bool flag) {
  FenceRequest(VDEV_IOCTL_DMA_FENCE_SIGNAL, dma_fd, flag);
}

bool VpuDeviceInteraction::DmaFenceCreate(int dma_fd, bool flag) {
  return FenceRequest(VDEV_IOCTL_DMA_FENCE_CREATE, dma_fd, flag);
}

bool VpuDeviceInteraction::SendAsyncCmd(VpuAsyncCmdMsg &msg) {
  vpudrv_async_cmd_t record;
  if (!vpu_device_rules::BuildAsyncCmd(msg, &record)) {
    LOGIC_LOG(kLogError, "fences is nullptr, fence_count:%u\n", msg.fence_count);
    return false;
  }
  return OsSeam().ioctl(m_fd, VDEV_IOCTL_SEND_ASYNC_CMD, &record) >= 0;
}

// The driver fills buf, but unlike AllocDmaBuffer no mapping is made here.
bool VpuDeviceInteraction::GetCommonMemory(vpudrv_buffer_t &buf) {
  if (m_fd < 0) {
    LOGIC_LOG(kLogError, "device not be opened\n");
    return false;
  }
  if (OsSeam().ioctl(m_fd, VDEV_IOCTL_GET_COMMON_MEMORY, &buf) < 0) {
    LOGIC_LOG(kLogError, "cannot create vpu import buffer\n");
    return false;
  }
  return true;
}

// Takes buf by value and wraps it with its index, so the caller's record is not changed by the
// driver.
bool VpuDeviceInteraction::ConfigSourceBuffer(vpudrv_buffer_t buf, int index) {
  vpudrv_src_buffer_t record{};
  record.index = index;
  record.buf = buf;
  if (OsSeam().ioctl(m_fd, VDEV_IOCTL_CONFIG_SOURCE_BUFFER, &record) < 0) {
    LOGIC_LOG(kLogError, "VDEV_IOCTL_CONFIG_SOURCE_BUFFER failed\n");
    return false;
  }
  return true;
}
