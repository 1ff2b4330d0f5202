//===- BuiltinIntrinsics.cpp - Built-ins that are one intrinsic -----------===//
//
// Stock intrinsics are declared by id with their overload types; the
// target's "llvm.zyt." ones through the target intrinsic registry, which
// names them with the same type suffixes. The overload types are taken in
// the order of the signature: a result overload is the explicit type (or
// the first argument's type), each later overload the type of the argument
// it stands for.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/BuiltinIntrinsics.h"
#include "glsl/BuiltInNumbers.h"

#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// How the declaration's result and name follow from the operand types.
enum class Shape : uint8_t {
  SameAsOverload,  // result = the overload type (explicit or argument 0)
  ScalarOfVectors, // result = explicit type; the vector arguments a second overload
  I32OfArgument,   // result i32; argument 0 the overload
  VoidOfArgument,  // no result; argument 0 the overload
  Fixed,           // not overloaded: result = explicit type, or double for packd
};

struct IntrinsicRow {
  const char *targetName;   // "llvm.zyt." name, or null for a stock intrinsic
  Intrinsic::ID stock;      // the stock intrinsic when targetName is null
  uint32_t builtinFunction; // the front end's built-in function id
  uint8_t anySign;
  uint8_t isSigned;
  uint32_t floating;
  Shape shape;
};

const IntrinsicRow IntrinsicRows[] = {
    {"llvm.zyt.bfi.glcommon", Intrinsic::not_intrinsic, 146, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.ibfe.glcommon", Intrinsic::not_intrinsic, 145, 0, 1, 0, Shape::SameAsOverload},
    {"llvm.zyt.ubfe.glcommon", Intrinsic::not_intrinsic, 145, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.bitrev", Intrinsic::not_intrinsic, 147, 1, 0, 0, Shape::SameAsOverload},
    {nullptr, Intrinsic::ctpop, 148, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.frac", Intrinsic::not_intrinsic, 19, 1, 0, 0, Shape::SameAsOverload},
    {nullptr, Intrinsic::pow, 8, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.dot", Intrinsic::not_intrinsic, 29, 1, 0, 0, Shape::ScalarOfVectors},
    {"llvm.zyt.unpackscale", Intrinsic::not_intrinsic, 98, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.unpackscale", Intrinsic::not_intrinsic, 162, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.unpackscaleu", Intrinsic::not_intrinsic, 100, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.unpackscaleu", Intrinsic::not_intrinsic, 164, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.packscale", Intrinsic::not_intrinsic, 97, 1, 0, 0, Shape::I32OfArgument},
    {"llvm.zyt.packscale", Intrinsic::not_intrinsic, 161, 1, 0, 0, Shape::I32OfArgument},
    {"llvm.zyt.packscaleu", Intrinsic::not_intrinsic, 99, 1, 0, 0, Shape::I32OfArgument},
    {"llvm.zyt.packscaleu", Intrinsic::not_intrinsic, 163, 1, 0, 0, Shape::I32OfArgument},
    {"llvm.zyt.unpacku", Intrinsic::not_intrinsic, 102, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.packu", Intrinsic::not_intrinsic, 101, 1, 0, 0, Shape::I32OfArgument},
    {nullptr, Intrinsic::uadd_with_overflow, 152, 0, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.umulh", Intrinsic::not_intrinsic, 154, 0, 0, 1, Shape::SameAsOverload},
    {"llvm.zyt.umull", Intrinsic::not_intrinsic, 154, 0, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.mulh", Intrinsic::not_intrinsic, 155, 0, 1, 1, Shape::SameAsOverload},
    {"llvm.zyt.mull", Intrinsic::not_intrinsic, 155, 0, 1, 0, Shape::SameAsOverload},
    {nullptr, Intrinsic::fabs, 15, 1, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.max", Intrinsic::not_intrinsic, 22, 0, 1, 0, Shape::SameAsOverload},
    {"llvm.zyt.min", Intrinsic::not_intrinsic, 21, 0, 1, 0, Shape::SameAsOverload},
    {nullptr, Intrinsic::maxnum, 22, 1, 0, 1, Shape::SameAsOverload},
    {nullptr, Intrinsic::minnum, 21, 1, 0, 1, Shape::SameAsOverload},
    {"llvm.zyt.umax", Intrinsic::not_intrinsic, 22, 0, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.umin", Intrinsic::not_intrinsic, 21, 0, 0, 0, Shape::SameAsOverload},
    {"llvm.zyt.burstload", Intrinsic::not_intrinsic, bifn::InternalBurstAccess, 1, 0, 0,
     Shape::SameAsOverload},
    {"llvm.zyt.burststore", Intrinsic::not_intrinsic, bifn::InternalBurstAccess, 1, 0, 1,
     Shape::VoidOfArgument},
    {"llvm.zyt.packd", Intrinsic::not_intrinsic, 95, 1, 0, 0, Shape::Fixed},
    {"llvm.zyt.unpackd", Intrinsic::not_intrinsic, 96, 1, 0, 0, Shape::Fixed},
};
static_assert(sizeof(IntrinsicRows) / sizeof(IntrinsicRows[0]) == 34, "one row per intrinsic use");

const IntrinsicRow *findRow(uint32_t Function, bool Signed, uint32_t Floating) {
  for (const IntrinsicRow &Row : IntrinsicRows)
    if (Row.builtinFunction == Function && Row.floating == Floating &&
        (Row.anySign || bool(Row.isSigned) == Signed))
      return &Row;
  return nullptr;
}

} // namespace

Function *declareBuiltinIntrinsic(Module &M, uint32_t BuiltinFunctionId, Type *OverloadType,
                                  ArrayRef<Type *> ArgumentTypes, bool Signed, uint32_t Floating) {
  const IntrinsicRow *Row = findRow(BuiltinFunctionId, Signed, Floating);
  if (!Row)
    return nullptr;
  Type *First = OverloadType ? OverloadType : ArgumentTypes.empty() ? nullptr : ArgumentTypes[0];
  if (!Row->targetName)
    return First ? Intrinsic::getDeclaration(&M, Row->stock, {First}) : nullptr;

  ZYTIntrinsic Id = lookupZYTIntrinsic(Row->targetName);
  if (Id == ZYTIntrinsic::not_intrinsic)
    return nullptr;
  LLVMContext &Ctx = M.getContext();
  Type *Result = nullptr;
  SmallVector<Type *, 2> Overloads;
  switch (Row->shape) {
  case Shape::SameAsOverload:
    Result = First;
    Overloads.push_back(First);
    break;
  case Shape::ScalarOfVectors:
    Result = First;
    Overloads.push_back(First);
    if (!ArgumentTypes.empty())
      Overloads.push_back(ArgumentTypes[0]);
    break;
  case Shape::I32OfArgument:
  case Shape::VoidOfArgument:
    Result = Row->shape == Shape::VoidOfArgument ? Type::getVoidTy(Ctx) : Type::getInt32Ty(Ctx);
    if (!ArgumentTypes.empty())
      Overloads.push_back(ArgumentTypes[0]);
    break;
  case Shape::Fixed:
    Result = OverloadType ? OverloadType
             : BuiltinFunctionId == 95
                 ? Type::getDoubleTy(Ctx)
                 : static_cast<Type *>(FixedVectorType::get(Type::getInt32Ty(Ctx), 2));
    break;
  }
  if (!Result || llvm::is_contained(Overloads, nullptr))
    return nullptr;
  auto *FTy = FunctionType::get(Result, ArgumentTypes, false);
  return getOrInsertZYTIntrinsic(M, Id, FTy, Overloads);
}

} // namespace pxc
