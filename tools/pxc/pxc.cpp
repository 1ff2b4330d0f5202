//===- pxc.cpp - Build OpenCL C, SPIR and SPIR-V through the compiler ------===//
//
// The compiler's command-line driver, with clang's habits: the input kind
// from the file's extension unless -x names it, -c and -o as clang takes
// them, --emit for what -o receives, diagnostics on standard error, and a
// documented exit status (see the help text, which is the reference). A
// shader file (.vert .tesc .tese .geom .frag .comp) selects the GLSL mode
// of GLSLMode.cpp, whose options are its own.
//
// A build runs OCLBuildProgram, finalises every kernel with
// OCLFinaliseKernel and prints per kernel its listing, its hardware code's
// size, its input map and its compile log. A compile (-c, or an output of
// LLVM IR or bitcode) runs OCLCompileProgram, parses the stored bitcode
// back and verifies it.
//
//===----------------------------------------------------------------------===//
#include "GLSLMode.h"
#include "KernelReport.h"
#include "VulkanMode.h"
#include "ocl_compiler.h"

#include "api/ocl/OCLBuiltinDeclarations.h"
#include "api/ocl/OCLProgramRelease.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/StringSwitch.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Config/llvm-config.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// pxc's own failures; the others are the library's statuses.
constexpr int ExitUsage = 1;

// Both .bc and .ll files count as SPIR, and standard input counts as OpenCL C unless -x says
// otherwise. LLVM and Bitcode are the outputs of a compile, while Listing, Binary and None need a
// full build. parseOptions enforces that split, and finishCompile and finishBuild rely on it.
enum class InputKind { OpenCLC, SPIR, SPIRV };
enum class Emit { Listing, LLVM, Bitcode, Binary, None };

// One raw string, printed exactly as typed. The option names, extensions and exit statuses in it
// are written by hand, so a change to parseOptions, kindOfPath, emitOfPath or the statuses main
// returns has to be carried over here.
void printHelp(raw_ostream &OS) {
  OS << R"(OVERVIEW: pxc - build OpenCL C, SPIR or SPIR-V kernels (or compile a GLSL shader)
with the mivo compiler and its back end

USAGE: pxc [options] <input> [OpenCL build options...]
       pxc <shader.vert|tesc|tese|geom|frag|comp> [GLSL options]
       pxc --binary-in=<shader binary> [--binary-recompile]
       pxc --vulkan [Vulkan options] <shader.spv>...

The input kind comes from the extension unless -x names it: .cl OpenCL C,
.spv SPIR-V, .bc and .ll SPIR (LLVM bitcode or text); "-" reads OpenCL C
from standard input. A build finalises every kernel and prints, per
kernel, its listing, its hardware code's size, its input map and its
compile log on standard output; the build log goes to standard error.

OPTIONS:
  -h, --help             Print this help on standard output
  --version              Print the version
  -x <cl|spir|spirv>     Read the input as OpenCL C, SPIR or SPIR-V
  -c                     Compile only (no kernels generated); without -o the
                         module goes to <input stem>.bc in the current folder
  -o <file>              Write the output to <file> instead of printing the
                         listing; what is written follows --emit, else the
                         extension: .ll LLVM IR, .bc bitcode, .bin binary,
                         anything else the listing
  --emit=<kind>          listing: the build's listing (as printed)
                         llvm:    the compiled module as LLVM IR text
                         bc:      the compiled module as LLVM bitcode
                         binary:  the built executable's stored module
                         none:    nothing; every kernel is still built and
                                  finalised, and failures are reported
  --verbose              List long tables whole (input ranges) and the
                         hardware code read back record by record
  --fp64                 The device supports double precision (cl_khr_fp64)
  --zyt                  Build for a 32-bit device (triple zyt, not zyt64)
  --debug-info           Build with debug information, as the runtime does
                         for -g (source lines in the listing)
  --spec <id>=<value>    Value of a SPIR-V specialisation constant
  --print-builtin-declarations
                         Print the built-in declarations the compiler gives
                         OpenCL C, so that stock clang can compile alike

OpenCL build options are clang's and the runtime's: -D name[=value],
-I folder (quoted includes look beside the source file first),
-cl-std=CL<n>, -cl-* and -W options.

EXIT STATUS:
  0  success (warnings allowed)
  1  usage error, or a file that cannot be read or written
  2  a kernel was not written or not finalised (a construct not supported
     yet, or a back-end failure; the build log says which)
  3  the build failed (errors in the source)
  6  an invalid build option
  7  an input that is not valid SPIR or SPIR-V
GLSL mode: 0 success, 1 usage or file error, 2 the compile failed,
  3 the module failed the verifier at a --print-ir point, 4 a shader binary
  that fails validation or cannot be read back (the validation message and
  the status on standard error). The stage comes from the extension; the
  log goes to standard error. GLSL options:
  --interface-table     print the program's interface entries
  --output-slots        print the program's output slots
  --es                  GLSL ES (also chosen by "#version 100" or "... es")
  --patch-size=<n>      output control points of a tessellation control
                        shader, as the driver passes them (default 3)
  --geometry-input-limit=<n>
                        vertices a geometry shader may read (default 6)
  --options=<word>      the compiler data's option word
  --target-limit=<n>    the target limit word (default 50)
  --sample-shading=<n>  the fragment shader runs per sample (n > 0)
  --frag-coord-adjust=<word>, --blend-format=<code>, --stage-options=<word>,
  --filter-emulation-all, --outputs-to-memory, --fold-vertex-outputs,
  --forward-primitive-id, --sampler-index-propagation,
  --no-whole-program-checks, --fact-flags=<word>
                        the request and driver settings of the same names
  --print-ir=<point>    print the module at one point of the compile and
                        stop: translation, first-pipeline, context, writer
  --print-passes        list the passes run, on standard error
  --intermediate-out=<file>, --intermediate-in=<file>
                        write the intermediate's module part; compile again
                        from an intermediate whose module part is the file
  The shader-binary cache, as the graphics driver uses it:
  --binary-out=<file>   after a successful compile, write its shader binary
  --binary-in=<file>    read a shader binary back without compiling: validate
                        it and print its general information, each compiled
                        shader's listing and its intermediate's tokens
  --binary-recompile    with --binary-in: compile each shader again from its
                        intermediate and print only the new programs
Vulkan mode (--vulkan): 0 the program (or a dump point) was printed,
  1 usage or file error, or a module the compile refuses (its messages on
  standard error). The layout comes from the module's DescriptorSet and
  Binding decorations; the stage and entry point default to the first
  entry point's. Several modules are the graphics stages of one pipeline
  (one per stage): they compile last stage first with one request, whose
  stage mask comes from their stages unless --stage-mask gives one, so
  that each stage sees what the next one reads; each stage's program
  follows a "stage <n>: <file>" line. The dump points and --steps then
  apply to the first stage; --stage and --entry take a single module.
  --stage <0-11>, --entry <name>, --spec <id>=<value> (repeatable),
  --stage-mask, --subgroup-size, --sample-count, --options <n>: the request
  --viewport-index-input     the fragment stage reads the viewport index
  --depth-attachment <n>, --stencil-attachment <n>, --depth-format <code>:
                             the depth and stencil input attachments (none
                             by default) and the depth attachment's format
  --bounded-storage-buffer-pointers, --image-bounds-checks,
  --2d-view-of-3d=<0|1|2>, --default-sampler <word>: the request options
  --sampler-conversion=<set>:<binding>:<model>
                             the binding's immutable samplers convert with
                             the model (0-4)
  --z-slice-view=<set>:<binding>:<offset>
                             the binding is a 2D view of a 3D image whose
                             z slice is at the constant-buffer offset
  --dump-spirv-model[=read]  print the model the reader built
  --dump-spirv-model=steps   print the model after the transformation steps
  --steps=<list>             run only these steps (as 5,8-10), in table order
  --print-ir=translation     print the translated LLVM module
  --any-hit <module>         the any-hit shader an intersection shader runs with
  --extract-entry-point=<name> -o <file> [--strip-debug] [--query-only]
                             compile nothing: write the module cut down to
                             the entry point of the name (and --stage), and
                             print its tessellation primitive; a name no
                             entry point has is refused (status 1)
)";
}

void printVersion(raw_ostream &OS) {
  // The version string is a macro from LLVM's configuration header, so it names the LLVM that pxc
  // was compiled against.
  OS << "pxc (mivo compiler driver)\n"
     << "LLVM version " << LLVM_VERSION_STRING << "\n"
     << "Targets: zyt64 (default), zyt (--zyt)\n";
}

// The parsed command line. Input is a view into argv, while Output and BuildOptions own their
// text. Kind and EmitKind start empty; once parseOptions has returned true without
// PrintDeclarations, both are set, and the later functions dereference them without a check.
struct Options {
  StringRef Input;
  std::string Output;
  std::optional<InputKind> Kind;
  std::optional<Emit> EmitKind;
  std::string BuildOptions;
  std::vector<OCLSpecConstant> SpecConstants;
  bool FP64 = false, Is32Bit = false, PrintDeclarations = false, CompileOnly = false,
       DebugInfo = false, Verbose = false;
};

// The match is exact and case-sensitive. An unknown name gives nullopt, which parseOptions turns
// into a usage error.
std::optional<InputKind> kindOfName(StringRef Name) {
  return StringSwitch<std::optional<InputKind>>(Name)
      .Case("cl", InputKind::OpenCLC)
      .Case("spir", InputKind::SPIR)
      .Case("spirv", InputKind::SPIRV)
      .Default(std::nullopt);
}

std::optional<InputKind> kindOfPath(StringRef Path) {
  // Tested before the extension, because "-" has none and would otherwise be refused as unknown.
  if (Path == "-")
    return InputKind::OpenCLC;
  // The extension includes its dot and starts at the last one, so "a.b.cl" gives ".cl". The
  // comparison is case-sensitive.
  return StringSwitch<std::optional<InputKind>>(sys::path::extension(Path))
      .Case(".cl", InputKind::OpenCLC)
      .Case(".spv", InputKind::SPIRV)
      .Cases(".bc", ".ll", InputKind::SPIR)
      .Default(std::nullopt);
}

std::optional<Emit> emitOfName(StringRef Name) {
  return StringSwitch<std::optional<Emit>>(Name)
      .Case("listing", Emit::Listing)
      .Case("llvm", Emit::LLVM)
      .Case("bc", Emit::Bitcode)
      .Case("binary", Emit::Binary)
      .Case("none", Emit::None)
      .Default(std::nullopt);
}

// Unlike emitOfName this cannot fail: an unknown or absent extension means the listing. A
// consequence is that "-c -o a.txt" resolves to Listing, which parseOptions then refuses.
Emit emitOfPath(StringRef Path) {
  return StringSwitch<Emit>(sys::path::extension(Path))
      .Case(".ll", Emit::LLVM)
      .Case(".bc", Emit::Bitcode)
      .Case(".bin", Emit::Binary)
      .Default(Emit::Listing);
}

// Returns false so that parseOptions can report and fail in one return statement; main turns that
// false into ExitUsage.
bool usageError(const Twine &Message) {
  errs() << "pxc: error: " << Message << "\n"
         << "pxc: run 'pxc --help' for the options\n";
  return false;
}

// Joins words with one blank and adds no quotes: "-D" followed by "N=4" becomes "-D N=4". The
// first word gets no leading blank.
void appendOption(std::string &Options, StringRef Option) {
  if (!Options.empty())
    Options += ' ';
  Options += Option.str();
}

// False (after a message) for a command line pxc cannot run. --help and
// --version are handled by the caller first.
bool parseOptions(int Argc, char **Argv, Options &O) {
  // Only the first word that looks like an input becomes the input. Later ones go to the build
  // options, so an option's separate value is passed through when it follows the input.
  bool InputSeen = false;
  for (int I = 1; I < Argc; ++I) {
    const StringRef Arg = Argv[I];
    // Says that another word follows, not that it suits the option: "-o -c" takes "-c" as the file
    // name.
    const bool HasValue = I + 1 < Argc;
    // A second view of the same word, which consume_front may shorten when it matches "--emit=".
    // Arg stays whole for the comparisons after it.
    StringRef Value = Arg;
    if (Arg == "--fp64") {
      O.FP64 = true;
    } else if (Arg == "--print-builtin-declarations") {
      O.PrintDeclarations = true;
    } else if (Arg == "--zyt") {
      O.Is32Bit = true;
    } else if (Arg == "--debug-info") {
      O.DebugInfo = true;
    } else if (Arg == "--verbose") {
      O.Verbose = true;
    } else if (Arg == "--spec") {
      if (!HasValue)
        return usageError("--spec needs id=value");
      // Splits at the first '='. In "3=0x10" the id is 3 and the value 16. Without an '=' the
      // number part is empty, which fails to parse below and gives the usage error.
      auto [Id, Number] = StringRef(Argv[++I]).split('=');
      OCLSpecConstant Constant = {};
      // getAsInteger returns true on failure, including a number too large for the field. Radix 0
      // reads the base from the prefix, so 0x10 is 16 and 010 is 8.
      if (Id.getAsInteger(0, Constant.id) || Number.getAsInteger(0, Constant.value))
        return usageError("--spec takes id=value, not '" + Twine(Argv[I]) + "'");
      // Constants are kept in command-line order, with no check for a repeated id.
      O.SpecConstants.push_back(Constant);
    } else if (Arg == "-o") {
      if (!HasValue)
        return usageError("-o needs a file name");
      O.Output = Argv[++I];
    } else if (Arg == "-c") {
      O.CompileOnly = true;
    } else if (Arg == "-x") {
      // HasValue is tested first so that the next word is read only if there is one. The
      // assignment inside the condition stores the kind and tests it at once.
      if (!HasValue || !(O.Kind = kindOfName(Argv[I + 1])))
        return usageError("-x takes cl, spir or spirv" +
                          (HasValue ? ", not '" + Twine(Argv[I + 1]) + "'" : Twine()));
      // The index moves on only after the name was accepted, so that the error message above can
      // still quote the word at I + 1.
      ++I;
    } else if (Value.consume_front("--emit=")) {
      if (!(O.EmitKind = emitOfName(Value)))
        return usageError("--emit takes listing, llvm, bc, binary or none, not '" + Value + "'");
    } else if ((Arg == "-D" || Arg == "-I" || Arg == "-U") && HasValue) {
      // clang's options whose value may be the next word.
      appendOption(O.BuildOptions, Arg);
      // Taking the value here keeps it from being mistaken for the input: in "-D N=4 a.cl", N=4
      // would otherwise be the first word without a dash. The joined form -DN=4 needs no such care
      // and goes through the last branch.
      appendOption(O.BuildOptions, Argv[++I]);
    } else if (!InputSeen && (Arg == "-" || !Arg.startswith("-"))) {
      O.Input = Arg;
      InputSeen = true;
    } else {
      // Whatever pxc does not recognise is left for the library to judge, so a misspelt pxc option
      // is not reported here but travels on as a build option.
      appendOption(O.BuildOptions, Arg);
    }
  }
  // Printing the declarations needs no input, so this comes before the input checks. Kind and
  // EmitKind may still be empty on this path, and main returns before using them.
  if (O.PrintDeclarations)
    return true;
  if (!InputSeen)
    return usageError("no input file");
  // A kind given by -x is already set here and wins over the extension, which is then not looked
  // at.
  if (!O.Kind && !(O.Kind = kindOfPath(O.Input)))
    return usageError("cannot tell the kind of '" + O.Input +
                      "' from its extension (.cl, .spv, .bc, .ll or a shader); use -x");
  // An explicit --emit wins over the extension: "--emit=llvm -o a.txt" writes LLVM IR.
  if (!O.EmitKind && !O.Output.empty())
    O.EmitKind = emitOfPath(O.Output);
  // EmitKind may come from --emit or from the output's name, so "-c -o a.bin" is refused just as
  // "-c --emit=binary" is.
  if (O.CompileOnly && O.EmitKind &&
      (*O.EmitKind == Emit::Listing || *O.EmitKind == Emit::Binary || *O.EmitKind == Emit::None))
    return usageError(
        "-c compiles only; it writes LLVM IR or bitcode, not a listing, binary or none");
  if (!O.EmitKind)
    O.EmitKind = O.CompileOnly ? Emit::Bitcode : Emit::Listing;
  // LLVM IR and bitcode imply a compile even without -c, as in "-o a.ll a.cl". From here on
  // CompileOnly is true exactly when EmitKind is LLVM or Bitcode, which lets finishCompile treat
  // anything but Bitcode as LLVM.
  if (*O.EmitKind == Emit::LLVM || *O.EmitKind == Emit::Bitcode)
    O.CompileOnly = true;
  if (O.CompileOnly && O.Output.empty()) {
    // Standard input has no file name from which to derive an output name.
    if (O.Input == "-")
      return usageError("-c on standard input needs -o");
    // The stem drops both folder and extension, so "src/a.cl" becomes "a.bc" in the current
    // folder, or "a.ll" with --emit=llvm.
    SmallString<128> Stem(sys::path::stem(O.Input));
    Stem += *O.EmitKind == Emit::LLVM ? ".ll" : ".bc";
    O.Output = std::string(Stem);
  }
  return true;
}

// The library reads the input kind among the build options.
std::string libraryOptions(const Options &O) {
  std::string Text;
  // clang looks first in the source's folder for a quoted include; the
  // library sees only the text, so name the folder. The option text is
  // split at blanks, so a folder with one cannot be named.
  if (*O.Kind == InputKind::OpenCLC && O.Input != "-") {
    // For "src/a.cl" run from /w this adds "-iquote/w/src". A bare "a.cl" has an empty parent path
    // and adds nothing. make_absolute returns an error code, so the negation means success.
    SmallString<256> Folder(sys::path::parent_path(O.Input));
    if (!Folder.empty() && !sys::fs::make_absolute(Folder) &&
        Folder.find_first_of(" \t\n\v\f\r") == StringRef::npos)
      appendOption(Text, ("-iquote" + Folder).str());
  }
  // OpenCL C gets no -x option; the other two kinds must be named, since the library is handed the
  // bytes and not the file's name.
  if (*O.Kind == InputKind::SPIR)
    appendOption(Text, "-x spir");
  else if (*O.Kind == InputKind::SPIRV)
    appendOption(Text, "-x spirv");
  // The user's options come last, after the ones pxc adds itself.
  appendOption(Text, O.BuildOptions);
  return Text;
}

bool writeFile(StringRef Path, StringRef Bytes) {
  std::error_code EC;
  // OF_None opens the file without text translation, so bitcode reaches the disk byte for byte on
  // platforms that would otherwise rewrite line ends.
  raw_fd_ostream OS(Path, EC, sys::fs::OF_None);
  if (!EC) {
    OS << Bytes;
    // The bytes may sit in the stream's buffer until close flushes them. A failure such as a full
    // disk can show up only then, so the error is read after the close.
    OS.close();
    EC = OS.error();
  }
  if (EC)
    errs() << "pxc: error: cannot write " << Path << ": " << EC.message() << "\n";
  return !EC;
}

// A kernel counts only if it has a body and the SPIR kernel calling convention; a mere declaration
// does not. The answer decides a warning in finishCompile, not the exit status.
bool hasKernel(const Module &M) {
  for (const Function &F : M)
    if (!F.isDeclaration() && F.getCallingConv() == CallingConv::SPIR_KERNEL)
      return true;
  return false;
}

// The compiled module: parsed back, verified and written as asked.
int finishCompile(const Options &O, ComputeProgram &Program) {
  // A view of the library's buffer, not a copy. main frees that buffer only after this function
  // has returned.
  const StringRef Bitcode(reinterpret_cast<const char *>(Program.bitcode), Program.bitcodeSize);
  // Declared before the module so that it is destroyed after it: an LLVM module must not outlive
  // its context.
  LLVMContext Context;
  Expected<std::unique_ptr<Module>> M =
      parseBitcodeFile(MemoryBufferRef(Bitcode, "stored module"), Context);
  if (!M) {
    errs() << "pxc: error: the stored module does not parse: " << toString(M.takeError()) << "\n";
    return ExitUsage;
  }
  // verifyModule returns true when the module is broken, and writes the details to standard error.
  if (verifyModule(**M, &errs())) {
    errs() << "pxc: error: the stored module does not verify\n";
    return ExitUsage;
  }
  if (!hasKernel(**M))
    errs() << "pxc: warning: " << O.Input << " defines no kernel\n";
  // Writes the stored bytes themselves instead of serialising the parsed module again, so the file
  // holds exactly what the library produced. Parsing served only as the check.
  if (*O.EmitKind == Emit::Bitcode)
    return writeFile(O.Output, Bitcode) ? 0 : ExitUsage;
  std::string Text;
  raw_string_ostream OS(Text);
  (*M)->print(OS, nullptr);
  return writeFile(O.Output, OS.str()) ? 0 : ExitUsage;
}

// The executable: every kernel finalised and listed, or its stored module.
int finishBuild(const Options &O, ComputeProgram &Program) {
  if (Program.kernelCount == 0)
    errs() << "pxc: warning: " << O.Input << " defines no kernel\n";
  // Here the bitcode field holds the built executable's stored module. This path returns without
  // calling finaliseAndReport, so its status tells only whether the file was written.
  if (*O.EmitKind == Emit::Binary)
    return writeFile(O.Output, StringRef(reinterpret_cast<const char *>(Program.bitcode),
                                         Program.bitcodeSize))
               ? 0
               : ExitUsage;
  // No stream is passed for the listing; the status of finalising the kernels is the result, and
  // messages go to standard error.
  if (*O.EmitKind == Emit::None)
    return pxc::tool::finaliseAndReport(Program, O.Verbose, nullptr, errs());
  // The listing is gathered whole in memory first, so that the same text can go either to standard
  // output or to a file.
  std::string Listing;
  raw_string_ostream Report(Listing);
  const int Status = pxc::tool::finaliseAndReport(Program, O.Verbose, &Report, errs());
  // Moves any buffered text into Listing before it is read below.
  Report.flush();
  if (O.Output.empty())
    outs() << Listing;
  else if (!writeFile(O.Output, Listing))
    return ExitUsage;
  // The listing is written even if finalising failed, and the failure still reaches the caller. A
  // failed write has returned ExitUsage above instead, hiding this status.
  return Status;
}

// One build or compile of Text by the library into Program; its status.
int runLibrary(const Options &O, StringRef Text, const std::string &BuildOptions,
               ComputeProgram &Program) {
  // Zeroed first, so that fields not set below are 0 or null. The request borrows its pointers:
  // the text, the option string and the constants belong to the caller and must last through the
  // call.
  OCLBuildRequest Request = {};
  Request.source = Text.data();
  Request.sourceSize = uint32_t(Text.size());
  Request.options = BuildOptions.c_str();
  Request.flags0 = O.DebugInfo ? OCL_FLAGS0_DEBUG : 0;
  Request.flags1 = O.Is32Bit ? OCL_FLAGS1_32BIT_DEVICE : 0;
  Request.flags2 = O.FP64 ? OCL_FLAGS2_FP64 : 0;
  // The library fills the caller's program, and the caller has to release it in the way that
  // matches CompileOnly, as main does at its end.
  Request.program = &Program;
  Request.specConstantCount = uint32_t(O.SpecConstants.size());
  Request.specConstants = O.SpecConstants.data();
  // The runtime asks for the compile log of every kernel.
  Request.deviceFlags = O.CompileOnly ? 0 : 0x80;
  // Returns the library's status unchanged; main compares it with the OCL_STATUS values and may
  // use it as the exit status.
  return O.CompileOnly ? OCLCompileProgram(&Request) : OCLBuildProgram(&Request);
}

} // namespace

int main(int argc, char **argv) {
  // This scan covers the whole command line before any mode is chosen, so --help and --version
  // work with --vulkan or a shader file too, and win over errors elsewhere on the line.
  for (int I = 1; I < argc; ++I) {
    const StringRef Arg = argv[I];
    if (Arg == "--help" || Arg == "-h") {
      printHelp(outs());
      return 0;
    }
    if (Arg == "--version") {
      printVersion(outs());
      return 0;
    }
  }
  // --vulkan sends a SPIR-V module down the Vulkan road instead.
  if (pxc::tool::wantsVulkanMode(argc, argv))
    return pxc::tool::runVulkanMode(argc, argv);
  // A shader file (or a shader binary to read) selects the GLSL mode, whose
  // options are its own.
  if (pxc::tool::wantsGLSLMode(argc, argv))
    return pxc::tool::runGLSLMode(argc, argv);

  Options O;
  if (!parseOptions(argc, argv, O))
    return ExitUsage;
  // --fp64 selects the set of declarations printed here. No source is read and the library is not
  // called.
  if (O.PrintDeclarations) {
    outs() << (O.FP64 ? pxc::ocl::BuiltinDeclarationsFP64 : pxc::ocl::BuiltinDeclarations);
    return 0;
  }
  // Reads standard input for "-". The buffer has to live until the last library call, because Text
  // points into it and a second build may read it again.
  ErrorOr<std::unique_ptr<MemoryBuffer>> Source = MemoryBuffer::getFileOrSTDIN(O.Input);
  if (!Source) {
    errs() << "pxc: error: cannot read " << O.Input << ": " << Source.getError().message() << "\n";
    return ExitUsage;
  }
  // The buffer ends in a NUL, which the size does not count.
  const StringRef Text = (*Source)->getBuffer();
  const std::string BuildOptions = libraryOptions(O);

  // Zeroed so that log and bitcode are null if the library leaves them unset; freeing a null
  // pointer does nothing.
  ComputeProgram Program = {};
  int Status = runLibrary(O, Text, BuildOptions, Program);
  // A kernel left unwritten is most often a construct not supported yet:
  // build again with line tables (clang's -gline-tables-only), whose log
  // names the construct's line. The first build keeps its output as it
  // would be without them.
  if (Status == OCL_STATUS_KERNEL_GENERATION_FAILED && *O.Kind == InputKind::OpenCLC &&
      !O.DebugInfo && !O.CompileOnly) {
    // The second build fills a program of its own, so that apart from the log nothing of the first
    // result changes.
    ComputeProgram WithLines = {};
    // The new log is taken only if this build fails with the same status and has a log; otherwise
    // the first log stays. After the swap WithLines.log holds the old log, and the free below
    // disposes of whichever one was not kept.
    if (runLibrary(O, Text, BuildOptions + " -debug-lines-only", WithLines) == Status &&
        WithLines.log)
      std::swap(Program.log, WithLines.log);
    std::free(WithLines.log);
    // Cleared before the release, so that the release does not meet a pointer that has already
    // been freed.
    WithLines.log = nullptr;
    pxc::ocl::releaseOpenCLProgram(WithLines);
  }
  // Printed whatever the status, so the warnings of a successful build are shown as well.
  if (Program.log) {
    errs() << pxc::tool::logWithFileName(Program.log, O.Input == "-" ? "<stdin>" : O.Input);
    // The library's message names no form; say which one it takes.
    if (StringRef(Program.log).contains("Unsupported SPIR version."))
      errs() << "pxc: note: SPIR input is LLVM IR for the triple "
             << (O.Is32Bit ? "spir-unknown-unknown" : "spir64-unknown-unknown")
             << " with opencl.spir.version metadata, as 'clang -cc1 -triple "
             << (O.Is32Bit ? "spir-unknown-unknown" : "spir64-unknown-unknown")
             << " -emit-llvm-bc' writes it\n";
  }
  std::free(Program.log);
  Program.log = nullptr;

  // A failing library status becomes the exit status as it is. These are the statuses the help
  // text lists beside pxc's own 1.
  int Exit = Status;
  // Both functions read Program's buffers, so they must run before the release below.
  if (Status == OCL_STATUS_SUCCESS)
    Exit = O.CompileOnly ? finishCompile(O, Program) : finishBuild(O, Program);
  // The same flag that chose the library call in runLibrary chooses the release: a compile's
  // bitcode is freed directly, while a build's program goes through releaseOpenCLProgram.
  if (O.CompileOnly)
    std::free(Program.bitcode);
  else
    pxc::ocl::releaseOpenCLProgram(Program);
  return Exit;
}
