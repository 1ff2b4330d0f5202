//===- VariablePrecision.cpp - The precision a variable is declared with --===//
#include "glsl/codegen/VariablePrecision.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/ADT/APInt.h"
#include "llvm/IR/MDBuilder.h"

#include <algorithm>

using namespace llvm;

namespace pxc {
namespace {

// LLVM's fast-math bits.
constexpr uint32_t Reassoc = 0x01;
constexpr uint32_t NoNaNs = 0x02;
constexpr uint32_t NoInfs = 0x04;
constexpr uint32_t Contract = 0x20;
// Every bit is set, including flags without a constant here, so the code below starts with
// everything allowed and takes bits away.
constexpr uint32_t AllFlags = ~0u;

// Used as an exclusive bound, so the largest value a range admits is 2147483646.
constexpr uint32_t MaxSigned = 2147483647u;

// Built-ins that have no name in BuiltInNumbers.def.
enum : uint32_t {
  QZMPosAdjust = 87,
  QZMSizeConsts = 137,
  QZMSizePData = 138,
  QZMSizePDataTotal = 139,
  QZMVtxIn0 = 147,
  QZMLastPatchIdx = 148,
  QZMLastMultiPatch = 149,
  QZMYMax = 163,
  QZMTessInCPSize = 176,
  QZMPrimitiveID = 181,
};

struct Range {
  uint32_t low;
  uint32_t high; // exclusive
};

// A range of 1 to Count + 1 (or 0 to Count + 1); kept non-empty and below
// the signed maximum whatever the limits hold.
Range countRange(uint32_t Low, uint32_t Count) {
  // The sum is made in 64 bits so that a count of 4294967295 does not wrap to 0. Low 1 with count
  // 32 gives 1 to 33; count 0 is raised to 1 to 2.
  uint64_t High = std::clamp<uint64_t>(uint64_t(Count) + 1, Low + 1, MaxSigned);
  return {Low, static_cast<uint32_t>(High)};
}

// The range of a built-in's values, or a range whose high bound is 0 when
// the built-in has none.
Range builtinRange(uint32_t BuiltinId, const VariablePrecisionInputs &Inputs) {
  switch (BuiltinId) {
  case bivar::VertexID:
  case bivar::InstanceID:
  case bivar::PrimitiveID:
  case bivar::PrimitiveIDIn:
  case bivar::GeometryInvocationID:
  case bivar::LocalInvocationIndex:
  case QZMSizeConsts:
  case QZMSizePData:
  case QZMSizePDataTotal:
  case QZMVtxIn0:
  case QZMLastPatchIdx:
  case QZMLastMultiPatch:
  case bivar::SampleID:
  case QZMPrimitiveID:
    return {0, MaxSigned};
  case bivar::TessControlPatchVerticesIn:
  case bivar::TessEvalPatchVerticesIn:
    return countRange(1, Inputs.maxPatchVertices);
  case bivar::TessControlInvocationID:
    return countRange(0, Inputs.tessControlOutputVertices);
  case QZMTessInCPSize:
    return {1, MaxSigned};
  default:
    return {0, 0};
  }
}

bool takesMediumPrecision(uint32_t TypeSpecifier) {
  return (TypeSpecifier >= ty::Float && TypeSpecifier <= ty::Vec4) ||
         IsSamplerType(TypeSpecifier) || IsImageType(TypeSpecifier);
}

} // namespace

// The steps run from general to specific, and later ones override earlier ones. Fields of State
// that do not apply to the variable are left as the caller set them.
void computePrecisionState(LLVMContext &Ctx, const FullySpecifiedType &Record,
                           const VariablePrecisionInputs &Inputs, PrecisionState &State) {
  // Scanned symbols lose reassociation and contraction as well as the no-infinities bit; others
  // lose only the last, which the noInfs input can restore.
  uint32_t Word = Inputs.scannedSymbols.count(Record.symbolId)
                      ? AllFlags & ~(Reassoc | NoInfs | Contract)
                      : AllFlags & ~NoInfs;
  if (Inputs.noInfs)
    Word |= NoInfs;
  Word = Inputs.noNaNs ? Word | NoNaNs : Word & ~NoNaNs;

  // These built-ins get both bits even when the inputs turned them off.
  switch (Record.builtinId) {
  case bivar::FragCoord:
  case bivar::PointCoord:
  case QZMPosAdjust:
  case bivar::TessCoord:
  case QZMYMax:
    Word |= NoNaNs | NoInfs;
    break;
  default:
    break;
  }
  Range Bounds = builtinRange(Record.builtinId, Inputs);
  if (Bounds.high != 0)
    State.range = MDBuilder(Ctx).createRange(APInt(32, Bounds.low), APInt(32, Bounds.high));

  // Done last so that nothing above can bring the bits back. If the builder lacks either
  // permission, both are removed.
  if (!Inputs.builderFlags.allowReassoc() || !Inputs.builderFlags.allowContract())
    Word &= ~(Reassoc | Contract);
  State.fastMathFlags = Word;

  // Any precision other than high counts as medium, also one that was not stated.
  if (takesMediumPrecision(Record.type.typeSpecifier))
    State.mediumPrecision = Record.type.precision != GP_High;
}

} // namespace pxc
