// A stand-in for the simulation library libmivovpu_ipcmodel: the DDR adapter
// over malloc-backed model memory, and the command adapter of an encoder
// model that runs register programs against it.
//
// Conventions:
//   - An adapter handle is an opaque token; Init counts it open, Fini closed.
//   - ALLOC of size > 0 gives a fresh block at the next free model address,
//     4 KiB aligned, from 0x8000000000 up (40-bit addresses whose top byte
//     is set, as the model's registers carry them);
//     FREE, LOCK and UNLOCK of an address that is no live block, or a LOCK or
//     UNLOCK whose size passes the block, answer -1. LOCK copies the block
//     into host_addr, UNLOCK copies host_addr into the block.
//   - Every request is recorded. The next request of an op can be made to
//     fail (-1) with MivoIpcStandinFailNext.
//   - The control entry points (MivoIpcStandin...) are for tests, which find
//     them with dlsym on the library's handle; tests never link this library,
//     so that whether the codec library loaded it stays observable.
//   - Built without the DDR Ops entry point when IPCMODEL_STANDIN_WITHOUT_OPS,
//     without the command Ops entry point when
//     IPCMODEL_STANDIN_WITHOUT_CMD_OPS.
//
// Command adapter (the encoder model):
//   - AdapterInit opens an instance with a register file of its own; Fini
//     ends it. Every operation is recorded with its program words
//     (MivoIpcStandinTakeOps).
//   - Ops runs the program's "wv2r" records into the instance's registers,
//     then the command written to 0x200, and answers result_buf with "rr2m"
//     records of 0x208 (the command) and 0x20C (0), result_size = 8.
//   - SET_PARAM (0x200): records the picture size of 0x114 (width in bits
//     0-15, height in 16-31); fills the result area at the 40-bit address in
//     0x160 (top byte) / 0x164: word 0 the reference count (2), word 2 the
//     error information, word 4 = 1 for success; sets the fence word at
//     0x158/0x15C to 2.
//   - ENC_PIC (0x100): reads the picture's planes at 0x104-0x118 with the
//     luma pitch in 0x11C bits 16-31 and the chroma pitch in bits 0-15 (luma
//     rows, then the Cb rows, then the Cr rows of half the width) and writes
//     them as a raw payload at 0x124/0x128, cut at 0x12C bytes; result area
//     (0x18C/0x190) word 2 = the payload size, word 6 = 1; the fence word
//     (0x180/0x184) = 2.
//   - Knobs (MivoIpcStandinSetKnob): refuse the next operation of a code,
//     leave the fence word, answer failure (success words 0 with error
//     information 0xE1), a reference count.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "resource_ipcmodel_abi.h"

#define IPCMODEL_STANDIN_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint64_t kModelBase = 0x8000000000ULL;
constexpr uint32_t kWriteTag = 0x72327677; // "wv2r"
constexpr uint32_t kReadTag = 0x6D327272;  // "rr2m"
constexpr uint32_t kCommandReg = 0x200;
constexpr uint32_t kCmdSetParam = 0x200;
constexpr uint32_t kCmdPic = 0x100;
constexpr uint32_t kMaxRecordedWords = 256;

// An encoder model instance.
struct Instance {
  std::map<uint32_t, uint32_t> registers;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t Reg(uint32_t reg) const {
    auto found = registers.find(reg);
    return found == registers.end() ? 0 : found->second;
  }
  // The 40-bit address whose top byte is in high, the rest in low.
  uint64_t Address(uint32_t high, uint32_t low) const {
    return (uint64_t{Reg(high) & 0xFF} << 32) | Reg(low);
  }
};

struct Knobs {
  int refuse_op = -1;
  bool leave_fence = false;
  bool fail_results = false;
  uint32_t reference_count = 2;
};

struct Model {
  std::mutex mu;
  std::map<uint64_t, std::vector<uint8_t>> blocks; // ddr_addr -> memory
  uint64_t next_addr = kModelBase;
  std::vector<ipcmodel_abi::DdrRequest> requests;
  int adapters = 0;
  uint32_t next_adapter = 1;
  int fail_op = -1;
  std::map<uint64_t, Instance> instances;
  uint64_t next_instance = 1;
  Knobs knobs;
  std::vector<std::vector<uint32_t>> ops; // op code, then the program words
};

Model &TheModel() {
  static Model model;
  return model;
}

std::vector<uint8_t> *BlockAt(Model &m, uint64_t addr) {
  auto found = m.blocks.find(addr);
  return found == m.blocks.end() ? nullptr : &found->second;
}

#ifndef IPCMODEL_STANDIN_WITHOUT_CMD_OPS
// The bytes [addr, addr + size) of one block, or null.
uint8_t *ModelRange(Model &m, uint64_t addr, uint64_t size) {
  auto it = m.blocks.upper_bound(addr);
  if (it == m.blocks.begin())
    return nullptr;
  --it;
  const uint64_t offset = addr - it->first;
  if (offset > it->second.size() || size > it->second.size() - offset)
    return nullptr;
  return it->second.data() + offset;
}

bool PutWords(Model &m, uint64_t addr, const std::vector<uint32_t> &words) {
  uint8_t *at = ModelRange(m, addr, words.size() * 4);
  if (!at)
    return false;
  std::memcpy(at, words.data(), words.size() * 4);
  return true;
}

// The command's outcome in the result area and the fence word.
bool Finish(Model &m, const Instance &inst, std::vector<uint32_t> result, uint32_t result_high,
            uint32_t result_low, uint32_t fence_high, uint32_t fence_low) {
  if (!PutWords(m, inst.Address(result_high, result_low), result))
    return false;
  return m.knobs.leave_fence || PutWords(m, inst.Address(fence_high, fence_low), {2});
}

bool SetParam(Model &m, Instance &inst) {
  inst.width = inst.Reg(0x114) & 0xFFFF;
  inst.height = inst.Reg(0x114) >> 16;
  const bool ok = !m.knobs.fail_results;
  return Finish(m, inst, {m.knobs.reference_count, 0, ok ? 0u : 0xE1u, 0, ok ? 1u : 0u}, 0x160,
                0x164, 0x158, 0x15C);
}

bool EncPic(Model &m, Instance &inst) {
  const uint32_t pitches = inst.Reg(0x11C);
  const uint64_t planes[3] = {inst.Address(0x104, 0x110), inst.Address(0x108, 0x114),
                              inst.Address(0x10C, 0x118)};
  std::vector<uint8_t> payload;
  for (int p = 0; p < 3; ++p) {
    const uint32_t w = p == 0 ? inst.width : inst.width / 2;
    const uint32_t h = p == 0 ? inst.height : inst.height / 2;
    const uint32_t pitch = p == 0 ? pitches >> 16 : pitches & 0xFFFF;
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t *row = ModelRange(m, planes[p] + uint64_t{y} * pitch, w);
      if (!row)
        return false;
      payload.insert(payload.end(), row, row + w);
    }
  }
  payload.resize(std::min<size_t>(payload.size(), inst.Reg(0x12C)));
  uint8_t *out = ModelRange(m, inst.Address(0x124, 0x128), payload.size());
  if (!out)
    return false;
  std::memcpy(out, payload.data(), payload.size());
  const bool ok = !m.knobs.fail_results;
  return Finish(m, inst,
                {0, 0, static_cast<uint32_t>(payload.size()), 0, ok ? 0u : 0xE1u, 0, ok ? 1u : 0u},
                0x18C, 0x190, 0x180, 0x184);
}
#endif

} // namespace

IPCMODEL_STANDIN_API int MivoCVIPCModelDDRAdapterInit(void **adapter) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  if (!adapter)
    return -1;
  *adapter = reinterpret_cast<void *>(static_cast<uintptr_t>(0xada000 + m.next_adapter++));
  ++m.adapters;
  return 0;
}

IPCMODEL_STANDIN_API void MivoCVIPCModelDDRAdapterFini(void *adapter) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  if (adapter)
    --m.adapters;
}

#ifndef IPCMODEL_STANDIN_WITHOUT_OPS
IPCMODEL_STANDIN_API int MivoCVIPCModelDDRAdapterOps(ipcmodel_abi::DdrRequest *request) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  if (!request)
    return -1;
  m.requests.push_back(*request);
  if (m.fail_op == static_cast<int>(request->op)) {
    m.fail_op = -1;
    return -1;
  }
  switch (request->op) {
  case ipcmodel_abi::kDdrAlloc: {
    if (request->size == 0)
      return -1;
    const uint64_t addr = m.next_addr;
    m.next_addr += (uint64_t{request->size} + 0xFFF) & ~uint64_t{0xFFF};
    m.blocks[addr] = std::vector<uint8_t>(request->size, 0);
    request->ddr_addr = addr;
    return 0;
  }
  case ipcmodel_abi::kDdrFree:
    return m.blocks.erase(request->ddr_addr) ? 0 : -1;
  case ipcmodel_abi::kDdrLock:
  case ipcmodel_abi::kDdrUnlock: {
    std::vector<uint8_t> *block = BlockAt(m, request->ddr_addr);
    if (!block || request->size > block->size() || request->host_addr == 0)
      return -1;
    void *host = reinterpret_cast<void *>(static_cast<uintptr_t>(request->host_addr));
    if (request->op == ipcmodel_abi::kDdrLock)
      std::memcpy(host, block->data(), request->size);
    else
      std::memcpy(block->data(), host, request->size);
    return 0;
  }
  default:
    return -1;
  }
}
#endif

IPCMODEL_STANDIN_API int MivoCVIPCModelAdapterInit(uint64_t *handle, uint64_t ddr_adapter) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  if (!handle || ddr_adapter == 0)
    return -1;
  *handle = m.next_instance++;
  m.instances[*handle] = Instance();
  return 0;
}

IPCMODEL_STANDIN_API void MivoCVIPCModelAdapterFini(uint64_t handle) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  m.instances.erase(handle);
}

#ifndef IPCMODEL_STANDIN_WITHOUT_CMD_OPS
IPCMODEL_STANDIN_API int MivoCVIPCModelAdapterOps(ipcmodel_abi::AdapterOpsRecord *record) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  if (!record)
    return -1;
  auto found = m.instances.find(record->handle);
  if (found == m.instances.end() || !record->cmd_buf || !record->result_buf ||
      record->cmd_size % 4 != 0 || record->cmd_size > kMaxRecordedWords)
    return -1;
  Instance &inst = found->second;
  const auto *program = reinterpret_cast<const uint32_t *>(static_cast<uintptr_t>(record->cmd_buf));
  std::vector<uint32_t> trace{record->op};
  trace.insert(trace.end(), program, program + record->cmd_size);
  m.ops.push_back(trace);
  if (m.knobs.refuse_op == static_cast<int>(record->op)) {
    m.knobs.refuse_op = -1;
    return -1;
  }
  for (uint32_t i = 0; i < record->cmd_size; i += 4)
    if (program[i] == kWriteTag)
      inst.registers[program[i + 1]] = program[i + 2];
  const uint32_t command = inst.Reg(kCommandReg);
  bool ok = true;
  if (record->op == ipcmodel_abi::kOpSetParam && command == kCmdSetParam)
    ok = SetParam(m, inst);
  else if (record->op == ipcmodel_abi::kOpEncPic && command == kCmdPic)
    ok = EncPic(m, inst);
  if (!ok)
    return -1;
  auto *answer = reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(record->result_buf));
  const uint32_t words[8] = {kReadTag, 0x208, command, 0, kReadTag, 0x20C, 0, 0};
  std::memcpy(answer, words, sizeof(words));
  record->result_size = 8;
  return 0;
}
#endif

// --- control, for tests ----------------------------------------------------

IPCMODEL_STANDIN_API size_t MivoIpcStandinOpenInstances() {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  return m.instances.size();
}

// Knob names: "refuse_op" (the next operation of that code fails),
// "leave_fence", "fail_results", "reference_count"; 0 for a known name.
IPCMODEL_STANDIN_API int MivoIpcStandinSetKnob(const char *name, int64_t value) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  const std::string knob = name ? name : "";
  if (knob == "refuse_op")
    m.knobs.refuse_op = static_cast<int>(value);
  else if (knob == "leave_fence")
    m.knobs.leave_fence = value != 0;
  else if (knob == "fail_results")
    m.knobs.fail_results = value != 0;
  else if (knob == "reference_count")
    m.knobs.reference_count = static_cast<uint32_t>(value);
  else
    return -1;
  return 0;
}

IPCMODEL_STANDIN_API void MivoIpcStandinResetKnobs() {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  m.knobs = Knobs();
}

// Copies up to max recorded operations into out, each as kMaxRecordedWords + 1
// words (the op code, then the program, zero-filled), and forgets them;
// returns how many were recorded.
IPCMODEL_STANDIN_API size_t MivoIpcStandinTakeOps(uint32_t *out, size_t max) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  const size_t count = m.ops.size();
  for (size_t i = 0; i < count && i < max; ++i) {
    uint32_t *slot = out + i * (kMaxRecordedWords + 1);
    std::memset(slot, 0, (kMaxRecordedWords + 1) * 4);
    std::memcpy(slot, m.ops[i].data(), m.ops[i].size() * 4);
  }
  m.ops.clear();
  return count;
}

IPCMODEL_STANDIN_API size_t MivoIpcStandinLiveBlocks() {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  return m.blocks.size();
}

IPCMODEL_STANDIN_API int MivoIpcStandinOpenAdapters() {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  return m.adapters;
}

IPCMODEL_STANDIN_API void MivoIpcStandinFailNext(uint32_t op) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  m.fail_op = static_cast<int>(op);
}

// Copies up to max recorded requests into out and forgets them; returns how
// many were recorded.
IPCMODEL_STANDIN_API size_t MivoIpcStandinTakeRequests(ipcmodel_abi::DdrRequest *out, size_t max) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  const size_t count = m.requests.size();
  for (size_t i = 0; i < count && i < max; ++i)
    out[i] = m.requests[i];
  m.requests.clear();
  return count;
}

IPCMODEL_STANDIN_API int MivoIpcStandinAccess(uint64_t ddr_addr, void *data, size_t size,
                                              int write) {
  Model &m = TheModel();
  std::lock_guard<std::mutex> lock(m.mu);
  std::vector<uint8_t> *block = BlockAt(m, ddr_addr);
  if (!block || size > block->size())
    return -1;
  if (write)
    std::memcpy(block->data(), data, size);
  else
    std::memcpy(data, block->data(), size);
  return 0;
}
