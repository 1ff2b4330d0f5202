//===- PXInstList.cpp - Instruction list of one written function ----------===//

#include "pxwriter/PXInstList.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Function.h"

#include <algorithm>
#include <new>

using namespace llvm;

namespace pxc {

namespace {

// memorySemantics bits of the memory orders 0..4 and of the scopes 0..5.
constexpr uint32_t OrderBits[] = {0x10, 0x20, 0x40, 0x80, 0x100};
constexpr uint32_t UnknownOrderBit = 0x80;
// Scopes 4 and 5 share a bit, so memorySemantics cannot tell them apart.
constexpr uint32_t ScopeBits[] = {0x200, 0x400, 0x800, 0x1000, 0x2000, 0x2000};

} // namespace

PXInstList::PXInstList(LLVMContext &Ctx, const Function *F) : ctx(Ctx), function(F) {}

// appendInst carries on after calling this, so it must still leave a usable instruction behind.
void PXInstList::reportInternalError(const Twine &What) const {
  if (function)
    reportCompileError(ctx, "Internal error: " + What + " (in " + function->getName() + ").");
  else
    reportCompileError(ctx, "Internal error: " + What + ".");
}

PXInst *PXInstList::appendInst(uint32_t Opcode, ArrayRef<const PXOperand *> Sources,
                               uint8_t FirstSourceFlagA, unsigned Order, unsigned Scope) {
  // The bump allocator keeps the pointer valid for as long as the list lives, but runs no
  // destructors, so PXInst must not gain members that own memory.
  auto *I = new (allocator.Allocate<PXInst>()) PXInst();
  I->opcode = Opcode;
  I->firstSourceFlagA = FirstSourceFlagA;
  // The slots are a fixed array; without this cut the copy below would write past its end.
  if (Sources.size() > PXMaxSources) {
    reportInternalError("opcode " + Twine(Opcode) + " is given " + Twine(Sources.size()) +
                        " sources, more than " + Twine(PXMaxSources));
    Sources = Sources.take_front(PXMaxSources);
  }
  // A null among the sources is copied too, and sourceCount would stop there: A, null, B counts as
  // one source.
  std::copy(Sources.begin(), Sources.end(), I->sources.begin());
  insts.push_back(I);

  // PXMO_NotAtomic is 5, just past the end of OrderBits, so without this test plain instructions
  // would receive UnknownOrderBit. Order 3 with scope 2 gives 0x80 and 0x800, together 0x880.
  if (Order != PXMO_NotAtomic) {
    I->memorySemantics |= Order < std::size(OrderBits) ? OrderBits[Order] : UnknownOrderBit;
    if (Scope < std::size(ScopeBits))
      I->memorySemantics |= ScopeBits[Scope];
    else
      reportInternalError("memory scope code " + Twine(Scope) + " of opcode " + Twine(Opcode) +
                          " is unknown");
  }

  I->line = location.line;
  I->scope = location.scope;
  I->inlinedAt = location.inlinedAt;
  return I;
}

PXInst *PXInstList::appendPlain(uint32_t Opcode, ArrayRef<const PXOperand *> Sources) {
  // The scope passed here has no effect, because PXMO_NotAtomic skips the scope bits as well.
  return appendInst(Opcode, Sources, 0, PXMO_NotAtomic, PXMS_System);
}

PXInst *PXInstList::appendMove(const PXOperand *Source) { return appendPlain(PXOp_Move, {Source}); }

PXInst *PXInstList::appendOp29(const PXOperand *Source) {
  return appendPlain(PXOp_RangeTest, {Source});
}

PXInst *PXInstList::appendOp161(const PXOperand *Selector) {
  return appendPlain(PXOp_SwitchSelector, {Selector});
}

PXInst *PXInstList::appendOp162(const PXOperand *CaseValue) {
  return appendPlain(PXOp_SwitchCase, {CaseValue});
}

PXInst *PXInstList::appendOp4(const PXOperand *A, const PXOperand *B) {
  return appendPlain(PXOp_Multiply, {A, B});
}

PXInst *PXInstList::appendOp200(const PXOperand *A, const PXOperand *B, const PXOperand *C,
                                const PXOperand *D) {
  return appendPlain(PXOp_Op200, {A, B, C, D});
}

PXInst *PXInstList::appendOp(uint32_t Opcode, unsigned Order, unsigned Scope) {
  return appendInst(Opcode, {}, 0, Order, Scope);
}

PXInst *PXInstList::appendBranchTarget(const PXOperand *Block) {
  // The block is passed as a source, so the destination stays null and the branch counts as one
  // back-end record.
  return appendPlain(PXOp_BranchTarget, {Block});
}

} // namespace pxc
