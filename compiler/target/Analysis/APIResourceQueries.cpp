//===- APIResourceQueries.cpp - Samplers and images, per client API -------===//
#include "target/Analysis/APIResourceQueries.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/MetadataUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;

namespace pxc {

// Positions in the OpenCL opaque type names ("opencl.image2d_array_ro_t",
// "opencl.image1d_buffer_wo_t"): the dimension digit, and the first letter
// after "d_".
static constexpr size_t ImageDimensionPos = 12;
// Counted from 0, "opencl.image" fills 0 to 11, so in "opencl.image2d_array_ro_t" position 12 is
// '2' and 15 is 'a'; in "opencl.image2d_ro_t" position 15 is 'r', which no query looks for.
static constexpr size_t ImageVariantPos = 15;

// The name of the member-less struct V's type points to; empty otherwise.
static StringRef getOpaqueCLStructName(const Value *V) {
  if (!V)
    return StringRef();
  auto *ST = dyn_cast_or_null<StructType>(getPointerElementType(V->getType()));
  // An opaque struct has no elements and so passes. Literal structs are turned away before the
  // name is asked for, since they cannot have one.
  if (!ST || ST->isLiteral() || ST->getNumElements() != 0 || !ST->hasName())
    return StringRef();
  return ST->getName();
}

static StringRef getCLImageName(const Value *V) {
  StringRef Name = getOpaqueCLStructName(V);
  return Name.startswith("opencl.image") ? Name : StringRef();
}

// Lets callers index a name without checking it: the empty name of a non-image gives '\0', which
// equals no digit or variant letter.
static char charAtOrNul(StringRef S, size_t Pos) { return Pos < S.size() ? S[Pos] : '\0'; }

// The answer belongs to the value, not to one use. Integer constants are shared within a context,
// so one such call makes the same constant count wherever it appears.
static bool isReadImageSamplerOperand(const Value *V) {
  for (const User *U : V->users()) {
    auto *Call = dyn_cast<CallBase>(U);
    // The argument count is tested before argument 1 is read; V in another position does not
    // count.
    if (!Call || Call->arg_size() < 2 || Call->getArgOperand(1) != V)
      continue;
    const Function *Callee = Call->getCalledFunction();
    if (!Callee || !Callee->isDeclaration())
      continue;
    StringRef Name = demangleBuiltinName(Callee->getName());
    if (Name.size() > 9 && Name.startswith("read_image"))
      return true;
  }
  return false;
}

static bool hasSamplerArgType(const Argument *A) {
  const Function *F = A->getParent();
  const MDNode *Types = F ? F->getMetadata(md::KernelArgType) : nullptr;
  // The metadata holds one type name per argument, in argument order, so the argument number is
  // the operand index.
  MDString *Type = getStringOperand(Types, A->getArgNo());
  return Type && Type->getString() == "sampler_t";
}

static bool isCLSamplerValue(const Value *V) {
  if (auto *Call = dyn_cast<CallBase>(V)) {
    const Function *Callee = Call->getCalledFunction();
    return Callee && Callee->getName() == "__DuplicateSampler";
  }
  if (isa<ConstantInt>(V) || isa<GlobalVariable>(V) || isa<Argument>(V)) {
    // Uses outrank the declared type: a sampler_t argument that is only passed to a defined
    // function has uses, so the metadata is not asked and the answer is false. Unused constants
    // and globals fall through to false.
    if (!V->use_empty())
      return isReadImageSamplerOperand(V);
    if (auto *A = dyn_cast<Argument>(V))
      return hasSamplerArgType(A);
  }
  return false;
}

static bool isGLSLForm(APIKind Kind) { return Kind == API_GLSL || Kind == API_Vulkan; }

bool isSamplerValue(APIKind Kind, const Value *V) {
  if (!V)
    return false;
  if (Kind == API_OpenCL)
    return isCLSamplerValue(V);
  if (isGLSLForm(Kind))
    return getSamplerImageKind(V->getType()) == SIK_Sampler;
  return false;
}

bool isImageValue(APIKind Kind, const Value *V) {
  if (!V)
    return false;
  if (Kind == API_OpenCL)
    return !getCLImageName(V).empty();
  if (isGLSLForm(Kind))
    return getSamplerImageKind(V->getType()) == SIK_Image;
  return false;
}

unsigned getImageDimension(APIKind Kind, const Value *V) {
  if (!V)
    return 0;
  if (Kind == API_OpenCL) {
    StringRef Name = getCLImageName(V);
    if (Name.empty())
      return 0;
    switch (charAtOrNul(Name, ImageDimensionPos)) {
    case '2':
      return 2;
    case '3':
      return 3;
    default:
      return 1;
    }
  }
  if (isGLSLForm(Kind)) {
    ImageDescriptor Image;
    return getImageDescriptor(V->getType(), Image) ? Image.coordinates : 0;
  }
  return 0;
}

bool isImageArray(APIKind Kind, const Value *V) {
  if (!V)
    return false;
  if (Kind == API_OpenCL)
    return charAtOrNul(getCLImageName(V), ImageVariantPos) == 'a';
  if (isGLSLForm(Kind)) {
    ImageDescriptor Image;
    // An image whose suffix cannot be read falls through to the sampler test instead of ending
    // here.
    if (getSamplerImageKind(V->getType()) == SIK_Image && getImageDescriptor(V->getType(), Image))
      return Image.array;
    SamplerDescriptor Sampler;
    return getSamplerDescriptorIfSampler(V->getType(), Sampler) && Sampler.array;
  }
  return false;
}

bool isImageBuffer(APIKind Kind, const Value *V) {
  // V needs no null test: getOpaqueCLStructName gives null an empty name, and charAtOrNul turns
  // that into '\0'.
  return Kind == API_OpenCL && charAtOrNul(getCLImageName(V), ImageVariantPos) == 'b';
}

bool isOpaqueCLTypePointer(APIKind Kind, const Value *V) {
  if (Kind != API_OpenCL)
    return false;
  StringRef Name = getOpaqueCLStructName(V);
  return Name.size() > 6 && Name.startswith("opencl.");
}

} // namespace pxc
