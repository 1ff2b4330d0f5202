/*
 * Helpers that the translation to LLVM IR calls for float types, struct names, the loop bit and
 * unhandled opcodes. They keep no state: results go back through return values, the caller's
 * feature word or the context's error channel.
 */
#include "spirv/translate/SpvTranslationSupport.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Type.h"

using namespace llvm;

namespace pxc {

Type *getLlvmFloatType(LLVMContext &Ctx, uint32_t Width) {
  switch (Width) {
  case 16:
    return Type::getHalfTy(Ctx);
  case 32:
    return Type::getFloatTy(Ctx);
  case 64:
    return Type::getDoubleTy(Ctx);
  default:
    return nullptr;
  }
}

bool hasStructNamePrefix(Type *T, StringRef Prefix) {
  auto *Struct = dyn_cast_or_null<StructType>(T);
  if (!Struct)
    return false;
  // A literal struct has no name to compare, so a one-element wrapper is replaced by its element;
  // one level is unwrapped, no more.
  if (Struct->isLiteral()) {
    if (Struct->getNumElements() != 1)
      return false;
    Struct = dyn_cast<StructType>(Struct->getElementType(0));
    if (!Struct || Struct->isLiteral())
      return false;
  }
  return Struct->getName().startswith(Prefix);
}

void translateLoopMerge(uint32_t &Features) { Features |= SpvFeatureHasLoop; }

bool rejectUntranslatedOpcode(LLVMContext &Ctx, uint32_t Opcode) {
  reportCompileError(Ctx, "SPIR-V opcode " + Twine(Opcode) + " cannot be translated");
  return false;
}

} // namespace pxc
