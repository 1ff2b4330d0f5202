//===- PassTable.cpp - The program's own passes by name -------------------===//
#include "target/Pipeline/PassTable.h"

#include "target/Pipeline/OwnPasses.h"
#include "target/ZYTTargetMachine.h"

using namespace llvm;

namespace pxc {

namespace {
constexpr PassReports ReportsBody = PassReports::Body;
constexpr PassReports ReportsChanged = PassReports::Changed;
constexpr PassReports ReportsAll = PassReports::All;

const OwnPassInfo OwnPassRows[] = {
#define MODULE_PASS(NAME, PIPELINES, REPORTS, CREATE)                                          \
  {#NAME, PassUnit::Module, PIPELINES, REPORTS},
#define FUNCTION_PASS(NAME, PIPELINES, REPORTS, CREATE)                                        \
  {#NAME, PassUnit::Function, PIPELINES, REPORTS},
#define LOOP_PASS(NAME, PIPELINES, REPORTS, CREATE) {#NAME, PassUnit::Loop, PIPELINES, REPORTS},
#include "target/Pipeline/PassTable.def"
};
} // namespace

ArrayRef<OwnPassInfo> getOwnPassTable() { return OwnPassRows; }

const OwnPassInfo *findOwnPass(StringRef Name) {
  for (const OwnPassInfo &Row : OwnPassRows)
    if (Name == Row.Name)
      return &Row;
  return nullptr;
}

bool addOwnModulePass(StringRef Name, ModulePassManager &MPM, ZYTTargetMachine &TM) {
  (void)TM;
#define MODULE_PASS(NAME, PIPELINES, REPORTS, CREATE)                                          \
  if (Name == #NAME) {                                                                         \
    MPM.addPass(CREATE);                                                                       \
    return true;                                                                               \
  }
#include "target/Pipeline/PassTable.def"
  return false;
}

bool addOwnFunctionPass(StringRef Name, FunctionPassManager &FPM, ZYTTargetMachine &TM) {
  (void)TM;
#define FUNCTION_PASS(NAME, PIPELINES, REPORTS, CREATE)                                        \
  if (Name == #NAME) {                                                                         \
    FPM.addPass(CREATE);                                                                       \
    return true;                                                                               \
  }
#include "target/Pipeline/PassTable.def"
  return false;
}

bool addOwnLoopPass(StringRef Name, LoopPassManager &LPM, ZYTTargetMachine &TM) {
  (void)TM;
#define LOOP_PASS(NAME, PIPELINES, REPORTS, CREATE)                                            \
  if (Name == #NAME) {                                                                         \
    LPM.addPass(CREATE);                                                                       \
    return true;                                                                               \
  }
#include "target/Pipeline/PassTable.def"
  return false;
}

} // namespace pxc
