// The default cumulative-distribution values the TIDE627 core starts AV1
// entropy coding from, in the core's own layout.
#pragma once

#include <cstdint>

namespace tide6 {

constexpr uint32_t kDefaultCdfEntries = 21056;
extern const uint16_t kDefaultCdf[kDefaultCdfEntries];

} // namespace tide6
