/*
 * Pins down the registry of the llvm.zyt intrinsics: ids and base names map to each other, a name
 * with overload suffixes resolves to its base intrinsic, and a declaration made in a module gets
 * the suffixed name and its attributes. The id links the three steps, as it selects both the name
 * and the attributes. Input that is no such intrinsic gives not_intrinsic, an empty name or a null
 * function.
 */
#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/IR/Attributes.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

TEST(ZYTIntrinsics, RegistryIsAlphabeticalWithConsecutiveIds) {
  EXPECT_EQ(NumZYTIntrinsics, 80u);
  EXPECT_EQ(getZYTIntrinsicName(ZYTIntrinsic::addh), "llvm.zyt.addh");
  EXPECT_EQ(getZYTIntrinsicName(ZYTIntrinsic::usubl), "llvm.zyt.usubl");
  EXPECT_EQ(static_cast<unsigned>(ZYTIntrinsic::addh), 1u);
  EXPECT_EQ(static_cast<unsigned>(ZYTIntrinsic::usubl), 80u);
  // Starts at 2 because each step compares a name with the one before it. Strictly rising names
  // also rule out duplicates, so every name can lead back to a single id.
  for (unsigned I = 2; I <= NumZYTIntrinsics; ++I) {
    StringRef Prev = getZYTIntrinsicName(static_cast<ZYTIntrinsic>(I - 1));
    StringRef Cur = getZYTIntrinsicName(static_cast<ZYTIntrinsic>(I));
    EXPECT_LT(Prev, Cur);
    EXPECT_EQ(lookupZYTIntrinsic(Cur), static_cast<ZYTIntrinsic>(I)) << Cur.str();
  }
  EXPECT_TRUE(getZYTIntrinsicName(ZYTIntrinsic::not_intrinsic).empty());
}

TEST(ZYTIntrinsics, LookupTakesTheLongestBaseName) {
  struct Row {
    const char *Name;
    ZYTIntrinsic Expected;
  } Rows[] = {
      {"llvm.zyt.bfi", ZYTIntrinsic::bfi},
      {"llvm.zyt.bfi.i32", ZYTIntrinsic::bfi},
      {"llvm.zyt.bfi.glcommon", ZYTIntrinsic::bfi_glcommon},
      {"llvm.zyt.bfi.glcommon.v4i32", ZYTIntrinsic::bfi_glcommon},
      {"llvm.zyt.ubfe.glcommon", ZYTIntrinsic::ubfe_glcommon},
      {"llvm.zyt.dot.f32", ZYTIntrinsic::dot},
      {"llvm.zyt.doth.f16", ZYTIntrinsic::doth},
      {"llvm.zyt.dFdx.v2f32", ZYTIntrinsic::dFdx},
      {"llvm.zyt.packscaleu.i32", ZYTIntrinsic::packscaleu},
      {"llvm.zyt.bfix", ZYTIntrinsic::not_intrinsic},
      {"llvm.zyt.", ZYTIntrinsic::not_intrinsic},
      {"llvm.zyt", ZYTIntrinsic::not_intrinsic},
      {"llvm.fabs.f32", ZYTIntrinsic::not_intrinsic},
      {"zyt.bfi", ZYTIntrinsic::not_intrinsic},
      {"", ZYTIntrinsic::not_intrinsic},
  };
  // "llvm.zyt.bfi.glcommon.v4i32" begins with two base names, and the longer must win, or
  // "glcommon" would pass for an overload suffix. A base name has to end at a dot or at the end of
  // the text, which is why "bfix" is not bfi and "doth" is not dot.
  for (const Row &R : Rows)
    EXPECT_EQ(lookupZYTIntrinsic(R.Name), R.Expected) << R.Name;
}

TEST(ZYTIntrinsics, DeclarationsCarryOverloadsAndAttributes) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  Type *F32 = Type::getFloatTy(Ctx);
  auto *V4F = FixedVectorType::get(F32, 4);
  auto *GlobalF = PointerType::get(F32, 1);

  Function *Mulh = getOrInsertZYTIntrinsic(M, ZYTIntrinsic::mulh,
                                           FunctionType::get(I32, {I32, I32}, false), {I32});
  ASSERT_TRUE(Mulh);
  EXPECT_EQ(Mulh->getName(), "llvm.zyt.mulh.i32");
  EXPECT_TRUE(Mulh->isIntrinsic());
  EXPECT_TRUE(Mulh->doesNotAccessMemory());
  EXPECT_TRUE(Mulh->doesNotThrow());
  EXPECT_FALSE(Mulh->isConvergent());

  Function *Load = getOrInsertZYTIntrinsic(
      M, ZYTIntrinsic::burstload, FunctionType::get(V4F, {GlobalF, I32, I32}, false), {V4F});
  EXPECT_EQ(Load->getName(), "llvm.zyt.burstload.v4f32");
  EXPECT_TRUE(Load->onlyReadsMemory());
  // onlyReadsMemory() also holds for a function that accesses no memory, so this second check is
  // what tells a real load from a pure computation.
  EXPECT_FALSE(Load->doesNotAccessMemory());
  EXPECT_TRUE(Load->onlyAccessesArgMemory());

  Function *Store = getOrInsertZYTIntrinsic(
      M, ZYTIntrinsic::burststore,
      FunctionType::get(Type::getVoidTy(Ctx), {GlobalF, I32, I32, V4F}, false), {GlobalF});
  // The overload here is the pointer and not the stored vector: "p1f32" is a pointer to float in
  // address space 1.
  EXPECT_EQ(Store->getName(), "llvm.zyt.burststore.p1f32");
  EXPECT_TRUE(Store->onlyWritesMemory());
  EXPECT_FALSE(Store->doesNotAccessMemory());

  Function *Copy = getOrInsertZYTIntrinsic(
      M, ZYTIntrinsic::asynccopy,
      FunctionType::get(Type::getVoidTy(Ctx), {PointerType::get(F32, 3), GlobalF, I32}, false));
  EXPECT_TRUE(Copy->isConvergent());
  EXPECT_FALSE(Copy->onlyReadsMemory());
  EXPECT_FALSE(Copy->onlyWritesMemory());

  Function *Ddx =
      getOrInsertZYTIntrinsic(M, ZYTIntrinsic::dFdx, FunctionType::get(F32, {F32}, false), {F32});
  // Convergent although it touches no memory: a derivative depends on neighbouring invocations, so
  // the call must not be moved under further conditions.
  EXPECT_TRUE(Ddx->isConvergent());
  EXPECT_TRUE(Ddx->doesNotAccessMemory());

  // A second request finds the same declaration; another type is left alone.
  EXPECT_EQ(getOrInsertZYTIntrinsic(M, ZYTIntrinsic::mulh,
                                    FunctionType::get(I32, {I32, I32}, false), {I32}),
            Mulh);
  EXPECT_EQ(
      getOrInsertZYTIntrinsic(M, ZYTIntrinsic::not_intrinsic, FunctionType::get(I32, {}, false)),
      nullptr);
}

} // namespace
