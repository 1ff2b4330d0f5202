//===- BuiltInVariables.cpp - Variables, blocks and constants -------------===//
#include "glsl/frontend/BuiltInDeclarations.h"

namespace pxc {

void DeclareStageBuiltIns(BuiltInRun &) {}

void DeclareMaxConstants(BuiltInRun &) {}

void DeclareFixedFunctionUniforms(BuiltInRun &) {}

bool DeclareSubgroupVariables(BuiltInRun &) { return true; }

} // namespace pxc
