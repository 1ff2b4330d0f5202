//===- InstDesc.cpp - Stand-in back end: opcode descriptions --------------===//
//
// Answers KLDPolyvexGetInputInstDesc, and the listings' mnemonics, from the
// table in PolyvexOpcodes.def.
// An opcode the table lacks gets a default description and is counted, so
// that tests can tell when the writer emits something the back end does not
// know.
//
//===----------------------------------------------------------------------===//
#include "kld_polyvex.h"
#include "kld_standin_names.h"

#include <array>
#include <atomic>

namespace {

constexpr uint32_t OpcodeLimit = 512;

struct OpcodeTable {
  std::array<PolyvexInstDesc, OpcodeLimit> Descs{};
  std::array<bool, OpcodeLimit> Known{};
  std::array<const char *, OpcodeLimit> Mnemonics{};
};

OpcodeTable buildTable() {
  OpcodeTable Table;
#define POLYVEX_OPCODE(OPCODE, MNEMONIC, DESTINATIONS, SOURCES, ROLE)                              \
  static_assert((OPCODE) < OpcodeLimit, "opcode past the table");                                  \
  static_assert((SOURCES) <= POLYVEX_MAX_SOURCES, "too many sources");                             \
  Table.Descs[OPCODE] = PolyvexInstDesc{DESTINATIONS, SOURCES};                                    \
  Table.Known[OPCODE] = true;                                                                      \
  Table.Mnemonics[OPCODE] = MNEMONIC;
#include "PolyvexOpcodes.def"
  return Table;
}

const OpcodeTable &table() {
  static const OpcodeTable Table = buildTable();
  return Table;
}

// What an unknown opcode is taken for: one destination, no sources.
constexpr PolyvexInstDesc UnknownOpcode{1, 0};
std::atomic<unsigned> UnknownQueries{0};

} // namespace

extern "C" {

const PolyvexInstDesc *KLDPolyvexGetInputInstDesc(uint32_t Opcode, uint32_t /*Variant*/) {
  const OpcodeTable &Table = table();
  if (Opcode < OpcodeLimit && Table.Known[Opcode])
    return &Table.Descs[Opcode];
  ++UnknownQueries;
  return &UnknownOpcode;
}

int KLDStandInKnowsOpcode(uint32_t Opcode) {
  return Opcode < OpcodeLimit && table().Known[Opcode] ? 1 : 0;
}

const char *KLDStandInOpcodeMnemonic(uint32_t Opcode) {
  return Opcode < OpcodeLimit ? table().Mnemonics[Opcode] : nullptr;
}

unsigned KLDStandInUnknownOpcodeQueries(void) { return UnknownQueries; }
}
