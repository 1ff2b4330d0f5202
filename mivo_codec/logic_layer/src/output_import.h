// The import of a caller's output surface on a codec's node. A surface that
// has no driver record of its own (DRM memory) is imported on the node of
// the codec that writes it; the import belongs to the surface from then on
// and keeps that node open, so the surface can still be read after the codec
// is gone. It ends when the surface is destroyed.
#pragma once

#include <memory>

#include "device_interaction.h"
#include "vpu_resource.h"

// Imports resource's dma-buf on node and attaches the import as the
// resource's driver record (codec_buffer). False when the node
// refuses the import; the resource is then unchanged.
bool AttachOutputImport(_VPUResource *resource, const std::shared_ptr<VpuDeviceInteraction> &node);

// Ends the import attached to resource, if any, and clears its driver
// record. True when the resource had one.
bool ReleaseOutputImport(_VPUResource *resource);
