//===- PXPrintfCallTranslator.h - printf into the printf buffer -*- C++ -*-===//
//
// One family of the call translators (PXTranslatorFamily.h): printf, into
// the kernel's printf buffer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXTranslatorFamily.h"

namespace llvm {
class CallInst;
} // namespace llvm

namespace pxc {

class PXPrintfCallTranslator : public PXTranslatorFamily {
public:
  using PXTranslatorFamily::PXTranslatorFamily;

  // A call the call table gives the kind Printf.
  void translate(llvm::CallInst &CI);
};

} // namespace pxc
