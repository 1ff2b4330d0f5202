//===- InstListing.cpp - Lines and checks of PolyvexInst records ----------===//
//
// The records of one kernel form an array linked in array order through
// next and prev; each function's records end in a return (opcode 140).
// Following the links from the first record, the listing reads only records
// the links lead to, and stops at the first link that leaves the array
// order. A single-record program links to one zero record after it, which
// prints as padding.
//
//===----------------------------------------------------------------------===//
#include "ListingText.h"
#include "PolyvexListing.h"
#include "kld_standin_names.h"

#include <algorithm>
#include <cstddef>

namespace pxc::listing {

namespace {

constexpr uint32_t ReturnOpcode = 140;
constexpr uint32_t FunctionStartOpcode = 145;
constexpr uint32_t ImmediateKind = 15;

// The first 40 bytes of an operand block carry the operand; in the
// destination block the last four hold the precise flag.
bool operandEmpty(const PolyvexOperand &Operand) {
  return allZero(&Operand, offsetof(PolyvexOperand, reserved40));
}

std::string operandText(const PolyvexOperand &Operand, bool Destination) {
  ListingText Out;
  if (Operand.regKind == ImmediateKind)
    Out.append("%u:0x%x", Operand.regKind, Operand.regNumber);
  else
    Out.append("%u:%d", Operand.regKind, static_cast<int32_t>(Operand.regNumber)); // -1: none
  if (Destination) {
    Out.append(".%s", maskText(Operand.swizzle & 0xff).c_str());
    if (Operand.swizzle >> 8)
      Out.append("^0x%x", Operand.swizzle >> 8);
  } else {
    Out.append(".%s", swizzleText(Operand.swizzle).c_str());
  }
  Out.append("(t%u", Operand.dataType);
  if (Operand.bank)
    Out.append(" b%u", Operand.bank);
  if (Operand.indexKind || Operand.indexRegister)
    Out.append(" i%u:%u", Operand.indexKind, Operand.indexRegister);
  if (Operand.indexScale != 1)
    Out.append(" x%u", Operand.indexScale);
  if (Operand.flags)
    Out.append(" f0x%x", Operand.flags);
  Out.append(")");
  return Out.take();
}

// Sources run from slot 0 to the last slot in use.
unsigned sourceCount(const PolyvexInst &Inst) {
  unsigned Count = 0;
  for (unsigned Slot = 0; Slot < POLYVEX_MAX_SOURCES; ++Slot)
    if (!operandEmpty(Inst.src[Slot]))
      Count = Slot + 1;
  return Count;
}

// The operands an instruction shows: the destinations its opcode writes
// (or those set, where more are set), then the sources up to the last one
// set; a slot left empty among them prints as "-".
void listOperands(ListingText &Out, const PolyvexInst &Inst) {
  const PolyvexOperand *Destinations[] = {&Inst.dest, &Inst.dest2};
  unsigned DestinationCount = operandEmpty(Inst.dest2) ? (operandEmpty(Inst.dest) ? 0 : 1) : 2;
  if (KLDStandInKnowsOpcode(Inst.opcode))
    DestinationCount =
        std::max(DestinationCount, KLDPolyvexGetInputInstDesc(Inst.opcode, 0)->destinations);
  const char *Separator = " ";
  for (unsigned Slot = 0; Slot < DestinationCount && Slot < 2; ++Slot, Separator = ", ")
    Out.append("%s%s", Separator,
               operandEmpty(*Destinations[Slot]) ? "-"
                                                 : operandText(*Destinations[Slot], true).c_str());
  unsigned Sources = sourceCount(Inst);
  for (unsigned Slot = 0; Slot < Sources; ++Slot, Separator = ", ")
    Out.append("%s%s", Separator,
               operandEmpty(Inst.src[Slot]) ? "-" : operandText(Inst.src[Slot], false).c_str());
}

// "<index>: <mnemonic> <operands>", then only the fields that are set.
void listInst(ListingText &Out, size_t Index, const PolyvexInst &Inst) {
  if (const char *Mnemonic = KLDStandInOpcodeMnemonic(Inst.opcode))
    Out.append("  %zu: %s", Index, Mnemonic);
  else
    Out.append("  %zu: op %u", Index, Inst.opcode);
  listOperands(Out, Inst);
  if (Inst.precise == 1)
    Out.append(" precise");
  else if (Inst.precise)
    Out.append(" precise %u", Inst.precise);
  if (Inst.flagWord || Inst.flags2)
    Out.append(" flags 0x%x/0x%x", Inst.flagWord, Inst.flags2);
  if (Inst.auxiliaryWord)
    Out.append(" aux 0x%x", Inst.auxiliaryWord);
  if (Inst.scopeNumber)
    Out.append(" scope %u", Inst.scopeNumber);
  if (Inst.line)
    Out.append(" line %u", Inst.line);
  Out.endLine();
}

// The records the links reach, in order. Padding is the zero record a
// single-record program links to.
struct InstChain {
  size_t Count = 0;
  bool Padding = false;
  bool Broken = false; // a link leaves the array order; the rest is not read
  std::vector<std::string> Problems;
};

std::string at(size_t Index, const char *What) {
  return "record " + std::to_string(Index) + ": " + What;
}

InstChain followLinks(const PolyvexInst *Insts) {
  InstChain Chain;
  if (!Insts)
    return Chain;
  if (Insts[0].prev)
    Chain.Problems.push_back(at(0, "prev of the first record is not null"));
  size_t Index = 0;
  while (true) {
    const PolyvexInst &Inst = Insts[Index];
    ++Chain.Count;
    if (!Inst.next)
      break;
    if (Inst.next != &Insts[Index + 1]) {
      Chain.Problems.push_back(at(Index, "next is not the following record"));
      Chain.Broken = true;
      break;
    }
    const PolyvexInst &Next = Insts[Index + 1];
    if (Index != 0 && allZero(&Next, sizeof(Next))) {
      Chain.Problems.push_back(at(Index, "next is a zero record"));
      Chain.Broken = true;
      break;
    }
    if (Index == 0 && allZero(&Next, sizeof(Next))) {
      Chain.Padding = true;
      break;
    }
    if (Next.prev != &Inst)
      Chain.Problems.push_back(at(Index + 1, "prev is not the record before"));
    ++Index;
  }
  return Chain;
}

void checkOpcode(std::vector<std::string> &Problems, size_t Index, const PolyvexInst &Inst) {
  std::string Opcode = "opcode " + std::to_string(Inst.opcode);
  if (!KLDStandInKnowsOpcode(Inst.opcode)) {
    Problems.push_back(at(Index, (Opcode + " is unknown to the back end").c_str()));
    return;
  }
  const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(Inst.opcode, 0);
  if (!operandEmpty(Inst.dest) && Desc->destinations == 0)
    Problems.push_back(at(Index, (Opcode + " takes no destination").c_str()));
  if (!operandEmpty(Inst.dest2) && Desc->destinations < 2)
    Problems.push_back(at(Index, (Opcode + " takes no second destination").c_str()));
  unsigned Sources = sourceCount(Inst);
  if (Sources > Desc->sources)
    Problems.push_back(at(Index, (Opcode + " takes " + std::to_string(Desc->sources) +
                                  " sources, not " + std::to_string(Sources))
                                     .c_str()));
  for (unsigned Slot = 0; Slot < Sources; ++Slot)
    if (operandEmpty(Inst.src[Slot]))
      Problems.push_back(
          at(Index, ("source slot " + std::to_string(Slot) + " is empty before others").c_str()));
}

} // namespace

std::string listInsts(const PolyvexInst *Insts) {
  ListingText Out;
  if (!Insts) {
    Out.line(0, "insts none");
    return Out.take();
  }
  InstChain Chain = followLinks(Insts);
  Out.line(0, "insts %zu", Chain.Count);
  for (size_t Index = 0; Index < Chain.Count; ++Index)
    listInst(Out, Index, Insts[Index]);
  if (Chain.Padding)
    Out.line(1, "%zu: padding", Chain.Count);
  return Out.take();
}

std::vector<std::string> checkInsts(const PolyvexInst *Insts) {
  InstChain Chain = followLinks(Insts);
  std::vector<std::string> Problems = std::move(Chain.Problems);
  for (size_t Index = 0; Index < Chain.Count; ++Index) {
    const PolyvexInst &Inst = Insts[Index];
    checkOpcode(Problems, Index, Inst);
    if (Index != 0 && Inst.opcode == FunctionStartOpcode && Insts[Index - 1].opcode != ReturnOpcode)
      Problems.push_back(at(Index, "a function starts before the last one returned"));
  }
  if (Chain.Count && !Chain.Broken && Insts[Chain.Count - 1].opcode != ReturnOpcode)
    Problems.push_back(at(Chain.Count - 1, "the last record is not a return"));
  return Problems;
}

} // namespace pxc::listing
