//===- PXSamplingCalls.cpp - Sampling and texture queries -----------------===//
//
// A sampling call is named "VEM::Sample." followed by dot-delimited words:
// a mode (projective, bias, explicit level of detail, level-of-detail load,
// gradients, gather) and features (comparison, clamp, filters, sparse
// access). Its arguments have fixed places: 0 the combined sampler, 1 the
// coordinates, 2 the texel offset, 3 the bias or level of detail, 4 and 5
// the gradients, 6 the reference or gather component, 7 the sample, 8 the
// level-of-detail clamp. Texture size, level-of-detail and image queries
// read the same combined sampler.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXGraphicsCallTranslator.h"

#include "builtins/core/TextureSuffixMap.h"
#include "llvmcompat/TypedPointers.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXCallArguments.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <climits>

using namespace llvm;

namespace pxc {

namespace {

// Sampling arguments by place.
enum SampleArgument : unsigned {
  Coordinates = 1,
  TexelOffset = 2,
  BiasOrLevel = 3,
  GradientX = 4,
  GradientY = 5,
  ReferenceOrComponent = 6,
  SampleIndex = 7,
  LevelClamp = 8,
};

// Plain is the mode of a name that contains none of the mode words.
enum class SampleMode { Plain, Projective, Bias, Level, LevelLoad, Gradients, Gather };

// Mode words in the order they are looked for; the first found decides.
constexpr std::pair<const char *, SampleMode> ModeWords[] = {
    {".Proj.", SampleMode::Projective}, {".Bias.", SampleMode::Bias},
    {".LOD.", SampleMode::Level},       {".LDLOD.", SampleMode::LevelLoad},
    {".Grad.", SampleMode::Gradients},  {".Gather.", SampleMode::Gather},
};

// Feature words and the flag bits they set.
struct FeatureFlag {
  const char *word;
  uint32_t flags;
  uint32_t flags2;
};
constexpr FeatureFlag FeatureFlags[] = {
    {".PCF.", 0x8, 0},
    {".TileDep.", 0x40000, 0},
    {".FilterEmu.", 0x4000000, 0},
    {".MaybeRelaxed.", 0x20000000, 0},
    {"sparse", 0, 0x1},
    {".MinMaxFilter.", 0, 0x2},
};
constexpr uint32_t CoherentFlag = 0x1, VolatileFlag = 0x2;
// Set only on OpSampleLevel, and only when the identifier contains texelFetch or ImageLoad.
constexpr uint32_t FetchFlag = 0x40000000;

enum : uint32_t {
  OpSample = 93,
  OpSampleBias = 94,
  OpSampleBiasCompare = 95,
  OpSampleLevel = 96,
  OpSampleLevelCompare = 97,
  OpSampleProjective = 98,
  OpSampleGradients = 99,
  OpSampleCompare = 100,
  OpGather = 103,
  OpGatherCompare = 104,
  OpGatherOffsets = 105,
  OpGatherOffsetsCompare = 106,
  OpSampleLevelMultisample = 107,
  OpSampleClamp = 108,
  OpSampleBiasClamp = 109,
  OpSampleBiasCompareClamp = 110,
  OpSampleGradientsClamp = 111,
  OpSampleCompareClamp = 112,
  OpTextureSize = 122,
  OpSamplerMinMax = 127,
};

// The "SamplerOffset" of a sampling call; 0xFFFFFFFF without a readable
// one.
uint32_t samplerOffsetOf(const CallInst &CI) {
  const MDNode *Node = CI.getMetadata("SamplerOffset");
  const auto *Text =
      Node && Node->getNumOperands() ? dyn_cast<MDString>(Node->getOperand(0)) : nullptr;
  unsigned long long Value = 0;
  // getAsUnsignedInteger returns true on failure, so text that is not wholly a decimal number
  // takes the fallback. "12" gives 12; "4294967296" parses but exceeds 32 bits and gives
  // 0xFFFFFFFF as well.
  if (!Text || getAsUnsignedInteger(Text->getString(), 10, Value) || Value > UINT32_MAX)
    return 0xFFFFFFFFu;
  return static_cast<uint32_t>(Value);
}

// The allowed texel-offset range of the module.
void textureOffsetBounds(const Module &M, int64_t &Min, int64_t &Max) {
  // The full 32-bit range is written first, so each early exit below leaves the caller with usable
  // bounds.
  Min = INT32_MIN;
  Max = INT32_MAX;
  const NamedMDNode *Bounds = M.getNamedMetadata("glsl.TextureOffsets");
  const MDNode *Pair = Bounds && Bounds->getNumOperands() ? Bounds->getOperand(0) : nullptr;
  if (!Pair || Pair->getNumOperands() < 2)
    return;
  auto *Low = mdconst::dyn_extract<ConstantInt>(Pair->getOperand(0));
  auto *High = mdconst::dyn_extract<ConstantInt>(Pair->getOperand(1));
  // getSExtValue requires a value that fits 64 bits, hence the width checks. Both limits are
  // replaced together or not at all.
  if (Low && High && Low->getBitWidth() <= 64 && High->getBitWidth() <= 64) {
    Min = Low->getSExtValue();
    Max = High->getSExtValue();
  }
}

} // namespace

// Folds a constant offset into one immediate word. A scalar integer passes through as a whole
// word, a vector is packed by component, and anything else, including an offset known only at run
// time, gives 0. translateSample handles the run-time offset of a gather itself.
uint32_t packTexelOffset(Value *Offset, const Module &M) {
  if (isa<ConstantInt>(Offset)) {
    uint64_t Value = 0;
    readConstantValue(Offset, Value);
    return clampToWord(Value);
  }
  auto *C = dyn_cast<Constant>(Offset);
  if (!C || C->isZeroValue() || !C->getType()->isVectorTy())
    return 0;
  int64_t Min = 0, Max = 0;
  textureOffsetBounds(M, Min, Max);
  // Components 0 and 1 in six bits each, component 2 in four.
  static constexpr unsigned Shift[] = {0, 6, 12};
  static constexpr uint32_t Mask[] = {0x3F, 0x3F, 0xF};
  uint32_t Packed = 0;
  unsigned Count = cast<FixedVectorType>(C->getType())->getNumElements();
  for (unsigned I = 0; I < Count && I < 3; ++I) {
    // An element that is not a plain integer constant, such as undef, counts as 0 before clamping.
    auto *E = dyn_cast_or_null<ConstantInt>(C->getAggregateElement(I));
    int64_t V = E && E->getBitWidth() <= 64 ? E->getSExtValue() : 0;
    // Clamping comes before masking, because the mask alone would wrap a large offset. With bounds
    // -8 and 7, the offset (9, -1) becomes 7 and -1; -1 masks to 63, and 7 | 63 << 6 gives 4039.
    V = std::min(std::max(V, Min), Max);
    Packed |= (static_cast<uint32_t>(V) & Mask[I]) << Shift[I];
  }
  return Packed;
}

// Null when the type has no such struct; memberOffset accepts that null and answers offset 0.
StructType *PXGraphicsCallTranslator::resourceStruct(Value *V) {
  return dyn_cast_or_null<StructType>(getSamplerImageStructType(V->getType()));
}

// Finds the texture and the sampler inside one combined value: the texture at member 0, the
// sampler at member 1. Returns the type of member 0, which is null when no struct is found, so
// callers must test it before use.
Type *PXGraphicsCallTranslator::samplerOperands(Value *Sampler, const PXOperand *&Tex,
                                                const PXOperand *&Smp) {
  StructType *Pair = resourceStruct(Sampler);
  Type *TextureType = nullptr;
  uint32_t TextureOffset = memberOffset(Pair, 0, &TextureType);
  // Member 0 may itself be a struct, in which case the offset of its own first member is added.
  // For any other type this adds 0.
  TextureOffset += memberOffset(dyn_cast_or_null<StructType>(TextureType), 0);
  Tex = componentAt(Sampler, PXDT_UInt32, TextureOffset);
  Smp = componentAt(Sampler, PXDT_UInt32, memberOffset(Pair, 1));
  return TextureType;
}

const PXOperand *PXGraphicsCallTranslator::componentAt(Value *V, uint32_t DataType,
                                                       uint32_t Offset) {
  return factory.componentOrSelf(writer.getOperand(V, DataType), Offset);
}

// Member is written even when T is null, so a caller can chain a lookup into a nested struct
// without testing in between. The offset is used as a component index by componentAt, not as a
// byte count.
uint32_t PXGraphicsCallTranslator::memberOffset(StructType *T, unsigned Selector,
                                                Type **Member) const {
  Type *Found = nullptr;
  uint32_t Offset =
      T ? writer.getTypeSizeInfo().getMappedMemberOffsetAndType(T, Selector, Found) : 0;
  if (Member)
    *Member = Found;
  return Offset;
}

// Chooses the dimension operand from the suffix entry of T. After reporting an error it still
// returns an operand, the first of the plain set, so callers can finish building their instruction
// without a null check.
const PXOperand *PXGraphicsCallTranslator::dimensionOperand(CallInst &CI, Type *T,
                                                            bool Multisample) {
  const TextureSuffixEntry *Entry = T ? lookupTextureSuffix(T) : nullptr;
  // A missing entry becomes the largest 32-bit value, so it can never pass as a dimension from 0
  // to 3.
  auto Dimension = Entry ? static_cast<uint32_t>(Entry->dimensionKind) : ~0u;
  if (!Entry || Dimension > 3) {
    writer.reportMemoryError("the image of the call of \"" + CI.getCalledFunction()->getName() +
                                 "\" has no dimension 0 to 3",
                             &CI);
    return getImageDimensionOperands(false, false).at(0);
  }
  return getImageDimensionOperands(Entry->isArray, Multisample && Entry->isMultisample)
      .at(Dimension);
}

// Turns one sampling call into one instruction. The name decides the mode and features, the
// argument count is checked against what that form reads, Form records the opcode and sources, and
// only the shared tail appends the instruction and sets its flags. A return before the tail
// therefore emits nothing.
void PXGraphicsCallTranslator::translateSample(CallInst &CI, StringRef Identifier,
                                               StringRef FullName) {
  Value *Sampler = CI.getArgOperand(0);
  const PXOperand *Tex = nullptr, *Smp = nullptr;
  Type *TextureType = samplerOperands(Sampler, Tex, Smp);
  const PXOperand *Crd = writer.getOperand(CI.getArgOperand(Coordinates));
  auto imm = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_UInt32); };
  auto arg = [&](unsigned I) { return writer.getOperand(CI.getArgOperand(I)); };
  // The last source of each form except the level-of-detail load, which puts 0xFFFFFFFF there
  // itself.
  const PXOperand *M = imm(samplerOffsetOf(CI));

  // The dots keep the words apart: ".LDLOD." does not contain ".LOD.", so a level-of-detail load
  // is not taken for an explicit level. A name with both ".Bias." and ".Grad." is a bias sample,
  // since the table lists bias first.
  SampleMode Mode = SampleMode::Plain;
  for (const auto &[Word, WordMode] : ModeWords)
    if (FullName.contains(Word)) {
      Mode = WordMode;
      break;
    }
  bool Compare = FullName.contains(".Comp.");
  bool Clamp = FullName.contains("Clamp");
  Value *OffsetArgument = CI.getArgOperand(TexelOffset);
  // An offset that is not constant packs to 0 here; only the gather below reads it as a run-time
  // operand.
  const PXOperand *O = imm(packTexelOffset(OffsetArgument, writer.getModule()));

  const TextureSuffixEntry *Entry = lookupTextureSuffix(Sampler->getType());
  bool Multisample = Entry && Entry->isMultisample;
  bool Shadow = Entry && Entry->isShadow;
  // These loads take their dimension from the texture member's type instead of the combined type,
  // as long as that member was found.
  bool FromTexture = FullName.contains("ImageLoad") || FullName.contains("LDLOD");
  const PXOperand *D =
      dimensionOperand(CI, FromTexture && TextureType ? TextureType : Sampler->getType(), false);

  // The arguments the form reads.
  unsigned Needed = TexelOffset + 1;
  // Each later test asks for a higher count than the ones before it, so plain assignment leaves
  // the maximum. A bias comparison first asks for 4 and ends with 7; a clamp raises any form to 9.
  // Keep this order when adding a form.
  if (Mode == SampleMode::Bias || Mode == SampleMode::Level)
    Needed = BiasOrLevel + 1;
  if (Mode == SampleMode::Gradients)
    Needed = GradientY + 1;
  if (Mode == SampleMode::Gather || Compare)
    Needed = ReferenceOrComponent + 1;
  if (Mode == SampleMode::Level && !Compare && Multisample)
    Needed = SampleIndex + 1;
  if (Clamp)
    Needed = LevelClamp + 1;
  if (!requireArguments(writer, CI, Needed))
    return;
  // Read only after the count check, because place 8 need not exist in a call without a clamp.
  const PXOperand *Cl = Clamp ? arg(LevelClamp) : nullptr;

  uint32_t Opcode = 0;
  SmallVector<const PXOperand *, 9> Sources;
  auto Form = [&](uint32_t Op, std::initializer_list<const PXOperand *> List) {
    Opcode = Op;
    // The pointers are copied because the storage of the braced list ends with the call. The
    // longest forms hold nine sources, which is the inline size of the vector.
    Sources.assign(List.begin(), List.end());
  };
  if (Compare) {
    const PXOperand *Ref = arg(ReferenceOrComponent);
    // Only explicit level and bias have comparison forms of their own; the other modes differ just
    // by the clamp. The level form has no clamp source, so it is tested first and leaves Cl
    // unused.
    if (Mode == SampleMode::Level)
      Form(OpSampleLevelCompare, {Crd, Smp, Tex, Ref, arg(BiasOrLevel), O, D, M});
    else if (Mode == SampleMode::Bias && Clamp)
      Form(OpSampleBiasCompareClamp, {Crd, Smp, Tex, Ref, arg(BiasOrLevel), O, Cl, D, M});
    else if (Mode == SampleMode::Bias)
      Form(OpSampleBiasCompare, {Crd, Smp, Tex, Ref, arg(BiasOrLevel), O, D, M});
    else if (Clamp)
      Form(OpSampleCompareClamp, {Crd, Smp, Tex, Ref, O, Cl, D, M});
    else
      Form(OpSampleCompare, {Crd, Smp, Tex, Ref, O, D, M});
  } else {
    // Only the clamped plain and clamped bias forms take this four-component view; the others pass
    // the coordinates as they are.
    const PXOperand *Crd4 = factory.viewWithCount(Crd, 4, PXSwz_XYZW);
    switch (Mode) {
    case SampleMode::Plain:
      if (Clamp)
        Form(OpSampleClamp, {Crd4, Smp, Tex, O, Cl, D, M});
      else
        Form(OpSample, {Crd, Smp, Tex, O, D, M});
      break;
    case SampleMode::Projective:
      Form(OpSampleProjective, {Crd, Smp, Tex, O, D, M});
      break;
    case SampleMode::Bias:
      if (Clamp)
        Form(OpSampleBiasClamp, {Crd4, Smp, Tex, arg(BiasOrLevel), O, Cl, D, M});
      else
        Form(OpSampleBias, {Crd, Smp, Tex, arg(BiasOrLevel), O, D, M});
      break;
    case SampleMode::Level:
      if (Multisample)
        Form(OpSampleLevelMultisample,
             {Crd, Smp, Tex, writer.getOperand(CI.getArgOperand(SampleIndex), PXDT_None, 1),
              arg(BiasOrLevel), O, D, M});
      else
        Form(OpSampleLevel, {Crd, Smp, Tex, arg(BiasOrLevel), O, D, M});
      break;
    case SampleMode::LevelLoad:
      // The offset and the sampler offset do not enter this form; 0 and 0xFFFFFFFF stand in their
      // places.
      Form(PXOp_SampleLOD, {Crd, Smp, Tex, imm(0), D, imm(0xFFFFFFFFu)});
      break;
    case SampleMode::Gradients:
      if (Clamp)
        Form(OpSampleGradientsClamp, {Crd, Smp, Tex, arg(GradientX), arg(GradientY), O, Cl, D, M});
      else
        Form(OpSampleGradients, {Crd, Smp, Tex, arg(GradientX), arg(GradientY), O, D, M});
      break;
    case SampleMode::Gather: {
      bool Offsets = FullName.contains(".Offset.");
      bool VariableOffset = Offsets && !isa<Constant>(OffsetArgument);
      // The offset source is 0 without ".Offset.", the packed word for a constant, or the
      // argument's own operand for a run-time value. The last case also needs the OpGatherOffsets
      // opcodes, so VariableOffset steers both choices.
      const PXOperand *L = !Offsets         ? imm(0)
                           : VariableOffset ? writer.getOperand(OffsetArgument, PXDT_None, 0)
                                            : O;
      Value *Component = CI.getArgOperand(ReferenceOrComponent);
      const PXOperand *Ref = imm(0);
      unsigned Which = 0;
      // The type of this argument tells its two uses apart: a floating-point value is the
      // comparison reference and leaves the component at 0, while an integer must be a constant
      // from 0 to 3.
      if (Component->getType()->isFloatingPointTy()) {
        Ref = writer.getOperand(Component);
      } else {
        uint64_t Constant = 0;
        if (!readConstantValue(Component, Constant) || Constant > 3) {
          writer.reportMemoryError("the gather of \"" + FullName + "\" names no component 0 to 3",
                                   &CI);
          return;
        }
        Which = static_cast<unsigned>(Constant);
      }
      // The ids of the four component operands must be consecutive, as Which is simply added to
      // the first.
      const PXOperand *Cp = getFixedRegisterOperand(FRP_FirstGatherComponent + Which);
      // A gather compares when the sampler type is a shadow type; names with ".Comp." were already
      // handled by the comparison branch.
      if (Shadow)
        Form(VariableOffset ? OpGatherOffsetsCompare : OpGatherCompare,
             {Crd, Smp, Tex, Ref, L, D, Cp, M});
      else
        Form(VariableOffset ? OpGatherOffsets : OpGather, {Crd, Smp, Tex, L, D, Cp, M});
      break;
    }
    }
  }

  PXInst *I = insts.appendPlain(Opcode, Sources);
  I->destination = writer.getOperand(&CI);
  // Volatile sets both bits, 0x3, while Coherent sets 0x1 alone.
  bool Volatile = Identifier.endswith("Volatile");
  if (Volatile || Identifier.endswith("Coherent"))
    I->flags |= CoherentFlag;
  if (Volatile)
    I->flags |= VolatileFlag;
  // Unlike the mode words, all features found add up: ".PCF." together with ".TileDep." gives
  // 0x40008.
  for (const FeatureFlag &F : FeatureFlags)
    if (FullName.contains(F.word)) {
      I->flags |= F.flags;
      I->flags2 |= F.flags2;
    }
  // The multisample and comparison forms of an explicit level have other opcodes and so do not get
  // this flag.
  if (Opcode == OpSampleLevel &&
      (Identifier.contains("texelFetch") || Identifier.contains("ImageLoad")))
    I->flags |= FetchFlag;
  I->firstSourceFlagB = FullName.contains(".NN.") ? 1 : 0;
}

void PXGraphicsCallTranslator::translateTextureSize(CallInst &CI) {
  Value *Sampler = CI.getArgOperand(0);
  StructType *T = resourceStruct(Sampler);
  Type *Member = nullptr;
  uint32_t Offset = memberOffset(T, 0, &Member);
  // In this kind the image is nested one struct deeper, so the offset inside member 0 is added.
  if (getSamplerImageKind(Sampler->getType()) == SIK_SamplerImagePairLocal)
    Offset += memberOffset(dyn_cast_or_null<StructType>(Member), 0);
  const PXOperand *Tex = componentAt(Sampler, PXDT_UInt32, Offset);
  const TextureSuffixEntry *Entry = lookupTextureSuffix(Sampler->getType());
  const PXOperand *Dimension =
      Entry && Entry->isBuffer && Entry->dimensionKind == TextureDimension::Dim2D
          ? getFixedRegisterOperand(FRP_BufferDimension)
          : dimensionOperand(CI, Sampler->getType(), false);
  // The third source is 0 unless the image is a cube array; then it is argument 2, or 1 when the
  // call has no such argument.
  const PXOperand *Third = factory.getRegisterOperand(0, PXDT_UInt32);
  if (Entry && Entry->isCubeArrayImage)
    Third = CI.arg_size() < 3 ? factory.getRegisterOperand(1, PXDT_UInt32)
                              : writer.getOperand(CI.getArgOperand(2));
  insts.appendPlain(OpTextureSize, {Tex, writer.getOperand(CI.getArgOperand(1)), Third, Dimension})
      ->destination = writer.getOperand(&CI);
}

// Needs both halves of the combined sampler, unlike the size query, which reads the texture alone.
void PXGraphicsCallTranslator::translateLevelQuery(CallInst &CI) {
  Value *Sampler = CI.getArgOperand(0);
  const PXOperand *Tex = nullptr, *Smp = nullptr;
  samplerOperands(Sampler, Tex, Smp);
  writer
      .appendSampleLOD(Tex, Smp, writer.getOperand(CI.getArgOperand(1)),
                       dimensionOperand(CI, Sampler->getType(), false))
      ->destination = writer.getOperand(&CI);
}

void PXGraphicsCallTranslator::translateImageQuery(CallInst &CI, uint32_t Opcode) {
  Value *Image = CI.getArgOperand(0);
  StructType *T = resourceStruct(Image);
  // A local image type already is the struct to search. Other kinds wrap it, so the type of member
  // 0 replaces T; if that is not a struct, T becomes null and the offset 0.
  if (getSamplerImageKind(Image->getType()) != SIK_ImageLocal) {
    Type *Member = nullptr;
    memberOffset(T, 0, &Member);
    T = dyn_cast_or_null<StructType>(Member);
  }
  insts.appendPlain(Opcode, {componentAt(Image, PXDT_UInt32, memberOffset(T, 0))})->destination =
      writer.getOperand(&CI);
}

void PXGraphicsCallTranslator::translateSamplerMinMax(CallInst &CI) {
  insts.appendPlain(OpSamplerMinMax, {componentAt(CI.getArgOperand(0), PXDT_UInt32, 0)})
      ->destination = writer.getOperand(&CI);
}

void PXGraphicsCallTranslator::translateProgPack(CallInst &CI) {
  Value *Resource = CI.getArgOperand(0);
  // The second source of the instruction is the resource's member 1, found by the same struct
  // lookup as the sampler of a sampling call.
  const PXOperand *Aux =
      componentAt(Resource, PXDT_UInt32, memberOffset(resourceStruct(Resource), 1));
  writer.appendProgPack(writer.getOperand(CI.getArgOperand(1), PXDT_None, 1), Aux)->destination =
      writer.getOperand(&CI);
}

} // namespace pxc
