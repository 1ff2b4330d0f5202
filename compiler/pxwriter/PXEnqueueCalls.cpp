//===- PXEnqueueCalls.cpp - OpenCL calls the compute translator left ------===//
//
// In OpenCL modules, declared calls the call table (PXCallTable.def) gives
// an OpenCL kind come here: the device-enqueue support queries
// ("::VEM:Get...", an image's pack format among them), barrier, mutexes,
// strided asynchronous copies, raw local reads and the target's own
// __builtin_VEM_ functions; the work-group
// functions go on to PXWorkGroupCollectives.cpp. A callee the table does not
// name leaves the kernel without a record, with its name as the reason.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXEnqueueCallTranslator.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "compute_program.h"
#include "ocl_compiler.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXCallOpcodes.h"
#include "pxwriter/PXCallTable.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXKernelMemory.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/PXMemoryEmit.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXWorkGroupCallTranslator.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/CoefficientUpdateTasks.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Translates one call at a time, by the kind its call class carries. Many cases append an
// instruction that writes the call's own operand; others, such as the shared offsets, bind the
// call to an existing operand and need no move. Queries about an enqueued kernel take one of two
// paths: with a record at hand the kernel is compiled and its bindings searched, otherwise the
// answer is read from arrays laid out for all enqueued kernels. Calls that cannot be translated
// are reported through the writer, after which the method returns.
constexpr unsigned LocalIdSlot = 45; // x, y, z

// Binding-table kinds the searches look for.
constexpr uint32_t ArgumentBinding = 1;
constexpr uint32_t WorkGroupConstantBinding = 10;
// Argument kinds 0 to 5 are images.
constexpr int32_t LastImageArgKind = 5;
// Words per kernel of the work-group-constant array.
constexpr uint32_t ConstsPerKernel = 20;

// An argument that is no integer constant reads as 0, so callers cannot tell it from a literal 0.
uint64_t enqueueConstantArg(const Value *V) {
  if (const auto *C = dyn_cast<ConstantInt>(V))
    return C->getValue().getLoBits(64).getZExtValue();
  return 0;
}

// Going through the scalar type lets a vector of pointers answer too; T must be a pointer or a
// vector of them.
unsigned pointeeSpace(Type *T) { return T->getScalarType()->getPointerAddressSpace(); }

} // namespace

void PXEnqueueCallTranslator::translate(CallInst &CI, const PXCallClass &Call) {
  // A callee behind a constant cast is no Function here either and is refused like an indirect
  // call.
  auto *Callee = dyn_cast<Function>(CI.getCalledOperand());
  if (!Callee)
    return writer.rejectCall(CI, "an indirect call has no translation");
  // A built-in without a translation is a limitation; a declared function
  // of the source's own has no body to call.
  if (Call.kind == PXCallKind::None)
    return Callee->getName().startswith("_Z")
               ? writer.rejectBuiltinCall(CI)
               : writer.rejectCall(CI, "the call of " + Callee->getName() + " has no translation");

  PXInstList &L = insts;
  // These lambdas ask for operands on use, so a case that binds the call to another operand does
  // not request a result operand first.
  auto arg = [&](unsigned I) { return writer.getOperand(CI.getArgOperand(I)); };
  auto result = [&] { return writer.getOperand(&CI); };
  auto immU = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_UInt32); };

  switch (Call.kind) {
  case PXCallKind::Barrier:
    writer.emitBarrier(arg(0));
    return;
  case PXCallKind::DuplicateSampler:
    return;
  case PXCallKind::DefaultQueue:
    L.appendMove(factory.getRegisterOperand(0, PXDT_Int32))->destination = result();
    return;
  case PXCallKind::MutexLock:
    // The table entry supplies the opcode, and the first argument goes in as an immediate.
    L.appendPlain(Call.a(), {immU(uint32_t(enqueueConstantArg(CI.getArgOperand(0))))});
    return;
  case PXCallKind::WorkItemSlot:
    L.appendMove(writer.records().getWorkItemValue(Call.a()))->destination = result();
    return;
  case PXCallKind::WorkItemSlotPair: {
    const PXOperand *D = result();
    L.appendMove(writer.records().getWorkItemValue(Call.a()))->destination =
        factory.componentOrSelf(D, 0);
    // A one-component result has room for the first slot alone, so the second move is left out.
    if (D->componentCount == 2)
      L.appendMove(writer.records().getWorkItemValue(Call.b()))->destination =
          factory.getComponentOperand(D, 1);
    return;
  }
  case PXCallKind::EnqueueSupport:
    L.appendMove(writer.records().getEnqueueSupportValue(arg(0), Call.a()))->destination = result();
    return;
  case PXCallKind::ArgSharedOffset:
    return argSharedOffset(CI);
  case PXCallKind::WGConstSharedOffset:
    return wgConstSharedOffset(CI);
  case PXCallKind::HighPart: {
    const PXOperand *P = arg(0);
    // A one-component value has no upper word, so its high part is 0.
    L.appendMove(P->componentCount == 2 ? factory.getComponentOperand(P, 1) : immU(0))
        ->destination = result();
    return;
  }
  case PXCallKind::LowPart:
    L.appendMove(factory.componentOrSelf(arg(0), 0))->destination = result();
    return;
  case PXCallKind::ImageWord: {
    const PXOperand *Image = arg(0);
    // The word asked for must exist: word 5 needs an image operand of at least 6 components.
    // Without this test the component lookup below would reach past the operand.
    if (!isImageValue(writer.getAPIKind(), CI.getArgOperand(0)) ||
        Image->componentCount <= Call.a())
      return writer.rejectCall(CI, "the call of " + Callee->getName() + " takes no image");
    L.appendMove(factory.getComponentOperand(Image, Call.a()))->destination = result();
    return;
  }
  case PXCallKind::ActualLocalSize:
    return actualLocalSize(CI);
  case PXCallKind::StridedCopy:
    return stridedCopy(CI);
  case PXCallKind::WorkGroupCollective:
    return PXWorkGroupCallTranslator(writer, factory, insts).translate(CI, Call);
  case PXCallKind::WorkGroupNoOperation:
    return writer.rejectCall(CI, Call.identifier + " has no such operation");
  case PXCallKind::WorkGroupOther:
    return writer.rejectCall(CI, Call.identifier + " is not a work-group function");
  case PXCallKind::ItemFence: {
    uint64_t Flags = enqueueConstantArg(CI.getArgOperand(0));
    uint64_t Order = enqueueConstantArg(CI.getArgOperand(1));
    uint64_t Scope = enqueueConstantArg(CI.getArgOperand(2));
    // Orders and scopes 0 to 5 pass; 6 and up are refused before a fence is appended.
    if (Order > 5 || Scope > 5)
      return writer.rejectCall(CI, "atomic_work_item_fence has an order or scope out of range");
    PXInst *Fence = L.appendOp(PXCallOp_Fence, unsigned(Order), unsigned(Scope));
    // The memory bits are added to the flags, so those appendOp may have set are kept.
    Fence->flags |= fenceMemoryBits(Flags);
    return;
  }
  case PXCallKind::LocalRead: {
    Value *Pointer = CI.getArgOperand(0);
    const PXOperand *Mp = memory().localBufferFor(Pointer);
    // A non-zero table value selects the byte form, which passes 4 instead of 1 as the last source
    // and treats the result as 8-bit unsigned data.
    bool Bytes = Call.a() != 0;
    L.appendPlain(PXCallOp_LocalBlock,
                  {Mp, factory.componentOrSelf(writer.getOperand(Pointer), 0), immU(Bytes ? 4 : 1)})
        ->destination = Bytes ? factory.withDataType(result(), PXDT_UInt8) : result();
    return;
  }
  case PXCallKind::DotU8:
    L.appendPlain(PXCallOp_DotU8, {arg(0), arg(1), arg(2)})->destination = result();
    return;
  case PXCallKind::InterleavedDot:
  case PXCallKind::HalfMatrixProduct:
  case PXCallKind::Swap:
  case PXCallKind::SwapOther:
  case PXCallKind::BitInterleave:
    // targetFunction returns false before it appends anything, so a refused call leaves no
    // half-built sequence behind.
    if (!targetFunction(CI, Call))
      writer.rejectCall(CI, "the call of " + Callee->getName() + " has arguments of other types");
    return;
  case PXCallKind::FixedRegister:
    L.appendMove(getFixedRegisterOperand(Call.a()))->destination = result();
    return;
  // A kind that belongs to another translator is a routing mistake inside the compiler, hence an
  // internal error and not a refused call.
  default:
    writer.reportInternalError("the call of " + Callee->getName() +
                               " reached the OpenCL call translation");
    return;
  }
}

//===----------------------------------------------------------------------===//
// Local size and the enqueued kernels' input maps
//===----------------------------------------------------------------------===//

void PXEnqueueCallTranslator::actualLocalSize(CallInst &CI) {
  Value *Dim = CI.getArgOperand(0);
  if (auto *C = dyn_cast<ConstantInt>(Dim)) {
    uint64_t D = C->getValue().getLoBits(64).getZExtValue();
    // A constant dimension needs no instruction. Everything above 2 becomes 3 while still 64 bits
    // wide: narrowed first, 4294967296 would turn into 0 and name the x size.
    writer.bindValueToOperand(&CI, writer.records().getLocalSize(D > 2 ? 3 : uint32_t(D)));
    return;
  }
  // A dimension known only at run time needs a register of its own, which the switch fills from
  // the size of the matching dimension.
  const PXOperand *R = writer.getOperand(&CI, PXDT_UInt32, PXSign_Keep);
  // Dimensions past the last have a size of 1.
  writer.appendDimensionSwitch(Dim, R,
                               [&](uint32_t D) { return writer.records().getLocalSize(D); });
}

bool PXEnqueueCallTranslator::finaliseEnqueuedKernel(CallInst &CI, uint32_t Index) {
  ComputeProgram *Program = writer.records().getInputs().program;
  // Index must be in range; both callers check it through handedOutRecord. The reference is used
  // again after the callback, so the kernel array must stay in place while the child compiles.
  ComputeKernel &Record = Program->kernels[Index];
  if (Record.hwProgram.code)
    return true;
  // A kernel already refused does not compile its children again.
  if (!writer.kernelMemory().isKernelWritable())
    return false;
  auto Finalise = writer.records().getInputs().finaliseKernel;
  // Status 2 stands for a missing callback; any status but 0 is a failure.
  int Status = Finalise ? Finalise(Program, Index) : 2;
  // Status 0 alone is not enough: the bindings are read next, so the record must hold code as
  // well.
  if (Status == 0 && Record.hwProgram.code)
    return true;
  writer.rejectCall(CI, "the enqueued kernel " + Twine(Index) +
                            (Finalise ? " failed to compile" : " cannot be compiled here"));
  return false;
}

namespace {

// The enqueued kernel record Index when it has been handed out.
ComputeKernel *handedOutRecord(ComputeProgram *Program, uint32_t Index) {
  // Null sends the callers to the path that works without a record: no program, no kernel array,
  // or an index past its end.
  if (!Program || Index >= Program->kernelCount || !Program->kernels)
    return nullptr;
  return &Program->kernels[Index];
}

// Position of the first binding of Kind and Index that Fits, or -1.
template <typename FitsFn>
int32_t findBinding(const ComputeKernel &K, uint32_t Kind, uint32_t Index, FitsFn Fits) {
  const auto *Entries = static_cast<const OCLInputMapEntry *>(K.bindings);
  // The two counts cover a single array, group A followed by group B, and the position returned
  // runs through both.
  uint64_t Count = uint64_t(K.bindingCountA) + K.bindingCountB;
  if (!Entries)
    return -1;
  // The bound keeps the position within int32_t, leaving -1 free to mean that nothing was found.
  for (uint64_t I = 0; I < Count && I < INT32_MAX; ++I)
    if (Entries[I].kind == Kind && Entries[I].index == Index && Fits(Entries[I].subIndex))
      return int32_t(I);
  return -1;
}

} // namespace

void PXEnqueueCallTranslator::argSharedOffset(CallInst &CI) {
  const PXOperand *KernelOp = writer.getOperand(CI.getArgOperand(0));
  uint32_t Arg = uint32_t(enqueueConstantArg(CI.getArgOperand(1)));
  uint32_t Component = uint32_t(enqueueConstantArg(CI.getArgOperand(2)));
  const PXKernelWriterInputs &S = writer.records().getInputs();
  // An immediate operand keeps its value in registerNumber, so this is the kernel's index when the
  // first argument is a constant.
  uint32_t Index = KernelOp->registerNumber;
  auto bindPosition = [&](int32_t P) {
    // A position of -1 is bound as the unsigned word 4294967295, which is what the kernel sees for
    // no binding.
    writer.bindValueToOperand(&CI, factory.getRegisterOperand(uint32_t(P), PXDT_UInt32));
  };

  if (ComputeKernel *R = handedOutRecord(S.program, Index)) {
    // The kernel has to be compiled before its arguments and bindings are read. On failure the
    // kernel being written is already refused, so returning is enough.
    if (!finaliseEnqueuedKernel(CI, Index))
      return;
    if (Arg >= R->argCount || !R->args)
      return bindPosition(-1);
    const KernelArgInfo &G = R->args[Arg];
    // An argument the child does not use, or an image, has no position and gives -1.
    if (!G.isUsed || G.kind <= LastImageArgKind)
      return bindPosition(-1);
    bool Pointer = G.isPointer;
    return bindPosition(findBinding(*R, ArgumentBinding, Arg, [&](uint32_t Selector) {
      // For pointers the component and the selector run the other way round: component 1 matches
      // selector 0, and component 0 matches any other selector. With entries of selectors 0 and 1
      // in that order, component 0 yields the second. Components from 2 up match nothing.
      if (Pointer)
        return (Component == 1 && Selector == 0) || (Component == 0 && Selector != 0);
      return Selector == Component;
    }));
  }

  // Not compiled yet: the argument words of all enqueued kernels lie one
  // after another in list order (the order of their records); the word is
  // that of argument Arg of kernel Index, not of the kernel being written,
  // whose walk could run past the array's end.
  const APIInfo *Info = S.apiInfo;
  // Without the API information, or with an index past the list, there is no target and the call
  // is refused below.
  Function *Target =
      Info && Index < Info->enqueuedKernels.size() ? Info->enqueuedKernels[Index] : nullptr;
  if (!Target || Arg >= Target->arg_size())
    return writer.rejectCall(CI,
                             "::VEM:GetArgSharedOffset names no argument of an enqueued kernel");
  // Counts words from the start of the array. For kernels (image, int) and (long, float),
  // component 0 of the second kernel's argument 1 lies at 6 + 1 + 2 = 9.
  uint64_t Offset = Component;
  for (Function *K : Info->enqueuedKernels) {
    for (Argument &A : K->args()) {
      // This leaves the argument loop alone; the test after that loop stops the walk over the
      // kernels.
      if (K == Target && A.getArgNo() == Arg)
        break;
      Offset += isImageValue(writer.getAPIKind(), &A)
                    ? 6
                    : writer.getTypeSizeInfo().getNumDwords(A.getType());
    }
    if (K == Target)
      break;
  }
  // Called for its effect, with the result dropped. It must come before placeholder 8 is asked
  // for.
  writer.records().getEnqueueSupportValue(KernelOp, 0); // lays the arrays out
  const PXOperand *Ar8 =
      writer.records().getInputOperand(writer.records().getEnqueuePlaceholder(8));
  if (!Ar8)
    return writer.rejectCall(CI, "the enqueued kernels' argument array is missing");
  // The call is bound to the array element itself, so uses of the call read that word directly.
  writer.bindValueToOperand(
      &CI, memory().getBufferElementOperand(Ar8, factory.getRegisterOperand(0, PXDT_UInt32),
                                            uint32_t(Offset), PXDT_Int32, 1, 1));
}

void PXEnqueueCallTranslator::wgConstSharedOffset(CallInst &CI) {
  const PXOperand *KernelOp = writer.getOperand(CI.getArgOperand(0));
  const PXKernelWriterInputs &S = writer.records().getInputs();
  uint32_t Index = KernelOp->registerNumber;
  if (ComputeKernel *R = handedOutRecord(S.program, Index)) {
    uint32_t Constant = uint32_t(enqueueConstantArg(CI.getArgOperand(1)));
    if (!finaliseEnqueuedKernel(CI, Index))
      return;
    // Any selector fits here, so the first binding with this constant's index is taken.
    int32_t P = findBinding(*R, WorkGroupConstantBinding, Constant, [](uint32_t) { return true; });
    writer.bindValueToOperand(&CI, factory.getRegisterOperand(uint32_t(P), PXDT_UInt32));
    return;
  }
  PXInstList &L = insts;
  // Computes kernel * 20 + (constant - 1), the constants being counted from 1. Kernel 2 with
  // constant 3 gives 2 * 20 + 2 = 42. This is done by instructions, so neither value has to be
  // known here.
  const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXCallOp_Subtract, {writer.getOperand(CI.getArgOperand(1)),
                                    factory.getRegisterOperand(1, PXDT_UInt32)})
      ->destination = Q;
  L.appendPlain(PXCallOp_MultiplyAdd,
                {KernelOp, factory.getRegisterOperand(ConstsPerKernel, PXDT_UInt32), Q})
      ->destination = Q;
  writer.records().getEnqueueSupportValue(KernelOp, 0); // lays the arrays out
  const PXOperand *Ar7 =
      writer.records().getInputOperand(writer.records().getEnqueuePlaceholder(7));
  if (!Ar7)
    return writer.rejectCall(CI, "the enqueued kernels' constant array is missing");
  writer.bindValueToOperand(&CI, memory().getBufferElementOperand(Ar7, Q, 0, PXDT_Int32, 1, 1));
}

//===----------------------------------------------------------------------===//
// Strided copies and the target's functions
//===----------------------------------------------------------------------===//

void PXEnqueueCallTranslator::stridedCopy(CallInst &CI) {
  writer.records().noteSubgroupUse();
  // The event a used call returns is the constant 0; an unused one gets no operand.
  if (!CI.use_empty())
    writer.bindValueToOperand(&CI, factory.getRegisterOperand(0, PXDT_UInt32));

  Value *Dst = CI.getArgOperand(0), *Src = CI.getArgOperand(1);
  // The source decides the direction: a copy out of local memory has a local source, and anything
  // else counts as a copy into it.
  bool ToLocal = pointeeSpace(Src->getType()) != addrspace::Local;
  Value *Local = ToLocal ? Dst : Src;
  Value *Global = ToLocal ? Src : Dst;
  PXInstList &L = insts;
  const PXOperand *P = factory.newTempOperand(PXDT_UInt32, 1);
  L.appendMove(factory.componentOrSelf(writer.getOperand(Local), 0))->destination = P;

  Type *E = nullptr;
  if (auto *PT = dyn_cast<PointerType>(Global->getType()->getScalarType()))
    E = PT->getPointerElementType();
  // Strides are counted in elements, so an element type without a size, such as void, leaves
  // nothing to multiply by.
  if (!E || !E->isSized())
    return writer.rejectCall(CI, "async_work_group_strided_copy copies elements of no size");
  Type *Scalar = E->getScalarType();
  bool Signed = true;
  uint32_t Y = getPXDataType(Scalar, Signed);
  uint32_t Z = uint32_t(writer.getTypeSizeInfo().getAllocSize(Scalar));
  uint32_t V = 1;
  // Three-component vectors take the room of four, as OpenCL lays them out: a float3 counts as 4
  // lanes of 4 bytes, 16 in all.
  if (auto *VT = dyn_cast<FixedVectorType>(E))
    V = VT->getNumElements() == 3 ? 4 : VT->getNumElements();
  const PXOperand *N = factory.componentOrSelf(writer.getOperand(CI.getArgOperand(2)), 0);
  const PXOperand *St = factory.componentOrSelf(writer.getOperand(CI.getArgOperand(3)), 0);

  // Large groups: only the invocations at local id (0, 0, 0) copy.
  unsigned X = 0, YSize = 0, ZSize = 0;
  Function *F = CI.getFunction();
  uint32_t Invocations = 0;
  if (getRequiredWorkGroupSize(writer.getAPIKind(), writer.getCurrentKernel(), X, YSize, ZSize))
    Invocations = X * YSize * ZSize;
  // The subtraction wraps on purpose: an unknown group size of 0 becomes 4294967295 and is guarded
  // like a large one. A group of 8 x 8 x 2 = 128 gives 127 and goes unguarded, while 129 is
  // guarded. Coefficient update tasks are left unguarded at any size.
  bool Guard = Invocations - 1u > 127u && !isCoefficientUpdateTask(F);
  if (Guard) {
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 1);
    // The three ids joined by Or are zero just at (0, 0, 0).
    L.appendPlain(PXCallOp_Or, {writer.records().getWorkItemValue(LocalIdSlot),
                                writer.records().getWorkItemValue(LocalIdSlot + 1)})
        ->destination = Q;
    L.appendPlain(PXCallOp_Or, {Q, writer.records().getWorkItemValue(LocalIdSlot + 2)})
        ->destination = Q;
    // The If branch stays empty, since a non-zero value means any other invocation; the copy goes
    // into the Else branch, which the EndIf at the end closes under the same Guard.
    L.appendPlain(PXCallOp_If, {Q});
    L.appendPlain(PXCallOp_Else, {});
  }

  const PXOperand *K = factory.getRegisterOperand(Z * V, PXDT_UInt32);
  const PXOperand *B = factory.newTempOperand(PXDT_UInt32, 1);
  // Turns the stride from elements into bytes: a float3 with a stride of 5 steps by 16 * 5 = 80.
  L.appendPlain(PXCallOp_Multiply, {K, St})->destination = B;
  const PXOperand *LocalOp = memory().getLocalMemoryOperand(P, 0, Y, 1, Local);
  const PXOperand *G = writer.getOperand(Global);
  const PXOperand *Lo = factory.componentOrSelf(G, 0);
  // With 32-bit pointers the global address has no upper word, so 0 fills its place.
  const PXOperand *Hi = writer.usesPointers32() ? factory.getRegisterOperand(0, PXDT_UInt32)
                                                : factory.componentOrSelf(G, 1);
  if (!ToLocal) {
    // Copying out of local memory, the local operand is the last source and there is no
    // destination. In the other direction it is the destination, and the last source names the
    // kind of memory read.
    L.appendPlain(PXCallOp_StridedFromLocal, {Hi, Lo, K, N, B, LocalOp});
  } else {
    uint32_t Kind = memoryKindOf(pointeeSpace(Src->getType()));
    L.appendPlain(PXCallOp_StridedToLocal,
                  {Hi, Lo, K, N, B, factory.getRegisterOperand(Kind, PXDT_UInt32)})
        ->destination = LocalOp;
  }
  if (Guard)
    L.appendPlain(PXCallOp_EndIf, {});
}

bool PXEnqueueCallTranslator::targetFunction(CallInst &CI, const PXCallClass &Call) {
  PXInstList &L = insts;
  auto arg = [&](unsigned I) { return writer.getOperand(CI.getArgOperand(I)); };
  // Appends a shift, so it may be called only after the type checks have passed. The low two bits
  // of the address are dropped: byte 20 and byte 22 both become word 5, which the operand scales
  // back to byte 20.
  auto wordIndex = [&](unsigned PointerArg) {
    const PXOperand *ByteAddress = factory.componentOrSelf(arg(PointerArg), 0);
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 1);
    L.appendPlain(PXCallOp_ShiftRight, {ByteAddress, factory.getRegisterOperand(2, PXDT_UInt32)})
        ->destination = Q;
    // Local elements are addressed in bytes: the word index times 4.
    return memory().getLocalMemoryOperand(Q, 0, PXDT_None, 4, CI.getArgOperand(PointerArg));
  };
  auto isVector = [](Type *T, Type *Element, unsigned N) {
    auto *VT = dyn_cast<FixedVectorType>(T);
    return VT && VT->getNumElements() == N && VT->getElementType() == Element;
  };

  switch (Call.kind) {
  case PXCallKind::InterleavedDot: {
    uint32_t V = 1;
    if (auto *VT = dyn_cast<FixedVectorType>(CI.getArgOperand(0)->getType()))
      V = VT->getNumElements();
    const PXOperand *LocalOp = wordIndex(1);
    L.appendPlain(PXCallOp_InterleavedDot,
                  {arg(0), LocalOp, arg(2), factory.getRegisterOperand(V, PXDT_UInt32)})
        ->destination = writer.getOperand(&CI);
    return true;
  }
  case PXCallKind::HalfMatrixProduct: {
    LLVMContext &Ctx = writer.getContext();
    Type *F32 = Type::getFloatTy(Ctx), *I32 = Type::getInt32Ty(Ctx);
    // The argument count is tested first because the checks behind it read arguments by index, up
    // to argument 4.
    if (CI.arg_size() != 5 || !isVector(CI.getType(), F32, 8) ||
        !isVector(CI.getArgOperand(0)->getType(), F32, 4) ||
        !isVector(CI.getArgOperand(1)->getType(), F32, 4) ||
        !isVector(CI.getArgOperand(2)->getType(), I32, 2) ||
        !isVector(CI.getArgOperand(3)->getType(), I32, 2))
      return false;
    auto *PT = dyn_cast<PointerType>(CI.getArgOperand(4)->getType());
    if (!PT || PT->getAddressSpace() != addrspace::Local || !PT->isOpaqueOrPointeeTypeMatches(I32))
      return false;
    const PXOperand *LocalOp = wordIndex(4);
    uint32_t Transposed = Call.a();
    const PXOperand *R = writer.getOperand(&CI);
    PXInst *I = L.appendPlain(PXCallOp_HalfMatrixProduct,
                              {arg(0), arg(1), LocalOp, arg(2), arg(3),
                               factory.getRegisterOperand(Transposed, PXDT_UInt32)});
    // The eight floats of the result are split between two destinations, starting at components 0
    // and 4.
    I->destination = factory.getComponentOperand(R, 0);
    I->secondDestination = factory.getComponentOperand(R, 4);
    return true;
  }
  // This kind has no translation; false makes the caller refuse the call.
  case PXCallKind::SwapOther:
    return false;
  case PXCallKind::Swap: {
    Type *T = CI.getArgOperand(0)->getType();
    uint32_t Lanes = 1;
    if (auto *VT = dyn_cast<FixedVectorType>(T))
      Lanes = VT->getNumElements() == 3 ? 4 : VT->getNumElements();
    // A scalar narrower than 32 bits still takes a whole word: a char counts 4 bytes and gives 1
    // word. A long2 gives 2 * 8 / 4 = 4 words, a float3 with its fourth lane also 4.
    uint64_t Element =
        std::max<uint64_t>(writer.getTypeSizeInfo().getAllocSize(T->getScalarType()), 4);
    uint32_t Words = uint32_t(Lanes * Element / 4);
    const PXOperand *A0 = arg(0), *D = writer.getOperand(&CI);
    uint32_t Opcode = Call.a();
    // The swap goes word by word through a temporary, so a wide value becomes several separate
    // swap instructions.
    for (uint32_t I = 0; I < Words; ++I) {
      const PXOperand *Q = factory.newTempOperand(D->dataType, 1);
      L.appendPlain(Opcode, {factory.componentOrSelf(A0, I)})->destination = Q;
      L.appendMove(Q)->destination = factory.componentOrSelf(D, I);
    }
    return true;
  }
  default: // __builtin_VEM_bit_interleave
    // Both arguments must have exactly the result's type; the count is tested first so that
    // argument 1 exists.
    if (CI.arg_size() != 2 || CI.getArgOperand(0)->getType() != CI.getType() ||
        CI.getArgOperand(1)->getType() != CI.getType())
      return false;
    L.appendPlain(PXCallOp_BitInterleave, {arg(0), arg(1)})->destination = writer.getOperand(&CI);
    return true;
  }
}

} // namespace pxc
