// Status codes of the codec operations: the decoders' and encoders' calls
// and the chip capability tables. The numbers are what the media driver sees; they never
// change, and only the codes this library returns are listed.
#pragma once

#include <cstdint>

typedef int32_t CodecStatus;
enum : CodecStatus {
  kCodecStatusSuccess = 0,
  kCodecStatusFailed = 1,        // a step on the way failed: a copy, a wait, a command
  kCodecStatusInvalidParam = 3,  // a refused parameter
  kCodecStatusInvalidState = 13, // a codec created twice, or used before creation
  kCodecStatusBadMemory = 15,    // memory not made, or the core refused the frames
  kCodecStatusSetupFailed = 17,  // no memory, no instance, or the sequence unreadable
  kCodecStatusCoreRefused = 24,  // the core answered the sequence set-up with failure
};
