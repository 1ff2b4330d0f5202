// An in-process stand-in for the kernel VPU driver, for the codec tests.
//
// The codec library reaches the kernel only through its OS seam (os_seam.h).
// A StandIn provides a seam table that serves the VPU nodes it was given,
// their buffers, dma-bufs and fences, and passes every other call on to libc.
// Nothing exists outside the process: /dev/vpuN is only a name behind the
// seam. The test fixture (vpu_standin_fixture.h) installs the table and
// checks the live-object report at the end of each test.
//
// Conventions this driver adopts where the library leaves the driver open:
//
// Nodes
//   - Each NodeConfig is one node, named "/dev/<name>" ("vpu<index>" by
//     default) and listed by opendir("/dev") in declaration order, after "."
//     and ".." and before the junk entries added with AddDevEntry. Opening a
//     node gives a real descriptor (a memfd), so close and /proc/self/fd see
//     it. Other "/dev/vpu..." paths fail with ENOENT; every other path goes to
//     libc.
//   - GET_WORKLOAD reports inst = the configured count plus the instances
//     opened on the node, and the configured workload (SetWorkload changes
//     both figures). INCREASE_LOAD is recorded (Loads) and changes nothing.
//   - Instance ids are 0 to 31 per node, the lowest free one first; a 33rd
//     open fails with EBUSY, closing an id that is not open with EINVAL.
//   - GET_COMMON_MEMORY answers ENOTTY, unless a core model gave the node a
//     common memory (ProvideCommonMemory): a CPU-visible block the driver
//     holds for its whole life, mappable through the node at its phys_addr
//     and never listed as live.
//   - A request the driver does not know answers ENOTTY; a null argument
//     EFAULT. ioctls on a dma-buf answer ENOTTY.
//   - Caller memory named in a record (programs, result buffers, the host
//     side of a transfer) is copied as the kernel copies it: an unmapped
//     range answers EFAULT. Programs longer than 1 Mi words and result
//     buffers above 16 MiB are refused with EINVAL.
//
// Memory
//   - Every buffer is a memfd of exactly its size. Its bus address is its
//     phys_addr and its dev_addr alike, unique within its card (bus), and one
//     card's buffers are reachable from every node of that card.
//   - Addresses are page aligned. Domain-1 buffers and imports are placed
//     from low_base (0x10000000; the first placing node's value holds for
//     its card) upward and never above the node's visible_limit (ENOMEM
//     when that region is full); domain-2 buffers are placed above the
//     highest visible_limit of the card. PlaceImportsAboveLimit places new
//     imports there as well; PlaceNextBuffer places the n-th new placement
//     from now at a given address (EEXIST when it overlaps a buffer of the
//     card).
//   - ALLOC and EXPORT need size > 0 and domain 1 or 2; domain 2 on a node
//     without chip_flags bit 0 is refused (EINVAL), as the card has no
//     device-only memory. FREE finds the allocation by phys_addr and size.
//   - mmap through a node at offset phys_addr maps the buffer (MAP_SHARED
//     shares the memory); a domain-2 buffer, an offset above visible_limit, an
//     address the card does not know or a length above the buffer's size is
//     refused with EINVAL. A dma-buf descriptor maps directly, within its
//     size.
//
// dma-bufs
//   - An export is a new descriptor aliasing the buffer (the driver's export
//     reference ends with DMABUF_DESTROY, the descriptor with close). An
//     import resolves the descriptor back to its buffer and places it on the
//     node's card once: importing the same buffer again, on any node of the
//     card, gives the same address. DMABUF_DESTROY ends the node's newest
//     import at dev_addr, otherwise the card's export at dev_addr.
//   - MakeDmaBuf makes a caller's dma-buf as a media driver would.
//   - lseek(fd, 0, SEEK_END) on a dma-buf gives its size.
//   - A buffer's memory lives as long as any allocation, export, import,
//     descriptor, mapping or queued command refers to it.
//
// Fences
//   - Each buffer has a count of pending fences. FENCE_CREATE adds one,
//     FENCE_SIGNAL removes one (none pending: no change). An asynchronous
//     command adds one to each buffer it lists (fence entries, extra_fd,
//     cmd2_fd) and removes it when it completes; an entry whose
//     skip_fence_track is set adds none (the library created the fence) but
//     its completion signals one.
//   - poll on a dma-buf answers its POLLIN/POLLOUT only when no fence is
//     pending; on a node, only when none of its commands is queued. When
//     nothing is ready and nothing will complete the call reports the
//     time-out at once, so time-out paths cost no wall time.
//   - Completion is immediate by default (the command runs and completes
//     inside SEND_ASYNC_CMD). kOnWait completes every queued command, oldest
//     first, when a poll with a non-zero time-out on a driver descriptor
//     finds nothing ready; kManual only through CompletePending; kNever not
//     at all.
//
// Programs
//   - One RegisterProgramExecutor per node (Executor); core models attach
//     through its WriteHook and keep their own per-instance state.
//   - EXECUTE_SYNC_CMD runs cmd_size words into the result buffer (byte
//     offset = register address, result_size / 4 words).
//   - SEND_ASYNC_CMD decodes both programs at once (a malformed one fails the
//     request with EINVAL); the main program may not read registers, as no
//     result buffer travels with it. The second program is cmd2_size words
//     at the start of cmd2_fd's buffer, and its read-backs land in that
//     buffer (byte offset = register address). Every listed descriptor must
//     be a dma-buf the driver knows (EBADF). The programs run when the
//     command completes; in immediate mode a refused run fails the request
//     with EINVAL, later it is recorded as a violation.
//
// Checks
//   - Every device-side range (transfers by dev_addr, or phys_addr when
//     dev_addr is 0; the second program; CONFIG_SOURCE_BUFFER; ReadDevice and
//     WriteDevice for core models) must lie inside one buffer of the card.
//     One outside fails the request with EINVAL and is recorded as a
//     violation; the fixture fails a test that leaves violations unclaimed.
//   - Trace: every request with its decoded record and result, every program
//     as rows, every fence transition, mapping, poll, node open and close
//     (SetTracing turns it off or bounds it).
//
// Core models (tide5_core.h) attach to a node's executor; the fence kinds of
// an asynchronous command tell them where a picture goes: kind 1 is an input
// the command reads; kind 2 an output the core writes at the addresses it
// was programmed with; kinds 3 and 4 an output the driver fills from the
// frame the core decoded into (FillOutputsFrom).
//
// Fault injection: FailRequest (a request's n-th call from now, optionally
// on one node), FailCall (the n-th open, mmap, poll, ...), InjectPollRevents,
// ShortImport, PlaceNextBuffer.
//
// One StandIn at a time; all of its calls are serialised by one lock.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os_seam.h"
#include "register_program_executor.h"
#include "vpu_driver_abi.h"

#define VPU_STANDIN_API __attribute__((visibility("default")))

namespace vpu_standin {

struct NodeConfig {
  int index = 0;    // the N of "vpuN"
  std::string name; // entry under /dev; empty: "vpu<index>"
  uint32_t product_code = 0x5170;
  uint32_t bus = 1;
  uint32_t chip_id = 7;
  uint32_t chip_flags = 0;
  uint64_t visible_limit = 0xffffffffULL;
  uint64_t low_base = 0x10000000; // where CPU-visible placements start
  uint32_t log_id = 0;
  uint8_t is_smallbar = 0;
  uint64_t visiblemem_free = 1024;   // MiB
  uint64_t invisiblemem_free = 1024; // MiB
  uint32_t workload = 0;
  uint32_t inst = 0; // instances open besides those opened through the driver
};

enum class Completion { kImmediate, kOnWait, kManual, kNever };

// Trace lines a stand-in keeps unless told otherwise (the oldest go first).
constexpr size_t kDefaultTraceLines = size_t(1) << 20;

// Calls that FailCall can make fail.
enum class Call { kOpen, kClose, kMmap, kMunmap, kPoll, kLseek, kOpendir };

struct RequestRecord {
  int node;    // position in the node table
  uint32_t nr; // request number
  int result;  // 0 or -1
  int error;   // errno of a failure, else 0
};

struct VPU_STANDIN_API LiveReport {
  std::vector<std::string> buffers; // allocations and exports not released
  std::vector<std::string> imports;
  std::vector<std::string> mappings;
  std::vector<std::string> instances;
  std::vector<std::string> descriptors; // node and dma-buf descriptors, /dev listings
  std::vector<std::string> commands;    // asynchronous commands not completed
  bool empty() const;
  std::string ToString() const;
};

class VPU_STANDIN_API StandIn {
public:
  explicit StandIn(std::vector<NodeConfig> nodes);
  // Closes the descriptors, mappings and memory it still holds. Uninstall its
  // seam table first.
  ~StandIn();
  StandIn(const StandIn &) = delete;
  StandIn &operator=(const StandIn &) = delete;

  // The seam table serving this driver; valid while it lives.
  const OsSeamTable &SeamTable() const;

  // Node table.
  int NodeCount() const;
  std::string NodePath(int node) const;
  // The node a descriptor was opened on, or -1.
  int NodeOfDescriptor(int fd) const;
  void AddDevEntry(const std::string &name);
  void SetWorkload(int node, uint32_t workload, uint32_t inst);
  void SetMeminfo(int node, uint8_t is_smallbar, uint64_t visible_mib, uint64_t invisible_mib);
  mivo_test::RegisterProgramExecutor &Executor(int node);
  std::vector<vpudrv_load_info_t> Loads(int node) const;
  std::vector<vpudrv_src_buffer_t> SourceBuffers(int node) const;
  // Gives the node a common memory of size bytes; false when it has one
  // already or no room is left below the visible limit.
  bool ProvideCommonMemory(int node, uint32_t size);
  // Its bus address, 0 when the node has none.
  uint64_t CommonMemoryAddress(int node) const;
  // Instance ids open on the node, ascending.
  std::vector<int> OpenInstances(int node) const;

  // Memory as the media driver and the core models see it.
  // A caller's dma-buf of size bytes (zero-filled); -1 with errno on failure.
  int MakeDmaBuf(uint32_t size);
  // Fences pending on the dma-buf's buffer; -1 when the descriptor is unknown.
  int PendingFences(int dma_fd) const;
  // Size of the dma-buf's buffer, 0 when unknown.
  uint32_t DmaBufSize(int dma_fd) const;
  bool ReadDmaBuf(int dma_fd, uint64_t offset, void *out, size_t size) const;
  bool WriteDmaBuf(int dma_fd, uint64_t offset, const void *data, size_t size);
  // Device-side access at a bus address of the node's card; a range outside
  // the card's buffers is recorded as a violation and returns false.
  bool ReadDevice(int node, uint64_t addr, void *out, size_t size);
  bool WriteDevice(int node, uint64_t addr, const void *data, size_t size);
  // Bytes from addr to the end of the card's buffer that holds it; 0 when
  // no buffer does (no violation is recorded).
  uint64_t DeviceBytesFrom(int node, uint64_t addr) const;
  // Core models, inside the write hook of an asynchronous command: the
  // command's picture is in device memory [addr, addr + size). Once its
  // programs have run, the driver copies it into every output of the fence
  // list whose kind is 3 or 4 (as much as fits), before the fences signal.
  void FillOutputsFrom(uint64_t addr, uint32_t size);
  // Core models, inside the write hook of an asynchronous command: writes
  // into the buffer its extra_fd names. False when it names none or the
  // range lies outside it.
  bool WriteCommandExtra(uint64_t offset, const void *data, size_t size);

  // Asynchronous completion.
  void SetCompletion(Completion mode);
  // Completes up to max queued commands, oldest first; returns how many.
  size_t CompletePending(size_t max = static_cast<size_t>(-1));
  size_t QueuedCommands() const;

  // Fault injection; each fault fires once.
  // The nth call of request nr from now (1 = the next), on node (-1: any).
  void FailRequest(uint32_t nr, int nth = 1, int error = EIO, int node = -1);
  // The nth call of the seam entry from now, whatever its descriptor or path.
  void FailCall(Call call, int nth = 1, int error = EIO);
  // The nth poll from now that involves a descriptor of the driver answers
  // revents on its first such entry.
  void InjectPollRevents(short revents, int nth = 1);
  // The next import reports size bytes instead of the buffer's size.
  void ShortImport(uint32_t size);
  // The nth new placement from now (1 = the next; allocation, export, first
  // import on a card) is at addr.
  void PlaceNextBuffer(uint64_t addr, int nth = 1);
  void PlaceImportsAboveLimit(bool above);

  // Observation. The trace is on from construction and keeps the latest
  // max_lines lines; off, no trace line is formatted or kept (requests, opened
  // paths and violations are recorded either way).
  void SetTracing(bool on, size_t max_lines = kDefaultTraceLines);
  std::vector<std::string> Trace() const;
  std::string TraceText() const;
  bool TraceHas(const std::string &needle) const;
  void ClearTrace();
  std::vector<RequestRecord> Requests() const;
  // Requests of one number sent to one node (-1: any node).
  size_t RequestCount(uint32_t nr, int node = -1) const;
  // Paths opened through the seam that named a node, in order.
  std::vector<std::string> OpenedNodePaths() const;
  // Returns and forgets the recorded violations.
  std::vector<std::string> TakeViolations();
  LiveReport Report() const;

  struct State;

private:
  std::unique_ptr<State> state_;
};

} // namespace vpu_standin
