//===- CompileDriver.cpp - The GLSL compile driver ------------------------===//
//
// The phases of one compile. A phase that cannot go on fails the compile
// at once; errors that leave the phases going (invalid characters, an
// unsupported version) fail it when the code would be generated. Every
// failure leaves its reason in the log: a message, or a counted internal
// error where no message applies.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/driver/CompileDriver.h"

#include "glsl/frontend/builtins/BuiltInSymbols.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/lex/Keywords.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/lex/TokenPool.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/preprocessor/Preprocessor.h"
#include "glsl/frontend/sema/ComponentNeighbours.h"
#include "glsl/frontend/sema/ImplicitBlockArraySizes.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace pxc {

namespace {

// The registered IR generation; written once, read by every compile.
std::atomic<const GLSLCodeGenerator *> RegisteredGenerator{nullptr};

// The result of a compile without the IR generation: the program table.
struct FrontEndOnlyResult {
  SymbolTable *programTable; // owned; destroyed with the result
};

} // namespace

void SetGLSLCodeGenerator(const GLSLCodeGenerator *Generator) {
  const GLSLCodeGenerator *None = nullptr;
  if (Generator && Generator->compile && Generator->release)
    RegisteredGenerator.compare_exchange_strong(None, Generator);
}

const GLSLCodeGenerator *GetGLSLCodeGenerator() { return RegisteredGenerator.load(); }

void FreeGLSLModuleResult(GLSLModuleResult *Result) {
  if (!Result)
    return;
  if (const GLSLCodeGenerator *Generator = GetGLSLCodeGenerator()) {
    Generator->release(Result);
    return;
  }
  auto *Own = reinterpret_cast<FrontEndOnlyResult *>(Result);
  // The driver took the table out of its state's list when it handed it over.
  if (Own->programTable)
    SymTabDestroy(Own->programTable);
  std::free(Own);
}

SymbolTable *FrontEndResultProgramTable(const GLSLModuleResult *Result) {
  if (!Result || GetGLSLCodeGenerator())
    return nullptr;
  return reinterpret_cast<const FrontEndOnlyResult *>(Result)->programTable;
}

bool WorkGroupSizeExceeds(const uint32_t Size[3], int32_t MaxInvocations, uint64_t *ProductOut) {
  uint64_t Product = uint64_t(Size[0]) * Size[1];
  // Each size fits 32 bits: saturate rather than wrap on the third.
  Product = Size[2] && Product > UINT64_MAX / Size[2] ? UINT64_MAX : Product * Size[2];
  if (ProductOut)
    *ProductOut = Product;
  return MaxInvocations >= 0 && Product > uint64_t(MaxInvocations);
}

void OrderTopLevelNodes(ParseTreeNode *Root, TopLevelKeyFn KeyOf, void *User) {
  if (!Root || !Root->childCount)
    return;
  // Rank 0 the declarations (and nameless blocks' members), 1 the
  // definitions, 2 main.
  auto Rank = [&](const ParseTreeNode *Node) {
    if (!Node || Node->kind != PNK_FunctionDefinition)
      return 0;
    return KeyOf && KeyOf(Node, User).isMain ? 2 : 1;
  };
  std::stable_sort(Root->children, Root->children + Root->childCount,
                   [&](const ParseTreeNode *A, const ParseTreeNode *B) {
                     int RankA = Rank(A), RankB = Rank(B);
                     if (RankA != RankB)
                       return RankA < RankB;
                     if (RankA != 1 || !KeyOf)
                       return false;
                     return KeyOf(A, User).callOrder > KeyOf(B, User).callOrder;
                   });
}

namespace {

// Phase 7: whether the stage is available at this version and with the
// enabled extensions; reports why not.
bool isShaderKindAvailable(GLSLCompilerData *Data, GLSLCompilerState *State, uint32_t Kind,
                           GLSLInfoLog *Log) {
  uint32_t Api = Data->languageProfile;
  uint32_t Version = State->languageVersion;
  auto Available = [&](GLSLFeature Feature) {
    return isFeatureAvailable(Api, Version, Data->deprecationVersion, Feature);
  };
  auto Enabled = [&](uint32_t Extension) {
    return ExtensionSetHas(State->enabledExtensions, Extension);
  };
  switch (Kind) {
  case BIS_Geometry:
    if (Available(GLSLFeature::GeometryShaders) || Enabled(EXT_ARB_geometry_shader4) ||
        Enabled(EXT_OES_geometry_shader) || Enabled(EXT_EXT_geometry_shader))
      return true;
    InfoLogAddDiag(Log, DiagId::GeometryShaderUnavailable, static_cast<int>(Version));
    break;
  case BIS_Compute:
    if (Available(GLSLFeature::ComputeShaders) || Enabled(EXT_ARB_compute_shader))
      return true;
    InfoLogAddDiag(Log, DiagId::ComputeShaderUnavailable, static_cast<int>(Version));
    break;
  case BIS_TessControl:
  case BIS_TessEvaluation:
    if (Available(GLSLFeature::TessellationShaders) || Enabled(EXT_ARB_tessellation_shader) ||
        Enabled(EXT_OES_tessellation_shader) || Enabled(EXT_EXT_tessellation_shader))
      return true;
    InfoLogAddDiag(Log, DiagId::TessellationShaderUnavailable,
                   Kind == BIS_TessControl ? "control" : "evaluation", static_cast<int>(Version));
    break;
  default:
    return true;
  }
  InfoLogAddDiag(Log, DiagId::UnsupportedShaderType);
  return false;
}

// Phase 3 from a supplied intermediate: the stream rebuilt from its token
// entries. The intermediate is the caller's cache, outside input: a
// snapshot index must be decimal digits naming one of its snapshots.
TokenStream *rebuildStreamFromIntermediate(GLSLCompilerState *State, GLSLInfoLog *Log) {
  GLSLIntermediate *Source = State->intermediate;
  if (!Source || (Source->tokenCount && !Source->tokens) ||
      (Source->snapshotCount && !Source->snapshots)) {
    CountInternalError(Log);
    return nullptr;
  }
  // Every reader of the stream stops at its end token, never at the count.
  if (!Source->tokenCount || Source->tokens[Source->tokenCount - 1].code != TK_EndOfTokens) {
    InfoLogAddDiag(Log, DiagId::IntermediateWithoutEnd);
    return nullptr;
  }
  auto *Stream = static_cast<TokenStream *>(FrontEndCalloc(1, sizeof(TokenStream)));
  auto *Tokens = static_cast<ScannerToken *>(
      FrontEndCalloc(Source->tokenCount ? Source->tokenCount : 1, sizeof(ScannerToken)));
  if (!Stream || !Tokens) {
    std::free(Stream);
    std::free(Tokens);
    CountOutOfMemory(Log);
    return nullptr;
  }
  Stream->state = State;
  Stream->tokens = Tokens;
  Stream->tokenCount = Source->tokenCount;
  for (uint32_t I = 0; I < Source->tokenCount; ++I) {
    const GLSLIntermediateToken &Entry = Source->tokens[I];
    ScannerToken &T = Tokens[I];
    T.code = Entry.code;
    T.text = Entry.text;
    T.textSize = Entry.text ? uint32_t(std::strlen(Entry.text) + 1) : 0;
    if (T.code == TK_VersionMarker)
      SetVersionMarkerVersion(T, Source->languageVersion);
    if (I && Tokens[I - 1].code == TK_ExtensionMarker) {
      // The snapshot's index, as decimal text below the snapshot count.
      uint64_t Index = 0;
      const char *Text = Entry.text;
      bool Valid = Text && *Text;
      for (const char *P = Text; Valid && *P; ++P) {
        Valid = *P >= '0' && *P <= '9';
        Index = Index * 10 + uint64_t(*P - '0');
        Valid = Valid && Index < Source->snapshotCount;
      }
      if (!Valid) {
        FreeTokenStream(Stream);
        CountInternalError(Log);
        return nullptr;
      }
      T.lineStart = reinterpret_cast<const char *>(&Source->snapshots[Index]);
    }
  }
  State->languageVersion = Source->languageVersion;
  // The sources' #version line chose the API, and it is not among the
  // tokens: the version tells it, as only GLSL ES has 100, 300, 310 and 320.
  if (GLSLCompilerData *Data = State->owner)
    Data->languageProfile =
        IsLanguageVersionSupported(GLA_ES, nullptr, Source->languageVersion) ? GLA_ES : GLA_Desktop;
  State->enabledExtensions.words[0] = Source->enabledExtensions[0];
  State->enabledExtensions.words[1] = Source->enabledExtensions[1];
  State->warnExtensions.words[0] = Source->warnExtensions[0];
  State->warnExtensions.words[1] = Source->warnExtensions[1];
  return Stream;
}

// After a successful hand-off: the stream's tokens added to the record the
// IR generation stored (its module part), so that the caller can cache the
// compile. Without one, a token-only record, unless the caller supplied an
// intermediate: that record stays the caller's, untouched. Before is the
// state's record before the IR generation; a left-over of an earlier
// compile is the state's own and is freed once replaced. False (this
// compile's record freed, Before put back) when out of memory.
bool buildIntermediate(GLSLCompilerState *State, GLSLIntermediate *Before,
                       const TokenStream *Stream, GLSLInfoLog *Log) {
  GLSLIntermediate *Target = State->intermediate;
  bool Stored = Target && Target != Before;
  if (!Stored) {
    if (State->intermediateSupplied)
      return true;
    Target = static_cast<GLSLIntermediate *>(FrontEndCalloc(1, sizeof(GLSLIntermediate)));
    if (!Target)
      return CountOutOfMemory(Log);
    State->intermediate = Target;
  }
  uint32_t Snapshots = 0;
  for (uint32_t U = 0; U < Stream->unitRecordCount; ++U)
    if (Stream->unitRecords[U])
      Snapshots += Stream->unitRecords[U]->snapshotCount;
  bool Ok = true;
  Target->tokens = static_cast<GLSLIntermediateToken *>(
      FrontEndCalloc(Stream->tokenCount ? Stream->tokenCount : 1, sizeof(GLSLIntermediateToken)));
  Target->snapshots = static_cast<uint64_t(*)[2]>(
      FrontEndCalloc(Snapshots ? Snapshots : 1, sizeof(Target->snapshots[0])));
  Ok = Target->tokens && Target->snapshots;
  // The snapshots of every unit, in unit order.
  uint32_t N = 0;
  for (uint32_t U = 0; Ok && U < Stream->unitRecordCount; ++U)
    if (const PreprocessedUnit *Unit = Stream->unitRecords[U])
      for (uint32_t K = 0; K < Unit->snapshotCount; ++K, ++N)
        if (Unit->snapshots[K])
          std::memcpy(Target->snapshots[N], Unit->snapshots[K]->words, 16);
  Target->snapshotCount = Ok ? Snapshots : 0;
  auto *Arena = static_cast<ArenaBlock *>(nullptr);
  for (uint32_t I = 0; Ok && I < Stream->tokenCount; ++I) {
    const ScannerToken &T = Stream->tokens[I];
    GLSLIntermediateToken &Entry = Target->tokens[I];
    Entry.code = T.code;
    char Index[16];
    const char *Text = T.text ? T.text : "";
    if (I && Stream->tokens[I - 1].code == TK_ExtensionMarker) {
      // The snapshot the token points at, by its index among all units'.
      uint32_t Found = 0, Base = 0;
      for (uint32_t U = 0; U < Stream->unitRecordCount; ++U)
        if (const PreprocessedUnit *Unit = Stream->unitRecords[U]) {
          for (uint32_t K = 0; K < Unit->snapshotCount; ++K)
            if (reinterpret_cast<const char *>(Unit->snapshots[K]) == T.lineStart)
              Found = Base + K;
          Base += Unit->snapshotCount;
        }
      std::snprintf(Index, sizeof(Index), "%u", Found);
      Text = Index;
    }
    Entry.text = ArenaCopyText(&Arena, Text, std::strlen(Text));
    Ok = Entry.text != nullptr;
    Target->tokenCount = I + 1;
  }
  Target->textArena = reinterpret_cast<GLSLIntermediateTextBlock *>(Arena);
  if (!Ok) {
    GLSLFreeIntermediate(&State->intermediate);
    State->intermediate = Before;
    return CountOutOfMemory(Log);
  }
  if (!State->intermediateSupplied)
    GLSLFreeIntermediate(&Before);
  Target->languageVersion = State->languageVersion;
  Target->enabledExtensions[0] = State->enabledExtensions.words[0];
  Target->enabledExtensions[1] = State->enabledExtensions.words[1];
  Target->warnExtensions[0] = State->warnExtensions.words[0];
  Target->warnExtensions[1] = State->warnExtensions.words[1];
  return true;
}

// The union of the units' extension sets.
void unionUnitExtensions(const TokenStream *Stream, GLSLExtensionSet &Enabled,
                         GLSLExtensionSet &Warn) {
  for (uint32_t U = 0; U < Stream->unitRecordCount; ++U)
    if (const PreprocessedUnit *Unit = Stream->unitRecords[U])
      for (int W = 0; W < 2; ++W) {
        Enabled.words[W] |= Unit->extensions.enabled.words[W];
        Warn.words[W] |= Unit->extensions.warn.words[W];
      }
}

// Phase 1: clears what the previous shader declared or did; a context
// compiles many shaders.
void resetStateForCompile(GLSLCompilerState *State, const GLSLShaderRequest *Request,
                          GLSLInfoLog *Log) {
  State->infoLog = Log;
  State->discardUsed = 0;
  State->switchedToESByVersion100 = 0;
  State->sourceInfoAvailable = 0;
  State->requestByte = Request->requestByte;
  std::memset(State->localSizeDeclared, 0, sizeof(State->localSizeDeclared));
  State->earlyFragmentTests = 0;
  State->blendSupportMask = 0;
  State->conservativeDepthMode = 0;
  State->yuvOutputMask = 0;
  State->plsWrittenFirst = State->plsWritten = State->bufferWritten = 0;
  State->primitiveIdRead = State->preciseOutput = 0;
  State->computeSubgroupMarks[0] = State->computeSubgroupMarks[1] = 0;
  std::memset(State->stageFacts, 0, sizeof(State->stageFacts));
  State->nextOutputLocation = State->computeLoopKinds = 0;
  State->positionFactFlag = State->writesGlobalMemory = State->packOutput = 0;
}

// Phase 2: whether source information is kept, and whether the tokens come
// from the supplied intermediate (true) or from the sources.
bool chooseSources(GLSLCompilerState *State, const GLSLShaderRequest *Request,
                   uint32_t DebugInformation, GLSLInfoLog *Log) {
  bool HasSources = Request->unitCount && Request->stringCounts && Request->strings;
  if (DebugInformation) {
    if (HasSources) {
      State->sourceInfoAvailable = 1;
    } else {
      InfoLogAddDiag(Log, DiagId::NoSourceForSourceInfo);
      DebugInformation = 0;
    }
  }
  State->sourceInfoRequested = DebugInformation;
  State->intermediateSupplied = Request->intermediateSupplied;
  return Request->intermediateSupplied && !State->sourceInfoAvailable;
}

// Phases 3 to 6: the keyword-classified token stream, or null when a phase
// failed (the log says why).
TokenStream *readTokenStream(GLSLShaderRequest *Request, GLSLCompilerData *Data,
                             GLSLCompilerState *State, bool FromIntermediate, GLSLInfoLog *Log) {
  // 3. The token stream rebuilt from the supplied intermediate.
  if (FromIntermediate)
    return rebuildStreamFromIntermediate(State, Log);
  // 3 to 5. Scan, preprocess and join the units.
  TokenStream *Stream = nullptr;
  uint32_t ErrorsBefore = Log ? Log->errors + Log->internalErrors : 0;
  bool PhasesOk = false;
  PreprocessCompileRequest(Request, &Stream, &PhasesOk);
  if (!Stream || !PhasesOk) {
    FreeTokenStream(Stream);
    if (Log && Log->errors + Log->internalErrors == ErrorsBefore)
      CountInternalError(Log);
    return nullptr;
  }

  // 6. Keywords.
  GLSLExtensionSets Sets = {State->enabledExtensions, State->usedExtensions, State->warnExtensions};
  if (!ClassifyKeywords(Log, Stream->tokens, Stream->tokenCount, Data->languageProfile,
                        State->languageVersion, Sets)) {
    FreeTokenStream(Stream);
    return nullptr;
  }
  State->usedExtensions = Sets.used;
  return Stream;
}

BuiltInDriverWords builtInDriverWordsOf(const GLSLCompilerData &Data,
                                        const GLSLCompilerState &State) {
  BuiltInDriverWords Words;
  std::copy(std::begin(Data.builtInPrecisions), std::end(Data.builtInPrecisions),
            std::begin(Words.precisions));
  std::copy(std::begin(Data.builtInLimits), std::end(Data.builtInLimits), std::begin(Words.limits));
  Words.transformFeedbackPointSize = State.transformFeedbackPointSize;
  Words.passPrimitiveId = State.passPrimitiveId;
  return Words;
}

bool sameDriverWords(const BuiltInDriverWords &A, const BuiltInDriverWords &B) {
  return std::equal(std::begin(A.precisions), std::end(A.precisions), std::begin(B.precisions)) &&
         std::equal(std::begin(A.limits), std::end(A.limits), std::begin(B.limits)) &&
         A.transformFeedbackPointSize == B.transformFeedbackPointSize &&
         A.passPrimitiveId == B.passPrimitiveId;
}

// Phase 8: the built-in table of this compile, declared for the names the
// tokens use. A kept table is reused when it was declared for the same
// stage, version, profile, extensions and driver words and for tokens that
// answer every name its declaration asked about alike, and no compile
// changed it; otherwise it is declared anew. Both paths of a compile (the
// sources, or an intermediate's tokens) so number the built-ins alike.
bool prepareBuiltInTable(GLSLCompilerData *Data, GLSLCompilerState *State, uint32_t Stage,
                         const ScannerToken *Tokens, GLSLInfoLog *Log) {
  bool Ok = true;
  // The built-ins differ by stage, version, profile, extensions and the
  // driver's words (their precisions and limits), and a compile may have
  // redeclared some: such a table is declared anew.
  uint32_t Profile = Data->languageProfile | uint32_t(Data->compatibility != 0) << 1 |
                     Data->deprecationVersion << 2;
  const BuiltInDriverWords Words = builtInDriverWordsOf(*Data, *State);
  if (State->builtInTable &&
      (State->builtInStage != Stage || State->builtInTableChanged ||
       State->builtInVersion != State->languageVersion || State->builtInProfile != Profile ||
       std::memcmp(&State->builtInExtensions, &State->enabledExtensions,
                   sizeof(GLSLExtensionSet)) ||
       !sameDriverWords(State->builtInDriverWords, Words) ||
       !BuiltInAnswersHold(State, State->builtInNameAnswers, State->builtInNameAnswerBytes,
                           Tokens)))
    DestroyBuiltInSymbolTable(Data);
  State->builtInTableChanged = 0;
  if (!State->builtInTable) {
    DestroyBuiltInSymbolTable(Data); // the answers of a table that is gone
    State->builtInTable = SymTabCreate(State->tables, "Built-in state", 200, nullptr);
    std::string Answers;
    if (!State->builtInTable) {
      Ok = CountOutOfMemory(Log);
    } else if (!DeclareBuiltInSymbols(State, State->builtInTable, Tokens, Stage, Data, &Answers)) {
      CountInternalError(Log);
      DestroyBuiltInSymbolTable(Data);
      Ok = false;
    }
    State->builtInStage = Stage;
    State->builtInVersion = State->languageVersion;
    State->builtInProfile = Profile;
    State->builtInExtensions = State->enabledExtensions;
    State->builtInDriverWords = Words;
    // A compute shader's local size rewrites gl_WorkGroupSize in the table.
    State->builtInTableChanged = Stage == BIS_Compute;
    if (State->builtInTable) {
      State->builtInNameAnswers = static_cast<char *>(FrontEndMalloc(Answers.size() + 1));
      if (State->builtInNameAnswers) {
        std::memcpy(State->builtInNameAnswers, Answers.data(), Answers.size());
        State->builtInNameAnswerBytes = uint32_t(Answers.size());
      } else {
        State->builtInTableChanged = 1; // not kept without its answers
      }
    }
  } else if (!ASTBIResetBuiltInData(State, State->builtInTable)) {
    Ok = false;
  }
  State->builtInIds.count = 0;
  return Ok;
}

// Phase 8: the program's table over the built-ins. ProgramOut receives it
// even when a scope could not be pushed (false then).
bool createProgramTable(GLSLCompilerData *Data, GLSLCompilerState *State, GLSLInfoLog *Log,
                        SymbolTable **ProgramOut) {
  SymbolTable *Program = SymTabCreate(State->tables, "Program", 250, State->builtInTable);
  *ProgramOut = Program;
  if (!Program)
    return CountOutOfMemory(Log);
  bool Ok = true;
  if (isFeatureAvailable(Data->languageProfile, State->languageVersion, Data->deprecationVersion,
                         GLSLFeature::GlobalsShadowBuiltIns)) {
    Ok = SymTabPushScope(Program) && SymTabPushScope(Program);
    Program->baseScope = 2;
    if (!Ok)
      CountOutOfMemory(Log);
  }
  return Ok;
}

// Phase 9: the parse context's inputs and defaults, and the stage's layout
// values, which every compile declares anew. Warn receives the extensions
// that warn when used.
void fillParseContext(ParseContext &Context, const GLSLShaderRequest *Request,
                      GLSLCompilerData *Data, GLSLCompilerState *State, TokenStream *Stream,
                      SymbolTable *Program, bool FromIntermediate, GLSLExtensionSet &Warn,
                      GLSLInfoLog *Log) {
  Context.stage = Request->shaderKind;
  Context.compilerData = Data;
  Context.log = Log;
  Context.tokenStream = Stream;
  Context.programTable = Program;
  Context.parseFlags = Request->parseFlags;
  Context.positionPattern.kind = PK_Unassigned;
  Context.uniformPacking = Context.bufferPacking = LQ_Shared;
  Context.uniformMatrixOrder = Context.bufferMatrixOrder = LQ_ColumnMajor;
  Context.pixelLocalFormat = LQ_R32ui;
  // The stage's layout values are declared anew by every compile.
  ResetStageLayoutValues(&Data->layout, Request->shaderKind);
  uint32_t DefaultVersion = 0;
  GetDefaultLanguageVersion(Data->languageProfile, &DefaultVersion);
  Context.languageVersion = DefaultVersion;
  if (FromIntermediate) {
    Context.enabledExtensions = State->enabledExtensions;
    Warn = State->warnExtensions;
  } else {
    unionUnitExtensions(Stream, Context.enabledExtensions, Warn);
  }
  // The parse-tree nodes start in the rest of the token array: pages the
  // preprocessor touched already, instead of fresh ones. The stream is
  // freed after the nodes (releaseCompile).
  size_t TokenBytes = sizeof(ScannerToken) * size_t(Stream->tokenCount);
  if (Stream->tokens && Stream->tokenBytes > TokenBytes)
    ArenaLendBlock(&Context.nodeArena, reinterpret_cast<char *>(Stream->tokens) + TokenBytes,
                   Stream->tokenBytes - TokenBytes);
}

// Phase 9: the next free atomic-counter offset of every binding.
bool allocateAtomicOffsets(ParseContext &Context, const GLSLCompilerData *Data, GLSLInfoLog *Log) {
  int32_t Bindings = Data->builtInLimits[GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS];
  if (Data->builtInLimits[GLSL_LIMIT_MAX_COMBINED_ATOMIC_COUNTERS] > 0 && Bindings > 0) {
    Context.atomicOffsets =
        static_cast<int32_t *>(FrontEndCalloc(size_t(Bindings), sizeof(int32_t)));
    Context.atomicBindingCount = uint32_t(Bindings);
    if (!Context.atomicOffsets)
      return CountOutOfMemory(Log);
  }
  return true;
}

// Phase 9: the default precisions of the stage, from the compiler data.
bool setStageDefaultPrecisions(ParseContext &Context, const GLSLCompilerData *Data,
                               uint32_t ShaderKind) {
  bool Fragment = ShaderKind == BIS_Fragment;
  auto Default = [&](int Index) { return static_cast<uint32_t>(Data->defaultPrecisions[Index]); };
  uint32_t Sampler = Default(Fragment ? GLSL_DEFAULT_PRECISION_FRAGMENT_SAMPLER
                                      : GLSL_DEFAULT_PRECISION_VERTEX_SAMPLER);
  bool Ok =
      SetDefaultPrecision(&Context,
                          Default(Fragment ? GLSL_DEFAULT_PRECISION_FRAGMENT_FLOAT
                                           : GLSL_DEFAULT_PRECISION_VERTEX_FLOAT),
                          GTS_Float) &&
      SetDefaultPrecision(&Context,
                          Default(Fragment ? GLSL_DEFAULT_PRECISION_FRAGMENT_INT
                                           : GLSL_DEFAULT_PRECISION_VERTEX_INT),
                          GTS_Int) &&
      SetDefaultPrecision(&Context, Default(GLSL_DEFAULT_PRECISION_ATOMIC_COUNTER), GTS_AtomicUint);
  // sampler2D, samplerCube, samplerExternalOES, __samplerExternal2DY2YEXT.
  for (uint32_t Type : {41u, 43u, 83u, 84u})
    Ok = Ok && SetDefaultPrecision(&Context, Sampler, Type);
  if (Ok && ExtensionSetHas(Context.enabledExtensions, EXT_EXT_shadow_samplers))
    Ok = SetDefaultPrecision(&Context, Sampler, 45); // sampler2DShadow
  return Ok;
}

// Phase 10: the parse into Context.root, the tree dump the tools asked for
// and the warnings of extensions that warn when used.
bool parseProgram(ParseContext &Context, GLSLCompilerState *State, TokenStream *Stream,
                  SymbolTable *Program, const GLSLExtensionSet &Warn, GLSLInfoLog *Log) {
  bool Ok = true;
  uint32_t Before = Log ? Log->errors + Log->internalErrors : 0;
  int Result = ASTParseTokens(Stream, &Context);
  ForgetShaderUses(&Context);
  if (Result != PR_Accepted) {
    // An action may end the parse without a message: the log must still
    // say that the compile failed.
    if (Log && Log->errors + Log->internalErrors == Before)
      CountInternalError(Log);
    Ok = false;
  } else if (!Context.root) {
    Ok = CountInternalError(Log);
  }
  if (State->parseTreeDump && Context.root) {
    StrBuf Tree;
    if (StrBufInit(&Tree, 4096)) {
      DumpParseTree(static_cast<ParseTreeNode *>(Context.root), Program, &Tree);
      State->parseTreeDump(State->parseTreeDumpUser, Tree.text ? Tree.text : "");
      StrBufFree(&Tree);
    } else {
      CountOutOfMemory(Log);
    }
  }
  const ScannerToken *At = Stream->readIndex && Stream->readIndex <= Stream->tokenCount
                               ? &Stream->tokens[Stream->readIndex - 1]
                               : nullptr;
  for (uint32_t E = 0; E < NumGLSLExtensions; ++E)
    if (ExtensionSetHas(Warn, E) && ExtensionSetHas(Context.usedExtensions, E))
      InfoLogAddDiagAt(Log, At, DiagId::WarnExtensionUsed, getExtensionName(E));
  return Ok;
}

// Phase 12 without the IR generation: a result that owns the program
// table, or null (out of memory counted).
GLSLModuleResult *makeFrontEndOnlyResult(SymbolTable *Program, GLSLInfoLog *Log) {
  auto *Own = static_cast<FrontEndOnlyResult *>(FrontEndCalloc(1, sizeof(FrontEndOnlyResult)));
  if (!Own) {
    CountOutOfMemory(Log);
    return nullptr;
  }
  Own->programTable = Program;
  return reinterpret_cast<GLSLModuleResult *>(Own);
}

// Phase 12: the hand-off to the IR generation, which takes the program
// table (Program is then null), and the intermediate of a compile from
// sources. FlagsOut receives the program's result flags.
bool generateCode(GLSLShaderRequest *Request, ParseContext &Context, GLSLCompilerState *State,
                  SymbolTable *&Program, const TokenStream *Stream, bool FromIntermediate,
                  GLSLModuleResult **ResultOut, uint32_t *FlagsOut, GLSLInfoLog *Log) {
  *FlagsOut = WholeProgramResultFlags(Request, &Context);
  GLSLModuleResult *Result = nullptr;
  GLSLIntermediate *Before = State->intermediate;
  if (const GLSLCodeGenerator *Generator = GetGLSLCodeGenerator()) {
    // The IR generation walks what phase 11 prepares: the reach counts
    // and the order of the top-level nodes.
    if (!Request->wholeProgramChecks && !PrepareProgramForCodeGeneration(&Context, Log))
      return false;
    Result = Generator->compile(State, &Context, Program);
    // The generator counted its own failure; the compile counts that it
    // has no module.
    if (!Result)
      return CountInternalError(Log);
  } else if (!(Result = makeFrontEndOnlyResult(Program, Log))) {
    return false;
  }
  SymTabListRemove(State->tables, Program);
  Program = nullptr; // the result owns it
  if (!FromIntermediate && !buildIntermediate(State, Before, Stream, Log)) {
    FreeGLSLModuleResult(Result);
    return false;
  }
  if (ResultOut)
    *ResultOut = Result;
  else
    FreeGLSLModuleResult(Result);
  return true;
}

// Phase 13: frees what the compile made and did not hand off.
void releaseCompile(ParseContext &Context, TokenStream *Stream, GLSLCompilerState *State,
                    SymbolTable *Program) {
  std::free(Context.atomicOffsets);
  FreeParseTreeNodes(&Context);
  FreeTokenStream(Stream);
  if (Program) {
    SymTabListRemove(State->tables, Program);
    SymTabDestroy(Program);
  }
}

// The steps of GLSLCompileSource.
bool compileSourceSteps(GLSLShaderRequest *Request, GLSLModuleResult **ResultOut,
                        uint32_t *ProgramFlags, GLSLInfoLog *Log, uint32_t DebugInformation) {
  if (ResultOut)
    *ResultOut = nullptr;
  // 1. Entry.
  GLSLCompilerData *Data = Request ? Request->compilerData : nullptr;
  GLSLCompilerState *State = Data ? Data->state : nullptr;
  bool WantsNames = Request && !Request->compileOnly && Request->shaderKind == BIS_TessEvaluation &&
                    Request->outputNamesRequested;
  if (!State || !Data->initialised) {
    // Even a compile that cannot start leaves the list the caller frees.
    if (WantsNames) {
      Request->outputNameCount = 0;
      Request->outputNames = static_cast<GLSLOutputName *>(
          FrontEndCalloc(GLSL_MAX_OUTPUT_NAMES, sizeof(GLSLOutputName)));
    }
    return CountInternalError(Log);
  }
  resetStateForCompile(State, Request, Log);

  // 2. Sources.
  bool FromIntermediate = chooseSources(State, Request, DebugInformation, Log);

  // 3 to 6. Tokens.
  TokenStream *Stream = readTokenStream(Request, Data, State, FromIntermediate, Log);
  if (!Stream)
    return false;

  // 7. Shader kind.
  if (!isShaderKindAvailable(Data, State, Request->shaderKind, Log)) {
    FreeTokenStream(Stream);
    return false;
  }

  // 8. Symbol tables.
  bool Ok = prepareBuiltInTable(Data, State, Request->shaderKind, Stream->tokens, Log);
  SymbolTable *Program = nullptr;
  Ok = Ok && createProgramTable(Data, State, Log, &Program);

  // 9. Parse context.
  ParseContext Context = {};
  GLSLExtensionSet Warn = {};
  fillParseContext(Context, Request, Data, State, Stream, Program, FromIntermediate, Warn, Log);
  Ok = Ok && allocateAtomicOffsets(Context, Data, Log);
  Ok = Ok && setStageDefaultPrecisions(Context, Data, Request->shaderKind);

  // 10. Parse.
  Ok = Ok && parseProgram(Context, State, Stream, Program, Warn, Log);
  Ok = Ok && RefuseVaryingsBesideComponentsReadAlone(&Context, Program);
  if (Ok && Context.implicitBlockArrays)
    SizeImplicitBlockArrays(&Context);
  // The code places the outputs without a location; a compile that only
  // checks the shader leaves them to the link.
  Ok = Ok && (Request->compileOnly || RefuseFragmentOutputsPastDrawBuffers(&Context));

  // 11. Whole-program checks.
  if (Ok && Request->wholeProgramChecks)
    RunWholeProgramChecks(Request, &Context, Log);

  // The output names are read while the driver still holds the program
  // table (the hand-off takes it); failed compiles list them too.
  if (WantsNames && !BuildOutputNameList(Request, State, Program, Log))
    Ok = false;

  // 12. Code generation.
  if (Log && (Log->errors || Log->internalErrors))
    Ok = false;
  uint32_t Flags = 0;
  if (Ok && !Request->compileOnly)
    Ok = generateCode(Request, Context, State, Program, Stream, FromIntermediate, ResultOut, &Flags,
                      Log);
  // The caller's word starts as its compile flags; the driver only adds.
  if (ProgramFlags)
    *ProgramFlags |= Flags;

  // 13. Clean-up.
  releaseCompile(Context, Stream, State, Program);
  return Ok;
}

} // namespace

bool GLSLCompileSource(GLSLShaderRequest *Request, GLSLModuleResult **ResultOut,
                       uint32_t *ProgramFlags, GLSLInfoLog *Log, uint32_t DebugInformation) {
  uint64_t FailedBefore = FrontEndFailedAllocations();
  bool Ok = compileSourceSteps(Request, ResultOut, ProgramFlags, Log, DebugInformation);
  // Not every step that runs out of memory can say so where it fails (some
  // only count an internal error): a failed compile after a failed
  // allocation says it here.
  if (!Ok && Log && !Log->outOfMemory && FrontEndFailedAllocations() != FailedBefore)
    CountOutOfMemory(Log);
  return Ok;
}

} // namespace pxc
