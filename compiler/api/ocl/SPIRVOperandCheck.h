//===- SPIRVOperandCheck.h - Operands of SPIR-V instructions ----*- C++ -*-===//
//
// The SPIR-V reader takes every operand on trust: an id outside the bound,
// an id of the wrong kind (a value where a type belongs), a word count
// that is not the opcode's, a type used before it is declared or an atomic
// scope it has no mapping for ends the process inside it. The check walks
// each instruction once against the operand tables made from the SPIR-V
// grammar at build time and keeps what it learnt of each id for the
// instructions after it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/DenseMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pxc {
namespace ocl {

class SPIRVOperandCheck {
public:
  explicit SPIRVOperandCheck(uint32_t Bound) : Bound(Bound) {}

  // Checks one instruction; Words[0] holds its opcode and word count, which
  // the caller has checked against the module's size. Returns why the
  // instruction is refused, empty when it is sound.
  std::string visit(const uint32_t *Words, uint32_t Count);
  // What the module still lacks after its last instruction: ids named but
  // never defined, an unfinished function.
  std::string finish();
  // Whether an instruction checked so far defined Id as an imported
  // instruction set or a string.
  bool isImportOrString(uint32_t Id) const;

  enum class IdKind : uint8_t {
    None,
    Type,
    ForwardPointer,
    Value,
    Function,
    Label,
    String,
    ExtInstSet,
    DecorationGroup,
  };
  struct IdInfo {
    IdKind Kind = IdKind::None;
    uint16_t Opcode = 0;
    uint32_t Type = 0;    // a value's type
    uint32_t Literal = 0; // a type's width; a constant's first word
  };

private:
  struct Walk;
  const IdInfo *find(uint32_t Id) const;
  std::string walkOperands(Walk &W, uint32_t First, uint32_t Count);
  std::string walkOperand(Walk &W, uint32_t Row);
  std::string checkId(Walk &W, uint32_t Id, uint8_t Role);
  std::string checkLayout(uint32_t Opcode, uint8_t Flags);
  std::string checkValueTypes(const Walk &W) const;
  std::string checkAccessChain(const Walk &W) const;
  std::string noteValueUse(uint32_t Id);
  std::string noteBlockStructure(const Walk &W);
  std::string checkDominance() const;

  uint32_t Bound;
  llvm::DenseMap<uint32_t, IdInfo> Ids;
  // Ids named before their definition, with the role they were named in
  // and, for the values an OpPhi merges, the type they must have.
  struct PendingId {
    uint32_t Id;
    uint8_t Role;
    uint32_t Type;
  };
  std::vector<PendingId> Pending;
  // The member types of every struct and the parameter count and types of
  // every function type, one after another.
  std::vector<uint32_t> StructMembers;
  bool InFunction = false;
  bool InBlock = false;
  bool SeenLabel = false;
  // The open function's type and the parameters declared so far.
  uint32_t FunctionType = 0;
  uint32_t ParameterCount = 0;
  bool SeenParameters = false;
  // Values defined inside functions, with the number of their function: a
  // value is used only inside its own.
  uint32_t FunctionNumber = 0;
  llvm::DenseMap<uint32_t, uint32_t> ValueFunction;
  // The open function's blocks, for the check at its end that each value's
  // definition dominates its uses (the reader assumes it).
  struct OpenFunction {
    std::vector<uint32_t> Labels;                       // by block number
    std::vector<std::vector<uint32_t>> Successors;      // label ids
    llvm::DenseMap<uint32_t, uint32_t> DefiningBlock;   // value → block number
    std::vector<std::pair<uint32_t, uint32_t>> Uses;    // (block number, value)
    std::vector<std::pair<uint32_t, uint32_t>> PhiUses; // (incoming label, value)
  } Blocks;
};

} // namespace ocl
} // namespace pxc
