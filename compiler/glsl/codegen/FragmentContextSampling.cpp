//===- FragmentContextSampling.cpp - Per-draw adaptations of sampling -----===//
//
// The draw may know a texture's texels as constants, hold it in
// pixel-local storage, or want it sampled at the fragment's own position.
// Each sample call becomes a select between the adapted value and the
// sampled one, decided at run time by queries of the sampler id; the
// queries get their bodies from the request's lists at the end of the
// set-up, so that the decision is the current draw's.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbol.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "passes/feature/ScreenSpaceSampling.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Transforms/PrecisionInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <cstring>

using namespace llvm;

namespace pxc {

namespace {

// Works in two phases that meet only through the names and types of the query functions. The
// rewrite methods take one sample call at a time, emit query calls on its sampler id and leave a
// select behind it; a call that does not fit keeps its sampled value. The define methods later
// fill in the queries that are still bare declarations of the expected type, comparing the id
// argument with the ids of the names listed in the state. Constant texels outrank storage, and
// storage outranks the fragment's position, both in the nesting of the selects and in the query
// bodies.
constexpr const char *HasConstantTexDataName = "VEM::HasConstantTexData";
constexpr const char *HasAutoPLSMappingName = "VEM::HasAutoPLSMapping";
constexpr const char *GetAutoPLSMappingName = "VEM::GetAutoPLSMapping";
constexpr const char *HasScreenSpaceCoordsName = "VEM::HasScreenSpaceCoords";
constexpr const char *GatherSuffix = "Gather";
// One bit per channel, bit 0 for lane 0: 1 + 2 + 4 + 8.
constexpr uint8_t AllChannels = 15;

// (code, flag) of "VEM::PixelUnpack" for storage formats 1 to 16.
constexpr uint32_t StorageUnpackCodes[16][2] = {
    {0, 1}, {1, 1}, {2, 1}, {3, 1}, {9, 0}, {10, 0}, {0, 0}, {2, 0},
    {4, 0}, {1, 0}, {3, 0}, {5, 0}, {4, 0}, {5, 0},  {6, 1}, {13, 1},
};

// The sampler's replacement value is a select after the call, whose third
// operand is the call itself.
void wrapSampleCall(GLSLIRBuilder &Builder, CallInst *Call, Value *Condition, Value *Adapted) {
  // The select must follow the call, because the call becomes its last operand. Condition and
  // Adapted must already dominate this point.
  Builder.SetInsertPoint(Call->getNextNode());
  Builder.SetCurrentDebugLocation(Call->getDebugLoc());
  // Undef only holds the place of the sampled value. Were the call an operand already, the
  // replacement of its uses would turn that operand into the select itself.
  Value *Choice = Builder.CreateSelect(Condition, Adapted, UndefValue::get(Call->getType()));
  // This also takes over the use in the select of an earlier adaptation, so a later one nests
  // inside it. With S1 for constants and then S2 for storage, S1 becomes select(constant, texel,
  // S2) and S2 is select(storage, stored, sample).
  Call->replaceAllUsesWith(Choice);
  cast<SelectInst>(Choice)->setOperand(2, Call);
}

// A call of the shared declaration of intrinsic Id (named with Suffix);
// null when the module holds the name otherwise.
CallInst *callQuery(Module &M, GLSLIRBuilder &Builder, uint8_t Id, Type *Result,
                    ArrayRef<Value *> Args, const char *Suffix = "") {
  return emitIntrinsicCall(Builder, M, Id, Result, Args.data(), Args.size(), Suffix, false);
}

// The declared query function Name with type T that still needs a body.
Function *queryToDefine(Module &M, StringRef Name, FunctionType *T) {
  Function *F = M.getFunction(Name);
  // A query that no sample call needed is absent, one with a body is finished, and another type
  // would not fit the arguments the new body reads. Function types are unique in a context, so
  // comparing pointers is enough.
  if (!F || !F->isDeclaration() || F->getFunctionType() != T)
    return nullptr;
  return F;
}

// The data type "VEM::PixelUnpack" reads storage as, by the sampler's
// component kind and its precision.
uint32_t storageDataType(const FullySpecifiedType &Sampler) {
  bool High = Sampler.type.precision == GP_High;
  // The first letter of the keyword tells the component kind, and a missing keyword counts as
  // float. Any precision but high takes the second code: a highp usampler2D gives 5, a mediump one
  // 7.
  const char *Keyword = TypeKeyword(Sampler.type.typeSpecifier);
  if (Keyword && Keyword[0] == 'i')
    return High ? 4 : 6;
  if (Keyword && Keyword[0] == 'u')
    return High ? 5 : 7;
  return High ? 0 : 1;
}

// "VEM::HasConstantTexData" when the module has it with its own type.
Function *hasConstantTexDataQuery(Module &M) {
  // Unlike queryToDefine this accepts a function that already has its body, since the callers want
  // to call it, not to fill it. The variant with the Gather suffix is not considered.
  Function *F = M.getFunction(HasConstantTexDataName);
  LLVMContext &Ctx = M.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  if (!F || F->getFunctionType() != FunctionType::get(Type::getInt1Ty(Ctx), {I32, I32}, false))
    return nullptr;
  return F;
}

} // namespace

// Turns a name from the request's lists into the id the query bodies compare with. A null or
// unknown name reports a set-up error and gives 0, and then Record is not written. Callers that
// need the record test it separately from the id.
uint32_t FragmentContextUpdate::requestedSamplerId(Module &M, const char *Name,
                                                   FullySpecifiedType **Record) {
  SymbolId Id = 0;
  if (!Name || !SymTabFindByName(symbolTable, Name, &Id, false) || !Id) {
    reportContextSetupError(M, state);
    return 0;
  }
  if (Record)
    *Record =
        static_cast<FullySpecifiedType *>(SymTabGetCheckedData(state, symbolTable, Id, false, 0));
  return Id;
}

// Handles three shapes of call: a shadow sample becomes a comparison result, a gather one channel
// repeated, and a plain sample a mix chosen lane by lane. The checks ahead of the builder leave
// the module untouched; after them, a query that cannot be emitted is an internal error.
void FragmentContextUpdate::rewriteConstantTexSample(Module &M, CallInst *Call) {
  Function *Callee = Call->getCalledFunction();
  bool Gather = Callee->getName().contains(".Gather.");
  // The gathered component is argument 6.
  if (Gather && Call->arg_size() < 7)
    return;
  SamplerDescriptor Sampler;
  getSamplerDescriptorIfSampler(Call->getArgOperand(0)->getType(), Sampler);
  // A gather from a shadow sampler returns four comparison results, a shape that neither path
  // below builds.
  if (Gather && Sampler.shadow)
    return;
  Type *Result = Call->getType();
  bool Shadow = Sampler.shadow && !Gather;
  auto *Vector = dyn_cast<FixedVectorType>(Result);
  // The channel mask has four lanes: only a four-element texel fits it,
  // and only 32-bit float lanes take the texel's bits.
  if (!Shadow) {
    if (!Vector || Vector->getNumElements() != 4)
      return;
    Type *Element = Vector->getElementType();
    if (!Element->isIntegerTy() && !Element->isFloatTy())
      return;
  } else if (!Result->isFPOrFPVectorTy()) {
    return;
  }
  GLSLIRBuilder &Builder = getBuilder(M.getContext());
  Builder.SetInsertPoint(Call);
  Builder.SetCurrentDebugLocation(Call->getDebugLoc());
  Value *Id = emitGetSamplerID(*this, M, Builder, Call->getArgOperand(0));
  if (!Id)
    return;
  Type *I1 = Builder.getInt1Ty();
  Type *I32 = Builder.getInt32Ty();
  auto *Texel = FixedVectorType::get(I32, 4);
  // Only a gather names a channel. The other calls pass undef, so the body of the unsuffixed query
  // must not read this argument.
  Value *Component = Gather ? Call->getArgOperand(6) : UndefValue::get(I32);
  if (Component->getType() != I32) {
    failWithInternalError();
    return;
  }
  const char *Suffix = Gather ? GatherSuffix : "";
  CallInst *Has = callQuery(M, Builder, vem::HasConstantTexData, I1, {Id, Component}, Suffix);
  CallInst *Data = callQuery(M, Builder, vem::GetConstantTexData, Texel, {Id, Component}, Suffix);
  if (!Has || !Data) {
    failWithInternalError();
    return;
  }
  Value *Constant = nullptr;
  Value *Mask = nullptr;
  if (Shadow) {
    Value *Coordinate = Call->getArgOperand(1);
    // The reference depth is taken from the last coordinate lane, lane 2 of a three-lane
    // coordinate, or is the coordinate itself when that is a scalar.
    Value *Reference = Coordinate;
    if (auto *CoordinateVector = dyn_cast<FixedVectorType>(Coordinate->getType()))
      Reference = Builder.CreateExtractElement(
          Coordinate, Builder.getInt32(CoordinateVector->getNumElements() - 1));
    if (!Reference->getType()->isFloatTy()) {
      failWithInternalError();
      return;
    }
    CallInst *Passed = callQuery(M, Builder, vem::TexDataDepthComp, I1, {Id, Reference});
    if (!Passed) {
      failWithInternalError();
      return;
    }
    // A passed comparison reads as 1.0 and a failed one as 0.0, repeated in the lanes if the
    // result is a vector.
    Constant =
        Builder.CreateSelect(Passed, ConstantFP::get(Result, 1.0), ConstantFP::get(Result, 0.0));
    // The comparison settles the whole result, so a single condition serves instead of one per
    // lane.
    Mask = Has;
  } else {
    // Float lanes keep the bits of the word, 0x3F800000 becoming 1.0. Integer lanes are converted
    // by width, a 16-bit lane taking the low 16 bits.
    Constant = Result->isIntOrIntVectorTy() ? Builder.CreateSExtOrTrunc(Data, Result)
                                            : Builder.CreateBitCast(Data, Result);
    if (Gather) {
      // The four gathered lanes come from one channel, and the Gather variant of the query has
      // already tested that channel.
      Mask = Builder.CreateVectorSplat(4, Has);
    } else {
      CallInst *Channels =
          callQuery(M, Builder, vem::GetConstantTexMask, FixedVectorType::get(I1, 4), {Id});
      if (!Channels) {
        failWithInternalError();
        return;
      }
      // The mask query answers undef for a sampler that is not listed, so Has must force the lanes
      // to the sampled value in that case. With a channel mask of 5, lanes 0 and 2 take the texel
      // while lanes 1 and 3 stay sampled.
      Mask = Builder.CreateSelect(Has, Channels,
                                  ConstantAggregateZero::get(FixedVectorType::get(I1, 4)));
    }
  }
  wrapSampleCall(Builder, Call, Mask, Constant);
}

void FragmentContextUpdate::rewritePLSSample(Module &M, CallInst *Call) {
  Type *Result = Call->getType();
  unsigned Words = typeSizeInfo->getNumDwords(Result);
  // The storage value is reinterpreted: its words must fill the result.
  unsigned Bits = Result->getPrimitiveSizeInBits().getFixedSize();
  // Three floats are 96 bits in 3 words and pass. A 16-bit scalar does not, because at least 32
  // bits are demanded, and its sample is left as it was.
  if (Bits != 32 * std::max(Words, 1u) || Words > 4)
    return;
  GLSLIRBuilder &Builder = getBuilder(M.getContext());
  Builder.SetInsertPoint(Call);
  Builder.SetCurrentDebugLocation(Call->getDebugLoc());
  Value *Id = emitGetSamplerID(*this, M, Builder, Call->getArgOperand(0));
  if (!Id)
    return;
  Type *I32 = Builder.getInt32Ty();
  CallInst *Has = callQuery(M, Builder, vem::HasAutoPLSMapping, Builder.getInt1Ty(), {Id});
  // The query yields four words whatever the result type is; the result takes as many as it needs
  // from the front.
  CallInst *Stored =
      callQuery(M, Builder, vem::GetAutoPLSMapping, FixedVectorType::get(I32, 4), {Id});
  if (!Has || !Stored) {
    failWithInternalError();
    return;
  }
  Value *Storage = nullptr;
  if (Words == 4) {
    Storage = Builder.CreateBitCast(Stored, Result);
  } else if (Words <= 1) {
    Storage =
        Builder.CreateBitCast(Builder.CreateExtractElement(Stored, Builder.getInt32(0)), Result);
  } else {
    // A bitcast cannot change the number of bits, so two or three words are first collected in a
    // vector of exactly the result's size.
    Value *Packed = UndefValue::get(FixedVectorType::get(I32, Words));
    for (unsigned J = 0; J < Words; ++J)
      Packed = Builder.CreateInsertElement(
          Packed, Builder.CreateExtractElement(Stored, Builder.getInt32(J)), Builder.getInt32(J));
    Storage = Builder.CreateBitCast(Packed, Result);
  }
  wrapSampleCall(Builder, Call, Has, Storage);
}

// Puts a second sample, taken at the fragment's position, beside the original one. Both stay in
// the code and the select only picks between their results.
void FragmentContextUpdate::rewriteScreenSpaceSample(Module &M, CallInst *Call) {
  GLSLIRBuilder &Builder = getBuilder(M.getContext());
  Builder.SetInsertPoint(Call);
  Builder.SetCurrentDebugLocation(Call->getDebugLoc());
  Value *Coordinate = Call->getArgOperand(1);
  // The position is requested in the coordinate's own type, so that it can take the coordinate's
  // place without a conversion.
  CallInst *Position = emitIntrinsicCall(Builder, M, vem::GetSampleFragCoord, Coordinate->getType(),
                                         nullptr, 0, "", true);
  if (!Position) {
    failWithInternalError();
    return;
  }
  // The position inherits the coordinate's fast-math flags and precision. An integer position can
  // carry no such flags, hence the test.
  if (isa<FPMathOperator>(Position)) {
    PrecisionInfo Precision = getPrecisionInfo(Coordinate);
    PrecisionInserter::applyPrecision(Precision.fastMathFlags, Precision.mediumPrecision, Position);
  }
  CallInst *Nearest = rewriteNNLODCall(M, Builder, Call, Position);
  if (!Nearest) {
    failWithInternalError();
    return;
  }
  Value *Id = emitGetSamplerID(*this, M, Builder, Call->getArgOperand(0));
  if (!Id)
    return;
  CallInst *Has = callQuery(M, Builder, vem::HasScreenSpaceCoords, Builder.getInt1Ty(), {Id});
  if (!Has) {
    failWithInternalError();
    return;
  }
  wrapSampleCall(Builder, Call, Has, Nearest);
}

// Writes each body as one straight block with a comparison per entry, so the cost of a query grows
// with the length of the list. The plain and the Gather variants are separate functions, and each
// is written only if some sample call declared it.
bool FragmentContextUpdate::defineConstantTexQueries(Module &M) {
  LLVMContext &Ctx = M.getContext();
  GLSLIRBuilder &Builder = getBuilder(Ctx);
  Type *I1 = Builder.getInt1Ty();
  Type *I32 = Builder.getInt32Ty();
  Type *Float = Builder.getFloatTy();
  auto *Texel = FixedVectorType::get(I32, 4);
  auto *Channels = FixedVectorType::get(I1, 4);
  const ConstantTextureData *Entries = state->constantTexData;
  uint32_t Count = state->constantTexDataCount;
  bool Generated = false;
  auto StartBody = [&](Function &F) {
    Builder.SetInsertPoint(BasicBlock::Create(Ctx, "body", &F));
    // The builder still holds the location of the last code it emitted, which belongs to another
    // function and must not be attached to this body.
    Builder.SetCurrentDebugLocation(DebugLoc());
  };

  for (bool Gather : {false, true}) {
    std::string Suffix = Gather ? GatherSuffix : "";
    if (Function *F = queryToDefine(M, std::string(HasConstantTexDataName) + Suffix,
                                    FunctionType::get(I1, {I32, I32}, false))) {
      StartBody(*F);
      // False is the answer for an id that no entry matches, which keeps the sampled value in use.
      Value *Result = Builder.getFalse();
      for (uint32_t I = 0; I < Count; ++I) {
        FullySpecifiedType *Record = nullptr;
        uint32_t Id = requestedSamplerId(M, Entries[I].name, &Record);
        // An array of samplers never has constant data.
        if (!Id || !Record || Record->type.arrayDimensionCount)
          continue;
        Value *Same = Builder.CreateICmpEQ(F->getArg(0), Builder.getInt32(Id));
        if (Gather) {
          // With a channel mask of 5, component 1 gives 5 & 2 = 0 and is sampled, while component
          // 2 gives 5 & 4 = 4 and is constant.
          Value *Bit = Builder.CreateShl(Builder.getInt32(1), F->getArg(1));
          Value *Listed = Builder.CreateAnd(Builder.getInt32(Entries[I].channelMask), Bit);
          Same = Builder.CreateAnd(Same, Builder.CreateICmpNE(Listed, Builder.getInt32(0)));
        }
        Result = Builder.CreateOr(Result, Same);
      }
      Builder.CreateRet(Result);
      Generated = true;
    }
    if (Function *F = queryToDefine(M, std::string("VEM::GetConstantTexData") + Suffix,
                                    FunctionType::get(Texel, {I32, I32}, false))) {
      StartBody(*F);
      // Undef stands for samplers that are not listed. The selects in rewriteConstantTexSample
      // take this data only where the matching Has query is true.
      Value *Result = UndefValue::get(Texel);
      for (uint32_t I = 0; I < Count; ++I) {
        uint32_t Id = requestedSamplerId(M, Entries[I].name, nullptr);
        if (!Id)
          continue;
        Value *Words = ConstantDataVector::get(Ctx, makeArrayRef(Entries[I].texel));
        // A gather reads one channel of four texels. With a constant texture these are equal, so
        // the chosen word fills the four lanes.
        if (Gather)
          Words = Builder.CreateVectorSplat(4, Builder.CreateExtractElement(Words, F->getArg(1)));
        // The chain so far is the false operand, so if a sampler is listed twice the later entry
        // wins.
        Result = Builder.CreateSelect(Builder.CreateICmpEQ(F->getArg(0), Builder.getInt32(Id)),
                                      Words, Result);
      }
      Builder.CreateRet(Result);
      Generated = true;
    }
  }
  if (Function *F =
          queryToDefine(M, "VEM::GetConstantTexMask", FunctionType::get(Channels, {I32}, false))) {
    StartBody(*F);
    Value *Result = UndefValue::get(Channels);
    for (uint32_t I = 0; I < Count; ++I) {
      uint32_t Id = requestedSamplerId(M, Entries[I].name, nullptr);
      if (!Id)
        continue;
      // Bit 0 goes to lane 0: a mask of 5 becomes <1, 0, 1, 0>.
      SmallVector<Constant *, 4> Bits;
      for (unsigned C = 0; C < 4; ++C)
        Bits.push_back(ConstantInt::get(I1, (Entries[I].channelMask >> C) & 1));
      Result = Builder.CreateSelect(Builder.CreateICmpEQ(F->getArg(0), Builder.getInt32(Id)),
                                    ConstantVector::get(Bits), Result);
    }
    Builder.CreateRet(Result);
  }
  if (Function *F =
          queryToDefine(M, "VEM::TexDataDepthComp", FunctionType::get(I1, {I32, Float}, false))) {
    StartBody(*F);
    Value *Result = UndefValue::get(I1);
    for (uint32_t I = 0; I < Count; ++I) {
      const ConstantTextureData &Entry = Entries[I];
      if (Entry.comparison == 0)
        continue;
      // A comparison decides the whole texel, and only eight exist.
      if (Entry.channelMask != AllChannels || Entry.comparison > 8) {
        reportContextSetupError(M, state);
        continue;
      }
      uint32_t Id = requestedSamplerId(M, Entry.name, nullptr);
      if (!Id)
        continue;
      Value *Reference = F->getArg(1);
      bool Clamped = Entry.clamp != 0;
      if (Clamped) {
        // maxnum returns its other operand when one is NaN, so a clamped NaN reference becomes
        // 0.0. After both steps the reference lies between 0.0 and 1.0.
        Reference = Builder.CreateBinaryIntrinsic(Intrinsic::maxnum, Reference,
                                                  ConstantFP::get(Float, 0.0));
        Reference = Builder.CreateBinaryIntrinsic(Intrinsic::minnum, Reference,
                                                  ConstantFP::get(Float, 1.0));
      }
      float Depth;
      // The depth is held as the bit pattern in the first texel word; copying the bytes reads it
      // as a float without breaking the aliasing rules.
      std::memcpy(&Depth, &Entry.texel[0], sizeof(Depth));
      bool DepthZero = Depth == 0.0f;
      bool DepthOne = Depth == 1.0f;
      CmpInst::Predicate Predicate = CmpInst::FCMP_FALSE;
      // The reference is the left operand: code 6 with a depth of 0.5 passes a reference of 0.25.
      // A clamped reference can be neither above 1.0 nor below 0.0, so codes 1 and 6 have a fixed
      // answer at depth 1.0, and codes 3 and 4 at depth 0.0.
      switch (Entry.comparison) {
      case 1:
        Predicate = Clamped && DepthOne ? CmpInst::FCMP_FALSE : CmpInst::FCMP_OGT;
        break;
      case 2:
        Predicate = CmpInst::FCMP_OEQ;
        break;
      case 3:
        Predicate = Clamped && DepthZero ? CmpInst::FCMP_TRUE : CmpInst::FCMP_OGE;
        break;
      case 4:
        Predicate = Clamped && DepthZero ? CmpInst::FCMP_FALSE : CmpInst::FCMP_OLT;
        break;
      case 5:
        Predicate = CmpInst::FCMP_ONE;
        break;
      case 6:
        Predicate = Clamped && DepthOne ? CmpInst::FCMP_TRUE : CmpInst::FCMP_OLE;
        break;
      case 7:
        Predicate = CmpInst::FCMP_FALSE;
        break;
      // Code 8 arrives here; 0 and values above 8 were turned away before the body was extended.
      default:
        Predicate = CmpInst::FCMP_TRUE;
        break;
      }
      Value *Passed = Builder.CreateFCmp(Predicate, Reference, ConstantFP::get(Float, Depth));
      Result = Builder.CreateSelect(Builder.CreateICmpEQ(F->getArg(0), Builder.getInt32(Id)),
                                    Passed, Result);
    }
    Builder.CreateRet(Result);
    Generated = true;
  }
  return Generated;
}

bool FragmentContextUpdate::definePLSQueries(Module &M) {
  if (!state->autoPLSMappingCount || !state->autoPLSMappings)
    return false;
  LLVMContext &Ctx = M.getContext();
  GLSLIRBuilder &Builder = getBuilder(Ctx);
  Type *I1 = Builder.getInt1Ty();
  Type *I32 = Builder.getInt32Ty();
  auto *Texel = FixedVectorType::get(I32, 4);
  Function *Has = queryToDefine(M, HasAutoPLSMappingName, FunctionType::get(I1, {I32}, false));
  Function *Get = queryToDefine(M, GetAutoPLSMappingName, FunctionType::get(Texel, {I32}, false));
  // rewritePLSSample emits calls of both queries together, so the bodies are written as a pair or
  // not at all.
  if (!Has || !Get)
    return false;
  const AutoPLSMapping *Entries = state->autoPLSMappings;
  uint32_t Count = state->autoPLSMappingCount;

  Builder.SetInsertPoint(BasicBlock::Create(Ctx, "body", Has));
  Builder.SetCurrentDebugLocation(DebugLoc());
  // Null only until the first entry. The count was checked above, so the loop sets a value before
  // the return reads it.
  Value *Listed = nullptr;
  for (uint32_t I = 0; I < Count; ++I) {
    uint32_t Id = requestedSamplerId(M, Entries[I].name, nullptr);
    if (!Id) {
      // requestedSamplerId has already reported the unknown name. The function still needs a value
      // to return, and undef serves.
      Listed = UndefValue::get(I1);
      break;
    }
    Value *Same = Builder.CreateICmpEQ(Has->getArg(0), Builder.getInt32(Id));
    Listed = Listed ? Builder.CreateOr(Listed, Same) : Same;
  }
  // Constant texels win over storage.
  if (Function *Constant = hasConstantTexDataQuery(M)) {
    // The unsuffixed query does not read its channel argument, so 0 stands for the whole sampler.
    // A sampler with only some constant channels is refused here too, and its remaining channels
    // come from the real sample.
    Value *HasConstant = Builder.CreateCall(Constant, {Has->getArg(0), Builder.getInt32(0)});
    Listed = Builder.CreateSelect(Listed, Builder.CreateNot(HasConstant), Builder.getFalse());
  }
  Builder.CreateRet(Listed);

  Builder.SetInsertPoint(BasicBlock::Create(Ctx, "body", Get));
  Value *Result = UndefValue::get(Texel);
  for (uint32_t I = 0; I < Count; ++I) {
    FullySpecifiedType *Record = nullptr;
    uint32_t Id = requestedSamplerId(M, Entries[I].name, &Record);
    if (!Id) {
      Result = UndefValue::get(Texel);
      break;
    }
    if (!Record)
      continue;
    uint32_t Format = Entries[I].format;
    uint32_t Code = 0, Flag = 0;
    // Formats count from 1: format 5 reads row 4, which is code 9 and flag 0. A format outside 1
    // to 16 passes 0 for both.
    if (Format >= 1 && Format <= 16) {
      Code = StorageUnpackCodes[Format - 1][0];
      Flag = StorageUnpackCodes[Format - 1][1];
    }
    Value *Args[] = {Builder.getInt32(Entries[I].word), Builder.getInt32(storageDataType(*Record)),
                     Builder.getInt32(Code), Builder.getInt32(Flag)};
    // The unpack calls are not guarded by the id; the select after each one decides whether its
    // value is used.
    CallInst *Unpacked = emitIntrinsicCall(Builder, M, vem::PixelUnpack, Texel, Args, 4, "", true);
    if (!Unpacked) {
      failWithInternalError();
      break;
    }
    Result = Builder.CreateSelect(Builder.CreateICmpEQ(Get->getArg(0), Builder.getInt32(Id)),
                                  Unpacked, Result);
  }
  Builder.CreateRet(Result);
  return true;
}

bool FragmentContextUpdate::defineScreenSpaceQuery(Module &M) {
  if (!state->screenSpaceSamplerCount || !state->screenSpaceSamplers)
    return false;
  LLVMContext &Ctx = M.getContext();
  GLSLIRBuilder &Builder = getBuilder(Ctx);
  Type *I1 = Builder.getInt1Ty();
  Function *F = queryToDefine(M, HasScreenSpaceCoordsName,
                              FunctionType::get(I1, {Builder.getInt32Ty()}, false));
  if (!F)
    return false;
  Builder.SetInsertPoint(BasicBlock::Create(Ctx, "body", F));
  Builder.SetCurrentDebugLocation(DebugLoc());
  Value *Listed = nullptr;
  for (uint32_t I = 0; I < state->screenSpaceSamplerCount; ++I) {
    uint32_t Id = requestedSamplerId(M, state->screenSpaceSamplers[I], nullptr);
    if (!Id) {
      Listed = UndefValue::get(I1);
      break;
    }
    Value *Same = Builder.CreateICmpEQ(F->getArg(0), Builder.getInt32(Id));
    Listed = Listed ? Builder.CreateOr(Listed, Same) : Same;
  }
  // Constant texels, then storage, win over the fragment's position.
  if (Function *Constant = hasConstantTexDataQuery(M)) {
    Value *HasConstant = Builder.CreateCall(Constant, {F->getArg(0), Builder.getInt32(0)});
    Listed = Builder.CreateSelect(Listed, Builder.CreateNot(HasConstant), Builder.getFalse());
  }
  Function *Storage = M.getFunction(HasAutoPLSMappingName);
  // Both queries map a sampler id to a bool, so the type of F serves for the check. The constant
  // test above is still needed, because the storage query may be absent from the module.
  if (Storage && Storage->getFunctionType() == F->getFunctionType()) {
    Value *HasStorage = Builder.CreateCall(Storage, {F->getArg(0)});
    Listed = Builder.CreateSelect(Listed, Builder.CreateNot(HasStorage), Builder.getFalse());
  }
  Builder.CreateRet(Listed);
  return true;
}

void FragmentContextUpdate::defineSamplerQueries(Module &M) {
  bool Generated = false;
  // The constant step is guarded here, whereas the two steps after it test their own lists.
  if (state->constantTexDataCount && state->constantTexData)
    Generated |= defineConstantTexQueries(M);
  // The compound assignment evaluates its right side whatever Generated holds, so no step is
  // skipped because an earlier one wrote a body.
  Generated |= definePLSQueries(M);
  Generated |= defineScreenSpaceQuery(M);
  // The base class runs last and finds the bodies written above in place.
  ContextUpdate::defineSamplerQueries(M);
  if (Generated)
    *passRequests |= GeneratedBodyRequests;
}

} // namespace pxc
