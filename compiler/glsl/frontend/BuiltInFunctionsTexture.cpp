//===- BuiltInFunctionsTexture.cpp - Texture lookups, gathers and queries -===//
#include "glsl/frontend/BuiltInDeclarations.h"

namespace pxc {

void DeclareTextureFunctions(BuiltInRun &) {}

} // namespace pxc
