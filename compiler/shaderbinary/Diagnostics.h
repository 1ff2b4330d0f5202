//===- Diagnostics.h - Messages of the shader-binary functions --*- C++ -*-===//
//
// The shader-binary functions report through the driver's user-mode services
// at level 2 with an empty file name; the driver decides what to show.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "srv_um.h"

#define QZMBS_REPORT(...) KLDSRVDebugPrintf(2, "", __LINE__, __VA_ARGS__)
