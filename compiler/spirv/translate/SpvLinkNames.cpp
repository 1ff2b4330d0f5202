//===- SpvLinkNames.cpp - Unique LLVM names for SPIR-V objects ------------===//
//
// Every object gets the name its LLVM type, global or function is created
// under before anything is made. Objects are named in serial order, so the
// same module always gives the same names.
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "builtins/core/BuiltinNameMangling.h"

#include <algorithm>
#include <unordered_map>

using namespace llvm;

namespace pxc {

namespace {

std::string lengthPrefixed(const std::string &Raw, const std::string &TypeCode) {
  return "_I" + std::to_string(Raw.size()) + Raw + TypeCode;
}

// The compiler's own named metadata: the module facts that translation
// writes and the names the pipelines and the client-API detection read.
constexpr StringLiteral ReservedMetadataPrefixes[] = {"SPV.",    "GLSL.",    "glsl.",  "opencl.",
                                                      "llvm.",   "vem.",     "__vem.", "__VEM_",
                                                      "ModRef.", "Fragment."};
constexpr StringLiteral ReservedMetadataNames[] = {"pack_mediump_vertexoutput",
                                                   "Temporaries.reserved", "StaticConst.reserved",
                                                   "glsl_sampler_container_symbol_info"};

// A module-level variable's name also names its named metadata.
std::string getVariableSourceName(const SpvObject &Variable) {
  return getVariableMetadataName(Variable.getName());
}

} // namespace

std::string getVariableMetadataName(StringRef Name) {
  // LLVM's printer reads the first byte of a metadata name as a signed
  // char and indexes a table with it: a non-ASCII byte (UTF-8 or not)
  // would crash every dump of the module.
  bool Unprintable = !Name.empty() && static_cast<unsigned char>(Name.front()) >= 0x80;
  bool Reserved =
      is_contained(ReservedMetadataNames, Name) ||
      any_of(ReservedMetadataPrefixes, [&](StringRef Prefix) { return Name.startswith(Prefix); });
  return Unprintable || Reserved ? "_" + Name.str() : Name.str();
}

void SpvToLlvmTranslator::assignLinkNames() {
  // The next suffix to try per first candidate that was taken: every suffix
  // below it is taken already, so many objects of one name are named in
  // linear time. A free first candidate needs no entry.
  std::unordered_map<std::string, uint32_t> NextSuffix;
  std::vector<SpvObject *> Objects(Module.getObjectSet().begin(), Module.getObjectSet().end());
  std::sort(Objects.begin(), Objects.end(), SpvSerialOrder());
  const bool Kernel = Module.getExecutionModel() == SpvExecutionModelKernel;
  for (SpvObject *Object : Objects) {
    if (Failed)
      return;
    if (!Object->getLinkName().empty())
      continue;
    std::string Candidate;
    if (const SpvOperandList *Linkage =
            Object->getDecorations().findOperands(spvtr::DecorationLinkageAttributes))
      if (!Linkage->empty())
        Candidate = Linkage->front().getString().str();
    if (Kernel && Object->getKind() == SpvObjectKind::EntryPoint)
      Candidate = Object->getName();
    auto *Variable = spvDynCast<SpvVariable>(Object);
    const bool Global = Variable && Variable->getStorageClass() != spvtr::ScFunction;
    const std::string Source = Global ? getVariableSourceName(*Object) : Object->getName();
    if (Candidate.empty()) {
      if (Global && !Kernel) {
        const std::string Code = getTypeCode(Variable->getDataType());
        Candidate = lengthPrefixed(Source, Code);
        std::string Raw = Source;
        auto Taken = [&] { return LlvmNames.count(Candidate) || VariableSourceNames.count(Raw); };
        if (Taken()) {
          uint32_t &Next = NextSuffix[Candidate];
          do {
            Raw = Source + "_" + std::to_string(Next++);
            Candidate = lengthPrefixed(Raw, Code);
          } while (Taken());
        }
        VariableSourceNames.emplace(Raw, Object);
      } else if (auto *Function = spvDynCast<SpvFunction>(Object)) {
        std::vector<BuiltinParam> Params;
        if (auto *Type = spvDynCast<SpvType>(Function->getType()))
          for (uint32_t I = 1; I < Type->getSubTypeCount(); ++I) {
            SpvType *Parameter = Type->getSubType(I);
            Params.push_back({translateType(Parameter), hasSignedIntegerElement(Parameter)});
          }
        Candidate = mangleBuiltinName(Source, Params);
        if (LlvmNames.count(Candidate)) {
          uint32_t &Next = NextSuffix[Candidate];
          do
            Candidate = mangleBuiltinName(Source + "_" + std::to_string(Next++), Params);
          while (LlvmNames.count(Candidate));
        }
      } else {
        Candidate = Source;
        if (LlvmNames.count(Candidate)) {
          uint32_t &Next = NextSuffix[Candidate];
          do
            Candidate = Source + "_" + std::to_string(Next++);
          while (LlvmNames.count(Candidate));
        }
      }
    }
    Object->setLinkName(Candidate);
    LlvmNames.emplace(Candidate, Object);
  }
}

} // namespace pxc
