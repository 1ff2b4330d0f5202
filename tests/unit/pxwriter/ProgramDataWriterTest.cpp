//===- ProgramDataWriterTest.cpp - OpenCL program-scope data block --------===//
//
// Program-scope globals laid out by the writer pass, checked against the
// data layout's answers (ProgramDataCheck.h, independent of the writer) for
// 64-bit and 32-bit programs, and the layout's edge cases one by one.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/ProgramDataWriter.h"

#include "ProgramDataCheck.h"
#include "WriterPassRun.h"
#include "pxwriter/RecordAllocation.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Gives every address-space-1 global of the module a use in a kernel,
// except those named in Unused.
void useGlobals(Module &M, const std::vector<std::string> &Unused = {}) {
  LLVMContext &Ctx = M.getContext();
  Type *Bytes = Type::getInt8PtrTy(Ctx, 1);
  // The kernel passes each global to a helper that does nothing with it.
  Function *Keep = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), {Bytes}, false),
                                    GlobalValue::InternalLinkage, "keep", M);
  ReturnInst::Create(Ctx, BasicBlock::Create(Ctx, "entry", Keep));
  Function *K = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                 GlobalValue::ExternalLinkage, "k", M);
  K->setCallingConv(CallingConv::SPIR_KERNEL);
  IRBuilder<> B(BasicBlock::Create(Ctx, "entry", K));
  for (GlobalVariable &G : M.globals())
    if (G.getAddressSpace() == 1 && !is_contained(Unused, G.getName().str()))
      B.CreateCall(Keep, {ConstantExpr::getPointerBitCastOrAddrSpaceCast(&G, Bytes)});
  B.CreateRetVoid();
}

struct LayoutRun : test::WriterPassRun {
  explicit LayoutRun(StringRef IR, StringRef Triple = "zyt64",
                     const std::vector<std::string> &Unused = {})
      : WriterPassRun(IR.str() + test::OpenCLFacts, Triple) {
    if (M)
      useGlobals(*M, Unused);
  }
  // The table entry of the global Name.
  const ProgramGlobal *entry(StringRef Name) const {
    for (uint32_t I = 0; Program.globals && I < Program.globalCount; ++I)
      if (Name == Program.globals[I].name)
        return &Program.globals[I];
    ADD_FAILURE() << "no entry for " << Name.str();
    return nullptr;
  }
  std::vector<uint8_t> bytes(uint32_t Offset, uint32_t Count) const {
    EXPECT_LE(uint64_t(Offset) + Count, Program.globalDataSize);
    return std::vector<uint8_t>(Program.globalData + Offset, Program.globalData + Offset + Count);
  }
  std::vector<uint32_t> relocations() const {
    return std::vector<uint32_t>(Program.relocations,
                                 Program.relocations + Program.relocationCount);
  }
  void expectMatchesLayout() const {
    for (const std::string &Problem :
         checkProgramData(*M, Program, TM->getCompileOptions().pointers32))
      ADD_FAILURE() << Problem << "\n" << listing();
  }
};

// Modules whose every global and byte the layout check compares.
const char *const LayoutModules[] = {
    // Scalars of every width and format.
    R"(@c = addrspace(1) global i8 -1
       @s = addrspace(1) global i16 258
       @i = addrspace(1) global i32 -2
       @l = addrspace(1) global i64 81985529216486895
       @h = addrspace(1) global half 0xH3C00
       @f = addrspace(1) global float 1.5
       @d = addrspace(1) global double -2.0
       @w = addrspace(1) global i128 1)",
    // Structs with implicit padding, nested, packed; arrays of them.
    R"(%Padded = type { i8, i32, i16 }
       %Nested = type { i16, %Padded, [3 x i8], double }
       %Packed = type <{ i8, i32, i16 }>
       @p = addrspace(1) global %Padded { i8 1, i32 2, i16 3 }
       @n = addrspace(1) global %Nested { i16 7, %Padded { i8 4, i32 5, i16 6 }, [3 x i8] c"abc", double 1.0 }
       @k = addrspace(1) global %Packed <{ i8 8, i32 9, i16 10 }>
       @a = addrspace(1) global [2 x %Padded] [%Padded { i8 11, i32 12, i16 13 }, %Padded zeroinitializer])",
    // Three-element vectors, bool arrays, a top-level bool, undefined parts.
    R"(@v = addrspace(1) global <3 x i32> <i32 1, i32 2, i32 3>
       @fv = addrspace(1) global <3 x float> <float 1.0, float 2.0, float 3.0>
       @b = addrspace(1) global [3 x i1] [i1 true, i1 false, i1 true]
       @bytes = addrspace(1) global [5 x i8] c"\01\00\01\01\00"
       @one = addrspace(1) global i1 true
       @after = addrspace(1) global i8 5
       @u = addrspace(1) global { i8, i32 } { i8 undef, i32 7 })",
    // Pointers: forward, backward, into struct members, arrays and structs of
    // them, to a global outside the block, null, numbers, casts.
    R"(%Node = type { i32, %Node addrspace(1)* }
       @fwd = addrspace(1) global i32 addrspace(1)* getelementptr ([4 x i32], [4 x i32] addrspace(1)* @arr, i64 0, i64 2)
       @arr = addrspace(1) global [4 x i32] [i32 1, i32 2, i32 3, i32 4], align 4
       @list = addrspace(1) global [2 x %Node] [%Node { i32 1, %Node addrspace(1)* getelementptr ([2 x %Node], [2 x %Node] addrspace(1)* @list, i64 0, i64 1) }, %Node { i32 2, %Node addrspace(1)* null }]
       @member = addrspace(1) global i16 addrspace(1)* getelementptr ({ i8, i32, i16 }, { i8, i32, i16 } addrspace(1)* @st, i64 0, i32 2)
       @st = addrspace(1) global { i8, i32, i16 } { i8 1, i32 2, i16 3 }, align 1
       @ptrs = addrspace(1) global [3 x i8 addrspace(1)*] [i8 addrspace(1)* bitcast ([4 x i32] addrspace(1)* @arr to i8 addrspace(1)*), i8 addrspace(1)* null, i8 addrspace(1)* inttoptr (i64 64 to i8 addrspace(1)*)]
       @const = addrspace(2) constant i32 9
       @outside = addrspace(1) global i32 addrspace(2)* @const
       @generic = addrspace(1) global i32 addrspace(4)* addrspacecast (i32 addrspace(1)* getelementptr ([4 x i32], [4 x i32] addrspace(1)* @arr, i64 0, i64 3) to i32 addrspace(4)*)
       @self = addrspace(1) global i8 addrspace(1)* bitcast (i8 addrspace(1)* addrspace(1)* @self to i8 addrspace(1)*))",
    // Alignments: explicit below and above the type's, declarations.
    R"(@low = addrspace(1) global i32 1, align 1
       @high = addrspace(1) global i8 2, align 64
       @ext = external addrspace(1) global [3 x i32]
       @tail = addrspace(1) global i16 3)",
};

// A block that grows past its first 1024 bytes more than once.
std::string growingModule() {
  std::string IR = "@big = addrspace(1) global [700 x i32] zeroinitializer\n"
                   "@mid = addrspace(1) global [1500 x i8] [";
  for (unsigned I = 0; I < 1500; ++I)
    IR += (I ? ", i8 " : "i8 ") + std::to_string(I % 251);
  IR += "]\n@last = addrspace(1) global i32 addrspace(1)* getelementptr ([700 x i32], [700 x "
        "i32] addrspace(1)* @big, i64 0, i64 699)\n";
  return IR;
}

TEST(ProgramData, EveryGlobalAndByteAsTheDataLayoutSays) {
  std::vector<std::string> Modules(std::begin(LayoutModules), std::end(LayoutModules));
  Modules.push_back(growingModule());
  for (const std::string &IR : Modules)
    for (const char *Triple : {"zyt64", "zyt"}) {
      SCOPED_TRACE(std::string(Triple) + ": " + IR.substr(0, 60));
      LayoutRun Run(IR, Triple);
      ASSERT_TRUE(Run.M);
      Run.run();
      EXPECT_EQ(Run.firstError(), "");
      EXPECT_NE(Run.Program.globalCount, 0u);
      Run.expectMatchesLayout();
    }
}

// Three used globals int, long, char, declared in that order: the most
// strictly aligned first, each at its alignment.
TEST(ProgramData, StrictestAlignmentFirst) {
  LayoutRun Run(R"(@i = addrspace(1) global i32 1
                   @l = addrspace(1) global i64 2
                   @c = addrspace(1) global i8 3
                   @unused = addrspace(1) global i64 4)",
                "zyt64", {"unused"});
  Run.run();
  ASSERT_EQ(Run.Program.globalCount, 3u);
  struct Row {
    const char *Name;
    uint32_t Offset, Size, Alignment;
  } Rows[] = {{"l", 0, 8, 8}, {"i", 8, 4, 4}, {"c", 12, 1, 1}};
  for (unsigned I = 0; I < 3; ++I) {
    EXPECT_STREQ(Run.Program.globals[I].name, Rows[I].Name);
    EXPECT_EQ(Run.Program.globals[I].offset, Rows[I].Offset);
    EXPECT_EQ(Run.Program.globals[I].size, Rows[I].Size);
    EXPECT_EQ(Run.Program.globals[I].alignment, Rows[I].Alignment);
  }
  EXPECT_EQ(Run.Program.globalDataSize, 13u);
  EXPECT_EQ(Run.Program.relocationCount, 0u);
  EXPECT_EQ(Run.Program.relocations, nullptr);
}

// Struct members sit at their layout offsets with the padding zeroed, and
// bools in arrays take one byte each: later members and globals are found
// where the data layout says they are.
TEST(ProgramData, PaddingIsZeroAndBoolsAreBytes) {
  LayoutRun Run(R"(@s = addrspace(1) global { i8, i32, i1, i16 } { i8 1, i32 2, i1 true, i16 3 }
                   @b = addrspace(1) global [3 x i1] [i1 true, i1 false, i1 true], align 4
                   @next = addrspace(1) global i8 9, align 1
                   @one = addrspace(1) global i1 true, align 1
                   @v = addrspace(1) global <3 x float> <float 1.0, float 2.0, float 3.0>)");
  Run.run();
  const ProgramGlobal *S = Run.entry("s"), *B = Run.entry("b"), *Next = Run.entry("next"),
                      *One = Run.entry("one"), *V = Run.entry("v");
  ASSERT_TRUE(S && B && Next && One && V);
  EXPECT_EQ(Run.bytes(S->offset, 12), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 3, 0}));
  EXPECT_EQ(Run.bytes(B->offset, 3), (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(Next->offset, B->offset + 3);
  // A top-level bool is a 32-bit 1; its size stays a byte.
  EXPECT_EQ(Run.bytes(One->offset, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(One->size, 1u);
  // The fourth lane of a three-element vector is padding: zero.
  std::vector<uint8_t> Floats(16, 0);
  const float Lanes[] = {1.0f, 2.0f, 3.0f};
  std::memcpy(Floats.data(), Lanes, sizeof(Lanes));
  EXPECT_EQ(Run.bytes(V->offset, 16), Floats);
  EXPECT_EQ(V->size, 12u);
  Run.expectMatchesLayout();
}

// Pointers to globals placed later are patched once all are placed, each on
// its own: one whose global has no place in the block (here in the constant
// address space) stays null, is no relocation, and the log names it,
// without holding up the references recorded before it.
TEST(ProgramData, ForwardReferencesResolveEachOnItsOwn) {
  for (const char *Triple : {"zyt64", "zyt"}) {
    SCOPED_TRACE(Triple);
    LayoutRun Run(
        R"(@p1 = addrspace(1) global i32 addrspace(1)* getelementptr ([2 x i32], [2 x i32] addrspace(1)* @a, i64 0, i64 1), align 8
                     @p2 = addrspace(1) global i32 addrspace(2)* @c, align 8
                     @p3 = addrspace(1) global i32 addrspace(1)* @b, align 8
                     @c = addrspace(2) constant i32 5
                     @a = addrspace(1) global [2 x i32] [i32 1, i32 2]
                     @b = addrspace(1) global i32 3)",
        Triple);
    Run.run();
    EXPECT_EQ(Run.firstError(), "");
    ASSERT_EQ(Run.Errors.warnings().size(), 1u);
    EXPECT_NE(Run.Errors.warnings()[0].find("@c, which has no place"), std::string::npos)
        << Run.Errors.warnings()[0];
    const ProgramGlobal *P1 = Run.entry("p1"), *P2 = Run.entry("p2"), *P3 = Run.entry("p3"),
                        *A = Run.entry("a"), *B = Run.entry("b");
    ASSERT_TRUE(P1 && P2 && P3 && A && B);
    unsigned PointerSize = std::string(Triple) == "zyt" ? 4 : 8;
    auto Slot = [&](const ProgramGlobal *G) {
      uint64_t Value = 0;
      std::memcpy(&Value, Run.Program.globalData + G->offset, PointerSize);
      return Value;
    };
    EXPECT_EQ(Slot(P1), A->offset + 4u);
    EXPECT_EQ(Slot(P2), 0u);
    EXPECT_EQ(Slot(P3), B->offset);
    EXPECT_EQ(Run.relocations(), (std::vector<uint32_t>{P1->offset, P3->offset}));
    if (PointerSize == 8) { // the upper half of a 64-bit slot is zero
      EXPECT_EQ(Run.bytes(P1->offset + 4, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    }
    Run.expectMatchesLayout();
  }
}

// Addresses the block cannot hold fail the compile with a message naming
// the global.
TEST(ProgramData, UnplaceableAddressesFailTheCompile) {
  const char *const Rows[] = {
      R"(define void @f() {
           ret void
         }
         @fp = addrspace(1) global void ()* @f)",
      R"(@a = addrspace(1) global i32 1
         @sum = addrspace(1) global i64 add (i64 ptrtoint (i32 addrspace(1)* @a to i64), i64 ptrtoint (i32 addrspace(1)* @a to i64)))",
      R"(@a = addrspace(1) global i32 1
         @narrow = addrspace(1) global i16 ptrtoint (i32 addrspace(1)* @a to i16))",
  };
  for (const char *IR : Rows) {
    SCOPED_TRACE(IR);
    LayoutRun Run(IR);
    Run.run();
    EXPECT_NE(Run.firstError().find("an address the program-scope data cannot hold"),
              std::string::npos)
        << Run.firstError();
    // The program keeps no half-made table.
    EXPECT_EQ(Run.Program.globals, nullptr);
    EXPECT_EQ(Run.Program.globalData, nullptr);
  }
}

// A recompile names the globals to keep: those, in that order, whatever
// their address space, use or linkage; unknown and repeated names are
// skipped.
TEST(ProgramData, NamedGlobalsInListOrder) {
  LayoutRun Run(R"(@a = addrspace(1) global i8 1
                   @b = internal addrspace(1) global i64 2
                   @c = addrspace(1) global i32 3)",
                "zyt64", {"a", "b", "c"});
  ProgramGlobal Names[5] = {};
  char C[] = "c", Missing[] = "missing", B[] = "b";
  Names[0].name = C;
  Names[1].name = Missing;
  Names[2].name = B;
  Names[3].name = C;
  Names[4].name = nullptr;
  Run.TM->programGlobalNames = Names;
  Run.TM->programGlobalNameCount = 5;
  Run.run();
  EXPECT_EQ(Run.firstError(), "");
  ASSERT_EQ(Run.Program.globalCount, 2u);
  EXPECT_STREQ(Run.Program.globals[0].name, "c");
  EXPECT_EQ(Run.Program.globals[0].offset, 0u);
  EXPECT_STREQ(Run.Program.globals[1].name, "b");
  EXPECT_EQ(Run.Program.globals[1].offset, 8u);
  Run.expectMatchesLayout();
}

TEST(ProgramData, NoUsedGlobalNoBlock) {
  LayoutRun Run(R"(@quiet = addrspace(1) global i32 1
                   @local = addrspace(3) global i32 undef)",
                "zyt64", {"quiet"});
  Run.run();
  EXPECT_EQ(Run.firstError(), "");
  EXPECT_EQ(Run.Program.globalCount, 0u);
  EXPECT_EQ(Run.Program.globals, nullptr);
  EXPECT_EQ(Run.Program.globalData, nullptr);
  EXPECT_EQ(Run.Program.globalDataSize, 0u);
}

// The writer itself: padding before a global, and an aggregate nested
// deeper than any stack would allow recursion for.
TEST(ProgramData, WriterPadsAndWalksDeepAggregates) {
  test::IRFixture F(
      "@g = addrspace(1) global i32 7\n@h = addrspace(1) global [5 x i8] zeroinitializer\n",
      test::WriterPassRun::layoutOf("zyt64", "CL"));
  ASSERT_TRUE(F.M);
  TypeSizeInfo TSI(*F.M);
  ProgramDataWriter Data(F.Ctx, TSI, /*Pointers32=*/false);
  GlobalVariable *G = F.M->getGlobalVariable("g"), *H = F.M->getGlobalVariable("h");
  EXPECT_EQ(Data.placeGlobal(*H, 1), std::optional<uint32_t>(0));
  EXPECT_EQ(Data.size(), 5u);
  EXPECT_EQ(Data.placeGlobal(*G, 4), std::optional<uint32_t>(8));
  EXPECT_EQ(Data.size(), 12u);
  EXPECT_EQ(Data.data()[8], 7u);
  EXPECT_EQ(Data.placeGlobal(*G, 4), std::nullopt) << "placed twice";
  EXPECT_NE(F.firstError().find("placed twice"), std::string::npos);

  test::IRFixture Deep("@g = addrspace(1) global i32 7\n",
                       test::WriterPassRun::layoutOf("zyt64", "CL"));
  ASSERT_TRUE(Deep.M);
  GlobalVariable *Target = Deep.M->getGlobalVariable("g");
  Constant *C = ConstantExpr::getPointerCast(Target, Type::getInt8PtrTy(Deep.Ctx, 1));
  for (unsigned Depth = 0; Depth < 20000; ++Depth)
    C = ConstantStruct::getAnon(Deep.Ctx, {ConstantInt::get(Type::getInt8Ty(Deep.Ctx), 1), C});
  TypeSizeInfo DeepTSI(*Deep.M);
  ProgramDataWriter DeepData(Deep.Ctx, DeepTSI, /*Pointers32=*/true);
  ASSERT_EQ(DeepData.placeGlobal(*Target, 4), std::optional<uint32_t>(0));
  EXPECT_TRUE(DeepData.writeConstant(C));
  // Each level is a byte and a pointer-aligned member: the pointer sits at
  // the far end.
  std::vector<uint32_t> Relocations = DeepData.getRelocations();
  ASSERT_EQ(Relocations.size(), 1u);
  EXPECT_EQ(Relocations[0] + 8u, DeepData.size());
  EXPECT_EQ(Deep.firstError(), "");
}

// An exhausted heap while the block grows fails the compile; the block
// holds what it held.
TEST(ProgramData, ExhaustedHeapWhileGrowing) {
  test::IRFixture F("@g = addrspace(1) global [2000 x i8] zeroinitializer\n",
                    test::WriterPassRun::layoutOf("zyt64", "CL"));
  ASSERT_TRUE(F.M);
  TypeSizeInfo TSI(*F.M);
  ProgramDataWriter Data(F.Ctx, TSI, false);
  failRecordAllocationAfter(1);
  EXPECT_EQ(Data.placeGlobal(*F.M->getGlobalVariable("g"), 1), std::nullopt);
  failRecordAllocationAfter(0);
  EXPECT_EQ(F.firstError(), "Out of memory!");
  EXPECT_EQ(Data.size(), 0u);
}

} // namespace
