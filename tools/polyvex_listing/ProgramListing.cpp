//===- ProgramListing.cpp - Text form of ComputeProgram and its records ---===//
//
// Every scalar field of a record prints, zero or not, so that a field that
// changes shows in the text; a table prints its entries when it has any.
// Pointers print as their contents ("none" for null), never as addresses.
//
//===----------------------------------------------------------------------===//
#include "ListingText.h"
#include "PolyvexListing.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pxc::listing {

namespace {

// The count prints before the table is tested, so a record with a count but no table still shows
// that count. The other table listers here work the same way.
void listArgs(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "args %u", K.argCount);
  if (!K.args)
    return;
  for (uint32_t I = 0; I < K.argCount; ++I) {
    const KernelArgInfo &A = K.args[I];
    // The qualifiers are widened so that the argument matches %llx whatever integer type the field
    // has.
    Out.line(2,
             "%u reg %u components %u size %u count %u pointer %u byval %u used %u kind %d "
             "address %d access %u qualifiers 0x%llx type %s name %s",
             I, A.regNumber, A.componentCount, A.size, A.count, A.isPointer, A.isByVal, A.isUsed,
             A.kind, A.addressQualifier, A.accessQualifier,
             static_cast<unsigned long long>(A.typeQualifiers), quoted(A.typeName).c_str(),
             quoted(A.argName).c_str());
  }
}

void listResources(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "resources %u", K.resourceCount);
  if (!K.resources)
    return;
  for (uint32_t I = 0; I < K.resourceCount; ++I) {
    const ResourceInfo &R = K.resources[I];
    Out.line(2, "%u %s bank %u kind %u reg %u array %u components %u/%u start %u bank2 %u", I,
             quoted(R.name).c_str(), R.bank, R.regKind, R.regNumber, R.arrayLength,
             R.componentsPerElement, R.componentsPerElement2, R.startSlot, R.bank2);
  }
}

void listConstants(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "constants %u dwords", K.constDwordCount);
  // One mask bit per dword, rounded up to whole words: 32 dwords need one word, 33 need two.
  uint32_t MaskWords = (K.constDwordCount + 31) / 32;
  if (K.constMask) {
    Out.append("    mask");
    for (uint32_t W = 0; W < MaskWords; ++W)
      Out.append(" 0x%08x", K.constMask[W]);
    Out.endLine();
  }
  // The mask has been printed by now, so a record with a mask but no data still shows which slots
  // are marked.
  if (!K.constData)
    return;
  // The slots the mask marks; every slot when there is no mask.
  for (uint32_t Slot = 0; Slot < K.constDwordCount; ++Slot)
    if (!K.constMask || (K.constMask[Slot / 32] >> (Slot % 32)) & 1)
      Out.line(2, "%u: 0x%08x", Slot, K.constData[Slot]);
}

// The sources and the slots are separate arrays that may each be null, so a sampler's line is
// built piece by piece and shows just the parts that exist.
void listSamplers(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "samplers %u", K.samplerCount);
  for (uint32_t I = 0; I < K.samplerCount; ++I) {
    Out.append("    %u", I);
    if (K.samplerSources)
      Out.append(" source 0x%x", K.samplerSources[I]);
    if (K.samplerSlots)
      Out.append(" slot %u", K.samplerSlots[I]);
    Out.endLine();
  }
}

void listBindings(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "bindings %u/%u", K.bindingCountA, K.bindingCountB);
  if (!K.bindings)
    return;
  // The table is untyped in the record and is read as four 32-bit words per entry; entry 2 is
  // words 8 to 11. Only the first count bounds the loop, the second is just printed.
  const auto *Words = static_cast<const uint32_t *>(K.bindings);
  for (uint32_t I = 0; I < K.bindingCountA; ++I)
    Out.line(2, "%u: 0x%x 0x%x 0x%x 0x%x", I, Words[4 * I], Words[4 * I + 1], Words[4 * I + 2],
             Words[4 * I + 3]);
}

void listPrintfFormats(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "printfFormats %u", K.printfFormatCount);
  if (!K.printfFormats)
    return;
  // The printed number is one above the array index, so the first format shows as 1.
  for (uint32_t I = 0; I < K.printfFormatCount; ++I)
    Out.line(2, "%u %s", I + 1, quoted(K.printfFormats[I]).c_str());
}

void listLargeConstants(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "largeConstants %u", K.largeConstantCount);
  if (!K.largeConstants)
    return;
  for (uint32_t I = 0; I < K.largeConstantCount; ++I) {
    const LargeConstant &C = K.largeConstants[I];
    Out.line(2, "%u slot %u size %u", I, C.slot, C.size);
    // The bytes are nested one level below their entry. An entry without data still prints its
    // slot and size.
    if (C.data)
      hexDump(Out, 3, C.data, C.size);
  }
}

void listOutputs(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "outputs %u slots, %u mask words", K.outputSlotCount, K.outputMaskWords);
  if (!K.outputMask)
    return;
  Out.append("    mask");
  for (uint32_t W = 0; W < K.outputMaskWords; ++W)
    Out.append(" 0x%08x", K.outputMask[W]);
  Out.endLine();
}

// Ranges that touch or overlap, as one span each: "0-45" for 0-1 1-2 ...
std::string mergedSpans(const uint32_t *Ranges, uint32_t Count) {
  // Ranges holds Count pairs of low and high, so range R sits at words 2R and 2R + 1.
  std::vector<std::pair<uint32_t, uint32_t>> Spans;
  for (uint32_t R = 0; R < Count; ++R)
    Spans.emplace_back(Ranges[2 * R], Ranges[2 * R + 1]);
  // Pairs sort by low end, then by high end. The merge below needs this order, since it compares a
  // range only with the span being built.
  std::sort(Spans.begin(), Spans.end());
  std::string Text;
  for (size_t I = 0; I < Spans.size();) {
    uint32_t Low = Spans[I].first, High = Spans[I].second;
    // A range joins while its low end is not past High. 0-1, 1-2 and 5-6 give " 0-2 5-6", but 0-1
    // and 2-3 stay apart because 2 is greater than 1. The max keeps High when a range lies inside
    // the span, as 2-3 does in 0-9. The inner loop also moves I, so the outer one has no step of
    // its own.
    for (++I; I < Spans.size() && Spans[I].first <= High; ++I)
      High = std::max(High, Spans[I].second);
    Text += " " + std::to_string(Low) + "-" + std::to_string(High);
  }
  return Text;
}

// Every range when verbose; else the count and the spans they cover.
void listInputRanges(ListingText &Out, const ComputeKernel &K, bool Verbose) {
  for (unsigned Bank = 0; Bank < COMPUTE_KERNEL_INPUT_BANKS; ++Bank) {
    const InputRangeGroup &Group = K.inputRangeGroups[Bank];
    // A bank is left out only when both its count and its pointer are empty; a count without
    // ranges, or ranges with a zero count, still gets a line.
    if (!Group.rangeCount && !Group.ranges)
      continue;
    Out.append("  inputRanges bank %u: %u", Bank, Group.rangeCount);
    if (Group.ranges && Verbose)
      for (uint32_t R = 0; R < Group.rangeCount; ++R)
        Out.append(" %u-%u", Group.ranges[2 * R], Group.ranges[2 * R + 1]);
    else if (Group.ranges)
      Out.append(" covering%s", mergedSpans(Group.ranges, Group.rangeCount).c_str());
    Out.endLine();
  }
}

// The private table is read up to and including index privateBlockCount, so it must hold one entry
// more than the count. The local table is read for exactly localBlockCount entries.
void listBlocks(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "privateBlocks %u", K.privateBlockCount);
  if (K.privateBlocks)
    for (uint32_t I = 0; I <= K.privateBlockCount; ++I)
      Out.line(2, "%u index %u dwords %u", I, K.privateBlocks[I].index, K.privateBlocks[I].dwords);
  Out.line(1, "localBlocks %u localDwords %u", K.localBlockCount, K.localDwords);
  if (K.localBlocks)
    for (uint32_t I = 0; I < K.localBlockCount; ++I) {
      const LocalBlock &B = K.localBlocks[I];
      // A size known only at run time is marked by all ones.
      Out.append("    %u index %u dwords ", I, B.index);
      if (B.dwords == UINT32_MAX)
        Out.append("dynamic");
      else
        Out.append("%u", B.dwords);
      Out.append(" offset %d dynamic %u zeroInit %u", B.offset, B.dynamicMarker, B.zeroInit);
      Out.endLine();
    }
}

void listRayTables(ListingText &Out, const ComputeKernel &K) {
  Out.line(1, "rayObjects %u", K.rayObjectCount);
  if (K.rayObjects)
    for (uint32_t I = 0; I < K.rayObjectCount; ++I)
      Out.line(2, "%u index %u dwords %u kind %u", I, K.rayObjects[I].index, K.rayObjects[I].dwords,
               K.rayObjects[I].kind);
  Out.line(1, "rayRanges %u", K.rayRangeCount);
  // Ranges are stored flat as pairs, so the array must hold twice rayRangeCount words.
  if (K.rayRanges)
    for (uint32_t I = 0; I < K.rayRangeCount; ++I)
      Out.line(2, "%u: %u-%u", I, K.rayRanges[2 * I], K.rayRanges[2 * I + 1]);
}

void listDebugRecords(ListingText &Out, const ComputeKernel &K) {
  if (!K.debugInfo) {
    Out.line(1, "debug none");
    return;
  }
  Out.line(1, "debug");
  // debugInfo points to the head pointer of the list, not to the first entry, hence the extra
  // dereference. A record whose head is null prints "debug" with nothing under it, unlike "debug
  // none" for a null debugInfo.
  for (const PolyvexDebugDie *Die = *static_cast<PolyvexDebugDie *const *>(K.debugInfo); Die;
       Die = Die->next) {
    Out.append("    %u parent %u tag 0x%x", Die->number, Die->parentNumber, Die->tag);
    for (const PolyvexDebugAttribute *A = Die->attributes; A; A = A->next) {
      Out.append(" 0x%x", A->code);
      // The form tells which member of value is valid: a string for 0, a number for 1, and for 2 a
      // number printed with an arrow. For other forms the value is not read and just the form
      // number prints.
      if (A->form == 0)
        Out.append("=%s", quoted(A->value.string).c_str());
      else if (A->form == 1)
        Out.append("=%u", A->value.word);
      else if (A->form == 2)
        Out.append("->%u", A->value.word);
      else
        Out.append("=location%u", A->form);
    }
    Out.endLine();
  }
}

// Slots must hold at least Count entries; they print signed, so an all-ones slot shows as -1.
void listSlots(ListingText &Out, const char *Name, const int16_t *Slots, unsigned Count) {
  Out.append("  %s", Name);
  for (unsigned I = 0; I < Count; ++I)
    Out.append(" %d", Slots[I]);
  Out.endLine();
}

// Moves finished text one level in, line by line. A last line without a line end is given one, and
// empty text adds nothing.
void indentLines(ListingText &Out, const std::string &Text) {
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos)
      End = Text.size();
    // Added raw, because the text may contain percent signs that a format string would interpret.
    Out.appendRaw("  " + Text.substr(Start, End - Start) + "\n");
    Start = End + 1;
  }
}

} // namespace

// Flavour must match the kind of program the record was written for: it decides which tables are
// followed, and some offsets mean different things in the two kinds. The order of the calls fixes
// the order of the text, so moving one changes every listing.
std::string listKernel(const ComputeKernel &K, RecordFlavour Flavour, bool Verbose) {
  const bool OpenCL = Flavour == RecordFlavour::OpenCL;
  ListingText Out;
  Out.line(0, "kernel %s link %s", quoted(K.name).c_str(), quoted(K.linkName).c_str());
  if (OpenCL)
    listArgs(Out, K);
  else
    listResources(Out, K);
  listSlots(Out, "workItemSlots", K.workItemSlots, COMPUTE_KERNEL_WORK_ITEM_SLOTS);
  Out.line(1, "usesGlobalAtomics %u hwWorkGroupIds %u usesSubgroups %u", K.usesGlobalAtomics,
           K.hwWorkGroupIds, K.usesSubgroups);
  listConstants(Out, K);
  // Only the presence of hardware code is shown; its bytes are not listed here.
  Out.line(1, "hwProgram %s", K.hwProgram.code ? "compiled" : "none");
  listSamplers(Out, K);
  Out.line(1, "auxBindingCount %u fixedBindingCount %u", K.auxBindingCount, K.fixedBindingCount);
  Out.line(1, "reqdWorkGroupSize %u %u %u", K.reqdWorkGroupSize[0], K.reqdWorkGroupSize[1],
           K.reqdWorkGroupSize[2]);
  listBindings(Out, K);
  Out.line(1, "argLocalBase %u barrierCounterSlot %d hasBarrierCounter %u", K.argLocalBase,
           K.barrierCounterSlot, K.hasBarrierCounter);
  Out.line(1, "compileLog %s", quoted(K.compileLog).c_str());
  if (OpenCL) {
    listPrintfFormats(Out, K);
    listLargeConstants(Out, K);
    // The hint may fill its whole field without a terminator. The buffer is one byte longer and
    // starts zeroed, so the copy ends in a zero either way.
    char Hint[sizeof(K.vecTypeHint) + 1] = {};
    for (size_t I = 0; I < sizeof(K.vecTypeHint) && K.vecTypeHint[I]; ++I)
      Hint[I] = K.vecTypeHint[I];
    Out.line(1, "vecTypeHint %s", quoted(Hint).c_str());
    Out.line(1, "workGroupSizeHint %u %u %u", K.workGroupSizeHint[0], K.workGroupSizeHint[1],
             K.workGroupSizeHint[2]);
    Out.line(1, "isEntryPoint %u usedIds 0x%x globalDataBaseSlot %u", K.isEntryPoint, K.usedIds,
             K.globalDataBaseSlot);
  } else {
    listOutputs(Out, K);
    Out.line(1, "entryReturnIndex %u", K.entryReturnIndex);
    listRayTables(Out, K);
  }
  listInputRanges(Out, K, Verbose);
  listBlocks(Out, K);
  // The cast makes a slot of all ones print as -1 rather than 4294967295.
  Out.line(1, "idBufferIndex %d groupIdSlots %d %d %d", K.idBufferIndex,
           static_cast<int32_t>(K.groupIdSlots[0]), static_cast<int32_t>(K.groupIdSlots[1]),
           static_cast<int32_t>(K.groupIdSlots[2]));
  listDebugRecords(Out, K);
  // listInsts starts its text at the left margin, so its lines are moved in to sit under this
  // kernel.
  indentLines(Out, listInsts(K.insts));
  return Out.take();
}

namespace {

// The records to read: the whole array when its capacity is known, else
// those handed out.
uint32_t recordsToRead(const ComputeProgram &P) {
  // With capacity 4 and count 2 all four records are read, so unused ones show too; with capacity
  // 0 just the two counted ones are. Without an array the result is 0, which lets callers loop
  // without testing the pointer.
  if (!P.kernels)
    return 0;
  return P.kernelCapacity ? P.kernelCapacity : P.kernelCount;
}

void listGlobals(ListingText &Out, const ComputeProgram &P) {
  Out.line(0, "globals %u", P.globalCount);
  if (P.globals)
    for (uint32_t I = 0; I < P.globalCount; ++I) {
      const ProgramGlobal &G = P.globals[I];
      Out.line(1, "%u %s size %u align %u offset %u", I, quoted(G.name).c_str(), G.size,
               G.alignment, G.offset);
    }
  Out.line(0, "data %u bytes", P.globalDataSize);
  if (P.globalData)
    hexDump(Out, 1, P.globalData, P.globalDataSize);
  // All relocations share one line, which is ended even when there are none.
  Out.append("relocations %u", P.relocationCount);
  if (P.relocations)
    for (uint32_t I = 0; I < P.relocationCount; ++I)
      Out.append(" %u", P.relocations[I]);
  Out.endLine();
}

} // namespace

std::string listProgram(const ComputeProgram &P, RecordFlavour Flavour, bool Verbose) {
  ListingText Out;
  Out.line(0, "program kernels %u capacity %u workGroupConstants %u", P.kernelCount,
           P.kernelCapacity, P.workGroupConstants);
  listGlobals(Out, P);
  uint32_t Records = recordsToRead(P);
  for (uint32_t I = 0; I < Records; ++I) {
    const ComputeKernel &K = P.kernels[I];
    // A record that is zero throughout has nothing to list. Below kernelCount it is reported as
    // "empty", from there on as "padding": with count 1 and capacity 3, zero records 1 and 2 are
    // padding.
    if (allZero(&K, sizeof(K))) {
      Out.line(0, "record %u %s", I, I < P.kernelCount ? "empty" : "padding");
      continue;
    }
    // No line end here: the kernel's own first line completes this one, as in "record 0 kernel
    // ...". The kernel text is appended raw since names and strings in it may contain percent
    // signs.
    Out.append("record %u ", I);
    Out.appendRaw(listKernel(K, Flavour, Verbose));
  }
  for (const std::string &Problem : checkProgram(P))
    Out.line(0, "problem: %s", Problem.c_str());
  return Out.take();
}

std::vector<std::string> checkProgram(const ComputeProgram &P) {
  std::vector<std::string> Problems;
  // A capacity of zero means it is not known, so the count is not compared with it.
  if (P.kernelCapacity && P.kernelCount > P.kernelCapacity)
    Problems.push_back("kernelCount " + std::to_string(P.kernelCount) + " is past the capacity " +
                       std::to_string(P.kernelCapacity));
  // recordsToRead gives 0 for a null array, so this message is the only trace of records that were
  // counted but are not there.
  if (P.kernelCount && !P.kernels)
    Problems.push_back("kernelCount " + std::to_string(P.kernelCount) + " without records");
  uint32_t Records = recordsToRead(P);
  // Covers the same records as listProgram, so the kernel index in a message matches the record
  // number in the listing. A record with null insts adds no message.
  for (uint32_t I = 0; I < Records; ++I)
    for (const std::string &Problem : checkInsts(P.kernels[I].insts))
      Problems.push_back("kernel " + std::to_string(I) + ": " + Problem);
  return Problems;
}

} // namespace pxc::listing
