//===- BuiltInFunctionsGeneralTest.cpp ------------------------------------===//
//
// Constructors, the general function families, stage functions,
// interpolation, atomics and barriers, subgroup functions and the length
// methods: overload counts per name, stage, version and extension set,
// function numbers, signatures, parameter qualifiers and names.
//
//===----------------------------------------------------------------------===//
#include "BuiltInFixture.h"
#include "SourceCompile.h"

#include <set>
#include <string>
#include <vector>

namespace pxc {
namespace general_builtin_tests {

// The last test of the fixture steps from Vert to Tese with ++, so it relies on these enumerators
// being consecutive, with Vertex the lowest and TessEvaluation the highest.
constexpr uint32_t Vert = BIS_Vertex, Frag = BIS_Fragment, Comp = BIS_Compute, Geom = BIS_Geometry,
                   Tesc = BIS_TessControl, Tese = BIS_TessEvaluation;

// Reads back what a declare() call left in the symbol table. A test first declares the built-ins
// for a stage, version, API and extension set, then looks rows up by signature: the name, "@fn@",
// and the parameter types run together without a separator, as in "mod@fn@vec3float".
class BuiltInGeneralTest : public BuiltInFixture {
protected:
  // Null both for a signature that is not declared and for a symbol of another kind. The kind is
  // checked first because the record may be read as a FunctionRecord only for SK_Function.
  const FunctionRecord *function(const std::string &Signature) const {
    const BuiltInRow *R = row(Signature);
    return R && R->kind == SK_Function ? record<FunctionRecord>(R) : nullptr;
  }
  // "in", "out", "inout" per parameter, joined by spaces.
  static std::string qualifiers(const FunctionRecord &F) {
    std::string Out;
    for (uint32_t P = 0; P < F.parameterCount; ++P) {
      // Only 2 and 3 are told apart; whatever else the field holds reads as "in". A function
      // without parameters gives the empty string.
      uint32_t Q = F.parameterTypes[P].parameterQualifier;
      Out += std::string(P ? " " : "") + (Q == 2 ? "out" : Q == 3 ? "inout" : "in");
    }
    return Out;
  }
  std::string parameterNames(const FunctionRecord &F) const {
    std::string Out;
    for (uint32_t P = 0; P < F.parameterCount; ++P) {
      // A parameter without a name shows as "?", so the comparison fails with readable text
      // instead of building a string from a null pointer.
      const char *Name = SymTabGetSymbolName(Table, F.parameterIds[P]);
      Out += std::string(P ? " " : "") + (Name ? Name : "?");
    }
    return Out;
  }
  // The type keywords of the constructors declared.
  std::set<std::string> constructors() const {
    // Walks the collected rows for functions of kind 2 that carry the constructor number. The set
    // folds the many overloads of one type into a single keyword.
    std::set<std::string> Out;
    for (const BuiltInRow &R : Rows)
      if (R.kind == SK_Function && R.functionKind == 2 && R.number == bifn::Constructor)
        Out.insert(R.name);
    return Out;
  }
  // Adding a signature a second time counts as an internal error, so zero here also means that no
  // overload was declared twice.
  uint32_t internalErrors() const { return Log.internalErrors; }
};

// One expectation: with these extensions enabled, this stage, version and API declare the name
// with exactly count overloads. A count of 0 says that the name must be absent, which is how the
// guards are tested from their closed side.
struct CountCase {
  const char *name;
  uint32_t stage, version, api;
  std::vector<uint32_t> extensions;
  uint32_t count;
};

class BuiltInGeneralCountTest : public BuiltInGeneralTest {
protected:
  // Declares the built-ins afresh for each case, so cases do not depend on their order. No source
  // text is given, so overloads are not filtered by the names a shader uses. A failed ASSERT
  // leaves only this helper, and the test that called it goes on.
  void check(const std::vector<CountCase> &Cases) {
    for (const CountCase &C : Cases) {
      ASSERT_TRUE(declare({C.stage, C.version, C.api, C.extensions}));
      EXPECT_EQ(overloadCount(C.name), C.count)
          << C.name << " stage " << C.stage << " version " << C.version
          << (C.api == Es ? " es" : "") << " with " << C.extensions.size() << " extensions";
    }
    EXPECT_EQ(internalErrors(), 0u);
  }
};

// The counts are sums of families. genType is a scalar and three vectors, 4 forms; taking a scalar
// for the later arguments adds 3, as only the vectors need it, so mod has 4 + 3 = 7. Doubles bring
// another 7, giving 14. min has 7 each for float, int and uint, 21 in all, and 28 with doubles.
// atan has 8 from its one- and two-argument forms.
TEST_F(BuiltInGeneralCountTest, CommonFamiliesByVersion) {
  check({
      // genType, then the vector-with-scalar forms of the vectors.
      {"sin", Vert, 100, Es, {}, 4},
      {"atan", Frag, 100, Es, {}, 8},
      {"mod", Frag, 100, Es, {}, 7},
      {"mod", Frag, 450, Desktop, {}, 14},
      {"min", Frag, 100, Es, {}, 7},
      {"min", Frag, 130, Desktop, {}, 21},
      {"max", Frag, 300, Es, {}, 21},
      {"min", Vert, 450, Desktop, {}, 28},
      {"clamp", Vert, 450, Desktop, {}, 28},
      {"step", Vert, 450, Desktop, {}, 14},
      {"smoothstep", Vert, 100, Es, {}, 7},
      // Integer and double forms come with their own features.
      {"abs", Vert, 100, Es, {}, 4},
      {"abs", Vert, 300, Es, {}, 8},
      {"abs", Vert, 450, Desktop, {}, 12},
      {"sqrt", Vert, 330, Desktop, {}, 4},
      {"sqrt", Vert, 330, Desktop, {EXT_ARB_gpu_shader_fp64}, 8},
      {"sinh", Vert, 120, Desktop, {}, 0},
      {"sinh", Vert, 130, Desktop, {}, 4},
      {"sinh", Vert, 450, Desktop, {}, 4},
      {"trunc", Vert, 100, Es, {}, 0},
      {"isnan", Vert, 300, Es, {}, 4},
      {"isinf", Vert, 400, Desktop, {}, 8},
      {"modf", Vert, 400, Desktop, {}, 8},
      {"fract", Vert, 110, Desktop, {}, 4},
      {"floatBitsToInt", Vert, 150, Desktop, {}, 0},
      {"floatBitsToInt", Vert, 150, Desktop, {EXT_ARB_shader_bit_encoding}, 4},
      {"uintBitsToFloat", Vert, 300, Es, {}, 4},
      {"fma", Vert, 310, Es, {}, 0},
      {"fma", Vert, 310, Es, {EXT_EXT_gpu_shader5}, 4},
      {"fma", Vert, 320, Es, {}, 4},
      {"fma", Vert, 400, Desktop, {}, 8},
      // frexp: the ES feature, else the desktop one or its extension.
      {"frexp", Vert, 300, Es, {}, 0},
      {"frexp", Vert, 310, Es, {}, 4},
      {"frexp", Vert, 330, Desktop, {}, 0},
      {"ldexp", Vert, 330, Desktop, {EXT_ARB_gpu_shader5}, 4},
      {"ldexp", Vert, 400, Desktop, {}, 8},
      {"packSnorm2x16", Vert, 300, Es, {}, 1},
      {"unpackUnorm2x16", Vert, 150, Desktop, {}, 0},
      {"packHalf2x16", Vert, 330, Desktop, {}, 0},
      {"packHalf2x16", Vert, 420, Desktop, {}, 1},
      {"unpackUnorm2x16", Vert, 330, Desktop, {EXT_ARB_gpu_shader5}, 1},
      {"packUnorm4x8", Vert, 300, Es, {}, 0},
      {"unpackSnorm4x8", Vert, 310, Es, {}, 1},
      {"packSnorm4x8", Vert, 330, Desktop, {EXT_ARB_gpu_shader5}, 1},
      {"packDouble2x32", Vert, 330, Desktop, {}, 0},
      {"unpackDouble2x32", Vert, 400, Desktop, {}, 1},
      {"length", Vert, 100, Es, {}, 4},
      {"dot", Vert, 450, Desktop, {}, 8},
      {"cross", Vert, 100, Es, {}, 1},
      {"cross", Vert, 450, Desktop, {}, 2},
      {"refract", Vert, 450, Desktop, {}, 8},
      {"noise1", Vert, 110, Desktop, {}, 4},
      {"noise4", Frag, 450, Desktop, {}, 4},
      {"noise2", Frag, 320, Es, {}, 0},
      {"gammacomp", Frag, 300, Es, {}, 0},
      {"gammaexp", Frag, 300, Es, {EXT_VEM_shader_gamma}, 4},
      {"rgb_2_yuv", Frag, 300, Es, {EXT_EXT_YUV_target}, 1},
      {"anyInvocationEXT", Vert, 310, Es, {EXT_EXT_shader_group_vote}, 1},
      {"allInvocationsEqualEXT", Vert, 310, Es, {}, 0},
  });
}

// mix with a bool selector: float from the integer-function versions, the
// integer and bool forms only from desktop 450 and ES 310 or with
// GL_EXT_shader_integer_mix.
TEST_F(BuiltInGeneralCountTest, IntegerMixNeedsItsExtensionBelowItsVersions) {
  // 7 float forms (4 genType, 3 with a scalar weight) plus 4 with a bool selector make 11. int,
  // uint and bool values add 4 each, 12 in all, for 23. Desktop 440 has the 11 twice, for float
  // and double, which is 22, and 450 adds the 12 for 34.
  check({
      {"mix", Frag, 100, Es, {}, 7},
      {"mix", Frag, 120, Desktop, {}, 7},
      {"mix", Frag, 300, Es, {}, 11},
      {"mix", Frag, 300, Es, {EXT_EXT_shader_integer_mix}, 23},
      {"mix", Frag, 310, Es, {}, 23},
      {"mix", Frag, 330, Desktop, {}, 11},
      {"mix", Frag, 330, Desktop, {EXT_EXT_shader_integer_mix}, 23},
      {"mix", Frag, 440, Desktop, {}, 22},
      {"mix", Frag, 450, Desktop, {}, 34},
  });
  // The count alone does not say which forms are absent. These lookups show that the bool selector
  // is there for vec3 and not for ivec3. They must run before the next declare, which replaces the
  // rows.
  ASSERT_TRUE(declare({Frag, 300, Es}));
  EXPECT_EQ(row("mix@fn@ivec3ivec3bvec3"), nullptr);
  EXPECT_NE(row("mix@fn@vec3vec3bvec3"), nullptr);
  ASSERT_TRUE(declare({Frag, 300, Es, {EXT_EXT_shader_integer_mix}}));
  EXPECT_NE(row("mix@fn@ivec3ivec3bvec3"), nullptr) << dump();
  EXPECT_NE(row("mix@fn@bvec2bvec2bvec2"), nullptr);
}

// There are nine matrix shapes, three of them square, and doubles bring the same number again: 9
// and 18 for transpose, 3 and 6 for inverse. Comparisons take vectors only, 3 per component type:
// lessThan has float and int in ES 100 for 6, uint makes 9 and double 12. equal also accepts bool
// vectors and so stays 3 ahead.
TEST_F(BuiltInGeneralCountTest, MatrixAndComparisonFamilies) {
  check({
      // ES 100 has the square matrices only.
      {"matrixCompMult", Vert, 100, Es, {}, 3},
      {"matrixCompMult", Vert, 300, Es, {}, 9},
      {"matrixCompMult", Vert, 450, Desktop, {}, 18},
      {"outerProduct", Vert, 100, Es, {}, 0},
      {"outerProduct", Vert, 120, Desktop, {}, 9},
      {"transpose", Vert, 300, Es, {}, 9},
      {"transpose", Vert, 400, Desktop, {}, 18},
      {"determinant", Vert, 140, Desktop, {}, 0},
      {"determinant", Vert, 150, Desktop, {}, 3},
      {"inverse", Vert, 130, Desktop, {}, 0},
      {"inverse", Vert, 140, Desktop, {}, 3},
      {"inverse", Vert, 450, Desktop, {}, 6},
      {"lessThan", Vert, 100, Es, {}, 6},
      {"greaterThanEqual", Vert, 300, Es, {}, 9},
      {"lessThanEqual", Vert, 450, Desktop, {}, 12},
      {"equal", Vert, 100, Es, {}, 9},
      {"notEqual", Vert, 450, Desktop, {}, 15},
      {"any", Vert, 100, Es, {}, 3},
      {"not", Vert, 450, Desktop, {}, 3},
  });
}

// Functions on both int and uint have 4 + 4 = 8 overloads. The carry, borrow and extended-multiply
// functions work on one signedness each and have 4. Rows with an extension use a version below the
// one that has the functions built in, so the extension alone must open the guard.
TEST_F(BuiltInGeneralCountTest, IntegerFunctionsFromTheirFeatureOrExtension) {
  check({
      {"bitfieldExtract", Vert, 300, Es, {}, 0},
      {"bitfieldExtract", Vert, 310, Es, {}, 8},
      {"bitfieldInsert", Vert, 330, Desktop, {}, 0},
      {"bitfieldInsert", Vert, 330, Desktop, {EXT_ARB_gpu_shader5}, 8},
      {"bitfieldReverse", Vert, 400, Desktop, {}, 8},
      {"bitCount", Vert, 400, Desktop, {}, 8},
      {"findLSB", Vert, 310, Es, {}, 8},
      {"findMSB", Vert, 310, Es, {}, 8},
      {"uaddCarry", Vert, 400, Desktop, {}, 4},
      {"usubBorrow", Vert, 300, Es, {}, 0},
      {"umulExtended", Vert, 310, Es, {}, 4},
      {"imulExtended", Vert, 330, Desktop, {EXT_ARB_gpu_shader5}, 4},
  });
}

// Derivatives: fragment stage only; ES 100 needs GL_OES_standard_derivatives.
TEST_F(BuiltInGeneralCountTest, DerivativesInTheFragmentStageOnly) {
  // The vertex row with the extension enabled shows that the stage is checked as well as the
  // extension: neither is enough alone in ES 100.
  check({
      {"dFdx", Frag, 100, Es, {}, 0},
      {"dFdx", Frag, 100, Es, {EXT_OES_standard_derivatives}, 4},
      {"dFdy", Frag, 300, Es, {}, 4},
      {"fwidth", Frag, 110, Desktop, {}, 4},
      {"dFdx", Vert, 100, Es, {EXT_OES_standard_derivatives}, 0},
      {"dFdx", Vert, 450, Desktop, {}, 0},
      {"fwidth", Comp, 310, Es, {}, 0},
      {"dFdy", Geom, 450, Desktop, {}, 0},
  });
  // A source naming dFdx brings it, one naming only fwidth does not.
  ASSERT_TRUE(declare({Frag,
                       100,
                       Es,
                       {EXT_OES_standard_derivatives},
                       "void main() { gl_FragColor = vec4(dFdx(1.0)); }"}));
  // The source text narrows the set to names that occur in it, so dFdx arrives with its 4 genType
  // overloads and fwidth does not.
  EXPECT_EQ(overloadCount("dFdx"), 4u);
  EXPECT_EQ(overloadCount("fwidth"), 0u);
}

// Interpolation functions have the 4 genType forms, memory atomics one form for int and one for
// uint, and counter functions and barriers a single one. Pairs of rows that differ only in version
// or extension mark where a guard opens: memoryBarrierShared is absent at desktop 420 and present
// at 430.
TEST_F(BuiltInGeneralCountTest, InterpolationAtomicsAndBarriers) {
  check({
      {"interpolateAtCentroid", Frag, 310, Es, {}, 0},
      {"interpolateAtSample", Frag, 310, Es, {EXT_OES_shader_multisample_interpolation}, 4},
      {"interpolateAtOffset", Frag, 320, Es, {}, 4},
      {"interpolateAtOffset", Frag, 330, Desktop, {EXT_ARB_gpu_shader5}, 4},
      {"interpolateAtSample", Frag, 400, Desktop, {}, 4},
      {"atomicAdd", Comp, 300, Es, {}, 0},
      {"atomicAdd", Comp, 310, Es, {}, 2},
      {"atomicExchange", Frag, 410, Desktop, {}, 0},
      {"atomicExchange", Frag, 410, Desktop, {EXT_ARB_shader_storage_buffer_object}, 2},
      {"atomicCompSwap", Frag, 420, Desktop, {}, 2},
      {"atomicCounterIncrement", Vert, 310, Es, {}, 1},
      {"atomicCounter", Vert, 410, Desktop, {}, 0},
      {"atomicCounterDecrement", Vert, 330, Desktop, {EXT_ARB_shader_atomic_counters}, 1},
      {"memoryBarrier", Frag, 150, Desktop, {EXT_ARB_shader_image_load_store}, 1},
      {"memoryBarrier", Frag, 410, Desktop, {}, 0},
      {"memoryBarrierShared", Comp, 420, Desktop, {}, 0},
      {"memoryBarrierShared", Comp, 430, Desktop, {}, 1},
      {"groupMemoryBarrier", Comp, 330, Desktop, {EXT_ARB_compute_shader}, 1},
      {"memoryBarrierImage", Vert, 310, Es, {}, 1},
  });
}

// The same name can have a different guard in each stage. barrier is there for tessellation
// control at desktop 400, yet compute at 420 still needs GL_ARB_compute_shader. The zero rows at
// 450 show that a high version does not make up for the wrong stage.
TEST_F(BuiltInGeneralCountTest, StageFunctions) {
  check({
      {"EmitVertex", Geom, 150, Desktop, {}, 1},
      {"EndPrimitive", Geom, 320, Es, {}, 1},
      {"EmitVertex", Vert, 450, Desktop, {}, 0},
      {"EndPrimitive", Tese, 450, Desktop, {}, 0},
      {"EmitStreamVertex", Geom, 150, Desktop, {}, 0},
      {"EmitStreamVertex", Geom, 150, Desktop, {EXT_ARB_gpu_shader5}, 1},
      {"EndStreamPrimitive", Geom, 400, Desktop, {}, 1},
      {"EndStreamPrimitive", Geom, 320, Es, {}, 0},
      {"barrier", Tesc, 400, Desktop, {}, 1},
      {"barrier", Tesc, 320, Es, {}, 1},
      {"barrier", Comp, 310, Es, {}, 1},
      {"barrier", Comp, 420, Desktop, {}, 0},
      {"barrier", Comp, 420, Desktop, {EXT_ARB_compute_shader}, 1},
      {"barrier", Vert, 450, Desktop, {}, 0},
      {"barrier", Frag, 450, Desktop, {}, 0},
      {"barrier", Tese, 450, Desktop, {}, 0},
      {"ftransform", Vert, 120, Desktop, {}, 1},
      {"ftransform", Vert, 140, Desktop, {}, 0},
      {"ftransform", Frag, 120, Desktop, {}, 0},
  });
  // A compatibility profile keeps ftransform after its removal.
  ASSERT_TRUE(declare({Vert, 150, Desktop, {}, nullptr, true}));
  // The last argument of the declare call above asks for the compatibility profile; with 140 and
  // no such flag the count in the table is 0.
  EXPECT_EQ(overloadCount("ftransform"), 1u);
  // ASSERT, because the next line reads through the pointer. Nothing follows the second @ as the
  // function takes no parameters.
  ASSERT_NE(row("ftransform@fn@"), nullptr) << dump();
  EXPECT_EQ(row("ftransform@fn@")->type, "vec4");
}

TEST_F(BuiltInGeneralCountTest, SubgroupFunctionsByExtension) {
  // Local names keep the rows short. Each row enables a single extension, so a count shows what
  // that extension brings by itself.
  const uint32_t Basic = EXT_KHR_shader_subgroup_basic, Vote = EXT_KHR_shader_subgroup_vote,
                 Ballot = EXT_KHR_shader_subgroup_ballot,
                 Arithmetic = EXT_KHR_shader_subgroup_arithmetic,
                 Shuffle = EXT_KHR_shader_subgroup_shuffle,
                 Relative = EXT_KHR_shader_subgroup_shuffle_relative,
                 Clustered = EXT_KHR_shader_subgroup_clustered, Quad = EXT_KHR_shader_subgroup_quad;
  // Value types come in fours: float, int, uint and bool give 16, and doubles make 20. Arithmetic
  // takes float, int and uint for 12, or 16 with doubles. The bitwise operations take int, uint
  // and bool, so subgroupAnd stays at 12 on desktop 450. Quad alone is enough for subgroupElect,
  // while the zero rows show that ballot does not bring the vote functions, nor shuffle the
  // relative shuffles.
  check({
      {"subgroupBarrier", Comp, 310, Es, {}, 0},
      {"subgroupBarrier", Comp, 310, Es, {Basic}, 1},
      {"subgroupElect", Frag, 310, Es, {Quad}, 1},
      {"subgroupMemoryBarrierShared", Comp, 310, Es, {Basic}, 1},
      {"subgroupMemoryBarrierShared", Frag, 310, Es, {Basic}, 0},
      {"subgroupAll", Vert, 310, Es, {Vote}, 1},
      {"subgroupAny", Vert, 310, Es, {Ballot}, 0},
      {"subgroupAllEqual", Vert, 310, Es, {Vote}, 16},
      // Double values with the double types only.
      {"subgroupAllEqual", Vert, 450, Desktop, {Vote}, 20},
      {"subgroupBroadcast", Frag, 310, Es, {Ballot}, 16},
      {"subgroupBroadcastFirst", Frag, 310, Es, {Vote}, 0},
      {"subgroupBallot", Frag, 310, Es, {Ballot}, 1},
      {"subgroupBallotFindMSB", Frag, 310, Es, {Ballot}, 1},
      {"subgroupShuffle", Frag, 310, Es, {Shuffle}, 16},
      {"subgroupShuffleUp", Frag, 310, Es, {Shuffle}, 0},
      {"subgroupShuffleDown", Frag, 310, Es, {Relative}, 16},
      {"subgroupAdd", Comp, 310, Es, {Arithmetic}, 12},
      {"subgroupAdd", Comp, 450, Desktop, {Arithmetic}, 16},
      {"subgroupInclusiveMax", Comp, 310, Es, {Arithmetic}, 12},
      {"subgroupExclusiveXor", Comp, 310, Es, {Arithmetic}, 12},
      {"subgroupAnd", Comp, 450, Desktop, {Arithmetic}, 12},
      {"subgroupClusteredMul", Comp, 310, Es, {Arithmetic}, 0},
      {"subgroupClusteredMul", Comp, 310, Es, {Clustered}, 12},
      {"subgroupClusteredOr", Comp, 310, Es, {Clustered}, 12},
      {"subgroupQuadBroadcast", Frag, 310, Es, {Quad}, 16},
      {"subgroupQuadSwapDiagonal", Frag, 310, Es, {Clustered}, 0},
  });
}

TEST_F(BuiltInGeneralTest, ConstructorsFollowTheirTypesFeatures) {
  // Collects the keywords of Count consecutive type codes from each starting code. It relies on a
  // scalar being followed directly by its three vectors, and on the nine matrix shapes lying in
  // one run from Mat2x2 or DMat2x2.
  auto Keywords = [](std::initializer_list<uint32_t> Firsts, uint32_t Count) {
    std::set<std::string> Out;
    for (uint32_t First : Firsts)
      for (uint32_t T = First; T < First + Count; ++T)
        Out.insert(TypeKeyword(T));
    return Out;
  };
  // Takes A by value, so the named set passed in keeps its contents and can be extended again for
  // the next level.
  auto Union = [](std::set<std::string> A, const std::set<std::string> &B) {
    A.insert(B.begin(), B.end());
    return A;
  };
  // Each level is built on the one before: ES 100 has the float, int and bool families and the
  // square matrices, ES 300 adds uint and the nine shapes, and doubles add four scalar and vector
  // types and nine matrices. A keyword present in both operands of a union counts once.
  std::set<std::string> Es100 = Union(Keywords({ty::Float, ty::Int, ty::Bool}, 4),
                                      Keywords({ty::Mat2, ty::Mat3, ty::Mat4}, 1));
  std::set<std::string> Es300 =
      Union(Union(Es100, Keywords({ty::Uint}, 4)), Keywords({ty::Mat2x2}, 9));
  std::set<std::string> WithDoubles =
      Union(Es300, Union(Keywords({ty::Double}, 4), Keywords({ty::DMat2x2}, 9)));
  ASSERT_TRUE(declare({Vert, 100, Es}));
  // Whole sets are compared, so a constructor that should not be there fails the test just as a
  // missing one does.
  EXPECT_EQ(constructors(), Es100);
  ASSERT_TRUE(declare({Vert, 300, Es}));
  EXPECT_EQ(constructors(), Es300);
  ASSERT_TRUE(declare({Frag, 330, Desktop}));
  EXPECT_EQ(constructors(), Es300);
  ASSERT_TRUE(declare({Frag, 330, Desktop, {EXT_ARB_gpu_shader_fp64}}));
  EXPECT_EQ(constructors(), WithDoubles);
  // Constructors bypass the source filter.
  ASSERT_TRUE(declare({Frag, 450, Desktop, {}, "void main() {}"}));
  EXPECT_EQ(constructors(), WithDoubles);
  EXPECT_EQ(internalErrors(), 0u);
}

// Numbers: one per name, except findMSB's signed and unsigned forms.
TEST_F(BuiltInGeneralTest, EveryOverloadCarriesItsNamesNumber) {
  // A sample of names from the different function families, each with the number that all its
  // overloads must share. findMSB is left out, as it has two numbers and is checked at the end of
  // the test.
  const struct {
    const char *name;
    uint32_t number;
  } Cases[] = {
      {"radians", bifn::Radians},
      {"atan", bifn::Atan},
      {"inversesqrt", bifn::InverseSqrt},
      {"mix", bifn::Mix},
      {"smoothstep", bifn::SmoothStep},
      {"length", bifn::Length},
      {"faceforward", bifn::FaceForward},
      {"matrixCompMult", bifn::MatrixCompMult},
      {"outerProduct", bifn::OuterProduct},
      {"notEqual", bifn::NotEqual},
      {"not", bifn::Not},
      {"roundEven", bifn::RoundEven},
      {"atanh", bifn::Atanh},
      {"determinant", bifn::Determinant},
      {"intBitsToFloat", bifn::IntBitsToFloat},
      {"unpackDouble2x32", bifn::UnpackDouble2x32},
      {"unpackHalf2x16", bifn::UnpackHalf2x16},
      {"fma", bifn::Fma},
      {"ldexp", bifn::Ldexp},
      {"bitfieldReverse", bifn::BitfieldReverse},
      {"imulExtended", bifn::ImulExtended},
      {"unpackUnorm4x8", bifn::UnpackUnorm4x8},
      {"interpolateAtOffset", bifn::InterpolateAtOffset},
      {"atomicCompSwap", bifn::AtomicCompSwap},
      {"atomicCounter", bifn::AtomicCounter},
      {"memoryBarrierImage", bifn::MemoryBarrierImage},
      {"groupMemoryBarrier", bifn::GroupMemoryBarrier},
      {"noise3", bifn::Noise3},
      {"dFdy", bifn::DFdy},
      {"barrier", bifn::Barrier},
  };
  ASSERT_TRUE(declare({Comp, 450, Desktop, {EXT_ARB_gpu_shader5}}));
  for (const auto &C : Cases) {
    std::vector<const BuiltInRow *> Found = overloads(C.name);
    // Compute has no derivatives, so in this configuration the name must be absent. Its number is
    // checked further down in a fragment declaration.
    if (std::string(C.name) == "dFdy") {
      EXPECT_TRUE(Found.empty());
      continue;
    }
    EXPECT_FALSE(Found.empty()) << C.name;
    for (const BuiltInRow *R : Found) {
      // The lookup by the name length also finds the methods, whose symbols start with '#', next
      // to the ordinary function. Without this skip they would be compared with bifn::Length and
      // fail.
      if (R->symbol[0] == '#') // the length methods have numbers of their own
        continue;
      EXPECT_EQ(R->number, C.number) << R->symbol;
    }
  }
  // A second declaration in the fragment stage, where dFdy exists, with the two extensions the
  // subgroup signatures below need. Pointers to rows of the first declaration are not used after
  // this point.
  ASSERT_TRUE(declare(
      {Frag, 310, Es, {EXT_KHR_shader_subgroup_arithmetic, EXT_KHR_shader_subgroup_clustered}}));
  ASSERT_NE(row("dFdy@fn@vec2"), nullptr);
  EXPECT_EQ(row("dFdy@fn@vec2")->number, uint32_t(bifn::DFdy));
  // The scans of one operation follow the kinds' first numbers.
  const struct {
    const char *signature;
    uint32_t number;
  } Subgroup[] = {
      {"subgroupMul@fn@vec2", bifn::SubgroupMul},
      {"subgroupXor@fn@bool", bifn::SubgroupXor},
      {"subgroupInclusiveMin@fn@ivec3", bifn::SubgroupInclusiveMin},
      {"subgroupExclusiveAnd@fn@uvec4", bifn::SubgroupExclusiveAnd},
      {"subgroupClusteredMax@fn@uintuint", bifn::SubgroupClusteredMax},
      {"subgroupClusteredOr@fn@bvec2uint", bifn::SubgroupClusteredOr},
  };
  for (const auto &C : Subgroup) {
    const BuiltInRow *R = row(C.signature);
    ASSERT_NE(R, nullptr) << C.signature;
    EXPECT_EQ(R->number, C.number) << C.signature;
  }
  // The two forms need separate numbers because the same bits give different answers: for
  // 0xfffffffe the signed form finds bit 0, the highest bit unlike the sign, and the unsigned form
  // finds bit 31.
  ASSERT_TRUE(declare({Frag, 400, Desktop}));
  for (const char *Signed : {"findMSB@fn@int", "findMSB@fn@ivec4"}) {
    ASSERT_NE(row(Signed), nullptr) << Signed;
    EXPECT_EQ(row(Signed)->number, uint32_t(bifn::FindMSBSigned));
  }
  for (const char *Unsigned : {"findMSB@fn@uint", "findMSB@fn@uvec3"}) {
    ASSERT_NE(row(Unsigned), nullptr) << Unsigned;
    EXPECT_EQ(row(Unsigned)->number, uint32_t(bifn::FindMSBUnsigned));
  }
  // The result is signed even for unsigned arguments, since -1 stands for no bit found.
  EXPECT_EQ(row("findMSB@fn@uvec3")->type, "ivec3");
}

// Signatures, results and qualifiers of the less regular shapes.
TEST_F(BuiltInGeneralTest, SignaturesResultsAndQualifiers) {
  // The expected result type and parameter directions for each signature. A matrix name gives
  // columns first, so outerProduct of a vec3 and a vec2 is a mat2x3, two columns of three rows.
  // Functions with more than one result return the rest through out parameters: modf and uaddCarry
  // have one, and the extended multiplications return void and have two.
  const struct {
    const char *signature;
    const char *result;
    const char *qualifiers;
  } Cases[] = {
      {"radians@fn@float", "float", "in"},
      {"mod@fn@vec3float", "vec3", "in in"},
      {"mod@fn@dvec4dvec4", "dvec4", "in in"},
      {"max@fn@ivec2int", "ivec2", "in in"},
      {"step@fn@floatvec4", "vec4", "in in"},
      {"step@fn@doubledvec2", "dvec2", "in in"},
      {"clamp@fn@uvec2uintuint", "uvec2", "in in in"},
      {"smoothstep@fn@floatfloatvec2", "vec2", "in in in"},
      {"mix@fn@vec2vec2float", "vec2", "in in in"},
      {"mix@fn@dvec3dvec3bvec3", "dvec3", "in in in"},
      {"modf@fn@vec3vec3", "vec3", "in out"},
      {"modf@fn@doubledouble", "double", "in out"},
      {"frexp@fn@dvec2ivec2", "dvec2", "in out"},
      {"ldexp@fn@vec4ivec4", "vec4", "in in"},
      {"isinf@fn@dvec4", "bvec4", "in"},
      {"floatBitsToUint@fn@vec2", "uvec2", "in"},
      {"uintBitsToFloat@fn@uvec4", "vec4", "in"},
      {"packHalf2x16@fn@vec2", "uint", "in"},
      {"unpackUnorm4x8@fn@uint", "vec4", "in"},
      {"packDouble2x32@fn@uvec2", "double", "in"},
      {"unpackDouble2x32@fn@double", "uvec2", "in"},
      {"length@fn@dvec3", "double", "in"},
      {"distance@fn@vec2vec2", "float", "in in"},
      {"cross@fn@dvec3dvec3", "dvec3", "in in"},
      {"refract@fn@dvec2dvec2double", "dvec2", "in in in"},
      {"outerProduct@fn@vec3vec2", "mat2x3", "in in"},
      {"outerProduct@fn@dvec2dvec3", "dmat3x2", "in in"},
      {"transpose@fn@mat2x3", "mat3x2", "in"},
      {"matrixCompMult@fn@mat2x4mat2x4", "mat2x4", "in in"},
      {"lessThan@fn@uvec3uvec3", "bvec3", "in in"},
      {"equal@fn@bvec2bvec2", "bvec2", "in in"},
      {"any@fn@bvec2", "bool", "in"},
      {"not@fn@bvec4", "bvec4", "in"},
      {"bitfieldExtract@fn@uvec2intint", "uvec2", "in in in"},
      {"bitfieldInsert@fn@ivec3ivec3intint", "ivec3", "in in in in"},
      {"bitCount@fn@uvec3", "ivec3", "in"},
      {"uaddCarry@fn@uvec4uvec4uvec4", "uvec4", "in in out"},
      {"umulExtended@fn@uintuintuintuint", "void", "in in out out"},
      {"imulExtended@fn@ivec2ivec2ivec2ivec2", "void", "in in out out"},
      {"noise3@fn@vec2", "vec3", "in"},
      {"interpolateAtSample@fn@vec3int", "vec3", "in in"},
      {"interpolateAtOffset@fn@floatvec2", "float", "in in"},
      {"atomicCompSwap@fn@intintint", "int", "inout in in"},
      {"atomicAdd@fn@uintuint", "uint", "inout in"},
      {"atomicCounter@fn@atomic_uint", "uint", "in"},
      {"memoryBarrier@fn@", "void", ""},
  };
  // One declaration serves the whole table: at desktop 450 the double, integer and matrix forms
  // are present without extensions, and the fragment stage has the interpolation functions.
  ASSERT_TRUE(declare({Frag, 450, Desktop}));
  for (const auto &C : Cases) {
    const BuiltInRow *R = row(C.signature);
    // Stops the test at the first missing signature, because the lines after it read through the
    // pointer.
    ASSERT_NE(R, nullptr) << C.signature;
    EXPECT_EQ(R->type, C.result) << C.signature;
    const FunctionRecord *F = function(C.signature);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(qualifiers(*F), C.qualifiers) << C.signature;
    // Kind 4 is what an ordinary built-in function carries in these tests, against 2 for a
    // constructor and 6 for a length method. The method kind must be none for the same reason.
    EXPECT_EQ(F->functionKind, 4u);
    EXPECT_EQ(F->methodKind, uint32_t(BIMK_None));
  }
  // Each listed overload once: the vector-with-scalar forms leave the
  // scalar one to the genType forms.
  EXPECT_EQ(internalErrors(), 0u);
  // The scalar form exists once and comes from the genType group. If the vector-with-scalar group
  // declared it too, the repeated signature would have raised the internal error count.
  EXPECT_EQ(row("mod@fn@floatfloat")->type, "float");
  EXPECT_EQ(row("mod@fn@vec3float")->type, "vec3");
}

TEST_F(BuiltInGeneralTest, VectorFormsComeBeforeTheScalarOnes) {
  ASSERT_TRUE(declare({Frag, 450, Desktop}));
  // Turns a signature into its place in the declaration order, using the low 27 bits of the symbol
  // id. The lambda returns a value and so cannot use ASSERT; a missing row is reported and yields
  // 0 instead of being dereferenced.
  auto Order = [&](const char *Signature) {
    const BuiltInRow *R = row(Signature);
    EXPECT_NE(R, nullptr) << Signature;
    return R ? R->id & 0x7ffffff : 0;
  };
  // The whole genType group, scalar to vec4, precedes the first form with scalar arguments: even
  // clamp on vec4 has a lower id than clamp on vec2 with two floats. The step and smoothstep
  // checks pin the same order for functions that take their scalars first.
  EXPECT_LT(Order("clamp@fn@floatfloatfloat"), Order("clamp@fn@vec4vec4vec4"));
  EXPECT_LT(Order("clamp@fn@vec4vec4vec4"), Order("clamp@fn@vec2floatfloat"));
  EXPECT_LT(Order("step@fn@vec3vec3"), Order("step@fn@floatvec2"));
  EXPECT_LT(Order("smoothstep@fn@vec4vec4vec4"), Order("smoothstep@fn@floatfloatvec2"));
}

TEST_F(BuiltInGeneralTest, ParameterNames) {
  // Names are kept per overload and not per function: atan with one argument has y_over_x, with
  // two it has y and x. radians takes a parameter called degrees, and degrees one called radians.
  const struct {
    const char *signature;
    const char *names;
  } Cases[] = {
      {"radians@fn@vec2", "degrees"},
      {"degrees@fn@float", "radians"},
      {"tan@fn@vec3", "angle"},
      {"acos@fn@float", "x"},
      {"atan@fn@vec4", "y_over_x"},
      {"atan@fn@vec4vec4", "y x"},
      {"clamp@fn@ivec2intint", "x minVal maxVal"},
      {"smoothstep@fn@floatfloatvec3", "edge0 edge1 x"},
      {"modf@fn@floatfloat", "x i"},
      {"frexp@fn@floatint", "x exp"},
      {"faceforward@fn@vec3vec3vec3", "N I Nref"},
      {"refract@fn@vec3vec3float", "I N eta"},
      {"uaddCarry@fn@uintuintuint", "x y carry"},
      {"bitfieldInsert@fn@intintintint", "base insert offset bits"},
      {"interpolateAtOffset@fn@vec2vec2", "interpolant offset"},
      {"atomicCompSwap@fn@uintuintuint", "mem compare data"},
      {"EmitStreamVertex@fn@int", "stream"},
  };
  // The geometry stage is needed for EmitStreamVertex; the other signatures of the table are
  // expected there too.
  ASSERT_TRUE(declare({Geom, 450, Desktop}));
  for (const auto &C : Cases) {
    const FunctionRecord *F = function(C.signature);
    ASSERT_NE(F, nullptr) << C.signature;
    EXPECT_EQ(parameterNames(*F), C.names) << C.signature;
  }
}

TEST_F(BuiltInGeneralTest, LengthMethodsOnArraysVectorsAndMatrices) {
  // The methods are stored under symbols that begin with '#', a character no GLSL identifier can
  // contain, so a shader cannot reach them by calling a function of that name. The parameter part
  // is the word "this" in place of a type list.
  const char *ArrayMethod = "#array_length@method@this";
  const char *VectorMethod = "#vector_length@method@this";
  const char *MatrixMethod = "#matrix_length@method@this";
  // The array method starts at desktop 120 and ES 300. The vector and matrix methods share one
  // flag because they appear together, from desktop 420 or with GL_ARB_shading_language_420pack,
  // and they are absent in the ES versions listed.
  const struct {
    uint32_t version, api;
    std::vector<uint32_t> extensions;
    bool array, vectorAndMatrix;
  } Cases[] = {
      {110, Desktop, {}, false, false},
      {120, Desktop, {}, true, false},
      {410, Desktop, {}, true, false},
      {130, Desktop, {EXT_ARB_shading_language_420pack}, true, true},
      {420, Desktop, {}, true, true},
      {100, Es, {}, false, false},
      {300, Es, {}, true, false},
      {320, Es, {}, true, false},
  };
  for (const auto &C : Cases) {
    // has() yields a bare bool, so without the trace a failure would not say which version it
    // belongs to.
    SCOPED_TRACE(testing::Message() << "version " << C.version << (C.api == Es ? " es" : ""));
    ASSERT_TRUE(declare({Vert, C.version, C.api, C.extensions}));
    EXPECT_EQ(has(ArrayMethod), C.array);
    EXPECT_EQ(has(VectorMethod), C.vectorAndMatrix);
    EXPECT_EQ(has(MatrixMethod), C.vectorAndMatrix);
  }
  // The source calls length on an array only, yet the loop below expects all three methods: the
  // filter goes by the name in the text and not by the type of the object.
  ASSERT_TRUE(declare({Vert, 450, Desktop, {}, "void main() { float a[2]; a.length(); }"}));
  const struct {
    const char *signature;
    uint32_t number, methodKind;
  } Methods[] = {
      {ArrayMethod, bifn::ArrayLength, BIMK_Array},
      {VectorMethod, bifn::VectorLength, BIMK_Vector},
      {MatrixMethod, bifn::MatrixLength, BIMK_Matrix},
  };
  for (const auto &M : Methods) {
    const FunctionRecord *F = function(M.signature);
    ASSERT_NE(F, nullptr) << M.signature << "\n" << dump();
    // The record's name is the one a shader writes, unlike the '#' symbol it was looked up by.
    // What tells the three methods apart is the function number and the method kind.
    EXPECT_STREQ(F->name, "length");
    EXPECT_EQ(F->builtinNumber, M.number);
    EXPECT_EQ(F->methodKind, M.methodKind);
    EXPECT_EQ(F->functionKind, 6u);
    EXPECT_EQ(F->returnType.typeSpecifier, uint32_t(ty::Int));
  }
  // The function of the same name stays beside the methods.
  EXPECT_EQ(row("length@fn@vec3")->number, uint32_t(bifn::Length));
  // A source that never names length gets neither.
  ASSERT_TRUE(declare({Vert, 450, Desktop, {}, "void main() { }"}));
  // The version admits the method, as the declaration before this one shows, so its absence here
  // comes from the source text alone.
  EXPECT_FALSE(has(ArrayMethod));
}

// The admitted word of each guard travels into its overloads.
TEST_F(BuiltInGeneralTest, OverloadsCarryTheWordOfTheirOwnGuard) {
  ASSERT_TRUE(declare({Vert, 450, Desktop}));
  uint32_t IntegerWord = getFeatureVersionWord(Desktop, GLSLFeature::IntegerCommonFunctions);
  uint32_t DoubleWord = getFeatureVersionWord(Desktop, GLSLFeature::DoubleTypes);
  uint32_t MixWord = getFeatureVersionWord(Desktop, GLSLFeature::IntegerMix);
  // If the two words were equal, the abs checks below would pass even with the guards swapped, so
  // the test stops here in that case.
  ASSERT_NE(IntegerWord, DoubleWord);
  // Two overloads of one name with different words: the word belongs to the group an overload was
  // declared in, not to the function name.
  EXPECT_EQ(row("abs@fn@ivec2")->featureWord, IntegerWord);
  EXPECT_EQ(row("abs@fn@dvec2")->featureWord, DoubleWord);
  // A float overload that still carries the integer-functions word, since trunc as a whole is
  // declared under that feature.
  EXPECT_EQ(row("trunc@fn@vec3")->featureWord, IntegerWord);
  EXPECT_EQ(row("mix@fn@uvec3uvec3bvec3")->featureWord, MixWord);
  // For matrixCompMult the guard is the one of the matrix shape, so mat2x4 carries the word of its
  // constructor feature.
  EXPECT_EQ(row("matrixCompMult@fn@mat2x4mat2x4")->featureWord,
            getFeatureVersionWord(Desktop, GLSLFeature::Mat2x4Constructor));
  // inverse and determinant have features of their own because they start at different versions:
  // desktop 140 for inverse and 150 for determinant, as the counts above show.
  EXPECT_EQ(row("inverse@fn@mat2x2")->featureWord,
            getFeatureVersionWord(Desktop, GLSLFeature::InverseFunction));
  EXPECT_EQ(row("determinant@fn@mat2x2")->featureWord,
            getFeatureVersionWord(Desktop, GLSLFeature::DeterminantFunction));
}

// Every section of this file in every stage, with every extension it
// tests: no overload declared twice (a repeated signature cannot be added
// and counts as an internal error).
TEST_F(BuiltInGeneralTest, NoOverloadTwiceInAnyStage) {
  const std::vector<uint32_t> All = {EXT_ARB_gpu_shader_fp64,
                                     EXT_ARB_gpu_shader5,
                                     EXT_EXT_shader_integer_mix,
                                     EXT_OES_standard_derivatives,
                                     EXT_VEM_shader_gamma,
                                     EXT_EXT_YUV_target,
                                     EXT_EXT_shader_group_vote,
                                     EXT_KHR_shader_subgroup_basic,
                                     EXT_KHR_shader_subgroup_vote,
                                     EXT_KHR_shader_subgroup_arithmetic,
                                     EXT_KHR_shader_subgroup_ballot,
                                     EXT_KHR_shader_subgroup_shuffle,
                                     EXT_KHR_shader_subgroup_shuffle_relative,
                                     EXT_KHR_shader_subgroup_clustered,
                                     EXT_KHR_shader_subgroup_quad,
                                     EXT_ARB_shading_language_420pack};
  // Six stages with two APIs each. The bounds depend on the order of the BIS_ values, and a new
  // stage outside this range would go untested.
  for (uint32_t Stage = Vert; Stage <= Tese; ++Stage) {
    for (uint32_t Api : {Desktop, Es}) {
      // Sets up the symbol table without declaring anything, so that the sections can be called
      // one by one below. The highest version of each API together with the extensions opens as
      // many guards at once as possible, which is where two sections could collide on a signature.
      configure({Stage, Api == Es ? 320u : 450u, Api, All});
      BuiltInRun Run = run(Stage);
      DeclareConstructors(Run);
      DeclareGeneralFunctions(Run);
      DeclareStageFunctions(Run);
      DeclareInterpolationFunctions(Run);
      DeclareBarriersAndAtomics(Run);
      DeclareSubgroupFunctions(Run);
      DeclareLengthMethods(Run);
      // Has to follow the last section, since the row count checked next is taken from what is in
      // the table at this moment.
      collectRows();
      // Keeps the next check from passing for nothing: a run that declared no functions would also
      // have no internal errors.
      EXPECT_GT(Rows.size(), 1000u);
      EXPECT_EQ(internalErrors(), 0u) << "stage " << Stage << " api " << Api;
    }
  }
  // Read once after the loop; the stored messages are printed if there are any.
  EXPECT_EQ(Log.stored, 0u) << messages();
}

// Whole compiles: calls resolve against the declared signatures.
class GeneralBuiltInCallsTest : public SourceCompileTest {};

TEST_F(GeneralBuiltInCallsTest, CallsResolveToTheDeclaredOverloads) {
  const std::string Es300 = "#version 300 es\nprecision mediump float;\n";
  // Each case is a stage, a source and the exact message text expected, empty if there should be
  // none. The two failing cases differ in kind: mix is declared in ES 300 with its float forms, so
  // a call on ivec2 finds no match, while dFdx is not declared at all in the vertex stage and is
  // an undeclared identifier. The first source uses mix on ivec3 below desktop 450 and therefore
  // enables GL_EXT_shader_integer_mix.
  check({
      {Fragment,
       "#version 430\n#extension GL_EXT_shader_integer_mix : enable\n"
       "out vec4 o;\nvoid main() {\n"
       "  vec3 v = clamp(vec3(2.0), 0.0, 1.0) + mix(vec3(0.0), vec3(1.0), 0.5);\n"
       "  ivec3 i = mix(ivec3(1), ivec3(2), bvec3(true, false, true));\n"
       "  vec3 whole; vec3 f = modf(v, whole);\n"
       "  uvec2 carry; uvec2 s = uaddCarry(uvec2(1u), uvec2(2u), carry);\n"
       "  dvec2 d = smoothstep(0.0lf, 1.0lf, dvec2(0.5lf));\n"
       "  mat2x3 m = outerProduct(vec3(1.0), vec2(1.0));\n"
       "  int n = findMSB(7) + findMSB(7u) + v.length() + m.length();\n"
       "  float a[3]; n += a.length();\n"
       "  o = vec4(dFdx(v.x), float(n), float(i.x), float(s.x));\n"
       "}\n",
       ""},
      {Vertex,
       Es300 + "void main() { gl_Position = vec4(mix(ivec2(1), ivec2(2), bvec2(true))); }\n",
       "ERROR: 0:3: 'mix' : no matching overloaded function found\n"},
      {Vertex, Es300 + "void main() { gl_Position = vec4(dFdx(1.0)); }\n",
       "ERROR: 0:3: 'dFdx' : undeclared identifier\nERROR: 0:3: invalid function call\n"},
      {Compute,
       "#version 310 es\nlayout(local_size_x = 1) in;\n"
       "layout(std430, binding = 0) buffer B { uint u; int i; };\n"
       "void main() { atomicAdd(u, 1u); atomicCompSwap(i, 0, 1); memoryBarrierShared(); barrier(); "
       "}\n",
       ""},
      {Geometry,
       "#version 400\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { EmitStreamVertex(0); EndStreamPrimitive(0); EmitVertex(); EndPrimitive(); "
       "}\n",
       ""},
      {Vertex, "#version 120\nvoid main() { gl_Position = ftransform(); }\n", ""},
      {Fragment,
       "#version 310 es\n#extension GL_KHR_shader_subgroup_arithmetic : enable\n"
       "#extension GL_KHR_shader_subgroup_ballot : enable\n"
       "precision mediump float;\nout vec4 o;\n"
       "void main() { uvec4 b = subgroupBallot(true);\n"
       "  o = vec4(subgroupInclusiveAdd(1.0), float(subgroupBallotBitCount(b)),\n"
       "           subgroupBroadcast(vec2(1.0), 0u)); }\n",
       ""},
      {Fragment,
       "#version 320 es\nprecision mediump float;\nin vec4 c;\nout vec4 o;\n"
       "void main() { ivec4 e; o = frexp(interpolateAtOffset(c, vec2(0.25)), e); }\n",
       ""},
  });
}

} // namespace general_builtin_tests
} // namespace pxc
