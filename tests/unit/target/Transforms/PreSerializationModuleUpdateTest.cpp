/*
 * Runs PreSerializationModuleUpdatePass over small IR modules and checks the facts it records, the
 * calls it rewrites and the analyses it reports as preserved. Many cases are a base module text
 * changed in one detail by edit(), so a different result can be traced to that detail. FakeRecords
 * carries the shader stage and the switches into the pass and brings the flags and the uniform
 * offsets back out. Without records, the stage comes from module metadata and the pass keeps the
 * flags itself.
 */
#include "target/Transforms/PreSerializationModuleUpdatePass.h"

#include "Support/Passes.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <string>
#include <utility>
#include <vector>

using namespace llvm;
using pxc::ModuleUpdateRecords;
using pxc::PreSerializationModuleUpdatePass;
using pxc::test::PassFixture;
using ModuleUpdate = PreSerializationModuleUpdatePass;

namespace {

using OffsetRecords = std::vector<std::pair<uint32_t, std::string>>;

// Holds the pass's input and output in plain fields. It must outlive the run, because the pass
// gets a pointer to it and the tests read the fields afterwards.
struct FakeRecords : ModuleUpdateRecords {
  unsigned shaderType;
  uint32_t flags;
  OffsetRecords offsets;
  FakeRecords(unsigned Type, uint32_t Flags) : shaderType(Type), flags(Flags) {}

  unsigned getShaderType() override { return shaderType; }
  // The same word is input and output: switches are set in it before the run, and facts are added
  // to it by the pass.
  uint32_t &factFlags() override { return flags; }
  // Only the position and the fragment coordinate are resolved, by the fixed names "pos" and
  // "frag". A module without that global, or another id, gives null, so a test module has to use
  // these names to take part.
  GlobalVariable *findBuiltinGlobal(Module &M, unsigned Id) override {
    if (Id == ModuleUpdate::PositionBuiltin)
      return M.getGlobalVariable("pos");
    return Id == ModuleUpdate::FragCoordBuiltin ? M.getGlobalVariable("frag") : nullptr;
  }
  // Entries are appended as the calls arrive, with no sorting or merging. Comparing the list
  // therefore also checks the order of the calls and that no sampler is reported twice. The key is
  // copied into a string, so the list does not depend on the storage behind the StringRef.
  void recordUniformSampleOffset(uint32_t SamplerIndex, StringRef UniformKey) override {
    offsets.emplace_back(SamplerIndex, UniformKey.str());
  }
};

// Replaces the first occurrence of From, which must be there.
std::string edit(std::string Text, const std::string &From, const std::string &To) {
  size_t At = Text.find(From);
  // An ASSERT macro returns without a value and cannot be used in a function that returns a
  // string. A missing pattern is therefore reported here, and the check below keeps replace() from
  // being called with npos, which would throw.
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

// One module with its stage and flags. The expected value is the whole flag word after the run,
// not just the added bits, so a switch that was passed in must appear in it again.
struct FactCase {
  const char *name;
  unsigned shaderType;
  uint32_t flagsIn;
  std::string module;
  uint32_t expected;
};

// Runs one case and returns the flag word the pass leaves. It is meant for cases that only record
// facts: a run that changes the IR would fail the expectation that all analyses are preserved.
uint32_t runWithRecords(const FactCase &C) {
  PassFixture T(C.module);
  // Checked before the pass runs, so that an edit producing invalid IR is reported by itself and
  // not taken for a wrong fact.
  EXPECT_TRUE(T.verifies()) << C.name;
  FakeRecords Records(C.shaderType, C.flagsIn);
  EXPECT_TRUE(T.runOnModule(ModuleUpdate(&Records)).areAllPreserved()) << C.name;
  return Records.flags;
}

TEST(PreSerializationModuleUpdatePass, ImageWriteCoordinates) {
  const uint32_t Check = ModuleUpdate::CheckImageWrites;
  // The fact is added beside the request, so the Check bit stays set in a rejected case.
  const uint32_t Elsewhere = Check | ModuleUpdate::ImageWriteElsewhere;
  // Only the shuffle's first source changes, from the sum %gid to the local id %e, so the write no
  // longer uses the group id.
  const std::string LocalOnly =
      edit(ComputeModule, "<3 x i32> %gid, <3 x i32> undef", "<3 x i32> %e, <3 x i32> undef");
  // The position kept in a local variable that an anchor keeps alive.
  const std::string InVariable =
      edit(edit(edit(ComputeModule, "define void @glsl_main(<3 x i32> %size) {\n",
                     "declare void @\"VEM::AnchorVal\"(<3 x i32>*)\n"
                     "declare void @\"VEM::Keep\"(<3 x i32>*)\n"
                     "define void @glsl_main(<3 x i32> %size) {\n  %var = alloca <3 x i32>\n"),
                "  %c = shufflevector <3 x i32> %gid,",
                "  store <3 x i32> %gid, <3 x i32>* %var\n"
                "  call void @\"VEM::AnchorVal\"(<3 x i32>* %var)\n"
                "  %ld = load <3 x i32>, <3 x i32>* %var\n"
                "  %c = shufflevector <3 x i32> %ld,"),
           "ret void", "%again = load <3 x i32>, <3 x i32>* %var\n  ret void");
  // Rows that expect Check have write coordinates the pass accepts; rows that expect Elsewhere do
  // not. With %e0 in the sum, only element 0 of the local id has been inserted, and the write is
  // still accepted. With ugetgroupid(i32 0) in %g1, y is built from the wrong component of the
  // group id and the write is rejected. The last three rows use LocalOnly, which is rejected when
  // checked, so their unchanged flags show that the check did not run.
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
      {"global id through its variable", ModuleUpdate::ComputeShader, Check, InVariable, Check},
      {"variable filled twice", ModuleUpdate::ComputeShader, Check,
       edit(InVariable, "  %ld =", "  store <3 x i32> %e, <3 x i32>* %var\n  %ld ="), Elsewhere},
      {"variable filled with another value", ModuleUpdate::ComputeShader, Check,
       edit(InVariable, "store <3 x i32> %gid", "store <3 x i32> %e"), Elsewhere},
      {"variable handed to another call", ModuleUpdate::ComputeShader, Check,
       edit(InVariable, "call void @\"VEM::AnchorVal\"(", "call void @\"VEM::Keep\"("), Elsewhere},
      {"variable read before it is filled", ModuleUpdate::ComputeShader, Check,
       edit(edit(InVariable, "  %ld = load <3 x i32>, <3 x i32>* %var\n", ""),
            "  store <3 x i32> %gid",
            "  %ld = load <3 x i32>, <3 x i32>* %var\n  store <3 x i32> %gid"),
       Elsewhere},
      {"check not asked", ModuleUpdate::ComputeShader, 0, LocalOnly, 0},
      {"fragment shader", ModuleUpdate::FragmentShader, Check, LocalOnly, Check},
      {"vertex shader", ModuleUpdate::VertexShader, Check, LocalOnly, Check},
  };
  for (const FactCase &C : Cases)
    EXPECT_EQ(runWithRecords(C), C.expected) << C.name;
}

TEST(PreSerializationModuleUpdatePass, PositionW) {
  // The fact may be set only when every write to the position is known to leave 1.0 in element 3.
  // One unknown write is enough to lose it, and so is having no store at all.
  const uint32_t One = ModuleUpdate::PositionWIsOne;
  // In the base module, %a leaves element 3 undefined and %v then inserts 1.0 there, while the
  // other store is a constant ending in 1.0. The edit to "float 1.0, float 0.5" makes that
  // constant (0, 0, 1, 0.5), so a 1.0 in element 2 must not count. Passing the global to @anchor
  // is harmless because its parameter is readonly; @write has no such attribute. A load through an
  // element pointer is harmless as well, but a store through one is not.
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
  // Following the stored value goes from %a2 to %a, %b2, %b and back to %a2, so a walk without a
  // limit or a visited set would not end.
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
  // Both insertions touch only elements 0 and 1, so element 3 is in fact 1.0 on each path. The
  // expected 0 means the pass gives up on the cycle and leaves the fact unset, which is the
  // cautious answer.
  EXPECT_EQ(runWithRecords(C), 0u);
}

// Without records the module names its stage and the position global.
TEST(PreSerializationModuleUpdatePass, WithoutRecords) {
  std::string Vertex = edit(VertexModule, "@pos =", "@gl_Position =");
  // edit() changes only the first occurrence, so the loop renames the rest. It ends because the
  // new name does not contain "@pos"; the 4 is the length of the old name.
  for (size_t At; (At = Vertex.find("@pos")) != std::string::npos;)
    Vertex.replace(At, 4, "@gl_Position");
  // With no records to ask, this metadata is what tells the pass that the module is a vertex
  // shader.
  Vertex += "!glsl.shader_type = !{!0}\n!0 = !{!\"Vertex\"}\n";
  PassFixture T(Vertex);
  ModuleUpdate P;
  EXPECT_TRUE(T.runOnModule(P).areAllPreserved());
  // run() is called on an object held here because the flags are kept inside the pass and have to
  // be read from that same object. The run before it reported no change, so the module is still as
  // it was written.
  ModuleUpdate Run;
  Run.run(*T.M, T.MAM);
  EXPECT_EQ(Run.ownFlags(), ModuleUpdate::DefaultFlags | ModuleUpdate::PositionWIsOne);

  // This is the coordinate that ImageWriteCoordinates rejects, built from the local id alone, now
  // with the stage given by metadata.
  PassFixture Compute(
      edit(ComputeModule, "<3 x i32> %gid, <3 x i32> undef", "<3 x i32> %e, <3 x i32> undef") +
      "!glsl.shader_type = !{!0}\n!0 = !{!\"GLCompute\"}\n");
  ModuleUpdate ComputeRun;
  ComputeRun.run(*Compute.M, Compute.MAM);
  // The fact is added to DefaultFlags. With records it is recorded only when the check is asked
  // for, so the defaults have to include that request for this result to hold.
  EXPECT_EQ(ComputeRun.ownFlags(), ModuleUpdate::DefaultFlags | ModuleUpdate::ImageWriteElsewhere);
  EXPECT_EQ(ModuleUpdate::name(), "PreSerializationModuleUpdatePass");
}

} // namespace

namespace {

// Removing a clamp keeps the CFG analyses only; the switches and the stage
// gate it.
TEST(PreSerializationModuleUpdatePass, SizeClampNeedsBothSwitchesAndAStage) {
  // The coordinate is min(max(x, 0), size - 1). With a size of 8, x = 9 becomes 7 and x = -2
  // becomes 0. Once the clamp is removed, the fetch gets %x itself.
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
  // The rows cover both switches in two accepted stages, both switches in a stage that is not
  // accepted, and each switch alone in a fragment shader.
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
    // The sampling call is found by its place just before the return, which works whether the pass
    // changed the call or put a new one there.
    const auto *Sample = cast<CallInst>(
        T.M->getFunction("glsl_main")->getEntryBlock().getTerminator()->getPrevNode());
    // Operand 1 is the coordinate, and it equals the function's second argument only when the
    // clamp has been bypassed. Comparing with the expected flag also fails a row whose clamp
    // should have stayed.
    EXPECT_EQ(Sample->getArgOperand(1) == T.M->getFunction("glsl_main")->getArg(1), C.removed)
        << C.shaderType << " " << C.flags;
    EXPECT_EQ(PA.areAllPreserved(), !C.removed);
    EXPECT_TRUE(PA.allAnalysesInSetPreserved<CFGAnalyses>());
    // Removing a clamp is a change to the IR and not a fact, so the flag word must come back as it
    // went in.
    EXPECT_EQ(Records.flags, C.flags);
    T.verifies();
  }
}

} // namespace

namespace {

// Samples at ivec2(int(F.x), int(F.y)) with F the fragment coordinate.
const std::string PixelModule = R"(
@frag = global <4 x float> zeroinitializer
@other = global <4 x float> zeroinitializer
declare <4 x float> @"VEM::GetFragCoord"()
declare <4 x float> @"VEM::Sample.Fetch._s2d"(i32, <2 x i32>, i32, float)
define <4 x float> @glsl_main(i32 %s) {
  %f = load <4 x float>, <4 x float>* @frag
  %x = extractelement <4 x float> %f, i32 0
  %y = extractelement <4 x float> %f, i32 1
  %ix = fptosi float %x to i32
  %iy = fptosi float %y to i32
  %c0 = insertelement <2 x i32> undef, i32 %ix, i32 0
  %c = insertelement <2 x i32> %c0, i32 %iy, i32 1
  %r = call <4 x float> @"VEM::Sample.Fetch._s2d"(i32 %s, <2 x i32> %c, i32 3, float 2.0), !mediumPrecision !0
  ret <4 x float> %r
}
!0 = !{}
)";

TEST(PreSerializationModuleUpdatePass, IntegerPixelPosition) {
  const uint32_t Both = ModuleUpdate::SimplifySampling | ModuleUpdate::RewritePixelPosition;
  // The shuffle takes x and y as floats and the conversion to integers follows on the pair. The
  // element-wise instructions before it stay in the module but no longer feed the coordinate.
  const std::string ThroughShuffle =
      edit(PixelModule, "  %c = insertelement <2 x i32> %c0, i32 %iy, i32 1",
           "  %xy = shufflevector <4 x float> %f, <4 x float> undef, <2 x i32> <i32 0, i32 1>\n"
           "  %c = fptosi <2 x float> %xy to <2 x i32>");
  // The order is the reverse here: all four elements are converted first and the shuffle then
  // picks x and y from the integers.
  const std::string ConvertedFirst =
      edit(PixelModule, "  %c = insertelement <2 x i32> %c0, i32 %iy, i32 1",
           "  %fi = fptosi <4 x float> %f to <4 x i32>\n"
           "  %c = shufflevector <4 x i32> %fi, <4 x i32> undef, <2 x i32> <i32 0, i32 1>");
  // The getter returns integers in this module, so the coordinate is a bare shuffle with no float
  // position behind it that the new call could use. The row expects no rewrite.
  const std::string IntegerGetter =
      edit(edit(PixelModule, "declare <4 x float> @\"VEM::GetFragCoord\"()",
                "declare <4 x i32> @\"VEM::GetFragCoord\"()"),
           "  %c = insertelement <2 x i32> %c0, i32 %iy, i32 1",
           "  %g = call <4 x i32> @\"VEM::GetFragCoord\"()\n"
           "  %c = shufflevector <4 x i32> %g, <4 x i32> undef, <2 x i32> <i32 0, i32 1>");
  // Rows marked as rewritten reach x and y of the fragment coordinate by different routes. The
  // others break one condition each: the order or choice of elements, the source global, the
  // getter's declaration or type, a switch, or the stage.
  struct {
    const char *name;
    unsigned shaderType;
    uint32_t flags;
    std::string module;
    bool rewritten;
  } const Cases[] = {
      {"element by element from the global", ModuleUpdate::FragmentShader, Both, PixelModule, true},
      {"element by element from the getter", ModuleUpdate::FragmentShader, Both,
       edit(PixelModule, "  %f = load <4 x float>, <4 x float>* @frag",
            "  %f = call <4 x float> @\"VEM::GetFragCoord\"()"),
       true},
      {"converted after the shuffle", ModuleUpdate::FragmentShader, Both, ThroughShuffle, true},
      {"converted before the shuffle", ModuleUpdate::FragmentShader, Both, ConvertedFirst, true},
      {"compute shader", ModuleUpdate::ComputeShader, Both, PixelModule, true},
      {"shuffle without conversion", ModuleUpdate::FragmentShader, Both, IntegerGetter, false},
      {"shuffle of y and x", ModuleUpdate::FragmentShader, Both,
       edit(ThroughShuffle, "<i32 0, i32 1>", "<i32 1, i32 0>"), false},
      {"another global", ModuleUpdate::FragmentShader, Both,
       edit(PixelModule, "<4 x float>* @frag", "<4 x float>* @other"), false},
      {"x twice", ModuleUpdate::FragmentShader, Both, edit(PixelModule, "%f, i32 1", "%f, i32 0"),
       false},
      {"no getter in the module", ModuleUpdate::FragmentShader, Both,
       edit(PixelModule, "declare <4 x float> @\"VEM::GetFragCoord\"()\n", ""), false},
      {"rewrite not allowed", ModuleUpdate::FragmentShader,
       ModuleUpdate::SimplifySampling | ModuleUpdate::RemoveSizeClamps, PixelModule, false},
      {"simplification not asked", ModuleUpdate::FragmentShader, ModuleUpdate::RewritePixelPosition,
       PixelModule, false},
      {"geometry shader", 3, Both, PixelModule, false},
  };
  for (const auto &C : Cases) {
    PassFixture T(C.module);
    // An assertion and not an expectation, because the casts below rely on a well-formed module
    // that ends in a return of the sampled value.
    ASSERT_TRUE(T.verifies()) << C.name;
    FakeRecords Records(C.shaderType, C.flags);
    PreservedAnalyses PA = T.runOnModule(ModuleUpdate(&Records));
    EXPECT_TRUE(T.verifies()) << C.name;
    EXPECT_EQ(PA.areAllPreserved(), !C.rewritten) << C.name;
    Function *Main = T.M->getFunction("glsl_main");
    // The call is reached through the returned value, since a rewrite replaces it and a pointer
    // taken before the run would be stale.
    auto *Sample =
        cast<CallInst>(cast<ReturnInst>(Main->getEntryBlock().getTerminator())->getReturnValue());
    StringRef Callee = Sample->getCalledFunction()->getName();
    // The old name, "VEM::Sample.Fetch._s2d", lacks the ".NN.LOD." part, so the prefix tells the
    // two calls apart. Whatever follows the prefix is left open.
    EXPECT_EQ(Callee.startswith("VEM::Sample.Fetch._s2d.NN.LOD."), C.rewritten) << C.name;
    if (!C.rewritten)
      continue;
    // Level 0 at the float x and y, at the replaced call's precision.
    auto *XY = dyn_cast<ShuffleVectorInst>(Sample->getArgOperand(1));
    ASSERT_TRUE(XY) << C.name;
    // The mask picks elements 0 and 1, which are x and y, in that order.
    EXPECT_EQ(XY->getShuffleMask(), makeArrayRef<int>({0, 1})) << C.name;
    EXPECT_TRUE(XY->getType()->getScalarType()->isFloatTy()) << C.name;
    // The replaced call passed 2.0 in this place, so 0.0 shows that the level was set anew and not
    // carried over.
    EXPECT_EQ(cast<ConstantFP>(Sample->getArgOperand(3))->getValueAPF().convertToFloat(), 0.0f);
    // The 3 is the replaced call's third argument, which has to pass through unchanged.
    EXPECT_EQ(cast<ConstantInt>(Sample->getArgOperand(2))->getZExtValue(), 3u);
    EXPECT_TRUE(Sample->getMetadata("mediumPrecision")) << C.name;
    // With no uses left, the old call has been erased and not merely left behind without users.
    EXPECT_EQ(T.M->getFunction("VEM::Sample.Fetch._s2d")->getNumUses(), 0u) << C.name;
  }
}

// Samplers 1 and 3, each sampled once with an offset from a uniform.
const std::string OffsetModule = R"(
@_I9v00000010 = addrspace(10) global <2 x i32> zeroinitializer
@_I9v00000011 = addrspace(10) global <2 x i32> zeroinitializer
@_I9v00000012 = addrspace(10) global { <2 x i32> } zeroinitializer
@_I9v00000013 = global <2 x i32> zeroinitializer
@_I9v00000014 = addrspace(10) global i32 0
declare i32 @"VEM::SamplerIndex"(i32)
declare <4 x float> @"VEM::Sample.Offset.LOD._s2d"({ i32, i32, i32 }, <2 x float>, float, <2 x i32>)
declare <4 x float> @"VEM::Sample.Offset.LOD._s1df"({ i32, i32, i32 }, float, float, float)
declare <4 x float> @"VEM::Sample._s2d"({ i32, i32, i32 }, <2 x float>)
define <4 x float> @glsl_main({ i32, i32, i32 } %base, <2 x float> %c, i32 %n) {
  %i3 = call i32 @"VEM::SamplerIndex"(i32 3)
  %s3 = insertvalue { i32, i32, i32 } %base, i32 %i3, 2
  %i1 = call i32 @"VEM::SamplerIndex"(i32 1)
  %s1 = insertvalue { i32, i32, i32 } %base, i32 %i1, 2
  %o3 = load <2 x i32>, <2 x i32> addrspace(10)* @_I9v00000011
  %r3 = call <4 x float> @"VEM::Sample.Offset.LOD._s2d"({ i32, i32, i32 } %s3, <2 x float> %c, float 0.0, <2 x i32> %o3)
  %o1 = load <2 x i32>, <2 x i32> addrspace(10)* @_I9v00000010
  %r1 = call <4 x float> @"VEM::Sample.Offset.LOD._s2d"({ i32, i32, i32 } %s1, <2 x float> %c, float 0.0, <2 x i32> %o1)
  %sum = fadd <4 x float> %r3, %r1
  ret <4 x float> %sum
}
)";

TEST(PreSerializationModuleUpdatePass, UniformSampleOffsets) {
  const uint32_t Asked = ModuleUpdate::SimplifySampling | ModuleUpdate::RecordUniformOffsets;
  // Keys are the names of the globals without their "_I9" prefix, so @_I9v00000010 is recorded as
  // "v00000010". Sampler 3 is sampled first in the module, so having 1 first in the list shows
  // that the pass orders its reports by sampler index.
  const OffsetRecords Both = {{1, "v00000010"}, {3, "v00000011"}};
  // Expected whenever something disqualifies sampler 1: it then vanishes from the list, while
  // sampler 3 is still reported.
  const OffsetRecords ThreeOnly = {{3, "v00000011"}};
  // Adds a second use of sampler 1 after the existing ones. A use with a constant offset or with
  // none removes the sampler from the result, since a uniform offset must hold for each of its
  // samples.
  auto SampleOneAgain = [](const std::string &Call) {
    return edit(OffsetModule, "  %sum =", Call + "\n  %sum =");
  };
  // Sampler 1's index made by a call that takes a pointer first.
  auto IndexOfOne = [](const std::string &Arguments) {
    // Both variadic functions are declared in each such module, so a row can switch from one to
    // the other by changing the call alone. The arguments include the parentheses. In "(i8* null,
    // i32 0, i32 1)" the index is the third argument; "(i8* null, i32 1)" lacks it, and nothing is
    // recorded for sampler 1.
    return edit(edit(OffsetModule, "declare i32 @\"VEM::SamplerIndex\"(i32)",
                     "declare i32 @\"VEM::SamplerIndex\"(i32)\n"
                     "declare i32 @\"VEM::GetSamplerIndex_s\"(i8*, ...)\n"
                     "declare i32 @\"VEM::GetSamplerSize_s\"(i8*, ...)"),
                "@\"VEM::SamplerIndex\"(i32 1)",
                "(i8*, ...) @\"VEM::GetSamplerIndex_s\"" + Arguments);
  };
  // Swaps only the load behind sampler 1's offset, so the replacement must also define %o1 as a <2
  // x i32>.
  auto OffsetOfOne = [](const std::string &Load) {
    return edit(OffsetModule, "%o1 = load <2 x i32>, <2 x i32> addrspace(10)* @_I9v00000010", Load);
  };
  // In the row past 32 bits, the index 4294967296 is 2 to the power 32, which would become 0 if
  // cut to 32 bits. The expected entry holds UINT32_MAX instead, and it sorts after sampler 3. In
  // the row with two uniforms, the added call %k is met before %r1, so the later "v00000010"
  // replaces "v00000011".
  struct {
    const char *name;
    unsigned shaderType;
    uint32_t flags;
    std::string module;
    OffsetRecords expected;
  } const Cases[] = {
      {"two samplers in index order", ModuleUpdate::FragmentShader, Asked, OffsetModule, Both},
      {"vertex shader", ModuleUpdate::VertexShader, Asked, OffsetModule, Both},
      {"also a constant offset", ModuleUpdate::FragmentShader, Asked,
       SampleOneAgain("  %k = call <4 x float> @\"VEM::Sample.Offset.LOD._s2d\"({ i32, i32, i32 } "
                      "%s1, <2 x float> %c, float 0.0, <2 x i32> <i32 1, i32 1>)"),
       ThreeOnly},
      {"also sampled without offset", ModuleUpdate::FragmentShader, Asked,
       SampleOneAgain(
           "  %k = call <4 x float> @\"VEM::Sample._s2d\"({ i32, i32, i32 } %s1, <2 x float> %c)"),
       ThreeOnly},
      // Users come in use-list order, the reverse of the order written.
      {"two uniforms: the last in use-list order", ModuleUpdate::FragmentShader, Asked,
       SampleOneAgain("  %p = load <2 x i32>, <2 x i32> addrspace(10)* @_I9v00000011\n"
                      "  %k = call <4 x float> @\"VEM::Sample.Offset.LOD._s2d\"({ i32, i32, i32 } "
                      "%s1, <2 x float> %c, float 0.0, <2 x i32> %p)"),
       Both},
      {"offset converted to float",
       ModuleUpdate::FragmentShader,
       Asked,
       SampleOneAgain("  %q = load i32, i32 addrspace(10)* @_I9v00000014\n"
                      "  %qf = sitofp i32 %q to float\n"
                      "  %k = call <4 x float> @\"VEM::Sample.Offset.LOD._s1df\"({ i32, i32, i32 } "
                      "%s1, float 0.0, float 0.0, float %qf)"),
       {{1, "v00000014"}, {3, "v00000011"}}},
      {"offset from a structure", ModuleUpdate::FragmentShader, Asked,
       OffsetOfOne("%o1 = load <2 x i32>, <2 x i32> addrspace(10)* getelementptr ({ <2 x i32> }, "
                   "{ <2 x i32> } addrspace(10)* @_I9v00000012, i32 0, i32 0)"),
       ThreeOnly},
      {"offset from private memory", ModuleUpdate::FragmentShader, Asked,
       OffsetOfOne("%o1 = load <2 x i32>, <2 x i32>* @_I9v00000013"), ThreeOnly},
      {"index call of the code generator", ModuleUpdate::FragmentShader, Asked,
       IndexOfOne("(i8* null, i32 0, i32 1)"), Both},
      {"its symbol id not a constant", ModuleUpdate::FragmentShader, Asked,
       IndexOfOne("(i8* null, i32 0, i32 %n)"), ThreeOnly},
      {"its symbol id missing", ModuleUpdate::FragmentShader, Asked,
       IndexOfOne("(i8* null, i32 1)"), ThreeOnly},
      {"another call with a pointer first", ModuleUpdate::FragmentShader, Asked,
       edit(IndexOfOne("(i8* null, i32 0, i32 1)"), "@\"VEM::GetSamplerIndex_s\"(i8* null",
            "@\"VEM::GetSamplerSize_s\"(i8* null"),
       ThreeOnly},
      {"index not a constant", ModuleUpdate::FragmentShader, Asked,
       edit(OffsetModule, "SamplerIndex\"(i32 1)", "SamplerIndex\"(i32 %n)"), ThreeOnly},
      {"sampler not made by a call", ModuleUpdate::FragmentShader, Asked,
       edit(OffsetModule, "i32 %i1, 2", "i32 %n, 2"), ThreeOnly},
      {"index past 32 bits",
       ModuleUpdate::FragmentShader,
       Asked,
       edit(edit(OffsetModule, "declare i32 @\"VEM::SamplerIndex\"(i32)",
                 "declare i32 @\"VEM::SamplerIndex\"(i32)\n"
                 "declare i32 @\"VEM::SamplerIndex64\"(i64)"),
            "@\"VEM::SamplerIndex\"(i32 1)", "@\"VEM::SamplerIndex64\"(i64 4294967296)"),
       {{3, "v00000011"}, {UINT32_MAX, "v00000010"}}},
      {"recording not asked",
       ModuleUpdate::FragmentShader,
       ModuleUpdate::SimplifySampling,
       OffsetModule,
       {}},
      {"simplification not asked",
       ModuleUpdate::FragmentShader,
       ModuleUpdate::RecordUniformOffsets,
       OffsetModule,
       {}},
      {"tessellation shader", 5, Asked, OffsetModule, {}},
  };
  for (const auto &C : Cases) {
    PassFixture T(C.module);
    ASSERT_TRUE(T.verifies()) << C.name;
    FakeRecords Records(C.shaderType, C.flags);
    // Offsets go to the records and leave the IR alone, so everything stays preserved even when
    // entries are written.
    EXPECT_TRUE(T.runOnModule(ModuleUpdate(&Records)).areAllPreserved()) << C.name;
    // Compares length, order, indices and keys together, so a surplus or repeated entry fails as
    // well.
    EXPECT_EQ(Records.offsets, C.expected) << C.name;
  }
}

// Calls rewritten by step 1 are sampling calls that step 2 sees.
TEST(PreSerializationModuleUpdatePass, RewrittenCallsKeepTheirOffsets) {
  // A single sampling call has both a clamped coordinate and a uniform offset, so both steps apply
  // to the same call.
  PassFixture T(R"(
@_I9v00000010 = addrspace(10) global <2 x i32> zeroinitializer
declare i32 @"VEM::SamplerIndex"(i32)
declare i32 @llvm.zyt.max.i32(i32, i32)
declare i32 @llvm.zyt.min.i32(i32, i32)
declare i32 @"VEM::SampleDim._s1d"({ i32, i32, i32 })
declare <4 x float> @"VEM::Sample.Offset.LOD._s1d"({ i32, i32, i32 }, i32, float, <2 x i32>)
define <4 x float> @glsl_main({ i32, i32, i32 } %base, i32 %x) {
  %i = call i32 @"VEM::SamplerIndex"(i32 2)
  %s = insertvalue { i32, i32, i32 } %base, i32 %i, 2
  %size = call i32 @"VEM::SampleDim._s1d"({ i32, i32, i32 } %s)
  %last = add i32 %size, -1
  %low = call i32 @llvm.zyt.max.i32(i32 %x, i32 0)
  %clamped = call i32 @llvm.zyt.min.i32(i32 %low, i32 %last)
  %o = load <2 x i32>, <2 x i32> addrspace(10)* @_I9v00000010
  %r = call <4 x float> @"VEM::Sample.Offset.LOD._s1d"({ i32, i32, i32 } %s, i32 %clamped, float 0.0, <2 x i32> %o)
  ret <4 x float> %r
}
)");
  // The clamp removal and the recording each need their own switch besides SimplifySampling, so
  // all three are set.
  FakeRecords Records(ModuleUpdate::FragmentShader, ModuleUpdate::SimplifySampling |
                                                        ModuleUpdate::RemoveSizeClamps |
                                                        ModuleUpdate::RecordUniformOffsets);
  // The lost analyses show that step 1 really removed the clamp; otherwise the list below would
  // say nothing about a rewritten call.
  EXPECT_FALSE(T.runOnModule(ModuleUpdate(&Records)).areAllPreserved());
  // One entry for sampler 2 means that the call still has its sampler and its offset operand after
  // the rewrite, and that it is counted once.
  EXPECT_EQ(Records.offsets, (OffsetRecords{{2, "v00000010"}}));
}

} // namespace
