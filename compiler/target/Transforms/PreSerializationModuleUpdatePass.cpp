//===- PreSerializationModuleUpdatePass.cpp - Facts before the intermediate ===//
#include "target/Transforms/PreSerializationModuleUpdatePass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "passes/feature/InsertedCalls.h"
#include "passes/feature/SampleCalls.h"
#include "passes/feature/ScreenSpaceSampling.h"
#include "target/Analysis/APIKind.h"
#include "target/Transforms/PrecisionInfo.h"
#include "target/Transforms/PrecisionInserter.h"
#include "target/Utils/NameUtils.h"

#include "llvm/ADT/SmallSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <map>
#include <set>
#include <utility>

using namespace llvm;

namespace pxc {

ModuleUpdateRecords::~ModuleUpdateRecords() = default;

namespace {

unsigned shaderTypeOfModule(const Module &M) {
  switch (getModuleShaderStage(M)) {
  case Stage_Vertex:
    return PreSerializationModuleUpdatePass::VertexShader;
  case Stage_Fragment:
    return PreSerializationModuleUpdatePass::FragmentShader;
  case Stage_GLCompute:
    return PreSerializationModuleUpdatePass::ComputeShader;
  case Stage_Geometry:
    return 3;
  case Stage_TessellationControl:
    return 4;
  case Stage_TessellationEvaluation:
    return 5;
  default:
    return PreSerializationModuleUpdatePass::NoShader;
  }
}

// An integer constant, or a vector constant splatting one, whose value is
// Expected whatever its width.
bool isConstantOf(const Value *V, uint64_t Expected) {
  const auto *C = dyn_cast<Constant>(V);
  if (C && C->getType()->isVectorTy())
    C = C->getSplatValue();
  const auto *Int = dyn_cast_or_null<ConstantInt>(C);
  return Int && APInt::isSameValue(Int->getValue(), APInt(64, Expected));
}

// A call of a work-item intrinsic asking for one component.
bool isWorkItemCall(const Value *V, ZYTIntrinsic ID, unsigned Component) {
  const auto *Call = dyn_cast<CallInst>(V);
  return Call && getZYTIntrinsicID(Call) == ID && Call->arg_size() >= 1 &&
         isConstantOf(Call->getArgOperand(0), Component);
}

// An insertelement instruction at Index: its vector and element, else null.
const InsertElementInst *insertAt(const Value *V, unsigned Index) {
  const auto *Insert = dyn_cast<InsertElementInst>(V);
  return Insert && isConstantOf(Insert->getOperand(2), Index) ? Insert : nullptr;
}

// x * ugetgroupid(Component).
bool isGroupTerm(const Value *V, unsigned Component) {
  const auto *Mul = dyn_cast<Operator>(V);
  return Mul && Mul->getOpcode() == Instruction::Mul &&
         isWorkItemCall(Mul->getOperand(1), ZYTIntrinsic::ugetgroupid, Component);
}

// <a * G0, b * G1, c * G2> built up from undef.
bool isGroupBase(const Value *V) {
  const InsertElementInst *Z = insertAt(V, 2);
  const InsertElementInst *Y = Z ? insertAt(Z->getOperand(0), 1) : nullptr;
  const InsertElementInst *X = Y ? insertAt(Y->getOperand(0), 0) : nullptr;
  return X && isa<UndefValue>(X->getOperand(0)) && isGroupTerm(X->getOperand(1), 0) &&
         isGroupTerm(Y->getOperand(1), 1) && isGroupTerm(Z->getOperand(1), 2);
}

bool isLocalId(const Value *V, unsigned Component) {
  return isWorkItemCall(V, ZYTIntrinsic::ugetlocalid, Component);
}

// The local id inserted as <L0, ...>, <L0, L1, ...> or <L0, L1, L2> from undef.
bool isLocalOffset(const Value *V) {
  if (const InsertElementInst *Z = insertAt(V, 2)) {
    const InsertElementInst *Y = insertAt(Z->getOperand(0), 1);
    const InsertElementInst *X = Y ? insertAt(Y->getOperand(0), 0) : nullptr;
    return X && isa<UndefValue>(X->getOperand(0)) && isLocalId(X->getOperand(1), 0) &&
           isLocalId(Y->getOperand(1), 1) && isLocalId(Z->getOperand(1), 2);
  }
  if (const InsertElementInst *Y = insertAt(V, 1)) {
    const InsertElementInst *X = insertAt(Y->getOperand(0), 0);
    return X && isLocalId(X->getOperand(1), 0) && isLocalId(Y->getOperand(1), 1);
  }
  const InsertElementInst *X = insertAt(V, 0);
  return X && isLocalId(X->getOperand(1), 0);
}

// A call that only keeps its arguments alive until the context set-up.
bool isAnchorCall(const User *U) {
  const auto *Call = dyn_cast<CallInst>(U);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  return Callee && Callee->getReturnType()->isVoidTy() &&
         Callee->getName().startswith("VEM::Anchor");
}

// What a load reads when it loads a local variable that one store, made
// before the load, fills and that is otherwise only loaded or anchored:
// the code generator keeps the global invocation id in such a variable.
// V itself for any other value.
const Value *valueOfFilledVariable(const Value *V) {
  const auto *Load = dyn_cast<LoadInst>(V);
  const auto *Variable = Load ? dyn_cast<AllocaInst>(Load->getPointerOperand()) : nullptr;
  if (!Variable)
    return V;
  const StoreInst *Fill = nullptr;
  for (const User *U : Variable->users()) {
    if (const auto *Store = dyn_cast<StoreInst>(U)) {
      if (Fill || Store->getPointerOperand() != Variable)
        return V;
      Fill = Store;
    } else if (!isa<LoadInst>(U) && !isAnchorCall(U)) {
      return V;
    }
  }
  if (!Fill || Fill->getValueOperand()->getType() != Load->getType())
    return V;
  // The fill must come first: in the load's block, or in the entry block.
  const BasicBlock *FillBlock = Fill->getParent();
  bool Before = FillBlock == Load->getParent()
                    ? Fill->comesBefore(Load)
                    : FillBlock->isEntryBlock() && FillBlock->getParent() == Load->getFunction();
  return Before ? Fill->getValueOperand() : V;
}

// The global invocation position, cut down by a shuffle.
bool isGlobalInvocationCoordinate(const Value *V) {
  const auto *Shuffle = dyn_cast<ShuffleVectorInst>(V);
  if (!Shuffle || !isa<UndefValue>(Shuffle->getOperand(1)))
    return false;
  const auto *Add = dyn_cast<Operator>(valueOfFilledVariable(Shuffle->getOperand(0)));
  return Add && Add->getOpcode() == Instruction::Add && isGroupBase(Add->getOperand(0)) &&
         isLocalOffset(Add->getOperand(1));
}

// min(max(x, 0), SampleDim(...) + (-1)): x, else null.
Value *clampedToTextureSize(Value *Coordinate) {
  auto *Min = dyn_cast<CallInst>(Coordinate);
  if (!Min || getZYTIntrinsicID(Min) != ZYTIntrinsic::min || Min->arg_size() != 2)
    return nullptr;
  auto *Max = dyn_cast<CallInst>(Min->getArgOperand(0));
  if (!Max || getZYTIntrinsicID(Max) != ZYTIntrinsic::max || Max->arg_size() != 2)
    return nullptr;
  const auto *Low = dyn_cast<Constant>(Max->getArgOperand(1));
  if (!Low || !Low->isNullValue())
    return nullptr;
  const auto *High = dyn_cast<Operator>(Min->getArgOperand(1));
  if (!High || High->getOpcode() != Instruction::Add)
    return nullptr;
  const auto *Size = dyn_cast<CallInst>(High->getOperand(0));
  const Function *SizeFn = Size ? Size->getCalledFunction() : nullptr;
  if (!SizeFn || !demangleBuiltinName(SizeFn->getName()).startswith("VEM::SampleDim."))
    return nullptr;
  const auto *Offset = dyn_cast<Constant>(High->getOperand(1));
  if (Offset && Offset->getType()->isVectorTy())
    Offset = Offset->getSplatValue();
  const auto *OffsetInt = dyn_cast_or_null<ConstantInt>(Offset);
  return OffsetInt && OffsetInt->isMinusOne() ? Max->getArgOperand(0) : nullptr;
}

// A call of a sampling function, or null for any other user of one.
CallInst *asSampleCall(User *U) {
  auto *Call = dyn_cast<CallInst>(U);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  return Callee && isSampleFunction(*Callee) ? Call : nullptr;
}

enum class PixelPosition { None, Unconverted, Converted };

// Where the fragment coordinate of step 1a may come from.
struct FragCoordSources {
  GlobalVariable *global;
  Function *getter;

  bool isSource(const Value *V) const {
    if (const auto *Load = dyn_cast<LoadInst>(V))
      return global && Load->getPointerOperand() == global;
    const auto *Call = dyn_cast<CallInst>(V);
    return getter && Call && Call->getCalledFunction() == getter;
  }
};

Value *convertedOperand(Value *V) {
  auto *Convert = dyn_cast<Operator>(V);
  return Convert && Convert->getOpcode() == Instruction::FPToSI ? Convert->getOperand(0) : nullptr;
}

// Whether Coordinate is the integer pixel position: the converted x and y
// of the fragment coordinate, element by element or through a shuffle. A
// shuffle without the conversion is recognised but not converted. The
// fragment coordinate goes to Source.
PixelPosition matchPixelPosition(Value *Coordinate, const FragCoordSources &From, Value *&Source) {
  bool Found = false;
  if (isIntegerPixelPosition(Coordinate, From.global, From.getter, Found, Source))
    return PixelPosition::Converted;
  Value *Converted = convertedOperand(Coordinate);
  auto *Shuffle = dyn_cast<ShuffleVectorInst>(Converted ? Converted : Coordinate);
  if (!Shuffle || !isa<UndefValue>(Shuffle->getOperand(1)))
    return PixelPosition::None;
  ArrayRef<int> Mask = Shuffle->getShuffleMask();
  if (Mask.size() != 2 || Mask[0] != 0 || Mask[1] != 1)
    return PixelPosition::None;
  Value *Shuffled = Shuffle->getOperand(0);
  if (!Converted)
    if ((Converted = convertedOperand(Shuffled)))
      Shuffled = Converted;
  if (!From.isSource(Shuffled))
    return PixelPosition::None;
  Source = Shuffled;
  return Converted ? PixelPosition::Converted : PixelPosition::Unconverted;
}

// Replaces Call by its nearest-neighbour level-0 twin sampling at the x and
// y of FragCoord. Whether it did.
bool sampleAtFragCoord(Module &M, CallInst *Call, Value *FragCoord) {
  IRBuilder<ConstantFolder, PrecisionInserter> Builder(M.getContext());
  Builder.SetInsertPoint(Call);
  Value *XY = Builder.CreateShuffleVector(FragCoord, UndefValue::get(FragCoord->getType()),
                                          ArrayRef<int>{0, 1});
  CallInst *Nearest = rewriteNNLODCall(M, Builder, Call, XY);
  if (!Nearest)
    return false;
  // The twin replaces the call, so it samples at the call's precision.
  PrecisionInfo Precision = getPrecisionInfo(Call);
  PrecisionInserter::applyPrecision(Precision.fastMathFlags, Precision.mediumPrecision, Nearest);
  Call->replaceAllUsesWith(Nearest);
  Call->eraseFromParent();
  return true;
}

// Step 1: sampling at the integer pixel position becomes sampling at the
// fragment coordinate (when FragCoord.getter exists), and sampling at a
// coordinate clamped to the texture size samples at the coordinate itself.
// Whether anything changed.
bool simplifySampleCalls(Module &M, const FragCoordSources &FragCoord, bool RemoveClamps) {
  SmallVector<User *, 16> Users;
  collectSampleCalls(M, Users);
  bool Changed = false;
  for (User *U : Users) {
    CallInst *Call = asSampleCall(U);
    if (!Call || Call->arg_size() < 2)
      continue;
    Value *Coordinate = Call->getArgOperand(1);
    auto *VectorType = dyn_cast<FixedVectorType>(Coordinate->getType());
    if (FragCoord.getter && VectorType && VectorType->getNumElements() == 2) {
      Value *Source = nullptr;
      PixelPosition Shape = matchPixelPosition(Coordinate, FragCoord, Source);
      if (Shape == PixelPosition::Converted && sampleAtFragCoord(M, Call, Source)) {
        Changed = true;
        continue;
      }
      if (Shape != PixelPosition::None)
        continue;
    }
    if (!RemoveClamps || !Coordinate->getType()->getScalarType()->isIntegerTy(32))
      continue;
    if (Value *Unclamped = clampedToTextureSize(Coordinate)) {
      Call->setArgOperand(1, Unclamped);
      Changed = true;
    }
  }
  return Changed;
}

// The uniform an offset is loaded from, directly or converted to float:
// a global of the uniform address space that is not a structure.
GlobalVariable *uniformOffsetSource(Value *Offset) {
  if (auto *Convert = dyn_cast<Operator>(Offset))
    if (Convert->getOpcode() == Instruction::SIToFP)
      Offset = Convert->getOperand(0);
  auto *Load = dyn_cast<LoadInst>(Offset);
  auto *Global = Load ? dyn_cast<GlobalVariable>(Load->getPointerOperand()) : nullptr;
  constexpr unsigned UniformAddressSpace = 10;
  if (!Global || Global->getAddressSpace() != UniformAddressSpace ||
      Global->getValueType()->isStructTy())
    return nullptr;
  return Global;
}

// Step 2: every sampler sampled only with offsets from one uniform gets
// that uniform's name in its record, in ascending sampler index order.
void recordUniformOffsets(Module &M, ModuleUpdateRecords &Records) {
  SmallVector<User *, 16> Users;
  collectSampleCalls(M, Users);
  std::map<uint32_t, GlobalVariable *> OffsetSources;
  SmallSet<uint32_t, 4> Excluded;
  for (User *U : Users) {
    CallInst *Call = asSampleCall(U);
    if (!Call || Call->arg_size() < 1)
      continue;
    const ConstantInt *IndexConstant = getSampledSymbolId(Call->getArgOperand(0));
    if (!IndexConstant)
      continue;
    const APInt &IndexValue = IndexConstant->getValue();
    uint32_t Index =
        IndexValue.isIntN(32) ? static_cast<uint32_t>(IndexValue.getZExtValue()) : UINT32_MAX;
    StringRef Name = demangleBuiltinName(Call->getCalledFunction()->getName());
    GlobalVariable *Uniform = Name.startswith("VEM::Sample.Offset.LOD.") && Call->arg_size() > 3
                                  ? uniformOffsetSource(Call->getArgOperand(3))
                                  : nullptr;
    if (Uniform)
      OffsetSources[Index] = Uniform;
    else
      Excluded.insert(Index);
  }
  for (const auto &[Index, Uniform] : OffsetSources)
    if (!Excluded.count(Index))
      Records.recordUniformSampleOffset(Index, decodeLengthPrefixedName(Uniform->getName()));
}

// Some image write of the module uses another coordinate. A use of an image
// write function that is not a call with a coordinate counts as one.
bool writesImageElsewhere(const Module &M) {
  for (const Function &F : M) {
    if (!demangleBuiltinName(F.getName()).startswith("VEM::TexWrite_"))
      continue;
    for (const Use &U : F.uses()) {
      const auto *Call = dyn_cast<CallInst>(U.getUser());
      if (!Call || !Call->isCallee(&U) || Call->arg_size() < 2 ||
          !isGlobalInvocationCoordinate(Call->getArgOperand(1)))
        return true;
    }
  }
  return false;
}

// Whether component I of a stored value is provably 1.0.
class ComponentIsOne {
public:
  bool test(const Value *V, unsigned I) {
    if (isa<ConstantVector>(V) || isa<ConstantDataVector>(V)) {
      const Constant *Element = cast<Constant>(V)->getAggregateElement(I);
      return isOne(Element);
    }
    const auto *Inst = dyn_cast<Instruction>(V);
    if (!Inst || !Visited.insert({Inst, I}).second)
      return false;
    if (const auto *Insert = dyn_cast<InsertElementInst>(Inst)) {
      const auto *Position = dyn_cast<ConstantInt>(Insert->getOperand(2));
      // An element written at an unknown position may be component I.
      if (!Position)
        return false;
      if (Position->getValue() == I)
        return isOne(Insert->getOperand(1));
      return test(Insert->getOperand(0), I);
    }
    if (const auto *Phi = dyn_cast<PHINode>(Inst)) {
      if (Phi->getNumIncomingValues() == 0)
        return false;
      for (const Value *Incoming : Phi->incoming_values())
        if (!test(Incoming, I))
          return false;
      return true;
    }
    if (const auto *Shuffle = dyn_cast<ShuffleVectorInst>(Inst)) {
      if (I >= Shuffle->getShuffleMask().size())
        return false;
      int Mask = Shuffle->getMaskValue(I);
      if (Mask < 0)
        return false;
      unsigned N = cast<FixedVectorType>(Shuffle->getOperand(0)->getType())->getNumElements();
      unsigned M = static_cast<unsigned>(Mask);
      return M < N ? test(Shuffle->getOperand(0), M) : test(Shuffle->getOperand(1), M - N);
    }
    return false;
  }

private:
  static bool isOne(const Value *V) {
    const auto *FP = dyn_cast_or_null<ConstantFP>(V);
    return FP && FP->isExactlyValue(1.0);
  }

  // Membership only: never iterated.
  std::set<std::pair<const Value *, unsigned>> Visited;
};

// A use of the position (or of a pointer derived from it) through which
// memory may be written: anything but loads, read-only call arguments and
// pointers derived only for those.
bool mayWriteThrough(const Use &U) {
  const User *Usr = U.getUser();
  if (isa<LoadInst>(Usr))
    return false;
  if (const auto *Call = dyn_cast<CallBase>(Usr))
    return !Call->isArgOperand(&U) || !Call->onlyReadsMemory(Call->getArgOperandNo(&U));
  if (isa<GEPOperator>(Usr) || isa<BitCastOperator>(Usr) || isa<AddrSpaceCastOperator>(Usr)) {
    for (const Use &Next : Usr->uses())
      if (mayWriteThrough(Next))
        return true;
    return false;
  }
  return true;
}

// Every store to the position writes 1.0 into w, and there is one.
bool positionWIsAlwaysOne(const GlobalVariable &Position) {
  ComponentIsOne Test;
  bool Tested = false;
  for (const Use &U : Position.uses()) {
    const auto *Store = dyn_cast<StoreInst>(U.getUser());
    if (Store && Store->getPointerOperand() == &Position) {
      if (!Test.test(Store->getValueOperand(), 3))
        return false;
      Tested = true;
    } else if (mayWriteThrough(U)) {
      return false;
    }
  }
  return Tested;
}

} // namespace

PreservedAnalyses PreSerializationModuleUpdatePass::run(Module &M, ModuleAnalysisManager &) {
  if (!Records)
    OwnFlags = DefaultFlags;
  uint32_t &Flags = Records ? Records->factFlags() : OwnFlags;
  unsigned ShaderType = Records ? Records->getShaderType() : shaderTypeOfModule(M);

  bool Changed = false;
  if ((Flags & SimplifySampling) && ShaderType <= ComputeShader) {
    if (Flags & (RewritePixelPosition | RemoveSizeClamps)) {
      FragCoordSources FragCoord{nullptr, nullptr};
      if (Flags & RewritePixelPosition)
        FragCoord.getter = M.getFunction("VEM::GetFragCoord");
      if (FragCoord.getter)
        FragCoord.global = Records ? Records->findBuiltinGlobal(M, FragCoordBuiltin)
                                   : M.getGlobalVariable("gl_FragCoord", true);
      Changed = simplifySampleCalls(M, FragCoord, Flags & RemoveSizeClamps);
    }
    // The calls are collected afresh, so rewritten ones are seen too.
    if ((Flags & RecordUniformOffsets) && Records)
      recordUniformOffsets(M, *Records);
  }

  if (ShaderType == ComputeShader && (Flags & CheckImageWrites) && writesImageElsewhere(M))
    Flags |= ImageWriteElsewhere;

  if (ShaderType == VertexShader) {
    GlobalVariable *Position = Records ? Records->findBuiltinGlobal(M, PositionBuiltin)
                                       : M.getGlobalVariable("gl_Position", true);
    if (Position && positionWIsAlwaysOne(*Position))
      Flags |= PositionWIsOne;
  }
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
