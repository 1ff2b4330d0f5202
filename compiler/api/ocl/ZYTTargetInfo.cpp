//===- ZYTTargetInfo.cpp - clang's view of the zyt devices ----------------===//
#include "api/ocl/ZYTTargetInfo.h"

#include "target/ZYTDataLayouts.h"

#include "clang/Basic/Diagnostic.h"
#include "clang/Basic/MacroBuilder.h"
#include "clang/Basic/TargetOptions.h"
#include "llvm/ADT/StringExtras.h"

using namespace clang;

namespace pxc {
namespace ocl {
namespace {

// clang keeps a target's options in a private member that only its own
// factory sets; getTargetOpts() dereferences it unchecked. An explicit
// instantiation may name a private member, so this template hands us the
// member pointer without depending on the class layout.
using TargetOptsMember = std::shared_ptr<TargetOptions> TargetInfo::*;
TargetOptsMember targetOptsMember();
template <TargetOptsMember Member> struct TargetOptsAccess {
  friend TargetOptsMember targetOptsMember() { return Member; }
};
template struct TargetOptsAccess<&TargetInfo::TargetOpts>;

// Language address space -> target address space: default 0, global 1,
// local 3, constant 2, private 0, generic 4, all others 0.
const LangASMap ZYTAddrSpaceMap = {
    0, // Default
    1, // opencl_global
    3, // opencl_local
    2, // opencl_constant
    0, // opencl_private
    4, // opencl_generic
};

const char *const SupportedExtensions[] = {
    "cl_khr_byte_addressable_store",
    "cl_khr_global_int32_base_atomics",
    "cl_khr_global_int32_extended_atomics",
    "cl_khr_local_int32_base_atomics",
    "cl_khr_local_int32_extended_atomics",
    "cles_khr_int64",
    "cl_khr_spir",
};

} // namespace

ZYTTargetInfo::ZYTTargetInfo(const llvm::Triple &Triple, bool FP64)
    : TargetInfo(Triple), FP64(FP64), Is32Bit(Triple.getArchName() == "zyt") {
  PointerWidth = PointerAlign = Is32Bit ? 32 : 64;
  resetDataLayout(Is32Bit ? DataLayout32 : DataLayout64);
  SizeType = Is32Bit ? UnsignedInt : UnsignedLong;
  PtrDiffType = IntPtrType = Is32Bit ? SignedInt : SignedLong;
  IntMaxType = SignedLong;
  IntWidth = IntAlign = 32;
  HalfWidth = HalfAlign = 16;
  HalfFormat = &llvm::APFloat::IEEEhalf();
  FloatWidth = FloatAlign = 32;
  FloatFormat = &llvm::APFloat::IEEEsingle();
  LongWidth = LongAlign = 64;
  LongLongWidth = LongLongAlign = 64;
  if (FP64) {
    DoubleWidth = DoubleAlign = 64;
    DoubleFormat = &llvm::APFloat::IEEEdouble();
  } else {
    DoubleWidth = DoubleAlign = 32;
    DoubleFormat = &llvm::APFloat::IEEEsingle();
  }
  TLSSupported = false;
  HasLegalHalfType = false;
  HasFloat16 = false;
  AddrSpaceMap = &ZYTAddrSpaceMap;
  // Mangle OpenCL address spaces by their names ("CLglobal"), not numbers.
  UseAddrSpaceMapMangling = false;
}

void ZYTTargetInfo::getTargetDefines(const LangOptions &Opts, MacroBuilder &Builder) const {
  if (Opts.GNUMode)
    Builder.defineMacro("zyt");
  Builder.defineMacro("__zyt");
  Builder.defineMacro("__zyt__");
#define ZYT_DEVICE_MACRO(Name, Value) Builder.defineMacro(Name, Value);
#include "api/ocl/ZYTTargetMacros.def"

  const unsigned Version = Opts.OpenCLVersion;
  const bool Known = Version == 100 || Version == 110 || Version == 120 || Version == 200;
  Builder.defineMacro("__OPENCL_VERSION__", Known ? llvm::utostr(Version) : "300");
  if (Version > 199) {
    Builder.defineMacro("ATOMIC_VAR_INIT(X)", "X");
    Builder.defineMacro("ATOMIC_FLAG_INIT", "0");
  }
  // clang has defined it as a number already; a different redefinition
  // would warn in every compile.
  Builder.undefineMacro("__OPENCL_C_VERSION__");
  Builder.defineMacro("__OPENCL_C_VERSION__", "__OPENCL_VERSION__");
  Builder.defineMacro("NULL", "((void*)0)");

#define ZYT_LIMIT_MACRO(Name, Value) Builder.defineMacro(Name, Value);
#include "api/ocl/ZYTTargetMacros.def"
  if (FP64) {
#define ZYT_FP64_MACRO(Name, Value) Builder.defineMacro(Name, Value);
#include "api/ocl/ZYTTargetMacros.def"
  }

  unsigned Code = 0x10D0;
#define ZYT_CHANNEL_TYPE(Name) Builder.defineMacro(Name, "0x" + llvm::utohexstr(Code++));
#include "api/ocl/ZYTTargetMacros.def"
  Code = 0x10B0;
#define ZYT_CHANNEL_ORDER(Name) Builder.defineMacro(Name, "0x" + llvm::utohexstr(Code++));
#include "api/ocl/ZYTTargetMacros.def"
}

void ZYTTargetInfo::setSupportedOpenCLOpts() {
  llvm::StringMap<bool> &Opts = getSupportedOpenCLOpts();
  for (const char *Name : SupportedExtensions)
    Opts[Name] = true;
  if (FP64)
    Opts["cl_khr_fp64"] = true;
}

TargetInfo *createZYTTargetInfo(DiagnosticsEngine &Diags,
                                const std::shared_ptr<TargetOptions> &Opts, bool FP64) {
  std::unique_ptr<ZYTTargetInfo> Target(new ZYTTargetInfo(llvm::Triple(Opts->Triple), FP64));
  Target.get()->*targetOptsMember() = Opts;

  llvm::StringMap<bool> Features;
  if (!Target->initFeatureMap(Features, Diags, Opts->CPU, Opts->FeaturesAsWritten))
    return nullptr;
  Opts->Features.clear();
  for (const auto &F : Features)
    Opts->Features.push_back((F.getValue() ? "+" : "-") + F.getKey().str());
  llvm::sort(Opts->Features);
  if (!Target->handleTargetFeatures(Opts->Features, Diags))
    return nullptr;
  Target->setSupportedOpenCLOpts();
  Target->setCommandLineOpenCLOpts();
  Target->setMaxAtomicWidth();
  if (!Target->validateTarget(Diags))
    return nullptr;
  return Target.release();
}

} // namespace ocl
} // namespace pxc
