// The model against outside oracles: the SPIR-V grammar that Debian ships
// with spirv-headers, and the words spirv-as (spirv-tools) emits.

#include "SpvGrammar.h"

#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvObject.h"
#include "spirv/model/SpvOpcodeHandlerTable.h"
#include "spirv/model/SpvOpcodeSections.h"
#include "spirv/model/SpvValueBits.h"
#include "spirv/reader/SpvOperandDecoder.h"

#include "llvm/Support/FileSystem.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace pxc;
using namespace pxc::test;
using namespace llvm;

namespace {

// Each listed name is looked up in the grammar and its number compared with the model's. The
// model's numbers are signed and the grammar's unsigned, hence the casts.
TEST(SpvModelOraclesTest, DecorationNumbersMatchTheGrammar) {
  Grammar G;
  ASSERT_TRUE(loadGrammar(G));
  // The names are typed by hand and nothing walks the model's own list, so a decoration is checked
  // against the grammar only once it has a row here.
  const std::pair<const char *, int32_t> Numbers[] = {
      {"RelaxedPrecision", SpvDecoration::RelaxedPrecision},
      {"SpecId", SpvDecoration::SpecId},
      {"Block", SpvDecoration::Block},
      {"ArrayStride", SpvDecoration::ArrayStride},
      {"MatrixStride", SpvDecoration::MatrixStride},
      {"BuiltIn", SpvDecoration::BuiltIn},
      {"Stream", SpvDecoration::Stream},
      {"Location", SpvDecoration::Location},
      {"Component", SpvDecoration::Component},
      {"Index", SpvDecoration::Index},
      {"Binding", SpvDecoration::Binding},
      {"DescriptorSet", SpvDecoration::DescriptorSet},
      {"Offset", SpvDecoration::Offset},
      {"XfbBuffer", SpvDecoration::XfbBuffer},
      {"XfbStride", SpvDecoration::XfbStride},
      {"FPRoundingMode", SpvDecoration::FPRoundingMode},
      {"FPFastMathMode", SpvDecoration::FPFastMathMode},
      {"InputAttachmentIndex", SpvDecoration::InputAttachmentIndex},
      {"CounterBuffer", SpvDecoration::CounterBuffer},
  };
  for (const auto &[Name, Number] : Numbers) {
    // Indexing a map with a missing name would add it with the value 0, and 0 is a real number
    // here, that of RelaxedPrecision. The presence check therefore comes first, and being an
    // ASSERT it ends the test at the first unknown name.
    ASSERT_TRUE(G.Decorations.count(Name)) << Name;
    EXPECT_EQ(G.Decorations[Name], static_cast<uint32_t>(Number)) << Name;
  }
  // The compiler's own number is outside the grammar's.
  for (const auto &Entry : G.Decorations)
    EXPECT_NE(Entry.second, static_cast<uint32_t>(SpvDecoration::PrivateXfbOffset)) << Entry.first;
}

// Each kind, the instructions that create it and its default name prefix.
TEST(SpvModelOraclesTest, KindCreatingOpcodesMatchTheGrammarAndTheReader) {
  Grammar G;
  ASSERT_TRUE(loadGrammar(G));
  // Rows must stay in the order of the enum, because the loop compares each kind with its position
  // in the table.
  const struct {
    SpvObjectKind Kind;
    // Empty for ForwardRef and Instruction, for which no handler is looked up. The same opcode may
    // stand in two rows: OpConstant makes both ConstantInt and ConstantFloat.
    std::vector<const char *> Creators;
    const char *Prefix;
  } Kinds[] = {
      {SpvObjectKind::String, {"OpString"}, "String"},
      {SpvObjectKind::TypeVoid, {"OpTypeVoid"}, "Type"},
      {SpvObjectKind::TypeBool, {"OpTypeBool"}, "Type"},
      {SpvObjectKind::TypeInt, {"OpTypeInt"}, "Type"},
      {SpvObjectKind::TypeFloat, {"OpTypeFloat"}, "Type"},
      {SpvObjectKind::TypeVector, {"OpTypeVector"}, "Type"},
      {SpvObjectKind::TypeMatrix, {"OpTypeMatrix"}, "Type"},
      {SpvObjectKind::TypeArray, {"OpTypeArray", "OpTypeRuntimeArray"}, "Type"},
      {SpvObjectKind::TypeStruct, {"OpTypeStruct", "OpTypeOpaque"}, "Type"},
      {SpvObjectKind::TypeSampler, {"OpTypeSampler"}, "Type"},
      {SpvObjectKind::TypeImage, {"OpTypeImage"}, "Type"},
      {SpvObjectKind::TypeSampledImage, {"OpTypeSampledImage"}, "Type"},
      {SpvObjectKind::TypePointer, {"OpTypePointer"}, "Type"},
      {SpvObjectKind::TypeForwardPointer, {"OpTypeForwardPointer"}, "Type"},
      {SpvObjectKind::TypeFunction, {"OpTypeFunction"}, "Type"},
      {SpvObjectKind::TypeEvent, {"OpTypeEvent", "OpTypeDeviceEvent"}, "Type"},
      {SpvObjectKind::TypeReserveId, {"OpTypeReserveId"}, "Type"},
      {SpvObjectKind::TypeQueue, {"OpTypeQueue"}, "Type"},
      {SpvObjectKind::TypePipe, {"OpTypePipe"}, "Type"},
      {SpvObjectKind::TypeAccelerationStructure, {"OpTypeAccelerationStructureKHR"}, "Type"},
      {SpvObjectKind::TypeRayQuery, {"OpTypeRayQueryKHR"}, "Type"},
      {SpvObjectKind::ForwardRef, {}, "R"},
      {SpvObjectKind::ConstantBool,
       {"OpConstantTrue", "OpConstantFalse", "OpSpecConstantTrue", "OpSpecConstantFalse"},
       "Const"},
      {SpvObjectKind::ConstantInt, {"OpConstant", "OpSpecConstant"}, "Const"},
      {SpvObjectKind::ConstantFloat, {"OpConstant", "OpSpecConstant"}, "Const"},
      {SpvObjectKind::ConstantComposite,
       {"OpConstantComposite", "OpSpecConstantComposite"},
       "Const"},
      {SpvObjectKind::ConstantSampler, {"OpConstantSampler"}, "Const"},
      {SpvObjectKind::ConstantNull, {"OpConstantNull"}, "Const"},
      {SpvObjectKind::Undef, {"OpUndef"}, "Const"},
      {SpvObjectKind::SpecConstantOp, {"OpSpecConstantOp"}, "Const"},
      {SpvObjectKind::Variable, {"OpVariable"}, "Var"},
      {SpvObjectKind::Function, {"OpFunction"}, "Func"},
      {SpvObjectKind::EntryPoint, {"OpEntryPoint"}, "EntryPoint"},
      {SpvObjectKind::FunctionParameter, {"OpFunctionParameter"}, "Arg"},
      {SpvObjectKind::Block, {"OpLabel"}, "L"},
      {SpvObjectKind::Instruction, {}, "R"},
      {SpvObjectKind::ExtInstImport, {"OpExtInstImport"}, "ExtInstSet"},
      {SpvObjectKind::DecorationGroup, {"OpDecorationGroup"}, "Unknown"},
  };
  // Position of the row being checked, counted from zero: String has to be 0, TypeVoid 1 and
  // TypeArray 7.
  uint32_t Expected = 0;
  for (const auto &Row : Kinds) {
    EXPECT_EQ(static_cast<uint32_t>(Row.Kind), Expected++) << "kinds are numbered in table order";
    EXPECT_STREQ(getSpvDefaultNamePrefix(Row.Kind), Row.Prefix);
    for (const char *Name : Row.Creators) {
      SCOPED_TRACE(Name);
      ASSERT_TRUE(G.Opcodes.count(Name));
      // The grammar turns the name into a number, the number finds the reader's row, and the row's
      // own name must lead back to the start. A handler filed under the wrong number fails here
      // even if its name is right.
      const SpvOpcodeHandlerRow *Handler = findSpvOpcodeHandler(G.Opcodes[Name]);
      ASSERT_NE(Handler, nullptr) << "the reader creates the kind through a handler";
      EXPECT_STREQ(Handler->instruction, Name);
    }
  }
  // Kinds run from 0 to 37. The comparison inside the loop can't notice rows missing at the end of
  // the table, so the total is checked too and has to grow with a new row.
  EXPECT_EQ(Expected, 38u);
}

// The words spirv-as emits for OpString and OpName of strings of 0 to 9
// characters.
TEST(SpvModelOraclesTest, StringWordsMatchSpirvAs) {
  // The assembler is looked for on the PATH. A machine without it skips the test instead of
  // failing it.
  ErrorOr<std::string> Assembler = sys::findProgramByName("spirv-as");
  if (!Assembler)
    GTEST_SKIP() << "spirv-as is not installed";
  std::vector<std::string> Strings;
  // The OpName lines come first and refer to ids that the OpString lines define further down, a
  // forward reference that SPIR-V allows for OpName.
  std::string Text = "OpCapability Shader\nOpMemoryModel Logical GLSL450\n";
  for (int Length = 0; Length <= 9; ++Length) {
    std::string S;
    // The step of 7 makes the characters within one string differ, so bytes packed in the wrong
    // order show up. Length 3 gives offsets 3, 10 and 17, which is "dkr".
    for (int I = 0; I < Length; ++I)
      S += static_cast<char>('a' + (I * 7 + Length) % 26);
    // A string's index equals its length and also its place among the OpName and the OpString
    // instructions, which the reading loop below relies on.
    Strings.push_back(S);
    Text += "OpName %s" + std::to_string(Length) + " \"" + S + "\"\n";
  }
  for (int Length = 0; Length <= 9; ++Length)
    Text += "%s" + std::to_string(Length) + " = OpString \"" + Strings[Length] + "\"\n";

  SmallString<64> Source, Binary;
  ASSERT_FALSE(sys::fs::createTemporaryFile("strings", "spvasm", Source));
  ASSERT_FALSE(sys::fs::createTemporaryFile("strings", "spv", Binary));
  {
    // The stream lives in its own scope so that it is flushed and closed before the assembler
    // opens the file.
    std::error_code EC;
    raw_fd_ostream OS(Source, EC);
    ASSERT_FALSE(EC);
    OS << Text;
  }
  // The first argument is the program itself, as argv[0] is by convention. The entries only refer
  // to the strings above, which must outlive the call.
  StringRef Args[] = {*Assembler, Source, "-o", Binary};
  ASSERT_EQ(sys::ExecuteAndWait(*Assembler, Args), 0);
  auto Buffer = MemoryBuffer::getFile(Binary);
  // Both files go before the result of the read is asserted, so a failed read doesn't leave them
  // behind.
  sys::fs::remove(Source);
  sys::fs::remove(Binary);
  ASSERT_TRUE(Buffer);
  StringRef Bytes = (*Buffer)->getBuffer();
  std::vector<uint32_t> Words(Bytes.size() / 4);
  // Copying into a vector of words avoids relying on the alignment of the file buffer.
  std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);

  int Names = 0, StringsSeen = 0;
  // A SPIR-V module opens with a header of five words, so the first instruction is at index 5. Its
  // first word holds the word count in the high half and the opcode in the low half.
  for (size_t At = 5; At < Words.size();) {
    uint32_t Count = Words[At] >> 16, Opcode = Words[At] & 0xFFFF;
    // A count of zero would never move the position forward and the loop would not end.
    ASSERT_GT(Count, 0u);
    // 5 is OpName and 7 is OpString. For other opcodes the reference binds to a counter that is
    // then left alone.
    int &Seen = Opcode == 5 ? Names : StringsSeen;
    if (Opcode == 5 || Opcode == 7) {
      const std::string &S = Strings[Seen++];
      SCOPED_TRACE("\"" + S + "\"");
      // Both instructions have the leading word and one id before the string, hence the 2. The
      // terminating zero needs room as well: 3 characters fit in one word, while 4 characters take
      // two.
      ASSERT_EQ(Count - 2, SpvOperand::string(S).wordCount());
      for (uint32_t I = 0; I + 2 < Count; ++I)
        EXPECT_EQ(encodeStringWord(S, I), Words[At + 2 + I]) << "word " << I;
      // Asking for the word after the last one must give zero, not read beyond the string.
      EXPECT_EQ(encodeStringWord(S, Count - 2), 0u) << "past the end";
    }
    // Stepping by the word count passes over instructions of other kinds without knowing their
    // layout.
    At += Count;
  }
  // Without these totals, a loop that met none of the strings would pass.
  EXPECT_EQ(Names, 10);
  EXPECT_EQ(StringsSeen, 10);
}

// Every sectioned opcode belongs to the grammar classes of its section, and
// every opcode of those classes has a section.
TEST(SpvModelOraclesTest, OpcodeSectionsMatchTheGrammarClasses) {
  Grammar G;
  ASSERT_TRUE(loadGrammar(G));
  // Gives the grammar classes that a section's opcodes may have. The grammar is coarser than the
  // sections, so several sections share one class.
  auto ClassesOf = [](uint32_t Section) -> std::vector<std::string> {
    switch (Section) {
    case SpvSectionCapabilities:
    case SpvSectionMemoryModel:
    case SpvSectionEntryPoints:
    case SpvSectionExecutionModes:
      return {"Mode-Setting"};
    case SpvSectionExtensions:
    case SpvSectionExtInstImports:
    case SpvSectionExtInst:
      return {"Extension"};
    case SpvSectionDebugSources:
    case SpvSectionNames:
    case SpvSectionModuleProcessed:
    case SpvSectionLines:
      return {"Debug"};
    case SpvSectionAnnotations:
      return {"Annotation"};
    case SpvSectionTypesAndGlobals:
      // Memory is here for OpVariable, which the grammar puts in that class although it also
      // declares globals.
      return {"Type-Declaration", "Constant-Creation", "Memory"};
    default:
      // An empty list matches no class, so a section without a case above fails for each of its
      // opcodes.
      return {};
    }
  };
  // Classes whose opcodes must all have a section. Debug and Memory are left out, so an opcode of
  // those two may go without one, as OpLoad does in a function body.
  const std::vector<std::string> Sectioned{"Mode-Setting", "Extension", "Annotation",
                                           "Type-Declaration", "Constant-Creation"};
  for (const auto &Entry : G.ClassOf) {
    uint32_t Opcode = Entry.first;
    uint32_t Section = spvOpcodeSection(Opcode);
    SCOPED_TRACE(testing::Message() << "opcode " << Opcode << " (" << Entry.second << ")");
    // With a section, the opcode's class must be one the section takes. Without one, its class
    // must not be among those that need a section. Together the two branches check both
    // directions.
    if (Section != SpvSectionOther) {
      std::vector<std::string> Classes = ClassesOf(Section);
      EXPECT_NE(std::find(Classes.begin(), Classes.end(), Entry.second), Classes.end());
    } else {
      EXPECT_EQ(std::find(Sectioned.begin(), Sectioned.end(), Entry.second), Sectioned.end());
    }
  }
  // Between the ranges of the global values, and the function bodies.
  for (uint32_t Opcode : {0u, 1u, 40u, 47u, 54u, 248u, 0xFFFFu})
    EXPECT_EQ(spvOpcodeSection(Opcode), SpvSectionOther) << Opcode;
  EXPECT_EQ(spvOpcodeSection(59), SpvSectionTypesAndGlobals);
  // 331 is OpExecutionModeId and 332 is OpDecorateId: neighbours in number that belong to
  // different sections, so a range reaching one too far is caught.
  EXPECT_EQ(spvOpcodeSection(331), SpvSectionExecutionModes);
  EXPECT_EQ(spvOpcodeSection(332), SpvSectionAnnotations);
}

// A name missing from the grammar reads as 0 here, the number of OpNop. No row expects 0, so the
// comparison itself reports it and no presence check is needed.
TEST(SpvModelOraclesTest, InstructionOpcodesMatchTheGrammar) {
  Grammar G;
  ASSERT_TRUE(loadGrammar(G));
  const std::pair<const char *, uint32_t> Numbers[] = {
      {"OpLoad", SpvOpLoad},
      {"OpAccessChain", SpvOpAccessChain},
      {"OpInBoundsAccessChain", SpvOpInBoundsAccessChain},
      {"OpCopyObject", SpvOpCopyObject},
      {"OpConvertFToU", SpvOpConvertFToU},
      {"OpConvertFToS", SpvOpConvertFToS},
      {"OpUConvert", SpvOpUConvert},
      {"OpSConvert", SpvOpSConvert},
      {"OpBitcast", SpvOpBitcast},
      {"OpPhi", SpvOpPhi},
      {"OpBranch", SpvOpBranch},
      {"OpBranchConditional", SpvOpBranchConditional},
      {"OpSwitch", SpvOpSwitch},
      {"OpKill", SpvOpKill},
      {"OpReturn", SpvOpReturn},
      {"OpReturnValue", SpvOpReturnValue},
      {"OpUnreachable", SpvOpUnreachable},
      {"OpTerminateInvocation", SpvOpTerminateInvocation},
  };
  for (const auto &N : Numbers)
    EXPECT_EQ(G.Opcodes[N.first], N.second) << N.first;
}

// The reader's result fields, over the opcodes the grammar and the reader's
// lists share, and its handler rows.
TEST(SpvModelOraclesTest, ReaderTablesMatchTheGrammar) {
  Grammar G;
  ASSERT_TRUE(loadGrammar(G));
  // Counts the opcodes that were really compared, for the lower bound after the loop.
  size_t Shared = 0;
  for (const auto &Entry : G.ResultFields) {
    SpvResultFields Fields = getSpvResultFields(Entry.first);
    // None means the reader lists no result for the opcode. Such opcodes are passed over, not
    // reported, so the check covers only what both sides list.
    if (Fields == SpvResultFields::None)
      continue;
    ++Shared;
    SCOPED_TRACE(G.NameOf[Entry.first]);
    // The grammar's pair says whether there is a result type and whether there is a result id. The
    // reader must claim a type exactly when the grammar does, and anything it lists must have an
    // id.
    EXPECT_EQ(Fields == SpvResultFields::ResultTypeAndId, Entry.second.first);
    EXPECT_TRUE(Entry.second.second);
  }
  // Guards against a reader list that answers None for nearly everything, which would leave the
  // loop with nothing to compare.
  EXPECT_GT(Shared, 500u);
  // Names are compared by prefix, in one direction: the grammar's name may be longer than the
  // row's, but not shorter. An opcode the grammar lacks yields an empty name and fails.
  for (const SpvOpcodeHandlerRow &Row : getSpvOpcodeHandlerTable()) {
    // The grammar may name an instruction after the extension that added it.
    EXPECT_EQ(StringRef(G.NameOf[Row.opcode]).substr(0, strlen(Row.instruction)), Row.instruction);
    EXPECT_TRUE(hasSpvOperandShape(Row.opcode) || G.ResultFields.count(Row.opcode))
        << Row.instruction;
  }
}

} // namespace
