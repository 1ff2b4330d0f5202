// The Vulkan compile driver: from the caller's streams to the program
// record. Each stream is read, cut down to its entry point and
// specialised; the first module then runs the transformation steps, is
// translated, goes through the graphics pipeline and the writer, and the
// written program moves into a BilProgram from the caller's allocator.
//
// Every failure ends in a null result with its reason on the error
// channel, and restores the request's input component tables, which the
// compile clears and refills for its own stage.
#include "spirv/model/SpvCompileContext.h"

#include "api/vulkan/SpvCompileToPolyvex.h"
#include "api/vulkan/SpvEntryPointChoice.h"
#include "api/vulkan/SpvProgramRecord.h"
#include "compute_program.h"
#include "kld_polyvex.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleCloner.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"
#include "spirv/reader/SpvWordScan.h"
#include "spirv/transforms/SpvRayTracingSteps.h"
#include "spirv/transforms/SpvSpecialisationSteps.h"
#include "spirv/transforms/SpvTransformSteps.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

enum : uint32_t {
  StageTessControl = 1,
  StageTessEval = 2,
  StageGeometry = 3,
  StageFragment = 4,
  StageIntersection = 5314,
  StorageInput = 1,
  StorageOutput = 3,
  OpAccessChain = 65,
  OpInBoundsAccessChain = 66,
  EpilogueMarker = 139,
  EpilogueExport = 145,
  EpilogueEnd = 189,
};

// The stream's words; only the low half of the count is read.
ArrayRef<uint32_t> wordsOf(const BILStream &Stream) {
  if (!Stream.words)
    return {};
  return ArrayRef<uint32_t>(Stream.words, static_cast<uint32_t>(Stream.wordCount));
}

// Whether the module holds more than its one entry point's interface.
bool mustCutDown(const SpvModule &Module) {
  const std::vector<SpvEntryPoint *> &Entries = Module.getEntryPoints();
  if (Entries.empty())
    return false;
  if (Entries.size() > 1)
    return true;
  ArrayRef<SpvObject *> Interface = Entries.front()->getInterface();
  for (SpvVariable *V : Module.getGlobalVariables())
    if ((V->getStorageClass() == StorageInput || V->getStorageClass() == StorageOutput) &&
        !is_contained(Interface, V))
      return true;
  return false;
}

// The request's component tables that the compile of Model clears and
// refills, kept so that a failed compile leaves them as they were.
class ComponentTableGuard {
public:
  ComponentTableGuard(BILCompileRequest *Request) : Request(Request) {
    if (Request)
      std::memcpy(Saved, Request->componentTables, sizeof(Saved));
  }
  ~ComponentTableGuard() {
    if (Request && !Kept)
      std::memcpy(Request->componentTables, Saved, sizeof(Saved));
  }
  void keep() { Kept = true; }
  void clearFor(uint32_t Model) {
    if (!Request)
      return;
    auto Clear = [&](unsigned Table) {
      std::memset(Request->componentTables[Table], 0, sizeof(Request->componentTables[Table]));
    };
    if (Model == StageFragment)
      Clear(BIL_COMPONENTS_FRAGMENT);
    else if (Model == StageGeometry)
      Clear(BIL_COMPONENTS_GEOMETRY);
    else if (Model == StageTessControl)
      Clear(BIL_COMPONENTS_TESS_CONTROL);
    else if (Model == StageTessEval) {
      Clear(BIL_COMPONENTS_TESS_EVAL_VERTEX);
      Clear(BIL_COMPONENTS_TESS_EVAL_PATCH);
    }
  }

private:
  BILCompileRequest *Request;
  uint32_t Saved[BIL_COMPONENT_TABLES][BIL_COMPONENT_TABLE_WORDS];
  bool Kept = false;
};

// Frees the writer's kernel record, with whatever was not moved out of it,
// on every path.
struct KernelRelease {
  SpvCompileContext &Context;
  ~KernelRelease() {
    if (ComputeKernel *Kernel = Context.getKernel()) {
      GLSLFreeComputeKernel(nullptr, Kernel);
      Context.setKernel(nullptr);
    }
  }
};

// Releases the blocks moved into a program record that is not handed back.
struct MovedBlocksRelease {
  BilProgram *Program;
  ~MovedBlocksRelease() {
    if (Program)
      BILDestroy(Program);
  }
};

// Marks the parts of each global variable that the shader uses.
void markUsedParts(SpvModule &Module) {
  for (SpvVariable *V : Module.getGlobalVariables()) {
    SpvType *Pointee = V->getDataType();
    V->setUsageTree(Pointee ? Pointee->buildUsageTree() : nullptr);
    if (Module.isExtraInterfaceObject(V)) {
      SpvVariable::markAllUsed(V);
      continue;
    }
    for (const SpvUse *U = V->getFirstUse(); U; U = U->getNext()) {
      const auto *Inst = spvDynCast<SpvInstruction>(U->getOwner());
      if (!Inst || U->getRole() != SpvUseRole::Instruction || U->getIndex() < 0)
        continue;
      bool Chain = Inst->getOpcode() == OpAccessChain || Inst->getOpcode() == OpInBoundsAccessChain;
      if (Chain && U->getIndex() == 0) {
        if (V->getUsageTree())
          markUsedByAccessPath(V->getUsageTree(), *Inst, 1, Inst->getOperandCount());
        continue;
      }
      SpvVariable::markAllUsed(V);
      break;
    }
  }
}

// One module of an intersection shader and its any-hit shader: every entry
// point, then every hit attribute, of each in turn.
std::unique_ptr<SpvModule> mergeWithAnyHit(std::unique_ptr<SpvModule> Intersection,
                                           std::unique_ptr<SpvModule> AnyHit) {
  auto Merged = std::make_unique<SpvModule>();
  Merged->setCompileContext(Intersection->getCompileContext());
  Merged->copyHeaderFrom(*Intersection);
  for (SpvModule *Source : {Intersection.get(), AnyHit.get()}) {
    // A cloner per source: the counterparts of one module are not the
    // other's.
    SpvMergingCloner Cloner(*Merged);
    for (SpvEntryPoint *Entry : std::vector<SpvEntryPoint *>(Source->getEntryPoints()))
      Cloner.cloneFunction(Entry);
    for (SpvVariable *Attribute : std::vector<SpvVariable *>(Source->getHitAttributeVariables()))
      Cloner.cloneGlobal(Attribute);
  }
  return Merged;
}

// An OpenCL kernel has no program on this road.
void refuseKernel(const SpvCompileContext &Context, const SpvModule &Module) {
  Context.fail("The Vulkan compile takes shaders only: entry point \"" +
               Twine(Module.getEntryPoints().front()->getName()) +
               "\" is an OpenCL kernel (execution model Kernel).");
}

// False, reported, when the translated module is not valid LLVM IR.
bool verifyTranslation(const SpvCompileContext &Context, const Module &Translated) {
  std::string Findings;
  raw_string_ostream Out(Findings);
  if (!verifyModule(Translated, &Out))
    return true;
  StringRef First = StringRef(Out.str()).split('\n').first;
  Context.fail("Internal error: the SPIR-V module translated into invalid LLVM IR: " + First);
  return false;
}

// The written instruction list: its records and the last one.
uint32_t countInstructions(PolyvexInst *First, PolyvexInst **Last) {
  uint32_t Count = 0;
  *Last = nullptr;
  for (PolyvexInst *I = First; I; I = I->next) {
    ++Count;
    *Last = I;
  }
  return Count;
}

} // namespace

bool SpvCompileContext::addFragmentEpilogue(BilProgram &Program, int32_t Index, PolyvexInst *Last) {
  auto *First = static_cast<PolyvexInst *>(Program.instructions);
  uint32_t Count = Last ? Program.instructionCount : countInstructions(First, &Last);
  if (!Last)
    return fail("Internal error: the fragment program has no instructions for its epilogue.");
  if (Index >= 0 && static_cast<uint32_t>(Index) == Count) {
    Last->opcode = EpilogueEnd;
    return true;
  }
  if (Index != -1 && (Index < 1 || static_cast<uint32_t>(Index) > Count))
    return fail("Internal error: the epilogue index " + Twine(Index) +
                " lies outside the program's " + Twine(Count) + " instructions.");
  uint32_t Added = Index == -1 ? 2 : 3;
  auto *Block = static_cast<PolyvexInst *>(allocate(Added * sizeof(PolyvexInst)));
  if (!Block)
    return fail("The driver gave no memory for the program's epilogue.");
  for (uint32_t I = 0; I < Added; ++I) {
    std::memset(&Block[I], 0, sizeof(PolyvexInst));
    KLDPolyvexInitInst(nullptr, &Block[I]);
  }
  PolyvexInst *Next = Block;
  if (Index != -1) {
    PolyvexInst *Target = First;
    for (int32_t I = 1; I < Index; ++I)
      Target = Target->next;
    PolyvexInst *Marker = Next++;
    Marker->opcode = EpilogueMarker;
    Marker->src[0].regNumber = static_cast<uint32_t>(-2);
    Marker->src[0].regKind = 9;
    if (Target == First) {
      // The list's head is the writer's block, which BILDestroy frees:
      // it stays the head, and the marker takes over its contents.
      PolyvexInst Moved = *Target;
      *Target = *Marker;
      *Marker = Moved;
      Target->prev = nullptr;
      Target->next = Marker;
      Marker->prev = Target;
      if (Marker->next)
        Marker->next->prev = Marker;
      if (Last == Target)
        Last = Marker;
    } else {
      Marker->prev = Target->prev;
      Marker->next = Target;
      Target->prev->next = Marker;
      Target->prev = Marker;
    }
  }
  PolyvexInst *Export = Next++;
  PolyvexInst *End = Next;
  Export->opcode = EpilogueExport;
  Export->src[0].regNumber = static_cast<uint32_t>(-2);
  Export->src[0].regKind = 9;
  Export->next = End;
  Export->prev = Last;
  End->opcode = EpilogueEnd;
  End->next = nullptr;
  End->prev = Export;
  Last->next = Export;
  Program.instructionCount += Added;
  return true;
}

BilProgram *SpvCompileContext::compile(ArrayRef<BILStream> Streams, const uint32_t *NewOptions) {
  Options = NewOptions;
  if (Streams.empty()) {
    fail("no SPIR-V module to compile");
    return nullptr;
  }
  auto HasFailed = [&]() { return hasFailed() || hasCompileErrors(Ctx); };

  // 1. Read every stream, cut it down to its entry point and specialise it.
  std::vector<std::unique_ptr<SpvModule>> Modules;
  for (const BILStream &Stream : Streams) {
    auto Read = std::make_unique<SpvModule>();
    Read->setCompileContext(this);
    {
      SpvBinaryReader Reader(*Read, wordsOf(Stream), Ctx);
      if (!Reader.read() || HasFailed()) {
        if (!HasFailed())
          fail("The SPIR-V module cannot be read.");
        return nullptr;
      }
    }
    if (mustCutDown(*Read) && Stream.entryPointName) {
      uint32_t Model = executionModelForStage(Stream.stage);
      if (SpvEntryPoint *Chosen = chooseEntryPoint(*Read, Stream.entryPointName, Model)) {
        std::unique_ptr<SpvModule> Cut = SpvModuleCloner::extractEntryPoint(*Chosen);
        Read = std::move(Cut);
        Read->setCompileContext(this);
      } else if (Read->getExecutionModel() != Model) {
        // The whole module would compile another stage's entry point.
        fail("The SPIR-V module has no entry point \"" + Twine(Stream.entryPointName) +
             "\" of the requested stage.");
        return nullptr;
      }
    }
    const auto *Info = static_cast<const BilSpecializationInfo *>(Stream.specializationInfo);
    if (Info && Info->entryCount != 0) {
      setSpecializationInfo(Info);
      specialiseConsts(*Read);
      setSpecializationInfo(nullptr);
    }
    if (HasFailed())
      return nullptr;
    Modules.push_back(std::move(Read));
  }

  // 2. The first module is the program; an intersection shader is merged
  // with its any-hit shader and lowered into the one program that runs
  // both.
  std::unique_ptr<SpvModule> ProgramModule = std::move(Modules.front());
  if (ProgramModule->getEntryPoints().empty()) {
    fail("The SPIR-V module has no entry point.");
    return nullptr;
  }
  // A Kernel module translates without the metadata that gives it a client
  // API, and the writer writes no program for such a module: it is refused
  // here, before the record is allocated. The dump points of the steps and
  // of translation still show one; the refusal then follows translation.
  const bool KernelModel = ProgramModule->getExecutionModel() == SpvExecutionModelKernel;
  const bool Dumps = Hooks && (Hooks->AfterSteps || Hooks->AfterTranslation);
  if (KernelModel && !Dumps) {
    refuseKernel(*this, *ProgramModule);
    return nullptr;
  }
  const bool Intersection = ProgramModule->getExecutionModel() == StageIntersection;
  // The second module is the any-hit shader: both shaders' entry points
  // and hit attributes go into one module, sharing what they declare alike.
  if (Intersection && Modules.size() > 1)
    ProgramModule = mergeWithAnyHit(std::move(ProgramModule), std::move(Modules[1]));
  // Modules beyond those used were read, cut down and specialised only.
  Modules.clear();
  adoptModule(std::move(ProgramModule));
  if (Intersection) {
    lowerIntersectionWithAnyHit(*getModule());
    if (HasFailed())
      return nullptr;
  }
  SpvModule &M = *getModule();

  // 3. The record, cleared whatever the allocator returns.
  auto *Result = static_cast<BilProgram *>(allocate(sizeof(BilProgram)));
  if (!Result) {
    fail("The driver gave no memory for the program.");
    return nullptr;
  }
  std::memset(Result, 0, sizeof(BilProgram));
  setProgram(Result);

  ComponentTableGuard Tables(Request);
  Tables.clearFor(M.getExecutionModel());
  KernelRelease Release{*this};

  // 4. Default names, the steps in table order, the used parts.
  // In creation order: the set itself is ordered by address.
  std::vector<SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
  std::sort(Objects.begin(), Objects.end(),
            [](const SpvObject *A, const SpvObject *B) { return A->getSerial() < B->getSerial(); });
  for (SpvObject *Object : Objects)
    Object->assignDefaultName();
  if (!runTransformSteps(0, ~0u))
    return nullptr;
  if (Hooks && Hooks->AfterSteps && !Hooks->AfterSteps(M))
    return nullptr;
  markUsedParts(M);

  // 5. Translation, the pipeline and the writer.
  {
    SpvToLlvmTranslator Translator(M, Ctx);
    if (!Translator.translateModule() || HasFailed()) {
      if (!HasFailed())
        fail("The SPIR-V module cannot be translated.");
      return nullptr;
    }
    if (Hooks && Hooks->AfterTranslation && !Hooks->AfterTranslation(*Translator.getLlvmModule()))
      return nullptr;
    if (KernelModel) {
      refuseKernel(*this, M);
      return nullptr;
    }
    // A module the translator built wrong from a malformed one would take
    // the pipeline down; it stops here with the verifier's first finding.
    if (!verifyTranslation(*this, *Translator.getLlvmModule()))
      return nullptr;
    std::string LookupError;
    if (!compileSpvModuleToPX(*this, Translator, LookupError) || HasFailed()) {
      if (!HasFailed())
        fail(LookupError.empty() ? Twine("Internal error: the Polyvex writer made no program.")
                                 : Twine(LookupError));
      return nullptr;
    }
    buildResourceDescriptors(*this, *getKernel(), Translator.getVariablesByName());
  }

  // 6. The written program moves into the record; what stays in the
  // kernel record is released with it. A later failure hands no record
  // back, so what moved is released then too.
  ComputeKernel &Kernel = *getKernel();
  MovedBlocksRelease Moved{Result};
  PolyvexInst *Last = nullptr;
  Result->instructions = Kernel.insts;
  Kernel.insts = nullptr;
  Result->instructionCount =
      countInstructions(static_cast<PolyvexInst *>(Result->instructions), &Last);
  Result->writtenInstructionCount = Result->instructionCount;
  Result->array536Count = Kernel.rayRangeCount;
  Result->array536 = Kernel.rayRanges;
  Kernel.rayRanges = nullptr;
  Kernel.rayRangeCount = 0;
  Result->array552Count = Kernel.rayObjectCount;
  Result->array552 = Kernel.rayObjects;
  Kernel.rayObjects = nullptr;
  Kernel.rayObjectCount = 0;
  Result->kernelWords[0] = static_cast<uint32_t>(Kernel.idBufferIndex);
  std::memcpy(&Result->kernelWords[1], Kernel.groupIdSlots, sizeof(Kernel.groupIdSlots));
  Result->lists = static_cast<BilListHead *>(Kernel.debugInfo);
  Kernel.debugInfo = nullptr;
  // The two binding buffers have no field of their own in a graphics
  // record yet: kernelBuffers stays null.

  if (!fillProgramRecord(*this, *Result, Kernel) || HasFailed())
    return nullptr;
  if (M.getExecutionModel() == StageFragment &&
      !addFragmentEpilogue(*Result, static_cast<int32_t>(Kernel.entryReturnIndex), Last))
    return nullptr;
  if (HasFailed())
    return nullptr;
  Tables.keep();
  Moved.Program = nullptr;
  return Result;
}

bool SpvCompileContext::runTransformSteps(uint32_t First, uint32_t Last) {
  SpvModule &M = *getModule();
  const std::vector<SpvTransform> &Steps = getSpvTransformSteps();
  for (uint32_t I = 0; I < Steps.size(); ++I) {
    const SpvTransform &Step = Steps[I];
    if (I < First || I > Last)
      continue;
    if (Hooks && !Hooks->StepSelection.empty() &&
        (I >= Hooks->StepSelection.size() || !Hooks->StepSelection[I]))
      continue;
    if (!getBuiltSpvTransformStep(Step, Ctx)) {
      Failed = true;
      return false;
    }
    Step.function(M);
    if (hasFailed() || hasCompileErrors(Ctx))
      return false;
  }
  return true;
}

} // namespace pxc
