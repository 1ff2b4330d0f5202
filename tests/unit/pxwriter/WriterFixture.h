// A module with the facts a function writer needs, and the writer.
#pragma once

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXOperandFactory.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/ZYTDataLayouts.h"

#include "Support/IR.h"

#include "llvm/IR/Verifier.h"

#include <memory>
#include <string>

namespace pxc::test {

constexpr const char OpenCLModule[] = "!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n";
constexpr const char GLSLModule[] = "!glsl.shader_type = !{!0}\n!0 = !{!\"Fragment\"}\n";
constexpr const char VulkanModule[] = "!SPV.API.talq = !{}\n";

struct WriterFixture : IRFixture {
  APIInfo Info;
  ModuleMemoryInfo MMI;
  PXOperandFactory Operands;
  PXFunctionWriter Writer;
  PXInstList List;

  // IR plus one of the module kinds above; Function, when named, is the
  // function being written.
  WriterFixture(const std::string &IR, const char *Kind, llvm::StringRef Function = "",
                llvm::StringRef Layout = DataLayout64, bool Pointers32 = false)
      : IRFixture(IR + Kind, Layout), Info(*M), MMI(*M, Info), Operands(Ctx),
        Writer(*M, MMI, Operands, Pointers32), List(Ctx) {
    EXPECT_FALSE(M && llvm::verifyModule(*M, &llvm::errs())) << "the fixture is no valid module";
    Writer.setCurrentList(&List);
    if (!Function.empty())
      Writer.setCurrentFunction(fn(Function));
  }

  llvm::Value *global(llvm::StringRef Name) { return M->getNamedValue(Name); }
  // The last register operand made for global Name, null when none was.
  const PXOperand *registerOperandOf(llvm::StringRef Name) {
    const PXOperand *Found = nullptr;
    for (const PXOperand *Made : Operands.getOperands())
      if (Made->value == global(Name) && !Made->isImmediate())
        Found = Made;
    return Found;
  }
};

} // namespace pxc::test
