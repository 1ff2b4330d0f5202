// A stand-in for the Vulkan driver's side of a compile: a readable
// description of the pipeline (descriptor sets and their bindings, remaps,
// per-column descriptor tables and dynamic lists, attachments, options)
// written out as the request and layout bytes the compiler reads, and an
// allocation callback that keeps every block it hands out. Tests and pxc
// use it; it is not part of the compiler library.
#pragma once

#include "bil_compiler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <vector>

namespace pxc::test {

struct FakeBinding {
  uint32_t Binding = 0;
  uint32_t Type = 0;
  uint32_t Count = 1;
  uint32_t Slot[BIL_DESCRIPTOR_COLUMNS] = {};
  uint32_t RecordIndex[BIL_DESCRIPTOR_COLUMNS] = {};
  uint32_t SecondarySlot[BIL_DESCRIPTOR_COLUMNS] = {};
  bool NoDescriptors = false;
  // Conversion model per immutable sampler; -1: a sampler without one.
  // Empty: no immutable samplers.
  std::vector<int> ImmutableSamplers;
};

struct FakeRemap {
  uint32_t SourceBinding, NewSet, NewBinding;
  FakeBinding Target;
};

struct FakeSet {
  std::vector<FakeBinding> Bindings;
  // Binding numbers listed (binary search) instead of binding n = entry n.
  bool Sparse = false;
  std::vector<FakeRemap> Remaps[BIL_DESCRIPTOR_COLUMNS];
};

struct FakeDescriptor {
  uint32_t BindingId = 0, Set = 0;
  uint8_t Flag = 0;
  uint32_t BankBase = 0;
};

struct FakeColumn {
  std::vector<FakeDescriptor> Records;
  std::vector<uint32_t> DynamicList;
  uint32_t SetBase[BIL_MAX_DESCRIPTOR_SETS] = {};
};

// Specialisation values as a driver hands them over with a stream.
struct FakeSpecialization {
  // Appends Size bytes of Value (little-endian) as the value of Id.
  FakeSpecialization &add(uint32_t Id, uint64_t Value, uint64_t Size) {
    BilSpecializationMapEntry Entry{};
    Entry.constantId = Id;
    Entry.offset = static_cast<uint32_t>(Data.size());
    Entry.size = Size;
    Entries.push_back(Entry);
    for (uint64_t I = 0; I < Size; ++I)
      Data.push_back(static_cast<uint8_t>(I < 8 ? Value >> (8 * I) : 0));
    return *this;
  }
  // The record; DataSize overrides the data block's announced size.
  const BilSpecializationInfo *build(int64_t DataSize = -1) {
    std::memset(&Info, 0, sizeof(Info));
    Info.entryCount = static_cast<uint32_t>(Entries.size());
    Info.entries = Entries.empty() ? nullptr : Entries.data();
    Info.dataSize = DataSize < 0 ? Data.size() : static_cast<uint64_t>(DataSize);
    Info.data = Data.empty() ? nullptr : Data.data();
    return &Info;
  }

  std::vector<BilSpecializationMapEntry> Entries;
  std::vector<uint8_t> Data;
  BilSpecializationInfo Info;
};

// A stream record over Words, which must outlive it.
inline BILStream streamOf(const std::vector<uint32_t> &Words, const char *EntryPoint = "main",
                          uint32_t Stage = 0, const void *Specialization = nullptr) {
  BILStream Stream;
  std::memset(&Stream, 0, sizeof(Stream));
  Stream.words = Words.data();
  Stream.wordCount = Words.size();
  Stream.entryPointName = EntryPoint;
  Stream.stage = Stage;
  Stream.specializationInfo = Specialization;
  return Stream;
}

class FakeDriver {
public:
  FakeDriver() {
    std::memset(&Request, 0, sizeof(Request));
    Request.allocate = &FakeDriver::allocateBlock;
    Request.allocUserData = this;
  }
  ~FakeDriver() {
    for (void *Block : Blocks)
      std::free(Block);
  }
  FakeDriver(const FakeDriver &) = delete;
  FakeDriver &operator=(const FakeDriver &) = delete;

  // Writes the described layout; the request then points at it.
  // SetCount overrides the number of sets the layout announces.
  const BILCompileRequest &build(int SetCount = -1) {
    Layout = std::make_unique<BilDescriptorLayout>();
    std::memset(Layout.get(), 0, sizeof(BilDescriptorLayout));
    Layout->setCount = SetCount < 0 ? static_cast<uint32_t>(Sets.size()) : uint32_t(SetCount);
    for (uint32_t C = 0; C < BIL_DESCRIPTOR_COLUMNS; ++C) {
      BilDescriptorColumn &Column = Layout->columns[C];
      std::vector<BilDescriptorRecord> &Records = RecordStore.emplace_back();
      for (const FakeDescriptor &D : Columns[C].Records) {
        BilDescriptorRecord R{};
        R.bindingId = D.BindingId;
        R.set = D.Set;
        R.flag = D.Flag;
        R.bankBase = D.BankBase;
        Records.push_back(R);
      }
      Column.records = Records.empty() ? nullptr : Records.data();
      Column.dynamicList = Columns[C].DynamicList.empty() ? nullptr : Columns[C].DynamicList.data();
      Column.dynamicCount = static_cast<uint32_t>(Columns[C].DynamicList.size());
      std::memcpy(Column.setBase, Columns[C].SetBase, sizeof(Column.setBase));
    }
    for (size_t S = 0; S < Sets.size() && S < BIL_MAX_DESCRIPTOR_SETS; ++S) {
      BilSetRecord &Record = Layout->sets[S];
      BilBindingList &List = ListStore.emplace_back();
      std::memset(&List, 0, sizeof(List));
      std::vector<BilBindingEntry> &Entries = EntryStore.emplace_back();
      std::vector<uint32_t> &Numbers = NumberStore.emplace_back();
      for (const FakeBinding &B : Sets[S].Bindings) {
        Entries.push_back(entryOf(B));
        Numbers.push_back(B.Binding);
      }
      List.count = static_cast<uint32_t>(Entries.size());
      List.entries = Entries.empty() ? nullptr : Entries.data();
      List.bindingNumbers = Sets[S].Sparse ? Numbers.data() : nullptr;
      Record.bindings = &List;
      for (uint32_t C = 0; C < BIL_DESCRIPTOR_COLUMNS; ++C) {
        std::vector<BilRemapEntry> &Remaps = RemapStore.emplace_back();
        for (const FakeRemap &R : Sets[S].Remaps[C]) {
          BilBindingEntry &Target = RemapTargets.emplace_back(entryOf(R.Target));
          Remaps.push_back({R.SourceBinding, R.NewSet, R.NewBinding, 0, &Target});
        }
        Record.remaps[C].entries = Remaps.empty() ? nullptr : Remaps.data();
        Record.remaps[C].count = static_cast<uint32_t>(Remaps.size());
      }
    }
    Request.descriptorLayout = Layout.get();
    return Request;
  }

  size_t allocatedBlocks() const { return Blocks.size(); }

  // Gives the layout an entry for (Set, Binding) unless it has one, as a
  // driver's layout for a module that names it would: a binding of 64
  // descriptors, listed among every column's dynamic descriptors. The
  // set's bindings take consecutive register slots in binding order, 4 per
  // descriptor, so that each has its own. Sets beyond the layout's are left
  // out.
  void coverBinding(uint32_t Set, uint32_t Binding) {
    if (Set >= BIL_MAX_DESCRIPTOR_SETS)
      return;
    if (Sets.size() <= Set)
      Sets.resize(Set + 1);
    FakeSet &S = Sets[Set];
    S.Sparse = true;
    auto At =
        std::lower_bound(S.Bindings.begin(), S.Bindings.end(), Binding,
                         [](const FakeBinding &B, uint32_t Number) { return B.Binding < Number; });
    if (At != S.Bindings.end() && At->Binding == Binding)
      return;
    FakeBinding B;
    B.Binding = Binding;
    B.Count = 64;
    S.Bindings.insert(At, B);
    uint32_t Slot = 0;
    for (FakeBinding &Placed : S.Bindings) {
      std::fill(std::begin(Placed.Slot), std::end(Placed.Slot), Slot);
      Slot += DescriptorSlots * Placed.Count;
    }
    for (FakeColumn &Column : Columns) {
      Column.DynamicList.push_back(uint32_t(Column.Records.size()));
      Column.Records.push_back({Binding, Set, 0, 0});
    }
  }

  BILCompileRequest Request;
  std::vector<FakeSet> Sets;
  FakeColumn Columns[BIL_DESCRIPTOR_COLUMNS];

private:
  // Register slots of one buffer descriptor.
  static constexpr uint32_t DescriptorSlots = 4;

  static void *allocateBlock(void *User, size_t Size) {
    void *Block = std::calloc(1, Size ? Size : 1);
    static_cast<FakeDriver *>(User)->Blocks.push_back(Block);
    return Block;
  }

  BilBindingEntry entryOf(const FakeBinding &B) {
    BilBindingEntry E;
    std::memset(&E, 0, sizeof(E));
    E.type = B.Type;
    E.bindingId = B.Binding;
    E.noDescriptors = B.NoDescriptors;
    E.count = B.Count;
    for (uint32_t C = 0; C < BIL_DESCRIPTOR_COLUMNS; ++C)
      E.columns[C] = {B.Slot[C], B.RecordIndex[C], B.SecondarySlot[C], 0};
    if (!B.ImmutableSamplers.empty()) {
      std::vector<const BilImmutableSampler *> &Pointers = SamplerPointerStore.emplace_back();
      for (int Model : B.ImmutableSamplers) {
        BilImmutableSampler &Sampler = SamplerStore.emplace_back();
        std::memset(&Sampler, 0, sizeof(Sampler));
        if (Model >= 0) {
          BilSamplerConversion &Conversion = ConversionStore.emplace_back();
          std::memset(&Conversion, 0, sizeof(Conversion));
          Conversion.model = static_cast<uint32_t>(Model);
          Sampler.conversion = &Conversion;
        }
        Pointers.push_back(&Sampler);
      }
      E.immutableSamplers = Pointers.data();
    }
    return E;
  }

  std::unique_ptr<BilDescriptorLayout> Layout;
  // Deques keep addresses stable while the layout grows.
  std::deque<std::vector<BilDescriptorRecord>> RecordStore;
  std::deque<BilBindingList> ListStore;
  std::deque<std::vector<BilBindingEntry>> EntryStore;
  std::deque<std::vector<uint32_t>> NumberStore;
  std::deque<std::vector<BilRemapEntry>> RemapStore;
  std::deque<BilBindingEntry> RemapTargets;
  std::deque<std::vector<const BilImmutableSampler *>> SamplerPointerStore;
  std::deque<BilImmutableSampler> SamplerStore;
  std::deque<BilSamplerConversion> ConversionStore;
  std::vector<void *> Blocks;
};

} // namespace pxc::test
