/*
 * Pins the text of the two OpenCL C builtin declaration strings, the plain one and the one with
 * double precision. The checks are substring searches and no compiler runs, so spacing and line
 * ends inside the declarations are part of what is tested.
 */
#include "api/ocl/OCLBuiltinDeclarations.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/StringSet.h"

#include <gtest/gtest.h>

using namespace pxc::ocl;

namespace {

TEST(OCLBuiltinDeclarations, Blocks) {
  for (llvm::StringRef Text :
       {llvm::StringRef(BuiltinDeclarations), llvm::StringRef(BuiltinDeclarationsFP64)}) {
    // One block per overload: 126 for the 50 functions, four for the three
    // matrix-multiply names; and one per atom_ name, for its eight forms.
    static constexpr llvm::StringLiteral Guard("#if defined(__ALLB)||defined(__BI");
    unsigned Blocks = 0;
    // Overloads share a name, so the set ends up smaller than the block count. Taking 126 and 4
    // from 141 leaves 11 atom_ blocks, and 50 + 3 + 11 gives the 64 names.
    llvm::StringSet<> Names;
    for (size_t Pos = Text.find(Guard); Pos != llvm::StringRef::npos;
         Pos = Text.find(Guard, Pos + 1)) {
      ++Blocks;
      // The guard text stops in the middle of the macro name; what follows it, up to the closing
      // parenthesis, is the key.
      Names.insert(Text.substr(Pos + Guard.size()).take_until([](char C) { return C == ')'; }));
    }
    EXPECT_EQ(Blocks, 141u);
    EXPECT_EQ(Names.size(), 64u);
    for (const char *Name : {"barrier", "printf", "ndrange_3D", "atomic_fetch_and_explicit",
                             "sub_group_barrier", "__builtin_MIVO_MMA_SPARSE_16x16x32", "atom_xor"})
      EXPECT_TRUE(Names.count(Name)) << Name;
  }
}

TEST(OCLBuiltinDeclarations, Values) {
  const llvm::StringRef Text(BuiltinDeclarations);
  // The line end after a last enumerator or a macro value is part of the match: without it, "= 4"
  // would also match the start of "= 40".
  for (const char *Line :
       {"memory_order_relaxed = 0,",
        "memory_order_acquire = 1,",
        "memory_order_release = 2,",
        "memory_order_acq_rel = 3,",
        "memory_order_seq_cst = 4\n",
        "memory_scope_work_item = 0,",
        "memory_scope_sub_group = 1,",
        "memory_scope_work_group = 2,",
        "memory_scope_device = 3,",
        "memory_scope_all_svm_devices = 4,",
        "memory_scope_all_devices = 5\n",
        "typedef enum memory_order {",
        "} memory_order;",
        "typedef enum memory_scope {",
        "} memory_scope;",
        "typedef uint cl_mem_fence_flags;",
        "CLK_LOCAL_MEM_FENCE = 1, CLK_GLOBAL_MEM_FENCE = 2, CLK_IMAGE_MEM_FENCE = 4",
        "#define MAX_WORK_DIM        3\n",
        "static const uint CL_COMPLETE = 0;",
        "#define __ov __attribute__((overloadable))",
        "#define __nd __attribute__((noduplicate))",
        "#define __pu __attribute__((pure))",
        "#define __cn __attribute__((const))"})
    EXPECT_TRUE(Text.contains(Line)) << Line;
  // The double vectors need OpenCL C 1.2 and exist only in the fp64 variant.
  EXPECT_FALSE(Text.contains("double"));
  EXPECT_TRUE(llvm::StringRef(BuiltinDeclarationsFP64)
                  .contains("#if __OPENCL_VERSION__ >= 120\ntypedef double double2 "));
}

TEST(OCLBuiltinDeclarations, Reinterpretations) {
  const llvm::StringRef Text(BuiltinDeclarations), TextFP64(BuiltinDeclarationsFP64);
  for (const char *Type :
       {"char", "uchar", "short", "ushort", "int", "uint", "long", "ulong", "half", "float"})
    for (const char *Size : {"", "2", "3", "4", "8", "16"}) {
      const std::string Name = std::string(Type) + Size;
      // For char and "3" this is the as_char3(x) macro, casting to char3. The closing line break
      // makes the definition end there.
      const std::string Line = "#define as_" + Name + "(x) __builtin_astype((x), " + Name + ")\n";
      EXPECT_TRUE(Text.contains(Line)) << Line;
      EXPECT_TRUE(TextFP64.contains(Line)) << Line;
    }
  EXPECT_TRUE(TextFP64.contains("#define as_double(x) __builtin_astype((x), double)\n"));
  EXPECT_TRUE(TextFP64.contains("#define as_double16(x) __builtin_astype((x), double16)\n"));
  // Three-component vectors came with OpenCL C 1.1, so the version test has to stand directly
  // before as_char3.
  EXPECT_TRUE(Text.contains("#if __OPENCL_VERSION__ >= 110\n#define as_char3(x) "));
}

} // namespace
