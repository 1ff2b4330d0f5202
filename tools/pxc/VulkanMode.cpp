// pxc --vulkan: a SPIR-V module made for Vulkan (glslangValidator -V)
// through the Vulkan road's compile, with a pipeline layout built from the
// module's own DescriptorSet and Binding decorations. The program's facts
// and the listing of its instructions go to standard output; a refused
// module prints the compile's messages on standard error and exits with
// status 1.
//
// Several modules are the graphics stages of one pipeline: they share one
// request and layout, the stage mask comes from their stages, and they
// compile last stage first, as a driver compiles them, so that each stage
// reads what the next one wrote into the request's component tables. Each
// stage's facts and listing follow a line naming its stage and file.
//
// Dump points: --dump-spirv-model prints the model the reader built and
// compiles nothing; --dump-spirv-model=steps prints it after the
// transformation steps (--steps=LIST runs only the steps listed, in table
// order); --print-ir=translation prints the translated LLVM module. A
// dump point ends the compile. With several modules, the dump points and
// --steps apply to the first stage of the pipeline, the one compiled last;
// the later stages compile whole and print nothing but their errors.
//
// --any-hit <module> passes an any-hit shader as the second stream of the
// compile, which an intersection shader is merged with.
//
// --extract-entry-point=<name> compiles nothing: it cuts the module down to
// that entry point through the driver's BILExtractEntryPoint, prints the
// entry point's tessellation primitive and writes the words to -o <file>
// (--strip-debug leaves debug information out; --query-only writes
// nothing). A name no entry point of the stage has is refused.
#include "VulkanMode.h"

#include "BilFakeDriver.h"
#include "bil_compiler.h"
#include "bil_program_listing/BilProgramListing.h"
#include "kld_polyvex.h"
#include "polyvex_listing/PolyvexListing.h"

#include "api/vulkan/SpvParseStreams.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModelDump.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"
#include "spirv/transforms/SpvTransformSteps.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc {
namespace tool {

namespace {

struct VulkanOptions {
  std::vector<std::string> Inputs;
  std::string AnyHit;
  enum class Dump { None, Read, Steps } DumpModel = Dump::None;
  bool PrintTranslation = false;
  std::vector<bool> Steps;
  int64_t Stage = -1;
  std::string Entry;
  bool HaveEntry = false;
  test::FakeSpecialization Spec;
  uint32_t StageMask = 0;
  bool HaveStageMask = false;
  uint32_t SubgroupSize = 0;
  uint32_t SampleCount = 0;
  bool ViewportIndexInput = false;
  uint32_t Options = BilParseOptions;
  // As a driver without a depth or stencil attachment sets them: no
  // input attachment index is either.
  uint32_t DepthAttachment = ~0u;
  uint32_t StencilAttachment = ~0u;
  uint32_t DepthFormat = 0;
  bool BoundedStorageBufferPointers = false;
  bool ImageBoundsChecks = false;
  uint32_t View2DOf3D = 0;
  uint32_t DefaultSampler = 0;
  // A value given to one binding of the layout: a conversion model for
  // every immutable sampler, or the constant-buffer offset of a z-slice
  // view.
  struct BindingValue {
    uint32_t Set, Binding, Value;
  };
  std::vector<BindingValue> SamplerConversions;
  std::vector<BindingValue> ZSliceViews;
  // Entry-point extraction instead of a compile.
  struct Extraction {
    bool Wanted = false;
    std::string Name;
    std::string Output;
    bool StripDebug = false;
    bool QueryOnly = false;
  } Extract;
};

// One module of the pipeline: its words, and the stage and entry point
// it compiles as.
struct StageModule {
  std::string Path;
  std::vector<uint32_t> Words;
  int64_t Stage = -1;
  std::string Entry;
};

int usage(const Twine &Message) {
  errs() << "pxc: error: " << Message << "\n";
  return 1;
}

bool parseNumber(StringRef Text, uint64_t &Value) {
  return !Text.empty() && !Text.getAsInteger(0, Value);
}

// "3,5-7": the steps of the table to run.
bool parseSteps(StringRef List, std::vector<bool> &Steps) {
  size_t Count = getSpvTransformSteps().size();
  Steps.assign(Count, false);
  SmallVector<StringRef, 8> Items;
  List.split(Items, ',');
  for (StringRef Item : Items) {
    auto [From, To] = Item.split('-');
    uint64_t First = 0, Last = 0;
    if (!parseNumber(From, First) || !parseNumber(To.empty() ? From : To, Last) || First > Last ||
        Last >= Count)
      return false;
    for (uint64_t I = First; I <= Last; ++I)
      Steps[I] = true;
  }
  return true;
}

// "<set>:<binding>:<value>", three 32-bit numbers.
bool parseBindingValue(StringRef Text, VulkanOptions::BindingValue &Out) {
  SmallVector<StringRef, 3> Parts;
  Text.split(Parts, ':');
  uint64_t Numbers[3] = {};
  if (Parts.size() != 3)
    return false;
  for (size_t I = 0; I < 3; ++I)
    if (!parseNumber(Parts[I], Numbers[I]) || Numbers[I] > UINT32_MAX)
      return false;
  Out = {uint32_t(Numbers[0]), uint32_t(Numbers[1]), uint32_t(Numbers[2])};
  return true;
}

// Reads the arguments; a usage error is printed and answers false.
bool parseArguments(int Argc, char **Argv, VulkanOptions &O) {
  for (int I = 1; I < Argc; ++I) {
    StringRef Arg = Argv[I];
    auto Value = [&](StringRef Name, StringRef &Out) {
      if (Arg == Name && I + 1 < Argc) {
        Out = Argv[++I];
        return true;
      }
      if (Arg.startswith(Name) && Arg.size() > Name.size() && Arg[Name.size()] == '=') {
        Out = Arg.drop_front(Name.size() + 1);
        return true;
      }
      return false;
    };
    StringRef Text;
    uint64_t Number = 0;
    // The request's 32-bit words that an option sets as given.
    const std::pair<StringRef, uint32_t *> Words[] = {
        {"--depth-attachment", &O.DepthAttachment},
        {"--stencil-attachment", &O.StencilAttachment},
        {"--depth-format", &O.DepthFormat},
        {"--default-sampler", &O.DefaultSampler},
    };
    auto Word = std::find_if(std::begin(Words), std::end(Words),
                             [&](const auto &W) { return Value(W.first, Text); });
    if (Word != std::end(Words)) {
      if (!parseNumber(Text, Number) || Number > UINT32_MAX)
        return usage(Word->first + " takes a 32-bit number"), false;
      *Word->second = static_cast<uint32_t>(Number);
      continue;
    }
    if (Arg == "--vulkan")
      continue;
    if (Arg == "--dump-spirv-model" || Arg == "--dump-spirv-model=read") {
      O.DumpModel = VulkanOptions::Dump::Read;
    } else if (Arg == "--dump-spirv-model=steps") {
      O.DumpModel = VulkanOptions::Dump::Steps;
    } else if (Arg == "--print-ir=translation") {
      O.PrintTranslation = true;
    } else if (Arg == "--viewport-index-input") {
      O.ViewportIndexInput = true;
    } else if (Arg == "--bounded-storage-buffer-pointers") {
      O.BoundedStorageBufferPointers = true;
    } else if (Arg == "--image-bounds-checks") {
      O.ImageBoundsChecks = true;
    } else if (Value("--2d-view-of-3d", Text)) {
      if (!parseNumber(Text, Number) || Number > 2)
        return usage("--2d-view-of-3d takes 0 (off), 1 (on) or 2 (unsupported)"), false;
      O.View2DOf3D = static_cast<uint32_t>(Number);
    } else if (Value("--sampler-conversion", Text) || Value("--z-slice-view", Text)) {
      VulkanOptions::BindingValue Setting;
      if (!parseBindingValue(Text, Setting) || Setting.Set >= BIL_MAX_DESCRIPTOR_SETS)
        return usage(Arg.split('=').first + " takes <set>:<binding>:<number>, a set below " +
                     Twine(BIL_MAX_DESCRIPTOR_SETS)),
               false;
      if (Arg.startswith("--sampler-conversion")) {
        if (Setting.Value > INT32_MAX)
          return usage("--sampler-conversion takes a conversion model below 2^31"), false;
        O.SamplerConversions.push_back(Setting);
      } else {
        O.ZSliceViews.push_back(Setting);
      }
    } else if (Arg.startswith("--steps=")) {
      if (!parseSteps(Arg.drop_front(8), O.Steps))
        return usage("--steps takes step numbers and ranges of the table, as 5,8-10"), false;
    } else if (Value("--stage", Text)) {
      if (!parseNumber(Text, Number) || Number > 11)
        return usage("--stage takes a stage number from 0 to 11"), false;
      O.Stage = static_cast<int64_t>(Number);
    } else if (Value("--extract-entry-point", Text)) {
      O.Extract.Wanted = true;
      O.Extract.Name = Text.str();
    } else if (Arg == "--strip-debug") {
      O.Extract.StripDebug = true;
    } else if (Arg == "--query-only") {
      O.Extract.QueryOnly = true;
    } else if (Value("-o", Text)) {
      O.Extract.Output = Text.str();
    } else if (Value("--any-hit", Text)) {
      O.AnyHit = Text.str();
    } else if (Value("--entry", Text)) {
      O.Entry = Text.str();
      O.HaveEntry = true;
    } else if (Value("--spec", Text)) {
      auto [Id, Constant] = Text.split('=');
      uint64_t SpecId = 0;
      if (!parseNumber(Id, SpecId) || SpecId > UINT32_MAX || !parseNumber(Constant, Number))
        return usage("--spec takes <id>=<integer value>"), false;
      O.Spec.add(static_cast<uint32_t>(SpecId), Number, Number > UINT32_MAX ? 8 : 4);
    } else if (Value("--stage-mask", Text) || Value("--subgroup-size", Text) ||
               Value("--sample-count", Text) || Value("--options", Text)) {
      if (!parseNumber(Text, Number) || Number > UINT32_MAX)
        return usage(Arg + " takes a 32-bit number"), false;
      uint32_t Word = static_cast<uint32_t>(Number);
      if (Arg.startswith("--stage-mask")) {
        O.StageMask = Word;
        O.HaveStageMask = true;
      } else if (Arg.startswith("--subgroup-size")) {
        O.SubgroupSize = Word;
      } else if (Arg.startswith("--sample-count")) {
        O.SampleCount = Word;
      } else {
        O.Options = Word;
      }
    } else if (Arg.startswith("-")) {
      return usage("the Vulkan mode does not take '" + Arg + "'"), false;
    } else {
      O.Inputs.push_back(Arg.str());
    }
  }
  if (O.Inputs.empty())
    return usage("no SPIR-V module given"), false;
  if (O.Inputs.size() > 1 && (O.Stage >= 0 || O.HaveEntry))
    return usage("--stage and --entry name the stage of a single module"), false;
  if (O.Inputs.size() > 1 && !O.AnyHit.empty())
    return usage("--any-hit goes with a single intersection module"), false;
  bool ExtractOnly = O.Extract.StripDebug || O.Extract.QueryOnly || !O.Extract.Output.empty();
  if (ExtractOnly && !O.Extract.Wanted)
    return usage("-o, --strip-debug and --query-only go with --extract-entry-point"), false;
  if (O.Extract.Wanted) {
    if (O.Inputs.size() > 1)
      return usage("--extract-entry-point takes a single module"), false;
    if (O.Extract.Output.empty() && !O.Extract.QueryOnly)
      return usage("--extract-entry-point writes to -o <file> (or takes --query-only)"), false;
  }
  return true;
}

// The stage number of an execution model, for the request.
int64_t stageOfModel(uint32_t Model) {
  if (Model <= 5)
    return Model;
  if (Model >= 5313 && Model <= 5318)
    return 6 + (Model - 5313);
  return -1;
}

void printErrors(const CompileErrorChannel &Errors, StringRef Input) {
  for (const std::string &Error : Errors.errors())
    errs() << "pxc: error: " << Input << ": " << Error << "\n";
}

void printFacts(const BilProgram &P, raw_ostream &OS) {
  OS << "program kind " << P.programKind << " word528 " << P.fixed528 << "\n";
  OS << format("flagsA 0x%08x flagsB 0x%08x\n", P.flagsA, P.flagsB);
  OS << "workgroup " << P.workgroupSize[0] << " " << P.workgroupSize[1] << " " << P.workgroupSize[2]
     << "\n";
  OS << "instructions " << P.instructionCount << " written " << P.writtenInstructionCount
     << " constants " << P.constantWordCount << "\n";
  OS << "facts subgroups " << unsigned(P.usesSubgroups) << " side-effects "
     << unsigned(P.hasSideEffects) << " atomics " << unsigned(P.usesAtomics) << " discard "
     << unsigned(P.canDiscard) << " early-tests " << unsigned(P.earlyFragmentTests) << "\n";
  if (P.geometryOutputVertices)
    OS << "geometry invocations " << P.geometryInvocations << " input " << P.geometryInputPrimitive
       << " output " << P.geometryOutputPrimitive << " vertices " << P.geometryOutputVertices
       << " vertex-words " << P.geometryOutputVertexWords << " streams "
       << unsigned(P.streamUsed[0]) << unsigned(P.streamUsed[1]) << unsigned(P.streamUsed[2])
       << unsigned(P.streamUsed[3]) << "\n";
  if (P.tessellationRecord) {
    OS << "tessellation record";
    for (unsigned Word = 0; Word < 11; ++Word)
      OS << " " << static_cast<int32_t>(P.tessellationRecord[Word]);
    OS << " control-point-words " << P.tessControlOutputVertexWords << "\n";
  }
  OS << listing::listProgramInterface(P);
}

// Loads Module's words from its file; false after a message.
bool loadWords(StageModule &Module) {
  ErrorOr<std::unique_ptr<MemoryBuffer>> File = MemoryBuffer::getFile(Module.Path);
  if (!File) {
    errs() << "pxc: error: cannot read " << Module.Path << ": " << File.getError().message()
           << "\n";
    return false;
  }
  const StringRef Bytes = (*File)->getBuffer();
  if (Bytes.size() % 4) {
    errs() << "pxc: error: " << Module.Path << ": a SPIR-V module is a whole number of words\n";
    return false;
  }
  Module.Words.resize(Bytes.size() / 4);
  if (!Module.Words.empty())
    std::memcpy(Module.Words.data(), Bytes.data(), Bytes.size());
  return true;
}

// Reads Module as the layout's source and for its default stage and entry
// point (the first entry point's); with Dump, prints the model instead.
// False after a message.
bool readModule(StageModule &Module, const VulkanOptions &O, test::FakeDriver &Driver, bool Dump) {
  LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  SpvCompileContext Context(nullptr, Ctx);
  Context.adoptModule(std::make_unique<SpvModule>());
  SpvModule &Read = *Context.getModule();
  SpvBinaryReader Reader(Read, Module.Words, Ctx);
  if (!Reader.read() || Errors.hasErrors()) {
    printErrors(Errors, Module.Path);
    return false;
  }
  if (Dump) {
    dumpSpvModel(Read, outs());
    return true;
  }
  for (SpvVariable *V : Read.getGlobalVariables()) {
    const uint32_t *Set = V->findDecorationLiteral(SpvDecoration::DescriptorSet);
    const uint32_t *Binding = V->findDecorationLiteral(SpvDecoration::Binding);
    if (Set && Binding)
      Driver.coverBinding(*Set, *Binding);
  }
  Module.Stage = O.Stage;
  Module.Entry = O.Entry;
  if (!Read.getEntryPoints().empty()) {
    const SpvEntryPoint &First = *Read.getEntryPoints().front();
    if (Module.Stage < 0)
      Module.Stage = stageOfModel(First.getExecutionModel());
    if (!O.HaveEntry)
      Module.Entry = First.getName();
  }
  return true;
}

// The layout's entry of Set, Binding, covered first when no module
// declares it.
test::FakeBinding &bindingOf(test::FakeDriver &Driver, uint32_t Set, uint32_t Binding) {
  Driver.coverBinding(Set, Binding);
  std::vector<test::FakeBinding> &Bindings = Driver.Sets[Set].Bindings;
  return *std::find_if(Bindings.begin(), Bindings.end(),
                       [&](const test::FakeBinding &B) { return B.Binding == Binding; });
}

// Gives the layout the bindings' settings of the options: immutable
// samplers with a conversion model, and z-slice views (a combined image
// sampler's type code) with their offset in every stage column.
void applyBindingValues(const VulkanOptions &O, test::FakeDriver &Driver) {
  for (const VulkanOptions::BindingValue &V : O.SamplerConversions) {
    test::FakeBinding &B = bindingOf(Driver, V.Set, V.Binding);
    B.ImmutableSamplers.assign(B.Count, static_cast<int>(V.Value));
  }
  for (const VulkanOptions::BindingValue &V : O.ZSliceViews) {
    test::FakeBinding &B = bindingOf(Driver, V.Set, V.Binding);
    B.Type = BIL_DESCRIPTOR_COMBINED_IMAGE_SAMPLER;
    std::fill(std::begin(B.SecondarySlot), std::end(B.SecondarySlot), V.Value);
  }
}

// Puts several modules in compile order, last stage first; false after a
// message when they are not the graphics stages of one pipeline.
bool orderPipeline(std::vector<StageModule> &Modules) {
  uint32_t Seen = 0;
  for (const StageModule &M : Modules) {
    if (M.Stage < 0 || M.Stage > 4) {
      errs() << "pxc: error: " << M.Path
             << ": several modules must be graphics stages (vertex to fragment)\n";
      return false;
    }
    if (Seen & (1u << M.Stage)) {
      errs() << "pxc: error: " << M.Path << ": a second module of stage " << M.Stage << "\n";
      return false;
    }
    Seen |= 1u << M.Stage;
  }
  std::stable_sort(Modules.begin(), Modules.end(),
                   [](const StageModule &A, const StageModule &B) { return A.Stage > B.Stage; });
  return true;
}

// Compiles one module with the shared request; Hooks (or null) carry the
// dump points. Prints the program, or the errors; returns the exit status.
int compileModule(const StageModule &Module, const StageModule *AnyHit, BILCompileRequest &Request,
                  SpvCompileHooks *Hooks, bool Quiet, uint32_t Options,
                  const BilSpecializationInfo *Spec) {
  BILStream Stream;
  std::memset(&Stream, 0, sizeof(Stream));
  Stream.words = Module.Words.data();
  Stream.wordCount = Module.Words.size();
  Stream.entryPointName = Module.Entry.empty() ? nullptr : Module.Entry.c_str();
  Stream.stage = Module.Stage < 0 ? 0 : static_cast<uint32_t>(Module.Stage);
  Stream.specializationInfo = Spec;
  std::vector<BILStream> Streams{Stream};
  if (AnyHit) {
    BILStream Second;
    std::memset(&Second, 0, sizeof(Second));
    Second.words = AnyHit->Words.data();
    Second.wordCount = AnyHit->Words.size();
    Second.stage = static_cast<uint32_t>(stageOfModel(5315));
    Streams.push_back(Second);
  }

  LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  BilProgram *Program = nullptr;
  {
    SpvCompileContext Context(&Request, Ctx);
    if (Hooks)
      Context.setHooks(Hooks);
    Program = Context.compile(Streams, &Options);
  }
  if (Errors.hasErrors()) {
    printErrors(Errors, Module.Path);
    if (Program)
      BILDestroy(Program);
    return 1;
  }
  if (!Program)
    return Hooks && (Hooks->AfterSteps || Hooks->AfterTranslation) ? 0 : 1;
  if (!Quiet) {
    printFacts(*Program, outs());
    outs() << listing::listInsts(static_cast<const PolyvexInst *>(Program->instructions));
  }
  BILDestroy(Program);
  return 0;
}

const char *nameOfPrimitive(uint32_t Primitive) {
  switch (Primitive) {
  case 0:
    return "isolines";
  case 1:
    return "triangles";
  case 2:
    return "quads";
  default:
    return "unknown";
  }
}

void *allocateOutput(void *User, size_t Size) {
  auto *Words = static_cast<std::vector<uint32_t> *>(User);
  Words->assign((Size + 3) / 4, 0);
  return Words->data();
}

// --extract-entry-point: the module's entry point of the name (and of
// --stage, else of the first entry point of the name) through the driver's
// export; the tessellation primitive on standard output, the words in the
// -o file. Returns the exit status.
int extractEntryPoint(const VulkanOptions &O, StageModule &Module) {
  int64_t Stage = O.Stage;
  {
    LLVMContext Ctx;
    CompileErrorChannel Errors(Ctx);
    SpvModule Read;
    SpvBinaryReader Reader(Read, Module.Words, Ctx);
    if (!Reader.read() || Errors.hasErrors()) {
      printErrors(Errors, Module.Path);
      return 1;
    }
    const SpvEntryPoint *Found = nullptr;
    for (const SpvEntryPoint *Entry : Read.getEntryPoints())
      if (Entry->getName() == O.Extract.Name &&
          (Stage < 0 || stageOfModel(Entry->getExecutionModel()) == Stage)) {
        Found = Entry;
        break;
      }
    if (!Found || stageOfModel(Found->getExecutionModel()) < 0) {
      errs() << "pxc: error: " << Module.Path << ": no entry point named '" << O.Extract.Name
             << "'";
      if (Stage >= 0)
        errs() << " of stage " << Stage;
      errs() << "\n";
      return 1;
    }
    Stage = stageOfModel(Found->getExecutionModel());
  }

  std::vector<uint32_t> Output;
  BilExtractRequest Request;
  std::memset(&Request, 0, sizeof(Request));
  Request.alloc = &allocateOutput;
  Request.userData = &Output;
  Request.entryPointName = O.Extract.Name.c_str();
  Request.stage = static_cast<uint32_t>(Stage);
  Request.stripDebugInfo = O.Extract.StripDebug;
  Request.words = Module.Words.data();
  Request.wordCount = static_cast<uint32_t>(Module.Words.size());
  Request.queryOnly = O.Extract.QueryOnly;
  if (Module.Words.size() > UINT32_MAX || !BILExtractEntryPoint(&Request)) {
    errs() << "pxc: error: " << Module.Path << ": entry point '" << O.Extract.Name
           << "' could not be extracted\n";
    return 1;
  }
  outs() << "entry point '" << O.Extract.Name << "' stage " << Stage << " tessellation primitive ";
  if (Request.hasTessellationPrimitive)
    outs() << Request.tessellationPrimitive << " ("
           << nameOfPrimitive(Request.tessellationPrimitive) << ")\n";
  else
    outs() << "none\n";
  if (O.Extract.QueryOnly)
    return 0;
  std::error_code Error;
  raw_fd_ostream File(O.Extract.Output, Error, sys::fs::OF_None);
  if (!Error) {
    File.write(reinterpret_cast<const char *>(Request.outWords),
               size_t(Request.outWordCount) * sizeof(uint32_t));
    File.close();
    if (File.has_error())
      Error = File.error();
  }
  if (Error) {
    errs() << "pxc: error: cannot write " << O.Extract.Output << ": " << Error.message() << "\n";
    return 1;
  }
  return 0;
}

} // namespace

bool wantsVulkanMode(int Argc, char **Argv) {
  for (int I = 1; I < Argc; ++I)
    if (StringRef(Argv[I]) == "--vulkan")
      return true;
  return false;
}

int runVulkanMode(int Argc, char **Argv) {
  VulkanOptions O;
  if (!parseArguments(Argc, Argv, O))
    return 1;
  std::vector<StageModule> Modules(O.Inputs.size());
  for (size_t I = 0; I < Modules.size(); ++I) {
    Modules[I].Path = O.Inputs[I];
    if (!loadWords(Modules[I]))
      return 1;
  }
  if (O.Extract.Wanted)
    return extractEntryPoint(O, Modules.front());
  StageModule AnyHit;
  AnyHit.Path = O.AnyHit;
  if (!O.AnyHit.empty() && !loadWords(AnyHit))
    return 1;

  // The modules as read: the layout covers every module's bindings.
  test::FakeDriver Driver;
  for (StageModule &Module : Modules)
    if (!readModule(Module, O, Driver, false))
      return 1;
  bool Pipeline = Modules.size() > 1;
  if (Pipeline && !orderPipeline(Modules))
    return 1;
  if (O.DumpModel == VulkanOptions::Dump::Read)
    return readModule(Modules.back(), O, Driver, true) ? 0 : 1;

  applyBindingValues(O, Driver);
  Driver.build();
  BILCompileRequest &Request = Driver.Request;
  Request.stageMask = O.StageMask;
  if (Pipeline && !O.HaveStageMask)
    for (const StageModule &Module : Modules)
      Request.stageMask |= 1u << Module.Stage;
  Request.subgroupSize = O.SubgroupSize;
  Request.sampleCount = O.SampleCount;
  Request.viewportIndexInput = O.ViewportIndexInput;
  Request.depthAttachmentIndex = O.DepthAttachment;
  Request.stencilAttachmentIndex = O.StencilAttachment;
  Request.depthAttachmentFormat = O.DepthFormat;
  Request.boundedStorageBufferPointers = O.BoundedStorageBufferPointers;
  Request.imageBoundsChecks = O.ImageBoundsChecks;
  Request.zSliceMode = O.View2DOf3D == 1;
  Request.zSliceVariant = O.View2DOf3D == 2;
  Request.defaultSamplerWord = O.DefaultSampler;
  const BilSpecializationInfo *Spec = O.Spec.Entries.empty() ? nullptr : O.Spec.build();

  SpvCompileHooks Hooks;
  Hooks.StepSelection = O.Steps;
  if (O.DumpModel == VulkanOptions::Dump::Steps)
    Hooks.AfterSteps = [](const SpvModule &M) {
      dumpSpvModel(M, outs());
      return false;
    };
  if (O.PrintTranslation)
    Hooks.AfterTranslation = [](const Module &M) {
      M.print(outs(), nullptr);
      return false;
    };
  bool Dumps = O.DumpModel != VulkanOptions::Dump::None || O.PrintTranslation;

  for (size_t I = 0; I < Modules.size(); ++I) {
    const StageModule &Module = Modules[I];
    bool FirstStage = I + 1 == Modules.size();
    if (Pipeline && !Dumps)
      outs() << "stage " << Module.Stage << ": " << Module.Path << "\n";
    int Status =
        compileModule(Module, O.AnyHit.empty() ? nullptr : &AnyHit, Request,
                      FirstStage ? &Hooks : nullptr, Dumps && !FirstStage, O.Options, Spec);
    if (Status)
      return Status;
  }
  return 0;
}

} // namespace tool
} // namespace pxc
