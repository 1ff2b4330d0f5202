/*
 * Describes the TIDE511 core in one constant table and hands it to the TIDE517 decoder, whose code
 * then sends, waits and parses with these command types and word counts. The counts also steer
 * branches there: 10 create words and 18 picture words select the paths that are not taken for 12
 * and 24.
 */
#include "tide_dec/tide511_decoder.h"

#include "logger/logger.h"

namespace {

constexpr Tide5PatchRow kInitSeq511Patches[] = {{0x118, 1}, {0x11C, 2}, {0x138, 4}, {0x170, 6}};
// A row pairs a register with the DEC_PIC parameter word written to it: 0x158 takes word 11 here.
// Word numbers must stay below the 18 words sent.
constexpr Tide5PatchRow kDecPic511Patches[] = {{0x118, 1},  {0x11C, 2},  {0x158, 11},
                                               {0x15C, 12}, {0x160, 13}, {0x168, 15}};

const Tide5CoreTraits kTide511Core = {
    /*product_code=*/0x5110,
    /*create_instance=*/CMD_TYPE_TIDE511_CREATE_INSTANCE,
    /*init_seq=*/CMD_TYPE_TIDE511_INIT_SEQ,
    /*update_fb=*/CMD_TYPE_TIDE511_INIT_SEQ, // no UPDATE_FB on this core
    /*set_fb=*/CMD_TYPE_TIDE511_SET_FB,
    /*dec_pic=*/CMD_TYPE_TIDE511_DEC_PIC,
    /*get_result=*/CMD_TYPE_TIDE511_QUERY_GET_RESULT,
    /*destroy_instance=*/CMD_TYPE_TIDE511_DESTROY_INSTANCE,
    /*create_instance_words=*/10,
    /*set_fb_words=*/59,
    /*dec_pic_words=*/18,
    /*has_update_fb=*/false,
    /*registers_every_linear_frame=*/true,
    /*external_output_fence_kind=*/3,
    /*feature_flags=*/{0, 0, 1, 0},
    /*init_seq_patches=*/kInitSeq511Patches,
    /*init_seq_patch_count=*/sizeof(kInitSeq511Patches) / sizeof(kInitSeq511Patches[0]),
    /*dec_pic_patches=*/kDecPic511Patches,
    /*dec_pic_patch_count=*/sizeof(kDecPic511Patches) / sizeof(kDecPic511Patches[0]),
};

} // namespace

Tide511Decoder::Tide511Decoder(std::shared_ptr<VpuDeviceInteraction> node)
    : Tide517Decoder(std::move(node), kTide511Core) {}

uint32_t Tide511Decoder::UpdateFb(_VPUResource *buffer, int slot) {
  (void)buffer;
  (void)slot;
  LOGIC_LOG(kLogError, "tide511 not support UpdateFb");
  return kCodecStatusFailed;
}
