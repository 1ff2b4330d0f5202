//===- Assignment.cpp - Stores into l-values ------------------------------===//
//
// An assignment stores its value where the left side lives: a register or
// an alloca, a global, a block member, a parameter of the function. A
// swizzle or component target writes only its lanes: the whole vector is
// read, the lanes replaced and the vector written back, except in buffers,
// shared variables and patch outputs, which other invocations write too:
// there each lane is stored on its own so that other lanes stay untouched.
// An element of a swizzle at a computed index is always stored alone, as
// the right side may have written the vector's other lanes.
// A column of a row-major buffer matrix is a lane of each stored row: the
// store goes to a column-major copy, whose column then goes to the rows.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/LayoutTypes.h"
#include "glsl/codegen/RecordTypes.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// The address spaces of shared variables and of patch outputs.
constexpr unsigned SharedSpace = 3;
constexpr unsigned PatchOutputSpace = 20;

// The swizzle record of a selection node, or null.
const ComponentSelectionRecord *swizzleOf(SymbolTable *Table, const ParseTreeNode *Node) {
  ParseTreeNode *Field = Node && Node->kind == PNK_FieldSelection ? childAt(Node, 1) : nullptr;
  auto *Record =
      Field ? static_cast<const ComponentSelectionRecord *>(SymTabGetData(Table, Field->symbolId))
            : nullptr;
  return Record && Record->kind == SK_ComponentSelection && Record->count <= 4 ? Record : nullptr;
}

// The variable a swizzle target selects from, named alone, and the lanes
// of it that the target names: through parentheses and swizzles of
// swizzles (v.wy.x is lane 3 of v). Null for any other target.
ParseTreeNode *swizzledVariable(SymbolTable *Table, ParseTreeNode *Node,
                                SmallVectorImpl<uint32_t> &Lanes) {
  const ComponentSelectionRecord *Swizzle = swizzleOf(Table, Node);
  if (!Swizzle)
    return nullptr;
  Lanes.assign(Swizzle->components, Swizzle->components + Swizzle->count);
  ParseTreeNode *Base = UnwrappedNode(childAt(Node, 0));
  while (const ComponentSelectionRecord *Inner = swizzleOf(Table, Base)) {
    for (uint32_t &Lane : Lanes) {
      if (Lane >= Inner->count)
        return nullptr;
      Lane = Inner->components[Lane];
    }
    Base = UnwrappedNode(childAt(Base, 0));
  }
  return Base && Base->kind == PNK_Leaf ? Base : nullptr;
}

// The variable at the bottom of a target's element path (p in
// p[1].zx[n]), when the path selects from one; null for the variable
// itself.
ParseTreeNode *elementPathRoot(ParseTreeNode *Node) {
  ParseTreeNode *Root = nullptr;
  while (Node && (Node->kind == PNK_Index || Node->kind == PNK_FieldSelection)) {
    Root = UnwrappedNode(childAt(Node, 0));
    Node = Root;
  }
  return Root && Root->kind == PNK_Leaf ? Root : nullptr;
}

// The swizzle an index selects from (v.zx in v.zx[i]), or null.
ParseTreeNode *indexedSwizzle(SymbolTable *Table, ParseTreeNode *Node) {
  ParseTreeNode *Aggregate =
      Node && Node->kind == PNK_Index ? UnwrappedNode(childAt(Node, 0)) : nullptr;
  return swizzleOf(Table, Aggregate) ? Aggregate : nullptr;
}

// The lane of Vector that element Index of a swizzle of it (of lanes
// Lanes) is; null when the lanes are not Vector's. An index past the
// swizzle is bounded as a read at a computed index bounds it (masked for
// two and four lanes, clamped to the last for three), so that the write
// stays in the lanes the swizzle names.
Value *swizzleLane(GLSLIRBuilder &B, FixedVectorType *Vector, ArrayRef<uint32_t> Lanes,
                   Value *Index) {
  const uint32_t Count = uint32_t(Lanes.size());
  if (!Count || llvm::any_of(Lanes, [&](uint32_t L) { return L >= Vector->getNumElements(); }))
    return nullptr;
  if (auto *Constant = dyn_cast<ConstantInt>(Index)) {
    uint64_t K = Constant->getValue().getLimitedValue();
    K = isPowerOf2_32(Count) ? K & (Count - 1) : std::min<uint64_t>(K, Count - 1);
    return B.getInt32(Lanes[K]);
  }
  Index = B.CreateSExtOrTrunc(Index, B.getInt32Ty());
  if (isPowerOf2_32(Count))
    Index = B.CreateAnd(Index, B.getInt32(Count - 1));
  Value *Lane = B.getInt32(Lanes[Count - 1]);
  for (uint32_t K = Count - 1; K-- > 0;)
    Lane = B.CreateSelect(B.CreateICmpEQ(Index, B.getInt32(K)), B.getInt32(Lanes[K]), Lane);
  return Lane;
}

// The value for one lane of Vector: lane Lane of V when V is a vector, V
// itself when a scalar; in Vector's element type.
Value *laneValue(AST_Translator &T, FixedVectorType *Vector, Value *V, uint32_t Lane) {
  if (V->getType()->isVectorTy())
    V = T.builder.CreateExtractElement(V, T.builder.getInt32(Lane));
  return V->getType() == Vector->getElementType()
             ? V
             : T.convertValue(Vector->getElementType(), V, 0, 0);
}

// A value to store into a lane of a vector, and the lane: chosen by a
// computed index into a swizzle of the vector.
struct IndexedLane {
  Value *value = nullptr;
  Value *lane = nullptr;
};

// The lane element Index of a swizzle of Vector (of lanes Lanes) is, and
// V as its value. Nulls, counted, when Index is null or the lanes are not
// Vector's.
IndexedLane indexedLane(AST_Translator &T, FixedVectorType *Vector, ArrayRef<uint32_t> Lanes,
                        Value *Index, Value *V) {
  Value *At = Index ? swizzleLane(T.builder, Vector, Lanes, Index) : nullptr;
  Value *Lane = At ? laneValue(T, Vector, V, 0) : nullptr;
  if (!Lane || T.hasError) {
    if (!T.hasError)
      T.failWithInternalError();
    return {};
  }
  return {Lane, At};
}

// Whether a vector read through P came from read-only storage (a uniform,
// an input): a target read from it is a copy, which a store cannot reach.
bool isReadOnlyCopy(Value *P) {
  auto *Global = dyn_cast<GlobalVariable>(getUnderlyingObject(P));
  return Global && Global->isConstant();
}

// Whether the storage at P is written by other invocations too (shared
// variables, patch outputs): a store there writes only its own lanes.
bool isSharedByInvocations(Value *P) {
  unsigned Space = P->getType()->getPointerAddressSpace();
  return Space == SharedSpace || Space == PatchOutputSpace;
}

// P, the address of a vector of type Vector, as the address of an array
// of its lanes, so that a lane can be stored alone.
Value *laneArray(AST_Translator &T, Value *P, FixedVectorType *Vector) {
  Type *Lanes = ArrayType::get(Vector->getElementType(), Vector->getNumElements());
  Value *Array =
      T.builder.CreateBitCast(P, Lanes->getPointerTo(P->getType()->getPointerAddressSpace()));
  T.copyPrecisionState(P, Array);
  return Array;
}

// The address space of a stage's outputs.
constexpr unsigned OutputSpace = 13;

bool holdsPadding(Type *T) {
  if (isPaddingType(T))
    return true;
  if (auto *Struct = dyn_cast<StructType>(T))
    return llvm::any_of(Struct->elements(), holdsPadding);
  if (auto *Array = dyn_cast<ArrayType>(T))
    return holdsPadding(Array->getElementType());
  return false;
}

// Stores V's leaves at Base's element Path one by one: an output's padding
// words are no part of it and stay unwritten.
void storeLeaves(AST_Translator &T, Value *V, Value *Base, SmallVectorImpl<Value *> &Path,
                 bool Volatile) {
  Type *Shape = V->getType();
  if (isPaddingType(Shape))
    return;
  unsigned Count = isa<StructType>(Shape)  ? cast<StructType>(Shape)->getNumElements()
                   : isa<ArrayType>(Shape) ? unsigned(cast<ArrayType>(Shape)->getNumElements())
                                           : 0;
  if (!Count && !Shape->isAggregateType()) {
    Value *At = T.builder.CreateInBoundsGEP(getPointerElementType(Base->getType()), Base, Path);
    T.storeValue(V, At, Volatile);
    return;
  }
  for (unsigned I = 0; I < Count && !T.hasError; ++I) {
    Path.push_back(T.builder.getInt32(I));
    storeLeaves(T, T.builder.CreateExtractValue(V, I), Base, Path, Volatile);
    Path.pop_back();
  }
}

// The load under a bool vector read from memory, which holds its lanes
// as words (sext (icmp ne (load P), 0)), or null.
Value *storedBoolVector(Value *V) {
  auto *Widened = dyn_cast<CastInst>(V);
  auto *Compare = Widened && (isa<SExtInst>(Widened) || isa<ZExtInst>(Widened))
                      ? dyn_cast<ICmpInst>(Widened->getOperand(0))
                      : nullptr;
  if (!Compare || Compare->getPredicate() != ICmpInst::ICMP_NE)
    return nullptr;
  auto *Zero = dyn_cast<Constant>(Compare->getOperand(1));
  auto *Load = dyn_cast<LoadInst>(Compare->getOperand(0));
  return Zero && Zero->isNullValue() && Load && Load->getType() == Widened->getType() ? Load
                                                                                      : nullptr;
}

} // namespace

Value *AST_Translator::findSwizzleSource(Value *V, bool &Direct,
                                         SmallVectorImpl<uint32_t> &Components) {
  Direct = false;
  Components.clear();
  Value *Source = nullptr;
  if (auto *Shuffle = dyn_cast<ShuffleVectorInst>(V)) {
    for (int Lane : Shuffle->getShuffleMask())
      Components.push_back(uint32_t(Lane));
    Source = Shuffle->getOperand(0);
  } else if (auto *Extract = dyn_cast<ExtractElementInst>(V)) {
    auto *Index = dyn_cast<ConstantInt>(Extract->getIndexOperand());
    if (!Index)
      return nullptr;
    Components.push_back(Index->getValue().getActiveBits() <= 64 ? uint32_t(Index->getZExtValue())
                                                                 : ~0u);
    Source = Extract->getVectorOperand();
  } else if (isa<LoadInst>(V)) {
    Direct = true;
    return V;
  } else if (auto *Arg = dyn_cast<Argument>(V);
             Arg && Arg->getParent() == currentFunction && currentFunctionSymbol &&
             Arg->getArgNo() < currentFunctionSymbol->parameterCount) {
    Direct = true;
    Value *Storage = Arg;
    if (!Arg->getType()->isPointerTy())
      Storage =
          demoteArgument(Arg->getArgNo(), currentFunctionSymbol->parameterIds[Arg->getArgNo()]);
    if (!Storage)
      return nullptr;
    return loadWithPrecisionState(getPointerElementType(Storage->getType()), Storage, false);
  } else {
    return nullptr;
  }
  if (Value *Stored = storedBoolVector(Source))
    Source = Stored;
  if (isa<LoadInst>(Source))
    return Source;
  bool InnerDirect = false;
  SmallVector<uint32_t, 4> Inner;
  Value *Load = findSwizzleSource(Source, InnerDirect, Inner);
  if (Load && !InnerDirect)
    for (uint32_t &Lane : Components) {
      if (Lane >= Inner.size())
        return nullptr;
      Lane = Inner[Lane];
    }
  return Load;
}

Value *AST_Translator::insertComponents(Value *Vector, Value *V, ArrayRef<uint32_t> Components) {
  auto *VectorType = dyn_cast<FixedVectorType>(Vector->getType());
  if (!VectorType) {
    failWithInternalError();
    return Vector;
  }
  for (uint32_t I = 0; I < Components.size(); ++I) {
    if (Components[I] >= VectorType->getNumElements()) {
      failWithInternalError();
      return Vector;
    }
    Vector = builder.CreateInsertElement(Vector, laneValue(*this, VectorType, V, I),
                                         builder.getInt32(Components[I]));
  }
  return Vector;
}

// Writes the lanes of a swizzle whose base is a register variable, or the
// lane an index into such a swizzle chose: the register takes the vector
// with those lanes replaced.
static Value *storeRegisterLanes(AST_Translator &T, ParseTreeNode *Node, Value *V) {
  SmallVector<uint32_t, 4> Lanes;
  ParseTreeNode *Swizzle = indexedSwizzle(T.symbolTable, Node);
  ParseTreeNode *Base = swizzledVariable(T.symbolTable, Swizzle ? Swizzle : Node, Lanes);
  if (!Base)
    return nullptr;
  auto Known = T.symbolValues.find(Base->symbolId);
  uint32_t Id = 0;
  AllocaInst *Slot = nullptr;
  if (Known == T.symbolValues.end() || !Known->second ||
      !(T.decodeRegisterPointer(Known->second, Id, &Slot) || Slot))
    return nullptr;
  Value *Register = Known->second;
  Value *Current = T.loadRegister(Register);
  if (!Current)
    return nullptr;
  if (!Current->getType()->isVectorTy()) {
    // The only lane of a scalar.
    T.storeValue(
        V->getType()->isVectorTy() ? T.builder.CreateExtractElement(V, T.builder.getInt32(0)) : V,
        Register, false);
    return V;
  }
  if (Swizzle) {
    // The index was evaluated when the target was.
    auto *Vector = cast<FixedVectorType>(Current->getType());
    Value *Index = T.translateIndexOnce(childAt(Node, 1));
    IndexedLane Store = indexedLane(T, Vector, Lanes, Index, V);
    if (!Store.value)
      return nullptr;
    T.storeValue(T.builder.CreateInsertElement(Current, Store.value, Store.lane), Register, false);
    return V;
  }
  T.storeValue(T.insertComponents(Current, V, Lanes), Register, false);
  return V;
}

// The alloca under Target's address: through element steps, casts, and
// the loads and lane selections of a swizzle target.
static AllocaInst *targetAlloca(Value *Target) {
  Value *V = Target;
  for (;;) {
    if (auto *GEP = dyn_cast<GetElementPtrInst>(V))
      V = GEP->getPointerOperand();
    else if (auto *Cast = dyn_cast<CastInst>(V))
      V = Cast->getOperand(0);
    else if (auto *Load = dyn_cast<LoadInst>(V))
      V = Load->getPointerOperand();
    else if (auto *Extract = dyn_cast<ExtractElementInst>(V))
      V = Extract->getVectorOperand();
    else if (auto *Shuffle = dyn_cast<ShuffleVectorInst>(V))
      V = Shuffle->getOperand(0);
    else
      return dyn_cast<AllocaInst>(V);
  }
}

// The rows a store into the copy's column wrote: the lanes of a swizzle,
// the one lane of a component (Lane, possibly computed), or every row
// when neither is found.
static void storedRows(AST_Translator &T, Value *Target, SmallVectorImpl<uint32_t> &Rows,
                       Value *&Lane) {
  Lane = nullptr;
  // A computed index into a swizzle of the column: the lane it chose.
  if (auto *Extract = dyn_cast<ExtractElementInst>(Target);
      Extract && !isa<ConstantInt>(Extract->getIndexOperand())) {
    bool Direct = false;
    SmallVector<uint32_t, 4> Components;
    auto *Load = dyn_cast_or_null<LoadInst>(
        T.findSwizzleSource(Extract->getVectorOperand(), Direct, Components));
    if (auto *Vector = Load && !Direct ? dyn_cast<FixedVectorType>(Load->getType()) : nullptr)
      Lane = swizzleLane(T.builder, Vector, Components, Extract->getIndexOperand());
    return;
  }
  if (isa<ShuffleVectorInst>(Target) || isa<ExtractElementInst>(Target)) {
    bool Direct = false;
    SmallVector<uint32_t, 4> Components;
    if (T.findSwizzleSource(Target, Direct, Components) && !Direct)
      Rows.append(Components.begin(), Components.end());
    return;
  }
  Value *V = Target;
  while (auto *Cast = dyn_cast<CastInst>(V))
    V = Cast->getOperand(0);
  auto *GEP = dyn_cast<GetElementPtrInst>(V);
  if (GEP && !GEP->getResultElementType()->isVectorTy() &&
      !GEP->getResultElementType()->isAggregateType() && GEP->getNumIndices() > 0)
    Lane = GEP->getOperand(GEP->getNumOperands() - 1);
}

// After a store into the column-major copy of a row-major buffer matrix:
// the rows the store wrote take their lane of the copy's column, so that
// the other components keep what other invocations may have written.
static void writeBackRowMajorColumn(AST_Translator &T, Value *Target, bool Volatile) {
  AllocaInst *Copy = targetAlloca(Target);
  auto Pending = Copy ? T.rowMajorColumns.find(Copy) : T.rowMajorColumns.end();
  if (Pending == T.rowMajorColumns.end())
    return;
  AST_Translator::RowMajorColumn Column = Pending->second;
  T.rowMajorColumns.erase(Pending);
  GLSLIRBuilder &B = T.builder;
  Type *CopyType = Copy->getAllocatedType();
  Type *StoredType = getPointerElementType(Column.stored->getType());
  SmallVector<Value *, 4> ColumnPath{B.getInt32(0), B.getInt32(0), Column.column, B.getInt32(0)};
  auto *Lanes =
      dyn_cast_or_null<FixedVectorType>(GetElementPtrInst::getIndexedType(CopyType, ColumnPath));
  if (!Lanes) {
    T.failWithInternalError();
    return;
  }
  SmallVector<uint32_t, 4> Rows;
  Value *Lane = nullptr;
  storedRows(T, Target, Rows, Lane);
  if (Rows.empty() && !Lane)
    for (uint32_t Row = 0; Row < Lanes->getNumElements(); ++Row)
      Rows.push_back(Row);
  // The row's lane of the stored matrix, for a row given as a value.
  unsigned Space = Column.stored->getType()->getPointerAddressSpace();
  auto RowLane = [&](Value *Row) -> Value * {
    SmallVector<Value *, 4> RowPath{B.getInt32(0), B.getInt32(0), Row, B.getInt32(0)};
    auto *RowType =
        dyn_cast_or_null<FixedVectorType>(GetElementPtrInst::getIndexedType(StoredType, RowPath));
    if (!RowType) {
      T.failWithInternalError();
      return nullptr;
    }
    Value *RowPointer = B.CreateInBoundsGEP(StoredType, Column.stored, RowPath);
    Type *RowLanes = ArrayType::get(RowType->getElementType(), RowType->getNumElements());
    Value *Cast = T.copyPrecisionState(
        RowPointer, B.CreatePointerCast(RowPointer, RowLanes->getPointerTo(Space)));
    return B.CreateGEP(RowLanes, Cast, {B.getInt32(0), Column.column});
  };
  if (Lane) {
    // One component, perhaps at a computed row: one store.
    Value *Stored = Target->getType()->isPointerTy()
                        ? T.loadWithPrecisionState(Lanes->getElementType(), Target, false)
                        : B.CreateExtractElement(
                              T.loadWithPrecisionState(
                                  Lanes, B.CreateInBoundsGEP(CopyType, Copy, ColumnPath), false),
                              Lane);
    if (Value *Destination = RowLane(Lane))
      T.storeValue(Stored, Destination, Volatile);
    return;
  }
  Value *Values =
      T.loadWithPrecisionState(Lanes, B.CreateInBoundsGEP(CopyType, Copy, ColumnPath), false);
  for (uint32_t Row : Rows) {
    if (T.hasError)
      return;
    if (Row >= Lanes->getNumElements()) {
      T.failWithInternalError();
      return;
    }
    if (Value *Destination = RowLane(B.getInt32(Row)))
      T.storeValue(B.CreateExtractElement(Values, B.getInt32(Row)), Destination, Volatile);
  }
}

Value *AST_Translator::storeToLValue(ParseTreeNode *Node, Value *Target, Value *V,
                                     uint32_t SourceStructId) {
  Value *Stored = storeToTarget(Node, Target, V, SourceStructId);
  if (Stored && !hasError && !rowMajorColumns.empty()) {
    void *Record = SymTabGetCheckedData(state, symbolTable, Node->symbolId, false, 0);
    QualifiedType *S = Record ? symbolRecordType(Record) : nullptr;
    writeBackRowMajorColumn(*this, Target, S && (S->memoryQualifiers & 3));
  }
  return Stored;
}

Value *AST_Translator::storeToTarget(ParseTreeNode *Node, Value *Target, Value *V,
                                     uint32_t SourceStructId) {
  if (!Node || !Target || !V) {
    if (!hasError)
      failWithInternalError();
    return nullptr;
  }
  Node = UnwrappedNode(Node);
  void *Record = SymTabGetCheckedData(state, symbolTable, Node->symbolId, false, 0);
  QualifiedType *S = Record ? symbolRecordType(Record) : nullptr;
  if (!S) {
    hasError = 1;
    return nullptr;
  }
  bool Volatile = S->memoryQualifiers & 3;
  Type *T = Target->getType();

  // 1. Writes to a parameter of the function being generated.
  if (!T->isPointerTy() && currentFunctionSymbol && currentFunctionSymbol->parameterCount) {
    ParseTreeNode *Base = childAt(Node, 0);
    for (uint32_t K = 0; K < currentFunctionSymbol->parameterCount; ++K) {
      uint32_t Id = currentFunctionSymbol->parameterIds[K];
      if (Node->symbolId == Id) {
        Value *Old = translateRValue(Node, false);
        AllocaInst *Slot = Old ? demoteArgument(K, Id) : nullptr;
        if (!Slot)
          return nullptr;
        storeValue(Old, Slot, false);
        Value *Converted = convertValue(Slot->getAllocatedType(), V, S->structId, 0);
        if (Converted && !hasError)
          storeValue(Converted, Slot, false);
        return Slot;
      }
      if (Node->kind == PNK_FieldSelection && Base && Base->symbolId == Id) {
        bool Direct = false;
        SmallVector<uint32_t, 4> Lanes;
        auto *Load = dyn_cast_or_null<LoadInst>(findSwizzleSource(Target, Direct, Lanes));
        if (!Load) {
          failWithInternalError();
          return nullptr;
        }
        if (Direct && Load->getType() == V->getType())
          storeValue(V, Load->getPointerOperand(), false);
        else
          storeValue(insertComponents(Load, V, Lanes), Load->getPointerOperand(), false);
        return V;
      }
      // An element path into a parameter passed by value: the parameter
      // becomes a local copy for the rest of the function, and the target
      // is taken again in the copy.
      ParseTreeNode *Root = elementPathRoot(Node);
      auto Known = symbolValues.find(Id);
      auto *ByValue =
          Known != symbolValues.end() ? dyn_cast_or_null<Argument>(Known->second) : nullptr;
      if (Root && Root->symbolId == Id && ByValue && !ByValue->getType()->isPointerTy()) {
        Value *Element = demoteArgument(K, Id) ? translateLValue(Node) : nullptr;
        return Element && !hasError ? storeToTarget(Node, Element, V, SourceStructId) : nullptr;
      }
    }
  }

  // 2. A row-major block matrix is transposed back before it is stored.
  if (IsMatrixType(S->typeSpecifier) && Record && *static_cast<uint32_t *>(Record) == SK_Variable) {
    FullySpecifiedType Laid = *static_cast<FullySpecifiedType *>(Record);
    Laid.type = withSelectedMemberLayout(Node->symbolId, Laid.type);
    V = applyMatrixLayout(false, Laid, V);
    if (!V)
      return nullptr;
  }

  // 3. Swizzles and components: registers take their lanes directly.
  if (!T->isPointerTy()) {
    if (Value *Stored = storeRegisterLanes(*this, Node, V))
      return Stored;
    if (hasError)
      return nullptr;
    bool Direct = false;
    SmallVector<uint32_t, 4> Lanes;
    if (auto *Load = dyn_cast_or_null<LoadInst>(findSwizzleSource(Target, Direct, Lanes))) {
      Value *P = Load->getPointerOperand();
      if (isReadOnlyCopy(P)) {
        failWithInternalError();
        return nullptr;
      }
      if (Direct && Target->getType() == V->getType()) {
        storeValue(V, P, Volatile);
      } else if (S->storageQualifier == GSQ_Buffer || isSharedByInvocations(P)) {
        auto *VectorType = dyn_cast<FixedVectorType>(Load->getType());
        if (!VectorType) {
          failWithInternalError();
          return nullptr;
        }
        Value *Array = laneArray(*this, P, VectorType);
        for (uint32_t I = 0; I < Lanes.size(); ++I) {
          if (Lanes[I] >= VectorType->getNumElements()) {
            failWithInternalError();
            return nullptr;
          }
          Value *Lane = laneValue(*this, VectorType, V, I);
          Value *At =
              emitRecordedInstruction(Array, {builder.getInt32(0), builder.getInt32(Lanes[I])}, "");
          storeValue(Lane, At, Volatile);
        }
      } else {
        // The vector as it is now: the right side may have written its
        // other lanes since the target was read.
        Value *Current = loadWithPrecisionState(Load->getType(), P, Volatile);
        storeValue(insertComponents(Current, V, Lanes), P, Volatile);
      }
      return V;
    }
    // The lane a computed index into a swizzle of a loaded vector chose.
    if (auto *Extract = dyn_cast<ExtractElementInst>(Target);
        Extract && !isa<ConstantInt>(Extract->getIndexOperand())) {
      auto *Load =
          dyn_cast_or_null<LoadInst>(findSwizzleSource(Extract->getVectorOperand(), Direct, Lanes));
      auto *VectorType = Load && !Direct ? dyn_cast<FixedVectorType>(Load->getType()) : nullptr;
      if (VectorType) {
        Value *P = Load->getPointerOperand();
        IndexedLane Store = indexedLane(
            *this, VectorType, Lanes, isReadOnlyCopy(P) ? nullptr : Extract->getIndexOperand(), V);
        if (!Store.value)
          return nullptr;
        // The lane alone: the vector was read before the right side ran,
        // which may have written its other lanes, as may other invocations.
        storeValue(Store.value,
                   emitRecordedInstruction(laneArray(*this, P, VectorType),
                                           {builder.getInt32(0), Store.lane}, ""),
                   Volatile);
        return V;
      }
    }
    // 4. One lane of a loaded vector.
    if (auto *Extract = dyn_cast<ExtractElementInst>(Target))
      if (auto *Load = dyn_cast<LoadInst>(Extract->getVectorOperand())) {
        Value *Whole = builder.CreateInsertElement(Load, V, Extract->getIndexOperand());
        storeValue(Whole, Load->getPointerOperand(), Volatile);
        return Whole;
      }
  }

  // 5. The whole target.
  Type *Pointee = T->isPointerTy() ? getPointerElementType(T) : T;
  Value *Converted = convertValue(Pointee, V, S->structId, SourceStructId);
  if (!Converted || hasError)
    return nullptr;
  if (T->isPointerTy()) {
    unsigned Space = T->getPointerAddressSpace();
    if (Space == 18 || Space == 20)
      return storeStageVariable(Space, Target, Converted);
    if (Space == OutputSpace && holdsPadding(Pointee)) {
      SmallVector<Value *, 6> Path{builder.getInt32(0)};
      storeLeaves(*this, Converted, Target, Path, Volatile);
      return hasError ? nullptr : Target;
    }
    storeValue(Converted, Target, Volatile);
  } else {
    symbolValues[Node->symbolId] = Converted;
  }
  return Target;
}

void AST_Translator::applyDeferredPostfix(ParseTreeNode *Node) {
  // A fold's group applied its own steps when it ran. At global scope no
  // code is placed: a global-scope variable's initialisation applies its
  // steps in main.
  if (!Node || Node->kind == PNK_FoldedGroup || !currentFunction)
    return;
  if (Node->kind == PNK_Parenthesised) {
    if (Node->childCount)
      applyDeferredPostfix(Node->children[Node->childCount - 1]);
  } else if (Node->kind == PNK_LogicalAnd || Node->kind == PNK_LogicalOr ||
             Node->kind == PNK_Conditional) {
    // The operands evaluated only on one path applied their steps there.
    if (Node->childCount)
      applyDeferredPostfix(Node->children[0]);
  } else if (Node->kind != PNK_Sequence) {
    for (uint32_t I = 0; I < Node->childCount; ++I)
      applyDeferredPostfix(Node->children[I]);
  }
  if (Node->kind == PNK_PostIncrement || Node->kind == PNK_PostDecrement)
    translateIncDec(Node, true);
}

// The counters one index step passes over: the product of the array
// dimensions that remain in the selection's result (Type).
static uint64_t innerElements(const QualifiedType &Type) {
  uint64_t Product = 1;
  for (uint32_t D = 0; D < Type.arrayDimensionCount && Type.arraySizes; ++D)
    Product *= uint64_t(Type.arraySizes[D] > 0 ? Type.arraySizes[D] : 1);
  return Product;
}

Value *AST_Translator::getAtomicCounterAddress(Value *Base, FullySpecifiedType *Record,
                                               Value *Index) {
  const QualifiedType &Type = Record->type;
  if (Index && Index->getType() != builder.getInt32Ty()) {
    failWithInternalError();
    return nullptr;
  }
  if (Index && Type.arrayDimensionCount) {
    uint64_t Inner = innerElements(Type);
    if (Inner != 1)
      Index = builder.CreateMul(Index, builder.getInt32(uint32_t(Inner)));
  }
  auto *Counter = dyn_cast<GlobalVariable>(Base);
  if (!Counter) {
    if (!Index)
      return Base;
    return emitRecordedInstruction(Base, {Index}, "");
  }
  auto [BindingValue, OffsetValue] = counterPlace(Type);
  auto Buffers = atomicCounterBuffers.find(BindingValue);
  GlobalVariable *Buffer = nullptr;
  if (Buffers != atomicCounterBuffers.end()) {
    auto Found = Buffers->second.find(OffsetValue);
    Buffer = Found != Buffers->second.end() ? Found->second : nullptr;
  }
  if (!Buffer) {
    failWithInternalError();
    return nullptr;
  }
  uint32_t Position = useCounterBuffer(*Buffer, BindingValue);
  Value *Args[] = {builder.getInt32(0), builder.getInt32(2 * Position)};
  CallInst *Constants =
      emitIntrinsicCall(builder, *module, vem::GetDriverConstantBuffer,
                        builder.getInt32Ty()->getPointerTo(1), Args, 2, "", false);
  if (!Constants) {
    failWithInternalError();
    return nullptr;
  }
  copyPrecisionState(Buffer, Constants);
  Value *Word = builder.getInt32(OffsetValue / 4);
  if (Index)
    Word = builder.CreateAdd(Word, Index);
  return emitRecordedInstruction(Constants, {Word}, "");
}

} // namespace pxc
