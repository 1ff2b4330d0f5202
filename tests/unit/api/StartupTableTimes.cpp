// Times the first build of each start-up table, in the order the library
// builds them when it is loaded. Not a test: scripts/bench-startup.sh runs
// it in fresh processes and reports the medians. Prints one line per table,
// "<microseconds>\t<table>".
#include "api/LegacyAnalysisRegistration.h"
#include "api/OpenCLEmbeddedData.h"
#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/core/BuiltinVariableTables.h"
#include "builtins/core/TextureSuffixMap.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "spirv/model/ExtInstSetNames.h"
#include "spirv/model/SpvOpcodeHandlerTable.h"
#include "spirv/transforms/SpvCapabilityDependencies.h"
#include "spirv/transforms/SpvTransformSteps.h"
#include "spirv/translate/ExtInstBuiltins.h"
#include "spirv/translate/SpvTranslatorDispatch.h"

#include <chrono>
#include <cstdio>

using namespace pxc;

namespace {

// Order matters: if one builder uses another table, the first row to need it bears the cost of
// both, so moving a row can shift time from one line of the output to another.
const struct {
  const char *Name;
  // A plain function pointer is enough because the lambdas capture nothing; a row that captured
  // something would not compile. The casts to void drop each result, as the call is made only to
  // get the table built.
  void (*Build)();
} Tables[] = {
    {"fixed register operands", [] { (void)getImageDimensionOperands(false, false); }},
    {"texture suffixes", [] { (void)getTextureSuffixMap(); }},
    {"legacy analysis registrations", [] { registerLegacyAnalyses(); }},
    {"built-in handler registry (patterns checked)", [] { (void)getBuiltinHandlerRegistry(); }},
    {"extended instruction set names", [] { (void)getExtInstSetNames(); }},
    {"SPIR-V transformation steps", [] { (void)getSpvTransformSteps(); }},
    {"SPIR-V capability dependencies", [] { (void)getSpvCapabilityDependencies(); }},
    {"SPIR-V reader handlers", [] { (void)getSpvOpcodeHandlerMap(); }},
    {"GLSL.std.450 built-ins", [] { (void)getGLSLExtInstBuiltins(); }},
    {"OpenCL.std built-ins", [] { (void)getOpenCLExtInstBuiltins(); }},
    {"SPIR-V translator handlers", [] { (void)getSpvTranslatorDispatch(); }},
    {"embedded OpenCL data", [] { (void)getOpenCLEmbeddedData(); }},
    {"built-in variable names", [] { (void)getBuiltinVariableNames(); }},
    {"built-in variable declarations", [] { (void)getBuiltinVariableAttributes(); }},
    {"stage built-in inputs", [] { (void)getStageBuiltinInputMaps(); }},
    {"built-in variable numbers", [] { (void)getBuiltinVariableIds(); }},
};

} // namespace

int main() {
  // One pass only: a repeat in the same process could no longer time a first build, so more
  // samples need more processes.
  for (const auto &Table : Tables) {
    // The steady clock never goes backwards, so an adjustment of the system time cannot spoil an
    // interval. End is read before printf, which keeps the cost of output out of the figure.
    const auto Start = std::chrono::steady_clock::now();
    Table.Build();
    const auto End = std::chrono::steady_clock::now();
    // The double representation keeps fractions of a microsecond: 1234 nanoseconds print as 1.234.
    std::printf("%.3f\t%s\n", std::chrono::duration<double, std::micro>(End - Start).count(),
                Table.Name);
  }
  return 0;
}
