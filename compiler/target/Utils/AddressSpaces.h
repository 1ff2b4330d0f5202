//===- AddressSpaces.h - The address spaces of the zyt targets --*- C++ -*-===//
//
// The one list of the address spaces the analyses and the writer tell
// apart. The first five are OpenCL's, numbered as SPIR numbers them; the
// others come from the graphics roads and the target's own lowering.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {
namespace addrspace {

enum : unsigned {
  Private = 0,
  Global = 1,
  Constant = 2,
  Local = 3,
  Generic = 4,
  // OpenCL: global memory reached through 64-bit addresses whatever the
  // pointer size; graphics: the control points of a patch.
  Wide = 5,
  // Graphics resources, bound by their decoration.
  Resource = 10,
  // GLSL's buffers beside those of address space 1.
  Buffer = 11,
  // Pointers into the registers that hold a value (operand storage).
  OperandStorage = 31,
  OperandStorageAlt = 32,
  // Descriptors: a five-word address.
  Descriptor = 33,
  // Vulkan's control points and stage inputs of patch stages.
  InputControlPoints = 34,
  OutputControlPoints = 35,
  StageInputs = 36,
  // Memory reached one word per component through 64-bit addresses.
  WordAddressed = 37,
};

// Graphics spaces whose pointers take the size of what they point to.
inline bool countsAsPointee(unsigned AS) {
  switch (AS) {
  case 6:
  case Resource:
  case 12:
  case 13:
  case 14:
  case 15:
  case 17:
  case 18:
  case 19:
    return true;
  default:
    return false;
  }
}

// Graphics spaces held in registers: a pointer is one register, or a
// memory address when it is an argument of the function written.
inline bool isRegisterResidentSpace(unsigned AS) {
  switch (AS) {
  case Resource:
  case 12:
  case 13:
  case 14:
  case 15:
  case 17:
  case 18:
  case 19:
  case 20:
  case 21:
  case 23:
    return true;
  default:
    return false;
  }
}

// Graphics spaces whose objects are always read and written in units of
// their own registers (the pointer-cast lowering rewrites every access that
// reinterprets them).
inline bool isAccessedByRegisters(unsigned AS) {
  switch (AS) {
  case Resource:
  case 12:
  case 13:
  case 14:
  case 15:
  case 17:
  case 18:
  case 19:
  case 20:
  case 21:
  case 22:
  case 23:
    return true;
  default:
    return false;
  }
}

} // namespace addrspace
} // namespace pxc
