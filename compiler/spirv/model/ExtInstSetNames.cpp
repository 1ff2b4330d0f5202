#include "spirv/model/ExtInstSetNames.h"

using namespace llvm;

namespace pxc {
namespace {

// Constant data: nothing to build at load or to free at unload.
constexpr StringLiteral Names[] = {"Unknown", "GLSL.std.450", "OpenCL.std"};

} // namespace

ArrayRef<StringLiteral> getExtInstSetNames() { return Names; }

ExtInstSetKind classifyExtInstSet(StringRef Name) {
  if (Name == Names[static_cast<unsigned>(ExtInstSetKind::GLSLStd450)])
    return ExtInstSetKind::GLSLStd450;
  if (Name == Names[static_cast<unsigned>(ExtInstSetKind::OpenCLStd)])
    return ExtInstSetKind::OpenCLStd;
  return ExtInstSetKind::Unknown;
}

} // namespace pxc
