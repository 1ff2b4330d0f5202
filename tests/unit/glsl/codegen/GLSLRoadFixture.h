//===- GLSLRoadFixture.h - Shaders through the whole GLSL road ------------===//
//
// A compiler context with the IR generation registered and the driver's
// hooks installed: every compile verifies the module at each observe point
// and keeps what the test asks of it (the module's text at a point, the
// names of the module passes run, the machine's settings).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLDriverHooks.h"
#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pxc {

struct RoadOutcome {
  bool Ok = false;
  uint32_t Errors = 0;
  uint32_t InternalErrors = 0;
  std::string Log;
  // The module's text at each point the compile reached.
  std::map<GLSLObservePoint, std::string> Text;
  // Points where the module failed the verifier.
  std::vector<GLSLObservePoint> BrokenAt;
  // Module passes in run order, every pass manager of the compile.
  std::vector<std::string> ModulePasses;
  // The machine's settings after the first pipeline.
  llvm::TargetOptions MachineOptions;
  ZYTCompileOptions CompileOptions;
};

class GLSLRoadFixture : public ::testing::Test {
protected:
  void SetUp() override {
    registerGLSLCodeGenerator();
    Data = {};
    ASSERT_TRUE(GLSLInitCompiler(&Data));
    SetDefaultBuiltInLimits(Data.builtInLimits);
    Data.state->targetLimitWord = 50;
  }
  void TearDown() override {
    FreeGLSLModuleResult(Result);
    Result = nullptr;
    GLSLShutDownCompiler(&Data);
  }

  // Compiles Source as the stage; Result keeps the result (freed at the
  // end of the test or by the next compile). Adjust, when given, sees
  // the module and the flags at every point first.
  RoadOutcome compile(
      const std::string &Source, uint32_t Stage, bool Es = false,
      std::function<void(GLSLObservePoint, llvm::Module &, ShaderModuleFlags &)> Adjust = nullptr) {
    FreeGLSLModuleResult(Result);
    Result = nullptr;
    RoadOutcome Out;
    Data.languageProfile = Es ? 1 : 0;
    llvm::PassInstrumentationCallbacks Callbacks;
    Callbacks.registerBeforeNonSkippedPassCallback([&](llvm::StringRef Name, llvm::Any IR) {
      if (llvm::any_isa<const llvm::Module *>(IR))
        Out.ModulePasses.push_back(Name.str());
    });
    GLSLDriverHooks Hooks;
    Hooks.instrumentation = &Callbacks;
    Hooks.failMachineFactory = FailMachineFactory;
    Hooks.observe = [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &Flags,
                        ZYTTargetMachine &TM) {
      if (Adjust)
        Adjust(Point, M, Flags);
      if (llvm::verifyModule(M, &llvm::errs()))
        Out.BrokenAt.push_back(Point);
      llvm::raw_string_ostream OS(Out.Text[Point]);
      M.print(OS, nullptr);
      if (Point == GLSLObservePoint::AfterFirstPipeline) {
        Out.MachineOptions = TM.Options;
        Out.CompileOptions = TM.getCompileOptions();
      }
    };
    GLSLDriverHooks *Previous = setGLSLDriverHooks(&Hooks);
    const char *Text = Source.c_str();
    const char *const *Units[] = {&Text};
    uint32_t Counts[] = {1};
    GLSLShaderRequest Request = {};
    Request.compilerData = &Data;
    Request.unitCount = 1;
    Request.stringCounts = Counts;
    Request.strings = Units;
    Request.shaderKind = Stage;
    Request.wholeProgramChecks = WholeProgramChecks;
    Request.intermediateSupplied = IntermediateSupplied;
    GLSLInfoLog Log;
    InfoLogInit(&Log);
    uint32_t Flags = 0;
    Out.Ok = GLSLCompileSource(&Request, &Result, &Flags, &Log, DebugInformation);
    setGLSLDriverHooks(Previous);
    for (uint32_t I = 0; I < Log.stored; ++I)
      if (const InfoLogMessage *M = InfoLogGetMessage(&Log, I))
        Out.Log += M->text.text ? M->text.text : "";
    Out.Errors = Log.errors;
    Out.InternalErrors = Log.internalErrors;
    InfoLogFree(&Log);
    Data.state->infoLog = nullptr;
    return Out;
  }

  GLSLCompilerData Data;
  GLSLModuleResult *Result = nullptr;
  bool FailMachineFactory = false;
  uint8_t WholeProgramChecks = 1;
  // The request's byte: compile from the state's intermediate.
  uint8_t IntermediateSupplied = 0;
  // GLSLCompileSource's debug-information word (the front end then reads
  // the sources even when an intermediate is supplied).
  uint32_t DebugInformation = 0;
};

} // namespace pxc
