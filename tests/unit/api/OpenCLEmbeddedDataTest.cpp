/*
 * Checks the table of OpenCL built-in declarations embedded in the compiler: two declaration texts
 * followed by precompiled headers. The tests fix the table's order and completeness, then that the
 * selection functions return the matching entry and that version numbers fall into the right band.
 * The last test builds descriptors by hand to see that one without data is reported as an error in
 * the LLVM context and one with data is not.
 */
#include "api/OpenCLEmbeddedData.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

using namespace pxc;

namespace {

using Band = OpenCLVersionBand;
using Target = OpenCLEmbeddedTarget;

TEST(OpenCLEmbeddedData, Descriptors) {
  llvm::ArrayRef<OpenCLEmbeddedData> All = getOpenCLEmbeddedData();
  // Two texts plus one header for each of 2 fp64 settings, 3 version bands and 2 targets: 2 + 12 =
  // 14.
  ASSERT_EQ(All.size(), 14u);
  // Two declaration texts first, then only precompiled headers.
  for (size_t I = 0; I != All.size(); ++I) {
    EXPECT_EQ(All[I].isText, I < 2 ? 1 : 0) << I;
    ASSERT_NE(All[I].data, nullptr) << I;
    // The precompiled headers, made at build time, are clang's AST files.
    if (I >= 2) {
      // An ASSERT, because the memcmp below reads four bytes and must not run on shorter data.
      ASSERT_GT(All[I].size, 4u) << I;
      EXPECT_EQ(std::memcmp(All[I].data, "CPCH", 4), 0) << I;
    }
  }
  // The texts: no NUL inside; the fp64 variant only adds declarations.
  for (size_t I = 0; I != 2; ++I) {
    ASSERT_NE(All[I].data, nullptr);
    // Built with the stored size, so a terminator counted in that size would show up as a NUL in
    // the search below.
    llvm::StringRef Text(static_cast<const char *>(All[I].data), All[I].size);
    EXPECT_EQ(Text.find('\0'), llvm::StringRef::npos);
    EXPECT_EQ(Text.contains("double4"), I == 1);
  }
  EXPECT_LT(All[0].size, All[1].size);
  EXPECT_EQ(All[0].hasFP64, 0);
  EXPECT_EQ(All[1].hasFP64, 1);

  // Every combination of fp64, band and device has exactly one header.
  std::set<std::tuple<int, Band, Target>> Seen;
  for (const OpenCLEmbeddedData &D : All.drop_front(2)) {
    EXPECT_NE(D.band, Band::Any);
    EXPECT_NE(D.target, Target::Any);
    // insert reports false in second for a combination already seen. With no duplicates, 12
    // entries in the set mean that no combination is missing.
    EXPECT_TRUE(Seen.insert({D.hasFP64, D.band, D.target}).second);
  }
  EXPECT_EQ(Seen.size(), 12u);
}

TEST(OpenCLEmbeddedData, Selection) {
  // Addresses are compared, so the function has to return a reference to the table's own entry and
  // not to a copy.
  EXPECT_EQ(&getOpenCLBuiltinDeclarations(false), &getOpenCLEmbeddedData()[0]);
  EXPECT_EQ(&getOpenCLBuiltinDeclarations(true), &getOpenCLEmbeddedData()[1]);
  for (bool FP64 : {false, true})
    for (Band B : {Band::CL12, Band::CL20, Band::CL30})
      for (Target T : {Target::ZYT, Target::ZYT64}) {
        const OpenCLEmbeddedData &D = getOpenCLPrecompiledHeader(FP64, B, T);
        EXPECT_EQ(D.isText, 0);
        EXPECT_EQ(D.hasFP64, FP64);
        EXPECT_EQ(D.band, B);
        EXPECT_EQ(D.target, T);
      }
}

// The pairs 199/200 and 299/300 pin the edges: a version in between belongs to the band below it,
// and 310 still counts as 3.0.
TEST(OpenCLEmbeddedData, VersionBands) {
  const std::pair<unsigned, Band> Cases[] = {
      {100, Band::CL12}, {110, Band::CL12}, {120, Band::CL12}, {199, Band::CL12}, {200, Band::CL20},
      {210, Band::CL20}, {299, Band::CL20}, {300, Band::CL30}, {310, Band::CL30},
  };
  for (const auto &[Version, Expected] : Cases)
    EXPECT_EQ(getOpenCLVersionBand(Version), Expected) << Version;
}

TEST(OpenCLEmbeddedData, UnbuiltDataIsAnInternalError) {
  const struct {
    OpenCLEmbeddedData Data;
    const char *Message;
  } Cases[] = {
      {OpenCLEmbeddedData{nullptr, 0, 1, 1, Band::Any, Target::Any},
       "Internal error: no embedded OpenCL built-in declarations (with fp64) in this build."},
      {OpenCLEmbeddedData{nullptr, 0, 0, 0, Band::CL20, Target::ZYT64},
       "Internal error: no embedded OpenCL built-in precompiled header (without fp64, OpenCL "
       "2.0, zyt64) in this build."},
  };
  for (const auto &C : Cases) {
    // A new context and channel for each case keep the error count at one. The channel is set up
    // on the context before the call, so it is there to receive the error.
    llvm::LLVMContext Ctx;
    CompileErrorChannel Errors(Ctx);
    EXPECT_FALSE(isOpenCLEmbeddedDataBuilt(C.Data, Ctx));
    ASSERT_EQ(Errors.errors().size(), 1u);
    EXPECT_EQ(Errors.firstError(), C.Message);
  }

  // Static storage keeps the bytes alive for the descriptor, which holds just a pointer; the size
  // leaves out the terminating NUL, as for the embedded texts.
  static const char Text[] = "typedef int int2 __attribute__((ext_vector_type(2)));";
  const OpenCLEmbeddedData Built{Text, sizeof(Text) - 1, 1, 0, Band::Any, Target::Any};
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  EXPECT_TRUE(isOpenCLEmbeddedDataBuilt(Built, Ctx));
  EXPECT_FALSE(Errors.hasErrors());
}

} // namespace
