/*
 * Checks the builder that gathers sampler-image pair arrays into one packed external constant,
 * with metadata listing the symbol id behind each element. A fixture supplies an empty module and
 * symbol table; each test fills a map from symbol id to slot and array type, then passes it to the
 * builder. An empty or inconsistent map must give null and leave both module and records
 * untouched.
 */
#include "glsl/codegen/SamplerImagePairs.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

using namespace pxc;
using namespace llvm;

namespace {

struct ContainerFixture : ::testing::Test {
  LLVMContext ctx;
  Module module{"glsl", ctx};
  TranslatedSymbolInfo info{nullptr, nullptr, nullptr, 1, nullptr};
  Type *pairs(unsigned Count) {
    // LLVM renames a struct whose name is taken, so two calls give distinct element types even for
    // equal counts.
    return ArrayType::get(StructType::create(ctx, "samplerImagePair"), Count);
  }
};

TEST_F(ContainerFixture, ElementsFollowTheSlotsNotTheIds) {
  Type *Twelve = pairs(2), *Seven = pairs(3);
  HiddenArgumentSlots Slots;
  // Ids and slots run in opposite orders: sorting by id would put Seven first and fail the element
  // checks.
  Slots[12] = {0, Twelve};
  Slots[7] = {1, Seven};
  GlobalVariable *G = buildSamplerImagePairContainer(module, info, Slots);
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->getName(), prefixI9(makeSymbolKey(0, false, true)));
  EXPECT_TRUE(G->isConstant());
  EXPECT_FALSE(G->hasInitializer());
  EXPECT_EQ(G->getLinkage(), GlobalValue::ExternalLinkage);
  EXPECT_EQ(G->getAddressSpace(), 10u);
  auto *T = cast<StructType>(G->getValueType());
  EXPECT_TRUE(T->isPacked());
  EXPECT_EQ(T->getName(), "samplerImagePair_container");
  ASSERT_EQ(T->getNumElements(), 2u);
  EXPECT_EQ(T->getElementType(0), Twelve);
  EXPECT_EQ(T->getElementType(1), Seven);

  NamedMDNode *Ids = module.getNamedMetadata("glsl_sampler_container_symbol_info");
  ASSERT_NE(Ids, nullptr);
  ASSERT_EQ(Ids->getNumOperands(), 1u);
  MDNode *Tuple = Ids->getOperand(0);
  ASSERT_EQ(Tuple->getNumOperands(), 2u);
  EXPECT_EQ(cast<MDString>(Tuple->getOperand(0))->getString(), "12");
  EXPECT_EQ(cast<MDString>(Tuple->getOperand(1))->getString(), "7");

  TranslatedSymbol *Record = info.find("_I9s00000000");
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(Record->flags, TSF_Internal);
  EXPECT_NE(module.getNamedMetadata("_I9s00000000"), nullptr);
  // verifyModule returns true for a broken module, so false is the pass.
  EXPECT_FALSE(verifyModule(module, &errs()));
}

TEST_F(ContainerFixture, NothingToGatherOrSlotsOutOfStep) {
  EXPECT_EQ(buildSamplerImagePairContainer(module, info, {}), nullptr);
  // Both ids claim slot 0, leaving slot 1 empty.
  HiddenArgumentSlots Twice{{3, {0, pairs(1)}}, {4, {0, pairs(1)}}};
  EXPECT_EQ(buildSamplerImagePairContainer(module, info, Twice), nullptr);
  // Two entries need slots 0 and 1; slot 2 is out of range.
  HiddenArgumentSlots Gap{{3, {0, pairs(1)}}, {4, {2, pairs(1)}}};
  EXPECT_EQ(buildSamplerImagePairContainer(module, info, Gap), nullptr);
  EXPECT_EQ(module.getNamedMetadata("glsl_sampler_container_symbol_info"), nullptr);
  EXPECT_TRUE(module.global_empty());
  EXPECT_TRUE(info.otherRecords.empty());
}

} // namespace
