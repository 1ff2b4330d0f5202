#include "resource_drm.h"

#include "logger/logger.h"

// Backings that cannot move data by themselves refuse: a caller must not
// read a buffer that was never filled.
int IVPUResourceManager::ReadResource(void *dst, _VPUResource *resource, int size) {
  LOGIC_LOG(kLogWarning, "function not implememt\n");
  return -1;
}

int IVPUResourceManager::WriteResource(_VPUResource *resource, void *src, int size) {
  LOGIC_LOG(kLogWarning, "function not implememt\n");
  return -1;
}

int IVPUResourceManager::CopyResource(_VPUResource *dst, _VPUResource *src, int size) {
  LOGIC_LOG(kLogWarning, "function not implememt\n");
  return -1;
}
