//===- FilterEmulationForVulkanPass.cpp - Texture filters the core lacks --===//
#include "passes/feature/FilterEmulationForVulkanPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/TypedPointers.h"
#include "passes/feature/SampleCalls.h"
#include "target/Utils/PassReporting.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <iterator>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

// The callee suffixes of the two emulations, which the writer translates.
constexpr StringLiteral MinMaxSuffix(".MinMaxFilter.");
constexpr StringLiteral LinearSuffix(".FilterEmu.");

// The formats whose samples are emulated, tested in this order.
constexpr unsigned EmulatedFormats[] = {18, 34, 50, 47};

// The image and sampler of a sample call and the way to take them out of
// its first argument.
struct CombinedSampler {
  Value *Combined = nullptr;
  StructType *Pair = nullptr;
  // Whether Combined points to the pair rather than holding it.
  bool ThroughPointer = false;
  std::string ImageName, SamplerName;
};

// The pair held by, or pointed to by, the sample's first argument, when its
// first two members are an image and a sampler the queries can take.
bool findCombinedSampler(CallInst &Call, CombinedSampler &Out) {
  if (Call.arg_empty())
    return false;
  // The combined image and sampler must be computed, not constant.
  auto *Combined = dyn_cast<Instruction>(Call.getArgOperand(0));
  if (!Combined || Combined->getNumOperands() == 0 || !isa<Instruction>(Combined->getOperand(0)))
    return false;
  Type *T = Combined->getType();
  Type *Pointee = getPointerElementType(T);
  auto *Pair = dyn_cast<StructType>(Pointee ? Pointee : T);
  if (!Pair || Pair->isOpaque() || Pair->getNumElements() < 2)
    return false;
  // Members loaded through the pointer must have a size.
  if (Pointee && (!Pair->getElementType(0)->isSized() || !Pair->getElementType(1)->isSized()))
    return false;
  Out.Combined = Combined;
  Out.Pair = Pair;
  Out.ThroughPointer = Pointee != nullptr;
  Out.ImageName = mangledTypeName(Pair->getElementType(0));
  Out.SamplerName = mangledTypeName(Pair->getElementType(1));
  // Without a mangling, queries of different types would share one name.
  return !Out.ImageName.empty() && !Out.SamplerName.empty();
}

// Member Index of the pair, extracted from its value or loaded through its
// pointer.
Value *takeMember(IRBuilder<> &B, const CombinedSampler &C, unsigned Index, const Twine &Name) {
  if (!C.ThroughPointer)
    return B.CreateExtractValue(C.Combined, Index, Name);
  const DataLayout &DL = B.GetInsertBlock()->getModule()->getDataLayout();
  const Align Member = commonAlignment(DL.getABITypeAlign(C.Pair),
                                       DL.getStructLayout(C.Pair)->getElementOffset(Index));
  Value *Address = B.CreateStructGEP(C.Pair, C.Combined, Index, Name + ".addr");
  return B.CreateAlignedLoad(C.Pair->getElementType(Index), Address, Member, Name);
}

// A call of the run-time query Name + the mangling of Arg's type, declared
// on first need as a function of Arg's type returning i32.
Value *callRuntimeQuery(IRBuilder<> &B, Module &M, StringRef Name, const std::string &TypeName,
                        Value *Arg, const Twine &ResultName) {
  LLVMContext &Ctx = M.getContext();
  AttrBuilder Attrs(Ctx);
  Attrs.addAttribute(Attribute::NoUnwind);
  Attrs.addAttribute(Attribute::ReadOnly);
  FunctionCallee Query = M.getOrInsertFunction(
      (Name + TypeName).str(), AttributeList::get(Ctx, AttributeList::FunctionIndex, Attrs),
      Type::getInt32Ty(Ctx), Arg->getType());
  return B.CreateCall(Query, {Arg}, ResultName);
}

bool isEmulationCallee(const Function &F) {
  return F.getName().endswith(MinMaxSuffix) || F.getName().endswith(LinearSuffix);
}

} // namespace

std::string mangledTypeName(Type *T) {
  std::string Name;
  raw_string_ostream OS(Name);
  if (!mangleBuiltinParam(OS, BuiltinParam{T, false}))
    return {};
  return OS.str();
}

CallInst *cloneCallWithSuffix(Module &M, CallInst &Call, StringRef Suffix) {
  Function *Callee = Call.getCalledFunction();
  if (!Callee)
    return nullptr;
  const std::string Name = (Callee->getName() + Suffix).str();
  FunctionType *FTy = Callee->getFunctionType();
  Function *Declared = M.getFunction(Name);
  if (!Declared) {
    // A declaration may only be external: a local callee's linkage would
    // make the module invalid.
    const GlobalValue::LinkageTypes Linkage = Callee->hasExternalWeakLinkage()
                                                  ? GlobalValue::ExternalWeakLinkage
                                                  : GlobalValue::ExternalLinkage;
    Declared = Function::Create(FTy, Linkage, Callee->getAddressSpace(), Name, &M);
    Declared->setAttributes(Callee->getAttributes());
  }
  Constant *Target = Declared;
  if (Declared->getFunctionType() != FTy)
    Target = ConstantExpr::getBitCast(Declared, FTy->getPointerTo(Declared->getAddressSpace()));
  auto *Copy = cast<CallInst>(Call.clone());
  Copy->setCalledOperand(Target);
  return Copy;
}

bool emulateTextureFilter(CallInst &Sample) {
  const Function *Callee = Sample.getCalledFunction();
  // An emulation is no sample to emulate again.
  if (!Callee || isEmulationCallee(*Callee) || Sample.getType()->isVoidTy())
    return false;
  CombinedSampler Combined;
  if (!findCombinedSampler(Sample, Combined))
    return false;

  BasicBlock *Head = Sample.getParent();
  Function &F = *Head->getParent();
  Module &M = *F.getParent();
  LLVMContext &Ctx = M.getContext();
  BasicBlock *Tail = Head->splitBasicBlock(&Sample, "splitBB");
  Head->getTerminator()->eraseFromParent();

  auto NewBlock = [&](StringRef Name) { return BasicBlock::Create(Ctx, Name, &F, Tail); };
  BasicBlock *FormatTests[std::size(EmulatedFormats)];
  for (size_t I = 0; I < std::size(EmulatedFormats); ++I)
    FormatTests[I] = NewBlock("ifF32Fmt" + std::to_string(EmulatedFormats[I]));
  BasicBlock *MinMaxTest = NewBlock("ifMinMaxEn");
  BasicBlock *MinMaxBlock = NewBlock("ifMinMaxEmulation");
  BasicBlock *LinearBlock = NewBlock("elseIfLinearEmulation");
  BasicBlock *PlainBlock = NewBlock("elseNotEmulation");

  IRBuilder<> B(Head);
  Value *Image = takeMember(B, Combined, 0, "image");
  Value *Sampler = takeMember(B, Combined, 1, "sampler");
  Value *Format = callRuntimeQuery(B, M, "VEM::ImageFmt", Combined.ImageName, Image, "format");
  Value *MinMax =
      callRuntimeQuery(B, M, "VEM::SamplerMinMaxEn", Combined.SamplerName, Sampler, "minMax");
  B.CreateBr(FormatTests[0]);

  for (size_t I = 0; I < std::size(EmulatedFormats); ++I) {
    B.SetInsertPoint(FormatTests[I]);
    BasicBlock *Other = I + 1 < std::size(EmulatedFormats) ? FormatTests[I + 1] : PlainBlock;
    B.CreateCondBr(B.CreateICmpEQ(Format, B.getInt32(EmulatedFormats[I])), MinMaxTest, Other);
  }
  B.SetInsertPoint(MinMaxTest);
  B.CreateCondBr(B.CreateICmpEQ(MinMax, B.getInt32(1)), MinMaxBlock, LinearBlock);

  auto Emulate = [&](BasicBlock *Block, StringRef Suffix) {
    B.SetInsertPoint(Block);
    CallInst *Copy = B.Insert(cloneCallWithSuffix(M, Sample, Suffix));
    B.CreateBr(Tail);
    return Copy;
  };
  CallInst *MinMaxCall = Emulate(MinMaxBlock, MinMaxSuffix);
  CallInst *LinearCall = Emulate(LinearBlock, LinearSuffix);
  B.SetInsertPoint(PlainBlock);
  Sample.moveBefore(B.CreateBr(Tail));

  PHINode *Result = PHINode::Create(Sample.getType(), 3, "", &*Tail->getFirstInsertionPt());
  Sample.replaceAllUsesWith(Result);
  Result->addIncoming(MinMaxCall, MinMaxBlock);
  Result->addIncoming(LinearCall, LinearBlock);
  Result->addIncoming(&Sample, PlainBlock);
  return true;
}

PreservedAnalyses FilterEmulationForVulkanPass::run(Module &M, ModuleAnalysisManager &) {
  SmallVector<User *, 16> Users;
  collectSampleCalls(M, Users);
  bool Changed = false;
  for (User *U : Users) {
    // Only calls of a sampling function; a sampling function taken as a
    // value (stored, passed as an argument) is no sampling call.
    auto *Call = dyn_cast<CallInst>(U);
    const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (Callee && isSampleFunction(*Callee))
      Changed |= emulateTextureFilter(*Call);
  }
  return preservedUnlessChanged(Changed);
}

} // namespace pxc
