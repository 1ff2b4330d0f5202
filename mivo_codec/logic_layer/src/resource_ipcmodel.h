// Video memory of the IPC simulation model: a block of model memory with a
// host copy beside it. The simulation library is opened once, when this
// library is loaded, if "drv/libmivovpu_ipcmodel.so" exists in the working
// directory.
#pragma once

#include <cstdint>

#include "resource_ipcmodel_abi.h"
#include "vpu_resource.h"

// The simulation library and its DDR adapter's entry points.
struct IPCmodelLibCtx {
  uint32_t loaded; // 1 once the library is open with all three entry points
  void *handle;
  ipcmodel_abi::DdrInitFn ddr_init;
  ipcmodel_abi::DdrFiniFn ddr_fini;
  ipcmodel_abi::DdrOpsFn ddr_ops;
};
extern IPCmodelLibCtx gIPCmodelLibCtx;

// The load-time steps, exposed for tests: opens the library at path (relative
// to the working directory) when the file exists; and closes it again.
void IPCModelLibraryLoad(const char *path);
void IPCModelLibraryUnload();

class VPUResourceManagerIPCModel : public IVPUResourceManager {
public:
  VPUResourceManagerIPCModel();
  ~VPUResourceManagerIPCModel() override;
  VPUResourceManagerIPCModel(const VPUResourceManagerIPCModel &) = delete;
  VPUResourceManagerIPCModel &operator=(const VPUResourceManagerIPCModel &) = delete;

  int CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args) override;
  int DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS args) override;
  int ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS args) override;
  // Refreshes the host copy from the model when args.sync is set.
  int Lock(_LOCK_ARGS args) override;
  // Writes the host copy back to the model when args.sync is set.
  int Unlock(_UNLOCK_ARGS args) override;
  int GetDetectChipID() override;

  // For the simulation encoder: the library and this manager's adapter.
  void *GetLibHandle() const override { return m_lib_handle; }
  void *GetDdrAdapter() const override { return m_ddr_adapter; }

private:
  // Whether the library is usable; logs when it is not.
  bool Usable() const;
  int Send(ipcmodel_abi::DdrRequest &request) const;
  // Sends op for the whole of record's memory: its host copy and model address.
  int SendWhole(uint32_t op, const vpudrv_buffer_t &record) const;

  uint32_t m_timeout = 10000;
  void *m_ddr_adapter = nullptr;
  void *m_lib_handle = nullptr;
};
