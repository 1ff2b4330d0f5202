//===- PXMemoryState.cpp - The memory state of the record writer ----------===//

#include "pxwriter/PXMemoryState.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// A private block number is one byte.
constexpr uint32_t MaxPrivateBlockNumber = 255;

// Whether the steps of a getelementptr all move by whole words.
bool stepsByWholeWords(GEPOperator &GEP, const DataLayout &DL) {
  // The iterator yields one step per index, and one uneven step fails the whole address, even if a
  // later step would bring it back to a word boundary.
  for (gep_type_iterator It = gep_type_begin(GEP), End = gep_type_end(GEP); It != End; ++It) {
    if (StructType *ST = It.getStructTypeOrNull()) {
      // A struct index is a constant, so the member's byte offset is known: in { i32, i8, i8 }
      // member 1 at offset 4 passes and member 2 at offset 5 fails.
      auto *Field = cast<ConstantInt>(It.getOperand());
      if (DL.getStructLayout(ST)->getElementOffset(Field->getZExtValue()) % 4)
        return false;
      continue;
    }
    uint64_t Size = DL.getTypeAllocSize(It.getIndexedType());
    // With a variable index the element size alone must be a multiple of 4. A constant index is
    // multiplied in, so i8 elements pass at index 8 but fail at index 3. A negative index wraps
    // modulo 2^64, which leaves the remainder by 4 intact.
    if (auto *C = dyn_cast<ConstantInt>(It.getOperand()))
      Size *= static_cast<uint64_t>(C->getSExtValue());
    if (Size % 4)
      return false;
  }
  return true;
}

} // namespace

PXMemoryState &PXKernelRecordWriter::getMemoryState() {
  if (!memoryState)
    memoryState = std::make_unique<PXMemoryState>();
  return *memoryState;
}

void PXKernelRecordWriter::resetKernelMemoryState() {
  // Private blocks, buffers and counters start afresh, while the call graph, global offsets,
  // printf strings and shader stage carry over from kernel to kernel.
  getMemoryState().resetKernel();
  // Private pointers that address whole words are register arrays.
  writer.setPrivateRegisterTest(
      [&Writer = writer](llvm::Value *P) { return Writer.kernelMemory().isDwordAddressable(P); });
}

uint32_t PXKernelRecordWriter::getPrivateDwords() { return getMemoryState().privateDwords; }

void PXKernelRecordWriter::setModuleCallGraph(const CallGraphInfo *Graph) {
  // Only the pointer is kept, so the graph must outlive its use here; the offsets below are copied
  // instead.
  getMemoryState().callGraph = Graph;
}

void PXKernelRecordWriter::setProgramGlobalOffsets(
    const std::map<const llvm::GlobalVariable *, uint32_t> &Offsets) {
  getMemoryState().globalOffsets = Offsets;
}

//===----------------------------------------------------------------------===//
// What the translators ask
//===----------------------------------------------------------------------===//

const PXOperand *PXKernelRecordWriter::findLocalBuffer(const Value *Base) {
  return getMemoryState().localBuffers.lookup(Base);
}

const PXOperand *PXKernelRecordWriter::findGlobalOperand(const Value *G) {
  return getMemoryState().globalOperandMap.lookup(G);
}

uint32_t PXKernelRecordWriter::findPrivateBlock(const Value *V) {
  PXMemoryState &State = getMemoryState();
  auto It = State.privateBlocks.find(V);
  // Numbering starts at 1, which leaves 0 free to mean that V has no block.
  return It != State.privateBlocks.end() ? It->second : 0;
}

uint32_t PXKernelRecordWriter::addPrivateBlock(const Value *V) {
  PXMemoryState &State = getMemoryState();
  // The number comes from the map's size, so V must not be in the map yet: insert would keep its
  // old number while a new one is returned.
  uint32_t Block = static_cast<uint32_t>(State.privateBlocks.size()) + 1;
  // Block 256 no longer fits the byte. The number is still handed out, and the failure shows
  // through isKernelWritable.
  if (Block > MaxPrivateBlockNumber)
    State.kernelWritable = false;
  State.privateBlocks.insert({V, Block});
  return Block;
}

bool PXKernelRecordWriter::reservePrivateWords(uint32_t Words, uint32_t &Start) {
  PXMemoryState &State = getMemoryState();
  uint64_t First = State.privateDwords;
  // The sum is taken in 64 bits so it cannot wrap. The limit of 1073741823 words keeps the size in
  // bytes within 32 bits; on failure neither the total nor Start changes.
  if (First + Words > UINT32_MAX / 4)
    return false;
  State.privateDwords = static_cast<uint32_t>(First + Words);
  Start = static_cast<uint32_t>(First);
  return true;
}

void PXKernelRecordWriter::noteGlobalMemoryUse() { getMemoryState().usesGlobalAtomics = true; }

// Incremented before it is returned, so the first load of a kernel gets 1.
uint32_t PXKernelRecordWriter::nextDescriptorLoad() { return ++getMemoryState().loadCounter; }

uint32_t PXKernelRecordWriter::nextDescriptorStore() {
  return ++getMemoryState().descriptorStoreCounter;
}

int PXKernelRecordWriter::getShaderStage() {
  PXMemoryState &State = getMemoryState();
  // A negative stage means not read yet; the module is analysed once and the answer kept.
  if (State.shaderStage < 0)
    State.shaderStage = static_cast<int>(APIInfo(writer.getModule()).getStage());
  return State.shaderStage;
}

const std::map<std::string, uint32_t> &PXKernelRecordWriter::getPrintfStrings() {
  return getMemoryState().printfStrings;
}

bool PXKernelRecordWriter::isKernelWritable() { return getMemoryState().kernelWritable; }

//===----------------------------------------------------------------------===//
// Word addressing
//===----------------------------------------------------------------------===//

bool PXKernelRecordWriter::isDwordAddressable(Value *P) {
  // Walks forward from P through the pointers derived from it, using a worklist, and stops at the
  // first use that breaks word addressing or cannot be followed.
  std::map<const Value *, uint8_t> &Memo = getMemoryState().dwordAddressable;
  const DataLayout &DL = writer.getTypeSizeInfo().getDataLayout();
  std::vector<Value *> Work{P};
  std::vector<Value *> Visited;
  SmallPtrSet<Value *, 16> Seen{P};
  bool Answer = true;
  auto Add = [&](Value *V) {
    // Seen lets each value in once, so phi cycles and recursive calls end.
    if (Seen.insert(V).second)
      Work.push_back(V);
  };
  while (Answer && !Work.empty()) {
    Value *V = Work.back();
    Work.pop_back();
    auto Known = Memo.find(V);
    // A known yes prunes this branch, since its uses were already walked; a known no settles the
    // whole question.
    if (Known != Memo.end()) {
      if (Known->second == 1)
        Answer = false;
      continue;
    }
    Visited.push_back(V);
    if (auto *GEP = dyn_cast<GEPOperator>(V)) {
      if (!stepsByWholeWords(*GEP, DL)) {
        Answer = false;
        break;
      }
    } else if (isa<ConstantExpr>(V) && !isa<BitCastOperator>(V)) {
      Answer = false;
      break;
    }
    for (User *U : V->users()) {
      if (isa<LoadInst>(U))
        continue;
      if (auto *S = dyn_cast<StoreInst>(U)) {
        // The pointer may be the address of a store but not the stored value, because once in
        // memory it can no longer be followed. The two atomics below follow the same rule.
        if (S->getPointerOperand() == V && S->getValueOperand() != V)
          continue;
      } else if (auto *CX = dyn_cast<AtomicCmpXchgInst>(U)) {
        if (CX->getPointerOperand() == V && CX->getCompareOperand() != V &&
            CX->getNewValOperand() != V)
          continue;
      } else if (auto *RMW = dyn_cast<AtomicRMWInst>(U)) {
        if (RMW->getPointerOperand() == V && RMW->getValOperand() != V)
          continue;
      } else if (isa<GetElementPtrInst>(U) || isa<BitCastInst>(U) || isa<PHINode>(U) ||
                 isa<SelectInst>(U)) {
        Add(U);
        continue;
      } else if (auto *Cmp = dyn_cast<ICmpInst>(U)) {
        Value *Other = Cmp->getOperand(0) == V ? Cmp->getOperand(1) : Cmp->getOperand(0);
        // The other side of a comparison must pass as well, so both pointers get the same answer;
        // null has no accesses to check.
        if (!isa<ConstantPointerNull>(Other))
          Add(Other);
        continue;
      } else if (auto *Call = dyn_cast<CallInst>(U)) {
        Function *Callee = Call->getCalledFunction();
        if (Callee && Callee->isIntrinsic())
          continue;
        // The walk continues in the parameters that receive V. Indirect calls, variadic callees
        // and bare declarations have no body to follow and end in a no.
        if (Callee && !Callee->isVarArg() && !Callee->isDeclaration()) {
          bool Followed = true;
          for (unsigned I = 0, E = Call->arg_size(); I < E; ++I)
            if (Call->getArgOperand(I) == V) {
              if (I >= Callee->arg_size()) {
                Followed = false;
                break;
              }
              Add(Callee->getArg(I));
            }
          if (Followed)
            continue;
        }
      } else if (auto *CE = dyn_cast<ConstantExpr>(U)) {
        if (CE->getType()->isPointerTy()) {
          Add(CE);
          continue;
        }
      }
      // Whatever falls through to here, such as a ptrtoint or a return, counts as an escape.
      Answer = false;
      break;
    }
  }
  // A yes holds for each visited value because the worklist ran empty. A no is given to them all,
  // even those whose own uses were fine, which is the cautious side.
  for (Value *V : Visited)
    Memo[V] = Answer ? 2 : 1;
  return Answer;
}

} // namespace pxc
