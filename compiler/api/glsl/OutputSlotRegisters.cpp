//===- OutputSlotRegisters.cpp - Output slots at the words the code writes -===//
#include "api/glsl/OutputSlotRegisters.h"

#include "api/glsl/ProgramResources.h"

#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "target/Utils/NameUtils.h"

#include "compute_program.h"
#include "kld_polyvex.h"

#include <algorithm>
#include <map>
#include <string>

namespace pxc {

namespace {

// Register kind of the output words (addressed one component at a time).
constexpr uint32_t kOutputWordKind = 12;

// Where the code writes one variable: its first word and how many.
struct WrittenWords {
  uint32_t first = 0;
  uint32_t count = 0;
};

uint32_t componentsOf(uint32_t Type) {
  return Type < GLSL_TYPE_SPECIFIER_COUNT ? asGLSLTypeSpecifierInfoTable[Type].components : 0;
}

class SlotPlacer {
public:
  SlotPlacer(ProgramResourcePart &Part, const ComputeKernel &Kernel) : Part(Part) {
    for (uint32_t I = 0; I < Kernel.resourceCount && Kernel.resources; ++I) {
      const ResourceInfo &R = Kernel.resources[I];
      if (R.regKind != kOutputWordKind || !R.name)
        continue;
      llvm::StringRef Name = decodeLengthPrefixedName(R.name);
      const uint32_t Words = R.componentsPerElement * std::max<uint32_t>(R.arrayLength, 1);
      Written[Name.str()] = {R.startSlot, Words};
      NextFree = std::max(NextFree, R.startSlot + Words);
    }
    NextFree = (NextFree + 3) / 4 * 4;
    if (Part.translated)
      for (const auto &[Key, Record] : Part.translated->variableRecords)
        KeyOf[Record.get()] = Key;
  }

  void run() {
    std::vector<std::pair<uint32_t, uint32_t>> Unwritten; // {slot, registers}
    for (const auto &R : Part.resources) {
      if (R->storage != GSQ_VertexOut || !(R->flags & SRF_Placed) || !R->translated)
        continue;
      const WrittenWords *W = written(*R);
      if (R->members.empty()) {
        const uint32_t Elements = R->symbol ? ElementCountOf(*R->symbol) : 1;
        const RegisterSize Size = VariableRegisterSize(R->typeSpecifier, Elements);
        if (!W || !placeLeaf(R->slot, Size.registers, W->first, W->count))
          Unwritten.push_back({R->slot, Size.registers});
        continue;
      }
      // The leaves of a structure follow one another, each as many words
      // as its components: that must add up to what the code writes.
      uint32_t LeafWords = 0;
      for (const auto &Leaf : R->members)
        LeafWords += componentsOf(Leaf->typeSpecifier) * std::max<uint32_t>(Leaf->elementCount, 1);
      uint32_t Offset = 0;
      for (const auto &Leaf : R->members) {
        const uint32_t Words =
            componentsOf(Leaf->typeSpecifier) * std::max<uint32_t>(Leaf->elementCount, 1);
        const RegisterSize Size = VariableRegisterSize(Leaf->typeSpecifier, Leaf->elementCount);
        if (!W || LeafWords != W->count ||
            !placeLeaf(Leaf->slot, Size.registers, W->first + Offset, Words))
          Unwritten.push_back({Leaf->slot, Size.registers});
        Offset += Words;
      }
    }
    for (const auto &[Slot, Registers] : Unwritten)
      for (uint32_t I = 0; I < Registers; ++I)
        if (GLSLOutputSlot *Out = slot(Slot + I)) {
          Out->firstRegister = NextFree;
          NextFree += 4;
        }
  }

private:
  const WrittenWords *written(const SymbolResource &R) const {
    auto Key = KeyOf.find(R.translated);
    if (Key == KeyOf.end())
      return nullptr;
    auto Found = Written.find(Key->second);
    return Found == Written.end() ? nullptr : &Found->second;
  }

  GLSLOutputSlot *slot(uint32_t Key) {
    auto Found = Part.outputSlots.find(Key);
    return Found == Part.outputSlots.end() ? nullptr : &Found->second;
  }

  // Register I of a variable of Registers registers at Words words from
  // First: the words are shared evenly. False when they cannot be.
  bool placeLeaf(uint32_t FirstSlot, uint32_t Registers, uint32_t First, uint32_t Words) {
    if (!Registers || Words % Registers)
      return false;
    const uint32_t PerRegister = Words / Registers;
    for (uint32_t I = 0; I < Registers; ++I)
      if (GLSLOutputSlot *Out = slot(FirstSlot + I))
        Out->firstRegister = First + I * PerRegister;
    return true;
  }

  ProgramResourcePart &Part;
  std::map<std::string, WrittenWords> Written;
  std::map<const TranslatedSymbol *, std::string> KeyOf;
  uint32_t NextFree = 4;
};

} // namespace

void PlaceOutputSlotsAtWrittenWords(ProgramResourcePart &Part, const ComputeKernel &Kernel) {
  SlotPlacer(Part, Kernel).run();
}

} // namespace pxc
