// The compute set-up's work-group forms by their results: the module just
// before the set-up and the module after it run as whole work-groups on the
// host over the same buffer, each dispatched as the driver dispatches its
// form, and must leave the same buffer behind.
#include "GLSLRoadFixture.h"
#include "JitHarness.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/SourceMgr.h"

#include <array>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc {
namespace {

// The buffer the shaders use: the counter at word 0, data[] after it.
constexpr uint32_t StorageWords = 4096;
using Sizes3 = std::array<uint32_t, 3>;

// Makes the module of Text runnable on the host: the buffer block becomes
// StorageWords words of storage, the total-size input holds Total, the
// anchor calls go, size queries become Local (what the driver answers),
// a kernel "run" calls main, and "word" and "setWord" reach the storage.
std::unique_ptr<Module> runnableModule(LLVMContext &Ctx, const std::string &Text,
                                       const Sizes3 &Local, uint32_t Total) {
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Diagnostic, Ctx);
  EXPECT_TRUE(M) << Diagnostic.getMessage().str();
  if (!M)
    return nullptr;
  Type *I32 = Type::getInt32Ty(Ctx);
  auto *StorageType = ArrayType::get(I32, StorageWords);
  auto *Storage = new GlobalVariable(*M, StorageType, false, GlobalValue::InternalLinkage,
                                     ConstantAggregateZero::get(StorageType), "storage", nullptr,
                                     GlobalValue::NotThreadLocal, 1);
  std::vector<GlobalVariable *> Buffers;
  for (GlobalVariable &G : M->globals()) {
    if (G.hasInitializer())
      continue;
    if (G.getAddressSpace() == 1) {
      Buffers.push_back(&G);
      continue;
    }
    // The total-size input: element 0 is the number of ids in x.
    Constant *Init = Constant::getNullValue(G.getValueType());
    if (auto *V = dyn_cast<FixedVectorType>(G.getValueType()))
      if (V->getElementType()->isIntegerTy(32))
        Init = ConstantExpr::getInsertElement(Init, ConstantInt::get(I32, Total),
                                              ConstantInt::get(I32, 0));
    G.setInitializer(Init);
    G.setLinkage(GlobalValue::InternalLinkage);
  }
  EXPECT_EQ(Buffers.size(), 1u);
  for (GlobalVariable *G : Buffers) {
    G->replaceAllUsesWith(ConstantExpr::getBitCast(Storage, G->getType()));
    G->eraseFromParent();
  }
  for (Function &F : make_early_inc_range(M->functions())) {
    bool Anchor = F.getName().startswith("VEM::Anchor");
    bool SizeQuery = F.getName() == "VEM::GetLocalWorkgroupSize";
    if (!Anchor && !SizeQuery)
      continue;
    for (User *U : make_early_inc_range(F.users())) {
      auto *Call = cast<CallInst>(U);
      if (SizeQuery) {
        uint64_t Component = cast<ConstantInt>(Call->getArgOperand(0))->getZExtValue();
        Call->replaceAllUsesWith(ConstantInt::get(I32, Local[Component]));
      }
      Call->eraseFromParent();
    }
  }

  IRBuilder<> B(Ctx);
  auto *Run = Function::Create(FunctionType::get(B.getVoidTy(), false),
                               GlobalValue::ExternalLinkage, "run", *M);
  Run->setCallingConv(CallingConv::SPIR_KERNEL);
  B.SetInsertPoint(BasicBlock::Create(Ctx, "", Run));
  B.CreateCall(M->getFunction("glsl_main"));
  B.CreateRetVoid();
  auto *Word = Function::Create(FunctionType::get(I32, {I32}, false), GlobalValue::ExternalLinkage,
                                "word", *M);
  B.SetInsertPoint(BasicBlock::Create(Ctx, "", Word));
  B.CreateRet(
      B.CreateLoad(I32, B.CreateGEP(StorageType, Storage, {B.getInt32(0), Word->getArg(0)})));
  auto *SetWord = Function::Create(FunctionType::get(B.getVoidTy(), {I32, I32}, false),
                                   GlobalValue::ExternalLinkage, "setWord", *M);
  B.SetInsertPoint(BasicBlock::Create(Ctx, "", SetWord));
  B.CreateStore(SetWord->getArg(1),
                B.CreateGEP(StorageType, Storage, {B.getInt32(0), SetWord->getArg(0)}));
  B.CreateRetVoid();
  return M;
}

// One run of a module: its storage after the dispatch of Global ids in
// groups of Local, the storage first holding Initial.
std::vector<uint32_t> runForm(const std::string &Text, const Sizes3 &Global, const Sizes3 &Local,
                              uint32_t Total, const std::vector<uint32_t> &Initial) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = runnableModule(Ctx, Text, Local, Total);
  if (!M)
    return {};
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  jit::JitModule J(*M, Options);
  EXPECT_TRUE(J.ok());
  if (!J.ok())
    return {};
  for (uint32_t I = 0; I < Initial.size(); ++I)
    J.call<void>("setWord", I, Initial[I]);
  jit::NDRange Range;
  Range.workDim = 3;
  for (unsigned D = 0; D < 3; ++D) {
    Range.global[D] = Global[D];
    Range.local[D] = Local[D];
  }
  J.runKernel("run", Range, jit::RunMode::WorkGroup);
  std::vector<uint32_t> Words(StorageWords);
  for (uint32_t I = 0; I < StorageWords; ++I)
    Words[I] = J.call<uint32_t>("word", I);
  return Words;
}

class ComputeFormsExecution : public GLSLRoadFixture {
protected:
  // The module texts before and after the set-up of Source, with the forms
  // Allowed and the fact that lets atomics be accumulated.
  std::array<std::string, 2> compileForms(const std::string &Source, uint32_t Allowed) {
    Data.state->stageOptionFlags = Allowed;
    RoadOutcome Out =
        compile(Source, 2, false, [](GLSLObservePoint Point, Module &, ShaderModuleFlags &Flags) {
          if (Point == GLSLObservePoint::AfterFirstPipeline)
            Flags.factFlags |= 0x1000;
        });
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    Kinds = Data.state->computeLoopKinds & Allowed;
    return {Out.Text[GLSLObservePoint::AfterFirstPipeline],
            Out.Text[GLSLObservePoint::AfterContextSetup]};
  }
  uint32_t Kinds = 0;
};

std::string computeShader(const char *Layout, const char *Body) {
  return std::string("#version 430\nlayout(") + Layout +
         ") in;\nlayout(std430) buffer B { uint counter; uint data[]; };\nvoid main() {\n" + Body +
         "\n}\n";
}

// The data words every run starts from: data[i] = i % 7 + 1.
std::vector<uint32_t> initialWords() {
  std::vector<uint32_t> Words(1 + 1024, 0);
  for (uint32_t I = 0; I < 1024; ++I)
    Words[1 + I] = I % 7 + 1;
  return Words;
}

// Groups no form applies to run as they are, with the size queries folded
// to their group's size.
TEST_F(ComputeFormsExecution, GroupsWithoutAFormComputeTheSame) {
  struct Case {
    const char *layout;
    Sizes3 local, global;
  } Cases[] = {
      {"local_size_x = 4, local_size_y = 4, local_size_z = 2", {4, 4, 2}, {8, 8, 4}},
      {"local_size_x = 32", {32, 1, 1}, {128, 1, 1}},
  };
  const char *Body = "uvec3 g = gl_GlobalInvocationID;\n"
                     "data[g.x + 128u * g.y + 512u * g.z] = g.x * 3u + g.y * 5u + g.z;";
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.layout);
    std::array<std::string, 2> Texts = compileForms(computeShader(C.layout, Body), 3);
    EXPECT_EQ(Kinds, 0u);
    std::vector<uint32_t> Before = runForm(Texts[0], C.global, C.local, C.global[0], {});
    std::vector<uint32_t> After = runForm(Texts[1], C.global, C.local, C.global[0], {});
    ASSERT_EQ(Before.size(), StorageWords);
    EXPECT_EQ(After, Before);
    EXPECT_EQ(Before[1 + 5], 15u);
  }
}

// One-invocation groups reshaped to 8 x 8: the driver dispatches the same
// ids in groups of the new size, and every id writes what it wrote before.
TEST_F(ComputeFormsExecution, ReshapedGroupsComputeTheSame) {
  std::array<std::string, 2> Texts = compileForms(
      computeShader("local_size_x = 1",
                    "uvec3 g = gl_GlobalInvocationID;\ndata[g.x + 16u * g.y] = g.x * 100u + g.y "
                    "+ 1u;"),
      1);
  ASSERT_EQ(Kinds, 1u);
  std::vector<uint32_t> Before = runForm(Texts[0], {16, 16, 1}, {1, 1, 1}, 16, {});
  std::vector<uint32_t> After = runForm(Texts[1], {16, 16, 1}, {8, 8, 1}, 16, {});
  ASSERT_EQ(Before.size(), StorageWords);
  EXPECT_EQ(After, Before);
  EXPECT_EQ(Before[1 + 3 + 16 * 5], 306u);
}

// Accumulated atomics: one group of 4 x 2 invocations, each summing up to
// 256 ids in x, updates each location by what Total ids in x, twice over in
// y, did one by one; two atomics at different locations keep their own.
TEST_F(ComputeFormsExecution, AccumulatedAtomicsComputeTheSame) {
  const uint32_t Total = 1000;
  std::array<std::string, 2> Texts =
      compileForms(computeShader("local_size_x = 4, local_size_y = 2",
                                 "atomicAdd(counter, data[gl_GlobalInvocationID.x]);\n"
                                 "atomicAdd(data[3000], 2u);"),
                   2);
  ASSERT_EQ(Kinds, 2u);
  std::vector<uint32_t> Initial = initialWords();
  std::vector<uint32_t> Before = runForm(Texts[0], {Total, 2, 1}, {4, 2, 1}, Total, Initial);
  std::vector<uint32_t> After = runForm(Texts[1], {4, 2, 1}, {4, 2, 1}, Total, Initial);
  ASSERT_EQ(Before.size(), StorageWords);
  EXPECT_EQ(After, Before);
  uint32_t Sum = 0;
  for (uint32_t I = 0; I < Total; ++I)
    Sum += Initial[1 + I];
  EXPECT_EQ(Before[0], 2 * Sum);
  EXPECT_EQ(Before[1 + 3000], 2 * 2 * Total);
}

} // namespace
} // namespace pxc
