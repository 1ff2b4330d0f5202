// What the library knows of the fences on a resource's memory, so that a
// copy need not ask the kernel about memory it has already seen idle.
//
// A fence once signalled stays signalled: memory seen idle stays idle until
// new work is queued on it. The library's own work (its asynchronous
// commands and the fences it creates) is counted process-wide; a resource
// remembers the count at which its last wait found the memory idle, and a
// copy waits again only once the count has moved. Memory that others may
// queue work on, adopted from outside or handed out as a dma-buf, is asked
// about on every copy. Work queued on memory made here by other roads (GPU
// work on a new DRM object through its handle, or its own descriptor passed
// on) is not seen by a copy; Lock still waits every time.
//
// The record lives in the resource's second reserved word (the first holds
// an output import): 0 when nothing is known, kFencesShared for memory that
// is always asked about, else one more than the count at the last wait.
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

// Forgets what is known (the memory's mapping went, or a copy failed); the
// next copy waits. Memory marked shared stays so.
void ForgetFences(_VPUResource &resource);

// Every later copy of resource waits: others may queue work on its memory.
void MarkFencesShared(_VPUResource &resource);
