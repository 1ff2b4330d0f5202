//===- PXValueOperandsTest.cpp - Operands of LLVM values ------------------===//

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXGraphicsDataType.h"
#include "target/Transforms/PrecisionInfo.h"

#include "WriterFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;
using namespace pxc;
using pxc::test::WriterFixture;

namespace {

// The module behind the ValueOperands tests: a kernel whose arguments cover a scalar, a vector, an
// image, a global and a generic pointer, plus two instructions, two blocks and two more functions
// to use as label targets. Registers and labels are numbered in the order operands are first
// requested, so the tests fix that order and expect exact numbers.
const char Kernel[] = R"(
%opencl.image2d_ro_t = type opaque
define spir_kernel void @k(i32 %n, <4 x float> %v, %opencl.image2d_ro_t addrspace(1)* %img,
                           float addrspace(1)* %p, i8 addrspace(4)* %generic) {
entry:
  %x = add i32 %n, 1
  %q = getelementptr i8, i8 addrspace(4)* %generic, i32 4
  br label %next
next:
  call void @helper(i32 %x)
  ret void
}
define void @helper(i32 %h) {
  ret void
}
define void @__VEM_CoefficientUpdateTask_k() {
  ret void
}
)";

// gtest builds a new fixture for each test, so class counters and the value map never carry over
// between tests. F must stay declared before W, because W is bound to a member of F during
// construction.
struct ValueOperands : ::testing::Test {
  WriterFixture F{Kernel, test::OpenCLModule, "k"};
  PXFunctionWriter &W = F.Writer;
  Value *arg(StringRef Name) { return F.value("k", Name); }
};

// A constant that fits one word takes no register: the operand has kind 15 and its registerNumber
// holds the bit pattern itself, so 1.0f is expected as 0x3F800000.
TEST_F(ValueOperands, WordConstantsAreImmediates) {
  Constant *One = ConstantFP::get(Type::getFloatTy(F.Ctx), 1.0);
  const PXOperand *A = W.getOperand(One);
  // Pointer equality is meant here: asking again for the same constant and type must give back the
  // same operand object, not an equal copy.
  EXPECT_EQ(W.getOperand(One), A);
  EXPECT_EQ(A->registerKind, 15u);
  EXPECT_EQ(A->registerNumber, 0x3F800000u);
  EXPECT_EQ(A->dataType, PXDT_Float32);
  // Asking for another type gives a separate operand with the same bits. The value is
  // reinterpreted, not converted, so 1.0f viewed as Int32 is still 0x3F800000 and not 1.
  const PXOperand *AsInt = W.getOperand(One, PXDT_Int32);
  EXPECT_NE(AsInt, A);
  EXPECT_EQ(AsInt->registerNumber, A->registerNumber);
  EXPECT_EQ(W.getOperand(One, PXDT_Float32), A);

  Constant *Seven = ConstantInt::get(Type::getInt32Ty(F.Ctx), 7);
  // The sign request picks between the signed and unsigned form of the constant's type; with
  // PXSign_Keep an i32 constant stays Int32.
  EXPECT_EQ(W.getOperand(Seven, 8, PXSign_Unsigned)->dataType, PXDT_UInt32);
  EXPECT_EQ(W.getOperand(Seven, 8, PXSign_Signed)->dataType, PXDT_Int32);
  EXPECT_EQ(W.getOperand(Seven, 8, PXSign_Keep)->dataType, PXDT_Int32);
  EXPECT_TRUE(W.getOperandFactory().getValueMap().empty())
      << "immediates are not recorded for their values";
}

// The first request for a value decides the type its operand is stored with, here UInt32. Later
// requests for another type get a view that names the same register and leaves the stored operand
// as it was.
TEST_F(ValueOperands, AStoredOperandIsViewedAsAskedFor) {
  Value *X = F.value("k", "x");
  const PXOperand *Stored = W.getOperand(X, 8, PXSign_Unsigned);
  EXPECT_EQ(Stored->dataType, PXDT_UInt32);
  const PXOperand *Signed = W.getOperand(X, 8, PXSign_Signed);
  EXPECT_EQ(Signed->dataType, PXDT_Int32);
  EXPECT_EQ(Signed->registerNumber, Stored->registerNumber);
  EXPECT_EQ(W.getOperand(X, 8, PXSign_Keep), Stored);
  // An explicit data type outranks the sign argument: UInt32 with PXSign_Signed still returns the
  // stored unsigned operand.
  EXPECT_EQ(W.getOperand(X, PXDT_UInt32, PXSign_Signed), Stored);
  EXPECT_EQ(W.getOperand(X, PXDT_Float32)->dataType, PXDT_Float32);
  // The Int32 and Float32 views are not recorded; the map holds just the one entry for x.
  EXPECT_EQ(W.getOperandFactory().getValueMap().size(), 1u);
}

// Blocks and functions share one run of label numbers, handed out on first request. The kernel
// being written and the task function get fixed numbers at the top of the 32-bit range with a
// component count of 0, and take nothing from the run.
TEST_F(ValueOperands, LabelsOfBlocksAndFunctions) {
  Function *K = F.fn("k");
  // The order of these five requests matters: entry draws 0, next draws 1, the kernel itself draws
  // none, and so helper draws 2.
  const PXOperand *Entry = W.getOperand(&K->getEntryBlock());
  const PXOperand *Next = W.getOperand(&*std::next(K->begin()));
  const PXOperand *Self = W.getOperand(K);
  const PXOperand *Helper = W.getOperand(F.fn("helper"));
  const PXOperand *Task = W.getOperand(F.fn("__VEM_CoefficientUpdateTask_k"));
  struct Row {
    const PXOperand *Op;
    uint32_t Number, Count;
  };
  const Row Rows[] = {
      {Entry, 0, 1}, {Next, 1, 1}, {Self, 0xFFFFFFFF, 0}, {Helper, 2, 1}, {Task, 0xFFFFFFFD, 0}};
  for (const Row &R : Rows) {
    EXPECT_EQ(R.Op->registerNumber, R.Number);
    EXPECT_EQ(R.Op->componentCount, R.Count);
    EXPECT_EQ(R.Op->registerKind, 9u);
    EXPECT_EQ(R.Op->dataType, PXDT_Float32);
  }
  // Three labels were drawn, for entry, next and helper; a count of 5 would mean the two fixed
  // labels had used up numbers as well.
  EXPECT_EQ(W.getOperandFactory().getClassCounter(2), 3u);
}

// Kernel arguments live in registers of kind 2, grouped by class, while instruction results are
// temporaries of kind 0 with a numbering of their own. The operands are created inside the loop,
// so reordering the rows changes the expected numbers.
TEST_F(ValueOperands, KernelArgumentsAndValues) {
  struct Row {
    const char *Name;
    uint32_t Kind, Bank, Number, Count, Type, PointerClass;
  };
  const Row Rows[] = {
      {"n", 2, 0, 0, 1, PXDT_Int32, 0},       // class 17
      {"v", 2, 0, 1, 4, PXDT_Float32, 0},     // class 17
      {"img", 2, 2, 0, 8, PXDT_Int32, 0},     // class 19: images
      {"p", 2, 0, 2, 2, PXDT_Int32, 1},       // a global pointer: two words
      {"generic", 2, 0, 3, 2, PXDT_Int32, 3}, // generic
      {"x", 0, 0, 0, 1, PXDT_Int32, 0},       // an instruction: a temporary
      {"q", 0, 0, 1, 2, PXDT_Int32, 3},       // a GEP takes its base's class
  };
  for (const Row &R : Rows) {
    const PXOperand *Op = W.getOperand(F.value("k", R.Name));
    EXPECT_EQ(Op->registerKind, R.Kind) << R.Name;
    EXPECT_EQ(Op->bank, R.Bank) << R.Name;
    EXPECT_EQ(Op->registerNumber, R.Number) << R.Name;
    EXPECT_EQ(Op->componentCount, R.Count) << R.Name;
    EXPECT_EQ(Op->dataType, R.Type) << R.Name;
    EXPECT_EQ(Op->pointerClass, R.PointerClass) << R.Name;
  }
  // Counters advance in components, four to a register, and every argument takes whole registers.
  // The arguments n, v, p and generic hold 1, 4, 2 and 2 components but use one register each,
  // giving 4 * 4 = 16.
  EXPECT_EQ(W.getOperandFactory().getClassCounter(17), 16u);
  // The image alone takes 8 components, which is two registers, and does not move the class 17
  // counter.
  EXPECT_EQ(W.getOperandFactory().getClassCounter(19), 8u);

  // Another function's argument is a temporary.
  const PXOperand *H = W.getOperand(F.value("helper", "h"));
  EXPECT_EQ(H->registerKind, 0u);
  // Temporaries 0 and 1 already went to x and q, so the next one is 2.
  EXPECT_EQ(H->registerNumber, 2u);
  EXPECT_FALSE(F.Errors.hasErrors()) << F.firstError();
}

TEST_F(ValueOperands, ArgumentsStartOnAWholeRegister) {
  // The writer body left class 17 inside a register: the next argument must
  // not share it.
  W.getOperandFactory().setClassCounter(17, 5);
  // The counter of 5 rounds up to 8, which is register 8 / 4 = 2. The single component of n then
  // uses up that whole register, leaving the counter at 12.
  const PXOperand *N = W.getOperand(arg("n"));
  EXPECT_EQ(N->registerNumber, 2u);
  EXPECT_EQ(W.getOperandFactory().getClassCounter(17), 12u);
}

// Constants of several differing words are given registers in bank 18, counted by class 15, and
// listed as slots in the order they were placed. Starting from 3, the counter rounds to 4, so A is
// register 1 and moves it to 8; B is register 2 and its two words round the counter up to 12.
TEST_F(ValueOperands, ConstantsOfSeveralWordsGoToTheConstantBank) {
  Type *I32 = Type::getInt32Ty(F.Ctx);
  Constant *A = ConstantVector::get({ConstantInt::get(I32, 1), ConstantInt::get(I32, 2),
                                     ConstantInt::get(I32, 3), ConstantInt::get(I32, 4)});
  Constant *B = ConstantDataVector::get(F.Ctx, ArrayRef<uint32_t>({5, 6}));
  Constant *C = ConstantVector::getSplat(ElementCount::getFixed(4), ConstantInt::get(I32, 9));
  W.getOperandFactory().setClassCounter(15, 3);
  const PXOperand *OpA = W.getOperand(A);
  const PXOperand *OpB = W.getOperand(B);
  // The repeated request must find the first operand and not place the constant again; the slot
  // count of 2 further down depends on it.
  EXPECT_EQ(W.getOperand(A), OpA);
  for (const PXOperand *Op : {OpA, OpB}) {
    EXPECT_EQ(Op->registerKind, 2u);
    EXPECT_EQ(Op->bank, 18);
  }
  EXPECT_EQ(OpA->registerNumber, 1u) << "the counter rounds up to a register first";
  EXPECT_EQ(OpA->componentCount, 4u);
  EXPECT_EQ(OpA->swizzle, 1672);
  EXPECT_EQ(OpB->registerNumber, 2u);
  EXPECT_EQ(OpB->swizzle, 520);
  EXPECT_EQ(W.getOperandFactory().getClassCounter(15), 12u);
  ASSERT_EQ(W.getOperandFactory().getConstantSlots().size(), 2u);
  EXPECT_EQ(W.getOperandFactory().getConstantSlots()[0], OpA);
  EXPECT_EQ(W.getOperandFactory().getConstantSlots()[1], OpB);
  EXPECT_EQ(W.getOperand(C)->registerKind, 15u) << "a splat is one word";

  // A pointer constant takes its place in the bank with its class.
  Constant *Null = ConstantPointerNull::get(PointerType::get(I32, 1));
  // The counter stood at 12 after A and B, so register 3 also shows that the splat C took no room
  // in the bank.
  const PXOperand *OpNull = W.getOperand(Null);
  EXPECT_EQ(OpNull->registerKind, 2u);
  EXPECT_EQ(OpNull->componentCount, 2u);
  EXPECT_EQ(OpNull->pointerClass, 1u);
  EXPECT_EQ(OpNull->registerNumber, 3u);
}

// A double is two words. GLSL and OpenCL load a scalar through two moves;
// no double constant becomes a single-word immediate unless both halves of
// its pattern are equal (an immediate stands for both halves).
TEST(DoubleConstants, ByModuleKindAndShape) {
  // Moves is the number of instructions the request itself writes to the list, which is why each
  // row gets a fixture of its own.
  struct Row {
    const char *Kind;
    const char *Constant;
    unsigned Moves;
    uint32_t RegisterKind, Count;
  };
  // The double 1.0 has the halves 0x3FF00000 and 0, so it cannot be an immediate, and even a splat
  // of it needs all four words in the bank. The halves of 0.0 are equal, which allows an immediate
  // under Vulkan, yet an OpenCL scalar 0.0 still goes through two moves into a temporary.
  const Row Rows[] = {
      {test::OpenCLModule, "double 1.0", 2, 0, 2},
      {test::GLSLModule, "double 1.0", 2, 0, 2},
      {test::OpenCLModule, "double 0.0", 2, 0, 2},
      {test::VulkanModule, "double 1.0", 0, 2, 2},
      {test::VulkanModule, "double 0.0", 0, 15, 1},
      {test::VulkanModule, "double undef", 0, 15, 1},
      {test::OpenCLModule, "<2 x double> <double 1.0, double 1.0>", 0, 2, 4},
      {test::OpenCLModule, "<2 x double> zeroinitializer", 0, 15, 1},
      {test::OpenCLModule, "<2 x double> <double 1.0, double 2.0>", 0, 2, 4},
  };
  for (const Row &R : Rows) {
    // Making the constant a global's initializer lets the IR parser build it from text, whatever
    // its type.
    std::string IR = std::string("@c = global ") + R.Constant + "\n";
    WriterFixture F(IR, R.Kind);
    Constant *C = cast<GlobalVariable>(F.global("c"))->getInitializer();
    const PXOperand *Op = F.Writer.getOperand(C);
    EXPECT_EQ(F.List.size(), R.Moves) << R.Constant << " in " << R.Kind;
    EXPECT_EQ(Op->registerKind, R.RegisterKind) << R.Constant << " in " << R.Kind;
    EXPECT_EQ(Op->componentCount, R.Count) << R.Constant << " in " << R.Kind;
    if (R.RegisterKind == 15) {
      EXPECT_EQ(Op->registerNumber, 0u);
    }
    EXPECT_FALSE(F.Errors.hasErrors()) << F.firstError();
  }
}

// Pointer class and component count follow from the address space, from whether the pointer is
// passed as an argument and, for constant data in space 2, from how the data is used. Space 2 is
// therefore absent from the table and checked through msg and table instead.
TEST(PointerInfo, ByAddressSpace) {
  WriterFixture F(R"(
@msg = private addrspace(2) constant [3 x i8] c"hi\00"
@table = private addrspace(2) constant [2 x i32] [i32 1, i32 2]
declare i32 @printf(i8 addrspace(2)*, ...)
declare void @use(i32 addrspace(2)*)
define spir_kernel void @k(i32 addrspace(1)* %out) {
  %m = getelementptr [3 x i8], [3 x i8] addrspace(2)* @msg, i32 0, i32 0
  %r = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %m)
  %t = getelementptr [2 x i32], [2 x i32] addrspace(2)* @table, i32 0, i32 1
  %v = load i32, i32 addrspace(2)* %t
  call void @use(i32 addrspace(2)* %t)
  store i32 %v, i32 addrspace(1)* %out
  ret void
}
)",
                  test::OpenCLModule, "k");
  PXFunctionWriter &W = F.Writer;
  struct Row {
    unsigned AddrSpace;
    uint32_t AsValue[2], AsArgument[2]; // (class, count), starting from count 2
  };
  // The incoming count of 2 is kept, cut to 1 or replaced: space 10 gives one component, and space
  // 33 gives 5. Spaces such as 10 change from class 2 to class 1 when passed as an argument, while
  // 31 and 32 stay in class 2 either way.
  const Row Rows[] = {
      {0, {1, 2}, {1, 2}},  {1, {1, 2}, {1, 2}},  {3, {1, 2}, {1, 2}},  {11, {1, 2}, {1, 2}},
      {4, {3, 2}, {3, 2}},  {5, {1, 2}, {1, 2}},  {34, {1, 2}, {1, 2}}, {37, {1, 2}, {1, 2}},
      {10, {2, 1}, {1, 1}}, {12, {2, 1}, {1, 1}}, {15, {2, 1}, {1, 1}}, {17, {2, 1}, {1, 1}},
      {21, {2, 1}, {1, 1}}, {23, {2, 1}, {1, 1}}, {31, {2, 1}, {2, 1}}, {32, {2, 1}, {2, 1}},
      {33, {1, 5}, {1, 5}}, {6, {0, 2}, {0, 2}},  {16, {0, 2}, {0, 2}}, {22, {0, 2}, {0, 2}},
      {30, {0, 2}, {0, 2}}, {38, {0, 2}, {0, 2}},
  };
  for (const Row &R : Rows) {
    // An undef pointer has no global or instruction behind it, so the address space is all the
    // answer can rest on.
    Value *P = UndefValue::get(PointerType::get(Type::getInt32Ty(F.Ctx), R.AddrSpace));
    PXPointerInfo Value = W.getPointerInfo(P, false, 2);
    PXPointerInfo Argument = W.getPointerInfo(P, true, 2);
    EXPECT_EQ(Value.pointerClass, R.AsValue[0]) << "address space " << R.AddrSpace;
    EXPECT_EQ(Value.componentCount, R.AsValue[1]) << "address space " << R.AddrSpace;
    EXPECT_EQ(Argument.pointerClass, R.AsArgument[0]) << "address space " << R.AddrSpace;
    EXPECT_EQ(Argument.componentCount, R.AsArgument[1]) << "address space " << R.AddrSpace;
  }

  // Constant data that is only read, here or by printf, stays in registers;
  // data whose address goes further is addressed in memory.
  EXPECT_EQ(W.getPointerInfo(F.value("k", "m"), false, 2).pointerClass, 2u);
  EXPECT_EQ(W.getPointerInfo(F.global("msg"), false, 2).pointerClass, 2u);
  // The address of table reaches the call to use, so the global and the pointer t derived from it
  // both get class 1, although t is also loaded from directly.
  EXPECT_EQ(W.getPointerInfo(F.global("table"), false, 2).pointerClass, 1u);
  EXPECT_EQ(W.getOperand(F.value("k", "t"))->pointerClass, 1u);

  // The writer body decides which private pointers address registers.
  Value *Private = UndefValue::get(PointerType::get(Type::getInt32Ty(F.Ctx), 0));
  // This must come after the loop. Undef values are unique per type, so Private is the very value
  // tested in the row for space 0, which expects class 1 before the test is installed. As an
  // argument it keeps class 1 even afterwards.
  W.setPrivateRegisterTest([Private](Value *P) { return P == Private; });
  EXPECT_EQ(W.getPointerInfo(Private, false, 2).pointerClass, 2u);
  EXPECT_EQ(W.getPointerInfo(Private, true, 2).pointerClass, 1u);
  EXPECT_FALSE(F.Errors.hasErrors()) << F.firstError();
}

// With 32-bit pointers the same kind of global pointer argument that took two components above
// takes one.
TEST(PointerInfo, ThirtyTwoBitPointersAreOneComponent) {
  WriterFixture F("define spir_kernel void @k(i32 addrspace(1)* %p) {\n  ret void\n}\n",
                  test::OpenCLModule, "k", DataLayout32, /*Pointers32=*/true);
  const PXOperand *P = F.Writer.getOperand(F.value("k", "p"));
  EXPECT_EQ(P->componentCount, 1u);
  EXPECT_EQ(P->swizzle, 0);
}

TEST(GLSLOperands, LoadsOfOperandPointersAreTransparent) {
  WriterFixture F(R"(
define void @glsl_main(float addrspace(5)** %pp, float addrspace(1)** %gp, float %f) {
  %p = load float addrspace(5)*, float addrspace(5)** %pp
  %g = load float addrspace(1)*, float addrspace(1)** %gp
  %h = fmul float %f, %f, !mediumPrecision !1
  ret void
}
!1 = !{}
)",
                  test::GLSLModule, "glsl_main");
  PXFunctionWriter &W = F.Writer;
  // Loading a space 5 pointer yields the operand of the location it is loaded from, so p and pp
  // share one object and the load needs no register of its own.
  EXPECT_EQ(W.getOperand(F.value("glsl_main", "p")), W.getOperand(F.value("glsl_main", "pp")));
  const PXOperand *G = W.getOperand(F.value("glsl_main", "g"));
  EXPECT_EQ(G->value, F.value("glsl_main", "g")) << "a global pointer is a value of its own";
  EXPECT_EQ(G->registerKind, 0u);
  EXPECT_EQ(W.getOperand(F.value("glsl_main", "f"))->registerKind, 0u)
      << "graphics arguments are temporaries";
  // The mediumPrecision metadata sits on the multiplication alone: h becomes Float16 although its
  // IR type is float, and its input f stays Float32.
  EXPECT_EQ(W.getOperand(F.value("glsl_main", "h"))->dataType, PXDT_Float16) << "relaxed precision";
  EXPECT_EQ(W.getOperand(F.value("glsl_main", "f"))->dataType, PXDT_Float32);
}

// The data type comes from the IR type, the byte mode, the precision and the wanted sign. The
// module only declares named types, so that the rows can spell them as text.
TEST(GraphicsDataType, ByTypeModeAndPrecision) {
  WriterFixture F(R"(
%sampler_s2d = type opaque
%image_iI2d = type opaque
%pair = type { i16, float }
)",
                  test::GLSLModule);
  struct Row {
    const char *Type;
    uint32_t ByteMode;
    bool Medium;
    uint32_t Signed, Unsigned;
  };
  // Pointers, arrays and structs are looked through to their first element: a pointer to an array
  // of %pair gives the i16 answer, 6 or 7, and { float, i32 } gives that of float. Byte mode is
  // varied for i8 only, and medium precision turns 0 into 1 for float and for the sampler. Double
  // and i1 give 5 for either sign.
  const Row Rows[] = {
      {"float", 0, false, 0, 0},
      {"float", 0, true, 1, 1},
      {"<4 x half>", 0, false, 1, 1},
      {"double", 0, false, 5, 5},
      {"i1", 0, false, 5, 5},
      {"<2 x i1>", 0, false, 5, 5},
      {"i8", 0, false, 9, 10},
      {"i8", 10, false, 6, 7},
      {"i8", 1, false, 9, 3},
      {"<3 x i16>", 0, false, 6, 7},
      {"i32", 0, false, 4, 5},
      {"i64", 0, false, 4, 5},
      {"{ float, i32 }", 0, false, 0, 0},
      {"[4 x i8]*", 0, false, 9, 10},
      {"[2 x %pair]*", 0, false, 6, 7},
      {"%sampler_s2d*", 0, false, 0, 0},
      {"%sampler_s2d*", 0, true, 1, 1},
      {"%image_iI2d*", 0, false, 4, 5},
  };
  const TypeSizeInfo &TSI = F.MMI.getTypeSizeInfo();
  for (const Row &R : Rows) {
    // A new PrecisionInfo for each row keeps one row's medium flag from reaching the next.
    PrecisionInfo Precision;
    Precision.mediumPrecision = R.Medium;
    Type *T = F.type(R.Type);
    EXPECT_EQ(getGraphicsDataType(T, R.ByteMode, Precision, true, TSI), R.Signed) << R.Type;
    EXPECT_EQ(getGraphicsDataType(T, R.ByteMode, Precision, false, TSI), R.Unsigned) << R.Type;
  }
  PrecisionInfo None;
  // Void has no element to look at and is answered like i32: 4 when signed, 5 when unsigned.
  EXPECT_EQ(getGraphicsDataType(Type::getVoidTy(F.Ctx), 0, None, true, TSI), 4u);
  EXPECT_EQ(getGraphicsDataType(Type::getVoidTy(F.Ctx), 0, None, false, TSI), 5u);
}

} // namespace
