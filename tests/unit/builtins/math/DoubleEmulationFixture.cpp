// The module of double operations and its run through the emulation.
#include "DoubleEmulationFixture.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <random>

using namespace llvm;

namespace pxc::test {

namespace {

// The position is the LLVM predicate number, which emu_cmp0 to emu_cmp15 carry in their names. The
// number is a set of bits: 1 for equal, 2 for greater, 4 for less, 8 for unordered. So 5 is "ole"
// (4 + 1) and 13 is "ule" (8 + 4 + 1). Reordering the table would break the match with the switch
// in EveryPredicateAgainstTheHost.
const char *const Predicates[16] = {"false", "oeq", "ogt", "oge", "olt", "ole", "one", "ord",
                                    "uno",   "ueq", "ugt", "uge", "ult", "ule", "une", "true"};

// Name is the part after "emu_" and Op an LLVM opcode: ("rem", "frem") gives @emu_rem with the
// body "%r = frem double %a, %b".
std::string binaryInstruction(const std::string &Name, const std::string &Op) {
  return "define double @emu_" + Name + "(double %a, double %b) {\n  %r = " + Op +
         " double %a, %b\n  ret double %r\n}\n";
}

// The declaration follows the definition that calls it, which textual IR permits. Since a
// declaration comes with each call of this helper, a callee may be passed only once per module: a
// second declaration of the same name is a parse error. The two helpers below share this rule.
std::string unaryCall(const std::string &Name, const std::string &Callee) {
  return "define double @emu_" + Name + "(double %a) {\n  %r = call double @" + Callee +
         "(double %a)\n  ret double %r\n}\ndeclare double @" + Callee + "(double)\n";
}

std::string binaryCall(const std::string &Name, const std::string &Callee) {
  return "define double @emu_" + Name + "(double %a, double %b) {\n  %r = call double @" + Callee +
         "(double %a, double %b)\n  ret double %r\n}\ndeclare double @" + Callee +
         "(double, double)\n";
}

std::string ternaryCall(const std::string &Name, const std::string &Callee) {
  return "define double @emu_" + Name +
         "(double %a, double %b, double %c) {\n  %r = call double @" + Callee +
         "(double %a, double %b, double %c)\n  ret double %r\n}\ndeclare double @" + Callee +
         "(double, double, double)\n";
}

// From and To are spelled as IR types: ("to_i8", "fptosi", "double", "i8") gives "define i8
// @emu_to_i8(double %a)" around "fptosi double %a to i8".
std::string conversion(const std::string &Name, const std::string &Op, const std::string &From,
                       const std::string &To) {
  return "define " + To + " @emu_" + Name + "(" + From + " %a) {\n  %r = " + Op + " " + From +
         " %a to " + To + "\n  ret " + To + " %r\n}\n";
}

} // namespace

// Builds the module as text, one operation to a function, so that a wrong result points at one
// operation. The text is parsed only in DoubleRun::compile, where a mistake in it shows as a null
// module. The tests find the functions by these names, so a rename has to be made on both sides.
std::string doubleOperationsModule() {
  std::string S = OpenCLModuleHead;
  S += binaryInstruction("add", "fadd") + binaryInstruction("sub", "fsub") +
       binaryInstruction("mul", "fmul") + binaryInstruction("div", "fdiv") +
       binaryInstruction("rem", "frem");
  // A true fneg, not a subtraction from zero: it flips the sign bit alone, NaNs included, which is
  // what the test of neg expects.
  S += "define double @emu_neg(double %a) {\n  %r = fneg double %a\n  ret double %r\n}\n";
  S += ternaryCall("fma", "llvm.fma.f64") + ternaryCall("fmuladd", "llvm.fmuladd.f64") +
       ternaryCall("lrp", "llvm.zyt.lrp.f64");
  // Each pair is the name after "emu_" and the intrinsic behind it. roundeven and round differ
  // only on ties: 2.5 goes to 2.0 in the first and to 3.0 in the second.
  const char *Unary[][2] = {{"fabs", "llvm.fabs.f64"},           {"ceil", "llvm.ceil.f64"},
                            {"floor", "llvm.floor.f64"},         {"trunc", "llvm.trunc.f64"},
                            {"roundeven", "llvm.roundeven.f64"}, {"round", "llvm.round.f64"},
                            {"sqrt", "llvm.sqrt.f64"},           {"recip", "llvm.zyt.recip.f64"},
                            {"rsqrt", "llvm.zyt.rsqrt.f64"},     {"frac", "llvm.zyt.frac.f64"}};
  for (auto &U : Unary)
    S += unaryCall(U[0], U[1]);
  S += binaryCall("copysign", "llvm.copysign.f64") + binaryCall("maxnum", "llvm.maxnum.f64") +
       binaryCall("minnum", "llvm.minnum.f64");
  // Written out because the helpers above handle scalar operands only.
  S += "define double @emu_dot3(<3 x double> %a, <3 x double> %b) {\n"
       "  %r = call double @llvm.zyt.dot.v3f64(<3 x double> %a, <3 x double> %b)\n"
       "  ret double %r\n}\n"
       "declare double @llvm.zyt.dot.v3f64(<3 x double>, <3 x double>)\n";
  for (int P = 0; P < 16; ++P)
    S += "define i1 @emu_cmp" + std::to_string(P) + "(double %a, double %b) {\n  %r = fcmp " +
         Predicates[P] + " double %a, %b\n  ret i1 %r\n}\n";
  S += conversion("to_float", "fptrunc", "double", "float") +
       conversion("to_half", "fptrunc", "double", "half") +
       conversion("from_float", "fpext", "float", "double") +
       conversion("from_half", "fpext", "half", "double");
  // An IR integer type has no sign, so the signed and unsigned forms both use i8 to i64 and the
  // opcode makes the difference: the byte 0xFF becomes -1.0 through sitofp and 255.0 through
  // uitofp.
  for (const char *W : {"8", "16", "32", "64"}) {
    S += conversion(std::string("from_i") + W, "sitofp", std::string("i") + W, "double");
    S += conversion(std::string("from_u") + W, "uitofp", std::string("i") + W, "double");
    S += conversion(std::string("to_i") + W, "fptosi", "double", std::string("i") + W);
    S += conversion(std::string("to_u") + W, "fptoui", "double", std::string("i") + W);
  }
  // Two-lane forms, which show whether the emulation also handles vectors. The suffix 2 is the
  // lane count, as in from_i32_2.
  S += "define <2 x double> @emu_add2(<2 x double> %a, <2 x double> %b) {\n"
       "  %r = fadd <2 x double> %a, %b\n  ret <2 x double> %r\n}\n"
       "define <2 x i1> @emu_lt2(<2 x double> %a, <2 x double> %b) {\n"
       "  %r = fcmp olt <2 x double> %a, %b\n  ret <2 x i1> %r\n}\n"
       "define <2 x double> @emu_fabs2(<2 x double> %a) {\n"
       "  %r = call <2 x double> @llvm.fabs.v2f64(<2 x double> %a)\n  ret <2 x double> %r\n}\n"
       "declare <2 x double> @llvm.fabs.v2f64(<2 x double>)\n"
       "define <2 x double> @emu_from_float2(<2 x float> %a) {\n"
       "  %r = fpext <2 x float> %a to <2 x double>\n  ret <2 x double> %r\n}\n"
       "define <2 x float> @emu_to_float2(<2 x double> %a) {\n"
       "  %r = fptrunc <2 x double> %a to <2 x float>\n  ret <2 x float> %r\n}\n"
       "define <2 x double> @emu_from_i32_2(<2 x i32> %a) {\n"
       "  %r = sitofp <2 x i32> %a to <2 x double>\n  ret <2 x double> %r\n}\n"
       "define <2 x i32> @emu_to_i32_2(<2 x double> %a) {\n"
       "  %r = fptosi <2 x double> %a to <2 x i32>\n  ret <2 x i32> %r\n}\n";
  // The single-precision seed itself, as the host serves it.
  S += "define float @emu_recipf(float %a) {\n"
       "  %r = call float @llvm.zyt.recip.f32(float %a)\n  ret float %r\n}\n"
       "declare float @llvm.zyt.recip.f32(float)\n";
  return S;
}

std::vector<std::string> doubleLeftovers(Module &M) {
  std::vector<std::string> Found;
  // Looks through vectors, so that <2 x double> counts as double too.
  auto IsDouble = [](Type *T) { return T->getScalarType()->isDoubleTy(); };
  for (Function &F : M) {
    for (Instruction &I : instructions(F)) {
      bool Arithmetic;
      // Only opcodes that compute on floating-point values are listed. Loads, stores, bitcasts,
      // selects, phis and lane moves fall to the default, as they may carry a double without doing
      // arithmetic on it.
      switch (I.getOpcode()) {
      case Instruction::FNeg:
      case Instruction::FAdd:
      case Instruction::FSub:
      case Instruction::FMul:
      case Instruction::FDiv:
      case Instruction::FRem:
      case Instruction::FCmp:
      case Instruction::FPToUI:
      case Instruction::FPToSI:
      case Instruction::UIToFP:
      case Instruction::SIToFP:
      case Instruction::FPTrunc:
      case Instruction::FPExt:
        Arithmetic = true;
        break;
      default:
        Arithmetic = false;
      }
      // Both ends are checked because either may be the only double: fcmp and fptosi have a double
      // operand but another result type, while fpext and sitofp have a double result from another
      // operand type.
      if (Arithmetic && (IsDouble(I.getType()) || IsDouble(I.getOperand(0)->getType())))
        Found.push_back(F.getName().str() + ": " + I.getOpcodeName());
      // An indirect call has no called function and is passed over. So is a call of a function
      // with a body, whose own instructions the outer loop visits. An intrinsic counts if its
      // result or any parameter is a double.
      if (auto *Call = dyn_cast<CallInst>(&I))
        if (Function *Callee = Call->getCalledFunction())
          if (Callee->isDeclaration() && Callee->getName().startswith("llvm.") &&
              (IsDouble(Callee->getReturnType()) ||
               any_of(Callee->args(), [&](Argument &A) { return IsDouble(A.getType()); })))
            Found.push_back(F.getName().str() + ": call " + Callee->getName().str());
    }
  }
  return Found;
}

// Each argument sits in the low bytes of its 64-bit word, and the size tells how many of them
// count: a half is passed as its 16-bit pattern with size 2. This relies on a little-endian host.
// Sizes needs one entry per argument, and ResultSize must not exceed 8, the room in Result.
uint64_t DoubleRun::callBits(const char *Fn, std::vector<uint64_t> Args, std::vector<size_t> Sizes,
                             size_t ResultSize) {
  std::vector<const void *> Pointers;
  // The loop variable has to be a reference: the pointers must lead to the elements of Args, which
  // stay in place until the call is done, and not to a copy that ends with each round.
  for (const uint64_t &A : Args)
    Pointers.push_back(&A);
  // Zeroed first, so that the bytes above a narrower result read as zero and callers can compare
  // the whole word, as the to_float checks do.
  uint64_t Result = 0;
  // The module's names carry a prefix: "fma" or "sqrt" alone would be the
  // process's libm.
  J->callRaw(std::string("emu_") + Fn, &Result, ResultSize, Pointers, Sizes);
  return Result;
}

// If the text does not parse, J stays null and ok() is false; jit() and module() must not be used
// then.
void DoubleRun::compile(jit::JitOptions Options) {
  M = jit::parseModule(*Ctx, doubleOperationsModule());
  if (!M)
    return;
  // These two settings replace whatever the caller passed; the others, such as perturbFloatRoots,
  // are kept.
  Options.runBuiltinsWriter = false;
  Options.pipeline = "double-support";
  J = std::make_unique<jit::JitModule>(*M, std::move(Options));
}

// Two NaNs count as equal whatever their payloads. A NaN against a number gives the largest value,
// which fails any bound a test sets.
uint64_t ulpDistance(uint64_t A, uint64_t B) {
  if (isNaNBits(A) || isNaNBits(B))
    return isNaNBits(A) && isNaNBits(B) ? 0 : UINT64_MAX;
  // Maps the sign-and-magnitude pattern onto one signed line, where neighbouring doubles differ by
  // 1. Both zeros land on 0, and the smallest subnormals on 1 and -1, so those are 2 apart.
  // Infinity follows the largest finite value directly, so an overflow by one step counts as 1.
  auto Ordered = [](uint64_t X) {
    int64_t Magnitude = int64_t(X & 0x7FFFFFFFFFFFFFFFull);
    return (X >> 63) ? -Magnitude : Magnitude;
  };
  int64_t D = Ordered(A) - Ordered(B);
  return D < 0 ? uint64_t(-D) : uint64_t(D);
}

std::vector<uint64_t> hardDoubles() {
  // Given as patterns because decimal literals cannot express NaN payloads. Tests pair this list
  // with itself, so the work grows with the square of its length.
  std::vector<uint64_t> V = {
      0x0000000000000000ull, 0x8000000000000000ull, // zeros
      0x0000000000000001ull, 0x8000000000000001ull, // smallest subnormals
      0x000FFFFFFFFFFFFFull, 0x800FFFFFFFFFFFFFull, // largest subnormals
      0x0010000000000000ull, 0x8010000000000000ull, // smallest normals
      0x7FEFFFFFFFFFFFFFull, 0xFFEFFFFFFFFFFFFFull, // largest finite
      0x7FF0000000000000ull, 0xFFF0000000000000ull, // infinities
      0x7FF8000000000000ull, 0xFFF8000000000123ull, // quiet NaNs
      0x7FF0000000000001ull, 0xFFF4000000000000ull, // signalling NaNs
      0x3FF0000000000000ull, 0xBFF0000000000000ull, // +-1
      0x3FF0000000000001ull, 0x3FEFFFFFFFFFFFFFull, // 1 + ulp, 1 - ulp/2
      0x4330000000000000ull, 0x4340000000000000ull, // 2^52, 2^53
      0x4330000000000001ull, 0x432FFFFFFFFFFFFFull, // 2^52 + 1, 2^52 - 0.5
      0x7FE0000000000000ull, 0x7FD0000000000000ull, // 2^1023, 2^1022
      0x0020000000000000ull, 0x3CA0000000000000ull, // 2^-1021, 2^-53
  };
  // Ties for the roundings, and values at the edges of the integer types: 9.2233720368547758e18 is
  // 2^63 and 1.8446744073709552e19 is 2^64. 1e-308 is subnormal, and 4.9e-324 * 3 has the bit
  // pattern 3.
  for (double D : {0.5,
                   1.5,
                   2.5,
                   3.5,
                   -2.5,
                   -0.5,
                   0.75,
                   -0.75,
                   0.1,
                   1.0 / 3,
                   2.0,
                   3.0,
                   10.0,
                   1e308,
                   -1e308,
                   1e-308,
                   4.9e-324 * 3,
                   123456789.0,
                   -2147483648.0,
                   2147483647.5,
                   4294967295.0,
                   4294967296.0,
                   -1.0e10,
                   9.2233720368547758e18,
                   -9.2233720368547758e18,
                   1.8446744073709552e19,
                   65535.5,
                   -32768.0,
                   32767.9})
    V.push_back(bitsOf(D));
  return V;
}

// The same seed gives the same values in every run, so a failure can be repeated. With Spread 0
// the raw pattern is used, and about one in 1024 is a zero, subnormal, infinity or NaN.
std::vector<uint64_t> randomDoubles(unsigned Count, uint64_t Seed, unsigned Spread) {
  std::mt19937_64 Gen(Seed);
  std::vector<uint64_t> V;
  for (unsigned I = 0; I < Count; ++I) {
    uint64_t Bits = Gen();
    if (Spread) {
      // Spread 3 gives exponent fields 1020 to 1026, that is magnitudes from 0.125 to just under
      // 16. Spread must stay at or below 1022: then the field lies in 1 to 2045 and the value is a
      // normal number.
      uint64_t Exp = 1023 - Spread + Gen() % (2 * Spread + 1);
      // The mask keeps the sign and the 52 fraction bits and clears the 11 exponent bits for the
      // new field.
      Bits = (Bits & 0x800FFFFFFFFFFFFFull) | (Exp << 52);
    }
    V.push_back(Bits);
  }
  return V;
}

} // namespace pxc::test
