// The bodies main's end gives the sub-group functions and the compute
// stage gives the invocation-id functions, run on the host: every
// invocation of a work-group calls them and the results are compared with
// what GLSL defines.
#include "GLSLRoadFixture.h"
#include "JitHarness.h"
#include "TranslatorFixture.h"

#include "glsl/codegen/SubgroupBodies.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/SourceMgr.h"

#include <array>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc {
namespace {

// Each invocation writes, at 24 words per local id: the five masks (Eq,
// Ge, Gt, Le, Lt, four words each), its invocation id and the size.
const char *const MaskKernel = R"(
target triple = "zyt64"
declare <4 x i32> @"VEM::GetSubgroupEqMask"()
declare <4 x i32> @"VEM::GetSubgroupGeMask"()
declare <4 x i32> @"VEM::GetSubgroupGtMask"()
declare <4 x i32> @"VEM::GetSubgroupLeMask"()
declare <4 x i32> @"VEM::GetSubgroupLtMask"()
declare i32 @"VEM::GetSubgroupInvocationID"()
declare i32 @"VEM::GetSubgroupSize"()
declare i32 @llvm.zyt.ugetlocalid(i32)

define void @put(i32 addrspace(1)* %out, i32 %at, <4 x i32> %m) {
  %a0 = getelementptr i32, i32 addrspace(1)* %out, i32 %at
  %m0 = extractelement <4 x i32> %m, i32 0
  store i32 %m0, i32 addrspace(1)* %a0
  %at1 = add i32 %at, 1
  %a1 = getelementptr i32, i32 addrspace(1)* %out, i32 %at1
  %m1 = extractelement <4 x i32> %m, i32 1
  store i32 %m1, i32 addrspace(1)* %a1
  %at2 = add i32 %at, 2
  %a2 = getelementptr i32, i32 addrspace(1)* %out, i32 %at2
  %m2 = extractelement <4 x i32> %m, i32 2
  store i32 %m2, i32 addrspace(1)* %a2
  %at3 = add i32 %at, 3
  %a3 = getelementptr i32, i32 addrspace(1)* %out, i32 %at3
  %m3 = extractelement <4 x i32> %m, i32 3
  store i32 %m3, i32 addrspace(1)* %a3
  ret void
}

define spir_kernel void @masks(i32 addrspace(1)* %out) {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %base = mul i32 %lid, 24
  %eq = call <4 x i32> @"VEM::GetSubgroupEqMask"()
  call void @put(i32 addrspace(1)* %out, i32 %base, <4 x i32> %eq)
  %b1 = add i32 %base, 4
  %ge = call <4 x i32> @"VEM::GetSubgroupGeMask"()
  call void @put(i32 addrspace(1)* %out, i32 %b1, <4 x i32> %ge)
  %b2 = add i32 %base, 8
  %gt = call <4 x i32> @"VEM::GetSubgroupGtMask"()
  call void @put(i32 addrspace(1)* %out, i32 %b2, <4 x i32> %gt)
  %b3 = add i32 %base, 12
  %le = call <4 x i32> @"VEM::GetSubgroupLeMask"()
  call void @put(i32 addrspace(1)* %out, i32 %b3, <4 x i32> %le)
  %b4 = add i32 %base, 16
  %lt = call <4 x i32> @"VEM::GetSubgroupLtMask"()
  call void @put(i32 addrspace(1)* %out, i32 %b4, <4 x i32> %lt)
  %b5 = add i32 %base, 20
  %id = call i32 @"VEM::GetSubgroupInvocationID"()
  %pid = getelementptr i32, i32 addrspace(1)* %out, i32 %b5
  store i32 %id, i32 addrspace(1)* %pid
  %b6 = add i32 %base, 21
  %size = call i32 @"VEM::GetSubgroupSize"()
  %psize = getelementptr i32, i32 addrspace(1)* %out, i32 %b6
  store i32 %size, i32 addrspace(1)* %psize
  ret void
}
)";

// The 128 mask bits with lanes First to Last (inclusive) set.
std::array<uint32_t, 4> bitRange(int First, int Last) {
  // Starts from zero, so an empty range gives an empty mask. That happens for Lt in lane 0, with
  // the range 0 to -1, and for Gt in the last lane. For example, 30 to 33 sets 0xC0000000 in word
  // 0 and 0x3 in word 1. First must not be negative and Last must stay below 128.
  std::array<uint32_t, 4> Words = {0, 0, 0, 0};
  for (int Bit = First; Bit <= Last; ++Bit)
    Words[Bit / 32] |= 1u << (Bit % 32);
  return Words;
}

// Defines the bodies for one size and mode, runs the kernel over a single work-group and compares
// each invocation's words with masks worked out on the host.
TEST(SubgroupBodies, MasksAndInvocationIdOfEveryInvocation) {
  struct Row {
    uint32_t size;
    uint32_t mode;
    uint32_t invocations; // of the work-group; the hardware numbers them 0 up
  };
  // Mode 0: the hardware's instance number is the lane; mode 2: reduced
  // modulo the size.
  const Row Rows[] = {{1, 0, 1}, {32, 0, 32},  {64, 0, 64}, {128, 0, 128},
                      {1, 2, 4}, {32, 2, 128}, {64, 2, 128}};
  for (const Row &R : Rows) {
    SCOPED_TRACE("size " + std::to_string(R.size) + " mode " + std::to_string(R.mode));
    // Each row parses the kernel afresh, because the size and mode are built into the bodies and a
    // function can be given its body only once.
    LLVMContext Ctx;
    std::unique_ptr<Module> M = jit::parseModule(Ctx, MaskKernel);
    ASSERT_TRUE(M);
    // These definitions turn the kernel's declarations into real functions. They have to be in
    // place before the JIT takes the module.
    EXPECT_TRUE(defineSubgroupSizeBody(*M->getFunction("VEM::GetSubgroupSize"), R.size));
    EXPECT_TRUE(defineSubgroupInvocationIdBody(*M->getFunction("VEM::GetSubgroupInvocationID"),
                                               R.size, R.mode));
    for (const SubgroupMaskRow &Mask : subgroupMaskRows())
      EXPECT_TRUE(defineSubgroupMaskBody(*M->getFunction(Mask.function), Mask, R.size, R.mode));
    // A sub-group of one never asks the hardware.
    Function *Instance = M->getFunction("::VEM::GetInstanceNumForSubgroup");
    // The hardware function may be absent from the module, hence the null test first. Only uses
    // inside the invocation-id function count, as another body could use it too.
    bool AsksForLane =
        Instance && any_of(Instance->users(), [&](User *U) {
          return cast<Instruction>(U)->getFunction()->getName() == "VEM::GetSubgroupInvocationID";
        });
    EXPECT_EQ(AsksForLane, R.size != 1);

    jit::JitModule J(*M);
    ASSERT_TRUE(J.ok());
    // Filled with a pattern so that a word the kernel failed to write does not pass for a zero
    // mask. Words 22 and 23 of each invocation are spare and are not checked.
    std::vector<uint32_t> Out(24 * R.invocations, 0xDEADBEEF);
    uint32_t *OutPtr = Out.data();
    // The global and local sizes are equal, which puts all invocations in one work-group.
    J.runKernel("masks", jit::NDRange::linear(R.invocations, R.invocations),
                jit::RunMode::WorkGroup, OutPtr);
    // Signed, because the upper end of the Lt range is N - 1 and becomes -1 in lane 0.
    int W = int(R.size);
    for (uint32_t Local = 0; Local < R.invocations; ++Local) {
      // In mode 2 a work-group can hold several sub-groups: with size 32, invocation 70 is lane 6.
      // In the mode 0 rows the work-group is exactly one sub-group, so the number needs no
      // reduction.
      int N = int(R.mode >= 2 ? Local % R.size : Local);
      // The order Eq, Ge, Gt, Le, Lt must match both the kernel's layout and subgroupMaskRows. For
      // lane 6 of 32 the first words are 0x40, 0xFFFFFFC0, 0xFFFFFF80, 0x7F and 0x3F, and the
      // other three words are zero.
      const std::array<uint32_t, 4> Want[] = {bitRange(N, N), bitRange(N, W - 1),
                                              bitRange(N + 1, W - 1), bitRange(0, N),
                                              bitRange(0, N - 1)};
      for (unsigned Mask = 0; Mask < 5; ++Mask)
        for (unsigned Word = 0; Word < 4; ++Word)
          EXPECT_EQ(Out[24 * Local + 4 * Mask + Word], Want[Mask][Word])
              << subgroupMaskRows()[Mask].function << " of invocation " << Local << " word "
              << Word;
      // The id and the size follow the five masks of four words, at offsets 20 and 21.
      EXPECT_EQ(Out[24 * Local + 20], uint32_t(N)) << Local;
      EXPECT_EQ(Out[24 * Local + 21], R.size);
    }
  }
}

TEST(SubgroupBodies, SizesOutsideTheMaskAreRefused) {
  // A mask is four 32-bit words, so 128 lanes is the most it can describe; 129 is the first size
  // too large, and 0 has no lane at all.
  for (uint32_t Size : {0u, 129u, 256u}) {
    LLVMContext Ctx;
    std::unique_ptr<Module> M = jit::parseModule(Ctx, MaskKernel);
    ASSERT_TRUE(M);
    for (const SubgroupMaskRow &Mask : subgroupMaskRows()) {
      Function *F = M->getFunction(Mask.function);
      EXPECT_FALSE(defineSubgroupMaskBody(*F, Mask, Size, 0)) << Size;
      // A refusal must leave the function untouched, without a half-built body.
      EXPECT_TRUE(F->isDeclaration());
    }
    Function *Id = M->getFunction("VEM::GetSubgroupInvocationID");
    // Mode 2 takes a remainder by the size, for which 0 would have no meaning.
    EXPECT_FALSE(defineSubgroupInvocationIdBody(*Id, Size, 2)) << Size;
    EXPECT_TRUE(Id->isDeclaration());
  }
}

// Main's end fails the compile rather than build a mask of a size that
// has none, whichever sub-group function the shader uses.
class SubgroupSizeOfTheCompile : public TranslatorFixture {};

TEST_F(SubgroupSizeOfTheCompile, OnlySizesOneTo128HaveBodies) {
  const char *const Functions[] = {"VEM::GetSubgroupSize", "VEM::GetSubgroupInvocationID"};
  for (const char *Name : Functions)
    for (int32_t Size : {0, 1, 128, 129}) {
      SCOPED_TRACE(std::string(Name) + " " + std::to_string(Size));
      Log.internalErrors = 0;
      // Set before the translator is made, so the whole compile sees this size.
      Data.builtInLimits[GLSL_LIMIT_SUBGROUP_SIZE] = Size;
      AST_Translator &T = translatorFor(2);
      // No tree is translated, so main is given its terminator by hand before its end is
      // processed.
      T.builder.CreateRetVoid();
      // Declares the function as a shader's use of it would. The declaration is what
      // finishMainFunction finds and has to give a body.
      Function *F =
          cast<Function>(M->getOrInsertFunction(Name, T.builder.getInt32Ty()).getCallee());
      T.finishMainFunction();
      bool Supported = Size >= 1 && Size <= 128;
      EXPECT_EQ(bool(T.hasError), !Supported);
      EXPECT_EQ(Log.internalErrors, Supported ? 0u : 1u);
      EXPECT_EQ(F->isDeclaration(), !Supported);
      // Holds for refused sizes as well as accepted ones.
      EXPECT_TRUE(Flags.mainFunction->hasFnAttribute(Attribute::NoInline));
    }
}

class ComputeBodies : public GLSLRoadFixture {};

// gl_LocalInvocationIndex and gl_LocalInvocationID of every invocation of
// a work-group, for a few local sizes.
TEST_F(ComputeBodies, LocalIndexAndIdOfEveryInvocation) {
  // The sizes cover a full three-dimensional group, flat groups, a single row, and a first
  // dimension of 1 with larger ones after it.
  const std::array<uint32_t, 3> Sizes[] = {{4, 2, 3}, {8, 8, 1}, {16, 16, 1}, {5, 1, 1}, {1, 3, 2}};
  for (const std::array<uint32_t, 3> &S : Sizes) {
    std::string Label =
        std::to_string(S[0]) + "x" + std::to_string(S[1]) + "x" + std::to_string(S[2]);
    SCOPED_TRACE(Label);
    // The shader uses both the index and the id so that both functions are needed and end up in
    // the translated module.
    std::string Source =
        "#version 310 es\nprecision highp int;\nlayout(local_size_x = " + std::to_string(S[0]) +
        ", local_size_y = " + std::to_string(S[1]) + ", local_size_z = " + std::to_string(S[2]) +
        ") in;\n"
        "layout(std430) buffer Out { uint v[4]; } o;\n"
        "void main() { o.v[0] = gl_LocalInvocationIndex + "
        "gl_LocalInvocationID.y; }\n";
    RoadOutcome Out = compile(Source, 2, true);
    ASSERT_EQ(Out.Errors, 0u) << Out.Log;
    ASSERT_EQ(Out.InternalErrors, 0u);
    ASSERT_TRUE(Out.BrokenAt.empty());
    LLVMContext Ctx;
    SMDiagnostic Diagnostic;
    // The compile hands back text, so the module as it stood after translation is parsed again
    // into a context owned by this test.
    std::unique_ptr<Module> M =
        parseAssemblyString(Out.Text[GLSLObservePoint::AfterTranslation], Diagnostic, Ctx);
    ASSERT_TRUE(M) << Diagnostic.getMessage().str();
    Function *Index = M->getFunction("VEM::ComputeLocalInvocationIndex");
    Function *Local = M->getFunction("VEM::ComputeLocalInvocationID");
    ASSERT_TRUE(Index && !Index->isDeclaration());
    ASSERT_TRUE(Local && !Local->isDeclaration());
    // A dimension of size 1 is no query.
    unsigned Queries = 0;
    // Counts the calls that read a local id from the hardware, one for each dimension asked.
    for (Instruction &I : instructions(*Local))
      if (auto *Call = dyn_cast<CallInst>(&I))
        Queries += Call->getCalledFunction()->getName() == "llvm.zyt.ugetlocalid";
    // The first dimension is asked even when its size is 1: 5x1x1 makes one query, 8x8x1 two and
    // 1x3x2 three.
    EXPECT_EQ(Queries, 1u + (S[1] != 1) + (S[2] != 1));

    // main is left out; the kernel stores the local id where main would
    // and asks both functions.
    auto *Loaded = dyn_cast<LoadInst>(&*Index->getEntryBlock().begin());
    ASSERT_TRUE(Loaded);
    // The index function starts by loading the local id from a variable. Taking the address from
    // that load spares the test from knowing the variable's name, but it relies on the load
    // staying the first instruction.
    Value *LocalIdStorage = Loaded->getPointerOperand();
    // Dropping the body first removes main's uses of the other functions and globals; the empty
    // function itself is erased once the kernel is built.
    M->getFunction("glsl_main")->deleteBody();
    IRBuilder<> B(Ctx);
    Type *I32 = B.getInt32Ty();
    auto *Kernel =
        Function::Create(FunctionType::get(B.getVoidTy(), {PointerType::get(I32, 1)}, false),
                         GlobalValue::ExternalLinkage, "ids", *M);
    Kernel->setCallingConv(CallingConv::SPIR_KERNEL);
    B.SetInsertPoint(BasicBlock::Create(Ctx, "", Kernel));
    // The order matters: the id is computed and stored before the index function is called,
    // because that function reads the stored id.
    Value *Ids = B.CreateCall(Local);
    B.CreateStore(Ids, LocalIdStorage);
    Value *Linear = B.CreateCall(Index);
    // Each invocation writes four words, index, x, y and z, at a place chosen by its own computed
    // index. A wrong or repeated index therefore also leaves another slot unwritten.
    Value *Base = B.CreateMul(Linear, B.getInt32(4));
    B.CreateStore(Linear, B.CreateGEP(I32, Kernel->getArg(0), Base));
    for (uint32_t D = 0; D < 3; ++D)
      B.CreateStore(B.CreateExtractElement(Ids, D),
                    B.CreateGEP(I32, Kernel->getArg(0), B.CreateAdd(Base, B.getInt32(D + 1))));
    B.CreateRetVoid();
    M->getFunction("glsl_main")->eraseFromParent();

    jit::JitOptions Options;
    Options.runBuiltinsWriter = false;
    jit::JitModule J(*M, Options);
    ASSERT_TRUE(J.ok());
    uint32_t Count = S[0] * S[1] * S[2];
    // The fill pattern makes a slot no invocation reached fail the comparison.
    std::vector<uint32_t> Got(4 * Count, 0xDEADBEEF);
    uint32_t *GotPtr = Got.data();
    jit::NDRange Range;
    Range.workDim = 3;
    // Equal global and local sizes in each dimension give exactly one work-group of the declared
    // shape.
    for (unsigned D = 0; D < 3; ++D)
      Range.global[D] = Range.local[D] = S[D];
    J.runKernel("ids", Range, jit::RunMode::Serial, GotPtr);
    // Invocation (x, y, z) has index x + y·sx + z·sx·sy; each index once.
    for (uint32_t Z = 0; Z < S[2]; ++Z)
      for (uint32_t Y = 0; Y < S[1]; ++Y)
        for (uint32_t X = 0; X < S[0]; ++X) {
          // For 4x2x3, invocation (3, 1, 2) has index 3 + 4 + 16 = 23, the last of the 24.
          uint32_t I = X + Y * S[0] + Z * S[0] * S[1];
          EXPECT_EQ(Got[4 * I], I);
          EXPECT_EQ(Got[4 * I + 1], X);
          EXPECT_EQ(Got[4 * I + 2], Y);
          EXPECT_EQ(Got[4 * I + 3], Z);
        }
  }
}

} // namespace
} // namespace pxc
