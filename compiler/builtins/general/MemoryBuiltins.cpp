//===- MemoryBuiltins.cpp - Async copy, fences and address spaces ---------===//
//
// async_work_group_copy is one copy intrinsic that returns the event it was
// given; waiting for copy events is a work-group barrier on local memory;
// prefetch does nothing. The explicit conversions of a generic pointer
// (__to_global, __to_local, __to_private) give null when the pointer is not
// in the space asked for: the pointer's space at run time comes from
// "::VEM:GetPointerAddressSpace", which the writer answers from the generic
// pointer's space component; a pointer whose space is known here needs no
// query.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr unsigned GenericAddressSpace = 4;

// A bit or pointer cast of V to T; V itself when the types agree.
Value *eventCast(IRBuilderBase &IRB, Value *V, Type *T) {
  if (V->getType() == T)
    return V;
  if (V->getType()->isPointerTy() && T->isIntegerTy())
    return IRB.CreatePtrToInt(V, T);
  if (V->getType()->isIntegerTy() && T->isPointerTy())
    return IRB.CreateIntToPtr(V, T);
  if (V->getType()->isPointerTy() && T->isPointerTy())
    return IRB.CreatePointerBitCastOrAddrSpaceCast(V, T);
  if (V->getType()->isIntegerTy() && T->isIntegerTy())
    return IRB.CreateZExtOrTrunc(V, T);
  return IRB.CreateBitCast(V, T);
}

class AsyncCopyBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    Type *R = function().getReturnType();
    if (numArgs() != 4 || !argIsPointer(0) || !argIsPointer(1) || !argIsInteger(2))
      return false;
    Type *E = argType(3);
    // The event must be castable to the result.
    return R == E || (R->isPointerTy() && (E->isPointerTy() || E->isIntegerTy())) ||
           (R->isIntegerTy() && E->isPointerTy()) ||
           (!R->isVoidTy() && R->getPrimitiveSizeInBits() == E->getPrimitiveSizeInBits() &&
            R->getPrimitiveSizeInBits() != 0);
  }
  void generate() override {
    BuiltinValue Dst = arg(0, "dst"), Src = arg(1, "src"), Count = arg(2, "numElements");
    BuiltinValue N = Count.castTo(builder().getInt32Ty(), Count.isSigned());
    callIntrinsic(ZYTIntrinsic::asynccopy, {Dst, Src, N});
    Value *Event = function().getArg(3);
    ret(BuiltinValue(this, true, eventCast(builder(), Event, function().getReturnType())));
  }
};

class WaitGroupEventsBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  void generate() override {
    AttributeList Attrs = AttributeList()
                              .addFnAttribute(context(), Attribute::NoDuplicate)
                              .addFnAttribute(context(), Attribute::Convergent);
    // Local-memory fence: the copies land in local memory.
    callBuiltin("barrier", {getUInt32(1)}, builder().getVoidTy(), Attrs);
    retVoid();
  }
};

class PrefetchBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  void generate() override { retVoid(); }
};

class GetFenceBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 1 && argType(0)->getScalarType()->isPointerTy() &&
           function().getReturnType()->isIntegerTy();
  }
  void generate() override {
    // Memory fence flags: 1 local, 2 global.
    uint32_t Flags;
    switch (argType(0)->getScalarType()->getPointerAddressSpace()) {
    case 1:
    case GenericAddressSpace:
      Flags = 3;
      break;
    case 3:
      Flags = 1;
      break;
    default: // private, constant, and spaces OpenCL does not name
      Flags = 0;
      break;
    }
    ret(BuiltinOperand(Flags));
  }
};

class ToAddressSpaceBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 1 && argIsPointer(0) && function().getReturnType()->isPointerTy();
  }
  void generate() override {
    makeInline();
    BuiltinValue Src = arg(0, "src1");
    auto &IRB = builder();
    auto *R = cast<PointerType>(function().getReturnType());
    const unsigned From = Src.getType()->getPointerAddressSpace();
    const unsigned Target = R->getAddressSpace();
    Value *Cast = IRB.CreatePointerBitCastOrAddrSpaceCast(Src.getValue(), R);
    Value *Null = ConstantPointerNull::get(R);
    if (From != GenericAddressSpace)
      return ret(BuiltinValue(this, true, From == Target ? Cast : Null));
    Type *Generic = PointerType::get(IRB.getInt8Ty(), GenericAddressSpace);
    Function *Query = getOrInsertBuiltin(
        module(), "::VEM:GetPointerAddressSpace", {{Generic, false}}, IRB.getInt32Ty(),
        AttributeList().addFnAttribute(context(), Attribute::ReadNone));
    BuiltinValue Space =
        call(Query, {BuiltinValue(this, false, IRB.CreatePointerCast(Src.getValue(), Generic))});
    ret(BuiltinValue(
        this, true,
        IRB.CreateSelect((Space.asInt(false) == getUInt32(Target)).getValue(), Cast, Null)));
  }
};

class SamplerInitializerBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    Type *R = function().getReturnType();
    return numArgs() == 1 && !R->isVoidTy() &&
           (R == argType(0) || R->isPointerTy() || R->isIntegerTy());
  }
  void generate() override {
    BuiltinValue V = arg(0, "samplerVal");
    Type *R = function().getReturnType();
    if (V.getType()->isIntegerTy() && R->isPointerTy())
      return ret(BuiltinValue(this, true, builder().CreateIntToPtr(V.getValue(), R)));
    ret(BuiltinValue(this, true, eventCast(builder(), V.getValue(), R)));
  }
};

} // namespace

void writeCL_async_work_group_copy(const BuiltinContext &C) {
  runGeneralBody<AsyncCopyBody>(C, false);
}
void writeCL_wait_group_events(const BuiltinContext &C) {
  runGeneralBody<WaitGroupEventsBody>(C, false);
}
void writeCL_prefetch(const BuiltinContext &C) { runGeneralBody<PrefetchBody>(C, false); }
void writeCL_get_fence(const BuiltinContext &C) { runGeneralBody<GetFenceBody>(C, false); }
void writeCL_to_global(const BuiltinContext &C) { runGeneralBody<ToAddressSpaceBody>(C, false); }
void writeCL_to_local(const BuiltinContext &C) { runGeneralBody<ToAddressSpaceBody>(C, false); }
void writeCL_to_private(const BuiltinContext &C) { runGeneralBody<ToAddressSpaceBody>(C, false); }
void writeCL_translate_sampler_initializer(const BuiltinContext &C) {
  runGeneralBody<SamplerInitializerBody>(C, false);
}

} // namespace pxc
