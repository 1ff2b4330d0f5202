//===- ZYTIntrinsics.h - Registry of the llvm.zyt. target intrinsics ------===//
//
// Stands in for the target intrinsics a patched LLVM would register for the
// zyt architecture. Stock LLVM 14 gives functions named "llvm.zyt.*" the
// intrinsic id 0 (not_intrinsic) while Function::isIntrinsic() still holds
// (it is name based), so LLVM's passes keep treating them as intrinsics but
// know nothing else about them. Everywhere the compiler speaks of "an
// intrinsic of the target", it recognises it through this registry, and the
// declarations made here carry the attributes that let LLVM's passes reason
// about the calls (which ones touch memory, which are convergent).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
class CallBase;
class Function;
class FunctionType;
class Module;
class Type;
class Value;
} // namespace llvm

namespace pxc {

enum class ZYTIntrinsic : unsigned {
  not_intrinsic = 0,
#define ZYT_INTRINSIC(Enum, Name, Attrs) Enum,
#include "llvmcompat/ZYTIntrinsics.def"
  num_intrinsics
};

constexpr unsigned NumZYTIntrinsics = static_cast<unsigned>(ZYTIntrinsic::num_intrinsics) - 1;
constexpr llvm::StringLiteral ZYTIntrinsicPrefix("llvm.zyt.");

// The full base name ("llvm.zyt.bfi.glcommon") of an intrinsic; empty for
// not_intrinsic.
llvm::StringRef getZYTIntrinsicName(ZYTIntrinsic ID);

// Which intrinsic a function name is: the base name itself, or the base name
// followed by "." and overload suffixes. The longest matching base wins
// ("llvm.zyt.bfi.glcommon.i32" is bfi.glcommon, not bfi).
ZYTIntrinsic lookupZYTIntrinsic(llvm::StringRef FunctionName);
ZYTIntrinsic getZYTIntrinsicID(const llvm::Function *F);
// The intrinsic a call calls directly; not_intrinsic for anything else.
ZYTIntrinsic getZYTIntrinsicID(const llvm::Value *CallOrFunction);

// Whether the intrinsic reads or writes memory (asynccopy, burstload,
// burststore); all others are readnone.
bool zytIntrinsicAccessesMemory(ZYTIntrinsic ID);

// The name of an intrinsic with its overload types, mangled as LLVM mangles
// overloaded intrinsics: base, then ".<type>" for each overload type.
std::string getZYTIntrinsicName(ZYTIntrinsic ID, llvm::ArrayRef<llvm::Type *> OverloadTypes);

// Declares (or finds) the intrinsic in M with the given function type and
// overload types, and sets the registry's attributes on the declaration.
// An existing function of that name with another type is returned as it is.
llvm::Function *getOrInsertZYTIntrinsic(llvm::Module &M, ZYTIntrinsic ID, llvm::FunctionType *FTy,
                                        llvm::ArrayRef<llvm::Type *> OverloadTypes = {});

// Sets the registry's attributes on a declaration of a target intrinsic that
// came from elsewhere (e.g. a bitcode file). Does nothing for other functions.
void applyZYTIntrinsicAttributes(llvm::Function &F);

} // namespace pxc
