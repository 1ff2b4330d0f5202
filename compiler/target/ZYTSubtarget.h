//===- ZYTSubtarget.h - The zyt subtarget ---------------------------------===//
#pragma once

#include "llvm/CodeGen/TargetSubtargetInfo.h"

namespace pxc {

// The shader core has no processor variants, features or scheduling model:
// every query of the subtarget gives LLVM's default answer.
class ZYTSubtarget final : public llvm::TargetSubtargetInfo {
public:
  ZYTSubtarget(const llvm::Triple &TT, llvm::StringRef CPU, llvm::StringRef FS);
  ~ZYTSubtarget() override;
};

} // namespace pxc
