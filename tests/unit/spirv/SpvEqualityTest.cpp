/*
 * Pins down what the comparisons between model objects take into account. Nearly all operands are
 * stack templates over types and constants shared through M, so a result comes from the compared
 * fields and not from the objects being one and the same. For types, isEquivalent looks at a
 * type's own properties and can ignore array strides, isEqual also requires the same sub-types,
 * and equals falls back to identity for a vector but not for arrays and structs. The first test
 * hands its templates to the model check as extra objects.
 */
#include "SpvModelFixture.h"

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvEqualityTest : public SpvModelTest {
protected:
  // Each pair is a decoration number and its single literal operand, so the entries {ArrayStride,
  // 4} and {RelaxedPrecision, 0} give a map of two decorations.
  static SpvDecorationMap decorations(std::vector<std::pair<int32_t, uint32_t>> Entries) {
    SpvDecorationMap Map;
    for (auto [N, V] : Entries)
      Map.set(N, {SpvOperand::literal(V)});
    return Map;
  }
  template <typename T> static void decorate(T &Object, const SpvDecorationMap &Map) {
    for (const SpvDecorationEntry &Entry : Map)
      Object.setDecoration(Entry.first, Entry.second);
  }
};

TEST_F(SpvEqualityTest, ConstantsCompareTypeValueFlagAndDecorations) {
  SpvConstantInt A(Int32, 5), B(Int32, 5), OtherValue(Int32, 6), OtherType(Uint32, 5);
  // The third argument marks a specialisation constant. That alone makes it differ from A, which
  // has the same type and value.
  SpvConstantInt Spec(Int32, 5, true);
  A.setName("a");
  B.setName("b");
  EXPECT_TRUE(A.isEqual(B)) << "names play no part";
  EXPECT_FALSE(A.isEqual(OtherValue));
  EXPECT_FALSE(A.isEqual(OtherType));
  EXPECT_FALSE(A.isEqual(Spec));
  // Type, value and flag agree here, so only the literal inside the SpecId decoration can tell the
  // two apart: decoration operands are compared, not just their presence.
  SpvConstantInt SpecId1(Int32, 5, true), SpecId2(Int32, 5, true);
  SpecId1.setDecoration(SpvDecoration::SpecId, {SpvOperand::literal(1)});
  SpecId2.setDecoration(SpvDecoration::SpecId, {SpvOperand::literal(2)});
  EXPECT_FALSE(SpecId1.isEqual(SpecId2));

  // Floats are compared by bits, not by value. 0.0 and -0.0 are equal as numbers but differ in the
  // sign bit, while a NaN equals no number, itself included, yet matches a copy with the same
  // bits.
  SpvConstantFloat Zero(Float32, 0), NegZero(Float32, 0x80000000);
  SpvConstantFloat NaN(Float32, 0x7FC00001), NaNCopy(Float32, 0x7FC00001);
  EXPECT_FALSE(Zero.isEqual(NegZero));
  EXPECT_TRUE(NaN.isEqual(NaNCopy));
  // An integer constant given a float type on purpose: type and bits match Zero, which leaves the
  // kind as the only difference.
  SpvConstantInt IntZero(Float32, 0);
  EXPECT_FALSE(Zero.isEqual(IntZero)) << "kinds differ";

  SpvConstantBool True(Bool, true), False(Bool, false), True2(Bool, true);
  EXPECT_TRUE(True.isEqual(True2));
  EXPECT_FALSE(True.isEqual(False));

  SpvConstant *One = Int32->getIntConstant(1), *Two = Int32->getIntConstant(2);
  SpvType *Vec2 = SpvType::getVectorOf(2, Int32);
  SpvConstantComposite AB(Vec2), AB2(Vec2), BA(Vec2), A1(Vec2);
  AB.setElements({One, Two});
  AB2.setElements({One, Two});
  BA.setElements({Two, One});
  // A prefix of AB, so comparing only the elements both sides have would wrongly call them equal.
  A1.setElements({One});
  EXPECT_TRUE(AB.isEqual(AB2));
  EXPECT_FALSE(AB.isEqual(BA)) << "order counts";
  EXPECT_FALSE(AB.isEqual(A1));

  SpvConstantSampler S1(M.getSamplerType(), 1, 1, 0), S2(M.getSamplerType(), 1, 1, 0),
      S3(M.getSamplerType(), 1, 0, 0);
  EXPECT_TRUE(S1.isEqual(S2));
  EXPECT_FALSE(S1.isEqual(S3));

  // The operands of all three are the same, so Op3 differs by its opcode alone.
  SpvSpecConstantOp Op1(Int32, OpIAdd), Op2(Int32, OpIAdd), Op3(Int32, OpIAdd + 1);
  Op1.setOperands({SpvOperand(One), SpvOperand(Two)});
  Op2.setOperands({SpvOperand(One), SpvOperand(Two)});
  Op3.setOperands({SpvOperand(One), SpvOperand(Two)});
  EXPECT_TRUE(Op1.isEqual(Op2));
  EXPECT_FALSE(Op1.isEqual(Op3));

  // Null and Undef share a type and neither carries a value, so again only the kind separates
  // them.
  SpvConstantNull Null(Int32), Null2(Int32);
  SpvUndef Undef(Int32);
  EXPECT_TRUE(Null.isEqual(Null2));
  EXPECT_FALSE(Null.isEqual(Undef));
  SpvCheckOptions Options;
  // Every template links itself into the use lists of M's types and constants, and the checker is
  // told of them all. A template added to this test belongs in this list as well.
  std::vector<SpvObject *> Templates = {
      &A,     &B,       &OtherValue, &OtherType, &Spec,    &SpecId1, &SpecId2,
      &Zero,  &NegZero, &NaN,        &NaNCopy,   &IntZero, &True,    &False,
      &True2, &AB,      &AB2,        &BA,        &A1,      &S1,      &S2,
      &S3,    &Op1,     &Op2,        &Op3,       &Null,    &Null2,   &Undef};
  Options.Extra = Templates;
  ASSERT_TRUE(checkSpvModel(M, Options));
}

TEST_F(SpvEqualityTest, ValuesCompareKindAndDecorationsOnly) {
  SpvVariable *A = globalVariable(Int32);
  SpvVariable *B = globalVariable(Float32, StorageClassOutput);
  // The variables differ in type and storage class and still count as equal, just as the two
  // strings below do with different text. A true result for such objects therefore does not mean
  // that one can replace the other.
  EXPECT_TRUE(A->isEqual(*B));
  B->setDecoration(SpvDecoration::Location, {SpvOperand::literal(0)});
  EXPECT_FALSE(A->isEqual(*B));
  SpvString S1("x"), S2("y");
  EXPECT_TRUE(S1.isEqual(S2));
  EXPECT_FALSE(S1.isEqual(*A));
}

TEST_F(SpvEqualityTest, TypeEquivalenceByTable) {
  SpvConstant *Four = Int32->getIntConstant(4);
  auto Stride = [](uint32_t S) {
    return std::pair<int32_t, uint32_t>(SpvDecoration::ArrayStride, S);
  };
  std::pair<int32_t, uint32_t> Relaxed(SpvDecoration::RelaxedPrecision, 0);

  // All have the same element type. Runtime differs from Plain only in having no length, and the
  // others only in the decorations set below.
  SpvTypeArray Plain(Four, Float32), Strided(Four, Float32), Strided8(Four, Float32),
      RelaxedStrided4(Four, Float32), RelaxedStrided8(Four, Float32), Runtime(nullptr, Float32);
  decorate(Strided, decorations({Stride(4)}));
  decorate(Strided8, decorations({Stride(8)}));
  decorate(RelaxedStrided4, decorations({Stride(4), Relaxed}));
  decorate(RelaxedStrided8, decorations({Stride(8), Relaxed}));

  SpvTypeStruct S1(std::vector<SpvObject *>{Int32, Float32}),
      S2(std::vector<SpvObject *>{Int32, Float32}), S3(std::vector<SpvObject *>{Int32});
  // The structs have the same member types and differ only in the offset of member 1, 4 against 8.
  S1.getMemberDecorations(1).set(SpvDecoration::Offset, {SpvOperand::literal(4)});
  S2.getMemberDecorations(1).set(SpvDecoration::Offset, {SpvOperand::literal(8)});

  // Only Access is set, so the two images differ in that one property.
  SpvTypeImage::Properties ReadOnly;
  ReadOnly.Access = 0;
  SpvTypeImage ImageRW(Float32, {}), ImageRO(Float32, ReadOnly);
  SpvTypeInt Signed(32, true), Unsigned(32, false);
  SpvTypeVector VecInt(4, Int32), VecFloat(4, Float32), Vec3(3, Int32);
  SpvTypeFloat F16(16), F32(32);
  SpvTypeEvent Event(0), DeviceEvent(1);
  SpvTypePipe ReadPipe(0), WritePipe(1);
  SpvTypePointer PrivatePtr(StorageClassPrivate, Int32), OutputPtr(StorageClassOutput, Int32);
  SpvTypeFunction F1(Void, std::vector<SpvObject *>{Int32}),
      F2(Void, std::vector<SpvObject *>{Float32}), F0(Void, std::vector<SpvObject *>{});
  SpvTypeVoid V;
  SpvTypeBool B;

  const struct {
    const char *Name;
    // References, so the table compares the templates themselves and makes no copies of objects
    // that are linked into use lists.
    const SpvType &L, &R;
    // The expected results with layout counted and with layout ignored. Strides 4 and 8 differ in
    // the first and agree in the second, but member offsets differ in both.
    bool Equivalent, EquivalentIgnoringLayout;
  } Cases[] = {
      {"stride only", Plain, Strided, false, true},
      {"strides differ", Strided, Strided8, false, true},
      {"strides differ beside another decoration", RelaxedStrided4, RelaxedStrided8, false, true},
      {"extra non-layout decoration", Strided, RelaxedStrided4, false, false},
      {"length is not compared here", Plain, Runtime, true, true},
      {"member offsets always count", S1, S2, false, false},
      {"member count", S1, S3, false, false},
      {"access qualifier", ImageRW, ImageRO, false, false},
      {"signedness", Signed, Unsigned, false, false},
      {"vector components are the matcher's", VecInt, VecFloat, true, true},
      {"vector count", VecInt, Vec3, false, false},
      {"float width", F16, F32, false, false},
      {"device event", Event, DeviceEvent, false, false},
      {"pipe access", ReadPipe, WritePipe, false, false},
      {"storage class", PrivatePtr, OutputPtr, false, false},
      {"parameter types are the matcher's", F1, F2, true, true},
      {"parameter count", F1, F0, false, false},
      {"kinds", V, B, false, false},
  };
  for (const auto &Case : Cases) {
    EXPECT_EQ(Case.L.isEquivalent(Case.R, false), Case.Equivalent) << Case.Name;
    EXPECT_EQ(Case.L.isEquivalent(Case.R, true), Case.EquivalentIgnoringLayout) << Case.Name;
    // Tried with the sides swapped, because the extra decoration in one of the cases sits on the
    // right. A comparison that walks only the left side's decorations would miss it in one
    // direction.
    EXPECT_EQ(Case.R.isEquivalent(Case.L, true), Case.EquivalentIgnoringLayout) << Case.Name;
  }
}

TEST_F(SpvEqualityTest, TypeEqualityAddsSubTypeIdentity) {
  SpvConstant *Four = Int32->getIntConstant(4), *Five = Int32->getIntConstant(5);
  // F1Fewer is a prefix of F1's parameters and FOtherReturn changes only the return type, so the
  // count and the return type are each tested alone.
  SpvTypeFunction F1(Void, std::vector<SpvObject *>{Int32, Float32}),
      F1b(Void, std::vector<SpvObject *>{Int32, Float32}),
      F1Fewer(Void, std::vector<SpvObject *>{Int32}),
      FOtherReturn(Int32, std::vector<SpvObject *>{Int32, Float32});
  EXPECT_TRUE(F1.isEqual(F1b));
  EXPECT_FALSE(F1.isEqual(F1Fewer));
  EXPECT_FALSE(F1.isEqual(FOtherReturn));
  // With no parameters there is nothing to compare but the return type, and the two must still be
  // equal.
  SpvTypeFunction NoParams(Void, std::vector<SpvObject *>{}),
      NoParams2(Void, std::vector<SpvObject *>{});
  EXPECT_TRUE(NoParams.isEqual(NoParams2));

  SpvTypeArray A4(Four, Float32), A4b(Four, Float32), A5(Five, Float32), AInt(Four, Int32);
  EXPECT_TRUE(A4.isEqual(A4b));
  // Here the length does count, unlike in isEquivalent: the arrays refer to different length
  // constants, 4 and 5.
  EXPECT_FALSE(A4.isEqual(A5));
  EXPECT_FALSE(A4.isEqual(AInt));

  SpvTypeVector VecInt(4, Int32), VecInt2(4, Int32), VecFloat(4, Float32);
  EXPECT_TRUE(VecInt.isEqual(VecInt2));
  // The same pair of vector shapes is equivalent in the table above. Equality also looks at the
  // component type, and Int32 is not Float32.
  EXPECT_FALSE(VecInt.isEqual(VecFloat));
  EXPECT_FALSE(VecInt.equals(VecInt2)) << "only arrays and structs compare structurally";
  EXPECT_TRUE(VecInt.equals(VecInt));
  EXPECT_TRUE(A4.equals(A4b));
  SpvTypeStruct S(std::vector<SpvObject *>{Int32}), S2(std::vector<SpvObject *>{Int32}),
      SFloat(std::vector<SpvObject *>{Float32});
  EXPECT_TRUE(S.equals(S2));
  EXPECT_FALSE(S.equals(SFloat));
  EXPECT_FALSE(S.isEqual(*Four)) << "a constant is not a type";

  // Built on the stack vectors above, which are equivalent but not equal, so the matrices can be
  // told apart only by their column type. They are declared after the vectors and so destroyed
  // before them, while their targets still exist.
  SpvTypeMatrix M1(2, &VecInt), M2(2, &VecFloat);
  EXPECT_FALSE(M1.isEqual(M2));
  SpvTypePointer P1(StorageClassPrivate, Int32), P2(StorageClassPrivate, Float32);
  EXPECT_FALSE(P1.isEqual(P2));
  SpvTypeImage I1(Int32, {}), I2(Float32, {});
  EXPECT_FALSE(I1.isEqual(I2));
  // SI1 and SI1b refer to the same image object, whereas SI2 refers to one with another sampled
  // type.
  SpvTypeSampledImage SI1(&I1), SI2(&I2), SI1b(&I1);
  EXPECT_FALSE(SI1.isEqual(SI2));
  EXPECT_TRUE(SI1.isEqual(SI1b));
}

} // namespace
