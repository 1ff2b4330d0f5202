//===- BuiltinCallNames.cpp - Names of the functions built-ins call -------===//

#include "glsl/codegen/BuiltinCallNames.h"

#include <iterator>

using namespace llvm;

namespace pxc {

namespace {

bool isDimensionDigit(char C) { return C >= '1' && C <= '3'; }

// Tested as prefixes in this order: a longer name before the shorter one
// it starts with.
struct OperandName {
  const char *prefix;
  uint32_t flag;
};
// With "comp" ahead of "compare", a depth reference would be taken for a gather component. Of the
// two gradients only dPdx has a row; dPdy yields 0.
const OperandName OperandNames[] = {
    {"sampler", texop::Sampler},
    {"image", texop::Image},
    {"P", texop::Coordinate},
    {"coord", texop::Coordinate},
    {"dPdx", texop::Gradients},
    {"offsets", texop::Offsets},
    {"offset", texop::Offset},
    {"lodClamp", texop::LodClamp},
    {"lod", texop::Lod},
    {"bias", texop::Bias},
    {"refZ", texop::DepthReference},
    {"compare", texop::DepthReference},
    {"comp", texop::GatherComponent},
    {"data", texop::Data},
    {"sampleIdx", texop::SampleIndex},
    {"texel", texop::SparseTexel},
};

// Indexed by the number minus FirstSubgroup, so the order is fixed: 18 names for 179 to 196.
const char *const SubgroupNames[] = {
    "elect",
    "all",
    "any",
    "all_equal",
    "broadcast",
    "broadcast_first",
    "ballot",
    "inverse_ballot",
    "ballot_bitextract",
    "ballot_bit_count",
    "ballot_inclusive_scan",
    "ballot_exclusive_scan",
    "ballot_find_lsb",
    "ballot_find_msb",
    "shuffle",
    "shuffle_xor",
    "shuffle_up",
    "shuffle_down",
};
constexpr uint32_t FirstSubgroup = 179;
// Four families of seven operations fill 197 to 224, right up to FirstQuad.
constexpr uint32_t FirstArithmetic = 197; // the reductions and scans
constexpr uint32_t FirstQuad = 225;
const char *const ArithmeticFamilies[] = {"reduce_", "scan_inclusive_", "scan_exclusive_",
                                          "clustered_reduce_"};
const char *const ArithmeticOperations[] = {"add", "mul", "min", "max", "and", "or", "xor"};
const char *const QuadNames[] = {"quad_broadcast", "quadswap_horizontal", "quadswap_vertical",
                                 "quadswap_diagonal"};

} // namespace

std::string normaliseTextureName(StringRef Name) {
  size_t Prefix = Name.startswith("texture") ? 7 : Name.startswith("shadow") ? 6 : 0;
  if (!Prefix)
    return Name.str();
  std::string Result = Name.str();
  // Both the digit and the letter after it go. "texture2DRectGradARB" becomes "textureRectGradARB"
  // here, then "textureGradARB" and finally "textureGrad".
  if (Result.size() > Prefix && isDimensionDigit(Result[Prefix]))
    Result.erase(Prefix, 2);
  // The projective and gradient rectangle lookups (texture2DRectProj,
  // texture2DRectGradARB and the like) are those lookups on a rectangle
  // sampler.
  if (StringRef(Result).substr(Prefix).startswith("RectGrad") ||
      StringRef(Result).substr(Prefix).startswith("RectProj"))
    Result.erase(Prefix, 4);
  // Text is taken after the erasures because it keeps the length it was made with.
  StringRef Text(Result);
  if (Text.endswith("ARB") || Text.endswith("EXT"))
    Result.resize(Result.size() - 3);
  // This comes last, since Prefix still counts the six letters of "shadow" in the steps above.
  if (Prefix == 6)
    Result = "texture" + Result.substr(6);
  return Result;
}

std::string normaliseTextureSizeName(StringRef Name) {
  std::string Result = Name.str();
  // "textureSize" has 11 letters, so position 11 is where a dimension would start. The beginning
  // of the name is not checked, so the caller must pass a name of this kind.
  if (Result.size() > 11 && isDimensionDigit(Result[11]))
    Result.erase(11, 2);
  return Result;
}

uint32_t textureOperandFlag(StringRef ParameterName) {
  // The first matching row wins, and the comparison is case-sensitive.
  for (const OperandName &Row : OperandNames)
    if (ParameterName.startswith(Row.prefix))
      return Row.flag;
  return 0;
}

std::string subgroupBaseName(uint32_t Number, bool LogicalOperand) {
  std::string Name = "VEM::subgroup_";
  if (Number >= FirstSubgroup && Number < FirstArithmetic)
    return Name + SubgroupNames[Number - FirstSubgroup];
  if (Number >= FirstArithmetic && Number < FirstQuad) {
    uint32_t Index = Number - FirstArithmetic;
    // The remainder selects the operation and the quotient the family. Number 212 gives index 15,
    // so operation 1 and family 2: "scan_exclusive_mul". Number 201 gives index 4, which is
    // "reduce_and", or "reduce_logical_and" for booleans.
    uint32_t Operation = Index % std::size(ArithmeticOperations);
    Name += ArithmeticFamilies[Index / std::size(ArithmeticOperations)];
    // and, or and xor of booleans are the logical operations.
    if (LogicalOperand && Operation >= 4)
      Name += "logical_";
    return Name + ArithmeticOperations[Operation];
  }
  if (Number >= FirstQuad && Number < FirstQuad + std::size(QuadNames))
    return Name + QuadNames[Number - FirstQuad];
  return std::string();
}

} // namespace pxc
