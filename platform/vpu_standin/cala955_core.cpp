/*
 * Simulates a video decoder that is driven purely by register writes. The constructor installs a
 * write hook, and a write to the command register runs the whole command synchronously: OnWrite
 * times it, Handle picks the instance, and SeqInit, SetFrameBuf or PicRun read their arguments
 * from registers and put answers there or in device memory. State between commands lives in the
 * Instance that sequence init creates. Frame buffers must be set before a picture can run, since
 * PicRun writes into the slots SetFrameBuf recorded.
 */
#include "cala955_core.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "picture_source.h"

namespace vpu_standin {

namespace {

constexpr uint32_t kStateReg = 0x018;
constexpr uint32_t kBusyReg = 0x160;
constexpr uint32_t kCommandReg = 0x164;
constexpr uint32_t kInstanceReg = 0x168;
constexpr uint32_t kStandardReg = 0x16C;
constexpr uint32_t kSeqInit = 1;
constexpr uint32_t kSeqEnd = 2;
constexpr uint32_t kPicRun = 3;
constexpr uint32_t kSetFrameBuf = 4;
constexpr uint32_t kMaxSlots = 31;
constexpr uint32_t kFrameEntryBytes = 12;

uint32_t BigEndian32(const uint8_t *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

} // namespace

struct Cala955Core::Instance {
  uint32_t standard = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool interleaved = false;
  bool cr_first = false;
  std::vector<Cala955Slot> slots;
  uint64_t pictures = 0;
  std::unique_ptr<StreamDecoder> decoder;

  // Rounds up to a multiple of 32: width 320 stays 320, 330 becomes 352. FrameSize builds on it,
  // so 320x240 takes 320 * 240 * 3 / 2 = 115200 bytes.
  uint32_t Pitch() const { return (width + 31) & ~31u; }
  uint32_t FrameSize() const { return Pitch() * height * 3 / 2; }
};

Cala955Core::Cala955Core(StandIn &driver, int node, uint32_t common_memory_size)
    : driver_(driver), node_(node) {
  driver_.ProvideCommonMemory(node_, common_memory_size);
  mivo_test::RegisterProgramExecutor &executor = driver_.Executor(node_);
  executor.registers().Write(kStateReg, 1);
  executor.SetWriteHook([this](uint32_t reg, uint32_t value, mivo_test::RegisterFile &registers) {
    OnWrite(reg, value, registers);
  });
}

// Defined here because the map's unique_ptr needs the complete Instance, which the header only
// declares.
Cala955Core::~Cala955Core() = default;

std::vector<Cala955Slot> Cala955Core::Slots(int instance) const {
  auto found = instances_.find(instance);
  return found == instances_.end() ? std::vector<Cala955Slot>() : found->second->slots;
}

// An empty result means the node has no common memory or the range could not be read; SetFrameBuf
// tests for that.
std::vector<uint8_t> Cala955Core::CommonMemory(uint32_t offset, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  const uint64_t base = driver_.CommonMemoryAddress(node_);
  if (base == 0 || !driver_.ReadDevice(node_, base + offset, bytes.data(), bytes.size()))
    bytes.clear();
  return bytes;
}

// Writes to other registers need no reaction, as the commands read them later. Busy is cleared
// last, after the answers are in place, and also when Handle refused the command.
void Cala955Core::OnWrite(uint32_t reg, uint32_t value, mivo_test::RegisterFile &registers) {
  if (reg != kCommandReg)
    return;
  const auto start = std::chrono::steady_clock::now();
  Handle(value, registers);
  registers.Write(kBusyReg, 0);
  busy_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Cala955Core::Handle(uint32_t command, mivo_test::RegisterFile &registers) {
  const int index = static_cast<int>(registers.Read(kInstanceReg));
  // Runs before the lookup because it needs no existing instance. A repeated init on the same
  // index replaces the old Instance, dropping its slots, picture count and decoder.
  if (command == kSeqInit) {
    auto inst = std::make_unique<Instance>();
    inst->standard = registers.Read(kStandardReg);
    SeqInit(*inst, registers);
    instances_[index] = std::move(inst);
    return;
  }
  auto found = instances_.find(index);
  if (found == instances_.end()) {
    // Ending an instance that doesn't exist counts as success, while other commands without a
    // sequence are refused.
    if (command == kSeqEnd) {
      registers.Write(0x1C0, 0);
      return;
    }
    driver_.Executor(node_).Refuse("no sequence on instance " + std::to_string(index));
    return;
  }
  switch (command) {
  case kSeqEnd:
    registers.Write(0x1C0, 0);
    instances_.erase(found);
    break;
  case kSetFrameBuf:
    SetFrameBuf(*found->second, registers);
    break;
  case kPicRun:
    PicRun(*found->second, registers);
    break;
  default:
    break;
  }
}

void Cala955Core::SeqInit(Instance &inst, mivo_test::RegisterFile &registers) {
  const uint32_t format_bits = registers.Read(0x110);
  inst.interleaved = (format_bits >> 2) & 1;
  inst.cr_first = (format_bits >> 3) & 1;
  inst.width = knobs_.width;
  inst.height = knobs_.height;
  uint32_t profile = knobs_.profile;
  if (inst.standard == 0 && knobs_.parse_stream) {
    SequenceFacts facts;
    ParseSequence(AV_CODEC_ID_H264,
                  ReadStream(driver_, node_, registers.Read(0x120), registers.Read(0x124)), &facts);
    inst.width = facts.width;
    inst.height = facts.height;
    profile = static_cast<uint32_t>(facts.profile);
  }
  // Width in the high half, height in the low: 320x240 gives 0x014000F0.
  registers.Write(0x1C4, (inst.width << 16) | (inst.height & 0xFFFF));
  registers.Write(0x1CC, knobs_.slot_count);
  registers.Write(0x1D0, knobs_.seq_word10);
  registers.Write(0x1EC, profile);
}

void Cala955Core::SetFrameBuf(Instance &inst, mivo_test::RegisterFile &registers) {
  // The clamp keeps each entry inside the table read below: 31 entries of 12 bytes are 372,
  // rounded up to 376 for whole 8-byte units.
  const uint32_t count = std::min(registers.Read(0x180), kMaxSlots);
  // The table went through the 8-byte swap, in whole units.
  std::vector<uint8_t> table =
      CommonMemory(kFrameTable, (kMaxSlots * kFrameEntryBytes + 7) / 8 * 8);
  if (table.empty()) {
    driver_.Executor(node_).Refuse("SET_FRAME_BUF without common memory");
    return;
  }
  // Entries of 12 bytes straddle the units, so the whole table is reversed before parsing.
  // Afterwards the first entry's luma, read big-endian, is what memory held as a little-endian
  // word at offset 4, and its cb the one at offset 0.
  for (size_t unit = 0; unit < table.size(); unit += 8)
    std::reverse(table.begin() + static_cast<long>(unit),
                 table.begin() + static_cast<long>(unit) + 8);
  inst.slots.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *entry = &table[i * kFrameEntryBytes];
    Cala955Slot slot{BigEndian32(entry), BigEndian32(entry + 4), BigEndian32(entry + 8)};
    // Luma needs room for a whole frame up to the end of its buffer; chroma addresses need only
    // fall inside some buffer. A zero cr is accepted only for interleaved chroma, where cb
    // addresses both components.
    const bool frame_ok = driver_.DeviceBytesFrom(node_, slot.luma) >= inst.FrameSize();
    const bool chroma_ok =
        driver_.DeviceBytesFrom(node_, slot.cb) > 0 &&
        (slot.cr == 0 ? inst.interleaved : driver_.DeviceBytesFrom(node_, slot.cr) > 0);
    if (slot.luma == 0 || !frame_ok || !chroma_ok) {
      driver_.Executor(node_).Refuse("SET_FRAME_BUF slot " + std::to_string(i) + " luma " +
                                     std::to_string(slot.luma) + " is no frame buffer");
      return;
    }
    inst.slots.push_back(slot);
  }
  registers.Write(0x1C0, knobs_.access_violation ? 0x80000000u : 0);
}

void Cala955Core::PicRun(Instance &inst, mivo_test::RegisterFile &registers) {
  if (inst.slots.empty()) {
    driver_.Executor(node_).Refuse("PIC_RUN without frame buffers");
    return;
  }
  // Counted per instance, and before the no_picture exit. The number selects the slot round robin,
  // so with 4 slots picture number 5 goes to slot 1, and it also varies the pattern.
  const uint64_t number = inst.pictures++;
  ++pictures_;
  if (knobs_.no_picture)
    return;
  const std::vector<uint8_t> bytes =
      ReadStream(driver_, node_, registers.Read(0x120), registers.Read(0x124));
  const Cala955Slot &slot = inst.slots[number % inst.slots.size()];
  Picture pic;
  if (knobs_.decode_with_libavcodec && inst.standard == 0) {
    // Created at the first picture and then kept, because H.264 pictures can refer to earlier
    // ones.
    if (!inst.decoder)
      inst.decoder = std::make_unique<StreamDecoder>(AV_CODEC_ID_H264);
    // A picture of another size is dropped because the slots were checked against the instance's
    // size. The reset leaves width 0, which selects the pattern below.
    if (!inst.decoder->Decode(bytes, &pic) || pic.depth != 8 || pic.width != inst.width ||
        pic.height != inst.height)
      pic = Picture();
  }
  if (pic.width == 0)
    pic = PatternPicture(inst.width, inst.height, 8, number, Fnv1a(bytes));

  const uint32_t pitch = inst.Pitch();
  auto write_row = [&](uint64_t addr, const std::vector<uint8_t> &row) {
    return driver_.WriteDevice(node_, addr, row.data(), row.size());
  };
  // Rows are written one at a time at the pitch, so the padding right of the picture keeps its old
  // bytes. A failed write ends the command before any output is filled.
  for (uint32_t y = 0; y < pic.height; ++y) {
    std::vector<uint8_t> row(pic.width);
    for (uint32_t x = 0; x < pic.width; ++x)
      row[x] = static_cast<uint8_t>(pic.planes[0][size_t{y} * pic.width + x]);
    if (!write_row(slot.luma + uint64_t{y} * pitch, row))
      return;
  }
  const uint32_t cw = pic.PlaneWidth(1);
  for (uint32_t y = 0; y < pic.PlaneHeight(1); ++y) {
    if (inst.interleaved) {
      std::vector<uint8_t> row(size_t{cw} * 2);
      for (uint32_t x = 0; x < cw; ++x) {
        // With cr_first, Cb takes the odd bytes and Cr the even ones; otherwise the reverse.
        row[2 * x + (inst.cr_first ? 1 : 0)] =
            static_cast<uint8_t>(pic.planes[1][size_t{y} * cw + x]);
        row[2 * x + (inst.cr_first ? 0 : 1)] =
            static_cast<uint8_t>(pic.planes[2][size_t{y} * cw + x]);
      }
      if (!write_row(slot.cb + uint64_t{y} * pitch, row))
        return;
      continue;
    }
    // Planar rows advance by half the pitch, 160 bytes at width 320, in separate cb and cr planes.
    for (int p = 1; p < 3; ++p) {
      std::vector<uint8_t> row(cw);
      for (uint32_t x = 0; x < cw; ++x)
        row[x] = static_cast<uint8_t>(pic.planes[p][size_t{y} * cw + x]);
      if (!write_row((p == 1 ? slot.cb : slot.cr) + uint64_t{y} * (pitch / 2), row))
        return;
    }
  }
  // Reached only once all rows are written. The range starts at luma, so chroma gets to the
  // outputs only where its planes lie within FrameSize bytes of it.
  driver_.FillOutputsFrom(slot.luma, inst.FrameSize());
}

} // namespace vpu_standin
