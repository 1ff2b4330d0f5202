#include "llvmcompat/PassRegistryCompat.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/RWMutex.h"

#include <memory>
#include <vector>

using namespace llvm;

namespace pxc {
namespace {

// The registry keeps its maps private. Naming a private member in an
// explicit instantiation is allowed, so each member below is reached through
// a friend function that such an instantiation defines.
template <typename Tag, typename Tag::Type Member> struct MemberOf {
  friend typename Tag::Type get(Tag) { return Member; }
};

struct LockTag {
  using Type = sys::SmartRWMutex<true> PassRegistry::*;
  friend Type get(LockTag);
};
struct ByIDTag {
  using Type = DenseMap<const void *, const PassInfo *> PassRegistry::*;
  friend Type get(ByIDTag);
};
struct ByArgumentTag {
  using Type = StringMap<const PassInfo *> PassRegistry::*;
  friend Type get(ByArgumentTag);
};
struct OwnedTag {
  using Type = std::vector<std::unique_ptr<const PassInfo>> PassRegistry::*;
  friend Type get(OwnedTag);
};

template struct MemberOf<LockTag, &PassRegistry::Lock>;
template struct MemberOf<ByIDTag, &PassRegistry::PassInfoMap>;
template struct MemberOf<ByArgumentTag, &PassRegistry::PassInfoStringMap>;
template struct MemberOf<OwnedTag, &PassRegistry::ToFree>;

} // namespace

void unregisterPass(PassRegistry &Registry, const PassInfo &Info) {
  sys::SmartScopedWriter<true> Guard(Registry.*get(LockTag()));

  auto &ByID = Registry.*get(ByIDTag());
  auto ID = ByID.find(Info.getTypeInfo());
  if (ID != ByID.end() && ID->second == &Info)
    ByID.erase(ID);

  auto &ByArgument = Registry.*get(ByArgumentTag());
  auto Argument = ByArgument.find(Info.getPassArgument());
  if (Argument != ByArgument.end() && Argument->second == &Info)
    ByArgument.erase(Argument);

  // Last, since it may delete Info.
  auto &Owned = Registry.*get(OwnedTag());
  for (auto It = Owned.begin(), End = Owned.end(); It != End; ++It) {
    if (It->get() == &Info) {
      Owned.erase(It);
      break;
    }
  }
}

} // namespace pxc
