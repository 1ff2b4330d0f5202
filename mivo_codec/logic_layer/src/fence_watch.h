// What the library knows of the fences on a resource's memory, so that a
// copy need not ask the kernel about memory it has already seen idle.
//
// A fence once signalled stays signalled: memory seen idle stays idle until
// new work is queued on it. The library's own work (its asynchronous
// commands and the fences it creates) is counted process-wide; a resource
// remembers the count at which its last wait found the memory idle, and a
// copy waits again only once the count has moved. Only memory no one else
// can queue work on is watched so: the VPU driver's memory, which the
// library never hands out. DRM memory lives on the caller's graphics device
// and is asked about on every copy.
//
// The record lives in the resource's second reserved word (the first holds
// an output import): 0 when nothing is known, else one more than the count
// at the last wait.
#pragma once

#include <cstdint>

#include "vpu_resource.h"

// Counts one request that may have left a fence pending on some dma-buf.
// Called once the request has been sent, so that a wait reading the count
// before it cannot record idleness the request has ended.
void NoteFenceSubmission();

// The wait before a copy of resource's memory through dma_fd: none when the
// library has queued nothing since that memory was last seen idle, else
// Sync (chip_device.h) with its result and errno; a successful wait is
// remembered.
int32_t WaitBeforeCopy(_VPUResource &resource, int32_t dma_fd, uint32_t timeout_ms);

// Forgets what is known (a copy failed); the next copy waits.
void ForgetFences(_VPUResource &resource);
