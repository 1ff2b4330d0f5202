// The fragment set-up's per-draw sampling adaptations on small modules:
// the selects each sample call becomes, the query bodies (run on the host
// through the JIT harness), and the calls the rewrites must leave alone.
#include "FragmentProgramFixture.h"
#include "JitHarness.h"

#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace pxc;
using namespace llvm;

namespace {

// One sample call of sampler @@s@ in main, nine operands, its value stored.
std::string sampleModule(const char *Result, const char *Pair, const char *Function,
                         unsigned Operands = 9) {
  // Both lists name the same nine operands in the same order, so cutting them at the same count
  // keeps declaration and call in agreement. None of the entries contains a comma of its own,
  // which Cut relies on.
  std::string Params = std::string(Pair) + ", <2 x float>, i32, float, i32, i32, i32, i32, i32";
  std::string Args = std::string(Pair) + " %s, <2 x float> %uv, i32 0, float 0.0, i32 0, i32 0, "
                                         "i32 2, i32 0, i32 0";
  if (Operands < 9) {
    // Cut both lists after Operands entries.
    auto Cut = [&](std::string &List) {
      // Each round moves At to the next comma. With Operands 1 it stops at the first comma and
      // only the pair is left; with 6 it stops at the sixth, which keeps operands 0 to 5. The npos
      // test in the loop also prevents At + 1 from wrapping to 0 and starting the search again.
      size_t At = 0;
      for (unsigned I = 0; I < Operands && At != std::string::npos; ++I)
        At = List.find(',', At + 1);
      if (At != std::string::npos)
        List.resize(At);
    };
    Cut(Params);
    Cut(Args);
  }
  std::string R = Result;
  // The order in main matters to the tests: index call, insertvalue, sample call, then the single
  // store that storedSelect looks at. The two pair types have the same layout, so only the type's
  // name marks a shadow lookup.
  return std::string("%samplerImagePairLocal_s2d = type <{ i32, i32, i32 }>\n") +
         "%samplerImagePairLocal_s2dS = type <{ i32, i32, i32 }>\n" +
         "declare i32 @sampler_index(i32)\n" + "declare " + R + " @\"" + Function + "\"(" + Params +
         ")\n" + "define void @glsl_main(<2 x float> %uv, " + R + "* %out) {\n" +
         "  %i = call i32 @sampler_index(i32 @@s@)\n" + "  %s = insertvalue " + Pair +
         " undef, i32 %i, 2\n" + "  %v = call " + R + " @\"" + Function + "\"(" + Args + ")\n" +
         "  store " + R + " %v, " + R + "* %out\n" + "  ret void\n}\n";
}

SelectInst *storedSelect(Module &M) {
  // The first store decides. Null is the normal answer for a call that was left alone, since the
  // stored value is then the sample call itself and no select.
  for (Instruction &I : instructions(*M.getFunction("glsl_main")))
    if (auto *Store = dyn_cast<StoreInst>(&I))
      return dyn_cast<SelectInst>(Store->getValueOperand());
  return nullptr;
}

StringRef calleeName(Value *V) {
  // Null values, other instructions and indirect calls all give an empty name, so a comparison in
  // a test fails cleanly instead of crashing.
  auto *Call = dyn_cast_or_null<CallInst>(V);
  Function *F = Call ? Call->getCalledFunction() : nullptr;
  return F ? F->getName() : StringRef();
}

// The texel words of an entry.
ConstantTextureData constantEntry(char *Name, std::array<uint32_t, 4> Texel, uint8_t Mask,
                                  uint32_t Comparison = 0, uint8_t Clamp = 0) {
  // Members not set below start at zero. The texel words are raw bits: the depth tests store the
  // pattern of a float in the first one, the others plain integers.
  ConstantTextureData E{};
  E.name = Name;
  std::copy(Texel.begin(), Texel.end(), E.texel);
  E.channelMask = Mask;
  E.comparison = Comparison;
  E.clamp = Clamp;
  return E;
}

// A sampler listed for constant data, storage and screen space: the call
// ends up under three selects, constant data outermost, the sampled value
// innermost; the queries then get their bodies.
TEST(FragmentContextSampling, PrecedenceIsConstantStorageScreenSpace) {
  FragmentProgram P({{"s"}});
  char S[] = "s";
  ConstantTextureData Constant = constantEntry(S, {1, 2, 3, 4}, 0x9);
  AutoPLSMapping Storage{S, 2, 1};
  char *ScreenSpace[] = {S};
  P.State.constantTexDataCount = 1;
  P.State.constantTexData = &Constant;
  P.State.autoPLSMappingCount = 1;
  P.State.autoPLSMappings = &Storage;
  P.State.screenSpaceSamplerCount = 1;
  P.State.screenSpaceSamplers = ScreenSpace;
  LLVMContext Ctx;
  auto M = parse(
      Ctx, P.withIds(sampleModule("<4 x float>", "%samplerImagePairLocal_s2d", "VEM::Sample.2D")));
  ASSERT_TRUE(M);
  // The sample call is the third instruction of main, after the index call and the insertvalue. It
  // has to be picked up before the rewrites, which add instructions and shift positions.
  CallInst *Sample =
      cast<CallInst>(&*std::next(instructions(*M->getFunction("glsl_main")).begin(), 2));
  FragmentContextUpdate &U = P.update(*M);
  // lowerInputs comes first because it builds the selects and their query calls; finishStage then
  // supplies the bodies of those queries.
  U.lowerInputs(*M);
  U.finishStage(*M);
  ASSERT_FALSE(verifyModule(*M, &errs()));
  EXPECT_FALSE(U.hasError);
  SelectInst *Outer = storedSelect(*M);
  ASSERT_TRUE(Outer);
  // Channels 0 and 3 of the constant, by the mask.
  auto *Mask = dyn_cast<SelectInst>(Outer->getCondition());
  ASSERT_TRUE(Mask);
  EXPECT_EQ(calleeName(Mask->getCondition()), "VEM::HasConstantTexData");
  EXPECT_EQ(calleeName(Mask->getTrueValue()), "VEM::GetConstantTexMask");
  auto *Storage2 = dyn_cast<SelectInst>(Outer->getFalseValue());
  // Where the constant does not apply, its select falls through to the storage value, and that one
  // in turn to the screen-space value. Precedence is thus the nesting along the false operands.
  ASSERT_TRUE(Storage2);
  EXPECT_EQ(calleeName(Storage2->getCondition()), "VEM::HasAutoPLSMapping");
  auto *Screen = dyn_cast<SelectInst>(Storage2->getFalseValue());
  ASSERT_TRUE(Screen);
  EXPECT_EQ(calleeName(Screen->getCondition()), "VEM::HasScreenSpaceCoords");
  // The original call has to survive as the last fallback, the very same instruction and not a
  // rebuilt one.
  EXPECT_EQ(Screen->getFalseValue(), Sample);
  auto *Nearest = dyn_cast<CallInst>(Screen->getTrueValue());
  ASSERT_TRUE(Nearest);
  // The screen-space side is a nearest-filter call at an explicit level: operand 1 becomes the
  // fragment position and operand 3 a constant zero. Both names are compared by prefix, as a
  // suffix may follow.
  EXPECT_TRUE(calleeName(Nearest).startswith("VEM::Sample.2D.NN.LOD."));
  EXPECT_TRUE(calleeName(Nearest->getArgOperand(1)).startswith("VEM::GetSampleFragCoord"));
  auto *Level = dyn_cast<ConstantFP>(Nearest->getArgOperand(3));
  EXPECT_TRUE(Level && Level->isZero());
  for (const char *Name :
       {"VEM::HasConstantTexData", "VEM::GetConstantTexData", "VEM::GetConstantTexMask",
        "VEM::HasAutoPLSMapping", "VEM::GetAutoPLSMapping", "VEM::HasScreenSpaceCoords"}) {
    Function *F = M->getFunction(Name);
    EXPECT_TRUE(F && !F->isDeclaration()) << Name;
  }
  // Each bit of GeneratedBodyRequests must be set, so the result is compared with the whole mask
  // and not merely with zero.
  EXPECT_EQ(P.Requests & GeneratedBodyRequests, GeneratedBodyRequests);
}

// Calls the constant-data select cannot fit, or that are too short for
// the arguments read, stay as they are; a shadow lookup compares its
// reference instead.
TEST(FragmentContextSampling, CallsThatDoNotFitStayUnrewritten) {
  struct Case {
    const char *name;
    const char *result;
    const char *pair;
    const char *function;
    unsigned operands;
    bool rewritten;
    bool compares;
  } Cases[] = {
      {"vec4", "<4 x float>", "%samplerImagePairLocal_s2d", "VEM::Sample.2D", 9, true, false},
      {"ivec4", "<4 x i32>", "%samplerImagePairLocal_s2d", "VEM::Sample.2D", 9, true, false},
      {"vec2 result", "<2 x float>", "%samplerImagePairLocal_s2d", "VEM::Sample.2D", 9, false,
       false},
      {"scalar result", "float", "%samplerImagePairLocal_s2d", "VEM::Sample.2D", 9, false, false},
      {"one operand", "<4 x float>", "%samplerImagePairLocal_s2d", "VEM::Sample.2D", 1, false,
       false},
      {"short gather", "<4 x float>", "%samplerImagePairLocal_s2d", "VEM::Sample.Gather.2D", 6,
       false, false},
      {"gather", "<4 x float>", "%samplerImagePairLocal_s2d", "VEM::Sample.Gather.2D", 9, true,
       false},
      {"shadow", "float", "%samplerImagePairLocal_s2dS", "VEM::Sample.2D", 9, true, true},
      {"shadow gather", "<4 x float>", "%samplerImagePairLocal_s2dS", "VEM::Sample.Gather.2D", 9,
       false, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    FragmentProgram P({{"s"}});
    char S[] = "s";
    // Mask 15 covers all four channels. The entry also sets comparison 4 and clamping, yet the
    // colour cases must not compare. "scalar result" and "shadow" differ in the pair type alone,
    // and that decides between leaving the call and comparing.
    ConstantTextureData Constant = constantEntry(S, {1, 2, 3, 4}, 15, 4, 1);
    P.State.constantTexDataCount = 1;
    P.State.constantTexData = &Constant;
    LLVMContext Ctx;
    auto M = parse(Ctx, P.withIds(sampleModule(C.result, C.pair, C.function, C.operands)));
    ASSERT_TRUE(M);
    FragmentContextUpdate &U = P.update(*M);
    U.lowerInputs(*M);
    U.finishStage(*M);
    EXPECT_FALSE(verifyModule(*M, &errs()));
    EXPECT_EQ(storedSelect(*M) != nullptr, C.rewritten);
    bool Compares = false;
    for (Instruction &I : instructions(*M->getFunction("glsl_main")))
      Compares |= calleeName(&I) == "VEM::TexDataDepthComp";
    EXPECT_EQ(Compares, C.compares);
    // Leaving a call alone is not an error: the flag stays clear for the skipped cases too.
    EXPECT_FALSE(U.hasError);
  }
}

// The unpack parameters of each storage entry: data type from the
// sampler's component kind and precision, code and flag from the format.
TEST(FragmentContextSampling, StorageUnpackParameters) {
  FragmentProgram P({{"s"}, {"f_high"}, {"f_medium", Sampler2D, 2}, {"u_low", USampler2D, 1}});
  char High[] = "f_high", Medium[] = "f_medium", Low[] = "u_low";
  // f_high and f_medium share location and format and differ in precision only, so any difference
  // in their unpack arguments comes from that. u_low changes the component kind, precision and
  // format together.
  AutoPLSMapping Entries[] = {{High, 2, 1}, {Medium, 2, 1}, {Low, 3, 16}};
  P.State.autoPLSMappingCount = 3;
  P.State.autoPLSMappings = Entries;
  LLVMContext Ctx;
  // A scalar result takes element 0 of the storage value.
  auto M =
      parse(Ctx, P.withIds(sampleModule("float", "%samplerImagePairLocal_s2d", "VEM::Sample.2D")));
  ASSERT_TRUE(M);
  FragmentContextUpdate &U = P.update(*M);
  U.lowerInputs(*M);
  U.finishStage(*M);
  ASSERT_FALSE(verifyModule(*M, &errs()));
  SelectInst *Choice = storedSelect(*M);
  ASSERT_TRUE(Choice);
  // Main samples "s", which has no storage entry, and still gets the select: whether an entry
  // applies is left to the query at run time. The true value is one instruction on top of the
  // extracted element, hence the step through operand 0.
  auto *Element =
      dyn_cast<ExtractElementInst>(cast<Instruction>(Choice->getTrueValue())->getOperand(0));
  ASSERT_TRUE(Element);
  EXPECT_TRUE(cast<ConstantInt>(Element->getIndexOperand())->isZero());
  std::vector<std::array<uint64_t, 4>> Unpacks;
  for (Instruction &I : instructions(*M->getFunction("VEM::GetAutoPLSMapping")))
    if (calleeName(&I).startswith("VEM::PixelUnpack")) {
      std::array<uint64_t, 4> Args;
      for (unsigned A = 0; A < 4; ++A)
        Args[A] = cast<ConstantInt>(cast<CallInst>(I).getArgOperand(A))->getZExtValue();
      Unpacks.push_back(Args);
    }
  // Rows follow the order of the entries. Argument 0 repeats the entry's second member (2, 2, 3).
  // Argument 1 is the data type: 0 and 1 for the two float precisions, 7 for the unsigned sampler.
  // Format 1 gives code 0 and format 16 gives code 13, both with flag 1.
  std::vector<std::array<uint64_t, 4>> Expected = {{2, 0, 0, 1}, {2, 1, 0, 1}, {3, 7, 13, 1}};
  EXPECT_EQ(Unpacks, Expected);
}

// Queries renamed away from the reserved prefix, so that the host runs
// their bodies instead of its own stand-ins.
void renameQueries(Module &M) {
  // Dropping five characters removes "VEM::", so "VEM::HasConstantTexData" becomes
  // "q_HasConstantTexData". Calls refer to the function itself and not to its name, so the
  // wrappers follow the rename. Declarations keep their names because they have no body to run.
  for (Function &F : M)
    if (!F.isDeclaration() && F.getName().startswith("VEM::"))
      F.setName("q_" + F.getName().substr(5));
}

// The wrappers give each query a signature the host can call, with every i1 widened to i32. In
// @mask the four i1 become an i4 with channel 0 as the lowest bit on a little-endian host, so
// channels 1 and 2 read as 0x6. @get passes undef as second argument, as the plain query's result
// must not depend on it.
const char *const ConstantQueryWrappers = R"(
declare i1 @"VEM::HasConstantTexData"(i32, i32)
declare i1 @"VEM::HasConstantTexDataGather"(i32, i32)
declare <4 x i32> @"VEM::GetConstantTexData"(i32, i32)
declare <4 x i32> @"VEM::GetConstantTexDataGather"(i32, i32)
declare <4 x i1> @"VEM::GetConstantTexMask"(i32)
declare i1 @"VEM::TexDataDepthComp"(i32, float)
define void @glsl_main() {
  ret void
}
define i32 @has(i32 %id, i32 %c) {
  %r = call i1 @"VEM::HasConstantTexData"(i32 %id, i32 %c)
  %z = zext i1 %r to i32
  ret i32 %z
}
define i32 @has_gather(i32 %id, i32 %c) {
  %r = call i1 @"VEM::HasConstantTexDataGather"(i32 %id, i32 %c)
  %z = zext i1 %r to i32
  ret i32 %z
}
define <4 x i32> @get(i32 %id) {
  %r = call <4 x i32> @"VEM::GetConstantTexData"(i32 %id, i32 undef)
  ret <4 x i32> %r
}
define <4 x i32> @get_gather(i32 %id, i32 %c) {
  %r = call <4 x i32> @"VEM::GetConstantTexDataGather"(i32 %id, i32 %c)
  ret <4 x i32> %r
}
define i32 @mask(i32 %id) {
  %r = call <4 x i1> @"VEM::GetConstantTexMask"(i32 %id)
  %b = bitcast <4 x i1> %r to i4
  %z = zext i4 %b to i32
  ret i32 %z
}
define i32 @compare(i32 %id, float %ref) {
  %r = call i1 @"VEM::TexDataDepthComp"(i32 %id, float %ref)
  %z = zext i1 %r to i32
  ret i32 %z
}
)";

using Texel = std::array<uint32_t, 4>;

// The constant-data queries on the host: array samplers never have data,
// a later entry wins, gathers follow the channel mask.
TEST(FragmentContextSampling, ConstantDataQueriesRunOnTheHost) {
  FragmentProgram P({{"s"}, {"arr", Sampler2D, GP_High, true}, {"t"}});
  char S[] = "s", Arr[] = "arr";
  // "s" is listed twice with disjoint masks: 0x9 is channels 0 and 3, 0x6 is channels 1 and 2.
  // This separates the plain queries, which answer from the later entry, from the gathers, which
  // choose an entry by channel.
  ConstantTextureData Entries[] = {constantEntry(S, {1, 2, 3, 4}, 0x9),
                                   constantEntry(Arr, {9, 9, 9, 9}, 0xF),
                                   constantEntry(S, {5, 6, 7, 8}, 0x6)};
  P.State.constantTexDataCount = 3;
  P.State.constantTexData = Entries;
  LLVMContext Ctx;
  auto M = parse(Ctx, ConstantQueryWrappers);
  ASSERT_TRUE(M);
  FragmentContextUpdate &U = P.update(*M);
  U.finishStage(*M);
  ASSERT_FALSE(verifyModule(*M, &errs()));
  EXPECT_FALSE(U.hasError);
  // No comparison entry: the depth query's body is undef.
  renameQueries(*M);
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());
  uint32_t IdS = P.Ids["s"], IdArr = P.Ids["arr"], IdT = P.Ids["t"];
  EXPECT_EQ(J.call<uint32_t>("has", IdS, 0u), 1u);
  EXPECT_EQ(J.call<uint32_t>("has", IdArr, 0u), 0u);
  EXPECT_EQ(J.call<uint32_t>("has", IdT, 0u), 0u);
  EXPECT_EQ(J.call<Texel>("get", IdS), (Texel{5, 6, 7, 8}));
  // The data of the array sampler can still be read; it is the "has" query that keeps it from
  // being used.
  EXPECT_EQ(J.call<Texel>("get", IdArr), (Texel{9, 9, 9, 9}));
  EXPECT_EQ(J.call<uint32_t>("mask", IdS), 0x6u);
  // Gathers: the first entry has red and alpha, the second green and blue.
  for (uint32_t Component = 0; Component < 4; ++Component)
    EXPECT_EQ(J.call<uint32_t>("has_gather", IdS, Component), 1u) << Component;
  EXPECT_EQ(J.call<uint32_t>("has_gather", IdT, 2u), 0u);
  // A gather returns one channel four times. Component 2 is in the mask 0x6 of the second entry,
  // whose texel holds 7 there.
  EXPECT_EQ(J.call<Texel>("get_gather", IdS, 2u), (Texel{7, 7, 7, 7}));
}

// The depth comparison against its C++ meaning: every predicate, with and
// without clamping, at depths 0, -0, 0.5 and 1, references inside and
// outside [0, 1].
TEST(FragmentContextSampling, DepthComparisonMatchesTheHost) {
  const float Depths[] = {0.0f, -0.0f, 0.5f, 1.0f};
  std::vector<SymbolSpec> Symbols;
  std::vector<std::string> Names;
  // One sampler per combination, 8 * 2 * 4 = 64, numbered by this nesting with the depth
  // innermost. Predicate 4 with clamping at depth 0.5 is 3 * 8 + 4 + 2 = 30, so "s30". The two
  // loops below must nest the same way, since Index is all that ties them to the names.
  for (uint32_t Predicate = 1; Predicate <= 8; ++Predicate)
    for (uint8_t Clamp = 0; Clamp < 2; ++Clamp)
      for (float D : Depths) {
        (void)D;
        Names.push_back("s" + std::to_string(Names.size()));
        Symbols.push_back({Names.back()});
      }
  // A sampler without an entry, so that the query is built with an id it has no comparison for.
  Symbols.push_back({"not_compared"});
  FragmentProgram P(Symbols);
  std::vector<ConstantTextureData> Entries;
  std::vector<std::vector<char>> NameStore;
  size_t Index = 0;
  for (uint32_t Predicate = 1; Predicate <= 8; ++Predicate)
    for (uint8_t Clamp = 0; Clamp < 2; ++Clamp)
      for (float D : Depths) {
        const std::string &Name = Names[Index++];
        NameStore.emplace_back(Name.begin(), Name.end());
        NameStore.back().push_back(0);
        uint32_t Bits;
        std::memcpy(&Bits, &D, sizeof(Bits));
        Entries.push_back(constantEntry(nullptr, {Bits, 0, 0, 0}, 15, Predicate, Clamp));
      }
  // The names are attached once NameStore has stopped growing, so the pointers do not depend on
  // what a reallocation does to the inner buffers.
  for (size_t I = 0; I < Entries.size(); ++I)
    Entries[I].name = NameStore[I].data();
  P.State.constantTexDataCount = uint32_t(Entries.size());
  P.State.constantTexData = Entries.data();
  LLVMContext Ctx;
  auto M = parse(Ctx, ConstantQueryWrappers);
  ASSERT_TRUE(M);
  FragmentContextUpdate &U = P.update(*M);
  U.finishStage(*M);
  ASSERT_FALSE(verifyModule(*M, &errs()));
  EXPECT_FALSE(U.hasError);
  renameQueries(*M);
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());
  const float References[] = {-1.0f, -0.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f};
  Index = 0;
  for (uint32_t Predicate = 1; Predicate <= 8; ++Predicate)
    for (uint8_t Clamp = 0; Clamp < 2; ++Clamp)
      for (float D : Depths) {
        uint32_t Id = P.Ids[Names[Index++]];
        for (float Reference : References) {
          // Clamping applies to the reference and not to the stored depth. With predicate 1 and
          // depth 1, a reference of 2 passes unclamped (2 > 1) but fails once clamped to 1. The
          // switch uses C++ float comparisons, in which -0 equals 0, so a comparison of raw bits
          // would not match.
          float R = Clamp ? std::fmin(std::fmax(Reference, 0.0f), 1.0f) : Reference;
          bool Want = false;
          switch (Predicate) {
          case 1:
            Want = R > D;
            break;
          case 2:
            Want = R == D;
            break;
          case 3:
            Want = R >= D;
            break;
          case 4:
            Want = R < D;
            break;
          case 5:
            Want = R != D;
            break;
          case 6:
            Want = R <= D;
            break;
          case 7:
            Want = false;
            break;
          default:
            Want = true;
            break;
          }
          EXPECT_EQ(J.call<uint32_t>("compare", Id, Reference), Want ? 1u : 0u)
              << "predicate " << Predicate << " clamp " << int(Clamp) << " d " << D << " ref "
              << Reference;
        }
      }
}

// The folded comparisons are the constant predicates; an entry comparing
// only some channels is refused.
TEST(FragmentContextSampling, DepthComparisonFoldsAndRefuses) {
  FragmentProgram P({{"s"}, {"t"}});
  char S[] = "s", T[] = "t";
  // A reference clamped to [0, 1] can never be less than 0, so the first entry folds to a constant
  // false; unclamped, a reference of -1 would pass. The second entry is refused for its mask 0x1,
  // not for its comparison.
  ConstantTextureData Entries[] = {constantEntry(S, {0, 0, 0, 0}, 15, 4, 1),
                                   constantEntry(T, {0, 0, 0, 0}, 0x1, 4, 0)};
  P.State.constantTexDataCount = 2;
  P.State.constantTexData = Entries;
  LLVMContext Ctx;
  auto M = parse(Ctx, ConstantQueryWrappers);
  ASSERT_TRUE(M);
  FragmentContextUpdate &U = P.update(*M);
  U.finishStage(*M);
  ASSERT_FALSE(verifyModule(*M, &errs()));
  unsigned Folded = 0, Compared = 0;
  for (Instruction &I : instructions(*M->getFunction("VEM::TexDataDepthComp")))
    if (auto *Compare = dyn_cast<FCmpInst>(&I)) {
      ++Compared;
      Folded += Compare->getPredicate() == CmpInst::FCMP_FALSE;
    }
  // One compare in the body belongs to "s", so the refused "t" has left none. The refusal is
  // reported twice, as metadata in the module and as one logged error, while the module stays
  // valid.
  EXPECT_EQ(Compared, 1u);
  EXPECT_EQ(Folded, 1u);
  EXPECT_TRUE(M->getNamedMetadata("GLSL.HasCompilerError"));
  EXPECT_EQ(P.Log.internalErrors, 1u);
}

} // namespace
