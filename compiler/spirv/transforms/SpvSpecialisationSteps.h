//===- SpvSpecialisationSteps.h - Spec constants to plain constants -------===//
//
// The two steps that leave no specialisation constant for translation:
// specialiseConsts writes the client's values into the scalar spec
// constants, finaliseConsts folds every OpSpecConstantOp into new plain
// constants.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

class SpvModule;

// Gives every scalar spec constant the value of its SpecId in the compile
// context's current specialisation information (its default without one)
// and makes it a plain constant. True when the module had one.
bool specialiseConsts(SpvModule &Module);

// Replaces every OpSpecConstantOp by plain constants folded with LLVM's
// constant folder. An operation that cannot be folded fails the compile
// (reported). True when the module had an operation.
bool finaliseConsts(SpvModule &Module);

} // namespace pxc
