/*
 * Ties the numeric IDs of the target intrinsics to their names and memory behaviour through one
 * constant table, generated from the same .def list as the enum. Lookups go from a function name
 * to an ID by longest matching base name, and the value and function overloads all end in that
 * lookup. In the other direction, an ID and its overload types are mangled into a name, the
 * function is declared under it, and the attributes are set by looking that name up again. Naming
 * and lookup must therefore agree on the "." that separates base and suffixes.
 */
#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/IR/Attributes.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <array>

using namespace llvm;

namespace pxc {
namespace {

// The three ArgMem kinds are the ones zytIntrinsicAccessesMemory reports. Pure and WorkItem
// currently lead to the same function attributes.
enum class AttrSet { Pure, ConvergentPure, WorkItem, ReadsArgMem, WritesArgMem, CopiesArgMem };

struct IntrinsicRow {
  StringLiteral Name;
  AttrSet Attrs;
};

// Row order is enum order, because both expand the same .def file; row() and the lookup convert
// between index and ID by that alone.
constexpr IntrinsicRow Rows[] = {
#define ZYT_INTRINSIC(Enum, Name, Attrs) {"llvm.zyt." Name, AttrSet::Attrs},
#include "llvmcompat/ZYTIntrinsics.def"
};
static_assert(sizeof(Rows) / sizeof(Rows[0]) == NumZYTIntrinsics, "registry out of step");

// IDs start at 1, since 0 is not_intrinsic, so the first intrinsic sits in row 0. Callers must
// rule out not_intrinsic first: 0 - 1 wraps to a huge unsigned index.
const IntrinsicRow &row(ZYTIntrinsic ID) { return Rows[static_cast<unsigned>(ID) - 1]; }

// Row indices ordered by decreasing name length, so that lookups try
// "bfi.glcommon" before "bfi".
const std::array<unsigned, NumZYTIntrinsics> &longestFirst() {
  // Sorted once, on first use; later calls share the same array.
  static const std::array<unsigned, NumZYTIntrinsics> Order = [] {
    std::array<unsigned, NumZYTIntrinsics> O;
    for (unsigned I = 0; I < NumZYTIntrinsics; ++I)
      O[I] = I;
    std::stable_sort(O.begin(), O.end(), [](unsigned A, unsigned B) {
      return Rows[A].Name.size() > Rows[B].Name.size();
    });
    return O;
  }();
  return Order;
}

} // namespace

StringRef getZYTIntrinsicName(ZYTIntrinsic ID) {
  if (ID == ZYTIntrinsic::not_intrinsic || ID >= ZYTIntrinsic::num_intrinsics)
    return StringRef();
  return row(ID).Name;
}

ZYTIntrinsic lookupZYTIntrinsic(StringRef Name) {
  if (!Name.startswith(ZYTIntrinsicPrefix))
    return ZYTIntrinsic::not_intrinsic;
  for (unsigned Index : longestFirst()) {
    StringRef Base = Rows[Index].Name;
    // The character after the base must be "." so that a longer word sharing the prefix does not
    // match: "llvm.zyt.bfi.i32" is bfi, "llvm.zyt.bfix" is not. The size test comes first and
    // keeps the index within Name.
    if (Name.startswith(Base) && (Name.size() == Base.size() || Name[Base.size()] == '.'))
      return static_cast<ZYTIntrinsic>(Index + 1);
  }
  return ZYTIntrinsic::not_intrinsic;
}

ZYTIntrinsic getZYTIntrinsicID(const Function *F) {
  if (!F)
    return ZYTIntrinsic::not_intrinsic;
  return lookupZYTIntrinsic(F->getName());
}

ZYTIntrinsic getZYTIntrinsicID(const Value *V) {
  if (!V)
    return ZYTIntrinsic::not_intrinsic;
  if (const auto *F = dyn_cast<Function>(V))
    return getZYTIntrinsicID(F);
  // An indirect call has no called function; the null it yields becomes not_intrinsic in the
  // Function overload.
  if (const auto *Call = dyn_cast<CallBase>(V))
    return getZYTIntrinsicID(Call->getCalledFunction());
  return ZYTIntrinsic::not_intrinsic;
}

bool zytIntrinsicAccessesMemory(ZYTIntrinsic ID) {
  if (ID == ZYTIntrinsic::not_intrinsic || ID >= ZYTIntrinsic::num_intrinsics)
    return false;
  switch (row(ID).Attrs) {
  case AttrSet::ReadsArgMem:
  case AttrSet::WritesArgMem:
  case AttrSet::CopiesArgMem:
    return true;
  default:
    return false;
  }
}

// The overload suffix of a type, as LLVM spells it for its own intrinsics
// (i32, f32, v4f32, p1i8, a3f32, s_name, f_...f).
static std::string mangledTypeString(Type *T) {
  std::string S;
  if (auto *PT = dyn_cast<PointerType>(T)) {
    S = "p" + std::to_string(PT->getAddressSpace());
    // A typed pointer appends its pointee, so i8 in address space 1 gives "p1i8"; an opaque one
    // stops at "p1".
    S += PT->isOpaque() ? std::string() : mangledTypeString(PT->getNonOpaquePointerElementType());
  } else if (auto *AT = dyn_cast<ArrayType>(T)) {
    S = "a" + std::to_string(AT->getNumElements()) + mangledTypeString(AT->getElementType());
  } else if (auto *ST = dyn_cast<StructType>(T)) {
    // Named structs contribute their name and not their elements, which also ends the recursion
    // for a struct that points to itself.
    if (!ST->isLiteral()) {
      S = "s_" + (ST->hasName() ? ST->getName().str() : std::string());
    } else {
      // The closing "s" marks where a nested literal struct ends: {i32, float} gives "sl_i32f32s".
      S = "sl_";
      for (Type *E : ST->elements())
        S += mangledTypeString(E);
      S += "s";
    }
  } else if (auto *FT = dyn_cast<FunctionType>(T)) {
    S = "f_" + mangledTypeString(FT->getReturnType());
    for (Type *P : FT->params())
      S += mangledTypeString(P);
    if (FT->isVarArg())
      S += "vararg";
    S += "f";
  } else if (auto *VT = dyn_cast<VectorType>(T)) {
    ElementCount EC = VT->getElementCount();
    S = (EC.isScalable() ? "nxv" : "v") + std::to_string(EC.getKnownMinValue()) +
        mangledTypeString(VT->getElementType());
  } else if (T->isIntegerTy()) {
    S = "i" + std::to_string(T->getIntegerBitWidth());
  } else {
    switch (T->getTypeID()) {
    case Type::HalfTyID:
      S = "f16";
      break;
    case Type::BFloatTyID:
      S = "bf16";
      break;
    case Type::FloatTyID:
      S = "f32";
      break;
    case Type::DoubleTyID:
      S = "f64";
      break;
    case Type::X86_FP80TyID:
      S = "f80";
      break;
    case Type::FP128TyID:
      S = "f128";
      break;
    case Type::PPC_FP128TyID:
      S = "ppcf128";
      break;
    case Type::VoidTyID:
      S = "isVoid";
      break;
    case Type::MetadataTyID:
      S = "Metadata";
      break;
    case Type::TokenTyID:
      S = "token";
      break;
    default:
      S = "x";
      break;
    }
  }
  return S;
}

std::string getZYTIntrinsicName(ZYTIntrinsic ID, ArrayRef<Type *> OverloadTypes) {
  std::string Name = getZYTIntrinsicName(ID).str();
  for (Type *T : OverloadTypes)
    Name += "." + mangledTypeString(T);
  return Name;
}

// The ID comes from F's name alone, so its type is not checked here. Repeating the call is
// harmless, as adding an attribute already present changes nothing.
void applyZYTIntrinsicAttributes(Function &F) {
  ZYTIntrinsic ID = getZYTIntrinsicID(&F);
  if (ID == ZYTIntrinsic::not_intrinsic)
    return;
  F.addFnAttr(Attribute::NoUnwind);
  F.addFnAttr(Attribute::WillReturn);
  F.addFnAttr(Attribute::NoFree);
  F.addFnAttr(Attribute::NoSync);
  switch (row(ID).Attrs) {
  case AttrSet::Pure:
    F.addFnAttr(Attribute::ReadNone);
    F.addFnAttr(Attribute::Speculatable);
    break;
  case AttrSet::ConvergentPure:
    // Derivatives read neighbouring lanes: never move them across control flow.
    F.addFnAttr(Attribute::ReadNone);
    // Speculatable is left out on purpose, unlike for Pure, since it would allow hoisting the call
    // above a branch.
    F.addFnAttr(Attribute::Convergent);
    break;
  case AttrSet::WorkItem:
    F.addFnAttr(Attribute::ReadNone);
    F.addFnAttr(Attribute::Speculatable);
    break;
  case AttrSet::ReadsArgMem:
    F.addFnAttr(Attribute::ReadOnly);
    F.addFnAttr(Attribute::ArgMemOnly);
    break;
  case AttrSet::WritesArgMem:
    F.addFnAttr(Attribute::WriteOnly);
    F.addFnAttr(Attribute::ArgMemOnly);
    break;
  case AttrSet::CopiesArgMem:
    // A work-group copy: every work-item of the group must reach it.
    F.removeFnAttr(Attribute::NoSync);
    F.addFnAttr(Attribute::ArgMemOnly);
    F.addFnAttr(Attribute::Convergent);
    break;
  }
}

Function *getOrInsertZYTIntrinsic(Module &M, ZYTIntrinsic ID, FunctionType *FTy,
                                  ArrayRef<Type *> OverloadTypes) {
  // Null also comes back when the name resolves to something other than a plain Function, so
  // callers have to check the result.
  if (ID == ZYTIntrinsic::not_intrinsic || ID >= ZYTIntrinsic::num_intrinsics || !FTy)
    return nullptr;
  std::string Name = getZYTIntrinsicName(ID, OverloadTypes);
  FunctionCallee Callee = M.getOrInsertFunction(Name, FTy);
  auto *F = dyn_cast<Function>(Callee.getCallee());
  if (!F)
    return nullptr;
  // Attributes go only on a function whose type is the requested one.
  if (F->getFunctionType() == FTy)
    applyZYTIntrinsicAttributes(*F);
  return F;
}

} // namespace pxc
