#include "chip_device.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "capabilities/chip_ra5_caps.h"
#include "capabilities/chip_ra7_caps.h"
#include "capabilities/chip_rb4_caps.h"
#include "capabilities/chip_rd9_caps.h"
#include "device_interaction.h"
#include "logger/logger.h"
#include "os_seam.h"
#include "render_command.h"
#include "vpu_node_manager.h"

namespace {

std::shared_ptr<IChipCaps> CapsOfChip(uint32_t chip_id) {
  switch (chip_id) {
  case 4:
    return std::make_shared<ChipRa5Caps>();
  case 7:
    return std::make_shared<ChipRb4Caps>();
  case 10:
    return std::make_shared<ChipRa7Caps>();
  case 13:
    return std::make_shared<ChipRd9Caps>();
  default:
    return nullptr;
  }
}

bool IsIpcModelCodecType(CodecType type) {
  return type == kCodecTypeIpcModel || type == kCodecTypeIpcModelAlt;
}

bool IsTide6CodecType(CodecType type) {
  return type == kCodecTypeAvc || type == kCodecTypeHevc || type == kCodecTypeAv1;
}

// The role of the core behind a product code: 1 decoder, 0 encoder, -1 none.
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

// The decoder the node's core runs; null while its class is not built in.
IDecoder *BuildDecoder(uint32_t product_code, const std::shared_ptr<VpuDeviceInteraction> &node) {
  (void)product_code;
  (void)node;
  return nullptr;
}

// The encoder the node's core runs; null while its class is not built in.
IEncoder *BuildEncoder(uint32_t product_code, CodecType codec_type,
                       const std::shared_ptr<VpuDeviceInteraction> &node, ChipDevice *device) {
  (void)product_code;
  (void)codec_type;
  (void)node;
  (void)device;
  return nullptr;
}

} // namespace

ChipDevice::ChipDevice(int32_t drm_fd, uint32_t card_bus_number)
    : m_drm_fd(drm_fd), m_card_bus_number(card_bus_number) {
  const char *vpu_node = std::getenv("VPU_NODE");
  std::string path;
  if (vpu_node_rules::OwnNodePath(vpu_node, &path)) {
    m_vpu_device = std::make_shared<VpuDeviceInteraction>(path);
    m_vpu_device->VpuDeviceInit();
  } else {
    // Outside input never names a path: the device goes without its node.
    LOGIC_LOG(kLogError, "VPU_NODE:%s is not a node number\n", vpu_node);
    m_vpu_device = std::make_shared<VpuDeviceInteraction>(std::string());
  }
  m_chip_caps = CapsOfChip(m_vpu_device->GetChipInfo().chip_id);
  m_node_manager = std::make_shared<VpuNodeManager>();
  m_device_mode = drm_fd < 0 ? kDeviceModeNodeIndex : kDeviceModeNodeManager;
}

ChipDevice::ChipDevice(uint64_t unused)
    : m_device_mode(kDeviceModeNodeIndex), m_drm_fd(-1),
      m_chip_caps(std::make_shared<ChipRb4Caps>()) {
  (void)unused;
}

ChipDevice::~ChipDevice() {
  for (IDecoder *decoder : m_decoder_list)
    delete decoder;
  m_decoder_list.clear();
  for (IEncoder *encoder : m_encoder_list)
    delete encoder;
  m_encoder_list.clear();
  delete m_drm_resource_manager;
  m_drm_resource_manager = nullptr;
  delete m_vpu_resource_manager;
  m_vpu_resource_manager = nullptr;
  m_node_manager.reset();
  m_chip_caps.reset();
  m_vpu_device.reset();
}

int32_t ChipDevice::CreateCodecDevice(_CREATE_DEVICE_ARGS args) {
  if (!args.codec) {
    LOGIC_LOG(kLogError, "codec is nullptr\n");
    return -1;
  }
  if (!args.is_decoder && IsIpcModelCodecType(args.codec_type)) {
    // The simulation-model encoder is not built in.
    LOGIC_LOG(kLogError, "ProductID:%d unsupprot CodecType:%d\n", PRODUCT_CODE_IPCMODEL,
              args.codec_type);
    return -1;
  }

  std::string path;
  if (m_device_mode == kDeviceModeNodeManager) {
    if (m_node_manager)
      path = m_node_manager->ChooseVpuNode(args.is_decoder != 0, m_card_bus_number);
  } else {
    char name[12];
    const int length = std::snprintf(name, sizeof(name), "/dev/vpu%d", args.node_index);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(name)) {
      LOGIC_LOG(kLogError, "node_index:%d does not fit a node path\n", args.node_index);
      return -1;
    }
    path = name;
  }

  auto node = std::make_shared<VpuDeviceInteraction>(path);
  if (!node->VpuDeviceInit()) {
    LOGIC_LOG(kLogError, "vpu device init failed\n");
    return -1;
  }
  const uint32_t product_code = node->GetProductId();
  const int role = RoleOfProduct(product_code);
  if (role >= 0 && role != (args.is_decoder != 0 ? 1 : 0)) {
    LOGIC_LOG(kLogError, "ProductID:%d is no %s, CodecType:%d\n", product_code,
              args.is_decoder ? "decoder" : "encoder", args.codec_type);
    return -1;
  }
  void *made = nullptr;
  if (role == 1) {
    if (IDecoder *decoder = BuildDecoder(product_code, node)) {
      m_decoder_list.push_back(decoder);
      made = decoder;
    }
  } else if (role == 0 && IsTide6CodecType(args.codec_type)) {
    if (IEncoder *encoder = BuildEncoder(product_code, args.codec_type, node, this)) {
      m_encoder_list.push_front(encoder);
      made = encoder;
    }
  }
  if (!made) {
    LOGIC_LOG(kLogError, "ProductID:%d unsupprot CodecType:%d\n", product_code, args.codec_type);
    return -1;
  }
  *args.codec = made;
  node.reset();
  if (args.device_interaction) {
    LOGIC_LOG(kLogWarning, "User supplied VpuDeviceInteraction, make sure this is test only.\n");
    m_chip_caps = std::make_shared<ChipRb4Caps>();
  }
  return 0;
}

int32_t ChipDevice::DestroyCodecDevice(_DESTROY_DEVICE_ARGS args) {
  if (!args.codec)
    return 0;
  if (args.is_decoder) {
    auto found = std::find_if(m_decoder_list.begin(), m_decoder_list.end(),
                              [&](IDecoder *d) { return static_cast<void *>(d) == args.codec; });
    if (found != m_decoder_list.end()) {
      IDecoder *decoder = *found;
      m_decoder_list.remove(decoder);
      delete decoder;
      return 0;
    }
  } else {
    auto found = std::find_if(m_encoder_list.begin(), m_encoder_list.end(),
                              [&](IEncoder *e) { return static_cast<void *>(e) == args.codec; });
    if (found != m_encoder_list.end()) {
      IEncoder *encoder = *found;
      m_encoder_list.remove(encoder);
      delete encoder;
      return 0;
    }
  }
  LOGIC_LOG(kLogError, "codec %p is not in the %s list\n", args.codec,
            args.is_decoder ? "decoder" : "encoder");
  return -1;
}

int32_t ChipDevice::GetChipCapabilites(CapsIndexType index, void *value) {
  if (!m_chip_caps) {
    LOGIC_LOG(kLogError, "no capability table for this chip, type:%d\n", index);
    return 3;
  }
  return m_chip_caps->GetChipCapabilites(index, value);
}

int32_t Sync(uint64_t timeout_ms, int32_t fd) {
  TraceWrite("poll start\n");
  const int timeout =
      timeout_ms > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeout_ms);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
  int remaining = timeout;
  for (;;) {
    struct pollfd entry = {fd, POLLOUT, 0};
    const int result = OsSeam().poll(&entry, 1, remaining);
    if (result > 0) {
      if (entry.revents & (POLLERR | POLLNVAL)) {
        LOGIC_LOG(kLogError, "poll error revents %d\n", static_cast<int16_t>(entry.revents));
        errno = EINVAL;
        return -1;
      }
      TraceWrite("poll end\n");
      return 0;
    }
    if (result == 0) {
      LOGIC_LOG(kLogError, "poll timeout revents %d\n", entry.revents);
      errno = ETIME;
      return -1;
    }
    if (errno != EINTR && errno != EAGAIN)
      return -1;
    // Interrupted: wait only for what is left of the time-out.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    remaining = left > 0 ? static_cast<int>(left) : 0;
  }
}

void TraceWrite(const char *format, ...) { (void)format; }
