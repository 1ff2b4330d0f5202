//===- PipeReservationBuiltins.cpp - Reserving packets of a pipe ----------===//
//
// reserve_read_pipe and reserve_write_pipe for one work item, a sub-group
// or a work-group. The group forms reserve once, by one elected work item,
// and hand the identifier (valid or -1) to all: a sub-group by broadcast
// from instance 0, a work-group through a two-element array in local memory
// and a barrier. The work-group's selector alternates between the two
// elements, so an identifier a slow work item has not read yet stays in
// place while the next reservation writes the other one.
//
//===----------------------------------------------------------------------===//

#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/PipeBody.h"

#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// Emits the IR bodies of the OpenCL pipe reservation built-ins, with one class template per scope,
// instantiated for reading and for writing by the writeCL_ functions at the end. In each class
// accepts() checks the parts of the signature that generate() relies on. Each generate() starts an
// i32 variable at -1, hands it to the inherited reserve() with the packet count and the capacity,
// and converts the final i32 to the function's reserve-id type. The group forms put reserve()
// under a run-time condition, then pass the i32 on to the other work items.
template <PipeDirection Direction> class ReservePipeBuiltin : public PipeBody {
public:
  using PipeBody::PipeBody;
  bool accepts() override {
    // Arguments after the second are let through, since generate() reads only the pipe and the
    // count.
    return PipeBody::accepts() && numArgs() >= 2 && argIsInteger(1) &&
           isReserveIdType(function().getReturnType());
  }
  void generate() override {
    arg(0, "Pipe");
    Value *N = arg(1, "NumElements").getValue();
    BuiltinVariable Ret(*this, "ret", builder().getInt32Ty(), true);
    // -1 is the invalid identifier, and it is what the caller gets unless reserve() stores another
    // value.
    Ret = BuiltinValue(this, true, int32(-1));
    reserve(Direction, N, capacity(), Ret);
    ret(BuiltinValue(this, true, int32AsReserveId(Ret.getValue(), function().getReturnType())));
  }
};

template <PipeDirection Direction> class SubGroupReservePipeBuiltin : public PipeBody {
public:
  using PipeBody::PipeBody;
  bool accepts() override {
    // The call picks the private two-argument overload below, so the count must be a scalar i32.
    return PipeBody::accepts() && numArgs() >= 2 && argIsInteger(1, 32) &&
           isReserveIdType(function().getReturnType());
  }
  void generate() override {
    auto &B = builder();
    Type *I32 = B.getInt32Ty();
    FunctionCallee InstanceNum = module().getOrInsertFunction(
        "::VEM::GetInstanceNum", AttributeList().addFnAttribute(context(), Attribute::ReadNone),
        I32);
    // Convergent too: a broadcast must not move into divergent code.
    FunctionCallee Broadcast =
        module().getOrInsertFunction("::VEM::subgroupBroadcast",
                                     AttributeList()
                                         .addFnAttribute(context(), Attribute::ReadNone)
                                         .addFnAttribute(context(), Attribute::Convergent),
                                     I32, I32, I32);
    arg(0, "Pipe");
    Value *N = arg(1, "numElements").getValue();

    // Instances other than 0 keep this -1 and never reserve. The broadcast drops their value, so
    // they return -1 only if instance 0 does.
    BuiltinVariable Id(*this, "", I32, true);
    Id = BuiltinValue(this, true, int32(-1));
    beginIf(BuiltinBool(this, B.CreateICmpEQ(B.CreateCall(InstanceNum), B.getInt32(0))));
    reserve(Direction, N, capacity(), Id);
    endIf();
    // Emitted after endIf() so that every instance runs the broadcast. Its 0 must name the
    // instance that the condition above elects.
    Value *Shared = B.CreateCall(Broadcast, {Id.getValue(), B.getInt32(0)});
    ret(BuiltinValue(this, true, int32AsReserveId(Shared, function().getReturnType())));
  }

private:
  // Declaring this name hides the base's one-argument argIsInteger inside the class. The index is
  // tested before argType() is asked for it.
  bool argIsInteger(unsigned I, unsigned Bits) const {
    return I < numArgs() && argType(I)->isIntegerTy(Bits);
  }
};

// The order of steps matters here: read the selector, reserve and store on the elected work item,
// barrier, load, flip the selector. Only the reservation and its store are conditional, so all
// work items reach the barrier.
template <PipeDirection Direction> class WorkGroupReservePipeBuiltin : public PipeBody {
public:
  using PipeBody::PipeBody;
  bool accepts() override {
    if (!PipeBody::accepts() || numArgs() != 6 || !argIsInteger(1) ||
        !isReserveIdType(function().getReturnType()))
      return false;
    // The selector must point to an i32 because generate() loads and stores it as one; a null
    // element type is refused first.
    Type *Selector = getPointerElementType(argType(5));
    return argIsPointer(4) && Selector && Selector->isIntegerTy(32);
  }
  void generate() override {
    auto &B = builder();
    Type *I32 = B.getInt32Ty();
    arg(0, "Pipe");
    Value *N = arg(1, "numElements").getValue();
    Value *X = callIntrinsic(ZYTIntrinsic::ugetlocalid, {getUInt32(0)}).getValue();
    Value *Y = callIntrinsic(ZYTIntrinsic::ugetlocalid, {getUInt32(1)}).getValue();
    Value *Z = callIntrinsic(ZYTIntrinsic::ugetlocalid, {getUInt32(2)}).getValue();
    Value *Selector = arg(5, "localIndex").getValue();
    // Loaded before the barrier and flipped only after it, so no work item can change the selector
    // while another still has to read it for this call.
    Value *Which = B.CreateAlignedLoad(I32, Selector, Align(4));
    // As an i32 pointer the array is indexed in steps of four bytes: selector 1 gives byte offset
    // 4.
    Value *Exchange = B.CreatePointerCast(arg(4, "localArray").getValue(), I32->getPointerTo(3));
    Value *Element = B.CreateGEP(I32, Exchange, B.CreateZExt(Which, B.getInt64Ty()));

    // Local ids are unsigned and small, so their sum is 0 only for the work item (0, 0, 0).
    Value *First = B.CreateICmpEQ(B.CreateAdd(B.CreateAdd(X, Y), Z), B.getInt32(0));
    BuiltinVariable Id(*this, "", I32, true);
    Id = BuiltinValue(this, true, int32(-1));
    beginIf(BuiltinBool(this, First));
    reserve(Direction, N, capacity(), Id);
    // A failed reservation is stored too. Without that, the others would read the identifier left
    // in this element by an earlier call.
    B.CreateAlignedStore(Id.getValue(), Element, Align(4));
    endIf();

    // The barrier call must be neither cloned nor made dependent on further conditions, or work
    // items could wait at different copies of it.
    AttributeList BarrierAttrs = AttributeList()
                                     .addFnAttribute(context(), Attribute::NoDuplicate)
                                     .addFnAttribute(context(), Attribute::Convergent);
    Function *Barrier =
        getOrInsertBuiltin(module(), "barrier", {{I32, false}}, nullptr, BarrierAttrs);
    call(Barrier, {getUInt32(1)}); // the local-memory fence
    Value *Shared = B.CreateAlignedLoad(I32, Element, Align(4), "ret");
    // Uses the value loaded at the start, so all work items that read the same selector store the
    // same new one: 0 becomes 1, anything else becomes 0.
    B.CreateAlignedStore(
        B.CreateSelect(B.CreateICmpEQ(Which, B.getInt32(0)), B.getInt32(1), B.getInt32(0)),
        Selector, Align(4));
    ret(BuiltinValue(this, true, int32AsReserveId(Shared, function().getReturnType())));
  }
};

} // namespace

void writeCL_reserve_write_pipe(const BuiltinContext &C) {
  runGeneralBody<ReservePipeBuiltin<PipeDirection::Write>>(C, false);
}
void writeCL_reserve_read_pipe(const BuiltinContext &C) {
  runGeneralBody<ReservePipeBuiltin<PipeDirection::Read>>(C, false);
}
void writeCL_sub_group_reserve_write_pipe(const BuiltinContext &C) {
  runGeneralBody<SubGroupReservePipeBuiltin<PipeDirection::Write>>(C, false);
}
void writeCL_sub_group_reserve_read_pipe(const BuiltinContext &C) {
  runGeneralBody<SubGroupReservePipeBuiltin<PipeDirection::Read>>(C, false);
}
void writeCL_work_group_reserve_write_pipe(const BuiltinContext &C) {
  runGeneralBody<WorkGroupReservePipeBuiltin<PipeDirection::Write>>(C, false);
}
void writeCL_work_group_reserve_read_pipe(const BuiltinContext &C) {
  runGeneralBody<WorkGroupReservePipeBuiltin<PipeDirection::Read>>(C, false);
}

} // namespace pxc
