//===- BurstVectorAccess.cpp - Burst variants of vloadn and vstoren -------===//
#include "passes/feature/BurstVectorAccess.h"

#include "builtins/core/BuiltinDeclaration.h"
#include "builtins/core/BuiltinSignature.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Regex.h"

using namespace llvm;

namespace pxc {

// Switches vector loads and stores to their burst variants by changing only the callee. The first
// function lets through calls whose offset is a constant zero, and the second derives the
// variant's name and declaration from the current callee and retargets the call. A call that fails
// a check is left untouched.
bool rewriteVectorAccessAtZeroOffset(CallInst *Call, bool IsLoad) {
  unsigned OffsetArg = IsLoad ? 0 : 1;
  if (Call->arg_size() <= OffsetArg)
    return false;
  auto *Offset = dyn_cast<ConstantInt>(Call->getArgOperand(OffsetArg));
  if (!Offset || !Offset->isZero())
    return false;
  return redirectToBurstVariant(Call);
}

bool redirectToBurstVariant(CallInst *Call) {
  Function *Callee = Call->getCalledFunction();
  if (!Callee)
    return false;
  Module &M = *Call->getModule();
  BuiltinSignature Signature(&M, Callee->getName());
  // vload4 -> vload_burst4, vload_half4 -> vload_burst_half4, vstore8 ->
  // vstore_burst8.
  std::string Name = Regex("vload").sub("vload_burst", Signature.getIdentifier());
  // A substitution without a match returns its input unchanged, so a load name passes through this
  // one as it is.
  Name = Regex("vstore").sub("vstore_burst", Name);

  // The declared parameter types, so the call's arguments fit; the
  // signature gives their signedness.
  FunctionType *CalleeType = Callee->getFunctionType();
  SmallVector<BuiltinParam, 4> Params;
  for (unsigned I = 0; I < CalleeType->getNumParams(); ++I)
    Params.push_back({CalleeType->getParamType(I), Signature.isParamSigned(I)});
  FunctionType *Wanted = FunctionType::get(Call->getType(), CalleeType->params(), false);
  std::string Mangled = mangleBuiltinName(Name, Params);
  // Checked before anything is declared, so a refusal leaves both module and call unchanged.
  if (Function *Existing = M.getFunction(Mangled))
    if (Existing->getFunctionType() != Wanted)
      return false;

  Function *Burst = getOrInsertBuiltin(M, Name, Params, Call->getType(), Callee->getAttributes());
  // The variant has the same parameter types, so the existing operands, the zero offset included,
  // remain valid.
  Call->setCalledFunction(Burst);
  return true;
}

} // namespace pxc
