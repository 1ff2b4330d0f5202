//===- ConstantFolding.cpp - Compile-time values of operator nodes --------===//
//
// Values are the data blocks of constant symbols: components one after the
// other (matrices column by column), 32-bit words for float, int, uint and
// bool, 64-bit for double. Integer arithmetic wraps; no path here runs an
// operation C++ leaves undefined (signed overflow, shifts by 32 or more).
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/ConstantFolding.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pxc {

namespace {

// One operand of the node being folded. The record belongs to the program's symbol table, so an
// operand is a view that must not outlive it or free it.
struct FoldOperand {
  FullySpecifiedType *record = nullptr;
  SymbolId id = 0;
  uint32_t type = 0;
  uint32_t components = 0; // times the array sizes
};

uint32_t foldBase(uint32_t T) { return TypeInfo(T).baseType; }
// Scalars have no rows, while vectors have one, which ASTFoldConstantIndex depends on too. Array
// dimensions are not seen here and need their own test.
bool foldScalar(uint32_t T) { return T >= GTS_Double && T <= 21 && TypeInfo(T).rows == 0; }

// Multiplies the components of the type by each array size, so vec3[2][4] counts 3 * 2 * 4 = 24.
uint32_t foldComponents(const FullySpecifiedType &R) {
  uint64_t N = TypeInfo(R.type.typeSpecifier).components;
  // A dimension without a positive size makes the whole count 0.
  for (uint32_t D = 0; D < R.type.arrayDimensionCount && R.type.arraySizes; ++D)
    N *= R.type.arraySizes[D] > 0 ? uint64_t(R.type.arraySizes[D]) : 0;
  // A product above 0xffffff is also returned as 0, which keeps the count within 32 bits and
  // bounds the buffers sized from it.
  return N > 0xffffffu ? 0 : uint32_t(N);
}

// Bytes per component. Bools take a full word like int and float; only double-based types are
// wider.
uint32_t foldWidth(uint32_t Type) { return foldBase(Type) == GTS_Double ? 8 : 4; }

// Component I of a value as a 32-bit word, or as a double.
uint32_t foldWord(const FoldOperand &Op, uint32_t I) {
  // Values are plain byte blocks, so the word is copied out instead of read through a cast
  // pointer, which C++ alignment and aliasing rules would not allow in general. Nothing is bounded
  // here: run checks sizes through holdsValue, ASTFoldConstantIndex with its own size test.
  uint32_t W = 0;
  std::memcpy(&W, static_cast<const char *>(Op.record->constantValue) + size_t(I) * 4, 4);
  return W;
}
// Reinterprets the bits of the word; no numeric conversion takes place.
float foldFloat(const FoldOperand &Op, uint32_t I) {
  uint32_t W = foldWord(Op, I);
  float F;
  std::memcpy(&F, &W, 4);
  return F;
}
double foldDouble(const FoldOperand &Op, uint32_t I) {
  double D = 0;
  std::memcpy(&D, static_cast<const char *>(Op.record->constantValue) + size_t(I) * 8, 8);
  return D;
}
uint32_t floatWord(float F) {
  uint32_t W;
  std::memcpy(&W, &F, 4);
  return W;
}

// Looks up the symbol a child node stands for and fills Op from its record. A child without a
// symbol, or with one that is not a variable record, fails. A missing value is not a failure here,
// because the target of an assignment has none yet; callers test constantValue or holdsValue
// themselves.
bool readFoldOperand(ParseContext *Context, ParseTreeNode *Child, FoldOperand &Op) {
  if (!Child || !Child->symbolId)
    return false;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Child->symbolId));
  if (!Record || Record->kind != SK_Variable)
    return false;
  Op.record = Record;
  Op.id = Child->symbolId;
  Op.type = Record->type.typeSpecifier;
  Op.components = foldComponents(*Record);
  return true;
}

// True when the block is long enough for every counted component, which the unchecked readers
// above rely on. The product is taken in 64 bits so it cannot wrap; a dvec3 needs 3 * 8 = 24
// bytes.
bool holdsValue(const FoldOperand &Op) {
  return Op.record->constantValue &&
         Op.record->constantSize >= uint64_t(Op.components) * foldWidth(Op.type);
}

// Integer operations on one pair of components; a zero divisor gives 0
// and the warning for the operation.
struct IntFold {
  ParseContext *context;
  ParseTreeNode *node;
  // Selects the unsigned form of right shift, division and remainder, the operations here whose
  // result bits depend on signedness.
  bool isUint;
  bool modulusMessage; // the unsigned scalar message for "%" by zero
  // Cleared by an operator apply does not know and never set again, so a caller may test it after
  // each component or once after a loop.
  bool ok = true;

  // Works on raw words. Two's complement addition, subtraction and multiplication give the same
  // bits for int and uint, and unsigned arithmetic wraps: 0x7fffffff + 1 becomes 0x80000000
  // without signed overflow.
  uint32_t apply(uint32_t Kind, uint32_t A, uint32_t B) {
    int32_t SA = int32_t(A), SB = int32_t(B);
    switch (Kind) {
    case PNK_Multiply:
      return A * B;
    case PNK_Add:
      return A + B;
    case PNK_Subtract:
      return A - B;
    case PNK_BitwiseAnd:
      return A & B;
    case PNK_BitwiseOr:
      return A | B;
    case PNK_BitwiseXor:
      return A ^ B;
    case PNK_ShiftLeft:
      // Only the low five bits of the count are used, since C++ leaves larger shifts undefined: 1
      // << 33 gives 1 << 1 = 2.
      return A << (B & 31);
    case PNK_ShiftRight:
      if (isUint)
        return A >> (B & 31);
      // Builds an arithmetic shift from logical ones. For -8 >> 1 the complement of A is 7,
      // shifted it is 3, and the complement of 3 is -4. A plain logical shift would bring zeros
      // into the sign bit.
      return SA < 0 ? ~(~A >> (B & 31)) : A >> (B & 31);
    case PNK_Divide:
    case PNK_Modulo:
      // Must come before every division below. The warning is issued once per zero component, and
      // folding goes on with 0 in that place.
      if (!B) {
        InfoLogAddWarningAtNode(context->log, node,
                                Kind == PNK_Divide ? DiagId::FoldDivideByZero
                                : modulusMessage   ? DiagId::FoldModulusByZero
                                                   : DiagId::FoldModZero);
        return 0;
      }
      if (isUint)
        return Kind == PNK_Divide ? A / B : A % B;
      // The smallest int divided by -1 stays itself; its remainder is 0.
      if (SB == -1)
        return Kind == PNK_Divide ? 0u - A : 0;
      // Here the divisor is neither 0 nor -1, so the signed operation is defined. It truncates
      // toward zero: -7 / 2 is -3 and -7 % 2 is -1.
      return uint32_t(Kind == PNK_Divide ? SA / SB : SA % SB);
    default:
      ok = false;
      return 0;
    }
  }
};

// Binary arithmetic on one pair. A zero divisor has no special case, unlike in IntFold: it follows
// floating-point division and gives an infinity or NaN with no warning. An unknown operator
// returns false and leaves Out untouched.
template <typename T> bool floatApply(uint32_t Kind, T A, T B, T &Out) {
  switch (Kind) {
  case PNK_Multiply:
    Out = A * B;
    return true;
  case PNK_Divide:
    Out = A / B;
    return true;
  case PNK_Add:
    Out = A + B;
    return true;
  case PNK_Subtract:
    Out = A - B;
    return true;
  default:
    return false;
  }
}

// Returning false for a binary operator is part of the contract: foldSameType tries this first and
// goes on to floatApply when it fails.
template <typename T> bool floatUnaryApply(uint32_t Kind, T A, T &Out) {
  switch (Kind) {
  case PNK_PreIncrement:
    Out = A + 1;
    return true;
  case PNK_PreDecrement:
    Out = A - 1;
    return true;
  case PNK_Negate:
    Out = -A;
    return true;
  case PNK_UnaryPlus:
  case PNK_Parenthesised:
    Out = A;
    return true;
  default:
    return false;
  }
}

template <typename T> bool compareApply(uint32_t Kind, T A, T B, bool &Out) {
  switch (Kind) {
  case PNK_Less:
    Out = A < B;
    return true;
  case PNK_Greater:
    Out = A > B;
    return true;
  case PNK_LessEqual:
    Out = A <= B;
    return true;
  case PNK_GreaterEqual:
    Out = A >= B;
    return true;
  case PNK_Equal:
    Out = A == B;
    return true;
  case PNK_NotEqual:
    Out = A != B;
    return true;
  default:
    return false;
  }
}

// Depends on the six comparison kinds being consecutive in the enumeration, from PNK_Less to
// PNK_NotEqual.
bool isComparison(uint32_t Kind) { return Kind >= PNK_Less && Kind <= PNK_NotEqual; }

// Folds a whole comparison: "!=" is true when some pair differs, the
// others when every pair satisfies them.
template <typename T, typename Read>
bool foldCompare(uint32_t Kind, uint32_t Count, const FoldOperand &L, const FoldOperand &R,
                 Read ReadComponent, bool &Out) {
  // All holds while each pair passes; Any becomes true at the first pair that fails.
  bool All = true, Any = false;
  for (uint32_t I = 0; I < Count; ++I) {
    T A = ReadComponent(L, I), B = ReadComponent(R, I);
    bool Result = false;
    // "!=" is tested as "==" and answered from Any. For (1,2) != (1,3) the first pair is equal and
    // the second is not, so Any is true. Testing the pairs with "!=" and requiring all of them
    // would give false.
    if (!compareApply<T>(Kind == PNK_NotEqual ? PNK_Equal : Kind, A, B, Result))
      return false;
    All = All && Result;
    Any = Any || !Result;
  }
  Out = Kind == PNK_NotEqual ? Any : All;
  return true;
}

// Structs nest far less deeply than this (declarations refuse deeper ones).
constexpr uint32_t kFoldStructDepth = 256;

// Member-by-member equality of two struct values, each member by its own
// rule: IEEE for floating point (0.0 equals -0.0, NaN equals nothing),
// words for int and uint, truth for bool; padding takes no part.
bool structValuesEqual(ParseContext *Context, SymbolId StructId, const unsigned char *A,
                       const unsigned char *B, uint32_t Depth) {
  auto *Definition = static_cast<const StructDefinition *>(
      StructId ? SymTabGetData(Context->programTable, StructId) : nullptr);
  if (!Definition || Depth > kFoldStructDepth)
    return false;
  for (uint32_t M = 0; M < Definition->memberCount; ++M) {
    const StructMember &Member = Definition->members[M];
    const QualifiedType &T = Member.type.type;
    uint64_t Elements = 1;
    for (uint32_t D = 0; D < T.arrayDimensionCount && T.arraySizes; ++D)
      Elements *= T.arraySizes[D] > 0 ? uint64_t(T.arraySizes[D]) : 0;
    // Members are found by their offsets, so bytes between them are never read. Comparing the
    // whole blocks byte by byte would let padding decide the result.
    const unsigned char *PA = A + Member.byteOffset, *PB = B + Member.byteOffset;
    if (T.typeSpecifier == GTS_Struct) {
      auto *Inner =
          static_cast<const StructDefinition *>(SymTabGetData(Context->programTable, T.structId));
      if (!Inner)
        return false;
      // Elements of a struct array lie sizeInBytes apart. Each is compared by recursion, one level
      // deeper, and the first difference ends the search.
      for (uint64_t E = 0; E < Elements; ++E)
        if (!structValuesEqual(Context, T.structId, PA + E * Inner->sizeInBytes,
                               PB + E * Inner->sizeInBytes, Depth + 1))
          return false;
      continue;
    }
    uint32_t Base = foldBase(T.typeSpecifier);
    // Array elements and matrix columns follow one another without gaps, so a member is walked as
    // one flat run: a mat2[3] has 3 * 4 = 12 components.
    uint64_t Count = Elements * TypeInfo(T.typeSpecifier).components;
    for (uint64_t C = 0; C < Count; ++C) {
      bool Same;
      if (Base == GTS_Double) {
        double X, Y;
        std::memcpy(&X, PA + C * 8, 8);
        std::memcpy(&Y, PB + C * 8, 8);
        Same = X == Y;
      } else if (Base == GTS_Float) {
        float X, Y;
        std::memcpy(&X, PA + C * 4, 4);
        std::memcpy(&Y, PB + C * 4, 4);
        Same = X == Y;
      } else {
        uint32_t X, Y;
        std::memcpy(&X, PA + C * 4, 4);
        std::memcpy(&Y, PB + C * 4, 4);
        // Any nonzero word is true, so two bools stored as 1 and 0xffffffff are equal although
        // their words differ.
        Same = Base == GTS_Bool ? (X != 0) == (Y != 0) : X == Y;
      }
      if (!Same)
        return false;
    }
  }
  return true;
}

// Folds one operator node. run checks the operands and picks one of the fold helpers, which fills
// in either ResultType with Words or the bool pair; finish then makes the result symbol. A helper
// that fails may leave part of a result behind, so an instance serves a single run.
class OperatorFolder {
public:
  OperatorFolder(ParseContext *Context, ParseTreeNode *Node, uint32_t Precision)
      : Context(Context), Node(Node), Precision(Precision) {}

  // 1: folded into *Out; 0: left as run-time code.
  bool run(SymbolId *Out);

private:
  // R is null for a unary operator.
  bool foldSameType(const FoldOperand &L, const FoldOperand *R);
  bool foldScalarWith(const FoldOperand &L, const FoldOperand &R);
  bool foldVectorShift(const FoldOperand &L, const FoldOperand &R);
  bool foldMatrixProduct(const FoldOperand &L, const FoldOperand &R);
  bool finish(SymbolId *Out);

  ParseContext *Context;
  ParseTreeNode *Node;
  uint32_t Precision;
  // The result: its type, its words, or a bool.
  uint32_t ResultType = 0;
  // Components in order, a double taking two consecutive words, so the word count is not the
  // component count for double types.
  std::vector<uint32_t> Words;
  // When set, finish uses BoolResult and ignores ResultType and Words.
  bool IsBoolResult = false;
  bool BoolResult = false;
};

// Folds a unary operator, or a binary one whose operands have the same type and component count,
// component by component. The base type selects the arithmetic; a combination with no rule returns
// false and the node stays run-time code.
bool OperatorFolder::foldSameType(const FoldOperand &L, const FoldOperand *R) {
  uint32_t Kind = Node->kind;
  uint32_t Base = foldBase(L.type);
  uint32_t Count = L.components;
  ResultType = L.type;
  // A comparison gives a single bool even for vectors and matrices, so it is handled apart from
  // the component results below.
  if (R && isComparison(Kind)) {
    IsBoolResult = true;
    // The same word needs different readings: 0xffffffff is less than 0 as an int but the largest
    // value as a uint. Bools are reduced to 0 or 1 first so that all nonzero words compare equal.
    auto Word = [](const FoldOperand &Op, uint32_t I) { return foldWord(Op, I); };
    auto Signed = [](const FoldOperand &Op, uint32_t I) { return int32_t(foldWord(Op, I)); };
    auto Truth = [](const FoldOperand &Op, uint32_t I) { return uint32_t(foldWord(Op, I) != 0); };
    switch (Base) {
    case GTS_Float:
      return foldCompare<float>(Kind, Count, L, *R, foldFloat, BoolResult);
    case GTS_Double:
      return foldCompare<double>(Kind, Count, L, *R, foldDouble, BoolResult);
    case GTS_Int:
      return foldCompare<int32_t>(Kind, Count, L, *R, Signed, BoolResult);
    case GTS_Uint:
      return foldCompare<uint32_t>(Kind, Count, L, *R, Word, BoolResult);
    case GTS_Bool:
      if (Kind != PNK_Equal && Kind != PNK_NotEqual)
        return false;
      return foldCompare<uint32_t>(Kind, Count, L, *R, Truth, BoolResult);
    default:
      // Structs have only equality, and both sides must be the same struct and not arrays.
      if (L.type == GTS_Struct && (Kind == PNK_Equal || Kind == PNK_NotEqual) &&
          L.record->type.structId == R->record->type.structId &&
          !L.record->type.arrayDimensionCount && !R->record->type.arrayDimensionCount) {
        auto *Definition = static_cast<const StructDefinition *>(
            SymTabGetData(Context->programTable, L.record->type.structId));
        // holdsValue measured the operands by component count, not by struct layout, so the full
        // struct size has to be checked before members are read at their offsets.
        if (!Definition || Definition->sizeInBytes > L.record->constantSize ||
            Definition->sizeInBytes > R->record->constantSize)
          return false;
        bool Equal =
            structValuesEqual(Context, L.record->type.structId,
                              static_cast<const unsigned char *>(L.record->constantValue),
                              static_cast<const unsigned char *>(R->record->constantValue), 0);
        BoolResult = Kind == PNK_Equal ? Equal : !Equal;
        return true;
      }
      return false;
    }
  }
  if (Base == GTS_Double) {
    std::vector<double> D(Count);
    for (uint32_t I = 0; I < Count; ++I) {
      double A = foldDouble(L, I);
      // The unary form is tried first and rejects binary operators, which then need a right
      // operand. A binary operator without one fails.
      if (!floatUnaryApply<double>(Kind, A, D[I]) &&
          (!R || !floatApply<double>(Kind, A, foldDouble(*R, I), D[I])))
        return false;
    }
    Words.resize(size_t(Count) * 2);
    // With no components the vectors may have null data pointers, which memcpy must not be given
    // even for zero bytes.
    if (Count)
      std::memcpy(Words.data(), D.data(), size_t(Count) * 8);
    return true;
  }
  Words.resize(Count);
  if (Base == GTS_Float) {
    for (uint32_t I = 0; I < Count; ++I) {
      float A = foldFloat(L, I), V = 0;
      if (!floatUnaryApply<float>(Kind, A, V) &&
          (!R || !floatApply<float>(Kind, A, foldFloat(*R, I), V)))
        return false;
      Words[I] = floatWord(V);
    }
    return true;
  }
  if (Base == GTS_Int || Base == GTS_Uint) {
    // The unsigned scalar message is reserved for foldScalarWith, so a remainder by zero between
    // equal types gives the general one.
    IntFold F{Context, Node, Base == GTS_Uint, false};
    for (uint32_t I = 0; I < Count; ++I) {
      uint32_t A = foldWord(L, I);
      switch (Kind) {
      // Increment, decrement and negation stay in unsigned words so that they wrap: negating the
      // smallest int, 0x80000000, gives the same word back instead of overflowing.
      case PNK_PreIncrement:
        Words[I] = A + 1;
        break;
      case PNK_PreDecrement:
        Words[I] = A - 1;
        break;
      case PNK_Negate:
        Words[I] = 0u - A;
        break;
      case PNK_BitwiseNot:
        Words[I] = ~A;
        break;
      case PNK_UnaryPlus:
      case PNK_Parenthesised:
        Words[I] = A;
        break;
      default:
        if (!R)
          return false;
        Words[I] = F.apply(Kind, A, foldWord(*R, I));
        if (!F.ok)
          return false;
      }
    }
    return true;
  }
  if (Base == GTS_Bool) {
    for (uint32_t I = 0; I < Count; ++I) {
      bool A = foldWord(L, I) != 0, B = R && foldWord(*R, I) != 0, V;
      switch (Kind) {
      case PNK_LogicalNot:
        // "!" and "^^" are folded for a single component only.
        if (Count != 1)
          return false;
        V = !A;
        break;
      case PNK_Parenthesised:
        V = A;
        break;
      case PNK_LogicalOr:
        V = A || B;
        break;
      case PNK_LogicalAnd:
        V = A && B;
        break;
      case PNK_LogicalXor:
        if (Count != 1)
          return false;
        V = A != B;
        break;
      default:
        return false;
      }
      if (!R && Kind != PNK_LogicalNot && Kind != PNK_Parenthesised)
        return false;
      // Writes true as exactly 1, whatever nonzero word the operand held.
      Words[I] = V ? 1 : 0;
    }
    return true;
  }
  return false;
}

// A scalar with a vector or matrix, applied to every component in the
// operands' order.
bool OperatorFolder::foldScalarWith(const FoldOperand &L, const FoldOperand &R) {
  // When both operands are scalars the left one takes the scalar role. An array of scalars does
  // not count as a scalar here.
  bool LeftScalar = foldScalar(L.type) && !L.record->type.arrayDimensionCount;
  const FoldOperand &Scalar = LeftScalar ? L : R;
  const FoldOperand &Other = LeftScalar ? R : L;
  uint32_t Kind = Node->kind;
  uint32_t Base = foldBase(Scalar.type);
  // Both operands must share a base type, except in shifts, where an int may be shifted by a uint
  // or the reverse.
  if (foldBase(Other.type) != Base && !(Kind == PNK_ShiftLeft || Kind == PNK_ShiftRight))
    return false;
  uint32_t Count = Other.components;
  // The result normally has the shape of the non-scalar operand. For int << uint that operand is
  // the right one, so the type is corrected to the left's below.
  ResultType = Other.type;
  // A shift has its left operand's type, also when both are scalars of
  // different signedness.
  if ((Kind == PNK_ShiftLeft || Kind == PNK_ShiftRight) && foldScalar(R.type))
    ResultType = L.type;
  Words.resize(Count);
  if (Base == GTS_Int || Base == GTS_Uint) {
    // A right shift is arithmetic unless the left operand is uint-based,
    // whatever the count's base.
    bool LeftUint = foldBase(L.type) == GTS_Uint;
    IntFold F{Context, Node, Kind == PNK_ShiftRight ? LeftUint : Base == GTS_Uint,
              Base == GTS_Uint};
    for (uint32_t I = 0; I < Count; ++I) {
      uint32_t S = foldWord(Scalar, 0), O = foldWord(Other, I);
      // Restores the written order, which matters for subtraction, division and shifts: 10 -
      // ivec2(3,4) is (7,6), while ivec2(3,4) - 10 is (-7,-6).
      Words[I] = LeftScalar ? F.apply(Kind, S, O) : F.apply(Kind, O, S);
      if (!F.ok)
        return false;
    }
    return true;
  }
  // Only the four arithmetic operators are known to floatApply; any other returns false and is
  // left unfolded.
  if (Base == GTS_Float) {
    for (uint32_t I = 0; I < Count; ++I) {
      float S = foldFloat(Scalar, 0), O = foldFloat(Other, I), V = 0;
      if (!floatApply<float>(Kind, LeftScalar ? S : O, LeftScalar ? O : S, V))
        return false;
      Words[I] = floatWord(V);
    }
    return true;
  }
  if (Base == GTS_Double) {
    std::vector<double> D(Count);
    double S = foldDouble(Scalar, 0);
    for (uint32_t I = 0; I < Count; ++I) {
      double O = foldDouble(Other, I);
      if (!floatApply<double>(Kind, LeftScalar ? S : O, LeftScalar ? O : S, D[I]))
        return false;
    }
    Words.resize(size_t(Count) * 2);
    if (Count)
      std::memcpy(Words.data(), D.data(), size_t(Count) * 8);
    return true;
  }
  return false;
}

// A shift of an integer vector by one of the same size and the other
// signedness, component by component; the result has the left's type.
bool OperatorFolder::foldVectorShift(const FoldOperand &L, const FoldOperand &R) {
  uint32_t Kind = Node->kind;
  uint32_t LeftBase = foldBase(L.type), RightBase = foldBase(R.type);
  bool Integers = (LeftBase == GTS_Int || LeftBase == GTS_Uint) &&
                  (RightBase == GTS_Int || RightBase == GTS_Uint);
  // Reached from run for any shift between two non-scalar types that differ, so sizes and base
  // types are verified here.
  if ((Kind != PNK_ShiftLeft && Kind != PNK_ShiftRight) || !Integers ||
      L.components != R.components)
    return false;
  ResultType = L.type;
  bool LeftUint = LeftBase == GTS_Uint;
  // The left operand alone decides between arithmetic and logical shift: ivec2(-8,8) >> uvec2(1,1)
  // gives (-4,4).
  IntFold F{Context, Node, LeftUint, LeftUint};
  Words.resize(L.components);
  for (uint32_t I = 0; I < L.components; ++I)
    Words[I] = F.apply(Kind, foldWord(L, I), foldWord(R, I));
  return F.ok;
}

// Column-major linear algebra. A vector on the left is one row, on the
// right one column.
bool OperatorFolder::foldMatrixProduct(const FoldOperand &L, const FoldOperand &R) {
  // Gives each operand rows and columns so that one loop covers matrix by matrix, matrix by vector
  // and vector by matrix. For mat2x3 * vec2 the left is 3 rows by 2 columns and the right 2 rows
  // by 1 column, which gives a vec3.
  auto Shape = [](uint32_t T, bool Left, uint32_t &Rows, uint32_t &Columns) {
    const GLSLTypeSpecifierInfo &Info = TypeInfo(T);
    if (IsMatrixType(T)) {
      Rows = Info.rows;
      Columns = Info.columns;
    } else if (Left) {
      Rows = 1;
      Columns = Info.components;
    } else {
      Rows = Info.components;
      Columns = 1;
    }
  };
  uint32_t LR, LC, RR, RC;
  Shape(L.type, true, LR, LC);
  Shape(R.type, false, RR, RC);
  uint32_t Base = foldBase(L.type);
  // The left's columns must match the right's rows; arrays of matrices or vectors have no product.
  if (LC != RR || foldBase(R.type) != Base || L.record->type.arrayDimensionCount ||
      R.record->type.arrayDimensionCount)
    return false;
  ResultType = LR == 1 ? VectorTypeOf(Base, RC) : RC == 1 ? VectorTypeOf(Base, LR) : 0;
  // Neither side was a vector, so the result is the matrix type with the right's columns and the
  // left's rows. mat2x3 * mat4x2 yields 4 columns of 3 rows. Without such a type there is no fold.
  if (!ResultType)
    for (uint32_t T = GTS_FirstMatrix; T <= GTS_LastMatrix; ++T)
      if (foldBase(T) == Base && TypeInfo(T).columns == RC && TypeInfo(T).rows == LR)
        ResultType = T;
  if (!ResultType)
    return false;
  if (Base == GTS_Float) {
    Words.resize(size_t(LR) * RC);
    for (uint32_t J = 0; J < RC; ++J)
      for (uint32_t I = 0; I < LR; ++I) {
        float Sum = 0;
        for (uint32_t K = 0; K < LC; ++K)
          Sum = std::fma(foldFloat(L, K * LR + I), foldFloat(R, J * RR + K), Sum);
        Words[J * LR + I] = floatWord(Sum);
      }
    return true;
  }
  if (Base == GTS_Double) {
    std::vector<double> D(size_t(LR) * RC);
    for (uint32_t J = 0; J < RC; ++J)
      for (uint32_t I = 0; I < LR; ++I) {
        double Sum = 0;
        for (uint32_t K = 0; K < LC; ++K)
          Sum = std::fma(foldDouble(L, K * LR + I), foldDouble(R, J * RR + K), Sum);
        D[J * LR + I] = Sum;
      }
    Words.resize(D.size() * 2);
    std::memcpy(Words.data(), D.data(), D.size() * 8);
    return true;
  }
  return false;
}

// Makes the constant symbol. Scalars go through the dedicated helpers, other types through a
// hand-built record. Words must hold at least one component unless the result is a bool, which run
// checks before calling.
bool OperatorFolder::finish(SymbolId *Out) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  SymbolTable *Table = Context->programTable;
  SymbolId Id = 0;
  int Made = 0;
  if (IsBoolResult) {
    Made = AddBoolConstantSymbol(State, Table, BoolResult, &Id);
  } else if (ResultType == GTS_Int) {
    Made = AddIntConstantSymbol(State, Table, int32_t(Words[0]), Precision, &Id);
  } else if (ResultType == GTS_Uint) {
    Made = AddUintConstantSymbol(State, Table, Words[0], Precision, &Id);
  } else if (ResultType == GTS_Bool) {
    Made = AddBoolConstantSymbol(State, Table, Words[0] != 0, &Id);
  } else if (ResultType == GTS_Float) {
    float F;
    std::memcpy(&F, &Words[0], 4);
    Made = AddFloatConstantSymbol(State, Table, Precision, &Id, F);
  } else if (ResultType == GTS_Double) {
    double D;
    std::memcpy(&D, Words.data(), 8);
    Made = AddDoubleConstantSymbol(State, Table, Precision, &Id, D);
  } else {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.storageQualifier = GSQ_Const;
    Record.type.precision = Precision;
    Record.type.typeSpecifier = ResultType;
    Record.arrayKind = AK_None;
    Record.lvalueStatus = LVS_NotAssignable;
    Record.usageFlags = UF_CompilerMade;
    Record.declaringShader = -1;
    Record.constantSize = uint32_t(Words.size() * 4);
    Record.constantValue = Words.data();
    Id = AddResultSymbol(Context, &Record);
    Made = Id != 0;
  }
  // "&& false" makes the return value false whatever CountInternalError returns.
  if (!Made || !Id)
    return CountInternalError(Context->log) && false;
  *Out = Id;
  return true;
}

// Reads and checks the operands, then dispatches. False leaves the node as it was, which is often
// a normal outcome and not an error.
bool OperatorFolder::run(SymbolId *Out) {
  uint32_t Kind = Node->kind;
  uint32_t Count = Node->childCount;
  if (Count == 0 || Count > 3)
    return false;
  FoldOperand Ops[3];
  for (uint32_t I = 0; I < Count; ++I) {
    ParseTreeNode *Child = Node->children[I];
    // A call may carry a symbol for its result, but that is not a value known here.
    if (!Child || Child->kind == PNK_Call || Child->kind == PNK_SubroutineCall)
      return false;
    if (!readFoldOperand(Context, Child, Ops[I]))
      return false;
    const QualifiedType &T = Ops[I].record->type;
    // Besides constants, a uniform is accepted as the target of an assignment, which is how it
    // receives its initial value.
    bool Constant = T.storageQualifier == GSQ_Const ||
                    (Kind == PNK_Assign && I == 0 && T.storageQualifier == GSQ_Uniform);
    // Callers are expected to ask only for constant operands, so anything else is counted as an
    // internal error, unlike the quiet refusals around it.
    if (!Constant || T.parameterQualifier != GPQ_None) {
      CountInternalError(Context->log);
      return false;
    }
    // An assignment is exempt because its target has no value yet; its right side is checked
    // below.
    if (Kind != PNK_Assign && !holdsValue(Ops[I]))
      return false;
  }
  if (Kind == PNK_Assign) {
    if (Count != 2)
      return false;
    FullySpecifiedType *Left = Ops[0].record;
    // A target receives a value once. One that already has a value is reported as an assignment to
    // a constant.
    if (Left->constantValue) {
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::AssignToLiteralConstant,
                            SymTabGetSymbolName(Context->programTable, Ops[0].id));
      return false;
    }
    FullySpecifiedType *Right = Ops[1].record;
    if (!Right->constantValue || !Right->constantSize)
      return false;
    // The target gets a block of its own, so its record does not share storage with the right
    // operand. The bytes are taken as they are, without conversion.
    void *Copy = FrontEndMalloc(Right->constantSize);
    if (!Copy)
      return CountInternalError(Context->log) && false;
    std::memcpy(Copy, Right->constantValue, Right->constantSize);
    Left->constantValue = Copy;
    Left->constantSize = Right->constantSize;
    *Out = Ops[0].id;
    return true;
  }
  // Picks an existing symbol and creates none. Both branches have already passed the checks above,
  // so an unchosen branch without a value also prevents the fold.
  if (Kind == PNK_Conditional) {
    if (Count != 3 || foldBase(Ops[0].type) != GTS_Bool)
      return false;
    *Out = foldWord(Ops[0], 0) ? Ops[1].id : Ops[2].id;
    return true;
  }
  // The conditional was the only operator with three operands.
  if (Count == 3) {
    CountInternalError(Context->log);
    return false;
  }
  const FoldOperand &L = Ops[0];
  const FoldOperand *R = Count == 2 ? &Ops[1] : nullptr;
  bool Folded;
  // Has to be tested before the equal-type case: mat3 * mat3 has equal types and would otherwise
  // be multiplied component by component. Matrix division and addition do take that path, and a
  // scalar factor goes to foldScalarWith.
  if (R && Kind == PNK_Multiply &&
      ((IsMatrixType(L.type) && !foldScalar(R->type)) ||
       (IsMatrixType(R->type) && !foldScalar(L.type))))
    Folded = foldMatrixProduct(L, *R);
  else if (!R || (L.type == R->type && L.components == R->components))
    Folded = foldSameType(L, R);
  else if (foldScalar(L.type) || foldScalar(R->type))
    Folded = foldScalarWith(L, *R);
  else if (Kind == PNK_ShiftLeft || Kind == PNK_ShiftRight)
    Folded = foldVectorShift(L, *R);
  else
    return CountInternalError(Context->log) && false;
  // An operand with a component count of 0 produces no words, and finish would read Words[0].
  if (!Folded || (!IsBoolResult && Words.empty()))
    return false;
  return finish(Out);
}

} // namespace

// Folds an operator node with constant operands and puts the result in its place. Out is written
// only after the node was replaced, so a caller must not use it when this returns false.
bool ASTFoldConstantExpression(ParseContext *Context, ParseTreeNode *Node, uint32_t Precision,
                               SymbolId *Out) {
  if (!Context || !Node || !Out || !Context->programTable)
    return false;
  SymbolId Id = 0;
  OperatorFolder Folder(Context, Node, Precision);
  if (!Folder.run(&Id))
    return false;
  // Side effects kept beside the folded operands move to the result.
  if (!ReplaceFoldedWithSymbol(Context, Node, Id))
    return false;
  *Out = Id;
  return true;
}

// Folds an element of a constant array, a column of a constant matrix or a component of a constant
// vector. The range of the index is checked here only to decide whether to fold.
bool ASTFoldConstantIndex(ParseContext *Context, ParseTreeNode *Node, SymbolId *Out) {
  if (!Context || !Node || !Out || Node->kind != PNK_Index || Node->childCount != 2 ||
      !Context->programTable)
    return false;
  FoldOperand Value, Index;
  if (!readFoldOperand(Context, Node->children[0], Value) ||
      !readFoldOperand(Context, Node->children[1], Index))
    return false;
  const QualifiedType &VT = Value.record->type;
  // Arrays of more than one dimension are not folded. The index must hold at least the one word
  // that is read next.
  if (VT.storageQualifier != GSQ_Const || Index.record->type.storageQualifier != GSQ_Const ||
      !Value.record->constantValue || !Index.record->constantValue ||
      Index.record->constantSize < 4 || VT.arrayDimensionCount > 1 ||
      (Index.type != GTS_Int && Index.type != GTS_Uint))
    return false;
  // Widening keeps both kinds of index exact: int -1 stays negative and uint 0xffffffff stays
  // 4294967295, so the range test below refuses both.
  int64_t At =
      Index.type == GTS_Int ? int64_t(int32_t(foldWord(Index, 0))) : int64_t(foldWord(Index, 0));
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  // The element inherits the type of the whole, such as its precision and struct, but not its
  // array dimensions, layout or subroutine lists.
  QualifiedType Element = VT;
  Element.arrayDimensionCount = 0;
  Element.arraySizes = nullptr;
  Element.layoutEntryCount = 0;
  Element.layoutEntries = nullptr;
  Element.subroutineTypeCount = 0;
  Element.subroutineTypes = nullptr;
  int64_t Size;
  // The array test comes first, because indexing a mat3[2] gives a mat3, not a column.
  if (VT.arrayDimensionCount) {
    Size = VT.arraySizes ? VT.arraySizes[0] : 0;
  } else if (IsMatrixType(VT.typeSpecifier)) {
    // Indexing a matrix selects a column, so the bound is the column count and the element has as
    // many components as there are rows: a mat2x3 allows 0 and 1 and gives a vec3.
    Size = TypeInfo(VT.typeSpecifier).columns;
    Element.typeSpecifier =
        VectorTypeOf(foldBase(VT.typeSpecifier), TypeInfo(VT.typeSpecifier).rows);
  } else if (TypeInfo(VT.typeSpecifier).rows == 1) {
    // A vector is one row, so its component count is found in columns.
    Size = TypeInfo(VT.typeSpecifier).columns;
    Element.typeSpecifier = foldBase(VT.typeSpecifier);
  } else {
    return false;
  }
  // Out-of-range indexes are reported by the index checks, not folded.
  if (At < 0 || At >= Size || !Element.typeSpecifier)
    return false;
  uint64_t ElementBytes =
      Element.typeSpecifier == GTS_Struct
          ? GetTypeSizeInBytes(State, Context->programTable, &Element, false)
          : uint64_t(TypeInfo(Element.typeSpecifier).components) * foldWidth(Element.typeSpecifier);
  // Elements are stored back to back. For column 2 of a mat3 the element has 12 bytes and starts
  // at 24, ending at 36, the size of the whole value.
  uint64_t Offset = uint64_t(At) * ElementBytes;
  // Refuses an element of unknown size and a value block shorter than its type suggests, before a
  // pointer into it is formed.
  if (!ElementBytes || Offset + ElementBytes > Value.record->constantSize)
    return false;
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type = Element;
  Record.type.storageQualifier = GSQ_Const;
  Record.arrayKind = AK_None;
  Record.lvalueStatus = LVS_NotAssignable;
  Record.usageFlags = UF_CompilerMade;
  Record.declaringShader = -1;
  Record.constantSize = uint32_t(ElementBytes);
  Record.constantValue = static_cast<char *>(Value.record->constantValue) + Offset;
  SymbolId Id = AddResultSymbol(Context, &Record);
  if (!Id)
    return CountInternalError(Context->log) && false;
  if (!ReplaceFoldedWithSymbol(Context, Node, Id))
    return false;
  *Out = Id;
  return true;
}

// Folds a swizzle of a constant vector or a member of a constant struct by gathering the selected
// bytes into a new value. The second child carries a symbol that describes the selection.
bool ASTFoldConstantField(ParseContext *Context, ParseTreeNode *Node, SymbolId *Out) {
  if (!Context || !Node || !Out || Node->kind != PNK_FieldSelection || Node->childCount != 2 ||
      !Node->children[1] || !Context->programTable)
    return false;
  FoldOperand Value;
  if (!readFoldOperand(Context, Node->children[0], Value))
    return false;
  const QualifiedType &VT = Value.record->type;
  if (VT.storageQualifier != GSQ_Const || VT.parameterQualifier != GPQ_None ||
      !Value.record->constantValue || VT.arrayDimensionCount)
    return false;
  SymbolId FieldId = Node->children[1]->symbolId;
  const void *Field = FieldId ? SymTabGetData(Context->programTable, FieldId) : nullptr;
  if (!Field)
    return false;
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  const char *Data = static_cast<const char *>(Value.record->constantValue);
  uint32_t Have = Value.record->constantSize;
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.arrayKind = AK_None;
  Record.lvalueStatus = LVS_NotAssignable;
  Record.usageFlags = UF_CompilerMade;
  Record.declaringShader = -1;
  std::vector<char> Bytes;
  // The kind is read from the first word before the record is cast, so both selection records must
  // begin with it.
  uint32_t Kind = *static_cast<const uint32_t *>(Field);
  if (Kind == SK_ComponentSelection) {
    auto *Swizzle = static_cast<const ComponentSelectionRecord *>(Field);
    uint32_t Type = VT.typeSpecifier;
    uint32_t Width = foldWidth(Type);
    uint32_t Columns = TypeInfo(Type).columns;
    if (IsMatrixType(Type) || !Columns || Swizzle->count < 1 || Swizzle->count > 4)
      return false;
    Record.type.typeSpecifier = VectorTypeOf(foldBase(Type), Swizzle->count);
    Record.type.precision = VT.precision;
    for (uint32_t I = 0; I < Swizzle->count; ++I) {
      uint32_t C = Swizzle->components[I];
      // The block is checked for each component, as this path does not go through holdsValue.
      if (C >= Columns || uint64_t(C + 1) * Width > Have)
        return false; // reported by the selection's checks
      // Components are appended in the order they are written, and repeats are allowed. For
      // vec3(1,2,3).zx, components 2 and 0 copy bytes 8 to 11 and then 0 to 3, giving (3,1).
      Bytes.insert(Bytes.end(), Data + C * Width, Data + (C + 1) * Width);
    }
  } else if (Kind == SK_MemberSelection && VT.typeSpecifier == GTS_Struct) {
    auto *Selection = static_cast<const MemberSelectionRecord *>(Field);
    auto *Definition =
        static_cast<StructDefinition *>(SymTabGetData(Context->programTable, VT.structId));
    if (!Definition || !Definition->members || Selection->memberIndex >= Definition->memberCount)
      return false;
    const StructMember &Member = Definition->members[Selection->memberIndex];
    // Takes the member's type with its array dimensions, so an array member stays an array.
    Record.type = Member.type.type;
    Record.arrayKind = Member.type.arrayKind;
    uint32_t Size = GetTypeSizeInBytes(State, Context->programTable, &Record.type, true);
    // The sum is taken in 64 bits, and the member must lie entirely inside the value.
    if (!Size || uint64_t(Member.byteOffset) + Size > Have)
      return false;
    Bytes.assign(Data + Member.byteOffset, Data + Member.byteOffset + Size);
  } else {
    return false;
  }
  if (!Record.type.typeSpecifier)
    return false;
  // The result is a plain constant: qualifiers, layout and subroutine lists that came with a
  // member's declaration must not carry over.
  Record.type.storageQualifier = GSQ_Const;
  Record.type.parameterQualifier = GPQ_None;
  Record.type.layoutEntryCount = 0;
  Record.type.layoutEntries = nullptr;
  Record.type.subroutineTypeCount = 0;
  Record.type.subroutineTypes = nullptr;
  Record.constantSize = uint32_t(Bytes.size());
  Record.constantValue = Bytes.data();
  SymbolId Id = AddResultSymbol(Context, &Record);
  if (!Id)
    return CountInternalError(Context->log) && false;
  if (!ReplaceFoldedWithSymbol(Context, Node, Id))
    return false;
  *Out = Id;
  return true;
}

// Returns 0 for a null pointer and for types that are not square float matrices. A singular matrix
// also gives 0, so the result alone does not tell a refusal apart.
float ASTMatrixDeterminant(const float *M, uint32_t Type) {
  if (!M || !IsMatrixType(Type) || foldBase(Type) != GTS_Float ||
      TypeInfo(Type).rows != TypeInfo(Type).columns)
    return 0;
  uint32_t N = TypeInfo(Type).columns;
  // Matrices are stored by column, so the row is the inner index.
  auto At = [&](uint32_t Row, uint32_t Column) { return M[Column * N + Row]; };
  // Computes A * D - B * C, with B * C rounded first and the rest fused. For mat2(1,2,3,4) the
  // columns are (1,2) and (3,4), so this is 1 * 4 - 3 * 2 = -2.
  auto Det2 = [](float A, float B, float C, float D) { return std::fma(A, D, -(B * C)); };
  auto Det3 = [&](const float *C0, const float *C1, const float *C2) {
    // Expansion along the first row, given as three columns, with the signs plus, minus, plus.
    float R = C0[0] * Det2(C1[1], C2[1], C1[2], C2[2]);
    R = std::fma(-C1[0], Det2(C0[1], C2[1], C0[2], C2[2]), R);
    return std::fma(C2[0], Det2(C0[1], C1[1], C0[2], C1[2]), R);
  };
  if (N == 2)
    return Det2(At(0, 0), At(0, 1), At(1, 0), At(1, 1));
  if (N == 3)
    return Det3(M, M + 3, M + 6);
  // mat4: expansion along the first row.
  float Sum = 0;
  for (uint32_t J = 0; J < 4; ++J) {
    // The minor is rows 1 to 3 of every column but J, filled column by column because Det3 takes
    // pointers to columns.
    float Minor[9];
    uint32_t K = 0;
    for (uint32_t C = 0; C < 4; ++C)
      if (C != J)
        for (uint32_t Row = 1; Row < 4; ++Row)
          Minor[K++] = At(Row, C);
    float Term = At(0, J) * Det3(Minor, Minor + 3, Minor + 6);
    // The signs of the cofactors alternate along the row, so columns 1 and 3 are subtracted.
    Sum = (J & 1) ? Sum - Term : Sum + Term;
  }
  return Sum;
}

} // namespace pxc
