//===- GeneralBuiltins.h - Handlers of the general built-in bodies --------===//
//
// The handlers of the integer, dot-product, geometric, common, work-item,
// barrier and event, sub-group, atomic, vector memory, asynchronous copy,
// fence and address-space built-ins, the matrix bodies that the matrix
// handlers run, and the last step of the shared power core.
//
// Every handler builds its body's generator on the stack and runs it. A body
// first looks at the function's signature: one it cannot write (too few
// arguments, an integer where it needs a pointer, ...) leaves the function
// declared, and the lowering pass reports that with the built-in's name.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinGenerator.h"

#include <utility>

namespace pxc {

// The runtime query behind get_local_size: the group's own size where
// groups may be non-uniform, else the enqueued one.
inline const char *localSizeQuery(bool NonUniformWorkGroups) {
  return NonUniformWorkGroups ? "::VEM:GetActualLocalSize" : "::VEM:GetEnqueuedLocalSize";
}

// Sums, differences and products of work-group sizes and local ids, marked
// nuw and nsw. Every dimension of a work-group is at most 1024 (the bound
// the local-id and enqueued-size queries carry), so the product of the three
// sizes and every linear id or count below it fit in 31 bits. Marking them
// spares InstCombine trying to prove it at each step, which it cannot do for
// the group's own size. Unsigned results.
BuiltinValue addWithinGroup(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue subWithinGroup(const BuiltinValue &L, const BuiltinOperand &R);
BuiltinValue mulWithinGroup(const BuiltinValue &L, const BuiltinOperand &R);

// The base of the bodies here: a generator that may refuse its function.
class GeneralBody : public BuiltinGenerator {
public:
  using BuiltinGenerator::BuiltinGenerator;
  // Whether the signature is one the body can write.
  virtual bool accepts() { return true; }

  unsigned numArgs() const { return static_cast<unsigned>(args().size()); }
  llvm::Type *argType(unsigned I) const {
    return I < args().size() ? args()[I].getType() : nullptr;
  }
  bool argIsInteger(unsigned I) const { return I < args().size() && args()[I].isInteger(); }
  bool argIsFloat(unsigned I) const { return I < args().size() && args()[I].isFloat(); }
  bool argIsPointer(unsigned I) const {
    return I < args().size() && args()[I].getType()->isPointerTy();
  }
  // Adds alwaysinline to the function being defined.
  void makeInline() { function().addFnAttr(llvm::Attribute::AlwaysInline); }
  // The function's identifier, without a leading "l:".
  llvm::StringRef identifier() { return signature().getIdentifier(); }

  // The per-class option byte: the handlers of scalarising classes copy the
  // context's generatorOption into it; no body here reads it.
  uint8_t Option = 0;
};

// Builds Body on the stack and runs it: through emit when Scalarising (the
// body is written for the scalar variant), else generate; then finish. A
// function the body refuses is left declared.
template <class Body, class... Extra>
void runGeneralBody(const BuiltinContext &C, bool Scalarising, Extra &&...E) {
  bool Refused;
  {
    Body G(C, std::forward<Extra>(E)...);
    if (Scalarising)
      G.Option = C.generatorOption;
    Refused = G.failed() || !G.accepts();
    if (!Refused) {
      if (Scalarising)
        G.emit();
      else
        G.generate();
      G.finish();
    }
  }
  if (Refused)
    C.function.deleteBody();
}

// The smallest positive normal number of T's scalar format as a constant of
// that format, marked signed; 0, marked unsigned, for an integer type.
BuiltinValue getSmallestNormal(BuiltinGenerator &G, llvm::Type *T);

// The element-wise add or subtract (Subtract 1) of a matrix and a matrix or
// scalar; the all-equal (AllEqual 1) or any-different comparison of two
// matrices; the copy of a matrix, read through a pointer, into another
// layout. Each adds alwaysinline and returns from the function.
void emitMatrixAddSub(BuiltinGenerator &G, uint8_t Subtract);
void emitMatrixCompare(BuiltinGenerator &G, uint8_t AllEqual);
void emitMatrixRelayout(BuiltinGenerator &G);

// The last step of the shared power core: A = 2^A * 2^B, or 2^A alone when
// 2^B is infinite, NaN or zero. Emitted at the insertion point.
struct powExp2Step {
  BuiltinVariable &A;
  BuiltinGenerator &G;
  BuiltinVariable &B;
  void run();
};

#define GENERAL_BUILTIN_HANDLER(NAME) void NAME(const BuiltinContext &Context);
#include "builtins/general/GeneralBuiltinHandlers.def"

} // namespace pxc
