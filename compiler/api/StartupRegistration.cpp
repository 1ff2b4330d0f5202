#include "api/StartupRegistration.h"

#include "builtins/core/TextureSuffixMap.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"

#include "llvm/PassRegistry.h"

#include <mutex>

namespace pxc {

void StartupRegistration() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    (void)getTextureSuffixMap();
    llvm::PassRegistry &Registry = *llvm::PassRegistry::getPassRegistry();
    llvm::initializeCallGraphInfoWrapperPassPass(Registry);
    llvm::initializeAPIInfoWrapperPassPass(Registry);
  });
}

namespace {
// Runs when the shared library is loaded (this object is always part of it).
struct RunAtLoad {
  RunAtLoad() { StartupRegistration(); }
} const TheStartup;
} // namespace

} // namespace pxc
