// VPUResourceManagerIPCModel and the loading of the simulation library. The
// binary runs three times (MIVO_IPCMODEL_MODE): "loaded" in a folder whose
// drv/ holds the stand-in model, "noops" where drv/ holds a build lacking the
// DDR Ops entry point, and "absent" in a folder without drv/ but with the
// stand-in on LD_LIBRARY_PATH.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../log_capture.h"
#include "chip_device.h"
#include "resource_ipcmodel.h"
#include "vpu_driver_abi.h"

// Exercises the manager that keeps resources in a simulation library's memory, from loading that
// library to freeing the last block. Mode() tells which run this is, and tests that don't apply to
// it skip themselves. Model looks up control functions in the handle held by gIPCmodelLibCtx, so a
// test can watch and disturb the same library the manager talks to. Calls go in through
// ChipDevice, and the test then takes the requests the model recorded and compares them. A fixture
// test must destroy its resources and let its ChipDevice go out of scope, since TearDown expects
// no blocks or adapters left.
class ChipDeviceTestPeer {
public:
  static IVPUResourceManager *VpuManager(ChipDevice &device) {
    return device.m_vpu_resource_manager;
  }
};

namespace {

using ipcmodel_abi::DdrRequest;

// An unset variable gives an empty string, which matches no mode, so the tests skip instead of
// building a string from null.
std::string Mode() {
  const char *mode = std::getenv("MIVO_IPCMODEL_MODE");
  return mode ? mode : "";
}

// The test's view of the stand-in model, through its control entry points.
struct Model {
  size_t (*live)() = nullptr;
  int (*adapters)() = nullptr;
  void (*fail_next)(uint32_t) = nullptr;
  size_t (*take)(DdrRequest *, size_t) = nullptr;
  int (*access)(uint64_t, void *, size_t, int) = nullptr;

  // The handle must belong to an open library. dlsym gives null for a name it can't find, and
  // SetUp checks live, take and access.
  explicit Model(void *handle) {
    live = reinterpret_cast<size_t (*)()>(dlsym(handle, "MivoIpcStandinLiveBlocks"));
    adapters = reinterpret_cast<int (*)()>(dlsym(handle, "MivoIpcStandinOpenAdapters"));
    fail_next = reinterpret_cast<void (*)(uint32_t)>(dlsym(handle, "MivoIpcStandinFailNext"));
    take = reinterpret_cast<size_t (*)(DdrRequest *, size_t)>(
        dlsym(handle, "MivoIpcStandinTakeRequests"));
    access = reinterpret_cast<int (*)(uint64_t, void *, size_t, int)>(
        dlsym(handle, "MivoIpcStandinAccess"));
  }
  // Taking requests also removes them, so a later call returns just the newer ones. One call
  // fetches at most 64, and the min keeps a larger returned count from growing the vector with
  // entries the model never wrote.
  std::vector<DdrRequest> Requests() {
    std::vector<DdrRequest> out(64);
    out.resize(std::min<size_t>(take(out.data(), out.size()), out.size()));
    return out;
  }
};

class IpcModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (Mode() != "loaded")
      GTEST_SKIP() << "runs with the stand-in model in drv/";
    ASSERT_EQ(gIPCmodelLibCtx.loaded, 1u);
    model_ = std::make_unique<Model>(gIPCmodelLibCtx.handle);
    ASSERT_TRUE(model_->live && model_->take && model_->access);
    // Drops requests left over from earlier tests in the same process, so counts start at zero.
    model_->Requests();
  }
  // gtest runs this after a skipped SetUp too, when model_ is still null. The test's ChipDevice is
  // a local of the test body and already gone, so its adapter must be closed by now.
  void TearDown() override {
    if (model_) {
      EXPECT_EQ(model_->live(), 0u);
      EXPECT_EQ(model_->adapters(), 0);
    }
  }
  _VPUResource *Create(ChipDevice &device, uint32_t size) {
    _VPUResource *out = nullptr;
    _CREATE_VPU_RESOURCE_ARGS args{};
    args.size = size;
    args.resource = &out;
    args.flags = 0x20;
    EXPECT_EQ(device.CreateVPUResource(args), 0);
    return out;
  }
  std::unique_ptr<Model> model_;
};

TEST(IpcModelLoading, OpensOnlyTheCheckedFile) {
  // RTLD_NOLOAD returns a handle only if the library is already in the process, so these probes
  // show what was loaded without loading anything. A probe that succeeds still adds a reference,
  // which the dlclose calls at the end drop.
  void *on_path = dlopen("libmivovpu_ipcmodel.so", RTLD_NOW | RTLD_NOLOAD);
  char drv[PATH_MAX];
  const bool has_drv = realpath("drv/libmivovpu_ipcmodel.so", drv) != nullptr;
  void *checked = has_drv ? dlopen(drv, RTLD_NOW | RTLD_NOLOAD) : nullptr;
  if (Mode() == "loaded") {
    EXPECT_EQ(gIPCmodelLibCtx.loaded, 1u);
    ASSERT_NE(checked, nullptr);
    // dlopen returns the same handle for the same loaded file, so equality proves the context
    // opened the copy in drv/.
    EXPECT_EQ(checked, gIPCmodelLibCtx.handle);
    EXPECT_NE(gIPCmodelLibCtx.ddr_ops, nullptr);
  } else if (Mode() == "noops") {
    // Lacking an entry point, the library was closed again.
    EXPECT_TRUE(has_drv);
    EXPECT_EQ(checked, nullptr);
    EXPECT_EQ(gIPCmodelLibCtx.loaded, 0u);
    EXPECT_EQ(gIPCmodelLibCtx.handle, nullptr);
  } else if (Mode() == "absent") {
    // Nothing in drv/: not even the copy on the search path was opened.
    EXPECT_FALSE(has_drv);
    EXPECT_EQ(on_path, nullptr);
    EXPECT_EQ(gIPCmodelLibCtx.loaded, 0u);
    // This one really loads the library, so it must come after the on_path probe. It shows that
    // the search path does lead to a copy, which makes the null on_path meaningful.
    void *reachable = dlopen("libmivovpu_ipcmodel.so", RTLD_NOW);
    EXPECT_NE(reachable, nullptr) << "the stand-in should be on LD_LIBRARY_PATH";
    if (reachable)
      dlclose(reachable);
  } else {
    GTEST_SKIP() << "MIVO_IPCMODEL_MODE not set";
  }
  if (checked)
    dlclose(checked);
  if (on_path)
    dlclose(on_path);
}

TEST(IpcModelLoading, WithoutTheModelEveryCallFails) {
  if (Mode() != "absent" && Mode() != "noops")
    GTEST_SKIP() << "runs without a usable model";
  ChipDevice device(uint64_t(0));
  IVPUResourceManager *manager = ChipDeviceTestPeer::VpuManager(device);
  ASSERT_NE(manager, nullptr);
  // Starts as a non-null marker, so the null check below proves that the failed creation cleared
  // it.
  _VPUResource *out = reinterpret_cast<_VPUResource *>(0x1);
  _CREATE_VPU_RESOURCE_ARGS args{};
  args.size = 64;
  args.resource = &out;
  args.flags = 0x20;
  _VPUResource record{};
  record.flags = 0x20;
  void *data = nullptr;
  const std::string log = CaptureLog([&] {
    EXPECT_EQ(device.CreateVPUResource(args), -1);
    EXPECT_EQ(manager->Lock({&record, &data, 1}), -1);
    EXPECT_EQ(manager->Unlock({&record, 1}), -1);
    EXPECT_EQ(manager->DestroyVPUResource({&record, 0}), -1);
  });
  EXPECT_EQ(out, nullptr);
  EXPECT_NE(log.find("invalid gIPCmodelLibCtx!"), std::string::npos) << log;
  EXPECT_EQ(manager->GetDetectChipID(), 16);
}

TEST_F(IpcModelTest, RequestsReachTheModel) {
  ChipDevice device(uint64_t(0));
  // static_cast checks nothing at run time; it relies on this device having built the IPC model
  // manager.
  auto *manager = static_cast<VPUResourceManagerIPCModel *>(ChipDeviceTestPeer::VpuManager(device));
  EXPECT_EQ(model_->adapters(), 1);
  EXPECT_EQ(manager->GetLibHandle(), gIPCmodelLibCtx.handle);
  const uint64_t adapter = reinterpret_cast<uintptr_t>(manager->GetDdrAdapter());

  _VPUResource *resource = nullptr;
  _CREATE_VPU_RESOURCE_ARGS args{};
  // With args.size left at 0, the size comes from format and dimensions: 64 * 64 = 4096 pixels at
  // one and a half bytes each give 6144.
  args.format = 2;
  args.width = 64;
  args.height = 64;
  args.resource = &resource;
  args.flags = 0x20;
  ASSERT_EQ(device.CreateVPUResource(args), 0);
  ASSERT_NE(resource, nullptr);
  ASSERT_NE(resource->codec_buffer, nullptr);
  // Copied by value, because the addresses are still compared after the resource has been
  // destroyed.
  const vpudrv_buffer_t record = *resource->codec_buffer;
  EXPECT_EQ(record.size, 6144u);
  EXPECT_EQ(record.dma_fd, -1);
  EXPECT_EQ(resource->dma_fd, -1);
  EXPECT_NE(record.virt_addr, 0u);

  std::vector<DdrRequest> requests = model_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].adapter, adapter);
  EXPECT_EQ(requests[0].op, uint32_t(ipcmodel_abi::kDdrAlloc));
  EXPECT_EQ(requests[0].size, 6144u);

  // The model's content reaches the host copy only with sync.
  std::vector<uint8_t> content(6144);
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(model_->access(record.phys_addr, content.data(), content.size(), 1), 0);
  void *data = nullptr;
  ASSERT_EQ(device.Lock({resource, &data, 0}), 0);
  EXPECT_EQ(data, reinterpret_cast<void *>(static_cast<uintptr_t>(record.virt_addr)));
  EXPECT_EQ(device.Unlock({resource, 0}), 0);
  EXPECT_TRUE(model_->Requests().empty()); // sync 0 never contacts the model

  ASSERT_EQ(device.Lock({resource, &data, 1}), 0);
  EXPECT_EQ(std::memcmp(data, content.data(), content.size()), 0);
  // Changes the last byte, so the check below also proves that unlock sends back the full size.
  // The pattern had 6143 * 7 = 43001 there, which is 0xf9 in eight bits, so 0x99 can't be a
  // leftover.
  static_cast<uint8_t *>(data)[6143] = 0x99;
  EXPECT_EQ(device.Unlock({resource, 1}), 0);
  requests = model_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(requests[i].op, uint32_t(i == 0 ? ipcmodel_abi::kDdrLock : ipcmodel_abi::kDdrUnlock));
    EXPECT_EQ(requests[i].adapter, adapter);
    EXPECT_EQ(requests[i].host_addr, record.virt_addr);
    EXPECT_EQ(requests[i].ddr_addr, record.phys_addr);
    EXPECT_EQ(requests[i].size, 6144u);
  }
  uint8_t last = 0;
  std::vector<uint8_t> back(6144);
  ASSERT_EQ(model_->access(record.phys_addr, back.data(), back.size(), 0), 0);
  last = back[6143];
  EXPECT_EQ(last, 0x99);

  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
  requests = model_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].op, uint32_t(ipcmodel_abi::kDdrFree));
  EXPECT_EQ(requests[0].ddr_addr, record.phys_addr);
}

TEST_F(IpcModelTest, FailedRequests) {
  ChipDevice device(uint64_t(0));
  struct Row {
    uint32_t op;
    const char *log;
  };
  const Row rows[] = {{ipcmodel_abi::kDdrAlloc, "ALLOC failed!"},
                      {ipcmodel_abi::kDdrLock, "LOCK failed!"},
                      {ipcmodel_abi::kDdrUnlock, "UNLOCK failed!"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.log);
    _VPUResource *resource = row.op == ipcmodel_abi::kDdrAlloc ? nullptr : Create(device, 256);
    // Armed after Create has succeeded, so that the failure hits the call under test. It applies
    // once: the next row's Create works again, and so does the destroy below.
    model_->fail_next(row.op);
    void *data = reinterpret_cast<void *>(0x1);
    const std::string log = CaptureLog([&] {
      if (row.op == ipcmodel_abi::kDdrAlloc) {
        _CREATE_VPU_RESOURCE_ARGS args{};
        args.size = 256;
        args.resource = &resource;
        args.flags = 0x20;
        EXPECT_EQ(device.CreateVPUResource(args), -1);
        EXPECT_EQ(resource, nullptr);
      } else if (row.op == ipcmodel_abi::kDdrLock) {
        EXPECT_EQ(device.Lock({resource, &data, 1}), -1);
      } else {
        EXPECT_EQ(device.Unlock({resource, 1}), -1);
      }
    });
    EXPECT_NE(log.find(row.log), std::string::npos) << log;
    // Null after the failed allocation. A failed lock or unlock leaves the resource alive, and it
    // must still be freed.
    if (resource) {
      EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
    }
    EXPECT_EQ(model_->live(), 0u);
  }
}

TEST_F(IpcModelTest, NoCopiesWithoutTheModel) {
  ChipDevice device(uint64_t(0));
  _VPUResource *resource = Create(device, 64);
  std::vector<uint8_t> host(64, 0x42);
  int fd = -1;
  const std::string log = CaptureLog([&] {
    // The resource is real and 64 bytes fit it, so these refusals come from the operation and not
    // from a size check.
    EXPECT_EQ(device.ReadResource(host.data(), resource, 64), -1);
    EXPECT_EQ(device.WriteResource(resource, host.data(), 64), -1);
    EXPECT_EQ(device.CopyResource(resource, resource, 64), -1);
    EXPECT_EQ(device.ExportVPUResource({resource, &fd}), -1); // no DRM manager
  });
  EXPECT_NE(log.find("function not implememt"), std::string::npos) << log;
  EXPECT_EQ(host[0], 0x42);
  EXPECT_EQ(ChipDeviceTestPeer::VpuManager(device)->ExportVPUResource({resource, &fd}), -1);
  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
  // A resource without model memory has nothing to release.
  _VPUResource bare{};
  EXPECT_EQ(ChipDeviceTestPeer::VpuManager(device)->DestroyVPUResource({&bare, 0}), 0);
}

} // namespace
