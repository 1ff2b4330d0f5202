// The instruction handlers on modules assembled for the purpose: loads,
// stores, access chains and composites across the LLVM layouts of one
// SPIR-V type; arithmetic and logic.
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvMemoryAndCompositeHandlers.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "llvm/IR/Constants.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <fstream>

using namespace llvm;

namespace pxc::test {
namespace {

#if defined(SPV_TRANSLATE_SHADER_DIR) && defined(SPV_TRANSLATE_ASSEMBLED)

// Translates small prebuilt SPIR-V shaders to LLVM IR and looks for expected fragments in the
// printed module. A test calls translate or, where the sub-group size matters, translateSubgroups;
// both end in translatePath, which reads the module, names its objects, runs the translator,
// verifies the result and returns the text. The tests then search that text row by row, so value
// numbers such as %0 and metadata numbers such as !5 are part of what they expect. The translator
// stays in T after the call, and a test can go on using it on the module just translated.
class TranslateInstructionsTest : public SpvShaderModuleTest {
protected:
  // subgroup.comp with sub-group size Size, its lane variable made the
  // instance-number built-in (5598) that the assembler cannot name.
  std::string translateSubgroups(uint32_t Size) {
    std::ifstream In(std::string(SPV_TRANSLATE_SHADER_DIR) + "/subgroup.comp.spv",
                     std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // Trailing bytes that do not fill a word are dropped by the division. Copying with memcpy
    // avoids reading the char buffer through a uint32_t pointer.
    std::vector<uint32_t> Words(Bytes.size() / 4);
    std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
    // The first word of a SPIR-V instruction has its length in words in the upper half and its
    // opcode in the lower: four words and opcode 71 give 0x40047. The target follows at +1, the
    // decoration at +2 and its operand at +3.
    const uint32_t DecorateBuiltIn = (4u << 16) | 71u, BuiltIn = 11, WorkDim = 30;
    // The walk starts behind the five header words and steps by the length in each instruction's
    // first word. The bound keeps the read at I + 3 inside the vector. Replacing one operand
    // leaves the lengths alone, so the walk stays in step after a match.
    for (size_t I = 5; I + 3 < Words.size(); I += Words[I] >> 16)
      if (Words[I] == DecorateBuiltIn && Words[I + 2] == BuiltIn && Words[I + 3] == WorkDim)
        Words[I + 3] = 5598;
    // The size in the name keeps the files of the tests apart: subgroup1.spv, subgroup32.spv and
    // subgroup128.spv.
    const std::string Path = ::testing::TempDir() + "subgroup" + std::to_string(Size) + ".spv";
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before translatePath opens it.
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char *>(Words.data()), Words.size() * 4);
    // Must be set before translatePath, because the translation depends on the size: 1, 32 and 128
    // lanes give three different forms of the same shader.
    Driver.Request.subgroupSize = Size;
    return translatePath(Path);
  }

  // Translates shaders/Name and answers its verified LLVM module, printed.
  std::string translate(const std::string &Name) {
    // Name keeps its stage suffix but not the last one: memory.comp stands for memory.comp.spv.
    return translatePath(std::string(SPV_TRANSLATE_SHADER_DIR) + "/" + Name + ".spv");
  }
  std::string translatePath(const std::string &Path) {
    SpvModule &M = readFile(Path);
    // The objects are copied out and sorted so that names are given in serial order, whatever
    // order the set is walked in. The expected strings contain value names, which therefore have
    // to come out the same on each run.
    std::vector<SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
    std::sort(Objects.begin(), Objects.end(), SpvSerialOrder());
    for (SpvObject *Object : Objects)
      Object->assignDefaultName();
    // Replaces the translator of an earlier call, and the names must be in place by now.
    T = std::make_unique<SpvToLlvmTranslator>(M, Ctx);
    EXPECT_TRUE(T->translateModule()) << Errors.text();
    std::string Text;
    raw_string_ostream OS(Text);
    // verifyModule answers true for a broken module. Its messages go into the same stream as the
    // printout, so for such a module the returned text begins with them.
    EXPECT_FALSE(verifyModule(*T->getLlvmModule(), &OS)) << OS.str();
    T->getLlvmModule()->print(OS, nullptr);
    return OS.str();
  }

  // The translator of the last translatePath call, kept alive because convertLayout and hasFailed
  // are used on it after the text has been returned.
  std::unique_ptr<SpvToLlvmTranslator> T;
};

// The rows share one shader whose results feed each other: %shuffled and %chosen are operands of
// the lane insert, and %extracted is one of the select. In the shuffle the first vector grows from
// two lanes to four, so indices into the second move up by two: its lane 0 goes from 2 to 4 and
// its lane 3 from 5 to 7.
TEST_F(TranslateInstructionsTest, LayoutsAccessChainsAndComposites) {
  const std::string IR = translate("memory.comp");
  const struct {
    // Shown when a row fails; it takes no part in the comparison.
    const char *What;
    // Searched for literally, so type names, value numbers and the folding of addresses into
    // constant expressions all count.
    const char *Expected;
  } Cases[] = {
      {"a row-major matrix loads as rows and is transposed",
       "%rm_load = call %m4x4 @_Z9transpose4m4x4(%m4x4 %0)"},
      {"a column-major matrix is a plain load",
       "%cm_load = load %m4x4, %m4x4 addrspace(1)* getelementptr inbounds (%Mats, "
       "%Mats addrspace(1)* @_I4mats4Mats, i32 0, i32 1)"},
      {"column 2, row 1 of a row-major matrix is row 1, lane 2",
       "getelementptr ([4 x <{ float }>], [4 x <{ float }>] addrspace(1)* bitcast (<4 x float> "
       "addrspace(1)* getelementptr inbounds (%Mats, %Mats addrspace(1)* "
       "@_I4mats4Mats, i32 0, i32 0, i32 0, i32 1) to [4 x <{ float }>] addrspace(1)*), "
       "i32 0, i32 2, i32 0)"},
      {"a lane of a vector member is a lane GEP behind the padding member",
       "getelementptr inbounds (%Mats, %Mats addrspace(1)* @_I4mats4Mats, i32 0, "
       "i32 7) to [4 x <{ float }>] addrspace(1)*), i32 0, i32 2, i32 0)"},
      {"the element step of a pointer chain is in bytes (3 x stride 32), then element 0",
       "getelementptr (%Elem, %Elem addrspace(1)* bitcast (i8 addrspace(1)* "
       "getelementptr (i8, i8 addrspace(1)* bitcast (%Elems addrspace(1)* "
       "@_I5elems5Elems to i8 addrspace(1)*), i32 96) to %Elem addrspace(1)*), i32 0, "
       "i32 0)"},
      {"the shorter vector of a shuffle is widened first",
       "shufflevector <2 x float> %v2, <2 x float> undef, <4 x i32> <i32 0, i32 1, i32 undef, "
       "i32 undef>"},
      {"components of the second vector move by the widening",
       "%shuffled = shufflevector <4 x float> %1, <4 x float> %stepped_value, <4 x i32> <i32 0, "
       "i32 4, i32 7, i32 undef>"},
      {"member 4 sits at element 7 behind the padding", "extractvalue %Mats %whole, 7"},
      {"its lane follows", "%extracted = extractelement <4 x float> %2, i32 1"},
      {"OpCopyObject emits nothing; OpSelect takes the i1 form",
       "%chosen = select reassoc nnan arcp contract i1 true, float %a, float %extracted"},
      {"a lane insert", "%inserted = insertelement <4 x float> %shuffled, float %chosen, i32 3"},
      {"OpUndef of a float vector is zero", "store <4 x float> zeroinitializer"},
      {"a 3x2 matrix is stored to row-major memory as row 0 of three lanes",
       "store <3 x float> <float 1.000000e+00, float 2.000000e+00, float 1.000000e+00>, "
       "<3 x float> addrspace(1)* getelementptr inbounds (%Mats, %Mats addrspace(1)* "
       "@_I4mats4Mats, i32 0, i32 2, i32 0, i32 0, i32 0), align 4"},
      {"and row 1, without the instruction's alignment",
       "store <3 x float> <float 2.000000e+00, float 1.000000e+00, float 2.000000e+00>, "
       "<3 x float> addrspace(1)* getelementptr inbounds (%Mats, %Mats addrspace(1)* "
       "@_I4mats4Mats, i32 0, i32 2, i32 0, i32 1, i32 0), align 4"},
  };
  for (const auto &C : Cases)
    EXPECT_NE(IR.find(C.Expected), std::string::npos) << C.What << "\n" << IR;
  // The other half of the OpCopyObject row: its result would be named "copied", and the absence of
  // that name shows that users take the operand directly.
  EXPECT_EQ(IR.find("copied"), std::string::npos);
}

TEST_F(TranslateInstructionsTest, PhysicalPointerChainStepsByItsArrayStride) {
  // Element 2 of a 20-byte struct with ArrayStride 32 starts at byte 64,
  // not 40; member 1 then sits behind the padding members.
  const std::string IR = translate("physical_pointer.comp");
  // The newline in the searched text ends the number, so an offset such as 640 would not pass for
  // 64.
  EXPECT_NE(IR.find("%1 = getelementptr i8, i8 addrspace(1)* %0, i32 64\n"), std::string::npos)
      << IR;
  // The byte step yields an i8 pointer, while this step needs a %Rec pointer; hence the base %2
  // and not %1.
  EXPECT_NE(IR.find("%stepped = getelementptr %Rec, %Rec addrspace(1)* %2, i32 0, i32 4\n"),
            std::string::npos)
      << IR;
}

// The translation is run just to have a live translator and a module with a float type; its text
// is ignored.
TEST_F(TranslateInstructionsTest, ConvertingAScalarLayoutIsAnInternalError) {
  translate("memory.comp");
  SpvType *Float = nullptr;
  // With several float types the last one found is taken. Any of them serves, since the value
  // passed below is an i32.
  for (SpvObject *Object : Context.getModule()->getObjectSet())
    if (Object->getKind() == SpvObjectKind::TypeFloat)
      Float = static_cast<SpvType *>(Object);
  ASSERT_NE(Float, nullptr);
  // A value whose LLVM form is not the float's: only composites convert.
  EXPECT_EQ(convertLayout(*T, Float, Float, ConstantInt::get(Type::getInt32Ty(Ctx), 1)), nullptr);
  // Besides the null result, the failure must be recorded in the translator and reported as a
  // message, so that it still counts if a caller overlooks the null.
  EXPECT_TRUE(T->hasFailed());
  EXPECT_NE(Errors.text().find("is not a matrix, array or struct"), std::string::npos)
      << Errors.text();
}

// Booleans are i8 in memory and i1 in calculations, which is why conversions appear just where a
// value is stored or loaded. SMod takes the sign of the divisor: -7 = 3 * -3 + 2 gives 2, and 7 =
// -3 * -3 - 2 gives -2. Its operands are constants here, so the folded result shows up directly in
// the store.
TEST_F(TranslateInstructionsTest, ArithmeticAndLogic) {
  const std::string IR = translate("arithmetic.comp");
  const struct {
    // An empty text marks a row that continues the one above; for that reason the failure message
    // prints Expected as well.
    const char *What;
    const char *Expected;
  } Cases[] = {
      {"a compare used only as a select condition stays i1", "%selected_cmp = icmp slt i32 %R-"},
      {"", "select i1 %selected_cmp"},
      {"a compare that is stored is widened", "%stored_cmp = zext i1 %0 to i8"},
      {"a logical and of loaded booleans compares each with 0 first", "= icmp ne i8 %R-"},
      {"", "%both = zext i1 "},
      {"a logical and of compares uses their i1 values", "= and i1 %selected_cmp, %0"},
      {"SMod(-7, 3) = 2", "store i32 2, i32 addrspace(1)* getelementptr inbounds (%Out, "
                          "%Out addrspace(1)* @_I3out3Out, i32 0, i32 1)"},
      {"SMod(7, -3) = -2", "store i32 -2, i32 addrspace(1)* getelementptr inbounds (%Out, "
                           "%Out addrspace(1)* @_I3out3Out, i32 0, i32 2)"},
      {"SMod(-6, 3) = 0", "store i32 0, i32 addrspace(1)* getelementptr inbounds (%Out, "
                          "%Out addrspace(1)* @_I3out3Out, i32 0, i32 10)"},
      {"a 32-bit amount fits a 64-bit base (folded)", "%wide_shift = shl i64 %R-"},
      {"and a 16-bit base", "%narrow_shift = lshr i16 %R-"},
      {"half division goes through single precision", "%5 = fpext half %R-"},
      {"", "= fdiv reassoc nnan arcp contract float %5, %6"},
      {"and rounds to nearest even on the way back", "half @_Z16convert_half_rtef(float %7)"},
      {"the carry is the overflow flag of an unsigned add", "@llvm.uadd.with.overflow.i32("},
      {"", "%11 = zext i1 %10 to i32"},
      {"the sum and the carry sit at the members' positions (0 and 4)",
       "%12 = insertvalue %Carry undef, i32 %9, 0"},
      {"", "%carry = insertvalue %Carry %12, i32 %11, 4"},
      {"OpFMod is mod in a shader", "%fmod = call reassoc nnan arcp contract float @_Z3modff("},
      {"OpDot is a left-to-right chain", "%dot = fadd reassoc nnan arcp contract float %23, %26"},
      {"OpSUDot records its second operand and the format as unsigned",
       "@\"_Z10VEM::SUDotijj\"(i32 %R-54, i32 %R-54, i32 0)"},
  };
  for (const auto &C : Cases)
    EXPECT_NE(IR.find(C.Expected), std::string::npos) << C.What << " / " << C.Expected << "\n"
                                                      << IR;
  // The shader form of OpFMod is the single call to mod. In the Kernel form a copysign follows
  // fmod, and none may appear here.
  EXPECT_EQ(IR.find("copysign"), std::string::npos);
}

// Both edges into the loop are the same branch to %header, so the newline or the !llvm.loop behind
// it tells them apart. The 64-bit case value is built from two words, low word first: 1 + 2 * 2^32
// = 8589934593. The discard does not end a block in LLVM, so a return of undef has to follow it.
// Metadata numbers are literal, and a node emitted earlier would shift them.
TEST_F(TranslateInstructionsTest, ControlFlow) {
  const std::string IR = translate("control.frag");
  const struct {
    const char *What;
    const char *Expected;
  } Cases[] = {
      // LLVM reads a loop's node from its latch and weights from !prof only.
      {"the back edge carries the loop node", "br label %header, !llvm.loop !5"},
      {"the loop's entry carries none", "br label %header\n"},
      {"the count is PartialCount's parameter, after MinIterations'",
       "!5 = distinct !{!5, !6}\n!6 = !{!\"llvm.loop.unroll.count\", i32 4}"},
      {"the exit branches carry none", "br i1 %exit1, label %body, label %merge\n"},
      {"", "br i1 %exit2, label %merge, label %latch\n"},
      {"branch weights go under !prof", "!prof !7"},
      {"", "!7 = !{!\"branch_weights\", i32 10, i32 1}"},
      {"a 64-bit case takes both words", "i64 8589934593, label %case"},
      {"OpKill is a tail call of the discard", "tail call void @\"_Z12VEM::Discard\"()\n"
                                               "  ret float undef"},
  };
  for (const auto &C : Cases)
    EXPECT_NE(IR.find(C.Expected), std::string::npos) << C.What << " / " << C.Expected << "\n"
                                                      << IR;
}

// The module's rounding is rte, to nearest even. %to_half and %plain inherit it, while %rtz
// carries its own rounding towards zero. The integer conversion has a constant operand, so no cast
// is left and just the stored 7 can be checked.
TEST_F(TranslateInstructionsTest, Conversions) {
  const std::string IR = translate("conversions.comp");
  const struct {
    const char *What;
    const char *Expected;
  } Cases[] = {
      {"OpFConvert takes the module's rounding",
       "%to_half = call reassoc nnan arcp contract half @_Z16convert_half_rtef("},
      {"an integer conversion stays a cast (folded)", "store i32 7, "},
      {"an own rounding mode wins over the module's", "%rtz = call i32 @_Z15convert_int_rtzf("},
      {"without its own, a float conversion rounds as the module does",
       "%plain = call i32 @_Z15convert_int_rtef("},
      {"saturation joins the rounding",
       "%saturated = call <4 x i32> @_Z21convert_uint4_sat_rteDv4_f("},
      {"OpBitcast is a bitcast", "%bits = bitcast float %R-"},
  };
  for (const auto &C : Cases)
    EXPECT_NE(IR.find(C.Expected), std::string::npos) << C.What << " / " << C.Expected << "\n"
                                                      << IR;
}

// An LLVM i32 has no sign, so the signedness survives only in the mangled name: j at the end is
// unsigned, i is signed. That is how %smax, a signed maximum, reaches findMSBj. The half fma runs
// on float operands %1 to %3, and its float result %4 is then converted back.
TEST_F(TranslateInstructionsTest, ExtendedInstructions) {
  const std::string IR = translate("extinst.comp");
  const struct {
    const char *What;
    const char *Expected;
  } Cases[] = {
      {"RoundEven rounds halves to even", "%even = call reassoc nnan arcp contract float "
                                          "@llvm.roundeven.f32(float %R-36)"},
      {"Round rounds them away from zero", "@llvm.round.f32(float %even)"},
      {"SMax is a compare and a select", "%0 = icmp sgt i32 %R-38, 3"},
      {"", "%smax = select i1 %0, i32 %R-38, i32 3"},
      {"FindUMsb records an int argument as unsigned", "%msb = call i32 @_Z7findMSBj(i32 %smax)"},
      {"SAbs records a uint argument as signed", "%sabs = call i32 @_Z3absi(i32 %R-40)"},
      {"a relaxed Atan2 is not relaxed", "@_Z5atan2ff(float %R-36, float %R-36)"},
      {"a relaxed Sin is", "@\"_Z12l:native_sinf\"(float %atan2)"},
      {"half fma is computed in single precision", "@llvm.fma.f32(float %1, float %2, float %3)"},
      {"and rounded back to even", "%hfma = call reassoc nnan arcp contract half "
                                   "@_Z16convert_half_rtef(float %4)"},
      {"PackUnorm4x8 packs four lanes of 8 bits",
       "%packed = call i32 @llvm.zyt.packscaleu(<4 x float> %R-44, i32 8)"},
      {"UnpackSnorm2x16 unpacks two lanes of 16 bits",
       "@llvm.zyt.unpackscale(i32 %packed, i32 16)"},
  };
  for (const auto &C : Cases)
    EXPECT_NE(IR.find(C.Expected), std::string::npos) << C.What << " / " << C.Expected << "\n"
                                                      << IR;
}

// Many rows span several lines of output, which pins what stands directly before and after an
// atomic. The first row starts at a label's colon, so no barrier can precede %own. LLVM allows no
// releasing order for the failure case of a cmpxchg, hence release becomes monotonic and
// acquire-release becomes acquire.
TEST_F(TranslateInstructionsTest, AtomicsAndBarriers) {
  const std::string IR = translate("atomics.comp");
  // The call up to its argument list; the rows append the arguments they expect.
  const char *Barrier = "call void @\"_Z15VEM::SPVBarrierjjj\"";
  const struct {
    const char *What;
    // A std::string here, unlike in the other tables, because rows are joined from pieces and a
    // pointer into such a temporary would dangle.
    std::string Expected;
  } Cases[] = {
      {"semantics of the atomic's own memory need no barrier",
       ":\n  %own = atomicrmw add i32 addrspace(1)*"},
      {"semantics reaching shared memory put a barrier before and after",
       std::string("acq_rel, align 4, !alias.scope !9\n  ") + Barrier +
           "(i32 4, i32 1, i32 328)\n  %other = atomicrmw add"},
      {"", std::string("i32 %own acq_rel, align 4, !alias.scope !9\n  ") + Barrier +
               "(i32 4, i32 1, i32 328)\n"},
      {"a releasing store has its barrier before only",
       std::string(Barrier) + "(i32 4, i32 1, i32 336)\n  store atomic i32 %other"},
      {"", "seq_cst, align 4, !alias.scope !9\n  %loaded"},
      {"an acquiring load has its barrier after only",
       std::string("syncscope(\"work_group\") acquire, align 4\n  ") + Barrier +
           "(i32 4, i32 2, i32 2306)"},
      {"cmpxchg takes the Equal and Unequal orderings", "i32 %loaded seq_cst monotonic"},
      {"a releasing failure ordering becomes monotonic", "i32 %swapped seq_cst monotonic"},
      {"an acquire-release failure ordering becomes acquire", "i32 %released seq_cst acquire"},
      {"the result is the old value", "%swapped = extractvalue { i32, i1 } %0, 0"},
      {"OpMemoryBarrier runs in the invocation's scope",
       std::string(Barrier) + "(i32 4, i32 1, i32 72)"},
      {"OpControlBarrier passes its operands", std::string(Barrier) + "(i32 2, i32 2, i32 328)"},
  };
  for (const auto &C : Cases)
    EXPECT_NE(IR.find(C.Expected), std::string::npos) << C.What << " / " << C.Expected << "\n"
                                                      << IR;
}

// With one lane most operations reduce to their operand or to a constant. The ballot is the
// predicate widened to i128, with its low word in component 0 and zeros above. The exclusive scan
// has no earlier lane to combine, so it gives the identity of a minimum, +infinity, which LLVM
// prints in the hexadecimal form of a double.
TEST_F(TranslateInstructionsTest, SubgroupsOfOneLane) {
  const std::string IR = translateSubgroups(1);
  const struct {
    const char *What;
    const char *Expected;
  } Cases[] = {
      {"a ballot of one lane is the predicate", "zext i1 %1 to i128"},
      {"", "%ballot = insertelement <4 x i32> zeroinitializer, i32 %3, i64 0"},
      {"an exclusive FMin scan of one lane is +infinity", "store float 0x7FF0000000000000"},
      {"a quad swap has no shortcut",
       "%swapped = call i32 @\"_Z22::VEM::subgroupShufflejjj\"(i32 0, i32 %5, i32 0)"},
  };
  for (const auto &C : Cases)
    EXPECT_NE(IR.find(C.Expected), std::string::npos) << C.What << " / " << C.Expected << "\n"
                                                      << IR;
  // A vote or a reduction over one lane is its operand, so neither call may be left in the module.
  EXPECT_EQ(IR.find("subgroupAll"), std::string::npos) << IR;
  EXPECT_EQ(IR.find("subgroupReduce"), std::string::npos) << IR;
}

// A task has 4 * 32 = 128 lanes here. Lane 70 lies in sub-group 70 / 32 = 2, whose ballot bits 64
// to 95 move down to 0 to 31. In clusters of 8, lane 13 rotated by 5 starts from 13 & -8 = 8 and
// adds 18 & 7 = 2, so it reads lane 10. Xor with 3 exchanges lanes 0 and 3, and lanes 1 and 2, of
// a quad.
TEST_F(TranslateInstructionsTest, SubgroupsOf32Lanes) {
  const std::string IR = translateSubgroups(32);
  const struct {
    const char *What;
    const char *Expected;
  } Cases[] = {
      {"a vote of a task of four sub-groups runs once per sub-group", "%3 = udiv i32 %2, 32"},
      {"", "%7 = icmp eq i32 %3, %6"},
      {"", "%9 = call i8 @\"_Z18::VEM::subgroupAllh\"(i8 %R-34)"},
      {"", "%12 = icmp ult i32 %11, 4"},
      {"a ballot moves the sub-group's bits down", "%18 = sub i32 %15, %17"},
      {"", "%20 = lshr i128 %14, %19"},
      {"", "%ballot = insertelement <4 x i32> zeroinitializer, i32 %22, i64 0"},
      {"reductions and scans are clustered by the sub-group size",
       "%sum = call i32 @\"_Z33::VEM::subgroupClusteredReduceAddjj\"(i32 %R-30, i32 32)"},
      {"", "@\"_Z36::VEM::subgroupClusteredExclusiveAddjj\"(i32 %sum, i32 32)"},
      {"a rotate in clusters of 8 starts at the cluster's first lane", "%24 = and i32 %23, -8"},
      {"", "%26 = and i32 %25, 7"},
      {"", "(i32 %before, i32 %27, i32 128)"},
      {"a diagonal quad swap reads lane xor 3", "%29 = xor i32 %28, 3"},
  };
  for (const auto &C : Cases)
    EXPECT_NE(IR.find(C.Expected), std::string::npos) << C.What << " / " << C.Expected << "\n"
                                                      << IR;
}

// The sub-group fills the whole task, so the clustered calls and the loop of the 32-lane form fall
// away. The 128 ballot bits need all four components, and the insert at index 3 is the last of
// them.
TEST_F(TranslateInstructionsTest, SubgroupsOf128Lanes) {
  const std::string IR = translateSubgroups(128);
  const struct {
    const char *What;
    const char *Expected;
  } Cases[] = {
      {"one sub-group per task needs no loop",
       "%all = call i8 @\"_Z18::VEM::subgroupAllh\"(i8 %R-34)"},
      {"the ballot keeps all 128 bits", "%ballot = insertelement <4 x i32> %16, i32 %18, i64 3"},
      {"reductions need no cluster",
       "%sum = call i32 @\"_Z24::VEM::subgroupReduceAddj\"(i32 %R-30)"},
  };
  for (const auto &C : Cases)
    EXPECT_NE(IR.find(C.Expected), std::string::npos) << C.What << " / " << C.Expected << "\n"
                                                      << IR;
  // A loop over sub-groups would keep its counter in a phi; none may be there.
  EXPECT_EQ(IR.find("phi"), std::string::npos) << IR;
}

#endif

} // namespace
} // namespace pxc::test
