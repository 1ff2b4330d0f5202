//===- BufferLengths.cpp - Where each buffer's run-time length is read ----===//
#include "glsl/codegen/BufferLengths.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Analysis/PointerUtils.h"

#include "llvm/IR/GlobalVariable.h"

#include <algorithm>
#include <set>

using namespace llvm;

namespace pxc {

int32_t bufferBlockSlotCount(SymbolTable *Table) {
  uint64_t Count = 0;
  // A block without an instance name is seen through its members, each a
  // variable naming the block.
  std::set<SymbolId> Nameless;
  for (uint32_t I = 0; Table && I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    const auto *Record = static_cast<const FullySpecifiedType *>(E.record);
    // Values of expressions ("@result_") that select a block are no
    // buffers of their own.
    if (!E.id || E.scopeMarker || !Record || Record->kind != SK_Variable || !E.name ||
        E.name[0] == '@')
      continue;
    const QualifiedType &T = Record->type;
    if (T.storageQualifier != GSQ_Buffer)
      continue;
    if (T.blockMember) {
      Nameless.insert(T.blockMember);
      continue;
    }
    if (T.typeSpecifier != GTS_Struct || !(T.blockFlags & 1))
      continue;
    uint64_t Elements = 1;
    for (uint32_t D = 0; D < T.arrayDimensionCount && T.arraySizes; ++D)
      Elements *= uint64_t(std::max<int32_t>(T.arraySizes[D], 1));
    Count = std::min<uint64_t>(Count + Elements, INT32_MAX);
  }
  Count = std::min<uint64_t>(Count + Nameless.size(), INT32_MAX);
  return int32_t(std::max<uint64_t>(Count, 1));
}

Value *blockArrayElement(GLSLIRBuilder &Builder, Value *Pointer, Value *Base) {
  auto *Global = dyn_cast_or_null<GlobalVariable>(Base);
  if (!Global || !Global->getValueType()->isArrayTy())
    return nullptr;
  // The step taken from the array itself picks the block.
  Value *Element = indexPastObject(Pointer, Global);
  return Element ? Builder.CreateZExtOrTrunc(Element, Builder.getInt32Ty()) : nullptr;
}

} // namespace pxc
