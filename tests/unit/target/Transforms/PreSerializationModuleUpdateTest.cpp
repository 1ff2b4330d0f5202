#include "target/Transforms/PreSerializationModuleUpdatePass.h"

#include "Support/Passes.h"

#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;
using pxc::ModuleUpdateRecords;
using pxc::PreSerializationModuleUpdatePass;
using pxc::test::PassFixture;
using ModuleUpdate = PreSerializationModuleUpdatePass;

namespace {

struct FakeRecords : ModuleUpdateRecords {
  unsigned shaderType;
  uint32_t flags;
  FakeRecords(unsigned Type, uint32_t Flags) : shaderType(Type), flags(Flags) {}

  unsigned getShaderType() override { return shaderType; }
  uint32_t &factFlags() override { return flags; }
  GlobalVariable *findBuiltinGlobal(Module &M, unsigned Id) override {
    return Id == ModuleUpdate::PositionBuiltin ? M.getGlobalVariable("pos") : nullptr;
  }
};

// Replaces the first occurrence of From, which must be there.
std::string edit(std::string Text, const std::string &From, const std::string &To) {
  size_t At = Text.find(From);
  EXPECT_NE(At, std::string::npos) << From;
  if (At != std::string::npos)
    Text.replace(At, From.size(), To);
  return Text;
}

// Writes an image at the x and y of group id * group size + local id.
const std::string ComputeModule = R"(
@keep = global i8* null
declare i32 @llvm.zyt.ugetgroupid(i32)
declare i32 @llvm.zyt.ugetlocalid(i32)
declare void @"VEM::TexWrite_2D"(i32, <2 x i32>, <4 x float>)
define void @glsl_main(<3 x i32> %size) {
  %g0 = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %g1 = call i32 @llvm.zyt.ugetgroupid(i32 1)
  %g2 = call i32 @llvm.zyt.ugetgroupid(i32 2)
  %s0 = extractelement <3 x i32> %size, i32 0
  %s1 = extractelement <3 x i32> %size, i32 1
  %s2 = extractelement <3 x i32> %size, i32 2
  %m0 = mul i32 %s0, %g0
  %m1 = mul i32 %s1, %g1
  %m2 = mul i32 %s2, %g2
  %w0 = insertelement <3 x i32> undef, i32 %m0, i32 0
  %w1 = insertelement <3 x i32> %w0, i32 %m1, i32 1
  %w = insertelement <3 x i32> %w1, i32 %m2, i32 2
  %l0 = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %l1 = call i32 @llvm.zyt.ugetlocalid(i32 1)
  %l2 = call i32 @llvm.zyt.ugetlocalid(i32 2)
  %e0 = insertelement <3 x i32> undef, i32 %l0, i32 0
  %e1 = insertelement <3 x i32> %e0, i32 %l1, i32 1
  %e = insertelement <3 x i32> %e1, i32 %l2, i32 2
  %gid = add <3 x i32> %w, %e
  %c = shufflevector <3 x i32> %gid, <3 x i32> undef, <2 x i32> <i32 0, i32 1>
  call void @"VEM::TexWrite_2D"(i32 0, <2 x i32> %c, <4 x float> zeroinitializer)
  ret void
}
)";

// Every store to the position is vec4(p, 1.0).
const std::string VertexModule = R"(
@pos = global <4 x float> zeroinitializer
declare void @anchor(<4 x float>* readonly)
declare void @write(<4 x float>*)
define void @glsl_main(<3 x float> %p, float %w, i32 %i) {
  %a = shufflevector <3 x float> %p, <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 undef>
  %v = insertelement <4 x float> %a, float 1.0, i32 3
  store <4 x float> %v, <4 x float>* @pos
  %old = load <4 x float>, <4 x float>* @pos
  call void @anchor(<4 x float>* @pos)
  store <4 x float> <float 0.0, float 0.0, float 0.0, float 1.0>, <4 x float>* @pos
  ret void
}
)";

struct FactCase {
  const char *name;
  unsigned shaderType;
  uint32_t flagsIn;
  std::string module;
  uint32_t expected;
};

uint32_t runWithRecords(const FactCase &C) {
  PassFixture T(C.module);
  EXPECT_TRUE(T.verifies()) << C.name;
  FakeRecords Records(C.shaderType, C.flagsIn);
  EXPECT_TRUE(T.runOnModule(ModuleUpdate(&Records)).areAllPreserved()) << C.name;
  return Records.flags;
}

TEST(PreSerializationModuleUpdatePass, ImageWriteCoordinates) {
  const uint32_t Check = ModuleUpdate::CheckImageWrites;
  const uint32_t Elsewhere = Check | ModuleUpdate::ImageWriteElsewhere;
  const std::string LocalOnly =
      edit(ComputeModule, "<3 x i32> %gid, <3 x i32> undef", "<3 x i32> %e, <3 x i32> undef");
  const FactCase Cases[] = {
      {"global id", ModuleUpdate::ComputeShader, Check, ComputeModule, Check},
      {"insertion index of another width", ModuleUpdate::ComputeShader, Check,
       edit(ComputeModule, "%m1, i32 1", "%m1, i64 1"), Check},
      {"x only of the local id", ModuleUpdate::ComputeShader, Check,
       edit(ComputeModule, "add <3 x i32> %w, %e", "add <3 x i32> %w, %e0"), Check},
      {"x and y of the local id", ModuleUpdate::ComputeShader, Check,
       edit(ComputeModule, "add <3 x i32> %w, %e", "add <3 x i32> %w, %e1"), Check},
      {"local id inserted from a value", ModuleUpdate::ComputeShader, Check,
       edit(ComputeModule, "%e0 = insertelement <3 x i32> undef",
            "%e0 = insertelement <3 x i32> %size"),
       Elsewhere},
      {"local id alone", ModuleUpdate::ComputeShader, Check, LocalOnly, Elsewhere},
      {"not a shuffle", ModuleUpdate::ComputeShader, Check,
       edit(ComputeModule, "<2 x i32> %c, <4", "<2 x i32> <i32 1, i32 2>, <4"), Elsewhere},
      {"group id component swapped", ModuleUpdate::ComputeShader, Check,
       edit(ComputeModule, "ugetgroupid(i32 1)", "ugetgroupid(i32 0)"), Elsewhere},
      {"another user of the write function", ModuleUpdate::ComputeShader, Check,
       edit(ComputeModule, "@keep = global i8* null",
            "@keep = global i8* bitcast (void (i32, <2 x i32>, <4 x float>)* "
            "@\"VEM::TexWrite_2D\" to i8*)"),
       Elsewhere},
      {"check not asked", ModuleUpdate::ComputeShader, 0, LocalOnly, 0},
      {"fragment shader", ModuleUpdate::FragmentShader, Check, LocalOnly, Check},
      {"vertex shader", ModuleUpdate::VertexShader, Check, LocalOnly, Check},
  };
  for (const FactCase &C : Cases)
    EXPECT_EQ(runWithRecords(C), C.expected) << C.name;
}

TEST(PreSerializationModuleUpdatePass, PositionW) {
  const uint32_t One = ModuleUpdate::PositionWIsOne;
  const FactCase Cases[] = {
      {"vec4(p, 1.0) and a constant", ModuleUpdate::VertexShader, 0, VertexModule, One},
      {"computed w", ModuleUpdate::VertexShader, 0,
       edit(VertexModule, "float 1.0, i32 3", "float %w, i32 3"), 0},
      {"w 1.0 but at an unknown position", ModuleUpdate::VertexShader, 0,
       edit(VertexModule, "float 1.0, i32 3", "float 1.0, i32 %i"), 0},
      {"constant without 1.0", ModuleUpdate::VertexShader, 0,
       edit(VertexModule, "float 0.0, float 1.0>", "float 1.0, float 0.5>"), 0},
      {"undefined mask element", ModuleUpdate::VertexShader, 0,
       edit(VertexModule, "store <4 x float> %v,", "store <4 x float> %a,"), 0},
      {"w written through a constant gep", ModuleUpdate::VertexShader, 0,
       edit(VertexModule, "  ret void",
            "  store float 0.5, float* getelementptr (<4 x float>, <4 x float>* @pos, i32 0, i32 "
            "3)\n"
            "  ret void"),
       0},
      {"w written through a bitcast", ModuleUpdate::VertexShader, 0,
       edit(VertexModule, "  ret void",
            "  %f = bitcast <4 x float>* @pos to float*\n"
            "  %fw = getelementptr float, float* %f, i32 3\n"
            "  store float 0.5, float* %fw\n"
            "  ret void"),
       0},
      {"read through a gep", ModuleUpdate::VertexShader, 0,
       edit(VertexModule, "  ret void",
            "  %r = load float, float* getelementptr (<4 x float>, <4 x float>* @pos, i32 0, i32 "
            "3)\n"
            "  ret void"),
       One},
      {"written by a call", ModuleUpdate::VertexShader, 0,
       edit(VertexModule, "@anchor(<4 x float>* @pos)", "@write(<4 x float>* @pos)"), 0},
      {"no store", ModuleUpdate::VertexShader, 0,
       R"(
@pos = global <4 x float> zeroinitializer
define void @glsl_main() {
  %old = load <4 x float>, <4 x float>* @pos
  ret void
}
)",
       0},
      {"fragment shader", ModuleUpdate::FragmentShader, 0, VertexModule, 0},
      {"tessellation shader", 4, 0, VertexModule, 0},
  };
  for (const FactCase &C : Cases)
    EXPECT_EQ(runWithRecords(C), C.expected) << C.name;
}

// Two insertelement chains feeding each other through phis never settle.
TEST(PreSerializationModuleUpdatePass, PhiCycleFails) {
  FactCase C{"phi cycle", ModuleUpdate::VertexShader, 0, R"(
@pos = global <4 x float> zeroinitializer
define void @glsl_main(i1 %c, float %x) {
entry:
  br label %loop
loop:
  %a = phi <4 x float> [ <float 0.0, float 0.0, float 0.0, float 1.0>, %entry ], [ %b2, %loop ]
  %b = phi <4 x float> [ <float 0.0, float 0.0, float 0.0, float 1.0>, %entry ], [ %a2, %loop ]
  %a2 = insertelement <4 x float> %a, float %x, i32 0
  %b2 = insertelement <4 x float> %b, float %x, i32 1
  br i1 %c, label %loop, label %exit
exit:
  store <4 x float> %a2, <4 x float>* @pos
  ret void
}
)",
             0};
  EXPECT_EQ(runWithRecords(C), 0u);
}

// Without records the module names its stage and the position global.
TEST(PreSerializationModuleUpdatePass, WithoutRecords) {
  std::string Vertex = edit(VertexModule, "@pos =", "@gl_Position =");
  for (size_t At; (At = Vertex.find("@pos")) != std::string::npos;)
    Vertex.replace(At, 4, "@gl_Position");
  Vertex += "!glsl.shader_type = !{!0}\n!0 = !{!\"Vertex\"}\n";
  PassFixture T(Vertex);
  ModuleUpdate P;
  EXPECT_TRUE(T.runOnModule(P).areAllPreserved());
  ModuleUpdate Run;
  Run.run(*T.M, T.MAM);
  EXPECT_EQ(Run.ownFlags(), ModuleUpdate::DefaultFlags | ModuleUpdate::PositionWIsOne);

  PassFixture Compute(
      edit(ComputeModule, "<3 x i32> %gid, <3 x i32> undef", "<3 x i32> %e, <3 x i32> undef") +
      "!glsl.shader_type = !{!0}\n!0 = !{!\"GLCompute\"}\n");
  ModuleUpdate ComputeRun;
  ComputeRun.run(*Compute.M, Compute.MAM);
  EXPECT_EQ(ComputeRun.ownFlags(), ModuleUpdate::DefaultFlags | ModuleUpdate::ImageWriteElsewhere);
  EXPECT_EQ(ModuleUpdate::name(), "PreSerializationModuleUpdatePass");
}

} // namespace

namespace {

// Removing a clamp keeps the CFG analyses only; the switches and the stage
// gate it.
TEST(PreSerializationModuleUpdatePass, SizeClampNeedsBothSwitchesAndAStage) {
  const char *Clamped = R"(
declare i32 @llvm.zyt.max.i32(i32, i32)
declare i32 @llvm.zyt.min.i32(i32, i32)
declare i32 @"VEM::SampleDim._s1d"(i32)
declare <4 x float> @"VEM::Sample.Fetch._s1d"(i32, i32)
define <4 x float> @glsl_main(i32 %s, i32 %x) {
  %size = call i32 @"VEM::SampleDim._s1d"(i32 %s)
  %last = add i32 %size, -1
  %low = call i32 @llvm.zyt.max.i32(i32 %x, i32 0)
  %clamped = call i32 @llvm.zyt.min.i32(i32 %low, i32 %last)
  %r = call <4 x float> @"VEM::Sample.Fetch._s1d"(i32 %s, i32 %clamped)
  ret <4 x float> %r
}
)";
  const uint32_t Both = ModuleUpdate::SimplifySampling | ModuleUpdate::RemoveSizeClamps;
  struct {
    unsigned shaderType;
    uint32_t flags;
    bool removed;
  } const Cases[] = {
      {ModuleUpdate::VertexShader, Both, true},
      {ModuleUpdate::ComputeShader, Both, true},
      {3, Both, false},
      {ModuleUpdate::FragmentShader, ModuleUpdate::RemoveSizeClamps, false},
      {ModuleUpdate::FragmentShader, ModuleUpdate::SimplifySampling, false},
  };
  for (const auto &C : Cases) {
    PassFixture T(Clamped);
    FakeRecords Records(C.shaderType, C.flags);
    PreservedAnalyses PA = T.runOnModule(ModuleUpdate(&Records));
    const auto *Sample = cast<CallInst>(
        T.M->getFunction("glsl_main")->getEntryBlock().getTerminator()->getPrevNode());
    EXPECT_EQ(Sample->getArgOperand(1) == T.M->getFunction("glsl_main")->getArg(1), C.removed)
        << C.shaderType << " " << C.flags;
    EXPECT_EQ(PA.areAllPreserved(), !C.removed);
    EXPECT_TRUE(PA.allAnalysesInSetPreserved<CFGAnalyses>());
    EXPECT_EQ(Records.flags, C.flags);
    T.verifies();
  }
}

} // namespace
