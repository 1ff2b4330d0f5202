//===- GeneratedEnqueuers.h - Telling the generated enqueue code apart ----===//
#pragma once

#include "target/Utils/FinishedBodies.h"

#include "llvm/ADT/Optional.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <utility>

namespace pxc {

// A name of the enqueue code: "::VEM:KernelEnqueue" and its copies.
inline bool isEnqueuerName(llvm::StringRef Name) { return Name.startswith("::VEM:KernelEnqueue"); }

// The generated enqueue code (an enqueuer's name with its finished body),
// not a function of the program's that took its name.
inline bool isGeneratedEnqueuer(const llvm::Function &F) {
  return isEnqueuerName(F.getName()) && !F.isDeclaration() && hasFinishedBody(F);
}

// The word of the ndrange record Nd that a GEP of it addresses, as (field,
// element; 0 for a scalar field), when it names one i32 field or one
// element of an array field with constant indices; a GEP past a field's
// end or of a whole array gives None.
inline llvm::Optional<std::pair<unsigned, unsigned>>
ndrangeWordAt(const llvm::GetElementPtrInst &GEP, llvm::StructType *Nd) {
  if (GEP.getSourceElementType() != Nd || GEP.getNumIndices() < 2 || GEP.getNumIndices() > 3 ||
      !GEP.getResultElementType()->isIntegerTy(32))
    return llvm::None;
  uint64_t Indices[3] = {0, 0, 0};
  unsigned Count = 0;
  for (const llvm::Use &Index : GEP.indices()) {
    auto *C = llvm::dyn_cast<llvm::ConstantInt>(Index);
    if (!C || C->getValue().getActiveBits() > 32)
      return llvm::None;
    Indices[Count++] = C->getZExtValue();
  }
  if (Indices[0] != 0 || Indices[1] >= Nd->getNumElements())
    return llvm::None;
  const auto Field = static_cast<unsigned>(Indices[1]);
  if (Count == 2)
    return std::make_pair(Field, 0u);
  auto *AT = llvm::dyn_cast<llvm::ArrayType>(Nd->getElementType(Field));
  if (!AT || Indices[2] >= AT->getNumElements())
    return llvm::None;
  return std::make_pair(Field, static_cast<unsigned>(Indices[2]));
}

} // namespace pxc
