// The reader on mutated glslang modules, in this process so that the
// sanitizer build sees every read: each mutation either reads into a model
// that passes the checker or ends the read with false; the partial module
// is then destroyed.
#include "SpvModelFixture.h"

#include "SPIRVMutations.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/FileSystem.h"

#include <algorithm>

using namespace pxc;
using namespace pxc::test;

namespace {

#ifdef SPV_READER_SHADER_DIR

TEST(SpvReaderMutationTest, MutatedModulesReadOrFail) {
  std::vector<std::string> Paths;
  std::error_code EC;
  for (llvm::sys::fs::directory_iterator It(SPV_READER_SHADER_DIR, EC), End; It != End && !EC;
       It.increment(EC))
    Paths.push_back(It->path());
  std::sort(Paths.begin(), Paths.end());
  ASSERT_FALSE(Paths.empty());
  SpvCheckOptions Options;
  Options.RequireUniqueTypesAndConstants = false;
  size_t Read = 0, Refused = 0;
  for (const std::string &Path : Paths) {
    std::vector<uint32_t> Words = spvfuzz::readSPIRVFile(Path);
    ASSERT_FALSE(Words.empty()) << Path;
    for (uint32_t Seed = 0; Seed < 1000; ++Seed) {
      llvm::LLVMContext Ctx;
      CompileErrorChannel Errors(Ctx);
      SpvModule M;
      std::vector<uint32_t> Mutated = spvfuzz::mutateSPIRV(Words, Seed);
      SpvBinaryReader Reader(M, Mutated, Ctx);
      if (Reader.read()) {
        ++Read;
        ASSERT_TRUE(checkSpvModel(M, Options)) << Path << " seed " << Seed;
      } else {
        ++Refused;
        ASSERT_TRUE(Errors.hasErrors()) << Path << " seed " << Seed;
      }
    }
  }
  // Most mutations break the module; some leave it readable.
  EXPECT_GT(Refused, 0u);
  EXPECT_GT(Read, 0u);
}

#endif

} // namespace
