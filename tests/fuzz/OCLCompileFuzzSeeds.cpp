//===- OCLCompileFuzzSeeds.cpp - Seeds of the OpenCL fuzzer ---------------===//
//
// See OCLCompileFuzzSeeds.h.
//
//===----------------------------------------------------------------------===//
#include "OCLCompileFuzzSeeds.h"

#include "OCLCompileFuzzTarget.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace pxc {
namespace oclfuzz {

namespace {

// Turns a table of small programs and the .cl files of a directory into fuzz inputs, each with a
// name and the status the compile should return. makeFuzzSeeds emits the table first and then
// three variants of each kernel file, encoding all but the rows without options through makeInput.
// The order of the result is stable for a given directory, and the replay test and the corpus
// writer number seeds by it. The option words are a separate list, which the replay test's mutator
// draws from.
std::vector<std::string> listKernelFiles(const std::string &Dir) {
  std::vector<std::string> Files;
  // A directory that cannot be opened gives an empty list and no error. makeFuzzSeeds then returns
  // just the 17 rows of the table, which the replay test notices because it asserts more than 20
  // seeds.
  if (DIR *D = opendir(Dir.c_str())) {
    while (dirent *Entry = readdir(D)) {
      std::string Name = Entry->d_name;
      // The size test keeps Name.size() - 3 from wrapping below zero on short entries such as "."
      // and also drops a file named just ".cl". "a.cl" is the shortest kind of name that passes.
      if (Name.size() > 3 && Name.compare(Name.size() - 3, 3, ".cl") == 0)
        Files.push_back(Name);
    }
    closedir(D);
  }
  // readdir promises no order. Sorting keeps each kernel at the same index, on which the generator
  // state behind a replayed mutation depends.
  std::sort(Files.begin(), Files.end());
  return Files;
}

// Options may be null, which is not the same as "": null leaves the NUL out of the input, so the
// request carries no option string at all.
struct SmallSeed {
  const char *Name;
  uint8_t Flags;
  const char *Options;
  const char *Source;
  int Status;
};

// Status must match what the compile returns for the row, since the replay test compares them. A
// row added in the middle shifts the index of later seeds and so changes their mutations. The
// header row needs flag 4, which supplies fuzz_common.h; with -DN=4 its fuzzTwice(N) is 4 * 2.5 =
// 10.
const SmallSeed SmallSeeds[] = {
    {"plain", 0, "", "kernel void k(global int *p) { p[get_global_id(0)] = 1; }\n", 0},
    {"cl11-barrier", 0, "-cl-std=CL1.1",
     "kernel void k(global int *p, local int *l) {\n  l[0] = p[0];\n"
     "  barrier(CLK_LOCAL_MEM_FENCE);\n  p[1] = l[0] + (int)get_local_size(0);\n}\n",
     0},
    {"cl10-printf", 1, "-cl-std=CL1.0",
     "kernel void k(global float *f) { f[0] = mad(f[1], f[2], f[3]); }\n", 0},
    {"cl20-atomics", 2, "-cl-std=CL2.0 -cl-fast-relaxed-math",
     "kernel void k(global atomic_int *a, global double *d) {\n"
     "  atomic_fetch_add_explicit(a, 1, memory_order_relaxed, memory_scope_device);\n"
     "  d[0] = sqrt(d[1]);\n  printf(\"%d\\n\", 5);\n}\n",
     0},
    {"cl30", 0, "-cl-std=CL3.0 -g",
     "kernel void k(global float4 *v) { v[0] = v[1].wzyx * 2.0f; }\n", 0},
    {"header", 4, "-DN=4 -I.",
     "#include \"fuzz_common.h\"\nkernel void k(global FuzzPair *p) {\n"
     "  p[0].a = (float4)(fuzzTwice(N));\n  p[0].b[2] = N;\n}\n",
     0},
    {"missing-header", 0, "", "#include \"nowhere.h\"\nkernel void k() {}\n", 3},
    {"fp-contract", 0, "-cl-mad-enable",
     "#pragma OPENCL FP_CONTRACT OFF\nkernel void k(global float *f) { f[0] = f[1] * f[2] + f[3]; "
     "}\n",
     0},
    {"library", 0, "-create-library -cl-opt-disable", "int helper(int x) { return x * 3; }\n", 0},
    {"warning", 0, "-Wall", "kernel void k() { int unused; }\n", 0},
    {"syntax-error", 0, "", "kernel void k(global int *p) { p[0] = ; }\n", 3},
    {"undeclared", 0, "-cl-std=CL1.1", "kernel void k(global int *p) { p[0] = nosuch(1); }\n", 3},
    {"bad-option", 0, "-cl-std=CL9.9 -foo", "kernel void k() {}\n", 6},
    {"bad-number", 0, "-num-temp-regs x -dma-persistence=", "kernel void k() {}\n", 6},
    {"denorms", 1, "-cl-denorms-are-zero -cl-finite-math-only -cl-unsafe-math-optimizations",
     "kernel void k(global float *f) { f[0] = native_exp(f[1]) / f[2]; }\n", 0},
    {"no-options", 0, nullptr, "kernel void k(global char *c) { c[0] = 'x'; }\n", 0},
    {"empty", 0, "", "", 0},
};

} // namespace

// makeInput(1, "-g", "x") gives the five bytes 01 '-' 'g' 00 'x'. Options must hold no NUL of its
// own, as the target splits at the first one and would take the remainder for source.
std::string makeInput(uint8_t Flags, const std::string &Options, const std::string &Source) {
  std::string Input(1, char(Flags));
  Input += Options;
  // This has to be a character: appending the literal "\0" would add nothing, and options and
  // source would run together.
  Input += '\0';
  Input += Source;
  return Input;
}

// The mutator picks with Random() % size, so the list must not become empty, and changing its
// length changes which words a fixed generator picks. Some entries are deliberately incomplete,
// such as "-D" or "-num-temp-regs", and take whatever follows them in the option string as their
// neighbour.
const std::vector<std::string> &fuzzOptionWords() {
  static const std::vector<std::string> Words = {"-cl-std=CL1.0",
                                                 "-cl-std=CL1.1",
                                                 "-cl-std=CL1.2",
                                                 "-cl-std=CL2.0",
                                                 "-cl-std=CL3.0",
                                                 "-cl-mad-enable",
                                                 "-cl-fast-relaxed-math",
                                                 "-cl-opt-disable",
                                                 "-cl-denorms-are-zero",
                                                 "-cl-finite-math-only",
                                                 "-cl-no-signed-zeros",
                                                 "-cl-kernel-arg-info",
                                                 "-g",
                                                 "-debug-lines-only",
                                                 "-w",
                                                 "-Werror",
                                                 "-create-library",
                                                 "-enable-link-options",
                                                 "-D",
                                                 "-DX=1",
                                                 "-I",
                                                 "-x spir",
                                                 "-x",
                                                 "-dma-persistence=3",
                                                 "-num-temp-regs",
                                                 "64",
                                                 "-num-shared-regs",
                                                 "-unroll-threshold",
                                                 "-lm-alignment-dwords=",
                                                 "-cl-ext=+all",
                                                 "-cl-uniform-work-group-size",
                                                 "-cl-single-precision-constant",
                                                 "\"",
                                                 "'",
                                                 "\\",
                                                 "--",
                                                 "=",
                                                 ","};
  return Words;
}

std::vector<FuzzSeed> makeFuzzSeeds(const std::string &KernelDir) {
  std::vector<FuzzSeed> Seeds;
  for (const SmallSeed &S : SmallSeeds) {
    // A row without options is built by hand because makeInput would add the NUL.
    if (S.Options)
      Seeds.push_back({S.Name, makeInput(S.Flags, S.Options, S.Source), S.Status});
    else
      Seeds.push_back({S.Name, std::string(1, char(S.Flags)) + S.Source, S.Status});
  }
  // Entry 0 stays empty: the loop below treats index 0 as the plain variant and adds neither a
  // name suffix nor an option for it.
  const char *KernelOptions[] = {"", "-cl-std=CL1.1", "-cl-std=CL2.0"};
  for (const std::string &File : listKernelFiles(KernelDir)) {
    std::ifstream In(KernelDir + "/" + File, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    // A program split over headers finds them as its application's build
    // would, through -I.
    const std::string Include = "-I" + KernelDir;
    // For a.cl the variants are "a.cl" with flags 0, "a.cl -cl-std=CL1.1" with flags 1 for a
    // 32-bit device, and "a.cl -cl-std=CL2.0" with flags 0. All three expect status 0, so a kernel
    // put into the directory has to compile under each of them.
    for (unsigned I = 0; I < 3; ++I)
      Seeds.push_back(
          {File + (I ? std::string(" ") + KernelOptions[I] : std::string()),
           makeInput(uint8_t(I == 1 ? 1 : 0),
                     (I ? std::string(KernelOptions[I]) + " " : "") + Include, Text.str()),
           0});
  }
  return Seeds;
}

} // namespace oclfuzz
} // namespace pxc
