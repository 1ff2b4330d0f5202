/*
 * Builds small LLVM modules by hand and checks two code generation steps on them: emitting,
 * finding and removing anchor calls, and filling in the body of VEM::GetSamplerIDFromIndex. The
 * base fixture owns the context, the module, the builder and an empty function; a test adds
 * globals and calls to its entry block and closes it with a return. The sampler fixture adds
 * symbol records whose keys reappear in the global names behind the prefix _I9. Creation order
 * matters, because use lists and the query's select chain both depend on it.
 */
#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/SamplerQueries.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <map>

using namespace pxc;
using namespace llvm;

namespace {

// A module with a function "user" whose entry block the builder fills.
struct AnchorModule : ::testing::Test {
  // The entry block gets no terminator here, so a test must emit the return itself before it runs
  // the verifier, which rejects an unterminated block.
  void SetUp() override {
    auto *Type = FunctionType::get(Builder.getVoidTy(), false);
    UserFn = Function::Create(Type, GlobalValue::ExternalLinkage, "user", M);
    Builder.SetInsertPoint(BasicBlock::Create(Ctx, "", UserFn));
  }
  // The null initializer makes this an external declaration, and passing M to the constructor
  // hands ownership to the module, so the raw pointer needs no delete.
  GlobalVariable *global(const char *Name, uint32_t Space = 10) {
    return new GlobalVariable(M, Builder.getInt32Ty(), true, GlobalValue::ExternalLinkage, nullptr,
                              Name, nullptr, GlobalValue::NotThreadLocal, Space);
  }
  // The module and the builder refer to the context, and members are destroyed in reverse order,
  // so the context has to be declared first.
  LLVMContext Ctx;
  Module M{"glsl", Ctx};
  GLSLIRBuilder Builder{Ctx};
  Function *UserFn = nullptr;
};

TEST_F(AnchorModule, EveryAnchorCallHasItsOwnDeclaration) {
  GlobalVariable *G = global("_I9v00000001");
  CallInst *First = emitAnchorCall(M, Builder, {G->getType()}, {G}, false);
  CallInst *Second = emitAnchorCall(M, Builder, {G->getType()}, {G}, false);
  CallInst *Value = emitAnchorCall(M, Builder, {Builder.getInt32Ty()}, {Builder.getInt32(7)}, true);
  ASSERT_TRUE(First && Second && Value);
  EXPECT_NE(First->getCalledFunction(), Second->getCalledFunction());
  EXPECT_EQ(First->getCalledFunction()->getName(), "VEM::AnchorPtr");
  // A module cannot hold two functions of one name, so LLVM adds a suffix to the second
  // declaration and just the start of its name can be checked.
  EXPECT_TRUE(Second->getCalledFunction()->getName().startswith("VEM::AnchorPtr"));
  EXPECT_EQ(Value->getCalledFunction()->getName(), "VEM::AnchorVal");
  EXPECT_TRUE(First->getType()->isVoidTy());
  Builder.CreateRetVoid();
  EXPECT_FALSE(verifyModule(M, &errs()));
}

// The first anchor in use-list order (LLVM puts the newest use first) is
// found and removed; other users and other anchors stay.
TEST_F(AnchorModule, FindAndRemoveTheFirstAnchorInUseListOrder) {
  GlobalVariable *G = global("_I9v00000001");
  EXPECT_EQ(findAnchorCall(G), nullptr);
  EXPECT_FALSE(removeAnchorCall(G));
  CallInst *Older = emitAnchorCall(M, Builder, {G->getType()}, {G}, false);
  Builder.CreateLoad(Builder.getInt32Ty(), G);
  CallInst *Newer = emitAnchorCall(M, Builder, {G->getType()}, {G}, false);
  // A call of another function is no anchor.
  auto *Other = Function::Create(FunctionType::get(Builder.getVoidTy(), {G->getType()}, false),
                                 GlobalValue::ExternalLinkage, "VEM::GetFragCoord", M);
  Builder.CreateCall(Other, {G});
  Builder.CreateRetVoid();
  // The use list now reads other call, Newer, load, Older. The search skips the other call
  // although its name also begins with VEM::, and once Newer is gone it must pass the load as well
  // to reach Older.
  EXPECT_EQ(findAnchorCall(G), Newer);
  EXPECT_TRUE(removeAnchorCall(G));
  EXPECT_EQ(findAnchorCall(G), Older);
  EXPECT_TRUE(removeAnchorCall(G));
  EXPECT_EQ(findAnchorCall(G), nullptr);
  EXPECT_EQ(G->getNumUses(), 2u); // the load and the other call
  EXPECT_FALSE(verifyModule(M, &errs()));
}

TEST_F(AnchorModule, RemoveTheAnchorOfABuiltIn) {
  TranslatedSymbolInfo Info(nullptr, nullptr, nullptr, 1, nullptr);
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.builtinId = 5;
  TranslatedSymbol *Symbol = Info.addVariableRecord("v00000007");
  // Nothing set here ties the record to the global but the name, v00000007 behind _I9. The
  // built-in number 5 differs from the symbol id 7, so a lookup by the wrong one would fail.
  Symbol->symbol = &Record;
  Symbol->symbolId = 7;
  GlobalVariable *G = global("_I9v00000007");
  emitAnchorCall(M, Builder, {G->getType()}, {G}, false);
  Builder.CreateRetVoid();
  EXPECT_FALSE(removeBuiltinAnchor(M, Info, 6)); // no such built-in
  EXPECT_TRUE(removeBuiltinAnchor(M, Info, 5));
  EXPECT_FALSE(removeBuiltinAnchor(M, Info, 5)); // nothing left to remove
  EXPECT_TRUE(G->use_empty());
}

// The default sampler query: for an index, the symbol id of the last used
// sampler or image whose sampler index equals it.
struct SamplerQueryModule : AnchorModule {
  // A sampler or image uniform of symbol id Id, used by "user" when Used.
  GlobalVariable *uniform(const char *Key, uint32_t Id, uint32_t Type, bool Used) {
    // Elements of a std::map stay in place when others are added, so the address stored in the
    // symbol record below remains valid through later calls.
    FullySpecifiedType &R = Records[Id];
    ASTInitFullySpecifiedType(&R);
    R.type.typeSpecifier = Type;
    TranslatedSymbol *Record = Info.addVariableRecord(Key);
    Record->symbol = &R;
    Record->symbolId = Id;
    GlobalVariable *G = global(("_I9" + std::string(Key)).c_str());
    // The load lands in the entry block of "user", so uniforms must be made before the test emits
    // the return.
    if (Used)
      Builder.CreateLoad(Builder.getInt32Ty(), G);
    return G;
  }
  // The query's value for Index when each global's sampler index is as
  // given: walks the select chain the body returns.
  Value *queryResult(Function &Query, const std::map<Value *, int> &Indices, int Index) {
    auto *Ret = dyn_cast<ReturnInst>(Query.back().getTerminator());
    Value *V = Ret ? Ret->getReturnValue() : nullptr;
    // Each select compares the query's argument with VEM::GetSamplerIndex(global, 0). The walk
    // puts the test's index in place of that call, follows the chosen arm and ends at the first
    // value that is no select: a symbol id or undef.
    while (auto *Select = dyn_cast_or_null<SelectInst>(V)) {
      auto *Equal = cast<ICmpInst>(Select->getCondition());
      EXPECT_EQ(Equal->getOperand(0), Query.getArg(0));
      auto *Call = cast<CallInst>(Equal->getOperand(1));
      EXPECT_TRUE(Call->getCalledFunction()->getName().startswith("VEM::GetSamplerIndex"));
      EXPECT_EQ(Call->getArgOperand(1), Builder.getInt32(0));
      // at() throws for a global the test did not list, so a select made for an excluded uniform
      // cannot pass unnoticed.
      V = Indices.at(Call->getArgOperand(0)) == Index ? Select->getTrueValue()
                                                      : Select->getFalseValue();
    }
    return V;
  }
  Function *declareQuery() {
    return Function::Create(FunctionType::get(Builder.getInt32Ty(), {Builder.getInt32Ty()}, false),
                            GlobalValue::ExternalLinkage, "VEM::GetSamplerIDFromIndex", M);
  }
  TranslatedSymbolInfo Info{nullptr, nullptr, nullptr, 1, nullptr};
  std::map<uint32_t, FullySpecifiedType> Records;
};

TEST_F(SamplerQueryModule, LastUsedSamplerOrImageWithTheIndex) {
  GlobalVariable *A = uniform("v00000005", 5, ty::Sampler2D, true);
  GlobalVariable *B = uniform("v00000009", 9, ty::Image2D, true);
  GlobalVariable *Unused = uniform("v0000000b", 11, ty::Sampler2D, false);
  GlobalVariable *NotOpaque = uniform("v0000000c", 12, ty::Float, true);
  GlobalVariable *Yuv = uniform("v0000000d", 13, ty::YuvCscStandardEXT, true);
  Builder.CreateRetVoid();
  Function *Query = declareQuery();
  uint32_t Requests = 0x100;
  ASSERT_TRUE(defineSamplerQueries(M, Info, Builder, Requests));
  // The bit 0x100 set beforehand must survive, which shows that 0x29 is added to the requests and
  // does not replace them.
  EXPECT_EQ(Requests, 0x100u | 0x29u);
  EXPECT_EQ(Query->front().getName(), "body");
  EXPECT_FALSE(verifyModule(M, &errs()));
  std::map<Value *, int> Indices{{A, 0}, {B, 1}};
  EXPECT_EQ(queryResult(*Query, Indices, 1), Builder.getInt32(9));
  EXPECT_EQ(queryResult(*Query, Indices, 0), Builder.getInt32(5));
  // Neither comparison matches index 2, so the walk takes both false arms and reaches the undef at
  // the end of the chain.
  EXPECT_TRUE(isa<UndefValue>(queryResult(*Query, Indices, 2)));
  // Two with one index: the later global wins.
  Indices[B] = 0;
  // Both globals now match index 0 and the walk stops at the first match, so 9 rather than 5 shows
  // that B's select is the outer one.
  EXPECT_EQ(queryResult(*Query, Indices, 0), Builder.getInt32(9));
  for (GlobalVariable *G : {Unused, NotOpaque, Yuv})
    for (llvm::User *U : G->users())
      EXPECT_FALSE(isa<CallInst>(U)) << G->getName().str();
}

TEST_F(SamplerQueryModule, InternalRecordsAndModulesWithoutTheQuery) {
  GlobalVariable *A = uniform("v00000005", 5, ty::Sampler2D, true);
  Builder.CreateRetVoid();
  uint32_t Requests = 0;
  // No query declared: nothing happens.
  ASSERT_TRUE(defineSamplerQueries(M, Info, Builder, Requests));
  EXPECT_EQ(Requests, 0u);
  EXPECT_TRUE(A->hasOneUse());
  // An internal record's global is skipped.
  Info.find("v00000005")->flags |= TSF_Internal;
  Function *Query = declareQuery();
  ASSERT_TRUE(defineSamplerQueries(M, Info, Builder, Requests));
  // With an empty map a single select would make the lookup throw, so the body must return undef
  // directly.
  EXPECT_TRUE(isa<UndefValue>(queryResult(*Query, {}, 0)));
  EXPECT_EQ(Requests, 0x29u);
}

} // namespace
