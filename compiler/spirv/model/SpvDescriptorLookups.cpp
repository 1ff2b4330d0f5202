// The descriptor-layout queries of the compile context: binding lookups by
// (set, binding), through the remap entries of the current stage column
// where the set is not one of the layout's own.
#include "spirv/model/SpvCompileContext.h"

#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvObject.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// Models 0 to 4 are accepted. getSamplerConversionKind returns them as 1 to 5, which leaves 0 free
// to mean no conversion.
constexpr uint32_t ConversionModelCount = 5;

} // namespace

// Finds the entry of a binding in either of two list forms. Without bindingNumbers, the binding
// number is itself the index. With it, bindingNumbers runs parallel to entries and must ascend,
// because it is searched by halving. A miss gives null and reports nothing.
const BilBindingEntry *lookupIdRecord(const BilBindingList &List, uint32_t Binding) {
  if (!List.entries)
    return nullptr;
  if (!List.bindingNumbers)
    return Binding < List.count ? &List.entries[Binding] : nullptr;
  uint32_t Low = 0, High = List.count; // search [Low, High)
  while (Low < High) {
    // For numbers {0, 3, 7} and Binding 7, Middle is first 1; 3 is too small, so Low becomes 2 and
    // entries[2] is returned. Adding half the distance to Low avoids the overflow that Low + High
    // could reach.
    uint32_t Middle = Low + (High - Low) / 2;
    uint32_t Number = List.bindingNumbers[Middle];
    if (Number == Binding)
      return &List.entries[Middle];
    if (Number < Binding)
      Low = Middle + 1;
    else
      High = Middle;
  }
  return nullptr;
}

const BilDescriptorLayout *SpvCompileContext::getLayout() const {
  return Request ? Request->descriptorLayout : nullptr;
}

// Maps the execution model to the column that selects a set's remaps, an entry's slots and the
// layout's records, so these must all be read with the same index. Models without a case share
// column 0. For geometry, a stageMask of 0xD gives 0xD & 0x6 = 4 and column 1, while 0x9 gives 0
// and column 0.
uint32_t SpvCompileContext::getStageIndex() const {
  switch (getExecutionModel()) {
  case 2: // tessellation evaluation
    return 1;
  case 3: // geometry: after tessellation when the pipeline has it
    return (request().stageMask & 0x6) ? 1 : 0;
  case 4: // fragment
    return 2;
  case 5: // compute
    return 3;
  default:
    return 0;
  }
}

// Reports its own failure, a missing layout included, so a caller that gets null returns without a
// second message.
const BilSetRecord *SpvCompileContext::findSet(uint32_t Set) const {
  const BilDescriptorLayout *Layout = getLayout();
  if (!Layout || Set >= Layout->setCount || Set >= BIL_MAX_DESCRIPTOR_SETS) {
    fail("descriptor set " + Twine(Set) + " is not in the pipeline layout");
    return nullptr;
  }
  return &Layout->sets[Set];
}

const BilBindingEntry *SpvCompileContext::lookupDirect(uint32_t Set, uint32_t Binding) const {
  const BilSetRecord *Record = findSet(Set);
  if (!Record)
    return nullptr;
  // A set without a binding list ends in the same report as a binding the list does not hold.
  const BilBindingEntry *Entry =
      Record->bindings ? lookupIdRecord(*Record->bindings, Binding) : nullptr;
  if (!Entry)
    fail("binding " + Twine(Binding) + " of descriptor set " + Twine(Set) +
         " is not in the pipeline layout");
  return Entry;
}

// Silent lookup in two steps. A set of the layout is searched directly, and a binding missing
// there is not sought among the remaps. Any other set number is resolved backwards, by finding the
// remap entry whose new set and binding match. SetOut then receives the layout's own set that
// holds the entry, not the number asked for.
const BilBindingEntry *SpvCompileContext::lookupDescriptor(uint32_t Set, uint32_t Binding,
                                                           const BilSetRecord **SetOut) const {
  const BilDescriptorLayout *Layout = getLayout();
  if (!Layout)
    return nullptr;
  uint32_t Sets = std::min<uint32_t>(Layout->setCount, BIL_MAX_DESCRIPTOR_SETS);
  if (Set < Sets) {
    // Written before the binding is looked up, so for a set of the layout SetOut is filled even
    // when the result is null.
    if (SetOut)
      *SetOut = &Layout->sets[Set];
    const BilBindingList *List = Layout->sets[Set].bindings;
    return List ? lookupIdRecord(*List, Binding) : nullptr;
  }
  uint32_t Column = getStageIndex();
  for (uint32_t S = 0; S < Sets; ++S) {
    const BilRemapList &Remaps = Layout->sets[S].remaps[Column];
    for (uint32_t I = 0; Remaps.entries && I < Remaps.count; ++I) {
      const BilRemapEntry &Entry = Remaps.entries[I];
      if (Entry.newSet != Set || Entry.newBinding != Binding || !Entry.binding)
        continue;
      if (SetOut)
        *SetOut = &Layout->sets[S];
      return Entry.binding;
    }
  }
  return nullptr;
}

const BilBindingEntry *SpvCompileContext::findDescriptor(uint32_t Set, uint32_t Binding,
                                                         const BilSetRecord **SetOut) const {
  if (const BilBindingEntry *Entry = lookupDescriptor(Set, Binding, SetOut))
    return Entry;
  fail("binding " + Twine(Binding) + " of descriptor set " + Twine(Set) +
       " is not in the pipeline layout");
  return nullptr;
}

// Returns 0 when the object lacks either decoration, the binding has no immutable samplers or the
// sampler has no conversion, and otherwise the model plus one: model 2 gives 3. Failed lookups and
// values out of range also give 0, but are reported.
uint32_t SpvCompileContext::getSamplerConversionKind(const SpvObject &Object,
                                                     uint32_t Element) const {
  const uint32_t *Set = Object.findDecorationLiteral(SpvDecoration::DescriptorSet);
  const uint32_t *Binding = Object.findDecorationLiteral(SpvDecoration::Binding);
  if (!Set || !Binding)
    return 0;
  const BilBindingEntry *Entry = findDescriptor(*Set, *Binding);
  if (!Entry || !Entry->immutableSamplers)
    return 0;
  if (Element >= Entry->count) {
    fail("immutable sampler " + Twine(Element) + " is beyond the binding's " + Twine(Entry->count));
    return 0;
  }
  const BilImmutableSampler *Sampler = Entry->immutableSamplers[Element];
  if (!Sampler || !Sampler->conversion)
    return 0;
  uint32_t Model = Sampler->conversion->model;
  if (Model >= ConversionModelCount) {
    fail("sampler conversion model " + Twine(Model) + " is not one of 0-4");
    return 0;
  }
  return Model + 1;
}

// The set number just past the layout's last set has no entries: its bindings count 4 apiece, so
// binding 3 gives 12. Other sets go through lookupDirect, which does not follow remaps.
uint32_t SpvCompileContext::getDescriptorOffset(uint32_t Set, uint32_t Binding) const {
  const BilDescriptorLayout *Layout = getLayout();
  if (Layout && Set == Layout->setCount)
    return Binding * 4;
  const BilBindingEntry *Entry = lookupDirect(Set, Binding);
  return Entry ? Entry->columns[getStageIndex()].slot : 0;
}

uint32_t SpvCompileContext::getDescriptorIndex(uint32_t Set, uint32_t Binding) const {
  const BilBindingEntry *Entry = findDescriptor(Set, Binding);
  if (!Entry)
    return 0;
  const BilDescriptorColumn &Column = getLayout()->columns[getStageIndex()];
  // The result is the position in dynamicList, not the record number stored there. With
  // dynamicList {4, 9} and the match in records[9], it is 1. Since 0 is a valid position, only the
  // report tells a miss from the first one.
  for (uint32_t I = 0; Column.dynamicList && Column.records && I < Column.dynamicCount; ++I) {
    const BilDescriptorRecord &Record = Column.records[Column.dynamicList[I]];
    if (Record.bindingId == Entry->bindingId && Record.set == Set)
      return I;
  }
  fail("binding " + Twine(Binding) + " of descriptor set " + Twine(Set) +
       " is not in the dynamic descriptor list");
  return 0;
}

uint32_t SpvCompileContext::getDescriptorSlot(uint32_t Set, uint32_t Binding) const {
  const BilBindingEntry *Entry = findDescriptor(Set, Binding);
  return Entry ? Entry->columns[getStageIndex()].slot : 0;
}

// A storage image's result is one past its column slot; other types use the slot itself.
uint32_t SpvCompileContext::getSamplerSlot(uint32_t Set, uint32_t Binding) const {
  const BilBindingEntry *Entry = findDescriptor(Set, Binding);
  if (!Entry)
    return 0;
  return Entry->columns[getStageIndex()].slot +
         (Entry->type == BIL_DESCRIPTOR_STORAGE_IMAGE ? 1 : 0);
}

uint32_t SpvCompileContext::getBindingCount(uint32_t Set, uint32_t Binding) const {
  const BilBindingEntry *Entry = lookupDirect(Set, Binding);
  return Entry && !Entry->noDescriptors ? Entry->count : 0;
}

uint32_t SpvCompileContext::getZSliceOffset(uint32_t Set, uint32_t Binding) const {
  const BilBindingEntry *Entry = findDescriptor(Set, Binding);
  return Entry ? Entry->columns[getStageIndex()].secondarySlot : 0;
}

uint32_t SpvCompileContext::getDescriptorTableValue(uint32_t Set, uint32_t Binding) const {
  const BilBindingEntry *Entry = lookupDirect(Set, Binding);
  if (!Entry || Entry->type == BIL_DESCRIPTOR_DYNAMIC_UNIFORM_BUFFER)
    return 0;
  uint32_t Column = getStageIndex();
  const BilDescriptorColumn &Records = getLayout()->columns[Column];
  if (!Records.records)
    return 0;
  // A recordIndex counts from the start of its set's records. With setBase[Set] of 10 and a
  // recordIndex of 2, records[12] is read. Set is within the layout here because lookupDirect
  // found an entry.
  return Records.records[Records.setBase[Set] + Entry->columns[Column].recordIndex].flag;
}

bool SpvCompileContext::isZSliceView(uint32_t Set, uint32_t Binding) const {
  const BilBindingEntry *Entry = lookupDirect(Set, Binding);
  return Entry && Entry->type == BIL_DESCRIPTOR_COMBINED_IMAGE_SAMPLER;
}

bool SpvCompileContext::isDynamicBinding(uint32_t Set, uint32_t Binding) const {
  const BilBindingEntry *Entry = lookupDirect(Set, Binding);
  return Entry && Entry->type == BIL_DESCRIPTOR_DYNAMIC_UNIFORM_BUFFER;
}

// Packs the set into the low 32 bits and the binding into the high 32, so set 1, binding 2 is
// 0x200000001. This is the forward direction of the search in lookupDescriptor. A set outside the
// layout or a binding without a remap comes back unchanged, with no report.
uint64_t SpvCompileContext::remapBinding(uint32_t Set, uint32_t Binding) const {
  uint64_t Unchanged = Set | (uint64_t(Binding) << 32);
  const BilDescriptorLayout *Layout = getLayout();
  if (!Layout || Set >= Layout->setCount || Set >= BIL_MAX_DESCRIPTOR_SETS)
    return Unchanged;
  const BilRemapList &Remaps = Layout->sets[Set].remaps[getStageIndex()];
  for (uint32_t I = 0; Remaps.entries && I < Remaps.count; ++I) {
    const BilRemapEntry &Entry = Remaps.entries[I];
    if (Entry.sourceBinding == Binding)
      return Entry.newSet | (uint64_t(Entry.newBinding) << 32);
    // The early exit relies on the entries being in ascending order of sourceBinding.
    if (Entry.sourceBinding > Binding)
      break;
  }
  return Unchanged;
}

// Gives the flag of the object's descriptor record, not its binding number. An object without both
// decorations, or without a module that has a compile context, gives 0.
uint32_t SpvObject::queryResourceBinding() const {
  const uint32_t *Set = findDecorationLiteral(SpvDecoration::DescriptorSet);
  const uint32_t *Binding = findDecorationLiteral(SpvDecoration::Binding);
  const SpvCompileContext *Context = getModule() ? getModule()->getCompileContext() : nullptr;
  if (!Set || !Binding || !Context)
    return 0;
  return Context->getDescriptorTableValue(*Set, *Binding);
}

} // namespace pxc
