#include "vpu_standin.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace vpu_standin {

namespace {

// Bus addresses advance in whole pages because a client passes them to mmap as offsets.
constexpr uint64_t kPage = 4096;
constexpr int kInstanceIds = 32;
// Longest program or result buffer the driver reads (garbage sizes would
// otherwise walk through the caller's memory).
constexpr uint32_t kMaxProgramWords = 1u << 20;
constexpr uint32_t kMaxResultBytes = 16u << 20;

std::string VStr(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
std::string VStr(const char *format, va_list args) {
  // Longer text is cut to 511 characters, which affects trace and violation lines only.
  char text[512];
  std::vsnprintf(text, sizeof(text), format, args);
  return text;
}

std::string Str(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Str(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VStr(format, args);
  va_end(args);
  return text;
}

const char *RequestName(uint32_t nr) {
  switch (nr) {
  case kVdevNrAllocDmaBuffer:
    return "ALLOC_DMA_BUFFER";
  case kVdevNrFreeDmaBuffer:
    return "FREE_DMA_BUFFER";
  case kVdevNrGetCommonMemory:
    return "GET_COMMON_MEMORY";
  case kVdevNrOpenInstanceId:
    return "OPEN_INSTANCE_ID";
  case kVdevNrCloseInstanceId:
    return "CLOSE_INSTANCE_ID";
  case kVdevNrExportDmaBuffer:
    return "EXPORT_DMA_BUFFER";
  case kVdevNrImportDmaBuffer:
    return "IMPORT_DMA_BUFFER";
  case kVdevNrDmabufDestroy:
    return "DMABUF_DESTROY";
  case kVdevNrDmaFenceSignal:
    return "DMA_FENCE_SIGNAL";
  case kVdevNrDmaFenceCreate:
    return "DMA_FENCE_CREATE";
  case kVdevNrDmaTransfer:
    return "DMA_TRANSFER";
  case kVdevNrGetChipInfo:
    return "GET_CHIP_INFO";
  case kVdevNrIncreaseLoad:
    return "INCREASE_LOAD";
  case kVdevNrExecuteSyncCmd:
    return "EXECUTE_SYNC_CMD";
  case kVdevNrSendAsyncCmd:
    return "SEND_ASYNC_CMD";
  case kVdevNrGetWorkload:
    return "GET_WORKLOAD";
  case kVdevNrConfigSourceBuffer:
    return "CONFIG_SOURCE_BUFFER";
  case kVdevNrGetMeminfo:
    return "GET_MEMINFO";
  case kVdevNrGetBusinfo:
    return "GET_BUSINFO";
  default:
    return "UNKNOWN";
  }
}

std::string DescribeBuffer(const vpudrv_buffer_t &b) {
  return Str("{phys=0x%llx virt=0x%llx dev=0x%llx size=%u fd=%d domain=%u}",
             static_cast<unsigned long long>(b.phys_addr),
             static_cast<unsigned long long>(b.virt_addr),
             static_cast<unsigned long long>(b.dev_addr), b.size, b.dma_fd, b.domain);
}

// Works for any nonzero step: 5000 rounded to 4096 gives 8192, and 0 stays 0.
uint64_t RoundUp(uint64_t value, uint64_t to) { return (value + to - 1) / to * to; }

// Repeats a positional read or write (io: ::pread or ::pwrite) until all
// size bytes at p are through; false at an error or the end of the file.
template <typename Io, typename Byte>
bool PositionalIoAll(Io io, int fd, Byte *p, size_t size, uint64_t offset) {
  while (size > 0) {
    ssize_t n = io(fd, p, size, static_cast<off_t>(offset));
    // A short count just moves the position on, and an interrupted call is repeated. A count of
    // zero means the end of the file, which is a failure here because bytes are still wanted.
    if (n <= 0) {
      if (n < 0 && errno == EINTR)
        continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool PreadAll(int fd, void *out, size_t size, uint64_t offset) {
  return PositionalIoAll(::pread, fd, static_cast<char *>(out), size, offset);
}

bool PwriteAll(int fd, const void *data, size_t size, uint64_t offset) {
  return PositionalIoAll(::pwrite, fd, static_cast<const char *>(data), size, offset);
}

// Copies from and to the caller's memory as the kernel does: an address
// range that is not mapped gives EFAULT instead of a crash. Falls back to
// plain copies where process_vm_readv is not permitted.
int CopyWithCaller(void *mine, uint64_t caller, size_t size, bool to_caller) {
  // Tested before the null address, so an empty program or result buffer may come with address 0.
  if (size == 0)
    return 0;
  if (caller == 0)
    return EFAULT;
  struct iovec local = {mine, size};
  struct iovec remote = {reinterpret_cast<void *>(static_cast<uintptr_t>(caller)), size};
  ssize_t n = to_caller ? ::process_vm_writev(::getpid(), &local, 1, &remote, 1, 0)
                        : ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
  // A transfer that stops partway also ends in EFAULT, though some bytes may already have been
  // copied.
  if (n == static_cast<ssize_t>(size))
    return 0;
  if (n < 0 && (errno == ENOSYS || errno == EPERM)) {
    if (to_caller)
      std::memcpy(remote.iov_base, mine, size);
    else
      std::memcpy(mine, remote.iov_base, size);
    return 0;
  }
  return EFAULT;
}

int CopyFromCaller(void *to, uint64_t from, size_t size) {
  return CopyWithCaller(to, from, size, /*to_caller=*/false);
}

int CopyToCaller(uint64_t to, const void *from, size_t size) {
  return CopyWithCaller(const_cast<void *>(from), to, size, /*to_caller=*/true);
}

// Storage shared by everyone who refers to it. The three flags and the four reference counts are
// its holders, and MaybeRelease ends it when all are clear. Pending fences do not keep it alive.
// It has one address per bus, so all nodes of a card see it at the same place.
struct Buffer {
  uint64_t id = 0;
  int memfd = -1;
  uint32_t size = 0;
  uint32_t domain = kVpuDomainVisible;
  int home_node = -1; // -1: a caller's dma-buf
  std::map<uint32_t, uint64_t> addr_by_bus;
  int pending_fences = 0;
  bool allocated = false;
  bool exported = false;
  int fd_refs = 0;
  int import_refs = 0;
  int map_refs = 0;
  int cmd_refs = 0;
  bool common = false; // a node's common memory, held by the driver itself
};

// One successful import request. Importing the same buffer twice makes two of these at one
// address, and each has to be ended on its own.
struct Import {
  uint64_t id;
  int node;
  uint64_t buffer;
  uint64_t addr;
};

// Holds the length first mapped, which tells a partial munmap from a full one.
struct Mapping {
  size_t length;
  uint64_t buffer;
  int node; // -1: mapped through a dma-buf
};

// One device node and what callers have done to it. The load and source buffer lists are only
// recorded for tests to read.
struct Node {
  NodeConfig cfg;
  bool instances[kInstanceIds] = {};
  mivo_test::RegisterProgramExecutor executor;
  std::vector<vpudrv_load_info_t> loads;
  std::vector<vpudrv_src_buffer_t> source_buffers;
  uint64_t common_memory = 0; // buffer id; 0: GET_COMMON_MEMORY is unknown
};

// The next free addresses of a card, below and above the visible limit. Zero means not set up yet.
// They only grow, so an address is not handed out again by them after its buffer ends.
struct Card {
  uint64_t low_next = 0;
  uint64_t high_next = 0;
};

// A directory listing handed out as a DIR pointer. It must be found in the set of open listings
// before it is cast back and used.
struct FakeDir {
  std::vector<std::string> names;
  size_t at = 0;
  struct dirent entry;
};

struct HeldFence {
  uint64_t buffer;
  bool adds; // false: the library created the fence; completion signals it
};

// An accepted asynchronous request. It names buffers by id and holds them through cmd_refs, so the
// client may close its descriptors right after sending.
struct Command {
  uint64_t seq = 0;
  int node = 0;
  uint32_t cmd_type = 0;
  std::vector<uint32_t> program;
  uint64_t cmd2_buffer = 0;
  uint32_t cmd2_words = 0;
  uint64_t extra_buffer = 0; // the buffer extra_fd names; 0 for none
  bool ran = false;
  std::vector<HeldFence> held;
  std::vector<uint64_t> filled_outputs; // buffers of fence kinds 3 and 4
  bool fill = false;                    // the core named its picture
  uint64_t fill_addr = 0;
  uint32_t fill_size = 0;
};

// Makes a later request fail: remaining counts down over matching requests, and a negative node
// matches every node.
struct RequestFault {
  uint32_t nr;
  int remaining;
  int error;
  int node;
};

struct CallFault {
  Call call;
  int remaining;
  int error;
};

} // namespace

struct StandIn::State {
  // Recursive because a register program runs with the mutex held, and a write hook may call back
  // into methods such as ReadDevice that lock it again.
  mutable std::recursive_mutex mu;
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<std::string> junk_entries;
  std::map<uint32_t, Card> cards;

  // Ids start at 1, so that 0 can stand for no buffer in fields such as extra_buffer and
  // common_memory.
  uint64_t next_buffer_id = 1;
  std::map<uint64_t, std::unique_ptr<Buffer>> buffers;
  // Sorted by bus and start address, which lets a range lookup step back to the nearest buffer
  // below an address.
  std::map<std::pair<uint32_t, uint64_t>, uint64_t> addr_index; // (bus, start) -> buffer
  std::map<int, uint64_t> dmabuf_fds;                           // descriptor -> buffer
  std::map<int, int> node_fds;                                  // descriptor -> node
  uint64_t next_import_id = 1;
  std::map<uint64_t, Import> imports;
  std::map<std::pair<int, uint64_t>, std::vector<uint64_t>> import_index; // (node, addr)
  std::map<uintptr_t, Mapping> mappings;
  std::set<FakeDir *> dirs;

  // Set while RunPrograms works and null otherwise, also during synchronous commands, so calls
  // that refer to the current command do nothing then.
  Command *running = nullptr; // the asynchronous command whose programs run
  Completion completion = Completion::kImmediate;
  uint64_t next_command = 1;
  std::deque<Command> queue;

  std::vector<RequestFault> request_faults;
  std::vector<CallFault> call_faults;
  std::vector<std::pair<int, short>> poll_faults; // (remaining, revents)
  std::vector<char> dma_bounce;                   // DMA transfers copy through it
  bool short_import = false;
  uint32_t short_import_size = 0;
  int place_next_remaining = 0; // placements until the placed one; 0: none
  uint64_t place_next_addr = 0;
  bool imports_above_limit = false;

  // The latest trace_limit lines; formatting is skipped while tracing is off
  // (a fence wait polls once per copy, and a benchmark makes millions).
  bool tracing = true;
  size_t trace_limit = kDefaultTraceLines;
  std::deque<std::string> trace;
  std::vector<RequestRecord> requests;
  std::vector<std::string> opened_node_paths;
  std::vector<std::string> violations;

  // --- helpers (all called with mu held) ---------------------------------

  std::string NodeName(int node) const { return nodes[static_cast<size_t>(node)]->cfg.name; }

  void Trace(std::string line) {
    if (!tracing)
      return;
    trace.push_back(std::move(line));
    while (trace.size() > trace_limit)
      trace.pop_front();
  }

  __attribute__((format(printf, 2, 3))) void Tracef(const char *format, ...) {
    if (!tracing)
      return;
    va_list args;
    va_start(args, format);
    std::string text = VStr(format, args);
    va_end(args);
    Trace(std::move(text));
  }

  // The list is kept apart from the trace, so a violation is still recorded while tracing is off.
  void Violation(std::string what) {
    Trace("VIOLATION " + what);
    violations.push_back(std::move(what));
  }

  // Counts this call against the matching faults in order and takes the first that reaches zero.
  // Faults behind that one do not count the call: with entries of 1 and then 2, calls one and
  // three fail.
  bool TakeCallFault(Call call, int *error) {
    for (auto it = call_faults.begin(); it != call_faults.end(); ++it) {
      if (it->call != call || --it->remaining > 0)
        continue;
      *error = it->error;
      call_faults.erase(it);
      return true;
    }
    return false;
  }

  bool TakeRequestFault(uint32_t nr, int node, int *error) {
    for (auto it = request_faults.begin(); it != request_faults.end(); ++it) {
      // The node is compared before the countdown, so requests on other nodes do not use the fault
      // up.
      if (it->nr != nr || (it->node >= 0 && it->node != node) || --it->remaining > 0)
        continue;
      *error = it->error;
      request_faults.erase(it);
      return true;
    }
    return false;
  }

  // Null when the descriptor is not a dma-buf handed out here, which callers use to tell their own
  // from foreign ones.
  Buffer *BufferOfFd(int fd) {
    auto found = dmabuf_fds.find(fd);
    return found == dmabuf_fds.end() ? nullptr : buffers[found->second].get();
  }
  const Buffer *BufferOfFd(int fd) const {
    auto found = dmabuf_fds.find(fd);
    return found == dmabuf_fds.end() ? nullptr : buffers.at(found->second).get();
  }

  // The buffer of the card that starts at addr.
  Buffer *BufferAt(uint32_t bus, uint64_t addr) {
    // Matches only the first byte of a buffer; an address further inside gives null.
    auto found = addr_index.find({bus, addr});
    return found == addr_index.end() ? nullptr : buffers[found->second].get();
  }

  // The buffer of the card holding [addr, addr + size), with the offset.
  Buffer *BufferContaining(uint32_t bus, uint64_t addr, uint64_t size, uint64_t *offset) {
    // Catches a range that wraps past the top of the address space, which would pass the end check
    // below.
    if (addr + size < addr)
      return nullptr;
    // The first buffer above addr is found and then stepped back from, as only the one before can
    // hold it. With buffers at 0x1000 and 0x3000, address 0x1800 gives the first one and offset
    // 0x800.
    auto it = addr_index.upper_bound({bus, addr});
    if (it == addr_index.begin())
      return nullptr;
    --it;
    // Stepping back may land on the last buffer of a lower bus.
    if (it->first.first != bus)
      return nullptr;
    Buffer *buf = buffers[it->second].get();
    uint64_t start = it->first.second;
    // A range must end in the buffer it starts in, even when another buffer follows directly.
    if (addr + size > start + buf->size)
      return nullptr;
    *offset = addr - start;
    return buf;
  }

  // The buffer of dma_fd when [offset, offset + size) lies inside it.
  const Buffer *DmaBufRange(int dma_fd, uint64_t offset, size_t size) const {
    const Buffer *buf = BufferOfFd(dma_fd);
    // The offset is checked first so that the subtraction cannot go below zero. An empty range at
    // the very end is accepted.
    if (buf == nullptr || offset > buf->size || size > buf->size - offset)
      return nullptr;
    return buf;
  }

  // The buffer on node's card holding [addr, addr + size), with the offset;
  // null after recording a violation of the device access ("read", "write").
  Buffer *DeviceRange(int node, uint64_t addr, size_t size, const char *access, uint64_t *offset) {
    // An unknown node throws from at() instead of giving null.
    uint32_t bus = nodes.at(static_cast<size_t>(node))->cfg.bus;
    Buffer *buf = BufferContaining(bus, addr, size, offset);
    if (buf == nullptr)
      Violation(Str("%s device %s 0x%llx+%zu outside every buffer of bus %u",
                    NodeName(node).c_str(), access, static_cast<unsigned long long>(addr), size,
                    bus));
    return buf;
  }

  bool Overlaps(uint32_t bus, uint64_t addr, uint64_t size) const {
    // Compares whole pages: a buffer of 5000 bytes at 0x1000 occupies everything up to 0x3000. The
    // next buffer above and the nearest one below are enough to check.
    uint64_t end = addr + RoundUp(size, kPage);
    auto it = addr_index.lower_bound({bus, addr});
    if (it != addr_index.end() && it->first.first == bus && it->first.second < end)
      return true;
    if (it == addr_index.begin())
      return false;
    --it;
    return it->first.first == bus &&
           it->first.second + RoundUp(buffers.at(it->second)->size, kPage) > addr;
  }

  // The first page above the highest visible limit of the card's nodes. With a limit of 0x0FFFFFFF
  // that is 0x10000000, which no node of the card can map.
  uint64_t HighBase(uint32_t bus) const {
    uint64_t limit = 0;
    for (const auto &node : nodes)
      if (node->cfg.bus == bus)
        limit = std::max(limit, node->cfg.visible_limit);
    return RoundUp(limit + 1, kPage);
  }

  // Gives buf an address on the node's card; 0 or an errno.
  int Place(int node, Buffer &buf, bool high) {
    const NodeConfig &cfg = nodes[static_cast<size_t>(node)]->cfg;
    Card &card = cards[cfg.bus];
    if (card.high_next == 0)
      card.high_next = HighBase(cfg.bus);
    // The cursor starts at the low base of the first node that places something, and other nodes
    // of the card continue from there.
    if (card.low_next == 0)
      card.low_next = cfg.low_base;
    uint64_t span = RoundUp(buf.size, kPage);
    uint64_t addr;
    // Each placement counts, imports included. The chosen one uses the given address without
    // moving the cursors or checking the visible limit, but may not overlap another buffer.
    if (place_next_remaining > 0 && --place_next_remaining == 0) {
      addr = place_next_addr;
      if (Overlaps(cfg.bus, addr, buf.size))
        return EEXIST;
    } else if (high) {
      addr = card.high_next;
      card.high_next += span;
    } else {
      addr = card.low_next;
      // Compares the last byte, so a buffer may end exactly at the limit. The cursor stays put on
      // failure, so a smaller buffer may still fit afterwards.
      if (addr + buf.size - 1 > cfg.visible_limit)
        return ENOMEM;
      card.low_next += span;
    }
    buf.addr_by_bus[cfg.bus] = addr;
    addr_index[{cfg.bus, addr}] = buf.id;
    return 0;
  }

  // Creates zero-filled storage that nobody holds yet. The caller must then set a flag or take a
  // reference, or pass it to MaybeRelease when a later step fails.
  Buffer *NewBuffer(uint32_t size, uint32_t domain, int home_node, int *error) {
    // A memfd can be mapped, duplicated as a dma-buf and read by position, so every view shares
    // one set of bytes.
    int fd = ::memfd_create("vpu-standin-buffer", MFD_CLOEXEC);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    if (::ftruncate(fd, size) != 0) {
      *error = errno;
      ::close(fd);
      return nullptr;
    }
    auto buf = std::make_unique<Buffer>();
    buf->id = next_buffer_id++;
    buf->memfd = fd;
    buf->size = size;
    buf->domain = domain;
    buf->home_node = home_node;
    Buffer *raw = buf.get();
    buffers[raw->id] = std::move(buf);
    return raw;
  }

  // To be called after each flag or reference is dropped. The buffer may be gone on return, so
  // callers must not touch it afterwards.
  void MaybeRelease(Buffer *buf) {
    if (buf->allocated || buf->exported || buf->common || buf->fd_refs > 0 ||
        buf->import_refs > 0 || buf->map_refs > 0 || buf->cmd_refs > 0)
      return;
    // The addresses leave the index first, so a lookup cannot reach a buffer id that no longer
    // exists.
    for (const auto &placed : buf->addr_by_bus)
      addr_index.erase({placed.first, placed.second});
    ::close(buf->memfd);
    Tracef("release buffer#%llu", static_cast<unsigned long long>(buf->id));
    buffers.erase(buf->id);
  }

  int NewDmaBufFd(Buffer &buf) {
    // The duplicate is a real descriptor with its own number. Each one counts as a holder until
    // SeamClose sees it closed.
    int fd = ::fcntl(buf.memfd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
      return -1;
    dmabuf_fds[fd] = buf.id;
    ++buf.fd_refs;
    return fd;
  }

  void FenceAdd(Buffer &buf, const char *why) {
    Tracef("fence buffer#%llu %d -> %d (%s)", static_cast<unsigned long long>(buf.id),
           buf.pending_fences, buf.pending_fences + 1, why);
    ++buf.pending_fences;
  }

  void FenceSignal(Buffer &buf, const char *why) {
    // Stays at zero when nothing is pending, so an extra signal does not cancel a later fence.
    int after = buf.pending_fences > 0 ? buf.pending_fences - 1 : 0;
    Tracef("fence buffer#%llu %d -> %d (%s)", static_cast<unsigned long long>(buf.id),
           buf.pending_fences, after, why);
    buf.pending_fences = after;
  }

  // Copies the executor's record of its last run into the trace. Leaving early avoids formatting
  // each record for nothing.
  void TraceProgram(int node, const char *which) {
    if (!tracing)
      return;
    for (const mivo_test::RegisterRecord &record :
         nodes[static_cast<size_t>(node)]->executor.executed())
      Trace(NodeName(node) + " " + which + " " + mivo_test::FormatRecord(record));
  }

  // Reads and runs a queued command's programs; false with *error when the
  // executor refuses one.
  bool RunCommand(Command &cmd, std::string *error) {
    // Published so that FillOutputsFrom and WriteCommandExtra, called from a write hook, reach
    // this command. It is cleared before the outputs are filled.
    running = &cmd;
    bool ok = RunPrograms(cmd, error);
    running = nullptr;
    // Copied only after both programs have succeeded, so the outputs get the picture as it stands
    // at the end.
    if (ok && cmd.fill)
      FillOutputs(cmd);
    return ok;
  }

  // Copies the picture the core named into the command's kind 3 and 4
  // outputs.
  void FillOutputs(const Command &cmd) {
    uint32_t bus = nodes[static_cast<size_t>(cmd.node)]->cfg.bus;
    uint64_t offset = 0;
    Buffer *frame = BufferContaining(bus, cmd.fill_addr, cmd.fill_size, &offset);
    if (frame == nullptr) {
      Violation(Str("%s picture at 0x%llx+%u outside every buffer of bus %u",
                    NodeName(cmd.node).c_str(), static_cast<unsigned long long>(cmd.fill_addr),
                    cmd.fill_size, bus));
      return;
    }
    // The picture is read once in full before any output is written, so an output that is the same
    // buffer does no harm.
    std::vector<char> bytes(cmd.fill_size);
    if (!PreadAll(frame->memfd, bytes.data(), bytes.size(), offset))
      return;
    for (uint64_t id : cmd.filled_outputs) {
      Buffer *out = buffers[id].get();
      // A smaller output gets the start of the picture, and a larger one keeps its old bytes after
      // it.
      size_t n = std::min<size_t>(bytes.size(), out->size);
      if (PwriteAll(out->memfd, bytes.data(), n, 0))
        Tracef("%s picture 0x%llx+%zu -> buffer#%llu", NodeName(cmd.node).c_str(),
               static_cast<unsigned long long>(cmd.fill_addr), n,
               static_cast<unsigned long long>(id));
    }
  }

  // Runs the main program and then, if there is one, the second program out of its buffer, whose
  // contents are read now and not when the command was sent.
  bool RunPrograms(Command &cmd, std::string *error) {
    cmd.ran = true;
    Node &node = *nodes[static_cast<size_t>(cmd.node)];
    // There is no result buffer here, which is why DoAsync turns down main programs that read
    // registers.
    bool ok = node.executor.Run(cmd.program.data(), cmd.program.size(), nullptr, 0, error);
    TraceProgram(cmd.node, "program");
    if (!ok || cmd.cmd2_words == 0)
      return ok;
    Buffer *buf = buffers[cmd.cmd2_buffer].get();
    // The whole buffer serves as the result area of the second program, in full words: of 4098
    // bytes, 1024 words take part and the last two bytes stay as they are.
    std::vector<uint32_t> image(buf->size / 4);
    if (!PreadAll(buf->memfd, image.data(), image.size() * 4, 0)) {
      *error = "second program unreadable";
      return false;
    }
    // A separate copy, because results may be stored over the program's own words while it runs.
    std::vector<uint32_t> program(image.begin(), image.begin() + cmd.cmd2_words);
    ok = node.executor.Run(program.data(), program.size(), image.data(), image.size(), error);
    TraceProgram(cmd.node, "program2");
    if (ok && !PwriteAll(buf->memfd, image.data(), image.size() * 4, 0)) {
      *error = "second program's results unwritable";
      return false;
    }
    return ok;
  }

  // Signals a fence for each held entry, including those the library created itself, and gives up
  // the command's hold. A buffer listed twice is signalled and released twice, matching how it was
  // taken.
  void FinishCommand(Command &cmd) {
    for (const HeldFence &held : cmd.held) {
      Buffer *buf = buffers[held.buffer].get();
      FenceSignal(*buf, "command done");
      --buf->cmd_refs;
      MaybeRelease(buf);
    }
    Tracef("%s command#%llu complete", NodeName(cmd.node).c_str(),
           static_cast<unsigned long long>(cmd.seq));
  }

  // A command whose program is refused here is still finished, so its fences are signalled and no
  // waiter hangs. The refusal shows up as a violation.
  void CompleteQueued(Command &cmd) {
    std::string error;
    if (!cmd.ran && !RunCommand(cmd, &error))
      Violation(Str("%s command#%llu refused at completion: %s", NodeName(cmd.node).c_str(),
                    static_cast<unsigned long long>(cmd.seq), error.c_str()));
    FinishCommand(cmd);
  }

  size_t Complete(size_t max) {
    size_t done = 0;
    while (done < max && !queue.empty()) {
      // Taken off the queue before it runs, oldest first, so NodeBusy no longer counts it while
      // its programs work.
      Command cmd = std::move(queue.front());
      queue.pop_front();
      CompleteQueued(cmd);
      ++done;
    }
    return done;
  }

  // Only queued commands make a node busy. In immediate mode the queue stays empty unless an
  // earlier mode left commands there.
  bool NodeBusy(int node) const {
    for (const Command &cmd : queue)
      if (cmd.node == node)
        return true;
    return false;
  }

  // --- requests ----------------------------------------------------------

  int DoAllocate(int node, vpudrv_buffer_t &b, bool exporting, std::string &detail) {
    const NodeConfig &cfg = nodes[static_cast<size_t>(node)]->cfg;
    detail = Str("{size=%u domain=%u}", b.size, b.domain);
    if (b.size == 0 || (b.domain != kVpuDomainVisible && b.domain != kVpuDomainDevice))
      return EINVAL;
    // Device-only memory needs bit 0 of the chip flags.
    if (b.domain == kVpuDomainDevice && (cfg.chip_flags & 1u) == 0)
      return EINVAL;
    int error = 0;
    Buffer *buf = NewBuffer(b.size, b.domain, node, &error);
    if (buf == nullptr)
      return error;
    // Device-only buffers go above the visible limit, where SeamMmap refuses to map them.
    error = Place(node, *buf, b.domain == kVpuDomainDevice);
    if (error != 0) {
      // No flag is set yet, so this frees the new buffer at once.
      MaybeRelease(buf);
      return error;
    }
    uint64_t addr = buf->addr_by_bus[cfg.bus];
    if (exporting) {
      int fd = NewDmaBufFd(*buf);
      if (fd < 0) {
        // Saved before the release, whose close call may change errno.
        error = errno;
        MaybeRelease(buf);
        return error;
      }
      buf->exported = true;
      b.dma_fd = fd;
    } else {
      buf->allocated = true;
    }
    // Both address fields get the same value, so a client may hand back either in a transfer.
    b.phys_addr = addr;
    b.dev_addr = addr;
    detail += Str(" -> buffer#%llu phys=dev=0x%llx fd=%d", static_cast<unsigned long long>(buf->id),
                  static_cast<unsigned long long>(addr), b.dma_fd);
    return 0;
  }

  int DoFree(int node, vpudrv_buffer_t &b, std::string &detail) {
    detail = DescribeBuffer(b);
    // The buffer must match by start address and by size, and must still be allocated, so a second
    // free gives EINVAL. A mapping that still exists keeps the storage after the free.
    Buffer *buf = BufferAt(nodes[static_cast<size_t>(node)]->cfg.bus, b.phys_addr);
    if (buf == nullptr || !buf->allocated || buf->size != b.size)
      return EINVAL;
    buf->allocated = false;
    MaybeRelease(buf);
    return 0;
  }

  int DoImport(int node, vpudrv_buffer_t &b, std::string &detail) {
    detail = Str("{fd=%d}", b.dma_fd);
    Buffer *buf = BufferOfFd(b.dma_fd);
    if (buf == nullptr)
      return EBADF;
    uint32_t bus = nodes[static_cast<size_t>(node)]->cfg.bus;
    // A buffer already placed on this card keeps its address, so an import on a sibling node
    // returns the same one. A caller's dma-buf gets its first address here.
    auto placed = buf->addr_by_bus.find(bus);
    if (placed == buf->addr_by_bus.end()) {
      int error = Place(node, *buf, imports_above_limit || buf->domain == kVpuDomainDevice);
      if (error != 0)
        return error;
      placed = buf->addr_by_bus.find(bus);
    }
    // A new record is made even for a repeated import, because every one needs its own
    // DMABUF_DESTROY.
    Import import{next_import_id++, node, buf->id, placed->second};
    imports[import.id] = import;
    import_index[{node, import.addr}].push_back(import.id);
    ++buf->import_refs;
    b.phys_addr = import.addr;
    b.dev_addr = import.addr;
    b.size = buf->size;
    // Applies once. Only the size reported to the client shrinks, and never above the true size;
    // the buffer itself is untouched.
    if (short_import) {
      short_import = false;
      b.size = std::min(buf->size, short_import_size);
    }
    detail +=
        Str(" -> import#%llu of buffer#%llu phys=dev=0x%llx size=%u",
            static_cast<unsigned long long>(import.id), static_cast<unsigned long long>(buf->id),
            static_cast<unsigned long long>(import.addr), b.size);
    return 0;
  }

  // Ends an import of this node at the address if there is one, and otherwise the export itself. A
  // node that both exported and imported a buffer therefore needs two calls.
  int DoDestroy(int node, vpudrv_buffer_t &b, std::string &detail) {
    detail = DescribeBuffer(b);
    auto index = import_index.find({node, b.dev_addr});
    if (index != import_index.end()) {
      // Imports at one address are interchangeable for the client, so the latest is ended first.
      uint64_t id = index->second.back();
      index->second.pop_back();
      if (index->second.empty())
        import_index.erase(index);
      // The buffer is looked up before the import record that names it is erased.
      Buffer *buf = buffers[imports[id].buffer].get();
      imports.erase(id);
      --buf->import_refs;
      detail += Str(" -> import#%llu ended", static_cast<unsigned long long>(id));
      MaybeRelease(buf);
      return 0;
    }
    Buffer *buf = BufferAt(nodes[static_cast<size_t>(node)]->cfg.bus, b.dev_addr);
    if (buf == nullptr || !buf->exported)
      return EINVAL;
    buf->exported = false;
    detail += Str(" -> export of buffer#%llu ended", static_cast<unsigned long long>(buf->id));
    MaybeRelease(buf);
    return 0;
  }

  // Raises or lowers the fence count of the buffer behind a descriptor. The count belongs to the
  // buffer, so it shows through every duplicate descriptor.
  int DoFence(vpudrv_fence_t &f, bool create, std::string &detail) {
    detail = Str("{fd=%d flag=%u}", f.dma_fd, f.flag);
    Buffer *buf = BufferOfFd(f.dma_fd);
    if (buf == nullptr)
      return EBADF;
    if (create)
      FenceAdd(*buf, "created");
    else
      FenceSignal(*buf, "signalled");
    return 0;
  }

  // The device-side buffer and offset of a transfer side, or null with a
  // recorded violation.
  Buffer *DeviceSide(int node, const char *side, const vpudrv_buffer_t &b, uint32_t size,
                     uint64_t *offset) {
    uint32_t bus = nodes[static_cast<size_t>(node)]->cfg.bus;
    // The device address wins, and the physical one is used only when it is zero.
    uint64_t addr = b.dev_addr != 0 ? b.dev_addr : b.phys_addr;
    Buffer *buf = BufferContaining(bus, addr, size, offset);
    if (buf == nullptr)
      Violation(Str("%s DMA_TRANSFER %s range 0x%llx+%u outside every buffer of bus %u",
                    NodeName(node).c_str(), side, static_cast<unsigned long long>(addr), size,
                    bus));
    return buf;
  }

  int DoTransfer(int node, vpu_dma_info_t &t, std::string &detail) {
    detail = Str("{direction=%u size=%u src=%s dst=%s}", t.direction, t.size,
                 DescribeBuffer(t.src).c_str(), DescribeBuffer(t.dst).c_str());
    if (t.direction > kVpuDmaDeviceToDevice)
      return EINVAL;
    // An empty transfer succeeds before any address is looked at.
    if (t.size == 0)
      return 0;
    uint64_t src_offset = 0;
    uint64_t dst_offset = 0;
    // One bounce buffer for every transfer, grown once the sides are
    // checked: a fresh one per transfer would fault its pages in each time,
    // a cost no DMA engine has.
    const auto bounce = [&] {
      if (dma_bounce.size() < t.size)
        dma_bounce.resize(t.size);
      return dma_bounce.data();
    };
    // The device side is checked before the bounce buffer grows, so an absurd size is turned away
    // by the buffer bounds and allocates nothing.
    switch (t.direction) {
    case kVpuDmaHostToDevice: {
      Buffer *dst = DeviceSide(node, "dst", t.dst, t.size, &dst_offset);
      if (dst == nullptr)
        return EINVAL;
      char *const bytes = bounce();
      if (int error = CopyFromCaller(bytes, t.src.virt_addr, t.size))
        return error;
      return PwriteAll(dst->memfd, bytes, t.size, dst_offset) ? 0 : EIO;
    }
    case kVpuDmaDeviceToHost: {
      Buffer *src = DeviceSide(node, "src", t.src, t.size, &src_offset);
      if (src == nullptr)
        return EINVAL;
      char *const bytes = bounce();
      if (!PreadAll(src->memfd, bytes, t.size, src_offset))
        return EIO;
      return CopyToCaller(t.dst.virt_addr, bytes, t.size);
    }
    default: {
      // Both sides are looked up before either is tested, so two bad ranges leave two violations.
      Buffer *src = DeviceSide(node, "src", t.src, t.size, &src_offset);
      Buffer *dst = DeviceSide(node, "dst", t.dst, t.size, &dst_offset);
      if (src == nullptr || dst == nullptr)
        return EINVAL;
      char *const bytes = bounce();
      // The block is read in full before it is written, so overlapping ranges in one buffer copy
      // correctly.
      if (!PreadAll(src->memfd, bytes, t.size, src_offset) ||
          !PwriteAll(dst->memfd, bytes, t.size, dst_offset))
        return EIO;
      return 0;
    }
    }
  }

  // Runs a program at once, whatever is queued, and hands its results back to the caller.
  int DoSync(int node, vpudrv_sync_cmd_t &c, std::string &detail) {
    detail = Str("{cmd_size=%u result_size=%u cmd_type=%d codec=%u}", c.cmd_size, c.result_size,
                 c.cmd_type, c.codec);
    if (c.cmd_size > kMaxProgramWords || c.result_size > kMaxResultBytes)
      return EINVAL;
    std::vector<uint32_t> program(c.cmd_size);
    if (int error = CopyFromCaller(program.data(), c.cmd, program.size() * 4))
      return error;
    // Filled from the caller first, so words the program does not store go back unchanged. A size
    // of 10 bytes gives two words, and the other two bytes are not touched.
    std::vector<uint32_t> result(c.result_size / 4);
    if (int error = CopyFromCaller(result.data(), c.result, result.size() * 4))
      return error;
    Node &n = *nodes[static_cast<size_t>(node)];
    std::string error;
    bool ok = n.executor.Run(program.data(), program.size(),
                             result.empty() ? nullptr : result.data(), result.size(), &error);
    TraceProgram(node, "program");
    // A refused program copies no results back, even if it ran in part.
    if (!ok) {
      Violation(NodeName(node) + " EXECUTE_SYNC_CMD program refused: " + error);
      return EINVAL;
    }
    return CopyToCaller(c.result, result.data(), result.size() * 4);
  }

  // Only notes the buffer in the command. Fences and references are taken later, once everything
  // has been checked, so an error return in between has nothing to undo.
  int HoldFd(int fd, bool adds, Command &cmd, uint64_t *buffer_id) {
    Buffer *buf = BufferOfFd(fd);
    if (buf == nullptr)
      return EBADF;
    cmd.held.push_back({buf->id, adds});
    if (buffer_id != nullptr)
      *buffer_id = buf->id;
    return 0;
  }

  // Checks the whole request first, then takes the fences and references, and last runs the
  // command or queues it. Until the sequence number is given out, a failure leaves all buffers as
  // they were.
  int DoAsync(int node, vpudrv_async_cmd_t &c, std::string &detail) {
    detail = Str("{cmd_size=%u cmd2_size=%u cmd2_fd=%d cmd_type=%u extra_fd=%d fences=[",
                 c.cmd_size, c.cmd2_size, c.cmd2_fd, c.cmd_type, c.extra_fd);
    for (uint32_t i = 0; i < kVpuAsyncFenceEntries; ++i) {
      const vpudrv_fence_entry_t &e = c.fences[i];
      detail += Str("%s{kind=%u index=%d fd=%d skip=%u}", i ? " " : "", e.kind, e.index, e.dma_fd,
                    e.skip_fence_track);
    }
    detail += "]}";
    if (c.cmd_size > kMaxProgramWords || c.cmd2_size > kMaxProgramWords)
      return EINVAL;

    Command cmd;
    cmd.node = node;
    cmd.cmd_type = c.cmd_type;
    cmd.program.resize(c.cmd_size);
    if (int error = CopyFromCaller(cmd.program.data(), c.cmd, cmd.program.size() * 4))
      return error;
    std::vector<mivo_test::RegisterRecord> records;
    std::string error;
    // Decoded without running, so that a malformed program is refused when it is sent, even if it
    // would run much later from the queue.
    if (!mivo_test::DecodeProgram(cmd.program.data(), cmd.program.size(), &records, &error)) {
      Violation(NodeName(node) + " SEND_ASYNC_CMD program refused: " + error);
      return EINVAL;
    }
    for (const mivo_test::RegisterRecord &record : records) {
      if (record.kind == mivo_test::RecordKind::kRead) {
        Violation(NodeName(node) + " SEND_ASYNC_CMD program reads " +
                  mivo_test::FormatRecord(record) + " with no result buffer");
        return EINVAL;
      }
    }

    for (uint32_t i = 0; i < kVpuAsyncFenceEntries; ++i) {
      const vpudrv_fence_entry_t &e = c.fences[i];
      // The list ends at the first empty entry; anything behind it is ignored.
      if (e.kind == 0 || e.dma_fd < 0)
        break;
      // A nonzero skip_fence_track means that the sender has already created the fence, so none is
      // added here but completion still signals one.
      if (int rc = HoldFd(e.dma_fd, e.skip_fence_track == 0, cmd, nullptr))
        return rc;
      // Kinds 3 and 4 are outputs, which receive a picture if the core names one during the run.
      if (e.kind == 3 || e.kind == 4)
        cmd.filled_outputs.push_back(cmd.held.back().buffer);
    }
    if (c.extra_fd >= 0) {
      if (int rc = HoldFd(c.extra_fd, true, cmd, &cmd.extra_buffer))
        return rc;
    }
    if (c.cmd2_size != 0) {
      if (int rc = HoldFd(c.cmd2_fd, true, cmd, &cmd.cmd2_buffer))
        return rc;
      Buffer *buf = buffers[cmd.cmd2_buffer].get();
      // Widened to 64 bits before comparing the word count in bytes with the buffer size.
      if (static_cast<uint64_t>(c.cmd2_size) * 4 > buf->size) {
        Violation(Str("%s SEND_ASYNC_CMD second program of %u words outside its buffer of %u bytes",
                      NodeName(node).c_str(), c.cmd2_size, buf->size));
        return EINVAL;
      }
      std::vector<uint32_t> program(c.cmd2_size);
      if (!PreadAll(buf->memfd, program.data(), program.size() * 4, 0))
        return EIO;
      // Reads are allowed in this program, unlike the main one, because its buffer also takes the
      // results.
      if (!mivo_test::DecodeProgram(program.data(), program.size(), &records, &error)) {
        Violation(NodeName(node) + " SEND_ASYNC_CMD second program refused: " + error);
        return EINVAL;
      }
      cmd.cmd2_words = c.cmd2_size;
    }

    // The request is accepted from here on, and each hold taken below must be undone either by
    // FinishCommand or by the refusal path.
    cmd.seq = next_command++;
    for (const HeldFence &held : cmd.held) {
      Buffer *buf = buffers[held.buffer].get();
      ++buf->cmd_refs;
      if (held.adds)
        FenceAdd(*buf, "command queued");
    }
    detail += Str(" -> command#%llu", static_cast<unsigned long long>(cmd.seq));
    // In the other modes the programs run later, from CompletePending or from a poll that waits.
    if (completion != Completion::kImmediate) {
      queue.push_back(std::move(cmd));
      return 0;
    }
    if (!RunCommand(cmd, &error)) {
      Violation(NodeName(node) + " SEND_ASYNC_CMD program refused: " + error);
      for (const HeldFence &held : cmd.held) {
        Buffer *buf = buffers[held.buffer].get();
        // Only fences added above are signalled. One the sender created is left to it, since the
        // request failed; FinishCommand by contrast signals both sorts.
        if (held.adds)
          FenceSignal(*buf, "command refused");
        --buf->cmd_refs;
        MaybeRelease(buf);
      }
      return EINVAL;
    }
    FinishCommand(cmd);
    return 0;
  }

  int DoConfigSource(int node, vpudrv_src_buffer_t &s, std::string &detail) {
    detail = Str("{index=%d buf=%s}", s.index, DescribeBuffer(s.buf).c_str());
    uint64_t offset = 0;
    uint32_t bus = nodes[static_cast<size_t>(node)]->cfg.bus;
    uint64_t addr = s.buf.dev_addr != 0 ? s.buf.dev_addr : s.buf.phys_addr;
    // The range must lie inside a buffer of the card. Nothing else is done with it apart from the
    // record that SourceBuffers returns.
    if (BufferContaining(bus, addr, s.buf.size, &offset) == nullptr) {
      Violation(Str("%s CONFIG_SOURCE_BUFFER range 0x%llx+%u outside every buffer of bus %u",
                    NodeName(node).c_str(), static_cast<unsigned long long>(addr), s.buf.size,
                    bus));
      return EINVAL;
    }
    nodes[static_cast<size_t>(node)]->source_buffers.push_back(s);
    return 0;
  }

  int DoCommonMemory(int node, vpudrv_buffer_t &b, std::string &detail) {
    const Node &n = *nodes[static_cast<size_t>(node)];
    // Looks like an unknown request until ProvideCommonMemory has been called for the node.
    if (n.common_memory == 0)
      return ENOTTY;
    const Buffer &buf = *buffers.at(n.common_memory);
    const uint64_t addr = buf.addr_by_bus.at(n.cfg.bus);
    // Clears everything the caller passed in. The descriptor is then set to -1, because 0 would be
    // a valid one.
    b = vpudrv_buffer_t{};
    b.phys_addr = addr;
    b.dev_addr = addr;
    b.size = buf.size;
    b.dma_fd = -1;
    b.domain = kVpuDomainVisible;
    detail = Str("-> buffer#%llu phys=dev=0x%llx size=%u", static_cast<unsigned long long>(buf.id),
                 static_cast<unsigned long long>(addr), buf.size);
    return 0;
  }

  // Casts the argument to the structure that belongs to the request number. Ioctl has already
  // ruled out a null pointer. The return value is 0 or a positive errno, and detail collects text
  // for the trace.
  int Dispatch(int node, uint32_t nr, void *arg, std::string &detail) {
    Node &n = *nodes[static_cast<size_t>(node)];
    switch (nr) {
    case kVdevNrGetCommonMemory:
      return DoCommonMemory(node, *static_cast<vpudrv_buffer_t *>(arg), detail);
    case kVdevNrAllocDmaBuffer:
      return DoAllocate(node, *static_cast<vpudrv_buffer_t *>(arg), false, detail);
    case kVdevNrExportDmaBuffer:
      return DoAllocate(node, *static_cast<vpudrv_buffer_t *>(arg), true, detail);
    case kVdevNrFreeDmaBuffer:
      return DoFree(node, *static_cast<vpudrv_buffer_t *>(arg), detail);
    case kVdevNrImportDmaBuffer:
      return DoImport(node, *static_cast<vpudrv_buffer_t *>(arg), detail);
    case kVdevNrDmabufDestroy:
      return DoDestroy(node, *static_cast<vpudrv_buffer_t *>(arg), detail);
    case kVdevNrDmaFenceCreate:
      return DoFence(*static_cast<vpudrv_fence_t *>(arg), true, detail);
    case kVdevNrDmaFenceSignal:
      return DoFence(*static_cast<vpudrv_fence_t *>(arg), false, detail);
    case kVdevNrDmaTransfer:
      return DoTransfer(node, *static_cast<vpu_dma_info_t *>(arg), detail);
    case kVdevNrExecuteSyncCmd:
      return DoSync(node, *static_cast<vpudrv_sync_cmd_t *>(arg), detail);
    case kVdevNrSendAsyncCmd:
      return DoAsync(node, *static_cast<vpudrv_async_cmd_t *>(arg), detail);
    case kVdevNrConfigSourceBuffer:
      return DoConfigSource(node, *static_cast<vpudrv_src_buffer_t *>(arg), detail);
    case kVdevNrOpenInstanceId: {
      auto &info = *static_cast<vpudrv_inst_info_t *>(arg);
      // The lowest free id is given, so a closed one is reused first. With all 32 open the answer
      // is EBUSY.
      for (int id = 0; id < kInstanceIds; ++id) {
        if (!n.instances[id]) {
          n.instances[id] = true;
          info.inst_idx = id;
          detail = Str("-> inst_idx=%d", id);
          return 0;
        }
      }
      return EBUSY;
    }
    case kVdevNrCloseInstanceId: {
      auto &info = *static_cast<vpudrv_inst_info_t *>(arg);
      detail = Str("{inst_idx=%d}", info.inst_idx);
      // The range test has to come first, because the id is then used as an array index.
      if (info.inst_idx < 0 || info.inst_idx >= kInstanceIds || !n.instances[info.inst_idx])
        return EINVAL;
      n.instances[info.inst_idx] = false;
      return 0;
    }
    case kVdevNrIncreaseLoad: {
      auto &load = *static_cast<vpudrv_load_info_t *>(arg);
      detail = Str("{width=%u height=%u frame_rate=%u codec=%u}", load.width, load.height,
                   load.frame_rate, load.codec);
      n.loads.push_back(load);
      return 0;
    }
    case kVdevNrGetChipInfo: {
      // Filled in a zeroed local and assigned whole, so no old bytes from the caller survive in
      // fields left unset.
      vpudrv_chip_info_t info{};
      info.visible_limit = n.cfg.visible_limit;
      info.chip_id = n.cfg.chip_id;
      info.chip_flags = n.cfg.chip_flags;
      info.log_id = n.cfg.log_id;
      info.product_id = n.cfg.product_code;
      *static_cast<vpudrv_chip_info_t *>(arg) = info;
      detail = Str("-> {visible_limit=0x%llx chip_id=%u chip_flags=0x%x log_id=%u product_id=0x%x}",
                   static_cast<unsigned long long>(info.visible_limit), info.chip_id,
                   info.chip_flags, info.log_id, info.product_id);
      return 0;
    }
    case kVdevNrGetMeminfo: {
      vpudrv_meminfo_t info{};
      info.is_smallbar = n.cfg.is_smallbar;
      info.visiblemem_free = n.cfg.visiblemem_free;
      info.invisiblemem_free = n.cfg.invisiblemem_free;
      *static_cast<vpudrv_meminfo_t *>(arg) = info;
      detail = Str("-> {is_smallbar=%u visible=%llu invisible=%llu}", info.is_smallbar,
                   static_cast<unsigned long long>(info.visiblemem_free),
                   static_cast<unsigned long long>(info.invisiblemem_free));
      return 0;
    }
    case kVdevNrGetWorkload: {
      vpudrv_workload_t load{};
      // The configured number stands for load from elsewhere, and open instances add to it: 2
      // configured and 3 open report 5.
      load.inst = n.cfg.inst;
      for (bool open : n.instances)
        load.inst += open ? 1 : 0;
      load.product_code = n.cfg.product_code;
      load.workload = n.cfg.workload;
      *static_cast<vpudrv_workload_t *>(arg) = load;
      detail = Str("-> {inst=%u product_code=0x%x workload=%u}", load.inst, load.product_code,
                   load.workload);
      return 0;
    }
    case kVdevNrGetBusinfo: {
      static_cast<vpudrv_busid_t *>(arg)->busnumber = n.cfg.bus;
      detail = Str("-> {busnumber=%u}", n.cfg.bus);
      return 0;
    }
    default:
      return ENOTTY;
    }
  }

  // Turns the errno that Dispatch returns into the system call form of -1 with errno. Every
  // request is recorded, including injected failures, and one that cannot be decoded is stored as
  // number 0xffffffff.
  int Ioctl(int node, unsigned long request, void *arg) {
    int nr = VdevRequestNr(request);
    uint32_t unr = nr < 0 ? 0xffffffffu : static_cast<uint32_t>(nr);
    std::string detail;
    int error = 0;
    if (nr < 0)
      error = ENOTTY;
    else if (TakeRequestFault(unr, node, &error))
      detail = "(injected)";
    else if (arg == nullptr)
      error = EFAULT;
    else
      error = Dispatch(node, unr, arg, detail);
    requests.push_back({node, unr, error == 0 ? 0 : -1, error});
    Tracef("%s %s %s = %s", NodeName(node).c_str(), nr < 0 ? "request" : RequestName(unr),
           detail.c_str(), error == 0 ? "0" : std::strerror(error));
    if (error == 0)
      return 0;
    // Set last, because the logging above may change errno.
    errno = error;
    return -1;
  }

  // --- seam entries ------------------------------------------------------

  int NodeOfPath(const char *path) const {
    // The rest of the path must equal a node's name exactly. The result is the position in the
    // node list, not a number taken from the name.
    if (path == nullptr || std::strncmp(path, "/dev/", 5) != 0)
      return -1;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i]->cfg.name == path + 5)
        return static_cast<int>(i);
    return -1;
  }

  static bool IsVpuPath(const char *path) {
    // Catches VPU paths that are not configured, so that they fail with ENOENT and never open a
    // real device of the machine.
    return path != nullptr && std::strncmp(path, "/dev/vpu", 8) == 0;
  }

  bool IsDevDir(const char *name) const {
    return name != nullptr && (std::strcmp(name, "/dev") == 0 || std::strcmp(name, "/dev/") == 0);
  }
};

namespace {

std::atomic<StandIn::State *> g_state{nullptr};

int SeamOpen(const char *path, int flags, mode_t mode) {
  StandIn::State *s = g_state.load();
  if (s == nullptr)
    return ::open(path, flags, mode);
  std::lock_guard<std::recursive_mutex> lock(s->mu);
  int error = 0;
  // This countdown runs on opens of every path, not only of nodes.
  if (s->TakeCallFault(Call::kOpen, &error)) {
    s->Tracef("open %s = %s (injected)", path, std::strerror(error));
    errno = error;
    return -1;
  }
  int node = s->NodeOfPath(path);
  if (node < 0) {
    if (StandIn::State::IsVpuPath(path)) {
      s->Tracef("open %s = ENOENT", path);
      errno = ENOENT;
      return -1;
    }
    return ::open(path, flags, mode);
  }
  s->opened_node_paths.push_back(path);
  // An empty memfd serves as the node's descriptor: its number is reserved in the process, so it
  // cannot clash with another open file.
  int fd = ::memfd_create("vpu-standin-node", MFD_CLOEXEC);
  if (fd < 0)
    return -1;
  s->node_fds[fd] = node;
  s->Tracef("open %s -> fd %d (%s)", path, fd, s->NodeName(node).c_str());
  return fd;
}

int SeamClose(int fd) {
  StandIn::State *s = g_state.load();
  if (s == nullptr)
    return ::close(fd);
  std::lock_guard<std::recursive_mutex> lock(s->mu);
  int error = 0;
  // Closing a foreign descriptor does not use up an injected fault. An injected failure leaves the
  // descriptor open and known.
  bool ours = s->node_fds.count(fd) != 0 || s->dmabuf_fds.count(fd) != 0;
  if (ours && s->TakeCallFault(Call::kClose, &error)) {
    s->Tracef("close %d = %s (injected)", fd, std::strerror(error));
    errno = error;
    return -1;
  }
  auto node = s->node_fds.find(fd);
  if (node != s->node_fds.end()) {
    s->Tracef("close fd %d (%s)", fd, s->NodeName(node->second).c_str());
    s->node_fds.erase(node);
    return ::close(fd);
  }
  auto dmabuf = s->dmabuf_fds.find(fd);
  if (dmabuf != s->dmabuf_fds.end()) {
    Buffer *buf = s->buffers[dmabuf->second].get();
    // The entry goes before the descriptor is closed, because the system may reuse the number for
    // another file.
    s->dmabuf_fds.erase(dmabuf);
    s->Trace(
        Str("close dma-buf fd %d of buffer#%llu", fd, static_cast<unsigned long long>(buf->id)));
    int rc = ::close(fd);
    // The last descriptor may be the last holder, so buf must not be used after the release below.
    --buf->fd_refs;
    s->MaybeRelease(buf);
    return rc;
  }
  return ::close(fd);
}

int SeamIoctl(int fd, unsigned long request, void *arg) {
  StandIn::State *s = g_state.load();
  if (s == nullptr)
    return ::ioctl(fd, request, arg);
  std::lock_guard<std::recursive_mutex> lock(s->mu);
  auto node = s->node_fds.find(fd);
  if (node != s->node_fds.end())
    return s->Ioctl(node->second, request, arg);
  // Requests belong to nodes. One on a dma-buf is stopped here instead of reaching the memfd
  // behind it.
  if (s->dmabuf_fds.count(fd) != 0) {
    s->Tracef("ioctl 0x%lx on dma-buf fd %d = ENOTTY", request, fd);
    errno = ENOTTY;
    return -1;
  }
  return ::ioctl(fd, request, arg);
}

// Maps a buffer in one of two ways: through a node, with the bus address as the offset, or through
// a dma-buf, with an offset into the buffer. Both map the same memfd, so writes show on either
// side.
void *SeamMmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
  StandIn::State *s = g_state.load();
  if (s == nullptr)
    return ::mmap(addr, length, prot, flags, fd, offset);
  std::lock_guard<std::recursive_mutex> lock(s->mu);
  auto node = s->node_fds.find(fd);
  Buffer *dmabuf = s->BufferOfFd(fd);
  // Anonymous mappings pass -1, which is in neither table, and so go straight to the system.
  if (node == s->node_fds.end() && dmabuf == nullptr)
    return ::mmap(addr, length, prot, flags, fd, offset);
  int error = 0;
  const uint64_t off = static_cast<uint64_t>(offset);
  std::string what =
      Str("mmap fd %d offset 0x%llx length %zu", fd, static_cast<unsigned long long>(off), length);
  if (s->TakeCallFault(Call::kMmap, &error)) {
    s->Trace(what + " = " + std::strerror(error) + " (injected)");
    errno = error;
    return MAP_FAILED;
  }
  Buffer *buf = dmabuf;
  uint64_t map_offset = off;
  int via_node = -1;
  if (node != s->node_fds.end()) {
    via_node = node->second;
    const NodeConfig &cfg = s->nodes[static_cast<size_t>(via_node)]->cfg;
    // The offset has to be the start of a buffer. It has then done its work as an address, so the
    // mapping begins at byte 0 of the memfd.
    buf = s->BufferAt(cfg.bus, off);
    map_offset = 0;
    if (buf == nullptr || buf->domain == kVpuDomainDevice || off > cfg.visible_limit ||
        length == 0 || length > buf->size)
      error = EINVAL;
  } else if (length == 0 || off > buf->size || length > buf->size - off) {
    // The offset was compared before the subtraction, so a large one cannot wrap. Unlike the node
    // route, a dma-buf may be mapped from the middle.
    error = EINVAL;
  }
  void *map = MAP_FAILED;
  if (error == 0) {
    map = ::mmap(addr, length, prot, flags, buf->memfd, static_cast<off_t>(map_offset));
    if (map == MAP_FAILED)
      error = errno;
  }
  if (error != 0) {
    s->Trace(what + " = " + std::strerror(error));
    errno = error;
    return MAP_FAILED;
  }
  // Keyed by the address the system chose. The reference keeps the storage after the buffer itself
  // is freed, until SeamMunmap sees the address again.
  s->mappings[reinterpret_cast<uintptr_t>(map)] = {length, buf->id, via_node};
  ++buf->map_refs;
  s->Trace(what + Str(" -> %p (buffer#%llu)", map, static_cast<unsigned long long>(buf->id)));
  return map;
}

int SeamMunmap(void *addr, size_t length) {
  StandIn::State *s = g_state.load();
  if (s == nullptr)
    return ::munmap(addr, length);
  std::lock_guard<std::recursive_mutex> lock(s->mu);
  // Only the start address of a mapping is recognised; any other address goes to the system
  // untracked.
  auto found = s->mappings.find(reinterpret_cast<uintptr_t>(addr));
  if (found == s->mappings.end())
    return ::munmap(addr, length);
  int error = 0;
  if (s->TakeCallFault(Call::kMunmap, &error)) {
    s->Tracef("munmap %p = %s (injected)", addr, std::strerror(error));
    errno = error;
    return -1;
  }
  int rc = ::munmap(addr, length);
  // When the system refuses, the record and its reference stay, as the memory is still mapped.
  if (rc != 0)
    return rc;
  Buffer *buf = s->buffers[found->second.buffer].get();
  // The system has unmapped that part, but the record stays until a munmap at this address covers
  // the full length.
  if (length < found->second.length) {
    s->Trace(
        Str("munmap %p length %zu of %zu (partial, kept)", addr, length, found->second.length));
    return 0;
  }
  s->Tracef("munmap %p (buffer#%llu)", addr, static_cast<unsigned long long>(buf->id));
  s->mappings.erase(found);
  --buf->map_refs;
  s->MaybeRelease(buf);
  return 0;
}

// Decides readiness from fence counts and the command queue and never sleeps when one of its own
// descriptors is in the list. A wait that would time out returns 0 at once.
int SeamPoll(struct pollfd *fds, nfds_t nfds, int timeout) {
  StandIn::State *s = g_state.load();
  if (s == nullptr)
    return ::poll(fds, nfds, timeout);
  std::unique_lock<std::recursive_mutex> lock(s->mu);
  // What each descriptor is, looked up once: a fence wait polls one
  // descriptor per copy, so a few need no allocation.
  struct Polled {
    bool ours = false;
    bool dmabuf = false;
    uint64_t id = 0; // the buffer of a dma-buf, the node of a node descriptor
  };
  // Up to eight descriptors use the array on the stack.
  constexpr nfds_t kInlineFds = 8;
  Polled inline_polled[kInlineFds];
  std::unique_ptr<Polled[]> many_polled;
  Polled *polled = inline_polled;
  if (nfds > kInlineFds) {
    many_polled = std::make_unique<Polled[]>(nfds);
    polled = many_polled.get();
  }
  bool any_ours = false;
  for (nfds_t i = 0; i < nfds; ++i) {
    Polled &p = polled[i];
    auto buffer = s->dmabuf_fds.find(fds[i].fd);
    if (buffer != s->dmabuf_fds.end()) {
      p = {true, true, buffer->second};
    } else {
      auto node = s->node_fds.find(fds[i].fd);
      if (node != s->node_fds.end())
        p = {true, false, static_cast<uint64_t>(node->second)};
    }
    any_ours = any_ours || p.ours;
  }
  // An empty list also ends here, so the code below can rely on fds[0]. The lock is given up
  // because a real poll may block for long.
  if (!any_ours) {
    lock.unlock();
    return ::poll(fds, nfds, timeout);
  }
  int error = 0;
  if (s->TakeCallFault(Call::kPoll, &error)) {
    s->Tracef("poll fd %d = %s (injected)", fds[0].fd, std::strerror(error));
    errno = error;
    return -1;
  }
  short injected = 0;
  for (auto it = s->poll_faults.begin(); it != s->poll_faults.end(); ++it) {
    if (--it->first > 0)
      continue;
    injected = it->second;
    s->poll_faults.erase(it);
    break;
  }

  auto evaluate = [&]() {
    int ready = 0;
    bool injected_used = false;
    for (nfds_t i = 0; i < nfds; ++i) {
      fds[i].revents = 0;
      // Foreign descriptors in a mixed list are asked one by one without waiting.
      if (!polled[i].ours) {
        struct pollfd one = fds[i];
        if (::poll(&one, 1, 0) > 0)
          fds[i].revents = one.revents;
      } else if (injected != 0 && !injected_used) {
        // Goes to the first own descriptor only, and regardless of which events were asked for.
        fds[i].revents = injected;
        injected_used = true;
      } else {
        bool busy;
        if (polled[i].dmabuf) {
          // A completion may have ended buffers: look the buffer up afresh.
          auto buffer = s->buffers.find(polled[i].id);
          busy = buffer != s->buffers.end() && buffer->second->pending_fences > 0;
        } else {
          busy = s->NodeBusy(static_cast<int>(polled[i].id));
        }
        // A dma-buf is ready when no fence is pending, a node when no command of its own is
        // queued. Reading and writing are not told apart.
        if (!busy)
          fds[i].revents = static_cast<short>(fds[i].events & (POLLIN | POLLOUT));
      }
      ready += fds[i].revents != 0 ? 1 : 0;
    }
    return ready;
  };

  int ready = evaluate();
  // In this mode a wait is what makes the work finish: the whole queue is completed, then
  // readiness is judged again. A poll with a zero time-out only looks and completes nothing.
  if (ready == 0 && timeout != 0 && s->completion == Completion::kOnWait && !s->queue.empty()) {
    s->Complete(static_cast<size_t>(-1));
    ready = evaluate();
  }
  s->Tracef("poll fd %d events 0x%x timeout %d = %d revents 0x%x%s", fds[0].fd, fds[0].events,
            timeout, ready, fds[0].revents, ready == 0 ? " (time-out at once)" : "");
  return ready;
}

off_t SeamLseek(int fd, off_t offset, int whence) {
  StandIn::State *s = g_state.load();
  if (s != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(s->mu);
    int error = 0;
    if ((s->node_fds.count(fd) != 0 || s->dmabuf_fds.count(fd) != 0) &&
        s->TakeCallFault(Call::kLseek, &error)) {
      s->Tracef("lseek fd %d = %s (injected)", fd, std::strerror(error));
      errno = error;
      return -1;
    }
  }
  // The real call works on own descriptors as well. For a dma-buf, seeking to the end gives the
  // buffer size, since the memfd has exactly that length.
  return ::lseek(fd, offset, whence);
}

DIR *SeamOpendir(const char *name) {
  StandIn::State *s = g_state.load();
  if (s == nullptr || !s->IsDevDir(name))
    return ::opendir(name);
  std::lock_guard<std::recursive_mutex> lock(s->mu);
  int error = 0;
  if (s->TakeCallFault(Call::kOpendir, &error)) {
    s->Tracef("opendir %s = %s (injected)", name, std::strerror(error));
    errno = error;
    return nullptr;
  }
  // The names are fixed at this point, so entries added later show up only in a new listing.
  // SeamClosedir deletes it, or the destructor if it is never closed.
  auto *dir = new FakeDir();
  dir->names = {".", ".."};
  for (const auto &node : s->nodes)
    dir->names.push_back(node->cfg.name);
  for (const std::string &junk : s->junk_entries)
    dir->names.push_back(junk);
  s->dirs.insert(dir);
  s->Tracef("opendir %s (%zu entries)", name, dir->names.size());
  return reinterpret_cast<DIR *>(dir);
}

struct dirent *SeamReaddir(DIR *dir) {
  StandIn::State *s = g_state.load();
  if (s == nullptr)
    return ::readdir(dir);
  std::lock_guard<std::recursive_mutex> lock(s->mu);
  auto *fake = reinterpret_cast<FakeDir *>(dir);
  // A listing of another directory came from the real opendir and is passed on. Only the pointer
  // value is compared, so nothing is read through the cast.
  if (s->dirs.count(fake) == 0)
    return ::readdir(dir);
  if (fake->at >= fake->names.size())
    return nullptr;
  // The entry is stored in the listing itself, so the returned pointer is good until the next read
  // of the same listing.
  const std::string &name = fake->names[fake->at++];
  std::memset(&fake->entry, 0, sizeof(fake->entry));
  // Already advanced, so the inode numbers start at 1 and are never 0.
  fake->entry.d_ino = fake->at;
  fake->entry.d_type = name[0] == '.' ? DT_DIR : DT_CHR;
  fake->entry.d_reclen = sizeof(fake->entry);
  std::snprintf(fake->entry.d_name, sizeof(fake->entry.d_name), "%s", name.c_str());
  return &fake->entry;
}

int SeamClosedir(DIR *dir) {
  StandIn::State *s = g_state.load();
  if (s == nullptr)
    return ::closedir(dir);
  std::lock_guard<std::recursive_mutex> lock(s->mu);
  auto *fake = reinterpret_cast<FakeDir *>(dir);
  // Erasing doubles as the ownership test: nothing erased means that the system owns the
  // directory.
  if (s->dirs.erase(fake) == 0)
    return ::closedir(dir);
  delete fake;
  s->Trace("closedir /dev");
  return 0;
}

int SeamFlock(int fd, int operation) { return ::flock(fd, operation); }

int SeamAccess(const char *path, int mode) {
  StandIn::State *s = g_state.load();
  if (s == nullptr)
    return ::access(path, mode);
  std::lock_guard<std::recursive_mutex> lock(s->mu);
  // A configured node counts as accessible for every mode asked.
  if (s->NodeOfPath(path) >= 0)
    return 0;
  if (StandIn::State::IsVpuPath(path)) {
    errno = ENOENT;
    return -1;
  }
  return ::access(path, mode);
}

// The loader calls go straight through; the table carries them so that clients use one set of
// entries.
void *SeamDlopen(const char *file, int mode) { return ::dlopen(file, mode); }
void *SeamDlsym(void *handle, const char *name) { return ::dlsym(handle, name); }
int SeamDlclose(void *handle) { return ::dlclose(handle); }
char *SeamDlerror() { return ::dlerror(); }

// Filled by position, so the order must follow the members of OsSeamTable.
const OsSeamTable kStandInTable = {
    SeamOpen,   SeamClose,   SeamIoctl,   SeamMmap,     SeamMunmap, SeamPoll,
    SeamLseek,  SeamOpendir, SeamReaddir, SeamClosedir, SeamFlock,  SeamAccess,
    SeamDlopen, SeamDlsym,   SeamDlclose, SeamDlerror,
};

} // namespace

// --- LiveReport -------------------------------------------------------------

bool LiveReport::empty() const {
  return buffers.empty() && imports.empty() && mappings.empty() && instances.empty() &&
         descriptors.empty() && commands.empty();
}

// One line per item under its kind, with a fixed sentence when nothing is left, so the text is
// never empty.
std::string LiveReport::ToString() const {
  std::string text;
  auto section = [&text](const char *title, const std::vector<std::string> &lines) {
    for (const std::string &line : lines)
      text += std::string(title) + ": " + line + "\n";
  };
  section("buffer", buffers);
  section("import", imports);
  section("mapping", mappings);
  section("instance", instances);
  section("descriptor", descriptors);
  section("command", commands);
  return text.empty() ? "nothing live\n" : text;
}

// --- StandIn ----------------------------------------------------------------

StandIn::StandIn(std::vector<NodeConfig> nodes) : state_(std::make_unique<State>()) {
  for (NodeConfig &cfg : nodes) {
    if (cfg.name.empty())
      cfg.name = "vpu" + std::to_string(cfg.index);
    // Each node is allocated on its own, which keeps references to its executor valid when the
    // list grows.
    auto node = std::make_unique<Node>();
    node->cfg = std::move(cfg);
    state_->nodes.push_back(std::move(node));
  }
  StandIn::State *expected = nullptr;
  g_state.compare_exchange_strong(expected, state_.get());
}

StandIn::~StandIn() {
  State *s = state_.get();
  StandIn::State *expected = s;
  // Steps down first, and only if this object is the active one, so that the table leads to the
  // system again before the state is torn down.
  g_state.compare_exchange_strong(expected, nullptr);
  // What a client left open is cleaned up with the real calls, without going through the reference
  // counts.
  for (auto &mapping : s->mappings)
    ::munmap(reinterpret_cast<void *>(mapping.first), mapping.second.length);
  for (auto &fd : s->node_fds)
    ::close(fd.first);
  for (auto &fd : s->dmabuf_fds)
    ::close(fd.first);
  for (auto &buf : s->buffers)
    ::close(buf.second->memfd);
  for (FakeDir *dir : s->dirs)
    delete dir;
}

const OsSeamTable &StandIn::SeamTable() const { return kStandInTable; }

int StandIn::NodeCount() const { return static_cast<int>(state_->nodes.size()); }

std::string StandIn::NodePath(int node) const {
  return "/dev/" + state_->nodes.at(static_cast<size_t>(node))->cfg.name;
}

int StandIn::NodeOfDescriptor(int fd) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  auto found = state_->node_fds.find(fd);
  return found == state_->node_fds.end() ? -1 : found->second;
}

void StandIn::AddDevEntry(const std::string &name) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->junk_entries.push_back(name);
}

void StandIn::SetWorkload(int node, uint32_t workload, uint32_t inst) {
  // The second number is a base to which GET_WORKLOAD adds the open instances.
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->nodes.at(static_cast<size_t>(node))->cfg.workload = workload;
  state_->nodes.at(static_cast<size_t>(node))->cfg.inst = inst;
}

void StandIn::SetMeminfo(int node, uint8_t is_smallbar, uint64_t visible_mib,
                         uint64_t invisible_mib) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  NodeConfig &cfg = state_->nodes.at(static_cast<size_t>(node))->cfg;
  cfg.is_smallbar = is_smallbar;
  cfg.visiblemem_free = visible_mib;
  cfg.invisiblemem_free = invisible_mib;
}

mivo_test::RegisterProgramExecutor &StandIn::Executor(int node) {
  return state_->nodes.at(static_cast<size_t>(node))->executor;
}

std::vector<vpudrv_load_info_t> StandIn::Loads(int node) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  return state_->nodes.at(static_cast<size_t>(node))->loads;
}

std::vector<vpudrv_src_buffer_t> StandIn::SourceBuffers(int node) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  return state_->nodes.at(static_cast<size_t>(node))->source_buffers;
}

// Gives a node its common memory, once. False means that it already has some, that the size is 0,
// or that storage or an address could not be had.
bool StandIn::ProvideCommonMemory(int node, uint32_t size) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  Node &n = *state_->nodes.at(static_cast<size_t>(node));
  if (n.common_memory != 0 || size == 0)
    return false;
  int error = 0;
  Buffer *buf = state_->NewBuffer(size, kVpuDomainVisible, node, &error);
  if (buf == nullptr)
    return false;
  buf->common = true;
  if (state_->Place(node, *buf, false) != 0) {
    // The flag marks the driver as holder and would otherwise keep the failed buffer alive.
    buf->common = false;
    state_->MaybeRelease(buf);
    return false;
  }
  n.common_memory = buf->id;
  state_->Tracef("%s common memory buffer#%llu at 0x%llx size %u", state_->NodeName(node).c_str(),
                 static_cast<unsigned long long>(buf->id),
                 static_cast<unsigned long long>(buf->addr_by_bus[n.cfg.bus]), size);
  return true;
}

uint64_t StandIn::CommonMemoryAddress(int node) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  const Node &n = *state_->nodes.at(static_cast<size_t>(node));
  if (n.common_memory == 0)
    return 0;
  return state_->buffers.at(n.common_memory)->addr_by_bus.at(n.cfg.bus);
}

std::vector<int> StandIn::OpenInstances(int node) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  std::vector<int> ids;
  const Node &n = *state_->nodes.at(static_cast<size_t>(node));
  for (int id = 0; id < kInstanceIds; ++id)
    if (n.instances[id])
      ids.push_back(id);
  return ids;
}

// Makes a buffer that belongs to the caller and to no node. It has no bus address until the first
// import places it on a card. The returned descriptor is its only holder, so closing that without
// an import ends it.
int StandIn::MakeDmaBuf(uint32_t size) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  if (size == 0) {
    errno = EINVAL;
    return -1;
  }
  int error = 0;
  Buffer *buf = state_->NewBuffer(size, kVpuDomainVisible, -1, &error);
  if (buf == nullptr) {
    errno = error;
    return -1;
  }
  int fd = state_->NewDmaBufFd(*buf);
  if (fd < 0) {
    error = errno;
    state_->MaybeRelease(buf);
    // Restored because the release closes a descriptor and may change errno.
    errno = error;
    return -1;
  }
  state_->Tracef("caller dma-buf fd %d of buffer#%llu size %u", fd,
                 static_cast<unsigned long long>(buf->id), size);
  return fd;
}

int StandIn::PendingFences(int dma_fd) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  const Buffer *buf = state_->BufferOfFd(dma_fd);
  // Gives -1 for a descriptor that is not a known dma-buf, so that 0 means truly nothing pending.
  return buf == nullptr ? -1 : buf->pending_fences;
}

uint32_t StandIn::DmaBufSize(int dma_fd) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  const Buffer *buf = state_->BufferOfFd(dma_fd);
  return buf == nullptr ? 0 : buf->size;
}

bool StandIn::ReadDmaBuf(int dma_fd, uint64_t offset, void *out, size_t size) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  // A bad range only returns false here. The device versions below also record a violation, as
  // they stand for accesses by the hardware.
  const Buffer *buf = state_->DmaBufRange(dma_fd, offset, size);
  return buf != nullptr && PreadAll(buf->memfd, out, size, offset);
}

bool StandIn::WriteDmaBuf(int dma_fd, uint64_t offset, const void *data, size_t size) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  const Buffer *buf = state_->DmaBufRange(dma_fd, offset, size);
  return buf != nullptr && PwriteAll(buf->memfd, data, size, offset);
}

bool StandIn::ReadDevice(int node, uint64_t addr, void *out, size_t size) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  uint64_t offset = 0;
  // The address counts on the node's card, so a buffer not imported there cannot be reached by it.
  const Buffer *buf = state_->DeviceRange(node, addr, size, "read", &offset);
  return buf != nullptr && PreadAll(buf->memfd, out, size, offset);
}

bool StandIn::WriteDevice(int node, uint64_t addr, const void *data, size_t size) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  uint64_t offset = 0;
  const Buffer *buf = state_->DeviceRange(node, addr, size, "write", &offset);
  return buf != nullptr && PwriteAll(buf->memfd, data, size, offset);
}

// The bytes left from addr to the end of its buffer, without recording a violation. In a buffer of
// 0x800 bytes at 0x1000, address 0x1200 has 0x600 left. An address in a gap or past the end gives
// 0.
uint64_t StandIn::DeviceBytesFrom(int node, uint64_t addr) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  uint32_t bus = state_->nodes.at(static_cast<size_t>(node))->cfg.bus;
  auto it = state_->addr_index.upper_bound({bus, addr});
  if (it == state_->addr_index.begin())
    return 0;
  --it;
  if (it->first.first != bus)
    return 0;
  uint64_t end = it->first.second + state_->buffers.at(it->second)->size;
  return addr < end ? end - addr : 0;
}

// Only notes the picture; RunCommand copies it once the programs have finished. A second call in
// the same command replaces the first, and a call outside an asynchronous command is ignored.
void StandIn::FillOutputsFrom(uint64_t addr, uint32_t size) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  if (state_->running == nullptr)
    return;
  state_->running->fill = true;
  state_->running->fill_addr = addr;
  state_->running->fill_size = size;
}

bool StandIn::WriteCommandExtra(uint64_t offset, const void *data, size_t size) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  // False when no asynchronous command is running or when the running one came without an extra
  // descriptor.
  if (state_->running == nullptr || state_->running->extra_buffer == 0)
    return false;
  const Buffer *buf = state_->buffers.at(state_->running->extra_buffer).get();
  if (offset > buf->size || size > buf->size - offset)
    return false;
  return PwriteAll(buf->memfd, data, size, offset);
}

// Commands already queued stay queued after the change, even when the new mode is immediate.
void StandIn::SetCompletion(Completion mode) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->completion = mode;
}

// Completes up to max commands, oldest first, and returns how many there were. Commands refused
// while running are counted too.
size_t StandIn::CompletePending(size_t max) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  return state_->Complete(max);
}

size_t StandIn::QueuedCommands() const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  return state_->queue.size();
}

// The nth matching request from now fails with error, once. Values below 1 mean the next one, and
// a negative node means any node.
void StandIn::FailRequest(uint32_t nr, int nth, int error, int node) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->request_faults.push_back({nr, std::max(nth, 1), error, node});
}

void StandIn::FailCall(Call call, int nth, int error) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->call_faults.push_back({call, std::max(nth, 1), error});
}

// Faults of this kind return normally with the given event bits, while FailCall makes the poll
// itself fail.
void StandIn::InjectPollRevents(short revents, int nth) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->poll_faults.push_back({std::max(nth, 1), revents});
}

void StandIn::ShortImport(uint32_t size) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->short_import = true;
  state_->short_import_size = size;
}

// There is room for one such request, so a new call replaces one that has not been used yet.
void StandIn::PlaceNextBuffer(uint64_t addr, int nth) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->place_next_remaining = std::max(nth, 1);
  state_->place_next_addr = addr;
}

// Affects only buffers that have no address on the card yet. A visible buffer imported this way
// gets an address SeamMmap will not map through the node.
void StandIn::PlaceImportsAboveLimit(bool above) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->imports_above_limit = above;
}

void StandIn::SetTracing(bool on, size_t max_lines) {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->tracing = on;
  // At least one line is kept, and surplus lines are dropped from the oldest end. Switching
  // tracing off keeps what was already recorded.
  state_->trace_limit = std::max<size_t>(max_lines, 1);
  while (state_->trace.size() > state_->trace_limit)
    state_->trace.pop_front();
}

std::vector<std::string> StandIn::Trace() const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  return {state_->trace.begin(), state_->trace.end()};
}

std::string StandIn::TraceText() const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  std::string text;
  for (const std::string &line : state_->trace)
    text += line + "\n";
  return text;
}

bool StandIn::TraceHas(const std::string &needle) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  for (const std::string &line : state_->trace)
    if (line.find(needle) != std::string::npos)
      return true;
  return false;
}

// Violations, pending faults and all buffers stay; only the records of past calls go.
void StandIn::ClearTrace() {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  state_->trace.clear();
  state_->requests.clear();
  state_->opened_node_paths.clear();
}

std::vector<RequestRecord> StandIn::Requests() const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  return state_->requests;
}

size_t StandIn::RequestCount(uint32_t nr, int node) const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  size_t count = 0;
  // A negative node counts requests on all nodes. Failed and injected requests are included.
  for (const RequestRecord &record : state_->requests)
    count += record.nr == nr && (node < 0 || record.node == node) ? 1 : 0;
  return count;
}

std::vector<std::string> StandIn::OpenedNodePaths() const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  return state_->opened_node_paths;
}

// Hands the list over and leaves it empty, so each violation is returned once.
std::vector<std::string> StandIn::TakeViolations() {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  std::vector<std::string> taken;
  taken.swap(state_->violations);
  return taken;
}

// Lists what clients still hold, to show leaks at the end of a test.
LiveReport StandIn::Report() const {
  std::lock_guard<std::recursive_mutex> lock(state_->mu);
  const State &s = *state_;
  LiveReport report;
  for (const auto &entry : s.buffers) {
    const Buffer &buf = *entry.second;
    // Buffers held only by descriptors, imports, mappings or commands appear in those sections
    // instead. Common memory is left out, since the driver itself holds it.
    if (!buf.allocated && !buf.exported)
      continue;
    std::string where;
    for (const auto &placed : buf.addr_by_bus)
      where +=
          Str(" bus %u at 0x%llx", placed.first, static_cast<unsigned long long>(placed.second));
    report.buffers.push_back(Str(
        "buffer#%llu of %s, %u bytes, domain %u,%s%s%s", static_cast<unsigned long long>(buf.id),
        buf.home_node >= 0 ? s.NodeName(buf.home_node).c_str() : "caller", buf.size, buf.domain,
        where.c_str(), buf.allocated ? " allocated" : "", buf.exported ? " exported" : ""));
  }
  for (const auto &entry : s.imports)
    report.imports.push_back(Str(
        "import#%llu of buffer#%llu on %s at 0x%llx", static_cast<unsigned long long>(entry.first),
        static_cast<unsigned long long>(entry.second.buffer), s.NodeName(entry.second.node).c_str(),
        static_cast<unsigned long long>(entry.second.addr)));
  for (const auto &entry : s.mappings)
    report.mappings.push_back(
        Str("%p, %zu bytes of buffer#%llu%s%s", reinterpret_cast<void *>(entry.first),
            entry.second.length, static_cast<unsigned long long>(entry.second.buffer),
            entry.second.node >= 0 ? " through " : " through its dma-buf",
            entry.second.node >= 0 ? s.NodeName(entry.second.node).c_str() : ""));
  for (size_t i = 0; i < s.nodes.size(); ++i)
    for (int id = 0; id < kInstanceIds; ++id)
      if (s.nodes[i]->instances[id])
        report.instances.push_back(Str("%s instance %d", s.nodes[i]->cfg.name.c_str(), id));
  for (const auto &entry : s.node_fds)
    report.descriptors.push_back(Str("fd %d on %s", entry.first, s.NodeName(entry.second).c_str()));
  for (const auto &entry : s.dmabuf_fds)
    report.descriptors.push_back(Str("dma-buf fd %d of buffer#%llu", entry.first,
                                     static_cast<unsigned long long>(entry.second)));
  // Open listings have no descriptor number to show, so each adds the same line.
  for (size_t i = 0; i < s.dirs.size(); ++i)
    report.descriptors.push_back("listing of /dev");
  for (const Command &cmd : s.queue)
    report.commands.push_back(Str("command#%llu on %s", static_cast<unsigned long long>(cmd.seq),
                                  s.NodeName(cmd.node).c_str()));
  return report;
}

} // namespace vpu_standin
