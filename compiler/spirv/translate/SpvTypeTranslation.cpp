//===- SpvTypeTranslation.cpp - SPIR-V types as laid-out LLVM types -------===//
//
// LLVM types carry the buffer layout of the SPIR-V decorations: integer
// padding members make LLVM's own layout under the graphics data layout
// land every member and element at its SPIR-V offset.
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvTranslationSupport.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "builtins/core/TextureSuffixMap.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTPipelineFeatures.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

// Reads the decorations on the type itself; translateStructType also checks those on the member.
bool isRowMajor(const SpvType &Type) {
  return Type.getDecorations().count(SpvDecoration::RowMajor) != 0;
}

// The innermost type below the arrays of Type.
SpvType *stripArrayTypes(SpvType *Type) {
  while (Type && Type->getKind() == SpvObjectKind::TypeArray)
    Type = Type->getSubType(0);
  return Type;
}

// Null is accepted and gives false, so the result of stripArrayTypes can be passed in unchecked.
bool isOpaqueTypeKind(const SpvType *Type) {
  if (!Type)
    return false;
  SpvObjectKind K = Type->getKind();
  return K == SpvObjectKind::TypeSampler || K == SpvObjectKind::TypeImage ||
         K == SpvObjectKind::TypeSampledImage;
}

} // namespace

// Appends integer members that cover bytes From to To. From 5 to 16 with 4-byte alignment this
// gives i8, i16, i32, i32: small pieces until the offset is aligned, then whole words. Nothing is
// added when To is not above From. Returns false after reporting a gap that is too large.
bool SpvToLlvmTranslator::appendPadding(std::vector<Type *> &Elements, uint32_t From, uint32_t To,
                                        uint32_t Alignment) {
  // Each padding element is a member of the LLVM type: a gap from a
  // malformed stride or offset would otherwise allocate gigabytes.
  if (To > From && To - From > MaxPaddingBytes) {
    fail("The SPIR-V module lays out a gap of " + Twine(To - From) + " bytes in a type; at most " +
         Twine(MaxPaddingBytes) + " are supported.");
    return false;
  }
  // The widest padding integer is bounded by the given alignment or that of a member already
  // placed, whichever is larger. With an alignment of 1 and no members yet, the gap is filled with
  // bytes, so padding does not raise the alignment of the struct.
  uint32_t A = std::max<uint32_t>(Alignment, 1);
  for (Type *Element : Elements)
    A = std::max<uint32_t>(A, SizeInfo->getDataLayout().getABITypeAlignment(Element));
  while (From < To) {
    if (From % 4 == 0 && To - From >= 4 && A >= 4) {
      Elements.push_back(Type::getInt32Ty(Ctx));
      From += 4;
    } else if (From % 2 || To - From == 1 || A < 2) {
      Elements.push_back(Type::getInt8Ty(Ctx));
      // Sub-dword padding puts i8 or i16 members into the type, so the pipeline is told about them
      // just as for narrow scalars.
      PipelineFlags |= PipelineFeature::PackSubDwordTypes;
      From += 1;
    } else {
      Elements.push_back(Type::getInt16Ty(Ctx));
      PipelineFlags |= PipelineFeature::PackSubDwordTypes;
      From += 2;
    }
  }
  return true;
}

// Wraps an array element or matrix column so that its size reaches the stride. A float with stride
// 16 becomes { float, i32, i32, i32 }. Without a gap, or with a stride below the size (zero
// included), the element comes back unwrapped. Null means a null input or a refused gap.
Type *SpvToLlvmTranslator::padElementType(Type *Element, uint32_t Size, uint32_t Stride,
                                          uint32_t Alignment) {
  if (!Element || Size == Stride || Stride < Size)
    return Element;
  std::vector<Type *> Elements{Element};
  if (!appendPadding(Elements, Size, Stride, Alignment))
    return nullptr;
  // When SPIR-V aligns the element less strictly than LLVM does, an unpacked struct would be
  // aligned and rounded up to LLVM's value, and the stride would be lost.
  const bool Packed = Alignment < SizeInfo->getDataLayout().getABITypeAlignment(Element);
  StructType *Padded = StructType::get(Ctx, Elements, Packed);
  // Remembers the wrapper so that it can be told from a struct of the module. Literal structs are
  // uniqued by content, so equal wrappers share one entry.
  PaddedElementTypes.insert(Padded);
  return Padded;
}

// Builds a named struct around an array of columns. Four columns of three floats with stride 16
// give "m4x3p4": 12 bytes of data and 4 of padding per column. Callers swap the counts first for
// row-major matrices, so "column" here means the vector that is contiguous in memory.
StructType *SpvToLlvmTranslator::getMatrixType(SpvType *Scalar, uint32_t Columns, uint32_t Rows,
                                               uint32_t Stride) {
  // Translating the scalar first also reports a null one, before its size is read below.
  Type *Component = translateType(Scalar);
  if (!Component)
    return nullptr;
  const uint32_t ScalarSize = Scalar->getSizeInBytes();
  Type *Column = padElementType(FixedVectorType::get(Component, Rows), Rows * ScalarSize, Stride,
                                Scalar->getAlignment());
  if (!Column)
    return nullptr;
  std::string Name = "m" + std::to_string(Columns) + "x" + std::to_string(Rows);
  if (Stride > Rows * ScalarSize)
    Name += "p" + std::to_string(Stride - Rows * ScalarSize);
  auto *Float = spvDynCast<SpvTypeFloat>(Scalar);
  // 32-bit float is the unmarked case; other components add their type code. The name is the
  // lookup key below, so whatever changes the body must show in it.
  if (!Float || Float->getValue() != 32)
    Name += getTypeCode(Scalar);
  // Creating a second struct under a taken name would make LLVM rename it, giving equal matrices
  // distinct types.
  StructType *Matrix = StructType::getTypeByName(Ctx, Name);
  if (!Matrix)
    Matrix = StructType::create(Ctx, {ArrayType::get(Column, Columns)}, Name);
  MatrixTypes.insert(Matrix);
  return Matrix;
}

// Entry point for all types, with one LLVM type per SPIR-V type object. The parameter hides
// llvm::Type, hence the qualified name below. A null result is not cached here, so a failed type
// is tried again on the next request.
Type *SpvToLlvmTranslator::translateType(SpvType *Type) {
  if (!Type)
    return fail("Internal error: the SPIR-V translator met a missing type.");
  auto It = TypeCache.find(Type);
  if (It != TypeCache.end())
    return It->second;
  llvm::Type *Result = translateTypeUncached(Type);
  if (Result)
    TypeCache[Type] = Result;
  return Result;
}

// Translates one type by kind and recurses through translateType, so that nested types share the
// cache. Null means failure. Narrow ints, narrow floats and small padding set PackSubDwordTypes as
// a side effect.
Type *SpvToLlvmTranslator::translateTypeUncached(SpvType *T) {
  const bool Kernel = Module.getExecutionModel() == SpvExecutionModelKernel;
  switch (T->getKind()) {
  case SpvObjectKind::TypeVoid:
    return Type::getVoidTy(Ctx);
  case SpvObjectKind::TypeBool:
    // A boolean takes a whole byte here, not an i1.
    return Type::getInt8Ty(Ctx);
  case SpvObjectKind::TypeInt: {
    const uint32_t Width = static_cast<SpvTypeInt *>(T)->getWidth();
    if (Width < 32)
      PipelineFlags |= PipelineFeature::PackSubDwordTypes;
    return IntegerType::get(Ctx, Width);
  }
  case SpvObjectKind::TypeFloat: {
    const uint32_t Width = static_cast<SpvTypeFloat *>(T)->getValue();
    Type *Float = getLlvmFloatType(Ctx, Width);
    if (!Float)
      return fail("The SPIR-V translator cannot translate a " + Twine(Width) + "-bit float type.");
    if (Width < 32)
      PipelineFlags |= PipelineFeature::PackSubDwordTypes;
    return Float;
  }
  case SpvObjectKind::TypeVector: {
    Type *Component = translateType(T->getSubType(0));
    return Component ? FixedVectorType::get(Component, T->getElementCount()) : nullptr;
  }
  case SpvObjectKind::TypeMatrix: {
    uint32_t Columns = T->getElementCount();
    uint32_t Rows = T->getRowCount();
    // A row-major matrix is stored row by row, so its rows become the LLVM columns: 4 columns by 3
    // rows turn into "m3x4", three vectors of four.
    if (isRowMajor(*T))
      std::swap(Columns, Rows);
    return getMatrixType(T->getMatrixComponentType(), Columns, Rows, T->getStride());
  }
  case SpvObjectKind::TypeArray:
    return translateArrayType(T);
  case SpvObjectKind::TypeStruct:
    return translateStructType(static_cast<SpvTypeStruct *>(T), false);
  case SpvObjectKind::TypeSampler:
  case SpvObjectKind::TypeImage: {
    Type *Handle = translateOpaqueType(T);
    // Kernels use the handle type as it is; elsewhere a handle is a pointer into the sampler or
    // image address space.
    if (!Handle || Kernel)
      return Handle;
    return PointerType::get(Handle, T->getKind() == SpvObjectKind::TypeSampler
                                        ? spvtr::AddressSpaceSampler
                                        : spvtr::AddressSpaceImage);
  }
  case SpvObjectKind::TypeSampledImage:
    // Needs no outer pointer: outside kernels the result is already a struct of image and sampler
    // pointers.
    return translateOpaqueType(T);
  case SpvObjectKind::TypePointer: {
    auto *Pointer = static_cast<SpvTypePointer *>(T);
    const uint32_t AddressSpace = getAddressSpace(Pointer->getStorageClass());
    // Cache the pointer to an opaque placeholder first when the pointee is
    // a struct still being laid out; translateStructType has entered it.
    Type *Pointee = translateType(Pointer->getSubType(0));
    // translateStructType leaves its cache entry in place when it fails, so a later lookup can
    // return a struct without a body. A non-null pointee is therefore not enough, and Failed is
    // checked too.
    if (!Pointee || Failed)
      return nullptr;
    // LLVM has no pointer to void; i8 stands in for it.
    if (Pointee->isVoidTy())
      Pointee = Type::getInt8Ty(Ctx);
    return PointerType::get(Pointee, AddressSpace);
  }
  case SpvObjectKind::TypeFunction:
    return translateFunctionType(T);
  case SpvObjectKind::TypeAccelerationStructure:
    return PointerType::get(Type::getInt8Ty(Ctx), 1);
  case SpvObjectKind::TypeRayQuery: {
    // Creates a new struct on each call and relies on TypeCache to keep one per SPIR-V type. LLVM
    // adds a suffix if the name is taken, so compare by prefix.
    StructType *RayQuery = StructType::create(Ctx, "VEM::RayQueryType");
    RayQuery->setBody(
        {Type::getInt32Ty(Ctx), Type::getInt32Ty(Ctx), PointerType::get(Type::getInt8Ty(Ctx), 1)});
    return RayQuery;
  }
  default:
    return fail("The SPIR-V translator cannot translate a type of kind " +
                Twine(static_cast<uint32_t>(T->getKind())) + " (" + T->getName() + ").");
  }
}

Type *SpvToLlvmTranslator::translateArrayType(SpvType *Array) {
  SpvType *Element = Array->getSubType(0);
  if (!Element)
    return fail("Internal error: the SPIR-V translator met an array without element type.");
  const bool HandleArrays = CompileContext && CompileContext->useHandlePointerArrays();
  SpvType *Innermost = stripArrayTypes(Array);
  // Arrays of handles are translated as a whole. By default samplers and images become one pointer
  // to an array of handles; with handle-pointer arrays translateOpaqueType has already made an
  // array of pointers, which is returned unchanged.
  if (isOpaqueTypeKind(Innermost)) {
    Type *Handles = translateOpaqueType(Array);
    if (!Handles || HandleArrays || Module.getExecutionModel() == SpvExecutionModelKernel ||
        Innermost->getKind() == SpvObjectKind::TypeSampledImage)
      return Handles;
    return PointerType::get(Handles, Innermost->getKind() == SpvObjectKind::TypeSampler
                                         ? spvtr::AddressSpaceSampler
                                         : spvtr::AddressSpaceImage);
  }
  Type *LlvmElement = translateType(Element);
  if (!LlvmElement)
    return nullptr;
  // Handles of ray queries and acceleration structures (and booleans) have
  // no buffer layout to pad to.
  const SpvObjectKind Kind = Element->getKind();
  // Padding goes into the element, since an LLVM array has no stride of its own: the element's
  // allocated size has to equal the SPIR-V stride.
  if (Kind != SpvObjectKind::TypeRayQuery && Kind != SpvObjectKind::TypeAccelerationStructure &&
      Kind != SpvObjectKind::TypeBool)
    LlvmElement = padElementType(LlvmElement, Element->getSizeInBytes(), Array->getStride(),
                                 Element->getAlignment());
  if (!LlvmElement)
    return nullptr;
  return ArrayType::get(LlvmElement, Array->getElementCount());
}

Type *SpvToLlvmTranslator::translateFunctionType(SpvType *Function) {
  Type *Return = translateType(Function->getSubType(0));
  if (!Return)
    return nullptr;
  std::vector<Type *> Parameters;
  // Subtype 0 is the return type, so parameters start at 1.
  for (uint32_t I = 1; I < Function->getSubTypeCount(); ++I) {
    SpvType *Parameter = Function->getSubType(I);
    Type *LlvmParameter = nullptr;
    // A pointer to an opaque handle is passed as the handle's own translation, without a further
    // level of pointer.
    if (Parameter && Parameter->getKind() == SpvObjectKind::TypePointer &&
        isOpaqueTypeKind(stripArrayTypes(Parameter->getSubType(0)))) {
      SpvType *Pointee = Parameter->getSubType(0);
      LlvmParameter = translateType(Pointee);
      // In this mode the array translates to a by-value array of pointers, so the parameter is a
      // pointer to it in the Function address space.
      if (LlvmParameter && Pointee->getKind() == SpvObjectKind::TypeArray && CompileContext &&
          CompileContext->useHandlePointerArrays())
        LlvmParameter = PointerType::get(LlvmParameter, getAddressSpace(spvtr::ScFunction));
    } else {
      LlvmParameter = translateType(Parameter);
    }
    if (!LlvmParameter)
      return nullptr;
    Parameters.push_back(LlvmParameter);
  }
  return FunctionType::get(Return, Parameters, false);
}

// Lays out a struct in three passes: translate the members, decide whether LLVM's alignment rules
// can hold, then place members and padding. A struct may have two LLVM types, cached apart: the
// normal one and a packed one without tail padding, for use where the following member starts
// inside its declared size.
StructType *SpvToLlvmTranslator::translateStructType(SpvTypeStruct *Struct, bool Packed) {
  if (Packed) {
    if (auto It = LayoutTypeCache.find(Struct); It != LayoutTypeCache.end())
      return It->second;
  } else if (auto It = TypeCache.find(Struct); It != TypeCache.end()) {
    return cast<StructType>(It->second);
  }
  const std::string &Name =
      Struct->getLinkName().empty() ? Struct->getName() : Struct->getLinkName();
  // Entered in the cache before the members are translated, so that a member pointing back to this
  // struct finds it and the recursion ends. The body is set last.
  StructType *Result = StructType::create(Ctx, Name);
  if (Packed)
    LayoutTypeCache[Struct] = Result;
  else
    TypeCache[Struct] = Result;

  const DataLayout &DL = SizeInfo->getDataLayout();
  const uint32_t MemberCount = Struct->getMemberCount();
  std::vector<Type *> MemberTypes(MemberCount, nullptr);
  for (uint32_t K = 0; K < MemberCount; ++K) {
    SpvType *Member = Struct->getSubType(K);
    if (!Member)
      return fail("Internal error: the SPIR-V translator met a struct member without type.");
    // Opaque members take no space in the buffer layout. Their null type makes the later passes
    // skip them, and their index stays 0xFFFFFFFF.
    if (isOpaqueTypeKind(stripArrayTypes(Member)))
      continue;
    const bool Last = K + 1 == MemberCount;
    // Bytes available before the next member starts. The last member has no successor, so the two
    // overlap cases below exclude it.
    const uint32_t Distance =
        Last ? 0 : Struct->getMemberOffset(K + 1) - Struct->getMemberOffset(K);
    Type *LlvmMember;
    if (Member->getKind() == SpvObjectKind::TypeMatrix) {
      // The layout may still sit on the member rather than on the matrix type.
      const SpvDecorationMap &MemberLayout = Struct->getMemberDecorations(K);
      const uint32_t *MemberStride =
          SpvObject::findDecorationLiteral(MemberLayout, SpvDecoration::MatrixStride);
      uint32_t Columns = Member->getElementCount();
      uint32_t Rows = Member->getRowCount();
      // Row-major on either the type or the member swaps the counts once, not twice.
      if (isRowMajor(*Member) || MemberLayout.count(SpvDecoration::RowMajor))
        std::swap(Columns, Rows);
      LlvmMember = getMatrixType(Member->getMatrixComponentType(), Columns, Rows,
                                 MemberStride ? *MemberStride : Member->getStride());
    } else if (Member->getKind() == SpvObjectKind::TypeStruct && !Last) {
      // With 12 bytes used, a declared size of 16 and the next member at 12, the distance of 12 is
      // below 16, so the inner struct is packed and loses its tail.
      LlvmMember = translateStructType(static_cast<SpvTypeStruct *>(Member),
                                       Distance < Member->getSizeInBytes());
    } else if (Member->getKind() == SpvObjectKind::TypeArray && !Last &&
               Member->getSizeInBytes() > Distance && Member->getElementCount() > 0) {
      // The last element is left out when its stride padding would cover the next member. For
      // float[3] with stride 16 and the next member at 36, two elements take 32 bytes, and the
      // last float lies in the padding from 32 to 36.
      auto *Whole = dyn_cast_or_null<ArrayType>(translateType(Member));
      LlvmMember =
          Whole ? ArrayType::get(Whole->getElementType(), Member->getElementCount() - 1) : nullptr;
    } else {
      LlvmMember = translateType(Member);
    }
    if (!LlvmMember)
      return nullptr;
    MemberTypes[K] = LlvmMember;
  }

  bool IsPacked = Packed;
  const uint32_t StructAlignment = Struct->getAlignment();
  if (!IsPacked)
    for (uint32_t K = 0; K < MemberCount; ++K) {
      if (!MemberTypes[K])
        continue;
      const uint32_t Alignment = DL.getABITypeAlignment(MemberTypes[K]);
      // LLVM would move a member whose offset does not fit its ABI alignment, and a member aligned
      // more strictly than the struct would raise the struct's own alignment and size. Either one
      // forces packing.
      if (Struct->getMemberOffset(K) % Alignment || Alignment > StructAlignment)
        IsPacked = true;
    }

  std::vector<Type *> Elements;
  std::vector<uint32_t> Indices(MemberCount, 0xFFFFFFFFu);
  uint32_t Current = 0;
  uint32_t LargestAlignment = 1;
  for (uint32_t K = 0; K < MemberCount; ++K) {
    if (!MemberTypes[K])
      continue;
    const uint32_t Offset = Struct->getMemberOffset(K);
    if (!IsPacked) {
      const uint32_t Alignment = DL.getABITypeAlignment(MemberTypes[K]);
      LargestAlignment = std::max(LargestAlignment, Alignment);
      // If LLVM's implicit alignment already reaches the offset, no padding member is needed.
      // After an i32 ending at 4, an 8-byte aligned double at offset 8 needs none; at offset 16 it
      // gets three i32 members first.
      if (alignTo(Current, Alignment) == Offset)
        Current = Offset;
    }
    if (Offset > Current && !appendPadding(Elements, Current, Offset, 1))
      return nullptr;
    // Padding shifts element numbers away from member numbers: floats at offsets 0 and 16 become
    // elements 0 and 4, with three i32 between them.
    Indices[K] = static_cast<uint32_t>(Elements.size());
    Elements.push_back(MemberTypes[K]);
    Current = Offset + static_cast<uint32_t>(DL.getTypeAllocSize(MemberTypes[K]));
  }
  // The packed variant stops after its last member; tail bytes would push the following member of
  // the outer struct off its offset.
  if (!Packed) {
    const uint32_t Size = Struct->getSizeInBytes();
    // The tail is added only if LLVM's own rounding misses the declared size. Ending at 12 with
    // size 16, a largest alignment of 8 rounds to 16 by itself, while an alignment of 4 needs an
    // i32.
    if (Size > Current && Size != alignTo(Current, IsPacked ? 1 : LargestAlignment) &&
        !appendPadding(Elements, Current, Size, 1))
      return nullptr;
  }
  StructMemberMap[Result] = std::move(Indices);
  Result->setBody(Elements, IsPacked);
  return Result;
}

// Maps a SPIR-V member number to its LLVM element. Structs that were not laid out here, or numbers
// out of range, map to themselves; an opaque member gives 0xFFFFFFFF, which must not be used as an
// index.
uint32_t SpvToLlvmTranslator::getStructElementIndex(StructType *Struct, uint32_t Member) const {
  auto It = StructMemberMap.find(Struct);
  if (It == StructMemberMap.end() || Member >= It->second.size())
    return Member;
  return It->second[Member];
}

// The name alone decides: Body is ignored when the struct exists, so a name must stand for one
// body within the context.
StructType *SpvToLlvmTranslator::getNamedHandleType(StringRef Name, ArrayRef<Type *> Body) {
  if (StructType *Existing = StructType::getTypeByName(Ctx, Name))
    return Existing;
  return StructType::create(Ctx, Body, Name);
}

namespace {

// The GLSL suffix of an image's shape: component prefix, "s" for a sampled
// image or "I" for a storage image, the dimension, then "MS", "A" and "S"
// (depth) as they apply; checked against the suffix table.
std::string getImageSuffix(const SpvTypeImage &Image) {
  const SpvTypeImage::Properties &P = Image.getProperties();
  std::string Suffix = "_";
  // Only integer images carry a component letter; an unsigned sampled 2D array image becomes
  // "_us2dA".
  if (auto *Int = spvDynCast<SpvTypeInt>(Image.getSubType(0)))
    Suffix += Int->isSigned() ? "i" : "u";
  const bool Storage = P.Sampled == 2;
  Suffix += Storage ? "I" : "s";
  // Indexed by the SPIR-V Dim value, so the order is fixed. The last entry, subpass data, is named
  // like a 2D image.
  static const char *const Dims[] = {"1d", "2d", "3d", "c", "2dR", "b", "2d"};
  Suffix += P.Dim < 7 ? Dims[P.Dim] : "2d";
  if (P.Multisampled)
    Suffix += "MS";
  if (P.Arrayed)
    Suffix += "A";
  if (P.Depth == 1 && !Storage)
    Suffix += "S";
  // An empty result means no such shape is known; translateOpaqueType recognises it by the bare
  // name "image".
  return lookupTextureSuffix(Suffix) ? Suffix : std::string();
}

} // namespace

std::string SpvToLlvmTranslator::getOpaqueTypeName(SpvType *Type) {
  switch (Type->getKind()) {
  case SpvObjectKind::TypeSampler:
    return "sampler";
  case SpvObjectKind::TypeImage:
    return "image" + getImageSuffix(*static_cast<SpvTypeImage *>(Type));
  case SpvObjectKind::TypeSampledImage:
    if (SpvType *Image = Type->getSubType(0))
      return "sampledImage" + getImageSuffix(*static_cast<SpvTypeImage *>(Image));
    return "sampledImage";
  case SpvObjectKind::TypeArray:
    // The outer length is appended last, so an array of 4 arrays of 2 samplers is "sampler[2][4]".
    return getOpaqueTypeName(Type->getSubType(0)) + "[" + std::to_string(Type->getElementCount()) +
           "]";
  default:
    return std::string();
  }
}

// Builds the handle type without the outer address-space pointer that translateType adds for
// samplers and images. Kernels use i32 samplers and opaque OpenCL image structs; other models use
// named structs with i32 fields. Array lengths are peeled off first and put back around the handle
// or around the pointers to it.
Type *SpvToLlvmTranslator::translateOpaqueType(SpvType *T) {
  Type *I32 = Type::getInt32Ty(Ctx);
  if (Module.getExecutionModel() == SpvExecutionModelKernel) {
    switch (T->getKind()) {
    case SpvObjectKind::TypeSampler:
      return I32;
    case SpvObjectKind::TypeImage: {
      const SpvTypeImage::Properties &P = static_cast<SpvTypeImage *>(T)->getProperties();
      std::string Name = "opencl.image";
      Name += P.Dim == 0 ? "1d" : P.Dim == spvtr::DimBuffer ? "1d_buffer" : "2d";
      if (P.Arrayed)
        Name += "_array";
      Name += "_t";
      // Reusing the struct by name keeps one type per image shape, for example
      // "opencl.image1d_buffer_t"; creating it again would add a suffix to the name.
      StructType *Image = StructType::getTypeByName(Ctx, Name);
      if (!Image)
        Image = StructType::create(Ctx, Name);
      return PointerType::get(Image, 1);
    }
    case SpvObjectKind::TypeSampledImage: {
      Type *Image = translateType(T->getSubType(0));
      return Image ? StructType::get(Ctx, {Image, I32}) : nullptr;
    }
    case SpvObjectKind::TypeArray: {
      Type *Element = translateType(T->getSubType(0));
      return Element ? ArrayType::get(Element, T->getElementCount()) : nullptr;
    }
    default:
      return fail("Internal error: the SPIR-V translator met a non-opaque handle type.");
    }
  }

  const bool HandleArrays = CompileContext && CompileContext->useHandlePointerArrays();
  std::vector<uint32_t> Lengths; // outermost first
  SpvType *Innermost = T;
  while (Innermost && Innermost->getKind() == SpvObjectKind::TypeArray) {
    Lengths.push_back(Innermost->getElementCount());
    Innermost = Innermost->getSubType(0);
  }
  if (!isOpaqueTypeKind(Innermost))
    return fail("Internal error: the SPIR-V translator met a non-opaque handle type.");
  // Goes from the innermost length outwards: lengths 4 and 2 give [2 x E] first, then [4 x [2 x
  // E]].
  auto wrap = [&](Type *Element) {
    for (auto It = Lengths.rbegin(); It != Lengths.rend(); ++It)
      Element = ArrayType::get(Element, *It);
    return Element;
  };
  StructType *Sampler = getNamedHandleType("sampler", {I32});
  if (Innermost->getKind() == SpvObjectKind::TypeSampler) {
    // Here each element is a pointer of its own; otherwise the array holds the handle structs, and
    // the caller points to the whole array.
    if (HandleArrays && !Lengths.empty())
      return wrap(PointerType::get(Sampler, spvtr::AddressSpaceSampler));
    return wrap(Sampler);
  }
  SpvType *ImageType =
      Innermost->getKind() == SpvObjectKind::TypeImage ? Innermost : Innermost->getSubType(0);
  if (!ImageType || ImageType->getKind() != SpvObjectKind::TypeImage)
    return fail("Internal error: the SPIR-V translator met a sampled image without image.");
  const std::string ImageName = getOpaqueTypeName(ImageType);
  if (ImageName == "image")
    return fail("The SPIR-V translator cannot translate the image type " + T->getName() +
                ": its shape has no GLSL image type.");
  StructType *Image = getNamedHandleType(ImageName, {I32, I32});
  if (Innermost->getKind() == SpvObjectKind::TypeImage) {
    if (HandleArrays && !Lengths.empty())
      return wrap(PointerType::get(Image, spvtr::AddressSpaceImage));
    return wrap(Image);
  }
  // An array of image and sampler pointer pairs. The struct is named after the innermost type
  // because the lengths lie outside it.
  if (HandleArrays && !Lengths.empty())
    return wrap(getNamedHandleType(getOpaqueTypeName(Innermost),
                                   {PointerType::get(Image, spvtr::AddressSpaceImage),
                                    PointerType::get(Sampler, spvtr::AddressSpaceSampler)}));
  // A single pair whose pointers each lead to a whole array. The lengths are part of the body
  // here, so the name includes them.
  return getNamedHandleType(getOpaqueTypeName(T),
                            {PointerType::get(wrap(Image), spvtr::AddressSpaceImage),
                             PointerType::get(wrap(Sampler), spvtr::AddressSpaceSampler)});
}

// Short code for names: the shape suffix for an image, otherwise the built-in mangling of the LLVM
// type. Empty when the shape is unknown or the type cannot be translated.
std::string SpvToLlvmTranslator::getTypeCode(SpvType *Type) {
  if (auto *Image = spvDynCast<SpvTypeImage>(Type))
    return getImageSuffix(*Image);
  llvm::Type *LlvmType = translateType(Type);
  if (!LlvmType)
    return std::string();
  std::string Code;
  raw_string_ostream OS(Code);
  // LLVM integers carry no sign, so signedness is taken from the SPIR-V type and passed along.
  mangleBuiltinParam(OS, {LlvmType, hasSignedIntegerElement(Type)});
  return OS.str();
}

} // namespace pxc
