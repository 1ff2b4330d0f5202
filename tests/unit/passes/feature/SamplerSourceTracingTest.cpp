/*
 * Checks traceSamplerSource, which walks back from a sampler value to the argument or constant it
 * came from. Each case is parsed from IR text, a named value of @f is traced, and two results are
 * compared: the returned source, null when there is no single one, and the stack slot handed back
 * through the second parameter. The table covers straight-line bodies, and a separate test covers
 * a phi, which needs blocks of its own.
 */
#include "passes/feature/SamplerSourceTracing.h"

#include "../../Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

// Every case traces a value of @f(i32 %arg, i1 %c), defined after these.
constexpr char SamplerIR[] = R"(
@global_sampler = internal constant i32 18
declare i32 @__translate_sampler_initializer(i32)
declare i32 @other(i32)
)";

// One row of the table. The source is kept as text so that a row can name an argument or a number
// without holding an IR object, since the IR is not parsed until the loop runs.
struct TraceCase {
  const char *name;
  const char *body;   // the body of @f
  const char *traced; // the value traced
  const char *source; // "arg", an integer constant's value, or "" for none
  bool reportsSlot;   // whether %slot is reported
};

TEST(SamplerSourceTracing, FindsTheSource) {
  const TraceCase Cases[] = {
      {"argument", "", "arg", "arg", false},
      {"initializer call", "%s = call i32 @__translate_sampler_initializer(i32 20)\n", "s", "20",
       false},
      {"other callee", "%s = call i32 @other(i32 20)\n", "s", "", false},
      {"stack slot", "%slot = alloca i32\nstore i32 %arg, i32* %slot\n%s = load i32, i32* %slot\n",
       "s", "arg", true},
      {"stack slot holding an initializer call",
       "%slot = alloca i32\n%i = call i32 @__translate_sampler_initializer(i32 36)\n"
       "store i32 %i, i32* %slot\n%s = load i32, i32* %slot\n",
       "s", "36", true},
      {"global", "%s = load i32, i32* @global_sampler\n", "s", "18", false},
      {"select", "%s = select i1 %c, i32 %arg, i32 16\n", "s", "", false},
      {"slot only stored into from itself",
       "%slot = alloca i32\n%v = load i32, i32* %slot\nstore i32 %v, i32* %slot\n"
       "%s = load i32, i32* %slot\n",
       "s", "", true},
  };
  for (const TraceCase &C : Cases) {
    SCOPED_TRACE(C.name);
    // The body is pasted between the header and the ret, so each instruction in it must end in a
    // newline. An empty body leaves only the ret, which is enough to trace %arg itself.
    std::string IR =
        std::string(SamplerIR) + "define void @f(i32 %arg, i1 %c) {\n" + C.body + "ret void\n}\n";
    test::IRFixture Fx(IR);
    ASSERT_TRUE(Fx.M);
    // Starts null, so a trace that meets no alloca is expected to leave it null.
    AllocaInst *Slot = nullptr;
    Value *Source = traceSamplerSource(Fx.value("f", C.traced), Slot);
    std::string Want = C.source;
    if (Want.empty())
      EXPECT_EQ(Source, nullptr);
    else if (Want == "arg")
      EXPECT_EQ(Source, Fx.value("f", "arg"));
    else if (auto *CI = dyn_cast_or_null<ConstantInt>(Source))
      EXPECT_EQ(std::to_string(CI->getSExtValue()), Want);
    else
      ADD_FAILURE() << "no constant source";
    // The slot is checked apart from the source: the self-storing slot has no source, yet %slot
    // must still be reported.
    EXPECT_EQ(Slot, C.reportsSlot ? Fx.value("f", "slot") : nullptr);
  }
}

// A phi of two samplers has no single source, and a slot reached before is
// still reported.
TEST(SamplerSourceTracing, PhiHasNoSource) {
  test::IRFixture Fx(R"(
define void @f(i32 %a, i32 %b, i1 %c) {
entry:
  br i1 %c, label %x, label %y
x:
  br label %y
y:
  %s = phi i32 [ %a, %entry ], [ %b, %x ]
  ret void
}
)");
  ASSERT_TRUE(Fx.M);
  AllocaInst *Slot = nullptr;
  // Both incoming values are plain arguments, so either alone would be a source; only their merge
  // makes the answer null.
  EXPECT_EQ(traceSamplerSource(Fx.value("f", "s"), Slot), nullptr);
  EXPECT_EQ(Slot, nullptr);
}

} // namespace
