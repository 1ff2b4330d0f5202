// pxc --vulkan: a SPIR-V module made for Vulkan (glslangValidator -V)
// through the Vulkan road's compile, with a pipeline layout built from the
// module's own DescriptorSet and Binding decorations. The program's facts
// and the listing of its instructions go to standard output; a refused
// module prints the compile's messages on standard error and exits with
// status 1.
//
// Dump points: --dump-spirv-model prints the model the reader built and
// compiles nothing; --dump-spirv-model=steps prints it after the
// transformation steps (--steps=LIST runs only the steps listed, in table
// order); --print-ir=translation prints the translated LLVM module. A
// dump point ends the compile.
//
// --any-hit <module> passes an any-hit shader as the second stream of the
// compile, which an intersection shader is merged with.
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
#include "llvm/Support/Format.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc {
namespace tool {

namespace {

struct VulkanOptions {
  std::string Input;
  std::string AnyHit;
  enum class Dump { None, Read, Steps } DumpModel = Dump::None;
  bool PrintTranslation = false;
  std::vector<bool> Steps;
  int64_t Stage = -1;
  std::string Entry;
  bool HaveEntry = false;
  test::FakeSpecialization Spec;
  uint32_t StageMask = 0;
  uint32_t SubgroupSize = 0;
  uint32_t SampleCount = 0;
  uint32_t Options = BilParseOptions;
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
    if (Arg == "--vulkan")
      continue;
    if (Arg == "--dump-spirv-model" || Arg == "--dump-spirv-model=read") {
      O.DumpModel = VulkanOptions::Dump::Read;
    } else if (Arg == "--dump-spirv-model=steps") {
      O.DumpModel = VulkanOptions::Dump::Steps;
    } else if (Arg == "--print-ir=translation") {
      O.PrintTranslation = true;
    } else if (Arg.startswith("--steps=")) {
      if (!parseSteps(Arg.drop_front(8), O.Steps))
        return usage("--steps takes step numbers and ranges of the table, as 5,8-10"), false;
    } else if (Value("--stage", Text)) {
      if (!parseNumber(Text, Number) || Number > 11)
        return usage("--stage takes a stage number from 0 to 11"), false;
      O.Stage = static_cast<int64_t>(Number);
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
      if (Arg.startswith("--stage-mask"))
        O.StageMask = Word;
      else if (Arg.startswith("--subgroup-size"))
        O.SubgroupSize = Word;
      else if (Arg.startswith("--sample-count"))
        O.SampleCount = Word;
      else
        O.Options = Word;
    } else if (Arg.startswith("-") || !O.Input.empty()) {
      return usage("the Vulkan mode does not take '" + Arg + "'"), false;
    } else {
      O.Input = Arg.str();
    }
  }
  if (O.Input.empty())
    return usage("no SPIR-V module given"), false;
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

// The words of the SPIR-V module in Path; false, reported, when it cannot
// be read or is no whole number of words.
bool readWords(const std::string &Path, std::vector<uint32_t> &Words) {
  ErrorOr<std::unique_ptr<MemoryBuffer>> File = MemoryBuffer::getFile(Path);
  if (!File) {
    errs() << "pxc: error: cannot read " << Path << ": " << File.getError().message() << "\n";
    return false;
  }
  const StringRef Bytes = (*File)->getBuffer();
  if (Bytes.size() % 4) {
    errs() << "pxc: error: " << Path << ": a SPIR-V module is a whole number of words\n";
    return false;
  }
  Words.assign(Bytes.size() / 4, 0);
  if (!Words.empty())
    std::memcpy(Words.data(), Bytes.data(), Bytes.size());
  return true;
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
  OS << listing::listProgramInterface(P);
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
  std::vector<uint32_t> Words, AnyHitWords;
  if (!readWords(O.Input, Words) || (!O.AnyHit.empty() && !readWords(O.AnyHit, AnyHitWords)))
    return 1;

  // The module as read: printed for --dump-spirv-model, and the source of
  // the layout and of the default stage and entry point.
  test::FakeDriver Driver;
  {
    LLVMContext Ctx;
    CompileErrorChannel Errors(Ctx);
    SpvCompileContext Context(nullptr, Ctx);
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvModule &Read = *Context.getModule();
    SpvBinaryReader Reader(Read, Words, Ctx);
    if (!Reader.read() || Errors.hasErrors()) {
      printErrors(Errors, O.Input);
      return 1;
    }
    if (O.DumpModel == VulkanOptions::Dump::Read) {
      dumpSpvModel(Read, outs());
      return 0;
    }
    for (SpvVariable *V : Read.getGlobalVariables()) {
      const uint32_t *Set = V->findDecorationLiteral(SpvDecoration::DescriptorSet);
      const uint32_t *Binding = V->findDecorationLiteral(SpvDecoration::Binding);
      if (Set && Binding)
        Driver.coverBinding(*Set, *Binding);
    }
    if (!Read.getEntryPoints().empty()) {
      const SpvEntryPoint &First = *Read.getEntryPoints().front();
      if (O.Stage < 0)
        O.Stage = stageOfModel(First.getExecutionModel());
      if (!O.HaveEntry)
        O.Entry = First.getName();
    }
  }
  Driver.build();
  BILCompileRequest &Request = Driver.Request;
  Request.stageMask = O.StageMask;
  Request.subgroupSize = O.SubgroupSize;
  Request.sampleCount = O.SampleCount;

  BILStream Stream;
  std::memset(&Stream, 0, sizeof(Stream));
  Stream.words = Words.data();
  Stream.wordCount = Words.size();
  Stream.entryPointName = O.Entry.empty() ? nullptr : O.Entry.c_str();
  Stream.stage = O.Stage < 0 ? 0 : static_cast<uint32_t>(O.Stage);
  Stream.specializationInfo = O.Spec.Entries.empty() ? nullptr : O.Spec.build();
  std::vector<BILStream> Streams{Stream};
  if (!O.AnyHit.empty()) {
    BILStream AnyHit;
    std::memset(&AnyHit, 0, sizeof(AnyHit));
    AnyHit.words = AnyHitWords.data();
    AnyHit.wordCount = AnyHitWords.size();
    AnyHit.stage = static_cast<uint32_t>(stageOfModel(5315));
    Streams.push_back(AnyHit);
  }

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

  LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  BilProgram *Program = nullptr;
  {
    SpvCompileContext Context(&Request, Ctx);
    Context.setHooks(&Hooks);
    Program = Context.compile(Streams, &O.Options);
  }
  if (Errors.hasErrors()) {
    printErrors(Errors, O.Input);
    return 1;
  }
  if (!Program)
    return O.DumpModel == VulkanOptions::Dump::Steps || O.PrintTranslation ? 0 : 1;
  printFacts(*Program, outs());
  outs() << listing::listInsts(static_cast<const PolyvexInst *>(Program->instructions));
  BILDestroy(Program);
  return 0;
}

} // namespace tool
} // namespace pxc
