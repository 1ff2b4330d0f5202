// Video memory backed by the GPU's DRM driver. The resource records and the
// manager interface they share with the other backings are public
// (vpu_resource.h); the DRM manager itself joins this unit later.
#pragma once

#include "vpu_resource.h"
