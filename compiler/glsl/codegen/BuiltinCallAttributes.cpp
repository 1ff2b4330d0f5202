//===- BuiltinCallAttributes.cpp - Attributes and facts of built-in calls -===//

#include "glsl/codegen/BuiltinCallAttributes.h"
#include "glsl/codegen/GLSLModuleRecords.h"

#include "glsl/BuiltInNumbers.h"

#include "llvm/IR/Attributes.h"

using namespace llvm;

namespace pxc {

namespace {

// Lookups, queries and reads of inputs at another place: they read memory.
const BuiltinNumberRange ReadingBuiltins[] = {{48, 57},   {77, 77},   {79, 88},   {109, 113},
                                              {133, 133}, {156, 158}, {169, 171}, {229, 231}};
// Built-ins that write memory (or emit vertices): no memory attribute.
const BuiltinNumberRange WritingBuiltins[] = {{70, 70},   {103, 104}, {115, 115}, {117, 132},
                                              {134, 141}, {159, 160}, {167, 168}};
// The sparse lookups touch only what their arguments point to.
const BuiltinNumberRange ArgumentMemoryBuiltins[] = {{232, 233}};
// Derivatives, implicit-lod lookups and interpolation depend on the
// neighbouring invocations.
const BuiltinNumberRange ConvergentBuiltins[] = {{48, 49},   {56, 60},   {77, 77},
                                                 {79, 79},   {81, 83},   {109, 109},
                                                 {113, 113}, {156, 158}, {232, 233}};

struct FactRow {
  BuiltinNumberRange numbers;
  uint32_t bits;
};

const FactRow CallFacts[] = {
    {{115, 115}, 0x882},  // imageStore
    {{117, 124}, 0x1884}, // image atomics
    {{131, 133}, 0x1090}, // atomic counters
    {{134, 141}, 0x1000}, // buffer and shared atomics
};

} // namespace

bool isConvergentBuiltin(uint32_t Number) { return inNumberRanges(ConvergentBuiltins, Number); }

void getBuiltinAttributes(uint32_t Number, AttrBuilder &B) {
  B.addAttribute(Attribute::NoUnwind);
  if (Number == 24 || Number == 78) {
    B.addAttribute(Attribute::AlwaysInline);
    B.addAttribute(Attribute::ReadNone);
  } else if (inNumberRanges(ReadingBuiltins, Number)) {
    B.addAttribute(Attribute::ReadOnly);
  } else if (inNumberRanges(ArgumentMemoryBuiltins, Number)) {
    B.addAttribute(Attribute::ArgMemOnly);
  } else if (!inNumberRanges(WritingBuiltins, Number)) {
    B.addAttribute(Attribute::ReadNone);
  }
  if (isConvergentBuiltin(Number))
    B.addAttribute(Attribute::Convergent);
}

void noteBuiltinCall(ShaderModuleFlags &Flags, uint32_t Number) {
  for (const FactRow &Row : CallFacts)
    if (Number >= Row.numbers.first && Number <= Row.numbers.last)
      Flags.factFlags |= Row.bits;
}

} // namespace pxc
