//===- DoubleSupportPass.cpp - 64-bit floating-point emulation ------------===//
//
// Sweeps the module until nothing changes: double instructions become calls
// of "expand..." declarations, and every declaration on doubles whose plain
// name begins with a row of the emulation table gets that row's body. A
// defined intrinsic takes its name with '.' replaced by '_' in the same
// step (an intrinsic may not have a body); a later declaration of the same
// intrinsic is pointed at that body instead of getting a second one.
//
// What is still there after the last sweep cannot run on the core and is
// reported through the compile's error channel.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/DoubleSupportPass.h"

#include "builtins/core/BuiltinDeclaration.h"
#include "builtins/core/BuiltinSignature.h"
#include "builtins/math/DoubleEmulation.h"
#include "llvmcompat/CompileErrors.h"
#include "target/Analysis/APIInfo.h"
#include "target/Utils/LimitationText.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <set>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

bool isDouble(const Type *T) { return T->getScalarType()->isDoubleTy(); }

bool involvesDouble(const Function &F) {
  return isDouble(F.getReturnType()) ||
         any_of(F.args(), [](const Argument &A) { return isDouble(A.getType()); });
}

bool isIntrinsicName(StringRef Name) { return Name.startswith("llvm."); }

const DoubleEmulationEntry *findRow(StringRef PlainName) {
  for (const DoubleEmulationEntry &E : doubleEmulationTable())
    if (PlainName.startswith(E.name))
      return &E;
  return nullptr;
}

// The instructions the pass replaces: double results or double first
// operands.
bool isEmulatedInstruction(const Instruction &I) {
  switch (I.getOpcode()) {
  case Instruction::FNeg:
  case Instruction::FAdd:
  case Instruction::FSub:
  case Instruction::FMul:
  case Instruction::FDiv:
  case Instruction::FRem:
  case Instruction::FCmp:
  case Instruction::FPToUI:
  case Instruction::FPToSI:
  case Instruction::UIToFP:
  case Instruction::SIToFP:
  case Instruction::FPTrunc:
  case Instruction::FPExt:
    return isDouble(I.getType()) || (I.getNumOperands() && isDouble(I.getOperand(0)->getType()));
  default:
    return false;
  }
}

// The plain name of the declaration that replaces I. Conversions whose
// result type the parameters do not tell (and mangling leaves out) name it:
// a half result, or an integer result of other than 32 bits.
std::string operationName(const Instruction &I) {
  auto IntWidthSuffix = [&]() -> std::string {
    unsigned W = I.getType()->getScalarSizeInBits();
    return W == 32 ? std::string() : std::to_string(W);
  };
  switch (I.getOpcode()) {
  case Instruction::FNeg:
    return "expandFNeg";
  case Instruction::FAdd:
    return "expandDAdd";
  case Instruction::FSub:
    return "expandDSub";
  case Instruction::FMul:
    return "expandDMul";
  case Instruction::FDiv:
    return "expandDDiv";
  case Instruction::FRem:
    return "expandDRem";
  case Instruction::FPToUI:
    return "expandFPToUI" + IntWidthSuffix();
  case Instruction::FPToSI:
    return "expandFPToSI" + IntWidthSuffix();
  case Instruction::UIToFP:
    return "expandUIToFP";
  case Instruction::SIToFP:
    return "expandSIToFP";
  case Instruction::FPTrunc:
    return I.getType()->getScalarType()->isHalfTy() ? "expandFPTruncHalf" : "expandFPTrunc";
  case Instruction::FPExt:
    return "expandFPExt";
  case Instruction::FCmp:
    return "expandDCmp_" + std::to_string(cast<FCmpInst>(I).getPredicate());
  default:
    return std::string();
  }
}

class DoubleEmulator {
public:
  DoubleEmulator(Module &M, APIInfo &Info) : M(M), Info(Info) {}

  bool run() {
    bool Result = false;
    bool Changed;
    do {
      Changed = sweep();
      Result |= Changed;
    } while (Changed);
    if (Result)
      dropStaleSpeculatable();
    // Without a double declaration or instruction there is nothing to report.
    if (SawDouble)
      reportLeftovers();
    return Result;
  }

private:
  bool sweep() {
    bool Changed = false;
    // Functions appended while sweeping are visited in this sweep too.
    for (auto It = M.begin(); It != M.end();) {
      Function &F = *It++;
      if (Scanned.count(&F))
        continue;
      if (isIntrinsicName(F.getName()) || F.isDeclaration()) {
        if (!involvesDouble(F))
          continue;
        SawDouble = true;
        Changed |= defineDeclaration(F);
        if (F.isDeclaration())
          continue;
      }
      Scanned.insert(&F);
      Changed |= scanBody(F);
    }
    return Changed;
  }

  // Gives F its row's body; true when F changed. F may be erased when it
  // is an intrinsic whose emulated body exists already.
  bool defineDeclaration(Function &F) {
    const bool Intrinsic = isIntrinsicName(F.getName());
    std::string Plain = BuiltinSignature(nullptr, F.getName()).getIdentifier().str();
    const DoubleEmulationEntry *Row = findRow(Plain);
    if (!Row)
      return false;
    std::string Renamed = Plain;
    std::replace(Renamed.begin(), Renamed.end(), '.', '_');
    if (Intrinsic) {
      Function *Existing = M.getFunction(Renamed);
      if (Existing && !Existing->isDeclaration() &&
          Existing->getFunctionType() == F.getFunctionType()) {
        F.replaceAllUsesWith(Existing);
        F.eraseFromParent();
        return true;
      }
    }
    BuiltinContext Context{F, &Info, 0, 0, 0, 0, isGraphics()};
    Row->handler(Context);
    if (F.isDeclaration())
      return false;
    // The body and the new name come in one step: LLVM rejects a defined
    // intrinsic, and no verifier may see F in between.
    if (Intrinsic)
      F.setName(Renamed);
    F.setLinkage(GlobalValue::PrivateLinkage);
    F.setVisibility(GlobalValue::DefaultVisibility);
    F.setDSOLocal(true);
    return true;
  }

  bool scanBody(Function &F) {
    RecursiveValueEraser Eraser;
    bool Changed = false;
    for (Instruction &I : instructions(F)) {
      if (!isEmulatedInstruction(I))
        continue;
      SawDouble = true;
      if (replaceByCall(I)) {
        Eraser.insert(&I);
        Changed = true;
      }
    }
    Eraser.drain();
    return Changed;
  }

  bool replaceByCall(Instruction &I) {
    SmallVector<BuiltinParam, 2> Params;
    SmallVector<Type *, 2> Types;
    SmallVector<Value *, 2> Args;
    for (Value *Op : I.operands()) {
      Params.push_back({Op->getType(), false});
      Types.push_back(Op->getType());
      Args.push_back(Op);
    }
    Function *Callee =
        getOrInsertBuiltin(M, operationName(I), Params, I.getType(), AttributeList());
    // A function of another type under that name: the instruction stays,
    // and the leftover report names it.
    if (Callee->getFunctionType() != FunctionType::get(I.getType(), Types, false))
      return false;
    Callee->addFnAttr(Attribute::ReadOnly);
    Callee->addFnAttr(Attribute::NoUnwind);
    Callee->addFnAttr(Attribute::AlwaysInline);
    if (auto *Cmp = dyn_cast<FCmpInst>(&I)) {
      LLVMContext &Ctx = M.getContext();
      Callee->setMetadata(
          "FP64.Predicate",
          MDNode::get(Ctx, MDString::get(Ctx, std::to_string(Cmp->getPredicate()))));
    }
    IRBuilder<> B(&I);
    B.clearFastMathFlags();
    B.setIsFPConstrained(false);
    B.SetCurrentDebugLocation(I.getDebugLoc());
    CallInst *Call = B.CreateCall(FunctionCallee(Callee), Args);
    Call->setCallingConv(Callee->getCallingConv());
    I.replaceAllUsesWith(Call);
    return true;
  }

  // Calls of an intrinsic may carry its speculatable attribute; a call
  // site may keep it only while the callee, now an ordinary function, has
  // it too.
  void dropStaleSpeculatable() {
    for (Function &F : M)
      for (Instruction &I : instructions(F))
        if (auto *Call = dyn_cast<CallBase>(&I))
          if (Call->hasFnAttr(Attribute::Speculatable)) {
            Function *Callee = Call->getCalledFunction();
            if (!Callee || !Callee->isSpeculatable())
              Call->removeFnAttr(Attribute::Speculatable);
          }
  }

  // Double operations the table could not give a body, by function.
  // The names of the functions that call F, sorted, or "no caller".
  static std::string callersOf(Function &F) {
    std::set<std::string> Names;
    for (User *U : F.users())
      if (auto *Call = dyn_cast<CallBase>(U))
        Names.insert(Call->getFunction()->getName().str());
    if (Names.empty())
      return "no caller";
    std::string Text;
    for (const std::string &N : Names)
      Text += (Text.empty() ? "" : ", ") + N;
    return Text;
  }

  void reportLeftovers() {
    StringSet<> Reported;
    for (Function &F : M) {
      if (F.isDeclaration())
        continue;
      for (Instruction &I : instructions(F)) {
        std::string What;
        if (isEmulatedInstruction(I)) {
          What = std::string("the 64-bit floating-point ") + I.getOpcodeName();
        } else if (auto *Call = dyn_cast<CallBase>(&I)) {
          Function *Callee = Call->getCalledFunction();
          if (Callee && Callee->isDeclaration() && involvesDouble(*Callee) &&
              (isIntrinsicName(Callee->getName()) ||
               findRow(BuiltinSignature(nullptr, Callee->getName()).getIdentifier())))
            What = ("the 64-bit floating-point call of " + Callee->getName()).str();
        }
        if (What.empty())
          continue;
        // Inside a built-in's body the built-in itself is what is missing,
        // called from the functions that call it.
        std::string Where = F.getName().str();
        if (F.getName().startswith("_Z")) {
          What = readableBuiltinName(F.getName());
          Where = callersOf(F);
        }
        std::string Message =
            sourcePositionOf(I) + What + " is not supported yet (in " + Where + ")";
        if (Reported.insert(Message).second)
          reportCompileError(M.getContext(), Message);
      }
    }
  }

  uint8_t isGraphics() const { return Info.getKind() == API_GLSL || Info.getKind() == API_Vulkan; }

  Module &M;
  APIInfo &Info;
  SmallPtrSet<Function *, 16> Scanned;
  bool SawDouble = false;
};

} // namespace

bool emulateDoublePrecision(Module &M, APIInfo &Info) { return DoubleEmulator(M, Info).run(); }

PreservedAnalyses DoubleSupportPass::run(Module &M, ModuleAnalysisManager &AM) {
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  return preservedUnlessChanged(emulateDoublePrecision(M, Info));
}

} // namespace pxc
