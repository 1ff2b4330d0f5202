#include "beside.h"
#include "shared.h"
#include <angled.h>
kernel void k(global int *p) {
  p[0] = BESIDE_VALUE + SHARED_VALUE + NESTED_VALUE + ANGLED_VALUE;
}
