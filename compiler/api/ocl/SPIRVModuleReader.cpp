//===- SPIRVModuleReader.cpp - SPIR-V words into an LLVM module -----------===//
#include "api/ocl/SPIRImport.h"

#include "api/ocl/OCLBuildLog.h"
#include "api/ocl/OCLMemoryInputStream.h"
#include "api/ocl/SPIRVWordCheck.h"

#include "LLVMSPIRVLib/LLVMSPIRVLib.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <string>

using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

constexpr uint32_t FirstOpenCLC20Version = 200000; // OpSource's 2.0.0

SPIRV::TranslatorOpts readerOptions(const OCLBuildRequest &Request, uint32_t OpenCLCVersion) {
  using SPIRV::ExtensionID;
  SPIRV::TranslatorOpts::ExtensionsStatusMap Extensions;
  for (ExtensionID Id :
       {ExtensionID::SPV_KHR_no_integer_wrap_decoration, ExtensionID::SPV_KHR_expect_assume,
        ExtensionID::SPV_INTEL_memory_access_aliasing, ExtensionID::SPV_INTEL_subgroups,
        ExtensionID::SPV_KHR_linkonce_odr, ExtensionID::SPV_INTEL_arbitrary_precision_integers,
        ExtensionID::SPV_INTEL_function_pointers, ExtensionID::SPV_INTEL_inline_assembly})
    Extensions[Id] = true;
  SPIRV::TranslatorOpts Options(SPIRV::VersionNumber::SPIRV_1_4, Extensions);
  // In request order, so that a later value for the same id wins.
  if (Request.specConstants)
    for (uint32_t I = 0; I != Request.specConstantCount; ++I)
      Options.setSpecConst(Request.specConstants[I].id, Request.specConstants[I].value);
  // Argument names for the runtime's argument queries, as OpenCL C gets
  // them from clang.
  Options.setGenKernelArgNameMDEnabled(true);
  // The 1.2 form loses the order and scope of 2.0 atomics; a 2.0 program
  // keeps its explicit calls.
  Options.setDesiredBIsRepresentation(OpenCLCVersion >= FirstOpenCLC20Version
                                          ? SPIRV::BIsRepresentation::OpenCL20
                                          : SPIRV::BIsRepresentation::OpenCL12);
  return Options;
}

// The reader asserts that a caller's value fits the constant it sets.
std::string checkSpecConstantValues(const OCLBuildRequest &Request, const SPIRVWordCheck &Check) {
  if (!Request.specConstants || Check.SpecConstantWidths.empty())
    return "";
  DenseMap<uint32_t, uint32_t> Narrowest; // SpecId → bits
  for (const auto &[Id, Width] : Check.SpecConstantWidths) {
    auto [It, New] = Narrowest.try_emplace(Id, Width);
    if (!New && Width < It->second)
      It->second = Width;
  }
  // Only the last value given for an id reaches the reader (readerOptions).
  DenseSet<uint32_t> Seen;
  for (uint32_t I = Request.specConstantCount; I-- != 0;) {
    const OCLSpecConstant &Given = Request.specConstants[I];
    if (!Seen.insert(Given.id).second)
      continue;
    auto It = Narrowest.find(Given.id);
    if (It != Narrowest.end() && It->second < 64 && (Given.value >> It->second) != 0)
      return "Invalid specialisation constant: the value for id " + std::to_string(Given.id) +
             " does not fit its " + std::to_string(It->second) + "-bit constant.";
  }
  return "";
}

} // namespace

std::unique_ptr<Module> readSPIRVModule(LLVMContext &Context, const OCLBuildRequest &Request,
                                        OCLBuildLog &Log) {
  const SPIRVWordCheck Check = checkSPIRVWords(Request.source, Request.sourceSize);
  if (!Check.Valid) {
    Log.set(Check.Message);
    return nullptr;
  }
  if (std::string Why = checkSpecConstantValues(Request, Check); !Why.empty()) {
    Log.set(Why);
    return nullptr;
  }
  OCLMemoryInputStream Stream(Request.source, Request.sourceSize);
  Module *Read = nullptr;
  std::string ReaderMessage; // not kept: the reader's wording is its own
  if (!readSpirv(Context, readerOptions(Request, Check.OpenCLCVersion), Stream, Read,
                 ReaderMessage) ||
      !Read) {
    delete Read;
    Log.set("The SPIR-V module cannot be read.");
    return nullptr;
  }
  std::unique_ptr<Module> M(Read);
  if (verifyModule(*M)) {
    Log.set("The SPIR-V module cannot be read.");
    return nullptr;
  }
  renumberSPIRVAtomicOperands(*M);
  return M;
}

} // namespace ocl
} // namespace pxc
