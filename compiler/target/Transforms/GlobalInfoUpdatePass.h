//===- GlobalInfoUpdatePass.h - Mark built-ins still present after writing -===//
//
// Last pass of the GLSL road's writing pipeline: marks (bit 0 of the flag
// word) the translation records of built-in variables whose intrinsic is
// still present in the module as written. The records belong to the GLSL
// translation; the pass sees them through BuiltinPresenceRecords, which the
// road implements over its symbol information.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {
class LLVMContext;
} // namespace llvm

namespace pxc {

// What GlobalInfoUpdatePass reads and writes of a GLSL translation's symbol
// information.
class BuiltinPresenceRecords {
public:
  // "No intrinsic" in the translation's intrinsic numbering.
  static constexpr unsigned NoIntrinsic = 80;

  virtual ~BuiltinPresenceRecords();

  // Calls Visit with the flag word and the symbol id (0: none) of every
  // variable and block record, in key order.
  virtual void
  forEachVariableRecord(llvm::function_ref<void(uint32_t &Flags, uint32_t SymbolId)> Visit) = 0;
  // The intrinsic id of a symbol id; NoIntrinsic when the id is unknown.
  virtual unsigned getSymbolIntrinsic(uint32_t SymbolId) = 0;
  // The flag word of the first variable or block record, in key order,
  // whose symbol id is SymbolId; null when there is none.
  virtual uint32_t *findFlagsBySymbolId(uint32_t SymbolId) = 0;
  // The "VEM::" name of an intrinsic; empty when the id has none.
  virtual llvm::StringRef getIntrinsicName(llvm::LLVMContext &Ctx, unsigned IntrinsicId) = 0;
};

class GlobalInfoUpdatePass : public llvm::PassInfoMixin<GlobalInfoUpdatePass> {
public:
  // Flag-word bits of a translation record.
  static constexpr uint32_t PresentInModule = 1u << 0;
  static constexpr uint32_t ExcludedBits = (1u << 4) | (1u << 5);
  // The symbol id of the fragment depth output and its intrinsic
  // ("VEM::SaveFragDepth").
  static constexpr uint32_t FragDepthSymbolId = 8;
  static constexpr unsigned SaveFragDepthIntrinsic = 42;

  // Records may be null (no translation at hand): the pass then marks
  // nothing. The records must outlive the pass.
  explicit GlobalInfoUpdatePass(BuiltinPresenceRecords *Records = nullptr) : Records(Records) {}

  static llvm::StringRef name() { return "GlobalInfoUpdatePass"; }
  // Changes no IR: every analysis is preserved.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

private:
  BuiltinPresenceRecords *Records;
};

} // namespace pxc
