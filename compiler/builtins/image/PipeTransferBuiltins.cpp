//===- PipeTransferBuiltins.cpp - Pipe reads, writes, counts and commits --===//
//
// read_pipe and write_pipe in their two forms: with four arguments (pipe,
// packet pointer, size, alignment) a packet is taken and copied at once;
// with six (pipe, reservation, index, packet pointer, size, alignment) the
// packet of a reservation is copied. The size and alignment arguments are
// never read: the packet's type says both.
//
//===----------------------------------------------------------------------===//

#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/PipeBody.h"

#include "llvmcompat/TypedPointers.h"

using namespace llvm;

namespace pxc {
namespace {

template <PipeDirection Direction> class PipeTransferBuiltin : public PipeBody {
public:
  using PipeBody::PipeBody;
  bool accepts() override {
    if (!PipeBody::accepts() || (numArgs() != 4 && numArgs() != 6) ||
        !function().getReturnType()->isIntegerTy())
      return false;
    Type *Packet = getPointerElementType(argType(elementArg()));
    bool Reserved = numArgs() == 6;
    return Packet && Packet->isSized() &&
           (!Reserved || (isReserveIdType(argType(1)) && argIsInteger(2)));
  }

  void generate() override {
    auto &B = builder();
    arg(0, "Pipe");
    Value *E = arg(elementArg(), "ElementAddress").getValue();
    Value *Storage = storageAddress();
    Value *Capacity = capacity();
    BuiltinVariable Ret(*this, "ret", B.getInt32Ty(), true);
    BuiltinVariable Index(*this, "reservedIndex", B.getInt32Ty(), true);
    Ret = BuiltinValue(this, true, int32(-1));
    Index = BuiltinValue(this, true, int32(-1));
    if (numArgs() == 4) {
      reserve(Direction, int32(1), Capacity, Index);
    } else {
      // A failed reservation (-1) moves nothing; neither does a broken
      // pipe (capacity not positive).
      Value *Reservation = reserveIdAsInt32(arg(1, "ReservationVal").getValue());
      Value *InReservation = arg(2, "index").getValue();
      Value *Usable =
          B.CreateAnd(B.CreateICmpNE(Reservation, int32(-1)), B.CreateICmpSGT(Capacity, int32(0)));
      Index = BuiltinValue(
          this, true, B.CreateSelect(Usable, B.CreateAdd(Reservation, InReservation), int32(-1)));
    }
    beginIf(BuiltinBool(this, B.CreateICmpSGE(Index.getValue(), int32(0))));
    copyPacket(E, Index.getValue(), Capacity, Storage, Direction);
    Ret = BuiltinValue(this, true, int32(0));
    endIf();
    ret(Ret);
  }

private:
  unsigned elementArg() const { return numArgs() == 6 ? 3 : 1; }
};

class PipeNumPacketsBuiltin : public PipeBody {
public:
  using PipeBody::PipeBody;
  void generate() override {
    arg(0, "Pipe");
    Value *Capacity = capacity();
    Value *Free = loadField(FreeSlotsField, "freeSlots");
    ret(BuiltinValue(this, true, builder().CreateSub(Capacity, Free)));
  }
};

class PipeMaxPacketsBuiltin : public PipeBody {
public:
  using PipeBody::PipeBody;
  void generate() override {
    arg(0, "Pipe");
    ret(BuiltinValue(this, true, capacity()));
  }
};

// Commits change nothing: a reserved packet counts as moved from the
// moment its reservation succeeded.
class PipeCommitBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  void generate() override {
    Type *RetT = function().getReturnType();
    if (RetT->isVoidTy())
      retVoid();
    else
      builder().CreateRet(Constant::getNullValue(RetT));
  }
};

class IsValidReserveIdBuiltin : public PipeBody {
public:
  using PipeBody::PipeBody;
  bool accepts() override { return numArgs() == 1 && isReserveIdType(argType(0)); }
  void generate() override {
    Value *Id = reserveIdAsInt32(arg(0, "ID").getValue());
    ret(BuiltinBool(this, builder().CreateICmpNE(Id, int32(-1))));
  }
};

} // namespace

void writeCL_write_pipe(const BuiltinContext &C) {
  runGeneralBody<PipeTransferBuiltin<PipeDirection::Write>>(C, false);
}
void writeCL_read_pipe(const BuiltinContext &C) {
  runGeneralBody<PipeTransferBuiltin<PipeDirection::Read>>(C, false);
}
void writeCL_get_pipe_num_packets(const BuiltinContext &C) {
  runGeneralBody<PipeNumPacketsBuiltin>(C, false);
}
void writeCL_get_pipe_max_packets(const BuiltinContext &C) {
  runGeneralBody<PipeMaxPacketsBuiltin>(C, false);
}
void writeCL_is_valid_reserve_id(const BuiltinContext &C) {
  runGeneralBody<IsValidReserveIdBuiltin>(C, false);
}
void writeCL_commit_pipe(const BuiltinContext &C) { runGeneralBody<PipeCommitBuiltin>(C, false); }

} // namespace pxc
