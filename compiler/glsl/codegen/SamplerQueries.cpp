//===- SamplerQueries.cpp - The sampler id of a run-time sampler index ----===//

#include "glsl/codegen/SamplerQueries.h"

#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// The record of a global that is a sampler or image variable the program
// uses; null for every other global.
const TranslatedSymbol *samplerRecord(const TranslatedSymbolInfo &Info, const GlobalVariable &G) {
  if (G.use_empty() || G.hasPrivateLinkage())
    return nullptr;
  StringRef Key = decodeLengthPrefixedName(G.getName());
  const TranslatedSymbol *Record = Info.findByName(Key.data(), Key.size());
  if (!Record || (Record->flags & TSF_Internal) || !Record->symbol)
    return nullptr;
  uint32_t Type = Record->symbol->type.typeSpecifier;
  return IsSamplerType(Type) || IsImageType(Type) ? Record : nullptr;
}

} // namespace

bool defineSamplerQueries(Module &M, const TranslatedSymbolInfo &Info, GLSLIRBuilder &Builder,
                          uint32_t &PassRequests) {
  AttributeList Attributes;
  Function *Query =
      M.getFunction(getIntrinsicName(M.getContext(), vem::GetSamplerIDFromIndex, Attributes));
  if (!Query)
    return true;
  if (Query->arg_size() < 1 || !Query->getReturnType()->isIntegerTy(32) ||
      !Query->getArg(0)->getType()->isIntegerTy(32) || !Query->empty())
    return false;
  BasicBlock *Body = BasicBlock::Create(M.getContext(), "body", Query);
  Builder.SetInsertPoint(Body);
  Value *Result = UndefValue::get(Builder.getInt32Ty());
  for (GlobalVariable &G : M.globals()) {
    const TranslatedSymbol *Record = samplerRecord(Info, G);
    if (!Record)
      continue;
    Value *Args[] = {&G, Builder.getInt32(0)};
    // The declaration is named after the global; one of another type (the
    // sampler-pair indices take three arguments) leaves this one its own.
    CallInst *Index = emitIntrinsicCall(Builder, M, vem::GetSamplerIndex, Builder.getInt32Ty(),
                                        Args, 2, G.getName().str(), false);
    if (!Index)
      Index = emitIntrinsicCall(Builder, M, vem::GetSamplerIndex, Builder.getInt32Ty(), Args, 2,
                                G.getName().str(), true);
    if (!Index)
      return false;
    Value *Same = Builder.CreateICmpEQ(Query->getArg(0), Index);
    Result = Builder.CreateSelect(Same, Builder.getInt32(Record->symbolId), Result);
  }
  Builder.CreateRet(Result);
  PassRequests |= SamplerQueryPassRequests;
  return true;
}

} // namespace pxc
