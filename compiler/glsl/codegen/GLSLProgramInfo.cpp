//===- GLSLProgramInfo.cpp - Release of the program information -----------===//
#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/codegen/ProgramResources.h"

#include <cstdlib>

namespace pxc {

// Frees the buffers, location ranges, resource part and resource list a record owns, and clears
// the pointers it handles so that a second release finds nothing.
void releaseGLSLProgramInfo(GLSLProgramInfo *Info) {
  if (!Info)
    return;
  std::free(Info->entries);
  Info->entries = nullptr;
  Info->entryCount = Info->entryCapacity = 0;
  std::free(Info->atomicCounterBindings);
  Info->atomicCounterBindings = nullptr;
  Info->atomicCounterBindingCount = 0;
  FreeLocationRanges(&Info->locationRanges);
  if (Info->resourcePart && Info->releaseResourcePart)
    Info->releaseResourcePart(Info->resourcePart);
  Info->resourcePart = nullptr;
  // The head moves on first, because the link lies in the resource about to be released.
  while (ProgramResource *Resource = Info->programResources) {
    Info->programResources = Resource->next;
    ReleaseProgramResource(Resource);
  }
}

} // namespace pxc
