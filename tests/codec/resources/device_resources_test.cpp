// ChipDevice's resource calls: the layout of each format family from the
// chip's alignments, and the routing of every call by the flags.
#include <atomic>
#include <cstring>
#include <thread>

#include "resource_fixture.h"

namespace {

using resource_test::CreateArgs;
using resource_test::Node;

class DeviceResourcesTest : public resource_test::ResourceTest {};

// Calls CalculateFormatResource directly, so the layout is checked apart from any allocation by a
// manager. The chip id decides the alignments, which is why each row starts afresh with its own
// node.
TEST_F(DeviceResourcesTest, LayoutByFormat) {
  struct Planes {
    uint32_t pitch[3];
    uint32_t offset[3];
  };
  // The planes of 1920x1080 on chip 7 (aligned to 1920x1088), by layout.
  const Planes semi_planar420 = {{1920, 1920, 0}, {0, 2088960, 0}};        // formats 2, 3
  // Luma takes 1920 * 1088 = 2088960 bytes and a chroma plane 960 * 544 = 522240, so the third
  // plane starts at 2611200.
  const Planes planar420 = {{1920, 960, 960}, {0, 2088960, 2611200}};      // formats 1, 4
  const Planes planar420_16 = {{3840, 1920, 1920}, {0, 4177920, 5222400}}; // format 5
  const Planes semi_planar420_16 = {{3840, 3840, 0}, {0, 4177920, 0}};     // format 10
  // Chroma keeps the full height here: 960 * 1088 = 1044480 bytes a plane, so the third starts at
  // 3133440 and the total is 4177920.
  const Planes planar422 = {{1920, 960, 960}, {0, 2088960, 3133440}};      // format 24
  // 40000x40000 in format 1.
  const Planes planar420_huge = {{40000, 20000, 20000}, {0, 1600000000, 2000000000}};
  const Planes none = {{0, 0, 0}, {0, 0, 0}};
  struct Row {
    uint32_t chip_id;
    uint32_t format;
    uint32_t width, height, size_in;
    int32_t result;
    uint32_t out_width, out_height;
    Planes planes;
    // On success the final size lands both here and in the arguments. On a failed row the record
    // stays at 0 while the arguments keep what the caller passed, such as 9.
    uint32_t size;     // record
    uint32_t size_out; // arguments after the call
    const char *log;
  };
  // Packed formats fill just the first pitch: format 96 at 16x16 aligns to 32x16, and a pitch of
  // 128 is 4 bytes a pixel, 2048 in total. The 32-bit limit applies to the end result: 40000x40000
  // in format 1 needs 2400000000 bytes and fits, 60000x60000 needs 5400000000 and is refused.
  const Row rows[] = {
      {7, 2, 1920, 1080, 0, 0, 1920, 1088, semi_planar420, 3133440, 3133440, ""},
      {7, 3, 1920, 1080, 0, 0, 1920, 1088, semi_planar420, 3133440, 3133440, ""},
      {7, 1, 1920, 1080, 0, 0, 1920, 1088, planar420, 3133440, 3133440, ""},
      {7, 4, 1920, 1080, 0, 0, 1920, 1088, planar420, 3133440, 3133440, ""},
      {7, 5, 1920, 1080, 0, 0, 1920, 1088, planar420_16, 6266880, 6266880, ""},
      {7, 10, 1920, 1080, 0, 0, 1920, 1088, semi_planar420_16, 6266880, 6266880, ""},
      {7, 24, 1920, 1080, 0, 0, 1920, 1088, planar422, 4177920, 4177920, ""},
      {7, 27, 1920, 1080, 0, 0, 1920, 1088, {{3840, 0, 0}, {0, 0, 0}}, 4177920, 4177920, ""},
      {7, 61, 1920, 1080, 0, 0, 1920, 1088, {{7680, 0, 0}, {0, 0, 0}}, 8355840, 8355840, ""},
      {7, 96, 16, 16, 0, 0, 32, 16, {{128, 0, 0}, {0, 0, 0}}, 2048, 2048, ""},
      // Width 1000: 16-aligned on Ra5, but the pitch is 32-aligned.
      {4, 2, 1000, 16, 0, 0, 1008, 16, {{1024, 1024, 0}, {0, 16384, 0}}, 24576, 24576, ""},
      {7, 2, 1000, 16, 0, 0, 1024, 16, {{1024, 1024, 0}, {0, 16384, 0}}, 24576, 24576, ""},
      // Opaque formats keep the caller's size and have no planes.
      {7, 0, 100, 10, 777, 0, 128, 16, none, 777, 777, ""},
      {7, 237, 100, 10, 5, 0, 128, 16, none, 5, 5, ""},
      // Unsupported codes: aligned sizes are stored, nothing else.
      {7, 7, 100, 10, 9, -1, 128, 16, none, 0, 9, "unsupported format:7"},
      {7, 84, 100, 10, 9, -1, 128, 16, none, 0, 9, "unsupported format:84"},
      {7, 238, 100, 10, 9, -1, 128, 16, none, 0, 9, "unsupported format:238"},
      // Layouts beyond 32 bits are refused before anything is written.
      {7, 2, 0xfffffff0u, 16, 9, -1, 0, 0, none, 0, 9, "does not fit 32 bits"},
      {7, 61, 65536, 65536, 9, -1, 0, 0, none, 0, 9, "does not fit 32 bits"},
      {7, 1, 60000, 60000, 9, -1, 0, 0, none, 0, 9, "does not fit 32 bits"},
      // 5*P*H passes 32 bits on the way, the offset itself does not.
      {7, 1, 40000, 40000, 9, 0, 40000, 40000, planar420_huge, 2400000000u, 2400000000u, ""},
      // A chip without a capability table.
      {5, 2, 64, 64, 9, -1, 0, 0, none, 0, 9, "GetChipCapabilites align failed"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "chip " << row.chip_id << " format " << row.format << " "
                                    << row.width << "x" << row.height);
    Start({Node(row.chip_id)});
    {
      ChipDevice device(-1, 1);
      _VPUResource *out = nullptr;
      _CREATE_VPU_RESOURCE_ARGS args =
          CreateArgs(&out, row.format, row.width, row.height, 0x20, row.size_in);
      // Zeroed, so a field that the call leaves alone reads as 0, which is what the refused rows
      // expect.
      _VPUResource record{};
      const std::string log = CaptureLog(
          [&] { EXPECT_EQ(device.CalculateFormatResource(row.format, args, record), row.result); });
      EXPECT_EQ(record.width, row.out_width);
      EXPECT_EQ(record.height, row.out_height);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(record.pitch[k], row.planes.pitch[k]) << k;
        EXPECT_EQ(record.offset[k], row.planes.offset[k]) << k;
      }
      EXPECT_EQ(record.size, row.size);
      EXPECT_EQ(args.size, row.size_out);
      // A zero width marks the rows refused before anything was written. An unsupported code gets
      // past that point, so its format and flags are checked although the call returns -1.
      if (row.out_width != 0) {
        EXPECT_EQ(record.format, row.format);
        EXPECT_EQ(record.flags, 0x20u);
      }
      if (*row.log) {
        EXPECT_NE(log.find(row.log), std::string::npos) << log;
      } else {
        EXPECT_EQ(log, "");
      }
    }
    // Re-arms the fixture for the next row. The device is already gone, since its block closed
    // above, and SetUp comes last so that the TearDown GoogleTest runs after the test body has its
    // counterpart.
    TearDown();
    SetUp();
  }
}

// A manager that records what reaches it.
class FakeManager : public IVPUResourceManager {
public:
  explicit FakeManager(int result) : result_(result) {}
  // Keeps a copy of the arguments but never writes through args.resource, so a pointer that a
  // caller gets back in these tests was set by ChipDevice.
  int CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args) override {
    last_args = args;
    return Called("create");
  }
  int DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS) override { return Called("destroy"); }
  int ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS) override { return Called("export"); }
  int Lock(_LOCK_ARGS) override { return Called("lock"); }
  int Unlock(_UNLOCK_ARGS) override { return Called("unlock"); }
  int ReadResource(void *, _VPUResource *, int) override { return Called("read"); }
  int WriteResource(_VPUResource *, void *, int) override { return Called("write"); }
  int CopyResource(_VPUResource *, _VPUResource *, int) override { return Called("copy"); }
  int GetDetectChipID() override { return 0; }

  std::string calls;
  // Atomic and counted apart from the call list, because SharedDrmResourceCountsDown destroys from
  // two threads at once, where appending to a string would be a data race.
  std::atomic<int> destroys{0};
  _CREATE_VPU_RESOURCE_ARGS last_args{};

private:
  // Joins the names with single spaces in order of arrival, so one string comparison checks both
  // which calls came and their order.
  int Called(const char *what) {
    if (std::string(what) == "destroy")
      ++destroys;
    else
      calls += std::string(calls.empty() ? "" : " ") + what;
    return result_;
  }
  int result_;
};

// The DRM fake answers 7 and the VPU fake 5, so a result names the manager that served the call,
// and -1 means that none did.
TEST_F(DeviceResourcesTest, RoutingByFlags) {
  struct Row {
    uint32_t flags;
    bool with_drm;
    const char *drm_calls; // what reaches each manager
    const char *vpu_calls;
    // Lock and Unlock must agree, as must ReadResource and WriteResource, so one column serves
    // each pair.
    int32_t lock_result;
    int32_t read_result;
  };
  const Row rows[] = {
      {0x01, true, "lock unlock read write export", "copy", 7, 7},
      {0x21, true, "lock unlock read write export", "copy", 7, 7}, // bit 0 wins
      {0x20, true, "export", "lock unlock read write copy", 5, 5},
      {0x00, true, "export", "copy", -1, -1}, // nothing is copied: -1, not 0
      {0x01, false, "", "copy", -1, -1},      // no DRM manager on this device
      {0x20, false, "", "lock unlock read write copy", 5, 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message()
                 << "flags 0x" << std::hex << row.flags << " drm " << row.with_drm);
    Start();
    {
      ChipDevice device(-1, 1);
      auto *drm = row.with_drm ? new FakeManager(7) : nullptr;
      auto *vpu = new FakeManager(5);
      // The fakes are handed over to the device and not deleted by the test, so their call lists
      // are read below while the device is still alive.
      ChipDeviceTestPeer::SetManagers(device, drm, vpu);
      _VPUResource resource{};
      resource.flags = row.flags;
      void *data = nullptr;
      uint8_t byte = 0;
      int fd = -1;
      CaptureLog([&] {
        EXPECT_EQ(device.Lock({&resource, &data, 0}), row.lock_result);
        EXPECT_EQ(device.Unlock({&resource, 0}), row.lock_result);
        EXPECT_EQ(device.ReadResource(&byte, &resource, 1), row.read_result);
        EXPECT_EQ(device.WriteResource(&resource, &byte, 1), row.read_result);
        // A copy goes to the VPU manager and an export to the DRM manager whatever the flags say,
        // so this expects 5 in every row, while the export depends on a DRM manager being there.
        EXPECT_EQ(device.CopyResource(&resource, &resource, 1), 5);
        EXPECT_EQ(device.ExportVPUResource({&resource, &fd}), row.with_drm ? 7 : -1);
        EXPECT_EQ(device.EndFrame({}), -1);
      });
      EXPECT_EQ(drm ? drm->calls : "", row.drm_calls);
      EXPECT_EQ(vpu->calls, row.vpu_calls);
    }
    TearDown();
    SetUp();
  }
}

// Follows a resource from creation to destruction. A row can stop early because its flags name no
// manager or because its format has no layout; in both cases the target fake must stay uncalled.
TEST_F(DeviceResourcesTest, CreateAndDestroyThroughManagers) {
  struct Row {
    uint32_t flags;
    uint32_t format;
    // Comes back to the caller unchanged, even when positive: 3 counts as success, since a failure
    // is a negative result.
    int manager_result;
    int32_t create_result;
    bool reaches_manager;
    const char *log;
  };
  const Row rows[] = {
      {0x20, 2, 3, 3, true, ""},
      {0x01, 2, 0, 0, true, ""},
      {0x20, 2, -12, -12, true, "CreateVPUResource failed."},
      {0x00, 2, 0, -1, false, "CreateVPUResource failed."},
      {0x20, 7, 0, -1, false, "unsupported format:7"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "flags " << row.flags << " format " << row.format);
    Start();
    {
      ChipDevice device(-1, 1);
      auto *drm = new FakeManager(row.manager_result);
      auto *vpu = new FakeManager(row.manager_result);
      ChipDeviceTestPeer::SetManagers(device, drm, vpu);
      FakeManager *target = (row.flags & 1) ? drm : vpu;
      // Starts out non-null on purpose, so that the null check after a failure proves that the
      // call cleared it.
      _VPUResource *out = reinterpret_cast<_VPUResource *>(0x1);
      int32_t result = 0;
      const std::string log = CaptureLog([&] {
        result = device.CreateVPUResource(CreateArgs(&out, row.format, 1000, 1080, row.flags, 9));
      });
      EXPECT_EQ(result, row.create_result);
      EXPECT_EQ(target->calls, row.reaches_manager ? "create" : "");
      if (row.reaches_manager) {
        // The manager sees the aligned arguments and the laid-out record.
        EXPECT_EQ(target->last_args.width, 1024u);
        EXPECT_EQ(target->last_args.height, 1088u);
        // 1024 * 1088 * 3 / 2 = 1671168 bytes, which replaces the 9 passed in.
        EXPECT_EQ(target->last_args.size, 1024u * 1088 * 3 / 2);
      }
      if (*row.log) {
        EXPECT_NE(log.find(row.log), std::string::npos) << log;
      }
      if (result < 0) {
        EXPECT_EQ(out, nullptr);
        continue;
      }
      ASSERT_NE(out, nullptr);
      // Format 2 interleaves its chroma at the full luma pitch, so 1024 here shows that the
      // returned record carries the layout, although the fake filled in nothing.
      EXPECT_EQ(out->pitch[1], 1024u);
      // Releases the record too, so out must not be used after this.
      EXPECT_EQ(device.DestroyVPUResource({out, 0}), row.manager_result);
      EXPECT_EQ(target->destroys.load(), 1);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(DeviceResourcesTest, DestroyFailures) {
  Start();
  ChipDevice device(-1, 1);
  auto *vpu = new FakeManager(-1);
  ChipDeviceTestPeer::SetManagers(device, nullptr, vpu);
  struct Row {
    uint32_t flags;
    int destroys;
    // Tells who owns the record after the failed call. It is not asserted: the test frees what the
    // device leaves, and a wrong value would show as a leak or a double free.
    bool freed;
    const char *log;
  };
  const Row rows[] = {
      {0x20, 1, true, "failed."},               // the manager failed: freed all the same
      {0x00, 0, true, "failed."},               // no routing bit
      {0x01, 0, false, "no manager for flags"}, // not this device's memory: left alone
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.flags);
    vpu->destroys = 0;
    // Comes from calloc because either the device or the std::free below releases it. Zeroing also
    // leaves import_count at 0, so a single destroy is the final one.
    auto *record = static_cast<_VPUResource *>(std::calloc(1, sizeof(_VPUResource)));
    record->flags = row.flags;
    const std::string log = CaptureLog([&] {
      EXPECT_EQ(device.DestroyVPUResource({record, 0}), -1);
    });
    EXPECT_EQ(vpu->destroys.load(), row.destroys);
    EXPECT_NE(log.find(row.log), std::string::npos) << log;
    if (!row.freed)
      std::free(record);
  }
  CaptureLog([&] { EXPECT_EQ(device.DestroyVPUResource({nullptr, 0}), -1); });
}

// import_count holds the holders beyond the first: 2 means three destroys, of which two merely
// lower it to 1 and then 0, and the third goes to the manager and frees the record. The record may
// therefore be read after the first call but not after the third.
TEST_F(DeviceResourcesTest, SharedDrmResourceCountsDown) {
  Start();
  ChipDevice device(-1, 1);
  auto *drm = new FakeManager(0);
  ChipDeviceTestPeer::SetManagers(device, drm, new FakeManager(0));
  auto *record = static_cast<_VPUResource *>(std::calloc(1, sizeof(_VPUResource)));
  record->flags = 1;
  record->import_count = 2;
  EXPECT_EQ(device.DestroyVPUResource({record, 0}), 0);
  EXPECT_EQ(record->import_count.load(), 1);
  EXPECT_EQ(device.DestroyVPUResource({record, 0}), 0);
  EXPECT_EQ(drm->destroys.load(), 0);
  EXPECT_EQ(device.DestroyVPUResource({record, 0}), 0); // reaches the manager, frees
  EXPECT_EQ(drm->destroys.load(), 1);

  // Two holders destroying at once: exactly one reaches the manager.
  for (int round = 0; round < 200; ++round) {
    drm->destroys = 0;
    record = static_cast<_VPUResource *>(std::calloc(1, sizeof(_VPUResource)));
    record->flags = 1;
    record->import_count = 1;
    std::atomic<bool> go{false};
    auto destroy = [&] {
      // Both threads spin until go is set, so that their destroys overlap as closely as possible.
      while (!go.load()) {
      }
      device.DestroyVPUResource({record, 0});
    };
    std::thread first(destroy), second(destroy);
    go = true;
    first.join();
    second.join();
    // Read after both joins, when no destroy is still running. The record itself is freed by then
    // and is not touched.
    ASSERT_EQ(drm->destroys.load(), 1) << "round " << round;
  }
}

} // namespace
