//===- APIKind.cpp - Client API of a module and per-API queries -----------===//
#include "target/Analysis/APIKind.h"

#include "target/Utils/MetadataUtils.h"

#include "llvm/IR/CallingConv.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

APIKind getAPIKind(const Module &M) {
  // A module that carries both this and the GLSL shader type has to stop here; with the two tests
  // swapped it would be reported as API_GLSL.
  if (M.getNamedMetadata(md::VulkanAPI))
    return API_Vulkan;
  if (M.getNamedMetadata(md::GLSLShaderType))
    return API_GLSL;
  if (M.getNamedMetadata(md::OpenCLVersion))
    return API_OpenCL;
  return API_None;
}

StringRef apiKindToName(APIKind Kind) {
  switch (Kind) {
  case API_OpenCL:
    return "OpenCL";
  case API_GLSL:
    return "GLSL";
  case API_Vulkan:
    return "Vulkan";
  case API_None:
    break;
  }
  return "none";
}

namespace {
// The prefix flag selects how shaderStageFromName compares the name: whole-string equality when
// false, a leading match when true.
struct StageName {
  StringLiteral name;
  ShaderStage stage;
  bool prefix;
};
} // namespace

// No prefix entry begins another name in the table, so the order does not matter as it stands; the
// first match wins.
static constexpr StageName StageNames[] = {
    {"Vertex", Stage_Vertex, false},
    {"Fragment", Stage_Fragment, false},
    {"GLCompute", Stage_GLCompute, false},
    {"Geometry", Stage_Geometry, false},
    {"TessellationControl", Stage_TessellationControl, false},
    {"TessellationEvaluation", Stage_TessellationEvaluation, false},
    {"RayGeneration", Stage_RayGeneration, true},
    {"Intersection", Stage_Intersection, true},
    {"AnyHit", Stage_AnyHit, true},
    {"ClosestHit", Stage_ClosestHit, true},
    {"Miss", Stage_Miss, true},
    {"Callable", Stage_Callable, true},
};

ShaderStage shaderStageFromName(StringRef Name) {
  // "MissKHR" matches Miss by its prefix, but "VertexKHR" equals no entry and gives Stage_None.
  for (const StageName &S : StageNames)
    if (S.prefix ? Name.startswith(S.name) : Name == S.name)
      return S.stage;
  return Stage_None;
}

// Gives the table's spelling, so a suffix is lost on a round trip: "RayGenerationNV" gives 7, and
// 7 gives "RayGeneration".
StringRef shaderStageToName(ShaderStage Stage) {
  for (const StageName &S : StageNames)
    if (S.stage == Stage)
      return S.name;
  return "none";
}

ShaderStage getModuleShaderStage(const Module &M) {
  // Once the entry-point list exists it alone decides: an empty list or an unreadable model gives
  // Stage_None without a look at the GLSL shader type.
  if (const NamedMDNode *Entries = M.getNamedMetadata(md::SpvEntryPoints)) {
    if (Entries->getNumOperands() == 0)
      return Stage_None;
    MDNode *Pair = findMetadataEntry(Entries->getOperand(0), md::ExecutionModel);
    MDString *Model = getStringOperand(Pair, 1);
    return Model ? shaderStageFromName(Model->getString()) : Stage_None;
  }
  const NamedMDNode *Type = M.getNamedMetadata(md::GLSLShaderType);
  if (!Type || Type->getNumOperands() == 0)
    return Stage_None;
  MDString *Name = getStringOperand(Type->getOperand(0), 0);
  return Name ? shaderStageFromName(Name->getString()) : Stage_None;
}

static bool isListedIn(const Module *M, StringRef MetadataName, const Function *F) {
  const NamedMDNode *List = M ? M->getNamedMetadata(MetadataName) : nullptr;
  if (!List)
    return false;
  // Compares function pointers, and only operand 0 of an entry. Both callers reject a null F
  // first, so an entry for which getFunctionOperand gives null cannot match.
  for (const MDNode *Entry : List->operands())
    if (getFunctionOperand(Entry, 0) == F)
      return true;
  return false;
}

bool isEntryFunction(APIKind Kind, const Function *F) {
  if (!F)
    return false;
  switch (Kind) {
  case API_OpenCL:
    return F->getCallingConv() == CallingConv::SPIR_KERNEL;
  case API_GLSL:
  case API_Vulkan: {
    const Module *M = F->getParent();
    // The name is a fallback for modules without the list; if the list exists but omits F, being
    // called glsl_main does not help.
    if (M && M->getNamedMetadata(md::SpvEntryPoints))
      return isListedIn(M, md::SpvEntryPoints, F);
    return M && F->getName() == GLSLMainName;
  }
  case API_None:
    break;
  }
  return false;
}

// Three integer constants, or false when the node has another shape.
static bool readConstantTriple(const MDNode *Node, unsigned &X, unsigned &Y, unsigned &Z) {
  if (!Node || Node->getNumOperands() != 3)
    return false;
  unsigned Values[3];
  for (unsigned I = 0; I < 3; ++I) {
    auto *C = mdconst::dyn_extract_or_null<ConstantInt>(Node->getOperand(I));
    if (!C)
      return false;
    Values[I] = static_cast<unsigned>(C->getValue().getLoBits(32).getZExtValue());
  }
  // The outputs are written only after all three operands passed, so a failure leaves the caller's
  // zeros in place.
  X = Values[0];
  Y = Values[1];
  Z = Values[2];
  return true;
}

// Three strings, each parsed (0 when it does not parse), or false when the
// node has another shape.
static bool readDecimalTriple(const MDNode *Node, unsigned &X, unsigned &Y, unsigned &Z) {
  if (!Node || Node->getNumOperands() < 3)
    return false;
  MDString *Strings[3];
  for (unsigned I = 0; I < 3; ++I)
    if (!(Strings[I] = getStringOperand(Node, I)))
      return false;
  // A string that does not parse is no failure: "8", "x", "1" gives 8, 0, 1 and true, so true does
  // not promise nonzero sizes.
  X = parseDecimalU32OrZero(Strings[0]->getString());
  Y = parseDecimalU32OrZero(Strings[1]->getString());
  Z = parseDecimalU32OrZero(Strings[2]->getString());
  return true;
}

bool getRequiredWorkGroupSize(APIKind Kind, const Function *F, unsigned &X, unsigned &Y,
                              unsigned &Z) {
  // Zeroed before any return; with helpers that write only on success, this gives 0, 0, 0 for each
  // false answer.
  X = Y = Z = 0;
  if (!F)
    return false;
  switch (Kind) {
  case API_OpenCL:
    return readConstantTriple(F->getMetadata(md::ReqdWorkGroupSize), X, Y, Z);
  case API_GLSL:
  case API_Vulkan: {
    // The size belongs to the module; F serves only to find it, so all functions of a module get
    // the same answer.
    const Module *M = F->getParent();
    const NamedMDNode *Size = M ? M->getNamedMetadata(md::GLSLWorkGroupSize) : nullptr;
    if (!Size || Size->getNumOperands() == 0)
      return false;
    return readDecimalTriple(Size->getOperand(0), X, Y, Z);
  }
  case API_None:
    break;
  }
  return false;
}

bool isEnqueuedKernel(APIKind Kind, const Function *F) {
  return Kind == API_OpenCL && F && isListedIn(F->getParent(), md::EnqueuedKernels, F);
}

} // namespace pxc
