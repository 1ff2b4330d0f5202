// The instruction forms of intrinsic calls and the ones the writer refuses:
// every llvm.zyt. name, the fixed rules of the table path (opcode by API,
// precise flag), and the faults each refusal names.
#include "WriterFixture.h"

#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "pxwriter/PXIntrinsicTranslator.h"
#include "pxwriter/PXKernelRecordWriter.h"

#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace pxc;
using namespace pxc::test;
using namespace llvm;

namespace {

// Opcodes come back in list order, so the front element is the first instruction the translator
// appended; the tests below rely on that.
std::vector<uint32_t> intrinsicOpcodes(const PXInstList &L) {
  std::vector<uint32_t> Ops;
  for (const PXInst *I : L.instructions())
    Ops.push_back(I->opcode);
  return Ops;
}

// Writes the first call of @f in Module; the opcodes and the first error.
struct WrittenCall {
  std::vector<uint32_t> Opcodes;
  // Empty when no error was raised. If there were several, this is the first, and the later ones
  // are dropped.
  std::string Error;
  std::vector<const PXInst *> Insts;
};

// Builds a fresh fixture per call, so no instruction or error carries over from one case to the
// next. The result holds plain numbers and text copied out of the fixture, which is gone once the
// function returns.
WrittenCall writeCall(const std::string &Module, const char *Kind = OpenCLModule) {
  WrittenCall Out;
  WriterFixture F(Module, Kind, "f");
  // Without a module both Opcodes and Error stay empty, so a caller that expects a write has to
  // check Opcodes as well as Error.
  if (!F.M)
    return Out;
  // Set up before the translation runs, because the errors raised during it are read back from
  // here afterwards.
  CompileErrorChannel Errors(F.Ctx);
  // The local and group ids the kernel writer would provide.
  for (unsigned Slot = 45; Slot <= 50; ++Slot)
    F.Writer.records().setWorkItemSlot(Slot, F.Operands.newTempOperand(PXDT_UInt32, 1));
  // Only the entry block is searched, and the loop stops at the first call. Instructions in front
  // of that call are passed over untranslated, so the list holds nothing but what the call itself
  // produced.
  for (Instruction &I : F.fn("f")->getEntryBlock())
    if (auto *CI = dyn_cast<CallInst>(&I)) {
      PXIntrinsicTranslator(F.Writer, F.Operands, F.List).translate(*CI);
      break;
    }
  Out.Opcodes = intrinsicOpcodes(F.List);
  if (Errors.hasErrors())
    Out.Error = Errors.errors().front();
  return Out;
}

// Builds a module that declares the intrinsic and calls it once from @f. @f has the same
// parameters whatever the call, so Args may use constants or %a to %d, %x to %z, %v, %w, %p and
// %q. The types in Args must agree with Params, or the IR does not parse.
std::string oneCall(const std::string &Ret, const std::string &Name, const std::string &Params,
                    const std::string &Args) {
  // LLVM IR does not allow a void result to be named, so a void call is written without "%r =".
  // With Ret "i32", Name "llvm.zyt.addh.i32" and Args "i32 %a, i32 %b" the line becomes "%r = call
  // i32 @llvm.zyt.addh.i32(i32 %a, i32 %b)".
  std::string Call = Ret == "void" ? "  call void @" + Name + "(" + Args + ")\n"
                                   : "  %r = call " + Ret + " @" + Name + "(" + Args + ")\n";
  return "target triple = \"zyt64\"\ndeclare " + Ret + " @" + Name + "(" + Params +
         ")\ndefine spir_func void @f(i32 %a, i32 %b, i32 %c, i32 %d, float %x, float %y, "
         "float %z, <4 x float> %v, <4 x float> %w, i32 addrspace(1)* %p, <4 x i32> %q) {\n" +
         Call + "  ret void\n}\n";
}

// Names stand without the intrinsic prefix and are matched whole, so "sat16" does not cover
// "usat16". The registry test also expects exactly 24 refusals, so a change to this set means
// changing that number too.
const std::set<std::string> RefusedTargetNames = {"cast",
                                                  "dadd",
                                                  "dcmp",
                                                  "ddiv",
                                                  "dmul",
                                                  "dneg",
                                                  "drecip",
                                                  "dsat16",
                                                  "dsat32",
                                                  "dsub",
                                                  "packd",
                                                  "sat16",
                                                  "sat32",
                                                  "unpackd",
                                                  "usat16",
                                                  "usat32",
                                                  "ugetactuallocalsize",
                                                  "ugetenqueuedlocalsize",
                                                  "ugetglobaloffset",
                                                  "ugetglobalsize",
                                                  "ugetgroupsize",
                                                  "ugetinstancenum",
                                                  "ugetnumgroups",
                                                  "ugetworkdim"};

// A call of each accepted name: return type, parameters, arguments.
struct TargetCall {
  // Name has neither prefix nor overload suffix. Ret serves twice: it is the call's return type,
  // and it decides which suffix the test adds.
  const char *Name, *Ret, *Params, *Args;
  // Opcode of the first instruction written, not of the whole expansion. For ugetgroupid with a
  // run-time dimension it is 161, the first of the fourteen opcodes spelled out in the last test.
  uint32_t FirstOpcode;
};

// Signed and unsigned forms often share an opcode: addh and uaddh both expect 224, while ibfe and
// ubfe expect 90 and 89. The work-item rows pass %a rather than a constant, since a constant
// dimension above 2 writes no instruction and would fail the check for a non-empty list.
const TargetCall AcceptedTargetCalls[] = {
    {"addh", "i32", "i32, i32", "i32 %a, i32 %b", 224},
    {"addl", "i32", "i32, i32", "i32 %a, i32 %b", 224},
    {"atan", "float", "float", "float %x", 280},
    {"bfi", "i32", "i32, i32, i32, i32", "i32 %a, i32 %b, i32 %c, i32 %d", 87},
    {"bfi.glcommon", "i32", "i32, i32, i32, i32", "i32 %a, i32 %b, i32 %c, i32 %d", 88},
    {"bitrev", "i32", "i32", "i32 %a", 85},
    {"burstload", "<4 x i32>", "i32 addrspace(1)*, i32, i32", "i32 addrspace(1)* %p, i32 4, i32 0",
     217},
    {"burststore", "void", "i32 addrspace(1)*, i32, i32, <4 x i32>",
     "i32 addrspace(1)* %p, i32 4, i32 0, <4 x i32> %q", 218},
    {"cross", "<4 x float>", "<4 x float>, <4 x float>", "<4 x float> %v, <4 x float> %w", 190},
    {"ctlzs", "i32", "i32", "i32 %a", 83},
    {"dFdx", "float", "float", "float %x", 47},
    {"dFdy", "float", "float", "float %x", 48},
    {"dot", "float", "<4 x float>, <4 x float>", "<4 x float> %v, <4 x float> %w", 9},
    {"doth", "float", "<4 x float>, <4 x float>", "<4 x float> %v, <4 x float> %w", 9},
    {"flsb", "i32", "i32", "i32 %a", 80},
    {"frac", "float", "float", "float %x", 17},
    {"ftb", "i32", "i32", "i32 %a", 190},
    {"ibfe", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 90},
    {"ibfe.glcommon", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 92},
    {"lrp", "float", "float, float, float", "float %x, float %y, float %z", 23},
    {"madh", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 225},
    {"madl", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 5},
    {"madsat", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 5},
    {"max", "i32", "i32, i32", "i32 %a, i32 %b", 26},
    {"min", "i32", "i32, i32", "i32 %a, i32 %b", 25},
    {"mulh", "i32", "i32, i32", "i32 %a, i32 %b", 206},
    {"mull", "i32", "i32, i32", "i32 %a, i32 %b", 4},
    {"pack", "i32", "<4 x float>, i32", "<4 x float> %v, i32 8", 200},
    {"packscale", "i32", "<4 x float>, i32", "<4 x float> %v, i32 8", 200},
    {"packscaleu", "i32", "<4 x float>, i32", "<4 x float> %v, i32 8", 200},
    {"packu", "i32", "<4 x float>, i32", "<4 x float> %v, i32 8", 200},
    {"recip", "float", "float", "float %x", 11},
    {"rotate", "i32", "i32, i32", "i32 %a, i32 %b", 190},
    {"rsqrt", "float", "float", "float %x", 12},
    {"subh", "i32", "i32, i32", "i32 %a, i32 %b", 190},
    {"subl", "i32", "i32, i32", "i32 %a, i32 %b", 190},
    {"uaddh", "i32", "i32, i32", "i32 %a, i32 %b", 224},
    {"uaddl", "i32", "i32, i32", "i32 %a, i32 %b", 224},
    {"ubfe", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 89},
    {"ubfe.glcommon", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 91},
    {"ugetgroupid", "i32", "i32", "i32 %a", 161},
    {"ugetlocalid", "i32", "i32", "i32 %a", 161},
    {"umadh", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 225},
    {"umadl", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 5},
    {"umadsat", "i32", "i32, i32, i32", "i32 %a, i32 %b, i32 %c", 5},
    {"umax", "i32", "i32, i32", "i32 %a, i32 %b", 26},
    {"umin", "i32", "i32, i32", "i32 %a, i32 %b", 25},
    {"umulh", "i32", "i32, i32", "i32 %a, i32 %b", 206},
    {"umull", "i32", "i32, i32", "i32 %a, i32 %b", 4},
    {"unpack", "<4 x float>", "i32, i32", "i32 %a, i32 8", 190},
    {"unpackscale", "<4 x float>", "i32, i32", "i32 %a, i32 8", 190},
    {"unpackscaleu", "<4 x float>", "i32, i32", "i32 %a, i32 8", 190},
    {"unpacku", "<4 x float>", "i32, i32", "i32 %a, i32 8", 190},
    {"usubh", "i32", "i32, i32", "i32 %a, i32 %b", 190},
    {"usubl", "i32", "i32, i32", "i32 %a, i32 %b", 190},
};

// Every name of the registry is either refused, naming itself and the
// function, or written; asynccopy needs a kernel's local buffers and is
// not written here.
TEST(IntrinsicTranslation, EveryTargetNameIsWrittenOrRefused) {
  unsigned Refused = 0, Written = 0;
  // IDs run from 1 up to and including NumZYTIntrinsics, so the constant is also the number of
  // names, which the final sum depends on.
  for (unsigned ID = 1; ID <= NumZYTIntrinsics; ++ID) {
    const std::string Full = getZYTIntrinsicName(static_cast<ZYTIntrinsic>(ID)).str();
    // Strips the common prefix to get the key used by both tables: "llvm.zyt.bfi.glcommon" becomes
    // "bfi.glcommon".
    const std::string Name = StringRef(Full).drop_front(ZYTIntrinsicPrefix.size()).str();
    if (RefusedTargetNames.count(Name)) {
      ++Refused;
      // One i32 signature serves all refused names, even the double-precision ones, because the
      // refusal is expected for the name whatever the operand types are.
      WrittenCall W = writeCall(oneCall("i32", Full + ".i32", "i32", "i32 %a"));
      EXPECT_NE(W.Error.find("Internal error: "), std::string::npos) << Name;
      EXPECT_NE(W.Error.find(Full), std::string::npos) << W.Error;
      EXPECT_NE(W.Error.find("(in f)"), std::string::npos) << W.Error;
      // The refusal has to come before anything is appended; a half-written expansion would show
      // up here.
      EXPECT_TRUE(W.Opcodes.empty()) << Name;
      continue;
    }
    // Skipped without touching either counter; the 1 in the closing sum stands for it.
    if (Name == "asynccopy")
      continue;
    const TargetCall *Call = nullptr;
    for (const TargetCall &C : AcceptedTargetCalls)
      if (Name == C.Name)
        Call = &C;
    // A name added to the registry without a row in either table stops the test here. It has to be
    // an ASSERT, because Call is dereferenced right after it.
    ASSERT_NE(Call, nullptr) << "no call written for " << Name;
    ++Written;
    // Overload suffixes follow the name; the longest name wins.
    const std::string Suffix = std::string(Call->Ret) == "float" ? ".f32" : ".i32";
    // The suffix follows the scalar float case only, so cross, which returns <4 x float>, is still
    // called with ".i32". For "bfi.glcommon.i32" the lookup must settle on bfi.glcommon and not on
    // bfi: the table expects 88 for the first and 87 for the second.
    WrittenCall W = writeCall(oneCall(Call->Ret, Full + Suffix, Call->Params, Call->Args));
    EXPECT_EQ(W.Error, "") << Name;
    // Ends the test on an empty list, since front() on an empty vector is undefined.
    ASSERT_FALSE(W.Opcodes.empty()) << Name;
    EXPECT_EQ(W.Opcodes.front(), Call->FirstOpcode) << Name;
  }
  EXPECT_EQ(Refused, 24u);
  // Written, refused and the skipped asynccopy must add up to the registry: with 24 refused,
  // Written has to be NumZYTIntrinsics - 25.
  EXPECT_EQ(Written + Refused + 1, NumZYTIntrinsics);
}

// Integer families on floating-point operands, bit counts the writer does
// not know and intrinsics the passes should have removed are internal
// errors naming the intrinsic and the function, and append nothing more.
TEST(IntrinsicTranslation, RefusalsNameTheIntrinsicAndFunction) {
  struct Refusal {
    // Unlike in TargetCall, Name is the full intrinsic name with its overload suffix.
    const char *Name, *Ret, *Params, *Args;
  };
  // The unpack row differs from the accepted one in its bit count, 12 instead of 8. The bfi row
  // passes %x twice because @f has just three scalar floats.
  const Refusal Refusals[] = {
      {"llvm.memcpy.p0i8.p0i8.i32", "void", "i8*, i8*, i32, i1",
       "i8* null, i8* null, i32 4, i1 false"},
      {"llvm.memset.p0i8.i32", "void", "i8*, i8, i32, i1", "i8* null, i8 0, i32 4, i1 false"},
      {"llvm.exp.f32", "float", "float", "float %x"},
      {"llvm.zyt.mulh.f32", "float", "float, float", "float %x, float %y"},
      {"llvm.zyt.ftb.f32", "float", "float", "float %x"},
      {"llvm.zyt.rotate.f32", "float", "float, float", "float %x, float %y"},
      {"llvm.zyt.ubfe.f32", "float", "float, float, float", "float %x, float %y, float %z"},
      {"llvm.zyt.unpack.v4f32", "<4 x float>", "i32, i32", "i32 %a, i32 12"},
      {"llvm.zyt.bfi.f32", "float", "float, float, float, float",
       "float %x, float %y, float %z, float %x"},
  };
  for (const Refusal &R : Refusals) {
    WrittenCall W = writeCall(oneCall(R.Ret, R.Name, R.Params, R.Args));
    // Cuts the last dotted part only: "llvm.zyt.mulh.f32" gives "llvm.zyt.mulh", but memcpy keeps
    // its pointer suffixes as "llvm.memcpy.p0i8.p0i8". The message may therefore leave out the
    // final type suffix and nothing before it.
    const std::string Stem = StringRef(R.Name).rsplit('.').first.str();
    EXPECT_NE(W.Error.find("Internal error: "), std::string::npos) << R.Name << ": " << W.Error;
    EXPECT_NE(W.Error.find(Stem), std::string::npos) << R.Name << ": " << W.Error;
    EXPECT_NE(W.Error.find("(in f)"), std::string::npos) << W.Error;
  }
}

// The table path: the opcode by API kind, sources and destination fetched
// with the entry's signedness, and the precise flag by fast-math flags.
TEST(IntrinsicTranslation, TablePathOpcodesAndPreciseFlag) {
  struct TableCase {
    const char *Call;
    // The same call can map to different opcodes by module kind: cos is 37 for OpenCL and 33 for
    // GLSL, log2 is 279 for OpenCL and 14 for Vulkan.
    const char *Kind;
    uint32_t Opcode;
    uint8_t Precise;
  };
  // fma stays precise with contract alone and loses the flag with reassoc and contract together;
  // maxnum loses it with nnan. cos, log2 and floor expect 0 even without fast-math flags, so a
  // missing flag does not by itself make an instruction precise.
  const TableCase Cases[] = {
      {"%r = call float @llvm.cos.f32(float %x)", OpenCLModule, 37, 0},
      {"%r = call float @llvm.cos.f32(float %x)", GLSLModule, 33, 0},
      {"%r = call float @llvm.log2.f32(float %x)", OpenCLModule, 279, 0},
      {"%r = call float @llvm.log2.f32(float %x)", VulkanModule, 14, 0},
      {"%r = call float @llvm.fma.f32(float %x, float %y, float %z)", OpenCLModule, 5, 1},
      {"%r = call reassoc contract float @llvm.fma.f32(float %x, float %y, float %z)", OpenCLModule,
       5, 0},
      {"%r = call contract float @llvm.fma.f32(float %x, float %y, float %z)", OpenCLModule, 5, 1},
      {"%r = call float @llvm.maxnum.f32(float %x, float %y)", OpenCLModule, 26, 1},
      {"%r = call nnan float @llvm.maxnum.f32(float %x, float %y)", OpenCLModule, 26, 0},
      {"%r = call float @llvm.floor.f32(float %x)", OpenCLModule, 18, 0},
  };
  for (const TableCase &C : Cases) {
    // All five intrinsics are declared in each module, so the call line is the one part that
    // varies between cases.
    const std::string Module = "target triple = \"zyt64\"\n"
                               "declare float @llvm.cos.f32(float)\n"
                               "declare float @llvm.log2.f32(float)\n"
                               "declare float @llvm.fma.f32(float, float, float)\n"
                               "declare float @llvm.maxnum.f32(float, float)\n"
                               "declare float @llvm.floor.f32(float)\n"
                               "define void @f(float %x, float %y, float %z) {\n  " +
                               std::string(C.Call) + "\n  ret void\n}\n";
    // writeCall is not used here because the checks read fields of the instructions themselves,
    // and those need the fixture to stay alive.
    WriterFixture F(Module, C.Kind, "f");
    CompileErrorChannel Errors(F.Ctx);
    // The call is the first line of @f, so the block's front instruction is the CallInst that cast
    // requires.
    PXIntrinsicTranslator(F.Writer, F.Operands, F.List)
        .translate(*cast<CallInst>(&F.fn("f")->getEntryBlock().front()));
    // The streamed message is evaluated only on failure, so front() is not reached while the error
    // list is empty.
    ASSERT_FALSE(Errors.hasErrors()) << C.Call << ": " << Errors.errors().front();
    // A table entry becomes exactly one instruction, unlike the expansions above; the check also
    // guards the index 0 that follows.
    ASSERT_EQ(F.List.size(), 1u) << C.Call;
    const PXInst *I = F.List.instructions()[0];
    EXPECT_EQ(I->opcode, C.Opcode) << C.Call;
    EXPECT_EQ(I->precise, C.Precise) << C.Call;
    // %r has no user in @f, yet the instruction must still be given a destination.
    EXPECT_NE(I->destination, nullptr) << C.Call;
  }
}

// Work-item ids of a constant dimension above 2 are 0; a run-time
// dimension switches over 0, 1 and 2 with 0 in the default arm.
TEST(IntrinsicTranslation, WorkItemIdsOutsideThreeDimensionsAreZero) {
  for (const char *Name : {"llvm.zyt.ugetgroupid", "llvm.zyt.ugetlocalid"}) {
    // 3 is the first dimension past the valid range of 0 to 2; the larger values must behave the
    // same way.
    for (unsigned K : {3u, 5u, 6u, 100u}) {
      WrittenCall W = writeCall(oneCall("i32", Name, "i32", "i32 " + std::to_string(K)));
      EXPECT_EQ(W.Error, "") << Name << " " << K;
      // The zero is handed on as an operand, so no instruction is written for it.
      EXPECT_TRUE(W.Opcodes.empty()) << Name << " " << K;
    }
    WrittenCall W = writeCall(oneCall("i32", Name, "i32", "i32 %a"));
    // Read as 161 to open, then 162, 190, 142 for each of the dimensions 0, 1 and 2, then 163,
    // 190, 142 for the default arm and 164 to close: 1 + 9 + 3 + 1 = 14 opcodes. Both names share
    // the list, as they differ in which ids the arms deliver and not in shape.
    const std::vector<uint32_t> Switch = {161, 162, 190, 142, 162, 190, 142,
                                          162, 190, 142, 163, 190, 142, 164};
    EXPECT_EQ(W.Opcodes, Switch) << Name;
  }
}

} // namespace
