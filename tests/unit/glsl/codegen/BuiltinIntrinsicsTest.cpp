#include "glsl/codegen/BuiltinIntrinsics.h"

#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <string>

using namespace pxc;
using namespace llvm;

namespace {

// One request and the declaration it must give: the built-in function id,
// signedness, floating selector, the operand types by letter (i i32, f
// float, v <2 x float>, w <4 x float>, u <2 x i32>, d double) and the
// explicit overload type (same letters, '-' for none).
struct Request {
  uint32_t function;
  bool isSigned;
  uint32_t floating;
  const char *operands;
  char overload;
  const char *name;
  const char *result; // the declaration's return type as printed
};

// Every row of the table, each reached through its own selectors.
const Request Requests[] = {
    {146, false, 0, "iiii", '-', "llvm.zyt.bfi.glcommon.i32", "i32"},
    {146, true, 0, "iiii", '-', "llvm.zyt.bfi.glcommon.i32", "i32"},
    {145, true, 0, "iii", '-', "llvm.zyt.ibfe.glcommon.i32", "i32"},
    {145, false, 0, "iii", '-', "llvm.zyt.ubfe.glcommon.i32", "i32"},
    {147, false, 0, "i", '-', "llvm.zyt.bitrev.i32", "i32"},
    {148, true, 0, "i", '-', "llvm.ctpop.i32", "i32"},
    {19, false, 0, "f", '-', "llvm.zyt.frac.f32", "float"},
    {8, false, 0, "ff", '-', "llvm.pow.f32", "float"},
    {29, false, 0, "ww", 'f', "llvm.zyt.dot.f32.v4f32", "float"},
    {98, false, 0, "i", 'v', "llvm.zyt.unpackscale.v2f32", "<2 x float>"},
    {162, false, 0, "i", 'w', "llvm.zyt.unpackscale.v4f32", "<4 x float>"},
    {100, false, 0, "i", 'v', "llvm.zyt.unpackscaleu.v2f32", "<2 x float>"},
    {164, false, 0, "i", 'w', "llvm.zyt.unpackscaleu.v4f32", "<4 x float>"},
    {97, false, 0, "v", '-', "llvm.zyt.packscale.v2f32", "i32"},
    {161, false, 0, "w", '-', "llvm.zyt.packscale.v4f32", "i32"},
    {99, false, 0, "v", '-', "llvm.zyt.packscaleu.v2f32", "i32"},
    {163, false, 0, "w", '-', "llvm.zyt.packscaleu.v4f32", "i32"},
    {102, false, 0, "i", 'v', "llvm.zyt.unpacku.v2f32", "<2 x float>"},
    {101, false, 0, "v", '-', "llvm.zyt.packu.v2f32", "i32"},
    {152, false, 0, "ii", '-', "llvm.uadd.with.overflow.i32", "{ i32, i1 }"},
    {154, false, 1, "ii", '-', "llvm.zyt.umulh.i32", "i32"},
    {154, false, 0, "ii", '-', "llvm.zyt.umull.i32", "i32"},
    {155, true, 1, "ii", '-', "llvm.zyt.mulh.i32", "i32"},
    {155, true, 0, "ii", '-', "llvm.zyt.mull.i32", "i32"},
    {15, false, 0, "f", '-', "llvm.fabs.f32", "float"},
    {22, true, 0, "ii", '-', "llvm.zyt.max.i32", "i32"},
    {21, true, 0, "ii", '-', "llvm.zyt.min.i32", "i32"},
    {22, false, 1, "ff", '-', "llvm.maxnum.f32", "float"},
    {21, true, 1, "ff", '-', "llvm.minnum.f32", "float"},
    {22, false, 0, "ii", '-', "llvm.zyt.umax.i32", "i32"},
    {21, false, 0, "ii", '-', "llvm.zyt.umin.i32", "i32"},
    {167, false, 0, "i", 'w', "llvm.zyt.burstload.v4f32", "<4 x float>"},
    {167, false, 1, "w", '-', "llvm.zyt.burststore.v4f32", "void"},
    {95, false, 0, "u", '-', "llvm.zyt.packd", "double"},
    {96, false, 0, "d", '-', "llvm.zyt.unpackd", "<2 x i32>"},
};

Type *typeOf(LLVMContext &Ctx, char Letter) {
  switch (Letter) {
  case 'i':
    return Type::getInt32Ty(Ctx);
  case 'f':
    return Type::getFloatTy(Ctx);
  case 'v':
    return FixedVectorType::get(Type::getFloatTy(Ctx), 2);
  case 'w':
    return FixedVectorType::get(Type::getFloatTy(Ctx), 4);
  case 'u':
    return FixedVectorType::get(Type::getInt32Ty(Ctx), 2);
  case 'd':
    return Type::getDoubleTy(Ctx);
  default:
    return nullptr;
  }
}

std::string printed(Type *T) {
  std::string Text;
  raw_string_ostream OS(Text);
  T->print(OS);
  return OS.str();
}

TEST(BuiltinIntrinsics, EveryRowBySignednessAndFloatingSelector) {
  for (const Request &R : Requests) {
    SCOPED_TRACE(R.name);
    LLVMContext Ctx;
    Module M("glsl", Ctx);
    SmallVector<Type *, 4> Operands;
    for (const char *C = R.operands; *C; ++C)
      Operands.push_back(typeOf(Ctx, *C));
    Function *F = declareBuiltinIntrinsic(M, R.function, typeOf(Ctx, R.overload), Operands,
                                          R.isSigned, R.floating);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->getName(), R.name);
    EXPECT_EQ(printed(F->getReturnType()), R.result);
    EXPECT_EQ(F->arg_size(), Operands.size());
    EXPECT_FALSE(verifyModule(M, &errs()));
  }
}

// The first matching row wins: min and max choose by signedness and the
// floating selector, in that order of the table.
TEST(BuiltinIntrinsics, MinAndMaxBySignedness) {
  LLVMContext Ctx;
  Module M("glsl", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx), *F32 = Type::getFloatTy(Ctx);
  struct Row {
    uint32_t function;
    bool isSigned;
    uint32_t floating;
    Type *operand;
    const char *name;
  } Rows[] = {
      {21, false, 0, I32, "llvm.zyt.umin.i32"}, {21, true, 0, I32, "llvm.zyt.min.i32"},
      {21, false, 1, F32, "llvm.minnum.f32"},   {22, false, 0, I32, "llvm.zyt.umax.i32"},
      {22, true, 0, I32, "llvm.zyt.max.i32"},   {22, true, 1, F32, "llvm.maxnum.f32"},
  };
  for (const Row &R : Rows) {
    Function *F = declareBuiltinIntrinsic(M, R.function, nullptr, {R.operand, R.operand},
                                          R.isSigned, R.floating);
    ASSERT_NE(F, nullptr) << R.name;
    EXPECT_EQ(F->getName(), R.name);
  }
  // A second request shares the declaration.
  EXPECT_EQ(declareBuiltinIntrinsic(M, 21, nullptr, {I32, I32}, false, 0),
            M.getFunction("llvm.zyt.umin.i32"));
  // The target's own intrinsics are known to its registry.
  EXPECT_EQ(getZYTIntrinsicID(M.getFunction("llvm.zyt.umin.i32")), ZYTIntrinsic::umin);
}

TEST(BuiltinIntrinsics, NoRowNoDeclaration) {
  LLVMContext Ctx;
  Module M("glsl", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  // An unknown function id, a signedness the row excludes, a floating
  // selector no row has.
  EXPECT_EQ(declareBuiltinIntrinsic(M, 1, nullptr, {I32}, false, 0), nullptr);
  EXPECT_EQ(declareBuiltinIntrinsic(M, 155, nullptr, {I32, I32}, false, 0), nullptr);
  EXPECT_EQ(declareBuiltinIntrinsic(M, 152, nullptr, {I32, I32}, true, 0), nullptr);
  EXPECT_EQ(declareBuiltinIntrinsic(M, 19, nullptr, {I32}, false, 2), nullptr);
  // Nothing to take the overload from.
  EXPECT_EQ(declareBuiltinIntrinsic(M, 19, nullptr, {}, false, 0), nullptr);
  EXPECT_TRUE(M.empty());
}

} // namespace
