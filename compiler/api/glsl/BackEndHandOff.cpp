//===- BackEndHandOff.cpp - Handing a GLSL program to the back end --------===//
#include "api/glsl/BackEndHandOff.h"

#include "api/glsl/ClipDistanceRun.h"
#include "api/glsl/ConstantRangeCompaction.h"
#include "api/glsl/GLSLProgramBuild.h"
#include "api/glsl/GeometryStreamMasks.h"
#include "api/glsl/IndexedOutputSlots.h"
#include "api/glsl/OutputSlotRenumbering.h"
#include "api/glsl/PassThroughControlPoints.h"
#include "api/glsl/TexCoordRestriction.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "pxwriter/UniformBlockBanks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace pxc {

namespace {

// These values are compared with the request's shaderKind as it stands, so they must keep its
// numbering.
enum ShaderKind : uint32_t {
  SK_Vertex = 0,
  SK_Fragment = 1,
  SK_Compute = 2,
  SK_Geometry = 3,
  SK_TessControl = 4,
  SK_TessEvaluation = 5
};

// Interface entry kinds (the storage word of an entry).
constexpr uint32_t EntryBlock = 7;
constexpr uint32_t EntryOutput = 10;
constexpr uint32_t EntryFragmentInput = 11;
constexpr uint32_t EntryFragmentOutput = 12;
constexpr uint32_t EntryFragmentOutputAlt = 20;
constexpr uint32_t BuiltInFragDepth = 169;
constexpr uint32_t BuiltInPosition = 1;
constexpr uint32_t BuiltInPositionAlt = 108;

constexpr uint32_t FormBits = KLD_COMPILE_FORM_GLSL_BITS;
constexpr uint32_t ProgramFlagHwFeature = 0x8;
// The program flag the IR generation sets when values take half registers.
constexpr uint32_t HalfRegisterProgramFlag = 0x80;

// There is no bounds check here: the caller must know that Bit lies inside Words.
bool testBit(const uint32_t *Words, uint32_t Bit) { return Words[Bit / 32] >> (Bit % 32) & 1; }
// Bits from 256 on are dropped silently, which keeps writes inside the eight words of an output
// mask.
void setBit(uint32_t *Words, uint32_t Bit) {
  if (Bit < 256)
    Words[Bit / 32] |= 1u << (Bit % 32);
}
// A bit past the two words reads as clear. Callers rely on this when they ask for L + 1 or for a
// large slot key.
bool testBit64(const uint32_t (&Words)[2], uint32_t Bit) { return Bit < 64 && testBit(Words, Bit); }

// Without driver words each setting reads as 0, so the code below treats 0 as its default case.
uint32_t driverWord(const HandOffFacts &Facts, unsigned Index) {
  return Facts.driverWords ? Facts.driverWords[Index] : 0;
}

bool isPreRasterisation(uint32_t Kind) {
  return Kind == SK_Vertex || Kind == SK_Geometry || Kind == SK_TessEvaluation;
}

// What must be undone on every way out of the hand-off.
struct HandOffScope {
  // The scope must be created before the first step that can fail, because the early returns of
  // the hand-off leave the cleaning up to the destructor.
  explicit HandOffScope(KLDPolyvexContext *Context) : setups(Context) {}
  // The compile input belongs to the caller and outlives this scope, so pointers into the scope
  // are cleared from it here. The entry list is cleared only if it is the scope's own; a list
  // borrowed from the program stays.
  ~HandOffScope() {
    removePassThroughCode(passThrough);
    free(blockRangePairs);
    if (input) {
      input->blockRangePairs = nullptr;
      input->blockRangePairCount = 0;
      input->entries = input->entries == &defaultEntries ? nullptr : input->entries;
    }
  }
  RenderTargetSetups setups;
  PassThroughCode passThrough;
  uint32_t *blockRangePairs = nullptr;
  PolyvexHwCompileInput *input = nullptr;
  // The entry list the back end gets when the program has none.
  struct {
    // The back end reads this as one range, so the two words must stay adjacent and in the order
    // of a GLSLRange.
    uint32_t first = 0, end = 63;
  } defaultEntries;
};

// This frees the record alone, not what the back end hung on it. Failure paths after the back-end
// call therefore run KLDCleanupPolyvexHw first.
struct HwProgramDeleter {
  void operator()(PolyvexHwProgram *Hw) const { free(Hw); }
};
using HwProgramPtr = std::unique_ptr<PolyvexHwProgram, HwProgramDeleter>;

// Lets a failing path report an internal error and return false in one statement.
bool fail(GLSLCompilerState *State) { return ReportInternalErrorZero(State) != 0; }

// An empty list is replaced by the single range 0 to 63, whose storage is in Scope. In.entries is
// therefore valid only while Scope lives.
void setEntryList(PolyvexHwCompileInput &In, const GLSLRangeList &List, HandOffScope &Scope) {
  if (List.count) {
    In.entryCount = List.count;
    In.entries = List.ranges;
  } else {
    In.entryCount = 1;
    In.entries = &Scope.defaultEntries;
  }
}

void setStageList(PolyvexHwCompileInput &In, const GLSLRangeList &List) {
  In.stageListCount = List.count;
  In.stageList = List.ranges;
}

// The ranges are borrowed from the program, not copied, and the pointer is null whenever the count
// is 0. The present field is left alone, so a binding marked earlier stays marked when its list is
// set again.
void setBinding(PolyvexConstantBinding &B, uint32_t Mode, const GLSLRangeList *List,
                uint64_t BufferWord) {
  B.mode = Mode;
  B.rangeCount = List ? List->count : 0;
  B.ranges = List && List->count ? reinterpret_cast<const uint32_t *>(List->ranges) : nullptr;
  B.bufferWord = BufferWord;
}

// The interface entries of the table, or none.
const GLSLInterfaceEntry *entriesOf(const GLSLInterfaceTable *Table, uint32_t &Count) {
  // Count becomes 0 when the table or its entry array is missing, so callers can loop on Count
  // without testing the pointer.
  Count = Table && Table->entries ? Table->entryCount : 0;
  return Count ? Table->entries : nullptr;
}

// Marks the registers that active fragment outputs write, one bit per register. With half
// registers two components share a bit: first register 8 with component mask 0xF covers 8 to 11
// and sets bits 4 and 5.
void fragmentOutputMask(const HandOffFacts &Facts, const GLSLInterfaceTable *Table,
                        PolyvexHwCompileInput &In) {
  uint32_t Count;
  const GLSLInterfaceEntry *Entries = entriesOf(Table, Count);
  for (uint32_t E = 0; E != Count; ++E) {
    const GLSLInterfaceEntry &Entry = Entries[E];
    if ((Entry.storage != EntryFragmentOutput && Entry.storage != EntryFragmentOutputAlt) ||
        (Entry.flags & GLSL_ENTRY_INACTIVE))
      continue;
    // An element count of 0 means the entry is not an array and still takes one element's
    // registers.
    const uint32_t Elements = Entry.elementCount ? Entry.elementCount : 1;
    for (uint32_t I = 0; I != Elements && I != 256; ++I)
      for (uint32_t C = 0; C != 32; ++C) {
        if (!(Entry.componentMask >> C & 1))
          continue;
        // The sum is made in 64 bits so that a large first register or stride cannot wrap round to
        // a low register and mark it as written.
        uint64_t Register = uint64_t(Entry.firstRegister) + uint64_t(I) * Entry.registerStride + C;
        if (Facts.halfRegisters)
          Register /= 2;
        if (Register < 256)
          setBit(In.outputMask, uint32_t(Register));
      }
  }
}

// Compacts the range lists of the blocks' bindings and fills the binding
// records; false when the block-range pairs cannot be allocated.
bool constantBuffers(const HandOffFacts &Facts, const GLSLInterfaceTable *Table,
                     GLSLPolyvexProgram &Program, PolyvexHwCompileInput &In, HandOffScope &Scope,
                     bool &AnyBlockList) {
  // Bit 1 of the range word chooses between handing over compacted range lists and handing over
  // the buffers without lists.
  const bool ByRanges = driverWord(Facts, GLSL_DRIVER_RANGE_WORD) & 2;
  // An array of blocks whose bindings do not all lie among the constant
  // buffers (from below them or past them) lies whole among the default
  // words: no binding of its elements is a buffer the code reads.
  auto ReachesPastBanks = [](const GLSLInterfaceBlock &B) {
    // A block that is not arrayed and is bound below FirstBlockBank skips the bank test and is
    // kept.
    return (B.arrayed || uint32_t(B.firstBinding) >= FirstBlockBank) &&
           !blockBindingsAreBanks(uint32_t(B.firstBinding), B.elementCount);
  };
  // Only block entries with at least one element and a binding that is not negative are collected.
  // The limit of 4096 also bounds the walk over the linked list.
  std::vector<const GLSLInterfaceBlock *> Blocks;
  for (const GLSLInterfaceBlock *B = Table ? Table->blocks : nullptr; B && Blocks.size() < 4096;
       B = B->next)
    if (B->entry && B->entry->storage == EntryBlock && B->elementCount > 0 &&
        B->firstBinding >= 0 && !ReachesPastBanks(*B))
      Blocks.push_back(B);

  if (ByRanges) {
    // Two blocks may name the same binding. Each binding is collected once, so that its list is
    // not compacted and written back twice.
    std::vector<uint32_t> Bindings;
    for (const GLSLInterfaceBlock *B : Blocks)
      for (uint32_t E = 0; E != B->elementCount && Bindings.size() < GLSL_CONSTANT_BUFFER_COUNT;
           ++E) {
        const uint64_t Binding = uint64_t(B->firstBinding) + E;
        if (Binding < GLSL_CONSTANT_BUFFER_COUNT &&
            std::find(Bindings.begin(), Bindings.end(), uint32_t(Binding)) == Bindings.end())
          Bindings.push_back(uint32_t(Binding));
      }
    // Lists[I] belongs to Bindings[I]. An empty list is added even for a binding without ranges,
    // so that the two stay in step.
    std::vector<std::vector<ConstantRange>> Lists;
    for (uint32_t Binding : Bindings) {
      const GLSLRangeList &L = Program.constantRanges[Binding];
      Lists.emplace_back();
      for (uint32_t K = 0; L.ranges && K != L.count; ++K)
        Lists.back().push_back({L.ranges[K].first, L.ranges[K].end});
    }
    // The lists are compacted in one call because the driver's limit is passed for them together,
    // not list by list.
    compactConstantRanges(Lists, driverWord(Facts, GLSL_DRIVER_RANGE_LIMIT));
    // Compaction never lengthens a list: the ranges go back in place.
    for (size_t I = 0; I != Bindings.size(); ++I) {
      GLSLRangeList &L = Program.constantRanges[Bindings[I]];
      for (size_t K = 0; K != Lists[I].size(); ++K)
        L.ranges[K] = {Lists[I][K].first, Lists[I][K].end};
      L.count = uint32_t(Lists[I].size());
    }
  }

  std::vector<const GLSLInterfaceBlock *> Arrayed;
  for (const GLSLInterfaceBlock *B : Blocks) {
    // Blocks that qualify here are also reported as ranges of bindings further down, in addition
    // to the records of their elements.
    if (B->arraySize > 1 && B->arrayed)
      Arrayed.push_back(B);
    for (uint32_t E = 0; E != B->elementCount; ++E) {
      const uint64_t Binding = uint64_t(B->firstBinding) + E;
      // Bindings rise with E, so once one is past the last record the rest are too.
      if (Binding >= GLSL_CONSTANT_BUFFER_COUNT)
        break;
      PolyvexConstantBinding &Record = In.bindings[Binding];
      if (ByRanges) {
        const GLSLRangeList &L = Program.constantRanges[Binding];
        // The list was compacted above, so the record takes its final count. AnyBlockList later
        // decides, with the other lists, whether flag 0x8 is set.
        setBinding(Record, 0, &L, Program.bufferWords[Binding]);
        AnyBlockList |= L.count != 0;
      } else {
        setBinding(Record, 1, nullptr, 0);
      }
      Record.present = 1;
    }
  }
  // The count is set before the allocation. If that fails, the scope's destructor resets it, so
  // the input never keeps a count without its pairs.
  In.blockRangePairCount = uint32_t(Arrayed.size());
  if (!Arrayed.empty()) {
    Scope.blockRangePairs = static_cast<uint32_t *>(malloc(Arrayed.size() * 2 * sizeof(uint32_t)));
    if (!Scope.blockRangePairs)
      return false;
    for (size_t I = 0; I != Arrayed.size(); ++I) {
      // Each pair is the first binding and the one past the last: first binding 3 with 4 elements
      // gives 3 and 7.
      Scope.blockRangePairs[2 * I] = uint32_t(Arrayed[I]->firstBinding);
      Scope.blockRangePairs[2 * I + 1] =
          uint32_t(Arrayed[I]->firstBinding) + Arrayed[I]->elementCount;
    }
    In.blockRangePairs = Scope.blockRangePairs;
  }
  return true;
}

// Builds the code word of each fragment input register in use from the base code of
// inputRegisterCode plus added flag bits. A flat centroid input with core variant 0 gets 65 + 0x20
// = 97.
void fragmentInputCodes(const HandOffFacts &Facts, const GLSLPolyvexProgram &P,
                        PolyvexHwCompileInput &In, GLSLCompiledProgram &Result) {
  const uint32_t CoreVariant = driverWord(Facts, GLSL_DRIVER_CORE_VARIANT);
  for (uint32_t L = 0; L != KLD_HW_OUTPUT_REGISTERS; ++L) {
    // The used mask is shifted by one against the others: input L is bit L + 1 here but bit L in
    // the flat, sample, centroid and attribute masks.
    if (!testBit64(P.inputRegistersUsed, L + 1))
      continue;
    const bool Flat = testBit64(P.flatInputs, L);
    uint32_t Code = inputRegisterCode(CoreVariant, Facts.perSampleOverride, P.interpolation[L],
                                      Flat, testBit64(P.sampleInputs, L));
    if (testBit64(P.centroidInputs, L) || Facts.forcePerSample)
      Code += 0x20;
    if (testBit64(P.attributeInputs[0], L))
      Code += 0x2000;
    if (testBit64(P.attributeInputs[1], L))
      Code += 0x4000;
    In.registerCodes[L] = uint16_t(Code);
    // For a fragment shader this result field records the flat inputs, one bit per register.
    if (Flat)
      Result.sampleRateOutputs[L / 32] |= 1u << (L % 32);
  }
}

// Isolines give 0 and quads 2; whatever else is passed counts as 1.
uint32_t tessellationDomain(uint32_t PrimitiveMode) {
  if (PrimitiveMode == LQ_Isolines)
    return 0;
  return PrimitiveMode == LQ_Quads ? 2 : 1;
}

// The words an output entry takes in its first location from Component
// on: a scalar's or a vector's own, also as the first element of an array;
// a single-precision matrix column's; the rest of the location for a
// structure or a wider double.
uint32_t ownWordsInLocation(const GLSLInterfaceEntry &E, uint32_t Component) {
  const uint32_t Rest = 4 - Component;
  // The range test must come before the table lookup below, which has no check of its own.
  if (E.typeSpecifier >= GLSL_TYPE_SPECIFIER_COUNT || E.memberCount)
    return Rest;
  const GLSLTypeSpecifierInfo &Info = asGLSLTypeSpecifierInfoTable[E.typeSpecifier];
  const bool Column = IsMatrixType(E.typeSpecifier) && Info.baseType == GTS_Float;
  // The result never runs past the location: three register columns starting at component 2 give
  // min(3, 2) = 2. A column count of 0 falls back to the rest of the location.
  return (Info.registerRows == 1 || Column) && Info.registerColumns
             ? std::min<uint32_t>(Info.registerColumns, Rest)
             : Rest;
}

// Sets the identity order, 0 to 5.
void fillTessellation(PolyvexTessellationInfo &T) {
  for (uint32_t I = 0; I != 6; ++I)
    T.order[I] = I;
}

// Output slots after the back end, and the hardware register of every
// output entry; false when an entry's slot is missing, or, Refused set and
// the log told why, when the back end laid the clip distances apart. Bases
// are the code's stores through an index register; Known, if given, is
// their reach, made before the back end ran.
bool renumberOutputs(GLSLCompilerState *State, const HandOffFacts &Facts,
                     const std::vector<uint32_t> &Bases, const PolyvexHwProgram &Hw,
                     GLSLCompiledProgram &Result, const IndexedOutputReach *Known, bool &Refused) {
  // A geometry shader has a table of its own, used only if the back end says it filled it. Other
  // stages read the general table.
  const int32_t *BackEndTable = Facts.shaderKind == SK_Geometry && Hw.geometryTableInUse
                                    ? Hw.geometryOutputTable
                                    : Hw.outputTable;
  // An output takes the register of the first of its own components the
  // back end kept, as its slot was before renumbering: never that of
  // another variable sharing the slot.
  std::vector<std::pair<uint32_t, uint32_t>> Windows; // {first, count} by slot
  // The windows must be copied before renumberOutputSlot changes the slots, since the table is
  // looked up by the old register numbers. Windows[S] stays parallel to outputSlots[S].
  for (uint32_t S = 0; Result.outputSlots && S != Result.outputSlotCount; ++S)
    Windows.push_back({Result.outputSlots[S].firstRegister, Result.outputSlots[S].count});
  std::vector<int32_t> Indexed;
  if (!Bases.empty()) {
    // Reach lives only to the end of this block, and Known may point to it. What is needed
    // afterwards is kept in Indexed.
    std::optional<IndexedOutputReach> Reach;
    if (!Known)
      Known = &Reach.emplace(Result.interfaceTable, Windows, Result.outputSlots,
                             Result.outputSlotCount);
    Indexed = IndexedOutputTable(*Known, Bases, BackEndTable);
  }
  // Without indexed stores the back end's table is used as it is; otherwise the table extended by
  // the reach of those stores takes its place.
  const int32_t *Table = Bases.empty() ? BackEndTable : Indexed.data();
  // This test takes the slots with their old numbers, so it must come before the renumbering loop.
  if (!ClipDistancesKeptInOneRun(Result.interfaceTable, Result.outputSlots, Result.outputSlotCount,
                                 Table)) {
    InfoLogAddError(StateInfoLog(State),
                    "The clip distances do not take consecutive output registers.\n");
    // Refused tells the caller that the log already explains the failure, so no internal error is
    // added to it.
    Refused = true;
    return false;
  }
  for (uint32_t S = 0; Result.outputSlots && S != Result.outputSlotCount; ++S)
    renumberOutputSlot(Result.outputSlots[S], Table);
  // With counted slots the interface entries keep the registers they have.
  if (Facts.countOutputSlots)
    return true;
  uint32_t Count;
  GLSLInterfaceTable *Interface = Result.interfaceTable;
  // Called for the count alone; the entries are reached through Interface because they are written
  // here.
  entriesOf(Interface, Count);
  for (uint32_t E = 0; E != Count; ++E) {
    GLSLInterfaceEntry &Entry = Interface->entries[E];
    if (Entry.storage != EntryOutput)
      continue;
    if (Entry.flags & GLSL_ENTRY_INACTIVE) {
      Entry.hwRegister = -1;
      continue;
    }
    // Members of a block laid at their components are placed as
    // variables are.
    bool AtComponents = false;
    // One member that does not start at component 0 is enough: a member at register 10 has
    // component 10 % 4 = 2 and makes the whole block count as laid at components.
    for (uint32_t M = 0; Entry.members && M != Entry.memberCount; ++M)
      AtComponents |= Entry.members[M].firstRegister % 4 != 0;
    // The position has slot 0 of its own; other outputs are keyed by
    // their location + 1.
    const bool Position = Entry.builtIn == BuiltInPosition || Entry.builtIn == BuiltInPositionAlt;
    // The lookup goes by location, not by register: first register 8 is location 2 and so key 3.
    const GLSLOutputSlot *Slot =
        OutputSlotKeyed(Result.outputSlots, Result.outputSlotCount,
                        Position ? 0 : uint64_t(Entry.firstRegister) / 4 + 1);
    if (!Slot)
      return false;
    std::vector<const GLSLOutputSlot *> MemberSlots;
    for (uint32_t M = 0; Entry.members && M != Entry.memberCount; ++M) {
      MemberSlots.push_back(OutputSlotKeyed(Result.outputSlots, Result.outputSlotCount,
                                            uint64_t(Entry.members[M].firstRegister) / 4 + 1));
      if (!MemberSlots.back())
        return false;
    }
    auto WindowOf = [&](const GLSLOutputSlot *S) {
      // The pointer difference is the slot's index, so S must point into Result.outputSlots.
      return Windows[size_t(S - Result.outputSlots)];
    };
    // A structure starts at its first word, where the code lays the
    // member it puts first (a structure's members go by type, not in the
    // order of their slots): the stage after reads the members from there.
    for (const GLSLOutputSlot *MemberSlot : MemberSlots)
      if (!AtComponents && WindowOf(MemberSlot).first < WindowOf(Slot).first)
        Slot = MemberSlot;
    if (Position) {
      // The slot has been renumbered by now, so its first register is already the hardware one.
      Entry.hwRegister = int32_t(Slot->firstRegister);
    } else {
      const uint32_t Component = Entry.firstRegister % 4;
      const auto &[First, Count] = Windows[size_t(Slot - Result.outputSlots)];
      // The window holds the old numbers, which are what Table is indexed with. The search is
      // limited to the entry's own words, so a neighbour in the same location is not taken for it.
      Entry.hwRegister =
          FirstKeptRegister(First, Count, Component, ownWordsInLocation(Entry, Component), Table);
    }
    for (uint32_t M = 0; M != MemberSlots.size(); ++M) {
      GLSLInterfaceEntry &Member = Entry.members[M];
      const uint32_t Component = Member.firstRegister % 4;
      if (AtComponents) {
        const auto &[First, Count] = WindowOf(MemberSlots[M]);
        Member.hwRegister = FirstKeptRegister(First, Count, Component,
                                              ownWordsInLocation(Member, Component), Table);
      } else {
        // In this branch each member starts at component 0, as AtComponents is false, so the
        // result is the renumbered start of its slot.
        Member.hwRegister = int32_t(MemberSlots[M]->firstRegister + Component);
      }
    }
    // A structure whose first-laid member the back end dropped starts where
    // a kept member lies, less that member's words into the structure (no
    // member's slot starts below the structure's, chosen as the lowest).
    for (uint32_t M = 0;
         !Position && !AtComponents && Entry.hwRegister < 0 && M != MemberSlots.size(); ++M) {
      const int32_t Kept = Entry.members[M].hwRegister;
      // If a kept member is now at register 12, its old window began at 6 and the structure's at
      // 4, then the structure begins at 12 - (6 - 4) = 10. The loop ends with the first member
      // that gives such a start.
      const int64_t Begin =
          int64_t(Kept) - (int64_t(WindowOf(MemberSlots[M]).first) - WindowOf(Slot).first);
      if (Kept >= 0 && Begin >= 0)
        Entry.hwRegister = int32_t(Begin);
    }
    // The rest of the block's first location may hold other variables'
    // words: the block starts at its lowest kept member instead.
    if (AtComponents) {
      // The register found for the entry itself is discarded, and -1 remains if no member was
      // kept.
      Entry.hwRegister = -1;
      for (uint32_t M = 0; M != Entry.memberCount; ++M) {
        const int32_t Member = Entry.members[M].hwRegister;
        if (Member >= 0 && (Entry.hwRegister < 0 || Member < Entry.hwRegister))
          Entry.hwRegister = Member;
      }
    }
  }
  return true;
}

// Fragment inputs the hardware code never reads are reported unread. An
// input is read from its hardware register when the assembly gave it one
// (the code may read it elsewhere than its slot), else from its slot's.
void markUnreadInputs(const PolyvexHwProgram &Hw, GLSLInterfaceTable *Interface) {
  uint32_t Count;
  entriesOf(Interface, Count);
  for (uint32_t E = 0; E != Count; ++E) {
    GLSLInterfaceEntry &Entry = Interface->entries[E];
    // Blocks, built-ins and entries that are inactive or already marked are left as they are.
    if (Entry.storage != EntryFragmentInput || Entry.memberCount ||
        (Entry.flags & (GLSL_ENTRY_INACTIVE | GLSL_ENTRY_UNREAD_INPUT)) || Entry.builtIn)
      continue;
    const uint64_t First =
        (Entry.hwRegister >= 0 ? uint32_t(Entry.hwRegister) : Entry.firstRegister) / 4;
    const uint64_t Elements = Entry.elementCount ? Entry.elementCount : 1;
    // Works in units of four components, rounded up: first register 8, stride 4 and 3 elements
    // give First 2 and End 2 + 15 / 4 = 5, so units 2 to 4 are searched.
    const uint64_t End = First + (uint64_t(Entry.registerStride) * Elements + 3) / 4;
    bool Read = false;
    for (uint32_t R = 0; Hw.inputRecords && R != Hw.inputRecordCount && !Read; ++R) {
      const PolyvexHwInputRecord &Record = Hw.inputRecords[R];
      // Records of another kind do not count as a read, even if their number falls in the range.
      Read =
          Record.kind == 0 && Record.registerNumber / 4 >= First && Record.registerNumber / 4 < End;
    }
    if (!Read)
      Entry.flags |= GLSL_ENTRY_UNREAD_INPUT;
  }
}

} // namespace

// Gives 17 for a smooth and 65 for a flat input unless the core variant is set, there is no
// per-sample override and the interpolation is 1 or 2. Then a smooth input gives 18 and a flat one
// 66, or 65 if sampled; Sampled has no effect on a smooth input.
uint32_t inputRegisterCode(uint32_t CoreVariant, bool PerSampleOverride, uint32_t Interpolation,
                           bool Flat, bool Sampled) {
  if (CoreVariant == 0 || PerSampleOverride || (Interpolation != 1 && Interpolation != 2))
    return Flat ? 65 : 17;
  if (!Flat)
    return 18;
  return Sampled ? 65 : 66;
}

// Gathers what the hand-off needs from the compiler state and the request, so that
// handOffToBackEnd reads neither for its settings. The pointers are borrowed and must outlive the
// hand-off. Constants and render targets are not filled in here; CompilePolyvexProgramToHw adds
// them.
HandOffFacts handOffFactsOf(GLSLCompilerState *State, const GLSLShaderRequest *Request) {
  HandOffFacts Facts;
  // Without a state the request is ignored as well, and the facts keep their defaults.
  if (!State)
    return Facts;
  Facts.backEnd = State->backEndContext;
  Facts.countOutputSlots = State->countOutputSlots;
  Facts.outputSlotCount = State->outputSlotCount;
  Facts.remappedOutputMask = static_cast<const uint32_t *>(State->outputRemapping);
  Facts.vertexPrologue = State->vupRedirect;
  Facts.fragmentEpilogue = State->fragmentEpilogue;
  Facts.halfRegisters = (State->hardwareProgramFlags & HalfRegisterProgramFlag) != 0;
  Facts.forcePerSample = State->forcePerSample;
  Facts.perSampleOverride = State->perSampleOverride;
  Facts.sampleRateExponent = State->sampleRateExponent;
  if (State->owner) {
    Facts.driverWords = State->owner->driverWords;
    Facts.print = State->owner->dumpCallback;
    Facts.printUser = State->owner->dumpUserData;
  }
  if (Request) {
    Facts.shaderKind = Request->shaderKind;
    Facts.passThroughPoints = Request->passThroughControlPoints;
    Facts.passThroughVec4s = Request->passThroughValuesPerPoint;
    Facts.restrictTexCoords = Request->restrictTexCoordInputs && !Request->texCoordRestrictionOff;
    Facts.texCoords = static_cast<const TexCoordInput *>(Request->texCoordInputs);
    Facts.texCoordCount = Request->texCoordInputCount;
    Facts.nextStage = static_cast<const GLSLInterfaceTable *>(Request->nextStageInterfaceTable);
  }
  return Facts;
}

// Fills the back end's input, calls the back end once and then rewrites the result's slots and
// entries with hardware registers. The order matters: masks, bindings and register codes come from
// the old slot numbers before the call, and renumbering follows it. On success the hardware
// program belongs to the GLSL program; on failure it is freed here.
bool handOffToBackEnd(GLSLCompilerState *State, const HandOffFacts &Facts,
                      PolyvexHwCompileInput &In, GLSLCompiledProgram &Result) {
  GLSLPolyvexProgram *Program = Result.polyvexProgram;
  // Without a back-end context (it could not be made) nothing is called.
  if (!Facts.backEnd || !Program || !Program->instructions)
    return fail(State);
  const uint32_t Kind = Facts.shaderKind;
  GLSLInterfaceTable *Interface = Result.interfaceTable;
  HandOffScope Scope(Facts.backEnd);
  Scope.input = &In;
  // Declared out here because the geometry case builds it before the back end runs and the
  // renumbering uses it afterwards.
  std::optional<IndexedOutputReach> GeometryReach;

  if (Kind == SK_TessControl && Facts.passThroughPoints && Facts.passThroughVec4s) {
    bool Failed = false;
    Scope.passThrough =
        insertPassThroughCode(Program->instructions, Facts.passThroughPoints,
                              Facts.passThroughVec4s, Facts.print, Facts.printUser, Failed);
    if (Failed)
      ReportInternalErrorZero(State); // the compile goes on without the copy
  }
  // Only a store through an index register reaches output registers the
  // back end's table does not show; most shaders have none.
  const std::vector<uint32_t> IndexedBases = isPreRasterisation(Kind)
                                                 ? IndexedOutputBases(Program->instructions)
                                                 : std::vector<uint32_t>();

  In.renderTargets[0] = In.renderTargets[1] = nullptr;
  // Flags are added to what the caller already put in the input, not assigned.
  In.flags0 |= FormBits;

  if (Kind == SK_Vertex && Facts.vertexPrologue) {
    In.flags1 |= 0x100000;
    memcpy(In.vertexPrologue, Facts.vertexPrologue->backEndWords, sizeof(In.vertexPrologue));
  }
  if (Kind == SK_Fragment) {
    if (Program->readsFramebuffer)
      In.flags1 |= 0x8000000;
    // The epilogue settings apply when the driver supplied one. Otherwise flag 0x20000 is set,
    // unless the shader declares pixel local storage.
    if (const auto *Epilogue = static_cast<const GLSLFragmentEpilogue *>(Facts.fragmentEpilogue)) {
      In.fragmentEpilogue = Epilogue->backEndValue;
      if (Epilogue->backEndValue)
        In.flags1 |= 0x8;
      if (Epilogue->readsFramebuffer)
        In.flags1 |= 0x8000000;
      if (Epilogue->sampleCoverage)
        In.flags1 |= 0x4000000;
    } else if (!Result.declaresPixelLocalStorage) {
      In.flags0 |= 0x20000;
    }
    // An output with the alternate storage kind counts as writing depth, like the depth built-in.
    // Flag 0x400 is set when neither is found.
    bool WritesDepth = false;
    uint32_t Count;
    const GLSLInterfaceEntry *Entries = entriesOf(Interface, Count);
    for (uint32_t E = 0; E != Count; ++E)
      WritesDepth |=
          Entries[E].builtIn == BuiltInFragDepth || Entries[E].storage == EntryFragmentOutputAlt;
    if (!WritesDepth)
      In.flags1 |= 0x400;
  }

  // The record starts zeroed and stays owned by Hw until the very end, so the returns in between
  // free it.
  HwProgramPtr Hw(static_cast<PolyvexHwProgram *>(calloc(1, sizeof(PolyvexHwProgram))));
  if (!Hw)
    return fail(State);

  In.pairCount = Program->pairCount;
  In.pairs = Program->pairs;
  // The code below mostly adds bits, so both masks must start empty.
  memset(In.outputMask, 0, sizeof(In.outputMask));
  memset(In.secondMask, 0, sizeof(In.secondMask));

  if ((Kind == SK_Vertex || Kind == SK_TessEvaluation) && Facts.countOutputSlots) {
    // One slot of the count is left out, so a count of 5 sets bits 0 to 3. Writing L + 1 on the
    // left keeps a count of 0 from wrapping.
    for (uint32_t L = 0; L + 1 < Facts.outputSlotCount && L < 256; ++L) {
      setBit(In.outputMask, L);
      if (L < KLD_HW_OUTPUT_REGISTERS)
        In.registerCodes[L] = 17;
    }
  } else if (isPreRasterisation(Kind)) {
    for (uint32_t S = 0; Result.outputSlots && S != Result.outputSlotCount; ++S) {
      const GLSLOutputSlot &Slot = Result.outputSlots[S];
      const bool PerSample = Slot.key < 64 && testBit64(Program->perSampleOutputs, Slot.key);
      // A slot covers the registers from its first up to first plus count, still by their old
      // numbers. The 64-bit counter keeps a slot near the top of the range from wrapping.
      for (uint64_t R = Slot.firstRegister; R < uint64_t(Slot.firstRegister) + Slot.count; ++R) {
        if (R >= 256)
          break;
        setBit(In.outputMask, uint32_t(R));
        if (PerSample)
          setBit(In.secondMask, uint32_t(R));
      }
    }
    // The remapped mask replaces the one just built from the slots, but secondMask keeps the
    // slots' bits.
    if (Kind != SK_Geometry && Facts.remappedOutputMask)
      memcpy(In.outputMask, Facts.remappedOutputMask, sizeof(In.outputMask));
  } else if (Kind == SK_Compute || Kind == SK_TessControl) {
    // These stages mark the first 64 registers as written, whatever slots exist.
    In.outputMask[0] = In.outputMask[1] = ~0u;
  } else if (Kind == SK_Fragment) {
    fragmentOutputMask(Facts, Interface, In);
    if (Facts.renderTargets[0].count || Facts.renderTargets[1].count) {
      In.flags1 |= 0x2000000;
      // The setups are held by the scope because the back end reads them during the call; they are
      // destroyed right after it.
      if (!Scope.setups.make(Facts.renderTargets[0], Facts.renderTargets[1], In))
        return fail(State);
      Result.renderTargetRegisterEnd = Scope.setups.registerEnd(Result.renderTargetRegisterEnd);
      Result.renderTargetTemporaries = Scope.setups.temporaryNeed();
    }
    In.fragmentMarker = -1;
  }

  bool AnyBlockList = false;
  if (Interface && Interface->blocks &&
      !constantBuffers(Facts, Interface, *Program, In, Scope, AnyBlockList))
    return fail(State);
  // Bindings 0 and 1 are set after constantBuffers on purpose: the program's own lists replace
  // whatever mode and list a block at the same binding left there.
  setBinding(In.bindings[0], 0, &Program->constantRanges[0], 0);

  In.bindings[16].mode = In.bindings[17].mode = 0;
  In.reserved2080 = 0;
  setBinding(In.bindings[1], 0, &Program->constantRanges[1], Program->bufferWords[1]);
  setBinding(In.bindings[KLD_FURTHER_LIST_BINDING], 0, &Program->resourceLists[0], 0);
  // Flag 0x8 tells that at least one range list is not empty, so this test has to follow the
  // filling of the lists.
  if (Program->constantRanges[1].count || Program->resourceLists[0].count ||
      Program->constantRanges[0].count || AnyBlockList)
    In.flags0 |= 0x8;
  In.flags1 |= 0x10;

  switch (Kind) {
  case SK_Vertex:
    In.stage = KLD_STAGE_VERTEX;
    // Vertex, geometry and tessellation evaluation take their entries from resource list 3, the
    // fragment stage from list 2.
    setEntryList(In, Program->resourceLists[3], Scope);
    if (Facts.countOutputSlots) {
      In.flags0 |= 0x200;
      In.flags1 |= 0x2;
      In.outputSlotsMinusOne = Facts.outputSlotCount - 1;
    } else {
      In.flags0 |= 0x100000;
    }
    setStageList(In, Program->resourceLists[4]);
    break;
  case SK_Fragment:
    // This case does not set In.stage; the value the caller put there stands.
    setEntryList(In, Program->resourceLists[2], Scope);
    setStageList(In, Program->resourceLists[1]);
    fragmentInputCodes(Facts, *Program, In, Result);
    break;
  case SK_Compute: {
    const uint64_t Items =
        uint64_t(Result.workGroupSize[0]) * Result.workGroupSize[1] * Result.workGroupSize[2];
    // The flag needs a work group that is a whole multiple of 128: 16 * 8 * 1 qualifies, 10 * 10 *
    // 2 = 200 does not.
    if (Items >= 128 && Items % 128 == 0)
      In.flags0 |= 0x10000;
    In.kernelRecordCount = Program->kernelRecordCount;
    In.kernelRecords = Program->kernelRecords;
    In.kernelWord64 = Program->kernelWord520;
    memcpy(In.kernelWords68, Program->kernelWords524, sizeof(In.kernelWords68));
    In.kernelWord76 = Program->kernelWord532;
    In.stage = KLD_STAGE_COMPUTE;
    // Unlike setEntryList, this leaves the list truly empty, without the default range.
    In.entryCount = 0;
    In.entries = nullptr;
    In.stageListCount = 0;
    In.stageList = nullptr;
    break;
  }
  case SK_TessControl:
    In.stage = KLD_STAGE_TESS_CONTROL;
    In.flags0 &= ~0x100u;
    In.entryCount = 0;
    In.entries = nullptr;
    // The record belongs to the caller and may be absent, in which case its words are skipped.
    if (In.tessellation) {
      PolyvexTessellationInfo &T = *In.tessellation;
      // Sizes are given in words, four to a register, so 3 registers make 12.
      T.perVertexWords = 4 * Program->tessPerVertexOutputRegisters;
      fillTessellation(T);
      // Only a count of 0 is replaced, by 2 registers or 8 words; a count of 1 stays at 4 words.
      // The evaluation stage instead raises 1 to 2 as well.
      T.patchWords =
          4 * (Program->tessPatchConstantRegisters ? Program->tessPatchConstantRegisters : 2);
      T.patchInput = -1;
    }
    // This goes back to the driver: the word is written into its own array, not into the input.
    if (Facts.driverWords)
      Facts.driverWords[GLSL_DRIVER_PATCH_WORDS] = 4 * Program->tessPerVertexInputRegisters;
    break;
  case SK_Geometry:
    In.stage = KLD_STAGE_GEOMETRY;
    In.geometryInputVertices = Result.geometryInputVertices;
    In.flags0 = (In.flags0 & ~0x100u) | 0x100000;
    setEntryList(In, Program->resourceLists[3], Scope);
    // The slots stay as they are until the renumbering, which takes the
    // same reach.
    if (!IndexedBases.empty())
      GeometryReach.emplace(Result.interfaceTable, Result.outputSlots, Result.outputSlotCount);
    // Without indexed stores the masks are built with an empty reach, and the renumbering gets
    // none.
    FillGeometryStreamMasks(Program->instructions, In,
                            GeometryReach ? *GeometryReach
                                          : IndexedOutputReach(nullptr, nullptr, 0));
    break;
  case SK_TessEvaluation:
    In.stage = KLD_STAGE_TESS_EVALUATION;
    if (In.tessellation) {
      PolyvexTessellationInfo &T = *In.tessellation;
      T.domain = tessellationDomain(Result.tessPrimitiveMode);
      fillTessellation(T);
      // Core variant 1 gets no sizes and an input position of -1; the other variants get the sizes
      // in words.
      if (driverWord(Facts, GLSL_DRIVER_CORE_VARIANT) == 1) {
        T.patchInput = -1;
        T.perVertexWords = 0;
        T.patchWords = 0;
      } else {
        T.perVertexWords = 4 * Program->tessPerVertexOutputRegisters;
        // The patch words' position follows the per-vertex input registers: 5 registers put it at
        // word 20.
        T.patchInput = int32_t(4 * Program->tessPerVertexInputRegisters);
        T.patchWords = 4 * std::max<uint32_t>(Program->tessPatchConstantRegisters, 2);
      }
    }
    if (Facts.countOutputSlots) {
      In.flags0 |= 0x200;
      In.flags1 |= 0x2;
      In.outputSlotsMinusOne = Facts.outputSlotCount - 1;
    } else {
      In.flags0 |= 0x100000;
    }
    setEntryList(In, Program->resourceLists[3], Scope);
    break;
  default:
    // An unknown kind ends here, before the back end is called.
    return fail(State);
  }

  Hw->code = nullptr;
  In.eight = 8;
  In.bindings[16].mode = In.bindings[17].mode = 0;
  // Each register of a slot gets the slot's code, up to the last register that has one. Counted
  // slots are skipped because their codes were set together with the output mask.
  if (!Facts.countOutputSlots)
    for (uint32_t S = 0; Result.outputSlots && S != Result.outputSlotCount; ++S) {
      const GLSLOutputSlot &Slot = Result.outputSlots[S];
      for (uint64_t R = Slot.firstRegister;
           R < uint64_t(Slot.firstRegister) + Slot.count && R < KLD_HW_OUTPUT_REGISTERS; ++R)
        In.registerCodes[R] = uint16_t(Slot.registerCode);
    }
  Hw->texCoordRestricted = 0;
  // This takes the output mask and the slots, so it must come after the mask is filled and before
  // the back end reads it.
  if (Kind == SK_Vertex && Facts.restrictTexCoords && Facts.nextStage && Interface &&
      restrictTexCoordOutputs(Facts.texCoords, Facts.texCoordCount, *Facts.nextStage, *Interface,
                              Result.outputSlots, Result.outputSlotCount, In.outputMask))
    Hw->texCoordRestricted = 1;

  // One sample is the default, replaced below when a sample rate or an epilogue asks for something
  // else.
  In.sampleMode = 1;
  In.sampleCount = 1;
  // The state's sample rate takes precedence over the epilogue. An exponent of 2 gives 1 << 2 = 4
  // samples, and the limit of 32 keeps the shift defined.
  if (Kind == SK_Fragment && Facts.sampleRateExponent && Facts.sampleRateExponent < 32) {
    In.sampleMode = 3;
    In.flags0 |= 0x400000;
    In.sampleCount = 1u << Facts.sampleRateExponent;
  } else if (const auto *Epilogue = Kind == SK_Fragment ? static_cast<const GLSLFragmentEpilogue *>(
                                                              Facts.fragmentEpilogue)
                                                        : nullptr) {
    In.sampleMode = Epilogue->sampleMode;
    In.sampleCount = Epilogue->sampleCount;
    if (Epilogue->sampleCount > 1) {
      In.flags0 |= 0x400000;
      In.flags1 |= 0x2000;
    }
  }

  // The driver stores the register plus one so that 0 can mean none: 5 stands for register 4.
  // Binding 0 is switched to mode 1 here, after setBinding gave it mode 0.
  if (const uint32_t Spill = driverWord(Facts, GLSL_DRIVER_SPILL_REGISTERS)) {
    In.spillRegister = Spill - 1;
    In.bindings[0].mode = 1;
  }
  In.reserved3288 = nullptr;
  In.constantWordCount = Facts.constants.wordCount;
  In.constantMask = Facts.constants.mask;
  In.constantWords = Facts.constants.words;

  const PolyvexOutputDescription Outputs = {Program->registerBitCount, 0, Program->registerBits,
                                            Interface ? Interface->outputLocations : nullptr};
  const int Status =
      KLDPolyvexCompileToHw(Facts.backEnd, Program->instructions, &Outputs, &In, Hw.get());
  // Freed as soon as the call returns, and set to null so that the scope's destructor does not
  // free it again.
  free(Scope.blockRangePairs);
  Scope.blockRangePairs = nullptr;
  In.blockRangePairs = nullptr;
  Scope.setups.destroy();
  // The records are borrowed from the translation, which releases them. The program and the input
  // live on, so neither may keep the pointers.
  Program->kernelRecordCount = 0;
  Program->kernelRecords = nullptr;
  In.kernelRecordCount = 0;
  In.kernelRecords = nullptr;
  // The words are the translation's, released when the compile returns.
  In.constantWordCount = 0;
  In.constantMask = nullptr;
  In.constantWords = nullptr;
  if (In.entries == &Scope.defaultEntries)
    In.entries = nullptr; // it lived for the call only

  if (Status != 0) {
    // The cleanup comes first because it takes the record itself, which the deleter frees on
    // return.
    KLDCleanupPolyvexHw(Facts.backEnd, Hw.get());
    return fail(State);
  }
  bool Refused = false;
  // Of the stages, only those before rasterisation have their outputs renumbered.
  if (isPreRasterisation(Kind) &&
      !renumberOutputs(State, Facts, IndexedBases, *Hw, Result,
                       GeometryReach ? &*GeometryReach : nullptr, Refused)) {
    KLDCleanupPolyvexHw(Facts.backEnd, Hw.get());
    // A refusal is already in the log as an error, so just the other failures count as internal
    // ones.
    return Refused ? false : fail(State);
  }
  if (Kind == SK_Fragment)
    markUnreadInputs(*Hw, Interface);
  if (Hw->featureFlags & 1)
    Result.programFlags |= ProgramFlagHwFeature;
  // Ownership passes to the program only now, when no step that can fail is left.
  Program->hwProgram = Hw.release();
  return true;
}

// Collects the facts, adds the constants and the render targets and runs the hand-off. A null
// state still goes through handOffToBackEnd, with default facts and no targets.
bool CompilePolyvexProgramToHw(GLSLCompilerState *State, const GLSLShaderRequest *Request,
                               const ProgramConstantImage &Constants, PolyvexHwCompileInput *Input,
                               GLSLCompiledProgram *Result) {
  if (!Input || !Result)
    return fail(State);
  HandOffFacts Facts = handOffFactsOf(State, Request);
  // This copies the pointers and the count, not the words, which must stay alive during the call.
  Facts.constants = Constants;
  // The state's render-target lists, as the back end takes them.
  KLDRenderTargetDesc Targets[2][kRenderTargetListSize];
  // The converted descriptions sit on this stack frame and Facts only points to them, so the
  // hand-off has to finish before this function returns.
  for (unsigned L = 0; State && L != 2; ++L) {
    // The count is limited to the array size, so extra targets are left out instead of written
    // past the end.
    const uint32_t Count = std::min(State->renderTargetCounts[L], kRenderTargetListSize);
    for (uint32_t T = 0; T != Count; ++T) {
      const RenderTargetWords &W = State->renderTargets[L][T];
      Targets[L][T] = {W.kind, W.size, W.base, W.extra};
    }
    // An empty list gets a null pointer, so that pointer and count agree.
    Facts.renderTargets[L] = {Count ? Targets[L] : nullptr, Count};
  }
  return handOffToBackEnd(State, Facts, *Input, *Result);
}

} // namespace pxc
