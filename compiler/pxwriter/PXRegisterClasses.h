//===- PXRegisterClasses.h - Register classes of the writer -----*- C++ -*-===//
//
// The writer hands out registers per class: each class has its own
// allocation counter and maps to one register file (kind) and bank of the
// back end. Classes come from the writer's own choices and, for graphics
// interface variables, from decoration values of the shader, so any 32-bit
// class number must be answered.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

// Register classes the operand services name.
enum PXRegisterClass : uint32_t {
  PXRC_Temp = 0,
  PXRC_Label = 2,
  PXRC_LocalMemory = 3,
  PXRC_Constant = 15,
  PXRC_KernelArgument = 17,
  PXRC_Bank1 = 18,
  PXRC_ImageArgument = 19,
};

// The register kind and bank of a class (PXRegisterClasses.def); a class
// past the table uses kind 23, bank 0.
uint32_t getRegisterKind(uint32_t Class);
uint8_t getRegisterBank(uint32_t Class);

} // namespace pxc
