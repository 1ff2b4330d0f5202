//===- SamplingCallsTest.cpp - Sampling, image and texel calls ------------===//
//
// The sampling grammar (mode word x comparison x clamp x offset x gather,
// mapped to opcode and sources), the flag words of the feature words, the
// texel-offset packing, the texture and image queries, image stores and
// atomics, texel accesses and pixel unpacking.

#include "GraphicsCallFixture.h"

#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXGraphicsCallTranslator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using test::declare;
using test::GraphicsCall;

namespace {

// Turns short textual IR calls into instructions and checks opcodes, sources, flag words and
// diagnostics against literal expected values. For the sampling tests, sampling() builds a
// declaration and a call joined by a marker, and translated() splits them, adds the struct types
// below and runs the translation through the GraphicsCall fixture. The other tests give
// GraphicsCall their own declaration and body, or call packTexelOffset directly on a parsed
// constant. A module has to parse and translate before its instructions are inspected. The struct
// type names matter, because the expected opcode or dimension changes with the sampler or image
// type passed.
const std::string SamplerTypes = "%sampler_s2dS = type { i32, i32 }\n"
                                 "%sampler_s2dMS = type { i32, i32 }\n"
                                 "%image_I2d = type { i32, i32 }\n"
                                 "%image_I2dA = type { i32, i32 }\n"
                                 "%samplerImagePair_s2d = type { %image_I2dA, %sampler_s2d }\n";

// The type of an argument written "type value".
std::string typeOf(const std::string &Argument) {
  // A vector type contains spaces itself, so it is cut after its closing bracket: "<2 x i32> %o"
  // gives "<2 x i32>". Other types end at the first space, so "%sampler_s2d %s" gives
  // "%sampler_s2d" and "i32 2" gives "i32".
  return Argument[0] == '<' ? Argument.substr(0, Argument.find('>') + 1)
                            : Argument.substr(0, Argument.find(' '));
}

// A sampling call of Name on Sampler (%s, or a shadow or multisampled
// sampler made from undef) with Offset and the reference or component Ref:
// its declaration, "@@", and the call.
std::string sampling(const std::string &Name,
                     const std::string &Offset = "<2 x i32> <i32 1, i32 2>",
                     const std::string &Ref = "float %x",
                     const std::string &Sampler = "%sampler_s2d %s") {
  // The declared types must match the call's arguments one for one, or the IR does not parse. The
  // sampler, offset and reference types are therefore derived from the argument text, while the
  // other six are fixed. Each name gets the same nine arguments, so the words in the name,
  // together with the types and values passed, decide the instruction.
  std::string Types = typeOf(Sampler) + ", <4 x float>, " + typeOf(Offset) +
                      ", float, <4 x float>, <4 x float>, " + typeOf(Ref) + ", i32, float";
  // The function name is quoted because IR does not accept a colon in an unquoted global name. The
  // call comes last in the string, so a caller can append metadata attachments directly to it.
  return declare("<4 x float> @\"" + Name + "\"(" + Types + ")") + "@@" +
         "%r = call <4 x float> @\"" + Name + "\"(" + Sampler + ", <4 x float> %v, " + Offset +
         ", float %x, <4 x float> %v, <4 x float> %v, " + Ref + ", i32 %i, float %x)";
}

// Translates a call made by sampling(); null when the module did not parse.
std::unique_ptr<GraphicsCall> translated(const std::string &Call, const std::string &Prefix = "",
                                         const std::string &Metadata = "") {
  // The first "@@" separates module-level text from function-body text, and the + 2 below skips
  // the marker itself. Call must contain it.
  size_t Cut = Call.find("@@");
  // Prefix goes in front of the call, inside the same body, so it can define values that the call
  // uses, such as a variable offset.
  auto C = std::make_unique<GraphicsCall>(SamplerTypes + Call.substr(0, Cut),
                                          Prefix + Call.substr(Cut + 2), Metadata);
  // The null return lets callers stop with ASSERT_TRUE before they dereference anything.
  if (!C->M || !C->Call)
    return nullptr;
  // A failed translation marks the test as failed but still returns the fixture. A diagnostic is a
  // separate matter: GatherComponents expects an error text from a call that comes through here,
  // so callers look at firstError() themselves.
  EXPECT_TRUE(C->translate());
  return C;
}

// Pins the opcode and source count for combinations of name words, sampler types and offset kinds.
// Both must agree, since variants with the same source count differ by opcode alone.
TEST(SamplingCalls, GrammarMapsToOpcodeAndSources) {
  const std::string Variable = "<2 x i32> %o";
  // Inserting the run-time value %i keeps the offset from being a constant, which is what
  // separates the variable-offset gathers from the constant ones. The trailing newline puts the
  // call on its own line.
  const std::string MakeOffset = "%o = insertelement <2 x i32> undef, i32 %i, i32 0\n  ";
  struct Case {
    const char *Name;
    std::string Call;
    uint32_t Opcode;
    unsigned Sources;
    std::string Prefix = "";
  };
  // Where a clamp counts it adds one source: plain sampling goes from 6 (opcode 93) to 7 (108),
  // and gradients from 8 (99) to 9 (111). Projection takes precedence, so Proj.Bias.Clamp stays at
  // opcode 98 with 6 sources. The sampler type matters too: LOD gives 96 for a 2D sampler but 107
  // with one more source for a multisampled one. For gathers, variable offsets change the opcode,
  // 103 to 105 or 104 to 106, but not the source count.
  const Case Cases[] = {
      {"plain", sampling("VEM::Sample.f"), 93, 6},
      {"plain, clamped", sampling("VEM::Sample.Clamp.f"), 108, 7},
      {"projective", sampling("VEM::Sample.Proj.f"), 98, 6},
      {"projective before bias", sampling("VEM::Sample.Proj.Bias.Clamp.f"), 98, 6},
      {"bias", sampling("VEM::Sample.Bias.f"), 94, 7},
      {"bias, clamped", sampling("VEM::Sample.Bias.Clamp.f"), 109, 8},
      {"level", sampling("VEM::Sample.LOD.f"), 96, 7},
      {"level, multisampled",
       sampling("VEM::Sample.LOD.f", "<2 x i32> zeroinitializer", "float %x",
                "%sampler_s2dMS undef"),
       107, 8},
      {"level load",
       sampling("VEM::Sample.LDLOD.f", "<2 x i32> zeroinitializer", "float %x",
                "%samplerImagePair_s2d undef"),
       102, 6},
      {"gradients", sampling("VEM::Sample.Grad.f"), 99, 8},
      {"gradients, clamped", sampling("VEM::Sample.Grad.Clamp.f"), 111, 9},
      {"compare", sampling("VEM::Sample.Comp.f"), 100, 7},
      {"compare, clamped", sampling("VEM::Sample.Comp.Clamp.f"), 112, 8},
      {"level compare", sampling("VEM::Sample.LOD.Comp.f"), 97, 8},
      {"bias compare", sampling("VEM::Sample.Bias.Comp.f"), 95, 8},
      {"bias compare, clamped", sampling("VEM::Sample.Bias.Comp.Clamp.f"), 110, 9},
      {"gather", sampling("VEM::Sample.Gather.f", "<2 x i32> zeroinitializer", "i32 2"), 103, 7},
      {"gather, constant offsets",
       sampling("VEM::Sample.Gather.Offset.f", "<2 x i32> <i32 1, i32 2>", "i32 1"), 103, 7},
      {"gather, variable offsets", sampling("VEM::Sample.Gather.Offset.f", Variable, "i32 1"), 105,
       7, MakeOffset},
      {"shadow gather",
       sampling("VEM::Sample.Gather.f", "<2 x i32> zeroinitializer", "float %x",
                "%sampler_s2dS undef"),
       104, 8},
      {"shadow gather, variable offsets",
       sampling("VEM::Sample.Gather.Offset.f", Variable, "float %x", "%sampler_s2dS undef"), 106, 8,
       MakeOffset},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    auto C = translated(K.Call, K.Prefix);
    ASSERT_TRUE(C);
    EXPECT_EQ(C->firstError(), "");
    // One call must yield exactly one instruction, also in the rows with a Prefix. Stopping here
    // keeps last() from being read on an empty list.
    ASSERT_EQ(C->opcodes().size(), 1u);
    const PXInst *I = C->last();
    EXPECT_EQ(I->opcode, K.Opcode);
    EXPECT_EQ(I->sourceCount(), K.Sources);
    EXPECT_EQ(I->destination, C->Writer.getOperand(C->Call));
    // The sampler sits in the second source, the texture in the third.
    const PXOperand *S = C->Writer.getOperand(C->Call->getArgOperand(0));
    // Component 1 is requested only when the sampler operand has more than one component. It is
    // compared by register number and swizzle, not by operand identity.
    if (S->componentCount > 1) {
      EXPECT_EQ(I->sources[1]->registerNumber,
                C->Operands.getComponentOperand(S, 1)->registerNumber);
      EXPECT_EQ(I->sources[1]->swizzle, C->Operands.getComponentOperand(S, 1)->swizzle);
    }
  }
}

// Level-of-detail loads and image loads take their shape from the texture
// member (a 2D array image here); other sampling from the sampler's own
// name (2D).
TEST(SamplingCalls, DimensionOperands) {
  // The same sampler and image pair is used for the three names, so a difference in the result
  // comes from the name alone. Number 5 stands for the 2D array shape and 1 for 2D.
  const std::pair<const char *, uint32_t> Cases[] = {
      {"VEM::Sample.LDLOD.f", 5},
      {"VEM::Sample.LOD.ImageLoad", 5},
      {"VEM::Sample.LOD.f", 1},
  };
  for (const auto &[Name, Register] : Cases) {
    SCOPED_TRACE(Name);
    auto C = translated(
        sampling(Name, "<2 x i32> zeroinitializer", "float %x", "%samplerImagePair_s2d undef"));
    ASSERT_TRUE(C);
    EXPECT_EQ(C->firstError(), "");
    const PXInst *I = C->last();
    // The dimension is the next to last source. Opcode 102 has 6 sources, which puts it at index
    // 4, while opcode 96 has 7, which puts it at index 5.
    const PXOperand *D = I->sources[I->opcode == 102 ? 4 : 5];
    EXPECT_EQ(D->registerKind, 24u);
    EXPECT_EQ(D->registerNumber, Register);
  }
}

// Gather components: a float argument is the reference with component 0;
// an integer names the component.
TEST(SamplingCalls, GatherComponents) {
  // Covers the whole valid range, 0 to 3. The addition in the loop relies on the four fixed gather
  // operands being consecutive, starting at FRP_FirstGatherComponent.
  for (unsigned Component = 0; Component < 4; ++Component) {
    auto C = translated(sampling("VEM::Sample.Gather.f", "<2 x i32> zeroinitializer",
                                 "i32 " + std::to_string(Component)));
    ASSERT_TRUE(C);
    EXPECT_EQ(C->last()->sources[5], getFixedRegisterOperand(FRP_FirstGatherComponent + Component));
    // A zero offset still occupies source 3, as the packed value 0. Sources are operand pointers,
    // so the check holds only if asking again for the same number and type returns the same
    // operand.
    EXPECT_EQ(C->last()->sources[3], C->Operands.getRegisterOperand(0, PXDT_UInt32));
  }
  // 4 is the first value out of range. It must produce a diagnostic, not select whatever fixed
  // operand follows the four components.
  auto C = translated(sampling("VEM::Sample.Gather.f", "<2 x i32> zeroinitializer", "i32 4"));
  ASSERT_TRUE(C);
  EXPECT_NE(C->firstError().find("names no component 0 to 3"), std::string::npos);
}

// The flag words and the second byte by feature word and access.
TEST(SamplingCalls, FeatureWordsSetTheirFlags) {
  struct Case {
    const char *Name;
    uint32_t Flags, Flags2;
    uint8_t SecondByte;
  };
  // Each row checks the two flag words and the byte together, so a feature that leaks into the
  // wrong word fails. Volatile gives 0x3, which includes the coherent bit 0x1. A texelFetch sets
  // 0x40000000 after LOD but not after Bias, and the first row is the baseline with nothing set.
  const Case Cases[] = {
      {"VEM::Sample.f", 0, 0, 0},
      {"VEM::Sample.PCF.f", 0x8, 0, 0},
      {"VEM::Sample.TileDep.f", 0x40000, 0, 0},
      {"VEM::Sample.FilterEmu.f", 0x4000000, 0, 0},
      {"VEM::Sample.MaybeRelaxed.f", 0x20000000, 0, 0},
      {"VEM::Sample.sparse.f", 0, 0x1, 0},
      {"VEM::Sample.f.MinMaxFilter.", 0, 0x2, 0},
      {"VEM::Sample.NN.f", 0, 0, 1},
      {"VEM::Sample.fCoherent", 0x1, 0, 0},
      {"VEM::Sample.fVolatile", 0x3, 0, 0},
      {"VEM::Sample.LOD.ImageLoad", 0x40000000, 0, 0},
      {"VEM::Sample.LOD.texelFetch", 0x40000000, 0, 0},
      {"VEM::Sample.Bias.texelFetch", 0, 0, 0},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    auto C = translated(sampling(K.Name));
    ASSERT_TRUE(C);
    EXPECT_EQ(C->last()->flags, K.Flags);
    EXPECT_EQ(C->last()->flags2, K.Flags2);
    EXPECT_EQ(C->last()->firstSourceFlagB, K.SecondByte);
  }
}

// The last source is the call's "SamplerOffset", or all ones without one.
TEST(SamplingCalls, SamplerOffsetIsTheLastSource) {
  // A string that is not a number falls back to all ones, as if nothing were attached. So does
  // 4294967296, which is 2^32 and one too large for 32 bits; truncating it would give 0, a
  // valid-looking offset.
  const std::pair<const char *, uint32_t> Cases[] = {
      {"", 0xFFFFFFFFu},
      {", !SamplerOffset !{!\"3\"}", 3},
      {", !SamplerOffset !{!\"x\"}", 0xFFFFFFFFu},
      {", !SamplerOffset !{!\"4294967296\"}", 0xFFFFFFFFu},
  };
  for (const auto &[Attachment, Expected] : Cases) {
    SCOPED_TRACE(Attachment);
    // The attachment starts with a comma, so plain concatenation extends the call instruction.
    std::string Call = sampling("VEM::Sample.f") + Attachment;
    auto C = translated(Call);
    ASSERT_TRUE(C);
    const PXInst *I = C->last();
    // Indexing from the end keeps the check independent of how many sources the sampling form has.
    EXPECT_EQ(I->sources[I->sourceCount() - 1],
              C->Operands.getRegisterOperand(Expected, PXDT_UInt32));
  }
}

TEST(SamplingCalls, TexelOffsetsArePackedAndClamped) {
  // The pair holds the lowest and the highest permitted offset, in that order. Rows with Bounded
  // false leave the metadata out, and their components are not clamped.
  const char *Bounds = "!glsl.TextureOffsets = !{!7}\n!7 = !{i32 -8, i32 7}\n";
  struct Case {
    const char *Offset;
    bool Bounded;
    uint32_t Packed;
  };
  // Each component takes 6 bits, the first one lowest. For 1, -1, 2 that is 0x01 + (0x3F << 6) +
  // (2 << 12) = 0x2FC1. With bounds, 100 and -100 become 7 and -8, giving 0x07 + (0x38 << 6) =
  // 0xE07. Without bounds their low 6 bits remain, 0x24 and 0x1C, giving 0x724. The i64 value is
  // 2^33, which does not fit in 32 bits, and yields all ones instead of its zero low half.
  const Case Cases[] = {
      {"<3 x i32> <i32 1, i32 -1, i32 2>", true, 0x2FC1},
      {"<2 x i32> <i32 -2, i32 3>", true, 0xFE},
      {"<2 x i32> <i32 100, i32 -100>", true, 0xE07},
      {"<2 x i32> <i32 100, i32 -100>", false, 0x724},
      {"<2 x i32> <i32 0, i32 0>", true, 0},
      {"i32 5", true, 5},
      {"i64 8589934592", false, 0xFFFFFFFFu},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Offset);
    test::WriterFixture F(std::string("@g = global i32 0\n") + (K.Bounded ? Bounds : ""),
                          test::GLSLModule);
    ASSERT_TRUE(F.M);
    SMDiagnostic Error;
    // The constant is parsed in the context of F.M, the same module that packTexelOffset consults
    // for the bounds, so the fixture has to outlive it.
    Constant *C = parseConstantValue(K.Offset, Error, *F.M);
    ASSERT_TRUE(C);
    EXPECT_EQ(packTexelOffset(C, *F.M), K.Packed);
  }
}

TEST(SamplingCalls, QueriesAndImages) {
  struct Case {
    const char *Name;
    std::string Declaration;
    std::string Body;
    std::vector<uint32_t> Opcodes;
  };
  // Opcodes lists the full expected sequence in order. A last argument of 1 on the texel address
  // adds two instructions of opcode 190 after 307, while 0 adds none. Unpacking through unsigned
  // adds one 190 after the 198 that the plain unpack also gives. The level-of-detail query shares
  // opcode 102 with the LDLOD sampling form.
  const Case Cases[] = {
      {"texture size",
       declare("<2 x i32> @\"VEM::SampleDim\"(%sampler_s2d, i32)"),
       "%r = call <2 x i32> @\"VEM::SampleDim\"(%sampler_s2d %s, i32 0)",
       {122}},
      {"level of detail",
       declare("<2 x float> @\"VEM::SampleLOD\"(%sampler_s2d, <4 x float>)"),
       "%r = call <2 x float> @\"VEM::SampleLOD\"(%sampler_s2d %s, <4 x float> %v)",
       {102}},
      {"levels",
       declare("i32 @\"VEM::ImageLevels\"(%sampler_s2d)"),
       "%r = call i32 @\"VEM::ImageLevels\"(%sampler_s2d %s)",
       {124}},
      {"min/max",
       declare("i32 @\"VEM::SamplerMinMaxEn\"(%sampler_s2d)"),
       "%r = call i32 @\"VEM::SamplerMinMaxEn\"(%sampler_s2d %s)",
       {127}},
      {"format",
       declare("i32 @\"VEM::ImageFmt\"(%sampler_s2d)"),
       "%r = call i32 @\"VEM::ImageFmt\"(%sampler_s2d %s)",
       {125}},
      {"samples",
       declare("i32 @\"VEM::ImageSamples\"(%sampler_s2d)"),
       "%r = call i32 @\"VEM::ImageSamples\"(%sampler_s2d %s)",
       {126}},
      {"pack",
       declare("<4 x float> @\"VEM::ProgPack\"(%sampler_s2d, <4 x float>)"),
       "%r = call <4 x float> @\"VEM::ProgPack\"(%sampler_s2d %s, <4 x float> %v)",
       {205}},
      {"image store",
       declare("void @\"VEM::TexWrite_iCoherent\"(%image_I2d, <2 x i32>, <4 x i32>, i32, i32)"),
       "call void @\"VEM::TexWrite_iCoherent\"(%image_I2d undef, <2 x i32> zeroinitializer, <4 "
       "x i32> zeroinitializer, i32 %i, i32 %i)",
       {132}},
      {"image atomic",
       declare("i32 @\"VEM::AtomicAddjCoherentVolatile\"(%image_I2d, <2 x i32>, i32)"),
       "%r = call i32 @\"VEM::AtomicAddjCoherentVolatile\"(%image_I2d undef, <2 x i32> "
       "zeroinitializer, i32 %i)",
       {113}},
      {"image compare-swap",
       declare("i32 @\"VEM::AtomicCompSwapi\"(%image_I2d, <2 x i32>, i32, i32)"),
       "%r = call i32 @\"VEM::AtomicCompSwapi\"(%image_I2d undef, <2 x i32> zeroinitializer, "
       "i32 %i, i32 %i)",
       {121}},
      {"texel address",
       declare("<3 x i32> @\"VEM::GetImageTexelAddress\"(%image_I2d, <2 x i32>, i32, i32)"),
       "%r = call <3 x i32> @\"VEM::GetImageTexelAddress\"(%image_I2d undef, <2 x i32> "
       "zeroinitializer, i32 %i, i32 0)",
       {307}},
      {"flagged texel address",
       declare("<3 x i32> @\"VEM::GetImageTexelAddress\"(%image_I2d, <2 x i32>, i32, i32)"),
       "%r = call <3 x i32> @\"VEM::GetImageTexelAddress\"(%image_I2d undef, <2 x i32> "
       "zeroinitializer, i32 %i, i32 1)",
       {307, 190, 190}},
      {"texel exchange",
       declare("i32 @\"VEM::TexelAtomicExchangej_x\"(<2 x i32>, i32, i32, i32)"),
       "%r = call i32 @\"VEM::TexelAtomicExchangej_x\"(<2 x i32> zeroinitializer, i32 %i, i32 "
       "2, i32 8)",
       {311}},
      {"64-bit texel compare-swap",
       declare("i64 @\"VEM::TexelAtomicCompSwapm_x\"(<2 x i32>, i64, i64, i32, i32)"),
       "%r = call i64 @\"VEM::TexelAtomicCompSwapm_x\"(<2 x i32> zeroinitializer, i64 1, i64 2, "
       "i32 1, i32 16)",
       {326}},
      {"texel store",
       declare("void @\"VEM::TexelStoreVolatile\"(<2 x i32>, i32, i32, i32)"),
       "call void @\"VEM::TexelStoreVolatile\"(<2 x i32> zeroinitializer, i32 %i, i32 1, i32 4)",
       {308}},
      {"pixel unpack",
       declare("<4 x float> @\"VEM::PixelUnpack\"(i32, i32, i32, i32)"),
       "%r = call <4 x float> @\"VEM::PixelUnpack\"(i32 16, i32 0, i32 9, i32 0)",
       {198}},
      {"integer pixel unpack",
       declare("<4 x i32> @\"VEM::PixelUnpackInt\"(i32, i32, i32, i32)"),
       "%r = call <4 x i32> @\"VEM::PixelUnpackInt\"(i32 2, i32 5, i32 5, i32 0)",
       {204}},
      {"pixel unpack through unsigned",
       declare("<4 x float> @\"VEM::PixelUnpackA2UI\"(i32, i32, i32, i32, i32)"),
       "%r = call <4 x float> @\"VEM::PixelUnpackA2UI\"(i32 18, i32 0, i32 9, i32 0, i32 1)",
       {198, 190}},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    GraphicsCall C(SamplerTypes + K.Declaration, K.Body);
    ASSERT_TRUE(C.M && C.Call);
    EXPECT_TRUE(C.translate());
    EXPECT_EQ(C.firstError(), "");
    // Comparing whole vectors also catches surplus instructions and a wrong order, which a check
    // of the last opcode would miss.
    EXPECT_EQ(C.opcodes(), K.Opcodes);
  }
}

// Access words, data signedness, and the order and scope of texel
// atomics.
TEST(SamplingCalls, AtomicsReadTheirNames) {
  {
    SCOPED_TRACE("image atomic with its access words stripped");
    GraphicsCall C(SamplerTypes +
                       declare("i32 @\"VEM::AtomicAddjCoherentVolatile\"(%image_I2d, <2 x "
                               "i32>, i32)"),
                   "%r = call i32 @\"VEM::AtomicAddjCoherentVolatile\"(%image_I2d undef, <2 x "
                   "i32> zeroinitializer, i32 %i)");
    ASSERT_TRUE(C.M && C.Call);
    C.translate();
    // Both access words must be recognised at the end of the name for the operation "Add" and its
    // type letter to be found. Together they give 0x3, the same value that Volatile alone gives on
    // a sampling call.
    EXPECT_EQ(C.last()->flags, 0x3u);
    // The IR type i32 carries no sign, so the unsigned data type has to come from the letter j in
    // the name.
    EXPECT_EQ(C.last()->sources[4]->dataType, uint32_t(PXDT_UInt32));
  }
  {
    SCOPED_TRACE("64-bit texel compare-swap reads the comparator from argument 1");
    GraphicsCall C(declare("i64 @\"VEM::TexelAtomicCompSwapm_x\"(<2 x i32>, i64, i64, i32, i32)"),
                   "%r = call i64 @\"VEM::TexelAtomicCompSwapm_x\"(<2 x i32> zeroinitializer, "
                   "i64 1, i64 2, i32 1, i32 16)");
    ASSERT_TRUE(C.M && C.Call);
    C.translate();
    ASSERT_EQ(C.opcodes(), (std::vector<uint32_t>{326}));
    // The comparator is the first i64, argument 1 with the value 1, and it must land in source 2.
    // Swapping it with the new value would leave the opcode unchanged, so the opcode check above
    // cannot detect that.
    EXPECT_EQ(C.last()->sources[2], C.Writer.getOperand(C.Call->getArgOperand(1)));
    EXPECT_EQ(C.last()->sources[3]->componentCount, 2u);
  }
  {
    SCOPED_TRACE("texel exchange in a work-group, acquire-release");
    GraphicsCall C(declare("i32 @\"VEM::TexelAtomicExchangej_x\"(<2 x i32>, i32, i32, i32)"),
                   "%r = call i32 @\"VEM::TexelAtomicExchangej_x\"(<2 x i32> zeroinitializer, "
                   "i32 %i, i32 2, i32 8)");
    ASSERT_TRUE(C.M && C.Call);
    // The call passes 2 for the scope and 8 for the ordering. The two fields occupy separate bits,
    // so the expected word is 0x80 | 0x800 = 0x880.
    C.translate();
    // Order 3 sets 0x80, scope 2 sets 0x800.
    EXPECT_EQ(C.last()->memorySemantics, 0x880u);
    EXPECT_EQ(C.last()->sources[2]->dataType, uint32_t(PXDT_UInt32));
  }
  {
    SCOPED_TRACE("flagged texel address");
    GraphicsCall C(SamplerTypes +
                       declare("<3 x i32> @\"VEM::GetImageTexelAddress\"(%image_I2d, <2 x "
                               "i32>, i32, i32)"),
                   "%r = call <3 x i32> @\"VEM::GetImageTexelAddress\"(%image_I2d undef, <2 x "
                   "i32> zeroinitializer, i32 %i, i32 1)");
    ASSERT_TRUE(C.M && C.Call);
    C.translate();
    // In the flagged form the address instruction also writes a predicate, through its second
    // destination, in addition to the address result.
    EXPECT_EQ(C.inst(0)->secondDestination, getFixedRegisterOperand(FRP_TexelPredicate));
    // The two instructions after the address share opcode 190 and differ in this word: the last
    // one carries 0x40000000 and the middle one 0. The indices rely on the sequence 307, 190, 190
    // checked in QueriesAndImages.
    EXPECT_EQ(C.inst(2)->auxiliaryWord, 0x40000000u);
    EXPECT_EQ(C.inst(1)->auxiliaryWord, 0u);
  }
  {
    SCOPED_TRACE("an image atomic of no operation");
    GraphicsCall C(SamplerTypes + declare("i32 @\"VEM::AtomicNandi\"(%image_I2d, <2 x i32>, i32)"),
                   "%r = call i32 @\"VEM::AtomicNandi\"(%image_I2d undef, <2 x i32> "
                   "zeroinitializer, i32 %i)");
    ASSERT_TRUE(C.M && C.Call);
    C.translate();
    // "Nand" is well formed as a name but matches no image atomic, so it must be diagnosed and not
    // mapped to some other operation. Only part of the message is matched, and the full text is
    // printed on failure.
    EXPECT_NE(C.firstError().find("names no operation"), std::string::npos) << C.firstError();
  }
}

} // namespace
