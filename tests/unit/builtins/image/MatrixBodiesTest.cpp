// The matrix bodies, run by their handlers on functions of a test module and
// then on the host: shapes of transpose and outer product, the division
// forms, every multiplication form bit for bit against the same fma order
// computed here, and determinants and inverses against a long double
// reference within a tolerance that grows with the condition number.
#include "JitHarness.h"

#include "builtins/image/ImageBuiltins.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <array>
#include <cmath>
#include <limits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;

namespace {

// The handlers fill these declarations in place, and the table in SetUpTestSuite pairs each name
// with its handler, so a declaration added here needs a row there. A matrix is a struct around an
// array of column vectors: %m3x2 has three columns of two rows, like Matrix<float, 3, 2> on the
// host.
const char *const MatrixModule = R"(
target triple = "zyt64"
%m2 = type { [2 x <2 x float>] }
%m3 = type { [3 x <3 x float>] }
%m4 = type { [4 x <4 x float>] }
%m2x3 = type { [2 x <3 x float>] }
%m3x2 = type { [3 x <2 x float>] }
%dm2 = type { [2 x <2 x double>] }
%dm3 = type { [3 x <3 x double>] }
%dm4 = type { [4 x <4 x double>] }
declare %m2x3 @transpose(%m3x2)
declare %m2x3 @outer(<3 x float>, <2 x float>)
declare %m2x3 @compmult(%m2x3, %m2x3)
declare %m2x3 @div_scalar(%m2x3, float)
declare %m2x3 @div_matrix(%m2x3, %m2x3)
declare %m3 @mul_mm(%m2x3, %m3x2)
declare <4 x float> @mul_mv(%m4, <4 x float>)
declare <3 x float> @mul_vm(<3 x float>, %m3)
declare %m3x2 @mul_ms(%m3x2, float)
declare %m3x2 @mul_sm(float, %m3x2)
declare float @det2(%m2)
declare float @det3(%m3)
declare float @det4(%m4)
declare double @ddet2(%dm2)
declare double @ddet3(%dm3)
declare double @ddet4(%dm4)
declare %m2 @inv2(%m2)
declare %m3 @inv3(%m3)
declare %m4 @inv4(%m4)
declare %dm2 @dinv2(%dm2)
declare %dm3 @dinv3(%dm3)
declare %dm4 @dinv4(%dm4)
)";

// A column of N elements as the host lays it out (three are padded to four).
template <typename T, size_t N> using Column = std::array<T, N == 3 ? 4 : N>;
// Indexed [column][row], with C columns of R rows. Three-row columns take four elements, so a
// Matrix<float, 2, 3> is 32 bytes and not 24; the fourth value in the initialisers below is
// padding that no test compares.
template <typename T, size_t C, size_t R> using Matrix = std::array<Column<T, R>, C>;

// The module is written and compiled once and then shared by the tests, which only call into it. A
// fatal failure in SetUpTestSuite returns before J is set, and SetUp turns that into a failure of
// the test instead of a null dereference.
struct MatrixBodies : testing::Test {
  static inline LLVMContext Ctx;
  static inline std::unique_ptr<Module> M;
  static inline std::unique_ptr<JitModule> J;
  static void SetUpTestSuite() {
    M = parseModule(Ctx, MatrixModule);
    ASSERT_TRUE(M);
    const std::pair<const char *, BuiltinHandlerFn> Bodies[] = {
        {"transpose", writeGL_transpose},
        {"outer", writeGL_outerProduct},
        {"compmult", writeGL_matrixCompMult},
        {"div_scalar", writeGL_fdiv},
        {"div_matrix", writeGL_fdiv},
        {"mul_mm", writeGL_fmul},
        {"mul_mv", writeGL_fmul},
        {"mul_vm", writeGL_fmul},
        {"mul_ms", writeGL_fmul},
        {"mul_sm", writeGL_fmul},
        {"det2", writeGL_determinant},
        {"det3", writeGL_determinant},
        {"det4", writeGL_determinant},
        {"ddet2", writeGL_determinant},
        {"ddet3", writeGL_determinant},
        {"ddet4", writeGL_determinant},
        {"inv2", writeGL_inverse},
        {"inv3", writeGL_inverse},
        {"inv4", writeGL_inverse},
        {"dinv2", writeGL_inverse},
        {"dinv3", writeGL_inverse},
        {"dinv4", writeGL_inverse}};
    for (auto [Name, Handler] : Bodies) {
      // A handler that refuses a shape leaves the function a declaration, so the check after the
      // call names the row that got no body.
      BuiltinContext C{*M->getFunction(Name), nullptr, 0, 0, 0, 0, 1};
      Handler(C);
      ASSERT_FALSE(M->getFunction(Name)->isDeclaration()) << Name;
      // Determinants and inverses are expected to stay out of line, the other bodies to be always
      // inlined. The expectation goes by the letters "det" or "inv" in the test's own name, which
      // also covers "ddet2" and "dinv4", so a new row must be named with that in mind.
      const bool Inline = M->getFunction(Name)->hasFnAttribute(Attribute::AlwaysInline);
      EXPECT_EQ(Inline, StringRef(Name).find("det") == StringRef::npos &&
                            StringRef(Name).find("inv") == StringRef::npos)
          << Name;
    }
    std::string Errors;
    raw_string_ostream OS(Errors);
    // verifyModule returns true when the module is broken, hence the ASSERT_FALSE; malformed IR is
    // reported here before the JIT gets it.
    ASSERT_FALSE(verifyModule(*M, &OS)) << OS.str();
    JitOptions Options;
    // The handlers have already written the bodies by this point.
    Options.runBuiltinsWriter = false;
    J = std::make_unique<JitModule>(*M, Options);
  }
  static void TearDownTestSuite() {
    // Released in the reverse order of construction, since J was made from the module M owns.
    J.reset();
    M.reset();
  }
  void SetUp() override { ASSERT_TRUE(J && J->ok()); }
};

using M2x3 = Matrix<float, 2, 3>;
using M3x2 = Matrix<float, 3, 2>;
using M3 = Matrix<float, 3, 3>;
using M4 = Matrix<float, 4, 4>;
using V3 = Column<float, 3>;
using V2 = Column<float, 2>;
using V4 = Column<float, 4>;

// Small integers, all different, so that a swapped index shows up. B23 below has no zero among its
// compared elements because it also serves as a divisor.
const M3x2 A32{V2{1, 2}, V2{3, 4}, V2{5, 6}};
const M2x3 A23{V3{1.5f, -2, 0.25f, 0}, V3{7, 1e-3f, -9, 0}};
const M2x3 B23{V3{3, 5, -0.5f, 0}, V3{0.1f, 8, 2, 0}};

TEST_F(MatrixBodies, TransposeAndOuterProductOfNonSquareShapes) {
  // Three columns of two rows become two columns of three: T[1][2] is A32[2][1], which is 6.
  M2x3 T = J->call<M2x3>("transpose", A32);
  for (int I = 0; I < 2; ++I)
    for (int K = 0; K < 3; ++K)
      EXPECT_EQ(T[I][K], A32[K][I]) << I << ", " << K;
  const V3 U{2, 3, 5, 0};
  const V2 V{7, 11};
  M2x3 O = J->call<M2x3>("outer", U, V);
  for (int I = 0; I < 2; ++I)
    for (int K = 0; K < 3; ++K)
      EXPECT_EQ(O[I][K], U[K] * V[I]) << I << ", " << K;
  EXPECT_EQ(O[1][2], 55.0f);
}

TEST_F(MatrixBodies, ComponentProductAndDivisions) {
  M2x3 P = J->call<M2x3>("compmult", A23, B23);
  M2x3 S = J->call<M2x3>("div_scalar", A23, 3.0f);
  M2x3 D = J->call<M2x3>("div_matrix", A23, B23);
  for (int I = 0; I < 2; ++I)
    for (int K = 0; K < 3; ++K) {
      EXPECT_EQ(P[I][K], A23[I][K] * B23[I][K]) << I << ", " << K;
      // Exact equality asks for a true division: multiplying by a rounded 1/3 rounds twice and may
      // differ in the last bit.
      EXPECT_EQ(S[I][K], A23[I][K] / 3.0f) << I << ", " << K;
      EXPECT_EQ(D[I][K], A23[I][K] / B23[I][K]) << I << ", " << K;
    }
}

// The chain the bodies promise: L0 * R0, then one fma per further term.
float chain(std::initializer_list<std::pair<float, float>> Terms) {
  // Terms must hold at least one pair, as the first is read without a check. For two pairs the
  // result is fma(c, d, a * b): the first product is rounded by itself, the second only together
  // with the sum.
  auto It = Terms.begin();
  float Sum = It->first * It->second;
  for (++It; It != Terms.end(); ++It)
    Sum = std::fma(It->first, It->second, Sum);
  return Sum;
}

TEST_F(MatrixBodies, EveryProductFormIsTheFmaChain) {
  // Operands whose products round, so that another order would show.
  const M3x2 B32{V2{1.0f / 3, 0.7f}, V2{-2.9f, 1e-4f}, V2{5.1f, 0.3f}};
  M3 MM = J->call<M3>("mul_mm", A23, B32);
  for (int I = 0; I < 3; ++I)
    for (int K = 0; K < 3; ++K)
      EXPECT_EQ(MM[K][I], chain({{A23[0][I], B32[K][0]}, {A23[1][I], B32[K][1]}}))
          << K << ", " << I;

  M4 A4;
  for (int C = 0; C < 4; ++C)
    for (int R = 0; R < 4; ++R)
      A4[C][R] = 0.1f * float(C * 4 + R) - 0.77f;
  const V4 X4{1.0f / 7, -3.3f, 2.2f, 0.9f};
  // A column vector on the right takes one element from each matrix column: MV[I] runs along row
  // I.
  V4 MV = J->call<V4>("mul_mv", A4, X4);
  for (int I = 0; I < 4; ++I)
    EXPECT_EQ(MV[I],
              chain({{A4[0][I], X4[0]}, {A4[1][I], X4[1]}, {A4[2][I], X4[2]}, {A4[3][I], X4[3]}}))
        << I;

  M3 A3{V3{0.3f, 1.7f, -2.1f, 0}, V3{4.4f, 0.01f, 1.0f / 3, 0}, V3{-5.5f, 2.5f, 0.6f, 0}};
  const V3 X3{1.1f, -0.45f, 2.0f / 3, 0};
  V3 VM = J->call<V3>("mul_vm", X3, A3);
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(VM[I], chain({{X3[0], A3[I][0]}, {X3[1], A3[I][1]}, {X3[2], A3[I][2]}})) << I;

  M3x2 MS = J->call<M3x2>("mul_ms", B32, 1.0f / 3);
  M3x2 SM = J->call<M3x2>("mul_sm", 1.0f / 3, B32);
  for (int C = 0; C < 3; ++C)
    for (int R = 0; R < 2; ++R) {
      // Scaling has a single product per element and so no fma; both operand orders must give the
      // same bits.
      EXPECT_EQ(MS[C][R], B32[C][R] * (1.0f / 3)) << C << ", " << R;
      EXPECT_EQ(SM[C][R], MS[C][R]) << C << ", " << R;
    }
}

// Inverse and determinant of A (columns) by Gauss-Jordan in long double.
template <size_t N> struct Reference {
  // Indexed [column][row] like Matrix. It is left unset when a zero pivot ends the elimination, so
  // it may be read only if Condition is finite.
  long double Inverse[N][N];
  long double Determinant = 1;
  long double Condition = 0; // in the 1-norm
};

// W holds A on the left and the identity on the right, by rows, while A comes by columns. Reducing
// the left half to the identity turns the right half into the inverse, and the product of the
// pivots, negated once per row swap, is the determinant.
template <size_t N> Reference<N> reference(const long double (&A)[N][N]) {
  Reference<N> R;
  long double W[N][2 * N];
  for (size_t Row = 0; Row < N; ++Row)
    for (size_t Col = 0; Col < 2 * N; ++Col)
      W[Row][Col] = Col < N ? A[Col][Row] : (Col - N == Row);
  for (size_t P = 0; P < N; ++P) {
    size_t Best = P;
    for (size_t Row = P + 1; Row < N; ++Row)
      if (std::fabs(W[Row][P]) > std::fabs(W[Best][P]))
        Best = Row;
    if (Best != P) {
      std::swap(W[Best], W[P]);
      R.Determinant = -R.Determinant;
    }
    // Taken before the row is divided, which would make the pivot 1. A zero pivot makes the
    // determinant zero before the early return.
    R.Determinant *= W[P][P];
    if (W[P][P] == 0) {
      R.Condition = INFINITY;
      return R;
    }
    // Column P is skipped because dividing the pivot by itself would change the divisor for the
    // columns after it.
    for (size_t Col = 0; Col < 2 * N; ++Col)
      if (Col != P)
        W[P][Col] /= W[P][P];
    W[P][P] = 1;
    for (size_t Row = 0; Row < N; ++Row)
      if (Row != P && W[Row][P] != 0) {
        // Copied because the loop clears W[Row][P] at Col == P, after which later columns would
        // subtract nothing.
        const long double F = W[Row][P];
        for (size_t Col = 0; Col < 2 * N; ++Col)
          W[Row][Col] -= F * W[P][Col];
      }
  }
  long double NormA = 0, NormInv = 0;
  for (size_t C = 0; C < N; ++C) {
    long double SumA = 0, SumInv = 0;
    for (size_t Row = 0; Row < N; ++Row) {
      R.Inverse[C][Row] = W[Row][N + C];
      SumA += std::fabs(A[C][Row]);
      SumInv += std::fabs(R.Inverse[C][Row]);
    }
    NormA = std::max(NormA, SumA);
    NormInv = std::max(NormInv, SumInv);
  }
  // The 1-norm is the largest absolute column sum. For the diagonal 2, 4 this gives 4 * 0.5 = 2.
  R.Condition = NormA * NormInv;
  return R;
}

// The matrices each size is tried on, column by column: the identity, a
// scaled diagonal, a general one and an ill-conditioned one.
template <size_t N> std::vector<std::array<long double, N * N>> testMatrices() {
  // For N = 2 the diagonal matrix is 2, 4 and the Hilbert one has columns (1, 1/2) and (1/2, 1/3),
  // with determinant 1/12 and condition 1.5 * 18 = 27.
  std::vector<std::array<long double, N * N>> Out(4);
  for (size_t C = 0; C < N; ++C)
    for (size_t R = 0; R < N; ++R) {
      Out[0][C * N + R] = C == R;
      Out[1][C * N + R] = C == R ? std::ldexp(1.0L, int(C) + 1) : 0;
      Out[2][C * N + R] = std::sin(1.0L + 3 * C + 7 * R) * 4 + (C == R ? 2 : 0);
      Out[3][C * N + R] = 1.0L / (C + R + 1); // Hilbert
    }
  return Out;
}

template <typename T, size_t N>
void checkDeterminantAndInverse(JitModule &J, const char *Det, const char *Inv) {
  using Mat = Matrix<T, N, N>;
  const long double Eps = std::numeric_limits<T>::epsilon();
  for (const auto &Elements : testMatrices<N>()) {
    Mat A{};
    // The reference is computed from the elements after rounding to T. Otherwise the rounding of
    // an entry such as 1/3, magnified by the condition number, would count as an error of the
    // body.
    long double Exact[N][N];
    for (size_t C = 0; C < N; ++C)
      for (size_t R = 0; R < N; ++R) {
        A[C][R] = T(Elements[C * N + R]);
        Exact[C][R] = A[C][R]; // the matrix as the body sees it
      }
    const Reference<N> Ref = reference<N>(Exact);
    const long double Tolerance = 64 * Eps * Ref.Condition;
    const T D = J.call<T>(Det, A);
    EXPECT_LE(std::fabs(D - Ref.Determinant), Tolerance * std::fabs(Ref.Determinant))
        << Det << " condition " << double(Ref.Condition);
    const Mat I = J.call<Mat>(Inv, A);
    // Errors are measured against the largest element of the inverse, since a bound relative to
    // each element would allow none at all where the exact value is zero.
    long double Largest = 0;
    for (size_t C = 0; C < N; ++C)
      for (size_t R = 0; R < N; ++R)
        Largest = std::max(Largest, std::fabs(Ref.Inverse[C][R]));
    for (size_t C = 0; C < N; ++C)
      for (size_t R = 0; R < N; ++R)
        EXPECT_LE(std::fabs(I[C][R] - Ref.Inverse[C][R]), Tolerance * Largest)
            << Inv << " (" << C << ", " << R << ") condition " << double(Ref.Condition);
  }
  // Two equal columns: a zero determinant, no finite inverse.
  Mat S{};
  for (size_t C = 0; C < N; ++C)
    for (size_t R = 0; R < N; ++R)
      S[C][R] = T(C == 1 ? R + 1 : (C == R ? 3 : 0) + R + 1);
  // For N = 3 the columns are now (1, 2, 3), (1, 2, 3) and (1, 2, 6). Small integers keep the
  // products exact, so the determinant can be compared with zero exactly.
  S[0] = S[1];
  EXPECT_EQ(J.call<T>(Det, S), T(0)) << Det;
  const Mat I = J.call<Mat>(Inv, S);
  // Infinity and NaN both pass.
  EXPECT_FALSE(std::isfinite(I[0][0])) << Inv;
}

TEST_F(MatrixBodies, DeterminantAndInverse) {
  checkDeterminantAndInverse<float, 2>(*J, "det2", "inv2");
  checkDeterminantAndInverse<float, 3>(*J, "det3", "inv3");
  checkDeterminantAndInverse<float, 4>(*J, "det4", "inv4");
  checkDeterminantAndInverse<double, 2>(*J, "ddet2", "dinv2");
  checkDeterminantAndInverse<double, 3>(*J, "ddet3", "dinv3");
  checkDeterminantAndInverse<double, 4>(*J, "ddet4", "dinv4");
  // The diagonal 2, 4, 8 inverts exactly.
  M3 Diag{V3{2, 0, 0, 0}, V3{0, 4, 0, 0}, V3{0, 0, 8, 0}};
  // The determinant 64 and its reciprocal are powers of two, so nothing rounds: the first element
  // is 4 * 8 / 64 = 0.5. The zero check also accepts a negative zero.
  M3 Inverse = J->call<M3>("inv3", Diag);
  EXPECT_EQ(Inverse[0][0], 0.5f);
  EXPECT_EQ(Inverse[1][1], 0.25f);
  EXPECT_EQ(Inverse[2][2], 0.125f);
  EXPECT_EQ(Inverse[0][1], 0.0f);
}

} // namespace
