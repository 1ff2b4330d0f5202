/*
 * Covers the table of llvm.zyt intrinsics from three sides: the numbering and order of its
 * entries, the lookup from a full name back to an id, and the function declarations built from an
 * id, a function type and a list of overload types. The lookup is checked against the names the
 * table itself returns, and the declarations against LLVM's own attribute queries. Each side has a
 * defined answer for something that is not in the table.
 */
#include "llvmcompat/ZytIntrinsics.h"

#include "llvm/IR/Attributes.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

TEST(ZytIntrinsics, RegistryIsAlphabeticalWithConsecutiveIds) {
  EXPECT_EQ(NumZytIntrinsics, 80u);
  EXPECT_EQ(getZytIntrinsicName(ZytIntrinsic::addh), "llvm.zyt.addh");
  EXPECT_EQ(getZytIntrinsicName(ZytIntrinsic::usubl), "llvm.zyt.usubl");
  EXPECT_EQ(static_cast<unsigned>(ZytIntrinsic::addh), 1u);
  EXPECT_EQ(static_cast<unsigned>(ZytIntrinsic::usubl), 80u);
  // The first id has no predecessor, so the walk begins at the second. Each name must sort after
  // the previous one by byte value, and looking it up must give back the id it was read from.
  for (unsigned I = 2; I <= NumZytIntrinsics; ++I) {
    StringRef Prev = getZytIntrinsicName(static_cast<ZytIntrinsic>(I - 1));
    StringRef Cur = getZytIntrinsicName(static_cast<ZytIntrinsic>(I));
    EXPECT_LT(Prev, Cur);
    EXPECT_EQ(lookupZytIntrinsic(Cur), static_cast<ZytIntrinsic>(I)) << Cur.str();
  }
  EXPECT_TRUE(getZytIntrinsicName(ZytIntrinsic::not_intrinsic).empty());
}

TEST(ZytIntrinsics, LookupTakesTheLongestBaseName) {
  struct Row {
    const char *Name;
    ZytIntrinsic Expected;
  } Rows[] = {
      {"llvm.zyt.bfi", ZytIntrinsic::bfi},
      {"llvm.zyt.bfi.i32", ZytIntrinsic::bfi},
      {"llvm.zyt.bfi.glcommon", ZytIntrinsic::bfi_glcommon},
      {"llvm.zyt.bfi.glcommon.v4i32", ZytIntrinsic::bfi_glcommon},
      {"llvm.zyt.ubfe.glcommon", ZytIntrinsic::ubfe_glcommon},
      {"llvm.zyt.dot.f32", ZytIntrinsic::dot},
      {"llvm.zyt.doth.f16", ZytIntrinsic::doth},
      {"llvm.zyt.dFdx.v2f32", ZytIntrinsic::dFdx},
      {"llvm.zyt.packscaleu.i32", ZytIntrinsic::packscaleu},
      {"llvm.zyt.bfix", ZytIntrinsic::not_intrinsic},
      {"llvm.zyt.", ZytIntrinsic::not_intrinsic},
      {"llvm.zyt", ZytIntrinsic::not_intrinsic},
      {"llvm.fabs.f32", ZytIntrinsic::not_intrinsic},
      {"zyt.bfi", ZytIntrinsic::not_intrinsic},
      {"", ZytIntrinsic::not_intrinsic},
  };
  // The rows cover exact names, names with type suffixes and near misses. For "llvm.zyt.bfi.i32"
  // the lookup drops ".i32" and finds bfi, but "llvm.zyt.bfi.glcommon" must not be cut down to
  // bfi, because the longer name is an entry of its own. The bare prefix, with or without its last
  // dot, matches nothing.
  for (const Row &R : Rows)
    EXPECT_EQ(lookupZytIntrinsic(R.Name), R.Expected) << R.Name;
}

TEST(ZytIntrinsics, DeclarationsCarryOverloadsAndAttributes) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  Type *F32 = Type::getFloatTy(Ctx);
  auto *V4F = FixedVectorType::get(F32, 4);
  auto *GlobalF = PointerType::get(F32, 1);

  Function *Mulh = getOrInsertZytIntrinsic(M, ZytIntrinsic::mulh,
                                           FunctionType::get(I32, {I32, I32}, false), {I32});
  ASSERT_TRUE(Mulh);
  // The overload list passed last becomes the suffix of the name: {I32} turns "llvm.zyt.mulh" into
  // "llvm.zyt.mulh.i32".
  EXPECT_EQ(Mulh->getName(), "llvm.zyt.mulh.i32");
  EXPECT_TRUE(Mulh->isIntrinsic());
  EXPECT_TRUE(Mulh->doesNotAccessMemory());
  EXPECT_TRUE(Mulh->doesNotThrow());
  EXPECT_FALSE(Mulh->isConvergent());

  Function *Load = getOrInsertZytIntrinsic(
      M, ZytIntrinsic::burstload, FunctionType::get(V4F, {GlobalF, I32, I32}, false), {V4F});
  EXPECT_EQ(Load->getName(), "llvm.zyt.burstload.v4f32");
  EXPECT_TRUE(Load->onlyReadsMemory());
  EXPECT_FALSE(Load->doesNotAccessMemory());
  EXPECT_TRUE(Load->onlyAccessesArgMemory());

  Function *Store = getOrInsertZytIntrinsic(
      M, ZytIntrinsic::burststore,
      FunctionType::get(Type::getVoidTy(Ctx), {GlobalF, I32, I32, V4F}, false), {GlobalF});
  EXPECT_EQ(Store->getName(), "llvm.zyt.burststore.p1f32");
  EXPECT_TRUE(Store->onlyWritesMemory());
  // Needed beside the check above, since onlyWritesMemory() is true as well for a function that
  // accesses no memory at all.
  EXPECT_FALSE(Store->doesNotAccessMemory());

  Function *Copy = getOrInsertZytIntrinsic(
      M, ZytIntrinsic::asynccopy,
      FunctionType::get(Type::getVoidTy(Ctx), {PointerType::get(F32, 3), GlobalF, I32}, false));
  EXPECT_TRUE(Copy->isConvergent());
  // Neither restriction may be present, as a copy reads its source and writes its destination.
  EXPECT_FALSE(Copy->onlyReadsMemory());
  EXPECT_FALSE(Copy->onlyWritesMemory());

  Function *Ddx =
      getOrInsertZytIntrinsic(M, ZytIntrinsic::dFdx, FunctionType::get(F32, {F32}, false), {F32});
  EXPECT_TRUE(Ddx->isConvergent());
  EXPECT_TRUE(Ddx->doesNotAccessMemory());

  // A second request finds the same declaration; another type is left alone.
  EXPECT_EQ(getOrInsertZytIntrinsic(M, ZytIntrinsic::mulh,
                                    FunctionType::get(I32, {I32, I32}, false), {I32}),
            Mulh);
  // not_intrinsic has no name to declare, so the result is null and a caller that passes on a
  // failed lookup has to test for it.
  EXPECT_EQ(
      getOrInsertZytIntrinsic(M, ZytIntrinsic::not_intrinsic, FunctionType::get(I32, {}, false)),
      nullptr);
}

} // namespace
