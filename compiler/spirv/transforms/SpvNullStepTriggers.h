//===- SpvNullStepTriggers.h - Whether an unbuilt step would apply --------===//
//
// A step of the table that is not built yet must not let a module through
// that it would have changed. Each such step has a trigger, a test of what
// the step collects or rewrites (a storage class, decoration, built-in,
// execution model, request option or opcode); the driver runs the test
// instead of the step and refuses the module when it fires.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

class SpvModule;
struct SpvTransform;

// Whether the trigger of the null step Step fires on Module. A null step
// without a trigger always fires; a built step never does.
bool nullStepApplies(const SpvTransform &Step, const SpvModule &Module);

// Whether Step (by its name, "step()") still has a trigger.
bool hasNullStepTrigger(const char *StepName);

} // namespace pxc
