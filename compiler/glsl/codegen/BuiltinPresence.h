//===- BuiltinPresence.h - The written module's built-ins, per record -----===//
//
// GlobalInfoUpdatePass marks the records of built-in variables whose
// intrinsic the written module still calls. It reads the translation
// through BuiltinPresenceRecords; this is that view of a
// TranslatedSymbolInfo. The "symbol id" the pass asks about is the
// built-in id of a record's front-end symbol (0 for program variables).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Transforms/GlobalInfoUpdatePass.h"

namespace pxc {

class TranslatedSymbolInfo;

class TranslatedBuiltinPresence final : public BuiltinPresenceRecords {
public:
  // Info must outlive this view.
  explicit TranslatedBuiltinPresence(TranslatedSymbolInfo &Info) : Info(Info) {}

  void forEachVariableRecord(
      llvm::function_ref<void(uint32_t &Flags, uint32_t BuiltinId)> Visit) override;
  unsigned getSymbolIntrinsic(uint32_t BuiltinId) override;
  uint32_t *findFlagsBySymbolId(uint32_t BuiltinId) override;
  llvm::StringRef getIntrinsicName(llvm::LLVMContext &Ctx, unsigned IntrinsicId) override;

private:
  TranslatedSymbolInfo &Info;
};

} // namespace pxc
