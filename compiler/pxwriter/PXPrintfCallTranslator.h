//===- PXPrintfCallTranslator.h - printf into the printf buffer -*- C++ -*-===//
//
// One family of the call translators: printf. It appends to the
// instruction list it is given and makes its operands through the factory;
// the function writer gives it the operands of values and the kernel-record
// writer the kernel's printf buffer.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class CallInst;
} // namespace llvm

namespace pxc {

class PXFunctionWriter;
class PXInstList;
class PXOperandFactory;

class PXPrintfCallTranslator {
public:
  PXPrintfCallTranslator(PXFunctionWriter &Writer, PXOperandFactory &Factory, PXInstList &List)
      : writer(Writer), factory(Factory), insts(List) {}

  // A call the call table gives the kind Printf.
  void translate(llvm::CallInst &CI);

private:
  PXFunctionWriter &writer;
  PXOperandFactory &factory;
  PXInstList &insts;
};

} // namespace pxc
