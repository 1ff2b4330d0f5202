//===- NewLowerPointerCastsPass.h - Punned accesses as register accesses --===//
//
// clang and our front ends reinterpret pointers freely: a float4 read
// through a byte pointer, a 64-bit value stored into 16-bit storage, a
// pointer handed to a parameter of another pointee type. The writer
// addresses every memory object in units of its own registers, so this pass
// rewrites each such access of an object in the candidate address spaces
// into reads and writes of whole registers of the object (with shifts,
// masks and truncations for the parts), and calls into clones whose
// parameter has the object's own type.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class Use;
class Value;
} // namespace llvm

namespace pxc {

class ModuleMemoryInfo;
class TypeSizeInfo;

// Whether the pointer V is a candidate, by its address space: constant
// memory (2) when V has a base object that nothing but reads and printf
// use; generic pointers (4) that reach private memory only; the graphics
// resource spaces 10, 12 to 15 and 17 to 23 always.
bool needsPointerLowering(llvm::Value *V, ModuleMemoryInfo &Memory);

// Whether some access reached from U (through casts, phis, selects, element
// pointers and loaded candidate pointers) reads or writes an object whose
// pointee is Expected in another register layout.
bool useNeedsLowering(llvm::Use &U, llvm::Type *Expected, ModuleMemoryInfo &Memory,
                      const TypeSizeInfo &Sizes);

class NewLowerPointerCastsPass : public llvm::PassInfoMixin<NewLowerPointerCastsPass> {
public:
  static llvm::StringRef name() { return "NewLowerPointerCastsPass"; }
  // Preserves the CFG analyses and APIInfoAnalysis when a pointer was
  // tracked, every analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
