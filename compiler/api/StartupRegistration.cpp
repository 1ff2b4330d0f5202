#include "api/StartupRegistration.h"

#include "api/LegacyAnalysisRegistration.h"
#include "api/OpenCLEmbeddedData.h"
#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/core/BuiltinVariableTables.h"
#include "builtins/core/TextureSuffixMap.h"
#include "glsl/codegen/GLSLModuleDriver.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "spirv/model/ExtInstSetNames.h"
#include "spirv/model/SpvOpcodeHandlerTable.h"
#include "spirv/transforms/SpvCapabilityDependencies.h"
#include "spirv/transforms/SpvTransformSteps.h"
#include "spirv/translate/ExtInstBuiltins.h"
#include "spirv/translate/SpvTranslatorDispatch.h"

#include <mutex>

namespace pxc {

// Each accessor builds its table on the first call; the tables are function
// statics, so unloading the library destroys them in the reverse order of
// the calls below.
void StartupRegistration() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    // The fixed register operands are constant data; this builds their maps.
    (void)getImageDimensionOperands(false, false);
    (void)getTextureSuffixMap();
    registerLegacyAnalyses();
    (void)getBuiltinHandlerRegistry();
    (void)getExtInstSetNames();
    (void)getSpvTransformSteps();
    (void)getSpvCapabilityDependencies();
    (void)getSpvOpcodeHandlerMap();
    (void)getGLSLExtInstBuiltins();
    (void)getOpenCLExtInstBuiltins();
    (void)getSpvTranslatorDispatch();
    (void)getOpenCLEmbeddedData();
    (void)getBuiltinVariableNames();
    (void)getBuiltinVariableAttributes();
    (void)getStageBuiltinInputMaps();
    (void)getBuiltinVariableIds();
    registerGLSLCodeGenerator();
  });
}

namespace {
// Runs when the shared library is loaded (this object is always part of it).
struct RunAtLoad {
  RunAtLoad() { StartupRegistration(); }
} const TheStartup;
} // namespace

} // namespace pxc
