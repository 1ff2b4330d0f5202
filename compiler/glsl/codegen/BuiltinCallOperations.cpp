//===- BuiltinCallOperations.cpp - Built-ins that are one intrinsic -------===//
//
// min, max, clamp, abs, pow, dot, the bit-field operations, the packing
// functions and the extended arithmetic are calls of one LLVM or target
// intrinsic each (BuiltinIntrinsics.h). The operands are shaped first:
// min and max take their operands in the result type, the scaled packs
// take the width of one component as an extra operand, and the operations
// with out parameters store their second results through them.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/BuiltinIntrinsics.h"
#include "glsl/codegen/IntrinsicCalls.h"

#include "glsl/BuiltInNumbers.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

bool isFloatingValueType(Type *T) { return T && T->isFPOrFPVectorTy(); }

// The call of the intrinsic of (Operation, Variant) for Values; null when
// there is none or its signature does not take the values.
CallInst *callOperation(AST_Translator &T, uint32_t Operation, ArrayRef<Value *> Values,
                        ArrayRef<Type *> Types, bool Signed, Type *Result, uint32_t Variant) {
  Function *F = declareBuiltinIntrinsic(*T.module, Operation, Result, Types, Signed, Variant);
  if (!F)
    return nullptr;
  FunctionType *FT = F->getFunctionType();
  if (FT->getNumParams() != Values.size())
    return nullptr;
  for (unsigned I = 0; I < Values.size(); ++I)
    if (FT->getParamType(I) != Values[I]->getType())
      return nullptr;
  return T.builder.CreateCall(FT, F, Values);
}

// The pointee of an out argument, or null.
Type *outPointee(Value *Pointer) {
  return Pointer && Pointer->getType()->isPointerTy() ? getPointerElementType(Pointer->getType())
                                                      : nullptr;
}

} // namespace

Value *AST_Translator::emitBuiltinOperation(uint32_t Operation, ArrayRef<Value *> Args,
                                            ArrayRef<Type *> Types, bool Signed, Type *Result) {
  switch (Operation) {
  case bifn::Abs:
    if (Types.empty() || !isFloatingValueType(Types[0]))
      return nullptr;
    return callOperation(*this, Operation, Args, Types, Signed, Result, 0);

  case bifn::Min:
  case bifn::Max: {
    SmallVector<Value *, 2> Values;
    for (Value *V : Args) {
      V = V->getType() == Result ? V : convertValue(Result, V, 0, 0);
      if (!V || hasError)
        return nullptr;
      Values.push_back(V);
    }
    SmallVector<Type *, 2> CallTypes(Values.size(), Result);
    return callOperation(*this, Operation, Values, CallTypes, Signed, Result,
                         isFloatingValueType(Result));
  }

  case bifn::Clamp: {
    if (Args.size() != 3)
      return nullptr;
    Value *Low =
        emitBuiltinOperation(bifn::Max, {Args[0], Args[1]}, {Result, Result}, Signed, Result);
    return Low ? emitBuiltinOperation(bifn::Min, {Low, Args[2]}, {Result, Result}, Signed, Result)
               : nullptr;
  }

  case bifn::FloatBitsToInt:
  case bifn::FloatBitsToUint:
  case bifn::IntBitsToFloat:
  case bifn::UintBitsToFloat:
    if (Args.empty())
      return nullptr;
    return copyPrecisionState(Args[0], builder.CreateBitCast(Args[0], Result));

  case bifn::PackSnorm2x16:
  case bifn::UnpackSnorm2x16:
  case bifn::PackUnorm2x16:
  case bifn::UnpackUnorm2x16:
  case bifn::PackSnorm4x8:
  case bifn::UnpackSnorm4x8:
  case bifn::PackUnorm4x8:
  case bifn::UnpackUnorm4x8: {
    // The width of one packed component.
    uint32_t Width = Operation >= bifn::PackSnorm4x8 ? 8 : 16;
    SmallVector<Value *, 3> Values(Args.begin(), Args.end());
    SmallVector<Type *, 3> CallTypes(Types.begin(), Types.end());
    Values.push_back(builder.getInt32(Width));
    CallTypes.push_back(builder.getInt32Ty());
    return callOperation(*this, Operation, Values, CallTypes, Signed, Result, 0);
  }

  case bifn::PackHalf2x16:
  case bifn::UnpackHalf2x16:
    return emitIntrinsicCall(
        builder, *module, Operation == bifn::PackHalf2x16 ? vem::PackHalf2x16 : vem::UnpackHalf2x16,
        Result, Args.data(), Args.size(), "", false);

  case bifn::UaddCarry: {
    // (x, y, out carry): the sum, the carry stored through the pointer.
    Type *CarryType = Args.size() == 3 ? outPointee(Args[2]) : nullptr;
    if (!CarryType)
      return nullptr;
    auto *VectorResult = dyn_cast<FixedVectorType>(Result);
    Type *Lane = Result->getScalarType();
    unsigned Lanes = VectorResult ? VectorResult->getNumElements() : 1;
    Value *Sum = VectorResult ? UndefValue::get(Result) : nullptr;
    Value *Carries = VectorResult ? UndefValue::get(CarryType) : nullptr;
    for (unsigned I = 0; I < Lanes; ++I) {
      Value *X = Args[0], *Y = Args[1];
      if (VectorResult) {
        X = builder.CreateExtractElement(X, builder.getInt32(I));
        Y = builder.CreateExtractElement(Y, builder.getInt32(I));
      }
      CallInst *Call = callOperation(*this, Operation, {X, Y}, {Lane, Lane}, Signed, Lane, 0);
      if (!Call)
        return nullptr;
      Value *LaneSum = builder.CreateExtractValue(Call, 0);
      Value *Carry =
          builder.CreateZExt(builder.CreateExtractValue(Call, 1), CarryType->getScalarType());
      if (!VectorResult) {
        storeValue(Carry, Args[2], false);
        return LaneSum;
      }
      Sum = builder.CreateInsertElement(Sum, LaneSum, builder.getInt32(I));
      Carries = builder.CreateInsertElement(Carries, Carry, builder.getInt32(I));
    }
    storeValue(Carries, Args[2], false);
    return Sum;
  }

  case bifn::UmulExtended:
  case bifn::ImulExtended: {
    // (x, y, out msb, out lsb): the high word, then the low word.
    if (Args.size() != 4)
      return nullptr;
    Type *Word = outPointee(Args[2]);
    if (!Word)
      return nullptr;
    Value *Last = nullptr;
    for (uint32_t Variant : {1u, 0u}) {
      CallInst *Call =
          callOperation(*this, Operation, {Args[0], Args[1]}, {Word, Word}, Signed, Word, Variant);
      if (!Call)
        return nullptr;
      Call->setTailCall();
      storeValue(Call, Args[Variant ? 2 : 3], false);
      Last = Call;
    }
    return Last;
  }

  default:
    return callOperation(*this, Operation, Args, Types, Signed, Result, 0);
  }
}

} // namespace pxc
