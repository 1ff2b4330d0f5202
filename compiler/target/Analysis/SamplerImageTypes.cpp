/*
 * Classifies LLVM types as samplers, images or neither by the names of their structs, and maps
 * plain types to data-type codes. The resource queries share one path: getSamplerImageStructType
 * peels pointers and arrays down to a struct, the base of its name picks the kind, and the suffix
 * of its name is looked up in the texture suffix map. The descriptor functions test the kind first
 * and read the suffix entry only after that. The data-type functions at the end go by the type's
 * structure and ignore names. Nothing is stored between calls, so they can come in any order.
 */
#include "target/Analysis/SamplerImageTypes.h"

#include "builtins/core/TextureSuffixMap.h"
#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

// Literal structs carry no name and identified ones may lack one, so callers ask this before they
// read a name.
bool isNamedStruct(Type *T) {
  auto *ST = dyn_cast<StructType>(T);
  return ST && !ST->isLiteral() && ST->hasName();
}

// The name with its texture suffix removed: cut at the last underscore, and
// once more when what is left still has one ("sampler_s2d_x" -> "sampler").
StringRef getBaseName(StringRef Name) {
  size_t Cut = Name.rfind('_');
  if (Cut == StringRef::npos)
    return Name;
  Name = Name.take_front(Cut);
  Cut = Name.rfind('_');
  return Cut == StringRef::npos ? Name : Name.take_front(Cut);
}

// The texture suffix map's key of a sampler or image name.
StringRef getSuffixKey(StringRef Name) {
  // Only the last piece counts here, unlike in getBaseName: "sampler_s2d_x" has the base "sampler"
  // but the key "_x". A bare "sampler" has no underscore to cut at and gets a fixed key.
  if (Name == "sampler")
    return "_sE";
  size_t Cut = Name.rfind('_');
  return Cut == StringRef::npos ? StringRef() : Name.substr(Cut);
}

// The kind that a struct's name gives it.
SamplerImageKind getKindByName(StructType *ST) {
  // For the first three base names, whether the struct has a body decides between two kinds; the
  // names after them give the same kind either way.
  bool Opaque = ST->isOpaque();
  StringRef Base = getBaseName(ST->getName());
  if (Base == "sampler")
    return Opaque ? SIK_Sampler : SIK_SamplerStruct;
  if (Base == "image")
    return Opaque ? SIK_Image : SIK_ImageStruct;
  if (Base == "sampledImage")
    return Opaque ? SIK_Sampler : SIK_SampledImageStruct;
  if (Base == "samplerLocal")
    return SIK_SamplerLocal;
  if (Base == "imageLocal")
    return SIK_ImageLocal;
  if (Base == "samplerImagePairLocal")
    return SIK_SamplerImagePairLocal;
  if (Base == "samplerImagePair")
    return SIK_SamplerImagePair;
  return SIK_None;
}

} // namespace

Type *getSamplerImageStructType(Type *T) {
  if (!T)
    return nullptr;
  if (T->isPointerTy())
    T = getPointerElementType(T);
  // Each round takes off one array layer. An element struct without a resource name is replaced by
  // its first member, and the loop goes on only if that is an array again: [2 x { [3 x %image_I2d]
  // }] leads to the inner array and then to the image struct.
  while (T && T->isArrayTy()) {
    T = T->getArrayElementType();
    if (auto *ST = dyn_cast<StructType>(T)) {
      if (isNamedStruct(ST)) {
        StringRef Name = ST->getName();
        // "sampledImage" needs its own test because it does not start with "sampler".
        if (Name.startswith("sampler") || Name.startswith("image") ||
            Name.startswith("sampledImage"))
          return ST;
      }
      if (ST->getNumElements() == 0)
        return nullptr;
      T = ST->getElementType(0);
    }
  }
  // A pointer left over here, such as the first member of a struct in an array, loses one more
  // level. The result can then be any type, even an array.
  if (T && T->isPointerTy())
    return getPointerElementType(T);
  return T;
}

StringRef getSamplerImageTypeName(Type *T) {
  Type *S = getSamplerImageStructType(T);
  if (!S || !isNamedStruct(S))
    return StringRef();
  return S->getStructName();
}

SamplerImageKind getSamplerImageKind(Type *T) {
  Type *S = getSamplerImageStructType(T);
  if (!S)
    return SIK_None;
  // An array arrives here only through the last pointer step of getSamplerImageStructType, which
  // returns the pointee unpeeled. One layer comes off, and an element struct without a matching
  // name is replaced by its first member, as in that function.
  if (auto *AT = dyn_cast<ArrayType>(S)) {
    auto *Elem = dyn_cast<StructType>(AT->getElementType());
    if (!Elem)
      return SIK_None;
    bool KeepsName = isNamedStruct(Elem) &&
                     (Elem->getName().startswith("sampler") || Elem->getName().startswith("image"));
    if (KeepsName)
      S = Elem;
    else if (Elem->getNumElements() == 0)
      return SIK_None;
    else
      S = Elem->getElementType(0);
  }
  if (!isNamedStruct(S))
    return SIK_None;
  auto *ST = cast<StructType>(S);
  SamplerImageKind Kind = getKindByName(ST);
  switch (Kind) {
  case SIK_Sampler:
  case SIK_Image:
  case SIK_ImageLocal:
  case SIK_SamplerImagePairLocal:
    // These kinds are read through their suffix entry; a struct that only
    // looks like one (a user type named "imageLocal_q") is no resource, so
    // no caller ever asks for an entry that does not exist.
    if (!lookupTextureSuffix(getSuffixKey(ST->getName())))
      return SIK_None;
    return Kind;
  default:
    return Kind;
  }
}

const TextureSuffixEntry *lookupTextureSuffix(Type *T) {
  // The search goes by the suffix alone and does not look at the base name, so a caller that needs
  // a real sampler or image has to test the kind as well.
  return lookupTextureSuffix(getSuffixKey(getSamplerImageTypeName(T)));
}

unsigned getTextureDimensionKind(Type *T) {
  const TextureSuffixEntry *E = lookupTextureSuffix(T);
  return E ? static_cast<unsigned>(E->dimensionKind) : NoTextureDimension;
}

Type *getSamplerImageElementType(Type *T, bool ForceVector, bool RelaxedPrecision) {
  const TextureSuffixEntry *E = lookupTextureSuffix(T);
  if (!E)
    return nullptr;
  LLVMContext &Ctx = T->getContext();
  Type *Elem;
  // RelaxedPrecision narrows integer components only; float components stay 32 bits wide.
  if (E->componentType == TextureComponentType::Float)
    Elem = Type::getFloatTy(Ctx);
  else
    Elem = RelaxedPrecision ? Type::getInt16Ty(Ctx) : Type::getInt32Ty(Ctx);
  if (E->isShadow && !ForceVector)
    return Elem;
  return FixedVectorType::get(Elem, 4);
}

bool getSamplerDescriptor(Type *T, SamplerDescriptor &Out) {
  switch (getSamplerImageKind(T)) {
  case SIK_Sampler:
  case SIK_Image:
  case SIK_ImageLocal:
  case SIK_SamplerImagePairLocal:
    break;
  default:
    return false;
  }
  const TextureSuffixEntry *E = lookupTextureSuffix(T);
  // The kind may come from a struct inside an array that getSamplerImageTypeName does not look
  // into, so a matching kind does not yet prove that there is an entry. Out is written only past
  // this point.
  if (!E)
    return false;
  Out.multisample = E->isMultisample;
  Out.array = E->isArray;
  Out.signedInteger = E->componentType == TextureComponentType::SignedInt;
  // Signed components set both flags, unsigned ones only this one, and float ones neither.
  Out.integer = E->componentType != TextureComponentType::Float;
  Out.shadow = E->isShadow;
  Out.buffer = E->isBuffer;
  return true;
}

bool getSamplerDescriptorIfSampler(Type *T, SamplerDescriptor &Out) {
  SamplerImageKind Kind = getSamplerImageKind(T);
  if (Kind != SIK_Sampler && Kind != SIK_SamplerImagePairLocal)
    return false;
  return getSamplerDescriptor(T, Out);
}

bool getImageDescriptor(Type *T, ImageDescriptor &Out) {
  SamplerImageKind Kind = getSamplerImageKind(T);
  if (Kind != SIK_Image && Kind != SIK_ImageLocal)
    return false;
  const TextureSuffixEntry *E = lookupTextureSuffix(T);
  if (!E)
    return false;
  Out.coordinates = E->coordinateCount;
  Out.signedInteger = E->componentType == TextureComponentType::SignedInt;
  Out.array = E->isArray;
  return true;
}

bool isMatrixStructType(Type *T) {
  if (!isNamedStruct(T))
    return false;
  auto *ST = cast<StructType>(T);
  StringRef Name = ST->getName();
  return ST->getNumElements() > 0 && (Name.startswith("m") || Name.startswith("dm"));
}

Type *getBaseScalarType(Type *T) {
  while (T) {
    if (T->isPointerTy()) {
      // A pointer whose pointee is not known ends the walk and is itself the result. Otherwise a
      // pointer to [4 x <3 x float>] goes through the array and the vector to float.
      Type *Pointee = getPointerElementType(T);
      if (!Pointee)
        return T;
      T = Pointee;
    } else if (T->isArrayTy()) {
      T = T->getArrayElementType();
    } else if (auto *VT = dyn_cast<VectorType>(T)) {
      T = VT->getElementType();
    } else {
      return T;
    }
  }
  return T;
}

static PXDataType reportNoDataType(Type *T) {
  std::string Text;
  raw_string_ostream OS(Text);
  OS << "Type has no Polyvex data type: ";
  T->print(OS);
  reportCompileError(T->getContext(), OS.str());
  return PXDT_None;
}

// Peels arrays, vectors and functions until a type with a code is left; a function counts as its
// return type. Original is kept so that an error names the whole type and not the peeled
// remainder.
PXDataType getPXDataType(Type *T, bool IsSigned) {
  Type *Original = T;
  while (true) {
    switch (T->getTypeID()) {
    case Type::HalfTyID:
      return PXDT_Float16;
    case Type::FloatTyID:
      return PXDT_Float32;
    case Type::DoubleTyID:
      // A double travels as unsigned 32-bit words.
      return PXDT_UInt32;
    case Type::VoidTyID:
    case Type::MetadataTyID:
      return PXDT_None;
    case Type::StructTyID:
      return PXDT_Float32;
    case Type::FunctionTyID:
      T = cast<FunctionType>(T)->getReturnType();
      continue;
    case Type::PointerTyID: {
      Type *Pointee = getPointerElementType(T);
      if (Pointee && Pointee->isFunctionTy()) {
        T = Pointee;
        continue;
      }
      // Data pointers, like structs above, have one fixed code; IsSigned does not matter for them.
      return PXDT_Int32;
    }
    case Type::ArrayTyID:
      T = T->getArrayElementType();
      continue;
    case Type::FixedVectorTyID:
      T = cast<VectorType>(T)->getElementType();
      continue;
    case Type::IntegerTyID: {
      unsigned Bits = T->getIntegerBitWidth();
      if (Bits == 8)
        return IsSigned ? PXDT_Int8 : PXDT_UInt8;
      if (Bits == 16)
        return IsSigned ? PXDT_Int16 : PXDT_UInt16;
      if (Bits == 33)
        return PXDT_UInt32;
      // Narrow odd widths such as i1 or i24 travel in one 32-bit word, and i64 and i128 get the
      // code of their words.
      if (Bits <= 32 || Bits == 64 || Bits == 128)
        return IsSigned ? PXDT_Int32 : PXDT_UInt32;
      return reportNoDataType(Original);
    }
    default:
      return reportNoDataType(Original);
    }
  }
}

// This is the size of one coded unit, not of the type: i64 has a 32-bit code, so the result for it
// is 4.
unsigned getPXDataTypeSize(unsigned Code) {
  switch (Code) {
  case PXDT_Float32:
  case PXDT_Int32:
  case PXDT_UInt32:
    return 4;
  case PXDT_Float16:
  case PXDT_Int16:
  case PXDT_UInt16:
    return 2;
  case PXDT_Int8:
  case PXDT_UInt8:
    return 1;
  default:
    return 0;
  }
}

} // namespace pxc
