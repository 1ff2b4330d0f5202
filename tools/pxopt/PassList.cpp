//===- PassList.cpp - What pxopt -passes= accepts --------------------------===//
#include "PassList.h"

#include "target/Pipeline/PassTable.h"

#include "llvm/Support/Format.h"

#include <string>

using namespace llvm;

namespace pxc {
namespace tool {

namespace {

// Prints the names a -passes= list accepts as aligned text rows, one section per kind. Pass rows
// are read at run time from getOwnPassTable(), printer rows come from expanding PassTable.def in
// place, and the pipelines, the parameterised pass and the alias analysis are literal text to keep
// in step by hand. The helpers turn a pass's unit and pipeline mask into words, and row() sets the
// columns.
const char *unitName(PassUnit Unit) {
  switch (Unit) {
  case PassUnit::Module:
    return "module";
  case PassUnit::Function:
    return "function";
  case PassUnit::Loop:
    return "loop";
  }
  return "?";
}

// Joins the names in table order: PP_Graphics | PP_GLSLLate gives "graphics,glsl-late", and 0
// gives "none". A bit without an entry in Names adds no text, so a new pipeline bit needs an entry
// too.
std::string pipelineNames(unsigned Pipelines) {
  static const struct {
    unsigned Bit;
    const char *Name;
  } Names[] = {{PP_Graphics, "graphics"},
               {PP_OpenCL, "opencl"},
               {PP_GLSLLate, "glsl-late"},
               {PP_GraphicsExtension, "graphics-extension"},
               {PP_OpenCLExtension, "opencl-extension"}};
  std::string Text;
  for (const auto &N : Names)
    if (Pipelines & N.Bit)
      Text += (Text.empty() ? "" : ",") + std::string(N.Name);
  return Text.empty() ? "none" : Text;
}

// left_justify pads to 40 columns but does not cut, so a longer name such as the builtins-writer
// one pushes its text right.
void row(raw_ostream &OS, StringRef Name, const Twine &What) {
  OS << "  " << left_justify(Name, 40) << " " << What << "\n";
}

} // namespace

void printPassNames(raw_ostream &OS) {
  OS << "Passes (name, unit, pipelines that add it, class):\n";
  for (const OwnPassInfo &Row : getOwnPassTable())
    row(OS, Row.Name,
        Twine(unitName(Row.Unit)) + " pass, pipelines " + pipelineNames(Row.Pipelines) + ", " +
            Row.ClassName);
  OS << "Printers (to standard output):\n";
#define MODULE_PRINTER(NAME, CREATE) row(OS, NAME, "module printer");
#define FUNCTION_PRINTER(NAME, CREATE) row(OS, NAME, "function printer");
#include "target/Pipeline/PassTable.def"
  OS << "Pipelines:\n";
  row(OS, "graphics-pipeline",
      "the graphics pipeline as a compile builds it "
      "(-graphics-features, -add-writer)");
  row(OS, "opencl-pipeline", "the OpenCL pipeline as a compile builds it, ending in px-writer");
  row(OS, "opencl-pipeline<no-writer>", "the OpenCL pipeline without the writer");
  OS << "Parameterised passes:\n";
  row(OS,
      "builtins-writer<fast-math=N;relaxed-precision;non-uniform-work-groups;"
      "generator-option>",
      "the built-in lowering with those settings (-print-pending-builtins)");
  OS << "Alias analyses (-aa-pipeline):\n";
  row(OS, "px-aa", "the program's alias analysis");
  OS << "LLVM's own passes are taken by their opt names as well.\n";
}

} // namespace tool
} // namespace pxc
