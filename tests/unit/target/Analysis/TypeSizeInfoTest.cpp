/*
 * Checks type sizes in two measures: 32-bit slots, which count members without alignment padding,
 * and bytes, which follow the module's data layout. TypeSizeInfo is built from a module, so the
 * layout string given to the fixture decides pointer sizes and whether three-element vectors are
 * widened. Counts that overflow or types that contain themselves report an error and give 0.
 * writeConstantBytes turns initializers into bytes with the help of the same object, and bytesOf
 * wraps it with checks against writes past the buffer. The last test runs these walks on a small
 * stack.
 */
#include "target/Analysis/TypeSizeInfo.h"

#include "target/Analysis/PointerUtils.h"
#include "target/ZYTDataLayouts.h"

#include "Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

#include <pthread.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::IRFixture;

namespace {

// Names the data layouts the rows can ask for; layoutString turns them into the string the fixture
// needs.
enum class Layout { Graphics, CL64, CL32 };

StringRef layoutString(Layout L) {
  switch (L) {
  case Layout::Graphics:
    return GraphicsDataLayout;
  case Layout::CL64:
    return DataLayout64;
  case Layout::CL32:
    return DataLayout32;
  }
  // The switch has no default, so a compiler can warn about an enumerator without a case. This
  // return covers a value outside the enum.
  return "";
}

// Placed in front of the rows' types so that they can use these names. %node holds a pointer to
// itself in an address space whose pointers are counted as their pointee, which makes its size
// endless.
const char *const NamedTypes = "%sampler_s2d = type opaque\n"
                               "%image_I2d = type opaque\n"
                               "%node = type { i32, %node addrspace(10)* }\n";

// Dwords is checked for failing rows too: overflow and self-containing types give 0, while a
// pointer in an unknown address space still counts as one slot.
struct DwordRow {
  Layout L;
  const char *Type;
  unsigned Dwords;
  const char *Error; // expected first error, or null
};

TEST(TypeSizeInfo, NumDwords) {
  // [4 x <3 x float>] takes 4 * 4 = 16 slots where the vector is widened and 4 * 3 = 12 where it
  // is kept. Small scalars such as i1 and half fill a whole slot. A sampler pointer counts 1 even
  // where other pointers take 2. The largest count that fits is 65535 * 65537 = 2^32 - 1.
  const DwordRow Rows[] = {
      {Layout::CL64, "[4 x <3 x float>]", 16, nullptr},
      {Layout::Graphics, "[4 x <3 x float>]", 12, nullptr},
      {Layout::CL64, "{ i64, double, <2 x i32> }", 6, nullptr},
      {Layout::CL64, "{}", 0, nullptr},
      {Layout::CL64, "<2 x i64>", 4, nullptr},
      {Layout::CL64, "i128", 4, nullptr},
      {Layout::CL64, "fp128", 4, nullptr},
      {Layout::CL64, "half", 1, nullptr},
      {Layout::CL64, "i1", 1, nullptr},
      {Layout::CL64, "i8*", 2, nullptr},
      {Layout::CL32, "i8*", 1, nullptr},
      {Layout::Graphics, "i8 addrspace(33)*", 5, nullptr},
      {Layout::Graphics, "[8 x i32] addrspace(10)*", 8, nullptr},
      // The array count multiplies the pointee counted through the pointer.
      {Layout::Graphics, "[2 x [8 x i32] addrspace(10)*]", 16, nullptr},
      {Layout::Graphics, "i32 addrspace(31)*", 1, nullptr},
      {Layout::Graphics, "i32 addrspace(4)*", 2, nullptr},
      {Layout::CL32, "i32 addrspace(5)*", 2, nullptr},
      {Layout::CL64, "double (i32)*", 2, nullptr},
      {Layout::CL64, "[3 x %sampler_s2d*]", 3, nullptr},
      {Layout::CL64, "%image_I2d*", 1, nullptr},
      {Layout::Graphics, "i32 addrspace(16)*", 1, msg::UnknownAddressSpace},
      {Layout::Graphics, "[2 x i8 addrspace(25)*]", 2, msg::UnknownAddressSpace},
      // Counts past 32 bits fail instead of wrapping (2^32 would wrap to 0,
      // 2^32 + 2^16 to 2^16).
      {Layout::CL64, "[65536 x [65536 x i32]]", 0, "Type size in 32-bit slots overflows."},
      {Layout::CL64, "[65536 x [65537 x i8]]", 0, "Type size in 32-bit slots overflows."},
      {Layout::CL64, "[4294967295 x [4294967295 x [4294967295 x i64]]]", 0,
       "Type size in 32-bit slots overflows."},
      {Layout::CL64, "[65535 x [65537 x i8]]", 4294967295u, nullptr},
      // A struct that holds itself through a pointer counted as its pointee.
      {Layout::Graphics, "%node", 0, "Type contains itself; it has no size in 32-bit slots."},
  };
  for (const DwordRow &Row : Rows) {
    // A new fixture per row, so that the first error read below belongs to this row.
    IRFixture F(NamedTypes, layoutString(Row.L));
    TypeSizeInfo TSI(*F.M);
    EXPECT_EQ(TSI.getNumDwords(F.type(Row.Type)), Row.Dwords) << Row.Type;
    if (Row.Error)
      EXPECT_EQ(F.firstError(), Row.Error) << Row.Type;
    else
      EXPECT_FALSE(F.Errors.hasErrors()) << Row.Type << ": " << F.firstError();
  }
}

// Each struct holds two of the one before: the slot count doubles per level
// and leaves 32 bits, and the walk must not take 2^levels steps to see it.
TEST(TypeSizeInfo, SharedStructMembersAreCountedOnce) {
  // The addrspace(10) pointer counts as its pointee, so both members of a struct add the full size
  // of the one before: %s1 has 2 slots, %s2 has 4, %s20 has 2^20.
  std::string IR = "%s0 = type { i32 }\n";
  for (int I = 1; I <= 64; ++I)
    IR += "%s" + std::to_string(I) + " = type { %s" + std::to_string(I - 1) + ", %s" +
          std::to_string(I - 1) + " addrspace(10)* }\n";
  IRFixture F(IR, GraphicsDataLayout);
  TypeSizeInfo TSI(*F.M);
  EXPECT_EQ(TSI.getNumDwords(F.type("%s20")), 1u << 20);
  EXPECT_FALSE(F.Errors.hasErrors());
  // The count already leaves 32 bits at %s32. This query comes after the check on %s20, which must
  // have reported no error.
  EXPECT_EQ(TSI.getNumDwords(F.type("%s64")), 0u);
  EXPECT_EQ(F.firstError(), "Type size in 32-bit slots overflows.");
}

// The size depends on the layout as well as the address space: space 33 takes 5 slots in graphics
// and 1 in CL32, while spaces 4 and 5 take 2 in CL32, where space 0 takes 1.
TEST(TypeSizeInfo, PointerSizesPerAddressSpace) {
  struct Row {
    Layout L;
    unsigned AS, Dwords;
  } Rows[] = {
      {Layout::Graphics, 0, 2},  {Layout::Graphics, 3, 2},  {Layout::Graphics, 4, 2},
      {Layout::Graphics, 33, 5}, {Layout::Graphics, 34, 2}, {Layout::Graphics, 37, 2},
      {Layout::CL32, 0, 1},      {Layout::CL32, 3, 1},      {Layout::CL32, 4, 2},
      {Layout::CL32, 5, 2},      {Layout::CL32, 33, 1},     {Layout::CL64, 1, 2},
  };
  for (const Row &R : Rows) {
    IRFixture F("", layoutString(R.L));
    TypeSizeInfo TSI(*F.M);
    EXPECT_EQ(TSI.getPointerSizeInDwords(R.AS), R.Dwords) << R.AS;
    EXPECT_FALSE(F.Errors.hasErrors());
  }
  // An unknown space reports an error and falls back to one slot. Space 31 is among them, although
  // getNumDwords accepts an i32 pointer in it without an error.
  for (unsigned AS : {6u, 16u, 20u, 30u, 31u, 38u}) {
    IRFixture F("", GraphicsDataLayout);
    TypeSizeInfo TSI(*F.M);
    EXPECT_EQ(TSI.getPointerSizeInDwords(AS), 1u);
    EXPECT_EQ(F.firstError(), msg::UnknownAddressSpace) << AS;
  }
}

// The choice is read from the module's data layout and explains why the same array of
// three-element vectors has two sizes in the NumDwords rows.
TEST(TypeSizeInfo, ThreeElementVectorsFollowTheLayout) {
  IRFixture G("", GraphicsDataLayout), C("", DataLayout64);
  EXPECT_TRUE(TypeSizeInfo(*G.M).keepsThreeElementVectors());
  EXPECT_FALSE(TypeSizeInfo(*C.M).keepsThreeElementVectors());
}

TEST(TypeSizeInfo, Offsets) {
  // %pair uses names defined further down, which textual IR allows for types.
  IRFixture F("%pair = type { %image_I2d*, %sampler_s2d* }\n" + std::string(NamedTypes),
              DataLayout64);
  TypeSizeInfo TSI(*F.M);
  // The i32 takes 1 slot and the i64 takes 2, so the float starts at slot 3. In the byte layout,
  // alignment would put it at byte 16, slot 4.
  EXPECT_EQ(TSI.getElementOffsetInDwords(F.type("{ i32, i64, float }"), 2), 3u);
  EXPECT_EQ(TSI.getElementOffsetInDwords(F.type("{ i32, i64, float }"), 0), 0u);
  EXPECT_EQ(TSI.getElementOffsetInDwords(F.type("[4 x <3 x i32>]"), 3), 12u);
  // One array element has 1 + 4 = 5 slots; skipping it and then the i32 of the next gives 5 + 1 =
  // 6.
  EXPECT_EQ(TSI.getIndicesOffsetInDwords(F.type("[2 x { i32, <4 x float> }]"), {1, 1}), 6u);
  // The i64 takes 2 slots and two more i64 elements are skipped, 2 + 2 * 2 = 6.
  EXPECT_EQ(TSI.getIndicesOffsetInDwords(F.type("{ i64, [3 x i64] }"), {1, 2}), 6u);
  // A path running past the type stops there.
  EXPECT_EQ(TSI.getIndicesOffsetInDwords(F.type("{ i32, i32 }"), {1, 5}), 1u);
  // Index 7 goes past both members and ends at the full size of the struct, 2 slots.
  EXPECT_EQ(TSI.getIndicesOffsetInDwords(F.type("{ i32, i32 }"), {7}), 2u);

  auto *Pair = cast<StructType>(F.type("%pair"));
  Type *Member = nullptr;
  EXPECT_EQ(TSI.getMappedMemberOffsetAndType(Pair, 0, Member), 0u);
  EXPECT_EQ(Member, Pair->getElementType(0));
  EXPECT_EQ(TSI.getMappedMemberOffsetAndType(Pair, 1, Member), 1u);
  EXPECT_EQ(Member, Pair->getElementType(1));
  // Offset 0 is also the answer for the first member, so the null type is what marks a position
  // past the end.
  EXPECT_EQ(TSI.getMappedMemberOffsetAndType(Pair, 2, Member), 0u);
  EXPECT_EQ(Member, nullptr);
  EXPECT_EQ(TSI.getMappedMemberOffset(cast<StructType>(F.type("{ i64 }")), 1), 0u);
  EXPECT_FALSE(F.Errors.hasErrors());
}

// Store size is what a value occupies, allocation size adds the padding up to its alignment: i24
// stores 3 bytes and allocates 4. DataLayout asserts on unsized types, so void and opaque structs
// need an answer of their own, 0 bytes with alignment 1.
TEST(TypeSizeInfo, ByteMeasures) {
  IRFixture F("%opaque = type opaque\n", DataLayout64);
  TypeSizeInfo TSI(*F.M);
  struct Row {
    const char *Type;
    uint64_t Store, Alloc, Align;
  } Rows[] = {
      {"i24", 3, 4, 4}, {"<3 x float>", 12, 16, 16}, {"{ i16, float }", 8, 8, 4}, {"i1", 1, 1, 1},
      {"i8*", 8, 8, 8}, {"void", 0, 0, 1},           {"%opaque", 0, 0, 1},
  };
  for (const Row &R : Rows) {
    Type *T = F.type(R.Type);
    EXPECT_EQ(TSI.getStoreSize(T), R.Store) << R.Type;
    EXPECT_EQ(TSI.getAllocSize(T), R.Alloc) << R.Type;
    EXPECT_EQ(TSI.getABIAlignment(T), R.Align) << R.Type;
  }
}

// Bytes of a global's initializer, written into a buffer of its allocation
// size followed by canary bytes that must stay untouched.
std::vector<uint8_t> bytesOf(IRFixture &F, StringRef Global, size_t BufferSize = ~size_t(0)) {
  TypeSizeInfo TSI(*F.M);
  // The name must belong to a global that has an initializer.
  Constant *K = F.M->getNamedGlobal(Global)->getInitializer();
  // The default argument, the largest size_t, means no size was given. A smaller size than the
  // allocation size cuts the value short.
  size_t Size = BufferSize == ~size_t(0) ? TSI.getAllocSize(K->getType()) : BufferSize;
  // Starting from zeros makes padding and unwritten addresses read as 0 in the expected bytes.
  std::vector<uint8_t> Buffer(Size + 8, 0);
  std::fill(Buffer.begin() + Size, Buffer.end(), 0xCC);
  uint8_t *End = writeConstantBytes(K, Buffer.data(), Buffer.data() + Size, TSI);
  // The writer returns where it stopped, at the end of the value or of the buffer, whichever comes
  // first. Only EXPECT fits here, as ASSERT needs a function returning void.
  EXPECT_EQ(End, Buffer.data() + std::min<size_t>(Size, TSI.getAllocSize(K->getType())));
  for (size_t I = Size; I < Buffer.size(); ++I)
    EXPECT_EQ(Buffer[I], 0xCC) << "byte written past the buffer at " << I;
  Buffer.resize(Size);
  return Buffer;
}

// Bytes are little-endian: i16 770 is 0x0302 and becomes 2, 3, and the i128 2^64 + 1 sets bytes 0
// and 8. A vector of i1 is packed with its first element in the lowest bit, so 1, 0, 1, 1 gives 1
// + 4 + 8 = 0x0D.
TEST(TypeSizeInfo, ConstantBytes) {
  struct Row {
    const char *Init;
    std::vector<uint8_t> Bytes;
  } Rows[] = {
      // Struct members land at their layout offsets (padding stays clear).
      {"{ i16, float } { i16 1, float 2.0 }", {1, 0, 0, 0, 0, 0, 0, 0x40}},
      {"{ i8, i64 } { i8 7, i64 -2 }",
       {7, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"[3 x i16] [i16 1, i16 2, i16 770]", {1, 0, 2, 0, 2, 3}},
      {"<3 x float> <float 1.0, float 0.0, float -2.0>",
       {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0}},
      {"half 1.0", {0, 0x3C}},
      {"double 1.0", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"i128 18446744073709551617", {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"i24 -1", {0xFF, 0xFF, 0xFF, 0}},
      {"<4 x i1> <i1 1, i1 0, i1 1, i1 1>", {0x0D}},
      {"[2 x { i32, i8 }] [{ i32, i8 } { i32 1, i8 2 }, { i32, i8 } zeroinitializer]",
       {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"{ i32, [2 x i8] } { i32 undef, [2 x i8] c\"ab\" }", {0, 0, 0, 0, 'a', 'b', 0, 0}},
      // Addresses are leaves of pointer size: neither the target global's
      // initializer nor a GEP's indices are written.
      {"{ i32*, i32 } { i32* @target, i32 5 }", {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
      {"{ i32*, i16 } { i32* getelementptr ([4 x i32], [4 x i32]* @array, i64 0, i64 2), i16 9 }",
       {0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}},
      {"{ i64, i8 } { i64 ptrtoint (i32* @target to i64), i8 3 }",
       {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row &R : Rows) {
    // Both helper globals have nonzero contents, so a writer that followed an address into them
    // would leave visible bytes.
    IRFixture F(std::string("@target = global i32 305419896\n"
                            "@array = global [4 x i32] [i32 1, i32 2, i32 3, i32 4]\n"
                            "@k = global ") +
                    R.Init + "\n",
                DataLayout64);
    EXPECT_EQ(bytesOf(F, "k"), R.Bytes) << R.Init;
  }
}

TEST(TypeSizeInfo, ConstantBytesStayInsideTheBuffer) {
  IRFixture F("@k = global { i64, [4 x i32] } { i64 -1, [4 x i32] [i32 1, i32 2, i32 3, i32 4] }\n",
              DataLayout64);
  // 7 cuts through the i64, 9 and 13 leave one byte of an i32, and 23 is one short of the full 24.
  // The results are dropped because bytesOf itself checks the end pointer and the canaries.
  for (size_t Size : {0, 1, 7, 9, 13, 23})
    bytesOf(F, "k", Size);
  // The i64 fills bytes 0 to 7 and the first i32 bytes 8 to 11, so byte 12 is the low byte of the
  // second i32, 2.
  std::vector<uint8_t> Cut = bytesOf(F, "k", 13);
  EXPECT_EQ(Cut,
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2}));
}

TEST(TypeSizeInfo, GlobalAsConstantIsAnAddress) {
  IRFixture F("@target = global i32 305419896\n", DataLayout64);
  TypeSizeInfo TSI(*F.M);
  uint8_t Buffer[8] = {};
  GlobalVariable *G = F.M->getNamedGlobal("target");
  // The end moves by the 8 bytes of a pointer, not the 4 of the i32 behind it, and the buffer
  // keeps its zeros.
  EXPECT_EQ(writeConstantBytes(G, Buffer, Buffer + 8, TSI), Buffer + 8);
  for (uint8_t B : Buffer)
    EXPECT_EQ(B, 0);
}

} // namespace

// Structs nest as deep as an application writes them. Every walk over a
// type or a constant of such a struct runs in constant stack: here on a
// thread whose stack a recursion per level would overflow many times over.
TEST(TypeSizeInfo, DeepNestingNeedsNoDeepStack) {
  constexpr unsigned Depth = 50000;
  LLVMContext Ctx;
  Module M("deep", Ctx);
  M.setDataLayout(DataLayout64);
  Type *I16 = Type::getInt16Ty(Ctx);
  // S0 = { i32, i8 } (8 bytes); Sk = { Sk-1, i16 }, 8 + 4k bytes, whose i16
  // holds k.
  StructType *Inner = StructType::create({Type::getInt32Ty(Ctx), Type::getInt8Ty(Ctx)}, "S0");
  Constant *Value = ConstantStruct::get(Inner, {ConstantInt::get(Type::getInt32Ty(Ctx), 7),
                                                ConstantInt::get(Type::getInt8Ty(Ctx), 9)});
  for (unsigned K = 1; K <= Depth; ++K) {
    Inner = StructType::create({Inner, I16}, "S" + std::to_string(K));
    // K goes up to 50000, which still fits in 16 bits, so no stored value is cut.
    Value = ConstantStruct::get(Inner, {Value, ConstantInt::get(I16, K)});
  }

  // Filled by the worker thread and read after the join, which is why no lock is needed. The
  // checks themselves stay on the main thread.
  struct Answers {
    unsigned Dwords = 0;
    uint64_t AllocSize = 0, Align = 0;
    bool ScalarLeaves = false;
    std::vector<uint8_t> Bytes;
  } Got;
  auto Work = [&] {
    TypeSizeInfo TSI(M);
    Got.Dwords = TSI.getNumDwords(Inner);
    Got.AllocSize = TSI.getAllocSize(Inner);
    Got.Align = TSI.getABIAlignment(Inner);
    Got.ScalarLeaves = hasOnlyScalarLeaves(Inner);
    // The buffer must have its full size before the write, because the writer gets bare start and
    // end pointers.
    Got.Bytes.assign(Got.AllocSize, 0);
    writeConstantBytes(Value, Got.Bytes.data(), Got.Bytes.data() + Got.Bytes.size(), TSI);
  };
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  // 512 KiB over 50000 levels leaves about 10 bytes a level, less than a call frame needs.
  pthread_attr_setstacksize(&Attr, 512 * 1024);
  pthread_t Thread;
  // pthread_create takes a plain function pointer, so a lambda without captures receives the
  // capturing one through its argument.
  auto Run = [](void *Arg) -> void * {
    (*static_cast<decltype(Work) *>(Arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&Thread, &Attr, Run, &Work), 0);
  // The thread uses Work, Got and the module by reference, so it has to end before they are read
  // or destroyed.
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attr);

  // S0 gives one slot each for its i32 and i8, and each of the Depth levels adds one for its i16.
  EXPECT_EQ(Got.Dwords, Depth + 2);
  EXPECT_EQ(Got.AllocSize, 8u + 4u * Depth);
  EXPECT_EQ(Got.Align, 4u);
  EXPECT_TRUE(Got.ScalarLeaves);
  ASSERT_EQ(Got.Bytes.size(), 8u + 4u * Depth);
  EXPECT_EQ(Got.Bytes[0], 7);
  EXPECT_EQ(Got.Bytes[4], 9);
  // The outermost i16 sits right after S(Depth-1); the innermost after S0.
  uint64_t Last = 8 + 4 * (Depth - 1);
  // Last is 8 + 4 * 49999 = 200004, where the two bytes of 50000 stand low byte first.
  EXPECT_EQ(Got.Bytes[Last] | Got.Bytes[Last + 1] << 8, Depth & 0xffff);
  EXPECT_EQ(Got.Bytes[8], 1);
}
