//===- BuiltInVariablesTest.cpp -------------------------------------------===//
#include "glsl/frontend/BuiltInDeclarations.h"

#include <gtest/gtest.h>
