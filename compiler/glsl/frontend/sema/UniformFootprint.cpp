//===- UniformFootprint.cpp - What a uniform outside blocks takes ---------===//
#include "glsl/frontend/sema/UniformFootprint.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>

namespace pxc {

namespace {

// Counts saturate here: far past both bounds, and no product overflows.
constexpr uint64_t kCountCap = uint64_t(1) << 48;
constexpr uint64_t kRegisterBytes = 16;
constexpr uint64_t kMaxOpaqueElements = 0xFFFF;

uint64_t cappedProduct(uint64_t A, uint64_t B) {
  if (A && B > kCountCap / A)
    return kCountCap;
  return std::min(A * B, kCountCap);
}

struct Footprint {
  uint64_t bytes = 0;
  uint64_t opaque = 0;
};

// One element of Type: a register per element of every non-opaque member.
Footprint elementFootprint(ParseContext *Context, const QualifiedType &Type, uint32_t Depth) {
  Footprint F;
  const uint32_t T = Type.typeSpecifier;
  if (IsSamplerType(T) || IsImageType(T) || T == GTS_AtomicUint) {
    F.opaque = 1;
    return F;
  }
  if (T != GTS_Struct) {
    uint64_t Size = TypeInfo(T).sizeInBytes;
    F.bytes = (Size + kRegisterBytes - 1) / kRegisterBytes * kRegisterBytes;
    return F;
  }
  auto *Definition =
      static_cast<const StructDefinition *>(SymTabGetData(Context->programTable, Type.structId));
  if (!Definition || Definition->kind != SK_StructDefinition || Depth > kMaxStructNesting)
    return F;
  for (uint32_t M = 0; M < Definition->memberCount; ++M) {
    const QualifiedType &Member = Definition->members[M].type.type;
    Footprint One = elementFootprint(Context, Member, Depth + 1);
    uint64_t Count = UniformElementCount(Member, -1);
    F.bytes = std::min(F.bytes + cappedProduct(One.bytes, Count), kCountCap);
    F.opaque = std::min(F.opaque + cappedProduct(One.opaque, Count), kCountCap);
  }
  return F;
}

} // namespace

uint64_t UniformElementCount(const QualifiedType &Type, int64_t Outermost) {
  uint64_t Elements = 1;
  for (uint32_t D = 0; D < Type.arrayDimensionCount && Type.arraySizes; ++D) {
    int64_t Size = D == 0 && Outermost >= 0 ? Outermost : Type.arraySizes[D];
    if (Size > 0)
      Elements = cappedProduct(Elements, uint64_t(Size));
  }
  return Elements;
}

bool CheckDefaultUniformFits(ParseContext *Context, const ScannerToken *Token,
                             const ParseTreeNode *Node, const char *Name, const QualifiedType &Type,
                             uint64_t Elements) {
  Footprint One = elementFootprint(Context, Type, 0);
  uint64_t Bytes = cappedProduct(One.bytes, Elements);
  uint64_t Opaque = cappedProduct(One.opaque, Elements);
  auto Report = [&](DiagId Id, uint64_t Size) {
    auto Value = static_cast<unsigned long long>(Size);
    if (Token || !Node)
      InfoLogAddDiagAt(Context->log, Token, Id, Name ? Name : "", Value);
    else
      InfoLogAddErrorAtNode(Context->log, Node, Id, Name ? Name : "", Value);
    return false;
  };
  if (Bytes > 0xffffffffu)
    return Report(DiagId::UniformTooLarge, Bytes);
  if (Opaque > kMaxOpaqueElements)
    return Report(DiagId::UniformTooManyOpaque, Opaque);
  return true;
}

} // namespace pxc
