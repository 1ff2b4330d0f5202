//===- BuiltinCallAttributes.h - Attributes and facts of built-in calls ---===//
//
// A built-in function that is called by name is declared with attributes
// that follow from its function number: most are pure, lookups read
// memory, image stores and atomics write it, and the derivative-taking and
// sub-group operations must not be moved across control flow. A call of
// some built-ins also tells the module that the shader stores to images or
// uses atomics.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class AttrBuilder;
} // namespace llvm

namespace pxc {

struct ShaderModuleFlags;

// Adds the function attributes of built-in function Number to B: nounwind,
// the memory behaviour and, where the number needs it, convergent.
void getBuiltinAttributes(uint32_t Number, llvm::AttrBuilder &B);

// Whether calls of built-in function Number must stay convergent.
bool isConvergentBuiltin(uint32_t Number);

// Records in the module's facts what a call of built-in function Number
// means for the shader (image stores, image, counter or buffer atomics).
void noteBuiltinCall(ShaderModuleFlags &Flags, uint32_t Number);

} // namespace pxc
