// VpuNodeManager on stand-in nodes: the scan of /dev and the choice of a
// node by role, bus and load, or by "VPU_NODE"; and FileLock.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render_command.h"
#include "standin_fixture.h"
#include "vpu_node_manager.h"

namespace {

using device_test::Node;
using device_test::StandInTest;

class NodeManagerTest : public StandInTest {};

// Adds load figures to a plain node. The default bus of 1 is the bus the tests pass to
// ChooseVpuNode, so a node is eligible unless a row moves it elsewhere.
vpu_standin::NodeConfig Loaded(int index, uint32_t product_code, uint32_t workload, uint32_t inst,
                               uint32_t bus = 1) {
  vpu_standin::NodeConfig node = Node(index, product_code, bus);
  node.workload = workload;
  node.inst = inst;
  return node;
}

TEST_F(NodeManagerTest, ScanSkipsVpuAndReadsVpuxAsIndexZero) {
  Start({Node(0, PRODUCT_CODE_TIDE517), Loaded(5, PRODUCT_CODE_TIDE677, 4, 2)});
  // These names exist only as directory entries. "vpux" has a character after "vpu", which is
  // enough for the scan to list it.
  driver().AddDevEntry("vpu");
  driver().AddDevEntry("null");
  driver().AddDevEntry("vpux");
  std::unique_ptr<VpuNodeManager> manager;
  // The scan logs from the constructor, so the manager is built inside the capture. The pointer
  // outside lets it outlive the lambda.
  const std::string log = CaptureLog([&] { manager = std::make_unique<VpuNodeManager>(); });
  // "vpu" and "null" are skipped.
  const std::vector<VpuNodeInfo> &nodes = manager->Nodes();
  // The count covers entries found, not nodes that answered, so vpux is included. ASSERT stops the
  // test before a missing element would be indexed.
  ASSERT_EQ(manager->NodeCount(), 3u);
  EXPECT_EQ(nodes[0].node_path, "/dev/vpu0");
  EXPECT_TRUE(nodes[0].support_decode);
  EXPECT_EQ(nodes[1].node_path, "/dev/vpu5");
  EXPECT_EQ(nodes[1].node_index, 5);
  EXPECT_EQ(nodes[1].workload, 4);
  EXPECT_EQ(nodes[1].inst, 2);
  EXPECT_TRUE(nodes[1].support_encode);
  EXPECT_EQ(nodes[2].node_path, "/dev/vpux");
  // This is the same index as that of /dev/vpu0, so here only node_path tells the two entries
  // apart.
  EXPECT_EQ(nodes[2].node_index, 0);
  // vpux is no node: its request fails and ends the scan.
  EXPECT_NE(log.find("VDEV_IOCTL_GET_WORKLOAD error:"), std::string::npos) << log;
}

TEST_F(NodeManagerTest, ScanEndsAtTheFirstFailingNode) {
  Start({Node(0, PRODUCT_CODE_TIDE517), Node(1, PRODUCT_CODE_TIDE627),
         Node(2, PRODUCT_CODE_TIDE511)});
  // The second workload request fails. The scan sends one per node, so this hits node 1 after node
  // 0 has been read in full.
  driver().FailRequest(kVdevNrGetWorkload, 2);
  std::unique_ptr<VpuNodeManager> manager;
  const std::string log = CaptureLog([&] { manager = std::make_unique<VpuNodeManager>(); });
  EXPECT_NE(log.find("VDEV_IOCTL_GET_WORKLOAD error:"), std::string::npos) << log;
  const std::vector<VpuNodeInfo> &nodes = manager->Nodes();
  ASSERT_EQ(manager->NodeCount(), 3u);
  EXPECT_TRUE(nodes[0].support_decode);
  // Node 2 is a decoder that would have answered, but the scan stops at node 1 and both keep their
  // default values.
  for (int i = 1; i < 3; ++i) {
    EXPECT_FALSE(nodes[i].support_decode) << i;
    EXPECT_FALSE(nodes[i].support_encode) << i;
    EXPECT_EQ(nodes[i].product_code, 0u) << i;
  }
}

TEST_F(NodeManagerTest, UnknownProductGetsNoRole) {
  Start({Node(0, 0x4242)});
  std::unique_ptr<VpuNodeManager> manager;
  const std::string log = CaptureLog([&] { manager = std::make_unique<VpuNodeManager>(); });
  EXPECT_NE(log.find("unsupport product_code 0x4242"), std::string::npos) << log;
  // An empty path is how ChooseVpuNode reports that no node fits.
  EXPECT_EQ(manager->ChooseVpuNode(true, 1), "");
  EXPECT_EQ(manager->ChooseVpuNode(false, 1), "");
}

TEST_F(NodeManagerTest, AutomaticChoice) {
  struct Row {
    const char *name;
    std::vector<vpu_standin::NodeConfig> nodes;
    bool decoder;
    const char *chosen;
  };
  // Role and bus rule a node out before load is compared. In "decoder beside encoders" the idle
  // node 0 cannot decode, so workload 6 beats 7 and vpu2 wins. In "another bus skipped" the idle
  // node 0 is on bus 2, so the busy vpu1 is taken. CALA955 has the decode role, yet an automatic
  // choice passes it over.
  const Row rows[] = {
      {"least workload",
       {Loaded(0, PRODUCT_CODE_TIDE627, 5, 0), Loaded(1, PRODUCT_CODE_TIDE627, 3, 9)},
       false,
       "/dev/vpu1"},
      {"fewer instances",
       {Loaded(0, PRODUCT_CODE_TIDE627, 3, 2), Loaded(1, PRODUCT_CODE_TIDE627, 3, 1)},
       false,
       "/dev/vpu1"},
      {"lower index",
       {Loaded(4, PRODUCT_CODE_TIDE627, 3, 1), Loaded(2, PRODUCT_CODE_TIDE627, 3, 1)},
       false,
       "/dev/vpu2"},
      {"TIDE677 encodes",
       {Loaded(0, PRODUCT_CODE_TIDE627, 5, 0), Loaded(1, PRODUCT_CODE_TIDE677, 1, 0)},
       false,
       "/dev/vpu1"},
      {"only CALA955 and TIDE627 for a decoder",
       {Node(0, PRODUCT_CODE_CALA955), Node(1, PRODUCT_CODE_TIDE627)},
       true,
       ""},
      {"decoder beside encoders",
       {Loaded(0, PRODUCT_CODE_TIDE627, 0, 0), Loaded(1, PRODUCT_CODE_TIDE511, 7, 0),
        Loaded(2, PRODUCT_CODE_TIDE517, 6, 0)},
       true,
       "/dev/vpu2"},
      {"another bus only", {Node(0, PRODUCT_CODE_TIDE517, 2)}, true, ""},
      {"another bus skipped",
       {Loaded(0, PRODUCT_CODE_TIDE517, 0, 0, 2), Loaded(1, PRODUCT_CODE_TIDE517, 9, 9)},
       true,
       "/dev/vpu1"},
      {"no nodes", {}, true, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Start(row.nodes);
    {
      // The inner block destroys the manager before TearDown makes its end-of-test checks.
      VpuNodeManager manager;
      EXPECT_EQ(manager.ChooseVpuNode(row.decoder, 1), row.chosen);
    }
    // Each row needs a fresh driver, so the fixture is cycled by hand. The SetUp after the last
    // row is matched by the TearDown that the framework runs itself.
    TearDown();
    SetUp();
  }
}

TEST_F(NodeManagerTest, FreshLoadsAreStoredBack) {
  Start({Loaded(0, PRODUCT_CODE_TIDE517, 1, 0), Loaded(1, PRODUCT_CODE_TIDE517, 2, 0)});
  VpuNodeManager manager;
  EXPECT_EQ(manager.ChooseVpuNode(true, 1), "/dev/vpu0");
  // Node 0 rises from workload 1 to 8, above the 2 of node 1. The same manager switches to vpu1
  // only if it reads the loads again for each choice.
  driver().SetWorkload(0, 8, 3);
  EXPECT_EQ(manager.ChooseVpuNode(true, 1), "/dev/vpu1");
  EXPECT_EQ(manager.Nodes()[0].workload, 8);
  EXPECT_EQ(manager.Nodes()[0].inst, 3);
  // A node's descriptor is closed after every choice (checked at the end).
}

TEST_F(NodeManagerTest, RequestFailuresEndTheChoice) {
  Start({Node(0, PRODUCT_CODE_TIDE517), Node(1, PRODUCT_CODE_TIDE517)});
  VpuNodeManager manager;
  struct Row {
    uint32_t nr;
    const char *message;
  };
  const Row rows[] = {{kVdevNrGetBusinfo, "VDEV_IOCTL_GET_BUSINFO error:"},
                      {kVdevNrGetWorkload, "VDEV_IOCTL_GET_WORKLOAD error:"}};
  for (const Row &row : rows) {
    // An armed failure is spent by one choice, which is why the call after the loop succeeds
    // without any reset.
    driver().FailRequest(row.nr);
    // Starting from "x" proves that the empty result came from the call. The choice gives up as a
    // whole and does not fall back on the other node.
    std::string chosen = "x";
    const std::string log = CaptureLog([&] { chosen = manager.ChooseVpuNode(true, 1); });
    EXPECT_EQ(chosen, "");
    EXPECT_NE(log.find(row.message), std::string::npos) << log;
  }
  EXPECT_EQ(manager.ChooseVpuNode(true, 1), "/dev/vpu0");
}

TEST_F(NodeManagerTest, ChoiceNamedByVpuNode) {
  Start({Node(0, PRODUCT_CODE_TIDE517, 2), Node(1, PRODUCT_CODE_TIDE677),
         Node(2, PRODUCT_CODE_TIDE627), Node(4, PRODUCT_CODE_CALA955)});
  VpuNodeManager manager;
  struct Row {
    const char *vpu_node;
    bool decoder;
    const char *chosen;
    const char *message; // "" none
  };
  const Row rows[] = {
      {"1", false, "/dev/vpu1", ""},  // TIDE677 encodes
      {"02", false, "/dev/vpu2", ""}, // the scanned node's path, not the text
      {"0", true, "/dev/vpu0", ""},   // another bus is not compared
      {"", true, "/dev/vpu0", ""},    // an empty number reads as 0
      {"4", true, "/dev/vpu4", ""},   // CALA955 only when named
      {"1", true, "", "vpu1 not support decode"},
      {"0", false, "", "vpu0 not support encode"},
      {"3", true, "", "vpu3 not found"},
      {"/../../etc/passwd", true, "", "is not a node number"},
      {"2147483648", false, "", "is not a node number"},
      {"-2", false, "", "is not a node number"},
  };
  // Taken after the constructor's scan, so the comparison at the end covers only the requests of
  // the choices.
  const size_t requests = driver().Requests().size();
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.vpu_node << " " << row.decoder);
    // The manager already exists at this point, so the variable has to be read at each choice and
    // not at construction. The fixture unsets it after the test.
    setenv("VPU_NODE", row.vpu_node, 1);
    std::string chosen;
    const std::string log = CaptureLog([&] { chosen = manager.ChooseVpuNode(row.decoder, 1); });
    EXPECT_EQ(chosen, row.chosen);
    // A row without a message searches for a line break instead and expects to find none, which
    // means that nothing was logged. The other rows expect their message to be present.
    EXPECT_EQ(log.find(*row.message ? row.message : "\n") != std::string::npos, *row.message != 0)
        << log;
  }
  // A named choice sends no request.
  EXPECT_EQ(driver().Requests().size(), requests);
}

TEST(FileLockTest, LockAndUnlock) {
  char path[] = "/tmp/codec_file_lock_XXXXXX";
  // mkstemp creates the file under a unique name and returns it open. The descriptor is closed at
  // once, because FileLock works from the path.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string log = CaptureLog([&] {
    FileLock lock(path);
    lock.Lock();
    lock.Unlock();
  });
  EXPECT_EQ(log.find("fail"), std::string::npos) << log;
  unlink(path);

  // With a directory that does not exist, Lock and Unlock still return normally, and the failure
  // shows only in the log: one message for the open, one for the lock and one for the unlock.
  log = CaptureLog([&] {
    FileLock lock("/nonexistent-dir/codec.lock");
    lock.Lock();
    lock.Unlock();
  });
  EXPECT_NE(log.find("open /nonexistent-dir/codec.lock failed"), std::string::npos) << log;
  EXPECT_NE(log.find("the file /nonexistent-dir/codec.lock locked fail"), std::string::npos) << log;
  EXPECT_NE(log.find("unlocked failed"), std::string::npos) << log;
}

} // namespace
