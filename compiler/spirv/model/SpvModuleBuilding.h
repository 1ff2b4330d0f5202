//===- SpvModuleBuilding.h - Calls and access types for building -*- C++ -*-===//
//
// Calls of functions that the compiler declares by name, and the type an
// access chain reaches; the transformation steps and the translator build
// with these beside the getters and builders of the model's classes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvOperand.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace pxc {

class SpvBlock;
class SpvInstruction;
class SpvObject;
class SpvType;

// An OpFunctionCall in no block of the body-less function Name of the type
// (ReturnType, the arguments' types) and Control: one declaration per name,
// type and control is shared by all calls. Null, reported, when the return
// type belongs to no module.
SpvInstruction *createFunctionCall(llvm::StringRef Name, SpvType *ReturnType,
                                   llvm::ArrayRef<SpvObject *> Arguments, uint32_t Control);
// createFunctionCall, placed before Anchor or at the end of Block.
SpvInstruction *insertFunctionCallBefore(SpvInstruction *Anchor, llvm::StringRef Name,
                                         SpvType *ReturnType, llvm::ArrayRef<SpvObject *> Arguments,
                                         uint32_t Control);
SpvInstruction *appendFunctionCall(SpvBlock *Block, llvm::StringRef Name, SpvType *ReturnType,
                                   llvm::ArrayRef<SpvObject *> Arguments, uint32_t Control);

// The type an access chain with Indexes on Pointer reaches: the pointee,
// then for each index the element it selects. Null when Pointer has no
// pointer type or an index leads nowhere.
SpvType *getIndexedType(const SpvObject *Pointer, llvm::ArrayRef<SpvObject *> Indexes);
// The same from an access chain's operands: the base, then the indexes.
SpvType *getIndexedTypeFromOperands(llvm::ArrayRef<SpvOperand> Operands);

} // namespace pxc
