// The vertex stage's context set-up through the whole road: the driver's
// input redirection and the primitive id forwarded for the next stage.
#include "GLSLRoadFixture.h"

#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbol.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Utils/NameUtils.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/SourceMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace pxc;

namespace {

class VertexContextTest : public GLSLRoadFixture {
protected:
  void TearDown() override {
    Data.state->vupRedirect = nullptr;
    Data.state->forwardPrimitiveId = 0;
    Data.state->foldVertexOutputs = 0;
    Data.state->stageOutputsToMemory = 0;
    Data.state->outputLocationCount = 0;
    Data.state->outputLocations = nullptr;
    GLSLRoadFixture::TearDown();
  }
  // The module as the set-up left it, seen through Inspect.
  RoadOutcome compileVertex(const std::string &Source,
                            std::function<void(llvm::Module &)> Inspect) {
    return compile(Source, 0, false,
                   [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &) {
                     if (Point == GLSLObservePoint::AfterContextSetup)
                       Inspect(M);
                   });
  }
};

// Calls of "VEM::GetVertexID" in main, with their register argument.
std::vector<uint64_t> vertexIdRegisters(llvm::Module &M) {
  std::vector<uint64_t> Registers;
  for (llvm::Instruction &I : llvm::instructions(*M.getFunction("glsl_main")))
    if (auto *Call = llvm::dyn_cast<llvm::CallInst>(&I))
      if (Call->getCalledFunction() &&
          Call->getCalledFunction()->getName().startswith("VEM::GetVertexID"))
        Registers.push_back(llvm::cast<llvm::ConstantInt>(Call->getArgOperand(0))->getZExtValue());
  return Registers;
}

const char *const ThreeInputs = R"(#version 430
in vec4 a;
in vec3 b;
in vec2 c;
void main() { gl_Position = a + vec4(b, 1.0) + vec4(c, 0.0, float(gl_VertexID)); }
)";

// Named inputs move to the end of the globals in slot order; the vertex id
// comes from its fixed register; the temporaries cover the registers.
TEST_F(VertexContextTest, RedirectedInputsFollowTheirSlots) {
  const char *Names[] = {"c", "a"};
  const uint32_t Slots[] = {1, 0};
  VupRedirectInfo Redirect = {};
  Redirect.attributeCount = 2;
  Redirect.attributeNames = Names;
  Redirect.attributeSlots = Slots;
  Redirect.registerCount = 3;
  Redirect.vertexIdInput = 7;
  Data.state->vupRedirect = &Redirect;
  // The inputs told apart by their widths: a 4, b 3, c 2 (1: gl_VertexID).
  std::vector<unsigned> InputOrder;
  std::vector<uint64_t> Registers;
  bool Marked = false;
  RoadOutcome Out = compileVertex(ThreeInputs, [&](llvm::Module &M) {
    for (llvm::GlobalVariable &G : M.globals())
      if (G.getAddressSpace() == 12)
        if (auto *Vector = llvm::dyn_cast<llvm::FixedVectorType>(G.getValueType()))
          InputOrder.push_back(Vector->getNumElements());
    Registers = vertexIdRegisters(M);
    Marked = M.getFunction("glsl_main")->getMetadata("GLSL.VUP.RedirectInput") != nullptr;
  });
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_TRUE(Marked);
  EXPECT_EQ(Registers, std::vector<uint64_t>{7});
  // a (slot 0) then c (slot 1) at the end; b stays before them.
  EXPECT_EQ(InputOrder, (std::vector<unsigned>{3, 4, 2}));
  std::string Text = Out.Text[GLSLObservePoint::AfterContextSetup];
  EXPECT_NE(Text.find("!Temporaries.reserved = !{"), std::string::npos);
  EXPECT_NE(Text.find("!{!\"12\"}"), std::string::npos) << Text;
}

// Two inputs redirected to one slot: only the later one in global order is
// moved; the temporaries keep a larger count.
TEST_F(VertexContextTest, RedirectedSlotKeepsTheLaterInput) {
  const char *Names[] = {"a", "c"};
  const uint32_t Slots[] = {0, 0};
  VupRedirectInfo Redirect = {};
  Redirect.attributeCount = 2;
  Redirect.attributeNames = Names;
  Redirect.attributeSlots = Slots;
  Redirect.registerCount = 3;
  Data.state->vupRedirect = &Redirect;
  std::vector<unsigned> Before, After;
  std::string Reserved;
  RoadOutcome Out = compile(
      ThreeInputs, 0, false, [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &F) {
        std::vector<unsigned> *Order = nullptr;
        if (Point == GLSLObservePoint::AfterFirstPipeline) {
          F.reservedTemporaries = 16;
          Order = &Before;
        } else if (Point == GLSLObservePoint::AfterContextSetup) {
          Order = &After;
          if (llvm::NamedMDNode *N = M.getNamedMetadata("Temporaries.reserved"))
            Reserved =
                llvm::cast<llvm::MDString>(N->getOperand(0)->getOperand(0))->getString().str();
        }
        if (!Order)
          return;
        for (llvm::GlobalVariable &G : M.globals())
          if (G.getAddressSpace() == 12)
            if (auto *V = llvm::dyn_cast<llvm::FixedVectorType>(G.getValueType()))
              Order->push_back(V->getNumElements());
      });
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  // The later of a and c in global order goes last; the other stays.
  ASSERT_EQ(Before.size(), 3u);
  std::vector<unsigned> Expected;
  auto PosA = std::find(Before.begin(), Before.end(), 4u) - Before.begin();
  auto PosC = std::find(Before.begin(), Before.end(), 2u) - Before.begin();
  unsigned Later = PosA > PosC ? 4u : 2u;
  for (unsigned W : Before)
    if (W != Later)
      Expected.push_back(W);
  Expected.push_back(Later);
  EXPECT_EQ(After, Expected);
  EXPECT_EQ(Reserved, "16");
}

// With forwarding and a redirection, the primitive id is one fresh call of
// its register at the start of main, even when gl_VertexID is not read.
TEST_F(VertexContextTest, PrimitiveIdIsForwardedFromItsRegister) {
  VupRedirectInfo Redirect = {};
  Redirect.primitiveIdInput = 5;
  Data.state->vupRedirect = &Redirect;
  Data.state->forwardPrimitiveId = 1;
  std::vector<uint64_t> Registers;
  RoadOutcome Out = compileVertex("#version 430\nin vec4 a;\nvoid main() { gl_Position = a; }\n",
                                  [&](llvm::Module &M) { Registers = vertexIdRegisters(M); });
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  EXPECT_EQ(Registers, std::vector<uint64_t>{5});
}

// The folding marks of each output of a vertex shader, by the output's
// component count.
class VertexFoldingTest : public VertexContextTest {
protected:
  struct Mark {
    uint32_t outputKind;
    uint32_t recordKind;
    uint32_t value;
    const char *data;
    uint32_t symbolId;
  };
  std::map<unsigned, Mark> foldOutputs(const std::string &Source, bool UniformFact) {
    Data.state->foldVertexOutputs = 1;
    std::map<unsigned, std::string> Names;
    RoadOutcome Out = compile(
        Source, 0, false, [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &F) {
          if (Point == GLSLObservePoint::AfterFirstPipeline)
            F.factFlags = UniformFact ? F.factFlags | 0x2000 : F.factFlags & ~0x2000u;
          if (Point != GLSLObservePoint::AfterContextSetup)
            return;
          for (llvm::GlobalVariable &G : M.globals())
            if (auto *V = llvm::dyn_cast<llvm::FixedVectorType>(G.getValueType()))
              if (G.getAddressSpace() == 13)
                Names[V->getNumElements()] = G.getName().str();
        });
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    std::map<unsigned, Mark> Marks;
    if (!Result)
      return Marks;
    for (const auto &[Width, Name] : Names) {
      TranslatedSymbol *Record =
          Result->translation->symbolInfo->find(decodeLengthPrefixedName(Name).str());
      if (Record && Record->symbol)
        Marks[Width] = {Record->symbol->codegen.outputKind, Record->symbol->codegen.kind,
                        Record->symbol->codegen.value,
                        static_cast<const char *>(Record->symbol->codegen.data),
                        Record->symbol->symbolId};
    }
    return Marks;
  }
};

// Each case compiles in a fixture of its own: the marks are read from the
// records of the last compile.
const char *const ScreenSpaceSource = R"(#version 430
in vec3 pos;
out vec2 uv;
void main() { gl_Position = vec4(pos, 1.0); uv = pos.xy * 0.5 + 0.5; }
)";

const char *const UniformCopySource = R"(#version 430
uniform vec3 someUniform;
out vec3 o;
void main() { gl_Position = vec4(0.0); o = someUniform.zyx; }
)";

TEST_F(VertexFoldingTest, ScreenSpacePosition) {
  EXPECT_EQ(foldOutputs(ScreenSpaceSource, false)[2].outputKind, 2u);
}

// With another w the output is no screen-space position.
TEST_F(VertexFoldingTest, ScreenSpacePositionNeedsWOfOne) {
  std::string OtherW = ScreenSpaceSource;
  OtherW.replace(OtherW.find("1.0)"), 3, "2.0");
  EXPECT_EQ(foldOutputs(OtherW, false)[2].outputKind, 0u);
}

TEST_F(VertexFoldingTest, CopyOfThePosition) {
  std::map<unsigned, Mark> Marks = foldOutputs(R"(#version 430
in vec4 pos;
out vec4 copy;
void main() { vec4 p = pos * 2.0; gl_Position = p; copy = p; }
)",
                                               false);
  EXPECT_EQ(Marks[4].outputKind, 1u);
}

// A swizzled uniform written once is the driver's to supply.
TEST_F(VertexFoldingTest, SwizzledUniformCopy) {
  std::map<unsigned, Mark> Marks = foldOutputs(UniformCopySource, true);
  EXPECT_EQ(Marks[3].outputKind, 4u);
  EXPECT_EQ(Marks[3].recordKind, 7u);
  EXPECT_EQ(Marks[3].value, 10u);
}

TEST_F(VertexFoldingTest, UniformCopyNeedsTheFact) {
  EXPECT_EQ(foldOutputs(UniformCopySource, false)[3].outputKind, 0u);
}

// An output written twice never is.
TEST_F(VertexFoldingTest, OutputWrittenTwiceIsNotFolded) {
  std::map<unsigned, Mark> Marks = foldOutputs(R"(#version 430
uniform vec3 someUniform;
uniform bool flip;
out vec3 o;
void main() { gl_Position = vec4(0.0); o = someUniform; if (flip) o = someUniform.zyx; }
)",
                                               true);
  EXPECT_EQ(Marks[3].outputKind, 0u);
  EXPECT_EQ(Marks[3].recordKind, 0u);
}

const char *const ThreeOutputs = R"(#version 430
in vec4 pos;
flat out ivec4 a;
out vec3 b;
flat out uvec2 c;
void main() { gl_Position = pos; a = ivec4(pos); b = pos.xyz; c = uvec2(pos.xy); }
)";

// The user outputs in global order, told apart by their types.
std::vector<std::string> userOutputOrder(llvm::Module &M) {
  std::vector<std::string> Order;
  for (llvm::GlobalVariable &G : M.globals()) {
    std::string Type;
    llvm::raw_string_ostream OS(Type);
    G.getValueType()->print(OS);
    OS.flush();
    if (G.getAddressSpace() == 13 &&
        (Type == "<4 x i32>" || Type == "<3 x float>" || Type == "<2 x i32>"))
      Order.push_back(Type);
  }
  return Order;
}

// Listed outputs sort by location before the unlisted ones, which take the
// numbers after the largest listed location.
TEST_F(VertexContextTest, OutputsFollowTheDriversLocations) {
  char A[] = "a", C[] = "c";
  OutputLocation Locations[] = {{C, 1}, {A, 0}};
  Data.state->stageOutputsToMemory = 1;
  Data.state->outputLocationCount = 2;
  Data.state->outputLocations = Locations;
  std::vector<std::string> Order;
  bool Packed = true;
  RoadOutcome Out = compileVertex(ThreeOutputs, [&](llvm::Module &M) {
    Order = userOutputOrder(M);
    Packed = M.getNamedMetadata("GLSL.PackedVertexOutput") != nullptr;
  });
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  EXPECT_EQ(Order, (std::vector<std::string>{"<4 x i32>", "<2 x i32>", "<3 x float>"}));
  EXPECT_FALSE(Packed);
  EXPECT_GE(Data.state->nextOutputLocation, 2u);
}

// An ES shader keeps the order the code generator gave its outputs, and
// its packing metadata.
TEST_F(VertexContextTest, EsOutputsKeepTheirOrder) {
  char A[] = "a", C[] = "c";
  OutputLocation Locations[] = {{C, 1}, {A, 0}};
  Data.state->outputLocationCount = 2;
  Data.state->outputLocations = Locations;
  std::string Source = ThreeOutputs;
  Source.replace(0, 12, "#version 310 es\nprecision highp float;\nprecision highp int;");
  std::vector<std::string> Order[2];
  bool Packed = false;
  for (uint8_t ToMemory : {0, 1}) {
    Data.state->stageOutputsToMemory = ToMemory;
    RoadOutcome Out =
        compile(Source, 0, true, [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &) {
          if (Point != GLSLObservePoint::AfterContextSetup)
            return;
          Order[ToMemory] = userOutputOrder(M);
          Packed = M.getNamedMetadata("GLSL.PackedVertexOutput") != nullptr;
        });
    EXPECT_TRUE(Out.BrokenAt.empty());
    EXPECT_TRUE(Packed);
  }
  EXPECT_EQ(Order[0].size(), 3u);
  EXPECT_EQ(Order[1], Order[0]);
}

// An output written once with a constant names a constant symbol, after
// the output's symbol id, that holds the constant's bytes.
TEST_F(VertexFoldingTest, ConstantOutput) {
  std::map<unsigned, Mark> Marks = foldOutputs(R"(#version 430
in vec4 pos;
out vec3 k;
void main() { gl_Position = pos; k = vec3(1.0, 0.0, 0.5); }
)",
                                               false);
  const Mark &K = Marks[3];
  EXPECT_EQ(K.outputKind, 4u);
  ASSERT_EQ(K.recordKind, 6u);
  ASSERT_TRUE(K.data);
  char Expected[32];
  std::snprintf(Expected, sizeof(Expected), "%x_data", K.symbolId);
  EXPECT_STREQ(K.data, Expected);
  ASSERT_TRUE(Result);
  SymbolId Id = 0;
  auto *Constant =
      static_cast<FullySpecifiedType *>(SymTabFindByName(Result->symbolTable, K.data, &Id, false));
  ASSERT_TRUE(Constant);
  EXPECT_EQ(Constant->type.storageQualifier, 2u);
  EXPECT_EQ(Constant->symbolId, Id);
  ASSERT_TRUE(Constant->constantValue);
  float Values[3];
  std::memcpy(Values, Constant->constantValue, sizeof(Values));
  EXPECT_EQ(Values[0], 1.0f);
  EXPECT_EQ(Values[1], 0.0f);
  EXPECT_EQ(Values[2], 0.5f);
}

// With outputs written to memory, gl_Position and gl_PointSize become
// members of one block variable named after their block; their keys then
// name the block's member records.
TEST_F(VertexContextTest, PerVertexOutputsAreGatheredIntoOneBlock) {
  Data.state->stageOutputsToMemory = 1;
  std::string BlockName;
  bool PositionGlobalLeft = true, StoresThroughBlock = false;
  RoadOutcome Out =
      compileVertex(R"(#version 430
in vec4 pos;
out vec3 col;
void main() { gl_Position = pos; gl_PointSize = 2.0; col = pos.xyz; }
)",
                    [&](llvm::Module &M) {
                      PositionGlobalLeft = false;
                      for (llvm::GlobalVariable &G : M.globals()) {
                        if (G.getName().endswith("_data")) {
                          BlockName = G.getName().str();
                          EXPECT_EQ(G.getAddressSpace(), 13u);
                          EXPECT_TRUE(G.getValueType()->isStructTy());
                          for (llvm::User *U : G.users())
                            StoresThroughBlock |= !U->use_empty();
                        }
                        if (auto *V = llvm::dyn_cast<llvm::FixedVectorType>(G.getValueType()))
                          if (G.getAddressSpace() == 13 && V->getNumElements() == 4)
                            PositionGlobalLeft = true;
                      }
                    });
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  ASSERT_FALSE(BlockName.empty());
  EXPECT_FALSE(PositionGlobalLeft);
  EXPECT_TRUE(StoresThroughBlock);
  ASSERT_TRUE(Result);
  TranslatedSymbolInfo &Info = *Result->translation->symbolInfo;
  FullySpecifiedType *Position = nullptr;
  TranslatedSymbol *PositionRecord = Info.findByBuiltinId(1, &Position);
  ASSERT_TRUE(PositionRecord && Position);
  char Expected[32];
  std::snprintf(Expected, sizeof(Expected), "%x_data", Position->type.blockMember);
  EXPECT_EQ(BlockName, Expected);
  // The position's own key names the block's first member record, which no
  // other key holds.
  SymbolId BlockId = 0;
  auto *BlockSymbol = static_cast<FullySpecifiedType *>(
      SymTabFindByName(Result->symbolTable, Expected, &BlockId, false));
  ASSERT_TRUE(BlockSymbol);
  EXPECT_EQ(BlockSymbol->builtinId, 114u);
  TranslatedSymbol *Block = Info.find(makeSymbolKey(BlockId, false, false));
  ASSERT_TRUE(Block);
  EXPECT_EQ(Block->flags & 0x201u, 0x201u);
  ASSERT_FALSE(Block->memberRecords.empty());
  EXPECT_EQ(Block->memberRecords.begin()->second, PositionRecord);
  EXPECT_EQ(Info.find(makeSymbolKey(BlockId, false, false) + ".0"), nullptr);
}

// Without memory outputs the built-ins keep their globals.
TEST_F(VertexContextTest, PerVertexOutputsStayApartForRegisters) {
  bool Gathered = false;
  RoadOutcome Out = compileVertex(
      "#version 430\nin vec4 pos;\nvoid main() { gl_Position = pos; }\n", [&](llvm::Module &M) {
        for (llvm::GlobalVariable &G : M.globals())
          Gathered |= G.getName().endswith("_data");
      });
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_FALSE(Gathered);
}

// The global-order names of the user outputs of Module, by type: "S" for
// the struct, else the vector's element count.
std::vector<std::string> outputShapes(llvm::Module &M) {
  std::vector<std::string> Order;
  for (llvm::GlobalVariable &G : M.globals()) {
    if (G.getAddressSpace() != 13 || !G.getName().startswith("_I9v"))
      continue;
    llvm::Type *T = G.getValueType();
    if (T->isStructTy())
      Order.push_back("S");
    else if (auto *V = llvm::dyn_cast<llvm::FixedVectorType>(T))
      if (V->getNumElements() < 4)
        Order.push_back(std::to_string(V->getNumElements()));
  }
  return Order;
}

// Members of one output block share the block's key: all of them move, in
// their order, to the block's place.
TEST_F(VertexContextTest, BlockMembersMoveTogether) {
  char Z[] = "z", Block[] = "Blk";
  OutputLocation Locations[] = {{Z, 0}, {Block, 1}};
  Data.state->stageOutputsToMemory = 1;
  Data.state->outputLocationCount = 2;
  Data.state->outputLocations = Locations;
  std::vector<std::string> Before, After;
  RoadOutcome Out =
      compile(R"(#version 430
out Blk { vec2 u; vec3 w; };
out float z;
in vec4 pos;
void main() { gl_Position = pos; u = pos.xy; w = pos.xyz; z = pos.w; }
)",
              0, false, [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &) {
                std::vector<std::string> *Order =
                    Point == GLSLObservePoint::AfterFirstPipeline  ? &Before
                    : Point == GLSLObservePoint::AfterContextSetup ? &After
                                                                   : nullptr;
                if (Order)
                  for (llvm::GlobalVariable &G : M.globals())
                    Order->push_back(G.getName().str());
              });
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  ASSERT_TRUE(Result);
  // The global names of u, w and z, and the order of the ones of Names.
  std::map<std::string, std::string> ByGlobal;
  for (const char *Name : {"u", "w", "z"}) {
    SymbolId Id = 0;
    SymTabFindByName(Result->symbolTable, Name, &Id, false);
    ByGlobal[prefixI9(makeSymbolKey(Id, false, false))] = Name;
  }
  auto Named = [&](const std::vector<std::string> &Globals) {
    std::string Order;
    for (const std::string &G : Globals)
      if (ByGlobal.count(G))
        Order += ByGlobal[G];
    return Order;
  };
  std::string Members = Named(Before);
  Members.erase(Members.find('z'), 1);
  ASSERT_EQ(Members.size(), 2u);
  EXPECT_EQ(Named(After), "z" + Members);
}

// A struct output whose record names another symbol takes that symbol's
// place in the driver's list; without the flag it is an unlisted output.
TEST_F(VertexContextTest, StructOutputTakesTheNamedSymbolsPlace) {
  RoadOutcome Out = compileVertex(R"(#version 430
struct S { vec4 a; float b; };
uniform float lead;
out S t;
out vec2 u;
out vec3 w;
in vec4 pos;
void main() { gl_Position = pos; t.a = pos; t.b = lead; u = pos.xy; w = pos.xyz; }
)",
                                  [](llvm::Module &) {});
  ASSERT_TRUE(Out.Ok) << Out.Log;
  ASSERT_TRUE(Result);
  SymbolId T = 0, Lead = 0;
  SymTabFindByName(Result->symbolTable, "t", &T, false);
  SymTabFindByName(Result->symbolTable, "lead", &Lead, false);
  TranslatedSymbolInfo &Info = *Result->translation->symbolInfo;
  TranslatedSymbol *Record = Info.find(makeSymbolKey(T, false, false));
  ASSERT_TRUE(Record && Record->symbol && Lead);
  char LeadName[] = "lead", W[] = "w";
  OutputLocation Locations[] = {{LeadName, 0}, {W, 1}};
  Data.state->outputLocationCount = 2;
  Data.state->outputLocations = Locations;
  for (uint32_t Flag : {1u, 0u}) {
    Record->symbol->codegen.structNameFlag = Flag;
    Record->symbol->codegen.structNameId = Lead;
    Data.state->nextOutputLocation = 0;
    llvm::LLVMContext Ctx;
    llvm::SMDiagnostic Error;
    std::unique_ptr<llvm::Module> M =
        llvm::parseAssemblyString(Out.Text[GLSLObservePoint::AfterContextSetup], Error, Ctx);
    ASSERT_TRUE(M);
    ShaderModuleFlags Flags = {};
    uint32_t Requests = 0;
    VertexContextUpdate Update(Data.state, &Info, Result, &Flags, &Requests);
    EXPECT_FALSE(Update.reorderVertexOutputs(*M));
    EXPECT_EQ(outputShapes(*M), Flag ? (std::vector<std::string>{"S", "3", "2"})
                                     : (std::vector<std::string>{"3", "S", "2"}))
        << "flag " << Flag;
  }
}

} // namespace
