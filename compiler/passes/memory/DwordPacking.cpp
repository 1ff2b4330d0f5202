/*
 * Replaces vector and array memory accesses by 32-bit word accesses, and splits or joins the
 * elements with shifts or with pack and unpack intrinsics. packVectorAccesses picks the loads and
 * stores of a block, rewrites the loads, then the stores, and erases each original after its
 * replacement is in place. WordLayout drives both directions, and its counts are meaningful only
 * for types that hasWordLayout accepts. unpackConversions works apart from this, on bitcasts of
 * words to narrow integers that feed a conversion to float.
 */
#include "passes/memory/DwordPacking.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// The word layout of a vector or array type: n elements of w bits, the
// first in the least significant bits of word 0.
struct WordLayout {
  Type *element = nullptr;
  unsigned bits = 0;
  unsigned count = 0;
  unsigned words = 0;
  unsigned perWord = 0;
};

// Sizes are rounded up to whole words: three i16 elements have 6 bytes, so words is (6 + 3) / 4 =
// 2 and perWord is 4 / 2 = 2.
WordLayout getWordLayout(Type *T) {
  WordLayout L;
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    L.element = VT->getElementType();
    L.count = VT->getNumElements();
  } else if (auto *AT = dyn_cast<ArrayType>(T)) {
    L.element = AT->getElementType();
    L.count = static_cast<unsigned>(AT->getNumElements());
  } else {
    return L;
  }
  L.bits = L.element->getPrimitiveSizeInBits().getFixedSize();
  unsigned Bytes = L.count * (L.bits / 8);
  L.words = (Bytes + 3) / 4;
  // Below 8 bits, bits / 8 is 0 and would be a divisor; above 32 bits the quotient is 0.
  // hasWordLayout refuses both.
  L.perWord = L.bits >= 8 ? 4 / (L.bits / 8) : 0;
  return L;
}

// Elements of 8, 16 or 32 bits are the only ones a word holds whole; wider
// and narrower ones (double, long, bool) are left alone, as are shapes that
// end inside a word other than the three-element one, whose last word is
// written element by element.
bool hasWordLayout(const WordLayout &L) {
  if (L.bits != 8 && L.bits != 16 && L.bits != 32)
    return false;
  unsigned Bytes = L.count * (L.bits / 8);
  return Bytes % 4 == 0 || (L.count == 3 && L.bits < 32);
}

bool hasScalarElements(Type *T) {
  Type *E = nullptr;
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    E = VT->getElementType();
  else if (auto *AT = dyn_cast<ArrayType>(T))
    E = AT->getElementType();
  return E && (E->isIntegerTy() || E->isFloatingPointTy());
}

// P as a pointer of type Ty, cast before At when it has another type.
Value *castWordPointer(Value *P, Type *Ty, const Twine &Name, Instruction *At) {
  if (P->getType() == Ty)
    return P;
  return CastInst::CreatePointerBitCastOrAddrSpaceCast(P, Ty, Name, At);
}

// Copies From's metadata onto V when the builder made an instruction.
Value *withMetadata(Value *V, Instruction *From) {
  // The builder folds constant operands to a constant, which carries no metadata.
  if (auto *I = dyn_cast<Instruction>(V))
    copyInstructionMetadata(From, I);
  return V;
}

// A function with a body is never taken for a builtin, whatever its name; indirect calls give null
// too.
Function *getDeclaredCallee(const Value *V) {
  auto *Call = dyn_cast<CallInst>(V);
  if (!Call)
    return nullptr;
  Function *Callee = Call->getCalledFunction();
  return Callee && Callee->isDeclaration() ? Callee : nullptr;
}

ConvertFloatMatch matchConvertCall(const Value *V) {
  Function *Callee = getDeclaredCallee(V);
  if (!Callee)
    return {};
  return matchConvertFloatName(demangleBuiltinName(Callee->getName(), true));
}

// The intrinsic takes a word and a field width in bits and gives Count floats, one per field.
Function *getUnpack(Module &M, bool Signed, unsigned Count) {
  LLVMContext &Ctx = M.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  Type *Result = FixedVectorType::get(Type::getFloatTy(Ctx), Count);
  return getOrInsertZYTIntrinsic(M, Signed ? ZYTIntrinsic::unpack : ZYTIntrinsic::unpacku,
                                 FunctionType::get(Result, {I32, I32}, false), {Result, I32});
}

Function *getPack(Module &M, bool Signed, Type *Result, Type *Operand) {
  Type *I32 = Type::getInt32Ty(M.getContext());
  return getOrInsertZYTIntrinsic(M, Signed ? ZYTIntrinsic::pack : ZYTIntrinsic::packu,
                                 FunctionType::get(Result, {Operand, I32}, false),
                                 {Result, Operand});
}

// The call is the cast's one use, so both can be erased once the call is replaced.
struct ConversionPair {
  BitCastInst *cast;
  CallInst *call;
  bool isSigned;
};

// Skips the narrow integers: each source word is unpacked straight to floats. From two words to
// eight i8 elements, PerWord is 4, and field K = 2 of word J = 1 becomes element 6. A scalar
// source is one word, whose unpacked vector is already the whole result.
void unpackConversion(const ConversionPair &Pair, IRBuilder<> &B) {
  BitCastInst *Cast = Pair.cast;
  CallInst *Call = Pair.call;
  Module &M = *Call->getModule();
  auto *Narrow = cast<FixedVectorType>(Cast->getType());
  unsigned Width = Narrow->getScalarSizeInBits();
  unsigned PerWord = 32 / Width;
  Function *Unpack = getUnpack(M, Pair.isSigned, PerWord);
  Value *Source = Cast->getOperand(0);
  Value *WidthArg = B.getInt32(Width);

  Value *Result;
  if (!Source->getType()->isVectorTy()) {
    B.SetInsertPoint(Call);
    Result = withMetadata(B.CreateCall(Unpack, {Source, WidthArg}, "VectorUnpck"), Call);
  } else {
    Result = UndefValue::get(Call->getType());
    for (unsigned J = 0; J < Narrow->getNumElements() / PerWord; ++J) {
      // The builder moves between two places: words are read and unpacked at the cast, and the
      // result vector is put together at the call.
      B.SetInsertPoint(Cast);
      Value *Word = withMetadata(B.CreateExtractElement(Source, B.getInt32(J)), Call);
      Value *Floats = withMetadata(B.CreateCall(Unpack, {Word, WidthArg}, "VectorUnpck"), Call);
      B.SetInsertPoint(Call);
      for (unsigned K = 0; K < PerWord; ++K) {
        Value *F = withMetadata(B.CreateExtractElement(Floats, B.getInt32(K)), Call);
        Result = withMetadata(B.CreateInsertElement(Result, F, B.getInt32(J * PerWord + K)), Call);
      }
    }
  }
  Call->replaceAllUsesWith(Result);
  Call->eraseFromParent();
  Cast->eraseFromParent();
}

// Decides by address space, type and alignment. In space 2 the base object must be known and be
// used beyond printf. Volatile and atomic loads fail isSimple.
bool selectsLoad(LoadInst &L, ModuleMemoryInfo &Memory) {
  if (!L.isSimple())
    return false;
  unsigned AS = L.getPointerAddressSpace();
  if (AS == 2) {
    Value *Base = Memory.getBaseObject(L.getPointerOperand());
    if (!Base || !Memory.isUsedBeyondPrintf(Base))
      return false;
  } else if (AS != 1 && AS != 3 && AS != 33) {
    return false;
  }
  auto *VT = dyn_cast<FixedVectorType>(L.getType());
  if (!VT || !hasScalarElements(VT) || L.getAlign() < 4)
    return false;
  const DataLayout &DL = L.getModule()->getDataLayout();
  bool Graphics = Memory.getAPIKind() == API_GLSL || Memory.getAPIKind() == API_Vulkan;
  // An ABI alignment below 4 passes only for GLSL and Vulkan, and there not for two elements.
  if (DL.getABITypeAlign(VT) < 4 && (!Graphics || VT->getNumElements() == 2))
    return false;
  // Turns away totals such as 64 or 320 bits: four i16 elements stay as they are, while four i32
  // elements (128) go on.
  if (DL.getTypeSizeInBits(VT).getFixedSize() % 256 == 64)
    return false;
  return hasWordLayout(getWordLayout(VT));
}

// Stricter than selectsLoad on ABI alignment, with no graphics exception and no space 2, but it
// takes arrays as well as vectors.
bool selectsStore(StoreInst &S) {
  if (!S.isSimple())
    return false;
  unsigned AS = S.getPointerAddressSpace();
  if (AS != 1 && AS != 3 && AS != 33)
    return false;
  Type *T = S.getValueOperand()->getType();
  if (!hasScalarElements(T) || S.getAlign() < 4)
    return false;
  const DataLayout &DL = S.getModule()->getDataLayout();
  if (DL.getABITypeAlign(T) < 4 || DL.getTypeSizeInBits(T).getFixedSize() % 256 == 64)
    return false;
  return hasWordLayout(getWordLayout(T));
}

Value *takeElement(IRBuilder<> &B, Value *Aggregate, unsigned I, const Twine &Name) {
  if (Aggregate->getType()->isArrayTy())
    return B.CreateExtractValue(Aggregate, {I}, Name);
  return B.CreateExtractElement(Aggregate, B.getInt32(I), Name);
}

// The conversion of a float vector to integers that feeds a store and can
// be one pack: rounding to nearest even, in "convert_<int type><n>_rte"
// or "..._sat_rte" (the pack saturates), of Count elements.
bool isPackableConversion(Value *V, unsigned Count, bool &Signed) {
  Function *Callee = getDeclaredCallee(V);
  if (!Callee || !V->hasOneUse())
    return false;
  auto *Call = cast<CallInst>(V);
  if (Call->arg_size() < 1)
    return false;
  Type *ArgTy = Call->getArgOperand(0)->getType();
  if (!getBaseScalarType(ArgTy)->isFloatTy() ||
      getBaseScalarType(Call->getType())->isFloatingPointTy())
    return false;
  auto *ArgVT = dyn_cast<FixedVectorType>(ArgTy);
  if (!ArgVT || ArgVT->getNumElements() != Count)
    return false;
  StringRef Name = demangleBuiltinName(Callee->getName());
  if (!Name.startswith("convert_") || Name.find("_rte", 8) == StringRef::npos)
    return false;
  // Character 8 is the first letter of the result type: c in convert_char4_rte means signed, u in
  // convert_uchar4_rte unsigned.
  Signed = Name.size() <= 8 || Name[8] != 'u';
  return true;
}

} // namespace

// The last letter is the mangled source type: h and t are unsigned char and short, c and s the
// signed ones, j and i the 32-bit pair. Dh is half and must be refused first, or its h would read
// as unsigned char. Narrow integers convert to float exactly; 32-bit ones may round, so they need
// an explicit _rte.
ConvertFloatMatch matchConvertFloatName(StringRef Text) {
  if (Text.size() <= 12 || !Text.startswith("convert_float") || Text.endswith("Dh"))
    return {};
  bool HasRte = Text.find("_rte", 13) != StringRef::npos;
  switch (Text.back()) {
  case 'h':
  case 't':
    return {true, false};
  case 'c':
  case 's':
    return {true, true};
  case 'i':
    return HasRte ? ConvertFloatMatch{true, true} : ConvertFloatMatch{};
  case 'j':
    return HasRte ? ConvertFloatMatch{true, false} : ConvertFloatMatch{};
  default:
    return {};
  }
}

bool unpackConversions(BasicBlock &BB, IRBuilder<> &B) {
  SmallVector<ConversionPair, 5> Pairs;
  for (Instruction &I : BB) {
    auto *Cast = dyn_cast<BitCastInst>(&I);
    if (!Cast || !Cast->getSrcTy()->getScalarType()->isIntegerTy(32))
      continue;
    auto *Narrow = dyn_cast<FixedVectorType>(Cast->getType());
    if (!Narrow ||
        !(Narrow->getElementType()->isIntegerTy(8) || Narrow->getElementType()->isIntegerTy(16)))
      continue;
    if (!Cast->hasOneUse())
      continue;
    auto *Call = dyn_cast<CallInst>(Cast->user_back());
    ConvertFloatMatch Match = Call ? matchConvertCall(Call) : ConvertFloatMatch{};
    // The call must give the floats the unpacking gives.
    if (!Match.accepted ||
        Call->getType() != FixedVectorType::get(B.getFloatTy(), Narrow->getNumElements()))
      continue;
    Pairs.push_back({Cast, Call, Match.isSigned});
  }
  for (auto It = Pairs.rbegin(); It != Pairs.rend(); ++It)
    unpackConversion(*It, B);
  return !Pairs.empty();
}

// Index counts elements of Base's pointee type: words for an i32 pointer, bytes or shorts when
// packVectorStore passes its narrow pointer.
Value *getDwordPointer(Value *Base, unsigned Index, Instruction *At) {
  Type *Element = Base->getType()->getPointerElementType();
  auto *GEP = GetElementPtrInst::Create(
      Element, Base, {ConstantInt::get(Type::getInt32Ty(At->getContext()), Index)}, "Offset", At);
  copyInstructionMetadata(At, GEP);
  return GEP;
}

// Builds R, the original vector, from word loads, and on the fast path also F, its elements as
// floats. There the conversions are replaced by F; all other users get R. The load itself is left
// unused for the caller to erase.
void unpackVectorLoad(LoadInst *Load, IRBuilder<> &B) {
  B.SetInsertPoint(Load);
  WordLayout L = getWordLayout(Load->getType());
  unsigned AS = Load->getPointerAddressSpace();
  Type *I32 = B.getInt32Ty();
  Value *P = castWordPointer(Load->getPointerOperand()->stripPointerCasts(), I32->getPointerTo(AS),
                             "UnPckPtr", Load);

  // Conversions to float that all read the data with one signedness take
  // the unpacked floats directly.
  SmallVector<CallInst *, 4> Conversions;
  bool Signed = false;
  bool FastPath = L.element->isIntegerTy();
  Type *Floats = FixedVectorType::get(B.getFloatTy(), L.count);
  for (User *U : Load->users()) {
    ConvertFloatMatch Match = matchConvertCall(U);
    if (!Match.accepted)
      continue;
    // One unpack reads all fields as signed or all as unsigned, so a mix, or a result type other
    // than a float vector of the same count, drops every conversion back to reading R.
    if (U->getType() != Floats || (!Conversions.empty() && Match.isSigned != Signed)) {
      FastPath = false;
      break;
    }
    Signed = Match.isSigned;
    Conversions.push_back(cast<CallInst>(U));
  }
  FastPath = FastPath && !Conversions.empty();

  Value *F = UndefValue::get(Floats);
  Value *R = UndefValue::get(Load->getType());
  Module &M = *Load->getModule();
  auto *Unpacked = FixedVectorType::get(B.getFloatTy(), L.perWord);
  auto *Repacked = FixedVectorType::get(I32, L.perWord);
  unsigned First = 0;
  // For three i16 elements, word 0 gives elements 0 and 1 and word 1 gives element 2; the test
  // against count stops before the unused upper half.
  for (unsigned D = 0; D < L.words; First += L.perWord, ++D) {
    Value *WordPtr = D == 0 ? P : getDwordPointer(P, D, Load);
    LoadInst *Raw = B.CreateAlignedLoad(I32, WordPtr, Align(4), Load->isVolatile(), "RawLoad");
    copyInstructionMetadata(Load, Raw);
    if (FastPath) {
      Value *Fields = withMetadata(
          B.CreateCall(getUnpack(M, Signed, L.perWord), {Raw, B.getInt32(L.bits)}, "VectorUnpck"),
          Load);
      for (unsigned K = 0; K < L.perWord && First + K < L.count; ++K)
        F = B.CreateInsertElement(F, B.CreateExtractElement(Fields, B.getInt32(K)),
                                  B.getInt32(First + K));
      // A word's float loses bits above 2^24: the word itself is the
      // element then.
      if (L.bits == 32) {
        R = B.CreateInsertElement(R, B.CreateTruncOrBitCast(Raw, L.element), B.getInt32(First));
        continue;
      }
      // Turns the floats back into integers for users that are not conversions; 8-bit and 16-bit
      // values fit a float exactly, so the round trip can keep them.
      Value *Ints = withMetadata(B.CreateCall(getPack(M, Signed, Repacked, Unpacked),
                                              {Fields, B.getInt32(32)}, "VectorPck"),
                                 Load);
      for (unsigned K = 0; K < L.perWord && First + K < L.count; ++K) {
        Value *E = B.CreateExtractElement(Ints, B.getInt32(K));
        R = B.CreateInsertElement(R, B.CreateTruncOrBitCast(E, L.element), B.getInt32(First + K));
      }
      continue;
    }
    for (unsigned K = 0; K < L.perWord && First + K < L.count; ++K) {
      Value *V = Raw;
      // Field K starts at bit K * bits, 16 for the third i8; the truncation below drops the fields
      // above it.
      if (K > 0)
        V = withMetadata(B.CreateLShr(V, B.getInt32(K * L.bits), "RawUnpack"), Load);
      // Truncation works on integers only, so a half passes through i16 and is then bitcast.
      if (L.element->isHalfTy())
        V = withMetadata(B.CreateTrunc(V, B.getInt16Ty(), "VecUnpackI16ToHalf"), Load);
      V = withMetadata(B.CreateTruncOrBitCast(V, L.element, "VecUnpackData"), Load);
      R = withMetadata(B.CreateInsertElement(R, V, B.getInt32(First + K), "UnpackedResult"), Load);
    }
  }
  for (auto It = Conversions.rbegin(); FastPath && It != Conversions.rend(); ++It) {
    (*It)->replaceAllUsesWith(F);
    (*It)->eraseFromParent();
  }
  Load->replaceAllUsesWith(R);
}

// Tries three ways in turn: pack a float conversion directly, store the words behind a bitcast, or
// join the elements with shifts. Three narrow elements get element stores where a whole word would
// write past the vector. The caller erases the old store.
void packVectorStore(StoreInst *Store, IRBuilder<> &B) {
  B.SetInsertPoint(Store);
  Value *Data = Store->getValueOperand();
  WordLayout L = getWordLayout(Data->getType());
  unsigned AS = Store->getPointerAddressSpace();
  Type *I32 = B.getInt32Ty();
  Type *Narrow = B.getIntNTy(L.bits);
  Value *Pointer = Store->getPointerOperand();
  Value *P = castWordPointer(Pointer, I32->getPointerTo(AS), "UnPckPtr", Store);
  bool Partial = L.count == 3 && L.bits < 32;
  Value *Q =
      Partial ? castWordPointer(Pointer, Narrow->getPointerTo(AS), "UnPckPtr", Store) : nullptr;
  auto NewStore = [&](Value *V, Value *Ptr, Align A) {
    StoreInst *S = B.CreateAlignedStore(V, Ptr, A, Store->isVolatile());
    copyInstructionMetadata(Store, S);
  };

  // A rounding conversion from floats packs in one step. A three-element
  // vector's word would also cover the byte or short after it, so it takes
  // the element stores below.
  bool Signed = false;
  if (!Partial && isPackableConversion(Data, L.count, Signed)) {
    auto *Conversion = cast<CallInst>(Data);
    Value *Floats = Conversion->getArgOperand(0);
    // Four i8 elements make one word, so the pack returns a plain i32; sixteen make a vector of
    // four words, stored one by one.
    Type *Result = L.words == 1 ? I32 : FixedVectorType::get(I32, L.words);
    Value *Packed = B.CreateCall(getPack(*Store->getModule(), Signed, Result, Floats->getType()),
                                 {Floats, B.getInt32(L.bits)}, "VectorPck");
    withMetadata(Packed, Conversion);
    if (L.words == 1) {
      NewStore(Packed, P, Store->getAlign());
      return;
    }
    for (unsigned D = 0; D < L.words; ++D) {
      Value *Word =
          withMetadata(B.CreateExtractElement(Packed, B.getInt32(D), "PackExtract"), Store);
      NewStore(Word, D == 0 ? P : getDwordPointer(P, D, Store), Align(4));
    }
    return;
  }

  // Data that was bitcast from words needs no splitting and joining: the source words are stored
  // as they are.
  Value *Words = nullptr;
  if (auto *Cast = dyn_cast<BitCastInst>(Data);
      Cast && Cast->getSrcTy()->getScalarType()->isIntegerTy(32))
    Words = Cast->getOperand(0);
  unsigned First = 0;
  for (unsigned D = 0; D < L.words; First += L.perWord, ++D) {
    // Three i8 elements all go singly. Three i16 elements store 0 and 1 as a full word when D is
    // 0, and element 2 alone when D is 1.
    if (Partial && !Words && (L.bits == 8 || D == 1)) {
      for (unsigned K = 0; K < L.perWord && First + K < L.count; ++K) {
        Value *Ptr = First + K == 0 ? Q : getDwordPointer(Q, First + K, Store);
        Value *E = withMetadata(takeElement(B, Data, First + K, "PackExtract"), Store);
        E = withMetadata(B.CreateZExtOrBitCast(E, Narrow, "PackZExt"), Store);
        E = withMetadata(B.CreateOr(E, ConstantInt::get(Narrow, 0), "Pack"), Store);
        NewStore(E, Ptr, Align(L.bits / 8));
      }
      continue;
    }
    Value *WordPtr = D == 0 ? P : getDwordPointer(P, D, Store);
    if (Words) {
      Value *Word = Words->getType()->isVectorTy()
                        ? B.CreateExtractElement(Words, B.getInt32(D), "PackExtract")
                        : Words;
      NewStore(Word, WordPtr, Align(4));
      continue;
    }
    // The i8 elements 1, 2, 3, 4 give 0x04030201. Zero extension matters: a sign-extended -1 would
    // set the bits of all elements above it.
    Value *Acc = B.getInt32(0);
    for (unsigned K = 0; K < L.perWord && First + K < L.count; ++K) {
      Value *E = withMetadata(takeElement(B, Data, First + K, "PackExtract"), Store);
      if (L.element->isHalfTy())
        E = withMetadata(B.CreateBitCast(E, B.getInt16Ty(), "ftoi"), Store);
      E = withMetadata(B.CreateZExtOrBitCast(E, I32, "PackZExt"), Store);
      if (K > 0)
        E = withMetadata(B.CreateShl(E, B.getInt32(K * L.bits), "PackShr"), Store);
      Acc = withMetadata(B.CreateOr(E, Acc, "Pack"), Store);
    }
    NewStore(Acc, WordPtr, Align(4));
  }
}

// Accesses are gathered before any change, because the rewrites add new loads and stores to the
// block being walked.
bool packVectorAccesses(BasicBlock &BB, ModuleMemoryInfo &Memory, IRBuilder<> &B) {
  SmallVector<LoadInst *, 5> Loads;
  SmallVector<StoreInst *, 5> Stores;
  for (Instruction &I : BB) {
    if (auto *L = dyn_cast<LoadInst>(&I); L && selectsLoad(*L, Memory))
      Loads.push_back(L);
    else if (auto *S = dyn_cast<StoreInst>(&I); S && selectsStore(*S))
      Stores.push_back(S);
  }
  // Loads come first: a store of a loaded vector then sees the rebuilt value, as replacing the
  // load's uses updates its operand.
  for (auto It = Loads.rbegin(); It != Loads.rend(); ++It) {
    unpackVectorLoad(*It, B);
    forgetErasedPointer(Memory, *It);
    (*It)->eraseFromParent();
  }
  for (auto It = Stores.rbegin(); It != Stores.rend(); ++It) {
    packVectorStore(*It, B);
    forgetErasedPointer(Memory, *It);
    (*It)->eraseFromParent();
  }
  return !Loads.empty() || !Stores.empty();
}

} // namespace pxc
