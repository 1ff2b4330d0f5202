// A stand-in TIDE6 encoder core (TIDE627 or TIDE677) for the codec tests.
// It attaches to a node of the stand-in driver through the node's executor
// write hook and reacts when a program raises the host interrupt (0x038),
// reading the command at 0x200 and codec << 16 | instance at 0x210:
//
//   CREATE_INSTANCE   answers 0x208 status (1, or 0 when refused), 0x20C
//                     the reason and 0x220 the lowest free instance id (or
//                     the id a knob forces, which need not be valid).
//   SET_PARAM         keeps the registers it was sent and leaves the
//                     sequence answer for the result query that follows:
//                     0x308 frame buffers, 0x30C minimum source buffers,
//                     0x404 motion-vector buffers and the status (TIDE627
//                     0x208/0x20C; TIDE677 0x3B4, reason 0x3B0).
//   SET_FB            checks every address it is given: each must lie in a
//                     buffer of the card with room for what the core reads
//                     there (luma stride x height for a frame, the sizes of
//                     the compression tables, quarter-size luma and
//                     motion-vector buffers); answers 0x208/0x20C.
//   DESTROY_INSTANCE  ends the instance; status 0 for an unknown one.
//   ENC_PIC           reads the source picture at the plane addresses
//                     0x330/0x334/0x338 with the strides of 0x33C and the
//                     layout of the format word 0x340 and the conversion
//                     word 0x368, and writes it as its "bitstream" at 0x300:
//                     a Tide6RawHeader, then every plane row by row without
//                     padding; coded_size goes into the u32 at 0x300 - 48. A
//                     picture without source (0x34C bit 3, or index
//                     0xFFFFFFFF at 0x32C) gets the header alone; a payload
//                     above the capacity at 0x304 fails the picture (coded
//                     size 0). The two timings go to offsets 8 and 16 of the
//                     command's extra_fd buffer; the driver signals the
//                     fences of every listed entry.
//
// Geometry the core reads (its own convention): RGB (0x368 bits 31 and 8)
// one plane of 4, 3, 2 or 1 bytes per pixel by the format code in 0x368
// bits 23-16; YUV by 0x340 bits 1-0: 1 one packed plane of 2 samples per
// pixel, 0 or 3 luma and two chroma planes of half width, 2 luma and one
// interleaved chroma plane; 0x340 bit 4 means 2-byte samples. Chroma
// planes have half the rows (4:2:0), or every row (4:2:2) when TIDE677's
// chroma format (0x340 bits 30-28) is 2 or TIDE627's chroma stride exceeds
// the 4:2:0 one (planar: half the luma stride; interleaved: the luma
// stride); 4:2:2 rows lie at that 4:2:0 pitch, as the feed lays them.
//
// Any other command on an unknown instance is refused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vpu_standin.h"

namespace vpu_standin {

class Tide6LibavEncoder;

// The libavcodec encoders' settings, as ffmpeg's command line spells them
// (with one thread and no B-frames): the same command encodes the same
// bytes.
constexpr const char *kTide6LibavPreset = "ultrafast";
constexpr const char *kTide6LibavTune = "zerolatency";
constexpr int kTide6LibavQp = 22;

// What ENC_PIC writes ahead of the planes.
struct Tide6RawHeader {
  static constexpr uint32_t kMagic = 0x50523654; // "T6RP"
  uint32_t magic;
  uint32_t options;         // 0x34C
  uint32_t source_index;    // 0x32C
  uint32_t format_word;     // 0x340
  uint32_t conversion_word; // 0x368
  uint32_t width;
  uint32_t height;
  uint32_t plane_count;
  uint32_t row_bytes[3];
  uint32_t rows[3];
};

// One ENC_PIC as the core saw it.
struct Tide6Picture {
  int instance;
  uint32_t options;
  uint32_t source_index;
  uint32_t planes[3]; // 0x330, 0x334, 0x338
  uint32_t coded_size;
  bool failed; // the payload did not fit, or a plane lay outside the card
};

struct Tide6Knobs {
  bool refuse_create = false;
  uint32_t create_reason = 0x5A;
  int32_t forced_instance_id = -1; // -1: the lowest free id
  uint32_t frame_buffers = 2;      // F
  uint32_t min_source_buffers = 2;
  uint32_t mv_buffers = 2; // M
  bool refuse_set_param = false;
  uint32_t set_param_reason = 0x6B;
  bool refuse_set_fb = false;
  uint32_t set_fb_reason = 0x7C;
  uint64_t timing_first = 123456; // written to the extra_fd buffer
  uint64_t timing_second = 654321;
  bool no_picture = false; // ENC_PIC only signals its fences
  // The bitstream is libavcodec's H.264 (libx264) or H.265 (libx265)
  // encoding of the picture instead of the raw payload: 8-bit 4:2:0
  // sources only, one encoder per instance, empty pictures give nothing.
  bool encode_with_libavcodec = false;
};

class VPU_STANDIN_API Tide6Core {
public:
  // Attaches to the node's executor; the core must not outlive driver.
  Tide6Core(StandIn &driver, int node, uint32_t product_code);
  ~Tide6Core();
  Tide6Core(const Tide6Core &) = delete;
  Tide6Core &operator=(const Tide6Core &) = delete;

  Tide6Knobs &knobs() { return knobs_; }
  // Live instance ids, ascending.
  std::vector<int> Instances() const;
  // The registers of the instance's last SET_PARAM and SET_FB (empty when
  // none arrived).
  std::map<uint32_t, uint32_t> SetParamRegisters(int instance) const;
  std::map<uint32_t, uint32_t> SetFbRegisters(int instance) const;
  // Why the last SET_FB was answered with failure; empty when accepted.
  const std::string &SetFbProblem() const { return set_fb_problem_; }
  // Every ENC_PIC, all instances, in order.
  const std::vector<Tide6Picture> &Pictures() const { return pictures_; }
  // Time spent inside the core's own ENC_PIC handling, in seconds.
  double BusySeconds() const { return busy_seconds_; }

private:
  struct Instance {
    uint32_t codec = 0;
    std::map<uint32_t, uint32_t> set_param;
    std::map<uint32_t, uint32_t> set_fb;
    std::shared_ptr<Tide6LibavEncoder> libav;
  };

  void OnWrite(uint32_t reg, uint32_t value, mivo_test::RegisterFile &registers);
  void Handle(mivo_test::RegisterFile &registers);
  void Create(mivo_test::RegisterFile &registers);
  void SetParam(Instance &inst, mivo_test::RegisterFile &registers);
  void SetFb(Instance &inst, mivo_test::RegisterFile &registers);
  void EncPic(int instance, Instance &inst, mivo_test::RegisterFile &registers);
  // The payload of the picture the registers describe; false when a plane
  // lies outside the card.
  bool ReadPicture(const Instance &inst, const mivo_test::RegisterFile &registers,
                   std::vector<uint8_t> *payload);
  // The picture encoded by the instance's libavcodec encoder; false when
  // the source is not 8-bit 4:2:0 or no encoder opens.
  bool EncodeWithLibav(Instance &inst, const std::vector<uint8_t> &raw,
                       std::vector<uint8_t> *bitstream);
  // The first address of the SET_FB registers without room for its
  // buffer, described; empty when all fit.
  std::string CheckFrameBuffers(const mivo_test::RegisterFile &registers) const;
  bool Holds(uint32_t addr, uint64_t size) const;

  StandIn &driver_;
  int node_;
  uint32_t product_code_;
  Tide6Knobs knobs_;
  std::map<int, Instance> instances_;
  std::string set_fb_problem_;
  std::vector<Tide6Picture> pictures_;
  double busy_seconds_ = 0;
};

} // namespace vpu_standin
