//===- PXArithmetic.cpp - Arithmetic, logic and compares ------------------===//
//
// Two-operand arithmetic and logic, with 64-bit integers as component
// pairs and results narrower than a word kept within their width, the
// integer compares, and the floating-point compares with their NaN rules.
// Compare results stay raw (all ones / zero) only where every user takes
// that form.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXArithmeticTranslator.h"

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Transforms/PrecisionInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

namespace {

// The 64-bit emitter's opcode of an arithmetic instruction.
uint32_t pairOpcodeOf(unsigned Opcode) {
  switch (Opcode) {
  case Instruction::Add:
    return PXOp_Add64;
  case Instruction::Sub:
    return PXOp_Subtract64;
  case Instruction::Shl:
    return PXOp_ShiftLeft64;
  case Instruction::LShr:
    return PXOp_ShiftRight64;
  case Instruction::AShr:
    return PXOp_ShiftRightArithmetic64;
  // Multiply is the one opcode expected here: emitArithmeticOp handles And, Or and Xor before
  // asking, and division and remainder have translators of their own. An opcode newly routed to
  // the pair emitter needs its own case, or it is taken for a multiply.
  default:
    return PXOp_Multiply64;
  }
}

// Looks through vectors, so a vector of i1 counts as well as a scalar i1.
bool isOneBitInteger(Type *T) { return T->getScalarType()->isIntegerTy(1); }

// One row of the integer compare table.
struct ICmpForm {
  // Compares whole components, for elements stored in less than 64 bits.
  uint32_t opcode32;
  // Compares one component pair with another and gives a single result component.
  uint32_t opcode64;
  // How the first operand is read; the second then takes over the first one's data type.
  bool isSigned;
  // The operands trade places, which lets less-than and greater-or-equal serve all the ordered
  // predicates.
  bool swapped;
};

// Folds ten predicates onto four operations. UGT, for example, is a > b, which is b < a, so it
// uses the less-than row of ULT with the operands swapped; signed and unsigned forms share opcodes
// and differ only in isSigned. Returns false with Form untouched for a predicate that is not an
// integer one, so Form may be read only after true.
bool getICmpForm(CmpInst::Predicate P, ICmpForm &Form) {
  switch (P) {
  case CmpInst::ICMP_EQ:
    Form = {55, 302, true, false};
    return true;
  case CmpInst::ICMP_NE:
    Form = {58, 303, true, false};
    return true;
  case CmpInst::ICMP_UGT:
    Form = {57, 304, false, true};
    return true;
  case CmpInst::ICMP_UGE:
    Form = {56, 305, false, false};
    return true;
  case CmpInst::ICMP_ULT:
    Form = {57, 304, false, false};
    return true;
  case CmpInst::ICMP_ULE:
    Form = {56, 305, false, true};
    return true;
  case CmpInst::ICMP_SGT:
    Form = {57, 304, true, true};
    return true;
  case CmpInst::ICMP_SGE:
    Form = {56, 305, true, false};
    return true;
  case CmpInst::ICMP_SLT:
    Form = {57, 304, true, false};
    return true;
  case CmpInst::ICMP_SLE:
    Form = {56, 305, true, true};
    return true;
  default:
    return false;
  }
}

} // namespace

void PXArithmeticTranslator::translateBinaryOperator(BinaryOperator &I) {
  switch (I.getOpcode()) {
  case Instruction::FDiv:
    return translateFDiv(I);
  case Instruction::UDiv:
  case Instruction::SDiv:
    return translateDivision(I, I.getOpcode() == Instruction::SDiv);
  case Instruction::URem:
  case Instruction::SRem:
    return translateRemainder(I, I.getOpcode() == Instruction::SRem);
  // FRem arrives here too, and emitArithmeticOp reports it as unsupported.
  default:
    return translateArithmeticOp(I);
  }
}

void PXArithmeticTranslator::translateArithmeticOp(BinaryOperator &I) {
  const PXOperand *A = writer.getOperand(I.getOperand(0));
  const PXOperand *B = writer.getOperand(I.getOperand(1));
  emitArithmeticOp(I, A, B);
}

void PXArithmeticTranslator::emitArithmeticOp(Instruction &I, const PXOperand *A,
                                              const PXOperand *B) {
  unsigned Opcode = I.getOpcode();
  Type *Scalar = I.getType()->getScalarType();
  // Floating-point remainders are replaced by library code before the
  // writer, and doubles are emulated: neither has an instruction here.
  if (Opcode == Instruction::FRem)
    return writer.reportUnsupported("the floating-point remainder frem", I);
  if (Scalar->isDoubleTy())
    return writer.reportLimitation(Twine("the 64-bit floating-point ") + I.getOpcodeName(), I);

  const PXOperand *D = writer.getOperand(&I);
  PXInstList &L = insts;
  // Doubles have returned above, so a 64-bit scalar here is an integer held as two components.
  // Bitwise operations carry nothing from one half to the other and can run over all components at
  // once; the rest need both halves of a value in one instruction.
  if (Scalar->getPrimitiveSizeInBits() == 64) {
    switch (Opcode) {
    case Instruction::And:
      L.appendPlain(PXOp_And, {A, B})->destination = D;
      return;
    case Instruction::Or:
      L.appendPlain(PXOp_Or, {A, B})->destination = D;
      return;
    case Instruction::Xor:
      L.appendPlain(PXOp_Xor, {A, B})->destination = D;
      return;
    default:
      if (!emit64BitPairOp(pairOpcodeOf(Opcode), D, A, B))
        writer.reportUnsupported(Twine("the 64-bit ") + I.getOpcodeName(), I);
      return;
    }
  }

  // Cases that break leave the destination to the common code after the switch; a case that needs
  // a follow-up instruction sets its own and returns.
  PXInst *Applied = nullptr;
  switch (Opcode) {
  case Instruction::Add:
  case Instruction::FAdd:
    Applied = L.appendPlain(PXOp_Add, {A, B});
    break;
  // FNeg has a single operand, so its caller must choose A and B such that A - B is the negated
  // value.
  case Instruction::FNeg:
  case Instruction::Sub:
  case Instruction::FSub:
    Applied = L.appendPlain(PXOp_Subtract, {A, B});
    break;
  case Instruction::Mul:
  case Instruction::FMul:
    Applied = L.appendPlain(PXOp_Multiply, {A, B});
    break;
  case Instruction::LShr:
    Applied = L.appendPlain(PXOp_ShiftRight, {A, B});
    break;
  // The shift copies the top bit of the whole word. An i8 of -128 held as 0x80 has that bit clear,
  // so shifting by 1 would give 0x40 instead of 0xC0 unless the value is widened first.
  case Instruction::AShr: {
    const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
    unsigned Dwords = TSI.getNumDwords(I.getType());
    // The quotient is the bytes per dword: an i32 has 4 bytes in one dword and is shifted as it
    // stands. Zero is tested first because Dwords is the divisor.
    if (Dwords == 0 || TSI.getAllocSize(I.getType()) / Dwords != 4) {
      // Narrow elements are sign-extended to a word first.
      const PXOperand *Wide = factory.newTempOperand(PXDT_Int32, A->componentCount);
      writer.emitMoveWithModifiers(A, 0, 0)->destination = Wide;
      A = Wide;
    }
    Applied = L.appendPlain(PXOp_ShiftRightArithmetic, {A, B});
    break;
  }
  case Instruction::And:
    Applied = L.appendPlain(PXOp_And, {A, B});
    break;
  case Instruction::Or:
    Applied = L.appendPlain(PXOp_Or, {A, B});
    break;
  case Instruction::Xor: {
    auto *Ones = dyn_cast<Constant>(I.getOperand(1));
    // Only a scalar i1 with the constant on the right takes this path; the select gives 0 for true
    // and 1 for false. Vectors of i1 use the plain exclusive or.
    if (Ones && Ones->isAllOnesValue() && I.getType()->isIntegerTy(1)) {
      // Logical negation of a truth value.
      Applied = L.appendPlain(PXOp_Select, {A, factory.getRegisterOperand(0, PXDT_UInt32),
                                            factory.getRegisterOperand(1, PXDT_UInt32)});
      break;
    }
    Applied = L.appendPlain(PXOp_Xor, {A, B});
    break;
  }
  case Instruction::Shl: {
    unsigned Width = Scalar->getPrimitiveSizeInBits();
    Applied = L.appendPlain(PXOp_ShiftLeft, {A, B});
    // A full word drops the excess bits by itself, and the mask below could not be formed for it,
    // since shifting 1u by 32 is undefined in C++. For an i8, 0xC0 shifted left by 1 is 0x180, and
    // the mask (1 << 8) - 1 = 0xFF leaves 0x80.
    if (Width >= 32)
      break;
    // The shift may carry bits past the width; the mask drops them.
    const PXOperand *Shifted = factory.newTempOperand(PXDT_UInt32, D->componentCount);
    Applied->destination = Shifted;
    L.appendPlain(PXOp_And, {Shifted, factory.getRegisterOperand((1u << Width) - 1, PXDT_UInt32)})
        ->destination = D;
    return;
  }
  default:
    return writer.reportUnsupported(Twine("the instruction ") + I.getOpcodeName(), I);
  }
  Applied->destination = D;
  // Without the contract flag a multiply and an add must not be fused into one rounding, so the
  // instruction is marked precise. The isa test comes first because integer instructions have no
  // fast-math flags to ask for.
  if (isa<FPMathOperator>(I) && !I.getFastMathFlags().allowContract())
    Applied->precise = 1;
}

bool PXArithmeticTranslator::emit64BitPairOp(uint32_t Opcode, const PXOperand *D,
                                             const PXOperand *A, const PXOperand *B) {
  // The width comes from the LLVM value behind D, so a temporary without a value is refused as
  // well.
  if (!D->value || D->value->getType()->getScalarSizeInBits() != 64)
    return false;
  // K counts 64-bit elements, not components: a vector of two i64 has four components and gets two
  // instructions, on components 0 and 1 and then 2 and 3. In each pair the low word comes first.
  for (uint32_t K = 0; 2 * K < D->componentCount; ++K) {
    PXInst *I = insts.appendPlain(
        Opcode, {factory.componentOrSelf(A, 2 * K), factory.componentOrSelf(A, 2 * K + 1),
                 factory.componentOrSelf(B, 2 * K), factory.componentOrSelf(B, 2 * K + 1)});
    I->destination = factory.componentOrSelf(D, 2 * K);
    I->secondDestination = factory.componentOrSelf(D, 2 * K + 1);
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Integer compares
//===----------------------------------------------------------------------===//

void PXArithmeticTranslator::translateICmp(ICmpInst &I) {
  ICmpForm Form;
  if (!getICmpForm(I.getPredicate(), Form))
    return writer.reportUnsupported("the icmp predicate " + Twine(unsigned(I.getPredicate())), I);
  Value *X = I.getOperand(Form.swapped ? 1 : 0);
  Value *Y = I.getOperand(Form.swapped ? 0 : 1);
  // X is read with the signedness of the predicate, and Y then takes X's data type, so both sides
  // are compared as the same type. The result is viewed in that type too.
  const PXOperand *XO = writer.getValueOperand(X, Form.isSigned);
  const PXOperand *YO = writer.getOperand(Y, XO->dataType, PXSign_Keep);
  const PXOperand *D = factory.withDataType(writer.getOperand(&I), XO->dataType);
  // The storage size is used rather than the primitive bit width, because LLVM reports a primitive
  // width of 0 for pointers, and those are compared here as well.
  uint64_t Width = writer.getTypeSizeInfo().getAllocSize(X->getType()->getScalarType()) * 8;

  if (Width != 64) {
    insts.appendPlain(Form.opcode32, {XO, YO})->destination = D;
  } else {
    // There is one result component per pair of operand components, so the loop runs over D:
    // result 1 compares components 2 and 3 of both sides.
    for (uint32_t K = 0; K < D->componentCount; ++K)
      insts
          .appendPlain(Form.opcode64,
                       {factory.componentOrSelf(XO, 2 * K), factory.componentOrSelf(XO, 2 * K + 1),
                        factory.componentOrSelf(YO, 2 * K), factory.componentOrSelf(YO, 2 * K + 1)})
          ->destination = factory.componentOrSelf(D, K);
  }

  // The compare leaves an all-ones / zero mask; most users want 1 / 0.
  SmallPtrSet<const Value *, 8> Visited;
  // The mask is turned into 1 / 0 in place, so D holds the final form for all users. One user that
  // cannot take the raw form is enough to require it.
  if (!usesStayIntegral(&I, !writer.isGraphics(), Visited))
    insts
        .appendPlain(PXOp_Select, {D, factory.getRegisterOperand(1, PXDT_UInt32),
                                   factory.getRegisterOperand(0, PXDT_UInt32)})
        ->destination = D;
}

//===----------------------------------------------------------------------===//
// Floating-point compares
//===----------------------------------------------------------------------===//

void PXArithmeticTranslator::translateFCmp(FCmpInst &I) {
  if (I.getOperand(0)->getType()->getScalarType()->isDoubleTy())
    return writer.reportLimitation("the 64-bit floating-point fcmp", I);
  CmpInst::Predicate P = I.getPredicate();
  PXInstList &L = insts;
  // The result does not depend on the operands, so neither is read, and the constant is already in
  // 1 / 0 form.
  if (P == CmpInst::FCMP_FALSE || P == CmpInst::FCMP_TRUE) {
    const PXOperand *R = writer.getOperand(&I);
    L.appendMove(factory.getRegisterOperand(P == CmpInst::FCMP_TRUE ? 1 : 0, R->dataType))
        ->destination = R;
    return;
  }

  const PXOperand *A = writer.getOperand(I.getOperand(0));
  const PXOperand *B = writer.getOperand(I.getOperand(1), A->dataType, PXSign_Keep);
  // The result takes half precision when the precision analysis allows it, otherwise the type of
  // the operands. B is read in A's type so that the two agree.
  const PXOperand *D = factory.withDataType(
      writer.getOperand(&I),
      getPrecisionInfo(&I).mediumPrecision ? uint32_t(PXDT_Float16) : A->dataType);
  const bool NoNaNs = I.hasNoNaNs();
  const PXOperand *Zero = factory.getRegisterOperand(0, PXDT_UInt32);
  const PXOperand *One = factory.getRegisterOperand(1, PXDT_UInt32);
  // Precise marks the compares whose answer on NaN the chosen sequence relies on; where NaNs are
  // excluded it stays off.
  auto Compare = [&](uint32_t Opcode, const PXOperand *X, const PXOperand *Y, const PXOperand *Into,
                     bool Precise) {
    PXInst *C = L.appendPlain(Opcode, {X, Y});
    C->destination = Into;
    C->precise = Precise;
  };
  // Gives 0 for a true D and 1 for a false one. The result is then already in 1 / 0 form, which is
  // why the cases ending in it return and skip the final select.
  auto Negate = [&] { L.appendPlain(PXOp_Select, {D, Zero, One})->destination = D; };
  // Either operand unordered: D = isnan(A) or isnan(B).
  auto EitherNaN = [&] {
    L.appendPlain(PXOp_IsNaN, {A})->destination = D;
    const PXOperand *T = factory.newTempOperand(B->dataType, B->componentCount);
    L.appendPlain(PXOp_IsNaN, {B})->destination = T;
    L.appendPlain(PXOp_Or, {D, T})->destination = D;
  };
  // Less or greater, each compare false on NaN.
  auto LessOrGreater = [&] {
    // The first compare needs a register of its own, since the second writes D and the Or reads
    // both.
    const PXOperand *T = factory.newTempOperand(D->dataType, D->componentCount);
    Compare(PXOp_CompareLT, A, B, T, true);
    Compare(PXOp_CompareLT, B, A, D, true);
    L.appendPlain(PXOp_Or, {T, D})->destination = D;
  };

  switch (P) {
  // Ordered means that neither side is NaN, the exact opposite of the unordered test.
  case CmpInst::FCMP_ORD:
    EitherNaN();
    return Negate();
  case CmpInst::FCMP_UNO:
    EitherNaN();
    break;
  case CmpInst::FCMP_ONE:
    // With NaNs excluded, "ordered and not equal" is plain inequality. Otherwise the inequality
    // would also be true on NaN, so it is built from A < B or B < A, both false there.
    if (NoNaNs)
      Compare(PXOp_CompareNE, A, B, D, false);
    else
      LessOrGreater();
    break;
  case CmpInst::FCMP_UEQ:
    if (NoNaNs) {
      Compare(PXOp_CompareEQ, A, B, D, false);
      break;
    }
    // Equal or unordered is what remains when neither side is less than the other, so the ONE
    // sequence is negated.
    LessOrGreater();
    return Negate();
  // Equality is false and inequality true when a side is NaN, which is just what OEQ and UNE ask
  // for, so one compare is enough for each.
  case CmpInst::FCMP_OEQ:
    Compare(PXOp_CompareEQ, A, B, D, !NoNaNs);
    break;
  case CmpInst::FCMP_UNE:
    Compare(PXOp_CompareNE, A, B, D, !NoNaNs);
    break;
  case CmpInst::FCMP_OGT:
  case CmpInst::FCMP_OGE:
  case CmpInst::FCMP_OLT:
  case CmpInst::FCMP_OLE: {
    static const uint32_t Ordered[] = {PXOp_CompareGT, PXOp_CompareGE, PXOp_CompareLT,
                                       PXOp_CompareLE};
    // Relies on LLVM numbering OGT, OGE, OLT and OLE consecutively, in the order of the table: OLE
    // is 3 past OGT and picks CompareLE.
    Compare(Ordered[P - CmpInst::FCMP_OGT], A, B, D, !NoNaNs);
    break;
  }
  case CmpInst::FCMP_UGT:
  case CmpInst::FCMP_UGE:
  case CmpInst::FCMP_ULT:
  case CmpInst::FCMP_ULE: {
    static const uint32_t Plain[] = {PXOp_CompareGT, PXOp_CompareGE, PXOp_CompareLT,
                                     PXOp_CompareLE};
    // Without NaN freedom: the negation of the opposite ordered compare.
    static const uint32_t Opposite[] = {PXOp_CompareLE, PXOp_CompareLT, PXOp_CompareGE,
                                        PXOp_CompareGT};
    unsigned Row = P - CmpInst::FCMP_UGT;
    if (NoNaNs) {
      Compare(Plain[Row], A, B, D, false);
      break;
    }
    // For ULT the opposite is greater-or-equal: with a NaN it gives 0, negated to 1, the true that
    // an unordered predicate needs. On 1.0 and 2.0 it also gives 0 and then 1.
    Compare(Opposite[Row], A, B, D, true);
    return Negate();
  }
  default:
    return writer.reportUnsupported("the fcmp predicate " + Twine(unsigned(P)), I);
  }

  SmallPtrSet<const Value *, 8> Visited;
  // Only results still in mask form get here; the negated cases have returned.
  if (!usesStayIntegral(&I, writer.getAPIKind() == API_OpenCL, Visited))
    L.appendPlain(PXOp_Select, {D, One, Zero})->destination = D;
}

// Walks the users of V and, where a user hands the mask on, the users of that one too. A value
// without users counts as staying raw.
bool PXArithmeticTranslator::usesStayIntegral(Value *V, bool IsOpenCL,
                                              SmallPtrSetImpl<const Value *> &Visited) {
  for (User *U : V->users()) {
    // In OpenCL a true vector compare is -1 in each element, so a user with a vector result of
    // elements other than 64 bits takes the mask as it is and is not followed further.
    if (IsOpenCL)
      if (auto *VT = dyn_cast<VectorType>(U->getType());
          VT && VT->getScalarType()->getPrimitiveSizeInBits() != 64)
        continue;
    auto *I = dyn_cast<Instruction>(U);
    if (!I)
      return false;
    // A select may test the mask as its condition, but when V is one of the values chosen, its
    // bits go on to users that are not examined here.
    if (auto *Sel = dyn_cast<SelectInst>(I)) {
      if (Sel->getTrueValue() == V || Sel->getFalseValue() == V)
        return false;
      continue;
    }
    if (auto *Phi = dyn_cast<PHINode>(I)) {
      if (!Visited.insert(Phi).second)
        return true;
      // A phi passes the mask on unchanged, so the answer depends on the phi's own users.
      if (!usesStayIntegral(Phi, IsOpenCL, Visited))
        return false;
      continue;
    }
    if (isa<BinaryOperator>(I)) {
      // A mask of all ones combined with a true held as 1 gives 0xFFFFFFFE, which is still
      // non-zero and so still true; this needs the 1 / 0 form.
      if (I->getOpcode() == Instruction::Xor && isOneBitInteger(I->getType()))
        return false;
      if (!usesStayIntegral(I, IsOpenCL, Visited))
        return false;
      continue;
    }
    switch (I->getOpcode()) {
    // Sign-extending a true i1 gives all ones, which the mask already is, and a branch only tests
    // it. A zero extension would need 1 and so falls to the default.
    case Instruction::SExt:
    case Instruction::Br:
      continue;
    default:
      return false;
    }
  }
  return true;
}

} // namespace pxc
