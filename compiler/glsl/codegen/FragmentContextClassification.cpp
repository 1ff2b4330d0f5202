//===- FragmentContextClassification.cpp - How samplers get coordinates ---===//
//
// On request the fragment set-up leaves sample calls alone and records on
// each sampler's symbol how its plain calls compute their coordinates: a
// global read as is, a projected fragment input, the window position
// scaled by a uniform, or the integer pixel position. Samplers with a
// projected, biased, gradient, gather, offset or non-zero-level call are
// not classified.
//
//===----------------------------------------------------------------------===//
#include "builtins/core/BuiltinNameMangling.h"
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/CoordinatePatterns.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbol.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "passes/feature/InsertedCalls.h"
#include "passes/feature/SampleCalls.h"
#include "passes/feature/ScreenSpaceSampling.h"
#include "target/Utils/NameUtils.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PatternMatch.h"

#include <map>

using namespace llvm;
using namespace llvm::PatternMatch;

namespace pxc {

namespace {

// Sorts the module's sample calls into candidates and excluded samplers, groups the candidates'
// coordinates by sampler global, then matches each coordinate against the known shapes and merges
// the kind found into the sampler's symbol record. The grouping has to wait until all calls are
// seen, since a call that is not plain takes its sampler out even when an earlier one was
// accepted. The matchers only read the code and give null when the shape differs. Globals and
// symbol records are tied together by name.
constexpr unsigned ClassifiedInputSpace = 14;
constexpr unsigned ClassifiedUniformSpace = 10;
// Lane 3 twice, the Y.ww of a projection.
constexpr int ProjectionDivisor[] = {3, 3};

// The numbers themselves are handed to mergeSymbolRecordKind, so changing one changes what the
// symbol records hold.
enum CoordinateKind : uint32_t {
  SeveralKinds = 1,
  GlobalRead = 2,
  ProjectedInput = 3,
  ScaledWindowPosition = 4,
  IntegerPixelPosition = 5,
};

// The source is null for an integer pixel position. For a load it can be a pointer other than a
// global, which is remembered but cannot be recorded by name.
struct CoordinateClass {
  Value *source;
  uint32_t kind;
};

// A value known only at run time answers false, just as a constant zero does.
bool isNonZeroInteger(Value *V) {
  auto *C = dyn_cast<ConstantInt>(V);
  return C && !C->isZero();
}

// Here a run-time value answers false too, so a level must be a constant zero, integer or floating
// point, to pass.
bool isZeroLevel(Value *V) {
  if (auto *C = dyn_cast<ConstantInt>(V))
    return C->isZero();
  if (auto *C = dyn_cast<ConstantFP>(V))
    return C->isZero();
  return false;
}

// The sampler global of a sample call: its sampler value's index was made
// from the sampler's symbol id.
GlobalVariable *classifiedSamplerGlobal(Module &M, CallInst *Call) {
  if (Call->arg_size() == 0)
    return nullptr;
  ConstantInt *Id = getSampledSymbolId(Call->getArgOperand(0));
  if (!Id)
    return nullptr;
  // An id wider than 32 bits is clamped to 0xFFFFFFFF rather than cut to its low bits, which could
  // name another symbol. The true argument lets the lookup find globals with local linkage.
  uint64_t Symbol = Id->getValue().getLimitedValue(0xFFFFFFFFu);
  return M.getGlobalVariable(internalVariableName(uint32_t(Symbol)), true);
}

// The pointer a shuffle of one loaded vector with Mask reads through.
Value *shuffledLoadPointer(Value *V, ArrayRef<int> Mask) {
  Value *Shuffled = nullptr;
  if (!isa<ShuffleVectorInst>(V) || !matchShuffleOfOne(V, Mask, &Shuffled))
    return nullptr;
  auto *Load = dyn_cast<LoadInst>(Shuffled);
  return Load ? Load->getPointerOperand() : nullptr;
}

// X of ((X.xy / Y.ww) * h + h) or ((X.xy * h) / Y.ww + h) with X and Y one
// fragment input; null otherwise.
Value *projectedInput(Value *C, Constant *Half) {
  // With h = 0.5 and an input of (2, 4, 0, 4), both forms give (2/4 * 0.5 + 0.5, 4/4 * 0.5 + 0.5)
  // = (0.75, 1). The bias must be the second operand of the add. Comparing pointers with Half
  // works because LLVM keeps one copy of a constant per context.
  Value *Sum = nullptr, *Bias = nullptr;
  if (!match(C, m_FAdd(m_Value(Sum), m_Value(Bias))) || Bias != Half)
    return nullptr;
  Value *A = nullptr, *B = nullptr, *X = nullptr, *Y = nullptr;
  if (match(Sum, m_FMul(m_FDiv(m_Value(A), m_Value(B)), m_Specific(Half)))) {
    X = shuffledLoadPointer(A, coordmask::XY);
    Y = shuffledLoadPointer(B, ProjectionDivisor);
  } else if (match(Sum, m_FDiv(m_FMul(m_Value(A), m_Specific(Half)), m_Value(B)))) {
    X = shuffledLoadPointer(A, coordmask::XY);
    Y = shuffledLoadPointer(B, ProjectionDivisor);
  }
  // The dividend and the divisor may come from separate loads; what must agree is the pointer they
  // read through.
  if (!X || X != Y || X->getType()->getPointerAddressSpace() != ClassifiedInputSpace)
    return nullptr;
  return X;
}

// U of GetFragCoord().xy * U-load, either order; null otherwise.
GlobalVariable *scalingUniform(Value *C, Function *GetFragCoord) {
  Value *A = nullptr, *B = nullptr;
  if (!match(C, m_FMul(m_Value(A), m_Value(B))))
    return nullptr;
  // The second round tries the operands swapped; a continue still runs the swap in the loop
  // header.
  for (int Order = 0; Order < 2; ++Order, std::swap(A, B)) {
    Value *Shuffled = nullptr;
    if (!isa<ShuffleVectorInst>(A) || !matchShuffleOfOne(A, coordmask::XY, &Shuffled))
      continue;
    auto *Call = dyn_cast<CallInst>(Shuffled);
    auto *Load = dyn_cast<LoadInst>(B);
    if (!Call || Call->getCalledFunction() != GetFragCoord || !Load)
      continue;
    auto *U = dyn_cast<GlobalVariable>(Load->getPointerOperand());
    if (U && U->getAddressSpace() == ClassifiedUniformSpace)
      return U;
  }
  return nullptr;
}

} // namespace

// A null GetFragCoord turns off both window position shapes and leaves the global read and the
// projected input.
void FragmentContextUpdate::classifySampleCoordinates(Module &M, GlobalVariable *FragCoord,
                                                      Function *GetFragCoord) {
  SmallPtrSet<GlobalVariable *, 8> Excluded;
  SmallVector<CallInst *, 16> Candidates;
  for (Function &F : M) {
    if (!isSampleFunction(F))
      continue;
    StringRef Name = demangleBuiltinName(F.getName());
    bool Plain = !Name.contains(".Proj.") && !Name.contains(".Bias.") && !Name.contains(".Grad.") &&
                 !Name.contains(".Gather.");
    bool Fetch = Name.contains("texelFetch");
    bool Level = Name.contains(".LOD.");
    for (User *U : F.users()) {
      auto *Call = dyn_cast<CallInst>(U);
      // A function can also be used as an argument or in a constant; only direct calls of it
      // count.
      if (!Call || Call->getCalledFunction() != &F)
        continue;
      // A call too short for the arguments its form reads is not plain.
      unsigned Needed = Fetch ? 8 : Level ? 4 : 3;
      // The limits 8, 4 and 3 are each one more than the highest argument index read below: 7 for
      // a fetch, 3 for a level and 2 for the rest.
      bool CallPlain = Call->arg_size() >= Needed;
      if (CallPlain && isNonZeroInteger(Call->getArgOperand(2)))
        Plain = false;
      // The empty branch keeps a short call away from the argument reads that follow.
      if (!CallPlain)
        ;
      else if (Fetch && isNonZeroInteger(Call->getArgOperand(7)))
        CallPlain = false;
      else if (Level)
        CallPlain = Plain && isZeroLevel(Call->getArgOperand(3));
      else
        CallPlain = Plain;
      if (CallPlain) {
        Candidates.push_back(Call);
        continue;
      }
      if (GlobalVariable *Sampler = classifiedSamplerGlobal(M, Call))
        Excluded.insert(Sampler);
      Plain = false;
    }
  }

  // MapVector keeps the order of insertion, so records are merged in an order that does not depend
  // on pointer values.
  MapVector<GlobalVariable *, SmallVector<Value *, 4>> Coordinates;
  for (CallInst *Call : Candidates) {
    GlobalVariable *Sampler = classifiedSamplerGlobal(M, Call);
    if (Sampler && !Excluded.count(Sampler))
      Coordinates[Sampler].push_back(Call->getArgOperand(1));
  }

  Constant *Half = getHalfVector2(M.getContext());
  // A coordinate shared by several samplers is matched once, while its kind is still recorded for
  // each of them. A coordinate that matches nothing is not kept.
  std::map<Value *, CoordinateClass> Memo;
  for (auto &Entry : Coordinates) {
    TranslatedSymbol *SamplerRecord =
        symbolInfo->find(decodeLengthPrefixedName(Entry.first->getName()).str());
    // Does nothing when the sampler has no symbol record, or when a source is given that has none.
    // The data stored with the kind is the symbol table's own name string, not a copy.
    auto Record = [&](uint32_t Kind, Value *Source) {
      if (!SamplerRecord)
        return;
      void *Data = nullptr;
      if (Source) {
        TranslatedSymbol *SourceRecord =
            symbolInfo->find(decodeLengthPrefixedName(Source->getName()).str());
        if (!SourceRecord)
          return;
        Data = const_cast<char *>(SymTabGetSymbolName(symbolTable, SourceRecord->symbolId));
      }
      mergeSymbolRecordKind(SamplerRecord, Kind, Data, 0);
    };
    size_t Count = Entry.second.size();
    uint32_t Kind = 0;
    // Serves a coordinate without a global to name. Unless Short is set, the integer pixel
    // position is recorded again when Kind holds it. Otherwise a sampler with several coordinates
    // gets SeveralKinds, and one with a single coordinate gets no record.
    auto Fallback = [&](bool Short) {
      if (!Short && Kind == IntegerPixelPosition)
        Record(IntegerPixelPosition, nullptr);
      else if (Count > 1)
        Record(SeveralKinds, nullptr);
    };
    for (Value *C : Entry.second) {
      auto Known = Memo.find(C);
      if (Known != Memo.end()) {
        Kind = Known->second.kind;
        // Only a global can be recorded by name, so a remembered pointer of another sort goes to
        // the fallback, as it did when first matched.
        if (auto *Source = dyn_cast_or_null<GlobalVariable>(Known->second.source))
          Record(Kind, Source);
        else if (Kind == IntegerPixelPosition)
          Record(Kind, nullptr);
        else
          Fallback(false);
        continue;
      }
      bool Found = false;
      Value *Position = nullptr;
      auto *Pair = dyn_cast<FixedVectorType>(C->getType());
      // The position test is tried only on two-lane vectors. Found and Position are there for the
      // call alone and are not read afterwards.
      if (GetFragCoord && Pair && Pair->getNumElements() == 2 &&
          isIntegerPixelPosition(C, FragCoord, GetFragCoord, Found, Position)) {
        Memo[C] = {nullptr, IntegerPixelPosition};
        Kind = IntegerPixelPosition;
        Record(IntegerPixelPosition, nullptr);
      } else if (auto *Load = dyn_cast<LoadInst>(C)) {
        Value *Source = Load->getPointerOperand();
        Memo[C] = {Source, GlobalRead};
        Kind = GlobalRead;
        // A load through an address computed inside a variable has no global as its pointer, and
        // so no symbol to record.
        if (isa<GlobalVariable>(Source))
          Record(GlobalRead, Source);
        else
          Fallback(true);
      } else if (Value *Input = projectedInput(C, Half)) {
        Memo[C] = {Input, ProjectedInput};
        Kind = ProjectedInput;
        if (isa<GlobalVariable>(Input))
          Record(ProjectedInput, Input);
        else
          Fallback(true);
      } else if (GlobalVariable *Uniform =
                     GetFragCoord ? scalingUniform(C, GetFragCoord) : nullptr) {
        Memo[C] = {Uniform, ScaledWindowPosition};
        Kind = ScaledWindowPosition;
        Record(ScaledWindowPosition, Uniform);
      } else {
        Fallback(false);
      }
    }
  }
}

} // namespace pxc
