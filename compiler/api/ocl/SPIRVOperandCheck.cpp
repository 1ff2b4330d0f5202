//===- SPIRVOperandCheck.cpp - Operands of SPIR-V instructions ------------===//
#include "api/ocl/SPIRVOperandCheck.h"

#include <algorithm>
#include <cstring>

namespace pxc {
namespace ocl {
namespace {

// What an operand of the grammar is, as far as the check needs to know.
enum class SPIRVOperand : uint8_t {
  // The id of the instruction's result type. Later operands depend on it, so the walk remembers
  // it.
  ResultType,
  // The id the instruction defines. visit enters it in Ids once the rest has passed.
  Result,
  Value,          // a typed id defined before, or later in an OpPhi
  PointerValue,   // a value of a pointer type
  CompositeValue, // a value of a vector, matrix, array or struct type
  Int32Value,     // a value of a 32-bit integer type
  VectorValue,    // a value of a vector type
  ReserveIdValue, // a pipe reservation
  ImageValue,     // an image
  PipeValue,      // a pipe
  Type,           // a declared type
  Constant,       // a constant defined before
  Label,
  Function,
  StringId,
  ExtInstSet,
  DecorationGroup,
  AnyId,          // a name or decoration target: defined anywhere
  ForwardPointer, // the pointer type declared ahead of its definition
  Scope,
  Semantics,
  // One word that is taken without a look at its value.
  Literal,
  String,
  ContextNumber,    // as wide as the result type
  ExtInstNumber,    // an instruction of the extended set before it
  SpecOpcode,       // OpSpecConstantOp's opcode; ids follow
  PairLiteralLabel, // OpSwitch: a selector-wide literal and a label
  PairAnyLiteral,
  PairValueLabel, // OpPhi: a value and its parent block
  // A word looked up in an enumeration table; the value found may bring operands of its own.
  Enum,
};
// One operand must be there, an optional one is read if words are left, and Many takes all the
// words that remain.
enum class SPIRVQuantity : uint8_t { One, Optional, Many };

// One operand of the grammar. EnumIndex matters to the Enum kind alone, where it selects the row
// of SPIRVEnumRows.
struct SPIRVOperandRow {
  SPIRVOperand Kind;
  uint8_t EnumIndex;
  SPIRVQuantity Count;
};
// FirstOperand and OperandCount cut the instruction's operands out of SPIRVOperandRows. The rows
// must be in ascending order of Opcode, as they are found by binary search.
struct SPIRVInstructionRow {
  uint16_t Opcode;
  uint16_t FirstOperand;
  uint8_t OperandCount;
  uint8_t Flags;
};
// An enumerant with its own operands, again as a slice of SPIRVOperandRows.
struct SPIRVEnumerantRow {
  uint32_t Value;
  uint16_t FirstOperand;
  uint8_t OperandCount;
};
// The enumerants of one enumeration lie side by side in SPIRVEnumerantRows, in ascending order of
// value. IsMask says that a word may combine several of them.
struct SPIRVEnumRow {
  uint16_t FirstEnumerant;
  uint16_t EnumerantCount;
  uint8_t IsMask;
};
// Fewest and Most bound the operand count, where a Most of SPIRVAnyCount sets no upper bound. Bit
// N of IdOperands marks operand N as an id, and bit 7 speaks for operand 7 and those after it.
struct SPIRVExtInstRow {
  uint16_t Number;
  uint8_t Fewest;
  uint8_t Most;
  uint8_t IdOperands;
};

#include "SPIRVOperandTables.inc"

// Instruction flags of the tables.
constexpr uint8_t SPIRVNamesLaterIds = 1;
constexpr uint8_t SPIRVDeclaresType = 2;
constexpr uint8_t SPIRVModuleLevelOnly = 4;
constexpr uint8_t SPIRVFunctionBodyOnly = 8;
constexpr uint8_t SPIRVGraphicsOnly = 16;

constexpr uint8_t SPIRVAnyCount = 255;

namespace spvop {
// The numbers are those of the SPIR-V standard. Many checks below test a range between two of
// these names, so what matters is the numeric order and not the order of this list.
enum : uint32_t {
  OpString = 7,
  OpExtInstImport = 11,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpTypePointer = 32,
  OpConstant = 43,
  OpSpecConstant = 50,
  OpFunction = 54,
  OpFunctionParameter = 55,
  OpFunctionEnd = 56,
  OpDecorationGroup = 73,
  OpPhi = 245,
  OpLabel = 248,
  OpBranch = 249,
  OpBranchConditional = 250,
  OpSwitch = 251,
  OpKill = 252,
  OpReturn = 253,
  OpReturnValue = 254,
  OpUnreachable = 255,
  OpLine = 8,
  OpNoLine = 317,
  OpTypeBool = 20,
  OpTypeVector = 23,
  OpTypeMatrix = 24,
  OpTypeArray = 28,
  OpTypeStruct = 30,
  OpTypeFunction = 33,
  OpTypeImage = 25,
  OpTypeQueue = 37,
  OpPtrCastToGeneric = 121,
  OpGetDefaultQueue = 303,
  OpQuantizeToF16 = 116,
  OpSNegate = 126,
  OpFNegate = 127,
  OpISubBorrow = 150,
  OpNot = 200,
  OpNamedBarrierInitialize = 328,
  OpMemoryNamedBarrier = 329,
  OpOrdered = 162,
  OpUnordered = 163,
  OpFOrdEqual = 180,
  OpFunctionCall = 57,
  OpAtomicLoad = 227,
  OpAtomicStore = 228,
  OpAtomicXor = 242,
  OpVariable = 59,
  OpLoad = 61,
  OpStore = 62,
  OpDecorate = 71,
  OpIAdd = 128,
  OpFMod = 141,
  OpLogicalEqual = 164,
  OpLogicalAnd = 167,
  OpSelect = 169,
  OpIEqual = 170,
  OpFUnordGreaterThanEqual = 191,
  OpShiftRightLogical = 194,
  OpBitwiseAnd = 199,
  OpBuildNDRange = 304,
  OpTypeReserveId = 36,
  OpTypePipe = 38,
  OpConvertUToPtr = 120,
  OpGenericCastToPtrExplicit = 123,
  OpEnqueueMarker = 291,
  OpEnqueueKernel = 292,
  OpTypeDeviceEvent = 35,
  OpGetKernelPreferredWorkGroupSizeMultiple = 296,
  OpAccessChain = 65,
  OpArrayLength = 68,
  OpGenericPtrMemSemantics = 69,
  OpPtrAccessChain = 67,
  OpInBoundsPtrAccessChain = 70,
  OpReadPipe = 274,
  OpReservedWritePipe = 277,
  OpGetNumPipePackets = 283,
  OpGetMaxPipePackets = 284,
  OpLifetimeStart = 256,
  OpLifetimeStop = 257,
};
} // namespace spvop

// The scopes and memory orders that atomics and barriers are mapped from:
// CrossDevice to Invocation, and at most one order among the storage
// classes the semantics make visible.
constexpr uint32_t SPIRVHighestScope = 4;
// The storage class that marks a variable as a built-in one, which checkId allows in loads alone.
constexpr uint32_t InputStorage = 1;
constexpr uint32_t GenericStorage = 8;
constexpr uint32_t SPIRVOrderBits = 0x2 | 0x4 | 0x8 | 0x10;
constexpr uint32_t SPIRVStorageBits = 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800;

// Returns null for an opcode the table lacks. lower_bound yields the first row not below the key,
// so the opcode has to be compared once more.
const SPIRVInstructionRow *findSPIRVInstructionRow(uint32_t Opcode) {
  const auto *End = std::end(SPIRVInstructionRows);
  const auto *It = std::lower_bound(
      std::begin(SPIRVInstructionRows), End, Opcode,
      [](const SPIRVInstructionRow &Row, uint32_t Key) { return Row.Opcode < Key; });
  return It != End && It->Opcode == Opcode ? It : nullptr;
}

// Searches the slice of one enumeration only, because the same value means different things in
// different enumerations.
const SPIRVEnumerantRow *findSPIRVEnumerant(uint8_t EnumIndex, uint32_t Value) {
  const SPIRVEnumRow &Enum = SPIRVEnumRows[EnumIndex];
  const auto *Begin = SPIRVEnumerantRows + Enum.FirstEnumerant;
  const auto *End = Begin + Enum.EnumerantCount;
  const auto *It =
      std::lower_bound(Begin, End, Value,
                       [](const SPIRVEnumerantRow &Row, uint32_t Key) { return Row.Value < Key; });
  return It != End && It->Value == Value ? It : nullptr;
}

const SPIRVExtInstRow *findOpenCLExtInstRow(uint32_t Number) {
  const auto *End = std::end(OpenCLExtInstRows);
  const auto *It =
      std::lower_bound(std::begin(OpenCLExtInstRows), End, Number,
                       [](const SPIRVExtInstRow &Row, uint32_t Key) { return Row.Number < Key; });
  return It != End && It->Number == Number ? It : nullptr;
}

// The storage classes the reader has an address space for, and the
// work-item built-ins it has a function for.
bool isMappedStorageClass(uint32_t Class) {
  switch (Class) {
  case 0:    // UniformConstant
  case 1:    // Input
  case 4:    // Workgroup
  case 5:    // CrossWorkgroup
  case 7:    // Function
  case 8:    // Generic
  case 5936: // DeviceOnlyINTEL
  case 5937: // HostOnlyINTEL
    return true;
  default:
    return false;
  }
}

bool isMappedBuiltIn(uint32_t BuiltIn) {
  // NumWorkgroups to SubgroupLocalInvocationId, but for the unused 35.
  return BuiltIn >= 24 && BuiltIn <= 41 && BuiltIn != 35;
}

// Kernel opcodes the reader has no translation for (it ends the process
// on them).
bool isUnreadOpcode(uint32_t Opcode) {
  constexpr uint32_t OpOuterProduct = 147;
  return Opcode == spvop::OpQuantizeToF16 || Opcode == spvop::OpISubBorrow ||
         Opcode == spvop::OpNamedBarrierInitialize || Opcode == spvop::OpMemoryNamedBarrier ||
         Opcode == OpOuterProduct;
}

// The range runs from 249 to 255, the instructions that end a block.
bool isSPIRVTerminator(uint32_t Opcode) {
  return Opcode >= spvop::OpBranch && Opcode <= spvop::OpUnreachable;
}

// The range 41 to 52 runs from OpConstantTrue to OpSpecConstantOp, so specialisation constants are
// included.
bool isSPIRVConstantOpcode(uint32_t Opcode) { return Opcode >= 41 && Opcode <= 52; }

// Accepts a literal string that ends in a zero byte within Count words and sets Next to the word
// after it. "abc" takes one word; "abcd" fills one and needs a second word of zeros. Next is left
// alone on failure.
bool isSoundSPIRVString(const uint32_t *Words, uint32_t From, uint32_t Count, uint32_t &Next) {
  for (uint32_t At = From; At < Count; ++At) {
    unsigned char Bytes[4];
    std::memcpy(Bytes, &Words[At], 4);
    for (unsigned B = 0; B != 4; ++B)
      if (Bytes[B] == 0) {
        // The bytes after the terminator, up to the end of its word, must be zero too.
        for (unsigned Pad = B; Pad != 4; ++Pad)
          if (Bytes[Pad] != 0)
            return false;
        Next = At + 1;
        return true;
      }
  }
  return false;
}

} // namespace

// The state of one instruction's walk.
struct SPIRVOperandCheck::Walk {
  // The whole instruction, with the word that holds the opcode at index 0.
  const uint32_t *Words;
  uint32_t Count;
  uint32_t Opcode;
  uint8_t Flags;
  // Starts behind the opcode word. When the walk has succeeded it must equal Count, or words are
  // left over.
  uint32_t Next = 1; // the next operand word
  uint32_t ResultType = 0;
  uint32_t Result = 0;
  // OpSwitch reads the width of its case literals from this type, which is that of the selector.
  uint32_t FirstValueType = 0; // the type of the first value operand
  // ExtInstNumber needs it to know which table the instruction number belongs to.
  uint32_t LastExtInstSet = 0;
  // The types of the first value operands, 0 for one not yet defined.
  uint32_t ValueTypes[3] = {};
  unsigned ValueCount = 0;
};

const SPIRVOperandCheck::IdInfo *SPIRVOperandCheck::find(uint32_t Id) const {
  auto It = Ids.find(Id);
  return It == Ids.end() ? nullptr : &It->second;
}

bool SPIRVOperandCheck::isImportOrString(uint32_t Id) const {
  const IdInfo *Info = find(Id);
  return Info && (Info->Kind == IdKind::String || Info->Kind == IdKind::ExtInstSet);
}

// Checks one id against the role its operand gives it. An empty string means that it fits;
// otherwise the text is the rest of a sentence about the instruction. An id with no entry yet is
// refused or put in Pending, and finish calls this method again for those once the module has been
// read.
std::string SPIRVOperandCheck::checkId(Walk &W, uint32_t Id, uint8_t RoleByte) {
  const SPIRVOperand Role = SPIRVOperand(RoleByte);
  // Valid ids run from 1 to Bound - 1.
  if (Id == 0 || Id >= Bound)
    return "names id " + std::to_string(Id) + ", outside the module's bound.";
  const IdInfo *Info = find(Id);
  if (!Info) {
    const bool MayComeLater = (W.Flags & SPIRVNamesLaterIds) || W.Opcode == spvop::OpPhi ||
                              Role == SPIRVOperand::Label || Role == SPIRVOperand::Function ||
                              Role == SPIRVOperand::AnyId || Role == SPIRVOperand::StringId ||
                              Role == SPIRVOperand::ExtInstSet ||
                              Role == SPIRVOperand::DecorationGroup;
    // These roles need their definition at once, even in an instruction that may name later ids,
    // because the checks that follow read the type or the constant's value.
    if (!MayComeLater || Role == SPIRVOperand::ResultType || Role == SPIRVOperand::Scope ||
        Role == SPIRVOperand::Semantics || Role == SPIRVOperand::Constant)
      return "uses id " + std::to_string(Id) + " before its definition.";
    // For a value in an OpPhi the expected type is kept as well, so that finish can compare it. A
    // 0 means there is nothing to compare.
    Pending.push_back(
        {Id, RoleByte, Role == SPIRVOperand::Value && W.Opcode == spvop::OpPhi ? W.ResultType : 0});
    return "";
  }
  bool Fits = true;
  switch (Role) {
  case SPIRVOperand::ResultType:
  case SPIRVOperand::Type:
    // A pointer declared ahead passes as a type, which lets a struct hold a pointer to itself.
    Fits = Info->Kind == IdKind::Type || Info->Kind == IdKind::ForwardPointer;
    break;
  case SPIRVOperand::PointerValue:
  case SPIRVOperand::CompositeValue:
  case SPIRVOperand::Int32Value:
  case SPIRVOperand::VectorValue:
  case SPIRVOperand::ReserveIdValue:
  case SPIRVOperand::ImageValue:
  case SPIRVOperand::PipeValue:
  case SPIRVOperand::Value:
    Fits = Info->Kind == IdKind::Value;
    // The reader turns built-in variables into calls: it knows loads of
    // them and nothing else.
    if (Fits && Info->Opcode == spvop::OpVariable && Info->Literal == InputStorage &&
        W.Opcode != spvop::OpLoad)
      return "uses built-in variable " + std::to_string(Id) + " other than by loading it.";
    if (Fits && Role != SPIRVOperand::Value) {
      const IdInfo *Type = find(Info->Type);
      const uint32_t Op = Type ? Type->Opcode : 0;
      // The composite test is the default answer; each of the other roles replaces it with its own
      // below.
      bool Shaped = Op == spvop::OpTypeVector || Op == spvop::OpTypeMatrix ||
                    Op == spvop::OpTypeArray || Op == spvop::OpTypeStruct;
      if (Role == SPIRVOperand::PointerValue)
        Shaped = Op == spvop::OpTypePointer;
      else if (Role == SPIRVOperand::ImageValue)
        Shaped = Op == spvop::OpTypeImage;
      else if (Role == SPIRVOperand::ReserveIdValue)
        Shaped = Op == spvop::OpTypeReserveId;
      else if (Role == SPIRVOperand::PipeValue)
        Shaped = Op == spvop::OpTypePipe;
      else if (Role == SPIRVOperand::VectorValue)
        Shaped = Op == spvop::OpTypeVector;
      else if (Role == SPIRVOperand::Int32Value)
        Shaped = Op == spvop::OpTypeInt && Type->Literal == 32;
      if (!Shaped)
        return "takes id " + std::to_string(Id) + ", a value of the wrong type.";
    }
    // A value in an OpPhi is used at the end of its parent block, not where the OpPhi stands, so
    // noteBlockStructure records it instead.
    if (Fits && W.Opcode != spvop::OpPhi)
      if (std::string Why = noteValueUse(Id); !Why.empty())
        return Why;
    if (Fits && !W.FirstValueType)
      W.FirstValueType = Info->Type;
    // The first three are enough for the checks in checkValueTypes that go by position, such as a
    // selection's condition and its two values.
    if (Fits && W.ValueCount < 3)
      W.ValueTypes[W.ValueCount++] = Info->Type;
    break;
  case SPIRVOperand::Constant:
    // OpConstantOp results and specialisation constants pass here as well; scopes and semantics
    // below are stricter.
    Fits = Info->Kind == IdKind::Value && isSPIRVConstantOpcode(Info->Opcode);
    break;
  case SPIRVOperand::Label:
    Fits = Info->Kind == IdKind::Label;
    break;
  case SPIRVOperand::Function:
    Fits = Info->Kind == IdKind::Function;
    break;
  case SPIRVOperand::StringId:
    Fits = Info->Kind == IdKind::String;
    break;
  case SPIRVOperand::ExtInstSet:
    Fits = Info->Kind == IdKind::ExtInstSet;
    break;
  case SPIRVOperand::DecorationGroup:
    Fits = Info->Kind == IdKind::DecorationGroup;
    break;
  case SPIRVOperand::Scope:
  case SPIRVOperand::Semantics: {
    const IdInfo *Type = find(Info->Type);
    // The number itself is examined next, so it must be an OpConstant, whose recorded word is
    // final; a specialisation constant can still change.
    Fits = Info->Kind == IdKind::Value && Info->Opcode == spvop::OpConstant && Type &&
           Type->Opcode == spvop::OpTypeInt && Type->Literal == 32;
    if (!Fits)
      return "takes id " + std::to_string(Id) +
             " for a scope or memory semantics, which is "
             "no 32-bit integer constant.";
    const uint32_t V = Info->Literal;
    // A scope passes from 0 to 4. Semantics may hold known bits only, and x & (x - 1) is zero when
    // at most one order bit is set: 0x108 has the order 0x8 and 0x8 & 0x7 is 0, while 0x6 gives
    // 0x6 & 0x5 = 0x4 and is refused.
    const bool Mapped = Role == SPIRVOperand::Scope
                            ? V <= SPIRVHighestScope
                            : (V & ~(SPIRVOrderBits | SPIRVStorageBits)) == 0 &&
                                  ((V & SPIRVOrderBits) & ((V & SPIRVOrderBits) - 1)) == 0;
    if (!Mapped)
      return "takes " + std::to_string(V) + " for a " +
             (Role == SPIRVOperand::Scope ? "scope." : "memory semantics.");
    return "";
  }
  default: // AnyId
    break;
  }
  if (!Fits)
    return "names id " + std::to_string(Id) + ", which is not of the kind the operand takes.";
  return "";
}

// Takes the words of one operand, moves W.Next past them and checks them. It calls walkOperands
// for the operands that an enumerant brings along, so the two recurse into each other.
std::string SPIRVOperandCheck::walkOperand(Walk &W, uint32_t RowIndex) {
  const SPIRVOperandRow &Row = SPIRVOperandRows[RowIndex];
  const uint32_t *Words = W.Words;
  // Reads the next word and moves on, or returns false without moving when the instruction has no
  // more.
  const auto takeWord = [&](uint32_t &Out) {
    if (W.Next >= W.Count)
      return false;
    Out = Words[W.Next++];
    return true;
  };
  const std::string TooFew = "has too few operands.";
  uint32_t Word = 0;
  switch (Row.Kind) {
  case SPIRVOperand::ResultType:
    if (!takeWord(Word))
      return TooFew;
    W.ResultType = Word;
    return checkId(W, Word, uint8_t(SPIRVOperand::ResultType));
  case SPIRVOperand::Result:
    if (!takeWord(Word))
      return TooFew;
    if (Word == 0 || Word >= Bound)
      return "defines id " + std::to_string(Word) + ", outside the module's bound.";
    // The one id that may be defined again is a pointer declared ahead, and only by the
    // OpTypePointer that completes it.
    if (const IdInfo *Info = find(Word))
      if (!(Info->Kind == IdKind::ForwardPointer && W.Opcode == spvop::OpTypePointer))
        return "defines id " + std::to_string(Word) + " a second time.";
    // The id is not in Ids yet, so an operand that names the instruction's own result still counts
    // as undefined.
    W.Result = Word;
    return "";
  case SPIRVOperand::ForwardPointer:
    if (!takeWord(Word))
      return TooFew;
    if (Word == 0 || Word >= Bound)
      return "names id " + std::to_string(Word) + ", outside the module's bound.";
    if (find(Word))
      return "declares id " + std::to_string(Word) + " ahead after its definition.";
    // The entry lets types mention the pointer before its definition. finish refuses a pending id
    // that is still in this state at the end.
    Ids[Word].Kind = IdKind::ForwardPointer;
    return "";
  case SPIRVOperand::Literal:
    return takeWord(Word) ? "" : TooFew;
  case SPIRVOperand::String: {
    uint32_t Next = 0;
    if (W.Next >= W.Count)
      return TooFew;
    if (!isSoundSPIRVString(Words, W.Next, W.Count, Next))
      return "has a malformed literal operand.";
    W.Next = Next;
    return "";
  }
  case SPIRVOperand::ContextNumber: {
    const IdInfo *Type = find(W.ResultType);
    if (!Type || (Type->Opcode != spvop::OpTypeInt && Type->Opcode != spvop::OpTypeFloat))
      return "defines a constant of a type that is no number.";
    // Rounds the width up to whole words: 16 bits give 47 / 32 = 1 word, 64 bits give 95 / 32 = 2.
    const uint32_t Need = (Type->Literal + 31) / 32;
    // The number has to fill the rest of the instruction exactly, so this operand is the last one.
    if (W.Count - W.Next != Need)
      return "holds a value that is not as wide as its type.";
    W.Next += Need;
    return "";
  }
  case SPIRVOperand::PairLiteralLabel: {
    const IdInfo *Type = find(W.FirstValueType);
    if (!Type || Type->Opcode != spvop::OpTypeInt)
      return "switches on a value that is no integer.";
    // The literal is as wide as the selector, so a case takes two words for a 32-bit selector and
    // three for a 64-bit one.
    const uint32_t Width = (Type->Literal + 31) / 32;
    if (W.Count - W.Next < Width + 1)
      return TooFew;
    W.Next += Width;
    return checkId(W, Words[W.Next++], uint8_t(SPIRVOperand::Label));
  }
  case SPIRVOperand::PairAnyLiteral:
  case SPIRVOperand::PairValueLabel: {
    // Next never passes Count, so the unsigned difference cannot wrap around.
    if (W.Count - W.Next < 2)
      return TooFew;
    const uint32_t Id = Words[W.Next++];
    const uint32_t Second = Words[W.Next++];
    if (Row.Kind == SPIRVOperand::PairAnyLiteral)
      return checkId(W, Id, uint8_t(SPIRVOperand::AnyId));
    std::string Why = checkId(W, Id, uint8_t(SPIRVOperand::Value));
    if (!Why.empty())
      return Why;
    // A value already defined can be compared now; for a later one checkId has stored the result
    // type in Pending.
    if (const IdInfo *Info = find(Id); Info && Info->Type != W.ResultType)
      return "merges a value of another type than its own.";
    return checkId(W, Second, uint8_t(SPIRVOperand::Label));
  }
  case SPIRVOperand::ExtInstNumber: {
    if (!takeWord(Word))
      return TooFew;
    const IdInfo *Set = find(W.LastExtInstSet);
    // visit stores 1 for this set when it is imported. Of another set's instructions neither the
    // number nor the operands are looked at.
    if (Set && Set->Literal == 1) { // OpenCL.std
      const SPIRVExtInstRow *Inst = findOpenCLExtInstRow(Word);
      if (!Inst)
        return "calls extended instruction " + std::to_string(Word) + ", which the set lacks.";
      const uint32_t Left = W.Count - W.Next;
      if (Left < Inst->Fewest || (Inst->Most != SPIRVAnyCount && Left > Inst->Most))
        return "gives an extended instruction a wrong number of operands.";
      // The shift stops at 7, so operand 9 is judged by bit 7, as are the others beyond the mask's
      // eight bits.
      for (uint32_t I = 0; I != Left; ++I)
        if (Inst->IdOperands & (1u << std::min(I, 7u)))
          if (std::string Why = checkId(W, Words[W.Next + I], uint8_t(SPIRVOperand::Value));
              !Why.empty())
            return Why;
    }
    W.Next = W.Count; // the set's own operands
    return "";
  }
  case SPIRVOperand::SpecOpcode:
    if (!takeWord(Word))
      return TooFew;
    // The opcode inside OpSpecConstantOp only has to exist in the table. The words after it are
    // all taken as ids of values.
    if (!findSPIRVInstructionRow(Word))
      return "computes with an unknown opcode.";
    while (W.Next < W.Count)
      if (std::string Why = checkId(W, Words[W.Next++], uint8_t(SPIRVOperand::Value)); !Why.empty())
        return Why;
    return "";
  case SPIRVOperand::Enum: {
    if (!takeWord(Word))
      return TooFew;
    const SPIRVEnumRow &Enum = SPIRVEnumRows[Row.EnumIndex];
    // A plain enumeration is looked up by its whole value. So is a mask of zero, which has no bit
    // to go by and needs an enumerant of its own.
    if (!Enum.IsMask || Word == 0) {
      const SPIRVEnumerantRow *E = findSPIRVEnumerant(Row.EnumIndex, Word);
      if (!E)
        return "has an operand value " + std::to_string(Word) + " that SPIR-V does not define.";
      return walkOperands(W, E->FirstOperand, E->OperandCount);
    }
    // A mask's operands follow in the order of its bits.
    for (uint32_t Bit = 0; Bit != 32; ++Bit) {
      // A load's memory access of 0x3, for instance, is looked up as 0x1 and then 0x2, and the
      // alignment that belongs to 0x2 is read after it.
      if (!(Word & (1u << Bit)))
        continue;
      const SPIRVEnumerantRow *E = findSPIRVEnumerant(Row.EnumIndex, 1u << Bit);
      if (!E)
        return "has a mask bit " + std::to_string(Bit) + " that SPIR-V does not define.";
      if (std::string Why = walkOperands(W, E->FirstOperand, E->OperandCount); !Why.empty())
        return Why;
    }
    return "";
  }
  default: { // an id operand
    if (!takeWord(Word))
      return TooFew;
    // Noted before the next operand is reached, since the instruction number that follows is
    // looked up in this set.
    if (Row.Kind == SPIRVOperand::ExtInstSet)
      W.LastExtInstSet = Word;
    return checkId(W, Word, uint8_t(Row.Kind));
  }
  }
}

// Walks Count rows from First and stops at the first message. The loops end because walkOperand
// either takes at least one word or returns a message.
std::string SPIRVOperandCheck::walkOperands(Walk &W, uint32_t First, uint32_t Count) {
  for (uint32_t Row = First; Row != First + Count; ++Row) {
    switch (SPIRVOperandRows[Row].Count) {
    case SPIRVQuantity::One:
      if (std::string Why = walkOperand(W, Row); !Why.empty())
        return Why;
      break;
    case SPIRVQuantity::Optional:
      if (W.Next < W.Count)
        if (std::string Why = walkOperand(W, Row); !Why.empty())
          return Why;
      break;
    case SPIRVQuantity::Many:
      while (W.Next < W.Count)
        if (std::string Why = walkOperand(W, Row); !Why.empty())
          return Why;
      break;
    }
  }
  return "";
}

// Follows the module's structure with three flags: InFunction between OpFunction and
// OpFunctionEnd, InBlock between a label and its terminator, and SeenLabel once the function's
// first block has begun. It changes the flags as it goes, so it must run once for each
// instruction, in module order.
std::string SPIRVOperandCheck::checkLayout(uint32_t Opcode, uint8_t Flags) {
  switch (Opcode) {
  case spvop::OpFunction:
    if (InFunction)
      return "starts a function inside another.";
    InFunction = true;
    SeenLabel = false;
    return "";
  case spvop::OpFunctionParameter:
    // Parameters stand between OpFunction and the first label.
    return InFunction && !SeenLabel ? "" : "declares a parameter outside a function's head.";
  case spvop::OpFunctionEnd:
    // InBlock is still set if the last block has no terminator.
    if (!InFunction || InBlock)
      return "ends a function that is not open or a block that has no terminator.";
    InFunction = false;
    return "";
  case spvop::OpLabel:
    if (!InFunction || InBlock)
      return "starts a block outside a function or inside another block.";
    InBlock = SeenLabel = true;
    return "";
  // Line information may stand anywhere and changes no flag.
  case spvop::OpLine:
  case spvop::OpNoLine:
    return "";
  default:
    break;
  }
  if ((Flags & SPIRVModuleLevelOnly) && InFunction)
    return "stands inside a function.";
  if ((Flags & SPIRVFunctionBodyOnly) && !InBlock)
    return "stands outside a block.";
  // Catches instructions without either flag that stand in a function's head or between two
  // blocks.
  if (InFunction && !InBlock && !(Flags & SPIRVModuleLevelOnly))
    return "stands outside a block.";
  // The terminator still belongs to the block, so its own place is checked before the block is
  // closed.
  if (isSPIRVTerminator(Opcode))
    InBlock = false;
  return "";
}

// The type agreements the reader asserts on: what a load gives and a store
// takes is the pointee, both sides of a binary operation or comparison have
// one type, a selection's values have its type, a branch condition is a
// bool. Values defined later (in an OpPhi) are checked by no one.
std::string SPIRVOperandCheck::checkValueTypes(const Walk &W) const {
  const uint32_t Op = W.Opcode;
  // Gives 0 for what is no pointer, and since 0 is no valid id, it never equals a real type.
  const auto pointee = [&](uint32_t Type) -> uint32_t {
    const IdInfo *Info = find(Type);
    return Info && Info->Opcode == spvop::OpTypePointer ? Info->Type : 0;
  };
  constexpr uint32_t FunctionStorage = 7;
  if (Op == spvop::OpLoad && W.ValueCount >= 1 && pointee(W.ValueTypes[0]) != W.ResultType)
    return "loads through a pointer to another type.";
  if (Op == spvop::OpStore && W.ValueCount >= 2 && pointee(W.ValueTypes[0]) != W.ValueTypes[1])
    return "stores a value of another type than the pointer's.";
  if (Op == spvop::OpLifetimeStart || Op == spvop::OpLifetimeStop) {
    // The type's Literal is its storage class and its Type the pointee, as visit stores them for a
    // pointer.
    const IdInfo *Type = W.ValueCount >= 1 ? find(W.ValueTypes[0]) : nullptr;
    if (!Type || Type->Opcode != spvop::OpTypePointer || Type->Literal != FunctionStorage)
      return "marks the lifetime of what is no function variable.";
    // A size goes with byte pointers only.
    const IdInfo *Pointee = find(Type->Type);
    if (W.Words[2] != 0 &&
        !(Pointee && Pointee->Opcode == spvop::OpTypeInt && Pointee->Literal == 8))
      return "gives a lifetime size for what is no byte pointer.";
  }
  // An atomic works on the pointee's type; a store takes a value of it.
  if (Op >= spvop::OpAtomicLoad && Op <= spvop::OpAtomicXor && W.ValueCount >= 1) {
    const uint32_t Pointee = pointee(W.ValueTypes[0]);
    // A store has no result type to compare.
    bool Fits = Op == spvop::OpAtomicStore || Pointee == W.ResultType;
    for (unsigned I = 1; I < W.ValueCount; ++I)
      Fits = Fits && W.ValueTypes[I] == Pointee;
    if (!Fits)
      return "works on a value of another type than its pointer's.";
  }
  // The ranges are arithmetic (128 to 141), shifts and bitwise operations (194 to 199), logical
  // operations (164 to 167) and comparisons (170 to 191).
  const bool Binary = (Op >= spvop::OpIAdd && Op <= spvop::OpFMod) ||
                      (Op >= spvop::OpShiftRightLogical && Op <= spvop::OpBitwiseAnd) ||
                      (Op >= spvop::OpLogicalEqual && Op <= spvop::OpLogicalAnd) ||
                      (Op >= spvop::OpIEqual && Op <= spvop::OpFUnordGreaterThanEqual);
  const bool Unary = Op == spvop::OpSNegate || Op == spvop::OpFNegate || Op == spvop::OpNot;
  if (Unary && W.ValueCount >= 1 && W.ValueTypes[0] != W.ResultType)
    return "gives a result of another type than its operand.";
  if (Binary && W.ValueCount >= 2 && W.ValueTypes[0] != W.ValueTypes[1])
    return "combines values of two types.";
  // Integer comparisons compare integers, ordered and unordered ones floats.
  const bool IntegerCompare = Op >= spvop::OpIEqual && Op < spvop::OpFOrdEqual;
  const bool FloatCompare = (Op >= spvop::OpFOrdEqual && Op <= spvop::OpFUnordGreaterThanEqual) ||
                            Op == spvop::OpOrdered || Op == spvop::OpUnordered;
  if ((IntegerCompare || FloatCompare) && W.ValueCount >= 1) {
    const IdInfo *Type = find(W.ValueTypes[0]);
    // A vector is judged by its element type.
    if (Type && Type->Opcode == spvop::OpTypeVector)
      Type = find(Type->Type);
    if (!Type || Type->Opcode != (IntegerCompare ? spvop::OpTypeInt : spvop::OpTypeFloat))
      return "compares values of another kind of number than it compares.";
  }
  // Casts to and from the generic address space start or end there.
  if (Op >= spvop::OpPtrCastToGeneric && Op <= spvop::OpGenericCastToPtrExplicit &&
      W.ValueCount >= 1) {
    const IdInfo *From = find(W.ValueTypes[0]);
    const IdInfo *To = find(W.ResultType);
    // OpPtrCastToGeneric must arrive in the generic class, so its result type is examined; the
    // other two casts must start there, so the operand's type is.
    const uint32_t Generic =
        Op == spvop::OpPtrCastToGeneric ? (To ? To->Literal : 0) : (From ? From->Literal : 0);
    if (!From || From->Opcode != spvop::OpTypePointer || Generic != GenericStorage)
      return "casts a pointer to or from another storage class than the generic one.";
    if (!To || To->Type != From->Type)
      return "casts a pointer to one of another pointee type.";
  }
  if (Op == spvop::OpGetDefaultQueue) {
    const IdInfo *Type = find(W.ResultType);
    if (!Type || Type->Opcode != spvop::OpTypeQueue)
      return "gives the default queue another type than a queue.";
  }
  if (Op == spvop::OpGenericCastToPtrExplicit) {
    const IdInfo *Type = find(W.ResultType);
    // Word 4 is the storage class that the instruction itself names, which has to agree with that
    // of its result type.
    if (!Type || Type->Opcode != spvop::OpTypePointer || Type->Literal != W.Words[4])
      return "casts to a pointer of another storage class than it names.";
  }
  if ((Op >= spvop::OpLogicalEqual && Op <= spvop::OpLogicalAnd) ||
      (Op >= spvop::OpIEqual && Op <= spvop::OpFUnordGreaterThanEqual)) {
    const IdInfo *Type = find(W.ResultType);
    if (Type && Type->Opcode == spvop::OpTypeVector)
      Type = find(Type->Type);
    if (!Type || Type->Opcode != spvop::OpTypeBool)
      return "compares into a result that is no bool.";
  }
  if (Op == spvop::OpVariable) {
    const IdInfo *Type = find(W.ResultType);
    // Word 3 is the variable's storage class, given a second time by its pointer type.
    if (!Type || Type->Opcode != spvop::OpTypePointer || Type->Literal != W.Words[3])
      return "defines a variable whose type is no pointer of its storage class.";
  }
  // The range 65 to 70 also holds OpArrayLength and OpGenericPtrMemSemantics, which are no access
  // chains.
  if (Op >= spvop::OpAccessChain && Op <= spvop::OpInBoundsPtrAccessChain &&
      Op != spvop::OpArrayLength && Op != spvop::OpGenericPtrMemSemantics)
    return checkAccessChain(W);
  // ValueTypes[0] is the condition; the two values to choose from follow it.
  if (Op == spvop::OpSelect && W.ValueCount >= 3 &&
      (W.ValueTypes[1] != W.ResultType || W.ValueTypes[2] != W.ResultType))
    return "selects values of another type than its own.";
  // An ND-range has one dimension (an integer) or two or three (arrays).
  if (Op == spvop::OpBuildNDRange)
    for (unsigned I = 0; I != W.ValueCount; ++I) {
      const IdInfo *Type = find(W.ValueTypes[I]);
      const IdInfo *Element = Type ? find(Type->Type) : nullptr;
      const bool Fits = Type && (Type->Opcode == spvop::OpTypeInt ||
                                 (Type->Opcode == spvop::OpTypeArray && Element &&
                                  Element->Opcode == spvop::OpTypeInt &&
                                  (Type->Literal == 2 || Type->Literal == 3)));
      if (!Fits)
        return "builds an ND-range of other than one to three dimensions.";
    }
  // The pipe and enqueue calls' statuses, counts and sizes are 32-bit
  // integers; pointer casts give pointers.
  if ((Op >= spvop::OpReadPipe && Op <= spvop::OpReservedWritePipe) ||
      Op == spvop::OpGetNumPipePackets || Op == spvop::OpGetMaxPipePackets ||
      (Op >= spvop::OpEnqueueMarker && Op <= spvop::OpGetKernelPreferredWorkGroupSizeMultiple)) {
    const IdInfo *Type = find(W.ResultType);
    if (!Type || Type->Opcode != spvop::OpTypeInt || Type->Literal != 32)
      return "gives a pipe result another type than a 32-bit integer.";
  }
  // The reader declares the enqueue calls once from the first call's event
  // operands; a later call with events of another type ends the process.
  if (Op == spvop::OpEnqueueKernel || Op == spvop::OpEnqueueMarker) {
    // The wait events and the returned event are neighbours: words 7 and 8 of OpEnqueueKernel, and
    // words 5 and 6 of OpEnqueueMarker, which has no flags and no ND-range.
    const uint32_t FirstEvent = Op == spvop::OpEnqueueKernel ? 7 : 5;
    for (uint32_t At = FirstEvent; At != FirstEvent + 2; ++At) {
      const IdInfo *Event = find(W.Words[At]);
      const IdInfo *Type = Event ? find(Event->Type) : nullptr;
      const IdInfo *Pointee = Type ? find(Type->Type) : nullptr;
      if (!Type || Type->Opcode != spvop::OpTypePointer || Type->Literal != GenericStorage ||
          !Pointee || Pointee->Opcode != spvop::OpTypeDeviceEvent)
        return "takes id " + std::to_string(W.Words[At]) +
               " for events, which is no generic pointer to a device event.";
    }
  }
  if (Op >= spvop::OpConvertUToPtr && Op <= spvop::OpGenericCastToPtrExplicit) {
    const IdInfo *Type = find(W.ResultType);
    if (!Type || Type->Opcode != spvop::OpTypePointer)
      return "casts to what is no pointer.";
  }
  if (Op == spvop::OpFunctionParameter || Op == spvop::OpFunctionCall) {
    const IdInfo *Callee = Op == spvop::OpFunctionCall ? find(W.Words[3]) : nullptr;
    // A parameter is checked against the type of the function being read, a call against the type
    // its callee was declared with.
    const uint32_t TypeId = Op == spvop::OpFunctionParameter ? FunctionType
                            : Callee                         ? Callee->Literal
                                                             : 0;
    const IdInfo *Type = find(TypeId);
    if (Type && Type->Opcode == spvop::OpTypeFunction) {
      // Params[0] is the number of parameters and their types follow, as visit lays them out.
      const uint32_t *Params = &StructMembers[Type->Literal];
      if (Op == spvop::OpFunctionParameter) {
        // ParameterCount is the number of parameters before this one, and so its index. With two
        // parameters in the type, a third finds 2 >= 2 and is refused before the list is read past
        // its end.
        if (ParameterCount >= Params[0] || Params[1 + ParameterCount] != W.ResultType)
          return "declares a parameter that its function type lacks.";
      } else {
        // The arguments begin at word 4, after the opcode, the result type, the result and the
        // callee.
        if (W.Count - 4 != Params[0] || Type->Type != W.ResultType)
          return "calls a function with another number of arguments or result.";
        for (uint32_t I = 0; I != Params[0]; ++I) {
          const IdInfo *Arg = find(W.Words[4 + I]);
          if (Arg && Arg->Type != Params[1 + I])
            return "passes an argument of another type than the parameter's.";
        }
      }
    }
  }
  if (Op == spvop::OpFunction) {
    // The function type is the last operand; its return type is ours.
    const IdInfo *Type = find(W.Words[4]);
    if (!Type || Type->Opcode != spvop::OpTypeFunction || Type->Type != W.ResultType)
      return "declares a function with another type than a function type of its result.";
  }
  if (Op == spvop::OpBranchConditional && W.ValueCount >= 1) {
    const IdInfo *Type = find(W.ValueTypes[0]);
    if (!Type || Type->Opcode != spvop::OpTypeBool)
      return "branches on a value that is no bool.";
  }
  return "";
}

// An access chain's indices step into composites: a struct member by a
// constant inside the struct, an element of anything else; the result
// points to where the steps end.
std::string SPIRVOperandCheck::checkAccessChain(const Walk &W) const {
  const uint32_t Op = W.Opcode;
  const IdInfo *Base = W.ValueCount ? find(W.ValueTypes[0]) : nullptr;
  if (!Base || Base->Opcode != spvop::OpTypePointer)
    return "indexes through what is no pointer.";
  // Words: opcode, result type, result, base, [element,] indices.
  const bool WithElement = Op == spvop::OpPtrAccessChain || Op == spvop::OpInBoundsPtrAccessChain;
  uint32_t Current = Base->Type;
  // The element operand of the Ptr forms moves the pointer by whole pointees and leaves the type
  // as it is, so the walk skips it.
  for (uint32_t At = WithElement ? 5 : 4; At < W.Count; ++At) {
    const IdInfo *Index = find(W.Words[At]);
    const IdInfo *IndexType = Index ? find(Index->Type) : nullptr;
    if (!IndexType || IndexType->Opcode != spvop::OpTypeInt)
      return "indexes by what is no integer.";
    // A pointer declared ahead can have a pointee without an entry yet.
    const IdInfo *Type = find(Current);
    if (!Type)
      return "indexes into a type declared ahead only.";
    switch (Type->Opcode) {
    case spvop::OpTypeStruct: {
      // The members of a struct differ in type, so the index must be known here, and it must be
      // below the member count in Literal.
      if (Index->Opcode != spvop::OpConstant || Index->Literal >= Type->Literal)
        return "indexes a struct other than by a constant member number.";
      // A struct's Type is the position of its first member in StructMembers, not a type id.
      Current = StructMembers[Type->Type + Index->Literal];
      break;
    }
    case spvop::OpTypeArray:
    case spvop::OpTypeVector:
    case spvop::OpTypeMatrix:
      Current = Type->Type;
      break;
    default:
      return "indexes into a type that has no elements.";
    }
  }
  const IdInfo *Result = find(W.ResultType);
  if (!Result || Result->Opcode != spvop::OpTypePointer || Result->Type != Current)
    return "points to another type than its indices reach.";
  return "";
}

// Checks that a value belongs to the function being read, and records the use by block index for
// checkDominance, which can judge it only when the whole function is known.
std::string SPIRVOperandCheck::noteValueUse(uint32_t Id) {
  auto It = ValueFunction.find(Id);
  if (It == ValueFunction.end())
    return ""; // a module-level value
  // Function numbers grow by one with each OpFunction, so a different number means that the value
  // was defined in an earlier function.
  if (It->second != FunctionNumber || !InFunction)
    return "uses id " + std::to_string(Id) + ", a value of another function.";
  if (InBlock && !Blocks.Labels.empty())
    Blocks.Uses.push_back({uint32_t(Blocks.Labels.size() - 1), Id});
  return "";
}

// Blocks, their branches and what an OpPhi takes from which block.
std::string SPIRVOperandCheck::noteBlockStructure(const Walk &W) {
  const uint32_t Op = W.Opcode;
  const uint32_t *Words = W.Words;
  if (Op == spvop::OpFunction) {
    ++FunctionNumber;
    // Each function starts with empty records; those of the one before were used up at its
    // OpFunctionEnd.
    Blocks = OpenFunction();
    return "";
  }
  if (Op == spvop::OpLabel) {
    Blocks.Labels.push_back(W.Result);
    Blocks.Successors.emplace_back();
    return "";
  }
  // Before the first label there is no block to add to, and back() below needs one.
  if (Blocks.Labels.empty())
    return "";
  std::vector<uint32_t> &Next = Blocks.Successors.back();
  if (Op == spvop::OpBranch) {
    Next.push_back(Words[1]);
  } else if (Op == spvop::OpBranchConditional) {
    Next.push_back(Words[2]);
    Next.push_back(Words[3]);
  } else if (Op == spvop::OpSwitch) {
    // Selector, default, then (literal, label) pairs; a 64-bit selector's
    // literals take two words.
    const IdInfo *Selector = find(Words[1]);
    const IdInfo *Type = Selector ? find(Selector->Type) : nullptr;
    // A case takes a literal of one or two words and its label.
    const uint32_t Step = Type && Type->Literal == 64 ? 3 : 2;
    Next.push_back(Words[2]);
    if ((W.Count - 3) % Step != 0)
      return "has a case without its block.";
    // Starts at the first label, which ends the first case: with a 32-bit selector the labels are
    // words 4, 6 and so on, with a 64-bit one words 5, 8 and so on.
    for (uint32_t At = 3 + Step - 1; At < W.Count; At += Step)
      Next.push_back(Words[At]);
  } else if (Op == spvop::OpPhi) {
    // The words hold value and parent in turn; they are stored the other way round, as the block
    // of the use and then the value.
    for (uint32_t At = 3; At + 1 < W.Count; At += 2)
      Blocks.PhiUses.push_back({Words[At + 1], Words[At]});
  }
  return "";
}

// Whether each value's definition dominates its uses: the dominator tree
// of the function's blocks (Cooper, Harvey and Kennedy's iteration over
// reverse post-order), numbered so that dominance is two comparisons.
std::string SPIRVOperandCheck::checkDominance() const {
  const size_t N = Blocks.Labels.size();
  if (N == 0)
    return "";
  llvm::DenseMap<uint32_t, uint32_t> BlockOf;
  for (uint32_t B = 0; B != N; ++B)
    BlockOf[Blocks.Labels[B]] = B;
  std::vector<std::vector<uint32_t>> Succ(N), Pred(N);
  for (uint32_t B = 0; B != N; ++B)
    for (uint32_t Label : Blocks.Successors[B]) {
      auto It = BlockOf.find(Label);
      // Blocks.Labels holds this function's labels alone, so a label that is missing here belongs
      // elsewhere or is no label.
      if (It == BlockOf.end())
        return "a branch leaves its function (to id " + std::to_string(Label) + ").";
      Succ[B].push_back(It->second);
      Pred[It->second].push_back(B);
    }
  // Post-order from the entry block.
  constexpr uint32_t Unreached = ~uint32_t(0);
  std::vector<uint32_t> PostNumber(N, Unreached), Order;
  // The stack of blocks and their next edges replaces recursion, whose depth would grow with the
  // number of blocks in the module.
  std::vector<std::pair<uint32_t, size_t>> Stack = {{0, 0}};
  std::vector<bool> Seen(N, false);
  Seen[0] = true;
  while (!Stack.empty()) {
    // B and Edge refer into Stack. Pushing may move its elements, so the edge is advanced and
    // copied first, and neither name is used after the push.
    auto &[B, Edge] = Stack.back();
    if (Edge < Succ[B].size()) {
      const uint32_t S = Succ[B][Edge++];
      if (!Seen[S]) {
        Seen[S] = true;
        Stack.push_back({S, 0});
      }
      continue;
    }
    // A block gets its number when its successors are done, so the entry has the highest one.
    // Blocks that are never reached keep Unreached and are absent from Order.
    PostNumber[B] = uint32_t(Order.size());
    Order.push_back(B);
    Stack.pop_back();
  }
  std::vector<uint32_t> Idom(N, Unreached);
  Idom[0] = 0;
  // Finds the nearest common dominator by lifting whichever block has the lower number to its
  // dominator. In a diamond 0 to 1 and 2, both to 3, blocks 1 and 2 are numbered 1 and 2 and the
  // entry 3; both climb to block 0, which then dominates block 3.
  const auto Intersect = [&](uint32_t A, uint32_t B) {
    while (A != B) {
      while (PostNumber[A] < PostNumber[B])
        A = Idom[A];
      while (PostNumber[B] < PostNumber[A])
        B = Idom[B];
    }
    return A;
  };
  // A loop's back edge comes from a block whose dominator is not known in the first round, so the
  // rounds repeat until nothing changes.
  for (bool Changed = true; Changed;) {
    Changed = false;
    for (auto It = Order.rbegin(); It != Order.rend(); ++It) {
      const uint32_t B = *It;
      if (B == 0)
        continue;
      uint32_t New = Unreached;
      // Predecessors without a dominator so far are passed over: they are unreachable or come
      // later in this round.
      for (uint32_t P : Pred[B])
        if (Idom[P] != Unreached)
          New = New == Unreached ? P : Intersect(P, New);
      if (New != Idom[B]) {
        Idom[B] = New;
        Changed = true;
      }
    }
  }
  // Entry and exit numbers of the dominator tree.
  std::vector<std::vector<uint32_t>> Children(N);
  // Unreachable blocks are left out of the tree, and their In and Out stay 0; CheckUse sorts them
  // out before it compares those numbers.
  for (uint32_t B = 1; B != N; ++B)
    if (Idom[B] != Unreached)
      Children[Idom[B]].push_back(B);
  std::vector<uint32_t> In(N, 0), Out(N, 0);
  uint32_t Clock = 0;
  std::vector<std::pair<uint32_t, size_t>> Walk = {{0, 0}};
  In[0] = Clock++;
  while (!Walk.empty()) {
    auto &[B, Child] = Walk.back();
    if (Child < Children[B].size()) {
      const uint32_t C = Children[B][Child++];
      In[C] = Clock++;
      Walk.push_back({C, 0});
      continue;
    }
    Out[B] = Clock++;
    Walk.pop_back();
  }
  // A dominates B when B's interval lies within A's. In the diamond, block 0 has 0 to 7, block 1
  // has 1 to 2 and block 3 has 5 to 6, so 0 dominates 3 and 1 does not. A block dominates itself.
  const auto Dominates = [&](uint32_t A, uint32_t B) { return In[A] <= In[B] && Out[B] <= Out[A]; };
  // Within one block dominance says nothing about order, but checkId has already refused ids that
  // were used before their definition there.
  const auto CheckUse = [&](uint32_t UseBlock, uint32_t Value) -> std::string {
    auto Def = Blocks.DefiningBlock.find(Value);
    if (Def == Blocks.DefiningBlock.end() || PostNumber[UseBlock] == Unreached)
      return ""; // a parameter, or a use no path reaches
    // A definition that is never reached cannot supply a value to a use that is.
    if (PostNumber[Def->second] == Unreached || !Dominates(Def->second, UseBlock))
      return "id " + std::to_string(Value) + " is used where its definition does not dominate.";
    return "";
  };
  for (const auto &[UseBlock, Value] : Blocks.Uses)
    if (std::string Why = CheckUse(UseBlock, Value); !Why.empty())
      return Why;
  // The definition must dominate the parent block, not the block of the OpPhi. That is how a loop
  // header may take a counter which the loop's body computes further down.
  for (const auto &[Label, Value] : Blocks.PhiUses) {
    auto Incoming = BlockOf.find(Label);
    if (Incoming == BlockOf.end())
      return "an OpPhi takes a value from id " + std::to_string(Label) +
             ", no block of its function.";
    auto Owner = ValueFunction.find(Value);
    // checkId leaves out the owner test for an OpPhi, so it is made here.
    if (Owner != ValueFunction.end() && Owner->second != FunctionNumber)
      return "an OpPhi merges id " + std::to_string(Value) + ", a value of another function.";
    if (std::string Why = CheckUse(Incoming->second, Value); !Why.empty())
      return Why;
  }
  return "";
}

// Checks one instruction and then records what it defines. The order matters: the layout comes
// first, the operand walk next, since it proves that the words exist, and the checks that index
// those words after it. The new id is entered last, so a refused instruction never defines
// anything. An empty string means that it passed.
std::string SPIRVOperandCheck::visit(const uint32_t *Words, uint32_t Count) {
  // The low half of the first word is the opcode; the high half holds the instruction's length.
  const uint32_t Opcode = Words[0] & 0xFFFFu;
  const SPIRVInstructionRow *Row = findSPIRVInstructionRow(Opcode);
  if (!Row)
    return "has opcode " + std::to_string(Opcode) + ", which SPIR-V does not define.";
  if ((Row->Flags & SPIRVGraphicsOnly) || isUnreadOpcode(Opcode))
    return "has opcode " + std::to_string(Opcode) + ", which OpenCL modules do not use.";
  if (std::string Why = checkLayout(Opcode, Row->Flags); !Why.empty())
    return Why;
  Walk W{Words, Count, Opcode, Row->Flags};
  if (std::string Why = walkOperands(W, Row->FirstOperand, Row->OperandCount); !Why.empty())
    return Why;
  if (W.Next != Count)
    return "has more words than its operands take.";
  if (std::string Why = checkValueTypes(W); !Why.empty())
    return Why;
  // Counted only now, because checkValueTypes uses the old count as this parameter's index.
  if (Opcode == spvop::OpFunctionParameter)
    ++ParameterCount;
  // The first label ends a function's head, and OpFunctionEnd does so for a declaration without a
  // body. SeenParameters keeps later labels from repeating the comparison.
  if ((Opcode == spvop::OpLabel && !SeenParameters) || Opcode == spvop::OpFunctionEnd) {
    // The head of the function is complete.
    const IdInfo *Type = find(FunctionType);
    if (Type && Type->Opcode == spvop::OpTypeFunction &&
        StructMembers[Type->Literal] != ParameterCount)
      return "ends a function head with another number of parameters than its type.";
    SeenParameters = Opcode == spvop::OpLabel;
  }
  // Opens a new head, so that the next label triggers the comparison again.
  if (Opcode == spvop::OpFunction)
    SeenParameters = false;
  if (std::string Why = noteBlockStructure(W); !Why.empty())
    return Why;
  if (Opcode == spvop::OpFunctionEnd)
    if (std::string Why = checkDominance(); !Why.empty())
      return "ends a function in which " + Why;
  if ((Opcode == spvop::OpTypePointer && !isMappedStorageClass(Words[2])) ||
      (Opcode == spvop::OpVariable && !isMappedStorageClass(Words[3])))
    return "uses a storage class OpenCL has no address space for.";
  constexpr uint32_t BuiltInDecoration = 11;
  if (Opcode == spvop::OpDecorate && Words[2] == BuiltInDecoration && !isMappedBuiltIn(Words[3]))
    return "decorates with a built-in that OpenCL lacks.";
  // Zext to NoWrite: the parameter attributes the reader maps (it asserts
  // on NoReadWrite and the vendor ones).
  constexpr uint32_t FuncParamAttrDecoration = 38, LastMappedParamAttr = 6;
  if (Opcode == spvop::OpDecorate && Count > 3 && Words[2] == FuncParamAttrDecoration &&
      Words[3] > LastMappedParamAttr)
    return "decorates with a parameter attribute the reader has no mapping for.";
  // Stores, branches, decorations and the like define nothing and are done here.
  if (!W.Result)
    return "";
  // The meaning of Type and Literal depends on the opcode: element type and size for vectors and
  // arrays, pointee and storage class for pointers, the width for numbers. A reader of an entry
  // has to test its opcode first.
  IdInfo Info;
  Info.Opcode = uint16_t(Opcode);
  if (Row->Flags & SPIRVDeclaresType) {
    Info.Kind = IdKind::Type;
    if ((Opcode == spvop::OpTypeInt || Opcode == spvop::OpTypeFloat) && Count > 2)
      Info.Literal = Words[2];
    if (Opcode == spvop::OpTypeFunction) {
      Info.Type = Words[2];                          // return type
      // A function type with a float and an int parameter appends 2, float, int to StructMembers,
      // and Literal is the position of the 2.
      Info.Literal = uint32_t(StructMembers.size()); // parameter count, then types
      StructMembers.push_back(Count - 3);
      StructMembers.insert(StructMembers.end(), Words + 3, Words + Count);
    }
    if (Opcode == spvop::OpTypeVector || Opcode == spvop::OpTypeMatrix) {
      Info.Type = Words[2]; // element
      Info.Literal = Words[3];
      if (Opcode == spvop::OpTypeVector && Info.Literal != 2 && Info.Literal != 3 &&
          Info.Literal != 4 && Info.Literal != 8 && Info.Literal != 16)
        return "declares a vector of " + std::to_string(Info.Literal) + " components.";
    }
    if (Opcode == spvop::OpTypeStruct) {
      Info.Type = uint32_t(StructMembers.size()); // where its members start
      // The words after the opcode and the result are the member types.
      Info.Literal = Count - 2;
      StructMembers.insert(StructMembers.end(), Words + 2, Words + Count);
    }
    if (Opcode == spvop::OpTypeArray) {
      Info.Type = Words[2]; // element
      const IdInfo *Length = find(Words[3]);
      // A length that is no plain constant is recorded as 0. For a 64-bit length the recorded word
      // is the first, which is the low half.
      Info.Literal = Length && Length->Opcode == spvop::OpConstant ? Length->Literal : 0;
    }
    if (Opcode == spvop::OpTypePointer) {
      Info.Literal = Words[2]; // storage class
      Info.Type = Words[3];    // pointee
    }
  } else if (Opcode == spvop::OpFunction) {
    Info.Kind = IdKind::Function;
    Info.Type = W.ResultType;
    Info.Literal = Words[4]; // function type
    // checkValueTypes compares the parameters that follow with this type, and the count starts
    // again at 0 for them.
    FunctionType = Words[4];
    ParameterCount = 0;
  } else if (Opcode == spvop::OpLabel) {
    Info.Kind = IdKind::Label;
  } else if (Opcode == spvop::OpString) {
    Info.Kind = IdKind::String;
  } else if (Opcode == spvop::OpExtInstImport) {
    Info.Kind = IdKind::ExtInstSet;
    // The operand walk has already found the terminating zero within the instruction, so the name
    // can be read as a C string.
    const char *Name = reinterpret_cast<const char *>(&Words[2]);
    const size_t Room = (Count - 2) * 4;
    const auto named = [&](const char *Known) {
      return std::strlen(Known) < Room && std::strcmp(Name, Known) == 0;
    };
    // The 1 tells walkOperand to check this set's instructions against the OpenCL table. The two
    // debug sets are accepted with 0.
    Info.Literal = named("OpenCL.std") ? 1 : 0;
    if (!Info.Literal && !named("OpenCL.DebugInfo.100") && !named("SPIRV.debug"))
      return "imports an extended instruction set the reader does not know.";
  } else if (Opcode == spvop::OpDecorationGroup) {
    Info.Kind = IdKind::DecorationGroup;
  } else if (W.ResultType) {
    Info.Kind = IdKind::Value;
    Info.Type = W.ResultType;
    // Only the first word is kept. It serves as a scope, memory semantics, a struct member number
    // or an array length.
    if (Opcode == spvop::OpConstant || Opcode == spvop::OpSpecConstant)
      Info.Literal = Words[3];
    if (Opcode == spvop::OpVariable)
      Info.Literal = Words[3]; // storage class
  }
  // Literal is a width for number types alone, so both tests name the opcode as well.
  const uint32_t Width = Info.Literal;
  if ((Opcode == spvop::OpTypeInt && Width != 8 && Width != 16 && Width != 32 && Width != 64) ||
      (Opcode == spvop::OpTypeFloat && Width != 16 && Width != 32 && Width != 64))
    return "declares a number type " + std::to_string(Info.Literal) + " bits wide.";
  if (InFunction && Info.Kind == IdKind::Value) {
    ValueFunction[W.Result] = FunctionNumber;
    // A parameter stands before the first label and gets an owner but no defining block, which
    // checkDominance takes as available throughout the function. checkLayout has closed the block
    // by the time a terminator comes here, hence the second test.
    if (InBlock || isSPIRVTerminator(Opcode))
      Blocks.DefiningBlock[W.Result] = uint32_t(Blocks.Labels.size() - 1);
  }
  // For a pointer declared ahead this replaces the placeholder entry.
  Ids[W.Result] = Info;
  return "";
}

// To be called once, after the last instruction has been visited: it settles the ids that checkId
// put off. A pending id must have a full definition by now, of the kind its operand takes.
std::string SPIRVOperandCheck::finish() {
  if (InFunction)
    return "it ends inside a function.";
  for (const PendingId &P : Pending) {
    const uint32_t Id = P.Id;
    const uint8_t RoleByte = P.Role;
    const IdInfo *Info = find(Id);
    if (!Info || Info->Kind == IdKind::None || Info->Kind == IdKind::ForwardPointer)
      return "id " + std::to_string(Id) + " is named but never defined.";
    // Only values of an OpPhi carry a type here.
    if (P.Type && Info->Type != P.Type)
      return "an OpPhi merges id " + std::to_string(Id) + ", a value of another type.";
    // Posing as an OpPhi makes checkId skip noteValueUse, which would refuse a value defined in a
    // function because no function is open any more. The words are null, as checkId does not read
    // them.
    Walk W{nullptr, 0, spvop::OpPhi, SPIRVNamesLaterIds};
    if (std::string Why = checkId(W, Id, RoleByte); !Why.empty())
      return "an instruction " + Why;
  }
  return "";
}

} // namespace ocl
} // namespace pxc
