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

// A module-level variable's name also names its named metadata. LLVM's
// printer reads the first byte of such a name as a signed char and indexes
// a table with it, so a name that begins with a non-ASCII byte (UTF-8 or
// not) would crash every dump of the module; it gets a leading underscore.
std::string getVariableSourceName(const SpvObject &Variable) {
  const std::string &Name = Variable.getName();
  if (!Name.empty() && static_cast<unsigned char>(Name.front()) >= 0x80)
    return "_" + Name;
  return Name;
}

} // namespace

void SpvToLlvmTranslator::assignLinkNames() {
  // The next suffix to try per first candidate: every suffix below it is
  // taken already, so many objects of one name are named in linear time.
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
        uint32_t &Next = NextSuffix[Candidate];
        while (LlvmNames.count(Candidate) || VariableSourceNames.count(Raw)) {
          Raw = Source + "_" + std::to_string(Next++);
          Candidate = lengthPrefixed(Raw, Code);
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
        uint32_t &Next = NextSuffix[Candidate];
        while (LlvmNames.count(Candidate))
          Candidate = mangleBuiltinName(Source + "_" + std::to_string(Next++), Params);
      } else {
        Candidate = Source;
        uint32_t &Next = NextSuffix[Candidate];
        while (LlvmNames.count(Candidate))
          Candidate = Source + "_" + std::to_string(Next++);
      }
    }
    Object->setLinkName(Candidate);
    LlvmNames.emplace(Candidate, Object);
  }
}

} // namespace pxc
