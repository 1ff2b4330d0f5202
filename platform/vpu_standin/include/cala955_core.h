// A stand-in CALA955 decoder core for the codec tests. It gives its node a
// common memory (GET_COMMON_MEMORY answers from then on), attaches to the
// node's executor write hook and reacts when a program writes the command
// register (0x164) for the instance in 0x168:
//
//   SEQ_INIT       reads the picture between 0x120 and 0x124 and answers the
//                  sequence registers that program 42 reads back: 0x1C4
//                  (width << 16 | height), 0x1CC (slot count), 0x1D0 and 0x1EC
//                  (profile). For codec standard 0 (0x16C = 0) size and
//                  profile come from the stream's SPS (libavcodec's parser),
//                  otherwise, or with parse_stream off, from the knobs.
//   SET_FRAME_BUF  undoes the 8-byte swap of the frame-address table in
//                  common memory and checks that each of the 0x180 entries
//                  points into a known buffer of the frame size (a wrong one
//                  refuses the command); 0x1C0 answers bit 31 under a knob.
//   PIC_RUN        writes a picture into the next frame slot and names it to
//                  the driver, which copies it into the kind 3 or 4 output
//                  (FillOutputsFrom); under no_picture it only counts it.
//   SEQ_END        ends the instance; 0x1C0 answers 0.
// 0x018, the state register that READ_STATE reads, holds 1.
//
// Frames are 8-bit 4:2:0 with a luma pitch of the width rounded up to 32:
// planar chroma rows have half that pitch, interleaved ones (0x110 bit 2)
// the full pitch, Cr first under 0x110 bit 3. Picture content as in
// tide5_core.h: a pattern, or with decode_with_libavcodec what libavcodec
// decodes (H.264 only).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "vpu_standin.h"

namespace vpu_standin {

struct Cala955Knobs {
  uint32_t slot_count = 4;  // 0x1CC
  uint32_t seq_word10 = 2;  // 0x1D0
  bool parse_stream = true; // standard 0: size and profile from the SPS
  uint32_t width = 320;     // otherwise these
  uint32_t height = 240;
  uint32_t profile = 66;
  bool access_violation = false; // 0x1C0 bit 31 after SET_FRAME_BUF
  bool decode_with_libavcodec = false;
  bool no_picture = false; // PIC_RUN only signals its fences
};

// One frame slot as SET_FRAME_BUF found it in common memory.
struct Cala955Slot {
  uint32_t luma = 0;
  uint32_t cb = 0;
  uint32_t cr = 0;
};

class VPU_STANDIN_API Cala955Core {
public:
  static constexpr uint32_t kDefaultCommonMemorySize = 0x100000;
  static constexpr uint32_t kFrameTable = 0xB9800;
  static constexpr uint32_t kAuxTable = 0xB9980;
  static constexpr uint32_t kThirdTable = 0xB9A00;

  // Attaches to the node's executor and gives it a common memory of
  // common_memory_size bytes; the core must not outlive driver.
  Cala955Core(StandIn &driver, int node, uint32_t common_memory_size = kDefaultCommonMemorySize);
  ~Cala955Core();
  Cala955Core(const Cala955Core &) = delete;
  Cala955Core &operator=(const Cala955Core &) = delete;

  Cala955Knobs &knobs() { return knobs_; }
  int node() const { return node_; }
  uint64_t Pictures() const { return pictures_; }
  double BusySeconds() const { return busy_seconds_; }
  // The frame slots of an instance.
  std::vector<Cala955Slot> Slots(int instance) const;
  // Bytes of the node's common memory at offset.
  std::vector<uint8_t> CommonMemory(uint32_t offset, uint32_t size);

  struct Instance;

private:
  void OnWrite(uint32_t reg, uint32_t value, mivo_test::RegisterFile &registers);
  void Handle(uint32_t command, mivo_test::RegisterFile &registers);
  void SeqInit(Instance &inst, mivo_test::RegisterFile &registers);
  void SetFrameBuf(Instance &inst, mivo_test::RegisterFile &registers);
  void PicRun(Instance &inst, mivo_test::RegisterFile &registers);

  StandIn &driver_;
  int node_;
  Cala955Knobs knobs_;
  std::map<int, std::unique_ptr<Instance>> instances_;
  uint64_t pictures_ = 0;
  double busy_seconds_ = 0;
};

} // namespace vpu_standin
