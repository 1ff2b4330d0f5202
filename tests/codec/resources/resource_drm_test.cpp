// VPUResourceManagerDRM on the stand-in libdrm and VPU driver: loading
// libdrm, new GEM memory, adoption of dma-bufs and GEM names, CPU access and
// copies through node imports kept from the first copy until the resource
// goes or a copy through them fails.
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "drm_fixture.h"
#include "resource_drm.h"

namespace {

using resource_test::CreateArgs;
using resource_test::Pattern;

class ResourceDrmTest : public resource_test::DrmTest {
protected:
  // The kind bits in flags decide how external is read: a dma-buf descriptor, a GEM name or the
  // address of host data. A failed create is only recorded by EXPECT and the test runs on, so the
  // result may be null; callers that go on to dereference it check that themselves.
  _VPUResource *Create(ChipDevice &device, uint32_t size, uint32_t flags = 1,
                       uint64_t external = 0) {
    _VPUResource *out = nullptr;
    _CREATE_VPU_RESOURCE_ARGS args = CreateArgs(&out, 0, 0, 0, flags, size);
    args.external = external;
    EXPECT_EQ(device.CreateVPUResource(args), 0);
    return out;
  }
  // Tells the two ways of copying apart: a copy by DMA adds one request here, a copy by CPU adds
  // none. The count runs on for the whole life of the driver, so tests compare differences.
  size_t Transfers() { return driver().RequestCount(kVdevNrDmaTransfer); }
  // Imports the node holds at this moment, while ImportRequests counts those ever asked for. Both
  // are needed: one held import looks the same whether it was kept or ended and made again.
  size_t Imports(ChipDevice &device) { return ChipDeviceTestPeer::OwnNode(device)->ImportCount(); }
  size_t ImportRequests() { return driver().RequestCount(kVdevNrImportDmaBuffer); }
  // A GEM object of the test's own, with its handle and flink name.
  uint32_t MakeNamedObject(uint32_t size, uint32_t *handle) {
    drm_abi::GemCreate create{size, drm_abi::kGemFlagAlways, 0};
    EXPECT_EQ(drmIoctl(drm_fd_, drm_abi::kIoctlGemCreate, &create), 0);
    // The flink needs the handle that the create request wrote into its argument, so the order is
    // fixed. The handle stays the test's own and has to go through CloseObject, apart from any
    // handle the library opens by the name.
    drm_abi::GemFlink flink{create.gem_handle, 0};
    EXPECT_EQ(drmIoctl(drm_fd_, drm_abi::kIoctlGemFlink, &flink), 0);
    *handle = create.gem_handle;
    return flink.name;
  }
  void CloseObject(uint32_t handle) {
    drm_abi::GemClose close_args{handle, 0};
    EXPECT_EQ(drmIoctl(drm_fd_, drm_abi::kIoctlGemClose, &close_args), 0);
  }
};

TEST_F(ResourceDrmTest, LoadingLibdrm) {
  struct Row {
    const char *file; // what "libdrm.so" loads
    const char *what;
    const char *log;
    size_t names_tried;
  };
  // With an empty file no name loads, so the loader goes through ten names from "libdrm.so" to
  // "libdrm.so.9" and the log carries the error of the last. In the second row the first name does
  // load but lacks a function, and the search must stop there: one name tried.
  const Row rows[] = {
      {"", "dlopen fail", "load libdrm error: libdrm.so.9: no libdrm in tests", 10},
      {MIVO_DRM_STANDIN_NOIOCTL, "can not find symble", "load function error", 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    resource_test::Libdrm().file = row.file;
    std::string what;
    const std::string log = CaptureLog([&] {
      try {
        // The constructor itself throws when libdrm cannot be used. The exception is caught inside
        // the captured call so that the log is still returned; if nothing is thrown, what stays
        // empty and the comparison below fails.
        ChipDevice device(drm_fd_, 1);
      } catch (const std::logic_error &error) {
        what = error.what();
      }
    });
    EXPECT_EQ(what, row.what);
    EXPECT_NE(log.find(row.log), std::string::npos) << log;
    const std::vector<std::string> &tried = resource_test::Libdrm().tried;
    ASSERT_EQ(tried.size(), row.names_tried);
    EXPECT_EQ(tried.front(), "libdrm.so");
    EXPECT_EQ(tried.back(), row.names_tried == 10 ? "libdrm.so.9" : "libdrm.so");
    TearDown();
    SetUp();
  }
  // The stand-in loads: the device gets its DRM manager.
  ChipDevice device(drm_fd_, 1);
  EXPECT_EQ(device.GetDeviceMode(), uint32_t(ChipDevice::kDeviceModeNodeManager));
  ASSERT_NE(ChipDeviceTestPeer::DrmManager(device), nullptr);
  EXPECT_EQ(ChipDeviceTestPeer::DrmManager(device)->GetDetectChipID(), 7);
  // The chip id is asked of the driver again on this second call. With the request refused the
  // manager does not repeat the 7 it got before but answers 17.
  drm_standin::FailRequest(drm_abi::kIoctlChipInfo, EIO);
  CaptureLog([&] { EXPECT_EQ(ChipDeviceTestPeer::DrmManager(device)->GetDetectChipID(), 17); });
}

TEST_F(ResourceDrmTest, GemCreateFlags) {
  struct Row {
    uint8_t hint;
    int failing;      // placed creates refused with ENOMEM
    bool retry_fails; // the retry is refused as well
    int32_t result;
    std::vector<uint32_t> flags;
  };
  const uint32_t always = drm_abi::kGemFlagAlways, placed = drm_abi::kGemFlagPlaced;
  // The flags column lists every create request in order, refused ones included. With hint 1 and
  // one refusal, the request with the placed bit fails and a second one without it succeeds,
  // giving two entries and result 0. With two refusals armed the outcome is the same, because the
  // second request no longer asks for placement and so cannot use up the other refusal.
  const Row rows[] = {
      {0, 0, false, 0, {always}},
      {1, 0, false, 0, {always | placed}},
      {1, 1, false, 0, {always | placed, always}}, // one retry without bit 28
      {1, 1, true, -1, {always | placed, always}},
      {1, 2, false, 0, {always | placed, always}}, // the retry asks for nothing placed
      {0, 1, false, 0, {always}},                  // nothing placed asked, nothing refused
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "hint " << int(row.hint) << " failing " << row.failing
                                    << " retry fails " << row.retry_fails);
    drm_standin::SetChipInfo(7, row.hint);
    drm_standin::FailPlacedCreates(row.failing);
    if (row.retry_fails)
      drm_standin::FailRequest(drm_abi::kIoctlGemCreate, ENOMEM, 2);
    {
      ChipDevice device(drm_fd_, 1);
      _VPUResource *out = nullptr;
      int32_t result = 0;
      const std::string log =
          CaptureLog([&] { result = device.CreateVPUResource(CreateArgs(&out, 2, 64, 64, 1)); });
      EXPECT_EQ(result, row.result);
      EXPECT_EQ(drm_standin::CreateFlags(), row.flags);
      if (result == 0) {
        EXPECT_NE(out->gem_handle, 0u);
        EXPECT_GT(out->dma_fd, 0);
        // Creating memory does not import it into the VPU driver; the import is made by the first
        // copy.
        EXPECT_EQ(out->codec_buffer, nullptr);
        EXPECT_EQ(device.DestroyVPUResource({out, 0}), 0);
      } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_NE(log.find("failed to m_drm_gem_create"), std::string::npos) << log;
      }
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ResourceDrmTest, CreationFailuresGiveEverythingBack) {
  struct Row {
    const char *fault;
    uint32_t kind;
    const char *log;
  };
  // The prime fault appears three times because each kind meets it at a different step: new memory
  // and memory opened by name turn a handle into a descriptor, an adopted dma-buf turns a
  // descriptor into a handle. The log text tells which step gave up.
  const Row rows[] = {
      {"chip info", kVPUResourceKindNew, "failed to get chip info"},
      {"prime", kVPUResourceKindNew, "cfailed to obtain handle from fd"},
      {"prime", kVPUResourceKindDmaBuf, "drmPrimeFDToHandle error"},
      {"prime", kVPUResourceKindGemName, "drmPrimeHandleToFD error"},
      {"import", kVPUResourceKindDmaBuf, "ImportDmaBuffer error"},
      {"lseek", kVPUResourceKindDmaBuf, "no size for dma-buf"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.fault << " kind " << row.kind);
    {
      ChipDevice device(drm_fd_, 1);
      uint32_t own_handle = 0;
      const int caller_fd = driver().MakeDmaBuf(4096);
      uint64_t external = 0;
      if (row.kind == kVPUResourceKindDmaBuf)
        external = uint32_t(caller_fd);
      if (row.kind == kVPUResourceKindGemName)
        external = MakeNamedObject(4096, &own_handle);
      // Taken after the test's own named object exists, so that its handle is part of the
      // baseline. For the name row the count must return to this value, which means the handle
      // opened by the name was closed and the test's own was not.
      const size_t handles = drm_standin::HandleCount();
      const std::string fault = row.fault;
      if (fault == "chip info")
        drm_standin::FailRequest(drm_abi::kIoctlChipInfo, EIO);
      else if (fault == "prime")
        drm_standin::FailPrime(EIO);
      else if (fault == "import")
        driver().FailRequest(kVdevNrImportDmaBuffer);
      else
        driver().FailCall(vpu_standin::Call::kLseek);
      // A non-null start value shows that a failing create really writes null to the caller's
      // pointer and does not merely leave it alone.
      _VPUResource *out = reinterpret_cast<_VPUResource *>(0x1);
      _CREATE_VPU_RESOURCE_ARGS args = CreateArgs(&out, 0, 0, 0, 1 | row.kind, 0);
      // Adoptions pass size 0, which makes the library find the size itself. The lseek row depends
      // on this: with a size given there would be no need to ask the descriptor.
      args.size = row.kind == kVPUResourceKindNew ? 4096 : 0;
      args.external = external;
      int32_t result = 0;
      const std::string log = CaptureLog([&] { result = device.CreateVPUResource(args); });
      EXPECT_LT(result, 0);
      EXPECT_EQ(out, nullptr);
      EXPECT_NE(log.find(row.log), std::string::npos) << log;
      EXPECT_EQ(drm_standin::HandleCount(), handles);
      EXPECT_EQ(Imports(device), 0u);
      if (own_handle)
        CloseObject(own_handle);
      // A failed adoption leaves the descriptor with the caller, who still has to close it. It is
      // made in every row, used or not, so this close needs no condition.
      OsSeam().close(caller_fd);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ResourceDrmTest, ExportAndReleaseFailures) {
  ChipDevice device(drm_fd_, 1);
  _VPUResource *resource = Create(device, 4096);
  int fd = 1234;
  // An export passes the errno on as a negative value, here -EACCES, where many other calls in
  // these tests report a plain -1.
  drm_standin::FailPrime(EACCES);
  std::string log = CaptureLog([&] {
    EXPECT_EQ(device.ExportVPUResource({resource, &fd}), -EACCES);
  });
  EXPECT_NE(log.find("failed to obtain handle from fd"), std::string::npos) << log;

  // A failed copy whose import cannot be ended: the import stays with the
  // resource until it is destroyed.
  std::vector<uint8_t> host(4096, 0x21);
  driver().FailRequest(kVdevNrDmaTransfer);
  driver().FailRequest(kVdevNrDmabufDestroy);
  // At 4096 bytes the read is above the 2048 that still go by CPU, so it reaches the refused
  // transfer. Ending the import after that failure is refused too, which is why codec_buffer stays
  // set and the driver still lists one import. The destroy below tries again and, with both faults
  // used up, succeeds.
  log = CaptureLog([&] { EXPECT_EQ(device.ReadResource(host.data(), resource, 4096), -1); });
  EXPECT_NE(log.find("dma transfer error"), std::string::npos) << log;
  EXPECT_NE(log.find("DestroyDmaBuffer error"), std::string::npos) << log;
  EXPECT_NE(resource->codec_buffer, nullptr);
  EXPECT_EQ(driver().Report().imports.size(), 1u);
  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
  EXPECT_EQ(driver().Report().imports.size(), 0u);
}

TEST_F(ResourceDrmTest, CopiesThroughAKeptImport) {
  struct Row {
    bool write;
    int size;
    bool by_dma;
  };
  // The rows sit on both sides of each limit: reads go by CPU up to 2048 bytes and by DMA from
  // 2049, writes by CPU up to 65536 and by DMA from 65537. A copy of 0 bytes succeeds without a
  // transfer.
  const Row rows[] = {{false, 2048, false},
                      {false, 2049, true},
                      {true, 65536, false},
                      {true, 65537, true},
                      {true, 0, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << (row.write ? "write " : "read ") << row.size);
    {
      ChipDevice device(drm_fd_, 1);
      _VPUResource *resource = Create(device, 70000);
      ASSERT_NE(resource, nullptr);
      // One byte more than copied, so even an empty copy has host memory.
      std::vector<uint8_t> content = Pattern(static_cast<size_t>(row.size) + 1, 5);
      content.pop_back();
      content.reserve(content.size() + 1);
      // The extra byte is a guard. For a read of 2049 bytes, seen has 2050 and the last must still
      // be 0xee, or the copy ran past the size asked.
      std::vector<uint8_t> seen(content.size() + 1, 0xee);
      const size_t before = Transfers();
      if (row.write) {
        EXPECT_EQ(device.WriteResource(resource, const_cast<uint8_t *>(content.data()), row.size),
                  0);
        // The result is read straight from the GEM object rather than with ReadResource, so that a
        // mistake made alike in both directions cannot hide itself.
        ASSERT_TRUE(drm_standin::ReadObject(resource->gem_handle, 0, seen.data(), content.size()));
      } else {
        ASSERT_TRUE(
            drm_standin::WriteObject(resource->gem_handle, 0, content.data(), content.size()));
        EXPECT_EQ(device.ReadResource(seen.data(), resource, row.size), 0);
        EXPECT_EQ(seen.back(), 0xee);
      }
      EXPECT_EQ(std::memcmp(seen.data(), content.data(), content.size()), 0);
      EXPECT_EQ(Transfers() - before, row.by_dma ? 1u : 0u);
      // The import stays for the next copy, and goes with the resource.
      EXPECT_NE(resource->codec_buffer, nullptr);
      EXPECT_EQ(Imports(device), 1u);
      EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
      EXPECT_EQ(Imports(device), 0u);
    }
    TearDown();
    SetUp();
  }
}

// One import serves every copy, each of only the bytes asked; a failed copy
// ends it, and the next copy imports the memory afresh.
TEST_F(ResourceDrmTest, KeptImportCopiesOnlyTheRangeAsked) {
  ChipDevice device(drm_fd_, 1);
  constexpr uint32_t kSize = 70000;
  _VPUResource *resource = Create(device, kSize);
  ASSERT_NE(resource, nullptr);
  // The baseline comes before the first copy, so the import made by that copy is counted. The
  // write of 70000 bytes and the eight rows are nine copies in all, and together they may add only
  // one request.
  const size_t imports_before = ImportRequests();
  std::vector<uint8_t> whole = Pattern(kSize, 3);
  EXPECT_EQ(device.WriteResource(resource, whole.data(), int(kSize)), 0); // by DMA
  struct Row {
    bool write;
    int size;
  };
  // Large and small, read and write, CPU and DMA are mixed on purpose: only the read of 2049 bytes
  // goes by DMA, the others by CPU. Both ways have to work through the same import in turn.
  const Row rows[] = {{true, 100},   {false, 2048}, {true, 1},    {false, 1},
                      {true, 65536}, {false, 2049}, {true, 4097}, {false, 0}};
  uint8_t seed = 10;
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << (row.write ? "write " : "read ") << row.size);
    const size_t size = static_cast<size_t>(row.size);
    if (row.write) {
      // A new seed for each write makes the bytes differ from what the object held, so a write
      // that did nothing would show.
      std::vector<uint8_t> part = Pattern(size + 1, seed++);
      EXPECT_EQ(device.WriteResource(resource, part.data(), row.size), 0);
      // The vector whole mirrors what the object should hold. After a write of 100 bytes only its
      // first 100 change, and comparing all 70000 below shows any byte moved beyond the range.
      std::copy(part.begin(), part.begin() + row.size, whole.begin());
    } else {
      std::vector<uint8_t> seen(size + 1, 0xee);
      EXPECT_EQ(device.ReadResource(seen.data(), resource, row.size), 0);
      EXPECT_TRUE(std::equal(seen.begin(), seen.begin() + row.size, whole.begin()));
      EXPECT_EQ(seen[size], 0xee);
    }
    // Nothing past the range moved.
    std::vector<uint8_t> object(kSize);
    ASSERT_TRUE(drm_standin::ReadObject(resource->gem_handle, 0, object.data(), kSize));
    EXPECT_EQ(object, whole);
  }
  EXPECT_EQ(ImportRequests() - imports_before, 1u);
  EXPECT_EQ(Imports(device), 1u);

  // A failed copy ends the import; the next one maps the memory again and
  // sees what was written meanwhile.
  driver().FailRequest(kVdevNrDmaTransfer);
  std::vector<uint8_t> seen(4096);
  const std::string log =
      CaptureLog([&] { EXPECT_EQ(device.ReadResource(seen.data(), resource, 4096), -1); });
  EXPECT_NE(log.find("dma transfer error"), std::string::npos) << log;
  EXPECT_EQ(resource->codec_buffer, nullptr);
  EXPECT_EQ(Imports(device), 0u);
  const std::vector<uint8_t> later = Pattern(2048, 40);
  // Written behind the library's back while no import exists. The next read is 2048 bytes and so
  // goes by CPU; it sees this data only through a fresh mapping, which is the second import
  // request counted below.
  ASSERT_TRUE(drm_standin::WriteObject(resource->gem_handle, 0, later.data(), later.size()));
  seen.assign(2048, 0);
  EXPECT_EQ(device.ReadResource(seen.data(), resource, 2048), 0);
  EXPECT_EQ(seen, later);
  EXPECT_EQ(ImportRequests() - imports_before, 2u);
  EXPECT_EQ(Imports(device), 1u);
  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
  EXPECT_EQ(Imports(device), 0u);
}

TEST_F(ResourceDrmTest, RefusedCopiesLeaveNoImport) {
  ChipDevice device(drm_fd_, 1);
  _VPUResource *resource = Create(device, 4096);
  std::vector<uint8_t> host(8192, 0x11);
  struct Row {
    bool write;
    int size;
    const char *log;
    bool fail_dma;
  };
  // One byte over the size is refused, and so are negative sizes. The 70000 row is also larger
  // than the 8192 bytes of host memory, so the refusal has to come before any byte is touched.
  // Only the 4096 row fits the resource; it gets as far as the DMA transfer, which is made to
  // fail.
  const Row rows[] = {
      {false, 4097, "does not fit resource", false}, {true, 4097, "does not fit resource", false},
      {false, -1, "does not fit resource", false},   {true, -7, "does not fit resource", false},
      {false, 4096, "dma transfer error", true},     {true, 70000, "does not fit resource", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << (row.write ? "write " : "read ") << row.size);
    if (row.fail_dma)
      driver().FailRequest(kVdevNrDmaTransfer);
    const std::string log = CaptureLog([&] {
      EXPECT_EQ(row.write ? device.WriteResource(resource, host.data(), row.size)
                          : device.ReadResource(host.data(), resource, row.size),
                -1);
    });
    EXPECT_NE(log.find(row.log), std::string::npos) << log;
    EXPECT_EQ(resource->codec_buffer, nullptr);
    EXPECT_EQ(Imports(device), 0u);
  }
  // Neither the refused reads nor the failed transfer may have written to the caller's memory.
  EXPECT_EQ(host[0], 0x11);
  // The DRM manager has no copy of its own.
  const std::string log = CaptureLog([&] {
    EXPECT_EQ(ChipDeviceTestPeer::DrmManager(device)->CopyResource(resource, resource, 1), -1);
  });
  EXPECT_NE(log.find("function not implememt"), std::string::npos) << log;
  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
}

TEST_F(ResourceDrmTest, FilledFromHostData) {
  ChipDevice device(drm_fd_, 1);
  const std::vector<uint8_t> content = Pattern(100000, 7);
  // The address of the host data travels in external, and the memory is already filled when the
  // create returns: the check below finds the content without any write by the test.
  _VPUResource *resource = Create(device, 100000, 1 | kVPUResourceKindHostData,
                                  reinterpret_cast<uintptr_t>(content.data()));
  ASSERT_NE(resource, nullptr);
  std::vector<uint8_t> seen(content.size());
  ASSERT_TRUE(drm_standin::ReadObject(resource->gem_handle, 0, seen.data(), seen.size()));
  EXPECT_EQ(seen, content);
  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
  // Without host data nothing is created.
  _VPUResource *none = nullptr;
  CaptureLog([&] {
    EXPECT_EQ(
        device.CreateVPUResource(CreateArgs(&none, 0, 0, 0, 1 | kVPUResourceKindHostData, 64)), -1);
  });
  EXPECT_EQ(none, nullptr);
}

TEST_F(ResourceDrmTest, AdoptingOwnMemoryCountsHolders) {
  ChipDevice device(drm_fd_, 1);
  _VPUResource *resource = Create(device, 8192);
  const size_t handles = drm_standin::HandleCount();
  int exported[2] = {-1, -1};
  for (int &fd : exported) {
    ASSERT_EQ(device.ExportVPUResource({resource, &fd}), 0);
    EXPECT_GE(fd, 0);
    EXPECT_NE(fd, resource->dma_fd); // a new descriptor each time
  }
  EXPECT_NE(exported[0], exported[1]);
  for (int i = 0; i < 2; ++i) {
    // The descriptor leads back to memory the device already holds, so no second record is made.
    // The same pointer comes back with import_count raised, from 0 to 1 and then to 2, and no
    // handle is added.
    _VPUResource *again = Create(device, 0, 1 | kVPUResourceKindDmaBuf, uint32_t(exported[i]));
    EXPECT_EQ(again, resource);
    EXPECT_EQ(resource->import_count.load(), i + 1);
  }
  EXPECT_EQ(drm_standin::HandleCount(), handles);
  // Three holders need three destroys. The first two only lower import_count, 2 to 1 to 0, and the
  // record stays valid to read; the third closes the handle, after which the record must not be
  // touched.
  for (int count : {1, 0}) {
    EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
    EXPECT_EQ(resource->import_count.load(), count);
    EXPECT_EQ(drm_standin::HandleCount(), handles);
  }
  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
  EXPECT_EQ(drm_standin::HandleCount(), handles - 1);
  // Adoption does not take over the exported descriptors; they remain the caller's to close after
  // the memory is destroyed.
  for (int fd : exported)
    OsSeam().close(fd);
}

TEST_F(ResourceDrmTest, AdoptingADmaBufEndsItsImport) {
  struct Row {
    uint32_t size; // 0: from lseek
  };
  const Row rows[] = {{0}, {4096}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.size);
    {
      ChipDevice device(drm_fd_, 1);
      const int fd = driver().MakeDmaBuf(8192);
      ASSERT_GE(fd, 0);
      _VPUResource *resource = Create(device, row.size, 1 | kVPUResourceKindDmaBuf, uint32_t(fd));
      ASSERT_NE(resource, nullptr);
      // A size of 0 is replaced by the length of the dma-buf, 8192; a given size of 4096 is kept
      // even though the buffer is longer.
      EXPECT_EQ(resource->size, row.size ? row.size : 8192u);
      EXPECT_EQ(resource->dma_fd, fd);
      // A dma-buf is imported on adoption, unlike new memory or memory adopted by name, which wait
      // for the first copy.
      ASSERT_NE(resource->codec_buffer, nullptr);
      EXPECT_EQ(Imports(device), 1u);
      const std::vector<uint8_t> content = Pattern(4096, 2);
      EXPECT_EQ(device.WriteResource(resource, const_cast<uint8_t *>(content.data()), 4096), 0);
      std::vector<uint8_t> seen(4096);
      ASSERT_TRUE(driver().ReadDmaBuf(fd, 0, seen.data(), seen.size()));
      EXPECT_EQ(seen, content);
      EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
      EXPECT_EQ(Imports(device), 0u);
      EXPECT_NE(::fcntl(fd, F_GETFD), -1); // still the caller's, still open
      OsSeam().close(fd);
    }
    TearDown();
    SetUp();
  }
}

// A media driver may wrap the same dma-buf anew for every frame: the
// records share the descriptor's one GEM handle, which only the last
// destroy closes.
TEST_F(ResourceDrmTest, AdoptingOneDmaBufTwiceSharesItsHandle) {
  // Both orders are run because neither record may count as the handle's owner: whichever goes
  // first must leave it open for the other.
  for (bool first_goes_first : {true, false}) {
    SCOPED_TRACE(first_goes_first ? "first destroyed first" : "second destroyed first");
    {
      ChipDevice device(drm_fd_, 1);
      const int fd = driver().MakeDmaBuf(8192);
      ASSERT_GE(fd, 0);
      const size_t handles = drm_standin::HandleCount();
      _VPUResource *records[2] = {};
      for (_VPUResource *&record : records)
        record = Create(device, 0, 1 | kVPUResourceKindDmaBuf, uint32_t(fd));
      ASSERT_NE(records[0], nullptr);
      ASSERT_NE(records[1], nullptr);
      EXPECT_NE(records[0], records[1]);
      EXPECT_EQ(records[0]->gem_handle, records[1]->gem_handle);
      EXPECT_EQ(drm_standin::HandleCount(), handles + 1);

      _VPUResource *gone = records[first_goes_first ? 0 : 1];
      _VPUResource *kept = records[first_goes_first ? 1 : 0];
      EXPECT_EQ(device.DestroyVPUResource({gone, 0}), 0);
      // Were the handle closed here, the count would fall back to its starting value and the
      // remaining record would hold a dead handle. The 4096 bytes below then go out by CPU and
      // come back by DMA, so both ways are shown to work still.
      EXPECT_EQ(drm_standin::HandleCount(), handles + 1);
      const std::vector<uint8_t> content = Pattern(4096, 5);
      EXPECT_EQ(device.WriteResource(kept, const_cast<uint8_t *>(content.data()), 4096), 0);
      std::vector<uint8_t> seen(4096);
      EXPECT_EQ(device.ReadResource(seen.data(), kept, 4096), 0);
      EXPECT_EQ(seen, content);
      EXPECT_EQ(device.DestroyVPUResource({kept, 0}), 0);
      EXPECT_EQ(drm_standin::HandleCount(), handles);
      OsSeam().close(fd);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ResourceDrmTest, AdoptingByNameImportsAtFirstCopy) {
  ChipDevice device(drm_fd_, 1);
  uint32_t own_handle = 0;
  const uint32_t name = MakeNamedObject(16384, &own_handle);
  _VPUResource *resource = Create(device, 0, 1 | kVPUResourceKindGemName, name);
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->size, 16384u);
  // Opening the name gives a second handle to the same object. That is why data written through
  // own_handle is seen by the read, and why each handle is closed on its own.
  EXPECT_NE(resource->gem_handle, own_handle);
  EXPECT_GT(resource->dma_fd, 0);
  EXPECT_EQ(Imports(device), 0u);
  const std::vector<uint8_t> content = Pattern(16384, 4);
  ASSERT_TRUE(drm_standin::WriteObject(own_handle, 0, content.data(), content.size()));
  std::vector<uint8_t> seen(16384);
  EXPECT_EQ(device.ReadResource(seen.data(), resource, 16384), 0);
  EXPECT_EQ(seen, content);
  EXPECT_EQ(Imports(device), 1u);
  EXPECT_EQ(device.ReadResource(seen.data(), resource, 16), 0);
  EXPECT_EQ(Imports(device), 1u); // imported once
  // A failed copy ends the import but keeps the adopted record.
  driver().FailRequest(kVdevNrDmaTransfer);
  CaptureLog([&] { EXPECT_EQ(device.ReadResource(seen.data(), resource, 16384), -1); });
  EXPECT_EQ(Imports(device), 0u);
  // Memory created here loses its codec_buffer when a copy fails, but an adopted record keeps its
  // own, with the descriptor in it, for the next import. A non-null codec_buffer therefore does
  // not prove that an import is held.
  ASSERT_NE(resource->codec_buffer, nullptr);
  EXPECT_EQ(resource->codec_buffer->dma_fd, resource->dma_fd);
  EXPECT_EQ(device.ReadResource(seen.data(), resource, 16384), 0);
  EXPECT_EQ(seen, content);
  EXPECT_EQ(Imports(device), 1u);
  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
  EXPECT_EQ(Imports(device), 0u);
  // An unknown name adopts nothing.
  _VPUResource *none = nullptr;
  CaptureLog([&] {
    EXPECT_EQ(device.CreateVPUResource(CreateArgs(&none, 0, 0, 0, 1 | kVPUResourceKindGemName, 0)),
              -1);
  });
  EXPECT_EQ(none, nullptr);
  CloseObject(own_handle);
}

TEST_F(ResourceDrmTest, LockMapsAroundCpuAccess) {
  ChipDevice device(drm_fd_, 1);
  _VPUResource *resource = Create(device, 4096);
  void *data = reinterpret_cast<void *>(0x1);
  ASSERT_EQ(device.Lock({resource, &data, 0}), 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(resource->map_addr, data);
  std::memset(data, 0x3c, 4096);
  EXPECT_EQ(device.Unlock({resource, 0}), 0);
  EXPECT_EQ(resource->map_addr, nullptr);
  uint8_t byte = 0;
  // Offset 4095 is the last byte of the resource, so the mapping must have covered all of it and
  // reached the object itself.
  ASSERT_TRUE(drm_standin::ReadObject(resource->gem_handle, 4095, &byte, 1));
  EXPECT_EQ(byte, 0x3c);
  EXPECT_EQ(drm_standin::RequestCount(drm_abi::kIoctlGemCpuPrepare), 1u);
  EXPECT_EQ(drm_standin::RequestCount(drm_abi::kIoctlGemCpuFinish), 1u);

  struct Row {
    const char *fault;
    const char *log;
    size_t prepares; // sent by the failing lock
  };
  // The prepares column fixes the order inside Lock: mapping and waiting both come before the
  // prepare request, so when either fails none is sent. Whichever step fails, the caller's pointer
  // and map_addr must both end up null.
  const Row rows[] = {
      {"mmap", "Error mapping buffer", 0},
      {"prepare", "drm_gem_cpu_prepare error", 1},
      {"poll", "Error wait buffer", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.fault);
    const std::string fault = row.fault;
    if (fault == "mmap")
      driver().FailCall(vpu_standin::Call::kMmap);
    else if (fault == "prepare")
      drm_standin::FailRequest(drm_abi::kIoctlGemCpuPrepare, EIO);
    else
      driver().InjectPollRevents(POLLERR);
    const size_t prepares = drm_standin::RequestCount(drm_abi::kIoctlGemCpuPrepare);
    data = reinterpret_cast<void *>(0x1);
    const std::string log = CaptureLog([&] { EXPECT_LT(device.Lock({resource, &data, 0}), 0); });
    EXPECT_NE(log.find(row.log), std::string::npos) << log;
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(resource->map_addr, nullptr);
    EXPECT_EQ(drm_standin::RequestCount(drm_abi::kIoctlGemCpuPrepare) - prepares, row.prepares);
  }
  // Nothing is mapped at this point, since the failed locks left map_addr null, yet Unlock still
  // sends the finish request and reports its failure.
  drm_standin::FailRequest(drm_abi::kIoctlGemCpuFinish, EIO);
  std::string log = CaptureLog([&] { EXPECT_EQ(device.Unlock({resource, 0}), -1); });
  EXPECT_NE(log.find("drm_gem_cpu_fini error"), std::string::npos) << log;
  // A mapping that does not go away is reported, and stays for a retry.
  ASSERT_EQ(device.Lock({resource, &data, 0}), 0);
  driver().FailCall(vpu_standin::Call::kMunmap);
  log = CaptureLog([&] { EXPECT_EQ(device.Unlock({resource, 0}), -1); });
  EXPECT_NE(log.find("munmap failed"), std::string::npos) << log;
  // The address has to stay in the record, or the second Unlock would have nothing to unmap. The
  // fault is used up by then, so the retry succeeds and clears it.
  EXPECT_EQ(resource->map_addr, data);
  EXPECT_EQ(device.Unlock({resource, 0}), 0);
  EXPECT_EQ(resource->map_addr, nullptr);
  EXPECT_EQ(device.DestroyVPUResource({resource, 0}), 0);
}

TEST_F(ResourceDrmTest, ManagerClosesWhatIsStillListed) {
  _VPUResource *left = nullptr;
  {
    ChipDevice device(drm_fd_, 1);
    // Deliberately not destroyed, so that the end of the device has to release what its manager
    // still lists.
    left = Create(device, 4096);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(drm_standin::HandleCount(), 1u);
    // Reading a single byte is enough to make the import that should end with the manager.
    uint8_t byte = 0;
    EXPECT_EQ(device.ReadResource(&byte, left, 1), 0);
    EXPECT_EQ(Imports(device), 1u);
    EXPECT_EQ(driver().Report().imports.size(), 1u);
  }
  // The import kept since the copy ended with the manager.
  EXPECT_EQ(driver().Report().imports.size(), 0u);
  EXPECT_EQ(left->codec_buffer, nullptr);
  EXPECT_EQ(drm_standin::HandleCount(), 0u);
  // The manager closes the handle and the descriptor and marks the latter -1, but does not free
  // the record. It can still be read here, and the caller releases it with std::free.
  EXPECT_EQ(left->dma_fd, -1);
  std::free(left); // the record stays the caller's
}

TEST_F(ResourceDrmTest, DeviceWithoutDrmRefuses) {
  ChipDevice device(-1, 1);
  _VPUResource *out = reinterpret_cast<_VPUResource *>(0x1);
  int fd = -1;
  _VPUResource record{};
  // The flag that the other tests use to ask for DRM memory, so the export is treated as one of
  // such memory although no manager exists.
  record.flags = 1;
  CaptureLog([&] {
    EXPECT_EQ(device.CreateVPUResource(CreateArgs(&out, 2, 64, 64, 1)), -1);
    EXPECT_EQ(device.ExportVPUResource({&record, &fd}), -1);
  });
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(drm_standin::RequestCount(drm_abi::kIoctlGemCreate), 0u);
}

} // namespace
