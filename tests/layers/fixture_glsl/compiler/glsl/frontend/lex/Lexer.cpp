// A scratch include from lex up into sema.
#include "glsl/frontend/support/Arena.h"
#include "glsl/frontend/sema/Checks.h"
