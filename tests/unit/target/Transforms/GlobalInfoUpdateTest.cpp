/*
 * Runs GlobalInfoUpdatePass over small modules with records held in memory, and checks which
 * records end up with bit 0 set in their flags. The pass receives references into the maps of
 * FakeRecords, so a test reads the outcome from the same object after the run. A record is marked
 * when its symbol leads through an intrinsic id and a name to a function in the module, while
 * fragment depth is found by symbol id 8.
 */
#include "target/Transforms/GlobalInfoUpdatePass.h"

#include "Support/Passes.h"

#include <map>
#include <string>
#include <utility>

using namespace llvm;
using pxc::BuiltinPresenceRecords;
using pxc::GlobalInfoUpdatePass;
using pxc::test::PassFixture;

namespace {

// Records in key order, an id-to-intrinsic map and a name table, as the
// GLSL translation keeps them.
struct FakeRecords : BuiltinPresenceRecords {
  struct Record {
    uint32_t flags;
    uint32_t symbolId;
  };
  std::map<std::string, Record> records;
  std::map<uint32_t, unsigned> intrinsics;
  std::map<unsigned, std::string> names;

  // Flags are passed by reference, so a write made during the visit lands in the map itself.
  void forEachVariableRecord(function_ref<void(uint32_t &, uint32_t)> Visit) override {
    for (auto &[Key, R] : records)
      Visit(R.flags, R.symbolId);
  }
  unsigned getSymbolIntrinsic(uint32_t Id) override {
    auto It = intrinsics.find(Id);
    return It == intrinsics.end() ? NoIntrinsic : It->second;
  }
  // The first match in key order wins: of the two records with id 8, "b00000009" sorts before
  // "v0000000a" and is the one returned.
  uint32_t *findFlagsBySymbolId(uint32_t Id) override {
    for (auto &[Key, R] : records)
      if (R.symbolId == Id)
        return &R.flags;
    return nullptr;
  }
  StringRef getIntrinsicName(LLVMContext &, unsigned Id) override {
    auto It = names.find(Id);
    return It == names.end() ? StringRef() : StringRef(It->second);
  }
  uint32_t flags(const std::string &Key) { return records.at(Key).flags; }
};

const char *WrittenModule = R"(
declare <4 x float> @"VEM::LoadFragCoord.v4f32"()
declare void @"VEM::SaveFragDepth"(float)
define void @glsl_main() {
  ret void
}
)";

TEST(GlobalInfoUpdatePass, MarksRecordsWhoseBuiltinIsPresent) {
  PassFixture T(WrittenModule);
  FakeRecords R;
  R.records = {
      {"v00000001", {0, 11}},       // present built-in
      {"v00000002", {1u << 4, 11}}, // excluded by bit 4
      {"v00000003", {1u << 5, 11}}, // excluded by bit 5
      {"v00000004", {0, 12}},       // built-in not in the module
      {"v00000005", {0, 13}},       // symbol without an intrinsic (80)
      {"v00000006", {0, 14}},       // symbol the map does not know
      {"v00000007", {0, 0}},        // no symbol at all
      {"v00000008", {0, 15}},       // intrinsic without a name
      {"b00000009", {0x100, 8}},    // fragment depth, first with id 8
      {"v0000000a", {0, 8}},        // a later record with id 8
  };
  // Symbol 8 has no entry here, so the mark expected on "b00000009" cannot come through this map.
  R.intrinsics = {{11, 3}, {12, 4}, {13, 80}, {15, 5}};
  R.names = {{3, "VEM::LoadFragCoord"}, {4, "VEM::LoadPointCoord"}, {42, "VEM::SaveFragDepth"}};

  PreservedAnalyses PA = T.runOnModule(GlobalInfoUpdatePass(&R));
  // Only the records change, never the IR, so a run that marks something still preserves
  // everything.
  EXPECT_TRUE(PA.areAllPreserved());
  EXPECT_EQ(R.flags("v00000001"), 1u);
  EXPECT_EQ(R.flags("v00000002"), 1u << 4);
  EXPECT_EQ(R.flags("v00000003"), 1u << 5);
  for (const char *Key :
       {"v00000004", "v00000005", "v00000006", "v00000007", "v00000008", "v0000000a"})
    EXPECT_EQ(R.flags(Key), 0u) << Key;
  // The bit is added to what was there: 0x100 | 1 gives 0x101.
  EXPECT_EQ(R.flags("b00000009"), 0x101u);
}

TEST(GlobalInfoUpdatePass, FragDepthNeedsItsFunction) {
  PassFixture T(R"(
define void @glsl_main() {
  ret void
}
)");
  FakeRecords R;
  R.records = {{"v00000001", {0, 8}}};
  // The name is known, but the module does not declare that function, so the record must stay
  // unmarked.
  R.names = {{42, "VEM::SaveFragDepth"}};
  T.runOnModule(GlobalInfoUpdatePass(&R));
  EXPECT_EQ(R.flags("v00000001"), 0u);
}

TEST(GlobalInfoUpdatePass, WithoutRecordsDoesNothing) {
  PassFixture T(WrittenModule);
  EXPECT_TRUE(T.runOnModule(GlobalInfoUpdatePass()).areAllPreserved());
  EXPECT_EQ(GlobalInfoUpdatePass::name(), "GlobalInfoUpdatePass");
}

} // namespace
