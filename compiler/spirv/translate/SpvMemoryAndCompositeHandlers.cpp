//===- SpvMemoryAndCompositeHandlers.cpp - Memory and composites ----------===//
#include "spirv/translate/SpvMemoryAndCompositeHandlers.h"

#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Attribute set handed to callBuiltin with both "transpose" calls below, so the two calls stay
// alike.
constexpr unsigned TransposeAttributeSet = 3;
// SPIR-V uses this component literal for a result lane without a source.
// translateVectorShuffleInstruction turns it into LLVM's -1 mask entry before doing any arithmetic
// on it.
constexpr uint32_t UndefinedShuffleComponent = 0xFFFFFFFF;
// Set on the pipeline when an aggregate local is initialised from a constant.
constexpr uint32_t ConstantAggregateStoreFlag = 0x40000;

// Null is accepted and counts as no matrix, so callers can pass the result of a failed cast or of
// a type walk that ended early.
bool isMatrixType(const SpvType *Type) {
  return Type && Type->getKind() == SpvObjectKind::TypeMatrix;
}

// Type must not be null. Only the presence of the decoration counts, because RowMajor has no
// operands: rowMajorOnly sets it with an empty list. Callers therefore test isMatrixType first.
bool carriesRowMajor(const SpvType *Type) {
  return Type->getDecorations().findOperands(SpvDecoration::RowMajor) != nullptr;
}

// A matrix of Columns columns of Rows lanes of Component, decorated with
// Decorations only.
SpvType *makeMatrix(uint32_t Columns, uint32_t Rows, SpvType *Component,
                    const SpvDecorationMap &Decorations) {
  return SpvType::getMatrixOf(Columns, SpvType::getVectorOf(Rows, Component), Decorations);
}

// Used with makeMatrix to describe row-major data without a MatrixStride, so a conversion to that
// type drops the stride's spacing but keeps the row order.
SpvDecorationMap rowMajorOnly() {
  SpvDecorationMap Map;
  Map.set(SpvDecoration::RowMajor, {});
  return Map;
}

// RowMajor is left out on purpose: convertLayout uses this map for types that describe stored rows
// as ordinary columns, and a RowMajor there would make it treat them as rows again. The map is
// empty when Type has no stride.
SpvDecorationMap matrixStrideOf(const SpvType *Type) {
  SpvDecorationMap Map;
  if (const SpvOperandList *Stride =
          Type->getDecorations().findOperands(SpvDecoration::MatrixStride))
    Map.set(SpvDecoration::MatrixStride, *Stride);
  return Map;
}

// Element I of aggregate V at the index path of {I}.
Value *extractMember(SpvToLlvmTranslator &T, Value *V, uint32_t I) {
  // buildIndexPath may yield more steps than the one index, since matrices and padded elements are
  // wrapped in extra structs. An empty path means the index could not be resolved.
  std::vector<uint32_t> Path;
  T.buildIndexPath(V->getType(), {I}, Path);
  if (Path.empty())
    return T.fail("Internal error: the SPIR-V translator met an index path that leaves its "
                  "aggregate.");
  // LLVM's extractvalue cannot reach into a vector, so the last step is split off. If the steps
  // before it end at a vector, that last step is a lane and needs extractelement.
  std::vector<uint32_t> Outer(Path.begin(), Path.end() - 1);
  Type *Inner =
      Outer.empty() ? V->getType() : ExtractValueInst::getIndexedType(V->getType(), Outer);
  if (Inner && isa<FixedVectorType>(Inner)) {
    Value *Vector = Outer.empty() ? V : T.getBuilder().CreateExtractValue(V, Outer);
    return T.getBuilder().CreateExtractElement(Vector, T.getBuilder().getInt32(Path.back()));
  }
  // The path is checked before the instruction is built, because extractvalue requires valid
  // indices.
  if (!ExtractValueInst::getIndexedType(V->getType(), Path))
    return T.fail("Internal error: the SPIR-V translator met an index path that leaves its "
                  "aggregate.");
  return T.getBuilder().CreateExtractValue(V, Path);
}

// Rebuilds V in the LLVM type Result, one element at a time, and recurses through convertLayout
// for each element. The recursion ends at elements whose LLVM type already matches. A scalar or
// vector that still differs has no members to copy and is reported. D and S must have the same
// shape, because S alone sets the element count.
Value *convertMemberwise(SpvToLlvmTranslator &T, SpvType *D, SpvType *S, Value *V, Type *Result) {
  const SpvObjectKind Kind = S->getKind();
  if (Kind != SpvObjectKind::TypeMatrix && Kind != SpvObjectKind::TypeArray &&
      Kind != SpvObjectKind::TypeStruct)
    return T.fail("Internal error: the SPIR-V translator cannot convert the layout of type " +
                  Twine(S->getId()) + ": it is not a matrix, array or struct.");
  // Starts undefined and is filled by the inserts below, so anything no insert reaches, such as
  // padding, stays undefined.
  Value *Out = UndefValue::get(Result);
  for (uint32_t I = 0, E = S->getElementCount(); I < E; ++I) {
    Value *Element = extractMember(T, V, I);
    if (!Element)
      return nullptr;
    // A missing element type in D or S gives null here, which ends the whole conversion.
    Element = convertLayout(T, D->getElementType(I), S->getElementType(I), Element);
    if (!Element)
      return nullptr;
    Out = T.insertAtPath(Element, Out, {I});
    if (!Out)
      return nullptr;
  }
  return Out;
}

// Returning nullptr_t lets the same helper serve callers that return a Value pointer and callers
// that return a Type pointer.
std::nullptr_t failChainIndex(SpvToLlvmTranslator &T) {
  return T.fail("The SPIR-V module indexes an access chain with an object that is not an "
                "integer scalar.");
}

// The GEP indices of Indices on Pointee, appended to List; the LLVM type
// they reach, or null (reported) on a non-constant struct index.
Type *appendGepIndices(SpvToLlvmTranslator &T, Type *Pointee, ArrayRef<SpvObject *> Indices,
                       std::vector<Value *> &List) {
  // Current follows the LLVM type while List grows. The caller puts the leading index, which steps
  // over the pointer itself, into List first. On failure List may already hold some of the indices
  // and must not be used.
  IntegerType *I32 = T.getBuilder().getInt32Ty();
  Type *Current = Pointee;
  for (SpvObject *Index : Indices) {
    Value *IndexValue = T.getValue(Index);
    if (!IndexValue || !Current)
      return nullptr;
    if (!IndexValue->getType()->isIntegerTy())
      return failChainIndex(T);
    // A matrix is a struct around its column array, a level that SPIR-V indices do not know.
    // Column 2 of a matrix with padded columns therefore becomes 0, 2, 0: into the struct, to the
    // column, and into the padding struct.
    if (T.isMatrixStruct(Current)) {
      List.push_back(ConstantInt::get(I32, 0));
      Current = cast<StructType>(Current)->getElementType(0);
    }
    if (auto *Struct = dyn_cast<StructType>(Current)) {
      // The member's type depends on the index, so it must be known at compile time. Arrays and
      // vectors have one element type and may take a runtime index.
      auto *Member = dyn_cast<ConstantInt>(IndexValue);
      if (!Member)
        return T.fail("Internal error: the SPIR-V translator met a struct index that is not "
                      "a constant.");
      // The SPIR-V member number is not used directly, since the LLVM struct may number its
      // elements differently. The mapped number is then checked against the struct's real size.
      const uint32_t Element =
          T.getStructElementIndex(Struct, static_cast<uint32_t>(Member->getZExtValue()));
      if (Element >= Struct->getNumElements())
        return T.fail("Internal error: the SPIR-V translator met a struct index that leaves "
                      "its struct.");
      // LLVM takes struct indices as 32-bit constants only.
      List.push_back(ConstantInt::get(I32, Element));
      Current = Struct->getElementType(Element);
    } else {
      List.push_back(IndexValue);
      if (auto *Array = dyn_cast<ArrayType>(Current))
        Current = Array->getElementType();
      else if (auto *Vector = dyn_cast<FixedVectorType>(Current))
        Current = Vector->getElementType();
      else
        return T.fail("Internal error: the SPIR-V translator met an index into a type that "
                      "is not a composite.");
    }
    // A padded element is a struct with the real value as its first member. Stepping into it here
    // leaves Current at the value itself, which the next index, or the caller's test for a vector,
    // relies on.
    if (T.isPaddedElement(Current)) {
      List.push_back(ConstantInt::get(I32, 0));
      Current = cast<StructType>(Current)->getElementType(0);
    }
  }
  return Current;
}

// The index path of the literal operands [First, Last) of Inst on Type.
std::vector<uint32_t> getLiteralIndexPath(SpvToLlvmTranslator &T, Type *Type,
                                          const SpvInstruction *Inst, uint32_t First,
                                          uint32_t Last) {
  // The range is half open, so First equal to Last passes no literals at all. Callers use that to
  // stop one index short of the end.
  std::vector<uint32_t> Literals;
  for (uint32_t Slot = First; Slot < Last; ++Slot)
    Literals.push_back(Inst->getOperand(Slot).getLiteral());
  std::vector<uint32_t> Path;
  T.buildIndexPath(Type, Literals, Path);
  return Path;
}

// V shuffled to the lane count of Wide: the added lanes are undefined.
Value *widenVector(SpvToLlvmTranslator &T, Value *V, FixedVectorType *Wide) {
  // LLVM shuffles need two operands of the same type, so the shorter one is widened first. Two
  // lanes widened to four give the mask 0, 1, -1, -1, which keeps the original lane numbers.
  const int Lanes = static_cast<int>(cast<FixedVectorType>(V->getType())->getNumElements());
  std::vector<int> Mask;
  for (int I = 0, E = static_cast<int>(Wide->getNumElements()); I < E; ++I)
    Mask.push_back(I < Lanes ? I : -1);
  return T.getBuilder().CreateShuffleVector(V, UndefValue::get(V->getType()), Mask);
}

// The type is recognised by its name prefix alone. hasName comes first because literal structs
// have no name and must not be asked for one.
bool isSampledImagePairType(Type *Type) {
  auto *Struct = dyn_cast<StructType>(Type);
  return Struct && Struct->hasName() && Struct->getName().startswith("sampledImage_");
}

// An array of handles is not a handle kind, so the access chain code strips arrays before it asks.
bool isHandleKind(const SpvType *Type) {
  if (!Type)
    return false;
  const SpvObjectKind Kind = Type->getKind();
  return Kind == SpvObjectKind::TypeSampler || Kind == SpvObjectKind::TypeImage ||
         Kind == SpvObjectKind::TypeSampledImage;
}

// True for the address of a variable itself, and false for a GEP or a loaded pointer. That
// difference tells whether a handle still has to be loaded from its variable.
bool isVariableAddress(const Value *V) { return isa<GlobalVariable>(V) || isa<AllocaInst>(V); }

// The SPIR-V type reached from a pointer's pointee through Indices.
SpvType *walkIndices(SpvType *Pointee, ArrayRef<SpvObject *> Indices) {
  // With no indices this is the pointee itself. A step that fails gives null, also when it is the
  // last one, so callers must test the result.
  SpvType *Current = Pointee;
  for (SpvObject *Index : Indices) {
    if (!Current)
      return nullptr;
    Current = Current->getIndexedType(Index);
  }
  return Current;
}

// The element type is read from the pointer, so this relies on typed pointers. Pass InBounds only
// if the address is known to stay inside its object, since LLVM yields poison otherwise.
Value *gep(SpvToLlvmTranslator &T, Value *Base, ArrayRef<Value *> Indices, bool InBounds) {
  Type *Pointee = Base->getType()->getPointerElementType();
  return InBounds ? T.getBuilder().CreateInBoundsGEP(Pointee, Base, Indices)
                  : T.getBuilder().CreateGEP(Pointee, Base, Indices);
}

// Handles are indexed as pointers rather than read as memory. With handle pointer arrays, the
// chosen slot is loaded and its content is the result. Otherwise the variable's content is loaded
// once and the address of the element is the result. Either way translateLoadInstruction later
// passes the value on unchanged, because it is no variable address.
Value *translateHandleChain(SpvToLlvmTranslator &T, SpvInstruction *Inst, Value *Base,
                            ArrayRef<SpvObject *> Indices) {
  SpvIRBuilder &B = T.getBuilder();
  std::vector<Value *> List{B.getInt32(0)};
  SpvCompileContext *Context = T.getSpvModule().getCompileContext();
  if (Context && Context->useHandlePointerArrays()) {
    if (!appendGepIndices(T, Base->getType()->getPointerElementType(), Indices, List))
      return nullptr;
    Value *Element = B.CreateGEP(Base->getType()->getPointerElementType(), Base, List);
    return T.loadWithAccess(Element->getType()->getPointerElementType(), Element);
  }
  // The variable holds a pointer to the handles, so that pointer is loaded before indexing. A base
  // that comes from an earlier chain is already such a pointer and is used as it is.
  if (isVariableAddress(Base)) {
    auto *Variable = spvDynCast<SpvVariable>(getOperandObject(Inst, 0));
    Base = Variable ? T.loadHandle(Variable)
                    : T.loadWithAccess(Base->getType()->getPointerElementType(), Base);
    if (!Base)
      return nullptr;
  }
  Type *Result = T.translateType(getSpvValueType(Inst));
  if (!Result)
    return nullptr;
  // Here the base is a pair held by value while the result type is a pointer to a pair. There is
  // no single address to step from, so the result is a new pair by value, not a pointer.
  if (Result->isPointerTy() && isSampledImagePairType(Result->getPointerElementType()) &&
      isSampledImagePairType(Base->getType())) {
    // A pair of handle arrays: index each and pair the elements again.
    Value *Out = UndefValue::get(Result->getPointerElementType());
    for (uint32_t Member = 0; Member < 2; ++Member) {
      Value *Part = B.CreateExtractValue(Base, Member);
      if (!Part->getType()->isPointerTy())
        return T.fail("Internal error: the SPIR-V translator met a sampled-image pair that "
                      "does not hold pointers.");
      // Each half gets its own index list, since the two point to different types and the path may
      // differ with the type.
      std::vector<Value *> PartList{B.getInt32(0)};
      if (!appendGepIndices(T, Part->getType()->getPointerElementType(), Indices, PartList))
        return nullptr;
      Value *Element = gep(T, Part, PartList, false);
      Type *Slot = cast<StructType>(Out->getType())->getElementType(Member);
      // The indexed element's pointer type may differ from the pair's member type, and insertvalue
      // requires an exact match.
      Out = B.CreateInsertValue(Out, B.CreatePointerCast(Element, Slot), Member);
    }
    return Out;
  }
  if (!Base->getType()->isPointerTy())
    return T.fail("Internal error: the SPIR-V translator met an access chain into a handle "
                  "that is not an array.");
  if (!appendGepIndices(T, Base->getType()->getPointerElementType(), Indices, List))
    return nullptr;
  return gep(T, Base, List, false);
}

// Storage classes whose memory is laid out by the shader's Offset and
// ArrayStride decorations, so a pointer's element step is its ArrayStride.
bool hasExplicitLayout(uint32_t Storage) {
  return Storage == spvtr::ScUniform || Storage == spvtr::ScStorageBuffer ||
         Storage == spvtr::ScPushConstant || Storage == spvtr::ScPhysicalStorageBuffer;
}

} // namespace

// Selects the matrix paths of load and store. A true result also means the pointer type has a
// pointee, which those paths use without a further check.
bool pointsToMatrix(const SpvObject *Pointer) {
  const SpvType *Type = getSpvValueType(Pointer);
  return Type && Type->getKind() == SpvObjectKind::TypePointer && isMatrixType(Type->getSubType(0));
}

// Tells whether a matrix behind Pointer is stored by rows, by walking the access chain again from
// its base's pointee type. Variables and parameters used directly count as column-major. False is
// also returned after a reported failure, so callers must ask hasFailed before they trust it.
bool reachesRowMajorMatrix(SpvToLlvmTranslator &T, SpvObject *Pointer) {
  switch (Pointer->getKind()) {
  case SpvObjectKind::Variable:
  case SpvObjectKind::FunctionParameter:
    return false;
  case SpvObjectKind::Instruction: {
    auto *Inst = static_cast<SpvInstruction *>(Pointer);
    // Operand 0 is the chain's base and the indices start at operand 1. The walk stops as soon as
    // a step has no type, and the answer is then false.
    auto *Current = spvDynCast<SpvType>(getSpvPointeeOf(getOperandObject(Inst, 0)));
    for (uint32_t Slot = 1; Current && Slot < Inst->getOperandCount(); ++Slot)
      Current = Current->getIndexedType(Inst->getOperand(Slot).getObject());
    return isMatrixType(Current) && carriesRowMajor(Current);
  }
  default:
    T.fail("Internal error: the SPIR-V translator met a pointer of an unexpected kind.");
    return false;
  }
}

// Turns V, laid out as S, into the LLVM type of D. Values that already have that type pass
// through, and the rest are rebuilt by convertMemberwise, which calls back here for each element.
// A null argument gives null without a new report, so callers can pass on an earlier failure.
Value *convertLayout(SpvToLlvmTranslator &T, SpvType *D, SpvType *S, Value *V) {
  if (!D || !S || !V)
    return nullptr;
  Type *Result = T.translateType(D);
  if (!Result)
    return nullptr;
  if (!isMatrixType(S))
    return V->getType() == Result ? V : convertMemberwise(T, D, S, V, Result);
  const uint32_t Columns = S->getElementCount();
  const uint32_t Rows = S->getRowCount();
  SpvType *Component = S->getMatrixComponentType();
  // A D that is not a matrix counts as not row-major. The sides differ when exactly one of them
  // stores rows, and then copying members is not enough and the value must be transposed.
  if (carriesRowMajor(S) != (isMatrixType(D) && carriesRowMajor(D))) {
    // Plain agrees with S on RowMajor and only lacks its other decorations, such as the stride.
    // The nested convertLayout call therefore cannot enter this branch again, which ends the
    // recursion.
    SpvType *Plain = makeMatrix(Columns, Rows, Component,
                                carriesRowMajor(S) ? rowMajorOnly() : SpvDecorationMap());
    SpvType *Transposed = makeMatrix(Rows, Columns, Component, SpvDecorationMap());
    Value *Source = convertLayout(T, Plain, S, V);
    Type *TransposedType = T.translateType(Transposed);
    if (!Source || !TransposedType)
      return nullptr;
    Value *R = T.callBuiltin("transpose", {Source}, {Plain}, TransposedType, TransposeAttributeSet,
                             /*Mangle=*/true, /*Relaxed=*/false);
    if (!R || R->getType() == Result)
      return R;
    return convertMemberwise(T, D, Transposed, R, Result);
  }
  // Comparing LLVM types is only enough after the RowMajor test above: a square matrix can have
  // the same LLVM type in both orders and still hold its lanes differently.
  if (V->getType() == Result)
    return V;
  if (carriesRowMajor(S)) {
    // Row-major memory holds rows: copy them as the columns of the
    // transposed shape.
    SpvType *DComponent = isMatrixType(D) ? D->getMatrixComponentType() : Component;
    // For 2 columns of 3 rows this describes 3 columns of 2 lanes, one for each stored row. Result
    // still comes from the D passed in, so a row-major type has to translate to the same LLVM
    // shape as this one.
    SpvType *RowsD = makeMatrix(Rows, Columns, DComponent, matrixStrideOf(D));
    S = makeMatrix(Rows, Columns, Component, matrixStrideOf(S));
    D = RowsD;
  }
  return convertMemberwise(T, D, S, V, Result);
}

// Undefined floats, float vectors and float matrices become zero, so all uses see the same value,
// whereas LLVM may pick a different value at each use of an undef. Other types, including arrays
// and structs of floats, stay undefined.
Value *translateUndefInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  SpvType *Type = getSpvValueType(Inst);
  llvm::Type *Result = T.translateType(Type);
  if (!Result)
    return nullptr;
  if (Result->isFPOrFPVectorTy())
    return Constant::getNullValue(Result);
  // A matrix translates to a struct, which the floating-point test above does not recognise, so
  // its component type is checked instead.
  if (isMatrixType(Type) && Type->getMatrixComponentType() &&
      Type->getMatrixComponentType()->getKind() == SpvObjectKind::TypeFloat)
    return Constant::getNullValue(Result);
  return UndefValue::get(Result);
}

// Takes one of three ways: matrices may need a transpose, handles are passed on or fetched from
// their variable, and the rest is an ordinary load followed by a layout conversion where the types
// differ.
Value *translateLoadInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  SpvObject *Pointer = getOperandObject(Inst, 0);
  Value *Address = getOperandValue(T, Inst, 0);
  SpvType *ResultType = getSpvValueType(Inst);
  Type *Result = T.translateType(ResultType);
  if (!Address || !Result || !Address->getType()->isPointerTy())
    return nullptr;
  auto *Pointee = spvDynCast<SpvType>(getSpvPointeeOf(Pointer));
  const SpvAccessRecord Access = SpvAccessRecord::fromInstruction(*Inst);
  Type *Stored = Address->getType()->getPointerElementType();
  if (pointsToMatrix(Pointer)) {
    const bool RowMajor = reachesRowMajorMatrix(T, Pointer);
    // A false RowMajor can also mean that the check failed, so this test must come before it is
    // used.
    if (T.hasFailed())
      return nullptr;
    Value *Loaded = T.loadWithAccess(Stored, Address, Access, Pointer);
    if (!RowMajor)
      return Loaded->getType() == Result ? Loaded : convertLayout(T, ResultType, Pointee, Loaded);
    // Wide has the pointee's shape and RowMajor but no MatrixStride. Converting to it first
    // removes the stride's padding, and the transpose then turns the stored rows into the columns
    // of the result.
    SpvType *Wide = makeMatrix(Pointee->getElementCount(), Pointee->getRowCount(),
                               Pointee->getMatrixComponentType(), rowMajorOnly());
    Value *Rows = convertLayout(T, Wide, Pointee, Loaded);
    if (!Rows)
      return nullptr;
    return T.callBuiltin("transpose", {Rows}, {Wide}, Result, TransposeAttributeSet,
                         /*Mangle=*/true, /*Relaxed=*/false);
  }
  // A handle reached through an access chain is already the value in Address, so no load is made.
  // Only a variable used directly is read, through loadHandle.
  if (isHandleKind(ResultType))
    return isVariableAddress(Address) && spvDynCast<SpvVariable>(Pointer)
               ? T.loadHandle(spvDynCast<SpvVariable>(Pointer))
               : Address;
  // An opaque type has no size, and LLVM cannot load it.
  if (!Stored->isSized())
    return T.fail("The SPIR-V module loads through a pointer to a type without a size.");
  Value *Loaded = T.loadWithAccess(Stored, Address, Access, Pointer);
  // The types can differ in decorations alone. If both have the same LLVM type, convertLayout
  // returns the loaded value as it is.
  if (Pointee && !Pointee->isEqual(*ResultType))
    return convertLayout(T, ResultType, Pointee, Loaded);
  return Loaded;
}

// A store produces no value, so null is returned on success as well as on failure. Callers cannot
// tell the two apart by the result.
Value *translateStoreInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  SpvObject *Pointer = getOperandObject(Inst, 0);
  SpvObject *Object = getOperandObject(Inst, 1);
  Value *Address = getOperandValue(T, Inst, 0);
  Value *V = getOperandValue(T, Inst, 1);
  if (!Address || !V || !Address->getType()->isPointerTy())
    return nullptr;
  auto *Pointee = spvDynCast<SpvType>(getSpvPointeeOf(Pointer));
  SpvType *ObjectType = getSpvValueType(Object);
  // Only a store to the whole variable counts. A store through an access chain has an instruction
  // as its pointer and leaves the flags alone.
  if (auto *Variable = spvDynCast<SpvVariable>(Pointer))
    if (Variable->getStorageClass() == spvtr::ScFunction && Pointee &&
        (Pointee->getKind() == SpvObjectKind::TypeArray ||
         Pointee->getKind() == SpvObjectKind::TypeStruct) &&
        isConstantKind(Object->getKind()))
      T.addPipelineFlags(ConstantAggregateStoreFlag);
  SpvIRBuilder &B = T.getBuilder();
  if (pointsToMatrix(Pointer)) {
    const bool RowMajor = reachesRowMajorMatrix(T, Pointer);
    if (T.hasFailed())
      return nullptr;
    if (RowMajor) {
      // Gather row r from lane r of every column; the rows are stored one
      // by one, so the instruction's alignment does not apply to them.
      const uint32_t Columns = ObjectType->getElementCount();
      // With 2 columns and 3 rows the code makes three stores of two lanes. Row 1 is lane 1 of
      // column 0 followed by lane 1 of column 1.
      const uint32_t Rows = ObjectType->getRowCount();
      auto *ObjectStruct = dyn_cast<StructType>(V->getType());
      if (!ObjectStruct || ObjectStruct->getNumElements() == 0)
        return T.fail("Internal error: the SPIR-V translator met a matrix value that is not "
                      "a matrix struct.");
      auto *ColumnArray = cast<ArrayType>(ObjectStruct->getElementType(0));
      // Padding is checked separately for the value's columns and for the rows in memory, because
      // the value and the pointee can have different layouts.
      const bool PaddedColumns = T.isPaddedElement(ColumnArray->getElementType());
      std::vector<Value *> ColumnValues;
      for (uint32_t I = 0; I < Columns; ++I) {
        std::vector<uint32_t> Path{0, I};
        if (PaddedColumns)
          Path.push_back(0);
        ColumnValues.push_back(B.CreateExtractValue(V, Path));
      }
      Type *Stored = Address->getType()->getPointerElementType();
      // In row-major memory the array inside the matrix struct holds rows, so an index into it is
      // a row number and its vectors have one lane per column.
      auto *RowArray = cast<ArrayType>(cast<StructType>(Stored)->getElementType(0));
      const bool PaddedRows = T.isPaddedElement(RowArray->getElementType());
      for (uint32_t R = 0; R < Rows; ++R) {
        // The first 0 steps over the pointer, the second enters the matrix struct, and R picks the
        // row.
        std::vector<Value *> Indices{B.getInt32(0), B.getInt32(0), B.getInt32(R)};
        if (PaddedRows)
          Indices.push_back(B.getInt32(0));
        Value *RowAddress = B.CreateGEP(Stored, Address, Indices);
        Type *RowType = RowAddress->getType()->getPointerElementType();
        Value *Row = UndefValue::get(RowType);
        for (uint32_t I = 0; I < Columns; ++I)
          Row = B.CreateInsertElement(Row, B.CreateExtractElement(ColumnValues[I], B.getInt32(R)),
                                      B.getInt32(I));
        T.storeWithAccess(Row, RowAddress, SpvAccessRecord(), Pointer);
      }
      return nullptr;
    }
    V = convertLayout(T, Pointee, ObjectType, V);
  } else if (Pointee && ObjectType && !Pointee->isEqual(*ObjectType)) {
    V = convertLayout(T, Pointee, ObjectType, V);
  }
  // Both conversions above give null when they fail, and nothing must be stored then.
  if (!V)
    return nullptr;
  T.storeWithAccess(V, Address, SpvAccessRecord::fromInstruction(*Inst), Pointer);
  return nullptr;
}

Value *translateCopyMemoryInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Target = getOperandValue(T, Inst, 0);
  Value *Source = getOperandValue(T, Inst, 1);
  if (!Target || !Source || !Target->getType()->isPointerTy() || !Source->getType()->isPointerTy())
    return nullptr;
  // The target decides the type that is copied. If the source points to another type, only its
  // pointee type is changed and its address space is kept, so the same bytes are read as the
  // target's type.
  Type *Element = Target->getType()->getPointerElementType();
  if (Source->getType()->getPointerElementType() != Element)
    Source = T.getBuilder().CreatePointerCast(
        Source, Element->getPointerTo(Source->getType()->getPointerAddressSpace()));
  // One access record, read from the instruction, applies to both the load and the store.
  const SpvAccessRecord Access = SpvAccessRecord::fromInstruction(*Inst);
  Value *V = T.loadWithAccess(Element, Source, Access);
  T.storeWithAccess(V, Target, Access);
  return nullptr;
}

// Builds the address in two stages. First the leading index is set: the element step of a pointer
// chain, or 0 for an ordinary one. Then the remaining indices walk the pointee. Chains that end at
// handles go to translateHandleChain instead, and a final vector lane is addressed through a cast.
Value *translateAccessChainInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  const uint32_t Opcode = Inst->getOpcode();
  // Opcode 70 is in both tests: it steps over the pointer and is in bounds as well.
  const bool PtrChain = Opcode == 67 || Opcode == 70;
  const bool InBounds = Opcode == 66 || Opcode == 70;
  SpvObject *BaseObject = getOperandObject(Inst, 0);
  Value *Base = getOperandValue(T, Inst, 0);
  if (!Base || !Base->getType()->isPointerTy())
    return nullptr;
  std::vector<SpvObject *> Indices;
  for (uint32_t Slot = 1; Slot < Inst->getOperandCount(); ++Slot)
    Indices.push_back(Inst->getOperand(Slot).getObject());
  // An operand without an object is a literal, which the type walks and getValue calls below
  // cannot take, so all indices are checked before any is used.
  for (SpvObject *Index : Indices)
    if (!Index)
      return T.fail("Internal error: the SPIR-V translator met an access chain with a "
                    "literal index.");
  SpvIRBuilder &B = T.getBuilder();
  auto *Pointee = spvDynCast<SpvType>(getSpvPointeeOf(BaseObject));
  std::vector<Value *> List;
  ArrayRef<SpvObject *> MemberIndices = Indices;
  if (PtrChain) {
    if (Indices.empty())
      return T.fail("Internal error: the SPIR-V translator met a pointer access chain without "
                    "its element.");
    Value *Element = T.getValue(Indices.front());
    if (!Element)
      return nullptr;
    if (!Element->getType()->isIntegerTy())
      return failChainIndex(T);
    // The first index of a pointer chain moves the pointer itself and selects no member, so the
    // type walk must not see it.
    MemberIndices = MemberIndices.drop_front();
    const SpvType *PointerType = getSpvValueType(BaseObject);
    const uint32_t Storage =
        PointerType ? static_cast<const SpvTypePointer *>(PointerType)->getStorageClass() : 0;
    const uint32_t *Stride =
        PointerType ? PointerType->findDecorationLiteral(SpvDecoration::ArrayStride) : nullptr;
    // A GEP steps by the size of the LLVM type, which would be wrong here. With a stride of 16, a
    // 12-byte element and index 3, the base moves by 48 bytes. The element index then becomes 0 so
    // that the step is not applied twice.
    if (hasExplicitLayout(Storage) && Stride && Pointee && *Stride != Pointee->getSizeInBytes()) {
      // The stride is not the element's size: step in bytes.
      const unsigned Space = Base->getType()->getPointerAddressSpace();
      Type *Original = Base->getType();
      Value *Bytes = B.CreatePointerCast(Base, B.getInt8PtrTy(Space));
      Value *Offset = B.CreateMul(Element, ConstantInt::get(Element->getType(), *Stride));
      Bytes = B.CreateGEP(B.getInt8Ty(), Bytes, Offset);
      Base = B.CreatePointerCast(Bytes, Original);
      Element = ConstantInt::get(Element->getType(), 0);
    }
    List.push_back(Element);
  } else {
    // Arrays are stripped so that a chain ending at an array of handles is also treated as a
    // handle chain.
    int32_t Arrays = 0;
    SpvType *Reached = walkIndices(Pointee, Indices);
    const SpvType *Stripped = Reached ? Reached->stripArrays(Arrays) : nullptr;
    if (isHandleKind(Stripped))
      return translateHandleChain(T, Inst, Base, Indices);
    List.push_back(B.getInt32(0));
  }
  // Nothing is left to walk: either a pointer chain with only its element step, or an ordinary
  // chain without indices.
  if (MemberIndices.empty())
    return gep(T, Base, List, InBounds);
  std::vector<SpvObject *> Ordered(MemberIndices.begin(), MemberIndices.end());
  // The last two indices are a column and a row if the ones before them reach a matrix. Row-major
  // memory stores rows first, so they trade places: member 1, column 2, row 0 becomes 1, 0, 2.
  // With exactly two indices the pointee itself is tested.
  if (Ordered.size() >= 2) {
    SpvType *Reached = walkIndices(Pointee, ArrayRef<SpvObject *>(Ordered).drop_back(2));
    if (isMatrixType(Reached) && carriesRowMajor(Reached))
      std::swap(Ordered[Ordered.size() - 2], Ordered.back());
  }
  Type *Stored = Base->getType()->getPointerElementType();
  // The last index is held back until the type it applies to is known, because a vector lane needs
  // a different address from a member or an array element.
  Type *Reached = appendGepIndices(T, Stored, ArrayRef<SpvObject *>(Ordered).drop_back(), List);
  if (!Reached)
    return nullptr;
  if (auto *Vector = dyn_cast<FixedVectorType>(Reached)) {
    // A lane is addressed through an array of packed one-member structs.
    Value *Last = T.getValue(Ordered.back());
    if (!Last)
      return nullptr;
    if (!Last->getType()->isIntegerTy())
      return failChainIndex(T);
    // List now ends at the whole vector, since appendGepIndices has already stepped into any
    // padding struct.
    Value *VectorAddress = gep(T, Base, List, InBounds);
    // For four floats the vector is viewed as an array of four packed structs of one float.
    // Packing keeps the lanes directly next to each other, and the final 0 steps into the struct,
    // so the result points to the component type.
    auto *Lane = StructType::get(T.getContext(), {Vector->getElementType()}, /*isPacked=*/true);
    auto *Lanes = ArrayType::get(Lane, Vector->getNumElements());
    Value *LanesAddress = B.CreatePointerCast(
        VectorAddress, Lanes->getPointerTo(VectorAddress->getType()->getPointerAddressSpace()));
    return B.CreateGEP(Lanes, LanesAddress, {B.getInt32(0), Last, B.getInt32(0)});
  }
  // The same List is extended, so one GEP covers the whole chain.
  if (!appendGepIndices(T, Reached, ArrayRef<SpvObject *>(Ordered).take_back(), List))
    return nullptr;
  return gep(T, Base, List, InBounds);
}

// The index may be a runtime value. LLVM gives poison for a lane outside the vector, and no check
// is added here.
Value *translateVectorExtractDynamicInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Vector = getOperandValue(T, Inst, 0);
  Value *Index = getOperandValue(T, Inst, 1);
  return Vector && Index ? T.getBuilder().CreateExtractElement(Vector, Index) : nullptr;
}

Value *translateVectorInsertDynamicInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Vector = getOperandValue(T, Inst, 0);
  Value *Component = getOperandValue(T, Inst, 1);
  Value *Index = getOperandValue(T, Inst, 2);
  return Vector && Component && Index ? T.getBuilder().CreateInsertElement(Vector, Component, Index)
                                      : nullptr;
}

// SPIR-V allows operands of different lengths and numbers the lanes of Second right after those of
// First. LLVM needs equal lengths, so the shorter operand is widened and the component numbers are
// adjusted to match.
Value *translateVectorShuffleInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *First = getOperandValue(T, Inst, 0);
  Value *Second = getOperandValue(T, Inst, 1);
  if (!First || !Second)
    return nullptr;
  auto *FirstType = dyn_cast<FixedVectorType>(First->getType());
  auto *SecondType = dyn_cast<FixedVectorType>(Second->getType());
  if (!FirstType || !SecondType)
    return T.fail("Internal error: the SPIR-V translator met a shuffle of a value that is not "
                  "a vector.");
  const uint32_t C = FirstType->getNumElements();
  const uint32_t D = SecondType->getNumElements();
  const bool WidenedFirst = C < D;
  if (C < D)
    First = widenVector(T, First, SecondType);
  else if (D < C)
    Second = widenVector(T, Second, FirstType);
  std::vector<int> Mask;
  for (uint32_t Slot = 2; Slot < Inst->getOperandCount(); ++Slot) {
    const uint32_t Component = Inst->getOperand(Slot).getLiteral();
    // With C = 2 and D = 4, First is widened to 4 lanes, so Second starts at 4 instead of 2.
    // Component 3, lane 1 of Second, becomes 3 + (4 - 2) = 5. If Second was widened instead, it
    // still starts at C and no shift is needed.
    if (Component == UndefinedShuffleComponent)
      Mask.push_back(-1);
    else
      Mask.push_back(
          static_cast<int>(WidenedFirst && Component >= C ? Component + (D - C) : Component));
  }
  return T.getBuilder().CreateShuffleVector(First, Second, Mask);
}

Value *translateCompositeConstructInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  SpvType *ResultType = getSpvValueType(Inst);
  Type *Result = T.translateType(ResultType);
  if (!Result)
    return nullptr;
  std::vector<Value *> Parts;
  for (uint32_t Slot = 0; Slot < Inst->getOperandCount(); ++Slot) {
    Value *Part = getOperandValue(T, Inst, Slot);
    if (!Part)
      return nullptr;
    // A vector may be built from smaller vectors, so the operand number need not be the lane
    // number and no element type is looked up. For other results operand Slot is element Slot, and
    // a part whose type differs is brought to that element's layout.
    if (!isa<FixedVectorType>(Result)) {
      SpvType *Element = ResultType->getElementType(Slot);
      SpvType *PartType = getSpvValueType(getOperandObject(Inst, Slot));
      if (Element && PartType && !PartType->isEqual(*Element))
        Part = convertLayout(T, Element, PartType, Part);
      if (!Part)
        return nullptr;
    }
    Parts.push_back(Part);
  }
  return T.buildComposite(Result, Parts);
}

Value *translateCompositeExtractInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Composite = getOperandValue(T, Inst, 0);
  const uint32_t Count = Inst->getOperandCount();
  // Without an index the composite itself is the result.
  if (!Composite || Count < 2)
    return Composite;
  SpvIRBuilder &B = T.getBuilder();
  // Stops before the last literal to see what that literal applies to. With a single index the
  // range is empty and Reached is the composite's own type.
  std::vector<uint32_t> Path = getLiteralIndexPath(T, Composite->getType(), Inst, 1, Count - 1);
  Type *Reached = Path.empty() ? Composite->getType()
                               : ExtractValueInst::getIndexedType(Composite->getType(), Path);
  if (!Reached)
    return T.fail("Internal error: the SPIR-V translator met an index path that leaves its "
                  "aggregate.");
  Value *Result;
  // The last literal is a lane number, which needs extractelement because extractvalue stops at
  // vectors.
  if (isa<FixedVectorType>(Reached)) {
    Value *Vector = Path.empty() ? Composite : B.CreateExtractValue(Composite, Path);
    Result = B.CreateExtractElement(Vector, B.getInt32(Inst->getOperand(Count - 1).getLiteral()));
  } else {
    // The path is built again from all the literals rather than extended by one, as the last index
    // may need extra steps into wrapper structs.
    Path = getLiteralIndexPath(T, Composite->getType(), Inst, 1, Count);
    if (!ExtractValueInst::getIndexedType(Composite->getType(), Path))
      return T.fail("Internal error: the SPIR-V translator met an index path that leaves its "
                    "aggregate.");
    Result = B.CreateExtractValue(Composite, Path);
  }
  // The element keeps the layout it has inside the composite, which can differ from the
  // instruction's result type by decorations.
  SpvType *CompositeType = getSpvValueType(getOperandObject(Inst, 0));
  SpvType *ElementType =
      CompositeType ? CompositeType->getCompositeElementType(*Inst, 1, Count) : nullptr;
  SpvType *ResultType = getSpvValueType(Inst);
  if (ElementType && ResultType && !ResultType->isEqual(*ElementType))
    return convertLayout(T, ResultType, ElementType, Result);
  return Result;
}

// The object comes first and the composite second, with the indices from operand 2 on. The object
// is converted to the layout of the element it replaces before it is inserted, and Composite's own
// value is left as it was, since the insert yields a new one.
Value *translateCompositeInsertInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Object = getOperandValue(T, Inst, 0);
  Value *Composite = getOperandValue(T, Inst, 1);
  const uint32_t Count = Inst->getOperandCount();
  if (!Object || !Composite || Count < 3)
    return nullptr;
  SpvType *CompositeType = getSpvValueType(getOperandObject(Inst, 1));
  SpvType *ObjectType = getSpvValueType(getOperandObject(Inst, 0));
  SpvType *ElementType =
      CompositeType ? CompositeType->getCompositeElementType(*Inst, 2, Count) : nullptr;
  if (ElementType && ObjectType && !ObjectType->isEqual(*ElementType))
    Object = convertLayout(T, ElementType, ObjectType, Object);
  if (!Object)
    return nullptr;
  std::vector<uint32_t> Literals;
  // The literals are passed as SPIR-V indices, in the same form as the single index
  // convertMemberwise passes to insertAtPath, and not as a path from buildIndexPath.
  for (uint32_t Slot = 2; Slot < Count; ++Slot)
    Literals.push_back(Inst->getOperand(Slot).getLiteral());
  return T.insertAtPath(Object, Composite, Literals);
}

// LLVM values do not change once made, so the copy can share the operand's value and no
// instruction is needed.
Value *translateCopyObjectInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  return getOperandValue(T, Inst, 0);
}

Value *translateSelectInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Condition = getOperandValue(T, Inst, 0);
  Value *Chosen = getOperandValue(T, Inst, 1);
  Value *Other = getOperandValue(T, Inst, 2);
  if (!Condition || !Chosen || !Other)
    return nullptr;
  Value *Flag = T.toBool(Condition);
  if (!Flag)
    return nullptr;
  // LLVM's select needs both objects to have the same type. This compares translated types, so
  // objects whose SPIR-V types differ but translate alike are accepted.
  if (Chosen->getType() != Other->getType())
    return T.fail("The SPIR-V module selects between objects of two different types.");
  return T.getBuilder().CreateSelect(Flag, Chosen, Other);
}

// The two types match in structure but may differ in layout decorations, so the copy is a layout
// conversion member by member, or V itself if the LLVM types agree.
Value *translateCopyLogicalInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *V = getOperandValue(T, Inst, 0);
  return V ? convertLayout(T, getSpvValueType(Inst), getSpvValueType(getOperandObject(Inst, 0)), V)
           : nullptr;
}

} // namespace pxc
