// The two specialisation steps on hand-written modules: the client's values
// into the scalar spec constants, then every OpSpecConstantOp folded. Each
// case is the initialiser of a Private variable named after it, so that it
// can be found after its operation was replaced.
#include "BilFakeDriver.h"
#include "SpvAssembler.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"
#include "spirv/transforms/SpvSpecialisationSteps.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace pxc;
using namespace pxc::test;

namespace {

// Ends with the execution modes, because read() appends a test's own modes next and then names and
// decorations, the order SPIR-V's module layout asks for. The float controls extension and
// RoundingModeRTZ allow a test to add that mode.
const char *const Header = R"(
OpCapability Shader
OpCapability Kernel
OpCapability Float16
OpCapability Int16
OpCapability Int64
OpCapability Float64
OpCapability RoundingModeRTZ
OpExtension "SPV_KHR_float_controls"
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize 1 1 1
)";

// Types and constants share one section of a module, so a test's body can follow directly and
// declare further types, such as a pointer to %v2int.
const char *const Types = R"(
%void = OpTypeVoid
%fn = OpTypeFunction %void
%bool = OpTypeBool
%int = OpTypeInt 32 1
%uint = OpTypeInt 32 0
%short = OpTypeInt 16 1
%long = OpTypeInt 64 1
%half = OpTypeFloat 16
%float = OpTypeFloat 32
%double = OpTypeFloat 64
%v2int = OpTypeVector %int 2
%v4int = OpTypeVector %int 4
%pbool = OpTypePointer Private %bool
%pint = OpTypePointer Private %int
%puint = OpTypePointer Private %uint
%pshort = OpTypePointer Private %short
%plong = OpTypePointer Private %long
%phalf = OpTypePointer Private %half
%pfloat = OpTypePointer Private %float
%pv4int = OpTypePointer Private %v4int
)";

// The entry point does nothing. The constants under test are reached only through the initialisers
// of the module's variables.
const char *const Tail = R"(
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
)";

// A test calls read(), then specialise(), and then looks its values up by variable name. It cannot
// hold on to the constants themselves, because the steps may put another object in their place.
class SpvSpecialisationTest : public ::testing::Test {
protected:
  SpvSpecialisationTest() : Errors(Ctx), Context(&Driver.Request, Ctx) {}

  // Assembles the module of Decorations and Body (with the entry point's
  // Modes) and reads it into the context. Every variable of Body is named
  // after its id.
  SpvModule &read(const std::string &Decorations, const std::string &Body,
                  const std::string &Modes = "") {
    std::string Names;
    // Looks at every id in the text, but only one followed by " = OpVariable " is a variable's
    // definition; that string is 14 characters long. "%vb = OpVariable %pbool Private %b" adds
    // OpName %vb "vb", while %pbool and %b add nothing.
    for (size_t At = Body.find('%'); At != std::string::npos; At = Body.find('%', At + 1)) {
      size_t End = Body.find_first_of(" \n", At);
      if (End != std::string::npos && Body.compare(End, 14, " = OpVariable ") == 0)
        Names += "OpName " + Body.substr(At, End - At) + " \"" + Body.substr(At + 1, End - At - 1) +
                 "\"\n";
    }
    std::string Error;
    // The pieces are joined in the order of SPIR-V's logical layout: modes, names, decorations,
    // then types, constants and variables, then the function.
    Words =
        assembleSpirv(HeaderText + Modes + Names + Decorations + Types + Body + Tail, false, Error);
    EXPECT_FALSE(Words.empty()) << Error;
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
    EXPECT_TRUE(Reader.read()) << Errors.text();
    return *Context.getModule();
  }

  // The constant that initialises the variable Name.
  SpvObject *initialiserOf(const std::string &Name) {
    for (SpvVariable *V : Context.getModule()->getGlobalVariables())
      if (V->getName() == Name)
        return V->getInitialiser();
    ADD_FAILURE() << "no variable " << Name;
    return nullptr;
  }
  // The raw bits of a scalar initialiser, not extended beyond the type's width: -2 as a 16-bit
  // integer is 0xFFFE, 1.0 as a half is 0x3C00, and a bool is 0 or 1. Anything else fails the test
  // and gives all ones.
  uint64_t bitsOf(const std::string &Name) {
    SpvObject *C = initialiserOf(Name);
    if (auto *Int = spvDynCast<SpvConstantInt>(C))
      return Int->getBits();
    if (auto *Float = spvDynCast<SpvConstantFloat>(C))
      return Float->getBits();
    if (auto *Bool = spvDynCast<SpvConstantBool>(C))
      return Bool->getValue();
    ADD_FAILURE() << Name << " is no scalar constant";
    return ~uint64_t(0);
  }

  // Runs both steps as the driver does: the step with the stream's
  // information current, then the table's two steps.
  void specialise(const BilSpecializationInfo *Info) {
    SpvModule &M = *Context.getModule();
    M.setCompileContext(&Context);
    // The client's information is current for the first call only. The second call runs without it
    // and must leave the values already put in as they are.
    Context.setSpecializationInfo(Info);
    specialiseConsts(M);
    Context.setSpecializationInfo(nullptr);
    specialiseConsts(M);
    // Folding comes last because the operations take the specialised constants as operands, and
    // these need their final values first.
    finaliseConsts(M);
  }

  // The folds that need it are Kernel operations; a Shader module reads
  // without it.
  std::string HeaderText = Header;
  // Errors and Context are constructed from Ctx, and Context also from the address of
  // Driver.Request. Construction follows the order of declaration, so these members must not be
  // moved above what they use.
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  FakeDriver Driver;
  SpvCompileContext Context;
  std::vector<uint32_t> Words;
};

TEST_F(SpvSpecialisationTest, ValuesGoIntoTheScalarSpecConstants) {
  read(R"(
OpDecorate %i32 SpecId 1
OpDecorate %i32wide SpecId 2
OpDecorate %i64narrow SpecId 3
OpDecorate %i16neg SpecId 4
OpDecorate %b SpecId 5
OpDecorate %dup SpecId 6
OpDecorate %keep SpecId 7
OpDecorate %f16wide SpecId 8
)",
       R"(
%i32 = OpSpecConstant %int 10
%i32wide = OpSpecConstant %int 10
%i64narrow = OpSpecConstant %long 10
%i16neg = OpSpecConstant %short 10
%b = OpSpecConstantFalse %bool
%dup = OpSpecConstant %uint 1
%keep = OpSpecConstant %uint 77
%noid = OpSpecConstant %uint 88
%f16wide = OpSpecConstant %half 0
%vi32 = OpVariable %pint Private %i32
%vi32wide = OpVariable %pint Private %i32wide
%vi64narrow = OpVariable %plong Private %i64narrow
%vi16neg = OpVariable %pshort Private %i16neg
%vb = OpVariable %pbool Private %b
%vdup = OpVariable %puint Private %dup
%vkeep = OpVariable %puint Private %keep
%vnoid = OpVariable %puint Private %noid
%vf16wide = OpVariable %phalf Private %f16wide
)");
  // The arguments of add are the SpecId, the value and the entry's size in bytes. SpecId 7 gets no
  // entry, and %noid has no SpecId that an entry could name; both must keep their defaults, 77 and
  // 88.
  FakeSpecialization Spec;
  Spec.add(1, 0xFFFFFFFE, 4)
      .add(2, 0x1122334455667788, 8)
      .add(3, 0x1122334455667788, 4)
      .add(4, 0xFFFE, 2)
      .add(5, 2, 4)
      .add(6, 5, 4)
      .add(6, 9, 4)
      .add(8, 0xABCD3C00, 8);
  specialise(Spec.build());
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  // The sizes decide several cases. Four bytes for the 64-bit constant supply 0x55667788 and leave
  // the upper half zero. Eight bytes for the half keep only the low 16 bits, 0x3C00. The bool
  // receives 2, and any nonzero value is true, so its bits are 1. SpecId 6 is given twice and the
  // first entry, 5, wins.
  const struct {
    const char *Name;
    uint64_t Bits;
  } Cases[] = {
      {"vi32", 0xFFFFFFFE},
      // An 8-byte entry for a 32-bit constant keeps only its width.
      {"vi32wide", 0x55667788},
      {"vi64narrow", 0x55667788},
      {"vi16neg", 0xFFFE},
      {"vb", 1},
      {"vdup", 5},
      {"vkeep", 77},
      {"vnoid", 88},
      {"vf16wide", 0x3C00},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(bitsOf(Case.Name), Case.Bits);
    // The constants that kept their defaults must end up plain too, with or without a SpecId.
    EXPECT_FALSE(static_cast<SpvConstant *>(initialiserOf(Case.Name))->isSpecialisation());
  }
}

// Folds that the operations' own rules decide: what LLVM
// leaves undefined becomes 0, the signed modulo follows the divisor, and
// the two narrowings of float values.
const char *const FoldBody = R"(
%c_m7 = OpConstant %int -7
%c_3 = OpConstant %int 3
%c_7 = OpConstant %int 7
%c_m3 = OpConstant %int -3
%c_0 = OpConstant %int 0
%c_1 = OpConstant %int 1
%c_2 = OpConstant %int 2
%c_32 = OpConstant %int 32
%c_10 = OpConstant %int 10
%c_20 = OpConstant %int 20
%c_30 = OpConstant %int 30
%c_40 = OpConstant %int 40
%f_5 = OpConstant %float 5
%f_m3 = OpConstant %float -3
%f_m5_5 = OpConstant %float -5.5
%f_2 = OpConstant %float 2
%f_m1 = OpConstant %float -1
%f_tiny = OpConstant %float 1e-5
%f_mtiny = OpConstant %float -1e-5
%f_big = OpConstant %float 70000
%f_mbig = OpConstant %float -70000
%f_mzero = OpConstant %float -0.0
%f_justabove = OpConstant %float 65510
%f_near1 = OpConstant %float 1.001708984375
%f_subnormal = OpConstant %float 0x1.96p-19
%v2 = OpConstantComposite %v2int %c_1 %c_2
%v4 = OpConstantComposite %v4int %c_10 %c_20 %c_30 %c_40
%smod1 = OpSpecConstantOp %int SMod %c_m7 %c_3
%smod2 = OpSpecConstantOp %int SMod %c_7 %c_m3
%chain = OpSpecConstantOp %int IAdd %smod1 %c_1
%sdiv0 = OpSpecConstantOp %int SDiv %c_7 %c_0
%shl32 = OpSpecConstantOp %int ShiftLeftLogical %c_1 %c_32
%ftou = OpSpecConstantOp %uint ConvertFToU %f_m1
%fmod1 = OpSpecConstantOp %float FMod %f_5 %f_m3
%fmod2 = OpSpecConstantOp %float FMod %f_m5_5 %f_2
%q1 = OpSpecConstantOp %float QuantizeToF16 %f_tiny
%q2 = OpSpecConstantOp %float QuantizeToF16 %f_mtiny
%q3 = OpSpecConstantOp %float QuantizeToF16 %f_big
%q4 = OpSpecConstantOp %float QuantizeToF16 %f_mzero
%q5 = OpSpecConstantOp %float QuantizeToF16 %f_justabove
%fc1 = OpSpecConstantOp %half FConvert %f_near1
%fc2 = OpSpecConstantOp %half FConvert %f_big
%fc3 = OpSpecConstantOp %half FConvert %f_mbig
%fc4 = OpSpecConstantOp %half FConvert %f_subnormal
%shuffle = OpSpecConstantOp %v4int VectorShuffle %v2 %v4 0 2 5 0xFFFFFFFF
%vsmod1 = OpVariable %pint Private %smod1
%vsmod2 = OpVariable %pint Private %smod2
%vchain = OpVariable %pint Private %chain
%vsdiv0 = OpVariable %pint Private %sdiv0
%vshl32 = OpVariable %pint Private %shl32
%vftou = OpVariable %puint Private %ftou
%vfmod1 = OpVariable %pfloat Private %fmod1
%vfmod2 = OpVariable %pfloat Private %fmod2
%vq1 = OpVariable %pfloat Private %q1
%vq2 = OpVariable %pfloat Private %q2
%vq3 = OpVariable %pfloat Private %q3
%vq4 = OpVariable %pfloat Private %q4
%vq5 = OpVariable %pfloat Private %q5
%vfc1 = OpVariable %phalf Private %fc1
%vfc2 = OpVariable %phalf Private %fc2
%vfc3 = OpVariable %phalf Private %fc3
%vfc4 = OpVariable %phalf Private %fc4
%vshuffle = OpVariable %pv4int Private %shuffle
)";

TEST_F(SpvSpecialisationTest, FoldsFollowTheOperationsOwnRules) {
  // Each pass reads the body afresh, since the previous pass has already replaced the operations
  // in its module.
  for (bool TowardZero : {false, true}) {
    SCOPED_TRACE(TowardZero ? "RoundingModeRTZ" : "nearest");
    // The mode names the width 16, so only results of type half are affected.
    read("", FoldBody, TowardZero ? "OpExecutionMode %main RoundingModeRTZ 16\n" : "");
    // The body has no scalar specialisation constants, so no client values are needed and the
    // folding alone is tested.
    specialise(nullptr);
    ASSERT_FALSE(Errors.hasErrors()) << Errors.text();
    // The modulo takes the sign of the divisor: -7 by 3 gives 2, and 7 by -3 gives -2, which is
    // 0xFFFFFFFE. For floats, 5 by -3 gives -1 and -5.5 by 2 gives 0.5. The chain case adds 1 to
    // the first result, so an operation that is itself an operand has to be folded before its
    // user.
    const struct {
      const char *Name;
      // QuantizeToF16 keeps a 32-bit result. 1e-5 lies below the smallest normal half, about
      // 6.1e-5, and becomes a zero of the same sign; 70000 lies above the largest half, 65504, and
      // becomes infinity, 0x7F800000. 65510 rounds to 65504, which is 0x477FE000.
      uint64_t Bits;
      // The columns differ only for FConvert to half. 1.001708984375 is 1 plus 1.75 steps of
      // 1/1024: nearest gives two steps, 0x3C02, and toward zero gives one, 0x3C01. 70000
      // overflows to infinity, 0x7C00, or stops at the largest finite half, 0x7BFF.
      uint64_t TowardZeroBits; // where the rounding mode matters
    } Cases[] = {
        {"vsmod1", 2, 2},
        {"vsmod2", 0xFFFFFFFE, 0xFFFFFFFE},
        {"vchain", 3, 3},
        {"vsdiv0", 0, 0},
        {"vshl32", 0, 0},
        {"vftou", 0, 0},
        {"vfmod1", 0xBF800000, 0xBF800000},
        {"vfmod2", 0x3F000000, 0x3F000000},
        {"vq1", 0, 0},
        {"vq2", 0x80000000, 0x80000000},
        {"vq3", 0x7F800000, 0x7F800000},
        {"vq4", 0x80000000, 0x80000000},
        // Rounds to the largest half before the range test.
        {"vq5", 0x477FE000, 0x477FE000},
        {"vfc1", 0x3C02, 0x3C01},
        {"vfc2", 0x7C00, 0x7BFF},
        {"vfc3", 0xFC00, 0xFBFF},
        // A half subnormal of 50.75 steps: truncated, not rounded.
        {"vfc4", 0x0033, 0x0032},
    };
    for (const auto &Case : Cases) {
      SCOPED_TRACE(Case.Name);
      EXPECT_EQ(bitsOf(Case.Name), TowardZero ? Case.TowardZeroBits : Case.Bits);
    }
    // The result is a vector, which bitsOf does not accept, so its lanes are read one at a time.
    auto *Shuffle = spvDynCast<SpvConstantComposite>(initialiserOf("vshuffle"));
    ASSERT_NE(Shuffle, nullptr);
    std::vector<uint64_t> Lanes;
    for (SpvObject *Lane : Shuffle->getElements())
      Lanes.push_back(spvDynCast<SpvConstantInt>(Lane)->getBits());
    // The shuffle's indices run on through both operands: 0 and 1 are the lanes of %v2, 2 to 5
    // those of %v4. So 0, 2 and 5 pick 1, 10 and 40. The index 0xFFFFFFFF leaves its lane
    // undefined, which folds to 0.
    EXPECT_EQ(Lanes, (std::vector<uint64_t>{1, 10, 40, 0}));
    // Looks at all constants of the module and not just the initialisers, so an operation that was
    // folded but left behind is found as well.
    for (SpvObject *Object : Context.getModule()->getConstants())
      EXPECT_FALSE(spvDynCast<SpvSpecConstantOp>(Object)) << Object->getName();
  }
}

// Integer operations that both folders define, on specialised values.
const char *const CompareDecorations = R"(
OpDecorate %a SpecId 1
OpDecorate %b SpecId 2
OpDecorate %u SpecId 3
OpDecorate %t SpecId 4
)";
// The operands come from %a, %b, %u and %t, which all have a SpecId, so one body serves every set
// of values. Vector results are compared through an extracted lane, as bitsOf reads scalars only:
// %vshuf0 is lane 3 of the joined operands, which is %b.
const char *const CompareBody = R"(
%a = OpSpecConstant %int 1
%b = OpSpecConstant %int 1
%u = OpSpecConstant %uint 1
%t = OpSpecConstantTrue %bool
%c_5 = OpConstant %int 5
%c_3 = OpConstant %uint 3
%add = OpSpecConstantOp %int IAdd %a %b
%sub = OpSpecConstantOp %int ISub %a %b
%mul = OpSpecConstantOp %int IMul %a %c_5
%sdiv = OpSpecConstantOp %int SDiv %a %b
%srem = OpSpecConstantOp %int SRem %a %b
%smod = OpSpecConstantOp %int SMod %a %b
%udiv = OpSpecConstantOp %uint UDiv %u %c_3
%umod = OpSpecConstantOp %uint UMod %u %c_3
%shl = OpSpecConstantOp %int ShiftLeftLogical %a %c_3
%shr = OpSpecConstantOp %int ShiftRightArithmetic %a %c_3
%lshr = OpSpecConstantOp %uint ShiftRightLogical %u %c_3
%and = OpSpecConstantOp %int BitwiseAnd %a %b
%or = OpSpecConstantOp %int BitwiseOr %a %b
%xor = OpSpecConstantOp %int BitwiseXor %a %b
%not = OpSpecConstantOp %int Not %a
%neg = OpSpecConstantOp %int SNegate %a
%lt = OpSpecConstantOp %bool SLessThan %a %b
%ge = OpSpecConstantOp %bool SGreaterThanEqual %a %b
%ult = OpSpecConstantOp %bool ULessThan %u %c_3
%eq = OpSpecConstantOp %bool IEqual %a %b
%lnot = OpSpecConstantOp %bool LogicalNot %t
%land = OpSpecConstantOp %bool LogicalAnd %t %lt
%sel = OpSpecConstantOp %int Select %t %a %b
%vec = OpSpecConstantComposite %v2int %a %b
%ext = OpSpecConstantOp %int CompositeExtract %vec 1
%vadd = OpSpecConstantOp %v2int IAdd %vec %vec
%vadd0 = OpSpecConstantOp %int CompositeExtract %vadd 0
%vshuf = OpSpecConstantOp %v2int VectorShuffle %vec %vec 3 0
%vshuf0 = OpSpecConstantOp %int CompositeExtract %vshuf 0
%vadd_v = OpVariable %pint Private %add
%vsub_v = OpVariable %pint Private %sub
%vmul_v = OpVariable %pint Private %mul
%vsdiv_v = OpVariable %pint Private %sdiv
%vsrem_v = OpVariable %pint Private %srem
%vsmod_v = OpVariable %pint Private %smod
%vudiv_v = OpVariable %puint Private %udiv
%vumod_v = OpVariable %puint Private %umod
%vshl_v = OpVariable %pint Private %shl
%vshr_v = OpVariable %pint Private %shr
%vlshr_v = OpVariable %puint Private %lshr
%vand_v = OpVariable %pint Private %and
%vor_v = OpVariable %pint Private %or
%vxor_v = OpVariable %pint Private %xor
%vnot_v = OpVariable %pint Private %not
%vneg_v = OpVariable %pint Private %neg
%vlt_v = OpVariable %pbool Private %lt
%vge_v = OpVariable %pbool Private %ge
%vult_v = OpVariable %pbool Private %ult
%veq_v = OpVariable %pbool Private %eq
%vlnot_v = OpVariable %pbool Private %lnot
%vland_v = OpVariable %pbool Private %land
%vsel_v = OpVariable %pint Private %sel
%vext_v = OpVariable %pint Private %ext
%vvadd0_v = OpVariable %pint Private %vadd0
%vvshuf0_v = OpVariable %pint Private %vshuf0
)";

// The same module specialised by spirv-opt (default values, freezing,
// folding) and by the two steps gives the same value for every constant
// that spirv-opt folded.
TEST_F(SpvSpecialisationTest, AgreesWithSpirvOpt) {
  llvm::ErrorOr<std::string> Optimizer = llvm::sys::findProgramByName("spirv-opt");
  if (!Optimizer)
    GTEST_SKIP() << "spirv-opt is not installed";
  // Operands of opposite sign tell the remainder from the modulo: -7 and 3 give -1 for SRem but 2
  // for SMod. 0xFFFFFFF0 is negative if it is wrongly read as signed, which shows up in UDiv and
  // ULessThan. The equal pair covers IEqual and a difference of 0. %b is never 0, because a
  // division by zero has no defined result to compare.
  const struct {
    int32_t A, B;
    uint32_t U;
    bool T;
  } Values[] = {{-7, 3, 10, true}, {7, -3, 0xFFFFFFF0u, false}, {-8, -8, 2, true}};
  // The 20 characters are the whole line with its newline. This is done once, before the loop: a
  // second search would find nothing, and erase would throw on the position npos.
  HeaderText.erase(HeaderText.find("OpCapability Kernel\n"), 20);
  for (const auto &V : Values) {
    SCOPED_TRACE(std::to_string(V.A) + " " + std::to_string(V.B));
    // Ours.
    read(CompareDecorations, CompareBody);
    FakeSpecialization Spec;
    // The bool is passed as a four-byte 0 or 1; spirv-opt is given the words true and false for it
    // further down.
    Spec.add(1, uint32_t(V.A), 4).add(2, uint32_t(V.B), 4).add(3, V.U, 4).add(4, V.T, 4);
    specialise(Spec.build());
    ASSERT_FALSE(Errors.hasErrors()) << Errors.text();
    // Our values are saved as bits under the variables' names, because this module is replaced
    // before spirv-opt's result is looked at.
    std::map<std::string, uint64_t> Ours;
    for (SpvVariable *Var : Context.getModule()->getGlobalVariables())
      Ours[Var->getName()] = bitsOf(Var->getName());

    // spirv-opt's, read back with the reader.
    llvm::SmallString<64> In, Out;
    ASSERT_FALSE(llvm::sys::fs::createTemporaryFile("spec", "spv", In));
    ASSERT_FALSE(llvm::sys::fs::createTemporaryFile("spec-opt", "spv", Out));
    {
      // The block closes the stream, so the file is complete before spirv-opt opens it. Words
      // still holds the module as assembled, because our steps changed only the model.
      std::error_code EC;
      llvm::raw_fd_ostream OS(In, EC);
      OS.write(reinterpret_cast<const char *>(Words.data()), Words.size() * 4);
    }
    // For the first set of values this is "1:-7 2:3 3:10 4:true", pairs of SpecId and value.
    std::string Defaults = "1:" + std::to_string(V.A) + " 2:" + std::to_string(V.B) +
                           " 3:" + std::to_string(V.U) + " 4:" + (V.T ? "true" : "false");
    // spirv-opt runs its passes in the order given. The defaults must be set before freezing turns
    // the specialisation constants into plain ones, and the folding needs those plain operands.
    llvm::StringRef Args[] = {*Optimizer,
                              "--set-spec-const-default-value",
                              Defaults,
                              "--freeze-spec-const",
                              "--fold-spec-const-op-composite",
                              In,
                              "-o",
                              Out};
    ASSERT_EQ(llvm::sys::ExecuteAndWait(*Optimizer, Args), 0);
    auto Buffer = llvm::MemoryBuffer::getFile(Out);
    ASSERT_TRUE(Buffer);
    std::vector<uint32_t> Optimised((*Buffer)->getBufferSize() / 4);
    std::memcpy(Optimised.data(), (*Buffer)->getBufferStart(), Optimised.size() * 4);
    llvm::sys::fs::remove(In);
    llvm::sys::fs::remove(Out);
    // From here on bitsOf and the variables refer to spirv-opt's module, no longer to ours.
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Optimised, Ctx);
    ASSERT_TRUE(Reader.read()) << Errors.text();
    unsigned Compared = 0;
    for (SpvVariable *Var : Context.getModule()->getGlobalVariables()) {
      // What spirv-opt left as an operation or as a specialisation constant has no final value to
      // compare, so it is skipped.
      auto *Theirs = spvDynCast<SpvConstant>(Var->getInitialiser());
      if (!Theirs || Theirs->isSpecialisation() || spvDynCast<SpvSpecConstantOp>(Theirs))
        continue;
      SCOPED_TRACE(Var->getName());
      EXPECT_EQ(bitsOf(Var->getName()), Ours[Var->getName()]);
      ++Compared;
    }
    // Keeps the test from passing when spirv-opt folded next to nothing and the loop skipped
    // almost every variable.
    EXPECT_GT(Compared, 20u);
  }
}

TEST_F(SpvSpecialisationTest, NoOperationMeansNothingToFold) {
  SpvModule &M = read("", "%c = OpSpecConstant %int 3\n%v = OpVariable %pint Private %c\n");
  M.setCompileContext(&Context);
  // The module does have a specialisation constant, but finaliseConsts only deals with operations,
  // so it reports no change.
  EXPECT_FALSE(finaliseConsts(M));
  // Without any client information the step still has work: it settles the constant at its
  // default, 3. The second call finds nothing left to do, so running the step twice does no harm.
  EXPECT_TRUE(specialiseConsts(M));
  EXPECT_FALSE(specialiseConsts(M));
  EXPECT_EQ(bitsOf("v"), 3u);
}

// A folded value is the module's one constant of that value: equal to a
// constant already there it is that constant, plain, never a second copy or
// the specialisation constant of the same value.
TEST_F(SpvSpecialisationTest, FoldedValuesAreTheModulesOwnConstants) {
  // %sum folds to 2 + 3 = 5, the value of both %i_5 and the specialisation constant %s_5. %twice
  // adds (2, 3) and (3, 2) and gives (5, 5), the value of %pair.
  read("", R"(
%pv2int = OpTypePointer Private %v2int
%i_5 = OpConstant %int 5
%pair = OpConstantComposite %v2int %i_5 %i_5
%s_5 = OpSpecConstant %int 5
%i_2 = OpConstant %int 2
%i_3 = OpConstant %int 3
%sum = OpSpecConstantOp %int IAdd %i_2 %i_3
%v23 = OpConstantComposite %v2int %i_2 %i_3
%v32 = OpConstantComposite %v2int %i_3 %i_2
%twice = OpSpecConstantOp %v2int IAdd %v23 %v32
%a = OpVariable %pint Private %sum
%b = OpVariable %pv2int Private %twice
%c = OpVariable %pint Private %s_5
%five = OpVariable %pint Private %i_5
%fives = OpVariable %pv2int Private %pair
)");
  // Taken before the steps run, so the count still includes the two operations %sum and %twice.
  size_t ConstantsBefore = Context.getModule()->getConstants().size();
  specialise(nullptr);
  ASSERT_FALSE(Errors.hasErrors()) << Errors.text();
  auto *Sum = spvDynCast<SpvConstantInt>(initialiserOf("a"));
  ASSERT_NE(Sum, nullptr);
  // The pointers are compared, not the values: the fold must return the object that %five already
  // uses.
  EXPECT_EQ(Sum, initialiserOf("five"));
  EXPECT_FALSE(Sum->isSpecialisation());
  // Composites are shared in the same way as scalars.
  EXPECT_EQ(initialiserOf("b"), initialiserOf("fives"));
  auto *Spec = spvDynCast<SpvConstantInt>(initialiserOf("c"));
  ASSERT_NE(Spec, nullptr);
  // %s_5 also ends with the value 5, yet it stays an object of its own and must not be what the
  // fold picked.
  EXPECT_NE(Spec, Sum);
  // The two operations went and nothing was added.
  EXPECT_EQ(Context.getModule()->getConstants().size(), ConstantsBefore - 2);
}

TEST_F(SpvSpecialisationTest, AnOperationThatCannotBeFoldedFailsTheCompile) {
  // The operation inserts a column into a matrix constant. No variable uses the result, so the
  // failure has to come from folding every operation of the module and not only those that are
  // reached from an initialiser.
  read("", R"(
%v2float = OpTypeVector %float 2
%mat2 = OpTypeMatrix %v2float 2
%f_1 = OpConstant %float 1
%col = OpConstantComposite %v2float %f_1 %f_1
%m = OpConstantComposite %mat2 %col %col
%ins = OpSpecConstantOp %mat2 CompositeInsert %col %m 0
)");
  specialise(nullptr);
  ASSERT_TRUE(Errors.hasErrors());
  // Only the part of the message that names the cause is compared, so the rest of the wording may
  // change.
  EXPECT_NE(Errors.firstError().find("cannot be folded"), std::string::npos) << Errors.text();
  // An error in the channel is not enough; the compile context must also count as failed.
  EXPECT_TRUE(Context.hasFailed());
}

} // namespace
