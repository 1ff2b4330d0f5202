// CreateCodecDevice when the allocation of the codec or of its list entry
// fails: it gives -1, throws nothing and leaves no codec alive (a codec left
// behind would keep its node open, which the fixture reports).
#include <atomic>
#include <cstdlib>
#include <list>
#include <new>

#include "chip_device.h"
#include "render_command.h"
#include "standin_fixture.h"
#include "tide627/tide627_encoder.h"
#include "tide677/tide677_encoder.h"
#include "tide_dec/tide517_decoder.h"

// The replacements below pair malloc with free; GCC cannot see that the
// replaced operator new is the one in use.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// While armed, allocations of g_fail_size are counted down; the one that
// reaches zero fails.
std::atomic<bool> g_armed{false};
std::atomic<size_t> g_fail_size{0};
std::atomic<long> g_countdown{0};
} // namespace

void *operator new(std::size_t size) {
  if (g_armed.load() && size == g_fail_size.load() && --g_countdown == 0) {
    g_armed = false;
    throw std::bad_alloc();
  }
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

class ChipDeviceTestPeer {
public:
  static size_t Codecs(ChipDevice &device) {
    return device.m_decoder_list.size() + device.m_encoder_list.size();
  }
};

namespace {

using device_test::Node;

class FactoryAllocationTest : public device_test::StandInTest {};

// Bytes of one entry of a codec list.
constexpr size_t kListEntrySize = sizeof(std::_List_node<void *>);

TEST_F(FactoryAllocationTest, FailedCodecOrListEntryLeavesNoCodec) {
  Start({Node(0, PRODUCT_CODE_TIDE517), Node(1, PRODUCT_CODE_TIDE627),
         Node(2, PRODUCT_CODE_TIDE677)});
  struct Row {
    const char *name;
    uint32_t is_decoder;
    CodecType codec;
    int node_index;
    size_t fail_size;
  };
  const Row rows[] = {
      {"decoder list entry", 1, kCodecTypeHevc, 0, kListEntrySize},
      {"decoder", 1, kCodecTypeHevc, 0, sizeof(Tide517Decoder)},
      {"TIDE627 list entry", 0, kCodecTypeAvc, 1, kListEntrySize},
      {"TIDE627 encoder", 0, kCodecTypeAvc, 1, sizeof(Tide627Encoder)},
      {"TIDE677 list entry", 0, kCodecTypeAv1, 2, kListEntrySize},
      {"TIDE677 encoder", 0, kCodecTypeAv1, 2, sizeof(Tide677Encoder)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ChipDevice device(-1, 1);
    int failures = 0;
    // The n-th allocation of the size fails, n = 1, 2, ... until the call
    // makes no more of them and succeeds.
    for (long n = 1; n < 1000; ++n) {
      void *codec = nullptr;
      _CREATE_DEVICE_ARGS args{};
      args.is_decoder = row.is_decoder;
      args.codec_type = row.codec;
      args.codec = &codec;
      args.node_index = row.node_index;
      int32_t result = 0;
      bool threw = false;
      bool failed_allocation = false;
      CaptureLog([&] {
        g_fail_size = row.fail_size;
        g_countdown = n;
        g_armed = true;
        try {
          result = device.CreateCodecDevice(args);
        } catch (...) {
          threw = true;
        }
        failed_allocation = !g_armed.load();
        g_armed = false;
      });
      ASSERT_FALSE(threw);
      if (!failed_allocation) {
        ASSERT_EQ(result, 0);
        EXPECT_EQ(ChipDeviceTestPeer::Codecs(device), 1u);
        _DESTROY_DEVICE_ARGS destroy{row.is_decoder, codec};
        EXPECT_EQ(device.DestroyCodecDevice(destroy), 0);
        break;
      }
      ++failures;
      ASSERT_EQ(result, -1) << n;
      EXPECT_EQ(codec, nullptr);
      ASSERT_EQ(ChipDeviceTestPeer::Codecs(device), 0u) << n;
    }
    EXPECT_GT(failures, 0);
  }
}

} // namespace
