// Lists the VPU nodes once and picks the node for each new codec: the right
// role, on the caller's card, least loaded; "VPU_NODE" names one instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_lock.h"

struct VpuNodeInfo {
  int32_t inst = 0;
  int32_t workload = 0;
  int32_t node_index = 0;
  uint32_t product_code = 0;
  std::string node_path;
  bool support_decode = false;
  bool support_encode = false;
};

// Pure rules of the node choice, shared with the tests.
namespace vpu_node_rules {
// Reads a node number: decimal digits only, within int32 (an empty text is
// 0). False for anything else.
bool ParseNodeNumber(const char *text, int32_t *number);
// The device's own node for the value of "VPU_NODE" (null when unset):
// "/dev/vpu0" when unset, "/dev/vpu<N>" for the node number N (an empty
// text is 0, leading zeros name the same node); false (and no path) for any
// other value.
bool OwnNodePath(const char *vpu_node, std::string *path);
// The number after the first three characters of a /dev entry name: its
// leading decimal digits, 0 when there are none, -1 beyond int32.
int32_t NodeIndexOfEntry(const char *name);
// The role of the core behind a product code: 1 decoder, 0 encoder, -1 none.
int RoleOfProduct(uint32_t product_code);
// Role flags of a product code; false for a code of no known core.
bool SetRoles(VpuNodeInfo *node);
// The choice order: less workload, then fewer instances, then lower index.
bool NodeBefore(const VpuNodeInfo &a, const VpuNodeInfo &b);
} // namespace vpu_node_rules

class VpuNodeManager {
public:
  // Scans the nodes; a failing node ends the scan but not the construction.
  VpuNodeManager();

  // 0 when every node answered, else the failing request's result.
  int32_t ScanVpuDevice();
  // The chosen node's path; empty when no node fits.
  std::string ChooseVpuNode(bool decoder, uint32_t card_bus_number);

  uint32_t NodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }
  const std::vector<VpuNodeInfo> &Nodes() const { return m_nodes; }

private:
  std::string ChooseNamedNode(const char *vpu_node, bool decoder);

  std::vector<VpuNodeInfo> m_nodes;
};
