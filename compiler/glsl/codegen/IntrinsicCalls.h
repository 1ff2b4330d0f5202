//===- IntrinsicCalls.h - The compiler's "VEM::" intrinsics by id ---------===//
//
// Hardware facts GLSL has no words for (the fragment position, sub-group
// masks, tessellation emulation registers, pixel packing) are calls of
// functions that are only declared; later passes recognise them by name.
// Each has a one-byte id (IntrinsicTable.def) that gives its name and the
// attributes of its declaration. Which built-in variable a stage reads
// through which id is the stage's StageBuiltinIntrinsics table.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLIRBuilder.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/Attributes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace llvm {
class CallInst;
class FunctionType;
class LLVMContext;
class Module;
class Type;
class Value;
} // namespace llvm

namespace pxc {

namespace vem {
enum Intrinsic : uint8_t {
#define VEM_INTRINSIC(Id, Ident, Name, Attributes) Ident = Id,
#include "glsl/codegen/IntrinsicTable.def"
#undef VEM_INTRINSIC
};
constexpr uint8_t IntrinsicCount = 80;
// Where an intrinsic id is stored, this stands for none.
constexpr uint8_t NoIntrinsic = 80;
} // namespace vem

struct IntrinsicInfo {
  uint8_t id;
  const char *name;
  uint8_t attributeCount;
  llvm::Attribute::AttrKind attributes[3]; // in the order they are added
};

// The row of Id, or null for an id outside the table. The table is built
// once, on first use.
const IntrinsicInfo *getIntrinsicInfo(uint8_t Id);

// The name of intrinsic Id; its attributes are added to Attributes at the
// function index (those already there stay). An id outside the table gives
// the empty name and adds nothing.
std::string getIntrinsicName(llvm::LLVMContext &Ctx, uint8_t Id, llvm::AttributeList &Attributes);

// The declaration of intrinsic Id named with Suffix appended. AlwaysNew
// makes a new function each time (LLVM makes its name unique); otherwise a
// function of that name is shared. Null when the module holds the name with
// another type, or with something that is not a function: the caller counts
// an internal error rather than calling through a cast.
llvm::Function *declareIntrinsic(llvm::Module &M, uint8_t Id, llvm::FunctionType *Type,
                                 const std::string &Suffix, bool AlwaysNew);

// An unnamed call of intrinsic Id returning ReturnType, its parameter types
// those of Args; null when the declaration fails (declareIntrinsic).
llvm::CallInst *emitIntrinsicCall(GLSLIRBuilder &Builder, llvm::Module &M, uint8_t Id,
                                  llvm::Type *ReturnType, llvm::Value *const *Args, size_t Count,
                                  const std::string &Suffix, bool AlwaysNew);
// The same with the function type given.
llvm::CallInst *emitIntrinsicCallWithType(llvm::Module &M, GLSLIRBuilder &Builder, uint8_t Id,
                                          llvm::FunctionType *Type, llvm::Value *const *Args,
                                          size_t Count, const std::string &Suffix, bool AlwaysNew);

} // namespace pxc
