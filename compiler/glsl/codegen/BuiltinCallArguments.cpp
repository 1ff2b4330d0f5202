//===- BuiltinCallArguments.cpp - Arguments of built-in calls -------------===//

#include "glsl/codegen/BuiltinCallArguments.h"
#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/TypeClasses.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/SaveAndRestore.h"

using namespace llvm;

namespace pxc {

// An index past the parameter list, or a record without parameter types, yields 0 instead of a
// read outside the array.
uint32_t parameterQualifier(const FunctionRecord &Callee, uint32_t Index) {
  return Index < Callee.parameterCount && Callee.parameterTypes
             ? Callee.parameterTypes[Index].parameterQualifier
             : 0;
}

// True only when the two types differ, neither is an array or a matrix, both are built on float,
// double, int or uint, and the component counts match. An ivec3 parameter with a vec3 argument
// converts; vec3 with vec2, or anything with a bool, does not.
bool convertsOnCopyOut(const QualifiedType &Parameter, const QualifiedType &Argument) {
  const uint32_t From = Parameter.typeSpecifier, To = Argument.typeSpecifier;
  auto Numeric = [](uint32_t Type) {
    uint32_t Base = TypeInfo(Type).baseType;
    return !IsMatrixType(Type) &&
           (Base == ty::Float || Base == ty::Double || Base == ty::Int || Base == ty::Uint);
  };
  return From != To && !Parameter.arrayDimensionCount && !Argument.arrayDimensionCount &&
         Numeric(From) && Numeric(To) && TypeInfo(From).components == TypeInfo(To).components;
}

Value *convertedForCopyOut(AST_Translator &T, Value *V, const QualifiedType &Parameter,
                           const QualifiedType *Argument) {
  if (!Argument) {
    // An error already recorded for the missing type is not counted a second time.
    if (!T.hasError)
      T.failWithInternalError();
    return nullptr;
  }
  if (!convertsOnCopyOut(Parameter, *Argument))
    return V;
  // convertBaseType takes the target first. On copy-out the argument's type is the target and the
  // parameter's the source, the reverse of the copy-in in outArgumentCopy.
  return T.convertBaseType(Argument->typeSpecifier, false, Parameter.typeSpecifier, V);
}

// The IR type of a scalar or vector of GLSL type Type.
static Type *laneType(AST_Translator &T, uint32_t Type) {
  uint32_t Base = TypeInfo(Type).baseType;
  llvm::Type *Element = Base == ty::Double  ? T.builder.getDoubleTy()
                        : Base == ty::Float ? T.builder.getFloatTy()
                                            : T.builder.getInt32Ty();
  // One component gives the plain scalar, not a vector of one lane: float stays float, vec3
  // becomes <3 x float>.
  uint32_t Lanes = TypeInfo(Type).components;
  return Lanes > 1 ? FixedVectorType::get(Element, Lanes) : Element;
}

AllocaInst *outArgumentCopy(AST_Translator &T, const FunctionRecord &Callee, uint32_t Index,
                            ParseTreeNode *Argument, Value *V) {
  const QualifiedType *Parameter = Index < Callee.parameterCount && Callee.parameterTypes
                                       ? &Callee.parameterTypes[Index]
                                       : nullptr;
  QualifiedType *Declared = Argument ? T.getSymbolType(Argument->symbolId) : nullptr;
  // The callee writes its parameter's type: the conversion to the
  // argument's comes on copy-out.
  bool Converts = Parameter && Declared && convertsOnCopyOut(*Parameter, *Declared);
  // The slot has the type the callee writes through the pointer. An int variable passed to an out
  // float parameter gets a float slot, while V itself is still an i32.
  AllocaInst *Copy = T.createEntryAlloca(
      Converts ? laneType(T, Parameter->typeSpecifier) : V->getType(), true, "", nullptr);
  if (!Copy) {
    T.failWithInternalError();
    return nullptr;
  }
  // Only inout carries the argument's value into the call, so only there is V brought to the
  // slot's type first.
  if (Converts && parameterQualifier(Callee, Index) == GPQ_InOut)
    V = T.convertBaseType(Parameter->typeSpecifier, false, Declared->typeSpecifier, V);
  // For a converting out parameter V still has the argument's type and would not fit the slot, so
  // nothing is stored before the call.
  if (!Converts || parameterQualifier(Callee, Index) == GPQ_InOut)
    T.storeValue(V, Copy, false);
  return T.hasError ? nullptr : Copy;
}

// Evaluates the arguments from child First on, in order, before the call is made. Values are
// appended, but copies are keyed by child index: with First 1 and three children, values[0]
// belongs to child 1 and the keys can be 1 and 2. An out or inout argument is passed as its slot's
// address, and the write-back functions later move the result from there. On false, Out may be
// partly filled.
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
      AllocaInst *Copy = outArgumentCopy(T, Callee, I, Argument, V);
      if (!Copy)
        return false;
      Out.copies[I] = Copy;
      V = Copy;
    }
    Out.values.push_back(V);
  }
  return true;
}

// A precision on the call's own type wins, then bool results count as high, and only then does the
// current precision mode decide.
uint32_t builtinCallPrecision(const AST_Translator &T, const QualifiedType &CallType) {
  if (CallType.precision != GP_None)
    return CallType.precision;
  if (isBoolType(CallType.typeSpecifier))
    return GP_High;
  return T.mediumPrecision ? GP_Medium : GP_High;
}

// writeBackOutArgument for a Target whose type (TargetType, null when it
// has none) is known.
static bool writeBackOutArgument(AST_Translator &T, ParseTreeNode *Target,
                                 const QualifiedType *TargetType, AllocaInst *Copy,
                                 const QualifiedType *Parameter, uint32_t ValueStructId) {
  Value *V = TargetType ? T.loadWithPrecisionState(Copy->getAllocatedType(), Copy, false) : nullptr;
  if (V && Parameter)
    V = convertedForCopyOut(T, V, *Parameter, TargetType);
  // The argument was read before the call: its index values are kept
  // until the call is done, and its postfix steps ran there.
  Value *Address = nullptr;
  if (V) {
    // The flag holds only while the address is formed; the closing brace restores it before
    // storeToLValue runs.
    SaveAndRestore<uint8_t> WriteBack(T.writingBackArgument, 1);
    Address = T.translateLValue(Target);
  }
  // A failed load or conversion also ends here, since Address then stays null.
  if (!Address || T.hasError) {
    if (!T.hasError)
      T.failWithInternalError();
    return false;
  }
  T.storeToLValue(Target, Address, V, ValueStructId);
  return !T.hasError;
}

bool writeBackOutArgument(AST_Translator &T, ParseTreeNode *Target, AllocaInst *Copy,
                          const QualifiedType *Parameter, uint32_t ValueStructId) {
  const QualifiedType *TargetType = Target ? T.getSymbolType(Target->symbolId) : nullptr;
  return writeBackOutArgument(T, Target, TargetType, Copy, Parameter, ValueStructId);
}

// Runs once the call has been emitted. The map is walked by ascending index, so if one variable is
// passed to two out parameters, the later parameter's value remains.
void AST_Translator::writeBackOutArguments(ParseTreeNode *Node,
                                           const std::map<uint32_t, AllocaInst *> &Copies) {
  auto *Call = static_cast<TypedRecord *>(SymTabGetData(symbolTable, Node->symbolId));
  // The callee's parameter types, for the conversions on copy-out.
  auto *Callee =
      Call ? static_cast<FunctionRecord *>(SymTabGetData(symbolTable, Call->calledFunctionId))
           : nullptr;
  // The cast above is unchecked, so parameter fields may be read only from a real function record.
  // Without one, Parameter is null and the copies are stored unconverted.
  if (Callee && Callee->kind != SK_Function)
    Callee = nullptr;
  for (const auto &[Index, Copy] : Copies) {
    ParseTreeNode *Target = Index < Node->childCount ? Node->children[Index] : nullptr;
    QualifiedType *TargetType = Target ? getSymbolType(Target->symbolId) : nullptr;
    const QualifiedType *Parameter =
        Callee && Index < Callee->parameterCount && Callee->parameterTypes
            ? &Callee->parameterTypes[Index]
            : nullptr;
    // The first failure ends the loop, leaving later copies unwritten.
    if (!TargetType ||
        !writeBackOutArgument(*this, Target, TargetType, Copy, Parameter, TargetType->structId))
      return;
  }
}

} // namespace pxc
