// The image handlers where the request and the driver's setting decide:
// texel buffers as 2D images, the default sampler word, the write mode,
// 2D views of 3D images, the view index and the depth attachment of
// subpass reads; and the image instructions the translation refuses.
#include "SpvAssembler.h"
#include "SpvShaderModuleFixture.h"

#include "spirv/model/BilSettings.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <functional>

using namespace llvm;

namespace pxc::test {
namespace {

// A fragment shader with one image instruction of each kind whose
// translation a setting changes. The view index is decorated ViewIndex
// here and made the compiler's own view-index built-in (5592) in the words.
const char *const ImagesModule = R"(
               OpCapability Shader
               OpCapability SampledBuffer
               OpCapability ImageBuffer
               OpCapability InputAttachment
               OpCapability MultiView
               OpCapability StorageImageWriteWithoutFormat
               OpMemoryModel Logical GLSL450
               OpEntryPoint Fragment %main "main" %fragCoord %viewIndex %in_x %out
               OpExecutionMode %main OriginUpperLeft
               OpName %main "main"
               OpName %x "x"
               OpName %fetched "fetched"
               OpName %loaded "loaded"
               OpName %fromColour "fromColour"
               OpName %fromDepth "fromDepth"
               OpDecorate %fragCoord BuiltIn FragCoord
               OpDecorate %viewIndex BuiltIn ViewIndex
               OpDecorate %viewIndex Flat
               OpDecorate %in_x Location 0
               OpDecorate %in_x Flat
               OpDecorate %out Location 0
               OpDecorate %texels DescriptorSet 0
               OpDecorate %texels Binding 0
               OpDecorate %counters DescriptorSet 0
               OpDecorate %counters Binding 1
               OpDecorate %picture DescriptorSet 0
               OpDecorate %picture Binding 2
               OpDecorate %colour DescriptorSet 0
               OpDecorate %colour Binding 3
               OpDecorate %colour InputAttachmentIndex 1
               OpDecorate %depth DescriptorSet 0
               OpDecorate %depth Binding 4
               OpDecorate %depth InputAttachmentIndex 2
               OpDecorate %map DescriptorSet 0
               OpDecorate %map Binding 5
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
      %float = OpTypeFloat 32
       %uint = OpTypeInt 32 0
        %int = OpTypeInt 32 1
    %v4float = OpTypeVector %float 4
     %v4uint = OpTypeVector %uint 4
      %v2int = OpTypeVector %int 2
     %imgBuf = OpTypeImage %float Buffer 0 0 0 1 Unknown
      %sBuf = OpTypeSampledImage %imgBuf
  %imgCount = OpTypeImage %uint Buffer 0 0 0 2 R32ui
   %imgPict = OpTypeImage %float 2D 0 0 0 2 Rgba8
    %imgSub = OpTypeImage %float SubpassData 0 0 0 2 Unknown
     %img2d = OpTypeImage %float 2D 0 0 0 1 Unknown
      %s2d = OpTypeSampledImage %img2d
     %pSBuf = OpTypePointer UniformConstant %sBuf
   %pCount = OpTypePointer UniformConstant %imgCount
    %pPict = OpTypePointer UniformConstant %imgPict
     %pSub = OpTypePointer UniformConstant %imgSub
     %pS2d = OpTypePointer UniformConstant %s2d
  %pTexelU = OpTypePointer Image %uint
 %in_v4float = OpTypePointer Input %v4float
   %in_uint = OpTypePointer Input %uint
    %in_int = OpTypePointer Input %int
 %out_v4float = OpTypePointer Output %v4float
     %texels = OpVariable %pSBuf UniformConstant
   %counters = OpVariable %pCount UniformConstant
    %picture = OpVariable %pPict UniformConstant
     %colour = OpVariable %pSub UniformConstant
      %depth = OpVariable %pSub UniformConstant
        %map = OpVariable %pS2d UniformConstant
  %fragCoord = OpVariable %in_v4float Input
  %viewIndex = OpVariable %in_uint Input
       %in_x = OpVariable %in_int Input
        %out = OpVariable %out_v4float Output
      %uint0 = OpConstant %uint 0
       %int0 = OpConstant %int 0
     %origin = OpConstantComposite %v2int %int0 %int0
       %main = OpFunction %void None %fn
      %entry = OpLabel
          %x = OpLoad %int %in_x
         %sb = OpLoad %sBuf %texels
        %buf = OpImage %imgBuf %sb
    %fetched = OpImageFetch %v4float %buf %x
         %cb = OpLoad %imgCount %counters
     %loaded = OpImageRead %v4uint %cb %x
      %texel = OpImageTexelPointer %pTexelU %counters %x %uint0
         %pc = OpLoad %imgPict %picture
               OpImageWrite %pc %origin %fetched
         %sm = OpLoad %s2d %map
        %im = OpImage %img2d %sm
     %mapped = OpImageFetch %v4float %im %origin
         %co = OpLoad %imgSub %colour
 %fromColour = OpImageRead %v4float %co %origin
         %de = OpLoad %imgSub %depth
  %fromDepth = OpImageRead %v4float %de %origin
               OpStore %out %fetched
               OpReturn
               OpFunctionEnd
)";

// Runs a module given as text through assembler, reader and translator under the fixture's request
// and the driver's setting. translate does the whole road and hands back printed IR, which the
// tests search for substrings. The setting lies outside the fixture, so it is saved on
// construction and put back on destruction. A test may call translate repeatedly: each call
// replaces the module and the translator, while messages pile up in Errors.
class TranslateImagesTest : public SpvShaderModuleTest {
protected:
  ~TranslateImagesTest() override { setBilSettings(SavedSettings); }

  // Assembles Text, gives the built-in ViewIndex (4440) the compiler's
  // view-index number and translates it. Answers whether it translated;
  // IR gets the verified module, printed.
  bool translate(const std::string &Text, std::string &IR) {
    // False has two meanings here: a module that cannot be assembled or read also records a test
    // failure, while one the translator refuses records none and is left for the caller to judge.
    std::string Error;
    // Validation is off because some tests pass modules that break SPIR-V's rules on purpose, such
    // as an OpImageRead of a sampled image; the refusal must come from the translator.
    std::vector<uint32_t> Module = assembleSpirv(Text, /*Validate=*/false, Error);
    if (Module.empty()) {
      ADD_FAILURE() << Error;
      return false;
    }
    // The first word of an instruction holds its word count in the high half and its opcode in the
    // low half. A built-in decoration has four words and opcode 71, so it starts with 0x00040047.
    const uint32_t DecorateBuiltIn = (4u << 16) | 71u, BuiltIn = 11;
    // The walk starts behind the five-word header and advances by each instruction's word count. A
    // count of zero would never advance, so it ends the loop; I + 3 stays inside the module for
    // the reads below.
    for (size_t I = 5; I + 3 < Module.size() && Module[I] >> 16; I += Module[I] >> 16)
      if (Module[I] == DecorateBuiltIn && Module[I + 2] == BuiltIn && Module[I + 3] == 4440)
        Module[I + 3] = 5592;
    // The translator of the previous call was built on the module that adoptModule is about to
    // replace, so it has to go first.
    T.reset();
    Words = Module;
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
    if (!Reader.read()) {
      ADD_FAILURE() << Errors.text();
      return false;
    }
    SpvModule &M = *Context.getModule();
    coverBindings(M);
    std::vector<SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
    // Names are given in serial order, not in the order the set yields. The tests look for value
    // names in the printed IR, so the naming must not depend on how the set is walked.
    std::sort(Objects.begin(), Objects.end(), SpvSerialOrder());
    for (SpvObject *Object : Objects)
      Object->assignDefaultName();
    T = std::make_unique<SpvToLlvmTranslator>(M, Ctx);
    // IR is left as the caller passed it when the translation fails.
    if (!T->translateModule())
      return false;
    raw_string_ostream OS(IR);
    // verifyModule answers true for a broken module and writes its complaints to OS. The
    // expectation does not stop the function, so the module is still printed, after any such
    // complaints.
    EXPECT_FALSE(verifyModule(*T->getLlvmModule(), &OS)) << OS.str();
    T->getLlvmModule()->print(OS, nullptr);
    // The stream may buffer, so it is flushed to make sure that the caller's string is complete.
    OS.flush();
    return true;
  }

  // Read when the fixture is constructed, before a test body can change the setting.
  const uint16_t SavedSettings = getBilSettings();
  // A member of the derived class is destroyed before those of its base, so the translator goes
  // before the fixture's Context and Ctx that it was built on.
  std::unique_ptr<SpvToLlvmTranslator> T;
};

// The same module is translated once per row; only the request and the setting differ. A row
// therefore shows what one switch changes in the calls, measured against the first row, where
// nothing is set.
TEST_F(TranslateImagesTest, SettingsShapeTheCalls) {
  const struct {
    const char *What;
    // Applied on top of the cleared request. With viewIndex set to 1, for instance, the view index
    // is converted to float and inserted as lane 2 of a three-lane coordinate, while the callee's
    // name still says Dv2_f, two floats.
    std::function<void(BILCompileRequest &)> Set;
    // Only the low byte matters to texel buffers: 0x0001 splits the coordinate, 0x0100 does not.
    // With a width of 8192, texel 20000 has column 20000 & 8191 = 3616 and row 20000 >> 13 = 2.
    uint16_t BilSettings;
    // Substrings of the printed IR, each looked for on its own and in no order. The mangled names
    // carry the argument types, so they show the choice made: a fetch with Dv2_i takes two
    // integers, one without it takes the plain coordinate, and image_I3d in place of image_I2d
    // marks a retyped image.
    std::vector<const char *> Expected;
    // Traces of other switches that must not show up. In the first row these are the split
    // coordinate, the 3D image type, the tile-dependent read and the conversion of the view index.
    std::vector<const char *> Absent;
  } Cases[] = {
      {"nothing set: buffers keep their coordinate, sampler word 0, direct writes",
       [](BILCompileRequest &) {},
       0,
       {"@_Z10texelFetchPU4AS328image_sbif.Dv4_f(%samplerImagePairLocal_sb %",
        "i32 %x, float 0.000000e+00)",
        "@_Z9imageLoadPU4AS329image_uIbi.Dv4_j(%samplerImagePairLocal_uIb %",
        "@\"_Z25VEM::GetImageTexelAddressPU4AS329image_uIbijj.PU8CLglobalj\"(%imageLocal_uIb %",
        "%samplerLocal zeroinitializer", "@_Z10imageStorePU4AS329image_I2dDv2_iDv4_fj(", "i32 1)",
        "%fromColour = call reassoc nnan arcp contract <4 x float> "
        "@_Z7texturePU4AS329image_I2dDv2_f.Dv4_f(",
        "%fromDepth = call reassoc nnan arcp contract <4 x float> "
        "@_Z7texturePU4AS329image_I2dDv2_f.Dv4_f(",
        "<2 x i32> <i32 0, i32 1>"},
       {"and i32 %x, 8191", "image_I3d", "textureTileDep", "uitofp"}},
      {"the low byte of the setting: texel buffers are 2D, 8192 texels wide",
       [](BILCompileRequest &) {},
       0x0001,
       {"and i32 %x, 8191", "lshr i32 %x, 13", "@_Z10texelFetchPU4AS328image_sbDv2_if.Dv4_f(",
        "@_Z9imageLoadPU4AS329image_uIbDv2_i.Dv4_j(",
        "@\"_Z25VEM::GetImageTexelAddressPU4AS329image_uIbDv2_ijj.PU8CLglobalj\"("},
       {"i32 %x, float 0.000000e+00)"}},
      {"the high byte alone leaves texel buffers one-dimensional",
       [](BILCompileRequest &) {},
       0x0100,
       {"i32 %x, float 0.000000e+00)"},
       {"and i32 %x, 8191"}},
      {"a default sampler word is the sampler handle of fetches and reads",
       [](BILCompileRequest &R) { R.defaultSamplerWord = 0xFFFFFFFFu; },
       0,
       {"%sampler addrspace(31)* inttoptr (i32 -1 to %sampler addrspace(31)*)"},
       {"%samplerLocal zeroinitializer"}},
      {"the write-mode flag makes every write converting",
       [](BILCompileRequest &R) { R.imageWriteMode = 1; },
       0,
       {"@_Z10imageStorePU4AS329image_I2dDv2_iDv4_fj(", "i32 2)"},
       {}},
      {"2D images as views of 3D images",
       [](BILCompileRequest &R) { R.zSliceMode = 1; },
       0,
       {"bitcast %image_I2d addrspace(32)* %", "to %image_I3d addrspace(32)*",
        "@_Z10imageStorePU4AS329image_I3dDv2_iDv4_fj(%imageLocal_I3d "},
       {}},
      {"the second view mode retypes them too",
       [](BILCompileRequest &R) { R.zSliceVariant = 1; },
       0,
       {"@_Z10imageStorePU4AS329image_I3dDv2_iDv4_fj(%imageLocal_I3d "},
       {}},
      {"multiview: the view index as third coordinate lane, recorded as two",
       [](BILCompileRequest &R) { R.viewIndex = 1; },
       0,
       {"<3 x i32> <i32 0, i32 1, i32 2>", "uitofp i32 %", "to float",
        "insertelement <3 x float> %", "i32 2\n",
        "%fromColour = call reassoc nnan arcp contract <4 x float> "
        "@_Z7texturePU4AS329image_I2dDv2_f.Dv4_f("
        "%samplerImagePairLocal_I2d %"},
       {}},
      {"a read of the depth attachment is a tile-dependent read",
       [](BILCompileRequest &R) { R.tileAttachmentIndex = 2; },
       0,
       {"%fromColour = call reassoc nnan arcp contract <4 x float> "
        "@_Z7texturePU4AS329image_I2dDv2_f.Dv4_f(",
        "%fromDepth = call reassoc nnan arcp contract <4 x float> "
        "@_Z14textureTileDepPU4AS329image_I2dDv2_f.Dv4_f("},
       {}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.What);
    BILCompileRequest &R = Driver.Request;
    // The request is shared by all rows, so the six fields that rows set are cleared first;
    // otherwise a zSliceMode of 1 would carry over into the rows after it. The sampler word
    // 0xFFFFFFFF appears in the IR as i32 -1, because LLVM prints integers signed.
    R.defaultSamplerWord = 0;
    R.imageWriteMode = R.zSliceMode = R.zSliceVariant = R.viewIndex = 0;
    // The module's input attachments have the indices 1 (colour) and 2 (depth), so 0 matches
    // neither and both reads stay ordinary texture calls. The last row sets 2, which must change
    // the depth read and leave the colour read alone.
    R.tileAttachmentIndex = 0;
    C.Set(R);
    // Set for every row, zero included, so a row does not inherit the setting of the one before.
    setBilSettings(C.BilSettings);
    std::string IR;
    // A failed translation ends the whole test here, since IR would hold nothing to search; a
    // missing substring only marks its row and the search goes on.
    ASSERT_TRUE(translate(ImagesModule, IR)) << Errors.text();
    for (const char *Expected : C.Expected)
      EXPECT_NE(IR.find(Expected), std::string::npos) << Expected << "\n" << IR;
    for (const char *Absent : C.Absent)
      EXPECT_EQ(IR.find(Absent), std::string::npos) << Absent;
  }
}

// Replaces the first occurrence of From in Text by To.
std::string edit(std::string Text, const std::string &From, const std::string &To) {
  // A pattern that is not found is reported and the text comes back unchanged, as replacing at
  // npos would throw. The edits run while a table of cases is being built, so such a report comes
  // before any row has started.
  const size_t At = Text.find(From);
  EXPECT_NE(At, std::string::npos) << From;
  return At == std::string::npos ? Text : Text.replace(At, From.size(), To);
}

// Every row is the accepted module with a few lines replaced, so the refusal can be traced to the
// replaced lines. Nested edits run from the inside out, each on the result of the one before.
TEST_F(TranslateImagesTest, UnacceptedImageInstructionsFailWithAMessage) {
  const struct {
    const char *What;
    std::string Module;
    const char *Message;
  } Cases[] = {
      {"a texel pointer into subpass data",
       edit(edit(ImagesModule, "%texel = OpImageTexelPointer %pTexelU %counters %x %uint0",
                 "%texel = OpImageTexelPointer %pTexelF %colour %x %uint0"),
            "%pTexelU = OpTypePointer Image %uint", "%pTexelF = OpTypePointer Image %float"),
       "cannot point to a texel of an image of dimensionality 6"},
      {"sampling subpass data",
       edit(edit(edit(ImagesModule, "%s2d = OpTypeSampledImage %img2d",
                      "%s2d = OpTypeSampledImage %img2d\n%sSub = OpTypeSampledImage %imgSub"),
                 "%de = OpLoad %imgSub %depth",
                 "%de = OpLoad %imgSub %depth\n%sampler = OpLoad %samplerType %samplerVar\n"
                 "%pair = OpSampledImage %sSub %de %sampler\n"
                 "%bad = OpImageSampleExplicitLod %v4float %pair %fetched Lod %float0"),
            "%uint0 = OpConstant %uint 0",
            "%uint0 = OpConstant %uint 0\n%float0 = OpConstant %float 0\n"
            "%samplerType = OpTypeSampler\n%pSampler = OpTypePointer UniformConstant "
            "%samplerType\n%samplerVar = OpVariable %pSampler UniformConstant"),
       "cannot sample an image of dimensionality 6"},
      {"a read of a sampled image",
       edit(ImagesModule, "%loaded = OpImageRead %v4uint %cb %x",
            "%loaded = OpImageRead %v4uint %sb %x"),
       "met an image access without image"},
      {"a fetch at a float level",
       edit(edit(ImagesModule, "%mapped = OpImageFetch %v4float %im %origin",
                 "%mapped = OpImageFetch %v4float %im %origin Lod %float1"),
            "%uint0 = OpConstant %uint 0",
            "%uint0 = OpConstant %uint 0\n%float1 = OpConstant %float 1"),
       "met a fetch whose level is not an integer"},
      {"the image of an image",
       edit(ImagesModule, "%im = OpImage %img2d %sm", "%im = OpImage %img2d %pc"),
       "met a sampled image that is not an {image, sampler} pair"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.What);
    // The error channel belongs to the fixture and keeps the messages of earlier rows. If the
    // first row left one message, Before is 1 in the second, and errors()[1] is the first message
    // of that row.
    const size_t Before = Errors.errors().size();
    std::string IR;
    // The refusal has to come from the translator: if the text did not assemble or the reader
    // turned it down, translate would also answer false but record a failure of its own.
    EXPECT_FALSE(translate(C.Module, IR));
    // Guards the index below, which would be out of range if the row added no message.
    ASSERT_GT(Errors.errors().size(), Before);
    EXPECT_NE(Errors.errors()[Before].find(C.Message), std::string::npos) << Errors.text();
  }
}

// Formats above 41 have no pixel format: the format word is set past the
// last one in the module's words.
TEST_F(TranslateImagesTest, WriteToAnUnknownFormatFails) {
  // The steps of translate are repeated here because the patch goes into the words, which
  // translate makes itself from text, and because a refusal by the reader is acceptable in this
  // test but a failure there.
  std::string Error;
  std::vector<uint32_t> Module = assembleSpirv(ImagesModule, /*Validate=*/false, Error);
  ASSERT_FALSE(Module.empty()) << Error;
  // An OpTypeImage without access qualifier has nine words, and the last, word 8, is the format.
  // Of the module's image types only %imgPict, the one that is written, has format 4; the others
  // are Unknown or R32ui and stay untouched.
  const uint32_t TypeImage = (9u << 16) | 25u, Rgba8 = 4;
  bool Patched = false;
  // The same walk as in translate, with a bound that keeps word 8 inside the module.
  for (size_t I = 5; I + 8 < Module.size() && Module[I] >> 16; I += Module[I] >> 16)
    if (Module[I] == TypeImage && Module[I + 8] == Rgba8) {
      // 42 is the first number past the last known format, 41.
      Module[I + 8] = 42;
      Patched = true;
    }
  // Without this check, a change to the image type in ImagesModule would leave the words unpatched
  // and the test would run on a format that can be written.
  ASSERT_TRUE(Patched);
  Words = Module;
  Context.adoptModule(std::make_unique<SpvModule>());
  SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
  // If the reader already refuses the format, the translator cannot be reached with it, so the
  // test is skipped rather than failed.
  if (!Reader.read())
    GTEST_SKIP() << "the reader refuses format 42 itself: " << Errors.text();
  coverBindings(*Context.getModule());
  SpvToLlvmTranslator Translator(*Context.getModule(), Ctx);
  EXPECT_FALSE(Translator.translateModule());
  // Searching the whole text is enough here, since the fixture is new for each test and this one
  // translates only once.
  EXPECT_NE(Errors.text().find("cannot write an image of format 42"), std::string::npos)
      << Errors.text();
}

} // namespace
} // namespace pxc::test
