/*
 * Defines how the TIDE627 traits pack colour-conversion coefficients and instantiates the shared
 * encoder template for them, which needs the template's member definitions from the headers above.
 */
#include "tide627/tide627_encoder.h"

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

void Tide627Traits::PackCsc(const uint16_t coef[12], uint32_t words[4]) {
  // Keeps the low 10 bits, so 1024 would become 0. Coefficients 218 and 732 give 0x00DA02DC, the
  // first default word.
  const auto c = [coef](int k) { return static_cast<uint32_t>(coef[k] & 0x3FF); };
  words[0] = c(0) << 16 | c(1);
  words[1] = c(2) << 16 | c(3);
  words[2] = c(4) << 16 | c(7);
  words[3] = c(8) << 16 | c(9);
}

// Reverses PackCsc; coefficients 5, 6, 10 and 11 are not stored, so they come back as 0.
void Tide627Traits::UnpackCsc(const uint32_t words[4], uint16_t coef[12]) {
  static constexpr int kHigh[4] = {0, 2, 4, 8};
  static constexpr int kLow[4] = {1, 3, 7, 9};
  for (int k = 0; k < 12; ++k)
    coef[k] = 0;
  for (int w = 0; w < 4; ++w) {
    coef[kHigh[w]] = static_cast<uint16_t>(words[w] >> 16 & 0x3FF);
    coef[kLow[w]] = static_cast<uint16_t>(words[w] & 0x3FF);
  }
}

template class Tide6Encoder<Tide627Traits>;
