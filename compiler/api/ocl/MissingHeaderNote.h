//===- MissingHeaderNote.h - Says where a missing header was sought -*- C++ -*-===//
//
// clang reports a header it cannot find by name only. A driver writer whose
// application passes -I folders needs to know which folders were tried, so
// after clang's error the note lists them in the order searched: for a
// quoted name the including file's folder, the -iquote folders, then the -I
// folders; for an angled name the -I folders only.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "clang/Lex/PPCallbacks.h"
#include "llvm/Support/raw_ostream.h"

namespace clang {
class HeaderSearch;
class SourceManager;
} // namespace clang

namespace pxc {
namespace ocl {

class MissingHeaderNote : public clang::PPCallbacks {
public:
  MissingHeaderNote(const clang::SourceManager &SM, const clang::HeaderSearch &Search,
                    llvm::raw_ostream &Log)
      : SM(SM), Search(Search), Log(Log) {}
  void InclusionDirective(clang::SourceLocation HashLoc, const clang::Token &IncludeTok,
                          llvm::StringRef FileName, bool IsAngled,
                          clang::CharSourceRange FilenameRange, const clang::FileEntry *File,
                          llvm::StringRef SearchPath, llvm::StringRef RelativePath,
                          const clang::Module *Imported,
                          clang::SrcMgr::CharacteristicKind FileType) override;

private:
  const clang::SourceManager &SM;
  const clang::HeaderSearch &Search;
  llvm::raw_ostream &Log;
};

} // namespace ocl
} // namespace pxc
