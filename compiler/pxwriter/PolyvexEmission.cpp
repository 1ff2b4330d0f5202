//===- PolyvexEmission.cpp - Instruction lists to back-end records --------===//

#include "pxwriter/PolyvexEmission.h"

#include "kld_polyvex.h"
#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXOperand.h"
#include "pxwriter/PXOperandBlock.h"
#include "pxwriter/PXSwizzles.h"
#include "pxwriter/RecordAllocation.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/Twine.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t ReturnOpcode = 140;
constexpr uint8_t FirstSourceFlagABit = 0x08;
constexpr uint8_t FirstSourceFlagBBit = 0x20;
// Return indices of a list without a return and with several.
constexpr int64_t NoReturn = -1;
constexpr int64_t SeveralReturns = -2;

class RecordWriter {
public:
  explicit RecordWriter(LLVMContext &Ctx) : ctx(Ctx) {}

  // Fills the operand block of record K (the K-th register) of an
  // instruction from Op.
  void fillOperand(PolyvexOperand &Block, const PXOperand &Op, uint32_t K) {
    if (!fillPolyvexOperand(Op, Block, K))
      reportCompileError(ctx, "Internal error: an operand of " + Twine(Op.componentCount) +
                                  " components has no register " +
                                  Twine(std::min(K, Op.componentCount - 1)) +
                                  " for a record of an instruction.");
  }

  void fillDestination(PolyvexOperand &Block, const PXOperand &Op, uint32_t K, const PXInst &I) {
    fillOperand(Block, Op, K);
    Block.flags = static_cast<uint8_t>(I.destinationModifiers);
    Block.swizzle =
        static_cast<uint16_t>((Block.swizzle & 0xFF00u) | swizzleToWriteMask(Block.swizzle));
  }

  void fillRecord(PolyvexInst &R, const PXInst &I, uint32_t K) {
    R.opcode = I.opcode;
    if (I.destination)
      fillDestination(R.dest, *I.destination, K, I);
    if (I.secondDestination)
      fillDestination(R.dest2, *I.secondDestination, K, I);
    R.precise = I.precise; // inside the destination block: after it
    unsigned Sources = I.sourceCount();
    for (unsigned S = 0; S < Sources; ++S)
      fillOperand(R.src[S], *I.sources[S], K);
    if (Sources > 0) {
      if (I.firstSourceFlagA)
        R.src[0].flags |= FirstSourceFlagABit;
      if (I.firstSourceFlagB)
        R.src[0].flags |= FirstSourceFlagBBit;
    }
    R.auxiliaryWord = I.auxiliaryWord;
    R.flagWord = I.memorySemantics | I.flags;
    R.flags2 = I.flags2;
    R.line = I.line;
    R.scope = I.scope;
    R.inlinedAt = I.inlinedAt;
  }

private:
  LLVMContext &ctx;
};

// The list of the function being written opens with an instruction whose
// first source is that function's label, -1.
bool isEntryFunctionList(const PXInstList &L) {
  if (L.empty())
    return false;
  const PXOperand *First = L.instructions().front()->sources[0];
  return First && First->registerNumber == PXCurrentFunctionLabel;
}

} // namespace

bool emitPolyvexInsts(LLVMContext &Ctx, ArrayRef<const PXInstList *> Lists, PolyvexInst *&Records,
                      uint32_t *EntryReturnIndex) {
  Records = nullptr;
  uint64_t Total = 0;
  for (const PXInstList *L : Lists)
    for (const PXInst *I : L->instructions())
      Total += I->backEndRecordCount();
  if (Lists.empty() || Total == 0)
    return true;

  // One spare record per list for the return it may lack.
  uint64_t Count = Total + Lists.size();
  if (Count > std::numeric_limits<uint32_t>::max() ||
      !(Records = static_cast<PolyvexInst *>(instructionRecordAlloc(Count, sizeof(PolyvexInst))))) {
    reportCompileError(Ctx, msg::OutOfMemory);
    return false;
  }

  RecordWriter Writer(Ctx);
  uint64_t Next = 0;
  // Each record is cleared, then filled and linked to the one before while
  // its lines are still in the cache: the block is brought in once, in
  // array order, rather than once to clear and again to fill.
  auto Take = [&]() -> PolyvexInst & {
    PolyvexInst &R = Records[Next];
    std::memset(static_cast<void *>(&R), 0, sizeof(PolyvexInst));
    if (Next > 0) {
      R.prev = &Records[Next - 1];
      Records[Next - 1].next = &R;
    }
    ++Next;
    return R;
  };
  for (const PXInstList *L : Lists) {
    const uint64_t First = Next;
    int64_t ReturnIndex = NoReturn;
    for (const PXInst *I : L->instructions()) {
      KLDPolyvexGetInputInstDesc(I->opcode, 0);
      uint32_t Parts = I->backEndRecordCount();
      for (uint32_t K = 0; K < Parts; ++K)
        Writer.fillRecord(Take(), *I, K);
      if (I->opcode == ReturnOpcode)
        ReturnIndex = ReturnIndex == NoReturn ? int64_t(Next - First) : SeveralReturns;
    }
    if (Next == First || Records[Next - 1].opcode != ReturnOpcode)
      Take().opcode = ReturnOpcode;
    if (EntryReturnIndex && isEntryFunctionList(*L))
      *EntryReturnIndex =
          static_cast<uint32_t>(ReturnIndex < 0 ? ReturnIndex : ReturnIndex + int64_t(First));
  }
  // The spare records the lists left unused stay zero.
  if (Next < Count)
    std::memset(static_cast<void *>(&Records[Next]), 0, (Count - Next) * sizeof(PolyvexInst));
  // Record 0 links to record 1 even when it is the only one written.
  Records[0].next = &Records[1];
  return true;
}

PXInstList &PXFunctionWriter::addKernelList(const llvm::Function *F) {
  kernelLists.push_back(std::make_unique<PXInstList>(getContext(), F));
  kernelListOrder.push_back(kernelLists.back().get());
  return *kernelLists.back();
}

void PXFunctionWriter::clearKernelLists() {
  if (currentList && llvm::is_contained(kernelListOrder, currentList))
    currentList = nullptr;
  kernelListOrder.clear();
  kernelLists.clear();
}

bool PXFunctionWriter::emitPolyvexInsts(PolyvexInst *&Records, uint32_t *EntryReturnIndex) {
  return pxc::emitPolyvexInsts(getContext(), kernelListOrder, Records, EntryReturnIndex);
}

} // namespace pxc
