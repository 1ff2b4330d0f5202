//===- PXFunctionWriter.h - Writer state of one module write ----*- C++ -*-===//
//
// The Polyvex writer translates the functions of a module into instruction
// lists (PXInstList) whose operands it creates and owns here: temporaries
// and registers of every register class, immediates, views of existing
// operands, and the operand of each LLVM value, kept in the insertion-
// ordered value-to-operand map. Operands are never changed once handed out;
// every "view" (a retyped copy, one component, fewer components) is a new
// operand.
//
// Known elsewhere under other names: getSubrangeOperand is viewWithCount,
// getSignedOperand is withSignedness, operandOfType is withDataType,
// bindValueOperand is bindValueToOperand, newRegisterOperand is
// newClassOperand, alignRegisterCounter is alignClassCounter,
// getLoadDestination is widenHalfView, c(X, i) is componentOrSelf,
// appendMove(source, variant, flags) is emitMoveWithModifiers.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXInstList.h"
#include "pxwriter/PXOperand.h"
#include "pxwriter/PXOperandMap.h"
#include "target/Analysis/APIKind.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Allocator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct PolyvexInst;

namespace llvm {
class Constant;
class Function;
class LLVMContext;
class Module;
class Twine;
class Value;
} // namespace llvm

namespace pxc {

class ModuleMemoryInfo;
class TypeSizeInfo;

// How getOperand treats the signedness of an integer operand.
enum PXSignMode : unsigned {
  PXSign_Unsigned = 0,
  PXSign_Signed = 1,
  PXSign_Keep = 2, // the stored operand as it is
};

// What getPointerInfo says of a pointer operand.
struct PXPointerInfo {
  uint32_t pointerClass = PXPC_None;
  uint32_t componentCount = 0;
};

class PXFunctionWriter {
public:
  // Pointers32: pointers are one component (the high half of an address is
  // the immediate 0) instead of two.
  PXFunctionWriter(llvm::Module &M, ModuleMemoryInfo &MemoryInfo, bool Pointers32);
  ~PXFunctionWriter();
  PXFunctionWriter(const PXFunctionWriter &) = delete;
  PXFunctionWriter &operator=(const PXFunctionWriter &) = delete;

  //===--------------------------------------------------------------------===//
  // Writer state the operand services read
  //===--------------------------------------------------------------------===//

  llvm::Module &getModule() const { return module; }
  llvm::LLVMContext &getContext() const;
  APIKind getAPIKind() const { return apiKind; }
  bool isGraphics() const { return apiKind == API_GLSL || apiKind == API_Vulkan; }
  bool usesPointers32() const { return pointers32; }
  const TypeSizeInfo &getTypeSizeInfo() const;
  ModuleMemoryInfo &getMemoryInfo() const { return memoryInfo; }

  // The function being written; its own operand is the label -1.
  void setCurrentFunction(llvm::Function *F) { currentFunction = F; }
  llvm::Function *getCurrentFunction() const { return currentFunction; }

  // The list instructions are appended to. Appends without a current list
  // fail the compile and go to a list that is never emitted.
  void setCurrentList(PXInstList *L) { currentList = L; }
  PXInstList *getCurrentList() const { return currentList; }
  PXInstList &list();

  // The instruction lists of the kernel being written, one per function, in
  // the order they were made; the writer owns them until clearKernelLists.
  PXInstList &addKernelList(const llvm::Function *F);
  llvm::ArrayRef<const PXInstList *> getKernelLists() const { return kernelListOrder; }
  void clearKernelLists();
  // Converts the kernel's lists into its back-end records
  // (PolyvexEmission.h); false when the array cannot be allocated.
  bool emitPolyvexInsts(PolyvexInst *&Records, uint32_t *EntryReturnIndex);

  // The writer body's test whether a private pointer (address space 0)
  // addresses memory held in an indexable register array. Without one, no
  // private pointer does.
  void setPrivateRegisterTest(std::function<bool(llvm::Value *)> Test) {
    privateRegisterTest = std::move(Test);
  }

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
  // Rounds the class counter up to a multiple of 4.
  void alignClassCounter(uint32_t Class);
  // The class counter, in components (0 for a class never used).
  uint32_t getClassCounter(uint32_t Class) const;
  // Presets a class counter (to reserve registers for the writer body).
  void setClassCounter(uint32_t Class, uint32_t Components);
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
  // Operands of LLVM values
  //===--------------------------------------------------------------------===//

  // The operand of V, made at the first request. DataType PXDT_None (8)
  // asks for V's own type; Sign picks the signed or unsigned member of an
  // integer pair, or keeps the stored one.
  const PXOperand *getOperand(llvm::Value *V, uint32_t DataType = 8, unsigned Sign = PXSign_Keep);
  // Makes V share Op's register: when V has no operand yet it gets a copy of
  // Op standing for V; when it has one, Op is moved into it. Returns V's
  // operand.
  const PXOperand *bindValueToOperand(llvm::Value *V, const PXOperand *Op);
  // A two-component temporary of type 5 loaded with the two halves of Bits.
  const PXOperand *makeDoubleConstant(uint64_t Bits);
  // Pointer class and component count of a pointer operand, starting from
  // Count. IsArgument: P is an argument of the function being written.
  PXPointerInfo getPointerInfo(llvm::Value *P, bool IsArgument, uint32_t Count);

  // A move of Source (opcode 190, or 191 for Variant 1) with destination
  // modifiers; the caller sets the destination.
  PXInst *emitMoveWithModifiers(const PXOperand *Source, unsigned Variant, uint32_t Modifiers);

  const PXOperandMap<> &getValueMap() const { return valueMap; }
  // Operands of constants placed in the constant bank, in creation order.
  llvm::ArrayRef<const PXOperand *> getConstantSlots() const { return constantSlots; }
  void clearConstantSlots() { constantSlots.clear(); }
  // Operands made by the creation operations, in creation order.
  llvm::ArrayRef<const PXOperand *> getOperands() const { return operands; }

  // Fails the compile with an internal error.
  void reportInternalError(const llvm::Twine &What) const;

  // ---- Memory translation (owned by the memory translators) ----
  // ---- end of memory translation ----

private:
  PXOperand *allocateOperand(const PXOperand &Proto);
  const PXOperand *requestedView(const PXOperand *Op, uint32_t DataType, unsigned Sign);
  const PXOperand *getConstantOperand(llvm::Constant *C, uint32_t DataType, unsigned Sign);
  uint32_t valueDataType(llvm::Value *V, unsigned Sign);
  // Counter arithmetic; a counter past 2^32 - 1 fails the compile.
  uint32_t &counter(uint32_t Class) { return classCounters[Class]; }
  void setCounter(uint32_t Class, uint64_t Components);
  void roundCounterUp(uint32_t Class, uint32_t Multiple);

  llvm::Module &module;
  ModuleMemoryInfo &memoryInfo;
  APIKind apiKind;
  bool pointers32;
  llvm::Function *currentFunction = nullptr;
  PXInstList *currentList = nullptr;
  std::unique_ptr<PXInstList> discardList;
  std::vector<std::unique_ptr<PXInstList>> kernelLists;
  std::vector<const PXInstList *> kernelListOrder;
  std::function<bool(llvm::Value *)> privateRegisterTest;

  llvm::BumpPtrAllocator allocator;
  std::vector<const PXOperand *> operands;
  // Per class, allocated components; any class number may occur.
  std::map<uint32_t, uint32_t> classCounters;
  // (pattern, data type) -> immediate.
  std::map<std::pair<uint32_t, uint32_t>, const PXOperand *> immediates;
  // (operand, component) -> single-component view; looked up only.
  llvm::DenseMap<std::pair<const PXOperand *, uint32_t>, const PXOperand *> components;
  PXOperandMap<> valueMap;
  std::vector<const PXOperand *> constantSlots;

  // ---- Memory translation (owned by the memory translators) ----
  // ---- end of memory translation ----
};

// Sets the destinations of an instruction from one operand: component 0,
// and component 1 as the second destination when the back end says the
// opcode writes two and the operand has more than one component.
class PXDestinationSetter {
public:
  PXDestinationSetter(PXInst *I, PXFunctionWriter &Writer) : inst(I), writer(Writer) {}
  void set(const PXOperand *Op);

private:
  PXInst *inst;
  PXFunctionWriter &writer;
};

} // namespace pxc
