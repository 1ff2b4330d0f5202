// Assembles SPIR-V text with spirv-as (and checks it with spirv-val) for
// the tests that read hand-written modules.
#pragma once

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pxc::test {

// The words of Text; empty, with Error set, when a tool is missing or
// refuses it. With Validate, spirv-val must accept the module too.
inline std::vector<uint32_t> assembleSpirv(llvm::StringRef Text, bool Validate, std::string &Error,
                                           llvm::StringRef TargetEnv = "") {
  using namespace llvm;
  ErrorOr<std::string> Assembler = sys::findProgramByName("spirv-as");
  ErrorOr<std::string> Validator = sys::findProgramByName("spirv-val");
  if (!Assembler || !Validator) {
    Error = "spirv-as or spirv-val is not installed";
    return {};
  }
  SmallString<64> Source, Binary;
  if (sys::fs::createTemporaryFile("reader", "spvasm", Source) ||
      sys::fs::createTemporaryFile("reader", "spv", Binary)) {
    Error = "cannot create temporary files";
    return {};
  }
  {
    std::error_code EC;
    raw_fd_ostream OS(Source, EC);
    OS << Text;
  }
  std::vector<StringRef> Args{*Assembler};
  std::vector<StringRef> ValidatorArgs{*Validator};
  if (!TargetEnv.empty()) {
    Args.insert(Args.end(), {"--target-env", TargetEnv});
    ValidatorArgs.insert(ValidatorArgs.end(), {"--target-env", TargetEnv});
  }
  Args.insert(Args.end(), {StringRef(Source), "-o", StringRef(Binary)});
  ValidatorArgs.push_back(Binary);
  std::vector<uint32_t> Words;
  if (sys::ExecuteAndWait(*Assembler, Args) != 0) {
    Error = "spirv-as refuses the module";
  } else if (Validate && sys::ExecuteAndWait(*Validator, ValidatorArgs) != 0) {
    Error = "spirv-val refuses the module";
  } else if (auto Buffer = MemoryBuffer::getFile(Binary)) {
    StringRef Bytes = (*Buffer)->getBuffer();
    Words.resize(Bytes.size() / 4);
    std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
  }
  sys::fs::remove(Source);
  sys::fs::remove(Binary);
  return Words;
}

} // namespace pxc::test
