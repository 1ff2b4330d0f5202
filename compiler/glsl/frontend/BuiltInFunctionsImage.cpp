//===- BuiltInFunctionsImage.cpp - Image, sparse and clamp functions ------===//
#include "glsl/frontend/BuiltInDeclarations.h"

namespace pxc {

void DeclareImageFunctions(BuiltInRun &) {}

void DeclareSparseFunctions(BuiltInRun &) {}

void DeclareClampFunctions(BuiltInRun &) {}

} // namespace pxc
