/*
 * Checks how LLVM modules in SPIR form are turned into the form the OpenCL compiler works on.
 * Small modules are written as assembly, parsed, put through the import and printed again, and the
 * tests search the printed text for what must and must not be there. A module the import refuses
 * is recognised by its result and its log. Two further tests call parts directly: the rule for
 * supported types, and the renumbering of memory orders and scopes. Where a module is transformed,
 * LLVM's verifier must still accept it afterwards.
 */
#include "api/ocl/SPIRImport.h"
#include "api/ocl/OCLBuildLog.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace pxc::ocl;

namespace {

// Put in front of most rows' text: a 64-bit triple with SPIR and OpenCL version 1.2, both read
// from node !0. Text that follows has to number its own metadata from !1.
const std::string SPIR64 = "target triple = \"spir64-unknown-unknown\"\n"
                           "!opencl.spir.version = !{!0}\n"
                           "!opencl.ocl.version = !{!0}\n"
                           "!0 = !{i32 1, i32 2}\n";

// Holds copies of the text only, because the context and the module are gone when import returns.
struct ImportResult {
  bool Usable = false;
  std::string Log;
  std::string IR;
};

// Runs one module through importSPIRModule and collects the result, the log and the printed
// module. Flags1 goes into the request and tells the import, among other things, whether the
// device is 32-bit.
ImportResult import(const std::string &Text, uint8_t Flags1 = 0) {
  llvm::LLVMContext Context;
  llvm::SMDiagnostic Error;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(Text, Error, Context);
  if (!M) {
    // ASSERT macros cannot be used in a function that returns a value, so a parse error is
    // recorded here and an empty, unusable result is returned.
    ADD_FAILURE() << Error.getMessage().str() << "\n" << Text;
    return {};
  }
  OCLBuildRequest Request = {};
  Request.flags1 = Flags1;
  // The log writes its text through this pointer. It stays null when there are no messages, and
  // the text is freed here once it has been copied.
  char *Slot = nullptr;
  OCLBuildLog Log(&Slot);
  ImportResult Result;
  Result.Usable = importSPIRModule(*M, Log, Request);
  if (Slot)
    Result.Log = Slot;
  std::free(Slot);
  std::string Problems;
  llvm::raw_string_ostream ProblemStream(Problems);
  // Done for refused modules too: even when the import gives up, it must leave a module that is
  // valid IR.
  EXPECT_FALSE(llvm::verifyModule(*M, &ProblemStream)) << ProblemStream.str();
  llvm::raw_string_ostream OS(Result.IR);
  M->print(OS, nullptr);
  return Result;
}

// Each import step on a small SPIR 1.2 module: whether it is usable, the
// log, and text that must and must not be in the imported module.
TEST(SPIRImport, Steps) {
  // The first six rows cover the version checks. The width of a SPIR triple must agree with the
  // device flag: spir64 with the 32-bit flag and spir without it are both refused, while spir with
  // the flag is accepted. The compiler's own triple needs no SPIR version but still needs the
  // OpenCL version.
  const struct {
    const char *What;
    // In the kernel description row, node !1 names the function first and its properties after it.
    // The import makes @k a spir_kernel, hangs the properties on it as function metadata, all but
    // kernel_arg_base_type, and drops the opencl.kernels list. In the string row, @str is used
    // through a cast to i32* and moves to address space 2 with an addrspacecast back at its use,
    // whereas @plain, used through a getelementptr to i8*, stays where it was.
    std::string IR;
    uint8_t Flags1;
    bool Usable;
    // Compared whole, so the number and order of lines count. In the 128-bit row a fails by its
    // parameter, b by an alloca of a struct with i128 nested inside, and c by a pointer to fp128;
    // each gets one line, and ok, with i64 only, gets none.
    const char *Log;
    // Each is searched for as a plain substring of the printed module, so value names and spacing
    // matter. A frem becomes a call whose name is mangled from the operand type: float gives
    // _Z4fremf and <2 x float> gives _Z4fremDv2_f. For printf, %w was converted from the float %x,
    // so %x is passed instead; %s comes from sqrt and stays a double.
    std::vector<const char *> Present;
    // Shows that the old form is gone everywhere, not just that the new one was added. With a
    // sampler, the constant 18 goes straight to the built-in, whose name then has i in place of
    // ocl_sampler; the initialiser call disappears only if nothing else uses it. In the row with
    // the store it therefore stays. If a function of the new name exists with an i64 parameter,
    // i32 18 does not fit it and the call is left as it was.
    std::vector<const char *> Absent;
  } Rows[] = {
      {"64-bit SPIR on a 32-bit device",
       SPIR64,
       OCL_FLAGS1_32BIT_DEVICE,
       false,
       "Unsupported SPIR version.\n",
       {},
       {}},
      {"32-bit SPIR on a 64-bit device",
       "target triple = \"spir-unknown-unknown\"\n!opencl.spir.version = !{!0}\n"
       "!opencl.ocl.version = !{!0}\n!0 = !{i32 1, i32 2}\n",
       0,
       false,
       "Unsupported SPIR version.\n",
       {},
       {}},
      {"32-bit SPIR on a 32-bit device",
       "target triple = \"spir-unknown-unknown\"\n!opencl.spir.version = !{!0}\n"
       "!opencl.ocl.version = !{!0}\n!0 = !{i32 1, i32 2}\n",
       OCL_FLAGS1_32BIT_DEVICE,
       true,
       "",
       {},
       {}},
      {"no SPIR version",
       "target triple = \"spir64-unknown-unknown\"\n!opencl.ocl.version = !{!0}\n"
       "!0 = !{i32 1, i32 2}\n",
       0,
       false,
       "Unsupported SPIR version.\n",
       {},
       {}},
      {"our own triple needs no SPIR version",
       "target triple = \"zyt64-unknown-unknown\"\n!opencl.ocl.version = !{!0}\n"
       "!0 = !{i32 1, i32 2}\n",
       0,
       true,
       "",
       {},
       {}},
      {"our own triple still needs the OpenCL version",
       "target triple = \"zyt64\"\n",
       0,
       false,
       "Unsupported OpenCL version.\n",
       {},
       {}},
      {"kernel description",
       SPIR64 + "define spir_func void @k(i32 addrspace(1)* %p) { ret void }\n"
                "define spir_func void @helper() { ret void }\n"
                "!opencl.kernels = !{!1}\n"
                "!1 = !{void (i32 addrspace(1)*)* @k, !2, !3, !4, !5}\n"
                "!2 = !{!\"kernel_arg_addr_space\", i32 1}\n"
                "!3 = !{!\"kernel_arg_name\", !\"p\"}\n"
                "!4 = !{!\"reqd_work_group_size\", i32 8, i32 4, i32 1}\n"
                "!5 = !{!\"kernel_arg_base_type\", !\"int*\"}\n",
       0,
       true,
       "",
       {"define spir_kernel void @k(i32 addrspace(1)* %p) #0 !kernel_arg_addr_space !",
        "!kernel_arg_name !", "!reqd_work_group_size !", "= !{i32 8, i32 4, i32 1}",
        "define void @helper() #0"},
       {"opencl.kernels", "kernel_arg_base_type !", "spir_func"}},
      {"128-bit integers, one line per function",
       SPIR64 + "define void @a(i128 %x) { ret void }\n"
                "define void @ok(i64 %x) { ret void }\n"
                "define void @b() { %v = alloca { i32, [2 x <2 x i128>] } ret void }\n"
                "define void @c(fp128* %p) { ret void }\n",
       0,
       false,
       "Function 'a' uses unsupported types.\nFunction 'b' uses unsupported types.\n"
       "Function 'c' uses unsupported types.\n",
       {},
       {}},
      {"floating-point remainders name their own types",
       SPIR64 + "define float @f(float %a, float %b) { %r = frem float %a, %b ret float %r }\n"
                "define double @d(double %a, double %b) { %r = frem double %a, %b ret double %r }\n"
                "define <2 x float> @v(<2 x float> %a, <2 x float> %b) {\n"
                "  %r = frem <2 x float> %a, %b ret <2 x float> %r }\n"
                "define half @h(half %a, half %b) { %r = frem half %a, %b ret half %r }\n",
       0,
       true,
       "",
       {"%r = call float @_Z4fremf(float %a, float %b)",
        "%r = call double @_Z4fremd(double %a, double %b)",
        "%r = call <2 x float> @_Z4fremDv2_f(<2 x float> %a, <2 x float> %b)",
        "%r = call half @_Z4fremDh(half %a, half %b)"},
       {"frem "}},
      {"printf takes the value a double conversion widened",
       SPIR64 + "@fmt = addrspace(2) constant [3 x i8] c\"%f\\00\"\n"
                "declare i32 @printf(i8 addrspace(2)*, ...)\n"
                "declare double @_Z14convert_doublef(float)\n"
                "declare double @_Z4sqrtd(double)\n"
                "define void @k(float %x, double %y) {\n"
                "  %f = getelementptr [3 x i8], [3 x i8] addrspace(2)* @fmt, i32 0, i32 0\n"
                "  %w = call double @_Z14convert_doublef(float %x)\n"
                "  %s = call double @_Z4sqrtd(double %y)\n"
                "  %n = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %f, double %w, "
                "double %s)\n"
                "  ret void }\n",
       0,
       true,
       "",
       {"%n = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %f, float %x, double %s)"},
       {"double %w)"}},
      {"sampler initialiser used only by a built-in",
       SPIR64 + "%opencl.sampler_t = type opaque\n%opencl.image2d_ro_t = type opaque\n"
                "declare %opencl.sampler_t addrspace(2)* @__translate_sampler_initializer(i32)\n"
                "declare <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i("
                "%opencl.image2d_ro_t addrspace(1)*, %opencl.sampler_t addrspace(2)*, <2 x i32>)\n"
                "define <4 x float> @k(%opencl.image2d_ro_t addrspace(1)* %i, <2 x i32> %c) {\n"
                "  %s = call %opencl.sampler_t addrspace(2)* @__translate_sampler_initializer(i32 "
                "18)\n"
                "  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i("
                "%opencl.image2d_ro_t addrspace(1)* %i, %opencl.sampler_t addrspace(2)* %s, <2 x "
                "i32> %c)\n"
                "  ret <4 x float> %v }\n",
       0,
       true,
       "",
       {"%v = call <4 x float> @_Z11read_imagefPU8CLglobal19opencl.image2d_ro_tiDv2_i("
        "%opencl.image2d_ro_t addrspace(1)* %i, i32 18, <2 x i32> %c)"},
       {"call %opencl.sampler_t"}},
      {"sampler initialiser with another use stays for it",
       SPIR64 + "%opencl.sampler_t = type opaque\n"
                "declare %opencl.sampler_t addrspace(2)* @__translate_sampler_initializer(i32)\n"
                "declare float @_Z6sampleP11ocl_sampler(%opencl.sampler_t addrspace(2)*)\n"
                "define float @k(%opencl.sampler_t addrspace(2)** %slot) {\n"
                "  %s = call %opencl.sampler_t addrspace(2)* @__translate_sampler_initializer(i32 "
                "18)\n"
                "  store %opencl.sampler_t addrspace(2)* %s, %opencl.sampler_t addrspace(2)** "
                "%slot\n"
                "  %v = call float @_Z6sampleP11ocl_sampler(%opencl.sampler_t addrspace(2)* %s)\n"
                "  ret float %v }\n",
       0,
       true,
       "",
       {"%s = call %opencl.sampler_t addrspace(2)* @__translate_sampler_initializer(i32 18)",
        "store %opencl.sampler_t addrspace(2)* %s", "%v = call float @_Z6samplei(i32 18)"},
       {}},
      {"a program function of the built-in's name with other types keeps the sampler",
       SPIR64 + "%opencl.sampler_t = type opaque\n"
                "declare %opencl.sampler_t addrspace(2)* @__translate_sampler_initializer(i32)\n"
                "declare float @_Z6sampleP11ocl_sampler(%opencl.sampler_t addrspace(2)*)\n"
                "declare float @_Z6samplei(i64)\n"
                "define float @k() {\n"
                "  %s = call %opencl.sampler_t addrspace(2)* @__translate_sampler_initializer(i32 "
                "18)\n"
                "  %v = call float @_Z6sampleP11ocl_sampler(%opencl.sampler_t addrspace(2)* %s)\n"
                "  ret float %v }\n",
       0,
       true,
       "",
       {"%s = call %opencl.sampler_t addrspace(2)* @__translate_sampler_initializer(i32 18)",
        "%v = call float @_Z6sampleP11ocl_sampler(%opencl.sampler_t addrspace(2)* %s)"},
       {}},
      {"private strings move to constant memory",
       SPIR64 + "@str = internal global [4 x i8] c\"abc\\00\"\n"
                "@plain = internal global [4 x i8] c\"xyz\\00\"\n"
                "declare void @use(i32*)\n"
                "declare void @use8(i8*)\n"
                "define void @k() {\n"
                "  call void @use(i32* bitcast ([4 x i8]* @str to i32*))\n"
                "  call void @use8(i8* getelementptr ([4 x i8], [4 x i8]* @plain, i32 0, i32 0))\n"
                "  ret void }\n",
       0,
       true,
       "",
       {"@str = private addrspace(2) constant [4 x i8] c\"abc\\00\"",
        "call void @use(i32* addrspacecast (i32 addrspace(2)* bitcast ([4 x i8] addrspace(2)* @str "
        "to i32 addrspace(2)*) to i32*))",
        "@plain = internal global [4 x i8]"},
       {}},
      {"calling conventions and attributes",
       SPIR64 + "declare spir_func void @_Z7barrierj(i32)\n"
                "define spir_func void @f() { call spir_func void @_Z7barrierj(i32 1) ret void }\n"
                "define spir_kernel void @k() { call spir_func void @f() ret void }\n",
       0,
       true,
       "",
       {"call void @_Z7barrierj(i32 1)", "define void @f() #", "call void @f()",
        "define spir_kernel void @k() #", "= { noduplicate nounwind }", "= { nounwind }"},
       {"spir_func"}},
  };
  // Each row is parsed into a context of its own inside import, so opaque type names such as
  // opencl.sampler_t cannot collide between rows and be renamed, which would break the text
  // searches.
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.What);
    const ImportResult Result = import(R.IR, R.Flags1);
    EXPECT_EQ(Result.Usable, R.Usable);
    EXPECT_EQ(Result.Log, R.Log);
    // The full module is printed with a failure, since the missing text alone does not show what
    // the import made instead.
    for (const char *Text : R.Present)
      EXPECT_NE(Result.IR.find(Text), std::string::npos) << Text << "\n" << Result.IR;
    for (const char *Text : R.Absent)
      EXPECT_EQ(Result.IR.find(Text), std::string::npos) << Text << "\n" << Result.IR;
  }
}

// Support depends on everything a type contains: the search has to go through pointers, arrays,
// vectors and struct members until it meets a scalar that is not allowed.
TEST(SPIRImport, TypeSupport) {
  llvm::LLVMContext Context;
  llvm::Type *I64 = llvm::Type::getInt64Ty(Context);
  llvm::Type *I128 = llvm::Type::getInt128Ty(Context);
  llvm::Type *F128 = llvm::Type::getFP128Ty(Context);
  llvm::Type *Double = llvm::Type::getDoubleTy(Context);
  // A struct that holds a pointer to itself is visited once.
  auto *List = llvm::StructType::create(Context, "list");
  // The struct needs a name and a body set afterwards, because its body refers to the struct
  // itself. A search that did not remember visited structs would follow this pointer without end.
  List->setBody({I64, llvm::PointerType::get(List, 1)});
  // The pointer to itself comes first and the i128 array second, so skipping a struct already seen
  // must not end the search: the second member still makes it unsupported.
  auto *Wide = llvm::StructType::create(Context, "wide");
  Wide->setBody({llvm::PointerType::get(Wide, 0), llvm::ArrayType::get(I128, 2)});
  const struct {
    llvm::Type *T;
    bool Supported;
  } Rows[] = {
      {I64, true},
      {Double, true},
      {llvm::FixedVectorType::get(Double, 16), true},
      {List, true},
      {I128, false},
      {F128, false},
      {llvm::Type::getX86_FP80Ty(Context), false},
      {llvm::PointerType::get(I128, 1), false},
      {llvm::ArrayType::get(llvm::FixedVectorType::get(F128, 2), 3), false},
      {Wide, false},
      {llvm::PointerType::get(Wide, 0), false},
  };
  for (const auto &R : Rows) {
    std::string Name;
    // The temporary stream is destroyed at the end of this statement, so its text is in Name for
    // the message below.
    llvm::raw_string_ostream(Name) << *R.T;
    EXPECT_EQ(isTypeSupported(R.T), R.Supported) << Name;
  }
}

} // namespace

namespace {

// The reader's memory_order and memory_scope values become ours: in place
// for constants, through a table for values known only at run time.
TEST(SPIRImport, AtomicNumbering) {
  // The operands to renumber have to be found from the mangled names, since all of them are plain
  // i32 in the signatures. The compare-exchange has two orders, and the second is spelled S4_, the
  // mangling's back reference to the memory_order before it. The last two calls name neither an
  // order nor a scope, yet pass 2 and 5, which are valid numbers for one, so touching them by
  // value would show.
  const char *IR =
      "declare i32 @_Z20atomic_load_explicitPU3AS4VU7_Atomici12memory_order12memory_scope("
      "i32 addrspace(4)*, i32, i32)\n"
      "declare i1 @_Z39atomic_compare_exchange_strong_explicitPU3AS4VU7_AtomiciPU3AS4ii12memory_"
      "orderS4_12memory_scope(i32 addrspace(4)*, i32 addrspace(4)*, i32, i32, i32, i32)\n"
      "declare void @_Z21atomic_store_explicitPU3AS4VU7_Atomicii12memory_order("
      "i32 addrspace(4)*, i32, i32)\n"
      "declare void @_Z22atomic_work_item_fencej12memory_order12memory_scope(i32, i32, i32)\n"
      "declare void @_Z17sub_group_barrierj12memory_scope(i32, i32)\n"
      "declare void @_Z18work_group_barrierj(i32)\n"
      "declare i32 @_Z10atomic_addPU3AS1Vii(i32 addrspace(1)*, i32)\n"
      "define void @k(i32 addrspace(4)* %a, i32 addrspace(4)* %e, i32 addrspace(1)* %g, "
      "i32 %order, i32 %scope) {\n"
      "  %l = call i32 @_Z20atomic_load_explicitPU3AS4VU7_Atomici12memory_order12memory_scope("
      "i32 addrspace(4)* %a, i32 2, i32 1)\n"
      "  %c = call i1 "
      "@_Z39atomic_compare_exchange_strong_explicitPU3AS4VU7_AtomiciPU3AS4ii12memory_"
      "orderS4_12memory_scope(i32 addrspace(4)* %a, i32 addrspace(4)* %e, i32 3, i32 4, i32 5, "
      "i32 4)\n"
      "  call void @_Z21atomic_store_explicitPU3AS4VU7_Atomicii12memory_order("
      "i32 addrspace(4)* %a, i32 3, i32 5)\n"
      "  call void @_Z22atomic_work_item_fencej12memory_order12memory_scope(i32 2, i32 %order, "
      "i32 %scope)\n"
      "  call void @_Z17sub_group_barrierj12memory_scope(i32 1, i32 2)\n"
      "  call void @_Z18work_group_barrierj(i32 2)\n"
      "  %n = call i32 @_Z10atomic_addPU3AS1Vii(i32 addrspace(1)* %g, i32 5)\n"
      "  ret void }\n";
  llvm::LLVMContext Context;
  llvm::SMDiagnostic Error;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(IR, Error, Context);
  ASSERT_TRUE(M) << Error.getMessage().str();
  // Called directly rather than through importSPIRModule, which is why this module needs no triple
  // and no version metadata.
  renumberSPIRVAtomicOperands(*M);
  EXPECT_FALSE(llvm::verifyModule(*M, &llvm::errs()));
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  M->print(OS, nullptr);
  // In the two run-time tables the index is the reader's number and the element is ours. Order 2
  // selects the third element, 1, just as the constant 2 becomes 1 in the load; scope 4 selects
  // the fifth element, 1, as in the compare-exchange. Constants and tables must therefore be
  // changed together. The store shows that position matters: its first 3 is the value and stays,
  // while the 5 after it is the order and becomes 4. LLVM adds the suffix in %ours1 because the
  // name %ours is already taken.
  for (const char *Expected : {
           // acquire 2 -> 1, work_group 1 -> 2
           "(i32 addrspace(4)* %a, i32 1, i32 2)",
           // acq_rel 4 -> 3, seq_cst 5 -> 4, sub_group 4 -> 1
           "(i32 addrspace(4)* %a, i32 addrspace(4)* %e, i32 3, i32 3, i32 4, i32 1)",
           // an order without a scope: the value operand stays 3
           "(i32 addrspace(4)* %a, i32 3, i32 4)",
           // run-time order and scope read the tables
           "%ours = extractelement <6 x i32> <i32 0, i32 1, i32 1, i32 2, i32 3, i32 4>, i32 "
           "%order",
           "%ours1 = extractelement <6 x i32> <i32 0, i32 2, i32 3, i32 4, i32 1, i32 5>, i32 "
           "%scope",
           "(i32 2, i32 %ours, i32 %ours1)",
           // device 2 -> 3; the flags stay
           "@_Z17sub_group_barrierj12memory_scope(i32 1, i32 3)",
           // no order or scope: unchanged
           "@_Z18work_group_barrierj(i32 2)",
           "@_Z10atomic_addPU3AS1Vii(i32 addrspace(1)* %g, i32 5)",
       })
    EXPECT_NE(Text.find(Expected), std::string::npos) << Expected << "\n" << Text;
}

} // namespace
