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

static const DoubleEmulationEntry Table[] = {
    {"llvm.zyt.recip", emulateDoubleRecip}, {"llvm.sqrt", emulateDoubleSqrt},
    {"llvm.zyt.rsqrt", emulateDoubleRsqrt}, {"llvm.fma", emulateDoubleFma},
    {"llvm.ceil", emulateDoubleCeil},       {"llvm.floor", emulateDoubleFloor},
    {"llvm.trunc", emulateDoubleTrunc},     {"llvm.maxnum", emulateDoubleMaxNum},
    {"llvm.minnum", emulateDoubleMinNum},   {"llvm.copysign", emulateDoubleCopySign},
    {"llvm.zyt.frac", emulateDoubleFrac},   {"llvm.zyt.dot", emulateDoubleDot},
    {"llvm.zyt.lrp", emulateDoubleLrp},     {"llvm.zyt.neg", emulateDoubleNeg},
    {"llvm.fabs", emulateDoubleFabs},       {"llvm.zyt.unpackd", emulateDoubleUnpack},
    {"llvm.zyt.packd", emulateDoublePack},  {"llvm.round", emulateDoubleRound},
    {"expandDMul", emulateDoubleMul},       {"expandDDiv", emulateDoubleDiv},
    {"expandDAdd", emulateDoubleAdd},       {"expandDSub", emulateDoubleSub},
    {"expandDCmp_", emulateDoubleCmp},      {"expandFPTrunc", emulateDoubleFPTrunc},
    {"expandFPExt", emulateDoubleFPExt},    {"expandUIToFP", emulateDoubleUIToFP},
    {"expandSIToFP", emulateDoubleSIToFP},  {"expandFPToSI", emulateDoubleFPToInt},
    {"expandFPToUI", emulateDoubleFPToInt}, {"expandFNeg", emulateDoubleFNeg},
    {"expandDRem", emulateDoubleRem},       {"llvm.fmuladd", emulateDoubleFma},
};

llvm::ArrayRef<DoubleEmulationEntry> doubleEmulationTable() { return Table; }

} // namespace pxc
