//===- PXOperandFactory.h - The operands of one module write ----*- C++ -*-===//
//
// The writer's operand factory, in the role of a register-info object: it
// makes and owns every operand of a module write (temporaries and registers
// of every register class, immediates, views of existing operands), keeps
// the register-class counters and the value-to-operand map. Operands are
// never changed once handed out; every view (a retyped copy, one component,
// fewer components) is a new operand.
//
// Known elsewhere under other names: getSubrangeOperand is viewWithCount,
// getSignedOperand is withSignedness, operandOfType is withDataType,
// newRegisterOperand is newClassOperand, alignRegisterCounter is
// alignClassCounter, getLoadDestination is widenHalfView, c(X, i) is
// componentOrSelf.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXOperand.h"
#include "pxwriter/PXOperandMap.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Allocator.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace llvm {
class LLVMContext;
class Twine;
class Value;
} // namespace llvm

namespace pxc {

class PXOperandFactory {
public:
  explicit PXOperandFactory(llvm::LLVMContext &Ctx) : context(Ctx) {}
  PXOperandFactory(const PXOperandFactory &) = delete;
  PXOperandFactory &operator=(const PXOperandFactory &) = delete;

  //===--------------------------------------------------------------------===//
  // Registers
  //===--------------------------------------------------------------------===//

  // A temporary (class 0) starting on a fresh four-component register.
  const PXOperand *newTempOperand(uint32_t DataType, uint32_t Count, llvm::Value *V = nullptr);
  // A register of any class; one or two components may start inside a
  // register (the swizzle then selects the first lane). With class 2 it is a
  // label numbered one by one.
  const PXOperand *newClassOperand(uint32_t Class, uint32_t DataType, uint32_t Count,
                                   llvm::Value *V = nullptr);
  // A local-buffer operand: kind 20, type 4, register 0, bank Index,
  // standing for V.
  const PXOperand *newLocalBufferOperand(uint32_t Index, uint32_t Count, llvm::Value *V = nullptr);
  // Rounds the class counter up to a multiple of 4.
  void alignClassCounter(uint32_t Class);
  // The class counter, in components (0 for a class never used).
  uint32_t getClassCounter(uint32_t Class) const;
  // Presets a class counter (to reserve registers for the writer body).
  void setClassCounter(uint32_t Class, uint32_t Components);
  // Moves a class counter to Components; past 2^32 - 1 the compile fails.
  void advanceClassCounter(uint32_t Class, uint64_t Components);
  // A new operand of the writer with the fields of Proto.
  const PXOperand *makeOperand(const PXOperand &Proto);

  //===--------------------------------------------------------------------===//
  // Immediates
  //===--------------------------------------------------------------------===//

  // The one immediate with this bit pattern and data type.
  const PXOperand *getRegisterOperand(uint32_t Pattern, uint32_t DataType);

  //===--------------------------------------------------------------------===//
  // Views of existing operands
  //===--------------------------------------------------------------------===//

  // A copy with another data type (the same register reinterpreted).
  const PXOperand *retypeOperand(const PXOperand *Op, uint32_t DataType);
  // Op itself when it already has the type, else retypeOperand.
  const PXOperand *withDataType(const PXOperand *Op, uint32_t DataType);
  // The signed or unsigned member of Op's integer pair (4/5, 6/7, 9/10); Op
  // itself for any other type.
  const PXOperand *withSignedness(const PXOperand *Op, bool Signed);
  // A copy of a banked register operand in another bank.
  const PXOperand *withBank(const PXOperand *Op, uint8_t Bank);
  // A float view of a half operand loaded as float; else Op.
  const PXOperand *widenHalfView(const PXOperand *Op, const llvm::Value *V);
  // The one single-component view of component Index.
  const PXOperand *getComponentOperand(const PXOperand *Op, uint32_t Index);
  // Op itself when it is an immediate or has one component, else
  // getComponentOperand.
  const PXOperand *componentOrSelf(const PXOperand *Op, uint32_t Index);
  // A copy with Count components and Swizzle, or, with Swizzle 0, the
  // lanes from Op's first lane on.
  const PXOperand *viewWithCount(const PXOperand *Op, uint32_t Count, uint16_t Swizzle);
  // Views of Piece components at components 0, Piece, 2 Piece, ... of Op.
  llvm::SmallVector<const PXOperand *, 4> splitOperand(const PXOperand *Op, uint32_t Piece);

  //===--------------------------------------------------------------------===//
  // The value-to-operand map and the constant bank
  //===--------------------------------------------------------------------===//

  // The operand V stands for, or null.
  const PXOperand *lookupValue(const llvm::Value *V) const { return valueMap.lookup(V); }
  // Makes Op V's operand (in place of any it had).
  void mapValue(const llvm::Value *V, const PXOperand *Op) { valueMap[V] = Op; }
  const PXOperandMap<> &getValueMap() const { return valueMap; }
  // Forgets every value's operand and every class counter (a new kernel).
  void forgetValuesAndCounters();

  // Operands of constants placed in the constant bank, in creation order.
  void addConstantSlot(const PXOperand *Op) { constantSlots.push_back(Op); }
  llvm::ArrayRef<const PXOperand *> getConstantSlots() const { return constantSlots; }
  void clearConstantSlots() { constantSlots.clear(); }
  // Operands made by the creation operations, in creation order.
  llvm::ArrayRef<const PXOperand *> getOperands() const { return operands; }

  // Operands made from now on, immediates aside, belong to the kernel being
  // written and go with releaseKernelOperands: a writer whose kernels share
  // no operand then holds those of one kernel at a time.
  void startKernelOperands();
  // Releases the operands made since startKernelOperands, their component
  // views and the value-to-operand map. While a constant slot still names
  // one of them, nothing goes and the kernel's operands join the next's.
  void releaseKernelOperands();

private:
  // A copy of Proto from the kernel's operands, or, with Lasting or outside
  // a kernel's, from those of the whole write.
  PXOperand *allocateOperand(const PXOperand &Proto, bool Lasting = false);
  uint32_t &counter(uint32_t Class) {
    return Class < TableClassCount ? tableCounters[Class] : otherCounters[Class];
  }
  void roundCounterUp(uint32_t Class, uint32_t Multiple);
  void reportInternalError(const llvm::Twine &What) const;

  llvm::LLVMContext &context;
  llvm::BumpPtrAllocator allocator;
  // The operands of the kernel being written (startKernelOperands): where
  // they begin in operands and the component views made among them.
  llvm::BumpPtrAllocator kernelAllocator;
  bool inKernelOperands = false;
  size_t firstKernelOperand = 0;
  std::vector<std::pair<const PXOperand *, uint32_t>> kernelComponentKeys;
  std::vector<const PXOperand *> operands;
  // Per class, allocated components; any class number may occur. Every
  // translated value moves a counter, so the classes of the register table
  // (and a few past it) are indexed; the others are looked up.
  static constexpr uint32_t TableClassCount = 64;
  std::array<uint32_t, TableClassCount> tableCounters{};
  std::map<uint32_t, uint32_t> otherCounters;
  // (data type, pattern) -> immediate. The hashed table cannot hold the
  // keys it reserves (a data type of all ones or all ones but the last
  // bit); those go in the ordered one.
  llvm::DenseMap<std::pair<uint32_t, uint32_t>, const PXOperand *> immediates;
  std::map<std::pair<uint32_t, uint32_t>, const PXOperand *> reservedKeyImmediates;
  // (operand, component) -> single-component view; looked up only.
  llvm::DenseMap<std::pair<const PXOperand *, uint32_t>, const PXOperand *> components;
  PXOperandMap<> valueMap;
  std::vector<const PXOperand *> constantSlots;
};

} // namespace pxc
