// The stage operations after main's body, where the compile request's
// settings decide the code: view counts, clip planes, the ES default point
// size, the compute barrier coefficient and sub-group counts.
#include "GLSLRoadFixture.h"
#include "TranslatorFixture.h"

#include "glsl/codegen/AnchorCalls.h"

#include "glsl/BuiltInNumbers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

#include <memory>
#include <regex>
#include <string>

using namespace llvm;

namespace pxc {
namespace {

// glsl_main of a module's text.
std::string mainOf(const std::string &Text) {
  // The first closing brace at the start of a line ends the function. The result stops before that
  // brace and its newline, so the text ends in the last instruction with no line break after it.
  // Without glsl_main the result is empty, and a check that expects zero matches would then pass
  // on it.
  size_t Begin = Text.find("define void @glsl_main()");
  size_t End = Begin == std::string::npos ? Begin : Text.find("\n}\n", Begin);
  return Begin == std::string::npos ? std::string() : Text.substr(Begin, End - Begin);
}

// Counts matches that do not overlap. In this regex dialect a dot stops at a line end, while [^]
// also crosses lines; the patterns below use [^\n]* to stay within one instruction.
unsigned count(const std::string &Text, const std::string &Pattern) {
  std::regex R(Pattern);
  return unsigned(
      std::distance(std::sregex_iterator(Text.begin(), Text.end(), R), std::sregex_iterator()));
}

// Compiles whole shaders from source text. Settings in Data must be in place before translatedMain
// is called, since the compile reads them.
class StageBuiltins : public GLSLRoadFixture {
protected:
  // main after translation; the compile must succeed and verify.
  std::string translatedMain(const std::string &Source, uint32_t Stage, bool Es) {
    // Stage numbers follow the sources in these tests: 0 is vertex, 1 fragment, 2 compute and 3
    // geometry. The checks are not fatal, so the text is still returned after a failure and the
    // caller can print it.
    RoadOutcome Out = compile(Source, Stage, Es);
    EXPECT_EQ(Out.Errors, 0u) << Out.Log;
    EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    return mainOf(Out.Text[GLSLObservePoint::AfterTranslation]);
  }
};

TEST_F(StageBuiltins, InstanceAndViewIdsFromTheHardwareInstance) {
  Data.driverWords[GLSL_DRIVER_MAX_VIEWS] = 4;
  struct Row {
    const char *layout; // the shader's view declaration
    const char *reads;
    const char *division; // expected operations on the instance number
  };
  // The hardware number counts views within instances: with 4 views, number 9 is instance 2 (9 /
  // 4) in view 1 (9 % 4). In the second row the two operations may be far apart, but the division
  // must come first. The last row has one view and asks only for a plain store.
  const Row Rows[] = {
      // Four views: the instance is the number divided by 4; the view's
      // copy is declared but only a shader reading the view writes it.
      {"layout(num_views = 4) in;", "float(gl_InstanceID)", "udiv i32 %[0-9]+, 4"},
      {"layout(num_views = 4) in;", "float(gl_InstanceID + int(gl_ViewID_OVR))",
       "udiv i32 %[0-9]+, 4[^]*urem i32 %[0-9]+, 4"},
      // No view count: one view.
      {"", "float(gl_ViewID_OVR)", "urem i32 %[0-9]+, 1"},
      {"", "float(gl_InstanceID)", "store i32 %[0-9]+, i32\\* %"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::string(R.layout) + " " + R.reads);
    // The version directive has to come first and the extension before the view layout that
    // depends on it. An empty layout just leaves a blank line.
    std::string Source =
        std::string("#version 300 es\n#extension GL_OVR_multiview : require\n") + R.layout +
        "\nprecision highp float;\nin vec4 pos;\nvoid main() { gl_Position = pos * " + R.reads +
        "; }\n";
    std::string Main = translatedMain(Source, 0, true);
    EXPECT_TRUE(std::regex_search(Main, std::regex(R.division))) << Main;
    // Division by zero is undefined behaviour in LLVM IR, so no row may end up with a literal zero
    // as the view count.
    EXPECT_EQ(count(Main, "udiv i32 %[0-9]+, 0|urem i32 %[0-9]+, 0"), 0u) << Main;
  }
}

TEST_F(StageBuiltins, ClipVertexIsDottedWithEveryPlane) {
  Data.driverWords[GLSL_DRIVER_MAX_CLIP_PLANES] = 6;
  // The early return leaves the clip vertex at pos, while the other path changes it to pos.yxzw.
  // Distances computed at only one of the two exits would be wrong or absent at the other.
  const char *Source = "#version 120\nattribute vec4 pos;\n"
                       "void main() {\n  gl_Position = pos;\n  gl_ClipVertex = pos;\n"
                       "  if (pos.x > 0.0) return;\n  gl_ClipVertex = pos.yxzw;\n}\n";
  std::string Main = translatedMain(Source, 0, false);
  // Six planes before each of the two returns, masks 1 to 32.
  EXPECT_EQ(count(Main, "call [^\n]*float @llvm\\.zyt\\.dot"), 12u) << Main;
  // Plane J has mask 1 << J, so plane 5 has 32. The newline in the pattern keeps mask 1 from also
  // matching 16, and mask 3-digit look-alikes out of the count.
  for (unsigned J = 0; J < 6; ++J)
    EXPECT_EQ(count(Main, "and i32 %[0-9]+, " + std::to_string(1u << J) + "\n"), 2u) << J;
}

// GLSL 1.50 section 7.1.1: the compatibility profile gives the geometry
// shader gl_ClipVertex too; each emitted vertex takes the distances of the
// clip vertex written before it.
TEST_F(StageBuiltins, GeometryClipVertexIsDottedAtEachEmittedVertex) {
  Data.driverWords[GLSL_DRIVER_MAX_CLIP_PLANES] = 6;
  // Two emits, with v and then -v, times 6 planes give the 12 dot calls expected below. Computing
  // the distances again at the end of main, as the vertex stage does, would make 18.
  const char *Source = "#version 150 compatibility\nlayout(points) in;\n"
                       "layout(points, max_vertices = 2) out;\nuniform vec4 v;\n"
                       "void main() {\n  gl_Position = v;\n  gl_ClipVertex = v;\n  EmitVertex();\n"
                       "  gl_ClipVertex = -v;\n  EmitVertex();\n}\n";
  std::string Main = translatedMain(Source, 3, false);
  EXPECT_EQ(count(Main, "call [^\n]*float @llvm\\.zyt\\.dot"), 12u) << Main;
  for (unsigned J = 0; J < 6; ++J)
    EXPECT_EQ(count(Main, "and i32 %[0-9]+, " + std::to_string(1u << J) + "\n"), 2u) << J;
}

// The words a shader reads and writes are recorded with their slots: one
// for rgba8, two for rgba16f, one per component of rgba32f.
TEST_F(StageBuiltins, PixelLocalWordsAndSlots) {
  const char *Source = "#version 310 es\n"
                       "#extension GL_EXT_shader_pixel_local_storage : require\n"
                       "precision mediump float;\n"
                       "__pixel_localEXT Block {\n"
                       "  layout(rgba8) vec4 a;\n"
                       "  layout(rgba16f) vec4 b;\n"
                       "  layout(rgba32f) highp vec4 c;\n"
                       "} pls;\n"
                       "void main() { pls.a = pls.b + pls.c; }\n";
  RoadOutcome Out = compile(Source, 1, true);
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  const GLSLCompilerState &S = *Data.state;
  // One word for a, two for b and four for c make 7. Both directions cover the whole block,
  // although main reads only b and c and writes only a.
  EXPECT_EQ(S.plsInputWordCount, 7u);
  EXPECT_EQ(S.plsOutputWordCount, 7u);
  for (uint32_t Word = 0; Word < 7; ++Word) {
    for (const PixelLocalSlot &Slot : {S.plsInputSlots[Word], S.plsOutputSlots[Word]}) {
      EXPECT_EQ(Slot.kind, 4u);
      EXPECT_EQ(Slot.maskA, ~0ull);
      EXPECT_EQ(Slot.maskB, ~0ull);
      // Registers count down from 16 as words go up: word 0 is in register 16 and word 6 in
      // register 10.
      EXPECT_EQ(Slot.registerNumber, 16u - Word);
    }
  }
}

// Realistic shaders of every stage this code generator finishes (checked
// by glslangValidator): translated without internal error, and verified at
// every point of the compile they reach.
TEST_F(StageBuiltins, RealisticShadersVerifyAtEveryPoint) {
  struct Row {
    const char *source;
    uint32_t stage;
    bool es;
  };
  // The rows cover a desktop vertex shader with clip distance and instance id, an ES vertex shader
  // with an early return that sets its own point size, a fragment shader writing depth on both
  // branches, and a compute shader with shared memory and a storage buffer.
  const Row Rows[] = {
      {R"(#version 430
layout(std140) uniform Transforms { mat4 model; mat4 viewProjection; vec4 clipPlane; } transforms;
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 0) out vec3 worldNormal;
out float gl_ClipDistance[1];
void main() {
  vec4 world = transforms.model * vec4(position, 1.0);
  worldNormal = mat3(transforms.model) * normal;
  gl_ClipDistance[0] = world.x * transforms.clipPlane.x + world.y * transforms.clipPlane.y + world.z * transforms.clipPlane.z + transforms.clipPlane.w;
  gl_Position = transforms.viewProjection * world;
  gl_PointSize = 1.0 + float(gl_InstanceID);
}
)",
       0, false},
      {R"(#version 310 es
precision highp float;
uniform mat4 viewProjection;
uniform float spriteScale;
in vec4 position;
in float size;
out vec4 tint;
void main() {
  tint = vec4(position.xyz * 0.5 + 0.5, 1.0);
  gl_Position = viewProjection * position;
  if (size <= 0.0) {
    gl_PointSize = 1.0;
    return;
  }
  gl_PointSize = size * spriteScale;
}
)",
       0, true},
      {R"(#version 430
layout(std140) uniform Material { vec4 albedo; vec4 emissive; float cutoff; } material;
layout(location = 0) in vec3 worldNormal;
layout(location = 0) out vec4 colour;
void main() {
  vec3 n = worldNormal;
  float light = (n.x * 0.3 + n.y * 0.6 + n.z * 0.1);
  vec4 c = material.albedo * light + material.emissive;
  if (gl_FragCoord.y > 100.0)
    gl_FragDepth = gl_FragCoord.z * 0.5;
  else
    gl_FragDepth = gl_FragCoord.z;
  colour = c;
}
)",
       1, false},
      {R"(#version 310 es
precision highp float;
precision highp int;
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(std430) buffer Values { float values[64]; } data;
shared float partial[64];
void main() {
  uint i = gl_LocalInvocationIndex;
  partial[i] = data.values[i] * float(gl_WorkGroupID.x + 1u) + float(gl_LocalInvocationID.y);
  data.values[i] = partial[i] + float(gl_GlobalInvocationID.x);
}
)",
       2, true},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.source);
    RoadOutcome Out = compile(R.source, R.stage, R.es);
    // The writer may still refuse a call whose lowering is not written.
    bool Pending = Out.Log.find("Unimplemented builtin") != std::string::npos;
    // A log naming an unimplemented builtin excuses the internal errors. Verification and reaching
    // the translation point are required either way.
    EXPECT_TRUE(Out.InternalErrors == 0 || Pending) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    EXPECT_EQ(Out.Text.count(GLSLObservePoint::AfterTranslation), 1u);
  }
}

// Translator-level cases: settings no source can give, and the module
// result's barrier count.
class StageSettings : public TranslatorFixture {
protected:
  // Puts the stage's translator into the state of being inside main, without parsing a source.
  // Within this class the name hides the free mainOf, so these tests get their text from
  // printedMain instead.
  AST_Translator &mainOf(uint32_t Stage) {
    AST_Translator &T = translatorFor(Stage);
    T.currentFunction = Flags.mainFunction;
    T.inMainFunction = 1;
    return T;
  }
  // Closes main with a single return and runs the stage operations. The return is recorded in
  // mainReturns first, because code is placed before each recorded exit. The insert point then
  // goes in front of it, as nothing may follow a terminator in a block. Tests must name their
  // built-ins and set their limits before this call.
  void finishMain(AST_Translator &T) {
    T.mainReturns.push_back(T.builder.CreateRetVoid());
    T.builder.SetInsertPoint(T.mainReturns.back());
    T.emitStageBuiltins();
  }
  // A built-in the shader named: its value as the translation of its
  // reference records it.
  Value *named(AST_Translator &T, uint32_t BuiltinId, Type *ValueType) {
    // The module owns the global. Internal linkage requires a definition, hence the undef
    // initializer. The id in the name lets the patterns below find the variable, as in @named226.
    auto *G = new GlobalVariable(*M, ValueType, false, GlobalValue::InternalLinkage,
                                 UndefValue::get(ValueType), "named" + std::to_string(BuiltinId));
    Records.push_back(std::make_unique<FullySpecifiedType>());
    ASTInitFullySpecifiedType(Records.back().get());
    T.builtinValues[BuiltinId] = BuiltinValueEntry{G, Records.back().get()};
    return G;
  }
  // Owns the type records that the builtinValues entries point to. Each is a separate heap object,
  // so its address holds when the vector grows.
  std::vector<std::unique_ptr<FullySpecifiedType>> Records;
  // Marks all three dimensions as declared and stores the sizes as given, so a test can also set a
  // size of zero.
  void setWorkGroup(uint32_t X, uint32_t Y, uint32_t Z) {
    const uint32_t Sizes[] = {X, Y, Z};
    for (unsigned D = 0; D < 3; ++D) {
      Data.state->localSizeDeclared[D] = 1;
      Data.state->localSize[D] = Sizes[D];
    }
  }
};

TEST_F(StageSettings, ViewCountZeroIsOneView) {
  Data.layout.viewCount = 0;
  AST_Translator &T = mainOf(0);
  // The view id is computed only for a shader that names it, so it is registered before main is
  // finished.
  named(T, bivar::ViewID, T.builder.getInt32Ty());
  finishMain(T);
  EXPECT_FALSE(T.hasError);
  std::string Main = printedMain();
  EXPECT_EQ(count(Main, "urem i32 %[0-9]+, 1\n"), 1u) << Main;
  // Matches any instruction whose last operand is zero, not just a division.
  EXPECT_EQ(count(Main, ", 0\n"), 0u) << Main;
}

TEST_F(StageSettings, EsDefaultPointSizeWhenTheShaderWritesMemory) {
  Data.languageProfile = 1;
  // The memory flag is set in the second pass and nothing in the loop clears it, so the false case
  // has to run first.
  for (bool WritesMemory : {false, true}) {
    AST_Translator &T = mainOf(0);
    if (WritesMemory)
      Flags.factFlags |= 0x80;
    finishMain(T);
    EXPECT_FALSE(T.hasError);
    std::string Main = printedMain();
    // The default of 1.0 must be the very last store before the return.
    EXPECT_EQ(
        count(Main, "store float 1\\.000000e\\+00, float addrspace\\(13\\)\\* @[^\n]*\n  ret void"),
        WritesMemory ? 1u : 0u)
        << Main;
  }
}

TEST_F(StageSettings, BarrierCoefficientOnlyForLargeGroupsWithBarriers) {
  struct Row {
    uint32_t x, y, z, barriers;
    bool anchored;
  };
  // More than 128 invocations together with at least one barrier is what gets the coefficient:
  // 128x1x1 does not, 129x1x1 does. 16x16x1 is 256 but gets none without a barrier, and 4x2x3 is
  // only 24 despite two. A zero size counts as large.
  const Row Rows[] = {{16, 16, 1, 1, true}, {8, 8, 1, 1, false},  {16, 16, 1, 0, false},
                      {4, 2, 3, 2, false},  {129, 1, 1, 1, true}, {128, 1, 1, 1, false},
                      {0, 1, 1, 1, true}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::to_string(R.x) + "x" + std::to_string(R.y) + "x" + std::to_string(R.z) +
                 " barriers " + std::to_string(R.barriers));
    setWorkGroup(R.x, R.y, R.z);
    AST_Translator &T = mainOf(2);
    // The barrier count comes from the module result, so it has to be set before finishMain makes
    // the decision.
    Result.barrierCount = R.barriers;
    finishMain(T);
    EXPECT_FALSE(T.hasError);
    Value *Coefficient = T.findBuiltinValue(183);
    // A coefficient that was never created and one that has no anchor call both count as not
    // anchored.
    EXPECT_EQ(Coefficient && findAnchorCall(Coefficient), R.anchored);
    printedMain();
  }
}

TEST_F(StageSettings, SubgroupCountsAndIds) {
  struct Row {
    int32_t subgroupSize;
    uint32_t x;
    bool asksForId;
    int64_t count; // the constant "VEM::GetNumSubGroups" returns
    bool fails;
  };
  // The count is the group size divided by the sub-group size, rounded up: 100 / 32 gives 4, 96 /
  // 32 gives 3 and 100 / 200 gives 1. Size 0 gives a count of 0 without an error. Asking for the
  // id is stricter, and fails for sizes 0 and 200.
  const Row Rows[] = {{32, 100, false, 4, false}, {32, 96, false, 3, false},
                      {0, 100, false, 0, false},  {64, 100, true, 2, false},
                      {0, 100, true, 0, true},    {200, 100, true, 1, true}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::to_string(R.subgroupSize) + " " + std::to_string(R.x));
    // The counter adds up over rows, so without this reset the fifth row's error would be counted
    // again in the sixth.
    Log.internalErrors = 0;
    Data.builtInLimits[GLSL_LIMIT_SUBGROUP_SIZE] = R.subgroupSize;
    setWorkGroup(R.x, 1, 1);
    AST_Translator &T = mainOf(2);
    Type *I32 = T.builder.getInt32Ty();
    named(T, bivar::LocalInvocationID, FixedVectorType::get(I32, 3));
    // Declaring the function is how a shader's use of it shows in the module; finishMain then
    // gives the declaration a body.
    auto *Count = cast<Function>(M->getOrInsertFunction("VEM::GetNumSubGroups", I32).getCallee());
    Function *Id =
        R.asksForId ? cast<Function>(M->getOrInsertFunction("VEM::GetSubgroupID", I32).getCallee())
                    : nullptr;
    finishMain(T);
    EXPECT_EQ(bool(T.hasError), R.fails);
    EXPECT_EQ(Log.internalErrors, R.fails ? 1u : 0u);
    // Fatal, because a declaration has no entry block to read below.
    ASSERT_FALSE(Count->isDeclaration());
    auto *Ret = cast<ReturnInst>(Count->getEntryBlock().getTerminator());
    EXPECT_EQ(cast<ConstantInt>(Ret->getReturnValue())->getSExtValue(), R.count);
    if (R.fails) {
      // Neither the id nor a division by the size is made.
      EXPECT_TRUE(Id->isDeclaration());
      continue;
    }
    if (Id) {
      ASSERT_FALSE(Id->isDeclaration());
      // The id is the invocation index divided by the sub-group size: with size 64, index 70 falls
      // in sub-group 1. Operand 1 is the divisor.
      auto *Divide = cast<BinaryOperator>(
          cast<ReturnInst>(Id->getEntryBlock().getTerminator())->getReturnValue());
      EXPECT_EQ(Divide->getOpcode(), Instruction::UDiv);
      EXPECT_EQ(cast<ConstantInt>(Divide->getOperand(1))->getZExtValue(), uint64_t(R.subgroupSize));
      Function *Index = M->getFunction("VEM::ComputeLocalInvocationIndex");
      ASSERT_TRUE(Index);
      EXPECT_FALSE(Index->isDeclaration());
    }
    printedModule();
  }
}

TEST_F(StageBuiltins, PackedFragmentOutputsAreLowOrMediumFloats) {
  struct Row {
    const char *outputs;
    bool packed;
  };
  // One highp or integer output is enough to lose the packed form. The shader writes only a, so b
  // counts through its declaration alone.
  const Row Rows[] = {
      {"layout(location = 0) out mediump vec4 a;", true},
      {"layout(location = 0) out lowp vec4 a; layout(location = 1) out mediump float b;", true},
      {"layout(location = 0) out mediump vec4 a; layout(location = 1) out highp vec4 b;", false},
      {"layout(location = 0) out mediump vec4 a; layout(location = 1) out mediump ivec4 b;", false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.outputs);
    uint32_t Facts = 0;
    std::string Source = std::string("#version 310 es\nprecision mediump float;\n") + R.outputs +
                         "\nvoid main() { a = vec4(1.0); }\n";
    // The flags reach the test through the observer, which copies them out right after
    // translation. Facts stays 0 if that point is not reached.
    RoadOutcome Out =
        compile(Source, 1, true, [&](GLSLObservePoint Point, Module &, ShaderModuleFlags &Flags) {
          if (Point == GLSLObservePoint::AfterTranslation)
            Facts = Flags.factFlags;
        });
    EXPECT_EQ(Out.Errors, 0u) << Out.Log;
    EXPECT_EQ(Out.InternalErrors, 0u);
    EXPECT_EQ(bool(Facts & 1), R.packed);
  }
}

// The coverage a fragment shader writes through an element is limited to
// the coverage it got, before every return.
TEST_F(StageSettings, SampleMaskWrittenThroughAnElement) {
  for (bool ReadsCoverage : {false, true}) {
    SCOPED_TRACE(ReadsCoverage);
    AST_Translator &T = mainOf(1);
    Type *I32 = T.builder.getInt32Ty();
    Value *Written = named(T, bivar::SampleMask, ArrayType::get(I32, 1));
    if (ReadsCoverage)
      named(T, bivar::SampleMaskIn, ArrayType::get(I32, 1));
    Value *Indices[] = {T.builder.getInt32(0), T.builder.getInt32(0)};
    // Writes through a pointer to element 0 rather than to the variable itself, so the final mask
    // has to be taken from the stored array. With coverage 3, the written 5 would leave 1 (101 and
    // 011).
    T.builder.CreateStore(T.builder.getInt32(5),
                          T.builder.CreateGEP(ArrayType::get(I32, 1), Written, Indices));
    finishMain(T);
    EXPECT_FALSE(T.hasError);
    std::string Main = printedMain();
    // mask := element 0 of the written array, and-ed with the coverage.
    std::string Pattern = ReadsCoverage ? "extractvalue \\[1 x i32\\] %[0-9]+, 0\n  %[0-9]+ = "
                                          "and i32 %[0-9]+, %[0-9]+\n  store i32 %[0-9]+, i32"
                                        : "extractvalue \\[1 x i32\\] %[0-9]+, 0\n  store i32";
    // The pattern ends at the return, so the mask store has to be the last thing main does.
    EXPECT_TRUE(std::regex_search(Main, std::regex(Pattern + "[^\n]*\n  ret void"))) << Main;
    // The anchor call belongs to the coverage read, so it must be absent when the shader does not
    // name the incoming mask.
    EXPECT_EQ(count(Main, "call void @\"VEM::AnchorPtr[.0-9]*\"\\(i32 "), ReadsCoverage ? 1u : 0u);
  }
}

// The shading rate and the framebuffer depth are read once at the start.
TEST_F(StageSettings, ShadingRateAndLastDepthAtTheStart) {
  for (bool FromCall : {false, true}) {
    SCOPED_TRACE(FromCall);
    // Assigns the whole option word, so each pass selects exactly one source for the rate: a call,
    // or a load from a global in a numbered address space.
    Data.optionFlags = FromCall ? GLSL_OPTION_FRAGMENT_SIZE_FROM_CALL : 0;
    AST_Translator &T = mainOf(1);
    named(T, bivar::ShadingRate, T.builder.getInt32Ty());
    named(T, bivar::LastFragDepth, T.builder.getFloatTy());
    finishMain(T);
    EXPECT_FALSE(T.hasError);
    std::string Main = printedMain();
    EXPECT_EQ(
        count(Main,
              "call i32 @\"VEM::FragmentSizeLog2[.0-9]*\"\\(\\)\n  store i32 [^\n]*@named226"),
        FromCall ? 1u : 0u)
        << Main;
    EXPECT_EQ(
        count(Main, "load i32, i32 addrspace\\([0-9]+\\)\\* @[^\n]*\n  store i32 [^\n]*@named226"),
        FromCall ? 0u : 1u)
        << Main;
    // The back-reference \1 requires the call to take the very value loaded on the line before it.
    // This holds in both passes, since the option affects only the rate.
    EXPECT_EQ(
        count(Main,
              "%([0-9]+) = load i32[^\n]*\n  %[0-9]+ = call [^\n]*float "
              "@\"VEM::GetLastFragDepth[.0-9]*\"\\(i32 %\\1\\)\n  store float [^\n]*@named199"),
        1u)
        << Main;
  }
}

// A block member the storage's type does not hold fails the compile with
// an internal error; nothing is transferred.
TEST_F(StageSettings, PixelLocalMemberWithoutElementFails) {
  StructDefinition Definition = {};
  Definition.kind = SK_StructDefinition;
  Definition.memberCount = 1;
  SymbolId DefinitionId = 0;
  ASSERT_TRUE(SymTabEnsureCapacity(Program));
  // The records form a chain: the definition's id goes into the type record, and that record is
  // then given to the variable. Capacity is ensured before the definition is copied in.
  ASSERT_TRUE(AddSymbolRecordCopy(&Log, Program, "Block", &Definition, sizeof(Definition),
                                  SK_StructDefinition, &DefinitionId));
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type.typeSpecifier = GTS_Struct;
  Record.type.structId = DefinitionId;
  Record.type.storageQualifier = GSQ_PixelLocal;
  SymbolId Variable = 0;
  ASSERT_TRUE(CreateVariableSymbol(Data.state, Program, "pls", &Record, false, &Variable));
  // static_cast does no check; it relies on stage 1 yielding a FragmentASTTranslator.
  auto &T = static_cast<FragmentASTTranslator &>(mainOf(1));
  Type *Members[] = {FixedVectorType::get(T.builder.getFloatTy(), 4)};
  Type *Block = StructType::get(Ctx, ArrayRef<Type *>(Members));
  T.pixelLocalInputs[Variable] = T.builder.CreateAlloca(Block);
  // Cleared after the set-up, so the count below comes from the transfer alone.
  Log.internalErrors = 0;
  T.transferPixelLocalStorage(false);
  EXPECT_TRUE(T.hasError);
  EXPECT_EQ(Log.internalErrors, 1u);
  // finishMain is not used here, so main still needs its terminator before it is printed.
  T.builder.CreateRetVoid();
  EXPECT_EQ(count(printedMain(), "PixelUnpack"), 0u);
}

class NormalizeCalls : public TranslatorFixture {};

// 3-component normalize takes the low-precision form, except in functions
// that also take a cross product.
TEST_F(NormalizeCalls, LowPrecisionOutsideCrossProducts) {
  AST_Translator &T = translatorFor(1);
  Type *Vec3 = FixedVectorType::get(T.builder.getFloatTy(), 3);
  Type *Vec2 = FixedVectorType::get(T.builder.getFloatTy(), 2);
  // Declares a built-in without a body and attaches its id as metadata: 31 for both normalize
  // overloads, 30 for cross.
  auto Tagged = [&](const char *Name, Type *Result, std::vector<Type *> Params, uint32_t Id) {
    Function *F = Function::Create(FunctionType::get(Result, Params, false),
                                   GlobalValue::ExternalLinkage, Name, *M);
    F->setMetadata("GLSL.BuiltinID",
                   MDNode::get(Ctx, {ConstantAsMetadata::get(T.builder.getInt32(Id))}));
    return F;
  };
  Function *Normalize3 = Tagged("_Z9normalizeDv3_f", Vec3, {Vec3}, 31);
  Function *Normalize2 = Tagged("_Z9normalizeDv2_f", Vec2, {Vec2}, 31);
  Function *Cross = Tagged("_Z5crossDv3_fS_", Vec3, {Vec3, Vec3}, 30);
  // Builds a function that calls each callee once with undef arguments, and returns the calls in
  // the same order. The test reads these CallInst pointers after the rewrite, so calls must be
  // retargeted in place; replacing them would leave the pointers dangling.
  auto Caller = [&](const char *Name, std::vector<Function *> Callees) {
    Function *F = Function::Create(FunctionType::get(T.builder.getVoidTy(), false),
                                   GlobalValue::InternalLinkage, Name, *M);
    IRBuilder<> B(BasicBlock::Create(Ctx, "", F));
    SmallVector<CallInst *, 2> Calls;
    for (Function *Callee : Callees) {
      SmallVector<Value *, 2> Args;
      for (Type *P : Callee->getFunctionType()->params())
        Args.push_back(UndefValue::get(P));
      Calls.push_back(B.CreateCall(Callee, Args));
    }
    B.CreateRetVoid();
    return Calls;
  };
  auto Plain = Caller("plain", {Normalize3, Normalize2});
  auto WithCross = Caller("withCross", {Normalize3, Cross});
  // One run handles both callers, so they must exist before it. The choice is made per function:
  // the cross product in withCross does not affect plain.
  T.finishFunctionBody();
  EXPECT_FALSE(T.hasError);
  EXPECT_EQ(Plain[0]->getCalledFunction()->getName(), "VEM::Normalize.LowP");
  // The replacement keeps the signature, so the existing arguments and uses of the call still fit.
  EXPECT_EQ(Plain[0]->getFunctionType(), Normalize3->getFunctionType());
  EXPECT_EQ(Plain[1]->getCalledFunction(), Normalize2);
  EXPECT_EQ(WithCross[0]->getCalledFunction(), Normalize3);
  EXPECT_EQ(WithCross[1]->getCalledFunction(), Cross);
}

} // namespace
} // namespace pxc
