//===- UniformFootprint.cpp - What a uniform outside blocks takes ---------===//
#include "glsl/frontend/sema/UniformFootprint.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/BlockMemberOffsets.h"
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

uint64_t roundUp(uint64_t Value, uint64_t Alignment) {
  return std::min((Value + Alignment - 1) / Alignment * Alignment, kCountCap);
}

// Bytes as a std140 block lays the value; opaque elements take no bytes
// and count apart.
struct Footprint {
  uint64_t bytes = 0;
  uint64_t opaque = 0;
};

// One element of Type, its array dimensions aside.
Footprint elementFootprint(ParseContext *Context, const QualifiedType &Type) {
  Footprint F;
  QualifiedType Element = Type;
  Element.arrayDimensionCount = 0;
  StandardLayoutSize Layout{};
  if (StandardLayoutOf(Context->programTable, Element, false, false, Layout, &F.opaque))
    F.bytes = Layout.size;
  else if (Type.typeSpecifier != GTS_Struct)
    // A type no block may hold: its own size in registers.
    F.bytes = roundUp(TypeInfo(Type.typeSpecifier).sizeInBytes, kRegisterBytes);
  else
    F.opaque = 0;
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
  // Each element starts a register, as an array's elements do.
  Footprint One = elementFootprint(Context, Type);
  uint64_t Bytes = cappedProduct(roundUp(One.bytes, kRegisterBytes), Elements);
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
