// The compute stage's context set-up through the whole road: the size
// recorded for the writer, and the work-group forms with their refusals.
#include "GLSLRoadFixture.h"

#include "llvm/IR/Instructions.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace pxc;

namespace {

// Compiles a compute shader, then judges the set-up by the module text captured after it and by
// the words left in the compiler state. A form is taken only when its option bit allows it and the
// shader qualifies: bit 1 is reshaping, bit 2 is accumulation.
class ComputeContextTest : public GLSLRoadFixture {
protected:
  // Compiles a compute shader with the forms Allowed (stageOptionFlags)
  // and, with Accumulable, the fact that lets atomics be accumulated.
  RoadOutcome compileCompute(const std::string &Source, uint32_t Allowed, bool Accumulable) {
    // This word carries the allowance in and the outcome back: a group that takes no form turns 3
    // into 0. It is therefore written afresh before each compile.
    Data.state->stageOptionFlags = Allowed;
    return compile(Source, 2, false,
                   [&](GLSLObservePoint Point, llvm::Module &, ShaderModuleFlags &Flags) {
                     // The fact goes in after the first pipeline and before the context set-up,
                     // the step whose choice of form it influences.
                     if (Point == GLSLObservePoint::AfterFirstPipeline && Accumulable)
                       Flags.factFlags |= 0x1000;
                   });
  }
  // A compile that never reached the set-up gives an empty string, so a check for required text
  // fails with a message instead of the lookup going wrong.
  std::string contextText(const RoadOutcome &Out) {
    auto It = Out.Text.find(GLSLObservePoint::AfterContextSetup);
    return It == Out.Text.end() ? std::string() : It->second;
  }
  static bool has(const std::string &Text, const char *Part) {
    return Text.find(Part) != std::string::npos;
  }
};

// Layout is pasted between the parentheses of the input layout. The bodies can rely on a buffer
// with counter at offset 0 and, under std430, data starting at offset 4.
std::string shader(const char *Layout, const char *Declarations, const char *Body) {
  return std::string("#version 430\nlayout(") + Layout +
         ") in;\nlayout(std430) buffer B { uint counter; uint data[]; };\n" + Declarations +
         "\nvoid main() {\n" + Body + "\n}\n";
}

const char *const GlobalIdStore = "data[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.y;";
// The result of the add is dropped, which accumulation depends on; a body that uses the result is
// among the refused ones below.
const char *const CounterAdd = "atomicAdd(counter, data[gl_GlobalInvocationID.x]);";

// Groups no form applies to keep their size and their body.
TEST_F(ComputeContextTest, GroupsWithoutAFormKeepTheirSize) {
  // All three layouts come to 32 invocations: 4 * 4 * 2, 32 * 1 * 1 and 8 * 4 * 1, where a
  // dimension left out counts as 1.
  struct Case {
    const char *layout;
    const char *size;
  } Cases[] = {
      {"local_size_x = 4, local_size_y = 4, local_size_z = 2", "!{!\"4\", !\"4\", !\"2\"}"},
      {"local_size_x = 32", "!{!\"32\", !\"1\", !\"1\"}"},
      {"local_size_x = 8, local_size_y = 4", "!{!\"8\", !\"4\", !\"1\"}"},
  };
  for (const Case &C : Cases) {
    // Both forms are allowed and the fact is set, so the outcome is down to the shader and not to
    // a missing permission.
    RoadOutcome Out = compileCompute(shader(C.layout, "", GlobalIdStore), 3, true);
    EXPECT_TRUE(Out.Ok) << C.layout << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    std::string Text = contextText(Out);
    EXPECT_TRUE(has(Text, C.size)) << Text;
    EXPECT_FALSE(has(Text, "continue:"));
    EXPECT_FALSE(has(Text, "main-loop-cond"));
    EXPECT_FALSE(has(Text, "VEM::GetLocalWorkgroupSize"));
    EXPECT_FALSE(has(Text, "call void @\"VEM::AnchorVal"));
    EXPECT_EQ(Data.state->computeLoopKinds, 0u) << C.layout;
    EXPECT_EQ(Data.state->stageOptionFlags, 0u);
  }
}

// A one-invocation group allowed to be reshaped runs in 8 x 8 groups with
// the global id recomputed from them.
TEST_F(ComputeContextTest, SingleInvocationGroupIsReshaped) {
  // Only bit 1 is allowed and the fact stays unset, which shows that reshaping does not depend on
  // it.
  RoadOutcome Out = compileCompute(shader("local_size_x = 1", "", GlobalIdStore), 1, false);
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_TRUE(Out.BrokenAt.empty());
  std::string Text = contextText(Out);
  EXPECT_TRUE(has(Text, "!{!\"8\", !\"8\", !\"1\"}")) << Text;
  EXPECT_TRUE(has(Text, "continue:")) << Text;
  EXPECT_FALSE(has(Text, "VEM::GetLocalWorkgroupSize"));
  EXPECT_FALSE(has(Text, "call void @\"VEM::AnchorVal"));
  // The kind and the option word both name the form taken, here 1; the accumulating case below
  // leaves 2 in both.
  EXPECT_EQ(Data.state->computeLoopKinds, 1u);
  EXPECT_EQ(Data.state->stageOptionFlags, 1u);
  // The clean-up it asked for runs before the writer.
  EXPECT_NE(std::find(Out.ModulePasses.begin(), Out.ModulePasses.end(), "BreakConstExprPass"),
            Out.ModulePasses.end());
}

// Additive atomics of a small group, allowed to be accumulated, are summed
// privately over 256 ids and applied once at the exit.
TEST_F(ComputeContextTest, SmallGroupAccumulatesItsAtomics) {
  // The group has 4 * 2 = 8 invocations, against 32 in the groups that keep their size.
  RoadOutcome Out =
      compileCompute(shader("local_size_x = 4, local_size_y = 2", "", CounterAdd), 2, true);
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_TRUE(Out.BrokenAt.empty());
  std::string Text = contextText(Out);
  for (const char *Part : {"gidxID", "main-loop-cond:", "main-loop-body:", "new-exit:",
                           "accumlation", "icmp ult", "atomicrmw add"})
    EXPECT_TRUE(has(Text, Part)) << Part << "\n" << Text;
  EXPECT_FALSE(has(Text, "llvm.minnum"));
  EXPECT_EQ(Data.state->computeLoopKinds, 2u);
  EXPECT_EQ(Data.state->stageOptionFlags, 2u);
}

// Atomics on different locations each keep their own location when they
// are applied at the exit.
TEST_F(ComputeContextTest, AccumulatedAtomicsKeepTheirOwnLocations) {
  // Set by hand because this test passes its own callback to compile instead of going through
  // compileCompute.
  Data.state->stageOptionFlags = 2;
  // Looked at while the module lives: the compile frees it.
  size_t AtomicCount = 0;
  // Starts false so that a callback that returns early, or never reaches the set-up, fails the
  // test.
  bool OwnLocations = false;
  RoadOutcome Out =
      compile(shader("local_size_x = 4, local_size_y = 2", "",
                     "atomicAdd(counter, gl_GlobalInvocationID.x); atomicAdd(data[3], 2u);"),
              2, false, [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &Flags) {
                // The one callback serves two points: it plants the fact at the earlier one and
                // inspects the resulting module at the later one.
                if (Point == GLSLObservePoint::AfterFirstPipeline)
                  Flags.factFlags |= 0x1000;
                if (Point != GLSLObservePoint::AfterContextSetup)
                  return;
                std::vector<const llvm::Value *> Addresses;
                for (llvm::BasicBlock &BB : *M.getFunction("glsl_main"))
                  for (llvm::Instruction &I : BB)
                    if (auto *RMW = llvm::dyn_cast<llvm::AtomicRMWInst>(&I)) {
                      // An atomic left inside the loop would be applied once per id instead of
                      // once for the whole sum.
                      EXPECT_EQ(BB.getName(), "new-exit");
                      // Casts are stripped so that two differently typed views of one address
                      // still compare as the same value.
                      Addresses.push_back(RMW->getPointerOperand()->stripPointerCasts());
                    }
                AtomicCount = Addresses.size();
                // Guards the two index accesses below; the count itself is checked after the
                // compile.
                if (AtomicCount != 2)
                  return;
                auto *First = llvm::dyn_cast<llvm::GetElementPtrInst>(Addresses[0]);
                auto *Second = llvm::dyn_cast<llvm::GetElementPtrInst>(Addresses[1]);
                // Different values are not proof enough, since two separate instructions can
                // compute the same address, so identical address computations count as one
                // location. In this buffer counter lies at offset 0 and data[3] at 4 + 3 * 4 = 16.
                OwnLocations = Addresses[0] != Addresses[1] &&
                               !(First && Second && First->isIdenticalTo(Second));
              });
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_EQ(AtomicCount, 2u);
  EXPECT_TRUE(OwnLocations);
}

// What keeps a group from the forms.
TEST_F(ComputeContextTest, FormsAreRefused) {
  // The group size is the one that accumulates above, so what differs is the body: a result that
  // is read, an atomic that is not additive, shared memory, a barrier, or a value taken from the
  // local id.
  struct Case {
    const char *name;
    const char *declarations;
    const char *body;
  } Cases[] = {
      {"used atomic result", "", "data[0] = atomicAdd(counter, 1u);"},
      {"exchange", "", "atomicAdd(counter, 1u); atomicExchange(data[1], 2u);"},
      {"shared variable", "shared uint s;", "s = gl_GlobalInvocationID.x; atomicAdd(counter, s);"},
      {"barrier", "", "atomicAdd(counter, 1u); barrier();"},
      {"local id", "", "atomicAdd(counter, gl_LocalInvocationID.x);"},
  };
  for (const Case &C : Cases) {
    RoadOutcome Out = compileCompute(
        shader("local_size_x = 4, local_size_y = 2", C.declarations, C.body), 3, true);
    EXPECT_TRUE(Out.BrokenAt.empty()) << C.name;
    std::string Text = contextText(Out);
    EXPECT_FALSE(has(Text, "main-loop-cond")) << C.name;
    EXPECT_FALSE(has(Text, "continue:")) << C.name;
    // Both bits went in as 3, and a refusal clears them.
    EXPECT_EQ(Data.state->stageOptionFlags, 0u) << C.name;
  }
}

// The module passes after the set-up for the request words the compute
// set-up makes: the form's clean-up, or the image-format bodies' inlining.
TEST_F(ComputeContextTest, SecondPipelineFollowsTheRequests) {
  // These passes end the pipeline in every case, so a case lists only what comes before them.
  const std::vector<std::string> Tail = {"FoldStaticOffsetsPass", "ModuleToFunctionPassAdaptor",
                                         "PXWriterPass", "GlobalInfoUpdatePass"};
  // If the set-up pass never ran, the search yields the end and the slice is empty, which then
  // shows up as a mismatch.
  auto SecondPipeline = [](const RoadOutcome &Out) {
    auto Start =
        std::find(Out.ModulePasses.begin(), Out.ModulePasses.end(), "glslCompilerInitContextPass");
    return std::vector<std::string>(Start, Out.ModulePasses.end());
  };
  // Clean-up is expected only where something asked for it: the last case allows both forms, yet
  // its 32 invocations without atomics take neither, so BreakConstExprPass is absent. The image
  // case allows no form and still gets the clean-up, with the inliner ahead of it.
  struct Case {
    const char *name;
    std::string source;
    uint32_t allowed;
    std::vector<std::string> head;
  } Cases[] = {
      {"reshaping (0x7c)",
       shader("local_size_x = 1", "", GlobalIdStore),
       1,
       {"glslCompilerInitContextPass", "ModuleToFunctionPassAdaptor", "BreakConstExprPass"}},
      {"accumulation (0x6c)",
       shader("local_size_x = 4, local_size_y = 2", "", CounterAdd),
       2,
       {"glslCompilerInitContextPass", "ModuleToFunctionPassAdaptor", "BreakConstExprPass"}},
      {"image format (0x29)",
       "#version 430\nlayout(local_size_x = 8) in;\nlayout(rgba8) uniform writeonly image2D img;\n"
       "void main() { imageStore(img, ivec2(gl_GlobalInvocationID.xy), vec4(1.0)); }\n",
       0,
       {"glslCompilerInitContextPass", "LeanAlwaysInlinerPass", "ModuleToFunctionPassAdaptor",
        "BreakConstExprPass"}},
      {"nothing asked",
       shader("local_size_x = 32", "", GlobalIdStore),
       3,
       {"glslCompilerInitContextPass", "ModuleToFunctionPassAdaptor"}},
  };
  for (Case &C : Cases) {
    RoadOutcome Out = compileCompute(C.source, C.allowed, true);
    EXPECT_TRUE(Out.Ok) << C.name << Out.Log;
    std::vector<std::string> Expected = C.head;
    Expected.insert(Expected.end(), Tail.begin(), Tail.end());
    // Whole lists are compared, so an extra, missing or reordered pass fails. Reshaping, for
    // example, expects 3 + 4 = 7 names.
    EXPECT_EQ(SecondPipeline(Out), Expected) << C.name;
  }
}

} // namespace
