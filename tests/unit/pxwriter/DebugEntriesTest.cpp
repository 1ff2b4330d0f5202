// The debug entry tree: making, numbering and copying entries, their text,
// and the conversion of debug types with their register layout.
#include "DebugFixture.h"

#include "pxwriter/PXDebugEntries.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace pxc::test {
namespace {

//===----------------------------------------------------------------------===//
// Entries
//===----------------------------------------------------------------------===//

TEST(DebugEntries, CreateMakesTheClassOfTheKindAndNumbersInOrder) {
  DebugFixture F("");
  // Kind and subkind are what the test passes in; the stored pair is what the new entry must
  // report. Kinds 0 and 13 both come back as compile units, and type subkinds 5 and 0 both as base
  // types, so such input still yields a usable entry instead of null.
  struct Row {
    uint32_t kind, subkind, storedKind, storedSubkind;
  } Rows[] = {{0, 0, PXDK_CompileUnit, 0},
              {13, 0, PXDK_CompileUnit, 0},
              {3, 5, PXDK_Type, PXTS_Base},
              {3, 0, PXDK_Type, PXTS_Base},
              {3, 2, PXDK_Type, PXTS_Derived},
              {3, 3, PXDK_Type, PXTS_Subroutine},
              {9, 0, PXDK_File, 0},
              {12, 0, PXDK_KernelInfo, 0}};
  // Starting from 0 makes the first expected number 1, and the eight rows run from 1 to 8. This
  // holds because the fixture's builder has made no entries yet; a buildModuleEntries call before
  // the loop would use up numbers.
  uint32_t Previous = 0;
  for (const Row &R : Rows) {
    PXDebugEntry *E = F.Builder.createEntry(R.kind, R.subkind);
    EXPECT_EQ(E->kind, R.storedKind) << R.kind;
    // The subkind is read through the type class, and cast requires the entry to be of that class.
    // For the other kinds the 0 in the last column is a filler that is not checked.
    if (R.storedKind == PXDK_Type) {
      EXPECT_EQ(cast<PXDebugBaseType>(E)->subkind, R.storedSubkind) << R.subkind;
    }
    EXPECT_EQ(E->parent, nullptr);
    uint32_t Number = F.Builder.getEntryNumber(E);
    EXPECT_EQ(Number, Previous + 1);
    Previous = Number;
  }
  // These are the values a derived type has before anything is set. Address space 7 matters
  // elsewhere: it is what the structure dump prints for members, and what matchLLVMType compares
  // with the address space of an LLVM pointer.
  auto *D = cast<PXDebugDerivedType>(F.Builder.createEntry(3, 2));
  EXPECT_EQ(D->addressSpace, 7u);
  EXPECT_EQ(D->memoryBank, 0u);
  EXPECT_EQ(D->elementRegisterCount, 1u);
  // An entry that the builder did not make has number 0, the same answer as for null. The
  // fixture's numbered() relies on this to write "#0" for an address that belongs to no entry.
  PXDebugFile Outside;
  EXPECT_EQ(F.Builder.getEntryNumber(&Outside), 0u);
  EXPECT_EQ(F.Builder.getEntryNumber(nullptr), 0u);
}

TEST(DebugEntries, CloneCopiesFieldsButNotLinksOfTheCopyableKinds) {
  DebugFixture F("");
  auto *Unit = cast<PXDebugCompileUnit>(F.Builder.createEntry(PXDK_CompileUnit));
  auto *V = cast<PXDebugVariable>(F.Builder.createEntry(PXDK_Variable));
  // Attached before cloning so that the variable has a parent. The copy must then point to the
  // same parent although the unit's list of children still holds one entry, which means the link
  // runs upwards only until someone attaches the copy.
  Unit->attach(V);
  V->name = "x";
  V->line = 7;
  V->dwarfTag = 0x34;
  V->aliases.push_back(cast<PXDebugOperand>(F.Builder.createEntry(PXDK_Operand)));
  V->attach(F.Builder.createEntry(PXDK_LexicalBlock));
  // The returned text is dropped on purpose: the call fills cachedText, without which the check
  // that the copy starts with an empty cache would prove nothing.
  V->dump("");

  auto *Copy = cast<PXDebugVariable>(F.Builder.cloneEntry(V));
  EXPECT_EQ(Copy->name, "x");
  EXPECT_EQ(Copy->line, 7u);
  EXPECT_EQ(Copy->parent, Unit);
  EXPECT_EQ(Unit->children.size(), 1u) << "a copy is not attached";
  EXPECT_TRUE(Copy->children.empty());
  EXPECT_TRUE(Copy->aliases.empty());
  EXPECT_TRUE(Copy->cachedText.empty());
  EXPECT_GT(F.Builder.getEntryNumber(Copy), F.Builder.getEntryNumber(V));

  auto *P = cast<PXDebugSubprogram>(F.Builder.createEntry(PXDK_Subprogram));
  // The subprogram lists itself merely to make the list non-empty, so that the empty list in the
  // copy shows it was left out.
  P->inlinedInstances.push_back(P);
  P->name = "f";
  auto *PCopy = cast<PXDebugSubprogram>(F.Builder.cloneEntry(P));
  EXPECT_EQ(PCopy->name, "f");
  EXPECT_TRUE(PCopy->inlinedInstances.empty());

  auto *T = cast<PXDebugDerivedType>(F.Builder.createEntry(PXDK_Type, PXTS_Derived));
  T->addressSpace = 3;
  T->memberOffset = 64;
  // Only the identity of the pointer counts here, so a variable serves as well as a type. The copy
  // must refer to the very same entry, not to a clone of it.
  T->derivedFrom = V;
  auto *TCopy = cast<PXDebugDerivedType>(F.Builder.cloneEntry(T));
  EXPECT_EQ(TCopy->addressSpace, 3u);
  EXPECT_EQ(TCopy->memberOffset, 64u);
  EXPECT_EQ(TCopy->derivedFrom, V);

  // For these kinds cloneEntry gives null, as it does for null input, so code that clones an entry
  // of arbitrary kind has to check the result before using it.
  for (uint32_t Kind : {PXDK_CompileUnit, PXDK_Enumerator, PXDK_Argument, PXDK_Namespace, PXDK_File,
                        PXDK_Operand, PXDK_KernelInfo})
    EXPECT_EQ(F.Builder.cloneEntry(F.Builder.createEntry(Kind)), nullptr) << Kind;
  EXPECT_EQ(F.Builder.cloneEntry(nullptr), nullptr);
}

TEST(DebugEntries, PrintGivesTheTextOfEachKind) {
  DebugFixture F("");
  PXDebugInfoBuilder &B = F.Builder;
  // The numbers in the trailing comments follow the order of creation and appear in the expected
  // texts in place of addresses. Adding, removing or moving a createEntry or cloneEntry call here
  // shifts each later number, and the texts below have to follow.
  auto *Unit = cast<PXDebugCompileUnit>(B.createEntry(PXDK_CompileUnit)); // #1
  Unit->sourceLanguage = 21;
  Unit->producer = "clang";
  Unit->fileName = "k.cl";
  Unit->directory = "/src";
  auto *Int = cast<PXDebugBaseType>(B.createEntry(PXDK_Type, PXTS_Base)); // #2
  Int->name = "int";
  Int->dwarfTag = 0x24;
  Int->encoding = 5;
  Int->size = Int->memorySize = Int->registerSize = 32;
  Int->bitFieldSize = 3; // not printed without a member offset
  Unit->attach(Int);
  auto *Member = cast<PXDebugDerivedType>(B.createEntry(PXDK_Type, PXTS_Derived)); // #3
  Member->name = "m";
  Member->dwarfTag = 0x0d;
  // A non-zero member offset brings the bit-field pair and the three offsets into the text; Int,
  // whose offset stays 0, shows neither.
  Member->memberOffset = 32;
  Member->memoryMemberOffset = 8;
  Member->registerMemberOffset = 32;
  Member->derivedFrom = Int;
  // With 0 the expected text has no address space part. Left at the initial 7, the entry would be
  // like the structure members further down, whose text contains "address_space = 7".
  Member->addressSpace = 0;
  Member->isForwardDeclaration = true;
  auto *Routine = cast<PXDebugSubroutineType>(B.createEntry(PXDK_Type, PXTS_Subroutine)); // #4
  Routine->returnType = Int;
  auto *Sub = cast<PXDebugSubrange>(B.createEntry(PXDK_Subrange)); // #5
  Sub->upperBound = 3;
  auto *Enum = cast<PXDebugEnumType>(B.createEntry(PXDK_Enumerator)); // #6
  Enum->name = "RED";
  Enum->value = 4294967295u;
  auto *Arg = cast<PXDebugArgument>(B.createEntry(PXDK_Argument)); // #7
  Arg->dwarfTag = 0x18;
  auto *P = cast<PXDebugSubprogram>(B.createEntry(PXDK_Subprogram)); // #8
  P->name = "f";
  P->linkageName = "_Z1f";
  P->isDefinition = true;
  P->isInlined = true;
  P->returnType = Int;
  P->line = 4;
  P->fileName = "k.cl";
  // Cloned once the name, line, file, return type and flags are set, so the copy's text repeats
  // them. Clearing isInlined afterwards takes the word "inlined" out of #9, while the two links
  // tie the pair together: #9 prints its origin #8, and #8 lists #9 as an inlined instance.
  auto *Copy = cast<PXDebugSubprogram>(B.cloneEntry(P)); // #9
  Copy->origin = P;
  Copy->isInlined = false;
  P->inlinedInstances.push_back(Copy);
  auto *Space = cast<PXDebugNamespace>(B.createEntry(PXDK_Namespace)); // #10
  Space->name = "(anonymous namespace)";
  auto *File = cast<PXDebugFile>(B.createEntry(PXDK_File)); // #11
  File->fileName = "h.h";
  auto *Block = cast<PXDebugLexicalBlock>(B.createEntry(PXDK_LexicalBlock)); // #12
  Block->line = 9;
  auto *Op = cast<PXDebugOperand>(B.createEntry(PXDK_Operand)); // #13
  Op->name = "x.addr";

  // Each text is compared as a whole, so blanks at the end and the tab count too. A change in the
  // printing of a field common to all types has to be made in the Int, Member and Routine rows
  // alike.
  struct Row {
    PXDebugEntry *entry;
    const char *text;
  } Rows[] = {
      {Unit, "id=#1 parent_id=0 compile_unit lang=21 prod=clang file=k.cl dir=/src"},
      {Int, "id=#2 parent_id=#1 type kind=base_type name=int dwarf_tag=36 encoding=5 size=32 "
            "size_mem=32 size_reg=32 line=0 file= dir= "},
      {Member, "id=#3 parent_id=0 type kind=base_type name=m dwarf_tag=13 encoding=0 size=0 "
               "size_mem=0 size_reg=0 line=0 file= dir= bitfield_size=0 bitfield_offset=0 "
               "member_offset=32 member_offset_mem=8 member_offset_reg=32 dec_forwardderived_type "
               "derived_from=#2 "},
      {Routine, "id=#4 parent_id=0 type kind=base_type name= dwarf_tag=0 encoding=0 size=0 "
                "size_mem=0 size_reg=0 line=0 file= dir= subroutine_ype\t return_type=#2 "
                "definition "},
      {Sub, "id=#5 parent_id=0 subrange l_bound=0 h_bound=3"},
      {Enum, "id=#6 parent_id=0 enum_type name=RED value=4294967295"},
      {Arg, "id=#7 parent_id=0 argument type_id=0 dwarf_tag=24"},
      {P, "id=#8 parent_id=0 subprogram return_type=#2 name=f link_name=_Z1f definition inlined "
          "label=0 line=4 file=k.cl dir= inlined_inst: #9"},
      {Copy, "id=#9 parent_id=0 subprogram return_type=#2 name=f link_name=_Z1f definition "
             "origin=#8 label=0 line=4 file=k.cl dir="},
      {Space, "id=#10 parent_id=0 namespace name=(anonymous namespace) line=0 file= dir="},
      {File, "id=#11 parent_id=0 file file=h.h dir="},
      {Block, "id=#12 parent_id=0 lexical_block file= dir= line=9"},
      {Op, "id=#13 parent_id=0 px_operand name=x.addr offset=0"},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(F.numbered(R.entry), R.text);

  // The loop above has already printed this entry with "definition". The new flags must show at
  // once, since print() builds its text from the current fields, unlike dump(), which can return a
  // cached one.
  Routine->isPrototype = true;
  Routine->isExplicit = true;
  EXPECT_NE(Routine->print().find("explicit prototype "), std::string::npos);
  EXPECT_EQ(Routine->print().find("definition"), std::string::npos);

  // A record built for an entry shows in its text.
  Int->die = reinterpret_cast<PolyvexDebugDie *>(0x1234);
  // The made-up address belongs to no entry and so becomes "#0". The 40 characters reach just past
  // the record field, to the first letter of "kind"; the rest was compared in full above.
  EXPECT_EQ(F.numbered(Int).substr(0, 40), "id=#2 parent_id=#1 polyvex_die=#0 type k");
  // Cleared again so that the entry does not keep an address with no record behind it when the
  // fixture is destroyed.
  Int->die = nullptr;
}

TEST(DebugEntries, DumpIndentsChildrenAndCachesTheText) {
  DebugFixture F("");
  PXDebugInfoBuilder &B = F.Builder;
  auto *Unit = cast<PXDebugCompileUnit>(B.createEntry(PXDK_CompileUnit));
  auto *Var = cast<PXDebugVariable>(B.createEntry(PXDK_Variable));
  Var->name = "v";
  Var->dwarfTag = 0x34;
  Var->isDeclared = true;
  Unit->attach(Var);
  // The file entry is made before the alias, so it is #3 and the alias #4, although the alias is
  // printed first as part of the variable.
  Unit->attach(B.createEntry(PXDK_File));
  auto *Alias = cast<PXDebugOperand>(B.createEntry(PXDK_Operand));
  Alias->name = "r";
  Var->aliases.push_back(Alias);

  // Children come in the order they were attached, each level two blanks deeper, and aliases one
  // level below their variable. The alias shows parent_id=0 because being pushed on the aliases
  // list does not set a parent.
  EXPECT_EQ(F.numbered(Unit->dump("")),
            "id=#1 parent_id=0 compile_unit lang=0 prod= file= dir=\n"
            "  id=#2 parent_id=#1 variable name=v dwarf_tag=52 declared line=0 file=  dir= \n"
            "  aliases: \n"
            "    id=#4 parent_id=0 px_operand name=r offset=0\n"
            "\n"
            "  id=#3 parent_id=#1 file file= dir=\n");

  // The same indent reuses the cached text; another one makes it again.
  Var->name = "w";
  // Two blanks is the indent the unit's dump passed down, so the text stored then still matches
  // and the old name "v" comes back. Changing a field does not drop the cache; here it takes a
  // different indent to bring the new name out.
  EXPECT_NE(Var->dump("  ").find("name=v"), std::string::npos);
  EXPECT_NE(Var->dump("    ").find("name=w"), std::string::npos);
  EXPECT_EQ(Var->cachedIndent, "    ");
}

TEST(DebugEntries, KernelInformationDumpsItsSubprograms) {
  DebugFixture F("");
  PXDebugInfoBuilder &B = F.Builder;
  auto *Kernel = cast<PXDebugKernelInfo>(B.createEntry(PXDK_KernelInfo));
  auto *K = cast<PXDebugSubprogram>(B.createEntry(PXDK_Subprogram));
  K->name = "k";
  auto *G = cast<PXDebugSubprogram>(B.createEntry(PXDK_Subprogram));
  G->name = "g";
  // Both subprograms are reached through fields of the kernel entry and not through attach, which
  // is why they print parent_id=0 in the dump even though they appear indented below it.
  Kernel->kernelSubprogram = K;
  Kernel->calledSubprograms.push_back(G);
  EXPECT_EQ(F.numbered(Kernel->dump("")),
            "id=#1 parent_id=0 Kernel\n"
            "kernel_subprogram:\n"
            "  id=#2 parent_id=0 subprogram name=k link_name= label=0 line=0 file= dir=\n"
            "called_subprograms:\n"
            "  id=#3 parent_id=0 subprogram name=g link_name= label=0 line=0 file= dir=");
}

TEST(DebugEntries, QualifiersAreStrippedAndSizesRounded) {
  DebugFixture F("");
  auto Derived = [&](uint32_t Tag, PXDebugEntry *From) {
    auto *D = cast<PXDebugDerivedType>(F.Builder.createEntry(PXDK_Type, PXTS_Derived));
    D->dwarfTag = Tag;
    D->derivedFrom = From;
    return D;
  };
  PXDebugEntry *Int = F.Builder.createEntry(PXDK_Type, PXTS_Base);
  PXDebugEntry *Pointer = Derived(0x0f, Int);
  // Four nested links lead to Int, so stripping has to repeat until it meets a tag it does not
  // remove. Tags 0x16, 0x26, 0x35 and 0x37 are removed; 0x0f ends the walk, so 0x26 around Pointer
  // gives Pointer and not the Int behind it.
  PXDebugEntry *Chain = Derived(0x16, Derived(0x26, Derived(0x35, Derived(0x37, Int))));
  EXPECT_EQ(stripTypeQualifiers(Pointer), Pointer);
  EXPECT_EQ(stripTypeQualifiers(Chain), Int);
  EXPECT_EQ(stripTypeQualifiers(Derived(0x26, Pointer)), Pointer);
  EXPECT_EQ(stripTypeQualifiers(Int), Int);
  EXPECT_EQ(stripTypeQualifiers(nullptr), nullptr);

  // Sizes in bits go up to the next multiple of 32: 1 and 16 give 32, 33 gives 64, while exact
  // multiples and 0 stay as they are.
  const std::pair<uint32_t, uint32_t> Sizes[] = {{0, 0},   {1, 32},  {16, 32},
                                                 {32, 32}, {33, 64}, {64, 64}};
  for (auto [Bits, Rounded] : Sizes)
    EXPECT_EQ(roundUpTo32(Bits), Rounded) << Bits;

  // The whole name has to match: an added "_x" after a valid name is refused, and so is the empty
  // name.
  EXPECT_TRUE(isOpenCLImageTypeName("opencl_image2d_array_t"));
  EXPECT_TRUE(isOpenCLImageTypeName("opencl_image1d_buffer_t"));
  for (const char *Name :
       {"opencl_image2d_array_t_x", "opencl_image2d_wo_t", "opencl_sampler_t", ""})
    EXPECT_FALSE(isOpenCLImageTypeName(Name)) << Name;
  // The length comes from the string and not from the first zero byte: three bytes go in, and four
  // are compared, the last being the added terminator. The caller owns the result and releases it
  // with std::free.
  char *Copy = copyToCString(std::string("a\0b", 3));
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(std::string(Copy, 4), std::string("a\0b\0", 4));
  std::free(Copy);
}

TEST(DebugEntries, AdoptSubprogramMovesItsVariablesFromTheCurrentScope) {
  DebugFixture F(R"(
!10 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 3, type: !11, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !13)
!11 = !DISubroutineType(types: !12)
!12 = !{null}
!13 = !{!14, !15}
!14 = !DILocalVariable(name: "a", scope: !10, file: !1, line: 4, type: !2)
!15 = !DILocalVariable(name: "b", scope: !10, file: !1, line: 5, type: !2)
)");
  PXDebugInfoBuilder &B = F.Builder;
  // Has to come first, because the next line takes the front of the compile unit list, which must
  // not be empty.
  B.buildModuleEntries();
  PXDebugEntry *Unit = B.getCompileUnits().front();
  PXDebugEntry *Block = B.createEntry(PXDK_LexicalBlock);
  Unit->attach(Block);
  PXDebugVariable *A = B.getVariable(F.node<DIVariable>(14));
  PXDebugVariable *Other = B.getVariable(F.node<DIVariable>(15));
  PXDebugSubprogram *P = B.getSubprogram(F.node<DISubprogram>(10));
  // a hangs under the scope being walked, b under its subprogram.
  llvm::erase_value(P->children, A);
  // Attached only after being erased from the subprogram's children, so that the variable sits in
  // a single list. This sets up the case where a variable was placed under the scope being walked
  // before its subprogram was adopted.
  Block->attach(A);
  // adoptSubprogram works against the current scope, so Block has to be on the scope stack during
  // the call, and the push needs its matching pop.
  B.pushScope(Block);
  B.adoptSubprogram(F.node<DISubprogram>(10));
  B.popScope();
  EXPECT_EQ(A->parent, P);
  EXPECT_EQ(Other->parent, P);
  EXPECT_EQ(P->parent, Block);
  // A count of exactly 1 catches both a variable left behind and one added twice. Below, the
  // subprogram itself must likewise have left the unit's list when it joined the block's, in step
  // with its parent pointer.
  EXPECT_EQ(llvm::count(P->children, A), 1);
  EXPECT_EQ(llvm::count(Unit->children, P), 0) << "one children list only";
  EXPECT_EQ(llvm::count(Block->children, P), 1);
}

//===----------------------------------------------------------------------===//
// Types
//===----------------------------------------------------------------------===//

constexpr char TypeNodes[] = R"(
%opencl.pipe_ro_t = type opaque
%opencl.pipe_wo_t = type opaque
!10 = !DICompositeType(tag: DW_TAG_structure_type, name: "pair", file: !1, line: 1, size: 64, elements: !11)
!11 = !{!12, !13}
!12 = !DIDerivedType(tag: DW_TAG_member, name: "c", scope: !10, file: !1, line: 1, baseType: !3, size: 8)
!13 = !DIDerivedType(tag: DW_TAG_member, name: "i", scope: !10, file: !1, line: 1, baseType: !2, size: 32, offset: 32)
!14 = !DICompositeType(tag: DW_TAG_union_type, name: "mix", file: !1, line: 2, size: 64, elements: !15)
!15 = !{!16, !17}
!16 = !DIDerivedType(tag: DW_TAG_member, name: "c", scope: !14, file: !1, line: 2, baseType: !3, size: 8)
!17 = !DIDerivedType(tag: DW_TAG_member, name: "d", scope: !14, file: !1, line: 2, baseType: !5, size: 64)
!18 = !DICompositeType(tag: DW_TAG_array_type, baseType: !2, size: 192, elements: !19)
!19 = !{!20, !21}
!20 = !DISubrange(count: 2)
!21 = !DISubrange(count: 3)
!22 = !DICompositeType(tag: DW_TAG_structure_type, name: "opaque", file: !1, line: 9, flags: DIFlagFwdDecl)
!23 = !DIDerivedType(tag: DW_TAG_typedef, name: "cint", file: !1, line: 4, baseType: !24)
!24 = !DIDerivedType(tag: DW_TAG_const_type, baseType: !2)
!25 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !2, size: 64)
!26 = !DICompositeType(tag: DW_TAG_enumeration_type, name: "colour", file: !1, line: 3, baseType: !27, size: 64, elements: !28)
!27 = !DIBasicType(name: "long", size: 64, encoding: DW_ATE_signed)
!28 = !{!29, !30}
!29 = !DIEnumerator(name: "RED", value: 0)
!30 = !DIEnumerator(name: "NEG", value: -1)
!31 = !DISubroutineType(types: !32)
!32 = !{null, !2, null}
!33 = !DICompositeType(tag: DW_TAG_array_type, baseType: !3, size: 32, elements: !34)
!34 = !{!35}
!35 = !DISubrange(count: -1)
!36 = !DIStringType(name: "s", size: 64)
!37 = !DICompositeType(tag: DW_TAG_array_type, baseType: !3, size: 32, elements: !38)
!38 = !{!39}
!39 = !DISubrange(count: 4)
!40 = !DIDerivedType(tag: DW_TAG_pointer_type, name: "sampler_t", baseType: !41, size: 64)
!41 = !DICompositeType(tag: DW_TAG_structure_type, name: "opencl_sampler_t", file: !1, flags: DIFlagFwdDecl)
!42 = !DIDerivedType(tag: DW_TAG_typedef, name: "image2d_t", baseType: !43)
!43 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !44, size: 64)
!44 = !DICompositeType(tag: DW_TAG_structure_type, name: "opencl_image2d_ro_t", file: !1, flags: DIFlagFwdDecl)
!45 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !46, size: 64)
!46 = !DICompositeType(tag: DW_TAG_structure_type, name: "opencl_event_t", file: !1, flags: DIFlagFwdDecl)
)";

struct TypeFixture : DebugFixture {
  // Building the module entries here means the compile unit exists, as #1, before any type is
  // converted. Types that need a parent can then hang under it, and the numbers in the structure
  // dump depend on this order.
  TypeFixture() : DebugFixture(TypeNodes) { Builder.buildModuleEntries(); }
};

TEST(DebugTypes, SizesFollowTheRegisterLayout) {
  TypeFixture F;
  // The columns are the entry's size, declaredSize, memorySize and registerSize, in bits. For
  // char[4], memory needs 4 * 8 = 32 but registers 4 * 32 = 128, and size follows the registers. A
  // plain half differs: its size stays 16 while registerSize is 32.
  struct Row {
    unsigned node;
    uint32_t size, declared, memory, registers;
  } Rows[] = {
      {2, 32, 32, 32, 32},      // int
      {4, 16, 16, 16, 32},      // half: a whole register
      {25, 64, 64, 64, 64},     // pointer
      {23, 0, 0, 0, 0},         // typedef
      {10, 64, 64, 64, 64},     // { char, int }: a slot each
      {14, 64, 64, 64, 64},     // union { char, double }
      {18, 192, 192, 192, 192}, // int[2][3]
      {37, 128, 32, 32, 128},   // char[4]: one register per element
      {26, 64, 64, 64, 64},     // enumeration
  };
  for (const Row &R : Rows) {
    // A node number that is absent from the metadata text makes node() return null, for which
    // getType gives the void type. A mistyped row would therefore compare the sizes of void and
    // not crash.
    PXDebugBaseType *T = F.type(R.node);
    EXPECT_EQ(T->size, R.size) << "!" << R.node;
    EXPECT_EQ(T->declaredSize, R.declared) << "!" << R.node;
    EXPECT_EQ(T->memorySize, R.memory) << "!" << R.node;
    EXPECT_EQ(T->registerSize, R.registers) << "!" << R.node;
  }
}

TEST(DebugTypes, StructureMembersTakeRegisterSlots) {
  TypeFixture F;
  PXDebugBaseType *Pair = F.type(10);
  ASSERT_EQ(Pair->children.size(), 2u);
  auto *C = cast<PXDebugDerivedType>(Pair->children[0]);
  auto *I = cast<PXDebugDerivedType>(Pair->children[1]);
  // The char is 8 bits wide but takes a full 32-bit slot from 0 to 32, so the int starts at 32 in
  // registers, the same place the metadata gives it in memory.
  EXPECT_EQ(C->registerMemberOffset, 0u);
  EXPECT_EQ(C->registerSize, 32u);
  EXPECT_EQ(I->memberOffset, 32u);
  EXPECT_EQ(I->registerMemberOffset, 32u);
  EXPECT_EQ(I->memoryMemberOffset, 32u);
  EXPECT_EQ(Pair->parent, F.Builder.getCompileUnits().front());

  PXDebugBaseType *Mix = F.type(14);
  for (PXDebugEntry *Member : Mix->children)
    EXPECT_EQ(cast<PXDebugBaseType>(Member)->memberOffset, 0u);
  EXPECT_EQ(F.type(10), Pair) << "a node converts once";
}

TEST(DebugTypes, ArraysBecomeAChainWithOneSubrangeEach) {
  TypeFixture F;
  // The metadata holds one array node with two subranges; the entries hold one array type per
  // dimension. The outer one covers all 192 bits, the inner one 3 * 32 = 96 bits, and its element
  // is int.
  auto *Outer = cast<PXDebugDerivedType>(F.type(18));
  auto *Inner = dyn_cast<PXDebugDerivedType>(Outer->derivedFrom);
  ASSERT_NE(Inner, nullptr);
  EXPECT_EQ(Inner->size, 96u);
  EXPECT_EQ(Inner->derivedFrom, F.type(2));
  // The inner array has no metadata node of its own. It hangs under the compile unit, not under
  // the outer array, whose first child is the subrange.
  EXPECT_EQ(Inner->parent, F.Builder.getCompileUnits().front());
  auto *OuterRange = cast<PXDebugSubrange>(Outer->children.at(0));
  auto *InnerRange = cast<PXDebugSubrange>(Inner->children.at(0));
  // The upper bound is the count less one: 2 elements give 1, and 3 give 2.
  EXPECT_EQ(OuterRange->upperBound, 1u);
  EXPECT_EQ(InnerRange->upperBound, 2u);
  EXPECT_EQ(cast<PXDebugBaseType>(OuterRange->indexType)->name, "int");

  // Unknown count: the upper bound says so and the count wraps.
  auto *Open = cast<PXDebugDerivedType>(F.type(33));
  // A count of -1 is 0xFFFFFFFF in 32 bits, and one less is 0xFFFFFFFE. The size multiplies that
  // count by the 32-bit slot of a char and wraps to 0xFFFFFFE0.
  EXPECT_EQ(cast<PXDebugSubrange>(Open->children.at(0))->upperBound, 0xFFFFFFFEu);
  EXPECT_EQ(Open->size, 0xFFFFFFFFu * 32u);
}

TEST(DebugTypes, EnumerationsSubroutinesAndMadeUpTypes) {
  TypeFixture F;
  PXDebugBaseType *Enum = F.type(26);
  ASSERT_EQ(Enum->children.size(), 2u);
  // NEG is -1 in the metadata and reads back as 4294967295, its low 32 bits taken as unsigned,
  // even though the underlying type is 64 bits wide.
  EXPECT_EQ(cast<PXDebugEnumType>(Enum->children[1])->value, 4294967295u);
  EXPECT_EQ(cast<PXDebugDerivedType>(Enum)->derivedFrom, F.type(27));

  // The node's type list is { null, int, null }. The first null is the return type and becomes
  // void without being a child; int becomes a specified argument; the last null stands for the
  // unspecified parameters and becomes an argument without a type. Hence two children for three
  // list items.
  auto *Routine = cast<PXDebugSubroutineType>(F.type(31));
  EXPECT_FALSE(Routine->isPrototype) << "the unspecified parameters clear it";
  EXPECT_EQ(Routine->returnType, F.Builder.getVoidType());
  ASSERT_EQ(Routine->children.size(), 2u);
  auto *Given = cast<PXDebugArgument>(Routine->children[0]);
  auto *Rest = cast<PXDebugArgument>(Routine->children[1]);
  EXPECT_TRUE(Given->isSpecified);
  EXPECT_EQ(Given->dwarfTag, 5u);
  EXPECT_FALSE(Rest->isSpecified);
  EXPECT_EQ(Rest->dwarfTag, 0x18u);
  EXPECT_EQ(Rest->type, nullptr);

  PXDebugBaseType *Void = F.Builder.getVoidType();
  EXPECT_EQ(Void->dwarfTag, 0x3bu);
  EXPECT_EQ(Void->memberOffset, 32u);
  EXPECT_EQ(F.Builder.getType(nullptr), Void);
  EXPECT_EQ(F.type(36), Void) << "string types are not described";

  PXDebugBaseType *Fwd = F.type(22);
  EXPECT_TRUE(Fwd->isForwardDeclaration);
  EXPECT_EQ(Fwd->line, 0u);
  EXPECT_TRUE(Fwd->fileName.empty());

  // The mapping looks through typedefs and pointers to the named structure: !40 leads to !41, and
  // !42 by way of !43 to !44. The event structure maps to void, a pointer to int comes back
  // unchanged, and the typedef of const int ends at int.
  PXDebugEntry *Sampler = F.Builder.mapOpenCLType(F.type(40));
  EXPECT_EQ(cast<PXDebugBaseType>(Sampler)->name, "opencl_sampler_t");
  EXPECT_EQ(cast<PXDebugBaseType>(Sampler)->encoding, 7u);
  EXPECT_EQ(F.Builder.mapOpenCLType(F.type(42)), F.Builder.getOpaqueType("opencl_image2d_ro_t"));
  EXPECT_EQ(F.Builder.mapOpenCLType(F.type(45)), Void);
  EXPECT_EQ(F.Builder.mapOpenCLType(F.type(25)), F.type(25));
  EXPECT_EQ(F.Builder.mapOpenCLType(F.type(23)), F.type(2));
}

TEST(DebugTypes, StructureDumpMatchesTheMetadata) {
  TypeFixture F;
  // The numbers show a depth-first conversion: the unit is #1, pair #2, member c #3, its char #4,
  // member i #5 and its int #6. Member c prints no offsets because its offset is 0, and its sizes
  // differ, 32 in registers against 8 in memory.
  EXPECT_EQ(F.numbered(F.type(10)->dump("")),
            "id=#2 parent_id=#1 type kind=base_type name=pair dwarf_tag=19 encoding=0 size=64 "
            "size_mem=64 size_reg=64 line=1 file=k.cl dir=/src \n"
            "  id=#3 parent_id=#2 type kind=base_type name=c dwarf_tag=13 encoding=0 size=32 "
            "size_mem=8 size_reg=32 line=1 file=k.cl dir=/src derived_type address_space = 7 "
            "derived_from=#4 \n"
            "\n"
            "  id=#5 parent_id=#2 type kind=base_type name=i dwarf_tag=13 encoding=0 size=32 "
            "size_mem=32 size_reg=32 line=1 file=k.cl dir=/src bitfield_size=0 bitfield_offset=0 "
            "member_offset=32 member_offset_mem=32 member_offset_reg=32 derived_type "
            "address_space = 7 derived_from=#6 \n");
}

//===----------------------------------------------------------------------===//
// Type variants
//===----------------------------------------------------------------------===//

TEST(DebugTypeVariants, MemoryLayoutCopiesOnlyWhatDiffers) {
  TypeFixture F;
  PXDebugInfoBuilder &B = F.Builder;
  PXDebugBaseType *Pair = F.type(10);
  // Pair is 64 bits in both layouts, so comparing total sizes would miss the difference. It lies
  // in member c, which shrinks from 32 to 8 bits, and that alone requires a new structure; i keeps
  // its offset of 32.
  auto *Layout = cast<PXDebugBaseType>(B.getMemoryLayoutType(Pair));
  ASSERT_NE(Layout, Pair);
  EXPECT_EQ(Layout->size, 64u);
  auto *C = cast<PXDebugBaseType>(Layout->children.at(0));
  auto *I = cast<PXDebugBaseType>(Layout->children.at(1));
  EXPECT_EQ(C->size, 8u);
  EXPECT_EQ(I->memberOffset, 32u);
  EXPECT_EQ(B.getMemoryLayoutType(Pair), Layout) << "made once";

  EXPECT_NE(B.getMemoryLayoutType(F.type(4)), F.type(4)) << "half";
  EXPECT_EQ(cast<PXDebugBaseType>(B.getMemoryLayoutType(F.type(4)))->size, 16u);
  EXPECT_EQ(B.getMemoryLayoutType(F.type(2)), F.type(2));
  EXPECT_EQ(B.getMemoryLayoutType(F.type(25)), F.type(25)) << "pointers stay";
  EXPECT_EQ(B.getMemoryLayoutType(F.type(18)), F.type(18)) << "int arrays stay";
  // Four chars take 4 * 8 = 32 bits in memory instead of 128, so this array gets a variant. The
  // variant needs a subrange of its own accord, as a plain cloneEntry result has no children.
  auto *Chars = cast<PXDebugDerivedType>(B.getMemoryLayoutType(F.type(37)));
  EXPECT_EQ(Chars->size, 32u);
  EXPECT_EQ(Chars->children.size(), 1u) << "with its subrange";
  EXPECT_EQ(B.getMemoryLayoutType(nullptr), nullptr);
}

TEST(DebugTypeVariants, AddressSpaceVariantsAreMadeOncePerBank) {
  TypeFixture F;
  auto *Pointer = cast<PXDebugDerivedType>(F.type(25));
  // The bank goes into the variant's memoryBank while the original pointer keeps 0. Asking again
  // for the same type and bank returns the same entry, and bank 3 gives another one.
  auto *One = cast<PXDebugDerivedType>(F.Builder.getAddressSpaceVariant(Pointer, 2));
  EXPECT_EQ(One->memoryBank, 2u);
  EXPECT_NE(One->derivedFrom, Pointer->derivedFrom) << "its own pointee";
  EXPECT_EQ(cast<PXDebugBaseType>(One->derivedFrom)->name, "int");
  EXPECT_EQ(F.Builder.getAddressSpaceVariant(Pointer, 2), One);
  EXPECT_NE(F.Builder.getAddressSpaceVariant(Pointer, 3), One);
  EXPECT_EQ(Pointer->memoryBank, 0u);
}

TEST(DebugTypeVariants, MatchingLLVMTypes) {
  TypeFixture F;
  PXDebugInfoBuilder &B = F.Builder;
  auto *Pointer = cast<PXDebugDerivedType>(F.type(25));
  // The pointer entry starts in address space 7. An LLVM pointer in space 1 differs and yields a
  // variant, which is remembered; one in space 7 agrees and yields the entry itself. Void has no
  // address space to adjust and comes back as it is.
  auto *Global =
      dyn_cast<PXDebugDerivedType>(B.matchLLVMType(Pointer, F.type("i32 addrspace(1)*")));
  ASSERT_NE(Global, nullptr);
  EXPECT_NE(Global, Pointer);
  EXPECT_EQ(Global->addressSpace, 1u);
  EXPECT_EQ(B.matchLLVMType(Pointer, F.type("i32 addrspace(1)*")), Global) << "memoised";
  EXPECT_EQ(B.matchLLVMType(Pointer, F.type("i32 addrspace(7)*")), Pointer);
  EXPECT_EQ(B.matchLLVMType(F.Builder.getVoidType(), F.type("i32 addrspace(1)*")),
            F.Builder.getVoidType());

  // Pipes: one control structure per element type.
  PXDebugEntry *IntPipe = B.matchLLVMType(F.type(2), F.type("%opencl.pipe_ro_t addrspace(1)*"));
  auto *PipePointer = cast<PXDebugDerivedType>(IntPipe);
  EXPECT_EQ(PipePointer->name, "opencl.pipe_ro_t<int>");
  EXPECT_EQ(PipePointer->addressSpace, 1u);
  // The fields run from the top of the structure down: the first child takes 64 bits at offset 160
  // and so ends at 160 + 64 = 224, the full size, while the sixth starts at 0.
  auto *Control = cast<PXDebugBaseType>(PipePointer->derivedFrom);
  EXPECT_EQ(Control->size, 224u);
  ASSERT_EQ(Control->children.size(), 6u);
  auto *Base = cast<PXDebugBaseType>(Control->children[0]);
  auto *Packet = cast<PXDebugBaseType>(Control->children[5]);
  EXPECT_EQ(Base->bitFieldSize, 64u);
  EXPECT_EQ(Base->bitFieldOffset, 160u);
  EXPECT_EQ(Packet->bitFieldOffset, 0u);
  // Both the pipe structure and the element type tell pipes apart: the same int with the other
  // pipe type, or char with the same one, must give a different entry.
  EXPECT_NE(B.matchLLVMType(F.type(2), F.type("%opencl.pipe_wo_t addrspace(1)*")), IntPipe);
  EXPECT_NE(B.matchLLVMType(F.type(3), F.type("%opencl.pipe_ro_t addrspace(1)*")), IntPipe);
}

} // namespace
} // namespace pxc::test
