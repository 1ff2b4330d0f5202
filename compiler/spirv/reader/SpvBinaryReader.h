//===- SpvBinaryReader.h - SPIR-V words into the module model ---*- C++ -*-===//
//
// Reads one SPIR-V word stream into an SpvModule in one pass. Each
// instruction is decoded, then handed to the handler of its opcode (the
// rows of SpvOpcodeHandlers.def) or made into a generic SpvInstruction.
//
// The words come from applications, so nothing about them is trusted: a
// malformed stream ends the read with false and an error on the compile's
// error channel, never with a crash, an endless loop or an access outside
// the stream. The caller then destroys the partial module.
//
// An id used before its definition gets a placeholder (SpvForwardRef) that
// collects names, decorations and uses until the definition replaces it.
// Placeholders belong to the reader, not to the module.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"
#include "spirv/reader/SpvDecodedInstruction.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/Twine.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace llvm {
class LLVMContext;
} // namespace llvm

namespace pxc {

class SpvBlock;
class SpvEntryPoint;
class SpvFunction;
class SpvModule;

class SpvBinaryReader {
public:
  // Errors go to the compile error channel of Ctx. Words must outlive the
  // reader.
  SpvBinaryReader(SpvModule &Module, llvm::ArrayRef<uint32_t> Words, llvm::LLVMContext &Ctx);
  ~SpvBinaryReader();
  SpvBinaryReader(const SpvBinaryReader &) = delete;
  SpvBinaryReader &operator=(const SpvBinaryReader &) = delete;

  // Reads the whole stream; false on a malformed one (reported).
  bool read();

  // --- Ids ------------------------------------------------------------------------
  // The object defined under Id; null (reported) when Id has none yet.
  SpvObject *lookupDefined(uint32_t Id);
  // lookupDefined, and the object must be a type.
  SpvObject *lookupType(uint32_t Id);
  // The object of Id, or a new placeholder for it.
  SpvObject *getOrCreateObject(uint32_t Id);
  // Enters Object under Id, replacing a placeholder, and adds it to the
  // module. Takes Object: on false (Id already defined) it is destroyed.
  bool registerObject(SpvObject *Object, uint32_t Id);
  // registerObject, after giving Object the current source location.
  bool registerWithLocation(SpvObject *Object, uint32_t Id);

  // --- Shared handler steps ------------------------------------------------------------
  // The generic instruction of the current block.
  bool createInstruction(const SpvDecodedInstruction &Inst);
  // Sets decoration N, accumulating FuncParamAttr and keeping the objects
  // decorated BuiltIn WorkgroupSize.
  void applyDecoration(SpvObject *Object, int32_t N, llvm::ArrayRef<SpvOperand> Operands);
  // Reports Message and returns false.
  bool fail(const llvm::Twine &Message);

  // --- Handlers (one per row of SpvOpcodeHandlers.def) -------------------------------
  using Decoded = const SpvDecodedInstruction &;
  // Types and constants.
  static bool handleTypeVoid(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeBool(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeInt(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeFloat(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeVector(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeMatrix(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeImage(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeSampler(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeSampledImage(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeArray(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeStruct(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeOpaque(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypePointer(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeFunction(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeEvent(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeReserveId(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeQueue(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypePipe(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeForwardPointer(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeRayQuery(SpvBinaryReader &R, Decoded Inst);
  static bool handleTypeAccelerationStructure(SpvBinaryReader &R, Decoded Inst);
  static bool handleConstantBool(SpvBinaryReader &R, Decoded Inst);
  static bool handleConstant(SpvBinaryReader &R, Decoded Inst);
  static bool handleConstantComposite(SpvBinaryReader &R, Decoded Inst);
  static bool handleConstantSampler(SpvBinaryReader &R, Decoded Inst);
  static bool handleConstantNull(SpvBinaryReader &R, Decoded Inst);
  static bool handleSpecConstantOp(SpvBinaryReader &R, Decoded Inst);
  // Module information, annotations, entry points and function bodies.
  static bool handleUndef(SpvBinaryReader &R, Decoded Inst);
  static bool handleSourceContinued(SpvBinaryReader &R, Decoded Inst);
  static bool handleSource(SpvBinaryReader &R, Decoded Inst);
  static bool handleSourceExtension(SpvBinaryReader &R, Decoded Inst);
  static bool handleName(SpvBinaryReader &R, Decoded Inst);
  static bool handleMemberName(SpvBinaryReader &R, Decoded Inst);
  static bool handleString(SpvBinaryReader &R, Decoded Inst);
  static bool handleLine(SpvBinaryReader &R, Decoded Inst);
  static bool handleExtension(SpvBinaryReader &R, Decoded Inst);
  static bool handleExtInstImport(SpvBinaryReader &R, Decoded Inst);
  static bool handleExtInst(SpvBinaryReader &R, Decoded Inst);
  static bool handleMemoryModel(SpvBinaryReader &R, Decoded Inst);
  static bool handleEntryPoint(SpvBinaryReader &R, Decoded Inst);
  static bool handleExecutionMode(SpvBinaryReader &R, Decoded Inst);
  static bool handleCapability(SpvBinaryReader &R, Decoded Inst);
  static bool handleFunction(SpvBinaryReader &R, Decoded Inst);
  static bool handleFunctionParameter(SpvBinaryReader &R, Decoded Inst);
  static bool handleFunctionEnd(SpvBinaryReader &R, Decoded Inst);
  static bool handleVariable(SpvBinaryReader &R, Decoded Inst);
  static bool handleDecorate(SpvBinaryReader &R, Decoded Inst);
  static bool handleMemberDecorate(SpvBinaryReader &R, Decoded Inst);
  static bool handleDecorationGroup(SpvBinaryReader &R, Decoded Inst);
  static bool handleGroupDecorate(SpvBinaryReader &R, Decoded Inst);
  static bool handleGroupMemberDecorate(SpvBinaryReader &R, Decoded Inst);
  static bool handleLabel(SpvBinaryReader &R, Decoded Inst);
  static bool handleTerminator(SpvBinaryReader &R, Decoded Inst);
  static bool handleNoLine(SpvBinaryReader &R, Decoded Inst);
  static bool handleModuleProcessed(SpvBinaryReader &R, Decoded Inst);

private:
  bool readHeader();
  bool readInstruction(llvm::ArrayRef<uint32_t> Words);
  bool decodeSwitch(llvm::ArrayRef<uint32_t> Words);
  bool dispatch();
  bool finish();
  // Destroys the placeholders left in the id table: those only named or
  // decorated. With RejectUsed, one that anything refers to fails the read.
  bool releasePlaceholders(bool RejectUsed);
  // The member-name and member-decoration lists of a struct or placeholder
  // may take member Index; fails otherwise.
  bool checkMemberIndex(SpvObject *Object, uint32_t Index);
  // Turns decoded operands from First on into model operands; ids other
  // than 0 resolve forward, or as defined ones when Defined.
  bool toOperands(const SpvDecodedInstruction &Inst, size_t First, bool Defined,
                  std::vector<SpvOperand> &Out);

  SpvModule &Module;
  llvm::ArrayRef<uint32_t> Words;
  std::vector<uint32_t> Swapped; // the words in host order when they were not
  llvm::LLVMContext &Ctx;
  uint32_t Bound = 0;
  bool Failed = false;
  llvm::DenseMap<uint32_t, SpvObject *> Ids;
  // Ids that took a placeholder or a forward pointer, perhaps replaced since.
  std::vector<uint32_t> PlaceholderIds;
  SpvFunction *CurrentFunction = nullptr;
  SpvBlock *CurrentBlock = nullptr;
  SpvSourceLocation CurrentLocation;
  // Entry points in stream order with the interface ids they wait for.
  std::vector<std::pair<SpvEntryPoint *, std::vector<uint32_t>>> PendingInterfaces;
  llvm::DenseSet<SpvEntryPoint *> CompletedEntryPoints;
  std::vector<SpvObject *> KeptObjects;
  // Results of the extended instructions dropped at module level (debug
  // information); operands naming them read as the literal 0.
  llvm::DenseSet<uint32_t> DroppedIds;
  SpvDecodedInstruction Current;
  std::vector<SpvOperand> OperandScratch;
  std::vector<SpvObject *> TypeScratch;
};

} // namespace pxc
