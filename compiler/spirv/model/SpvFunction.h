//===- SpvFunction.h - Functions, entry points, parameters, blocks -*- C++ -*-===//
//
// A function lists its parameters, local variables and blocks but owns none
// of them: they are module objects the module destroys. The first block is
// the entry block, and blocks are listed so that dominators come first, so
// the block list keeps its order when a block leaves it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

#include "llvm/ADT/StringRef.h"

#include <memory>
#include <vector>

namespace pxc {

class SpvBlock;
class SpvFunctionParameter;
class SpvInstruction;
class SpvVariable;

class SpvFunction : public SpvObject {
public:
  static bool classof(const SpvObject *O) {
    return O->getKind() == SpvObjectKind::Function || O->getKind() == SpvObjectKind::EntryPoint;
  }
  SpvFunction(SpvObject *FunctionType, uint32_t Control);
  ~SpvFunction() override;
  // The function of FunctionType's module with this name, type, control and
  // flag; a new one, with a parameter per parameter type, when none is.
  static SpvFunction *create(llvm::StringRef Name, SpvObject *FunctionType, uint32_t Control,
                             bool DeclaredByCompiler);
  SpvObject *clone() const override { return new SpvFunction(*this); }
  SpvObject *getType() const override { return FunctionType; }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  void attachUses() override;

  void setFunctionType(SpvObject *NewType) { repoint(TypeUse, FunctionType, NewType); }
  // The function type becomes the module's one with ReturnType and the
  // current parameter types. False when the current type is no function type.
  bool rebuildFunctionType(SpvObject *ReturnType);
  // Retypes parameter Position and gives the function the matching function
  // type. False, changing nothing, when there is no such parameter.
  bool setParameterType(uint32_t Position, SpvObject *Type);
  const SpvUse &getTypeUse() const { return TypeUse; }
  uint32_t getControl() const { return Control; }
  void setControl(uint32_t NewControl) { Control = NewControl; }
  // Makes Block, which is in no function, this function's last block.
  void appendBlock(SpvBlock *Block);
  // Moves the parameters, local variables and blocks of Source, in order,
  // to the end of this function's lists; Source is left with none.
  void takeBodyOf(SpvFunction &Source);
  // A body-less function the compiler declares as a call target.
  bool declaredByCompiler() const { return DeclaredByCompiler; }
  void setDeclaredByCompiler(bool Value) { DeclaredByCompiler = Value; }

  const std::vector<SpvFunctionParameter *> &getParameters() const { return Parameters; }
  const std::vector<SpvVariable *> &getLocalVariables() const { return LocalVariables; }
  const std::vector<SpvBlock *> &getBlocks() const { return Blocks; }

protected:
  SpvFunction(SpvObjectKind Kind, SpvObject *FunctionType, uint32_t Control);
  SpvFunction(const SpvFunction &Source);

private:
  friend class SpvBlock;
  friend class SpvFunctionParameter;
  friend class SpvVariable;

  SpvObject *FunctionType;
  SpvUse TypeUse{SpvUseRole::FunctionType, this};
  uint32_t Control;
  bool DeclaredByCompiler = false;
  std::vector<SpvFunctionParameter *> Parameters;
  std::vector<SpvVariable *> LocalVariables;
  std::vector<SpvBlock *> Blocks;
};

class SpvEntryPoint final : public SpvFunction {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::EntryPoint; }
  SpvEntryPoint(uint32_t ExecutionModel, SpvObject *FunctionType, uint32_t Control);
  ~SpvEntryPoint() override;
  SpvObject *clone() const override { return new SpvEntryPoint(*this); }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  void attachUses() override;

  uint32_t getExecutionModel() const { return ExecutionModel; }
  const SpvDecorationMap &getExecutionModes() const { return ExecutionModes; }
  const SpvOperandList *findExecutionMode(int32_t Mode) const {
    return ExecutionModes.findOperands(Mode);
  }
  // Replaces mode Mode; object operands of kinds 21-36 get records.
  void setExecutionMode(int32_t Mode, llvm::ArrayRef<SpvOperand> Operands);
  // Appends Operands to mode Mode, creating it when absent.
  void addExecutionModeOperands(int32_t Mode, llvm::ArrayRef<SpvOperand> Operands);

  llvm::ArrayRef<SpvObject *> getInterface() const { return Interface; }
  const SpvUse &getInterfaceUse(uint32_t Index) const { return *InterfaceUses[Index]; }
  // Appends an interface object with its record.
  void addInterface(SpvObject *Object);

private:
  SpvEntryPoint(const SpvEntryPoint &Source);
  void releaseExecutionModeRecords(SpvOperandList &Operands);

  uint32_t ExecutionModel;
  SpvDecorationMap ExecutionModes;
  std::vector<SpvObject *> Interface;
  std::vector<std::unique_ptr<SpvListUse>> InterfaceUses;
};

class SpvFunctionParameter final : public SpvObject {
public:
  static bool classof(const SpvObject *O) {
    return O->getKind() == SpvObjectKind::FunctionParameter;
  }
  // With a function, joins the end of its parameter list.
  SpvFunctionParameter(SpvObject *Type, SpvFunction *Function);
  ~SpvFunctionParameter() override;
  SpvObject *clone() const override { return new SpvFunctionParameter(*this); }
  SpvObject *getType() const override { return Type; }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  void attachUses() override;
  void setType(SpvObject *NewType) { repoint(TypeUse, Type, NewType); }
  const SpvUse &getTypeUse() const { return TypeUse; }
  SpvFunction *getFunction() const { return Function; }
  // Position in the function's parameter list.
  uint32_t getPosition() const { return Position; }

private:
  friend class SpvFunction;
  SpvFunctionParameter(const SpvFunctionParameter &Source);

  SpvFunction *Function;
  uint32_t Position;
  SpvObject *Type;
  SpvUse TypeUse{SpvUseRole::ParameterType, this};
};

class SpvBlock final : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::Block; }
  // With a function, joins the end of its block list.
  explicit SpvBlock(SpvFunction *Function);
  // Destroys the instructions still in the block.
  ~SpvBlock() override;
  // An empty block of no function.
  SpvObject *clone() const override { return new SpvBlock(*this); }

  SpvFunction *getFunction() const { return Function; }
  SpvInstruction *getFirstInstruction() const { return First; }
  SpvInstruction *getLastInstruction() const { return Last; }

  // --- Instruction lists ------------------------------------------------------
  // Move Inst to the end (start) of this block; return Inst.
  SpvInstruction *append(SpvInstruction *Inst);
  SpvInstruction *prependInstruction(SpvInstruction *Inst);
  // Moves First ... Last (inclusive, in order) to the end of Block. A null
  // First starts at the first instruction of Last's block, a null Last ends
  // at the last of First's. Returns the instruction after the range.
  static SpvInstruction *moveRange(SpvInstruction *First, SpvInstruction *Last, SpvBlock *Block);
  // A new instruction of this block's module with one operand, at the end.
  SpvInstruction *append1(uint32_t Opcode, SpvObject *ResultType, const SpvOperand &Operand);
  // A new OpLoad of Variable (its pointee type), at the end.
  SpvInstruction *createLoad(SpvObject *Variable);
  // New instructions of this block's module with a fresh id, at the end; a
  // block of no function gets none (null, reported).
  SpvInstruction *append2(uint32_t Opcode, SpvObject *ResultType, const SpvOperand &Operand,
                          SpvObject *Second);
  SpvInstruction *appendBranchConditional(const SpvOperand &Condition, SpvBlock *IfTrue,
                                          SpvBlock *IfFalse);
  SpvInstruction *appendStore(const SpvOperand &Pointer, SpvObject *Object);
  // Ends the block with a return of ReturnType: OpReturn for void, else an
  // OpUndef of the type and OpReturnValue of it. Returns the terminator.
  SpvInstruction *appendReturn(SpvObject *ReturnType);

  // --- Blocks -----------------------------------------------------------------
  // A new empty block of Block's module, right after Block in its function.
  static SpvBlock *create(SpvBlock *Block);
  // Moves Inst and all that follow it into a new block right after Inst's
  // block; successor phis then name the new block. The old block is left
  // without a terminator.
  static SpvBlock *splitAfter(SpvInstruction *Inst);
  // Appends the blocks the terminator names, the OpSwitch default first.
  void getSuccessors(std::vector<SpvBlock *> &Out) const;
  // In every successor, the leading phis' parents naming Old name New.
  void retargetSuccessorPhis(SpvBlock *Old, SpvBlock *New);
  // Advances Current to the next block (Current included) that ends in
  // OpReturn or OpReturnValue, or to End.
  using BlockIterator = std::vector<SpvBlock *>::const_iterator;
  static void skipToReturningBlock(BlockIterator &Current, BlockIterator End);
  bool endsInReturn() const;

private:
  friend class SpvFunction;
  friend class SpvInstruction;
  SpvBlock(const SpvBlock &Source) : SpvObject(Source), Function(nullptr) { attachUses(); }

  SpvFunction *Function;
  SpvInstruction *First = nullptr;
  SpvInstruction *Last = nullptr;
};

} // namespace pxc
