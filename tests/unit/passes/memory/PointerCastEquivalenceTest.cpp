// The pointer-cast lowering must not change what a module computes: each
// fixture runs on the host before and after the pass over a table of
// inputs, and the results and every word of the objects must agree. The
// resource address spaces are plain host memory there.
#include "../../Support/Passes.h"

#include "JitHarness.h"

#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Every function takes (i32 %a, i32 %b) and returns an i64; @dump_<object>
// read the objects word by word through accesses the pass leaves alone.
const char *const OpenCLFixtures = R"(
target triple = "zyt64"
%Mixed = type { float, half, half }

@words = addrspace(14) global [4 x i32] [i32 u0x11223344, i32 u0x55667788, i32 u0x99aabbcc, i32 u0xddeeff00]
@halves = addrspace(10) global [8 x i16] [i16 1, i16 2, i16 3, i16 4, i16 5, i16 6, i16 7, i16 8]
@floats = addrspace(14) global [8 x float] [float 1.0, float 2.0, float 3.0, float 4.0, float 5.0, float 6.0, float 7.0, float 8.0]
@mixed = addrspace(14) global %Mixed { float 1.5, half 0xH3C00, half 0xH4000 }

define i64 @byte_at_3(i32 %a, i32 %b) {
  %c = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %c, i32 3
  %v = load i8, i8 addrspace(14)* %p
  %r = zext i8 %v to i64
  ret i64 %r
}

define i64 @byte_at(i32 %a, i32 %b) {
  %i = and i32 %a, 15
  %c = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %c, i32 %i
  %v = load i8, i8 addrspace(14)* %p
  %r = zext i8 %v to i64
  ret i64 %r
}

define i64 @long_from_halves(i32 %a, i32 %b) {
  %i = and i32 %a, 1
  %c = bitcast [8 x i16] addrspace(10)* @halves to i64 addrspace(10)*
  %p = getelementptr i64, i64 addrspace(10)* %c, i32 %i
  %v = load i64, i64 addrspace(10)* %p
  ret i64 %v
}

define i64 @long_to_halves(i32 %a, i32 %b) {
  %i = and i32 %a, 1
  %c = bitcast [8 x i16] addrspace(10)* @halves to i64 addrspace(10)*
  %p = getelementptr i64, i64 addrspace(10)* %c, i32 %i
  %w = zext i32 %b to i64
  %x = mul i64 %w, 2654435761
  store i64 %x, i64 addrspace(10)* %p
  ret i64 0
}

define i64 @short_store(i32 %a, i32 %b) {
  %i = and i32 %a, 6
  %v = trunc i32 %b to i16
  %c = bitcast [4 x i32] addrspace(14)* @words to i16 addrspace(14)*
  %p = getelementptr i16, i16 addrspace(14)* %c, i32 %i
  store i16 %v, i16 addrspace(14)* %p
  %q = getelementptr i16, i16 addrspace(14)* %p, i32 1
  %w = xor i16 %v, -1
  store i16 %w, i16 addrspace(14)* %q
  ret i64 0
}

define i64 @byte_store(i32 %a, i32 %b) {
  %i = and i32 %a, 15
  %v = trunc i32 %b to i8
  %c = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %c, i32 %i
  store i8 %v, i8 addrspace(14)* %p
  %s = getelementptr i8, i8 addrspace(14)* %c, i32 6
  store i8 %v, i8 addrspace(14)* %s
  ret i64 0
}

; Byte offsets the program shifts itself: the element index is the offset
; divided by the element size, for loads and stores alike.
define i64 @shorts_at_shifted_offsets(i32 %a, i32 %b) {
  %k = and i32 %a, 7
  %o = shl i32 %k, 1
  %c = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %c, i32 %o
  %s = bitcast i8 addrspace(14)* %p to i16 addrspace(14)*
  %v = load i16, i16 addrspace(14)* %s
  %w = trunc i32 %b to i16
  %n = xor i16 %v, %w
  store i16 %n, i16 addrspace(14)* %s
  %r = zext i16 %v to i64
  ret i64 %r
}

; Bytes in 16-bit registers: the position is the offset modulo 2.
define i64 @bytes_of_halves(i32 %a, i32 %b) {
  %i = and i32 %a, 15
  %c = bitcast [8 x i16] addrspace(10)* @halves to i8 addrspace(10)*
  %p = getelementptr i8, i8 addrspace(10)* %c, i32 %i
  %v = load i8, i8 addrspace(10)* %p
  %w = trunc i32 %b to i8
  %n = add i8 %v, %w
  store i8 %n, i8 addrspace(10)* %p
  %r = zext i8 %v to i64
  ret i64 %r
}

define i64 @float4_through_bytes(i32 %a, i32 %b) {
  %c = bitcast [8 x float] addrspace(14)* @floats to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %c, i32 16
  %d = bitcast i8 addrspace(14)* %p to <4 x float> addrspace(14)*
  %v = load <4 x float>, <4 x float> addrspace(14)* %d
  %s = bitcast i8 addrspace(14)* %c to <4 x float> addrspace(14)*
  %u = load <4 x float>, <4 x float> addrspace(14)* %s
  %sum = fadd <4 x float> %u, %v
  %w = bitcast <4 x float> %sum to <2 x i64>
  %x = extractelement <2 x i64> %w, i32 0
  %y = extractelement <2 x i64> %w, i32 1
  %r = xor i64 %x, %y
  ret i64 %r
}

define i64 @mixed_word(i32 %a, i32 %b) {
  %c = bitcast %Mixed addrspace(14)* @mixed to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %c, i32 4
  %d = bitcast i8 addrspace(14)* %p to i32 addrspace(14)*
  %v = load i32, i32 addrspace(14)* %d
  %n = xor i32 %v, %b
  store i32 %n, i32 addrspace(14)* %d
  %e = bitcast i8 addrspace(14)* %p to i16 addrspace(14)*
  %h = load i16, i16 addrspace(14)* %e
  %r = zext i32 %v to i64
  %hz = zext i16 %h to i64
  %hs = shl i64 %hz, 32
  %o = or i64 %r, %hs
  ret i64 %o
}

define internal i64 @read_word_bytes(i8 addrspace(14)* %p, i32 %k) {
entry:
  %q = getelementptr i8, i8 addrspace(14)* %p, i32 %k
  %v = load i8, i8 addrspace(14)* %q
  %r = zext i8 %v to i64
  ret i64 %r
}

define i64 @two_calls(i32 %a, i32 %b) {
  %k = and i32 %a, 3
  %c = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %x = call i64 @read_word_bytes(i8 addrspace(14)* %c, i32 %k)
  %g = getelementptr [4 x i32], [4 x i32] addrspace(14)* @words, i32 0, i32 2
  %d = bitcast i32 addrspace(14)* %g to i8 addrspace(14)*
  %y = call i64 @read_word_bytes(i8 addrspace(14)* %d, i32 %k)
  %ys = shl i64 %y, 8
  %r = or i64 %x, %ys
  ret i64 %r
}

define i64 @phi_and_select(i32 %a, i32 %b) {
entry:
  %c = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %t = trunc i32 %a to i1
  br i1 %t, label %then, label %join
then:
  %p1 = getelementptr i8, i8 addrspace(14)* %c, i32 5
  br label %join
join:
  %p = phi i8 addrspace(14)* [ %c, %entry ], [ %p1, %then ]
  %two = getelementptr i8, i8 addrspace(14)* %c, i32 10
  %u = trunc i32 %b to i1
  %s = select i1 %u, i8 addrspace(14)* %p, i8 addrspace(14)* %two
  %v = load i8, i8 addrspace(14)* %s
  %r = zext i8 %v to i64
  ret i64 %r
}

define i64 @buffer_index(i32 %a, i32 %b) {
  %i = and i32 %a, 15
  %c = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %c, i32 %i
  %v = call i8 @"VEM::ConstantBufferIndex"(i32 0, i8 addrspace(14)* %p, i32 0)
  %r = zext i8 %v to i64
  ret i64 %r
}
declare i8 @"VEM::ConstantBufferIndex"(i32, i8 addrspace(14)*, i32)

define i64 @dump_words(i32 %k, i32 %b) {
  %p = getelementptr [4 x i32], [4 x i32] addrspace(14)* @words, i32 0, i32 %k
  %v = load i32, i32 addrspace(14)* %p
  %r = zext i32 %v to i64
  ret i64 %r
}
define i64 @dump_halves(i32 %k, i32 %b) {
  %p = getelementptr [8 x i16], [8 x i16] addrspace(10)* @halves, i32 0, i32 %k
  %v = load i16, i16 addrspace(10)* %p
  %r = zext i16 %v to i64
  ret i64 %r
}
define i64 @dump_mixed(i32 %k, i32 %b) {
  %f = getelementptr %Mixed, %Mixed addrspace(14)* @mixed, i32 0, i32 0
  %fv = load float, float addrspace(14)* %f
  %fi = bitcast float %fv to i32
  %h1 = getelementptr %Mixed, %Mixed addrspace(14)* @mixed, i32 0, i32 1
  %h1v = load half, half addrspace(14)* %h1
  %h1i = bitcast half %h1v to i16
  %h2 = getelementptr %Mixed, %Mixed addrspace(14)* @mixed, i32 0, i32 2
  %h2v = load half, half addrspace(14)* %h2
  %h2i = bitcast half %h2v to i16
  %a = zext i32 %fi to i64
  %b1 = zext i16 %h1i to i64
  %b2 = zext i16 %h2i to i64
  %s1 = shl i64 %b1, 32
  %s2 = shl i64 %b2, 48
  %o1 = or i64 %a, %s1
  %o2 = or i64 %o1, %s2
  ret i64 %o2
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// @word_from_halves reads two 16-bit elements as one word, adds %b and writes the sum to word 3,
// which is halves 6 and 7. On a little-endian host the first call, with %a = 0 and %b =
// 0x5a5a1234, reads 0x00020001 and stores 0x5a5c1235. When %a & 3 is 3, it reads back the word
// that earlier calls wrote.
const char *const GLSLFixtures = R"(
target triple = "zyt64"
@halves = addrspace(12) global [8 x i16] [i16 1, i16 2, i16 3, i16 4, i16 5, i16 6, i16 7, i16 8]

define i64 @word_from_halves(i32 %a, i32 %b) {
  %i = and i32 %a, 3
  %c = bitcast [8 x i16] addrspace(12)* @halves to i32 addrspace(12)*
  %p = getelementptr i32, i32 addrspace(12)* %c, i32 %i
  %v = load i32, i32 addrspace(12)* %p
  %n = add i32 %v, %b
  %q = getelementptr i32, i32 addrspace(12)* %c, i32 3
  store i32 %n, i32 addrspace(12)* %q
  %r = zext i32 %v to i64
  ret i64 %r
}
define i64 @dump_halves(i32 %k, i32 %b) {
  %p = getelementptr [8 x i16], [8 x i16] addrspace(12)* @halves, i32 0, i32 %k
  %v = load i16, i16 addrspace(12)* %p
  %r = zext i16 %v to i64
  ret i64 %r
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

// The host meaning of a buffer-index call: the value its pointer addresses.
void defineBufferIndexCalls(Module &M) {
  // The loop gives bodies to existing functions and neither adds nor removes one, so the iteration
  // stays valid.
  for (Function &F : M) {
    // Functions that have a body are left as they are. The name is compared in demangled form and
    // the body is built from the declaration's own types, so declarations with different return
    // types or address spaces each get a fitting one.
    if (!F.isDeclaration() || demangleBuiltinName(F.getName()) != "VEM::ConstantBufferIndex")
      continue;
    IRBuilder<> B(BasicBlock::Create(M.getContext(), "", &F));
    // Argument 1 is the pointer to read; the other two are not used, and the fixture passes 0 for
    // both. For @buffer_index with %a = 5 the pointer is five bytes into @words, and the call
    // returns that byte.
    Value *Ptr = B.CreatePointerCast(
        F.getArg(1),
        F.getReturnType()->getPointerTo(F.getArg(1)->getType()->getPointerAddressSpace()));
    B.CreateRet(B.CreateLoad(F.getReturnType(), Ptr));
    // With a body the function needs no symbol from outside, and internal linkage keeps the
    // definition private to this module.
    F.setLinkage(GlobalValue::InternalLinkage);
  }
}

// Names a dump function and how many indices to call it with. @dump_mixed ignores %k and packs the
// whole object into one value, 0x40003c003fc00000 at the start, so its count is 1.
struct ObjectDump {
  const char *dump;
  unsigned count;
};

// One build of a fixture module, in its own context and with its own globals. Members are
// destroyed in reverse order, so the JIT goes first and the context last, after the module that
// lives in it.
struct LoweringRun {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<jit::JitModule> J;

  LoweringRun(const char *Text, bool Lower) {
    // A parse failure leaves J null, which ok() turns into false.
    M = jit::parseModule(Ctx, Text);
    if (!M)
      return;
    // The lowering runs while the buffer-index function is still a bare declaration. Defining it
    // earlier would show the pass an ordinary function with a body; defining it afterwards also
    // covers a declaration that the pass may add.
    if (Lower) {
      auto TM = test::makeMachine();
      test::runPassPipeline(*M, "new-lower-pointer-casts", *TM);
    }
    defineBufferIndexCalls(*M);
    jit::JitOptions Options;
    Options.runBuiltinsWriter = false;
    J = std::make_unique<jit::JitModule>(*M, Options);
  }
  bool ok() const { return J && J->ok(); }
  // Call only once ok() is true, since J is dereferenced. The types must match the fixtures, which
  // take two i32 values and return an i64.
  uint64_t call(const std::string &Fn, int32_t A, int32_t B) { return J->call<uint64_t>(Fn, A, B); }
  // Reads the objects through compiled functions, one value per index in the order of Dumps, so
  // two runs compare as flat lists. The OpenCL table gives 4 + 8 + 1 = 13 values.
  std::vector<uint64_t> memory(const std::vector<ObjectDump> &Dumps) {
    std::vector<uint64_t> Words;
    for (const ObjectDump &O : Dumps)
      for (unsigned K = 0; K != O.count; ++K)
        Words.push_back(call(O.dump, static_cast<int32_t>(K), 0));
    return Words;
  }
};

struct CallStep {
  const char *fn;
  int32_t a, b;
};

void expectSameRuns(const char *Text, const std::vector<CallStep> &Steps,
                    const std::vector<ObjectDump> &Dumps, const char *ExpectedInListing) {
  // Both modules live through all the steps and are not reset in between, so a store made by one
  // step is seen by later ones. The comparison holds because both get the same calls in the same
  // order.
  LoweringRun Before(Text, false), After(Text, true);
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // If the lowering left the module alone, the two builds would match trivially, so the listing
  // must contain text that the caller expects the pass to produce.
  EXPECT_NE(After.J->preparedText().find(ExpectedInListing), std::string::npos)
      << After.J->preparedText();
  for (const CallStep &S : Steps) {
    EXPECT_EQ(After.call(S.fn, S.a, S.b), Before.call(S.fn, S.a, S.b))
        << S.fn << "(" << S.a << ", " << S.b << ")";
    // Checked after each step and not once at the end, so the first step that goes wrong is named.
    // @byte_store and the other fixtures that only store return 0, so their effect is seen here
    // alone.
    EXPECT_EQ(After.memory(Dumps), Before.memory(Dumps))
        << "memory after " << S.fn << "(" << S.a << ", " << S.b << ")";
  }
}

// The inputs walk every position the masks in the fixtures allow.
std::vector<CallStep> stepsOver(const std::vector<const char *> &Fns, int32_t Count) {
  std::vector<CallStep> Steps;
  // Inputs form the outer loop: all functions run with %a = 0, then all with %a = 1, so loads meet
  // values stored in earlier rounds. %b is multiplied as unsigned, where wrapping is defined:
  // 0x5a5a1234 in the first round, then 0xb4b42468, which is negative as an i32.
  for (int32_t I = 0; I != Count; ++I)
    for (const char *Fn : Fns)
      Steps.push_back({Fn, I, static_cast<int32_t>(0x5a5a1234u * static_cast<uint32_t>(I + 1))});
  return Steps;
}

TEST(NewLowerPointerCastsPass, OpenCLFixturesComputeTheSame) {
  // Sixteen rounds cover the widest mask, %a & 15. @floats is not dumped because no fixture stores
  // to it. @mixed_word stores and then loads in one call: with %b = 0x5a5a1234 the first call
  // finds 0x40003c00, writes 0x1a5a2e34 and returns 0x2e3440003c00 on a little-endian host, so a
  // load moved above the store would change the result.
  expectSameRuns(OpenCLFixtures,
                 stepsOver({"byte_at_3", "byte_at", "long_from_halves", "long_to_halves",
                            "short_store", "byte_store", "shorts_at_shifted_offsets",
                            "bytes_of_halves", "float4_through_bytes", "mixed_word", "two_calls",
                            "phi_and_select", "buffer_index"},
                           16),
                 {{"dump_words", 4}, {"dump_halves", 8}, {"dump_mixed", 1}}, "SrcArrLoaded");
}

TEST(NewLowerPointerCastsPass, GLSLRegisterArraysComputeTheSame) {
  // The mask is 3, so eight rounds read each word twice, the second time after word 3 has been
  // rewritten.
  expectSameRuns(GLSLFixtures, stepsOver({"word_from_halves"}, 8), {{"dump_halves", 8}},
                 "[2 x <{ i16 }>]");
}

// OpenCL helpers punning private storage through generic pointers: the
// kernel computes the same before the pipeline and after it (the lowering
// included, up to the writer).
TEST(NewLowerPointerCastsPass, OpenCLHelpersThroughThePipeline) {
  std::vector<int32_t> Results[2];
  for (int After = 0; After != 2; ++After) {
    // Context, module and JIT are made anew in each round, so changes by the pipeline cannot reach
    // the plain build. Only the output in Results outlives a round.
    LLVMContext Ctx;
    auto M = jit::loadModuleFile(Ctx, MIVO_OPENCL_FIXTURE_DIR "/punned_helpers.bc");
    ASSERT_TRUE(M);
    jit::JitOptions Options;
    if (After)
      Options.pipeline = "opencl-pipeline<no-writer>";
    jit::JitModule J(*M, std::move(Options));
    ASSERT_TRUE(J.ok());
    // Guards against a second round that agrees with the first merely because the pipeline rewrote
    // nothing.
    if (After) {
      EXPECT_NE(J.preparedText().find("ReconstructionRegister"), std::string::npos)
          << J.preparedText();
    }
    // The four bytes within each word differ, so picking the wrong byte or half gives a different
    // value.
    std::vector<int32_t> In = {0x11223344, -0x55667788, 0x7f00ff80, 0x01020304};
    std::vector<int32_t> &Out = Results[After];
    // Filled with -1 in both rounds, so words the kernel leaves alone compare equal and a stray
    // write into them shows as a difference.
    Out.assign(32, -1);
    int32_t *OutPtr = Out.data();
    const int32_t *InPtr = In.data();
    J.runKernel("pun", jit::NDRange::linear(8, 4), jit::RunMode::Serial, OutPtr, InPtr);
  }
  // Reached only if both rounds passed their fatal checks, as a failed ASSERT leaves the test, so
  // both vectors are filled.
  EXPECT_EQ(Results[1], Results[0]);
}

} // namespace
