//===- CalleeIndexBuiltin.cpp - Bodies mapping a callee to its position ---===//

#include "builtins/math/CalleeIndexBuiltin.h"

#include "llvm/ADT/STLExtras.h"

using namespace llvm;

namespace pxc {

void CalleeIndexBuiltin::generate() {
  BuiltinValue X = args().empty() ? BuiltinValue() : args()[0];
  for (Value *E : localCallees) {
    if (!X.getValue() || X.getType() != E->getType())
      return reportInternalError("a callee of another type than the first argument");
    beginIf(X == BuiltinValue(this, X.isSigned(), E));
    const uint64_t Index = static_cast<uint64_t>(find(allCallees, E) - allCallees.begin());
    ret(BuiltinOperand::fromUInt64(Index));
    endIf();
  }
  builder().CreateUnreachable();
}

void writeCalleeIndexBody(Function &F, const APIInfo *API, ArrayRef<Value *> AllCallees,
                          ArrayRef<Value *> LocalCallees) {
  BuiltinContext Context{F, API, 0, 0, 0, 0, 0};
  CalleeIndexBuiltin G(Context);
  G.allCallees = AllCallees;
  G.localCallees = LocalCallees;
  // The body is written whole: emit would also declare a per-element
  // variant that nothing calls.
  G.generate();
  G.finish();
}

} // namespace pxc
