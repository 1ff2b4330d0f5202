// The memory side of the simulation library libmivovpu_ipcmodel: its DDR
// adapter's entry points and the request record they take. A wire format
// shared with the tests' stand-in model.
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

} // namespace ipcmodel_abi
