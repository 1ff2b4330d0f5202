#include "api/ocl/OCLFrontEnd.h"
#include "api/ocl/FPContractPragmaWatcher.h"
#include "api/ocl/OCLOptions.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pxc::ocl;

namespace {

// Member order matters here: members are destroyed in reverse, so the module inside Result goes
// before the Context it was created in. An LLVMContext can be neither copied nor moved, which is
// why the struct lives on the heap and is handed around by unique_ptr.
struct Compiled {
  llvm::LLVMContext Context;
  OCLFrontEndResult Result;
  // Stays empty when the compile yields no module.
  std::string IR;
};

// The defaults describe a 64-bit device without fp64, without caller headers and with the
// precompiled header allowed. UsePCH comes last, so a test that turns it off has to spell out the
// four header arguments before it.
std::unique_ptr<Compiled> compile(const char *Source, const char *Options, bool FP64 = false,
                                  bool Is32Bit = false, uint32_t HeaderCount = 0,
                                  const char *const *HeaderNames = nullptr,
                                  const char *const *HeaderTexts = nullptr,
                                  const uint32_t *HeaderSizes = nullptr, bool UsePCH = true) {
  // Value initialization zeroes the request, so a field not assigned below is zero or null rather
  // than stack garbage.
  OCLBuildRequest Request = {};
  Request.source = Source;
  // The size leaves out the terminating NUL.
  Request.sourceSize = uint32_t(std::strlen(Source));
  Request.options = Options;
  Request.flags2 = FP64 ? OCL_FLAGS2_FP64 : 0;
  Request.flags1 = Is32Bit ? OCL_FLAGS1_32BIT_DEVICE : 0;
  Request.headerCount = HeaderCount;
  Request.headerNames = HeaderNames;
  Request.headerTexts = HeaderTexts;
  Request.headerSizes = HeaderSizes;
  OCLOptions Parsed;
  // The parse gets no check of its own here. Refused options are expected to surface later as the
  // status and log of compileOpenCLC, which is what the Statuses rows with status 6 look at.
  Parsed.parse(Request);
  auto C = std::make_unique<Compiled>();
  C->Result = compileOpenCLC(Request, Parsed, C->Context, UsePCH);
  // Failing programs are a normal input for these tests, so a missing module is not an error at
  // this point.
  if (C->Result.Module) {
    // The stream writes into C->IR and is destroyed at the end of this block, so the text is
    // complete before C is returned.
    llvm::raw_string_ostream OS(C->IR);
    C->Result.Module->print(OS, nullptr);
  }
  return C;
}

// Lists the external functions a module needs, in module order, leaving out LLVM intrinsics and
// functions with a body. A space follows each name, including the last, so a search for a name
// plus a space cannot match a longer name that merely starts the same way. Because order is kept,
// comparing two lists also compares the order of the declarations.
std::string calleesOf(const llvm::Module &M) {
  std::string Names;
  for (const llvm::Function &F : M)
    if (F.isDeclaration() && !F.isIntrinsic())
      Names += F.getName().str() + " ";
  return Names;
}

// One kernel in every version calls the same mangled names.
TEST(OCLFrontEnd, SameCalleesInEveryVersion) {
  // The text has no version checks, so every builtin in it, printf and atomic_inc included, has to
  // be declared from CL1.0 up to CL3.0.
  const char *Kernel = "kernel void k(global uint *p, global float *f) {\n"
                       "  size_t i = get_global_id(0); p[i] = (uint)sqrt(f[i]);\n"
                       "  barrier(CLK_LOCAL_MEM_FENCE); mem_fence(CLK_GLOBAL_MEM_FENCE);\n"
                       "  read_mem_fence(CLK_LOCAL_MEM_FENCE); printf(\"%d\\n\", (int)i);\n"
                       "  atomic_inc(p); atomic_add(p, 2u);\n}\n";
  // Filled by the first version in the loop, CL1.0, and used as the reference for the later ones.
  std::string Expected, ExpectedMetadata;
  for (const char *Version :
       {"-cl-std=CL1.0", "-cl-std=CL1.1", "-cl-std=CL1.2", "-cl-std=CL2.0", "-cl-std=CL3.0"}) {
    auto C = compile(Kernel, Version);
    // This has to be an ASSERT: the lines below dereference the module, which a failed compile may
    // not have.
    ASSERT_EQ(C->Result.Status, 0) << Version << C->Result.Diagnostics;
    EXPECT_EQ(C->Result.Diagnostics, "") << Version;
    const std::string Callees = calleesOf(*C->Result.Module);
    // In the Itanium mangling 7 is the length of "barrier" and the final i is one int parameter.
    // The check also anchors the comparison below, which would hold just as well if every list
    // were empty.
    EXPECT_NE(Callees.find("_Z7barrieri "), std::string::npos) << Callees;
    // The first pass compares the list with itself; the comparison gains meaning from the second
    // version on.
    if (Expected.empty())
      Expected = Callees;
    EXPECT_EQ(Callees, Expected) << Version;
    // Kernel metadata: calling convention and every kernel_arg_* node.
    const llvm::Function *K = C->Result.Module->getFunction("k");
    ASSERT_TRUE(K);
    EXPECT_EQ(K->getCallingConv(), llvm::CallingConv::SPIR_KERNEL);
    std::string Metadata;
    llvm::raw_string_ostream MetadataStream(Metadata);
    // The nodes are flattened into one text, a line per kind, so that a single string comparison
    // covers all of them and a mismatch prints readable metadata.
    for (const char *Kind : {"kernel_arg_addr_space", "kernel_arg_access_qual", "kernel_arg_type",
                             "kernel_arg_base_type", "kernel_arg_type_qual", "kernel_arg_name"}) {
      const llvm::MDNode *Node = K->getMetadata(Kind);
      EXPECT_TRUE(Node) << Kind << " " << Version;
      MetadataStream << Kind;
      // With a missing node the line holds just the kind name, and the loop goes on to report the
      // other kinds.
      if (Node)
        for (const llvm::MDOperand &Operand : Node->operands())
          Operand->print(MetadataStream << ' ');
      MetadataStream << '\n';
    }
    // The stream is still alive when Metadata is read below, so its text has to be pushed out
    // first.
    MetadataStream.flush();
    if (ExpectedMetadata.empty())
      ExpectedMetadata = Metadata;
    EXPECT_EQ(Metadata, ExpectedMetadata) << Version;
    // verifyModule returns true for a broken module, hence EXPECT_FALSE; the details go to stderr.
    EXPECT_FALSE(llvm::verifyModule(*C->Result.Module, &llvm::errs()));
  }
}

// Every predefined macro, extension and feature macro, per version, as the
// program sees it.
TEST(OCLFrontEnd, MacroProbes) {
  // Each probe turns a wrong macro into an #error, whose word (device, version, features) then
  // shows in the log and tells which group failed. An undefined name counts as 0 inside #if, so a
  // test such as __ENDIAN_LITTLE__ != 1 also fires when the macro is missing. The kernels at the
  // end use constants and types that must be declared as well. The two CL3.0 rows differ in fp64
  // and expect both fp64 macros to follow that switch.
  const struct {
    const char *Options;
    bool FP64;
    const char *Probe;
  } Rows[] = {
      {"-cl-std=CL1.2", false,
       "#if !defined(__zyt__) || !defined(__zyt) || __IMAGE_SUPPORT__ != 1 || "
       "__EMBEDDED_PROFILE__ != 1 || __ENDIAN_LITTLE__ != 1\n#error device\n#endif\n"
       "#if __OPENCL_VERSION__ != 120 || __OPENCL_C_VERSION__ != 120 || CL_VERSION_2_0 != 200\n"
       "#error version\n#endif\n"
       "#ifdef ATOMIC_VAR_INIT\n#error atomics\n#endif\n"
       "#if CLK_UNORM_INT_101010_2 != 0x10E0 || CLK_ABGR != 0x10C3 || CLK_FILTER_LINEAR != 0x20\n"
       "#error image\n#endif\n"
       "#if !defined(cl_khr_subgroups) || !defined(cl_khr_integer_dot_product) || "
       "!defined(cl_khr_fp16) || defined(cl_khr_fp64) || !defined(cl_khr_byte_addressable_store)\n"
       "#error extensions\n#endif\n"
       "#if defined(__opencl_c_images) || defined(__opencl_c_fp64) || "
       "!defined(__opencl_c_integer_dot_product_input_4x8bit)\n#error features\n#endif\n"
       "#if INT_MIN != (-2147483647 - 1) || FLT_MANT_DIG != 24 || MAX_WORK_DIM != 3\n"
       "#error limits\n#endif\n"
       "kernel_exec(64, float4) void k(global float *f) { f[0] = M_PI_F + NAN + MAXFLOAT; }\n"},
      {"-cl-std=CL2.0", false,
       "#if __OPENCL_VERSION__ != 200 || ATOMIC_FLAG_INIT != 0\n#error version\n#endif\n"
       "kernel void k(global atomic_int *a) { atomic_init(a, ATOMIC_VAR_INIT(1)); }\n"},
      {"-cl-std=CL3.0", true,
       "#if __OPENCL_VERSION__ != 300 || !defined(ATOMIC_VAR_INIT)\n#error version\n#endif\n"
       "#if !defined(__opencl_c_fp64) || !defined(cl_khr_fp64) || !defined(__opencl_c_images) "
       "|| !defined(__opencl_c_generic_address_space) || !defined(__opencl_c_pipes) || "
       "!defined(__opencl_c_subgroups) || !defined(__opencl_c_device_enqueue)\n"
       "#error features\n#endif\n"
       "kernel void k(global double *d, read_write image2d_t i) { d[0] = 1.0; }\n"},
      {"-cl-std=CL3.0", false,
       "#if defined(__opencl_c_fp64) || defined(cl_khr_fp64)\n#error fp64\n#endif\n"
       "kernel void k(global float *f) { f[0] = 1.0f; }\n"},
      {"-cl-std=CL1.1", true,
       "#if __OPENCL_VERSION__ != 110 || !defined(cl_khr_fp64)\n#error version\n#endif\n"
       "kernel void k(global float *f) { f[0] = 1.0f; }\n"},
  };
  for (const auto &R : Rows) {
    auto C = compile(R.Probe, R.Options, R.FP64);
    // EXPECT lets the remaining rows run, and nothing after it needs the module.
    EXPECT_EQ(C->Result.Status, 0) << R.Options << "\n" << C->Result.Diagnostics;
    EXPECT_EQ(C->Result.Diagnostics, "") << R.Options;
  }
}

// Sizes per triple and fp64, by negative array sizes.
TEST(OCLFrontEnd, TypeSizes) {
  // SizeT is the expected byte size of both size_t and a global pointer. It depends on Is32Bit
  // alone; the fp64 column is there to show that the switch leaves it unchanged.
  const struct {
    bool Is32Bit;
    bool FP64;
    int SizeT;
  } Rows[] = {{true, false, 4}, {true, true, 4}, {false, false, 8}, {false, true, 8}};
  for (const auto &R : Rows) {
    // Left out without fp64, because naming double would itself be an error there and hide the
    // result of the other checks.
    const std::string DoubleCheck =
        R.FP64 ? "typedef char double_check[sizeof(double) == 8 ? 1 : -1];\n" : "";
    // On a 32-bit row the first typedef asks for sizeof(size_t) == 4: if true, the array has 1
    // element, and if size_t were 8 bytes, it would have -1, which is a compile error and a
    // non-zero status. The half and long checks use fixed sizes, 2 and 8, on both devices.
    const std::string Source =
        "typedef char size_check[sizeof(size_t) == " + std::to_string(R.SizeT) +
        " ? 1 : -1];\ntypedef char ptr_check[sizeof(global int *) == " + std::to_string(R.SizeT) +
        " ? 1 : -1];\n" + DoubleCheck +
        "typedef char half_check[sizeof(half) == 2 ? 1 : -1];\n"
        "typedef char long_check[sizeof(long) == 8 ? 1 : -1];\n"
        "kernel void k(global int *p) { p[0] = 1; }\n";
    auto C = compile(Source.c_str(), "-cl-std=CL1.2", R.FP64, R.Is32Bit);
    EXPECT_EQ(C->Result.Status, 0) << C->Result.Diagnostics;
    ASSERT_TRUE(C->Result.Module);
    EXPECT_EQ(C->Result.Module->getTargetTriple(), R.Is32Bit ? "zyt" : "zyt64");
  }
}

// Kernels that use the declaration text and clang's table together compile
// without a word in the log.
TEST(OCLFrontEnd, RealisticKernels) {
  // The rows cover images and samplers, a reduction over local memory, pipes with device enqueue
  // and generic pointers, and C11-style atomics with subgroups. In the CL2.0 row touch() takes an
  // unqualified pointer, which is a generic one in that version, so it can be called with both a
  // global and a local argument.
  const struct {
    const char *Options;
    const char *Source;
  } Rows[] = {
      {"-cl-std=CL1.2",
       "constant sampler_t s = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE |\n"
       "                       CLK_FILTER_NEAREST;\n"
       "kernel void blur(read_only image2d_t in, write_only image2d_t out) {\n"
       "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
       "  float4 sum = read_imagef(in, s, c) + read_imagef(in, s, c + (int2)(1, 0));\n"
       "  write_imagef(out, c, sum * 0.5f);\n}\n"},
      {"-cl-std=CL1.1",
       "typedef struct { float3 pos; int id; } particle;\n"
       "kernel void reduce(global const particle *p, global float *out, local float *tmp) {\n"
       "  size_t l = get_local_id(0);\n"
       "  tmp[l] = length(p[get_global_id(0)].pos);\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  for (size_t s = get_local_size(0) / 2; s > 0; s >>= 1) {\n"
       "    if (l < s) tmp[l] += tmp[l + s];\n"
       "    barrier(CLK_LOCAL_MEM_FENCE);\n  }\n"
       "  if (l == 0) out[get_group_id(0)] = tmp[0];\n}\n"},
      {"-cl-std=CL2.0",
       "kernel void produce(global const int *in, write_only pipe int p) {\n"
       "  reserve_id_t r = reserve_write_pipe(p, 1);\n"
       "  if (is_valid_reserve_id(r)) { write_pipe(p, r, 0, &in[get_global_id(0)]);\n"
       "    commit_write_pipe(p, r); }\n}\n"
       "kernel void parent(global int *out) {\n"
       "  queue_t q = get_default_queue();\n"
       "  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(64, 16),\n"
       "                 ^{ out[get_global_id(0)] = 1; });\n}\n"
       "void touch(int *p) { *p += 1; }\n"
       "kernel void generic_ptr(global int *g, local int *l) {\n"
       "  touch(g); touch(l); atomic_work_item_fence(CLK_GLOBAL_MEM_FENCE,\n"
       "  memory_order_seq_cst, memory_scope_device);\n"
       "  work_group_barrier(get_fence(g), memory_scope_work_group);\n}\n"},
      {"-cl-std=CL3.0",
       "kernel void atomics(global atomic_uint *a, global atomic_flag *f, global uint *o) {\n"
       "  uint old = atomic_fetch_add_explicit(a, 1u, memory_order_relaxed,\n"
       "                                       memory_scope_device);\n"
       "  uint e = 0; atomic_compare_exchange_strong(a, &e, 5u);\n"
       "  if (!atomic_flag_test_and_set(f)) atomic_flag_clear(f);\n"
       "  o[get_global_id(0)] = old + sub_group_reduce_add(1u);\n"
       "  sub_group_barrier(CLK_LOCAL_MEM_FENCE);\n}\n"},
  };
  for (const auto &R : Rows) {
    auto C = compile(R.Source, R.Options);
    EXPECT_EQ(C->Result.Status, 0) << R.Source << "\n" << C->Result.Diagnostics;
    EXPECT_EQ(C->Result.Diagnostics, "") << R.Source;
    // A row that fails to compile has already been reported above; skipping the verifier lets the
    // loop reach the next row.
    if (C->Result.Module) {
      EXPECT_FALSE(llvm::verifyModule(*C->Result.Module, &llvm::errs()));
    }
  }
}

// The precompiled headers and the text with __ALLB give the same module,
// also under the options that change clang's language options (where clang
// may refuse the header and the compile falls back to the text).
TEST(OCLFrontEnd, PrecompiledHeaderMatchesText) {
  // Below 2.0 atomic_int becomes plain int, so one kernel signature serves each version while the
  // 2.0 calls are cut out by the #if. The multiply, add and sqrt give the math options something
  // to act on in the IR.
  const char *Kernel =
      "#if __OPENCL_VERSION__ < 200\n#define atomic_int int\n#endif\n"
      "kernel void k(global float *f, global atomic_int *a, global int *p) {\n"
      "  size_t i = get_global_id(0);\n"
      "  f[i] = f[i] * f[i + 1] + sqrt(f[i + 2]);\n"
      "  barrier(CLK_GLOBAL_MEM_FENCE); printf(\"%f\\n\", f[i]);\n"
      "#if __OPENCL_VERSION__ >= 200\n"
      "  atomic_fetch_add_explicit(a, 1, memory_order_relaxed, memory_scope_device);\n"
      "  work_group_barrier(CLK_LOCAL_MEM_FENCE, memory_scope_work_group);\n"
      "#endif\n"
      "  atomic_inc(p);\n}\n";
  // Three versions, two fp64 settings and two pointer widths make 12 combinations, each compiled
  // twice.
  for (const char *Version : {"-cl-std=CL1.2", "-cl-std=CL2.0", "-cl-std=CL3.0"})
    for (bool FP64 : {false, true})
      for (bool Is32Bit : {false, true}) {
        auto WithPCH = compile(Kernel, Version, FP64, Is32Bit);
        ASSERT_EQ(WithPCH->Result.Status, 0) << Version << WithPCH->Result.Diagnostics;
        // Required here, since these builds use nothing but a version option. The option loop
        // further down leaves the flag unchecked because a fallback to the text is allowed there.
        EXPECT_TRUE(WithPCH->Result.UsedPrecompiledHeader) << Version;
        EXPECT_EQ(WithPCH->Result.Diagnostics, "");
        auto FromText = compile(Kernel, Version, FP64, Is32Bit, 0, nullptr, nullptr, nullptr,
                                /*UsePCH=*/false);
        EXPECT_FALSE(FromText->Result.UsedPrecompiledHeader);
        // The whole printed module is compared, so names, declaration order, attributes and
        // metadata have to match, not just the code of the kernel.
        EXPECT_EQ(WithPCH->IR, FromText->IR) << Version << (FP64 ? " fp64" : "");
      }
  for (const char *Option :
       {"-cl-fast-relaxed-math", "-cl-finite-math-only", "-cl-unsafe-math-optimizations",
        "-cl-denorms-are-zero", "-cl-mad-enable", "-cl-opt-disable", "-g", "-debug-lines-only",
        "-cl-single-precision-constant", "-D X=1", "-w"}) {
    const std::string Options = std::string("-cl-std=CL2.0 ") + Option;
    auto WithPCH = compile(Kernel, Options.c_str());
    auto FromText = compile(Kernel, Options.c_str(), false, false, 0, nullptr, nullptr, nullptr,
                            /*UsePCH=*/false);
    // Only the first compile needs a status check. If the text compile gave no module, its IR
    // would be empty and the comparison below would fail.
    ASSERT_EQ(WithPCH->Result.Status, 0) << Option << WithPCH->Result.Diagnostics;
    EXPECT_EQ(WithPCH->Result.Diagnostics, "") << Option;
    EXPECT_EQ(WithPCH->IR, FromText->IR) << Option;
  }
}

// The as_<type> forms come from the called-name pass's include (1.0, 1.1),
// the precompiled header and the text alike; the double forms with fp64.
TEST(OCLFrontEnd, ReinterpretationsOnEveryPath) {
  // A reinterpretation needs equal sizes on both sides: the nested line goes from int4 to char16
  // to ushort8 to float4, 16 bytes at each step. The three-component form is guarded to 1.1 and
  // later, and the double forms need fp64 together with 1.2 or later.
  const char *Kernel =
      "kernel void k(global int4 *o, global float4 *f, global uint *u) {\n"
      "  o[0] = as_int4(f[0]); u[0] = as_uint(f[1].y);\n"
      "  f[2] = as_float4(as_ushort8(as_char16(o[1])));\n"
      "#if __OPENCL_VERSION__ >= 110\n"
      "  o[3].xyz = as_int3(f[3].xyz);\n"
      "#endif\n"
      "#if defined(cl_khr_fp64) && __OPENCL_VERSION__ >= 120\n"
      "  f[4] = as_float4(as_double2(o[4])); u[1] = as_uint2(as_double(o[5].xy)).x;\n"
      "#endif\n"
      "}\n";
  for (const char *Version :
       {"-cl-std=CL1.0", "-cl-std=CL1.1", "-cl-std=CL1.2", "-cl-std=CL2.0", "-cl-std=CL3.0"})
    for (bool FP64 : {false, true})
      for (bool UsePCH : {false, true}) {
        // Five versions, two fp64 settings and both header paths give 20 compiles, each of which
        // must succeed with an empty log.
        auto C = compile(Kernel, Version, FP64, false, 0, nullptr, nullptr, nullptr, UsePCH);
        EXPECT_EQ(C->Result.Status, 0) << Version << FP64 << UsePCH;
        EXPECT_EQ(C->Result.Diagnostics, "") << Version << FP64 << UsePCH;
      }
}

// Pairs a source and an option string with the expected status and a piece of the log. Positions
// in the expected text are line and column in the program, which the log calls BuildGroup_0: in
// "kernel void k(global int *p) { int unused;" the name starts at column 36.
TEST(OCLFrontEnd, Statuses) {
  const struct {
    const char *Source;
    const char *Options;
    // In these rows 0 is success, possibly with warnings, 6 goes with an option that was refused
    // and 3 with source that does not compile. In "-D N 4" the N belongs to -D, so only the 4 is
    // left over and refused.
    int Status;
    const char *Log; // a piece of the log; empty: the log is empty
  } Rows[] = {
      {"kernel void k(global int *p) { p[0] = N; }", "-D N 4", 6,
       "error: unsupported option '4'\n"},
      {"kernel void k(global int *p) { p[0] = N; }", "-DN=4 foo.cl bar.cl", 6,
       "error: unsupported option 'foo.cl'\nerror: unsupported option 'bar.cl'\n"},
      {"kernel void k(global int *p) { p[0] = N; }", "-D N=4", 0, ""},
      {"kernel void k(global int *p) { p[0] = N; }", "-mllvm -debug-only=x", 6,
       "error: unsupported option '-mllvm'\n"},
      // Process-wide state, the host's streams and files stay untouched.
      {"kernel void k(global int *p) { p[0] = 1; }", "-ftime-report -v -dependency-file x.d", 6,
       "error: unsupported option '-ftime-report'\nerror: unsupported option "
       "'-v'\nerror: unsupported option '-dependency-file'\nerror: unsupported option 'x.d'\n"},
      // Only what an OpenCL build may choose reaches clang.
      {"kernel void k(global int *p) { p[0] = 1; }", "-fno-such-option", 6,
       "error: unsupported option '-fno-such-option'\n"},
      {"kernel void k(global int *p) { p[0] = 1; }", "-disable-free", 6,
       "error: unsupported option '-disable-free'\n"},
      {"kernel void k(global int *p) { p[0] = 1; }", "-fdump-record-layouts", 6,
       "error: unsupported option '-fdump-record-layouts'\n"},
      {"kernel void k(global int *p) { p[0] = N; }",
       "-cl-std=CL1.2 -DN=1 -UX -Wall -w -O2 -cl-single-precision-constant -ffp-contract=off", 0,
       ""},
      // clang still judges the words it is given.
      {"kernel void k(global int *p) { p[0] = 1; }", "-cl-no-such-option", 6,
       "error: unknown argument: '-cl-no-such-option'\n"},
      {"kernel void k(global int *p) { int unused; p[0] = 1; }", "-Wall", 0,
       "BuildGroup_0:1:36: warning: unused variable 'unused'\n"},
      // Without fp64 clang 14 refuses double outright; the target's 32-bit
      // double is checked with the target itself.
      {"kernel void k(global double *d) { d[0] = 1.0; }", "", 3,
       "error: use of type 'double' requires cl_khr_fp64 support"},
      {"kernel void k(global int *p) { p[0] = q; }", "", 3,
       "BuildGroup_0:1:39: error: use of undeclared identifier 'q'\n"},
      // The pre-pass keeps its own diagnostics: the error shows once.
      {"kernel void k(global int *p) { p[0] = q; barrier(CLK_LOCAL_MEM_FENCE); }", "-cl-std=CL1.1",
       3, "error: use of undeclared identifier 'q'\n"},
      {"#include \"missing.h\"\nkernel void k(global int *p) { p[0] = 1; }", "", 3,
       "'missing.h' file not found"},
      {"#include \"/nonexistent-folder/h.h\"\nkernel void k(global int *p) { p[0] = 1; }", "", 3,
       "'/nonexistent-folder/h.h' file not found"},
  };
  for (const auto &R : Rows) {
    auto C = compile(R.Source, R.Options);
    EXPECT_EQ(C->Result.Status, R.Status) << R.Options << "\n" << C->Result.Diagnostics;
    // An empty piece would be found in any string, so it is treated as a demand that the whole log
    // be empty.
    if (*R.Log == 0)
      EXPECT_EQ(C->Result.Diagnostics, "") << R.Options;
    else
      EXPECT_NE(C->Result.Diagnostics.find(R.Log), std::string::npos) << R.Options << "\n"
                                                                      << C->Result.Diagnostics;
    // The first and last match must be the same one, so a message printed twice fails. If the
    // piece is absent, both searches return npos and only the check above reports it. For an empty
    // piece find gives 0 and rfind gives the log's length, which agree when the log is empty.
    EXPECT_EQ(C->Result.Diagnostics.find(R.Log), C->Result.Diagnostics.rfind(R.Log)) << R.Options;
  }
}

TEST(OCLFrontEnd, CallerHeadersAndFPContract) {
  // Names, Texts and Sizes are parallel arrays: index i describes one header in all three, and the
  // count of 2 passed to compile() below must match their length.
  const char *Names[] = {"defs.h", "dir/off.h"};
  const char *Texts[] = {"#define SCALE 3\n", "#pragma OPENCL FP_CONTRACT OFF\n"};
  // Sizes exclude the terminating NUL, as with the main source; the first text is 16 bytes
  // including its newline.
  const uint32_t Sizes[] = {uint32_t(std::strlen(Texts[0])), uint32_t(std::strlen(Texts[1]))};
  const struct {
    const char *Source;
    bool Off;
  } Rows[] = {
      {"#include \"defs.h\"\nkernel void k(global float *f) { f[0] = f[1] * f[2] + SCALE; }",
       false},
      {"#pragma OPENCL FP_CONTRACT OFF\nkernel void k(global float *f) { f[0] = 1.0f; }", true},
      {"#include \"dir/off.h\"\nkernel void k(global float *f) { f[0] = 1.0f; }", true},
      {"kernel void k(global float *f) {\n  #pragma OPENCL FP_CONTRACT OFF\n  f[0] = 1.0f; }",
       true},
      {"#pragma OPENCL FP_CONTRACT ON\nkernel void k(global float *f) { f[0] = 1.0f; }", false},
      {"#define OFF_PRAGMA _Pragma(\"OPENCL FP_CONTRACT OFF\")\n"
       "kernel void k(global float *f) { OFF_PRAGMA f[0] = 1.0f; }",
       true},
  };
  for (const auto &R : Rows) {
    auto C = compile(R.Source, "", false, false, 2, Names, Texts, Sizes);
    EXPECT_EQ(C->Result.Status, 0) << R.Source << "\n" << C->Result.Diagnostics;
    EXPECT_EQ(C->Result.FPContractOff, R.Off) << R.Source;
  }
}

TEST(OCLFrontEnd, FPContractPragmaText) {
  const std::pair<const char *, bool> Rows[] = {
      {"#pragma OPENCL FP_CONTRACT OFF", true},
      {"#  pragma  OPENCL\tFP_CONTRACT OFF // why", true},
      {"_Pragma(\"OPENCL FP_CONTRACT OFF\")", true},
      {"#pragma OPENCL FP_CONTRACT DEFAULT", false},
      {"#pragma OPENCL EXTENSION all : enable", false},
      {"#pragma OPENCL FP_CONTRACT\nOFF", false},
  };
  for (const auto &[Line, Off] : Rows)
    EXPECT_EQ(isFPContractOffPragma(Line), Off) << Line;
}

} // namespace
