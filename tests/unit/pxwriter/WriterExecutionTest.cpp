// Kernels run through the writer and then in the stand-in back end compute
// what LLVM's interpreter computes for the same IR and the same memory:
// integer arithmetic of every width (sign, carry, shift and sub-word
// faults show here), conversions, floating point, control flow with phis,
// switches and calls, and local memory.
#include "WriterExecution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace pxc::test;

namespace {

// Closes the modules built here with the OpenCL version, 2.0. It defines metadata node !0, so a
// kernel body placed before it must not define a !0 of its own.
const char *const Epilogue = "\n!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n";

// Replaces From throughout Text, going on behind the text just inserted. That matters where To
// contains From: operationKernel turns %x into %x0, and a search resumed at the same place would
// find the new %x again and not end. From must not be empty.
std::string replaceAll(std::string Text, const std::string &From, const std::string &To) {
  for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
  return Text;
}

// One operation of a and b (type $T) whose result %x is stored; %u names a
// temporary. s is a shift amount below the width and d a divisor from 1 to
// 63, so that no operation needs a constant wider than one word.
struct Operation {
  // Also the key by which KnownFaults finds the operation, compared as text, so a renamed row has
  // to be renamed there too.
  const char *Name;
  // May hold several instructions, parted by a newline. It may read %a, %b, %s and %d and has to
  // define %x. operationKernel puts a number behind each %x and %u it finds, so a temporary whose
  // name merely starts with one of these is changed as well.
  const char *Body;
};

// Shifts use %s and divisions %d instead of %b because LLVM leaves a shift by the width or more,
// and a division by zero, without a defined result to compare. A compare is widened to $T so that
// it can be stored like the others. The rows that shift right after an add or a multiply bring
// bits from above the value's width down to where the stored result shows them. The constant shift
// of 3 is below even the width of i8.
const Operation IntegerOperations[] = {
    {"add", "%x = add $T %a, %b"},
    {"sub", "%x = sub $T %a, %b"},
    {"mul", "%x = mul $T %a, %b"},
    {"and", "%x = and $T %a, %b"},
    {"or", "%x = or $T %a, %b"},
    {"xor", "%x = xor $T %a, %b"},
    {"shl", "%x = shl $T %a, %s"},
    {"lshr", "%x = lshr $T %a, %s"},
    {"ashr", "%x = ashr $T %a, %s"},
    {"udiv", "%x = udiv $T %a, %d"},
    {"sdiv", "%x = sdiv $T %a, %d"},
    {"urem", "%x = urem $T %a, %d"},
    {"srem", "%x = srem $T %a, %d"},
    {"eq", "%u = icmp eq $T %a, %b\n  %x = zext i1 %u to $T"},
    {"ne", "%u = icmp ne $T %a, %b\n  %x = zext i1 %u to $T"},
    {"ugt", "%u = icmp ugt $T %a, %b\n  %x = zext i1 %u to $T"},
    {"uge", "%u = icmp uge $T %a, %b\n  %x = zext i1 %u to $T"},
    {"ult", "%u = icmp ult $T %a, %b\n  %x = zext i1 %u to $T"},
    {"ule", "%u = icmp ule $T %a, %b\n  %x = zext i1 %u to $T"},
    {"sgt", "%u = icmp sgt $T %a, %b\n  %x = zext i1 %u to $T"},
    {"sge", "%u = icmp sge $T %a, %b\n  %x = zext i1 %u to $T"},
    {"slt", "%u = icmp slt $T %a, %b\n  %x = zext i1 %u to $T"},
    {"sle", "%u = icmp sle $T %a, %b\n  %x = zext i1 %u to $T"},
    {"sext of a compare", "%u = icmp slt $T %a, %b\n  %x = sext i1 %u to $T"},
    {"select", "%u = icmp ult $T %a, %b\n  %x = select i1 %u, $T %b, $T %a"},
    {"add then lshr", "%u = add $T %a, %b\n  %x = lshr $T %u, %s"},
    {"mul then ashr", "%u = mul $T %a, %b\n  %x = ashr $T %u, %s"},
    {"not", "%x = xor $T %a, -1"},
    {"shift by a constant", "%x = lshr $T %a, 3"},
};

// Name is the text put in place of $T or $F, and Bits sizes the input bytes, so the two have to
// describe the same type.
struct IntegerType {
  const char *Name;
  unsigned Bits;
};

// inputsOf relies on two properties of these widths: they are powers of two, so that masking with
// Bits - 1 gives a shift amount below the width, and multiples of 8, so that a value is a whole
// number of bytes.
const IntegerType IntegerTypes[] = {{"i8", 8}, {"i16", 16}, {"i32", 32}, {"i64", 64}};

// What the records get wrong today: the type, the operation, and why. A row
// whose results all match fails the test, so that it leaves the list.
struct KnownFault {
  // Type and Operation must equal the names in IntegerTypes and IntegerOperations; a row that
  // matches neither table has no effect. Why is printed when the row's results have come to match.
  const char *Type, *Operation, *Why;
};
// For i8 with a = 0xFF and b = 1 the shift amount is 1. The sum is 0 in eight bits, so the right
// result is 0; with the carry kept the word is 0x100, and shifting it right by 1 gives 0x80.
const KnownFault KnownFaults[] = {
    // A narrow add keeps its carry above the value's width, and lshr, which
    // shifts whole words, brings it down.
    {"i8", "add then lshr", "a narrow add's carry is shifted in"},
    {"i16", "add then lshr", "a narrow add's carry is shifted in"},
};

// Looks a row up by the text of both names; std::string is there because comparing two char
// pointers would compare addresses. Null means that the operation is expected to match on every
// pair.
const KnownFault *knownFault(const char *Type, const char *Operation) {
  for (const KnownFault &F : KnownFaults)
    if (std::string(F.Type) == Type && std::string(F.Operation) == Operation)
      return &F;
  return nullptr;
}

// A kernel that loads a, b, s and d from @in, applies every operation and
// stores the results in order into @out.
std::string operationKernel(const std::string &Type, const std::vector<const Operation *> &Ops) {
  // The number of operations is the length of @out, which has one element for each result.
  const std::string Count = std::to_string(Ops.size());
  // $T stays in the text until the return statement, so the types of the globals, the loads and
  // the operation bodies are all filled in by one replacement.
  std::string IR = "target triple = \"zyt64\"\n"
                   "@in = addrspace(1) global [4 x $T] zeroinitializer\n"
                   "@out = addrspace(1) global [" +
                   Count +
                   " x $T] zeroinitializer\n"
                   "define spir_kernel void @k() {\n"
                   "entry:\n";
  // The position in this list is the index into @in, so the order has to be that of the values in
  // inputsOf: a, b, shift amount, divisor.
  const char *Inputs[] = {"a", "b", "s", "d"};
  for (int I = 0; I < 4; ++I) {
    std::string N = Inputs[I];
    // For "a" this writes %pa, the address of element 0, and %a, the value loaded from it.
    IR += "  %p" + N + " = getelementptr [4 x $T], [4 x $T] addrspace(1)* @in, i32 0, i32 " +
          std::to_string(I) + "\n  %" + N + " = load $T, $T addrspace(1)* %p" + N + "\n";
  }
  for (size_t I = 0; I < Ops.size(); ++I) {
    std::string N = std::to_string(I);
    std::string Body = Ops[I]->Body;
    // A name may be defined only once in an LLVM function, so the operation's index is put behind
    // its result and its temporary. In a kernel of the whole table "eq" is number 13 and becomes
    // %u13 = icmp eq ..., %x13 = zext i1 %u13 to the type.
    Body = replaceAll(Body, "%x", "%x" + N);
    Body = replaceAll(Body, "%u", "%u" + N);
    IR += "  " + Body + "\n";
    IR += "  %q" + N + " = getelementptr [" + Count + " x $T], [" + Count +
          " x $T] addrspace(1)* @out, i32 0, i32 " + N + "\n";
    IR += "  store $T %x" + N + ", $T addrspace(1)* %q" + N + "\n";
  }
  IR += "  ret void\n}\n";
  IR += Epilogue;
  // Done last, over the finished text: with Type "i8", [4 x $T] becomes [4 x i8] in the globals
  // and in the address computations alike.
  return replaceAll(IR, "$T", Type);
}

// @in's bytes: a, b, a shift amount below the width taken from b, and a
// divisor from 1 to 63 taken from b.
std::vector<uint8_t> inputsOf(uint64_t A, uint64_t B, unsigned Bits) {
  // The mask keeps the shift amount below the width, and setting the lowest bit keeps the divisor
  // from being zero. With B = -2 and 8 bits the shift amount is 6 and the divisor 62 | 1 = 63;
  // with B = 3 and 32 bits both are 3. The divisor stays positive as an i8 too, so sdiv cannot
  // meet the overflow of the smallest value divided by -1.
  const uint64_t Values[] = {A, B, B & (Bits - 1), (B & 63) | 1};
  std::vector<uint8_t> Bytes;
  // Writes the low Bits / 8 bytes of each value, lowest byte first, and drops the rest; this is
  // where the 64-bit pairs are cut to the tested width. The result is as long as [4 x $T]: 4 bytes
  // for i8, 32 for i64.
  for (uint64_t V : Values)
    for (unsigned I = 0; I < Bits / 8; ++I)
      Bytes.push_back(static_cast<uint8_t>(V >> (8 * I)));
  return Bytes;
}

// Operand pairs, truncated to each width: small values, signs, the extreme
// patterns, carries across words and bytes.
const uint64_t Pairs[][2] = {
    {5, 3},
    {static_cast<uint64_t>(-1), 1},
    {0x8000000000000080ull, 7},
    {0x7FFFFFFFFFFFFF7Full, static_cast<uint64_t>(-2)},
    {0x123456789ABCDEF0ull, 0x0FEDCBA987654321ull},
    {0, static_cast<uint64_t>(-1)},
    {0xFFFFFFFF80008000ull, 0xFFFFFFFF00000021ull},
    {0x00000001FFFFFFFFull, 0x00000000FFFFFFFFull},
};

// Labels a failure with the pair as it stands in Pairs, in unsigned decimal and not cut to the
// type's width: an a of -1 reads 18446744073709551615 for i8 as well.
std::string pairText(const char *Type, const char *Operation, const uint64_t *P) {
  return std::string(Type) + " " + Operation + " a=" + std::to_string(P[0]) +
         " b=" + std::to_string(P[1]);
}

// Each operation alone, so that a difference names its operation.
TEST(WriterExecution, IntegerOperationsMatchTheInterpreter) {
  // The kernel text depends on the type and the operation alone, so it is built once and run with
  // the bytes of each pair in turn.
  for (const IntegerType &T : IntegerTypes)
    for (const Operation &Op : IntegerOperations) {
      const std::string Kernel = operationKernel(T.Name, {&Op});
      // Chooses between two ways of judging. Without a known fault each pair has to run and agree;
      // with one, disagreements are only counted, and the count is judged after the last pair.
      const KnownFault *Fault = knownFault(T.Name, Op.Name);
      unsigned Differences = 0;
      for (const auto &P : Pairs) {
        ExecutionOutcome Out = WriterExecution::run(Kernel, {{"in", inputsOf(P[0], P[1], T.Bits)}});
        if (!Fault) {
          // A kernel that could not be compared ends the test, while a difference below is
          // recorded and the remaining pairs and operations still run.
          ASSERT_TRUE(Out.Ran) << pairText(T.Name, Op.Name, P) << ": " << Out.Problem;
          EXPECT_TRUE(Out.Difference.empty())
              << pairText(T.Name, Op.Name, P) << ": " << Out.Difference;
        } else if (!Out.Ran || !Out.Difference.empty()) {
          // A run that did not get as far as a comparison counts like a difference, so a known
          // fault may also be one that stops the kernel.
          ++Differences;
        }
      }
      // One disagreeing pair is enough to keep the row, because a fault need not show on all
      // inputs: for i8, 5 + 3 has no carry out of the width and gives no reason to differ.
      if (Fault) {
        EXPECT_GT(Differences, 0u) << T.Name << " " << Op.Name << " now matches (" << Fault->Why
                                   << "): take it off the known faults";
      }
    }
}

// All operations in one kernel: many values live at once.
TEST(WriterExecution, OneKernelOfEveryOperation) {
  for (const IntegerType &T : IntegerTypes) {
    std::vector<const Operation *> Ops;
    // Operations with a known fault are left out, since a single wrong element of @out would make
    // the whole kernel differ. For i8 and i16 this drops "add then lshr", so the operations after
    // it move down by one element.
    for (const Operation &Op : IntegerOperations)
      if (!knownFault(T.Name, Op.Name))
        Ops.push_back(&Op);
    const std::string Kernel = operationKernel(T.Name, Ops);
    for (const auto &P : Pairs) {
      ExecutionOutcome Out = WriterExecution::run(Kernel, {{"in", inputsOf(P[0], P[1], T.Bits)}});
      // The label says "all", as the kernel has no single operation to name. The difference text
      // gives the place instead: for i32, "out + 28" is element 7, which is lshr.
      ASSERT_TRUE(Out.Ran) << pairText(T.Name, "all", P) << ": " << Out.Problem;
      EXPECT_TRUE(Out.Difference.empty()) << pairText(T.Name, "all", P) << ": " << Out.Difference;
    }
  }
}

// zext, sext and trunc between every pair of widths: a loaded value of each
// width converted to every other and stored.
TEST(WriterExecution, ExtensionsAndTruncationsMatchTheInterpreter) {
  for (const IntegerType &From : IntegerTypes) {
    // Two texts grow side by side: IR takes a global for each conversion and Body the
    // instructions, because globals cannot stand inside a function. They are joined once all
    // target widths are done.
    std::string IR = "target triple = \"zyt64\"\n"
                     "@in = addrspace(1) global $F zeroinitializer\n";
    std::string Body = "  %a = load $F, $F addrspace(1)* @in\n";
    for (const IntegerType &To : IntegerTypes) {
      // LLVM's zext and sext need a wider target and trunc a narrower one, so there is no
      // conversion between equal widths.
      if (To.Bits == From.Bits)
        continue;
      const char *Casts[] = {"zext", "sext"};
      for (const char *Cast : Casts) {
        // Narrowing has just the one instruction, trunc, so it is written in the first round and
        // the second is skipped; otherwise its global and its value would be defined twice.
        // Comparing the pointers is enough, because Cast was copied from this same array.
        if (To.Bits < From.Bits && Cast == Casts[1])
          continue;
        // Serves both as the global's name and as the value's, and is unique within a kernel. From
        // i16 the names are trunci8, zexti32, sexti32, zexti64 and sexti64.
        std::string Name = std::string(To.Bits < From.Bits ? "trunc" : Cast) + To.Name;
        IR += "@" + Name + " = addrspace(1) global " + To.Name + " 0\n";
        Body += "  %" + Name + " = " + (To.Bits < From.Bits ? "trunc" : Cast) + " $F %a to " +
                To.Name + "\n  store " + To.Name + " %" + Name + ", " + To.Name +
                " addrspace(1)* @" + Name + "\n";
      }
    }
    IR += "define spir_kernel void @k() {\nentry:\n" + Body + "  ret void\n}\n" + Epilogue;
    IR = replaceAll(IR, "$F", From.Name);
    for (const auto &P : Pairs) {
      // inputsOf returns four values, but @in is a single one here. Input bytes are copied whole
      // to the global's offset in the data block, so the surplus is cut off to keep it from
      // running past @in.
      std::vector<uint8_t> A = inputsOf(P[0], 0, From.Bits);
      A.resize(From.Bits / 8);
      ExecutionOutcome Out = WriterExecution::run(IR, {{"in", A}});
      ASSERT_TRUE(Out.Ran) << From.Name << " " << P[0] << ": " << Out.Problem;
      EXPECT_TRUE(Out.Difference.empty()) << From.Name << " " << P[0] << ": " << Out.Difference;
    }
  }
}

// The float's bit pattern as a word, so that 1.5 becomes 0x3FC00000. memcpy copies the bits
// without converting the value and without reading the float through a pointer to another type.
uint32_t bitsOf(float F) {
  uint32_t W;
  std::memcpy(&W, &F, sizeof W);
  return W;
}

// Float arithmetic and compares whose results are exact, and the
// conversions to and from 32-bit integers.
TEST(WriterExecution, FloatOperationsMatchTheInterpreter) {
  // The seven compares are packed into the one word @c[3], from bit 0 up: olt, ogt, oeq, une, uge,
  // ord, one. For a = 1.5 and b = 2.25, olt, une, ord and one hold, which gives 1 + 8 + 32 + 64 =
  // 105. @f then receives 3.75, -0.75, 3.375, -1.5, 0.375 and, from the select, 1.5. The converted
  // floats are stored as their bits in @c[1] and @c[2], and the last four elements of @c are not
  // written.
  const std::string IR = std::string(R"(target triple = "zyt64"
@in = addrspace(1) global [2 x float] zeroinitializer
@f = addrspace(1) global [6 x float] zeroinitializer
@c = addrspace(1) global [8 x i32] zeroinitializer
define spir_kernel void @k() {
entry:
  %pa = getelementptr [2 x float], [2 x float] addrspace(1)* @in, i32 0, i32 0
  %pb = getelementptr [2 x float], [2 x float] addrspace(1)* @in, i32 0, i32 1
  %a = load float, float addrspace(1)* %pa
  %b = load float, float addrspace(1)* %pb
  %add = fadd float %a, %b
  %sub = fsub float %a, %b
  %mul = fmul float %a, %b
  %neg = fneg float %a
  %half = fdiv float %a, 4.0
  %si = fptosi float %b to i32
  %back = sitofp i32 %si to float
  %ui = uitofp i32 %si to float
  %olt = fcmp olt float %a, %b
  %ogt = fcmp ogt float %a, %b
  %oeq = fcmp oeq float %a, %b
  %une = fcmp une float %a, %b
  %uge = fcmp uge float %a, %b
  %ord = fcmp ord float %a, %b
  %one = fcmp one float %a, %b
  %sel = select i1 %olt, float %a, float %b
  %f0 = getelementptr [6 x float], [6 x float] addrspace(1)* @f, i32 0, i32 0
  store float %add, float addrspace(1)* %f0
  %f1 = getelementptr [6 x float], [6 x float] addrspace(1)* @f, i32 0, i32 1
  store float %sub, float addrspace(1)* %f1
  %f2 = getelementptr [6 x float], [6 x float] addrspace(1)* @f, i32 0, i32 2
  store float %mul, float addrspace(1)* %f2
  %f3 = getelementptr [6 x float], [6 x float] addrspace(1)* @f, i32 0, i32 3
  store float %neg, float addrspace(1)* %f3
  %f4 = getelementptr [6 x float], [6 x float] addrspace(1)* @f, i32 0, i32 4
  store float %half, float addrspace(1)* %f4
  %f5 = getelementptr [6 x float], [6 x float] addrspace(1)* @f, i32 0, i32 5
  store float %sel, float addrspace(1)* %f5
  %c0 = getelementptr [8 x i32], [8 x i32] addrspace(1)* @c, i32 0, i32 0
  store i32 %si, i32 addrspace(1)* %c0
  %backi = bitcast float %back to i32
  %c1 = getelementptr [8 x i32], [8 x i32] addrspace(1)* @c, i32 0, i32 1
  store i32 %backi, i32 addrspace(1)* %c1
  %uii = bitcast float %ui to i32
  %c2 = getelementptr [8 x i32], [8 x i32] addrspace(1)* @c, i32 0, i32 2
  store i32 %uii, i32 addrspace(1)* %c2
  %z0 = zext i1 %olt to i32
  %z1 = zext i1 %ogt to i32
  %z2 = zext i1 %oeq to i32
  %z3 = zext i1 %une to i32
  %z4 = zext i1 %uge to i32
  %z5 = zext i1 %ord to i32
  %z6 = zext i1 %one to i32
  %m0 = shl i32 %z1, 1
  %m1 = shl i32 %z2, 2
  %m2 = shl i32 %z3, 3
  %m3 = shl i32 %z4, 4
  %m4 = shl i32 %z5, 5
  %m5 = shl i32 %z6, 6
  %o0 = or i32 %z0, %m0
  %o1 = or i32 %o0, %m1
  %o2 = or i32 %o1, %m2
  %o3 = or i32 %o2, %m3
  %o4 = or i32 %o3, %m4
  %o5 = or i32 %o4, %m5
  %c3 = getelementptr [8 x i32], [8 x i32] addrspace(1)* @c, i32 0, i32 3
  store i32 %o5, i32 addrspace(1)* %c3
  ret void
}
)") + Epilogue;
  const float NaN = std::nanf("");
  // a is never a NaN: negation subtracts from -0.0, which leaves a NaN's
  // sign as it is where LLVM's fneg flips it.
  const float Cases[][2] = {{1.5f, 2.25f}, {-3.0f, -3.0f}, {8.0f, -0.5f},
                            {1.0f, NaN},   {-0.0f, 0.0f},  {1e20f, 7.75f}};
  // The pairs cover less, equal and greater, a NaN operand, and zeros that differ only in sign yet
  // compare equal. With b = -3.0 the integer is -3, and uitofp reads it as 4294967293, which
  // rounds to 4294967296.0 as a float.
  for (const auto &C : Cases) {
    // The operands go in as bit patterns, which keeps the sign of -0.0 and the NaN as they are.
    ExecutionOutcome Out =
        WriterExecution::run(IR, {{"in", bytesOf({bitsOf(C[0]), bitsOf(C[1])})}});
    ASSERT_TRUE(Out.Ran) << C[0] << " " << C[1] << ": " << Out.Problem;
    EXPECT_TRUE(Out.Difference.empty()) << C[0] << " " << C[1] << ": " << Out.Difference;
  }
}

// Control flow: a loop whose phis swap (Fibonacci), a switch inside it, a
// conditional whose arms feed a phi, and calls of a defined function with
// arguments and a result.
TEST(WriterExecution, ControlFlowAndCallsMatchTheInterpreter) {
  // Phis of a block take their values at the same moment: %f0 gets the old %f1 while %f1 gets %f2,
  // so copying them one after the other in the wrong order would lose a value. With n = 2 and s =
  // 5, the first pass calls mix(5, 0) = 15 and the second mix(1, 15) = 16, so @out starts with 1,
  // 16, 2. The loop tests at its end and therefore runs at least once.
  const std::string IR = std::string(R"(target triple = "zyt64"
@in = addrspace(1) global [2 x i32] zeroinitializer
@out = addrspace(1) global [4 x i32] zeroinitializer
define internal i32 @mix(i32 %x, i32 %y) noinline {
entry:
  %m = mul i32 %x, 3
  %c = icmp sgt i32 %m, %y
  br i1 %c, label %big, label %small
big:
  %d = sub i32 %m, %y
  br label %done
small:
  %e = add i32 %y, 1
  br label %done
done:
  %r = phi i32 [ %d, %big ], [ %e, %small ]
  ret i32 %r
}
define spir_kernel void @k() {
entry:
  %pn = getelementptr [2 x i32], [2 x i32] addrspace(1)* @in, i32 0, i32 0
  %n = load i32, i32 addrspace(1)* %pn
  %ps = getelementptr [2 x i32], [2 x i32] addrspace(1)* @in, i32 0, i32 1
  %s = load i32, i32 addrspace(1)* %ps
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %f0 = phi i32 [ 0, %entry ], [ %f1, %latch ]
  %f1 = phi i32 [ 1, %entry ], [ %f2, %latch ]
  %acc = phi i32 [ %s, %entry ], [ %acc.next, %latch ]
  %f2 = add i32 %f0, %f1
  %sel = and i32 %i, 3
  switch i32 %sel, label %other [
    i32 0, label %zero
    i32 2, label %two
  ]
zero:
  %z = call i32 @mix(i32 %acc, i32 %i)
  br label %latch
two:
  %t = xor i32 %acc, %f2
  br label %latch
other:
  %o = call i32 @mix(i32 %i, i32 %acc)
  br label %latch
latch:
  %acc.next = phi i32 [ %z, %zero ], [ %t, %two ], [ %o, %other ]
  %i.next = add i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  %q0 = getelementptr [4 x i32], [4 x i32] addrspace(1)* @out, i32 0, i32 0
  store i32 %f1, i32 addrspace(1)* %q0
  %q1 = getelementptr [4 x i32], [4 x i32] addrspace(1)* @out, i32 0, i32 1
  store i32 %acc.next, i32 addrspace(1)* %q1
  %q2 = getelementptr [4 x i32], [4 x i32] addrspace(1)* @out, i32 0, i32 2
  store i32 %i.next, i32 addrspace(1)* %q2
  ret void
}
)") + Epilogue;
  // The first number is the count of passes. One pass reaches only the switch's case 0 and two add
  // the default; from three on, case 2 is taken as well. The last pair makes the multiplication by
  // 3 in @mix exceed 32 bits, where it wraps because the mul carries no nsw flag.
  const int32_t Cases[][2] = {{1, 0}, {2, 5}, {7, -3}, {20, 100}, {33, 0x7FFFFFF0}};
  for (const auto &C : Cases) {
    ExecutionOutcome Out = WriterExecution::run(IR, {{"in", bytesOf({C[0], C[1]})}});
    ASSERT_TRUE(Out.Ran) << C[0] << " " << C[1] << ": " << Out.Problem;
    EXPECT_TRUE(Out.Difference.empty()) << C[0] << " " << C[1] << ": " << Out.Difference;
  }
}

// Local memory of 32-, 16- and 8-bit elements written at one index and
// read back at another, then copied out.
TEST(WriterExecution, LocalMemoryMatchesTheInterpreter) {
  // The three arrays start undefined, so the loop fills all eight elements before anything is
  // read, and the index is masked with 7 to stay among them. The same number goes into each array,
  // cut to the element's width; the halfword is read back sign-extended and the byte
  // zero-extended, so a neighbour's bits left in the result would show.
  const std::string IR = std::string(R"(target triple = "zyt64"
@in = addrspace(1) global [2 x i32] zeroinitializer
@out = addrspace(1) global [4 x i32] zeroinitializer
@words = internal addrspace(3) global [8 x i32] undef, align 4
@halves = internal addrspace(3) global [8 x i16] undef, align 2
@bytes = internal addrspace(3) global [8 x i8] undef, align 1
define spir_kernel void @k() {
entry:
  %pv = getelementptr [2 x i32], [2 x i32] addrspace(1)* @in, i32 0, i32 0
  %v = load i32, i32 addrspace(1)* %pv
  %pi = getelementptr [2 x i32], [2 x i32] addrspace(1)* @in, i32 0, i32 1
  %i = load i32, i32 addrspace(1)* %pi
  br label %fill
fill:
  %k = phi i32 [ 0, %entry ], [ %k.next, %fill ]
  %val = add i32 %v, %k
  %w = getelementptr [8 x i32], [8 x i32] addrspace(3)* @words, i32 0, i32 %k
  store i32 %val, i32 addrspace(3)* %w
  %h16 = trunc i32 %val to i16
  %h = getelementptr [8 x i16], [8 x i16] addrspace(3)* @halves, i32 0, i32 %k
  store i16 %h16, i16 addrspace(3)* %h
  %b8 = trunc i32 %val to i8
  %b = getelementptr [8 x i8], [8 x i8] addrspace(3)* @bytes, i32 0, i32 %k
  store i8 %b8, i8 addrspace(3)* %b
  %k.next = add i32 %k, 1
  %more = icmp ult i32 %k.next, 8
  br i1 %more, label %fill, label %read
read:
  %j = and i32 %i, 7
  %rw = getelementptr [8 x i32], [8 x i32] addrspace(3)* @words, i32 0, i32 %j
  %lw = load i32, i32 addrspace(3)* %rw
  %rh = getelementptr [8 x i16], [8 x i16] addrspace(3)* @halves, i32 0, i32 %j
  %lh = load i16, i16 addrspace(3)* %rh
  %eh = sext i16 %lh to i32
  %rb = getelementptr [8 x i8], [8 x i8] addrspace(3)* @bytes, i32 0, i32 %j
  %lb = load i8, i8 addrspace(3)* %rb
  %eb = zext i8 %lb to i32
  %q0 = getelementptr [4 x i32], [4 x i32] addrspace(1)* @out, i32 0, i32 0
  store i32 %lw, i32 addrspace(1)* %q0
  %q1 = getelementptr [4 x i32], [4 x i32] addrspace(1)* @out, i32 0, i32 1
  store i32 %eh, i32 addrspace(1)* %q1
  %q2 = getelementptr [4 x i32], [4 x i32] addrspace(1)* @out, i32 0, i32 2
  store i32 %eb, i32 addrspace(1)* %q2
  ret void
}
)") + Epilogue;
  // For {0x7FFF, 6} element 6 holds 0x8005: the word reads back as 32773, the halfword as -32763
  // and the byte as 5. For {0xFF, 1} the sum is 0x100, so the halfword is 256 and the byte 0.
  const int32_t Cases[][2] = {{0, 0}, {0x12345678, 3}, {-2, 7}, {0x7FFF, 6}, {0xFF, 1}};
  for (const auto &C : Cases) {
    ExecutionOutcome Out = WriterExecution::run(IR, {{"in", bytesOf({C[0], C[1]})}});
    ASSERT_TRUE(Out.Ran) << C[0] << " " << C[1] << ": " << Out.Problem;
    EXPECT_TRUE(Out.Difference.empty()) << C[0] << " " << C[1] << ": " << Out.Difference;
  }
}

// Global memory reached through generic pointers, in the kernel and in a
// function that takes one.
TEST(WriterExecution, GenericPointersToGlobalMemoryMatchTheInterpreter) {
  // @in is both input and result here. For the input 1, j is 1: @bump raises element 1 from 10 to
  // 15 through the generic pointer, and the pointer one element further, cast back to global,
  // receives the same 15, which leaves 1, 15, 15, 30. With j = 3 that further element would lie
  // behind the array, so the branch skips the store.
  const std::string IR = std::string(R"(target triple = "zyt64"
@in = addrspace(1) global [4 x i32] zeroinitializer
define internal i32 @bump(i32 addrspace(4)* %p, i32 %by) noinline {
entry:
  %v = load i32, i32 addrspace(4)* %p
  %w = add i32 %v, %by
  store i32 %w, i32 addrspace(4)* %p
  ret i32 %w
}
define spir_kernel void @k() {
entry:
  %p0 = getelementptr [4 x i32], [4 x i32] addrspace(1)* @in, i32 0, i32 0
  %i = load i32, i32 addrspace(1)* %p0
  %j = and i32 %i, 3
  %pj = getelementptr [4 x i32], [4 x i32] addrspace(1)* @in, i32 0, i32 %j
  %g = addrspacecast i32 addrspace(1)* %pj to i32 addrspace(4)*
  %r = call i32 @bump(i32 addrspace(4)* %g, i32 5)
  %g3 = getelementptr i32, i32 addrspace(4)* %g, i32 1
  %back = addrspacecast i32 addrspace(4)* %g3 to i32 addrspace(1)*
  %ok = icmp ult i32 %j, 3
  br i1 %ok, label %store, label %exit
store:
  store i32 %r, i32 addrspace(1)* %back
  br label %exit
exit:
  ret void
}
)") + Epilogue;
  // Only the two low bits choose the element, so -5 picks element 3 just as 3 does; both leave 35
  // there and take the path without the second store.
  const int32_t Cases[] = {0, 1, 2, 3, -5};
  for (int32_t C : Cases) {
    ExecutionOutcome Out = WriterExecution::run(IR, {{"in", bytesOf({C, 10, 20, 30})}});
    ASSERT_TRUE(Out.Ran) << C << ": " << Out.Problem;
    EXPECT_TRUE(Out.Difference.empty()) << C << ": " << Out.Difference;
  }
}

// Private arrays of words and of bytes indexed at run time.
TEST(WriterExecution, PrivateArraysMatchTheInterpreter) {
  // Element k of both arrays gets k times v, the byte array only its low 8 bits. Both are filled
  // in the same loop and read after it, so arrays that overlapped in private memory would spoil
  // each other's values.
  const std::string IR = std::string(R"(target triple = "zyt64"
@in = addrspace(1) global [2 x i32] zeroinitializer
@out = addrspace(1) global [2 x i32] zeroinitializer
define spir_kernel void @k() {
entry:
  %a = alloca [8 x i32], align 4
  %bytes = alloca [8 x i8], align 1
  %p0 = getelementptr [2 x i32], [2 x i32] addrspace(1)* @in, i32 0, i32 0
  %v = load i32, i32 addrspace(1)* %p0
  %p1 = getelementptr [2 x i32], [2 x i32] addrspace(1)* @in, i32 0, i32 1
  %i = load i32, i32 addrspace(1)* %p1
  br label %fill
fill:
  %k = phi i32 [ 0, %entry ], [ %k.next, %fill ]
  %x = mul i32 %k, %v
  %e = getelementptr [8 x i32], [8 x i32]* %a, i32 0, i32 %k
  store i32 %x, i32* %e
  %x8 = trunc i32 %x to i8
  %b = getelementptr [8 x i8], [8 x i8]* %bytes, i32 0, i32 %k
  store i8 %x8, i8* %b
  %k.next = add i32 %k, 1
  %more = icmp ult i32 %k.next, 8
  br i1 %more, label %fill, label %read
read:
  %j = and i32 %i, 7
  %r = getelementptr [8 x i32], [8 x i32]* %a, i32 0, i32 %j
  %w = load i32, i32* %r
  %rb = getelementptr [8 x i8], [8 x i8]* %bytes, i32 0, i32 %j
  %y = load i8, i8* %rb
  %ye = sext i8 %y to i32
  %q0 = getelementptr [2 x i32], [2 x i32] addrspace(1)* @out, i32 0, i32 0
  store i32 %w, i32 addrspace(1)* %q0
  %q1 = getelementptr [2 x i32], [2 x i32] addrspace(1)* @out, i32 0, i32 1
  store i32 %ye, i32 addrspace(1)* %q1
  ret void
}
)") + Epilogue;
  // {3, 5} gives 15 from both arrays. {-7, 2} gives -14 from both, the byte 0xF2 being
  // sign-extended on the way out. {0x10000001, 7} gives 0x70000007 from the words but 7 from the
  // bytes.
  const int32_t Cases[][2] = {{3, 5}, {-7, 2}, {0x10000001, 7}, {0x7F, 0}};
  for (const auto &C : Cases) {
    ExecutionOutcome Out = WriterExecution::run(IR, {{"in", bytesOf({C[0], C[1]})}});
    ASSERT_TRUE(Out.Ran) << C[0] << " " << C[1] << ": " << Out.Problem;
    EXPECT_TRUE(Out.Difference.empty()) << C[0] << " " << C[1] << ": " << Out.Difference;
  }
}

// 16- and 32-bit values stored into a private byte array at every byte
// offset with alignment 1, so that some cross a word boundary, then the
// whole array copied out byte by byte.
TEST(WriterExecution, UnalignedPrivateStoresMatchTheInterpreter) {
  // The array is first filled with the byte 0xAA, so a store that touches more than its own bytes
  // changes something visible. The 16-bit value is the low half of v, 0xC3D2, and the 32-bit one
  // is v xor 0x12345678, which is 0x475295AA. The array is aligned to 4, so an offset is also the
  // position within a word.
  const std::string IR = std::string(R"(target triple = "zyt64"
@in = addrspace(1) global [3 x i32] zeroinitializer
@out = addrspace(1) global [12 x i8] zeroinitializer
define spir_kernel void @k() {
entry:
  %a = alloca [12 x i8], align 4
  %p0 = getelementptr [3 x i32], [3 x i32] addrspace(1)* @in, i32 0, i32 0
  %v = load i32, i32 addrspace(1)* %p0
  %p1 = getelementptr [3 x i32], [3 x i32] addrspace(1)* @in, i32 0, i32 1
  %at16 = load i32, i32 addrspace(1)* %p1
  %p2 = getelementptr [3 x i32], [3 x i32] addrspace(1)* @in, i32 0, i32 2
  %at32 = load i32, i32 addrspace(1)* %p2
  br label %clear
clear:
  %c = phi i32 [ 0, %entry ], [ %c.next, %clear ]
  %ce = getelementptr [12 x i8], [12 x i8]* %a, i32 0, i32 %c
  store i8 -86, i8* %ce
  %c.next = add i32 %c, 1
  %cmore = icmp ult i32 %c.next, 12
  br i1 %cmore, label %clear, label %write
write:
  %b16 = getelementptr [12 x i8], [12 x i8]* %a, i32 0, i32 %at16
  %h16 = bitcast i8* %b16 to i16*
  %v16 = trunc i32 %v to i16
  store i16 %v16, i16* %h16, align 1
  %b32 = getelementptr [12 x i8], [12 x i8]* %a, i32 0, i32 %at32
  %w32 = bitcast i8* %b32 to i32*
  %v32 = xor i32 %v, 305419896
  store i32 %v32, i32* %w32, align 1
  br label %copy
copy:
  %k = phi i32 [ 0, %write ], [ %k.next, %copy ]
  %e = getelementptr [12 x i8], [12 x i8]* %a, i32 0, i32 %k
  %x = load i8, i8* %e
  %o = getelementptr [12 x i8], [12 x i8] addrspace(1)* @out, i32 0, i32 %k
  store i8 %x, i8 addrspace(1)* %o
  %k.next = add i32 %k, 1
  %more = icmp ult i32 %k.next, 12
  br i1 %more, label %copy, label %exit
exit:
  ret void
}
)") + Epilogue;
  // Offsets 0 to 3 and 4 to 7 give each store all four positions within a word. At 3 and 7 the
  // bytes D2 C3 lie at 3 and 4, and AA 95 52 47 at 7 to 10, still inside the 12. At 3 and 4 the
  // two stores share byte 4, so the later one, the word, has to win.
  for (int32_t At16 = 0; At16 < 4; ++At16)
    for (int32_t At32 = 4; At32 < 8; ++At32) {
      ExecutionOutcome Out =
          WriterExecution::run(IR, {{"in", bytesOf({int32_t(0x5566C3D2), At16, At32})}});
      ASSERT_TRUE(Out.Ran) << At16 << " " << At32 << ": " << Out.Problem;
      EXPECT_TRUE(Out.Difference.empty()) << At16 << " " << At32 << ": " << Out.Difference;
    }
}

// Small kernels over @in and @out, each with the inputs it runs on. A
// known fault says why the records differ today; once every input matches,
// the case fails until the fault is taken off.
struct KernelCase {
  // Names the case in failure messages.
  const char *What;
  // Placed between withPrologue's globals and Epilogue, so it must declare neither @in nor @out
  // again and define no metadata node !0.
  const char *Body; // the IR of @k and its helpers
  // One run for each element. The bytes go to the start of @in and may be fewer than its 32; the
  // rest keeps its initial zeros.
  std::vector<std::vector<uint8_t>> Inputs;
  // Null means that each input has to match. Otherwise it is the reason, printed once no input
  // differs any more.
  const char *KnownFault = nullptr;
};

// Both globals are 32 bytes aligned to 8, whatever the body makes of them: the bodies cast the
// pointers to the vectors, bytes or floats they need.
std::string withPrologue(const char *Body) {
  return std::string("target triple = \"zyt64\"\n"
                     "@in = addrspace(1) global [4 x i64] zeroinitializer, align 8\n"
                     "@out = addrspace(1) global [4 x i64] zeroinitializer, align 8\n") +
         Body + Epilogue;
}

// Fills the whole of @in. On a little-endian host the low half of A is the first 32-bit element,
// so 0x0000000200000001 is read as the vector elements 1 and 2.
std::vector<uint8_t> words64(uint64_t A, uint64_t B, uint64_t C = 0, uint64_t D = 0) {
  return bytesOf({A, B, C, D});
}

// Declared ahead because the tests that call it stand before its definition. N is deduced from the
// array, so a case added to a table is run without a count to update.
template <size_t N> void runCases(const KernelCase (&Cases)[N]);

// The 64-bit cases use values that agree in one half. The switch gets 0x100000007, whose low word
// is that of case 7 and whose high word is that of case 0x100000000, and must still take the
// default. In the swapping loop three passes end with x = a and y = b, so the outputs are a and
// the larger of the two, compared unsigned.
TEST(WriterExecution, VectorsSwitchesAndWideValuesMatchTheInterpreter) {
  // In the vector case v is 1, 2, 0x80000000, -1 and w is 5, 10, 7, 3. The sum is 6, 12,
  // 0x80000007, 2, and the shuffle, whose indices from 4 up mean v, gives 2, 0x80000000, 12, 1.
  // Element 2 is copied over element 0. Each v is below its w as a signed number, so 12,
  // 0x80000000, 12, 1 is stored, followed by 0x80000007, 2. In the byte-aligned case, offset 9
  // loads 0x55443322 and 0x3322.
  const KernelCase Cases[] = {
      {"vector arithmetic, shuffles and element access",
       R"(
define spir_kernel void @k() {
entry:
  %pv = bitcast [4 x i64] addrspace(1)* @in to <4 x i32> addrspace(1)*
  %v = load <4 x i32>, <4 x i32> addrspace(1)* %pv, align 8
  %pw = getelementptr <4 x i32>, <4 x i32> addrspace(1)* %pv, i32 1
  %w = load <4 x i32>, <4 x i32> addrspace(1)* %pw, align 8
  %sum = add <4 x i32> %v, %w
  %rev = shufflevector <4 x i32> %sum, <4 x i32> %v, <4 x i32> <i32 3, i32 6, i32 1, i32 4>
  %e = extractelement <4 x i32> %rev, i32 2
  %ins = insertelement <4 x i32> %rev, i32 %e, i32 0
  %lt = icmp slt <4 x i32> %v, %w
  %sel = select <4 x i1> %lt, <4 x i32> %ins, <4 x i32> %w
  %po = bitcast [4 x i64] addrspace(1)* @out to <4 x i32> addrspace(1)*
  store <4 x i32> %sel, <4 x i32> addrspace(1)* %po, align 8
  %lo = shufflevector <4 x i32> %sum, <4 x i32> undef, <2 x i32> <i32 2, i32 3>
  %po2 = getelementptr <4 x i32>, <4 x i32> addrspace(1)* %po, i32 1
  %po2h = bitcast <4 x i32> addrspace(1)* %po2 to <2 x i32> addrspace(1)*
  store <2 x i32> %lo, <2 x i32> addrspace(1)* %po2h, align 8
  ret void
}
)",
       {words64(0x0000000200000001ull, 0xFFFFFFFF80000000ull, 0x0000000A00000005ull,
                0x0000000300000007ull)}},
      {"bytes of a word and a word of bytes",
       R"(
define spir_kernel void @k() {
entry:
  %pv = bitcast [4 x i64] addrspace(1)* @in to <4 x i8> addrspace(1)*
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %pv, align 8
  %w = bitcast <4 x i8> %v to i32
  %po = bitcast [4 x i64] addrspace(1)* @out to i32 addrspace(1)*
  store i32 %w, i32 addrspace(1)* %po
  %h = bitcast i32 %w to <2 x i16>
  %h1 = extractelement <2 x i16> %h, i32 1
  %h1e = sext i16 %h1 to i32
  %po2 = getelementptr i32, i32 addrspace(1)* %po, i32 2
  store i32 %h1e, i32 addrspace(1)* %po2
  ret void
}
)",
       {words64(0x807F1001ull, 0), words64(0xFFFFFFFFull, 0), words64(0x7FFF8000ull, 0)}},
      {"bytes added, then made a word",
       R"(
define spir_kernel void @k() {
entry:
  %pv = bitcast [4 x i64] addrspace(1)* @in to <4 x i8> addrspace(1)*
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %pv, align 8
  %pv1 = getelementptr <4 x i8>, <4 x i8> addrspace(1)* %pv, i32 1
  %v1 = load <4 x i8>, <4 x i8> addrspace(1)* %pv1, align 4
  %x = add <4 x i8> %v, %v1
  %y = bitcast <4 x i8> %x to i32
  %po = bitcast [4 x i64] addrspace(1)* @out to i32 addrspace(1)*
  store i32 %y, i32 addrspace(1)* %po
  ret void
}
)",
       {words64(0x0102037F00000000ull, 0), words64(0x01010101FFFFFFFFull, 0)},
       "a narrow add's carry stays above the element, and the packing shifts it into the next"},
      {"a switch on a 64-bit value",
       R"(
define spir_kernel void @k() {
entry:
  %p = getelementptr [4 x i64], [4 x i64] addrspace(1)* @in, i32 0, i32 0
  %x = load i64, i64 addrspace(1)* %p
  switch i64 %x, label %other [
    i64 4294967296, label %high
    i64 7, label %seven
  ]
high:
  br label %done
seven:
  br label %done
other:
  br label %done
done:
  %r = phi i32 [ 1, %high ], [ 2, %seven ], [ 3, %other ]
  %q = bitcast [4 x i64] addrspace(1)* @out to i32 addrspace(1)*
  store i32 %r, i32 addrspace(1)* %q
  ret void
}
)",
       {words64(0, 0), words64(0x100000000ull, 0), words64(7, 0), words64(0x100000007ull, 0)}},
      {"64-bit phis swapped in a loop and a 64-bit select",
       R"(
define spir_kernel void @k() {
entry:
  %pa = getelementptr [4 x i64], [4 x i64] addrspace(1)* @in, i32 0, i32 0
  %a = load i64, i64 addrspace(1)* %pa
  %pb = getelementptr [4 x i64], [4 x i64] addrspace(1)* @in, i32 0, i32 1
  %b = load i64, i64 addrspace(1)* %pb
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %x = phi i64 [ %a, %entry ], [ %y, %loop ]
  %y = phi i64 [ %b, %entry ], [ %x, %loop ]
  %i.next = add i32 %i, 1
  %more = icmp ult i32 %i.next, 3
  br i1 %more, label %loop, label %exit
exit:
  %c = icmp ugt i64 %x, %y
  %m = select i1 %c, i64 %x, i64 %y
  %q0 = getelementptr [4 x i64], [4 x i64] addrspace(1)* @out, i32 0, i32 0
  store i64 %x, i64 addrspace(1)* %q0
  %q1 = getelementptr [4 x i64], [4 x i64] addrspace(1)* @out, i32 0, i32 1
  store i64 %m, i64 addrspace(1)* %q1
  ret void
}
)",
       {words64(1, 0x100000000ull), words64(0xFFFFFFFFFFFFFFFFull, 5)}},
      {"words stored and loaded at byte alignment",
       R"(
define spir_kernel void @k() {
entry:
  %pb = bitcast [4 x i64] addrspace(1)* @in to i8 addrspace(1)*
  %p0 = getelementptr [4 x i64], [4 x i64] addrspace(1)* @in, i32 0, i32 0
  %at64 = load i64, i64 addrspace(1)* %p0
  %at = trunc i64 %at64 to i32
  %src = getelementptr i8, i8 addrspace(1)* %pb, i32 %at
  %srcw = bitcast i8 addrspace(1)* %src to i32 addrspace(1)*
  %v = load i32, i32 addrspace(1)* %srcw, align 1
  %srch = bitcast i8 addrspace(1)* %src to i16 addrspace(1)*
  %h = load i16, i16 addrspace(1)* %srch, align 1
  %ob = bitcast [4 x i64] addrspace(1)* @out to i8 addrspace(1)*
  %dst = getelementptr i8, i8 addrspace(1)* %ob, i32 %at
  %dstw = bitcast i8 addrspace(1)* %dst to i32 addrspace(1)*
  store i32 %v, i32 addrspace(1)* %dstw, align 1
  %dst2 = getelementptr i8, i8 addrspace(1)* %dst, i32 8
  %dsth = bitcast i8 addrspace(1)* %dst2 to i16 addrspace(1)*
  store i16 %h, i16 addrspace(1)* %dsth, align 1
  ret void
}
)",
       {words64(9, 0x8877665544332211ull, 0xFFEEDDCCBBAA9988ull),
        words64(10, 0x8877665544332211ull, 0xFFEEDDCCBBAA9988ull),
        words64(11, 0x8877665544332211ull, 0xFFEEDDCCBBAA9988ull)}},
  };
  runCases(Cases);
}

// Private arrays in a kernel and in the function it calls, each indexed at
// run time, with 64-bit arguments and results on the way.
TEST(WriterExecution, PrivateArraysAcrossCallsMatchTheInterpreter) {
  // With n = 3 and base 0xFFFFFFFF the first call returns base + 3 = 0x100000002, carrying into
  // the high word. The second gets n = 4, picks element 0 and returns that number unchanged. The
  // caller's own array is written before the calls and read after them, so a callee whose array
  // lay over it would change the 3 expected back.
  const KernelCase Cases[] = {
      {"a caller's and a callee's private arrays",
       R"(
define internal i64 @fill(i32 %n, i64 %base) noinline {
entry:
  %a = alloca [4 x i64], align 8
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %iw = zext i32 %i to i64
  %v = add i64 %base, %iw
  %e = getelementptr [4 x i64], [4 x i64]* %a, i32 0, i32 %i
  store i64 %v, i64* %e
  %i.next = add i32 %i, 1
  %more = icmp ult i32 %i.next, 4
  br i1 %more, label %loop, label %pick
pick:
  %j = and i32 %n, 3
  %r = getelementptr [4 x i64], [4 x i64]* %a, i32 0, i32 %j
  %x = load i64, i64* %r
  ret i64 %x
}
define spir_kernel void @k() {
entry:
  %mine = alloca [4 x i32], align 4
  %pn = bitcast [4 x i64] addrspace(1)* @in to i32 addrspace(1)*
  %n = load i32, i32 addrspace(1)* %pn
  %pb = getelementptr [4 x i64], [4 x i64] addrspace(1)* @in, i32 0, i32 1
  %base = load i64, i64 addrspace(1)* %pb
  %j = and i32 %n, 3
  %m = getelementptr [4 x i32], [4 x i32]* %mine, i32 0, i32 %j
  store i32 %n, i32* %m
  %f0 = call i64 @fill(i32 %n, i64 %base)
  %n1 = add i32 %n, 1
  %f1 = call i64 @fill(i32 %n1, i64 %f0)
  %back = load i32, i32* %m
  %q0 = getelementptr [4 x i64], [4 x i64] addrspace(1)* @out, i32 0, i32 0
  store i64 %f1, i64 addrspace(1)* %q0
  %q1 = getelementptr [4 x i64], [4 x i64] addrspace(1)* @out, i32 0, i32 1
  %pq1 = bitcast i64 addrspace(1)* %q1 to i32 addrspace(1)*
  store i32 %back, i32 addrspace(1)* %pq1
  ret void
}
)",
       {words64(0, 5), words64(3, 0xFFFFFFFFull), words64(6, 0x7FFFFFFFFFFFFFFEull)}},
  };
  runCases(Cases);
}

TEST(WriterExecution, TruthValuesMatchTheInterpreter) {
  // In the first case 0xFF + 1 is 0 in eight bits, so the branch should yield 1, while 1 + 2
  // yields 2. In the second, a = 1.0 and b = 2.0 give the words 0, 0, 1, 0, 0, -7 and a 1 in byte
  // 25; a = 2.0 and b = 1.0 give 1, 1, 1, -1, 0, 1 and a 0 there. A NaN for a gives the latter
  // too, since ugt also holds for unordered operands. Byte 25 lies behind the six words, so it
  // overwrites none of them.
  const KernelCase Cases[] = {
      {"a branch on a narrow value compared with zero",
       R"(
define spir_kernel void @k() {
entry:
  %pa = bitcast [4 x i64] addrspace(1)* @in to i8 addrspace(1)*
  %a = load i8, i8 addrspace(1)* %pa
  %pb = getelementptr i8, i8 addrspace(1)* %pa, i32 1
  %b = load i8, i8 addrspace(1)* %pb
  %sum = add i8 %a, %b
  %zero = icmp eq i8 %sum, 0
  br i1 %zero, label %yes, label %no
yes:
  br label %done
no:
  br label %done
done:
  %r = phi i32 [ 1, %yes ], [ 2, %no ]
  %po = bitcast [4 x i64] addrspace(1)* @out to i32 addrspace(1)*
  store i32 %r, i32 addrspace(1)* %po
  ret void
}
)",
       {bytesOf({uint8_t(1), uint8_t(2)}), bytesOf({uint8_t(0), uint8_t(0)}),
        bytesOf({uint8_t(0xFF), uint8_t(1)})},
       "a narrow add's carry stays above the width, and the branch tests the whole word"},
      {"booleans negated, combined and widened",
       R"(
define spir_kernel void @k() {
entry:
  %pa = bitcast [4 x i64] addrspace(1)* @in to float addrspace(1)*
  %a = load float, float addrspace(1)* %pa
  %pb = getelementptr float, float addrspace(1)* %pa, i32 1
  %b = load float, float addrspace(1)* %pb
  %lt = fcmp olt float %a, %b
  %never = fcmp false float %a, %b
  %always = fcmp true float %a, %b
  %ugt = fcmp ugt float %a, %b
  %not = xor i1 %lt, true
  %both = and i1 %not, %ugt
  %either = or i1 %lt, %always
  %odd = xor i1 %both, %never
  %z0 = zext i1 %not to i32
  %z1 = zext i1 %both to i32
  %z2 = zext i1 %either to i32
  %z3 = sext i1 %odd to i32
  %z4 = zext i1 %never to i32
  %s = select i1 %ugt, i32 %z2, i32 -7
  %po = bitcast [4 x i64] addrspace(1)* @out to i32 addrspace(1)*
  store i32 %z0, i32 addrspace(1)* %po
  %po1 = getelementptr i32, i32 addrspace(1)* %po, i32 1
  store i32 %z1, i32 addrspace(1)* %po1
  %po2 = getelementptr i32, i32 addrspace(1)* %po, i32 2
  store i32 %z2, i32 addrspace(1)* %po2
  %po3 = getelementptr i32, i32 addrspace(1)* %po, i32 3
  store i32 %z3, i32 addrspace(1)* %po3
  %po4 = getelementptr i32, i32 addrspace(1)* %po, i32 4
  store i32 %z4, i32 addrspace(1)* %po4
  %po5 = getelementptr i32, i32 addrspace(1)* %po, i32 5
  store i32 %s, i32 addrspace(1)* %po5
  %b8 = zext i1 %lt to i8
  %pb8 = bitcast i32 addrspace(1)* %po to i8 addrspace(1)*
  %pb8x = getelementptr i8, i8 addrspace(1)* %pb8, i32 25
  store i8 %b8, i8 addrspace(1)* %pb8x
  ret void
}
)",
       {bytesOf({0x3F800000u, 0x40000000u}), bytesOf({0x40000000u, 0x3F800000u}),
        bytesOf({0x7FC00000u, 0x3F800000u}), bytesOf({0x3F800000u, 0x3F800000u})}},
  };
  runCases(Cases);
}

// Runs each case on each of its inputs and judges it as the integer test does: without a known
// fault all inputs must match, with one at least one must still differ. It returns void because
// gtest's ASSERT macros leave the function by a plain return; that ends this helper only, so a
// caller should have nothing after the call that relies on success.
template <size_t N> void runCases(const KernelCase (&Cases)[N]) {
  for (const KernelCase &C : Cases) {
    // Counted afresh for each case, so that a difference in one case cannot vouch for the known
    // fault of another.
    unsigned Differences = 0;
    for (const std::vector<uint8_t> &In : C.Inputs) {
      ExecutionOutcome Out = WriterExecution::run(withPrologue(C.Body), {{"in", In}});
      if (C.KnownFault) {
        // Adds 1 when the kernel did not run to a comparison or the results differ, and 0 when
        // they match.
        Differences += !Out.Ran || !Out.Difference.empty();
        // Passes over the checks below, which would fail on the very difference the case expects.
        continue;
      }
      ASSERT_TRUE(Out.Ran) << C.What << ": " << Out.Problem;
      EXPECT_TRUE(Out.Difference.empty()) << C.What << ": " << Out.Difference;
    }
    // Judged after all inputs, because some may match in spite of the fault. In "bytes added, then
    // made a word" the first input adds to zero bytes and produces no carry; the second adds 0xFF
    // and 1 in each byte and does.
    if (C.KnownFault) {
      EXPECT_GT(Differences, 0u) << C.What << " now matches (" << C.KnownFault
                                 << "): take the known fault off";
    }
  }
}

} // namespace
