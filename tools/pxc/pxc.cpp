//===- pxc.cpp - Compile an OpenCL C file through the compiler's entries --===//
//
// pxc [--fp64] [--zyt] [--debug-info] [-c] [-o out.bc] file.cl [OpenCL build options...]
// pxc [--spec id=value]... file.spv -x spirv [options...]
// pxc file.ll -x spir [options...]
// pxc --print-builtin-declarations [--fp64]
// pxc shader.<vert|tesc|tese|geom|frag|comp> [options]   (GLSLMode.cpp)
//
// Reads file.cl ("-" for standard input), or SPIR-V words or SPIR bitcode
// (named by "-x spirv" or "-x spir" among the options; --spec gives a
// specialisation constant's value) and builds it with OCLBuildProgram into
// an executable, finalises every kernel with OCLFinaliseKernel and prints,
// per kernel, its listing, its input map and its compile log. With -c, or
// with -o, it only compiles (OCLCompileProgram), parses the stored bitcode
// back, verifies it and writes it to out.bc when asked. The build log goes
// to standard error, with the file's name where clang names the program.
// --debug-info sets the request's debug bit, as the runtime does for a
// program built with debug information (the option word "-g" is dropped).
// The exit status is the driver's (or finalisation's) status, or 1 when pxc
// itself fails.
//
// --print-builtin-declarations prints the declaration text the compiler
// carries, so that stock clang can compile a program the way we do.
//
//===----------------------------------------------------------------------===//
#include "GLSLMode.h"
#include "ocl_compiler.h"

#include "api/ocl/OCLBuiltinDeclarations.h"
#include "api/ocl/OCLProgramRelease.h"
#include "polyvex_listing/PolyvexListing.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace llvm;

namespace {

constexpr char MainSourceName[] = "BuildGroup_0:";

void usage() {
  errs() << "usage: pxc [--fp64] [--zyt] [--debug-info] [-c] [-o out.bc] file.cl [OpenCL build "
            "options...]\n"
            "       pxc [--spec id=value]... file.spv -x spirv [options...]\n"
            "       pxc file.ll -x spir [options...]\n"
            "       pxc --print-builtin-declarations [--fp64]\n"
            "       pxc shader.<vert|tesc|tese|geom|frag|comp> [GLSL options]\n"
            "OpenCL build options are clang's: -D name[=value], -I folder (headers\n"
            "for #include <x.h> and \"x.h\"), -cl-std=CL<n>, -cl-* and -W options.\n"
            "Quoted includes look beside the source file first.\n";
}

// clang names the program "BuildGroup_0"; the user knows it by its file.
std::string withFileName(StringRef Log, StringRef File) {
  std::string Result;
  while (!Log.empty()) {
    auto [Line, Rest] = Log.split('\n');
    if (Line.startswith(MainSourceName))
      Result += (File + ":" + Line.drop_front(std::strlen(MainSourceName))).str();
    else
      Result += Line.str();
    if (Log.size() > Line.size())
      Result += '\n';
    Log = Rest;
  }
  return Result;
}

// The hardware code read back into records (its layout is in
// kld_polyvex.h), listed as the writer's records are.
std::string listHardwareCode(const PolyvexHwProgram &Hw) {
  const auto *Description = static_cast<const PolyvexHwDescription *>(Hw.description);
  if (!Hw.code || !Description)
    return "hardware code none\n";
  const auto *Words = static_cast<const uint32_t *>(Hw.code);
  const size_t Count = Description->codeSize / 4;
  if (Count < 2 || Words[0] != KLD_HW_CODE_MAGIC)
    return "hardware code unreadable\n";
  std::vector<PolyvexInst> Records(Words[1]);
  size_t At = 2;
  for (PolyvexInst &R : Records) {
    std::memset(&R, 0, sizeof(R));
    if (At + KLD_HW_CODE_RECORD_WORDS > Count)
      return "hardware code truncated\n";
    R.precise = uint8_t(Words[At + 4]);
    R.opcode = Words[At];
    R.flagWord = Words[At + 1];
    R.flags2 = Words[At + 2];
    R.auxiliaryWord = Words[At + 3];
    const uint32_t Destinations = Words[At + 5], Sources = Words[At + 6];
    At += KLD_HW_CODE_RECORD_WORDS;
    if (Destinations > 2 || Sources > POLYVEX_MAX_SOURCES ||
        At + (Destinations + Sources) * KLD_HW_CODE_OPERAND_WORDS > Count)
      return "hardware code truncated\n";
    PolyvexOperand *Operands[2 + POLYVEX_MAX_SOURCES] = {&R.dest, &R.dest2};
    for (uint32_t S = 0; S != Sources; ++S)
      Operands[Destinations + S] = &R.src[S];
    for (uint32_t O = 0; O != Destinations + Sources; ++O, At += KLD_HW_CODE_OPERAND_WORDS) {
      PolyvexOperand &Op = *Operands[O];
      Op.regKind = Words[At];
      Op.bank = Words[At + 1];
      Op.regNumber = Words[At + 2];
      Op.dataType = Words[At + 3];
      Op.swizzle = uint16_t(Words[At + 4]);
      Op.flags = uint8_t(Words[At + 4] >> 16);
      Op.indexKind = Words[At + 5];
      Op.indexRegister = Words[At + 6];
      Op.indexScale = Words[At + 7];
    }
  }
  for (size_t I = 0; I != Records.size(); ++I) {
    Records[I].next = I + 1 != Records.size() ? &Records[I + 1] : nullptr;
    Records[I].prev = I ? &Records[I - 1] : nullptr;
  }
  return "hardware code " + std::to_string(Description->codeSize) + " bytes\n" +
         pxc::listing::listInsts(Records.empty() ? nullptr : Records.data());
}

// Finalises every kernel of the executable and prints what it became.
int finaliseAndPrint(ComputeProgram &Program) {
  int Exit = OCL_STATUS_SUCCESS;
  for (uint32_t K = 0; K != Program.kernelCount; ++K) {
    ComputeKernel &Kernel = Program.kernels[K];
    const int Status = OCLFinaliseKernel(&Program, K);
    outs() << "kernel " << K << " " << (Kernel.name ? Kernel.name : "<unnamed>") << "\n";
    outs() << pxc::listing::listKernel(Kernel, pxc::listing::RecordFlavour::OpenCL);
    outs() << listHardwareCode(Kernel.hwProgram);
    outs() << "input map " << Kernel.bindingCountA << " + " << Kernel.bindingCountB << "\n";
    const auto *Map = static_cast<const OCLInputMapEntry *>(Kernel.bindings);
    for (uint32_t I = 0; Map && I != Kernel.bindingCountA + Kernel.bindingCountB; ++I)
      outs() << "  " << I << ": kind " << Map[I].kind << " index " << int32_t(Map[I].index)
             << " sub " << int32_t(Map[I].subIndex) << " flag " << Map[I].flag << "\n";
    outs() << "compile log:\n" << (Kernel.compileLog ? Kernel.compileLog : "");
    if (Status != OCL_STATUS_SUCCESS) {
      errs() << "pxc: kernel " << K << " was not finalised (status " << Status << ")\n";
      Exit = Status;
    }
  }
  return Exit;
}

} // namespace

int main(int argc, char **argv) {
  // A shader file selects the GLSL mode, whose options are its own.
  for (int I = 1; I < argc; ++I)
    if (pxc::tool::glslStageOfPath(argv[I]) >= 0)
      return pxc::tool::runGLSLMode(argc, argv);
  StringRef Input, Output;
  std::string Options;
  bool FP64 = false, Is32Bit = false, PrintDeclarations = false, CompileOnly = false,
       DebugInfo = false;
  std::vector<OCLSpecConstant> SpecConstants;
  for (int I = 1; I < argc; ++I) {
    const StringRef Arg = argv[I];
    if (Arg == "--fp64") {
      FP64 = true;
    } else if (Arg == "--print-builtin-declarations") {
      PrintDeclarations = true;
    } else if (Arg == "--zyt") {
      Is32Bit = true;
    } else if (Arg == "--debug-info") {
      DebugInfo = true;
    } else if (Arg == "--spec" && I + 1 < argc) {
      auto [Id, Value] = StringRef(argv[++I]).split('=');
      OCLSpecConstant Constant = {};
      if (Id.getAsInteger(0, Constant.id) || Value.getAsInteger(0, Constant.value)) {
        errs() << "pxc: --spec takes id=value, not '" << argv[I] << "'\n";
        return 1;
      }
      SpecConstants.push_back(Constant);
    } else if (Arg == "-o" && I + 1 < argc) {
      Output = argv[++I];
      CompileOnly = true;
    } else if (Arg == "-c") {
      CompileOnly = true;
    } else if (Arg == "--help" || Arg == "-h") {
      usage();
      return 0;
    } else if (Input.empty() && (Arg == "-" || Arg.endswith(".cl") || Arg.endswith(".spv") ||
                                 Arg.endswith(".bc") || Arg.endswith(".ll"))) {
      Input = Arg;
    } else {
      if (!Options.empty())
        Options += ' ';
      Options += Arg.str();
    }
  }
  if (PrintDeclarations) {
    outs() << (FP64 ? pxc::ocl::BuiltinDeclarationsFP64 : pxc::ocl::BuiltinDeclarations);
    return 0;
  }
  if (Input.empty()) {
    usage();
    return 1;
  }
  ErrorOr<std::unique_ptr<MemoryBuffer>> Source = MemoryBuffer::getFileOrSTDIN(Input);
  if (!Source) {
    errs() << "pxc: cannot read " << Input << ": " << Source.getError().message() << "\n";
    return 1;
  }
  // The buffer ends in a NUL, which the size does not count.
  const StringRef Text = (*Source)->getBuffer();

  // The library sees the text only; tell it the source's folder, where
  // clang looks first for a quoted include. The option text is split at
  // blanks, so a folder with one cannot be named.
  if (Input.endswith(".cl")) {
    SmallString<256> Folder(sys::path::parent_path(Input));
    if (!Folder.empty() && !sys::fs::make_absolute(Folder) &&
        Folder.find_first_of(" \t\n\v\f\r") == StringRef::npos)
      Options = ("-iquote" + Folder + (Options.empty() ? "" : " ") + Options).str();
  }

  ComputeProgram Program = {};
  OCLBuildRequest Request = {};
  Request.source = Text.data();
  Request.sourceSize = uint32_t(Text.size());
  Request.options = Options.c_str();
  Request.flags0 = DebugInfo ? OCL_FLAGS0_DEBUG : 0;
  Request.flags1 = Is32Bit ? OCL_FLAGS1_32BIT_DEVICE : 0;
  Request.flags2 = FP64 ? OCL_FLAGS2_FP64 : 0;
  Request.program = &Program;
  Request.specConstantCount = uint32_t(SpecConstants.size());
  Request.specConstants = SpecConstants.data();
  // The runtime asks for the compile log of every kernel.
  Request.deviceFlags = CompileOnly ? 0 : 0x80;
  const int Status = CompileOnly ? OCLCompileProgram(&Request) : OCLBuildProgram(&Request);
  if (Program.log)
    errs() << withFileName(Program.log, Input == "-" ? "<stdin>" : Input);
  std::free(Program.log);
  Program.log = nullptr;
  if (!CompileOnly) {
    int Exit = Status;
    if (Status == OCL_STATUS_SUCCESS)
      Exit = finaliseAndPrint(Program);
    pxc::ocl::releaseOpenCLProgram(Program);
    return Exit;
  }

  int Exit = Status;
  if (Status == OCL_STATUS_SUCCESS) {
    const StringRef Bitcode(reinterpret_cast<const char *>(Program.bitcode), Program.bitcodeSize);
    LLVMContext Context;
    Expected<std::unique_ptr<Module>> M =
        parseBitcodeFile(MemoryBufferRef(Bitcode, "stored module"), Context);
    if (!M) {
      errs() << "pxc: the stored module does not parse: " << toString(M.takeError()) << "\n";
      Exit = 1;
    } else if (verifyModule(**M, &errs())) {
      errs() << "pxc: the stored module does not verify\n";
      Exit = 1;
    } else if (!Output.empty()) {
      std::error_code EC;
      raw_fd_ostream OS(Output, EC);
      if (EC) {
        errs() << "pxc: cannot write " << Output << ": " << EC.message() << "\n";
        Exit = 1;
      } else {
        OS << Bitcode;
      }
    }
  }
  std::free(Program.bitcode);
  return Exit;
}
