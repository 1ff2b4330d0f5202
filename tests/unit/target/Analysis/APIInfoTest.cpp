/*
 * Checks what is learned about a module from its metadata, type names and global names: the API,
 * the shader stage, entry points, work-group sizes, samplers, images and resource decorations.
 * Tests parse a piece of IR text through a fixture, then either build an APIInfo from the module
 * or call the free query functions with an explicit API kind. Expected results mostly sit in row
 * tables, with the row's key printed on failure. Malformed metadata is mixed in with good
 * metadata, because the queries must answer with a defined value instead of failing on it.
 */
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/APIKind.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/SpvDecorations.h"

#include "Support/Passes.h"

#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/PassManager.h"
#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::IRFixture;

namespace {

// A SetVector iterates in order of insertion, so comparing these lists checks the order as well as
// the members.
std::vector<std::string> names(const SetVector<Function *> &Set) {
  std::vector<std::string> Out;
  for (Function *F : Set)
    Out.push_back(F->getName().str());
  return Out;
}
using Names = std::vector<std::string>;

// The mere presence of a named node decides, even with no operands. Vulkan's node wins over both
// others and GLSL's wins over OpenCL's, so the checks must run in that order.
TEST(APIKind, NamedMetadataDecidesInOrder) {
  const struct {
    const char *metadata;
    APIKind kind;
  } Rows[] = {
      {"", API_None},
      {"!opencl.ocl.version = !{}", API_OpenCL},
      {"!glsl.shader_type = !{}\n!opencl.ocl.version = !{}", API_GLSL},
      {"!SPV.API.talq = !{}\n!glsl.shader_type = !{}", API_Vulkan},
      {"!SPV.API.talq = !{}\n!opencl.ocl.version = !{}", API_Vulkan},
  };
  for (const auto &R : Rows) {
    IRFixture T(std::string("define void @f() { ret void }\n") + R.metadata + "\n");
    EXPECT_EQ(getAPIKind(*T.M), R.kind) << R.metadata;
  }
}

// The ray stages are accepted bare or with an NV or KHR suffix. The suffix is not stripped from
// other names, so "VertexNV" is no stage.
TEST(ShaderStage, Names) {
  const struct {
    const char *name;
    ShaderStage stage;
  } Rows[] = {
      {"Vertex", Stage_Vertex},
      {"Fragment", Stage_Fragment},
      {"GLCompute", Stage_GLCompute},
      {"Geometry", Stage_Geometry},
      {"TessellationControl", Stage_TessellationControl},
      {"TessellationEvaluation", Stage_TessellationEvaluation},
      {"RayGenerationNV", Stage_RayGeneration},
      {"IntersectionKHR", Stage_Intersection},
      {"AnyHit", Stage_AnyHit},
      {"ClosestHitNV", Stage_ClosestHit},
      {"MissNV", Stage_Miss},
      {"CallableKHR", Stage_Callable},
      {"VertexNV", Stage_None},
      {"", Stage_None},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(shaderStageFromName(R.name), R.stage) << R.name;
}

// In an entry-point node the operands after the function are key and value pairs. The stage comes
// from the pair keyed "ExeModel", wherever it stands: the first row has an "Other" pair ahead of
// it that names a different stage. GLSL modules give the stage directly as a string. A missing
// operand or a wrong type gives Stage_None.
TEST(ShaderStage, FromModuleMetadata) {
  const struct {
    const char *metadata;
    ShaderStage stage;
  } Rows[] = {
      {"!SPV.EntryPoints = !{!0}\n!0 = !{void ()* @f, !1, !2}\n!1 = !{!\"Other\", !\"Vertex\"}\n"
       "!2 = !{!\"ExeModel\", !\"Fragment\"}",
       Stage_Fragment},
      {"!SPV.EntryPoints = !{!0}\n!0 = !{void ()* @f}", Stage_None},
      {"!SPV.EntryPoints = !{}", Stage_None},
      {"!SPV.EntryPoints = !{!0}\n!0 = !{void ()* @f, !1}\n!1 = !{!\"ExeModel\", i32 2}",
       Stage_None}, // a value that is no string
      {"!SPV.EntryPoints = !{!0}\n!0 = !{void ()* @f, !1}\n!1 = !{!\"ExeModel\"}", Stage_None},
      {"!glsl.shader_type = !{!0}\n!0 = !{!\"GLCompute\"}", Stage_GLCompute},
      {"!glsl.shader_type = !{!0}\n!0 = !{}", Stage_None},
      {"!glsl.shader_type = !{}", Stage_None},
  };
  for (const auto &R : Rows) {
    IRFixture T(std::string("define void @f() { ret void }\n") + R.metadata + "\n");
    EXPECT_EQ(getModuleShaderStage(*T.M), R.stage) << R.metadata;
  }
}

// The order here matters to the tests. Kernel b is defined before a, to tell name order from
// module order, and globals of other address spaces stand between and after g1 and g2, to show
// that they take no ordinal. helper is called from a, orphan from nowhere.
const char *OpenCLIR = R"(
@g1 = addrspace(1) global i32 0
@local = addrspace(3) global i32 undef
@g2 = addrspace(1) global i32 1
@priv = global i32 0
define spir_kernel void @b() !reqd_work_group_size !10 { ret void }
define spir_kernel void @a() {
  call void @helper()
  ret void
}
define spir_kernel void @ab() !reqd_work_group_size !11 { ret void }
define spir_kernel void @bad1() !reqd_work_group_size !12 { ret void }
define spir_kernel void @bad2() !reqd_work_group_size !13 { ret void }
define spir_kernel void @huge() !reqd_work_group_size !14 { ret void }
define void @helper() {
  %x = add i32 1, 2
  ret void
}
define void @orphan() {
  %y = add i32 1, 2
  ret void
}
define void @block_invoke() { ret void }
!opencl.ocl.version = !{!0}
!opencl.enqueued_kernels = !{!1, !2, !3, !4}
!0 = !{i32 2, i32 0}
!1 = !{void ()* @block_invoke}
!2 = !{void ()* @ab}
!3 = !{}
!4 = !{!"not a function"}
!10 = !{i32 8, i32 4, i32 2}
!11 = !{i64 4294967297, i32 1, i32 1}
!12 = !{i32 8, i32 4}
!13 = !{!"8", i32 4, i32 2}
!14 = !{i32 65536, i32 65536, i32 2}
)";

TEST(APIInfo, OpenCLModule) {
  IRFixture T(OpenCLIR);
  APIInfo Info(*T.M);
  EXPECT_EQ(Info.kind, API_OpenCL);
  // No metadata in this module names a stage; being OpenCL is enough to make it compute.
  EXPECT_EQ(Info.stage, Stage_GLCompute);
  // Entry points come sorted by name: a and ab stand before b although b is defined first.
  EXPECT_EQ(names(Info.entryPoints), (Names{"a", "ab", "b", "bad1", "bad2", "huge"}));
  // Enqueued kernels keep their metadata order. The empty node and the string operand are skipped,
  // and block_invoke counts although it has no spir_kernel calling convention.
  EXPECT_EQ(names(Info.enqueuedKernels), (Names{"block_invoke", "ab"}));
  // An enqueued kernel that is also an entry point keeps its entry position.
  EXPECT_EQ(names(Info.kernels), (Names{"a", "ab", "b", "bad1", "bad2", "huge", "block_invoke"}));
  EXPECT_TRUE(Info.isEntryPoint(T.fn("b")));
  EXPECT_FALSE(Info.isEntryPoint(T.fn("helper")));
  EXPECT_TRUE(Info.isEnqueuedKernel(T.fn("block_invoke")));
  EXPECT_TRUE(isEnqueuedKernel(API_OpenCL, T.fn("ab")));
  // The same function is refused under another API, whatever the module's metadata says.
  EXPECT_FALSE(isEnqueuedKernel(API_GLSL, T.fn("ab")));

  // b multiplies to 8 * 4 * 2 = 64. For ab the i64 value 4294967297 is 2^32 + 1, which leaves 1 in
  // 32 bits. A node with two operands or with a string in it counts as no size, the same as a
  // function without the attribute.
  const struct {
    const char *fn;
    unsigned x, y, z, invocations;
  } Sizes[] = {
      {"b", 8, 4, 2, 64}, {"ab", 1, 1, 1, 1}, // truncated to 32 bits
      {"a", 0, 0, 0, 0},  {"bad1", 0, 0, 0, 0}, {"bad2", 0, 0, 0, 0}, {"helper", 0, 0, 0, 0},
  };
  for (const auto &S : Sizes) {
    // Starting from 9 shows that the call writes zeros for a function with no size and does not
    // leave the arguments alone.
    unsigned X = 9, Y = 9, Z = 9;
    Info.getWorkGroupSize(T.fn(S.fn), X, Y, Z);
    EXPECT_EQ(X, S.x) << S.fn;
    EXPECT_EQ(Y, S.y) << S.fn;
    EXPECT_EQ(Z, S.z) << S.fn;
    EXPECT_EQ(Info.getWorkGroupInvocations(T.fn(S.fn)), S.invocations) << S.fn;
  }
  // This has to come before huge is asked about: up to here no missing or malformed size may have
  // reported an error.
  EXPECT_TRUE(T.firstError().empty());
  // 65536 * 65536 * 2 does not fit 32 bits: no wrapped product, a failed
  // compile instead.
  EXPECT_EQ(Info.getWorkGroupInvocations(T.fn("huge")), 0u);
  EXPECT_NE(T.firstError().find("Work-group size too large"), std::string::npos);

  // Only addrspace(1) globals are numbered, in module order, so g2 gets 1 although @local stands
  // between it and g1.
  ASSERT_EQ(Info.globalOrdinals.size(), 2u);
  EXPECT_EQ(Info.globalOrdinals.lookup(T.M->getNamedGlobal("g1")), 0u);
  EXPECT_EQ(Info.globalOrdinals.lookup(T.M->getNamedGlobal("g2")), 1u);

  // The owner of an instruction is found through the callers: x sits in helper, which a calls, so
  // the answer is a. An instruction inside an entry point belongs to that entry point, and orphan,
  // which nobody calls, gives null.
  CallGraphInfo CG = buildCallGraphInfo(*T.M);
  EXPECT_EQ(Info.findEntryPointCalling(cast<Instruction>(T.value("helper", "x")), CG), T.fn("a"));
  EXPECT_EQ(Info.findEntryPointCalling(&T.fn("b")->getEntryBlock().front(), CG), T.fn("b"));
  EXPECT_EQ(Info.findEntryPointCalling(cast<Instruction>(T.value("orphan", "y")), CG), nullptr);
}

// GLSL sizes are strings, and two kinds of bad input are kept apart. Three strings that do not
// parse still make an entry, with zeros; a node of the wrong length or with an operand that is no
// string makes no entry.
TEST(APIInfo, GLSLModule) {
  const struct {
    // Spliced in as the text of node !1. 4294967296 is 2^32, one more than 32 bits can hold.
    const char *sizes;
    unsigned x, y, z;
    bool present;
  } Rows[] = {
      {"!{!\"8\", !\"8\", !\"1\"}", 8, 8, 1, true},
      {"!{!\"4294967296\", !\"x\", !\"-3\"}", 0, 0, 0, true}, // unparsable values count as 0
      {"!{!\"8\", !\"8\"}", 0, 0, 0, false},                  // malformed: absent
      {"!{!\"8\", i32 8, !\"1\"}", 0, 0, 0, false},
  };
  for (const auto &R : Rows) {
    IRFixture T(std::string(R"(
define void @glsl_main() { ret void }
define void @other() { ret void }
!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
!GLSL.API.work_group_size = !{!1}
!1 = )") + R.sizes +
                "\n");
    APIInfo Info(*T.M);
    EXPECT_EQ(Info.kind, API_GLSL);
    EXPECT_EQ(Info.stage, Stage_GLCompute);
    // glsl_main is picked by its name, and other is left out although it is defined the same way.
    EXPECT_EQ(names(Info.entryPoints), (Names{"glsl_main"}));
    // Left without a value on purpose of the contract: getWorkGroupSize must write all three, also
    // when there is no entry.
    unsigned X, Y, Z;
    Info.getWorkGroupSize(T.fn("glsl_main"), X, Y, Z);
    EXPECT_EQ(X, R.x) << R.sizes;
    EXPECT_EQ(Y, R.y) << R.sizes;
    EXPECT_EQ(Z, R.z) << R.sizes;
    // Both bad cases read as 0, 0, 0 above; only the map tells a present entry from an absent one.
    EXPECT_EQ(Info.workGroupSizes.count(T.fn("glsl_main")), R.present ? 1u : 0u) << R.sizes;
    EXPECT_EQ(Info.getWorkGroupInvocations(T.fn("glsl_main")), R.x * R.y * R.z);
    EXPECT_EQ(Info.getWorkGroupInvocations(T.fn("other")), 0u);
    EXPECT_TRUE(isEntryFunction(API_GLSL, T.fn("glsl_main")));
    EXPECT_FALSE(isEntryFunction(API_GLSL, T.fn("other")));
  }
}

// main1 is listed first in the metadata but defined second, so the result must follow the
// metadata. The second mention of !0 adds nothing, and the empty node and the one holding a string
// are skipped.
TEST(APIInfo, VulkanEntryPointsInMetadataOrder) {
  IRFixture T(R"(
define void @main2() { ret void }
define void @main1() { ret void }
define void @glsl_main() { ret void }
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0, !1, !0, !2, !3}
!0 = !{void ()* @main1, !4}
!1 = !{void ()* @main2}
!2 = !{}
!3 = !{!"junk"}
!4 = !{!"ExeModel", !"RayGenerationKHR"}
)");
  APIInfo Info(*T.M);
  EXPECT_EQ(Info.kind, API_Vulkan);
  // Only main1's node has an "ExeModel" pair, and the stage of the whole module is taken from it.
  EXPECT_EQ(Info.stage, Stage_RayGeneration);
  EXPECT_EQ(names(Info.entryPoints), (Names{"main1", "main2"}));
  // The name glsl_main has a meaning for GLSL only; under Vulkan a function must be listed in the
  // metadata.
  EXPECT_FALSE(isEntryFunction(API_Vulkan, T.fn("glsl_main")));
  EXPECT_TRUE(isEntryFunction(API_Vulkan, T.fn("main2")));
}

// A spir_kernel function alone does not make a module OpenCL. Without API metadata the kind is
// none, no entry points are gathered and an error is reported, yet construction still finishes and
// the object can be read.
TEST(APIInfo, ModuleWithoutAPIIsAnInternalError) {
  IRFixture T("define spir_kernel void @k() { ret void }\n");
  APIInfo Info(*T.M);
  EXPECT_EQ(Info.kind, API_None);
  EXPECT_TRUE(Info.entryPoints.empty());
  EXPECT_FALSE(T.firstError().empty());
  EXPECT_FALSE(isEntryFunction(API_None, T.fn("k")));
}

// Images are told by the names of their opaque pointer types, samplers are plain i32 values told
// by how they are used. The kernel has 13 parameters but kernel_arg_type has 5 strings, so the
// argument beyond, at index 5, is the first one without a type string.
const char *OpenCLResourcesIR = R"(
%opencl.image2d_array_ro_t = type opaque
%opencl.image1d_buffer_wo_t = type opaque
%opencl.image3d_ro_t = type opaque
%opencl.image = type opaque
%opencl.image2 = type opaque
%opencl.queue_t = type opaque
%opencl.sampler_t = type opaque
%opencl = type opaque
%opencl.imagefull = type { i32 }
declare <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_array_ro_t addrspace(1)*, i32, <2 x float>)
declare <4 x float> @_Z10read_image(i32, i32)
declare i32 @__DuplicateSampler(i32)
define spir_kernel void @k(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 %smp, i32 %first,
                           i32 %unused_smp, i32 %unused_int, i32 %beyond,
                           %opencl.image1d_buffer_wo_t addrspace(1)* %buf,
                           %opencl.image3d_ro_t addrspace(1)* %img3,
                           %opencl.image addrspace(1)* %short, %opencl.image2 addrspace(1)* %short2,
                           %opencl.queue_t* %q, %opencl* %bare, %opencl.imagefull* %full)
    !kernel_arg_type !0 {
  %r = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 %smp, <2 x float> zeroinitializer)
  %r2 = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 17, <2 x float> zeroinitializer)
  %img3.int = ptrtoint %opencl.image3d_ro_t addrspace(1)* %img3 to i32
  %r3 = call <4 x float> @_Z10read_image(i32 %first, i32 %img3.int)
  %dup = call i32 @__DuplicateSampler(i32 %smp)
  ret void
}
!0 = !{!"image2d_array_t", !"sampler_t", !"sampler_t", !"sampler_t", !"int"}
)";

// Use outranks the declared type. The argument first is typed sampler_t but is passed only as a
// first argument, so it is no sampler; the type string settles it for unused_smp and unused_int,
// which have no uses to look at.
TEST(APIResourceQueries, OpenCLSamplers) {
  IRFixture T(OpenCLResourcesIR);
  const struct {
    const char *value;
    bool sampler;
  } Rows[] = {
      {"smp", true},         // second argument of read_imagef
      {"first", false},      // used, but only as a first argument
      {"unused_smp", true},  // unused, typed sampler_t
      {"unused_int", false}, // unused, typed int
      {"beyond", false},     // past the end of kernel_arg_type
      {"dup", true},         // __DuplicateSampler
      {"r", false},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(isSamplerValue(API_OpenCL, T.value("k", R.value)), R.sampler) << R.value;
  // An integer constant passed as the sampler; one used nowhere like that.
  EXPECT_TRUE(isSamplerValue(API_OpenCL, ConstantInt::get(Type::getInt32Ty(T.Ctx), 17)));
  // Integer constants are unique within a context, so asking for 17 gives the very object the
  // read_imagef call holds, and its uses can be followed. No call here takes 12345.
  EXPECT_FALSE(isSamplerValue(API_OpenCL, ConstantInt::get(Type::getInt32Ty(T.Ctx), 12345)));
  // Without an API there are no rules to apply, so even a value that OpenCL calls a sampler is
  // refused.
  EXPECT_FALSE(isSamplerValue(API_None, T.value("k", "smp")));
}

// The dimension is the digit after "image" in the type name, and 1 when there is none. q is opaque
// but no image. bare lacks the dot after "opencl", and full has a body, so neither counts as an
// opaque OpenCL type.
TEST(APIResourceQueries, OpenCLImages) {
  IRFixture T(OpenCLResourcesIR);
  const struct {
    const char *value;
    bool image;
    unsigned dimension;
    bool array, buffer, opaqueCL;
  } Rows[] = {
      {"img", true, 2, true, false, true},
      {"buf", true, 1, false, true, true},
      {"img3", true, 3, false, false, true},
      {"short", true, 1, false, false, true}, // "opencl.image": no dimension digit
      {"short2", true, 2, false, false, true},
      {"q", false, 0, false, false, true},
      {"bare", false, 0, false, false, false},
      {"full", false, 0, false, false, false},
      {"smp", false, 0, false, false, false},
  };
  for (const auto &R : Rows) {
    Value *V = T.value("k", R.value);
    EXPECT_EQ(isImageValue(API_OpenCL, V), R.image) << R.value;
    EXPECT_EQ(getImageDimension(API_OpenCL, V), R.dimension) << R.value;
    EXPECT_EQ(isImageArray(API_OpenCL, V), R.array) << R.value;
    EXPECT_EQ(isImageBuffer(API_OpenCL, V), R.buffer) << R.value;
    EXPECT_EQ(isOpaqueCLTypePointer(API_OpenCL, V), R.opaqueCL) << R.value;
    // The type names have this meaning for OpenCL only; under GLSL the same pointers are refused.
    EXPECT_FALSE(isOpaqueCLTypePointer(API_GLSL, V));
  }
}

// Prefixes image_ and sampler_ tell the two kinds apart, and a trailing A marks an array. An array
// image counts 3 dimensions here, where OpenCL's image2d_array above gives 2. A sampler has
// dimension 0.
TEST(APIResourceQueries, GLSLSamplersAndImages) {
  IRFixture T(R"(
%image_I2dA = type opaque
%image_I2d = type opaque
%sampler_s2dA = type opaque
%sampler_s2d = type opaque
define void @f(%image_I2dA* %ia, %image_I2d* %i, %sampler_s2dA* %sa, %sampler_s2d* %s, i32 %n) {
  ret void
}
!glsl.shader_type = !{}
)");
  const struct {
    const char *value;
    bool sampler, image;
    unsigned dimension;
    bool array;
  } Rows[] = {
      {"ia", false, true, 3, true}, {"i", false, true, 2, false},  {"sa", true, false, 0, true},
      {"s", true, false, 0, false}, {"n", false, false, 0, false},
  };
  // The kind is an argument and is not read from the module, so one GLSL module serves for both,
  // and both must give the same answers.
  for (APIKind Kind : {API_GLSL, API_Vulkan})
    for (const auto &R : Rows) {
      Value *V = T.value("f", R.value);
      EXPECT_EQ(isSamplerValue(Kind, V), R.sampler) << R.value;
      EXPECT_EQ(isImageValue(Kind, V), R.image) << R.value;
      EXPECT_EQ(getImageDimension(Kind, V), R.dimension) << R.value;
      EXPECT_EQ(isImageArray(Kind, V), R.array) << R.value;
    }
}

// A global finds its node by name: the number after _I is the length of the name that follows, so
// _I4res0 leads to !res0 and _I3bad to !bad. The node's operand holds a number, a value and an
// optional list of key and value pairs, all as strings.
const char *DecorationIR = R"(
@_I4res0 = addrspace(10) global i32 0
@_I4res1 = addrspace(10) global i32 0
@_I4res2 = addrspace(1) global i32 0
@_I4res3 = addrspace(10) global i32 0
@_I4res4 = addrspace(10) global i32 0
@_I4res5 = addrspace(3) global i32 0
@_I3bad = addrspace(10) global i32 0
@plain = addrspace(10) global i32 0
define void @main() { ret void }
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!100}
!100 = !{void ()* @main}
!res0 = !{!0}
!res1 = !{!1}
!res2 = !{!2}
!res3 = !{!3}
!res4 = !{!4}
!res5 = !{!0}
!bad = !{!5}
!0 = !{!"7", !"2", !10}
!1 = !{!"9", !"1", !11}
!2 = !{!"7", !"2", !10}
!3 = !{!"0", !"2", !11}
!4 = !{!"x", !"5"}
!5 = !{i32 7}
!10 = !{!12, !13, !14}
!11 = !{}
!12 = !{!"33", !"4"}
!13 = !{!"34", !"99999999999"}
!14 = !{!"junk"}
)";

TEST(SpvDecorations, NodesValuesAndPairs) {
  IRFixture T(DecorationIR);
  auto G = [&](const char *Name) { return T.M->getNamedGlobal(Name); };
  EXPECT_EQ(getSpvDecorationNode(G("_I4res0")), T.M->getNamedMetadata("res0"));
  EXPECT_EQ(getSpvDecorationNode(G("plain")), nullptr);
  // The second string is the value, here 1 of {"9", "1"}. An operand that holds no such string, or
  // no node at all, gives 0.
  EXPECT_EQ(getFirstDecorationValue(getSpvDecorationNode(G("_I4res1"))), 1u);
  EXPECT_EQ(getFirstDecorationValue(getSpvDecorationNode(G("_I3bad"))), 0u);
  EXPECT_EQ(getFirstDecorationValue(nullptr), 0u);

  // 77 marks an untouched output. The return value says whether the key is there, not whether its
  // value could be read: key 34 holds 99999999999, over the 32-bit limit of 4294967295, so the
  // call succeeds and V keeps 77.
  unsigned V = 77;
  EXPECT_TRUE(getSpvDecoration(G("_I4res0"), 33, &V));
  EXPECT_EQ(V, 4u);
  V = 77;
  EXPECT_TRUE(getSpvDecoration(G("_I4res0"), 34, &V)); // value too large: left alone
  EXPECT_EQ(V, 77u);
  EXPECT_FALSE(getSpvDecoration(G("_I4res0"), 35, &V));
  EXPECT_FALSE(getSpvDecoration(G("_I4res1"), 33, &V));
  EXPECT_FALSE(getSpvDecoration(G("_I4res4"), 33, &V)); // no pair list
  EXPECT_FALSE(getSpvDecoration(G("_I3bad"), 33, &V));
  EXPECT_FALSE(getSpvDecoration(G("plain"), 33, &V));
}

TEST(SpvDecorations, FindGlobalByDecoration) {
  IRFixture T(DecorationIR);
  APIInfo Info(*T.M);
  Function *Main = T.fn("main");
  // Two globals carry number 7: the later one wins, the same on every ask.
  EXPECT_EQ(Info.findGlobalByDecoration(Main, 7), T.M->getNamedGlobal("_I4res5"));
  EXPECT_EQ(Info.findGlobalByDecoration(nullptr, 7), T.M->getNamedGlobal("_I4res5"));
  EXPECT_EQ(Info.findGlobalByDecoration(Main, 9), T.M->getNamedGlobal("_I4res1"));
  // Number 0 finds nothing, even though _I4res3 carries "0".
  EXPECT_EQ(Info.findGlobalByDecoration(Main, 0), nullptr);
  EXPECT_EQ(Info.findGlobalByDecoration(Main, 8), nullptr);
}

TEST(SpvDecorations, ResourceBindingInfo) {
  IRFixture T(DecorationIR);
  auto G = [&](const char *Name) { return T.M->getNamedGlobal(Name); };
  // The lists are keyed by the decoration value and kept per address space group. The order of the
  // keys and the order inside a list both decide the positions below.
  ResourceBindingTable Table;
  Table.space10[1] = {G("_I4res1")};
  Table.space10[2] = {G("_I4res3"), G("_I4res0")}; // res3 and res0 carry value 2
  Table.space10[5] = {G("_I4res4")};
  Table.space1And11[2] = {G("_I4res2")};

  // start is the number of globals under smaller keys, position is start plus the index in the
  // list, and count is the list's length. _I4res0 has one global before its key and is second in a
  // list of two: 1, 2, 2. For _I4res4 the start is 1 + 2 = 3. _I4res2 starts at 0 again because
  // its address space is counted apart.
  const struct {
    const char *global;
    bool found;
    unsigned start, position, count;
  } Rows[] = {
      {"_I4res1", true, 0, 0, 1}, {"_I4res0", true, 1, 2, 2},
      {"_I4res3", true, 1, 1, 2}, {"_I4res4", true, 3, 3, 1},
      {"_I4res2", true, 0, 0, 1}, {"_I4res5", false, 0, 0, 0}, // address space 3
      {"plain", false, 0, 0, 0},                               // no decoration node
  };
  for (const auto &R : Rows) {
    // The 9s must be overwritten in every row: a global that is not found gets three zeros.
    unsigned Start = 9, Position = 9, Count = 9;
    EXPECT_EQ(getResourceBindingInfo(Table, G(R.global), Start, Position, Count), R.found)
        << R.global;
    EXPECT_EQ(Start, R.start) << R.global;
    EXPECT_EQ(Position, R.position) << R.global;
    EXPECT_EQ(Count, R.count) << R.global;
  }
  // A global missing from its own entry's list: not found, no stray position.
  Table.space10[2] = {G("_I4res3")};
  unsigned Start = 9, Position = 9, Count = 9;
  // The entry for value 2 exists, so start and count still describe it, 1 and 1, while the
  // position goes from 9 to 0. A caller has to go by the return value.
  EXPECT_FALSE(getResourceBindingInfo(Table, G("_I4res0"), Start, Position, Count));
  EXPECT_EQ(Start, 1u);
  EXPECT_EQ(Count, 1u);
  EXPECT_EQ(Position, 0u);
}

TEST(APIInfo, AnalysisPrinterAndLegacyWrapper) {
  pxc::test::PassFixture T(OpenCLIR);
  EXPECT_EQ(APIInfoAnalysis::name(), "APIInfoAnalysis");
  std::string Out;
  raw_string_ostream OS(Out);
  APIInfoPrinterPass(OS).run(*T.M, T.MAM);
  // The stream may hold text back, so it is flushed before Out is read.
  OS.flush();
  EXPECT_NE(Out.find("API kind: 1 (OpenCL)"), std::string::npos) << Out;
  EXPECT_NE(Out.find("entry points: @a @ab @b @bad1 @bad2 @huge\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find("work-group size of @b: 8 4 2 (64 invocations)"), std::string::npos) << Out;

  // Looking a pass up by its argument string works only once it is registered, and the registry is
  // shared by the whole process.
  initializeAPIInfoWrapperPassPass(*PassRegistry::getPassRegistry());
  const PassInfo *PI = PassRegistry::getPassRegistry()->getPassInfo(StringRef("APIInfo"));
  ASSERT_NE(PI, nullptr);
  EXPECT_EQ(PI->getPassName(), "API Info Pass");
  // createPass hands over a new object that the caller must delete.
  std::unique_ptr<Pass> P(PI->createPass());
  // The cast is unchecked and relies on "APIInfo" being registered for this class.
  auto *W = static_cast<APIInfoWrapperPass *>(P.get());
  EXPECT_EQ(W->getPassName(), "Wrapper pass for APIInfo");
  // False tells the pass manager that the module was not changed.
  EXPECT_FALSE(W->runOnModule(*T.M));
  ASSERT_NE(W->getInfo(), nullptr);
  EXPECT_EQ(W->getInfo()->entryPoints.size(), 6u);
  // Releasing drops the result, so a pointer taken from getInfo() must not be used after this.
  W->releaseMemory();
  EXPECT_EQ(W->getInfo(), nullptr);
}

} // namespace
