//===- GLSLModuleDriver.cpp - The one entry of the GLSL IR generation -----===//
//
// Steps of a compile: the result records; the machine and the module
// "glsl"; the code generator of the stage walks the global symbols and the
// program root and finishes the module; the first graphics pipeline; the
// stage facts into the state; the context set-up and the last pipeline,
// which writes the Polyvex program. Every failure counts one internal error
// in the state's log and gives a null result; the module, its context and
// the machine never outlive the call.
//
// A compile from the program tree writes the intermediate's module part
// after the first pipeline (not for tessellation shaders, and not when an
// intermediate was supplied); a compile asked to read a valid supplied one
// rebuilds the module and its records from it instead of translating.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/GLSLModuleDriver.h"

#include "builtins/core/BuiltinVariableTables.h"
#include "glsl/BuiltInNumbers.h"
#include "glsl/codegen/BuiltinPresence.h"
#include "glsl/codegen/ContextSetup.h"
#include "glsl/codegen/GLSLDriverHooks.h"
#include "glsl/codegen/GLSLIntermediateFormat.h"
#include "glsl/codegen/GLSLModuleContext.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/ModuleUpdateRecords.h"
#include "glsl/codegen/StageTranslators.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ComponentNeighbours.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "glsl_compiler.h"
#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXKernelState.h"
#include "target/Pipeline/PipelineSetup.h"
#include "target/Pipeline/Pipelines.h"
#include "target/Transforms/PreSerializationModuleUpdatePass.h"

#include "llvm/IR/Instructions.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

std::atomic<GLSLDriverHooks *> InstalledHooks{nullptr};

// Facts of the module copied into the state's stage-fact bytes, in order.
constexpr uint32_t kStageFactBits[kStageFactCount] = {0x80, 0x2, 0x100, 0x4, 0x8, 0x10};

uint32_t compilerOptionWord(const GLSLCompilerState *State) {
  return State->owner ? State->owner->optionFlags : 0;
}

uint32_t driverSettingWord(const GLSLCompilerState *State, unsigned Index) {
  return State->owner ? State->owner->driverWords[Index] : 0;
}

void observe(GLSLDriverHooks *Hooks, GLSLObservePoint Point, GLSLModuleContext &Own) {
  if (Hooks && Hooks->observe)
    Hooks->observe(Point, *Own.module, Own.moduleFlags, *Own.targetMachine);
}

// The machine of a compile: triple "zyt64" and features "VK", from the
// pool the Vulkan road takes its machines from (a new machine fills the
// lowering tables, a large share of a small shader's compile).
PooledZYTTargetMachine takeMachine(const GLSLCompilerState *State, const GLSLDriverHooks *Hooks) {
  if (Hooks && Hooks->failMachineFactory)
    return nullptr;
  std::string Error;
  PooledZYTTargetMachine TM = takePooledZYTTargetMachine("zyt64", "VK", Error);
  if (!TM)
    return nullptr;
  TM->Options.UnsafeFPMath = true;
  TM->Options.NoInfsFPMath = true;
  TM->Options.NoNaNsFPMath = (compilerOptionWord(State) & GLSL_OPTION_NO_NANS) != 0;
  return TM;
}

// The precision of variables: no NaNs by the option; no infinities for
// fragment and compute shaders or by the option, unless the program calls
// isnan or isinf.
void setUpPrecision(AST_Translator &Translator, const GLSLCompilerState *State,
                    const ParseContext *Context) {
  uint32_t Options = compilerOptionWord(State);
  bool NoNaNs = (Options & GLSL_OPTION_NO_NANS) != 0;
  Translator.noNaNs = NoNaNs;
  PrecisionInserter &Inserter = Translator.builder.getInserter();
  Inserter.MediumPrecision = Translator.mediumPrecision != 0;
  constexpr uint32_t NoNaNsBit = 0x2;
  FastMathFlags Builder = Translator.builder.getFastMathFlags();
  Builder.setNoNaNs(NoNaNs);
  Translator.builder.setFastMathFlags(Builder);
  Inserter.FastMathWord =
      NoNaNs ? Inserter.FastMathWord | NoNaNsBit : Inserter.FastMathWord & ~NoNaNsBit;
  uint32_t Stage = Context->stage;
  bool NoInfs = Stage == 1 || Stage == 2 || (Options & GLSL_OPTION_NO_INFS);
  for (uint32_t I = 0; NoInfs && I < Context->calledBuiltIns.count; ++I) {
    auto *F = static_cast<FunctionRecord *>(
        SymTabGetData(Context->programTable, Context->calledBuiltIns.ids[I]));
    if (F && F->kind == SK_Function &&
        (F->builtinNumber == bifn::IsNan || F->builtinNumber == bifn::IsInf))
      NoInfs = false;
  }
  Translator.noInfs = NoInfs;
}

// Whether a variable of the table gets its storage where it is used, not
// in the declaration pass: the table keeps the symbols of every scope, and
// those declared inside a function (locals, parameters, results of
// expressions) belong to that function; the front end's own helpers
// without qualifier (the parameters and result of a struct's constructor,
// named "@...") have no storage of their own.
bool declaredWhereUsed(const SymbolTableEntry &E, const SymbolTable &Table) {
  const auto *Record = static_cast<const FullySpecifiedType *>(E.record);
  return E.level > Table.baseScope ||
         (Record->type.storageQualifier == GSQ_None && E.name && E.name[0] == '@');
}

// The declaration pass over the program's variables, in table order.
void declareGlobals(AST_Translator &Translator, SymbolTable *Table) {
  for (uint32_t I = 0; I < Table->entryCount && !Translator.hasError; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    auto *Record = static_cast<FullySpecifiedType *>(E.record);
    if (!E.id || E.scopeMarker || !Record || Record->kind != SK_Variable ||
        declaredWhereUsed(E, *Table))
      continue;
    const QualifiedType &T = Record->type;
    switch (T.storageQualifier) {
    case GSQ_VertexOut:
      break;
    case GSQ_FragmentIn:
      if (Record->arrayKind)
        break;
      [[fallthrough]];
    case GSQ_Uniform:
    case GSQ_Buffer:
      if ((T.typeSpecifier == GTS_Struct && (T.blockFlags & 1)) || T.blockMember)
        Translator.translateGlobalSymbol(E.id, /*DeclareOnly=*/true);
      break;
    case GSQ_TessCtrlOut:
      Translator.noteArrayedOutput(E.id, Record);
      break;
    default:
      Translator.translateGlobalSymbol(E.id, /*DeclareOnly=*/true);
      break;
    }
    Translator.resetPrecisionState();
  }
}

// Whether a vertex input of the shader is declared at a component of its
// location.
bool placesAttributesAtComponents(const ParseContext *Context, const SymbolTable *Table) {
  if (Context->stage != 0)
    return false;
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    const auto *Record = static_cast<const FullySpecifiedType *>(E.record);
    if (E.id && !E.scopeMarker && Record && Record->kind == SK_Variable &&
        Record->type.storageQualifier == GSQ_VertexIn &&
        FindEntryByKey(LQ_Component, Record->type.layoutEntryCount, Record->type.layoutEntries,
                       true))
      return true;
  }
  return false;
}

// Steps of the walk: the pre-scan, the global symbols, the root and the
// finished module. False when the code generator failed.
bool translateProgram(AST_Translator &Translator, ParseContext *Context, SymbolTable *Table,
                      ShaderModuleFlags &Flags) {
  auto *Root = static_cast<ParseTreeNode *>(Context->root);
  if (Root && wantsSymbolPrescan(Context))
    Translator.prescanSymbols(Root);
  Translator.beginTranslation(Root);
  Translator.typeTranslator.placeAttributesApart(placesAttributesAtComponents(Context, Table));
  std::vector<SymbolId> Beside = VaryingsBesideComponents(Context, Table);
  std::sort(Beside.begin(), Beside.end());
  Translator.typeTranslator.placeBesideComponents(std::move(Beside));
  declareGlobals(Translator, Table);
  if (Root && !Translator.hasError)
    Translator.translateStatement(Root);
  // The caller counts the failure once.
  if (Translator.hasError)
    return false;
  // Without a program root main has no body: it still returns.
  if (Function *Main = Flags.mainFunction)
    for (BasicBlock &Block : *Main)
      if (!Block.getTerminator())
        ReturnInst::Create(Main->getContext(), &Block);
  Translator.finishModule();
  return !Translator.hasError;
}

// The machine's settings for the first pipeline, and the pipeline.
void runFirstPipeline(GLSLModuleContext &Own, GLSLCompilerState *State, GLSLDriverHooks *Hooks) {
  ZYTTargetMachine &TM = *Own.targetMachine;
  ZYTCompileOptions &Options = TM.getCompileOptions();
  ShaderModuleFlags &Flags = Own.moduleFlags;
  if (Flags.pipelineFlags &
      (PipelineFeature::InlineCalls | PipelineFeature::InterproceduralInline)) {
    Flags.pipelineFlags |= PipelineFeature::InterproceduralInline;
    Options.inlineThreshold = driverSettingWord(State, GLSL_DRIVER_CALL_MODE) == 2
                                  ? 0
                                  : 3 * driverSettingWord(State, GLSL_DRIVER_CALL_COUNT);
  }
  uint32_t OptionWord = compilerOptionWord(State);
  if (OptionWord & GLSL_OPTION_PRIVATE_ALLOCAS)
    Own.module->getOrInsertNamedMetadata("__vem.init_private_vars");
  Options.unrollThreshold = 10 * State->targetLimitWord;
  Options.forceFragmentMediumPrecision = (OptionWord & GLSL_OPTION_RELAXED_OUTPUT) != 0;

  PipelineSetupOptions SetupOptions;
  SetupOptions.Instrumentation = Hooks ? Hooks->instrumentation : nullptr;
  SetupOptions.DebugLogging = Hooks && Hooks->logPasses;
  PipelineSetup Setup(TM, SetupOptions);
  // The last pass writes its facts into Flags.factFlags, which the driver
  // reads once the pipeline ran.
  TranslatedModuleUpdateRecords Records(*Own.symbolInfo, *Own.moduleResult, Flags);
  ModulePassManager MPM = buildGraphicsPipeline(
      TM, *Own.module, Flags.pipelineFlags,
      [&Records](ModulePassManager &Extension) {
        Extension.addPass(PreSerializationModuleUpdatePass(&Records));
      },
      /*AddWriter=*/false);
  Setup.run(MPM, *Own.module);
}

// Whether a pass marked the module as failed.
bool moduleMarkedFailed(const Module &M) {
  return M.getNamedMetadata("GLSL.HasCompilerError") != nullptr;
}

// The compile errors the passes reported, and the kernels the writer could
// not write, into the log. True when there were none.
bool reportPassErrors(const CompileErrorChannel &Channel,
                      const std::vector<PXUnwrittenKernel> &Unwritten, GLSLInfoLog *Log) {
  for (const std::string &Error : Channel.errors())
    InfoLogAddError(Log, "%s\n", Error.c_str());
  for (const PXUnwrittenKernel &Kernel : Unwritten)
    InfoLogAddError(Log, "%s: %s\n", Kernel.kernel.c_str(), Kernel.reason.c_str());
  return !Channel.hasErrors() && Unwritten.empty();
}

// The context set-up, then (unless it marked the module as failed) the
// last pipeline. False when the compile failed.
bool runSecondPipeline(GLSLModuleContext &Own, GLSLCompilerState *State, GLSLDriverHooks *Hooks,
                       std::vector<PXUnwrittenKernel> &Unwritten) {
  ZYTTargetMachine &TM = *Own.targetMachine;
  Module &M = *Own.module;
  ShaderModuleFlags &Flags = Own.moduleFlags;
  PipelineSetupOptions SetupOptions;
  SetupOptions.Instrumentation = Hooks ? Hooks->instrumentation : nullptr;
  SetupOptions.DebugLogging = Hooks && Hooks->logPasses;
  PipelineSetup Setup(TM, SetupOptions);

  // The context set-up fills the pass requests.
  GLSLPassRequests Requests = 0;
  GLSLStageContextSetup StageSetup(State, Own.symbolInfo, Own.moduleResult, &Flags, &Requests);
  ModulePassManager SetUp = buildGLSLContextSetupPipeline(&StageSetup);
  Setup.run(SetUp, M);
  observe(Hooks, GLSLObservePoint::AfterContextSetup, Own);
  // Nothing more runs on a module the set-up found wrong.
  if (moduleMarkedFailed(M))
    return false;

  GLSLFinishingOptions Finishing;
  Finishing.requests = Requests;
  Finishing.propagateSamplerIndices = Own.moduleResult->shaderType == 1 &&
                                      State->samplerIndexPropagation &&
                                      (Flags.factFlags & SMF_SamplerIndexPropagation);
  Finishing.unwrittenKernels = &Unwritten;
  TranslatedBuiltinPresence Presence(*Own.symbolInfo);
  Finishing.builtinRecords = &Presence;
  if (Hooks && Hooks->observe)
    Finishing.beforeWriter = [&](Module &Written) {
      Hooks->observe(GLSLObservePoint::BeforeWriter, Written, Flags, TM);
    };
  ModulePassManager Last = buildGLSLFinishingPipeline(TM, Finishing);
  Setup.run(Last, M);
  return !moduleMarkedFailed(M);
}

// Whether the compile reads the supplied intermediate instead of
// translating: asked for, not bypassed, valid, and no tessellation
// evaluation shader.
bool readsIntermediate(const GLSLCompilerState *State, uint32_t Stage) {
  return Stage != 5 && !State->bypassIntermediate && State->intermediateSupplied &&
         isValidIntermediate(State);
}

// The serialiser of either direction, sharing the compile's records.
void shareRecords(IntermediateSerializer &S, GLSLModuleContext &Own) {
  S.programInfo = Own.programInfo;
  S.moduleResult = Own.moduleResult;
  S.symbolInfo = Own.symbolInfo;
  S.moduleFlags = &Own.moduleFlags;
}

// The module and records read back from the supplied intermediate, in
// place of the module "glsl". False (counted) when the image is damaged.
bool readModuleFromIntermediate(GLSLModuleContext &Own, AST_Translator &Translator,
                                GLSLCompilerState *State) {
  IntermediateSerializer Reader("Deserialize", State, Own.symbolTable);
  shareRecords(Reader, Own);
  Reader.loading = 1;
  const GLSLIntermediate *Image = State->intermediate;
  // The module "glsl" goes: its named types give up their names, so that
  // the parsed module's types keep theirs.
  for (StructType *T : Own.module->getIdentifiedStructTypes())
    if (T->hasName())
      T->setName("");
  std::unique_ptr<Module> Read =
      readGLSLIntermediate(Reader, ArrayRef<uint8_t>(Image->moduleBytes, size_t(Image->moduleSize)),
                           Translator, *Own.context);
  if (!Read)
    return false;
  ZYTTargetMachine &TM = *Own.targetMachine;
  if (compilerOptionWord(State) & GLSL_OPTION_RELAXED_OUTPUT)
    TM.getCompileOptions().forceFragmentMediumPrecision = true;
  Read->setDataLayout(TM.createDataLayout());
  Read->setTargetTriple(TM.getTargetTriple().str());
  Own.moduleFlags.mainFunction = Read->getFunction("glsl_main");
  Own.module = std::move(Read);
  return true;
}

// The records of a failed compile; the program table stays the caller's.
GLSLModuleResult *fail(GLSLModuleResult *Result, GLSLTranslationResult *Translation,
                       GLSLInfoLog *Log) {
  delete Translation;
  std::free(Result);
  CountInternalError(Log);
  return nullptr;
}

} // namespace

bool wantsSymbolPrescan(const ParseContext *Context) {
  if (Context->stage == 0 || Context->stage == 5)
    return true;
  const TokenStream *Stream = Context->tokenStream;
  if (!Stream || Stream->tokenCount <= 3)
    return false;
  for (uint32_t I = 0; I + 3 < Stream->tokenCount; ++I)
    if (Stream->tokens[I].code == TK_KW_Invariant || Stream->tokens[I].code == TK_KW_Precise)
      return true;
  return false;
}

GLSLDriverHooks *setGLSLDriverHooks(GLSLDriverHooks *Hooks) {
  return InstalledHooks.exchange(Hooks);
}

GLSLModuleContext::GLSLModuleContext(GLSLCompilerState *State, SymbolTable *Table,
                                     GLSLModuleResult *Result, PooledZYTTargetMachine Machine)
    : NamedCompilerObject("Context_Update", State, Table),
      programInfo(&Result->translation->programInfo), moduleResult(Result),
      symbolInfo(Result->translation->symbolInfo.get()), context(std::make_unique<LLVMContext>()),
      module(std::make_unique<Module>("glsl", *context)), targetMachine(std::move(Machine)) {}

GLSLModuleContext::~GLSLModuleContext() = default;

GLSLModuleResult *compileGLSLProgramToModule(GLSLCompilerState *State, ParseContext *Context,
                                             SymbolTable *Table) {
  GLSLInfoLog *Log = StateInfoLog(State);
  GLSLDriverHooks *Hooks = InstalledHooks.load();
  if (!State || !Context || !Table || Context->stage > 5) {
    CountInternalError(Log);
    return nullptr;
  }
  uint32_t Stage = Context->stage;

  // 1-2. The result records.
  auto *Result = static_cast<GLSLModuleResult *>(std::calloc(1, sizeof(GLSLModuleResult)));
  if (!Result) {
    CountInternalError(Log);
    return nullptr;
  }
  auto *Translation = new (std::nothrow) GLSLTranslationResult(State);
  if (!Translation)
    return fail(Result, nullptr, Log);
  Result->translation = Translation;
  Translation->symbolInfo.reset(new (std::nothrow) TranslatedSymbolInfo(
      State, Table, &Translation->programInfo, Stage,
      getStageBuiltinIntrinsics(static_cast<GLSLShaderType>(Stage))));
  if (!Translation->symbolInfo)
    return fail(Result, Translation, Log);

  // 3-6. The machine, the module "glsl" and where the writer writes.
  PooledZYTTargetMachine Machine = takeMachine(State, Hooks);
  if (!Machine)
    return fail(Result, Translation, Log);
  GLSLModuleContext Own(State, Table, Result, std::move(Machine));
  CompileErrorChannel Channel(*Own.context);
  // The module "glsl"; an intermediate read later replaces it.
  Module &M = *Own.module;
  ShaderModuleFlags &Flags = Own.moduleFlags;
  ZYTTargetMachine &TM = *Own.targetMachine;
  Translation->program.kernelCount = 0;
  TM.outputProgram = &Translation->program;
  M.setDataLayout(TM.createDataLayout());
  M.setTargetTriple(TM.getTargetTriple().str());
  Own.context->getMDKindID("mediumPrecision");

  // 7. The code generator of the stage.
  if (Stage == 1)
    Flags.factFlags |= SMF_FragmentShader;
  std::unique_ptr<AST_Translator> Translator(createStageTranslator(
      Stage, State, Context, Table, Translation, Result, /*FeatureByte=*/nullptr, M, &Flags));
  // Without its program information the code generator cannot translate.
  if (!Translator || !Translator->programInfo)
    return fail(Result, Translation, Log);

  // 8. From the supplied intermediate, or (9-13) from the program tree.
  GLSLIntermediate *Supplied = State->intermediate;
  GLSLIntermediate *Written = nullptr;
  if (readsIntermediate(State, Stage)) {
    // 14. Nothing is parsed after a damaged table.
    if (!readModuleFromIntermediate(Own, *Translator, State))
      return fail(Result, Translation, Log);
    observe(Hooks, GLSLObservePoint::AfterFirstPipeline, Own);
  } else {
    setUpPrecision(*Translator, State, Context);
    if (!translateProgram(*Translator, Context, Table, Flags))
      return fail(Result, Translation, Log);
    observe(Hooks, GLSLObservePoint::AfterTranslation, Own);

    // 15. The first pipeline.
    runFirstPipeline(Own, State, Hooks);
    observe(Hooks, GLSLObservePoint::AfterFirstPipeline, Own);

    // 16. The module part of the intermediate. A failure of the writer
    // (bad counts, no memory) fails the compile and stores nothing; records
    // the image cannot carry store no image either, and a compile from this
    // intermediate then translates its tokens again.
    if (!State->intermediateSupplied && Stage != 4 && Stage != 5) {
      IntermediateSerializer Writer("Serialize", State, Table);
      shareRecords(Writer, Own);
      Written = writeGLSLIntermediate(Writer, *Own.module, Translator->declaredBuiltins);
      if (!Written && Writer.hasError) {
        Own.hasError = 1;
        return fail(Result, Translation, nullptr);
      }
      if (Written)
        State->intermediate = Written;
    }
  }

  // 17. The facts the compile entry points read.
  for (unsigned I = 0; I < kStageFactCount; ++I)
    State->stageFacts[I] = (Flags.factFlags & kStageFactBits[I]) != 0;

  // 18-20. The context set-up and the last pipeline.
  std::vector<PXUnwrittenKernel> Unwritten;
  bool Ok = runSecondPipeline(Own, State, Hooks, Unwritten);
  Ok = reportPassErrors(Channel, Unwritten, Log) && Ok;
  if (!Ok || Translator->hasError || Own.hasError) {
    // The caller must not cache the image of a failed compile.
    if (Written) {
      GLSLFreeIntermediate(&State->intermediate);
      State->intermediate = Supplied;
    }
    return fail(Result, Translation, Log);
  }
  return Result;
}

void registerGLSLCodeGenerator() {
  static const GLSLCodeGenerator Generator = {compileGLSLProgramToModule, releaseGLSLModuleResult};
  SetGLSLCodeGenerator(&Generator);
}

} // namespace pxc
