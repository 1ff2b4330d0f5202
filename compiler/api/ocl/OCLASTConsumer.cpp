//===- OCLASTConsumer.cpp - Names of the functions a program calls --------===//
#include "api/ocl/OCLASTConsumer.h"

#include "clang/AST/ASTContext.h"
#include "clang/AST/RecursiveASTVisitor.h"
#include "llvm/ADT/StringSet.h"

using namespace clang;

namespace pxc {
namespace ocl {
namespace {

class FunctionReferenceCollector : public RecursiveASTVisitor<FunctionReferenceCollector> {
public:
  explicit FunctionReferenceCollector(std::vector<std::string> &Names) : Names(Names) {}

  // Calls, also those clang could not resolve, hold a reference to the
  // callee's declaration.
  bool VisitDeclRefExpr(DeclRefExpr *Ref) {
    if (const auto *Function = dyn_cast<FunctionDecl>(Ref->getDecl()))
      add(Function->getIdentifier());
    return true;
  }

  // An ambiguous call keeps only the name it looked up: our declarations of
  // that name may be the ones that tell its overloads apart.
  bool VisitUnresolvedLookupExpr(UnresolvedLookupExpr *Lookup) {
    add(Lookup->getName().getAsIdentifierInfo());
    return true;
  }

private:
  void add(const IdentifierInfo *Name) {
    const llvm::StringRef Text = Name ? Name->getName() : llvm::StringRef();
    if (Seen.insert(Text).second)
      Names.push_back(Text.str());
  }

  std::vector<std::string> &Names;
  llvm::StringSet<> Seen;
};

} // namespace

void OCLASTConsumer::HandleTranslationUnit(ASTContext &Context) {
  FunctionReferenceCollector Collector(*Names);
  Collector.TraverseDecl(Context.getTranslationUnitDecl());
}

std::unique_ptr<ASTConsumer> createOCLASTConsumer(std::vector<std::string> *Names) {
  return std::make_unique<OCLASTConsumer>(Names);
}

} // namespace ocl
} // namespace pxc
