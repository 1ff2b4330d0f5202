// Drives the exported GLSL entry points through dlopen, as a driver does.
#include "glsl_compiler.h"
#include "kld_polyvex.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The pointer types are taken from the header with decltype, so a changed declaration there
// changes the call made here. A member whose symbol is missing stays null, which lets the tests
// report it by name instead of crashing during the load.
struct Library {
  void *handle = nullptr;
  decltype(&GLSLInitCompiler) init = nullptr;
  decltype(&GLSLShutDownCompiler) shutDown = nullptr;
  decltype(&GLSLGetSupportedLanguageVersions) versions = nullptr;
  decltype(&GLSLFreeIntermediate) freeIntermediate = nullptr;
  decltype(&CopyGLSLIntermediate) copyIntermediate = nullptr;
  const GLSLTypeSpecifierInfo *typeTable = nullptr;
  const char *const *storageTable = nullptr;

  Library() {
    // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here and
    // not in the middle of a later call. RTLD_LOCAL keeps its names out of the global scope, so
    // lookups have to go through this handle.
    handle = dlopen(PXWRITER_MIVO_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      return;
    init = reinterpret_cast<decltype(init)>(dlsym(handle, "GLSLInitCompiler"));
    shutDown = reinterpret_cast<decltype(shutDown)>(dlsym(handle, "GLSLShutDownCompiler"));
    versions =
        reinterpret_cast<decltype(versions)>(dlsym(handle, "GLSLGetSupportedLanguageVersions"));
    freeIntermediate =
        reinterpret_cast<decltype(freeIntermediate)>(dlsym(handle, "GLSLFreeIntermediate"));
    copyIntermediate =
        reinterpret_cast<decltype(copyIntermediate)>(dlsym(handle, "CopyGLSLIntermediate"));
    // These two exports are data, not functions: dlsym yields the address of the first row, so a
    // static_cast from void pointer is enough and the result is indexed directly.
    typeTable =
        static_cast<const GLSLTypeSpecifierInfo *>(dlsym(handle, "asGLSLTypeSpecifierInfoTable"));
    storageTable =
        static_cast<const char *const *>(dlsym(handle, "apszGLSLStorageQualifierFullDescTable"));
  }
  ~Library() {
    if (handle)
      dlclose(handle);
  }
};

// The library is loaded on the first call and closed at program exit, so the tests of one run
// share its state. That is why the tests compare context counts with a value read at their own
// start and not with zero.
Library &Lib() {
  static Library Library;
  return Library;
}

struct EntryPointTest : ::testing::Test {
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use the
    // handle without checking it again.
    ASSERT_NE(Lib().handle, nullptr) << dlerror();
    // The failure switch outlives a single test. It is cleared here and again in TearDown, because
    // a test may set it and return early from a failed ASSERT.
    KLDStandInSetCreateContextFails(0);
  }
  void TearDown() override { KLDStandInSetCreateContextFails(0); }
};

// Hidden symbols are absent from the dynamic table, so dlsym gives null for them. The _ZN strings
// are mangled names that include the parameter types. If such a function changes its signature,
// its string must change too, or the lookup tests a name that no longer exists.
TEST_F(EntryPointTest, ExportedNamesArePresentAndInternalsHidden) {
  EXPECT_NE(Lib().init, nullptr);
  EXPECT_NE(Lib().shutDown, nullptr);
  EXPECT_NE(Lib().versions, nullptr);
  EXPECT_NE(Lib().freeIntermediate, nullptr);
  EXPECT_NE(Lib().copyIntermediate, nullptr);
  EXPECT_NE(Lib().typeTable, nullptr);
  EXPECT_NE(Lib().storageTable, nullptr);
  // Front-end internals stay inside the library.
  for (const char *Internal :
       {"_ZN3pxc18CountInternalErrorEPNS_11GLSLInfoLogE", "_ZN3pxc10ArenaAllocEPPNS_10ArenaBlockEm",
        "_ZN3pxc16SymTabListCreateEv", "SymTabCreate", "DestroyBuiltInSymbolTable"})
    EXPECT_EQ(dlsym(Lib().handle, Internal), nullptr) << Internal;
}

TEST_F(EntryPointTest, TablesHaveTheirRows) {
  // Rows are sampled from the start, middle and end, so a row added or dropped in between shifts a
  // later index and shows up as a wrong keyword.
  const GLSLTypeSpecifierInfo *Types = Lib().typeTable;
  EXPECT_STREQ(Types[0].keyword, "invalid");
  EXPECT_STREQ(Types[9].description, "4-component vector of float");
  EXPECT_STREQ(Types[35].keyword, "mat3X3");
  EXPECT_STREQ(Types[83].keyword, "samplerexternal");
  EXPECT_STREQ(Types[122].keyword, "subroutine");
  EXPECT_EQ(Types[122].sizeInBytes, 4);
  const char *const *Storage = Lib().storageTable;
  EXPECT_STREQ(Storage[10], "vertex out/varying");
  EXPECT_STREQ(Storage[23], "subroutine uniform");
  EXPECT_STREQ(Storage[25], "spec temp");
}

TEST_F(EntryPointTest, SupportedVersions) {
  EXPECT_EQ(Lib().versions(nullptr), 0u);
  const uint32_t *Versions = nullptr;
  // The return value is a success flag, not a count: it is 1 although eleven versions are listed,
  // and 0 when there is no place to store the pointer.
  ASSERT_EQ(Lib().versions(&Versions), 1u);
  // The closing 0 is part of the expectation. Callers get no length, so the terminator is what
  // ends their walk over the list.
  const uint32_t Expected[] = {430, 420, 410, 400, 330, 150, 140, 130, 120, 110, 100, 0};
  for (size_t I = 0; I < sizeof(Expected) / sizeof(Expected[0]); ++I)
    EXPECT_EQ(Versions[I], Expected[I]) << I;
}

TEST_F(EntryPointTest, InitAndShutDown) {
  unsigned LiveBefore = KLDStandInLiveContexts();
  for (uint32_t Options : {0u, GLSL_OPTION_SECOND_ALLOCATOR}) {
    GLSLCompilerData Data{};
    Data.optionFlags = Options;
    // A stale non-zero flag beside a null state must not mislead init; it has to overwrite the 7
    // with exactly 1.
    Data.initialised = 7;
    ASSERT_EQ(Lib().init(&Data), 1u);
    EXPECT_EQ(Data.initialised, 1);
    ASSERT_NE(Data.state, nullptr);
    EXPECT_EQ(KLDStandInLiveContexts(), LiveBefore + 1);
    EXPECT_EQ(Lib().shutDown(&Data), 1u);
    EXPECT_EQ(Data.state, nullptr);
    EXPECT_EQ(Data.initialised, 0);
    EXPECT_EQ(KLDStandInLiveContexts(), LiveBefore);
  }
}

// The documented start of a record: the driver zero-fills it (here a heap
// block, which holds whatever was there before), sets its own fields and
// calls init, which keeps them. After a shut-down the same
// record is initialised again without being zero-filled anew.
TEST_F(EntryPointTest, ZeroFilledRecordIsTheDocumentedStart) {
  unsigned LiveBefore = KLDStandInLiveContexts();
  auto *Data = static_cast<GLSLCompilerData *>(malloc(sizeof(GLSLCompilerData)));
  ASSERT_NE(Data, nullptr);
  memset(Data, 0, sizeof(*Data));
  Data->languageProfile = 1;
  Data->defaultPrecisions[GLSL_DEFAULT_PRECISION_FRAGMENT_FLOAT] = 2;
  Data->builtInLimits[GLSL_LIMIT_MAX_CLIP_DISTANCES] = 8;
  // The second round starts from whatever shut-down left behind. The driver's fields are set once,
  // before the loop, so their checks in round 1 also prove that shut-down kept them.
  for (int Round = 0; Round < 2; ++Round) {
    ASSERT_EQ(Lib().init(Data), 1u) << Round;
    EXPECT_EQ(Data->initialised, 1);
    ASSERT_NE(Data->state, nullptr);
    EXPECT_EQ(Data->languageProfile, 1u);
    EXPECT_EQ(Data->defaultPrecisions[GLSL_DEFAULT_PRECISION_FRAGMENT_FLOAT], 2);
    EXPECT_EQ(Data->builtInLimits[GLSL_LIMIT_MAX_CLIP_DISTANCES], 8);
    EXPECT_EQ(KLDStandInLiveContexts(), LiveBefore + 1);
    EXPECT_EQ(Lib().shutDown(Data), 1u);
    EXPECT_EQ(Data->initialised, 0);
    EXPECT_EQ(Data->state, nullptr);
  }
  EXPECT_EQ(KLDStandInLiveContexts(), LiveBefore);
  free(Data);
}

// Regression: a second shut-down used to free the state again.
TEST_F(EntryPointTest, SecondShutDownIsHarmless) {
  GLSLCompilerData Data{};
  ASSERT_EQ(Lib().init(&Data), 1u);
  // The baseline is taken before the first shut-down. An unchanged count after both calls means
  // that no destroy request was turned down, as a repeated one would be.
  unsigned Rejected = KLDStandInRejectedDestroys();
  EXPECT_EQ(Lib().shutDown(&Data), 1u);
  EXPECT_EQ(Lib().shutDown(&Data), 1u);
  EXPECT_EQ(KLDStandInRejectedDestroys(), Rejected) << "the back-end context is destroyed once";
  EXPECT_EQ(Lib().shutDown(nullptr), 1u);
  // The context can be initialised again afterwards.
  ASSERT_EQ(Lib().init(&Data), 1u);
  EXPECT_EQ(Lib().shutDown(&Data), 1u);
}

// Regression: init reported success without a back-end context, and a
// shut-down after a failed init read a null state.
TEST_F(EntryPointTest, InitFailsWithoutBackEndContext) {
  unsigned LiveBefore = KLDStandInLiveContexts();
  KLDStandInSetCreateContextFails(1);
  GLSLCompilerData Data{};
  EXPECT_EQ(Lib().init(&Data), 0u);
  EXPECT_EQ(Data.initialised, 0);
  EXPECT_EQ(Data.state, nullptr);
  // After the failed init the state is null, yet shut-down must still report success, so a caller
  // can clean up without tracking whether init worked.
  EXPECT_EQ(Lib().shutDown(&Data), 1u);
  EXPECT_EQ(KLDStandInLiveContexts(), LiveBefore);
  EXPECT_EQ(Lib().init(nullptr), 0u);
}

TEST_F(EntryPointTest, InitAgainEndsThePreviousContext) {
  unsigned LiveBefore = KLDStandInLiveContexts();
  GLSLCompilerData Data{};
  ASSERT_EQ(Lib().init(&Data), 1u);
  ASSERT_EQ(Lib().init(&Data), 1u);
  // Two inits leave one extra live context, not two, so the second call must have destroyed the
  // first context before replacing it.
  EXPECT_EQ(KLDStandInLiveContexts(), LiveBefore + 1);
  Lib().shutDown(&Data);
}

// Nothing the library does may reach the host's standard output.
TEST_F(EntryPointTest, WritesNothingToStandardOutput) {
  // Text already buffered by the test runner must go out before descriptor 1 is redirected;
  // otherwise it would land in the capture file and be counted as the library's.
  fflush(stdout);
  char Path[] = "/tmp/glsl_stdout_XXXXXX";
  int Capture = mkstemp(Path);
  ASSERT_GE(Capture, 0);
  // This duplicate is the only way back to the real standard output once dup2 has replaced
  // descriptor 1.
  int Saved = dup(1);
  dup2(Capture, 1);
  GLSLCompilerData Data{};
  Lib().init(&Data);
  Lib().shutDown(&Data);
  Lib().shutDown(&Data);
  KLDStandInSetCreateContextFails(1);
  Lib().init(&Data);
  Lib().shutDown(&Data);
  // Flushing while descriptor 1 still points at the capture file catches output left in the stdio
  // buffer. After the restore it would escape the check.
  fflush(stdout);
  dup2(Saved, 1);
  close(Saved);
  off_t Size = lseek(Capture, 0, SEEK_END);
  close(Capture);
  unlink(Path);
  // The check comes after the restore, so a failure message reaches the real output.
  EXPECT_EQ(Size, 0);
}

// Builds a record in its parsed form, with buffer left null. Every block is a separate heap
// allocation, because the record is later taken apart by FreeHandMade and the library's own free
// call. Token 1 has no text, to cover the null case.
GLSLIntermediate *MakeIntermediate(const std::string &LongText) {
  auto *Source = static_cast<GLSLIntermediate *>(calloc(1, sizeof(GLSLIntermediate)));
  Source->languageVersion = 310;
  Source->enabledExtensions[1] = 0x5;
  Source->warnExtensions[0] = 0x80;
  Source->snapshotCount = 2;
  Source->snapshots = static_cast<uint64_t(*)[2]>(calloc(2, sizeof(uint64_t[2])));
  Source->snapshots[1][0] = 42;
  Source->tokenCount = 3;
  Source->tokens = static_cast<GLSLIntermediateToken *>(calloc(3, sizeof(GLSLIntermediateToken)));
  Source->tokens[0] = {440, strdup("main")};
  Source->tokens[1] = {395, nullptr};
  Source->tokens[2] = {438, strdup(LongText.c_str())};
  Source->moduleSize = 5;
  Source->moduleBytes = static_cast<uint8_t *>(malloc(5));
  memcpy(Source->moduleBytes, "BC\xC0\xDE\x01", 5);
  return Source;
}

// Releases the token texts and the token array, then clears count and pointer so that the
// following freeIntermediate call finds no tokens. The snapshots, module bytes and the record
// itself stay in place for that call.
void FreeHandMade(GLSLIntermediate *Source) {
  for (uint32_t I = 0; I < Source->tokenCount; ++I)
    free(Source->tokens[I].text);
  Source->tokenCount = 0;
  free(Source->tokens);
  Source->tokens = nullptr;
}

TEST_F(EntryPointTest, CopyAndFreeIntermediate) {
  // A token text past the arena's block size (a long literal) is copied too.
  std::string LongText(20000, '7');
  GLSLIntermediate *Source = MakeIntermediate(LongText);
  GLSLIntermediate *Copy = Lib().copyIntermediate(Source);
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->buffer, nullptr);
  EXPECT_EQ(Copy->languageVersion, 310u);
  EXPECT_EQ(Copy->enabledExtensions[1], 0x5u);
  EXPECT_EQ(Copy->warnExtensions[0], 0x80u);
  ASSERT_EQ(Copy->snapshotCount, 2u);
  EXPECT_EQ(Copy->snapshots[1][0], 42u);
  ASSERT_EQ(Copy->tokenCount, 3u);
  EXPECT_STREQ(Copy->tokens[0].text, "main");
  // Equal text at a different address shows a deep copy, so the source can be freed without
  // touching the copy.
  EXPECT_NE(Copy->tokens[0].text, Source->tokens[0].text);
  EXPECT_EQ(Copy->tokens[1].code, 395u);
  EXPECT_EQ(Copy->tokens[1].text, nullptr);
  EXPECT_EQ(std::string(Copy->tokens[2].text), LongText);
  ASSERT_EQ(Copy->moduleSize, 5u);
  EXPECT_EQ(memcmp(Copy->moduleBytes, "BC\xC0\xDE\x01", 5), 0);
  Lib().freeIntermediate(&Copy);
  EXPECT_EQ(Copy, nullptr);

  FreeHandMade(Source);
  Lib().freeIntermediate(&Source);
  // The first call took the pointer's address and nulled it, so this one runs on a null record and
  // must do nothing.
  Lib().freeIntermediate(&Source);
  Lib().freeIntermediate(nullptr);
}

TEST_F(EntryPointTest, CopyOfRawIntermediateCopiesItsBytes) {
  auto *Source = static_cast<GLSLIntermediate *>(calloc(1, sizeof(GLSLIntermediate)));
  Source->bufferLength = 6;
  Source->buffer = malloc(6);
  memcpy(Source->buffer, "\x00\x00\x01\x36\x00\x07", 6);
  GLSLIntermediate *Copy = Lib().copyIntermediate(Source);
  ASSERT_NE(Copy, nullptr);
  ASSERT_EQ(Copy->bufferLength, 6u);
  ASSERT_NE(Copy->buffer, nullptr);
  EXPECT_NE(Copy->buffer, Source->buffer);
  // The bytes start with zeros, so a string comparison would stop at once; memcmp with the length
  // of 6 looks at the whole buffer.
  EXPECT_EQ(memcmp(Copy->buffer, "\x00\x00\x01\x36\x00\x07", 6), 0);
  EXPECT_EQ(Copy->tokens, nullptr);
  Lib().freeIntermediate(&Copy);
  Lib().freeIntermediate(&Source);
}

TEST_F(EntryPointTest, CopyOfEmptyIntermediate) {
  // Zero counts must give null arrays in the copy, not empty allocations. This source lives on the
  // stack, so only the copy may be passed to freeIntermediate.
  GLSLIntermediate Empty{};
  GLSLIntermediate *Copy = Lib().copyIntermediate(&Empty);
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->moduleBytes, nullptr);
  EXPECT_EQ(Copy->buffer, nullptr);
  EXPECT_EQ(Copy->tokens, nullptr);
  EXPECT_EQ(Copy->snapshots, nullptr);
  Lib().freeIntermediate(&Copy);
  EXPECT_EQ(Lib().copyIntermediate(nullptr), nullptr);
}

} // namespace
