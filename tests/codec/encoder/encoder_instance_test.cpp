// The TIDE6 encoders' firmware instance: CREATE_INSTANCE with its work
// buffers, the firmware's refusals, DESTROY_INSTANCE and what deleting an
// encoder releases, against the stand-in TIDE6 core.
#include <vector>

#include "encoder_fixture.h"
#include "tide6_core_fixture.h"

namespace encoder_test {
namespace {

using InstanceTest = CoreModelTest;

// Creation runs in the order the encoder needs: the slot is opened, then the create command
// allocates three buffers and asks the firmware for an id. Afterwards the encoder's id must be the
// one the core model lists, and each buffer must sit alone in its pool, still valid, since it has
// to outlive the command.
TEST_F(InstanceTest, CreateMapsTheCodecAndKeepsItsWorkBuffers) {
  struct Case {
    CodecType codec;
    uint32_t cmd_codec;
  };
  const Case cases[] = {{kCodecTypeHevc, 1}, {kCodecTypeAvc, 3}, {kCodecTypeAv1, 27}};
  struct Sizes {
    uint32_t work, temp;
  };
  for (const Core *core : kCores) {
    // The work and temporary buffers depend on the core: 132 KiB and 2 MiB for product code
    // 0x6270, 256 KiB and 15 MiB otherwise. The third buffer is 4096 bytes on both.
    const Sizes sizes =
        core->product_code == 0x6270 ? Sizes{0x21000, 0x200000} : Sizes{0x40000, 0xF00000};
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(core->name) + " " + CodecName(c.codec));
      IEncoder *encoder = NewEncoder(*core, c.codec);
      ASSERT_NE(encoder, nullptr);
      AsCore(encoder, [&](auto &enc) {
        // A failed ASSERT inside the lambda leaves only the lambda, so DeleteEncoder below still
        // runs.
        ASSERT_TRUE(Peer::OpenSlot(enc));
        ASSERT_EQ(enc.CreateEncoderInstanceCmd(), 0u);
        EXPECT_EQ(Peer::CmdCodecType(enc), c.cmd_codec);
        EXPECT_EQ(Peer::InstanceId(enc), core_model(*core).Instances().at(0));
        const struct {
          MemAttribute attribute;
          uint32_t size;
        } expected[] = {{15, sizes.work}, {25, sizes.temp}, {26, 4096}};
        for (const auto &e : expected) {
          ASSERT_EQ(Peer::PoolSize(enc, e.attribute), 1u) << e.attribute;
          auto buffer = Peer::Pooled(enc, e.attribute, 0);
          EXPECT_EQ(buffer->GetBufferSize(), e.size);
          EXPECT_TRUE(buffer->GetBufferStatus());
        }
      });
      DeleteEncoder(encoder);
      ExpectNothingLeft(*core);
    }
  }
}

// Result 2 means the firmware's answer was unusable, either an outright refusal or an id out of
// range. Trouble with the work buffers gives 1 instead, as WorkBufferFailuresGiveOne shows.
TEST_F(InstanceTest, FirmwareRefusalsGiveTwo) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = NewEncoder(*core, kCodecTypeHevc);
    ASSERT_NE(encoder, nullptr);
    AsCore(encoder, [&](auto &enc) {
      vpu_standin::Tide6Knobs &knobs = core_model(*core).knobs();
      knobs.refuse_create = true;
      std::string log = CaptureLog([&] { EXPECT_EQ(enc.CreateEncoderInstanceCmd(), 2u); });
      ExpectMessages(log, {"create_inst fail reason:0x5a"});
      // A refused create must leave the id at -1, the value by which DestroyEncoder knows there is
      // no instance to end.
      EXPECT_EQ(Peer::InstanceId(enc), -1);
      // The buffers are allocated before the command is sent, so the refused attempt already has
      // its set. It is dropped here so that the second attempt starts with empty pools.
      enc.DestoryBufferManager();

      // An id outside 0..31 is kept until DestroyEncoder resets it; no
      // program can name it, so DESTROY_INSTANCE itself fails.
      knobs.refuse_create = false;
      // 32 is the first id past the permitted 0 to 31.
      knobs.forced_instance_id = 32;
      log = CaptureLog([&] { EXPECT_EQ(enc.CreateEncoderInstanceCmd(), 2u); });
      ExpectMessages(log, {"instance id  :32 failed out of range [0,31]"});
      EXPECT_EQ(Peer::InstanceId(enc), 32);
      log = CaptureLog([&] { EXPECT_EQ(enc.DestroyEncoder(), 1); });
      ExpectMessages(log, {"destory instance failed reason:0x0 run_cmd_status:0"});
      // DestroyEncoder resets the id even though it returned 1, so a later call would not try to
      // end the same instance again.
      EXPECT_EQ(Peer::InstanceId(enc), -1);
      knobs.forced_instance_id = -1;
    });
    ExpectNothingLeft(*core);
  }
}

// The first call returns 0 and clears the id, the slot index and the work buffer pool. The second
// finds id -1 and returns 13 without touching the driver.
TEST_F(InstanceTest, DestroyEndsTheInstanceOnceAndThenGivesThirteen) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = NewEncoder(*core, kCodecTypeAvc);
    ASSERT_NE(encoder, nullptr);
    AsCore(encoder, [&](auto &enc) {
      ASSERT_TRUE(Peer::OpenSlot(enc));
      ASSERT_EQ(enc.CreateEncoderInstanceCmd(), 0u);
      EXPECT_EQ(enc.DestroyEncoder(), 0);
      EXPECT_EQ(Peer::InstanceId(enc), -1);
      EXPECT_EQ(Peer::InstanceIndex(enc), -1);
      EXPECT_EQ(Peer::PoolSize(enc, 15), 0u);
      ExpectNothingLeft(*core);
      // The count is taken after the first destroy. If it rose during the second, the encoder
      // would be closing a slot it no longer holds.
      const size_t closes = driver().RequestCount(kVdevNrCloseInstanceId);
      const std::string log = CaptureLog([&] { EXPECT_EQ(enc.DestroyEncoder(), 13); });
      ExpectMessages(log, {"DO not destory instance due to instace id -1"});
      EXPECT_EQ(driver().RequestCount(kVdevNrCloseInstanceId), closes);
    });
  }
}

// The encoder can be deleted at two stages of its setup, with only the slot open or with a
// firmware instance as well. Both must be undone without a call to DestroyEncoder.
TEST_F(InstanceTest, DeletingReleasesWhatDestroyWasNotCalledFor) {
  struct Case {
    const char *name;
    bool instance; // else only the slot is held
  };
  for (const Core *core : kCores)
    for (const Case &c : {Case{"instance", true}, Case{"slot only", false}}) {
      SCOPED_TRACE(std::string(core->name) + " " + c.name);
      IEncoder *encoder = NewEncoder(*core, kCodecTypeHevc);
      ASSERT_NE(encoder, nullptr);
      AsCore(encoder, [&](auto &enc) {
        ASSERT_TRUE(Peer::OpenSlot(enc));
        if (c.instance) {
          ASSERT_EQ(enc.CreateEncoderInstanceCmd(), 0u);
        }
      });
      // Confirms that one slot is open in both cases, so that the check after deletion has
      // something to prove.
      EXPECT_EQ(driver().OpenInstances(core->node).size(), 1u);
      DeleteEncoder(encoder);
      ExpectNothingLeft(*core);
    }
}

TEST_F(InstanceTest, WorkBufferFailuresGiveOne) {
  // Each of the three buffers fails in turn: its allocation, or an address
  // above 4 GiB that no register can name.
  struct Case {
    const char *name;
    // Counts allocation requests in the order the create command makes them: work, temporary, AR
    // table.
    int nth; // the failing buffer, 1-3
    bool above_4g;
    const char *message;
  };
  const Case cases[] = {
      {"work", 1, false, "work_buf alloc failed"},
      {"temporary", 2, false, "temp_buf alloc failed"},
      {"AR table", 3, false, "ar_table_buf alloc failed"},
      {"work above 4 GiB", 1, true, "work_buf device address 0x"},
  };
  for (const Core *core : kCores)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(core->name) + " " + c.name);
      IEncoder *encoder = NewEncoder(*core, kCodecTypeHevc);
      ASSERT_NE(encoder, nullptr);
      AsCore(encoder, [&](auto &enc) {
        // 0x100000000 is the first address that needs a 33rd bit. In this case the allocation
        // itself succeeds and the address is what gets refused.
        if (c.above_4g)
          driver().PlaceNextBuffer(0x100000000ULL);
        else
          driver().FailRequest(kVdevNrAllocDmaBuffer, c.nth, ENOMEM, core->node);
        const size_t syncs = driver().RequestCount(kVdevNrExecuteSyncCmd);
        const std::string log = CaptureLog([&] { EXPECT_EQ(enc.CreateEncoderInstanceCmd(), 1u); });
        ExpectMessages(log, {c.message});
        // An unchanged count shows that no command was executed: the firmware is not asked for an
        // instance until all three buffers are usable.
        EXPECT_EQ(driver().RequestCount(kVdevNrExecuteSyncCmd), syncs);
        EXPECT_EQ(Peer::InstanceId(enc), -1);
      });
      DeleteEncoder(encoder);
      // When the third allocation fails, two buffers already exist. They too must be gone once the
      // encoder is deleted.
      ExpectNothingLeft(*core);
    }
}

} // namespace
} // namespace encoder_test
