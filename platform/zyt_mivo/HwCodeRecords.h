//===- HwCodeRecords.h - Stand-in back end: the records a compile reads ---===//
//
// What both forms of KLDPolyvexCompileToHw do with the instruction list:
// follow its links with the structural checks, and serialise the records
// into the code block of KLD_HW_CODE_MAGIC.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zyt_standin {

constexpr uint32_t KindLabel = 9;
constexpr uint32_t KindImmediate = 15;
constexpr uint32_t KindLimit = 32;
constexpr uint32_t BankLimit = 64;
// Register numbers are 32-bit in the records. A kernel of the record limit
// names far fewer registers than this; a number past it is an operand
// never filled in.
constexpr uint32_t RegisterLimit = uint32_t(1) << 28;
constexpr size_t RecordLimit = size_t(1) << 22;

// A message to the context's callback, if it has one.
void reportTo(KLDPolyvexContext *Context, const char *Format, ...);

// The operands an opcode's description gives a record, destinations first;
// returns their number, Destinations the destinations among them.
unsigned operandsOf(const PolyvexInst &I, const PolyvexOperand **Ops, unsigned &Destinations);

// Follows the links from First, checking every record (no cycle, a known
// opcode, operands in range), up to and including a record of StopOpcode
// (0: to the end), and appends them to Records; each operand also goes to
// OnOperand. The records Records already holds come before First in the
// program, and messages number the records in that order. False, with a
// message, for a list the back end cannot take.
bool walkRecordList(KLDPolyvexContext *Context, const PolyvexInst *First, uint32_t StopOpcode,
                    std::vector<const PolyvexInst *> &Records,
                    const std::function<void(const PolyvexOperand &)> &OnOperand = nullptr);

// The code block, in the layout kld_polyvex.h gives for KLD_HW_CODE_MAGIC.
std::vector<uint32_t> serialiseRecords(const std::vector<const PolyvexInst *> &Records);

} // namespace zyt_standin
