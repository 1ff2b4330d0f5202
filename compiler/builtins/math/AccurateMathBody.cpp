//===- AccurateMathBody.cpp - Frame of the accurate float math bodies -----===//

#include "builtins/math/AccurateMathBody.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"

using namespace llvm;

namespace pxc {

// Small building blocks with which the float math bodies reach shared cores, constant tables and
// polynomials. They emit instructions through the body's own builder, and the fast-math word is
// the one state changed here, put back before returning.
std::string AccurateMathBody::ownName() {
  return (relaxedPrecision() ? "l:" : "") + identifier().str();
}

BuiltinValue AccurateMathBody::element(const BuiltinValue &V, unsigned I) {
  return BuiltinValue(this, true, builder().CreateExtractElement(V.getValue(), I));
}

BuiltinValue AccurateMathBody::callLogLong(StringRef Base, const BuiltinOperand &Hi,
                                           const BuiltinOperand &Lo) {
  Type *Float = builder().getFloatTy();
  // The pair comes back as one two-lane vector, hi in lane 0 and lo in lane 1, which element can
  // take apart.
  Function *Core =
      getOrInsertBuiltin(module(), ("::VEM::LogLong_" + Base).str(), {{Float, true}, {Float, true}},
                         FixedVectorType::get(Float, 2), {});
  return call(Core, {Hi, Lo});
}

BuiltinValue AccurateMathBody::tableEntry(GlobalVariable *Table, const BuiltinOperand &Index) {
  Type *Int32 = builder().getInt32Ty();
  Value *Indices[] = {builder().getInt32(0), Index.get(Int32, true)};
  // The leading 0 steps through the pointer to the array itself. An in-bounds address requires
  // callers to keep Index within the table.
  Value *Address = builder().CreateInBoundsGEP(Table->getValueType(), Table, Indices);
  return BuiltinValue(this, true, builder().CreateLoad(builder().getFloatTy(), Address));
}

BuiltinValue AccurateMathBody::polynomial(const BuiltinValue &X, ArrayRef<uint32_t> Coefficients) {
  // At least one coefficient is required. Coefficients 2, 3, 4 at X = 5 give (2 * 5 + 3) * 5 + 4 =
  // 69.
  SmallVector<BuiltinOperand, 12> Rest(Coefficients.begin() + 1, Coefficients.end());
  return evalPolynomial(X, Coefficients.front(), Rest);
}

BuiltinBool AccurateMathBody::isNanRegardless(const BuiltinValue &X) {
  const uint32_t Saved = fastMathWord();
  setFastMathWord(Saved & ~2u);
  BuiltinBool IsNaN(this, builder().CreateFCmpUNO(X.getValue(), X.getValue()));
  // Restored so that instructions built afterwards keep the caller's flags.
  setFastMathWord(Saved);
  return IsNaN;
}

} // namespace pxc
