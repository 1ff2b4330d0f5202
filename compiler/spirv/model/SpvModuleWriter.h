//===- SpvModuleWriter.h - Encoding a module back into SPIR-V --*- C++ -*-===//
//
// Writes a module in the standard logical layout: header, capabilities,
// extensions, imports, memory model, entry points, execution modes, debug
// information, decorations, then types, constants and global variables in
// dependency order, then the functions. A pointer to a struct that reaches
// itself is declared ahead with OpTypeForwardPointer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <vector>

namespace pxc {

class SpvConstant;
class SpvModule;
class SpvType;
class SpvVariable;

class SpvModuleWriter {
public:
  explicit SpvModuleWriter(bool StripDebugInfo) : StripDebugInfo(StripDebugInfo) {}

  // Encodes Module into the word vector; false, reported on the module's
  // error channel, when it holds something that has no encoding here.
  bool encode(const SpvModule &Module);
  const std::vector<uint32_t> &getWords() const { return Words; }

private:
  // One entry of the ordered global section: an entity, or the forward
  // declaration of a pointer type.
  struct Pending {
    SpvObject *Object;
    bool ForwardDeclaration;
  };

  // The operand words of one instruction, built before it is written.
  using WordList = llvm::SmallVector<uint32_t, 16>;

  void emitWords(uint32_t Opcode, llvm::ArrayRef<uint32_t> Operands);
  void appendOperand(WordList &Out, const SpvOperand &Operand);
  void emitLine(const SpvSourceLocation &Location);
  void emitDecorations(const SpvObject &Entity, const SpvDecorationMap &Decorations,
                       int64_t Member);
  void emitExecutionModes(const SpvModule &Module);
  void emitDebugSection(const SpvModule &Module);
  void orderType(SpvObject *Type);
  void orderConstant(SpvObject *Constant);
  void orderVariable(SpvVariable *Variable);
  void orderObject(SpvObject *Object);
  bool emitGlobal(SpvObject *Object);
  void emitFunctions(const SpvModule &Module);
  bool fail(const SpvModule &Module, const llvm::Twine &Message);

  bool StripDebugInfo;
  std::vector<uint32_t> Words;
  WordList Scratch;
  SpvSourceLocation LastLocation;
  bool LineWritten = false;
  std::vector<Pending> Order;
  llvm::DenseSet<const SpvObject *> Ordered;
  llvm::DenseSet<const SpvObject *> InProgress;
  llvm::DenseSet<const SpvObject *> ForwardDeclared;
  // Pointer types waiting for their pointee to be written.
  llvm::DenseMap<const SpvObject *, std::vector<SpvObject *>> WaitingForPointee;
};

} // namespace pxc
