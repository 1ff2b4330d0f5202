//===- CacheConfig.h - Cache-hinted accesses as plain loads and stores ----===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/IRBuilder.h"

namespace llvm {
class CallInst;
class LLVMContext;
} // namespace llvm

namespace pxc {

// Metadata kind carrying the cache configuration word of a load or store.
constexpr llvm::StringLiteral CacheConfigMetadata("vemCacheCfg");

// Turns a cache-hinted load call (pointer, flag, level) or store call
// (pointer, value, flag, level) into a plain load or store carrying
// "vemCacheCfg" = !{i32 word}, replaces the call and erases it. False, and
// nothing changed, when flag or level is not an integer constant or the call
// does not have the expected shape.
bool attachCacheConfig(llvm::IRBuilder<> &Builder, llvm::CallInst *Call, llvm::LLVMContext &Ctx,
                       bool IsLoad);

} // namespace pxc
