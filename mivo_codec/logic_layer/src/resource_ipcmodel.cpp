/*
 * Backs video memory with a simulation library that is loaded at run time. The loader fills one
 * process-wide context, through which each manager opens its own adapter on construction and later
 * sends its requests. A resource pairs a block of model memory with a malloc'd host copy; callers
 * work on the host copy, and synchronised Lock and Unlock pass both addresses to the model. The
 * library must be loaded before a manager is built and stay loaded until it is destroyed, or the
 * manager refuses requests.
 */
#include "resource_ipcmodel.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logger/logger.h"
#include "os_seam.h"
#include "vpu_driver_abi.h"

// Shared by the loader and the managers without a lock, so loading and unloading must not overlap
// with their use.
IPCmodelLibCtx gIPCmodelLibCtx;

namespace {

// A relative path, so the model is found only when the process starts in the directory that holds
// drv.
constexpr const char kModelLibrary[] = "drv/libmivovpu_ipcmodel.so";

// dlerror returns null when no error is pending, and null must not reach a %s.
const char *DlErrorText() {
  const char *text = OsSeam().dlerror();
  return text ? text : "unknown error";
}

} // namespace

// Every early return leaves the context zeroed, which managers read as no model. Unload before
// loading again: the memset forgets an earlier handle without closing it.
void IPCModelLibraryLoad(const char *path) {
  std::memset(&gIPCmodelLibCtx, 0, sizeof(gIPCmodelLibCtx));
  if (OsSeam().access(path, F_OK) != 0)
    return; // no simulation model here
  // Load exactly the file that was found, not whatever the search path has.
  char absolute[PATH_MAX];
  if (!realpath(path, absolute)) {
    LOGIC_LOG(kLogError, "dlopen %s failed! %s\n", path, std::strerror(errno));
    return;
  }
  void *handle = OsSeam().dlopen(absolute, RTLD_NOW);
  if (!handle) {
    LOGIC_LOG(kLogError, "dlopen %s failed! %s\n", absolute, DlErrorText());
    return;
  }
  auto init =
      reinterpret_cast<ipcmodel_abi::DdrInitFn>(OsSeam().dlsym(handle, ipcmodel_abi::kDdrInitName));
  auto fini =
      reinterpret_cast<ipcmodel_abi::DdrFiniFn>(OsSeam().dlsym(handle, ipcmodel_abi::kDdrFiniName));
  auto ops =
      reinterpret_cast<ipcmodel_abi::DdrOpsFn>(OsSeam().dlsym(handle, ipcmodel_abi::kDdrOpsName));
  if (!init || !fini || !ops) {
    // Calls would go through null pointers: run without the model.
    LOGIC_LOG(kLogError, "%s lacks its DDR adapter entry points\n", absolute);
    OsSeam().dlclose(handle);
    return;
  }
  // Filled in only after all three entry points are found, so loaded == 1 means the pointers can
  // be called.
  gIPCmodelLibCtx.handle = handle;
  gIPCmodelLibCtx.ddr_init = init;
  gIPCmodelLibCtx.ddr_fini = fini;
  gIPCmodelLibCtx.ddr_ops = ops;
  gIPCmodelLibCtx.loaded = 1;
}

// A second call does nothing, because the handle is cleared. The function pointers stay set, so
// loaded must be tested before using them.
void IPCModelLibraryUnload() {
  if (gIPCmodelLibCtx.handle) {
    OsSeam().dlclose(gIPCmodelLibCtx.handle);
    gIPCmodelLibCtx.loaded = 0;
    gIPCmodelLibCtx.handle = nullptr;
  }
}

__attribute__((constructor)) static void LoadModelLibraryAtStart() {
  IPCModelLibraryLoad(kModelLibrary);
}

// A manager that outlives this sees loaded as 0 and does not call into the closed library from its
// destructor.
__attribute__((destructor)) static void UnloadModelLibraryAtExit() { IPCModelLibraryUnload(); }

VPUResourceManagerIPCModel::VPUResourceManagerIPCModel() {
  if (gIPCmodelLibCtx.loaded == 1) {
    gIPCmodelLibCtx.ddr_init(&m_ddr_adapter);
    // Kept as the mark that this manager opened an adapter; Usable and the destructor test it.
    m_lib_handle = gIPCmodelLibCtx.handle;
  }
}

VPUResourceManagerIPCModel::~VPUResourceManagerIPCModel() {
  // Only an adapter this manager opened is closed.
  if (gIPCmodelLibCtx.loaded == 1 && m_lib_handle)
    gIPCmodelLibCtx.ddr_fini(m_ddr_adapter);
}

bool VPUResourceManagerIPCModel::Usable() const {
  // A manager made without the library stays without it.
  if (gIPCmodelLibCtx.loaded != 1 || !m_lib_handle || !gIPCmodelLibCtx.ddr_ops) {
    LOGIC_LOG(kLogError, "invalid gIPCmodelLibCtx!\n");
    return false;
  }
  return true;
}

// Fills in the adapter, so callers set only the other fields. The request is passed by pointer and
// also carries results back: an allocation's address is read from ddr_addr. Callers take 0 as
// success.
int VPUResourceManagerIPCModel::Send(ipcmodel_abi::DdrRequest &request) const {
  request.adapter = reinterpret_cast<uintptr_t>(m_ddr_adapter);
  return gIPCmodelLibCtx.ddr_ops(&request);
}

int VPUResourceManagerIPCModel::SendWhole(uint32_t op, const vpudrv_buffer_t &record) const {
  ipcmodel_abi::DdrRequest request{};
  request.op = op;
  request.host_addr = record.virt_addr;
  request.ddr_addr = record.phys_addr;
  request.size = record.size;
  return Send(request);
}

// Acquires the record, the model block and the host copy in that order, and a failure gives back
// those already taken. The caller's resource is changed only once all three exist, and then only
// in codec_buffer and dma_fd.
int VPUResourceManagerIPCModel::CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args) {
  if (!Usable())
    return -1;
  if (!args.resource || !*args.resource) {
    LOGIC_LOG(kLogError, "no resource record to create\n");
    return -1;
  }
  auto *record = static_cast<vpudrv_buffer_t *>(std::malloc(sizeof(vpudrv_buffer_t)));
  if (!record) {
    LOGIC_LOG(kLogError, "malloc CodecBuffer_t failed!\n");
    return -1;
  }
  ipcmodel_abi::DdrRequest alloc{};
  alloc.op = ipcmodel_abi::kDdrAlloc;
  alloc.size = args.size;
  if (Send(alloc) != 0) {
    LOGIC_LOG(kLogError, "MivoCVIPCModelDDRAdapterOps: ALLOC failed!\n");
    std::free(record);
    return -1;
  }
  // malloc(0) may return null, which would look like a failure, so an empty resource gets one byte
  // while its recorded size stays 0.
  void *host = std::malloc(args.size ? args.size : 1);
  if (!host) {
    LOGIC_LOG(kLogError, "malloc host copy of %u bytes failed!\n", args.size);
    ipcmodel_abi::DdrRequest free_request{};
    free_request.op = ipcmodel_abi::kDdrFree;
    free_request.ddr_addr = alloc.ddr_addr;
    Send(free_request);
    std::free(record);
    return -1;
  }
  std::memset(record, 0, sizeof(*record));
  record->phys_addr = alloc.ddr_addr;
  record->virt_addr = reinterpret_cast<uintptr_t>(host);
  record->size = args.size;
  // No descriptor stands behind this memory, and 0 would be a valid descriptor number.
  record->dma_fd = -1;
  (*args.resource)->codec_buffer = record;
  (*args.resource)->dma_fd = -1;
  return 0;
}

int VPUResourceManagerIPCModel::DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS args) {
  if (!Usable())
    return -1;
  _VPUResource *resource = args.resource;
  // Nothing to release counts as success, so destroying the same resource twice is harmless;
  // codec_buffer is nulled below for this.
  if (!resource || !resource->codec_buffer)
    return 0;
  vpudrv_buffer_t *record = resource->codec_buffer;
  ipcmodel_abi::DdrRequest free_request{};
  free_request.op = ipcmodel_abi::kDdrFree;
  free_request.ddr_addr = record->phys_addr;
  // Sent before the record is freed, since the record holds the block's address. The resource
  // structure itself is not freed here.
  Send(free_request); // the model memory is gone either way
  std::free(reinterpret_cast<void *>(static_cast<uintptr_t>(record->virt_addr)));
  std::free(record);
  resource->codec_buffer = nullptr;
  return 0;
}

int VPUResourceManagerIPCModel::ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS args) {
  (void)args;
  return -1;
}

int VPUResourceManagerIPCModel::Lock(_LOCK_ARGS args) {
  if (!Usable())
    return -1;
  if (!args.data || !args.resource || !args.resource->codec_buffer) {
    LOGIC_LOG(kLogError, "lock of a resource without memory\n");
    return -1;
  }
  const vpudrv_buffer_t &record = *args.resource->codec_buffer;
  // Without sync the model is not told and the caller just gets the host pointer. If the request
  // fails, *args.data is left as it was.
  if (args.sync && SendWhole(ipcmodel_abi::kDdrLock, record) != 0) {
    LOGIC_LOG(kLogError, "MivoCVIPCModelDDRAdapterOps: LOCK failed!\n");
    return -1;
  }
  *args.data = reinterpret_cast<void *>(static_cast<uintptr_t>(record.virt_addr));
  return 0;
}

int VPUResourceManagerIPCModel::Unlock(_UNLOCK_ARGS args) {
  if (!Usable())
    return -1;
  if (!args.resource || !args.resource->codec_buffer) {
    LOGIC_LOG(kLogError, "unlock of a resource without memory\n");
    return -1;
  }
  // Lock made no mapping, so without sync there is nothing to undo; the host copy lives until the
  // resource is destroyed.
  if (!args.sync)
    return 0;
  if (SendWhole(ipcmodel_abi::kDdrUnlock, *args.resource->codec_buffer) != 0) {
    LOGIC_LOG(kLogError, "MivoCVIPCModelDDRAdapterOps: UNLOCK failed!\n");
    return -1;
  }
  return 0;
}

// A fixed answer that needs no library, so it works even when Usable would fail.
int VPUResourceManagerIPCModel::GetDetectChipID() { return 16; }
