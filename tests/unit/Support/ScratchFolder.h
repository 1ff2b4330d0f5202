// A folder of the test's own under the temporary directory.
#pragma once

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace pxc::test {

// A fresh folder with a unique name, removed with everything in it when the
// object goes, so that two runs of a test at once (two build folders of one
// checkout) never share one.
class ScratchFolder {
public:
  explicit ScratchFolder(const llvm::Twine &Prefix) {
    llvm::SmallString<128> Created;
    if (std::error_code EC = llvm::sys::fs::createUniqueDirectory(Prefix, Created))
      ADD_FAILURE() << "cannot create a scratch folder: " << EC.message();
    Path = std::string(Created.str());
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;
  ~ScratchFolder() {
    std::error_code Ignored;
    if (!Path.empty())
      std::filesystem::remove_all(Path, Ignored);
  }

  const std::filesystem::path &path() const { return Path; }

private:
  std::filesystem::path Path;
};

} // namespace pxc::test
