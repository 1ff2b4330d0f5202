// The SPIR-V reader on hand-written modules: the rules of valid modules,
// the cases the model defines although spirv-val refuses them, and
// malformed streams, which must end the read with false.
#include "SpvAssembler.h"
#include "SpvModelFixture.h"

#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <functional>

using namespace pxc;
using namespace pxc::test;

namespace {

// Valid for spirv-val with --target-env spv1.4.
const char *const EdgeCases = R"(
OpCapability Shader
OpCapability Int64
OpCapability Float16
OpCapability DenormPreserve
OpExtension "SPV_KHR_non_semantic_info"
%ns = OpExtInstImport "NonSemantic.Test"
%glsl = OpExtInstImport "GLSL.std.450"
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main" %buf
OpExecutionMode %main DenormPreserve 16
OpExecutionMode %main DenormPreserve 32
OpExecutionModeId %main LocalSizeId %x %y %z
OpName %S "S"
OpMemberName %S 0 "a"
OpMemberName %S 1 "b"
OpName %main "renamed"
OpName %merge "merge"
OpDecorate %S Block
OpMemberDecorate %S 0 Offset 0
OpMemberDecorate %S 1 Offset 8
OpDecorate %buf DescriptorSet 0
OpDecorate %buf Binding 0
OpDecorate %grp Restrict
%grp = OpDecorationGroup
OpGroupDecorate %grp %buf
OpGroupMemberDecorate %grp %S 1
OpDecorate %wg BuiltIn WorkgroupSize
%void = OpTypeVoid
%fn = OpTypeFunction %void
%int = OpTypeInt 32 0
%long = OpTypeInt 64 0
%S = OpTypeStruct %int %long
%ptr = OpTypePointer StorageBuffer %S
%buf = OpVariable %ptr StorageBuffer
%x = OpConstant %int 4
%y = OpConstant %int 2
%z = OpConstant %int 1
%v3 = OpTypeVector %int 3
%wg = OpConstantComposite %v3 %x %y %z
%big = OpConstant %long 8589934593
%undef = OpUndef %int
%dbg = OpExtInst %void %ns 1 %x
%main = OpFunction %void None %fn
%entry = OpLabel
%inner = OpUndef %int
OpSelectionMerge %merge None
OpSwitch %big %merge 8589934592 %case 1 %merge
%case = OpLabel
%sum = OpIAdd %int %inner %x
%note = OpExtInst %void %ns 2 %dbg
OpBranch %merge
%merge = OpLabel
OpReturn
OpFunctionEnd
)";

// The cases the model defines for modules spirv-val refuses.
const char *const ModelCases = R"(
OpCapability Shader
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize 1 1 1
OpExecutionMode %main LocalSize 8 4 2
OpMemberName %S 5 "f"
OpMemberName %S 0 "a"
OpMemberName %S 2 "c"
OpDecorate %p FuncParamAttr Zext
OpDecorate %p FuncParamAttr NoAlias
OpDecorate %v Location 1
OpDecorate %v Location 2
%void = OpTypeVoid
%int = OpTypeInt 32 1
%S = OpTypeStruct %int %int %int
%fn = OpTypeFunction %void
%fnp = OpTypeFunction %void %int
%ptr = OpTypePointer Private %int
%v = OpVariable %ptr Private
%one = OpConstant %int 1
%spec = OpSpecConstantOp %int IAdd %one %one
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
%f = OpFunction %void None %fnp
%p = OpFunctionParameter %int
%fentry = OpLabel
OpReturn
OpFunctionEnd
)";

// Fixture that assembles text to words, reads the words into M and offers lookups on the result.
// Each call of read() replaces M, so pointers taken from an earlier module must not be used after
// it.
class SpvBinaryReaderTest : public ::testing::Test {
protected:
  SpvBinaryReaderTest() : Errors(Ctx) {}

  // Assembles for SPIR-V 1.4, where an entry point's interface also lists storage buffers such as
  // %buf. A failure is recorded but does not stop the test, so callers must still assert that the
  // words are not empty before indexing them.
  std::vector<uint32_t> assemble(llvm::StringRef Text, bool Validate) {
    std::string Error;
    std::vector<uint32_t> Words = assembleSpirv(Text, Validate, Error, "spv1.4");
    if (Words.empty())
      ADD_FAILURE() << Error;
    return Words;
  }
  // Reads Words into a fresh module; the module checker runs on success.
  bool read(const std::vector<uint32_t> &Words) {
    // A new module for each read keeps objects and ids of an earlier read out of the result. Some
    // tests read many streams in a row.
    M = std::make_unique<SpvModule>();
    // The reader is handed the context and not a channel, so its errors reach whatever
    // CompileErrorChannel was built on Ctx.
    SpvBinaryReader Reader(*M, Words, Ctx);
    bool Ok = Reader.read();
    // Only a successful read promises a consistent module; after a failed one M may be half built,
    // so the checker is skipped.
    if (Ok) {
      EXPECT_TRUE(checkSpvModel(*M));
    }
    return Ok;
  }
  // Linear search by name that yields null when nothing matches. With duplicate names the answer
  // depends on the order of the object set, so look up only names that are unique in the module.
  SpvObject *named(llvm::StringRef Name) const {
    for (SpvObject *Object : M->getObjectSet())
      if (Object->getName() == Name)
        return Object;
    return nullptr;
  }
  SpvInstruction *onlyInstruction(uint32_t Opcode) const {
    llvm::ArrayRef<SpvInstruction *> Found = M->instructionsWithOpcode(Opcode);
    // gtest's ASSERT macros need a function returning void, so a wrong count is only recorded
    // here. Callers get null when there is no such instruction and the first one when there are
    // several, and must check for null themselves.
    EXPECT_EQ(Found.size(), 1u) << "opcode " << Opcode;
    return Found.empty() ? nullptr : Found.front();
  }

  // The declaration order matters: Errors is constructed from Ctx, so Ctx has to come first, and M
  // comes last so that it is destroyed before both.
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  std::unique_ptr<SpvModule> M;
};

TEST_F(SpvBinaryReaderTest, ValidModuleEdgeCases) {
  // The only place where EdgeCases goes through spirv-val. The other tests assemble the same text,
  // or variants of it, without validation.
  std::vector<uint32_t> Words = assemble(EdgeCases, true);
  ASSERT_FALSE(Words.empty());
  ASSERT_TRUE(read(Words)) << Errors.text();

  // Names, member names and decorations given before the struct.
  auto *S = spvDynCast<SpvTypeStruct>(named("S"));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->getMemberNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(S->getDecorations().findOperands(SpvDecoration::Block), nullptr);
  EXPECT_EQ(*S->getMemberDecorations(1).findOperands(SpvDecoration::Offset),
            SpvOperandList{SpvOperand::literal(8)});
  // 19 is Restrict. Member 1 gets it only by way of %grp and OpGroupMemberDecorate, so finding it
  // there and not on member 0 shows that the group was expanded for the right member.
  EXPECT_NE(S->getMemberDecorations(1).findOperands(19), nullptr) << "group member decoration";
  EXPECT_EQ(S->getMemberDecorations(0).findOperands(19), nullptr);

  // The entry point keeps its own name, its interface and its modes.
  ASSERT_EQ(M->getEntryPoints().size(), 1u);
  SpvEntryPoint *EP = M->getEntryPoints().front();
  // OpName calls the same function "renamed", but the name given by OpEntryPoint must win.
  EXPECT_EQ(EP->getName(), "main");
  ASSERT_EQ(EP->getInterface().size(), 1u);
  SpvObject *Buf = EP->getInterface().front();
  EXPECT_EQ(Buf->getKind(), SpvObjectKind::Variable);
  EXPECT_NE(Buf->getDecorations().findOperands(19), nullptr) << "group decoration";
  // The two DenormPreserve lines, for widths 16 and 32, add up to one operand list in stream
  // order. LocalSize behaves differently: there a later declaration replaces the earlier one.
  EXPECT_EQ(*EP->findExecutionMode(4459),
            (SpvOperandList{SpvOperand::literal(16), SpvOperand::literal(32)}));
  // The mode is stored as LocalSizeId (38), with the constants as its operands. getUintValue()
  // looks through them to 4, 2 and 1.
  const SpvOperandList *LocalSize = EP->findExecutionMode(38);
  ASSERT_NE(LocalSize, nullptr);
  ASSERT_EQ(LocalSize->size(), 3u);
  EXPECT_EQ((*LocalSize)[0].getUintValue(), 4u) << "LocalSizeId names constants read later";
  EXPECT_EQ((*LocalSize)[2].getUintValue(), 1u);

  // The WorkgroupSize constant, decorated before it was read, is kept.
  ASSERT_EQ(M->getAlwaysKept().size(), 1u);
  // No instruction or type refers to %wg, so this list is what records that the constant still
  // matters.
  EXPECT_EQ(M->getAlwaysKept().front()->getKind(), SpvObjectKind::ConstantComposite);

  // A 64-bit constant and a switch on it.
  bool Found64 = false;
  // 8589934593 is 2 * 2^32 + 1, stored as the low word 1 followed by the high word 2. The halves
  // differ, so reading them in the wrong order would give another value.
  for (SpvObject *C : M->getConstants())
    if (auto *Int = spvDynCast<SpvConstantInt>(C))
      Found64 |= Int->getBits() == 0x200000001ull;
  EXPECT_TRUE(Found64);
  SpvInstruction *Switch = onlyInstruction(SpvOpSwitch);
  ASSERT_NE(Switch, nullptr);
  // Selector, default, then a value and a target for each of two cases. The selector is 64 bits
  // wide, so a case value takes two words in the stream but must become one operand.
  ASSERT_EQ(Switch->getOperandCount(), 6u);
  ASSERT_NE(Switch->getOperand(2).getWide(), nullptr);
  // The first case value, 8589934592, is 2 * 2^32: its high half is 2 and its low half 0.
  EXPECT_EQ(Switch->getOperand(2).getWide()->High, 2u);
  EXPECT_EQ(Switch->getOperand(2).getWide()->BitWidth, 64u);
  // Branch targets read before their labels end on the blocks.
  auto *Merge = spvDynCast<SpvBlock>(named("merge"));
  ASSERT_NE(Merge, nullptr);
  EXPECT_EQ(Switch->getOperand(1).getObject(), Merge);
  EXPECT_EQ(Switch->getOperand(5).getObject(), Merge);
  std::vector<SpvBlock *> Successors;
  Switch->getBlock()->getSuccessors(Successors);
  // The default, %case and %merge again: a block reached by two edges is listed once for each
  // edge, not merged into one entry.
  EXPECT_EQ(Successors.size(), 3u);

  // OpUndef between functions is a constant, inside a block an instruction;
  // OpExtInst at module level leaves nothing.
  size_t Undefs = 0;
  for (SpvObject *C : M->getConstants())
    Undefs += C->getKind() == SpvObjectKind::Undef;
  EXPECT_EQ(Undefs, 1u);
  // Opcode 1 is OpUndef. The one left in the instruction lists is %inner; %undef was counted among
  // the constants above.
  EXPECT_EQ(M->instructionsWithOpcode(1).size(), 1u);
  // An instruction naming a dropped one reads the literal 0 in its place.
  SpvInstruction *Note = onlyInstruction(12);
  ASSERT_NE(Note, nullptr);
  EXPECT_EQ(Note->getOperand(2), SpvOperand::literal(0));
  ASSERT_EQ(M->getExtInstImports().size(), 2u);
  for (SpvExtInstImport *Import : M->getExtInstImports()) {
    bool NonSemantic = Import->getSetName() == "NonSemantic.Test";
    EXPECT_EQ(Import->isNonSemantic(), NonSemantic);
    EXPECT_EQ(Import->getSetKind(), NonSemantic ? 0u : 1u);
  }
}

// Assembled without spirv-val, because repeated modes and decorations and names for missing
// members are what is being tested.
TEST_F(SpvBinaryReaderTest, CasesTheModelDefines) {
  std::vector<uint32_t> Words = assemble(ModelCases, false);
  ASSERT_FALSE(Words.empty());
  // The spec-constant operation's second operand becomes the id 0.
  for (size_t At = 5; At < Words.size(); At += Words[At] >> 16)
    if ((Words[At] & 0xFFFF) == SpvOpSpecConstantOp)
      Words[At + 5] = 0;
  // Words 1 to 3 of OpSpecConstantOp are its type, its result and the inner opcode, so word 5,
  // patched above, is the second operand. The word is changed after assembly because the text form
  // cannot name the id 0.
  ASSERT_TRUE(read(Words)) << Errors.text();

  EXPECT_EQ(M->Capabilities, std::vector<uint32_t>{1}) << "a capability declared twice";
  SpvEntryPoint *EP = M->getEntryPoints().front();
  // 17 is LocalSize. The later 8 4 2 replaces 1 1 1 instead of being appended to it.
  EXPECT_EQ(
      *EP->findExecutionMode(17),
      (SpvOperandList{SpvOperand::literal(8), SpvOperand::literal(4), SpvOperand::literal(2)}));
  // %S has no OpName here, so it is found by kind; it is the only struct in the module.
  SpvTypeStruct *S = nullptr;
  for (SpvObject *T : M->getTypes())
    if (auto *Struct = spvDynCast<SpvTypeStruct>(T))
      S = Struct;
  ASSERT_NE(S, nullptr);
  // The names arrive for indices 5, 0 and 2, before the struct is known. With three members, index
  // 5 is discarded and index 1, never named, stays empty.
  EXPECT_EQ(S->getMemberNames(), (std::vector<std::string>{"a", "", "c"}))
      << "a name beyond the members is dropped";

  const SpvObject *Param = nullptr;
  for (SpvFunction *F : M->getFunctions())
    if (!F->getParameters().empty())
      Param = F->getParameters().front();
  ASSERT_NE(Param, nullptr);
  // 38 is FuncParamAttr as a decoration, although it is LocalSizeId as an execution mode: the two
  // enumerations are separate. Zext is 0 and NoAlias is 4, kept in stream order.
  EXPECT_EQ(*Param->getDecorations().findOperands(38),
            (SpvOperandList{SpvOperand::literal(0), SpvOperand::literal(4)}))
      << "FuncParamAttr accumulates";
  const SpvObject *Var = M->getGlobalVariables().front();
  // Unlike FuncParamAttr, a repeated Location keeps only its last value, so 1 is gone.
  EXPECT_EQ(*Var->getDecorations().findOperands(SpvDecoration::Location),
            SpvOperandList{SpvOperand::literal(2)});

  const SpvSpecConstantOp *Spec = nullptr;
  for (SpvObject *C : M->getConstants())
    if (auto *Op = spvDynCast<SpvSpecConstantOp>(C))
      Spec = Op;
  ASSERT_NE(Spec, nullptr);
  ASSERT_EQ(Spec->getOperands().size(), 2u);
  EXPECT_NE(Spec->getOperands()[0].getObject(), nullptr);
  // The id 0 names no object, so the operand becomes a literal while the one before it still
  // refers to %one.
  EXPECT_EQ(Spec->getOperands()[1], SpvOperand::literal(0));
}

TEST_F(SpvBinaryReaderTest, ByteSwappedStreamReadsTheSame) {
  std::vector<uint32_t> Words = assemble(EdgeCases, false);
  ASSERT_TRUE(read(Words));
  // Taken now because the second read destroys this module.
  size_t Objects = M->getObjectCount();
  // Reverses the four bytes of each word, so the magic number 0x07230203 becomes 0x03022307, from
  // which the reader can tell the byte order.
  for (uint32_t &Word : Words)
    Word = (Word >> 24) | ((Word >> 8) & 0xFF00) | ((Word << 8) & 0xFF0000) | (Word << 24);
  ASSERT_TRUE(read(Words)) << Errors.text();
  EXPECT_EQ(M->getObjectCount(), Objects);
  // Strings are packed into words, so finding "S" shows that their characters also come out in the
  // right order after the swap.
  EXPECT_NE(spvDynCast<SpvTypeStruct>(named("S")), nullptr);
}

TEST_F(SpvBinaryReaderTest, HeaderOnlyStreams) {
  ASSERT_TRUE(read({}));
  EXPECT_EQ(M->NextId, 0u);
  // The header words are magic number, version, generator, id bound and schema. NextId takes the
  // bound, 42, so ids handed out from there cannot clash with ids in the stream. An empty stream
  // also succeeds and leaves it at 0.
  ASSERT_TRUE(read({0x07230203, 0x10000, 7, 42, 0}));
  EXPECT_EQ(M->NextId, 42u);
  EXPECT_EQ(M->Generator, 7u);
  EXPECT_EQ(M->getObjectCount(), 0u);
}

// Each case changes the edge-case module so that it is malformed.
TEST_F(SpvBinaryReaderTest, MalformedStreamsFail) {
  // Text is for faults the assembler lets through, Patch for those that have to be made in the
  // words. A case may use both: the text brings in an instruction and the patch then damages it.
  struct Case {
    const char *Name;
    std::string Text; // replaces the edge-case module when not empty
    std::function<void(std::vector<uint32_t> &)> Patch;
  };
  // Replaces the first occurrence only. A missing From fails the test, so that a later edit of
  // EdgeCases cannot silently turn a case into the unchanged module.
  auto Replace = [](std::string Text, const std::string &From, const std::string &To) {
    size_t At = Text.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    if (At != std::string::npos)
      Text.replace(At, From.size(), To);
    return Text;
  };
  const std::string Base = EdgeCases;
  auto With = [&](const std::string &From, const std::string &To) {
    return Replace(Base, From, To);
  };
  // The first instruction at or after the header with Opcode.
  auto Find = [](std::vector<uint32_t> &Words, uint32_t Opcode) -> size_t {
    // Steps by the word count in the upper half of each instruction's first word. A count of 0
    // ends the search, since it would otherwise loop forever.
    for (size_t At = 5; At < Words.size() && (Words[At] >> 16); At += Words[At] >> 16)
      if ((Words[At] & 0xFFFF) == Opcode)
        return At;
    ADD_FAILURE() << "no opcode " << Opcode;
    // Still an index inside the stream, so the caller's patch has a word to write to after the
    // failure is recorded.
    return 5;
  };
  const Case Cases[] = {
      {"not the magic number", "", [](auto &W) { W[0] = 0x07230204; }},
      {"word count 0", "", [](auto &W) { W[5] &= 0xFFFF; }},
      {"word count past the end", "", [](auto &W) { W[5] |= 0xFFFF0000u; }},
      {"id at the bound", "", [](auto &W) { W[3] = 5; }},
      {"string without its zero", "",
       [&](auto &W) {
         size_t At = Find(W, 5); // OpName %S "S": the last word holds the zero
         W[At + (W[At] >> 16) - 1] = 0x41414141;
       }},
      {"result word count too small", "",
       [&](auto &W) {
         size_t At = Find(W, 21); // OpTypeInt with only its result id
         W[At] = (2u << 16) | 21;
         W.insert(W.begin() + At + 2, 2, 0x00010000 | 0); // refill as OpNop words
       }},
      {"unknown opcode with operands", "",
       [&](auto &W) {
         size_t At = Find(W, 10); // OpExtension becomes the unassigned opcode 9
         W[At] = (W[At] & 0xFFFF0000u) | 9;
       }},
      {"nested spec-constant operation",
       With("%undef = OpUndef %int", "%undef = OpSpecConstantOp %int IAdd %x %y"),
       [&](auto &W) { W[Find(W, SpvOpSpecConstantOp) + 3] = SpvOpSpecConstantOp; }},
      {"decoration without its literal", "",
       [&](auto &W) {
         size_t At = Find(W, 71);
         // The first OpDecorate is the Block of %S, so the walk goes on to the one for
         // DescriptorSet, whose word 2 is 34. It relies on EdgeCases containing that decoration.
         while ((W[At] & 0xFFFF) != 71 || W[At + 2] != 34) // DescriptorSet
           At += W[At] >> 16;
         // Shortens the instruction from four words to three and puts an OpNop where the literal
         // was. The literal is 0 and, left in place, would be read as an instruction with word
         // count 0, which fails for a different reason.
         W[At] -= 1u << 16;
         W.insert(W.begin() + At + 3, 0x00010000);
         W.erase(W.begin() + At + 4);
       }},
      {"memory mask without its operand",
       With("%sum = OpIAdd %int %inner %x",
            "%lp = OpAccessChain %ptr %buf\n%ld = OpLoad %S %lp Aligned 4"),
       [&](auto &W) {
         size_t At = Find(W, SpvOpLoad);
         // OpLoad has six words here: word 4 is the memory mask and word 5 the alignment. With the
         // count lowered to five, the mask still says Aligned but the instruction ends before the
         // value.
         W[At] -= 1u << 16;
         W[At + 5] = 0x00010000; // an OpNop in the literal's place
       }},
      {"undefined id", With("OpBranch %merge", "OpBranch %nowhere"), nullptr},
      {"undefined result type",
       With("%undef = OpUndef %int", "%undef = OpUndef %later\n%later = OpTypeFloat 32"), nullptr},
      {"result type that is not a type", With("%undef = OpUndef %int", "%undef = OpUndef %x"),
       nullptr},
      {"id defined twice",
       With("%y = OpConstant %int 2", "%y = OpConstant %int 2\n%y = OpConstant %int 3"), nullptr},
      {"int width 7", With("%undef = OpUndef %int", "%i7 = OpTypeInt 7 0"), nullptr},
      {"float width 128", With("%undef = OpUndef %int", "%f128 = OpTypeFloat 128"), nullptr},
      {"vector of 5", With("%v3 = OpTypeVector %int 3", "%v3 = OpTypeVector %int 5"), nullptr},
      {"matrix of 5 columns", With("%undef = OpUndef %int", "%m = OpTypeMatrix %v3 5"), nullptr},
      {"vector of void", With("%undef = OpUndef %int", "%vv = OpTypeVector %void 2"), nullptr},
      {"vector of vectors", With("%undef = OpUndef %int", "%vv = OpTypeVector %v3 2"), nullptr},
      {"matrix of scalar columns", With("%undef = OpUndef %int", "%m = OpTypeMatrix %int 2"),
       nullptr},
      {"array of void", With("%undef = OpUndef %int", "%a = OpTypeArray %void %x"), nullptr},
      {"runtime array of functions", With("%undef = OpUndef %int", "%a = OpTypeRuntimeArray %fn"),
       nullptr},
      {"struct member of void",
       With("%S = OpTypeStruct %int %long", "%S = OpTypeStruct %int %void"), nullptr},
      {"label outside a function", With("%undef = OpUndef %int", "%l = OpLabel"), nullptr},
      {"body opcode at module level", With("%undef = OpUndef %int", "%a = OpIAdd %int %x %y"),
       nullptr},
      {"function inside a function",
       With("%case = OpLabel", "%f2 = OpFunction %void None %fn\n%case = OpLabel"), nullptr},
      {"function end with an open block", With("OpReturn\nOpFunctionEnd", "OpFunctionEnd"),
       nullptr},
      {"member index beyond the struct",
       With("%ptr = OpTypePointer", "OpMemberDecorate %S 2 Offset 0\n%ptr = OpTypePointer"),
       nullptr},
      {"giant member index before the struct",
       With("OpName %S \"S\"", "OpMemberName %S 4000000 \"x\""), nullptr},
      {"member name of a non-struct",
       With("%ptr = OpTypePointer", "OpMemberName %int 0 \"x\"\n%ptr = OpTypePointer"), nullptr},
      {"execution mode of a non-entry point",
       With("OpName %S \"S\"", "OpExecutionMode %S LocalSize 1 1 1"), nullptr},
      {"second entry point of one function",
       With("OpExecutionMode %main DenormPreserve 16",
            "OpEntryPoint Fragment %main \"frag\"\nOpExecutionMode %main DenormPreserve 16"),
       nullptr},
      {"entry point without its function",
       With("OpEntryPoint GLCompute %main \"main\" %buf",
            "OpEntryPoint GLCompute %main \"main\" %buf\nOpEntryPoint GLCompute %lost \"lost\""),
       nullptr},
      {"interface never defined",
       With("OpEntryPoint GLCompute %main \"main\" %buf",
            "OpEntryPoint GLCompute %main \"main\" %buf %gone"),
       nullptr},
      {"forward pointer never completed",
       With("%undef = OpUndef %int",
            "OpTypeForwardPointer %fp PhysicalStorageBuffer\n%fs = OpTypeStruct %fp"),
       nullptr},
      {"switch on a float",
       Replace(With("OpSwitch %big %merge 8589934592 %case 1 %merge", "OpSwitch %fc %merge"),
               "%undef = OpUndef %int", "%fl = OpTypeFloat 32\n%fc = OpConstant %fl 1"),
       nullptr},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Not validated, since the texts are meant to be invalid; they only have to assemble. An empty
    // Text selects the unchanged module.
    std::vector<uint32_t> Words = assemble(C.Text.empty() ? Base : C.Text, false);
    ASSERT_FALSE(Words.empty());
    // Cases whose text is already malformed have a null Patch, and calling an empty std::function
    // would throw.
    if (C.Patch)
      C.Patch(Words);
    // A new channel for each case, so an error reported by an earlier case cannot satisfy the
    // check below.
    CompileErrorChannel Channel(Ctx);
    EXPECT_FALSE(read(Words));
    // Returning false is not enough; the reader must also report why it gave up.
    EXPECT_TRUE(Channel.hasErrors());
  }
}

// Cutting the module at any word: a cut inside an instruction, or after the
// entry point was declared, fails; a cut before that is an entry-less
// module.
TEST_F(SpvBinaryReaderTest, EveryTruncationIsHandled) {
  std::vector<uint32_t> Words = assemble(EdgeCases, false);
  std::vector<bool> Boundary(Words.size() + 1, false);
  // The size of the stream stands for "none found yet", which makes the loop below record only the
  // first OpEntryPoint (opcode 15).
  size_t FirstEntryPoint = Words.size();
  for (size_t At = 5; At < Words.size(); At += Words[At] >> 16) {
    Boundary[At] = true;
    if ((Words[At] & 0xFFFF) == 15 && FirstEntryPoint == Words.size())
      FirstEntryPoint = At;
  }
  // Starts at 5, so that the header is always whole, and stops before the complete module, which
  // would succeed.
  for (size_t Cut = 5; Cut < Words.size(); ++Cut) {
    std::vector<uint32_t> Prefix(Words.begin(), Words.begin() + Cut);
    // A cut exactly at FirstEntryPoint leaves the entry point out and so still succeeds. Beyond it
    // nothing can: OpFunctionEnd is the last instruction and one word long, so even the longest
    // prefix leaves %main unfinished.
    bool Expected = Boundary[Cut] && Cut <= FirstEntryPoint;
    EXPECT_EQ(read(Prefix), Expected) << "cut at word " << Cut;
  }
}

} // namespace
