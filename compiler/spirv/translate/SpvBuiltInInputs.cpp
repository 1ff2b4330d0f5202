//===- SpvBuiltInInputs.cpp - Values of the built-in inputs ---------------===//
//
// After the steps, built-in inputs are module variables. Each is given its
// value once at the start of the entry point; later reads are plain loads.
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/MDBuilder.h"

using namespace llvm;

namespace pxc {

namespace {

// Emits the code that fills the built-in input variables at the builder's current position.
// initBuiltInInputs looks each variable up, gets its value from a built-in call, an intrinsic, a
// compile-time constant or other built-ins, and stores it. Derived values are read back from the
// variables of their sources, so the block for a source must come before the block that uses it,
// as LocalInvocationId does before LocalInvocationIndex and that before SubgroupId. An absent
// variable is skipped, whereas a derived one without its source mostly fails the translation. The
// sub-group helpers take their size from CompileContext, or 1 without a context.
constexpr unsigned ReadOnlyAttributes = 5; // nounwind, readonly

} // namespace

// Callers take null to mean that the built-in is not there as a variable; initBuiltInInputs then
// emits nothing for it unless another built-in depends on it.
SpvVariable *SpvToLlvmTranslator::findBuiltInVariable(uint32_t BuiltIn) {
  return spvDynCast<SpvVariable>(Module.findBuiltInObject(BuiltIn));
}

// Gives null, and emits no load, when the variable has no LLVM value or its data type cannot be
// translated. Callers must test the result before they compute with it.
Value *SpvToLlvmTranslator::loadVariable(SpvVariable *Variable) {
  Value *Pointer = getValue(Variable);
  Type *T = Pointer ? translateType(Variable->getDataType()) : nullptr;
  return T ? loadWithAccess(T, Pointer) : nullptr;
}

// A null value is ignored, so callers can pass on the result of a step that may have failed
// without testing it first.
void SpvToLlvmTranslator::storeVariable(SpvVariable *Variable, Value *V) {
  if (!V)
    return;
  if (Value *Pointer = getValue(Variable))
    storeWithAccess(V, Pointer);
}

// Addresses element Index of an array variable. The leading 0 steps through the global's pointer,
// and Index then selects the element. Null when the variable's value is not a global.
Value *SpvToLlvmTranslator::getFirstElementAddress(SpvVariable *Variable, Value *Index) {
  auto *Pointer = dyn_cast_or_null<GlobalVariable>(getValue(Variable));
  if (!Pointer)
    return nullptr;
  Type *Value = Pointer->getValueType();
  std::vector<llvm::Value *> Indices{Builder.getInt32(0), Index};
  // An element that is a struct holds its value in field 0, so a third index of 0 goes down to it:
  // { 0, Index, 0 } instead of { 0, Index }.
  Type *Element = isa<ArrayType>(Value) ? Value->getArrayElementType() : nullptr;
  if (Element && Element->isStructTy())
    Indices.push_back(Builder.getInt32(0));
  // Without an array there is nothing to index: Index is dropped and the address of the whole
  // variable is returned.
  if (!Element)
    return Builder.CreateInBoundsGEP(Value, Pointer, {Builder.getInt32(0)});
  return Builder.CreateInBoundsGEP(Value, Pointer, Indices);
}

// Suits inputs whose whole value is the result of one call without arguments. If the type does not
// translate or the call cannot be made, the variable is left unwritten.
void SpvToLlvmTranslator::initBuiltInFromCall(SpvVariable *Variable, StringRef Name) {
  SpvType *Pointee = Variable->getDataType();
  const bool Bool = Pointee && Pointee->getKind() == SpvObjectKind::TypeBool;
  // A boolean is returned by the call as i1 but kept in its variable as i8, so it is widened below
  // before the store.
  Type *Return = Bool ? Builder.getInt1Ty() : translateType(Pointee);
  if (!Return)
    return;
  CallInst *Call = callBuiltin(Name, {}, {}, Return, ReadOnlyAttributes, false, false);
  if (Call)
    storeVariable(Variable, Bool ? boolToInt8(Call) : Call);
}

// Builds a vector input with one intrinsic call per dimension, passing the dimension number 0, 1
// or 2. Sizes may be null, which means that no upper bound is known for the result.
void SpvToLlvmTranslator::initWorkItemBuiltIn(SpvVariable *Variable, StringRef Intrinsic,
                                              const uint32_t *Sizes) {
  auto *Vector = dyn_cast_or_null<FixedVectorType>(translateType(Variable->getDataType()));
  if (!Vector)
    return;
  Type *I32 = Builder.getInt32Ty();
  FunctionType *Type = FunctionType::get(I32, {I32}, false);
  // Each lane starts undefined and is overwritten in the loop. Lanes after the third, if the
  // vector has them, stay undefined.
  Value *Result = UndefValue::get(Vector);
  for (uint32_t I = 0; I < Vector->getNumElements() && I < 3; ++I) {
    CallInst *Call = callZytIntrinsic(Intrinsic, Type, {Builder.getInt32(I)});
    if (!Call)
      return;
    // The range is half open: a size of 8 tells LLVM that the id is 0 to 7. For a size of 0 both
    // ends are equal, createRange gives null, and the call carries no range.
    if (Sizes)
      Call->setMetadata(LLVMContext::MD_range, MDB.createRange(APInt(32, 0), APInt(32, Sizes[I])));
    Result = Builder.CreateInsertElement(Result, Call, uint64_t(I));
  }
  storeVariable(Variable, Result);
}

// The lane is the instance number modulo the sub-group size. It loads the InstanceNumber variable,
// so that must have been initialised before this code runs.
Value *SpvToLlvmTranslator::getSubgroupLocalInvocationId() {
  const uint32_t Size = CompileContext ? CompileContext->getSubgroupSize() : 1;
  // One lane or fewer needs no instance number, so the built-in may be absent here. This also
  // keeps a size of 0 away from the remainder below.
  if (Size <= 1)
    return Builder.getInt32(0);
  SpvVariable *Instance = findBuiltInVariable(spvtr::BuiltInInstanceNumber);
  if (!Instance)
    return fail("Internal error: the sub-group lane needs the instance number built-in.");
  Value *Number = loadVariable(Instance);
  // For sizes above 64 the number is used as the lane unchanged. Up to 64 it wraps: instance 70
  // with size 32 is lane 6.
  if (!Number || Size > 64)
    return Number;
  return Builder.CreateURem(Number, ConstantInt::get(Number->getType(), Size));
}

// The narrowest of 32, 64, 128 and 256 bits that has a bit for each lane, with 256 as the ceiling.
// A size of 48 gives 64 bits.
IntegerType *SpvToLlvmTranslator::getSubgroupMaskType() {
  const uint32_t Size = CompileContext ? CompileContext->getSubgroupSize() : 1;
  const unsigned Bits = Size <= 32 ? 32 : Size <= 64 ? 64 : Size <= 128 ? 128 : 256;
  return Builder.getIntNTy(Bits);
}

// One set bit for each lane of a full sub-group: size 24 gives 0x00FFFFFF in a 32-bit mask. The
// minimum is needed because getLowBitsSet does not accept more bits than the type has.
Constant *SpvToLlvmTranslator::getActiveLanesMask() {
  const uint32_t Size = CompileContext ? CompileContext->getSubgroupSize() : 1;
  IntegerType *T = getSubgroupMaskType();
  return ConstantInt::get(
      T, APInt::getLowBitsSet(T->getBitWidth(), std::min<unsigned>(Size, T->getBitWidth())));
}

// Spreads the integer mask over the vector's lanes, lowest bits first. With size 64 and 32-bit
// elements, lane 0 gets bits 0 to 31 and lane 1 bits 32 to 63; the other lanes stay zero.
Value *SpvToLlvmTranslator::maskToVector(Value *Mask, FixedVectorType *Vector) {
  const uint32_t Size = CompileContext ? CompileContext->getSubgroupSize() : 1;
  Type *Element = Vector->getElementType();
  const unsigned Width = Element->getIntegerBitWidth();
  // Rounded up, so size 40 with 32-bit elements uses 2 lanes. Stopping there also keeps the shift
  // below the mask's width, since a shift by the full width or more is poison in LLVM.
  const unsigned Used = (Size + Width - 1) / Width;
  Value *Result = Constant::getNullValue(Vector);
  for (unsigned I = 0; I < Used && I < Vector->getNumElements(); ++I) {
    Value *Part = I ? Builder.CreateLShr(Mask, ConstantInt::get(Mask->getType(), I * Width)) : Mask;
    Part = Builder.CreateZExtOrTrunc(Part, Element);
    Result = Builder.CreateInsertElement(Result, Part, uint64_t(I));
  }
  return Result;
}

// Selects the built-in by shading rate, then limits its mask to the bits of the compile context's
// filter.
Value *SpvToLlvmTranslator::getCoverageMask() {
  const char *Name = Module.isSampleRateShading() ? "VEM::SaveSampleMask.SampleRate"
                                                  : "VEM::SaveSampleMask.PixelRate";
  Value *Mask = callBuiltin(Name, {}, {}, Builder.getInt32Ty(), ReadOnlyAttributes, false, false);
  const uint32_t Filter = CompileContext ? CompileContext->getCoverageMaskFilter() : 0;
  // A filter of 0 means no filter; it does not clear the mask.
  if (Mask && Filter)
    Mask = Builder.CreateAnd(Mask, Builder.getInt32(Filter));
  return Mask;
}

// Blocks are ordered by dependency, so a new derived built-in belongs after its sources. An early
// return abandons the inputs that follow as well, not just the one at hand.
void SpvToLlvmTranslator::initBuiltInInputs() {
  const uint32_t Model = Module.getExecutionModel();
  const SpvWorkgroupSize Workgroup = Module.getWorkgroupSize();
  const uint32_t Sizes[3] = {Workgroup.X, Workgroup.Y, Workgroup.Z};
  const uint32_t SubgroupSize = CompileContext ? CompileContext->getSubgroupSize() : 1;

  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInInstanceNumber)) {
    Type *I32 = Builder.getInt32Ty();
    CallInst *Call =
        callBuiltin("::VEM::GetInstanceNum", {}, {}, I32, ReadOnlyAttributes, true, false);
    if (Call) {
      // Tells LLVM that the instance number is 0 to 127, which lets it simplify the sub-group
      // arithmetic built on it.
      Call->setMetadata(LLVMContext::MD_range, MDB.createRange(APInt(32, 0), APInt(32, 128)));
      storeVariable(V, Call);
    }
  }
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInLocalInvocationId))
    initWorkItemBuiltIn(V, "ugetlocalid", Sizes);
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInWorkgroupId))
    initWorkItemBuiltIn(V, "ugetgroupid", nullptr);
  // Computed per lane as group * size + local: group 2 of size 8 with local id 3 gives 19. Both
  // operands are read from variables that the two blocks above have filled.
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInGlobalInvocationId)) {
    SpvVariable *Group = findBuiltInVariable(spvtr::BuiltInWorkgroupId);
    SpvVariable *Local = findBuiltInVariable(spvtr::BuiltInLocalInvocationId);
    if (!Group || !Local) {
      fail("Internal error: GlobalInvocationId needs WorkgroupId and LocalInvocationId.");
      return;
    }
    Value *GroupId = loadVariable(Group);
    Value *LocalId = loadVariable(Local);
    if (!GroupId || !LocalId)
      return;
    auto *Vector = cast<FixedVectorType>(GroupId->getType());
    std::vector<Constant *> SizeLanes;
    // The multiplier needs as many lanes as the id vector. Lanes beyond the three dimensions get
    // 1, which leaves the group id unscaled.
    for (unsigned I = 0; I < Vector->getNumElements(); ++I)
      SizeLanes.push_back(ConstantInt::get(Vector->getElementType(), I < 3 ? Sizes[I] : 1));
    storeVariable(
        V, Builder.CreateAdd(Builder.CreateMul(GroupId, ConstantVector::get(SizeLanes)), LocalId));
  }
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInLocalInvocationIndex)) {
    SpvVariable *Local = findBuiltInVariable(spvtr::BuiltInLocalInvocationId);
    Value *LocalId = Local ? loadVariable(Local) : nullptr;
    if (!LocalId) {
      fail("Internal error: LocalInvocationIndex needs LocalInvocationId.");
      return;
    }
    // Flattens the local id with x running fastest. For a workgroup of 8 x 4 x 1, local id (3, 2,
    // 0) gives 3 + 2 * 8 = 19.
    Value *Index = Builder.getInt32(0);
    uint32_t Stride = 1;
    for (uint32_t I = 0; I < 3; ++I) {
      // A dimension of size 1 has only id 0 and adds nothing. Skipping it saves instructions, and
      // skipping a size of 0 as well keeps the stride from becoming 0.
      if (Sizes[I] <= 1)
        continue;
      Value *Lane = Builder.CreateExtractElement(LocalId, uint64_t(I));
      Index = Builder.CreateAdd(Index, Builder.CreateMul(Lane, Builder.getInt32(Stride)));
      Stride *= Sizes[I];
    }
    storeVariable(V, Index);
  }
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInFragCoord))
    initBuiltInFromCall(V, Module.isSampleRateShading() && CompileContext &&
                                   CompileContext->getSampleCount()
                               ? "VEM::GetSampleFragCoord"
                               : "VEM::GetFragCoord");
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInPointCoord))
    initBuiltInFromCall(V, "VEM::GetPointSpriteCoord");
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInHelperInvocation))
    initBuiltInFromCall(V, Module.isSampleRateShading() ? "VEM::GetHelperInvocation.SampleRate"
                                                        : "VEM::GetHelperInvocation.PixelRate");
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInFrontFacing)) {
    initBuiltInFromCall(V, "VEM::GetFrontFacing");
    // The raw value just stored is read back, adjusted, and stored again below, so later loads see
    // only the adjusted one.
    Value *Facing = loadVariable(V);
    if (!Facing)
      return;
    Facing = toBool(Facing);
    if (!Facing)
      return;
    // The swap comes from a variable when the module has one, so it can vary at run time;
    // otherwise it is a constant from the compile context, asked for view 0.
    Value *Swap;
    if (SpvVariable *SwapFlag = findBuiltInVariable(spvtr::BuiltInFrontFacingSwap)) {
      Swap = loadVariable(SwapFlag);
      if (!Swap)
        return;
      Swap = toBool(Swap);
      if (!Swap)
        return;
    } else {
      Swap = Builder.getInt1(CompileContext && CompileContext->swapsFrontFacingForView(0));
    }
    Value *Force = Builder.getInt1(CompileContext && CompileContext->forcesFrontFacing());
    // The exclusive or inverts the facing when Swap is set, and Force then overrides both: with
    // Facing false and Swap true the result is true, and with Force set it is true whatever the
    // others are.
    storeVariable(V, boolToInt8(Builder.CreateOr(Force, Builder.CreateXor(Facing, Swap))));
  }
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInLayer))
    initBuiltInFromCall(V, "VEM::GetQZMLayer");
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInSampleId))
    initBuiltInFromCall(V, "VEM::GetSampleID");
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInSamplePosition)) {
    SpvVariable *Id = findBuiltInVariable(spvtr::BuiltInSampleId);
    SpvVariable *Table = findBuiltInVariable(spvtr::BuiltInSamplePositionTable);
    // SampleId was filled by the block above and serves as the index into the table.
    Value *SampleId = Id && Table ? loadVariable(Id) : nullptr;
    if (!SampleId) {
      fail("Internal error: SamplePosition needs SampleId and the sample position table.");
      return;
    }
    Value *Address = getFirstElementAddress(Table, SampleId);
    Type *T = translateType(V->getDataType());
    if (!Address || !T)
      return;
    // The element is read with the type of SamplePosition itself, not with the type of the table's
    // element.
    storeVariable(V, loadWithAccess(T, Address));
  }
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInSampleMaskInput)) {
    // This input is an array, and the coverage mask goes into its first element only.
    Value *Address = getFirstElementAddress(V, Builder.getInt32(0));
    Value *Mask = Address ? getCoverageMask() : nullptr;
    if (Mask)
      storeWithAccess(Mask, Address);
  }
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInViewIndex))
    initBuiltInFromCall(V, Model == spvtr::ModelFragment ? "::VEM::GetViewIndexFragment"
                                                         : "::VEM::GetViewIndexVertex");
  // In other execution models InvocationId is not written here, even if the variable exists.
  if (Model == spvtr::ModelGeometry)
    if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInInvocationId))
      initBuiltInFromCall(V, "VEM::GetVertexInvocationID");
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInPrimitiveIdInput); V && !V->superseded())
    initBuiltInFromCall(V, "VEM::GetPrimitiveID");
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInSubgroupSize))
    storeVariable(V, Builder.getInt32(SubgroupSize));
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInNumSubgroups)) {
    // The product is formed in 64 bits because three 32-bit sizes can exceed 32. The division
    // rounds up: 100 invocations with size 32 make 4 sub-groups, the last one partly filled. A
    // size of 0 gives 0 instead of dividing by it.
    const uint64_t Invocations = uint64_t(Sizes[0]) * Sizes[1] * Sizes[2];
    storeVariable(
        V, Builder.getInt32(
               SubgroupSize ? static_cast<uint32_t>((Invocations + SubgroupSize - 1) / SubgroupSize)
                            : 0));
  }
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInSubgroupId)) {
    SpvVariable *IndexVariable = findBuiltInVariable(spvtr::BuiltInLocalInvocationIndex);
    Value *Index = IndexVariable ? loadVariable(IndexVariable) : nullptr;
    if (!Index) {
      fail("Internal error: SubgroupId needs LocalInvocationIndex.");
      return;
    }
    // Invocations are grouped by consecutive index: index 40 with size 32 is in sub-group 1. The
    // lower limit of 1 prevents a division by zero.
    storeVariable(V, Builder.CreateUDiv(
                         Index, ConstantInt::get(Index->getType(), std::max(SubgroupSize, 1u))));
  }
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInSubgroupLocalInvocationId))
    storeVariable(V, getSubgroupLocalInvocationId());
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInDeviceIndex))
    if (Type *T = translateType(V->getDataType()))
      storeVariable(V, Constant::getNullValue(T));
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInPatchVertices)) {
    // A count known only at run time comes from its own variable; otherwise the compile context
    // supplies a constant, or 0 without a context.
    if (SpvVariable *Count = findBuiltInVariable(spvtr::BuiltInPatchVertexCount))
      storeVariable(V, loadVariable(Count));
    else
      storeVariable(V,
                    Builder.getInt32(CompileContext ? CompileContext->getPatchVertexCount() : 0));
  }
  if (SpvVariable *V = findBuiltInVariable(spvtr::BuiltInTessCoord))
    initBuiltInFromCall(V, "VEM::GetTessEvalTessCoord");

  // Lanes below, own lane, lanes above: Eq, Ge, Gt, Le, Lt.
  static const bool MaskParts[5][3] = {
      {false, true, false}, {false, true, true},  {false, false, true},
      {true, true, false},  {true, false, false},
  };
  // The five mask built-ins have consecutive numbers starting at SubgroupEqMask, so K picks both
  // the variable and its row in MaskParts. The order of the rows must follow that numbering.
  for (uint32_t K = 0; K < 5 && !Failed; ++K) {
    SpvVariable *V = findBuiltInVariable(spvtr::BuiltInSubgroupEqMask + K);
    if (!V)
      continue;
    auto *Vector = dyn_cast_or_null<FixedVectorType>(translateType(V->getDataType()));
    if (!Vector)
      continue;
    IntegerType *T = getSubgroupMaskType();
    Value *Lane = getSubgroupLocalInvocationId();
    if (!Lane)
      return;
    Constant *One = ConstantInt::get(T, 1);
    Value *Bit = Builder.CreateShl(One, Builder.CreateZExtOrTrunc(Lane, T));
    // Subtracting 1 from a single set bit sets each bit under it: lane 3 has Bit 0x8 and Below
    // 0x7.
    Value *Below = Builder.CreateSub(Bit, One);
    // Below and Bit cover the lanes up to this one, and the exclusive or removes them from the
    // full set. For lane 3 of 32 that is 0xF ^ 0xFFFFFFFF = 0xFFFFFFF0; it works because the lane
    // is inside the active mask.
    Value *Above = Builder.CreateXor(Builder.CreateOr(Below, Bit), getActiveLanesMask());
    Value *Mask = MaskParts[K][0] ? Below : ConstantInt::get(T, 0);
    if (MaskParts[K][1])
      Mask = Builder.CreateOr(Mask, Bit);
    if (MaskParts[K][2])
      Mask = Builder.CreateOr(Mask, Above);
    storeVariable(V, maskToVector(Mask, Vector));
  }
}

} // namespace pxc
