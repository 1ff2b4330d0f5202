//===- WholeProgramChecks.cpp - Checks that need the whole program --------===//
#include "glsl/frontend/driver/CompileDriver.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace pxc {

namespace {

// These ids are compared with the builtinId of a variable's symbol record. recordedBuiltInId gives
// 0 for a symbol that is no built-in, so 0 cannot serve as one of them.
constexpr uint32_t kBuiltInSampleId = 157;
constexpr uint32_t kBuiltInSamplePosition = 158;
constexpr uint32_t kBuiltInLastFragStencil = 198;
constexpr uint32_t kBuiltInLastFragDepth = 199;
constexpr uint32_t kBuiltInPerVertexIn = 115; // gl_in

// Both the lookup of the entry function and the order key take the name from here, so they agree
// on which function is the entry point. Without a state or a set entry name it is "main".
const char *entryNameOf(const ParseContext *Context) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  return State && State->entryName ? State->entryName : "main";
}

// The function record of the entry point, or null.
FunctionRecord *findEntryFunction(ParseContext *Context, SymbolId *IdOut) {
  auto *Record = static_cast<FunctionRecord *>(
      SymTabFindFunctionByName(Context->programTable, entryNameOf(Context), IdOut, 0, false));
  // The kind is tested before the record is handed out. IdOut may have been written even when the
  // result is null, so callers have to judge by the record and not by the id.
  return Record && Record->kind == SK_Function ? Record : nullptr;
}

// The built-in id of a recorded built-in symbol (0 when it is none).
uint32_t recordedBuiltInId(ParseContext *Context, SymbolId Id) {
  // The table can return records of other kinds for an id, so builtinId is read only once the kind
  // says the record is a variable.
  auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Id));
  return Record && Record->kind == SK_Variable ? Record->builtinId : 0;
}

// Travels through the void pointer of the ordering callback: the context goes in, and Broken comes
// back, because the callback can return nothing but a key.
struct OrderKeyInput {
  ParseContext *Context;
  bool Broken;
};

TopLevelOrderKey definitionOrderKey(const ParseTreeNode *Definition, void *User) {
  auto *Input = static_cast<OrderKeyInput *>(User);
  auto *Function = static_cast<FunctionRecord *>(
      SymTabGetData(Input->Context->programTable, Definition->symbolId));
  if (!Function || Function->kind != SK_Function) {
    // A definition without a function record still needs some key for the sort to go on. The
    // caller turns the flag into an internal error afterwards.
    Input->Broken = true;
    return {0, false};
  }
  return {Function->greatestDepth,
          Function->name && !std::strcmp(Function->name, entryNameOf(Input->Context))};
}

// The call-depth walk from main (Main 0: none) and the order of the
// top-level nodes: declarations first, then definitions deepest callee
// first, main last.
void walkCallsAndOrder(ParseContext *Context, SymbolId Main, GLSLInfoLog *Log) {
  // The walk comes before the ordering because the sort key reads greatestDepth from the function
  // records.
  if (Main) {
    uint32_t Depth = 0;
    CheckCallDepth(Context, Main, 0, &Depth);
    // Global initialisers run in main: what they call is called from it.
    for (uint32_t I = 0; I < Context->globalScopeCallees.count; ++I) {
      // Depth is passed by address, so it is set afresh for each callee. It starts at 1 because
      // main itself starts at 0 and an initialiser's callee counts as called from main.
      Depth = 1;
      CheckCallDepth(Context, Context->globalScopeCallees.ids[I], 0, &Depth);
    }
  }
  auto *Root = static_cast<ParseTreeNode *>(Context->root);
  if (Context->declaresFunctions) {
    OrderKeyInput Input = {Context, false};
    OrderTopLevelNodes(Root, definitionOrderKey, &Input);
    if (Input.Broken)
      CountInternalError(Log);
  } else {
    // With no functions declared there are no definitions to rank, so no key callback is given.
    OrderTopLevelNodes(Root, nullptr, nullptr);
  }
}

// What a function calls: a subroutine type, called through a subroutine
// uniform, calls each of its implementations (as the call-depth walk
// takes them, first), then its callees.
uint32_t calledCount(const FunctionRecord &F) {
  return (F.functionKind == 7 ? F.implementationCount : 0) + F.calleeCount;
}
// Index must be below calledCount. With 2 implementations and 1 callee the count is 3: indices 0
// and 1 give the implementations, and index 2 gives callees[2 - 2], the first callee.
SymbolId calledAt(const FunctionRecord &F, uint32_t Index) {
  const uint32_t Implementations = F.functionKind == 7 ? F.implementationCount : 0;
  return Index < Implementations ? F.implementations[Index] : F.callees[Index - Implementations];
}

// GLSL 4.30 section 6.1.1: a cycle in the static call graph is recursion,
// whether main reaches it or not. The call-depth walk judged the functions
// main reaches (their visit count is set); a cycle among the others is
// reported once per call that closes it, at the function called.
void checkUnreachedRecursion(ParseContext *Context, GLSLInfoLog *Log) {
  SymbolTable *Table = Context->programTable;
  // Null for anything that is not a function and for functions with a visit count, so this search
  // never enters what main reaches. It therefore relies on the call-depth walk having run first.
  auto Unreached = [&](SymbolId Id) -> FunctionRecord * {
    auto *F = static_cast<FunctionRecord *>(SymTabGetData(Table, Id));
    return F && F->kind == SK_Function && !F->visitCount ? F : nullptr;
  };
  // A function not met yet has mark 0, the value the map gives a new key.
  enum : uint8_t { OnPath = 1, Done = 2 };
  std::unordered_map<SymbolId, uint8_t> Marks;
  // One call on the path under examination. The path is an explicit stack, so a long call chain
  // takes heap memory rather than native stack, and nextCallee tells where to resume once a callee
  // is finished.
  struct Frame {
    SymbolId id;
    FunctionRecord *function;
    uint32_t nextCallee;
  };
  std::vector<Frame> Path;
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    FunctionRecord *Start = E.id && !E.scopeMarker ? Unreached(E.id) : nullptr;
    if (!Start || Marks[E.id])
      continue;
    Marks[E.id] = OnPath;
    Path.push_back({E.id, Start, 0});
    while (!Path.empty()) {
      // This reference points into Path and is invalid after a push or pop, so each round fetches
      // it again and nextCallee is advanced before the callee is pushed.
      Frame &Top = Path.back();
      if (Top.nextCallee == calledCount(*Top.function)) {
        Marks[Top.id] = Done;
        Path.pop_back();
        continue;
      }
      SymbolId Callee = calledAt(*Top.function, Top.nextCallee++);
      FunctionRecord *F = Unreached(Callee);
      if (!F)
        continue;
      uint8_t &Mark = Marks[Callee];
      // If a calls b and b calls a, starting at a puts both on the path. The call from b then
      // finds a marked OnPath and reports a. Later b and a become Done, so starting at b reports
      // nothing more.
      if (Mark == OnPath)
        InfoLogAddDiag(Log, DiagId::FunctionRecursive, F->name ? F->name : "");
      // A callee on the path or already done is not entered again. This ends the walk on cycles
      // and keeps shared callees from being searched twice.
      if (Mark)
        continue;
      Mark = OnPath;
      Path.push_back({Callee, F, 0});
    }
  }
}

// Functions without a body that main reaches, and subroutines that share
// their name, at the base scope of the program table and its parent.
void checkFunctionSymbols(const GLSLShaderRequest *Request, ParseContext *Context,
                          GLSLInfoLog *Log) {
  // The totals must be complete before the second pass asks for them, since a namesake may stand
  // later in the table or in its parent. Here functions count at any scope level.
  std::map<std::string, unsigned> NameCounts;
  for (SymbolTable *T = Context->programTable; T; T = T->parent)
    for (uint32_t I = 0; I < T->entryCount; ++I) {
      const SymbolTableEntry &E = T->entries[I];
      auto *F = static_cast<FunctionRecord *>(E.record);
      if (E.id && F && F->kind == SK_Function && F->name)
        ++NameCounts[F->name];
    }
  // Entries are visited from last to first, which sets the order of the diagnostics. The decrement
  // inside the test lets an empty table skip the loop without wrapping the index.
  for (SymbolTable *T = Context->programTable; T; T = T->parent)
    for (uint32_t I = T->entryCount; I-- > 0;) {
      const SymbolTableEntry &E = T->entries[I];
      auto *F = static_cast<FunctionRecord *>(E.record);
      if (!E.id || E.scopeMarker || E.level != T->baseScope || !F || F->kind != SK_Function ||
          !F->name)
        continue;
      // visitCount comes from the call-depth walk, so a prototype that main does not reach is not
      // reported.
      if (F->prototype && F->visitCount && !Request->compileOnly)
        InfoLogAddDiag(Log, DiagId::FunctionHasNoBody, F->name);
      if (F->subroutine && NameCounts[F->name] > 1)
        InfoLogAddDiag(Log, DiagId::OverloadedSubroutine, F->name);
    }
}

} // namespace

bool RunWholeProgramChecks(const GLSLShaderRequest *Request, ParseContext *Context,
                           GLSLInfoLog *Log) {
  GLSLCompilerData *Data = Context->compilerData;
  GLSLCompilerState *State = Data ? Data->state : nullptr;
  if (!State || !Context->programTable)
    return CountInternalError(Log);
  // Success is judged by the growth of the error counts, so errors logged earlier do not fail
  // these checks.
  uint32_t Before = Log ? Log->errors + Log->internalErrors : 0;
  uint32_t Kind = Request->shaderKind;
  bool Full = !Request->compileOnly;

  if (Kind == 0 && Full && Context->tracksBuiltInWrites &&
      !(Context->builtInWrites & BIWB_Position) &&
      !isFeatureAvailable(Data->languageProfile, State->languageVersion, Data->deprecationVersion,
                          GLSLFeature::PositionWriteOptional))
    InfoLogAddDiag(Log, DiagId::PositionNotWritten);
  if (Kind == 2 && Full) {
    uint32_t Size[3];
    // An undeclared dimension counts as 1: a declared 8 in the first alone gives 8, 1, 1 and not a
    // product of zero.
    for (int D = 0; D < 3; ++D)
      Size[D] = State->localSizeDeclared[D] ? State->localSize[D] : 1;
    int32_t Max = Data->builtInLimits[GLSL_LIMIT_MAX_COMPUTE_WORK_GROUP_INVOCATIONS];
    uint64_t Product = 0;
    if (WorkGroupSizeExceeds(Size, Max, &Product))
      InfoLogAddDiag(Log, DiagId::WorkGroupTooLarge, static_cast<int>(Size[0]),
                     static_cast<int>(Size[1]), static_cast<int>(Size[2]),
                     static_cast<long long>(Product), static_cast<int>(Max));
  }
  SymbolId Main = 0;
  FunctionRecord *MainRecord =
      Context->declaresFunctions ? findEntryFunction(Context, &Main) : nullptr;
  if (Context->declaresFunctions && !MainRecord && Full)
    InfoLogAddDiag(Log, DiagId::MainMissing);
  if (Data->languageProfile == 1 && Full && State->earlyFragmentTests &&
      Context->tracksBuiltInWrites && (Context->builtInWrites & BIWB_FragDepth))
    InfoLogAddDiag(Log, DiagId::FragDepthWithEarlyTests);
  if (Kind == 3) {
    if (!Data->layout.geometryInputPrimitive)
      InfoLogAddDiag(Log, DiagId::GeometryInputLayoutMissing);
    // Reported only when neither is set: the primitive is zero and the vertex count still holds
    // the all-ones pattern, -1 as a signed value.
    if (!Data->layout.geometryOutputPrimitive &&
        Data->layout.geometryMaxVertices == static_cast<int32_t>(0xffffffffu))
      InfoLogAddDiag(Log, DiagId::GeometryOutputLayoutMissing);
  }
  // Main is passed only with a valid record, and 0 skips the walk. This call has to precede the
  // next two checks, which both read visitCount.
  walkCallsAndOrder(Context, MainRecord ? Main : 0, Log);
  if (Context->declaresFunctions) {
    checkUnreachedRecursion(Context, Log);
    checkFunctionSymbols(Request, Context, Log);
  }
  if (State->earlyFragmentTests)
    for (uint32_t I = 0; I < State->builtInIds.count; ++I) {
      uint32_t Id = recordedBuiltInId(Context, State->builtInIds.ids[I]);
      if (Id == kBuiltInLastFragStencil || Id == kBuiltInLastFragDepth) {
        InfoLogAddDiag(Log, Id == kBuiltInLastFragStencil ? DiagId::LastFragStencilWithEarlyTests
                                                          : DiagId::LastFragDepthWithEarlyTests);
        // One diagnostic is enough: the first of the two built-ins found in the list ends the
        // search.
        break;
      }
    }
  return !Log || Log->errors + Log->internalErrors == Before;
}

bool PrepareProgramForCodeGeneration(ParseContext *Context, GLSLInfoLog *Log) {
  if (!Context->programTable)
    return CountInternalError(Log);
  uint32_t Before = Log ? Log->errors + Log->internalErrors : 0;
  SymbolId Main = 0;
  // Code is made per shader from its entry point: a unit without one
  // gives none, whether or not the whole-program checks asked for it.
  if (Context->declaresFunctions && !findEntryFunction(Context, &Main)) {
    InfoLogAddDiag(Log, DiagId::MainMissing);
    return false;
  }
  // Main is still 0 here when the unit declares no functions, so only the ordering of the
  // top-level nodes takes place.
  walkCallsAndOrder(Context, Main, Log);
  return !Log || Log->errors + Log->internalErrors == Before;
}

uint32_t WholeProgramResultFlags(const GLSLShaderRequest *Request, ParseContext *Context) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  uint32_t Flags = 0;
  // The parse records discard; the state keeps it for the compile entry.
  if (Context->discardUsed) {
    Flags |= GPF_UsesDiscard;
    if (State)
      State->discardUsed = 1;
  }
  if (Context->builtInWrites & BIWB_FragDepth)
    Flags |= GPF_WritesFragDepth;
  if (Context->builtInWrites & BIWB_PointSize)
    Flags |= GPF_WritesPointSize;
  bool PerSample = Context->perSampleInput;
  // The list is searched only while the parse has not already settled the question, and the search
  // ends at the first sample built-in. Without a state it is skipped.
  for (uint32_t I = 0; State && !PerSample && I < State->builtInIds.count; ++I) {
    uint32_t Id = recordedBuiltInId(Context, State->builtInIds.ids[I]);
    PerSample = Id == kBuiltInSampleId || Id == kBuiltInSamplePosition;
  }
  if (PerSample)
    Flags |= GPF_PerSample;
  if (Request->sampleShadingRequested)
    Flags |= GPF_SampleShading;
  return Flags;
}

// Frees each copied name, then the array, and resets the request, so a second call finds nothing
// left to free.
void FreeOutputNameList(GLSLShaderRequest *Request) {
  if (!Request)
    return;
  if (Request->outputNames)
    for (uint32_t I = 0; I < Request->outputNameCount && I < GLSL_MAX_OUTPUT_NAMES; ++I)
      std::free(Request->outputNames[I].name);
  std::free(Request->outputNames);
  Request->outputNames = nullptr;
  Request->outputNameCount = 0;
}

// The request owns the list, even after a failure part way, and FreeOutputNameList releases it.
// Any earlier list has to be freed first, because the pointer is overwritten.
bool BuildOutputNameList(GLSLShaderRequest *Request, GLSLCompilerState *State, SymbolTable *Program,
                         GLSLInfoLog *Log) {
  auto *List =
      static_cast<GLSLOutputName *>(FrontEndCalloc(GLSL_MAX_OUTPUT_NAMES, sizeof(GLSLOutputName)));
  Request->outputNames = List;
  Request->outputNameCount = 0;
  if (!List)
    return CountOutOfMemory(Log);
  uint32_t Count = 0;
  auto Append = [&](const char *Name, size_t Length) {
    // A full list is not an error: further names are dropped and the walk goes on.
    if (Count >= GLSL_MAX_OUTPUT_NAMES)
      return true;
    auto *Copy = static_cast<char *>(FrontEndMalloc(Length + 1));
    if (!Copy)
      return CountOutOfMemory(Log) != 0;
    std::memcpy(Copy, Name, Length);
    Copy[Length] = 0;
    List[Count] = {Copy, Count + 1, 4};
    // The request's count follows each stored name, so it covers exactly the filled entries if a
    // later allocation fails.
    Request->outputNameCount = ++Count;
    return true;
  };
  for (SymbolTable *T = Program; T; T = T->parent)
    for (uint32_t I = 0; I < T->entryCount; ++I) {
      const SymbolTableEntry &E = T->entries[I];
      auto *Record = static_cast<FullySpecifiedType *>(E.record);
      if (!E.name || !E.id || !Record || Record->kind != SK_Variable)
        continue;
      QualifiedType Type;
      GetSymbolType(State, Program, E.id, 5, &Type, nullptr, nullptr, nullptr, nullptr);
      uint32_t S = Type.storageQualifier;
      bool Output = S != GSQ_None &&
                    (Type.parameterQualifier == GPQ_In || Type.parameterQualifier == GPQ_InOut ||
                     S == GSQ_VertexOut || S == GSQ_TessEvalIn || S == GSQ_TessEvalConst);
      if (!Output)
        continue;
      // A name starting with '@' is left out, but the variable's block name may still be added
      // below.
      if (E.name[0] != '@' && !Append(E.name, std::strlen(E.name)))
        return false;
      if (Type.typeSpecifier == GTS_Struct && (Type.blockFlags & 1)) {
        // The block's name is cut at its first '@': "Light@3" is listed as "Light", and a name
        // without '@' is taken whole.
        if (const char *Block = SymTabGetSymbolName(Program, Type.structId))
          if (!Append(Block, std::strcspn(Block, "@")))
            return false;
      }
      // Such a variable adds "gl_out" besides its own name. The 6 is the length of that text
      // without its terminator.
      if (Record->builtinId == kBuiltInPerVertexIn && S == GSQ_TessEvalIn && !Append("gl_out", 6))
        return false;
    }
  return true;
}

} // namespace pxc
