// Literal conversion, implicit conversions and the call-depth walk.
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/ImplicitConversions.h"
#include "glsl/frontend/sema/SymbolNames.h"

#include "HandTreeFixture.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace pxc {
namespace {

TEST(ParseFloatLiteralTest, AgainstStrtod) {
  struct Case {
    const char *Text;
    double Expected;
  } Exact[] = {
      {"0.5", 0.5},
      {"1e-3", 1e-3},
      {"12.25", 12.25},
      {"0.0", 0.0},
      {"1.5f", 1.5},
      {"2.5lf", 2.5},
      {".25", 0.25},
      {"3.", 3.0},
      {"1E+2", 100.0},
      {"0e5", 0.0},
      // Not a floating-point literal: no "." and no exponent, or an
      // exponent marker without digits.
      {"5", 0.0},
      {"1e", 0.0},
      {"1e+", 0.0},
  };
  for (const Case &C : Exact)
    EXPECT_EQ(ParseFloatLiteral(C.Text), C.Expected) << C.Text;
  // The nearest double to each text, to the bit: decimals a digit-by-digit
  // sum misses by an ulp, the smallest normal and denormal, the largest
  // float and double, long and zero-led digit strings.
  const char *Nearest[] = {"0.75",
                           "0.3",
                           "0.6",
                           "0.7",
                           "1.19",
                           "1.419",
                           "1.421",
                           "0.009",
                           "2.2250738585072014e-308",
                           "4.9e-324",
                           "3.4028235e38",
                           "1.7976931348623157e308",
                           "123456789.123456789e-5",
                           "0000.000012345",
                           "9007199254740993.0"};
  for (const char *Text : Nearest) {
    double Expected = std::strtod(Text, nullptr);
    double Value = ParseFloatLiteral(Text);
    EXPECT_EQ(std::memcmp(&Value, &Expected, sizeof(Value)), 0) << Text;
  }
  EXPECT_EQ(static_cast<float>(ParseFloatLiteral("3.4028235e38")), FLT_MAX);
  // Past the range: infinity above, zero below.
  EXPECT_EQ(ParseFloatLiteral("1e400"), HUGE_VAL);
  EXPECT_EQ(ParseFloatLiteral("1.0e-400"), 0.0);
  // A float literal is the nearest float, not the nearest double rounded
  // again: just above the midpoint of two floats, the double is the
  // midpoint itself and would round to the even one below.
  const char *NearestFloats[] = {"1.0000000596046447753906250000001",
                                 "0.1",
                                 "16777217.0",
                                 "3.4028235e38",
                                 "1.17549435e-38",
                                 "1.4e-45"};
  for (const char *Text : NearestFloats) {
    float Expected = std::strtof(Text, nullptr);
    float Value = ParseFloatLiteralAsFloat(Text);
    EXPECT_EQ(std::memcmp(&Value, &Expected, sizeof(Value)), 0) << Text;
  }
  EXPECT_EQ(ParseFloatLiteralAsFloat("1e39"), HUGE_VALF);
  EXPECT_EQ(ParseFloatLiteralAsFloat("1e-50"), 0.0f);
}

TEST(LiteralTest, SubroutineTypeNames) {
  char *Name = MakeSubroutineTypeName("Shade");
  EXPECT_STREQ(Name, "@sub_type@Shade");
  std::free(Name);
}

TEST(ImageFormatTest, ClassesByType) {
  struct Case {
    uint32_t LayoutId, Type;
    bool Matches;
  } Cases[] = {
      {36, 9, true},   // rgba32f, vec4
      {36, 13, false}, // rgba32f, ivec4
      {61, 8, true},   // r11f_g11f_b10f, vec3
      {42, 14, true},  // r32ui, uint
      {42, 10, false}, // r32ui, int
      {80, 10, true},  // r8_snorm, int
      {62, 17, true},  // rgb10_a2ui, uvec4
      {82, 13, true},  // implementation_defined
      {1, 9, false},   // shared is no format
  };
  for (const Case &C : Cases)
    EXPECT_EQ(ImageFormatMatchesType(C.LayoutId, C.Type), C.Matches) << C.LayoutId;
}

class SupportTest : public HandTreeFixture {
protected:
  // A function record calling the given functions.
  SymbolId addFunction(const char *Name, std::vector<SymbolId> Callees, uint32_t Kind = 0) {
    auto *Record = static_cast<FunctionRecord *>(std::calloc(1, sizeof(FunctionRecord)));
    Record->kind = SK_Function;
    Record->functionKind = Kind;
    Record->calleeCount = uint32_t(Callees.size());
    Record->callees = static_cast<SymbolId *>(std::calloc(Callees.size() + 1, sizeof(SymbolId)));
    for (size_t I = 0; I < Callees.size(); ++I)
      Record->callees[I] = Callees[I];
    SymbolId Id = 0;
    EXPECT_TRUE(SymTabAdd(Program, Name, Record, sizeof(FunctionRecord), false, &Id, [](void *R) {
      std::free(static_cast<FunctionRecord *>(R)->callees);
      std::free(R);
    }));
    return Id;
  }
  FunctionRecord &record(SymbolId Id) {
    return *static_cast<FunctionRecord *>(SymTabGetData(Program, Id));
  }
  void setCallees(SymbolId Id, std::vector<SymbolId> Callees) {
    FunctionRecord &R = record(Id);
    std::free(R.callees);
    R.calleeCount = uint32_t(Callees.size());
    R.callees = static_cast<SymbolId *>(std::calloc(Callees.size() + 1, sizeof(SymbolId)));
    for (size_t I = 0; I < Callees.size(); ++I)
      R.callees[I] = Callees[I];
  }
};

TEST_F(SupportTest, ConversionFlagsByVersionAndExtension) {
  struct Case {
    uint32_t Api, Version;
    int Extension; // enabled, or -1
    uint32_t Flags;
  } Cases[] = {
      {GLA_Desktop, 110, -1, 0},
      // int to float from 120; uint (from 130) to float.
      {GLA_Desktop, 120, -1, ICF_IntToFloat},
      {GLA_Desktop, 130, -1, ICF_IntToFloat | ICF_UintToFloat},
      // int to uint with GL_ARB_gpu_shader5, or from 400 with doubles.
      {GLA_Desktop, 150, EXT_ARB_gpu_shader5, ICF_IntToFloat | ICF_UintToFloat | ICF_IntToUint},
      {GLA_Desktop, 400, -1, 0x3f},
      {GLA_Desktop, 330, EXT_ARB_gpu_shader_fp64,
       ICF_IntToFloat | ICF_UintToFloat | ICF_FloatToDouble | ICF_IntToDouble | ICF_UintToDouble},
      // GLSL ES has none but through its extension.
      {GLA_ES, 310, -1, 0},
      {GLA_ES, 310, EXT_EXT_shader_implicit_conversions,
       ICF_IntToFloat | ICF_UintToFloat | ICF_IntToUint},
  };
  for (const Case &C : Cases) {
    Data.languageProfile = C.Api;
    Context.languageVersion = C.Version;
    ExtensionSetClear(Context.enabledExtensions);
    if (C.Extension >= 0)
      ExtensionSetAdd(Context.enabledExtensions, unsigned(C.Extension));
    EXPECT_EQ(GetImplicitConversionFlags(&Context), C.Flags) << C.Api << " " << C.Version;
  }
  // The compiler data can make them a desktop 110 feature.
  Data.languageProfile = GLA_Desktop;
  Data.implicitConversionOverride = 1;
  Context.languageVersion = 110;
  ExtensionSetClear(Context.enabledExtensions);
  EXPECT_EQ(GetImplicitConversionFlags(&Context), uint32_t(ICF_IntToFloat));
}

TEST(ImplicitConversionTest, Pairs) {
  const uint32_t All = 0x3f;
  struct Case {
    uint32_t From, To, Flags;
    bool Converts;
  } Cases[] = {
      {GTS_Int, GTS_Int, 0, true},
      {GTS_Int, GTS_Float, 0, false},
      {GTS_Int, GTS_Float, ICF_IntToFloat, true},
      {GTS_Int + 3, GTS_Vec4, ICF_IntToFloat, true}, // ivec4 to vec4
      {GTS_Int + 2, GTS_Vec4, All, false},           // ivec3 to vec4
      {GTS_Uint, GTS_Float, ICF_IntToFloat, false},
      {GTS_Uint, GTS_Float, ICF_UintToFloat, true},
      {GTS_Int, GTS_Uint, ICF_IntToUint, true},
      {GTS_Uint, GTS_Int, All, false},
      {GTS_Float, GTS_Int, All, false},
      {GTS_Float, GTS_Double, ICF_FloatToDouble, true},
      {GTS_Int, GTS_Double, ICF_FloatToDouble, false},
      {GTS_Int, GTS_Double, ICF_IntToDouble, true},
      {GTS_Uint + 1, GTS_Double + 1, ICF_UintToDouble, true}, // uvec2 to dvec2
      {GTS_Bool, GTS_Float, All, false},
      {GTS_Int, GTS_Bool, All, false},
      // mat2 to dmat2, but not to dmat2x3; a matrix never from a vector.
      {GTS_FirstMatrix + 9, GTS_FirstMatrix, ICF_FloatToDouble, true},
      {GTS_FirstMatrix + 9, GTS_FirstMatrix + 1, All, false},
      {GTS_FirstMatrix, GTS_FirstMatrix + 9, All, false}, // dmat2 to mat2
      {GTS_Vec4, GTS_FirstMatrix, All, false},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(IsImplicitlyConvertible(C.From, C.To, C.Flags), C.Converts)
        << TypeKeyword(C.From) << " to " << TypeKeyword(C.To);
}

TEST_F(SupportTest, DefaultPrecisionsPerScope) {
  Data.languageProfile = GLA_ES; // desktop takes every precision as high
  // Before any declaration the cache answers; uint shares int's.
  Context.intPrecision = 2;
  EXPECT_EQ(GetDefaultPrecision(&Context, GTS_Uint), 2u);
  EXPECT_EQ(GetDefaultPrecision(&Context, GTS_Vec4), 0u); // no default precision
  EXPECT_EQ(Log->internalErrors, 1u);
  ASSERT_TRUE(SetDefaultPrecision(&Context, 2, GTS_Float));
  ASSERT_TRUE(SymTabPushScope(Program));
  ASSERT_TRUE(SetDefaultPrecision(&Context, 3, GTS_Float));
  ASSERT_TRUE(SetDefaultPrecision(&Context, 1, GTS_Float)); // replaced in the same scope
  EXPECT_EQ(GetDefaultPrecision(&Context, GTS_Float), 1u);
  EXPECT_EQ(Context.floatPrecision, 1u);
  // Closing the block brings back the outer default.
  ASSERT_TRUE(PopScopeAndRestorePrecision(&Context));
  EXPECT_EQ(GetDefaultPrecision(&Context, GTS_Float), 2u);
  EXPECT_EQ(Context.floatPrecision, 2u);
  // Types without a default precision are refused.
  EXPECT_FALSE(SetDefaultPrecision(&Context, 1, GTS_Bool));
  EXPECT_TRUE(SetDefaultPrecision(&Context, 3, GTS_FirstImage));
  EXPECT_EQ(GetDefaultPrecision(&Context, GTS_FirstImage), 3u);
  // GLSL 4.30 section 4.7.2: a desktop default of low or medium is high.
  Data.languageProfile = GLA_Desktop;
  ASSERT_TRUE(SetDefaultPrecision(&Context, 2, GTS_Int));
  EXPECT_EQ(GetDefaultPrecision(&Context, GTS_Int), 3u);
  EXPECT_EQ(Context.intPrecision, 3u);
}

// Writes a tree as "Kind(children...)", leaves by kind name and symbol.
std::string treeShape(const ParseTreeNode *Node) {
  if (!Node)
    return "-";
  const char *Name = ParseNodeKindName(Node->kind);
  std::string Text = Name ? Name : std::to_string(Node->kind);
  if (Node->symbolId)
    Text += "#" + std::to_string(Node->symbolId);
  if (!Node->childCount)
    return Text;
  Text += "(";
  for (uint32_t I = 0; I < Node->childCount; ++I)
    Text += (I ? " " : "") + treeShape(Node->children[I]);
  return Text + ")";
}

TEST_F(SupportTest, TreeRewriting) {
  auto Make = [&](ParseNodeKind Kind, std::vector<ParseTreeNode *> Children) {
    ParseTreeNode *Node = ASTCreateNode(&Context, Kind, nullptr);
    for (ParseTreeNode *Child : Children)
      EXPECT_TRUE(ASTAddChild(Log.get(), Node, Child));
    return Node;
  };
  auto Leaf = [&](SymbolId Id) {
    ParseTreeNode *Node = Make(PNK_Leaf, {});
    Node->symbolId = Id;
    return Node;
  };
  // Side effects: calls and assignments, not leaves.
  EXPECT_FALSE(ContainsNodeOfKinds(Make(PNK_Add, {Leaf(1), Leaf(2)})));
  EXPECT_TRUE(ContainsNodeOfKinds(Make(PNK_Add, {Leaf(1), Make(PNK_PreIncrement, {Leaf(2)})})));
  EXPECT_TRUE(ContainsNodeOfKinds(Make(PNK_Negate, {Make(PNK_AddAssign, {Leaf(1), Leaf(2)})})));
  EXPECT_TRUE(ContainsNodeOfKinds(Make(PNK_Add, {Leaf(1), Make(PNK_Call, {Leaf(2)})})));
  EXPECT_TRUE(ContainsNodeOfKinds(Make(PNK_Negate, {Make(PNK_SubroutineCall, {Leaf(1)})})));

  struct Case {
    ParseTreeNode *Node;
    bool AnyKind;
    const char *Shape;
  } Cases[] = {
      // Nothing to keep: a use of the symbol.
      {Make(PNK_Add, {Leaf(1), Leaf(2)}), false, "Leaf#9"},
      {Make(PNK_Add, {Make(PNK_Multiply, {Leaf(1), Leaf(2)}), Leaf(3)}), true, "Leaf#9"},
      // A sequence's earlier expressions stay, then the use.
      {Make(PNK_Add, {Make(PNK_Sequence, {Make(PNK_Call, {}), Leaf(1)}), Leaf(2)}), true,
       "Parenthesised#9(Sequence(Call) Leaf#9)"},
      // The value at the end of a chain of last children; a chain node left
      // empty goes too.
      {Make(PNK_Add, {Make(PNK_Sequence, {Make(PNK_Call, {}), Make(PNK_Parenthesised, {Leaf(4)})}),
                      Leaf(2)}),
       true, "Parenthesised#9(Sequence(Call) Leaf#9)"},
      {Make(PNK_Add, {Make(PNK_Sequence,
                           {Make(PNK_Call, {}),
                            Make(PNK_Parenthesised, {Make(PNK_PreIncrement, {Leaf(5)}), Leaf(4)})}),
                      Leaf(2)}),
       true, "Parenthesised#9(Sequence(Call Parenthesised(PreIncrement(Leaf#5))) Leaf#9)"},
  };
  for (const Case &C : Cases) {
    ASSERT_TRUE(ReplaceWithSymbol(&Context, C.Node, 9, C.AnyKind)) << C.Shape;
    EXPECT_EQ(treeShape(C.Node), C.Shape);
  }
  EXPECT_EQ(Log->internalErrors, 0u);

  // Only sequences lose their children unless any kind may.
  ParseTreeNode *Parent = Make(PNK_StatementList, {Make(PNK_Add, {Leaf(1), Leaf(2)}), Leaf(3)});
  EXPECT_FALSE(RemoveChildAt(&Context, Parent, 0, false));
  EXPECT_FALSE(RemoveChildAt(&Context, Parent, 5, true));
  EXPECT_EQ(Log->internalErrors, 2u);
  EXPECT_TRUE(RemoveChildAt(&Context, Parent, 0, true));
  EXPECT_TRUE(RemoveChildAt(&Context, Parent, 0, false));
  EXPECT_EQ(Parent->childCount, 0u);
  EXPECT_EQ(Parent->children, nullptr);
  FreeParseTreeNodes(&Context);
  Context.nodeChain = nullptr;
}

TEST_F(SupportTest, FoldedGroupsCollected) {
  auto Make = [&](ParseNodeKind Kind, std::vector<ParseTreeNode *> Children) {
    ParseTreeNode *Node = ASTCreateNode(&Context, Kind, nullptr);
    for (ParseTreeNode *Child : Children)
      EXPECT_TRUE(ASTAddChild(Log.get(), Node, Child));
    return Node;
  };
  auto Leaf = [&](SymbolId Id, std::vector<ParseTreeNode *> Children = {}) {
    ParseTreeNode *Node = Make(PNK_Leaf, Children);
    Node->symbolId = Id;
    return Node;
  };
  ParseTreeNode *First = Leaf(1, {Make(PNK_FoldedGroup, {Leaf(7)})});
  ParseTreeNode *Deeper = Make(PNK_Add, {Leaf(2), Make(PNK_FoldedGroup, {Leaf(8)})});
  ParseTreeNode *Children[] = {First, Leaf(3), Deeper};
  ParseTreeNode *Group = CollectFoldedGroups(&Context, 3, Children);
  ASSERT_NE(Group, nullptr);
  // Each group moves as one child, in walk order; emptied arrays are freed.
  EXPECT_EQ(treeShape(Group), "FoldedGroup(FoldedGroup(Leaf#7) FoldedGroup(Leaf#8))");
  EXPECT_EQ(treeShape(First), "Leaf#1");
  EXPECT_EQ(First->children, nullptr);
  EXPECT_EQ(treeShape(Deeper), "Add(Leaf#2)");
  ParseTreeNode *None[] = {Leaf(4)};
  EXPECT_EQ(CollectFoldedGroups(&Context, 1, None), nullptr);
  FreeParseTreeNodes(&Context);
  Context.nodeChain = nullptr;
}

// A call's result name says whether it was cut: only a whole name is
// unique by its number.
TEST_F(SupportTest, CallResultNamesAreCutAsTheySay) {
  char Name[64];
  EXPECT_TRUE(MakeCallResultName(Name, sizeof Name, "@@", "sin", "float", 12));
  EXPECT_STREQ(Name, "@function_call_@@_sin_float@12");
  EXPECT_TRUE(MakeCallResultName(Name, 31, "@@", "sin", "float", 12)) << "exactly fits";
  EXPECT_STREQ(Name, "@function_call_@@_sin_float@12");
  EXPECT_FALSE(MakeCallResultName(Name, 30, "@@", "sin", "float", 12));
  EXPECT_STREQ(Name, "@function_call_@@_sin_float@1");
  EXPECT_FALSE(MakeCallResultName(Name, 8, "@@", "sin", "float", 12));
  EXPECT_STREQ(Name, "@functi");
  EXPECT_TRUE(MakeCallResultName(Name, sizeof Name, nullptr, "f", nullptr, 0));
  EXPECT_STREQ(Name, "@function_call_(null)_f_(null)@0");
}

TEST_F(SupportTest, ResultAndSignatureNames) {
  QualifiedType Vec = {};
  Vec.typeSpecifier = GTS_Vec4;
  char Name[64];
  EXPECT_EQ(MakeResultNameLength(&Context, &Vec), std::strlen("@result_vec4@0"));
  ASSERT_TRUE(MakeResultName(&Context, &Vec, Name, sizeof(Name)));
  EXPECT_STREQ(Name, "@result_vec4@0");
  ASSERT_TRUE(MakeResultName(&Context, &Vec, Name, sizeof(Name)));
  EXPECT_STREQ(Name, "@result_vec4@1");
  // A struct is named by its definition.
  auto *Definition = static_cast<StructDefinition *>(std::calloc(1, sizeof(StructDefinition)));
  Definition->kind = SK_StructDefinition;
  SymbolId StructId = 0;
  ASSERT_TRUE(SymTabAdd(Program, "Light@@struct_def", Definition, sizeof(StructDefinition), false,
                        &StructId, std::free));
  QualifiedType Light = {};
  Light.typeSpecifier = GTS_Struct;
  Light.structId = StructId;
  ASSERT_TRUE(MakeResultName(&Context, &Light, Name, sizeof(Name)));
  EXPECT_STREQ(Name, "@result_Light@@struct_def_struct@2");
  Light.structId = 999;
  EXPECT_FALSE(MakeResultName(&Context, &Light, Name, sizeof(Name)));
  EXPECT_EQ(Log->internalErrors, 1u);
  Light.structId = StructId;
  // Counters of every width; a short buffer gets the name cut as snprintf
  // cuts it, and the length stays the whole name's.
  Context.resultCounter = 4294967295u;
  EXPECT_EQ(MakeResultNameLength(&Context, &Vec), std::strlen("@result_vec4@4294967295"));
  char Short[10];
  ASSERT_TRUE(MakeResultName(&Context, &Vec, Short, sizeof(Short)));
  EXPECT_STREQ(Short, "@result_v");
  Context.resultCounter = 1203;
  ASSERT_TRUE(MakeResultName(&Context, &Light, Name, sizeof(Name)));
  EXPECT_STREQ(Name, "@result_Light@@struct_def_struct@1203");
  Context.resultCounter = 3;
  // A storage variant of Light names its base definition in signatures.
  auto *Variant = static_cast<StructDefinition *>(std::calloc(1, sizeof(StructDefinition)));
  Variant->kind = SK_StructDefinition;
  Variant->baseDefinitionId = StructId;
  SymbolId VariantId = 0;
  ASSERT_TRUE(SymTabAdd(Program, "Light@0@struct_def", Variant, sizeof(StructDefinition), false,
                        &VariantId, std::free));
  QualifiedType LightVariant = Light;
  LightVariant.structId = VariantId;

  QualifiedType Float = {};
  Float.typeSpecifier = GTS_Float;
  QualifiedType FloatArray = Float;
  int32_t Sizes[2] = {3, 2};
  FloatArray.arrayDimensionCount = 2;
  FloatArray.arraySizes = Sizes;
  QualifiedType WideArray = Vec;
  int32_t WideSizes[3] = {-1, 1024, 2147483647};
  WideArray.arrayDimensionCount = 3;
  WideArray.arraySizes = WideSizes;
  struct Case {
    const char *StructName, *Function;
    std::vector<QualifiedType> Parameters;
    const char *Expected;
  } Cases[] = {
      {nullptr, "main", {}, "main@fn@"},
      {nullptr, "max", {Vec, Float}, "max@fn@vec4float"},
      {nullptr, "sum", {FloatArray}, "sum@fn@float[][3][2]"},
      {nullptr, "sum", {Float, WideArray}, "sum@fn@floatvec4[][-1][1024][2147483647]"},
      {nullptr, "shade", {Light, Float}, "shade@fn@structLight@@struct_deffloat"},
      {nullptr, "shade", {LightVariant, Float}, "shade@fn@structLight@@struct_deffloat"},
      {"Light", "length", {Light}, "Light_length@method@this"},
  };
  for (const Case &C : Cases) {
    char *Signature = MakeFunctionSignatureName(Program, C.StructName, C.Function,
                                                uint32_t(C.Parameters.size()), C.Parameters.data());
    ASSERT_NE(Signature, nullptr);
    EXPECT_STREQ(Signature, C.Expected);
    std::free(Signature);
  }
}

TEST_F(SupportTest, SamplerTypeSupport) {
  struct Case {
    uint32_t Api, Version, Type;
    int Extension;
    const char *Message; // null: supported
  } Cases[] = {
      {GLA_ES, 100, 42, -1, "ERROR: 0:3: sampler3D is not supported.\n"},
      {GLA_ES, 100, 42, EXT_OES_texture_3D, nullptr},
      {GLA_ES, 300, 42, -1, nullptr},
      {GLA_Desktop, 110, 42, -1, nullptr},
      {GLA_ES, 300, 83, -1,
       "ERROR: 0:3: samplerExternalOES requires the extension GL_OES_EGL_image_external or "
       "GL_OES_EGL_image_external_essl3.\n"},
      {GLA_ES, 300, 83, EXT_OES_EGL_image_external_essl3, nullptr},
      {GLA_ES, 300, 84, -1,
       "ERROR: 0:3: __samplerExternal2DY2YEXT requires the extension GL_EXT_YUV_target.\n"},
      {GLA_ES, 300, 84, EXT_EXT_YUV_target, nullptr},
      {GLA_ES, 100, 41, -1, nullptr},
  };
  ScannerToken Token = {};
  Token.line = Token.nodeLine = 3;
  for (const Case &C : Cases) {
    Data.languageProfile = C.Api;
    Context.languageVersion = C.Version;
    ExtensionSetClear(Context.enabledExtensions);
    ExtensionSetClear(Context.usedExtensions);
    if (C.Extension >= 0)
      ExtensionSetAdd(Context.enabledExtensions, unsigned(C.Extension));
    QualifiedType Type = {};
    Type.typeSpecifier = C.Type;
    InfoLogFree(Log.get());
    InfoLogInit(Log.get());
    EXPECT_EQ(CheckSamplerTypeSupport(&Context, &Token, &Type), C.Message == nullptr)
        << C.Type << " " << C.Version;
    if (C.Message) {
      EXPECT_STREQ(InfoLogGetMessage(Log.get(), 0)->text.text, C.Message);
    }
    if (C.Extension >= 0) {
      EXPECT_TRUE(ExtensionSetHas(Context.usedExtensions, unsigned(C.Extension)));
    }
  }
}

TEST_F(SupportTest, TypeSizes) {
  QualifiedType Type = {};
  Type.typeSpecifier = GTS_Vec4;
  EXPECT_EQ(TypeSize(&Context, &Type, true), 16u);
  int32_t Sizes[2] = {3, 2};
  Type.arrayDimensionCount = 2;
  Type.arraySizes = Sizes;
  EXPECT_EQ(TypeSize(&Context, &Type, true), 96u);
  EXPECT_EQ(TypeSize(&Context, &Type, false), 16u);
  Sizes[0] = -1; // unsized: the element's size
  EXPECT_EQ(TypeSize(&Context, &Type, true), 16u);
  Sizes[0] = 0x7fffffff;
  Sizes[1] = 0x7fffffff;
  EXPECT_EQ(TypeSize(&Context, &Type, true), UINT32_MAX);
  // A struct without its definition, and no type at all.
  Type.typeSpecifier = GTS_Struct;
  Type.structId = 12345;
  EXPECT_EQ(TypeSize(&Context, &Type, true), 0u);
  Type.typeSpecifier = 0;
  EXPECT_EQ(TypeSize(&Context, &Type, true), 0u);
  EXPECT_EQ(Log->internalErrors, 2u);
}

TEST_F(SupportTest, CallDepthWalks) {
  // main -> f -> g; main -> g: g's greatest depth is 2.
  SymbolId G = addFunction("g@fn@", {});
  SymbolId F = addFunction("f@fn@", {G});
  SymbolId Main = addFunction("main@fn@", {F, G});
  uint32_t Depth = 0;
  EXPECT_TRUE(CheckCallDepth(&Context, Main, 0, &Depth));
  EXPECT_EQ(Depth, 0u);
  EXPECT_EQ(record(G).greatestDepth, 2u);
  EXPECT_EQ(record(F).greatestDepth, 1u);
  EXPECT_GT(record(G).visitCount, 0u);
  EXPECT_EQ(Log->errors, 0u);
}

TEST_F(SupportTest, CallDepthRecursion) {
  // Through main itself: main -> f -> main.
  SymbolId F = addFunction("f@fn@", {});
  SymbolId Main = addFunction("main@fn@", {F});
  setCallees(F, {Main});
  uint32_t Depth = 0;
  EXPECT_FALSE(CheckCallDepth(&Context, Main, 0, &Depth));
  EXPECT_EQ(Log->errors, 1u);
  EXPECT_STREQ(InfoLogGetMessage(Log.get(), 0)->text.text,
               "ERROR: Function call depth > 1024 detected, probable recursion.\n");
}

TEST_F(SupportTest, CallDepthLimit) {
  // A chain of 1,025 calls is refused; one of 1,024 is not.
  for (uint32_t Length : {1024u, 1026u}) {
    SymbolId Next = 0;
    for (uint32_t I = 0; I < Length; ++I)
      Next = addFunction(("f" + std::to_string(Length) + "_" + std::to_string(I) + "@fn@").c_str(),
                         Next ? std::vector<SymbolId>{Next} : std::vector<SymbolId>{});
    uint32_t Depth = 0;
    EXPECT_EQ(CheckCallDepth(&Context, Next, 0, &Depth), Length <= 1025) << Length;
  }
}

TEST_F(SupportTest, CallDepthDiamondsAreBounded) {
  // 40 layers of diamonds: each function is walked a bounded number of
  // times, not once per path (2^40).
  SymbolId Bottom = addFunction("bottom@fn@", {});
  for (int Layer = 0; Layer < 40; ++Layer) {
    std::string Suffix = std::to_string(Layer) + "@fn@";
    SymbolId Left = addFunction(("l" + Suffix).c_str(), {Bottom});
    SymbolId Right = addFunction(("r" + Suffix).c_str(), {Bottom});
    Bottom = addFunction(("top" + Suffix).c_str(), {Left, Right});
  }
  uint32_t Depth = 0;
  EXPECT_TRUE(CheckCallDepth(&Context, Bottom, 0, &Depth));
  EXPECT_LE(record(addFunction("probe@fn@", {})).visitCount, 2u);
}

TEST_F(SupportTest, CalledInControlFlowSpreads) {
  SymbolId Leaf = addFunction("leaf@fn@", {});
  SymbolId Inner = addFunction("inner@fn@", {Leaf});
  SymbolId Main = addFunction("main@fn@", {Inner});
  record(Inner).calledInControlFlow = 1;
  uint32_t Depth = 0;
  EXPECT_TRUE(CheckCallDepth(&Context, Main, 0, &Depth));
  EXPECT_EQ(record(Leaf).calledInControlFlow, 1);
  EXPECT_EQ(record(Main).calledInControlFlow, 0);
}

} // namespace
} // namespace pxc
