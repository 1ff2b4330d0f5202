/*
 * Checks how types hand out constants, how constants share elements and count uses, and how half
 * bits widen to float bits. The fixture tests ask a type or the model M for a constant, compare
 * the pointers or raw bits that come back, and end with a check of the whole model. Two of them
 * build a constant on the stack, which the checker learns of through Options.Extra. The last test
 * needs no model and walks the full 16-bit input range.
 */
#include "SpvModelFixture.h"

#include "spirv/model/SpvValueBits.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/APInt.h"

#include <cstring>

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvConstantsTest : public SpvModelTest {};

TEST_F(SpvConstantsTest, ValuesInEveryScalarOfTheTypesOwnWidth) {
  SpvType *Double = M.getFloatType(64);
  SpvType *Half = M.getFloatType(16);
  SpvType *Int8 = M.getIntType(8, true);
  const struct {
    const char *Name;
    SpvType *Type;
    int32_t Value;
    // Raw pattern at the type's own width, zero-extended to 64 bits: int8 -1 is 0xFF, not
    // 0xFFFFFFFF, and half -2 is 0xC000.
    uint64_t Bits;
  } Cases[] = {
      {"double 1", Double, 1, 0x3FF0000000000000},
      {"double -2", Double, -2, 0xC000000000000000},
      {"float 1", Float32, 1, 0x3F800000},
      {"half 1", Half, 1, 0x3C00},
      {"half -2", Half, -2, 0xC000},
      {"int -1", Int32, -1, 0xFFFFFFFF},
      {"int8 -1", Int8, -1, 0xFF},
      {"uint 7", Uint32, 7, 7},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    SpvConstant *C = Case.Type->getConstantOfValue(Case.Value);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->getType(), Case.Type);
    // The casts are unchecked, and everything that is not an int constant is read as a float
    // constant, so the table may hold only int and float types. Bool is tested separately below
    // for that reason.
    uint64_t Bits = C->getKind() == SpvObjectKind::ConstantInt
                        ? static_cast<SpvConstantInt *>(C)->getBits()
                        : static_cast<SpvConstantFloat *>(C)->getBits();
    EXPECT_EQ(Bits, Case.Bits);
    EXPECT_FALSE(C->isSpecialisation());
  }
  // A bool has no room for 5: a nonzero value becomes true and the null value is false.
  EXPECT_EQ(static_cast<SpvConstantBool *>(Bool->getConstantOfValue(5))->getValue(), true);
  EXPECT_EQ(static_cast<SpvConstantBool *>(Bool->getNullValue())->getValue(), false);
  // The half is stored as 0xC000 and has to be widened first. Read directly as 32 float bits, that
  // pattern would be a tiny positive number instead of -2.
  EXPECT_EQ(getValueAsFloat(*static_cast<SpvConstantFloat *>(Half->getConstantOfValue(-2))), -2.0f);
  EXPECT_EQ(getValueAsFloat(*static_cast<SpvConstantFloat *>(Float32->getConstantOfValue(3))),
            3.0f);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvConstantsTest, CompositesShareTheirElements) {
  SpvType *Vec3 = SpvType::getVectorOf(3, Float32);
  auto *C = static_cast<SpvConstantComposite *>(Vec3->getConstantOfValue(1));
  ASSERT_EQ(C->getKind(), SpvObjectKind::ConstantComposite);
  ASSERT_EQ(C->getElements().size(), 3u);
  // Requested after the vector was built, yet it must be the very object the vector holds: scalar
  // constants are unique per type and value, so pointers can be compared.
  SpvConstant *One = Float32->getFloatConstant(1.0);
  for (SpvObject *Element : C->getElements())
    EXPECT_EQ(Element, One);
  // Composites are unique too: a second request returns the first object.
  EXPECT_EQ(Vec3->getConstantOfValue(1), C);

  // The value spreads down level by level: the matrix asks its column type for 1, so both columns
  // are the vec3 constant C from above.
  SpvType *Mat = SpvType::getMatrixOf(2, Vec3, {});
  auto *MatC = static_cast<SpvConstantComposite *>(Mat->getConstantOfValue(1));
  EXPECT_EQ(MatC->getElements().vec(), (std::vector<SpvObject *>{C, C}));
  // Null values are built per member, each from its own type: integer 0 for the first and a vec3
  // of zeros for the second.
  SpvType *Struct = M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Int32, Vec3}));
  auto *StructC = static_cast<SpvConstantComposite *>(Struct->getNullValue());
  EXPECT_EQ(StructC->getElements()[0], Int32->getIntConstant(0));
  EXPECT_EQ(StructC->getElements()[1], Vec3->getConstantOfValue(0));
  SpvType *Arr = SpvType::getArrayOfLength(Int32->getIntConstant(2), Float32, {});
  EXPECT_EQ(static_cast<SpvConstantComposite *>(Arr->getConstantOfValue(1))->getElements().size(),
            2u);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvConstantsTest, TypesWithoutScalarsHaveNoValueButPointersHaveNull) {
  SpvType *Ptr = SpvType::getPointerTo(Int32, StorageClassPrivate);
  SpvType *Image = SpvType::getImageTypeFor(Float32, 1, 0, false, false, 1, 0, 2);
  // A null length makes a runtime array, which gives no element count to fill with values.
  SpvType *Runtime = SpvType::getArrayOfLength(nullptr, Float32, {});
  for (SpvType *T : {Ptr, Image, M.getSamplerType(), Runtime, Void})
    EXPECT_EQ(T->getConstantOfValue(1), nullptr);
  // A pointer refuses the value 1 but still has a null, held as a ConstantNull object and not as a
  // number.
  SpvConstant *Null = Ptr->getNullValue();
  ASSERT_NE(Null, nullptr);
  EXPECT_EQ(Null->getKind(), SpvObjectKind::ConstantNull);
  // Counted once the null exists. If getConstantNull made a second one, that object would add
  // another use of Ptr and the count would grow.
  size_t Uses = useCount(Ptr);
  EXPECT_EQ(static_cast<SpvTypePointer *>(Ptr)->getConstantNull(), Null);
  EXPECT_EQ(useCount(Ptr), Uses);
  // For a scalar, null is the ordinary zero constant, so both requests meet in one object.
  EXPECT_EQ(Int32->getNullValue(), Int32->getIntConstant(0));
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvConstantsTest, UintConstantsAndCopies) {
  SpvConstant *Seven = M.getUintConstant(7);
  EXPECT_EQ(Seven->getType(), Uint32);
  EXPECT_EQ(M.getUintConstant(7), Seven);
  EXPECT_EQ(static_cast<SpvConstantInt *>(M.getUintConstant(0xFFFFFFFF))->getBits(), 0xFFFFFFFFu);

  SpvVariable *Var = globalVariable(Int32);
  // A chain to follow backwards: Copy2 leads to Copy1, which leads to Seven. OfVar is also a copy
  // but ends at a variable, so it yields null.
  SpvInstruction *Copy1 = instruction(SpvOpCopyObject, Uint32, {SpvOperand(Seven)});
  SpvInstruction *Copy2 = instruction(SpvOpCopyObject, Uint32, {SpvOperand(Copy1)});
  SpvInstruction *OfVar = instruction(SpvOpCopyObject, Uint32, {SpvOperand(Var)});
  // Add has a constant operand but is not a copy, so the search must stop there. Empty is a copy
  // with no operand to follow and must give null without reading one.
  SpvInstruction *Add = instruction(OpIAdd, Uint32, {SpvOperand(Seven)});
  SpvInstruction *Empty = instruction(SpvOpCopyObject, Uint32, {});
  EXPECT_EQ(Copy2->getConstantThroughCopies(), Seven);
  EXPECT_EQ(Seven->getConstantThroughCopies(), Seven);
  EXPECT_EQ(OfVar->getConstantThroughCopies(), nullptr);
  EXPECT_EQ(Add->getConstantThroughCopies(), nullptr);
  EXPECT_EQ(Empty->getConstantThroughCopies(), nullptr);
  EXPECT_EQ(Var->getConstantThroughCopies(), nullptr);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvConstantsTest, CompositeRecordListMayOutgrowTheElements) {
  SpvType *Vec = SpvType::getVectorOf(3, Int32);
  SpvConstant *One = Int32->getIntConstant(1), *Two = Int32->getIntConstant(2);
  SpvConstantComposite C(Vec);
  C.setElements({One, One, One});
  // Shrinking from three elements to one keeps all three records, but the two surplus ones are
  // unlinked: One drops from three uses to none, and Two gains just one.
  C.setElements({Two});
  EXPECT_EQ(C.getElementRecordCount(), 3u);
  EXPECT_EQ(useCount(One), 0u);
  EXPECT_EQ(useCount(Two), 1u);
  // The argument views the composite's own records, so the elements have to survive being
  // overwritten from themselves, with neither a lost nor a doubled use.
  C.setElements(C.getElements()); // its own list
  EXPECT_EQ(useCount(Two), 1u);
  // Replacing a single element moves the use along: Two loses its last one.
  C.setElement(0, One);
  EXPECT_EQ(C.getElements()[0], One);
  EXPECT_EQ(useCount(Two), 0u);
  SpvObject *Extra[] = {&C};
  SpvCheckOptions Options;
  Options.Extra = Extra;
  ASSERT_TRUE(checkSpvModel(M, Options));
}

TEST_F(SpvConstantsTest, SpecConstantOperandsTrackKinds21To36) {
  SpvConstant *One = Int32->getIntConstant(1);
  SpvVariable *Var = globalVariable(Int32);
  SpvSpecConstantOp Op(Int32, OpIAdd);
  // Five operands of different sorts: a constant, a type, a literal, a variable and a null. Only
  // the constant and the variable are expected to gain a use as operands.
  Op.setOperands({SpvOperand(One), SpvOperand(Int32), SpvOperand::literal(3), SpvOperand(Var),
                  SpvOperand(nullptr)});
  EXPECT_EQ(useCount(One), 1u);
  EXPECT_EQ(useCount(Var), 1u);
  // The use index is the operand's position in the full list, counting the type and the literal
  // before it: One is 0, Int32 is 1, the literal is 2, Var is 3.
  EXPECT_EQ(Var->getFirstUse()->getIndex(), 3);
  // Int32 is both the result type of Op and one of its operands. Only the result type may appear
  // as a use, so any use owned by Op must have the ConstantType role.
  for (const SpvUse *U : usesOf(Int32))
    EXPECT_TRUE(U->getOwner() != &Op || U->getRole() == SpvUseRole::ConstantType);
  Op.setOperands(Op.getOperands());
  EXPECT_EQ(useCount(One), 1u);
  Op.setOperands({});
  EXPECT_EQ(useCount(One), 0u);
  SpvObject *Extra[] = {&Op};
  SpvCheckOptions Options;
  Options.Extra = Extra;
  ASSERT_TRUE(checkSpvModel(M, Options));
}

// Every half pattern: non-NaNs against LLVM's conversion, NaNs by rule.
TEST(SpvValueBitsTest, HalfToFloatBitsOfEveryPattern) {
  // H is wider than the half itself because a 16-bit counter would wrap to 0 and never reach
  // 0x10000.
  for (uint32_t H = 0; H < 0x10000; ++H) {
    uint32_t Bits = halfToFloatBits(static_cast<uint16_t>(H));
    // An exponent of all ones is a NaN only with a nonzero mantissa. 0x7C00 and 0xFC00 are the
    // infinities and take the LLVM path.
    bool IsNaN = (H & 0x7C00) == 0x7C00 && (H & 0x3FF) != 0;
    if (IsNaN) {
      // The sign moves from bit 15 to bit 31 and the ten payload bits move to the top of the
      // 23-bit mantissa. For 0x7D00 the payload 0x100 becomes 0x200000, which gives 0x7FA00000.
      uint32_t Expected = ((H & 0x8000) << 16) | 0x7F800000 | ((H & 0x3FF) << 13);
      ASSERT_EQ(Bits, Expected) << "half 0x" << std::hex << H;
      continue;
    }
    llvm::APFloat Value(llvm::APFloat::IEEEhalf(), llvm::APInt(16, H));
    bool LosesInfo = false;
    Value.convert(llvm::APFloat::IEEEsingle(), llvm::APFloat::rmNearestTiesToEven, &LosesInfo);
    // Float holds every half value exactly, subnormals included, so the rounding mode passed above
    // has no effect.
    ASSERT_FALSE(LosesInfo);
    ASSERT_EQ(Bits, static_cast<uint32_t>(Value.bitcastToAPInt().getZExtValue()))
        << "half 0x" << std::hex << H;
  }
  // The smallest subnormal half becomes a normal float: its exponent field is 127 - 24 = 103, or
  // 0x67, and 0x67 shifted left by 23 is 0x33800000.
  EXPECT_EQ(halfToFloatBits(0x0001), 0x33800000u) << "2^-24";
  EXPECT_EQ(halfToFloatBits(0x3C00), 0x3F800000u);
  EXPECT_EQ(halfToFloatBits(0xFC00), 0xFF800000u);
  EXPECT_EQ(halfToFloatBits(0x7D00), 0x7FA00000u) << "a signalling NaN stays signalling";
}

} // namespace
