// IR for the tests: text parsed into a module, a module printed, and a
// fixture that owns its context and names what it parsed.
#pragma once

#include "llvmcompat/CompileErrors.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/AsmParser/SlotMapping.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pxc::test {

// The module of Text in Ctx, or null after failing the test. DataLayout,
// when given, becomes the layout of a module whose text names none.
inline std::unique_ptr<llvm::Module> parseIR(llvm::LLVMContext &Ctx, llvm::StringRef Text,
                                             llvm::StringRef DataLayout = "",
                                             llvm::SlotMapping *Slots = nullptr) {
  llvm::SMDiagnostic Err;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(Text, Err, Ctx, Slots);
  if (!M) {
    std::string Msg;
    llvm::raw_string_ostream OS(Msg);
    Err.print("test", OS);
    ADD_FAILURE() << OS.str();
    return nullptr;
  }
  if (!DataLayout.empty() && M->getDataLayoutStr().empty())
    M->setDataLayout(DataLayout);
  return M;
}

inline std::string printModule(const llvm::Module &M) {
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  M.print(OS, nullptr);
  return OS.str();
}

// One context with an error channel attached, and the module parsed in it.
struct IRFixture {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors{Ctx};
  llvm::SlotMapping Slots;
  std::unique_ptr<llvm::Module> M;

  explicit IRFixture(llvm::StringRef IR, llvm::StringRef DataLayout = "")
      : M(parseIR(Ctx, IR, DataLayout, &Slots)) {}

  // A type written in IR syntax, resolved against the module's named types.
  llvm::Type *type(llvm::StringRef Text) {
    if (Text == "void") // the parser takes void only as a result type
      return llvm::Type::getVoidTy(Ctx);
    llvm::SMDiagnostic Err;
    llvm::Type *T = llvm::parseType(Text, Err, *M, &Slots);
    EXPECT_NE(T, nullptr) << "cannot parse type " << Text.str() << ": " << Err.getMessage().str();
    return T;
  }

  llvm::Function *fn(llvm::StringRef Name) { return M->getFunction(Name); }

  // The instruction (or argument) of F with the given name.
  llvm::Value *value(llvm::StringRef FnName, llvm::StringRef Name) {
    llvm::Function *F = fn(FnName);
    if (!F)
      return nullptr;
    for (llvm::Argument &A : F->args())
      if (A.getName() == Name)
        return &A;
    for (llvm::Instruction &I : llvm::instructions(*F))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  }

  std::string firstError() const { return Errors.firstError().str(); }
};

} // namespace pxc::test
