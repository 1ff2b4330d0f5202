// Random functions in the manner of llvm-stress, restricted to the odd
// widths i24, i40, i48 and i96: chains of arithmetic, shifts, compares and
// selects, casts between the widths, bit counts, branches joined by phis,
// and loads and stores of those widths at byte offsets of a buffer. Each
// runs on the host before and after the legalisation on a table of
// operands and must return the same value and leave the same bytes.
// (llvm-stress itself has no way to choose the widths, and its functions
// loop on their own values, so they are generated here.)
#include "Support/PassHostRun.h"
#include "Support/Passes.h"

#include "passes/feature/LegaliseTypesPass.h"

#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

using pxc::test::PassHostRun;

// Named: the unity build joins this file with other host-run tests.
namespace legalisation_stress {

const unsigned StressWidths[] = {24, 40, 48, 96};
constexpr unsigned BufferBytes = 64;

std::string typeOf(unsigned W) { return "i" + std::to_string(W); }

class StressFunction {
public:
  // Unruled: also the operations the legalisation has no rule for at 96
  // bits (products, quotients, arithmetic shifts, sign extension).
  StressFunction(unsigned Seed, unsigned Steps, bool Unruled = false)
      : Unruled(Unruled), Random(Seed), Name("stress_" + std::to_string(Seed)) {
    Text = "define i64 @" + Name + "(i64 %a, i64 %b, i64 %c, i8 addrspace(1)* %m) {\nentry:\n";
    for (unsigned W : StressWidths)
      seed(W);
    for (unsigned I = 0; I < Steps; ++I)
      step();
    finish();
  }

  const std::string &name() const { return Name; }
  const std::string &text() const { return Text; }
  // The intrinsics it calls, one declaration each.
  const std::set<std::string> &declarations() const { return Declarations; }

private:
  struct Value {
    std::string Name;
    unsigned Width;
  };

  unsigned pick(unsigned N) { return unsigned(Random() % N); }
  unsigned anyWidth() { return StressWidths[pick(4)]; }

  std::string fresh() { return "%v" + std::to_string(Counter++); }

  void emit(const std::string &Line) { Text += "  " + Line + "\n"; }

  // A value of width W made from the arguments.
  void seed(unsigned W) {
    const std::string T = typeOf(W), V = fresh();
    if (W < 64) {
      emit(V + " = trunc i64 %a to " + T);
    } else {
      const std::string Low = fresh(), High = fresh(), Shifted = fresh();
      emit(Low + " = zext i64 %a to " + T);
      emit(High + " = zext i64 %b to " + T);
      emit(Shifted + " = shl " + T + " " + High + ", 40");
      emit(V + " = xor " + T + " " + Low + ", " + Shifted);
    }
    Values.push_back({V, W});
    // A second one from %c, so that binary operators meet two inputs.
    const std::string C = fresh();
    if (W < 64)
      emit(C + " = trunc i64 %c to " + T);
    else
      emit(C + (Unruled ? " = sext" : " = zext") + " i64 %c to " + T);
    Values.push_back({C, W});
  }

  const Value &operandOf(unsigned W) {
    std::vector<const Value *> Same;
    for (const Value &V : Values)
      if (V.Width == W)
        Same.push_back(&V);
    // Recent values are likelier, so that chains grow deep.
    unsigned I = pick(unsigned(Same.size()));
    unsigned J = pick(unsigned(Same.size()));
    return *Same[I > J ? I : J];
  }

  std::string binary(unsigned W) {
    const std::string T = typeOf(W);
    const std::string X = operandOf(W).Name, Y = operandOf(W).Name, R = fresh();
    // Products, quotients and arithmetic shifts exist up to 64 bits only.
    static const char *const Wide[] = {"add", "sub", "and", "or", "xor", "shl", "lshr"};
    static const char *const Narrow[] = {"add",  "sub", "and",  "or",   "xor",  "shl", "lshr",
                                         "ashr", "mul", "udiv", "sdiv", "urem", "srem"};
    const std::string Op = W > 64 && !Unruled ? Wide[pick(7)] : Narrow[pick(13)];
    std::string Right = Y;
    if (Op == "shl" || Op == "lshr" || Op == "ashr") {
      // Below the width: modulo it up to 64 bits, the low six bits above.
      Right = fresh();
      if (W > 64 && !Unruled)
        emit(Right + " = and " + T + " " + Y + ", 63");
      else
        emit(Right + " = urem " + T + " " + Y + ", " + std::to_string(W));
    } else if (Op == "udiv" || Op == "sdiv" || Op == "urem" || Op == "srem") {
      // Never 0, never -1 (bit W-2 clear).
      const std::string Cleared = fresh();
      Right = fresh();
      emit(Cleared + " = and " + T + " " + Y + ", " + std::to_string(~(int64_t(1) << (W - 2))));
      emit(Right + " = or " + T + " " + Cleared + ", 1");
    }
    emit(R + " = " + Op + " " + T + " " + X + ", " + Right);
    return R;
  }

  std::string compareAndSelect(unsigned W) {
    static const char *const Predicates[] = {"eq",  "ne",  "ult", "ule", "ugt",
                                             "uge", "slt", "sle", "sgt", "sge"};
    const std::string T = typeOf(W), C = fresh(), R = fresh();
    emit(C + " = icmp " + Predicates[pick(10)] + " " + T + " " + operandOf(W).Name + ", " +
         operandOf(W).Name);
    emit(R + " = select i1 " + C + ", " + T + " " + operandOf(W).Name + ", " + T + " " +
         operandOf(W).Name);
    return R;
  }

  // From another width to W, by extension or truncation.
  std::string cast(unsigned W) {
    unsigned From = anyWidth();
    if (From == W)
      From = W == 96 ? 24 : 96;
    const std::string R = fresh();
    // Sign extension exists up to 64 bits only.
    const std::string Op = From > W ? "trunc" : (W < 64 || Unruled) && pick(2) ? "sext" : "zext";
    emit(R + " = " + Op + " " + typeOf(From) + " " + operandOf(From).Name + " to " + typeOf(W));
    return R;
  }

  std::string count(unsigned W) {
    static const char *const Counts[] = {"ctpop", "ctlz", "cttz"};
    const std::string Count = Counts[pick(3)], T = typeOf(W), R = fresh();
    const std::string Callee = "@llvm." + Count + "." + T;
    Declarations.insert(Count == "ctpop" ? "declare " + T + " " + Callee + "(" + T + ")"
                                         : "declare " + T + " " + Callee + "(" + T + ", i1)");
    emit(R + " = call " + T + " " + Callee + "(" + T + " " + operandOf(W).Name +
         (Count == "ctpop" ? ")" : ", i1 false)"));
    return R;
  }

  // A W-bit element at a byte offset of %m, aligned as the offset allows
  // (at most 4).
  std::string address(unsigned W, unsigned &Alignment) {
    const unsigned Offset = pick(BufferBytes - W / 8 + 1);
    Alignment = Offset % 4 == 0 ? 4 : Offset % 2 == 0 ? 2 : 1;
    const std::string Byte = fresh(), P = fresh();
    emit(Byte + " = getelementptr i8, i8 addrspace(1)* %m, i32 " + std::to_string(Offset));
    emit(P + " = bitcast i8 addrspace(1)* " + Byte + " to " + typeOf(W) + " addrspace(1)*");
    return P;
  }

  std::string load(unsigned W) {
    unsigned Alignment;
    const std::string P = address(W, Alignment), R = fresh(), T = typeOf(W);
    emit(R + " = load " + T + ", " + T + " addrspace(1)* " + P + ", align " +
         std::to_string(Alignment));
    return R;
  }

  void store(unsigned W) {
    unsigned Alignment;
    const std::string T = typeOf(W), V = operandOf(W).Name, P = address(W, Alignment);
    emit("store " + T + " " + V + ", " + T + " addrspace(1)* " + P + ", align " +
         std::to_string(Alignment));
  }

  // if (x < y) r = op1 else r = op2, joined by a phi.
  std::string diamond(unsigned W) {
    const std::string T = typeOf(W), C = fresh(), Id = std::to_string(Counter);
    emit(C + " = icmp slt " + T + " " + operandOf(W).Name + ", " + operandOf(W).Name);
    emit("br i1 " + C + ", label %then" + Id + ", label %else" + Id);
    Text += "then" + Id + ":\n";
    const std::string A = binary(W);
    emit("br label %join" + Id);
    Text += "else" + Id + ":\n";
    const std::string B = binary(W);
    emit("br label %join" + Id);
    Text += "join" + Id + ":\n";
    const std::string R = fresh();
    emit(R + " = phi " + T + " [ " + A + ", %then" + Id + " ], [ " + B + ", %else" + Id + " ]");
    return R;
  }

  void step() {
    const unsigned W = anyWidth();
    std::string R;
    switch (pick(12)) {
    case 0:
    case 1:
    case 2:
    case 3:
      R = binary(W);
      break;
    case 4:
      R = compareAndSelect(W);
      break;
    case 5:
    case 6:
      R = cast(W);
      break;
    case 7:
      R = count(W);
      break;
    case 8:
      R = load(W);
      break;
    case 9:
      store(W);
      return;
    default:
      R = diamond(W);
      break;
    }
    // Values made inside a diamond's arms stay there; only the phi joins.
    Values.push_back({R, W});
  }

  // Every value folded into the 64-bit result.
  void finish() {
    std::string Acc = "0";
    for (const Value &V : Values) {
      std::string Wide = V.Name;
      if (V.Width != 64) {
        Wide = fresh();
        emit(Wide + " = " + (V.Width > 64 ? "trunc " : "zext ") + typeOf(V.Width) + " " + V.Name +
             " to i64");
      }
      const std::string Rotated = fresh(), Next = fresh();
      emit(Rotated + " = mul i64 " + Acc + ", 31");
      emit(Next + " = xor i64 " + Rotated + ", " + Wide);
      Acc = Next;
    }
    emit("ret i64 " + Acc);
    Text += "}\n";
  }

  bool Unruled;
  std::mt19937 Random;
  std::string Name, Text;
  std::vector<Value> Values;
  std::set<std::string> Declarations;
  unsigned Counter = 0;
};

TEST(LegaliseTypes, StressFunctionsOfOddWidthsComputeWhatTheyComputedBefore) {
  std::vector<StressFunction> Functions;
  std::string IR = "target triple = \"zyt64\"\n";
  std::set<std::string> Declarations;
  for (unsigned Seed = 1; Seed <= 24; ++Seed) {
    Functions.emplace_back(Seed, 40);
    IR += Functions.back().text();
    Declarations.insert(Functions.back().declarations().begin(),
                        Functions.back().declarations().end());
  }
  for (const std::string &D : Declarations)
    IR += D + "\n";
  PassHostRun Before(IR, "");
  PassHostRun After(IR, "legalise-types");
  ASSERT_TRUE(Before.ok()) << IR;
  ASSERT_TRUE(After.ok()) << IR;
  std::mt19937_64 Random(7);
  std::vector<std::array<uint64_t, 3>> Operands = {
      {0, 0, 0}, {~0ull, ~0ull, ~0ull}, {1, 0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull}};
  for (int I = 0; I < 13; ++I)
    Operands.push_back({Random(), Random(), Random()});
  for (const StressFunction &F : Functions)
    for (const auto &O : Operands) {
      std::array<uint8_t, BufferBytes> MemBefore, MemAfter;
      for (unsigned I = 0; I < BufferBytes; ++I)
        MemBefore[I] = MemAfter[I] = uint8_t(O[0] >> (I % 8 * 8)) ^ uint8_t(I * 37);
      uint8_t *PB = MemBefore.data(), *PA = MemAfter.data();
      const uint64_t Expected = Before.J->call<uint64_t>(F.name(), O[0], O[1], O[2], PB);
      const uint64_t Got = After.J->call<uint64_t>(F.name(), O[0], O[1], O[2], PA);
      ASSERT_EQ(Got, Expected) << F.name() << "(" << O[0] << ", " << O[1] << ", " << O[2] << ")\n"
                               << F.text();
      ASSERT_TRUE(MemAfter == MemBefore) << F.name() << ": memory differs\n" << F.text();
    }
}

// With operations that have no rule at 96 bits the compile fails with an
// internal error, and the module the pass leaves stays valid: the passes
// after it and the verifier meet no half-built phi or dangling use.
TEST(LegaliseTypes, StressFunctionsWithoutRulesFailAndLeaveAValidModule) {
  std::string IR = "target triple = \"zyt64\"\n";
  std::set<std::string> Declarations;
  for (unsigned Seed = 101; Seed <= 124; ++Seed) {
    StressFunction F(Seed, 40, /*Unruled=*/true);
    IR += F.text();
    Declarations.insert(F.declarations().begin(), F.declarations().end());
  }
  for (const std::string &D : Declarations)
    IR += D + "\n";
  pxc::test::PassFixture Fixture(IR);
  ASSERT_TRUE(Fixture.M);
  Fixture.runOnModule(llvm::createModuleToFunctionPassAdaptor(pxc::LegaliseTypesPass()));
  EXPECT_TRUE(Fixture.Errors.hasErrors());
  EXPECT_TRUE(Fixture.verifies());
}

} // namespace legalisation_stress
