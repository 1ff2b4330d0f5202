//===- BuiltinCallArguments.cpp - Arguments of built-in calls -------------===//

#include "glsl/codegen/BuiltinCallArguments.h"
#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/TypeClasses.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

uint32_t parameterQualifier(const FunctionRecord &Callee, uint32_t Index) {
  return Index < Callee.parameterCount && Callee.parameterTypes
             ? Callee.parameterTypes[Index].parameterQualifier
             : 0;
}

bool evaluateCallArguments(AST_Translator &T, const FunctionRecord &Callee, ParseTreeNode *Node,
                           uint32_t First, BuiltinCallArguments &Out) {
  for (uint32_t I = First; I < Node->childCount; ++I) {
    ParseTreeNode *Argument = Node->children[I];
    Value *V = Argument ? T.translateRValue(Argument, false) : nullptr;
    if (!V || T.hasError) {
      if (!T.hasError)
        T.failWithInternalError();
      return false;
    }
    uint32_t Qualifier = parameterQualifier(Callee, I);
    if (Qualifier == GPQ_Out || Qualifier == GPQ_InOut) {
      AllocaInst *Copy = T.createEntryAlloca(V->getType(), true, "", nullptr);
      if (!Copy) {
        T.failWithInternalError();
        return false;
      }
      T.storeValue(V, Copy, false);
      Out.copies[I] = Copy;
      V = Copy;
    }
    Out.values.push_back(V);
  }
  return true;
}

uint32_t builtinCallPrecision(const AST_Translator &T, const QualifiedType &CallType) {
  if (CallType.precision != GP_None)
    return CallType.precision;
  if (isBoolType(CallType.typeSpecifier))
    return GP_High;
  return T.mediumPrecision ? GP_Medium : GP_High;
}

void AST_Translator::writeBackOutArguments(ParseTreeNode *Node,
                                           const std::map<uint32_t, AllocaInst *> &Copies) {
  for (const auto &[Index, Copy] : Copies) {
    ParseTreeNode *Target = Index < Node->childCount ? Node->children[Index] : nullptr;
    QualifiedType *TargetType = Target ? getSymbolType(Target->symbolId) : nullptr;
    if (!TargetType)
      return;
    Value *V = loadWithPrecisionState(Copy->getAllocatedType(), Copy, false);
    Value *Address = translateLValue(Target);
    if (!Address || hasError) {
      if (!hasError)
        failWithInternalError();
      return;
    }
    storeToLValue(Target, Address, V, TargetType->structId);
  }
}

} // namespace pxc
