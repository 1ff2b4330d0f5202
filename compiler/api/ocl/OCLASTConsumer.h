//===- OCLASTConsumer.h - Names of the functions a program calls -*- C++ -*-===//
//
// The consumer of the OpenCL 1.0/1.1 pre-pass: it collects the name of every
// function the program refers to, whatever declaration clang bound it to
// (our text header, clang's built-in table, or an implicit declaration).
// The main compile then declares from our text exactly those names.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "clang/AST/ASTConsumer.h"

#include <memory>
#include <string>
#include <vector>

namespace pxc {
namespace ocl {

class OCLASTConsumer : public clang::ASTConsumer {
public:
  explicit OCLASTConsumer(std::vector<std::string> *Names) : Names(Names) {}
  void HandleTranslationUnit(clang::ASTContext &Context) override;

private:
  std::vector<std::string> *Names;
};

std::unique_ptr<clang::ASTConsumer> createOCLASTConsumer(std::vector<std::string> *Names);

} // namespace ocl
} // namespace pxc
