//===- CodeSamplerSlots.h - The sampler slots the code reads -*- C++ -*-===//
//
// The writer numbers the sampler and image globals the code uses in module
// order, slot k's descriptor in words 2k and 2k + 1 of the sampler bank,
// an array a slot per element; the samplers and images of structures all
// lie in one container global, each structure variable's part after the
// other's, in declaration order. A sampler the code does not use has no
// slot. The writer reports each global's words among the kernel's
// resources, and the driver binds every texture at the slot its interface
// entry names, so the entries take their slots from there.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <map>
#include <optional>

struct ComputeKernel;

namespace pxc {

struct ProgramResourcePart;
struct TranslatedSymbol;

struct CodeSamplerSlots {
  // The first slot of each sampler or image variable, by translated record.
  std::map<const TranslatedSymbol *, uint32_t> first;
  // The first slot of the structures' container, when the code uses it.
  std::optional<uint32_t> containerFirst;
};

CodeSamplerSlots SamplerSlotsOfKernel(const ProgramResourcePart &Part, const ComputeKernel &Kernel);

} // namespace pxc
