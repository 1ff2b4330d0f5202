// Membership of name sets, including names whose hashes collide.
#include "glsl/frontend/support/NameHashSet.h"

#include "glsl/frontend/support/SymbolTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pxc {
namespace {

TEST(NameHashSetTest, MembershipByBytes) {
  // "Ab" and "BA" share a hash: 'A' * 33 + 'b' == 'B' * 33 + 'A'.
  ASSERT_EQ(SymbolNameHash("Ab"), SymbolNameHash("BA"));
  const char *Names[] = {"gl_Position", "Ab", "texture", "Ab"};
  NameHashSet *Set = NameHashSetCreate(Names, 4);
  ASSERT_NE(Set, nullptr);
  EXPECT_TRUE(NameHashSetContains(Set, "Ab"));
  EXPECT_FALSE(NameHashSetContains(Set, "BA"));
  EXPECT_TRUE(NameHashSetContains(Set, "texture"));
  EXPECT_FALSE(NameHashSetContains(Set, "textur"));
  EXPECT_FALSE(NameHashSetContains(Set, ""));
  EXPECT_FALSE(NameHashSetContains(nullptr, "Ab"));
  NameHashSetFree(Set);

  // A large set answers every member and no other name.
  std::vector<std::string> Many;
  for (int I = 0; I < 5000; ++I)
    Many.push_back("name" + std::to_string(I));
  std::vector<const char *> Pointers;
  for (const std::string &S : Many)
    Pointers.push_back(S.c_str());
  Set = NameHashSetCreate(Pointers.data(), uint32_t(Pointers.size()));
  ASSERT_NE(Set, nullptr);
  for (const std::string &S : Many)
    EXPECT_TRUE(NameHashSetContains(Set, S.c_str())) << S;
  EXPECT_FALSE(NameHashSetContains(Set, "name5000"));
  NameHashSetFree(Set);
  Set = NameHashSetCreate(nullptr, 0);
  EXPECT_FALSE(NameHashSetContains(Set, "x"));
  NameHashSetFree(Set);
}

} // namespace
} // namespace pxc
