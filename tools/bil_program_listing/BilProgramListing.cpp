//===- BilProgramListing.cpp - Text form of a program record -------------===//
#include "bil_program_listing/BilProgramListing.h"

#include <cstdarg>
#include <cstdio>

namespace pxc::listing {

namespace {

// Indexed by position in Program.systemValues, so the order matters: "slot-8" is entry 8. If
// BIL_SYSTEM_VALUES grows, add names too, or the new entries are null pointers passed to %s.
const char *const SystemValueNames[BIL_SYSTEM_VALUES] = {
    "vertex-index", "instance-index", "base-instance", "base-vertex", "draw-index",
    "private-5589", "private-5600",   "primitive-id",  "slot-8",      "slot-9",
    "slot-10",      "slot-11",        "slot-12",       "slot-13",     "workgroup-count",
    "slot-15",      "slot-16",        "slot-17",       "private-5599"};

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
void append(std::string &Out, const char *Format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string &Out, const char *Format, ...) {
  // One call adds at most 255 characters and the rest is cut off. Lists of open length are
  // therefore built from many small calls.
  char Buffer[256];
  va_list Args;
  va_start(Args, Format);
  vsnprintf(Buffer, sizeof(Buffer), Format, Args);
  va_end(Args);
  Out += Buffer;
}

// The set bits of a 256-bit mask as register runs: "8-11 20".
void appendMask(std::string &Out, const char *Name, const uint32_t *Mask) {
  std::string Runs;
  // Bit R % 32 of word R / 32 stands for register R, so register 40 is bit 8 of Mask[1]. For bits
  // 8 to 11 and 20, R stops at 8, End moves to 11, " 8-11" is added and R continues at 12; 20 then
  // stands alone.
  for (uint32_t R = 0; R < BIL_INTERFACE_REGISTERS; ++R) {
    if (!((Mask[R / 32] >> (R % 32)) & 1))
      continue;
    uint32_t End = R;
    // The bound is tested first, so a run reaching the last register does not read past the mask.
    while (End + 1 < BIL_INTERFACE_REGISTERS && ((Mask[(End + 1) / 32] >> ((End + 1) % 32)) & 1))
      ++End;
    // For a single register the format uses only R; printf ignores the surplus argument.
    append(Runs, End == R ? " %u" : " %u-%u", R, End);
    R = End;
  }
  if (!Runs.empty())
    Out += std::string(Name) + ":" + Runs + "\n";
}

void appendRanges(std::string &Out, const char *Name, const BilRangeList &List) {
  if (!List.count)
    return;
  Out += Name;
  Out += ":";
  // A count without an array is reported instead of followed.
  if (!List.ranges) {
    append(Out, " %u ranges, no array\n", List.count);
    return;
  }
  // The end is printed as excluded, unlike the bank ranges further down, which are printed with
  // both ends included.
  for (uint32_t I = 0; I < List.count; ++I)
    append(Out, " [%u,%u)", List.ranges[I].first, List.ranges[I].end);
  Out += "\n";
}

// A table slot as the number of the entry it points at.
void appendTable(std::string &Out, const char *Name, const BilProgram &Program,
                 const BilInterfaceEntry *const *Table, uint32_t Size) {
  std::string Slots;
  for (uint32_t I = 0; I < Size; ++I) {
    const BilInterfaceEntry *Entry = Table[I];
    if (!Entry)
      continue;
    // The pointer is only compared and never followed, so one that lies outside the entry table
    // can still be listed.
    if (Entry >= Program.entries && Entry < Program.entries + BIL_INTERFACE_ENTRIES)
      append(Slots, " %u:%u", I, static_cast<unsigned>(Entry - Program.entries));
    else
      append(Slots, " %u:outside", I);
  }
  if (!Slots.empty())
    Out += std::string(Name) + ":" + Slots + "\n";
}

} // namespace

// Empty sections leave no line, but the "entries" line is always written, even for a count of 0.
std::string listProgramInterface(const BilProgram &Program) {
  std::string Out;
  for (uint32_t I = 0; I < BIL_SYSTEM_VALUES; ++I)
    if (Program.systemValues[I].present)
      append(Out, "system-value %s r%u\n", SystemValueNames[I], Program.systemValues[I].reg);
  appendRanges(Out, "input-ranges", Program.inputRanges);
  appendRanges(Out, "output-ranges", Program.outputRanges);
  appendMask(Out, "stream-0", Program.streamOutputMask0);
  for (unsigned S = 0; S < 3; ++S) {
    char Name[16];
    // Stream 0 has a mask field of its own, so element S of the array belongs to stream S + 1.
    snprintf(Name, sizeof(Name), "stream-%u", S + 1);
    appendMask(Out, Name, Program.streamOutputMasks[S]);
  }
  appendMask(Out, "invariant", Program.invariantOutputMask);
  std::string Flags;
  for (uint32_t R = 0; R < BIL_INTERFACE_REGISTERS; ++R)
    if (Program.registerFlags[R])
      append(Flags, " %u:0x%x", R, Program.registerFlags[R]);
  if (!Flags.empty())
    Out += "register-flags:" + Flags + "\n";
  for (uint32_t B = 0; B < BIL_REGISTER_BANKS; ++B)
    if (Program.banks[B].rangeCount)
      append(Out, "bank %u [%u,%u]\n", B, Program.bankRanges[B].first, Program.bankRanges[B].end);
  // The count is printed as stored, even when it is too large, while the loop below stops at the
  // table's size.
  uint32_t Count = Program.entryCount;
  append(Out, "entries %u%s\n", Count, Count > BIL_INTERFACE_ENTRIES ? " (past the table)" : "");
  for (uint32_t I = 0; I < Count && I < BIL_INTERFACE_ENTRIES; ++I) {
    const BilInterfaceEntry &E = Program.entries[I];
    append(Out,
           "  %u: %s source %u location %d r%u component %u of %u xfb %d offset %d stride %d "
           "stream %u%s\n",
           I, E.isOutput ? "out" : "in", E.sourceId, E.location, E.reg, E.component,
           E.componentCount, E.xfbBuffer, E.xfbOffset, E.xfbStride, E.stream,
           E.valid == 1 ? "" : " invalid");
  }
  appendTable(Out, "input-by-location", Program, Program.inputByLocation, BIL_INTERFACE_SLOTS);
  appendTable(Out, "input-by-register", Program, Program.inputByRegister, BIL_INTERFACE_REGISTERS);
  appendTable(Out, "output-by-location", Program, Program.outputByLocation, BIL_INTERFACE_SLOTS);
  appendTable(Out, "output-by-register", Program, Program.outputByRegister,
              BIL_INTERFACE_REGISTERS);
  return Out;
}

} // namespace pxc::listing
