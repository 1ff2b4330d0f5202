// The precision of a built-in call's result, from calls made by hand:
// the sampler's for texture lookups, high for the exact-bit functions,
// else the highest argument's, else the default in force.
#include "glsl/frontend/sema/CallChecks.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"

#include "HandTreeFixture.h"

namespace pxc {
namespace {

class CallPrecisionTest : public HandTreeFixture {
protected:
  SymbolId uniform(uint32_t Type, uint32_t Precision) {
    FullySpecifiedType R;
    ASTInitFullySpecifiedType(&R);
    R.type.storageQualifier = GSQ_Uniform;
    R.type.typeSpecifier = Type;
    R.type.precision = Precision;
    R.arrayKind = AK_None;
    R.lvalueStatus = LVS_NotAssignable;
    std::string Name = "u" + std::to_string(++Made);
    SymbolId Id = 0;
    EXPECT_TRUE(CreateVariableSymbol(Data.state, Program, Name.c_str(), &R, false, &Id));
    return Id;
  }
  // The precision of Number(Arguments) returning Return, its parameters
  // typed like its arguments.
  uint32_t resultPrecision(uint32_t Number, uint32_t Return, std::vector<SymbolId> Arguments,
                           uint32_t Direction = GPQ_In, uint32_t ParameterPrecision = 0) {
    std::vector<QualifiedType> Parameters;
    ParseTreeNode *Call = ASTCreateNode(&Context, PNK_Call, nullptr);
    for (SymbolId Id : Arguments) {
      auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Program, Id));
      QualifiedType P = {};
      P.typeSpecifier = Record->type.typeSpecifier;
      P.parameterQualifier = Direction;
      P.precision = ParameterPrecision;
      P.storageQualifier = GSQ_None;
      Parameters.push_back(P);
      ParseTreeNode *Leaf = ASTCreateNode(&Context, PNK_Leaf, nullptr);
      Leaf->symbolId = Id;
      EXPECT_TRUE(ASTAddChild(Log.get(), Call, Leaf));
    }
    FunctionRecord F = {};
    F.kind = SK_Function;
    F.name = const_cast<char *>("f");
    F.functionKind = 4;
    F.returnType.typeSpecifier = Return;
    F.parameterCount = uint32_t(Parameters.size());
    F.parameterTypes = Parameters.data();
    F.builtinNumber = Number;
    F.methodKind = 3;
    std::string Name = "f@" + std::to_string(++Made);
    SymbolId Function = 0;
    EXPECT_TRUE(AddFunctionSymbol(Data.state, Program, Name.c_str(), &F, &Function));
    TypedRecord R = {};
    R.kind = SK_CallResult;
    R.type.typeSpecifier = Return;
    R.arrayKind = AK_None;
    R.calledFunctionId = Function;
    Name = "r@" + std::to_string(++Made);
    EXPECT_TRUE(AddTypedSymbol(Data.state, Program, Name.c_str(), &R, &Call->symbolId));
    EXPECT_TRUE(ASTCheckFunctionCall(&Context, Call));
    LastCall = Call;
    auto *Result = static_cast<TypedRecord *>(SymTabGetData(Program, Call->symbolId));
    return Result ? Result->type.precision : ~0u;
  }
  ParseTreeNode *LastCall = nullptr;
};

TEST_F(CallPrecisionTest, ResultPrecisions) {
  // An argument without a precision is converted to the default.
  FunctionRecord Constructor = {};
  Constructor.kind = SK_Function;
  Constructor.name = const_cast<char *>("float");
  Constructor.functionKind = 2;
  Constructor.returnType.typeSpecifier = ty::Float;
  Constructor.methodKind = 3;
  ASSERT_TRUE(AddFunctionSymbol(Data.state, Program, "@constructor@float", &Constructor, nullptr));
  Context.floatPrecision = GP_Low;
  SymbolId Sampler = uniform(ty::Sampler2D, GP_Medium);
  SymbolId HighCoord = uniform(ty::Vec2, GP_High);
  SymbolId MediumFloat = uniform(ty::Float, GP_Medium);
  SymbolId PlainFloat = uniform(ty::Float, GP_None);
  // texture(): the sampler's precision, not the coordinates'.
  EXPECT_EQ(resultPrecision(48, ty::Vec4, {Sampler, HighCoord}), uint32_t(GP_Medium));
  // sin(): the argument's, else the default float precision.
  EXPECT_EQ(resultPrecision(2, ty::Float, {MediumFloat}), uint32_t(GP_Medium));
  EXPECT_EQ(resultPrecision(2, ty::Float, {PlainFloat}), uint32_t(GP_Low));
  // The bit casts keep every bit: high whatever the argument.
  EXPECT_EQ(resultPrecision(91, ty::Int, {MediumFloat}), uint32_t(GP_High));
  // Without any default the result is high.
  Context.floatPrecision = GP_None;
  EXPECT_EQ(resultPrecision(2, ty::Float, {PlainFloat}), uint32_t(GP_High));
  EXPECT_EQ(Log->internalErrors, 0u);
  EXPECT_EQ(messages(), "");
}

// A value passed in takes the parameter's precision through a conversion;
// a variable passed to an inout parameter stays itself, so that the
// callee's write reaches it.
TEST_F(CallPrecisionTest, OnlyValuesPassedInAreConverted) {
  FunctionRecord Constructor = {};
  Constructor.kind = SK_Function;
  Constructor.name = const_cast<char *>("float");
  Constructor.functionKind = 2;
  Constructor.returnType.typeSpecifier = ty::Float;
  Constructor.methodKind = 3;
  ASSERT_TRUE(AddFunctionSymbol(Data.state, Program, "@constructor@float", &Constructor, nullptr));
  FullySpecifiedType R;
  ASTInitFullySpecifiedType(&R);
  R.type.storageQualifier = GSQ_None;
  R.type.typeSpecifier = ty::Float;
  R.type.precision = GP_High;
  R.arrayKind = AK_None;
  R.lvalueStatus = LVS_Assignable;
  SymbolId Local = 0;
  ASSERT_TRUE(CreateVariableSymbol(Data.state, Program, "local", &R, false, &Local));
  resultPrecision(103, ty::Float, {Local}, GPQ_In, GP_Medium);
  ASSERT_EQ(LastCall->childCount, 1u);
  EXPECT_EQ(LastCall->children[0]->kind, uint32_t(PNK_Call));
  resultPrecision(103, ty::Float, {Local}, GPQ_InOut, GP_Medium);
  ASSERT_EQ(LastCall->childCount, 1u);
  EXPECT_EQ(LastCall->children[0]->kind, uint32_t(PNK_Leaf));
  EXPECT_EQ(LastCall->children[0]->symbolId, Local);
  EXPECT_EQ(Log->internalErrors, 0u);
  EXPECT_EQ(messages(), "");
}

} // namespace
} // namespace pxc
