//===- Comparisons.cpp - Relational operators and aggregate equality ------===//
//
// A comparison node yields the i32 1 or 0. == and != compare structs,
// arrays and vectors member by member (padding skipped) and combine the
// results: every member equal for ==, any member different for !=; bool
// members compare as truth values, whatever non-zero word holds true. A
// struct or array in another layout is first converted to the left
// operand's; matrices of one GLSL type in different layouts are compared by
// a named function ("compare..." / "compareneq...") that the built-in
// lowering writes, arrays of them one such call per element.
//
// Floating comparisons carry arcp alone: the other fast-math flags could
// fold a NaN operand away.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLIRBuilder.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/LayoutTypes.h"
#include "glsl/codegen/OperatorTable.h"
#include "glsl/codegen/TypeClasses.h"
#include "glsl/codegen/TypeTranslator.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// LLVM's fast-math word of a flag set (reassoc 1 ... afn 64).
uint32_t fastMathWordOf(FastMathFlags Flags) {
  return (Flags.allowReassoc() ? 0x01 : 0) | (Flags.noNaNs() ? 0x02 : 0) |
         (Flags.noInfs() ? 0x04 : 0) | (Flags.noSignedZeros() ? 0x08 : 0) |
         (Flags.allowReciprocal() ? 0x10 : 0) | (Flags.allowContract() ? 0x20 : 0) |
         (Flags.approxFunc() ? 0x40 : 0);
}

constexpr uint32_t AllowReciprocalOnly = 0x10;

} // namespace

// The named comparison of two layouts of one GLSL type.
static Value *callLayoutComparison(AST_Translator &T, const OperatorInfo &Info, Value *A,
                                   Value *B) {
  bool AllMangled = false;
  std::string Name = mangleBuiltinName(
      std::string("compare") + Info.name,
      {BuiltinParam{A->getType(), false}, BuiltinParam{B->getType(), false}}, &AllMangled);
  auto *Type = FunctionType::get(T.builder.getInt32Ty(), {A->getType(), B->getType()}, false);
  Function *F = T.module->getFunction(Name);
  if (!F && !T.module->getNamedValue(Name))
    F = Function::Create(Type, GlobalValue::ExternalLinkage,
                         T.module->getDataLayout().getProgramAddressSpace(), Name, T.module);
  if (!AllMangled || !F || F->getFunctionType() != Type) {
    T.failWithInternalError();
    return nullptr;
  }
  CallInst *Call = T.builder.CreateCall(Type, F, {A, B});
  Call->setTailCall();
  T.moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
  return Call;
}

// Element I of an array value, out of the literal struct that pads it in
// some layouts.
static Value *arrayElement(AST_Translator &T, Value *Array, uint32_t I) {
  SmallVector<unsigned, 2> Path{I};
  if (isPaddedArrayElement(cast<ArrayType>(Array->getType())->getElementType()))
    Path.push_back(0);
  return T.builder.CreateExtractValue(Array, Path);
}

// Two layouts of one array of matrices: the named comparison takes the
// matrices pair by pair and the results combine (the i32 1 or 0 of each
// and-ed for ==, or-ed for !=).
static Value *compareLayoutArrays(AST_Translator &T, const OperatorInfo &Info, Value *A, Value *B,
                                  bool Medium) {
  auto *ArrayA = dyn_cast<ArrayType>(A->getType());
  auto *ArrayB = dyn_cast<ArrayType>(B->getType());
  if (!ArrayA && !ArrayB)
    return callLayoutComparison(T, Info, A, B);
  if (!ArrayA || !ArrayB || ArrayA->getNumElements() != ArrayB->getNumElements() ||
      !ArrayA->getNumElements()) {
    T.failWithInternalError();
    return nullptr;
  }
  const bool Equal = Info.unsignedOp == CmpInst::ICMP_EQ;
  Value *All = nullptr;
  for (uint32_t I = 0; I < ArrayA->getNumElements(); ++I) {
    Value *ElementA = arrayElement(T, A, I);
    Value *ElementB = arrayElement(T, B, I);
    Value *One = nullptr;
    if (ElementA->getType() != ElementB->getType())
      One = compareLayoutArrays(T, Info, ElementA, ElementB, Medium);
    else if (Value *C =
                 T.compareValues(ElementA, ElementB, Info.unsignedOp, Info.floatOp, Medium, false))
      One = T.builder.CreateSelect(C, T.builder.getInt32(1), T.builder.getInt32(0));
    if (!One || T.hasError)
      return nullptr;
    All = !All ? One : Equal ? T.builder.CreateAnd(All, One) : T.builder.CreateOr(All, One);
  }
  return All;
}

static StructDefinition *structDefinitionOf(AST_Translator &T, uint32_t Id) {
  auto *Definition = static_cast<StructDefinition *>(SymTabGetData(T.symbolTable, Id));
  return Definition && Definition->kind == SK_StructDefinition ? Definition : nullptr;
}

// Whether a value of type Glsl holds a bool or bvec anywhere in it.
static bool holdsBool(AST_Translator &T, const QualifiedType &Glsl) {
  if (isBoolType(Glsl.typeSpecifier))
    return true;
  // The front end marks a structure holding a bool at any depth.
  StructDefinition *Definition =
      Glsl.typeSpecifier == GTS_Struct ? structDefinitionOf(T, Glsl.structId) : nullptr;
  return Definition && (Definition->flags & SF_HasBool);
}

// V of GLSL type Glsl (its outer Dimension array levels already taken)
// with each bool lane made 1 or 0: a bool read from a block or a uniform
// may hold any non-zero word for true, so raw words do not compare.
static Value *boolLanesAsTruth(AST_Translator &T, Value *V, const QualifiedType &Glsl,
                               uint32_t Dimension) {
  GLSLIRBuilder &B = T.builder;
  Type *Shape = V->getType();
  if (auto *Array = dyn_cast<ArrayType>(Shape); Array && Dimension < Glsl.arrayDimensionCount) {
    bool Wrapped = isPaddedArrayElement(Array->getElementType());
    for (uint32_t I = 0; I < Array->getNumElements() && !T.hasError; ++I) {
      SmallVector<unsigned, 2> Path{I};
      if (Wrapped)
        Path.push_back(0);
      Value *Element = boolLanesAsTruth(T, B.CreateExtractValue(V, Path), Glsl, Dimension + 1);
      V = B.CreateInsertValue(V, Element, Path);
    }
    return V;
  }
  if (auto *Struct = dyn_cast<StructType>(Shape); Struct && Glsl.typeSpecifier == GTS_Struct) {
    StructDefinition *Definition = structDefinitionOf(T, Glsl.structId);
    for (uint32_t J = 0; Definition && J < Definition->memberCount && !T.hasError; ++J) {
      const QualifiedType &Member = Definition->members[J].type.type;
      if (!holdsBool(T, Member))
        continue;
      uint32_t Element = T.typeTranslator.getMemberElementIndex(Struct, Glsl.structId, J);
      if (Element == NoStructElement || Element >= Struct->getNumElements()) {
        T.failWithInternalError();
        return V;
      }
      Value *Truth = boolLanesAsTruth(T, B.CreateExtractValue(V, Element), Member, 0);
      V = B.CreateInsertValue(V, Truth, Element);
    }
    return V;
  }
  if (!isBoolType(Glsl.typeSpecifier) || !Shape->isIntOrIntVectorTy() ||
      Shape->isIntOrIntVectorTy(1))
    return V;
  return B.CreateZExt(B.CreateICmpNE(V, Constant::getNullValue(Shape)), Shape);
}

Value *AST_Translator::translateComparison(ParseTreeNode *Node, bool WantAddress) {
  ParseTreeNode *Left = Node->childCount > 0 ? Node->children[0] : nullptr;
  ParseTreeNode *Right = Node->childCount > 1 ? Node->children[1] : nullptr;
  if (!Left || !Right) {
    failWithInternalError();
    return nullptr;
  }
  Value *A = translateRValue(Left, WantAddress);
  bool MediumBefore = mediumPrecision;
  Value *B = A ? translateRValue(Right, WantAddress) : nullptr;
  QualifiedType *LeftType = B ? getSymbolType(Left->symbolId) : nullptr;
  QualifiedType *RightType = LeftType ? getSymbolType(Right->symbolId) : nullptr;
  if (!RightType || hasError)
    return nullptr;
  // A medium left operand does not make a comparison with a high one medium.
  bool Medium = MediumBefore && mediumPrecision && !isBoolType(RightType->typeSpecifier);
  OperatorInfo Info = getOperatorInfo(Node->kind);
  uint32_t IntPredicate =
      isSignedIntType(LeftType->typeSpecifier) ? Info.signedOp : Info.unsignedOp;
  const bool Aggregate = LeftType->arrayDimensionCount || LeftType->typeSpecifier == GTS_Struct;
  if (!Aggregate && (isBoolType(LeftType->typeSpecifier) || isBoolType(RightType->typeSpecifier))) {
    auto Truth = [&](Value *V) -> Value * {
      if (!V->getType()->isVectorTy())
        return V->getType()->isIntegerTy(1)
                   ? V
                   : builder.CreateICmpNE(V, Constant::getNullValue(V->getType()));
      return compareValues(V, Constant::getNullValue(V->getType()), CmpInst::ICMP_NE,
                           CmpInst::FCMP_UNE, false, true);
    };
    A = Truth(A);
    B = Truth(B);
    if (!A || !B)
      return nullptr;
  }
  // Structs and arrays in two layouts: the named comparisons are written
  // for matrices only, so the right operand takes the left's layout first
  // and the two compare member by member.
  const QualifiedType *LaidB = RightType;
  if (A->getType() != B->getType() && !IsMatrixType(LeftType->typeSpecifier) && Aggregate) {
    B = convertValue(A->getType(), B, LeftType->structId, RightType->structId);
    if (!B || hasError)
      return nullptr;
    LaidB = LeftType;
  }
  // Aggregates compare their bools member by member as truth values.
  if (Aggregate && holdsBool(*this, *LeftType)) {
    auto Loaded = [&](Value *V) {
      return V->getType()->isPointerTy()
                 ? loadWithPrecisionState(getPointerElementType(V->getType()), V, false)
                 : V;
    };
    A = boolLanesAsTruth(*this, Loaded(A), *LeftType, 0);
    B = boolLanesAsTruth(*this, Loaded(B), *LaidB, 0);
    if (hasError)
      return nullptr;
  }
  if (A->getType() != B->getType())
    return compareLayoutArrays(*this, Info, A, B, Medium);
  Value *C = compareValues(A, B, IntPredicate, Info.floatOp, Medium, false);
  if (!C || hasError)
    return nullptr;
  return builder.CreateSelect(C, builder.getInt32(1), builder.getInt32(0));
}

Value *AST_Translator::compareValues(Value *A, Value *B, uint32_t IntPredicate,
                                     uint32_t FloatPredicate, bool Medium, bool PerComponent) {
  PrecisionInserter &Inserter = builder.getInserter();
  if (Medium) {
    Inserter.FastMathWord = fastMathWordOf(builder.getFastMathFlags());
    Inserter.MediumPrecision = true;
    mediumPrecision = 1;
  }
  Type *T = A->getType();
  bool Equal = IntPredicate == CmpInst::ICMP_EQ;
  // The parts Part(I) gives (null: skipped) compared one by one and
  // combined: every one equal for ==, any one different otherwise.
  auto CompareParts = [&](uint32_t Count, auto Part) -> Value * {
    Value *All = builder.getInt1(Equal);
    for (uint32_t I = 0; I < Count; ++I) {
      auto [PartA, PartB] = Part(I);
      if (!PartA)
        continue;
      Value *One = compareValues(PartA, PartB, IntPredicate, FloatPredicate, false, false);
      if (!One)
        return nullptr;
      All = Equal ? builder.CreateAnd(All, One) : builder.CreateOr(All, One);
    }
    return All;
  };
  if (T->isIntegerTy())
    return builder.CreateICmp(CmpInst::Predicate(IntPredicate), A, B);
  if (T->isFloatingPointTy()) {
    IRBuilderBase::FastMathFlagGuard Guard(builder);
    uint32_t SavedWord = Inserter.FastMathWord;
    bool SavedMedium = Inserter.MediumPrecision;
    builder.setFastMathFlags(PrecisionInserter::fastMathFlags(AllowReciprocalOnly));
    Inserter.FastMathWord = AllowReciprocalOnly;
    Inserter.MediumPrecision = mediumPrecision != 0;
    Value *C = builder.CreateFCmp(CmpInst::Predicate(FloatPredicate), A, B);
    Inserter.FastMathWord = SavedWord;
    Inserter.MediumPrecision = SavedMedium;
    return C;
  }
  if (T->isPointerTy()) {
    Type *Pointee = getPointerElementType(T);
    if (!Pointee || B->getType() != T) {
      failWithInternalError();
      return nullptr;
    }
    Value *LoadedA = loadWithPrecisionState(Pointee, A, false);
    Value *LoadedB = loadWithPrecisionState(Pointee, B, false);
    return compareValues(LoadedA, LoadedB, IntPredicate, FloatPredicate, false, PerComponent);
  }
  using Parts = std::pair<Value *, Value *>;
  if (auto *S = dyn_cast<StructType>(T))
    return CompareParts(S->getNumElements(), [&](uint32_t I) -> Parts {
      if (isAnyPaddingType(S->getElementType(I)))
        return {nullptr, nullptr};
      Value *MemberA = builder.CreateExtractValue(A, I);
      return {MemberA, builder.CreateExtractValue(B, I)};
    });
  if (auto *Array = dyn_cast<ArrayType>(T)) {
    bool Wrapped = isPaddedArrayElement(Array->getElementType());
    return CompareParts(Array->getNumElements(), [&](uint32_t I) -> Parts {
      SmallVector<unsigned, 2> Path{I};
      if (Wrapped)
        Path.push_back(0);
      Value *ElementA = builder.CreateExtractValue(A, Path);
      return {ElementA, builder.CreateExtractValue(B, Path)};
    });
  }
  auto *Vector = dyn_cast<FixedVectorType>(T);
  if (!Vector) {
    failWithInternalError();
    return nullptr;
  }
  uint32_t Lanes = Vector->getNumElements();
  if (!PerComponent)
    return CompareParts(Lanes, [&](uint32_t I) -> Parts {
      Value *LaneA = builder.CreateExtractElement(A, builder.getInt32(I));
      return {LaneA, builder.CreateExtractElement(B, builder.getInt32(I))};
    });
  Type *LaneResult = builder.getInt32Ty();
  Value *Result = UndefValue::get(FixedVectorType::get(LaneResult, Lanes));
  for (uint32_t I = 0; I < Lanes; ++I) {
    Value *LaneA = builder.CreateExtractElement(A, builder.getInt32(I));
    Value *LaneB = builder.CreateExtractElement(B, builder.getInt32(I));
    Value *One = compareValues(LaneA, LaneB, IntPredicate, FloatPredicate, false, false);
    if (!One)
      return nullptr;
    if (One->getType()->isIntegerTy(1))
      One = builder.CreateZExt(One, LaneResult);
    Result = builder.CreateInsertElement(Result, One, builder.getInt32(I));
  }
  return Result;
}

Value *AST_Translator::reduceAll(Value *V, uint32_t PrecisionWord) {
  auto *Vector = V ? dyn_cast<FixedVectorType>(V->getType()) : nullptr;
  if (!Vector)
    return V;
  Value *Lanes = builder.CreateICmpNE(V, Constant::getNullValue(V->getType()));
  auto *Mask = FixedVectorType::get(builder.getInt32Ty(), Vector->getNumElements());
  Value *Select =
      builder.CreateSelect(Lanes, Constant::getAllOnesValue(Mask), Constant::getNullValue(Mask));
  std::string Name = std::string(PrecisionWord == GP_High ? "_Z3all_bv" : "_Z5l:all_bv") +
                     std::to_string(Vector->getNumElements());
  auto *Type = FunctionType::get(Mask->getElementType(), {Mask}, false);
  Function *F = module->getFunction(Name);
  if (!F && !module->getNamedValue(Name))
    F = Function::Create(Type, GlobalValue::ExternalLinkage,
                         module->getDataLayout().getProgramAddressSpace(), Name, module);
  if (!F || F->getFunctionType() != Type) {
    failWithInternalError();
    return nullptr;
  }
  CallInst *Call = builder.CreateCall(Type, F, {Select});
  Call->setTailCall();
  moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
  return Call;
}

} // namespace pxc
