// One opened kernel VPU node: chip information, driver buffers and dma-bufs,
// fences, DMA, firmware instances and the submission of register programs.
// Shared by the device, its resource managers, device buffers and codecs.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "vpu_driver_abi.h"

class BufferResource;

// The codecs' purpose code of a buffer; decides its memory domain.
typedef uint32_t MemAttribute;

// The caller's description of an asynchronous command.
struct VpuAsyncCmdMsg {
  uint32_t *cmd;
  uint32_t cmd_size; // words
  uint8_t *result;   // not forwarded
  uint32_t result_size;
  vpudrv_fence_entry_t *fences;
  uint32_t fence_count; // at most four are forwarded
  uint32_t cmd_type;    // CMD_TYPE_E
  int32_t extra_fd;
  uint32_t cmd2_size; // words
  int32_t cmd2_fd;
  uint32_t reserved;
};

// Pure rules of the node, shared with the tests.
namespace vpu_device_rules {
// Whether a node with this free memory is usable: without a small BAR at
// least 250 MiB visible; with one at least 200 MiB invisible and 50 visible.
bool MemoryIsEnough(const vpudrv_meminfo_t &meminfo);
// The domain a buffer of attr gets on a card with these chip flags.
uint32_t DomainForAttribute(uint32_t chip_flags, MemAttribute attr);
// The wire record of msg; false for fences without a pointer. Entries past
// the terminator and the padding are zero.
bool BuildAsyncCmd(const VpuAsyncCmdMsg &msg, vpudrv_async_cmd_t *record);
} // namespace vpu_device_rules

class VpuDeviceInteraction {
public:
  // Records the path; the node is opened by VpuDeviceInit.
  explicit VpuDeviceInteraction(std::string node_path);
  virtual ~VpuDeviceInteraction();
  VpuDeviceInteraction(const VpuDeviceInteraction &) = delete;
  VpuDeviceInteraction &operator=(const VpuDeviceInteraction &) = delete;

  // Opens the node, reads its chip information and checks its free memory.
  // False when the node is unusable (it may stay open until Deinit).
  bool VpuDeviceInit();
  // Releases every recorded import and closes the node.
  void VpuDeviceDeinit();

  virtual unsigned GetProductId();
  virtual int GetVpuFd();
  virtual vpudrv_chip_info_t GetChipInfo();
  virtual bool OpenInstanceId(int &inst_idx);
  virtual bool CloseInstanceId(int &inst_idx);
  virtual bool AllocDmaBuffer(vpudrv_buffer_t &buf, MemAttribute attr);
  virtual bool FreeDmaBuffer(vpudrv_buffer_t &buf);
  virtual bool ImportDmaBuffer(vpudrv_buffer_t &buf, unsigned size);
  virtual bool ExportDmaBuffer(vpudrv_buffer_t &buf);
  virtual bool DestroyDmaBuffer(vpudrv_buffer_t &buf);
  virtual bool DmaTransferData(vpu_dma_info_t const &info);
  // Copies min(source size, destination size) bytes.
  virtual bool DmaTransferData(std::shared_ptr<BufferResource> &src,
                               std::shared_ptr<BufferResource> &dst, int direction);
  virtual void IncreaseInstanceLoad(unsigned width, unsigned height, unsigned frame_rate,
                                    unsigned codec);
  virtual bool ExecuteSyncCmd(unsigned *cmd, unsigned cmd_size, unsigned char *result,
                              unsigned result_size, int cmd_type, unsigned codec);
  virtual void DmaFenceSignal(int dma_fd, bool flag);
  virtual bool DmaFenceCreate(int dma_fd, bool flag);
  virtual bool SendAsyncCmd(VpuAsyncCmdMsg &msg);
  virtual bool GetCommonMemory(vpudrv_buffer_t &buf);
  virtual bool ConfigSourceBuffer(vpudrv_buffer_t buf, int index);

  const std::string &GetNodePath() const { return m_node_path; }
  // Number of imports recorded (for tests and diagnostics).
  size_t ImportCount();

private:
  bool SharedDmaBuffer(vpudrv_buffer_t &buf, unsigned long request);
  bool ReleaseBuffer(vpudrv_buffer_t &buf, unsigned long request);
  // Sends a fence request for dma_fd; false, logged, when it fails.
  bool FenceRequest(unsigned long request, int dma_fd, bool flag);
  // Maps buf through the node at phys_addr into virt_addr.
  bool MapThroughNode(vpudrv_buffer_t &buf);

  std::mutex m_mutex;
  std::list<vpudrv_buffer_t> m_import_list; // newest first
  std::string m_node_path;
  std::atomic<int> m_fd{-1};
  vpudrv_chip_info_t m_chip_info{};
};
