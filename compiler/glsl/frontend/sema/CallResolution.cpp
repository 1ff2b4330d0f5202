//===- CallResolution.cpp - Choosing the function a call names ------------===//
//
// A call's callee is its type's constructor, the function whose signature
// the argument types spell exactly, a struct constructor called by name,
// or an overload the implicit conversions make viable. Where conversions
// are ranked (from 4.00, or with the extensions that brought the ranking)
// it is the one that matches better than every other; before, it is the
// only viable one. Otherwise the call is ambiguous. Only the functions of
// the called name are read, and in desktop 1.20 to 4.20 only the calling
// shader's own where it declares the name.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/CallResolution.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/parse/ParserActions.h"
#include "glsl/frontend/sema/CallChecks.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/sema/FunctionDeclarations.h"
#include "glsl/frontend/sema/ImplicitConversions.h"
#include "glsl/frontend/sema/StatementChecks.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pxc {

namespace {

GLSLCompilerState *callState(ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->state : nullptr;
}

const char *callName(const ParseTreeNode *Node) {
  return Node && Node->token && Node->token->text ? Node->token->text : "";
}

bool callIntBased(uint32_t T) {
  uint32_t Base = TypeInfo(T).baseType;
  return Base == GTS_Int || Base == GTS_Uint;
}

// Live function entries of one table whose name, up to its first '@', is
// Name: entry indices, newest first.
void collectFunctionEntries(SymbolTable *Table, const char *Name, std::vector<uint32_t> &Out) {
  size_t Length = std::strlen(Name);
  uint32_t Hash = SymbolNamePrefixHash(Name);
  std::vector<uint32_t> Found;
  for (int32_t S = Table->currentScope; S >= 0; S = Table->scopes[S].enclosing) {
    const SymbolScopeRecord &Scope = Table->scopes[S];
    if (!Scope.hashCapacity)
      continue;
    uint32_t Bucket = Scope.hashCapacity + ((Hash * 2654435769u) >> Scope.bucketShift);
    for (uint32_t Link = Scope.buckets[Bucket]; Link != ~0u; Link = Scope.hashes[Link].nextPrefix) {
      const SymbolHashEntry &H = Scope.hashes[Link];
      const SymbolTableEntry &Entry = Table->entries[H.index];
      if (H.prefixHash != Hash || !Entry.refCount || !Entry.id || !Entry.name ||
          std::strcspn(Entry.name, "@") != Length || std::memcmp(Entry.name, Name, Length) ||
          !Entry.record || *static_cast<const uint32_t *>(Entry.record) != SK_Function)
        continue;
      Found.push_back(H.index);
    }
  }
  std::sort(Found.begin(), Found.end(), [](uint32_t A, uint32_t B) { return A > B; });
  Out.insert(Out.end(), Found.begin(), Found.end());
}

// Whether an argument and a parameter are the same structure and the same
// array shape. No conversion reaches an array or a structure, so the
// basic type alone does not tell two overloads apart that differ here.
bool sameAggregate(ParseContext *Context, const QualifiedType &Argument,
                   const QualifiedType &Parameter) {
  if (Argument.arrayDimensionCount != Parameter.arrayDimensionCount)
    return false;
  for (uint32_t D = 0; D < Argument.arrayDimensionCount; ++D)
    if (!Argument.arraySizes || !Parameter.arraySizes ||
        Argument.arraySizes[D] != Parameter.arraySizes[D])
      return false;
  if (Argument.typeSpecifier != GTS_Struct || Parameter.typeSpecifier != GTS_Struct)
    return true;
  return SameStructType(Context, &Argument, &Parameter);
}

// Whether the exact signature with these parameter types names a symbol.
// With SearchParents clear only Table itself is searched.
bool signatureExists(SymbolTable *Table, const char *Method, const char *Name, uint32_t Count,
                     const QualifiedType *Types, SymbolId *IdOut, bool SearchParents = true) {
  char *Signature = MakeFunctionSignatureName(Table, Method, Name, Count, Types);
  if (!Signature)
    return false;
  SymbolId Id = 0;
  bool Found = SymTabLookupName(Table, Signature, &Id, false, SearchParents);
  std::free(Signature);
  if (IdOut)
    *IdOut = Id;
  return Found;
}

// How an argument reaches its parameter, for the comparison of candidates.
enum class ArgumentMatch { Exact, FloatToDouble, IntegerToFloat, IntegerToDouble, Other };

ArgumentMatch argumentMatch(uint32_t From, uint32_t To) {
  if (From == To)
    return ArgumentMatch::Exact;
  uint32_t FromBase = TypeInfo(From).baseType, ToBase = TypeInfo(To).baseType;
  if (FromBase == GTS_Float && ToBase == GTS_Double)
    return ArgumentMatch::FloatToDouble;
  if (callIntBased(From) && ToBase == GTS_Float)
    return ArgumentMatch::IntegerToFloat;
  if (callIntBased(From) && ToBase == GTS_Double)
    return ArgumentMatch::IntegerToDouble;
  return ArgumentMatch::Other;
}

// Whether match A is better than match B. The order is partial: int to
// uint and int to float, for one, are neither better than the other.
bool betterMatch(ArgumentMatch A, ArgumentMatch B) {
  if (A == B)
    return false;
  if (A == ArgumentMatch::Exact || B == ArgumentMatch::Exact)
    return A == ArgumentMatch::Exact;
  if (A == ArgumentMatch::FloatToDouble || B == ArgumentMatch::FloatToDouble)
    return A == ArgumentMatch::FloatToDouble;
  return A == ArgumentMatch::IntegerToFloat && B == ArgumentMatch::IntegerToDouble;
}

struct Candidate {
  SymbolId id;
  std::vector<uint32_t> parameters;
  std::vector<ArgumentMatch> matches;
};

// A is the better function when some argument matches it better and none
// matches B better.
bool betterCandidate(const Candidate &A, const Candidate &B) {
  bool Better = false;
  for (size_t P = 0; P < A.matches.size(); ++P) {
    if (betterMatch(B.matches[P], A.matches[P]))
      return false;
    Better = Better || betterMatch(A.matches[P], B.matches[P]);
  }
  return Better;
}

// Whether conversions are ranked to choose among viable overloads (GLSL
// 4.00 section 6.1). The int to uint and float to double conversions came
// with the ranking, from 4.00 or with the extensions that bring them;
// before, GLSL 1.20 to 3.30 section 6.1 make a call that conversions fit
// to several overloads an error.
bool conversionsRanked(uint32_t Flags) { return Flags & (ICF_IntToUint | ICF_FloatToDouble); }

// The overload the arguments fit best, or 0; Ambiguous tells that several
// fit and none of them best.
SymbolId chooseOverload(ParseContext *Context, const char *Method, const char *Name,
                        std::vector<QualifiedType> &Arguments, uint32_t Flags, bool UserOnly,
                        bool &Ambiguous) {
  std::vector<Candidate> Viable;
  uint32_t Count = uint32_t(Arguments.size());
  bool Ranked = conversionsRanked(Flags);
  SymbolTable *Last = UserOnly ? Context->programTable->parent : nullptr;
  for (SymbolTable *Table = Context->programTable; Table != Last; Table = Table->parent) {
    // Unranked, the shader's own overloads that fit are the candidates and
    // the built-ins of the name only a fallback, where the shader's
    // functions do not hide them.
    if (!Ranked && !Viable.empty())
      break;
    std::vector<uint32_t> Entries;
    collectFunctionEntries(Table, Name, Entries);
    for (uint32_t Index : Entries) {
      const SymbolTableEntry &Entry = Table->entries[Index];
      auto *F = static_cast<FunctionRecord *>(Entry.record);
      if (F->subroutine || F->parameterCount != Count || (Count && !F->parameterTypes))
        continue;
      Candidate C = {Entry.id, {}, {}};
      bool Fits = true;
      for (uint32_t P = 0; P < Count && Fits; ++P) {
        const QualifiedType &Parameter = F->parameterTypes[P];
        uint32_t From = Arguments[P].typeSpecifier, To = Parameter.typeSpecifier;
        C.parameters.push_back(To);
        // A method's object is "this" to every overload; no conversion
        // reaches an array's elements.
        bool Object = Method && P == 0;
        if (!Object && (!sameAggregate(Context, Arguments[P], Parameter) ||
                        (From != To && Parameter.arrayDimensionCount))) {
          Fits = false;
          break;
        }
        if (From == To) {
          C.matches.push_back(ArgumentMatch::Exact);
          continue;
        }
        bool SameSize = TypeInfo(From).components == TypeInfo(To).components;
        // An out parameter's value flows from the parameter to the argument.
        if (Parameter.parameterQualifier == GPQ_In) {
          Fits = SameSize && IsImplicitlyConvertible(From, To, Flags);
          C.matches.push_back(argumentMatch(From, To));
        } else if (Parameter.parameterQualifier == GPQ_Out) {
          Fits = SameSize && IsImplicitlyConvertible(To, From, Flags);
          C.matches.push_back(argumentMatch(To, From));
        } else {
          Fits = false;
        }
      }
      if (!Fits)
        continue;
      std::vector<QualifiedType> Signature = Arguments;
      for (uint32_t P = 0; P < Count; ++P)
        Signature[P].typeSpecifier = C.parameters[P];
      if (!signatureExists(Context->programTable, Method, Name, Count, Signature.data(), nullptr))
        continue;
      // A signature declared twice (a prototype beside its definition, a
      // built-in a shader declares again) is one candidate: the first found.
      bool Seen = false;
      for (const Candidate &Other : Viable)
        Seen = Seen || Other.parameters == C.parameters;
      if (!Seen)
        Viable.push_back(std::move(C));
    }
  }
  Ambiguous = false;
  if (!Ranked) {
    Ambiguous = Viable.size() > 1;
    return Viable.size() == 1 ? Viable.front().id : 0;
  }
  for (const Candidate &C : Viable) {
    bool Best = true;
    for (const Candidate &Other : Viable)
      Best = Best && (&Other == &C || betterCandidate(C, Other));
    if (Best)
      return C.id;
  }
  Ambiguous = !Viable.empty();
  return 0;
}

// Whether the shader's own functions of Name hide the built-ins of that
// name. In desktop GLSL 1.20 to 4.20 the built-ins live in a scope outside
// the shader's global scope, and a function name declared in a nested
// scope hides every function of that name in the outer one: once the
// shader declares Name, its calls see the shader's overloads alone. GLSL
// 1.10 only lets a shader replace one built-in signature by declaring it
// again; from 4.30, and in GLSL ES 1.00, a shader's overloads stand beside
// the built-ins; GLSL ES 3.00 forbids overloading built-ins altogether.
// The scope is the calling shader's: what the other shaders of the stage
// declare hides nothing from it.
bool userFunctionsHideBuiltIns(ParseContext *Context, const ParseTreeNode *Call, const char *Name) {
  if (ContextApi(Context) != GLA_Desktop || Context->languageVersion < 120 ||
      Context->languageVersion > 420)
    return false;
  uint32_t Unit = Call->token ? Call->token->unitIndex : 0;
  return ShaderDeclaresBuiltInName(Context, Name, Unit);
}

bool callFails(ParseTreeNode *Call) {
  Call->kind = PNK_Error;
  Call->symbolId = 0;
  return true;
}

} // namespace

bool ASTResolveFunctionCall(ParseContext *Context, ParserCallRecord *Call) {
  ParseTreeNode *Node = Call ? Call->call : nullptr;
  if (!Node)
    return CountInternalError(Context->log);
  GLSLCompilerState *State = callState(Context);
  SymbolTable *Table = Context->programTable;
  GLSLInfoLog *Log = Context->log;
  const char *Name = callName(Node);
  SymbolId Callee = 0;

  // Where a barrier may stand (a rule of tessellation control shaders) is
  // settled before the call itself; a misplaced one is reported and the
  // call still resolved.
  if (!Call->constructor && !Call->object && Name && !std::strcmp(Name, "barrier"))
    ASTCheckBarrierPlacement(Context, Node);

  // A name an inner scope declared as a variable hides every function of
  // that name, the built-in ones included.
  if (!Call->constructor && !Call->object && Node->kind == PNK_Call) {
    SymbolId Hiding = 0;
    auto *Record =
        static_cast<const FullySpecifiedType *>(SymTabFindByName(Table, Name, &Hiding, false));
    if (Record && Record->kind == SK_Variable) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::CallOfVariable, Name);
      return callFails(Node);
    }
  }

  // a. Constructors.
  if (Call->constructor) {
    uint32_t T = Call->constructedType;
    if (IsSamplerType(T)) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::SamplerConstructor);
      return callFails(Node);
    }
    if (IsImageType(T)) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::ImageConstructor);
      return callFails(Node);
    }
    std::string Constructor = "@constructor@";
    Constructor += T == GTS_Struct ? Name : TypeKeyword(T);
    if (!SymTabLookupName(Table, Constructor.c_str(), &Callee, false, true)) {
      CountInternalError(Log);
      return callFails(Node);
    }
  }

  // b. A method's object becomes the first argument.
  if (Call->object && !Call->constructor) {
    ParseTreeNode *Object = Call->object, *Old = Object->parent;
    if (Old)
      for (uint32_t I = 0; I < Old->childCount; ++I)
        if (Old->children[I] == Object) {
          std::memmove(Old->children + I, Old->children + I + 1,
                       (Old->childCount - I - 1) * sizeof(ParseTreeNode *));
          --Old->childCount;
          break;
        }
    if (!ASTAddChild(Log, Node, Object))
      return false;
    std::memmove(Node->children + 1, Node->children,
                 (Node->childCount - 1) * sizeof(ParseTreeNode *));
    Node->children[0] = Object;
  }

  // c. The argument types.
  ParseTreeNode *Arguments = Node;
  if (Node->kind == PNK_SubroutineCall && Node->childCount && Node->children[0])
    Arguments = Node->children[0];
  std::vector<QualifiedType> Types(Arguments->childCount);
  bool Broken = false;
  for (uint32_t I = 0; I < Arguments->childCount; ++I) {
    ParseTreeNode *Argument = Arguments->children[I];
    QualifiedType &Type = Types[I];
    Type = QualifiedType();
    Type.precision = GP_NotRecorded;
    if (!Argument || !Argument->symbolId) {
      Broken = true;
      continue;
    }
    uint32_t ArrayKind = AK_None;
    uint32_t Before = Log ? Log->internalErrors : 0;
    GetSymbolType(State, Table, Argument->symbolId, Context->stage, &Type, nullptr, nullptr,
                  &ArrayKind, nullptr);
    if (Log && Log->internalErrors != Before)
      break;
    // A method's object is no parameter: length() of a runtime-sized array
    // is the point of the method.
    bool Object = Call->object && !Call->constructor && I == 0;
    if (!Object && Type.arrayDimensionCount && Type.arraySizes && Type.arraySizes[0] < 0) {
      InfoLogAddErrorAtNode(Log, Argument, DiagId::UnsizedArrayArgument, Name);
      Broken = true;
    }
  }
  if (Broken)
    return callFails(Node);

  // d. to g.
  uint32_t Flags = GetImplicitConversionFlags(Context);
  const char *Method = Call->constructor ? nullptr : Call->methodName;
  // A method's signature names its object "this", whatever its dimensions.
  if (Method && !Types.empty()) {
    Types[0].arrayDimensionCount = 0;
    Types[0].arraySizes = nullptr;
  }
  bool Ambiguous = false;
  if (!Callee && Node->kind == PNK_SubroutineCall) {
    if (!SymTabLookupName(Table, Name, &Callee, false, true)) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::SubroutineTypeNotFound, Name);
      return callFails(Node);
    }
  } else if (!Callee) {
    bool UserOnly = !Method && userFunctionsHideBuiltIns(Context, Node, Name);
    if (!signatureExists(Table, Method, Name, uint32_t(Types.size()), Types.data(), &Callee,
                         !UserOnly)) {
      std::string Constructor = std::string("@constructor@") + Name;
      if (!Method && SymTabLookupName(Table, Constructor.c_str(), &Callee, false, true))
        ;
      else if (Flags)
        Callee = chooseOverload(Context, Method, Name, Types, Flags, UserOnly, Ambiguous);
    }
    if (Ambiguous) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::AmbiguousOverload, Name);
      return callFails(Node);
    }
    if (!Callee) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::NoMatchingOverload, Name);
      return callFails(Node);
    }
  }

  auto *Function =
      static_cast<FunctionRecord *>(SymTabGetCheckedData(State, Table, Callee, false, 0));
  TypedRecord Result = {};
  SymbolId SubroutineId = 0;
  if (Node->kind == PNK_SubroutineCall) {
    // The uniform's subroutine type must take as many arguments.
    auto *Uniform = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Callee));
    FunctionRecord *Type = SubroutineTypeOfUniform(Context, Uniform, &SubroutineId);
    if (!Type) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::SubroutineTypeNotFound, Name);
      return callFails(Node);
    }
    if (Type->parameterCount != Types.size()) {
      InfoLogAddErrorAtNode(Log, Node, DiagId::SubroutineArgumentCount, Name, int(Types.size()),
                            int(Type->parameterCount));
      Node->symbolId = 0;
      return false;
    }
    Result.subroutineUniformId = Callee;
    Function = Type;
  }
  if (!Function || Function->kind != SK_Function) {
    CountInternalError(Log);
    return callFails(Node);
  }

  // i. Callee lists.
  if (Context->currentFunction) {
    auto *Caller = static_cast<FunctionRecord *>(SymTabGetData(Table, Context->currentFunction));
    if (Caller && Caller->kind == SK_Function) {
      auto *Grown = static_cast<SymbolId *>(
          FrontEndRealloc(Caller->callees, (Caller->calleeCount + 1) * sizeof(SymbolId)));
      if (!Grown)
        return CountOutOfMemory(Log);
      Caller->callees = Grown;
      Caller->callees[Caller->calleeCount++] =
          Node->kind == PNK_SubroutineCall ? SubroutineId : Callee;
      if (Caller->functionKind < 2 && (Context->loopDepth || Context->conditionalDepth))
        Function->calledInControlFlow = 1;
      // The caller's flag follows the function it called last.
      Caller->builtinPropertyFlag = BuiltInPrecisionFromOpaque(Function->builtinNumber) ? 1 : 0;
    }
  } else if (!SymbolIdListAppend(&Context->globalScopeCallees,
                                 Node->kind == PNK_SubroutineCall ? SubroutineId : Callee)) {
    return CountOutOfMemory(Log);
  }
  // Built-ins (function kinds 4 and 6) are listed wherever they are
  // called, global initialisers included.
  if ((Function->functionKind == 4 || Function->functionKind == 6) &&
      !SymbolIdListAppend(&Context->calledBuiltIns, Callee))
    return CountOutOfMemory(Log);

  // j. The result symbol.
  Result.kind = Node->kind == PNK_SubroutineCall ? SK_SubroutineCallResult : SK_CallResult;
  Result.type = Function->returnType;
  Result.type.layoutEntryCount = 0;
  Result.type.layoutEntries = nullptr;
  // An array constructor makes the array; the call check sizes the
  // dimensions left out from the arguments.
  if (Call->constructor && Call->arrayDimensionCount && Call->arraySizes) {
    Result.type.arrayDimensionCount = Call->arrayDimensionCount;
    Result.type.arraySizes = Call->arraySizes;
  }
  Result.arrayKind = !Result.type.arrayDimensionCount                            ? AK_None
                     : Result.type.arraySizes && Result.type.arraySizes[0] == -1 ? AK_Unsized
                                                                                 : AK_Sized;
  // A subroutine call calls its uniform's subroutine type.
  Result.calledFunctionId = Node->kind == PNK_SubroutineCall ? SubroutineId : Callee;
  if (Call->object && !Call->constructor && Node->childCount && Node->children[0]) {
    Result.objectFirst = 1;
    Result.objectSymbolId = Node->children[0]->symbolId;
  }
  Result.loopDepth = Context->loopDepth;
  Result.conditionalDepth = Context->conditionalDepth;
  char ResultName[512];
  bool Whole = MakeCallResultName(ResultName, sizeof ResultName, Method ? Method : "@@", Name,
                                  TypeKeyword(Result.type.typeSpecifier), Context->resultCounter++);
  SymbolId Id = 0;
  if (!(Whole ? AddUnlistedTypedSymbol(State, Table, ResultName, &Result, &Id)
              : AddTypedSymbol(State, Table, ResultName, &Result, &Id))) {
    CountInternalError(Log);
    return true;
  }
  Node->symbolId = Id;
  ASTCheckExpression(Context, Node);
  return true;
}

} // namespace pxc
