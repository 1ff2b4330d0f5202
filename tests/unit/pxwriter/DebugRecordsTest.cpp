// The debug records handed to the back end: the record of each entry kind,
// a kernel's list in number order, the scope numbers of its instructions,
// and whole kernels written with debug information.
#include "DebugFixture.h"
#include "WriterPassRun.h"

#include "kld_polyvex.h"
#include "pxwriter/KernelRecordRelease.h"
#include "pxwriter/RecordAllocation.h"

#include "llvm/IR/DebugInfoMetadata.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc::test {
namespace {

// "tag 0x24: 0x3=int 0x3b=0 0xb=4 ..." with references as "->n" and
// locations as "@form".
std::string describe(const PolyvexDebugDie *Die) {
  if (!Die)
    return "none";
  char Text[64];
  // The longest text written here is the tag or a code as eight hex digits, so 64 bytes leave
  // ample room; attribute values go straight into the string and are not bound by the buffer.
  std::snprintf(Text, sizeof(Text), "tag 0x%x:", Die->tag);
  std::string Out = Text;
  for (const PolyvexDebugAttribute *A = Die->attributes; A; A = A->next) {
    std::snprintf(Text, sizeof(Text), " 0x%x", A->code);
    Out += Text;
    // The form picks which part of the value may be read: 0 the string, 1 a plain word, 2 a word
    // holding another record's number. Code 0x49 with form 2 and word 7 prints " 0x49->7". For
    // other forms the value is raw bytes, so just the form is printed and tests decode the bytes
    // themselves.
    if (A->form == 0)
      Out += std::string("=") + A->value.string;
    else if (A->form == 1)
      Out += "=" + std::to_string(A->value.word);
    else if (A->form == 2)
      Out += "->" + std::to_string(A->value.word);
    else
      Out += "@" + std::to_string(A->form);
  }
  return Out;
}

// A null record counts as one without attributes, and a missing code gives null, so a caller must
// check the result before reading its value. If a code occurred twice, the first in list order
// would win.
const PolyvexDebugAttribute *findAttribute(const PolyvexDebugDie *Die, uint32_t Code) {
  for (const PolyvexDebugAttribute *A = Die ? Die->attributes : nullptr; A; A = A->next)
    if (A->code == Code)
      return A;
  return nullptr;
}

TEST(DebugRecords, RecordsOfTypes) {
  DebugFixture F(R"(
!10 = !DICompositeType(tag: DW_TAG_array_type, baseType: !3, size: 32, elements: !11)
!11 = !{!12}
!12 = !DISubrange(count: 4)
!13 = !DICompositeType(tag: DW_TAG_array_type, baseType: !2, size: 128, elements: !11)
!14 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !2, size: 64)
)");
  PXDebugInfoBuilder &B = F.Builder;
  // The entries must exist before their numbers are asked for or records are built from them, so
  // this comes ahead of everything else in the test.
  B.buildModuleEntries();
  auto Built = [&](PXDebugEntry *E) {
    B.buildDie(E);
    return describe(E->die);
  };
  auto *Pointer = cast<PXDebugDerivedType>(F.type(14));
  // The address space variants are set on clones, so the entry of !14 itself stays as it was and
  // can still be checked as the plain pointer in the rows below.
  auto *Global = cast<PXDebugDerivedType>(B.cloneEntry(Pointer));
  Global->addressSpace = 1;
  auto *Local = cast<PXDebugDerivedType>(B.cloneEntry(Pointer));
  Local->addressSpace = 3;
  Local->memoryBank = 2;
  Local->elementRegisterCount = 4;
  // References print as entry numbers, which the builder assigns, so the expected text is put
  // together from the builder's answers instead of fixed numbers.
  std::string Int = std::to_string(B.getEntryNumber(F.type(2)));
  std::string Char = std::to_string(B.getEntryNumber(F.type(3)));
  // Sizes are in bytes: int has 32 bits, hence 0xb=4. Both arrays give 0xb=16, since four elements
  // take one 4-byte register each, even for char[4] whose metadata says 32 bits. The 32-bit stride
  // appears for char alone, because its 8-bit element is smaller than the register it occupies.
  // Local's 0x2664=4 is the elementRegisterCount set above.
  struct Row {
    PXDebugEntry *entry;
    std::string text;
  } Rows[] = {
      {F.type(2), "tag 0x24: 0x3=int 0x3b=0 0xb=4 0x3e=5"},
      {B.getVoidType(), "tag 0x3b: 0x3b=0 0xb=4 0x38=4"},
      // char[4]: one register per element, so a stride.
      {F.type(10), "tag 0x1: 0x3b=0 0xb=16 0x49->" + Char + " 0x2e=32"},
      {F.type(13), "tag 0x1: 0x3b=0 0xb=16 0x49->" + Int},
      {Pointer, "tag 0xf: 0x3b=0 0xb=8 0x49->" + Int},
      {Global, "tag 0xf: 0x3b=0 0xb=8 0x49->" + Int + " 0x33=1"},
      {Local, "tag 0xf: 0x3b=0 0xb=8 0x49->" + Int + " 0x2663@3 0x2664=4 0x33=3"},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Built(R.entry), R.text);

  // The subrange of an array is its child.
  PXDebugEntry *Range = F.type(10)->children.at(0);
  // The subrange is not passed to Built, so its record has to exist as a result of the work done
  // for the array. A count of 4 becomes the inclusive bounds 0 and 3.
  EXPECT_EQ(describe(Range->die), "tag 0x21: 0x22=0 0x2f=3");
  EXPECT_EQ(Range->die->parentNumber, B.getEntryNumber(F.type(10)));

  // The local pointer's location is memory of its bank.
  const PolyvexDebugAttribute *Where = findAttribute(Local->die, 0x2663);
  // The bytes of this location start with one operand, followed directly by 32-bit words. The bank
  // checked below is the memoryBank of 2 given to Local.
  const auto &Block = *reinterpret_cast<const PolyvexOperand *>(Where->value.bytes);
  EXPECT_EQ(Block.regKind, 20u);
  EXPECT_EQ(Block.bank, 2u);
  EXPECT_EQ(Block.swizzle, 0x0fu);
  EXPECT_EQ(Block.regNumber, 0u);
  uint32_t Words[2];
  // The words begin right behind the operand, at offset sizeof(PolyvexOperand). A change in that
  // struct's size moves them, so the offset is computed and not written as a number.
  std::memcpy(Words, Where->value.bytes + sizeof(PolyvexOperand), sizeof(Words));
  EXPECT_EQ(Words[0], 1u);
  EXPECT_EQ(Words[1], 1u);
  EXPECT_EQ(Where->locationFlag, 0u);
  EXPECT_EQ(Where->reserved20, 0u) << "zero-filled";
}

// A kernel's debug records in list order.
std::vector<const PolyvexDebugDie *> recordsOf(const ComputeKernel &K) {
  std::vector<const PolyvexDebugDie *> List;
  // debugInfo is an untyped pointer to a head cell, and that cell holds the pointer to the first
  // record, hence the cast to a pointer to a pointer and the extra dereference. A null debugInfo
  // means there is no head cell, and the result is empty.
  if (K.debugInfo)
    for (auto *D = *static_cast<PolyvexDebugDie *const *>(K.debugInfo); D; D = D->next)
      List.push_back(D);
  return List;
}

// One kernel as the writer would hand it over, with the builder's entries already made. A test
// sets the instructions, calls finishKernel and then reads the records from K.debugInfo and the
// scope numbers from K.insts.
struct KernelFixture : DebugFixture {
  ComputeKernel K = ComputeKernel();
  // K.linkName points into this array, which is why it is a writable member and not a literal: a
  // test can change the letter after construction and finishKernel sees the new name. It must live
  // as long as K.
  char LinkName[2] = "k";
  KernelFixture() : DebugFixture(ScopeKernel) {
    Builder.buildModuleEntries();
    K.linkName = LinkName;
  }
  // The two members come from different allocators: the records go back through their own release
  // function, the instructions through free to match the calloc in setInstructions. Tests of
  // failed kernels leave debugInfo null, so the release function is also called with null.
  ~KernelFixture() {
    releaseKernelDebugRecords(K.debugInfo);
    std::free(K.insts);
  }
  // Instructions with the given scopes (null for none) and opcodes.
  void setInstructions(const std::vector<std::pair<const MDNode *, uint32_t>> &Insts,
                       const MDNode *InlinedAt = nullptr, size_t InlinedIndex = ~size_t(0)) {
    // One zeroed block holds the whole list, so fields not set below, scopeNumber among them,
    // start at 0. The destructor frees the block that K.insts points to at the end, so call this
    // once per fixture.
    K.insts = static_cast<PolyvexInst *>(std::calloc(Insts.size(), sizeof(PolyvexInst)));
    for (size_t I = 0; I < Insts.size(); ++I) {
      K.insts[I].scope = Insts[I].first;
      K.insts[I].opcode = Insts[I].second;
      // The default index of ~0 is larger than any position in the list, so without the last
      // argument no instruction gets an inlined-at location.
      K.insts[I].inlinedAt = I == InlinedIndex ? InlinedAt : nullptr;
      // The list is linked in both directions and ends in null on either side, since scope numbers
      // are passed from later instructions to earlier ones.
      K.insts[I].next = I + 1 < Insts.size() ? &K.insts[I + 1] : nullptr;
      K.insts[I].prev = I ? &K.insts[I - 1] : nullptr;
    }
  }
  std::vector<const PolyvexDebugDie *> records() const { return recordsOf(K); }
  uint32_t number(unsigned Node) { return Builder.getEntryNumber(Builder.lookupNode(node(Node))); }
};

TEST(DebugRecords, AKernelsRecordsInNumberOrder) {
  KernelFixture F;
  // A single instruction without a scope is enough here: the kernel's records come from its debug
  // entries and are complete even if no instruction refers to them.
  F.setInstructions({{nullptr, 0}});
  F.Builder.finishKernel(F.K);
  std::vector<const PolyvexDebugDie *> List = F.records();
  ASSERT_FALSE(List.empty());
  EXPECT_EQ(describe(List[0]), "tag 0x11: 0x3=k.cl 0x1b=/src 0x25=clang 14 0x13=21");
  // A parent number of 0 stands for no parent; danglingNumbers relies on the same rule.
  EXPECT_EQ(List[0]->parentNumber, 0u);
  // The comparison is strict, so it rules out a record listed twice as well as one out of order.
  for (size_t I = 1; I < List.size(); ++I)
    EXPECT_LT(List[I - 1]->number, List[I]->number);

  std::map<uint32_t, const PolyvexDebugDie *> ByNumber;
  for (const PolyvexDebugDie *D : List)
    ByNumber[D->number] = D;
  // Indexing the map with an unknown number adds a null record instead of failing. That is why the
  // pointer is asserted before use here, while describe turns a null into "none" and so into a
  // readable mismatch.
  const PolyvexDebugDie *Kernel = ByNumber[F.number(10)];
  ASSERT_NE(Kernel, nullptr);
  std::string Void = std::to_string(F.Builder.getEntryNumber(F.Builder.getVoidType()));
  // The last value, 4294967295, is a 32-bit word with all bits set. The return type is a reference
  // to the builder's void entry, so a kernel returning nothing still carries 0x49.
  EXPECT_EQ(describe(Kernel), "tag 0x2e: 0x3=k 0x6e=k_link 0x1b=/src 0x3a=k.cl 0x3b=3 0x27=1 "
                              "0x3f=1 0x49->" +
                                  Void + " 0x52=4294967295");
  EXPECT_EQ(Kernel->parentNumber, F.number(11));
  EXPECT_EQ(describe(ByNumber[F.number(11)]), "tag 0x39: 0x3=(anonymous namespace) 0x3b=0");
  EXPECT_EQ(describe(ByNumber[F.number(17)]), "tag 0xb: 0x1b=/src 0x3a=k.cl 0x3b=4");
  // g's code inlined in the block: its abstract record and the copy's.
  auto *G = cast<PXDebugSubprogram>(F.Builder.lookupNode(F.node(30)));
  const PolyvexDebugDie *Copy = ByNumber[F.Builder.getEntryNumber(G->inlinedInstances.at(0))];
  EXPECT_EQ(describe(Copy),
            "tag 0x1d: 0x31->" + std::to_string(F.number(30)) + " 0x58=k.cl 0x59=5 0x49->" + Void);
  EXPECT_EQ(Copy->parentNumber, F.number(17));
  EXPECT_NE(ByNumber[F.number(30)], nullptr);
  // Variables: a parameter and a local, with no operands outside a write.
  EXPECT_EQ(describe(ByNumber[F.number(13)]),
            "tag 0x5: 0x3=a 0x1b=/src 0x3a=k.cl 0x3b=3 0x49->" + std::to_string(F.number(2)));
  // A local hangs under the block that declares it and not directly under the kernel, so the
  // nesting of the source survives in the parent numbers.
  EXPECT_EQ(ByNumber[F.number(14)]->parentNumber, F.number(17));
}

TEST(DebugRecords, InstructionsTakeTheNumberOfTheirScope) {
  KernelFixture F;
  const MDNode *Block = F.node(17), *Kernel = F.node(10), *Unknown = F.node(900);
  const MDNode *Inlined = F.node(30);
  // Index 4 has opcode 140, which acts as an end. Index 7 names a node without an entry. Index 8
  // is g's code, and the trailing arguments give it the call site !22 as its inlined-at location.
  F.setInstructions({{nullptr, 0},
                     {nullptr, 0},
                     {Block, 0},
                     {nullptr, 0},
                     {nullptr, 140},
                     {nullptr, 0},
                     {Kernel, 0},
                     {Unknown, 0},
                     {Inlined, 0},
                     {nullptr, 0}},
                    F.node(22), 8);
  F.Builder.finishKernel(F.K);
  auto *G = cast<PXDebugSubprogram>(F.Builder.lookupNode(Inlined));
  // C is the number of the inlined copy, not of g itself: an instruction with an inlined-at
  // location belongs to the copy made for that call.
  uint32_t B = F.number(17), S = F.number(10),
           C = F.Builder.getEntryNumber(G->inlinedInstances.at(0));
  // Backwards to the last end or numbered instruction; nothing after the
  // last known scope.
  const uint32_t Expected[] = {B, B, B, 0, 0, S, S, C, C, 0};
  for (size_t I = 0; I < std::size(Expected); ++I)
    EXPECT_EQ(F.K.insts[I].scopeNumber, Expected[I]) << I;
}

TEST(DebugRecords, AnExhaustedHeapIsReportedAndLeavesNoRecords) {
  // A run without failures measures how many allocations a complete list needs: one for each
  // record, one for each attribute and one more for the text of a string. The compile unit, with
  // three strings and one word, needs 1 + 3 * 2 + 1 = 8.
  size_t Allocations = 0;
  {
    KernelFixture F;
    F.setInstructions({{F.node(17), 0}});
    F.Builder.finishKernel(F.K);
    for (const PolyvexDebugDie *D : F.records()) {
      ++Allocations;
      for (const PolyvexDebugAttribute *A = D->attributes; A; A = A->next)
        Allocations += A->form == 0 ? 2 : 1;
    }
  }
  // The points of failure below depend on this count. With too few allocations, half of them would
  // fall among the small fixed values and the middle of the list would go untested.
  ASSERT_GT(Allocations, 10u);
  // Every allocation in turn, the head cell last.
  for (unsigned N : {1u, 2u, 3u, 7u, unsigned(Allocations / 2), unsigned(Allocations + 1)}) {
    SCOPED_TRACE(N);
    KernelFixture F;
    F.setInstructions({{F.node(17), 0}});
    // Failure is switched on after the fixture is complete, so that it strikes within
    // finishKernel. The setting does not belong to the fixture and would outlive it, so it goes
    // back to 0 straight after the call.
    failRecordAllocationAfter(N);
    F.Builder.finishKernel(F.K);
    failRecordAllocationAfter(0);
    EXPECT_EQ(F.firstError(), "Out of memory!");
    // A list cut short must be given up as a whole. A leftover pointer here would also be released
    // again by the fixture's destructor.
    EXPECT_EQ(F.K.debugInfo, nullptr);
  }
}

TEST(DebugRecords, NothingForARecordOfNoDescribedFunction) {
  KernelFixture F;
  // Writing through LinkName renames the kernel that K.linkName refers to. The entry tree does
  // have a subprogram g, but as an inlined helper and not as a kernel.
  F.LinkName[0] = 'g';
  F.setInstructions({{F.node(17), 0}});
  F.Builder.finishKernel(F.K);
  EXPECT_EQ(F.K.debugInfo, nullptr);
  // The instruction has a known scope, yet its number stays at the 0 from calloc: without a
  // matching kernel the instructions are not numbered either.
  EXPECT_EQ(F.K.insts[0].scopeNumber, 0u);
}

// Two kernels sharing the compile unit, int and a helper g inlined into
// both: what one kernel's list holds, the next kernel's list holds again.
constexpr char TwoKernels[] = R"(
define spir_kernel void @first(i32 %a) !dbg !10 {
entry:
  call void @llvm.dbg.value(metadata i32 %a, metadata !13, metadata !DIExpression()), !dbg !20
  %b = add i32 %a, 1, !dbg !21
  call void @llvm.dbg.value(metadata i32 %b, metadata !31, metadata !DIExpression()), !dbg !21
  ret void, !dbg !20
}
define spir_kernel void @second(i32 %a) !dbg !50 {
entry:
  call void @llvm.dbg.value(metadata i32 %a, metadata !53, metadata !DIExpression()), !dbg !60
  %b = add i32 %a, 2, !dbg !61
  call void @llvm.dbg.value(metadata i32 %b, metadata !31, metadata !DIExpression()), !dbg !61
  ret void, !dbg !60
}
declare void @llvm.dbg.value(metadata, metadata, metadata)

!opencl.ocl.version = !{!800}
!800 = !{i32 2, i32 0}
!10 = distinct !DISubprogram(name: "first", scope: !1, file: !1, line: 3, type: !12, scopeLine: 3, spFlags: DISPFlagDefinition, unit: !0)
!12 = !DISubroutineType(types: !18)
!13 = !DILocalVariable(name: "a", arg: 1, scope: !10, file: !1, line: 3, type: !2)
!18 = !{null, !2}
!20 = !DILocation(line: 4, column: 1, scope: !10)
!21 = !DILocation(line: 30, column: 1, scope: !30, inlinedAt: !22)
!22 = distinct !DILocation(line: 5, column: 2, scope: !10)
!30 = distinct !DISubprogram(name: "g", scope: !1, file: !1, line: 29, type: !12, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !32)
!31 = !DILocalVariable(name: "p", arg: 1, scope: !30, file: !1, line: 29, type: !2)
!32 = !{!31}
!50 = distinct !DISubprogram(name: "second", scope: !1, file: !1, line: 10, type: !12, scopeLine: 10, spFlags: DISPFlagDefinition, unit: !0)
!53 = !DILocalVariable(name: "a", arg: 1, scope: !50, file: !1, line: 10, type: !2)
!60 = !DILocation(line: 11, column: 1, scope: !50)
!61 = !DILocation(line: 30, column: 1, scope: !30, inlinedAt: !62)
!62 = distinct !DILocation(line: 12, column: 2, scope: !50)
)";

// Both kernels go through one builder, so entries they share keep their state from the first
// finishKernel to the second. No instructions are set, which leaves insts null; finishKernel has
// to cope with an empty list.
struct TwoKernelFixture : DebugFixture {
  ComputeKernel First = ComputeKernel(), Second = ComputeKernel();
  // The arrays have room for the terminating zero, 5 + 1 and 6 + 1 characters, and the names must
  // match the kernel functions in TwoKernels, by which the builder finds them.
  char FirstName[6] = "first", SecondName[7] = "second";
  TwoKernelFixture() : DebugFixture(TwoKernels) {
    Builder.buildModuleEntries();
    First.linkName = FirstName;
    Second.linkName = SecondName;
  }
  ~TwoKernelFixture() {
    releaseKernelDebugRecords(First.debugInfo);
    releaseKernelDebugRecords(Second.debugInfo);
  }
};

// The references and parents of K's records that name no record of K's.
std::vector<std::string> danglingNumbers(const ComputeKernel &K) {
  std::vector<const PolyvexDebugDie *> List = recordsOf(K);
  // Numbers are gathered in a first pass, since a record may refer to one that comes later in the
  // list.
  std::vector<uint32_t> Numbers;
  for (const PolyvexDebugDie *D : List)
    Numbers.push_back(D->number);
  auto Known = [&](uint32_t N) { return llvm::is_contained(Numbers, N); };
  std::vector<std::string> Dangling;
  for (const PolyvexDebugDie *D : List) {
    // A parent of 0 means none and is skipped. A record is reported once for its parent and once
    // more for each bad reference, so the same record can appear several times in the result.
    if (D->parentNumber && !Known(D->parentNumber))
      Dangling.push_back(describe(D) + " parent " + std::to_string(D->parentNumber));
    for (const PolyvexDebugAttribute *A = D->attributes; A; A = A->next)
      if (A->form == 2 && !Known(A->value.word))
        Dangling.push_back(describe(D));
  }
  return Dangling;
}

TEST(DebugRecords, EachKernelsListHoldsEveryRecordItNames) {
  TwoKernelFixture F;
  // Both kernels are finished before either list is examined, so the test also notices if work on
  // the second kernel spoils the records of the first.
  F.Builder.finishKernel(F.First);
  F.Builder.finishKernel(F.Second);
  ASSERT_FALSE(F.Errors.hasErrors()) << F.firstError();
  for (const ComputeKernel *K : {&F.First, &F.Second}) {
    SCOPED_TRACE(K->linkName);
    // An empty list has no dangling numbers, so the check at the end would pass for a kernel
    // without records. Looking for the shared entries first rules that out.
    std::vector<uint32_t> Numbers;
    for (const PolyvexDebugDie *D : recordsOf(*K))
      Numbers.push_back(D->number);
    // The shared entries: the unit, int, and g's abstract record.
    for (unsigned Shared : {0u, 2u, 30u})
      EXPECT_TRUE(llvm::is_contained(
          Numbers, F.Builder.getEntryNumber(F.Builder.lookupNode(F.node(Shared)))))
          << "!" << Shared;
    EXPECT_EQ(danglingNumbers(*K), std::vector<std::string>());
  }
}

TEST(DebugRecords, AKernelAfterAnExhaustedHeapKeepsNoFreedRecord) {
  // The first kernel's allocations fail from the first record, the middle
  // of its list and its head cell on.
  for (unsigned N : {1u, 6u, 20u}) {
    SCOPED_TRACE(N);
    TwoKernelFixture F;
    failRecordAllocationAfter(N);
    F.Builder.finishKernel(F.First);
    failRecordAllocationAfter(0);
    EXPECT_EQ(F.First.debugInfo, nullptr);
    // No entry may still point at a record freed with the failed list.
    for (unsigned Node : {0u, 2u, 10u, 13u, 30u, 31u, 50u, 53u})
      if (PXDebugEntry *E = F.Builder.lookupNode(F.node(Node))) {
        // The entries outlive the failed list. If one kept its pointer, a later kernel would take
        // the freed record for a finished one. Nodes 50 and 53 belong to the second kernel and
        // must have no record either.
        EXPECT_EQ(E->die, nullptr) << "!" << Node;
      }
    // The compile has failed: the next kernel is finished without touching
    // those records, and the failure is reported once.
    F.Builder.finishKernel(F.Second);
    EXPECT_EQ(F.Second.debugInfo, nullptr);
    EXPECT_EQ(F.Errors.errors(), std::vector<std::string>{"Out of memory!"});
  }
}

//===----------------------------------------------------------------------===//
// Kernels written with debug information
//===----------------------------------------------------------------------===//

// The compile unit of the written kernels: file !1, int !2.
constexpr char WrittenUnit[] = R"(
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!900, !901}
!opencl.ocl.version = !{!800}
!800 = !{i32 2, i32 0}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, producer: "clang 14", isOptimized: true, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cl", directory: "/src")
!2 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!900 = !{i32 7, !"Dwarf Version", i32 4}
!901 = !{i32 2, !"Debug Info Version", i32 3}
)";

// An OpenCL kernel from clang -g, trimmed: a variable in a register, a
// pointer argument in global memory.
constexpr char WrittenKernel[] = R"(
define spir_kernel void @scale(i32 addrspace(1)* %data, i32 %factor) !dbg !10 {
entry:
  call void @llvm.dbg.value(metadata i32 addrspace(1)* %data, metadata !13, metadata !DIExpression()), !dbg !20
  call void @llvm.dbg.value(metadata i32 %factor, metadata !14, metadata !DIExpression()), !dbg !20
  %v = load i32, i32 addrspace(1)* %data, align 4, !dbg !21
  %m = mul i32 %v, %factor, !dbg !21
  call void @llvm.dbg.value(metadata i32 %m, metadata !15, metadata !DIExpression()), !dbg !21
  store i32 %m, i32 addrspace(1)* %data, align 4, !dbg !22
  ret void, !dbg !22
}
declare void @llvm.dbg.value(metadata, metadata, metadata)

!3 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !2, size: 64)
!10 = distinct !DISubprogram(name: "scale", scope: !1, file: !1, line: 1, type: !11, scopeLine: 1, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !0)
!11 = !DISubroutineType(types: !12)
!12 = !{null, !3, !2}
!13 = !DILocalVariable(name: "data", arg: 1, scope: !10, file: !1, line: 1, type: !3)
!14 = !DILocalVariable(name: "factor", arg: 2, scope: !10, file: !1, line: 1, type: !2)
!15 = !DILocalVariable(name: "m", scope: !10, file: !1, line: 2, type: !2)
!20 = !DILocation(line: 1, column: 1, scope: !10)
!21 = !DILocation(line: 2, column: 3, scope: !10)
!22 = !DILocation(line: 3, column: 3, scope: !10)
)";

TEST(DebugRecords, AWrittenKernelCarriesItsRecordsAndScopes) {
  // The module is compiled twice from scratch and the listings are compared, so output that
  // depends on addresses or on the order of a hash table would show up as a difference.
  std::string Listings[2];
  for (std::string &Listing : Listings) {
    WriterPassRun Run(std::string(WrittenKernel) + WrittenUnit);
    // Debug output is off unless this option is set, and it has to be set before run, which does
    // the writing.
    Run.TM->getCompileOptions().emitDebugInfo = true;
    Run.run();
    ASSERT_FALSE(Run.Errors.hasErrors()) << Run.firstError();
    ASSERT_EQ(Run.Program.kernelCount, 1u);
    const ComputeKernel &K = Run.Program.kernels[0];
    ASSERT_NE(K.debugInfo, nullptr);
    // Every instruction of a source line sits in a scope.
    for (const PolyvexInst *I = K.insts; I; I = I->next)
      if (I->line) {
        EXPECT_NE(I->scopeNumber, 0u) << "opcode " << I->opcode << " line " << I->line;
      }
    Listing = Run.listing();
  }
  EXPECT_EQ(Listings[0], Listings[1]) << "the same records each run";
  const std::string &Debug = Listings[0];
  // The listing has its own format, unlike that of describe: no colon after the tag, and quotes
  // around strings.
  EXPECT_NE(Debug.find("tag 0x11 0x3=\"k.cl\""), std::string::npos) << Debug;
  EXPECT_NE(Debug.find("tag 0x2e 0x3=\"scale\""), std::string::npos) << Debug;
  // The parameters and the local each name the registers that hold them.
  EXPECT_NE(Debug.find("tag 0x5 0x3=\"factor\" 0x1b=\"/src\" 0x3a=\"k.cl\" 0x3b=1 0x2=location3"),
            std::string::npos)
      << Debug;
  // The local has tag 0x34 where the parameters have 0x5, and the line is that of its own
  // declaration, 2 instead of 1.
  EXPECT_NE(Debug.find("tag 0x34 0x3=\"m\" 0x1b=\"/src\" 0x3a=\"k.cl\" 0x3b=2 0x2=location3"),
            std::string::npos)
      << Debug;
}

// A second kernel of the same program, written after the first: its
// variables name their registers too, and neither kernel's records name
// the other's variables.
constexpr char SecondWrittenKernel[] = R"(
define spir_kernel void @shift(i32 addrspace(1)* %out, i32 %amount) !dbg !30 {
entry:
  call void @llvm.dbg.value(metadata i32 %amount, metadata !33, metadata !DIExpression()), !dbg !40
  %s = shl i32 %amount, 1, !dbg !40
  call void @llvm.dbg.value(metadata i32 %s, metadata !34, metadata !DIExpression()), !dbg !40
  store i32 %s, i32 addrspace(1)* %out, align 4, !dbg !40
  ret void, !dbg !40
}

!30 = distinct !DISubprogram(name: "shift", scope: !1, file: !1, line: 5, type: !11, scopeLine: 5, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !0)
!33 = !DILocalVariable(name: "amount", arg: 2, scope: !30, file: !1, line: 5, type: !2)
!34 = !DILocalVariable(name: "twice", scope: !30, file: !1, line: 6, type: !2)
!40 = !DILocation(line: 6, column: 3, scope: !30)
)";

// The named variables of a kernel's records that carry a location.
std::vector<std::string> locatedVariables(const ComputeKernel &K) {
  // A variable counts if it has a name (0x03), a location (0x02) and the tag of a parameter or a
  // local. One without a location is left out silently, so a lost location shows up as a missing
  // name. Names keep the order of the records.
  std::vector<std::string> Names;
  for (const PolyvexDebugDie *D : recordsOf(K))
    if (const PolyvexDebugAttribute *Name = findAttribute(D, 0x03);
        Name && findAttribute(D, 0x02) && (D->tag == 0x05 || D->tag == 0x34))
      Names.push_back(Name->value.string);
  return Names;
}

TEST(DebugRecords, EachKernelLocatesItsOwnVariables) {
  // The second kernel cannot be parsed on its own: it takes the subroutine type !11 and the
  // declaration of llvm.dbg.value from the first, and both take the file, int and compile unit
  // from WrittenUnit.
  WriterPassRun Run(std::string(WrittenKernel) + SecondWrittenKernel + WrittenUnit);
  Run.TM->getCompileOptions().emitDebugInfo = true;
  Run.run();
  ASSERT_FALSE(Run.Errors.hasErrors()) << Run.firstError();
  ASSERT_EQ(Run.Program.kernelCount, 2u);
  // Results are keyed by kernel name, so the test does not depend on the order in which the
  // program holds its kernels.
  std::map<std::string, std::vector<std::string>> Located;
  for (uint32_t I = 0; I != Run.Program.kernelCount; ++I)
    Located[Run.Program.kernels[I].name] = locatedVariables(Run.Program.kernels[I]);
  EXPECT_EQ(Located["scale"], (std::vector<std::string>{"data", "factor", "m"})) << Run.listing();
  // The pointer %out has no dbg.value call and no variable in the metadata, so it is not expected
  // here.
  EXPECT_EQ(Located["shift"], (std::vector<std::string>{"amount", "twice"})) << Run.listing();
}

// A private array indexed at run time: the writer keeps it in indexed
// private registers.
constexpr char PrivateArrayKernel[] = R"(
define spir_kernel void @priv(i32 addrspace(1)* %out, i32 %i, i32 %j) !dbg !10 {
entry:
  %arr = alloca [8 x i32], align 4
  call void @llvm.dbg.declare(metadata [8 x i32]* %arr, metadata !13, metadata !DIExpression()), !dbg !20
  %p0 = getelementptr inbounds [8 x i32], [8 x i32]* %arr, i32 0, i32 %i, !dbg !20
  store i32 %i, i32* %p0, align 4, !dbg !20
  %p1 = getelementptr inbounds [8 x i32], [8 x i32]* %arr, i32 0, i32 %j, !dbg !20
  %v = load i32, i32* %p1, align 4, !dbg !20
  store i32 %v, i32 addrspace(1)* %out, align 4, !dbg !20
  ret void, !dbg !20
}
declare void @llvm.dbg.declare(metadata, metadata, metadata)

!10 = distinct !DISubprogram(name: "priv", scope: !1, file: !1, line: 1, type: !11, spFlags: DISPFlagDefinition, unit: !0)
!11 = !DISubroutineType(types: !12)
!12 = !{null}
!13 = !DILocalVariable(name: "arr", scope: !10, file: !1, line: 2, type: !14)
!14 = !DICompositeType(tag: DW_TAG_array_type, baseType: !2, size: 256, elements: !15)
!15 = !{!16}
!16 = !DISubrange(count: 8)
!20 = !DILocation(line: 2, column: 3, scope: !10)
)";

TEST(DebugRecords, APrivateArrayLivesInRegistersAndPrivateMemory) {
  WriterPassRun Run(std::string(PrivateArrayKernel) + WrittenUnit);
  Run.TM->getCompileOptions().emitDebugInfo = true;
  Run.run();
  ASSERT_FALSE(Run.Errors.hasErrors()) << Run.firstError();
  ASSERT_EQ(Run.Program.kernelCount, 1u);
  const ComputeKernel &K = Run.Program.kernels[0];
  ASSERT_NE(K.debugInfo, nullptr);
  const PolyvexDebugAttribute *Where = nullptr;
  for (auto *D = *static_cast<PolyvexDebugDie *const *>(K.debugInfo); D; D = D->next)
    if (const PolyvexDebugAttribute *Name = findAttribute(D, 0x03);
        Name && std::string(Name->value.string) == "arr")
      Where = findAttribute(D, 0x02);
  ASSERT_NE(Where, nullptr) << Run.listing();
  // The form is checked before the bytes are decoded, because it decides their layout. Form 5 is
  // read here as two operands, registers first and memory second, followed by a 32-bit count.
  ASSERT_EQ(Where->form, 5u);
  PolyvexOperand Registers, Memory;
  std::memcpy(&Registers, Where->value.bytes, sizeof(Registers));
  std::memcpy(&Memory, Where->value.bytes + sizeof(PolyvexOperand), sizeof(Memory));
  uint32_t Count;
  // The count sits behind both operands, at offset 2 * sizeof(PolyvexOperand). Copying it out
  // avoids reading the raw bytes through a pointer of another type.
  std::memcpy(&Count, Where->value.bytes + 2 * sizeof(PolyvexOperand), sizeof(Count));
  EXPECT_EQ(Memory.regKind, 14u) << "private memory";
  EXPECT_EQ(Memory.swizzle, 0x0fu);
  EXPECT_EQ(Memory.regNumber, 0u);
  // The array has 256 bits in elements of 32, so 256 / 32 = 8 registers.
  EXPECT_EQ(Count, 8u) << "eight registers of the array";
}

TEST(DebugRecords, NoDebugInformationUnlessAsked) {
  // The module carries the same full metadata as in the earlier tests. Only the option is left
  // alone, which shows that metadata by itself does not bring out records.
  WriterPassRun Run(std::string(WrittenKernel) + WrittenUnit);
  Run.run();
  ASSERT_EQ(Run.Program.kernelCount, 1u);
  EXPECT_EQ(Run.Program.kernels[0].debugInfo, nullptr);
  EXPECT_NE(Run.listing().find("  debug none"), std::string::npos);
}

} // namespace
} // namespace pxc::test
