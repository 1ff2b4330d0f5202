//===- TextureSampling.cpp - texture, textureLod, texelFetch and kin ------===//
//
// The GLSL and Vulkan lookups. Their producers pass the arguments in one
// canonical order: sampler, coordinates, the two gradients, the offset (or
// the array of four offsets), the level-of-detail clamp, the compare
// reference or gather component, the level or bias, the sample index, and
// last the texel pointer of a sparse form. Each body decides, from the
// sampler's type, the form and the shader stage, how the coordinates and the
// level reach the one sampling call; the projective division happens here
// where the hardware cannot do it (outside the fragment stage, with a bias,
// and for shadow references).
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/SampleCall.h"

#include "builtins/core/TextureSuffixMap.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/SamplerImageTypes.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr unsigned FragmentStage = 2;

class TextureSampleBuiltin : public SamplerBody {
public:
  TextureSampleBuiltin(const BuiltinContext &C, bool Offset, bool Projective, bool ExplicitLod,
                       bool Gradients, bool Gather)
      : SamplerBody(C, 2), hasOffset(Offset), isProjective(Projective), hasExplicitLod(ExplicitLod),
        hasGradients(Gradients), isGather(Gather) {}

  void generate() override {
    makeInline();
    const BuiltinValue S = args()[0], P = args()[1];
    const unsigned N = numArgs();
    SamplerDescriptor D;
    getSamplerDescriptorIfSampler(S.getType(), D);
    const bool ShadowCubeArray = D.shadow && D.array && getTextureDimensionKind(S.getType()) == 3;
    const StringRef I = signature().getIdentifier();
    const bool Sparse = I.contains("sparse"), Clamp = I.contains("Clamp");
    // A colour gather's component is an integer: a float in its place is the
    // level or bias of a form called without one, which must not reach the
    // component slot.
    bool Extra = ShadowCubeArray || isGather;
    if (isGather && !D.shadow) {
      const unsigned ComponentAt = 2 + hasOffset + Clamp;
      Extra = ComponentAt < N - Sparse && argIsInteger(ComponentAt);
    }
    std::string Modifiers;
    if (I.contains("TileDep"))
      Modifiers += "TileDep.";
    if (I.contains("MaybeRelaxed"))
      Modifiers += "MaybeRelaxed.";

    // The one argument beyond sampler, coordinates, offset, extra and clamp
    // is the bias.
    bool HasBias = false;
    if (!hasGradients) {
      const unsigned Count = N - Sparse;
      const unsigned Expected = 3 + hasOffset + Extra + Clamp;
      HasBias = Count == Expected && !hasExplicitLod;
    }

    BuiltinOperandList Ops{S};
    const bool Fragment = apiInfo() && apiInfo()->getStage() == FragmentStage;
    SampleCoordMode CoordMode =
        isProjective ? SampleCoordMode::ProjectiveFullPrecision : SampleCoordMode::Plain;
    if (Fragment && !hasExplicitLod && !hasGradients && isProjective && !isGather && !HasBias)
      CoordMode = SampleCoordMode::Plain;

    // A shadow reference is divided with the coordinates, here.
    bool PreDivided = false;
    if (isProjective && D.shadow && !isGather && P.getType()->isVectorTy()) {
      pushFastMath();
      setRelaxedPrecision(false);
      BuiltinVariable Org(*this, "OrgCoords", P.getType(), P.isSigned());
      Org = P;
      const unsigned Last = cast<FixedVectorType>(P.getType())->getNumElements() - 1;
      BuiltinValue Divisor = Org[BuiltinOperand(Last)].read().castTo(P.getType(), true);
      Org = Org.read() / Divisor;
      Ops.push_back(Org.read());
      popFastMath();
      PreDivided = true;
    } else {
      Ops.push_back(P);
    }

    SampleLodMode LodMode;
    if (isGather) {
      LodMode = SampleLodMode::Implicit;
      CoordMode = SampleCoordMode::Gather;
    } else if (hasGradients) {
      LodMode = SampleLodMode::Grad;
    } else if (!Fragment || hasExplicitLod) {
      LodMode = SampleLodMode::Lod;
    } else if (HasBias) {
      LodMode = SampleLodMode::Bias;
    } else if (isProjective && !PreDivided) {
      LodMode = SampleLodMode::HardwareProjective;
    } else {
      LodMode = SampleLodMode::Implicit;
    }
    const bool HasLodArg = HasBias || hasExplicitLod;

    if (hasOffset && N > 2 && argType(2)->isArrayTy()) {
      gatherWithFourOffsets(Ops, Modifiers, CoordMode, LodMode, HasLodArg, Extra, Sparse);
      return;
    }
    if (D.shadow)
      Modifiers += "PCF.";
    for (unsigned K = 2; K < N; ++K)
      Ops.push_back(args()[K]);
    BuiltinValue R =
        emitSampleCall(*this, Modifiers, Ops, CoordMode, LodMode, hasOffset, HasLodArg, Extra);
    if (!failed())
      ret(R);
  }

  uint8_t hasOffset, isProjective, hasExplicitLod, hasGradients, isGather;

private:
  // textureGatherOffsets: one gather per offset, each giving the texel i0j0
  // of its footprint (component 3); the sparse form ANDs the residency codes.
  void gatherWithFourOffsets(const BuiltinOperandList &Ops, const std::string &Modifiers,
                             SampleCoordMode CoordMode, SampleLodMode LodMode, bool HasLodArg,
                             bool Extra, bool Sparse) {
    const unsigned N = numArgs();
    auto *Offsets = cast<ArrayType>(argType(2));
    if (Offsets->getNumElements() < 4 || (Sparse && N < 4)) {
      reportInternalError("'" + function().getName() + "': no four offsets");
      return;
    }
    Type *T = getSamplerImageElementType(argType(0), true, relaxedPrecision());
    BuiltinVariable Result(*this, "Result", T, true);
    BuiltinVariable Residency(*this, "Residency", builder().getInt32Ty(), true);
    Residency = BuiltinOperand::allOnes32();
    const BuiltinValue Texel = Sparse ? args()[N - 1] : BuiltinValue();
    for (unsigned I = 0; I < 4; ++I) {
      BuiltinValue E = unwrapped(args()[2][BuiltinOperand(I)].read());
      BuiltinValue Offset = offsetVector(E);
      BuiltinOperandList CallOps{Ops[0], Ops[1], Offset};
      for (unsigned K = 3; K < N; ++K)
        CallOps.push_back(args()[K]);
      BuiltinValue R = emitSampleCall(*this, Modifiers, CallOps, CoordMode, LodMode, hasOffset,
                                      HasLodArg, Extra);
      if (failed())
        return;
      if (Sparse) {
        Residency &= R;
        Result[BuiltinOperand(I)] = Texel[0u][BuiltinOperand(3u)].read();
      } else {
        Result[BuiltinOperand(I)] = R[BuiltinOperand(3u)].read();
      }
    }
    if (!Sparse) {
      ret(Result);
      return;
    }
    store(Texel, Result);
    ret(Residency);
  }

  // A structure around an offset stands for its first member.
  BuiltinValue unwrapped(const BuiltinValue &E) {
    return E.getType()->isStructTy() ? E[0u].read() : E;
  }

  // The offset as a vector: itself, or the first two elements of an array.
  BuiltinValue offsetVector(const BuiltinValue &E) {
    BuiltinVariable V(*this, "offsets",
                      E.getType()->isVectorTy()
                          ? E.getType()
                          : FixedVectorType::get(E.getType()->getArrayElementType(), 2),
                      true);
    if (E.getType()->isVectorTy()) {
      V = E;
    } else {
      V[0u] = unwrapped(E[0u].read());
      V[1u] = unwrapped(E[1u].read());
    }
    return V.read();
  }
};

class TexelFetchBuiltin : public SamplerBody {
public:
  TexelFetchBuiltin(const BuiltinContext &C, bool Offset) : SamplerBody(C, 2), hasOffset(Offset) {}
  void generate() override {
    makeInline();
    SamplerDescriptor D;
    getSamplerDescriptor(argType(0), D);
    BuiltinOperandList Ops(args().begin(), args().end());
    BuiltinValue R = emitSampleCall(*this, "LOD.", Ops, SampleCoordMode::Plain,
                                    D.multisample ? SampleLodMode::Implicit : SampleLodMode::Lod,
                                    hasOffset, true, false);
    if (!failed())
      ret(R);
  }

  uint8_t hasOffset;
};

// Option bytes of a lookup: offset, projective, explicit level, gradients,
// gather.
template <bool O, bool P, bool L, bool G, bool T> void sample(const BuiltinContext &C) {
  runTextureBody<TextureSampleBuiltin>(C, O, P, L, G, T);
}

} // namespace

void writeGL_sparseTexelFetchOffset(const BuiltinContext &C) {
  runTextureBody<TexelFetchBuiltin>(C, true);
}
void writeGL_sparseTexelFetch(const BuiltinContext &C) {
  runTextureBody<TexelFetchBuiltin>(C, false);
}
void writeGL_sparseTextureGatherOffset(const BuiltinContext &C) {
  sample<true, false, false, false, true>(C);
}
void writeGL_sparseTextureGather(const BuiltinContext &C) {
  sample<false, false, false, false, true>(C);
}
void writeGL_sparseTextureGradOffset(const BuiltinContext &C) {
  sample<true, false, false, true, false>(C);
}
void writeGL_sparseTextureGrad(const BuiltinContext &C) {
  sample<false, false, false, true, false>(C);
}
void writeGL_sparseTextureLodOffset(const BuiltinContext &C) {
  sample<true, false, true, false, false>(C);
}
void writeGL_sparseTextureLod(const BuiltinContext &C) {
  sample<false, false, true, false, false>(C);
}
void writeGL_sparseTextureOffset(const BuiltinContext &C) {
  sample<true, false, false, false, false>(C);
}
void writeGL_sparseTexture(const BuiltinContext &C) {
  sample<false, false, false, false, false>(C);
}
void writeGL_textureProjGradOffset(const BuiltinContext &C) {
  sample<true, true, false, true, false>(C);
}
void writeGL_textureProjGrad(const BuiltinContext &C) {
  sample<false, true, false, true, false>(C);
}
void writeGL_textureProjLodOffset(const BuiltinContext &C) {
  sample<true, true, true, false, false>(C);
}
void writeGL_textureProjLod(const BuiltinContext &C) { sample<false, true, true, false, false>(C); }
void writeGL_textureProjOffset(const BuiltinContext &C) {
  sample<true, true, false, false, false>(C);
}
void writeGL_textureProj(const BuiltinContext &C) { sample<false, true, false, false, false>(C); }

} // namespace pxc
