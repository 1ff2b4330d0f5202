//===- PassTable.h - The program's own passes by name ---------------------===//
//
// One row per pass of the program (PassTable.def): its name, its unit, the
// pipelines that add it and how it reports preserved analyses, and a way to
// add it to a pass manager by name. Every pass builder of a PipelineSetup
// knows these names, and the printers' (pxopt, tests).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Transforms/Scalar/LoopPassManager.h"

namespace llvm {
class PassBuilder;
class PassInstrumentationCallbacks;
} // namespace llvm

namespace pxc {

class ZYTTargetMachine;

enum class PassUnit { Module, Function, Loop };

// Pipelines that add a pass.
enum PassPipelines : unsigned {
  PP_Graphics = 1u << 0,
  PP_OpenCL = 1u << 1,
  // The GLSL road's second, short pipeline.
  PP_GLSLLate = 1u << 2,
  // Added only by the caller's extension of the graphics (GLSL road) or the
  // OpenCL pipeline (kernel recompile).
  PP_GraphicsExtension = 1u << 3,
  PP_OpenCLExtension = 1u << 4,
};

// How a pass's run reports preserved analyses: its body's own result; none
// or all by whether the body changed anything; always all.
enum class PassReports { Body, Changed, All };

struct OwnPassInfo {
  // The name in a textual pass list.
  const char *Name;
  // What the pass managers print: the class's name().
  llvm::StringRef ClassName;
  PassUnit Unit;
  unsigned Pipelines;
  PassReports Reports;
};

// Every pass, in table order.
llvm::ArrayRef<OwnPassInfo> getOwnPassTable();
// The row of Name, or null.
const OwnPassInfo *findOwnPass(llvm::StringRef Name);
// The row of the pass the pass managers print as ClassName, or null.
const OwnPassInfo *findOwnPassByClassName(llvm::StringRef ClassName);

// Add the pass called Name, with default parameters, to the manager of its
// unit; false when there is no such pass of that unit.
bool addOwnModulePass(llvm::StringRef Name, llvm::ModulePassManager &MPM, ZYTTargetMachine &TM);
bool addOwnFunctionPass(llvm::StringRef Name, llvm::FunctionPassManager &FPM, ZYTTargetMachine &TM);
bool addOwnLoopPass(llvm::StringRef Name, llvm::LoopPassManager &LPM, ZYTTargetMachine &TM);

// Teaches PB every name of PassTable.def, the printers' too, and PIC the
// name of each class (what a printed pipeline shows).
void registerOwnPassNames(llvm::PassBuilder &PB, llvm::PassInstrumentationCallbacks &PIC,
                          ZYTTargetMachine &TM);
// Its two halves: the names PB parses, and the class names PIC maps to them.
void registerOwnPassParsers(llvm::PassBuilder &PB, ZYTTargetMachine &TM);
void registerOwnPassClassNames(llvm::PassInstrumentationCallbacks &PIC);

} // namespace pxc
