//===- VectorRelationalBuiltins.cpp - GLSL and Vulkan vector relations ----===//
//
// equal, notEqual, lessThan, lessThanEqual, greaterThan, greaterThanEqual,
// not, any and all of GLSL, and the Vulkan isinf and isnan, which test
// whatever the fast-math flags promise (GLSL's isinf is OpenCL's body).
// Floating-point comparisons are ordered, so notEqual is false in a NaN
// lane; integer orderings are signed only for signed operands.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/RelationalShapes.h"

using namespace llvm;

namespace pxc {
namespace {

// Writes the LLVM IR bodies of the component-wise comparisons, the boolean vector folds and the
// infinity and NaN tests. Each body class pairs accepts, which checks the function's signature,
// with generate, which builds the instructions and relies on the types accepts let through. The
// entry points at the end hand one body class each to runGeneralBody. True lanes are not encoded
// alike: the negation produces all ones, while the folds produce 1 and look at bit 0 alone.
constexpr uint32_t NoNaNsBit = 2;
// Both masks select bits of the word fastMathWord returns, the same bits AccurateMathBody tests in
// noNaNs and noInfinities. Clearing both turns 7 into 1.
constexpr uint32_t NoInfsBit = 4;

// The operand type picks one of the three predicates when the body is written. Equality does not
// depend on signedness, so those two aliases pass the same integer predicate twice.
template <CmpInst::Predicate FloatP, CmpInst::Predicate SignedP, CmpInst::Predicate UnsignedP>
class VectorComparisonBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    // LLVM comparisons need operands of one identical type, so mixed types must be refused before
    // generate runs.
    return numArgs() == 2 && argType(0) == argType(1) && (argIsFloat(0) || argIsInteger(0)) &&
           returnsIntegerLanesOf(function(), argType(0));
  }
  void generate() override {
    makeInline();
    BuiltinValue X = arg(0, "x"), Y = arg(1, "y");
    auto &IRB = builder();
    // Signedness is taken from x alone. With lanes 0xFFFFFFFF and 1, less-than is true when signed
    // (-1 < 1) and false when unsigned (4294967295 < 1).
    Value *C = X.isFloat()
                   ? IRB.CreateFCmp(FloatP, X.getValue(), Y.getValue())
                   : IRB.CreateICmp(X.isSigned() ? SignedP : UnsignedP, X.getValue(), Y.getValue());
    ret(BuiltinBool(this, C));
  }
};

using VectorGreaterThanEqualBuiltin =
    VectorComparisonBuiltin<CmpInst::FCMP_OGE, CmpInst::ICMP_SGE, CmpInst::ICMP_UGE>;
using VectorGreaterThanBuiltin =
    VectorComparisonBuiltin<CmpInst::FCMP_OGT, CmpInst::ICMP_SGT, CmpInst::ICMP_UGT>;
using VectorLessThanEqualBuiltin =
    VectorComparisonBuiltin<CmpInst::FCMP_OLE, CmpInst::ICMP_SLE, CmpInst::ICMP_ULE>;
using VectorLessThanBuiltin =
    VectorComparisonBuiltin<CmpInst::FCMP_OLT, CmpInst::ICMP_SLT, CmpInst::ICMP_ULT>;
using VectorNotEqualBuiltin =
    VectorComparisonBuiltin<CmpInst::FCMP_ONE, CmpInst::ICMP_NE, CmpInst::ICMP_NE>;
using VectorEqualBuiltin =
    VectorComparisonBuiltin<CmpInst::FCMP_OEQ, CmpInst::ICMP_EQ, CmpInst::ICMP_EQ>;

// True exactly in the lanes where x is false.
class VectorNotBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 1 && argIsInteger(0) && function().getReturnType() == argType(0);
  }
  void generate() override {
    makeInline();
    const BuiltinValue &X = args()[0];
    BuiltinVariable T(*this, "", X.getType(), true);
    T = BuiltinOperand::fromInt(-1);
    // A lane is compared as a whole, so any nonzero value counts as true: lanes (0, 5, -1) give
    // (-1, 0, 0).
    ret(select(X == 0u, T, 0u));
  }
};

// Whether some (All false) or every (All true) lane of a boolean vector is
// true, folded in a 32-bit word.
class VectorFoldBody : public GeneralBody {
public:
  VectorFoldBody(const BuiltinContext &C, bool All) : GeneralBody(C), All(All) {}
  bool accepts() override {
    return numArgs() == 1 && argIsInteger(0) && argType(0)->isVectorTy() &&
           function().getReturnType()->isIntegerTy();
  }
  void generate() override {
    BuiltinValue X = All ? arg(0, "x") : arg(0, "x").asInt(true);
    BuiltinValue One = getInt32(1);
    BuiltinVariable T(*this, "", builder().getInt32Ty(), true);
    // The start is the neutral value of the fold; an AND begun at 0 could never become true.
    T = BuiltinOperand(All ? 1u : 0u);
    for (unsigned K = 0, N = laneCount(X.getType()); K < N; ++K) {
      // Bit 0 alone decides a lane, so 1 and -1 are both true while 2 counts as false. Lanes (-1,
      // 0, 1) become 1, 0, 1, which gives any = 1 and all = 0.
      BuiltinValue Lane = X[BuiltinOperand(K)].read() & One;
      T = All ? T.read() & Lane : T.read() | Lane;
    }
    ret(select(BuiltinBool(T.read()), One, 0u));
  }

private:
  bool All;
};

class VectorAnyBuiltin : public VectorFoldBody {
public:
  explicit VectorAnyBuiltin(const BuiltinContext &C) : VectorFoldBody(C, false) {}
};

class VectorAllBuiltin : public VectorFoldBody {
public:
  explicit VectorAllBuiltin(const BuiltinContext &C) : VectorFoldBody(C, true) {}
};

// The Vulkan tests drop the fast-math promises they would otherwise fold.
class VulkanClassificationBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 1 && argIsFloat(0) && returnsIntegerLanesOf(function(), argType(0));
  }
};

class VulkanIsInfBuiltin : public VulkanClassificationBody {
public:
  using VulkanClassificationBody::VulkanClassificationBody;
  void generate() override {
    makeInline();
    // This must precede the comparison: LLVM may treat a NaN or infinite operand of an instruction
    // carrying these flags as impossible and fold the test away.
    setFastMathWord(fastMathWord() & ~(NoNaNsBit | NoInfsBit));
    BuiltinValue X = arg(0, "x");
    // Taking the magnitude lets one comparison catch both infinities; the largest finite value
    // itself is not greater and yields false.
    ret(abs(X) > getMaxValue(X.getType(), true));
  }
};

class VulkanIsNanBuiltin : public VulkanClassificationBody {
public:
  using VulkanClassificationBody::VulkanClassificationBody;
  void generate() override {
    makeInline();
    setFastMathWord(fastMathWord() & ~NoNaNsBit);
    BuiltinValue Src = arg(0, "src");
    // Only a NaN is unordered with itself, so infinities and ordinary numbers give false.
    ret(BuiltinBool(this, builder().CreateFCmpUNO(Src.getValue(), Src.getValue())));
  }
};

} // namespace

void writeGL_any(const BuiltinContext &C) { runGeneralBody<VectorAnyBuiltin>(C, false); }
void writeGL_all(const BuiltinContext &C) { runGeneralBody<VectorAllBuiltin>(C, false); }
void writeGL_not(const BuiltinContext &C) { runGeneralBody<VectorNotBuiltin>(C, false); }
void writeGL_greaterThanEqual(const BuiltinContext &C) {
  runGeneralBody<VectorGreaterThanEqualBuiltin>(C, false);
}
void writeGL_greaterThan(const BuiltinContext &C) {
  runGeneralBody<VectorGreaterThanBuiltin>(C, false);
}
void writeGL_lessThanEqual(const BuiltinContext &C) {
  runGeneralBody<VectorLessThanEqualBuiltin>(C, false);
}
void writeGL_lessThan(const BuiltinContext &C) { runGeneralBody<VectorLessThanBuiltin>(C, false); }
// A NaN lane is false here and in writeGL_equal alike, so neither can be replaced by the negation
// of the other.
void writeGL_notEqual(const BuiltinContext &C) { runGeneralBody<VectorNotEqualBuiltin>(C, false); }
void writeGL_equal(const BuiltinContext &C) { runGeneralBody<VectorEqualBuiltin>(C, false); }
void writeVK_isinf(const BuiltinContext &C) { runGeneralBody<VulkanIsInfBuiltin>(C, false); }
void writeVK_isnan(const BuiltinContext &C) { runGeneralBody<VulkanIsNanBuiltin>(C, false); }

} // namespace pxc
