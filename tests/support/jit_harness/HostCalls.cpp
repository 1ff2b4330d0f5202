// The host implementations of the served operations. Each reads its
// operands from memory as the call's shape lays them out, takes the answer
// from ZYTHostSemantics.h element by element, and writes the result back.
// Serving one more operation is one row in the tables at the end.
#include "HostCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

namespace pxc::jit {

namespace zh = pxc::zythost;

namespace {

template <typename T> T readAt(const void *P, unsigned I) {
  T V;
  std::memcpy(&V, static_cast<const char *>(P) + size_t(I) * sizeof(T), sizeof(T));
  return V;
}
template <typename T> void writeAt(void *P, unsigned I, T V) {
  std::memcpy(static_cast<char *>(P) + size_t(I) * sizeof(T), &V, sizeof(T));
}

// An unsigned integer result of any width up to 64 bits (little-endian).
void writeUInt(const ValueShape &Shape, void *Result, uint64_t V) {
  // Clearing first leaves the bytes past the eighth at zero in a wider result. A narrower one
  // takes the low bytes of V, so a 4-byte result keeps V modulo 2^32.
  std::memset(Result, 0, Shape.size);
  std::memcpy(Result, &V, std::min<uint64_t>(Shape.size, sizeof V));
}
// Zero-extends: a one-byte operand 0xFF reads as 255 and not as -1. Of an operand wider than 8
// bytes only the low 64 bits are returned.
uint64_t readUInt(const ValueShape &Shape, const void *P) {
  uint64_t V = 0;
  std::memcpy(&V, P, std::min<uint64_t>(Shape.size, sizeof V));
  return V;
}

// ADD_FAILURE does not stop the caller, so the calling code runs on. The result is cleared to give
// it a defined value to go on with.
void fail(const CallShape &Shape, void *Result, const char *Why) {
  ADD_FAILURE() << Shape.callee << ": " << Why;
  std::memset(Result, 0, Shape.result.size);
}

// Calls Fn with a value of the integer type of Bits and Signed.
template <typename F> bool withInt(unsigned Bits, bool Signed, F &&Fn) {
  // The value passed to Fn carries nothing but its type, which the callers recover with decltype.
  // An unlisted width returns false without calling Fn, and the callers turn that into a test
  // failure.
  switch (Bits) {
  case 8:
    return Signed ? Fn(int8_t{}) : Fn(uint8_t{});
  case 16:
    return Signed ? Fn(int16_t{}) : Fn(uint16_t{});
  case 32:
    return Signed ? Fn(int32_t{}) : Fn(uint32_t{});
  case 64:
    return Signed ? Fn(int64_t{}) : Fn(uint64_t{});
  default:
    return false;
  }
}
// The counterpart of withInt for floats. 16 bits go through zh::Half, and a width other than 16,
// 32 or 64 returns false.
template <typename F> bool withFloat(unsigned Bits, F &&Fn) {
  switch (Bits) {
  case 16:
    return Fn(zh::Half{});
  case 32:
    return Fn(float{});
  case 64:
    return Fn(double{});
  default:
    return false;
  }
}

// Element-wise integer operations of N operands of the result's type.
template <bool Signed, unsigned N, typename F>
void eachInt(const CallShape &S, void *R, void *const *O, F Op) {
  // Signedness comes from the template argument and not from the shape, so two operations can read
  // the same bits differently. The kind is tested first, so withInt is not reached for a result
  // that is not an integer.
  const ValueShape &Res = S.result;
  bool Done =
      Res.scalar.kind == ScalarShape::Int && withInt(Res.scalar.bits, Signed, [&](auto Tag) {
        using T = decltype(Tag);
        for (unsigned I = 0; I < Res.count; ++I) {
          // if constexpr keeps the other arities from being compiled, since Op accepts only the
          // number of operands its row was written for.
          if constexpr (N == 1)
            writeAt<T>(R, I, Op(readAt<T>(O[0], I)));
          else if constexpr (N == 2)
            writeAt<T>(R, I, Op(readAt<T>(O[0], I), readAt<T>(O[1], I)));
          else
            writeAt<T>(R, I, Op(readAt<T>(O[0], I), readAt<T>(O[1], I), readAt<T>(O[2], I)));
        }
        return true;
      });
  if (!Done)
    fail(S, R, "no host form for this type");
}

template <unsigned N, typename F>
void eachFloat(const CallShape &S, void *R, void *const *O, F Op) {
  // Works like eachInt, with the element type picked from the result's width. N is either 1 or 3
  // here: whatever is not 1 reads three operands.
  const ValueShape &Res = S.result;
  bool Done =
      Res.scalar.kind == ScalarShape::Float && withFloat(Res.scalar.bits, [&](auto Tag) {
        using T = decltype(Tag);
        for (unsigned I = 0; I < Res.count; ++I) {
          if constexpr (N == 1)
            writeAt<T>(R, I, Op(readAt<T>(O[0], I)));
          else
            writeAt<T>(R, I, Op(readAt<T>(O[0], I), readAt<T>(O[1], I), readAt<T>(O[2], I)));
        }
        return true;
      });
  if (!Done)
    fail(S, R, "no host form for this type");
}

// ---- llvm.zyt. intrinsics ------------------------------------------------------

#define PXC_JIT_INT_ROW(Name, Signed, N, Expr)                                                     \
  void Name##Impl(const CallShape &S, void *R, void *const *O) {                                   \
    eachInt<Signed, N>(S, R, O, [](auto... V) { return Expr; });                                   \
  }

// The second column picks the element type and with it the meaning: addh and uaddh both call
// zh::addh, once on signed and once on unsigned values. The third column has to match the number
// of arguments the function takes, because V expands to exactly that many.
PXC_JIT_INT_ROW(addh, true, 2, zh::addh(V...))
PXC_JIT_INT_ROW(addl, true, 2, zh::addl(V...))
PXC_JIT_INT_ROW(uaddh, false, 2, zh::addh(V...))
PXC_JIT_INT_ROW(uaddl, false, 2, zh::addl(V...))
PXC_JIT_INT_ROW(usubl, false, 2, zh::usubl(V...))
PXC_JIT_INT_ROW(mulh, true, 2, zh::mulh(V...))
PXC_JIT_INT_ROW(umulh, false, 2, zh::mulh(V...))
PXC_JIT_INT_ROW(umull, false, 2, zh::mull(V...))
PXC_JIT_INT_ROW(madh, true, 3, zh::madh(V...))
PXC_JIT_INT_ROW(madl, true, 3, zh::madl(V...))
PXC_JIT_INT_ROW(umadh, false, 3, zh::madh(V...))
PXC_JIT_INT_ROW(umadl, false, 3, zh::madl(V...))
PXC_JIT_INT_ROW(madsat, true, 3, zh::madsat(V...))
PXC_JIT_INT_ROW(umadsat, false, 3, zh::madsat(V...))
PXC_JIT_INT_ROW(umax, false, 2, zh::umax(V...))
PXC_JIT_INT_ROW(umin, false, 2, zh::umin(V...))
PXC_JIT_INT_ROW(rotate, false, 2, zh::rotate(V...))
PXC_JIT_INT_ROW(ftb, false, 1, zh::ftb(V...))
PXC_JIT_INT_ROW(flsb, false, 1, zh::flsb(V...))
PXC_JIT_INT_ROW(ctlzs, true, 1, zh::ctlzs(V...))
PXC_JIT_INT_ROW(max, true, 2, zh::smax(V...))
PXC_JIT_INT_ROW(min, true, 2, zh::smin(V...))
PXC_JIT_INT_ROW(vemAbs, true, 1, zh::vemAbs(V...))
#undef PXC_JIT_INT_ROW

void recipImpl(const CallShape &S, void *R, void *const *O) {
  eachFloat<1>(S, R, O, [](auto X) { return zh::recip(X); });
}
void rsqrtImpl(const CallShape &S, void *R, void *const *O) {
  eachFloat<1>(S, R, O, [](auto X) { return zh::rsqrt(X); });
}
// A float result moved by -1, 0 or +1 units in the last place, chosen by
// the operand's bits; zeros, infinities and NaNs stay.
template <typename T> T nudged(T Result, T Operand) {
  // The shift depends on the operand alone, so the same operand gets the same answer in each run.
  // For types other than float the result passes through unchanged.
  if constexpr (std::is_same_v<T, float>) {
    if (!std::isfinite(Result) || Result == 0.0f)
      return Result;
    uint32_t OperandBits, ResultBits;
    std::memcpy(&OperandBits, &Operand, 4);
    std::memcpy(&ResultBits, &Result, 4);
    // The top two bits of the product give 0 to 3, and modulo 3 less 1 that becomes -1, 0, 1 or
    // -1. Operand 1.0f gives 1 and so no shift; operand 4.0f gives 0, so its reciprocal 0.25 moves
    // to the next float below. Adding -1 as an unsigned number wraps round and takes one off the
    // bit pattern.
    ResultBits +=
        static_cast<uint32_t>(static_cast<int>((OperandBits * 2654435761u) >> 30) % 3 - 1);
    std::memcpy(&Result, &ResultBits, 4);
  }
  return Result;
}
// Starts from the same zh::recip as recipImpl and then shifts the float result, so the two differ
// by at most one unit in the last place.
void perturbedRecipImpl(const CallShape &S, void *R, void *const *O) {
  eachFloat<1>(S, R, O, [](auto X) { return nudged(zh::recip(X), X); });
}
void perturbedRsqrtImpl(const CallShape &S, void *R, void *const *O) {
  eachFloat<1>(S, R, O, [](auto X) { return nudged(zh::rsqrt(X), X); });
}
void perturbedSqrtImpl(const CallShape &S, void *R, void *const *O) {
  eachFloat<1>(S, R, O, [](auto X) {
    using T = decltype(X);
    if constexpr (std::is_same_v<T, float>)
      return nudged(std::sqrt(X), X);
    else
      return X;
  });
}
void atanImpl(const CallShape &S, void *R, void *const *O) {
  eachFloat<1>(S, R, O, [](auto X) { return zh::atan(X); });
}
void fracImpl(const CallShape &S, void *R, void *const *O) {
  eachFloat<1>(S, R, O, [](auto X) { return zh::frac(X); });
}
void lrpImpl(const CallShape &S, void *R, void *const *O) {
  eachFloat<3>(S, R, O, [](auto A, auto B, auto T) { return zh::lrp(A, B, T); });
}

// dot and doth: a scalar result of the operands' element type.
void dotImpl(const CallShape &S, void *R, void *const *O) {
  // The type and the count come from the first operand, since the result is a single scalar. Both
  // operands are gathered into arrays because zh::dot takes all the elements at once.
  const ValueShape &X = S.operands[0];
  bool Done = X.scalar.kind == ScalarShape::Float && withFloat(X.scalar.bits, [&](auto Tag) {
                using T = decltype(Tag);
                std::vector<T> A(X.count), B(X.count);
                for (unsigned I = 0; I < X.count; ++I) {
                  A[I] = readAt<T>(O[0], I);
                  B[I] = readAt<T>(O[1], I);
                }
                writeAt<T>(R, 0, zh::dot(A.data(), B.data(), X.count));
                return true;
              });
  if (!Done)
    fail(S, R, "no host form for this type");
}

void crossImpl(const CallShape &S, void *R, void *const *O) {
  // The count is tested before withFloat runs, which keeps the loops inside the four-element
  // arrays. Any other count, or a result that is not a float, ends in a reported failure.
  const ValueShape &Res = S.result;
  bool Done = Res.scalar.kind == ScalarShape::Float && (Res.count == 3 || Res.count == 4) &&
              withFloat(Res.scalar.bits, [&](auto Tag) {
                using T = decltype(Tag);
                T A[4], B[4], C[4];
                for (unsigned I = 0; I < Res.count; ++I) {
                  A[I] = readAt<T>(O[0], I);
                  B[I] = readAt<T>(O[1], I);
                }
                zh::cross(A, B, C, Res.count);
                for (unsigned I = 0; I < Res.count; ++I)
                  writeAt<T>(R, I, C[I]);
                return true;
              });
  if (!Done)
    fail(S, R, "no host form for this type");
}

void asynccopyImpl(const CallShape &S, void *R, void *const *O) {
  // O[0] and O[1] are the places where the pointer operands are stored, so the pointers themselves
  // are loaded from there first. Count is in elements, and the size of one element comes from the
  // pointee of the destination operand.
  void *Dst = readAt<void *>(O[0], 0);
  const void *Src = readAt<void *>(O[1], 0);
  uint32_t Count = uint32_t(readUInt(S.operands[2], O[2]));
  writeUInt(S.result, R, zh::asyncCopy(Dst, Src, Count, S.operands[0].pointeeSize));
}

// ---- Work-items ----------------------------------------------------------------

const zh::WorkItemContext &context() {
  // A thread on which no work-item is set gets the answers of one default context, so queries also
  // work outside a work-group run.
  static const zh::WorkItemContext Single;
  WorkItemState *W = currentWorkItem();
  return W ? W->context : Single;
}
// Queries without an operand get dimension 0, which lets the same macro serve those that take a
// dimension and those that do not.
uint32_t dimension(const CallShape &S, void *const *O) {
  return S.operands.empty() ? 0 : uint32_t(readUInt(S.operands[0], O[0]));
}

// Expr is evaluated with C as the context of the calling work-item and D as the dimension asked
// for. The cast to void quiets the warning in rows that leave D unused.
#define PXC_JIT_QUERY_ROW(Name, Expr)                                                              \
  void Name##Impl(const CallShape &S, void *R, void *const *O) {                                   \
    const zh::WorkItemContext &C = context();                                                      \
    uint32_t D = dimension(S, O);                                                                  \
    (void)D;                                                                                       \
    writeUInt(S.result, R, Expr);                                                                  \
  }
PXC_JIT_QUERY_ROW(localId, C.localId(D))
PXC_JIT_QUERY_ROW(groupId, C.groupId(D))
PXC_JIT_QUERY_ROW(workDim, C.WorkDim)
PXC_JIT_QUERY_ROW(numGroups, C.numGroups(D))
PXC_JIT_QUERY_ROW(globalSize, C.globalSize(D))
PXC_JIT_QUERY_ROW(globalOffset, C.globalOffset(D))
PXC_JIT_QUERY_ROW(enqueuedLocalSize, C.enqueuedLocalSize(D))
PXC_JIT_QUERY_ROW(actualLocalSize, C.actualLocalSize(D))
PXC_JIT_QUERY_ROW(instanceNum, C.subgroupLocalId())
#undef PXC_JIT_QUERY_ROW

void barrierImpl(const CallShape &S, void *R, void *const *O) {
  // The fence is issued in any case; the wait happens only inside a work-group run. There every
  // item of the group has to arrive, or arriveAndWait reports a failure after its time limit.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (WorkItemState *W = currentWorkItem(); W && W->group)
    W->group->barrier.arriveAndWait();
}
void memFenceImpl(const CallShape &S, void *R, void *const *O) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

void dotU8Impl(const CallShape &S, void *R, void *const *O) {
  // The accumulator is an optional third operand and counts as 0 when the call has only two.
  uint32_t X = uint32_t(readUInt(S.operands[0], O[0])), Y = uint32_t(readUInt(S.operands[1], O[1]));
  uint32_t Acc = S.operands.size() > 2 ? uint32_t(readUInt(S.operands[2], O[2])) : 0;
  writeUInt(S.result, R, zh::dotU8(X, Y, Acc));
}

void packToHalfImpl(const CallShape &S, void *R, void *const *O) {
  // The flag is the fourth operand and is taken as 0 when it is absent. One float is read and one
  // half is written, whatever counts the shape gives.
  float X = readAt<float>(O[0], 0);
  uint32_t Flag = S.operands.size() > 3 ? uint32_t(readUInt(S.operands[3], O[3])) : 0;
  writeAt<zh::Half>(R, 0, zh::packToHalf(X, Flag));
}

// An access at a global plus a byte offset: (global, offset) for a load,
// (value, global, offset) for a store.
const uint8_t *offsetAddress(const CallShape &S, void *const *O, unsigned Global) {
  // The operand holds the address of the global, and the offset is the operand right after it, so
  // a load passes 0 for Global and a store passes 1. The offset is zero-extended: a 32-bit
  // 0xFFFFFFFF moves up by 4294967295 bytes and not down by one.
  const uint8_t *Base = readAt<const uint8_t *>(O[Global], 0);
  return Base + readUInt(S.operands[Global + 1], O[Global + 1]);
}
void loadWithOffsetImpl(const CallShape &S, void *R, void *const *O) {
  std::memcpy(R, offsetAddress(S, O, 0), S.result.size);
}
void storeWithOffsetImpl(const CallShape &S, void *R, void *const *O) {
  // The stored size is that of the value operand. The cast is needed because the address helper is
  // shared with the load and returns a pointer to const.
  std::memcpy(const_cast<uint8_t *>(offsetAddress(S, O, 1)), O[0], S.operands[0].size);
}

// unpack and unpacku: (word, width) -> one float per field.
template <bool Signed> void unpackImpl(const CallShape &S, void *R, void *const *O) {
  uint32_t Word = uint32_t(readUInt(S.operands[0], O[0]));
  uint32_t Width = uint32_t(readUInt(S.operands[1], O[1]));
  // The width is an operand known only at the call, so it is checked here together with the result
  // type, before a field is read.
  if (S.result.scalar.kind != ScalarShape::Float || S.result.scalar.bits != 32 ||
      (Width != 8 && Width != 16 && Width != 32))
    return fail(S, R, "no host form for this type or width");
  for (unsigned K = 0; K < S.result.count; ++K)
    writeAt<float>(R, K, zh::unpackField(Word, Width, K, Signed));
}

// pack and packu: (floats, width) -> the fields packed into words, the
// fields after the last float 0.
template <bool Signed> void packImpl(const CallShape &S, void *R, void *const *O) {
  const ValueShape &X = S.operands[0];
  uint32_t Width = uint32_t(readUInt(S.operands[1], O[1]));
  if (X.scalar.kind != ScalarShape::Float || X.scalar.bits != 32 ||
      S.result.scalar.kind != ScalarShape::Int || S.result.scalar.bits != 32 ||
      (Width != 8 && Width != 16 && Width != 32))
    return fail(S, R, "no host form for this type or width");
  // The words are built up by OR, so they have to start at zero. This also gives the fields that
  // no float reaches their value of 0.
  std::memset(R, 0, S.result.size);
  unsigned PerWord = 32 / Width;
  // At width 8 a word holds four fields, so float 5 lands in word 1 at bit 8; at width 16 it holds
  // two, and float 3 lands in word 1 at bit 16. The second condition stops at the end of the
  // result, and floats beyond it are dropped.
  for (unsigned I = 0; I < X.count && I / PerWord < S.result.count; ++I) {
    uint32_t Word = readAt<uint32_t>(R, I / PerWord);
    Word |= zh::packField(readAt<float>(O[0], I), Width, Signed) << ((I % PerWord) * Width);
    writeAt<uint32_t>(R, I / PerWord, Word);
  }
}

// ---- OpenCL conversions and shuffles ---------------------------------------------

struct ConvertName {
  // Describes the target of a conversion as far as the name tells it. The widths and the source
  // type come from the call's shape.
  bool toFloat = false, isUnsigned = false, saturate = false;
  char rounding = 0; // 'e', 'z', 'p', 'n'; 0: the default of the target type
};

// Needs a name that begins with "convert_", which findBuiltinImpl checks before it returns
// convertImpl. For "convert_uchar4_sat_rte" the type is cut at the first digit or underscore to
// "uchar", so the target is an unsigned integer, saturate is set and rounding is 'e'.
ConvertName parseConvertName(const std::string &Id) {
  ConvertName N;
  std::string Type = Id.substr(std::strlen("convert_"));
  Type = Type.substr(0, Type.find_first_of("0123456789_"));
  N.toFloat = Type == "float" || Type == "double" || Type == "half";
  N.isUnsigned = !Type.empty() && Type[0] == 'u';
  N.saturate = Id.find("_sat") != std::string::npos;
  // The bound makes sure that a letter follows "_rt". Without the suffix rounding stays 0, which
  // roundBy treats as truncation.
  size_t Rt = Id.find("_rt");
  if (Rt != std::string::npos && Rt + 3 < Id.size())
    N.rounding = Id[Rt + 3];
  return N;
}

double roundBy(double V, char Mode) {
  switch (Mode) {
  case 'e': {
    // Rounds to nearest with ties to even. 2.5 has floor 2, which is even, and stays 2; 3.5 has
    // floor 3 and goes up to 4; -2.5 has floor -3, where fmod gives -1, and goes up to -2.
    double F = std::floor(V), D = V - F;
    return D > 0.5 || (D == 0.5 && std::fmod(F, 2.0) != 0.0) ? F + 1 : F;
  }
  case 'p':
    return std::ceil(V);
  case 'n':
    return std::floor(V);
  default:
    return std::trunc(V);
  }
}

// convert_<type><n>[_sat][_rt?]: element by element, as OpenCL defines;
// out-of-range values without _sat saturate too (OpenCL leaves them open).
void convertImpl(const CallShape &S, void *R, void *const *O) {
  const ValueShape &X = S.operands[0];
  ConvertName N = parseConvertName(S.identifier);
  unsigned RB = S.result.scalar.bits, XB = X.scalar.bits;
  // Each element is first read into the widest form of its kind, D for floats and UI with SI for
  // integers. It is then written either as a float or as a clamped or wrapped integer.
  for (unsigned I = 0; I < S.result.count; ++I) {
    bool XFloat = X.scalar.kind == ScalarShape::Float;
    double D = 0;
    int64_t SI = 0;
    uint64_t UI = 0;
    if (XFloat) {
      D = XB == 16   ? zh::halfToDouble(readAt<zh::Half>(O[0], I))
          : XB == 32 ? double(readAt<float>(O[0], I))
                     : readAt<double>(O[0], I);
    } else {
      UI = 0;
      std::memcpy(&UI, static_cast<const char *>(O[0]) + size_t(I) * (XB / 8), XB / 8);
      // Extends the sign by hand: the 8-bit value 0x80 has its top bit set, so the bits above are
      // filled and SI becomes -128. The test for XB < 64 comes first because a shift by 64 would
      // be undefined.
      SI = XB < 64 && X.scalar.isSigned && (UI >> (XB - 1)) ? int64_t(UI | (~0ull << XB))
                                                            : int64_t(UI);
      D = X.scalar.isSigned ? double(SI) : double(UI);
    }
    if (N.toFloat) {
      // Integers go to float straight from SI or UI. Going through the double in D could round a
      // large 64-bit value twice.
      if (RB == 32)
        writeAt<float>(R, I, XFloat ? float(D) : X.scalar.isSigned ? float(SI) : float(UI));
      else if (RB == 64)
        writeAt<double>(R, I, D);
      else
        writeAt<zh::Half>(R, I, zh::doubleToHalf(D));
      continue;
    }
    // The range of the target type: for 8 bits -128 to 127 when signed and 0 to 255 when unsigned.
    long double Lo = N.isUnsigned ? 0.0L : -std::ldexp(1.0L, int(RB) - 1);
    long double Hi =
        N.isUnsigned ? std::ldexp(1.0L, int(RB)) - 1 : std::ldexp(1.0L, int(RB) - 1) - 1;
    // NaN becomes 0. Floats are rounded before they are compared with the range, so 255.5
    // converted to an unsigned 8-bit integer with _rtz counts as 255 and still fits.
    long double V = XFloat ? (std::isnan(D) ? 0.0L : (long double)roundBy(D, N.rounding))
                    : X.scalar.isSigned ? (long double)SI
                                        : (long double)UI;
    uint64_t Bits;
    // Without _sat an integer keeps its bits and the copy below takes the low ones, so 300 becomes
    // 44 in an unsigned 8-bit integer; with _sat it becomes 255. Floats are clamped in both cases.
    if (!XFloat && !N.saturate)
      Bits = X.scalar.isSigned ? uint64_t(SI) : UI; // integer to integer wraps
    else
      Bits = V <= Lo   ? uint64_t(int64_t(Lo))
             : V >= Hi ? (N.isUnsigned ? uint64_t(Hi) : uint64_t(int64_t(Hi)))
                       : uint64_t(int64_t(V));
    std::memcpy(static_cast<char *>(R) + size_t(I) * (RB / 8), &Bits, RB / 8);
  }
}

// shuffle(x, mask) and shuffle2(x, y, mask): lane i takes input lane
// mask[i] modulo the input lane count (x's lanes first).
void shuffleLanesImpl(const CallShape &S, void *R, void *const *O) {
  // The mask is the last operand, at index 1 or 2. Its elements are read with their own width,
  // which may differ from that of the data.
  bool Two = S.operands.size() == 3;
  const ValueShape &X = S.operands[0], &M = S.operands[Two ? 2 : 1];
  unsigned Inputs = X.count * (Two ? 2 : 1);
  size_t Elem = S.result.scalar.bits / 8;
  for (unsigned I = 0; I < S.result.count; ++I) {
    uint64_t Pick = 0;
    std::memcpy(&Pick, static_cast<const char *>(O[Two ? 2 : 1]) + size_t(I) * (M.scalar.bits / 8),
                M.scalar.bits / 8);
    // With two inputs of four lanes, mask value 13 gives 13 % 8 = 5, which is lane 1 of the second
    // input. With one input Pick stays below X.count, so O[1], which is then the mask, is not
    // taken as data.
    Pick %= Inputs;
    const void *From = Pick < X.count ? O[0] : O[1];
    std::memcpy(static_cast<char *>(R) + I * Elem,
                static_cast<const char *>(From) + (Pick % X.count) * Elem, Elem);
  }
}

// ---- Sub-groups ----------------------------------------------------------------

// Every lane of the caller's sub-group hands in operand 0; Compute then sees
// all of them (Slots[lane]) and writes the caller's result.
template <typename F> void exchange(const CallShape &S, void *R, void *const *O, F Compute) {
  // All lanes of the sub-group have to make the same call, because both meetings below wait for
  // the full number. Outside a work-group run there is nobody to meet, so the call is reported as
  // a failure instead.
  WorkItemState *W = currentWorkItem();
  if (!W || !W->group) {
    fail(S, R, "sub-group operations need the work-group run");
    return;
  }
  unsigned Lane = W->context.subgroupLocalId();
  SubgroupExchange &X = *W->group->subgroups[W->context.subgroupId()];
  const char *Bytes = static_cast<const char *>(O[0]);
  // Each lane writes its own slot and no other, so no lock is needed up to the first meeting.
  X.slots[Lane].assign(Bytes, Bytes + S.operands[0].size);
  // No slot may be read before this point: only now have all lanes handed in their operand.
  X.meet.arriveAndWait();
  // Cleared first, so that Compute may write part of the result or nothing and the rest is zero.
  std::memset(R, 0, S.result.size);
  Compute(Lane, unsigned(X.slots.size()), X.slots);
  // Holds the lanes back until all have finished reading. Without it a fast lane could start its
  // next operation and overwrite its slot while a slower one still needs the old value.
  X.meet.arriveAndWait();
}

// A shuffle-like read of the lane Source picks (zero outside the sub-group).
template <typename F> void readLane(const CallShape &S, void *R, void *const *O, F Source) {
  // Operands after the first are optional and read as 0 when absent, so one helper serves the
  // calls with an index, with an index and a cluster size, and with neither.
  uint32_t Index = S.operands.size() > 1 ? uint32_t(readUInt(S.operands[1], O[1])) : 0;
  uint32_t Extra = S.operands.size() > 2 ? uint32_t(readUInt(S.operands[2], O[2])) : 0;
  exchange(S, R, O, [&](unsigned Lane, unsigned N, const std::vector<std::vector<uint8_t>> &Slots) {
    unsigned From = Source(Lane, Index, Extra, N);
    // A source at or above the lane count copies nothing and leaves the zero that exchange wrote.
    if (From < N)
      std::memcpy(R, Slots[From].data(), std::min<uint64_t>(S.result.size, Slots[From].size()));
  });
}

void shuffleImpl(const CallShape &S, void *R, void *const *O) {
  readLane(S, R, O,
           [](unsigned L, uint32_t I, uint32_t, unsigned N) { return zh::shuffleSource(L, I, N); });
}
void shuffleXorImpl(const CallShape &S, void *R, void *const *O) {
  readLane(S, R, O, [](unsigned L, uint32_t I, uint32_t, unsigned N) {
    return zh::shuffleXorSource(L, I, N);
  });
}
void shuffleUpImpl(const CallShape &S, void *R, void *const *O) {
  readLane(S, R, O, [](unsigned L, uint32_t I, uint32_t, unsigned N) {
    return zh::shuffleUpSource(L, I, N);
  });
}
void shuffleDownImpl(const CallShape &S, void *R, void *const *O) {
  readLane(S, R, O, [](unsigned L, uint32_t I, uint32_t, unsigned N) {
    return zh::shuffleDownSource(L, I, N);
  });
}
// An index past the last lane is turned into N, which readLane takes as outside the sub-group, so
// the result is zero.
void broadcastImpl(const CallShape &S, void *R, void *const *O) {
  readLane(S, R, O, [](unsigned, uint32_t I, uint32_t, unsigned N) { return I < N ? I : N; });
}
// Every lane of a run is active, so the first active lane is lane 0.
void broadcastFirstImpl(const CallShape &S, void *R, void *const *O) {
  readLane(S, R, O, [](unsigned, uint32_t, uint32_t, unsigned) { return 0u; });
}
void broadcastClusteredImpl(const CallShape &S, void *R, void *const *O) {
  readLane(S, R, O, [](unsigned L, uint32_t I, uint32_t C, unsigned N) {
    return zh::clusteredBroadcastSource(L, I, C, N);
  });
}

// A predicate counts as true when any of its bytes is set, so the test works for operands of any
// size.
bool nonZero(const std::vector<uint8_t> &Bytes) {
  return std::any_of(Bytes.begin(), Bytes.end(), [](uint8_t B) { return B != 0; });
}

void ballotImpl(const CallShape &S, void *R, void *const *O) {
  exchange(S, R, O, [&](unsigned, unsigned N, const std::vector<std::vector<uint8_t>> &Slots) {
    std::vector<uint8_t> Predicates(N);
    for (unsigned I = 0; I < N; ++I)
      Predicates[I] = nonZero(Slots[I]);
    // The mask has 128 bits. A narrower result takes its low bytes, and a wider one keeps the
    // zeros that exchange wrote above them.
    zh::UInt128 Mask = zh::subgroupBallot(Predicates.data(), N);
    std::memcpy(R, &Mask, std::min<uint64_t>(S.result.size, sizeof Mask));
  });
}

enum class Vote { Any, All, Equal };
template <Vote V> void voteImpl(const CallShape &S, void *R, void *const *O) {
  exchange(S, R, O, [&](unsigned, unsigned N, const std::vector<std::vector<uint8_t>> &Slots) {
    bool Answer = V == Vote::Equal;
    if (V == Vote::Any)
      Answer = std::any_of(Slots.begin(), Slots.end(), nonZero);
    else if (V == Vote::All)
      Answer = std::all_of(Slots.begin(), Slots.end(), nonZero);
    else
      Answer =
          std::all_of(Slots.begin(), Slots.end(), [&](const auto &B) { return B == Slots[0]; });
    writeUInt(S.result, R, Answer ? 1 : 0);
  });
}

// Reduce and Clustered combine the values of several lanes into a shared answer, while the two
// scans depend on the caller's lane. Only Clustered reads a second operand, the cluster size.
enum class Collective { Reduce, Inclusive, Exclusive, Clustered };

// Reductions and scans, element by element, in the operand's type.
template <Collective K, zh::SubgroupOp Op>
void collectiveImpl(const CallShape &S, void *R, void *const *O) {
  uint32_t Cluster = K == Collective::Clustered && S.operands.size() > 1
                         ? uint32_t(readUInt(S.operands[1], O[1]))
                         : 0;
  const ScalarShape &E = S.operands[0].scalar;
  unsigned Count = S.operands[0].count;
  exchange(S, R, O, [&](unsigned Lane, unsigned N, const std::vector<std::vector<uint8_t>> &Slots) {
    // Run is generic so that withInt and withFloat can call it with the element type. For each
    // vector element it gathers that element from all lanes into Values and then works on the
    // lanes as one sequence.
    auto Run = [&](auto Tag) {
      using T = decltype(Tag);
      std::vector<T> Values(N);
      for (unsigned I = 0; I < Count; ++I) {
        for (unsigned L = 0; L < N; ++L)
          Values[L] = readAt<T>(Slots[L].data(), I);
        T Out;
        if constexpr (K == Collective::Reduce)
          Out = zh::subgroupReduce(Op, Values.data(), N);
        else if constexpr (K == Collective::Inclusive)
          Out = zh::subgroupInclusiveScan(Op, Values.data(), Lane);
        else if constexpr (K == Collective::Exclusive)
          Out = zh::subgroupExclusiveScan(Op, Values.data(), Lane);
        else
          Out = zh::subgroupClusteredReduce(Op, Values.data(), N, Lane, Cluster);
        writeAt<T>(R, I, Out);
      }
      return true;
    };
    // One-bit integers are handled as 8-bit ones, since withInt has no type for a single bit and a
    // value in memory takes up at least a byte.
    bool Done = E.kind == ScalarShape::Int     ? withInt(E.bits == 1 ? 8 : E.bits, E.isSigned, Run)
                : E.kind == ScalarShape::Float ? withFloat(E.bits, Run)
                                               : false;
    // The result was already cleared by exchange, so only the report is left to do. Compute
    // returns normally and the lane still goes to the second meeting, where the others wait for
    // it.
    if (!Done)
      ADD_FAILURE() << S.callee << ": no host form for this type";
  });
}

// Makes the seven rows of one kind, such as "::VEM::subgroupReduceAdd". The last row has no comma
// after it, so the table puts one after each use.
#define PXC_JIT_COLLECTIVE_ROWS(Prefix, Kind)                                                      \
  {Prefix "Add", collectiveImpl<Collective::Kind, zh::SubgroupOp::Add>},                           \
      {Prefix "Mul", collectiveImpl<Collective::Kind, zh::SubgroupOp::Mul>},                       \
      {Prefix "Min", collectiveImpl<Collective::Kind, zh::SubgroupOp::Min>},                       \
      {Prefix "Max", collectiveImpl<Collective::Kind, zh::SubgroupOp::Max>},                       \
      {Prefix "And", collectiveImpl<Collective::Kind, zh::SubgroupOp::And>},                       \
      {Prefix "Or", collectiveImpl<Collective::Kind, zh::SubgroupOp::Or>}, {                       \
    Prefix "Xor", collectiveImpl<Collective::Kind, zh::SubgroupOp::Xor>                            \
  }

// "VEM::QuantizeToF16" on float operands.
void quantizeToF16Impl(const CallShape &S, void *R, void *const *O) {
  // Only 32-bit floats are served. The check comes before the loop because the loop reads and
  // writes float without looking at the shape again.
  if (S.result.scalar.kind != ScalarShape::Float || S.result.scalar.bits != 32)
    return fail(S, R, "no host form for this type");
  for (unsigned I = 0; I < S.result.count; ++I)
    writeAt<float>(R, I, zh::quantizeToF16(readAt<float>(O[0], I)));
}

// Stock intrinsics whose float forms the process's libm would not round
// correctly: evaluated in double and rounded once.
template <double (*Fn)(double)> void roundedOnceImpl(const CallShape &S, void *R, void *const *O) {
  eachFloat<1>(S, R, O, [](auto X) {
    using T = decltype(X);
    return zh::roundOnce<T>({Fn(zh::widen(X)), 0.0});
  });
}
// The template takes a pointer to a function from double to double, while the std names are
// overloaded. These wrappers give it one plain function each.
double hostExp2(double X) { return std::exp2(X); }
double hostLog2(double X) { return std::log2(X); }
double hostSin(double X) { return std::sin(X); }
double hostCos(double X) { return std::cos(X); }

// Served float forms of stock intrinsics, by the name after "llvm.".
const HostRow StockIntrinsicRows[] = {
    {"exp2", roundedOnceImpl<hostExp2>},
    {"log2", roundedOnceImpl<hostLog2>},
    {"sin", roundedOnceImpl<hostSin>},
    {"cos", roundedOnceImpl<hostCos>},
};

// The served llvm.zyt. intrinsics, by the name after "llvm.zyt.".
const HostRow IntrinsicRows[] = {
    {"addh", addhImpl},
    {"addl", addlImpl},
    {"uaddh", uaddhImpl},
    {"uaddl", uaddlImpl},
    {"usubl", usublImpl},
    {"mulh", mulhImpl},
    {"umulh", umulhImpl},
    {"umull", umullImpl},
    {"madh", madhImpl},
    {"madl", madlImpl},
    {"umadh", umadhImpl},
    {"umadl", umadlImpl},
    {"madsat", madsatImpl},
    {"umadsat", umadsatImpl},
    {"umax", umaxImpl},
    {"umin", uminImpl},
    {"rotate", rotateImpl},
    {"ftb", ftbImpl},
    {"flsb", flsbImpl},
    {"ctlzs", ctlzsImpl},
    {"max", maxImpl},
    {"min", minImpl},
    {"recip", recipImpl},
    {"rsqrt", rsqrtImpl},
    {"atan", atanImpl},
    {"frac", fracImpl},
    {"lrp", lrpImpl},
    {"dot", dotImpl},
    {"doth", dotImpl},
    {"cross", crossImpl},
    {"asynccopy", asynccopyImpl},
    {"pack", packImpl<true>},
    {"packu", packImpl<false>},
    {"unpack", unpackImpl<true>},
    {"unpacku", unpackImpl<false>},
    {"ugetlocalid", localIdImpl},
    {"ugetgroupid", groupIdImpl},
};

// The served pseudo-calls, by demangled identifier.
const HostRow PseudoCallRows[] = {
    {"barrier", barrierImpl},
    {"mem_fence", memFenceImpl},
    {"::VEM:GetWorkDim", workDimImpl},
    {"::VEM:GetNumGroups", numGroupsImpl},
    {"::VEM:GetGlobalSize", globalSizeImpl},
    {"::VEM:GetGlobalOffset", globalOffsetImpl},
    {"::VEM:GetEnqueuedLocalSize", enqueuedLocalSizeImpl},
    {"::VEM:GetActualLocalSize", actualLocalSizeImpl},
    {"::VEM::GetInstanceNum", instanceNumImpl},
    {"::VEM::GetInstanceNumForSubgroup", instanceNumImpl},
    {"::VEM:abs", vemAbsImpl},
    {"::VEM:packToHalf", packToHalfImpl},
    {"VEM::DotU8", dotU8Impl},
    {"VEM::QuantizeToF16", quantizeToF16Impl},
    {"VEM::LoadWithOffset", loadWithOffsetImpl},
    {"VEM::StoreWithOffset", storeWithOffsetImpl},
    {"::VEM::subgroupShuffle", shuffleImpl},
    {"::VEM::subgroupShuffleXor", shuffleXorImpl},
    {"::VEM::subgroupShuffleUp", shuffleUpImpl},
    {"::VEM::subgroupShuffleDown", shuffleDownImpl},
    {"::VEM::subgroupBroadcast", broadcastImpl},
    {"::VEM::subgroupBroadcastFirst", broadcastFirstImpl},
    {"::VEM::subgroupBroadcastClustered", broadcastClusteredImpl},
    {"::VEM::subgroupBallot", ballotImpl},
    // The same 128 bits as a vector, after type legalisation.
    {"::VEM::subgroupBallotLegalised", ballotImpl},
    {"::VEM::subgroupAny", voteImpl<Vote::Any>},
    {"::VEM::subgroupAll", voteImpl<Vote::All>},
    {"::VEM::subgroupEqual", voteImpl<Vote::Equal>},
    PXC_JIT_COLLECTIVE_ROWS("::VEM::subgroupReduce", Reduce),
    PXC_JIT_COLLECTIVE_ROWS("::VEM::subgroupInclusive", Inclusive),
    PXC_JIT_COLLECTIVE_ROWS("::VEM::subgroupExclusive", Exclusive),
    PXC_JIT_COLLECTIVE_ROWS("::VEM::subgroupClusteredReduce", Clustered),
};
#undef PXC_JIT_COLLECTIVE_ROWS

// "__builtin_VEM_interleavedDotF<N>"(a: N floats, B: float*, x: 2 floats)
// gives (x0 + sum a[k]·B[2k], x1 + sum a[k]·B[2k + 1]), each rounded once.
void interleavedDotImpl(const CallShape &S, void *R, void *const *O) {
  // N comes from the shape of the first operand and not from the number in the callee's name.
  unsigned N = S.operands[0].count;
  const auto *B = static_cast<const float *>(readAt<void *>(O[1], 0));
  for (unsigned Lane = 0; Lane < 2; ++Lane) {
    std::vector<float> X(N + 1), Y(N + 1);
    for (unsigned K = 0; K < N; ++K) {
      X[K] = readAt<float>(O[0], K);
      // Lane 0 takes the even elements of B and lane 1 the odd ones: with N = 2, lane 1 reads B[1]
      // and B[3]. The memory behind B therefore needs 2 * N floats.
      Y[K] = B[2 * K + Lane];
    }
    // The addend joins the sum as one more product, x times 1, so zh::dot sees the whole
    // expression and no separate addition rounds a second time.
    X[N] = readAt<float>(O[2], Lane);
    Y[N] = 1.0f;
    writeAt<float>(R, Lane, zh::dot(X.data(), Y.data(), N + 1));
  }
}
// Shared by findPseudoCallImpl and isReservedPseudoCall, so both accept the same names whatever
// number follows.
constexpr const char InterleavedDotPrefix[] = "__builtin_VEM_interleavedDotF";

// Compares whole names one by one and returns null when no row matches, which leaves it to the
// caller to decide what an unserved name means.
template <size_t N> HostImpl findRow(const HostRow (&Rows)[N], const std::string &Name) {
  for (const HostRow &Row : Rows)
    if (Name == Row.name)
      return Row.impl;
  return nullptr;
}

} // namespace

HostImpl findIntrinsicImpl(const std::string &Name) { return findRow(IntrinsicRows, Name); }
// Stands beside the two exact lookups and knows just these three roots. Any other name gives null,
// so the caller needs another lookup for the rest.
HostImpl findPerturbedRootImpl(const std::string &Name) {
  static const HostRow Rows[] = {
      {"recip", perturbedRecipImpl},
      {"rsqrt", perturbedRsqrtImpl},
      {"sqrt", perturbedSqrtImpl},
  };
  return findRow(Rows, Name);
}
HostImpl findStockIntrinsicImpl(const std::string &Name) {
  return findRow(StockIntrinsicRows, Name);
}
// rfind with position 0 matches only at the start of the name. The whole convert_ family shares
// one implementation, which takes the details from the identifier at each call.
HostImpl findBuiltinImpl(const std::string &Identifier) {
  if (Identifier.rfind("convert_", 0) == 0)
    return convertImpl;
  if (Identifier == "shuffle" || Identifier == "shuffle2")
    return shuffleLanesImpl;
  return nullptr;
}

// Tries the prefix first, then the exact name, and strips a number only when both fail, so a row
// whose own name ended in a number would still be found.
HostImpl findPseudoCallImpl(const std::string &Identifier) {
  if (Identifier.rfind(InterleavedDotPrefix, 0) == 0)
    return interleavedDotImpl;
  if (HostImpl Impl = findRow(PseudoCallRows, Identifier))
    return Impl;
  // A declaration the module made unique ("VEM::LoadWithOffset.1") is the
  // same operation.
  size_t Dot = Identifier.find_last_of('.');
  // Accepts only a last dot followed by digits and nothing else: ".1" is taken off, while a name
  // ending in a bare dot or in ".1a" gives null.
  if (Dot == std::string::npos || Dot + 1 == Identifier.size() ||
      Identifier.find_first_not_of("0123456789", Dot + 1) != std::string::npos)
    return nullptr;
  return findRow(PseudoCallRows, Identifier.substr(0, Dot));
}

// Tells by the form of the name and not by the table, so a name can be reserved although
// findPseudoCallImpl has no row for it. "::VEM:" also covers the names that begin with "::VEM::".
bool isReservedPseudoCall(const std::string &Identifier) {
  auto StartsWith = [&](const char *P) { return Identifier.rfind(P, 0) == 0; };
  return StartsWith("::VEM:") || StartsWith("VEM::") || StartsWith(InterleavedDotPrefix) ||
         Identifier == "barrier" || Identifier == "mem_fence";
}

// Has the signature of a served operation, so it can stand in the place of one. The failure comes
// when the call is made, and a function that is never called does no harm.
void unservedImpl(const CallShape &Shape, void *Result, void *const *Operands) {
  fail(Shape, Result, "called, but nothing serves it on the host");
}

// Generation makes the object reusable: a waiter leaves once the number differs from the one it
// arrived under. A false wake-up therefore sends it back to sleep, and a waiter that wakes late
// still leaves, even if the next round has begun.
void Rendezvous::arriveAndWait() {
  std::unique_lock<std::mutex> Lock(M);
  uint64_t Arrival = Generation;
  // The last to arrive starts the next round before it wakes the others, and does not wait itself.
  // With a Count of 1 the call returns at once.
  if (++Arrived == Count) {
    Arrived = 0;
    ++Generation;
    CV.notify_all();
    return;
  }
  // After 20 seconds the missing arrivals are reported as a test failure. The waiter that times
  // out first moves the generation on, which releases the others waiting in that round without a
  // report of their own.
  if (!CV.wait_for(Lock, std::chrono::seconds(20), [&] { return Generation != Arrival; })) {
    ADD_FAILURE() << "a rendezvous of " << Count << " work-items was not reached by all of them";
    // Let the others go on rather than hang.
    Arrived = 0;
    ++Generation;
    CV.notify_all();
  }
}

// Ten items with a maximum of 4 give sub-groups of 4, 4 and 2, so the last may be smaller. The
// maximum must not be 0, or the loop would not advance.
GroupRun::GroupRun(unsigned Items, unsigned MaxSubgroupSize) : barrier(Items) {
  for (unsigned First = 0; First < Items; First += MaxSubgroupSize)
    subgroups.push_back(
        std::make_unique<SubgroupExchange>(std::min(MaxSubgroupSize, Items - First)));
}

// Returns a reference so that the code running a work-item can set the pointer for its own thread.
// It starts as null on each thread, and since barriers block the thread, every work-item of a
// group needs one to itself.
WorkItemState *&currentWorkItem() {
  thread_local WorkItemState *Current = nullptr;
  return Current;
}

} // namespace pxc::jit
