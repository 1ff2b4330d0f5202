// Calls of user functions and subroutines: what the translator records
// beside the call itself. Shaders go through the whole road where GLSL
// reaches the behaviour; the barrier mark, which only a built-in call sets,
// is given to a callee by hand.
#include "GLSLRoadFixture.h"
#include "TranslatorFixture.h"

#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace pxc {
namespace {

class UserCallShaders : public GLSLRoadFixture {
protected:
  // The symbol id of the global Name in the compiled program's table.
  SymbolId globalId(const char *Name) {
    SymbolId Id = 0;
    if (!Result || !SymTabLookupName(Result->symbolTable, Name, &Id, false, true))
      return 0;
    return Id;
  }
  const TranslatedSymbol *record(SymbolId Id) {
    if (!Result || !Result->translation || !Result->translation->symbolInfo)
      return nullptr;
    return Result->translation->symbolInfo->find(makeSymbolKey(Id, false, false));
  }
};

// A subroutine uniform that is called is marked used and selected at run
// time; one that is never called keeps neither flag.
TEST_F(UserCallShaders, CalledSubroutineUniformIsFlagged) {
  RoadOutcome Out = compile(R"(#version 430
subroutine float Shade(float x);
subroutine(Shade) float twice(float x) { return 2.0 * x; }
subroutine(Shade) float halve(float x) { return 0.5 * x; }
subroutine uniform Shade called;
subroutine uniform Shade idle;
uniform float u;
layout(location = 0) out vec4 color;
void main() { color = vec4(called(u)); }
)",
                            1);
  ASSERT_EQ(Out.InternalErrors, 0u) << Out.Log;
  ASSERT_TRUE(Out.Ok) << Out.Log;
  const TranslatedSymbol *Called = record(globalId("called"));
  ASSERT_NE(Called, nullptr);
  EXPECT_EQ(Called->flags & 0x401u, 0x401u);
  if (const TranslatedSymbol *Idle = record(globalId("idle"))) {
    EXPECT_EQ(Idle->flags & 0x400u, 0u);
  }
}

class UserCallMarks : public TranslatorFixture {};

// A function that calls one whose body waits at a barrier waits there too
// and gets the mark; main never does.
TEST_F(UserCallMarks, BarrierMarkReachesCallersButMain) {
  AST_Translator &T = translatorFor(2);
  auto *VoidFn = FunctionType::get(Type::getVoidTy(Ctx), false);
  auto Define = [&](const char *Name) {
    Function *F = Function::Create(VoidFn, GlobalValue::PrivateLinkage, Name, *M);
    ReturnInst::Create(Ctx, BasicBlock::Create(Ctx, "", F));
    return F;
  };
  Function *Sync = Define("sync");
  Sync->setMetadata(LLVMContext::MD_unpredictable,
                    MDNode::get(Ctx, {MDString::get(Ctx, "enabled")}));
  Function *Plain = Define("plain");
  Function *Work = Define("work");
  Function *Other = Define("other");
  SymbolId SyncId = function("sync"), PlainId = function("plain");
  T.symbolValues[SyncId] = Sync;
  T.symbolValues[PlainId] = Plain;

  FunctionRecord Callee = {};
  Callee.kind = SK_Function;
  Callee.functionKind = 1;
  auto CallFrom = [&](Function *Caller, bool InMain, SymbolId Target) {
    TypedRecord Call = {};
    Call.kind = SK_CallResult;
    Call.type.typeSpecifier = GTS_Void;
    Call.calledFunctionId = Target;
    T.currentFunction = Caller;
    T.inMainFunction = InMain;
    BasicBlock &Entry = Caller->getEntryBlock();
    if (Instruction *End = Entry.getTerminator())
      T.builder.SetInsertPoint(End);
    else
      T.builder.SetInsertPoint(&Entry);
    EXPECT_NE(T.translateUserCall(Call, Callee, node(PNK_Call)), nullptr);
  };
  CallFrom(Work, false, SyncId);
  CallFrom(Other, false, PlainId);
  CallFrom(Flags.mainFunction, true, SyncId);
  EXPECT_FALSE(T.hasError);
  const MDNode *Mark = Work->getMetadata(LLVMContext::MD_unpredictable);
  ASSERT_NE(Mark, nullptr);
  EXPECT_EQ(cast<MDString>(Mark->getOperand(0))->getString(), "enabled");
  EXPECT_EQ(Other->getMetadata(LLVMContext::MD_unpredictable), nullptr);
  EXPECT_EQ(Flags.mainFunction->getMetadata(LLVMContext::MD_unpredictable), nullptr);
}

class UserCallTrees : public TranslatorFixture {
protected:
  SymbolId variable(const char *Name, uint32_t Type) {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.typeSpecifier = Type;
    Record.type.storageQualifier = GSQ_None;
    Record.type.precision = GP_High;
    Record.usageFlags = UF_Read;
    SymbolId Id = 0;
    EXPECT_TRUE(CreateVariableSymbol(Data.state, Program, Name, &Record, false, &Id));
    return Id;
  }
  template <typename R> SymbolId add(const char *Name, const R &Record, uint32_t Kind) {
    SymbolId Id = 0;
    EXPECT_TRUE(SymTabEnsureCapacity(Program));
    EXPECT_TRUE(AddSymbolRecordCopy(&Log, Program, Name, &Record, sizeof(Record), Kind, &Id));
    return Id;
  }
};

// f(float(x)) for an inout parameter: the constructor's value is copied
// into an entry alloca, and after the call the alloca's value goes back to
// x, the constructor's operand. The front end refuses the call (a
// constructor is no l-value), so the tree is made by hand.
TEST_F(UserCallTrees, InoutCopyBackSeesThroughASameTypeConstructor) {
  AST_Translator &T = translatorFor(1);
  T.currentFunction = Flags.mainFunction;
  T.inMainFunction = 1;
  T.builder.SetInsertPoint(&Flags.mainFunction->getEntryBlock());
  SymbolId X = variable("x", ty::Float);
  SymbolId P = variable("p", ty::Float);
  static_cast<FullySpecifiedType *>(SymTabGetData(Program, P))->type.parameterQualifier = GPQ_InOut;

  FunctionRecord Constructor = {};
  Constructor.functionKind = 2;
  Constructor.returnType.typeSpecifier = ty::Float;
  Constructor.returnType.precision = GP_High;
  SymbolId ConstructorId = add("@constructor@float", Constructor, SK_Function);
  TypedRecord Converted = {};
  Converted.type.typeSpecifier = ty::Float;
  Converted.type.precision = GP_High;
  Converted.calledFunctionId = ConstructorId;
  SymbolId ConvertedId = add("@converted", Converted, SK_CallResult);

  auto *Float = Type::getFloatTy(Ctx);
  Function *F =
      Function::Create(FunctionType::get(Type::getVoidTy(Ctx), {Float->getPointerTo()}, false),
                       GlobalValue::PrivateLinkage, "f", *M);
  ReturnInst::Create(Ctx, BasicBlock::Create(Ctx, "", F));
  SymbolId FId = function("f");
  T.symbolValues[FId] = F;
  SymbolId Parameters[] = {P};
  FunctionRecord Callee = {};
  Callee.kind = SK_Function;
  Callee.functionKind = 1;
  Callee.parameterCount = 1;
  Callee.parameterIds = Parameters;
  TypedRecord Call = {};
  Call.kind = SK_CallResult;
  Call.type.typeSpecifier = GTS_Void;
  Call.calledFunctionId = FId;

  ParseTreeNode *Argument = node(PNK_Call, {node(PNK_Leaf, {}, X)}, ConvertedId);
  auto *Made =
      dyn_cast_or_null<CallInst>(T.translateUserCall(Call, Callee, node(PNK_Call, {Argument})));
  ASSERT_NE(Made, nullptr);
  ASSERT_FALSE(T.hasError);
  auto *Copy = dyn_cast<AllocaInst>(Made->getArgOperand(0));
  ASSERT_NE(Copy, nullptr);
  Value *XStorage = T.translateLValue(node(PNK_Leaf, {}, X));
  ASSERT_NE(XStorage, nullptr);
  EXPECT_NE(XStorage, Copy);
  // After the call the copy is loaded and stored into x itself: the
  // constructor is not evaluated again as the target (no read of x).
  StoreInst *Back = nullptr;
  for (Instruction *I = Made->getNextNode(); I && !Back; I = I->getNextNode()) {
    Back = dyn_cast<StoreInst>(I);
    if (auto *Read = dyn_cast<LoadInst>(I)) {
      EXPECT_NE(Read->getPointerOperand(), XStorage);
    }
  }
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->getPointerOperand(), XStorage);
  auto *Loaded = dyn_cast<LoadInst>(Back->getValueOperand());
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Loaded->getPointerOperand(), Copy);
  T.builder.CreateRetVoid();
  printedModule();
}

} // namespace
} // namespace pxc
