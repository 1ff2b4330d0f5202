// The simulation-model encoder through a simulation ChipDevice. The binary
// runs in prepared folders (MIVO_IPCMODEL_MODE): "loaded" with the stand-in
// model in drv/, "nocmdops" with a build lacking the command Ops entry point,
// "absent" without drv/.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../encoder_without_model.h"
#include "../log_capture.h"
#include "chip_device.h"
#include "resource_ipcmodel.h"
#include "vpu_driver_abi.h"

namespace {

// An unset variable gives an empty string, which matches no mode, so every test here skips.
std::string Mode() {
  const char *mode = std::getenv("MIVO_IPCMODEL_MODE");
  return mode ? mode : "";
}

constexpr uint32_t kRecordedWords = 257; // op code, then 256 program words
// Marks a four-word group of a recorded program as a register write; Ops() passes over groups that
// start with anything else.
constexpr uint32_t kWriteTag = 0x72327677;

// One operation the model ran: its code and its program's register writes.
struct ModelOp {
  uint32_t op = 0;
  // Keyed by register, so when a program writes a register twice the later value is kept.
  std::map<uint32_t, uint32_t> writes;
  // An unwritten register reads as 0xDEADBEEF instead of 0, so a check that expects 0 fails if the
  // write is missing.
  uint32_t At(uint32_t reg) const {
    auto found = writes.find(reg);
    return found == writes.end() ? 0xDEADBEEF : found->second;
  }
};

// The test's view of the stand-in model, through its control entry points.
struct Model {
  size_t (*live)() = nullptr;
  size_t (*instances)() = nullptr;
  int (*set_knob)(const char *, int64_t) = nullptr;
  void (*reset_knobs)() = nullptr;
  size_t (*take_ops)(uint32_t *, size_t) = nullptr;

  // The handle is the one the encoder's own loader holds, so the knobs and counters reached here
  // are those of the model instance the encoder drives. A symbol that is not found leaves a null
  // pointer, which Complete() reports.
  explicit Model(void *handle) {
    live = reinterpret_cast<size_t (*)()>(dlsym(handle, "MivoIpcStandinLiveBlocks"));
    instances = reinterpret_cast<size_t (*)()>(dlsym(handle, "MivoIpcStandinOpenInstances"));
    set_knob =
        reinterpret_cast<int (*)(const char *, int64_t)>(dlsym(handle, "MivoIpcStandinSetKnob"));
    reset_knobs = reinterpret_cast<void (*)()>(dlsym(handle, "MivoIpcStandinResetKnobs"));
    take_ops =
        reinterpret_cast<size_t (*)(uint32_t *, size_t)>(dlsym(handle, "MivoIpcStandinTakeOps"));
  }
  bool Complete() const { return live && instances && set_knob && reset_knobs && take_ops; }

  // Takes the operations recorded since the last call, so tests also call it just to discard
  // earlier ones. At most 16 fit, and the count is clamped so that a larger answer cannot index
  // past the buffer.
  std::vector<ModelOp> Ops() {
    std::vector<uint32_t> words(16 * kRecordedWords);
    const size_t count = std::min<size_t>(take_ops(words.data(), 16), 16);
    std::vector<ModelOp> ops(count);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t *slot = &words[i * kRecordedWords];
      ops[i].op = slot[0];
      // Groups are tag, register, value and a fourth word that is not read. The index runs 1, 5
      // and so on up to 253, whose group ends at word 256, the last of the slot.
      for (uint32_t at = 1; at + 3 < kRecordedWords; at += 4)
        if (slot[at] == kWriteTag)
          ops[i].writes[slot[at + 1]] = slot[at + 2];
    }
    return ops;
  }
  std::vector<uint32_t> OpCodes() {
    std::vector<uint32_t> codes;
    for (const ModelOp &op : Ops())
      codes.push_back(op.op);
    return codes;
  }
};

constexpr uint32_t kOpSetParam = 0;
constexpr uint32_t kOpEncPic = 1;
constexpr uint32_t kOpCreateInstance = 4;

// Only the low byte of the high register counts, giving a 40-bit address: high 0x80 and low 0 make
// 0x8000000000.
uint64_t Address(const ModelOp &op, uint32_t high, uint32_t low) {
  return (uint64_t{op.At(high) & 0xFF} << 32) | op.At(low);
}

// The model is shared by all tests in the process, so its knobs and recorded operations are
// cleared before each test, and its live blocks and open instances must be back at zero
// afterwards.
class IpcModelEncoderTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (Mode() != "loaded")
      GTEST_SKIP() << "runs with the stand-in model in drv/";
    ASSERT_EQ(gIPCmodelLibCtx.loaded, 1u);
    model_ = std::make_unique<Model>(gIPCmodelLibCtx.handle);
    ASSERT_TRUE(model_->Complete());
    model_->reset_knobs();
    model_->Ops();
    device_ = std::make_unique<ChipDevice>(uint64_t(0));
  }

  // Also runs after a skipped SetUp, when model_ and device_ are null and no resources exist.
  // Resources go first because destroying them needs the device, and leaks are counted only once
  // the device is gone as well.
  void TearDown() override {
    for (_VPUResource *resource : resources_) {
      _DESTROY_VPU_RESOURCE_ARGS args{resource, 0};
      device_->DestroyVPUResource(args);
    }
    device_.reset();
    if (model_) {
      model_->reset_knobs();
      EXPECT_EQ(model_->live(), 0u);
      EXPECT_EQ(model_->instances(), 0u);
    }
  }

  // The caller must hand the encoder to Delete(); the fixture does not keep track of it. A failed
  // creation is reported and may return null.
  IEncoder *NewEncoder() {
    void *codec = nullptr;
    _CREATE_DEVICE_ARGS args{};
    args.codec_type = kCodecTypeIpcModel;
    args.codec = &codec;
    EXPECT_EQ(device_->CreateCodecDevice(args), 0);
    return static_cast<IEncoder *>(codec);
  }

  int32_t Delete(IEncoder *encoder) {
    _DESTROY_DEVICE_ARGS args{0, encoder};
    return device_->DestroyCodecDevice(args);
  }

  // A model resource made through the device, destroyed at tear-down.
  _VPUResource *NewResource(uint32_t format, uint32_t width, uint32_t height, uint32_t size = 0) {
    // Tests make bitstream buffers by passing format 0, a 1x1 picture and an explicit size. Only a
    // resource that was really made is recorded for tear-down, so a failed creation returns null
    // and leaves nothing to destroy.
    _VPUResource *out = nullptr;
    _CREATE_VPU_RESOURCE_ARGS args{};
    args.width = width;
    args.height = height;
    args.format = format;
    args.size = size;
    args.resource = &out;
    args.flags = kVPUResourceFlagVpu;
    EXPECT_EQ(device_->CreateVPUResource(args), 0);
    if (out)
      resources_.push_back(out);
    return out;
  }

  // Writes bytes into the model memory of resource, or reads it back.
  bool Put(_VPUResource *resource, const std::vector<uint8_t> &bytes) {
    // The bytes must fit the resource, as the copy does not check its size. The lock passes 0 and
    // the unlock 1 for writing; Get() passes them the other way round for reading.
    void *data = nullptr;
    if (device_->Lock({resource, &data, 0}) != 0 || !data)
      return false;
    std::memcpy(data, bytes.data(), bytes.size());
    return device_->Unlock({resource, 1}) == 0;
  }
  std::vector<uint8_t> Get(_VPUResource *resource) {
    void *data = nullptr;
    // A failed lock gives an empty vector, so callers check the size before they index into it.
    if (device_->Lock({resource, &data, 1}) != 0 || !data)
      return {};
    std::vector<uint8_t> bytes(static_cast<uint8_t *>(data),
                               static_cast<uint8_t *>(data) + resource->size);
    device_->Unlock({resource, 0});
    return bytes;
  }

  // The encoder's register blocks.
  static uint32_t *Block(IEncoder *encoder, EncodeParamIndexType index) {
    // The encoder hands out a pointer to its own words, not a copy: a write through it sets up the
    // next operation, and changes made by the encoder show through it. It must not be used after
    // the encoder is deleted.
    uint32_t *block = nullptr;
    EXPECT_EQ(encoder->GetEncodeParam(index, &block), 0);
    return block;
  }

  // An encoder created with a pending SET_PARAM block for 320x240.
  IEncoder *Created() {
    IEncoder *encoder = NewEncoder();
    uint32_t *regs = Block(encoder, ENCODE_PARAM_SET_PARAM_REGS);
    // A nonzero word 0 marks the block as pending, and CreateEncoder then sends it. Word 5 holds
    // the height in its upper half and the width in its lower: 320x240 is 0x00F00140.
    regs[0] = 1;
    regs[5] = (240u << 16) | 320u;
    EXPECT_EQ(encoder->CreateEncoder(kCodecPixFmtI420), 0);
    return encoder;
  }

  std::unique_ptr<Model> model_;
  std::unique_ptr<ChipDevice> device_;
  std::vector<_VPUResource *> resources_;
};

// Without a usable model every operation, and the destructor, refuse.
TEST(IpcModelEncoderWithout, EveryOperationRefuses) {
  if (Mode() != "absent" && Mode() != "nocmdops")
    GTEST_SKIP() << "runs without a usable model";
  ChipDevice device(uint64_t(0));
  void *codec = nullptr;
  _CREATE_DEVICE_ARGS create{};
  create.codec_type = kCodecTypeIpcModelAlt;
  create.codec = &codec;
  // Creating the device object succeeds even without a model; the refusals come from the
  // operations called on it.
  ASSERT_EQ(device.CreateCodecDevice(create), 0);
  ExpectEveryOperationRefuses(device, codec);
}

TEST_F(IpcModelEncoderTest, EncodeParameters) {
  IEncoder *encoder = NewEncoder();
  // The start values show which words the query writes: the first two change, while the third is
  // expected to still be 3.
  uint32_t product[3] = {1, 2, 3};
  EXPECT_EQ(encoder->GetEncodeParam(ENCODE_PARAM_PRODUCT_INFO, product), 0);
  EXPECT_EQ(product[0], 0xFFFFu);
  EXPECT_EQ(product[1], 16u);
  EXPECT_EQ(product[2], 3u);
  uint32_t untouched = 7;
  // The reserved index reports success but writes nothing.
  EXPECT_EQ(encoder->GetEncodeParam(ENCODE_PARAM_RESERVED, &untouched), 0);
  EXPECT_EQ(untouched, 7u);
  // The four records lie back to back.
  uint32_t *set_param = Block(encoder, ENCODE_PARAM_SET_PARAM_REGS);
  // The offsets are in 32-bit words: 25 for the SET_PARAM block, then 5 for the result, which puts
  // the picture registers at 30.
  EXPECT_EQ(Block(encoder, ENCODE_PARAM_SEQ_INIT_RESULT), set_param + 25);
  EXPECT_EQ(Block(encoder, ENCODE_PARAM_PIC_REGS), set_param + 30);
  EXPECT_EQ(encoder->SetEncodeParam(ENCODE_PARAM_GOP, product), 0);
  // Reading parameters and storing a GOP record must not start an operation on the model.
  EXPECT_TRUE(model_->Ops().empty());
  EXPECT_EQ(Delete(encoder), 0);
}

TEST_F(IpcModelEncoderTest, CreationWithoutPendingParameters) {
  // Word 0 of the SET_PARAM block is left unset, so creation runs CREATE_INSTANCE alone and still
  // goes on to check a result.
  IEncoder *encoder = NewEncoder();
  int32_t result = 0;
  const std::string log = CaptureLog([&] { result = encoder->CreateEncoder(kCodecPixFmtI420); });
  // Nothing answered the result area, so the result step fails.
  EXPECT_EQ(result, 1);
  EXPECT_NE(log.find("set param failed! error info[0x0]"), std::string::npos) << log;
  const std::vector<ModelOp> ops = model_->Ops();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].op, kOpCreateInstance);
  EXPECT_EQ(ops[0].At(0x100), 0x10000u);
  EXPECT_EQ(ops[0].At(0x104) & 0xFF, 0x4Fu);
  EXPECT_EQ(ops[0].At(0x200), 0x8u);
  EXPECT_EQ(ops[0].At(0x204), 0u);
  // Destroying must succeed after a failed creation, and a second time when nothing is left to
  // release.
  EXPECT_EQ(encoder->DestroyEncoder(), 0);
  EXPECT_EQ(encoder->DestroyEncoder(), 0);
  EXPECT_EQ(Delete(encoder), 0);
}

TEST_F(IpcModelEncoderTest, EncodesThroughTheModel) {
  IEncoder *encoder = NewEncoder();
  uint32_t *regs = Block(encoder, ENCODE_PARAM_SET_PARAM_REGS);
  regs[0] = 1;
  regs[5] = (240u << 16) | 320u;
  regs[21] = 0xAABBCC00; // the encoder writes the low byte only
  ASSERT_EQ(encoder->CreateEncoder(kCodecPixFmtI420), 0);
  // A successful SET_PARAM clears the pending word, so the next picture does not send the block
  // again.
  EXPECT_EQ(regs[0], 0u);
  EXPECT_EQ(regs[21] & 0xFFFFFF00, 0xAABBCC00u);
  std::vector<ModelOp> ops = model_->Ops();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].op, kOpCreateInstance);
  EXPECT_EQ(ops[1].op, kOpSetParam);
  // SET_PARAM carries the fence and result addresses in other registers than ENC_PIC does. They
  // are kept here to check that the pictures reuse the same two blocks.
  const uint64_t fence = Address(ops[1], 0x158, 0x15C);
  const uint64_t result = Address(ops[1], 0x160, 0x164);
  EXPECT_GE(fence, 0x8000000000ULL);
  EXPECT_NE(fence, result);
  // Fence, result area and the model's two reference pictures.
  EXPECT_EQ(model_->live(), 4u);
  uint32_t *seq_result = Block(encoder, ENCODE_PARAM_SEQ_INIT_RESULT);
  EXPECT_EQ(seq_result[0], 2u);
  EXPECT_EQ(seq_result[4], 1u);

  _VPUResource *input = NewResource(kCodecPixFmtI420, 320, 240);
  // The stream starts 4096 bytes into the output, and the room behind that holds one raw I420
  // picture: 4096 + 115200 = 119296 bytes.
  _VPUResource *output = NewResource(0, 1, 1, 4096 + 320 * 240 * 3 / 2);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);
  // Neighbouring bytes differ and values wrap at 256: index 20 gives 265, stored as 9.
  std::vector<uint8_t> picture(input->size);
  for (size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<uint8_t>(i * 13 + 5);
  ASSERT_TRUE(Put(input, picture));
  // Filling the output with 0xEE proves that the zeros and the payload found later were written by
  // the encode, not left over.
  ASSERT_TRUE(Put(output, std::vector<uint8_t>(output->size, 0xEE)));

  EncodeInfoEx info{};
  info.input_resource = input;
  info.output_resource = output;
  // Pending again before the first picture only.
  regs[0] = 1;
  ASSERT_EQ(encoder->Encode(info), 0);
  ASSERT_EQ(encoder->Encode(info), 0);
  ops = model_->Ops();
  // Two pictures make three operations, because SET_PARAM runs only ahead of the first. The
  // registers are then checked on the second picture, which had no pending block.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].op, kOpSetParam);
  EXPECT_EQ(ops[1].op, kOpEncPic);
  EXPECT_EQ(ops[2].op, kOpEncPic);
  const ModelOp &pic = ops[2];
  EXPECT_EQ(Address(pic, 0x180, 0x184), fence);
  EXPECT_EQ(Address(pic, 0x18C, 0x190), result);
  // The three planes have their high address parts at 0x104, 0x108 and 0x10C and the low parts at
  // 0x110, 0x114 and 0x118.
  EXPECT_EQ(Address(pic, 0x104, 0x110), input->codec_buffer->phys_addr);
  EXPECT_EQ(Address(pic, 0x108, 0x114), input->codec_buffer->phys_addr + input->offset[1]);
  EXPECT_EQ(Address(pic, 0x10C, 0x118), input->codec_buffer->phys_addr + input->offset[2]);
  // The luma pitch is in the upper half and the chroma pitch in the lower; pitches of 320 and 160
  // would give 0x014000A0.
  EXPECT_EQ(pic.At(0x11C), (input->pitch[0] << 16) | input->pitch[1]);
  EXPECT_EQ(Address(pic, 0x124, 0x128), output->codec_buffer->phys_addr + 4096);
  // The size register holds the size of the whole output, although the stream address already lies
  // 4096 bytes into it.
  EXPECT_EQ(pic.At(0x12C), output->size);
  EXPECT_NE(Address(pic, 0x15C, 0x160), 0u);
  EXPECT_EQ(pic.At(0x204) >> 6, 0u);

  const std::vector<uint8_t> coded = Get(output);
  ASSERT_EQ(coded.size(), output->size);
  uint32_t coded_size = 0;
  std::memcpy(&coded_size, coded.data(), 4);
  EXPECT_EQ(coded_size, 320u * 240 * 3 / 2);
  for (size_t i = 4; i < 48; ++i)
    ASSERT_EQ(coded[i], 0) << i;
  // The payload is the input's planes, still in model memory after the
  // header was written.
  EXPECT_EQ(std::memcmp(coded.data() + 4096, picture.data(), 320 * 240 * 3 / 2), 0);

  // Destroying gives back the four blocks counted after creation and closes the model instance,
  // while the encoder object itself lives on until Delete().
  EXPECT_EQ(encoder->DestroyEncoder(), 0);
  EXPECT_EQ(model_->live(), 2u); // the test's own input and output
  EXPECT_EQ(model_->instances(), 0u);
  EXPECT_EQ(Delete(encoder), 0);
}

TEST_F(IpcModelEncoderTest, ModelFailures) {
  struct Row {
    const char *name;
    const char *knob;
    int64_t value;
    bool at_create; // the knob is set before CreateEncoder
    int32_t result;
    const char *log;
  };
  // A fence left at SET_PARAM makes creation fail, but one left at ENC_PIC is only logged and
  // Encode still returns 0. Refused results and refused operations give 1 in both calls.
  const Row rows[] = {
      {"fence left at SET_PARAM", "leave_fence", 1, true, 1, "wait fence sync failed!"},
      {"fence left at ENC_PIC", "leave_fence", 1, false, 0, "wait fence sync failed!"},
      {"SET_PARAM refused", "fail_results", 1, true, 1, "set param failed! error info[0xe1]"},
      {"ENC_PIC refused", "fail_results", 1, false, 1, "enc pic failed! error info[0xe1]"},
      {"nine references", "reference_count", 9, true, 1, "reference count 9 exceeds 8"},
      {"ENC_PIC operation fails", "refuse_op", kOpEncPic, false, 1,
       "MivoCVIPCModelAdapterOps: ENC_PIC failed!"},
      {"CREATE_INSTANCE operation fails", "refuse_op", kOpCreateInstance, true, 1,
       "MivoCVIPCModelAdapterOps: CREATE_INSTANCE failed!"},
  };
  // One input and one output serve all rows, so exactly two live blocks must remain after each
  // encoder is deleted.
  _VPUResource *input = NewResource(kCodecPixFmtI420, 320, 240);
  _VPUResource *output = NewResource(0, 1, 1, 4096 + 320 * 240 * 3 / 2);
  EncodeInfoEx info{};
  info.input_resource = input;
  info.output_resource = output;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    IEncoder *encoder = NewEncoder();
    uint32_t *regs = Block(encoder, ENCODE_PARAM_SET_PARAM_REGS);
    regs[0] = 1;
    regs[5] = (240u << 16) | 320u;
    // Neither 0 nor 1, the two results a row can expect.
    int32_t result = -1;
    std::string log;
    if (row.at_create) {
      ASSERT_EQ(model_->set_knob(row.knob, row.value), 0);
      log = CaptureLog([&] { result = encoder->CreateEncoder(kCodecPixFmtI420); });
    } else {
      // For picture failures the encoder is first created with the knobs at rest. That also clears
      // the pending word, so the knob meets ENC_PIC and not another SET_PARAM.
      ASSERT_EQ(encoder->CreateEncoder(kCodecPixFmtI420), 0);
      ASSERT_EQ(model_->set_knob(row.knob, row.value), 0);
      log = CaptureLog([&] { result = encoder->Encode(info); });
    }
    EXPECT_EQ(result, row.result);
    EXPECT_NE(log.find(row.log), std::string::npos) << log;
    // Turning one side into a std::string compares the text; two char pointers would compare
    // addresses.
    if (row.at_create && row.knob == std::string("leave_fence")) {
      EXPECT_EQ(regs[0], 1u) << "a failed SET_PARAM stays pending";
    }
    // The knobs go back before the encoder is deleted, so its clean-up and the next row run
    // against a model without induced failures.
    model_->reset_knobs();
    // Deleted without DestroyEncoder: the destructor releases everything.
    EXPECT_EQ(Delete(encoder), 0);
    EXPECT_EQ(model_->live(), 2u);
    EXPECT_EQ(model_->instances(), 0u);
    // Drops this row's operations so that they do not pile up in the model's record.
    model_->Ops();
  }
}

TEST_F(IpcModelEncoderTest, RefusedPictures) {
  IEncoder *encoder = Created();
  _VPUResource *input = NewResource(kCodecPixFmtI420, 320, 240);
  _VPUResource *output = NewResource(0, 1, 1, 4096 + 320 * 240 * 3 / 2);
  // 1024 bytes end before the stream offset of 4096, so there is no room for even one byte of
  // payload.
  _VPUResource *small = NewResource(0, 1, 1, 1024);
  // Value-initialised, so its codec_buffer is null and it has no model memory behind it.
  _VPUResource no_memory{};
  struct Row {
    const char *name;
    _VPUResource *input;
    _VPUResource *output;
  };
  const Row rows[] = {{"no input", nullptr, output},
                      {"no output", input, nullptr},
                      {"input without memory", &no_memory, output},
                      {"output without memory", input, &no_memory},
                      {"output without room for the stream", input, small}};
  // Discards the operations of the creation, so whatever is recorded from here on comes from the
  // refused pictures.
  model_->Ops();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EncodeInfoEx info{};
    info.input_resource = row.input;
    info.output_resource = row.output;
    EXPECT_EQ(encoder->Encode(info), 1);
  }
  // Checked once after all five rows: each picture must be turned down before anything is sent to
  // the model.
  EXPECT_TRUE(model_->Ops().empty());
  EXPECT_EQ(Delete(encoder), 0);
}

} // namespace
