//===- WorkItemBuiltins.cpp - Work-item functions, barriers and events ----===//
//
// The local and group ids are registers of the core; sizes, counts and
// offsets are read from the kernel's work-item values through "::VEM:Get"
// pseudo-functions; the global id and the linear ids are composed from
// those, in 32-bit arithmetic. The work-item table of the core has entries
// for dimensions 0 to 2 only, so a larger dimension is never passed on: the
// query reads dimension 2 and the body answers what OpenCL defines for the
// others (1 for sizes and counts, 0 for ids and offsets).
//
// The OpenCL 2.0 barriers forward to "barrier" and "mem_fence"; the event
// functions are fixed answers.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"

using namespace llvm;

namespace pxc {
namespace {

// Marks a call as touching no memory, so the optimizer may merge repeated queries and drop unused
// ones. That holds because the answers stay fixed for the whole run of a work-item.
AttributeList readNoneAttrs(LLVMContext &Ctx) {
  return AttributeList().addFnAttribute(Ctx, Attribute::ReadNone);
}

// What a query answers for a dimension above 2.
enum class OutOfRange : uint32_t { Zero = 0, One = 1 };

// Common base of the work-item queries. The helpers only emit IR; the two range helpers belong
// together, one making the argument valid before the call and the other correcting the answer
// after it.
class WorkItemBody : public GeneralBody {
public:
  WorkItemBody(const BuiltinContext &C, unsigned Arity) : GeneralBody(C), Arity(Arity) {}
  bool accepts() override {
    // Only scalar integer results pass, since isIntegerTy() is false for vectors. The arity is
    // checked first, so argument 0 is looked at only when it exists.
    if (numArgs() != Arity || !function().getReturnType()->isIntegerTy())
      return false;
    return Arity == 0 || argIsInteger(0);
  }

  // The dimension, clamped to 2 for the core.
  BuiltinValue clampedDimension(const BuiltinValue &D) {
    // The comparison is unsigned, so a negative dimension such as -1 counts as a huge value and is
    // clamped to 2 as well. Clamping is needed even though inRange() discards the result: a select
    // does not guard the call, which runs for every dimension.
    BuiltinValue U = D.asInt(false);
    return select(U > 2u, BuiltinOperand(2u).toValueLike(U), U);
  }
  // Value, or Default when D is above 2.
  BuiltinValue inRange(const BuiltinValue &D, const BuiltinValue &Value, OutOfRange Default) {
    // Tests the original dimension, not the clamped one, which would always pass. For D = 5 the
    // core is asked about dimension 2 and that answer is replaced by Default. Default is built in
    // the type of Value because both arms of a select must have the same type.
    return select(D.asInt(false) > 2u, BuiltinOperand(uint32_t(Default)).toValueLike(Value), Value)
        .asInt(false);
  }
  BuiltinValue u32(const BuiltinValue &V) { return V.castTo(builder().getInt32Ty(), false); }
  // callBuiltin of another work-item function, readnone, returning R.
  BuiltinValue query(StringRef Name, ArrayRef<BuiltinOperand> Ops) {
    // The callee is declared with the return type of the function being generated, so this suits
    // only callees that share it, as the size_t queries do. The result is then brought to 32 bits,
    // and sums and products built on it wrap modulo 2^32.
    return u32(callBuiltin(Name, Ops, function().getReturnType(), readNoneAttrs(context())));
  }

private:
  unsigned Arity;
};

class IdRegisterBody : public WorkItemBody {
public:
  IdRegisterBody(const BuiltinContext &C, ZYTIntrinsic ID) : WorkItemBody(C, 1), ID(ID) {}
  void generate() override {
    makeInline();
    BuiltinValue D = arg(0, "dimension");
    BuiltinValue R = callIntrinsic(ID, {clampedDimension(D).castTo(builder().getInt32Ty(), false)});
    ret(inRange(D, R.asInt(false), OutOfRange::Zero));
  }

private:
  ZYTIntrinsic ID;
};

struct QueryKind {
  const char *Callee;
  // Has no effect for a query without a dimension, which returns before it is used.
  OutOfRange Default;
};

class DirectQueryBody : public WorkItemBody {
public:
  DirectQueryBody(const BuiltinContext &C, QueryKind K, bool HasDimension)
      : WorkItemBody(C, HasDimension ? 1 : 0), K(K), HasDimension(HasDimension) {}
  void generate() override {
    Type *I32 = builder().getInt32Ty();
    AttributeList Attrs = readNoneAttrs(context());
    // With no dimension there is nothing to clamp or correct, so the value read is returned as it
    // is.
    if (!HasDimension) {
      Function *Fn = getOrInsertBuiltin(module(), K.Callee, {}, I32, Attrs);
      return ret(call(Fn, {}).asInt(false));
    }
    BuiltinValue D = arg(0, "dimension");
    // The parameter takes the type and signedness of the caller's dimension, so the clamped value
    // is passed without a cast to 32 bits.
    Function *Fn =
        getOrInsertBuiltin(module(), K.Callee, {{D.getType(), D.isSigned()}}, I32, Attrs);
    BuiltinValue R = call(Fn, {clampedDimension(D)}).asInt(false);
    ret(inRange(D, R, K.Default));
  }

private:
  QueryKind K;
  bool HasDimension;
};

class GlobalIdBody : public WorkItemBody {
public:
  explicit GlobalIdBody(const BuiltinContext &C) : WorkItemBody(C, 1) {}
  void generate() override {
    BuiltinValue D = arg(0, "dimension");
    // The dimension goes on unclamped because each callee handles its own range. For D = 3 they
    // answer 0, 1, 0 and 0, and the sum is 0 as required.
    BuiltinValue Lid = query("get_local_id", {D});
    BuiltinValue Els = query("get_enqueued_local_size", {D});
    BuiltinValue Gid = query("get_group_id", {D});
    BuiltinValue Off = query("get_global_offset", {D});
    // Els must be the enqueued size, not the actual one, because the last group may be smaller.
    // With 20 items in groups of 8, group 2 holds 4 items but starts at 8 * 2 = 16; its local id 3
    // with offset 100 gives 119.
    ret(Els * Gid + Lid + Off);
  }
};

class GlobalLinearIdBody : public WorkItemBody {
public:
  explicit GlobalLinearIdBody(const BuiltinContext &C) : WorkItemBody(C, 0) {}
  void generate() override {
    BuiltinValue Gid[3], Off[3], Gs[2];
    for (unsigned I = 0; I < 3; ++I)
      Gid[I] = query("get_global_id", {getUInt32(I)});
    for (unsigned I = 0; I < 3; ++I)
      Off[I] = query("get_global_offset", {getUInt32(I)});
    for (unsigned I = 0; I < 2; ++I)
      Gs[I] = query("get_global_size", {getUInt32(I)});
    // Offsets are taken off first, so numbering starts at 0 whatever the global offset. Dimension
    // 0 varies fastest, and the size of dimension 2 is never needed. With sizes 4 and 3 and
    // offset-free ids (1, 2, 1), the result is 1 * 3 * 4 + 2 * 4 + 1 = 21.
    BuiltinValue R = ((Gid[2] - Off[2]) * Gs[1]) * Gs[0];
    R = R + (Gid[1] - Off[1]) * Gs[0];
    ret(R + (Gid[0] - Off[0]));
  }
};

class LocalLinearIdBody : public WorkItemBody {
public:
  explicit LocalLinearIdBody(const BuiltinContext &C) : WorkItemBody(C, 0) {}
  void generate() override {
    BuiltinValue Lid[3], Ls[2];
    for (unsigned I = 0; I < 3; ++I)
      Lid[I] = query("get_local_id", {getUInt32(I)});
    for (unsigned I = 0; I < 2; ++I)
      Ls[I] = query("get_local_size", {getUInt32(I)});
    // Uses the actual group size, so ids stay without gaps in a smaller last group. With sizes 4
    // and 2 and local ids (3, 1, 1), the result is 1 * 2 * 4 + 1 * 4 + 3 = 15.
    ret((Lid[2] * Ls[1]) * Ls[0] + Lid[1] * Ls[0] + Lid[0]);
  }
};

// work_group_barrier and sub_group_barrier: one call, fence flags only.
class BarrierBody : public GeneralBody {
public:
  BarrierBody(const BuiltinContext &C, bool SubGroup) : GeneralBody(C), SubGroup(SubGroup) {}
  // Further arguments, such as a memory scope, are accepted but not read.
  bool accepts() override { return numArgs() >= 1 && argIsInteger(0); }
  void generate() override {
    BuiltinValue Flags = arg(0, SubGroup ? "fenceTy" : "barrierFenceTy");
    // NoDuplicate keeps passes from cloning the call, and Convergent from making it depend on
    // further conditions. Either change could leave work-items of one group waiting at different
    // barriers.
    AttributeList Attrs = AttributeList()
                              .addFnAttribute(context(), Attribute::NoDuplicate)
                              .addFnAttribute(context(), Attribute::Convergent);
    callBuiltin(SubGroup ? "mem_fence" : "barrier", {Flags}, builder().getVoidTy(), Attrs);
    retVoid();
  }

private:
  bool SubGroup;
};

class EnqueueMarkerBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override { return function().getReturnType()->isIntegerTy(); }
  // 0 is CL_SUCCESS; no argument is read or written.
  void generate() override { ret(BuiltinOperand(0u)); }
};

class CaptureProfilingBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override { return numArgs() == 3 && argIsPointer(2); }
  void generate() override {
    BuiltinValue V = arg(2, "value");
    Type *I64 = builder().getInt64Ty();
    // Keeps the address space of the incoming pointer, so only the pointee type changes and the
    // stores reach the caller's memory.
    BuiltinValue P =
        V.castTo(PointerType::get(I64, V.getType()->getPointerAddressSpace()), V.isSigned());
    // Writes the 64-bit value 1 at byte offsets 0 and 8, so the caller's buffer must hold 16
    // bytes. The other two arguments are not used.
    for (unsigned I = 0; I < 2; ++I)
      store(BuiltinValue(this, false, builder().CreateConstInBoundsGEP1_32(I64, P.getValue(), I)),
            BuiltinOperand::fromUInt64(1));
    retVoid();
  }
};

class UserEventStatusBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  void generate() override { retVoid(); }
};

// Emits the operation with both no-wrap flags, after bringing R to the type of L. The caller must
// know that the result fits as a signed and as an unsigned number; otherwise it is poison. The
// result is marked unsigned.
BuiltinValue withinGroup(Instruction::BinaryOps Op, const BuiltinValue &L,
                         const BuiltinOperand &R) {
  Value *V = L.getGenerator()->builder().CreateBinOp(Op, L.getValue(), R.toValueLike(L).getValue());
  // The builder folds constant operands, and a folded result is no instruction that could carry
  // flags.
  if (auto *I = dyn_cast<BinaryOperator>(V)) {
    I->setHasNoUnsignedWrap();
    I->setHasNoSignedWrap();
  }
  return BuiltinValue(L.getGenerator(), false, V);
}

} // namespace

BuiltinValue addWithinGroup(const BuiltinValue &L, const BuiltinOperand &R) {
  return withinGroup(Instruction::Add, L, R);
}
// L must not be smaller than R: 2 - 3 would wrap as unsigned and give poison.
BuiltinValue subWithinGroup(const BuiltinValue &L, const BuiltinOperand &R) {
  return withinGroup(Instruction::Sub, L, R);
}
BuiltinValue mulWithinGroup(const BuiltinValue &L, const BuiltinOperand &R) {
  return withinGroup(Instruction::Mul, L, R);
}

void writeCL_get_local_id(const BuiltinContext &C) {
  runGeneralBody<IdRegisterBody>(C, false, ZYTIntrinsic::ugetlocalid);
}
void writeCL_get_group_id(const BuiltinContext &C) {
  runGeneralBody<IdRegisterBody>(C, false, ZYTIntrinsic::ugetgroupid);
}
void writeCL_get_work_dim(const BuiltinContext &C) {
  runGeneralBody<DirectQueryBody>(C, false, QueryKind{"::VEM:GetWorkDim", OutOfRange::Zero}, false);
}
void writeCL_get_num_groups(const BuiltinContext &C) {
  runGeneralBody<DirectQueryBody>(C, false, QueryKind{"::VEM:GetNumGroups", OutOfRange::One}, true);
}
void writeCL_get_global_size(const BuiltinContext &C) {
  runGeneralBody<DirectQueryBody>(C, false, QueryKind{"::VEM:GetGlobalSize", OutOfRange::One},
                                  true);
}
void writeCL_get_global_offset(const BuiltinContext &C) {
  runGeneralBody<DirectQueryBody>(C, false, QueryKind{"::VEM:GetGlobalOffset", OutOfRange::Zero},
                                  true);
}
void writeCL_get_enqueued_local_size(const BuiltinContext &C) {
  runGeneralBody<DirectQueryBody>(C, false,
                                  QueryKind{"::VEM:GetEnqueuedLocalSize", OutOfRange::One}, true);
}
void writeCL_get_local_size(const BuiltinContext &C) {
  // The name of the pseudo-function depends on whether non-uniform work-groups are enabled, unlike
  // the enqueued size, which is always read from the same one.
  runGeneralBody<DirectQueryBody>(
      C, false, QueryKind{localSizeQuery(C.nonUniformWorkGroups), OutOfRange::One}, true);
}
void writeCL_get_global_id(const BuiltinContext &C) { runGeneralBody<GlobalIdBody>(C, false); }
void writeCL_get_global_linear_id(const BuiltinContext &C) {
  runGeneralBody<GlobalLinearIdBody>(C, false);
}
void writeCL_get_local_linear_id(const BuiltinContext &C) {
  runGeneralBody<LocalLinearIdBody>(C, false);
}
void writeCL_work_group_barrier(const BuiltinContext &C) {
  runGeneralBody<BarrierBody>(C, false, false);
}
void writeCL_sub_group_barrier(const BuiltinContext &C) {
  runGeneralBody<BarrierBody>(C, false, true);
}
void writeCL_enqueue_marker(const BuiltinContext &C) {
  runGeneralBody<EnqueueMarkerBody>(C, false);
}
void writeCL_capture_event_profiling_info(const BuiltinContext &C) {
  runGeneralBody<CaptureProfilingBody>(C, false);
}
void writeCL_set_user_event_status(const BuiltinContext &C) {
  runGeneralBody<UserEventStatusBody>(C, false);
}

} // namespace pxc
