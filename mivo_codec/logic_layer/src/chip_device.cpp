/*
 * Implements a device object that opens a VPU node, picks the capability table of its chip, and
 * creates and owns codecs and memory resources. Whether a DRM descriptor was supplied decides
 * which memory managers exist and whether a codec's node is chosen by the node manager or named by
 * the caller's index. Codec creation opens a separate node, matches its product code with the
 * requested role and stores the codec in a list, which destruction searches. Resource creation
 * computes an aligned plane layout, then hands it to the manager selected by the flags. Those
 * flags stay in the record and route the later lock, read, write and destroy calls.
 */
#include "chip_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "cala955/cala955_decoder.h"
#include "capabilities/chip_ra5_caps.h"
#include "capabilities/chip_ra7_caps.h"
#include "capabilities/chip_rb4_caps.h"
#include "capabilities/chip_rd9_caps.h"
#include "device_interaction.h"
#include "ipcmodel/ipcmodel_encoder.h"
#include "logger/logger.h"
#include "output_import.h"
#include "render_command.h"
#include "resource_drm.h"
#include "resource_ipcmodel.h"
#include "resource_vpu.h"
#include "tide627/tide627_encoder.h"
#include "tide677/tide677_encoder.h"
#include "tide_dec/tide511_decoder.h"
#include "tide_dec/tide517_decoder.h"
#include "vpu_node_manager.h"

namespace {

// How long the resource managers wait for a buffer.
constexpr uint32_t kResourceTimeoutMs = 10000;

// An unlisted id gives null and construction still succeeds. The cost comes later: capability
// queries return kCodecStatusInvalidParam and resource creation fails, because the alignments come
// from this table.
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

// Gate for BuildEncoder: an encoder node asked for a type outside these three builds nothing and
// the request ends in the unsupported-type error.
bool IsTide6CodecType(CodecType type) {
  return type == kCodecTypeAvc || type == kCodecTypeHevc || type == kCodecTypeAv1;
}

// The decoder the node's core runs; null when no decoder class serves it.
IDecoder *BuildDecoder(uint32_t product_code, const std::shared_ptr<VpuDeviceInteraction> &node) {
  switch (product_code) {
  case PRODUCT_CODE_TIDE511:
    return new Tide511Decoder(node);
  case PRODUCT_CODE_TIDE517:
    return new Tide517Decoder(node);
  case PRODUCT_CODE_CALA955:
    return new Cala955Decoder(node);
  default:
    return nullptr;
  }
}

// The encoder the node's core runs; null when no encoder class serves it.
IEncoder *BuildEncoder(uint32_t product_code, CodecType codec_type,
                       const std::shared_ptr<VpuDeviceInteraction> &node, ChipDevice *device) {
  switch (product_code) {
  case PRODUCT_CODE_TIDE627:
    return new Tide627Encoder(codec_type, node, device);
  case PRODUCT_CODE_TIDE677:
    return new Tide677Encoder(codec_type, node, device);
  default:
    return nullptr;
  }
}

// Builds a codec into a list node made beforehand, so that no codec exists
// that its list cannot hold; at_front puts it first. The codec, or null.
template <typename Codec, typename Build>
Codec *BuildIntoList(std::list<Codec *> &list, bool at_front, Build build) {
  // The only list allocation happens here, before the codec exists. If build() throws or returns
  // null, the slot holds just a null pointer and the target list is unchanged.
  std::list<Codec *> slot(1, nullptr);
  Codec *codec = build();
  if (!codec)
    return nullptr;
  slot.front() = codec;
  // Splicing relinks the existing node without allocating, so it cannot fail and leak the finished
  // codec. A push_back here could throw after the codec was built.
  list.splice(at_front ? list.begin() : list.end(), slot);
  return codec;
}

} // namespace

// A negative drm_fd is a valid argument: the device then works in node-index mode without creating
// a DRM manager. With a descriptor, both managers are built and codec nodes are picked by the node
// manager for m_card_bus_number.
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
  m_vpu_resource_manager = new VPUResourceManagerVPU(kResourceTimeoutMs, m_vpu_device);
  if (drm_fd < 0) {
    m_device_mode = kDeviceModeNodeIndex;
    return;
  }
  // The VPU manager is already held by a raw pointer at this point, so a throw from the DRM
  // manager must release it by hand; the shared_ptr members clean up after themselves.
  try {
    m_drm_resource_manager = new VPUResourceManagerDRM(drm_fd, m_vpu_device);
  } catch (...) {
    // No destructor runs for a constructor that throws.
    delete m_vpu_resource_manager;
    m_vpu_resource_manager = nullptr;
    throw;
  }
  m_device_mode = kDeviceModeNodeManager;
}

// Simulation variant: it opens no node, fixes the capability table to ChipRb4Caps and installs the
// IPC model's memory manager in the VPU slot, so resources with the VPU flag go to it through
// ManagerOf.
ChipDevice::ChipDevice(uint64_t unused)
    : m_device_mode(kDeviceModeNodeIndex), m_drm_fd(-1),
      m_chip_caps(std::make_shared<ChipRb4Caps>()) {
  (void)unused;
  m_vpu_resource_manager = new VPUResourceManagerIPCModel();
}

// Codecs go first because they were built with pointers into this object: the node encoders
// received the device itself and the simulation encoder the raw m_vpu_resource_manager. The
// managers follow, and the node interaction they were constructed with is released last.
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

// Turns exceptions derived from std::exception into -1, so callers see one failure code. A throw
// happens before *args.codec is assigned, which leaves the caller's pointer unchanged.
int32_t ChipDevice::CreateCodecDevice(_CREATE_DEVICE_ARGS args) {
  try {
    return CreateCodecDeviceUnguarded(args);
  } catch (const std::exception &e) {
    // Nothing built is left behind: a codec is made into its list node.
    LOGIC_LOG(kLogError, "codec creation failed: %s\n", e.what());
    return -1;
  }
}

// Everything that can fail, from choosing the path to opening the node and checking its role,
// comes before the codec is built and published. The node opened here is separate from
// m_vpu_device, which served to identify the chip.
int32_t ChipDevice::CreateCodecDeviceUnguarded(_CREATE_DEVICE_ARGS &args) {
  if (!args.codec) {
    LOGIC_LOG(kLogError, "codec is nullptr\n");
    return -1;
  }
  if (!args.is_decoder && IsIpcModelCodecType(args.codec_type)) {
    // The simulation-model encoder runs on no node.
    void *made = BuildIntoList(m_encoder_list, true, [&]() {
      return static_cast<IEncoder *>(new IPCModelEncoder(m_vpu_resource_manager));
    });
    *args.codec = made;
    return made ? 0 : -1;
  }

  std::string path;
  if (m_device_mode == kDeviceModeNodeManager) {
    if (m_node_manager)
      path = m_node_manager->ChooseVpuNode(args.is_decoder != 0, m_card_bus_number);
  } else {
    // Twelve bytes hold the 8 characters of "/dev/vpu", up to 3 more and the terminator. Index 999
    // gives length 11 and fits; index 1000 gives length 12, which the check below refuses instead
    // of opening the truncated path /dev/vpu100.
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
  // Role 1 is a decoder and 0 an encoder. A mismatch with the request is refused right away, while
  // a negative role passes this test, matches neither build branch and ends in the unsupported
  // error.
  const int role = vpu_node_rules::RoleOfProduct(product_code);
  if (role >= 0 && role != (args.is_decoder != 0 ? 1 : 0)) {
    LOGIC_LOG(kLogError, "ProductID:%d is no %s, CodecType:%d\n", product_code,
              args.is_decoder ? "decoder" : "encoder", args.codec_type);
    return -1;
  }
  // Made first: nothing may fail once a codec exists.
  std::shared_ptr<IChipCaps> supplied_caps;
  // The supplied object does not replace the node opened above. Its presence only switches the
  // device to the ChipRb4Caps table, which also changes the alignments of resources created
  // afterwards.
  if (args.device_interaction) {
    LOGIC_LOG(kLogWarning, "User supplied VpuDeviceInteraction, make sure this is test only.\n");
    supplied_caps = std::make_shared<ChipRb4Caps>();
  }
  // Holds the IDecoder or IEncoder base pointer as void*. EraseCodec compares against that same
  // value, so the caller has to hand back exactly this pointer.
  void *made = nullptr;
  if (role == 1) {
    made = BuildIntoList(m_decoder_list, false, [&]() { return BuildDecoder(product_code, node); });
  } else if (role == 0 && IsTide6CodecType(args.codec_type)) {
    made = BuildIntoList(m_encoder_list, true,
                         [&]() { return BuildEncoder(product_code, args.codec_type, node, this); });
  }
  if (!made) {
    LOGIC_LOG(kLogError, "ProductID:%d unsupprot CodecType:%d\n", product_code, args.codec_type);
    return -1;
  }
  *args.codec = made;
  node.reset();
  // The table is swapped only after a codec was made, so a failed request leaves the device's
  // capabilities as they were.
  if (supplied_caps)
    m_chip_caps = std::move(supplied_caps);
  return 0;
}

namespace {

// Deletes codec and drops it from list when the list holds it.
template <typename Codec> bool EraseCodec(std::list<Codec *> &list, void *codec) {
  // Compares addresses without dereferencing codec, so a pointer that is not in the list is never
  // touched.
  auto found = std::find_if(list.begin(), list.end(),
                            [&](Codec *c) { return static_cast<void *>(c) == codec; });
  if (found == list.end())
    return false;
  Codec *held = *found;
  // Unlinked before the delete, so the list does not hold a dangling pointer while the codec's
  // destructor runs.
  list.erase(found);
  delete held;
  return true;
}

} // namespace

// A null codec counts as already destroyed. is_decoder must match the value used at creation: a
// decoder passed with 0 is looked up among the encoders, is not found, and stays alive while -1 is
// returned.
int32_t ChipDevice::DestroyCodecDevice(_DESTROY_DEVICE_ARGS args) {
  if (!args.codec)
    return 0;
  const bool erased = args.is_decoder ? EraseCodec(m_decoder_list, args.codec)
                                      : EraseCodec(m_encoder_list, args.codec);
  if (erased)
    return 0;
  LOGIC_LOG(kLogError, "codec %p is not in the %s list\n", args.codec,
            args.is_decoder ? "decoder" : "encoder");
  return -1;
}

int32_t ChipDevice::GetChipCapabilites(CapsIndexType index, void *value) {
  if (!m_chip_caps) {
    LOGIC_LOG(kLogError, "no capability table for this chip, type:%d\n", index);
    return kCodecStatusInvalidParam;
  }
  return m_chip_caps->GetChipCapabilites(index, value);
}

namespace {

// Plane layout of one format family, as multiples of P (the aligned pitch in
// pixels) and P*H (one 8-bit plane). Offsets and sizes are
// P*H * numerator >> shift.
struct FormatLayout {
  // Zero marks a plane the format lacks, and its pitch is then not written to the record.
  uint32_t pitch[3];      // multiples of P, halved when the bit below is set
  // For a halved plane the multiplier above only has to be nonzero; the value is taken as P/2
  // directly. 0x6 sets bits 1 and 2, halving the second and third pitch.
  uint32_t half_pitch;    // bit k: pitch k is P/2
  uint32_t offset_num[3]; // offset k = P*H * offset_num[k] >> shift
  uint32_t size_num;      // size = P*H * size_num >> shift
  uint32_t shift;
  bool opaque; // the caller's size, no planes
};

bool InRange(uint32_t format, uint32_t first, uint32_t last) {
  return format >= first && format <= last;
}

// The layout of a format, or null when the format is not supported.
const FormatLayout *LayoutOf(CodecPixFmt format) {
  // With P = 64 and H = 32 a plane is 2048 bytes: pitches 64, 32, 32, offsets 0, 2048 * 4 >> 2 =
  // 2048 and 2048 * 5 >> 2 = 2560, size 2048 * 6 >> 2 = 3072.
  static const FormatLayout kPlanar420 = {{1, 1, 1}, 0x6, {0, 4, 5}, 6, 2, false};
  static const FormatLayout kSemiPlanar420 = {{1, 1, 0}, 0, {0, 2, 0}, 3, 1, false};
  // Two bytes per sample double everything against kPlanar420. The same P = 64, H = 32 gives
  // pitches 128, 64, 64, offsets 4096 and 5120, size 6144.
  static const FormatLayout kPlanar420P16 = {{2, 1, 1}, 0, {0, 4, 5}, 6, 1, false};
  static const FormatLayout kSemiPlanar420P16 = {{2, 2, 0}, 0, {0, 2, 0}, 3, 0, false};
  static const FormatLayout kPlanar422 = {{1, 1, 1}, 0x6, {0, 2, 3}, 4, 1, false};
  static const FormatLayout kPacked2 = {{2, 0, 0}, 0, {0, 0, 0}, 2, 0, false};
  static const FormatLayout kPacked4 = {{4, 0, 0}, 0, {0, 0, 0}, 4, 0, false};
  static const FormatLayout kOpaque = {{0, 0, 0}, 0, {0, 0, 0}, 0, 0, true};
  switch (format) {
  case 1:
  case 4:
    return &kPlanar420;
  case 2:
  case 3:
    return &kSemiPlanar420;
  case 5:
  case 6:
    return &kPlanar420P16;
  case 9:
  case 10:
    return &kSemiPlanar420P16;
  case 21:
  case 24:
    return &kPlanar422;
  case 0:
    return &kOpaque;
  default:
    break;
  }
  // Both bounds are inclusive. Format 84 lies between the two four-byte ranges below and so ends
  // as unsupported.
  if (InRange(format, 25, 28))
    return &kPacked2;
  if (InRange(format, 61, 83) || InRange(format, 85, 96))
    return &kPacked4;
  if (InRange(format, 154, 165) || InRange(format, 178, 189) || InRange(format, 202, 213) ||
      InRange(format, 226, 237))
    return &kOpaque;
  return nullptr;
}

// x rounded up to a multiple of align (a power of two), in 64 bits.
uint64_t RoundUp(uint64_t x, uint32_t align) { return (x + align - 1) & ~uint64_t(align - 1); }

// RoundUp's mask works only for powers of two. Zero needs its own test, since 0 & (0 - 1) is also
// 0.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

// Fills record from the request and, for formats with planes, writes the computed size back into
// args for the manager. An unsupported format fails only after some fields are set, so on failure
// the caller must discard the record.
int32_t ChipDevice::CalculateFormatResource(CodecPixFmt format, _CREATE_VPU_RESOURCE_ARGS &args,
                                            _VPUResource &record) {
  uint32_t pitch_align = 0;
  uint32_t width_align = 0;
  uint32_t height_align = 0;
  // A device without a capability table fails here like a failed query.
  if (!m_chip_caps ||
      m_chip_caps->GetChipCapabilites(kCapsPitchAlign, &pitch_align) != kCodecStatusSuccess ||
      m_chip_caps->GetChipCapabilites(kCapsWidthAlign, &width_align) != kCodecStatusSuccess ||
      m_chip_caps->GetChipCapabilites(kCapsHeightAlign, &height_align) != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "GetChipCapabilites align failed\n");
    return -1;
  }
  if (!IsPowerOfTwo(pitch_align) || !IsPowerOfTwo(width_align) || !IsPowerOfTwo(height_align)) {
    LOGIC_LOG(kLogError, "alignments %u/%u/%u are no powers of two\n", pitch_align, width_align,
              height_align);
    return -1;
  }
  const FormatLayout *layout = LayoutOf(format);
  // Everything is computed in 64 bits; a value beyond 32 bits would make an
  // undersized allocation, so such a layout is refused before anything is
  // written.
  const uint64_t width = RoundUp(args.width, width_align);
  const uint64_t height = RoundUp(args.height, height_align);
  // The pitch starts from the already aligned width. With a width alignment of 16 and a pitch
  // alignment of 64, 1900 becomes width 1904 and pitch 1920.
  const uint64_t pitch = RoundUp(width, pitch_align);
  uint64_t pitches[3] = {};
  uint64_t offsets[3] = {};
  uint64_t size = 0;
  // Opaque and unsupported formats keep zero pitches, offsets and size, so only their width and
  // height take part in the range check below.
  if (layout && !layout->opaque) {
    const uint64_t plane = pitch * height;
    for (int k = 0; k < 3; ++k) {
      pitches[k] = (layout->half_pitch >> k) & 1 ? pitch / 2 : pitch * layout->pitch[k];
      offsets[k] = plane * layout->offset_num[k] >> layout->shift;
    }
    size = plane * layout->size_num >> layout->shift;
  }
  const uint64_t largest =
      std::max({width, height, pitches[0], pitches[1], pitches[2], offsets[1], offsets[2], size});
  if (largest > UINT32_MAX) {
    LOGIC_LOG(kLogError, "layout of %ux%u format:%d does not fit 32 bits\n", args.width,
              args.height, format);
    return -1;
  }
  record.width = static_cast<uint32_t>(width);
  record.height = static_cast<uint32_t>(height);
  record.format = format;
  // Later calls have only the record to go by: ManagerOf reads these flags to find the manager
  // that owns the memory.
  record.flags = args.flags;
  if (!layout) {
    LOGIC_LOG(kLogError, "unsupported format:%d\n", format);
    return -1;
  }
  if (layout->opaque) {
    // Raw memory (bitstreams): the caller's size, no planes.
    record.size = args.size;
    return 0;
  }
  // Fields of absent planes are skipped and keep the zeros the record was allocated with.
  for (int k = 0; k < 3; ++k) {
    if (layout->pitch[k] != 0)
      record.pitch[k] = static_cast<uint32_t>(pitches[k]);
    if (k > 0 && layout->offset_num[k] != 0)
      record.offset[k] = static_cast<uint32_t>(offsets[k]);
  }
  record.offset[0] = 0;
  record.size = static_cast<uint32_t>(size);
  args.size = record.size;
  return 0;
}

// The DRM flag wins when both are set. Null means either that no memory flag is set or that this
// device lacks the manager; callers that need to tell these apart test the flags themselves.
IVPUResourceManager *ChipDevice::ManagerOf(uint32_t flags) const {
  if (flags & kVPUResourceFlagDrm)
    return m_drm_resource_manager;
  if (flags & kVPUResourceFlagVpu)
    return m_vpu_resource_manager;
  return nullptr;
}

// args is a copy, so the aligned sizes written into it reach the manager but not the caller, who
// receives only the record through *args.resource. After a failed layout or manager call that
// pointer is null.
int32_t ChipDevice::CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args) {
  if (!args.resource) {
    LOGIC_LOG(kLogError, "CreateVPUResource failed.\n");
    return -1;
  }
  // Allocated with calloc because untouched fields must read as zero, and released with free here
  // and in DestroyVPUResource; the two must stay paired.
  auto *record = static_cast<_VPUResource *>(std::calloc(1, sizeof(_VPUResource)));
  if (!record)
    throw std::bad_alloc();
  if (CalculateFormatResource(args.format, args, *record) != 0) {
    std::free(record);
    *args.resource = nullptr;
    return -1;
  }
  args.width = record->width;
  args.height = record->height;
  *args.resource = record;
  IVPUResourceManager *manager = ManagerOf(args.flags);
  // Stays -1 when the flags name no manager; otherwise the manager's own negative code is passed
  // back.
  int32_t result = -1;
  if (manager) {
    result = manager->CreateVPUResource(args);
    if (result >= 0)
      return result;
  } else if (args.flags & (kVPUResourceFlagDrm | kVPUResourceFlagVpu)) {
    LOGIC_LOG(kLogError, "no manager for flags 0x%x on this device\n", args.flags);
  }
  std::free(record);
  *args.resource = nullptr;
  LOGIC_LOG(kLogError, "CreateVPUResource failed.\n");
  return result;
}

// Order matters: find the owning manager, count down shared DRM memory, release a codec's import,
// free the memory, and free the record last because each earlier step still uses it.
int32_t ChipDevice::DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS args) {
  _VPUResource *record = args.resource;
  if (!record) {
    LOGIC_LOG(kLogError, "DestroyVPUResource %pfailed.\n", static_cast<void *>(record));
    return -1;
  }
  IVPUResourceManager *manager = ManagerOf(record->flags);
  if (!manager && (record->flags & (kVPUResourceFlagDrm | kVPUResourceFlagVpu))) {
    // Not this device's memory: leave it alone.
    LOGIC_LOG(kLogError, "no manager for flags 0x%x on this device\n", record->flags);
    return -1;
  }
  if (record->flags & kVPUResourceFlagDrm) {
    // Another holder of the same memory remains: only count it down. One
    // compare-exchange, so two destroys never both pass the test.
    int32_t count = record->import_count.load();
    // import_count counts the holders besides the last one. With a count of 2, two destroys lower
    // it to 0 and return, and the third goes on to free the memory.
    while (count > 0) {
      // A failed exchange reloads count with the current value, so the loop tests it again; the
      // weak form may also fail spuriously, which the same loop absorbs.
      if (record->import_count.compare_exchange_weak(count, count - 1))
        return 0;
    }
  }
  // A codec's import of the memory ends with the resource.
  ReleaseOutputImport(record);
  const int32_t result = manager ? manager->DestroyVPUResource(args) : -1;
  if (result < 0)
    LOGIC_LOG(kLogError, "DestroyVPUResource %pfailed.\n", static_cast<void *>(record));
  // The record goes even when the manager reported failure, so the pointer is dead whatever result
  // is returned from here.
  std::free(record);
  return result;
}

// A null resource and one whose manager this device lacks both end up as a null manager, so one
// test covers both. Unlock, ReadResource and WriteResource follow the same pattern.
int32_t ChipDevice::Lock(_LOCK_ARGS args) {
  IVPUResourceManager *manager = args.resource ? ManagerOf(args.resource->flags) : nullptr;
  if (!manager) {
    LOGIC_LOG(kLogError, "Lock: no manager for resource %p\n", static_cast<void *>(args.resource));
    return -1;
  }
  return manager->Lock(args);
}

int32_t ChipDevice::Unlock(_UNLOCK_ARGS args) {
  IVPUResourceManager *manager = args.resource ? ManagerOf(args.resource->flags) : nullptr;
  if (!manager) {
    LOGIC_LOG(kLogError, "Unlock: no manager for resource %p\n",
              static_cast<void *>(args.resource));
    return -1;
  }
  return manager->Unlock(args);
}

int32_t ChipDevice::ReadResource(void *dst, _VPUResource *resource, int32_t size) {
  IVPUResourceManager *manager = resource ? ManagerOf(resource->flags) : nullptr;
  if (!manager) {
    // Nothing is copied, so the caller must not read dst.
    LOGIC_LOG(kLogError, "ReadResource: no manager for resource %p\n",
              static_cast<void *>(resource));
    return -1;
  }
  return manager->ReadResource(dst, resource, size);
}

int32_t ChipDevice::WriteResource(_VPUResource *resource, void *src, int32_t size) {
  IVPUResourceManager *manager = resource ? ManagerOf(resource->flags) : nullptr;
  if (!manager) {
    LOGIC_LOG(kLogError, "WriteResource: no manager for resource %p\n",
              static_cast<void *>(resource));
    return -1;
  }
  return manager->WriteResource(resource, src, size);
}

// Goes to the VPU manager whatever the flags of either record say, unlike the calls routed through
// ManagerOf.
int32_t ChipDevice::CopyResource(_VPUResource *dst, _VPUResource *src, int32_t size) {
  if (!m_vpu_resource_manager) {
    LOGIC_LOG(kLogError, "CopyResource: no manager on this device\n");
    return -1;
  }
  return m_vpu_resource_manager->CopyResource(dst, src, size);
}

// Only the constructor given a non-negative descriptor creates the DRM manager, so export depends
// on how the device was built.
int32_t ChipDevice::ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS args) {
  if (!m_drm_resource_manager) {
    LOGIC_LOG(kLogError, "ExportVPUResource: no DRM memory on this device\n");
    return -1;
  }
  return m_drm_resource_manager->ExportVPUResource(args);
}

int32_t ChipDevice::EndFrame(_END_FRAME_ARGS args) {
  (void)args;
  return -1;
}
