//===- TypeTranslator.cpp - LLVM types of GLSL types ----------------------===//
#include "glsl/codegen/TypeTranslator.h"

#include "glsl/codegen/LayoutTypes.h"
#include "glsl/codegen/TypeClassRanks.h"
#include "glsl/codegen/TypeNameSuffixes.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

bool isDoubleBase(uint32_t TypeSpecifier) { return TypeInfo(TypeSpecifier).baseType == GTS_Double; }

// The LLVM scalar of a base type; null for the types that are no scalar.
Type *scalarOfBase(LLVMContext &C, uint32_t Base) {
  switch (Base) {
  case GTS_Double:
    return Type::getDoubleTy(C);
  case GTS_Float:
    return Type::getFloatTy(C);
  case GTS_Int:
  case GTS_Uint:
  case GTS_Bool:
  case GTS_YuvCscStandard:
  case GTS_Subroutine:
    return Type::getInt32Ty(C);
  default:
    return nullptr;
  }
}

bool isVectorType(uint32_t TypeSpecifier) {
  return TypeSpecifier <= ty::BVec4 && TypeInfo(TypeSpecifier).rows == 1;
}

// The mat or dmat type specifier of a shape; 0 for another shape.
uint32_t matrixTypeSpecifier(uint32_t Columns, uint32_t Rows, bool Double) {
  if (Columns < 2 || Columns > 4 || Rows < 2 || Rows > 4)
    return 0;
  return (Double ? ty::DMat2x2 : ty::Mat2x2) + (Columns - 2) * 3 + (Rows - 2);
}

const LayoutEntry *layoutEntry(const QualifiedType &T, uint32_t Index) {
  return Index < T.layoutEntryCount && T.layoutEntries ? &T.layoutEntries[Index] : nullptr;
}

bool isUnsizedArray(const QualifiedType &T) {
  return T.arrayDimensionCount && T.arraySizes && T.arraySizes[0] < 0;
}

} // namespace

// The geometry and tessellation interfaces, qualifiers 14 to 19.
static bool isPatchStageInterface(uint32_t Storage) {
  return Storage >= GSQ_GeometryIn && Storage <= GSQ_TessEvalConst;
}

bool isMemoryBackedQualifier(uint32_t Storage) {
  return Storage != GSQ_VertexOut && Storage != GSQ_FragmentIn && !isPatchStageInterface(Storage);
}

// A fragment-input block instance is laid out like a std140 block.
static bool isFragmentInputBlock(const QualifiedType &T) {
  return T.storageQualifier == GSQ_FragmentIn && T.typeSpecifier == GTS_Struct &&
         (T.blockFlags & 1);
}

bool structHoldsOpaqueMembers(SymbolTable *Table, const FullySpecifiedType &Record) {
  if (Record.type.typeSpecifier != GTS_Struct || !Table)
    return false;
  const auto *Definition =
      static_cast<const StructDefinition *>(SymTabGetData(Table, Record.type.structId));
  return Definition && Definition->kind == SK_StructDefinition &&
         (Definition->flags & SF_HasOpaque);
}

uint32_t getBlockLayout(const FullySpecifiedType &Record) {
  const QualifiedType &T = Record.type;
  switch (T.storageQualifier) {
  case GSQ_Uniform:
  case GSQ_Buffer:
    return T.layoutEntryCount && T.layoutEntries ? T.layoutEntries[0].layoutId : BL_Packed;
  case GSQ_FragmentIn:
    return isFragmentInputBlock(T) ? BL_Std140 : BL_Packed;
  case GSQ_FragmentOut:
    return BL_Std140;
  default:
    return isPatchStageInterface(T.storageQualifier) ? BL_Std430 : BL_Packed;
  }
}

Type *translateTypeRecord(TypeTranslator &Translator, const FullySpecifiedType &Record,
                          int32_t OuterArraySize, uint8_t *HasOpaque) {
  const QualifiedType &T = Record.type;
  uint32_t Storage = T.storageQualifier;
  bool BlockFlag = isFragmentInputBlock(T) || Storage == GSQ_TessCtrlIn ||
                   Storage == GSQ_TessCtrlOut || Storage == GSQ_TessEvalIn;
  uint8_t Opaque = 0;
  Type *Result = Translator.translateType(Record, T.structId, Storage, getBlockLayout(Record),
                                          OuterArraySize, BlockFlag, &Opaque);
  if (HasOpaque)
    *HasOpaque = Opaque;
  return Result;
}

TypeTranslator::TypeTranslator(GLSLCompilerState *State, Module &M, SymbolTable *Table,
                               const TypeSizeInfo *Sizes)
    : state(State), module(&M), context(&M.getContext()), symbolTable(Table), typeSizeInfo(Sizes) {}

std::nullptr_t TypeTranslator::fail() {
  CountInternalError(StateInfoLog(state));
  return nullptr;
}

StructType *TypeTranslator::namedStruct(const char *Name) const {
  return StructType::getTypeByName(*context, Name);
}

StructType *TypeTranslator::getPadType() {
  if (StructType *T = namedStruct("pd"))
    return T;
  return StructType::create(*context, {Type::getInt32Ty(*context)}, "pd", /*isPacked=*/true);
}

StructType *TypeTranslator::getDoublePadType() {
  if (StructType *T = namedStruct("dpd"))
    return T;
  return StructType::create(*context, {Type::getDoubleTy(*context)}, "dpd", /*isPacked=*/true);
}

Type *TypeTranslator::translateType(const FullySpecifiedType &Record, uint32_t StructId,
                                    uint32_t Storage, uint32_t Layout, int32_t OuterArraySize,
                                    bool BlockFlag, uint8_t *HasOpaque) {
  uint32_t TS = Record.type.typeSpecifier;
  const GLSLTypeSpecifierInfo &Info = TypeInfo(TS);
  if (Type *Scalar = scalarOfBase(*context, Info.baseType)) {
    if (TS == Info.baseType)
      return translateArrayType(Record, Storage, Layout, OuterArraySize, Scalar);
    if (isVectorType(TS))
      return translateArrayType(Record, Storage, Layout, OuterArraySize,
                                FixedVectorType::get(Scalar, Info.components));
  }
  if (TS == GTS_AtomicUint) {
    Type *I32 = Type::getInt32Ty(*context);
    return StructType::get(*context, {I32, I32}, /*isPacked=*/true);
  }
  if (TS == GTS_Struct)
    return translateStructType(Record, StructId, Storage, Layout, OuterArraySize, BlockFlag,
                               HasOpaque);
  if (TS == GTS_Void)
    return Type::getVoidTy(*context);
  if (isSamplerOrImageType(TS))
    return translateOpaqueType(Record, OuterArraySize);
  if (IsMatrixType(TS))
    return translateMatrixType(Record, Storage, Layout, OuterArraySize);
  return fail();
}

bool TypeTranslator::takesLocationsApart(const FullySpecifiedType &Record) const {
  const QualifiedType &T = Record.type;
  if (membersApart)
    return T.typeSpecifier != GTS_Struct;
  if (T.typeSpecifier == GTS_Struct || !TakesLocationsApart(T.storageQualifier))
    return false;
  // A fragment input's location register holds what the stage before wrote
  // at that location, so each element and column of an input array or
  // matrix is read from a register of its own; so is a member of a block
  // without an instance name, a variable of its own. Members of a
  // structure or named block are placed with it, and the built-in inputs
  // keep the system's own layout, but for the clip distances, which the
  // stage before writes as a varying array.
  const bool OwnLayout = Record.builtinId && Record.builtinId != bivar::ClipDistance;
  if (T.storageQualifier == GSQ_FragmentIn && !inMembers && !OwnLayout &&
      (T.arrayDimensionCount || IsMatrixType(T.typeSpecifier)))
    return true;
  const bool Arrayed = IsArrayedAtComponents(T.storageQualifier);
  if (!T.blockMember) {
    // An array at a component past 0 takes a location per element, and so
    // does one at component 0 (declared so or without a component) or a
    // matrix that shares a location with a variable at another component;
    // any other lies packed, alike in every stage. An arrayed stage lays
    // its arrays beyond the vertex and its patch arrays so; one element
    // per vertex stays packed.
    if (Arrayed && !IsMatrixType(T.typeSpecifier) &&
        T.arrayDimensionCount <= (IsPerVertexStorage(T.storageQualifier) ? 1u : 0u))
      return false;
    return LayoutEntryValue(T, LQ_Component, 0) > 0 ||
           std::binary_search(besideComponents.begin(), besideComponents.end(), Record.symbolId);
  }
  // A member of a block without an instance name is a variable of its own.
  auto *Block = static_cast<const StructDefinition *>(SymTabGetData(symbolTable, T.blockMember));
  return Block && Block->kind == SK_StructDefinition && BlockMembersAtLocations(*Block);
}

Type *TypeTranslator::translateMatrixType(const FullySpecifiedType &Record, uint32_t Storage,
                                          uint32_t Layout, int32_t OuterArraySize) {
  const QualifiedType &T = Record.type;
  bool UniformOrBuffer = Storage == GSQ_Uniform || Storage == GSQ_Buffer;
  bool Apart = takesLocationsApart(Record);
  bool Std140 = Layout == BL_Std140 || (!UniformOrBuffer && Storage == GSQ_VertexIn) || Apart;
  bool Packed = !isMemoryBackedQualifier(Storage) && !Apart;
  uint32_t TS = T.typeSpecifier;
  const LayoutEntry *Order = layoutEntry(T, 1);
  if (UniformOrBuffer && T.layoutEntryCount > 1 && Order && Order->layoutId == LQ_RowMajor) {
    // A row-major matrix is stored as its transpose.
    const GLSLTypeSpecifierInfo &Info = TypeInfo(TS);
    TS = matrixTypeSpecifier(Info.rows, Info.columns, isDoubleBase(TS));
  }
  return translateArrayType(Record, Storage, Layout, OuterArraySize,
                            getMatrixType(TS, Std140, Packed));
}

StructType *TypeTranslator::getMatrixType(uint32_t MatrixTypeSpecifier, bool Std140, bool Packed) {
  const GLSLTypeSpecifierInfo &Info = TypeInfo(MatrixTypeSpecifier);
  uint32_t Columns = Info.columns, Rows = Info.rows;
  bool Double = isDoubleBase(MatrixTypeSpecifier);
  std::string Name = (Double ? "dm" : "m") + std::to_string(Columns) + "x" + std::to_string(Rows);
  if (Rows == 2 && Std140)
    Name += "std140";
  else if (Rows == 3 && Packed)
    Name += "packed";
  if (StructType *Existing = namedStruct(Name.c_str()))
    return Existing;
  Type *Element = Double ? Type::getDoubleTy(*context) : Type::getFloatTy(*context);
  SmallVector<Type *, 3> Column = {FixedVectorType::get(Element, Rows)};
  if (!Double && Rows == 2 && Std140) {
    Column.push_back(getPadType());
    Column.push_back(getPadType());
  } else if (Rows == 3 && !Packed) {
    Column.push_back(Double ? getDoublePadType() : getPadType());
  }
  Type *ColumnType = StructType::get(*context, Column);
  return StructType::create(*context, {ArrayType::get(ColumnType, Columns)}, Name);
}

StructType *TypeTranslator::getPlainMatrixType(Type *Matrix) {
  auto *M = dyn_cast_or_null<StructType>(Matrix);
  auto *Columns =
      M && M->getNumElements() == 1 ? dyn_cast<ArrayType>(M->getElementType(0)) : nullptr;
  auto *Column = Columns ? dyn_cast<StructType>(Columns->getElementType()) : nullptr;
  auto *Vector = Column && Column->getNumElements()
                     ? dyn_cast<FixedVectorType>(Column->getElementType(0))
                     : nullptr;
  if (!Vector)
    return nullptr;
  uint32_t TS = matrixTypeSpecifier(uint32_t(Columns->getNumElements()), Vector->getNumElements(),
                                    Vector->getElementType()->isDoubleTy());
  return TS ? getMatrixType(TS, false, false) : nullptr;
}

Type *TypeTranslator::translateArrayType(const FullySpecifiedType &Record, uint32_t Storage,
                                         uint32_t Layout, int32_t OuterArraySize, Type *Element) {
  const QualifiedType &T = Record.type;
  if (!T.arrayDimensionCount || !Element)
    return Element;
  if (!T.arraySizes)
    return fail();
  // Counted in 64 bits: a product that does not fit 32 bits fails the
  // compile instead of wrapping to a small array.
  uint64_t Count = 1;
  for (uint32_t I = 0; I < T.arrayDimensionCount; ++I) {
    int32_t Size = T.arraySizes[I];
    if (I == 0 && OuterArraySize != 0 && OuterArraySize != -1 && Storage != GSQ_TessCtrlOut)
      Size = OuterArraySize;
    if (I == 0 && Size == -1)
      continue;
    Count *= uint32_t(Size);
    if (Count > UINT32_MAX)
      return fail();
  }

  SmallVector<Type *, 4> Wrapped = {Element};
  if (isMemoryBackedQualifier(Storage)) {
    bool Double = isDoubleBase(T.typeSpecifier);
    uint32_t Size = typeSizeInfo->getNumDwords(Element);
    if (Double)
      Size /= 2;
    uint32_t Modulus = 4;
    if (Layout == BL_Std430)
      if (auto *ST = dyn_cast<StructType>(Element)) {
        auto It = std430Alignments.find(ST);
        if (It != std430Alignments.end() && It->second)
          Modulus = It->second;
      }
    uint32_t Rest = Size % Modulus;
    Type *Pad = Double ? static_cast<Type *>(getDoublePadType()) : getPadType();
    bool Struct = T.typeSpecifier == GTS_Struct;
    const bool Attribute = Storage == GSQ_VertexIn && attributesApart;
    if (Rest == 2 && (Layout == BL_Std140 || Attribute) && !Double) {
      Wrapped.append(2, Pad);
    } else if (Rest == 3) {
      Wrapped.push_back(Pad);
    } else if (Rest == 1 && (Layout == BL_Std140 || (Size == 1 && Storage == GSQ_VertexIn) ||
                             (Struct && Layout == BL_Std430 && Size > 1))) {
      Wrapped.append(Double ? 1 : 3, Pad);
    } else if (Rest == 1 && Size > 1) {
      Wrapped.push_back(Pad);
    }
  } else if (takesLocationsApart(Record)) {
    // Whole locations: floats to four words, doubles to two.
    const bool Double = isDoubleBase(T.typeSpecifier);
    const uint32_t Words = typeSizeInfo->getNumDwords(Element);
    const uint32_t Pads = Double ? (Words / 2) % 2 : (4 - Words % 4) % 4;
    Wrapped.append(Pads, Double ? static_cast<Type *>(getDoublePadType()) : getPadType());
  }
  return ArrayType::get(StructType::get(*context, Wrapped), Count);
}

const FullySpecifiedType *TypeTranslator::memberRecord(const StructDefinition &Definition,
                                                       uint32_t Index) {
  const StructMember &Member = Definition.members[Index];
  // A member of a block without an instance name is a variable of its own.
  if (!Member.type.type.blockMember || !Member.memberSymbolId)
    return &Member.type;
  auto *Variable = static_cast<const FullySpecifiedType *>(
      SymTabGetCheckedData(state, symbolTable, Member.memberSymbolId, true, SK_Variable));
  return Variable;
}

Type *TypeTranslator::translateStructType(const FullySpecifiedType &Record, uint32_t StructId,
                                          uint32_t Storage, uint32_t Layout, int32_t OuterArraySize,
                                          bool BlockFlag, uint8_t *HasOpaque) {
  auto Known = structLayouts.find(StructId);
  if (Known != structLayouts.end() && !Known->second.memberOrder.empty()) {
    if (HasOpaque)
      *HasOpaque = Known->second.hasOpaqueMembers;
    return translateArrayType(Record, Storage, Layout, OuterArraySize, Known->second.llvmType);
  }
  auto *Definition = static_cast<const StructDefinition *>(
      SymTabGetCheckedData(state, symbolTable, StructId, true, SK_StructDefinition));
  if (!Definition || (Definition->memberCount && !Definition->members))
    return Definition ? fail() : nullptr; // the lookup counted its own error

  StructLayoutRecord &Layouted = structLayouts[StructId];
  Layouted.structRecord = Definition;
  Layouted.memberOrder.clear();
  SmallVector<uint64_t, 4> Trailing;
  for (uint32_t I = 0; I < Definition->memberCount; ++I) {
    const QualifiedType &M = Definition->members[I].type.type;
    uint64_t Entry = uint64_t(M.typeSpecifier) << 32 | I;
    if (isUnsizedArray(M) || isSamplerOrImageType(M.typeSpecifier))
      Trailing.push_back(Entry);
    else
      Layouted.memberOrder.push_back(Entry);
  }
  FullySpecifiedType Declared = {};
  Declared.type = Definition->blockQualifiers;
  uint32_t DeclaredStorage = Definition->blockQualifiers.storageQualifier;
  uint32_t DeclaredLayout = getBlockLayout(Declared);
  bool Interface = DeclaredStorage == GSQ_VertexOut || DeclaredStorage == GSQ_FragmentIn ||
                   (DeclaredStorage >= GSQ_GeometryIn && DeclaredStorage <= GSQ_TessEvalIn);
  // A struct laid apart keeps its declaration order: its leaves take the
  // locations one after another. So does a struct in a std140 or std430
  // block, whose members the application writes at the language's offsets.
  const bool StandardBlock = (Storage == GSQ_Uniform || Storage == GSQ_Buffer) &&
                             (Layout == BL_Std140 || Layout == BL_Std430);
  if (!Interface && !StandardBlock && DeclaredLayout != BL_Std140 && DeclaredLayout != BL_Std430 &&
      !Definition->variantLaidApart) {
    std::stable_sort(Layouted.memberOrder.begin(), Layouted.memberOrder.end(), compareMemberOrder);
    Layouted.sorted = 1;
  }
  Layouted.memberOrder.append(Trailing.begin(), Trailing.end());
  // A varying block (or a per-vertex or patch block of an arrayed stage)
  // with a member at a component lays each member at its own word of its
  // location, in the order of the words.
  SmallVector<uint32_t, 16> MemberWords(Definition->memberCount);
  uint32_t FirstLocation = 0;
  const bool AtWords =
      (DeclaredStorage == GSQ_VertexOut || DeclaredStorage == GSQ_FragmentIn ||
       IsArrayedAtComponents(DeclaredStorage)) &&
      Trailing.empty() &&
      BlockMemberWords(*Definition, symbolTable, MemberWords.data(), &FirstLocation);
  if (AtWords)
    std::stable_sort(Layouted.memberOrder.begin(), Layouted.memberOrder.end(),
                     [&](uint64_t A, uint64_t B) {
                       return MemberWords[uint32_t(A)] < MemberWords[uint32_t(B)];
                     });
  // A struct member of such a block lays each of its members (and theirs)
  // at the next whole location, arrays and matrices a location for each
  // element and column.
  const bool LaidApart = Definition->variantLaidApart;

  bool Padded = isMemoryBackedQualifier(Storage) || Storage == GSQ_FragmentIn;
  SmallVector<Type *, 16> Elements;
  uint32_t Offset = 0, StructAlignment = 0;
  bool AfterStd140Struct = false;
  // Copied: translating a nested struct may add records to structLayouts.
  SmallVector<uint64_t, 10> Order = Layouted.memberOrder;
  for (uint64_t Entry : Order) {
    uint32_t Index = uint32_t(Entry);
    const FullySpecifiedType *Member = memberRecord(*Definition, Index);
    if (!Member)
      return nullptr; // the lookup counted its own error
    const QualifiedType &MT = Member->type;
    if (isSamplerOrImageType(MT.typeSpecifier)) {
      structLayouts[StructId].hasOpaqueMembers = 1;
      if (HasOpaque)
        *HasOpaque = 1;
      continue;
    }
    uint8_t NestedOpaque = 0;
    const bool OuterApart = membersApart;
    const bool OuterInMembers = inMembers;
    membersApart = AtWords || LaidApart;
    inMembers = true;
    Type *MemberType =
        translateType(*Member, MT.structId, Storage, Layout, 0, false, &NestedOpaque);
    membersApart = OuterApart;
    inMembers = OuterInMembers;
    if (!MemberType)
      return nullptr;
    if (NestedOpaque) {
      structLayouts[StructId].hasOpaqueMembers = 1;
      if (HasOpaque)
        *HasOpaque = 1;
    }
    bool Double = isDoubleBase(MT.typeSpecifier);
    bool Struct = MT.typeSpecifier == GTS_Struct;
    const bool UniformOrBuffer = Storage == GSQ_Uniform || Storage == GSQ_Buffer;
    uint32_t Words = typeSizeInfo->getNumDwords(MemberType);
    uint32_t Size = Double ? Words / 2 : Words;
    // One element of an array member, out of its padding wrapper. A
    // standard block aligns an array as one padded element, however many
    // there are: a double[2] is no more aligned than a double[3].
    Type *Unwrapped = MemberType;
    const bool Std140Array = isa<ArrayType>(MemberType) && UniformOrBuffer && Layout == BL_Std140;
    if (auto *AT = dyn_cast<ArrayType>(MemberType)) {
      Type *Element = AT->getElementType();
      auto *Wrapper = dyn_cast<StructType>(Element);
      Unwrapped = Wrapper && Wrapper->getNumElements() ? Wrapper->getElementType(0) : Element;
      if (Layout == BL_Std430 || Std140Array) {
        Size = typeSizeInfo->getNumDwords(Element);
        if (Double)
          Size /= 2;
      }
    }
    // The laid-out column: a row-major matrix is stored as its transpose.
    uint32_t VectorWords = 0;
    const uint32_t ColumnWords = isMatrixStructType(Unwrapped)
                                     ? getMatrixColumnWords(Unwrapped, VectorWords, *typeSizeInfo)
                                     : 0;
    uint32_t Alignment;
    if (Layout == BL_Std430)
      Alignment = ColumnWords ? (Double ? ColumnWords / 2 : ColumnWords) : Size % 4;
    else
      Alignment = Size % 4;
    if (Alignment == 0 || Alignment == 3)
      Alignment = 4;
    // std140 rounds an array's alignment up to a vec4's (two double units).
    if (Std140Array)
      Alignment = std::max(Alignment, Double ? 2u : 4u);
    if (Layout == BL_Std140 && Struct) {
      Alignment = 4;
      if (auto *ST = UniformOrBuffer ? dyn_cast<StructType>(Unwrapped) : nullptr) {
        auto It = std140Alignments.find(ST);
        if (It != std140Alignments.end())
          Alignment = std::max(Alignment, It->second);
      }
    }
    if (Double && ColumnWords && VectorWords == 4)
      Alignment = 2; // a dvec2 column is four words
    if (Layout == BL_Std430 && Struct)
      if (auto *ST = dyn_cast<StructType>(Unwrapped)) {
        auto It = std430Alignments.find(ST);
        if (It != std430Alignments.end())
          Alignment = It->second;
      }
    // A stage interface block keeps its own rule for what follows a
    // structure.
    if (AfterStd140Struct && !UniformOrBuffer)
      Alignment = 4;
    if (Double)
      Alignment *= 2;
    const LayoutEntry *At = nullptr;
    uint32_t AlignWords = 1;
    if (UniformOrBuffer) {
      const LayoutEntry *Align = layoutEntry(MT, 2);
      if (MT.layoutEntryCount > 2 && Align && Align->set && Align->value > 0) {
        AlignWords = std::max<uint32_t>(uint32_t(Align->value) / 4, 1);
        Alignment = std::max(Alignment, AlignWords);
      }
      // A structure's members carry the entries of the block member they
      // lie in; only the block's own members take its offset.
      if (Definition->blockQualifiers.blockFlags & 1)
        At = FindEntryByKey(LQ_Offset, MT.layoutEntryCount, MT.layoutEntries, true);
    }
    // A std140 structure is rounded up to a vec4: what follows it starts
    // on one at least, and no explicit offset may lie before that.
    uint32_t Taken = Offset;
    if (AfterStd140Struct && UniformOrBuffer) {
      Alignment = std::max<uint32_t>(Alignment, 4);
      Taken = (Offset + 3) & ~3u;
    }
    StructAlignment = std::max(StructAlignment, Alignment);
    // Fragment inputs place every member on a whole register.
    uint32_t Placement = Storage == GSQ_FragmentIn ? 4 : Alignment;
    if (At) {
      // An explicit offset, in bytes; an align beside it rounds it up. The
      // front end refused offsets off the member's base alignment or inside
      // the members before, so the offset needs no rounding of its own.
      uint32_t Words = uint32_t(std::max(At->value, 0)) / 4;
      Words = (Words + AlignWords - 1) / AlignWords * AlignWords;
      if (Words < Taken)
        return fail(); // the members before lie further on than the front end counted
      Elements.append(Words - Offset, getPadType());
      Offset = Words;
    } else if (AtWords) {
      if (Offset < MemberWords[Index]) {
        Elements.append(MemberWords[Index] - Offset, getPadType());
        Offset = MemberWords[Index];
      }
    } else if (LaidApart) {
      while (Offset % 4) {
        Elements.push_back(getPadType());
        ++Offset;
      }
    } else if (Padded && Placement && Offset % Placement) {
      uint32_t Gap = Placement - Offset % Placement;
      Elements.append(Gap, getPadType());
      Offset += Gap;
    }
    Elements.push_back(MemberType);
    Offset += Words;
    AfterStd140Struct = Struct && Layout == BL_Std140;
  }

  const QualifiedType &T = Record.type;
  // Each element of an array of such blocks starts at a whole location,
  // the next element's first, whatever its members' alignment (as every
  // other stage lays it), and so does whatever follows a struct laid
  // apart.
  const bool WholeLocations = (AtWords && T.arrayDimensionCount) || LaidApart;
  if (WholeLocations)
    while (Offset % 4) {
      Elements.push_back(getPadType());
      ++Offset;
    }
  bool SizedSingle = T.arrayDimensionCount && T.arraySizes && T.arraySizes[0] >= 0 && Offset == 1;
  // A structure that an arrayed stage reads or writes per vertex or patch
  // ends where its last member does, as the vertex stage lays it: its
  // elements in an array, and the members after it in an enclosing
  // structure, then fall on the words the other stage gives them.
  const bool AsOtherStages =
      isPatchStageInterface(Storage) && !(Definition->blockQualifiers.blockFlags & 1);
  if ((Layout == BL_Std140 || Layout == BL_Std430 || BlockFlag) && StructAlignment &&
      !SizedSingle && !WholeLocations && !AsOtherStages)
    while (Offset % StructAlignment) {
      Elements.push_back(getPadType());
      ++Offset;
    }
  StructType *Result = StructType::get(*context, Elements, /*isPacked=*/true);
  StructLayoutRecord &Done = structLayouts[StructId];
  Done.llvmType = Result;
  if (Layout == BL_Std430)
    std430Alignments[Result] = StructAlignment;
  if (Layout == BL_Std140)
    std140Alignments[Result] = std::max<uint32_t>(StructAlignment, 4);
  return translateArrayType(Record, Storage, Layout, OuterArraySize, Result);
}

const StructLayoutRecord *TypeTranslator::findLayoutRecord(StructType *T, uint32_t StructId) const {
  auto It = structLayouts.find(StructId);
  if (It == structLayouts.end())
    return nullptr;
  if (It->second.llvmType == T)
    return &It->second;
  const StructDefinition *Definition = It->second.structRecord;
  if (Definition && Definition->baseDefinitionId) {
    auto Base = structLayouts.find(Definition->baseDefinitionId);
    return Base != structLayouts.end() ? &Base->second : nullptr;
  }
  for (const auto &Entry : structLayouts)
    if (Entry.second.llvmType == T)
      return &Entry.second;
  return nullptr;
}

uint32_t TypeTranslator::getMemberElementIndex(Type *T, uint32_t StructId, uint32_t MemberIndex,
                                               uint32_t *WordOffset) const {
  while (T && (T->isPointerTy() || T->isArrayTy()))
    T = T->isPointerTy() ? getPointerElementType(T) : T->getArrayElementType();
  auto *ST = dyn_cast_or_null<StructType>(T);
  const StructLayoutRecord *Layouted = ST ? findLayoutRecord(ST, StructId) : nullptr;
  if (!Layouted || !Layouted->llvmType)
    return NoStructElement;
  uint32_t Preceding = 0;
  for (uint64_t Entry : Layouted->memberOrder) {
    if (uint32_t(Entry) == MemberIndex)
      return findStructElement(Layouted->llvmType, Preceding, WordOffset);
    if (!isSamplerOrImageType(uint32_t(Entry >> 32)))
      ++Preceding;
  }
  return NoStructElement;
}

uint32_t TypeTranslator::findStructElement(StructType *T, uint32_t N, uint32_t *WordOffset) const {
  uint32_t Offset = 0, Seen = 0;
  for (unsigned I = 0, E = T ? T->getNumElements() : 0; I < E; ++I) {
    Type *Element = T->getElementType(I);
    if (isPaddingType(Element)) {
      ++Offset;
      continue;
    }
    if (Seen++ == N) {
      if (WordOffset)
        *WordOffset = Offset;
      return I;
    }
    Offset += typeSizeInfo->getNumDwords(Element);
  }
  return NoStructElement;
}

} // namespace pxc
