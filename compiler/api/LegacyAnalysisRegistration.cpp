#include "api/LegacyAnalysisRegistration.h"

#include "llvmcompat/PassRegistryCompat.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"

#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"

using namespace llvm;

namespace pxc {
namespace {

class LegacyAnalysisRegistrations {
public:
  LegacyAnalysisRegistrations() {
    PassRegistry &Registry = *PassRegistry::getPassRegistry();
    initializeCallGraphInfoWrapperPassPass(Registry);
    initializeAPIInfoWrapperPassPass(Registry);
  }

  // Last registered, first taken out. A registration is only removed while
  // it is still ours (matched by the pass's ID, which lives in this library).
  ~LegacyAnalysisRegistrations() {
    PassRegistry &Registry = *PassRegistry::getPassRegistry();
    for (const void *ID : {&APIInfoWrapperPass::ID, &CallGraphInfoWrapperPass::ID})
      if (const PassInfo *Info = Registry.getPassInfo(ID))
        unregisterPass(Registry, *Info);
  }

  LegacyAnalysisRegistrations(const LegacyAnalysisRegistrations &) = delete;
  LegacyAnalysisRegistrations &operator=(const LegacyAnalysisRegistrations &) = delete;
};

} // namespace

void registerLegacyAnalyses() { static const LegacyAnalysisRegistrations Registrations; }

} // namespace pxc
