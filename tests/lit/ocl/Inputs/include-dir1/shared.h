/* Defines SHARED_VALUE as 11, then pulls in nested.h after it. */
#define SHARED_VALUE 11
#include "nested.h"
