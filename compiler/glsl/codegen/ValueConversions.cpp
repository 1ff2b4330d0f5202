//===- ValueConversions.cpp - Values between layouts ----------------------===//
//
// One GLSL value may have several IR types: a struct laid out for std140,
// std430 or packed use or plainly, a matrix as "m3x2std140" or "m3x2", an
// array element inside its padded struct. convertValue moves a value from
// one such shape to another without changing its meaning; block matrices
// change layout through the named layout and transpose functions, whose
// bodies the built-in writer supplies.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ValueConversions.h"

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/LayoutTypes.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

// The mask has N entries, all 0, so each result lane reads lane 0 of the one-lane vector, and N
// alone sets the width of the result.
Value *createVectorSplat(GLSLIRBuilder &B, Value *V, uint32_t N) {
  auto *One = FixedVectorType::get(V->getType(), 1);
  Value *Lane = B.CreateInsertElement(UndefValue::get(One), V, B.getInt32(0));
  SmallVector<int, 4> Mask(N, 0);
  return B.CreateShuffleVector(Lane, Lane, Mask);
}

// Splits the offset from the 2x2 type into a quotient and a remainder by 3 and swaps them. Offset
// 5 gives Columns 1 and Rows 2, hence 2 * 3 + 1 = 7, and offset 7 leads back to 5. Offsets 0, 4
// and 8 map to themselves. This relies on each matrix family being nine consecutive type numbers.
uint32_t transposedMatrixType(uint32_t T) {
  if (!IsMatrixType(T))
    return T;
  // The comparison tells the two families apart only while the DMat numbers lie below the Mat
  // numbers, so reordering those constants would break it.
  uint32_t Base = T >= ty::Mat2x2 ? ty::Mat2x2 : ty::DMat2x2;
  uint32_t Columns = (T - Base) / 3, Rows = (T - Base) % 3;
  return Base + Rows * 3 + Columns;
}

// Builds the element type first, as a matrix, a scalar or a vector, then wraps it with padding
// members in a literal struct.
std::pair<Type *, uint32_t> getPaddedArrayType(const PaddedArrayRequest &Request, Module &M) {
  const GLSLTypeSpecifierInfo &Info = TypeInfo(Request.typeSpecifier);
  LLVMContext &Ctx = M.getContext();
  Type *Element = nullptr;
  if (IsMatrixType(Request.typeSpecifier)) {
    Element = Request.translator->getMatrixType(Request.typeSpecifier, false, false);
  } else {
    uint32_t BaseType = Info.baseType;
    // Any base type other than double and float is held as a 32-bit integer, whatever its
    // signedness.
    Element = BaseType == ty::Double  ? Type::getDoubleTy(Ctx)
              : BaseType == ty::Float ? Type::getFloatTy(Ctx)
                                      : Type::getInt32Ty(Ctx);
    if (Info.components >= 2)
      Element = FixedVectorType::get(Element, Info.components);
  }
  if (!Request.length || !Element)
    return {Element, 0};
  uint32_t Words = Request.translator->typeSizeInfo->getNumDwords(Element);
  uint32_t Group = Words < 4 ? 2 : 4;
  // Padding is never 0: a size that already fills its group gets a whole group more. One dword
  // gives 2 - 1 = 1 pad, two give 2 - 0 = 2, three give 2 - 1 = 1, and four give 4 - 0 = 4.
  uint32_t Padding = Group - Words % Group;
  // Five inline slots hold the element and the largest padding, four members.
  SmallVector<Type *, 5> Members{Element};
  for (uint32_t I = 0; I < Padding; ++I)
    Members.push_back(Request.translator->getPadType());
  return {ArrayType::get(StructType::get(Ctx, Members), Request.length), 0};
}

namespace {

// The hasName test has to come before getName, which LLVM does not allow on a literal struct.
// "m3x2std140" matches, while "m3x2" and literal structs do not.
bool endsWith140(Type *T) {
  auto *S = dyn_cast<StructType>(T);
  return S && S->hasName() && S->getName().endswith("140");
}

// Yields null both for an id without symbol data and for a symbol of another kind, so callers need
// just one check. The kind field is what makes the cast pointer usable as a struct definition.
StructDefinition *structDefinition(AST_Translator &T, uint32_t Id) {
  auto *D = static_cast<StructDefinition *>(SymTabGetData(T.symbolTable, Id));
  return D && D->kind == SK_StructDefinition ? D : nullptr;
}

} // namespace

// Fails the conversion: an internal error, and a zero value that keeps the
// IR well formed until the compile is dropped.
static Value *conversionFails(AST_Translator &T, Type *Target) {
  // An error already recorded is kept, so a failure deep in a recursive conversion is reported
  // once and not again by each caller.
  if (!T.hasError)
    T.failWithInternalError();
  return Constant::getNullValue(Target);
}

// The named function Name of type Result(Argument), or null when the module
// holds the name with another type.
static Function *layoutFunction(AST_Translator &T, const std::string &Name, Type *Result,
                                Type *Argument) {
  auto *Type = FunctionType::get(Result, {Argument}, false);
  // The name is looked up before anything is created because LLVM would rename a second global of
  // the same name, and the call would then go to a function nobody defines. Repeated conversions
  // share one declaration.
  if (GlobalValue *Existing = T.module->getNamedValue(Name)) {
    auto *F = dyn_cast<Function>(Existing);
    return F && F->getFunctionType() == Type ? F : nullptr;
  }
  return Function::Create(Type, GlobalValue::ExternalLinkage,
                          T.module->getDataLayout().getProgramAddressSpace(), Name, T.module);
}

// A call of the named matrix function Identifier ("_Z12layoutStd430" and
// the like, without parameters) on V, returning Result.
static Value *callMatrixFunction(AST_Translator &T, StringRef Identifier, Value *V, Type *Result,
                                 bool Tail) {
  std::string Name = Identifier.str();
  raw_string_ostream OS(Name);
  // The argument type is mangled onto the identifier, so each source type gets its own function
  // name. With no Result type, the zero value falls back to the type of V, since it needs some
  // type to be built from.
  if (!mangleBuiltinParam(OS, BuiltinParam{V->getType(), false}) || !Result)
    return conversionFails(T, Result ? Result : V->getType());
  // The name must be complete in the string before it is looked up.
  OS.flush();
  Function *F = layoutFunction(T, Name, Result, V->getType());
  if (!F)
    return conversionFails(T, Result);
  CallInst *Call = T.builder.CreateCall(F->getFunctionType(), F, {V});
  Call->setTailCall(Tail);
  // The callee is only declared here, so the flag is set along with the call to have built-ins
  // lowered later in the pipeline.
  T.moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
  return Call;
}

// Member by member, through the element order of both struct types.
static Value *convertMembers(AST_Translator &T, StructType *Target, Value *V, uint32_t TargetId,
                             uint32_t SourceId, bool ConvertFirst) {
  // Walks the members in declaration order and rebuilds the struct one element at a time.
  // convertValue passes ConvertFirst as true and convertLayoutMembers passes false, in which case
  // a member only gets the layout step.
  StructDefinition *TargetDef = structDefinition(T, TargetId);
  StructDefinition *SourceDef = structDefinition(T, SourceId);
  // A target with no definition or no members has nothing to copy, so it yields undef without an
  // error. A source whose member count differs is an error.
  if (!TargetDef || !TargetDef->memberCount)
    return UndefValue::get(Target);
  if (!SourceDef || SourceDef->memberCount != TargetDef->memberCount)
    return conversionFails(T, Target);
  Value *Result = UndefValue::get(Target);
  for (uint32_t J = 0; J < TargetDef->memberCount; ++J) {
    // Member J can sit at different element indices in the two types, so its index is looked up
    // separately for the source and the target.
    uint32_t From = T.typeTranslator.getMemberElementIndex(V->getType(), SourceId, J);
    uint32_t To = T.typeTranslator.getMemberElementIndex(Target, TargetId, J);
    if (From == NoStructElement || To == NoStructElement)
      return conversionFails(T, Target);
    const QualifiedType &TargetMember = TargetDef->members[J].type.type;
    const QualifiedType &SourceMember = SourceDef->members[J].type.type;
    Type *ElementType = Target->getElementType(To);
    Value *Member = T.builder.CreateExtractValue(V, From);
    uint32_t MemberSourceId = SourceMember.structId;
    if (ConvertFirst) {
      Member = T.convertValue(ElementType, Member, TargetMember.structId, SourceMember.structId);
      // Converted, a structure member is laid as the target's own.
      MemberSourceId = TargetMember.structId;
    }
    // After convertValue the member usually has the target type already, and this step then
    // rebuilds it in place. Scalars and vectors pass through it unchanged.
    Member = T.convertLayoutMembers(ElementType, Member, TargetMember.structId, MemberSourceId,
                                    IsMatrixType(TargetMember.typeSpecifier));
    // insertvalue needs the exact element type. A scalar or vector that differs is returned
    // untouched by convertLayoutMembers, so the mismatch is caught here.
    if (Member->getType() != ElementType)
      return conversionFails(T, Target);
    Result = T.builder.CreateInsertValue(Result, Member, To);
  }
  return Result;
}

// Goes through memory: the source is stored in one temporary, each element is loaded, converted
// and stored into a second, and that one is loaded whole as the result. Arrays of different
// lengths fail before any temporary is made.
static Value *convertArray(AST_Translator &T, ArrayType *Target, Value *V, uint32_t TargetId,
                           uint32_t SourceId) {
  auto *Source = cast<ArrayType>(V->getType());
  if (Source->getNumElements() != Target->getNumElements())
    return conversionFails(T, Target);
  AllocaInst *From = T.createEntryAlloca(Source, true, "", nullptr);
  AllocaInst *To = T.createEntryAlloca(Target, true, "", nullptr);
  if (!From || !To)
    return conversionFails(T, Target);
  T.storeValue(V, From, false);
  Type *FromValue = getArrayElementValueType(Source->getElementType());
  Type *ToValue = getArrayElementValueType(Target->getElementType());
  for (uint64_t J = 0; J < Source->getNumElements(); ++J) {
    SmallVector<Value *, 3> FromPath{T.builder.getInt32(0), T.builder.getInt32(uint32_t(J))};
    SmallVector<Value *, 3> ToPath(FromPath);
    // A padded element needs one more index to reach the value in field 0: element 2 has the path
    // 0, 2, 0 when padded and 0, 2 when not. Each side is tested on its own, so padding can be
    // added or dropped on the way. The padding of the target is never written.
    if (isPaddedArrayElement(Source->getElementType()))
      FromPath.push_back(T.builder.getInt32(0));
    if (isPaddedArrayElement(Target->getElementType()))
      ToPath.push_back(T.builder.getInt32(0));
    Value *Element =
        T.loadWithPrecisionState(FromValue, T.emitRecordedInstruction(From, FromPath, ""), false);
    Value *Converted = T.convertValue(ToValue, Element, TargetId, SourceId);
    T.storeValue(Converted, T.emitRecordedInstruction(To, ToPath, ""), false);
  }
  return T.loadWithPrecisionState(Target, To, false);
}

// Chooses the conversion by the kinds of the two types and calls itself for lanes and elements.
// Integer width changes leave the switch and end at the bottom of the function; the other cases
// return directly. Floating-point types are not converted into each other or into integers: such a
// pair ends in conversionFails. The struct ids matter only where struct members have to be
// matched; lane conversions pass 0.
Value *AST_Translator::convertValue(Type *Target, Value *V, uint32_t TargetStructId,
                                    uint32_t SourceStructId) {
  if (!V || !Target)
    return nullptr;
  Type *Source = V->getType();
  // Equal struct types go on, because a literal struct is rebuilt member by member even when both
  // types are the same. Named structs of equal type return a little further down.
  if (Source == Target && !Target->isStructTy())
    return V;
  if (Source->getTypeID() == Target->getTypeID()) {
    switch (Target->getTypeID()) {
    case Type::IntegerTyID:
      break;
    case Type::StructTyID: {
      auto *TargetStruct = cast<StructType>(Target);
      // Literal structs are converted by their GLSL members, while named ones are treated as
      // matrix shapes and go through a layout function.
      if (TargetStruct->isLiteral())
        return convertMembers(*this, TargetStruct, V, TargetStructId, SourceStructId, true);
      if (Source == Target)
        return V;
      // Converting back what a layout call or a transpose made undoes it.
      if (auto *Call = dyn_cast<CallInst>(V))
        if (Function *Callee = Call->getCalledFunction())
          if ((Callee->getName().contains("transpose") ||
               Callee->getName().contains("layoutStd")) &&
              Call->arg_size() && Call->getArgOperand(0)->getType() == Target)
            return Call->getArgOperand(0);
      // The layout function is picked by the name of the struct, so a source without a name cannot
      // be handled.
      if (!Source->isStructTy() || !cast<StructType>(Source)->hasName())
        return conversionFails(*this, Target);
      // The source is tested first. "m3x2std140" to "m3x2" calls the layoutStd430 function, "m3x2"
      // to "m3x2std140" calls layoutStd140, and a pair in which neither name ends in 140 calls
      // layoutPacked.
      StringRef Identifier = endsWith140(Source)   ? "_Z12layoutStd430"
                             : endsWith140(Target) ? "_Z12layoutStd140"
                                                   : "_Z12layoutPacked";
      return callMatrixFunction(*this, Identifier, V, Target, false);
    }
    case Type::ArrayTyID:
      return convertArray(*this, cast<ArrayType>(Target), V, TargetStructId, SourceStructId);
    case Type::FixedVectorTyID: {
      auto *SourceVector = cast<FixedVectorType>(Source);
      // Identical vectors have returned already, so what is left must be integer vectors of equal
      // length that differ in lane width. Two different float vectors fail here.
      if (SourceVector->getNumElements() != cast<FixedVectorType>(Target)->getNumElements() ||
          !SourceVector->getElementType()->isIntegerTy() ||
          !cast<FixedVectorType>(Target)->getElementType()->isIntegerTy())
        return conversionFails(*this, Target);
      break;
    }
    default:
      return conversionFails(*this, Target);
    }
  } else if (auto *TargetVector = dyn_cast<FixedVectorType>(Target);
             TargetVector && !Source->isVectorTy()) {
    // The scalar is converted to the lane type before it is spread, so an i1 going to three i32
    // lanes is widened once and then copied.
    Value *Lane = convertValue(TargetVector->getElementType(), V, 0, 0);
    return createVectorSplat(builder, Lane, TargetVector->getNumElements());
  } else if (Source->isVectorTy() && Target->isIntegerTy(1)) {
    auto *SourceVector = cast<FixedVectorType>(Source);
    // A vector becomes a single i1 by and-ing all its lanes, so (true, false) gives false. This
    // case has to stand before the next one, which would look at lane 0 alone.
    Value *All = builder.getTrue();
    for (uint32_t I = 0; I < SourceVector->getNumElements(); ++I)
      All = builder.CreateAnd(
          All, convertValue(Target, builder.CreateExtractElement(V, builder.getInt32(I)), 0, 0));
    return All;
  } else if (Source->isVectorTy() && !Target->isVectorTy()) {
    // For other non-vector targets only lane 0 is used and the remaining lanes are dropped.
    return convertValue(Target, builder.CreateExtractElement(V, builder.getInt32(0)), 0, 0);
  } else if (Target->isStructTy() && Source->isArrayTy()) {
    auto *TargetStruct = cast<StructType>(Target);
    // Wraps an array in a struct whose first element is exactly that array type; further elements
    // stay undef.
    if (!TargetStruct->getNumElements() || TargetStruct->getElementType(0) != Source)
      return conversionFails(*this, Target);
    return builder.CreateInsertValue(UndefValue::get(Target), V, 0);
  } else if (auto *TargetArray = dyn_cast<ArrayType>(Target);
             TargetArray && TargetArray->getNumElements() == 1) {
    Type *Element = TargetArray->getElementType();
    // A value that is not an array becomes the only element of a one-element array. It is
    // converted to the type inside the padding, then placed at index 0, or at 0, 0 when the
    // element is a padded struct.
    Value *Converted =
        convertValue(getArrayElementValueType(Element), V, TargetStructId, SourceStructId);
    if (!isPaddedArrayElement(Element))
      return builder.CreateInsertValue(UndefValue::get(Target), Converted, 0);
    return builder.CreateInsertValue(UndefValue::get(Target), Converted, {0, 0});
  } else {
    return conversionFails(*this, Target);
  }
  // Integers and integer vectors of the same length.
  unsigned From = Source->getScalarSizeInBits(), To = Target->getScalarSizeInBits();
  if (From == To)
    return builder.CreateBitCast(V, Target);
  // A narrower integer (a comparison's i1) widens without sign: true stays 1.
  return From > To ? builder.CreateTrunc(V, Target) : builder.CreateZExt(V, Target);
}

// Rebuilds a value in the target's layout using insertvalue and extractvalue only, with no
// temporaries. Unlike convertValue, it hands scalars and vectors back as they are, even when their
// type differs from Target, so the caller has to compare the types afterwards, as convertMembers
// does.
Value *AST_Translator::convertLayoutMembers(Type *Target, Value *V, uint32_t TargetStructId,
                                            uint32_t SourceStructId, bool IsMatrix) {
  if (!V)
    return nullptr;
  if (Target->isIntegerTy() || Target->isFloatingPointTy() || Target->isVectorTy())
    return V;
  if (auto *TargetArray = dyn_cast<ArrayType>(Target)) {
    auto *SourceArray = dyn_cast<ArrayType>(V->getType());
    if (!SourceArray || SourceArray->getNumElements() != TargetArray->getNumElements())
      return conversionFails(*this, Target);
    // Source and target padding are tested separately, since either side may have it without the
    // other. Element 1 is read or written at 1, 0 when padded and at 1 when not.
    bool FromPadded = isPaddedArrayElement(SourceArray->getElementType());
    bool ToPadded = isPaddedArrayElement(TargetArray->getElementType());
    Type *ToValue = getArrayElementValueType(TargetArray->getElementType());
    Value *Result = UndefValue::get(Target);
    for (uint32_t I = 0; I < TargetArray->getNumElements(); ++I) {
      Value *Element =
          FromPadded ? builder.CreateExtractValue(V, {I, 0}) : builder.CreateExtractValue(V, I);
      Element = convertValue(ToValue, Element, TargetStructId, SourceStructId);
      Result = ToPadded ? builder.CreateInsertValue(Result, Element, {I, 0})
                        : builder.CreateInsertValue(Result, Element, I);
    }
    return Result;
  }
  auto *TargetStruct = dyn_cast<StructType>(Target);
  if (!TargetStruct)
    return conversionFails(*this, Target);
  if (IsMatrix) {
    auto *Columns = TargetStruct->getNumElements()
                        ? dyn_cast<ArrayType>(TargetStruct->getElementType(0))
                        : nullptr;
    auto *SourceStruct = dyn_cast<StructType>(V->getType());
    auto *SourceColumns = SourceStruct && SourceStruct->getNumElements()
                              ? dyn_cast<ArrayType>(SourceStruct->getElementType(0))
                              : nullptr;
    // The number of columns must agree, because the loop runs over the target's columns and reads
    // the same index from the source.
    if (!Columns || !SourceColumns || SourceColumns->getNumElements() != Columns->getNumElements())
      return conversionFails(*this, Target);
    Type *Column = getArrayElementValueType(Columns->getElementType());
    Value *Result = UndefValue::get(Target);
    for (uint32_t I = 0; I < Columns->getNumElements(); ++I) {
      Value *Vector = builder.CreateExtractValue(V, {0, I, 0});
      // Columns of equal type pass straight through convertValue, so just the padding around them
      // changes. Float columns of different lengths make the conversion fail.
      Result = builder.CreateInsertValue(Result, convertValue(Column, Vector, 0, 0), {0, I, 0});
    }
    return Result;
  }
  // A named struct that already has the target type is kept; otherwise convertValue finds the
  // layout function for it.
  if (!TargetStruct->isLiteral())
    return V->getType() == Target ? V : convertValue(Target, V, TargetStructId, SourceStructId);
  return convertMembers(*this, TargetStruct, V, TargetStructId, SourceStructId, false);
}

// Copies a value into Target while replacing wrapper structs, known by "_container" in their name,
// with the target's plain type at the same position. V must not be null, and Target must be an
// array or a struct, since any other type fails.
Value *AST_Translator::unwrapContainers(Value *V, Type *Target) {
  if (auto *TargetArray = dyn_cast<ArrayType>(Target)) {
    Value *Result = UndefValue::get(Target);
    auto *SourceArray = dyn_cast<ArrayType>(V->getType());
    if (!SourceArray || SourceArray->getNumElements() != TargetArray->getNumElements())
      return conversionFails(*this, Target);
    for (uint32_t J = 0; J < TargetArray->getNumElements(); ++J) {
      // Both arrays are indexed with J, 0, so on each side the elements must be structs that keep
      // their value in field 0.
      Value *Element = builder.CreateExtractValue(V, {J, 0});
      Type *Inner = getArrayElementValueType(TargetArray->getElementType());
      Result = builder.CreateInsertValue(Result, unwrapContainers(Element, Inner), {J, 0});
    }
    return Result;
  }
  auto *TargetStruct = dyn_cast<StructType>(Target);
  auto *SourceStruct = dyn_cast<StructType>(V->getType());
  if (!TargetStruct || !SourceStruct ||
      SourceStruct->getNumElements() != TargetStruct->getNumElements())
    return conversionFails(*this, Target);
  Value *Result = UndefValue::get(Target);
  for (uint32_t I = 0; I < SourceStruct->getNumElements(); ++I) {
    Value *Member = builder.CreateExtractValue(V, I);
    auto *MemberStruct = dyn_cast<StructType>(SourceStruct->getElementType(I));
    // Only container members are descended into. Every other member has to match the target
    // element type exactly, which the check after this enforces. hasName is tested first because
    // getName is not allowed on a literal struct.
    if (MemberStruct && MemberStruct->hasName() && MemberStruct->getName().contains("_container"))
      Member = unwrapContainers(Member, TargetStruct->getElementType(I));
    if (Member->getType() != TargetStruct->getElementType(I))
      return conversionFails(*this, Target);
    Result = builder.CreateInsertValue(Result, Member, I);
  }
  return Result;
}

// Fills the array from constructor arguments that may be single elements or whole inner arrays.
// Sum is the flat index of the next free element. Returns null once an error is recorded.
Value *AST_Translator::buildArrayValue(const FullySpecifiedType &Record,
                                       ArrayRef<Value *> Elements) {
  auto *T = dyn_cast_or_null<ArrayType>(translateTypeRecord(Record, Record.arraySize, nullptr));
  if (!T) {
    if (!hasError)
      failWithInternalError();
    return nullptr;
  }
  // Group is the number of flat elements one inner array covers: the product of all dimensions but
  // the first, with unsized ones counted as 1. For sizes 2 and 3 it is 3, so the second array
  // argument fills elements 3 to 5.
  uint64_t Group = 1;
  for (uint32_t D = 1; D < Record.type.arrayDimensionCount && Record.type.arraySizes; ++D)
    Group *= uint64_t(Record.type.arraySizes[D] > 0 ? Record.type.arraySizes[D] : 1);
  Type *Element = T->getElementType();
  bool Padded = isPaddedArrayElement(Element);
  Type *ElementValue = getArrayElementValueType(Element);
  uint32_t StructId = Record.type.structId;
  Value *Result = UndefValue::get(T);
  uint64_t Sum = 0;
  for (uint32_t I = 0; I < Elements.size(); ++I) {
    Value *Argument = Elements[I];
    // A first argument that already has the full array type is the result itself.
    if (I == 0 && Argument->getType() == T)
      return Argument;
    auto Insert = [&](Value *V, uint64_t At) {
      // insertvalue takes only indices inside the array, so surplus elements record an error,
      // which ends the loop below.
      if (At >= T->getNumElements()) {
        failWithInternalError();
        return;
      }
      Result = Padded ? builder.CreateInsertValue(Result, V, {uint32_t(At), 0})
                      : builder.CreateInsertValue(Result, V, uint32_t(At));
    };
    if (Argument->getType()->isArrayTy()) {
      for (uint64_t G = 0; G < Group && !hasError; ++G) {
        Value *Part = builder.CreateExtractValue(Argument, uint32_t(G));
        // A part that already has the element type is copied whole, padding included. Otherwise
        // the value is taken out of its own padding, converted and inserted.
        if (Part->getType() == Element) {
          if (Sum + G < T->getNumElements())
            Result = builder.CreateInsertValue(Result, Part, uint32_t(Sum + G));
          continue;
        }
        Value *Inner =
            isPaddedArrayElement(Part->getType()) ? builder.CreateExtractValue(Part, 0) : Part;
        Insert(convertValue(ElementValue, Inner, StructId, StructId), Sum + G);
      }
    } else {
      Insert(convertValue(ElementValue, Argument, StructId, StructId), Sum);
    }
    // Must advance by the same amount the argument was spread over, or later arguments would
    // overwrite elements or leave gaps.
    Sum += Argument->getType()->isArrayTy() ? Group : 1;
    if (hasError)
      return nullptr;
  }
  return Result;
}

// Returns Type with its layout entries replaced by those of the symbol that really carries the
// layout. It first climbs from an element to its outermost array, then from there to the selected
// member, if one is recorded. All other qualifiers of Type are kept.
QualifiedType AST_Translator::withSelectedMemberLayout(uint32_t SymbolId,
                                                       const QualifiedType &Type) {
  QualifiedType Result = Type;
  // An element of a matrix array takes the array's entries, the array
  // being a variable, a member or itself an element.
  uint32_t Laid = SymbolId;
  bool Element = false;
  // Follows the chain of element to array, for example from an inner element to its row and on to
  // the whole array. The step limit, taken from the size of the map, ends the walk even if the
  // entries formed a cycle.
  for (size_t Steps = 0; Steps <= elementArrays.size(); ++Steps) {
    auto Array = elementArrays.find(Laid);
    if (Array == elementArrays.end())
      break;
    Laid = Array->second;
    Element = true;
  }
  auto Selected = selectedMembers.find(Laid);
  if (Selected != selectedMembers.end())
    Laid = Selected->second;
  else if (!Element)
    return Result;
  QualifiedType Member;
  GetSymbolType(state, symbolTable, Laid, shaderType, &Member, nullptr, nullptr, nullptr, nullptr);
  // Only a row-major layout changes how an element is read: a column-major
  // element stays in the shape it is stored in, as its whole array does.
  if (Element && !FindEntryByKey(LQ_RowMajor, Member.layoutEntryCount, Member.layoutEntries, true))
    return Result;
  // Count and entries describe one list and have to be replaced together.
  Result.layoutEntryCount = Member.layoutEntryCount;
  Result.layoutEntries = Member.layoutEntries;
  return Result;
}

// Brings a matrix read from a uniform or buffer into the shape used for computing; other values
// come back unchanged. An array is handled by calling this function on each element with the same
// Record, whose type specifier names the matrix and not the array.
Value *AST_Translator::applyMatrixLayout(bool KeepType, const FullySpecifiedType &Record,
                                         Value *V) {
  const QualifiedType &Type = Record.type;
  if (!V || !IsMatrixType(Type.typeSpecifier) ||
      (Type.storageQualifier != GSQ_Uniform && Type.storageQualifier != GSQ_Buffer))
    return V;
  const bool RowMajor =
      FindEntryByKey(LQ_RowMajor, Type.layoutEntryCount, Type.layoutEntries, true) != nullptr;
  // A row-major array of matrices: each element transposed on its own.
  if (auto *Array = dyn_cast<ArrayType>(V->getType())) {
    // Arrays that are not row-major keep their stored shape, including any std140 padding.
    if (!RowMajor || !Array->getNumElements())
      return V;
    Value *Result = nullptr;
    for (uint32_t I = 0; I < Array->getNumElements() && !hasError; ++I) {
      Value *Element = builder.CreateExtractValue(V, I);
      // The padding around an element is removed and not put back, so the result is a plain array
      // of matrices.
      if (isPaddedArrayElement(Element->getType()))
        Element = builder.CreateExtractValue(Element, 0);
      Element = applyMatrixLayout(KeepType, Record, Element);
      if (!Element)
        return nullptr;
      // The array type is known only after the first element has been converted, so the result is
      // created at that point.
      if (!Result)
        Result = UndefValue::get(ArrayType::get(Element->getType(), Array->getNumElements()));
      Result = builder.CreateInsertValue(Result, Element, I);
    }
    return hasError ? nullptr : Result;
  }
  auto *Std140 = FindEntryByKey(LQ_Std140, Type.layoutEntryCount, Type.layoutEntries, true);
  auto *Named = dyn_cast<StructType>(V->getType());
  // The std140 form is unpacked before the transpose. callMatrixFunction names its callee after
  // the argument type, so the transpose is then requested for the plain matrix type.
  if (Std140 && Named && Named->hasName() && Named->getName().contains("std140"))
    V = callMatrixFunction(*this, "_Z12layoutStd430", V, typeTranslator.getPlainMatrixType(Named),
                           true);
  if (RowMajor) {
    // Picks the result shape of the transpose. For a declared mat2x3, KeepType gives a mat2x3 and
    // otherwise the result is a mat3x2.
    uint32_t Shape = KeepType ? Type.typeSpecifier : transposedMatrixType(Type.typeSpecifier);
    V = callMatrixFunction(*this, mediumPrecision ? "_Z11l:transpose" : "_Z9transpose", V,
                           typeTranslator.getMatrixType(Shape, false, false), true);
  }
  return V;
}

} // namespace pxc
