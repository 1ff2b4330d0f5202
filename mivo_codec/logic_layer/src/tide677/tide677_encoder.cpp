/*
 * Emits the TIDE677 encoder by instantiating the shared Tide6Encoder template for Tide677Traits,
 * and supplies the two trait functions that convert twelve colour coefficients to and from four
 * register words. The tide6_enc headers have to come before the instantiation, because it emits
 * only member functions whose definitions are visible at that point.
 */
#include "tide677/tide677_encoder.h"

#include "tide6_enc/tide6_buffer_pools.h"
#include "tide6_enc/tide6_coding_params.h"
#include "tide6_enc/tide6_commands.h"
#include "tide6_enc/tide6_delay_log.h"
#include "tide6_enc/tide6_encode.h"
#include "tide6_enc/tide6_encoder_object.h"
#include "tide6_enc/tide6_feed.h"
#include "tide6_enc/tide6_flush.h"
#include "tide6_enc/tide6_frame_buffers.h"
#include "tide6_enc/tide6_frame_send.h"
#include "tide6_enc/tide6_instance.h"
#include "tide6_enc/tide6_sequence.h"
#include "tide6_enc/tide6_sequence_params.h"
#include "tide6_enc/tide6_source_params.h"
#include "tide6_enc/tide6_stream_params.h"
#include "tide6_enc/tide6_upload_params.h"

// Each word takes three coefficients, the first in bits 20 to 29, and bits above the tenth are
// dropped. For example 148, 128 and 50 pack to 0x09420032.
void Tide677Traits::PackCsc(const uint16_t coef[12], uint32_t words[4]) {
  for (int w = 0; w < 4; ++w) {
    const uint16_t *c = coef + 3 * w;
    words[w] = static_cast<uint32_t>(c[0] & 0x3FF) << 20 |
               static_cast<uint32_t>(c[1] & 0x3FF) << 10 | static_cast<uint32_t>(c[2] & 0x3FF);
  }
}

// Fields come back without sign extension, so a stored 0x3B6 reads as 950.
void Tide677Traits::UnpackCsc(const uint32_t words[4], uint16_t coef[12]) {
  for (int w = 0; w < 4; ++w) {
    coef[3 * w] = static_cast<uint16_t>(words[w] >> 20 & 0x3FF);
    coef[3 * w + 1] = static_cast<uint16_t>(words[w] >> 10 & 0x3FF);
    coef[3 * w + 2] = static_cast<uint16_t>(words[w] & 0x3FF);
  }
}

template class Tide6Encoder<Tide677Traits>;
