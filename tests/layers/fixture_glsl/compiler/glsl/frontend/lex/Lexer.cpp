// A scratch include from lex up into sema.
#include "glsl/frontend/sema/Checks.h"
#include "glsl/frontend/support/Arena.h"
