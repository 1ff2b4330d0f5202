//===- HwCodeRecords.cpp - Stand-in back end: the records a compile reads -===//
#include "HwCodeRecords.h"

#include "BackendContext.h"

#include <cstdarg>
#include <set>

namespace zyt_standin {

namespace {

// Every field is unsigned-compared against an exclusive limit, so register 2^28 - 1 passes and
// 2^28 fails.
bool operandInRange(const PolyvexOperand &Op) {
  if (Op.regKind >= KindLimit || Op.bank >= BankLimit)
    return false;
  // Labels and immediates skip this limit, as their number may use all 32 bits.
  if (Op.regKind != KindLabel && Op.regKind != KindImmediate && Op.regNumber >= RegisterLimit)
    return false;
  // The index register counts only under index kind 6; under other kinds it may hold anything.
  return Op.indexKind != 6 || Op.indexRegister < RegisterLimit;
}

// Appends eight words per operand, with the flags moved up to bit 16 of the fifth.
void putOperand(std::vector<uint32_t> &Code, const PolyvexOperand &Op) {
  Code.insert(Code.end(), {Op.regKind, Op.bank, Op.regNumber, Op.dataType,
                           uint32_t(Op.swizzle) | uint32_t(Op.flags) << 16, Op.indexKind,
                           Op.indexRegister, Op.indexScale});
}

} // namespace

void reportTo(KLDPolyvexContext *Context, const char *Format, ...) {
  if (!Context || !Context->message)
    return;
  va_list Args;
  va_start(Args, Format);
  // The callback must use Args before it returns, since va_end then ends the list.
  Context->message(Context->user, Format, Args);
  va_end(Args);
}

unsigned operandsOf(const PolyvexInst &I, const PolyvexOperand **Ops, unsigned &Destinations) {
  const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(I.opcode, 0);
  unsigned N = 0;
  if (Desc->destinations >= 1)
    Ops[N++] = &I.dest;
  if (Desc->destinations >= 2)
    Ops[N++] = &I.dest2;
  Destinations = N;
  for (unsigned S = 0; S != Desc->sources && S != POLYVEX_MAX_SOURCES; ++S)
    Ops[N++] = &I.src[S];
  return N;
}

bool walkRecordList(KLDPolyvexContext *Context, const PolyvexInst *First, uint32_t StopOpcode,
                    std::vector<const PolyvexInst *> &Records,
                    const std::function<void(const PolyvexOperand &)> &OnOperand) {
  // Records already walked (main's, when the functions after it follow)
  // come first in the program: the new ones are numbered after them.
  std::set<const PolyvexInst *> Visited(Records.begin(), Records.end());
  unsigned Index = unsigned(Records.size());
  for (const PolyvexInst *I = First; I; I = I->next, ++Index) {
    // The limit counts records from earlier walks too, and reaching it gives the same message as a
    // repeated record.
    if (!Visited.insert(I).second || Records.size() == RecordLimit) {
      reportTo(Context, "Instruction list does not end: record %u links back.", Index);
      return false;
    }
    // Must precede operandsOf, which would take an unknown opcode for one destination without
    // sources.
    if (!KLDStandInKnowsOpcode(I->opcode)) {
      reportTo(Context, "Unknown opcode %u in record %u.", I->opcode, Index);
      return false;
    }
    const PolyvexOperand *Ops[2 + POLYVEX_MAX_SOURCES];
    unsigned Destinations;
    const unsigned N = operandsOf(*I, Ops, Destinations);
    for (unsigned K = 0; K != N; ++K) {
      if (!operandInRange(*Ops[K])) {
        reportTo(Context, "Operand %u of record %u (opcode %u) is out of range.", K, Index,
                 I->opcode);
        return false;
      }
      if (OnOperand)
        OnOperand(*Ops[K]);
    }
    // Appended only once all its operands pass; after a failure Records still holds the records
    // before the bad one.
    Records.push_back(I);
    // A list that ends without meeting StopOpcode still succeeds.
    if (StopOpcode && I->opcode == StopOpcode)
      break;
  }
  return true;
}

// Two header words, then seven per record plus its operands: one record with three operands takes
// 2 + 7 + 24 = 33 words.
std::vector<uint32_t> serialiseRecords(const std::vector<const PolyvexInst *> &Records) {
  std::vector<uint32_t> Code = {KLD_HW_CODE_MAGIC, uint32_t(Records.size())};
  for (const PolyvexInst *I : Records) {
    const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(I->opcode, 0);
    Code.insert(Code.end(), {I->opcode, I->flagWord, I->flags2, I->auxiliaryWord,
                             uint32_t(I->precise), Desc->destinations, Desc->sources});
    const PolyvexOperand *Ops[2 + POLYVEX_MAX_SOURCES];
    unsigned Destinations;
    const unsigned N = operandsOf(*I, Ops, Destinations);
    for (unsigned K = 0; K != N; ++K)
      putOperand(Code, *Ops[K]);
  }
  return Code;
}

} // namespace zyt_standin
