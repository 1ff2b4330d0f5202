/*
 * Replaces narrow globals of certain address spaces with arrays of 32-bit words holding the same
 * bytes. The pass first gathers the matching globals, then hands them one at a time to the packer.
 * The packer builds the word global with a repacked initializer and then empties the old global's
 * use list: element pointer instructions go to rewriteSubDwordUsers, and other users get the new
 * global cast to the old pointer type. When no use is left, the new global takes the name and the
 * old one is erased, in that order.
 */
#include "passes/feature/SubDwordPackPass.h"

#include "passes/feature/SubDwordAccess.h"
#include "target/Analysis/APIInfo.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/Analysis/ConstantFolding.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueHandle.h"

#include <vector>

using namespace llvm;

namespace pxc {

namespace {

bool isPackedAddressSpace(unsigned AS) {
  switch (AS) {
  case 10:
  case 12:
  case 13:
  case 14:
  case 15:
  case 17:
  case 19:
  case 23:
    return true;
  default:
    return false;
  }
}

// The bytes of Init, little-endian, as NumWords words (bytes the constant
// does not define read as 0).
Constant *repackAsWords(Constant *Init, unsigned NumWords, const DataLayout &DL) {
  Type *I8 = Type::getInt8Ty(Init->getContext());
  uint64_t Size = DL.getTypeStoreSize(Init->getType()).getFixedSize();
  std::vector<uint32_t> Words(NumWords, 0);
  // The constant is read one byte at a time, so its member layout does not matter. For {i8 1, i8
  // 2, i16 3} the bytes 1, 2, 3, 0 give the word 0x00030201.
  for (uint64_t Byte = 0; Byte < Size && Byte / 4 < NumWords; ++Byte) {
    auto *C =
        dyn_cast_or_null<ConstantInt>(ConstantFoldLoadFromConst(Init, I8, APInt(64, Byte), DL));
    if (C)
      Words[Byte / 4] |= uint32_t(C->getZExtValue() & 0xFF) << (8 * (Byte % 4));
  }
  return ConstantDataArray::get(Init->getContext(), Words);
}

class GlobalPacker {
public:
  GlobalPacker(Module &M, APIKind Kind) : M(M), Ctx{M.getDataLayout(), Kind} {}

  void pack(GlobalVariable &G);

private:
  Module &M;
  SubDwordPackContext Ctx;
};

void GlobalPacker::pack(GlobalVariable &G) {
  const DataLayout &DL = M.getDataLayout();
  LLVMContext &C = M.getContext();
  Type *I32 = Type::getInt32Ty(C);
  uint64_t Bits = DL.getTypeSizeInBits(G.getValueType()).getFixedSize();
  // Rounds up to whole words: [3 x i16] has 48 bits, and (48 + 31) / 32 gives 2 words.
  unsigned NumWords = unsigned((Bits + 31) / 32);
  auto *Array = ArrayType::get(I32, NumWords);
  bool GLSL = Ctx.apiKind == API_GLSL;
  // The struct around the array makes the same two zero indices below stop at the array for GLSL,
  // while without it they reach the first i32.
  Type *WordType = GLSL ? static_cast<Type *>(StructType::get(C, {Array}, true)) : Array;

  Constant *Init = nullptr;
  if (G.hasInitializer()) {
    // An undef initializer stays undef; repacking it would turn it into zeros.
    if (isa<UndefValue>(G.getInitializer())) {
      Init = UndefValue::get(WordType);
    } else {
      Init = repackAsWords(G.getInitializer(), NumWords, DL);
      if (GLSL)
        Init = ConstantStruct::get(cast<StructType>(WordType), {Init});
    }
  }
  unsigned AS = G.getAddressSpace();
  auto *N = new GlobalVariable(M, WordType, G.isConstant(), G.getLinkage(), Init,
                               G.getName() + "::subdword", &G, G.getThreadLocalMode(), AS,
                               G.isExternallyInitialized());
  // The words: an array of them for GLSL, the first word otherwise.
  Constant *Zero = ConstantInt::get(I32, 0);
  Constant *WordBase =
      ConstantExpr::getInBoundsGetElementPtr(WordType, N, ArrayRef<Constant *>{Zero, Zero});
  Constant *Whole = ConstantExpr::getPointerCast(N, G.getType());

  // Takes the first remaining use afresh in every round, because a rewrite may remove several uses
  // at once. Each branch has to take its use off G, or the loop would not end.
  while (!G.use_empty()) {
    Use &U = *G.use_begin();
    User *Usr = U.getUser();
    ValueReplacer Replacer(true);
    auto *GEP = dyn_cast<GetElementPtrInst>(Usr);
    if (GEP && GEP->getPointerOperand() == &G) {
      unsigned Width = 0;
      // The offset gets the common width of the indices. Mixed widths, such as i32 with i64, set
      // the ~0u mark, which no later index clears, and fall back to the index size of the address
      // space.
      for (Value *Index : GEP->indices()) {
        unsigned W = Index->getType()->getScalarSizeInBits();
        Width = Width == 0 || Width == W ? W : ~0u;
      }
      if (Width == 0 || Width == ~0u)
        Width = DL.getIndexSizeInBits(AS);
      // The handle turns null if applying the replacements deletes the element pointer, so it can
      // be tested afterwards without touching freed memory.
      WeakVH Left(GEP);
      rewriteSubDwordUsers(Ctx, GEP, WordBase, ConstantInt::get(IntegerType::get(C, Width), 0),
                           Replacer);
      Replacer.apply();
      // What the rewrite left of the element pointer reads the words too.
      if (auto *Rest = cast_or_null<GetElementPtrInst>(Left)) {
        if (Rest->use_empty())
          Rest->eraseFromParent();
        else
          Rest->setOperand(GetElementPtrInst::getPointerOperandIndex(), Whole);
      }
      continue;
    }
    // Constants are uniqued and cannot have an operand set in place. A global that refers to G in
    // its initializer is a Constant too, but its operand is set directly below.
    if (auto *Const = dyn_cast<Constant>(Usr); Const && !isa<GlobalValue>(Const)) {
      Const->handleOperandChange(&G, Whole);
      continue;
    }
    U.set(Whole);
  }
  if (G.hasName())
    N->takeName(&G);
  G.eraseFromParent();
}

} // namespace

PreservedAnalyses SubDwordPackPass::run(Module &M, ModuleAnalysisManager &AM) {
  APIKind Kind = AM.getResult<APIInfoAnalysis>(M).getKind();
  std::vector<GlobalVariable *> Packed;
  // Packing adds and erases globals, so the candidates are collected before the module's list
  // changes.
  for (GlobalVariable &G : M.globals())
    if (isPackedAddressSpace(G.getAddressSpace()) && isSubDwordType(G.getValueType()))
      Packed.push_back(&G);
  if (Packed.empty())
    return PreservedAnalyses::all();
  GlobalPacker Packer(M, Kind);
  for (GlobalVariable *G : Packed)
    Packer.pack(*G);
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
