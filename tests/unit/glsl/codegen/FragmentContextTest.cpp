// The fragment stage's context set-up through the whole road: the window
// position's flip and offsets, per-sample iteration, blending, packing of
// the outputs, depth output and output defaults.
#include "GLSLRoadFixture.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

#include <string>
#include <vector>

using namespace pxc;

namespace {

class FragmentContextTest : public GLSLRoadFixture {
protected:
  void TearDown() override {
    GLSLCompilerState *S = Data.state;
    S->fragCoordAdjust = 0;
    S->sampleShadingEnable = 0;
    S->sampleShadingValue = 0;
    S->blendState = nullptr;
    GLSLRoadFixture::TearDown();
  }
  // The module as the set-up left it, seen through Inspect; Facts are
  // ORed into the module's facts after the first pipeline.
  RoadOutcome compileFragment(const std::string &Source, bool Es, uint32_t Facts,
                              std::function<void(llvm::Module &)> Inspect) {
    return compile(Source, 1, Es,
                   [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &Flags) {
                     if (Point == GLSLObservePoint::AfterFirstPipeline)
                       Flags.factFlags |= Facts;
                     if (Point == GLSLObservePoint::AfterContextSetup)
                       Inspect(M);
                   });
  }
};

struct MainCounts {
  unsigned fsubs = 0;
  unsigned halfSubtractions = 0; // fsub x, 0.5
  unsigned fabs = 0;
  unsigned anchors = 0;
  unsigned depthOutputs = 0;
  unsigned packedPairs = 0;   // "vec2" form
  unsigned packedSingles = 0; // "flt" form
};

MainCounts countInMain(llvm::Module &M) {
  MainCounts C;
  for (llvm::Instruction &I : llvm::instructions(*M.getFunction("glsl_main"))) {
    if (I.getOpcode() == llvm::Instruction::FSub) {
      ++C.fsubs;
      if (auto *K = llvm::dyn_cast<llvm::ConstantFP>(I.getOperand(1)))
        C.halfSubtractions += K->isExactlyValue(0.5);
    }
    auto *Call = llvm::dyn_cast<llvm::CallInst>(&I);
    llvm::Function *F = Call ? Call->getCalledFunction() : nullptr;
    if (!F)
      continue;
    llvm::StringRef Name = F->getName();
    C.fabs += Name.startswith("llvm.fabs");
    C.anchors += Name.startswith("VEM::Anchor");
    C.depthOutputs += Name.startswith("VEM::GenerateZOutput");
    C.packedPairs += Name.startswith("packHalf2x16vec2");
    C.packedSingles += Name.startswith("packHalf2x16flt");
  }
  return C;
}

// The window position: desktop flips y around the adjustment (and the
// height for an upper-left origin) and moves integer centres; ES only
// subtracts the offsets the request names. The anchors go either way.
TEST_F(FragmentContextTest, WindowPositionIsFlippedOrOffset) {
  struct Case {
    const char *name;
    bool es;
    const char *redeclaration;
    uint32_t adjust;
    unsigned fsubs;
    unsigned halves;
    unsigned fabs;
  } Cases[] = {
      {"desktop", false, "", 0, 1, 0, 1},
      {"desktop upper left", false, "layout(origin_upper_left) in vec4 gl_FragCoord;\n", 0, 2, 0,
       1},
      {"desktop upper left, integer centre", false,
       "layout(origin_upper_left, pixel_center_integer) in vec4 gl_FragCoord;\n", 0, 4, 2, 1},
      {"es, both offsets", true, "", 0, 2, 0, 0},
      {"es, y only", true, "", 0x10, 1, 0, 0},
      {"es, x only", true, "", 0x4, 1, 0, 0},
      {"es, neither", true, "", 0x1, 0, 0, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    Data.state->fragCoordAdjust = C.adjust;
    std::string Source = C.es ? "#version 310 es\nprecision highp float;\n" : "#version 430\n";
    Source += C.redeclaration;
    Source += "layout(location = 0) out vec4 colour;\nvoid main() { colour = gl_FragCoord; }\n";
    MainCounts Counts;
    RoadOutcome Out =
        compileFragment(Source, C.es, 0, [&](llvm::Module &M) { Counts = countInMain(M); });
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    EXPECT_EQ(Counts.fsubs, C.fsubs);
    EXPECT_EQ(Counts.halfSubtractions, C.halves);
    EXPECT_EQ(Counts.fabs, C.fabs);
    EXPECT_EQ(Counts.anchors, 0u);
  }
}

// A shader without gl_FragCoord still loses nothing but the anchors.
TEST_F(FragmentContextTest, ShaderWithoutWindowPositionIsUnchanged) {
  MainCounts Counts;
  RoadOutcome Out = compileFragment(
      "#version 430\nlayout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(1.0); }\n",
      false, 0, [&](llvm::Module &M) { Counts = countInMain(M); });
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_EQ(Counts.fsubs, 0u);
  EXPECT_EQ(Counts.anchors, 0u);
}

TEST_F(FragmentContextTest, SampleShadingMarksMain) {
  for (uint32_t Value : {0u, 4u}) {
    Data.state->sampleShadingEnable = 1;
    Data.state->sampleShadingValue = Value;
    bool Marked = false;
    RoadOutcome Out = compileFragment(
        "#version 430\nlayout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(1.0); "
        "}\n",
        false, 0, [&](llvm::Module &M) {
          llvm::MDNode *Node =
              M.getFunction("glsl_main")->getMetadata("Fragment.Iteration.SampleRate");
          Marked =
              Node && llvm::cast<llvm::MDString>(Node->getOperand(0))->getString() == "enabled";
        });
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_EQ(Marked, Value != 0) << Value;
  }
}

const char *const ThreeOutputs = R"(#version 430
layout(location = 0) out vec4 colour;
layout(location = 1) out vec3 extra;
layout(location = 2) out float alpha;
layout(std430) buffer B { uint data[]; };
%s
void main() {
  colour = gl_FragCoord;
  extra = vec3(0.5);
  alpha = 0.25;
  data[0] = 1u;
}
)";

std::string threeOutputs(const char *Extra) {
  std::string Text = ThreeOutputs;
  Text.replace(Text.find("%s"), 2, Extra);
  return Text;
}

std::string reservedTemporaries(llvm::Module &M) {
  llvm::NamedMDNode *Node = M.getNamedMetadata("Temporaries.reserved");
  if (!Node || Node->getNumOperands() == 0)
    return "";
  auto *Text = llvm::dyn_cast<llvm::MDString>(Node->getOperand(0)->getOperand(0));
  return Text ? Text->getString().str() : "";
}

// Packed outputs: vec4 as two pairs, vec3 as a pair and a single, float as
// a single, each into a [2 x i32] output; the output sizes (4 + 4 + 4
// words) become the reserved temporaries. A shader writing a buffer
// produces its depth itself, unless early fragment tests come first.
TEST_F(FragmentContextTest, PackedOutputsAndDepthOutput) {
  Data.optionFlags |= 0x8;
  for (bool Early : {false, true}) {
    SCOPED_TRACE(Early ? "early fragment tests" : "late tests");
    MainCounts Counts;
    unsigned PackedOutputs = 0;
    std::string Reserved;
    bool Marked = false;
    RoadOutcome Out =
        compileFragment(threeOutputs(Early ? "layout(early_fragment_tests) in;" : ""), false, 0x1,
                        [&](llvm::Module &M) {
                          Counts = countInMain(M);
                          for (llvm::GlobalVariable &G : M.globals())
                            if (G.getAddressSpace() == 15) {
                              auto *T = llvm::dyn_cast<llvm::ArrayType>(G.getValueType());
                              PackedOutputs += T && T->getNumElements() == 2 &&
                                               T->getElementType()->isIntegerTy(32) &&
                                               G.getName().startswith("_I9v");
                            }
                          Reserved = reservedTemporaries(M);
                          Marked =
                              M.getFunction("glsl_main")->getMetadata("GLSL.PackOutput") != nullptr;
                        });
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    EXPECT_TRUE(Marked);
    EXPECT_EQ(Data.state->packOutput, 1u);
    EXPECT_EQ(PackedOutputs, 3u);
    EXPECT_EQ(Counts.packedPairs, 3u);
    EXPECT_EQ(Counts.packedSingles, 2u);
    EXPECT_EQ(Reserved, "12");
    EXPECT_EQ(Counts.depthOutputs, Early ? 0u : 1u);
  }
  Data.optionFlags &= ~0x8u;
}

// A packed output is written from its shadow at every return, so the
// shadow takes the output's default: zeros at the start of main for an
// output written on a branch (the other path packs zeros, not an unwritten
// value), none for one written once in the block of the only return.
TEST_F(FragmentContextTest, PackedOutputsTakeTheirDefaultsInTheShadow) {
  Data.optionFlags |= 0x8;
  const char *Source = "#version 430\n"
                       "uniform float u;\n"
                       "layout(location = 0) out vec4 branch;\n"
                       "layout(location = 1) out vec3 always;\n"
                       "void main() {\n"
                       "  if (u > 0.5)\n"
                       "    branch = vec4(u);\n"
                       "  always = vec3(u);\n"
                       "}\n";
  // gl_FragColor, written on a branch too, takes its zero default there.
  const char *Colour = "#version 100\nprecision mediump float;\nuniform float u;\n"
                       "void main() {\n  if (u > 0.5)\n    gl_FragColor = vec4(u);\n}\n";
  for (bool Es : {false, true}) {
    SCOPED_TRACE(Es ? Colour : Source);
    unsigned ZeroedShadows = 0, Shadows = 0;
    std::string Zeroed;
    RoadOutcome Out = compileFragment(Es ? Colour : Source, Es, 0x1, [&](llvm::Module &M) {
      llvm::BasicBlock &Entry = M.getFunction("glsl_main")->getEntryBlock();
      for (llvm::Instruction &I : Entry) {
        auto *Slot = llvm::dyn_cast<llvm::AllocaInst>(&I);
        if (!Slot || !Slot->getAllocatedType()->isVectorTy())
          continue;
        ++Shadows;
        for (llvm::User *U : Slot->users())
          if (auto *Store = llvm::dyn_cast<llvm::StoreInst>(U))
            if (Store->getParent() == &Entry &&
                llvm::isa<llvm::Constant>(Store->getValueOperand()) &&
                llvm::cast<llvm::Constant>(Store->getValueOperand())->isNullValue()) {
              ++ZeroedShadows;
              llvm::raw_string_ostream OS(Zeroed);
              Slot->getAllocatedType()->print(OS);
            }
      }
    });
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    EXPECT_EQ(Data.state->packOutput, 1u);
    EXPECT_EQ(Shadows, Es ? 1u : 2u);
    EXPECT_EQ(ZeroedShadows, 1u);
    EXPECT_EQ(Zeroed, "<4 x float>");
  }
  Data.optionFlags &= ~0x8u;
}

// With a blend state the outputs are redirected, not packed; format 140
// drops outputs stored once. Integrated blending without gl_LastFragData
// reserves four temporaries per blended output.
TEST_F(FragmentContextTest, BlendStateRedirectsOutputs) {
  Data.optionFlags |= 0x8;
  uint32_t Format = 140;
  int Integrated = 1;
  BlendStateInfo Blend{};
  Blend.targetFormats = &Format;
  Blend.integratedBlend = &Integrated;
  Blend.outputCount = 5;
  Data.state->blendState = &Blend;
  bool Redirected = false, Packed = true;
  unsigned OutputStores = 0;
  std::string Reserved;
  RoadOutcome Out = compileFragment(threeOutputs(""), false, 0x1, [&](llvm::Module &M) {
    llvm::Function *Main = M.getFunction("glsl_main");
    Redirected = Main->getMetadata("GLSL.Blend.RedirectOuput") != nullptr;
    Packed = Main->getMetadata("GLSL.PackOutput") != nullptr;
    for (llvm::Instruction &I : llvm::instructions(*Main))
      if (auto *Store = llvm::dyn_cast<llvm::StoreInst>(&I))
        OutputStores += Store->getPointerAddressSpace() == 15;
    Reserved = reservedTemporaries(M);
  });
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_TRUE(Redirected);
  EXPECT_FALSE(Packed);
  EXPECT_EQ(Data.state->packOutput, 0u);
  // The single stores went; the defaults then give every output zero.
  EXPECT_EQ(OutputStores, 3u);
  EXPECT_EQ(Reserved, "20");
  Data.optionFlags &= ~0x8u;
}

// An output written once in the block of the only return keeps no
// default; one written on a branch gets zero at the start of main.
TEST_F(FragmentContextTest, OutputDefaults) {
  struct Case {
    const char *name;
    const char *body;
    unsigned zeroStores;
  } Cases[] = {
      {"single store", "colour = vec4(1.0);", 0},
      {"branch", "if (gl_FragCoord.x > 1.0) colour = vec4(1.0);", 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    unsigned ZeroStores = 0;
    RoadOutcome Out = compileFragment(
        std::string("#version 430\nlayout(location = 0) out vec4 colour;\nvoid main() {\n") +
            C.body + "\n}\n",
        false, 0, [&](llvm::Module &M) {
          for (llvm::Instruction &I : llvm::instructions(*M.getFunction("glsl_main")))
            if (auto *Store = llvm::dyn_cast<llvm::StoreInst>(&I))
              ZeroStores += Store->getPointerAddressSpace() == 15 &&
                            llvm::isa<llvm::ConstantAggregateZero>(Store->getValueOperand());
        });
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    EXPECT_EQ(ZeroStores, C.zeroStores);
  }
}

const char *const RealisticFragmentShaders[] = {
    R"(#version 430
uniform sampler2D tex;
uniform sampler2DShadow shadowTex;
uniform vec2 uScale;
in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  float lit = texture(shadowTex, vec3(uv, 0.5));
  vec4 base = texture(tex, uv) * lit + texture(tex, gl_FragCoord.xy * uScale);
  colour = base + textureGather(tex, uv, 2) * 0.1;
}
)",
    R"(#version 110
uniform sampler2D tex;
varying vec2 uv;
void main() {
  if (uv.x > 0.5)
    gl_FragColor = texture2D(tex, uv) * gl_FragCoord.y;
}
)",
    R"(#version 310 es
precision highp float;
uniform highp sampler2D tex;
uniform highp usampler2D counts;
in vec2 uv;
layout(location = 0) out vec4 colour;
layout(location = 1) out highp uvec4 id;
void main() {
  colour = texelFetch(tex, ivec2(gl_FragCoord.xy), 0) + texture(tex, uv);
  id = texture(counts, uv);
}
)",
    R"(#version 430
layout(early_fragment_tests) in;
layout(std430) buffer Hits { uint hits[]; };
in vec4 colourIn;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec3 normal;
void main() {
  hits[uint(gl_FragCoord.x)] = 1u;
  colour = colourIn;
  normal = colourIn.xyz * 2.0 - 1.0;
}
)",
};

// Whether every message of Log is the writer's refusal of a built-in
// whose body is still to come.
bool onlyPendingBodies(const std::string &Log) {
  size_t Start = 0;
  bool Any = false;
  while (Start < Log.size()) {
    size_t End = Log.find('\n', Start);
    std::string Line = Log.substr(Start, End == std::string::npos ? End : End - Start);
    Start = End == std::string::npos ? Log.size() : End + 1;
    if (Line.empty())
      continue;
    if (Line.rfind("ERROR: Unimplemented builtin ", 0) != 0)
      return false;
    Any = true;
  }
  return Any;
}

// Realistic fragment shaders reach the writer verifier-clean with the
// request tables empty and filled (classified instead of rewritten, too),
// and two compiles of one shader give the same module.
TEST_F(FragmentContextTest, RealisticShadersWithRequestTablesFilled) {
  char Tex[] = "tex", Shadow[] = "shadowTex", Counts[] = "counts", Uv[] = "uv", Scale[] = "uScale",
       Missing[] = "missing";
  ConstantTextureData Constants[2] = {};
  Constants[0].name = Tex;
  Constants[0].texel[0] = 0x3f800000;
  Constants[0].channelMask = 0x9;
  Constants[1].name = Shadow;
  Constants[1].channelMask = 0xF;
  Constants[1].comparison = 4;
  Constants[1].clamp = 1;
  AutoPLSMapping Storage[] = {{Counts, 1, 16}, {Tex, 2, 1}};
  char *ScreenSpace[] = {Tex, Counts};
  float Values[] = {0.5f, 0.25f};
  FragmentInputSubstitution Substitutions[] = {{Uv, 7, Scale, 0x8, 0, nullptr},
                                               {Missing, 6, nullptr, 0, 2, Values}};
  uint32_t Format = 140;
  int Integrated = 1;
  BlendStateInfo Blend{};
  Blend.integratedBlend = &Integrated;
  Blend.outputCount = 1;
  Blend.targetFormats = &Format;
  Blend.placeConstant = 1;
  Blend.constantLimit = 6;
  enum Tables { Empty, Rewritten, Classified };
  for (Tables Filled : {Empty, Rewritten, Classified})
    for (const char *Source : RealisticFragmentShaders) {
      SCOPED_TRACE(std::string(Filled == Empty       ? "empty"
                               : Filled == Rewritten ? "rewritten"
                                                     : "classified") +
                   "\n" + Source);
      GLSLCompilerState *S = Data.state;
      bool Tables = Filled != Empty;
      // A name the program lacks fails the compile: each shader gets the
      // entries of the names it declares.
      std::string Text = Source;
      auto Declares = [&](const char *Name) {
        return Tables && Text.find(std::string(" ") + Name + ";") != std::string::npos;
      };
      std::vector<ConstantTextureData> ConstantRows;
      for (const ConstantTextureData &E : Constants)
        if (Declares(E.name))
          ConstantRows.push_back(E);
      std::vector<AutoPLSMapping> StorageRows;
      for (const AutoPLSMapping &E : Storage)
        if (Declares(E.name))
          StorageRows.push_back(E);
      std::vector<char *> ScreenRows;
      for (char *Name : ScreenSpace)
        if (Declares(Name))
          ScreenRows.push_back(Name);
      std::vector<FragmentInputSubstitution> SubstitutionRows;
      for (const FragmentInputSubstitution &E : Substitutions)
        if (!E.sourceName || Declares(E.sourceName))
          SubstitutionRows.push_back(E);
      S->classifyTextureCoordinates = Filled == Classified;
      S->constantTexDataCount = uint32_t(ConstantRows.size());
      S->constantTexData = ConstantRows.data();
      S->autoPLSMappingCount = uint32_t(StorageRows.size());
      S->autoPLSMappings = StorageRows.data();
      S->screenSpaceSamplerCount = uint32_t(ScreenRows.size());
      S->screenSpaceSamplers = ScreenRows.data();
      S->fragmentInputSubstitutionCount = Tables ? uint32_t(SubstitutionRows.size()) : 0;
      S->fragmentInputSubstitutions = SubstitutionRows.data();
      S->sampleShadingEnable = Tables;
      S->sampleShadingValue = Tables ? 2 : 0;
      S->fragCoordAdjust = Tables ? 0x10 : 0;
      S->blendState = Tables ? &Blend : nullptr;
      bool Es = std::string(Source).find(" es\n") != std::string::npos;
      std::string Writer[2];
      for (std::string &Text : Writer) {
        RoadOutcome Out = compile(Source, 1, Es);
        EXPECT_TRUE(Out.BrokenAt.empty());
        EXPECT_EQ(Out.Text.size(), 4u) << Out.Log;
        if (!Out.Ok) {
          EXPECT_TRUE(onlyPendingBodies(Out.Log)) << Out.Log;
        } else {
          EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
        }
        Text = Out.Text[GLSLObservePoint::BeforeWriter];
      }
      EXPECT_EQ(Writer[0], Writer[1]);
    }
  GLSLCompilerState *S = Data.state;
  S->classifyTextureCoordinates = 0;
  S->constantTexDataCount = S->autoPLSMappingCount = S->screenSpaceSamplerCount = 0;
  S->constantTexData = nullptr;
  S->autoPLSMappings = nullptr;
  S->screenSpaceSamplers = nullptr;
  S->fragmentInputSubstitutionCount = 0;
  S->fragmentInputSubstitutions = nullptr;
}

} // namespace
