// ChipDevice on stand-in nodes: its own node and capability table, the
// codec factory's node paths and refusals, and DestroyCodecDevice.
#include <cstdlib>
#include <memory>
#include <string>

#include "../encoder_without_model.h"
#include "capabilities/chip_ra5_caps.h"
#include "capabilities/chip_ra7_caps.h"
#include "capabilities/chip_rb4_caps.h"
#include "capabilities/chip_rd9_caps.h"
#include "chip_device.h"
#include "device_interaction.h"
#include "render_command.h"
#include "standin_fixture.h"
#include "vpu_node_manager.h"

// Reads what the device keeps to itself.
class ChipDeviceTestPeer {
public:
  // The peer hands out plain pointers taken with get(), so ownership stays with the device and a
  // result must not be used after the device is destroyed. A null result means the device holds no
  // such object.
  static IChipCaps *Caps(ChipDevice &device) { return device.m_chip_caps.get(); }
  static VpuDeviceInteraction *OwnNode(ChipDevice &device) { return device.m_vpu_device.get(); }
  static VpuNodeManager *NodeManager(ChipDevice &device) { return device.m_node_manager.get(); }
  // True when either manager is set, so a pass does not tell which of the two exists.
  static bool HasManagers(ChipDevice &device) {
    return device.m_drm_resource_manager || device.m_vpu_resource_manager;
  }
  // Decoders and encoders are added together. Sizes cannot be negative, so a sum of 0 proves that
  // both lists are empty.
  static size_t Codecs(ChipDevice &device) {
    return device.m_decoder_list.size() + device.m_encoder_list.size();
  }
};

namespace {

using device_test::Node;
using device_test::StandInTest;

class ChipDeviceTest : public StandInTest {};

// args{} zeroes the fields that are not set here. codec is the address of the caller's slot,
// through which the factory hands back the new codec; a null address is passed on unchanged so
// that its refusal can be tested.
_CREATE_DEVICE_ARGS Request(uint32_t is_decoder, CodecType type, void **codec, int node_index) {
  _CREATE_DEVICE_ARGS args{};
  args.is_decoder = is_decoder;
  args.codec_type = type;
  args.codec = codec;
  args.node_index = node_index;
  return args;
}

// Each row builds a device on one node that differs from the other rows in chip_id alone, then
// checks which table class was chosen and how a capability query answers with and without a table.
TEST_F(ChipDeviceTest, CapabilityTableByChipId) {
  struct Row {
    uint32_t chip_id;
    const char *table;
  };
  // An empty name stands for no table: ids 5 and 0 match none of the four known chips.
  const Row rows[] = {{4, "Ra5"}, {7, "Rb4"}, {10, "Ra7"}, {13, "Rd9"}, {5, ""}, {0, ""}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.chip_id);
    vpu_standin::NodeConfig config = Node(0, PRODUCT_CODE_TIDE517);
    config.chip_id = row.chip_id;
    Start({config});
    {
      // The inner scope destroys the device before TearDown() runs, so it does not outlive the
      // driver state it was built on.
      ChipDevice device(-1, 1);
      IChipCaps *caps = ChipDeviceTestPeer::Caps(device);
      // dynamic_cast of a null pointer gives null, so a device without a table falls through all
      // four casts to the empty name.
      const std::string table = dynamic_cast<ChipRa5Caps *>(caps)   ? "Ra5"
                                : dynamic_cast<ChipRb4Caps *>(caps) ? "Rb4"
                                : dynamic_cast<ChipRa7Caps *>(caps) ? "Ra7"
                                : dynamic_cast<ChipRd9Caps *>(caps) ? "Rd9"
                                                                    : "";
      EXPECT_EQ(table, row.table);
      // A marker that no row expects from a successful query. If it is still there afterwards, the
      // failing query has left the caller's variable alone.
      uint32_t value = 0x5a5a;
      const std::string log = CaptureLog([&] {
        EXPECT_EQ(device.GetChipCapabilites(kCapsWidthAlign, &value),
                  caps ? kCodecStatusSuccess : kCodecStatusInvalidParam);
      });
      // Chip 4 reports 16 and the other three known chips report 32. For ids 5 and 0 the marker
      // 0x5a5a has to survive.
      EXPECT_EQ(value, caps ? (row.chip_id == 4 ? 16u : 32u) : 0x5a5au);
      EXPECT_EQ(log.find("no capability table") != std::string::npos, caps == nullptr) << log;
      EXPECT_TRUE(ChipDeviceTestPeer::HasManagers(device)); // the VPU manager, always
    }
    // The fixture is restarted by hand so that the next row can call Start() with another node.
    // SetUp() comes last because the framework runs its own TearDown() after the test body.
    TearDown();
    SetUp();
  }
}

// VPU_NODE is turned into a path for the device's own node. A value that is not a plain number is
// refused before it becomes part of a path, while a number without a matching node is accepted and
// fails at open.
TEST_F(ChipDeviceTest, OwnNodeFromVpuNode) {
  struct Row {
    const char *vpu_node; // null: unset
    const char *opened;   // node path opened by the constructor, "" none
    bool refused;
  };
  // The unset row stands first, so no earlier row of this test can have left a value in VPU_NODE.
  const Row rows[] = {
      {nullptr, "/dev/vpu0", false},   {"2", "/dev/vpu2", false},
      {"02", "/dev/vpu2", false},                                 // the node the number names
      {"", "/dev/vpu0", false},        {"7", "/dev/vpu7", false}, // no such node here
      {"/../../etc/passwd", "", true}, {"2/../0", "", true},
      {"99999999999", "", true},       {"-1", "", true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.vpu_node ? row.vpu_node : "(unset)");
    // Chip id 10 selects the Ra7 table, as the test above shows. Giving it to node 2 lets the
    // check at the end of the loop prove that the table was chosen from the node VPU_NODE named.
    vpu_standin::NodeConfig config = Node(2, PRODUCT_CODE_TIDE517);
    config.chip_id = 10;
    Start({Node(0, PRODUCT_CODE_TIDE517), config});
    if (row.vpu_node)
      setenv("VPU_NODE", row.vpu_node, 1);
    {
      std::string log;
      // The pointer is declared outside the lambda so that the device built during the log capture
      // is still alive for the checks below.
      std::unique_ptr<ChipDevice> device;
      log = CaptureLog([&] { device = std::make_unique<ChipDevice>(-1, 1); });
      const std::vector<std::string> opened = driver().OpenedNodePaths();
      // The first node opened is the device's own; the scan opens the rest.
      if (row.refused) {
        EXPECT_NE(log.find("is not a node number"), std::string::npos) << log;
        // A refused value still leaves a node object, but one with descriptor -1. Without an open
        // node there is no chip id, hence no capability table.
        EXPECT_EQ(ChipDeviceTestPeer::OwnNode(*device)->GetVpuFd(), -1);
        EXPECT_EQ(ChipDeviceTestPeer::Caps(*device), nullptr);
        // The count is not tied to one node, so the scan that follows the refusal must not send
        // this request either.
        EXPECT_EQ(driver().RequestCount(kVdevNrGetChipInfo), 0u);
        for (const std::string &path : opened)
          EXPECT_EQ(path.find(".."), std::string::npos) << path;
      } else {
        // The path is kept even when the open fails: "7" still reports /dev/vpu7.
        EXPECT_EQ(ChipDeviceTestPeer::OwnNode(*device)->GetNodePath(), row.opened);
        // Nodes 0 and 2 are the ones started above. For /dev/vpu7 the front of the opened list
        // would be a node from the scan, so the failure is looked for in the log instead.
        const bool exists =
            std::string(row.opened) == "/dev/vpu0" || std::string(row.opened) == "/dev/vpu2";
        if (exists) {
          // front() on an empty vector is undefined, so an empty list has to end the test here.
          ASSERT_FALSE(opened.empty());
          EXPECT_EQ(opened.front(), row.opened);
        } else {
          EXPECT_NE(log.find(std::string("open ") + row.opened + " failed"), std::string::npos)
              << log;
        }
      }
      if (std::string(row.opened) == "/dev/vpu2") {
        EXPECT_NE(dynamic_cast<ChipRa7Caps *>(ChipDeviceTestPeer::Caps(*device)), nullptr);
      }
    }
    TearDown();
    SetUp();
  }
}

// Without a DRM descriptor the caller's node_index is formatted into the node path. The rows cover
// a node that opens, paths that fit but name no node, and numbers too long for the path.
TEST_F(ChipDeviceTest, NodeIndexPaths) {
  Start({Node(0, PRODUCT_CODE_TIDE517), Node(3, 0x1234)});
  ChipDevice device(-1, 1);
  EXPECT_EQ(device.GetDeviceMode(), uint32_t(ChipDevice::kDeviceModeNodeIndex));
  ASSERT_NE(ChipDeviceTestPeer::NodeManager(device), nullptr);
  // The constructor's scan counts both nodes, including node 3, whose product has no codec class.
  EXPECT_EQ(ChipDeviceTestPeer::NodeManager(device)->NodeCount(), 2u);

  struct Row {
    int32_t node_index;
    const char *opened; // the node opened, "" when nothing is opened
    const char *message;
  };
  // The limit is on the length of the text, not on the sign or value: "/dev/vpu123" has 11
  // characters and is tried, "/dev/vpu1234" has 12 and is refused before any open.
  const Row rows[] = {
      // A node that opens but whose product has no codec class ends in the
      // unsupported-product error (0x1234 is 4660).
      {3, "/dev/vpu3", "ProductID:4660 unsupprot CodecType:0"},
      {7, "", "open /dev/vpu7 failed"},
      {-1, "", "open /dev/vpu-1 failed"},
      {123, "", "open /dev/vpu123 failed"},
      {1234, "", "does not fit a node path"},
      {INT32_MIN, "", "does not fit a node path"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.node_index);
    // The trace checks below look for text anywhere in the trace, so entries from the constructor
    // or an earlier row would satisfy or break them. The opened count is sampled afterwards and
    // compared as a difference.
    driver().ClearTrace();
    const size_t opened_before = driver().OpenedNodePaths().size();
    // The slot starts with a non-null address so that a failed call which cleared or replaced it
    // would be noticed.
    void *codec = &device;
    int32_t result = 0;
    const std::string log = CaptureLog([&] {
      result = device.CreateCodecDevice(Request(1, kCodecTypeAvc, &codec, row.node_index));
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(codec, &device);
    EXPECT_NE(log.find(row.message), std::string::npos) << log;
    // The trace shows the node opened (or tried) and the requests it got.
    const std::string trace = driver().TraceText();
    // The first letter of the message picks the checks: 'o' for a failed open, 'd' for a number
    // that does not fit. A new row whose message starts with either letter gets these checks too.
    if (row.message[0] == 'o') {
      EXPECT_NE(log.find("vpu device init failed"), std::string::npos) << log;
      EXPECT_TRUE(driver().TraceHas("open /dev/vpu")) << trace;
      EXPECT_TRUE(driver().TraceHas("= ENOENT")) << trace;
      EXPECT_FALSE(driver().TraceHas("GET_CHIP_INFO")) << trace;
    }
    if (row.message[0] == 'd') {
      // A number that does not fit must stop before the driver is reached, so neither the log nor
      // the trace may mention an open.
      EXPECT_EQ(log.find("open "), std::string::npos) << log;
      EXPECT_FALSE(driver().TraceHas("open ")) << trace;
    }
    const std::vector<std::string> opened = driver().OpenedNodePaths();
    if (*row.opened) {
      ASSERT_EQ(opened.size(), opened_before + 1);
      EXPECT_EQ(opened.back(), row.opened);
      EXPECT_TRUE(driver().TraceHas(std::string("open ") + row.opened + " -> fd")) << trace;
      // The name vpu3 is fixed here because one row alone opens a node; another such row would
      // need its own name.
      EXPECT_TRUE(driver().TraceHas("vpu3 GET_CHIP_INFO")) << trace;
      EXPECT_TRUE(driver().TraceHas("vpu3 GET_MEMINFO")) << trace;
      // The node was opened for a codec that could not be built, so the failing request has to
      // close it again.
      EXPECT_TRUE(driver().TraceHas("close fd")) << trace;
    } else {
      EXPECT_EQ(opened.size(), opened_before);
    }
  }
  EXPECT_EQ(ChipDeviceTestPeer::Codecs(device), 0u);
}

// Refusals that depend on the product are found after the node has been opened, so each row costs
// one open. In these messages 20848 is the product of node 0, which decodes, and 25200 that of
// node 1, which encodes.
TEST_F(ChipDeviceTest, FactoryRefusals) {
  Start({Node(0, PRODUCT_CODE_TIDE517), Node(1, PRODUCT_CODE_TIDE627), Node(2, 0x1234)});
  std::unique_ptr<ChipDevice> owned;
  CaptureLog([&] { owned = std::make_unique<ChipDevice>(-1, 1); });
  ChipDevice &device = *owned;
  const size_t opened_before = driver().OpenedNodePaths().size();
  void *codec = &device;

  struct Row {
    uint32_t is_decoder;
    CodecType type;
    int32_t node_index;
    bool opens;
    const char *message;
  };
  const Row rows[] = {
      // A decoder request of type 17 is not diverted: it opens its node.
      {1, kCodecTypeIpcModel, 2, true, "ProductID:4660 unsupprot CodecType:17"},
      {0, kCodecTypeHevc, 0, true, "ProductID:20848 is no encoder"},
      {1, kCodecTypeHevc, 1, true, "ProductID:25200 is no decoder"},
      {0, 1, 1, true, "ProductID:25200 unsupprot CodecType:1"},
      {0, 2, 1, true, "ProductID:25200 unsupprot CodecType:2"},
      {1, kCodecTypeAvc, 2, true, "ProductID:4660 unsupprot CodecType:0"},
  };
  // A running total: the six rows each add one open, so the null-codec request at the end must
  // leave it at opened_before + 6.
  size_t opened = opened_before;
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.is_decoder << " " << row.type << " " << row.node_index);
    int32_t result = 0;
    const std::string log = CaptureLog([&] {
      result = device.CreateCodecDevice(Request(row.is_decoder, row.type, &codec, row.node_index));
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(codec, &device);
    EXPECT_NE(log.find(row.message), std::string::npos) << log;
    opened += row.opens ? 1 : 0;
    EXPECT_EQ(driver().OpenedNodePaths().size(), opened);
  }

  // A null codec pointer is refused before any node is opened.
  const std::string log =
      CaptureLog([&] { EXPECT_EQ(device.CreateCodecDevice(Request(1, 0, nullptr, 0)), -1); });
  EXPECT_NE(log.find("codec is nullptr"), std::string::npos) << log;
  EXPECT_EQ(driver().OpenedNodePaths().size(), opened);
  EXPECT_EQ(ChipDeviceTestPeer::Codecs(device), 0u);
}

// Encoder requests of types 17 and 18 get the simulation-model encoder on no
// node; a hardware device's manager has no model library, so every
// operation refuses.
TEST_F(ChipDeviceTest, SimulationEncoderOnHardwareDevice) {
  Start({Node(0, PRODUCT_CODE_TIDE517), Node(1, PRODUCT_CODE_TIDE627)});
  std::unique_ptr<ChipDevice> owned;
  CaptureLog([&] { owned = std::make_unique<ChipDevice>(-1, 1); });
  ChipDevice &device = *owned;
  const size_t opened_before = driver().OpenedNodePaths().size();
  // Node 1 can encode and is named in the request, yet the opened count must not move: the codec
  // type is acted on before node_index is used.
  for (CodecType type : {kCodecTypeIpcModel, kCodecTypeIpcModelAlt}) {
    SCOPED_TRACE(type);
    // Null here, unlike in the refusal tests, because success has to be seen writing the slot.
    void *codec = nullptr;
    ASSERT_EQ(device.CreateCodecDevice(Request(0, type, &codec, 1)), 0);
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(driver().OpenedNodePaths().size(), opened_before);
    ExpectEveryOperationRefuses(device, codec);
  }
  // Neither encoder may remain in the device's lists once the helper has finished with it.
  EXPECT_EQ(ChipDeviceTestPeer::Codecs(device), 0u);
}

TEST_F(ChipDeviceTest, DestroyCodecDevice) {
  Start({Node(0, PRODUCT_CODE_TIDE517)});
  ChipDevice device(-1, 1);
  _DESTROY_DEVICE_ARGS args{};
  // A null codec counts as nothing to destroy and returns 0 for encoders and decoders alike.
  EXPECT_EQ(device.DestroyCodecDevice(args), 0); // null codec
  args.is_decoder = 1;
  EXPECT_EQ(device.DestroyCodecDevice(args), 0);

  // The address of an int is not a codec, so the device must miss it in its list before treating
  // it as an object. is_decoder decides which list is searched and which message appears.
  int not_a_codec = 0;
  for (uint32_t is_decoder : {0u, 1u}) {
    args.is_decoder = is_decoder;
    args.codec = &not_a_codec;
    const std::string log = CaptureLog([&] { EXPECT_EQ(device.DestroyCodecDevice(args), -1); });
    EXPECT_NE(log.find(is_decoder ? "not in the decoder list" : "not in the encoder list"),
              std::string::npos)
        << log;
  }
}

// With a DRM descriptor the node manager picks the codec's node. VPU_NODE overrides the choice,
// and a number that names no node makes the request fail.
TEST_F(ChipDeviceTest, NodeManagerMode) {
  Start({Node(0, PRODUCT_CODE_TIDE627), Node(1, PRODUCT_CODE_TIDE517, 2),
         Node(2, PRODUCT_CODE_TIDE517, 1)});
  // The load is put on node 2, which is nevertheless the expected choice. Picking by load alone
  // would favour node 1, the other decoder, so this shows the bus deciding first.
  driver().SetWorkload(2, 9, 0);
  ChipDevice device(7, 1); // a DRM descriptor: codec nodes are chosen
  EXPECT_EQ(device.GetDeviceMode(), uint32_t(ChipDevice::kDeviceModeNodeManager));
  void *codec = nullptr;
  const size_t opened_before = driver().OpenedNodePaths().size();
  CaptureLog(
      [&] { EXPECT_EQ(device.CreateCodecDevice(Request(1, kCodecTypeHevc, &codec, 5)), 0); });
  // The decoder on the card's bus; node_index is not used.
  const std::vector<std::string> opened = driver().OpenedNodePaths();
  // The constructor has already opened nodes, so the list must have grown before its last entry
  // can be taken as the codec's node.
  ASSERT_GT(opened.size(), opened_before);
  EXPECT_EQ(opened.back(), "/dev/vpu2");
  EXPECT_NE(codec, nullptr);
  codec = nullptr;

  // "02" names vpu2 for the device's own node and for the codec's alike.
  setenv("VPU_NODE", "02", 1);
  {
    // A second device is needed because the own node is settled during construction, and the first
    // device was built before VPU_NODE was set.
    std::unique_ptr<ChipDevice> named;
    CaptureLog([&] { named = std::make_unique<ChipDevice>(7, 1); });
    EXPECT_EQ(ChipDeviceTestPeer::OwnNode(*named)->GetNodePath(), "/dev/vpu2");
    codec = nullptr;
    CaptureLog(
        [&] { EXPECT_EQ(named->CreateCodecDevice(Request(1, kCodecTypeHevc, &codec, 0)), 0); });
    EXPECT_EQ(driver().OpenedNodePaths().back(), "/dev/vpu2");
    EXPECT_NE(codec, nullptr);
  }
  codec = nullptr;

  // No node fits: the empty path fails to open.
  setenv("VPU_NODE", "9", 1);
  // This device was built while VPU_NODE was not yet set, so the message about vpu9 shows that the
  // variable is read again when a codec is requested.
  const std::string log = CaptureLog(
      [&] { EXPECT_EQ(device.CreateCodecDevice(Request(0, kCodecTypeHevc, &codec, 0)), -1); });
  EXPECT_NE(log.find("vpu9 not found"), std::string::npos) << log;
  EXPECT_NE(log.find("vpu device init failed"), std::string::npos) << log;
}

TEST_F(ChipDeviceTest, SimulationDevice) {
  Start({Node(0, PRODUCT_CODE_TIDE517)});
  // The uint64_t argument selects the constructor for a device without hardware. It gets a fixed
  // Rb4 table and opens nothing, although a node is present.
  ChipDevice device(uint64_t(0));
  EXPECT_EQ(device.GetDeviceMode(), uint32_t(ChipDevice::kDeviceModeNodeIndex));
  EXPECT_NE(dynamic_cast<ChipRb4Caps *>(ChipDeviceTestPeer::Caps(device)), nullptr);
  // There is no node object at all here, whereas a refused VPU_NODE leaves one with descriptor -1.
  // Code that uses the own node has to allow for both.
  EXPECT_EQ(ChipDeviceTestPeer::OwnNode(device), nullptr);
  EXPECT_EQ(ChipDeviceTestPeer::NodeManager(device), nullptr);
  EXPECT_TRUE(driver().OpenedNodePaths().empty());
  uint32_t value = 0;
  EXPECT_EQ(device.GetChipCapabilites(17, &value), kCodecStatusSuccess);
  EXPECT_EQ(value, 0x10002u);
}

} // namespace
