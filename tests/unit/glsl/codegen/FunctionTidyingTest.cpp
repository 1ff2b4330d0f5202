// The last steps of every translated function: the order of the entry
// block and the per-element accesses of address space 11, on functions
// built here.
#include "glsl/codegen/FunctionTidying.h"
#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// The IR state of the code generator alone, without a tree to walk.
class IRStateOnly final : public IRTranslatorBase {
public:
  // The tests never create a function or an insertion point of their own. They rely on this
  // construction to leave the entry function in Flags.mainFunction and the builder ready to append
  // to its first block.
  IRStateOnly(Module &M, ShaderModuleFlags &Flags)
      : IRTranslatorBase(nullptr, nullptr, M, &Flags, 0, nullptr, nullptr) {}
  // These overrides return zero or null because the tests emit IR straight through the builder and
  // give the translator no tree, symbols or compiler state.
  uint64_t recordListEntry(uint32_t, uint32_t, Value *, uint8_t) override { return 0; }
  Value *translateNode(ParseTreeNode *, uint32_t) override { return nullptr; }
  void noteGlobalVariable(uint32_t, uint32_t, Value *) override {}
  Value *translateArrayedVariable(uint32_t, FullySpecifiedType *, bool) override { return nullptr; }
  Value *translatePixelLocalVariable(uint32_t, FullySpecifiedType *, bool) override {
    return nullptr;
  }
};

// The instructions of a block, in order: by name, else a store or call by
// the name of its first value operand, else by opcode.
std::vector<std::string> namesOf(const BasicBlock &B) {
  // An instruction with a void result cannot carry a name, so stores and void calls are told apart
  // by their first operand. A constant operand has no name either, so storing 7 is listed as
  // "store " with the trailing space. The call branch reads argument 0 and therefore needs calls
  // with at least one argument.
  std::vector<std::string> Names;
  for (const Instruction &I : B) {
    if (I.hasName())
      Names.push_back(I.getName().str());
    else if (const auto *S = dyn_cast<StoreInst>(&I))
      Names.push_back("store " + S->getValueOperand()->getName().str());
    else if (const auto *C = dyn_cast<CallInst>(&I))
      Names.push_back("call " + C->getArgOperand(0)->getName().str());
    else
      Names.push_back(I.getOpcodeName());
  }
  return Names;
}

// verifyModule returns true for a broken module, hence the negation. Its diagnostics go into the
// failure message.
bool verified(const Module &M) {
  std::string Text;
  raw_string_ostream OS(Text);
  bool Broken = verifyModule(M, &OS);
  EXPECT_FALSE(Broken) << OS.str();
  return !Broken;
}

// Member order matters: the module is built in Ctx and the translator takes both M and Flags, so
// they come first. Destruction runs in reverse, which ends the translator and the module before
// their context.
class FunctionTidying : public ::testing::Test {
protected:
  FunctionTidying() : M("glsl", Ctx), T(M, Flags) {}

  // The node is empty; the presence of the "prologue" kind is the whole mark.
  void markPrologue(Instruction *I) { I->setMetadata("prologue", MDNode::get(Ctx, {})); }

  LLVMContext Ctx;
  Module M;
  ShaderModuleFlags Flags;
  IRStateOnly T;
};

// The block is built deliberately out of order: the second alloca and its anchor come after body
// code. The store and both anchor calls carry the same mark, so the result also shows that anchors
// are kept apart from other prologue instructions.
TEST_F(FunctionTidying, EntryBlockPutsAllocasThenPrologueThenAnchorsReversed) {
  Function *Main = Flags.mainFunction;
  GLSLIRBuilder &B = T.builder;
  Type *I32 = B.getInt32Ty();
  Type *Ptr = I32->getPointerTo();
  FunctionCallee Anchor =
      M.getOrInsertFunction("VEM::AnchorPtr", FunctionType::get(B.getVoidTy(), {Ptr}, false));
  AllocaInst *First = B.CreateAlloca(I32, nullptr, "first");
  CallInst *AnchorFirst = B.CreateCall(Anchor, {First});
  markPrologue(AnchorFirst);
  StoreInst *Init = B.CreateStore(B.getInt32(7), First);
  markPrologue(Init);
  // The load, the add and the later store of the sum are unmarked, so they must keep their
  // relative order behind the prologue.
  Value *Body = B.CreateAdd(B.CreateLoad(I32, First, "loaded"), B.getInt32(1), "body");
  AllocaInst *Late = B.CreateAlloca(I32, nullptr, "late");
  CallInst *AnchorLate = B.CreateCall(Anchor, {Late});
  markPrologue(AnchorLate);
  B.CreateStore(Body, Late);
  B.CreateRetVoid();

  orderEntryBlock(Main->front());

  // "late" moves up to join "first", the marked store of 7 follows, and the anchors come out as
  // late, then first, the opposite of their creation order.
  std::vector<std::string> Expected = {"first",  "late", "store ",     "call late", "call first",
                                       "loaded", "body", "store body", "ret"};
  EXPECT_EQ(namesOf(Main->front()), Expected);
  EXPECT_TRUE(verified(M));
}

TEST_F(FunctionTidying, EntryBlockWithoutBodyKeepsItsTerminatorLast) {
  Function *Main = Flags.mainFunction;
  GLSLIRBuilder &B = T.builder;
  B.CreateRetVoid();
  // The return already exists, so new instructions have to go in front of it; appending would put
  // them behind the terminator.
  B.SetInsertPoint(&Main->front().back());
  AllocaInst *Slot = B.CreateAlloca(B.getInt32Ty(), nullptr, "slot");
  StoreInst *Init = B.CreateStore(B.getInt32(0), Slot);
  markPrologue(Init);
  orderEntryBlock(Main->front());
  std::vector<std::string> Expected = {"slot", "store ", "ret"};
  EXPECT_EQ(namesOf(Main->front()), Expected);
}

// The accesses left in the function, as "load T" / "store T" lines.
std::vector<std::string> accessesOf(const Function &F) {
  // Only loads and stores are listed, so instructions that take aggregates apart or rebuild them
  // do not affect the comparison.
  std::vector<std::string> Lines;
  for (const BasicBlock &B : F)
    for (const Instruction &I : B) {
      std::string Line;
      raw_string_ostream OS(Line);
      if (const auto *L = dyn_cast<LoadInst>(&I))
        OS << "load " << *L->getType() << (L->isVolatile() ? " volatile" : "") << " align "
           << L->getAlign().value();
      else if (const auto *S = dyn_cast<StoreInst>(&I))
        OS << "store " << *S->getValueOperand()->getType() << (S->isVolatile() ? " volatile" : "")
           << " align " << S->getAlign().value();
      else
        continue;
      Lines.push_back(OS.str());
    }
  return Lines;
}

// Vector, struct and array accesses in address space 11 are mixed with a scalar there and a vector
// in an alloca. The last two are controls that must come through unchanged.
TEST_F(FunctionTidying, AggregateAccessesOfAddressSpace11BecomeElementAccesses) {
  Function *Main = Flags.mainFunction;
  GLSLIRBuilder &B = T.builder;
  Type *I32 = B.getInt32Ty();
  Type *F32 = B.getFloatTy();
  auto *Vec4 = FixedVectorType::get(I32, 4);
  auto *Pair = StructType::get(Ctx, {I32, F32});
  auto *Array = ArrayType::get(F32, 3);
  // The IR is only inspected and not run, so the integer addresses need not point at real memory.
  Value *VecPtr = B.CreateIntToPtr(B.getInt64(64), Vec4->getPointerTo(11), "vecptr");
  Value *PairPtr = B.CreateIntToPtr(B.getInt64(128), Pair->getPointerTo(11), "pairptr");
  Value *ArrayPtr = B.CreateIntToPtr(B.getInt64(256), Array->getPointerTo(11), "arrayptr");
  Value *ScalarPtr = B.CreateIntToPtr(B.getInt64(512), I32->getPointerTo(11), "scalarptr");
  Value *PrivatePtr = B.CreateAlloca(Vec4, nullptr, "private");
  // The range is half-open: 0 to 9 are allowed. It is recorded for the vector pointer alone, so
  // loads through other pointers must stay without it.
  MDNode *Range = MDBuilder(Ctx).createRange(APInt(32, 0), APInt(32, 10));
  T.pointerPrecision[VecPtr] = PrecisionState{~0u, 0, Range};

  Value *Vec = B.CreateLoad(Vec4, VecPtr, "vec");
  // The true argument makes this load volatile, and both element loads that replace it must be
  // volatile too.
  LoadInst *PairLoad = B.CreateLoad(Pair, PairPtr, true, "pair");
  Value *Scalar = B.CreateLoad(I32, ScalarPtr, "scalar");
  B.CreateStore(B.CreateLoad(Vec4, PrivatePtr, "kept"), PrivatePtr);
  B.CreateStore(Vec, VecPtr);
  B.CreateStore(ConstantAggregateZero::get(Array), ArrayPtr, true);
  // The loaded vector is used again here, after its store, so the split has to supply a whole
  // value for later users as well as the separate elements.
  B.CreateStore(B.CreateInsertElement(Vec, Scalar, B.getInt32(0)), PrivatePtr);
  B.CreateStore(B.CreateExtractValue(PairLoad, 0), ScalarPtr);
  B.CreateRetVoid();

  T.splitAggregateAccesses(*Main);

  // In program order, the vector load gives four lines, the pair two and the array store three.
  // Elements have align 4, while the untouched private vector accesses keep align 16.
  std::vector<std::string> Expected = {
      "load i32 align 4",
      "load i32 align 4",
      "load i32 align 4",
      "load i32 align 4",
      "load i32 volatile align 4",
      "load float volatile align 4",
      "load i32 align 4",
      "load <4 x i32> align 16",
      "store <4 x i32> align 16",
      "store i32 align 4",
      "store i32 align 4",
      "store i32 align 4",
      "store i32 align 4",
      "store float volatile align 4",
      "store float volatile align 4",
      "store float volatile align 4",
      "store <4 x i32> align 16",
      "store i32 align 4",
  };
  EXPECT_EQ(accessesOf(*Main), Expected);
  // Each element load of the vector keeps the pointer's range.
  unsigned Ranged = 0;
  // The test builds a single block, so scanning the entry block covers the function. Of the eight
  // loads left, only the four from the vector may be counted.
  for (const Instruction &I : Main->front())
    if (isa<LoadInst>(I) && I.getMetadata(LLVMContext::MD_range))
      ++Ranged;
  EXPECT_EQ(Ranged, 4u);
  EXPECT_TRUE(verified(M));
}

} // namespace
