// The tree makes nodes only: the checks are above it.
#include "glsl/frontend/parse/Tree.h"
#include "glsl/frontend/sema/Checks.h"
