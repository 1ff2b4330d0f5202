//===- MissingHeaderNote.cpp - Says where a missing header was sought -----===//
#include "api/ocl/MissingHeaderNote.h"

#include "clang/Basic/SourceManager.h"
#include "clang/Lex/HeaderSearch.h"
#include "llvm/Support/Path.h"

using namespace clang;
using namespace llvm;

namespace pxc {
namespace ocl {

// Writes a note listing the searched folders when an include directive resolves to no file. The
// folders are gathered first, in search order, and then printed on one line, so an empty list can
// get its own wording.
void MissingHeaderNote::InclusionDirective(SourceLocation HashLoc, const Token &,
                                           StringRef FileName, bool IsAngled, CharSourceRange,
                                           const FileEntry *File, StringRef, StringRef,
                                           const clang::Module *, SrcMgr::CharacteristicKind) {
  if (File)
    return;
  SmallVector<std::string, 8> Folders;
  if (!IsAngled) {
    // getFileLoc maps a location inside a macro expansion to a place in a file, which getFilename
    // needs to return a name.
    StringRef Folder = sys::path::parent_path(SM.getFilename(SM.getFileLoc(HashLoc)));
    // A bare file name such as a.cl has no parent path, so it is shown as ".".
    Folders.push_back(Folder.empty() ? "." : Folder.str());
    for (auto Dir = Search.quoted_dir_begin(); Dir != Search.quoted_dir_end(); ++Dir)
      Folders.push_back(Dir->getName().str());
  }
  for (auto Dir = Search.angled_dir_begin(); Dir != Search.angled_dir_end(); ++Dir)
    Folders.push_back(Dir->getName().str());
  Log << "note: '" << FileName << "' was sought in ";
  if (Folders.empty())
    Log << "no folder (no -I was given)";
  for (size_t I = 0; I != Folders.size(); ++I)
    Log << (I ? ", " : "") << Folders[I];
  Log << "\n";
}

} // namespace ocl
} // namespace pxc
