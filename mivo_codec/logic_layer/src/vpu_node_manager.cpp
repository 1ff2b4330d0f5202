/*
 * Finds device nodes and picks one by role, card and load, and also wraps an flock-based lock
 * file. Construction lists the /dev entries whose names begin with "vpu" and queries each for its
 * load and product code, from which the role flags follow. ChooseVpuNode filters that list, asks
 * the remaining nodes for their bus number and current load, and returns the path of the least
 * loaded one; it reserves nothing. FileLock is independent of the node list. Device and lock calls
 * go through OsSeam().
 */
#include "vpu_node_manager.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "logger/logger.h"
#include "os_seam.h"
#include "render_command.h"
#include "vpu_driver_abi.h"

namespace vpu_node_rules {

// Writes *number on success alone, so a caller's value survives a refusal.
bool ParseNodeNumber(const char *text, int32_t *number) {
  if (!text)
    return false;
  int64_t value = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9')
      return false;
    value = value * 10 + (*p - '0');
    // Checked after each digit: value is at most INT32_MAX before the next multiplication, so the
    // 64-bit arithmetic cannot overflow. "2147483648" is refused at its last digit.
    if (value > INT32_MAX)
      return false;
  }
  *number = static_cast<int32_t>(value);
  return true;
}

// Builds the path from the number alone, without checking that such a node exists.
bool OwnNodePath(const char *vpu_node, std::string *path) {
  if (!vpu_node) {
    *path = "/dev/vpu0";
    return true;
  }
  int32_t number = 0;
  if (!ParseNodeNumber(vpu_node, &number))
    return false;
  // The node the number names, as the node choice finds it: "02" is vpu2.
  *path = "/dev/vpu" + std::to_string(number);
  return true;
}

int32_t NodeIndexOfEntry(const char *name) {
  // The length check keeps name + 3 inside the string. "vpu12" gives 12 and "vpu3a" gives 3.
  if (!name || std::strlen(name) < 3)
    return 0;
  int64_t value = 0;
  for (const char *p = name + 3; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX)
      return -1;
  }
  return static_cast<int32_t>(value);
}

int RoleOfProduct(uint32_t product_code) {
  switch (product_code) {
  case PRODUCT_CODE_TIDE511:
  case PRODUCT_CODE_TIDE517:
  case PRODUCT_CODE_CALA955:
    return 1;
  case PRODUCT_CODE_TIDE627:
  case PRODUCT_CODE_TIDE677:
    return 0;
  default:
    return -1;
  }
}

// For an unknown code both flags end up false, so the node stays in the list but fits neither a
// decoder nor an encoder.
bool SetRoles(VpuNodeInfo *node) {
  const int role = RoleOfProduct(node->product_code);
  node->support_decode = role == 1;
  node->support_encode = role == 0;
  return role >= 0;
}

// With equal workloads of 10, a node with 2 instances goes before one with 3, whatever their
// indexes. The index makes the choice repeatable when the load is equal.
bool NodeBefore(const VpuNodeInfo &a, const VpuNodeInfo &b) {
  if (a.workload != b.workload)
    return a.workload < b.workload;
  if (a.inst != b.inst)
    return a.inst < b.inst;
  return a.node_index < b.node_index;
}

} // namespace vpu_node_rules

namespace {

// A node descriptor of its own, closed on every way out.
class NodeHandle {
public:
  // A failed open is not reported here: m_fd stays negative, and callers learn of the failure from
  // the result of Request.
  explicit NodeHandle(const std::string &path)
      : m_fd(OsSeam().open(path.c_str(), O_RDWR | O_CLOEXEC, 0)) {}
  ~NodeHandle() {
    if (m_fd >= 0)
      OsSeam().close(m_fd);
  }
  // Copies are forbidden because two handles would close the same descriptor.
  NodeHandle(const NodeHandle &) = delete;
  NodeHandle &operator=(const NodeHandle &) = delete;
  int Request(unsigned long request, void *arg) { return OsSeam().ioctl(m_fd, request, arg); }

private:
  int m_fd;
};

} // namespace

VpuNodeManager::VpuNodeManager() { ScanVpuDevice(); }

// Works in two passes: first the directory is read and closed, then each listed node is opened and
// queried. If /dev cannot be opened, the result is 0 and no node is added.
int32_t VpuNodeManager::ScanVpuDevice() {
  DIR *dir = OsSeam().opendir("/dev");
  if (!dir) {
    LOGIC_LOG(kLogError, "open /dev failed:%s\n", std::strerror(errno));
    return 0;
  }
  while (struct dirent *entry = OsSeam().readdir(dir)) {
    const char *name = entry->d_name;
    // The bare name "vpu" is skipped, since it carries no number.
    if (std::strncmp(name, "vpu", 3) != 0 || std::strcmp(name, "vpu") == 0)
      continue;
    VpuNodeInfo node;
    node.node_path = std::string("/dev/") + name;
    node.node_index = vpu_node_rules::NodeIndexOfEntry(name);
    m_nodes.push_back(node);
  }
  OsSeam().closedir(dir);

  for (VpuNodeInfo &node : m_nodes) {
    NodeHandle handle(node.node_path);
    vpudrv_workload_t workload{};
    const int result = handle.Request(VDEV_IOCTL_GET_WORKLOAD, &workload);
    if (result != 0) {
      LOGIC_LOG(kLogError, "VDEV_IOCTL_GET_WORKLOAD error:%s\n", std::strerror(errno));
      // The nodes from this one on remain in m_nodes with both role flags false, so they count in
      // NodeCount() but fail the role checks of a choice.
      return result;
    }
    node.inst = static_cast<int32_t>(workload.inst);
    node.workload = static_cast<int32_t>(workload.workload);
    node.product_code = workload.product_code;
    if (!vpu_node_rules::SetRoles(&node))
      LOGIC_LOG(kLogError, "unsupport product_code 0x%x\n", node.product_code);
  }
  return 0;
}

// Checks the role but neither the card's bus number nor the load: a named node wins over both.
std::string VpuNodeManager::ChooseNamedNode(const char *vpu_node, bool decoder) {
  int32_t number = 0;
  if (!vpu_node_rules::ParseNodeNumber(vpu_node, &number)) {
    LOGIC_LOG(kLogError, "VPU_NODE:%s is not a node number\n", vpu_node);
    return std::string();
  }
  auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
                            [&](const VpuNodeInfo &node) { return node.node_index == number; });
  if (found == m_nodes.end()) {
    LOGIC_LOG(kLogError, "vpu%d not found\n", number);
    return std::string();
  }
  if (decoder && !found->support_decode) {
    LOGIC_LOG(kLogError, "vpu%d not support decode\n", number);
    return std::string();
  }
  if (!decoder && !found->support_encode) {
    LOGIC_LOG(kLogError, "vpu%d not support encode\n", number);
    return std::string();
  }
  return found->node_path;
}

// The environment is read at each call, so a change of VPU_NODE affects the next choice.
std::string VpuNodeManager::ChooseVpuNode(bool decoder, uint32_t card_bus_number) {
  if (const char *vpu_node = std::getenv("VPU_NODE"))
    return ChooseNamedNode(vpu_node, decoder);
  if (m_nodes.empty())
    return std::string();

  std::vector<VpuNodeInfo> candidates;
  // Taken by reference, so the refreshed load is also stored in m_nodes and shows in Nodes().
  for (VpuNodeInfo &node : m_nodes) {
    if (decoder ? !node.support_decode : !node.support_encode)
      continue;
    // This product has the decoder role, but the automatic choice passes over it; naming its node
    // in VPU_NODE still selects it.
    if (node.product_code == PRODUCT_CODE_CALA955)
      continue;
    NodeHandle handle(node.node_path);
    vpudrv_busid_t bus{};
    // A failing query ends the whole choice with an empty path instead of moving on to the next
    // node.
    if (handle.Request(VDEV_IOCTL_GET_BUSINFO, &bus) != 0) {
      LOGIC_LOG(kLogError, "VDEV_IOCTL_GET_BUSINFO error:%s\n", std::strerror(errno));
      return std::string();
    }
    if (bus.busnumber != card_bus_number) {
      LOGIC_LOG(kLogDebug, "vpu%d busnumber:%u != cardbusnumber:%u\n", node.node_index,
                bus.busnumber, card_bus_number);
      continue;
    }
    // Asked again because the load may have changed since the scan.
    vpudrv_workload_t workload{};
    if (handle.Request(VDEV_IOCTL_GET_WORKLOAD, &workload) != 0) {
      LOGIC_LOG(kLogError, "VDEV_IOCTL_GET_WORKLOAD error:%s\n", std::strerror(errno));
      return std::string();
    }
    node.inst = static_cast<int32_t>(workload.inst);
    node.workload = static_cast<int32_t>(workload.workload);
    candidates.push_back(node);
    LOGIC_LOG(kLogDebug, "vpu%d inst %d workload %d\n", node.node_index, node.inst, node.workload);
  }
  if (candidates.empty())
    return std::string();
  return std::min_element(candidates.begin(), candidates.end(), vpu_node_rules::NodeBefore)
      ->node_path;
}

// Creates the file if it is missing; flock needs no write access, so read-only is enough.
FileLock::FileLock(const std::string &path) : m_path(path) {
  m_fd = OsSeam().open(path.c_str(), O_CREAT | O_RDONLY | O_CLOEXEC, 0755);
  if (m_fd < 0)
    LOGIC_LOG(kLogError, "open %s failed\n", m_path.c_str());
}

// Closing the descriptor also drops a lock still held through it.
FileLock::~FileLock() {
  if (m_fd >= 0)
    OsSeam().close(m_fd);
}

// Blocks until other holders let go. The lock belongs to this object's own open of the file, so
// two FileLock objects on one path exclude each other even within a process.
void FileLock::Lock() {
  if (OsSeam().flock(m_fd, LOCK_EX) != 0)
    LOGIC_LOG(kLogError, "the file %s locked fail\n", m_path.c_str());
  else
    LOGIC_LOG(kLogDebug, "the file %s was locked\n", m_path.c_str());
}

void FileLock::Unlock() {
  if (OsSeam().flock(m_fd, LOCK_UN) != 0)
    LOGIC_LOG(kLogError, "the file %s unlocked failed\n", m_path.c_str());
  else
    LOGIC_LOG(kLogDebug, "the file %s was unlocked\n", m_path.c_str());
}
