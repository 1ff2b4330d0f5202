//===- BuiltInsByHand.cpp - A small fixed set of built-ins ----------------===//
#include "glsl/frontend/BuiltInsByHand.h"

#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/GLSLTypes.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/SemanticSupport.h"
#include "glsl/frontend/SymbolTable.h"
#include "glsl/frontend/SymbolTableAdds.h"

#include <cstdlib>
#include <string>

namespace pxc {

namespace {

// Fills a symbol table with a fixed set of built-ins for one stage: its variables, a constant work
// group size for stage 2, then constructors and functions for whichever stage is given. The
// variable and function rows come from one .def file, included twice with a different row macro
// defined before each. Each entry starts from a common variable record that is adjusted and then
// added. The first add that fails ends the run through CountInternalError, and entries added
// before it stay in the table.
constexpr uint32_t kConstructorNumber = 106;

// Sets the defaults the callers build on; they then overwrite usageFlags or lvalueStatus where
// needed. A declaringShader of -1 is what the redeclaration code reads as not redeclared yet.
FullySpecifiedType handVariable(uint32_t Storage, uint32_t Type, uint32_t Precision) {
  FullySpecifiedType V;
  ASTInitFullySpecifiedType(&V);
  V.type.storageQualifier = Storage;
  V.type.typeSpecifier = Type;
  V.type.precision = Precision;
  V.arrayKind = kArrayNone;
  V.lvalueStatus = kLValueAssignable;
  V.usageFlags = kUsageBuiltIn;
  V.declaringShader = -1;
  return V;
}

bool declareConstructor(GLSLCompilerState *State, SymbolTable *Table, uint32_t Type) {
  std::string Keyword = TypeKeyword(Type);
  FullySpecifiedType Value = handVariable(kStorageNone, Type, kPrecisionNone);
  Value.usageFlags = kUsageBuiltIn | kUsageAssigned;
  SymbolId ValueId = 0;
  // The result variable goes in first because the function record needs its id. GLSL identifiers
  // cannot contain @, so these names cannot clash with a shader's own.
  if (!ASTAddVariableSymbol(State, Table, ("@constructor_returnval@" + Keyword).c_str(), &Value,
                            &ValueId))
    return false;
  FunctionRecord F = {};
  F.kind = kSymbolFunction;
  // Borrows the buffer of Keyword, which therefore has to stay alive and unchanged through the
  // call below.
  F.name = const_cast<char *>(Keyword.c_str());
  F.functionKind = 2;
  F.unnamedWord = 0x7FFFFFFF;
  F.returnType = Value.type;
  F.returnValueId = ValueId;
  F.builtinNumber = kConstructorNumber;
  F.methodKind = 3;
  return AddFunctionSymbol(State, Table, ("@constructor@" + Keyword).c_str(), &F, nullptr);
}

// A zero Second means one parameter and a zero Return means the type of First. For Return 0, First
// 3, Second 0 the result is one parameter of type 3 and a return type of 3.
bool declareFunction(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                     uint32_t Number, uint32_t Return, uint32_t First, uint32_t Second) {
  QualifiedType Parameters[2] = {};
  uint32_t Count = Second ? 2 : 1;
  for (uint32_t I = 0; I < Count; ++I) {
    Parameters[I].parameterQualifier = kParamIn;
    Parameters[I].storageQualifier = kStorageNone;
    Parameters[I].memberPrecision = kPrecisionNotRecorded;
    Parameters[I].typeSpecifier = I ? Second : First;
  }
  char *Signature = MakeFunctionSignatureName(Table, nullptr, Name, Count, Parameters);
  if (!Signature)
    return false;
  FullySpecifiedType Value = handVariable(kStorageNone, Return ? Return : First, kPrecisionNone);
  Value.type.memberPrecision = kPrecisionNotRecorded;
  Value.usageFlags = kUsageBuiltIn | kUsageAssigned;
  FunctionRecord F = {};
  SymbolId ParameterIds[2] = {};
  // The scope keeps this function's x and y apart from those of the other functions.
  bool Ok = SymTabPushScope(Table) &&
            ASTAddVariableSymbol(State, Table, (std::string("@returnval_") + Signature).c_str(),
                                 &Value, &F.returnValueId);
  static const char *const ParameterNames[2] = {"x", "y"};
  for (uint32_t I = 0; Ok && I < Count; ++I) {
    FullySpecifiedType P = handVariable(kStorageNone, Parameters[I].typeSpecifier, 0);
    P.type.parameterQualifier = kParamIn;
    P.usageFlags = kUsageBuiltIn;
    Ok = AddCheckedVariableSymbol(State, Table, ParameterNames[I], &P, &ParameterIds[I]);
  }
  // The pop is the left operand so that it still runs after a failed add; the other way round, the
  // scope would stay open.
  Ok = SymTabPopScope(Table) && Ok;
  F.kind = kSymbolFunction;
  F.name = const_cast<char *>(Name);
  F.functionKind = 4;
  F.unnamedWord = 0x7FFFFFFF;
  F.returnType = Value.type;
  F.parameterCount = Count;
  F.parameterIds = ParameterIds;
  F.parameterTypes = Parameters;
  F.builtinNumber = Number;
  // Comes after the pop, so the function lands in the enclosing scope and not beside its
  // parameters.
  Ok = Ok && AddFunctionSymbol(State, Table, Signature, &F, nullptr);
  std::free(Signature);
  return Ok;
}

} // namespace

bool DeclareBuiltInsByHand(GLSLCompilerState *State, SymbolTable *Table, uint32_t Stage,
                           const GLSLCompilerData *Data) {
  GLSLInfoLog *Log = State->infoLog;
  struct VariableRow {
    uint32_t Stage;
    const char *Name;
    uint32_t Id, Storage, Type;
    int PrecisionWord;
    uint32_t Precision;
    int ArrayLimitWord;
    bool ReadOnly;
  };
  static const VariableRow Variables[] = {
#define GLSL_HAND_VARIABLE(St, N, Id, S, T, W, P, A, R) {St, N, Id, S, T, W, P, A, R != 0},
#include "glsl/frontend/BuiltInsByHand.def"
  };
  for (const VariableRow &Row : Variables) {
    if (Row.Stage != Stage)
      continue;
    uint32_t Precision = Row.Precision;
    // A negative PrecisionWord means the row has no override, and a zero word keeps the row's own
    // precision.
    if (Row.PrecisionWord >= 0 && Data->builtInPrecisions[Row.PrecisionWord])
      Precision = Data->builtInPrecisions[Row.PrecisionWord];
    FullySpecifiedType V = handVariable(Row.Storage, Row.Type, Precision);
    V.builtinId = Row.Id;
    if (Row.ReadOnly)
      V.lvalueStatus = kLValueNotAssignable;
    // ArrayLimitWord has three cases: -1 is no array, an index takes its size from that limit, and
    // a value below -1 gives an unsized array with Size -1. A limit of 0 also ends up unsized.
    int32_t Size = Row.ArrayLimitWord >= 0 ? Data->builtInLimits[Row.ArrayLimitWord] : -1;
    if (Row.ArrayLimitWord != -1) {
      V.type.arrayDimensionCount = 1;
      V.type.arraySizes = &Size;
      V.arraySize = Size;
      V.arrayKind = Size > 0 ? kArraySized : kArrayUnsized;
    }
    SymbolId Id = 0;
    if (!ASTAddVariableSymbol(State, Table, Row.Name, &V, &Id))
      return CountInternalError(Log);
    if (Row.Id == 1)
      State->positionSymbolId = Id;
  }
  if (Stage == 2) {
    // gl_WorkGroupSize: a constant of the default local size.
    FullySpecifiedType V = handVariable(kStorageConst, 16, kPrecisionHigh);
    V.lvalueStatus = kLValueNotAssignable;
    uint32_t Size[3];
    // Reads three neighbouring limit words, so the Y and Z sizes must directly follow X in the
    // limit numbering.
    for (int D = 0; D < 3; ++D)
      Size[D] = uint32_t(Data->builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_X + D]);
    V.constantValue = Size;
    V.constantSize = sizeof(Size);
    if (!ASTAddVariableSymbol(State, Table, "gl_WorkGroupSize", &V, &State->workGroupSizeSymbolId))
      return CountInternalError(Log);
  }
  // The constructors of the scalar, vector and matrix types.
  for (uint32_t Type = kTypeDouble; Type <= kTypeLastMatrix; ++Type)
    if (!declareConstructor(State, Table, Type))
      return CountInternalError(Log);
  struct FunctionRow {
    const char *Name;
    uint32_t Number, Return, First, Second;
  };
  static const FunctionRow Functions[] = {
#define GLSL_HAND_FUNCTION(N, Number, R, F, S) {N, Number, R, F, S},
#include "glsl/frontend/BuiltInsByHand.def"
  };
  for (const FunctionRow &Row : Functions)
    if (!declareFunction(State, Table, Row.Name, Row.Number, Row.Return, Row.First, Row.Second))
      return CountInternalError(Log);
  return true;
}

} // namespace pxc
