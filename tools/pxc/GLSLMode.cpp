//===- GLSLMode.cpp - pxc's GLSL shader mode ------------------------------===//
//
// pxc shader.<vert|tesc|tese|geom|frag|comp> [options]
//   Compiles the shader, its stage taken from the extension, as the
//   graphics driver does: GLSLInitCompiler, GLSLCompileToPolyvex and
//   GLSLFreeCompiledPolyvexProgram, the back end the stand-in. The log goes
//   to standard error; standard output gets the program flags and the
//   hardware code with the Polyvex records the back end received, and
//   with --interface-table and --output-slots the compiled program's
//   interface entries and output slots. Exit status as glslangValidator's:
//   0 when the compile succeeded, 2 when it failed, 1 for a usage error or
//   an unreadable file.
//
//   The inspection options compile through the front end and the IR
//   generation only (GLSLCompileSource), and print the module (after the
//   verifier) at one point of the module driver:
//     --print-ir=translation|first-pipeline|context|writer
//   --stage-options, --filter-emulation-all, --outputs-to-memory,
//   --fold-vertex-outputs, --forward-primitive-id, --frag-coord-adjust,
//   --sample-shading and --blend-format fill the request tables the
//   context set-up reads.
//   --print-passes prints the passes each pass manager runs on standard
//   error. The info log goes to standard error. Exit status: 0 when the
//   compile succeeded, 2 when it failed, 3 when the module failed the
//   verifier at a point, 1 for a usage error or an unreadable file.
//
// The options fill the request's fields and the compiler data:
//   --es (GLSL ES; also chosen by "#version 100" or a "... es" line)
//   --options=<word>        the compiler data's option word
//   --target-limit=<n>      the target limit word (default 50)
//   --sampler-index-propagation
//   --no-whole-program-checks
//   --fact-flags=<word>     ORed into the module's facts after translation
//   --patch-size=<n>        the output patch size of a tessellation control
//                           shader (default 3)
//   --geometry-input-limit=<n>
//                           the vertices a geometry shader may read
//                           (default 6, the largest input primitive)
//   --frag-coord-adjust=<word>
//                           which window-position components an ES
//                           fragment shader offsets (0x4 x, 0x10 y, 0 both)
//   --sample-shading=<n>    the fragment shader runs per sample (n > 0)
//   --blend-format=<code>   a blend state whose target has that format code
//                           (outputs redirected, not packed)
//                           (for tests of the passes the facts select)
//   --intermediate-out=<file>
//                           writes the module part of the compile's
//                           intermediate (its byte image) to the file
//   --intermediate-in=<file>
//                           compiles the shader once from its sources
//                           without printing, puts the file's bytes in
//                           place of that compile's module part and
//                           compiles again from the intermediate alone
//                           (the request's intermediate byte set: its
//                           tokens and module part); the second compile
//                           prints and gives the exit status
//
// The shader-binary cache (GLSLShaderBinary.cpp), as the driver uses it:
//   --binary-out=<file>     after a successful compile, writes its shader
//                           binary (one shader, its intermediate's tokens
//                           and its compiled program) to the file
//   pxc --binary-in=<file>  reads a shader binary back without compiling:
//                           validates it and prints its general
//                           information, each compiled shader as a compile
//                           prints it (--interface-table and --output-slots
//                           apply) and its decoded intermediate's tokens;
//                           exit status 4 with the validation message and
//                           status for a damaged binary
//   --binary-recompile      with --binary-in: compiles each shader again
//                           from its decoded intermediate and prints only
//                           the new programs, as a compile from the sources
//   --time-binary           for scripts/bench-shader-binary.sh: the time of
//                           the compile entry, or with --binary-in of the
//                           reading (validation, unpacking, decoding), on
//                           standard error
//
//===----------------------------------------------------------------------===//
#include "GLSLMode.h"
#include "GLSLShaderBinary.h"
#include "KernelReport.h"

#include "glsl/codegen/GLSLDriverHooks.h"
#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl_compiler.h"
#include "kld_polyvex.h"

#include "llvm/ADT/StringSwitch.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

using namespace llvm;

namespace pxc {
namespace tool {

namespace {

struct GLSLModeOptions {
  std::string Input;
  std::optional<GLSLObservePoint> PrintAt;
  bool PrintPasses = false;
  // Report the time from the start of the compile to the translated
  // module (front end and IR generation), for the scaling benchmark; the
  // rest of the compile then works on empty bodies and is not timed.
  bool TimeTranslation = false;
  bool Es = false;
  bool WholeProgramChecks = true;
  bool SamplerIndexPropagation = false;
  uint32_t OptionWord = 0;
  uint32_t TargetLimit = 50;
  uint32_t FactFlags = 0;
  uint32_t PatchSize = 3;
  uint32_t GeometryInputLimit = 6;
  // Request tables of the context set-up.
  uint32_t StageOptions = 0;
  bool FilterEmulationAll = false;
  bool OutputsToMemory = false;
  bool FoldVertexOutputs = false;
  bool ForwardPrimitiveId = false;
  std::string IntermediateOut;
  std::string IntermediateIn;
  uint32_t FragCoordAdjust = 0;
  uint32_t SampleShading = 0;
  std::optional<uint32_t> BlendFormat;
  bool PrintInterfaceTable = false;
  bool PrintOutputSlots = false;
  std::string BinaryOut;
  std::string BinaryIn;
  bool BinaryRecompile = false;
  bool TimeBinary = false;

  // The options that look into the IR generation.
  bool inspects() const {
    return PrintAt || TimeTranslation || !IntermediateIn.empty() || !IntermediateOut.empty();
  }
};

void usage() {
  errs() << "usage: pxc shader.<vert|tesc|tese|geom|frag|comp> "
            "[--print-ir=translation|first-pipeline|context|writer] "
            "[--print-passes] [--es]\n"
            "           [--options=<word>] [--target-limit=<n>] "
            "[--sampler-index-propagation]\n"
            "           [--no-whole-program-checks] [--fact-flags=<word>] "
            "[--time-translation]\n"
            "           [--patch-size=<n>] [--geometry-input-limit=<n>]\n"
            "           [--stage-options=<word>] [--filter-emulation-all] "
            "[--outputs-to-memory]\n"
            "           [--fold-vertex-outputs] [--forward-primitive-id]\n"
            "           [--frag-coord-adjust=<word>] [--sample-shading=<n>] "
            "[--blend-format=<code>]\n"
            "           [--intermediate-out=<file>] [--intermediate-in=<file>]\n"
            "           [--interface-table] [--output-slots] "
            "[--binary-out=<file>] [--time-binary]\n"
            "       pxc --binary-in=<file> [--binary-recompile] [--interface-table] "
            "[--output-slots] [--time-binary]\n";
}

bool parseWord(StringRef Arg, StringRef Prefix, uint32_t &Out) {
  if (!Arg.consume_front(Prefix))
    return false;
  if (Arg.getAsInteger(0, Out)) {
    errs() << "pxc: " << Prefix << " takes a number, not '" << Arg << "'\n";
    Out = 0;
    return false;
  }
  return true;
}

// False (after a message) for an option pxc does not know.
bool parseOptions(int Argc, char **Argv, GLSLModeOptions &Options) {
  for (int I = 1; I < Argc; ++I) {
    StringRef Arg = Argv[I];
    StringRef Point = Arg;
    if (Point.consume_front("--print-ir=")) {
      Options.PrintAt = StringSwitch<std::optional<GLSLObservePoint>>(Point)
                            .Case("translation", GLSLObservePoint::AfterTranslation)
                            .Case("first-pipeline", GLSLObservePoint::AfterFirstPipeline)
                            .Case("context", GLSLObservePoint::AfterContextSetup)
                            .Case("writer", GLSLObservePoint::BeforeWriter)
                            .Default(std::nullopt);
      if (!Options.PrintAt) {
        errs() << "pxc: unknown --print-ir point '" << Point << "'\n";
        return false;
      }
    } else if (Arg.startswith("--intermediate-out=")) {
      Options.IntermediateOut = Arg.substr(strlen("--intermediate-out=")).str();
    } else if (Arg.startswith("--intermediate-in=")) {
      Options.IntermediateIn = Arg.substr(strlen("--intermediate-in=")).str();
    } else if (Arg.startswith("--binary-out=")) {
      Options.BinaryOut = Arg.substr(strlen("--binary-out=")).str();
    } else if (Arg.startswith("--binary-in=")) {
      Options.BinaryIn = Arg.substr(strlen("--binary-in=")).str();
    } else if (Arg == "--binary-recompile") {
      Options.BinaryRecompile = true;
    } else if (Arg == "--time-binary") {
      Options.TimeBinary = true;
    } else if (Arg == "--print-passes") {
      Options.PrintPasses = true;
    } else if (Arg == "--time-translation") {
      Options.TimeTranslation = true;
    } else if (Arg == "--es") {
      Options.Es = true;
    } else if (Arg == "--sampler-index-propagation") {
      Options.SamplerIndexPropagation = true;
    } else if (Arg == "--no-whole-program-checks") {
      Options.WholeProgramChecks = false;
    } else if (Arg == "--filter-emulation-all") {
      Options.FilterEmulationAll = true;
    } else if (Arg == "--outputs-to-memory") {
      Options.OutputsToMemory = true;
    } else if (Arg == "--fold-vertex-outputs") {
      Options.FoldVertexOutputs = true;
    } else if (Arg == "--forward-primitive-id") {
      Options.ForwardPrimitiveId = true;
    } else if (Arg == "--interface-table") {
      Options.PrintInterfaceTable = true;
    } else if (Arg == "--output-slots") {
      Options.PrintOutputSlots = true;
    } else if (parseWord(Arg, "--options=", Options.OptionWord) ||
               parseWord(Arg, "--target-limit=", Options.TargetLimit) ||
               parseWord(Arg, "--fact-flags=", Options.FactFlags) ||
               parseWord(Arg, "--patch-size=", Options.PatchSize) ||
               parseWord(Arg, "--geometry-input-limit=", Options.GeometryInputLimit) ||
               parseWord(Arg, "--stage-options=", Options.StageOptions) ||
               parseWord(Arg, "--frag-coord-adjust=", Options.FragCoordAdjust) ||
               parseWord(Arg, "--sample-shading=", Options.SampleShading)) {
    } else if (uint32_t Format = 0; parseWord(Arg, "--blend-format=", Format)) {
      Options.BlendFormat = Format;
    } else if (Options.Input.empty() && glslStageOfPath(Arg) >= 0) {
      Options.Input = Arg.str();
    } else {
      errs() << "pxc: unknown GLSL option '" << Arg << "'\n";
      return false;
    }
  }
  // A shader binary is read without a source; the binary's own options
  // need their half of the road.
  if (!Options.BinaryIn.empty()) {
    if (!Options.Input.empty() || !Options.BinaryOut.empty() || Options.inspects()) {
      errs() << "pxc: --binary-in takes no shader file and no compile or inspection option\n";
      return false;
    }
    return true;
  }
  if (Options.BinaryRecompile) {
    errs() << "pxc: --binary-recompile needs --binary-in\n";
    return false;
  }
  if (!Options.BinaryOut.empty() && Options.inspects()) {
    errs() << "pxc: --binary-out writes the whole road's compile: no inspection option\n";
    return false;
  }
  return !Options.Input.empty();
}

// Whether the first "#version" directive names an ES version ("#version
// 310 es").
bool declaresEsVersion(StringRef Text) {
  while (!Text.empty()) {
    auto [Line, Rest] = Text.split('\n');
    Text = Rest;
    Line = Line.trim();
    if (!Line.consume_front("#"))
      continue;
    Line = Line.ltrim();
    if (!Line.consume_front("version"))
      continue;
    SmallVector<StringRef, 3> Words;
    Line.split(Words, ' ', -1, /*KeepEmpty=*/false);
    return Words.size() > 1 && Words[1].trim() == "es";
  }
  return false;
}

// Every defined function becomes a bare return, so that the pipelines
// after a timed translation finish at once.
void replaceBodiesByReturns(Module &M) {
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    F.dropAllReferences();
    BasicBlock *Body = BasicBlock::Create(M.getContext(), "", &F);
    Type *Result = F.getReturnType();
    ReturnInst::Create(M.getContext(), Result->isVoidTy() ? nullptr : UndefValue::get(Result),
                       Body);
  }
}

// The driver's settings a GLSL ES driver gives (as glslpp does).
void setDriverDefaults(GLSLCompilerData &Data, const GLSLModeOptions &Options) {
  SetDefaultBuiltInLimits(Data.builtInLimits);
  SetDefaultDriverSettings(Data.driverWords);
  Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = Options.PatchSize;
  Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = Options.GeometryInputLimit;
  // A driver gives its user clip planes and the texel offsets its
  // samplers take, as its limits tell the shader: without them a shader
  // writing gl_ClipVertex would clip against none and every constant
  // texel offset would be clamped to 0.
  Data.driverWords[GLSL_DRIVER_MAX_CLIP_PLANES] =
      uint32_t(Data.builtInLimits[GLSL_LIMIT_MAX_CLIP_DISTANCES]);
  Data.driverWords[GLSL_DRIVER_TEXTURE_OFFSET_MIN] =
      uint32_t(Data.builtInLimits[GLSL_LIMIT_MIN_PROGRAM_TEXEL_OFFSET]);
  Data.driverWords[GLSL_DRIVER_TEXTURE_OFFSET_MAX] =
      uint32_t(Data.builtInLimits[GLSL_LIMIT_MAX_PROGRAM_TEXEL_OFFSET]);
  Data.languageProfile = Options.Es ? 1 : 0;
  SetDriverDefaultPrecisions(Data);
  // Desktop versions from 110, so that "#version 100" switches to GLSL
  // ES, as a desktop driver's compile does.
  Data.desktopVersionRange[0] = 110;
  Data.desktopVersionRange[1] = 0;
  Data.optionFlags = Options.OptionWord;
  GLSLCompilerState *State = Data.state;
  State->targetLimitWord = Options.TargetLimit;
  State->samplerIndexPropagation = Options.SamplerIndexPropagation;
  State->stageOptionFlags = Options.StageOptions;
  State->filterEmulationAll = Options.FilterEmulationAll;
  State->stageOutputsToMemory = Options.OutputsToMemory;
  State->foldVertexOutputs = Options.FoldVertexOutputs;
  State->forwardPrimitiveId = Options.ForwardPrimitiveId;
  State->fragCoordAdjust = Options.FragCoordAdjust;
  State->sampleShadingEnable = Options.SampleShading != 0;
  State->sampleShadingValue = Options.SampleShading;
}

// The same options as the compile entry takes them: in the request, which
// it copies into the state at every call.
void setRequestOptions(GLSLShaderRequest &Request, const GLSLModeOptions &Options,
                       BlendStateInfo *Blend) {
  Request.targetLimitWord = Options.TargetLimit;
  Request.samplerIndexPropagation = Options.SamplerIndexPropagation;
  Request.stageOptionFlags = Options.StageOptions;
  Request.filterEmulationAll = Options.FilterEmulationAll;
  Request.stageOutputsToMemory = Options.OutputsToMemory;
  Request.foldVertexOutputs = Options.FoldVertexOutputs;
  Request.forwardPrimitiveId = Options.ForwardPrimitiveId;
  Request.fragCoordAdjust = Options.FragCoordAdjust;
  Request.sampleShadingEnable = Options.SampleShading != 0;
  Request.sampleShadingValue = Options.SampleShading;
  Request.blendState = Blend;
}

} // namespace

int glslStageOfPath(StringRef Path);

} // namespace tool
} // namespace pxc

namespace pxc {
namespace tool {
namespace {

// One compile of Text with the GLSL mode's hooks; 0 or 2 as the exit
// status. With Print the module is printed at the chosen point.
int compileOnce(GLSLCompilerData &Data, const GLSLModeOptions &Options, const std::string &Text,
                bool Print, bool &VerifierFailed) {
  auto Start = std::chrono::steady_clock::now();
  GLSLDriverHooks Hooks;
  Hooks.logPasses = Options.PrintPasses;
  Hooks.observe = [&](GLSLObservePoint Point, Module &M, ShaderModuleFlags &Flags,
                      ZYTTargetMachine &) {
    if (Point == GLSLObservePoint::AfterTranslation) {
      Flags.factFlags |= Options.FactFlags;
      if (Options.TimeTranslation) {
        double Ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
                .count();
        errs() << "pxc: translated in " << format("%.1f", Ms) << " ms\n";
        replaceBodiesByReturns(M);
      }
    }
    if (!Print || Options.PrintAt != Point)
      return;
    if (verifyModule(M, &errs())) {
      errs() << "pxc: the module does not verify\n";
      VerifierFailed = true;
    }
    M.print(outs(), nullptr);
  };
  GLSLDriverHooks *Previous = setGLSLDriverHooks(&Hooks);

  const char *Texts[] = {Text.c_str()};
  const char *const *Units[] = {Texts};
  uint32_t Counts[] = {1};
  GLSLShaderRequest Request = {};
  Request.compilerData = &Data;
  Request.unitCount = 1;
  Request.stringCounts = Counts;
  Request.strings = Units;
  Request.shaderKind = uint32_t(glslStageOfPath(Options.Input));
  Request.wholeProgramChecks = Options.WholeProgramChecks;
  // The second compile of --intermediate-in reads the state's record.
  Request.intermediateSupplied = Print && !Options.IntermediateIn.empty();
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLModuleResult *Result = nullptr;
  uint32_t Flags = 0;
  // The second compile's front end reads the record's tokens, as a
  // driver's compile from a cached intermediate does.
  bool Ok = GLSLCompileSource(&Request, &Result, &Flags, &Log, 0);
  FreeGLSLModuleResult(Result);
  setGLSLDriverHooks(Previous);

  for (uint32_t I = 0; I < Log.stored; ++I)
    if (const InfoLogMessage *Message = InfoLogGetMessage(&Log, I))
      errs() << (Message->text.text ? Message->text.text : "");
  StrBuf Summary;
  if (StrBufInit(&Summary, 256)) {
    if (InfoLogAppendSummary(&Log, &Summary) && Summary.text)
      errs() << Summary.text;
    StrBufFree(&Summary);
  }
  // Internal errors carry no message of their own: say that the compile
  // failed and why, rather than exiting without a word.
  if (!Ok && Log.errors == 0)
    errs() << "pxc: the compile failed with " << Log.internalErrors << " internal error"
           << (Log.internalErrors == 1 ? "" : "s")
           << " (a construct not translated yet, or out of memory)\n";
  InfoLogFree(&Log);
  Data.state->infoLog = nullptr;
  return Ok ? 0 : 2;
}

void printInterfaceEntry(raw_ostream &Out, const GLSLInterfaceEntry &E, const Twine &Indent) {
  Out << Indent << "\"" << (E.name ? E.name : "") << "\" storage " << E.storage << " type "
      << E.typeSpecifier;
  if (E.builtIn)
    Out << " built-in " << E.builtIn;
  Out << " elements " << E.elementCount << " outermost " << E.outermostSize << " class "
      << E.registerClass << " register " << E.firstRegister << " stride " << E.registerStride
      << " mask " << format_hex(E.componentMask, 2) << " hw " << E.hwRegister << " flags "
      << format_hex(E.flags, 2);
  if (E.typeName)
    Out << " of \"" << E.typeName << "\"";
  Out << "\n";
  for (uint32_t M = 0; M < E.memberCount && E.members; ++M)
    printInterfaceEntry(Out, E.members[M], Indent + "  ");
}

// What the compiled program holds for the driver.
void printCompiledProgram(raw_ostream &Out, const GLSLCompiledProgram &Program,
                          const GLSLModeOptions &Options) {
  Out << "shader " << glslStageName(Program.shaderKind) << "\n";
  Out << "program flags " << format_hex(Program.programFlags, 2) << "\n";
  const PolyvexHwProgram *Hw = Program.polyvexProgram ? Program.polyvexProgram->hwProgram : nullptr;
  if (Hw)
    Out << listHardwareCode(*Hw, /*Verbose=*/true);
  else
    Out << "hardware code none\n";
  if (Options.PrintInterfaceTable) {
    const GLSLInterfaceTable *Table = Program.interfaceTable;
    const uint32_t Count = Table ? Table->entryCount : 0;
    Out << "interface table " << Count << " entries\n";
    for (uint32_t I = 0; I < Count && Table->entries; ++I)
      printInterfaceEntry(Out, Table->entries[I], "  ");
    for (const GLSLInterfaceBlock *Block = Table ? Table->blocks : nullptr; Block;
         Block = Block->next)
      Out << "  block \"" << (Block->entry && Block->entry->name ? Block->entry->name : "")
          << "\" binding " << Block->firstBinding << " elements " << Block->elementCount
          << " active " << Block->active << "\n";
    if (Table && Table->outputLocationCount) {
      Out << "output locations";
      for (uint32_t I = 0; I < Table->outputLocationCount && Table->outputLocations; ++I)
        Out << " " << int32_t(Table->outputLocations[I]);
      Out << "\n";
    }
  }
  if (Options.PrintOutputSlots) {
    Out << "output slots " << Program.outputSlotCount << "\n";
    for (uint32_t I = 0; I < Program.outputSlotCount && Program.outputSlots; ++I) {
      const GLSLOutputSlot &S = Program.outputSlots[I];
      Out << "  key " << S.key << " count " << S.count << " first " << S.firstRegister << " write "
          << format_hex(S.writeMask, 2) << " used " << format_hex(S.usedMask, 2) << " code "
          << S.registerCode << "\n";
    }
  }
}

// The whole road: the compile entry with the back end's compile input, as
// the graphics driver calls it, a shader of Kind from Text or, when From is
// given, from that intermediate alone; 0 or 2 as the exit status (1 when
// the shader binary cannot be written).
int compileToProgram(GLSLCompilerData &Data, const GLSLModeOptions &Options,
                     const std::string &Text, BlendStateInfo *Blend, uint32_t Kind,
                     GLSLIntermediate *From = nullptr) {
  GLSLDriverHooks Hooks;
  Hooks.logPasses = Options.PrintPasses;
  Hooks.observe = [&](GLSLObservePoint Point, Module &, ShaderModuleFlags &Flags,
                      ZYTTargetMachine &) {
    if (Point == GLSLObservePoint::AfterTranslation)
      Flags.factFlags |= Options.FactFlags;
  };
  GLSLDriverHooks *Previous = setGLSLDriverHooks(&Hooks);

  const char *Texts[] = {Text.c_str()};
  const char *const *Units[] = {Texts};
  uint32_t Counts[] = {1};
  GLSLShaderRequest Shader = {};
  Shader.compilerData = &Data;
  if (From) {
    Shader.intermediateSupplied = 1;
    Shader.intermediate = From;
  } else {
    Shader.unitCount = 1;
    Shader.stringCounts = Counts;
    Shader.strings = Units;
  }
  Shader.shaderKind = Kind;
  Shader.wholeProgramChecks = Options.WholeProgramChecks;
  setRequestOptions(Shader, Options, Blend);
  PolyvexTessellationInfo Tessellation = {};
  PolyvexHwCompileInput Input = {};
  Input.tessellation = &Tessellation;
  PolyvexHwCompileInput *InputSlot = &Input;
  GLSLCompileRequest Request = {};
  Request.shader = &Shader;
  Request.backEndInput = &InputSlot;

  const auto Start = std::chrono::steady_clock::now();
  GLSLCompiledProgram *Program = GLSLCompileToPolyvex(&Request);
  const double Ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  setGLSLDriverHooks(Previous);
  if (Options.TimeBinary && Program && Program->success)
    errs() << "pxc: compiled in " << format("%.3f", Ms) << " ms\n";
  if (!Program) {
    errs() << "pxc: the compile entry gave no result (out of memory)\n";
    return 2;
  }
  const StringRef Log = Program->infoLog ? Program->infoLog : "";
  errs() << Log;
  const bool Success = Program->success != 0;
  // Internal errors carry no message of their own: say why the compile
  // failed rather than leaving it at "Compile failed.".
  if (!Success && !Log.contains("ERROR"))
    errs() << "pxc: the compile failed with an internal error (a construct not translated yet, "
              "or out of memory)\n";
  if (Success)
    printCompiledProgram(outs(), *Program, Options);
  const bool Written =
      !Success || Options.BinaryOut.empty() || writeShaderBinary(*Program, Options.BinaryOut);
  GLSLFreeCompiledPolyvexProgram(&Data, Program);
  if (!Written)
    return 1;
  return Success ? 0 : 2;
}

// --binary-in: the shader binary read back as the driver reads its cache.
int readBinary(GLSLCompilerData &Data, const GLSLModeOptions &Options) {
  auto Print = [&](raw_ostream &Out, const GLSLCompiledProgram &Program) {
    printCompiledProgram(Out, Program, Options);
  };
  auto Compile = [&](GLSLIntermediate *Intermediate, uint32_t Kind) {
    return compileToProgram(Data, Options, std::string(), nullptr, Kind, Intermediate);
  };
  return readShaderBinary(Options.BinaryIn, Data.state->backEndContext, Print,
                          Options.BinaryRecompile, Compile, Options.TimeBinary, outs());
}

// The module part of the state's intermediate into the file named by
// --intermediate-out; false after a message.
bool writeModulePart(GLSLCompilerData &Data, const GLSLModeOptions &Options) {
  const GLSLIntermediate *Record = Data.state->intermediate;
  if (!Record || !Record->moduleBytes) {
    errs() << "pxc: the compile wrote no intermediate module part\n";
    return false;
  }
  std::error_code Error;
  raw_fd_ostream Out(Options.IntermediateOut, Error);
  if (Error) {
    errs() << "pxc: cannot write " << Options.IntermediateOut << ": " << Error.message() << "\n";
    return false;
  }
  Out.write(reinterpret_cast<const char *>(Record->moduleBytes), size_t(Record->moduleSize));
  return true;
}

} // namespace
} // namespace tool
} // namespace pxc

namespace pxc {
namespace tool {

const char *glslStageName(uint32_t Kind) {
  static const char *const Names[] = {"vertex",
                                      "fragment",
                                      "compute",
                                      "geometry",
                                      "tessellation control",
                                      "tessellation evaluation"};
  return Kind < 6 ? Names[Kind] : "unknown";
}

bool wantsGLSLMode(int Argc, char **Argv) {
  for (int I = 1; I < Argc; ++I)
    if (glslStageOfPath(Argv[I]) >= 0 || StringRef(Argv[I]).startswith("--binary-in="))
      return true;
  return false;
}

int glslStageOfPath(StringRef Path) {
  return StringSwitch<int>(sys::path::extension(Path))
      .Case(".vert", 0)
      .Case(".frag", 1)
      .Case(".comp", 2)
      .Case(".geom", 3)
      .Case(".tesc", 4)
      .Case(".tese", 5)
      .Default(-1);
}

int runGLSLMode(int Argc, char **Argv) {
  GLSLModeOptions Options;
  if (!parseOptions(Argc, Argv, Options)) {
    usage();
    return 1;
  }
  if (!Options.BinaryIn.empty()) {
    registerGLSLCodeGenerator();
    GLSLCompilerData Data = {};
    Data.languageProfile = Options.Es ? 1 : 0;
    if (!GLSLInitCompiler(&Data)) {
      errs() << "pxc: cannot create a compiler context\n";
      return 1;
    }
    setDriverDefaults(Data, Options);
    const int Status = readBinary(Data, Options);
    GLSLShutDownCompiler(&Data);
    outs().flush();
    return Status;
  }
  ErrorOr<std::unique_ptr<MemoryBuffer>> Source = MemoryBuffer::getFile(Options.Input);
  if (!Source) {
    errs() << "pxc: cannot read " << Options.Input << ": " << Source.getError().message() << "\n";
    return 1;
  }
  std::string Text = (*Source)->getBuffer().str();
  Options.Es = Options.Es || declaresEsVersion(Text);

  registerGLSLCodeGenerator();
  GLSLCompilerData Data = {};
  Data.languageProfile = Options.Es ? 1 : 0;
  if (!GLSLInitCompiler(&Data)) {
    errs() << "pxc: cannot create a compiler context\n";
    return 1;
  }
  setDriverDefaults(Data, Options);
  // The blend state and its format code live until the compile ends.
  uint32_t BlendFormat = Options.BlendFormat.value_or(0);
  BlendStateInfo Blend = {};
  Blend.targetFormats = &BlendFormat;
  if (Options.BlendFormat)
    Data.state->blendState = &Blend;

  if (!Options.inspects()) {
    const int Status = compileToProgram(Data, Options, Text, Options.BlendFormat ? &Blend : nullptr,
                                        uint32_t(glslStageOfPath(Options.Input)));
    GLSLShutDownCompiler(&Data);
    outs().flush();
    return Status;
  }

  // A first, silent compile gives the record whose module part the file's
  // bytes replace.
  std::unique_ptr<MemoryBuffer> Image;
  if (!Options.IntermediateIn.empty()) {
    ErrorOr<std::unique_ptr<MemoryBuffer>> Read = MemoryBuffer::getFile(Options.IntermediateIn);
    if (!Read) {
      errs() << "pxc: cannot read " << Options.IntermediateIn << ": " << Read.getError().message()
             << "\n";
      GLSLShutDownCompiler(&Data);
      return 1;
    }
    Image = std::move(*Read);
    bool VerifierFailed = false;
    int Status = compileOnce(Data, Options, Text, /*Print=*/false, VerifierFailed);
    GLSLIntermediate *Record = Data.state->intermediate;
    if (Status != 0 || !Record) {
      errs() << "pxc: the compile from sources gave no intermediate\n";
      GLSLShutDownCompiler(&Data);
      return 2;
    }
    std::free(Record->moduleBytes);
    Record->moduleSize = Image->getBufferSize();
    Record->moduleBytes = static_cast<uint8_t *>(std::malloc(Record->moduleSize + 1));
    if (!Record->moduleBytes) {
      Record->moduleSize = 0;
      GLSLShutDownCompiler(&Data);
      return 1;
    }
    std::memcpy(Record->moduleBytes, Image->getBufferStart(), Record->moduleSize);
  }
  bool VerifierFailed = false;
  int Status = compileOnce(Data, Options, Text, /*Print=*/true, VerifierFailed);
  if (Status == 0 && !Options.IntermediateOut.empty() && !writeModulePart(Data, Options)) {
    GLSLShutDownCompiler(&Data);
    return 1;
  }
  Data.state->infoLog = nullptr;
  Data.state->blendState = nullptr;
  GLSLShutDownCompiler(&Data);
  outs().flush();
  if (VerifierFailed)
    return 3;
  return Status;
}

} // namespace tool
} // namespace pxc
