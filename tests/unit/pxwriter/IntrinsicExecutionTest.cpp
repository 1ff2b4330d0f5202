// Intrinsic calls, saturating arithmetic and 64-bit conversions run through
// the writer and the stand-in back end, checked against values computed
// here with wide host arithmetic. (LLVM's interpreter cannot lower most of
// these intrinsics, so the references are written out.)
#include "WriterExecution.h"

#include "ZYTHostSemantics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace pxc::test;

namespace {

using Int128 = __int128;

// X * Y + Z modulo 2^128: the product of two unsigned 64-bit operands can
// pass the signed range.
Int128 wrappingProduct(Int128 X, Int128 Y, Int128 Z = 0) {
  using Bits = unsigned __int128;
  // The arithmetic is done on unsigned 128-bit values because signed overflow is undefined. With
  // both operands at 2^64 - 1 the product is 2^128 - 2^65 + 1, beyond the signed maximum of 2^127
  // - 1. Negative operands keep their two's complement bits, so the result is right modulo 2^128
  // for them too.
  return Int128(Bits(X) * Bits(Y) + Bits(Z));
}

// Runs @k over @in (four 64-bit words) and answers @out's words.
struct RecordRun {
  // Becomes true only after @out has been copied back, so every early return leaves it false with
  // the reason in Problem and Out empty.
  bool Ran = false;
  std::string Problem;
  std::vector<uint64_t> Out;
};

// Compiles the kernel with the writer, lays In over a copy of the program's global data, maps that
// copy into a work item, runs the records and reads @out back from the same copy. Nothing is
// asserted here: failures come back as text, so the caller can add the operands to the message.
RecordRun runRecordsOnly(const std::string &Kernel, const std::vector<uint64_t> &In) {
  RecordRun Result;
  WriterPassRun R(Kernel);
  if (!R.M) {
    Result.Problem = "the kernel does not parse";
    return Result;
  }
  R.run();
  if (R.Errors.hasErrors()) {
    Result.Problem = "the writer refused the kernel: " + R.Errors.text();
    return Result;
  }
  // P refers into R, so R has to stay alive until the run is over and the kernel and global tables
  // are no longer read.
  const ComputeProgram &P = R.Program;
  if (P.kernelCount != 1 || !P.kernels[0].insts) {
    Result.Problem = "no records";
    return Result;
  }
  // The run works on its own copy of the initial global image. Inputs and the kernel's stores
  // change only this copy, and it has to outlive the run because the work item is given a pointer
  // to it.
  std::vector<uint8_t> Data(P.globalData, P.globalData + P.globalDataSize);
  const ProgramGlobal *InG = nullptr, *OutG = nullptr;
  for (uint32_t I = 0; I < P.globalCount; ++I) {
    if (std::string(P.globals[I].name) == "in")
      InG = &P.globals[I];
    if (std::string(P.globals[I].name) == "out")
      OutG = &P.globals[I];
  }
  // The size test keeps the copy below inside @in: four input words need 32 bytes, which is just
  // what [4 x i64] provides.
  if (!InG || !OutG || InG->size < In.size() * 8) {
    Result.Problem = "no @in or @out";
    return Result;
  }
  std::memcpy(Data.data() + InG->offset, In.data(), In.size() * 8);
  const ComputeKernel &K = P.kernels[0];
  WorkItem W = makeWorkItem(K.insts);
  const uint64_t Address = WriterExecution::DataAddress;
  KLDStandInMapGlobal(W.get(), Address, Data.data(), Data.size());
  // The slot counts 32-bit components, four to a register, and the 64-bit address fills two in a
  // row, low half first. Dividing each slot separately handles a pair that crosses registers: slot
  // 3 puts the low half in register 0, component 3, and the high half in register 1, component 0.
  const uint32_t Slot = K.globalDataBaseSlot;
  KLDStandInSetRegister(W.get(), 2, 2, Slot / 4, Slot % 4, static_cast<uint32_t>(Address));
  KLDStandInSetRegister(W.get(), 2, 2, (Slot + 1) / 4, (Slot + 1) % 4,
                        static_cast<uint32_t>(Address >> 32));
  // Any status but finished counts as a failure, including running out of the step limit, so a
  // kernel that loops fails the test with a listing and does not hang it.
  if (KLDStandInRun(W.get(), WriterExecution::StepLimit, 0) != KLD_STANDIN_FINISHED) {
    Result.Problem =
        std::string("the records stopped: ") + KLDStandInRunMessage(W.get()) + "\n" + R.listing();
    return Result;
  }
  // The length comes from @out's own size, so the kernels built here yield four words, and the
  // tests may index words 0 and 1 once Ran is true.
  Result.Out.resize(OutG->size / 8);
  std::memcpy(Result.Out.data(), Data.data() + OutG->offset, Result.Out.size() * 8);
  Result.Ran = true;
  return Result;
}

// The search resumes behind the inserted text, so a To that contains From is not expanded again.
// From must not be empty, since an empty pattern matches everywhere and the loop would not end.
std::string substitute(std::string Text, const std::string &From, const std::string &To) {
  for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
  return Text;
}

// A kernel that loads a, b and c of type $T from words 0, 1 and 2 of @in,
// runs Body (which leaves %r, of type $T, and %f, of type $T) and stores %r
// into word 0 of @out and %f into word 1.
std::string intrinsicKernel(const std::string &Type, const std::string &Declarations,
                            const std::string &Body) {
  std::string IR = "target triple = \"zyt64\"\n"
                   "@in = addrspace(1) global [4 x i64] zeroinitializer, align 8\n"
                   "@out = addrspace(1) global [4 x i64] zeroinitializer, align 8\n" +
                   Declarations +
                   "\ndefine spir_kernel void @k() {\n"
                   "entry:\n";
  // Each operand gets its own word pointer, typed pointer and value, for example %wa, %pa and %a.
  // All three are loaded even when Body uses fewer, so Body must not define these names again.
  const char *Names[] = {"a", "b", "c"};
  for (int I = 0; I < 3; ++I) {
    std::string N = Names[I];
    // The word pointer is cast to a pointer to $T, so a narrow type reads the low bytes of its
    // 64-bit word. For i8, the word 0x0123456789ABCDEF is loaded as 0xEF, which is why the
    // references cut their operands to the width.
    IR += "  %w" + N + " = getelementptr [4 x i64], [4 x i64] addrspace(1)* @in, i32 0, i32 " +
          std::to_string(I) + "\n  %p" + N + " = bitcast i64 addrspace(1)* %w" + N +
          " to $T addrspace(1)*\n  %" + N + " = load $T, $T addrspace(1)* %p" + N + "\n";
  }
  IR += Body;
  // The stores write only as many bytes as $T has and leave the rest of each word as it was, so
  // callers mask the words they read back.
  IR += "\n  %q0 = getelementptr [4 x i64], [4 x i64] addrspace(1)* @out, i32 0, i32 0\n"
        "  %o0 = bitcast i64 addrspace(1)* %q0 to $T addrspace(1)*\n"
        "  store $T %r, $T addrspace(1)* %o0\n"
        "  %q1 = getelementptr [4 x i64], [4 x i64] addrspace(1)* @out, i32 0, i32 1\n"
        "  %o1 = bitcast i64 addrspace(1)* %q1 to $T addrspace(1)*\n"
        "  store $T %f, $T addrspace(1)* %o1\n"
        "  ret void\n}\n"
        "!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n";
  // Substitution comes last, over the whole text, so Declarations and Body may use $T as well.
  return substitute(IR, "$T", Type);
}

// Width 64 is handled apart because shifting a 64-bit value by 64 is undefined. Narrower widths
// give the low bits set, such as 0xFF for 8.
uint64_t maskOf(unsigned Bits) { return Bits == 64 ? ~0ull : (1ull << Bits) - 1; }

// Cuts V to the width and copies its top bit upward. For 0x80 at 8 bits, bit 7 is set, so the
// upper 56 bits are filled and the result is -128. Bits must be at least 1, and at 64 there is
// nothing left to extend.
int64_t signedOf(uint64_t V, unsigned Bits) {
  const uint64_t M = maskOf(Bits);
  V &= M;
  if (Bits < 64 && (V >> (Bits - 1)) & 1)
    V |= ~M;
  return static_cast<int64_t>(V);
}

// One intrinsic at one width: the IR leaving %r and %f, and the reference
// of both from a, b and c (the width's bits of each).
struct IntrinsicCase {
  std::string Name;
  unsigned Bits;
  // Declaration and Body may contain $T, which intrinsicKernel replaces with the case's type.
  std::string Declaration;
  std::string Body;
  // Receives the full 64-bit input words and has to narrow them itself where the upper bits
  // matter. Bits above the width in R and F do no harm, as the test masks both sides.
  std::function<void(uint64_t, uint64_t, uint64_t, uint64_t &, uint64_t &)> Reference;
};

// The limits are formed in 128 bits so that 2^63 is representable at width 64. A negative result
// stays sign-extended: -256 at 8 bits clamps to -128, returned as 0xFFFFFFFFFFFFFF80, and callers
// mask it to 0x80.
uint64_t clampSigned(Int128 V, unsigned Bits) {
  const Int128 Max = (Int128(1) << (Bits - 1)) - 1, Min = -(Int128(1) << (Bits - 1));
  return static_cast<uint64_t>(V > Max ? Max : V < Min ? Min : V);
}

// V is signed so that a difference below zero can be seen: 1 - 2 arrives as -1 and becomes 0,
// while 255 + 1 at 8 bits becomes 255.
uint64_t clampUnsigned(Int128 V, unsigned Bits) {
  const Int128 Max = (Int128(1) << Bits) - 1;
  return static_cast<uint64_t>(V > Max ? Max : V < 0 ? 0 : V);
}

// Scans down from the width's top bit and ignores anything above it. Zero runs through all
// positions and gives Bits; 1 at 8 bits gives 7.
unsigned leadingZeros(uint64_t V, unsigned Bits) {
  unsigned N = 0;
  for (int Bit = int(Bits) - 1; Bit >= 0 && !((V >> Bit) & 1); --Bit)
    ++N;
  return N;
}

// The bound on N ends the scan for zero, which gives Bits, and keeps the shift count below 64.
unsigned trailingZeros(uint64_t V, unsigned Bits) {
  unsigned N = 0;
  while (N < Bits && !((V >> N) & 1))
    ++N;
  return N;
}

// Builds the table of IR fragments and matching references. The reference lambdas capture their
// settings by value, because they are called after the loop variables here are gone.
std::vector<IntrinsicCase> intrinsicCases() {
  std::vector<IntrinsicCase> Cases;
  for (unsigned Bits : {8u, 16u, 32u, 64u}) {
    const std::string T = "i" + std::to_string(Bits);
    // Writes the overload suffix out but leaves the types as $T: fshl with arity 3 at 8 bits gives
    // "declare $T @llvm.fshl.i8($T, $T, $T)".
    auto decl = [&](const char *Name, int Arity) {
      std::string D = "declare $T @llvm." + std::string(Name) + "." + T + "(";
      for (int I = 0; I < Arity; ++I)
        D += I ? ", $T" : "$T";
      return D + ")";
    };
    // The result goes to %r, while %f merely repeats a. Comparing %f shows that the operand came
    // through unchanged beside the intrinsic.
    auto call = [&](const char *Name, const char *Args) {
      return std::string("  %r = call $T @llvm." + std::string(Name) + "." + T + "(" + Args +
                         ")\n  %f = add $T %a, 0");
    };
    Cases.push_back({"ctpop", Bits, std::string(decl("ctpop", 1)), call("ctpop", "$T %a"),
                     [Bits](uint64_t A, uint64_t, uint64_t, uint64_t &R, uint64_t &F) {
                       R = static_cast<uint64_t>(__builtin_popcountll(A & maskOf(Bits)));
                       F = A;
                     }});
    // The declaration is spelled out because the second parameter is an i1, which decl cannot
    // produce. Passing false makes a zero operand defined, with the width as its answer, and that
    // matches leadingZeros.
    Cases.push_back({"ctlz", Bits, std::string("declare $T @llvm.ctlz." + T + "($T, i1)"),
                     call("ctlz", "$T %a, i1 false"),
                     [Bits](uint64_t A, uint64_t, uint64_t, uint64_t &R, uint64_t &F) {
                       R = leadingZeros(A & maskOf(Bits), Bits);
                       F = A;
                     }});
    Cases.push_back({"cttz", Bits, std::string("declare $T @llvm.cttz." + T + "($T, i1)"),
                     call("cttz", "$T %a, i1 false"),
                     [Bits](uint64_t A, uint64_t, uint64_t, uint64_t &R, uint64_t &F) {
                       R = trailingZeros(A & maskOf(Bits), Bits);
                       F = A;
                     }});
    // LLVM defines bswap only for an even number of bytes, so there is no i8 form.
    if (Bits >= 16)
      Cases.push_back({"bswap", Bits, std::string(decl("bswap", 1)), call("bswap", "$T %a"),
                       [Bits](uint64_t A, uint64_t, uint64_t, uint64_t &R, uint64_t &F) {
                         R = 0;
                         // Byte 0 moves to the top and each later byte lands eight bits lower. At
                         // 16 bits the shifts are 8 and 0, so 0xCDEF becomes 0xEFCD.
                         for (unsigned Byte = 0; Byte < Bits / 8; ++Byte)
                           R |= ((A >> (8 * Byte)) & 0xFF) << (Bits - 8 - 8 * Byte);
                         F = A;
                       }});
    for (bool Left : {true, false})
      Cases.push_back({Left ? "fshl" : "fshr", Bits, std::string(decl(Left ? "fshl" : "fshr", 3)),
                       call(Left ? "fshl" : "fshr", "$T %a, $T %b, $T %c"),
                       [Bits, Left](uint64_t A, uint64_t B, uint64_t C, uint64_t &R, uint64_t &F) {
                         const uint64_t M = maskOf(Bits);
                         // Funnel shift counts wrap at the width. Using the whole word of C is
                         // fine although the kernel loads only its low bits, because each width
                         // divides 2^Bits and the remainder is the same.
                         const unsigned S = unsigned(C % Bits);
                         A &= M, B &= M;
                         // A count of zero needs its own branch, since the opposite shift would be
                         // by the full width, which is undefined at 64. For fshl.i8 with a=0xEF,
                         // b=0x10 and c=13, S is 5, and 0x1DE0 | 0x02 masks to 0xE2.
                         if (S == 0)
                           R = Left ? A : B;
                         else if (Left)
                           R = ((A << S) | (B >> (Bits - S))) & M;
                         else
                           R = ((A << (Bits - S)) | (B >> S)) & M;
                         F = A;
                       }});
    // LLVM's min and max reach the writer unprepared on the graphics roads.
    for (const char *Name : {"smax", "smin", "umax", "umin"}) {
      // Bits does not change within this loop, so the break drops all four names at 8 and 16 bits.
      if (Bits < 32)
        break;
      // The letters select the variant: the first is the signedness, and the third is 'a' in max
      // but 'i' in min.
      const bool Signed = Name[0] == 's', Max = Name[2] == 'a';
      Cases.push_back(
          {Name, Bits, std::string(decl(Name, 2)), call(Name, "$T %a, $T %b"),
           [Bits, Signed, Max](uint64_t A, uint64_t B, uint64_t, uint64_t &R, uint64_t &F) {
             const uint64_t M = maskOf(Bits);
             const bool Less = Signed ? signedOf(A, Bits) < signedOf(B, Bits) : (A & M) < (B & M);
             // When A is less, max takes B and min takes A; otherwise the choice flips. For equal
             // operands either one is right.
             R = (Less == Max ? B : A) & M;
             F = A;
           }});
    }
    for (const char *Name : {"sadd.sat", "uadd.sat", "ssub.sat", "usub.sat"}) {
      const bool Signed = Name[0] == 's', Add = Name[1] == 'a';
      Cases.push_back(
          {Name, Bits, std::string(decl(Name, 2)), call(Name, "$T %a, $T %b"),
           [Bits, Signed, Add](uint64_t A, uint64_t B, uint64_t, uint64_t &R, uint64_t &F) {
             const uint64_t M = maskOf(Bits);
             if (Signed) {
               // A sum or difference of two 64-bit values can need 65 bits, so it is formed
               // exactly in 128 bits and clamped afterwards.
               Int128 X = signedOf(A, Bits), Y = signedOf(B, Bits);
               R = clampSigned(Add ? X + Y : X - Y, Bits) & M;
             } else {
               Int128 X = Int128(A & M), Y = Int128(B & M);
               R = clampUnsigned(Add ? X + Y : X - Y, Bits) & M;
             }
             F = A;
           }});
    }
  }
  // The overflow forms are written for 32 bits.
  for (const char *Name : {"sadd", "uadd", "ssub", "usub", "smul", "umul"}) {
    const bool Signed = Name[0] == 's';
    // The second letter tells the operations apart: 'a' for add, 's' for subtract, 'm' for
    // multiply.
    const char Op = Name[1];
    const std::string Full = std::string(Name) + ".with.overflow";
    // These calls return a pair. The wrapped value goes to %r and the overflow bit, widened to
    // i32, to %f, so here word 1 of @out carries a real result and not a copy of a.
    Cases.push_back(
        {std::string(Full), 32, std::string("declare { i32, i1 } @llvm." + Full + ".i32(i32, i32)"),
         std::string("  %s = call { i32, i1 } @llvm." + Full +
                     ".i32(i32 %a, i32 %b)\n  %r = extractvalue { i32, i1 } %s, 0\n"
                     "  %o = extractvalue { i32, i1 } %s, 1\n  %f = zext i1 %o to i32"),
         [Signed, Op](uint64_t A, uint64_t B, uint64_t, uint64_t &R, uint64_t &F) {
           Int128 X = Signed ? Int128(int32_t(A)) : Int128(uint32_t(A));
           Int128 Y = Signed ? Int128(int32_t(B)) : Int128(uint32_t(B));
           Int128 V = Op == 'a' ? X + Y : Op == 's' ? X - Y : X * Y;
           R = uint32_t(uint64_t(V));
           // Overflow means that the exact value lies outside the 32-bit range of the signedness.
           // With a and b of 0xFFFFFFFF and 1, uadd gives 2^32, so R is 0 and F is 1; sadd sees -1
           // + 1 = 0 and F is 0.
           const bool Fits = Signed ? V >= INT32_MIN && V <= INT32_MAX : V >= 0 && V <= UINT32_MAX;
           F = Fits ? 0 : 1;
         }});
  }
  return Cases;
}

// Operands of every width: zero, ones, signs, carries, shift counts past
// the width and byte patterns.
const uint64_t IntrinsicInputs[][3] = {
    {0, 0, 0},
    {1, 1, 1},
    {~0ull, 1, 7},
    {0x8000000000000080ull, 0x8000000000000080ull, 33},
    {0x7FFFFFFFFFFFFF7Full, 0x7FFFFFFFFFFFFF7Full, 63},
    {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 13},
    {0x00000000FFFFFFFFull, 0xFFFFFFFF00000001ull, 64},
    {0x8000000080000000ull, ~0ull, 100},
    {0x00F000000000F000ull, 0x0000100000000010ull, 4},
};

TEST(IntrinsicExecution, GenericIntrinsicsMatchWideArithmetic) {
  for (const IntrinsicCase &C : intrinsicCases()) {
    const std::string T = "i" + std::to_string(C.Bits);
    const std::string Kernel = intrinsicKernel(T, C.Declaration, C.Body);
    for (const auto &In : IntrinsicInputs) {
      // The fourth word only fills @in; the kernel does not load it.
      RecordRun Run = runRecordsOnly(Kernel, {In[0], In[1], In[2], 0});
      const std::string What = C.Name + "." + T + " a=" + std::to_string(In[0]) +
                               " b=" + std::to_string(In[1]) + " c=" + std::to_string(In[2]);
      // A fatal assertion is needed here, because Out is empty after a failed run and the lines
      // below index it.
      ASSERT_TRUE(Run.Ran) << What << ": " << Run.Problem;
      uint64_t R = 0, F = 0;
      C.Reference(In[0], In[1], In[2], R, F);
      const uint64_t M = maskOf(C.Bits);
      EXPECT_EQ(Run.Out[0] & M, R & M) << What;
      EXPECT_EQ(Run.Out[1] & M, F & M) << What;
    }
  }
}

// The target's integer families: the reference is the host meaning of
// each (the exact double-width result's high or low word).
TEST(IntrinsicExecution, HighAndLowFamiliesMatchWideArithmetic) {
  struct Family {
    const char *Name;
    bool Signed;
    int Arity;
    // Always called with three operands; the two-operand families ignore the last one.
    std::function<Int128(Int128, Int128, Int128)> Exact;
    bool High;
  };
  const Family Families[] = {
      {"addh", true, 2, [](Int128 X, Int128 Y, Int128) { return X + Y; }, true},
      {"uaddh", false, 2, [](Int128 X, Int128 Y, Int128) { return X + Y; }, true},
      {"addl", true, 2, [](Int128 X, Int128 Y, Int128) { return X + Y; }, false},
      {"mulh", true, 2, [](Int128 X, Int128 Y, Int128) { return wrappingProduct(X, Y); }, true},
      {"umulh", false, 2, [](Int128 X, Int128 Y, Int128) { return wrappingProduct(X, Y); }, true},
      {"mull", true, 2, [](Int128 X, Int128 Y, Int128) { return wrappingProduct(X, Y); }, false},
      {"madh", true, 3, [](Int128 X, Int128 Y, Int128 Z) { return wrappingProduct(X, Y, Z); },
       true},
      {"umadh", false, 3, [](Int128 X, Int128 Y, Int128 Z) { return wrappingProduct(X, Y, Z); },
       true},
      {"madl", true, 3, [](Int128 X, Int128 Y, Int128 Z) { return wrappingProduct(X, Y, Z); },
       false},
      {"usubl", false, 2, [](Int128 X, Int128 Y, Int128) { return X - Y; }, false},
  };
  for (unsigned Bits : {8u, 16u, 32u, 64u})
    for (const Family &F : Families) {
      const std::string T = "i" + std::to_string(Bits);
      std::string Params = F.Arity == 3 ? "$T, $T, $T" : "$T, $T";
      std::string Args = F.Arity == 3 ? "$T %a, $T %b, $T %c" : "$T %a, $T %b";
      const std::string Kernel = intrinsicKernel(
          T, "declare $T @llvm.zyt." + std::string(F.Name) + "." + T + "(" + Params + ")",
          "  %r = call $T @llvm.zyt." + std::string(F.Name) + "." + T + "(" + Args +
              ")\n  %f = add $T %a, 0");
      for (const auto &In : IntrinsicInputs) {
        const std::string What = std::string(F.Name) + "." + T + " a=" + std::to_string(In[0]) +
                                 " b=" + std::to_string(In[1]) + " c=" + std::to_string(In[2]);
        RecordRun Run = runRecordsOnly(Kernel, {In[0], In[1], In[2], 0});
        ASSERT_TRUE(Run.Ran) << What << ": " << Run.Problem;
        const uint64_t M = maskOf(Bits);
        // Widens an operand to 128 bits by sign or by zeros. This is what separates mulh from
        // umulh: 0xFF at 8 bits enters as -1 in the first and as 255 in the second.
        auto value = [&](uint64_t V) {
          return F.Signed ? Int128(signedOf(V, Bits)) : Int128(V & M);
        };
        const Int128 Exact = F.Exact(value(In[0]), value(In[1]), value(In[2]));
        // The shift brings the upper word down and the mask drops the sign copies above it. At 8
        // bits, uaddh of 0xFF and 1 gives 0x100 and so a carry of 1, while addh of -128 and -128
        // gives -256 and so 0xFF.
        const uint64_t Expected = static_cast<uint64_t>(F.High ? (Exact >> Bits) : Exact) & M;
        EXPECT_EQ(Run.Out[0] & M, Expected) << What;
      }
    }
}

// Other target intrinsics at every width they take: the reference is
// their host meaning (rotate modulo the width, the top bit's index, the
// clamped multiply-add, bit fields inside the word).
TEST(IntrinsicExecution, TargetBitAndClampOperationsMatchTheirMeaning) {
  struct TargetOp {
    const char *Name;
    int Arity;
    // Each operation is run only at the widths listed for it, and Reference is handed the current
    // one as its last argument.
    std::vector<unsigned> Widths;
    std::function<uint64_t(uint64_t, uint64_t, uint64_t, unsigned)> Reference;
  };
  auto rotl = [](uint64_t A, uint64_t B, uint64_t, unsigned Bits) {
    const uint64_t M = maskOf(Bits);
    // The count is reduced by the width, and a zero remainder returns A directly, so that the
    // right shift is never by the full width.
    const unsigned S = unsigned(B % Bits);
    A &= M;
    return S ? ((A << S) | (A >> (Bits - S))) & M : A;
  };
  auto extreme = [](bool Max, bool Signed) {
    // Max and Signed are copied into the returned lambda, since extreme's parameters are gone when
    // it is called.
    return [=](uint64_t A, uint64_t B, uint64_t, unsigned Bits) {
      const bool Less =
          Signed ? signedOf(A, Bits) < signedOf(B, Bits) : (A & maskOf(Bits)) < (B & maskOf(Bits));
      return (Less == Max ? B : A) & maskOf(Bits);
    };
  };
  const TargetOp Ops[] = {
      {"rotate", 2, {8, 16, 32, 64}, rotl},
      {"max", 2, {32, 64}, extreme(true, true)},
      {"min", 2, {32, 64}, extreme(false, true)},
      {"umax", 2, {32, 64}, extreme(true, false)},
      {"umin", 2, {32, 64}, extreme(false, false)},
      {"ftb",
       1,
       {8, 16, 32, 64},
       [](uint64_t A, uint64_t, uint64_t, unsigned Bits) -> uint64_t {
         // Masking first keeps higher input bits from being taken for the top bit. Zero has no top
         // bit and __builtin_clzll is undefined for it, so the expected answer is all ones at the
         // width; 0xEF gives 63 - 56 = 7.
         A &= maskOf(Bits);
         return A ? uint64_t(63 - __builtin_clzll(A)) : maskOf(Bits);
       }},
      {"bitrev",
       1,
       {32},
       [](uint64_t A, uint64_t, uint64_t, unsigned) {
         uint64_t R = 0;
         for (unsigned Bit = 0; Bit < 32; ++Bit)
           R |= ((A >> Bit) & 1) << (31 - Bit);
         return R;
       }},
      {"flsb",
       1,
       {8, 16, 32},
       [](uint64_t A, uint64_t, uint64_t, unsigned Bits) -> uint64_t {
         return trailingZeros(A & maskOf(Bits), Bits);
       }},
      {"ctlzs",
       1,
       {8, 16, 32},
       [](uint64_t A, uint64_t, uint64_t, unsigned Bits) -> uint64_t {
         // The cast chooses the host overload for the width. Its result is sign-extended to 64
         // bits, and the comparison masks it back to the width.
         switch (Bits) {
         case 8:
           return uint64_t(int64_t(pxc::zythost::ctlzs(int8_t(A))));
         case 16:
           return uint64_t(int64_t(pxc::zythost::ctlzs(int16_t(A))));
         default:
           return uint64_t(int64_t(pxc::zythost::ctlzs(int32_t(A))));
         }
       }},
      {"madsat",
       3,
       {32},
       [](uint64_t A, uint64_t B, uint64_t C, unsigned) {
         // Product and sum are exact and clamped once at the end. With a=0x80000000, b=-1 and
         // c=100 the value is 2147483748, which clamps to 0x7FFFFFFF.
         const Int128 V = Int128(int32_t(A)) * int32_t(B) + int32_t(C);
         return clampSigned(V, 32) & 0xFFFFFFFF;
       }},
      {"umadsat",
       3,
       {32},
       [](uint64_t A, uint64_t B, uint64_t C, unsigned) {
         const Int128 V = Int128(uint32_t(A)) * uint32_t(B) + uint32_t(C);
         return clampUnsigned(V, 32);
       }},
      {"ubfe",
       3,
       {32},
       [](uint64_t A, uint64_t B, uint64_t C, unsigned) {
         // B is the offset and C the number of bits: 0x12345678 with 4 and 8 gives 0x1234567 &
         // 0xFF = 0x67. The offset must stay below 32 for the host shift to be defined.
         return (uint32_t(A) >> B) & uint32_t(maskOf(unsigned(C)));
       }},
      {"ibfe",
       3,
       {32},
       [](uint64_t A, uint64_t B, uint64_t C, unsigned) {
         // Takes the same field as ubfe, then extends from its own top bit. For 0x80000000 with
         // offset 31 and one bit, the field is 1, which reads as -1 and gives 0xFFFFFFFF.
         const uint64_t Field = (uint32_t(A) >> B) & maskOf(unsigned(C));
         return uint64_t(signedOf(Field, unsigned(C))) & 0xFFFFFFFF;
       }},
  };
  // Bit fields keep offset + bits inside the word.
  const uint64_t FieldInputs[][3] = {
      {0x12345678, 4, 8}, {0xFFFFFFFF, 0, 32}, {0x80000000, 31, 1}, {0x00F0F0F0, 8, 12}};
  for (const TargetOp &Op : Ops)
    for (unsigned Bits : Op.Widths) {
      const std::string T = "i" + std::to_string(Bits);
      // Matches ubfe and ibfe. They need their own inputs, because the general table holds offsets
      // far past 31.
      const bool Field = std::string(Op.Name).find("bfe") != std::string::npos;
      const std::string Params = Op.Arity == 1 ? "$T" : Op.Arity == 2 ? "$T, $T" : "$T, $T, $T";
      const std::string Args = Op.Arity == 1   ? "$T %a"
                               : Op.Arity == 2 ? "$T %a, $T %b"
                                               : "$T %a, $T %b, $T %c";
      const std::string Kernel = intrinsicKernel(
          T, "declare $T @llvm.zyt." + std::string(Op.Name) + "." + T + "(" + Params + ")",
          "  %r = call $T @llvm.zyt." + std::string(Op.Name) + "." + T + "(" + Args +
              ")\n  %f = add $T %a, 0");
      std::vector<std::array<uint64_t, 3>> Inputs;
      if (Field)
        for (const auto &In : FieldInputs)
          Inputs.push_back({In[0], In[1], In[2]});
      else
        for (const auto &In : IntrinsicInputs)
          Inputs.push_back({In[0], In[1], In[2]});
      for (const auto &In : Inputs) {
        const std::string What = std::string(Op.Name) + "." + T + " a=" + std::to_string(In[0]) +
                                 " b=" + std::to_string(In[1]) + " c=" + std::to_string(In[2]);
        RecordRun Run = runRecordsOnly(Kernel, {In[0], In[1], In[2], 0});
        ASSERT_TRUE(Run.Ran) << What << ": " << Run.Problem;
        // Only word 0 is compared; %f is in the body because intrinsicKernel stores it.
        EXPECT_EQ(Run.Out[0] & maskOf(Bits), Op.Reference(In[0], In[1], In[2], Bits) & maskOf(Bits))
            << What;
      }
    }
}

// rsqrt and frac of floats and halves through their opcodes: the stand-in
// answers what the host meaning gives, IEEE special values included.
TEST(IntrinsicExecution, ReciprocalRootAndFractionMatchTheHostMeaning) {
  const float Inf = std::numeric_limits<float>::infinity();
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  // The values cover both zeros, negatives, a float subnormal (1e-40), infinities, NaN and
  // magnitudes with no fraction bits left. 16777215.5 is not representable and rounds to 16777216.
  const float Inputs[] = {0.0f, -0.0f, 1.0f, -1.25f, 2.0f,  0.3f,        -1e-30f,    1e-40f,
                          Inf,  -Inf,  NaN,  4.0f,   1e30f, 16777215.5f, -8388609.0f};
  // Results are compared as bit patterns, so 0.0 and -0.0 count as different, which a comparison
  // of floats would miss.
  auto bitsOf = [](float F) {
    uint32_t B;
    std::memcpy(&B, &F, sizeof B);
    return B;
  };
  auto floatOfBits = [](uint32_t B) {
    float F;
    std::memcpy(&F, &B, sizeof F);
    return F;
  };
  for (const char *Name : {"rsqrt", "frac"})
    for (const char *T : {"float", "half"}) {
      const bool IsHalf = std::string(T) == "half";
      const std::string Suffix = IsHalf ? "f16" : "f32";
      const std::string Kernel =
          intrinsicKernel(T, "declare $T @llvm.zyt." + std::string(Name) + "." + Suffix + "($T)",
                          "  %r = call $T @llvm.zyt." + std::string(Name) + "." + Suffix +
                              "($T %a)\n  %f = fadd $T %a, 0.0");
      for (float X : Inputs) {
        uint64_t Word;
        uint32_t Expected;
        const bool Root = std::string(Name) == "rsqrt";
        if (IsHalf) {
          // The input is rounded to half before the reference is computed, so the host and the
          // kernel start from the same 16 bits.
          const auto H = pxc::zythost::floatToHalf(X);
          Word = H.Bits;
          Expected = (Root ? pxc::zythost::rsqrt(H) : pxc::zythost::frac(H)).Bits;
        } else {
          Word = bitsOf(X);
          Expected = bitsOf(Root ? pxc::zythost::rsqrt(X) : pxc::zythost::frac(X));
        }
        const std::string What = std::string(Name) + " " + T + " of " + std::to_string(X);
        RecordRun Run = runRecordsOnly(Kernel, {Word, 0, 0, 0});
        ASSERT_TRUE(Run.Ran) << What << ": " << Run.Problem;
        const uint32_t Mask = IsHalf ? 0xFFFFu : 0xFFFFFFFFu;
        const uint32_t Got = uint32_t(Run.Out[0]) & Mask;
        // The sign and payload of a NaN are not compared, only that both sides are NaN. A half is
        // NaN when its exponent bits 0x7C00 are all set and its fraction bits 0x3FF are not all
        // zero; infinity has a zero fraction and is still compared exactly.
        const bool BothNaN =
            IsHalf ? ((Got & 0x7C00u) == 0x7C00u && (Got & 0x3FFu) &&
                      (Expected & 0x7C00u) == 0x7C00u && (Expected & 0x3FFu))
                   : std::isnan(floatOfBits(Got)) && std::isnan(floatOfBits(Expected));
        if (!BothNaN) {
          EXPECT_EQ(Got, Expected) << What;
        }
      }
    }
}

// fptosi, fptoui, sitofp and uitofp with a 64-bit side take the 64-bit
// conversion sequences; the interpreter computes the same casts.
TEST(IntrinsicExecution, WideIntegerFloatCastsMatchTheInterpreter) {
  // Each fragment ends by storing one i64 through %q. The float results are stored as their bits,
  // zero-extended, so a difference in the last place of the rounding shows up.
  const char *Casts[] = {
      "%x = fptosi float %f to i64\n  store i64 %x, i64 addrspace(1)* %q",
      "%x = fptoui float %f to i64\n  store i64 %x, i64 addrspace(1)* %q",
      "%x = sitofp i64 %i to float\n  %xb = bitcast float %x to i32\n  %x64 = zext i32 %xb to i64\n"
      "  store i64 %x64, i64 addrspace(1)* %q",
      "%x = uitofp i64 %i to float\n  %xb = bitcast float %x to i32\n  %x64 = zext i32 %xb to i64\n"
      "  store i64 %x64, i64 addrspace(1)* %q",
  };
  auto floatBits = [](float F) {
    uint32_t B;
    std::memcpy(&B, &F, 4);
    return uint64_t(B);
  };
  // Floats (word 0) in range of both 64-bit types where the cast is
  // defined, and integers (word 1) around 2^24, 2^32, 2^53 and 2^63.
  const std::vector<std::pair<float, uint64_t>> Inputs = {
      {0.0f, 0},
      {1.5f, 1},
      {-1.5f, ~0ull},
      {16777217.0f, 16777217},
      {4294967296.0f, 16777219},
      {1099511627776.0f, 0xFFFFFFFFull},
      {-1099511627776.5f, 0x100000001ull},
      {9.2233715e18f, (1ull << 53) + 1},
      {-9.2233715e18f, 0x8000000000000000ull},
      {3.0e9f, 0x7FFFFFFFFFFFFFFFull},
      {123456789.0f, 0xFFFFFFFFFFFFFFFEull},
      {2.5e12f, 0x0000008000000080ull},
  };
  for (const char *Cast : Casts) {
    // The kernel is written out here because intrinsicKernel gives all operands one type, while
    // these casts need a float from word 0 and an i64 from word 1.
    const std::string Kernel =
        std::string("target triple = \"zyt64\"\n"
                    "@in = addrspace(1) global [4 x i64] zeroinitializer, align 8\n"
                    "@out = addrspace(1) global [4 x i64] zeroinitializer, align 8\n"
                    "define spir_kernel void @k() {\nentry:\n"
                    "  %pf = bitcast [4 x i64] addrspace(1)* @in to float addrspace(1)*\n"
                    "  %f = load float, float addrspace(1)* %pf\n"
                    "  %pi = getelementptr [4 x i64], [4 x i64] addrspace(1)* @in, i32 0, i32 1\n"
                    "  %i = load i64, i64 addrspace(1)* %pi\n"
                    "  %q = getelementptr [4 x i64], [4 x i64] addrspace(1)* @out, i32 0, i32 0\n"
                    "  ") +
        Cast + "\n  ret void\n}\n!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n";
    const bool Unsigned = std::string(Cast).find("fptoui") != std::string::npos;
    // Every pair feeds every cast, and each cast uses just one half of it. The integer 16777219
    // tests rounding: it lies midway between the floats 16777218 and 16777220, and rounding to
    // even gives the latter.
    for (const auto &In : Inputs) {
      if (Unsigned && In.first < 0)
        continue; // undefined in IR
      // Unlike the tests above, no reference is computed here: run does the comparison itself and
      // reports a mismatch as text in Difference, so an empty string is the passing result.
      ExecutionOutcome Out = WriterExecution::run(
          Kernel, {{"in", bytesOf<uint64_t>({floatBits(In.first), In.second})}});
      ASSERT_TRUE(Out.Ran) << Cast << ": " << Out.Problem;
      EXPECT_TRUE(Out.Difference.empty())
          << Cast << " f=" << In.first << " i=" << In.second << ": " << Out.Difference;
    }
  }
}

} // namespace
