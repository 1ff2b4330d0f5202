//===- BuiltinVariables.cpp - Compiler built-in variables on demand -------===//
//
// Stage operations need variables no shader declares: driver uniforms,
// stage registers, emulation state. Each is declared in the program's
// symbol table on first request, by its built-in id, from the tables of
// names and declarations, and recorded so that a cached intermediate can
// declare it again. A built-in that a stage reads through a "VEM::"
// intrinsic gets its value once, at the start of main.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/PrologueInsertPoint.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "builtins/core/BuiltinVariableTables.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Instructions.h"

#include <cstdlib>
#include <memory>
#include <new>

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t TessEvalInputMap = 175;   // gl_QZMTessEvalInputMap
constexpr uint32_t TessInputPointSize = 176; // gl_QZMTessInCPSize
constexpr uint32_t PrimitiveIdVsTeOut = 203; // gl_QZMPrimID_VsTeOut
constexpr uint32_t PrimitiveIdTcOut = 204;   // gl_QZMPrimID_TcOut
constexpr uint32_t TessEvaluationStage = 5;
constexpr uint32_t FlatQualifierFlag = 0x4;

// Declares the constant Name holding Words (Count of them, the rest of the
// array zero) and makes it the initializer of the built-in Target, which
// loses its qualifier. False on any failure.
bool attachConstantData(AST_Translator &T, FullySpecifiedType &Target, const char *Name,
                        int32_t ArraySize, const uint32_t *Words, uint32_t Count) {
  SymbolId Id = 0;
  if (!DeclareInternalVariable(T.state, T.symbolTable, Name, ArraySize, 0, GTS_Int, GSQ_Const,
                               GP_High, &Id))
    return false;
  auto *Data = static_cast<FullySpecifiedType *>(SymTabGetData(T.symbolTable, Id));
  if (!Data)
    return false;
  uint32_t Size =
      Data->type.arrayDimensionCount && Data->type.arraySizes && Data->type.arraySizes[0] > 0
          ? uint32_t(Data->type.arraySizes[0])
          : 1;
  // More words than the array holds would be written past its end: the
  // request's map does not fit the built-in.
  if (Count > Size)
    return false;
  auto *Buffer = static_cast<uint32_t *>(std::calloc(Size, sizeof(uint32_t)));
  if (!Buffer)
    return false;
  for (uint32_t I = 0; I < Count; ++I)
    Buffer[I] = Words[I];
  std::free(Data->constantValue);
  Data->constantValue = Buffer;
  Data->constantSize = Size * uint32_t(sizeof(uint32_t));
  Target.type.storageQualifier = GSQ_None;
  Target.initializerSymbol = Id;
  return true;
}

} // namespace

uint32_t AST_Translator::declareBuiltinVariable(uint32_t Stage, uint32_t BuiltinId,
                                                int32_t ArraySize, uint32_t Precision) {
  const char *Name = lookupBuiltinVariableName(int32_t(BuiltinId));
  if (!Name)
    return 0;
  SymbolId Id = 0;
  if (!SymTabFindByName(symbolTable, Name, &Id, false) || !Id) {
    const BuiltinDeclaration *Row =
        lookupBuiltinDeclaration(int32_t(BuiltinId), GLSLShaderType::Any);
    if (!Row)
      Row = lookupBuiltinDeclaration(int32_t(BuiltinId), static_cast<GLSLShaderType>(Stage));
    if (!Row)
      return 0;
    int32_t Size = Row->arraySize < 0 ? ArraySize : Row->arraySize;
    uint32_t P = Precision ? Precision : Row->precision;
    // Desktop GLSL computes every built-in at full precision.
    const GLSLCompilerData *Data = state ? state->owner : nullptr;
    if ((!Data || Data->languageProfile == GLA_Desktop) && TypeTakesPrecision(Row->typeSpecifier))
      P = GP_High;
    if (!DeclareInternalVariable(state, symbolTable, Name, Size, BuiltinId, Row->typeSpecifier,
                                 Row->storageQualifier, P, &Id))
      return 0;
    auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(symbolTable, Id));
    if (!Record)
      return 0;
    if (BuiltinId == TessEvalInputMap && state && state->tessEvalInputMapCount) {
      uint32_t Count = state->tessEvalInputMapCount;
      std::unique_ptr<uint32_t[]> Words(new (std::nothrow) uint32_t[Count]);
      if (!Words || !state->tessEvalInputMap)
        return 0;
      for (uint32_t I = 0; I < Count; ++I)
        Words[I] = state->tessEvalInputMap[I];
      if (!attachConstantData(*this, *Record, "@init@constantData@int@1", Size, Words.get(), Count))
        return 0;
    }
    if (BuiltinId == TessInputPointSize && Stage == TessEvaluationStage && state &&
        state->tessInputControlPointSize) {
      uint32_t Word = state->tessInputControlPointSize;
      if (!attachConstantData(*this, *Record, "@init@constantData@int@2", 1, &Word, 1))
        return 0;
    }
  }
  auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(symbolTable, Id));
  if (!Record || Record->kind != SK_Variable)
    return 0;
  Record->symbolId = Id;
  uint32_t Type = Record->type.typeSpecifier;
  if (Record->type.storageQualifier == GSQ_FragmentIn && Type >= ty::Int && Type <= ty::UVec4)
    Record->codegen.qualifierFlags |= FlatQualifierFlag;
  if (BuiltinId == PrimitiveIdVsTeOut || BuiltinId == PrimitiveIdTcOut)
    Record->usageFlags |= UF_Read;
  return Id;
}

Value *AST_Translator::getBuiltinVariable(uint32_t BuiltinId, int32_t ArraySize) {
  uint32_t Id = declareBuiltinVariable(shaderType, BuiltinId, ArraySize, 0);
  if (!Id) {
    failWithInternalError();
    return nullptr;
  }
  declaredBuiltins.push_back(DeclaredBuiltin{BuiltinId, 0, ArraySize, Id});
  return translateGlobalSymbol(Id, false);
}

Value *AST_Translator::findOrDeclareBuiltin(uint32_t BuiltinId, int32_t ArraySize) {
  if (Value *Known = findBuiltinValue(BuiltinId))
    return Known;
  return getBuiltinVariable(BuiltinId, ArraySize);
}

bool AST_Translator::readBuiltinThroughIntrinsic(uint32_t BuiltinId, Value *Storage,
                                                 FullySpecifiedType *Record) {
  (void)Record;
  uint32_t Found = BuiltinId;
  StageIntrinsic Entry = symbolInfo->findStageIntrinsic(Found, 0);
  if (!Entry.found || Entry.intrinsicId == NoBuiltinIntrinsic)
    return false;
  if (!Storage || !Storage->getType()->isPointerTy()) {
    failWithInternalError();
    return false;
  }
  PrologueInsertPoint Place(*this, false, BuiltinId);
  Type *ValueType = getPointerElementType(Storage->getType());
  CallInst *Read = emitIntrinsicCall(builder, *module, uint8_t(Entry.intrinsicId), ValueType,
                                     nullptr, 0, "", true);
  if (!Read) {
    failWithInternalError();
    return false;
  }
  markPrologue(Read, BuiltinId);
  if (StoreInst *Store = storeValue(Read, Storage, false))
    markPrologue(Store, BuiltinId);
  return true;
}

} // namespace pxc
