// A stand-in for the memory side of the simulation library
// libmivovpu_ipcmodel: the DDR adapter over malloc-backed model memory.
//
// Conventions:
//   - An adapter handle is an opaque token; Init counts it open, Fini closed.
//   - ALLOC of size > 0 gives a fresh block whose address is its ddr_addr;
//     FREE, LOCK and UNLOCK of an address that is no live block, or a LOCK or
//     UNLOCK whose size passes the block, answer -1. LOCK copies the block
//     into host_addr, UNLOCK copies host_addr into the block.
//   - Every request is recorded. The next request of an op can be made to
//     fail (-1) with MivoIpcStandinFailNext.
//   - The control entry points (MivoIpcStandin...) are for tests, which find
//     them with dlsym on the library's handle; tests never link this library,
//     so that whether the codec library loaded it stays observable.
//   - Built without the DDR Ops entry point when IPCMODEL_STANDIN_WITHOUT_OPS.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "resource_ipcmodel_abi.h"

#define IPCMODEL_STANDIN_API extern "C" __attribute__((visibility("default")))

namespace {

struct Model {
  std::mutex mu;
  std::map<uint64_t, std::vector<uint8_t>> blocks; // ddr_addr -> memory
  std::vector<ipcmodel_abi::DdrRequest> requests;
  int adapters = 0;
  uint32_t next_adapter = 1;
  int fail_op = -1;
};

Model &TheModel() {
  static Model model;
  return model;
}

std::vector<uint8_t> *BlockAt(Model &m, uint64_t addr) {
  auto found = m.blocks.find(addr);
  return found == m.blocks.end() ? nullptr : &found->second;
}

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
    std::vector<uint8_t> block(request->size, 0);
    const uint64_t addr = reinterpret_cast<uintptr_t>(block.data());
    m.blocks[addr] = std::move(block); // the vector's storage moves with it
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

// --- control, for tests ----------------------------------------------------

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
