/*
 * Checks the records that tie front-end symbols to generated code: their text keys, the maps that
 * hold them, lookups by built-in id, and the copies of block member types. The SymbolInfoFixture
 * tests fill a fresh TranslatedSymbolInfo and look the records up again by key, name or built-in
 * id. The ResourceFixture tests build a struct definition whose lists live in the fixture's
 * vectors, then copy it into resource entries that own their lists. Both kinds of test also watch
 * the front end's count of internal errors, which tells a quiet miss from a reported one.
 */
#include "glsl/codegen/ProgramResources.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/support/TypeRecordCopies.h"

#include "CodegenFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace pxc;
using namespace llvm;
using pxc::test::FrontEndFixture;

namespace {

TEST(SymbolKeys, KeysAndNames) {
  // The key is one letter and the id as eight lowercase hex digits, so 42 gives v0000002a. The
  // block flag wins over the container flag, as the row with both set shows.
  struct Row {
    uint32_t id;
    bool block, container;
    const char *key;
  };
  const Row Rows[] = {
      {42, false, false, "v0000002a"}, {3054, true, false, "b00000bee"},
      {1, false, true, "s00000001"},   {1, true, true, "b00000001"},
      {0, false, true, "s00000000"},   {0xFFFFFFFFu, false, false, "vffffffff"},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(makeSymbolKey(R.id, R.block, R.container), R.key) << R.id;
  // 4660 is 0x1234; the internal name is the _I9 prefix in front of the plain variable key.
  EXPECT_EQ(internalVariableName(4660), "_I9v00001234");
  EXPECT_EQ(prefixI9("TessInBse"), "_I9TessInBse");
}

TEST(SymbolKeys, PadToKeyLength) {
  // The result has nine characters, the length of a letter and eight digits. Eight characters get
  // one x in front, and the ten of TessInBase lose their last, so long names that differ only
  // after the ninth character share a key.
  const std::pair<const char *, const char *> Rows[] = {
      {"TessInBse", "TessInBse"},
      {"TessBase", "xTessBase"},
      {"", "xxxxxxxxx"},
      {"TessInBase", "TessInBas"},
  };
  for (const auto &[Name, Key] : Rows)
    EXPECT_EQ(padToKeyLength(Name), Key) << Name;
}

struct SymbolInfoFixture : FrontEndFixture {
  std::unique_ptr<TranslatedSymbolInfo> info;
  void SetUp() override {
    FrontEndFixture::SetUp();
    makeInfo(GLSLShaderType::Fragment);
  }
  // Replaces the whole object and destroys the records of the previous one, so pointers taken from
  // it must not be used after this call.
  void makeInfo(GLSLShaderType Type) {
    info = std::make_unique<TranslatedSymbolInfo>(
        state.get(), table, nullptr, static_cast<uint32_t>(Type), getStageBuiltinIntrinsics(Type));
  }
  // Links the record to the table's symbol, which addVariableRecord leaves null; a record without
  // that link is never matched by built-in id.
  TranslatedSymbol *addVariable(SymbolId Id) {
    TranslatedSymbol *R = info->addVariableRecord(makeSymbolKey(Id, false, false));
    R->symbolId = Id;
    R->symbol = record(Id);
    return R;
  }
};

// The first letter picks the map: v and b keys are looked up in variableRecords, the other keys
// used here, the empty one included, in otherRecords.
TEST_F(SymbolInfoFixture, FindRoutesByTheKeysFirstLetter) {
  TranslatedSymbol *V = info->addVariableRecord("v00000001");
  TranslatedSymbol *B = info->addVariableRecord("b00000002");
  TranslatedSymbol *SInVariables = info->addVariableRecord("s00000003");
  TranslatedSymbol *Empty =
      info->otherRecords.emplace("", std::make_unique<TranslatedSymbol>()).first->second.get();
  EXPECT_EQ(info->find("v00000001"), V);
  EXPECT_EQ(info->find("b00000002"), B);
  // An 's' key is an internal record's, wherever else it is stored.
  EXPECT_EQ(info->find("s00000003"), nullptr);
  EXPECT_NE(SInVariables, nullptr);
  EXPECT_EQ(info->find(""), Empty);
  EXPECT_EQ(info->findByName(nullptr, 0), Empty);
  // The length bounds the name, so the text after the ninth character is ignored.
  EXPECT_EQ(info->findByName("v00000001xyz", 9), V);
  // Absent keys give null in both maps.
  EXPECT_EQ(info->find("v00000009"), nullptr);
  EXPECT_EQ(info->find("TessInBse"), nullptr);
  EXPECT_EQ(info->findByName("s00000000", 9), nullptr);
}

TEST_F(SymbolInfoFixture, AddVariableRecordKeepsTheFirstRecordAndInitialValues) {
  TranslatedSymbol *R = info->addVariableRecord("v00000005");
  EXPECT_EQ(info->addVariableRecord("v00000005"), R);
  // Both indexes start at 0xFFFF, so clearing a record to zero does not bring it back to its
  // initial state.
  EXPECT_EQ(R->memberIndex, 0xFFFF);
  EXPECT_EQ(R->elementIndex, 0xFFFF);
  EXPECT_EQ(R->builtinSlot, 82);
  EXPECT_EQ(R->registerType, 31u);
  EXPECT_EQ(R->flags, 0u);
  EXPECT_EQ(R->symbol, nullptr);
}

// Binding a key to another record removes that record's old key and keeps
// the record the key held alive for whoever still points at it.
TEST_F(SymbolInfoFixture, RebindKeepsTheUnboundRecord) {
  TranslatedSymbol *Old = info->addVariableRecord("v00000007");
  Old->registerOffset = 28;
  TranslatedSymbol *Parent = info->addVariableRecord("v00000003");
  // The offsets 28 and 36 tell the two records apart: after the rebind the key leads to the one
  // with 36, while this plain pointer must still read 28.
  Parent->memberRecords[0] = Old;
  TranslatedSymbol *Member = info->addVariableRecord("v00000009.0");
  Member->registerOffset = 36;
  info->rebindVariableRecord("v00000007", Member);
  EXPECT_EQ(info->find("v00000007"), Member);
  EXPECT_EQ(info->find("v00000009.0"), nullptr);
  EXPECT_EQ(Parent->memberRecords[0]->registerOffset, 28u);
  // A record the object does not own, or one bound already, changes nothing.
  TranslatedSymbol Stranger;
  // Stranger dies with this scope while info lives on, so taking it into the map would leave a
  // dangling record there.
  info->rebindVariableRecord("v00000007", &Stranger);
  info->rebindVariableRecord("v00000007", Member);
  EXPECT_EQ(info->find("v00000007"), Member);
}

TEST_F(SymbolInfoFixture, FindByBuiltinIdTakesTheFirstKey) {
  // Late and Early share built-in id 4. The search goes in key order, so v00000001 is met before
  // v00000100 although it was inserted later.
  SymbolId Late = declare("late", ty::Vec4, 4);
  SymbolId Early = declare("early", ty::Vec4, 4);
  SymbolId Plain = declare("plain", ty::Float);
  // Keys sort by id; give the record declared last the smaller key.
  TranslatedSymbol *LateRecord = info->addVariableRecord("v00000100");
  LateRecord->symbol = record(Late);
  TranslatedSymbol *EarlyRecord = info->addVariableRecord("v00000001");
  EarlyRecord->symbol = record(Early);
  addVariable(Plain);
  // This key sorts before the others, so the search for id 0 below has to pass over it to reach
  // Plain's record.
  info->addVariableRecord("v00000000"); // no symbol: never matches

  FullySpecifiedType *Symbol = nullptr;
  EXPECT_EQ(info->findByBuiltinId(4, &Symbol), EarlyRecord);
  EXPECT_EQ(Symbol, record(Early));
  EXPECT_EQ(info->findByBuiltinId(0, nullptr), info->find(makeSymbolKey(Plain, false, false)));
  Symbol = record(Plain);
  // A failed search does not write the output argument, so a caller must test the returned record
  // and not the symbol.
  EXPECT_EQ(info->findByBuiltinId(8, &Symbol), nullptr);
  EXPECT_EQ(Symbol, record(Plain)); // untouched
}

TEST_F(SymbolInfoFixture, FindStageIntrinsic) {
  SymbolId Layer = declare("gl_Layer", ty::Int);
  SymbolId Color = declare("gl_Color", ty::Vec4);
  SymbolId ViewportIndex = declare("gl_ViewportIndex", ty::Int);
  struct Row {
    GLSLShaderType stage;
    uint32_t builtinId;
    SymbolId symbolId;
    bool found;
    uint32_t intrinsicId;
    bool privateCopy;
    uint32_t builtinIdAfter;
  };
  // A built-in id of 0 is looked up by the symbol's name: gl_Layer becomes 123, while gl_Color
  // stays 0. gl_ViewportIndex becomes 178 although nothing is found, so a changed id is no sign of
  // success. Intrinsic id 80 comes with every miss but also with some hits, so only the found flag
  // tells them apart.
  const Row Rows[] = {
      {GLSLShaderType::Fragment, 0, Layer, true, 80, false, 123},
      {GLSLShaderType::Fragment, 0, Color, false, 80, false, 0},
      // A name of the map whose number the stage's table lacks.
      {GLSLShaderType::Fragment, 0, ViewportIndex, false, 80, false, 178},
      // A given built-in id is not replaced by the name's.
      {GLSLShaderType::Fragment, 4, Layer, true, 14, true, 4},
      {GLSLShaderType::Fragment, 106, 0, true, 80, false, 106},
      {GLSLShaderType::Fragment, 0, 0x777, false, 80, false, 0},
      {GLSLShaderType::Compute, 120, 0, true, 5, false, 120},
      {GLSLShaderType::Compute, 208, 0, true, 71, true, 208},
      {GLSLShaderType::Vertex, 4, 0, false, 80, false, 4},
      {GLSLShaderType::TessEvaluation, 208, 0, true, 71, true, 208},
  };
  for (const Row &R : Rows) {
    makeInfo(R.stage);
    // The call may write the id it derived into this argument, hence a copy for each row.
    uint32_t BuiltinId = R.builtinId;
    StageIntrinsic Result = info->findStageIntrinsic(BuiltinId, R.symbolId);
    SCOPED_TRACE(testing::Message() << "stage " << static_cast<int>(R.stage) << " builtin "
                                    << R.builtinId << " symbol " << R.symbolId);
    EXPECT_EQ(Result.found, R.found);
    EXPECT_EQ(Result.intrinsicId, R.intrinsicId);
    EXPECT_EQ(Result.privateCopy, R.privateCopy);
    EXPECT_EQ(BuiltinId, R.builtinIdAfter);
  }
  EXPECT_EQ(internalErrors(), 0u);
}

TEST_F(SymbolInfoFixture, MergeSymbolRecordKind) {
  struct Row {
    uint32_t first, second, merged;
  };
  // An unmarked symbol (0) takes the new kind and an equal kind stays. Two that differ, as 5 then
  // 7, fall to 1, and 1 stays 1 when 7 follows.
  const Row Rows[] = {{5, 5, 5}, {5, 7, 1}, {0, 7, 7}, {1, 7, 1}};
  int Data[2];
  for (const Row &R : Rows) {
    SymbolId Id =
        declare(("m" + std::to_string(R.first) + std::to_string(R.second)).c_str(), ty::Float);
    TranslatedSymbol *Record = addVariable(Id);
    if (R.first)
      mergeSymbolRecordKind(Record, R.first, &Data[0], 3);
    mergeSymbolRecordKind(Record, R.second, &Data[1], 9);
    EXPECT_EQ(record(Id)->codegen.kind, R.merged) << R.first << " then " << R.second;
    // Data and value are not merged: the last call's replace the earlier ones, even where the kind
    // falls to 1.
    EXPECT_EQ(record(Id)->codegen.data, &Data[1]);
    EXPECT_EQ(record(Id)->codegen.value, 9u);
  }
  TranslatedSymbol NoSymbol;
  mergeSymbolRecordKind(&NoSymbol, 5, nullptr, 0); // nothing to mark, no fault
  mergeSymbolRecordKind(nullptr, 5, nullptr, 0);
}

TEST_F(SymbolInfoFixture, AddInternalSymbol) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  TranslatedSymbol *First = info->addInternalSymbol("_I9s00000000", M);
  First->registerOffset = 7;
  EXPECT_EQ(info->addInternalSymbol("_I9s00000000", M), First);
  EXPECT_EQ(First->registerOffset, 7u);
  EXPECT_EQ(First->flags, TSF_Internal);
  EXPECT_EQ(info->otherRecords.size(), 1u);
  EXPECT_EQ(info->find("_I9s00000000"), First);

  NamedMDNode *Node = M.getNamedMetadata("_I9s00000000");
  ASSERT_NE(Node, nullptr);
  // After the two calls above the module holds two tuples under this name, though the map has one
  // record. Their third operand is null, so code that reads them must test it before a cast.
  ASSERT_EQ(Node->getNumOperands(), 2u);
  for (MDNode *Tuple : Node->operands()) {
    ASSERT_EQ(Tuple->getNumOperands(), 3u);
    EXPECT_EQ(cast<MDString>(Tuple->getOperand(0))->getString(), "0");
    EXPECT_EQ(cast<MDString>(Tuple->getOperand(1))->getString(), "0");
    EXPECT_EQ(Tuple->getOperand(2), nullptr);
  }

  TranslatedSymbol *Container = info->addInternalSymbol("s00000000", M);
  // The bare s key earns the container flag as well, while the _I9 form above carries TSF_Internal
  // alone.
  EXPECT_EQ(Container->flags, TSF_Internal | TSF_InternalContainer);
  EXPECT_EQ(info->find("s00000000"), Container);
  EXPECT_TRUE(info->variableRecords.empty());
}

TEST_F(SymbolInfoFixture, FindResourceGlobal) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  SymbolId FragCoord = declare("gl_FragCoord", ty::Vec4, 4);
  SymbolId Depth = declare("gl_FragDepth", ty::Float, 8);
  addVariable(FragCoord);
  addVariable(Depth);
  // The module owns this global. Its name is all that ties it to the FragCoord record, so under
  // another name the lookup of id 4 would miss it.
  auto *Global = new GlobalVariable(M, Type::getFloatTy(Ctx), false, GlobalValue::InternalLinkage,
                                    ConstantFP::get(Type::getFloatTy(Ctx), 0.0),
                                    internalVariableName(FragCoord));
  FullySpecifiedType *Symbol = nullptr;
  EXPECT_EQ(findResourceGlobal(M, *info, 4, &Symbol), Global);
  EXPECT_EQ(Symbol, record(FragCoord));
  EXPECT_EQ(findResourceGlobal(M, *info, 8, nullptr), nullptr); // record without global
  EXPECT_EQ(findResourceGlobal(M, *info, 5, nullptr), nullptr); // no record
}

TEST_F(FrontEndFixture, SymTabGetDataNoCheck) {
  SymbolId Id = declare("x", ty::Float);
  record(Id)->kind = SK_StructDefinition; // any kind is taken
  EXPECT_EQ(SymTabGetDataNoCheck(state.get(), table, Id), record(Id));
  EXPECT_EQ(internalErrors(), 0u);
  // The kind is not checked, but the id is: one the table lacks gives null and counts an internal
  // error.
  EXPECT_EQ(SymTabGetDataNoCheck(state.get(), table, Id + 40), nullptr);
  EXPECT_EQ(internalErrors(), 1u);
}

// A block definition whose members own array sizes and layout entries.
struct ResourceFixture : FrontEndFixture {
  std::vector<StructMember> members;
  std::vector<std::vector<int32_t>> sizes;
  std::vector<std::vector<LayoutEntry>> layouts;
  StructDefinition definition{};
  std::vector<ProgramResourceMember> entries;
  ProgramResource resource{};

  // The outer vectors get their full size before the loop takes data() pointers, since growing
  // them later would move what the definition points to. Member 2 gets array sizes {4, 3} and
  // offset 32, so a list copied from the wrong member shows. A repeated call overwrites the
  // entries without freeing their lists, so they must own none by then.
  void makeBlock(uint32_t Count) {
    members.resize(Count);
    sizes.resize(Count);
    layouts.resize(Count);
    for (uint32_t I = 0; I < Count; ++I) {
      StructMember &M = members[I];
      std::memset(&M, 0, sizeof(M));
      ASTInitFullySpecifiedType(&M.type);
      M.type.type.typeSpecifier = ty::Vec4;
      M.memberSymbolId = 100 + I;
      sizes[I] = {int32_t(I + 2), 3};
      layouts[I] = {{1, LQ_Offset, int32_t(16 * I)}};
      M.type.type.arrayDimensionCount = 2;
      M.type.type.arraySizes = sizes[I].data();
      M.type.type.layoutEntryCount = 1;
      M.type.type.layoutEntries = layouts[I].data();
    }
    definition.kind = SK_StructDefinition;
    definition.memberCount = Count;
    definition.members = members.data();
    entries.assign(Count, ProgramResourceMember{});
    resource.flags = 0x5;
    resource.memberCount = Count;
    resource.members = entries.data();
  }
  void TearDown() override {
    // The entries own their copies, while the definition's lists go with the vectors. Entries that
    // were never filled, or were undone, reach this call with null lists.
    for (ProgramResourceMember &E : entries)
      FreeQualifiedTypeArrays(&E.type.type);
    FrontEndFixture::TearDown();
  }
};

TEST_F(ResourceFixture, CopiesEveryMembersTypeWithItsOwnLists) {
  makeBlock(3);
  ASSERT_TRUE(CopyResourceEntries(state.get(), &resource, &definition));
  for (uint32_t I = 0; I < 3; ++I) {
    const ProgramResourceMember &E = entries[I];
    EXPECT_EQ(E.symbolId, 100 + I);
    EXPECT_EQ(E.flags, 0x5u);
    EXPECT_EQ(E.type.type.typeSpecifier, ty::Vec4);
    ASSERT_EQ(E.type.type.arrayDimensionCount, 2u);
    // A different address shows a deep copy; with a shared list, TearDown would free memory that
    // the vector owns.
    EXPECT_NE(E.type.type.arraySizes, sizes[I].data());
    EXPECT_EQ(E.type.type.arraySizes[0], int32_t(I + 2));
    ASSERT_EQ(E.type.type.layoutEntryCount, 1u);
    EXPECT_NE(E.type.type.layoutEntries, layouts[I].data());
    EXPECT_EQ(E.type.type.layoutEntries[0].value, int32_t(16 * I));
  }
  EXPECT_EQ(internalErrors(), 0u);
}

// Lowered on every call of copyThenFail, so it must be set again before each use.
int GCopiesBeforeFailure = 0;
bool copyThenFail(QualifiedType *Destination, const QualifiedType *Source) {
  // With 2 set, the first two calls see 2 and 1 and copy; the third sees 0 and fails.
  if (GCopiesBeforeFailure-- == 0) {
    // What a failed copy leaves: nothing of its own.
    Destination->arraySizes = nullptr;
    Destination->arrayDimensionCount = 0;
    Destination->layoutEntries = nullptr;
    Destination->layoutEntryCount = 0;
    Destination->subroutineTypes = nullptr;
    Destination->subroutineTypeCount = 0;
    return false;
  }
  return CopyQualifiedTypeArrays(Destination, Source);
}

TEST_F(ResourceFixture, AFailedCopyFreesTheCopiesBeforeIt) {
  makeBlock(4);
  GCopiesBeforeFailure = 2; // the third member fails
  EXPECT_FALSE(CopyResourceEntries(state.get(), &resource, &definition, copyThenFail));
  EXPECT_EQ(internalErrors(), 1u);
  // Entries 0 and 1 were copied and then undone, and entry 2 failed. TearDown frees each entry
  // once more, so a pointer left here would be freed twice.
  for (uint32_t I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(entries[I].type.type.arraySizes, nullptr);
    EXPECT_EQ(entries[I].type.type.arrayDimensionCount, 0u);
    EXPECT_EQ(entries[I].type.type.layoutEntries, nullptr);
    EXPECT_EQ(entries[I].type.type.layoutEntryCount, 0u);
  }
  // The definition keeps its own lists.
  EXPECT_EQ(members[2].type.type.arraySizes, sizes[2].data());
}

TEST_F(ResourceFixture, RefusesAResourceWithTooFewMemberEntries) {
  makeBlock(3);
  // Three members do not fit two entries. The call must fail as a whole and leave no copy behind,
  // not fill the two that fit.
  resource.memberCount = 2;
  EXPECT_FALSE(CopyResourceEntries(state.get(), &resource, &definition));
  EXPECT_EQ(internalErrors(), 1u);
  EXPECT_EQ(entries[0].type.type.arraySizes, nullptr);

  makeBlock(0);
  // Without members there is nothing to write, so a null entry array is accepted and the error
  // count stays at 1.
  resource.members = nullptr;
  EXPECT_TRUE(CopyResourceEntries(state.get(), &resource, &definition));
  EXPECT_EQ(internalErrors(), 1u);
}

TEST(ProgramResources, FindProgramResourceById) {
  // The list runs First, Second, Third, and the last two share id 9: the walk stops at the first
  // match, Second. A null head is an empty list.
  ProgramResource Third{}, Second{}, First{};
  First.symbolId = 7;
  First.next = &Second;
  Second.symbolId = 9;
  Second.next = &Third;
  Third.symbolId = 9;
  EXPECT_EQ(FindProgramResourceById(&First, 7), &First);
  EXPECT_EQ(FindProgramResourceById(&First, 9), &Second);
  EXPECT_EQ(FindProgramResourceById(&First, 8), nullptr);
  EXPECT_EQ(FindProgramResourceById(nullptr, 7), nullptr);
}

} // namespace
