// clang marks parameters and call arguments noundef; an undefined value in
// such a place is immediate undefined behaviour that later passes act on.
// The OpenCL C 2.0 kernels of the device-side enqueue, pipe and C11 atomics
// lowerings go through the whole OpenCL pipeline here, and after every pass
// the module is checked: no call passes an undefined value to a noundef
// parameter, no function returns one from a noundef result, and the
// verifier accepts it.
#include "ocl_compiler.h"

#include "Support/Machine.h"
#include "api/ocl/OCLProgramRelease.h"
#include "target/Pipeline/PipelineSetup.h"

#include "llvm/ADT/Any.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Instructions and function arguments are not constants, so they give false: only undefinedness
// already visible in a constant is found. PoisonValue derives from UndefValue, so the isa test
// covers both, and the second test finds a vector with a single bad lane, such as <i32 1, i32
// poison>.
bool isUndefined(const Value *V) {
  const auto *C = dyn_cast<Constant>(V);
  return C && (isa<UndefValue>(C) || C->containsUndefOrPoisonElement());
}

// The places of M where an undefined value meets noundef, one line each.
std::vector<std::string> undefinedNoundefs(const Module &M) {
  // The entries follow module order, then instruction order, and the test of the check compares
  // them as an ordered list. Declarations have no instructions and add nothing.
  std::vector<std::string> Found;
  for (const Function &F : M)
    for (const Instruction &I : instructions(F)) {
      // CallBase takes in invoke as well as call, so every kind of call instruction goes through
      // the same test.
      if (const auto *Call = dyn_cast<CallBase>(&I)) {
        // paramHasAttr looks at the call site and, for a direct call, at the called function too,
        // so noundef on either one counts.
        for (unsigned A = 0; A < Call->arg_size(); ++A)
          if (isUndefined(Call->getArgOperand(A)) && Call->paramHasAttr(A, Attribute::NoUndef))
            Found.push_back(F.getName().str() + ": argument " + std::to_string(A) +
                            " of a call of " +
                            Call->getCalledOperand()->stripPointerCasts()->getName().str());
      } else if (const auto *Ret = dyn_cast<ReturnInst>(&I)) {
        // The return value of "ret void" is null, so it has to be tested before isUndefined, whose
        // dyn_cast does not accept null.
        if (Ret->getReturnValue() && isUndefined(Ret->getReturnValue()) &&
            F.hasRetAttribute(Attribute::NoUndef))
          Found.push_back(F.getName().str() + ": a noundef result returned undefined");
      }
    }
  return Found;
}

// Pass instrumentation hands over the IR unit a pass ran on as an Any holding a const pointer.
// Whatever the unit is, the whole enclosing module is returned, because a function or loop pass
// can also leave its mark on code outside its unit.
const Module *moduleOf(Any IR) {
  if (any_isa<const Module *>(IR))
    return any_cast<const Module *>(IR);
  if (any_isa<const Function *>(IR))
    return any_cast<const Function *>(IR)->getParent();
  if (any_isa<const Loop *>(IR))
    return any_cast<const Loop *>(IR)->getHeader()->getModule();
  // An SCC has at least one node, so begin() can be dereferenced, and all its functions live in
  // one module.
  if (any_isa<const LazyCallGraph::SCC *>(IR))
    return any_cast<const LazyCallGraph::SCC *>(IR)->begin()->getFunction().getParent();
  // A unit of another kind gives null, which the callback below skips without counting it.
  return nullptr;
}

// The environment variable wins over the path compiled in. A file that cannot be opened gives an
// empty string and no error here, so the caller has to test for that.
std::string readSource(const std::string &Relative) {
  const char *Root = std::getenv("MIVO_SOURCE_DIR");
  std::ifstream In(std::string(Root ? Root : MIVO_SOURCE_DIR) + "/" + Relative);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The module pxc -c makes of Source.
std::unique_ptr<Module> compileOpenCL(LLVMContext &Ctx, const std::string &Source,
                                      std::string &Log) {
  // The record starts zeroed so that the log test and the release below also work on fields the
  // compile did not fill.
  ComputeProgram Record = {};
  OCLBuildRequest R = {};
  R.source = Source.c_str();
  R.sourceSize = uint32_t(Source.size());
  R.options = "-cl-std=CL2.0";
  R.deviceFlags = 0x80;
  R.program = &Record;
  // Stays null when the compile or the bitcode parse fails; Log then tells the caller why.
  std::unique_ptr<Module> M;
  if (OCLCompileProgram(&R) == 0) {
    auto Parsed =
        parseBitcodeFile(MemoryBufferRef(StringRef(reinterpret_cast<const char *>(Record.bitcode),
                                                   Record.bitcodeSize),
                                         "program"),
                         Ctx);
    // An Expected that holds an error must have that error taken, or its destructor aborts in
    // builds with LLVM's ABI checks; toString consumes it.
    if (Parsed)
      M = std::move(*Parsed);
    else
      Log = toString(Parsed.takeError());
  }
  // Added after any parse error, so neither text replaces the other.
  if (Record.log)
    Log += Record.log;
  // Comes last because the parse reads the record's bitcode and Log copies from its text.
  // parseBitcodeFile reads the whole module at once, so the result does not need that buffer
  // afterwards.
  pxc::ocl::releaseOpenCLProgram(Record);
  return M;
}

// Each kernel enqueues one block twice. In locals the first local size is 16 both times and the
// second is 32, then 64; in agreed the only size is 64 both times. So the lowering meets sizes
// that differ between the calls of one block and sizes that are the same.
const char EnqueueVariants[] = R"(
kernel void locals(global int *out, int n) {
  void (^b)(local void *, local void *) = ^(local void *a, local void *c) {
    ((local int *)a)[0] = n;
    out[get_global_id(0)] = ((local int *)a)[0];
  };
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(4), b, 16u, 32u);
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(8), b, 16u, 64u);
}
kernel void agreed(global int *out) {
  void (^b)(local void *) = ^(local void *a) { out[get_global_id(0)] = ((local int *)a)[1]; };
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(4), b, 64u);
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(2), b, 64u);
}
)";

// The check itself: an undefined argument where the callee or the call
// site says noundef, and an undefined noundef result; not an undefined
// argument without the attribute.
TEST(OCLNoUndefArguments, TheCheckFindsEveryPlace) {
  // The second arguments of both calls of callee are undefined but carry no noundef, so they must
  // not be listed. The call of plain has the attribute only at the call site, and only one lane of
  // its vector is poison.
  LLVMContext Ctx;
  SMDiagnostic Diag;
  std::unique_ptr<Module> M = parseAssemblyString(R"(
declare void @callee(i32 noundef, i32)
declare void @plain(<2 x i32>)
define noundef i32 @f() {
  call void @callee(i32 undef, i32 undef)
  call void @plain(<2 x i32> noundef <i32 1, i32 poison>)
  call void @callee(i32 1, i32 poison)
  ret i32 undef
}
)",
                                                  Diag, Ctx);
  ASSERT_TRUE(M);
  EXPECT_EQ(undefinedNoundefs(*M),
            (std::vector<std::string>{"f: argument 0 of a call of callee",
                                      "f: argument 0 of a call of plain",
                                      "f: a noundef result returned undefined"}));
}

// Compiles each program to a module, then runs the pipeline on it with a callback that examines
// the module after each pass. Failures do not stop the run, and a bad place that stays is reported
// again after later passes, so the first report names the pass to look at.
TEST(OCLNoUndefArguments, NoPassHandsAnUndefinedValueToNoundef) {
  const struct {
    const char *Name;
    std::string Source;
  } Programs[] = {
      {"enqueue_blocks.cl", readSource("tests/bench/ocl_kernels/enqueue_blocks.cl")},
      {"pipes.cl", readSource("tests/bench/ocl_kernels/pipes.cl")},
      {"generic_ptr.cl", readSource("tests/bench/ocl_kernels/generic_ptr.cl")},
      {"local-memory sizes", EnqueueVariants},
  };
  for (const auto &P : Programs) {
    SCOPED_TRACE(P.Name);
    ASSERT_FALSE(P.Source.empty());
    // Declared before the module so that it is destroyed after it; a module must not outlive its
    // context.
    LLVMContext Ctx;
    std::string Log;
    std::unique_ptr<Module> M = compileOpenCL(Ctx, P.Source, Log);
    ASSERT_TRUE(M) << Log;
    std::unique_ptr<pxc::ZYTTargetMachine> TM = pxc::test::makeMachine();
    ASSERT_TRUE(TM);

    PassInstrumentationCallbacks PIC;
    // Counts the modules really examined, so that a pipeline which never reaches the callback, or
    // hands it only unknown units, cannot pass unnoticed.
    unsigned Checked = 0;
    PIC.registerAfterPassCallback([&](StringRef Pass, Any IR, const PreservedAnalyses &) {
      const Module *Of = moduleOf(IR);
      if (!Of)
        return;
      ++Checked;
      for (const std::string &Place : undefinedNoundefs(*Of))
        ADD_FAILURE() << "after " << Pass.str() << ": " << Place;
      std::string Broken;
      raw_string_ostream OS(Broken);
      // verifyModule returns true for a broken module, hence EXPECT_FALSE; its explanation goes to
      // OS.
      EXPECT_FALSE(verifyModule(*Of, &OS)) << "after " << Pass.str() << ": " << OS.str();
    });
    pxc::PipelineSetupOptions Options;
    // Setup is given a pointer, so PIC and the Checked counter its callback captures by reference
    // have to live until the run is over.
    Options.Instrumentation = &PIC;
    pxc::PipelineSetup Setup(*TM, std::move(Options));
    ModulePassManager MPM;
    Error Err = Setup.parsePipeline(MPM, "opencl-pipeline<no-writer>", *M);
    ASSERT_FALSE(bool(Err)) << toString(std::move(Err));
    Setup.run(MPM, *M);
    EXPECT_GT(Checked, 20u);
  }
}

} // namespace
