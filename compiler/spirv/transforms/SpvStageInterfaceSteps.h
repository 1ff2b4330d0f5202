//===- SpvStageInterfaceSteps.h - Steps that reshape the stage interface -===//
//
// The transformation steps that rewrite a shader's inputs and outputs into
// the form the hardware links between stages: its own built-ins, one
// variable per block member, outputs split by what the next stage reads,
// default outputs, built-ins as located varyings, padded and widened
// interface types, per-vertex records, packed patch constants and the
// work-item calls of kernels. Each takes the module and answers whether it
// changed it; failures go to the compile's error channel.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

class SpvModule;

bool rewriteXfbOffsets(SpvModule &Module);
bool addExtraHWSymbols(SpvModule &Module);
bool reorderBlocksByOffset(SpvModule &Module);
bool flattenInputOutputBlocks(SpvModule &Module);
bool splitOutputs(SpvModule &Module);
bool initialisePosition(SpvModule &Module);
bool initialisePointSize(SpvModule &Module);
bool markPositionAsInvariant(SpvModule &Module);
bool initialiseXfbOutputs(SpvModule &Module);
bool padInputOutputVariables(SpvModule &Module);
bool rewriteVertexBuiltinsAsVaryings(SpvModule &Module);
bool addClipCullOutputs(SpvModule &Module);
bool rewriteSubDWordInputsOutputs(SpvModule &Module);
bool rewriteArrayedInputsAndOutputs(SpvModule &Module);
bool rewriteWorkItemBuiltins(SpvModule &Module);
bool rewritePatchConstantAccesses(SpvModule &Module);
bool initTessLevels(SpvModule &Module);

} // namespace pxc
