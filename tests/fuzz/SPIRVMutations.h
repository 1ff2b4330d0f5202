//===- SPIRVMutations.h - Word mutations of SPIR-V modules ------*- C++ -*-===//
//
// Deterministic mutations of valid SPIR-V modules for two roads: the input
// check of the OpenCL entries and the Vulkan SPIR-V reader. Each seed names
// one mutated module. Shared by the mutation run
// (scripts/spirv-mutation-run.sh) and the ctest that replays the mutations
// that once ended the process.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "ocl_compiler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pxc {
namespace spvfuzz {

// The module's words; empty when the file cannot be read.
std::vector<uint32_t> readSPIRVFile(const std::string &Path);

// Words with one to three edits: a random word, a small value (an id or an
// enumerant), a flipped bit, a new opcode or word count, or another word of
// the module. The header stays as it is.
std::vector<uint32_t> mutateSPIRV(const std::vector<uint32_t> &Words, uint32_t Seed);

// Compiles the words as a SPIR-V module through OCLCompileProgram into
// Program; returns its status.
int compileSPIRV(const std::vector<uint32_t> &Words, ComputeProgram &Program);

// Reads the words with the Vulkan SPIR-V reader into a module and destroys
// it; returns the read's result.
bool readWithVulkanReader(const std::vector<uint32_t> &Words);

// Compiles the words through the whole Vulkan compile, with a pipeline
// layout made from the module's own decorations (SpvCompileFuzzTarget);
// false when the compile broke one of that target's checks.
bool compileWithVulkanRoad(const std::vector<uint32_t> &Words);

// How one mutated module ended, run in a child process.
enum class ChildEnd { Returned, Signalled, Failed };

// The road a mutated module takes.
enum class Road { OpenCL, VulkanReader };

// Hands the words to OCLCompileProgram and OCLGetSPIRVSpecConstInfo, or to
// the Vulkan reader and BILParseStream, in a child process; Signal is the signal that ended it.
ChildEnd runInChild(const std::vector<uint32_t> &Words, int &Signal, Road Via = Road::OpenCL);

} // namespace spvfuzz
} // namespace pxc
