/*
 * Checks the target description that createZYTTargetInfo hands to clang for the triples zyt and
 * zyt64, with and without 64-bit doubles. TargetHolder builds a target together with the
 * diagnostics and options it is made from, and definesFor runs the target's macro hook for a
 * chosen OpenCL version and returns the text. One test reads types, address spaces and extensions
 * straight from the target; the other two search the macro text, for the order of its lines and
 * for what changes with the version.
 */
#include "api/ocl/ZYTTargetInfo.h"

#include "target/ZYTDataLayouts.h"

#include "clang/Basic/Diagnostic.h"
#include "clang/Basic/DiagnosticIDs.h"
#include "clang/Basic/DiagnosticOptions.h"
#include "clang/Basic/LangOptions.h"
#include "clang/Basic/MacroBuilder.h"
#include "clang/Basic/TargetOptions.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>

using namespace clang;
using namespace pxc::ocl;

namespace {

// Members are destroyed in reverse order, so Target goes before the options and diagnostics it was
// created with. Keep it declared last.
struct TargetHolder {
  TargetHolder(const char *Triple, bool FP64)
      : Diags(new DiagnosticIDs, new DiagnosticOptions, new IgnoringDiagConsumer),
        Opts(std::make_shared<TargetOptions>()) {
    // The factory gets no triple of its own, only the options, so this has to be set before the
    // call.
    Opts->Triple = Triple;
    Target.reset(createZYTTargetInfo(Diags, Opts, FP64));
  }
  DiagnosticsEngine Diags;
  std::shared_ptr<TargetOptions> Opts;
  std::unique_ptr<TargetInfo> Target;
};

std::string definesFor(const TargetInfo &Target, unsigned Version, bool GNUMode = false) {
  LangOptions Lang;
  Lang.GNUMode = GNUMode;
  Lang.OpenCL = true;
  Lang.OpenCLVersion = Version;
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  MacroBuilder Builder(OS);
  Target.getTargetDefines(Lang, Builder);
  // str() flushes the stream into Text before the result is copied out.
  return OS.str();
}

TEST(ZYTTargetInfo, Variants) {
  const struct {
    const char *Triple;
    bool FP64;
    unsigned PointerWidth;
    llvm::StringRef DataLayout;
    TargetInfo::IntType SizeType;
    // Without FP64, double shrinks to 32 bits and takes the single-precision format, which the
    // format check further down expects as well.
    unsigned DoubleWidth;
  } Rows[] = {
      {"zyt", false, 32, pxc::DataLayout32, TargetInfo::UnsignedInt, 32},
      {"zyt", true, 32, pxc::DataLayout32, TargetInfo::UnsignedInt, 64},
      {"zyt64", false, 64, pxc::DataLayout64, TargetInfo::UnsignedLong, 32},
      {"zyt64", true, 64, pxc::DataLayout64, TargetInfo::UnsignedLong, 64},
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(std::string(R.Triple) + (R.FP64 ? " fp64" : ""));
    TargetHolder H(R.Triple, R.FP64);
    ASSERT_TRUE(H.Target);
    const TargetInfo &T = *H.Target;
    EXPECT_EQ(T.getPointerWidth(0), R.PointerWidth);
    EXPECT_EQ(T.getPointerAlign(0), R.PointerWidth);
    EXPECT_EQ(T.getMaxPointerWidth(), R.PointerWidth);
    EXPECT_EQ(T.getDataLayoutString(), R.DataLayout);
    EXPECT_EQ(T.getSizeType(), R.SizeType);
    EXPECT_EQ(T.getDoubleWidth(), R.DoubleWidth);
    EXPECT_EQ(&T.getDoubleFormat(),
              R.FP64 ? &llvm::APFloat::IEEEdouble() : &llvm::APFloat::IEEEsingle());
    EXPECT_EQ(T.getHalfWidth(), 16u);
    EXPECT_EQ(T.getLongWidth(), 64u);
    EXPECT_FALSE(T.hasLegalHalfType());
    EXPECT_FALSE(T.hasFloat16Type());
    EXPECT_FALSE(T.isTLSSupported());
    EXPECT_FALSE(T.useAddressSpaceMapMangling());
    EXPECT_FALSE(T.isCLZForZeroUndef());
    EXPECT_EQ(T.getBuiltinVaListKind(), TargetInfo::CharPtrBuiltinVaList);
    EXPECT_STREQ(T.getClobbers(), "");
    TargetInfo::ConstraintInfo Info("r", "x");
    // A named variable, because validateAsmConstraint takes the pointer by reference and could not
    // bind to a literal.
    const char *Constraint = "r";
    EXPECT_FALSE(T.validateAsmConstraint(Constraint, Info));

    // The map turns clang's language address spaces into target numbers. Default and private share
    // 0, and a space that OpenCL does not use, such as cuda_device, is expected to give 0 too.
    const LangASMap &Map = T.getAddressSpaceMap();
    EXPECT_EQ(Map[unsigned(LangAS::Default)], 0u);
    EXPECT_EQ(Map[unsigned(LangAS::opencl_global)], 1u);
    EXPECT_EQ(Map[unsigned(LangAS::opencl_local)], 3u);
    EXPECT_EQ(Map[unsigned(LangAS::opencl_constant)], 2u);
    EXPECT_EQ(Map[unsigned(LangAS::opencl_private)], 0u);
    EXPECT_EQ(Map[unsigned(LangAS::opencl_generic)], 4u);
    EXPECT_EQ(Map[unsigned(LangAS::cuda_device)], 0u);

    const llvm::StringMap<bool> &Ext = T.getSupportedOpenCLOpts();
    for (const char *Name :
         {"cl_khr_byte_addressable_store", "cl_khr_global_int32_base_atomics",
          "cl_khr_global_int32_extended_atomics", "cl_khr_local_int32_base_atomics",
          "cl_khr_local_int32_extended_atomics", "cles_khr_int64", "cl_khr_spir"})
      EXPECT_TRUE(Ext.lookup(Name)) << Name;
    // lookup gives false both for a missing name and for one stored as false, so this line alone
    // cannot tell them apart. The size does: the seven names above fill a map of 7, which leaves
    // no room for a cl_khr_fp64 entry when FP64 is off.
    EXPECT_EQ(Ext.lookup("cl_khr_fp64"), R.FP64);
    EXPECT_EQ(Ext.size(), R.FP64 ? 8u : 7u);
  }
}

TEST(ZYTTargetInfo, MacroOrder) {
  TargetHolder H("zyt64", false);
  const std::string Text = definesFor(*H.Target, 120);
  const char *Ordered[] = {
      "#define __zyt 1\n",
      "#define __zyt__ 1\n",
      "#define __IMAGE_SUPPORT__ 1\n",
      "#define __EMBEDDED_PROFILE__ 1\n",
      "#define __ENDIAN_LITTLE__ 1\n",
      "#define __kernel_exec(X, typen) __kernel __attribute__((work_group_size_hint(X, 1, "
      "1)))__attribute__((vec_type_hint(typen)))\n",
      "#define kernel_exec(X, typen) __kernel_exec(X, typen)\n",
      "#define CL_VERSION_2_0 200\n",
      "#define __OPENCL_VERSION__ 120\n",
      "#undef __OPENCL_C_VERSION__\n",
      "#define __OPENCL_C_VERSION__ __OPENCL_VERSION__\n",
      "#define NULL ((void*)0)\n",
      "#define FLT_DIG 6\n",
      "#define NAN (INFINITY*0.0f)\n",
      "#define M_SQRT1_2_F 0x1.6a09e6p-1f\n",
      "#define FP_ILOGBNAN INT_MAX\n",
      "#define CLK_FILTER_LINEAR 0x20\n",
      "#define CLK_SNORM_INT8 0x10D0\n",
      "#define CLK_UNORM_INT_101010_2 0x10E0\n",
      "#define CLK_R 0x10B0\n",
      "#define CLK_sRGBA 0x10C1\n",
      "#define CLK_ABGR 0x10C3\n",
  };
  // Each search starts one character past the previous match, so the lines must appear in this
  // order, but other macros may stand between them. A match at offset 40 makes the next search
  // begin at 41.
  size_t Pos = 0;
  for (const char *Line : Ordered) {
    const size_t Found = Text.find(Line, Pos);
    ASSERT_NE(Found, std::string::npos) << Line << "\nin\n" << Text;
    Pos = Found + 1;
  }
  // The space after the name keeps longer names that begin with zyt from matching.
  EXPECT_EQ(Text.find("#define zyt "), std::string::npos);
  // In GNU mode the plain name comes first.
  EXPECT_EQ(definesFor(*H.Target, 120, true).rfind("#define zyt 1\n#define __zyt 1\n", 0), 0u);
}

TEST(ZYTTargetInfo, VersionMacros) {
  TargetHolder H("zyt", true);
  // 210 has no value of its own: it is expected to give 300 and the atomic macros, just as 300
  // does.
  const struct {
    unsigned Version;
    const char *OpenCLVersion;
    bool Atomics;
  } Rows[] = {{100, "100", false}, {110, "110", false}, {120, "120", false},
              {200, "200", true},  {300, "300", true},  {210, "300", true}};
  for (const auto &R : Rows) {
    const std::string Text = definesFor(*H.Target, R.Version);
    EXPECT_NE(Text.find(std::string("#define __OPENCL_VERSION__ ") + R.OpenCLVersion + "\n"),
              std::string::npos)
        << R.Version;
    // Comparing presence with the flag tests both directions: the macro must be there from 200 on
    // and absent for 100, 110 and 120.
    EXPECT_EQ(Text.find("#define ATOMIC_VAR_INIT(X) X\n") != std::string::npos, R.Atomics)
        << R.Version;
    EXPECT_EQ(Text.find("#define ATOMIC_FLAG_INIT 0\n") != std::string::npos, R.Atomics)
        << R.Version;
  }
}

} // namespace
