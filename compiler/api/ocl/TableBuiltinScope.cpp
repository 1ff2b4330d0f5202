//===- TableBuiltinScope.cpp - Table built-ins declared once per compile --===//
#include "api/ocl/TableBuiltinScope.h"

#include "clang/AST/Attr.h"
#include "clang/AST/Decl.h"
#include "clang/Frontend/MultiplexConsumer.h"
#include "clang/Lex/Preprocessor.h"
#include "clang/Sema/Lookup.h"
#include "clang/Sema/Scope.h"
#include "clang/Sema/Sema.h"

#include <vector>

using namespace clang;
using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

// Made by the table for one lookup: an implicit overloadable function of the
// translation unit that no scope holds.
bool isFromTable(const Decl *D, const Sema &S) {
  const auto *Function = dyn_cast<FunctionDecl>(D);
  return Function && Function->isImplicit() && Function->getDeclName().isIdentifier() &&
         Function->getDeclContext()->isTranslationUnit() && Function->hasAttr<OverloadableAttr>() &&
         !S.TUScope->isDeclScope(Function);
}

// One of the table's overloads this consumer put into the scope.
bool isFromTableInScope(const Decl *D) {
  const auto *Function = dyn_cast<FunctionDecl>(D);
  return Function && Function->isImplicit() && Function->hasAttr<OverloadableAttr>();
}

} // namespace

void TableBuiltinScope::InitializeSema(Sema &S) {
  Actions = &S;
  S.getPreprocessor().setTokenWatcher([this](const Token &Tok) { moveToUse(Tok); });
}

void TableBuiltinScope::ForgetSema() {
  if (Actions)
    Actions->getPreprocessor().setTokenWatcher(nullptr);
  Actions = nullptr;
}

void TableBuiltinScope::moveToUse(const Token &Tok) {
  if (Declared.empty() || !Tok.is(tok::identifier))
    return;
  const IdentifierInfo *Name = Tok.getIdentifierInfo();
  auto Found = Declared.find(Name);
  if (Found == Declared.end())
    return;
  // A declaration of the program's own now hides the table's overloads, as
  // it would have hidden them from the table's lookups.
  auto Latest = Actions->IdResolver.begin(Name);
  if (Latest != Actions->IdResolver.end() && !isFromTableInScope(*Latest)) {
    leaveScope(Name);
    return;
  }
  const SourceLocation Use = Tok.getLocation();
  for (FunctionDecl *Function : Found->second) {
    const SourceLocation Old = Function->getLocation();
    Function->setLocation(Use);
    Function->setInnerLocStart(Use);
    Function->setRangeEnd(Use);
    for (ParmVarDecl *Param : Function->parameters()) {
      if (Param->getLocation() != Old)
        continue;
      Param->setLocation(Use);
      Param->setInnerLocStart(Use);
    }
  }
}

void TableBuiltinScope::DeclarationMarkedUsed(const Decl *D) {
  if (Actions && Actions->TUScope && isFromTable(D, *Actions))
    declareInScope(*cast<FunctionDecl>(D));
}

void TableBuiltinScope::declareInScope(const FunctionDecl &Used) {
  Sema &S = *Actions;
  const IdentifierInfo *Name = Used.getIdentifier();
  // The table was asked because nothing of that name was visible. With
  // anything of the name about (an implicit declaration in a block, a tag),
  // leave the lookups as they are.
  if (Declared.count(Name) || S.IdResolver.begin(Used.getDeclName()) != S.IdResolver.end())
    return;
  LookupResult Overloads(S, Used.getDeclName(), Used.getLocation(), Sema::LookupOrdinaryName);
  Overloads.suppressDiagnostics();
  if (!S.LookupName(Overloads, S.TUScope, /*AllowBuiltinCreation=*/true) || Overloads.empty())
    return;
  SmallVector<FunctionDecl *, 8> Functions;
  for (NamedDecl *Found : Overloads) {
    if (!isFromTable(Found, S))
      return;
    Functions.push_back(cast<FunctionDecl>(Found));
  }
  // The scope returns the latest first: push the table's order reversed.
  DeclContext *Saved = S.CurContext;
  S.CurContext = S.getASTContext().getTranslationUnitDecl();
  for (auto It = Functions.rbegin(), End = Functions.rend(); It != End; ++It)
    S.PushOnScopeChains(*It, S.TUScope, /*AddToContext=*/false);
  S.CurContext = Saved;
  Declared[Name] = std::move(Functions);
}

void TableBuiltinScope::leaveScope(const IdentifierInfo *Name) {
  auto Found = Declared.find(Name);
  if (Found == Declared.end())
    return;
  for (FunctionDecl *Function : Found->second) {
    if (!Actions->TUScope->isDeclScope(Function))
      continue;
    Actions->TUScope->RemoveDecl(Function);
    Actions->IdResolver.RemoveDecl(Function);
  }
  Declared.erase(Found);
}

std::unique_ptr<ASTConsumer> withTableBuiltinScope(std::unique_ptr<ASTConsumer> Consumer) {
  std::vector<std::unique_ptr<ASTConsumer>> Consumers;
  Consumers.push_back(std::move(Consumer));
  Consumers.push_back(std::make_unique<TableBuiltinScope>());
  return std::make_unique<MultiplexConsumer>(std::move(Consumers));
}

} // namespace ocl
} // namespace pxc
