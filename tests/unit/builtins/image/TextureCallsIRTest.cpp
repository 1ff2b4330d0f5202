// Every texture lookup, texel fetch, gather, level-of-detail query and image
// load form, lowered in a fragment and in a vertex shader: each gets a
// private body, and every sampling function those bodies declare has the
// shape the writer relies on (the texture passes recognise it, nine
// operands, readonly and nounwind, convergent exactly when it takes an
// implicit level, modifiers in their fixed order, an integer component in a
// colour gather's slot 6, the clamp slot -0.0 unless the form clamps).
#include "builtins/ToolkitFixture.h"
#include "builtins/general/LoweringFixture.h"

#include "passes/feature/SampleCalls.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Constants.h"

#include <cstring>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

// Every named type used in forms() must be declared here, or the module text does not parse. The
// spelling matters beyond that, since codeOf copies the type name into the mangled name.
const char *const SamplerTypes = R"(
%sampler_s2d = type opaque
%sampler_sc = type opaque
%sampler_s2dS = type opaque
%sampler_scAS = type opaque
%sampler_s2dMS = type opaque
%sampler_is2d = type opaque
%image_I2d = type opaque
)";

// The parameter code of one IR type of the table.
std::string codeOf(StringRef T) {
  // The star and the percent sign are stripped before the length is taken: %sampler_s2d* leaves
  // the 11 characters of sampler_s2d and becomes P11sampler_s2d. T is a by-value view, so
  // consuming it leaves the caller's string alone.
  if (T.consume_back("*")) {
    if (T.consume_front("%"))
      return "P" + std::to_string(T.size()) + T.str();
    // A pointer to an unnamed type encodes its pointee, so <4 x float>* becomes PDv4_f.
    return "P" + codeOf(T);
  }
  if (T == "float")
    return "f";
  if (T == "i32")
    return "i";
  // Only arrays of four are known. The prefix is gone by now and drop_back removes the closing
  // bracket, so [4 x <2 x i32>] becomes A4_Dv2_i.
  if (T.consume_front("[4 x "))
    return "A4_" + codeOf(T.drop_back());
  if (T.consume_front("<")) {
    // For <2 x float> the text left is "2 x float", which splits into the lane count and the
    // element and gives Dv2_f.
    const auto [Lanes, Element] = T.drop_back().split(" x ");
    return "Dv" + Lanes.str() + "_" + codeOf(Element);
  }
  // ADD_FAILURE marks the test as failed but goes on, since a function that returns a value cannot
  // use the fatal assertions.
  ADD_FAILURE() << "no code for " << T.str();
  return "";
}

// One call of the table: identifier, result and parameter types.
struct Form {
  const char *Identifier;
  const char *Ret;
  std::vector<std::string> Params;
};

// Shared spellings for the table below. The sparse forms return an i32 and take the Texel pointer
// as their last parameter.
const std::string S2d = "%sampler_s2d*", V2 = "<2 x float>", V3 = "<3 x float>", V4 = "<4 x float>",
                  I2 = "<2 x i32>", Texel = "<4 x float>*";

// Overloads repeat an identifier and differ in their parameters. The rows must stay distinct,
// because the test expects as many sampling functions as there are rows.
const std::vector<Form> &forms() {
  static const std::vector<Form> Table = {
      {"texture", "<4 x float>", {S2d, V2}},
      {"texture", "<4 x float>", {S2d, V2, "float"}},
      {"textureLod", "<4 x float>", {S2d, V2, "float"}},
      {"textureOffset", "<4 x float>", {S2d, V2, I2}},
      {"textureOffset", "<4 x float>", {S2d, V2, I2, "float"}},
      {"textureLodOffset", "<4 x float>", {S2d, V2, I2, "float"}},
      {"textureGrad", "<4 x float>", {S2d, V2, V2, V2}},
      {"textureGradOffset", "<4 x float>", {S2d, V2, V2, V2, I2}},
      {"textureProj", "<4 x float>", {S2d, V3}},
      {"textureProj", "<4 x float>", {S2d, V3, "float"}},
      {"textureProjLod", "<4 x float>", {S2d, V3, "float"}},
      {"textureProjLodOffset", "<4 x float>", {S2d, V3, I2, "float"}},
      {"textureProjGrad", "<4 x float>", {S2d, V3, V2, V2}},
      {"textureProjGradOffset", "<4 x float>", {S2d, V3, V2, V2, I2}},
      {"textureProjOffset", "<4 x float>", {S2d, V3, I2}},
      {"textureGather", "<4 x float>", {S2d, V2}},
      {"textureGather", "<4 x float>", {S2d, V2, "i32"}},
      {"textureGatherOffset", "<4 x float>", {S2d, V2, I2, "i32"}},
      {"textureGatherOffsets", "<4 x float>", {S2d, V2, "[4 x <2 x i32>]"}},
      {"textureGatherLod", "<4 x float>", {S2d, V2, "i32", "float"}},
      {"textureGatherLod", "<4 x float>", {S2d, V2, "float"}},
      {"texelFetch", "<4 x float>", {S2d, I2, "i32"}},
      {"texelFetchOffset", "<4 x float>", {S2d, I2, I2, "i32"}},
      {"texelFetch", "<4 x float>", {"%sampler_s2dMS*", I2, "i32", "i32"}},
      {"textureCube", "<4 x float>", {"%sampler_sc*", V3}},
      {"textureCubeLod", "<4 x float>", {"%sampler_sc*", V3, "float"}},
      {"textureCubeGrad", "<4 x float>", {"%sampler_sc*", V3, V3, V3}},
      {"textureRect", "<4 x float>", {S2d, V2}},
      {"textureTileDep", "<4 x float>", {S2d, V2}},
      {"textureMaybeRelaxed", "<4 x float>", {S2d, V2}},
      {"textureQueryLod", "<2 x float>", {S2d, V2}},
      {"textureQueryLOD", "<2 x float>", {S2d, V2}},
      {"texture", "float", {"%sampler_s2dS*", V3}},
      {"textureProj", "float", {"%sampler_s2dS*", V4}},
      {"textureGather", "<4 x float>", {"%sampler_s2dS*", V2, "float"}},
      {"texture", "float", {"%sampler_scAS*", V4, "float"}},
      {"l:texture", "<4 x i32>", {"%sampler_is2d*", V2}},
      {"sparseTexture", "i32", {S2d, V2, Texel}},
      {"sparseTextureClamp", "i32", {S2d, V2, "float", Texel}},
      {"sparseTextureLod", "i32", {S2d, V2, "float", Texel}},
      {"sparseTextureOffset", "i32", {S2d, V2, I2, Texel}},
      {"sparseTextureLodOffset", "i32", {S2d, V2, I2, "float", Texel}},
      {"sparseTextureGrad", "i32", {S2d, V2, V2, V2, Texel}},
      {"sparseTextureGradClamp", "i32", {S2d, V2, V2, V2, "float", Texel}},
      {"sparseTextureGradOffset", "i32", {S2d, V2, V2, V2, I2, Texel}},
      {"sparseTextureGradOffsetClamp", "i32", {S2d, V2, V2, V2, I2, "float", Texel}},
      {"sparseTextureGather", "i32", {S2d, V2, Texel}},
      {"sparseTextureGatherOffset", "i32", {S2d, V2, I2, "i32", Texel}},
      {"sparseTextureGatherOffsets", "i32", {S2d, V2, "[4 x <2 x i32>]", Texel}},
      {"sparseTexelFetch", "i32", {S2d, I2, "i32", Texel}},
      {"sparseTexelFetchOffset", "i32", {S2d, I2, I2, "i32", Texel}},
      {"imageLoad", "<4 x float>", {"%image_I2d*", I2}},
      {"sparseImageLoad", "i32", {"%image_I2d*", I2, Texel}},
  };
  return Table;
}

std::string mangledName(const Form &F) {
  // Repeated types are written out each time, with no S_ shorthand: textureGrad gives
  // P11sampler_s2dDv2_fDv2_fDv2_f.
  std::string Codes;
  for (const std::string &P : F.Params)
    Codes += codeOf(P);
  return mangled(F.Identifier, Codes);
}

// Builds the IR text for one stage: its metadata, the opaque types, and then the code that calls
// every form. Only the stage name differs between the two modules, so both are held to the same
// checks.
std::string moduleOf(const char *Stage) {
  std::vector<Callee> Callees;
  for (const Form &F : forms())
    Callees.push_back({mangledName(F), F.Ret, F.Params});
  return std::string("target triple = \"zyt64\"\n!glsl.shader_type = !{!0}\n!0 = !{!\"") + Stage +
         "\"}\n" + SamplerTypes + moduleCallingAll("", Callees);
}

// The modifiers between "VEM::Sample." and the defined function's name may
// only appear in this order; a texel fetch or a level query leads with its
// own "LOD." or "LDLOD.".
bool inOrder(StringRef Modifiers) {
  // Words in one inner list exclude each other, because a match moves on to the next list.
  // Gather.Offset.Comp passes, whereas Offset.Gather fails: after Offset only the last two lists
  // remain.
  static const std::vector<std::vector<StringRef>> Order = {
      {"TileDep"}, {"MaybeRelaxed"}, {"PCF"},
      {"Gather"},  {"Offset"},       {"LOD", "Bias", "Proj", "Grad"},
      {"Comp"}};
  SmallVector<StringRef, 8> Words;
  // Every modifier ends in a dot, so the split would leave an empty last word; the false argument
  // drops it.
  Modifiers.split(Words, '.', -1, false);
  ArrayRef<StringRef> Rest = Words;
  // Only one leading word is removed, so an LOD further on is still checked against its place in
  // the list.
  if (!Rest.empty() && (Rest.front() == "LOD" || Rest.front() == "LDLOD"))
    Rest = Rest.drop_front();
  size_t Next = 0;
  for (StringRef Word : Rest) {
    // Lists are skipped until one holds the word and are never visited again, which makes an
    // omitted modifier fine and a late one an error.
    while (Next < Order.size() && !is_contained(Order[Next], Word))
      ++Next;
    if (Next == Order.size())
      return false;
    // Stepping past the matched list also rejects a repeated word.
    ++Next;
  }
  return true;
}

TEST(TextureCallsIR, EveryFormCallsAWellShapedSamplingFunction) {
  for (const char *Stage : {"Fragment", "Vertex"}) {
    SCOPED_TRACE(Stage);
    Lowering L(moduleOf(Stage));
    L.lower();
    for (const Form &F : forms()) {
      Function *Body = L.fn(mangledName(F));
      // Fatal, since the checks that follow dereference the body.
      ASSERT_TRUE(Body) << mangledName(F);
      EXPECT_FALSE(Body->isDeclaration()) << Body->getName().str();
      EXPECT_TRUE(Body->hasPrivateLinkage()) << Body->getName().str();
    }

    unsigned SamplingFunctions = 0;
    // The sampling functions are found by walking the lowered module, since their names are made
    // up during lowering and are not in the table.
    for (Function &Callee : *L.M) {
      StringRef Identifier = getBuiltinIdentifier(Callee.getName());
      if (!Identifier.startswith("VEM::Sample."))
        continue;
      SCOPED_TRACE(Callee.getName().str());
      ++SamplingFunctions;
      EXPECT_TRUE(isSampleFunction(Callee));
      EXPECT_TRUE(Callee.isDeclaration());
      // The operand checks below read slots 6 and 8, so they depend on this count.
      EXPECT_EQ(Callee.arg_size(), 9u);
      EXPECT_TRUE(Callee.onlyReadsMemory());
      EXPECT_TRUE(Callee.doesNotThrow());

      // Image loads are exempt from the naming, modifier and clamp checks, and they read without
      // an implicit level.
      const bool ImageLoad = Identifier.startswith("VEM::Sample.LOD.ImageLoad");
      // Assumed until a whole LOD or Grad word shows up among the modifiers. A bias alone does not
      // clear it, and neither does LDLOD, so level queries are expected to be convergent.
      bool ImplicitLevel = !ImageLoad;
      bool Clamps = false;
      for (User *U : Callee.users()) {
        // The cast also demands that a sampling function is used by nothing but calls.
        auto *Call = cast<CallInst>(U);
        Function *Caller = Call->getFunction();
        // The caller is the private body of a form, so its identifier tells whether that form has
        // a clamp parameter.
        Clamps = getBuiltinIdentifier(Caller->getName()).contains("Clamp");
        if (!ImageLoad) {
          // The sampling function's name ends in the full mangled name of the body that calls it.
          // This has to be fatal, because the next step cuts that many characters off the end.
          ASSERT_TRUE(Identifier.endswith(Caller->getName()));
          StringRef Modifiers =
              Identifier.drop_front(strlen("VEM::Sample.")).drop_back(Caller->getName().size());
          EXPECT_TRUE(inOrder(Modifiers)) << Modifiers.str();
          // Required even of forms without an offset parameter, such as plain texture.
          EXPECT_TRUE(Modifiers.contains("Offset."));
          // The identifier's own modifiers are forwarded.
          const StringRef CallerIdentifier = getBuiltinIdentifier(Caller->getName());
          // Comparing the two answers works in both directions: textureTileDep must pass its
          // modifier on, and a form without it must not gain one.
          for (StringRef Forwarded : {"TileDep", "MaybeRelaxed"})
            EXPECT_EQ(Modifiers.contains((Forwarded + ".").str()),
                      CallerIdentifier.contains(Forwarded));
          // A colour gather's slot 6 holds its integer component.
          if (Modifiers.contains("Gather.") && !Modifiers.contains("PCF.")) {
            // This covers forms without a component parameter too, such as textureGather with only
            // a sampler and a coordinate.
            EXPECT_TRUE(Call->getArgOperand(6)->getType()->isIntegerTy(32));
          }
          SmallVector<StringRef, 8> Words;
          Modifiers.split(Words, '.', -1, false);
          for (StringRef Word : Words)
            if (Word == "LOD" || Word == "Grad")
              ImplicitLevel = false;
        }
        // Null when the slot holds anything but a floating-point constant, which is what a
        // clamping form is expected to pass.
        auto *Clamp = dyn_cast<ConstantFP>(Call->getArgOperand(8));
        if (!Clamps && !ImageLoad) {
          ASSERT_TRUE(Clamp);
          // isZero accepts both zeros, so the sign is checked separately to pin the value to -0.0.
          EXPECT_TRUE(Clamp->isZero() && Clamp->isNegative());
        }
        if (Clamps) {
          // The clamp must be the value handed to the body; a constant here would mean that the
          // form's argument was dropped.
          EXPECT_FALSE(isa<Constant>(Call->getArgOperand(8)));
        }
      }
      // Lookups that take their level from the quad's derivatives must stay
      // where they are.
      EXPECT_EQ(Callee.isConvergent(), ImplicitLevel);
    }
    // One sampling function per form (the four gathers of
    // textureGatherOffsets share theirs).
    EXPECT_EQ(SamplingFunctions, forms().size());
  }
}

} // namespace
