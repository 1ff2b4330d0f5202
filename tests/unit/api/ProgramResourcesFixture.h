//===- ProgramResourcesFixture.h - Shaders translated for the builders -*- C++ -*-===//
//
// Runs the front end and the IR generation over one shader as the compile
// entry does, and builds the program's resources from the translation.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "api/glsl/GLSLProgramBuild.h"
#include "api/glsl/ProgramResources.h"

#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

class TranslatedShaderFixture : public ::testing::Test {
protected:
  void SetUp() override {
    pxc::registerGLSLCodeGenerator();
    Data = {};
    ASSERT_TRUE(GLSLInitCompiler(&Data));
    pxc::SetDefaultBuiltInLimits(Data.builtInLimits);
    pxc::SetDefaultDriverSettings(Data.driverWords);
    Data.languageProfile = 1;
    pxc::SetDriverDefaultPrecisions(Data);
    Shader.compilerData = &Data;
    Shader.targetLimitWord = 50;
    pxc::InfoLogInit(&Log);
    Data.state->infoLog = &Log;
  }
  void TearDown() override {
    free(Slots);
    Slots = nullptr;
    SlotCount = 0;
    pxc::FreeGLSLModuleResult(Module);
    Module = nullptr;
    pxc::InfoLogFree(&Log);
    Data.state->infoLog = nullptr;
    GLSLShutDownCompiler(&Data);
  }
  // Another shader in the same test: the compile state made afresh.
  void startAgain() {
    TearDown();
    SetUp();
  }

  // Translates Source as a shader of Kind; false when the front end or
  // the IR generation refused it.
  bool translate(const char *Source, uint32_t Kind) {
    Text = Source;
    Strings[0] = Text.c_str();
    Units[0] = Strings;
    Shader.unitCount = 1;
    Shader.stringCounts = &One;
    Shader.strings = Units;
    Shader.shaderKind = Kind;
    GLSLCompilerState *State = Data.state;
#define GLSL_COPY_OPTION(RequestField, StateField)                                                 \
  State->StateField = decltype(State->StateField)(Shader.RequestField);
    GLSL_REQUEST_OPTIONS(GLSL_COPY_OPTION)
#undef GLSL_COPY_OPTION
    State->localSize[0] = uint32_t(Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_X]);
    State->localSize[1] = uint32_t(Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Y]);
    State->localSize[2] = uint32_t(Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Z]);
    pxc::ResetStageLayoutValues(&Data.layout, Kind);
    uint32_t Flags = 0;
    bool Ok = pxc::GLSLCompileSource(&Shader, &Module, &Flags, &Log, 0);
    for (uint32_t I = 0; !Ok && I < Log.stored && I < 100; ++I)
      ADD_FAILURE() << Log.messages[I].text.text;
    return Ok && Module;
  }

  // Builds the resources and output slots of the translation.
  bool build() {
    bool Ok = pxc::BuildProgramResources(Data.state, Module, &Slots, &SlotCount);
    Part = pxc::GetProgramResourcePart(Data.state, Module);
    return Ok;
  }

  // The top-level record of the program's variable Name, or null.
  const pxc::SymbolResource *resource(const char *Name) const {
    for (const auto &R : Part->resources)
      if (const char *N = pxc::SymTabGetSymbolName(Part->symbols, R->symbolId))
        if (!strcmp(N, Name))
          return R.get();
    return nullptr;
  }

  GLSLCompilerData Data;
  GLSLShaderRequest Shader = {};
  pxc::GLSLInfoLog Log;
  pxc::GLSLModuleResult *Module = nullptr;
  pxc::ProgramResourcePart *Part = nullptr;
  GLSLOutputSlot *Slots = nullptr;
  uint32_t SlotCount = 0;
  std::string Text;
  const char *Strings[1] = {};
  const char *const *Units[1] = {};
  const uint32_t One = 1;
};
