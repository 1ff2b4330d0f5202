#pragma once
#include "glsl/frontend/parse/Tree.h"
