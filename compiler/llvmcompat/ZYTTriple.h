//===- ZYTTriple.h - The zyt and zyt64 triple architectures ---------------===//
//
// Stands in for the triple architectures a patched LLVM would add. Stock LLVM
// 14 parses "zyt" and "zyt64" as Triple::UnknownArch, so a module and a target
// machine keep the bare string triple, the targets are always looked up by
// name, and 32 or 64 bits is told by the architecture name, never by
// Triple::isArch64Bit (which knows nothing of them).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Triple.h"

namespace pxc {

constexpr llvm::StringLiteral ZYTArchName("zyt");
constexpr llvm::StringLiteral ZYT64ArchName("zyt64");

inline bool isZYT32(const llvm::Triple &T) { return T.getArchName() == ZYTArchName; }
inline bool isZYT64(const llvm::Triple &T) { return T.getArchName() == ZYT64ArchName; }
inline bool isZYTArch(const llvm::Triple &T) { return isZYT32(T) || isZYT64(T); }

// Pointer width of a triple for the compiler's purposes: 32 for "zyt" and
// the 32-bit SPIR architecture, 64 otherwise.
inline unsigned getZYTPointerBits(const llvm::Triple &T) {
  return (isZYT32(T) || T.getArch() == llvm::Triple::spir) ? 32 : 64;
}

} // namespace pxc
