//===- SampleCall.cpp - The sampling call of the texture bodies -----------===//

#include "builtins/image/SampleCall.h"

#include "builtins/core/TextureSuffixMap.h"
#include "target/Analysis/SamplerImageTypes.h"

#include "llvm/IR/Constants.h"

#include <algorithm>

using namespace llvm;

namespace pxc {
namespace {

// Where the emitter finds each operand among the built-in's arguments.
struct OperandPositions {
  // Indices into the operand list, where the sampler is 0 and the coordinates are 1. An index
  // means something only if the form has that operand; otherwise it repeats a neighbour's
  // position.
  unsigned Dx, Dy, Offset, Clamp, Extra, Lod;
};

// The coordinates divided by their last component: the first Count of
// them divided, the rest up to the divisor copied, the divisor dropped.
BuiltinValue divideProjective(BuiltinGenerator &G, const BuiltinValue &P, unsigned Count) {
  // The type must be a fixed vector, which the caller checks. For P = (8, 4, 6, 2) and Count = 2
  // the result is (4, 2, 6): one lane shorter, with the third lane undivided.
  auto *VT = cast<FixedVectorType>(P.getType());
  const unsigned K = VT->getNumElements(), Last = K - 1;
  BuiltinVariable Org(G, "OrgCoords", VT, true);
  Org = P;
  BuiltinVariable Divided(G, "ArgProjCoords", FixedVectorType::get(VT->getElementType(), Last),
                          true);
  for (unsigned J = 0; J < Last; ++J) {
    BuiltinValue C = Org[BuiltinOperand(J)].read();
    Divided[BuiltinOperand(J)] = J < Count ? C / Org[BuiltinOperand(Last)].read() : C;
  }
  return Divided.read();
}

} // namespace

// At least one argument is required even if MinArgs is 0, because the type of argument 0 is looked
// up next. Too few arguments are refused silently, an unknown sampler type with a report.
bool SamplerBody::accepts() {
  if (numArgs() < std::max(MinArgs, 1u))
    return false;
  if (!lookupTextureSuffix(argType(0))) {
    reportInternalError("'" + function().getName() +
                        "': the sampler operand is no sampler or image type");
    return false;
  }
  return true;
}

// The call always gets nine operands in a fixed order: sampler, coordinates, offset, level or
// bias, two gradients, extra operand, sample index, clamp. Those the form lacks are filled with
// constants. Modifiers grows along the way and becomes part of the callee's name, so the order in
// which its pieces are appended matters as well.
BuiltinValue emitSampleCall(BuiltinGenerator &G, std::string Modifiers,
                            ArrayRef<BuiltinOperand> Ops, SampleCoordMode CoordMode,
                            SampleLodMode LodMode, bool HasOffset, bool HasLodArg, bool Extra) {
  Function &F = G.function();
  const StringRef Identifier = G.signature().getIdentifier();
  // Both flags come from the built-in's own identifier, and the match is case-sensitive.
  const bool Sparse = Identifier.contains("sparse");
  const bool Clamp = Identifier.contains("Clamp");
  const unsigned N = static_cast<unsigned>(Ops.size());
  Type *SamplerT = N ? Ops[0].getType() : nullptr;
  const TextureSuffixEntry *Entry = SamplerT ? lookupTextureSuffix(SamplerT) : nullptr;
  // Reports the problem and still yields an undefined value of the result type, so callers always
  // get a value back.
  auto Fail = [&](const Twine &Why) {
    G.reportInternalError("'" + F.getName() + "': " + Why);
    return BuiltinValue(&G, true, UndefValue::get(F.getReturnType()));
  };
  if (!Entry)
    return Fail("the sampler operand is no sampler or image type");
  if (N < 2)
    return Fail("no coordinates");
  const bool Multisample = Entry->isMultisample;
  const bool LodQuery = StringRef(Modifiers).startswith("LDLOD.");

  const bool Grad = LodMode == SampleLodMode::Grad;
  OperandPositions At;
  // Each flag adds 0 or 1, so an absent operand takes no room. With an offset and a level but no
  // gradients, Offset is 2 and Lod is 3; with gradients, an offset and a clamp, Dy is 3, Offset 4
  // and Clamp 5.
  At.Dx = Grad ? 2 : 1;
  At.Dy = Grad ? 3 : 1;
  At.Offset = (Grad ? 3 : 1) + HasOffset;
  At.Clamp = At.Offset + Clamp;
  At.Extra = At.Clamp + Extra;
  At.Lod = At.Extra + HasLodArg;
  // The texel pointer of a sparse form is the last operand, no call operand.
  const unsigned Limit = N - Sparse;
  // The extra operand is optional: if the arguments end before it, a filler is passed and the call
  // does not fail.
  const bool ExtraPresent = Extra && !Multisample && At.Extra < Limit;
  // A bias is always read from the arguments, whereas an explicit level without an argument
  // becomes level 0.
  const bool LevelRead =
      (LodMode == SampleLodMode::Lod && HasLodArg) || LodMode == SampleLodMode::Bias;
  const bool SampleRead = Multisample && CoordMode != SampleCoordMode::Gather;
  // Pairs each operand that will be read with its position, so that no index into Ops below runs
  // past Limit. Checking Dy covers Dx, which lies just before it.
  const std::pair<bool, unsigned> Reads[] = {{HasOffset, At.Offset},
                                             {LevelRead, At.Lod},
                                             {Grad, At.Dy},
                                             {Clamp, At.Clamp},
                                             {SampleRead, At.Lod + 1}};
  for (auto [Needed, Position] : Reads)
    if (Needed && Position >= Limit)
      return Fail("too few arguments for its form");
  // With two operands the texel pointer taken from the end would be the coordinates themselves.
  if (Sparse && N < 3)
    return Fail("no texel pointer");

  LLVMContext &Ctx = G.context();
  Type *FloatT = Type::getFloatTy(Ctx);
  BuiltinOperandList Q{Ops[0]};
  switch (CoordMode) {
  case SampleCoordMode::Gather:
    Modifiers += "Gather.";
    Q.push_back(Ops[1]);
    break;
  case SampleCoordMode::Projective:
  case SampleCoordMode::ProjectiveFullPrecision: {
    auto *VT = dyn_cast_or_null<FixedVectorType>(Ops[1].getType());
    // The divisor needs a lane beyond the coordinates: for two coordinates a three-lane vector
    // passes and a two-lane one fails.
    if (!VT || VT->getNumElements() < 2 || VT->getNumElements() <= Entry->coordinateCount)
      return Fail("projective coordinates without their divisor");
    const bool Full = CoordMode == SampleCoordMode::ProjectiveFullPrecision;
    // Relaxed precision is switched off only around the divisions.
    if (Full) {
      G.pushFastMath();
      G.setRelaxedPrecision(false);
    }
    Q.push_back(
        divideProjective(G, BuiltinValue(&G, true, Ops[1].getWrapped()), Entry->coordinateCount));
    if (Full)
      G.popFastMath();
    break;
  }
  case SampleCoordMode::Plain:
    Q.push_back(Ops[1]);
    break;
  }

  // This piece is appended even without an offset; the operand is then 0.
  Modifiers += "Offset.";
  Q.push_back(HasOffset ? Ops[At.Offset] : BuiltinOperand(G.getUInt32(0)));
  const BuiltinOperand ZeroF(G.getFloat(0.0f));
  switch (LodMode) {
  case SampleLodMode::Lod:
    Modifiers += "LOD.";
    Q.push_back(HasLodArg ? Ops[At.Lod] : ZeroF);
    break;
  case SampleLodMode::Bias:
    Modifiers += "Bias.";
    Q.push_back(Ops[At.Lod]);
    break;
  case SampleLodMode::HardwareProjective:
    Modifiers += "Proj.";
    Q.push_back(G.getUInt32(0));
    break;
  case SampleLodMode::Grad:
    Q.push_back(ZeroF);
    Modifiers += "Grad.";
    Q.push_back(Ops[At.Dx]);
    Q.push_back(Ops[At.Dy]);
    break;
  case SampleLodMode::Implicit:
    Q.push_back(ZeroF);
    break;
  }
  // Only the gradient form has pushed its two gradients by now; the others need zeros here to keep
  // the later operands in place.
  if (!Grad) {
    BuiltinValue ZeroGradient = G.getFloat(0.0f).castTo(FixedVectorType::get(FloatT, 2), true);
    Q.push_back(ZeroGradient);
    Q.push_back(ZeroGradient);
  }
  if (ExtraPresent) {
    // Gather passes its extra operand without a modifier of its own. Its filler is an integer 0,
    // where the other modes use a float.
    if (CoordMode != SampleCoordMode::Gather)
      Modifiers += "Comp.";
    Q.push_back(Ops[At.Extra]);
  } else {
    Q.push_back(CoordMode == SampleCoordMode::Gather ? BuiltinOperand(G.getUInt32(0)) : ZeroF);
  }
  Q.push_back(SampleRead ? Ops[At.Lod + 1] : BuiltinOperand(G.getUInt32(0)));
  // The filler is negative zero, which differs in its sign bit from the zero used for the level.
  Q.push_back(Clamp ? Ops[At.Clamp] : BuiltinOperand(G.getFloatD(-0.0)));

  // Lookups without an explicit level or gradients take derivatives across
  // the quad: no pass may move them into control flow.
  AttrBuilder Attrs(Ctx);
  Attrs.addAttribute(Attribute::ReadOnly);
  Attrs.addAttribute(Attribute::NoUnwind);
  // Matches only a prefix passed in by the caller: the "LOD." appended above always follows
  // "Offset.".
  const bool TexelFetch = StringRef(Modifiers).startswith("LOD.");
  if (!TexelFetch && LodMode != SampleLodMode::Lod && LodMode != SampleLodMode::Grad)
    Attrs.addAttribute(Attribute::Convergent);
  const AttributeList List = AttributeList::get(Ctx, AttributeList::FunctionIndex, Attrs);

  const bool FourComponents = CoordMode == SampleCoordMode::Gather || LodQuery;
  Type *TexelT = getSamplerImageElementType(SamplerT, FourComponents, G.relaxedPrecision());
  SamplerDescriptor D;
  getSamplerDescriptor(SamplerT, D);
  // Unsigned texels widen by zeros when the result is wider.
  const bool SignedTexel = !(D.integer && !D.signedInteger);
  // The built-in's own name ends the callee's name, so built-ins with equal modifiers still call
  // different functions.
  const std::string Name = "VEM::Sample." + Modifiers + F.getName().str();
  if (!Sparse) {
    BuiltinValue R = G.callBuiltin(Name, Q, TexelT, List);
    return BuiltinValue(&G, SignedTexel, R.getValue());
  }
  // A sparse call returns the texel and the built-in's result together. The texel is stored
  // through the last operand, and the second member is returned.
  Type *Pair = StructType::get(Ctx, {TexelT, F.getReturnType()});
  BuiltinValue R = G.callBuiltin(Name, Q, Pair, List);
  BuiltinValue Texel(&G, SignedTexel, G.builder().CreateExtractValue(R.getValue(), 0));
  G.store(BuiltinValue(&G, true, Ops[N - 1].getWrapped()), Texel);
  return BuiltinValue(&G, true, G.builder().CreateExtractValue(R.getValue(), 1));
}

} // namespace pxc
