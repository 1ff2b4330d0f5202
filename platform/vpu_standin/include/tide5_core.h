// A stand-in TIDE5 decoder core (TIDE517 or TIDE511) for the codec tests.
// It attaches to a node of the stand-in driver through the node's executor
// write hook and reacts when a program raises the host interrupt (0x038):
//
//   CREATE_INSTANCE, DESTROY_INSTANCE  accepted; the instance is 0x110's low
//                                      half, its vaparam mode 0x144 (TIDE517).
//   SET_FB                             records each linear slot's plane
//                                      addresses and the luma pitch; an
//                                      address outside the card's buffers
//                                      refuses the command.
//   UPDATE_FB (SET_FB with 0x104 bit 0) points one linear slot elsewhere.
//   INIT_SEQ                           bitstream mode: parses the SPS of the
//                                      stream between 0x118 and 0x11C with
//                                      libavcodec's parser (size, bit depth);
//                                      vaparam mode: reads Tide5VaParams at
//                                      0x138.
//   QUERY with 0x104 = 2 (GET_RESULT)  answers the sequence: 0x124 bit
//                                      depths, 0x138/0x13C frame counts,
//                                      0x14C size, 0x1B0/0x1B4 task sizes,
//                                      0x1DC = 1 (0 under a knob).
//   DEC_PIC                            reads the picture's bytes, produces the
//                                      picture and writes it with the
//                                      programmed pitch: vaparam mode at
//                                      0x158/0x15C/0x160; TIDE517 with
//                                      external output (0x134 = 1) into the
//                                      slot UPDATE_FB named; otherwise into
//                                      linear slot n mod slots, which the
//                                      driver then copies into the kind 3 or
//                                      4 output (FillOutputsFrom).
//
// Picture content: by default a pattern of the picture number and a hash of
// its bytes; with decode_with_libavcodec the picture libavcodec decodes from
// those bytes. Samples: 8-bit formats one byte; format code 1 (SET_FB word 1
// bits 20-22) 16-bit little-endian with the sample in the high bits (as
// P010), code 5 in the low bits. Planar chroma rows have half the luma
// pitch, interleaved ones the full pitch (Cb first, Cr first under the NV21
// bit).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vpu_standin.h"

namespace vpu_standin {

// The parameter layout this core reads in vaparam mode: tests write it as
// the caller's vaparam.
struct Tide5VaParams {
  static constexpr uint32_t kMagic = 0x56355054; // "TP5V"
  uint32_t magic = kMagic;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bit_depth = 8;
};

struct Tide5Knobs {
  uint32_t fbc_count = 4;
  uint32_t linear_count = 2;
  uint32_t task_size0 = 4096;
  uint32_t task_size1 = 8192;
  bool sequence_ready = true;          // 0x1DC = 1
  bool decode_with_libavcodec = false; // exact pictures instead of the pattern
  bool no_picture = false;             // DEC_PIC only signals its fences
};

// One linear slot as SET_FB or UPDATE_FB left it.
struct Tide5Slot {
  uint32_t luma = 0;
  uint32_t cb = 0;
  uint32_t cr = 0;
};

class VPU_STANDIN_API Tide5Core {
public:
  // Attaches to the node's executor; the core must not outlive driver.
  Tide5Core(StandIn &driver, int node, uint32_t product_code);
  ~Tide5Core();
  Tide5Core(const Tide5Core &) = delete;
  Tide5Core &operator=(const Tide5Core &) = delete;

  Tide5Knobs &knobs() { return knobs_; }
  int node() const { return node_; }
  // Pictures produced by DEC_PIC, all instances.
  uint64_t Pictures() const { return pictures_; }
  // Time spent inside the core's own handling, in seconds.
  double BusySeconds() const { return busy_seconds_; }
  // The linear slots of an instance, by slot number.
  std::map<uint32_t, Tide5Slot> LinearSlots(int instance) const;
  // The linear luma pitch an instance was programmed with.
  uint32_t LinearPitch(int instance) const;

  struct Instance;

private:
  void OnWrite(uint32_t reg, uint32_t value, mivo_test::RegisterFile &registers);
  void Handle(mivo_test::RegisterFile &registers);
  void InitSeq(Instance &inst, mivo_test::RegisterFile &registers);
  void SetFb(Instance &inst, mivo_test::RegisterFile &registers);
  void UpdateFb(Instance &inst, mivo_test::RegisterFile &registers);
  void DecPic(Instance &inst, mivo_test::RegisterFile &registers);
  bool Known(uint32_t addr) const;

  StandIn &driver_;
  int node_;
  uint32_t product_code_;
  Tide5Knobs knobs_;
  std::map<int, std::unique_ptr<Instance>> instances_;
  uint64_t pictures_ = 0;
  double busy_seconds_ = 0;
};

} // namespace vpu_standin
