/*
 * Checks how a kernel module is specialised once the details of a launch are known: sizes,
 * offsets, argument contents and the list of globals. Most tests use a fixture that pairs a small
 * module with a filled-in launch description; a test changes that description first, then calls
 * run(), then inspects the module and the collected diagnostics. Changes made after run() have no
 * effect on the result. Nothing is executed on the host: the checks look at metadata, linkage,
 * calling conventions and remaining uses.
 */
#include "passes/feature/RecompilePass.h"

#include "../../Support/Passes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Kernel k has one parameter for each case under test: a plain value, a used and an unused buffer,
// a local pointer and a constant pointer. The second kernel shows what happens to those not named
// in the launch.
const char *const RecompileIR = R"(
target datalayout = "e-p:64:64-i64:64-v16:16-v24:32-v32:32-v48:64-v96:128-v192:256-v256:256-v512:512-v1024:1024-n32:64"
@table = internal addrspace(1) global [4 x i32] zeroinitializer, align 4

declare i64 @_Z15get_global_sizej(i32)
declare i64 @_Z17get_global_offsetj(i32)
declare i32 @_Z12get_work_dimv()

define spir_kernel void @other(i32 addrspace(1)* %p) {
  ret void
}

define spir_kernel void @k(i32 %v, i32 addrspace(1)* %buf, i32 addrspace(1)* %unused,
                           float addrspace(3)* %loc, <4 x i32> addrspace(2)* %cst) {
  %size = call i64 @_Z15get_global_sizej(i32 1)
  %offset = call i64 @_Z17get_global_offsetj(i32 2)
  %dim = call i32 @_Z12get_work_dimv()
  %sum = add i32 %v, %dim
  store i32 %sum, i32 addrspace(1)* %buf
  %l = load float, float addrspace(3)* %loc
  %c = load <4 x i32>, <4 x i32> addrspace(2)* %cst
  %t = getelementptr [4 x i32], [4 x i32] addrspace(1)* @table, i64 0, i64 0
  store i32 %v, i32 addrspace(1)* %t
  ret void
}
)";

// Returns as many values as the node has operands, so comparing with a three-element vector checks
// the count too. N must not be null, and each operand must be an integer constant.
std::vector<uint64_t> threeInts(const MDNode *N) {
  std::vector<uint64_t> Values;
  for (const MDOperand &Op : N->operands())
    Values.push_back(mdconst::extract<ConstantInt>(Op)->getZExtValue());
  return Values;
}

// Info and Args hold pointers into the fixture itself, so a copied fixture would still refer to
// the first one's arrays.
struct RecompileFixture : test::PassFixture {
  int Value = 42;
  uint32_t Constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  OCLRecompileArg Args[5] = {};
  OCLRecompileInfo Info = {};

  RecompileFixture() : PassFixture(RecompileIR) {
    // The entries follow k's parameter order. Entries 1 and 2 differ only in their fourth value,
    // which lets ArgumentsByKind compare a buffer that gains noalias with one that does not.
    Args[0] = {&Value, 4, 1, 1, {}, 0, 0, 1, 0};
    Args[1] = {nullptr, 0, 1, 1, {}, 0, 0, 2, 0};
    Args[2] = {nullptr, 0, 1, 0, {}, 0, 0, 2, 0};
    Args[3] = {nullptr, 64, 1, 1, {}, 0, 0, 4, 0};
    Args[4] = {Constants, sizeof(Constants), 1, 1, {}, 0, 0, 5, 0};
    Info.args = Args;
    Info.workDim = 2;
    Info.globalSizeKnown = 1;
    Info.globalMetadataWanted = 1;
    const uint64_t Local[3] = {32, 8, 1}, Global[3] = {100, 16, 1}, Offset[3] = {0, 4, 9};
    std::memcpy(Info.workGroupSize, Local, sizeof(Local));
    std::memcpy(Info.globalSize, Global, sizeof(Global));
    std::memcpy(Info.globalOffset, Offset, sizeof(Offset));
    Info.kernelName = "k";
  }
  void run() {
    // verifyModule returns true for a broken module, hence the negated check; it also prints the
    // reason to errs().
    runOnModule(RecompilePass(&Info, false));
    EXPECT_FALSE(verifyModule(*M, &errs()));
  }
};

TEST(RecompilePass, LaunchMetadataAndQueries) {
  RecompileFixture F;
  F.run();
  Function *K = F.M->getFunction("k");
  // Only the kernel named in Info keeps the kernel calling convention; the other becomes an
  // ordinary C function.
  EXPECT_EQ(F.M->getFunction("other")->getCallingConv(), CallingConv::C);
  EXPECT_EQ(K->getCallingConv(), CallingConv::SPIR_KERNEL);
  EXPECT_EQ(threeInts(K->getMetadata("reqd_work_group_size")), (std::vector<uint64_t>{32, 8, 1}));
  EXPECT_EQ(threeInts(K->getMetadata("reqd_global_work_group_size")),
            (std::vector<uint64_t>{100, 16, 1}));
  // 100 work-items in groups of 32 are 4 groups.
  EXPECT_EQ(threeInts(K->getMetadata("reqd_global_num_groups")), (std::vector<uint64_t>{4, 2, 1}));
  EXPECT_EQ(threeInts(K->getMetadata("reqd_global_work_group_offset")),
            (std::vector<uint64_t>{0, 4, 9}));
  // The size and offset queries start as declarations and must gain bodies, while the
  // work-dimension query must lose its calls.
  Function *Size = F.M->getFunction("_Z15get_global_sizej");
  ASSERT_FALSE(Size->isDeclaration());
  EXPECT_TRUE(Size->hasFnAttribute(Attribute::AlwaysInline));
  EXPECT_FALSE(F.M->getFunction("_Z17get_global_offsetj")->isDeclaration());
  EXPECT_TRUE(F.M->getFunction("_Z12get_work_dimv")->use_empty());
}

TEST(RecompilePass, ArgumentsByKind) {
  RecompileFixture F;
  F.run();
  Function *K = F.M->getFunction("k");
  // The specialised parameters remain in the signature, so argument positions do not shift; only
  // their uses disappear.
  EXPECT_TRUE(K->getArg(0)->use_empty());
  EXPECT_TRUE(K->getArg(1)->hasNoAliasAttr());
  EXPECT_FALSE(K->getArg(2)->hasNoAliasAttr());
  EXPECT_TRUE(K->getArg(3)->use_empty());
  EXPECT_TRUE(K->getArg(4)->use_empty());
  // Passing true lets the lookup find a global with internal linkage too.
  GlobalVariable *Local = F.M->getGlobalVariable("k.loc", true);
  ASSERT_TRUE(Local);
  EXPECT_EQ(Local->getAddressSpace(), 3u);
  // The description gives 64 bytes, and a float takes 4, hence 16 elements.
  EXPECT_EQ(cast<ArrayType>(Local->getValueType())->getNumElements(), 16u);
  EXPECT_EQ(Local->getAlign()->value(), 16u);
  GlobalVariable *Constant = F.M->getGlobalVariable("k.cst", true);
  ASSERT_TRUE(Constant);
  EXPECT_EQ(Constant->getAddressSpace(), 2u);
  // The 32 bytes of Constants make two <4 x i32> vectors. Lane 3 of the second is element 1 * 4 +
  // 3 = 7 of the array, which holds 8.
  EXPECT_EQ(cast<ArrayType>(Constant->getValueType())->getNumElements(), 2u);
  auto *Second = cast<llvm::Constant>(Constant->getInitializer()->getAggregateElement(1u));
  EXPECT_EQ(cast<ConstantInt>(Second->getAggregateElement(3u))->getZExtValue(), 8u);
}

// Sizes that do not fit their type leave the argument alone.
TEST(RecompilePass, MisfitSizesAreSkipped) {
  // 8 bytes do not match an i32, 6 is not a multiple of a float's 4 bytes, and 0 leaves no data
  // for the constant pointer. Each gives a warning, not an error, and the uses stay.
  RecompileFixture F;
  F.Args[0].size = 8;
  F.Args[3].size = 6;
  F.Args[4].size = 0;
  F.run();
  Function *K = F.M->getFunction("k");
  EXPECT_FALSE(K->getArg(0)->use_empty());
  EXPECT_FALSE(K->getArg(3)->use_empty());
  EXPECT_FALSE(K->getArg(4)->use_empty());
  EXPECT_EQ(F.Errors.warnings().size(), 3u);
  EXPECT_FALSE(F.Errors.hasErrors());
}

TEST(RecompilePass, GlobalsList) {
  {
    RecompileFixture F;
    ProgramGlobal Keep = {};
    char Name[] = "table";
    Keep.name = Name;
    F.Info.globalCount = 1;
    F.Info.globals = &Keep;
    F.run();
    // The table starts out internal; being listed gives it weak linkage.
    EXPECT_EQ(F.M->getGlobalVariable("table", true)->getLinkage(), GlobalValue::WeakAnyLinkage);
    EXPECT_FALSE(F.Errors.hasErrors());
  }
  {
    RecompileFixture F;
    ProgramGlobal Missing = {};
    char Name[] = "missing";
    Missing.name = Name;
    F.Info.globalCount = 1;
    F.Info.globals = &Missing;
    F.run();
    // When a listed global is absent, even the requested kernel ends up with the C convention, and
    // the error text must contain the missing name.
    EXPECT_EQ(F.M->getFunction("k")->getCallingConv(), CallingConv::C);
    ASSERT_TRUE(F.Errors.hasErrors());
    EXPECT_NE(F.Errors.firstError().find("missing"), StringRef::npos);
  }
}

TEST(RecompilePass, ImageSizes) {
  test::PassFixture F(R"(
%opencl.image2d_ro_t = type opaque
declare i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)
declare i32 @_Z16get_image_height14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)
define spir_kernel void @k(%opencl.image2d_ro_t addrspace(1)* %im, i32 addrspace(1)* %out) {
  %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %im)
  %h = call i32 @_Z16get_image_height14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %im)
  %s = add i32 %w, %h
  store i32 %s, i32 addrspace(1)* %out
  ret void
}
)");
  // Only the image is described; the entry for the output buffer stays zeroed.
  OCLRecompileArg Args[2] = {};
  Args[0].known = Args[0].specialise = 1;
  Args[0].kind = 3;
  Args[0].imageWidth = 640;
  Args[0].imageHeight = 480;
  OCLRecompileInfo Info = {};
  Info.args = Args;
  Info.kernelName = "k";
  F.runOnModule(RecompilePass(&Info, false));
  EXPECT_FALSE(verifyModule(*F.M, &errs()));
  // The add being the first instruction shows that both size calls before it are gone. Its
  // operands tell width from height, which a check of the sum could not.
  auto *Add = cast<BinaryOperator>(&*F.M->getFunction("k")->getEntryBlock().begin());
  EXPECT_EQ(cast<ConstantInt>(Add->getOperand(0))->getZExtValue(), 640u);
  EXPECT_EQ(cast<ConstantInt>(Add->getOperand(1))->getZExtValue(), 480u);
}

TEST(RecompilePass, WithoutInformationNothingChanges) {
  test::PassFixture F(RecompileIR);
  // A pass built without launch information must report everything preserved, and the second
  // kernel keeps the convention it loses in LaunchMetadataAndQueries.
  EXPECT_TRUE(F.runOnModule(RecompilePass()).areAllPreserved());
  EXPECT_EQ(F.M->getFunction("other")->getCallingConv(), CallingConv::SPIR_KERNEL);
}

} // namespace
