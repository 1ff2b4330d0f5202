//===- ControlBufferBodies.cpp - Bodies of the control-buffer functions ---===//
#include "builtins/enqueue/ControlBufferBodies.h"

#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// The enqueue status of a refused reservation: CLK_DEVICE_QUEUE_FULL of
// the OpenCL declarations.
constexpr uint64_t DeviceQueueFull = 4;

// V converted to T: integers resized, pointers re-cast, anything else as it
// is (the callee's type then tells).
Value *adaptOperand(IRBuilderBase &B, Value *V, Type *T, bool IsSigned) {
  Type *From = V->getType();
  if (From == T)
    return V;
  if (From->isIntegerTy() && T->isIntegerTy())
    return B.CreateIntCast(V, T, IsSigned);
  if (From->isPointerTy() && T->isPointerTy())
    return B.CreatePointerBitCastOrAddrSpaceCast(V, T);
  if (From->isPointerTy() && T->isIntegerTy())
    return B.CreatePtrToInt(V, T);
  if (From->isIntegerTy() && T->isPointerTy())
    return B.CreateIntToPtr(V, T);
  return B.CreateBitOrPointerCast(V, T);
}

BuiltinValue callRuntime(const RuntimeCallHandle &H, ArrayRef<Value *> Operands,
                         ArrayRef<bool> Signs) {
  BuiltinGenerator::Builder &B = H.Gen->builder();
  FunctionCallee Callee = H.Callee; // its getters are not const
  FunctionType *FT = Callee.getFunctionType();
  SmallVector<Value *, 4> Args;
  for (unsigned I = 0; I < Operands.size() && I < FT->getNumParams(); ++I)
    Args.push_back(adaptOperand(B, Operands[I], FT->getParamType(I), Signs[I]));
  return BuiltinValue(H.Gen, H.IsSigned, B.CreateCall(Callee, Args));
}

RuntimeCallHandle handle(BuiltinGenerator &G, FunctionCallee Callee) {
  return RuntimeCallHandle{&G, Callee, false};
}

// ((S[0] - 1) << 20) | ((S[1] - 1) << 10) | (S[2] - 1): a work-group size
// as the control stream holds it.
BuiltinValue packSizes(BuiltinValue Nd, unsigned Field) {
  BuiltinGenerator &G = *Nd.getGenerator();
  BuiltinGenerator::Builder &B = G.builder();
  auto Size = [&](unsigned E) {
    return BuiltinValue(&G, true, B.CreateExtractValue(Nd.getValue(), {Field, E}));
  };
  return ((Size(0) - 1u) << 20u) | ((Size(1) - 1u) << 10u) | (Size(2) - 1u);
}

} // namespace

Value *wordAddress(BuiltinGenerator &G, Value *Base, const BuiltinOperand &Index) {
  BuiltinGenerator::Builder &B = G.builder();
  return B.CreateGEP(B.getInt32Ty(), Base, Index.get(B.getInt32Ty(), false));
}

RolledLoop beginRolledLoop(BuiltinGenerator &G, BuiltinVariable &I, const BuiltinOperand &Limit,
                           StringRef Name) {
  return RolledLoop{G.beginFor(I, Limit, 1u, Name)};
}

void endRolledLoop(BuiltinGenerator &G, const RolledLoop &Loop) {
  G.endLoop();
  LLVMContext &Ctx = Loop.BackEdge->getContext();
  Metadata *Disable = MDNode::get(Ctx, MDString::get(Ctx, "llvm.loop.unroll.disable"));
  TempMDTuple Self = MDNode::getTemporary(Ctx, None);
  MDNode *LoopID = MDNode::getDistinct(Ctx, {Self.get(), Disable});
  LoopID->replaceOperandWith(0, LoopID);
  Loop.BackEdge->setMetadata(LLVMContext::MD_loop, LoopID);
}

BuiltinValue loadWord(BuiltinGenerator &G, Value *Base, const BuiltinOperand &Index) {
  BuiltinGenerator::Builder &B = G.builder();
  return BuiltinValue(&G, false, B.CreateLoad(B.getInt32Ty(), wordAddress(G, Base, Index)));
}

void storeWord(BuiltinGenerator &G, Value *Base, const BuiltinOperand &Index,
               const BuiltinOperand &X) {
  BuiltinGenerator::Builder &B = G.builder();
  B.CreateStore(X.get(B.getInt32Ty(), false), wordAddress(G, Base, Index));
}

BuiltinValue RuntimeCallHandle::call(const BuiltinValue &V) const {
  return callRuntime(*this, {V.getValue()}, {V.isSigned()});
}

BuiltinValue RuntimeCallHandle::call(const BuiltinValue &V, uint32_t A, uint32_t B) const {
  IRBuilderBase &IRB = Gen->builder();
  return callRuntime(*this, {V.getValue(), IRB.getInt32(A), IRB.getInt32(B)},
                     {V.isSigned(), false, false});
}

BuiltinValue RuntimeCallHandle::callWith(ArrayRef<Value *> Operands) const {
  SmallVector<bool, 8> Signs(Operands.size(), false);
  return callRuntime(*this, Operands, Signs);
}

AddressHalfHandles::AddressHalfHandles(BuiltinGenerator &G, const EnqueueRuntime &RT)
    : GetHighPart(handle(G, RT.GetHighPart)), GetLowPart(handle(G, RT.GetLowPart)),
      GetHighPartG(handle(G, RT.GetHighPartG)), GetLowPartG(handle(G, RT.GetLowPartG)),
      GetHighPartC(handle(G, RT.GetHighPartC)), GetLowPartC(handle(G, RT.GetLowPartC)) {}

const RuntimeCallHandle &AddressHalfHandles::low(unsigned AddressSpace) const {
  return AddressSpace == 2 ? GetLowPartC : AddressSpace == 1 ? GetLowPartG : GetLowPart;
}

const RuntimeCallHandle &AddressHalfHandles::high(unsigned AddressSpace) const {
  return AddressSpace == 2 ? GetHighPartC : AddressSpace == 1 ? GetHighPartG : GetHighPart;
}

CbufGetBufferSpaceBuiltin::CbufGetBufferSpaceBuiltin(const BuiltinContext &Context,
                                                     const EnqueueRuntime &RT)
    : BuiltinGenerator(Context), MutexLock(handle(*this, RT.MutexLock)),
      MutexRelease(handle(*this, RT.MutexRelease)) {}

void CbufGetBufferSpaceBuiltin::generate() { emitCbufGetBufferSpace(*this); }

CbufWriteCtrlStreamBuiltin::CbufWriteCtrlStreamBuiltin(const BuiltinContext &Context,
                                                       const EnqueueRuntime &RT)
    : BuiltinGenerator(Context), Halves(*this, RT) {}

void CbufWriteCtrlStreamBuiltin::generate() { emitCbufWriteCtrlStream(*this); }

void emitCbufGetBufferSpace(CbufGetBufferSpaceBuiltin &G) {
  Function &F = G.function();
  if (F.arg_size() != 6 || !F.getArg(0)->getType()->isPointerTy() ||
      !F.getArg(3)->getType()->isPointerTy() || !F.getArg(4)->getType()->isPointerTy())
    return G.reportInternalError("'" + F.getName() + "' has an unexpected type");
  BuiltinValue WriteOffsetPtr = G.arg(0, "cbufWriteOffset");
  BuiltinValue Size = G.arg(1, "Size");
  BuiltinValue MaxChildren = G.arg(2, "NumMaxChildren");
  BuiltinValue ReadOffsetPtr = G.arg(3, "CBUFReadOffset");
  BuiltinValue ErrorPtr = G.arg(4, "pError");
  BuiltinValue AlignArg = G.arg(5, "Align");
  BuiltinGenerator::Builder &B = G.builder();
  BuiltinVariable WriteOffset(G, "WriteOffset", B.getInt32Ty(), false);
  Type *Word = getPointerElementType(WriteOffsetPtr.getType());
  Type *ReadWord = getPointerElementType(ReadOffsetPtr.getType());
  Type *ErrorWord = getPointerElementType(ErrorPtr.getType());
  if (!Word || !Word->isIntegerTy() || !ReadWord || !ReadWord->isIntegerTy() || !ErrorWord ||
      !ErrorWord->isIntegerTy())
    return G.reportInternalError("'" + F.getName() + "' has an unexpected type");
  const DataLayout &DL = F.getParent()->getDataLayout();
  LLVMContext &Ctx = F.getContext();
  auto NewBlock = [&](const char *Name) { return BasicBlock::Create(Ctx, Name, &F); };

  // A buffer holds NumMaxChildren records of the size asked for; a record
  // starts at a multiple of Align and never runs past the end, so one that
  // would wraps to offset 0. The arithmetic is 64-bit: no product or sum of
  // 32-bit offsets overflows.
  Type *I64 = B.getInt64Ty();
  Value *Size64 = B.CreateZExtOrTrunc(Size.getValue(), I64);
  Value *Capacity = B.CreateMul(B.CreateZExtOrTrunc(MaxChildren.getValue(), I64), Size64);
  Value *Alignment = B.CreateZExtOrTrunc(AlignArg.getValue(), I64);
  Alignment = B.CreateSelect(B.CreateICmpEQ(Alignment, B.getInt64(0)), B.getInt64(1), Alignment);
  Value *HasReader = B.CreateIsNotNull(ReadOffsetPtr.getValue());
  BasicBlock *Loop = NewBlock("Reserve"), *Read = NewBlock("ReadOffset"),
             *Check = NewBlock("CheckSpace"), *Try = NewBlock("ReserveTry"),
             *Full = NewBlock("BufferFull"), *Done = NewBlock("ReserveDone");
  // Offsets are read by an exchange of 0 for 0: the writer takes atomic
  // loads from no buffer of these.
  auto AtomicRead = [&](Value *Address, Type *T, AtomicOrdering Order) {
    Value *Zero = ConstantInt::get(T, 0);
    return B.CreateExtractValue(B.CreateAtomicCmpXchg(Address, Zero, Zero, DL.getABITypeAlign(T),
                                                      Order, Order, SyncScope::System),
                                0);
  };
  Value *First = AtomicRead(WriteOffsetPtr.getValue(), Word, AtomicOrdering::Monotonic);
  BasicBlock *Entry = B.GetInsertBlock();
  B.CreateBr(Loop);

  B.SetInsertPoint(Loop);
  PHINode *Old = B.CreatePHI(Word, 2, "writeOffset");
  Old->addIncoming(First, Entry);
  Value *Old64 = B.CreateZExtOrTrunc(Old, I64);
  Value *Aligned = B.CreateMul(
      B.CreateUDiv(B.CreateAdd(Old64, B.CreateSub(Alignment, B.getInt64(1))), Alignment),
      Alignment);
  Value *Fits = B.CreateICmpULE(B.CreateAdd(Aligned, Size64), Capacity);
  Value *Start = B.CreateSelect(Fits, Aligned, B.getInt64(0));
  Value *End = B.CreateAdd(Start, Size64);
  B.CreateCondBr(HasReader, Read, Check);

  // The words from the read offset up to the write offset (across the end
  // when the writer has wrapped and the reader not yet) are unread. A
  // record may not reach them, nor end on the read offset: equal offsets
  // mean an empty buffer.
  B.SetInsertPoint(Read);
  Value *ReadOffset = AtomicRead(ReadOffsetPtr.getValue(), ReadWord, AtomicOrdering::Acquire);
  Value *Read64 = B.CreateZExtOrTrunc(ReadOffset, I64);
  Value *Behind = B.CreateICmpUGE(Old64, Read64);
  Value *BeforeReader = B.CreateICmpULT(End, Read64);
  Value *ReaderOk =
      B.CreateSelect(Fits, B.CreateOr(Behind, BeforeReader), B.CreateAnd(Behind, BeforeReader));
  B.CreateBr(Check);

  B.SetInsertPoint(Check);
  PHINode *ReaderAgrees = B.CreatePHI(B.getInt1Ty(), 2);
  ReaderAgrees->addIncoming(B.getTrue(), Loop);
  ReaderAgrees->addIncoming(ReaderOk, Read);
  B.CreateCondBr(B.CreateAnd(ReaderAgrees, B.CreateICmpULE(End, Capacity)), Try, Full);

  B.SetInsertPoint(Try);
  Value *Exchange = B.CreateAtomicCmpXchg(WriteOffsetPtr.getValue(), Old, B.CreateTrunc(End, Word),
                                          DL.getABITypeAlign(Word), AtomicOrdering::Monotonic,
                                          AtomicOrdering::Monotonic, SyncScope::System);
  // A lost race gives the offset another work item left: try from there.
  Old->addIncoming(B.CreateExtractValue(Exchange, 0), Try);
  B.CreateCondBr(B.CreateExtractValue(Exchange, 1), Done, Loop);

  // A full buffer refuses the record and leaves the offsets alone.
  B.SetInsertPoint(Full);
  B.CreateAlignedStore(ConstantInt::get(ErrorWord, DeviceQueueFull), ErrorPtr.getValue(),
                       DL.getABITypeAlign(ErrorWord));
  B.CreateBr(Done);

  B.SetInsertPoint(Done);
  PHINode *Result = B.CreatePHI(I64, 2);
  Result->addIncoming(Start, Try);
  Result->addIncoming(Old64, Full);
  WriteOffset = BuiltinValue(&G, false, B.CreateTrunc(Result, B.getInt32Ty()));
  G.ret(WriteOffset);
}

void emitCbufWriteCtrlStream(CbufWriteCtrlStreamBuiltin &G) {
  Function &F = G.function();
  if (F.arg_size() != 7 || !F.getArg(5)->getType()->isPointerTy())
    return G.reportInternalError("'" + F.getName() + "' has an unexpected type");
  Value *Cbuf = G.arg(0, "cbufSpace").getValue();
  Value *PreGenerated = G.arg(1, "preGeneratedCtrlStream").getValue();
  BuiltinValue MemcpySize = G.arg(2, "CtrlStreamMemcpySize");
  BuiltinValue DataSectionOffset = G.arg(3, "DSUDataSectionOffset");
  BuiltinValue ChildData = G.arg(4, "newChildDSUDataAddress");
  BuiltinValue NDRange = G.arg(5, "NDRange");
  BuiltinValue CoefficientsUsed = G.arg(6, "CoefficientsUsed");
  BuiltinGenerator::Builder &B = G.builder();
  BuiltinVariable I(G, "i", B.getInt32Ty(), false);

  Type *NdTy = getPointerElementType(NDRange.getType());
  if (!NdTy)
    return G.reportInternalError("'" + F.getName() + "' has an unexpected type");
  BuiltinValue Nd(&G, true, B.CreateLoad(NdTy, NDRange.getValue()));
  auto Field = [&](unsigned Index, unsigned Element) {
    return BuiltinValue(&G, true, B.CreateExtractValue(Nd.getValue(), {Index, Element}));
  };
  BuiltinValue NonUniform(&G, true, B.CreateExtractValue(Nd.getValue(), {NdNonUniform}));

  I = G.getUInt32(0);
  G.beginFor(I, 16u, 1u, "For");
  storeWord(G, Cbuf, I, loadWord(G, PreGenerated, I));
  G.endLoop();

  BuiltinBool HasPartial = NonUniform != 0u;
  G.beginIf(HasPartial);
  storeWord(G, Cbuf, 16u, packSizes(Nd, NdNonUniformLocalSize));
  G.endIf();

  // The extra word 16 moves the rest of the stream up by one.
  I = G.getUInt32(16);
  RolledLoop Rest = beginRolledLoop(G, I, MemcpySize, "For");
  storeWord(G, Cbuf, I.read() + NonUniform, loadWord(G, PreGenerated, I));
  endRolledLoop(G, Rest);

  // The copies past word 15 land from word 16 up (the non-uniform flag is
  // 0 or 1, as the ndrange built-ins and the range completion write it),
  // none on word 8: both of its bits go in at once.
  storeWord(G, Cbuf, 8u,
            loadWord(G, Cbuf, 8u) | 0x100000u | G.select(HasPartial, G.getUInt32(0x200000), 0u));

  unsigned DataSpace = ChildData.getType()->getPointerAddressSpace();
  BuiltinValue Low = G.Halves.low(DataSpace).call(ChildData);
  storeWord(G, Cbuf, DataSectionOffset, ((Low >> 4u) << 4u) | 2u);

  for (unsigned D = 0; D < 3; ++D)
    storeWord(G, Cbuf, 11u + D, Field(NdNumWGs, D) - 1u);
  BuiltinValue Packed = packSizes(Nd, NdLocalSize);
  BuiltinValue Old14 = loadWord(G, Cbuf, 14u);
  BuiltinValue Kept = (CoefficientsUsed & 0x7ffu) | (Old14 & 0xf800u);
  storeWord(G, Cbuf, 14u, Kept | G.select(Packed < 0x80u, Packed << 25u, 0u));
  storeWord(G, Cbuf, 15u, Packed);
  G.retVoid();
}

void defineControlBufferFunctions(const EnqueueRuntime &RT, const APIInfo *API) {
  FunctionCallee GetSpace = RT.CBUF_GetBufferSpace, WriteStream = RT.CBUF_WriteCtrlStream;
  if (auto *F = dyn_cast<Function>(GetSpace.getCallee()); F && F->isDeclaration()) {
    CbufGetBufferSpaceBuiltin G(BuiltinContext{*F, API, 0, 0, 0, 0, 0}, RT);
    G.generate();
    G.finish();
    // Every generated enqueue body reserves three times (stream, data
    // segment, shared registers), so the reservation never has the single
    // caller that would make inlining it free, and its loop of atomic
    // exchanges costs far more than the inline threshold: the inliner
    // always left it out of line. Saying so spares it weighing each call,
    // and the block frequencies of every enqueue body that weighing needs.
    // The stream writer, called once, stays inlinable.
    F->addFnAttr(Attribute::NoInline);
  }
  if (auto *F = dyn_cast<Function>(WriteStream.getCallee()); F && F->isDeclaration()) {
    CbufWriteCtrlStreamBuiltin G(BuiltinContext{*F, API, 0, 0, 0, 0, 0}, RT);
    G.generate();
    G.finish();
  }
}

} // namespace pxc
