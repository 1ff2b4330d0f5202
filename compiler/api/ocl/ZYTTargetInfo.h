//===- ZYTTargetInfo.h - clang's view of the zyt devices --------*- C++ -*-===//
//
// The clang target of the "zyt" (32-bit) and "zyt64" (64-bit) triples: type
// sizes and formats, the data layout shared with our target machine, the
// OpenCL address-space map, the predefined macros and the OpenCL extensions
// the device supports. Stock clang's target factory does not know these
// triples, so the driver creates the target itself (createZYTTargetInfo) and
// installs it in the compiler instance.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "clang/Basic/TargetInfo.h"

#include <memory>

namespace clang {
class DiagnosticsEngine;
class TargetOptions;
} // namespace clang

namespace pxc {
namespace ocl {

class ZYTTargetInfo final : public clang::TargetInfo {
public:
  // FP64: 64-bit IEEE double and cl_khr_fp64; otherwise double is a 32-bit
  // IEEE single. The 32-bit variant is chosen by the architecture "zyt".
  ZYTTargetInfo(const llvm::Triple &Triple, bool FP64);

  bool hasFP64() const { return FP64; }
  bool is32Bit() const { return Is32Bit; }

  uint64_t getMaxPointerWidth() const override { return Is32Bit ? 32 : 64; }
  void getTargetDefines(const clang::LangOptions &Opts,
                        clang::MacroBuilder &Builder) const override;
  llvm::ArrayRef<clang::Builtin::Info> getTargetBuiltins() const override { return {}; }
  bool isCLZForZeroUndef() const override { return false; }
  BuiltinVaListKind getBuiltinVaListKind() const override {
    return TargetInfo::CharPtrBuiltinVaList;
  }
  bool validateAsmConstraint(const char *&Name, ConstraintInfo &Info) const override {
    return false;
  }
  const char *getClobbers() const override { return ""; }
  void setSupportedOpenCLOpts() override;
  llvm::ArrayRef<const char *> getGCCRegNames() const override { return {}; }
  llvm::ArrayRef<GCCRegAlias> getGCCRegAliases() const override { return {}; }

private:
  bool FP64;
  bool Is32Bit;
};

// Creates the target for Opts->Triple as clang's own factory does for the
// targets it knows: the options are attached, the feature map computed, the
// supported extensions set (then those of -cl-ext). Architecture "zyt" gets
// the 32-bit variant, any other the 64-bit one. Null, with clang's
// diagnostic, when the target refuses the options.
clang::TargetInfo *createZYTTargetInfo(clang::DiagnosticsEngine &Diags,
                                       const std::shared_ptr<clang::TargetOptions> &Opts,
                                       bool FP64);

} // namespace ocl
} // namespace pxc
