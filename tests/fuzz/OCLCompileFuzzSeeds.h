//===- OCLCompileFuzzSeeds.h - Seeds of the OpenCL fuzzer -------*- C++ -*-===//
//
// The seeds of the OpenCL compile fuzz target: the realistic kernels of
// tests/bench/ocl_kernels under several option strings, and small programs
// that each reach one path of the driver (option errors, clang errors, the
// 1.x pre-pass, caller headers, the FP_CONTRACT pragma, libraries).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

namespace pxc {
namespace oclfuzz {

struct FuzzSeed {
  std::string Name;
  std::string Input; // in the format of OCLCompileFuzzTarget.h
  int Status;        // what OCLCompileProgram returns for it
};

// The seeds, reading the kernels from KernelDir (each *.cl file).
std::vector<FuzzSeed> makeFuzzSeeds(const std::string &KernelDir);

// Option words the mutator splices into option strings.
const std::vector<std::string> &fuzzOptionWords();

} // namespace oclfuzz
} // namespace pxc
