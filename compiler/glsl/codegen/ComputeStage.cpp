//===- ComputeStage.cpp - Bodies of the compute invocation ids ------------===//
//
// A compute shader reads its ids through calls of "VEM::" functions that
// the translation of its built-ins only declared. After main's body they
// get their bodies from the hardware's local and group ids and from the
// work-group size, which is known when the shader is compiled.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/PrologueInsertPoint.h"
#include "glsl/codegen/StageBuiltinAccess.h"
#include "glsl/codegen/StageTranslators.h"
#include "glsl/codegen/SubgroupBodies.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/support/CompilerState.h"
#include "llvmcompat/TypedPointers.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t QZMWorkitemsTotalSize = 122;
constexpr uint32_t QZMBarrierCoefID = 183;
// Work-groups up to this size synchronise without the coefficient.
constexpr uint32_t LargestPlainBarrierGroup = 128;

// F when it is still a declaration of the given type.
Function *undefinedFunction(Module &M, StringRef Name, FunctionType *Type) {
  Function *F = M.getFunction(Name);
  if (!F || !F->isDeclaration() || F->getFunctionType() != Type)
    return nullptr;
  return F;
}

// A vector of three i32 from the calls of the target's id query (one per
// dimension; a dimension of size 1 reads 0 when Sizes is given).
Value *queryIds(AST_Translator &T, ZYTIntrinsic Query, const uint32_t *Sizes) {
  GLSLIRBuilder &B = T.builder;
  auto *Type = FunctionType::get(B.getInt32Ty(), {B.getInt32Ty()}, false);
  Function *Id = getOrInsertZYTIntrinsic(*T.module, Query, Type);
  if (!Id || Id->getFunctionType() != Type)
    return nullptr;
  Value *Vector = UndefValue::get(FixedVectorType::get(B.getInt32Ty(), 3));
  for (uint32_t D = 0; D < 3; ++D) {
    Value *Component = B.getInt32(0);
    if (!Sizes || D == 0 || Sizes[D] != 1) {
      CallInst *Call = B.CreateCall(Id, {B.getInt32(D)});
      Call->setTailCall();
      Component = Call;
    }
    Vector = B.CreateInsertElement(Vector, Component, B.getInt32(D));
  }
  return Vector;
}

} // namespace

uint32_t AST_Translator::workGroupSize(unsigned Dimension) const {
  if (!state || Dimension > 2 || !state->localSizeDeclared[Dimension])
    return 1;
  return state->localSize[Dimension];
}

void AST_Translator::defineLocalInvocationIndex(Function *F, Value *LocalId) {
  builder.SetInsertPoint(BasicBlock::Create(*context, "", F));
  uint32_t X = workGroupSize(0), Y = workGroupSize(1);
  Value *Id = loadBuiltin(*this, LocalId);
  Value *Rows =
      builder.CreateMul(builder.CreateExtractElement(Id, uint64_t(1)), builder.getInt32(X));
  Value *Planes =
      builder.CreateMul(builder.CreateExtractElement(Id, uint64_t(2)), builder.getInt32(X * Y));
  builder.CreateRet(builder.CreateAdd(builder.CreateExtractElement(Id, uint64_t(0)),
                                      builder.CreateAdd(Planes, Rows)));
}

void ComputeASTTranslator::emitStageBuiltins() {
  IRBuilderBase::InsertPointGuard Guard(builder);
  Type *I32 = builder.getInt32Ty();
  auto *Ids = FixedVectorType::get(I32, 3);
  auto *IdsType = FunctionType::get(Ids, false);
  auto *IndexType = FunctionType::get(I32, false);
  const uint32_t Sizes[] = {workGroupSize(0), workGroupSize(1), workGroupSize(2)};

  Value *LocalId = findBuiltinValue(bivar::LocalInvocationID);
  Value *GroupId = findBuiltinValue(bivar::WorkGroupID);
  Value *GlobalId = findBuiltinValue(bivar::GlobalInvocationID);

  if (GlobalId) {
    if (!LocalId)
      LocalId = getBuiltinVariable(bivar::LocalInvocationID, 0);
    if (!GroupId)
      GroupId = getBuiltinVariable(bivar::WorkGroupID, 0);
    if (!LocalId || !GroupId)
      return;
    if (Function *F = undefinedFunction(*module, "VEM::ComputeGlobalInvocationID", IdsType)) {
      builder.SetInsertPoint(BasicBlock::Create(*context, "", F));
      auto *SizeType = FunctionType::get(I32, {I32}, false);
      Function *GroupSize =
          declareIntrinsic(*module, vem::GetLocalWorkgroupSize, SizeType, "", true);
      if (!GroupSize) {
        failWithInternalError();
        return;
      }
      Value *Group = loadBuiltin(*this, GroupId);
      Value *Local = loadBuiltin(*this, LocalId);
      Value *First = UndefValue::get(Ids);
      for (uint32_t D = 0; D < 3; ++D) {
        Value *Size = builder.CreateCall(GroupSize, {builder.getInt32(D)});
        Value *Product = builder.CreateMul(builder.CreateExtractElement(Group, uint64_t(D)), Size);
        First = builder.CreateInsertElement(First, Product, builder.getInt32(D));
      }
      builder.CreateRet(builder.CreateAdd(First, Local));
    }
    // Without the total size the anchor is only left out.
    if (uint32_t Id = declareBuiltinVariable(shaderType, QZMWorkitemsTotalSize, 0, 0)) {
      declaredBuiltins.push_back(DeclaredBuiltin{QZMWorkitemsTotalSize, 0, 0, Id});
      if (Value *Total = translateGlobalSymbol(Id, false)) {
        PrologueInsertPoint Place(*this, false, AllPrologue);
        emitPrologueAnchor({Total->getType(), GlobalId->getType()}, {Total, GlobalId}, false, true);
      }
    }
    if (hasError)
      return;
  }

  if (findBuiltinValue(bivar::LocalInvocationIndex)) {
    if (!LocalId)
      LocalId = getBuiltinVariable(bivar::LocalInvocationID, 0);
    if (!LocalId)
      return;
    if (Function *F = undefinedFunction(*module, "VEM::ComputeLocalInvocationIndex", IndexType))
      defineLocalInvocationIndex(F, LocalId);
  }

  // The sub-group id counts from the local index, which needs the local
  // id; declaring it makes the read that the local id body below serves.
  if (!LocalId && module->getFunction("VEM::GetSubgroupID")) {
    LocalId = getBuiltinVariable(bivar::LocalInvocationID, 0);
    if (!LocalId)
      return;
  }

  if (Function *F = module->getFunction("VEM::ComputeLocalInvocationID")) {
    moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
    if ((F = undefinedFunction(*module, F->getName(), IdsType))) {
      builder.SetInsertPoint(BasicBlock::Create(*context, "", F));
      Value *Local = queryIds(*this, ZYTIntrinsic::ugetlocalid, Sizes);
      if (!Local) {
        failWithInternalError();
        return;
      }
      builder.CreateRet(Local);
    }
  }
  if (Function *F = module->getFunction("VEM::ComputeWorkGroupID")) {
    moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
    if ((F = undefinedFunction(*module, F->getName(), IdsType))) {
      builder.SetInsertPoint(BasicBlock::Create(*context, "", F));
      Value *Group = queryIds(*this, ZYTIntrinsic::ugetgroupid, nullptr);
      if (!Group) {
        failWithInternalError();
        return;
      }
      builder.CreateRet(Group);
    }
  }

  // A product of 0 wraps round and counts as large.
  uint32_t Invocations = Sizes[0] * Sizes[1] * Sizes[2];
  if (moduleResult && moduleResult->barrierCount &&
      Invocations - 1 > LargestPlainBarrierGroup - 1) {
    Value *Coefficient = getBuiltinVariable(QZMBarrierCoefID, 0);
    if (!Coefficient || !anchorInPrologue({Coefficient}))
      return;
  }

  const GLSLCompilerData *Data = state ? state->owner : nullptr;
  uint32_t SubgroupSize = Data ? uint32_t(Data->builtInLimits[GLSL_LIMIT_SUBGROUP_SIZE]) : 0;
  // A failed sub-group id leaves both bodies out; the count is still made.
  if (Function *F = module->getFunction("VEM::GetSubgroupID")) {
    Function *Index =
        declareIntrinsic(*module, vem::ComputeLocalInvocationIndex, IndexType, "", false);
    // Dividing by the sub-group size needs one that exists.
    if (!isSupportedSubgroupSize(SubgroupSize) || F->getFunctionType() != IndexType ||
        !F->isDeclaration() || !LocalId || !Index) {
      if (!hasError)
        failWithInternalError();
    } else {
      if (Index->isDeclaration())
        defineLocalInvocationIndex(Index, LocalId);
      builder.SetInsertPoint(BasicBlock::Create(*context, "", F));
      builder.CreateRet(
          builder.CreateUDiv(builder.CreateCall(Index), builder.getInt32(SubgroupSize)));
    }
  }
  if (Function *F = undefinedFunction(*module, "VEM::GetNumSubGroups", IndexType)) {
    uint32_t Count = SubgroupSize ? (Invocations + SubgroupSize - 1) / SubgroupSize : 0;
    builder.SetInsertPoint(BasicBlock::Create(*context, "", F));
    builder.CreateRet(builder.getInt32(Count));
  }
}

} // namespace pxc
