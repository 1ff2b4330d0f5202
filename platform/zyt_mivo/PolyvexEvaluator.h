//===- PolyvexEvaluator.h - Stand-in back end: running records --*- C++ -*-===//
//
// The stand-in runs the instruction records the compiler hands over, one
// work-item at a time, so that tests can compare what a translated kernel
// computes with what its LLVM function computes. What each opcode does is
// written down in EvalOpcodes.def; an opcode without a row there stops the
// run with a message, as do faults of the program (a branch to a missing
// label, an access outside memory, a zero divisor).
//
// The state is split the way a work-group splits it: EvalProgram is the
// read-only view of the records, EvalMemory the memory every work-item of a
// group shares (global and local), EvalWorkItem the registers, private
// arrays and position of one work-item. A run stops at the end of the entry
// function, at a fault, at the step limit, or (when asked) at a barrier, so
// that a group can be run phase by phase.
//
// Not product code: reached only through the KLDStandIn* test calls.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zyt_standin {

// The kinds of EvalOpcodes.def.
enum class EvalKind : uint8_t {
  Unknown,
  Add,
  Sub,
  Mul,
  MulAdd,
  Reciprocal,
  ReciprocalSqrt,
  Fraction,
  LeadingSigns,
  Min,
  Max,
  Abs,
  Log2,
  Sqrt,
  Floor,
  Ceil,
  LowestBit,
  LeadingZeros,
  PopCount,
  BitReverse,
  BitInsert,
  BitExtractU,
  BitExtractS,
  Magnitude64,
  MoveNearest,
  Divide,
  MulWide,
  DivRem,
  AddWide,
  MulAddWide,
  Rotate,
  HighestBit,
  Unpack,
  Pack,
  PackSeed,
  AddToPair,
  MulAddToPair,
  CmpEq,
  CmpGe,
  CmpLt,
  CmpNe,
  CmpGt,
  CmpLe,
  IsNaN,
  Select,
  And,
  Shl,
  Ashr,
  Not,
  Or,
  Lshr,
  Xor,
  Move,
  SelectConstantBuffer,
  Add64,
  Mul64,
  Sub64,
  Lshr64,
  Shl64,
  Ashr64,
  Div64,
  Rem64,
  Eq64,
  Ne64,
  Lt64,
  Ge64,
  HighestBit64,
  Rotate64,
  MulHigh64,
  AddHigh64,
  FunctionStart,
  Label,
  Branch,
  CondBranch,
  If,
  Else,
  EndIf,
  Switch,
  Case,
  DefaultCase,
  EndArm,
  EndSwitch,
  Call,
  Return,
  Unreachable,
  GlobalLoad,
  GlobalStore,
  GenericLoad,
  GenericStore,
  ToGeneric,
  GlobalToGeneric,
  FromGeneric,
  LocalTransfer,
  GlobalCompareExchange,
  Reserve,
  Unreserve,
  LocalAtomicAdd,
  LocalAtomicMin,
  LocalAtomicMax,
  Barrier,
  Fence,
};

// What the evaluator does with an opcode (Unknown when it has no row).
EvalKind evalKindOf(uint32_t Opcode);

// The records of one kernel in link order, with every structural match the
// run needs worked out once.
class EvalProgram {
public:
  // False (with Error set) when the records cannot be run: a cycle in the
  // links, an unbalanced conditional or switch.
  bool build(const PolyvexInst *First, std::string &Error);

  size_t size() const { return Records.size(); }
  const PolyvexInst &at(size_t I) const { return *Records[I]; }
  // Index of the entry function's first record.
  size_t entry() const { return Entry; }
  // The record after which control continues: the matching 137/138 of a 160,
  // the 138 of a 137, the 164 of a 142; npos when there is none.
  size_t match(size_t I) const;
  // The first record of the function with that label number; npos if none.
  size_t function(uint32_t Label) const;
  // The 155 of a label inside the function that holds record From.
  size_t label(size_t From, uint32_t Label) const;
  // The arms of the switch opened at record I: case values and record
  // indices, then the default arm (npos when none) and the 164.
  struct SwitchArms {
    std::vector<std::pair<uint32_t, size_t>> Cases;
    size_t Default = npos;
    size_t End = npos;
  };
  const SwitchArms *switchArms(size_t I) const;

  static constexpr size_t npos = ~size_t(0);

private:
  std::vector<const PolyvexInst *> Records;
  std::vector<size_t> FunctionOf; // index of the 145 that owns each record
  std::unordered_map<size_t, size_t> Matches;
  std::unordered_map<uint32_t, size_t> Functions;
  std::map<std::pair<size_t, uint32_t>, size_t> Labels;
  std::unordered_map<size_t, SwitchArms> Switches;
  size_t Entry = 0;
};

// Memory shared by the work-items of a group: global buffers the caller maps
// (host memory, addressed by 64-bit byte addresses) and local memory, one
// byte array per buffer number.
class EvalMemory {
public:
  bool mapGlobal(uint64_t Address, void *Bytes, size_t Size);
  // The host bytes of [Address, Address + Size), or null when they are not
  // all inside one mapped buffer.
  uint8_t *global(uint64_t Address, size_t Size);
  // Local buffer Bank, grown to hold [Offset, Offset + Size); null past the
  // local-memory limit.
  uint8_t *local(uint32_t Bank, uint64_t Offset, size_t Size);
  // Whether the local word at byte Offset of buffer Bank holds a half's
  // encoding, as the work-item that wrote it left it; the form lives with
  // the word, so that every work-item of the group reads it alike.
  bool localHalf(uint32_t Bank, uint64_t Offset) const;
  // The form of the word just written at byte Offset.
  void setLocalForm(uint32_t Bank, uint64_t Offset, bool HalfEncoding);
  // Bytes written without a form (narrow elements, the host's copies): no
  // word that overlaps them holds a half's encoding any more.
  void clearLocalForms(uint32_t Bank, uint64_t Offset, size_t Size);

  // The running offset of the output buffer at Address before Size bytes
  // are added to it; unreserve takes them off and answers the new offset.
  uint32_t reserve(uint64_t Address, uint32_t Size);
  uint32_t unreserve(uint64_t Address, uint32_t Size);

  static constexpr size_t LocalLimit = 1u << 20;

private:
  struct Mapping {
    uint64_t Address;
    uint8_t *Bytes;
    size_t Size;
  };
  std::vector<Mapping> Mappings;
  std::map<uint32_t, std::vector<uint8_t>> Local;
  // (bank, byte offset) of the local words that hold a half's encoding.
  std::set<std::pair<uint32_t, uint64_t>> LocalHalfWords;
  std::map<uint64_t, uint32_t> Reserved;
};

enum class EvalStatus { Running, Finished, AtBarrier, Fault, StepLimit };

class EvalWorkItem {
public:
  EvalWorkItem(const EvalProgram &Program, EvalMemory &Memory);

  // A value (a float's bits or an integer), as the driver writes uniforms.
  void setRegister(uint32_t Kind, uint32_t Bank, uint32_t Number, uint32_t Channel, uint32_t Value);
  // A half's encoding, as the driver passes a half argument.
  void setHalfRegister(uint32_t Kind, uint32_t Bank, uint32_t Number, uint32_t Channel,
                       uint32_t Bits);
  uint32_t getRegister(uint32_t Kind, uint32_t Bank, uint32_t Number, uint32_t Channel) const;

  // Runs until the entry function returns, a fault, MaxSteps more records,
  // or, with StopAtBarrier, just after a barrier record. A later call goes
  // on from where the last one stopped.
  EvalStatus run(uint64_t MaxSteps, bool StopAtBarrier);

  EvalStatus status() const { return Status; }
  const std::string &message() const { return Message; }
  uint64_t steps() const { return Steps; }

  static constexpr size_t PrivateLimit = 1u << 20; // dwords per array

private:
  struct Location {
    uint32_t *Word = nullptr;
    uint32_t Immediate = 0;
    uint64_t Key = 0; // of Word, for its form
    // A word of local memory, whose form the group's memory keeps.
    bool Local = false;
    uint32_t LocalBank = 0;
    uint64_t LocalByte = 0;
  };
  // A result word and its form: whether it holds a half's encoding.
  struct TypedWord {
    TypedWord(uint32_t Bits, bool HalfEncoding = false) : Bits(Bits), HalfEncoding(HalfEncoding) {}
    uint32_t Bits;
    bool HalfEncoding;
  };

  void step();
  void fault(const std::string &Text);
  bool locate(const PolyvexOperand &Op, uint32_t Channel, bool ForWrite, Location &Out);
  // The word at channel Channel of the operand, with its form.
  TypedWord readChannel(const PolyvexOperand &Op, uint32_t Channel);
  // The same at the channel the operand's swizzle selects for lane Lane;
  // readLane when only the bits matter.
  TypedWord readTypedLane(const PolyvexOperand &Op, unsigned Lane);
  uint32_t readLane(const PolyvexOperand &Op, unsigned Lane) {
    return readTypedLane(Op, Lane).Bits;
  }
  void writeChannel(const PolyvexOperand &Op, uint32_t Channel, TypedWord Value);
  bool holdsHalf(const Location &L) const;
  void setForm(const Location &L, bool HalfEncoding);
  // Lane by lane over the destination's write mask.
  template <typename Fn> void forEachLane(const PolyvexInst &I, Fn &&Body);
  uint32_t indexValue(const PolyvexOperand &Op);
  uint32_t *registerWord(uint32_t Kind, uint32_t Bank, uint32_t Number, uint32_t Channel);

  void runArithmetic(const PolyvexInst &I, EvalKind Kind);
  void runPair(const PolyvexInst &I, EvalKind Kind);
  void runMemory(const PolyvexInst &I, EvalKind Kind);
  void runControl(const PolyvexInst &I, EvalKind Kind);
  // Count elements of the data operand's type between Bytes and the data
  // operand; ToMemory picks the direction. When the bytes are local memory,
  // Local says where, so that their words keep their forms.
  struct LocalPlace {
    uint32_t Bank;
    uint64_t Offset;
  };
  void transfer(const PolyvexOperand &Data, uint8_t *Bytes, size_t ElementSize, uint32_t Count,
                bool ToMemory, const LocalPlace *Local = nullptr);
  // The same between Data and private array 0 from byte Byte on (a generic
  // pointer into private memory).
  void transferPrivate(const PolyvexOperand &Data, uint64_t Byte, size_t ElementSize,
                       uint32_t Count, bool ToMemory);
  void jumpToLabel(const PolyvexOperand &Label);

  const EvalProgram &Program;
  EvalMemory &Memory;
  std::unordered_map<uint64_t, uint32_t> Registers;
  // The words (registers and private elements, by their keys) that hold a
  // half's encoding, as a 16-bit load or a half pack leaves it; every other
  // word holds a float as its value, or an integer. Local words keep their
  // form in the group's memory.
  std::unordered_set<uint64_t> HalfWords;
  std::map<uint32_t, std::vector<uint32_t>> Private;
  std::vector<size_t> CallStack;
  size_t Next;
  uint64_t Steps = 0;
  EvalStatus Status = EvalStatus::Running;
  std::string Message;
};

} // namespace zyt_standin
