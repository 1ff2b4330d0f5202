//===- PXMemoryServicesTest.cpp - Memory services of the function writer -===//

#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXMemoryState.h"
#include "pxwriter/PXMemoryTranslator.h"

#include "WriterFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

#include <iterator>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::WriterFixture;

namespace {

// Instructions of the entry block are fetched by position, 0 for %plain up to 7 for %sum, so
// adding or moving a line here shifts the indices that the rows of several tests use. The cmpxchg
// lines carry a weaker failure ordering next to the success ordering, to show which of the two is
// read.
const char Atomics[] = R"(
define spir_kernel void @k(i32 addrspace(1)* %p, i32 %v) {
  %plain = load i32, i32 addrspace(1)* %p, align 4
  %mono = load atomic i32, i32 addrspace(1)* %p monotonic, align 4
  %acq = load atomic i32, i32 addrspace(1)* %p syncscope("singlethread") acquire, align 4
  store atomic i32 %v, i32 addrspace(1)* %p syncscope("work_group") release, align 4
  %ar = atomicrmw add i32 addrspace(1)* %p, i32 %v syncscope("all_svm_devices") acq_rel
  %cx = cmpxchg i32 addrspace(1)* %p, i32 %v, i32 0 syncscope("all_devices") seq_cst monotonic
  %other = cmpxchg i32 addrspace(1)* %p, i32 %v, i32 0 syncscope("sub_group") acquire monotonic
  %sum = add i32 %v, 1
  ret void
}
)";

// The memory family appending to the fixture's list.
PXMemoryTranslator memoryOf(WriterFixture &F) { return {F.Writer, F.Operands, F.List}; }

// Gives the instruction at Index in the entry block of @k. The index has to be below the block's
// length, since nothing checks the advance against the end.
Instruction *instruction(WriterFixture &F, unsigned Index) {
  auto It = F.fn("k")->getEntryBlock().begin();
  std::advance(It, Index);
  return &*It;
}

// An atomic without a named scope gets the system code, and so do the plain load and the add; the
// order code is what tells them apart. For the two cmpxchg rows the code is that of the success
// ordering: seq_cst monotonic gives PXMO_SequentiallyConsistent, and acquire monotonic gives
// PXMO_Acquire.
TEST(MemoryServices, OrderAndScopeCodes) {
  WriterFixture F{Atomics, test::OpenCLModule, "k"};
  struct Row {
    unsigned index;
    unsigned order;
    unsigned scope;
  };
  const Row Rows[] = {
      {0, PXMO_NotAtomic, PXMS_System},
      {1, PXMO_Monotonic, PXMS_System},
      {2, PXMO_Acquire, PXMS_SingleThread},
      {3, PXMO_Release, PXMS_WorkGroup},
      {4, PXMO_AcquireRelease, PXMS_AllSVMDevices},
      {5, PXMO_SequentiallyConsistent, PXMS_AllDevices},
      {6, PXMO_Acquire, PXMS_AllDevices}, // any other named scope
      {7, PXMO_NotAtomic, PXMS_System},   // not a memory instruction
  };
  for (const Row &R : Rows) {
    Instruction *I = instruction(F, R.index);
    EXPECT_EQ(memoryOf(F).getAtomicOrderingCode(I), R.order) << R.index;
    EXPECT_EQ(memoryOf(F).getSyncScopeCode(I), R.scope) << R.index;
    // Only SPIR-V modules ask for the wide form.
    EXPECT_FALSE(memoryOf(F).isWideScopeAtomic(I)) << R.index;
  }
}

// The writer reads the scope names once; a scope the context learns later
// (a pass making an atomic between kernels) must still be found by name.
TEST(MemoryServices, ScopeRegisteredAfterTheFirstRead) {
  WriterFixture F{Atomics, test::OpenCLModule, "k"};
  // This look-up makes the writer read the scope names while late_scope does not exist yet.
  // Without it the names would first be read after the registration below, and the late case would
  // not be exercised.
  ASSERT_EQ(memoryOf(F).getSyncScopeCode(instruction(F, 3)), PXMS_WorkGroup);
  auto *Store = cast<StoreInst>(instruction(F, 3));
  // Inserted in front of Store, which moves Store from position 3 to 4; from here on the test goes
  // by the two pointers, not by instruction().
  auto *Late =
      new StoreInst(Store->getValueOperand(), Store->getPointerOperand(), false, Store->getAlign(),
                    AtomicOrdering::Release, F.Ctx.getOrInsertSyncScopeID("late_scope"), Store);
  Store->setSyncScopeID(F.Ctx.getOrInsertSyncScopeID("all_svm_devices"));
  EXPECT_EQ(memoryOf(F).getSyncScopeCode(Late), PXMS_AllDevices);
  EXPECT_EQ(memoryOf(F).getSyncScopeCode(Store), PXMS_AllSVMDevices);
  EXPECT_EQ(F.Writer.getSyncScopeName(F.Ctx.getOrInsertSyncScopeID("late_scope")), "late_scope");
  EXPECT_TRUE(F.Writer.getSyncScopeName(1000).empty());
}

// The IR is the one used for the OpenCL rows, where no instruction is wide, so the module kind and
// the scope decide together. Of the scopes listed, those beyond the work group, all_svm_devices
// and all_devices, are expected to be wide.
TEST(MemoryServices, WideScopeAtomicsOfSpirV) {
  WriterFixture F{Atomics, test::VulkanModule, "k"};
  const std::pair<unsigned, bool> Rows[] = {
      {0, false}, // not atomic
      {2, false}, // single thread
      {3, false}, // work group
      {4, true},  {5, true},
  };
  for (auto [Index, Wide] : Rows)
    EXPECT_EQ(memoryOf(F).isWideScopeAtomic(instruction(F, Index)), Wide) << Index;
}

// The expected sizes are the bytes of the type taken up to the given alignment: three i8 take 3
// bytes at alignment 1 but 4 at alignment 4, and three floats stay at 12 because 12 is already a
// multiple of 4. One element narrower than 4 bytes is enough to count as sub-dword, as the i8 in
// the structure shows.
TEST(MemoryServices, SizesOfAccesses) {
  WriterFixture F{"", test::OpenCLModule};
  LLVMContext &C = F.Ctx;
  Type *I8 = Type::getInt8Ty(C);
  Type *I16 = Type::getInt16Ty(C);
  Type *I32 = Type::getInt32Ty(C);
  Type *F32 = Type::getFloatTy(C);
  struct Row {
    Type *type;
    uint64_t alignment;
    uint32_t access;
    bool subDword;
  };
  const Row Rows[] = {
      {I8, 1, 1, true},
      {I16, 1, 2, true},
      {FixedVectorType::get(I8, 3), 1, 3, true},
      {FixedVectorType::get(I8, 3), 4, 4, true},
      {FixedVectorType::get(F32, 3), 4, 12, false}, // three elements, not four
      {FixedVectorType::get(I16, 3), 2, 6, true},
      {StructType::get(C, {I8, I32}), 4, 8, true},
      {ArrayType::get(I32, 5), 2, 20, false},
      {PointerType::get(I8, 1), 8, 8, false},
  };
  for (size_t I = 0; I < std::size(Rows); ++I) {
    const Row &R = Rows[I];
    EXPECT_EQ(memoryOf(F).getAccessSize(R.type, R.alignment), R.access) << "row " << I;
    EXPECT_EQ(PXMemoryTranslator::hasSubDwordElements(R.type), R.subDword) << "row " << I;
  }
  EXPECT_EQ(memoryOf(F).storeSizeOf(FixedVectorType::get(F32, 3)), 12u);
  EXPECT_EQ(memoryOf(F).storeSizeOf(FixedVectorType::get(I8, 3)), 4u);
}

//===----------------------------------------------------------------------===//
// Operands and emitters
//===----------------------------------------------------------------------===//

const char Local[] = R"(
@buf = internal addrspace(3) global [16 x i32] undef, align 4
define spir_kernel void @k(i32 addrspace(1)* %out, i32 %i) {
  %e = getelementptr [16 x i32], [16 x i32] addrspace(3)* @buf, i32 0, i32 %i
  %v = load i32, i32 addrspace(3)* %e, align 4
  store i32 %v, i32 addrspace(1)* %out
  ret void
}
)";

// Offers @buf as a placed local variable, with Element, the pointer %e into it, as the pointer
// whose buffer is looked up. F comes first because the other members are made from its context,
// writer and module.
struct LocalOperands : ::testing::Test {
  WriterFixture F{Local, test::OpenCLModule, "k"};
  CompileErrorChannel Errors{F.Ctx};
  PXFunctionWriter &W = F.Writer;
  Value *Element = F.value("k", "e");

  // Placement works on the variables listed in the memory state, so the list has to be filled
  // before placeLocalVariables() is called.
  void SetUp() override {
    W.records().resetKernelMemoryState();
    W.records().getMemoryState().localVariables = {F.M->getGlobalVariable("buf", true)};
    W.records().placeLocalVariables();
  }
};

// An immediate byte address that divides evenly into words becomes part of the element. Byte 24 is
// word 24 / 4 = 6, and with four components to a register 6 = 1 * 4 + 2.
TEST_F(LocalOperands, ImmediateAddressesFoldIntoTheElement) {
  // Byte 24 with stride 1: register 1, component 2, no index.
  const PXOperand *E = memoryOf(F).getLocalMemoryOperand(
      W.getOperandFactory().getRegisterOperand(24, PXDT_Int32), 0, PXDT_Int32, 1, Element);
  EXPECT_EQ(E->registerKind, 20u);
  EXPECT_EQ(E->registerNumber, 1u);
  EXPECT_EQ(E->swizzle, 1170u);
  EXPECT_EQ(E->indexOperand, nullptr);
  EXPECT_EQ(E->indexScale, 1u);

  // An immediate the stride does not take to whole words is an index.
  const PXOperand *Odd = W.getOperandFactory().getRegisterOperand(3, PXDT_Int32);
  // Byte 3 is no whole word, so it stays the index, while the constant offset 5 is still folded: 5
  // = 1 * 4 + 1 gives register 1, component 1. The offset thus counts words, not bytes.
  const PXOperand *Indexed = memoryOf(F).getLocalMemoryOperand(Odd, 5, PXDT_Float32, 1, Element);
  EXPECT_EQ(Indexed->indexOperand, Odd);
  EXPECT_EQ(Indexed->registerNumber, 1u);
  EXPECT_EQ(Indexed->swizzle, 585u);
  EXPECT_EQ(Indexed->dataType, PXDT_Float32);
}

// An address known only at run time cannot be folded, so it becomes the index and the stride
// passed in, 4 here, becomes its scale. PXDT_None leaves the data type to the pointer.
TEST_F(LocalOperands, RegisterAddressesIndexTheElement) {
  size_t Before = F.List.size();
  const PXOperand *Temp = W.getOperandFactory().newTempOperand(PXDT_UInt32, 1);
  const PXOperand *E = memoryOf(F).getLocalMemoryOperand(Temp, 2, PXDT_None, 4, Element);
  EXPECT_EQ(E->indexOperand, Temp);
  EXPECT_EQ(E->indexScale, 4u);
  EXPECT_EQ(E->dataType, PXDT_Int32) << "the pointee's type";
  EXPECT_EQ(F.List.size(), Before) << "a temporary needs no copy";

  // Anything else is first copied into a temporary.
  const PXOperand *Argument = W.getOperand(F.value("k", "i"));
  const PXOperand *Copied = memoryOf(F).getLocalMemoryOperand(Argument, 0, PXDT_Int32, 1, Element);
  ASSERT_EQ(F.List.size(), Before + 1);
  EXPECT_EQ(F.List.instructions().back()->opcode, 190u);
  // The operand has to index through the very temporary the move writes; any other index would
  // leave the copy unused.
  EXPECT_EQ(F.List.instructions().back()->destination, Copied->indexOperand);
  EXPECT_EQ(Copied->indexOperand->registerKind, 0u);
}

// %out points to global memory, so no local buffer lies behind it. The look-up reports one error
// naming the kernel and still returns an operand, so the caller can go on while the compile is
// already failed.
TEST_F(LocalOperands, UnknownBuffersAreRefusedNotGuessed) {
  EXPECT_FALSE(Errors.hasErrors());
  const PXOperand *E =
      memoryOf(F).getLocalMemoryOperand(W.getOperandFactory().getRegisterOperand(0, PXDT_Int32), 0,
                                        PXDT_Int32, 1, F.value("k", "out"));
  ASSERT_EQ(Errors.errors().size(), 1u);
  EXPECT_NE(Errors.firstError().find("Kernel \"k\" reaches local memory through a pointer whose "
                                     "buffer cannot be known"),
            StringRef::npos)
      << Errors.firstError().str();
  EXPECT_NE(E, nullptr) << "never a null operand";
}

// Pointers with several possible roots. @ro is only ever read, so it has a
// buffer of its own; @a and @b lie in the shared static buffer.
const char LocalChoices[] = R"(
@a = internal addrspace(3) global [8 x i32] undef, align 4
@b = internal addrspace(3) global [8 x i32] undef, align 4
@ro = internal addrspace(3) global [8 x i32] undef, align 4
declare void @escape([2 x i32 addrspace(3)*]*)
define void @helper(i32 addrspace(3)* %s) {
  store i32 1, i32 addrspace(3)* %s
  ret void
}
define spir_kernel void @k(i1 %c, i32 %i, i64 %raw) {
entry:
  %pa = getelementptr [8 x i32], [8 x i32] addrspace(3)* @a, i32 0, i32 0
  %pb = getelementptr [8 x i32], [8 x i32] addrspace(3)* @b, i32 0, i32 2
  %pro = getelementptr [8 x i32], [8 x i32] addrspace(3)* @ro, i32 0, i32 0
  call void @helper(i32 addrspace(3)* %pa)
  call void @helper(i32 addrspace(3)* %pb)
  %sel = select i1 %c, i32 addrspace(3)* %pa, i32 addrspace(3)* %pb
  %selgep = getelementptr i32, i32 addrspace(3)* %sel, i32 %i
  store i32 2, i32 addrspace(3)* %selgep
  %withnull = select i1 %c, i32 addrspace(3)* %pa, i32 addrspace(3)* null
  store i32 3, i32 addrspace(3)* %withnull
  %readonly = select i1 %c, i32 addrspace(3)* %pa, i32 addrspace(3)* %pro
  %v = load i32, i32 addrspace(3)* %readonly
  %fromint = inttoptr i64 %raw to i32 addrspace(3)*
  store i32 %v, i32 addrspace(3)* %fromint
  %kept = alloca [2 x i32 addrspace(3)*]
  %slot0 = getelementptr [2 x i32 addrspace(3)*], [2 x i32 addrspace(3)*]* %kept, i32 0, i32 0
  store i32 addrspace(3)* %pa, i32 addrspace(3)** %slot0
  %slot = getelementptr [2 x i32 addrspace(3)*], [2 x i32 addrspace(3)*]* %kept, i32 0, i32 %i
  %fromarray = load i32 addrspace(3)*, i32 addrspace(3)** %slot
  store i32 4, i32 addrspace(3)* %fromarray
  %lost = alloca [2 x i32 addrspace(3)*]
  %lost0 = getelementptr [2 x i32 addrspace(3)*], [2 x i32 addrspace(3)*]* %lost, i32 0, i32 0
  store i32 addrspace(3)* %pb, i32 addrspace(3)** %lost0
  call void @escape([2 x i32 addrspace(3)*]* %lost)
  %lostslot = getelementptr [2 x i32 addrspace(3)*], [2 x i32 addrspace(3)*]* %lost, i32 0, i32 %i
  %fromescaped = load i32 addrspace(3)*, i32 addrspace(3)** %lostslot
  store i32 5, i32 addrspace(3)* %fromescaped
  ret void
}
)";

// A pointer resolves when each root it may have lies in the shared static buffer. The parameter %s
// of @helper gets its roots from the two call sites, and the null arm of %withnull adds none. The
// failing rows mix in another buffer or an unknown root: %readonly may be @ro, %fromint comes from
// an integer, and %fromescaped is loaded from an array passed to @escape, which has no body and
// could have stored something else.
TEST(MemoryServices, LocalPointersWithSeveralRoots) {
  struct Row {
    const char *function;
    const char *pointer;
    bool resolves; // to the shared static buffer
  };
  const Row Rows[] = {
      {"helper", "s", true},       {"k", "selgep", true},    {"k", "withnull", true},
      {"k", "fromarray", true},    {"k", "readonly", false}, {"k", "fromint", false},
      {"k", "fromescaped", false},
  };
  for (const Row &R : Rows) {
    WriterFixture F{LocalChoices, test::OpenCLModule, "k"};
    CompileErrorChannel Errors{F.Ctx};
    PXFunctionWriter &W = F.Writer;
    W.records().resetKernelMemoryState();
    W.records().getMemoryState().localVariables = {F.M->getGlobalVariable("a", true),
                                                   F.M->getGlobalVariable("b", true),
                                                   F.M->getGlobalVariable("ro", true)};
    W.records().placeLocalVariables();
    // The %readonly row depends on this: were @ro placed in bank 0 with @a and @b, the select
    // would have a single buffer and resolve.
    ASSERT_NE(W.records().findLocalBuffer(F.M->getGlobalVariable("ro", true))->bank, 0u);
    const PXOperand *E =
        memoryOf(F).getLocalMemoryOperand(W.getOperandFactory().getRegisterOperand(0, PXDT_Int32),
                                          0, PXDT_Int32, 1, F.value(R.function, R.pointer));
    ASSERT_NE(E, nullptr) << R.pointer;
    EXPECT_EQ(Errors.hasErrors(), !R.resolves) << R.pointer;
    if (R.resolves)
      EXPECT_EQ(E->bank, 0u) << R.pointer;
    else
      EXPECT_NE(Errors.firstError().find("Kernel \"k\" reaches local memory"), StringRef::npos)
          << R.pointer << ": " << Errors.firstError().str();
  }
}

// A local pointer kept in a private context structure that a helper reads
// back: it is one of the local pointers the program stores, unless a local
// pointer may reach memory another way.
std::string localContext(const char *Extra) {
  // Extra goes in after %p is stored into the slot and before @use is called, so its text can name
  // %slot, %pa, %raw and %c and takes effect before the helper reads the slot. It is pasted as IR:
  // each line needs its own line break, and new names must not clash with those above.
  return std::string(R"(
%ctx = type { [4 x i32], i32 addrspace(3)* }
@a = internal addrspace(3) global [8 x i32] undef, align 4
@b = internal addrspace(3) global [8 x i32] undef, align 4
declare void @opaque(%ctx*)
define void @use(%ctx* %c) {
  %slot = getelementptr %ctx, %ctx* %c, i32 0, i32 1
  %t = load i32 addrspace(3)*, i32 addrspace(3)** %slot
  store i32 1, i32 addrspace(3)* %t
  ret void
}
define spir_kernel void @k(i64 %raw, i1 %cond) {
  %c = alloca %ctx
  %slot = getelementptr %ctx, %ctx* %c, i32 0, i32 1
  %pa = getelementptr [8 x i32], [8 x i32] addrspace(3)* @a, i32 0, i32 0
  %pb = getelementptr [8 x i32], [8 x i32] addrspace(3)* @b, i32 0, i32 2
  %p = select i1 %cond, i32 addrspace(3)* %pa, i32 addrspace(3)* %pb
  store i32 addrspace(3)* %p, i32 addrspace(3)** %slot
)") + Extra +
         R"(
  call void @use(%ctx* %c)
  ret void
}
)";
}

TEST(MemoryServices, LocalPointersKeptInAContext) {
  struct Row {
    const char *name;
    const char *extra;
    bool resolves;
  };
  // The first row resolves because the only local pointer stored is %p, a choice between @a and
  // @b. Each other row adds one way for the slot to hold something the plain pointer stores do not
  // show: a pointer of unknown origin, an address written as an i64, a vector with the pointer in
  // a lane, or a write made by a function without a body.
  const Row Rows[] = {
      {"stored pointers only", "", true},
      {"a pointer made from an integer",
       "  %n = inttoptr i64 %raw to i32 addrspace(3)*\n"
       "  store i32 addrspace(3)* %n, i32 addrspace(3)** %slot\n",
       false},
      {"a pointer seen as an integer",
       "  %i = ptrtoint i32 addrspace(3)* %pa to i64\n"
       "  %ip = bitcast i32 addrspace(3)** %slot to i64*\n"
       "  store i64 %i, i64* %ip\n",
       false},
      {"a pointer stored as a lane",
       "  %v = insertelement <2 x i32 addrspace(3)*> undef, i32 addrspace(3)* %pa, i32 0\n"
       "  %vp = bitcast i32 addrspace(3)** %slot to <2 x i32 addrspace(3)*>*\n"
       "  store <2 x i32 addrspace(3)*> %v, <2 x i32 addrspace(3)*>* %vp\n",
       false},
      {"the context handed to code without a body", "  call void @opaque(%ctx* %c)\n", false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.name);
    WriterFixture F{localContext(R.extra), test::OpenCLModule, "k"};
    CompileErrorChannel Errors{F.Ctx};
    PXFunctionWriter &W = F.Writer;
    W.records().resetKernelMemoryState();
    W.records().getMemoryState().localVariables = {F.M->getGlobalVariable("a", true),
                                                   F.M->getGlobalVariable("b", true)};
    W.records().placeLocalVariables();
    // The look-up is for %t inside the helper, whose own code shows just a load through a
    // parameter; the answer has to come from the stores elsewhere in the module.
    const PXOperand *E =
        memoryOf(F).getLocalMemoryOperand(W.getOperandFactory().getRegisterOperand(0, PXDT_Int32),
                                          0, PXDT_Int32, 1, F.value("use", "t"));
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(Errors.hasErrors(), !R.resolves);
    if (R.resolves) {
      EXPECT_EQ(E->bank, 0u);
    }
  }
}

// An immediate index and the constant offset add up in components: 2 * 1 + 3 = 5, and 5 = 1 * 4 +
// 1 puts the element one register past 10, starting at lane y. Unlike in the local memory look-up,
// the index is not divided by 4. The bank and, with PXDT_None, the data type come from the buffer
// operand.
TEST(MemoryServices, BufferElementOperands) {
  WriterFixture F{"", test::OpenCLModule};
  PXFunctionWriter &W = F.Writer;
  PXOperand Proto;
  Proto.registerKind = 2;
  Proto.dataType = PXDT_Float32;
  Proto.componentCount = 8;
  Proto.registerNumber = 10;
  Proto.swizzle = 1672;
  Proto.bank = 18;
  const PXOperand *B = W.getOperandFactory().makeOperand(Proto);
  const PXOperand *E = memoryOf(F).getBufferElementOperand(
      B, W.getOperandFactory().getRegisterOperand(2, PXDT_Int32), 3, PXDT_None, 1, 2);
  // Components 5 and 6: register 11, lanes y z.
  EXPECT_EQ(E->registerNumber, 11u);
  EXPECT_EQ(E->swizzle, 1105u);
  EXPECT_EQ(E->componentCount, 2u);
  EXPECT_EQ(E->bank, 18u);
  EXPECT_EQ(E->dataType, PXDT_Float32);
  EXPECT_EQ(E->indexOperand, nullptr);

  // For this kind the register number moves by 4 for each register of four components. Component 5
  // is in the second register, so the number is 10 + 4 = 14, where kind 2 above got 11. With a
  // null index the constant offset stands alone.
  Proto.registerKind = 23; // counts registers per component
  const PXOperand *PerComponent = W.getOperandFactory().makeOperand(Proto);
  EXPECT_EQ(memoryOf(F)
                .getBufferElementOperand(PerComponent, nullptr, 5, PXDT_Int32, 1, 1)
                ->registerNumber,
            14u);
}

// One form of address arithmetic: whether the base has one word or two and whether the index is
// scaled, with the opcode and source count expected of the returned instruction.
struct EmitterRow {
  const char *name;
  bool pointers32;
  bool scaled;
  uint32_t opcode;
  unsigned sources;
};

// Source counts follow from the parts: a two-word base gives 2, the offset 1 and the scale 1, so
// the scaled two-word form has 4 sources and the plain one-word form 2. A scale of 1 selects the
// opcode without a scale source.
TEST(MemoryServices, AddressArithmetic) {
  const EmitterRow Rows[] = {
      {"two words", false, false, 1, 3},
      {"two words, scaled", false, true, 6, 4},
      {"one word", true, false, 0, 2},
      {"one word, scaled", true, true, 5, 3},
  };
  for (const EmitterRow &R : Rows) {
    WriterFixture F{"", test::OpenCLModule};
    PXFunctionWriter &W = F.Writer;
    // The width is told by the base operand's component count, 1 or 2; the module is set up alike
    // for each row.
    const PXOperand *Base = W.getOperandFactory().newTempOperand(PXDT_Int32, R.pointers32 ? 1 : 2);
    const PXOperand *Offset = W.getOperandFactory().getRegisterOperand(16, PXDT_Int32);
    PXInst *I = memoryOf(F).emitAddressArithmetic(
        Base, Offset,
        R.scaled ? W.getOperandFactory().getRegisterOperand(4, PXDT_Int32)
                 : W.getOperandFactory().getRegisterOperand(1, PXDT_Int32));
    EXPECT_EQ(I->opcode, R.opcode) << R.name;
    EXPECT_EQ(I->sourceCount(), R.sources) << R.name;
  }
}

// A one-word address has no high word to pass, so an immediate zero takes source 0 of each access.
// A two-word address in space 5 must instead hand over its own component 1, since a zero there
// would cut the address to its low word.
TEST(MemoryServices, HighAddressWordUnder32BitPointers) {
  WriterFixture F{"", test::OpenCLModule, "", DataLayout64, /*Pointers32=*/true};
  PXFunctionWriter &W = F.Writer;
  const PXOperand *Address = W.getOperandFactory().newTempOperand(PXDT_Int32, 1);
  const PXOperand *Data = W.getOperandFactory().newTempOperand(PXDT_Int32, 1);
  const PXOperand *Zero = W.getOperandFactory().getRegisterOperand(0, PXDT_UInt32);
  EXPECT_EQ(memoryOf(F).emitMemoryLoad(Address, 1, PXMO_Monotonic, PXMS_System, false)->sources[0],
            Zero);
  EXPECT_EQ(
      memoryOf(F).emitMemoryStore(Address, Data, 1, PXMO_Monotonic, PXMS_System, false)->sources[0],
      Zero);
  EXPECT_EQ(memoryOf(F).emitBufferStore(Address, Data, 1, 1, false)->sources[0], Zero);
  // OpenCL's address space 5 holds 64-bit addresses whatever the pointers.
  const PXOperand *Wide = W.getOperandFactory().newTempOperand(PXDT_Int32, 2);
  EXPECT_EQ(memoryOf(F).emitBufferStore(Wide, Data, 1, 5, false)->sources[0],
            W.getOperandFactory().getComponentOperand(Wide, 1));
  EXPECT_TRUE(W.records().getMemoryState().usesGlobalAtomics);
}

// One immediate stands for 8 components, so it is first moved into a temporary of that width, and
// the store reads the temporary as source 4. The move has to come first in the list, because the
// store uses its result.
TEST(MemoryServices, WideImmediatesAreStoredFromATemporary) {
  WriterFixture F{"", test::OpenCLModule};
  PXFunctionWriter &W = F.Writer;
  const PXOperand *Address = W.getOperandFactory().newTempOperand(PXDT_Int32, 2);
  PXInst *Store =
      memoryOf(F).emitMemoryStore(Address, W.getOperandFactory().getRegisterOperand(0, PXDT_Int32),
                                  8, PXMO_Release, PXMS_WorkGroup, true);
  ASSERT_EQ(F.List.size(), 2u);
  const PXInst *Move = F.List.instructions()[0];
  EXPECT_EQ(Move->opcode, 190u);
  EXPECT_EQ(Move->destination->componentCount, 8u);
  EXPECT_EQ(Store->sources[4], Move->destination);
  EXPECT_EQ(Store->flags & 0x1, 0x1u) << "the wide flag";
}

//===----------------------------------------------------------------------===//
// Private stores that cross a word
//===----------------------------------------------------------------------===//

const char Private[] = R"(
define spir_kernel void @k(i32 %i, i16 %h, i32 %w) {
  %bytes = alloca [16 x i8], align 4
  %p = getelementptr [16 x i8], [16 x i8]* %bytes, i32 0, i32 %i
  %hp = bitcast i8* %p to i16*
  store i16 %h, i16* %hp, align 1
  %wp = bitcast i8* %p to i32*
  store i32 %w, i32* %wp, align 1
  ret void
}
)";

// Writes into private elements (register kind 14) made by the given store.
unsigned privateWrites(WriterFixture &F, size_t From) {
  // Counts from position From to the end of the list, so callers take the list size before
  // emitting to leave earlier writes out. An instruction with a null destination adds nothing.
  unsigned Writes = 0;
  for (size_t I = From; I < F.List.size(); ++I) {
    const PXOperand *D = F.List.instructions()[I]->destination;
    Writes += D && D->registerKind == 14;
  }
  return Writes;
}

TEST(MemoryServices, PrivateStoresNeverCrossAWord) {
  WriterFixture F{Private, test::OpenCLModule, "k"};
  CompileErrorChannel Errors{F.Ctx};
  PXFunctionWriter &W = F.Writer;
  W.records().resetKernelMemoryState();
  // The stores have no names to look up, so each is found as the single user of its bitcast
  // pointer.
  auto *Half = cast<StoreInst>(F.value("k", "hp")->user_back());
  auto *Word = cast<StoreInst>(F.value("k", "wp")->user_back());
  const PXOperand *Address = W.getOperand(F.value("k", "p"));
  ASSERT_EQ(Address->pointerClass, PXPC_MemoryAddress) << "a byte address";

  // A 2-byte store of alignment 1 may start at byte 3: a byte at a time.
  size_t Start = F.List.size();
  // From byte 3 the first byte falls in word 0 and the second in word 1, so one write into a
  // single word cannot serve both. The index %i is known only at run time, so the split cannot
  // depend on where the store really starts.
  memoryOf(F).emitStore(W.getOperand(Half->getValueOperand()), Address, 1, Half, 0);
  EXPECT_EQ(privateWrites(F, Start), 2u);

  // An under-aligned word: four bytes, each merged into its own word.
  Start = F.List.size();
  memoryOf(F).emitStore(W.getOperand(Word->getValueOperand()), Address, 1, Word, 0);
  EXPECT_EQ(privateWrites(F, Start), 4u);
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

//===----------------------------------------------------------------------===//
// printf strings
//===----------------------------------------------------------------------===//

const char Printf[] = R"(
@a = internal addrspace(2) constant [3 x i8] c"a\0A\00", align 1
@b = internal addrspace(2) constant [3 x i8] c"b\0A\00", align 1
@a2 = internal addrspace(2) constant [3 x i8] c"a\0A\00", align 1
@kept = internal addrspace(2) global [3 x i8] c"k\0A\00", align 1
declare i32 @printf(i8 addrspace(2)*, ...)
define spir_kernel void @k() {
  %1 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr ([3 x i8], [3 x i8] addrspace(2)* @b, i32 0, i32 0))
  %2 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr ([3 x i8], [3 x i8] addrspace(2)* @a, i32 0, i32 0))
  %3 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr ([3 x i8], [3 x i8] addrspace(2)* @a2, i32 0, i32 0))
  %4 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr ([3 x i8], [3 x i8] addrspace(2)* @kept, i32 0, i32 0))
  ret void
}
)";

// @a and @a2 hold the same text and share number 1, so four printf calls leave three entries. The
// numbers do not follow the calls: @b is printed first and still gets 2. Comparing the whole map
// also rules out an extra entry.
TEST(MemoryServices, PrintfStringsAreNumberedOnce) {
  WriterFixture F{Printf, test::OpenCLModule, "k"};
  CompileErrorChannel Errors{F.Ctx};
  PXFunctionWriter &W = F.Writer;
  W.records().resetKernelMemoryState();
  W.records().placeModuleGlobals(F.fn("k"));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  const std::map<std::string, uint32_t> Expected = {{"a\n", 1}, {"b\n", 2}, {"k\n", 3}};
  EXPECT_EQ(W.records().getMemoryState().printfStrings, Expected);

  // Used only by printf: the constant bank; not constant: a slot of bank 2
  // whose data the record writer places.
  const PXOperand *A =
      W.getOperandFactory().getValueMap().lookup(F.M->getGlobalVariable("a", true));
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->pointerClass, PXPC_OperandStorage);
  EXPECT_NE(W.records().getMemoryState().globalOperandMap.lookup(F.M->getGlobalVariable("a", true)),
            nullptr);
  GlobalVariable *Kept = F.M->getGlobalVariable("kept", true);
  const PXOperand *K = W.getOperandFactory().getValueMap().lookup(Kept);
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K->bank, 2u);
  EXPECT_EQ(K->swizzle, 584u);
  // Compares pointers: the large-constant entry has to be the same operand the value map gives, so
  // that the placed data and the code that reads it refer to one slot.
  EXPECT_EQ(W.records().getMemoryState().largeConstants.lookup(Kept), K);
}

//===----------------------------------------------------------------------===//
// Generic pointers resolved at run time
//===----------------------------------------------------------------------===//

// A helper taking a generic pointer, called with local memory, private
// memory or both; %gg is global memory only.
std::string genericModule(bool Local, bool Private) {
  // The calls added below are what tells which spaces %q may point into. Both casts are written
  // whatever the flags, so a cast that is not passed on must not count as a possible space. With
  // both flags false @k has no caller.
  std::string IR = R"(
@lv = internal addrspace(3) global [4 x i32] undef, align 4
define spir_kernel void @main(i32 addrspace(1)* %g) {
  %a = alloca [4 x i32], align 4
  %pa = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 0
  %ga = addrspacecast i32* %pa to i32 addrspace(4)*
  %gl = addrspacecast i32 addrspace(3)* getelementptr ([4 x i32], [4 x i32] addrspace(3)* @lv, i32 0, i32 0) to i32 addrspace(4)*
)";
  if (Local)
    IR += "  call void @k(i32 addrspace(1)* %g, i32 addrspace(4)* %gl, i32 0)\n";
  if (Private)
    IR += "  call void @k(i32 addrspace(1)* %g, i32 addrspace(4)* %ga, i32 0)\n";
  IR += R"(  ret void
}
define void @k(i32 addrspace(1)* %g, i32 addrspace(4)* %q, i32 %v) {
  %x = load i32, i32 addrspace(4)* %q, align 4
  %gg = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  store i32 %v, i32 addrspace(4)* %gg, align 4
  ret void
}
)";
  return IR;
}

// A generic pointer standing for storage the writer addresses as operands,
// with its space tag in component 2.
const PXOperand *bindOperandStorage(PXFunctionWriter &W, Value *P) {
  // Three components hold two address words and the tag. The binding has to be made before the
  // load or store is translated, so that the translator finds this operand for the pointer.
  PXOperand Proto;
  Proto.registerKind = 0;
  Proto.dataType = PXDT_Int32;
  Proto.componentCount = 3;
  Proto.registerNumber = 40;
  Proto.pointerClass = PXPC_OperandStorage;
  return W.bindValueToOperand(P, W.getOperandFactory().makeOperand(Proto));
}

std::vector<uint32_t> listedOpcodes(const PXInstList &L, size_t From) {
  std::vector<uint32_t> Codes;
  for (size_t I = From; I < L.size(); ++I)
    Codes.push_back(L.instructions()[I]->opcode);
  return Codes;
}

// The private-only row expects a single case, even though @main also casts a local pointer that it
// does not pass on. Its sequence starts with 4 for the joined address, 161 for the selector, 163
// for the default arm and 162 for the case. Where local memory is possible the whole load is
// refused, even if private memory is possible too.
TEST(MemoryServices, GenericLoadsSwitchOnTheSpaceTag) {
  struct Row {
    bool local;
    bool priv;
    std::vector<uint32_t> opcodes; // empty: refused
  };
  // The address words joined, the selector, the default arm, then the
  // case of each space the pointer may point into (private: tag 0).
  const Row Rows[] = {
      {false, true, {4, 161, 163, 162, 76, 190, 142, 164}},
      // Local memory behind a pointer of no single root: no buffer to guess.
      {true, false, {}},
      {true, true, {}},
  };
  for (const Row &R : Rows) {
    WriterFixture F{genericModule(R.local, R.priv), test::OpenCLModule, "k"};
    CompileErrorChannel Errors{F.Ctx};
    PXFunctionWriter &W = F.Writer;
    W.records().resetKernelMemoryState();
    W.records().getMemoryState().localVariables = {F.M->getGlobalVariable("lv", true)};
    W.records().placeLocalVariables();
    bindOperandStorage(W, F.value("k", "q"));
    size_t Start = F.List.size();
    memoryOf(F).translateLoad(cast<LoadInst>(F.value("k", "x")));
    if (R.opcodes.empty()) {
      EXPECT_TRUE(Errors.hasErrors());
      continue;
    }
    EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
    EXPECT_EQ(listedOpcodes(F.List, Start), R.opcodes) << R.local << R.priv;
  }
}

// %gg is cast from a global pointer, so neither local nor private memory can be a case, although
// the binding presents it as operand storage. That has to surface as exactly one error, which
// names the function.
TEST(MemoryServices, GenericStoresIntoNoSwitchableSpaceFail) {
  WriterFixture F{genericModule(true, true), test::OpenCLModule, "k"};
  CompileErrorChannel Errors{F.Ctx};
  PXFunctionWriter &W = F.Writer;
  W.records().resetKernelMemoryState();
  bindOperandStorage(W, F.value("k", "gg"));
  size_t Start = F.List.size();
  auto *Store = cast<StoreInst>(F.value("k", "gg")->user_back());
  memoryOf(F).translateStore(Store);
  // Global memory only: a switch without cases would drop the store.
  ASSERT_EQ(Errors.errors().size(), 1u);
  EXPECT_NE(Errors.firstError().find("generic pointer"), StringRef::npos);
  EXPECT_NE(Errors.firstError().find("\"k\""), StringRef::npos);
  // Opcode 161 is the selector of the switch, so its absence shows that no part-built switch is
  // left in the list.
  for (uint32_t Opcode : listedOpcodes(F.List, Start))
    EXPECT_NE(Opcode, 161u);
}

} // namespace
