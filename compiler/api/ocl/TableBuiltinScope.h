//===- TableBuiltinScope.h - Table built-ins declared once per compile -*- C++ -*-===//
//
// clang 14 makes every overload of a built-in from its OpenCL table at each
// lookup of the name and adds none of them to a scope, so a program calling
// a table built-in a thousand times has its overloads built a thousand
// times. This consumer puts the overloads of a table name into the
// translation unit's scope when one of them is first used: later lookups
// find the same overloads there, in the table's order, without building
// them again.
//
// Lookups only reach the table when no declaration of the name is visible:
// once a program's own declaration of the name is visible, the table's
// overloads leave the scope before the next use of the name, so lookups find
// what they found before.
//
// The table gives its overloads the location of the name being looked up,
// which the notes of a failed call show; the overloads in the scope move to
// each use of their name as the parser reads it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "clang/AST/ASTMutationListener.h"
#include "clang/Sema/SemaConsumer.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <memory>

namespace clang {
class FunctionDecl;
class IdentifierInfo;
class Token;
} // namespace clang

namespace pxc {
namespace ocl {

class TableBuiltinScope : public clang::SemaConsumer, public clang::ASTMutationListener {
public:
  void InitializeSema(clang::Sema &S) override;
  void ForgetSema() override;
  clang::ASTMutationListener *GetASTMutationListener() override { return this; }
  void DeclarationMarkedUsed(const clang::Decl *D) override;

private:
  void declareInScope(const clang::FunctionDecl &Used);
  void leaveScope(const clang::IdentifierInfo *Name);
  void moveToUse(const clang::Token &Tok);

  clang::Sema *Actions = nullptr;
  // The overloads put into the scope, by name (looked up, never iterated).
  llvm::DenseMap<const clang::IdentifierInfo *, llvm::SmallVector<clang::FunctionDecl *, 8>>
      Declared;
};

// Consumer wrapped with a TableBuiltinScope.
std::unique_ptr<clang::ASTConsumer>
withTableBuiltinScope(std::unique_ptr<clang::ASTConsumer> Consumer);

} // namespace ocl
} // namespace pxc
