//===- PXTranslatorFamily.h - What each translator family takes -*- C++ -*-===//
//
// A family of translations (memory, arithmetic, the intrinsics, the
// work-group functions, printf, the OpenCL calls; the graphics families to
// come) is a class of its own built on this: it appends to the instruction
// list it is given, makes its operands through the operand factory, and
// asks the function writer for the operands of values and its shared
// services, and through it the kernel-record writer for what the kernel
// holds.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

class PXFunctionWriter;
class PXInstList;
class PXMemoryTranslator;
class PXOperandFactory;

class PXTranslatorFamily {
public:
  PXTranslatorFamily(PXFunctionWriter &Writer, PXOperandFactory &Factory, PXInstList &List)
      : writer(Writer), factory(Factory), insts(List) {}

protected:
  // The memory family on the same writer, factory and list, whose access
  // emitters and element operands the other families borrow
  // (PXMemoryTranslator.h).
  PXMemoryTranslator memory() const;

  PXFunctionWriter &writer;
  PXOperandFactory &factory;
  PXInstList &insts;
};

} // namespace pxc
