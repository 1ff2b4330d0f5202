//===- BuiltInMachineryTest.cpp - Guards, declarations, filter, reset -----===//
#include "BuiltInFixture.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/NameHashSet.h"

#include <gtest/gtest.h>

#include <thread>

namespace pxc {
namespace {

// Calls the building blocks of the declaration one at a time: configure the compiler, make a run,
// pass a guard, declare, then collect the rows and inspect the records behind them. Tests that use
// declare() run the whole sequence instead. The compiler data, state, table and log belong to the
// fixture, so a test that changes a limit affects the declarations that follow it.
class BuiltInMachineryTest : public BuiltInFixture {
protected:
  // A request of one name from rows of {return, parameters...}.
  bool request(BuiltInRun &Run, uint32_t Number, const char *Name,
               std::initializer_list<const char *> Parameters,
               std::vector<std::vector<uint32_t>> Overloads, uint32_t MethodKind = BIMK_None) {
    BuiltInOverloads O(Run, Number, Name, Parameters, MethodKind);
    // A name the filter rejects counts as success, so a true result does not prove that anything
    // was declared. Tests that care look at the overload count afterwards.
    if (!O.wanted())
      return true;
    // The first word of a row is the return type and the rest are parameter codes, so a row must
    // have at least one word. {vec2, vec2} passes a return type and a count of 1. The parameter
    // count has to equal the number of names, or add() refuses the row.
    for (const std::vector<uint32_t> &Row : Overloads)
      O.add(Row[0], Row.data() + 1, uint32_t(Row.size() - 1));
    // False once an overload cannot be added. Overloads entered before that one stay in the table.
    return O.declare();
  }
  // Internal errors are counted apart from the messages the log stores, so a test can expect some
  // of them and still require that no message was written.
  uint32_t internalErrors() const { return Log.internalErrors; }
  // Every entry of the table in order: index, name, level, marker, kind.
  std::vector<std::string> entries() const {
    std::vector<std::string> All;
    // Walks the raw entries, scope markers and unnamed ones included. The collected rows describe
    // symbols, and two tables could agree on those while differing in scopes or parameters.
    for (uint32_t I = 0; I < Table->entryCount; ++I) {
      const SymbolTableEntry &E = Table->entries[I];
      // Reads the first 32-bit word of the record as its kind, which relies on the record types
      // beginning with that word. Entries without a record show 4294967295. The id below is cut
      // down to its index part, so listings taken from two different tables can be compared.
      const uint32_t Kind = E.record ? *static_cast<const uint32_t *>(E.record) : ~0u;
      All.push_back(std::to_string(E.id & Table->indexMask) + " " +
                    std::string(E.name ? E.name : "(unnamed)") + " level " +
                    std::to_string(E.level) + " marker " + std::to_string(E.scopeMarker) +
                    " kind " + std::to_string(Kind));
    }
    return All;
  }
};

// The guard ----------------------------------------------------------------

TEST_F(BuiltInMachineryTest, FeatureGuardByVersionExtensionAndProfile) {
  // TexCoordOutput: desktop 100, deprecated 130, removed 140.
  // ClipDistanceVariable: desktop 130 only. ExtensionOnly: no version at
  // all, only extensions.
  struct Case {
    // Enabled holds the extensions switched on for the shader, Guard the ones the guard call
    // names. Keeping them apart allows a case where the guard names an extension that is not
    // enabled. Deprecation is the version given for the compatibility profile, with 0 for none.
    GLSLFeature Feature;
    uint32_t Api, Version;
    bool Compatibility;
    uint32_t Deprecation;
    std::vector<uint32_t> Enabled, Guard;
    bool Admitted;
  };
  // The TexCoordOutput rows walk through one lifetime. Version 120 is plainly admitted, 130 is
  // deprecated but still admitted, and 150 lies past the removal at 140 and is refused. The
  // compatibility profile revives it at 150 with a deprecation version of 0 or 130, but not with
  // 140. On ES the profile changes nothing, because the feature was not there to be removed.
  const Case Cases[] = {
      {GLSLFeature::TexCoordOutput, Desktop, 120, false, 0, {}, {}, true},
      {GLSLFeature::TexCoordOutput, Desktop, 130, false, 0, {}, {}, true},  // deprecated: a warning
                                                                            // only
      {GLSLFeature::TexCoordOutput, Desktop, 150, false, 0, {}, {}, false}, // removed
      {GLSLFeature::TexCoordOutput, Desktop, 150, true, 0, {}, {}, true},   // kept by the
                                                                            // compatibility profile
      {GLSLFeature::TexCoordOutput, Desktop, 150, true, 130, {}, {}, true},
      {GLSLFeature::TexCoordOutput, Desktop, 150, true, 140, {}, {}, false}, // deprecation version
                                                                             // above 130
      {GLSLFeature::TexCoordOutput, Es, 300, true, 0, {}, {}, false}, // never on ES: not "removed"
      {GLSLFeature::ClipDistanceVariable, Desktop, 120, false, 0, {}, {}, false},
      {GLSLFeature::ClipDistanceVariable, Desktop, 130, false, 0, {}, {}, true},
      {GLSLFeature::ExtensionOnly, Desktop, 450, false, 0, {}, {EXT_OVR_multiview}, false},
      {GLSLFeature::ExtensionOnly,
       Es,
       100,
       false,
       0,
       {EXT_OVR_multiview},
       {EXT_OVR_multiview},
       true},
      {GLSLFeature::ExtensionOnly,
       Desktop,
       110,
       false,
       0,
       {EXT_OVR_multiview},
       {EXT_OVR_multiview},
       true},
      // Extensions in order: the first enabled one admits.
      {GLSLFeature::ClipDistanceVariable,
       Es,
       320,
       false,
       0,
       {EXT_OES_standard_derivatives},
       {EXT_OVR_multiview, EXT_OES_standard_derivatives},
       true},
  };
  for (const Case &C : Cases) {
    configure({BIS_Vertex, C.Version, C.Api, C.Enabled, nullptr, C.Compatibility, C.Deprecation});
    // A copy, not a reference: it has to keep the state from before the guard call to show that
    // the call marked nothing as used.
    GLSLExtensionSet UsedBefore = State->usedExtensions;
    // Set to a known word so that the check below can tell a stored word from an untouched one.
    // After a refusal it must still read 0xdead.
    State->admittedFeatureWord = 0xdead;
    std::initializer_list<uint32_t> None = {};
    bool Admitted;
    // The guard takes an initializer list, which cannot be built from a vector whose length is
    // known at run time, so the lengths are spelled out. A case with three guard extensions would
    // land in the last branch and be tested with none, so add a branch before adding such a case.
    if (C.Guard.size() == 2)
      Admitted = BuiltInFeatureAvailable(State, C.Feature, {C.Guard[0], C.Guard[1]});
    else if (C.Guard.size() == 1)
      Admitted = BuiltInFeatureAvailable(State, C.Feature, {C.Guard[0]});
    else
      Admitted = BuiltInFeatureAvailable(State, C.Feature, None);
    SCOPED_TRACE(testing::Message() << "feature " << static_cast<uint32_t>(C.Feature) << " api "
                                    << C.Api << " version " << C.Version);
    EXPECT_EQ(Admitted, C.Admitted);
    // The admitted feature's word is stored; a refusal leaves the last one.
    EXPECT_EQ(State->admittedFeatureWord,
              Admitted ? getFeatureVersionWord(C.Api, C.Feature) : 0xdeadu);
    // Guards test extensions without marking them used.
    EXPECT_EQ(State->usedExtensions.words[0], UsedBefore.words[0]);
    // The extension set is a bit set of two words, and both have to stay unchanged.
    EXPECT_EQ(State->usedExtensions.words[1], UsedBefore.words[1]);
  }
  EXPECT_EQ(internalErrors(), 0u);
}

// An extension number the guard does not know is counted as an internal error and passed over, and
// the search goes on. In the first call 98 and 127 are counted and the enabled extension after
// them still admits the feature.
TEST_F(BuiltInMachineryTest, GuardSkipsUnknownExtensionNumbersAsInternalErrors) {
  configure({BIS_Vertex, 100, Es, {EXT_OVR_multiview}});
  EXPECT_TRUE(
      BuiltInFeatureAvailable(State, GLSLFeature::ExtensionOnly, {98, 127, EXT_OVR_multiview}));
  EXPECT_EQ(internalErrors(), 2u);
  // With nothing else in the list to admit the feature, the answer is no. The counter runs on
  // across both calls, from 2 to 3.
  EXPECT_FALSE(BuiltInFeatureAvailable(State, GLSLFeature::ExtensionOnly, {200}));
  EXPECT_EQ(internalErrors(), 3u);
  EXPECT_EQ(Log.stored, 0u) << messages();
}

// Variables ---------------------------------------------------------------

TEST_F(BuiltInMachineryTest, VariablesCarryTheBuiltInMarksAndTheAdmittedWord) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  // Declarations take the word left by the last guard that passed. The constant declared next has
  // nothing to do with clip distances, yet it must carry this feature's word, because no other
  // guard is asked in between.
  ASSERT_TRUE(Run.available(GLSLFeature::ClipDistanceVariable));
  int32_t Value = 7;
  FullySpecifiedType *C = DeclareBuiltInVariable(Run, "gl_MaxDrawBuffers", 0, GSQ_Const, GTS_Int,
                                                 GP_Medium, 0, 0, sizeof(Value), &Value);
  ASSERT_NE(C, nullptr);
  // Has to be read before the next declaration, which replaces it. The declare call returns the
  // record, not its id.
  SymbolId ConstantId = LastBuiltInVariableId(Run);
  Value = 9; // copied at declaration time
  // The last argument here is the array size: -1 makes an unsized array, a positive number a sized
  // one, and 0, as used for the constant above, no array.
  FullySpecifiedType *A = DeclareBuiltInVariable(Run, "gl_ClipDistance", bivar::ClipDistance,
                                                 GSQ_VertexOut, GTS_Float, GP_High, 0, -1);
  ASSERT_NE(A, nullptr);
  FullySpecifiedType *S = DeclareBuiltInVariable(Run, "gl_TexCoord", bivar::TexCoord, GSQ_VertexOut,
                                                 GTS_Vec4, GP_High, 0, 8);
  ASSERT_NE(S, nullptr);
  collectRows();
  const auto *Constant = variable("gl_MaxDrawBuffers");
  ASSERT_NE(Constant, nullptr);
  EXPECT_EQ(ConstantId, Constant->symbolId);
  // A plain built-in carries this one flag. Return values of functions carry UF_Assigned as well,
  // as the tests further down show.
  EXPECT_EQ(Constant->usageFlags, uint32_t(UF_BuiltIn));
  // No shader declared it, which is recorded as -1.
  EXPECT_EQ(Constant->declaringShader, -1);
  EXPECT_EQ(Constant->lvalueStatus, uint32_t(LVS_NotAssignable));
  ASSERT_EQ(Constant->constantSize, sizeof(int32_t));
  EXPECT_EQ(*static_cast<int32_t *>(Constant->constantValue), 7);
  EXPECT_EQ(Constant->featureWord,
            getFeatureVersionWord(Desktop, GLSLFeature::ClipDistanceVariable));
  // The precision passed in does not go into the member precision, which keeps its own mark for
  // "not recorded".
  EXPECT_EQ(Constant->type.memberPrecision, uint32_t(GP_NotRecorded));
  const auto *Clip = variable("gl_ClipDistance");
  ASSERT_NE(Clip, nullptr);
  EXPECT_EQ(Clip->builtinId, uint32_t(bivar::ClipDistance));
  EXPECT_EQ(Clip->arrayKind, uint32_t(AK_Unsized));
  EXPECT_EQ(Clip->lvalueStatus, uint32_t(LVS_Assignable));
  const auto *Tex = variable("gl_TexCoord");
  ASSERT_NE(Tex, nullptr);
  EXPECT_EQ(Tex->arrayKind, uint32_t(AK_Sized));
  EXPECT_EQ(Tex->arraySize, 8);
  // The size is stored twice, in the variable's own field and in the dimension list of its type.
  // Code that resizes a built-in array has to change both, as the reset test does.
  ASSERT_EQ(Tex->type.arrayDimensionCount, 1u);
  EXPECT_EQ(Tex->type.arraySizes[0], 8);
  EXPECT_EQ(internalErrors(), 0u);
  EXPECT_EQ(Log.stored, 0u) << messages();
}

TEST_F(BuiltInMachineryTest, BuiltInInputsNeedNoParseAndNoArray) {
  // Built-ins skip the checks of a written declaration: the "gl_" rule,
  // the per-vertex array rule, the tessellation input sizes.
  configure({BIS_TessEvaluation, 450});
  // Set to a value that differs from the 32 used for gl_in below. For an input array written in a
  // shader such a mismatch would matter, while the built-in takes the size it is given without a
  // message.
  Data.builtInLimits[limit::MaxPatchVertices] = 16;
  BuiltInRun Run = run(BIS_TessEvaluation);
  EXPECT_NE(DeclareBuiltInVariable(Run, "gl_PrimitiveIDIn", bivar::PrimitiveIDIn, GSQ_GeometryIn,
                                   GTS_Int, GP_High, 0, 0),
            nullptr);
  EXPECT_NE(DeclareBuiltInVariable(Run, "gl_in", bivar::PerVertexIn, GSQ_TessEvalIn, GTS_Struct,
                                   GP_None, 0, 32),
            nullptr);
  EXPECT_EQ(Log.stored, 0u) << messages();
  EXPECT_EQ(internalErrors(), 0u);
}

// Two ways to declare a variable: DeclareBuiltInVariableIfUsed asks the run's name set first,
// DeclareBuiltInVariable does not. gl_SampleID is missing from the set and is declared all the
// same, because it goes through the second.
TEST_F(BuiltInMachineryTest, FilteredVariablesNeedTheirName) {
  configure({BIS_Fragment, 450});
  const char *Names[] = {"gl_FragCoord", "main"};
  // The run consults this set during its declarations, so it stays alive until the end of the test
  // and is freed there by the test itself.
  NameHashSet *Set = NameHashSetCreate(Names, 2);
  ASSERT_NE(Set, nullptr);
  BuiltInRun Run = run(BIS_Fragment, Set);
  EXPECT_NE(DeclareBuiltInVariableIfUsed(Run, "gl_FragCoord", bivar::FragCoord, GSQ_FragmentIn,
                                         GTS_Vec4, GP_High, 0, 0),
            nullptr);
  EXPECT_EQ(DeclareBuiltInVariableIfUsed(Run, "gl_FrontFacing", bivar::FrontFacing, GSQ_FragmentIn,
                                         GTS_Bool, 0, 0, 0),
            nullptr);
  // A variable that was filtered out resets the last id to 0, so the caller cannot mistake the id
  // of gl_FragCoord, declared just before, for that of gl_FrontFacing.
  EXPECT_EQ(LastBuiltInVariableId(Run), 0u);
  EXPECT_NE(DeclareBuiltInVariable(Run, "gl_SampleID", bivar::SampleID, GSQ_FragmentIn, GTS_Int,
                                   GP_High, 0, 0),
            nullptr);
  collectRows();
  EXPECT_TRUE(has("gl_FragCoord"));
  EXPECT_FALSE(has("gl_FrontFacing"));
  EXPECT_TRUE(has("gl_SampleID"));
  EXPECT_EQ(Log.stored + internalErrors(), 0u) << messages();
  NameHashSetFree(Set);
}

// A limit gives the size of a built-in array, and -1 is a legal value meaning unsized. Anything
// lower is an error that names the limit. The test first asks for sizes directly and then runs the
// whole sequence with bad limits.
TEST_F(BuiltInMachineryTest, LimitBelowUnsizedIsAnErrorNamingTheLimit) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  struct Case {
    int32_t Limit;
    bool Ok;
    int32_t Size;
  } Cases[] = {{8, true, 8}, {0, true, 0}, {-1, true, -1}, {-2, false, 0}, {INT32_MIN, false, 0}};
  for (const Case &C : Cases) {
    Data.builtInLimits[limit::MaxClipDistances] = C.Limit;
    // Starts at a number that no case expects, so the check shows that the size is written on
    // failure too: a limit of -2 returns false and sets the size to 0.
    int32_t Size = 123;
    EXPECT_EQ(Run.arraySizeFromLimit(limit::MaxClipDistances, &Size), C.Ok) << C.Limit;
    EXPECT_EQ(Size, C.Size) << C.Limit;
  }
  // One error each for -2 and INT32_MIN. The values 8, 0 and -1 pass without one.
  EXPECT_EQ(Log.errors, 2u);
  EXPECT_NE(messages().find("MaxClipDistances"), std::string::npos) << messages();
  // Through the sequence: the arrays it sizes are reported, not declared
  // with a negative size.
  struct ArrayCase {
    uint32_t Limit, Stage, Version;
    const char *Array;
  } Arrays[] = {{limit::MaxClipDistances, BIS_Vertex, 450, "gl_ClipDistance"},
                {limit::MaxDrawBuffers, BIS_Fragment, 330, "gl_FragData"},
                {limit::MaxPatchVertices, BIS_TessControl, 450, "gl_in"}};
  for (const ArrayCase &C : Arrays) {
    // Starts a fresh log for each array, so that an error left over from the previous case cannot
    // satisfy the check below.
    InfoLogFree(&Log);
    InfoLogInit(&Log);
    // The limits live in compiler data that outlasts one declaration. The old value goes back
    // right after the run, or the next case would fail because of this limit instead of its own.
    int32_t Saved = Data.builtInLimits[C.Limit];
    Data.builtInLimits[C.Limit] = -7;
    declare({C.Stage, C.Version, Desktop});
    Data.builtInLimits[C.Limit] = Saved;
    EXPECT_GE(Log.errors, 1u) << C.Array;
    for (const BuiltInRow &R : Rows)
      EXPECT_TRUE(R.arraySize >= -1) << R.symbol;
    const FullySpecifiedType *V = variable(C.Array);
    // The array may be missing, or be present without a dimension, and both are acceptable. What
    // must not happen is a declared array whose size is below -1.
    EXPECT_TRUE(!V || !V->type.arrayDimensionCount || V->type.arraySizes[0] >= -1) << C.Array;
  }
}

// Functions ---------------------------------------------------------------

TEST_F(BuiltInMachineryTest, OverloadsBecomeSignaturesWithTheirVariables) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  ASSERT_TRUE(Run.available(GLSLFeature::PositionVariable));
  // Captured before the requests, because functions copy the admitted word in the same way as
  // variables do.
  uint32_t Word = State->admittedFeatureWord;
  // The vec2 form is listed first on purpose: a later check compares the ids to show that
  // overloads enter the table in the order given, not sorted by signature.
  ASSERT_TRUE(request(Run, bifn::Radians, "radians", {"degrees"},
                      {{ty::Vec2, ty::Vec2}, {GTS_Float, GTS_Float}}));
  // Qualifiers: 0 is in; array markers: 3 elements, any other 4; arrays in.
  ASSERT_TRUE(
      request(Run, bifn::Modf, "modf", {"x", "i", "a"},
              {{GTS_Float, GTS_Float, paramOut(GTS_Float), paramArray3(GTS_Int)},
               {ty::Vec2, paramInOut(ty::Vec2), ty::Vec2, GTS_Float | 2u << 8 | 7u << 16}}));
  // A method kind other than BIMK_None makes the request a method. It gets the symbol
  // "#vector_length@method@this" instead of one with "@fn@", and its function kind is 6 where
  // plain functions have 4.
  ASSERT_TRUE(
      request(Run, bifn::VectorLength, "length", {"v"}, {{GTS_Int, ty::Vec3}}, BIMK_Vector));
  collectRows();
  EXPECT_EQ(overloadCount("radians"), 2u);
  ASSERT_NE(row("radians@fn@float"), nullptr) << dump();
  ASSERT_NE(row("radians@fn@vec2"), nullptr) << dump();
  ASSERT_NE(row("modf@fn@floatfloatint[][3]"), nullptr) << dump();
  ASSERT_NE(row("modf@fn@vec2vec2float[][4]"), nullptr) << dump();
  ASSERT_NE(row("#vector_length@method@this"), nullptr) << dump();
  // Vector forms first, in the order the request gave them.
  EXPECT_LT(row("radians@fn@vec2")->id & 0x7ffffff, row("radians@fn@float")->id & 0x7ffffff);

  auto *F = record<FunctionRecord>(row("modf@fn@floatfloatint[][3]"));
  ASSERT_NE(F, nullptr);
  EXPECT_STREQ(F->name, "modf");
  EXPECT_EQ(F->functionKind, 4u);
  EXPECT_EQ(F->unnamedWord, 0x7FFFFFFF);
  EXPECT_EQ(F->builtinNumber, uint32_t(bifn::Modf));
  EXPECT_EQ(F->methodKind, uint32_t(BIMK_None));
  EXPECT_EQ(F->featureWord, Word);
  EXPECT_EQ(F->prototype, 0u);
  ASSERT_EQ(F->parameterCount, 3u);
  EXPECT_EQ(F->parameterTypes[0].parameterQualifier, uint32_t(GPQ_In));
  // The qualifier words are 2 for out and 3 for inout. A code without a qualifier has 0 in that
  // place and is stored as GPQ_In, not as 0.
  EXPECT_EQ(F->parameterTypes[1].parameterQualifier, 2u);
  EXPECT_EQ(F->parameterTypes[2].parameterQualifier, uint32_t(GPQ_In));
  ASSERT_EQ(F->parameterTypes[2].arrayDimensionCount, 1u);
  EXPECT_EQ(F->parameterTypes[2].arraySizes[0], 3);
  // This row's last code is float with qualifier 2 in the second byte and array marker 7 in the
  // third. A marker other than 3 means four elements, hence "[][4]", and an array is stored as in
  // whatever its qualifier byte says.
  auto *Second = record<FunctionRecord>(row("modf@fn@vec2vec2float[][4]"));
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->parameterTypes[0].parameterQualifier, 3u);
  EXPECT_EQ(Second->parameterTypes[1].parameterQualifier, uint32_t(GPQ_In));
  EXPECT_EQ(Second->parameterTypes[2].parameterQualifier, uint32_t(GPQ_In)); // out, but an array
  EXPECT_EQ(Second->parameterTypes[2].arraySizes[0], 4);
  // The return value and the parameters live in the overload's own scope.
  auto *Value = static_cast<FullySpecifiedType *>(SymTabGetData(Table, F->returnValueId));
  ASSERT_NE(Value, nullptr);
  EXPECT_STREQ(SymTabGetSymbolName(Table, F->returnValueId),
               "@returnval_modf@fn@floatfloatint[][3]");
  EXPECT_EQ(Value->type.typeSpecifier, uint32_t(GTS_Float));
  EXPECT_EQ(Value->type.storageQualifier, uint32_t(GSQ_None));
  EXPECT_EQ(Value->lvalueStatus, uint32_t(LVS_Assignable));
  auto *Array = static_cast<FullySpecifiedType *>(SymTabGetData(Table, F->parameterIds[2]));
  ASSERT_NE(Array, nullptr);
  EXPECT_STREQ(SymTabGetSymbolName(Table, F->parameterIds[2]), "a");
  EXPECT_EQ(Array->arrayKind, uint32_t(AK_Sized));
  EXPECT_EQ(Array->arraySize, 3);
  SymbolId Found = 0;
  EXPECT_FALSE(SymTabLookupName(Table, "x", &Found, false, false)); // scope popped

  auto *Method = record<FunctionRecord>(row("#vector_length@method@this"));
  ASSERT_NE(Method, nullptr);
  EXPECT_EQ(Method->functionKind, 6u);
  EXPECT_EQ(Method->methodKind, uint32_t(BIMK_Vector));
  EXPECT_EQ(internalErrors(), 0u);
}

// Every field of two variable records but their ids, their arrays by
// content; empty when equal.
std::string recordDifferences(const FullySpecifiedType &A, const FullySpecifiedType &B) {
  // Collects the differences as text instead of checking each field here. The caller compares the
  // result with the empty string, and a failure then lists every differing field at once.
  std::string Out;
  auto Check = [&](const char *Field, uint64_t X, uint64_t Y) {
    if (X != Y)
      Out += std::string(Field) + " " + std::to_string(X) + " != " + std::to_string(Y) + "; ";
  };
  const QualifiedType &P = A.type, &Q = B.type;
  Check("kind", A.kind, B.kind);
  Check("parameterQualifier", P.parameterQualifier, Q.parameterQualifier);
  Check("precision", P.precision, Q.precision);
  Check("memberPrecision", P.memberPrecision, Q.memberPrecision);
  Check("storageQualifier", P.storageQualifier, Q.storageQualifier);
  Check("memoryQualifiers", P.memoryQualifiers, Q.memoryQualifiers);
  Check("auxiliaryQualifiers", P.auxiliaryQualifiers, Q.auxiliaryQualifiers);
  Check("typeSpecifier", P.typeSpecifier, Q.typeSpecifier);
  Check("precise", P.precise, Q.precise);
  Check("structId", P.structId, Q.structId);
  Check("arrayDimensionCount", P.arrayDimensionCount, Q.arrayDimensionCount);
  // Stops at the shorter list. Differing counts were already reported by the line above, and
  // reading further would run past the end of one array.
  for (uint32_t I = 0; I < P.arrayDimensionCount && I < Q.arrayDimensionCount; ++I)
    Check("arraySizes[]", uint32_t(P.arraySizes[I]), uint32_t(Q.arraySizes[I]));
  Check("layoutEntryCount", P.layoutEntryCount, Q.layoutEntryCount);
  // For the pointers here and below, constantValue and codegen.data, the comparison covers
  // presence only: set in one record and null in the other is a difference, while two set pointers
  // count as equal.
  Check("layoutEntries", P.layoutEntries != nullptr, Q.layoutEntries != nullptr);
  Check("blockFlags", P.blockFlags, Q.blockFlags);
  Check("subroutineTypeCount", P.subroutineTypeCount, Q.subroutineTypeCount);
  Check("blockMember", P.blockMember, Q.blockMember);
  // Signed fields are cast to 32 bits before they are widened, so an unsized array's -1 appears in
  // the text as 4294967295.
  Check("arraySize", uint32_t(A.arraySize), uint32_t(B.arraySize));
  Check("arrayKind", A.arrayKind, B.arrayKind);
  Check("lvalueStatus", A.lvalueStatus, B.lvalueStatus);
  Check("builtinId", A.builtinId, B.builtinId);
  Check("usageFlags", A.usageFlags, B.usageFlags);
  Check("unnamedWord", A.unnamedWord, B.unnamedWord);
  Check("constantSize", A.constantSize, B.constantSize);
  Check("knownValueSymbol", A.knownValueSymbol, B.knownValueSymbol);
  Check("initializerSymbol", A.initializerSymbol, B.initializerSymbol);
  Check("constantValue", A.constantValue != nullptr, B.constantValue != nullptr);
  Check("featureWord", A.featureWord, B.featureWord);
  Check("declaringShader", uint32_t(A.declaringShader), uint32_t(B.declaringShader));
  Check("positionPattern.kind", A.positionPattern.kind, B.positionPattern.kind);
  Check("positionPattern.matrixId", A.positionPattern.matrixId, B.positionPattern.matrixId);
  Check("positionPattern.attributeId", A.positionPattern.attributeId,
        B.positionPattern.attributeId);
  Check("positionPattern.constantCount", A.positionPattern.constantCount,
        B.positionPattern.constantCount);
  for (int I = 0; I < 4; ++I)
    Check("positionPattern.constants[]", A.positionPattern.constants[I],
          B.positionPattern.constants[I]);
  Check("subroutineFactCount", A.subroutineFactCount, B.subroutineFactCount);
  Check("codegen.kind", A.codegen.kind, B.codegen.kind);
  Check("codegen.value", A.codegen.value, B.codegen.value);
  Check("codegen.data", A.codegen.data != nullptr, B.codegen.data != nullptr);
  Check("codegen.outputKind", A.codegen.outputKind, B.codegen.outputKind);
  Check("codegen.qualifierFlags", A.codegen.qualifierFlags, B.codegen.qualifierFlags);
  Check("codegen.structNameFlag", A.codegen.structNameFlag, B.codegen.structNameFlag);
  Check("codegen.structNameId", A.codegen.structNameId, B.codegen.structNameId);
  return Out;
}

// The overloads' variables are made in place: each must hold what the
// general adds make of the record the machinery describes (no storage, no
// precision, assignable, built-in, declared by no shader, the admitted
// word), and a request longer than one batch of the shared names' cache
// declares every overload in order.
TEST_F(BuiltInMachineryTest, OverloadVariablesEqualTheGeneralAddsPastABatch) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  ASSERT_TRUE(Run.available(GLSLFeature::PositionVariable));
  const uint32_t Word = State->admittedFeatureWord;
  // Five first types times eight second ones give 40 overloads, more than the 32 asserted below,
  // so the request needs a second batch. The second list mixes plain, out, inout and array codes
  // to reach each way a parameter record can be filled.
  const uint32_t Firsts[] = {GTS_Float, ty::Vec2, ty::Vec3, ty::Vec4, ty::IVec2};
  const uint32_t Seconds[] = {paramOut(GTS_Float),
                              ty::Vec2,
                              paramInOut(ty::Vec3),
                              ty::Vec4,
                              GTS_Int,
                              ty::UVec2,
                              paramArray3(GTS_Int),
                              paramArray4(ty::Vec2)};
  std::vector<std::vector<uint32_t>> Rows;
  for (uint32_t First : Firsts)
    for (uint32_t Second : Seconds)
      Rows.push_back({First == ty::IVec2 ? uint32_t(GTS_Bool) : First, First, Second});
  ASSERT_GT(Rows.size(), 32u);
  ASSERT_TRUE(request(Run, bifn::Min, "min", {"x", "y"}, Rows));
  collectRows();
  ASSERT_EQ(overloadCount("min"), Rows.size()) << dump();

  // Builds the record described above from a parameter code, without using the code under test.
  // The low byte is the type, the next byte the qualifier and the bits above it the array marker.
  // The array fields are filled in by the loop, which knows the size.
  auto Expected = [&](uint32_t Code, uint32_t UsageFlags) {
    FullySpecifiedType V;
    ASTInitFullySpecifiedType(&V);
    V.type.typeSpecifier = Code & 0xff;
    const uint32_t Qualifier = (Code >> 8) & 0xff; // 0 is in; an array is in
    // Any array marker wins over the qualifier, and a qualifier of 0 means in. So float with 2 in
    // the qualifier byte becomes out, and the same code with an array marker becomes in.
    V.type.parameterQualifier = (Code >> 16) || !Qualifier ? uint32_t(GPQ_In) : Qualifier;
    V.type.storageQualifier = GSQ_None;
    V.arrayKind = AK_None;
    V.lvalueStatus = LVS_Assignable;
    V.usageFlags = UsageFlags;
    V.declaringShader = -1;
    V.featureWord = Word;
    return V;
  };
  // Ids must rise from row to row. This shows that the order of the request survives the step from
  // one batch to the next.
  SymbolId Previous = 0;
  for (const std::vector<uint32_t> &R : Rows) {
    // Used only for rows that have an array marker: 3 stands for three elements, anything else for
    // four. It is declared ahead of the wanted records because one of them points to it.
    int32_t Size = (R[2] >> 16) == 3 ? 3 : 4;
    std::vector<FullySpecifiedType> Wanted = {Expected(R[0], UF_BuiltIn | UF_Assigned),
                                              Expected(R[1], UF_BuiltIn),
                                              Expected(R[2], UF_BuiltIn)};
    Wanted[0].type.parameterQualifier = 0; // a return value has none
    // An array is described in four fields that have to agree: the dimension count, the dimension
    // list, the variable's own size and its array kind. Leaving one out here would show up as a
    // difference below.
    if (R[2] >> 16) {
      Wanted[2].type.arrayDimensionCount = 1;
      Wanted[2].type.arraySizes = &Size;
      Wanted[2].arraySize = Size;
      Wanted[2].arrayKind = AK_Sized;
    }
    // For the row {float, float, paramArray3(int)} this gives "min@fn@floatint[][3]". The return
    // type and the out or inout qualifiers have no place in the signature.
    const std::string Signature = std::string("min@fn@") + TypeKeyword(R[1]) +
                                  TypeKeyword(R[2] & 0xff) +
                                  ((R[2] >> 16) ? "[][" + std::to_string(Size) + "]" : "");
    const BuiltInRow *Row = row(Signature);
    ASSERT_NE(Row, nullptr) << Signature << "\n" << dump();
    EXPECT_GT(Row->id, Previous) << Signature;
    Previous = Row->id;
    auto *F = record<FunctionRecord>(Row);
    ASSERT_NE(F, nullptr);
    EXPECT_STREQ(F->name, "min");
    ASSERT_EQ(F->parameterCount, 2u);
    // Index 0 is the return value and 1 and 2 are the parameters, the same order as in the list of
    // wanted records.
    const SymbolId Ids[] = {F->returnValueId, F->parameterIds[0], F->parameterIds[1]};
    EXPECT_STREQ(SymTabGetSymbolName(Table, Ids[0]), ("@returnval_" + Signature).c_str());
    for (int I = 0; I < 3; ++I) {
      // The record as the general add stores it.
      SymbolId ReferenceId = 0;
      // (A return value has no parameter qualifier, so it skips the checks.)
      ASSERT_TRUE(I == 0 ? CreateUnlistedVariableSymbol(State, Table, "reference", &Wanted[I],
                                                        &ReferenceId) != 0
                         : AddCheckedUnlistedVariableSymbol(State, Table, "reference", &Wanted[I],
                                                            &ReferenceId));
      auto *Made = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Ids[I]));
      auto *Reference = static_cast<FullySpecifiedType *>(SymTabGetData(Table, ReferenceId));
      ASSERT_NE(Made, nullptr);
      ASSERT_NE(Reference, nullptr);
      // The comparison on the next line leaves out the symbol id, since the two records are
      // different symbols, so the id is checked here against the one the function lists.
      EXPECT_EQ(Made->symbolId, Ids[I]);
      EXPECT_EQ(recordDifferences(*Made, *Reference), "") << Signature << " record " << I;
      // The function's own copy of the parameter type.
      if (I > 0) {
        // The function record holds a copy of each parameter's type next to the parameter's id.
        // The two are filled separately and must agree on the qualifier.
        EXPECT_EQ(F->parameterTypes[I - 1].parameterQualifier, Made->type.parameterQualifier);
      }
    }
  }
  EXPECT_EQ(internalErrors(), 0u);
}

// A request stops at the first overload that fails and takes nothing back: the first "sin" stays,
// the repeated one fails, and the vec2 form after it is not tried.
TEST_F(BuiltInMachineryTest, AFailedOverloadEndsItsRequest) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  // The second overload repeats the first signature and cannot be added.
  EXPECT_FALSE(request(Run, bifn::Sin, "sin", {"angle"},
                       {{GTS_Float, GTS_Float}, {GTS_Float, GTS_Float}, {ty::Vec2, ty::Vec2}}));
  EXPECT_GE(internalErrors(), 1u);
  collectRows();
  EXPECT_EQ(overloadCount("sin"), 1u) << dump();
  EXPECT_FALSE(has("sin@fn@vec2"));
}

// Parameters of one overload share a scope, so the second "x" cannot be entered next to the first.
// The function must not remain in the table with only part of its parameters.
TEST_F(BuiltInMachineryTest, AParameterNameGivenTwiceEndsItsRequest) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  EXPECT_FALSE(request(Run, bifn::Min, "min", {"x", "y", "x"},
                       {{GTS_Float, GTS_Float, GTS_Float, GTS_Float}}));
  EXPECT_GE(internalErrors(), 1u);
  collectRows();
  EXPECT_EQ(overloadCount("min"), 0u) << dump();
}

// One parameter past the fixed room, asked for through either door, is an
// internal error that declares nothing at all (no entry, no scope).
TEST_F(BuiltInMachineryTest, ThirteenParametersAreAnInternalError) {
  static_assert(kMaxBuiltInParameters == 12, "the cases give one parameter more");
  static const char *const Names[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6",
                                      "p7", "p8", "p9", "pa", "pb", "pc"};
  static const ParamTypeCode Codes[13] = {GTS_Float, GTS_Float, GTS_Float, GTS_Float, GTS_Float,
                                          GTS_Float, GTS_Float, GTS_Float, GTS_Float, GTS_Float,
                                          GTS_Float, GTS_Float, GTS_Float};
  static const uint32_t Returns[] = {GTS_Float};
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  // The baseline for the check at the end. Equal counts show that neither request left a scope
  // marker or a stray parameter behind, which the overload counts alone would miss.
  const uint32_t Entries = Table->entryCount;

  BuiltInOverloads O(Run, bifn::Min, "min", Names, 13);
  // The error is counted as soon as the object is built with too many names, and from then on it
  // reports itself as not wanted.
  EXPECT_FALSE(O.wanted());
  EXPECT_EQ(internalErrors(), 1u);
  // Ignored after the refusal, and not counted again: the total after the second request below is
  // 2, one for each request.
  O.add(GTS_Float, Codes, 13);
  EXPECT_TRUE(O.declare()) << "nothing was kept to declare";

  // The second door takes a filled-in request directly: one overload of 13 parameters, its return
  // types and its codes in two separate arrays. It has to check the count itself, since no
  // BuiltInOverloads object stands before it.
  const BuiltInFunctionRequest Request = {bifn::Max, BIMK_None, "max",   Names,
                                          1,         13,        Returns, Codes};
  EXPECT_FALSE(DeclareBuiltInFunction(State, Table, nullptr, Request));
  EXPECT_EQ(internalErrors(), 2u);

  EXPECT_EQ(Table->entryCount, Entries);
  collectRows();
  EXPECT_EQ(overloadCount("min"), 0u) << dump();
  EXPECT_EQ(overloadCount("max"), 0u) << dump();
}

// Overloads can be given as an array with a count or as a braced list, and one request may mix the
// two. Both have to produce the same kind of record.
TEST_F(BuiltInMachineryTest, TableRequestsMatchListRequests) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  static const char *const Names[] = {"x", "y"};
  static const ParamTypeCode Vec[] = {ty::Vec3, ty::Vec3};
  BuiltInOverloads O(Run, bifn::Distance, "distance", Names, 2);
  ASSERT_TRUE(O.wanted());
  O.add(GTS_Float, Vec, 2);
  O.add(GTS_Float, {GTS_Float, GTS_Float});
  // A row with the wrong number of parameters is dropped when it is added, so the request goes on:
  // declare() still succeeds with the two good rows. This differs from a row that fails while it
  // is being declared, which ends the request.
  O.add(GTS_Float, Vec, 1); // the wrong count: refused, counted
  EXPECT_EQ(internalErrors(), 1u);
  EXPECT_TRUE(O.declare());
  collectRows();
  EXPECT_EQ(overloadCount("distance"), 2u) << dump();
  auto *F = record<FunctionRecord>(row("distance@fn@vec3vec3"));
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->parameterCount, 2u);
  EXPECT_STREQ(SymTabGetSymbolName(Table, F->parameterIds[1]), "y");
  EXPECT_NE(row("distance@fn@floatfloat"), nullptr);
}

TEST_F(BuiltInMachineryTest, FunctionRequestsNeedTheirName) {
  // "sin" only as a local variable's name still brings every overload.
  configure({BIS_Fragment, 450, Desktop, {}, "void main() { float sin = 1.0; }"});
  // Builds the name set by hand from the identifier tokens of the configured source. Keywords such
  // as "float" have other token codes and stay out of it.
  std::vector<const char *> Names;
  for (uint32_t I = 0; I < TokenCount; ++I)
    if (Tokens[I].code == TK_Identifier)
      Names.push_back(Tokens[I].text);
  NameHashSet *Set = NameHashSetCreate(Names.data(), uint32_t(Names.size()));
  ASSERT_NE(Set, nullptr);
  BuiltInRun Run = run(BIS_Fragment, Set);
  EXPECT_TRUE(
      request(Run, bifn::Sin, "sin", {"angle"}, {{GTS_Float, GTS_Float}, {ty::Vec2, ty::Vec2}}));
  EXPECT_TRUE(request(Run, bifn::Cos, "cos", {"angle"}, {{GTS_Float, GTS_Float}}));
  BuiltInOverloads Tan(Run, bifn::Tan, "tan", {"angle"});
  // Asking wanted() first lets a caller skip building the overloads of a name that the shader does
  // not mention.
  EXPECT_FALSE(Tan.wanted());
  collectRows();
  EXPECT_EQ(overloadCount("sin"), 2u);
  EXPECT_EQ(overloadCount("cos"), 0u);
  NameHashSetFree(Set);
}

// A constructor is stored as a function without parameters under a symbol made from its type, so
// one record stands for the type whatever arguments a shader passes. Function kind 2 sets it apart
// from plain functions (4) and methods (6).
TEST_F(BuiltInMachineryTest, ConstructorsAreFunctionsOfNumber106) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  ASSERT_TRUE(Run.available(GLSLFeature::PositionVariable));
  ASSERT_TRUE(DeclareBuiltInConstructor(Run, GTS_Vec4));
  collectRows();
  const BuiltInRow *R = row("@constructor@vec4");
  ASSERT_NE(R, nullptr) << dump();
  auto *F = record<FunctionRecord>(R);
  EXPECT_STREQ(F->name, "vec4");
  EXPECT_EQ(F->functionKind, 2u);
  EXPECT_EQ(F->builtinNumber, uint32_t(bifn::Constructor));
  EXPECT_EQ(F->methodKind, uint32_t(BIMK_None));
  EXPECT_EQ(F->parameterCount, 0u);
  EXPECT_EQ(F->featureWord, State->admittedFeatureWord);
  // The return value of a constructor has its own naming pattern, "@constructor_returnval@" and
  // the type. It carries the same two flags as the return value of an overload.
  auto *Value = variable("@constructor_returnval@vec4");
  ASSERT_NE(Value, nullptr);
  EXPECT_EQ(F->returnValueId, Value->symbolId);
  EXPECT_EQ(Value->usageFlags, uint32_t(UF_BuiltIn | UF_Assigned));
  EXPECT_EQ(Value->type.typeSpecifier, uint32_t(GTS_Vec4));
}

// Blocks --------------------------------------------------------------------

TEST_F(BuiltInMachineryTest, ClipDistanceMemberIsTheLimitWordItself) {
  // The member list borrows the array size of gl_ClipDistance instead of copying it. The pointer
  // leads into the compiler data, so the list must not outlive that data, and a change of the
  // limit shows through the member's type.
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  ASSERT_TRUE(AppendPerVertexMember(Run.members, "gl_Position", GTS_Vec4, GP_High));
  ASSERT_TRUE(AppendClipDistanceMember(Run.members, Run.limitWord(limit::MaxClipDistances)));
  ASSERT_EQ(Run.members.count, 2u);
  const StructMember &Clip = Run.members.members[1];
  EXPECT_EQ(Clip.type.type.arraySizes, &Data.builtInLimits[limit::MaxClipDistances]);
  // The variable-level size is a copy taken when the member was appended, 8 here, unlike the
  // borrowed dimension word.
  EXPECT_EQ(Clip.type.arraySize, 8);
  EXPECT_EQ(Clip.type.arrayKind, uint32_t(AK_Sized));
  EXPECT_EQ(Run.members.members[0].type.arrayKind, uint32_t(AK_None));
  // Clearing frees the names and the array, never the limit word (a
  // sanitizer build would see a free of a field of the compiler data).
  ClearMemberList(Run.members);
  EXPECT_EQ(Run.members.count, 0u);
  EXPECT_EQ(Run.members.members, nullptr);
  EXPECT_EQ(Data.builtInLimits[limit::MaxClipDistances], 8);
}

// Binding ties a block and its variables together in both directions: the member gets the id of
// the variable with its name, and the variable's type gets the id of the block. Here gl_Position
// is given a variable and gl_PointSize deliberately is not.
TEST_F(BuiltInMachineryTest, BlockMembersAreBoundToTheirVariables) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  ASSERT_TRUE(AppendPerVertexMember(Run.members, "gl_Position", GTS_Vec4, GP_High));
  ASSERT_TRUE(AppendPerVertexMember(Run.members, "gl_PointSize", GTS_Float, GP_High));
  ASSERT_NE(DeclareBuiltInVariable(Run, "gl_Position", bivar::Position, GSQ_VertexOut, GTS_Vec4,
                                   GP_High, 0, 0),
            nullptr);
  SymbolId Position = LastBuiltInVariableId(Run);
  // A struct definition assembled by hand from the run's member list. The members must still be in
  // the list at this point, which is why it is cleared only at the end of the test.
  StructDefinition Definition = {};
  Definition.kind = SK_StructDefinition;
  Definition.memberCount = Run.members.count;
  Definition.members = Run.members.members;
  Definition.blockQualifiers.typeSpecifier = GTS_Struct;
  Definition.blockQualifiers.storageQualifier = GSQ_VertexOut;
  Definition.blockQualifiers.blockFlags = 1;
  SymbolId Block = 0;
  // Declaring the block does not link it to the variables. That is the job of the separate bind
  // call below, which needs the id returned here.
  ASSERT_TRUE(DeclareStructOrBlock(State, Table, nullptr, "gl_PerVertex", &Definition, &Block));
  EXPECT_EQ(Log.stored, 0u) << messages(); // a "gl_" name is the compiler's own here
  // gl_PointSize has no variable: one internal error, the rest bound.
  BindBlockMembers(Run, Block, GSQ_VertexOut, nullptr);
  EXPECT_EQ(internalErrors(), 1u);
  // The record in the table is looked up by id, because the links are made there and not in the
  // local definition that was passed in.
  auto *Made = static_cast<StructDefinition *>(SymTabGetData(Table, Block));
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->blockQualifiers.structId, Block);
  EXPECT_EQ(Made->blockQualifiers.blockFlags, 1u);
  EXPECT_EQ(Made->flags & SF_HasInstanceName, 0u);
  EXPECT_EQ(Made->members[0].memberSymbolId, Position);
  EXPECT_EQ(Made->members[0].type.type.blockMember, Block);
  // The storage qualifier is passed on to gl_PointSize as well, so a member without a variable is
  // skipped only for the link.
  EXPECT_EQ(Made->members[1].type.type.storageQualifier, uint32_t(GSQ_VertexOut));
  auto *Variable = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Position));
  EXPECT_EQ(Variable->type.blockMember, Block);

  // With an instance: the instance takes the block.
  FullySpecifiedType *Instance = DeclareBuiltInVariable(Run, "gl_out", bivar::PerVertexOut,
                                                        GSQ_TessCtrlOut, GTS_Struct, 0, Block, 4);
  ASSERT_NE(Instance, nullptr);
  // Binding the same block a second time replaces its storage qualifier and marks it as having an
  // instance name. The instance's type then takes over the block's id and flags.
  BindBlockMembers(Run, Block, GSQ_TessCtrlOut, Instance);
  EXPECT_NE(Made->flags & SF_HasInstanceName, 0u);
  EXPECT_EQ(Made->blockQualifiers.storageQualifier, uint32_t(GSQ_TessCtrlOut));
  EXPECT_EQ(Instance->type.structId, Block);
  EXPECT_EQ(Instance->type.blockFlags, 1u);
  ClearMemberList(Run.members);
}

// The reset of a kept table ------------------------------------------------

TEST_F(BuiltInMachineryTest, ResetSetsRecordedBuiltInsBackAndReportsLostOnesQuietly) {
  // A kept table serves several compiles, so changes that one compile makes to the built-ins have
  // to be undone. The compiler records the ids of the changed symbols, and the reset works through
  // that list.
  configure({BIS_Vertex, 120});
  BuiltInRun Run = run(BIS_Vertex);
  FullySpecifiedType *Tex = DeclareBuiltInVariable(Run, "gl_TexCoord", bivar::TexCoord,
                                                   GSQ_VertexOut, GTS_Vec4, GP_High, 0, -1);
  ASSERT_NE(Tex, nullptr);
  SymbolId TexId = LastBuiltInVariableId(Run);
  ASSERT_TRUE(request(Run, bifn::Sin, "sin", {"x"}, {{GTS_Float, GTS_Float}}));
  collectRows();
  auto *Sin = record<FunctionRecord>(row("sin@fn@float"));
  ASSERT_NE(Sin, nullptr);
  SymbolId Value = Sin->returnValueId;
  // What a compile did to them: sized gl_TexCoord, marked uses, code
  // generator words.
  Tex->type.arraySizes[0] = 6;
  Tex->arraySize = 6;
  Tex->arrayKind = AK_Sized;
  // UF_Read and UF_BuiltInRedeclared are traces of a compile. The reset has to drop them and keep
  // UF_BuiltIn, which belongs to the symbol itself.
  Tex->usageFlags |= UF_Read | UF_BuiltInRedeclared;
  Tex->codegen.outputKind = 1;
  Tex->codegen.qualifierFlags = 1;
  auto *V = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Value));
  V->usageFlags |= UF_Read;
  V->arraySize = 2;
  // An id far past the few symbols declared here, so that the lookup in the table fails.
  SymbolId Lost = TexId + 4000;
  // The lost id stands between the two good ones, so the checks on the return value also show that
  // the reset carries on after a failed lookup.
  for (SymbolId Id : {TexId, Lost, Value})
    ASSERT_TRUE(SymbolIdListAppend(&State->builtInIds, Id));

  testing::internal::CaptureStdout();
  // Succeeds in spite of the lost id. The loss shows in the count of internal errors, and nothing
  // is printed.
  EXPECT_TRUE(ASTBIResetBuiltInData(State, Table));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(internalErrors(), 1u); // the lost one, counted: the compile fails
  // The list is emptied, so the next compile starts to record from nothing.
  EXPECT_EQ(State->builtInIds.count, 0u);
  // gl_TexCoord was declared unsized, then given size 6. Both size fields and the array kind must
  // go back, or the next shader would inherit a size it did not write.
  EXPECT_EQ(Tex->arraySize, -1);
  EXPECT_EQ(Tex->type.arraySizes[0], -1);
  EXPECT_EQ(Tex->arrayKind, uint32_t(AK_Unsized));
  EXPECT_EQ(Tex->usageFlags, uint32_t(UF_BuiltIn));
  EXPECT_EQ(Tex->codegen.outputKind, 0u);
  EXPECT_EQ(Tex->codegen.qualifierFlags, 0u);
  // A return value keeps UF_Assigned, since it was declared with that flag. Resetting it to
  // UF_BuiltIn alone would lose part of its original state.
  EXPECT_EQ(V->usageFlags, uint32_t(UF_BuiltIn | UF_Assigned));
  EXPECT_EQ(V->arraySize, -1);
}

// The sequence --------------------------------------------------------------

TEST_F(BuiltInMachineryTest, SequenceLeavesNoMessagesAndFailsOnlyForAnUnknownStage) {
  // The loop counts through the stage values, which relies on them being consecutive from vertex
  // to tessellation evaluation.
  for (uint32_t Stage = BIS_Vertex; Stage <= BIS_TessEvaluation; ++Stage) {
    for (uint32_t Api : {Desktop, Es}) {
      EXPECT_TRUE(declare({Stage, Api == Es ? 320u : 450u, Api})) << Stage;
      // The same configuration once more with a source that names no built-in, which sends the run
      // through the name filter.
      EXPECT_TRUE(declare({Stage, Api == Es ? 320u : 450u, Api, {}, "void main() {}"})) << Stage;
    }
  }
  EXPECT_EQ(Log.stored, 0u) << messages();
  EXPECT_EQ(internalErrors(), 0u);
  // Asking for an extension in a guard must not count as using it, even after the whole sequence
  // has asked about many.
  EXPECT_EQ(State->usedExtensions.words[0] | State->usedExtensions.words[1], 0u);
}

// The tracked ids name symbols of the table just declared, never of an
// earlier one.
TEST_F(BuiltInMachineryTest, TrackedIdsBelongToTheNewTable) {
  // The compute shader comes first so that an id is there to go stale. The vertex run after it has
  // to clear the work group id and set the position id.
  ASSERT_TRUE(declare({BIS_Compute, 430}));
  ASSERT_NE(row("gl_WorkGroupSize"), nullptr);
  EXPECT_EQ(State->workGroupSizeSymbolId, row("gl_WorkGroupSize")->id);
  ASSERT_TRUE(declare({BIS_Vertex, 430}));
  EXPECT_EQ(State->workGroupSizeSymbolId, 0u);
  EXPECT_EQ(State->positionSymbolId, row("gl_Position")->id);
  // Same stage as the first run, but one version too low for its built-ins. The id must be 0
  // because nothing was declared, and the position id of the vertex run must be gone as well.
  ASSERT_TRUE(declare({BIS_Compute, 420})); // no compute built-ins at 420
  EXPECT_FALSE(has("gl_WorkGroupSize"));
  EXPECT_EQ(State->workGroupSizeSymbolId, 0u);
  EXPECT_EQ(State->positionSymbolId, 0u);
}

// Only a declaration without a stream makes room for the whole stage up
// front; one whose source names everything grows the table as it goes, and
// the two tables hold the same entries, parameters and scopes included.
TEST_F(BuiltInMachineryTest, SourceNamingEveryBuiltInDeclaresWhatNoStreamDeclares) {
  struct Case {
    uint32_t Stage, Version, Api;
    std::vector<uint32_t> Extensions;
  } Cases[] = {
      {BIS_Vertex, 450, Desktop, {}},
      {BIS_Fragment, 110, Desktop, {}},
      {BIS_Compute, 310, Es, {}},
      {BIS_Geometry, 320, Es, {EXT_EXT_geometry_shader}},
      {BIS_Fragment, 100, Es, {EXT_OES_standard_derivatives}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "stage " << C.Stage << " version " << C.Version);
    ASSERT_TRUE(declare({C.Stage, C.Version, C.Api, C.Extensions}));
    // Copied, because the next declare() replaces the rows.
    std::vector<BuiltInRow> Everything = Rows;
    const std::vector<std::string> Reserved = entries();
    std::string Source;
    // Symbols starting with "@" or "#" are made by the compiler, and a shader cannot spell them.
    // They are left out of the source and must still turn up in the second table, since the filter
    // works on the function or variable they belong to. The other names go in one per line, and
    // the text need not be a valid shader.
    for (const BuiltInRow &R : Everything)
      if (!R.name.empty() && R.name[0] != '@' && R.name[0] != '#')
        Source += R.name + "\n";
    ASSERT_TRUE(declare({C.Stage, C.Version, C.Api, C.Extensions, Source.c_str()}));
    ASSERT_EQ(Rows.size(), Everything.size());
    // Compares by position, so an overload declared in a different order counts as a difference
    // too.
    for (size_t I = 0; I < Rows.size(); ++I) {
      EXPECT_EQ(Rows[I].symbol, Everything[I].symbol);
      EXPECT_EQ(Rows[I].featureWord, Everything[I].featureWord) << Rows[I].symbol;
    }
    const std::vector<std::string> Grown = entries();
    ASSERT_EQ(Grown.size(), Reserved.size());
    // Fatal at the first difference: an extra or missing entry shifts everything after it, and the
    // rest of the output would only repeat that.
    for (size_t I = 0; I < Grown.size(); ++I)
      ASSERT_EQ(Grown[I], Reserved[I]) << "the first entry that differs";
    // A source that names nothing keeps only what bypasses the filter.
    ASSERT_TRUE(declare({C.Stage, C.Version, C.Api, C.Extensions, "void main() {}"}));
    EXPECT_LT(Rows.size(), Everything.size());
    // Of the functions, only constructors (function kind 2) and "main", which this source names
    // itself, may remain. Other kinds of symbol are not restricted here.
    for (const BuiltInRow &R : Rows)
      EXPECT_TRUE(R.kind != SK_Function || R.functionKind == 2 || R.name == "main") << R.symbol;
  }
  EXPECT_EQ(internalErrors(), 0u);
}

// The filter cannot tell a local variable called "sin" from a call, and it does not have to: an
// extra declaration costs a little time, while a missing one would break a valid shader. The four
// forms are those for float, vec2, vec3 and vec4.
TEST_F(BuiltInMachineryTest, NameOnlyAsALocalVariableStillBringsAllOverloads) {
  ASSERT_TRUE(declare({BIS_Fragment, 450, Desktop, {}, "void main() { float sin = 1.0; }"}));
  EXPECT_EQ(overloadCount("sin"), 4u) << dump();
  EXPECT_EQ(overloadCount("cos"), 0u);
  // Built-in constants go through the filter like functions do, so one that the source does not
  // mention is absent.
  EXPECT_FALSE(has("gl_MaxDrawBuffers"));
  ASSERT_TRUE(declare({BIS_Fragment, 450, Desktop, {}, "void main() {}"}));
  EXPECT_EQ(overloadCount("sin"), 0u);
}

// The output block is built from the members that the version's guards admit, in a fixed order.
// Older versions have the same outputs as plain variables, without a block around them.
TEST_F(BuiltInMachineryTest, PerVertexBlockHasTheMembersItsVersionAdmits) {
  struct Case {
    uint32_t Stage, Version, Api;
    std::vector<std::string> Members; // empty: plain variables, no block
  } Cases[] = {
      {BIS_Vertex, 450, Desktop, {"gl_Position", "gl_PointSize", "gl_ClipDistance"}},
      {BIS_Vertex, 320, Es, {"gl_Position", "gl_PointSize"}}, // no gl_ClipDistance on ES
      {BIS_TessEvaluation, 320, Es, {"gl_Position", "gl_PointSize"}},
      {BIS_Vertex, 140, Desktop, {}},
      {BIS_Vertex, 300, Es, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "stage " << C.Stage << " version " << C.Version);
    // The source names no built-in at all, so finding the block and gl_Position here also shows
    // that the per-vertex outputs bypass the filter.
    ASSERT_TRUE(declare({C.Stage, C.Version, C.Api, {}, "void main() { }"}));
    const BuiltInRow *Block = row("gl_PerVertex@out@struct_def");
    EXPECT_TRUE(has("gl_Position")) << dump();
    if (C.Members.empty()) {
      EXPECT_EQ(Block, nullptr) << dump();
      continue;
    }
    ASSERT_NE(Block, nullptr) << dump();
    auto *Definition = record<StructDefinition>(Block);
    // Fatal, because the loop below uses the index for both the definition's members and the
    // expected names.
    ASSERT_EQ(Definition->memberCount, C.Members.size());
    for (uint32_t I = 0; I < Definition->memberCount; ++I) {
      const StructMember &M = Definition->members[I];
      EXPECT_EQ(M.name, C.Members[I]);
      // Every member has its variable, which names the block.
      const BuiltInRow *Variable = row(C.Members[I]);
      ASSERT_NE(Variable, nullptr) << C.Members[I];
      // Both directions of the link are checked: the member knows its variable's id, and the
      // variable's type knows the block.
      EXPECT_EQ(M.memberSymbolId, Variable->id);
      EXPECT_EQ(variable(C.Members[I])->type.blockMember, Block->id);
    }
  }
  EXPECT_EQ(internalErrors(), 0u);
}

// A member whose variable cannot be declared (its name is taken) leaves no
// block, and the members declared before it are withdrawn.
TEST_F(BuiltInMachineryTest, PerVertexBlockNeedsEveryMembersVariable) {
  configure({BIS_Vertex, 450});
  BuiltInRun Run = run(BIS_Vertex);
  // Takes the name gl_PointSize before the sequence runs, with a type and storage that plainly are
  // not the output's. The sequence then declares gl_Position, fails at gl_PointSize and has to
  // undo the first step.
  ASSERT_NE(DeclareBuiltInVariable(Run, "gl_PointSize", bivar::PointSize, GSQ_Uniform, GTS_Int,
                                   GP_None, 0, 0),
            nullptr);
  SymbolId Taken = LastBuiltInVariableId(Run);
  DeclareStageBuiltIns(Run);
  EXPECT_GE(internalErrors(), 1u);
  collectRows();
  EXPECT_FALSE(has("gl_PerVertex@out@struct_def")) << dump();
  EXPECT_FALSE(has("gl_Position")) << dump();
  EXPECT_FALSE(has("gl_ClipDistance")) << dump();
  // The tracked position id has to go together with the variable, otherwise it would name a symbol
  // that was withdrawn.
  EXPECT_EQ(State->positionSymbolId, 0u);
  ASSERT_NE(row("gl_PointSize"), nullptr);
  // Withdrawing must stop at the members the sequence declared itself. The symbol that took the
  // name beforehand keeps its place and its id.
  EXPECT_EQ(row("gl_PointSize")->id, Taken);
  // The pending member list is emptied on the failing path as well, so nothing carries over to a
  // block declared later in the same run.
  EXPECT_EQ(Run.members.count, 0u);
}

// The names of every symbol declared for Stage in a compiler context of
// its own (the signature names are shared by every context).
std::vector<std::string> declareInOwnContext(uint32_t Stage, uint32_t Version) {
  std::vector<std::string> Names;
  GLSLCompilerData Data = {};
  // On failure the list stays empty, which the caller can tell from a real result.
  if (!GLSLInitCompiler(&Data))
    return Names;
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLCompilerState *State = Data.state;
  // The state points to a log on this function's stack. That pointer is set back to null before
  // the compiler shuts down, because the log has been freed by then.
  State->infoLog = &Log;
  State->languageVersion = Version;
  InitExtensionState(Desktop, Version, &State->enabledExtensions, &State->usedExtensions);
  SymbolTable *Table = SymTabCreate(State->tables, "Built-in state", 200, nullptr);
  // The names are gathered only after a full success. A failed declaration or a counted internal
  // error gives an empty list instead of a partial one, so it cannot pass for a shorter but valid
  // result.
  if (Table && DeclareBuiltInSymbols(State, Table, nullptr, Stage, &Data) && !Log.internalErrors)
    for (uint32_t I = 0; I < Table->entryCount; ++I)
      if (Table->entries[I].name && !Table->entries[I].scopeMarker)
        Names.push_back(Table->entries[I].name);
  if (Table) {
    // Taken out of the state's list before it is destroyed, so that the shutdown below does not
    // come across a table that no longer exists.
    SymTabListRemove(State->tables, Table);
    SymTabDestroy(Table);
  }
  InfoLogFree(&Log);
  State->infoLog = nullptr;
  GLSLShutDownCompiler(&Data);
  return Names;
}

TEST_F(BuiltInMachineryTest, ContextsOnSeveralThreadsDeclareTheSame) {
  // The expected lists are made one after the other, before any thread starts, and serve as the
  // reference for the concurrent runs.
  std::vector<std::string> Expected[2] = {declareInOwnContext(BIS_Vertex, 450),
                                          declareInOwnContext(BIS_Fragment, 430)};
  ASSERT_FALSE(Expected[0].empty());
  std::vector<std::string> Got[6];
  std::vector<std::thread> Threads;
  // The thread number is captured by value because the loop variable moves on while the thread
  // runs. Each thread writes to its own element of the array, so no lock is needed.
  for (int T = 0; T < 6; ++T)
    Threads.emplace_back([&Got, T] {
      Got[T] =
          T % 2 ? declareInOwnContext(BIS_Fragment, 430) : declareInOwnContext(BIS_Vertex, 450);
    });
  // The results may be read only after the joins, which also keep the array alive for as long as a
  // thread writes to it.
  for (std::thread &T : Threads)
    T.join();
  // Odd threads declared the fragment shader and even ones the vertex shader, so thread 3 is
  // compared with list 1. Running the two kinds side by side lets different stages work at the
  // same moment.
  for (int T = 0; T < 6; ++T)
    EXPECT_EQ(Got[T], Expected[T % 2]) << T;
}

// Gives the name set 10,000 distinct identifiers, v0 to v9999, along with "main" and "sin". The
// set has to hold them without an internal error and still answer correctly for a name that comes
// at the very end of the source.
TEST_F(BuiltInMachineryTest, ManyDistinctIdentifiersBuildOneSet) {
  std::string Source = "void main() {\n";
  for (int I = 0; I < 10000; ++I)
    Source += " float v" + std::to_string(I) + ";\n";
  Source += " sin; }\n";
  ASSERT_TRUE(declare({BIS_Fragment, 450, Desktop, {}, Source.c_str()}));
  EXPECT_EQ(internalErrors(), 0u);
  // Whatever the sections declare, nothing named only by the shader; the
  // one built-in among the many names is still found.
  EXPECT_FALSE(has("v17"));
  EXPECT_EQ(overloadCount("sin"), 4u);
  // A name missing from the source must still be reported as missing when the set is this full.
  EXPECT_EQ(overloadCount("cos"), 0u);
}

} // namespace
} // namespace pxc
