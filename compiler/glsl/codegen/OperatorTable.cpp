//===- OperatorTable.cpp - LLVM codes of the GLSL operators ---------------===//

#include "glsl/codegen/OperatorTable.h"

#include "glsl/frontend/parse/ParseTree.h"

#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instruction.h"

using namespace llvm;

namespace pxc {

namespace {

// Translates a parse node kind into its LLVM codes by scanning a constant table from top to
// bottom. An operator and its compound assignment share one row, so both forms of an addition get
// the same codes. A kind without a row yields a default OperatorInfo, told apart by its null name,
// since the row of PNK_Equal has an empty but non-null one.
struct OperatorRow {
  uint32_t kinds[2]; // the operator and its compound assignment (or 0)
  OperatorInfo info;
};

using I = Instruction;
using P = CmpInst;

// Comparisons use ordered float predicates except for inequality, which is unordered: with a NaN
// operand, equality gives false and inequality gives true. Shift and bitwise rows repeat an
// integer opcode in the float column.
const OperatorRow OperatorRows[] = {
    {{PNK_Multiply, PNK_MultiplyAssign}, {"fmul", I::Mul, I::Mul, I::FMul}},
    {{PNK_Divide, PNK_DivideAssign}, {"fdiv", I::UDiv, I::SDiv, I::FDiv}},
    {{PNK_Modulo, PNK_ModuloAssign}, {"fmod", I::URem, I::SRem, I::FRem}},
    {{PNK_Add, PNK_AddAssign}, {"fadd", I::Add, I::Add, I::FAdd}},
    {{PNK_Subtract, PNK_SubtractAssign}, {"fsub", I::Sub, I::Sub, I::FSub}},
    {{PNK_ShiftLeft, PNK_ShiftLeftAssign}, {"undef", I::Shl, I::Shl, I::Shl}},
    {{PNK_ShiftRight, PNK_ShiftRightAssign}, {"undef", I::LShr, I::AShr, I::LShr}},
    {{PNK_BitwiseAnd, PNK_AndAssign}, {"undef", I::And, I::And, I::And}},
    {{PNK_BitwiseOr, PNK_OrAssign}, {"undef", I::Or, I::Or, I::Or}},
    {{PNK_BitwiseXor, PNK_XorAssign}, {"undef", I::Xor, I::Xor, I::Xor}},
    {{PNK_Less, 0}, {"lt", P::ICMP_ULT, P::ICMP_SLT, P::FCMP_OLT}},
    {{PNK_Greater, 0}, {"gt", P::ICMP_UGT, P::ICMP_SGT, P::FCMP_OGT}},
    {{PNK_LessEqual, 0}, {"lte", P::ICMP_ULE, P::ICMP_SLE, P::FCMP_OLE}},
    {{PNK_GreaterEqual, 0}, {"gte", P::ICMP_UGE, P::ICMP_SGE, P::FCMP_OGE}},
    {{PNK_Equal, 0}, {"", P::ICMP_EQ, P::ICMP_EQ, P::FCMP_OEQ}},
    {{PNK_NotEqual, 0}, {"neq", P::ICMP_NE, P::ICMP_NE, P::FCMP_UNE}},
};

} // namespace

OperatorInfo getOperatorInfo(uint32_t Kind) {
  // The test of Kind matters because comparison rows hold 0 as their second kind; without it, kind
  // 0 would match the PNK_Less row.
  for (const OperatorRow &Row : OperatorRows)
    if (Kind && (Row.kinds[0] == Kind || Row.kinds[1] == Kind))
      return Row.info;
  return {};
}

} // namespace pxc
