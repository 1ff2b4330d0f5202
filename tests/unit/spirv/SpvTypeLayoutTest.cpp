// Scalar layout of the model's types: computed sizes, alignments, offsets
// and strides, explicit decorations winning, and 64-bit arithmetic that
// reports instead of wrapping.
#include "SpvModelFixture.h"

#include "spirv/model/SpvCompileContext.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// The enumerators are unscoped with an int32_t base, so they convert without a cast to the int32_t
// key that decorated() takes.
enum : int32_t {
  RelaxedPrecision = 0,
  RowMajor = 4,
  ArrayStride = 6,
  MatrixStride = 7,
  CPacked = 10,
  Offset = 35,
};

class SpvTypeLayoutTest : public SpvModelTest {
protected:
  // The function type is void with no parameters, as only the execution model matters here. Sizes
  // depend on it: with no entry point a type is laid out as for Kernel, so a test picks its layout
  // rules by when it calls this.
  void addEntryPoint(uint32_t Model) {
    adopt(new SpvEntryPoint(Model, SpvType::getFunctionType(Void, {}), 0));
  }
  SpvType *vec(uint32_t N, SpvType *T = nullptr) {
    return SpvType::getVectorOf(N, T ? T : Float32);
  }
  SpvType *mat(uint32_t Columns, uint32_t Rows, SpvDecorationMap Decorations = {}) {
    return SpvType::getMatrixOf(Columns, vec(Rows), Decorations);
  }
  // A Length of 0 passes a null length, which makes a runtime array instead of an array of no
  // elements.
  SpvType *array(uint32_t Length, SpvType *Element, SpvDecorationMap Decorations = {}) {
    return SpvType::getArrayOfLength(Length ? Uint32->getIntConstant(Length) : nullptr, Element,
                                     Decorations);
  }
  // Each pair in Offsets is a member index and its byte offset. Members not listed carry no Offset
  // decoration, so their place is computed.
  SpvTypeStruct *structOf(std::vector<SpvObject *> Members,
                          std::vector<std::pair<uint32_t, uint32_t>> Offsets = {}) {
    auto *S = adopt(new SpvTypeStruct(Members));
    for (const auto &O : Offsets)
      S->getMemberDecorations(O.first)[Offset] = {SpvOperand::literal(O.second)};
    return S;
  }
  // Without values the bare Map[N] still inserts the key with an empty operand list; a flag such
  // as RowMajor counts by being present.
  static SpvDecorationMap decorated(int32_t N, std::vector<uint32_t> Values = {}) {
    SpvDecorationMap Map;
    for (uint32_t V : Values)
      Map[N].push_back(SpvOperand::literal(V));
    if (Values.empty())
      Map[N];
    return Map;
  }
};

TEST_F(SpvTypeLayoutTest, ScalarLayoutTable) {
  addEntryPoint(0); // a vertex shader: no Kernel widening
  SpvType *Vec3 = vec(3);
  SpvTypeStruct *FloatVec3 = structOf({Float32, Vec3});
  SpvTypeStruct *Bools = structOf({Bool, Bool});
  // Member 1 is put at 2, so the struct ends at 2 + 12 = 14, which rounds up to 16 at alignment 4.
  SpvTypeStruct *Explicit = structOf({Float32, Vec3}, {{1, 2}});
  // Packed members follow each other without padding: 0, 1 and 5, ending at 5 + 2 = 7.
  auto *Packed = structOf({M.getIntType(8, false), Float32, M.getIntType(16, false)});
  Packed->setDecoration(CPacked, {});
  // Worked rows: the row-major mat4x2 has 2 rows of 4 floats, so its stride is 16 and its size 32;
  // {bool, bool} puts 1-byte bools at 0 and 4 and rounds the end, 5, up to 8.
  struct Case {
    const char *Name;
    SpvType *Type;
    uint32_t Size, Alignment, Stride;
  } Cases[] = {
      {"bool", Bool, 1, 4, 0},
      {"uint8", M.getIntType(8, false), 1, 1, 0},
      {"double", M.getFloatType(64), 8, 8, 0},
      {"vec3", Vec3, 12, 4, 4},
      {"mat3", mat(3, 3), 36, 4, 12},
      {"row-major mat4x2", mat(4, 2, decorated(RowMajor)), 32, 4, 16},
      {"mat2 stride 16", mat(2, 2, decorated(MatrixStride, {16})), 32, 4, 16},
      {"float[5]", array(5, Float32), 20, 4, 4},
      {"vec3[2] stride 16", array(2, Vec3, decorated(ArrayStride, {16})), 32, 4, 16},
      {"runtime array", array(0, Float32), 0, 4, 4},
      {"{float, vec3}", FloatVec3, 16, 4, 0},
      {"{bool, bool}", Bools, 8, 4, 0},
      {"{float, vec3 @2}", Explicit, 16, 4, 0},
      {"packed {u8, float, u16}", Packed, 7, 1, 0},
      {"private pointer", SpvType::getPointerTo(Float32, 6), 8, 8, 4},
      {"storage-buffer pointer", SpvType::getPointerTo(Float32, 12), 8, 8, 4},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(C.Type->getSizeInBytes(), C.Size) << C.Name;
    EXPECT_EQ(C.Type->getAlignment(), C.Alignment) << C.Name;
    // A Stride of 0 in the table means that the row makes no claim about the stride.
    if (C.Stride) {
      EXPECT_EQ(C.Type->getStride(), C.Stride) << C.Name;
    }
  }
  EXPECT_EQ(FloatVec3->getMemberOffset(1), 4u);
  EXPECT_EQ(Explicit->getMemberOffset(1), 2u) << "an explicit Offset wins even when smaller";
  EXPECT_EQ(Bools->getMemberOffset(1), 4u);
  EXPECT_EQ(Packed->getMemberOffset(1), 1u);
  EXPECT_EQ(Packed->getMemberOffset(2), 5u);
}

TEST_F(SpvTypeLayoutTest, KernelVec3AndBoundedPointers) {
  // The vector and the storage-buffer pointer are made before the entry point and measured again
  // after it, so a size must follow the module's present entry points and not be kept from an
  // earlier query.
  SpvType *Vec3 = vec(3);
  EXPECT_EQ(Vec3->getSizeInBytes(), 16u) << "no entry point: Kernel";
  EXPECT_EQ(Vec3->getAlignment(), 4u);
  SpvType *StorageBuffer = SpvType::getPointerTo(Float32, 12);
  addEntryPoint(4); // fragment: storage-buffer pointers are bounded
  EXPECT_EQ(Vec3->getSizeInBytes(), 12u);
  EXPECT_EQ(StorageBuffer->getSizeInBytes(), 20u);
  EXPECT_EQ(StorageBuffer->getAlignment(), 20u);
  // Only the storage-buffer pointer grows to 20 bytes; a pointer of another storage class stays at
  // 8 in the same module.
  EXPECT_EQ(SpvType::getPointerTo(Float32, 6)->getSizeInBytes(), 8u);
}

TEST_F(SpvTypeLayoutTest, UnpaddedSizeStripArraysAndPackedSize) {
  addEntryPoint(0);
  SpvType *Vec3 = vec(3);
  // Inner ends at 16 + 12 = 28 bytes, 4 short of the 32-byte stride that the array in Outer gives
  // it.
  SpvTypeStruct *Inner = structOf({Float32, Vec3}, {{0, 0}, {1, 16}});
  SpvTypeStruct *Outer =
      structOf({Float32, array(2, Inner, decorated(ArrayStride, {32}))}, {{0, 0}, {1, 16}});
  // 16 + one whole element of 32 + the last one without its padding (28).
  EXPECT_EQ(Outer->getUnpaddedSize(), 16u + 32 + 28);
  EXPECT_EQ(Vec3->getUnpaddedSize(), 12u);

  // The odd start value shows that stripArrays writes Count even when there is no array to strip,
  // where it gives 0.
  int32_t Count = 99;
  EXPECT_EQ(Vec3->stripArrays(Count), Vec3);
  EXPECT_EQ(Count, 0);
  // Nested lengths multiply, 3 x 4 = 12, while one runtime level makes the whole count -1,
  // whatever the other lengths are.
  EXPECT_EQ(array(3, array(4, Float32))->stripArrays(Count), Float32);
  EXPECT_EQ(Count, 12);
  EXPECT_EQ(array(3, array(0, Float32))->stripArrays(Count), Float32);
  EXPECT_EQ(Count, -1);

  auto *Relaxed = structOf({Float32, Float32});
  // The operator[] call alone adds the decoration, with no operands.
  Relaxed->getMemberDecorations(0)[RelaxedPrecision];
  // This local hides the Offset enumerator for the rest of the test.
  uint32_t Offset = 0;
  // Passing true relaxes the type itself, so a float takes 2 bytes. The struct below is passed
  // false, and only member 0 is narrowed, by its own decoration: 2 bytes, aligned up to 4, plus 4
  // gives 8.
  Float32->accumulatePackedSize(true, Offset);
  EXPECT_EQ(Offset, 2u);
  Offset = 0;
  Relaxed->accumulatePackedSize(false, Offset);
  EXPECT_EQ(Offset, 8u) << "the 32-bit member is aligned to 4 after the 16-bit one";
  EXPECT_EQ(Float32->getRelaxedType(true), M.getFloatType(16));
  // Only the float narrows; a 32-bit integer comes back as the same type object.
  EXPECT_EQ(Int32->getRelaxedType(true), Int32);
}

TEST_F(SpvTypeLayoutTest, OverflowAndTypesWithoutLayoutReportZero) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  SpvCompileContext Context(nullptr, Ctx);
  // The context must be attached before the failing queries, as their errors are counted through
  // the channel on the same LLVMContext.
  M.setCompileContext(&Context);
  addEntryPoint(0);
  // 0x10000 x 0x10000 x 16 bytes wraps to 0 in 32 bits.
  SpvType *Huge = array(0x10000, array(0x10000, vec(4)));
  // The inner array is 0x10000 x 16 = 0x100000 bytes and still fits, so only the outer product
  // overflows and one error is reported.
  EXPECT_EQ(Huge->getSizeInBytes(), 0u);
  EXPECT_EQ(Errors.errors().size(), 1u);
  SpvTypeStruct *Holder = structOf({Float32, Huge});
  EXPECT_EQ(Holder->getSizeInBytes(), 0u);
  EXPECT_EQ(Void->getSizeInBytes(), 0u);
  EXPECT_EQ(Void->getAlignment(), 0u);
  SpvType *Image = SpvType::getImageTypeFor(Float32, 1, 0, false, false, 1, 0, 0);
  EXPECT_EQ(Image->getSizeInBytes(), 0u);
  // Four more since the last count: the struct that holds Huge, the size and the alignment of
  // void, and the image.
  EXPECT_EQ(Errors.errors().size(), 5u);
  // Opaque members take no room and align to 4.
  SpvTypeStruct *WithImage = structOf({Float32, Image, Float32});
  EXPECT_EQ(WithImage->getMemberOffset(1), 4u);
  EXPECT_EQ(WithImage->getMemberOffset(2), 4u);
  EXPECT_EQ(WithImage->getSizeInBytes(), 8u);
  // Laying out a struct with an opaque member is no error, though asking the image for its own
  // size is one.
  EXPECT_EQ(Errors.errors().size(), 5u);
  // Context is a local and M belongs to the fixture, so the pointer has to be cleared before
  // Context is destroyed.
  M.setCompileContext(nullptr);
}

} // namespace
