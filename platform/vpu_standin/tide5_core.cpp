/*
 * Emulates a decoder core that takes its commands through registers. A write to the host interrupt
 * register runs the command whose number and arguments the program stored beforehand; the handlers
 * work on per-instance state and on the node's device memory. CREATE_INSTANCE has to come first,
 * INIT_SEQ sets the picture size and depth that QUERY reports, and SET_FB or UPDATE_FB registers
 * the frames DEC_PIC draws into. Refusals travel back through the executor, which fails the
 * program after the hook returns.
 */
#include "tide5_core.h"

#include <chrono>
#include <cstring>

#include "picture_source.h"

namespace vpu_standin {

namespace {

constexpr uint32_t kHostInterruptReg = 0x038;
constexpr uint32_t kCommandReg = 0x100;
constexpr uint32_t kInstanceReg = 0x110;
constexpr uint32_t kCreateInstance = 0x8;
constexpr uint32_t kDestroyInstance = 0x20;
constexpr uint32_t kInitSeq = 0x40;
constexpr uint32_t kSetFb = 0x80;
constexpr uint32_t kPic = 0x100;
constexpr uint32_t kQuery = 0x4000;
constexpr uint32_t kCodecHevc = 0;

// Any codec number other than kCodecHevc is treated as H.264.
AVCodecID CodecIdOf(uint32_t codec) {
  return codec == kCodecHevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
}

} // namespace

// State kept between the commands of one instance, from CREATE_INSTANCE until it is destroyed or
// created anew under the same index. The decoder lives here because later pictures may refer to
// earlier ones.
struct Tide5Core::Instance {
  uint32_t codec = 2;
  bool vaparam = false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t luma_depth = 8;
  uint32_t chroma_depth = 8;
  uint32_t linear_pitch = 0;
  uint32_t linear_word1 = 0; // SET_FB word 1 of the linear frames
  std::map<uint32_t, Tide5Slot> linear;
  uint32_t update_slot = 0;
  uint64_t pictures = 0;
  std::unique_ptr<StreamDecoder> decoder;

  // The picture libavcodec decodes from bytes; false when none comes out.
  bool Decode(const std::vector<uint8_t> &bytes, Picture *pic) {
    if (!decoder)
      decoder = std::make_unique<StreamDecoder>(CodecIdOf(codec));
    return decoder->Decode(bytes, pic);
  }
};

Tide5Core::Tide5Core(StandIn &driver, int node, uint32_t product_code)
    : driver_(driver), node_(node), product_code_(product_code) {
  // The hook captures this, so the core has to stay alive and at the same address while programs
  // run on the node.
  driver_.Executor(node_).SetWriteHook(
      [this](uint32_t reg, uint32_t value, mivo_test::RegisterFile &registers) {
        OnWrite(reg, value, registers);
      });
}

// Defaulted here rather than earlier because destroying the owned instances needs Instance to be a
// complete type.
Tide5Core::~Tide5Core() = default;

std::map<uint32_t, Tide5Slot> Tide5Core::LinearSlots(int instance) const {
  auto found = instances_.find(instance);
  return found == instances_.end() ? std::map<uint32_t, Tide5Slot>() : found->second->linear;
}

uint32_t Tide5Core::LinearPitch(int instance) const {
  auto found = instances_.find(instance);
  return found == instances_.end() ? 0 : found->second->linear_pitch;
}

void Tide5Core::OnWrite(uint32_t reg, uint32_t value, mivo_test::RegisterFile &registers) {
  // The hook sees each register write of a program. Argument writes pass through, and a zero
  // clears the interrupt without starting a command.
  if (reg != kHostInterruptReg || value == 0)
    return;
  const auto start = std::chrono::steady_clock::now();
  Handle(registers);
  busy_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Tide5Core::Handle(mivo_test::RegisterFile &registers) {
  const uint32_t command = registers.Read(kCommandReg);
  // The low half selects the instance and, on creation, the high half carries the codec:
  // 0x00020003 creates instance 3 with codec 2, which decodes as H.264.
  const int index = static_cast<int>(registers.Read(kInstanceReg) & 0xFFFF);
  if (command == kCreateInstance) {
    auto inst = std::make_unique<Instance>();
    inst->codec = registers.Read(kInstanceReg) >> 16;
    inst->vaparam = product_code_ == 0x5170 && registers.Read(0x144) != 0;
    instances_[index] = std::move(inst);
    return;
  }
  auto found = instances_.find(index);
  // Commands other than creation need an existing instance; Refuse merely stores the reason, so
  // the handler must return by itself.
  if (found == instances_.end()) {
    driver_.Executor(node_).Refuse("no instance " + std::to_string(index));
    return;
  }
  Instance &inst = *found->second;
  switch (command) {
  case kDestroyInstance:
    // inst refers to the erased object from here on and must not be used again in this call.
    instances_.erase(found);
    break;
  case kInitSeq:
    InitSeq(inst, registers);
    break;
  case kSetFb:
    if (registers.Read(0x104) & 1)
      UpdateFb(inst, registers);
    else
      SetFb(inst, registers);
    break;
  case kQuery:
    // Other query kinds succeed without changing a register. The results below are left for the
    // program's own later read records to copy out.
    if (registers.Read(0x104) != 2)
      break;
    // Four bits per depth, luma lowest: 10-bit luma and chroma give 0xAA.
    registers.Write(0x124, (inst.luma_depth & 0xF) | ((inst.chroma_depth & 0xF) << 4));
    registers.Write(0x138, knobs_.fbc_count);
    registers.Write(0x13C, knobs_.linear_count);
    // Width sits in the high half: 1920x1080 reads back as 0x07800438.
    registers.Write(0x14C, (inst.height & 0xFFFF) | (inst.width << 16));
    registers.Write(0x1B0, knobs_.task_size0);
    registers.Write(0x1B4, knobs_.task_size1);
    registers.Write(0x1DC, knobs_.sequence_ready ? 1 : 0);
    break;
  case kPic:
    DecPic(inst, registers);
    break;
  default:
    break;
  }
}

// Zero counts as an unset address even where a buffer might cover it; other addresses need at
// least one readable byte behind them.
bool Tide5Core::Known(uint32_t addr) const {
  return addr != 0 && driver_.DeviceBytesFrom(node_, addr) > 0;
}

void Tide5Core::InitSeq(Instance &inst, mivo_test::RegisterFile &registers) {
  // Such instances get their sequence from a parameter block in device memory instead of parsing a
  // stream. The magic check stops other data from being taken for a size.
  if (inst.vaparam) {
    Tide5VaParams params;
    const uint32_t at = registers.Read(0x138);
    if (!Known(at) || !driver_.ReadDevice(node_, at, &params, sizeof(params)) ||
        params.magic != Tide5VaParams::kMagic) {
      driver_.Executor(node_).Refuse("no vaparam sequence at " + std::to_string(at));
      return;
    }
    inst.width = params.width;
    inst.height = params.height;
    inst.luma_depth = inst.chroma_depth = params.bit_depth;
    return;
  }
  SequenceFacts facts;
  if (!ParseSequence(CodecIdOf(inst.codec),
                     ReadStream(driver_, node_, registers.Read(0x118), registers.Read(0x11C)),
                     &facts)) {
    driver_.Executor(node_).Refuse("no libavcodec parser");
    return;
  }
  inst.width = facts.width;
  inst.height = facts.height;
  inst.luma_depth = facts.luma_depth;
  inst.chroma_depth = facts.chroma_depth;
}

// Registers one group of frames per command. Compressed frames only have their addresses checked,
// while linear frames are also remembered as picture targets, with the pitch and format word that
// apply to all of them.
void Tide5Core::SetFb(Instance &inst, mivo_test::RegisterFile &registers) {
  const uint32_t word1 = registers.Read(0x118);
  const bool linear = (word1 >> 23) & 1;
  const uint32_t groups = registers.Read(0x120);
  // First and last slot of the group, both inclusive: 0x080F covers slots 8 to 15.
  const uint32_t s0 = (groups >> 8) & 0x1F;
  const uint32_t s1 = groups & 0x1F;
  for (uint32_t slot = s0; slot <= s1; ++slot) {
    // Address registers count from the start of the group, not from slot 0: in group 8 to 15, slot
    // 9 has j = 1 and its luma address in 0x144.
    const uint32_t j = slot - s0;
    Tide5Slot fb{registers.Read(0x134 + 16 * j), registers.Read(0x138 + 16 * j),
                 registers.Read(0x13C + 16 * j)};
    std::vector<uint32_t> used;
    // A compressed frame must supply five known addresses. A linear slot may be entirely zero,
    // which is stored unchecked; otherwise luma and cb must be known, and cr only when given,
    // since interleaved chroma has no third plane.
    if (!linear)
      used = {fb.luma, fb.cb, fb.cr, registers.Read(0x140 + 16 * j), registers.Read(0x1B4 + 4 * j)};
    else if (fb.luma != 0 || fb.cb != 0 || fb.cr != 0)
      used = {fb.luma, fb.cb};
    if (linear && fb.cr != 0)
      used.push_back(fb.cr);
    for (uint32_t addr : used) {
      if (!Known(addr)) {
        driver_.Executor(node_).Refuse("SET_FB address " + std::to_string(addr) +
                                       " outside every buffer");
        return;
      }
    }
    if (linear)
      inst.linear[slot] = fb;
  }
  if (linear) {
    inst.linear_pitch = word1 & 0xFFFF;
    inst.linear_word1 = word1;
  }
}

// Replaces a single linear frame and makes it the target of a following DEC_PIC that asks for the
// updated slot. The pitch comes from the upper half of 0x118, whereas SET_FB has it in the lower
// half. Sample format bits remain those of the last linear SET_FB.
void Tide5Core::UpdateFb(Instance &inst, mivo_test::RegisterFile &registers) {
  const uint32_t slot = (registers.Read(0x120) >> 8) & 0xFF;
  Tide5Slot fb{registers.Read(0x134), registers.Read(0x138), registers.Read(0x13C)};
  for (uint32_t addr : {fb.luma, fb.cb}) {
    if (!Known(addr)) {
      driver_.Executor(node_).Refuse("UPDATE_FB address " + std::to_string(addr) +
                                     " outside every buffer");
      return;
    }
  }
  inst.linear[slot] = fb;
  inst.linear_pitch = registers.Read(0x118) >> 16;
  inst.update_slot = slot;
}

void Tide5Core::DecPic(Instance &inst, mivo_test::RegisterFile &registers) {
  // Counted before anything can end the command, so a suppressed or refused picture still advances
  // the number used for the pattern and the slot choice.
  const uint64_t number = inst.pictures++;
  ++pictures_;
  if (knobs_.no_picture)
    return;
  const std::vector<uint8_t> bytes =
      ReadStream(driver_, node_, registers.Read(0x118), registers.Read(0x11C));
  Tide5Slot target;
  bool fill = false;
  if (inst.vaparam) {
    // The frame addresses come with the command itself, so no linear slot is consulted.
    target = {registers.Read(0x158), registers.Read(0x15C), registers.Read(0x160)};
  } else if (product_code_ == 0x5170 && registers.Read(0x134) == 1) {
    target = inst.linear[inst.update_slot];
  } else {
    if (inst.linear.empty()) {
      driver_.Executor(node_).Refuse("DEC_PIC without linear frames");
      return;
    }
    auto slot = inst.linear.begin();
    // Takes the registered frames in turn, by position in slot order rather than by slot number:
    // with four frames, picture 5 goes to the second.
    std::advance(slot, static_cast<long>(number % inst.linear.size()));
    target = slot->second;
    fill = true;
  }

  Picture pic;
  // Falls back to the pattern when libavcodec yields no picture. A decoded picture brings its own
  // size and depth; the pattern uses those of INIT_SEQ.
  if (!knobs_.decode_with_libavcodec || !inst.Decode(bytes, &pic))
    pic = PatternPicture(inst.width, inst.height, inst.luma_depth, number, Fnv1a(bytes));

  const uint32_t word1 = inst.linear_word1;
  const uint32_t pitch = inst.linear_pitch;
  const bool interleaved = (word1 >> 16) & 1;
  const bool nv21 = (word1 >> 17) & 1;
  const uint32_t code = (word1 >> 20) & 7;
  const uint32_t bytes_per_sample = code != 0 ? 2 : 1;
  // Code 1 puts the sample in the top bits of its 16-bit word: at depth 10 the shift is 6 and
  // 0x3FF is stored as 0xFFC0. Other two-byte codes keep it in the low bits.
  const uint32_t shift = code == 1 && pic.depth < 16 ? 16 - pic.depth : 0;
  // The index at counts samples, not bytes. One-byte output drops the low bits of deeper samples,
  // so 10-bit 0x3FF becomes 0xFF.
  auto put = [&](std::vector<uint8_t> &row, uint32_t at, uint16_t sample) {
    if (bytes_per_sample == 1) {
      row[at] = static_cast<uint8_t>(pic.depth > 8 ? sample >> (pic.depth - 8) : sample);
    } else {
      const uint16_t v = static_cast<uint16_t>(sample << shift);
      row[2 * at] = static_cast<uint8_t>(v & 0xFF);
      row[2 * at + 1] = static_cast<uint8_t>(v >> 8);
    }
  };
  // Luma rows.
  for (uint32_t y = 0; y < pic.height; ++y) {
    std::vector<uint8_t> row(size_t{pic.width} * bytes_per_sample);
    for (uint32_t x = 0; x < pic.width; ++x)
      put(row, x, pic.planes[0][size_t{y} * pic.width + x]);
    // Rows are written one by one because the pitch may exceed the row; the bytes between are left
    // alone. The 64-bit product keeps large offsets from wrapping. A failed write abandons the
    // rest of the picture, including the fill at the end.
    if (!driver_.WriteDevice(node_, target.luma + uint64_t{y} * pitch, row.data(), row.size()))
      return;
  }
  const uint32_t cw = pic.PlaneWidth(1);
  for (uint32_t y = 0; y < pic.PlaneHeight(1); ++y) {
    if (interleaved) {
      std::vector<uint8_t> row(size_t{cw} * 2 * bytes_per_sample);
      for (uint32_t x = 0; x < cw; ++x) {
        // Cb goes first unless the nv21 bit swaps the pair. An interleaved row holds both planes
        // and so advances by the full pitch.
        put(row, 2 * x + (nv21 ? 1 : 0), pic.planes[1][size_t{y} * cw + x]);
        put(row, 2 * x + (nv21 ? 0 : 1), pic.planes[2][size_t{y} * cw + x]);
      }
      if (!driver_.WriteDevice(node_, target.cb + uint64_t{y} * pitch, row.data(), row.size()))
        return;
      continue;
    }
    for (int p = 1; p < 3; ++p) {
      std::vector<uint8_t> row(size_t{cw} * bytes_per_sample);
      for (uint32_t x = 0; x < cw; ++x)
        put(row, x, pic.planes[p][size_t{y} * cw + x]);
      const uint32_t base = p == 1 ? target.cb : target.cr;
      // Separate chroma planes have half-width rows, hence half the luma pitch.
      if (!driver_.WriteDevice(node_, base + uint64_t{y} * (pitch / 2), row.data(), row.size()))
        return;
    }
  }
  // Applies only to frames picked in turn; targets named by the command or by UPDATE_FB skip it.
  // The length passed runs from the luma address to the end of its buffer.
  if (fill)
    driver_.FillOutputsFrom(target.luma,
                            static_cast<uint32_t>(driver_.DeviceBytesFrom(node_, target.luma)));
}

} // namespace vpu_standin
