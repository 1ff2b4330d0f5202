//===- PassTable.cpp - The program's own passes by name -------------------===//
#include "target/Pipeline/PassTable.h"

#include "target/Pipeline/OwnPasses.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {
// Unscoped spellings of the PassReports values for the table's REPORTS column, which the macros
// below paste into each row as written.
constexpr PassReports ReportsBody = PassReports::Body;
constexpr PassReports ReportsChanged = PassReports::Changed;
constexpr PassReports ReportsAll = PassReports::All;

using PipelineElements = ArrayRef<PassBuilder::PipelineElement>;

// A struct rather than a plain function, so that a static member can be declared without a
// definition. That suffices while TM appears only inside decltype; evaluating a CREATE that uses
// it here would fail to link.
struct OwnPassRows {
  // The table's CREATE expressions name TM; here they only give their type
  // to decltype and are never evaluated.
  static ZYTTargetMachine &TM;

  // Expands the table once, with the three kinds of pass in the order the table lists them. The
  // array is built on the first call and lives until the program ends, so the returned ArrayRef
  // and pointers to its rows stay valid.
  static ArrayRef<OwnPassInfo> get() {
    static const OwnPassInfo Rows[] = {
#define MODULE_PASS(NAME, PIPELINES, REPORTS, CREATE)                                              \
  {NAME, decltype(CREATE)::name(), PassUnit::Module, PIPELINES, REPORTS},
#define FUNCTION_PASS(NAME, PIPELINES, REPORTS, CREATE)                                            \
  {NAME, decltype(CREATE)::name(), PassUnit::Function, PIPELINES, REPORTS},
#define LOOP_PASS(NAME, PIPELINES, REPORTS, CREATE)                                                \
  {NAME, decltype(CREATE)::name(), PassUnit::Loop, PIPELINES, REPORTS},
#include "target/Pipeline/PassTable.def"
    };
    return Rows;
  }
};
} // namespace

ArrayRef<OwnPassInfo> getOwnPassTable() { return OwnPassRows::get(); }

// Compares the text, not the pointers, and returns the first match in table order. The result
// points into the static table, so the caller must not free it.
const OwnPassInfo *findOwnPass(StringRef Name) {
  for (const OwnPassInfo &Row : getOwnPassTable())
    if (Name == Row.Name)
      return &Row;
  return nullptr;
}

// If two rows create the same class, the earlier one is returned, so the name found need not be
// the one the pass was added by.
const OwnPassInfo *findOwnPassByClassName(StringRef ClassName) {
  for (const OwnPassInfo &Row : getOwnPassTable())
    if (ClassName == Row.ClassName)
      return &Row;
  return nullptr;
}

// The macro turns each module row into an if, so CREATE is evaluated, with the real TM, only for
// the name that matches. A function or loop pass's name falls through to false.
bool addOwnModulePass(StringRef Name, ModulePassManager &MPM, ZYTTargetMachine &TM) {
  (void)TM;
// The table is included several times with different macro bodies. It therefore has to treat the
// kinds a place leaves undefined as empty, and undefine the macros afterwards.
#define MODULE_PASS(NAME, PIPELINES, REPORTS, CREATE)                                              \
  if (Name == NAME) {                                                                              \
    MPM.addPass(CREATE);                                                                           \
    return true;                                                                                   \
  }
#include "target/Pipeline/PassTable.def"
  return false;
}

// Works as addOwnModulePass does, over the function rows. The cast keeps the compiler quiet should
// no row of this kind name TM.
bool addOwnFunctionPass(StringRef Name, FunctionPassManager &FPM, ZYTTargetMachine &TM) {
  (void)TM;
#define FUNCTION_PASS(NAME, PIPELINES, REPORTS, CREATE)                                            \
  if (Name == NAME) {                                                                              \
    FPM.addPass(CREATE);                                                                           \
    return true;                                                                                   \
  }
#include "target/Pipeline/PassTable.def"
  return false;
}

bool addOwnLoopPass(StringRef Name, LoopPassManager &LPM, ZYTTargetMachine &TM) {
  (void)TM;
#define LOOP_PASS(NAME, PIPELINES, REPORTS, CREATE)                                                \
  if (Name == NAME) {                                                                              \
    LPM.addPass(CREATE);                                                                           \
    return true;                                                                                   \
  }
#include "target/Pipeline/PassTable.def"
  return false;
}

// The halves do not depend on each other: one fills PIC from the table, the other hooks the
// parsers into PB.
void registerOwnPassNames(PassBuilder &PB, PassInstrumentationCallbacks &PIC,
                          ZYTTargetMachine &TM) {
  registerOwnPassClassNames(PIC);
  registerOwnPassParsers(PB, TM);
}

void registerOwnPassClassNames(PassInstrumentationCallbacks &PIC) {
  for (const OwnPassInfo &Row : getOwnPassTable())
    PIC.addClassToPassName(Row.ClassName, Row.Name);
// Printers have no row in the table, so the loop above misses them. decltype reads the class name
// without constructing the printer.
#define MODULE_PRINTER(NAME, CREATE) PIC.addClassToPassName(decltype(CREATE)::name(), NAME);
#define FUNCTION_PRINTER(NAME, CREATE) PIC.addClassToPassName(decltype(CREATE)::name(), NAME);
#include "target/Pipeline/PassTable.def"
}

// The callbacks keep a reference to TM, so TM must outlive any parsing done through PB. Returning
// false from one tells PassBuilder that the name is not known here, and it goes on to its other
// callbacks.
void registerOwnPassParsers(PassBuilder &PB, ZYTTargetMachine &TM) {
  PB.registerPipelineParsingCallback(
      [&TM](StringRef Name, ModulePassManager &MPM, PipelineElements) {
// Printers are matched here only, so addOwnModulePass returns false for their names.
#define MODULE_PRINTER(NAME, CREATE)                                                               \
  if (Name == NAME) {                                                                              \
    MPM.addPass(CREATE);                                                                           \
    return true;                                                                                   \
  }
#include "target/Pipeline/PassTable.def"
        return addOwnModulePass(Name, MPM, TM);
      });
  PB.registerPipelineParsingCallback(
      [&TM](StringRef Name, FunctionPassManager &FPM, PipelineElements) {
#define FUNCTION_PRINTER(NAME, CREATE)                                                             \
  if (Name == NAME) {                                                                              \
    FPM.addPass(CREATE);                                                                           \
    return true;                                                                                   \
  }
#include "target/Pipeline/PassTable.def"
        return addOwnFunctionPass(Name, FPM, TM);
      });
  // Loop passes have no printers, so this callback only forwards. Like the other two, it ignores
  // any nested pipeline elements.
  PB.registerPipelineParsingCallback([&TM](StringRef Name, LoopPassManager &LPM, PipelineElements) {
    return addOwnLoopPass(Name, LPM, TM);
  });
}

} // namespace pxc
