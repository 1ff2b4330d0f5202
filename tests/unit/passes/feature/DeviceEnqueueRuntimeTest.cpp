/*
 * Checks what declareEnqueueRuntime leaves behind in a module and in the EnqueueRuntime it fills.
 * One table holds the expected name, type, attributes and handle of the runtime functions, and the
 * first two tests walk it: one compares the declarations with the rows for both target triples,
 * the other asks that a second call on the same module yields the same callees. The last two tests
 * cover modules that differ from the usual: one that already defines a runtime name with another
 * type, and one that lacks the ndrange record.
 */
#include "passes/feature/DeviceEnqueueRuntime.h"

#include "../../Support/IR.h"
#include "../../Support/Machine.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

// Defines the record that the CBUF_WriteCtrlStream row names in its type string, so the module
// must hold it before that type can be looked up. It contains no functions, which lets the tests
// compare the module's function count directly with the number of rows.
constexpr char NdrangeIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
)";

// The sets of function attributes a row can expect, as the first test reads them: None is no
// attribute at all, A is nounwind alone, B is nounwind together with readnone.
enum RuntimeAttrs { None, A, B };

// One expected declaration. Type is LLVM assembly text, compared with the declared function's
// type, so pointer address spaces count as part of the interface.
struct RuntimeRow {
  const char *Name;
  const char *Type;
  RuntimeAttrs FnAttrs;
  bool NoAliasReturn;
  // A pointer to member, so one loop can reach a different field of EnqueueRuntime for each row
  // through RT.*Row.Handle. It ties the field to the name: two handles swapped in the runtime
  // would fail the callee comparison even if their types agree.
  FunctionCallee EnqueueRuntime::*Handle;
};

// The runtime interface, one row per function.
const RuntimeRow RuntimeRows[] = {
    {"::VEM::CBUF_GetBufferSpace",
     "i32 (i32 addrspace(5)*, i32, i32, i32 addrspace(5)*, i32*, i32)", A, false,
     &EnqueueRuntime::CBUF_GetBufferSpace},
    {"::VEM::CBUF_WriteCtrlStream",
     "void (i32 addrspace(5)*, i32 addrspace(5)*, i32, i32, i32 addrspace(5)*, "
     "%struct.ndrange_t*, i32)",
     A, false, &EnqueueRuntime::CBUF_WriteCtrlStream},
    {"::VEM:GetCtrlStreamBase", "i32 addrspace(5)* ()", B, true,
     &EnqueueRuntime::GetCtrlStreamBase},
    {"::VEM:GetPreGeneratedStream", "i32 addrspace(5)* (i32)", B, true,
     &EnqueueRuntime::GetPreGeneratedStream},
    {"::VEM:GetDSUDataSegmentBase", "i32 addrspace(5)* (i32)", A, true,
     &EnqueueRuntime::GetDSUDataSegmentBase},
    {"::VEM:GetDSUDataOffset", "i32 ()", B, false, &EnqueueRuntime::GetDSUDataOffset},
    {"::VEM:GetDSUDataSize", "i32 (i32)", B, false, &EnqueueRuntime::GetDSUDataSize},
    {"::VEM:GetCtrlStreamSize", "i32 (i32)", B, false, &EnqueueRuntime::GetCtrlStreamSize},
    {"::VEM:GetOriginalSharedRegsFor", "i32 addrspace(5)* (i32)", B, true,
     &EnqueueRuntime::GetOriginalSharedRegsFor},
    {"::VEM:GetOriginalDSUDataAddress", "i32 addrspace(5)* (i32)", B, true,
     &EnqueueRuntime::GetOriginalDSUDataAddress},
    {"::VEM:GetSharedRegsBase", "i32 addrspace(5)* ()", A, true,
     &EnqueueRuntime::GetSharedRegsBase},
    {"::VEM:GetChildSharedSize", "i32 (i32)", B, false, &EnqueueRuntime::GetChildSharedSize},
    {"::VEM:GetChildDSUSharedOffset", "i32 (i32)", B, false,
     &EnqueueRuntime::GetChildDSUSharedOffset},
    {"::VEM:GetCtrlStreamCBUFReadOffset", "i32 addrspace(5)* ()", A, true,
     &EnqueueRuntime::GetCtrlStreamCBUFReadOffset},
    {"::VEM:GetCtrlStreamCBUFWriteOffset", "i32 addrspace(5)* ()", A, true,
     &EnqueueRuntime::GetCtrlStreamCBUFWriteOffset},
    {"::VEM:GetMaxNumChildKernels", "i32 ()", B, false, &EnqueueRuntime::GetMaxNumChildKernels},
    {"::VEM:GetDSUDataCBUFWriteOffset", "i32 addrspace(5)* ()", A, true,
     &EnqueueRuntime::GetDSUDataCBUFWriteOffset},
    {"::VEM:GetSharedRegsCBUFWriteOffset", "i32 addrspace(5)* ()", A, true,
     &EnqueueRuntime::GetSharedRegsCBUFWriteOffset},
    {"::VEM:GetLowPart", "i32 (i8 addrspace(5)*)", B, false, &EnqueueRuntime::GetLowPart},
    {"::VEM:GetHighPart", "i32 (i8 addrspace(5)*)", B, false, &EnqueueRuntime::GetHighPart},
    {"::VEM:GetLowPartG", "i32 (i32 addrspace(1)*)", B, false, &EnqueueRuntime::GetLowPartG},
    {"::VEM:GetHighPartG", "i32 (i32 addrspace(1)*)", B, false, &EnqueueRuntime::GetHighPartG},
    {"::VEM:GetLowPartC", "i32 (i32 addrspace(2)*)", B, false, &EnqueueRuntime::GetLowPartC},
    {"::VEM:GetHighPartC", "i32 (i32 addrspace(2)*)", B, false, &EnqueueRuntime::GetHighPartC},
    {"::VEM:MutexLock", "void (i32)", None, false, &EnqueueRuntime::MutexLock},
    {"::VEM:MutexRelease", "void (i32)", None, false, &EnqueueRuntime::MutexRelease},
    {"::VEM:GetArgSharedOffset", "i32 (i32, i32, i32)", B, false,
     &EnqueueRuntime::GetArgSharedOffset},
    {"::VEM:GetWGConstSharedOffset", "i32 (i32, i32)", B, false,
     &EnqueueRuntime::GetWGConstSharedOffset},
};

TEST(DeviceEnqueueRuntime, DeclaresTheInterfaceOnBothTriples) {
  for (const char *Triple : {"zyt", "zyt64"}) {
    SCOPED_TRACE(Triple);
    auto TM = test::makeMachine(Triple);
    ASSERT_TRUE(TM);
    test::IRFixture Fx(NdrangeIR);
    ASSERT_TRUE(Fx.M);
    // The layout and triple are in place before the declarations are made, so each pass of the
    // loop declares the interface in a module set up for that target.
    Fx.M->setDataLayout(TM->createDataLayout());
    Fx.M->setTargetTriple(Triple);
    EnqueueRuntime RT;
    declareEnqueueRuntime(RT, *Fx.M);
    EXPECT_EQ(RT.Int32Ty, Type::getInt32Ty(Fx.Ctx));
    // The fixture brings no functions of its own, so equal counts mean that nothing was declared
    // beyond the table. The loop below shows the converse, that no row is missing.
    EXPECT_EQ(Fx.M->size(), std::size(RuntimeRows));
    for (const RuntimeRow &Row : RuntimeRows) {
      SCOPED_TRACE(Row.Name);
      Function *F = Fx.fn(Row.Name);
      ASSERT_TRUE(F);
      EXPECT_EQ(F->getFunctionType(), Fx.type(Row.Type));
      // The callee must be the function itself. With a type mismatch it would be a cast of the
      // function, as the NameOfAnotherTypeGivesACast test shows.
      EXPECT_EQ((RT.*Row.Handle).getCallee(), F);
      EXPECT_EQ((RT.*Row.Handle).getFunctionType(), F->getFunctionType());
      AttributeSet Fn = F->getAttributes().getFnAttrs();
      // The count closes the set: together with the two checks below it rules out any further
      // attribute. A row marked A must have exactly 1, a row marked B exactly 2, and None exactly
      // 0.
      EXPECT_EQ(Fn.getNumAttributes(), Row.FnAttrs == None ? 0u : Row.FnAttrs == A ? 1u : 2u);
      EXPECT_EQ(Fn.hasAttribute(Attribute::NoUnwind), Row.FnAttrs != None);
      EXPECT_EQ(Fn.hasAttribute(Attribute::ReadNone), Row.FnAttrs == B);
      EXPECT_EQ(F->hasRetAttribute(Attribute::NoAlias), Row.NoAliasReturn);
      // Likewise for the return value: noalias, where expected, is the sole return attribute, and
      // the other rows have none.
      EXPECT_EQ(F->getAttributes().getRetAttrs().getNumAttributes(), Row.NoAliasReturn ? 1u : 0u);
    }
    // verifyModule returns true when the module is broken, hence the EXPECT_FALSE. Its findings go
    // to errs().
    EXPECT_FALSE(verifyModule(*Fx.M, &errs()));
  }
}

TEST(DeviceEnqueueRuntime, SecondLoweringFindsTheSameFunctions) {
  test::IRFixture Fx(NdrangeIR);
  ASSERT_TRUE(Fx.M);
  EnqueueRuntime First, Second;
  declareEnqueueRuntime(First, *Fx.M);
  declareEnqueueRuntime(Second, *Fx.M);
  // A second set of declarations would have been renamed to avoid clashes and would have doubled
  // this count.
  EXPECT_EQ(Fx.M->size(), std::size(RuntimeRows));
  for (const RuntimeRow &Row : RuntimeRows)
    EXPECT_EQ((First.*Row.Handle).getCallee(), (Second.*Row.Handle).getCallee()) << Row.Name;
}

TEST(DeviceEnqueueRuntime, NameOfAnotherTypeGivesACast) {
  // The module already owns the name, but with an i64 result where the interface has i32.
  test::IRFixture Fx(std::string(NdrangeIR) + "define i64 @\"::VEM:GetDSUDataOffset\"() {\n"
                                              "  ret i64 7\n}\n");
  ASSERT_TRUE(Fx.M);
  EnqueueRuntime RT;
  declareEnqueueRuntime(RT, *Fx.M);
  Function *Existing = Fx.fn("::VEM:GetDSUDataOffset");
  Value *Handle = RT.GetDSUDataOffset.getCallee();
  // The existing definition is neither replaced nor renamed. The handle is a pointer cast around
  // it, so it differs from the function as a value but leads back to it once casts are stripped,
  // while the handle's function type stays the one of the interface.
  EXPECT_NE(Handle, Existing);
  EXPECT_EQ(Handle->stripPointerCasts(), Existing);
  EXPECT_EQ(RT.GetDSUDataOffset.getFunctionType(), Fx.type("i32 ()"));
  EXPECT_FALSE(verifyModule(*Fx.M, &errs()));
}

TEST(DeviceEnqueueRuntime, ModuleWithoutTheRecordGetsItsLayout) {
  test::IRFixture Fx("");
  ASSERT_TRUE(Fx.M);
  EnqueueRuntime RT;
  declareEnqueueRuntime(RT, *Fx.M);
  // Struct names belong to the context, so the record can be found there although the module text
  // never mentioned it.
  auto *Nd = StructType::getTypeByName(Fx.Ctx, "struct.ndrange_t");
  ASSERT_TRUE(Nd);
  // Eight arrays of three i32 take 8 * 3 * 4 = 96 bytes and the two trailing i32 take 8 more,
  // which gives 104 without padding. A changed field count or element width would show up here.
  EXPECT_EQ(Fx.M->getDataLayout().getTypeAllocSize(Nd), 104u);
}

} // namespace
