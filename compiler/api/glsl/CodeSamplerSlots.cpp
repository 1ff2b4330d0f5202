//===- CodeSamplerSlots.cpp - The sampler slots the code reads ------------===//
#include "api/glsl/CodeSamplerSlots.h"

#include "api/glsl/OutputSlotRegisters.h"

#include "glsl/codegen/SamplerImagePairs.h"
#include "target/Utils/NameUtils.h"

#include <map>
#include <string>

namespace pxc {

namespace {

// Where the writer reports the sampler descriptors: register kind and bank.
constexpr uint32_t kSamplerDescriptorKind = 2;
constexpr uint32_t kSamplerDescriptorBank = 1;
constexpr uint32_t kWordsPerSamplerSlot = 2;

} // namespace

CodeSamplerSlots SamplerSlotsOfKernel(const ProgramResourcePart &Part,
                                      const ComputeKernel &Kernel) {
  CodeSamplerSlots Slots;
  std::map<std::string, WrittenWords> ByKey =
      WordsOfKernelResources(Kernel, kSamplerDescriptorKind, kSamplerDescriptorBank);
  auto Container = ByKey.find(decodeLengthPrefixedName(SamplerContainerName).str());
  if (Container != ByKey.end()) {
    Slots.containerFirst = Container->second.first / kWordsPerSamplerSlot;
    ByKey.erase(Container);
  }
  for (const auto &[Record, Words] : WordsOfRecords(Part, ByKey))
    Slots.first[Record] = Words.first / kWordsPerSamplerSlot;
  return Slots;
}

} // namespace pxc
