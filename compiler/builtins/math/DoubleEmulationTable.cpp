//===- DoubleEmulationTable.cpp - Rows of the double-precision emulation --===//
//
// Rows 0-17 carry intrinsic names ("llvm.zyt.neg" only matches functions
// of that name: the target has no such intrinsic), the others the names the
// pass gives the declarations that replace instructions, then frem and
// llvm.fmuladd (whose body calls the fma's). Order matters: "llvm.round"
// also matches llvm.roundeven.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/DoubleEmulation.h"

namespace pxc {

#define ROW(NAME, HANDLER)                                                                         \
  { NAME, sizeof(NAME) - 1, HANDLER }

static const DoubleEmulationEntry Table[] = {
    ROW("llvm.zyt.recip", emulateDoubleRecip), ROW("llvm.sqrt", emulateDoubleSqrt),
    ROW("llvm.zyt.rsqrt", emulateDoubleRsqrt), ROW("llvm.fma", emulateDoubleFma),
    ROW("llvm.ceil", emulateDoubleCeil),       ROW("llvm.floor", emulateDoubleFloor),
    ROW("llvm.trunc", emulateDoubleTrunc),     ROW("llvm.maxnum", emulateDoubleMaxNum),
    ROW("llvm.minnum", emulateDoubleMinNum),   ROW("llvm.copysign", emulateDoubleCopySign),
    ROW("llvm.zyt.frac", emulateDoubleFrac),   ROW("llvm.zyt.dot", emulateDoubleDot),
    ROW("llvm.zyt.lrp", emulateDoubleLrp),     ROW("llvm.zyt.neg", emulateDoubleNeg),
    ROW("llvm.fabs", emulateDoubleFabs),       ROW("llvm.zyt.unpackd", emulateDoubleUnpack),
    ROW("llvm.zyt.packd", emulateDoublePack),  ROW("llvm.round", emulateDoubleRound),
    ROW("expandDMul", emulateDoubleMul),       ROW("expandDDiv", emulateDoubleDiv),
    ROW("expandDAdd", emulateDoubleAdd),       ROW("expandDSub", emulateDoubleSub),
    ROW("expandDCmp_", emulateDoubleCmp),      ROW("expandFPTrunc", emulateDoubleFPTrunc),
    ROW("expandFPExt", emulateDoubleFPExt),    ROW("expandUIToFP", emulateDoubleUIToFP),
    ROW("expandSIToFP", emulateDoubleSIToFP),  ROW("expandFPToSI", emulateDoubleFPToInt),
    ROW("expandFPToUI", emulateDoubleFPToInt), ROW("expandFNeg", emulateDoubleFNeg),
    ROW("expandDRem", emulateDoubleRem),       ROW("llvm.fmuladd", emulateDoubleFma),
};

#undef ROW

llvm::ArrayRef<DoubleEmulationEntry> doubleEmulationTable() { return Table; }

} // namespace pxc
