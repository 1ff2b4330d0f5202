// Lowering small modules through the program's built-in registry, and
// finding what the bodies left behind.
#pragma once

#include "Support/Passes.h"

#include "builtins/core/BuiltinsWriterPass.h"

#include "llvm/IR/Instructions.h"

#include <string>
#include <vector>

namespace pxc::test {

inline const char *const OpenCLModuleHead = R"(
target triple = "zyt64"
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";
inline const char *const GLSLModuleHead = R"(
target triple = "zyt64"
!glsl.shader_type = !{!0}
!0 = !{!"Compute"}
)";

// "_Z", the identifier's length, the identifier, then the parameter codes.
inline std::string mangled(llvm::StringRef Identifier, llvm::StringRef Codes) {
  return "_Z" + std::to_string(Identifier.size()) + Identifier.str() + Codes.str();
}

// A module whose kernel @k passes its parameters to the built-in Name and
// stores nothing: Ret and Params are IR types.
inline std::string moduleCallingBuiltin(const char *Head, const std::string &Name,
                                        const std::string &Ret,
                                        const std::vector<std::string> &Params) {
  std::string IR = Head;
  std::string Formal, Actual, Types;
  for (size_t I = 0; I < Params.size(); ++I) {
    const std::string Sep = I ? ", " : "";
    Formal += Sep + Params[I] + " %a" + std::to_string(I);
    Actual += Sep + Params[I] + " %a" + std::to_string(I);
    Types += Sep + Params[I];
  }
  IR += "define void @k(" + Formal + ") {\n";
  IR += "  " + std::string(Ret == "void" ? "" : "%r = ") + "call " + Ret + " @\"" + Name + "\"(" +
        Actual + ")\n  ret void\n}\n";
  IR += "declare " + Ret + " @\"" + Name + "\"(" + Types + ")\n";
  return IR;
}

// One built-in of a module: its mangled name, result and parameter types.
struct Callee {
  std::string Name, Ret;
  std::vector<std::string> Params;
};

// A module with one kernel per callee, each passing its parameters on.
inline std::string moduleCallingAll(const char *Head, const std::vector<Callee> &Callees) {
  std::string IR = Head;
  for (size_t K = 0; K < Callees.size(); ++K) {
    const Callee &C = Callees[K];
    std::string Formal, Types;
    for (size_t I = 0; I < C.Params.size(); ++I) {
      Formal += (I ? ", " : "") + C.Params[I] + " %a" + std::to_string(I);
      Types += (I ? ", " : "") + C.Params[I];
    }
    IR += "define void @k" + std::to_string(K) + "(" + Formal + ") {\n  ";
    if (C.Ret != "void")
      IR += "%r = ";
    IR += "call " + C.Ret + " @\"" + C.Name + "\"(" + Formal + ")\n  ret void\n}\n";
    IR += "declare " + C.Ret + " @\"" + C.Name + "\"(" + Types + ")\n";
  }
  return IR;
}

struct Lowering : PassFixture {
  BuiltinsWriterPass Pass;

  explicit Lowering(const std::string &IR, BuiltinsWriterOptions Options = {})
      : PassFixture(IR), Pass(Options) {}

  // Runs the pass; the module must verify.
  Lowering &lower() {
    Pass.run(*M, MAM);
    verifies();
    return *this;
  }
  bool defined(llvm::StringRef Name) {
    llvm::Function *F = fn(Name);
    return F && !F->isDeclaration();
  }
  // Every call, in module order, whose callee's identifier (or whole name,
  // for intrinsics) begins with Prefix.
  std::vector<llvm::CallInst *> callsTo(llvm::StringRef Prefix) {
    std::vector<llvm::CallInst *> Found;
    for (llvm::Function &F : *M)
      for (llvm::Instruction &I : llvm::instructions(F))
        if (auto *CI = llvm::dyn_cast<llvm::CallInst>(&I))
          if (llvm::Function *Callee = CI->getCalledFunction())
            if (getBuiltinIdentifier(Callee->getName()).startswith(Prefix))
              Found.push_back(CI);
    return Found;
  }
  std::string text() { return printModule(*M); }
};

} // namespace pxc::test
