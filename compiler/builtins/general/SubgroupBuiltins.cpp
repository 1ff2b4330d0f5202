//===- SubgroupBuiltins.cpp - OpenCL sub_group_ and GLSL subgroup bodies --===//
//
// The bodies exchange no data themselves: they reduce every built-in to the
// internal "::VEM::subgroup..." functions that the writer turns into core
// instructions, to the instance numbers of the invocation, and to work-item
// and other sub-group built-ins. A sub-group holds at most 128 invocations;
// a ballot is a 128-bit mask carried at the interface as 32-bit words, word
// k holding bits 32k to 32k + 31.
//
// The internal functions that involve other invocations are declared
// convergent whatever the caller carries, so that no pass moves them across
// divergent control flow.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr uint32_t MaxSubgroupSize = 128;

class SubgroupBody : public GeneralBody {
public:
  explicit SubgroupBody(const BuiltinContext &C)
      : GeneralBody(C), NonUniformWorkGroups(C.nonUniformWorkGroups != 0) {}

  Type *R() { return function().getReturnType(); }
  Type *i32() { return builder().getInt32Ty(); }
  Type *i128() { return builder().getInt128Ty(); }
  bool isGLSLForm() { return identifier().startswith("VEM::"); }
  BuiltinValue u32(const BuiltinValue &V) { return V.castTo(i32(), false); }
  // V - 1 for a count V of at least 1, as InstCombine writes it: V + -1,
  // which cannot overflow signed.
  BuiltinValue lessOne(const BuiltinValue &V) {
    return BuiltinValue(
        this, false, builder().CreateNSWAdd(V.getValue(), ConstantInt::get(V.getType(), -1, true)));
  }
  // The sub-groups N work-items form, the largest holding M. N is the size
  // of a work-group the kernel runs in unless OfRunningGroup is false (an
  // ND-range record's size is the caller's, which nothing bounds).
  BuiltinValue subgroupCount(const BuiltinValue &N, const BuiltinValue &M,
                             bool OfRunningGroup = true) {
    BuiltinValue Spread = OfRunningGroup ? lessOne(addWithinGroup(N, M)) : N + M - 1u;
    return divideBySubgroupSize(Spread, M);
  }
  // The sub-group of the work-item at linear id L.
  BuiltinValue subgroupOf(const BuiltinValue &L, const BuiltinValue &M) {
    return divideBySubgroupSize(L, M);
  }

  AttributeList readNone() {
    return AttributeList().addFnAttribute(context(), Attribute::ReadNone);
  }
  AttributeList convergent() {
    return AttributeList().addFnAttribute(context(), Attribute::Convergent);
  }
  // A query of this or the work-item built-ins, or an instance number.
  BuiltinValue query(StringRef Name, ArrayRef<BuiltinOperand> Ops, Type *T) {
    return callBuiltin(Name, Ops, T, readNone());
  }
  // One of the internal functions that involve other invocations.
  BuiltinValue collective(StringRef Name, ArrayRef<BuiltinOperand> Ops, Type *T) {
    return callBuiltin(Name, Ops, T, convergent());
  }
  BuiltinValue localId() { return u32(query("get_sub_group_local_id", {}, i32())); }

  // The work-item values that "get_local_size", "get_enqueued_local_size"
  // and "get_local_id" read, for a dimension of 0 to 2, where those bodies
  // come down to one read each. Read here directly, they need no per-kernel
  // copy of those bodies for the inliners and InstCombine to go through.
  // A body reads each size once per dimension, its products and the linear
  // ids sharing it: the bodies are straight-line, so the first read serves
  // the rest. Where groups are uniform the group's own size is the enqueued
  // one, read once for both.
  BuiltinValue localSizeOf(uint32_t D) {
    if (!NonUniformWorkGroups)
      return enqueuedLocalSizeOf(D);
    if (!ActualLocalSizes[D].getValue())
      ActualLocalSizes[D] = workItemValue(localSizeQuery(/*NonUniformWorkGroups=*/true), D);
    return ActualLocalSizes[D];
  }
  BuiltinValue enqueuedLocalSizeOf(uint32_t D) {
    if (!EnqueuedLocalSizes[D].getValue())
      EnqueuedLocalSizes[D] = workItemValue("::VEM:GetEnqueuedLocalSize", D);
    return EnqueuedLocalSizes[D];
  }
  // The product of the three local sizes, the enqueued ones or the group's
  // own, in 32 bits; formed once per body, like the sizes.
  BuiltinValue localSizeProduct(bool Enqueued) {
    BuiltinValue &N = Enqueued || !NonUniformWorkGroups ? EnqueuedSizeProduct : ActualSizeProduct;
    if (!N.getValue())
      for (uint32_t D = 0; D < 3; ++D) {
        BuiltinValue S = Enqueued ? enqueuedLocalSizeOf(D) : localSizeOf(D);
        N = D == 0 ? S : mulWithinGroup(N, S);
      }
    return N;
  }
  BuiltinValue localIdOf(uint32_t D) {
    return callIntrinsic(ZYTIntrinsic::ugetlocalid, {getUInt32(D)}).asInt(false);
  }
  // What "get_local_linear_id" computes, in the same order.
  BuiltinValue localLinearId() {
    // Where groups are uniform, the sizes are the enqueued ones, and so is
    // the id; the expanded form of that id stays, for the two sums to fold
    // together as before.
    if (!NonUniformWorkGroups)
      return enqueuedLocalLinearId();
    BuiltinValue Lid[3], Ls[2];
    for (uint32_t D = 0; D < 3; ++D)
      Lid[D] = localIdOf(D);
    for (uint32_t D = 0; D < 2; ++D)
      Ls[D] = localSizeOf(D);
    // (z * ly + y) * lx + x: the form InstCombine gives the sum, so it finds
    // nothing to rewrite.
    BuiltinValue Rows = addWithinGroup(mulWithinGroup(Lid[2], Ls[1]), Lid[1]);
    return addWithinGroup(mulWithinGroup(Rows, Ls[0]), Lid[0]);
  }
  // What "get_enqueued_local_linear_id" computes, in the same order:
  // z * ly * lx + y * lx + x over the enqueued sizes.
  BuiltinValue enqueuedLocalLinearId() {
    BuiltinValue Lid[3], Ls[2];
    for (uint32_t D = 0; D < 3; ++D)
      Lid[D] = localIdOf(D);
    for (uint32_t D = 0; D < 2; ++D)
      Ls[D] = enqueuedLocalSizeOf(D);
    BuiltinValue Row = mulWithinGroup(Lid[1], Ls[0]);
    BuiltinValue Plane = mulWithinGroup(mulWithinGroup(Lid[2], Ls[1]), Ls[0]);
    return addWithinGroup(addWithinGroup(Plane, Row), Lid[0]);
  }
  BuiltinValue lit32(uint32_t U) { return getUInt32(U); }
  BuiltinValue to128(const BuiltinValue &V) {
    return BuiltinValue(this, false, builder().CreateZExtOrTrunc(V.getValue(), i128()));
  }
  BuiltinValue const128(const APInt &A) {
    return BuiltinValue(this, false, ConstantInt::get(i128(), A));
  }
  BuiltinValue packed(const BuiltinValue &V) {
    return BuiltinValue(this, false, packElementsToInt128(builder(), V.getValue()));
  }
  BuiltinValue lowBits(const BuiltinValue &N) {
    return BuiltinValue(this, false, lowBitsMask128(builder(), N.getValue()));
  }
  // A vector of T's type from the 128-bit X, element i holding bits iw up.
  BuiltinValue unpackInt128ToElements(const BuiltinValue &X, Type *T) {
    auto &IRB = builder();
    auto *VT = dyn_cast<FixedVectorType>(T);
    if (!VT)
      return BuiltinValue(this, false, IRB.CreateZExtOrTrunc(X.getValue(), T));
    Type *E = VT->getElementType();
    const unsigned W = E->getScalarSizeInBits();
    const unsigned Fit = (128 + W - 1) / W;
    Value *V = Constant::getNullValue(VT);
    for (unsigned I = 0; I < VT->getNumElements(); ++I) {
      Value *Elt = ConstantInt::get(E, 0);
      if (I < Fit)
        Elt = IRB.CreateZExtOrTrunc(IRB.CreateLShr(X.getValue(), uint64_t(I) * W), E);
      V = IRB.CreateInsertElement(V, Elt, IRB.getInt64(I));
    }
    return BuiltinValue(this, false, V);
  }
  // The part of the identifier after the OpenCL or the GLSL prefix.
  StringRef after(StringRef OpenCLPrefix, StringRef GLSLPrefix) {
    StringRef P = isGLSLForm() ? GLSLPrefix : OpenCLPrefix;
    StringRef Id = identifier();
    return Id.size() > P.size() ? Id.drop_front(P.size()) : StringRef();
  }

  bool firstArgIsIntVector() {
    auto *VT = numArgs() >= 1 ? dyn_cast<FixedVectorType>(argType(0)) : nullptr;
    return VT && VT->getElementType()->isIntegerTy();
  }
  bool returnsInteger() { return R()->isIntOrIntVectorTy(); }

private:
  // A / M in single precision, truncated, as divideAsFloat; M is converted
  // once however many quotients a body takes.
  BuiltinValue divideBySubgroupSize(const BuiltinValue &A, const BuiltinValue &M) {
    Type *F32 = builder().getFloatTy();
    if (M.getValue() != DivisorSource.getValue()) {
      DivisorSource = M;
      Divisor = M.convertTo(F32, true);
    }
    BuiltinValue Q = A.convertTo(F32, true) / Divisor;
    return Q.convertTo(A.getType(), A.isSigned()).asInt(false);
  }

  BuiltinValue workItemValue(StringRef Callee, uint32_t D) {
    Function *Fn = getOrInsertBuiltin(module(), Callee, {{i32(), false}}, i32(), readNone());
    return call(Fn, {getUInt32(D)}).asInt(false);
  }

  bool NonUniformWorkGroups;
  BuiltinValue ActualLocalSizes[3], EnqueuedLocalSizes[3];
  BuiltinValue ActualSizeProduct, EnqueuedSizeProduct;
  // The last divisor converted, and what it was converted from.
  BuiltinValue DivisorSource, Divisor;
};

class ShuffleBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 2 && argIsInteger(1) && !R()->isVoidTy(); }
  void generate() override {
    StringRef Suffix = after("sub_group_shuffle", "VEM::subgroup_shuffle");
    StringRef Name = Suffix.empty()     ? "::VEM::subgroupShuffle"
                     : Suffix == "_xor" ? "::VEM::subgroupShuffleXor"
                     : Suffix == "_up"  ? "::VEM::subgroupShuffleUp"
                                        : "::VEM::subgroupShuffleDown";
    ret(collective(Name, {arg(0, "value"), arg(1, "index"), lit32(MaxSubgroupSize)}, R()));
  }
};

class SubgroupRotateBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override {
    if (numArgs() < 2 || !argIsInteger(1) || R()->isVoidTy())
      return false;
    return !clustered() || (numArgs() == 3 && argIsInteger(2));
  }
  void generate() override {
    AttributeList Attrs = readNone().addFnAttribute(context(), Attribute::WillReturn);
    BuiltinValue Lid = u32(callBuiltin("get_sub_group_local_id", {}, i32(), Attrs));
    BuiltinValue Delta = u32(arg(1, "delta"));
    BuiltinValue Source;
    if (clustered()) {
      BuiltinValue C = u32(arg(2, "clustersize"));
      BuiltinValue Base = Lid & (C - 1u);
      BuiltinValue Start = Lid - Base;
      Source = Start + ((Base + Delta) % C);
    } else {
      // Within the sub-group's own size: a smaller work-group has fewer lanes.
      // The size need not be a power of two, so a negative delta is first
      // brought into [0, size) rather than left to wrap at 2^32.
      BuiltinValue Size = u32(query("get_max_sub_group_size", {}, i32()));
      BuiltinValue Step = Delta.asInt(true) % Size.asInt(true);
      Step = select(Step < 0u, Step + Size, Step).asInt(false);
      Source = (Lid + Step) % Size;
    }
    ret(collective("::VEM::subgroupShuffle", {arg(0, "value"), Source, lit32(MaxSubgroupSize)},
                   R()));
  }

private:
  bool clustered() {
    return identifier()
        .drop_front(std::min<size_t>(10, identifier().size()))
        .startswith("clustered");
  }
};

class QuadBroadcastBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 2 && !R()->isVoidTy(); }
  void generate() override {
    BuiltinOperand Four = BuiltinOperand::fromInt(4).withType(i32());
    ret(collective("::VEM::subgroupBroadcastClustered", {args()[0], args()[1], Four}, R()));
  }
};

class QuadSwapBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 1 && !R()->isVoidTy(); }
  void generate() override {
    StringRef Which = after("", "VEM::subgroup_quadswap_");
    const uint32_t Mask = Which == "horizontal" ? 1 : Which == "vertical" ? 2 : 3;
    BuiltinValue Source = u32(query("::VEM::GetInstanceNum", {}, i32())) ^ Mask;
    ret(collective("::VEM::subgroupShuffle", {arg(0, "value"), Source, lit32(0)}, R()));
  }
};

class ElectBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return returnsInteger(); }
  void generate() override {
    BuiltinValue Id = u32(query("::VEM::GetInstanceNum", {}, i32()));
    BuiltinValue First = u32(collective("::VEM::subgroupBroadcastFirst", {Id}, i32()));
    ret(Id == First);
  }
};

class BallotBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 1 && returnsInteger(); }
  void generate() override {
    BuiltinValue B = collective("::VEM::subgroupBallot", {arg(0, "predicate")}, i128());
    ret(unpackInt128ToElements(B, R()));
  }
};

class InverseBallotBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 1 && firstArgIsIntVector() && returnsInteger(); }
  void generate() override {
    BuiltinValue Lid = localId();
    StringRef Name =
        isGLSLForm() ? "VEM::subgroup_ballot_bitextract" : "sub_group_ballot_bit_extract";
    ret(callBuiltin(Name, {arg(0, "value"), Lid}, R(), readNone()));
  }
};

class BitExtractBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override {
    return numArgs() == 2 && firstArgIsIntVector() && argIsInteger(1) && returnsInteger();
  }
  void generate() override {
    BuiltinValue X = packed(arg(0, "value"));
    BuiltinValue I = to128(arg(1, "index"));
    BuiltinValue Bit = const128(APInt(128, 1)) << I;
    ret((X & Bit) != 0u);
  }
};

class FindBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 1 && firstArgIsIntVector() && returnsInteger(); }
  void generate() override {
    const bool Msb = after("sub_group_ballot_find_", "VEM::subgroup_ballot_find_") == "msb";
    BuiltinValue X = packed(arg(0, "value"));
    BuiltinValue True(this, false, builder().getTrue());
    if (!Msb)
      return ret(callIntrinsic(Intrinsic::cttz, {X, True}).castTo(R(), false));
    BuiltinValue Mask = isGLSLForm() ? const128(APInt::getAllOnes(128))
                                     : lowBits(query("get_max_sub_group_size", {}, R()));
    BuiltinValue T = callIntrinsic(Intrinsic::ctlz, {X & Mask, True}).castTo(R(), false);
    ret(BuiltinOperand::fromUInt64(127).toValueLike(T.asInt(false)) - T);
  }
};

class BallotCountBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 1 && firstArgIsIntVector() && returnsInteger(); }
  void generate() override {
    StringRef Part = after("sub_group_ballot_", "VEM::subgroup_ballot_");
    BuiltinValue X = packed(arg(0, "value"));
    BuiltinValue Mask;
    if (Part.startswith("bit_count")) {
      Mask = isGLSLForm() ? const128(APInt::getAllOnes(128))
                          : lowBits(query("get_max_sub_group_size", {}, R()));
    } else {
      BuiltinValue Bit = const128(APInt(128, 1)) << to128(localId());
      Mask = Bit - const128(APInt(128, 1));
      if (Part == "inclusive_scan")
        Mask = Mask | Bit;
    }
    ret(callIntrinsic(Intrinsic::ctpop, {X & Mask}).castTo(R(), false));
  }
};

class MaskBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 0 && returnsInteger(); }
  void generate() override {
    StringRef Which =
        identifier().drop_front(std::min<size_t>(14, identifier().size())).take_front(2);
    BuiltinValue Lid = to128(localId());
    BuiltinValue One = const128(APInt(128, 1));
    BuiltinValue Mask;
    if (Which == "ge" || Which == "gt") {
      BuiltinValue M = u32(query("get_max_sub_group_size", {}, i32()));
      APInt Base = APInt::getAllOnes(128);
      if (Which == "gt")
        Base.clearBit(0);
      Mask = (const128(Base) << Lid) & lowBits(M);
    } else {
      BuiltinValue Bit = One << Lid;
      Mask = Which == "eq" ? Bit : Which == "lt" ? Bit - One : (Bit - One) | Bit;
    }
    ret(unpackInt128ToElements(Mask, R()));
  }
};

class CollectiveBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override {
    if (numArgs() < 1 || R()->isVoidTy())
      return false;
    Type *E = argType(0)->getScalarType();
    return E->isIntegerTy() || E->isFloatingPointTy();
  }
  void generate() override {
    const bool GLSL = isGLSLForm();
    StringRef Rest = identifier().drop_front(std::min<size_t>(GLSL ? 14 : 10, identifier().size()));
    Rest.consume_front("non_uniform_");
    BuiltinValue Elem = arg(0, "elem");
    if (Rest.startswith("broadcast")) {
      if (Rest.drop_front(9).startswith("_first"))
        return ret(collective("::VEM::subgroupBroadcastFirst", {Elem}, R()));
      if (numArgs() < 2 || !argIsInteger(1))
        return refuseShape();
      return ret(collective("::VEM::subgroupBroadcast", {Elem, u32(arg(1, "instanceID"))}, R()));
    }
    if (Rest.startswith("clustered_reduce")) {
      if (numArgs() < 2)
        return refuseShape();
      StringRef Part = Rest.drop_front(std::min<size_t>(17, Rest.size()));
      return reduce("::VEM::subgroupClusteredReduce", Part, Elem, true);
    }
    if (Rest.startswith("any"))
      return ret(collective("::VEM::subgroupAny", {Elem}, R()));
    if (Rest.startswith("all_equal"))
      return ret(collective("::VEM::subgroupEqual", {Elem}, R()));
    if (Rest.startswith("all"))
      return ret(collective("::VEM::subgroupAll", {Elem}, R()));
    if (Rest.startswith("reduce"))
      return reduce("::VEM::subgroupReduce", Rest.drop_front(std::min<size_t>(7, Rest.size())),
                    Elem, false);
    const bool Inclusive = Rest.startswith("scan_inclusive");
    StringRef Part = Rest.drop_front(std::min<size_t>(15, Rest.size()));
    StringRef Op = operation(Part, true);
    if (Op.empty()) {
      // No internal function scans with this operation.
      reportInternalError("'" + identifier() + "' names no operation a sub-group scan has");
      return ret(BuiltinValue(this, false, Constant::getNullValue(R())));
    }
    finishCall((Inclusive ? "::VEM::subgroupInclusive" : "::VEM::subgroupExclusive") + Op.str(),
               Part, Op, Elem, {}, false);
  }

private:
  void refuseShape() {
    reportInternalError("'" + function().getName() + "' lacks the operands its name asks for");
    ret(BuiltinValue(this, false, Constant::getNullValue(R())));
  }

  // The operation of Part: Add, Mul, Min, Max, And, Or, Xor; empty for a scan
  // of none of these.
  static StringRef operation(StringRef Part, bool Scan) {
    if (Part.startswith("add"))
      return "Add";
    if (Part.startswith("mul"))
      return "Mul";
    if (Part.startswith("min"))
      return "Min";
    if (Part.startswith("max"))
      return "Max";
    if (Part.startswith("and") || Part.startswith("logical_and"))
      return "And";
    if (Part.startswith("or") || Part.startswith("logical_or"))
      return "Or";
    if (!Scan || Part.startswith("xor") || Part.startswith("logical_xor"))
      return "Xor";
    return "";
  }

  void reduce(StringRef Base, StringRef Part, const BuiltinValue &Elem, bool Clustered) {
    StringRef Op = operation(Part, false);
    SmallVector<BuiltinOperand, 1> Extra;
    if (Clustered)
      Extra.push_back(arg(1, "clustersize"));
    finishCall(Base.str() + Op.str(), Part, Op, Elem, Extra, Clustered);
  }

  void finishCall(const std::string &Name, StringRef Part, StringRef Op, const BuiltinValue &Elem,
                  ArrayRef<BuiltinOperand> Extra, bool Clustered) {
    const bool Logical = Part.startswith("logical_and") || Part.startswith("logical_xor");
    BuiltinOperandList Ops;
    Ops.push_back(Logical ? BuiltinOperand(BuiltinBool(Elem)) : BuiltinOperand(Elem));
    Ops.append(Extra.begin(), Extra.end());
    BuiltinValue Result = collective(Name, Ops, R());
    if (!Logical || (Clustered && !isGLSLForm()))
      return ret(Result);
    (void)Op;
    ret(BuiltinBool(Result));
  }
};

// The largest sub-group: the enqueued work-group, up to the most a
// sub-group holds. The size queries work it out in place rather than call
// "get_max_sub_group_size", whose body is this.
BuiltinValue largestSubgroupSize(SubgroupBody &G) {
  BuiltinValue N = G.localSizeProduct(/*Enqueued=*/true);
  return G.select(N < MaxSubgroupSize, N, G.lit32(MaxSubgroupSize));
}

class MaxSizeBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 0 && returnsInteger(); }
  void generate() override { ret(largestSubgroupSize(*this)); }
};

class NumSubgroupsBody : public SubgroupBody {
public:
  NumSubgroupsBody(const BuiltinContext &C, bool Enqueued) : SubgroupBody(C), Enqueued(Enqueued) {}
  bool accepts() override { return numArgs() == 0 && returnsInteger(); }
  void generate() override {
    BuiltinValue N = localSizeProduct(Enqueued);
    BuiltinValue M = largestSubgroupSize(*this);
    ret(subgroupCount(N, M));
  }

private:
  bool Enqueued;
};

class SubgroupSizeBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 0 && returnsInteger(); }
  void generate() override {
    BuiltinValue N = localSizeProduct(/*Enqueued=*/false);
    BuiltinValue M = largestSubgroupSize(*this);
    // The group count and this sub-group's id as their own bodies compute
    // them, from the sizes above: calling those bodies would work the local
    // size and the largest sub-group out twice more in every kernel.
    BuiltinValue G = subgroupCount(N, M);
    BuiltinValue Id = subgroupOf(localLinearId(), M);
    // G is the exact ceiling for groups of this size, so the full
    // sub-groups before the last hold fewer than N items.
    BuiltinValue Last = lessOne(G);
    BuiltinValue Rest = subWithinGroup(N, mulWithinGroup(M, Last));
    ret(select(Id == Last, Rest, M));
  }
};

class SubgroupIdBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 0 && returnsInteger(); }
  void generate() override {
    BuiltinValue L = localLinearId();
    BuiltinValue M = largestSubgroupSize(*this);
    ret(subgroupOf(L, M));
  }
};

class SubgroupLocalIdBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 0 && returnsInteger(); }
  void generate() override { ret(u32(query("::VEM::GetInstanceNumForSubgroup", {}, R()))); }
};

class EnqueuedLocalLinearIdBody : public SubgroupBody {
public:
  using SubgroupBody::SubgroupBody;
  bool accepts() override { return numArgs() == 0 && returnsInteger(); }
  void generate() override { ret(enqueuedLocalLinearId()); }
};

class NDRangeQueryBody : public SubgroupBody {
public:
  NDRangeQueryBody(const BuiltinContext &C, bool Count) : SubgroupBody(C), Count(Count) {}
  bool accepts() override {
    if (numArgs() < 1 || !argIsPointer(0) || !returnsInteger() || (Count && numArgs() < 2))
      return false;
    auto *ST = dyn_cast_or_null<StructType>(getPointerElementType(argType(0)));
    if (!ST || ST->getNumElements() < 2)
      return false;
    auto *AT = dyn_cast<ArrayType>(ST->getElementType(1));
    return AT && AT->getNumElements() >= 3 && AT->getElementType()->isIntegerTy();
  }
  void generate() override {
    BuiltinValue Range = arg(0, "ndrange");
    auto &IRB = builder();
    auto *ST = cast<StructType>(getPointerElementType(Range.getType()));
    auto *AT = cast<ArrayType>(ST->getElementType(1));
    BuiltinValue N;
    for (unsigned D = 0; D < 3; ++D) {
      Value *P = IRB.CreateConstInBoundsGEP2_32(ST, Range.getValue(), 0, 1);
      P = IRB.CreateConstInBoundsGEP2_32(AT, P, 0, D);
      BuiltinValue S(this, false, IRB.CreateLoad(AT->getElementType(), P));
      N = D == 0 ? S : N * S;
    }
    if (!Count)
      return ret(select(N < MaxSubgroupSize, N, BuiltinOperand(MaxSubgroupSize).toValueLike(N)));
    BuiltinValue M =
        u32(query("get_kernel_max_sub_group_size_for_ndrange", {Range, arg(1, "enqKernel")}, R()));
    ret(subgroupCount(N, M, /*OfRunningGroup=*/false));
  }

private:
  bool Count;
};

} // namespace

void writeCL_sub_group_shuffle_down(const BuiltinContext &C) {
  runGeneralBody<ShuffleBody>(C, false);
}
void writeCL_sub_group_clustered_rotate(const BuiltinContext &C) {
  runGeneralBody<SubgroupRotateBody>(C, false);
}
void writeGL_subgroup_quad_broadcast(const BuiltinContext &C) {
  runGeneralBody<QuadBroadcastBody>(C, false);
}
void writeGL_subgroup_quadswap_horizontal(const BuiltinContext &C) {
  runGeneralBody<QuadSwapBody>(C, false);
}
void writeCL_sub_group_elect(const BuiltinContext &C) { runGeneralBody<ElectBody>(C, false); }
void writeCL_sub_group_ballot(const BuiltinContext &C) { runGeneralBody<BallotBody>(C, false); }
void writeCL_sub_group_inverse_ballot(const BuiltinContext &C) {
  runGeneralBody<InverseBallotBody>(C, false);
}
void writeCL_sub_group_ballot_bit_extract(const BuiltinContext &C) {
  runGeneralBody<BitExtractBody>(C, false);
}
void writeCL_sub_group_ballot_find_lsb(const BuiltinContext &C) {
  runGeneralBody<FindBody>(C, false);
}
void writeCL_sub_group_ballot_bit_count(const BuiltinContext &C) {
  runGeneralBody<BallotCountBody>(C, false);
}
void writeCL_get_sub_group_mask(const BuiltinContext &C) { runGeneralBody<MaskBody>(C, false); }
void writeCL_sub_group_collective(const BuiltinContext &C) {
  runGeneralBody<CollectiveBody>(C, false);
}
void writeCL_get_max_sub_group_size(const BuiltinContext &C) {
  runGeneralBody<MaxSizeBody>(C, false);
}
void writeCL_get_num_sub_groups(const BuiltinContext &C) {
  runGeneralBody<NumSubgroupsBody>(C, false, false);
}
void writeCL_get_enqueued_num_sub_groups(const BuiltinContext &C) {
  runGeneralBody<NumSubgroupsBody>(C, false, true);
}
void writeCL_get_sub_group_size(const BuiltinContext &C) {
  runGeneralBody<SubgroupSizeBody>(C, false);
}
void writeCL_get_sub_group_id(const BuiltinContext &C) { runGeneralBody<SubgroupIdBody>(C, false); }
void writeCL_get_sub_group_local_id(const BuiltinContext &C) {
  runGeneralBody<SubgroupLocalIdBody>(C, false);
}
void writeCL_get_enqueued_local_linear_id(const BuiltinContext &C) {
  runGeneralBody<EnqueuedLocalLinearIdBody>(C, false);
}
void writeCL_get_kernel_max_sub_group_size_for_ndrange(const BuiltinContext &C) {
  runGeneralBody<NDRangeQueryBody>(C, false, false);
}
void writeCL_get_kernel_sub_group_count_for_ndrange(const BuiltinContext &C) {
  runGeneralBody<NDRangeQueryBody>(C, false, true);
}

} // namespace pxc
