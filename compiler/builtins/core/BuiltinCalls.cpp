//===- BuiltinCalls.cpp - Calls of functions, intrinsics and built-ins ----===//

#include "builtins/core/BuiltinGenerator.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Each operand is requested in the type of its parameter. Errors are reported and answered with an
// undef of the callee's return type, so the body being written can go on. The result is marked
// signed whatever the callee returns; a caller that needs unsigned behaviour must see to it.
BuiltinValue BuiltinGenerator::call(Function *Callee, ArrayRef<BuiltinOperand> Operands) {
  FunctionType *FTy = Callee->getFunctionType();
  if (Operands.size() != FTy->getNumParams() && !FTy->isVarArg()) {
    reportInternalError("call of '" + Callee->getName() + "' with " + Twine(Operands.size()) +
                        " operands");
    return BuiltinValue(this, true, UndefValue::get(FTy->getReturnType()));
  }
  SmallVector<Value *, 8> Args;
  for (unsigned I = 0; I < Operands.size(); ++I) {
    // Operands past the fixed parameters of a variadic callee have no type to take on, so they
    // must bring their own.
    Type *T = I < FTy->getNumParams() ? FTy->getParamType(I) : nullptr;
    Value *A = Operands[I].get(T, false);
    if (!A) {
      reportInternalError("an operand of a call of '" + Callee->getName() + "' has no type");
      return BuiltinValue(this, true, UndefValue::get(FTy->getReturnType()));
    }
    Args.push_back(A);
  }
  CallInst *CI = B.CreateCall(FTy, Callee, Args);
  // The attributes are copied as they stand at this moment, which is why the callers below add
  // Convergent to the declaration before they come here.
  CI->setAttributes(Callee->getAttributes());
  // The callee's own convention: a call of a spir_func function under the C
  // convention would be undefined, and LLVM's passes delete such calls.
  CI->setCallingConv(Callee->getCallingConv());
  return BuiltinValue(this, true, CI);
}

BuiltinValue BuiltinGenerator::callBuiltin(StringRef Name, ArrayRef<BuiltinOperand> Operands,
                                           Type *ReturnType, AttributeList Attrs) {
  // The signature is derived from the operands alone, types and signedness both, so an operand
  // without a type cannot be passed and a differently typed operand asks for a different
  // signature.
  SmallVector<BuiltinParam, 8> Params;
  for (const BuiltinOperand &O : Operands) {
    if (!O.getType()) {
      reportInternalError("an operand of a call of built-in '" + Name + "' has no type");
      return BuiltinValue(this, true, UndefValue::get(ReturnType ? ReturnType : B.getVoidTy()));
    }
    Params.push_back({O.getType(), O.isSigned()});
  }
  // A convergent body must not hide its convergent callees: without the attribute LLVM could make
  // the call depend on further control flow.
  if (F.hasFnAttribute(Attribute::Convergent))
    Attrs = Attrs.addFnAttribute(context(), Attribute::Convergent);
  Function *Callee = getOrInsertBuiltin(module(), Name, Params, ReturnType, Attrs);
  return call(Callee, Operands);
}

BuiltinValue BuiltinGenerator::callIntrinsic(Intrinsic::ID ID, ArrayRef<BuiltinOperand> Operands,
                                             Type *OverloadType) {
  SmallVector<Type *, 4> Overloads;
  if (Intrinsic::isOverloaded(ID)) {
    SmallVector<Intrinsic::IITDescriptor, 8> Table;
    Intrinsic::getIntrinsicInfoTableEntries(ID, Table);
    // The top-level descriptors: the result, then each parameter. Nested
    // descriptors (vector elements, pointees) follow their parent; only
    // overloaded arguments at the top decide overloads here.
    ArrayRef<Intrinsic::IITDescriptor> Rest = Table;
    // Position 0 is the result and position P is operand P - 1. A struct result still counts as
    // one position, because skipOne consumes its members with it.
    unsigned Position = 0;
    auto skipOne = [](ArrayRef<Intrinsic::IITDescriptor> &R) {
      // Skips one descriptor with its nested ones.
      unsigned Pending = 1;
      while (Pending && !R.empty()) {
        const Intrinsic::IITDescriptor &D = R.front();
        R = R.drop_front();
        --Pending;
        switch (D.Kind) {
        case Intrinsic::IITDescriptor::Vector:
        case Intrinsic::IITDescriptor::Pointer:
        case Intrinsic::IITDescriptor::SameVecWidthArgument:
          ++Pending;
          break;
        case Intrinsic::IITDescriptor::Struct:
          Pending += D.Struct_NumElements;
          break;
        default:
          break;
        }
      }
    };
    while (!Rest.empty()) {
      const Intrinsic::IITDescriptor &D = Rest.front();
      if (D.Kind == Intrinsic::IITDescriptor::Argument) {
        unsigned K = D.getArgumentNumber();
        // The first position that names an overload decides it, and later mentions only repeat it.
        // For llvm.ctlz on an i32 without OverloadType, the result names overload 0 and takes
        // operand 0's type, i32.
        if (K >= Overloads.size()) {
          Overloads.resize(K + 1, nullptr);
          Type *T = nullptr;
          if (Position == 0) {
            T = OverloadType;
          }
          if (!T) {
            unsigned Op = Position == 0 ? 0 : Position - 1;
            T = Op < Operands.size() ? Operands[Op].getType() : nullptr;
          }
          Overloads[K] = T;
        }
      }
      skipOne(Rest);
      ++Position;
    }
    // A null entry would reach the name mangling in getDeclaration, so it is caught here. The
    // return type is not known yet, hence the i32 undef.
    for (Type *T : Overloads)
      if (!T) {
        reportInternalError("no overload type for intrinsic " + Intrinsic::getBaseName(ID));
        return BuiltinValue(this, true, UndefValue::get(B.getInt32Ty()));
      }
  }
  Function *Decl = nullptr;
  // Declarations are remembered by ID and overload list together, so the i32 and i64 forms of one
  // intrinsic are separate entries. The stored pointers require that the declarations stay in the
  // module while this generator is in use.
  for (const CalledIntrinsic &Called : CalledIntrinsics)
    if (Called.ID == ID && makeArrayRef(Called.Overloads) == makeArrayRef(Overloads)) {
      Decl = Called.Declaration;
      break;
    }
  if (!Decl) {
    Decl = Intrinsic::getDeclaration(&module(), ID, Overloads);
    CalledIntrinsics.push_back({ID, {Overloads.begin(), Overloads.end()}, Decl});
  }
  if (F.hasFnAttribute(Attribute::Convergent))
    Decl->addFnAttr(Attribute::Convergent);
  return call(Decl, Operands);
}

namespace {

// Result holds one token and Params a list separated by spaces. A token is i32, i64, void or a
// digit that names an overload slot: result "0" with parameters "0 i32" would mean that the first
// parameter has the type of the result.
struct ZYTTypeRule {
  ZYTIntrinsic ID;
  StringLiteral Result;
  StringLiteral Params;
};

constexpr ZYTTypeRule ZYTTypeRules[] = {
#define ZYT_INTRINSIC_TYPES(Enum, Result, Params) {ZYTIntrinsic::Enum, Result, Params},
#include "llvmcompat/ZYTIntrinsicTypes.def"
};

// Null means that the table has no entry for the intrinsic; callIntrinsic reports that as an
// error, and hasZYTIntrinsicTypeRule lets a caller ask beforehand.
const ZYTTypeRule *findZYTTypeRule(ZYTIntrinsic ID) {
  for (const ZYTTypeRule &R : ZYTTypeRules)
    if (R.ID == ID)
      return &R;
  return nullptr;
}

} // namespace

bool hasZYTIntrinsicTypeRule(ZYTIntrinsic ID) { return findZYTTypeRule(ID) != nullptr; }

BuiltinValue BuiltinGenerator::callIntrinsic(ZYTIntrinsic ID, ArrayRef<BuiltinOperand> Operands,
                                             Type *OverloadType) {
  const ZYTTypeRule *Rule = findZYTTypeRule(ID);
  StringRef Name = getZYTIntrinsicName(ID);
  auto Fail = [&](const Twine &Why) {
    reportInternalError("intrinsic " + Name + ": " + Why);
    return BuiltinValue(this, true, UndefValue::get(B.getInt32Ty()));
  };
  if (!Rule)
    return Fail("no type rule");
  SmallVector<StringRef, 4> ParamTokens;
  // Empty pieces are dropped, so repeated spaces add no parameter and the token count can be
  // compared with the operand count.
  Rule->Params.split(ParamTokens, ' ', -1, false);
  if (ParamTokens.size() != Operands.size())
    return Fail(Twine(Operands.size()) + " operands for " + Twine(ParamTokens.size()) +
                " parameters");
  SmallVector<Type *, 4> Overloads;
  // Turns a token into a type and fixes an overload slot the first time it is named. Position is
  // -1 for the result, otherwise the operand's index.
  auto Resolve = [&](StringRef Token, int Position) -> Type * {
    if (Token == "i32")
      return B.getInt32Ty();
    if (Token == "i64")
      return B.getInt64Ty();
    if (Token == "void")
      return B.getVoidTy();
    // Only the first character is read, so a rule can name slots 0 to 9.
    unsigned K = Token.front() - '0';
    if (K >= Overloads.size())
      Overloads.resize(K + 1, nullptr);
    if (!Overloads[K]) {
      Type *T = nullptr;
      if (Position < 0) {
        // A caller may pass the vector type it works on: for a dot product <4 x float> becomes
        // float here, while the parameters' own slot is settled from the operands.
        T = OverloadType;
        // The dot products are overloaded on their scalar result.
        if (T && (ID == ZYTIntrinsic::dot || ID == ZYTIntrinsic::doth) && T->isVectorTy())
          T = cast<VectorType>(T)->getElementType();
      }
      // Without an OverloadType the result borrows the type of operand 0.
      if (!T) {
        unsigned Op = Position < 0 ? 0 : static_cast<unsigned>(Position);
        T = Op < Operands.size() ? Operands[Op].getType() : nullptr;
      }
      Overloads[K] = T;
    }
    return Overloads[K];
  };
  // The result has to be resolved before the parameters, so that OverloadType wins over the
  // operand types for a slot they share.
  Type *RetT = Resolve(Rule->Result, -1);
  SmallVector<Type *, 4> ParamTypes;
  for (unsigned I = 0; I < ParamTokens.size(); ++I)
    ParamTypes.push_back(Resolve(ParamTokens[I], static_cast<int>(I)));
  // Overloads is checked too, because naming slot 1 without ever naming slot 0 leaves a null gap
  // that no parameter shows.
  if (!RetT || is_contained(ParamTypes, nullptr) || is_contained(Overloads, nullptr))
    return Fail("an operand that decides an overload has no type");
  Function *Decl =
      getOrInsertZYTIntrinsic(module(), ID, FunctionType::get(RetT, ParamTypes, false), Overloads);
  if (F.hasFnAttribute(Attribute::Convergent))
    Decl->addFnAttr(Attribute::Convergent);
  // The name may already belong to a function of another type. LLVM keeps one object per function
  // type in a context, so comparing pointers is enough.
  if (Decl->getFunctionType() != FunctionType::get(RetT, ParamTypes, false))
    return Fail("declared elsewhere with another type");
  return call(Decl, Operands);
}

} // namespace pxc
