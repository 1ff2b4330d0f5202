//===- SpvValueOperations.cpp - Value operations the handlers share -------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/BilSettings.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvmcompat/ZYTIntrinsics.h"
#include "target/Transforms/PrecisionInfo.h"
#include "target/ZYTPipelineFeatures.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

namespace {

// LLVM's fast-math bits.

bool isFloatOperationForDecorations(const Value *V) {
  // Builder calls can fold constants, so a decorated result may be no instruction at all; such a
  // value has no flags to set.
  const auto *I = dyn_cast<Instruction>(V);
  if (!I)
    return false;
  switch (I->getOpcode()) {
  case Instruction::FNeg:
  case Instruction::FAdd:
  case Instruction::FSub:
  case Instruction::FMul:
  case Instruction::FDiv:
  case Instruction::FRem:
  case Instruction::FCmp:
    return true;
  // These opcodes carry values of many types, so the result type decides, looked up through nested
  // arrays. FCmp is listed above by opcode because its result is a boolean, which this type test
  // would reject.
  case Instruction::PHI:
  case Instruction::Call:
  case Instruction::Select: {
    Type *T = I->getType();
    while (auto *Array = dyn_cast<ArrayType>(T))
      T = Array->getElementType();
    return T->isFPOrFPVectorTy();
  }
  default:
    return false;
  }
}

// The nullptr_t result lets callers write the failure straight into a return statement of a
// function that yields a pointer.
std::nullptr_t failInsertedType(SpvToLlvmTranslator &T) {
  return T.fail("The SPIR-V module puts an object into a composite member of another type.");
}

} // namespace

// Gives a condition with one bit per lane, or null after reporting a value that is neither boolean
// nor integer.
Value *SpvToLlvmTranslator::toBool(Value *V) {
  if (V->getType()->isIntOrIntVectorTy(1))
    return V;
  if (!V->getType()->isIntOrIntVectorTy())
    return fail("The SPIR-V module uses a value that is not a boolean or an integer as a "
                "condition.");
  // Undoes a widening such as the one boolToInt8 makes, so a boolean that went through memory form
  // needs no compare.
  if (auto *Extend = dyn_cast<ZExtInst>(V))
    if (Extend->getOperand(0)->getType()->isIntOrIntVectorTy(1))
      return Extend->getOperand(0);
  // Comparing with zero keeps every non-zero integer true: 2 gives true, where cutting it to its
  // lowest bit would give false.
  return Builder.CreateICmpNE(V, Constant::getNullValue(V->getType()));
}

// Zero extension makes true 1 rather than 255. Values that are not booleans pass through
// unchanged, so callers need not test first.
Value *SpvToLlvmTranslator::boolToInt8(Value *V) {
  if (!V->getType()->isIntOrIntVectorTy(1))
    return V;
  Type *I8 = Builder.getInt8Ty();
  if (auto *Vector = dyn_cast<FixedVectorType>(V->getType()))
    return Builder.CreateZExt(V, FixedVectorType::get(I8, Vector->getNumElements()));
  return Builder.CreateZExt(V, I8);
}

// OverloadTypes selects the variant of an overloaded intrinsic: float for llvm.sqrt declares
// llvm.sqrt.f32. The flags are only ever added to, so requests made by earlier calls stay.
CallInst *SpvToLlvmTranslator::callIntrinsic(Intrinsic::ID ID, ArrayRef<Type *> OverloadTypes,
                                             ArrayRef<Value *> Arguments) {
  PipelineFlags |= PipelineFeature::LowerBuiltins | PipelineFeature::InterproceduralInline;
  Function *Declaration = Intrinsic::getDeclaration(LlvmModule.get(), ID, OverloadTypes);
  noteReservedTemporaries(Declaration);
  return Builder.CreateCall(Declaration, Arguments);
}

CallInst *SpvToLlvmTranslator::callZytIntrinsic(StringRef Name, FunctionType *Type,
                                                ArrayRef<Value *> Arguments) {
  PipelineFlags |= PipelineFeature::LowerBuiltins | PipelineFeature::InterproceduralInline;
  // The lookup comes before any declaration is made, so an unknown name ends in an error and
  // leaves no stray function in the module.
  const ZYTIntrinsic ID = lookupZYTIntrinsic((ZYTIntrinsicPrefix + Name).str());
  if (ID == ZYTIntrinsic::not_intrinsic)
    return fail("Internal error: llvm.zyt." + Name + " is not a registered intrinsic.");
  Function *Declaration = getOrInsertZYTIntrinsic(*LlvmModule, ID, Type);
  noteReservedTemporaries(Declaration);
  // Uses the declaration's own function type, so the call's signature agrees with its callee.
  return Builder.CreateCall(Declaration->getFunctionType(), Declaration, Arguments);
}

// Clears the no-NaN, no-infinity and no-signed-zero bits in Word when the sole entry point asks to
// preserve those values at T's scalar width. With a mode operand of 16, a vector of halves loses
// the bits and a 32-bit float keeps them. Word stays as it is for types that are not floating
// point and for modules without exactly one entry point.
void SpvToLlvmTranslator::applyFloatControls(Type *T, uint32_t &Word) {
  if (!T || !T->isFPOrFPVectorTy() || Module.getEntryPoints().size() != 1)
    return;
  const SpvOperandList *Preserve =
      Module.getEntryPoints().front()->findExecutionMode(spvtr::ModeSignedZeroInfNanPreserve);
  if (Preserve && !Preserve->empty() &&
      Preserve->front().getUintValue() == T->getScalarSizeInBits())
    Word &= ~(spvtr::FmNoNaNs | spvtr::FmNoInfs | spvtr::FmNoSignedZeros);
}

// Starts from the precision the instruction already has, adjusts it step by step and writes it
// back once at the end. The order of the steps decides which rule wins. V itself is returned in
// every case, so callers can wrap any result.
Value *SpvToLlvmTranslator::applyFloatDecorations(Value *V, const SpvDecorationMap &Decorations) {
  if (!isFloatOperationForDecorations(V))
    return V;
  auto *I = cast<Instruction>(V);
  PrecisionInfo Precision = getPrecisionInfo(I);
  applyFloatControls(I->getType(), Precision.fastMathFlags);
  // A comparison yields booleans, so its float width shows only in its operands.
  if (I->getNumOperands())
    applyFloatControls(I->getOperand(0)->getType(), Precision.fastMathFlags);
  // The bits are those of SPIR-V's FPFastMathMode: a mask of 0x5 adds no-NaN and no-signed-zeros.
  // This runs after the float controls, so a decoration on the instruction can bring back a flag
  // that the execution mode cleared.
  if (const SpvOperandList *Mode = Decorations.findOperands(SpvDecoration::FPFastMathMode)) {
    const uint32_t Bits = Mode->empty() ? 0 : Mode->front().getUintValue();
    if (Bits & 0x10)
      Precision.fastMathFlags = spvtr::FmAll;
    if (Bits & 0x1)
      Precision.fastMathFlags |= spvtr::FmNoNaNs;
    if (Bits & 0x2)
      Precision.fastMathFlags |= spvtr::FmNoInfs;
    if (Bits & 0x4)
      Precision.fastMathFlags |= spvtr::FmNoSignedZeros;
    if (Bits & 0x8)
      Precision.fastMathFlags |= spvtr::FmAllowReciprocal;
  }
  // Must follow the fast-math mask, since 0x10 there sets all flags, including the two removed
  // here.
  if (Decorations.count(spvtr::DecorationNoContraction))
    Precision.fastMathFlags &= ~(spvtr::FmReassoc | spvtr::FmContract);
  // Any non-zero high byte of the driver's setting switches the marks off.
  if (Decorations.count(SpvDecoration::RelaxedPrecision))
    Precision.mediumPrecision = (getBilSettings() >> 8) == 0;
  // Divisions get this flag whatever the decorations above chose.
  if (I->getOpcode() == Instruction::FDiv)
    Precision.fastMathFlags |= spvtr::FmAllowReciprocal;
  PrecisionInserter::applyPrecision(Precision.fastMathFlags, Precision.mediumPrecision, I);
  return V;
}

// Copies lanes 0 to Count - 1 of Source to the lanes of Vector from Start on: with Count 2 and
// Start 1, they land in lanes 1 and 2. The other lanes keep their values.
Value *SpvToLlvmTranslator::insertVectorElements(Value *Vector, Value *Source, uint32_t Count,
                                                 uint32_t Start) {
  for (uint32_t I = 0; I < Count; ++I) {
    // With a Count of 1, Source is taken as the scalar itself and nothing is extracted from it.
    Value *Element = Count == 1 ? Source : Builder.CreateExtractElement(Source, uint64_t(I));
    Vector = Builder.CreateInsertElement(Vector, Element, uint64_t(Start + I));
  }
  return Vector;
}

// Vectors may be built from scalars and smaller vectors laid end to end; other types take one part
// per member. Anything the parts do not cover stays undefined.
Value *SpvToLlvmTranslator::buildComposite(Type *T, ArrayRef<Value *> Parts) {
  Value *Result = UndefValue::get(T);
  if (auto *Vector = dyn_cast<FixedVectorType>(T)) {
    uint32_t Lane = 0;
    for (Value *Part : Parts) {
      auto *PartVector = dyn_cast<FixedVectorType>(Part->getType());
      const uint32_t Count = PartVector ? PartVector->getNumElements() : 1;
      // Lane never passes the vector's size, so the subtraction cannot wrap. A vec3 followed by a
      // vec2 fails for a vec4: Lane is 3 by then, and 2 is more than the one lane left.
      if (Part->getType()->getScalarType() != Vector->getElementType() ||
          Count > Vector->getNumElements() - Lane)
        return fail("The SPIR-V module builds a vector from parts that are not its lanes.");
      Result = insertVectorElements(Result, Part, Count, Lane);
      Lane += Count;
    }
    return Result;
  }
  // K is a SPIR-V member number, which insertAtPath turns into the LLVM position. A failed
  // insertion gives null and ends the loop.
  for (uint32_t K = 0; K < Parts.size() && Result; ++K)
    Result = insertAtPath(Parts[K], Result, {K});
  return Result;
}

// Appends to Path the LLVM indices for a chain of SPIR-V indices. Matrices and padded elements are
// structs around the real value, so each adds a 0: column 2 of a matrix becomes 0, 2, and one more
// 0 follows if the column type is padded.
void SpvToLlvmTranslator::buildIndexPath(Type *T, ArrayRef<uint32_t> SpirvIndices,
                                         std::vector<uint32_t> &Path) {
  for (uint32_t Index : SpirvIndices) {
    if (MatrixTypes.count(T)) {
      Path.push_back(0);
      T = cast<StructType>(T)->getElementType(0);
    }
    if (auto *Struct = dyn_cast<StructType>(T)) {
      // The element number can differ from the SPIR-V member number, so it is checked against the
      // struct before its type is read.
      const uint32_t Element = getStructElementIndex(Struct, Index);
      Path.push_back(Element);
      T = Element < Struct->getNumElements() ? Struct->getElementType(Element) : nullptr;
    } else {
      Path.push_back(Index);
      if (auto *Array = dyn_cast<ArrayType>(T))
        T = Array->getElementType();
      else if (auto *Vector = dyn_cast<FixedVectorType>(T))
        T = Vector->getElementType();
      else
        T = nullptr;
    }
    // The index that led nowhere is already in Path, so a later type lookup on Path fails too, and
    // insertAtPath reports it.
    if (!T)
      return;
    // Steps into the wrapper at once, so that the path ends at the value itself and its type can
    // be compared with that of an inserted object.
    if (PaddedElementTypes.count(T)) {
      Path.push_back(0);
      T = cast<StructType>(T)->getElementType(0);
    }
  }
}

// Returns a new aggregate with V at the given place, or V itself for an empty path. LLVM's
// insertvalue cannot reach a vector lane, so the path without its last index is resolved first to
// see whether that index picks a lane.
Value *SpvToLlvmTranslator::insertAtPath(Value *V, Value *Aggregate,
                                         ArrayRef<uint32_t> SpirvIndices) {
  if (SpirvIndices.empty())
    return V;
  std::vector<uint32_t> InnerPath;
  buildIndexPath(Aggregate->getType(), SpirvIndices.drop_back(), InnerPath);
  Type *Inner = InnerPath.empty()
                    ? Aggregate->getType()
                    : ExtractValueInst::getIndexedType(Aggregate->getType(), InnerPath);
  if (!Inner || !isa<FixedVectorType>(Inner)) {
    std::vector<uint32_t> Path;
    buildIndexPath(Aggregate->getType(), SpirvIndices, Path);
    Type *Reached = ExtractValueInst::getIndexedType(Aggregate->getType(), Path);
    if (!Reached)
      return fail("Internal error: the SPIR-V translator met an index path that leaves its "
                  "aggregate.");
    if (Reached != V->getType())
      return failInsertedType(*this);
    return Builder.CreateInsertValue(Aggregate, V, Path);
  }
  if (cast<FixedVectorType>(Inner)->getElementType() != V->getType())
    return failInsertedType(*this);
  // Takes the vector out, changes one lane and puts the vector back. When the aggregate is itself
  // the vector, the first and last steps fall away.
  Value *Vector = InnerPath.empty() ? Aggregate : Builder.CreateExtractValue(Aggregate, InnerPath);
  Vector = Builder.CreateInsertElement(Vector, V, Builder.getInt32(SpirvIndices.back()));
  return InnerPath.empty() ? Vector : Builder.CreateInsertValue(Aggregate, Vector, InnerPath);
}

// Loads the variable's whole value by its data type; a missing pointer or type is passed on as
// null.
Value *SpvToLlvmTranslator::loadHandle(SpvVariable *Variable) {
  Value *Pointer = getValue(Variable);
  if (!Pointer)
    return nullptr;
  Type *T = translateType(Variable->getDataType());
  return T ? loadWithAccess(T, Pointer) : nullptr;
}

} // namespace pxc
