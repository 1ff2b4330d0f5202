// Runs generated built-in bodies on the host, so that tests check them by
// their results. Test-only: never linked into the product.
//
//   LLVMContext Ctx;
//   auto M = jit::parseModule(Ctx, IRText);        // or loadModuleFile / a generator
//   jit::JitModule J(*M);                          // built-in writer, host copy, JIT
//   float R = J.call<float>("_Z5fractf", 1.25f);   // arguments and result by memory
//   J.runKernel("k", jit::NDRange::linear(64, 16), jit::RunMode::WorkGroup, Buffer);
//
// The writer defines the built-ins the module calls (a declaration nobody
// calls stays one); any defined function can then be called by its name.
//
// JitModule runs BuiltinsWriterPass over the module (the program's registry,
// or the test's handler tables), then an optional textual pass list, and
// compiles a host copy of the result with LLJIT for one fixed CPU model
// without FMA, so results do not depend on the machine. In the copy:
//   - triple, data layout and calling conventions are the host's;
//   - every llvm.zyt. call and every reserved pseudo-call ("::VEM:...",
//     "::VEM::...", "VEM::...", "barrier", "mem_fence") and every interleaved
//     dot product ("__builtin_VEM_interleavedDotF<N>") goes to its host
//     implementation (HostCalls.cpp, one table row each; the answers come
//     from platform/include/ZYTHostSemantics.h), whatever its overload;
//   - a declaration bound by JitOptions::stub records each call's operands
//     and returns the test's value;
//   - the OpenCL convert_* built-ins and shuffle and shuffle2 left declared
//     run as OpenCL defines them (HostCalls.cpp);
//   - any other llvm.zyt. call, pseudo-call or mangled built-in left
//     declared fails the test naming it when it is called; other symbols
//     come from the process (libm), and a missing one fails the test.
// Functions are called through generated wrappers that take every argument
// and the result through memory, so vectors, half, structs and pointers of
// any address space need no host calling convention: pass values laid out as
// the host data layout stores them (a float4 as four floats, a half as its
// 16 bits, a bool as one byte).
//
// Kernels run over a small NDRange one work-item after another
// (RunMode::Serial: "barrier" does nothing), or a work-group at a time with
// a host thread per work-item (RunMode::WorkGroup: "barrier" waits for the
// whole group; sub-group operations meet the lanes of their sub-group, runs
// of consecutive local linear ids at most 128 long).
#pragma once

#include "HostCalls.h"

#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/core/BuiltinsWriterPass.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace llvm {
class LLVMContext;
class Module;
} // namespace llvm

namespace pxc::jit {

// The module of IR text, or null after failing the test.
std::unique_ptr<llvm::Module> parseModule(llvm::LLVMContext &Ctx, llvm::StringRef Text);
// A .ll or .bc file; OpenCL C fixtures (compiled for spir64 at build time)
// come back retargeted to zyt64.
std::unique_ptr<llvm::Module> loadModuleFile(llvm::LLVMContext &Ctx, llvm::StringRef Path);
// Gives M the zyt64 triple and data layout.
void retargetToZYT64(llvm::Module &M);

// A declared callee bound to a recording stub.
struct StubBinding {
  std::string callee;
  std::vector<uint8_t> result;
};

struct JitOptions {
  bool runBuiltinsWriter = true;
  // Also what the pipeline's own built-in writer is told of non-uniform
  // work-groups.
  BuiltinsWriterOptions writer;
  // The test's handler lists; null: the program's registry.
  const BuiltinHandlerTables *tables = nullptr;
  // Passes run after the writer, as a textual list ("opencl-pipeline", ...).
  std::string pipeline;
  // The target feature string of the machine the passes run for.
  std::string features = "CL";
  std::vector<StubBinding> stubs;
  // The float forms of llvm.zyt.recip, llvm.zyt.rsqrt and llvm.sqrt answer
  // up to one unit in the last place off, as hardware may: the same operand
  // always gets the same answer.
  bool perturbFloatRoots = false;

  // Binds Callee (its whole name or its demangled identifier) to a stub
  // that returns Result.
  template <typename T> JitOptions &stub(std::string Callee, const T &Result) {
    StubBinding B{std::move(Callee), std::vector<uint8_t>(sizeof(T))};
    std::memcpy(B.result.data(), &Result, sizeof(T));
    stubs.push_back(std::move(B));
    return *this;
  }
  JitOptions &stub(std::string Callee) {
    stubs.push_back({std::move(Callee), {}});
    return *this;
  }
};

// One call a stub saw: each operand's bytes.
struct RecordedCall {
  std::vector<std::vector<uint8_t>> operands;
  template <typename T> T operand(unsigned I) const {
    T V{};
    if (I < operands.size())
      std::memcpy(&V, operands[I].data(), std::min(sizeof(T), operands[I].size()));
    return V;
  }
};

struct NDRange {
  uint32_t workDim = 1;
  uint64_t global[3] = {1, 1, 1};
  uint64_t local[3] = {1, 1, 1};
  uint64_t offset[3] = {0, 0, 0};

  static NDRange linear(uint64_t Global, uint64_t Local) {
    NDRange R;
    R.global[0] = Global;
    R.local[0] = Local;
    return R;
  }
};

enum class RunMode { Serial, WorkGroup };

class JitModule {
public:
  // Prepares M in place (writer, passes), then compiles its host copy. A
  // failure fails the current test; ok() tells whether calls can be made.
  explicit JitModule(llvm::Module &M, JitOptions Options = {});
  ~JitModule();
  JitModule(const JitModule &) = delete;
  JitModule &operator=(const JitModule &) = delete;

  bool ok() const;

  // Calls Fn with Args[i] pointing at argument i; Result (null for void)
  // receives the return value. Fails the test and returns false when Fn is
  // unknown or the sizes given do not match its parameters.
  bool callRaw(llvm::StringRef Fn, void *Result, size_t ResultSize,
               llvm::ArrayRef<const void *> Args, llvm::ArrayRef<size_t> ArgSizes);

  template <typename R, typename... A> R call(llvm::StringRef Fn, const A &...Args) {
    const void *Pointers[] = {static_cast<const void *>(&Args)..., nullptr};
    const size_t Sizes[] = {sizeof(A)..., 0};
    if constexpr (std::is_void_v<R>) {
      callRaw(Fn, nullptr, 0, llvm::makeArrayRef(Pointers, sizeof...(A)),
              llvm::makeArrayRef(Sizes, sizeof...(A)));
    } else {
      R Result{};
      callRaw(Fn, &Result, sizeof(R), llvm::makeArrayRef(Pointers, sizeof...(A)),
              llvm::makeArrayRef(Sizes, sizeof...(A)));
      return Result;
    }
  }

  // Runs Kernel over Range; Args as for call.
  void runKernelRaw(llvm::StringRef Kernel, const NDRange &Range, RunMode Mode,
                    llvm::ArrayRef<const void *> Args, llvm::ArrayRef<size_t> ArgSizes);
  template <typename... A>
  void runKernel(llvm::StringRef Kernel, const NDRange &Range, RunMode Mode, const A &...Args) {
    const void *Pointers[] = {static_cast<const void *>(&Args)..., nullptr};
    const size_t Sizes[] = {sizeof(A)..., 0};
    runKernelRaw(Kernel, Range, Mode, llvm::makeArrayRef(Pointers, sizeof...(A)),
                 llvm::makeArrayRef(Sizes, sizeof...(A)));
  }

  // The calls the stub bound to Callee recorded so far, in order (a copy).
  std::vector<RecordedCall> stubCalls(llvm::StringRef Callee) const;

  // The prepared module as text, before the host copy (for failure output).
  const std::string &preparedText() const;

  struct Impl;

private:
  std::unique_ptr<Impl> P;
};

// A module and its JIT kept for a whole test suite, so that a test binary
// compiles each module once:
//   static jit::SuiteModule S;
//   static void SetUpTestSuite() { S.compileText(IR); }
//   static void TearDownTestSuite() { S.reset(); }
class SuiteModule {
public:
  SuiteModule();
  ~SuiteModule();
  // Parses the IR text, or loads the file (loadModuleFile), and compiles
  // it; failures fail the current test and leave ok() false.
  void compileText(llvm::StringRef Text, JitOptions Options = {});
  void compileFile(llvm::StringRef Path, JitOptions Options = {});
  void reset();

  bool ok() const { return Jit && Jit->ok(); }
  JitModule &jit() { return *Jit; }
  llvm::Module &module() { return *M; }

private:
  void compile(JitOptions Options);
  std::unique_ptr<llvm::LLVMContext> Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<JitModule> Jit;
};

} // namespace pxc::jit
