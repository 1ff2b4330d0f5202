//===- BuiltInFunctionsGeneral.cpp - Constructors and the general function families -===//
#include "glsl/frontend/BuiltInDeclarations.h"

namespace pxc {

void DeclareConstructors(BuiltInRun &) {}

void DeclareGeneralFunctions(BuiltInRun &) {}

void DeclareStageFunctions(BuiltInRun &) {}

void DeclareInterpolationFunctions(BuiltInRun &) {}

void DeclareBarriersAndAtomics(BuiltInRun &) {}

void DeclareSubgroupFunctions(BuiltInRun &) {}

void DeclareLengthMethods(BuiltInRun &) {}

} // namespace pxc
