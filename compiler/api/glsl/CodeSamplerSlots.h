//===- CodeSamplerSlots.h - The sampler slots the code reads -*- C++ -*-===//
//
// The writer numbers the sampler and image globals the code uses in module
// order, slot k's descriptor in words 2k and 2k + 1 of the sampler bank,
// an array a slot per element; the samplers and images of structures all
// lie in one container global, each structure variable's part after the
// other's, in declaration order. A sampler the code does not use has no
// slot. The writer reports each global's words among the kernel's
// resources, and the driver binds every texture at the slot its interface
// entry names, so the entries take their slots from there. The container
// is laid whole; which of its slots the code reads shows in the
// descriptor words its instructions read.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>

struct ComputeKernel;

namespace pxc {

struct ProgramResourcePart;
struct TranslatedSymbol;

struct CodeSamplerSlots {
  // The first slot of each sampler or image variable, by translated record.
  std::map<const TranslatedSymbol *, uint32_t> first;
  // The first slot of the structures' container, when the code uses it.
  std::optional<uint32_t> containerFirst;
  // The slots whose descriptor words the code reads; any slot may be read
  // when it reads the sampler bank through an index.
  std::set<uint32_t> readSlots;
  bool indexedRead = false;

  // Whether the code may read a descriptor of slots First to First + Count - 1.
  bool readsAny(uint32_t First, uint32_t Count) const;
};

CodeSamplerSlots SamplerSlotsOfKernel(const ProgramResourcePart &Part, const ComputeKernel &Kernel);

} // namespace pxc
