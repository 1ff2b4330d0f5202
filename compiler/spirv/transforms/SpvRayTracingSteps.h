//===- SpvRayTracingSteps.h - Ray-tracing steps -----------------*- C++ -*-===//
//
// The target has no pointers to acceleration structures or ray queries and
// no payload memory shared between shaders. These steps give shader
// records and acceleration-structure descriptors fixed forms, move ray
// queries into one private array, number traces and callable calls, turn
// the ends of any-hit and intersection shaders into intrinsic calls and
// pass payloads through user-data words. Each step answers whether it
// changed the module.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

#include <cstdint>
#include <set>
#include <vector>

namespace pxc {

class SpvBlock;
class SpvFunction;
class SpvInstruction;
class SpvModule;
class SpvType;
class SpvVariable;

// Opcodes, models and storage classes the ray-tracing steps share.
namespace SpvRay {
enum : uint32_t {
  OpTraceRay = 4445,
  OpExecuteCallable = 4446,
  OpConvertUToAccelerationStructure = 4447,
  OpIgnoreIntersection = 4448,
  OpTerminateRay = 4449,
  OpReportIntersection = 5334,
  OpIgnoreIntersectionNV = 5335,
  OpTerminateRayNV = 5336,
  ModelRayGeneration = 5313,
  ModelIntersection = 5314,
  ModelAnyHit = 5315,
  ModelClosestHit = 5316,
  ModelMiss = 5317,
  ModelCallable = 5318,
  StorageCallableData = 5328,
  StorageIncomingCallableData = 5329,
  StorageRayPayload = 5338,
  StorageHitAttribute = 5339,
  StorageIncomingRayPayload = 5342,
  StorageShaderRecordBuffer = 5343,
  ControlInline = 1,
  ControlDontInline = 2,
  ControlPure = 4,
  ControlConst = 8,
};
} // namespace SpvRay

// Block terminators as the ray-tracing steps count them: the usual ones,
// OpTerminateInvocation, and the KHR ignore and terminate instructions (the
// NV forms are no terminators).
bool isSpvRayBlockTerminator(uint32_t Opcode);
// Ray queries in Type once arrays are stripped: the product of the array
// lengths, 1 for a single ray query, 0 when Type holds none.
uint32_t countSpvRayQueries(const SpvType *Type);

// The return type of Function's function type; null when it has none.
SpvObject *getSpvReturnType(const SpvFunction &Function);
// A new instruction of Opcode without result or operands before Anchor.
SpvInstruction *insertSpvBareInstructionBefore(SpvInstruction *Anchor, uint32_t Opcode);

// Step 4: the first shader-record buffer takes the names the later stages
// find it by.
bool renameShaderRecord(SpvModule &Module);
// Step 7: in an any-hit shader compiled alone, terminate and ignore become
// intrinsic calls and the normal end accepts the hit.
bool standaloneAnyHitTransform(SpvModule &Module);
// Step 48: acceleration-structure variables and parameters become a
// three-word descriptor, their loads an address from an intrinsic.
bool rewriteAccelerationStructureVars(SpvModule &Module);
// Step 49: function-local ray queries move to the Private class.
bool makeAllRayQueriesPrivate(SpvModule &Module);
// Step 50: ray queries passed to functions share one Private array, and
// the functions take an index into it.
bool mergeAmbiguousRayQueries(SpvModule &Module);
// Step 51: traces, callable calls and ray-query variables get a ray number
// (a Location decoration).
bool numberRays(SpvModule &Module);
// Step 52: payloads and callable data travel through user-data words.
bool rewritePayloads(SpvModule &Module);

// Stores true into Flag before every ignore instruction and makes every
// caller of a function that can ignore return at once when Flag is set.
// An empty Filter admits every function; otherwise only those in it.
void propagateIgnoreIntersection(SpvModule &Module, const std::set<SpvObject *> &Filter,
                                 SpvVariable *Flag);
// Ends the block of every ignore instruction (an intrinsic call in an
// any-hit shader, a return elsewhere) and lists the ignore instructions in
// ToErase for the caller to erase.
void lowerIgnoreIntersections(SpvModule &Module, std::vector<SpvInstruction *> &ToErase);
// Turns an intersection shader, merged with its any-hit shader or alone,
// into the one program the target runs; the driver calls it before the
// steps.
void lowerIntersectionWithAnyHit(SpvModule &Module);

} // namespace pxc
