//===- DoubleBuiltInFolding.cpp - Compile-time values of double built-ins -===//
//
// Built-ins over doubles compute in double precision throughout: a value
// rounded through float on the way would move a folded comparison across
// its threshold. Components are two words each, low word first.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/BuiltInFolding.h"
#include "glsl/frontend/sema/MatrixMinors.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include <cmath>
#include <cstring>

namespace pxc {

namespace {

// Folds one built-in call whose arguments are known doubles into the raw words of its result. The
// entry point takes ldexp first, refuses arguments that are neither double nor bool, then switches
// on the function. Most cases hand a per-component formula to one shared loop, which reads doubles
// out of word pairs and stores either doubles or bool words; reductions such as dot, and the
// matrix inverse, write their results themselves. NotFolded is returned before any output is
// written. The output must not overlap the arguments, because cross and transpose read components
// out of order.
uint32_t dbComponents(uint32_t T) { return TypeInfo(T).components; }
bool dbIsDouble(uint32_t T) { return TypeInfo(T).baseType == GTS_Double; }

double dbAt(const BuiltInArgument &A, uint32_t K) {
  // A scalar argument stands for every component.
  if (dbComponents(A.type) == 1)
    K = 0;
  // Copying the bytes avoids reading a double through a uint32_t pointer, which would break
  // aliasing and perhaps alignment. Component 3 occupies words 6 and 7.
  double D;
  std::memcpy(&D, A.words + size_t(K) * 2, 8);
  return D;
}

// Fills two words per component, so a three-component double result needs six words in Out.
void dbPut(uint32_t *Out, uint32_t K, double D) { std::memcpy(Out + size_t(K) * 2, &D, 8); }

// Determinant of the Size x Size column-major matrix M by cofactor
// expansion along the first column.
double dbDeterminant(const double *M, uint32_t Size) {
  // Inverting a 2 x 2 matrix leaves 1 x 1 minors, which end here.
  if (Size == 1)
    return M[0];
  // Elements 0 and 1 are the first column: columns (1, 2) and (3, 4) give 1 * 4 - 3 * 2 = -2.
  if (Size == 2)
    return M[0] * M[3] - M[2] * M[1];
  double Sum = 0;
  for (uint32_t R = 0; R < Size; ++R) {
    // Nine elements hold a 3 x 3 minor, so Size may be at most 4.
    double Minor[9];
    CopyMatrixMinor(M, Size, 0, R, Minor);
    double Term = M[R] * dbDeterminant(Minor, Size - 1);
    Sum += (R & 1) ? -Term : Term;
  }
  return Sum;
}

} // namespace

BuiltInFold EvaluateDoubleBuiltIn(bifn::Function Number, const BuiltInArgument *Args,
                                  uint32_t Count, uint32_t ResultType, uint32_t *Out) {
  if (!Count)
    return BuiltInFold::NotFolded;
  // Valid only because an empty argument list has already returned.
  const BuiltInArgument &X = Args[0];
  uint32_t N = dbComponents(ResultType);
  // The two counts differ for reductions: the dot of two three-component vectors has N = 1 and XN
  // = 3.
  uint32_t XN = dbComponents(X.type);
  // ldexp's exponents are ints, one word a component.
  if (Number == bifn::Ldexp && Count == 2 && dbIsDouble(ResultType)) {
    // This runs ahead of the argument type check, which would refuse the int exponents. A scalar
    // exponent serves every component.
    for (uint32_t K = 0; K < N; ++K) {
      uint32_t Exponent = Args[1].words[dbComponents(Args[1].type) == 1 ? 0 : K];
      dbPut(Out, K, std::ldexp(dbAt(X, K), int(int32_t(Exponent))));
    }
    return BuiltInFold::Folded;
  }
  // Bools pass for the sake of mix's selector. Other types must stop here, since dbAt would read
  // two words for each of their components.
  for (uint32_t I = 0; I < Count; ++I)
    if (!dbIsDouble(Args[I].type) && TypeInfo(Args[I].type).baseType != GTS_Bool)
      return BuiltInFold::NotFolded;
  bool DoubleResult = dbIsDouble(ResultType);
  // Double results, or one bool word per component.
  auto Each = [&](auto Fn) {
    // Predicates return 1.0 or 0.0, and the bool branch turns these into the words 1 and 0.
    for (uint32_t K = 0; K < N; ++K)
      if (DoubleResult)
        dbPut(Out, K, Fn(K));
      else
        Out[K] = Fn(K) != 0 ? 1u : 0u;
    return BuiltInFold::Folded;
  };
  auto Arg = [&](uint32_t I, uint32_t K) { return dbAt(Args[I], K); };
  switch (Number) {
  case bifn::Sqrt:
    return Each([&](uint32_t K) { return std::sqrt(Arg(0, K)); });
  case bifn::InverseSqrt:
    return Each([&](uint32_t K) { return 1.0 / std::sqrt(Arg(0, K)); });
  case bifn::Abs:
    return Each([&](uint32_t K) { return std::fabs(Arg(0, K)); });
  case bifn::Sign:
    return Each([&](uint32_t K) {
      double D = Arg(0, K);
      // Both zeros and NaN fail the two comparisons and give 0.0.
      return D > 0 ? 1.0 : D < 0 ? -1.0 : 0.0;
    });
  case bifn::Floor:
    return Each([&](uint32_t K) { return std::floor(Arg(0, K)); });
  case bifn::Ceil:
    return Each([&](uint32_t K) { return std::ceil(Arg(0, K)); });
  case bifn::Trunc:
    return Each([&](uint32_t K) { return std::trunc(Arg(0, K)); });
  case bifn::Round:
    // Halves go away from zero, so 2.5 gives 3 here but 2 under RoundEven.
    return Each([&](uint32_t K) { return std::round(Arg(0, K)); });
  case bifn::RoundEven:
    // The default rounding mode rounds halves to even.
    return Each([&](uint32_t K) { return std::nearbyint(Arg(0, K)); });
  case bifn::Fract:
    // Floor goes downwards, so the result for -0.25 is -0.25 - (-1) = 0.75.
    return Each([&](uint32_t K) { return Arg(0, K) - std::floor(Arg(0, K)); });
  case bifn::Mod:
    return Each([&](uint32_t K) {
      double A = Arg(0, K), B = Arg(1, K);
      // The result takes the sign of B, unlike std::fmod: A = -1 and B = 3 give -1 - 3 * -1 = 2.
      return A - B * std::floor(A / B);
    });
  case bifn::Min:
    // If either value is NaN the comparison fails and the first argument is returned; Max behaves
    // the same way.
    return Each([&](uint32_t K) { return Arg(1, K) < Arg(0, K) ? Arg(1, K) : Arg(0, K); });
  case bifn::Max:
    return Each([&](uint32_t K) { return Arg(0, K) < Arg(1, K) ? Arg(1, K) : Arg(0, K); });
  case bifn::Clamp:
    return Each([&](uint32_t K) {
      // The lower bound is applied first, so the upper one wins if they cross: 5 clamped to 8 and
      // 3 becomes 8, then 3.
      double V = Arg(0, K) < Arg(1, K) ? Arg(1, K) : Arg(0, K);
      return Arg(2, K) < V ? Arg(2, K) : V;
    });
  case bifn::Mix:
    if (TypeInfo(Args[2].type).baseType == GTS_Bool)
      return Each([&](uint32_t K) {
        // Selector bools take one word each, so they are read directly and not through Arg. The
        // chosen value is copied without arithmetic, so a NaN in the other one cannot spread.
        uint32_t Pick = Args[2].words[dbComponents(Args[2].type) == 1 ? 0 : K];
        return Pick ? Arg(1, K) : Arg(0, K);
      });
    return Each([&](uint32_t K) {
      double A = Arg(2, K);
      return Arg(0, K) * (1.0 - A) + Arg(1, K) * A;
    });
  case bifn::Fma:
    return Each([&](uint32_t K) { return std::fma(Arg(0, K), Arg(1, K), Arg(2, K)); });
  case bifn::Step:
    // The edge is the first argument, and a value equal to it gives 1.0.
    return Each([&](uint32_t K) { return Arg(1, K) < Arg(0, K) ? 0.0 : 1.0; });
  case bifn::SmoothStep:
    return Each([&](uint32_t K) {
      double E0 = Arg(0, K), E1 = Arg(1, K);
      // Edges 2 and 6 with value 3 give T = 0.25 and a result of 0.0625 * 2.5 = 0.15625. Equal
      // edges divide by zero; if the value equals them too, T is NaN and passes through the clamp
      // unchanged.
      double T = (Arg(2, K) - E0) / (E1 - E0);
      T = T < 0 ? 0 : T > 1 ? 1 : T;
      return T * T * (3.0 - 2.0 * T);
    });
  case bifn::Length:
  case bifn::Distance:
  case bifn::Dot: {
    double Sum = 0;
    // Runs over the argument's components, as the result has just one. Length squares A, while
    // Distance first replaces both factors with the difference: (1, 2) and (4, 6) give 9 + 16,
    // then 5.
    for (uint32_t K = 0; K < XN; ++K) {
      double A = Arg(0, K);
      double B = Number == bifn::Dot ? Arg(1, K) : A;
      if (Number == bifn::Distance)
        B = A = A - Arg(1, K);
      Sum += A * B;
    }
    dbPut(Out, 0, Number == bifn::Dot ? Sum : std::sqrt(Sum));
    return BuiltInFold::Folded;
  }
  case bifn::Cross:
    if (XN != 3)
      return BuiltInFold::NotFolded;
    return Each([&](uint32_t K) {
      // The two indices following K, wrapping around: K = 2 uses components 0 and 1.
      uint32_t I = (K + 1) % 3, J = (K + 2) % 3;
      return Arg(0, I) * Arg(1, J) - Arg(0, J) * Arg(1, I);
    });
  case bifn::Normalize: {
    double Sum = 0;
    for (uint32_t K = 0; K < XN; ++K)
      Sum += Arg(0, K) * Arg(0, K);
    // Taken once, before any component is divided. A zero vector gives 0 / 0, so its components
    // fold to NaN.
    double Length = std::sqrt(Sum);
    return Each([&](uint32_t K) { return Arg(0, K) / Length; });
  }
  case bifn::FaceForward: {
    double D = 0;
    for (uint32_t K = 0; K < XN; ++K)
      D += Arg(2, K) * Arg(1, K);
    // A dot product of exactly zero takes the negated branch.
    return Each([&](uint32_t K) { return D < 0 ? Arg(0, K) : -Arg(0, K); });
  }
  case bifn::Reflect:
  case bifn::Refract: {
    double D = 0;
    for (uint32_t K = 0; K < XN; ++K)
      D += Arg(1, K) * Arg(0, K);
    if (Number == bifn::Reflect)
      return Each([&](uint32_t K) { return Arg(0, K) - 2.0 * D * Arg(1, K); });
    // Read only after reflect has returned, since reflect has no third argument.
    double Eta = Arg(2, 0);
    // A negative value means total internal reflection, and the result is the zero vector: Eta =
    // 1.5 and D = -0.5 give 1 - 2.25 * 0.75 = -0.6875.
    double Root = 1.0 - Eta * Eta * (1.0 - D * D);
    if (Root < 0)
      return Each([](uint32_t) { return 0.0; });
    double Scale = Eta * D + std::sqrt(Root);
    return Each([&](uint32_t K) { return Eta * Arg(0, K) - Scale * Arg(1, K); });
  }
  case bifn::LessThan:
    return Each([&](uint32_t K) { return Arg(0, K) < Arg(1, K) ? 1.0 : 0.0; });
  case bifn::LessThanEqual:
    return Each([&](uint32_t K) { return Arg(0, K) <= Arg(1, K) ? 1.0 : 0.0; });
  case bifn::GreaterThan:
    return Each([&](uint32_t K) { return Arg(0, K) > Arg(1, K) ? 1.0 : 0.0; });
  case bifn::GreaterThanEqual:
    return Each([&](uint32_t K) { return Arg(0, K) >= Arg(1, K) ? 1.0 : 0.0; });
  case bifn::Equal:
    return Each([&](uint32_t K) { return Arg(0, K) == Arg(1, K) ? 1.0 : 0.0; });
  case bifn::NotEqual:
    return Each([&](uint32_t K) { return Arg(0, K) != Arg(1, K) ? 1.0 : 0.0; });
  case bifn::IsNan:
    return Each([&](uint32_t K) { return std::isnan(Arg(0, K)) ? 1.0 : 0.0; });
  case bifn::IsInf:
    return Each([&](uint32_t K) { return std::isinf(Arg(0, K)) ? 1.0 : 0.0; });
  case bifn::MatrixCompMult:
    return Each([&](uint32_t K) { return Arg(0, K) * Arg(1, K); });
  case bifn::OuterProduct: {
    uint32_t Rows = XN, Columns = dbComponents(Args[1].type);
    if (N != Rows * Columns)
      return BuiltInFold::NotFolded;
    // The first argument runs down the rows and the second across the columns. With 2 rows and 3
    // columns, K = 5 is row 1 of column 2.
    return Each([&](uint32_t K) { return Arg(0, K % Rows) * Arg(1, K / Rows); });
  }
  case bifn::Transpose: {
    // The result has AC rows, so K % AC is its row and K / AC its column. For 2 columns of 3 rows,
    // K = 1 reads element 1 * 3 + 0 = 3, the top of the argument's second column.
    uint32_t AC = TypeInfo(X.type).columns, AR = TypeInfo(X.type).rows;
    if (!IsMatrixType(X.type) || N != AC * AR)
      return BuiltInFold::NotFolded;
    // Result column J, row I is the argument's column I, row J.
    return Each([&](uint32_t K) { return Arg(0, (K % AC) * AR + K / AC); });
  }
  case bifn::Determinant:
  case bifn::Inverse: {
    uint32_t Size = TypeInfo(X.type).columns;
    if (!IsMatrixType(X.type) || TypeInfo(X.type).rows != Size)
      return BuiltInFold::NotFolded;
    double M[16];
    for (uint32_t K = 0; K < Size * Size; ++K)
      M[K] = Arg(0, K);
    // A singular matrix is still folded: the inverse then divides by zero and holds infinities or
    // NaNs.
    double Det = dbDeterminant(M, Size);
    if (Number == bifn::Determinant) {
      dbPut(Out, 0, Det);
      return BuiltInFold::Folded;
    }
    // The adjugate over the determinant: element (row R, column C) is the
    // cofactor of (C, R).
    for (uint32_t C = 0; C < Size; ++C)
      for (uint32_t R = 0; R < Size; ++R) {
        double Minor[9];
        // R is passed as the column and C as the row, the reverse of the element being written;
        // this swap performs the adjugate's transposition.
        CopyMatrixMinor(M, Size, R, C, Minor);
        double Cofactor = dbDeterminant(Minor, Size - 1);
        // For columns (1, 2) and (3, 4), R = 1 and C = 0 leave the minor 2; the odd index sum
        // negates it, and -2 / -2 stores 1.
        dbPut(Out, C * Size + R, ((R + C) & 1 ? -Cofactor : Cofactor) / Det);
      }
    return BuiltInFold::Folded;
  }
  default:
    // Whatever else takes doubles stays run-time code.
    return BuiltInFold::NotFolded;
  }
}

} // namespace pxc
