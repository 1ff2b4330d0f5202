//===- SPIRVMutationRun.cpp - Count what mutated SPIR-V does --------------===//
//
//   spirv_mutation_run [--vulkan] FIRST-SEED COUNT MODULE.spv...
//   spirv_mutation_run --one SEED MODULE.spv   (in this process, with the
//                                              translator's messages)
//   spirv_mutation_run --write SEED MODULE.spv OUT   (the mutation's bytes,
//                                              to keep as a finding)
// Feeds COUNT mutations of each module (seeds FIRST-SEED on) to the OpenCL
// entries, or with --vulkan to the Vulkan SPIR-V reader and then the whole
// Vulkan compile (where a broken check of its fuzz target aborts), each in
// a child process, and prints every mutation that ended its child by a
// signal ("module seed signal"), then the totals.
//
//===----------------------------------------------------------------------===//
#include "SPIRVMutations.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace pxc::spvfuzz;

int main(int Argc, char **Argv) {
  if (Argc == 4 && std::string(Argv[1]) == "--one") {
    const std::vector<uint32_t> Words =
        mutateSPIRV(readSPIRVFile(Argv[3]), uint32_t(std::strtoul(Argv[2], nullptr, 0)));
    ComputeProgram Program = {};
    const int Status = compileSPIRV(Words, Program);
    std::printf("status %d: %s\n", Status, Program.log ? Program.log : "");
    return 0;
  }
  if (Argc == 5 && std::string(Argv[1]) == "--write") {
    const std::vector<uint32_t> Words =
        mutateSPIRV(readSPIRVFile(Argv[3]), uint32_t(std::strtoul(Argv[2], nullptr, 0)));
    std::FILE *Out = std::fopen(Argv[4], "wb");
    if (!Out || std::fwrite(Words.data(), 4, Words.size(), Out) != Words.size() ||
        std::fclose(Out) != 0) {
      std::fprintf(stderr, "%s: cannot write %s\n", Argv[0], Argv[4]);
      return 2;
    }
    return 0;
  }
  Road Via = Road::OpenCL;
  if (Argc > 1 && std::string(Argv[1]) == "--vulkan") {
    Via = Road::VulkanReader;
    --Argc;
    ++Argv;
  }
  if (Argc < 4) {
    std::fprintf(stderr, "usage: %s [--vulkan] FIRST-SEED COUNT MODULE.spv...\n", Argv[0]);
    return 2;
  }
  const uint32_t First = uint32_t(std::strtoul(Argv[1], nullptr, 0));
  const uint32_t Count = uint32_t(std::strtoul(Argv[2], nullptr, 0));
  unsigned Runs = 0, Signalled = 0, Failed = 0;
  for (int A = 3; A < Argc; ++A) {
    const std::vector<uint32_t> Words = readSPIRVFile(Argv[A]);
    if (Words.empty()) {
      std::fprintf(stderr, "%s: cannot read\n", Argv[A]);
      return 2;
    }
    // The module itself must compile (read), or its mutations say little.
    if (Via == Road::VulkanReader) {
      if (!readWithVulkanReader(Words)) {
        std::fprintf(stderr, "%s: the reader refuses it\n", Argv[A]);
        return 1;
      }
    } else {
      ComputeProgram Program = {};
      if (const int Status = compileSPIRV(Words, Program)) {
        std::fprintf(stderr, "%s: status %d: %s\n", Argv[A], Status,
                     Program.log ? Program.log : "");
        return 1;
      }
      std::free(Program.bitcode);
      std::free(Program.log);
    }
    std::string Name = Argv[A];
    Name = Name.substr(Name.find_last_of('/') + 1);
    for (uint32_t Seed = First; Seed != First + Count; ++Seed) {
      int Signal = 0;
      ++Runs;
      switch (runInChild(mutateSPIRV(Words, Seed), Signal, Via)) {
      case ChildEnd::Returned:
        break;
      case ChildEnd::Signalled:
        ++Signalled;
        std::printf("%s %u %d\n", Name.c_str(), Seed, Signal);
        std::fflush(stdout);
        break;
      case ChildEnd::Failed:
        ++Failed;
        std::printf("%s %u failed\n", Name.c_str(), Seed);
        break;
      }
    }
  }
  std::printf("runs %u signalled %u failed %u\n", Runs, Signalled, Failed);
  return 0;
}
