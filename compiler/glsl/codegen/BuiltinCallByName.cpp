//===- BuiltinCallByName.cpp - Built-ins called by their names ------------===//
//
// Most built-in functions are not expanded here: the call becomes a call of
// an external function named by the built-in, its argument types and the
// call's precision ("_Z4exp2f", "_Z6l:exp2f" at medium precision), whose
// body the built-in lowering of the first pipeline generates. Each
// declaration carries the built-in's number as "GLSL.BuiltinID". The
// stage's own code generator is asked first: some built-ins are stage
// operations.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/BuiltinCallArguments.h"
#include "glsl/codegen/BuiltinCallAttributes.h"
#include "glsl/codegen/BuiltinCallNames.h"
#include "glsl/codegen/BuiltinCalls.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/TypeClasses.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

// Built-ins whose calls ask for the interprocedural inliner.
const BuiltinNumberRange InliningBuiltins[] = {{5, 6},   {8, 10},  {15, 31}, {33, 35},  {37, 42},
                                               {44, 47}, {58, 60}, {65, 76}, {91, 102}, {161, 164}};

// The declared type of argument Index of the call node (null: none).
QualifiedType *argumentType(AST_Translator &T, ParseTreeNode *Node, uint32_t Index) {
  // A null result covers an index past the last child, an empty child slot and whatever
  // getSymbolType returns for the symbol. Callers test for null before they read the type.
  ParseTreeNode *Argument = Index < Node->childCount ? Node->children[Index] : nullptr;
  return Argument ? T.getSymbolType(Argument->symbolId) : nullptr;
}

bool isBufferVariable(const QualifiedType *Type) {
  return Type && Type->storageQualifier == GSQ_Buffer;
}

// The address an atomic operates on: a component of a swizzled vector
// becomes a pointer to that component of the vector's storage.
Value *atomicAddress(AST_Translator &T, ParseTreeNode *Argument) {
  // An l-value that is already a pointer, or a failed translation, goes back as it is. Another
  // value is taken for a swizzle, which has no address of its own yet.
  Value *Address = T.translateLValue(Argument);
  if (!Address || Address->getType()->isPointerTy())
    return Address;
  bool Direct = false;
  SmallVector<uint32_t, 4> Components;
  auto *Source = dyn_cast_or_null<LoadInst>(T.findSwizzleSource(Address, Direct, Components));
  // An atomic works on one scalar in memory, so the swizzle must trace back to a load and name
  // exactly one component. Otherwise the result is null, which the caller turns into an internal
  // error.
  if (!Source || Components.size() != 1)
    return nullptr;
  Value *Vector = Source->getPointerOperand();
  // The first index steps through the pointer to the vector, the second selects the lane: with
  // Components holding 2, the address is that of lane 2. The load only supplies the pointer; its
  // loaded value is not used.
  Value *Component =
      T.builder.CreateGEP(getPointerElementType(Vector->getType()), Vector,
                          {T.builder.getInt32(0), T.builder.getInt32(Components[0])});
  return T.copyPrecisionState(Vector, Component);
}

// How a built-in is called by name: the function's base name, whether the
// name has a medium-precision form, and the declaration's attributes.
struct NamedCallForm {
  explicit NamedCallForm(LLVMContext &Ctx) : attributes(Ctx) {}
  std::string base;
  bool lowPrecisionName = true;
  // The precision is taken from the first argument that is not a pointer, once it has been
  // evaluated, and not from the call.
  bool precisionFollowsFirst = false;
  int32_t byAddress = -1; // the one argument passed as its address
  bool atomicTarget = false;
  uint32_t precision = GP_High;
  AttrBuilder attributes;
};

// Besides filling the form, this records the call's facts in the module, so it runs once per
// translated call. The first matching branch decides the special treatment; a number that matches
// none keeps its source name, the given precision and the medium-precision form.
NamedCallForm namedCallForm(AST_Translator &T, const FunctionRecord &Callee, uint32_t Precision) {
  NamedCallForm Form(*T.context);
  uint32_t Number = Callee.builtinNumber;
  getBuiltinAttributes(Number, Form.attributes);
  noteBuiltinCall(*T.moduleFlags, Number);
  uint32_t Options = T.state && T.state->owner ? T.state->owner->optionFlags : 0;
  uint32_t FirstParameterType =
      Callee.parameterCount && Callee.parameterTypes ? Callee.parameterTypes[0].typeSpecifier : 0;
  Form.base = Callee.name ? Callee.name : "";
  Form.precision = Precision;
  if (inNumberRange(Number, bifn::SubgroupElect, bifn::SubgroupQuadSwapDiagonal)) {
    Form.base = subgroupBaseName(Number, isBoolType(FirstParameterType));
    // The result depends on which invocations reach the call together, so the call must not be
    // made dependent on further conditions.
    if (Number == bifn::SubgroupBallot)
      Form.attributes.addAttribute(Attribute::Convergent);
    // Without the "l:" form a medium-precision call keeps the plain name, and emitNamedCall marks
    // the call itself instead.
    if (Number == bifn::SubgroupBallotBitCount)
      Form.lowPrecisionName = false;
    if (inNumberRange(Number, bifn::SubgroupClusteredAdd, bifn::SubgroupClusteredXor))
      Form.attributes.addAttribute(Attribute::AlwaysInline);
  } else if (inNumberRange(Number, bifn::Sin, bifn::Tan)) {
    Form.base = "native_" + Form.base;
    Form.lowPrecisionName = false;
  } else if (Number == bifn::Acos || Number == bifn::Exp || Number == bifn::Log) {
    Form.lowPrecisionName = false;
  } else if (Number == bifn::Atan && Callee.parameterCount == 2) {
    Form.base = "atan2";
  } else if (Number == bifn::Length && (Options & GLSL_OPTION_PRECISE_LENGTH)) {
    // The option overrides the precision of the call, so neither the "l:" name nor the
    // medium-precision mark is used.
    Form.precision = GP_High;
  } else if (inNumberRange(Number, bifn::LessThan, bifn::Not)) {
    Form.precisionFollowsFirst = true;
  } else if (inNumberRange(Number, bifn::AtomicCounterIncrement, bifn::AtomicCompSwap)) {
    // Operand 0 has to reach the callee as an address. Loading it first would leave the atomic
    // with a value and no memory to update.
    Form.atomicTarget = true;
    Form.lowPrecisionName = false;
  } else if (inNumberRange(Number, bifn::InterpolateAtCentroid, bifn::InterpolateAtOffset)) {
    Form.byAddress = 0;
  } else if (Number == bifn::InternalBurstAccess) {
    Form.byAddress = 1;
  } else if (Number == bifn::InternalTessAtomicAdd) {
    Form.base = "VEM::EmuTessQZMTessAtomAdd";
  }
  return Form;
}

// The call of the function named by Form for the evaluated Arguments.
Value *emitNamedCall(AST_Translator &T, NamedCallForm &Form, const TypedRecord &Call,
                     const FunctionRecord &Callee, ParseTreeNode *Node,
                     BuiltinCallArguments &Arguments) {
  uint32_t Number = Callee.builtinNumber;
  uint32_t Options = T.state && T.state->owner ? T.state->owner->optionFlags : 0;
  SmallVector<Value *, 6> &Values = Arguments.values;
  std::string Codes;
  raw_string_ostream CodeStream(Codes);
  // The codes tell overloads apart. LLVM integers carry no sign, so the sign comes from the
  // declared type, while the rest comes from the evaluated value. Values and the node's children
  // must therefore share one index.
  for (uint32_t I = 0; I < Values.size(); ++I) {
    const QualifiedType *Declared = argumentType(T, Node, I);
    // A copy converted on copy-out holds the parameter's type.
    if (Declared && Arguments.copies.count(I) && I < Callee.parameterCount &&
        Callee.parameterTypes && convertsOnCopyOut(Callee.parameterTypes[I], *Declared))
      Declared = &Callee.parameterTypes[I];
    // The target of an atomic is mangled as unsigned whatever its declared type; the operands
    // after it keep their sign.
    bool Signed =
        !(Form.atomicTarget && I == 0) && Declared && isSignedIntType(Declared->typeSpecifier);
    mangleBuiltinParam(CodeStream, BuiltinParam{Values[I]->getType(), Signed});
  }
  CodeStream.flush();

  for (const BuiltinNumberRange &R : InliningBuiltins)
    if (inNumberRange(Number, R.first, R.last))
      T.moduleFlags->pipelineFlags |= PipelineFeature::InterproceduralInline;

  // Normalize is not offered to the stage's generator. A medium-precision vec3 outside fragment
  // shaders changes its base to a name of 19 characters and still takes the "l:" form, so its name
  // starts with "_Z21l:VEM::Normalize.LowP".
  if (Number == bifn::Normalize) {
    if (Call.type.typeSpecifier == ty::Vec3) {
      if (Form.precision == GP_High) {
        Form.lowPrecisionName = false;
      } else if (T.shaderType == BIS_Fragment) {
        Form.attributes.addAttribute(Attribute::AlwaysInline);
        T.moduleFlags->pipelineFlags |= PipelineFeature::SpecialCasePrecision;
      } else {
        Form.base = "VEM::Normalize.LowP";
      }
    } else if (Options & GLSL_OPTION_PLAIN_NORMALIZE) {
      Form.lowPrecisionName = false;
    }
  } else if (Number != bifn::InternalTessAtomicAdd) {
    // A null result without an error means that the stage has no operation of its own, and the
    // call goes on by name. A value returned here ends the translation before a function is
    // declared.
    if (Value *Staged = T.translateStageBuiltinCall(Number, Values))
      return Staged;
    if (T.hasError)
      return nullptr;
  }

  bool LowPrecisionForm = Form.precision != GP_High && Form.lowPrecisionName;
  // The length counts the "l:" prefix as well. For the base "atan2" the name starts with
  // "_Z5atan2" at high precision and "_Z7l:atan2" at medium, followed by the codes.
  std::string Name = "_Z" + std::to_string(Form.base.size() + (LowPrecisionForm ? 2 : 0)) +
                     (LowPrecisionForm ? "l:" : "") + Form.base + Codes;

  // Functions are shared by name within the module. Attributes and metadata are set only when the
  // function is created, so whatever must differ between two calls has to show in the name.
  Function *F = T.module->getFunction(Name);
  if (!F) {
    Type *Result = builtinReturnType(T, Callee);
    if (!Result)
      return nullptr;
    SmallVector<Type *, 6> Parameters;
    for (Value *V : Values)
      Parameters.push_back(V->getType());
    F = Function::Create(FunctionType::get(Result, Parameters, false), GlobalValue::ExternalLinkage,
                         T.module->getDataLayout().getProgramAddressSpace(), Name, T.module);
    F->setAttributes(AttributeList::get(*T.context, AttributeList::FunctionIndex, Form.attributes));
    F->setMetadata("GLSL.BuiltinID",
                   MDNode::get(*T.context, ConstantAsMetadata::get(T.builder.getInt32(Number))));
  }
  FunctionType *FT = F->getFunctionType();
  // A function found by name may have been declared with other parameter types. A different count
  // is an error, while a different type is converted in the loop below.
  if (FT->getNumParams() != Values.size()) {
    T.failWithInternalError();
    return nullptr;
  }
  for (unsigned I = 0; I < Values.size(); ++I) {
    if (Values[I]->getType() == FT->getParamType(I))
      continue;
    QualifiedType *Declared = argumentType(T, Node, I);
    Values[I] =
        T.convertValue(FT->getParamType(I), Values[I], 0, Declared ? Declared->structId : 0);
    if (!Values[I] || T.hasError)
      return nullptr;
  }

  // A call at medium precision whose name does not say so is marked.
  if (Form.precision != GP_High && !LowPrecisionForm)
    T.setPrecision(GP_Medium);
  else
    T.builder.getInserter().MediumPrecision = false;
  CallInst *Result = T.builder.CreateCall(FT, F, Values);
  // The copies hold the callee's results only after the call, so this must follow it. The store
  // can fail too, hence the second look at hasError.
  T.writeBackOutArguments(Node, Arguments.copies);
  return T.hasError ? nullptr : Result;
}

} // namespace

// For callers that have evaluated the arguments themselves. The steps tied to evaluation do not
// happen here: arguments passed by address, stack copies and the buffer facts are the caller's
// part, and Precision is used even for the comparisons.
Value *translateNamedBuiltinCallWith(AST_Translator &T, uint32_t Precision, const TypedRecord &Call,
                                     const FunctionRecord &Callee, ParseTreeNode *Node,
                                     BuiltinCallArguments &Arguments) {
  NamedCallForm Form = namedCallForm(T, Callee, Precision);
  return emitNamedCall(T, Form, Call, Callee, Node, Arguments);
}

Value *AST_Translator::translateNamedBuiltinCall(uint32_t Precision, const TypedRecord &Call,
                                                 const FunctionRecord &Callee,
                                                 ParseTreeNode *Node) {
  NamedCallForm Form = namedCallForm(*this, Callee, Precision);
  BuiltinCallArguments Arguments;
  uint32_t First = 0;
  // The target is handled before the loop, which keeps the arguments in source order. Its address
  // becomes value 0 and the loop starts at 1, so values and children stay aligned.
  if (Form.atomicTarget && Node->childCount) {
    Value *Address = Node->children[0] ? atomicAddress(*this, Node->children[0]) : nullptr;
    // A null return must come with an error on record; the internal error is raised only when
    // nothing was reported before.
    if (!Address || hasError) {
      if (!hasError)
        failWithInternalError();
      return nullptr;
    }
    if (isBufferVariable(argumentType(*this, Node, 0)))
      moduleFlags->factFlags |= SMF_BufferAtomic | SMF_BufferWritten;
    Arguments.values.push_back(Address);
    First = 1;
  }
  for (uint32_t I = First; I < Node->childCount; ++I) {
    ParseTreeNode *Argument = Node->children[I];
    QualifiedType *Declared = argumentType(*this, Node, I);
    Value *V = !Argument || !Declared         ? nullptr
               : int32_t(I) == Form.byAddress ? translateLValue(Argument)
                                              : translateRValue(Argument, false);
    if (!V || hasError) {
      if (!hasError)
        failWithInternalError();
      return nullptr;
    }
    // mediumPrecision still describes the argument just translated, so it is read before the next
    // one changes it. Booleans count as high. Clearing the flag keeps later arguments from
    // changing the choice.
    if (Form.precisionFollowsFirst && !V->getType()->isPointerTy()) {
      Form.precision =
          isBoolType(Declared->typeSpecifier) || !mediumPrecision ? GP_High : GP_Medium;
      Form.precisionFollowsFirst = false;
    }
    uint32_t Qualifier = parameterQualifier(Callee, I);
    // From here on the callee sees the stack copy in place of the value. The copy is filed under
    // the argument's index, by which emitNamedCall looks it up for mangling.
    if (Qualifier == GPQ_Out || Qualifier == GPQ_InOut) {
      AllocaInst *Copy = outArgumentCopy(*this, Callee, I, Argument, V);
      if (!Copy)
        return nullptr;
      Arguments.copies[I] = Copy;
      V = Copy;
    }
    // A buffer argument not declared readonly counts as written, whether or not the callee stores
    // to it.
    if (isBufferVariable(Declared) && !(Declared->memoryQualifiers & MQB_Readonly))
      moduleFlags->factFlags |= SMF_BufferWritten;
    Arguments.values.push_back(V);
  }
  return emitNamedCall(*this, Form, Call, Callee, Node, Arguments);
}

} // namespace pxc
