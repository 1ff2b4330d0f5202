// A shader whose main function holds one graphics pseudo-call, translated
// through either graphics translator; the instructions it appended.
#pragma once

#include "WriterFixture.h"

#include "pxwriter/PXKernelRecordWriter.h"

#include "llvm/IR/Instructions.h"

#include <string>
#include <vector>

namespace pxc::test {

struct GraphicsCall : WriterFixture {
  llvm::CallInst *Call = nullptr;
  size_t Start = 0;

  // Globals (and declarations) go before the main function, Metadata after
  // it; the call translated is the last call of a declared function in
  // Body. The main function takes %i (i32), %x (float), %v (<4 x float>)
  // and %s (the 2D sampler %sampler_s2d, declared here).
  GraphicsCall(const std::string &Globals, const std::string &Body,
               const std::string &Metadata = "", const char *Kind = GLSLModule)
      : WriterFixture("%sampler_s2d = type { i32, i32 }\n" + Globals +
                          "define void @glsl_main(i32 %i, float %x, <4 x float> %v, %sampler_s2d "
                          "%s) {\n" +
                          Body + "\n  ret void\n}\n" + Metadata,
                      Kind, "glsl_main", GraphicsDataLayout) {
    if (!M)
      return;
    Writer.setCurrentKernel(fn("glsl_main"));
    for (llvm::Instruction &I : fn("glsl_main")->getEntryBlock())
      if (auto *C = llvm::dyn_cast<llvm::CallInst>(&I))
        if (C->getCalledFunction() && C->getCalledFunction()->isDeclaration())
          Call = C;
  }

  // Places the module's variables first when asked.
  void place() {
    Writer.records().resetKernelMemoryState();
    Writer.records().placeModuleGlobals(fn("glsl_main"));
  }
  // The graphics call translation; false when it declined.
  bool translate() {
    Start = List.size();
    return Writer.translateGraphicsCall(*Call);
  }
  void translateIO() {
    Start = List.size();
    Writer.translateGraphicsIOCall(*Call);
  }
  std::vector<uint32_t> opcodes() const {
    std::vector<uint32_t> Ops;
    for (size_t I = Start; I < List.size(); ++I)
      Ops.push_back(List.instructions()[I]->opcode);
    return Ops;
  }
  const PXInst *inst(size_t I) const { return List.instructions()[Start + I]; }
  const PXInst *last() const { return List.instructions().back(); }
};

inline std::string declare(const std::string &Signature) { return "declare " + Signature + "\n"; }

} // namespace pxc::test
