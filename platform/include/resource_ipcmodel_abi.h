// The simulation library libmivovpu_ipcmodel: the entry points of its DDR
// adapter (memory) and of its command adapter, and the records they take. A
// wire format shared with the tests' stand-in model.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ipcmodel_abi {

enum DdrOp : uint32_t { kDdrAlloc = 0, kDdrFree = 1, kDdrLock = 2, kDdrUnlock = 3 };

struct DdrRequest {
  uint64_t adapter; // the manager's adapter handle
  uint32_t op;      // DdrOp
  uint32_t pad0;
  uint64_t host_addr; // LOCK, UNLOCK: the host copy
  uint64_t ddr_addr;  // ALLOC: written by the model; else the model memory
  uint32_t size;      // ALLOC: bytes wanted; LOCK, UNLOCK: bytes of the resource
  uint32_t pad1;
};
static_assert(sizeof(DdrRequest) == 40, "DDR request");
static_assert(offsetof(DdrRequest, op) == 8 && offsetof(DdrRequest, host_addr) == 16 &&
                  offsetof(DdrRequest, ddr_addr) == 24 && offsetof(DdrRequest, size) == 32,
              "DDR request fields");

typedef int (*DdrInitFn)(void **adapter);
typedef void (*DdrFiniFn)(void *adapter);
typedef int (*DdrOpsFn)(DdrRequest *request);

constexpr const char kDdrInitName[] = "MivoCVIPCModelDDRAdapterInit";
constexpr const char kDdrFiniName[] = "MivoCVIPCModelDDRAdapterFini";
constexpr const char kDdrOpsName[] = "MivoCVIPCModelDDRAdapterOps";

// Operation codes of the command adapter.
enum AdapterOp : uint32_t { kOpSetParam = 0, kOpEncPic = 1, kOpCreateInstance = 4 };

// One operation, run synchronously by the command adapter: the register
// program at cmd_buf is executed against the instance, and the model's
// answer (a program of "rr2m" records) is written to result_buf with its
// length in result_size.
struct AdapterOpsRecord {
  uint64_t handle; // the instance handle from AdapterInit
  uint32_t op;     // AdapterOp
  uint32_t reserved0;
  uint64_t cmd_buf;
  uint32_t cmd_size; // program length in 32-bit words
  uint32_t reserved1;
  uint64_t result_buf;
  uint32_t result_size; // written by the model: answer length in 32-bit words
  uint8_t reserved2[12];
};
static_assert(sizeof(AdapterOpsRecord) == 56, "adapter operation record");
static_assert(offsetof(AdapterOpsRecord, op) == 8 && offsetof(AdapterOpsRecord, cmd_buf) == 16 &&
                  offsetof(AdapterOpsRecord, cmd_size) == 24 &&
                  offsetof(AdapterOpsRecord, result_buf) == 32 &&
                  offsetof(AdapterOpsRecord, result_size) == 40,
              "adapter operation record fields");

typedef int (*AdapterInitFn)(uint64_t *handle, uint64_t ddr_adapter);
typedef void (*AdapterFiniFn)(uint64_t handle);
typedef int (*AdapterOpsFn)(AdapterOpsRecord *record);

constexpr const char kAdapterInitName[] = "MivoCVIPCModelAdapterInit";
constexpr const char kAdapterFiniName[] = "MivoCVIPCModelAdapterFini";
constexpr const char kAdapterOpsName[] = "MivoCVIPCModelAdapterOps";

} // namespace ipcmodel_abi
