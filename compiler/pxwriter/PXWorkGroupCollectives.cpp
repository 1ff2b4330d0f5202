//===- PXWorkGroupCollectives.cpp - work_group_ broadcasts, votes, folds --===//
//
// Work-group functions work in the kernel's work-group-function buffer: the
// group is cut into slices of 128 invocations, each slice folds its values
// (in lane order, or with local atomics) into a slot of its own, a barrier
// separates the writing of the slots from their reading, and every
// invocation then folds the slots it needs. The buffer has two halves;
// consecutive work-group functions use them in turn (the temporary t says
// which), so a function never writes the half slower lanes of the previous
// one may still read.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXWorkGroupCallTranslator.h"

#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXCallOpcodes.h"
#include "pxwriter/PXCallTable.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXKernelMemory.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "target/Analysis/APIKind.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Compared below with lane numbers that count up from 0, so it gives an invocation's place within
// its slice, not its place in the work-group.
constexpr unsigned WGInstanceNumberPosition = 1;
constexpr unsigned WGLocalIdSlot = 45; // x, y, z
constexpr uint32_t WGLabelClass = 2;
// getSlotCount rounds up by the same 128, written there as a literal. Changing one without the
// other would leave slices without a counted slot, or make the folding loops read slots that no
// slice wrote.
constexpr uint32_t WGSliceSize = 128;
constexpr uint32_t WGXorOpcode = 77;
// Slot addresses are word indices; local elements are addressed in bytes.
constexpr uint32_t WordIndexScale = 4;
constexpr uint32_t WGHighSignBit = 0x80000000u;

// The enumerators index WGOperations, so they and the rows of that table must stay in the same
// order.
enum WGOperation { WO_Add, WO_Min, WO_Max };

// Plain opcode, local atomic and identities of each operation.
struct WGOperationInfo {
  uint32_t plain, atomic;
  uint32_t signed32, unsigned32;
  uint64_t signed64, unsigned64;
  // Float bit patterns, moved into a float temporary through its unsigned view. An exclusive scan
  // hands the identity to its first invocation as a result, so minimum and maximum scans start
  // from an infinity. Their reductions start from a NaN and rely on the opcode returning the other
  // operand.
  uint32_t floatReduce, floatScan;
};

constexpr WGOperationInfo WGOperations[] = {
    {PXCallOp_Add, PXCallOp_LocalAtomicAdd, 0, 0, 0, 0, 0, 0},
    {PXCallOp_Min, PXCallOp_LocalAtomicMin, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFFFFFFFFFFull, ~0ull,
     0x7FC00000u, 0x7F800000u},
    {PXCallOp_Max, PXCallOp_LocalAtomicMax, 0x80000000u, 0, 0x8000000000000000ull, 0, 0x7FC00000u,
     0xFF800000u},
};

} // namespace

// Linearises the local id as x + sizeX * (y + sizeY * z) and divides by 128. With sizes 20, 5, 3
// and id (19, 4, 2) that is 19 + 20 * 14 = 299, which lies in slice 2. The sizes come from
// getLocalSize, so a shorter last group is numbered by its own size where that is tracked.
const PXOperand *PXWorkGroupCallTranslator::sliceIndex() {
  PXInstList &L = insts;
  const PXOperand *R = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *Lin = factory.newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXCallOp_Multiply, {writer.records().getLocalSize(1),
                                    writer.records().getWorkItemValue(WGLocalIdSlot + 2)})
      ->destination = Lin;
  L.appendPlain(PXCallOp_Add, {writer.records().getWorkItemValue(WGLocalIdSlot + 1), Lin})
      ->destination = Lin;
  L.appendPlain(PXCallOp_Multiply, {writer.records().getLocalSize(0), Lin})->destination = Lin;
  L.appendPlain(PXCallOp_Add, {writer.records().getWorkItemValue(WGLocalIdSlot), Lin})
      ->destination = Lin;
  // The division runs in float, and the final move into an unsigned temporary has to drop the
  // fraction: 255 / 128 = 1.9921875 must end as slice 1, not be rounded to 2.
  const PXOperand *Fa = factory.newTempOperand(PXDT_Float32, 1);
  const PXOperand *Fb = factory.newTempOperand(PXDT_Float32, 1);
  const PXOperand *Fq = factory.newTempOperand(PXDT_Float32, 1);
  writer.emitMoveWithModifiers(Lin, 0, 0)->destination = Fa;
  writer.emitMoveWithModifiers(factory.getRegisterOperand(WGSliceSize, PXDT_UInt32), 0, 0)
      ->destination = Fb;
  L.appendPlain(PXCallOp_Divide, {Fa, Fb})->destination = Fq;
  writer.emitMoveWithModifiers(Fq, 0, 0)->destination = R;
  return R;
}

// The comparison orders the pairs as unsigned numbers, so signed operands must arrive with their
// sign bit already flipped, as translate arranges.
void PXWorkGroupCallTranslator::emit64BitReduceOp(uint32_t Opcode, const PXOperand *DLo,
                                                  const PXOperand *DHi, const PXOperand *ALo,
                                                  const PXOperand *AHi, const PXOperand *BLo,
                                                  const PXOperand *BHi) {
  PXInstList &L = insts;
  if (Opcode != PXCallOp_Min && Opcode != PXCallOp_Max) {
    PXInst *I = L.appendPlain(PXCallOp_Add64, {ALo, AHi, BLo, BHi});
    I->destination = DLo;
    I->secondDestination = DHi;
    return;
  }
  // The comparison gets a temporary of its own before either half is written, because callers pass
  // the same pair as D and A. Both halves are then picked by that one result: for A = 5 and B = 9
  // it is true, so the minimum takes A and the maximum takes B.
  const PXOperand *Lt = factory.newTempOperand(ALo->dataType, 1);
  L.appendPlain(PXCallOp_Less64, {ALo, AHi, BLo, BHi})->destination = Lt;
  bool Min = Opcode == PXCallOp_Min;
  L.appendPlain(PXCallOp_Select, {Lt, Min ? ALo : BLo, Min ? BLo : ALo})->destination = DLo;
  L.appendPlain(PXCallOp_Select, {Lt, Min ? AHi : BHi, Min ? BHi : AHi})->destination = DHi;
}

// Each form writes slots in the half that t selects, waits at a barrier, reads them back and flips
// t last. The flip must stay last because the sliced vote computes slot addresses from t again
// after its barrier. A rejected call returns before t is flipped.
void PXWorkGroupCallTranslator::translate(CallInst &CI, const PXCallClass &Call) {
  auto reject = [&](const Twine &Why) { writer.rejectCall(CI, Call.identifier + " " + Why); };
  const auto Fold = PXWorkGroupFold(Call.a());
  const auto Operation = PXWorkGroupOperation(Call.b());
  const bool Folds = Fold != PXWGFold_Broadcast && Fold != PXWGFold_Vote;
  const bool Scan = Fold == PXWGFold_InclusiveScan || Fold == PXWGFold_ExclusiveScan;
  const WGOperation Op = Operation == PXWGOp_Min   ? WO_Min
                         : Operation == PXWGOp_Max ? WO_Max
                                                   : WO_Add;
  bool Float = CI.getArgOperand(0)->getType()->getScalarType()->isFloatingPointTy();
  uint32_t W = CI.getType()->getScalarSizeInBits();
  // Broadcasts and votes are exempt because they do no arithmetic in the value's type; a 64-bit
  // float is broadcast as two plain words.
  if (Folds && Float && !CI.getType()->getScalarType()->isFloatTy())
    return reject("of this floating-point type has no translation");

  const PXOperand *T = writer.records().getWorkGroupFunctionTemp();
  const PXOperand *M = T ? writer.kernelMemory().findLocalBuffer(T->value) : nullptr;
  if (!M)
    return reject("has no work-group-function buffer");
  // Words in one half. For a buffer of 64 words H is 32, so with t = 1 the current half starts at
  // byte address 128 and word index 32.
  uint32_t H = M->componentCount / 2;

  PXInstList &L = insts;
  auto immU = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_UInt32); };
  auto temp = [&] { return factory.newTempOperand(PXDT_UInt32, 1); };
  auto emit = [&](uint32_t Opcode, ArrayRef<const PXOperand *> Sources, const PXOperand *D) {
    PXInst *I = L.appendPlain(Opcode, Sources);
    I->destination = D;
    return I;
  };
  // The same opcode moves data both ways: with the buffer as destination it stores, and with the
  // buffer as first source, as in load, it reads.
  auto store = [&](const PXOperand *V, const PXOperand *Address, uint32_t Words) {
    emit(PXCallOp_LocalBlock, {V, Address, immU(Words)}, M);
  };
  auto load = [&](const PXOperand *D, const PXOperand *Address, uint32_t Words) {
    emit(PXCallOp_LocalBlock, {M, Address, immU(Words)}, D);
  };
  auto barrier = [&] { writer.emitBarrier(immU(3)); };
  auto flip = [&] { emit(PXCallOp_Select, {T, immU(0), immU(1)}, T); };
  auto label = [&] { return factory.newClassOperand(WGLabelClass, PXDT_UInt32, 1); };
  const PXOperand *Inst = getFixedRegisterOperand(WGInstanceNumberPosition);

  // The byte address and the word index of the current half.
  const PXOperand *B = temp();
  emit(PXCallOp_Multiply, {immU(4 * H), T}, B);
  const PXOperand *I = temp();
  emit(PXCallOp_Multiply, {immU(H), T}, I);

  if (Fold == PXWGFold_Broadcast) {
    const PXOperand *V = writer.getOperand(CI.getArgOperand(0));
    const PXOperand *D = writer.getOperand(&CI);
    const PXOperand *Cn = temp();
    // Builds the test for the invocation named by the call. Argument A is paired with local id
    // component A - 1, so arguments 2 and 3 are checked against y and z, and dimensions the call
    // does not give are left untested.
    emit(PXCallOp_CompareEQ,
         {writer.records().getWorkItemValue(WGLocalIdSlot),
          factory.componentOrSelf(writer.getOperand(CI.getArgOperand(1)), 0)},
         Cn);
    for (unsigned A = 2; A < CI.arg_size() && A < 4; ++A) {
      const PXOperand *C2 = temp();
      emit(PXCallOp_CompareEQ,
           {writer.records().getWorkItemValue(WGLocalIdSlot + A - 1),
            factory.componentOrSelf(writer.getOperand(CI.getArgOperand(A)), 0)},
           C2);
      emit(PXCallOp_And, {Cn, C2}, Cn);
    }
    uint32_t N = W == 64 ? 2 : 1;
    L.appendPlain(PXCallOp_If, {Cn});
    store(V, B, N);
    L.appendPlain(PXCallOp_EndIf, {});
    // Keeps the other invocations from loading the slot before the selected one has stored its
    // value.
    barrier();
    load(D, B, N);
    flip();
    return;
  }

  if (Fold == PXWGFold_Vote) {
    bool Any = Operation == PXWGOp_Any;
    // The starting value is the answer if no invocation changes it: 0 for "any" until one
    // predicate is true, 1 for "all" until one is false.
    uint32_t E = Any ? 0 : 1;
    const PXOperand *P = writer.getOperand(CI.getArgOperand(0));
    const PXOperand *D = writer.getOperand(&CI);
    unsigned X = 0, Y = 0, Z = 0;
    uint64_t Invocations = 0;
    if (getRequiredWorkGroupSize(writer.getAPIKind(), writer.getCurrentKernel(), X, Y, Z))
      Invocations = uint64_t(X) * Y * Z;
    // An invocation writes only when its predicate decides the result, so all writers of a slot
    // store the same value and need no atomic. For "all" the writing sits in the else branch,
    // since a false predicate decides.
    auto vote = [&](const PXOperand *A) {
      L.appendPlain(PXCallOp_If, {P});
      if (Any) {
        store(immU(1), A, 1);
      } else {
        L.appendPlain(PXCallOp_Else, {});
        store(immU(0), A, 1);
      }
      L.appendPlain(PXCallOp_EndIf, {});
    };
    // The sliced form needs a required size that consists of full slices. A size of 256 qualifies
    // and uses two slots; 300, or no required size at all, takes the single-slot form.
    if (Invocations == 0 || Invocations % WGSliceSize != 0) {
      // The simple form works in the current half like every other
      // function, so it never writes the half the previous one reads.
      store(immU(E), B, 1);
      // Without this barrier a slow invocation could store its starting value over a vote already
      // cast. The second barrier lets all votes land before the slot is read.
      barrier();
      vote(B);
      barrier();
      load(D, B, 1);
      flip();
      return;
    }
    auto slotAddress = [&](const PXOperand *Slot) {
      const PXOperand *A = temp();
      emit(PXCallOp_Multiply, {immU(H), T}, A);
      emit(PXCallOp_Add, {A, Slot}, A);
      emit(PXCallOp_Multiply, {immU(4), A}, A);
      return A;
    };
    const PXOperand *A = slotAddress(sliceIndex());
    // This slot belongs to one slice, so no barrier separates the starting value from the votes;
    // the form relies on the lanes of a slice finishing this store before any of them votes.
    store(immU(E), A, 1);
    vote(A);
    barrier();
    L.appendMove(immU(E))->destination = D;
    const PXOperand *Cn = temp();
    // Lanes double as readers: lane k loads slot k as long as k is below the slot count. Lane 0
    // takes part whenever there is a slot, so it ends up with the combined vote, and LaneValue
    // then copies it to the lanes that skipped the block.
    emit(PXCallOp_CompareLT, {Inst, writer.records().getSlotCount()}, Cn);
    const PXOperand *A2 = slotAddress(Inst);
    L.appendPlain(PXCallOp_If, {Cn});
    const PXOperand *Yv = temp();
    load(Yv, A2, 1);
    emit(Any ? PXCallOp_SubgroupAny : PXCallOp_SubgroupAll, {Yv}, D);
    L.appendPlain(PXCallOp_EndIf, {});
    emit(PXCallOp_LaneValue, {D, immU(0)}, D);
    emit(PXCallOp_Select, {D, immU(1), immU(0)}, D);
    flip();
    return;
  }

  // Reductions and scans.
  bool Signed = !Call.unsignedLastParameter;
  const WGOperationInfo &Info = WGOperations[Op];
  const PXOperand *X = writer.getValueOperand(CI.getArgOperand(0), Signed);
  const PXOperand *D = writer.getValueOperand(&CI, Signed);
  // The slice index and slot count, made where a form needs them.
  const PXOperand *S = nullptr, *NS = nullptr;
  auto sliceValues = [&] {
    S = sliceIndex();
    NS = writer.records().getSlotCount();
  };
  bool Wide = W == 64;
  // Signed 64-bit minimum and maximum run on the unsigned order: with the
  // sign bit of the high word flipped, signed order is unsigned order.
  bool FlipSign = Wide && Signed && Op != WO_Add;
  // For example, the high word of -1 turns from 0xFFFFFFFF into 0x7FFFFFFF and that of 0 into
  // 0x80000000, so -1 sorts below 0. The flip is made in a copy, leaving the argument's own
  // register unchanged.
  if (FlipSign) {
    const PXOperand *UX = factory.newTempOperand(PXDT_UInt32, X->componentCount);
    L.appendMove(factory.withDataType(factory.componentOrSelf(X, 0), PXDT_UInt32))->destination =
        factory.getComponentOperand(UX, 0);
    emit(WGXorOpcode,
         {factory.withDataType(factory.componentOrSelf(X, 1), PXDT_UInt32), immU(WGHighSignBit)},
         factory.getComponentOperand(UX, 1));
    X = UX;
  }
  // While the order is flipped, D is a scratch pair; finish copies it to Result and flips the sign
  // bit back.
  const PXOperand *Result = D;
  if (FlipSign)
    D = factory.newTempOperand(PXDT_UInt32, Result->componentCount);
  bool UseSigned = Signed && !FlipSign;
  // Flipped operands need the unsigned identity. For a signed minimum that is all ones, which
  // finish turns into 0x7FFFFFFFFFFFFFFF, the largest signed value.
  uint64_t Identity64 = UseSigned ? Info.signed64 : Info.unsigned64;
  uint32_t Identity32 = Float ? (Scan ? Info.floatScan : Info.floatReduce)
                              : (UseSigned ? Info.signed32 : Info.unsigned32);
  auto finish = [&] {
    if (FlipSign) {
      L.appendMove(factory.getComponentOperand(D, 0))->destination =
          factory.componentOrSelf(Result, 0);
      emit(WGXorOpcode, {factory.getComponentOperand(D, 1), immU(WGHighSignBit)},
           factory.withDataType(factory.componentOrSelf(Result, 1), PXDT_UInt32));
    }
    flip();
  };
  auto storeIdentity = [&](const PXOperand *Address) {
    if (!Wide)
      return store(immU(Identity32), Address, 1);
    // The low word goes first and the high word four bytes after it, the layout that the two-word
    // loads read back.
    store(immU(uint32_t(Identity64)), Address, 1);
    const PXOperand *High = temp();
    emit(PXCallOp_Add, {Address, immU(4)}, High);
    store(immU(uint32_t(Identity64 >> 32)), High, 1);
  };

  if (!Scan) {
    if (Float) {
      sliceValues();
      const PXOperand *Acc = factory.newTempOperand(PXDT_Float32, 1);
      const PXOperand *N = temp();
      // Float addition depends on its order, so the lanes take turns: in pass N only lane N folds
      // its value into the running total.
      L.appendMove(immU(Identity32))->destination = factory.withDataType(Acc, PXDT_UInt32);
      L.appendMove(immU(0))->destination = N;
      const PXOperand *Lh = label(), *Le = label();
      L.appendPlain(PXCallOp_Label, {Lh});
      const PXOperand *Cn = temp();
      emit(PXCallOp_CompareEQ, {N, Inst}, Cn);
      L.appendPlain(PXCallOp_If, {Cn});
      emit(Info.plain, {Acc, X}, Acc);
      L.appendPlain(PXCallOp_EndIf, {});
      // Copies lane N's total to the other lanes, so that lane N + 1 continues from it. Values 1,
      // 2, 3 give totals 1, 3, 6. After the loop all lanes hold the slice total and store the same
      // value in the slice's slot.
      emit(PXCallOp_LaneValue, {Acc, N}, Acc);
      emit(PXCallOp_Add, {N, immU(1)}, N);
      emit(PXCallOp_CompareLT, {N, immU(WGSliceSize)}, Cn);
      L.appendPlain(PXCallOp_CondBranch, {Cn, Lh, Le});
      L.appendPlain(PXCallOp_Label, {Le});
      const PXOperand *E = temp();
      emit(PXCallOp_Multiply, {S, immU(4)}, E);
      emit(PXCallOp_Add, {B, E}, E);
      store(Acc, E, 1);
      barrier();
      const PXOperand *Sum = factory.newTempOperand(PXDT_Float32, 1);
      // Every invocation folds all slice totals itself, in slot order. The loop tests at its end,
      // so it counts on a slot count of at least 1.
      L.appendMove(immU(Identity32))->destination = factory.withDataType(Sum, PXDT_UInt32);
      L.appendMove(immU(0))->destination = N;
      const PXOperand *L2h = label(), *L2e = label();
      L.appendPlain(PXCallOp_Label, {L2h});
      const PXOperand *Q = temp();
      emit(PXCallOp_Multiply, {N, immU(4)}, Q);
      emit(PXCallOp_Add, {B, Q}, Q);
      load(Acc, Q, 1);
      emit(Info.plain, {Sum, Acc}, Sum);
      emit(PXCallOp_Add, {N, immU(1)}, N);
      emit(PXCallOp_CompareLT, {N, NS}, Cn);
      L.appendPlain(PXCallOp_CondBranch, {Cn, L2h, L2e});
      L.appendPlain(PXCallOp_Label, {L2e});
      L.appendMove(Sum)->destination = D;
      return finish();
    }
    if (!Wide) {
      // A 32-bit integer reduction needs just one slot for the whole group, since the atomics may
      // arrive in any order. The first barrier keeps a late identity store from wiping out a
      // contribution, and the second makes the load see all of them.
      store(immU(Identity32), B, 1);
      barrier();
      const PXOperand *Slot =
          memory().getLocalMemoryOperand(I, 0, X->dataType, WordIndexScale, M->value);
      const PXOperand *O = factory.newTempOperand(X->dataType, X->componentCount);
      emit(Info.atomic, {Slot, X}, O);
      barrier();
      load(D, B, 1);
      return finish();
    }
    storeIdentity(B);
    barrier();
    const PXOperand *L0 =
        memory().getLocalMemoryOperand(I, 0, X->dataType, WordIndexScale, M->value);
    const PXOperand *L1 =
        memory().getLocalMemoryOperand(I, 1, X->dataType, WordIndexScale, M->value);
    const PXOperand *XLo = factory.componentOrSelf(X, 0), *XHi = factory.componentOrSelf(X, 1);
    if (Op == WO_Add) {
      const PXOperand *O = temp();
      // The atomic returns the low word as it was just before this addition, so repeating the sum
      // with AddCarry shows whether this invocation made it wrap. If O is 0xFFFFFFFF and the low
      // word added is 1, the carry is 1 and goes into the high word along with XHi. Each wrap is
      // thus counted once, whatever the order.
      emit(PXCallOp_LocalAtomicAdd,
           {factory.withDataType(L0, PXDT_UInt32), factory.withDataType(XLo, PXDT_UInt32)}, O);
      const PXOperand *Yc = factory.newTempOperand(PXDT_UInt32, X->componentCount);
      PXInst *Carry = emit(PXCallOp_AddCarry, {O, factory.withDataType(XLo, PXDT_UInt32)},
                           factory.getComponentOperand(Yc, 0));
      Carry->secondDestination = factory.getComponentOperand(Yc, 1);
      const PXOperand *Hs = factory.newTempOperand(X->dataType, 1);
      emit(PXCallOp_Add, {factory.getComponentOperand(Yc, 1), XHi}, Hs);
      emit(PXCallOp_LocalAtomicAdd, {L1, Hs}, Hs);
    } else {
      const PXOperand *O = factory.newTempOperand(X->dataType, X->componentCount);
      // The high words are settled first, and after the barrier only invocations whose high word
      // won may compete for the low word. For the minimum of 0x100000005 and 0x200000001 the high
      // word becomes 1, so only the first value offers its low word and the result keeps 5, not 1.
      emit(Info.atomic, {L1, XHi}, factory.componentOrSelf(O, 0));
      barrier();
      const PXOperand *Eq = temp();
      emit(PXCallOp_CompareEQ, {L1, XHi}, Eq);
      L.appendPlain(PXCallOp_If, {Eq});
      emit(Info.atomic, {L0, XLo}, factory.componentOrSelf(O, 0));
      L.appendPlain(PXCallOp_Else, {});
      L.appendPlain(PXCallOp_EndIf, {});
    }
    barrier();
    load(D, B, 2);
    return finish();
  }

  // Scans.
  sliceValues();
  uint32_t EB = Wide ? 8 : 4;
  uint32_t Words = Wide ? 2 : 1;
  bool Inclusive = Fold == PXWGFold_InclusiveScan;
  const PXOperand *E = temp();
  // Each slice has a slot of EB bytes: for 64-bit values slice 2 starts 16 bytes into the current
  // half.
  emit(PXCallOp_Multiply, {immU(EB), S}, E);
  emit(PXCallOp_Add, {E, B}, E);
  L.appendMove(immU(0))->destination = D;
  storeIdentity(E);
  L.appendPlain(PXCallOp_SliceOrder, {});
  auto combine = [&](const PXOperand *Into, const PXOperand *A, const PXOperand *Other) {
    if (Wide)
      emit64BitReduceOp(Info.plain, factory.getComponentOperand(Into, 0),
                        factory.getComponentOperand(Into, 1), factory.componentOrSelf(A, 0),
                        factory.componentOrSelf(A, 1), factory.componentOrSelf(Other, 0),
                        factory.componentOrSelf(Other, 1));
    else
      emit(Info.plain, {A, Other}, Into);
  };
  if (!Wide && !Float) {
    const PXOperand *Ai = temp();
    emit(PXCallOp_Add, {S, I}, Ai);
    const PXOperand *Slot =
        memory().getLocalMemoryOperand(Ai, 0, X->dataType, WordIndexScale, M->value);
    // The atomic returns the slot's value before this invocation's own contribution, which is the
    // exclusive result within the slice; an inclusive scan folds X in once more. Adding 3 and then
    // 4 returns 0 and 3, or 3 and 7 when inclusive. The slot is left holding the slice total.
    emit(Info.atomic, {Slot, X}, D);
    if (Inclusive)
      emit(Info.plain, {D, X}, D);
  } else {
    const PXOperand *N = temp();
    const PXOperand *Lh = label();
    const PXOperand *Lim = factory.newTempOperand(PXDT_Int32, 1);
    L.appendMove(immU(WGSliceSize))->destination = Lim;
    L.appendMove(immU(0))->destination = N;
    // For 64-bit and float values the lanes take turns on the slot instead of using an atomic.
    // Lane N loads the running value, folds in X and stores it for the next lane.
    L.appendPlain(PXCallOp_Label, {Lh});
    const PXOperand *Cn = temp();
    emit(PXCallOp_CompareEQ, {N, Inst}, Cn);
    L.appendPlain(PXCallOp_If, {Cn});
    const PXOperand *V = factory.newTempOperand(X->dataType, Words);
    load(V, E, Words);
    // An exclusive scan must take its result before X is folded in, an inclusive one after.
    if (!Inclusive)
      L.appendMove(V)->destination = D;
    combine(V, V, X);
    store(V, E, Words);
    if (Inclusive)
      L.appendMove(V)->destination = D;
    L.appendPlain(PXCallOp_SliceOrder, {});
    L.appendPlain(PXCallOp_EndIf, {});
    // The test follows the body, so N climbs to 128; that final pass matches no lane and changes
    // nothing.
    emit(PXCallOp_CompareLT, {N, Lim}, Cn);
    L.appendPlain(PXCallOp_If, {Cn});
    emit(PXCallOp_Add, {N, immU(1)}, N);
    L.appendPlain(PXCallOp_Branch, {Lh});
    L.appendPlain(PXCallOp_EndIf, {});
  }
  // The slots must hold complete slice totals before any other slice reads them.
  barrier();
  // Every invocation adds the totals of the slices before its own.
  const PXOperand *J = temp();
  const PXOperand *Aj = temp();
  L.appendMove(immU(0))->destination = J;
  const PXOperand *L2 = label();
  L.appendPlain(PXCallOp_Label, {L2});
  emit(PXCallOp_Multiply, {J, immU(EB)}, Aj);
  emit(PXCallOp_Add, {Aj, B}, Aj);
  const PXOperand *Cn = temp();
  // With 300 invocations each adding 1, the last one sits in slice 2 with 44 from its own slice,
  // then adds 128 from each of slots 0 and 1 to reach 300. The loop makes a pass for J equal to
  // the slot count too, but this guard keeps that pass from loading.
  emit(PXCallOp_CompareLT, {J, S}, Cn);
  L.appendPlain(PXCallOp_If, {Cn});
  const PXOperand *V = factory.newTempOperand(X->dataType, Words);
  load(V, Aj, Words);
  combine(D, D, V);
  L.appendPlain(PXCallOp_EndIf, {});
  emit(PXCallOp_CompareLT, {J, NS}, Cn);
  L.appendPlain(PXCallOp_If, {Cn});
  emit(PXCallOp_Add, {J, immU(1)}, J);
  L.appendPlain(PXCallOp_Branch, {L2});
  L.appendPlain(PXCallOp_EndIf, {});
  finish();
}

} // namespace pxc
