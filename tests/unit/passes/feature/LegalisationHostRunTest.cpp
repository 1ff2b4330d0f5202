// Integers of odd widths rebuilt on vectors must compute what they
// computed before: every operator, compare, cast and bit count at i24, i40
// and i48 runs on the host before and after the legalisation, over edge
// values and a fixed pseudo-random sample. So must integers of widths that
// are no whole number of bytes, widened to whole bytes: every operator,
// compare and cast at i2 to i20, over every value of the narrow ones.
#include "Support/PassHostRun.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::PassHostRun;

// Named: the unity build joins this file with other host-run tests.
namespace legalisation_run {

const std::vector<unsigned> ByteWidths = {24, 40, 48};
const std::vector<unsigned> SubByteWidths = {2, 3, 5, 12, 20};
const char *const Operators[] = {"add", "sub",  "mul",  "udiv", "sdiv", "urem", "srem",
                                 "shl", "lshr", "ashr", "and",  "or",   "xor"};
const char *const Predicates[] = {"eq",  "ne",  "ult", "ule", "ugt",
                                  "uge", "slt", "sle", "sgt", "sge"};
const char *const Counts[] = {"ctpop", "ctlz", "cttz"};

bool isShift(const std::string &Op) { return Op == "shl" || Op == "lshr" || Op == "ashr"; }

std::string ty(unsigned N) { return "i" + std::to_string(N); }

// f(a, b): the operator on the low N bits of a and b, the result taken back
// to 64 bits by zext ("_z") or sext ("_s"). Shift amounts stay below N;
// divisors are never 0, nor -1 from 3 bits up (the only odd i2 values are
// 1 and -1, so signed division is not run at 2 bits).
std::string operatorFunction(const std::string &Op, unsigned N, const char *Ext) {
  std::string T = ty(N);
  std::string IR = "define i64 @" + Op + "_" + std::to_string(N) + "_" + Ext[0] +
                   "(i64 %a, i64 %b) {\n  %x = trunc i64 %a to " + T + "\n";
  if (isShift(Op)) {
    IR += "  %bb = urem i64 %b, " + std::to_string(N) + "\n";
  } else if (Op == "udiv" || Op == "sdiv" || Op == "urem" || Op == "srem") {
    IR += "  %bc = and i64 %b, " + std::to_string(~(uint64_t(1) << (N - 2))) + "\n";
    IR += "  %bb = or i64 %bc, 1\n";
  } else {
    IR += "  %bb = or i64 %b, 0\n";
  }
  IR += "  %y = trunc i64 %bb to " + T + "\n";
  IR += "  %r = " + Op + " " + T + " %x, %y\n";
  IR += "  %w = " + std::string(Ext) + " " + T + " %r to i64\n  ret i64 %w\n}\n";
  return IR;
}

std::string compareFunction(const std::string &Pred, unsigned N) {
  std::string T = ty(N);
  return "define i64 @icmp_" + Pred + "_" + std::to_string(N) +
         "(i64 %a, i64 %b) {\n  %x = trunc i64 %a to " + T + "\n  %y = trunc i64 %b to " + T +
         "\n  %c = icmp " + Pred + " " + T + " %x, %y\n  %w = zext i1 %c to i64\n  ret i64 %w\n}\n";
}

std::string countFunction(const std::string &Count, unsigned N) {
  std::string T = ty(N);
  std::string Extra = Count == "ctpop" ? "" : ", i1 false";
  return "declare " + T + " @llvm." + Count + "." + T + "(" + T + (Count == "ctpop" ? "" : ", i1") +
         ")\n" + "define i64 @" + Count + "_" + std::to_string(N) +
         "(i64 %a, i64 %b) {\n  %x = trunc i64 %a to " + T + "\n  %c = call " + T + " @llvm." +
         Count + "." + T + "(" + T + " %x" + Extra + ")\n  %w = zext " + T +
         " %c to i64\n  ret i64 %w\n}\n";
}

// Signed and unsigned integers to double, read back as bits.
std::string conversionFunction(const char *Op, unsigned N) {
  std::string T = ty(N);
  return "define i64 @" + std::string(Op) + "_" + std::to_string(N) +
         "(i64 %a, i64 %b) {\n  %x = trunc i64 %a to " + T + "\n  %f = " + Op + " " + T +
         " %x to double\n  %w = bitcast double %f to i64\n  ret i64 %w\n}\n";
}

bool runsAt(const std::string &Op, unsigned N) { return N > 2 || (Op != "sdiv" && Op != "srem"); }

// Bit counts are calls, which only the whole-byte widths rebuild.
std::vector<std::string> functionNames(const std::vector<unsigned> &Widths, bool WithCounts) {
  std::vector<std::string> Names;
  for (unsigned N : Widths) {
    for (const char *Op : Operators)
      for (const char *Ext : {"z", "s"})
        if (runsAt(Op, N))
          Names.push_back(std::string(Op) + "_" + std::to_string(N) + "_" + Ext);
    for (const char *Pred : Predicates)
      Names.push_back(std::string("icmp_") + Pred + "_" + std::to_string(N));
    if (WithCounts)
      for (const char *Count : Counts)
        Names.push_back(std::string(Count) + "_" + std::to_string(N));
    for (const char *Op : {"sitofp", "uitofp"})
      Names.push_back(std::string(Op) + "_" + std::to_string(N));
  }
  return Names;
}

std::string buildModule(const std::vector<unsigned> &Widths, bool WithCounts) {
  std::string IR = "target triple = \"zyt64\"\n";
  for (unsigned N : Widths) {
    for (const char *Op : Operators)
      for (const char *Ext : {"zext", "sext"})
        if (runsAt(Op, N))
          IR += operatorFunction(Op, N, Ext);
    for (const char *Pred : Predicates)
      IR += compareFunction(Pred, N);
    if (WithCounts)
      for (const char *Count : Counts)
        IR += countFunction(Count, N);
    for (const char *Op : {"sitofp", "uitofp"})
      IR += conversionFunction(Op, N);
  }
  return IR;
}

// The width in a function name: its first part made of digits.
unsigned widthOf(const std::string &Name) {
  size_t At = Name.find_first_of("0123456789");
  return unsigned(std::strtoul(Name.c_str() + At, nullptr, 10));
}

std::vector<uint64_t> operands(unsigned N) {
  uint64_t Mask = (uint64_t(1) << N) - 1;
  std::vector<uint64_t> Values = {0,
                                  1,
                                  2,
                                  Mask,
                                  Mask - 1,
                                  Mask >> 1,
                                  (Mask >> 1) + 1,
                                  0xFF,
                                  0x100,
                                  0xFFFF,
                                  0x10000,
                                  uint64_t(1) << (N - 8),
                                  0x123456789ABCDEFull};
  std::mt19937_64 Random(N);
  for (int I = 0; I < 24; ++I)
    Values.push_back(Random());
  return Values;
}

TEST(LegaliseTypes, OddWidthsComputeWhatTheyComputedBefore) {
  std::string IR = buildModule(ByteWidths, true);
  PassHostRun Before(IR, "");
  PassHostRun After(IR, "legalise-types");
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  for (const std::string &Name : functionNames(ByteWidths, true)) {
    unsigned N = widthOf(Name);
    for (uint64_t A : operands(N))
      for (uint64_t B : operands(N))
        ASSERT_EQ(After.J->call<uint64_t>(Name, A, B), Before.J->call<uint64_t>(Name, A, B))
            << Name << "(" << A << ", " << B << ")";
  }
}

// Every value below 2^N (with bits above N set in some, which the
// truncation drops), or for wider N edge values and a sample.
std::vector<uint64_t> subByteOperands(unsigned N) {
  uint64_t Mask = (uint64_t(1) << N) - 1;
  std::vector<uint64_t> Values;
  if (N <= 5) {
    for (uint64_t V = 0; V <= Mask; ++V)
      Values.push_back(V | (V << N << 7));
    return Values;
  }
  Values = {0, 1, 2, Mask, Mask - 1, Mask >> 1, (Mask >> 1) + 1, ~uint64_t(0)};
  std::mt19937_64 Random(N);
  for (int I = 0; I < 24; ++I)
    Values.push_back(Random());
  return Values;
}

TEST(LegaliseTypes, SubByteWidthsComputeWhatTheyComputedBefore) {
  std::string IR = buildModule(SubByteWidths, false);
  PassHostRun Before(IR, "");
  PassHostRun After(IR, "legalise-types");
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  for (const std::string &Name : functionNames(SubByteWidths, false)) {
    unsigned N = widthOf(Name);
    for (uint64_t A : subByteOperands(N))
      for (uint64_t B : subByteOperands(N))
        ASSERT_EQ(After.J->call<uint64_t>(Name, A, B), Before.J->call<uint64_t>(Name, A, B))
            << Name << "(" << A << ", " << B << ")";
  }
}

} // namespace legalisation_run
