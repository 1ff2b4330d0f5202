//===- FunctionDeclarations.cpp - Function prototypes and definitions -----===//
#include "glsl/frontend/sema/FunctionDeclarations.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/CallChecks.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StatementChecks.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pxc {

namespace {

// Words the record of a shader's own function starts with.
constexpr int32_t kFnFunctionUnnamedWord = 0x7FFFFFFF;
constexpr uint32_t kFnUserMethodKind = 3;

// Function kinds of FunctionRecord.
constexpr uint32_t kFnUserFunction = 1;
constexpr uint32_t kFnSubroutineTypeFunction = 7;

const char *fnNameOf(const FunctionHeader *Header) {
  return Header->name && Header->name->text ? Header->name->text : "";
}

const char *fnEntryNameOf(const ParseContext *Context) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  return State && State->entryName ? State->entryName : "main";
}

GLSLCompilerState *fnStateOf(const ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->state : nullptr;
}

const char *fnParameterWord(uint32_t Qualifier) {
  static const char *const Words[] = {"", "in", "out", "inout"};
  return Qualifier < 4 ? Words[Qualifier] : "";
}

const char *fnPrecisionWord(uint32_t Precision) {
  static const char *const Words[4] = {"", "lowp", "mediump", "highp"};
  return Precision < 4 ? Words[Precision] : "";
}

bool fnIsVoid(const QualifiedType &Type) {
  return Type.typeSpecifier == GTS_Void && !Type.arrayDimensionCount;
}

// The same type specifier (structs: the same struct) and the same array
// shape.
bool fnSameShapedType(ParseContext *Context, const QualifiedType &A, const QualifiedType &B) {
  if (!SameType(Context, &A, &B) || A.arrayDimensionCount != B.arrayDimensionCount)
    return false;
  for (uint32_t D = 0; D < A.arrayDimensionCount; ++D)
    if (A.arraySizes && B.arraySizes && A.arraySizes[D] != B.arraySizes[D])
      return false;
  return true;
}

FunctionRecord *fnFunctionRecord(ParseContext *Context, SymbolId Id) {
  auto *Record = static_cast<FunctionRecord *>(SymTabGetData(Context->programTable, Id));
  return Record && Record->kind == SK_Function ? Record : nullptr;
}

// The calls in a definition's header (its sizes' side effects) run on
// each entry, before the body: they move from the global scope's callees
// to the function's, first, so that the call walk orders and checks them
// with the body's.
bool fnTakeHeaderCallees(ParseContext *Context, SymbolId Defined) {
  OwnedSymbolIdList &Global = Context->globalScopeCallees;
  uint32_t First = Context->globalCalleesBeforeDeclaration;
  if (First >= Global.count)
    return true;
  FunctionRecord *Caller = fnFunctionRecord(Context, Defined);
  if (!Caller)
    return CountInternalError(Context->log);
  uint32_t Taken = Global.count - First;
  auto *Grown = static_cast<SymbolId *>(
      FrontEndRealloc(Caller->callees, (Caller->calleeCount + Taken) * sizeof(SymbolId)));
  if (!Grown)
    return CountOutOfMemory(Context->log);
  Caller->callees = Grown;
  for (uint32_t I = First; I < Global.count; ++I) {
    Caller->callees[Caller->calleeCount++] = Global.ids[I];
    // The caller's flag follows the function it called last.
    const FunctionRecord *Callee = fnFunctionRecord(Context, Global.ids[I]);
    Caller->builtinPropertyFlag =
        Callee && BuiltInPrecisionFromOpaque(Callee->builtinNumber) ? 1 : 0;
  }
  Global.count = First;
  return true;
}

std::vector<QualifiedType> fnParameterTypesOf(const FunctionHeader *Header) {
  std::vector<QualifiedType> Types;
  for (const ParameterRecord *P = Header->first; P; P = P->next)
    Types.push_back(P->type.type);
  return Types;
}

// What an earlier declaration of the same signature makes of a header.
enum class FnRedeclaration {
  NewFunction,  // declare a function of its own
  SameFunction, // the header declares the earlier function again
  Ignored,      // a prototype that adds nothing
  Refused,      // reported
  Failed,       // an internal error was counted
};

// Reports where a header differs from the earlier declaration of its
// signature in what the signature leaves out: the return type and the
// qualifiers of each parameter.
void fnCompareWithEarlier(ParseContext *Context, const FunctionHeader *Header,
                          const FunctionRecord &Record) {
  GLSLInfoLog *Log = Context->log;
  const ScannerToken *At = Header->name;
  const QualifiedType &Return = Header->returnType.type;
  if (!fnSameShapedType(Context, Return, Record.returnType))
    InfoLogAddDiagAt(Log, At, DiagId::OverloadReturnType,
                     TypeInfo(Return.typeSpecifier).description);
  uint32_t Index = 0;
  for (const ParameterRecord *P = Header->first;
       P && Record.parameterTypes && Index < Record.parameterCount; P = P->next, ++Index) {
    const QualifiedType &Old = Record.parameterTypes[Index];
    const QualifiedType &New = P->type.type;
    if (Old.parameterQualifier != New.parameterQualifier)
      InfoLogAddDiagAt(Log, At, DiagId::OverloadParameterQualifiers,
                       fnParameterWord(New.parameterQualifier));
    if (Old.storageQualifier != New.storageQualifier)
      InfoLogAddDiagAt(Log, At, DiagId::OverloadTypeQualifiers,
                       StorageQualifierText(New.storageQualifier));
    // GLSL ES takes the parameters' precisions as part of the qualifiers
    // every declaration of a function repeats.
    if (ContextApi(Context) == 1 && Old.precision != New.precision)
      InfoLogAddDiagAt(Log, At, DiagId::OverloadParameterQualifiers,
                       fnPrecisionWord(New.precision));
  }
}

FnRedeclaration fnCheckRedeclaration(ParseContext *Context, const FunctionHeader *Header,
                                     bool Prototype, bool Redeclare, SymbolId Known) {
  GLSLInfoLog *Log = Context->log;
  const ScannerToken *At = Header->name;
  const char *Name = fnNameOf(Header);
  FunctionRecord *Record = fnFunctionRecord(Context, Known);
  if (!Record) {
    CountInternalError(Log);
    return FnRedeclaration::Failed;
  }
  const QualifiedType &Return = Header->returnType.type;
  if (Record->functionKind != kFnUserFunction) {
    // A built-in function of the same signature.
    if (!Redeclare) {
      InfoLogAddDiagAt(Log, At, DiagId::BuiltInFunctionRedeclared, Name);
      return FnRedeclaration::Refused;
    }
    if (!fnSameShapedType(Context, Return, Record->returnType))
      InfoLogAddDiagAt(Log, At, DiagId::BuiltInOverloadReturnType,
                       TypeInfo(Return.typeSpecifier).description);
    return FnRedeclaration::NewFunction;
  }
  // GLSL ES 1.00 takes one prototype, before the body or after it.
  if (Prototype && Record->prototypeDeclared && ContextApi(Context) == 1 &&
      Context->languageVersion == 100)
    InfoLogAddDiagAt(Log, At, DiagId::SinglePrototypeOnly);
  if (Prototype)
    Record->prototypeDeclared = 1;
  if (!Record->prototype) {
    if (Prototype) {
      fnCompareWithEarlier(Context, Header, *Record);
      return FnRedeclaration::Ignored;
    }
    // A second body is still declared, so that it is checked.
    InfoLogAddDiagAt(Log, At, DiagId::FunctionAlreadyHasBody, Name);
    return FnRedeclaration::SameFunction;
  }
  fnCompareWithEarlier(Context, Header, *Record);
  Record->prototype = Prototype ? 1 : 0;
  return FnRedeclaration::SameFunction;
}

// A new function record under Signature, with its return-value variable.
bool fnAddFunction(ParseContext *Context, const FunctionHeader *Header, const char *Signature,
                   bool SubroutineType, bool Prototype, SymbolId *IdOut) {
  SymbolTable *Table = Context->programTable;
  GLSLCompilerState *State = fnStateOf(Context);
  std::string ValueName = std::string("@returnval_") + Signature;
  SymbolId Existing = 0;
  if (SymTabLookupName(Table, ValueName.c_str(), &Existing, true, false))
    return CountInternalError(Context->log);
  FunctionRecord F = {};
  F.kind = SK_Function;
  F.name = const_cast<char *>(fnNameOf(Header));
  F.functionKind = SubroutineType ? kFnSubroutineTypeFunction : kFnUserFunction;
  F.unnamedWord = kFnFunctionUnnamedWord;
  F.returnType = Header->returnType.type;
  F.prototype = Prototype ? 1 : 0;
  F.prototypeDeclared = F.prototype;
  std::vector<QualifiedType> Types = fnParameterTypesOf(Header);
  std::vector<SymbolId> ParameterIds(Types.size(), 0);
  F.parameterCount = uint32_t(Types.size());
  F.parameterTypes = Types.data();
  F.parameterIds = ParameterIds.data();
  F.builtinNumber = GLSL_USER_FUNCTION_NUMBER;
  F.methodKind = kFnUserMethodKind;
  F.featureWord = 0;
  // Both count their own failures.
  return ASTAddVariableSymbol(State, Table, ValueName.c_str(), &Header->returnType,
                              &F.returnValueId) &&
         AddFunctionSymbol(State, Table, Signature, &F, IdOut);
}

// A function declared with subroutine(T1, ...) joins the implementations
// of every type it names.
bool fnAddImplementation(ParseContext *Context, const QualifiedType &Return, SymbolId Id,
                         FunctionRecord *Function) {
  for (uint32_t I = 0; I < Return.subroutineTypeCount; ++I) {
    FunctionRecord *Type =
        Return.subroutineTypes ? fnFunctionRecord(Context, Return.subroutineTypes[I]) : nullptr;
    if (!Type)
      return CountInternalError(Context->log);
    auto *Grown = static_cast<SymbolId *>(FrontEndRealloc(
        Type->implementations, (size_t(Type->implementationCount) + 1) * sizeof(SymbolId)));
    if (!Grown)
      return CountOutOfMemory(Context->log);
    Type->implementations = Grown;
    Type->implementations[Type->implementationCount++] = Id;
  }
  Function->subroutine = 1;
  return true;
}

// Declares the parameters of a definition in the scope just opened.
bool fnDeclareParameters(ParseContext *Context, const FunctionHeader *Header, const char *Signature,
                         SymbolId Id) {
  SymbolTable *Table = Context->programTable;
  GLSLCompilerState *State = fnStateOf(Context);
  FunctionRecord *Function = fnFunctionRecord(Context, Id);
  if (!Function || (Header->first && !Function->parameterIds))
    return CountInternalError(Context->log);
  uint32_t Index = 0;
  for (const ParameterRecord *P = Header->first; P && Index < Function->parameterCount;
       P = P->next, ++Index) {
    std::string Name;
    if (P->name && P->name->text) {
      Name = P->name->text;
    } else {
      // A parameter without a name still takes its argument: it is
      // declared under an internal name that no shader can spell.
      char Suffix[16];
      std::snprintf(Suffix, sizeof(Suffix), "@%02u", Index);
      Name = std::string(Signature) + Suffix;
    }
    SymbolId Existing = 0;
    if (SymTabLookupName(Table, Name.c_str(), &Existing, true, false)) {
      // Two parameters of one name: the second is not declared.
      InfoLogAddDiagAt(Context->log, P->name ? P->name : Header->name, DiagId::RedeclaringName,
                       Name.c_str());
      continue;
    }
    // Counts its own failure.
    if (!AddCheckedVariableSymbol(State, Table, Name.c_str(), &P->type,
                                  &Function->parameterIds[Index]))
      return false;
  }
  return true;
}

// Notes Name as declared by the shader of At when built-ins have it too;
// false only out of memory.
bool fnNoteBuiltInName(ParseContext *Context, const ScannerToken *At, const char *Name) {
  uint32_t Unit = At ? At->unitIndex : 0;
  SymbolId BuiltIn = 0;
  if (!SymTabFindInParent(Context->programTable, Name, &BuiltIn) ||
      ShaderDeclaresBuiltInName(Context, Name, Unit))
    return true;
  size_t Length = std::strlen(Name) + 1;
  auto *Node =
      static_cast<DeclaredFunctionName *>(AllocParserRecord(Context, sizeof(DeclaredFunctionName)));
  auto *Copy = Node ? static_cast<char *>(AllocParserRecord(Context, Length)) : nullptr;
  if (!Copy)
    return CountOutOfMemory(Context->log);
  std::memcpy(Copy, Name, Length);
  *Node = {Context->declaredFunctionNames, Copy, Unit};
  Context->declaredFunctionNames = Node;
  return true;
}

} // namespace

bool ShaderDeclaresBuiltInName(const ParseContext *Context, const char *Name, uint32_t Unit) {
  for (const DeclaredFunctionName *N = Context->declaredFunctionNames; N; N = N->next)
    if (N->unit == Unit && !std::strcmp(N->name, Name))
      return true;
  return false;
}

bool DeclareFunction(ParseContext *Context, FunctionHeader *Header, bool Prototype,
                     ParseTreeNode **DefinitionOut) {
  *DefinitionOut = nullptr;
  GLSLInfoLog *Log = Context->log;
  SymbolTable *Table = Context->programTable;
  if (!Header || !Table)
    return CountInternalError(Log);
  const ScannerToken *At = Header->name;
  const char *Name = fnNameOf(Header);
  bool Redeclare = ContextFeatureAvailable(Context, GLSLFeature::BuiltInFunctionRedeclarations);
  bool Overload = ContextFeatureAvailable(Context, GLSLFeature::BuiltInFunctionOverloads);
  QualifiedType &Return = Header->returnType.type;
  bool SubroutineType = Return.storageQualifier == GSQ_SubroutineType;
  bool Main = !std::strcmp(Name, fnEntryNameOf(Context));

  char *Signature = nullptr;
  if (SubroutineType) {
    if (Main) {
      InfoLogAddDiagAt(Log, At, DiagId::SubroutineTypeNamedMain, Name);
      return true;
    }
    Prototype = false;
    Signature = MakeSubroutineTypeName(Name);
  } else {
    if (!ContextAtGlobalScope(Context)) {
      InfoLogAddDiagAt(Log, At, DiagId::FunctionNotGlobal, Name);
      return true;
    }
    if (Main) {
      if (Header->first) {
        InfoLogAddDiagAt(Log, At, DiagId::MainTakesParameters, Name);
        Header->first = Header->last = nullptr;
        Header->parameterCount = 0;
      }
      if (!fnIsVoid(Return))
        InfoLogAddDiagAt(Log, At, DiagId::MainReturnsValue,
                         TypeInfo(Return.typeSpecifier).description);
    }
    std::vector<QualifiedType> Types = fnParameterTypesOf(Header);
    Signature =
        MakeFunctionSignatureName(Table, nullptr, Name, uint32_t(Types.size()), Types.data());
  }
  if (!Signature)
    return CountOutOfMemory(Log);
  std::string Mangled = Signature;
  std::free(Signature);

  // The plain name in this scope, or among the built-ins.
  SymbolId Plain = 0;
  bool Here = SymTabPrefixLookup(Table, Name, &Plain, true, false, 0);
  void *PlainRecord = Here ? SymTabGetData(Table, Plain) : SymTabFindInParent(Table, Name, &Plain);
  if (PlainRecord) {
    if (*static_cast<const uint32_t *>(PlainRecord) != SK_Function) {
      InfoLogAddDiagAt(Log, At, DiagId::RedeclaringName, Name);
      return true;
    }
    if (!Here && !Overload) {
      InfoLogAddDiagAt(Log, At, DiagId::BuiltInFunctionOverload, Name);
      return true;
    }
  }

  // The name is the shader's own from here, even where the signature
  // repeats one another shader of the stage declared.
  if (!SubroutineType && !fnNoteBuiltInName(Context, At, Name))
    return false;

  SymbolId Id = 0;
  SymbolId Known = 0;
  if (SubroutineType) {
    // A second subroutine type of one name is the user's error.
    if (SymTabLookupName(Table, Mangled.c_str(), &Known, true, false)) {
      InfoLogAddDiagAt(Log, At, DiagId::RedeclaringName, Name);
      return true;
    }
  } else if (SymTabLookupName(Table, Mangled.c_str(), &Known, false, true)) {
    switch (fnCheckRedeclaration(Context, Header, Prototype, Redeclare, Known)) {
    case FnRedeclaration::NewFunction:
      break;
    case FnRedeclaration::SameFunction:
      Id = Known;
      break;
    case FnRedeclaration::Ignored:
    case FnRedeclaration::Refused:
      return true;
    case FnRedeclaration::Failed:
      return false;
    }
  }
  if (!Id && !fnAddFunction(Context, Header, Mangled.c_str(), SubroutineType, Prototype, &Id))
    return false;
  if (Prototype)
    return true;

  // The definition.
  FunctionRecord *Function = fnFunctionRecord(Context, Id);
  if (!Function)
    return CountInternalError(Log);
  if (Return.storageQualifier == GSQ_Subroutine &&
      !fnAddImplementation(Context, Return, Id, Function))
    return false;
  if (!SymTabPushScope(Table))
    return CountOutOfMemory(Log);
  if (!fnDeclareParameters(Context, Header, Mangled.c_str(), Id))
    return false;
  ParseTreeNode *Node = ASTCreateNode(Context, PNK_FunctionDefinition, Header->name);
  if (!Node)
    return false;
  Node->symbolId = Id;
  if (Main)
    Context->entryDefinition = Node;
  *DefinitionOut = Node;
  return true;
}

bool DeclareFunctionPrototype(ParseContext *Context, FunctionHeader *Header) {
  ParseTreeNode *Node = nullptr;
  if (!DeclareFunction(Context, Header, true, &Node))
    return false;
  // A subroutine type declared its parameters in a scope of their own.
  return !Node || PopScopeAndRestorePrecision(Context);
}

bool BeginFunctionDefinition(ParseContext *Context, FunctionHeader *Header,
                             ParseTreeNode **DefinitionOut) {
  *DefinitionOut = nullptr;
  GLSLInfoLog *Log = Context->log;
  if (!Header)
    return CountInternalError(Log);
  const QualifiedType &Return = Header->returnType.type;
  const char *Name = fnNameOf(Header);
  // A function implementing subroutine types has each one's signature.
  for (uint32_t I = 0; Return.storageQualifier == GSQ_Subroutine && I < Return.subroutineTypeCount;
       ++I) {
    FunctionRecord *Type =
        Return.subroutineTypes ? fnFunctionRecord(Context, Return.subroutineTypes[I]) : nullptr;
    if (!Type)
      return CountInternalError(Log);
    const char *TypeName = Type->name ? Type->name : "";
    if (Type->parameterCount != Header->parameterCount) {
      InfoLogAddDiagAt(Log, Header->name, DiagId::SubroutineParameterCount, Name, TypeName);
      return false;
    }
    if (!fnSameShapedType(Context, Return, Type->returnType)) {
      InfoLogAddDiagAt(Log, Header->name, DiagId::SubroutineReturnType, Name, TypeName);
      return false;
    }
    int Position = 1;
    for (const ParameterRecord *P = Header->first; P; P = P->next, ++Position)
      if (!fnSameShapedType(Context, P->type.type, Type->parameterTypes[Position - 1])) {
        InfoLogAddDiagAt(Log, Header->name, DiagId::SubroutineParameterType, Name, Position,
                         Position, TypeName);
        return false;
      }
  }
  ParseTreeNode *Node = nullptr;
  if (!DeclareFunction(Context, Header, false, &Node))
    return false;
  if (!Node) {
    // A refused definition: its body still has a scope of its own.
    if (!SymTabPushScope(Context->programTable))
      return CountOutOfMemory(Log);
    Context->currentFunction = 0;
    Context->functionHeaderNode = Context->nodeChain;
    return true;
  }
  // The nodes made from here on are the body's.
  Context->currentFunction = Node->symbolId;
  if (!fnTakeHeaderCallees(Context, Node->symbolId))
    return false;
  Context->functionHeaderNode = Node;
  *DefinitionOut = Node;
  return true;
}

bool EndFunctionDefinition(ParseContext *Context, ParseTreeNode *Definition, ParseTreeNode *Body) {
  GLSLInfoLog *Log = Context->log;
  if (Definition && !ASTAddChild(Log, Definition, Body))
    return false;
  if (Definition && Context->currentFunction) {
    // The returns are checked against the complete function.
    Context->valueReturned = 0;
    for (auto *Node = static_cast<ParseTreeNode *>(Context->nodeChain); Node && Node != Definition;
         Node = Node->nextAllocated)
      if (Node->kind == PNK_Return) {
        ASTCheckExpression(Context, Node);
        // An accepted return counts, also one whose value's type could not
        // be read (its own error, if any, was reported).
        if (ASTCheckReturn(Context, Node))
          Context->valueReturned = 1;
      }
    FunctionRecord *Function = fnFunctionRecord(Context, Context->currentFunction);
    if (!Function)
      return CountInternalError(Log);
    if (!Context->valueReturned && !fnIsVoid(Function->returnType))
      InfoLogAddDiagAt(Log, Definition->token, DiagId::FunctionNoReturnValue,
                       Function->name ? Function->name : "");
  }
  Context->currentFunction = 0;
  Context->functionHeaderNode = nullptr;
  Context->valueReturned = 0;
  return PopScopeAndRestorePrecision(Context);
}

void RecordFunctionBodyPositions(ParseContext *Context, const ScannerToken *Open,
                                 const ScannerToken *Close) {
  GLSLCompilerState *State = fnStateOf(Context);
  if (!State || !State->sourceInfoRequested || !Context->currentFunction)
    return;
  FunctionRecord *Function = fnFunctionRecord(Context, Context->currentFunction);
  if (!Function)
    return;
  const ScannerToken *Braces[2] = {Open, Close};
  for (int I = 0; I < 2; ++I) {
    Function->bodyPositions[2 * I] = Braces[I] ? Braces[I]->nodeLine : 0xFFFFFFFFu;
    Function->bodyPositions[2 * I + 1] = Braces[I] ? Braces[I]->column : 0;
  }
}

} // namespace pxc
