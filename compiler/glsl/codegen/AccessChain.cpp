//===- AccessChain.cpp - Member and index selections as one access --------===//
//
// Member and index nodes only record their steps; the outermost node of a
// selection flushes the whole chain at once, starting at the variable.
// Seeing every step lets the flush flatten the indices of a
// multi-dimensional array into one (arrays are flat in the IR), address
// the opaque members of a struct inside the sampler-image container, pick
// an element global of a split uniform or buffer array, and hand
// per-vertex stage variables to the stage code generator.
//
// The result is an element pointer into the variable's storage, or a value
// extracted from an aggregate value; a dynamic index into a value spills
// the value to an entry alloca first.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/LayoutTypes.h"
#include "glsl/codegen/SamplerImagePairs.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeNameSuffixes.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

// Storage qualifiers whose variables the stage code generator addresses
// per vertex (geometry, tessellation control and evaluation inputs, the
// tessellation constants and control outputs).
bool isArrayedStageQualifier(uint32_t Q) {
  return Q == GSQ_GeometryIn || Q == GSQ_TessCtrlIn || Q == GSQ_TessCtrlOut ||
         Q == GSQ_TessEvalIn || Q == GSQ_TessEvalConst;
}

// A member step's index: 0xFFFFFFFF for one that does not fit 32 bits.
uint32_t memberIndexOf(const AccessStep &S) {
  auto *C = dyn_cast<ConstantInt>(S.step);
  if (!C || C->getValue().getActiveBits() > 32)
    return 0xFFFFFFFF;
  return uint32_t(C->getZExtValue());
}

bool isOpaqueOrStruct(uint32_t T) { return isSamplerOrImageType(T) || T == GTS_Struct; }

// An array element as a split array's element global holds it: the value
// followed by padding only. The element wrapper is an unpacked struct; a
// GLSL struct whose one member is followed by tail padding is packed and
// is no wrapper.
bool isPaddedElement(llvm::Type *T) {
  auto *S = dyn_cast<StructType>(T);
  if (!S || !S->isLiteral() || S->isPacked() || S->getNumElements() < 2)
    return false;
  return llvm::all_of(S->elements().drop_front(), isAnyPaddingType);
}

bool isStructPointer(llvm::Type *T) {
  return T->isPointerTy() && getPointerElementType(T)->isStructTy();
}

} // namespace

// Fails the flush: one internal error, hasError set, no value.
static Value *flushFails(AST_Translator &T) {
  if (!T.hasError)
    T.failWithInternalError();
  T.hasError = 1;
  T.accessChain.clear();
  return nullptr;
}

// An element pointer into Ptr, or null when the indices do not fit its
// pointee (a step that does not match the storage's type).
static Value *elementPointer(AST_Translator &T, Value *Ptr, ArrayRef<Value *> Indices) {
  auto *Pointer = dyn_cast<PointerType>(Ptr->getType());
  if (!Pointer || !GetElementPtrInst::getIndexedType(getPointerElementType(Pointer), Indices))
    return nullptr;
  return T.emitRecordedInstruction(Ptr, Indices, "");
}

GlobalVariable *AST_Translator::getElementGlobal(Value *Global, uint32_t Index) {
  std::string Name = Global->getName().str();
  if (Index) {
    raw_string_ostream OS(Name);
    OS << '.' << format("%04u", Index);
  }
  GlobalVariable *G = module->getGlobalVariable(Name, true);
  return G && !G->hasLocalLinkage() ? G : nullptr;
}

AllocaInst *AST_Translator::getRegisterStorage(uint32_t RegisterId) {
  auto Known = registerAllocas.find(RegisterId);
  if (Known != registerAllocas.end())
    return Known->second;
  if (pendingRegisters.count(RegisterId))
    return materializeRegister(RegisterId, nullptr);
  return nullptr;
}

// The part of the sampler container, or the companion parameter, that
// holds the opaque members of the chain's variable.
static Value *containerBase(AST_Translator &T, uint32_t SymbolId) {
  Value *B = T.translateGlobalSymbol(SymbolId, false);
  if (auto *G = dyn_cast_or_null<GlobalVariable>(B)) {
    StringRef Key = decodeLengthPrefixedName(G->getName());
    TranslatedSymbol *Record = T.symbolInfo->findByName(Key.data(), Key.size());
    GlobalVariable *Container = T.module->getGlobalVariable(SamplerContainerName, true);
    auto Slot = Record ? T.hiddenArgumentSlots.find(Record->symbolId) : T.hiddenArgumentSlots.end();
    // Element globals of a split array and modules without a container
    // have no part to address.
    if (Slot == T.hiddenArgumentSlots.end() || !Container)
      return nullptr;
    if (!emitAnchorCall(*T.module, T.builder, {G->getType()}, {G}, false))
      return nullptr;
    Value *Part =
        T.builder.CreateGEP(Container->getValueType(), Container,
                            {T.builder.getInt32(0), T.builder.getInt32(Slot->second.slot)});
    return T.copyPrecisionState(Container, Part);
  }
  auto *Parameter = dyn_cast_or_null<Argument>(B);
  if (!Parameter || !T.currentFunction || !T.currentFunctionSymbol ||
      !T.currentFunctionSymbol->name)
    return nullptr;
  return T.findNamedValue(std::to_string(Parameter->getArgNo()) + "_smpc_" +
                          T.currentFunctionSymbol->name);
}

// The struct an element global of a split array holds: each holds one
// element of the array type, the struct inside its { struct } wrapper.
static Value *splitElementStruct(AST_Translator &T, Value *Element) {
  auto *Wrapper = Element && Element->getType()->isPointerTy()
                      ? dyn_cast<StructType>(getPointerElementType(Element->getType()))
                      : nullptr;
  if (!Wrapper || !Wrapper->isLiteral() || Wrapper->getNumElements() != 1 ||
      !Wrapper->getElementType(0)->isStructTy())
    return Element;
  Value *Inner = elementPointer(T, Element, {T.builder.getInt32(0), T.builder.getInt32(0)});
  return Inner ? T.copyPrecisionState(Element, Inner) : nullptr;
}

// One of the element globals of a split array of uniform or buffer
// structs, or (for a dynamic index) the call that selects one at run time.
static Value *selectElementGlobal(AST_Translator &T, Value *V, const AccessStep &S,
                                  const QualifiedType &Type) {
  GLSLIRBuilder &B = T.builder;
  uint32_t Count = Type.arrayDimensionCount && Type.arraySizes && Type.arraySizes[0] > 0
                       ? uint32_t(Type.arraySizes[0])
                       : 0;
  StringRef Key = decodeLengthPrefixedName(V->getName());
  if (TranslatedSymbol *Record = T.symbolInfo->findByName(Key.data(), Key.size()))
    Record->flags |= TSF_Used;
  if (auto *K = dyn_cast<ConstantInt>(S.step)) {
    uint32_t Index = uint32_t(K->getZExtValue());
    return splitElementStruct(T, Index ? T.getElementGlobal(V, Index) : V);
  }
  std::string Name = V->getName().str();
  if (Type.storageQualifier == GSQ_Uniform) {
    // The whole element, whatever the chain reads of it: every call of
    // the array's selection function has one type.
    Value *P = splitElementStruct(T, V);
    if (!P)
      return nullptr;
    llvm::Type *Result = getPointerElementType(P->getType());
    auto *FnType = FunctionType::get(Result, {V->getType(), P->getType(), B.getInt32Ty()}, false);
    FunctionCallee F =
        T.module->getOrInsertFunction("_Z24VEM::ConstantBufferIndex." + Name, FnType);
    return B.CreateCall(F, {V, P, S.step});
  }
  SmallVector<llvm::Type *, 8> Parameters{S.step->getType()};
  SmallVector<Value *, 8> Args{S.step};
  for (uint32_t I = 0; I < Count; ++I) {
    GlobalVariable *Element = T.getElementGlobal(V, I);
    if (!Element)
      return nullptr;
    Parameters.push_back(V->getType());
    Args.push_back(Element);
  }
  auto *FnType = FunctionType::get(V->getType(), Parameters, false);
  FunctionCallee F = T.module->getOrInsertFunction("VEM::SelectBuffer." + Name, FnType);
  Value *Selected = B.CreateCall(F, Args);
  T.pointerPrecision[Selected] =
      PrecisionState{B.getInserter().FastMathWord, T.mediumPrecision, nullptr};
  return Selected;
}

// A member step on a pointer to a struct.
static Value *memberPointer(AST_Translator &T, Value *V, const AccessStep &S,
                            const QualifiedType &Type, bool ContainerMode) {
  auto *Definition = static_cast<StructDefinition *>(
      SymTabGetCheckedData(T.state, T.symbolTable, Type.structId, true, SK_StructDefinition));
  uint32_t Member = memberIndexOf(S);
  if (!Definition || Member >= Definition->memberCount)
    return nullptr;
  GLSLIRBuilder &B = T.builder;
  uint32_t Element = 0;
  if (!ContainerMode) {
    if (isPaddedElement(getPointerElementType(V->getType())))
      V = elementPointer(T, V, {B.getInt32(0), B.getInt32(0)});
    Element = T.typeTranslator.getMemberElementIndex(getPointerElementType(V->getType()),
                                                     Type.structId, Member);
    if (Element == NoStructElement)
      return nullptr;
  } else {
    // The container holds the opaque and struct members, in order.
    for (uint32_t K = 0; K < Member; ++K) {
      const FullySpecifiedType &M = Definition->members[K].type;
      uint32_t Specifier = M.type.typeSpecifier;
      if (M.type.blockMember) {
        auto *Own = static_cast<FullySpecifiedType *>(SymTabGetCheckedData(
            T.state, T.symbolTable, Definition->members[K].memberSymbolId, false, 0));
        if (!Own) {
          T.hasError = 1;
          continue;
        }
        Specifier = Own->type.typeSpecifier;
      }
      Element += isOpaqueOrStruct(Specifier) ? 1 : 0;
    }
  }
  V = elementPointer(T, V, {B.getInt32(0), B.getInt32(Element)});
  uint32_t MemberQualifiers = Definition->members[Member].type.type.memoryQualifiers;
  if ((MemberQualifiers & 3) && !(Type.memoryQualifiers & 3)) {
    // Volatile and coherent members live in the buffer space of their own.
    Value *Cast = B.CreatePointerCast(V, getPointerElementType(V->getType())->getPointerTo(11));
    V = T.copyPrecisionState(V, Cast);
  }
  return V;
}

// The row of a flat array value that starts at element First, as a value
// of the row's own flat array type (Sizes, Count: the row's dimensions).
// Null when the row does not lie inside the value, or when its elements
// are not wrapped as the row type wraps them.
static Value *extractRow(AST_Translator &T, Value *From, uint64_t First, const int32_t *Sizes,
                         uint32_t Count) {
  auto *Array = dyn_cast<ArrayType>(From->getType());
  auto *Wrapper = Array ? dyn_cast<StructType>(Array->getElementType()) : nullptr;
  if (!Wrapper || Wrapper->getNumElements() != 1)
    return nullptr;
  auto *Row = dyn_cast_or_null<ArrayType>(
      T.typeTranslator.getOpaqueArrayType(Wrapper->getElementType(0), Sizes, Count));
  if (!Row || Row->getElementType() != Wrapper ||
      First + Row->getNumElements() > Array->getNumElements())
    return nullptr;
  GLSLIRBuilder &B = T.builder;
  Value *Result = UndefValue::get(Row);
  for (uint32_t I = 0; I < Row->getNumElements(); ++I)
    Result = B.CreateInsertValue(Result, B.CreateExtractValue(From, uint32_t(First + I)), I);
  return Result;
}

// An index step (and the index steps after it, which flatten into one
// index of a multi-dimensional array).
static Value *indexStep(AST_Translator &T, Value *V, AccessStep S, const QualifiedType *Type) {
  GLSLIRBuilder &B = T.builder;
  Value *X = S.step;
  Value *Pending = nullptr;
  bool Matrix = false;
  AST_Translator::RowMajorColumn Column{nullptr, nullptr};
  AllocaInst *ColumnCopy = nullptr;
  for (;;) {
    llvm::Type *Aggregate =
        V->getType()->isPointerTy() ? getPointerElementType(V->getType()) : V->getType();
    Matrix = isMatrixStructType(Aggregate);
    uint32_t Dimensions =
        Type->arrayDimensionCount > S.dimension ? Type->arrayDimensionCount - S.dimension : 0;
    uint32_t Q = Type->storageQualifier;
    QualifiedType Laid = T.withSelectedMemberLayout(S.symbolId, *Type);
    if (Matrix && IsMatrixType(Type->typeSpecifier) && (Q == GSQ_Uniform || Q == GSQ_Buffer) &&
        FindEntryByKey(LQ_RowMajor, Laid.layoutEntryCount, Laid.layoutEntries, true)) {
      // A row-major block matrix is indexed in its column-major form.
      FullySpecifiedType Record;
      ASTInitFullySpecifiedType(&Record);
      Record.type = Laid;
      Value *M = V;
      if (V->getType()->isPointerTy())
        M = T.loadWithPrecisionState(Aggregate, V, false);
      M = T.applyMatrixLayout(true, Record, M);
      if (!M)
        return nullptr;
      if (V->getType()->isPointerTy()) {
        AllocaInst *Copy = T.createEntryAlloca(M->getType(), true, "", nullptr);
        if (!Copy)
          return nullptr;
        T.storeValue(M, Copy, false);
        if (Q == GSQ_Buffer && T.translatingStoreTarget) {
          // A store into the copy's column is written back to the rows.
          Column.stored = V;
          ColumnCopy = Copy;
        }
        V = Copy;
      } else {
        V = M;
      }
      break;
    }
    if (Matrix || Dimensions < 2 || !Type->arraySizes)
      break;
    uint64_t Inner = 1;
    for (uint32_t D = S.dimension + 1; D < Type->arrayDimensionCount; ++D)
      Inner *= uint64_t(Type->arraySizes[D] > 0 ? Type->arraySizes[D] : 1);
    X = B.CreateMul(X, B.getInt32(uint32_t(Inner)));
    if (T.accessChain.empty() || T.accessChain.back().kind != 1)
      break;
    if (Pending)
      X = B.CreateAdd(Pending, X);
    AccessStep Next = T.accessChain.back();
    const QualifiedType *NextType = T.getSymbolType(Next.symbolId);
    if (!NextType)
      return nullptr;
    T.accessChain.pop_back();
    Pending = X;
    S = Next;
    X = Next.step;
    Type = NextType;
  }
  if (Pending)
    X = B.CreateAdd(Pending, X);
  if (ColumnCopy) {
    Column.column = X;
    T.rowMajorColumns[ColumnCopy] = Column;
  }
  // The steps stop short of an element: they select a row (or a plane) of
  // an array of arrays, the row's elements following each other.
  uint32_t RowDimensions =
      !Matrix && Type->arraySizes && Type->arrayDimensionCount >= S.dimension + 2u
          ? Type->arrayDimensionCount - S.dimension - 1
          : 0;
  if (!V->getType()->isPointerTy()) {
    auto *C = dyn_cast<ConstantInt>(X);
    if (C && RowDimensions && C->getValue().getActiveBits() <= 32) {
      // A row outside the value is read through memory, as below.
      if (Value *Row = extractRow(T, V, C->getZExtValue(), Type->arraySizes + S.dimension + 1,
                                  RowDimensions))
        return Row;
      C = nullptr;
    }
    if (C) {
      uint32_t Index =
          C->getValue().getActiveBits() > 32 ? 0xFFFFFFFF : uint32_t(C->getZExtValue());
      // A shape the chain does not take (an array of arrays of structures
      // holding samplers) fails the compile rather than build a bad
      // instruction.
      llvm::Type *Elements =
          Matrix ? ExtractValueInst::getIndexedType(V->getType(), {0u}) : V->getType();
      if (!Elements)
        return nullptr;
      // An index past the end (a variable's value the front end does not
      // count as constant) is read through memory as any index out of
      // range is: its result is undefined, not a failed compile.
      auto *Array = dyn_cast<ArrayType>(Elements);
      if (!Array || Index < Array->getNumElements()) {
        Value *From = Matrix ? B.CreateExtractValue(V, 0) : V;
        if (!ExtractValueInst::getIndexedType(From->getType(), {Index, 0u}))
          return nullptr;
        return B.CreateExtractValue(From, {Index, 0u});
      }
    }
    AllocaInst *Copy = T.createEntryAlloca(V->getType(), true, "", nullptr);
    if (!Copy)
      return nullptr;
    T.storeValue(V, Copy, false);
    V = Copy;
  }
  V = Matrix ? elementPointer(T, V, {B.getInt32(0), B.getInt32(0), X, B.getInt32(0)})
             : elementPointer(T, V, {B.getInt32(0), X, B.getInt32(0)});
  if (RowDimensions) {
    llvm::Type *Rows = T.typeTranslator.getOpaqueArrayType(
        getPointerElementType(V->getType()), Type->arraySizes + S.dimension + 1, RowDimensions);
    if (!Rows)
      return nullptr;
    Value *Cast = B.CreateBitCast(V, Rows->getPointerTo(V->getType()->getPointerAddressSpace()));
    V = T.copyPrecisionState(V, Cast);
  }
  return V;
}

// A step on a pointer to a vector: the vector seen as an array of its
// lanes (a register is given its storage first).
static Value *vectorElementPointer(AST_Translator &T, Value *V, const AccessStep &S) {
  uint32_t Register = 0;
  AllocaInst *Materialised = nullptr;
  Value *P = nullptr;
  if (T.decodeRegisterPointer(V, Register, &Materialised))
    P = T.getRegisterStorage(Register);
  else
    P = Materialised;
  if (!P)
    P = V;
  auto *Vector = cast<FixedVectorType>(getPointerElementType(P->getType()));
  llvm::Type *Lanes = ArrayType::get(Vector->getElementType(), Vector->getNumElements());
  Value *Cast =
      T.builder.CreatePointerCast(P, Lanes->getPointerTo(P->getType()->getPointerAddressSpace()));
  T.copyPrecisionState(P, Cast);
  return elementPointer(T, Cast, {T.builder.getInt32(0), S.step});
}

// Whether Type is an array of uniform or buffer structs that hold opaque
// members: each element is a global of its own.
static bool isSplitArray(AST_Translator &T, const QualifiedType &Type, uint32_t Q) {
  if (Type.typeSpecifier != GTS_Struct || (Q != GSQ_Uniform && Q != GSQ_Buffer))
    return false;
  auto *Definition = static_cast<StructDefinition *>(SymTabGetData(T.symbolTable, Type.structId));
  return Definition && Definition->kind == SK_StructDefinition &&
         (Definition->flags & SF_HasOpaque);
}

Value *AST_Translator::flushAccessChain(bool WantValue, bool InContainer) {
  bool ContainerMode =
      InContainer || (!accessChain.empty() && accessChain.front().opaque &&
                      llvm::any_of(accessChain, [](const AccessStep &S) { return S.kind == 0; }));
  Value *V = nullptr;
  if (ContainerMode) {
    // The opaque members of an expression's value (a conditional between
    // two structures) live in no variable's part of the container.
    if (selectedValues.erase(accessChain.back().symbolId))
      return flushFails(*this);
    V = containerBase(*this, accessChain.back().symbolId);
    if (!V)
      return flushFails(*this);
  }
  // A chain that selects from an expression's value: the results keep
  // their operands' storage qualifier, which says nothing of the value.
  bool FromValue = false;
  QualifiedType Plain;
  for (uint32_t N = 0; !accessChain.empty(); ++N) {
    AccessStep S = accessChain.back();
    auto *Record = SymTabGetCheckedData(state, symbolTable, S.symbolId, false, 0);
    const QualifiedType *Type = Record ? getSymbolType(S.symbolId) : nullptr;
    if (!Type)
      return flushFails(*this);
    uint32_t Q = Type->storageQualifier;
    if (Q != GSQ_None && *static_cast<uint32_t *>(Record) == SK_Variable) {
      uint32_t Builtin = static_cast<FullySpecifiedType *>(Record)->builtinId;
      if (symbolInfo->findStageIntrinsic(Builtin, 0).found)
        Q = GSQ_None;
    }
    if (!V) {
      auto Known = symbolValues.find(S.symbolId);
      auto Selected = selectedValues.find(S.symbolId);
      if (Selected != selectedValues.end()) {
        V = Selected->second;
        selectedValues.erase(Selected);
        FromValue = true;
      } else if (*static_cast<uint32_t *>(Record) == SK_CallResult && Known != symbolValues.end() &&
                 Known->second) {
        V = Known->second;
      } else {
        V = translateGlobalSymbol(S.symbolId, false);
      }
    }
    if (FromValue) {
      Plain = *Type;
      Plain.storageQualifier = GSQ_None;
      Type = &Plain;
      Q = GSQ_None;
    }
    if (!V || hasError)
      return flushFails(*this);
    accessChain.pop_back();

    llvm::Type *T = V->getType();
    bool Pointer = T->isPointerTy();
    llvm::Type *Pointee = Pointer ? getPointerElementType(T) : nullptr;
    if (Pointer && Pointee->isPointerTy()) {
      Value *Cast = builder.CreatePointerCast(V, Pointee);
      copyPrecisionState(V, Cast);
      V = elementPointer(*this, Cast, {S.step, builder.getInt32(0)});
    } else if (!ContainerMode && Pointer && N == 0 && S.kind == 1 &&
               isSplitArray(*this, *Type, Q)) {
      V = selectElementGlobal(*this, V, S, *Type);
    } else if ((Pointer || !T->isVectorTy()) &&
               (isArrayedStageQualifier(Q) || Q == GSQ_TessCtrlOut)) {
      if (*static_cast<uint32_t *>(Record) != SK_Variable)
        return flushFails(*this);
      V = translateArrayedAccess(static_cast<FullySpecifiedType *>(Record), WantValue, S.kind == 1,
                                 V, S.step);
    } else if (Pointer && isa<FixedVectorType>(Pointee)) {
      V = vectorElementPointer(*this, V, S);
    } else if (Pointer && S.kind == 0) {
      V = isStructPointer(T) ? memberPointer(*this, V, S, *Type, ContainerMode) : nullptr;
    } else if (Pointer || S.kind == 1) {
      if (!Pointer && T->isVectorTy()) {
        Value *Index = S.step->getType()->isIntegerTy(32)
                           ? S.step
                           : builder.CreateSExtOrTrunc(S.step, builder.getInt32Ty());
        V = builder.CreateExtractElement(V, Index);
      } else {
        V = indexStep(*this, V, S, Type);
      }
    } else {
      uint32_t Member = memberIndexOf(S);
      if (isPaddedElement(T)) {
        V = builder.CreateExtractValue(V, 0);
        T = V->getType();
      }
      if (auto *Struct = dyn_cast<StructType>(T)) {
        Member = typeTranslator.getMemberElementIndex(Struct, Type->structId, Member);
        if (Member == NoStructElement)
          return flushFails(*this);
      }
      if (!ExtractValueInst::getIndexedType(V->getType(), Member))
        return flushFails(*this);
      V = builder.CreateExtractValue(V, Member);
    }
    if (!V || hasError)
      return flushFails(*this);
  }
  return V;
}

} // namespace pxc
