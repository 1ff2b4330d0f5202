//===- BuiltInFunctionsGeneral.cpp - Constructors and the general function families -===//
//
// The constructors, the general function families (common, geometric,
// matrix, relational, integer and packing functions), the stage functions,
// interpolation, atomics and barriers, the subgroup functions and the
// length methods.
//
// Most names come from rows of a family table: a pattern of roles (the
// member itself, its scalar, the bool/int/uint vector of its size) expanded
// for the scalar and vectors of each type family the row admits, one
// request per family so that every overload carries the feature word of the
// guard that admitted it.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/builtins/BuiltInDeclarations.h"

#include <cstddef>

namespace pxc {
namespace general_builtins {

// --- Roles ---------------------------------------------------------------
// A parameter or result code is either a plain type specifier (with the
// qualifier bits of ParamTypeCode) or a role in bits 28-31, resolved for
// member M (0 scalar, 1-3 the 2- to 4-component vector) of a family.
enum : uint32_t {
  // The role takes the top four bits, so the lower 28 stay free for the qualifier and array bits
  // of ParamTypeCode. That is why paramOut(Gen) or paramInOut(Gen) can be written in a row: the
  // wrapper sets bits 8-15 and leaves the role alone.
  RoleShift = 28,
  // Role values leave the low byte zero, because resolveRole ORs the type specifier into it. Zero
  // in the top bits means no role, so roles start at 1.
  Gen = 1u << RoleShift,    // the member itself: genType, genIType, ...
  Scalar = 2u << RoleShift, // the family's scalar
  GenB = 3u << RoleShift,   // bool, bvec2-bvec4 of the member's size
  GenI = 4u << RoleShift,   // int, ivec2-ivec4 of the member's size
  GenU = 5u << RoleShift,   // uint, uvec2-uvec4 of the member's size
};

// Turns one code of a row into a concrete ParamTypeCode. It relies on each scalar type being
// followed directly by its 2-, 3- and 4-component vectors, so that Base + Member is the right
// vector. For example, paramOut(GenI) with Member 2 keeps the out bits and gives ty::Int + 2, an
// out ivec3, whatever the family's Base is.
uint32_t resolveRole(uint32_t Code, uint32_t Base, uint32_t Member) {
  // Keeps bits 0-27, so the qualifier and array marker survive the replacement of the role.
  uint32_t Rest = Code & ((1u << RoleShift) - 1);
  switch (Code >> RoleShift) {
  case 1:
    return Rest | (Base + Member);
  case 2:
    return Rest | Base;
  case 3:
    return Rest | (ty::Bool + Member);
  case 4:
    return Rest | (ty::Int + Member);
  case 5:
    return Rest | (ty::Uint + Member);
  // Plain type specifiers land here, as their top bits are zero. They stay the same for each
  // member: the offset and bits of bitfieldExtract are int even when the value is a uvec4.
  default:
    return Code;
  }
}

// Members of a family a row declares.
enum : uint8_t {
  // Bit M stands for member M of resolveRole, which is how addFamilyForms tests it. Rows made of
  // fixed types use Scalars so that exactly one overload results; with more members they would add
  // the same signature several times.
  Scalars = 1,
  Vec2Only = 2,
  Vec3Only = 4,
  Vec4Only = 8,
  // Also the mask that keeps the scalar out when declareRow adds the mixed forms.
  Vectors = 2 | 4 | 8,
  AllMembers = 1 | 2 | 4 | 8,
};

// --- Guards --------------------------------------------------------------
enum Guard : uint8_t {
  // The zero value, so a guard column left out of an initializer means the family is not declared.
  G_No,     // the family is not declared
  // In the double column this still leaves the double types as a condition, which declareRow tests
  // on its own.
  G_Always, // declared without a guard
  // Wider than integer overloads: it also guards float functions such as sinh, trunc, round, isnan
  // and modf, and the float form of mix that selects by a bool.
  G_IntegerFunctions,
  G_BitEncoding,
  G_Fma,
  // Guards the float forms of both frexp and ldexp.
  G_Frexp,
  // One guard covers a pack function and its unpack counterpart; the unorm and half guards below
  // work the same way.
  G_PackSnorm2x16,
  G_PackUnorm2x16,
  G_PackHalf2x16,
  // Besides the bitfield and extended arithmetic functions on int and uint, this guards the float
  // rows packSnorm4x8, packUnorm4x8 and their unpack counterparts.
  G_Gpu5Integer,
  G_Noise,
  G_Derivatives,
  G_Interpolation,
  G_Gamma,
  G_Yuv,
  G_GroupVote,
  // Used for the int, uint and bool columns of the mix that selects by a bool, so the bool
  // overloads depend on it too.
  G_IntegerMix,
  G_BufferAtomics,
  G_AtomicCounters,
  G_MemoryBarriers,
  // Has no stage test of its own, in contrast to the next guard: memoryBarrierBuffer and its
  // neighbours depend only on the feature query.
  G_ComputeBarriers,
  G_ComputeOnlyBarriers, // memoryBarrierShared, groupMemoryBarrier
  G_SubgroupBasic,
  // The same extension list as G_SubgroupBasic, but for the compute stage only;
  // subgroupMemoryBarrierShared is the row that needs it.
  G_SubgroupBasicCompute,
  G_SubgroupVote,
  G_SubgroupBallot,
  G_SubgroupShuffle,
  G_SubgroupShuffleRelative,
  G_SubgroupArithmetic,
  G_SubgroupClustered,
  G_SubgroupQuad,
};

// Decides whether one guard column of a row lets its family be declared. Callers ask it directly
// before they declare that family's overloads; keep that order, since each request has to belong
// to the guard that admitted it. A stage test comes before the feature query, so a wrong stage
// ends the matter without a query.
bool admits(BuiltInRun &Run, Guard G) {
  switch (G) {
  case G_No:
    return false;
  case G_Always:
    return true;
  case G_IntegerFunctions:
    return Run.available(GLSLFeature::IntegerCommonFunctions);
  case G_BitEncoding:
    return Run.available(GLSLFeature::BitEncodingFunctions,
                         {EXT_ARB_shader_bit_encoding, EXT_ARB_gpu_shader5});
  case G_Fma:
    return Run.available(GLSLFeature::FmaFunction,
                         {EXT_ARB_gpu_shader5, EXT_EXT_gpu_shader5, EXT_OES_gpu_shader5});
  // Two alternative conditions: the second query is made only when the first fails. The bit and
  // pack functions under G_Gpu5Integer use the same pattern with another second feature.
  case G_Frexp:
    return Run.available(GLSLFeature::Gpu5FunctionsEs) ||
           Run.available(GLSLFeature::FrexpFunctions, {EXT_ARB_gpu_shader5});
  case G_PackSnorm2x16:
    return Run.available(GLSLFeature::PackSnorm2x16Functions);
  case G_PackUnorm2x16:
    return Run.available(GLSLFeature::PackUnorm2x16Functions, {EXT_ARB_gpu_shader5});
  case G_PackHalf2x16:
    return Run.available(GLSLFeature::PackHalf2x16Functions);
  case G_Gpu5Integer:
    return Run.available(GLSLFeature::Gpu5FunctionsEs) ||
           Run.available(GLSLFeature::Gpu5IntegerFunctions, {EXT_ARB_gpu_shader5});
  case G_Noise:
    return Run.available(GLSLFeature::NoiseFunctions);
  // Both conditions are needed: outside the fragment stage dFdx, dFdy and fwidth are not declared
  // even when the derivatives extension is enabled.
  case G_Derivatives:
    return Run.stage == BIS_Fragment &&
           Run.available(GLSLFeature::DerivativeFunctions, {EXT_OES_standard_derivatives});
  case G_Interpolation:
    return Run.available(GLSLFeature::InterpolationFunctions,
                         {EXT_ARB_gpu_shader5, EXT_OES_shader_multisample_interpolation});
  case G_Gamma:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_VEM_shader_gamma});
  case G_Yuv:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_YUV_target});
  case G_GroupVote:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_shader_group_vote});
  case G_IntegerMix:
    return Run.available(GLSLFeature::IntegerMix, {EXT_EXT_shader_integer_mix});
  case G_BufferAtomics:
    return Run.available(GLSLFeature::ShaderStorageBuffers,
                         {EXT_ARB_shader_storage_buffer_object, EXT_ARB_compute_shader});
  case G_AtomicCounters:
    return Run.available(GLSLFeature::AtomicCounters, {EXT_ARB_shader_atomic_counters});
  case G_MemoryBarriers:
    return Run.available(GLSLFeature::ImageLoadStore,
                         {EXT_ARB_shader_image_load_store, EXT_ARB_shader_storage_buffer_object});
  case G_ComputeOnlyBarriers:
    // Shared memory and the work group exist in compute shaders only.
    if (Run.stage != BIS_Compute)
      return false;
    // A compute shader still has to pass the feature query shared with G_ComputeBarriers; the
    // stage alone is not enough.
    [[fallthrough]];
  case G_ComputeBarriers:
    return Run.available(GLSLFeature::ComputeShaders, {EXT_ARB_compute_shader});
  case G_SubgroupBasicCompute:
    if (Run.stage != BIS_Compute)
      return false;
    // As with the barriers above, the stage test only narrows the basic guard and the extension
    // query below still decides.
    [[fallthrough]];
  case G_SubgroupBasic:
    // The other subgroup extensions are listed too, because in GL_KHR_shader_subgroup enabling one
    // of them brings in the basic functions. A new subgroup extension of that kind has to be added
    // here as well as given its own guard.
    return Run.available(GLSLFeature::ExtensionOnly,
                         {EXT_KHR_shader_subgroup_basic, EXT_KHR_shader_subgroup_vote,
                          EXT_KHR_shader_subgroup_arithmetic, EXT_KHR_shader_subgroup_ballot,
                          EXT_KHR_shader_subgroup_shuffle, EXT_KHR_shader_subgroup_shuffle_relative,
                          EXT_KHR_shader_subgroup_clustered, EXT_KHR_shader_subgroup_quad});
  case G_SubgroupVote:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_KHR_shader_subgroup_vote});
  case G_SubgroupBallot:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_KHR_shader_subgroup_ballot});
  case G_SubgroupShuffle:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_KHR_shader_subgroup_shuffle});
  case G_SubgroupShuffleRelative:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_KHR_shader_subgroup_shuffle_relative});
  case G_SubgroupArithmetic:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_KHR_shader_subgroup_arithmetic});
  case G_SubgroupClustered:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_KHR_shader_subgroup_clustered});
  case G_SubgroupQuad:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_KHR_shader_subgroup_quad});
  }
  // Reached only for a value outside the enumeration, since each guard above returns. The switch
  // has no default, so a compiler that warns about unhandled enumerators can point out a new guard
  // without a case.
  return false;
}

// Every double overload, vector and matrix needs the double types as well.
bool doublesAvailable(BuiltInRun &Run) {
  // Asked in addition to a row's own guard. The constructors and matrix functions, which have no
  // guard columns, call it directly.
  return Run.available(GLSLFeature::DoubleTypes, {EXT_ARB_gpu_shader_fp64});
}

// The type families in the order each row declares them.
enum : uint32_t { FamilyFloat, FamilyDouble, FamilyInt, FamilyUint, FamilyBool, FamilyCount };
// Indexed by the family enumeration, so the two orders must agree, and the guard columns of
// FamilyRow follow the same order. Each entry is the scalar from which resolveRole reaches the
// vectors by adding 1 to 3.
constexpr uint32_t FamilyBase[FamilyCount] = {ty::Float, ty::Double, ty::Int, ty::Uint, ty::Bool};

// One name with one parameter count. Rows with fixed types only use the
// first family's guard. Mixed, when given, is the vector-with-scalar form
// (mod(vec3, float), step(float, vec3)) added for the vectors after the
// main forms in the same request.
struct FamilyRow {
  // Stored with the overloads as the function's identity. Two rows may share a name with different
  // numbers, as findMSB does, or share both name and number with another parameter count or
  // signature, as atan and mix do.
  uint32_t Number;
  const char *Name;
  // A row with four parameters, such as bitfieldInsert or umulExtended, fills the array and has no
  // ending null; parameterCount stops at four for that reason.
  const char *Names[4]; // parameter names; the first null ends them
  // A role or a fixed type. The mixed forms use this same result, so mod(vec3, float) returns
  // vec3.
  uint32_t Return;
  // Only as many entries as there are names are read. declareSubgroupReduction relies on this: it
  // leaves a second code in place that counts only when the second name is given.
  uint32_t Params[4];
  // A zero first entry means there is no mixed form. This works because a mixed form begins with a
  // role, and roles are non-zero.
  uint32_t Mixed[4];
  // Bits of the member enumeration; they apply to each admitted family alike.
  uint8_t Members;
  Guard Guards[FamilyCount]; // float, double (with the double types), int, uint, bool
};

// The names, not the type codes, fix the parameter count of a row. Empty names give 0, as for
// memoryBarrier, and {"y", "x"} of atan gives 2. The bound is tested before the array is read, so
// a full row never reads past its end.
uint32_t parameterCount(const FamilyRow &Row) {
  uint32_t Count = 0;
  while (Count < 4 && Row.Names[Count])
    ++Count;
  return Count;
}

// Adds one overload per member bit, from the scalar up to the 4-component vector, without
// declaring anything. Roles is either Row.Params or Row.Mixed, while the result always comes from
// Row.Return. With the float base, Members 14 and the mixed roles of step, it adds vec2(float,
// vec2), vec3(float, vec3) and vec4(float, vec4).
void addFamilyForms(BuiltInOverloads &O, const FamilyRow &Row, uint32_t Count, uint32_t Base,
                    uint8_t Members, const uint32_t *Roles) {
  for (uint32_t M = 0; M < 4; ++M) {
    // The shift binds tighter than the &, so this tests bit M of Members. Vec3Only is 4 and passes
    // for M = 2 alone.
    if (!(Members & 1u << M))
      continue;
    // Sized for the largest row; only the first Count codes are filled and passed on.
    ParamTypeCode P[4] = {};
    for (uint32_t I = 0; I < Count; ++I)
      P[I] = resolveRole(Roles[I], Base, M);
    // Count must equal the number of parameter names the request was opened with, since all
    // overloads of one request have that many parameters.
    O.add(resolveRole(Row.Return, Base, M), P, Count);
  }
}

// Expands one row into at most one request per type family. For min with all guards met, each of
// float, double, int and uint gets four main forms and three mixed ones, so the row yields 28
// overloads in four requests; the bool column is G_No and yields none.
void declareRow(BuiltInRun &Run, const FamilyRow &Row) {
  uint32_t Count = parameterCount(Row);
  BuiltInOverloads O(Run, Row.Number, Row.Name, Row.Names, Count);
  // Tested before the guards, so a name the source never uses costs no feature queries.
  if (!O.wanted())
    return;
  for (uint32_t F = 0; F < FamilyCount; ++F) {
    // The order matters: a G_No double column ends the test without a query for the double types.
    // When the double column is G_Always, the double types alone decide, so trunc can have its
    // double forms even where G_IntegerFunctions refuses the float ones.
    if (!admits(Run, Row.Guards[F]) || (F == FamilyDouble && !doublesAvailable(Run)))
      continue;
    addFamilyForms(O, Row, Count, FamilyBase[F], Row.Members, Row.Params);
    // The scalar is masked out because there Gen and Scalar are the same type: the mixed form of
    // mod would repeat mod(float, float). AllMembers & Vectors is 15 & 14, which leaves the three
    // vectors.
    if (Row.Mixed[0])
      addFamilyForms(O, Row, Count, FamilyBase[F], Row.Members & Vectors, Row.Mixed);
    // Must happen inside the loop. It empties the request, so the next family starts fresh and its
    // overloads are not declared under this family's guard. The result can be dropped because a
    // failure has already been counted as an internal error.
    O.declare();
  }
}

// The array reference lets the compiler supply the length, so a row can be added without updating
// a count. Rows are declared in table order.
template <size_t N> void declareRows(BuiltInRun &Run, const FamilyRow (&Rows)[N]) {
  for (const FamilyRow &Row : Rows)
    declareRow(Run, Row);
}

// One overload of fixed types, when the guard admits it.
void declareFixed(BuiltInRun &Run, bool Admitted, uint32_t Number, const char *Name,
                  std::initializer_list<const char *> Names, uint32_t Return,
                  std::initializer_list<ParamTypeCode> Params) {
  // Names and Params must have the same length; both are empty for a function such as
  // EmitVertex(). Admitted is worked out by the caller, so a feature query passed here would run
  // even when the source does not name the function.
  BuiltInOverloads O(Run, Number, Name, Names);
  if (!O.wanted() || !Admitted)
    return;
  O.add(Return, Params);
  O.declare();
}

// Guard columns: float, double, int, uint, bool.
#define FLOAT_ONLY(G)                                                                              \
  { G, G_No, G_No, G_No, G_No }
// G guards only the float column. The double column says G_Always because declareRow adds the test
// for the double types itself.
#define FLOAT_DOUBLE(G)                                                                            \
  { G, G_Always, G_No, G_No, G_No }
// For functions that exist on doubles alone, such as packDouble2x32; the double types are their
// only condition.
#define DOUBLE_ONLY                                                                                \
  { G_No, G_Always, G_No, G_No, G_No }
// Both columns share one guard but still become two requests, one for int and one for uint.
#define INT_UINT(G)                                                                                \
  { G_No, G_No, G, G, G_No }

// --- The general families, up to the matrix functions ----------------------
const FamilyRow CommonRows[] = {
    {bifn::Radians, "radians", {"degrees"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Degrees, "degrees", {"radians"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Sin, "sin", {"angle"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Cos, "cos", {"angle"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Tan, "tan", {"angle"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Asin, "asin", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Acos, "acos", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Atan, "atan", {"y_over_x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Atan, "atan", {"y", "x"}, Gen, {Gen, Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Sinh, "sinh", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_IntegerFunctions)},
    {bifn::Cosh, "cosh", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_IntegerFunctions)},
    {bifn::Tanh, "tanh", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_IntegerFunctions)},
    {bifn::Asinh, "asinh", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_IntegerFunctions)},
    {bifn::Acosh, "acosh", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_IntegerFunctions)},
    {bifn::Atanh, "atanh", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_IntegerFunctions)},
    {bifn::Pow, "pow", {"x", "y"}, Gen, {Gen, Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Exp, "exp", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Log, "log", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Exp2, "exp2", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Log2, "log2", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Always)},
    {bifn::Sqrt, "sqrt", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Always)},
    {bifn::InverseSqrt, "inversesqrt", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Always)},
    {bifn::Abs,
     "abs",
     {"x"},
     Gen,
     {Gen},
     {},
     AllMembers,
     {G_Always, G_Always, G_IntegerFunctions, G_No, G_No}},
    {bifn::Sign,
     "sign",
     {"x"},
     Gen,
     {Gen},
     {},
     AllMembers,
     {G_Always, G_Always, G_IntegerFunctions, G_No, G_No}},
    {bifn::Floor, "floor", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Always)},
    {bifn::Ceil, "ceil", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Always)},
    {bifn::Fract, "fract", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Always)},
    {bifn::Trunc, "trunc", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_IntegerFunctions)},
    {bifn::Round, "round", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_IntegerFunctions)},
    {bifn::RoundEven,
     "roundEven",
     {"x"},
     Gen,
     {Gen},
     {},
     AllMembers,
     FLOAT_DOUBLE(G_IntegerFunctions)},
    {bifn::IsNan, "isnan", {"x"}, GenB, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_IntegerFunctions)},
    {bifn::IsInf, "isinf", {"x"}, GenB, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_IntegerFunctions)},
    {bifn::Modf,
     "modf",
     {"x", "i"},
     Gen,
     {Gen, paramOut(Gen)},
     {},
     AllMembers,
     FLOAT_DOUBLE(G_IntegerFunctions)},
    {bifn::Mod,
     "mod",
     {"x", "y"},
     Gen,
     {Gen, Gen},
     {Gen, Scalar},
     AllMembers,
     FLOAT_DOUBLE(G_Always)},
    {bifn::Min,
     "min",
     {"x", "y"},
     Gen,
     {Gen, Gen},
     {Gen, Scalar},
     AllMembers,
     {G_Always, G_Always, G_IntegerFunctions, G_IntegerFunctions, G_No}},
    {bifn::Max,
     "max",
     {"x", "y"},
     Gen,
     {Gen, Gen},
     {Gen, Scalar},
     AllMembers,
     {G_Always, G_Always, G_IntegerFunctions, G_IntegerFunctions, G_No}},
    {bifn::Clamp,
     "clamp",
     {"x", "minVal", "maxVal"},
     Gen,
     {Gen, Gen, Gen},
     {Gen, Scalar, Scalar},
     AllMembers,
     {G_Always, G_Always, G_IntegerFunctions, G_IntegerFunctions, G_No}},
    {bifn::Mix,
     "mix",
     {"x", "y", "a"},
     Gen,
     {Gen, Gen, Gen},
     {Gen, Gen, Scalar},
     AllMembers,
     FLOAT_DOUBLE(G_Always)},
    {bifn::Mix,
     "mix",
     {"x", "y", "a"},
     Gen,
     {Gen, Gen, GenB},
     {},
     AllMembers,
     {G_IntegerFunctions, G_Always, G_IntegerMix, G_IntegerMix, G_IntegerMix}},
    {bifn::Step,
     "step",
     {"edge", "x"},
     Gen,
     {Gen, Gen},
     {Scalar, Gen},
     AllMembers,
     FLOAT_DOUBLE(G_Always)},
    {bifn::SmoothStep,
     "smoothstep",
     {"edge0", "edge1", "x"},
     Gen,
     {Gen, Gen, Gen},
     {Scalar, Scalar, Gen},
     AllMembers,
     FLOAT_DOUBLE(G_Always)},
    {bifn::FloatBitsToInt,
     "floatBitsToInt",
     {"value"},
     GenI,
     {Gen},
     {},
     AllMembers,
     FLOAT_ONLY(G_BitEncoding)},
    {bifn::FloatBitsToUint,
     "floatBitsToUint",
     {"value"},
     GenU,
     {Gen},
     {},
     AllMembers,
     FLOAT_ONLY(G_BitEncoding)},
    {bifn::IntBitsToFloat,
     "intBitsToFloat",
     {"value"},
     Gen,
     {GenI},
     {},
     AllMembers,
     FLOAT_ONLY(G_BitEncoding)},
    {bifn::UintBitsToFloat,
     "uintBitsToFloat",
     {"value"},
     Gen,
     {GenU},
     {},
     AllMembers,
     FLOAT_ONLY(G_BitEncoding)},
    {bifn::Fma, "fma", {"a", "b", "c"}, Gen, {Gen, Gen, Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Fma)},
    {bifn::Frexp,
     "frexp",
     {"x", "exp"},
     Gen,
     {Gen, paramOut(GenI)},
     {},
     AllMembers,
     FLOAT_DOUBLE(G_Frexp)},
    {bifn::Ldexp, "ldexp", {"x", "exp"}, Gen, {Gen, GenI}, {}, AllMembers, FLOAT_DOUBLE(G_Frexp)},
    {bifn::PackSnorm2x16,
     "packSnorm2x16",
     {"v"},
     ty::Uint,
     {Gen},
     {},
     Vec2Only,
     FLOAT_ONLY(G_PackSnorm2x16)},
    {bifn::PackUnorm2x16,
     "packUnorm2x16",
     {"v"},
     ty::Uint,
     {Gen},
     {},
     Vec2Only,
     FLOAT_ONLY(G_PackUnorm2x16)},
    {bifn::UnpackSnorm2x16,
     "unpackSnorm2x16",
     {"p"},
     Gen,
     {ty::Uint},
     {},
     Vec2Only,
     FLOAT_ONLY(G_PackSnorm2x16)},
    {bifn::UnpackUnorm2x16,
     "unpackUnorm2x16",
     {"p"},
     Gen,
     {ty::Uint},
     {},
     Vec2Only,
     FLOAT_ONLY(G_PackUnorm2x16)},
    {bifn::PackHalf2x16,
     "packHalf2x16",
     {"v"},
     ty::Uint,
     {Gen},
     {},
     Vec2Only,
     FLOAT_ONLY(G_PackHalf2x16)},
    {bifn::UnpackHalf2x16,
     "unpackHalf2x16",
     {"p"},
     Gen,
     {ty::Uint},
     {},
     Vec2Only,
     FLOAT_ONLY(G_PackHalf2x16)},
    {bifn::PackSnorm4x8,
     "packSnorm4x8",
     {"v"},
     ty::Uint,
     {Gen},
     {},
     Vec4Only,
     FLOAT_ONLY(G_Gpu5Integer)},
    {bifn::PackUnorm4x8,
     "packUnorm4x8",
     {"v"},
     ty::Uint,
     {Gen},
     {},
     Vec4Only,
     FLOAT_ONLY(G_Gpu5Integer)},
    {bifn::UnpackSnorm4x8,
     "unpackSnorm4x8",
     {"p"},
     Gen,
     {ty::Uint},
     {},
     Vec4Only,
     FLOAT_ONLY(G_Gpu5Integer)},
    {bifn::UnpackUnorm4x8,
     "unpackUnorm4x8",
     {"p"},
     Gen,
     {ty::Uint},
     {},
     Vec4Only,
     FLOAT_ONLY(G_Gpu5Integer)},
    {bifn::PackDouble2x32, "packDouble2x32", {"v"}, Gen, {ty::UVec2}, {}, Scalars, DOUBLE_ONLY},
    {bifn::UnpackDouble2x32, "unpackDouble2x32", {"v"}, ty::UVec2, {Gen}, {}, Scalars, DOUBLE_ONLY},
    {bifn::Length, "length", {"x"}, Scalar, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Always)},
    {bifn::Distance,
     "distance",
     {"p0", "p1"},
     Scalar,
     {Gen, Gen},
     {},
     AllMembers,
     FLOAT_DOUBLE(G_Always)},
    {bifn::Dot, "dot", {"x", "y"}, Scalar, {Gen, Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Always)},
    {bifn::Cross, "cross", {"x", "y"}, Gen, {Gen, Gen}, {}, Vec3Only, FLOAT_DOUBLE(G_Always)},
    {bifn::Normalize, "normalize", {"x"}, Gen, {Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Always)},
    {bifn::FaceForward,
     "faceforward",
     {"N", "I", "Nref"},
     Gen,
     {Gen, Gen, Gen},
     {},
     AllMembers,
     FLOAT_DOUBLE(G_Always)},
    {bifn::Reflect, "reflect", {"I", "N"}, Gen, {Gen, Gen}, {}, AllMembers, FLOAT_DOUBLE(G_Always)},
    {bifn::Refract,
     "refract",
     {"I", "N", "eta"},
     Gen,
     {Gen, Gen, Scalar},
     {},
     AllMembers,
     FLOAT_DOUBLE(G_Always)},
};

// --- The general families after the matrix functions ------------------------
const FamilyRow LaterRows[] = {
    {bifn::LessThan,
     "lessThan",
     {"x", "y"},
     GenB,
     {Gen, Gen},
     {},
     Vectors,
     {G_Always, G_Always, G_Always, G_IntegerFunctions, G_No}},
    {bifn::LessThanEqual,
     "lessThanEqual",
     {"x", "y"},
     GenB,
     {Gen, Gen},
     {},
     Vectors,
     {G_Always, G_Always, G_Always, G_IntegerFunctions, G_No}},
    {bifn::GreaterThan,
     "greaterThan",
     {"x", "y"},
     GenB,
     {Gen, Gen},
     {},
     Vectors,
     {G_Always, G_Always, G_Always, G_IntegerFunctions, G_No}},
    {bifn::GreaterThanEqual,
     "greaterThanEqual",
     {"x", "y"},
     GenB,
     {Gen, Gen},
     {},
     Vectors,
     {G_Always, G_Always, G_Always, G_IntegerFunctions, G_No}},
    {bifn::Equal,
     "equal",
     {"x", "y"},
     GenB,
     {Gen, Gen},
     {},
     Vectors,
     {G_Always, G_Always, G_Always, G_IntegerFunctions, G_Always}},
    {bifn::NotEqual,
     "notEqual",
     {"x", "y"},
     GenB,
     {Gen, Gen},
     {},
     Vectors,
     {G_Always, G_Always, G_Always, G_IntegerFunctions, G_Always}},
    {bifn::Any, "any", {"x"}, ty::Bool, {Gen}, {}, Vectors, {G_No, G_No, G_No, G_No, G_Always}},
    {bifn::All, "all", {"x"}, ty::Bool, {Gen}, {}, Vectors, {G_No, G_No, G_No, G_No, G_Always}},
    {bifn::Not, "not", {"x"}, Gen, {Gen}, {}, Vectors, {G_No, G_No, G_No, G_No, G_Always}},
    {bifn::BitfieldExtract,
     "bitfieldExtract",
     {"value", "offset", "bits"},
     Gen,
     {Gen, ty::Int, ty::Int},
     {},
     AllMembers,
     INT_UINT(G_Gpu5Integer)},
    {bifn::BitfieldInsert,
     "bitfieldInsert",
     {"base", "insert", "offset", "bits"},
     Gen,
     {Gen, Gen, ty::Int, ty::Int},
     {},
     AllMembers,
     INT_UINT(G_Gpu5Integer)},
    {bifn::BitfieldReverse,
     "bitfieldReverse",
     {"value"},
     Gen,
     {Gen},
     {},
     AllMembers,
     INT_UINT(G_Gpu5Integer)},
    {bifn::BitCount, "bitCount", {"value"}, GenI, {Gen}, {}, AllMembers, INT_UINT(G_Gpu5Integer)},
    {bifn::FindLSB, "findLSB", {"value"}, GenI, {Gen}, {}, AllMembers, INT_UINT(G_Gpu5Integer)},
    // One name, two operations: the signed and the unsigned search.
    {bifn::FindMSBSigned,
     "findMSB",
     {"value"},
     GenI,
     {Gen},
     {},
     AllMembers,
     {G_No, G_No, G_Gpu5Integer, G_No, G_No}},
    {bifn::FindMSBUnsigned,
     "findMSB",
     {"value"},
     GenI,
     {Gen},
     {},
     AllMembers,
     {G_No, G_No, G_No, G_Gpu5Integer, G_No}},
    {bifn::UaddCarry,
     "uaddCarry",
     {"x", "y", "carry"},
     Gen,
     {Gen, Gen, paramOut(Gen)},
     {},
     AllMembers,
     {G_No, G_No, G_No, G_Gpu5Integer, G_No}},
    {bifn::UsubBorrow,
     "usubBorrow",
     {"x", "y", "borrow"},
     Gen,
     {Gen, Gen, paramOut(Gen)},
     {},
     AllMembers,
     {G_No, G_No, G_No, G_Gpu5Integer, G_No}},
    {bifn::UmulExtended,
     "umulExtended",
     {"x", "y", "msb", "lsb"},
     ty::Void,
     {Gen, Gen, paramOut(Gen), paramOut(Gen)},
     {},
     AllMembers,
     {G_No, G_No, G_No, G_Gpu5Integer, G_No}},
    {bifn::ImulExtended,
     "imulExtended",
     {"x", "y", "msb", "lsb"},
     ty::Void,
     {Gen, Gen, paramOut(Gen), paramOut(Gen)},
     {},
     AllMembers,
     {G_No, G_No, G_Gpu5Integer, G_No, G_No}},
    {bifn::Noise1, "noise1", {"x"}, ty::Float, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Noise)},
    {bifn::Noise2, "noise2", {"x"}, ty::Vec2, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Noise)},
    {bifn::Noise3, "noise3", {"x"}, ty::Vec3, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Noise)},
    {bifn::Noise4, "noise4", {"x"}, ty::Vec4, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Noise)},
    {bifn::DFdx, "dFdx", {"p"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Derivatives)},
    {bifn::DFdy, "dFdy", {"p"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Derivatives)},
    {bifn::Fwidth, "fwidth", {"p"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Derivatives)},
    {bifn::GammaComp, "gammacomp", {"value"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Gamma)},
    {bifn::GammaExp, "gammaexp", {"value"}, Gen, {Gen}, {}, AllMembers, FLOAT_ONLY(G_Gamma)},
    {bifn::RgbToYuv,
     "rgb_2_yuv",
     {"rgb", "conv_standard"},
     Gen,
     {Gen, ty::YuvCscStandardEXT},
     {},
     Vec3Only,
     FLOAT_ONLY(G_Yuv)},
    {bifn::YuvToRgb,
     "yuv_2_rgb",
     {"yuv", "conv_standard"},
     Gen,
     {Gen, ty::YuvCscStandardEXT},
     {},
     Vec3Only,
     FLOAT_ONLY(G_Yuv)},
    {bifn::AnyInvocation,
     "anyInvocationEXT",
     {"value"},
     ty::Bool,
     {ty::Bool},
     {},
     Scalars,
     FLOAT_ONLY(G_GroupVote)},
    {bifn::AllInvocations,
     "allInvocationsEXT",
     {"value"},
     ty::Bool,
     {ty::Bool},
     {},
     Scalars,
     FLOAT_ONLY(G_GroupVote)},
    {bifn::AllInvocationsEqual,
     "allInvocationsEqualEXT",
     {"value"},
     ty::Bool,
     {ty::Bool},
     {},
     Scalars,
     FLOAT_ONLY(G_GroupVote)},
};

// Only the interpolant follows the member; the sample number and the offset are fixed types. For
// the 4-component member interpolateAtOffset therefore becomes vec4(vec4, vec2), and each name
// gets four overloads.
const FamilyRow InterpolationRows[] = {
    {bifn::InterpolateAtCentroid,
     "interpolateAtCentroid",
     {"interpolant"},
     Gen,
     {Gen},
     {},
     AllMembers,
     FLOAT_ONLY(G_Interpolation)},
    {bifn::InterpolateAtSample,
     "interpolateAtSample",
     {"interpolant", "sample"},
     Gen,
     {Gen, ty::Int},
     {},
     AllMembers,
     FLOAT_ONLY(G_Interpolation)},
    {bifn::InterpolateAtOffset,
     "interpolateAtOffset",
     {"interpolant", "offset"},
     Gen,
     {Gen, ty::Vec2},
     {},
     AllMembers,
     FLOAT_ONLY(G_Interpolation)},
};

// The atomic operations pair Scalars with INT_UINT, which gives one int and one uint overload,
// such as int atomicAdd(inout int, int). The counters and barriers have fixed types: their float
// column is merely the place where the single guard is kept, and no float appears in their
// signatures.
const FamilyRow AtomicAndBarrierRows[] = {
    {bifn::AtomicAdd,
     "atomicAdd",
     {"mem", "data"},
     Gen,
     {paramInOut(Gen), Gen},
     {},
     Scalars,
     INT_UINT(G_BufferAtomics)},
    {bifn::AtomicMin,
     "atomicMin",
     {"mem", "data"},
     Gen,
     {paramInOut(Gen), Gen},
     {},
     Scalars,
     INT_UINT(G_BufferAtomics)},
    {bifn::AtomicMax,
     "atomicMax",
     {"mem", "data"},
     Gen,
     {paramInOut(Gen), Gen},
     {},
     Scalars,
     INT_UINT(G_BufferAtomics)},
    {bifn::AtomicAnd,
     "atomicAnd",
     {"mem", "data"},
     Gen,
     {paramInOut(Gen), Gen},
     {},
     Scalars,
     INT_UINT(G_BufferAtomics)},
    {bifn::AtomicOr,
     "atomicOr",
     {"mem", "data"},
     Gen,
     {paramInOut(Gen), Gen},
     {},
     Scalars,
     INT_UINT(G_BufferAtomics)},
    {bifn::AtomicXor,
     "atomicXor",
     {"mem", "data"},
     Gen,
     {paramInOut(Gen), Gen},
     {},
     Scalars,
     INT_UINT(G_BufferAtomics)},
    {bifn::AtomicExchange,
     "atomicExchange",
     {"mem", "data"},
     Gen,
     {paramInOut(Gen), Gen},
     {},
     Scalars,
     INT_UINT(G_BufferAtomics)},
    {bifn::AtomicCompSwap,
     "atomicCompSwap",
     {"mem", "compare", "data"},
     Gen,
     {paramInOut(Gen), Gen, Gen},
     {},
     Scalars,
     INT_UINT(G_BufferAtomics)},
    {bifn::AtomicCounterIncrement,
     "atomicCounterIncrement",
     {"counter"},
     ty::Uint,
     {ty::AtomicUint},
     {},
     Scalars,
     FLOAT_ONLY(G_AtomicCounters)},
    {bifn::AtomicCounterDecrement,
     "atomicCounterDecrement",
     {"counter"},
     ty::Uint,
     {ty::AtomicUint},
     {},
     Scalars,
     FLOAT_ONLY(G_AtomicCounters)},
    {bifn::AtomicCounter,
     "atomicCounter",
     {"counter"},
     ty::Uint,
     {ty::AtomicUint},
     {},
     Scalars,
     FLOAT_ONLY(G_AtomicCounters)},
    {bifn::MemoryBarrier,
     "memoryBarrier",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_MemoryBarriers)},
    {bifn::MemoryBarrierAtomicCounter,
     "memoryBarrierAtomicCounter",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_ComputeBarriers)},
    {bifn::MemoryBarrierBuffer,
     "memoryBarrierBuffer",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_ComputeBarriers)},
    {bifn::MemoryBarrierImage,
     "memoryBarrierImage",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_ComputeBarriers)},
    {bifn::MemoryBarrierShared,
     "memoryBarrierShared",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_ComputeOnlyBarriers)},
    {bifn::GroupMemoryBarrier,
     "groupMemoryBarrier",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_ComputeOnlyBarriers)},
};

// Subgroup operations on values take five families; the double column is
// admitted by the row's guard together with the double types.
#define FIVE_FAMILIES(G)                                                                           \
  { G, G, G, G, G }

// Holds more than the basic functions: vote, ballot and shuffle rows are here too, each under its
// own guard. Rows with fixed types use the float column and Scalars for a single overload, as
// subgroupAll(bool) does, while a FIVE_FAMILIES row such as subgroupAllEqual expands to 20
// overloads that all return bool.
const FamilyRow SubgroupBasicRows[] = {
    {bifn::SubgroupBarrier,
     "subgroupBarrier",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBasic)},
    {bifn::SubgroupMemoryBarrier,
     "subgroupMemoryBarrier",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBasic)},
    {bifn::SubgroupMemoryBarrierBuffer,
     "subgroupMemoryBarrierBuffer",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBasic)},
    {bifn::SubgroupMemoryBarrierImage,
     "subgroupMemoryBarrierImage",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBasic)},
    {bifn::SubgroupElect,
     "subgroupElect",
     {},
     ty::Bool,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBasic)},
    {bifn::SubgroupMemoryBarrierShared,
     "subgroupMemoryBarrierShared",
     {},
     ty::Void,
     {},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBasicCompute)},
    {bifn::SubgroupAll,
     "subgroupAll",
     {"value"},
     ty::Bool,
     {ty::Bool},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupVote)},
    {bifn::SubgroupAny,
     "subgroupAny",
     {"value"},
     ty::Bool,
     {ty::Bool},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupVote)},
    {bifn::SubgroupAllEqual,
     "subgroupAllEqual",
     {"value"},
     ty::Bool,
     {Gen},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupVote)},
    {bifn::SubgroupBroadcast,
     "subgroupBroadcast",
     {"value", "id"},
     Gen,
     {Gen, ty::Uint},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupBallot)},
    {bifn::SubgroupBroadcastFirst,
     "subgroupBroadcastFirst",
     {"value"},
     Gen,
     {Gen},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupBallot)},
    {bifn::SubgroupBallot,
     "subgroupBallot",
     {"value"},
     ty::UVec4,
     {ty::Bool},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBallot)},
    {bifn::SubgroupInverseBallot,
     "subgroupInverseBallot",
     {"value"},
     ty::Bool,
     {ty::UVec4},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBallot)},
    {bifn::SubgroupBallotBitExtract,
     "subgroupBallotBitExtract",
     {"value", "index"},
     ty::Bool,
     {ty::UVec4, ty::Uint},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBallot)},
    {bifn::SubgroupBallotBitCount,
     "subgroupBallotBitCount",
     {"value"},
     ty::Uint,
     {ty::UVec4},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBallot)},
    {bifn::SubgroupBallotInclusiveBitCount,
     "subgroupBallotInclusiveBitCount",
     {"value"},
     ty::Uint,
     {ty::UVec4},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBallot)},
    {bifn::SubgroupBallotExclusiveBitCount,
     "subgroupBallotExclusiveBitCount",
     {"value"},
     ty::Uint,
     {ty::UVec4},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBallot)},
    {bifn::SubgroupBallotFindLSB,
     "subgroupBallotFindLSB",
     {"value"},
     ty::Uint,
     {ty::UVec4},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBallot)},
    {bifn::SubgroupBallotFindMSB,
     "subgroupBallotFindMSB",
     {"value"},
     ty::Uint,
     {ty::UVec4},
     {},
     Scalars,
     FLOAT_ONLY(G_SubgroupBallot)},
    {bifn::SubgroupShuffle,
     "subgroupShuffle",
     {"value", "id"},
     Gen,
     {Gen, ty::Uint},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupShuffle)},
    {bifn::SubgroupShuffleXor,
     "subgroupShuffleXor",
     {"value", "mask"},
     Gen,
     {Gen, ty::Uint},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupShuffle)},
    {bifn::SubgroupShuffleUp,
     "subgroupShuffleUp",
     {"value", "delta"},
     Gen,
     {Gen, ty::Uint},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupShuffleRelative)},
    {bifn::SubgroupShuffleDown,
     "subgroupShuffleDown",
     {"value", "delta"},
     Gen,
     {Gen, ty::Uint},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupShuffleRelative)},
};

// Kept apart from the table above because the reductions are declared between the two. With all
// families admitted each name gets 20 overloads, five families of four members; the id stays a
// plain uint in all of them.
const FamilyRow SubgroupQuadRows[] = {
    {bifn::SubgroupQuadBroadcast,
     "subgroupQuadBroadcast",
     {"value", "id"},
     Gen,
     {Gen, ty::Uint},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupQuad)},
    {bifn::SubgroupQuadSwapHorizontal,
     "subgroupQuadSwapHorizontal",
     {"value"},
     Gen,
     {Gen},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupQuad)},
    {bifn::SubgroupQuadSwapVertical,
     "subgroupQuadSwapVertical",
     {"value"},
     Gen,
     {Gen},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupQuad)},
    {bifn::SubgroupQuadSwapDiagonal,
     "subgroupQuadSwapDiagonal",
     {"value"},
     Gen,
     {Gen},
     {},
     AllMembers,
     FIVE_FAMILIES(G_SubgroupQuad)},
};

#undef FLOAT_ONLY
#undef FLOAT_DOUBLE
#undef DOUBLE_ONLY
#undef INT_UINT
#undef FIVE_FAMILIES

// The seven subgroup reductions (Add, Mul, Min, Max on float, int, uint and
// double values; And, Or, Xor on int, uint and bool ones), each also as an
// inclusive, an exclusive and a clustered operation. Names by kind (plain,
// inclusive, exclusive, clustered) and operation; the numbers of a kind
// follow each other in the same order.
constexpr uint32_t SubgroupOperationCount = 7, SubgroupArithmeticCount = 4;
// Indexed by kind and then operation. The column order must match the order of the bifn numbers,
// and the four arithmetic operations must stay in front, because declareSubgroupReduction works
// out both the number and the allowed types from the column.
constexpr const char *const SubgroupReductionNames[4][SubgroupOperationCount] = {
    {"subgroupAdd", "subgroupMul", "subgroupMin", "subgroupMax", "subgroupAnd", "subgroupOr",
     "subgroupXor"},
    {"subgroupInclusiveAdd", "subgroupInclusiveMul", "subgroupInclusiveMin", "subgroupInclusiveMax",
     "subgroupInclusiveAnd", "subgroupInclusiveOr", "subgroupInclusiveXor"},
    {"subgroupExclusiveAdd", "subgroupExclusiveMul", "subgroupExclusiveMin", "subgroupExclusiveMax",
     "subgroupExclusiveAnd", "subgroupExclusiveOr", "subgroupExclusiveXor"},
    {"subgroupClusteredAdd", "subgroupClusteredMul", "subgroupClusteredMin", "subgroupClusteredMax",
     "subgroupClusteredAnd", "subgroupClusteredOr", "subgroupClusteredXor"},
};
// The number of the first operation of each kind; the operation index is added to it. Kind 1 with
// operation 3 gives bifn::SubgroupInclusiveAdd + 3, which has to be the number of
// subgroupInclusiveMax. Inserting or reordering numbers in one of these runs would tie names to
// the wrong operations.
constexpr uint32_t SubgroupReductionFirst[4] = {bifn::SubgroupAdd, bifn::SubgroupInclusiveAdd,
                                                bifn::SubgroupExclusiveAdd,
                                                bifn::SubgroupClusteredAdd};

// Builds the row for one reduction in place of a table entry and sends it through declareRow. Kind
// must be 0-3 and Op 0-6. The row itself may be a local, because its strings are literals and so
// satisfy the rule that parameter names outlive the symbol tables.
void declareSubgroupReduction(BuiltInRun &Run, uint32_t Kind, uint32_t Op) {
  bool Clustered = Kind == 3;
  // The plain, inclusive and exclusive kinds share the arithmetic extension; the clustered kind
  // has one of its own.
  Guard G = Clustered ? G_SubgroupClustered : G_SubgroupArithmetic;
  // Operations 0-3 are Add, Mul, Min and Max; 4-6 are And, Or and Xor.
  bool Arithmetic = Op < SubgroupArithmeticCount;
  // For the unclustered kinds the second name is null, so parameterCount gives 1 and the ty::Uint
  // code is ignored; a clustered row has two parameters. The guard columns give arithmetic
  // operations float, double, int and uint, up to 16 overloads, and bitwise ones int, uint and
  // bool, up to 12. The double column still needs the double types.
  FamilyRow Row = {SubgroupReductionFirst[Kind] + Op,
                   SubgroupReductionNames[Kind][Op],
                   {"value", Clustered ? "clusterSize" : nullptr},
                   Gen,
                   {Gen, ty::Uint},
                   {},
                   AllMembers,
                   {Arithmetic ? G : G_No, Arithmetic ? G : G_No, G, G, Arithmetic ? G_No : G}};
  declareRow(Run, Row);
}

// --- Matrices -------------------------------------------------------------
// The nine shapes in type order: index S is mat(2 + S / 3)x(2 + S % 3).
constexpr uint32_t MatrixShapes = 9;
// The quotient counts columns and the remainder rows, as in GLSL's matCxR names. Shape 5 has 2 + 1
// = 3 columns and 2 + 2 = 4 rows, so it is mat3x4.
constexpr uint32_t matrixColumns(uint32_t S) { return 2 + S / 3; }
constexpr uint32_t matrixRows(uint32_t S) { return 2 + S % 3; }
// Swaps quotient and remainder. Shape 5 (mat3x4) becomes 2 * 3 + 1 = 7, which is mat4x3, and the
// square shapes 0, 4 and 8 map to themselves.
constexpr uint32_t transposedShape(uint32_t S) { return S % 3 * 3 + S / 3; }
// The shapes whose quotient and remainder are equal: mat2, mat3 and mat4. Determinant and inverse
// exist for these only.
constexpr uint32_t SquareShapes[] = {0, 4, 8};

// Declares the functions whose overloads run over matrix shapes, which the member scheme of
// FamilyRow cannot express. Types are reached by adding a shape index to ty::Mat2x2 or
// ty::DMat2x2, so the nine types of each must follow each other in shape order.
void declareMatrixFunctions(BuiltInRun &Run) {
  {
    // Each float shape under the feature of its constructor.
    BuiltInOverloads O(Run, bifn::MatrixCompMult, "matrixCompMult", {"x", "y"});
    if (O.wanted()) {
      for (uint32_t S = 0; S < MatrixShapes; ++S) {
        // The constructor features are stepped through with the same index as the shapes, so they
        // must be listed in shape order too. A version that has only the square matrices then gets
        // only those overloads.
        if (!Run.available(featureAfter(GLSLFeature::Mat2x2Constructor, S)))
          continue;
        O.add(ty::Mat2x2 + S, {ty::Mat2x2 + S, ty::Mat2x2 + S});
        // One request per shape, because each shape is admitted by a feature of its own.
        O.declare();
      }
      // The nine double shapes share a single condition, so they can go into one request.
      if (doublesAvailable(Run)) {
        for (uint32_t S = 0; S < MatrixShapes; ++S)
          O.add(ty::DMat2x2 + S, {ty::DMat2x2 + S, ty::DMat2x2 + S});
        O.declare();
      }
    }
  }
  // The base type specifiers of one precision, from which the lambdas below derive their
  // signatures by offset.
  struct Family {
    uint32_t Matrix, Vector, Scalar;
  };
  // declareBoth uses the entries by position: the first must be the float family and the second
  // the double one.
  const Family Families[] = {{ty::Mat2x2, ty::Vec2, ty::Float},
                             {ty::DMat2x2, ty::DVec2, ty::Double}};
  // Float forms under Feature, double forms under the double types.
  auto declareBoth = [&](BuiltInOverloads &O, GLSLFeature Feature, auto &&AddForms) {
    // Leaves before the feature queries when the source does not name the function.
    if (!O.wanted())
      return;
    // Feature governs the float forms only. The double forms are tested separately and may be
    // declared even when Feature is refused.
    if (Run.available(Feature)) {
      AddForms(Families[0]);
      // Sends off the float forms before the double ones are added, so the two conditions never
      // share a request.
      O.declare();
    }
    if (doublesAvailable(Run)) {
      AddForms(Families[1]);
      O.declare();
    }
  };
  {
    BuiltInOverloads O(Run, bifn::OuterProduct, "outerProduct", {"c", "r"});
    declareBoth(O, GLSLFeature::OuterProductAndTranspose, [&](const Family &F) {
      // The first argument is a column vector, so its size is the number of rows, and the second
      // has one component per column. Shape 5 gives mat3x4 outerProduct(vec4 c, vec3 r): F.Vector
      // is the 2-component type, hence the - 2 in both offsets.
      for (uint32_t S = 0; S < MatrixShapes; ++S)
        O.add(F.Matrix + S, {F.Vector + matrixRows(S) - 2, F.Vector + matrixColumns(S) - 2});
    });
  }
  {
    BuiltInOverloads O(Run, bifn::Transpose, "transpose", {"m"});
    declareBoth(O, GLSLFeature::OuterProductAndTranspose, [&](const Family &F) {
      // The loop runs over the argument's shape and the result takes the transposed one, so mat3x4
      // in gives mat4x3 out.
      for (uint32_t S = 0; S < MatrixShapes; ++S)
        O.add(F.Matrix + transposedShape(S), {F.Matrix + S});
    });
  }
  {
    BuiltInOverloads O(Run, bifn::Determinant, "determinant", {"m"});
    declareBoth(O, GLSLFeature::DeterminantFunction, [&](const Family &F) {
      // Three overloads, each returning the scalar of the family: float for mat2 to mat4, double
      // for dmat2 to dmat4.
      for (uint32_t S : SquareShapes)
        O.add(F.Scalar, {F.Matrix + S});
    });
  }
  {
    BuiltInOverloads O(Run, bifn::Inverse, "inverse", {"m"});
    declareBoth(O, GLSLFeature::InverseFunction, [&](const Family &F) {
      for (uint32_t S : SquareShapes)
        O.add(F.Matrix + S, {F.Matrix + S});
    });
  }
}

} // namespace general_builtins

using namespace general_builtins;

// Declares the constructors type by type, in a fixed order: double scalars and vectors, then
// float, int, uint and bool, then the float matrices and last the double ones. They do not go
// through BuiltInOverloads, so no name test is made here; each call is left to
// DeclareBuiltInConstructor.
void DeclareConstructors(BuiltInRun &Run) {
  // First is a scalar type, and the three numbers after it are its vectors, the same layout that
  // resolveRole depends on.
  auto declareFour = [&](uint32_t First) {
    for (uint32_t T = First; T < First + 4; ++T)
      DeclareBuiltInConstructor(Run, T);
  };
  if (doublesAvailable(Run))
    declareFour(ty::Double);
  if (Run.available(GLSLFeature::FloatConstructors))
    declareFour(ty::Float);
  if (Run.available(GLSLFeature::IntConstructors))
    declareFour(ty::Int);
  if (Run.available(GLSLFeature::UintConstructors))
    declareFour(ty::Uint);
  if (Run.available(GLSLFeature::BoolConstructors))
    declareFour(ty::Bool);
  // Each float matrix has its own feature, the one declareMatrixFunctions also uses for
  // matrixCompMult. A change to the order of shapes or features therefore affects both places.
  for (uint32_t S = 0; S < MatrixShapes; ++S)
    if (Run.available(featureAfter(GLSLFeature::Mat2x2Constructor, S)))
      DeclareBuiltInConstructor(Run, ty::Mat2x2 + S);
  // The double matrices have no feature per shape: all nine come with the double types.
  if (doublesAvailable(Run))
    for (uint32_t S = 0; S < MatrixShapes; ++S)
      DeclareBuiltInConstructor(Run, ty::DMat2x2 + S);
}

// The matrix functions stand between the two tables, which is why the general families are split;
// merging the tables would change the order of declaration.
void DeclareGeneralFunctions(BuiltInRun &Run) {
  declareRows(Run, CommonRows);
  declareMatrixFunctions(Run);
  declareRows(Run, LaterRows);
}

// Declares the functions that belong to one stage. Where the stage alone is the condition,
// declareFixed is called with true; where a feature is needed as well, the request is opened by
// hand so that the query runs only for a name the source uses.
void DeclareStageFunctions(BuiltInRun &Run) {
  switch (Run.stage) {
  case BIS_Geometry: {
    // Empty name and type lists declare a function without parameters.
    declareFixed(Run, true, bifn::EmitVertex, "EmitVertex", {}, ty::Void, {});
    declareFixed(Run, true, bifn::EndPrimitive, "EndPrimitive", {}, ty::Void, {});
    BuiltInOverloads Emit(Run, bifn::EmitStreamVertex, "EmitStreamVertex", {"stream"});
    BuiltInOverloads End(Run, bifn::EndStreamPrimitive, "EndStreamPrimitive", {"stream"});
    // Both requests are opened first so that one query serves the pair, and it is skipped when
    // neither name is wanted.
    if ((Emit.wanted() || End.wanted()) &&
        Run.available(GLSLFeature::GeometryStreams, {EXT_ARB_gpu_shader5})) {
      for (BuiltInOverloads *O : {&Emit, &End}) {
        // Only one of the two may be named by the source; the other is passed over.
        if (!O->wanted())
          continue;
        O->add(ty::Void, {ty::Int});
        O->declare();
      }
    }
    break;
  }
  case BIS_TessControl:
    // In this stage barrier() comes with the stage itself, whereas the compute case below also
    // requires the compute shader feature or its extension.
    declareFixed(Run, true, bifn::Barrier, "barrier", {}, ty::Void, {});
    break;
  case BIS_Compute: {
    BuiltInOverloads O(Run, bifn::Barrier, "barrier", {});
    if (O.wanted() && Run.available(GLSLFeature::ComputeShaders, {EXT_ARB_compute_shader})) {
      O.add(ty::Void, {});
      O.declare();
    }
    break;
  }
  case BIS_Vertex: {
    BuiltInOverloads O(Run, bifn::FTransform, "ftransform", {});
    // The feature query comes second, so it is made only when the source names ftransform.
    if (O.wanted() && Run.available(GLSLFeature::FTransformFunction)) {
      O.add(ty::Vec4, {});
      O.declare();
    }
    break;
  }
  // The remaining stages have no functions in this section, and reaching it is no error.
  default:
    break;
  }
}

void DeclareInterpolationFunctions(BuiltInRun &Run) { declareRows(Run, InterpolationRows); }

// Covers the buffer atomics, the atomic counters and the memory barriers. barrier() itself comes
// from DeclareStageFunctions, and the subgroup barriers come from SubgroupBasicRows.
void DeclareBarriersAndAtomics(BuiltInRun &Run) { declareRows(Run, AtomicAndBarrierRows); }

// The reductions, 28 names in all, are declared between the two tables: 12 unclustered arithmetic
// ones, 9 unclustered bitwise ones and 7 clustered ones. Each still passes its own guard, so with
// only the clustered extension enabled the first 21 declare nothing.
void DeclareSubgroupFunctions(BuiltInRun &Run) {
  declareRows(Run, SubgroupBasicRows);
  // Add, Mul, Min, Max in every kind, then And, Or, Xor in every kind;
  // the clustered forms after both.
  for (uint32_t Kind = 0; Kind < 3; ++Kind)
    for (uint32_t Op = 0; Op < SubgroupArithmeticCount; ++Op)
      declareSubgroupReduction(Run, Kind, Op);
  // A second pass over the kinds rather than one longer inner loop, so that subgroupExclusiveMax
  // comes before subgroupAnd.
  for (uint32_t Kind = 0; Kind < 3; ++Kind)
    for (uint32_t Op = SubgroupArithmeticCount; Op < SubgroupOperationCount; ++Op)
      declareSubgroupReduction(Run, Kind, Op);
  // Kind 3 runs through all seven operations at once, with no split between arithmetic and
  // bitwise.
  for (uint32_t Op = 0; Op < SubgroupOperationCount; ++Op)
    declareSubgroupReduction(Run, 3, Op);
  declareRows(Run, SubgroupQuadRows);
}

// Declares length() as a method of arrays, vectors and matrices. The three requests share one name
// and differ in number and method kind, which keeps them apart from each other and from the
// geometric length(x) of CommonRows, a plain function.
void DeclareLengthMethods(BuiltInRun &Run) {
  // The object is the method's only parameter; its signature calls it
  // "this" whatever its type.
  BuiltInOverloads ArrayLength(Run, bifn::ArrayLength, "length", {"this"}, BIMK_Array);
  // The name test on the array request speaks for all three, as they have the same name.
  // LengthMethod is an outer condition: without it neither of the narrower guards below is asked.
  if (!ArrayLength.wanted() || !Run.available(GLSLFeature::LengthMethod))
    return;
  if (Run.available(GLSLFeature::ArrayLengthMethod)) {
    // The object is coded as ty::Float for all three kinds, so this code says nothing about which
    // objects the method accepts; the method kind does that.
    ArrayLength.add(ty::Int, {ty::Float});
    ArrayLength.declare();
  }
  BuiltInOverloads VectorLength(Run, bifn::VectorLength, "length", {"this"}, BIMK_Vector);
  BuiltInOverloads MatrixLength(Run, bifn::MatrixLength, "length", {"this"}, BIMK_Matrix);
  // Independent of the array guard: array length may already have been declared when this returns,
  // and vectors and matrices may gain theirs where arrays did not. Nothing has been added to the
  // two requests at this point, so leaving here declares neither.
  if (!Run.available(GLSLFeature::VectorMatrixLengthMethods, {EXT_ARB_shading_language_420pack}))
    return;
  VectorLength.add(ty::Int, {ty::Float});
  VectorLength.declare();
  MatrixLength.add(ty::Int, {ty::Float});
  MatrixLength.declare();
}

} // namespace pxc
