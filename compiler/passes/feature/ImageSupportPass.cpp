//===- ImageSupportPass.cpp - Image-array layers and sampler-less reads ---===//
#include "passes/feature/ImageSupportPass.h"

#include "builtins/core/BuiltinDeclaration.h"
#include "builtins/core/BuiltinSignature.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// Nearest filtering, unnormalised coordinates, no addressing.
constexpr uint64_t PlainSampler = 16;
// The mask covers bits 1 to 3, and the modes below are compared in place without a shift: 16 & 14
// is 0, 18 & 14 is 2 and 20 & 14 is 4.
constexpr uint64_t AddressingBits = 14;
constexpr uint64_t AddressNone = 0;
constexpr uint64_t AddressClampToEdge = 2;
constexpr uint64_t NormalisedCoordinates = 1;

// The identifier of an Itanium-mangled name: "_Z", an optional "L", the
// decimal length, the identifier; empty for any other name.
StringRef mangledIdentifier(StringRef Name) {
  // "_Z11read_imagef" followed by parameter codes has the digits "11", so the next 11 characters,
  // "read_imagef", are returned.
  if (!Name.consume_front("_Z"))
    return {};
  Name.consume_front("L");
  size_t Digits = Name.find_if_not(isDigit);
  unsigned Length = 0;
  // Refuses a name with no digits, one with nothing after them, and a length too large for
  // unsigned.
  if (Digits == 0 || Digits == StringRef::npos || Name.take_front(Digits).getAsInteger(10, Length))
    return {};
  Name = Name.drop_front(Digits);
  return Length <= Name.size() ? Name.take_front(Length) : StringRef();
}

// The layer component of an image-array coordinate (1 for 1D arrays, 2 for
// 2D arrays), read from the image's type name; -1 for other images.
int arrayLayerIndex(Type *ImageTy) {
  auto *PT = dyn_cast<PointerType>(ImageTy);
  auto *ST = PT ? dyn_cast<StructType>(PT->getPointerElementType()) : nullptr;
  if (!ST || !ST->hasName())
    return -1;
  StringRef Name = ST->getName();
  // In "opencl.image2d_array_ro_t" the digit stands at index 12 and "d_array_" fills 13 to 20,
  // hence the minimum of 21 characters. The text before the digit is not compared.
  if (Name.size() < 21 || Name.substr(13, 8) != "d_array_" || !isDigit(Name[12]))
    return -1;
  // The number of dimensions is also the layer's index, since the layer follows the spatial
  // components: x, y, layer gives 2.
  return Name[12] - '0';
}

// The sampler's bits when it is a constant: an integer, or a pointer made
// of one.
Optional<uint64_t> constantSampler(Value *Sampler) {
  if (auto *CE = dyn_cast<ConstantExpr>(Sampler); CE && CE->getOpcode() == Instruction::IntToPtr)
    Sampler = CE->getOperand(0);
  // getZExtValue() requires a value that fits 64 bits, so a wider one counts as not constant.
  if (auto *C = dyn_cast<ConstantInt>(Sampler); C && C->getValue().getActiveBits() <= 64)
    return C->getZExtValue();
  return None;
}

// Edits clamped reads in place, but gives sampler-less reads a new call and queues the old one in
// Replacer until the end of run(). The function caches hold pointers into M, so an instance serves
// one module.
class ImageReadRewriter {
public:
  explicit ImageReadRewriter(Module &M) : M(M), I32(Type::getInt32Ty(M.getContext())) {}

  bool run();

private:
  void clampLayer(CallInst &Read, unsigned Layer);
  void addPlainSampler(CallInst &Read, Function &D, BuiltinSignature &Signature);
  Function *minMax(bool Integer, bool Max);

  Module &M;
  IntegerType *I32;
  // Keyed by image type, so that the module is searched once per type and not once per read.
  DenseMap<Type *, Function *> ArraySizeFunctions;
  // [integer][max]
  Function *MinMax[2][2] = {};
  ValueReplacer Replacer{/*EraseAll=*/true};
};

Function *ImageReadRewriter::minMax(bool Integer, bool Max) {
  // A reference into the table, so the assignments below also fill the cache.
  Function *&F = MinMax[Integer][Max];
  if (F)
    return F;
  if (Integer) {
    auto *FTy = FunctionType::get(I32, {I32, I32}, false);
    F = getOrInsertZYTIntrinsic(M, Max ? ZYTIntrinsic::max : ZYTIntrinsic::min, FTy, {I32});
  } else {
    F = Intrinsic::getDeclaration(&M, Max ? Intrinsic::maxnum : Intrinsic::minnum,
                                  {Type::getFloatTy(M.getContext())});
  }
  return F;
}

void ImageReadRewriter::clampLayer(CallInst &Read, unsigned Layer) {
  Value *Image = Read.getArgOperand(0);
  Value *Coordinate = Read.getArgOperand(2);
  auto *CoordTy = dyn_cast<FixedVectorType>(Coordinate->getType());
  // Without a component at index Layer there is nothing to clamp, and the read stays as it is.
  if (!CoordTy || CoordTy->getNumElements() <= Layer)
    return;
  Type *ElementTy = CoordTy->getElementType();
  bool Integer = ElementTy->isIntegerTy();
  Optional<uint64_t> Sampler = constantSampler(Read.getArgOperand(1));
  // A normalised coordinate has no layer count to clamp against here.
  if (!Integer && Sampler && (*Sampler & NormalisedCoordinates))
    return;

  // The reference stays valid across the lookup below, which does not touch this map.
  Function *&SizeFn = ArraySizeFunctions[Image->getType()];
  if (!SizeFn)
    SizeFn = getImageArraySizeFunction(M, Image->getType());
  auto *Size = CallInst::Create(SizeFn, {Image}, "arraySize", &Read);
  // A call whose convention differs from its callee's is undefined behaviour in LLVM IR.
  Size->setCallingConv(SizeFn->getCallingConv());
  // The size may be pointer-wide, so it is brought to 32 bits first. Five layers give 4 as the
  // last valid index.
  Value *Last = BinaryOperator::CreateSub(castScalarToType(Size, I32, &Read),
                                          ConstantInt::get(I32, 1), "", &Read);
  Type *IndexTy = M.getDataLayout().getIntPtrType(M.getContext(), 0);
  Constant *LayerIndex = ConstantInt::get(IndexTy, Layer);
  Value *LayerValue = ExtractElementInst::Create(Coordinate, LayerIndex, "", &Read);

  Type *ClampTy = Integer ? static_cast<Type *>(I32) : Type::getFloatTy(M.getContext());
  Value *Lowest =
      Integer ? static_cast<Value *>(ConstantInt::get(I32, 0)) : ConstantFP::get(ClampTy, 0.0);
  Value *Args[] = {castScalarToType(LayerValue, ClampTy, &Read),
                   castScalarToType(Last, ClampTy, &Read)};
  // The upper bound is applied before zero. With five layers, 7.0 becomes 4.0 and -2.0 becomes
  // 0.0; a size of 0 makes the last layer -1.0, which the second step lifts to 0.0.
  auto *Min = CallInst::Create(minMax(Integer, false), Args, "clampMin", &Read);
  auto *Clamped = CallInst::Create(minMax(Integer, true), {Min, Lowest}, "clampZero", &Read);
  Value *Back = castScalarToType(Clamped, ElementTy, &Read);
  // Only the layer component changes, in a new vector, so other users of Coordinate still see the
  // original value.
  Read.setArgOperand(2, InsertElementInst::Create(Coordinate, Back, LayerIndex, "clamped", &Read));
}

// Builds the call (image, 16, remaining arguments) beside the old one. The old read stays in place
// until Replacer is applied.
void ImageReadRewriter::addPlainSampler(CallInst &Read, Function &D, BuiltinSignature &Signature) {
  ArrayRef<BuiltinParam> Parsed = Signature.params();
  SmallVector<Value *, 4> Args{Read.getArgOperand(0), ConstantInt::get(I32, PlainSampler)};
  for (unsigned I = 1, E = Read.arg_size(); I != E; ++I)
    Args.push_back(Read.getArgOperand(I));
  SmallVector<BuiltinParam, 4> Params;
  for (unsigned I = 0; I != Args.size(); ++I) {
    // The sampler is new; the others keep the signedness of their mangling.
    unsigned From = I == 0 ? 0 : I - 1;
    // Arguments after the sampler sit one place later than in the mangling: the coordinate, now
    // argument 2, takes its sign from Parsed[1]. An argument beyond the parsed parameters counts
    // as signed.
    bool Signed = I == 1 || From >= Parsed.size() ? true : Parsed[From].isSigned;
    Params.push_back({Args[I]->getType(), Signed});
  }
  Function *Target = getOrInsertBuiltin(M, Signature.getIdentifier(), Params, D.getReturnType(),
                                        D.getAttributes());
  // A function of that name with other types cannot take these arguments.
  FunctionType *FTy = Target->getFunctionType();
  // On a mismatch Read keeps its original form, as nothing has been queued for it.
  if (FTy->getNumParams() != Args.size() || any_of(seq<size_t>(0, Args.size()), [&](size_t I) {
        return FTy->getParamType(I) != Args[I]->getType();
      }))
    return;
  auto *New = CallInst::Create(Target, Args, "", &Read);
  New->setCallingConv(Read.getCallingConv());
  New->setDebugLoc(Read.getDebugLoc());
  Replacer.add(&Read, New);
}

bool ImageReadRewriter::run() {
  bool Found = false;
  // Gathered before any rewriting, because the rewrites can insert new declarations into M.
  SmallVector<Function *, 8> Declarations;
  for (Function &F : M) {
    StringRef Identifier = mangledIdentifier(F.getName());
    if (F.isDeclaration() && Identifier.size() >= 10 && Identifier.startswith("read_image"))
      Declarations.push_back(&F);
  }
  for (Function *D : Declarations) {
    BuiltinSignature Signature(&M, D->getName());
    SmallVector<CallInst *, 8> Reads;
    // Passing D as an argument also makes a call its user, so the called operand is checked.
    for (User *U : D->users())
      if (auto *Read = dyn_cast<CallInst>(U); Read && Read->getCalledOperand() == D)
        Reads.push_back(Read);
    // Two parameters are the image and the coordinate, with no sampler between them. Array images
    // of this kind are not clamped either, since sampler 16 does not address.
    if (Signature.params().size() == 2) {
      // Set before the reads are looked at, so true can also be returned when no call was altered.
      Found = true;
      for (CallInst *Read : Reads)
        addPlainSampler(*Read, *D, Signature);
      continue;
    }
    // Three arguments guarantee the sampler and coordinate that clampLayer() reads at positions 1
    // and 2.
    int Layer = D->arg_size() >= 3 ? arrayLayerIndex(D->getFunctionType()->getParamType(0)) : -1;
    if (Layer < 0)
      continue;
    Found = true;
    for (CallInst *Read : Reads) {
      Optional<uint64_t> Sampler = constantSampler(Read->getArgOperand(1));
      // A sampler unknown at compile time yields all ones, which equals neither mode below, so its
      // reads are clamped.
      uint64_t Addressing = Sampler ? (*Sampler & AddressingBits) : ~uint64_t(0);
      if (Addressing != AddressNone && Addressing != AddressClampToEdge)
        clampLayer(*Read, Layer);
    }
  }
  Replacer.apply();
  return Found;
}

} // namespace

// The first match in module order wins, whatever its return type; callers must convert the result
// themselves.
Function *getImageArraySizeFunction(Module &M, Type *ImageTy) {
  for (Function &F : M) {
    StringRef Identifier = mangledIdentifier(F.getName());
    if (Identifier.size() >= 20 && Identifier.startswith("get_image_array_size") &&
        F.arg_size() >= 1 && F.getFunctionType()->getParamType(0) == ImageTy)
      return &F;
  }
  Type *SizeTy = M.getDataLayout().getIntPtrType(M.getContext(), 0);
  return getOrInsertBuiltin(M, "get_image_array_size", {BuiltinParam{ImageTy, false}}, SizeTy,
                            AttributeList());
}

// The order of the tests matters: the width comparisons at the end rely on mixed integer and
// floating-point pairs having been handled. An equal type returns V itself, with no instruction
// inserted.
Value *castScalarToType(Value *V, Type *T, Instruction *InsertPt) {
  Type *From = V->getType();
  if (From == T)
    return V;
  if (From->isIntegerTy() && T->isFloatingPointTy())
    return new SIToFPInst(V, T, "", InsertPt);
  if (From->isFloatingPointTy() && T->isIntegerTy())
    return new FPToSIInst(V, T, "", InsertPt);
  if (From->getScalarSizeInBits() == T->getScalarSizeInBits())
    return new BitCastInst(V, T, "", InsertPt);
  if (From->getScalarSizeInBits() > T->getScalarSizeInBits())
    return new TruncInst(V, T, "", InsertPt);
  // Zero extension turns a 16-bit -1 into 65535, so a negative narrow layer ends at the last layer
  // and not at 0.
  return new ZExtInst(V, T, "", InsertPt);
}

bool supportImageReads(Module &M) { return ImageReadRewriter(M).run(); }

PreservedAnalyses ImageSupportPass::run(Module &M, ModuleAnalysisManager &) {
  return preservedCFGAndAPIInfoUnlessChanged(supportImageReads(M));
}

} // namespace pxc
