//===- BuiltinNameMangling.h - Names of built-in functions ----------------===//
//
// Built-ins are identified by Itanium-mangled names carrying OpenCL
// address-space qualifiers ("U8CLglobal", ..., "U3AS5"). LLVM types do not
// keep integer signedness, so a parameter is described by its type plus a
// signed flag, which picks the mangled letter of an integer ("i" or "j").
//
// The mangler never emits substitutions ("S_"): a repeated type is written
// again in full. The demangler only recovers the identifier; it is also the
// name test of many passes, so it must cope with any name a module holds.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
class Type;
class raw_ostream;
} // namespace llvm

namespace pxc {

// One parameter of a built-in: its LLVM type (null when unknown) and whether
// an integer in it is signed.
struct BuiltinParam {
  llvm::Type *type = nullptr;
  bool isSigned = false;
};

// Writes the mangling of one parameter to OS. Returns false, writing nothing,
// when the type (or a type inside it) has no mangling: integers other than
// 1, 8, 16, 32 and 64 bits, floating-point formats other than half, float and
// double, void outside a function type, scalable vectors, opaque pointers,
// identified structs without a name, and a missing type.
bool mangleBuiltinParam(llvm::raw_ostream &OS, const BuiltinParam &Param);

// "_Z", the length of Name, Name, then each parameter's mangling in order.
// When AllMangled is given it is set to whether every parameter had a
// mangling (a parameter without one contributes no text).
std::string mangleBuiltinName(llvm::StringRef Name, llvm::ArrayRef<BuiltinParam> Params,
                              bool *AllMangled = nullptr);

// The identifier inside a mangled built-in name: "_Z", a decimal length L,
// then the L characters of the identifier. A leading "l:" inside the
// identifier marks a call at relaxed precision: it is skipped and *Relaxed is
// set (Relaxed is cleared otherwise). With WholeRest the result runs from the
// identifier's start to the end of the name (identifier plus parameters).
// Anything else - no "_Z", no digits after it ("_ZL5ident"), digits up to
// the end of the name, an empty identifier, a length that runs past the end -
// comes back unchanged. The result is a view into Name.
llvm::StringRef demangleBuiltinName(llvm::StringRef Name, bool WholeRest = false,
                                    bool *Relaxed = nullptr);

} // namespace pxc
