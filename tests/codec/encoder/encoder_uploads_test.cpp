// The TIDE6 encoders' buffer pools and the families that upload side data:
// the custom map, SEI payloads, and the packed VUI and HRD. The source-slot
// pools are filled here through CreateNewBufferResource, as sequence set-up
// will fill them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "cbs/cbs_h264.h"
#include "cbs/cbs_h265.h"
#include "encoder_fixture.h"
#include "tide6_peer.h"

namespace encoder_test {
namespace {

using Peer = Tide6EncoderTestPeer;

// Common ground for the upload tests: started cores, a way to fill the pools, and a way to read
// device memory. AsCore passes the concrete core to a generic lambda, which is how one test body
// serves both core types.
class UploadsTest : public EncoderTest {
protected:
  void SetUp() override {
    EncoderTest::SetUp();
    StartCores();
  }

  // Fills slots source slots with one buffer of each attribute.
  static void FillSlots(IEncoder *encoder, unsigned slots, std::vector<MemAttribute> attributes) {
    // Slot i of the source pool and slot i of each side-data pool are made in the same pass, so
    // one index selects buffers that belong together. Side buffers hold 16384 bytes, a size the
    // SEI test relies on. A failed ASSERT leaves only the lambda, so the caller would go on with
    // pools that are partly filled.
    AsCore(encoder, [&](auto &core) {
      for (unsigned i = 0; i < slots; ++i) {
        ASSERT_TRUE(core.CreateNewBufferResource(4096, kCodecMemExport, kPoolSource, -1));
        for (MemAttribute attribute : attributes)
          ASSERT_TRUE(core.CreateNewBufferResource(16384, kCodecMemAlloc, attribute, -1));
      }
    });
  }

  // Takes the address as a register word, so a test can follow what the encoder wrote into a
  // register to the bytes the hardware would find there.
  std::vector<uint8_t> ReadDevice(const Core &core, uint32_t address, size_t size) {
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(driver().ReadDevice(core.node, address, bytes.data(), size));
    return bytes;
  }
};

// The source pool sets the pace: only a successful source request moves to the next slot, and the
// side-data pools follow its position.
TEST_F(UploadsTest, SourceSlotsGoRoundRobin) {
  for (const Core *core_info : kCores) {
    SCOPED_TRACE(core_info->name);
    IEncoder *encoder = NewEncoder(*core_info, kCodecTypeHevc);
    ASSERT_NE(encoder, nullptr);
    FillSlots(encoder, 3, {kPoolPrefixSei});
    AsCore(encoder, [&](auto &core) {
      ASSERT_EQ(Peer::PoolSize(core, kPoolSource), 3u);
      // 99 is no valid slot, so it shows whether a call wrote the index.
      unsigned index = 99;
      // A side-data request names the slot the next source request takes.
      EXPECT_EQ(core.GetValidBuffer(index, kPoolPrefixSei), Peer::Pooled(core, kPoolPrefixSei, 0));
      EXPECT_EQ(index, 0u);
      // Three slots wrap back to 0 on the fourth request. Starting at 0 also proves that the
      // side-data request just before did not use up a slot.
      for (unsigned expected : {0u, 1u, 2u, 0u}) {
        EXPECT_EQ(core.GetValidBuffer(index, kPoolSource),
                  Peer::Pooled(core, kPoolSource, expected));
        EXPECT_EQ(index, expected);
      }
      // Slot 1 is still in use by the core: nothing, and the slot stays.
      auto busy = Peer::Pooled(core, kPoolSource, 1);
      // After 0, 1, 2, 0 the next slot is 1, so this is the buffer the coming request would hand
      // out. The pending fence on it marks it as busy.
      ASSERT_TRUE(busy->fence_create(false));
      index = 99;
      CaptureLog([&] { EXPECT_EQ(core.GetValidBuffer(index, kPoolSource), nullptr); });
      EXPECT_EQ(index, 99u);
      // The prefix buffer of slot 1 has no fence of its own here. The request is refused because
      // the source buffer of the same slot is busy.
      CaptureLog([&] { EXPECT_EQ(core.GetValidBuffer(index, kPoolPrefixSei), nullptr); });
      // Once the fence is signalled the same buffer is handed out, so the refused requests did not
      // skip the slot.
      Peer::Node(core).DmaFenceSignal(busy->GetBufferFd(), false);
      EXPECT_EQ(core.GetValidBuffer(index, kPoolSource), busy);
      EXPECT_EQ(index, 1u);
      // A pool without the slot gives nothing.
      EXPECT_EQ(core.GetValidBuffer(index, kPoolSuffixSei), nullptr);

      // Destroying the manager empties the pools, and a later request has to cope with an empty
      // pool by returning null.
      core.DestoryBufferManager();
      EXPECT_EQ(Peer::PoolSize(core, kPoolSource), 0u);
      EXPECT_EQ(core.GetValidBuffer(index, kPoolSource), nullptr);
    });
    // Checked outside the lambda, when the local handle to the busy buffer is gone too. The driver
    // must then know of no remaining buffer.
    EXPECT_TRUE(driver().Report().buffers.empty()) << driver().Report().ToString();
  }
}

// A buffer's position in its pool is its slot number, so creation order has to be kept and a
// failed creation must not leave a gap.
TEST_F(UploadsTest, PoolsGrowInCallOrder) {
  IEncoder *encoder = NewEncoder(kTide627, kCodecTypeAvc);
  ASSERT_NE(encoder, nullptr);
  AsCore(encoder, [&](auto &core) {
    auto first = core.CreateNewBufferResource(4096, kCodecMemAlloc, kPoolVui, -1);
    auto second = core.CreateNewBufferResource(8192, kCodecMemAlloc, kPoolVui, -1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Peer::Pooled(core, kPoolVui, 0), first);
    EXPECT_EQ(Peer::Pooled(core, kPoolVui, 1), second);
    // Makes the allocation request in the driver fail, so the error path of the next creation
    // runs.
    driver().FailRequest(kVdevNrAllocDmaBuffer);
    const std::string log = CaptureLog([&] {
      EXPECT_EQ(core.CreateNewBufferResource(4096, kCodecMemAlloc, kPoolVui, -1), nullptr);
    });
    EXPECT_NE(log.find("buffer failed memtype:1 attribute:31"), std::string::npos) << log;
    // Still the two earlier buffers: the failed one added no empty entry that a slot index could
    // later reach.
    EXPECT_EQ(Peer::PoolSize(core, kPoolVui), 2u);
  });
}

// Small copies go by CPU, larger ones by the node's DMA engine; ranges
// outside a buffer are refused.
TEST_F(UploadsTest, CopiesChooseCpuOrDma) {
  IEncoder *encoder = NewEncoder(kTide627, kCodecTypeAvc);
  ASSERT_NE(encoder, nullptr);
  AsCore(encoder, [&](auto &core) {
    // 70000 bytes leave room on both sides of the 65536-byte threshold for copies into a buffer.
    auto first = core.CreateNewBufferResource(70000, kCodecMemAlloc, kPoolVui, -1);
    auto second = core.CreateNewBufferResource(70000, kCodecMemAlloc, kPoolVui, -1);
    ASSERT_TRUE(first && second);
    std::vector<uint8_t> bytes(70000);
    // 13 is odd, so the pattern repeats only every 256 bytes and a copy that is off by a few bytes
    // cannot match by chance.
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    // The copy to make and the number of DMA transfer requests the driver should see for it: 0
    // when the CPU does the work, 1 when the DMA engine does.
    struct Row {
      const char *name;
      std::function<bool()> copy;
      size_t transfers;
    };
    std::vector<uint8_t> back(70000);
    // The rows run in this order and build on each other. The second overwrites the first buffer
    // from offset 1, the outward copies read that back, and the last two carry part of it to the
    // second buffer. The threshold is 65536 bytes for copies in, but 2048 for copies out and
    // across.
    const Row rows[] = {
        {"64 KiB in", [&] { return core.CopyResourceFromVirt(first, 0, bytes.data(), 65536); }, 0},
        {"one byte more in",
         [&] { return core.CopyResourceFromVirt(first, 1, bytes.data(), 65537); }, 1},
        {"2 KiB out", [&] { return core.CopyResourceFromDma(first, back.data(), 2048); }, 0},
        {"one byte more out", [&] { return core.CopyResourceFromDma(first, back.data(), 2049); },
         1},
        {"2 KiB across", [&] { return core.CopyResourceFromGddr(first, 8, second, 16, 2048); }, 0},
        {"one byte more across",
         [&] { return core.CopyResourceFromGddr(first, 8, second, 16, 2049); }, 1},
    };
    for (const Row &row : rows) {
      SCOPED_TRACE(row.name);
      // The driver's count runs on through the test, so only the difference over this one copy
      // says which path was taken.
      const size_t before = driver().RequestCount(kVdevNrDmaTransfer);
      EXPECT_TRUE(row.copy());
      EXPECT_EQ(driver().RequestCount(kVdevNrDmaTransfer) - before, row.transfers);
    }
    // What went in by DMA at offset 1 comes out again, by either path.
    EXPECT_EQ(std::memcmp(back.data() + 1, bytes.data(), 2048), 0);
    // The last copy put 2049 bytes at offset 16; reading 2049 bytes from the start therefore shows
    // 2033 of them.
    std::vector<uint8_t> across(2049);
    EXPECT_TRUE(core.CopyResourceFromDma(second, across.data(), 2049));
    // Offset 16 here came from offset 8 of the first buffer, which holds source byte 7, because
    // that data went in at offset 1.
    EXPECT_EQ(std::memcmp(across.data() + 16, bytes.data() + 7, 2033), 0);

    const std::string log = CaptureLog([&] {
      // An offset at the very end is refused even though there is nothing to copy.
      EXPECT_FALSE(core.CopyResourceFromVirt(first, 70000, bytes.data(), 0));
      EXPECT_FALSE(core.CopyResourceFromVirt(first, 0, nullptr, 1));
      // 2 + 69999 is 70001, one byte past the end, though offset and size are each within the
      // buffer.
      EXPECT_FALSE(core.CopyResourceFromVirt(first, 2, bytes.data(), 69999));
      EXPECT_FALSE(core.CopyResourceFromDma(first, back.data(), 70001));
      // Here the source range is the one that is too long, 1 + 70000; the destination range fits
      // exactly.
      EXPECT_FALSE(core.CopyResourceFromGddr(first, 1, second, 0, 70000));
      // In 32 bits 0xFFFFFFFF + 2 wraps round to 1 and would look like a valid end, so the range
      // check has to refuse this without being misled by the overflow.
      EXPECT_FALSE(core.CopyResourceFromGddr(first, 0, second, 0xFFFFFFFF, 2));
    });
    EXPECT_NE(log.find("dest_buffer size :70000 resource_size:0"), std::string::npos) << log;
    EXPECT_NE(log.find("src_buffer size :70000 src_size:70001"), std::string::npos) << log;
    EXPECT_NE(log.find("src_buffer size :70000 src_offset:1 dest_buffer size:70000"),
              std::string::npos)
        << log;
  });
}

// A picture record that asks for a map upload through map_flag_0. The forced I QP of 22 gives the
// control word a known value that a later store can change.
EncodePictureParamEx MapPicture(uint8_t *map, uint32_t size) {
  EncodePictureParamEx picture{};
  picture.force_picture_qp_enable = 1;
  picture.force_picture_qp_I = 22;
  picture.map_flag_0 = 1;
  picture.custom_map = map;
  picture.custom_map_size = size;
  return picture;
}

// Covers three stores on one encoder: a map that is uploaded, a store without a map, and a map
// that cannot be copied. The 3000 bytes fit in the slot's 16384.
TEST_F(UploadsTest, CustomMapGoesToTheNextSlot) {
  std::vector<uint8_t> map(3000);
  for (size_t i = 0; i < map.size(); ++i)
    map[i] = static_cast<uint8_t>(i * 7);
  for (const Core *core_info : kCores) {
    SCOPED_TRACE(core_info->name);
    IEncoder *encoder = NewEncoder(*core_info, kCodecTypeAvc);
    ASSERT_NE(encoder, nullptr);
    FillSlots(encoder, 2, {kPoolCustomMap});
    AsCore(encoder, [&](auto &core) {
      unsigned index = 0;
      core.GetValidBuffer(index, kPoolSource); // slot 0 goes to a picture
      EncodePictureParamEx picture = MapPicture(map.data(), static_cast<uint32_t>(map.size()));
      EXPECT_EQ(Store(encoder, ENCODE_PARAM_PICTURE, picture), 0);
      // The pointer stays valid across stores and shows the current register image, so it is
      // fetched once and read again after each store.
      const uint32_t *pic = PicRegs(encoder);
      const uint64_t address = Peer::Pooled(core, kPoolCustomMap, 1)->GetBufferResourceDevAddr();
      // The device address has 64 bits and the register word 32, so equality also shows that no
      // upper bits were lost.
      EXPECT_EQ(pic[core_info->map_address], address);
      EXPECT_EQ(Bits(pic[core_info->map], 0, 2), 1u);
      EXPECT_EQ(ReadDevice(*core_info, pic[core_info->map_address], map.size()), map);

      // No map: the flags go, the address stays, the record's map is not read.
      picture.map_flag_0 = 0;
      // Address 16 is not readable memory. If the store touched the map despite the cleared flag,
      // the test would crash here.
      picture.custom_map = reinterpret_cast<uint8_t *>(16);
      EXPECT_EQ(Store(encoder, ENCODE_PARAM_PICTURE, picture), 0);
      EXPECT_EQ(Bits(pic[core_info->map], 0, 2), 0u);
      EXPECT_EQ(pic[core_info->map_address], address);

      // A null map with a flag: refused, the picture word already stored.
      picture = MapPicture(nullptr, 100);
      // Differs from the 22 stored before, so finding 40 in the control word afterwards proves
      // that this refused store wrote it. A refusal in this family does not mean that the
      // registers are unchanged.
      picture.force_picture_qp_I = 40;
      std::string log;
      EXPECT_EQ(Store(encoder, ENCODE_PARAM_PICTURE, picture, &log), 3);
      EXPECT_NE(log.find("custom_map CopyResourceFromVirt size:100"), std::string::npos) << log;
      EXPECT_EQ(Bits(pic[core_info->control], 2, 6), 40u);
    });
  }
}

// No slots are filled here, so uploads that need a slot buffer must fail, while the packed headers
// get buffers made for them on demand.
TEST_F(UploadsTest, StoresBeforeCreation) {
  for (const Core *core_info : kCores) {
    SCOPED_TRACE(core_info->name);
    IEncoder *encoder = NewEncoder(*core_info, kCodecTypeHevc);
    ASSERT_NE(encoder, nullptr);
    uint8_t payload[16] = {1, 2, 3};
    EncodePictureParamEx picture = MapPicture(payload, sizeof(payload));
    std::string log;
    // A missing map buffer gives return code 1, whereas the missing SEI buffer below gives 3.
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_PICTURE, picture, &log), 1);
    EXPECT_NE(log.find("null roi buffer."), std::string::npos) << log;

    SeiParamEx sei{};
    sei.enable_prefix_sei = 1;
    sei.prefix_size = sizeof(payload);
    sei.prefix_sei_data = payload;
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_SEI, sei, &log), 3);
    EXPECT_NE(log.find("prefix sei setting failed prefix_size:16"), std::string::npos) << log;

    // VUI and HRD go into one buffer each, reused by later stores.
    VuiParamEx vui{};
    vui.enable_rbsp_vui = 1;
    vui.h265.aspect_ratio_info_present_flag = 1;
    vui.h265.aspect_ratio_idc = 1;
    HrdParamEx hrd{};
    hrd.enable_rbsp_hrd = 1;
    hrd.h265.nal_hrd_parameters_present_flag = 1;
    hrd.h265.fixed_pic_rate_general_flag[0] = 1;
    // The second round repeats both stores, so a buffer made per store would show as four in the
    // pool size below.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui, &log), 0) << log;
      EXPECT_EQ(Store(encoder, ENCODE_PARAM_HRD, hrd, &log), 0) << log;
    }
    const uint32_t *set = SetRegs(encoder);
    // Bit 1 of the word switches the VUI on and bit 2 the HRD.
    EXPECT_EQ(Bits(set[29], 1, 2), 3u);
    AsCore(encoder, [&](auto &core) {
      ASSERT_EQ(Peer::PoolSize(core, kPoolPackedHeader), 2u);
      // The VUI was stored first, so its buffer is entry 0. The registers must name these very
      // buffers after the second round as well.
      EXPECT_EQ(set[30], Peer::Pooled(core, kPoolPackedHeader, 0)->GetBufferResourceDevAddr());
      EXPECT_EQ(set[31], Peer::Pooled(core, kPoolPackedHeader, 1)->GetBufferResourceDevAddr());
    });
    EXPECT_EQ(Read<VuiParamEx>(encoder, ENCODE_PARAM_VUI).enable_rbsp_vui, 1u);
    EXPECT_EQ(Read<HrdParamEx>(encoder, ENCODE_PARAM_HRD).enable_rbsp_hrd, 1u);

    // Switching off touches nothing else.
    vui.enable_rbsp_vui = 0;
    // 0x6 covers the two switch bits. What remains, the header lengths among it, must be the same
    // after the switch-off.
    const uint32_t lengths = set[29] & ~0x6u;
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui), 0);
    // 2 means that only the HRD is still on.
    EXPECT_EQ(Bits(set[29], 1, 2), 2u);
    EXPECT_EQ(set[29] & ~0x6u, lengths);
  }
}

// Packs vui as the encoder must, for comparison.
std::vector<uint8_t> PackedH264Vui(H264RawVUI vui, int32_t *bits) {
  // Uses the same writer as the encoder and takes the record by value, so the caller's copy is not
  // affected.
  H264VuiBitstream writer;
  EXPECT_TRUE(writer.BuildPackedVuiBitstream(vui));
  *bits = writer.bit_position;
  // bit_position counts bits, so the byte count is rounded up: 33 bits would take 5 bytes.
  std::vector<uint8_t> bytes(writer.buffer, writer.buffer + (writer.bit_position + 7) / 8);
  // The writer leaves its buffer to the caller, and it comes from the C heap, so it is released
  // with free once the bytes are copied.
  std::free(writer.buffer);
  return bytes;
}

TEST_F(UploadsTest, PackedHeadersAfterCreationUseTheSlot) {
  IEncoder *encoder = NewEncoder(kTide677, kCodecTypeAvc);
  ASSERT_NE(encoder, nullptr);
  // VUI and HRD each have their own pool per slot, apart from the kPoolPackedHeader pool used
  // before creation.
  FillSlots(encoder, 2, {kPoolVui, kPoolHrd});
  VuiParamEx vui{};
  vui.enable_rbsp_vui = 1;
  vui.h264.video_signal_type_present_flag = 1;
  vui.h264.video_format = 5;
  vui.h264.colour_description_present_flag = 1;
  vui.h264.colour_primaries = 1;
  vui.h264.transfer_characteristics = 1;
  vui.h264.matrix_coefficients = 1;
  int32_t bits = 0;
  // Packed before the store, so both the bytes in device memory and the length in bits have
  // something to be compared with.
  const std::vector<uint8_t> expected = PackedH264Vui(vui.h264, &bits);
  AsCore(encoder, [&](auto &core) {
    // From here on the core counts as created, which makes the store pick the next slot's buffer
    // in kPoolVui and not make one in kPoolPackedHeader.
    Peer::MarkCreated(core);
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui), 0);
    const uint32_t *set = SetRegs(encoder);
    EXPECT_EQ(set[30], Peer::Pooled(core, kPoolVui, 0)->GetBufferResourceDevAddr());
    // The length field is 14 bits wide from bit 4 and counts bits, not bytes.
    EXPECT_EQ(Bits(set[29], 4, 14), static_cast<uint32_t>(bits));
    EXPECT_EQ(ReadDevice(kTide677, set[30], expected.size()), expected);
    // Still empty, so the store did not fall back to the path used before creation.
    EXPECT_EQ(Peer::PoolSize(core, kPoolPackedHeader), 0u);
  });

  // A VUI the writer refuses leaves the word as it was.
  const uint32_t before = SetRegs(encoder)[29];
  vui.h264.chroma_loc_info_present_flag = 1;
  // H.264 allows chroma sample location types 0 to 5, so 6 makes the writer fail.
  vui.h264.chroma_sample_loc_type_top_field = 6;
  std::string log;
  EXPECT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui, &log), 3);
  EXPECT_NE(log.find("h264_vui BuildPackedVuiBitstream failed"), std::string::npos) << log;
  // The comparison covers the switches and the old length, so the header stored earlier stays in
  // force after the refusal.
  EXPECT_EQ(SetRegs(encoder)[29], before);
}

// For this codec only the request to switch a packed header on is an error.
TEST_F(UploadsTest, Av1HasNoVuiOrHrd) {
  IEncoder *encoder = NewEncoder(kTide627, kCodecTypeAv1);
  ASSERT_NE(encoder, nullptr);
  VuiParamEx vui{};
  vui.enable_rbsp_vui = 1;
  HrdParamEx hrd{};
  hrd.enable_rbsp_hrd = 1;
  std::string log;
  EXPECT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui, &log), 3);
  EXPECT_NE(log.find("codec_type:16 unsupported vui"), std::string::npos) << log;
  EXPECT_EQ(Store(encoder, ENCODE_PARAM_HRD, hrd, &log), 3);
  EXPECT_NE(log.find("codec_type:16 unsupported vui"), std::string::npos) << log;
  // With a switch value of 2 the range message is expected, even though the codec has no VUI at
  // all.
  vui.enable_rbsp_vui = 2;
  EXPECT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui, &log), 3);
  EXPECT_NE(log.find("enable_rbsp_vui out of range[0,1]"), std::string::npos) << log;
  // Switching off succeeds, so a caller may store a disabled VUI without asking which codec is in
  // use.
  vui.enable_rbsp_vui = 0;
  EXPECT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui), 0);
}

// An HRD of more than 16383 bits does not fit the register's length field
// (it was accepted and its length cut to 14 bits).
TEST_F(UploadsTest, PackedHeaderLongerThanTheLengthField) {
  IEncoder *encoder = NewEncoder(kTide627, kCodecTypeHevc);
  ASSERT_NE(encoder, nullptr);
  HrdParamEx hrd{};
  hrd.enable_rbsp_hrd = 1;
  H265RawHRDParameters &h = hrd.h265;
  h.nal_hrd_parameters_present_flag = 1;
  h.vcl_hrd_parameters_present_flag = 1;
  // The field is one less than the count, so 6 means the seven sub-layers filled below; likewise
  // 31 means 32 entries in each.
  h.max_num_sub_layers_minus1 = 6;
  for (int layer = 0; layer < 7; ++layer) {
    h.cpb_cnt_minus1[layer] = 31;
    for (int i = 0; i < 32; ++i)
      for (H265RawSubLayerHRDParameters *sub :
           {&h.nal_sub_layer_hrd_parameters[layer], &h.vcl_sub_layer_hrd_parameters[layer]}) {
        // As an Exp-Golomb code 0x7FFFFFFF takes 63 bits. Seven layers, two HRD sets and 32
        // entries of two values make 896 codes, or 56448 bits, far above the 16383 that 14 bits
        // can express.
        sub->bit_rate_value_minus1[i] = 0x7FFFFFFF;
        sub->cpb_size_value_minus1[i] = 0x7FFFFFFF;
      }
  }
  H265HrdBitstream writer;
  // The writer itself has to manage this HRD. Only then does the refusal below come from the
  // length limit and not from a failed build.
  ASSERT_TRUE(writer.BuildPackedHrdBitStream(h));
  EXPECT_GT(writer.bit_position, 16383);
  std::free(writer.buffer);
  std::string log;
  EXPECT_EQ(Store(encoder, ENCODE_PARAM_HRD, hrd, &log), 3);
  EXPECT_NE(log.find("h265_hrd_param BuildPackedHrdBitStream failed"), std::string::npos) << log;
  // The word was never written on this encoder, so neither the switch nor a cut length may appear
  // in it.
  EXPECT_EQ(SetRegs(encoder)[29], 0u);
}

// The record only points into the two vectors, so they must outlive every store that uses it and
// must not be resized in between. Taking them by non-const reference also rules out temporaries.
SeiParamEx Sei(std::vector<uint8_t> &prefix, std::vector<uint8_t> &suffix) {
  SeiParamEx sei{};
  sei.enable_prefix_sei = 1;
  sei.prefix_size = static_cast<uint32_t>(prefix.size());
  sei.prefix_sei_data = prefix.data();
  sei.enable_suffix_sei = 1;
  sei.suffix_sei_size = static_cast<uint32_t>(suffix.size());
  sei.suffix_sei_data = suffix.data();
  return sei;
}

// One encoder goes through success, switch-off, failure and success again, so each store also
// shows that the one before it left the encoder in working order.
TEST_F(UploadsTest, SeiPayloads) {
  std::vector<uint8_t> prefix = {0x05, 0x10, 0xAA, 0xBB, 0xCC};
  std::vector<uint8_t> suffix(300, 0x5A);
  for (const Core *core_info : kCores) {
    SCOPED_TRACE(core_info->name);
    IEncoder *encoder = NewEncoder(*core_info, kCodecTypeHevc);
    ASSERT_NE(encoder, nullptr);
    FillSlots(encoder, 1, {kPoolPrefixSei, kPoolSuffixSei});
    SeiParamEx sei = Sei(prefix, suffix);
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_SEI, sei), 0);
    const uint32_t *pic = PicRegs(encoder);
    // Each payload has two words: the address, then this one with the switch in bit 0 and the size
    // from bit 16. Five bytes give 0x00050001 and 300 bytes give 0x012C0001.
    EXPECT_EQ(pic[core_info->prefix_sei + 1], 1u | 5u << 16);
    EXPECT_EQ(pic[core_info->suffix_sei + 1], 1u | 300u << 16);
    EXPECT_EQ(ReadDevice(*core_info, pic[core_info->prefix_sei], prefix.size()), prefix);
    EXPECT_EQ(ReadDevice(*core_info, pic[core_info->suffix_sei], suffix.size()), suffix);
    SeiParamEx read = Read<SeiParamEx>(encoder, ENCODE_PARAM_SEI);
    EXPECT_EQ(read.enable_prefix_sei, 1u);
    EXPECT_EQ(read.enable_suffix_sei, 1u);
    // The caller's pointer is not handed back, so a reader gets the switches but no access to the
    // payload.
    EXPECT_EQ(read.prefix_sei_data, nullptr);

    // A store without them switches them off (they used to stay on).
    sei.enable_prefix_sei = 0;
    sei.enable_suffix_sei = 0;
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_SEI, sei), 0);
    EXPECT_EQ(Bits(pic[core_info->prefix_sei + 1], 0, 1), 0u);
    EXPECT_EQ(Bits(pic[core_info->suffix_sei + 1], 0, 1), 0u);

    // A suffix too large for its buffer fails; the encoder is still usable
    // (the failed copy used to leave the mutex locked).
    std::vector<uint8_t> huge(20000, 1);
    sei = Sei(prefix, huge);
    std::string log;
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_SEI, sei, &log), 3);
    EXPECT_NE(log.find("suffix sei CopyResourceFromVirt suffix_sei_size:20000"), std::string::npos)
        << log;
    sei = Sei(prefix, suffix);
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_SEI, sei), 0);
    EXPECT_EQ(Read<SeiParamEx>(encoder, ENCODE_PARAM_SEI).enable_suffix_sei, 1u);

    // An enabled payload must not be empty, even when its data pointer is valid.
    sei.prefix_size = 0;
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_SEI, sei, &log), 3);
    EXPECT_NE(log.find("prefix sei setting failed prefix_size:0"), std::string::npos) << log;
    // The prefix size is still 0 from the step before, but the message expected now is the one
    // about the switches.
    sei.enable_suffix_sei = 2;
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_SEI, sei, &log), 3);
    EXPECT_NE(log.find("enable_suffix_sei  enable_prefix_sei out of range[0,1]"), std::string::npos)
        << log;
  }
}

TEST_F(UploadsTest, AvcIgnoresTheSuffix) {
  std::vector<uint8_t> prefix = {1, 2, 3, 4};
  std::vector<uint8_t> suffix = {5, 6};
  IEncoder *encoder = NewEncoder(kTide627, kCodecTypeAvc);
  ASSERT_NE(encoder, nullptr);
  // There is no suffix pool at all. The store still succeeds, because for AVC an enabled suffix
  // needs no buffer.
  FillSlots(encoder, 1, {kPoolPrefixSei});
  SeiParamEx sei = Sei(prefix, suffix);
  EXPECT_EQ(Store(encoder, ENCODE_PARAM_SEI, sei), 0);
  const uint32_t *pic = PicRegs(encoder);
  EXPECT_EQ(pic[kTide627.prefix_sei + 1], 1u | 4u << 16);
  // Both suffix words stay zero, the address as well as the switch with its size.
  EXPECT_EQ(pic[kTide627.suffix_sei], 0u);
  EXPECT_EQ(pic[kTide627.suffix_sei + 1], 0u);
}

// Nodes whose CPU-visible memory reaches past 4 GiB.
class HighMemoryUploadsTest : public UploadsTest {
protected:
  // Calls the set-up of EncoderTest directly and skips the one of UploadsTest, which would already
  // start the cores with their default memory. The argument is the last byte below 16 GiB.
  void SetUp() override {
    EncoderTest::SetUp();
    StartCores(0x3FFFFFFFFull);
  }
};

// Upload buffers above 4 GiB cannot be named in a 32-bit register word.
TEST_F(HighMemoryUploadsTest, AddressesAbove4GiBAreRefused) {
  std::vector<uint8_t> prefix = {1, 2, 3, 4};
  std::vector<uint8_t> suffix = {5, 6};
  for (const Core *core_info : kCores) {
    SCOPED_TRACE(core_info->name);
    IEncoder *encoder = NewEncoder(*core_info, kCodecTypeHevc);
    ASSERT_NE(encoder, nullptr);
    AsCore(encoder, [&](auto &core) {
      ASSERT_TRUE(core.CreateNewBufferResource(4096, kCodecMemExport, kPoolSource, -1));
      // Applies to the next buffer created, so the source buffer has to be made before this call.
      // Cut to 32 bits, 0x100000000 would be 0, an address that looks like an empty register.
      driver().PlaceNextBuffer(0x100000000ull);
      ASSERT_TRUE(core.CreateNewBufferResource(16384, kCodecMemAlloc, kPoolPrefixSei, -1));
      ASSERT_GT(Peer::Pooled(core, kPoolPrefixSei, 0)->GetBufferResourceDevAddr(), 0xFFFFFFFFull);
    });
    // Taken after the pools are filled, so the comparison covers only what the refused store does
    // to the registers.
    const Images before = Snapshot(encoder, *core_info);
    SeiParamEx sei = Sei(prefix, suffix);
    std::string log;
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_SEI, sei, &log), 3);
    EXPECT_NE(log.find("prefix sei device address 0x100000000 does not fit a 32-bit register"),
              std::string::npos)
        << log;
    // Nothing may have been written, neither the address nor the switch, or the hardware would
    // read from a wrong place.
    EXPECT_TRUE(Snapshot(encoder, *core_info) == before);

    // The same for the packed VUI made before creation.
    driver().PlaceNextBuffer(0x200000000ull);
    // No slot is needed for this one: before creation the store makes its own buffer, and that is
    // the buffer placed at 8 GiB.
    VuiParamEx vui{};
    vui.enable_rbsp_vui = 1;
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui, &log), 3);
    EXPECT_NE(log.find("vui device address 0x200000000"), std::string::npos) << log;
    EXPECT_TRUE(Snapshot(encoder, *core_info) == before);
  }
}

TEST_F(UploadsTest, DumpsOfUploads) {
  char folder[] = "/tmp/tide6-dumpsXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The variable has to be set before the encoder is created. It is removed again before the first
  // store and dumps are still expected, so the folder is settled at creation.
  setenv("MIVO_CV_DEBUG_DUMP_FOLDER", folder, 1);
  IEncoder *encoder = NewEncoder(kTide627, kCodecTypeHevc);
  // A folder whose file paths do not fit is skipped, not cut.
  const std::string long_folder = std::string(folder) + "/" + std::string(250, 'd');
  setenv("MIVO_CV_DEBUG_DUMP_FOLDER", long_folder.c_str(), 1);
  IEncoder *long_encoder = NewEncoder(kTide677, kCodecTypeHevc);
  // Removed before the assertions below, which would return at once on failure and leave the
  // variable set for later tests.
  unsetenv("MIVO_CV_DEBUG_DUMP_FOLDER");
  ASSERT_NE(encoder, nullptr);
  ASSERT_NE(long_encoder, nullptr);
  std::vector<uint8_t> prefix = {9, 8, 7};
  std::vector<uint8_t> suffix = {6, 5};
  // The stores must succeed for the encoder with the overlong folder too: skipping a dump is not
  // an error for the caller.
  for (IEncoder *e : {encoder, long_encoder}) {
    FillSlots(e, 1, {kPoolPrefixSei, kPoolSuffixSei, kPoolCustomMap});
    SeiParamEx sei = Sei(prefix, suffix);
    EXPECT_EQ(Store(e, ENCODE_PARAM_SEI, sei), 0);
    // The map is made of the prefix bytes, so the qpmap file is compared with prefix further down.
    EncodePictureParamEx picture = MapPicture(prefix.data(), 3);
    EXPECT_EQ(Store(e, ENCODE_PARAM_PICTURE, picture), 0);
    VuiParamEx vui{};
    vui.enable_rbsp_vui = 1;
    EXPECT_EQ(Store(e, ENCODE_PARAM_VUI, vui), 0);
  }
  // A file that cannot be opened gives an empty vector, so a missing dump fails the comparisons
  // below without a check of its own.
  const auto read_file = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const std::string base = std::string(folder) + "/";
  EXPECT_EQ(read_file(base + "prefix_-1_0.bin"), prefix);
  EXPECT_EQ(read_file(base + "suffix_-1_0.bin"), suffix);
  EXPECT_EQ(read_file(base + "qpmap_-1_0.bin"), prefix);
  // The test does not pack this VUI itself, so it asks only that something was written.
  EXPECT_FALSE(read_file(base + "vui_-1_0.bin").empty());
  for (const char *name : {"prefix_-1_0.bin", "suffix_-1_0.bin", "qpmap_-1_0.bin", "vui_-1_0.bin"})
    std::remove((base + name).c_str());
  // rmdir works only on an empty folder, so it has to come after the four removals. It also proves
  // that the encoder with the long folder left nothing here under a shortened name.
  EXPECT_EQ(rmdir(folder), 0) << "unexpected files in the dump folder";
}

} // namespace
} // namespace encoder_test
