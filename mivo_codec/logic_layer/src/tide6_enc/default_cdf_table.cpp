// Generated data: the default-CDF table of the TIDE627 AV1 encoder. Replace
// this file whole when the core's table is at hand; only the leading values
// are known so far, and the rest of the table stands at zero.
#include "tide6_enc/default_cdf.h"

namespace tide6 {

const uint16_t kDefaultCdf[kDefaultCdfEntries] = {
    12631, 129, 149, 229, 284, 4239, 4549, 4869, 1044, 1876, 2244, 2507, 2931, 3202, 9690, 11221,
};

} // namespace tide6
