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

// Holds the loaded library and the addresses looked up in it. The pointer types come from decltype
// on the header's declarations, which is unevaluated, so these members follow a changed signature
// without making the test link against the functions.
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
    // RTLD_NOW resolves undefined functions at load time, so a missing dependency fails here and
    // not in the middle of a test. RTLD_LOCAL keeps the library's symbols out of the global scope.
    // On failure the members stay null and SetUp reports it.
    handle = dlopen(PXWRITER_MIVO_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      return;
    init = reinterpret_cast<decltype(init)>(dlsym(handle, "GLSLInitCompiler"));
    shutDown = reinterpret_cast<decltype(shutDown)>(dlsym(handle, "GLSLShutDownCompiler"));
    versions = reinterpret_cast<decltype(versions)>(dlsym(handle, "GLSLGetSupportedLanguageVersions"));
    freeIntermediate = reinterpret_cast<decltype(freeIntermediate)>(dlsym(handle, "GLSLFreeIntermediate"));
    copyIntermediate = reinterpret_cast<decltype(copyIntermediate)>(dlsym(handle, "CopyGLSLIntermediate"));
    typeTable = static_cast<const GLSLTypeSpecifierInfo *>(dlsym(handle, "asGLSLTypeSpecifierInfoTable"));
    storageTable = static_cast<const char *const *>(dlsym(handle, "apszGLSLStorageQualifierFullDescTable"));
  }
  ~Library() {
    if (handle)
      dlclose(handle);
  }
};

// The function-local static loads the library on the first call and shares that one handle between
// the tests; it is closed at program exit.
Library &Lib() {
  static Library library;
  return library;
}

struct EntryPointTest : ::testing::Test {
  // A fatal failure here keeps the test body from running, so the bodies may call through the
  // pointers without checking the handle. The context-failure switch outlives a single test, which
  // is why it is reset both before and after.
  void SetUp() override {
    ASSERT_NE(Lib().handle, nullptr) << dlerror();
    KLDStandInSetCreateContextFails(0);
  }
  void TearDown() override { KLDStandInSetCreateContextFails(0); }
};

TEST_F(EntryPointTest, ExportedNamesArePresentAndInternalsHidden) {
  EXPECT_NE(Lib().init, nullptr);
  EXPECT_NE(Lib().shutDown, nullptr);
  EXPECT_NE(Lib().versions, nullptr);
  EXPECT_NE(Lib().freeIntermediate, nullptr);
  EXPECT_NE(Lib().copyIntermediate, nullptr);
  EXPECT_NE(Lib().typeTable, nullptr);
  EXPECT_NE(Lib().storageTable, nullptr);
  // Front-end internals stay inside the library.
  for (const char *internal : {"_ZN3pxc18CountInternalErrorEPNS_11GLSLInfoLogE",
                               "_ZN3pxc10ArenaAllocEPPNS_10ArenaBlockEm",
                               "_ZN3pxc16SymTabListCreateEv", "SymTabCreate",
                               "DestroyBuiltInSymbolTable"})
    EXPECT_EQ(dlsym(Lib().handle, internal), nullptr) << internal;
}

TEST_F(EntryPointTest, TablesHaveTheirRows) {
  const GLSLTypeSpecifierInfo *types = Lib().typeTable;
  EXPECT_STREQ(types[0].keyword, "invalid");
  EXPECT_STREQ(types[9].description, "4-component vector of float");
  EXPECT_STREQ(types[35].keyword, "mat3X3");
  EXPECT_STREQ(types[83].keyword, "samplerexternal");
  EXPECT_STREQ(types[122].keyword, "subroutine");
  EXPECT_EQ(types[122].sizeInBytes, 4);
  const char *const *storage = Lib().storageTable;
  EXPECT_STREQ(storage[10], "vertex out/varying");
  EXPECT_STREQ(storage[23], "subroutine uniform");
  EXPECT_STREQ(storage[25], "spec temp");
}

TEST_F(EntryPointTest, SupportedVersions) {
  EXPECT_EQ(Lib().versions(nullptr), 0u);
  const uint32_t *versions = nullptr;
  ASSERT_EQ(Lib().versions(&versions), 1u);
  // The list runs from the highest version down and ends with a zero. The loop compares that zero
  // too, as the twelfth element, so a list without its end mark fails.
  const uint32_t expected[] = {430, 420, 410, 400, 330, 150, 140, 130, 120, 110, 100, 0};
  for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    EXPECT_EQ(versions[i], expected[i]) << i;
}

TEST_F(EntryPointTest, InitAndShutDown) {
  // Live contexts are counted relative to this starting value, so contexts left over from
  // elsewhere in the process don't disturb the result.
  unsigned liveBefore = KLDStandInLiveContexts();
  for (uint32_t options : {0u, GLSL_OPTION_SECOND_ALLOCATOR}) {
    GLSLCompilerData data{};
    data.optionFlags = options;
    // A value that is neither 0 nor 1 shows that init writes the flag itself and doesn't depend on
    // what the caller left there.
    data.initialised = 7;
    ASSERT_EQ(Lib().init(&data), 1u);
    EXPECT_EQ(data.initialised, 1);
    ASSERT_NE(data.state, nullptr);
    EXPECT_EQ(KLDStandInLiveContexts(), liveBefore + 1);
    EXPECT_EQ(Lib().shutDown(&data), 1u);
    EXPECT_EQ(data.state, nullptr);
    EXPECT_EQ(data.initialised, 0);
    EXPECT_EQ(KLDStandInLiveContexts(), liveBefore);
  }
}

// Regression: a second shut-down used to free the state again.
TEST_F(EntryPointTest, SecondShutDownIsHarmless) {
  GLSLCompilerData data{};
  ASSERT_EQ(Lib().init(&data), 1u);
  // Sampled after init, so a change in the count can come only from the two shut-downs that
  // follow. The first must leave a null state for the second to find.
  unsigned rejected = KLDStandInRejectedDestroys();
  EXPECT_EQ(Lib().shutDown(&data), 1u);
  EXPECT_EQ(Lib().shutDown(&data), 1u);
  EXPECT_EQ(KLDStandInRejectedDestroys(), rejected) << "the back-end context is destroyed once";
  EXPECT_EQ(Lib().shutDown(nullptr), 1u);
  // The context can be initialised again afterwards.
  ASSERT_EQ(Lib().init(&data), 1u);
  EXPECT_EQ(Lib().shutDown(&data), 1u);
}

// Regression: init reported success without a back-end context, and a
// shut-down after a failed init read a null state.
TEST_F(EntryPointTest, InitFailsWithoutBackEndContext) {
  unsigned liveBefore = KLDStandInLiveContexts();
  KLDStandInSetCreateContextFails(1);
  GLSLCompilerData data{};
  EXPECT_EQ(Lib().init(&data), 0u);
  EXPECT_EQ(data.initialised, 0);
  EXPECT_EQ(data.state, nullptr);
  EXPECT_EQ(Lib().shutDown(&data), 1u);
  // An unchanged count shows that the failed init left no context behind.
  EXPECT_EQ(KLDStandInLiveContexts(), liveBefore);
  EXPECT_EQ(Lib().init(nullptr), 0u);
}

TEST_F(EntryPointTest, InitAgainEndsThePreviousContext) {
  unsigned liveBefore = KLDStandInLiveContexts();
  GLSLCompilerData data{};
  ASSERT_EQ(Lib().init(&data), 1u);
  ASSERT_EQ(Lib().init(&data), 1u);
  // One more than before, not two: the second init has to destroy the first context before its
  // state pointer is overwritten, or that context could no longer be reached.
  EXPECT_EQ(KLDStandInLiveContexts(), liveBefore + 1);
  Lib().shutDown(&data);
}

// Nothing the library does may reach the host's standard output.
TEST_F(EntryPointTest, WritesNothingToStandardOutput) {
  // Text the test program has already buffered must go out before the redirect, or it would land
  // in the capture file and be counted as the library's.
  fflush(stdout);
  char path[] = "/tmp/glsl_stdout_XXXXXX";
  int capture = mkstemp(path);
  ASSERT_GE(capture, 0);
  int saved = dup(1);
  // Redirecting descriptor 1 itself catches direct writes as well as stdio output. The duplicate
  // in saved is the way back to the real output.
  dup2(capture, 1);
  GLSLCompilerData data{};
  Lib().init(&data);
  Lib().shutDown(&data);
  Lib().shutDown(&data);
  KLDStandInSetCreateContextFails(1);
  Lib().init(&data);
  Lib().shutDown(&data);
  // Flushed while descriptor 1 still points at the file; after the restore, buffered text would
  // escape the capture and the size would wrongly be 0.
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  off_t size = lseek(capture, 0, SEEK_END);
  close(capture);
  unlink(path);
  EXPECT_EQ(size, 0);
}

// Builds a source whose parts are separate heap blocks, with buffer left null by calloc. The
// values are chosen to expose shallow or partial copies: data in the second extension word and
// second snapshot, one token without text, and module bytes that are counted, not null-terminated.
GLSLIntermediate *MakeIntermediate(const std::string &longText) {
  auto *source = static_cast<GLSLIntermediate *>(calloc(1, sizeof(GLSLIntermediate)));
  source->languageVersion = 310;
  source->enabledExtensions[1] = 0x5;
  source->warnExtensions[0] = 0x80;
  source->snapshotCount = 2;
  source->snapshots = static_cast<uint64_t(*)[2]>(calloc(2, sizeof(uint64_t[2])));
  source->snapshots[1][0] = 42;
  source->tokenCount = 3;
  source->tokens = static_cast<GLSLIntermediateToken *>(calloc(3, sizeof(GLSLIntermediateToken)));
  source->tokens[0] = {440, strdup("main")};
  source->tokens[1] = {395, nullptr};
  source->tokens[2] = {438, strdup(longText.c_str())};
  source->moduleSize = 5;
  source->moduleBytes = static_cast<uint8_t *>(malloc(5));
  memcpy(source->moduleBytes, "BC\xC0\xDE\x01", 5);
  return source;
}

// Frees the token texts and their array, then zeroes the count and pointer so that the library's
// free call finds no tokens. The snapshots, the module bytes and the struct itself are left for
// that call.
void FreeHandMade(GLSLIntermediate *source) {
  for (uint32_t i = 0; i < source->tokenCount; ++i)
    free(source->tokens[i].text);
  source->tokenCount = 0;
  free(source->tokens);
  source->tokens = nullptr;
}

TEST_F(EntryPointTest, CopyAndFreeIntermediate) {
  // A token text past the arena's block size (a long literal) is copied too.
  std::string longText(20000, '7');
  GLSLIntermediate *source = MakeIntermediate(longText);
  GLSLIntermediate *copy = Lib().copyIntermediate(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->buffer, nullptr);
  EXPECT_EQ(copy->languageVersion, 310u);
  EXPECT_EQ(copy->enabledExtensions[1], 0x5u);
  EXPECT_EQ(copy->warnExtensions[0], 0x80u);
  ASSERT_EQ(copy->snapshotCount, 2u);
  EXPECT_EQ(copy->snapshots[1][0], 42u);
  ASSERT_EQ(copy->tokenCount, 3u);
  EXPECT_STREQ(copy->tokens[0].text, "main");
  // Equal text at a different address shows a deep copy, so the copy's tokens don't depend on the
  // source staying alive.
  EXPECT_NE(copy->tokens[0].text, source->tokens[0].text);
  EXPECT_EQ(copy->tokens[1].code, 395u);
  EXPECT_EQ(copy->tokens[1].text, nullptr);
  EXPECT_EQ(std::string(copy->tokens[2].text), longText);
  ASSERT_EQ(copy->moduleSize, 5u);
  EXPECT_EQ(memcmp(copy->moduleBytes, "BC\xC0\xDE\x01", 5), 0);
  Lib().freeIntermediate(&copy);
  EXPECT_EQ(copy, nullptr);

  FreeHandMade(source);
  // The call takes the address of the pointer so that it can null it, as the copy's check above
  // shows. The repeat then passes a null intermediate, and the last call passes no pointer at all.
  Lib().freeIntermediate(&source);
  Lib().freeIntermediate(&source);
  Lib().freeIntermediate(nullptr);
}

TEST_F(EntryPointTest, CopyOfEmptyIntermediate) {
  GLSLIntermediate empty{};
  // Zero counts must give null arrays, not zero-length blocks. A null source gives a null copy.
  GLSLIntermediate *copy = Lib().copyIntermediate(&empty);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->moduleBytes, nullptr);
  EXPECT_EQ(copy->tokens, nullptr);
  EXPECT_EQ(copy->snapshots, nullptr);
  Lib().freeIntermediate(&copy);
  EXPECT_EQ(Lib().copyIntermediate(nullptr), nullptr);
}

} // namespace
