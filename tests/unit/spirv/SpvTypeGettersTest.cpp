/*
 * Checks that a module keeps one instance of a type per content and that types can be edited in
 * place without breaking this. The getters look for an equal type and add one only when there is
 * none; the tests repeat calls, vary one property at a time, and re-point sub-types to see the
 * lookup follow. Other tests go through the sub-type and element slots of each kind of type,
 * including slots it does not have. The types record their uses of one another, so the tests end
 * with checkSpvModel(), which must find the model consistent after the edits.
 */
#include "SpvModelFixture.h"

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvTypeGettersTest : public SpvModelTest {};

// Calls each getter twice: the first call may add the type, the second must return the same
// pointer and leave the list of types and the uses as they were.
TEST_F(SpvTypeGettersTest, EveryGetterReturnsTheSingleInstance) {
  SpvConstant *Four = Int32->getIntConstant(4);
  SpvDecorationMap Stride16, Stride32;
  Stride16.set(SpvDecoration::ArrayStride, {SpvOperand::literal(16)});
  Stride32.set(SpvDecoration::ArrayStride, {SpvOperand::literal(32)});
  SpvType *Vec4 = SpvType::getVectorOf(4, Float32);
  SpvType *Image = SpvType::getImageTypeFor(Float32, 1, 0, false, false, 1, 0, 2);

  const struct {
    const char *Name;
    // Called twice in the loop, so it must ask for the same content both times. What it needs,
    // such as Four, Vec4 and Image, is made beforehand to keep its creation out of the counts.
    std::function<SpvType *()> Get;
  } Getters[] = {
      {"void", [&] { return M.getVoidType(); }},
      {"bool", [&] { return M.getBoolType(); }},
      {"int", [&] { return M.getIntType(16, true); }},
      {"float", [&] { return M.getFloatType(64); }},
      {"sampler", [&] { return M.getSamplerType(); }},
      {"ray query", [&] { return M.getRayQueryType(); }},
      {"vector", [&] { return SpvType::getVectorOf(3, Int32); }},
      {"matrix", [&] { return SpvType::getMatrixOf(4, Vec4, {}); }},
      {"array", [&] { return SpvType::getArrayOfLength(Four, Vec4, Stride16); }},
      {"runtime array", [&] { return SpvType::getArrayOfLength(nullptr, Vec4, Stride16); }},
      {"image", [&] { return SpvType::getImageTypeFor(Int32, 2, 0, true, false, 2, 0, 2); }},
      {"sampled image", [&] { return SpvType::getSampledImageType(*Void, Image); }},
      {"pointer", [&] { return SpvType::getPointerTo(Vec4, StorageClassInput); }},
  };
  for (const auto &Getter : Getters) {
    SCOPED_TRACE(Getter.Name);
    SpvType *First = Getter.Get();
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->getModule(), &M);
    // Taken after the first call, since that call may add a type.
    size_t Types = M.getTypes().size();
    std::vector<const SpvUse *> SubUses;
    // Types such as void and int have no sub-type whose uses could be listed.
    if (First->getSubTypeCount())
      SubUses = usesOf(First->getSubType(0));
    // A lookup builds a template object to compare with, and that takes a serial number even when
    // an existing type is returned. Nothing else that takes a serial may stand between this line
    // and the check after the second call.
    uint64_t Serial = peekSpvSerialNumber();
    EXPECT_EQ(Getter.Get(), First);
    EXPECT_EQ(peekSpvSerialNumber(), Serial + 1) << "one serial per call";
    EXPECT_EQ(M.getTypes().size(), Types);
    if (First->getSubTypeCount()) {
      EXPECT_EQ(usesOf(First->getSubType(0)), SubUses) << "the template's use is gone";
    }
    ASSERT_TRUE(checkSpvModel(M));
  }
}

// The length and the decorations are part of an array type's identity: strides of 16 and 32 and no
// stride at all give three types, and asking for 16 again returns the first of them.
TEST_F(SpvTypeGettersTest, DifferencesGiveDifferentTypes) {
  SpvConstant *Four = Int32->getIntConstant(4);
  SpvDecorationMap Stride16, Stride32;
  Stride16.set(SpvDecoration::ArrayStride, {SpvOperand::literal(16)});
  Stride32.set(SpvDecoration::ArrayStride, {SpvOperand::literal(32)});
  EXPECT_NE(M.getIntType(32, true), M.getIntType(32, false));
  SpvType *Sized = SpvType::getArrayOfLength(Four, Float32, Stride16);
  SpvType *Runtime = SpvType::getArrayOfLength(nullptr, Float32, Stride16);
  EXPECT_NE(Sized, Runtime);
  EXPECT_FALSE(Runtime->isComposite());
  // A null length is what makes an array a runtime array.
  EXPECT_EQ(static_cast<SpvTypeArray *>(Runtime)->getLength(), nullptr);
  EXPECT_NE(SpvType::getArrayOfLength(Four, Float32, Stride32), Sized);
  EXPECT_NE(SpvType::getArrayOfLength(Four, Float32, {}), Sized);
  EXPECT_EQ(SpvType::getArrayOfLength(Four, Float32, Stride16), Sized);
  EXPECT_EQ(*Sized->findDecorationLiteral(SpvDecoration::ArrayStride), 16u);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvTypeGettersTest, FindsTheFirstOfEqualDeclarationsAndFollowsEdits) {
  // A binary may declare a type twice; the first in list order answers.
  SpvTypeStruct Template(std::vector<SpvObject *>{Int32});
  // Cloning and adopting goes around the lookup, which is how the module comes to hold two equal
  // structs.
  auto *First = adopt(static_cast<SpvTypeStruct *>(Template.clone()));
  auto *Second = adopt(static_cast<SpvTypeStruct *>(Template.clone()));
  EXPECT_EQ(M.findOrAddType(Template), First);
  delete First; // the last type moves into its place
  // The deleted type must be gone from the lookup too, or this would return a dangling pointer.
  EXPECT_EQ(M.findOrAddType(Template), Second);

  // A type whose sub-type is re-pointed is found under its new content.
  SpvType *VecInt = SpvType::getVectorOf(2, Int32);
  // Turns the vector of two Int32 into a vector of two Float32 in place. The lookup has to go by
  // present content, so the old content is free again and the next request for it makes a new
  // type.
  VecInt->setSubType(0, Float32);
  EXPECT_EQ(SpvType::getVectorOf(2, Float32), VecInt);
  SpvType *NewVecInt = SpvType::getVectorOf(2, Int32);
  EXPECT_NE(NewVecInt, VecInt);
  // A decoration added later takes part in the match.
  NewVecInt->setDecoration(SpvDecoration::RelaxedPrecision, {});
  EXPECT_NE(SpvType::getVectorOf(2, Int32), NewVecInt);
  // Template lives on the stack, outside the module, but its member still uses Int32. The check is
  // told of it so that this use has a known owner.
  SpvObject *Extra[] = {&Template};
  SpvCheckOptions Options;
  Options.Extra = Extra;
  ASSERT_TRUE(checkSpvModel(M, Options));
}

// Sets out what the slot accessors answer for each kind of type, first for valid slots by table,
// then for slots that do not exist.
TEST_F(SpvTypeGettersTest, SubTypeSlotsByClass) {
  SpvConstant *Three = Int32->getIntConstant(3);
  SpvType *Vec = SpvType::getVectorOf(3, Int32);
  SpvType *Mat = SpvType::getMatrixOf(2, Vec, {});
  SpvType *Arr = SpvType::getArrayOfLength(Three, Vec, {});
  SpvType *Runtime = SpvType::getArrayOfLength(nullptr, Vec, {});
  SpvType *Struct = M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Int32, Vec, Float32}));
  SpvType *Image = SpvType::getImageTypeFor(Float32, 1, 0, false, false, 1, 0, 2);
  SpvType *Sampled = SpvType::getSampledImageType(*Vec, Image);
  SpvType *Ptr = SpvType::getPointerTo(Vec, StorageClassPrivate);
  // A function type keeps its return type in slot 0 and its parameters from slot 1 on. With no
  // parameters it has one sub-type, yet slot 1 gives null and does not fall back to slot 0.
  SpvType *Fn0 = M.findOrAddType(SpvTypeFunction(Void, std::vector<SpvObject *>{}));
  SpvType *Fn2 = M.findOrAddType(SpvTypeFunction(Int32, std::vector<SpvObject *>{Vec, Float32}));

  const struct {
    const char *Name;
    SpvType *Type;
    uint32_t SubTypes;
    SpvType *SubType1; // getSubType(1); the index plays no part for one sub-type
    bool Composite;
    // Zero for a runtime array, whose length is unknown, although it still has an element type.
    uint32_t Elements;
    SpvType *Element1;
  } Cases[] = {
      {"vector", Vec, 1, Int32, true, 3, Int32},
      {"matrix", Mat, 1, Vec, true, 2, Vec},
      {"array", Arr, 1, Vec, true, 3, Vec},
      {"runtime array", Runtime, 1, Vec, false, 0, Vec},
      {"struct", Struct, 3, Vec, true, 3, Vec},
      {"image", Image, 1, Float32, false, 0, nullptr},
      {"sampled image", Sampled, 1, Image, false, 0, nullptr},
      {"pointer", Ptr, 1, Vec, false, 0, nullptr},
      {"function without parameters", Fn0, 1, nullptr, false, 0, nullptr},
      {"function", Fn2, 3, Vec, false, 0, nullptr},
      {"int", Int32, 0, nullptr, false, 0, nullptr},
      {"void", Void, 0, nullptr, false, 0, nullptr},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Case.Type->getSubTypeCount(), Case.SubTypes);
    EXPECT_EQ(Case.Type->getSubType(1), Case.SubType1);
    EXPECT_EQ(Case.Type->isComposite(), Case.Composite);
    EXPECT_EQ(Case.Type->getElementCount(), Case.Elements);
    EXPECT_EQ(Case.Type->getElementType(1), Case.Element1);
  }
  // Slots outside a class's contract answer nothing and change nothing.
  for (SpvType *T : {Int32, Void, Image, Ptr}) {
    // Image and Ptr do have a sub-type, but it does not count as an element, so the call must have
    // no effect on them.
    T->setElementType(0, Float32);
    EXPECT_EQ(T->getElementType(0), nullptr);
  }
  Int32->setSubType(0, Float32);
  EXPECT_EQ(Int32->getSubType(0), nullptr);
  // The struct has slots 0 to 2; an index past the end gives null.
  EXPECT_EQ(Struct->getSubType(7), nullptr);
  EXPECT_EQ(Fn2->getSubType(9), nullptr);
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvTypeGettersTest, SettersRepointTheRecords) {
  SpvType *Fn0 = M.findOrAddType(SpvTypeFunction(Void, std::vector<SpvObject *>{}));
  Fn0->setSubType(0, Int32);
  EXPECT_EQ(Fn0->getSubType(0), Int32);
  SpvType *Ptr = SpvType::getPointerTo(Int32, StorageClassPrivate);
  // A pointer has a single sub-type and ignores the index, so writing to slot 5 changes slot 0.
  Ptr->setSubType(5, Float32);
  EXPECT_EQ(Ptr->getSubType(0), Float32);
  SpvType *Struct = M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Int32, Int32, Int32}));
  Struct->setElementType(2, Bool);
  // The setter moves the struct's own use record from Int32 to Bool: Bool's latest use is that
  // same object, still with index 2, and Int32's list no longer holds it.
  EXPECT_EQ(Bool->getLastUse(), &static_cast<SpvTypeStruct *>(Struct)->getMemberUse(2));
  EXPECT_EQ(Bool->getLastUse()->getIndex(), 2);
  for (const SpvUse *U : usesOf(Int32))
    EXPECT_NE(U, &static_cast<SpvTypeStruct *>(Struct)->getMemberUse(2));
  SpvType *Vec = SpvType::getVectorOf(2, Int32);
  // For a vector the element type and the sub-type are the same slot, so setting one shows in the
  // other.
  Vec->setElementType(0, Float32);
  EXPECT_EQ(Vec->getSubType(0), Float32);
  auto *Arr =
      static_cast<SpvTypeArray *>(SpvType::getArrayOfLength(Int32->getIntConstant(2), Int32, {}));
  // Taking the length away turns a sized array into a runtime one in place, and the use record of
  // the old constant must be unlinked with it.
  Arr->setLength(nullptr);
  EXPECT_FALSE(Arr->isComposite());
  EXPECT_FALSE(Arr->getLengthUse().isLinked());
  ASSERT_TRUE(checkSpvModel(M));
}

} // namespace
