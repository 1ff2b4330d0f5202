// Where an enqueued kernel's arguments and work-group constants land in its
// compiled input map: the parent compiles the child on demand (once) through
// the machine's finalise hook, then searches the child's bindings. A double
// stands for the hook and writes a known table.
#include "WriterPassRun.h"

#include "ocl_compiler.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace pxc::test {
namespace {

// The child's input map: argument words and work-group constants.
const OCLInputMapEntry ChildBindings[] = {
    {2, 0, 0, 0},  // 0 a literal
    {1, 3, 0, 0},  // 1 argument 3 (a uint), word 0
    {1, 0, 1, 0},  // 2 argument 0 (a pointer), selector 1
    {1, 0, 0, 0},  // 3 argument 0, selector 0
    {10, 4, 0, 0}, // 4 work-group constant 4
    {1, 5, 1, 0},  // 5 argument 5 (an int2), word 1
};

int FinaliseCalls = 0;
int FinaliseStatus = 0;
char CompiledCode = 0;

int finaliseDouble(ComputeProgram *Program, uint32_t Index) {
  ++FinaliseCalls;
  if (FinaliseStatus != 0)
    return FinaliseStatus;
  ComputeKernel &K = Program->kernels[Index];
  K.hwProgram.code = &CompiledCode;
  K.bindings = const_cast<OCLInputMapEntry *>(ChildBindings);
  K.bindingCountA = 4;
  K.bindingCountB = 2;
  return 0;
}

// The child takes record 0; the parent asks for (argument, component)
// pairs and a work-group constant, and stores the answers in order.
std::string parentModule(const std::vector<std::pair<int, int>> &Queries, int Constant) {
  std::string IR = R"(
%opencl.image2d_ro_t = type opaque
declare i32 @"::VEM:GetArgSharedOffset"(i32, i32, i32)
declare i32 @"::VEM:GetWGConstSharedOffset"(i32, i32)
define spir_kernel void @child(i32 addrspace(1)* %p, i32 %unused,
                               %opencl.image2d_ro_t addrspace(1)* %img, i32 %v,
                               i32 %unused2, <2 x i32> %pair) {
  store i32 %v, i32 addrspace(1)* %p
  %keep = ptrtoint %opencl.image2d_ro_t addrspace(1)* %img to i64
  %second = extractelement <2 x i32> %pair, i32 1
  store i32 %second, i32 addrspace(1)* %p
  ret void
}
define spir_kernel void @parent(i32 addrspace(1)* %out) {
)";
  unsigned N = 0;
  for (auto &Q : Queries) {
    std::string I = std::to_string(N++);
    IR += "  %q" + I + " = call i32 @\"::VEM:GetArgSharedOffset\"(i32 0, i32 " +
          std::to_string(Q.first) + ", i32 " + std::to_string(Q.second) + ")\n";
    IR += "  store volatile i32 %q" + I + ", i32 addrspace(1)* %out\n";
  }
  IR += "  %c = call i32 @\"::VEM:GetWGConstSharedOffset\"(i32 0, i32 " + std::to_string(Constant) +
        ")\n";
  IR += "  store volatile i32 %c, i32 addrspace(1)* %out\n  ret void\n}\n";
  IR += "!opencl.enqueued_kernels = !{!1}\n"
        "!1 = !{void (i32 addrspace(1)*, i32, %opencl.image2d_ro_t addrspace(1)*, i32, i32, "
        "<2 x i32>)* @child}\n";
  return IR;
}

// The immediates the parent stores, in order.
std::vector<int32_t> storedImmediates(const std::string &Listing) {
  std::vector<int32_t> Out;
  size_t At = Listing.find("record 1 kernel \"parent\"");
  std::regex Store(R"(st\.g [^,]+, [^,]+, [^,]+, [^,]+, 15:0x([0-9a-f]+)\.)");
  std::string Rest = At == std::string::npos ? "" : Listing.substr(At);
  for (std::sregex_iterator It(Rest.begin(), Rest.end(), Store), End; It != End; ++It)
    Out.push_back(static_cast<int32_t>(std::stoul((*It)[1].str(), nullptr, 16)));
  return Out;
}

struct ChildRecordRelease {
  ComputeProgram &P;
  ~ChildRecordRelease() {
    // The double's blocks are not the program's.
    if (P.kernels && P.kernelCapacity > 0) {
      P.kernels[0].hwProgram.code = nullptr;
      P.kernels[0].bindings = nullptr;
    }
  }
};

TEST(EnqueueCalls, ArgumentsAndConstantsFoundInTheChildsInputMap) {
  FinaliseCalls = 0;
  FinaliseStatus = 0;
  // (argument, component) -> position: an unused argument and an image
  // answer -1 without a search; a pointer's component 1 matches selector
  // 0 and its component 0 a non-zero selector; data arguments match their
  // component; a component the table lacks answers -1.
  const std::vector<std::pair<int, int>> Queries = {{1, 0}, {2, 0}, {0, 1}, {0, 0},
                                                    {3, 0}, {5, 1}, {5, 0}};
  const std::vector<int32_t> Expected = {-1, -1, 3, 2, 1, 5, -1, 4};
  WriterPassRun R(parentModule(Queries, 4) + OpenCLFacts);
  ASSERT_TRUE(R.M);
  R.TM->finaliseKernel = finaliseDouble;
  ChildRecordRelease Release{R.Program};
  R.run();
  ASSERT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
  EXPECT_EQ(storedImmediates(R.listing()), Expected) << R.listing();
  EXPECT_EQ(FinaliseCalls, 1) << "the child is compiled once";
}

TEST(EnqueueCalls, AConstantTheTableLacksIsMinusOne) {
  FinaliseCalls = 0;
  FinaliseStatus = 0;
  WriterPassRun R(parentModule({}, 2) + OpenCLFacts);
  ASSERT_TRUE(R.M);
  R.TM->finaliseKernel = finaliseDouble;
  ChildRecordRelease Release{R.Program};
  R.run();
  EXPECT_EQ(storedImmediates(R.listing()), std::vector<int32_t>{-1});
}

TEST(EnqueueCalls, AFailedCompileOfTheChildLeavesTheParentWithoutARecord) {
  for (bool WithHook : {true, false}) {
    FinaliseCalls = 0;
    FinaliseStatus = 2;
    WriterPassRun R(parentModule({{3, 0}}, 4) + OpenCLFacts);
    ASSERT_TRUE(R.M);
    R.TM->finaliseKernel = WithHook ? finaliseDouble : nullptr;
    ChildRecordRelease Release{R.Program};
    R.run();
    EXPECT_FALSE(R.Errors.hasErrors()) << R.Errors.text();
    ASSERT_EQ(R.Program.kernelCount, 2u);
    EXPECT_NE(R.Program.kernels[0].insts, nullptr) << "the child is written";
    EXPECT_EQ(R.Program.kernels[1].insts, nullptr) << "the parent is not";
    EXPECT_EQ(FinaliseCalls, WithHook ? 1 : 0);
  }
}

} // namespace
} // namespace pxc::test
