/*
 * Checks the tables that turn the instruction numbers of GLSL.std.450 and OpenCL.std into built-in
 * names, first by set name, row count and sample rows. The last test then takes every row to
 * spirv-dis: it reads operand counts from the grammar files, writes one module per set with an
 * instruction for each row, disassembles it and maps the printed result ids back to numbers. A
 * printed name must equal the table's name apart from case, unless Renames lists the pair. So a
 * new row with a differing name needs an entry there as well.
 */
#include "spirv/translate/ExtInstBuiltins.h"
#include "Support/ScratchFolder.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace pxc;

namespace {

using Set = ExtInstSetKind;

TEST(ExtInstSetNames, Classification) {
  // Fatal, as the lines below index the list.
  ASSERT_EQ(getExtInstSetNames().size(), 3u);
  EXPECT_EQ(getExtInstSetNames()[0], "Unknown");
  EXPECT_EQ(getExtInstSetNames()[1], "GLSL.std.450");
  EXPECT_EQ(getExtInstSetNames()[2], "OpenCL.std");
  // Matching is exact: a trailing space or another case gives Unknown, and so does the list's own
  // entry "Unknown".
  const std::pair<const char *, Set> Cases[] = {
      {"GLSL.std.450", Set::GLSLStd450},
      {"OpenCL.std", Set::OpenCLStd},
      {"Unknown", Set::Unknown},
      {"NonSemantic.Shader.DebugInfo.100", Set::Unknown},
      {"GLSL.std.450 ", Set::Unknown},
      {"opencl.std", Set::Unknown},
      {"", Set::Unknown},
  };
  for (const auto &[Name, Kind] : Cases)
    EXPECT_EQ(classifyExtInstSet(Name), Kind) << Name;
}

TEST(ExtInstBuiltins, Counts) {
  // Adding or dropping a row means changing these numbers too.
  EXPECT_EQ(getGLSLExtInstBuiltins().size(), 54u);
  EXPECT_EQ(getOpenCLExtInstBuiltins().size(), 162u);
}

TEST(ExtInstBuiltins, Rows) {
  const struct {
    Set Kind;
    uint32_t Number;
    const char *Name; // null: no row
    uint32_t AttributeSet;
    // Two numbers may share a name and differ in sign mode alone, as 41 and 42 do with max. The
    // unsigned form is not Unsigned in both sets: 41 is, while OpenCL's 157 is AsDeclared.
    ExtInstSignMode SignMode;
  } Cases[] = {
      {Set::GLSLStd450, 3, "trunc", 3, ExtInstSignMode::AsDeclared},
      {Set::GLSLStd450, 5, "abs", 3, ExtInstSignMode::Signed},
      {Set::GLSLStd450, 13, "native_sin", 3, ExtInstSignMode::AsDeclared},
      {Set::GLSLStd450, 41, "max", 3, ExtInstSignMode::Unsigned},
      {Set::GLSLStd450, 42, "max", 3, ExtInstSignMode::Signed},
      {Set::GLSLStd450, 74, "findMSB", 3, ExtInstSignMode::Signed},
      {Set::GLSLStd450, 75, "findMSB", 3, ExtInstSignMode::Unsigned},
      {Set::GLSLStd450, 81, "nclamp", 3, ExtInstSignMode::AsDeclared},
      {Set::GLSLStd450, 1, nullptr, 0, {}},  // Round: an intrinsic
      {Set::GLSLStd450, 35, nullptr, 0, {}}, // Modf: rewritten before translation
      {Set::GLSLStd450, 82, nullptr, 0, {}},
      {Set::OpenCLStd, 0, "acos", 3, ExtInstSignMode::AsDeclared},
      {Set::OpenCLStd, 30, "fract", 7, ExtInstSignMode::AsDeclared},
      {Set::OpenCLStd, 156, "max", 3, ExtInstSignMode::Signed},
      {Set::OpenCLStd, 157, "max", 3, ExtInstSignMode::AsDeclared},
      {Set::OpenCLStd, 171, "vloadn", 8, ExtInstSignMode::AsDeclared},
      {Set::OpenCLStd, 181, "vstorea_halfn_r", 7, ExtInstSignMode::AsDeclared},
      {Set::OpenCLStd, 184, "printf", 10, ExtInstSignMode::AsDeclared},
      {Set::OpenCLStd, 185, "prefetch", 10, ExtInstSignMode::AsDeclared},
      {Set::OpenCLStd, 204, "mad_hi", 3, ExtInstSignMode::AsDeclared},
      {Set::OpenCLStd, 111, nullptr, 0, {}},
      {Set::OpenCLStd, 140, nullptr, 0, {}},
      {Set::OpenCLStd, 188, nullptr, 0, {}},
      {Set::OpenCLStd, 205, nullptr, 0, {}},
      {Set::Unknown, 3, nullptr, 0, {}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(C.Kind)) + "/" + std::to_string(C.Number));
    const ExtInstBuiltin *B = lookupExtInstBuiltin(C.Kind, C.Number);
    ASSERT_EQ(B != nullptr, C.Name != nullptr);
    // Rows without a name end here, so their 0 and {} are fillers that are never compared.
    if (!B)
      continue;
    EXPECT_STREQ(B->name, C.Name);
    EXPECT_EQ(B->attributeSet, C.AttributeSet);
    EXPECT_EQ(B->signMode, C.SignMode);
  }
}

//===----------------------------------------------------------------------===//
// The numbers against the instruction names spirv-dis prints for them
//===----------------------------------------------------------------------===//

// Rows whose built-in is not the instruction's own name (compared without
// case): the instruction name as the disassembler prints it, and ours.
const struct Rename {
  Set Kind;
  // Numbers repeat between the sets, so a row is found by Kind and Number together.
  uint32_t Number;
  const char *Instruction;
  const char *Builtin;
} Renames[] = {
    {Set::GLSLStd450, 5, "SAbs", "abs"},
    {Set::GLSLStd450, 6, "FSign", "sign"},
    {Set::GLSLStd450, 7, "SSign", "sign"},
    {Set::GLSLStd450, 13, "Sin", "native_sin"},
    {Set::GLSLStd450, 14, "Cos", "native_cos"},
    {Set::GLSLStd450, 15, "Tan", "native_tan"},
    {Set::GLSLStd450, 34, "MatrixInverse", "inverse"},
    {Set::GLSLStd450, 36, "ModfStruct", "modf_struct"},
    {Set::GLSLStd450, 41, "UMax", "max"},
    {Set::GLSLStd450, 42, "SMax", "max"},
    {Set::GLSLStd450, 43, "FClamp", "clamp"},
    {Set::GLSLStd450, 44, "UClamp", "clamp"},
    {Set::GLSLStd450, 45, "SClamp", "clamp"},
    {Set::GLSLStd450, 46, "FMix", "mix"},
    {Set::GLSLStd450, 47, "IMix", "mix"},
    {Set::GLSLStd450, 52, "FrexpStruct", "frexp_struct"},
    {Set::GLSLStd450, 73, "FindILsb", "findLSB"},
    {Set::GLSLStd450, 74, "FindSMsb", "findMSB"},
    {Set::GLSLStd450, 75, "FindUMsb", "findMSB"},
    // OpenCL.std: the signed and unsigned forms share the name without
    // their s_ or u_ prefix.
    {Set::OpenCLStd, 141, "s_abs", "abs"},
    {Set::OpenCLStd, 142, "s_abs_diff", "abs_diff"},
    {Set::OpenCLStd, 143, "s_add_sat", "add_sat"},
    {Set::OpenCLStd, 144, "u_add_sat", "add_sat"},
    {Set::OpenCLStd, 145, "s_hadd", "hadd"},
    {Set::OpenCLStd, 146, "u_hadd", "hadd"},
    {Set::OpenCLStd, 147, "s_rhadd", "rhadd"},
    {Set::OpenCLStd, 148, "u_rhadd", "rhadd"},
    {Set::OpenCLStd, 149, "s_clamp", "clamp"},
    {Set::OpenCLStd, 150, "u_clamp", "clamp"},
    {Set::OpenCLStd, 153, "s_mad_hi", "mad_hi"},
    {Set::OpenCLStd, 154, "u_mad_sat", "mad_sat"},
    {Set::OpenCLStd, 155, "s_mad_sat", "mad_sat"},
    {Set::OpenCLStd, 156, "s_max", "max"},
    {Set::OpenCLStd, 157, "u_max", "max"},
    {Set::OpenCLStd, 158, "s_min", "min"},
    {Set::OpenCLStd, 159, "u_min", "min"},
    {Set::OpenCLStd, 160, "s_mul_hi", "mul_hi"},
    {Set::OpenCLStd, 162, "s_sub_sat", "sub_sat"},
    {Set::OpenCLStd, 163, "u_sub_sat", "sub_sat"},
    {Set::OpenCLStd, 164, "u_upsample", "upsample"},
    {Set::OpenCLStd, 165, "s_upsample", "upsample"},
    {Set::OpenCLStd, 167, "s_mad24", "mad24"},
    {Set::OpenCLStd, 168, "u_mad24", "mad24"},
    {Set::OpenCLStd, 169, "s_mul24", "mul24"},
    {Set::OpenCLStd, 170, "u_mul24", "mul24"},
    {Set::OpenCLStd, 201, "u_abs", "abs"},
    {Set::OpenCLStd, 202, "u_abs_diff", "abs_diff"},
    {Set::OpenCLStd, 203, "u_mul_hi", "mul_hi"},
    {Set::OpenCLStd, 204, "u_mad_hi", "mad_hi"},
};

// Returns what the command writes to its standard output, or an empty string when no pipe opens.
// The exit status is dropped, so a caller sees a failure only in the text; to see error messages
// it must redirect them with 2>&1.
std::string runShell(const std::string &Command) {
  std::string Out;
  FILE *Pipe = popen(Command.c_str(), "r");
  if (!Pipe)
    return Out;
  char Buffer[4096];
  size_t N;
  while ((N = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
    Out.append(Buffer, N);
  pclose(Pipe);
  return Out;
}

// Packs a string as a SPIR-V literal, first character in the lowest byte whatever the host's byte
// order.
void appendString(std::vector<uint32_t> &Words, llvm::StringRef S) {
  std::string Padded = S.str();
  // One word more than the full ones, so a zero byte always ends the string: the 12 characters of
  // GLSL.std.450 take 4 words, the 10 of OpenCL.std take 3.
  Padded.resize((Padded.size() / 4 + 1) * 4, '\0');
  // Each char goes through uint8_t first, or a negative one would spread its sign bits over the
  // higher bytes.
  for (size_t I = 0; I < Padded.size(); I += 4)
    Words.push_back(uint32_t(uint8_t(Padded[I])) | uint32_t(uint8_t(Padded[I + 1])) << 8 |
                    uint32_t(uint8_t(Padded[I + 2])) << 16 |
                    uint32_t(uint8_t(Padded[I + 3])) << 24);
}

// The operand count of every instruction of a SPIR-V extended-instruction
// grammar (an optional or variadic operand counted once); empty when the
// file cannot be read.
std::map<uint32_t, unsigned> operandCounts(const std::string &GrammarFile) {
  std::map<uint32_t, unsigned> Counts;
  auto Buffer = llvm::MemoryBuffer::getFile(GrammarFile);
  if (!Buffer)
    return Counts;
  llvm::Expected<llvm::json::Value> Grammar = llvm::json::parse((*Buffer)->getBuffer());
  if (!Grammar) {
    // An llvm::Expected in error must have its error taken; dropping it unhandled aborts in builds
    // with LLVM's checks.
    llvm::consumeError(Grammar.takeError());
    return Counts;
  }
  const llvm::json::Object *Root = Grammar->getAsObject();
  const llvm::json::Array *Instructions = Root ? Root->getArray("instructions") : nullptr;
  if (!Instructions)
    return Counts;
  for (const llvm::json::Value &I : *Instructions) {
    const llvm::json::Object *Inst = I.getAsObject();
    if (!Inst || !Inst->getInteger("opcode"))
      continue;
    const llvm::json::Array *Operands = Inst->getArray("operands");
    Counts[uint32_t(*Inst->getInteger("opcode"))] = Operands ? unsigned(Operands->size()) : 0;
  }
  return Counts;
}

// One module holding an OpExtInst of SetName for every instruction of Map,
// each with the operand count its grammar gives; instruction Number's
// result is %(100 + its place). Every operand word is 3, the float type's
// id: a valid id, and a valid literal wherever the instruction takes one (a
// rounding mode, a vector size).
std::vector<uint32_t> moduleWithAll(llvm::StringRef SetName, const ExtInstBuiltinMap &Map,
                                    const std::map<uint32_t, unsigned> &Operands,
                                    std::map<uint32_t, uint32_t> &NumberOfResult) {
  // The bound must exceed every id: 54 rows take results 100 to 153 and give a bound of 154.
  std::vector<uint32_t> W = {0x07230203, 0x00010000, 0, uint32_t(100 + Map.size()), 0};
  auto Inst = [&W](uint32_t Opcode, std::vector<uint32_t> Ops) {
    W.push_back(uint32_t(Ops.size() + 1) << 16 | Opcode);
    W.insert(W.end(), Ops.begin(), Ops.end());
  };
  Inst(17, {1}); // OpCapability Shader
  std::vector<uint32_t> Import = {1};
  appendString(Import, SetName);
  Inst(11, Import);  // %1 = OpExtInstImport SetName
  Inst(14, {0, 1});  // OpMemoryModel Logical GLSL450
  Inst(22, {3, 32}); // %3 = OpTypeFloat 32
  Inst(1, {3, 4});   // %4 = OpUndef %3
  uint32_t Result = 100;
  for (const auto &Entry : Map) {
    auto Count = Operands.find(Entry.first);
    std::vector<uint32_t> Ext = {3, Result, 1, Entry.first};
    // A number the grammar lacks gets no operands. With two operands, Ext grows from 4 to 6 words
    // and the instruction to 7.
    Ext.resize(Ext.size() + (Count == Operands.end() ? 0 : Count->second), 3);
    Inst(12, Ext); // %Result = OpExtInst %3 %1 Number ...
    // NumberOfResult leads from the printed id back to the number: the first row's is stored under
    // 100.
    NumberOfResult[Result++] = Entry.first;
  }
  return W;
}

// The disassembler's name of every instruction of Map, from one module
// holding them all, disassembled once.
std::map<uint32_t, std::string> namesFromDisassembler(const std::filesystem::path &Dir,
                                                      llvm::StringRef SetName,
                                                      llvm::StringRef GrammarFile,
                                                      const ExtInstBuiltinMap &Map) {
  const std::map<uint32_t, unsigned> Operands = operandCounts(GrammarFile.str());
  // Without counts the instructions would be written with no operands, so an unreadable grammar is
  // reported in its own right.
  EXPECT_FALSE(Operands.empty()) << "no grammar at " << GrammarFile.str();
  std::map<uint32_t, uint32_t> NumberOfResult;
  const std::filesystem::path File = Dir / "all.spv";
  const std::vector<uint32_t> Words = moduleWithAll(SetName, Map, Operands, NumberOfResult);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before spirv-dis reads it.
  std::ofstream(File, std::ios::binary)
      .write(reinterpret_cast<const char *>(Words.data()), Words.size() * sizeof(uint32_t));
  // --raw-id keeps the numeric ids that the parsing below depends on; 2>&1 brings spirv-dis's own
  // errors into the text shown when names are missing.
  const std::string Output = runShell("spirv-dis --raw-id '" + File.string() + "' 2>&1");
  std::filesystem::remove(File);
  // "%101 = OpExtInst %3 %1 Name %3 ..."
  std::map<uint32_t, std::string> Names;
  // Rest and Line are views into Output, which must stay unchanged during the loop.
  llvm::StringRef Rest(Output);
  while (!Rest.empty()) {
    llvm::StringRef Line;
    std::tie(Line, Rest) = Rest.split('\n');
    Line = Line.trim();
    uint32_t Result = 0;
    // Each step eats its part of the line, so their order matters, and consumeInteger returns true
    // on failure. "%3 = OpTypeFloat 32" passes the first two and falls out at the third; what is
    // left of a match begins with the instruction's name.
    if (!Line.consume_front("%") || Line.consumeInteger(10, Result) ||
        !Line.consume_front(" = OpExtInst %3 %1 "))
      continue;
    auto Number = NumberOfResult.find(Result);
    if (Number != NumberOfResult.end())
      Names[Number->second] = Line.take_until([](char C) { return C == ' '; }).str();
  }
  // Every row must have been printed and parsed; if not, the first 2000 characters of the output
  // show what came back.
  EXPECT_EQ(Names.size(), Map.size()) << SetName.str() << ": " << Output.substr(0, 2000);
  return Names;
}

TEST(ExtInstBuiltins, NumbersNameTheDisassemblersInstructions) {
  if (std::system("command -v spirv-dis >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "spirv-dis (spirv-tools) is not installed";

  std::map<std::pair<Set, uint32_t>, const Rename *> RenameOf;
  for (const Rename &R : Renames)
    RenameOf[{R.Kind, R.Number}] = &R;

  const struct {
    Set Kind;
    const char *SetName;
    const char *Grammar;
    const ExtInstBuiltinMap &Map;
  } Sets[] = {
      {Set::GLSLStd450, "GLSL.std.450", "extinst.glsl.std.450.grammar.json",
       getGLSLExtInstBuiltins()},
      {Set::OpenCLStd, "OpenCL.std", "extinst.opencl.std.100.grammar.json",
       getOpenCLExtInstBuiltins()},
  };
  const pxc::test::ScratchFolder Scratch("ext_inst_names");
  const std::filesystem::path &Dir = Scratch.path();
  size_t RenamesSeen = 0;
  for (const auto &S : Sets) {
    // Both sets write to the same file name in Dir, which works because the helper removes the
    // file before it returns.
    const std::map<uint32_t, std::string> Names = namesFromDisassembler(
        Dir, S.SetName, std::string(SPIRV_GRAMMAR_DIR_PATH "/") + S.Grammar, S.Map);
    EXPECT_EQ(Names.size(), S.Map.size()) << S.SetName;
    for (const auto &[Number, Builtin] : S.Map) {
      SCOPED_TRACE(std::string(S.SetName) + " " + std::to_string(Number));
      auto Found = Names.find(Number);
      if (Found == Names.end())
        continue; // reported above
      auto R = RenameOf.find({S.Kind, Number});
      if (R == RenameOf.end()) {
        // Without case, as the table writes trunc where spirv-dis prints Trunc.
        EXPECT_TRUE(llvm::StringRef(Builtin.name).equals_insensitive(Found->second))
            << Builtin.name << " vs " << Found->second;
        continue;
      }
      ++RenamesSeen;
      // Both sides are pinned: the instruction name shows that the number is right, the built-in
      // name that the table maps it as listed.
      EXPECT_EQ(Found->second, R->second->Instruction);
      EXPECT_STREQ(Builtin.name, R->second->Builtin);
    }
  }
  // Fails when a rename names a number that its table does not have, or when two renames share a
  // set and number, since RenameOf keeps one of them.
  EXPECT_EQ(RenamesSeen, std::size(Renames));
}

} // namespace
