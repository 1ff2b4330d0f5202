//===- PXTranslatorFamily.h - What each translator family takes -*- C++ -*-===//
//
// A family of translations (the work-group functions, printf, the OpenCL
// calls; the graphics families to come) is a class of its own built on
// this: it appends to the instruction list it is given, makes its operands
// through the operand factory, and asks the function writer for the
// operands of values and its shared services, and through it the
// kernel-record writer for what the kernel holds.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

class PXFunctionWriter;
class PXInstList;
class PXOperandFactory;

class PXTranslatorFamily {
public:
  PXTranslatorFamily(PXFunctionWriter &Writer, PXOperandFactory &Factory, PXInstList &List)
      : writer(Writer), factory(Factory), insts(List) {}

protected:
  PXFunctionWriter &writer;
  PXOperandFactory &factory;
  PXInstList &insts;
};

} // namespace pxc
