// GoogleTest and the standard headers, precompiled once for the tests of the
// GLSL front end, which see no LLVM.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
