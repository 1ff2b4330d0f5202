/*
 * Checks the view through which module passes read and mark a shader's variable records, first by
 * querying it directly and then by running a pass over it. The fixture adds a fragment-stage
 * symbol info to the shared front-end state, and a test fills it with records before wrapping it
 * in a view. The view hands out the records' own flag words, so whatever a pass sets shows through
 * the record pointers the test kept.
 */
#include "glsl/codegen/BuiltinPresence.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "CodegenFixture.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

using namespace pxc;
using namespace llvm;

namespace {

struct BuiltinPresenceFixture : pxc::test::FrontEndFixture {
  std::unique_ptr<TranslatedSymbolInfo> info;
  // The base set-up has to come first, because it creates the state and the symbol table that the
  // info is built from.
  void SetUp() override {
    FrontEndFixture::SetUp();
    info = std::make_unique<TranslatedSymbolInfo>(
        state.get(), table, nullptr, 1, getStageBuiltinIntrinsics(GLSLShaderType::Fragment));
  }
  // Declares the name in the front-end table first, since the id that gives back forms the
  // record's key and finds the type record to attach.
  TranslatedSymbol *add(const char *Name, uint32_t Type, uint32_t BuiltinId, uint32_t Flags = 0) {
    SymbolId Id = declare(Name, Type, BuiltinId);
    TranslatedSymbol *R = info->addVariableRecord(makeSymbolKey(Id, false, false));
    R->symbolId = Id;
    R->symbol = record(Id);
    R->flags = Flags;
    return R;
  }
};

TEST_F(BuiltinPresenceFixture, TheViewAnswersFromTheRecordsAndTheTables) {
  TranslatedSymbol *FragCoord = add("gl_FragCoord", ty::Vec4, 4);
  TranslatedSymbol *Plain = add("colour", ty::Vec4, 0);
  TranslatedBuiltinPresence View(*info);

  // Keeps the address of the flags instead of their value, so the comparison below proves that the
  // view exposes the record's own field.
  std::vector<std::pair<uint32_t *, uint32_t>> Visited;
  View.forEachVariableRecord([&](uint32_t &Flags, uint32_t BuiltinId) {
    Visited.push_back({&Flags, BuiltinId});
  });
  ASSERT_EQ(Visited.size(), 2u);
  EXPECT_EQ(Visited[0].first, &FragCoord->flags);
  EXPECT_EQ(Visited[0].second, 4u);
  EXPECT_EQ(Visited[1].first, &Plain->flags);
  EXPECT_EQ(Visited[1].second, 0u);

  EXPECT_EQ(View.getSymbolIntrinsic(4), 14u);
  EXPECT_EQ(View.getSymbolIntrinsic(106), 80u); // in the table, no intrinsic
  EXPECT_EQ(View.getSymbolIntrinsic(118), 80u); // a compute built-in
  EXPECT_EQ(View.findFlagsBySymbolId(4), &FragCoord->flags);
  // The records were added with built-in ids 4 and 0, so 8 finds nothing.
  EXPECT_EQ(View.findFlagsBySymbolId(8), nullptr);
  LLVMContext Ctx;
  EXPECT_EQ(View.getIntrinsicName(Ctx, 42), "VEM::SaveFragDepth");
  EXPECT_EQ(View.getIntrinsicName(Ctx, 70), "");
  EXPECT_EQ(View.getIntrinsicName(Ctx, 80), "");
}

TEST_F(BuiltinPresenceFixture, GlobalInfoUpdateMarksWhatTheWrittenModuleCalls) {
  TranslatedSymbol *FragCoord = add("gl_FragCoord", ty::Vec4, 4);
  TranslatedSymbol *FrontFacing = add("gl_FrontFacing", ty::Bool, 5);
  TranslatedSymbol *Internal = add("gl_PointCoord", ty::Vec2, 67, TSF_Internal);
  TranslatedSymbol *Depth = add("gl_FragDepth", ty::Float, 8);
  TranslatedSymbol *Plain = add("colour", ty::Vec4, 0);
  LLVMContext Ctx;
  SMDiagnostic Error;
  // The module holds declarations without a single call, and those are enough for the pass to mark
  // a variable as used.
  std::unique_ptr<Module> M = parseAssemblyString(R"(
declare <4 x float> @"VEM::GetFragCoord.v4f32"()
declare <2 x float> @"VEM::GetPointSpriteCoord"()
declare void @"VEM::SaveFragDepth"(float)
)",
                                                  Error, Ctx);
  ASSERT_TRUE(M);
  TranslatedBuiltinPresence View(*info);
  ModuleAnalysisManager Analyses;
  GlobalInfoUpdatePass(&View).run(*M, Analyses);
  EXPECT_EQ(FragCoord->flags, TSF_Used);
  EXPECT_EQ(FrontFacing->flags, 0u);
  EXPECT_EQ(Internal->flags, TSF_Internal); // excluded
  EXPECT_EQ(Depth->flags, TSF_Used);        // through "VEM::SaveFragDepth"
  EXPECT_EQ(Plain->flags, 0u);
}

} // namespace
