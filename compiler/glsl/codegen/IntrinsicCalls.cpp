//===- IntrinsicCalls.cpp - The compiler's "VEM::" intrinsics by id -------===//
#include "glsl/codegen/IntrinsicCalls.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

#include <array>

using namespace llvm;

namespace pxc {
namespace {

// These short names let the attribute macros below list kinds without qualification.
constexpr Attribute::AttrKind NoUnwind = Attribute::NoUnwind;
constexpr Attribute::AttrKind ReadNone = Attribute::ReadNone;
constexpr Attribute::AttrKind ReadOnly = Attribute::ReadOnly;
constexpr Attribute::AttrKind AlwaysInline = Attribute::AlwaysInline;

// Each macro fills the last two fields of a row, attributeCount and attributes. The number must
// equal the length of the list, since getIntrinsicName reads just that many entries: N gives 1 and
// one kind, and the other two array elements are zero-filled and not read.
#define N                                                                                          \
  1, { NoUnwind }
#define NA                                                                                         \
  2, { NoUnwind, AlwaysInline }
#define NR                                                                                         \
  2, { NoUnwind, ReadNone }
#define NRA                                                                                        \
  3, { NoUnwind, ReadNone, AlwaysInline }
#define NO                                                                                         \
  2, { NoUnwind, ReadOnly }
#define NOA                                                                                        \
  3, { NoUnwind, ReadOnly, AlwaysInline }
const IntrinsicInfo IntrinsicInfoRows[] = {
#define VEM_INTRINSIC(Id, Ident, Name, Attributes) {Id, Name, Attributes},
#include "glsl/codegen/IntrinsicTable.def"
#undef VEM_INTRINSIC
};
#undef N
#undef NA
#undef NR
#undef NRA
#undef NO
#undef NOA
static_assert(std::size(IntrinsicInfoRows) == vem::IntrinsicCount, "intrinsic rows out of step");

using IntrinsicTable = std::array<const IntrinsicInfo *, vem::IntrinsicCount>;

// Indexed by id; built under the one-time guard of the function-local
// static and only read afterwards.
const IntrinsicTable &intrinsicTable() {
  static const IntrinsicTable Table = [] {
    IntrinsicTable Rows{};
    // Rows are placed by id, so the order of the .def file does not matter, but its ids must be
    // distinct and below IntrinsicCount. A repeated id would leave another slot null.
    for (const IntrinsicInfo &Row : IntrinsicInfoRows)
      Rows[Row.id] = &Row;
    return Rows;
  }();
  return Table;
}

} // namespace

const IntrinsicInfo *getIntrinsicInfo(uint8_t Id) {
  // The bound check also turns NoIntrinsic (80) into null, as the valid ids end at 79.
  return Id < vem::IntrinsicCount ? intrinsicTable()[Id] : nullptr;
}

std::string getIntrinsicName(LLVMContext &Ctx, uint8_t Id, AttributeList &Attributes) {
  const IntrinsicInfo *Row = getIntrinsicInfo(Id);
  if (!Row)
    return std::string();
  // An AttributeList is immutable: addFnAttribute returns a new list, which has to be assigned
  // back.
  for (uint8_t I = 0; I < Row->attributeCount; ++I)
    Attributes = Attributes.addFnAttribute(Ctx, Row->attributes[I]);
  return Row->name;
}

Function *declareIntrinsic(Module &M, uint8_t Id, FunctionType *Type, const std::string &Suffix,
                           bool AlwaysNew) {
  AttributeList Attributes;
  std::string Name = getIntrinsicName(M.getContext(), Id, Attributes) + Suffix;
  if (AlwaysNew) {
    Function *F = Function::Create(Type, GlobalValue::ExternalLinkage,
                                   M.getDataLayout().getProgramAddressSpace(), Name, &M);
    F->setAttributes(Attributes);
    return F;
  }
  // The name is looked up first because getOrInsertFunction may return something other than a
  // Function when the name is taken with another type, and the cast below would then fail. A
  // shared function keeps the attributes it already has.
  if (GlobalValue *Existing = M.getNamedValue(Name)) {
    auto *F = dyn_cast<Function>(Existing);
    return F && F->getFunctionType() == Type ? F : nullptr;
  }
  return cast<Function>(M.getOrInsertFunction(Name, Type, Attributes).getCallee());
}

// Args must agree with the parameters of Type in number and type. No call is emitted when the
// declaration fails, so callers must test for null.
CallInst *emitIntrinsicCallWithType(Module &M, GLSLIRBuilder &Builder, uint8_t Id,
                                    FunctionType *Type, Value *const *Args, size_t Count,
                                    const std::string &Suffix, bool AlwaysNew) {
  Function *F = declareIntrinsic(M, Id, Type, Suffix, AlwaysNew);
  if (!F)
    return nullptr;
  return Builder.CreateCall(F->getFunctionType(), F, makeArrayRef(Args, Count));
}

CallInst *emitIntrinsicCall(GLSLIRBuilder &Builder, Module &M, uint8_t Id, Type *ReturnType,
                            Value *const *Args, size_t Count, const std::string &Suffix,
                            bool AlwaysNew) {
  SmallVector<Type *, 4> ParameterTypes;
  // The signature follows the arguments, so with AlwaysNew false one Id and Suffix can serve only
  // one signature. After a call with an i32 argument, the same name with a float argument gives
  // null; a different Suffix keeps the two apart.
  for (size_t I = 0; I < Count; ++I)
    ParameterTypes.push_back(Args[I]->getType());
  FunctionType *Type = FunctionType::get(ReturnType, ParameterTypes, false);
  return emitIntrinsicCallWithType(M, Builder, Id, Type, Args, Count, Suffix, AlwaysNew);
}

} // namespace pxc
