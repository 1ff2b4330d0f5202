// Rules of the device that need no node: memory check, domains, the
// asynchronous command record, node numbers and the node order, the public
// records and status numbers, and the default copies of a resource manager.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "../log_capture.h"
#include "chip_device.h"
#include "device_interaction.h"
#include "render_command.h"
#include "vpu_node_manager.h"
#include "vpu_resource.h"

namespace {

// Checks the pure helpers in vpu_device_rules and vpu_node_rules, then struct layouts, status
// numbers and the copy methods that a resource manager inherits. Most tests walk a local table of
// rows, each with an input and the expected answer, so a new case is usually one more row.
// Expected values are written out as literals or built by hand, not taken from the code under
// test. No test shares state with another, so their order does not matter.
TEST(DeviceRulesTest, MemoryCheckThresholds) {
  struct Row {
    uint8_t smallbar;
    uint64_t visible;
    uint64_t invisible;
    bool enough;
  };
  // The rows sit on both sides of each limit. With is_smallbar 0 only visible memory counts: 250
  // passes, 249 fails, and 100000 invisible does not help. With it nonzero, 50 visible and 200
  // invisible are both needed, so {1, 250, 0} fails although 250 visible would do without the
  // flag.
  const Row rows[] = {
      {0, 249, 0, false},    {0, 250, 0, true},   {0, 250, 1000, true}, {0, 0, 100000, false},
      {1, 50, 200, true},    {1, 50, 199, false}, {1, 49, 200, false},  {1, 49, 199, false},
      {1, 1000, 1000, true}, {7, 50, 200, true},  {1, 250, 0, false},
  };
  for (const Row &row : rows) {
    vpudrv_meminfo_t meminfo{};
    meminfo.is_smallbar = row.smallbar;
    meminfo.visiblemem_free = row.visible;
    meminfo.invisiblemem_free = row.invisible;
    EXPECT_EQ(vpu_device_rules::MemoryIsEnough(meminfo), row.enough)
        << int(row.smallbar) << " " << row.visible << " " << row.invisible;
  }
}

TEST(DeviceRulesTest, DomainPerAttribute) {
  // This list matters only when the first argument is 1. For 0 and 2 the loop expects the visible
  // domain whatever the attribute.
  const std::vector<uint32_t> visible = {5, 19, 20, 24, 27, 28, 29, 30, 31, 32};
  // Running to 39 goes past the largest listed value, 32, so the neighbours of listed values, such
  // as 18, 21 and 33, are checked to land in the device domain.
  for (MemAttribute attr = 0; attr < 40; ++attr) {
    EXPECT_EQ(vpu_device_rules::DomainForAttribute(0, attr), kVpuDomainVisible) << attr;
    EXPECT_EQ(vpu_device_rules::DomainForAttribute(2, attr), kVpuDomainVisible) << attr;
    const bool is_visible = std::find(visible.begin(), visible.end(), attr) != visible.end();
    EXPECT_EQ(vpu_device_rules::DomainForAttribute(1, attr),
              is_visible ? kVpuDomainVisible : kVpuDomainDevice)
        << attr;
  }
  // An attribute far beyond the listed ones, with a first argument the loop does not use, must
  // still get an answer.
  EXPECT_EQ(vpu_device_rules::DomainForAttribute(3, 0xffffffffu), kVpuDomainDevice);
}

// Little-endian words of a record, for byte-by-byte comparison.
std::vector<uint8_t> Bytes(const void *data, size_t size) {
  // Any object may be read through a uint8_t pointer, so the copy also holds bytes that belong to
  // no named field.
  const auto *p = static_cast<const uint8_t *>(data);
  return std::vector<uint8_t>(p, p + size);
}

// Overwrites four bytes in place and never grows the vector, so offset + 4 must not exceed its
// size.
void PutWord(std::vector<uint8_t> &bytes, size_t offset, uint32_t value) {
  std::memcpy(&bytes[offset], &value, 4);
}

TEST(DeviceRulesTest, AsyncCommandRecordFenceRules) {
  uint32_t program[4] = {1, 2, 3, 4};
  vpudrv_fence_entry_t fences[6];
  // Nearly every field differs between entries, so a swapped field or a wrong slot shows up in the
  // byte comparison. Entry 2, for example, is {3, 12, 22, 0}.
  for (int i = 0; i < 6; ++i)
    fences[i] = {uint32_t(i + 1), 10 + i, 20 + i, uint32_t(i & 1)};
  struct Row {
    uint32_t count;
    bool with_pointer;
    bool accepted;
    uint32_t copied;
    bool terminator;
  };
  // The record has room for four fences. Three are copied and followed by a terminator, four fill
  // it and leave no room for one, and six are cut to four yet still accepted. A count of zero is
  // accepted with or without a pointer, while a nonzero count with a null pointer is refused.
  const Row rows[] = {
      {0, false, true, 0, true},   {0, true, true, 0, true},  {1, true, true, 1, true},
      {3, true, true, 3, true},    {4, true, true, 4, false}, {6, true, true, 4, false},
      {2, false, false, 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "fence_count " << row.count);
    VpuAsyncCmdMsg msg{};
    msg.cmd = program;
    msg.cmd_size = 4;
    msg.result_size = 99; // never forwarded
    msg.fences = row.with_pointer ? fences : nullptr;
    msg.fence_count = row.count;
    msg.cmd_type = 0x11;
    msg.extra_fd = 33;
    msg.cmd2_size = 7;
    msg.cmd2_fd = 44;
    vpudrv_async_cmd_t record;
    // The fill makes any byte that BuildAsyncCmd leaves unwritten differ from the zeros expected
    // below.
    std::memset(&record, 0xee, sizeof(record));
    ASSERT_EQ(vpu_device_rules::BuildAsyncCmd(msg, &record), row.accepted);
    if (!row.accepted)
      continue;

    // Comparing vectors also compares their lengths, so this pins the record at 96 bytes. Unused
    // fence slots and bytes 92 to 95 are never set below and must therefore come out as zero.
    std::vector<uint8_t> expected(96, 0);
    // The record carries the address of the program, not its words.
    const uint64_t address = reinterpret_cast<uintptr_t>(program);
    std::memcpy(&expected[0], &address, 8);
    PutWord(expected, 8, 4);
    // Slot i starts at 12 + 16 * i, so the fourth slot ends at 76, exactly where the next field
    // begins.
    for (uint32_t i = 0; i < row.copied; ++i)
      std::memcpy(&expected[12 + 16 * i], &fences[i], 16);
    // The terminator takes the slot after the last copied fence. With three copied it starts at 12
    // + 48 = 60 and holds 0, -1, -1, with the fourth word left at zero.
    if (row.terminator) {
      PutWord(expected, 12 + 16 * row.copied, 0);
      PutWord(expected, 12 + 16 * row.copied + 4, 0xffffffffu);
      PutWord(expected, 12 + 16 * row.copied + 8, 0xffffffffu);
    }
    // These words follow the record's order, not that of VpuAsyncCmdMsg: the second command's size
    // and descriptor come before the type and the extra descriptor.
    PutWord(expected, 76, 7);
    PutWord(expected, 80, 44);
    PutWord(expected, 84, 0x11);
    PutWord(expected, 88, 33);
    EXPECT_EQ(Bytes(&record, sizeof(record)), expected);
  }
}

TEST(NodeRulesTest, NodeNumbers) {
  struct Row {
    const char *text;
    bool accepted;
    int32_t number;
  };
  // Only plain decimal digits pass: no sign, blank, prefix or trailing text. Leading zeros are
  // dropped and an empty text reads as 0. INT32_MAX is the last accepted number, and the
  // twenty-digit row exceeds even 64 bits, so overflow has to be noticed rather than wrapped.
  const Row rows[] = {
      {"0", true, 0},
      {"2", true, 2},
      {"02", true, 2},
      {"", true, 0},
      {"2147483647", true, INT32_MAX},
      {"2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"-1", false, 0},
      {"+2", false, 0},
      {" 2", false, 0},
      {"2 ", false, 0},
      {"/../../etc/passwd", false, 0},
      {"1x", false, 0},
      {"0x10", false, 0},
  };
  for (const Row &row : rows) {
    // No row expects -7, so a call that accepts the text without storing a number is caught.
    int32_t number = -7;
    EXPECT_EQ(vpu_node_rules::ParseNodeNumber(row.text, &number), row.accepted) << row.text;
    if (row.accepted) {
      EXPECT_EQ(number, row.number) << row.text;
    }
  }
  // Null is refused although an empty text is accepted. OwnNodePath accepts null, so it cannot
  // simply pass on this answer.
  int32_t number = 0;
  EXPECT_FALSE(vpu_node_rules::ParseNodeNumber(nullptr, &number));
}

TEST(NodeRulesTest, OwnNodePath) {
  struct Row {
    const char *vpu_node;
    bool accepted;
    const char *path;
  };
  // The path is built from the parsed number and not from the text, which is why "0010" gives
  // /dev/vpu10.
  const Row rows[] = {
      {nullptr, true, "/dev/vpu0"}, {"", true, "/dev/vpu0"},
      {"2", true, "/dev/vpu2"},     {"02", true, "/dev/vpu2"},
      {"0010", true, "/dev/vpu10"}, {"/../../tmp/x", false, ""},
      {"2147483648", false, ""},    {"-1", false, ""},
  };
  for (const Row &row : rows) {
    // A refused value must leave the caller's string as it was, so it starts with a recognisable
    // text.
    std::string path = "unchanged";
    EXPECT_EQ(vpu_node_rules::OwnNodePath(row.vpu_node, &path), row.accepted)
        << (row.vpu_node ? row.vpu_node : "(unset)");
    EXPECT_EQ(path, row.accepted ? std::string(row.path) : std::string("unchanged"));
  }
}

TEST(NodeRulesTest, EntryIndexes) {
  struct Row {
    const char *name;
    int32_t index;
  };
  // This reading is more lenient than ParseNodeNumber. Digits after "vpu" count up to the first
  // other character, so "vpu3x" gives 3, and a name without digits gives 0. Only a number above
  // INT32_MAX gives -1.
  const Row rows[] = {
      {"vpu0", 0},           {"vpu12", 12}, {"vpux", 0},
      {"vpu3x", 3},          {"vpu_", 0},   {"vpu2147483647", INT32_MAX},
      {"vpu2147483648", -1}, {"vp", 0},
  };
  for (const Row &row : rows)
    EXPECT_EQ(vpu_node_rules::NodeIndexOfEntry(row.name), row.index) << row.name;
}

TEST(NodeRulesTest, RolesOfProductCodes) {
  struct Row {
    uint32_t code;
    bool known;
    bool decode;
    bool encode;
  };
  const Row rows[] = {
      {PRODUCT_CODE_TIDE511, true, true, false},
      {PRODUCT_CODE_TIDE517, true, true, false},
      {PRODUCT_CODE_CALA955, true, true, false},
      {PRODUCT_CODE_TIDE627, true, false, true},
      // A TIDE677 node encodes like a TIDE627 one.
      {PRODUCT_CODE_TIDE677, true, false, true},
      {0, false, false, false},
      {0x1234, false, false, false},
  };
  for (const Row &row : rows) {
    VpuNodeInfo node;
    node.product_code = row.code;
    // Both roles start as true, so SetRoles has to clear the one that does not apply, and both for
    // an unknown code.
    node.support_decode = node.support_encode = true;
    EXPECT_EQ(vpu_node_rules::SetRoles(&node), row.known) << std::hex << row.code;
    EXPECT_EQ(node.support_decode, row.decode) << std::hex << row.code;
    EXPECT_EQ(node.support_encode, row.encode) << std::hex << row.code;
  }
}

TEST(NodeRulesTest, NodeOrder) {
  auto node = [](int32_t workload, int32_t inst, int32_t index) {
    VpuNodeInfo info;
    info.workload = workload;
    info.inst = inst;
    info.node_index = index;
    return info;
  };
  struct Row {
    VpuNodeInfo a, b;
    bool a_first;
  };
  // Workload decides first, then inst, then node_index, the lower value winning: (3, 9, 9) goes
  // before (5, 0, 0) on workload alone. Two equal nodes must give false both ways, as a strict
  // ordering for sorting or picking a minimum requires.
  const Row rows[] = {
      {node(3, 9, 9), node(5, 0, 0), true},  {node(5, 0, 0), node(3, 9, 9), false},
      {node(4, 1, 9), node(4, 2, 0), true},  {node(4, 2, 2), node(4, 2, 4), true},
      {node(4, 2, 4), node(4, 2, 2), false}, {node(4, 2, 4), node(4, 2, 4), false},
      {node(-1, 0, 0), node(0, 0, 0), true}, // signed comparison
  };
  for (const Row &row : rows)
    EXPECT_EQ(vpu_node_rules::NodeBefore(row.a, row.b), row.a_first);
}

// The public records keep their field order and widths (64-bit targets).
TEST(PublicRecordsTest, Layouts) {
  struct Field {
    const char *name;
    // Holds an offsetof, or a sizeof in the rows named after a whole struct.
    size_t offset;
    size_t expected;
  };
  // Neighbouring fields leave no slack in places: pitch starts at 20 and offset at 32, right after
  // three 4-byte entries. Inserting or widening a field there moves everything behind it and fails
  // those rows too.
  const Field fields[] = {
      {"_VPUResource", sizeof(_VPUResource), 120},
      {"codec_buffer", offsetof(_VPUResource, codec_buffer), 0},
      {"width", offsetof(_VPUResource, width), 8},
      {"format", offsetof(_VPUResource, format), 16},
      {"pitch", offsetof(_VPUResource, pitch), 20},
      {"offset", offsetof(_VPUResource, offset), 32},
      {"size", offsetof(_VPUResource, size), 44},
      {"import_count", offsetof(_VPUResource, import_count), 52},
      {"flags", offsetof(_VPUResource, flags), 56},
      {"gem_handle", offsetof(_VPUResource, gem_handle), 60},
      {"dma_fd", offsetof(_VPUResource, dma_fd), 64},
      {"map_addr", offsetof(_VPUResource, map_addr), 72},
      {"p_shadow_resource", offsetof(_VPUResource, p_shadow_resource), 80},
      {"reserved1", offsetof(_VPUResource, reserved1), 88},
      {"_CREATE_VPU_RESOURCE_ARGS", sizeof(_CREATE_VPU_RESOURCE_ARGS), 64},
      {"resource", offsetof(_CREATE_VPU_RESOURCE_ARGS, resource), 24},
      {"flags", offsetof(_CREATE_VPU_RESOURCE_ARGS, flags), 32},
      {"external", offsetof(_CREATE_VPU_RESOURCE_ARGS, external), 40},
      {"domain", offsetof(_CREATE_VPU_RESOURCE_ARGS, domain), 48},
      {"_DESTROY_VPU_RESOURCE_ARGS", sizeof(_DESTROY_VPU_RESOURCE_ARGS), 16},
      {"_LOCK_ARGS.sync", offsetof(_LOCK_ARGS, sync), 16},
      {"_UNLOCK_ARGS.sync", offsetof(_UNLOCK_ARGS, sync), 8},
      {"_EXPORT_VPU_RESOURCE_ARGS.fd", offsetof(_EXPORT_VPU_RESOURCE_ARGS, fd), 8},
      {"_CREATE_DEVICE_ARGS", sizeof(_CREATE_DEVICE_ARGS), 32},
      {"codec_type", offsetof(_CREATE_DEVICE_ARGS, codec_type), 4},
      {"codec", offsetof(_CREATE_DEVICE_ARGS, codec), 8},
      {"device_interaction", offsetof(_CREATE_DEVICE_ARGS, device_interaction), 16},
      {"node_index", offsetof(_CREATE_DEVICE_ARGS, node_index), 24},
      {"_DESTROY_DEVICE_ARGS", sizeof(_DESTROY_DEVICE_ARGS), 16},
      {"_DESTROY_DEVICE_ARGS.codec", offsetof(_DESTROY_DEVICE_ARGS, codec), 8},
  };
  // EXPECT_EQ lets the loop go on, so one run names every field that moved.
  for (const Field &field : fields)
    EXPECT_EQ(field.offset, field.expected) << field.name;
  EXPECT_TRUE(std::is_abstract<IDecoder>::value);
  EXPECT_TRUE(std::is_abstract<IEncoder>::value);
}

// The status codes are numbers the media driver compares against: a name
// may change, its number not.
TEST(PublicRecordsTest, StatusNumbers) {
  struct Row {
    const char *name;
    // The comparison with a plain number below has no cast and relies on CodecStatus converting to
    // an integer implicitly.
    CodecStatus status;
    int32_t number;
  };
  const Row rows[] = {
      {"success", kCodecStatusSuccess, 0},
      {"failed", kCodecStatusFailed, 1},
      {"invalid parameter", kCodecStatusInvalidParam, 3},
      {"invalid state", kCodecStatusInvalidState, 13},
      {"set-up failed", kCodecStatusSetupFailed, 17},
      {"core refused", kCodecStatusCoreRefused, 24},
  };
  for (const Row &row : rows)
    EXPECT_EQ(row.status, row.number) << row.name;
}

// A backing without copies of its own.
class BareManager : public IVPUResourceManager {
public:
  // The fixed results of these overrides are not checked. The test below calls only ReadResource,
  // WriteResource and CopyResource, which this class inherits.
  int CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS) override { return 0; }
  int DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS) override { return 0; }
  int ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS) override { return -1; }
  int Lock(_LOCK_ARGS) override { return 0; }
  int Unlock(_UNLOCK_ARGS) override { return 0; }
  int GetDetectChipID() override { return 16; }
};

TEST(ResourceManagerTest, DefaultCopiesRefuseAndCopyNothing) {
  BareManager manager;
  _VPUResource resource{};
  uint8_t host[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Zero differs from the expected -1, so a result that was never stored fails the check.
  int results[3] = {};
  const std::string log = CaptureLog([&] {
    results[0] = manager.ReadResource(host, &resource, 8);
    results[1] = manager.WriteResource(&resource, host, 8);
    results[2] = manager.CopyResource(&resource, &resource, 8);
  });
  for (int result : results)
    EXPECT_EQ(result, -1);
  EXPECT_EQ(std::memcmp(host, before, 8), 0);
  size_t count = 0;
  // Each search resumes one character past the last hit, which counts one message per refused
  // call. The text must match the logged message letter for letter, so the two have to change
  // together.
  for (size_t at = log.find("function not implememt"); at != std::string::npos;
       at = log.find("function not implememt", at + 1))
    ++count;
  EXPECT_EQ(count, 3u) << log;
}

} // namespace
