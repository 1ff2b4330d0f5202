//===- OutputSlotRegisters.cpp - Output slots at the words the code writes -===//
#include "api/glsl/OutputSlotRegisters.h"

#include "api/glsl/ProgramResources.h"

#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Utils/NameUtils.h"

#include "compute_program.h"
#include "kld_polyvex.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace pxc {

namespace {

// The words the code gives one element of a structure's leaf: a double
// component takes two.
uint32_t wordsOf(uint32_t Type) {
  if (Type >= GLSL_TYPE_SPECIFIER_COUNT)
    return 0;
  const GLSLTypeSpecifierInfo &Row = asGLSLTypeSpecifierInfoTable[Type];
  return Row.components * (Row.baseType == GTS_Double ? 2 : 1);
}

class SlotPlacer {
public:
  SlotPlacer(ProgramResourcePart &Part,
             const std::map<const TranslatedSymbol *, WrittenWords> &Written)
      : Part(Part), Written(Written) {
    for (const auto &[Record, Words] : Written)
      NextFree = std::max(NextFree, Words.first + Words.count);
    NextFree = (NextFree + 3) / 4 * 4;
  }

  // False when two written varyings that share a slot do not lie in one
  // run of words, so that no first word serves them both.
  bool run() {
    std::vector<std::pair<uint32_t, uint32_t>> Unwritten; // {slot, registers}
    for (const auto &R : Part.resources) {
      if (R->storage != GSQ_VertexOut || !(R->flags & SRF_Placed) || !R->translated)
        continue;
      const WrittenWords *W = written(*R);
      if (R->members.empty()) {
        const uint32_t Elements = R->symbol ? ElementCountOf(*R->symbol) : 1;
        const RegisterSize Size = VariableRegisterSize(R->typeSpecifier, Elements);
        if (!W || !placeLeaf(R->slot, Size, Elements, W->first, W->count, R->firstComponent))
          Unwritten.push_back({R->slot, Size.registers});
        continue;
      }
      // The members of a block laid at their components each lie at their
      // own location's word from the block's first, an array's elements
      // and a matrix's columns a location each; so do the leaves of a
      // struct laid apart (a struct member of such a block without an
      // instance name).
      if (atComponents(*R)) {
        for (const auto &Leaf : R->members) {
          const uint32_t Words = Leaf->symbol ? BlockMemberWordCount(Leaf->symbol->type) : 0;
          const uint32_t Elements = std::max<uint32_t>(Leaf->elementCount, 1);
          const RegisterSize Size = VariableRegisterSize(Leaf->typeSpecifier, Elements);
          const uint64_t Offset = 4 * uint64_t(Leaf->slot - R->slot) + Leaf->firstComponent;
          if (!W || Leaf->slot < R->slot || Offset + Words > W->count ||
              !placeLeaf(Leaf->slot, Size, Elements, W->first + uint32_t(Offset), Words,
                         Leaf->firstComponent))
            Unwritten.push_back({Leaf->slot, Size.registers});
        }
        continue;
      }
      // The leaves of a structure take as many words as their components
      // (two for a double's), which must add up to what the code writes.
      // The code lays them its own way (a structure's members by type):
      // each leaf lies at its own word, where known, else after the leaf
      // before it.
      uint32_t LeafWords = 0;
      for (const auto &Leaf : R->members)
        LeafWords += wordsOf(Leaf->typeSpecifier) * std::max<uint32_t>(Leaf->elementCount, 1);
      uint32_t Offset = 0;
      for (const auto &Leaf : R->members) {
        const uint32_t Words =
            wordsOf(Leaf->typeSpecifier) * std::max<uint32_t>(Leaf->elementCount, 1);
        const RegisterSize Size = VariableRegisterSize(Leaf->typeSpecifier, Leaf->elementCount);
        const uint64_t At = Leaf->wordInVariable >= 0 ? uint64_t(Leaf->wordInVariable) : Offset;
        if (!W || LeafWords != W->count || At + Words > W->count ||
            !placeLeaf(Leaf->slot, Size, Leaf->elementCount, W->first + uint32_t(At), Words, 0))
          Unwritten.push_back({Leaf->slot, Size.registers});
        Offset += Words;
      }
    }
    // A slot another output at other components of its location placed
    // keeps those words; each other one takes four new words once.
    for (const auto &[Slot, Registers] : Unwritten)
      for (uint32_t I = 0; I < Registers; ++I) {
        GLSLOutputSlot *Out = slot(Slot + I);
        if (!Out || !Placed.insert(Slot + I).second)
          continue;
        Out->firstRegister = NextFree;
        NextFree += 4;
      }
    return !Conflict;
  }

private:
  bool atComponents(const SymbolResource &R) const {
    if (!R.symbol || R.typeSpecifier != GTS_Struct)
      return false;
    auto *Definition =
        static_cast<const StructDefinition *>(SymTabGetData(Part.symbols, R.symbol->type.structId));
    return Definition && Definition->kind == SK_StructDefinition &&
           (BlockMembersAtLocations(*Definition) || Definition->variantLaidApart);
  }

  const WrittenWords *written(const SymbolResource &R) const {
    auto Found = Written.find(R.translated);
    return Found == Written.end() ? nullptr : &Found->second;
  }

  GLSLOutputSlot *slot(uint32_t Key) {
    auto Found = Part.outputSlots.find(Key);
    return Found == Part.outputSlots.end() ? nullptr : &Found->second;
  }

  // The registers of a variable of Size at Words words from First: the
  // words are shared evenly among its elements and, within an element,
  // among its columns; a column of more than four words takes four in its
  // first register and the rest in its second. A variable at a component
  // of its location has its first word there, so its slot starts that
  // many words before. False when the words cannot be shared so.
  bool placeLeaf(uint32_t FirstSlot, const RegisterSize &Size, uint32_t Elements, uint32_t First,
                 uint32_t Words, uint32_t Component) {
    Elements = std::max<uint32_t>(Elements, 1);
    const uint32_t Registers = Size.registers;
    if (!Registers || Registers % Elements || Words % Elements || First < Component)
      return false;
    const uint32_t PerElement = Registers / Elements;
    const uint32_t Columns = Size.spill ? PerElement / 2 : PerElement;
    const uint32_t ElementWords = Words / Elements;
    if (!Columns || ElementWords % Columns)
      return false;
    const uint32_t ColumnWords = ElementWords / Columns;
    for (uint32_t I = 0; I < Registers; ++I) {
      const uint32_t Element = I / PerElement, Register = I % PerElement;
      const uint32_t Column = Size.spill ? Register / 2 : Register;
      const uint32_t Half = Size.spill ? Register % 2 : 0;
      if (GLSLOutputSlot *Out = slot(FirstSlot + I)) {
        const uint32_t Word =
            First + Element * ElementWords + Column * ColumnWords + 4 * Half - Component;
        if (!Placed.insert(FirstSlot + I).second && Out->firstRegister != Word)
          Conflict = true;
        Out->firstRegister = Word;
      }
    }
    return true;
  }

  ProgramResourcePart &Part;
  const std::map<const TranslatedSymbol *, WrittenWords> &Written;
  std::set<uint32_t> Placed; // slots at written words
  bool Conflict = false;
  uint32_t NextFree = 4;
};

} // namespace

uint64_t KernelResourceWords(const ResourceInfo &R) {
  return uint64_t(R.componentsPerElement) * std::max<uint32_t>(R.arrayLength, 1);
}

std::map<std::string, WrittenWords>
WordsOfKernelResources(const ComputeKernel &Kernel, uint32_t Kind, std::optional<uint32_t> Bank) {
  std::map<std::string, WrittenWords> ByKey;
  for (uint32_t I = 0; I < Kernel.resourceCount && Kernel.resources; ++I) {
    const ResourceInfo &R = Kernel.resources[I];
    if (R.regKind != Kind || (Bank && R.bank != *Bank) || !R.name)
      continue;
    const uint32_t Words = uint32_t(KernelResourceWords(R));
    ByKey[decodeLengthPrefixedName(R.name).str()] = {R.startSlot, Words};
  }
  return ByKey;
}

std::map<const TranslatedSymbol *, WrittenWords>
WordsOfKernelVariables(const ProgramResourcePart &Part, const ComputeKernel &Kernel, uint32_t Kind,
                       std::optional<uint32_t> Bank) {
  return WordsOfRecords(Part, WordsOfKernelResources(Kernel, Kind, Bank));
}

std::map<const TranslatedSymbol *, WrittenWords>
WordsOfRecords(const ProgramResourcePart &Part, const std::map<std::string, WrittenWords> &ByKey) {
  std::map<const TranslatedSymbol *, WrittenWords> ByRecord;
  if (Part.translated)
    for (const auto &[Key, Record] : Part.translated->variableRecords) {
      auto Found = ByKey.find(Key);
      if (Found != ByKey.end())
        ByRecord[Record.get()] = Found->second;
    }
  return ByRecord;
}

ReadInputWords InputWordsTheCodeReads(const ComputeKernel &Kernel, uint32_t Kind) {
  ReadInputWords Read;
  for (const PolyvexInst *I = Kernel.insts; I; I = I->next)
    for (const PolyvexOperand &Source : I->src) {
      if (Source.regKind != Kind)
        continue;
      if (Source.indexKind) {
        Read.indexed = true;
        continue;
      }
      for (uint32_t Lane = 0; Lane < 4; ++Lane)
        Read.words.insert(4 * Source.regNumber + ((Source.swizzle >> (3 * Lane)) & 3));
    }
  return Read;
}

uint64_t WrittenOutputWordsEnd(const ProgramResourcePart &Part,
                               const std::map<const TranslatedSymbol *, WrittenWords> &Written) {
  uint64_t End = 0;
  for (const auto &R : Part.resources) {
    if (R->storage != GSQ_VertexOut || !(R->flags & SRF_Placed) || !R->translated)
      continue;
    auto Found = Written.find(R->translated);
    if (Found != Written.end() && Found->second.count)
      End = std::max(End, uint64_t(Found->second.first) + Found->second.count);
  }
  return End;
}

uint64_t OutputWordsEndTheCodeNames(const ComputeKernel &Kernel) {
  uint64_t End = 0;
  for (const PolyvexInst *I = Kernel.insts; I; I = I->next) {
    const PolyvexOperand &Destination = I->dest;
    if (Destination.regKind != kOutputWordKind)
      continue;
    // A destination's low swizzle bits are its write mask.
    for (uint32_t C = 4; C != 0; --C)
      if ((Destination.swizzle >> (C - 1)) & 1) {
        End = std::max(End, uint64_t(Destination.regNumber) + C);
        break;
      }
  }
  return End;
}

bool PlaceOutputSlotsAtWrittenWords(
    ProgramResourcePart &Part, const std::map<const TranslatedSymbol *, WrittenWords> &Written) {
  return SlotPlacer(Part, Written).run();
}

} // namespace pxc
