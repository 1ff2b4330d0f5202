//===- CodeSamplerSlots.cpp - The sampler slots the code reads ------------===//
#include "api/glsl/CodeSamplerSlots.h"

#include "api/glsl/OutputSlotRegisters.h"

#include "glsl/codegen/SamplerImagePairs.h"
#include "target/Utils/NameUtils.h"

#include "compute_program.h"
#include "kld_polyvex.h"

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
  // The words come keyed by decoded name, so the container is looked up under its own decoded
  // name.
  std::map<std::string, WrittenWords> ByKey =
      WordsOfKernelResources(Kernel, kSamplerDescriptorKind, kSamplerDescriptorBank);
  auto Container = ByKey.find(decodeLengthPrefixedName(SamplerContainerName).str());
  if (Container != ByKey.end()) {
    // Word numbers become slot numbers by halving: a container starting at word 6 begins at slot
    // 3.
    Slots.containerFirst = Container->second.first / kWordsPerSamplerSlot;
    // Erased before WordsOfRecords runs, so that only the remaining keys are matched to translated
    // records.
    ByKey.erase(Container);
  }
  for (const auto &[Record, Words] : WordsOfRecords(Part, ByKey))
    Slots.first[Record] = Words.first / kWordsPerSamplerSlot;
  for (const PolyvexInst *I = Kernel.insts; I; I = I->next)
    for (const PolyvexOperand &Source : I->src) {
      if (Source.regKind != kSamplerDescriptorKind || Source.bank != kSamplerDescriptorBank)
        continue;
      // An index leaves the register open until run time, so no slot is recorded; the flag makes
      // readsAny answer true for every range instead.
      if (Source.indexKind) {
        Slots.indexedRead = true;
        continue;
      }
      for (uint32_t Lane = 0; Lane < 4; ++Lane) {
        // Each lane's selector takes three bits of the swizzle, of which the low two pick one of
        // the register's four words. Register 1 with selector 2 is word 6, hence slot 3. All four
        // lanes count, whatever the instruction does with them.
        const uint32_t Word = 4 * Source.regNumber + ((Source.swizzle >> (3 * Lane)) & 3);
        Slots.readSlots.insert(Word / kWordsPerSamplerSlot);
      }
    }
  return Slots;
}

bool CodeSamplerSlots::readsAny(uint32_t First, uint32_t Count) const {
  if (indexedRead)
    return true;
  auto Read = readSlots.lower_bound(First);
  // The set is ordered, so the lowest read slot at or above First decides. With slots 1 and 5
  // read, First 2 and Count 3 find 5, which is not below 5: false. The sum is made in 64 bits so
  // that it can't wrap.
  return Read != readSlots.end() && uint64_t(*Read) < uint64_t(First) + Count;
}

} // namespace pxc
