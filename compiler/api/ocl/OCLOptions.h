//===- OCLOptions.h - The compiler's own OpenCL build options ---*- C++ -*-===//
//
// Reads the options of an OpenCL build that the compiler understands itself,
// removes them from the option string and records their values. Options are
// matched as text with a blank on each side, first occurrence only; what is
// left goes to clang (OpenCL C) or is an error (SPIR). Bad values append a
// message and set the error flag; parsing goes on, so one call can report
// several messages.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "ocl_compiler.h"

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace pxc {
namespace ocl {

enum class InputLanguage { OpenCLC = 0, SPIR = 1, SPIRV = 2 };

struct OCLVersion {
  uint32_t Major;
  uint32_t Minor; // tenths: 0, 10, 20
  uint32_t value() const { return Major * 100 + Minor; }
};

class OCLOptions {
public:
  // Parses Request.options; may OR bits into Request.memoryTransferFlags.
  void parse(OCLBuildRequest &Request);

  // True when Text (an option with a blank on each side) occurs; with Remove
  // it also deletes every occurrence and its leading blank.
  bool takeFlag(llvm::StringRef Text, bool Remove);
  // The decimal int after Text (up to the next blank), or Default when Text
  // does not occur. A missing, malformed or negative value is reported.
  int takeIntValue(llvm::StringRef Text, int Default);
  void takeUniformWorkGroupSize();

  std::string Remaining;
  std::string Messages;
  bool Error = false;
  InputLanguage Language = InputLanguage::OpenCLC;
  OCLVersion CLVersion = {1, 20};
  OCLVersion SPIRVersion = {1, 20};
  int HeaderMode = 2;
  bool Debug = false;
  bool DebugLinesOnly = false;
  bool UniformWorkGroupSize = true;
  bool CreateLibrary = false;
  bool OptDisabled = false;
  bool FiniteMathNoInfs = false;
  bool FiniteMathNoNaNs = false;
  bool UnsafeMath = false;
  bool MadEnabled = true;
  bool Recompile = false;
  bool FP64 = false;
  int UnrollThreshold = 0;
  uint32_t SharedRegisters = 0;
  uint32_t TempRegisters = 0;
  int LocalMemoryAlignment = 1;

private:
  // The value after the option at Pos (of length Len), up to the next blank.
  llvm::StringRef valueAt(size_t Pos, size_t Len) const;
  void parseCLStd();
  void parseSPIRStd();
  void parseInputLanguage();
  void parseTableOption(llvm::StringRef Option, bool IsList, uint32_t &Flags);
};

} // namespace ocl
} // namespace pxc
