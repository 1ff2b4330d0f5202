//===- KernelRecordRelease.cpp - Releasing parts of a kernel record -------===//
#include "pxwriter/KernelRecordRelease.h"

#include "kld_polyvex.h"

#include <cstdlib>

namespace pxc {

void releaseKernelDebugRecords(void *HeadCell) {
  if (!HeadCell)
    return;
  PolyvexDebugDie *Die = *static_cast<PolyvexDebugDie **>(HeadCell);
  while (Die) {
    PolyvexDebugAttribute *Attribute = Die->attributes;
    while (Attribute) {
      // The link is read before its node is freed, since free() ends the life of the memory that
      // holds it; NextDie below does the same for the outer list.
      PolyvexDebugAttribute *NextAttribute = Attribute->next;
      if (Attribute->form == 0)
        free(Attribute->value.string);
      free(Attribute);
      Attribute = NextAttribute;
    }
    PolyvexDebugDie *NextDie = Die->next;
    free(Die);
    Die = NextDie;
  }
  free(HeadCell);
}

void releaseInputRanges(ComputeKernel &Kernel) {
  for (const InputRangeGroup &Group : Kernel.inputRangeGroups) {
    // Groups after this one may point into the same allocation, so the loop must stop at the first
    // free().
    if (Group.ranges) {
      free(Group.ranges);
      return;
    }
  }
}

} // namespace pxc
