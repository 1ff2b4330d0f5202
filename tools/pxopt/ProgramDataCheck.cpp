//===- ProgramDataCheck.cpp - Program-scope data against the layout -------===//

#include "ProgramDataCheck.h"

#include "compute_program.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/ConstantFolding.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <map>
#include <set>

using namespace llvm;

namespace pxc {

namespace {

// Rebuilds from the module's initializers the bytes and relocation offsets a written program
// should have, and compares them with the ones it has. run() checks the table and fills Offsets,
// returns early on a problem, then has put() lay out each initializer into Expected; scalars end
// in putBytes(), addresses in putPointer(), which also notes the relocation. The whole table must
// be read before the first initializer, since a pointer may target a global placed later. State
// builds up in the members, so an object serves one run.
class Checker {
public:
  // Expected starts as zeros, so padding, undef and null parts need no write.
  Checker(const Module &M, const ComputeProgram &P, bool Pointers32)
      : M(M), P(P), DL(M.getDataLayout()), PointerSize(Pointers32 ? 4 : 8),
        Expected(P.globalDataSize, 0) {}

  std::vector<std::string> run();

private:
  void problem(const Twine &Text) { Problems.push_back(Text.str()); }
  void putBytes(const APInt &Bits, uint64_t Bytes, uint64_t Offset);
  void put(const Constant *C, uint64_t Offset);
  void putPointer(const Constant *C, uint64_t Offset);

  const Module &M;
  const ComputeProgram &P;
  const DataLayout &DL;
  unsigned PointerSize;
  std::vector<uint8_t> Expected;
  std::map<const GlobalVariable *, uint32_t> Offsets;
  std::set<uint32_t> ExpectedRelocations;
  // Set before each layout; the byte writers dereference it for their messages.
  const GlobalVariable *Current = nullptr;
  std::vector<std::string> Problems;
};

// Least significant byte first: a 12-bit 0xABC over 2 bytes gives 0xBC, then 0x0A from the
// remaining 4 bits. Bytes beyond the value's width keep their zero.
void Checker::putBytes(const APInt &Bits, uint64_t Bytes, uint64_t Offset) {
  for (uint64_t B = 0; B < Bytes; ++B) {
    if (Offset + B >= Expected.size()) {
      problem("@" + Current->getName() + " runs past the end of the data");
      return;
    }
    uint64_t Bit = B * 8;
    if (Bit < Bits.getBitWidth())
      Expected[Offset + B] = static_cast<uint8_t>(Bits.extractBitsAsZExtValue(
          std::min(8u, Bits.getBitWidth() - unsigned(Bit)), unsigned(Bit)));
  }
}

// Splits the address into a base and a constant offset: a pointer 8 bytes into a global at table
// offset 16 stores 24 and expects a relocation. A null base stores the bare offset without one.
void Checker::putPointer(const Constant *C, uint64_t Offset) {
  APInt Accumulated(DL.getIndexTypeSizeInBits(C->getType()), 0);
  // Without AllowNonInbounds the walk would stop at a GEP lacking inbounds, and the base would be
  // reported as not evaluable.
  const Value *Base = C->stripAndAccumulateConstantOffsets(DL, Accumulated,
                                                           /*AllowNonInbounds=*/true);
  uint64_t Value = Accumulated.getSExtValue();
  if (auto *G = dyn_cast<GlobalVariable>(Base)) {
    auto Found = Offsets.find(G);
    if (Found == Offsets.end())
      return; // not in the block: a null slot
    Value += Found->second;
    ExpectedRelocations.insert(static_cast<uint32_t>(Offset));
  } else if (auto *CE = dyn_cast<ConstantExpr>(Base); CE &&
                                                      CE->getOpcode() == Instruction::IntToPtr &&
                                                      isa<ConstantInt>(CE->getOperand(0))) {
    Value += cast<ConstantInt>(CE->getOperand(0))->getZExtValue(); // a number, no relocation
  } else if (!isa<ConstantPointerNull>(Base)) {
    problem("@" + Current->getName() + ": the check cannot evaluate the address at byte " +
            Twine(Offset));
    return;
  }
  // With 4-byte pointers this keeps the low half of the 64-bit value.
  putBytes(APInt(64, Value), PointerSize, Offset);
}

void Checker::put(const Constant *C, uint64_t Offset) {
  Type *T = C->getType();
  if (isa<UndefValue>(C) || isa<ConstantAggregateZero>(C) || isa<ConstantPointerNull>(C))
    return;
  if (auto *CI = dyn_cast<ConstantInt>(C))
    return putBytes(CI->getValue(), DL.getTypeStoreSize(T), Offset);
  if (auto *CF = dyn_cast<ConstantFP>(C))
    return putBytes(CF->getValueAPF().bitcastToAPInt(), DL.getTypeStoreSize(T), Offset);
  if (isa<GlobalValue>(C) || isa<ConstantExpr>(C)) {
    if (auto *CE = dyn_cast<ConstantExpr>(C)) {
      // An expression that folds to a plain constant goes round again as that constant; an address
      // stays an expression or global and needs putPointer().
      Constant *Folded = ConstantFoldConstant(const_cast<ConstantExpr *>(CE), DL);
      if (Folded && !isa<ConstantExpr>(Folded) && !isa<GlobalValue>(Folded))
        return put(Folded, Offset);
    }
    return putPointer(C, Offset);
  }
  // Members and elements where the data layout puts them.
  auto ElementOffset = [&](unsigned I) -> uint64_t {
    if (auto *ST = dyn_cast<StructType>(T))
      return DL.getStructLayout(ST)->getElementOffset(I);
    // The allocation size is the stride, so tail padding between elements counts.
    if (auto *AT = dyn_cast<ArrayType>(T))
      return I * DL.getTypeAllocSize(AT->getElementType());
    // Vector elements are packed by bit width: element 3 of a vector of four i16 is at 3 * 16 / 8
    // = 6.
    return I * DL.getTypeSizeInBits(cast<VectorType>(T)->getElementType()) / 8;
  };
  if (auto *Data = dyn_cast<ConstantDataSequential>(C)) {
    for (unsigned I = 0; I < Data->getNumElements(); ++I)
      put(Data->getElementAsConstant(I), Offset + ElementOffset(I));
    return;
  }
  if (auto *Aggregate = dyn_cast<ConstantAggregate>(C)) {
    for (unsigned I = 0; I < Aggregate->getNumOperands(); ++I)
      put(Aggregate->getOperand(I), Offset + ElementOffset(I));
    return;
  }
  problem("@" + Current->getName() + ": the check does not know a constant at byte " +
          Twine(Offset));
}

std::vector<std::string> Checker::run() {
  struct Placed {
    uint64_t Offset, Footprint;
    const GlobalVariable *G;
  };
  std::vector<Placed> Order;
  if (P.globalCount && !P.globals)
    problem("globalCount " + Twine(P.globalCount) + " without a table");
  if (P.globalDataSize && !P.globalData)
    problem("globalDataSize " + Twine(P.globalDataSize) + " without data");
  for (uint32_t I = 0; P.globals && I < P.globalCount; ++I) {
    const ProgramGlobal &Entry = P.globals[I];
    const GlobalVariable *G =
        Entry.name ? M.getGlobalVariable(Entry.name, /*AllowInternal=*/true) : nullptr;
    if (!G) {
      problem("global " + Twine(I) + " names no global of the module");
      continue;
    }
    Type *T = G->getValueType();
    uint64_t Alignment = G->getAlign() ? G->getAlign()->value() : DL.getABITypeAlign(T).value();
    // Size is the value's own bytes, Footprint the room it takes: an i1 has Size 1 and Footprint
    // 4, since a boolean is stored as 32 bits.
    uint64_t Size = (DL.getTypeSizeInBits(T).getFixedSize() + 7) / 8;
    uint64_t Footprint = T->isIntegerTy(1) ? 4 : DL.getTypeAllocSize(T).getFixedSize();
    if (Entry.alignment != Alignment)
      problem("@" + G->getName() + " alignment " + Twine(Entry.alignment) + ", the layout says " +
              Twine(Alignment));
    if (Entry.size != Size)
      problem("@" + G->getName() + " size " + Twine(Entry.size) + ", the layout says " +
              Twine(Size));
    if (Entry.offset % Alignment != 0)
      problem("@" + G->getName() + " offset " + Twine(Entry.offset) + " is not aligned");
    if (Entry.offset + Footprint > P.globalDataSize)
      problem("@" + G->getName() + " ends past the data");
    if (!Offsets.emplace(G, Entry.offset).second)
      problem("@" + G->getName() + " is in the table twice");
    Order.push_back({Entry.offset, Footprint, G});
  }
  // After sorting, comparing neighbours is enough to find whether any two overlap: 16 bytes at 0
  // and a start at 12 do.
  std::sort(Order.begin(), Order.end(),
            [](const Placed &L, const Placed &R) { return L.Offset < R.Offset; });
  for (size_t I = 1; I < Order.size(); ++I)
    if (Order[I].Offset < Order[I - 1].Offset + Order[I - 1].Footprint)
      problem("@" + Order[I].G->getName() + " overlaps @" + Order[I - 1].G->getName());
  // The byte comparison relies on these offsets and on the data being present, so it is skipped
  // once the table is wrong.
  if (!Problems.empty())
    return Problems;

  for (const Placed &Entry : Order) {
    Current = Entry.G;
    if (!Entry.G->hasInitializer())
      continue;
    const Constant *Init = Entry.G->getInitializer();
    if (Init->getType()->isIntegerTy(1)) {
      // A boolean global is a 32-bit 0 or 1.
      if (auto *CI = dyn_cast<ConstantInt>(Init))
        putBytes(APInt(32, CI->getZExtValue()), 4, Entry.Offset);
      continue;
    }
    put(Init, Entry.Offset);
  }
  for (uint64_t B = 0; P.globalData && B < P.globalDataSize; ++B)
    if (P.globalData[B] != Expected[B]) {
      const GlobalVariable *Owner = nullptr;
      for (const Placed &Entry : Order)
        if (B >= Entry.Offset && B < Entry.Offset + Entry.Footprint)
          Owner = Entry.G;
      problem("byte " + Twine(B) + (Owner ? " of @" + Owner->getName() : Twine(" (padding)")) +
              " is " + Twine(unsigned(P.globalData[B])) + ", the layout says " +
              Twine(unsigned(Expected[B])));
      // One misplaced value can differ in many bytes, so listing stops once 17 problems are held;
      // relocations are still compared.
      if (Problems.size() > 16)
        break;
    }
  std::vector<uint32_t> Listed;
  for (uint32_t I = 0; P.relocations && I < P.relocationCount; ++I)
    Listed.push_back(P.relocations[I]);
  if ((P.relocationCount != 0) != (P.relocations != nullptr))
    problem("relocationCount " + Twine(P.relocationCount) + " does not match the list");
  std::vector<uint32_t> Want(ExpectedRelocations.begin(), ExpectedRelocations.end());
  // The set yields ascending offsets without repeats and the comparison is by position, so a list
  // of 24, 8 differs from slots 8, 24.
  if (Listed != Want) {
    std::string Text = "relocations";
    for (uint32_t R : Listed)
      Text += " " + std::to_string(R);
    Text += ", the pointer slots are";
    for (uint32_t R : Want)
      Text += " " + std::to_string(R);
    problem(Text);
  }
  return Problems;
}

} // namespace

std::vector<std::string> checkProgramData(const Module &M, const ComputeProgram &P,
                                          bool Pointers32) {
  return Checker(M, P, Pointers32).run();
}

} // namespace pxc
