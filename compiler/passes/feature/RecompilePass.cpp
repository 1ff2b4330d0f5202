//===- RecompilePass.cpp - Specialise a kernel for a known launch ---------===//
#include "passes/feature/RecompilePass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/CompileErrors.h"
#include "target/Utils/ConstantBytes.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// Specialises a module for one launch of one named kernel, using the facts recorded in
// OCLRecompileInfo. Specialiser::run finds the kernel, takes the kernel convention from the others
// and attaches the launch sizes as metadata. It then changes the linkage of the listed globals,
// and only if all of them exist goes on to replace size queries and kernel arguments with
// constants. A missing kernel or global is reported as a compile error, while an argument that
// cannot be specialised costs only a warning and stays a run-time value.
constexpr unsigned RecompileLocalSpace = 3;
constexpr unsigned RecompileConstantSpace = 2;

// These numbers are compared with OCLRecompileArg::kind, so they must match what fills in that
// record. An argument of another kind is left alone.
enum RecompileArgKind : uint32_t {
  RAK_Value = 1,
  RAK_Buffer = 2,
  RAK_Image = 3,
  RAK_LocalBuffer = 4,
  RAK_ConstantBuffer = 5,
};

// The operands are i32, so each 64-bit entry keeps its low 32 bits.
MDNode *threeInts(LLVMContext &Ctx, const uint64_t (&Values)[3]) {
  Type *I32 = Type::getInt32Ty(Ctx);
  Metadata *Ops[3];
  for (unsigned D = 0; D != 3; ++D)
    Ops[D] = ConstantAsMetadata::get(ConstantInt::get(I32, uint32_t(Values[D])));
  return MDNode::get(Ctx, Ops);
}

// Direct calls change together with F because in LLVM a call whose convention differs from its
// callee's is undefined behaviour.
void switchToCConvention(Function &F) {
  F.setCallingConv(CallingConv::C);
  for (User *U : F.users())
    if (auto *Call = dyn_cast<CallBase>(U))
      if (Call->getCalledFunction() == &F)
        Call->setCallingConv(CallingConv::C);
}

// A number or a fixed vector of numbers from the Size bytes recorded at
// Bytes; null for any other type or bytes that do not cover it.
Constant *constantFromBytes(Type *T, const uint8_t *Bytes, uint64_t Size) {
  // Other types, such as structs and pointers, are turned away before any byte is read.
  if (!T->isIntegerTy() && !T->isFloatingPointTy() && !isa<FixedVectorType>(T))
    return nullptr;
  ByteCursor Cursor = {Bytes, 0, Size};
  return buildValueForType(T, Cursor);
}

// Keeps references to the module and the launch record, so both must outlive it.
class Specialiser {
public:
  Specialiser(Module &M, const OCLRecompileInfo &Info) : m(M), info(Info), ctx(M.getContext()) {}

  // False means the kernel was not found and the module is untouched. A missing global still gives
  // true, because conventions and metadata have been changed by then.
  bool run() {
    Function *Kernel = info.kernelName ? m.getFunction(info.kernelName) : nullptr;
    if (!Kernel || Kernel->isDeclaration()) {
      reportCompileError(ctx, Twine("Recompile: the program has no kernel named '") +
                                  (info.kernelName ? info.kernelName : "") + "'.");
      return false;
    }
    // From here on, no function other than Kernel has the SPIR_KERNEL convention.
    for (Function &F : m)
      if (&F != Kernel && F.getCallingConv() == CallingConv::SPIR_KERNEL)
        switchToCConvention(F);
    Kernel->setMetadata("reqd_work_group_size", threeInts(ctx, info.workGroupSize));
    if (info.globalSizeKnown && info.globalMetadataWanted)
      addGlobalMetadata(*Kernel);
    if (!keepGlobals())
      return true;
    if (info.globalSizeKnown)
      defineGlobalQueries();
    if (info.args)
      specialiseArguments(*Kernel);
    return true;
  }

private:
  void addGlobalMetadata(Function &Kernel) {
    uint64_t Groups[3];
    // Rounds up so that a partial last group counts: a global size of 100 with groups of 32 gives
    // (100 + 31) / 32 = 4. A group size of 0 gives 0 groups instead of a division by zero.
    for (unsigned D = 0; D != 3; ++D)
      Groups[D] = info.workGroupSize[D]
                      ? (info.globalSize[D] + info.workGroupSize[D] - 1) / info.workGroupSize[D]
                      : 0;
    Kernel.setMetadata("reqd_global_work_group_size", threeInts(ctx, info.globalSize));
    Kernel.setMetadata("reqd_global_num_groups", threeInts(ctx, Groups));
    Kernel.setMetadata("reqd_global_work_group_offset", threeInts(ctx, info.globalOffset));
  }

  // Gives the listed globals weak linkage. A name the module lacks would
  // leave the writer nothing to write: the recompile fails, naming it.
  bool keepGlobals() {
    // A null list counts as empty, whatever globalCount says.
    for (uint32_t I = 0; info.globals && I != info.globalCount; ++I) {
      const char *Name = info.globals[I].name;
      GlobalVariable *G = Name ? m.getGlobalVariable(Name, /*AllowInternal=*/true) : nullptr;
      if (!G) {
        // On failure the chosen kernel loses its kernel convention too, so the module is left
        // without any kernel. Globals earlier in the list keep their new linkage.
        for (Function &F : m)
          switchToCConvention(F);
        reportCompileError(ctx, Twine("Recompile: the program has no global named '") +
                                    (Name ? Name : "") + "'.");
        return false;
      }
      // A weak global is not dropped when unused, and since its definition may be replaced at link
      // time, optimisations do not fold its initialiser.
      G->setLinkage(GlobalValue::WeakAnyLinkage);
      // The IR verifier demands dso_local on a global with non-default visibility.
      if (G->getVisibility() != GlobalValue::DefaultVisibility)
        G->setDSOLocal(true);
    }
    return true;
  }

  void defineGlobalQueries() {
    // Matching declarations receive a body, so their calls stay as they are until inlining.
    for (Function &F : m) {
      if (!F.isDeclaration() || F.arg_size() != 1 || !F.getReturnType()->isIntegerTy())
        continue;
      StringRef Name = demangleBuiltinName(F.getName());
      if (Name == "get_global_size")
        defineByDimension(F, info.globalSize);
      else if (Name == "get_global_offset")
        defineByDimension(F, info.globalOffset);
    }
    // Calls are gathered first because erasing one changes the use list being walked.
    SmallVector<CallInst *, 8> WorkDims;
    for (Function &F : m)
      if (F.isDeclaration() && demangleBuiltinName(F.getName()) == "get_work_dim" &&
          F.getReturnType()->isIntegerTy())
        for (User *U : F.users())
          if (auto *Call = dyn_cast<CallInst>(U))
            if (Call->getCalledFunction() == &F)
              WorkDims.push_back(Call);
    for (CallInst *Call : WorkDims) {
      Call->replaceAllUsesWith(ConstantInt::get(Call->getType(), info.workDim));
      Call->eraseFromParent();
    }
  }

  // Gives F a body of two selects over its dimension argument. With Values {64, 32, 1} and Dim 1,
  // IsY picks 32 for YZ, IsX is false, and 32 is returned.
  void defineByDimension(Function &F, const uint64_t (&Values)[3]) {
    Type *T = F.getReturnType();
    IRBuilder<> B(BasicBlock::Create(ctx, "entry", &F));
    Value *Dim = F.getArg(0);
    Value *IsY = B.CreateICmpEQ(Dim, ConstantInt::get(Dim->getType(), 1));
    Value *YZ = B.CreateSelect(IsY, ConstantInt::get(T, Values[1]), ConstantInt::get(T, Values[2]));
    Value *IsX = B.CreateICmpEQ(Dim, ConstantInt::get(Dim->getType(), 0));
    B.CreateRet(B.CreateSelect(IsX, ConstantInt::get(T, Values[0]), YZ));
    // Internal linkage is valid only now that F has a body. Once inlined, a constant dimension
    // lets the selects fold to a single number.
    F.setLinkage(GlobalValue::InternalLinkage);
    F.addFnAttr(Attribute::AlwaysInline);
  }

  // Without an error channel in the context the argument is passed over silently. The void result
  // lets callers leave with "return skip(...)".
  void skip(unsigned Index, const Twine &Why) {
    if (CompileErrorChannel *Channel = CompileErrorChannel::get(ctx))
      Channel->reportWarning("Recompile: argument " + Twine(Index) + " is not specialised: " + Why +
                             ".");
  }

  void specialiseArguments(Function &Kernel) {
    const DataLayout &DL = m.getDataLayout();
    for (Argument &A : Kernel.args()) {
      // Records are found by argument number with no count to check against, so info.args needs
      // one for every kernel argument. The arguments themselves stay in the signature; only their
      // uses change.
      const OCLRecompileArg &R = info.args[A.getArgNo()];
      if (!R.known || !R.specialise)
        continue;
      switch (R.kind) {
      case RAK_Value:
        specialiseValue(A, R, DL);
        break;
      case RAK_Buffer:
        // noalias promises that memory modified during the call is not also reached through
        // unrelated pointers, so a record may ask for this only when the launch binds buffers that
        // do not overlap.
        if (A.getType()->isPointerTy())
          A.addAttr(Attribute::NoAlias);
        break;
      case RAK_Image:
        foldImageSizes(A, R);
        break;
      case RAK_LocalBuffer:
      case RAK_ConstantBuffer:
        replaceBuffer(A, R, DL);
        break;
      default:
        break;
      }
    }
  }

  void specialiseValue(Argument &A, const OCLRecompileArg &R, const DataLayout &DL) {
    Type *T = A.getType();
    // The sizes must agree exactly: an i32 needs 4 recorded bytes, and a record of 8 is refused
    // rather than cut.
    if (!R.data || R.size != DL.getTypeStoreSize(T))
      return skip(A.getArgNo(), "its recorded size does not match its type");
    Constant *C = constantFromBytes(T, static_cast<const uint8_t *>(R.data), R.size);
    if (!C)
      return skip(A.getArgNo(), "its type is not made of numbers");
    A.replaceAllUsesWith(C);
  }

  // Folds only queries that take the argument itself as first operand; those in a helper that
  // receives the image as its own parameter remain.
  void foldImageSizes(Argument &A, const OCLRecompileArg &R) {
    SmallVector<CallInst *, 4> Calls;
    for (User *U : A.users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Function *Callee = Call->getCalledFunction())
          if (Call->arg_size() >= 1 && Call->getArgOperand(0) == &A &&
              Call->getType()->isIntegerTy()) {
            StringRef Name = demangleBuiltinName(Callee->getName());
            if (Name == "get_image_width" || Name == "get_image_height")
              Calls.push_back(Call);
          }
    for (CallInst *Call : Calls) {
      bool Width = demangleBuiltinName(Call->getCalledFunction()->getName()) == "get_image_width";
      Call->replaceAllUsesWith(
          ConstantInt::get(Call->getType(), Width ? R.imageWidth : R.imageHeight));
      Call->eraseFromParent();
    }
  }

  void replaceBuffer(Argument &A, const OCLRecompileArg &R, const DataLayout &DL) {
    auto *PT = dyn_cast<PointerType>(A.getType());
    if (!PT || PT->isOpaque())
      return skip(A.getArgNo(), "it is no typed pointer");
    Type *Element = PT->getNonOpaquePointerElementType();
    if (!Element->isSized())
      return skip(A.getArgNo(), "its element type has no size");
    // The allocation size is the distance between elements, padding included. Where <3 x float>
    // takes 16 bytes, a 48-byte record holds 3 elements, and the loop below reads 12 bytes at
    // offsets 0, 16 and 32.
    uint64_t ElementSize = DL.getTypeAllocSize(Element);
    if (ElementSize == 0 || R.size == 0 || R.size % ElementSize != 0)
      return skip(A.getArgNo(), "its recorded size is no whole number of elements");
    uint64_t Count = R.size / ElementSize;
    auto *ArrayT = ArrayType::get(Element, Count);
    bool IsLocal = R.kind == RAK_LocalBuffer;
    // Local memory has no contents at launch, so a local buffer keeps this undefined initialiser
    // and needs only its size from the record.
    Constant *Init = UndefValue::get(ArrayT);
    if (!IsLocal) {
      if (!R.data)
        return skip(A.getArgNo(), "its bytes are missing");
      SmallVector<Constant *, 16> Elements;
      for (uint64_t I = 0; I != Count; ++I) {
        Constant *E =
            constantFromBytes(Element, static_cast<const uint8_t *>(R.data) + I * ElementSize,
                              DL.getTypeStoreSize(Element));
        if (!E)
          return skip(A.getArgNo(), "its element type is not made of numbers");
        Elements.push_back(E);
      }
      Init = ConstantArray::get(ArrayT, Elements);
    }
    // Created after the last possible skip, so a refused argument leaves no stray global behind.
    // The module owns it from here.
    auto *G = new GlobalVariable(m, ArrayT, /*isConstant=*/!IsLocal, GlobalValue::InternalLinkage,
                                 Init, A.getParent()->getName() + "." + A.getName(), nullptr,
                                 GlobalValue::NotThreadLocal,
                                 IsLocal ? RecompileLocalSpace : RecompileConstantSpace);
    G->setAlignment(Align(16));
    // G points to an array in its own address space, so a constant cast brings it to the
    // argument's pointer type before it takes over the uses.
    A.replaceAllUsesWith(ConstantExpr::getPointerBitCastOrAddrSpaceCast(G, A.getType()));
  }

  Module &m;
  const OCLRecompileInfo &info;
  LLVMContext &ctx;
};

} // namespace

PreservedAnalyses RecompilePass::run(Module &M, ModuleAnalysisManager &) {
  if (!info)
    return PreservedAnalyses::all();
  // The result is not needed: even a failed run has reported its error, and the pass
  // conservatively keeps no analysis.
  Specialiser(M, *info).run();
  return PreservedAnalyses::none();
}

} // namespace pxc
