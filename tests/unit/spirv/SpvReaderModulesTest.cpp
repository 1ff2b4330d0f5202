// The reader on real modules: glslang's output for shaders of every stage
// written for the reader, and a held-out set written for the GLSL road.
// Each module must read, pass the model checker, and hold what spirv-dis
// shows: types, constants, variables, functions, blocks, instructions per
// opcode, names, decorations and entry points with their interfaces.
#include "SpvGrammar.h"
#include "SpvModelFixture.h"

#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Program.h"

#include <cstring>
#include <map>

using namespace pxc;
using namespace pxc::test;
using namespace llvm;

namespace {

#ifdef SPV_READER_SHADER_DIR

// One disassembled instruction: result id (0: none), opcode name, operand
// tokens (strings with their quotes), and whether it is in a function.
struct DisassembledInstruction {
  uint32_t Result = 0;
  std::string Opcode;
  // A result type comes first here, as spirv-dis prints it: "%5 = OpVariable %4 Uniform" gives the
  // operands %4 and Uniform, so the storage class is operand 1.
  std::vector<std::string> Operands;
  bool InFunction = false;
};

// Splits a line at spaces but keeps a quoted string, spaces and quotes included, as one token:
// OpName %4 "my main" gives three tokens.
std::vector<std::string> tokenize(StringRef Line) {
  std::vector<std::string> Tokens;
  for (size_t I = 0; I < Line.size();) {
    if (Line[I] == ' ') {
      ++I;
      continue;
    }
    size_t End = I;
    if (Line[I] == '"') {
      // A backslash moves End one character further, so an escaped quote does not close the
      // string.
      for (++End; End < Line.size() && Line[End] != '"'; ++End)
        End += Line[End] == '\\';
      // Steps past the closing quote. For an unclosed string End may lie beyond the line; slice
      // clamps it, and the outer loop then ends.
      ++End;
    } else {
      while (End < Line.size() && Line[End] != ' ')
        ++End;
    }
    Tokens.push_back(Line.slice(I, End).str());
    I = End;
  }
  return Tokens;
}

// The number of an id token, "%12" giving 12. Anything else gives 0, which SPIR-V never uses as an
// id. getAsInteger returns true when it fails, hence the negation.
uint32_t idOf(StringRef Token) {
  uint32_t Id = 0;
  return Token.consume_front("%") && !Token.getAsInteger(10, Id) ? Id : 0;
}

// spirv-dis --raw-id of Path; empty after failing the test.
std::vector<DisassembledInstruction> disassemble(const std::string &Path) {
  ErrorOr<std::string> Tool = sys::findProgramByName("spirv-dis");
  if (!Tool) {
    ADD_FAILURE() << "spirv-dis is not installed";
    return {};
  }
  SmallString<64> Text;
  sys::fs::createTemporaryFile("reader", "spvasm", Text);
  StringRef Args[] = {*Tool, "--raw-id", "--no-header", Path, "-o", Text};
  EXPECT_EQ(sys::ExecuteAndWait(*Tool, Args), 0);
  auto Buffer = MemoryBuffer::getFile(Text);
  sys::fs::remove(Text);
  if (!Buffer)
    return {};
  std::vector<DisassembledInstruction> Result;
  bool InFunction = false;
  // The lines are views into Buffer's text, so Buffer has to outlive the loop below. The split
  // drops empty lines.
  SmallVector<StringRef, 0> Lines;
  (*Buffer)->getBuffer().split(Lines, '\n', -1, false);
  for (StringRef Line : Lines) {
    std::vector<std::string> Tokens = tokenize(Line.trim());
    if (Tokens.empty())
      continue;
    DisassembledInstruction Inst;
    size_t First = 0;
    // With a result the opcode is the third token, as in "%5 = OpTypeVoid"; without one it is the
    // first.
    if (Tokens.size() > 2 && Tokens[1] == "=") {
      Inst.Result = idOf(Tokens[0]);
      First = 2;
    }
    Inst.Opcode = Tokens[First];
    Inst.Operands.assign(Tokens.begin() + First + 1, Tokens.end());
    if (Inst.Opcode == "OpFunction")
      InFunction = true;
    // The flag is raised before OpFunction is recorded and lowered only after OpFunctionEnd is, so
    // both count as inside their function.
    Inst.InFunction = InFunction;
    if (Inst.Opcode == "OpFunctionEnd")
      InFunction = false;
    Result.push_back(std::move(Inst));
  }
  return Result;
}

// The file's words in host byte order; bytes after the last whole word are dropped. A file that
// cannot be read gives an empty vector, which checkModule reports.
std::vector<uint32_t> readModuleWords(const std::string &Path) {
  auto Buffer = MemoryBuffer::getFile(Path);
  if (!Buffer)
    return {};
  StringRef Bytes = (*Buffer)->getBuffer();
  std::vector<uint32_t> Words(Bytes.size() / 4);
  std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
  return Words;
}

// Cuts the first and last character without looking at them, so it must only be given quoted
// tokens. Escapes inside the string stay as they are.
std::string unquote(const std::string &Token) {
  return Token.size() >= 2 ? Token.substr(1, Token.size() - 2) : Token;
}

// True for the instructions that the model's opcode index is expected to hold. The opcodes listed
// are left out of the comparison, so the list must match what the index omits: checkModule
// compares the totals as well as the counts per opcode.
bool isFunctionBodyInstruction(const DisassembledInstruction &Inst) {
  static const char *const NotInstructions[] = {
      "OpFunction", "OpFunctionParameter", "OpFunctionEnd", "OpLabel", "OpVariable", "OpLine",
      "OpNoLine"};
  if (!Inst.InFunction)
    return false;
  for (const char *Name : NotInstructions)
    if (Inst.Opcode == Name)
      return false;
  return true;
}

// Reads the module twice, once with the reader and once through spirv-dis, and compares the two by
// id and by count. A failed ASSERT leaves only this function, so the calling test still goes on to
// its next module.
void checkModule(const std::string &Path, const Grammar &G) {
  SCOPED_TRACE(Path);
  std::vector<uint32_t> Words = readModuleWords(Path);
  ASSERT_FALSE(Words.empty());
  LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  SpvModule M;
  {
    // The reader lives only in this block, so the checks that follow see a model that stands
    // without it.
    SpvBinaryReader Reader(M, Words, Ctx);
    ASSERT_TRUE(Reader.read()) << Errors.text();
  }
  // SPIR-V lets a module declare two equal aggregate types (glslang's two
  // gl_PerVertex blocks); the reader keeps the module's types as written.
  SpvCheckOptions Options;
  Options.RequireUniqueTypesAndConstants = false;
  ASSERT_TRUE(checkSpvModel(M, Options));

  std::map<uint32_t, SpvObject *> ById;
  for (SpvObject *Object : M.getObjectSet())
    ById[Object->getId()] = Object;
  // Looks a token's object up without adding to the map; a token that is no id, or an id the model
  // lacks, gives null.
  auto Object = [&](const std::string &Token) -> SpvObject * {
    auto It = ById.find(idOf(Token));
    return It == ById.end() ? nullptr : It->second;
  };

  size_t Types = 0, Constants = 0, GlobalVariables = 0, Functions = 0, Blocks = 0;
  std::map<uint32_t, size_t> Opcodes;
  std::map<uint32_t, std::string> Names;
  std::vector<const DisassembledInstruction *> EntryPoints;
  const std::vector<DisassembledInstruction> Disassembly = disassemble(Path);
  for (const DisassembledInstruction &Inst : Disassembly) {
    StringRef Op = Inst.Opcode;
    // A forward pointer declares no type of its own. OpUndef counts as a constant at module scope
    // and as an instruction inside a function, and OpSpecConstantOp falls under the OpSpecConstant
    // prefix.
    if (Op.startswith("OpType") && Op != "OpTypeForwardPointer")
      ++Types;
    else if (Op.startswith("OpConstant") || Op.startswith("OpSpecConstant") ||
             (Op == "OpUndef" && !Inst.InFunction))
      ++Constants;
    else if (Op == "OpVariable" && !Inst.InFunction)
      GlobalVariables += Inst.Operands[1] != "Function";
    else if (Op == "OpFunction")
      ++Functions;
    else if (Op == "OpLabel")
      ++Blocks;
    else if (Op == "OpEntryPoint")
      EntryPoints.push_back(&Inst);
    else if (Op == "OpName")
      Names[idOf(Inst.Operands[0])] = unquote(Inst.Operands[1]);
    // The disassembly gives opcode names and the model numbers, so the grammar translates. A name
    // it does not know stops the check, since its count could not be compared.
    if (isFunctionBodyInstruction(Inst)) {
      ASSERT_TRUE(G.Opcodes.count(Inst.Opcode)) << Inst.Opcode;
      ++Opcodes[G.Opcodes.at(Inst.Opcode)];
    }
    // Only the presence of the decoration on the target is checked, not its operands. Decorations
    // that the grammar does not list are passed over.
    if (Op == "OpDecorate" && G.Decorations.count(Inst.Operands[1])) {
      SpvObject *Target = Object(Inst.Operands[0]);
      ASSERT_NE(Target, nullptr) << Inst.Operands[0];
      EXPECT_NE(Target->getDecorations().findOperands(
                    static_cast<int32_t>(G.Decorations.at(Inst.Operands[1]))),
                nullptr)
          << Inst.Operands[0] << " " << Inst.Operands[1];
    }
    // The operands are struct, member, decoration: "OpMemberDecorate %7 1 Offset 16" looks for
    // Offset on member 1 of %7.
    if (Op == "OpMemberDecorate" && G.Decorations.count(Inst.Operands[2])) {
      auto *Struct = spvDynCast<SpvTypeStruct>(Object(Inst.Operands[0]));
      ASSERT_NE(Struct, nullptr) << Inst.Operands[0];
      uint32_t Member = 0;
      ASSERT_FALSE(StringRef(Inst.Operands[1]).getAsInteger(10, Member));
      EXPECT_NE(Struct->getMemberDecorations(Member).findOperands(
                    static_cast<int32_t>(G.Decorations.at(Inst.Operands[2]))),
                nullptr);
    }
  }
  EXPECT_EQ(M.getTypes().size(), Types);
  EXPECT_EQ(M.getConstants().size(), Constants);
  EXPECT_EQ(M.getGlobalVariables().size(), GlobalVariables);
  EXPECT_EQ(M.getFunctions().size(), Functions);
  size_t ModelBlocks = 0;
  for (SpvFunction *F : M.getFunctions())
    ModelBlocks += F->getBlocks().size();
  EXPECT_EQ(ModelBlocks, Blocks);
  for (const auto &Entry : Opcodes)
    EXPECT_EQ(M.instructionsWithOpcode(Entry.first).size(), Entry.second)
        << "opcode " << Entry.first;
  // The loop above asks only about opcodes that the disassembly has. Equal totals also rule out
  // extra instructions under some other opcode.
  size_t ModelInstructions = 0, Counted = 0;
  for (const auto &Entry : M.getOpcodeIndex())
    ModelInstructions += Entry.second.size();
  for (const auto &Entry : Opcodes)
    Counted += Entry.second;
  EXPECT_EQ(ModelInstructions, Counted) << "no instruction the disassembly lacks";
  for (const auto &Entry : Names) {
    SpvObject *Named = ById.count(Entry.first) ? ById[Entry.first] : nullptr;
    ASSERT_NE(Named, nullptr) << "%" << Entry.first;
    // An entry point takes its name from OpEntryPoint, which may differ from the OpName of its
    // function; the loop below checks it.
    if (Named->getKind() != SpvObjectKind::EntryPoint) {
      EXPECT_EQ(Named->getName(), Entry.second);
    }
  }
  ASSERT_EQ(M.getEntryPoints().size(), EntryPoints.size());
  for (const DisassembledInstruction *Inst : EntryPoints) {
    auto *EP = spvDynCast<SpvEntryPoint>(Object(Inst->Operands[1]));
    ASSERT_NE(EP, nullptr);
    EXPECT_EQ(EP->getName(), unquote(Inst->Operands[2]));
    // The operands are execution model, function, name and then the interface, so "Fragment %4
    // "main" %9" has one interface variable. The sizes must agree before the loop indexes both
    // lists.
    ASSERT_EQ(EP->getInterface().size(), Inst->Operands.size() - 3);
    for (size_t I = 3; I < Inst->Operands.size(); ++I)
      EXPECT_EQ(EP->getInterface()[I - 3], Object(Inst->Operands[I]));
  }
}

// Directory order is unspecified, so the paths are sorted to run and report in the same order each
// time. A directory that cannot be read gives an empty list, which the callers' checks on the
// number of paths catch.
std::vector<std::string> modulesIn(const char *Directory) {
  std::vector<std::string> Paths;
  std::error_code EC;
  for (sys::fs::directory_iterator It(Directory, EC), End; It != End && !EC; It.increment(EC))
    if (StringRef(It->path()).endswith(".spv"))
      Paths.push_back(It->path());
  std::sort(Paths.begin(), Paths.end());
  return Paths;
}

TEST(SpvReaderModulesTest, ShadersOfEveryStage) {
  Grammar G;
  ASSERT_TRUE(loadGrammar(G));
  std::vector<std::string> Paths = modulesIn(SPV_READER_SHADER_DIR);
  // Fifteen shaders, fourteen of them also with -g.
  EXPECT_EQ(Paths.size(), 29u);
  for (const std::string &Path : Paths)
    checkModule(Path, G);
}

TEST(SpvReaderModulesTest, HeldOutShaders) {
  Grammar G;
  ASSERT_TRUE(loadGrammar(G));
  std::vector<std::string> Paths = modulesIn(SPV_HELD_OUT_SHADER_DIR);
  // Debian's glslang compiles 33 of the 53; the others are ES 100 and 300.
  EXPECT_GE(Paths.size(), 30u);
  for (const std::string &Path : Paths)
    checkModule(Path, G);
}

#endif

} // namespace
