// What the code generator writes around the translation: the program
// information's first contents, the module metadata and the symbol
// pre-scan.
#include "TranslatorFixture.h"

#include "glsl/codegen/ModuleMetadata.h"
#include "glsl/codegen/ProgramInfoSetup.h"
#include "glsl/codegen/SymbolPrescan.h"

#include "glsl/frontend/sema/Declarations.h"

#include "llvm/IR/Constants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Each component takes one bit, or two when it is a double, and each matrix column starts at the
// next multiple of four bits. So Mat2x3 gives 0x77, two columns of three, and Mat4x2 gives 0x3333,
// four columns of two. DMat2x3 needs six bits a column, which are padded to eight, hence 0x3F3F.
// Opaque, structure and subroutine types give a single bit; void and invalid types give 0.
TEST(ProgramInfoSetup, ComponentMasksOfTypeSpecifiers) {
  struct Row {
    uint32_t type;
    uint32_t mask;
  };
  const Row Rows[] = {
      {GTS_Invalid, 0},        {GTS_Void, 0},         {GTS_Float, 0x1},
      {ty::Vec3, 0x7},         {ty::IVec2, 0x3},      {ty::BVec4, 0xF},
      {GTS_Double, 0x3},       {ty::DVec4, 0xFF},     {ty::Mat2x2, 0x33},
      {ty::Mat4x4, 0xFFFF},    {ty::Mat2x3, 0x77},    {ty::Mat4x2, 0x3333},
      {ty::DMat3x2, 0xFFF},    {ty::DMat2x3, 0x3F3F}, {ty::DMat4x4, 0xFFFFFFFF},
      {ty::DMat2x2, 0xFF},     {ty::Sampler2D, 1},    {ty::Image2D, 1},
      {GTS_AtomicUint, 1},     {GTS_Struct, 1},       {GTS_Subroutine, 1},
      {GTS_YuvCscStandard, 1},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(componentMaskOfType(R.type), R.mask) << TypeKeyword(R.type);
}

// Gives Result a few non-zero values before each test, so that a field that initProgramInfo failed
// to copy would differ from the zeroed Info.
class ProgramInfo : public TranslatorFixture {
protected:
  void SetUp() override {
    TranslatorFixture::SetUp();
    Result.shaderType = 3;
    Result.symbolTable = Program;
    Result.stageWords.viewCount = 2;
  }
  // The arrays hanging from Info are released before the base fixture goes, and also after an
  // initProgramInfo that returned false.
  void TearDown() override {
    releaseGLSLProgramInfo(&Info);
    TranslatorFixture::TearDown();
  }
  // Puts an int variable into the program table. The check is an EXPECT because ASSERT cannot be
  // used in a function that returns a value; if the creation fails, the caller gets id 0.
  SymbolId declare(const char *Name) {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.typeSpecifier = GTS_Int;
    SymbolId Id = 0;
    EXPECT_TRUE(CreateVariableSymbol(Data.state, Program, Name, &Record, false, &Id));
    return Id;
  }

  // Zeroed from the start, so TearDown finds null pointers in it if a test ends before filling it.
  GLSLProgramInfo Info = {};
};

TEST_F(ProgramInfo, CopiesTheResultAndFindsLayerAndViewport) {
  SymbolId Layer = declare("gl_Layer");
  // The limit must be set before the call, since it decides how many atomic-counter bindings the
  // record gets: 3 here.
  Data.builtInLimits[GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS] = 3;
  Data.state->bypassIntermediateCompanion = 1;
  ASSERT_TRUE(initProgramInfo(Info, Data.state, Result, Program, std::malloc));
  EXPECT_EQ(Info.moduleResult, &Result);
  EXPECT_EQ(Info.shaderType, 3u);
  EXPECT_EQ(Info.symbolTable, Program);
  EXPECT_EQ(Info.stageWords.viewCount, 2);
  EXPECT_EQ(Info.layerSymbolId, Layer);
  // No viewport variable was declared, and id 0 stands for a symbol that was not found.
  EXPECT_EQ(Info.viewportIndexSymbolId, 0u);
  EXPECT_EQ(Info.resourceMask, ~0u);
  EXPECT_EQ(Info.companionMask, ~0u);
  EXPECT_NE(Info.entries, nullptr);
  EXPECT_EQ(Info.entryCapacity, 32u);
  // An ASSERT, because the loop below indexes the array and must not run when the count is wrong.
  ASSERT_EQ(Info.atomicCounterBindingCount, 3u);
  for (uint32_t I = 0; I < 3; ++I)
    EXPECT_EQ(Info.atomicCounterBindings[I], ~0u);
  // The masks are indexed by type specifier; a dmat4 fills all 32 bits, sixteen components of two
  // bits each.
  EXPECT_EQ(Info.componentMasks[ty::DMat4x4], ~0u);
  EXPECT_EQ(Log.internalErrors, 0u);
}

// Fails the allocation of a given size, hands out the others.
size_t FailingSize = 0;
// Stands in for std::malloc as a plain function, so the size to refuse has to come from a global.
// Only an exact match fails, so a test can pick out one allocation by its size, provided no other
// request has the same one.
void *allocateUnlessFailing(size_t Size) {
  return Size == FailingSize ? nullptr : std::malloc(Size);
}

TEST_F(ProgramInfo, FailedAllocationsAreCountedOrRefused) {
  // Five bindings make a request of 20 bytes, which cannot be mistaken for the array of 32
  // pointers, so each step below fails just one of the two.
  Data.builtInLimits[GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS] = 5;
  // The entry array: counted, the record stays usable.
  FailingSize = 32 * sizeof(void *);
  ASSERT_TRUE(initProgramInfo(Info, Data.state, Result, Program, allocateUnlessFailing));
  EXPECT_EQ(Info.entries, nullptr);
  EXPECT_EQ(Info.entryCapacity, 0u);
  EXPECT_EQ(Log.internalErrors, 1u);
  // The first record still owns its bindings. It is released and then zeroed, so the second call
  // starts from an empty record and the null checks after it say something about that call alone.
  releaseGLSLProgramInfo(&Info);
  Info = {};
  // The atomic-counter bindings: refused, nothing left allocated.
  FailingSize = 5 * sizeof(uint32_t);
  // A refusal shows in the return value only: the error count stays at the 1 left by the first
  // half.
  EXPECT_FALSE(initProgramInfo(Info, Data.state, Result, Program, allocateUnlessFailing));
  EXPECT_EQ(Info.atomicCounterBindings, nullptr);
  EXPECT_EQ(Info.entries, nullptr);
  EXPECT_EQ(Log.internalErrors, 1u);
}

// Flattens all named metadata to one line, in the order the nodes were added to the module, so the
// expected texts also fix the order of the write calls. Strings are quoted and constants are
// printed with their type, as in i32 7. A node without operands leaves just its name and " =;".
// Operands must not be null, since dyn_cast does not accept that.
std::string printedNamedMetadata(const Module &M) {
  std::string Text;
  raw_string_ostream OS(Text);
  for (const NamedMDNode &N : M.named_metadata()) {
    OS << N.getName() << " =";
    for (const MDNode *Op : N.operands()) {
      OS << " !{";
      for (unsigned I = 0; I < Op->getNumOperands(); ++I) {
        if (I)
          OS << ", ";
        if (const auto *S = dyn_cast<MDString>(Op->getOperand(I)))
          OS << '"' << S->getString() << '"';
        else if (const auto *C = dyn_cast<ConstantAsMetadata>(Op->getOperand(I)))
          OS << *C->getValue();
      }
      OS << "}";
    }
    OS << ";";
  }
  return OS.str();
}

// Stage numbers 0 to 5 have names and 6 falls back to "Unknown", so the stage node is written in
// every row. The language node is written for profiles 0 and 1 only; with 2 or 7 it is left out
// altogether rather than written empty.
TEST(ModuleMetadata, StageAndLanguageNodes) {
  struct Row {
    uint32_t shaderType;
    uint32_t languageProfile;
    const char *expected;
  };
  const Row Rows[] = {
      {0, 0, R"(glsl.shader_type = !{"Vertex"};glsl.language = !{"GLSL"};)"},
      {1, 1, R"(glsl.shader_type = !{"Fragment"};glsl.language = !{"GLSL_ES"};)"},
      {2, 2, R"(glsl.shader_type = !{"GLCompute"};)"},
      {3, 0, R"(glsl.shader_type = !{"Geometry"};glsl.language = !{"GLSL"};)"},
      {4, 0, R"(glsl.shader_type = !{"TessellationControl"};glsl.language = !{"GLSL"};)"},
      {5, 7, R"(glsl.shader_type = !{"TessellationEvaluation"};)"},
      {6, 0, R"(glsl.shader_type = !{"Unknown"};glsl.language = !{"GLSL"};)"},
  };
  for (const Row &R : Rows) {
    // A new module for each row, as named metadata would otherwise pile up from one row to the
    // next.
    LLVMContext Ctx;
    Module M("glsl", Ctx);
    writeShaderTypeMetadata(M, R.shaderType);
    writeLanguageMetadata(M, R.languageProfile);
    EXPECT_EQ(printedNamedMetadata(M), R.expected) << R.shaderType;
  }
}

TEST(ModuleMetadata, WorkGroupSizeOffsetsAndModRef) {
  LLVMContext Ctx;
  Module M("glsl", Ctx);
  // The largest 32-bit value shows that sizes are printed as unsigned decimal strings; a signed
  // conversion would give -1.
  const uint32_t Size[3] = {8, 4294967295u, 1};
  writeWorkGroupSizeMetadata(M, Size);
  // Offsets arrive as unsigned words but become i32 constants, so the bits of -8 print as -8
  // again.
  writeTextureOffsetsMetadata(M, uint32_t(-8), 7);
  writeModRefMetadata(M);
  EXPECT_EQ(printedNamedMetadata(M),
            R"(GLSL.API.work_group_size = !{"8", "4294967295", "1"};)"
            R"(glsl.TextureOffsets = !{i32 -8, i32 7};)"
            "ModRef.NoAddressSpaceCast =;ModRef.NoFunctionRetruningPtr =;");
}

// Trees made by hand over a program table, for the pre-scan.
class Prescan : public TranslatorFixture {
protected:
  // Declares a float variable whose qualifiers are fixed in the type record before the symbol is
  // created, and remembers its name so that scanned() can translate the id back.
  SymbolId variable(const char *Name, bool Precise = false, uint32_t Auxiliary = 0) {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.typeSpecifier = GTS_Float;
    Record.type.precise = Precise ? 1 : 0;
    Record.type.auxiliaryQualifiers = Auxiliary;
    SymbolId Id = 0;
    EXPECT_TRUE(CreateVariableSymbol(Data.state, Program, Name, &Record, false, &Id));
    Names[Id] = Name;
    return Id;
  }
  ParseTreeNode *leaf(SymbolId Id) { return node(PNK_Leaf, {}, Id); }
  // The target is the first child and the value the second. The scan depends on child order, so a
  // tree must list its children as the expression reads.
  ParseTreeNode *assign(SymbolId Target, ParseTreeNode *Value) {
    return node(PNK_Assign, {leaf(Target), Value});
  }
  ParseTreeNode *binary(ParseNodeKind Kind, SymbolId A, SymbolId B) {
    return node(Kind, {leaf(A), leaf(B)});
  }
  // The names in the set, sorted; a function id by "fn".
  std::set<std::string> scanned(const ScannedSymbolSet &Set) {
    std::set<std::string> Out;
    // count() is asked first because operator[] would add an empty name for an unknown id. All
    // unnamed ids fold into one "fn", so the result can be smaller than the set.
    for (uint32_t Id : Set)
      Out.insert(Names.count(Id) ? Names[Id] : "fn");
    return Out;
  }

  std::map<uint32_t, std::string> Names;
};

// Only p is precise. The three operands enter the set because they feed an assignment to it,
// through the nested product as well as directly.
TEST_F(Prescan, PreciseTargetMarksWhatIsAssignedToIt) {
  SymbolId P = variable("p", true), A = variable("a"), B = variable("b"), C = variable("c");
  // p = a * b + c;
  ParseTreeNode *Root =
      node(PNK_TranslationUnit, {assign(P, node(PNK_Add, {binary(PNK_Multiply, A, B), leaf(C)}))});
  ScannedSymbolSet Set;
  uint8_t Flag = 0;
  scanNodeSymbols(Set, Program, Root, 0, Flag);
  EXPECT_EQ(scanned(Set), (std::set<std::string>{"p", "a", "b", "c"}));
  // One pass already found everything, so repeating the scan until nothing changes must add no
  // symbol.
  size_t After = Set.size();
  scanSymbolsUntilStable(Set, Program, Root);
  EXPECT_EQ(Set.size(), After);
}

TEST_F(Prescan, OperandOrderDecidesWhatAPreciseOperandMarks) {
  struct Row {
    bool preciseFirst;
    std::set<std::string> expected;
  };
  const Row Rows[] = {
      // q = a * b with a precise: a sets the shared flag, so b follows.
      {true, {"a", "b"}},
      // q = b * a: b is scanned before the flag is set.
      {false, {"a"}},
  };
  for (const Row &R : Rows) {
    SymbolId Q = variable(R.preciseFirst ? "q1" : "q2");
    SymbolId A = variable(R.preciseFirst ? "a" : "a2", true);
    SymbolId B = variable(R.preciseFirst ? "b" : "b2");
    // Both rows declare into the same program table, so the second uses names of its own and then
    // maps its ids back to a and b for the comparison. Neither q is expected: a precise operand
    // does not mark the target it is assigned to.
    if (!R.preciseFirst) {
      Names[A] = "a";
      Names[B] = "b";
    }
    ParseTreeNode *Product =
        R.preciseFirst ? binary(PNK_Multiply, A, B) : binary(PNK_Multiply, B, A);
    ScannedSymbolSet Set;
    scanSymbolsUntilStable(Set, Program, assign(Q, Product));
    EXPECT_EQ(scanned(Set), R.expected) << R.preciseFirst;
  }
}

// The variable is not declared precise; the invariant bit alone makes it act like a precise
// target, so x is marked through the assignment.
TEST_F(Prescan, InvariantVariablesCountAsExact) {
  SymbolId Position = variable("pos", false, AB_Invariant), X = variable("x");
  ScannedSymbolSet Set;
  scanSymbolsUntilStable(Set, Program, assign(Position, leaf(X)));
  EXPECT_EQ(scanned(Set), (std::set<std::string>{"pos", "x"}));
}

// Returning the precise a puts g itself into the set. Its call then acts as a precise operand, so
// x, scanned after the call, joins too, while the target y stays out.
TEST_F(Prescan, AFunctionReturningAPreciseValueMarksItsCallers) {
  SymbolId A = variable("a", true), X = variable("x"), Y = variable("y");
  SymbolId G = function("g");
  // float g() { return a; }  ...  y = g() + x;  (the call is scanned first)
  ParseTreeNode *Definition = node(PNK_FunctionDefinition, {node(PNK_Return, {leaf(A)})}, G);
  ParseTreeNode *Use = assign(Y, node(PNK_Add, {node(PNK_Call, {}, G), leaf(X)}));
  ParseTreeNode *Root = node(PNK_TranslationUnit, {Definition, Use});
  ScannedSymbolSet Set;
  scanSymbolsUntilStable(Set, Program, Root);
  EXPECT_EQ(scanned(Set), (std::set<std::string>{"a", "fn", "x"}));
  // "fn" would stand for any id without a name, so the function's own id is checked as well.
  EXPECT_TRUE(Set.count(G));
}

} // namespace
