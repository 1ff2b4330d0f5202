//===- KernelEnqueueBody.cpp - The body of "::VEM:KernelEnqueue" ----------===//
#include "builtins/enqueue/KernelEnqueueBody.h"

#include "llvmcompat/TypedPointers.h"
#include "target/Utils/FinishedBodies.h"

#include "llvm/ADT/Optional.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

RuntimeCallHandle handleOn(BuiltinGenerator &G, FunctionCallee Callee) {
  return RuntimeCallHandle{&G, Callee, false};
}

BuiltinValue callNoOperands(BuiltinGenerator &G, FunctionCallee Callee) {
  return handleOn(G, Callee).callWith({});
}

BuiltinValue u32(BuiltinGenerator &G, const BuiltinValue &V) {
  return BuiltinValue(&G, false, BuiltinOperand(V).get(G.builder().getInt32Ty(), false));
}

// The function storing Word at Base[Offset] unless Offset is all ones (no
// such word). Every kept-word store of every enqueue body calls it: the
// test and the branch are emitted once per module instead of at each site.
FunctionCallee keptWordStore(Module &M) {
  LLVMContext &Ctx = M.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  auto *FT = FunctionType::get(Type::getVoidTy(Ctx), {PointerType::get(I32, 5), I32, I32}, false);
  FunctionCallee Callee = M.getOrInsertFunction("enqueue.store_kept_word", FT);
  auto *F = dyn_cast<Function>(Callee.getCallee());
  if (!F || !F->isDeclaration())
    return Callee;
  F->setLinkage(GlobalValue::InternalLinkage);
  F->addFnAttr(Attribute::NoUnwind);
  F->addFnAttr(Attribute::ArgMemOnly);
  BasicBlock *Entry = BasicBlock::Create(Ctx, "entry", F);
  BasicBlock *Store = BasicBlock::Create(Ctx, "store", F);
  BasicBlock *Done = BasicBlock::Create(Ctx, "done", F);
  IRBuilder<> B(Entry);
  B.CreateCondBr(B.CreateICmpNE(F->getArg(1), B.getInt32(0xffffffffu)), Store, Done);
  B.SetInsertPoint(Store);
  B.CreateStore(F->getArg(2), B.CreateGEP(I32, F->getArg(0), F->getArg(1)));
  B.CreateBr(Done);
  B.SetInsertPoint(Done);
  B.CreateRetVoid();
  markFinishedBody(*F);
  return Callee;
}

void storeIfKept(BuiltinGenerator &G, const BuiltinValue &Shared, const BuiltinValue &Offset,
                 const BuiltinValue &Word) {
  BuiltinGenerator::Builder &B = G.builder();
  Module &M = *G.function().getParent();
  Type *I32 = B.getInt32Ty();
  B.CreateCall(keptWordStore(M),
               {B.CreatePointerCast(Shared.getValue(), PointerType::get(I32, 5)),
                BuiltinOperand(Offset).get(I32, false), BuiltinOperand(Word).get(I32, false)});
}

// Whether taking T apart into words asks the runtime for address halves.
bool holdsPointer(Type *T) {
  if (T->isPointerTy())
    return true;
  for (Type *Sub : T->subtypes())
    if (holdsPointer(Sub))
      return true;
  return false;
}

bool pointsToOpaqueNamed(Type *T, StringRef Prefix) {
  auto *ST = dyn_cast_or_null<StructType>(getPointerElementType(T));
  return ST && ST->isOpaque() && ST->hasName() && ST->getName().startswith(Prefix);
}

// Copies Count words from Source to Base[Offset + i], counting with I.
void copyWords(BuiltinGenerator &G, BuiltinVariable &I, const BuiltinValue &Count,
               const BuiltinValue &Base, const BuiltinValue &Offset, const BuiltinValue &Source,
               StringRef Name) {
  I = G.getInt32(0);
  RolledLoop Loop = beginRolledLoop(G, I, Count, Name);
  storeWord(G, Base.getValue(), Offset + I, loadWord(G, Source.getValue(), I));
  endRolledLoop(G, Loop);
}

// The image queries the child's shared registers hold for an image
// argument, by the part number the runtime knows them under.
void writeImageParts(KernelEnqueueBuiltin &G, const BuiltinValue &KernelID, unsigned ArgIndex,
                     const BuiltinValue &Image, const BuiltinValue &ChildShared) {
  Module &M = *G.function().getParent();
  Type *ImageTy = Image.getType();
  StringRef TypeName = cast<StructType>(getPointerElementType(ImageTy))->getName();
  // "opencl.image2d_array_ro_t" is mangled as "ocl_image2d_array_ro".
  std::string Mangled = ("ocl_" + TypeName.drop_front(7).drop_back(2)).str();
  auto Query = [&](StringRef Fn, Type *Ret) {
    std::string Name =
        "_Z" + std::to_string(Fn.size()) + Fn.str() + std::to_string(Mangled.size()) + Mangled;
    return M.getOrInsertFunction(Name, FunctionType::get(Ret, {ImageTy}, false));
  };
  Type *I32 = G.builder().getInt32Ty();
  SmallVector<std::pair<unsigned, FunctionCallee>, 4> Parts{
      {1, Query("get_image_channel_data_type", I32)}, {2, Query("get_image_channel_order", I32)}};
  if (TypeName.find("_array_", 14) != StringRef::npos)
    Parts.push_back(
        {3, Query("get_image_array_size",
                  IntegerType::get(M.getContext(), 8 * M.getDataLayout().getPointerSize(0)))});
  Parts.push_back({5, M.getOrInsertFunction("::VEM:GetImagePackFormat",
                                            FunctionType::get(I32, {ImageTy}, false))});
  for (auto &[Part, Callee] : Parts) {
    BuiltinValue Offset = G.GetArgSharedOffset.call(KernelID, ArgIndex, Part);
    G.beginIf(Offset != 0xffffffffu);
    BuiltinValue Value = u32(G, handleOn(G, Callee).call(Image));
    storeWord(G, ChildShared.getValue(), Offset, Value);
    G.endIf();
  }
}

} // namespace

KernelEnqueueBuiltin::KernelEnqueueBuiltin(const BuiltinContext &Context, const EnqueueRuntime &RT,
                                           unsigned FirstLocalSize)
    : BuiltinGenerator(Context), Halves(*this, RT),
      GetArgSharedOffset(handleOn(*this, RT.GetArgSharedOffset)),
      GetWGConstSharedOffset(handleOn(*this, RT.GetWGConstSharedOffset)),
      CBUF_GetBufferSpace(handleOn(*this, RT.CBUF_GetBufferSpace)),
      Sizes(*Context.function.getParent()), RT(RT), FirstLocalSize(FirstLocalSize) {}

void KernelEnqueueBuiltin::generate() { emitKernelEnqueue(*this); }

BuiltinValue argumentDword(KernelEnqueueBuiltin &G, const BuiltinValue &V, unsigned J) {
  BuiltinGenerator::Builder &B = G.builder();
  Type *T = V.getType();
  Type *I32 = B.getInt32Ty();
  if (isa<FixedVectorType>(T) || T->isArrayTy()) {
    Type *Elem = isa<FixedVectorType>(T) ? cast<FixedVectorType>(T)->getElementType()
                                         : T->getArrayElementType();
    unsigned N = std::max(1u, G.Sizes.getNumDwords(Elem));
    Value *E = isa<FixedVectorType>(T) ? B.CreateExtractElement(V.getValue(), J / N)
                                       : B.CreateExtractValue(V.getValue(), J / N);
    return argumentDword(G, BuiltinValue(&G, V.isSigned(), E), J % N);
  }
  if (T->isPointerTy()) {
    unsigned Space = T->getPointerAddressSpace();
    return J == 0 ? G.Halves.low(Space).call(V) : G.Halves.high(Space).call(V);
  }
  if (T->isIntegerTy() || T->isFloatingPointTy()) {
    // A double is split by its bits: shifting the double itself is no IR.
    unsigned Bits = T->getPrimitiveSizeInBits();
    Value *AsInt =
        T->isIntegerTy() ? V.getValue() : B.CreateBitCast(V.getValue(), B.getIntNTy(Bits));
    if (Bits <= 32)
      return BuiltinValue(&G, false, B.CreateZExtOrTrunc(AsInt, I32));
    return BuiltinValue(&G, false, B.CreateTrunc(B.CreateLShr(AsInt, 32 * J), I32));
  }
  // A structure counts its members' words one after another, each member at
  // least one word (as the size in words does), so word J lies in the member
  // whose words cover it. Its bytes in memory are packed tighter: reading
  // words of a stack copy would read past it for members below 32 bits.
  if (auto *ST = dyn_cast<StructType>(T)) {
    for (unsigned M = 0, First = 0; M < ST->getNumElements(); ++M) {
      unsigned Words = G.Sizes.getNumDwords(ST->getElementType(M));
      if (J < First + Words)
        return argumentDword(
            G, BuiltinValue(&G, V.isSigned(), B.CreateExtractValue(V.getValue(), M)), J - First);
      First += Words;
    }
  }
  // A word beyond the value (or of a type without words) reads as 0.
  return BuiltinValue(&G, false, B.getInt32(0));
}

void storeWorkGroupConstant(KernelEnqueueBuiltin &G, const BuiltinValue &KernelID, unsigned Which,
                            const BuiltinValue &ChildSharedRegs, const BuiltinValue &Value) {
  BuiltinValue Offset = G.GetWGConstSharedOffset.call(KernelID, Which, 0);
  storeIfKept(G, ChildSharedRegs, Offset, u32(G, Value));
}

void writeWorkGroupConstants(KernelEnqueueBuiltin &G, const BuiltinValue &KernelID,
                             const RangeWords &Range, const BuiltinValue &ChildSharedRegs) {
  auto Word = [&](Value *V) { return BuiltinValue(&G, true, V); };
  BuiltinValue NonUniform = Word(Range.NonUniform);
  BuiltinValue Product = Word(Range.LocalSize[0]) * Word(Range.LocalSize[1]) *
                         BuiltinOperand(Word(Range.LocalSize[2]));
  auto Store = [&](unsigned Which, const BuiltinValue &V) {
    storeWorkGroupConstant(G, KernelID, Which, ChildSharedRegs, V);
  };
  for (unsigned D = 0; D < 3; ++D)
    Store(1 + D, Word(Range.GlobalSize[D]));
  for (unsigned D = 0; D < 3; ++D)
    Store(4 + D, Word(Range.LocalSize[D]));
  // The last group's size: the partial one where there is one. Both arms
  // would ask for the same offsets; a select asks once.
  BuiltinBool HasPartial = NonUniform != 0u;
  for (unsigned D = 0; D < 3; ++D)
    Store(7 + D,
          G.select(HasPartial, Word(Range.NonUniformLocalSize[D]), Word(Range.LocalSize[D])));
  for (unsigned D = 0; D < 3; ++D)
    Store(10 + D, Word(Range.NumWGs[D]));
  for (unsigned D = 0; D < 3; ++D)
    Store(16 + D, Word(Range.GlobalOffset[D]));
  Store(20, G.select(Product > 128u, G.getUInt32(1), 0u));
  Store(19, Product / 128u);
}

RangeWords completeRange(KernelEnqueueBuiltin &G, const BuiltinValue &NDRange) {
  BuiltinGenerator::Builder &B = G.builder();
  Type *NdTy = getPointerElementType(NDRange.getType());
  Value *Nd = NDRange.getValue();
  auto At = [&](unsigned Field, unsigned D) {
    return B.CreateGEP(NdTy, Nd, {B.getInt32(0), B.getInt32(Field), B.getInt32(D)});
  };
  Type *I32 = B.getInt32Ty();
  RangeWords Words;
  // No pass folds this body: the flag starts from the first dimension's.
  Value *Partial = nullptr;
  for (unsigned D = 0; D < 3; ++D) {
    Value *Global = B.CreateLoad(I32, At(NdGlobalSize, D));
    Value *Local = B.CreateLoad(I32, At(NdLocalSize, D));
    // Global + (Local - 1): the same sum, and it folds away where the
    // local size is a known 1.
    Value *Groups = B.CreateUDiv(B.CreateAdd(Global, B.CreateSub(Local, B.getInt32(1))), Local);
    B.CreateStore(Groups, At(NdNumWGs, D));
    Value *Rest = B.CreateURem(Global, Local);
    Value *HasRest = B.CreateICmpNE(Rest, B.getInt32(0));
    Value *LastSize = B.CreateSelect(HasRest, Rest, B.getInt32(1));
    B.CreateStore(LastSize, At(NdNonUniformLocalSize, D));
    Partial = Partial ? B.CreateOr(Partial, HasRest) : HasRest;
    Words.GlobalSize[D] = Global;
    Words.LocalSize[D] = Local;
    Words.NumWGs[D] = Groups;
    Words.NonUniformLocalSize[D] = LastSize;
  }
  Value *Flag = B.CreateStructGEP(NdTy, Nd, NdNonUniform);
  Words.NonUniform = B.CreateSelect(Partial, B.getInt32(1), B.CreateLoad(I32, Flag));
  B.CreateStore(Words.NonUniform, Flag);
  // Read here, in the entry block, where the words the callers agree on
  // fold to their constants.
  for (unsigned D = 0; D < 3; ++D)
    Words.GlobalOffset[D] = B.CreateLoad(I32, At(NdGlobalOffset, D));
  return Words;
}

void emitKernelEnqueue(KernelEnqueueBuiltin &G) {
  Function &F = G.function();
  BuiltinGenerator::Builder &B = G.builder();
  if (F.arg_size() < 4 || G.FirstLocalSize < 4 || G.FirstLocalSize > F.arg_size() ||
      !F.getArg(2)->getType()->isPointerTy())
    return G.reportInternalError("'" + F.getName() + "' has an unexpected type");
  G.arg(0, "queue");
  G.arg(1, "flags");
  BuiltinValue NDRange = G.arg(2, "NDRange");
  BuiltinValue KernelID = u32(G, G.arg(3, "kernelID"));
  for (unsigned K = 4; K < G.FirstLocalSize; ++K)
    G.arg(K, "childArg");
  for (unsigned U = G.FirstLocalSize; U < F.arg_size(); ++U)
    G.arg(U, "localMemorySize");
  // The caller's copy holds the sizes and offsets it was given; the group
  // counts, partial sizes and nonUniform are worked out here, still at
  // every enqueue, but from code emitted once per child kernel instead of
  // at every call site.
  RangeWords Range = completeRange(G, NDRange);

  Type *I32 = B.getInt32Ty();
  BuiltinVariable I(G, "i", I32, true);
  // The reservations write the status through its slot: every read loads.
  BuiltinVariable Error(G, "Error", I32, true);
  Error.setNoCache(true);
  Error = G.getInt32(0);
  Value *Null = ConstantPointerNull::get(PointerType::get(I32, 5));

  EnqueueRuntime &RT = G.RT;
  auto PerKernel = [&](FunctionCallee Callee) { return handleOn(G, Callee).call(KernelID); };
  BuiltinValue MaxChildren = callNoOperands(G, RT.GetMaxNumChildKernels);
  BuiltinValue CtrlStreamSize = PerKernel(RT.GetCtrlStreamSize);
  BuiltinValue CtrlStreamBase = callNoOperands(G, RT.GetCtrlStreamBase);
  BuiltinValue PreGenerated = PerKernel(RT.GetPreGeneratedStream);
  BuiltinValue DataBase = PerKernel(RT.GetDSUDataSegmentBase);
  BuiltinValue DataOffset = callNoOperands(G, RT.GetDSUDataOffset);
  BuiltinValue DataSize = PerKernel(RT.GetDSUDataSize);
  BuiltinValue OriginalShared = PerKernel(RT.GetOriginalSharedRegsFor);
  BuiltinValue OriginalData = PerKernel(RT.GetOriginalDSUDataAddress);
  BuiltinValue SharedBase = callNoOperands(G, RT.GetSharedRegsBase);
  BuiltinValue ChildSharedSize = PerKernel(RT.GetChildSharedSize);
  BuiltinValue ChildDataSharedOffset = PerKernel(RT.GetChildDSUSharedOffset);
  BuiltinValue StreamReadOffset = callNoOperands(G, RT.GetCtrlStreamCBUFReadOffset);
  BuiltinValue StreamWriteOffset = callNoOperands(G, RT.GetCtrlStreamCBUFWriteOffset);
  BuiltinValue DataWriteOffset = callNoOperands(G, RT.GetDSUDataCBUFWriteOffset);
  BuiltinValue SharedWriteOffset = callNoOperands(G, RT.GetSharedRegsCBUFWriteOffset);
  Value *ErrorAddress = Error.getSlot();

  BuiltinValue WriteOffset =
      G.CBUF_GetBufferSpace.callWith({DataWriteOffset.getValue(), DataSize.getValue(),
                                      MaxChildren.getValue(), Null, ErrorAddress, B.getInt32(16)});
  // Nothing is written once a reservation was refused: the offset it
  // returns is no space of this record's.
  G.beginIf(Error.read() == 0);
  copyWords(G, I, DataSize, DataBase, WriteOffset, OriginalData, "DSUMemCpy");

  BuiltinValue SharedOffset =
      G.CBUF_GetBufferSpace.callWith({SharedWriteOffset.getValue(), ChildSharedSize.getValue(),
                                      MaxChildren.getValue(), Null, ErrorAddress, B.getInt32(1)});
  G.beginIf(Error.read() == 0);
  copyWords(G, I, ChildSharedSize, SharedBase, SharedOffset, OriginalShared, "SharedMemCpy");

  BuiltinValue ChildShared(&G, false, wordAddress(G, SharedBase.getValue(), SharedOffset));
  BuiltinValue SharedAddress(
      &G, false, B.CreatePointerCast(ChildShared.getValue(), PointerType::get(B.getInt8Ty(), 5)));
  BuiltinValue SharedWord = WriteOffset + ChildDataSharedOffset;
  storeWord(G, DataBase.getValue(), SharedWord, G.Halves.low(5).call(SharedAddress));
  storeWord(G, DataBase.getValue(), SharedWord + 1u, G.Halves.high(5).call(SharedAddress));

  for (unsigned K = 4; K < G.FirstLocalSize; ++K) {
    BuiltinValue Arg = G.args()[K];
    Type *T = Arg.getType();
    if (pointsToOpaqueNamed(T, "opencl.clk_event_t"))
      continue; // events are the parent's business
    if (pointsToOpaqueNamed(T, "opencl.image")) {
      writeImageParts(G, KernelID, K - 4, Arg, ChildShared);
      continue;
    }
    for (unsigned J = 0, Words = G.Sizes.getNumDwords(T); J < Words; ++J) {
      BuiltinValue Offset = G.GetArgSharedOffset.call(KernelID, K - 4, J);
      // A word taken apart without calls is taken whether kept or not; an
      // address's halves are asked of the runtime only for a kept word.
      if (!holdsPointer(T)) {
        storeIfKept(G, ChildShared, Offset, argumentDword(G, Arg, J));
        continue;
      }
      G.beginIf(Offset != 0xffffffffu);
      BuiltinValue Word = argumentDword(G, Arg, J);
      B.CreateAlignedStore(Word.getValue(), wordAddress(G, ChildShared.getValue(), Offset),
                           F.getParent()->getDataLayout().getABITypeAlign(I32));
      G.endIf();
    }
  }

  // Each local buffer takes its size in words, rounded up; the sum counts
  // in units of 16 words on top of the child's own.
  Optional<BuiltinValue> LocalWords;
  for (unsigned U = G.FirstLocalSize; U < F.arg_size(); ++U) {
    BuiltinValue Size = u32(G, G.args()[U]);
    BuiltinValue Offset = G.GetArgSharedOffset.call(KernelID, U - 4, 0);
    storeIfKept(G, ChildShared, Offset, Size);
    BuiltinValue Words = Size / 4u + G.select((Size % 4u) != 0u, G.getUInt32(1), 0u);
    LocalWords = LocalWords ? *LocalWords + Words : Words;
  }
  BuiltinValue CoeffsUsed = loadWord(G, PreGenerated.getValue(), 14u);
  if (LocalWords)
    CoeffsUsed = ((*LocalWords + 15u) >> 4u) + CoeffsUsed;

  writeWorkGroupConstants(G, KernelID, Range, ChildShared);

  BuiltinValue NonUniform(&G, false, Range.NonUniform);
  BuiltinValue CDMWriteOffset = G.CBUF_GetBufferSpace.callWith(
      {StreamWriteOffset.getValue(), (CtrlStreamSize + NonUniform).getValue(),
       MaxChildren.getValue(), StreamReadOffset.getValue(), ErrorAddress, B.getInt32(1)});

  G.beginIf(Error.read() == 0);
  handleOn(G, RT.CBUF_WriteCtrlStream)
      .callWith({wordAddress(G, CtrlStreamBase.getValue(), CDMWriteOffset), PreGenerated.getValue(),
                 CtrlStreamSize.getValue(), DataOffset.getValue(),
                 wordAddress(G, DataBase.getValue(), WriteOffset), NDRange.getValue(),
                 CoeffsUsed.getValue()});
  G.endIf();
  G.endIf();
  G.endIf();
  G.ret(Error);
}

} // namespace pxc
