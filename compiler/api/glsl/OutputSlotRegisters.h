//===- OutputSlotRegisters.h - Output slots at the words the code writes -*- C++ -*-===//
//
// An output slot's first register is the output word where the shader's
// code writes the slot's first component: the back end's output table and
// the output masks are indexed by those words. The writer lays the
// outputs out (the position in words 0-3, the others after it in module
// order) and reports each one's words among the kernel's resources; the
// slots, numbered by location, take their words from there.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

struct ComputeKernel;
struct GLSLCompilerState;
struct ResourceInfo;

namespace pxc {

struct ProgramResourcePart;
struct TranslatedSymbol;

// Register kind of the fragment inputs (four components a register).
constexpr uint32_t kFragmentInputKind = 1;
// Register kind of the output words (addressed one component at a time).
constexpr uint32_t kOutputWordKind = 12;
// Register kind of a tessellation control stage's patch words.
constexpr uint32_t kPatchWordKind = 21;

// Where the code keeps one variable: its first word and how many.
struct WrittenWords {
  uint32_t first = 0;
  uint32_t count = 0;
};

// How many words a resource the kernel reports takes.
uint64_t KernelResourceWords(const ResourceInfo &R);

// The words of the variables the kernel reports in register file Kind
// (and bank Bank, when given), by their keys (the names the writer gives
// them), and by translated record.
std::map<std::string, WrittenWords>
WordsOfKernelResources(const ComputeKernel &Kernel, uint32_t Kind,
                       std::optional<uint32_t> Bank = std::nullopt);
std::map<const TranslatedSymbol *, WrittenWords>
WordsOfKernelVariables(const ProgramResourcePart &Part, const ComputeKernel &Kernel, uint32_t Kind,
                       std::optional<uint32_t> Bank = std::nullopt);

// The words of Part's translated variables among ByKey, by record.
std::map<const TranslatedSymbol *, WrittenWords>
WordsOfRecords(const ProgramResourcePart &Part, const std::map<std::string, WrittenWords> &ByKey);

// The input words the kernel's code reads (register file Kind, a word a
// component); Indexed when it reads some through an index register, whose
// words it does not tell.
struct ReadInputWords {
  std::set<uint32_t> words;
  bool indexed = false;
};
ReadInputWords InputWordsTheCodeReads(const ComputeKernel &Kernel, uint32_t Kind);

// One past the last output word the code writes for the program's outputs
// between stages that take slots (Written, the kernel's output words); 0
// when it writes none. The back end keeps output words below
// KLD_HW_OUTPUT_REGISTERS only.
uint64_t WrittenOutputWordsEnd(const ProgramResourcePart &Part,
                               const std::map<const TranslatedSymbol *, WrittenWords> &Written);

// One past the last output word the kernel's code names as a destination,
// words of no output's slot among them (the point size desktop keeps when
// the shader does not write it); a store through an index register names
// its base only. 0 when the code writes none.
uint64_t OutputWordsEndTheCodeNames(const ComputeKernel &Kernel);

// Points every output slot of Part at the words the code writes for it
// (Written, the kernel's output words). Slots of outputs the code never
// reaches take words past every written one, four per slot, so that no
// slot shares a word with another. False when varyings that share a slot
// (at different components of its location) were written where no one
// first word serves them all.
bool PlaceOutputSlotsAtWrittenWords(
    ProgramResourcePart &Part, const std::map<const TranslatedSymbol *, WrittenWords> &Written);

} // namespace pxc
