//===- ResourceEntries.cpp - What the compiler keeps of a translated variable //
#include "glsl/codegen/ResourceEntries.h"

#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/codegen/GlobalSymbols.h"
#include "glsl/codegen/LayoutTypes.h"
#include "glsl/codegen/ProgramResources.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeNameSuffixes.h"
#include "glsl/codegen/TypeTranslator.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

// Records what the compiler keeps of a translated variable: interface metadata in the module, a
// TranslatedSymbol per value, and the slot words of program resources. createResourceEntries
// handles one type and calls itself for each struct member, under the owner's key plus an element
// number; stripping that number again leads to the owner's record, which must therefore exist
// first. The slot cursor is passed by reference through the recursion, while a separate offset
// counts words within the parent. The other functions supply codes, component masks and sizes.
MDString *decimalString(LLVMContext &C, int64_t Value) {
  return MDString::get(C, std::to_string(Value));
}

MDTuple *entryTuple(LLVMContext &C, MDString *Code, MDString *Value, bool Set) {
  Metadata *Operands[] = {Code, Value, MDString::get(C, Set ? "1" : "0")};
  return MDTuple::get(C, Operands);
}

// The operand under Key: interface number, parent, then the layout
// entries with the precision (null when there is nothing to list).
void addInterfaceMetadata(Module &M, const std::string &Key, const FullySpecifiedType &Record,
                          uint32_t ParentSymbolId) {
  LLVMContext &C = M.getContext();
  const QualifiedType &T = Record.type;
  bool Position = Record.codegen.qualifierFlags & 1;
  Metadata *Entries = nullptr;
  // Precision alone does not make a list: without layout entries or the flag bit the third operand
  // stays null and the precision is not written.
  if ((T.layoutEntryCount && T.layoutEntries) || Position) {
    SmallVector<Metadata *, 8> List;
    for (uint32_t I = 0; I < T.layoutEntryCount && T.layoutEntries; ++I) {
      const LayoutEntry &E = T.layoutEntries[I];
      // Ids 36 to 80 share the single code 36, so the value operand has to tell them apart: id 40
      // is written as code 36 with value 4, and the entry's own value is not used.
      bool Format = E.layoutId >= 36 && E.layoutId <= 80;
      List.push_back(entryTuple(C, decimalString(C, layoutMetadataCode(E.layoutId)),
                                decimalString(C, Format ? int64_t(E.layoutId) - 36 : E.value),
                                E.set));
    }
    List.push_back(
        entryTuple(C, MDString::get(C, "62"), decimalString(C, T.precision & 0x3F), true));
    if (Position)
      List.push_back(entryTuple(C, MDString::get(C, "59"), MDString::get(C, ""), true));
    Entries = MDTuple::get(C, List);
  }
  Metadata *Operands[] = {decimalString(C, interfaceNumberOfBuiltin(Record.builtinId)),
                          decimalString(C, ParentSymbolId), Entries};
  MDTuple *Operand = MDTuple::get(C, Operands);
  M.getOrInsertNamedMetadata(Key)->addOperand(Operand);
  // The element record of an array is kept under the same suffixed key, so the operand is listed
  // there too.
  if (T.arrayDimensionCount)
    M.getOrInsertNamedMetadata(Key + ".X.0")->addOperand(Operand);
}

// The padding words at the end of a struct's slots: trailing "pd"
// elements, the column padding of a last matrix, and so on inward.
uint32_t trailingPadding(Type *T, const TypeSizeInfo &Sizes) {
  uint32_t Words = 0;
  while (auto *ST = dyn_cast_or_null<StructType>(T)) {
    unsigned I = ST->getNumElements();
    // Each padding element at the end counts as one word. When nothing else is left in the struct,
    // there is no last member to look into.
    while (I && isPaddingType(ST->getElementType(I - 1))) {
      ++Words;
      --I;
    }
    if (!I)
      return Words;
    Type *Last = ST->getElementType(I - 1);
    if (isMatrixStructType(Last)) {
      // A matrix ends the walk. If its columns take 4 words and their vectors 3, the last column
      // adds 1 word of padding.
      uint32_t VectorWords = 0;
      uint32_t ColumnWords = getMatrixColumnWords(Last, VectorWords, Sizes);
      return Words + (ColumnWords - VectorWords);
    }
    // The element type of an array or pointer is a wrapper whose element 0 is the value and whose
    // later elements may be padding. Only the last array element lies at the end, so its padding
    // counts once and not times the array length.
    while (Last && (Last->isArrayTy() || Last->isPointerTy())) {
      Type *Element = Last->isArrayTy() ? Last->getArrayElementType() : getPointerElementType(Last);
      auto *Wrapper = dyn_cast_or_null<StructType>(Element);
      if (!Wrapper || !Wrapper->getNumElements())
        return Words;
      for (unsigned K = Wrapper->getNumElements(); K > 1; --K)
        if (isAnyPaddingType(Wrapper->getElementType(K - 1)))
          Words += Sizes.getNumDwords(Wrapper->getElementType(K - 1));
      Last = Wrapper->getElementType(0);
    }
    T = Last;
  }
  return Words;
}

// The words of a uniform or buffer block's data: up to the end of its
// last member, as the application lays the buffer out. The padding that
// rounds the block up to its alignment is no part of it, the last
// member's own is: its matrix columns, array elements, and a std140
// structure rounded up to a vec4.
uint32_t blockDataWords(StructType *Block, uint32_t Layout, const TypeSizeInfo &Sizes) {
  unsigned End = Block->getNumElements();
  while (End && isPaddingType(Block->getElementType(End - 1)))
    --End;
  uint32_t Words = 0;
  for (unsigned I = 0; I < End; ++I)
    Words += Sizes.getNumDwords(Block->getElementType(I));
  Type *Last = End ? Block->getElementType(End - 1) : nullptr;
  // Here 21 words become 24. Matrices are struct types as well but are left out, since their
  // column padding is already in their size.
  if (Layout == BL_Std140 && Last && Last->isStructTy() && !isMatrixStructType(Last))
    Words = (Words + 3) & ~3u;
  return Words;
}

bool isUniformOrBufferBlock(const QualifiedType &T) {
  return (T.storageQualifier == GSQ_Uniform || T.storageQualifier == GSQ_Buffer) &&
         T.typeSpecifier == GTS_Struct && (T.blockFlags & 1);
}

} // namespace

// Maps layout ids to metadata codes range by range, so the order of the tests matters: 27 and 28
// must be caught before the range up to 34, and 35 before the range up to 80. Ids 12 to 26 move up
// by one, and 81 to 98 become 37 to 54. An id that matches no test gives 65.
uint32_t layoutMetadataCode(uint32_t Id) {
  if (Id <= 11)
    return Id;
  if (Id <= 26)
    return Id + 1;
  if (Id == 27 || Id == 28 || Id == 35)
    return 65;
  if (Id <= 34)
    return Id;
  if (Id <= 80)
    return 36;
  if (Id <= 98)
    return Id - 44;
  if (Id == 99)
    return 58;
  if (Id == LQ_Component)
    return kComponentLayoutCode;
  return 65;
}

// Looks for the id among the unchanged numbers, then in the pair table. Id 154 becomes 149; an id
// in neither place, such as 3, gives 196, so a built-in needs an entry here to keep a number of
// its own.
uint32_t interfaceNumberOfBuiltin(uint32_t Id) {
  static const std::pair<uint32_t, uint32_t> Renumbered[] = {
      {154, 149}, {155, 150}, {157, 151}, {158, 152}, {159, 153}, {160, 154}, {161, 155},
      {162, 156}, {165, 159}, {169, 163}, {170, 164}, {171, 165}, {173, 167}, {174, 168},
      {175, 169}, {176, 170}, {178, 183}, {179, 184}, {180, 185}, {181, 186}, {183, 188},
      {184, 189}, {185, 190}, {186, 191}, {200, 194},
  };
  bool Unchanged = Id <= 2 || (Id >= 4 && Id <= 8) || Id == 40 || Id == 42 || Id == 67 ||
                   Id == 89 || (Id >= 104 && Id <= 112) || (Id >= 114 && Id <= 121) ||
                   (Id >= 123 && Id <= 133);
  if (Unchanged)
    return Id;
  for (auto [From, To] : Renumbered)
    if (From == Id)
      return To;
  return 196;
}

// Gives one bit per 32-bit component, after turning a transposed matrix into its mirrored type.
// The layout matters just for float matrices with two rows: std140 starts each column at a 4-bit
// step, so a mat2 gives 0x33 where the packed form gives 0xF. Types that are neither listed nor
// opaque give 0.
uint32_t componentMaskOf(uint32_t TS, uint32_t Layout, bool Transposed) {
  if (Transposed && IsMatrixType(TS)) {
    // matCxR reads as matRxC; the double forms alike.
    uint32_t First = TS >= ty::Mat2x2 ? uint32_t(ty::Mat2x2) : uint32_t(ty::DMat2x2);
    // This relies on the nine types of each family being numbered by columns, then rows, with the
    // double family below the float one. Mat2x3 has index 1, hence column 0 and row 1, and becomes
    // index 3, which is mat3x2.
    uint32_t Columns = (TS - First) / 3, Rows = (TS - First) % 3;
    TS = First + Rows * 3 + Columns;
  }
  bool Std140 = Layout == BL_Std140;
  switch (TS) {
  case ty::Float:
  case ty::Int:
  case ty::Uint:
  case ty::Bool:
  case GTS_Subroutine:
    return 0x1;
  case ty::Double:
  case ty::Vec2:
  case ty::IVec2:
  case ty::UVec2:
  case ty::BVec2:
  case GTS_AtomicUint:
    return 0x3;
  case ty::Vec3:
  case ty::IVec3:
  case ty::UVec3:
  case ty::BVec3:
    return 0x7;
  case ty::DVec2:
  case ty::Vec4:
  case ty::IVec4:
  case ty::UVec4:
  case ty::BVec4:
    return 0xF;
  case ty::DVec3:
    return 0x3F;
  case ty::DVec4:
  case ty::DMat2x2:
  case ty::Mat2x4:
    return 0xFF;
  case ty::Mat2x2:
    return Std140 ? 0x33 : 0xF;
  case ty::Mat2x3:
    return 0x77;
  case ty::Mat3x2:
    return Std140 ? 0x333 : 0x3F;
  case ty::Mat3x3:
    return 0x777;
  case ty::Mat4x2:
    return Std140 ? 0x3333 : 0xFF;
  case ty::Mat4x3:
    return 0x7777;
  case ty::DMat3x2:
  case ty::Mat3x4:
    return 0xFFF;
  case ty::DMat2x3:
    return 0x3F3F;
  case ty::DMat2x4:
  case ty::DMat4x2:
  case ty::Mat4x4:
    return 0xFFFF;
  case ty::DMat3x3:
    return 0x3F3F3F;
  case ty::DMat3x4:
    return 0xFFFFFF;
  case ty::DMat4x3:
    return 0x3F3F3F3F;
  case ty::DMat4x4:
    return 0xFFFFFFFF;
  default:
    return isSamplerOrImageType(TS) ? 0x3 : 0;
  }
}

// The built-in is looked at before the storage qualifier, so gl_PointCoord gets NoRegisterType
// even though fragment inputs otherwise get 0.
uint32_t initialRegisterType(uint32_t BuiltinId, uint32_t Storage) {
  switch (BuiltinId) {
  case bivar::LocalInvocationID:
    return 20;
  case bivar::InstanceID:
  case bivar::TessControlInvocationID:
    return 0;
  case 187: // gl_QZMBlendConstColor
    return 2;
  case bivar::PointCoord:
    return NoRegisterType;
  default:
    break;
  }
  if (Storage == GSQ_VertexOut)
    return 12;
  if (Storage == GSQ_FragmentIn)
    return 0;
  return 2;
}

// Cuts the last part off a key, and the array marker with it. "a.2" gives "a", "a.X.0.2" gives the
// element record's key "a.X.0", and "a.X.0" gives "a" with ElementFlag set. A key without a dot
// comes back whole.
std::string stripTypeSuffix(const std::string &Key, bool &ElementFlag) {
  size_t Dot = Key.rfind('.');
  std::string Owner = Dot == std::string::npos ? Key : Key.substr(0, Dot);
  ElementFlag = !Owner.empty() && Owner.back() == 'X';
  if (ElementFlag && Dot != std::string::npos)
    Owner.resize(Owner.size() >= 2 ? Owner.size() - 2 : 0);
  return Owner;
}

// Adds the records of one value and, for a struct, of its members. The slot cursor is read here
// but not moved for a value without members: the caller moves it by the value's width after the
// call. The result is null for a missing record or type and for a refused array, and callers must
// allow for that.
TranslatedSymbol *createResourceEntries(TranslatedSymbolInfo &Info, Module &M,
                                        TypeTranslator &Translator, Type *T, uint32_t SymbolId,
                                        const std::string &Key, FullySpecifiedType *Record,
                                        uint32_t Storage, ProgramResourceMember *Entry,
                                        uint16_t Depth, uint16_t ElementIndex, uint16_t MemberIndex,
                                        uint32_t ParentSymbolId, uint32_t &SlotCursor,
                                        uint32_t Offset) {
  if (!Record || !T)
    return nullptr;
  const QualifiedType &RT = Record->type;
  const TypeSizeInfo &Sizes = *Translator.typeSizeInfo;
  auto Slots = [&](Type *X) { return X ? Sizes.getNumDwords(X) : 0u; };

  // 1-2. Metadata and the record.
  addInterfaceMetadata(M, Key, *Record, ParentSymbolId);
  TranslatedSymbol *R = Info.addRecord(Key);

  // 3. Shape.
  uint32_t TS = RT.typeSpecifier;
  bool Opaque = isSamplerOrImageType(TS) ||
                (T->isStructTy() && getSamplerImageKind(T) == SIK_SamplerImagePair);
  uint32_t Layout = RT.storageQualifier == GSQ_VertexIn ? BL_Std140 : BL_Packed;
  // ElementSlots is the size of an array element with its wrapper's padding, SlotCount that of the
  // value inside. A float in a 4-word wrapper has 4 and 1.
  uint32_t ElementSlots, SlotCount, ArrayCount = 0;
  int32_t ArraySize = 0;
  Type *Current = T;
  Type *Pointee = getPointerElementType(T);
  if (Opaque) {
    ElementSlots = SlotCount = 1;
  } else if (Pointee && Pointee->getNumContainedTypes()) {
    // A pointer stands for an array of unknown length: it counts one element, and its size of -1
    // keeps the trailing padding from being cut below.
    Current = Pointee->getContainedType(0);
    ElementSlots = Slots(Pointee);
    SlotCount = Slots(Current);
    ArraySize = -1;
    ArrayCount = 1;
  } else {
    ElementSlots = SlotCount = Slots(T);
  }
  bool InBlock = RT.blockMember != 0;
  bool Boxed = InBlock || structHoldsOpaqueMembers(Info.symbolTable, *Record);
  if (auto *AT = dyn_cast<ArrayType>(Current)) {
    int32_t First = RT.arrayDimensionCount && RT.arraySizes ? RT.arraySizes[0] : 0;
    // Inside a block the declared first dimension is the only source of the size. Elsewhere it
    // steps in when the record's own size is 0 or -1.
    ArraySize = InBlock ? First : Record->arraySize;
    if (ArraySize == 0 || ArraySize == -1)
      ArraySize = First;
    ArrayCount = uint32_t(AT->getNumElements());
    Type *Element = AT->getElementType();
    Current = Element->getNumContainedTypes() ? Element->getContainedType(0) : Element;
    if (!Opaque) {
      ElementSlots = Slots(Element);
      SlotCount = Slots(Current);
    } else {
      ElementSlots = SlotCount = 1;
    }
  }
  // Each element of an array of buffer blocks is a buffer of its own (the
  // code reads it through its own address), as large as one block.
  const bool OwnBuffers = Current == T || RT.storageQualifier == GSQ_Buffer;
  // A block that is its own buffer counts its data words for both sizes. Other top-level structs
  // with opaque members, and structs directly inside a block, lose just their trailing padding
  // from SlotCount; the minimum keeps that unsigned subtraction from going below 0.
  if (Depth == 0 && OwnBuffers && Current->isStructTy() && isUniformOrBufferBlock(RT))
    ElementSlots = SlotCount =
        blockDataWords(cast<StructType>(Current), getBlockLayout(*Record), Sizes);
  else if (Current->isStructTy() && ((Depth == 0 && Boxed) || (InBlock && Depth == 1 && Boxed)) &&
           ArraySize != -1)
    SlotCount -= std::min(SlotCount, trailingPadding(Current, Sizes));
  // Matrices and sampler-image pairs are struct types too, but they have no members to visit. The
  // flag also tells the calling level that the members' own calls advance the cursor.
  bool StructRecord =
      Current->isStructTy() && !Opaque && TS != GTS_AtomicUint && !isMatrixStructType(Current);
  if (StructRecord)
    R->flags |= TSF_Struct;

  // 4. Packing and order of uniform and buffer matrices.
  bool ColumnMajor = true;
  if (IsMatrixType(TS) &&
      (RT.storageQualifier == GSQ_Uniform || RT.storageQualifier == GSQ_Buffer) &&
      RT.layoutEntryCount && RT.layoutEntries) {
    // The entries are read by position: the first is the packing, the second the matrix order.
    // With fewer than two entries the matrix counts as column-major.
    Layout = RT.layoutEntries[0].layoutId;
    if (RT.layoutEntryCount > 1)
      ColumnMajor = RT.layoutEntries[1].layoutId == LQ_ColumnMajor;
  }

  // The stride is 16 bits wide in the stored module and in the driver's
  // tables: a wider one would put element 1 of a default-block uniform
  // array inside element 0. Blocks and their members are addressed by
  // the code through their buffers, whatever the stride word says.
  const bool DefaultBlockUniform =
      RT.storageQualifier == GSQ_Uniform && !InBlock && !isUniformOrBufferBlock(RT);
  // Format names the uniform, then the size that does not fit.
  auto RefuseArray = [&](const char *Format, uint32_t Size) -> TranslatedSymbol * {
    const char *Name = SymTabGetSymbolName(Info.symbolTable, SymbolId);
    InfoLogAddError(Translator.state ? Translator.state->infoLog : nullptr, Format,
                    Name ? Name : "", Size);
    return nullptr;
  };
  // An element of 65536 slots would be stored as stride 0. Atomic counters are exempt because
  // their stride is written as 1 whatever their size.
  if (DefaultBlockUniform && ArrayCount && TS != GTS_AtomicUint && ElementSlots > 0xFFFF)
    return RefuseArray("'%s' : array element of %u slots is larger than the 65535 an array "
                       "stride can hold\n",
                       ElementSlots);
  // So is the element count, by which a default-block uniform array's
  // words are placed: a longer array's would wrap, and the uniforms after
  // it overlap it. (A member array is placed through its owner's words.)
  if (DefaultBlockUniform && Depth == 0 && ArrayCount > 0xFFFF)
    return RefuseArray("'%s' : array of %u elements is longer than the 65535 an array count can "
                       "hold\n",
                       ArrayCount);

  // 5. The record's words.
  R->symbolId = SymbolId;
  R->depth = int16_t(Depth);
  R->resourceEntry = Entry;
  R->registerType = initialRegisterType(Record->builtinId, RT.storageQualifier);
  bool AtTop = Depth == 0 && Boxed;
  // One slot is recorded whatever the type's size, and elementSlots stays as addRecord left it.
  if (Record->builtinId == bivar::PointCoord) {
    R->slotCount = 1;
  } else {
    R->slotCount = int32_t(AtTop ? SlotCount : ElementSlots);
    R->elementSlots = uint16_t(ElementSlots);
  }
  // R already has its slot count, so this affects the element record of step 7: unless the value
  // is boxed, that record takes the full element size.
  if (!Boxed)
    SlotCount = ElementSlots;
  R->arrayCount = uint16_t(ArrayCount);
  R->strideSlots = uint16_t(TS == GTS_AtomicUint ? 1 : ElementSlots);
  uint32_t VectorWords = 0;
  bool Arrayed = isArrayedStageQualifier(RT.storageQualifier);
  R->columnSlots = uint16_t(
      IsMatrixType(TS) && !Arrayed ? getMatrixColumnWords(Current, VectorWords, Sizes) : 0);
  R->symbol = Record;
  // A struct stores its element count here and not words, so a struct that is no array stores 0.
  // Three vec4 elements give 12, three struct elements give 3.
  R->totalSlots =
      uint16_t(StructRecord ? ArrayCount : Slots(Current) * (ArrayCount ? ArrayCount : 1));
  R->componentMask = componentMaskOf(TS, Layout, !ColumnMajor);
  R->slotOffset = int16_t(SlotCursor);
  R->parentSymbolId = ParentSymbolId;
  R->memberIndex = MemberIndex;
  R->elementIndex = ElementIndex;

  // 6. The slot words of the resource's member entry.
  if (Entry) {
    Entry->totalSlots = R->totalSlots;
    Entry->offsetInParent = Offset;
    Entry->reservedSlotWord = 0;
    Entry->slotCount = uint32_t(R->slotCount);
    Entry->arraySlots = std::max<uint32_t>(ArrayCount, 1) * uint32_t(R->slotCount);
    Entry->columnSlots = R->columnSlots;
    Entry->strideSlots = R->strideSlots;
    Entry->arraySize = ArraySize;
    Entry->componentMask = R->componentMask;
  }

  // 7. The element record of an array or pointer.
  if (Current != T) {
    // R is still used after this call and after the members' calls, so adding records must not
    // move the existing ones.
    TranslatedSymbol *X = Info.addRecord(Key + ".X.0");
    X->flags |= R->flags & TSF_Struct;
    X->symbolId = R->symbolId;
    X->parentSymbolId = R->parentSymbolId;
    X->depth = R->depth;
    X->slotOffset = R->slotOffset;
    X->elementSlots = R->elementSlots;
    X->totalSlots = R->totalSlots;
    X->strideSlots = R->strideSlots;
    X->columnSlots = R->columnSlots;
    X->symbol = R->symbol;
    X->resourceEntry = R->resourceEntry;
    X->componentMask = R->componentMask;
    X->memberIndex = R->memberIndex;
    X->elementIndex = R->elementIndex;
    X->slotCount = int32_t(SlotCount);
    X->arrayCount = 0;
    R->memberRecords[0] = X;
    // For an array or pointer the entry describes a single element: both counts replace the values
    // of step 6, which covered the whole array.
    if (Entry)
      Entry->slotCount = Entry->arraySlots = uint32_t(X->slotCount);
  }

  // 8-9. The owner's link; internal containers.
  if (Key.find('.') != std::string::npos) {
    bool Element = false;
    // ElementIndex must be the index by which readers of the owner look the member up; the member
    // loop below chooses it by storage qualifier.
    if (TranslatedSymbol *Owner = Info.find(stripTypeSuffix(Key, Element)))
      Owner->memberRecords[ElementIndex] = R;
  }
  if (!Key.empty() && Key[0] == 's')
    R->flags |= TSF_InternalContainer;
  if (!StructRecord)
    return R;

  // 10. The members of a struct record.
  ProgramResource *Resource = nullptr;
  // A resource is wanted for a struct with opaque members that is no built-in, for a record with
  // either of the two low usage bits, and for a nested struct outside a block. A value that has a
  // member entry gets one in any case, to fill the entry's structEntry.
  bool WantsResource = (TS == GTS_Struct && structHoldsOpaqueMembers(Info.symbolTable, *Record) &&
                        !Record->builtinId) ||
                       (Record->usageFlags & 3) || (!InBlock && Depth != 0);
  if (Entry || WantsResource)
    Resource =
        FindOrAddProgramResource(Info.state, Info.symbolTable, Info.programInfo, SymbolId, *Record);
  if (Entry)
    Entry->structEntry = Resource;
  uint32_t Parent = ParentSymbolId;
  // Without a symbol id the members advance a local cursor that starts at Offset, and the caller's
  // SlotCursor stays where it was.
  uint32_t OwnCursor = Offset;
  uint32_t &Cursor = SymbolId ? SlotCursor : OwnCursor;
  if (SymbolId)
    Parent = SymbolId;
  auto *Definition = static_cast<const StructDefinition *>(
      SymTabGetCheckedData(Info.state, Info.symbolTable, RT.structId, true, SK_StructDefinition));
  if (!Definition || !Definition->members)
    return R;
  uint32_t Elements = 0, ElementWords = 1;
  Type *Inner = Current;
  if (RT.arrayDimensionCount && T->isArrayTy()) {
    // ElementWords includes the wrapper's padding, InnerWords below is the struct alone. For
    // anything but an array Elements stays 0 and ElementWords 1.
    Elements = uint32_t(T->getArrayNumElements());
    ElementWords = Slots(T->getArrayElementType());
  }
  auto *U = dyn_cast<StructType>(Inner);
  uint32_t InnerWords = Elements ? Slots(U) : Slots(T);
  // The type translator must have laid the struct out before this point; otherwise the record is
  // returned without members.
  auto Layouted = Translator.structLayouts.find(RT.structId);
  if (!U || Layouted == Translator.structLayouts.end())
    return R;
  // Members are visited in layout order, not in declaration order. The padding count after the
  // loop relies on the last member visited being the furthest one in the struct.
  const SmallVector<uint64_t, 10> &Order = Layouted->second.memberOrder;
  std::string Prefix = Key + (RT.arrayDimensionCount ? ".X.0." : ".");
  uint32_t Ordinal = ElementIndex, Running = 0, MemberTotal = 0;
  uint32_t LastVisited = 0;
  bool Visited = false;
  for (size_t Position = 0; Position < Order.size(); ++Position) {
    uint32_t Member = uint32_t(Order[Position]);
    if (Member >= Definition->memberCount)
      continue;
    const StructMember &Declared = Definition->members[Member];
    // Opaque members use up an ordinal but get no record and no slots here.
    if (isSamplerOrImageType(Declared.type.type.typeSpecifier)) {
      ++Ordinal;
      continue;
    }
    uint32_t J = Translator.getMemberElementIndex(U, RT.structId, Member);
    if (J == NoStructElement || J >= U->getNumElements())
      continue;
    // The pads before the member, from word 0 on: a block laid at its
    // members' components starts with some when its first member does not
    // stand at component 0.
    for (uint32_t K = J; K > 0 && isPaddingType(U->getElementType(K - 1)); --K) {
      ++Cursor;
      ++Running;
    }
    // A member of a block without an instance name is a variable of its own;
    // one the table does not hold is left out (the lookup counted it).
    FullySpecifiedType *MemberRecord = const_cast<FullySpecifiedType *>(&Declared.type);
    uint32_t MemberId = Parent;
    if (Declared.type.type.blockMember) {
      MemberRecord = static_cast<FullySpecifiedType *>(SymTabGetCheckedData(
          Info.state, Info.symbolTable, Declared.memberSymbolId, true, SK_Variable));
      MemberId = Declared.memberSymbolId;
      if (!MemberRecord)
        continue;
    }
    ProgramResourceMember *MemberEntry =
        Resource && Member < Resource->memberCount ? &Resource->members[Member] : nullptr;
    // Vertex outputs and fragment inputs are indexed by their position in the layout order,
    // everything else by the declared member number.
    bool ByPosition = Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn;
    TranslatedSymbol *MR = createResourceEntries(
        Info, M, Translator, U->getElementType(J), MemberId, Prefix + std::to_string(J),
        MemberRecord, Storage, MemberEntry, uint16_t(Depth + 1),
        uint16_t(ByPosition ? Position : Member), uint16_t(Member), Parent, Cursor, Running);
    Visited = true;
    LastVisited = J;
    if (!MR)
      continue;
    MR->memberOrdinal = uint16_t(R->memberOrdinal + Ordinal);
    // Three elements of 4 words give a width of 12. Running takes it for every recorded member,
    // the cursor just for those without the struct flag, because a struct's own call counts its
    // members.
    uint32_t Width = MR->elementSlots * (MR->arrayCount ? MR->arrayCount : 1u);
    if (!(MR->flags & TSF_Struct)) {
      ++Ordinal;
      Cursor += Width;
    }
    Running += Width;
    MemberTotal += MR->totalSlots;
    if (J + 1 == U->getNumElements())
      Ordinal += uint32_t(Order.size() - Position - 1);
  }
  // Pads in front of a visited member were counted with it, so this starts behind the last one. If
  // no member was visited, all pads of the struct count.
  for (uint32_t K = Visited ? LastVisited + 1 : 0; K < U->getNumElements(); ++K)
    if (isPaddingType(U->getElementType(K)))
      ++Cursor;
  // The walk covered one element. For three elements of 8 words around a 6-word struct this adds 3
  // * 8 - 6 = 18.
  if (Elements)
    Cursor += Elements * ElementWords - InnerWords;
  // For a block that is no array ElementWords is 1, so a block of 10 words adds 9. For an array
  // the difference can be negative, and unsigned wrap-around then makes the addition a
  // subtraction.
  if (Depth == 0 && Storage == GSQ_Buffer)
    Cursor += InnerWords - ElementWords;
  // Storage is handed down unchanged from the outermost call and replaces the qualifier copied
  // from the type. A resource found again has these words rewritten by the latest call.
  if (Resource) {
    Resource->slotCount = uint32_t(R->slotCount);
    Resource->storageQualifier = Storage;
    Resource->memberSlotTotal = MemberTotal;
  }
  return R;
}

} // namespace pxc
