/*
 * Checks how a module numbers and files the objects added to it, and that copying a header brings
 * over the settings but neither the objects nor the id counter.
 */
#include "SpvModelFixture.h"

using namespace pxc;
using namespace pxc::test;

namespace {

TEST(SpvModuleTest, AddEntityHandsOutIdsAndFilesByKind) {
  SpvModule M;
  auto *Str = new SpvString("a");
  EXPECT_EQ(M.addEntity(Str, 0), 1u) << "a new module hands out id 1 first";
  auto *Group = new SpvDecorationGroup();
  EXPECT_EQ(M.addEntity(Group, 50), 50u);
  EXPECT_EQ(M.NextId, 2u) << "a given id takes nothing from the counter";
  // A store has no result, so it gets id 0 and the counter stays at 2, yet it is still filed under
  // its opcode.
  auto *Store = new SpvInstruction(62, nullptr, 0);
  EXPECT_EQ(M.addEntity(Store, 0), 0u);
  EXPECT_EQ(M.NextId, 2u);
  EXPECT_EQ(M.getStrings(), std::vector<SpvObject *>{Str});
  EXPECT_EQ(M.getDecorationGroups(), std::vector<SpvDecorationGroup *>{Group});
  EXPECT_EQ(M.instructionsWithOpcode(62), llvm::ArrayRef<SpvInstruction *>(Store));
  EXPECT_TRUE(M.instructionsWithOpcode(63).empty());
  ASSERT_TRUE(checkSpvModel(M));
}

TEST(SpvModuleTest, CopyHeaderFromTakesTheHeaderOnly) {
  SpvModule Source;
  Source.Version = 0x10500;
  Source.Capabilities = {1, 22};
  Source.Extensions = {"SPV_KHR_storage_buffer_storage_class"};
  Source.SourceTexts = {"#version 450"};
  Source.AddressingModel = 0;
  Source.MemoryModel = 1;
  Source.InputAttachmentMask = 5;
  // The type and the raised counter are there to be left behind: the copy must end with no types
  // and with NextId at 1.
  Source.getIntType(32, true);
  Source.NextId = 100;
  SpvModule Copy;
  Copy.copyHeaderFrom(Source);
  EXPECT_EQ(Copy.Version, Source.Version);
  EXPECT_EQ(Copy.Capabilities, Source.Capabilities);
  EXPECT_EQ(Copy.Extensions, Source.Extensions);
  EXPECT_EQ(Copy.SourceTexts, Source.SourceTexts);
  EXPECT_EQ(Copy.MemoryModel, 1u);
  EXPECT_EQ(Copy.InputAttachmentMask, 5u);
  EXPECT_TRUE(Copy.getTypes().empty());
  EXPECT_EQ(Copy.NextId, 1u);
}

} // namespace
