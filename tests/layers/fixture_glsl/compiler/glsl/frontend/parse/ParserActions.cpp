// The actions are the seam where the parser calls the checks.
#include "glsl/frontend/parse/Tree.h"
#include "glsl/frontend/sema/Checks.h"
