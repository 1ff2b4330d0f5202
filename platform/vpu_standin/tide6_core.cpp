/*
 * Plays an encoder core on one driver node. A write hook on the node's register executor waits for
 * a nonzero write to the interrupt register, then runs the command whose number and arguments the
 * program has already placed in the other registers. Creating an instance comes first, and later
 * commands find it by id. SET_PARAM and SET_FB keep snapshots of the registers in the instance,
 * and a picture command takes its size from the SET_PARAM snapshot, reads the source planes from
 * device memory and writes the result back there. The knobs override answers on the way.
 */
#include "tide6_core.h"

#include "tide6_libav_encoder.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace vpu_standin {

namespace {

constexpr uint32_t kHostInterruptReg = 0x038;
constexpr uint32_t kCommandReg = 0x200;
constexpr uint32_t kInstanceInfoReg = 0x210;
constexpr uint32_t kStatusReg = 0x208;
constexpr uint32_t kReasonReg = 0x20C;
constexpr uint32_t kInstanceIdReg = 0x220;
constexpr uint32_t kCreateInstance = 0x8;
constexpr uint32_t kDestroyInstance = 0x20;
constexpr uint32_t kSetFb = 0x80;
constexpr uint32_t kSetParam = 0x200;
constexpr uint32_t kEncPic = 0x100;
// The coded size goes into the first four bytes of a header this long, which ends where the output
// address begins.
constexpr uint32_t kSegmentHeaderSize = 48;
// A source index with this value means the picture command carries no planes to read.
constexpr uint32_t kNoSource = 0xFFFFFFFF;
constexpr uint32_t kTide677 = 0x6770;
constexpr uint32_t kCodecHevc = 1;
constexpr uint32_t kCodecAvc = 3;
constexpr uint32_t kCodecAv1 = 27;
constexpr int kMaxInstances = 32;
constexpr uint32_t kMaxFrameBuffers = 16;

// Divides instead of masking, so n need not be a power of two, but it must not be zero.
// AlignUp(1080, 64) gives 1088.
uint64_t AlignUp(uint64_t x, uint64_t n) { return (x + n - 1) / n * n; }
uint64_t CeilDiv(uint64_t x, uint64_t n) { return (x + n - 1) / n; }
// Bytes of a reconstructed row of x samples, k bytes per four samples.
uint64_t RowBytes(uint64_t x, uint64_t k) {
  // With x = 1920 and k = 5: 1920 * 5 + 31 = 9631, / 4 = 2407, / 8 * 8 = 2400, already a multiple
  // of 32. With k = 4 the same width gives 1920.
  return AlignUp((AlignUp(x, 16) * k + 31) / 4 / 8 * 8, 32);
}

std::string ToHex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%X", value);
  return text;
}

} // namespace

// The hook captures this, so the core has to stay at one address for as long as programs run on
// the node.
Tide6Core::Tide6Core(StandIn &driver, int node, uint32_t product_code)
    : driver_(driver), node_(node), product_code_(product_code) {
  driver_.Executor(node_).SetWriteHook(
      [this](uint32_t reg, uint32_t value, mivo_test::RegisterFile &registers) {
        OnWrite(reg, value, registers);
      });
}

Tide6Core::~Tide6Core() = default;

std::vector<int> Tide6Core::Instances() const {
  std::vector<int> ids;
  for (const auto &entry : instances_)
    ids.push_back(entry.first);
  return ids;
}

// An unknown instance and one that has had no SET_PARAM yet both give an empty map.
std::map<uint32_t, uint32_t> Tide6Core::SetParamRegisters(int instance) const {
  auto found = instances_.find(instance);
  return found == instances_.end() ? std::map<uint32_t, uint32_t>() : found->second.set_param;
}

std::map<uint32_t, uint32_t> Tide6Core::SetFbRegisters(int instance) const {
  auto found = instances_.find(instance);
  return found == instances_.end() ? std::map<uint32_t, uint32_t>() : found->second.set_fb;
}

// Writes to other registers only change the register file, which Handle reads once the interrupt
// arrives, so a program must write its arguments before the interrupt.
void Tide6Core::OnWrite(uint32_t reg, uint32_t value, mivo_test::RegisterFile &registers) {
  if (reg == kHostInterruptReg && value != 0)
    Handle(registers);
}

// Create is handled before the id lookup because its instance does not exist yet. A command number
// outside the five known ones has no effect on a live instance.
void Tide6Core::Handle(mivo_test::RegisterFile &registers) {
  const uint32_t command = registers.Read(kCommandReg);
  if (command == kCreateInstance) {
    Create(registers);
    return;
  }
  // The low half names the instance. On create the high half of the same register carries the
  // codec instead.
  const int index = static_cast<int>(registers.Read(kInstanceInfoReg) & 0xFFFF);
  auto found = instances_.find(index);
  if (command == kDestroyInstance) {
    // Destroying an unknown id is answered with status 0, which is why this comes before the
    // general check that refuses the program.
    registers.Write(kStatusReg, found == instances_.end() ? 0 : 1);
    if (found != instances_.end())
      instances_.erase(found);
    return;
  }
  if (found == instances_.end()) {
    driver_.Executor(node_).Refuse("no instance " + std::to_string(index));
    return;
  }
  if (command == kSetParam)
    SetParam(found->second, registers);
  else if (command == kSetFb)
    SetFb(found->second, registers);
  else if (command == kEncPic)
    EncPic(index, found->second, registers);
}

// Gives the lowest free id from 0 to 31, so with 0 and 2 live the next is 1. A knob can refuse the
// request or force an id, which skips the search.
void Tide6Core::Create(mivo_test::RegisterFile &registers) {
  if (knobs_.refuse_create) {
    registers.Write(kStatusReg, 0);
    registers.Write(kReasonReg, knobs_.create_reason);
    return;
  }
  int id = knobs_.forced_instance_id;
  if (id < 0) {
    id = 0;
    // With all ids taken the loop stops at kMaxInstances, which the next check turns into a
    // refusal.
    while (id < kMaxInstances && instances_.count(id))
      ++id;
  }
  // The second condition lets a forced id of 32 or more pass, so that a caller can be shown an id
  // out of range.
  if (id >= kMaxInstances && knobs_.forced_instance_id < 0) {
    registers.Write(kStatusReg, 0);
    registers.Write(kReasonReg, knobs_.create_reason);
    return;
  }
  // A forced id out of range is answered but never becomes an instance.
  if (id < kMaxInstances)
    instances_[id].codec = registers.Read(kInstanceInfoReg) >> 16;
  registers.Write(kStatusReg, 1);
  registers.Write(kReasonReg, 0);
  registers.Write(kInstanceIdReg, static_cast<uint32_t>(id));
}

void Tide6Core::SetParam(Instance &inst, mivo_test::RegisterFile &registers) {
  // The snapshot must precede the answers below, which overwrite 0x308, 0x30C and 0x404.
  // ReadPicture later needs 0x304 from it, since a picture command uses that register for its
  // output capacity.
  inst.set_param = registers.registers();
  // The result query that follows reads these.
  registers.Write(0x308, knobs_.frame_buffers);
  registers.Write(0x30C, knobs_.min_source_buffers);
  registers.Write(0x404, knobs_.mv_buffers);
  const uint32_t ok = knobs_.refuse_set_param ? 0 : 1;
  const uint32_t reason = knobs_.refuse_set_param ? knobs_.set_param_reason : 0;
  // TIDE677 reports the outcome of this one command in its own pair of registers. The other
  // commands here use the common pair for both products.
  if (product_code_ == kTide677) {
    registers.Write(0x3B4, ok);
    registers.Write(0x3B0, reason);
  } else {
    registers.Write(kStatusReg, ok);
    registers.Write(kReasonReg, reason);
  }
}

void Tide6Core::SetFb(Instance &inst, mivo_test::RegisterFile &registers) {
  inst.set_fb = registers.registers();
  // A real problem with the buffers takes precedence over the knob. The text stays until the next
  // SET_FB, while the registers show the knob's reason code in both cases.
  set_fb_problem_ = CheckFrameBuffers(registers);
  if (set_fb_problem_.empty() && knobs_.refuse_set_fb)
    set_fb_problem_ = "refused by knob";
  const bool ok = set_fb_problem_.empty();
  registers.Write(kStatusReg, ok ? 1 : 0);
  registers.Write(kReasonReg, ok ? 0 : knobs_.set_fb_reason);
}

namespace {

// One plane to fetch: address_reg is the register that holds its address, stride is the distance
// between rows and row_bytes the part of each row that is picture data.
struct PlaneRead {
  uint32_t address_reg;
  uint32_t stride;
  uint32_t row_bytes;
  uint32_t rows;
};

uint32_t RgbBytesPerPixel(uint32_t format_code) {
  switch (format_code) {
  case 12:
  case 60:
  case 93:
    return 4;
  case 127:
    return 3;
  case 1:
    return 1;
  default:
    return 2;
  }
}

// Whether the chroma planes have a row per luma row (4:2:2). TIDE677 says
// so in its chroma-format field (0x340 bits 30-28 = 2); TIDE627, which has
// none, programs a chroma stride above the 4:2:0 one.
bool FullHeightChroma(bool tide677, uint32_t format_word, uint32_t luma_stride,
                      uint32_t chroma_stride) {
  if (tide677)
    return (format_word >> 28 & 7) == 2;
  // An interleaved 4:2:0 chroma row is as long as a luma row, a planar one half as long. With a
  // luma stride of 1920, full height therefore needs a chroma stride above 1920 or above 960.
  const bool interleaved = (format_word & 3) == 2;
  return chroma_stride > (interleaved ? luma_stride : luma_stride / 2);
}

// The planes of a picture, by the core's reading convention (tide6_core.h).
std::vector<PlaneRead> PlanesOf(bool tide677, uint32_t format_word, uint32_t conversion,
                                uint32_t strides, uint32_t w, uint32_t h) {
  // Both strides share one register, luma in the high half: 0x07800780 means 1920 for each.
  const uint32_t luma_stride = strides >> 16;
  uint32_t chroma_stride = strides & 0xFFFF;
  // With both conversion bits set the picture is a single RGB plane, whose format code sits in
  // bits 16 to 23, and the YUV layout is ignored.
  if ((conversion >> 31) != 0 && (conversion >> 8 & 1) != 0)
    return {{0x330, luma_stride, w * RgbBytesPerPixel(conversion >> 16 & 0xFF), h}};
  // Bit 4 of the format word marks samples of two bytes.
  const uint32_t sample = (format_word >> 4 & 1) ? 2 : 1;
  const uint32_t layout = format_word & 3;
  uint32_t chroma_rows = h / 2;
  if (layout != 1 && FullHeightChroma(tide677, format_word, luma_stride, chroma_stride)) {
    // 4:2:2 rows lie at the 4:2:0 pitch, whatever stride was programmed.
    chroma_rows = h;
    chroma_stride = layout == 2 ? luma_stride : luma_stride / 2;
  }
  // Layout 1 packs two samples per pixel into one plane, 2 has luma plus interleaved chroma, and
  // the rest have three planes. Halving drops the odd column, so a width of 5 gives 4 interleaved
  // chroma samples.
  switch (layout) {
  case 1:
    return {{0x330, luma_stride, 2 * w * sample, h}};
  case 2:
    return {{0x330, luma_stride, w * sample, h},
            {0x334, chroma_stride, w / 2 * 2 * sample, chroma_rows}};
  default:
    return {{0x330, luma_stride, w * sample, h},
            {0x334, chroma_stride, w / 2 * sample, chroma_rows},
            {0x338, chroma_stride, w / 2 * sample, chroma_rows}};
  }
}

} // namespace

// Builds the payload as a header followed by the rows of every plane without their stride padding.
// The first row outside a device buffer ends it with false, leaving a partial payload that EncPic
// discards.
bool Tide6Core::ReadPicture(const Instance &inst, const mivo_test::RegisterFile &registers,
                            std::vector<uint8_t> *payload) {
  auto size = inst.set_param.find(0x304);
  const uint32_t picture_size = size == inst.set_param.end() ? 0 : size->second;
  // Zeroed so that planes the picture lacks show zero rows, which EncodeWithLibav relies on when
  // it checks for 4:2:0.
  Tide6RawHeader header{};
  header.magic = Tide6RawHeader::kMagic;
  header.options = registers.Read(0x34C);
  header.source_index = registers.Read(0x32C);
  header.format_word = registers.Read(0x340);
  header.conversion_word = registers.Read(0x368);
  header.width = picture_size & 0xFFFF;
  header.height = picture_size >> 16;
  // Bit 3 of the options or the missing source index makes a payload of the header alone.
  const bool empty = (header.options >> 3 & 1) != 0 || header.source_index == kNoSource;
  std::vector<PlaneRead> planes;
  if (!empty)
    planes = PlanesOf(product_code_ == kTide677, header.format_word, header.conversion_word,
                      registers.Read(0x33C), header.width, header.height);
  header.plane_count = static_cast<uint32_t>(planes.size());
  for (size_t p = 0; p < planes.size(); ++p) {
    header.row_bytes[p] = planes[p].row_bytes;
    header.rows[p] = planes[p].rows;
  }
  payload->resize(sizeof(header));
  std::memcpy(payload->data(), &header, sizeof(header));
  for (const PlaneRead &plane : planes) {
    const uint64_t base = registers.Read(plane.address_reg);
    std::vector<uint8_t> row(plane.row_bytes);
    for (uint32_t r = 0; r < plane.rows; ++r) {
      // The row index is widened before multiplying, so that a large offset cannot wrap at 32
      // bits.
      if (!driver_.ReadDevice(node_, base + uint64_t(r) * plane.stride, row.data(), row.size()))
        return false;
      payload->insert(payload->end(), row.begin(), row.end());
    }
  }
  return true;
}

// Writes the timing words, builds the payload, optionally encodes it, then stores the data and its
// size. Each path also records a Tide6Picture, the failed ones with coded_size 0.
void Tide6Core::EncPic(int instance, Instance &inst, mivo_test::RegisterFile &registers) {
  const auto started = std::chrono::steady_clock::now();
  // Adds the elapsed time in its destructor, so the early return is counted as well.
  struct Busy {
    double &seconds;
    std::chrono::steady_clock::time_point started;
    ~Busy() {
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
  } busy{busy_seconds_, started};
  Tide6Picture picture{instance,
                       registers.Read(0x34C),
                       registers.Read(0x32C),
                       {registers.Read(0x330), registers.Read(0x334), registers.Read(0x338)},
                       0,
                       false};
  driver_.WriteCommandExtra(8, &knobs_.timing_first, sizeof(knobs_.timing_first));
  driver_.WriteCommandExtra(16, &knobs_.timing_second, sizeof(knobs_.timing_second));
  if (knobs_.no_picture) {
    pictures_.push_back(picture);
    return;
  }
  const uint64_t start = registers.Read(0x300);
  const uint32_t capacity = registers.Read(0x304);
  std::vector<uint8_t> payload;
  bool read = ReadPicture(inst, registers, &payload);
  if (read && knobs_.encode_with_libavcodec) {
    std::vector<uint8_t> bitstream;
    read = EncodeWithLibav(inst, payload, &bitstream);
    payload.swap(bitstream);
  }
  // A start below 48 leaves no room for the header in front and would make its address wrap below
  // zero.
  picture.failed = !read || payload.size() > capacity || start < kSegmentHeaderSize;
  if (!picture.failed && driver_.WriteDevice(node_, start, payload.data(), payload.size()))
    picture.coded_size = static_cast<uint32_t>(payload.size());
  // The size is written even for a failed picture, so the header then says 0 bytes instead of
  // keeping an old value.
  if (start >= kSegmentHeaderSize)
    driver_.WriteDevice(node_, start - kSegmentHeaderSize, &picture.coded_size,
                        sizeof(picture.coded_size));
  pictures_.push_back(picture);
}

// Turns a ReadPicture payload into I420 and encodes it. Accepts 8-bit 4:2:0, planar or
// interleaved, without RGB conversion; other formats return false and fail the picture.
bool Tide6Core::EncodeWithLibav(Instance &inst, const std::vector<uint8_t> &raw,
                                std::vector<uint8_t> *bitstream) {
  Tide6RawHeader header;
  std::memcpy(&header, raw.data(), sizeof(header));
  if (header.plane_count == 0)
    return true; // an empty picture drains nothing: no delay inside
  const uint32_t layout = header.format_word & 3;
  const bool eight_bit = (header.format_word >> 4 & 1) == 0;
  const bool chroma_420 = header.rows[1] == header.height / 2;
  if (!eight_bit || (layout != 0 && layout != 2) || !chroma_420 ||
      (header.conversion_word >> 31) != 0)
    return false;
  const size_t w = header.width;
  const size_t h = header.height;
  const uint8_t *planes = raw.data() + sizeof(header);
  // The planes follow each other without padding. At 1920x1080, luma takes 2073600 bytes and each
  // chroma plane 518400.
  std::vector<uint8_t> i420(planes, planes + w * h);
  if (layout == 0) {
    i420.insert(i420.end(), planes + w * h, planes + w * h * 3 / 2);
  } else {
    // Interleaved chroma, Cr first under the chroma-order bit.
    const bool cr_first = (header.format_word >> 2 & 1) != 0;
    const uint8_t *chroma = planes + w * h;
    const size_t samples = w * h / 4;
    i420.resize(w * h * 3 / 2);
    for (size_t i = 0; i < samples; ++i) {
      // I420 wants all Cb before all Cr. When Cr comes first, Cb is the odd byte of each pair.
      i420[w * h + i] = chroma[2 * i + (cr_first ? 1 : 0)];
      i420[w * h + samples + i] = chroma[2 * i + (cr_first ? 0 : 1)];
    }
  }
  // Opened at the first picture with planes and kept in the instance, so later pictures continue
  // the same stream.
  if (!inst.libav) {
    std::string error;
    inst.libav =
        Tide6LibavEncoder::Open(inst.codec == kCodecHevc, header.width, header.height, &error);
    if (!inst.libav) {
      driver_.Executor(node_).Refuse("ENC_PIC: " + error);
      return false;
    }
  }
  return inst.libav->Encode(i420, bitstream);
}

// Counts from addr to the end of its buffer, so an address inside a buffer has only the remainder.
// Zero counts as no buffer.
bool Tide6Core::Holds(uint32_t addr, uint64_t size) const {
  return addr != 0 && driver_.DeviceBytesFrom(node_, addr) >= size;
}

// Works out the least size of each buffer from the geometry and returns text for the first
// register that falls short, or an empty string when all fit.
std::string Tide6Core::CheckFrameBuffers(const mivo_test::RegisterFile &registers) const {
  const uint64_t ls = registers.Read(0x300);
  // Width is in the high half here, the reverse of the picture size that SET_PARAM puts in the
  // same register.
  const uint64_t pw = registers.Read(0x304) >> 16;
  const uint64_t ph = registers.Read(0x304) & 0xFFFF;
  const uint32_t counts = registers.Read(0x308);
  // Both counts are stored minus one, so 0x00030003 means four frames and four motion buffers.
  const uint32_t frames = ((counts >> 16) & 31) + 1;
  const uint32_t mvs = (counts & 0x3FF) + 1;
  if (frames > kMaxFrameBuffers || mvs > kMaxFrameBuffers)
    return "more than 16 buffers";
  const uint32_t codec = registers.Read(kInstanceInfoReg) >> 16;
  // TIDE627 chroma follows the luma packing; TIDE677's depends on the
  // chroma format, of which a quarter of the luma plane is the least.
  uint64_t chroma = ls * ph / 4;
  // Five bytes per four samples is assumed only when the luma stride fits that packing alone. At
  // width 16 both packings give 32, and 4 is used. A 1920 wide picture with stride 2400 needs 1216
  // bytes per chroma row.
  if (product_code_ != kTide677)
    chroma = RowBytes(pw / 2, ls == RowBytes(pw, 5) && ls != RowBytes(pw, 4) ? 5 : 4) * ph;
  // For 1920x1080: 2048 * 1088 / 32 = 69632 bytes for luma, 34816 for chroma, and 480 * 288 =
  // 138240 for the quarter-size picture.
  const uint64_t luma_table = AlignUp(pw, 256) * AlignUp(ph, 64) / 32;
  const uint64_t chroma_table = AlignUp(pw / 2, 256) * AlignUp(ph, 64) / 32;
  const uint64_t quarter = AlignUp(pw / 4, 16) * AlignUp(ph / 4, 32);
  // At 1920x1080 this gives 4 * 68 * 16 = 4352 for AVC and 30 * 17 * 128 = 65280 for HEVC.
  const uint64_t mv = codec == kCodecAvc   ? CeilDiv(pw, 512) * CeilDiv(ph, 16) * 16
                      : codec == kCodecAv1 ? 12288
                                           : CeilDiv(pw, 64) * CeilDiv(ph, 64) * 128;
  struct Need {
    uint32_t reg;
    uint64_t size;
  };
  std::vector<Need> needs;
  for (uint32_t f = 0; f < frames; ++f) {
    // Each frame has a group of 0x18 bytes. The slot at +0x10 belongs to the motion buffers, whose
    // count may differ, so the loop below covers it: frame 1 starts at 0x328 and its slot is
    // 0x338.
    const uint32_t base = 0x310 + 0x18 * f;
    needs.push_back({base, ls * ph});
    needs.push_back({base + 0x4, chroma});
    needs.push_back({base + 0x8, luma_table});
    needs.push_back({base + 0xC, chroma_table});
    needs.push_back({base + 0x14, quarter});
  }
  for (uint32_t m = 0; m < mvs; ++m)
    needs.push_back({0x320 + 0x18 * m, mv});
  // Word 102 of both blocks, which both programs write to 0x494.
  if (codec == kCodecAv1)
    needs.push_back({0x494, 49152});
  for (const Need &need : needs)
    if (!Holds(registers.Read(need.reg), need.size))
      return "register 0x" + ToHex(need.reg) + " has no buffer of " + std::to_string(need.size) +
             " bytes";
  return "";
}

} // namespace vpu_standin
