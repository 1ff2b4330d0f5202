#include "tide_dec/tide511_decoder.h"

#include "logger/logger.h"

namespace {

constexpr Tide5PatchRow kInitSeq511Patches[] = {{0x118, 1}, {0x11C, 2}, {0x138, 4}, {0x170, 6}};
constexpr Tide5PatchRow kDecPic511Patches[] = {{0x118, 1},  {0x11C, 2},  {0x158, 11},
                                               {0x15C, 12}, {0x160, 13}, {0x168, 15}};

const Tide5CoreTraits kTide511Core = {
    0x5110,
    CMD_TYPE_TIDE511_CREATE_INSTANCE,
    CMD_TYPE_TIDE511_INIT_SEQ,
    CMD_TYPE_TIDE511_INIT_SEQ, // no UPDATE_FB on this core
    CMD_TYPE_TIDE511_SET_FB,
    CMD_TYPE_TIDE511_DEC_PIC,
    CMD_TYPE_TIDE511_QUERY_GET_RESULT,
    CMD_TYPE_TIDE511_DESTROY_INSTANCE,
    10,
    59,
    18,
    false,
    true,
    3,
    {0, 0, 1, 0},
    kInitSeq511Patches,
    sizeof(kInitSeq511Patches) / sizeof(kInitSeq511Patches[0]),
    kDecPic511Patches,
    sizeof(kDecPic511Patches) / sizeof(kDecPic511Patches[0]),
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
