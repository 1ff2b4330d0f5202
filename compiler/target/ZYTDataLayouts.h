//===- ZYTDataLayouts.h - The three data layouts of the zyt targets -------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Triple.h"

namespace pxc {

// Graphics modules (feature string exactly "VK"), whatever the triple width.
constexpr llvm::StringLiteral GraphicsDataLayout(
    "e-p31:32:32:32-p32:32:32:32-p33:160:32:32:32-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-"
    "i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64-v16:8:8-v24:8:8-v32:8:8-"
    "v48:16:16-v64:32:32-v96:32:32-v128:32:32-v192:64:64-v256:64:64");

// Any other feature string on a 64-bit architecture.
constexpr llvm::StringLiteral DataLayout64(
    "e-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-"
    "f64:64:64-n8:16:32:64");

// Any other feature string on "zyt" or the 32-bit SPIR architecture.
constexpr llvm::StringLiteral DataLayout32(
    "e-p:32:32:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-"
    "f64:64:64-n8:16:32");

// The data layout a target machine for this triple and feature string uses.
llvm::StringRef selectZYTDataLayout(const llvm::Triple &TT, llvm::StringRef Features);

} // namespace pxc
